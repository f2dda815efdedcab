#include "desk/CsvExport.h"

#include "common/CsvText.h"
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

using CsvText::IsPlainNumber;
using CsvText::NeedsQuotes;
using CsvText::StartsFormula;

// Rows between two progress calls and two writes to the file.
constexpr int RowsPerChunk = 4000;

void AppendField(QString& out, QStringView text, FieldKind kind)
{
    // A text that a spreadsheet would take for a formula is marked as text
    // with the apostrophe, as the receipt number is; a number in a number
    // column stays a number.
    const bool mark = kind == FieldKind::ReceiptNumber ||
                      (StartsFormula(text) && !(kind == FieldKind::Number && IsPlainNumber(text)));
    // Most fields hold nothing to change: taken as they are.
    if (!mark && !NeedsQuotes(text)) {
        out += text;
        out += u',';
        return;
    }
    const qsizetype start = out.size();
    if (mark)
        out += u'\'';
    if (kind == FieldKind::ReceiptNumber) {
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

QString Field(QStringView text, FieldKind kind)
{
    QString out;
    AppendField(out, text, kind);
    out.chop(1);
    return out;
}

FieldKind KindOfColumn(int column)
{
    if (column == ReceiptNumberColumn)
        return FieldKind::ReceiptNumber;
    const SortKind sort = RecordListModel::ColumnSortKind(column);
    return sort == SortDecimal || sort == SortInteger ? FieldKind::Number : FieldKind::Text;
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
        AppendField(line, model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), FieldKind::Text);
    FieldKind kinds[ExportedColumns];
    for (int c = 0; c < columns; ++c)
        kinds[c] = KindOfColumn(c);
    line += QLatin1String("\r\n");

    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < columns; ++c) {
            if (list)
                AppendField(line, list->textView(row, c), kinds[c]);
            else
                AppendField(line, model.data(model.index(row, c), Qt::DisplayRole).toString(), kinds[c]);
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
