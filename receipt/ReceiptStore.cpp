/*
 * Reads RECEIPT rows through the column map and turns them into the texts the record list shows
 * and the form a reprint fills. ReadOne selects every map column by position and records each
 * field's storage class before its text; ReadByNumber and ReadNewestOfAddress only supply its
 * where clause. ShownText, ShownIssueDate and ShownPeriod format stored values for display, and
 * ReprintOf combines them into a base form. The reads name every map column, so a table lacking
 * one needs AddMissingColumns first.
 */
#include "receipt/ReceiptStore.h"

#include "app/Numbers.h"
#include "app/SqliteReader.h"
#include "receipt/Fees.h"

#include <QStringList>

#include <cmath>

namespace ReceiptStore {

namespace RC = ReceiptColumns;

namespace {

// Only the first row the where clause yields is read; params bind to its placeholders in order.
std::optional<StoredRow> ReadOne(CDatabase& db, const QString& where, const QVariantList& params)
{
    SqliteReader r(db, QStringLiteral("select ") + RC::SelectList() + QStringLiteral(" from RECEIPT where ") + where,
                   params);
    if (!r.Next())
        return std::nullopt;
    StoredRow row;
    for (int i = 0; i < RC::kCount; ++i) {
        StoredValue& v = row[size_t(i)];
        // The type first: reading a field as another type converts it.
        switch (r.ColumnType(i)) {
        case SqliteReader::Null: v.type = StoredValue::Null; break;
        case SqliteReader::Integer:
            v.type = StoredValue::Integer;
            v.integer = r.Int64(i);
            break;
        case SqliteReader::Float:
            v.type = StoredValue::Float;
            v.real = r.Double(i);
            break;
        default: v.type = StoredValue::Text; break;
        }
        // Null fields keep an empty text; the others also keep the reader's text, which ShownText
        // falls back on.
        if (v.type != StoredValue::Null)
            v.text = r.String(i);
    }
    return row;
}

// Keeps what comes before the first blank, so "x y" gives "x"; a text without a blank comes back
// whole.
QString DatePart(const QString& stored)
{
    const qsizetype blank = stored.indexOf(u' ');
    return blank >= 0 ? stored.left(blank) : stored;
}

// Reads up to count ASCII digits from position from, stopping at the first non-digit or the end;
// "12a4" from 0 with count 4 gives 12, and no leading digit gives 0.
int DigitsAt(const QString& s, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count && i < s.size(); ++i) {
        if (!s[i].isDigit() || s[i].unicode() > u'9')
            break;
        v = v * 10 + (s[i].unicode() - u'0');
    }
    return v;
}

// The later reading minus the earlier, with two decimals: last "10.5" and now "12" give "1.50".
QString Used(const QString& last, const QString& now)
{
    return QString::asprintf("%.2f", ReadNumber(now) - ReadNumber(last));
}

} // namespace

int AddMissingColumns(CDatabase& db)
{
    QStringList present;
    for (const QString& column : db.TableColumns(QStringLiteral("RECEIPT")))
        present << column.toLower();
    int added = 0;
    for (int i = 0; i < RC::kCount; ++i) {
        const QString name = RC::NameOf(i);
        // Names compare case-insensitively, so a column present under another case is not added
        // again.
        if (present.contains(name.toLower()))
            continue;
        const RC::Kind kind = RC::kColumns[size_t(i)].kind;
        const bool numeric = kind == RC::Kind::Money || kind == RC::Kind::Number;
        db.ExecuteSQL(QStringLiteral("alter table RECEIPT add column [%1] %2")
                          .arg(name, numeric ? QStringLiteral("NUMERIC") : QStringLiteral("TEXT")));
        ++added;
    }
    return added;
}

std::optional<StoredRow> ReadByNumber(CDatabase& db, const QString& number)
{
    return ReadOne(db, QStringLiteral("[NO] = ? order by [id] limit 1"), {number});
}

std::optional<StoredRow> ReadNewestOfAddress(CDatabase& db, const QString& address)
{
    // Among receipts with the same Rdate, the highest id wins.
    return ReadOne(db, QStringLiteral("[district] = ? order by [Rdate] desc, [id] desc limit 1"), {address});
}

