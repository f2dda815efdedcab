/*
 * Builds report tables (arrears and yearly) as Table values with a title, header, rows, per-column
 * numeric flags and a total row. CsvBytes turns a Table into CSV text, and WriteWholeFile writes
 * bytes through QSaveFile, so a failed write leaves any older file untouched. The remaining
 * functions give the texts for messages and captions.
 */
#include "month/MonthReports.h"

#include "common/CsvText.h"
#include "receipt/Fees.h"

#include <QDir>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <unistd.h>
#endif

namespace MonthReports {
namespace {

using CsvText::IsPlainNumber;
using CsvText::NeedsQuotes;
using CsvText::StartsFormula;

QString Field(const QString& text, bool numeric)
{
    QString out;
    // Cells that StartsFormula flags get a leading apostrophe, except plain numbers in numeric
    // columns, which stay numbers.
    if (StartsFormula(text) && !(numeric && IsPlainNumber(text)))
        out += u'\'';
    out += text;
    // Quoting is decided after the prefix; inner quotes are doubled, e.g. a"b becomes "a""b".
    if (!NeedsQuotes(out))
        return out;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

void AppendLine(QString& out, const QStringList& fields, const QList<bool>& numeric)
{
    for (qsizetype c = 0; c < fields.size(); ++c) {
        if (c > 0)
            out += u',';
        // Columns past the end of numeric count as text; the header is given an empty list, so
        // none of its cells is numeric.
        out += Field(fields[c], c < numeric.size() && numeric[c]);
    }
    // Lines end with CRLF.
    out += QLatin1String("\r\n");
}

QString Unwritable(const QString& path, const QString& why)
{
    return QStringLiteral("无法写入文件“%1”：%2")
        .arg(QDir::toNativeSeparators(path), why.isEmpty() ? QStringLiteral("写入不完整") : why);
}

} // namespace

QString MonthsRangeText(const Month::YearMonth& last, int months)
{
    // E.g. months 3 gives "<two months before>至<last>"; 0 or 1 gives last alone.
    if (months <= 1)
        return last.Text();
    return QStringLiteral("%1至%2").arg(last.Plus(-(months - 1)).Text(), last.Text());
}

QString ArrearsTotalText(const QList<Month::Arrear>& arrears)
{
    qint64 owed = 0;
    for (const Month::Arrear& a : arrears)
        owed += a.owedCents;
    return QStringLiteral("合计：%1 间，欠款 ￥%2").arg(arrears.size()).arg(FormatCents(owed));
}

Table ArrearsTable(const QList<Month::Arrear>& arrears, const Month::YearMonth& last, int months)
{
    Table t;
    t.title = QStringLiteral("欠费清单");
    t.subtitle = MonthsRangeText(last, months);
    t.header = {QStringLiteral("房间"),     QStringLiteral("租户"),   QStringLiteral("电话"),
                QStringLiteral("欠费月份"), QStringLiteral("月租金"), QStringLiteral("欠款")};
    t.numeric = {false, false, false, false, true, true};
    qint64 owed = 0;
    for (const Month::Arrear& a : arrears) {
        t.rows << QStringList{a.address,
                              a.tenant,
                              a.phone,
                              Month::MonthsText(a.monthsDue),
                              FormatCents(a.rentCents),
                              FormatCents(a.owedCents)};
        owed += a.owedCents;
    }
    // The room count goes in the second column and the owed sum in the last.
    t.totalRow = {QStringLiteral("合计"), QStringLiteral("%1 间").arg(arrears.size()), QString(), QString(), QString(),
                  FormatCents(owed)};
    return t;
}

QString MonthName(int month)
{
    return QStringLiteral("%1月").arg(month);
}

Table YearTable(const QList<Month::YearRow>& rows, int year)
{
    Table t;
    t.title = QStringLiteral("%1年度报表").arg(year);
    t.subtitle = QStringLiteral("按开票日期统计");
    t.header = {QStringLiteral("月份"), QStringLiteral("收据数"), QStringLiteral("房租"),     QStringLiteral("水费"),
                QStringLiteral("电费"), QStringLiteral("热水费"), QStringLiteral("其他费用"), QStringLiteral("合计")};
    t.numeric = {false, true, true, true, true, true, true, true};
    auto texts = [](const QString& name, const Month::YearRow& r) {
        return QStringList{name,
                           QString::number(r.receipts),
                           FormatCents(r.rentCents),
                           FormatCents(r.waterCents),
                           FormatCents(r.elecCents),
                           FormatCents(r.hotWaterCents),
                           FormatCents(r.otherCents),
                           FormatCents(r.totalCents)};
    };
    for (const Month::YearRow& r : rows)
        t.rows << texts(MonthName(r.month), r);
    // The total row is made by YearTotal from the same rows, shown as "合计".
    t.totalRow = texts(QStringLiteral("合计"), Month::YearTotal(rows));
    return t;
}

QByteArray CsvBytes(const Table& table)
{
    QString text;
    AppendLine(text, table.header, {});
    for (const QStringList& row : table.rows)
        AppendLine(text, row, table.numeric);
    // A table with no total row gets no extra line.
    if (!table.totalRow.isEmpty())
        AppendLine(text, table.totalRow, table.numeric);
    // A fixed three-byte prefix is written before the UTF-8 text.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

QString WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // If the file cannot be opened, nothing is written and the message carries Qt's error text.
    if (!file.open(QIODevice::WriteOnly))
        return Unwritable(path, file.errorString());
    // A failed write (a full disk) drops the temporary file; an older file of
    // that name stays as it was.
    auto failed = [&](const QString& why) {
        file.cancelWriting();
        return Unwritable(path, why);
    };
    // A short write, a failed flush or any device error cancels the temporary file.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError)
        return failed(file.errorString());
#ifdef Q_OS_UNIX
    // Onto the disk, where a full disk that delayed allocation hid may only now show.
    if (::fsync(file.handle()) != 0)
        return failed(qt_error_string(errno));
#endif
    // Commit replaces the target; an empty string returned means success.
    if (!file.commit())
        return Unwritable(path, file.errorString());
    return QString();
}

QString SavedText(const QString& path)
{
    return QStringLiteral("%1已经成功保存！").arg(QDir::toNativeSeparators(path));
}

QString SavedCaption()
{
    return QStringLiteral("导出成功");
}

} // namespace MonthReports
