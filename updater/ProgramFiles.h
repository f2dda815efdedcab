#pragma once
// The files an update may replace: the program's own files, by plain name in
// the program folder. This is the one list of them.
//
//   brennix, vantrel          the two programs (with the platform's executable
//                             suffix, ".exe" on Windows)
//   lib*.so, lib*.so.N...     shared libraries shipped beside them (Linux)
//   *.dll                     shared libraries shipped beside them (Windows)
//   *.qm                      translations
//
// Never a book or anything kept with it: databases (*.ksj, *.nksj, the
// template NewBrennix.nksj), settings (*.ini: Brennix.ini, FontSet.ini),
// locks, backups, snapshots, temporary files, signatures, old copies or the
// record of the installed release (vantrel.release). A
// name must be plain: no folder part, no "..", no drive letter, no backslash,
// only letters, digits and "._+-", not starting with a dot.
#include <QString>

// The platform's executable name of a program ("brennix" -> "brennix.exe" on Windows).
QString ExecutableName(const QString& program);
// The installed main program beside the updater; the only program it starts.
QString InstalledProgramPath(const QString& programDir);

// True for a plain name that stays inside the folder it is saved in.
bool IsPlainFileName(const QString& name);
// True when an update may install a file under this name.
bool IsProgramFileName(const QString& name);
// True for the two programs, which are made runnable when installed.
bool IsProgramExecutable(const QString& name);
