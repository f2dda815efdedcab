#pragma once
// A PostgreSQL server of the test's own (scripts/pg-cluster.sh), for tests
// that stop and start the server: the run's shared test server keeps serving
// the tests that run beside them.
//
// While the object lives it is the process's test server: the variables
// BRENNIX_TEST_PG_HOST, _PORT, _USER and _PASSWORD name it (their former
// values come back at the end), so TestServerDatabase and a server
// ProgramFolder made meanwhile put their books on it. Declare it before them:
// they drop their databases while it still runs.
#include "app/BookLocation.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class OwnTestServer {
public:
    OwnTestServer();  // sets up and starts it; ok() false with error() saying why
    ~OwnTestServer(); // stops it and removes its folder
    OwnTestServer(const OwnTestServer&) = delete;
    OwnTestServer& operator=(const OwnTestServer&) = delete;

    bool ok() const { return m_running; }
    QString error() const { return m_error; }
    // Stops the server as an administrator's shutdown does: every session is
    // ended, open transactions are rolled back. False with error() on failure.
    bool Stop();
    // Starts it again on the same port.
    bool Start();

private:
    bool PgCtl(const QStringList& args);
    void NameAsTestServer(const QString& settings);

    QTemporaryDir m_dir;
    QString m_folder;
    int m_port = 0;
    QString m_error;
    bool m_made = false;
    bool m_running = false;
    QList<QPair<QByteArray, QByteArray>> m_formerVariables;
};
