/*
 * Turns an SQLite result code and the database's own text into the message shown to the user.
 * SentenceFor picks a Chinese sentence by the code's primary part. DbErrorMessage puts the
 * database's text after that sentence in brackets, or shows either one alone when the other is
 * empty.
 */
#include "app/DbErrorText.h"

#include <sqlite3.h>

namespace {
QString SentenceFor(int code, const QString& text)
{
    switch (code & 0xFF) { // an extended code carries its primary one in the low byte
    case SQLITE_FULL: return QStringLiteral("磁盘已满，数据没有保存。请清理磁盘空间后再试。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return QStringLiteral("数据库被其他程序占用，请稍后再试，或关闭正在使用该数据库的其他程序。");
    case SQLITE_READONLY:
        return QStringLiteral("数据库文件只读，不能保存。请检查数据库文件及其所在文件夹是否允许写入。");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return QStringLiteral("数据库文件已损坏或不是本程序的数据库，请用备份恢复数据库。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开数据库文件，请检查数据库文件及其所在文件夹是否存在并允许写入。");
    case SQLITE_IOERR: return QStringLiteral("读写数据库文件时出错，请检查磁盘后再试。");
    // A generic error gets a sentence only for a missing table or column; any other text breaks
    // out to the empty result.
    case SQLITE_ERROR:
        // A file without this program's tables answers every statement so.
        if (text.startsWith(QLatin1String("no such table")) || text.startsWith(QLatin1String("no such column")))
            return QStringLiteral("数据库文件已损坏或不是本程序的数据库，请用备份恢复数据库。");
        break;
    default: break;
    }
    return QString();
}
} // namespace

QString DbErrorMessage(int sqliteCode, const QString& databaseText)
{
    const QString sentence = SentenceFor(sqliteCode, databaseText);
    if (sentence.isEmpty())
        return databaseText;
    if (databaseText.isEmpty())
        return sentence;
    return sentence + QStringLiteral("\n（") + databaseText + QStringLiteral("）");
}
