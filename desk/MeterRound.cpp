/*
 * Builds the rows of a meter round and saves them as receipts. Prepare copies the main form into
 * one row per unpaid room and loads that room's last readings. It then clears this month's meter
 * values and computes the opening total and per-meter medians. SetReading runs each typed reading
 * through the shared fee arithmetic and renews the row's warnings. Generate checks every ticked
 * row before writing, then inserts them in row order inside one transaction, restoring the
 * displayed numbers if a statement fails.
 */
#include "desk/MeterRound.h"

#include "app/Database.h"
#include "app/Numbers.h"
#include "app/Transaction.h"
#include "desk/DeskStore.h"

#include <algorithm>

namespace MeterRound {

namespace {

// A consumption this many times the room's median is marked.
constexpr qint64 kUnusualFactor = 3;
// How many of the room's newest receipts the median is taken over.
constexpr int kMedianReceipts = 6;

QString MeterName(const ReceiptForm& form, int meter)
{
    switch (meter) {
    case 0: return QStringLiteral("水表");
    case 1: return QStringLiteral("电表");
    default: break;
    }
    // Meters other than 0 and 1 are named by the form's third-item caption.
    return form.thirdCaption;
}

// Hundredths of a reading or consumption text.
qint64 Hundredths(const QString& text)
{
    return ReadScaled(text, 2);
}

// values is taken by copy, so sorting leaves the caller's list alone, and -1 marks no data. An
// even count halves the sum of the two middle values: {100, 400, 200, 300} gives (200 + 300) / 2 =
// 250.
qint64 Median(QList<qint64> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : DivideRounded(values[n / 2 - 1] + values[n / 2], 2);
}

// The median consumption per meter of the room's last six receipts, from the
// receipts that read that meter (both readings given, this one not zero).
std::array<qint64, kMeters> MedianUse(CDatabase& db, const QString& address)
{
    std::array<QList<qint64>, kMeters> uses;
    CRecordset rs(db);
    // Columns come in last/this pairs per meter, read by positions 2m and 2m+1; the third meter's
    // readings are held in standby1 and standby2.
    rs.Open(QStringLiteral("select waterlast, waterthis, eleclast, electhis, standby1, standby2 from RECEIPT"
                           " where district = ? order by Rdate desc, id desc limit ?"),
            {address, kMedianReceipts});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        for (int m = 0; m < kMeters; ++m) {
            const QString last = rs.GetFieldValue(2 * m).trimmed();
            const QString read = rs.GetFieldValue(2 * m + 1).trimmed();
            // A receipt that did not read a meter, or read it as zero, adds nothing to that
            // meter's median.
            if (last.isEmpty() || read.isEmpty() || Hundredths(read) == 0)
                continue;
            uses[m] << Hundredths(read) - Hundredths(last);
        }
    }
    // Medians are computed for all three meters even when the form shows two.
    return {Median(uses[0]), Median(uses[1]), Median(uses[2])};
}

void RenewWarnings(Row& row)
{
    // Cleared first, so each reading edit replaces the warnings rather than adding to them.
    row.warnings.clear();
    ReceiptForm& f = row.form;
    for (int m = 0; m < MeterCount(f); ++m) {
        const MeteredFields fields = FieldsOf(f, ItemOf(m));
        if (fields.thisReading->isEmpty() || fields.last->isEmpty())
            continue;
        const QString name = MeterName(f, m);
        const qint64 used = Hundredths(*fields.thisReading) - Hundredths(*fields.last);
        // One warning per meter at most: a negative use, else a zero use, else a use above three
        // times a positive median (median 12.00 and use 37.00 is flagged, being over 36.00).
        if (used < 0)
            row.warnings << QStringLiteral("%1本月读数小于上月读数").arg(name);
        else if (used == 0)
            row.warnings << QStringLiteral("%1用量为零").arg(name);
        else if (row.medianUse[m] > 0 && used > kUnusualFactor * row.medianUse[m])
            row.warnings
                << QStringLiteral("%1用量超过近六次中位数（%2）的三倍").arg(name, FormatCents(row.medianUse[m]));
    }
}

} // namespace

MeteredItem ItemOf(int meter)
{
    // Any index other than 0 or 1 is the third item.
    return meter == 0 ? MeteredItem::Water : meter == 1 ? MeteredItem::Elec : MeteredItem::Third;
}

MeterTexts TextsOf(const ReceiptForm& f, int meter)
{
    switch (meter) {
    case 0: return {f.waterLast, f.waterThis, f.waterUsed, f.waterAmount};
    case 1: return {f.elecLast, f.elecThis, f.elecUsed, f.elecAmount};
    default: break;
    }
    return {f.thirdLast, f.thirdThis, f.thirdUsed, f.thirdAmount};
}

int MeterCount(const ReceiptForm& form)
{
    return form.itemRowMode == 0 ? 2 : 3;
}

