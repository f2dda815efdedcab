#include "desk/CsvExport.h"

#include "desk/RecordListModel.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace CsvExport {
namespace {

// Rows between two progress calls and two writes to the file.
constexpr int RowsPerChunk = 4000;

bool NeedsQuotes(QStringView s)
{
    for (QChar c : s)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

void AppendField(QString& out, QStringView text, bool receiptNumber)
{
    // Most fields hold nothing to change: taken as they are.
    if (!receiptNumber && !NeedsQuotes(text)) {
        out += text;
        out += u',';
        return;
    }
    const qsizetype start = out.size();
    if (receiptNumber) {
        out += u'\'';
        out += text;
    } else {
        for (QChar c : text)
            out += (c == u'\r' || c == u'\n') ? QChar(u' ') : c;
    }
    const QStringView written = QStringView(out).mid(start);
    if (NeedsQuotes(written)) {
        QString quoted;
        quoted.reserve(written.size() + 4);
        quoted += u'"';
        for (QChar c : written) {
            if (c == u'"')
                quoted += u'"';
            quoted += c;
        }
        quoted += u'"';
        out.truncate(start);
        out += quoted;
    }
    out += u',';
}

// Makes the written bytes reach the disk; false when the system says they
// cannot (a full disk that delayed allocation had not yet shown).
bool SyncToDisk(QFileDevice& file, QString* why)
{
#ifdef Q_OS_UNIX
    if (::fsync(file.handle()) == 0)
        return true;
    *why = qt_error_string(errno);
    return false;
#else
    Q_UNUSED(file);
    Q_UNUSED(why);
    return true;
#endif
}

QString Unwritable(const QString& path, const QString& why)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), why);
}
} // namespace

QString Field(QStringView text, bool receiptNumber)
{
    QString out;
    AppendField(out, text, receiptNumber);
    out.chop(1);
    return out;
}

Result Write(const QAbstractItemModel& model, const QString& path, const Progress& progress)
{
    Result r;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        r.error = Unwritable(path, file.errorString());
        return r;
    }
    // A failed write (a full disk) drops the temporary file: nothing of it is
    // left, and an older file of that name stays as it was.
    auto failed = [&](const QString& reason = QString()) {
        const QString why = reason.isEmpty() ? file.errorString() : reason;
        file.cancelWriting();
        r.error = Unwritable(path, why.isEmpty() ? QStringLiteral("写入不完整") : why);
        return r;
    };
    const int columns = std::min(ExportedColumns, model.columnCount());
    const int rows = model.rowCount();
    // The record list hands out its texts without a copy.
    const auto* list = qobject_cast<const RecordListModel*>(&model);

    QString line;
    line.reserve(64 * 1024);
    auto flush = [&] {
        const QByteArray bytes = line.toUtf8();
        line.clear();
        return file.write(bytes) == bytes.size() && file.error() == QFileDevice::NoError;
    };

    if (file.write("\xEF\xBB\xBF", 3) != 3)
        return failed();
    for (int c = 0; c < columns; ++c)
        AppendField(line, model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), false);
    line += QLatin1String("\r\n");

    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < columns; ++c) {
            const bool number = c == ReceiptNumberColumn;
            if (list)
                AppendField(line, list->textView(row, c), number);
            else
                AppendField(line, model.data(model.index(row, c), Qt::DisplayRole).toString(), number);
        }
        line += QLatin1String("\r\n");
        if ((row + 1) % RowsPerChunk == 0) {
            if (!flush())
                return failed();
            if (progress && !progress(row + 1, rows)) {
                file.cancelWriting();
                r.cancelled = true;
                r.error = QStringLiteral("操作已取消。");
                return r;
            }
        }
    }
    // The last bytes leave the buffer here; commit() would not notice their
    // failure. Then onto the disk, where a full disk may only now show.
    if (!flush() || !file.flush() || file.error() != QFileDevice::NoError)
        return failed();
    QString why;
    if (!SyncToDisk(file, &why))
        return failed(why);
    if (!file.commit()) {
        r.error = Unwritable(path, file.errorString());
        return r;
    }
    if (progress)
        progress(rows, rows);
    r.ok = true;
    return r;
}

QString SavedText(const QString& path)
{
    return QStringLiteral("%1已经成功保存！").arg(QDir::toNativeSeparators(path));
}

QString SavedCaption()
{
    return QStringLiteral("导出成功");
}
} // namespace CsvExport
