#pragma once
// Faults of a program folder's book made on either kind of book: updates of a
// table that fail with a text of the test's choosing, and a book that can no
// longer be opened.
#include "app/BookChoice.h"
#include "app/Database.h"
#include "app/PgConnection.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QString>
#include <QtTest>

// Updates of table fail from now on with message (a trigger on the book).
// table and message are the test's own fixed texts.
inline void RefuseUpdates(ProgramFolder& folder, const QString& table, const QString& message)
{
    if (!folder.isServer()) {
        folder.exec(QStringLiteral("create trigger refuse_%1 before update on %1 begin select raise(abort, '%2'); end")
                        .arg(table, message));
        return;
    }
    CDatabase db;
    if (!db.OpenBook(folder.book()))
        QTest::qFail("cannot open the test database", __FILE__, __LINE__);
    db.Server()->RunNative(QStringLiteral("create function refuse_%1() returns trigger language plpgsql as "
                                          "$f$ begin raise exception '%2'; end $f$")
                               .arg(table, message)
                               .toUtf8());
    db.Server()->RunNative(QStringLiteral("create trigger refuse_%1 before update on %1 for each row "
                                          "execute function refuse_%1()")
                               .arg(table)
                               .toUtf8());
}

// Updates of table work again.
inline void AllowUpdates(ProgramFolder& folder, const QString& table)
{
    if (!folder.isServer()) {
        folder.exec(QStringLiteral("drop trigger refuse_%1").arg(table));
        return;
    }
    CDatabase db;
    if (!db.OpenBook(folder.book()))
        QTest::qFail("cannot open the test database", __FILE__, __LINE__);
    db.Server()->RunNative(QStringLiteral("drop function refuse_%1() cascade").arg(table).toUtf8());
}

// While it lives the folder's book cannot be opened: the local file is moved
// away, or the process's server book names a database that is not there.
class BookGone {
public:
    explicit BookGone(ProgramFolder& folder)
        : m_folder(folder)
        , m_moved(folder.file(QStringLiteral("moved.ksj")))
    {
        if (folder.isServer()) {
            ServerBook missing = *folder.book().server;
            missing.database += QStringLiteral("_gone");
            BookChoice::SetProcessBook(BookLocation::Server(missing));
            m_ok = true;
        } else {
            m_ok = QFile::rename(folder.databasePath(), m_moved);
        }
    }
    ~BookGone()
    {
        if (m_folder.isServer())
            BookChoice::SetProcessBook(m_folder.book());
        else if (m_ok)
            QFile::rename(m_moved, m_folder.databasePath());
    }
    BookGone(const BookGone&) = delete;
    BookGone& operator=(const BookGone&) = delete;
    bool ok() const { return m_ok; }

private:
    ProgramFolder& m_folder;
    QString m_moved;
    bool m_ok = false;
};