QString ShownText(const StoredValue& value, bool money)
{
    switch (value.type) {
    case StoredValue::Null: return QString();
    // An integer in a money column gets ".00" appended to its text, so 35 shows as "35.00".
    case StoredValue::Integer: return money ? value.text + QStringLiteral(".00") : value.text;
    case StoredValue::Float: {
        // Whole cents with two decimals for money, else with as many as they need (one at least).
        const double v = value.real;
        // Only magnitudes below 1e12 are tried as cents, which keeps v*100 exact enough and within
        // qint64.
        if (std::fabs(v) < 1e12) {
            const double scaled = std::nearbyint(v * 100.0);
            // Accepted only when rounding to cents loses nothing and the value is not negative
            // zero; 12.5 is 1250 cents, ending in 0, so a non-money column drops the last
            // character.
            if (scaled / 100.0 == v && !(v == 0 && std::signbit(v))) {
                const qint64 cents = static_cast<qint64>(scaled);
                QString t = FormatCents(cents);
                if (!money && cents % 10 == 0)
                    t.chop(1);
                return t;
            }
        }
        // Finer fractions and larger values keep the database's own text.
        return value.text;
    }
    case StoredValue::Text: break;
    }
    return value.text;
}

QString ShownIssueDate(const StoredRow& row)
{
    return DatePart(row[RC::FieldIssueDate].text);
}

QString ShownPeriod(const StoredRow& row, const QDate& today)
{
    const QString& endText = row[RC::FieldPeriodEnd].text;
    QDate end;
    // The end counts only when its first four characters read as a year after 1998; month and day
    // come from positions 5 and 8, as in yyyy-MM-dd.
    if (endText.size() >= 4 && DigitsAt(endText, 0, 4) > 1998)
        end = QDate(DigitsAt(endText, 0, 4), DigitsAt(endText, 5, 2), DigitsAt(endText, 8, 2));
    const bool haveEnd = end.isValid();
    if (!haveEnd)
        end = today;
    // Start is the end moved back by the stored day count, with 30 days before the 31st giving the
    // 1st.
    const QDate start = end.addDays(-ReadInteger(row[RC::FieldPeriodDays].text));
    const auto ymd = [](const QDate& d) { return QString::asprintf("%.4d-%.2d-%.2d", d.year(), d.month(), d.day()); };
    // A valid stored end is shown as its stored date part; otherwise today is formatted.
    return ymd(start) + QStringLiteral("至") + (haveEnd ? DatePart(endText) : ymd(end));
}

Reprint ReprintOf(const StoredRow& row, const ReceiptForm& base, bool periodOn, const QDate& today)
{
    Reprint out;
    ReceiptForm& f = out.form;
    // Starting from base keeps the captions and every field without a map column.
    f = base;
    for (int i = 0; i < RC::kCount; ++i) {
        const RC::Column& col = RC::kColumns[size_t(i)];
        if (!col.member)
            continue;
        const StoredValue& v = row[size_t(i)];
        // Columns that feed the list take its display text, with the money flag taken from
        // kListColumns.
        if (col.listColumn != RC::kNoListColumn)
            f.*col.member = ShownText(v, RC::kListColumns[size_t(col.listColumn)].money);
        else if (col.format == RC::Format::UnitPrice) // the prices the receipt was computed with
            f.*col.member = v.text.isEmpty() ? QString() : FormatUnitPrice(v.text);
        else
            f.*col.member = v.text;
    }
    const QString d = ShownIssueDate(row);
    f.issueDate = QDateTime(QDate(d.mid(0, 4).toInt(), d.mid(5, 2).toInt(), d.mid(8, 2).toInt()), QTime(0, 0));
    // Used amounts and the words are recomputed from the restored readings and total.
    f.waterUsed = Used(f.waterLast, f.waterThis);
    f.elecUsed = Used(f.elecLast, f.elecThis);
    f.thirdUsed = Used(f.thirdLast, f.thirdThis);
    f.totalWords = AmountInWords(ReadNumber(f.total));
    out.rowItemMode = row[RC::FieldThreeRows].text;
    // Any stored text other than "0", the empty one included, means three item rows.
    f.itemRowMode = out.rowItemMode == QLatin1String("0") ? 0 : 1;
    if (periodOn)
        out.periodText = ShownPeriod(row, today);
    return out;
}

} // namespace ReceiptStore
