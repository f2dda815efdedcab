/*
 * Implements the recording services, the program folder and the system helpers the tests build on.
 * Each recording class installs itself in Services in its constructor, and its destructor sets the
 * slot to null rather than to an earlier service. ProgramFolder saves the working directory,
 * XDG_CONFIG_HOME and the process's book. It then copies the built empty database into a temporary
 * folder, resets the application state and points everything at that folder. A server folder also
 * gets a test-server database, recorded in Brennix.ini. exec, rows and value each open a fresh
 * CDatabase on the folder's book.
 */
#include "TestSupport.h"

#include "TestServer.h"

#include "app/AppState.h"
#include "app/BookChoice.h"
#include "app/DataSource.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>

RecordingPrompt::RecordingPrompt()
{
    Services::SetPrompt(this);
}
RecordingPrompt::~RecordingPrompt()
{
    Services::SetPrompt(nullptr);
}

int RecordingPrompt::Show(const QString& text, const QString& caption, Prompt::Icon icon, Prompt::Buttons buttons)
{
    records << PromptRecord{text, caption, icon, buttons};
    // Scripted answers are used in order, one per box. E.g. after AnswerNext(AnswerNo), the first
    // box gets No and the second gets the default.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    // Without a script, any of the three Yes/No button sets gets Yes and every other set gets Ok.
    return (buttons == Prompt::YesNo || buttons == Prompt::YesNoCancel || buttons == Prompt::YesNoDefaultNo)
               ? Prompt::AnswerYes
               : Prompt::AnswerOk;
}

QStringList RecordingPrompt::texts() const
{
    QStringList l;
    for (const PromptRecord& r : records)
        l << r.text;
    return l;
}

RecordingExit::RecordingExit()
{
    Services::SetExit(this);
}
RecordingExit::~RecordingExit()
{
    Services::SetExit(nullptr);
}
RecordingFileDialogs::RecordingFileDialogs()
{
    Services::SetFileDialogs(this);
}
RecordingFileDialogs::~RecordingFileDialogs()
{
    Services::SetFileDialogs(nullptr);
}
RecordingUrls::RecordingUrls()
{
    Services::SetUrls(this);
}
RecordingUrls::~RecordingUrls()
{
    Services::SetUrls(nullptr);
}

QString BuildDir()
{
    return QStringLiteral(BRENNIX_BUILD_DIR);
}
QString ProgramPath()
{
    return BuildDir() + QStringLiteral("/brennix");
}

