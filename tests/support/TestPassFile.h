#pragma once
// The test's own libpq password file (PGPASSFILE) in a folder of its own that
// is not made yet, never the user's; the old PGPASSFILE comes back at the end.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

class TestPassFile {
public:
    TestPassFile()
        : m_old(qgetenv("PGPASSFILE"))
    {
        qputenv("PGPASSFILE", path().toLocal8Bit());
    }
    ~TestPassFile()
    {
        if (m_old.isNull())
            qunsetenv("PGPASSFILE");
        else
            qputenv("PGPASSFILE", m_old);
    }
    TestPassFile(const TestPassFile&) = delete;
    TestPassFile& operator=(const TestPassFile&) = delete;

    QString path() const { return m_dir.filePath(QStringLiteral("sub/pgpass")); }
    QString folder() const { return m_dir.filePath(QStringLiteral("sub")); }
    QByteArray bytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};
