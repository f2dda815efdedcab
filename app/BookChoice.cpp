#include "app/BookChoice.h"

namespace {
// The book this process took at start-up, as DataSource keeps its file: set
// once by start-up (and by tests), read by every connection.
BookLocation s_book;
QString s_sessionPassword;
} // namespace

namespace BookChoice {

BookLocation ReadFromIni(const QString& localFile)
{
    return BookLocation::File(localFile);
}

bool StoreInIni(const BookLocation&, QString* why)
{
    if (why)
        why->clear();
    return false;
}

void SetProcessBook(const BookLocation& location)
{
    s_book = location;
}

BookLocation ProcessBook()
{
    BookLocation b = s_book;
    if (b.server && b.server->password.isEmpty())
        b.server->password = s_sessionPassword;
    return b;
}

void SetSessionPassword(const QString& password)
{
    s_sessionPassword = password;
}

} // namespace BookChoice
