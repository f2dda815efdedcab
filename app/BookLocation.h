#pragma once
// Where a book lives: a local SQLite file beside the program (the default), or
// a database on a PostgreSQL server that several desks share.
#include <QString>
#include <optional>

struct ServerBook {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    // Kept in memory only: never written to Brennix.ini. Empty means "ask
    // libpq's password file" (PGPASSFILE, ~/.pgpass, %APPDATA%\postgresql\pgpass.conf).
    QString password;
    // libpq's sslmode: disable, allow, prefer, require, verify-ca, verify-full.
    QString sslMode = QStringLiteral("prefer");

    bool operator==(const ServerBook& o) const
    {
        return host == o.host && port == o.port && database == o.database && user == o.user && sslMode == o.sslMode;
    }
};

struct BookLocation {
    QString file;                     // a local book: the file's path
    std::optional<ServerBook> server; // a server book

    bool IsServer() const { return server.has_value(); }
    static BookLocation File(const QString& path) { return BookLocation{path, std::nullopt}; }
    static BookLocation Server(const ServerBook& s) { return BookLocation{QString(), s}; }
};
