#pragma once
// Shared test support: a prompt that records every message box and answers
// scripted choices, an exit service that records instead of ending the test,
// and a fresh program folder with its own database.
#include "app/BookLocation.h"
#include "app/Database.h"
#include "app/Services.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <functional>
#include <memory>

class QWidget;
class TestServerDatabase;

struct PromptRecord {
    QString text;
    QString caption;
    Prompt::Icon icon;
    Prompt::Buttons buttons;
};

class RecordingPrompt : public PromptService {
public:
    RecordingPrompt();           // installs itself
    ~RecordingPrompt() override; // restores the default
    int Show(const QString& text, const QString& caption, Prompt::Icon icon, Prompt::Buttons buttons) override;

    // The next answers, in order; without one, Ok (or Yes for a question) is answered.
    void AnswerNext(int answer) { m_answers << answer; }
    QList<PromptRecord> records;
    QStringList texts() const;
    QString lastText() const { return records.isEmpty() ? QString() : records.last().text; }
    void clear() { records.clear(); }

private:
    QList<int> m_answers;
};

class RecordingExit : public ExitService {
public:
    RecordingExit();
    ~RecordingExit() override;
    void ExitNow(int code) override { codes << code; }
    QList<int> codes;
};

class RecordingFileDialogs : public FileDialogService {
public:
    RecordingFileDialogs();
    ~RecordingFileDialogs() override;
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        Record(caption, dir, filter);
        return nextOpen;
    }
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        Record(caption, dir, filter);
        return nextSave;
    }
    QString nextOpen, nextSave;
    // What the last dialog was shown with, and how many were shown.
    QString lastCaption, lastDir, lastFilter;
    int shown = 0;

private:
    void Record(const QString& caption, const QString& dir, const QString& filter)
    {
        lastCaption = caption;
        lastDir = dir;
        lastFilter = filter;
        ++shown;
    }
};

class RecordingUrls : public UrlService {
public:
    RecordingUrls();
    ~RecordingUrls() override;
    bool OpenUrl(const QString& url) override
    {
        opened << url;
        return true;
    }
    QStringList opened;
};

// A fresh program folder: Brennix.ksj copied from the built empty database,
// g_workDir set to it, the working directory moved there, the per-user
// data-source entry written into a private config folder (XDG_CONFIG_HOME).
// The application state is reset. Its book becomes the process's book, which
// every CDatabase::Open() opens: the local file, or on a server folder a fresh
// database on the test server (tests/support/TestServer.h), set up as a book
// and named in Brennix.ini [Book] (never the password). On destruction the
// working directory and the process's former book return and the server
// database is dropped.
class ProgramFolder {
public:
    enum Kind {
        BookOfRow, // the "server" row of AddBookRows() makes a server folder, else local
        Local,
        Server,
    };
    explicit ProgramFolder(Kind kind = BookOfRow);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    // False when the folder or its book could not be made (a server folder
    // without a test server, too); the reason went to the test's log.
    bool isValid() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const;
    QString databasePath() const { return file(QStringLiteral("Brennix.ksj")); }
    bool isServer() const { return m_book.IsServer(); }
    // The folder's book: the local file, or the server database with its password.
    BookLocation book() const { return m_book; }

    // Runs a statement on the folder's book (opens a fresh connection).
    void exec(const QString& sql, const QVariantList& params = {});
    // The rows of a select, each field as text.
    QList<QStringList> rows(const QString& sql, const QVariantList& params = {});
    // The first field of the first row, or an empty text.
    QString value(const QString& sql, const QVariantList& params = {});

private:
    bool MakeServerBook();

    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    QString m_oldCwd;
    QByteArray m_oldXdg;
    BookLocation m_oldBook;
    BookLocation m_book;
    std::unique_ptr<TestServerDatabase> m_server;
    bool m_ok = false;
};

// Where the build put the program, the empty database and the schema.
QString BuildDir();
QString ProgramPath(); // the brennix executable

// While a window runs modally: calls f with the modal window once it is up
// (looked for every 20 ms). With an owner, the wait ends with the owner.
void WhenModal(std::function<void(QWidget*)> f, QObject* owner = nullptr);

// Makes a file or folder immutable for as long as it lives (chattr +i, root
// only): not even root may write it. ok() is false where that is refused.
class ImmutableFile {
public:
    explicit ImmutableFile(QString path);
    ~ImmutableFile();
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
};

// A small file system of its own, to fill up for real: a tmpfs of the given
// size mounted on a fresh folder for the object's life. Mounting needs root;
// where it is refused ok() is false and the test skips.
class SmallFileSystem {
public:
    explicit SmallFileSystem(int kilobytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool ok() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    // Fills it with the file "filler" until only about bytes are free.
    bool LeaveFree(qint64 bytes);

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
