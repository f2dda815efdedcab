#pragma once
// The test run's PostgreSQL server, and running one test on both books.
//
// `bash scripts/brennix.sh test` starts a throwaway cluster and names it in
// BRENNIX_TEST_PG_HOST, _PORT, _USER and _PASSWORD (a role that may create
// databases). Without them the server rows of the tests are skipped.
//
// The same test on both books: the test case's initTestCase_data() calls
// AddBookRows(), so every test function runs once on the row "local" and once
// on the row "server"; USE_BOOK_OF_ROW() at the start of the test function (or
// in init()) skips the server row when no test server is named, and a
// ProgramFolder made in the function opens the row's book.
#include "app/BookLocation.h"

#include <QString>
#include <QtTest>

// True when the environment names a test server.
bool HaveTestServer();
// The test server's login for a database on it: password in memory, no SSL.
ServerBook TestServerBook(const QString& database);

// A fresh, empty database on the test server, dropped (with any connection
// still open to it) when the object goes. Its name is unique to this process
// and use. ok() is false, with error() saying why, when there is no test
// server or the database cannot be made.
class TestServerDatabase {
public:
    TestServerDatabase();
    ~TestServerDatabase();
    TestServerDatabase(const TestServerDatabase&) = delete;
    TestServerDatabase& operator=(const TestServerDatabase&) = delete;

    bool ok() const { return m_created; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    // The login for this database (with the password).
    ServerBook book() const { return TestServerBook(m_name); }

private:
    QString m_name;
    QString m_error;
    bool m_created = false;
};

// Runs one statement on the test server's maintenance database "postgres"
// (outside any transaction). False with error set when it fails.
bool RunOnTestServer(const QByteArray& sql, QString* error = nullptr);

// For a test case's initTestCase_data(): the global column "server" (bool)
// with the rows "local" and "server".
void AddBookRows();
// True on the "server" row; false on the "local" row and in a test case
// without book rows.
bool ServerRow();

// Skips the "server" row when no test server is named. A macro because the
// skip must return from the test function.
#define USE_BOOK_OF_ROW()                                                                                              \
    do {                                                                                                               \
        if (ServerRow() && !HaveTestServer())                                                                          \
            QSKIP("No test server: BRENNIX_TEST_PG_HOST is not set (bash scripts/brennix.sh test sets it)");           \
    } while (false)
