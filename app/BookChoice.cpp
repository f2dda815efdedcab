/*
 * Keeps the process's book location and reads and writes the [Book] section of the program
 * folder's ini file, which records whether a local file or a server is used. ReadFromIni and
 * StoredServer read that section through IniSettings and replace bad values with defaults.
 * StoreInIni writes the section back and never writes a password. SetProcessBook records the
 * choice at start-up. ProcessBook returns copies of it, filling a blank server password from the
 * one given to SetSessionPassword.
 */
#include "app/BookChoice.h"

#include "app/IniSettings.h"

#include <QStringList>

namespace {
// The book this process took at start-up, as DataSource keeps its file: set
// once by start-up (and by tests), read by every connection.
BookLocation s_book;
// Kept apart from s_book and merged only into the copies that ProcessBook returns.
QString s_sessionPassword;

const QString kKind = QStringLiteral("Book/Kind");
const QString kHost = QStringLiteral("Book/Host");
const QString kPort = QStringLiteral("Book/Port");
const QString kDatabase = QStringLiteral("Book/Database");
const QString kUser = QStringLiteral("Book/User");
const QString kSslMode = QStringLiteral("Book/SslMode");
const int kDefaultPort = 5432;
} // namespace

namespace BookChoice {

const QStringList& SslModes()
{
    static const QStringList modes{QStringLiteral("disable"),   QStringLiteral("allow"),
                                   QStringLiteral("prefer"),    QStringLiteral("require"),
                                   QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

ServerBook StoredServer()
{
    ServerBook s;
    s.host = IniSettings::Value(kHost, QString()).trimmed();
    bool ok = false;
    const int port = IniSettings::Value(kPort, QString()).trimmed().toInt(&ok);
    // For example, "8080" gives 8080, while "0", "70000" or "abc" give 5432.
    s.port = ok && port >= 1 && port <= 65535 ? port : kDefaultPort;
    s.database = IniSettings::Value(kDatabase, QString()).trimmed();
    s.user = IniSettings::Value(kUser, QString()).trimmed();
    const QString mode = IniSettings::Value(kSslMode, QString()).trimmed().toLower();
    // The mode is lower-cased first, so "Require" matches; anything not in SslModes becomes
    // "prefer".
    s.sslMode = SslModes().contains(mode) ? mode : QStringLiteral("prefer");
    return s;
}

BookLocation ReadFromIni(const QString& localFile)
{
    const QString kind = IniSettings::Value(kKind, QStringLiteral("local")).trimmed();
    // Any kind other than "server" in any case, a missing key included, selects the local file.
    if (kind.compare(QLatin1String("server"), Qt::CaseInsensitive) != 0)
        return BookLocation::File(localFile);
    const ServerBook s = StoredServer();
    if (s.host.isEmpty() || s.database.isEmpty())
        return BookLocation::File(localFile);
    return BookLocation::Server(s);
}

bool StoreInIni(const BookLocation& location, QString* why)
{
    QList<std::pair<QString, QString>> values;
    if (location.server) {
        // Only the fields that say where the book is: the password stays out.
        const ServerBook& s = *location.server;
        values = {{kKind, QStringLiteral("server")},
                  {kHost, s.host.trimmed()},
                  {kPort, QString::number(s.port)},
                  {kDatabase, s.database.trimmed()},
                  {kUser, s.user.trimmed()},
                  {kSslMode, SslModes().contains(s.sslMode) ? s.sslMode : QStringLiteral("prefer")}};
    } else {
        // The server's fields stay, for the page to offer them again.
        values = {{kKind, QStringLiteral("local")}};
    }
    return IniSettings::SetValues(values, why);
}

void SetProcessBook(const BookLocation& location)
{
    s_book = location;
}

BookLocation ProcessBook()
{
    BookLocation b = s_book;
    // Only a blank password is filled, so a password carried in the location itself wins over the
    // session one.
    if (b.server && b.server->password.isEmpty())
        b.server->password = s_sessionPassword;
    return b;
}

void SetSessionPassword(const QString& password)
{
    s_sessionPassword = password;
}

} // namespace BookChoice
