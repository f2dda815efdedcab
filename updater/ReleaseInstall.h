#pragma once
// Puts a verified release in place, all of it or nothing. Each program file
// that is replaced is first kept under its name + ".vantrel-old"; then the
// staged file takes the name by one rename. If any step fails, the files put
// in so far are taken out again and the kept ones put back. The kept copies
// are removed only once the new program has started (Commit).
#include <QList>
#include <QString>

// The suffix of a replaced file kept until the new program runs.
inline QString OldCopySuffix()
{
    return QStringLiteral(".vantrel-old");
}

// Moves staged onto target. An executable is made runnable before it moves.
// False: target is as it was; *error says why.
bool InstallReleaseFile(const QString& staged, const QString& target, bool executable, QString* error);

// Deals with kept copies an interrupted update left in the program folder: a
// program file that is missing gets its kept copy back, any other kept copy
// of a program file is removed.
void RecoverOldCopies(const QString& programDir);

class ReleaseInstaller {
public:
    struct Step {
        QString staged;
        QString target;
        bool executable = false;
    };
    ~ReleaseInstaller(); // an install neither committed nor rolled back is rolled back

    // Installs every step. False: *error says why, and the folder is as before.
    bool Install(const QList<Step>& steps, QString* error);
    // The new program runs: the kept copies are removed.
    void Commit();
    // Puts back what Install replaced.
    void RollBack();

private:
    struct Done {
        QString target;
        QString oldCopy; // empty: there was no file before
    };
    QList<Done> m_done;
};
