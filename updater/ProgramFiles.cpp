/*
 * Decides which file names an update may write into the program folder. Case is ignored on Windows
 * and kept elsewhere. A name must first be plain, then must not end in a protected ending, then
 * must be one of the two executables or match the library or translation pattern.
 */
#include "updater/ProgramFiles.h"

#include <QDir>
#include <QRegularExpression>

namespace {
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kNameCase = Qt::CaseSensitive;
#endif

// Endings that belong to a book, its settings or its keeping, whatever pattern
// a name would otherwise match.
const char* const kNeverEndings[] = {".ksj", ".nksj", ".ini", ".lock", ".bak",     ".tmp",    ".reg", ".sig", ".old",
                                     ".new", "-old",  "-wal", "-shm",  "-journal", ".sqlite", ".db",  ".csv"};

// anchoredPattern makes the pattern match the whole name, so "x.dll.tmp" does not pass the ".dll"
// pattern.
bool MatchesWhole(const QString& pattern, const QString& name)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (kNameCase == Qt::CaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options).match(name).hasMatch();
}
} // namespace

QString ExecutableName(const QString& program)
{
#ifdef Q_OS_WIN
    return program + QStringLiteral(".exe");
#else
    return program;
#endif
}

QString InstalledProgramPath(const QString& programDir)
{
    return QDir(programDir).filePath(ExecutableName(QStringLiteral("brennix")));
}

bool IsPlainFileName(const QString& name)
{
    // The pattern stops a leading dot and any slash, backslash or colon. The ".." test rejects
    // names like "a..b" that the pattern would allow.
    return name.size() <= 128 && MatchesWhole(QStringLiteral("[A-Za-z0-9_+-][A-Za-z0-9._+-]*"), name) &&
           !name.contains(QStringLiteral(".."));
}

bool IsProgramExecutable(const QString& name)
{
    return name.compare(ExecutableName(QStringLiteral("brennix")), kNameCase) == 0 ||
           name.compare(ExecutableName(QStringLiteral("vantrel")), kNameCase) == 0;
}

bool IsProgramFileName(const QString& name)
{
    if (!IsPlainFileName(name))
        return false;
    // The protected endings are checked before any pattern and without regard to case on every
    // platform.
    for (const char* ending : kNeverEndings)
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return false;
    if (IsProgramExecutable(name))
        return true;
#ifdef Q_OS_WIN
    if (MatchesWhole(QStringLiteral("[A-Za-z0-9_+-][A-Za-z0-9._+-]*\\.dll"), name))
        return true;
#else
    // The version part takes dot-separated digits only: "libfoo.so.6.2" matches, "libfoo.so.x"
    // does not.
    if (MatchesWhole(QStringLiteral("lib[A-Za-z0-9_+-][A-Za-z0-9._+-]*\\.so(\\.[0-9]+)*"), name))
        return true;
#endif
    return MatchesWhole(QStringLiteral("[A-Za-z0-9_+-][A-Za-z0-9._+-]*\\.qm"), name);
}