QList<Row> Prepare(CDatabase& db, const ReceiptForm& base, const Month::YearMonth& month, const QDate& today)
{
    QList<Row> rows;
    // The board carries each room's tenant and the register's rent with it.
    const Month::Board board = Month::LoadBoard(db, month, today);
    for (const Month::RoomMonth& room : board.rooms) {
        if (room.state != Month::RoomState::Unpaid)
            continue;
        Row row;
        row.tenant = room.tenant;
        ReceiptForm& f = row.form;
        f = base;
        // Number and remark are cleared so each row receives its own number when saved.
        f.number.clear();
        f.remark.clear();
        DeskStore::LoadLastReadings(db, room.address, f);
        // Only a positive register rent replaces the form's rent.
        if (room.rentCents > 0)
            f.rent = FormatCents(room.rentCents);
        // Runs after loading, so every meter starts this month with no reading and zero use and
        // amount.
        for (int m = 0; m < kMeters; ++m) {
            const MeteredFields fields = FieldsOf(f, ItemOf(m));
            fields.thisReading->clear();
            *fields.used = QStringLiteral("0.0");
            *fields.amount = QStringLiteral("0.0");
        }
        if (f.itemRowMode == 0)
            ApplyItemRowMode(f);
        // The month is the charge period, at the form's default times.
        f.periodStart = QDateTime(month.First(), QTime(0, 0));
        f.periodEnd = QDateTime(month.Last(), QTime(23, 0));
        // Totals the fees and rent before any reading is typed.
        RecomputeTotal(f);
        row.medianUse = MedianUse(db, room.address);
        rows << row;
    }
    return rows;
}

void SetReading(Row& row, int meter, const QString& text)
{
    ReceiptForm& f = row.form;
    const MeteredFields fields = FieldsOf(f, ItemOf(meter));
    *fields.thisReading = text.trimmed();
    // A cleared reading charges nothing, so the total is recomputed directly rather than through
    // the price step.
    if (fields.thisReading->isEmpty()) {
        *fields.used = QStringLiteral("0.0");
        *fields.amount = QStringLiteral("0.0");
        RecomputeTotal(f);
    } else {
        OnReadingChanged(f, ItemOf(meter));
    }
    // Warnings read the trimmed reading just stored.
    RenewWarnings(row);
}

QString FeesText(const ReceiptForm& f)
{
    // Rent and metered amounts are left out.
    return FormatCents(CentsOfSum({&f.cleanFee, &f.depositFee, &f.netFee, &f.manageFee, &f.otherFee}));
}

QString RowProblem(const Row& row)
{
    // The total check runs first; the unprintable-amount check runs only when the total passes.
    QString problem = DeskStore::CheckTotal(row.form);
    if (problem.isEmpty()) {
        const QString field = UnprintableAmountField(row.form);
        if (!field.isEmpty())
            problem = UnprintableAmountMessage(field);
    }
    return problem;
}

Outcome Generate(CDatabase& db, QList<Row>& rows, const QDateTime& issued)
{
    Outcome outcome;
    // Every ticked row is checked before the transaction opens, so a refused row stops with
    // nothing written and failedRow set to its index.
    for (int i = 0; i < rows.size(); ++i) {
        if (!rows[i].ticked)
            continue;
        const QString problem = RowProblem(rows[i]);
        if (!problem.isEmpty()) {
            outcome.failedRow = i;
            outcome.message = QStringLiteral("%1：%2").arg(rows[i].Address(), problem);
            return outcome;
        }
    }
    // InsertWithNextNumber writes each new number into the form, so the numbers shown before
    // saving are kept here and put back on failure.
    QList<QString> shown;
    for (const Row& row : rows)
        shown << row.form.number;
    int current = -1;
    try {
        CTransaction t(db);
        // current names the row being inserted, so a failing statement can be traced to it.
        for (current = 0; current < rows.size(); ++current) {
            Row& row = rows[current];
            if (!row.ticked)
                continue;
            row.form.issueDate = issued;
            DeskStore::InsertWithNextNumber(db, row.form);
            outcome.numbers << row.form.number;
        }
        // Reset before Commit, so a commit failure reports no row.
        current = -1;
        t.Commit();
    } catch (const DbError& e) {
        for (int i = 0; i < rows.size(); ++i)
            rows[i].form.number = shown[i];
        outcome.numbers.clear();
        outcome.failedRow = current;
        outcome.message = current >= 0 ? QStringLiteral("%1：%2").arg(rows[current].Address(), e.text()) : e.text();
    }
    return outcome;
}

QStringList PastedColumn(const QString& clipboard)
{
    QString text = clipboard;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // Only one trailing blank line is dropped: "12.5\tx\r\n\r\n13\r\n" gives "12.5", "", "13".
    if (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        line = line.section(u'\t', 0, 0).trimmed();
    return lines;
}

} // namespace MeterRound
