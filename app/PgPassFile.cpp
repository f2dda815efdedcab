/*
 * Reads, edits and rewrites libpq's password file line by line. Fields splits a line into its five
 * unescaped fields, and SameLogin compares the first four with a book's login as exact text.
 * StorePassword and RemovePassword read every line with ReadLines, keep other logins' lines byte
 * for byte, and hand the whole list to WriteLines, which replaces the file through one
 * save-and-rename. HasPassword reads the same lines but matches as libpq does, with '*' standing
 * for any field, and stops at the first line that matches.
 */
#include "app/PgPassFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSaveFile>
#include <QStringList>

namespace {
// The four fields that name a login, as the file writes them unescaped.
QStringList LoginOf(const ServerBook& book)
{
    // Compared as text with a parsed line, so the port matches only when written in plain decimal,
    // e.g. 5432 against "5432".
    return {book.host, QString::number(book.port), book.database, book.user};
}

// A line split at its unescaped ':' with the escapes removed; empty for a
// comment or an empty line.
QStringList Fields(const QByteArray& line)
{
    QByteArray text = line;
    // Trailing carriage returns are dropped, so a file with CRLF line ends gives the same fields
    // and password.
    while (text.endsWith('\r'))
        text.chop(1);
    if (text.isEmpty() || text.startsWith('#'))
        return {};
    QStringList fields;
    QByteArray field;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A backslash takes the next byte literally; a backslash as the very last byte falls
        // through and is kept as itself.
        if (c == '\\' && i + 1 < text.size()) {
            field += text[++i];
        } else if (c == ':' && fields.size() < 4) {
            fields << QString::fromUtf8(field);
            field.clear();
        } else if (c == ':') {
            break; // libpq ends the password at an unescaped ':'
        } else {
            field += c;
        }
    }
    fields << QString::fromUtf8(field);
    // A line with fewer than five fields, e.g. "h:5432:db:u" with no password, is treated like a
    // comment: it never matches and is copied through unchanged.
    return fields.size() == 5 ? fields : QStringList();
}

bool SameLogin(const QStringList& fields, const QStringList& login)
{
    // Plain text equality, so a line with '*' in a field is never replaced or removed here,
    // although HasPassword counts it.
    return fields.size() == 5 && fields.mid(0, 4) == login;
}

bool Fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// The file's lines; false when it exists and cannot be read.
bool ReadLines(const QString& path, QList<QByteArray>* lines, QString* why)
{
    lines->clear();
    QFile f(path);
    // A missing file reads as an empty one, so the first store creates it.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return Fail(why,
                    QStringLiteral("无法读取密码文件 %1：%2").arg(QDir::toNativeSeparators(path), f.errorString()));
    QByteArray all = f.readAll();
    // The final newline is chopped before splitting, so "a\nb\n" gives two lines, not a third
    // empty one.
    if (all.endsWith('\n'))
        all.chop(1);
    if (!all.isEmpty())
        *lines = all.split('\n');
    return true;
}

// Writes the file whole: a temporary file beside it, owner-only before the
// first byte, renamed over the old one.
bool WriteLines(const QString& path, const QList<QByteArray>& lines, QString* why)
{
    const auto failed = [&](const QString& error) {
        return Fail(why, QStringLiteral("无法写入密码文件 %1：%2").arg(QDir::toNativeSeparators(path), error));
    };
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return failed(QStringLiteral("无法创建所在的文件夹"));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return failed(f.errorString());
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Cancelling discards the temporary file and leaves the old one as it was.
        f.cancelWriting();
        return failed(f.errorString());
    }
    QByteArray all;
    for (const QByteArray& line : lines)
        all += line + '\n';
    // On a short write or a failed commit QSaveFile discards the temporary file, so the old file
    // stays in place.
    if (f.write(all) != all.size() || !f.commit())
        return failed(f.errorString());
    // libpq ignores a file that others may read.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return failed(QStringLiteral("无法设为仅本人可读写"));
    if (why)
        why->clear();
    return true;
}
} // namespace

namespace PgPassFile {

QString Path()
{
    // An empty PGPASSFILE counts as unset.
    const QString fromEnv = qEnvironmentVariable("PGPASSFILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
#ifdef Q_OS_WIN
    return QDir(qEnvironmentVariable("APPDATA")).filePath(QStringLiteral("postgresql/pgpass.conf"));
#else
    return QDir::home().filePath(QStringLiteral(".pgpass"));
#endif
}

QString Escaped(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        // Example: the field a:b\c becomes a\:b\\c, which Fields reads back as a:b\c.
        if (c == QLatin1Char(':') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool StorePassword(const ServerBook& book, QString* why)
{
    const QStringList login = LoginOf(book);
    // Checked before the file is read: a line break in any field would split the written line in
    // two, so nothing is written at all.
    for (const QString& field : login + QStringList{book.password})
        if (field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')))
            return Fail(why, QStringLiteral("服务器、数据库、用户名或密码中含有换行符，不能存入密码文件。"));
    const QString path = Path();
    QList<QByteArray> lines;
    if (!ReadLines(path, &lines, why))
        return false;
    QStringList escaped;
    for (const QString& field : login + QStringList{book.password})
        escaped << Escaped(field);
    const QByteArray line = escaped.join(QLatin1Char(':')).toUtf8();
    QList<QByteArray> out;
    bool placed = false;
    for (const QByteArray& old : lines) {
        // Comments, empty lines and short lines give no fields, never match and are copied as they
        // were.
        if (!SameLogin(Fields(old), login)) {
            out << old;
        } else if (!placed) {
            out << line;
            placed = true;
        } // a later line of the same login was never read by libpq: dropped
    }
    // No line of this login yet: the new one is appended at the end.
    if (!placed)
        out << line;
    return WriteLines(path, out, why);
}

bool RemovePassword(const ServerBook& book, QString* why)
{
    const QString path = Path();
    QList<QByteArray> lines;
    if (!ReadLines(path, &lines, why))
        return false;
    const QStringList login = LoginOf(book);
    QList<QByteArray> out;
    for (const QByteArray& old : lines)
        if (!SameLogin(Fields(old), login))
            out << old;
    // Nothing was removed, so the file is not rewritten; a missing file is not created.
    if (out.size() == lines.size()) {
        if (why)
            why->clear();
        return true;
    }
    return WriteLines(path, out, why);
}

bool RememberPassword(const ServerBook& book, bool remember, QString* why)
{
    if (!remember)
        return RemovePassword(book, why);
    // Remember with no typed password leaves the file as it is, so a password stored earlier stays
    // in use.
    if (book.password.isEmpty()) {
        if (why)
            why->clear();
        return true;
    }
    return StorePassword(book, why);
}

bool HasPassword(const ServerBook& book)
{
    QList<QByteArray> lines;
    // An unreadable file counts as holding no password.
    if (!ReadLines(Path(), &lines, nullptr))
        return false;
    const QStringList login = LoginOf(book);
    for (const QByteArray& line : lines) {
        const QStringList fields = Fields(line);
        if (fields.isEmpty())
            continue;
        bool matches = true;
        // Example: a line *:5432:*:u:pw matches a book with port 5432 and user u, whatever its
        // host and database.
        for (int i = 0; i < 4 && matches; ++i)
            matches = fields[i] == QLatin1String("*") || fields[i] == login[i];
        // libpq takes the first line that matches.
        if (matches)
            return !fields[4].isEmpty();
    }
    return false;
}

} // namespace PgPassFile