ProgramFolder::ProgramFolder(Kind kind)
{
    // Saved before any early return, so the destructor can put them back even when setup fails.
    m_oldCwd = QDir::currentPath();
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    m_oldBook = BookChoice::ProcessBook();
    // If either temporary folder is missing, m_ok stays false and nothing in the process has been
    // changed yet.
    if (!m_dir.isValid() || !m_config.isValid())
        return;
    // The built NewBrennix.nksj is copied under the name Brennix.ksj into the new, empty folder;
    // if the copy fails, m_ok stays false.
    if (!QFile::copy(BuildDir() + QStringLiteral("/NewBrennix.nksj"), databasePath()))
        return;
    // The copy takes the source's permissions; owner read and write are set so the copy can be
    // written even when the built file is read-only.
    QFile::setPermissions(databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    ResetAppState();
    g_workDir = m_dir.path();
    QDir::setCurrent(m_dir.path());
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    DataSource::Register(g_dsnName, m_dir.path(), m_dir.path());
    m_book = BookLocation::File(databasePath());
    // The local file is the process's book first; MakeServerBook replaces it on a server folder,
    // so m_book names the book set last.
    BookChoice::SetProcessBook(m_book);
    // Server always makes a server book, BookOfRow does so only on the "server" row, and Local
    // never does.
    if (kind == Server || (kind == BookOfRow && ServerRow()))
        m_ok = MakeServerBook();
    else
        m_ok = true;
}

// A fresh database on the test server becomes the folder's and the process's
// book, set up by its first open as a desk's first start sets it up.
bool ProgramFolder::MakeServerBook()
{
    // Held by the folder, so the database lives as long as the folder does and is dropped with it.
    m_server = std::make_unique<TestServerDatabase>();
    if (!m_server->ok()) {
        qWarning("no server book for the program folder: %s", qPrintable(m_server->error()));
        return false;
    }
    const ServerBook server = m_server->book();
    {
        // The block ends the QSettings object before the book is opened. sync() and status() turn
        // a failed write, e.g. in an unwritable folder, into false.
        QSettings ini(file(QStringLiteral("Brennix.ini")), QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("Book"));
        ini.setValue(QStringLiteral("Kind"), QStringLiteral("server"));
        ini.setValue(QStringLiteral("Host"), server.host);
        ini.setValue(QStringLiteral("Port"), server.port);
        ini.setValue(QStringLiteral("Database"), server.database);
        ini.setValue(QStringLiteral("User"), server.user);
        ini.setValue(QStringLiteral("SslMode"), server.sslMode);
        ini.endGroup();
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    m_book = BookLocation::Server(server);
    BookChoice::SetProcessBook(m_book);
    CDatabase db;
    if (!db.OpenBook(m_book)) {
        qWarning("the server book could not be set up: %s", qPrintable(db.OpenFailure()));
        return false;
    }
    return true;
}

ProgramFolder::~ProgramFolder()
{
    // The book goes back first, then the working directory; a null former XDG_CONFIG_HOME means it
    // was unset, so it is removed.
    BookChoice::SetProcessBook(m_oldBook);
    QDir::setCurrent(m_oldCwd);
    if (m_oldXdg.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
}

QString ProgramFolder::file(const QString& name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void ProgramFolder::exec(const QString& sql, const QVariantList& params)
{
    CDatabase db;
    // A failed open marks the test failed through QTest::qFail.
    if (!db.OpenBook(m_book))
        QTest::qFail("cannot open the test database", __FILE__, __LINE__);
    db.ExecuteSQL(sql, params);
}

QList<QStringList> ProgramFolder::rows(const QString& sql, const QVariantList& params)
{
    QList<QStringList> out;
    CDatabase db;
    // A book that will not open gives no rows rather than a failure.
    if (!db.OpenBook(m_book))
        return out;
    CRecordset rs(db);
    rs.Open(sql, params);
    const int n = rs.GetFieldCount();
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QStringList row;
        for (int i = 0; i < n; ++i)
            row << rs.GetFieldValue(i);
        out << row;
    }
    return out;
}

QString ProgramFolder::value(const QString& sql, const QVariantList& params)
{
    const QList<QStringList> r = rows(sql, params);
    // Empty when there is no row or the first row has no fields.
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

void WhenModal(std::function<void(QWidget*)> f, QObject* owner)
{
    // Without an owner the timer has no parent and keeps polling until a modal widget appears.
    auto* timer = new QTimer(owner);
    // The timer is stopped and scheduled for deletion before f runs, so f is called at most once
    // even if it opens another modal window.
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start(20);
}

ImmutableFile::ImmutableFile(QString path)
    : m_path(std::move(path))
{
    // Only exit code 0 counts; a refusal leaves m_ok false, so the destructor does not try to undo
    // it.
    m_ok = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_path}) == 0;
}

ImmutableFile::~ImmutableFile()
{
    if (m_ok)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_path});
}

SmallFileSystem::SmallFileSystem(int kilobytes)
{
    if (!m_dir.isValid())
        return;
    QProcess mount;
    // The size is in kilobytes, so 64 gives size=64k; mode 0700 limits the mount's root folder to
    // its owner.
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=%1k,mode=0700").arg(kilobytes), QStringLiteral("tmpfs"), m_dir.path()});
    // The mount waits up to 10 s; a timeout, crash or non-zero exit leaves m_mounted false, so
    // nothing is unmounted later.
    m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_dir.path()});
}

bool SmallFileSystem::LeaveFree(qint64 bytes)
{
    QFile filler(QDir(m_dir.path()).filePath(QStringLiteral("filler")));
    // Unbuffered, so each write goes to the file system and the loop stops at the first short
    // write once space runs out.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray page(4096, 'f');
    while (filler.write(page) == page.size()) {
    }
    // The filler then shrinks by bytes: filled to 61440 and asked to leave 4096, it becomes 57344.
    // False when the filler is no larger than bytes.
    const qint64 full = filler.size();
    return full > bytes && filler.resize(full - bytes);
}
