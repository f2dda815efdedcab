#include "desk/DeskStore.h"

#include "app/AppState.h"
#include "app/PlainText.h"
#include "app/Settings.h"
#include "app/Transaction.h"
#include "receipt/ReceiptStore.h"

#include <algorithm>

namespace DeskStore {

namespace RC = ReceiptColumns;

namespace {

QString Cell(const CRecordset& rs, int pos)
{
    return rs.GetFieldValue(pos);
}

QString OrDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

int IntOf(const QString& t)
{
    return int(ReadInteger(t));
}

QString ItemName(MeteredItem item)
{
    switch (item) {
    case MeteredItem::Water: return QStringLiteral("水费");
    case MeteredItem::Elec: return QStringLiteral("电费");
    case MeteredItem::Third: break;
    }
    return QStringLiteral("热水费");
}

// The leading digits of a receipt number as a number (0 when it does not
// begin with a digit).
qint64 LeadingNumber(const QString& no)
{
    qint64 n = 0;
    for (QChar c : no) {
        if (c < u'0' || c > u'9')
            break;
        if (n < 100000000000000000LL)
            n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// A receipt number as it is written: at least seven digits.
QString NumberText(qint64 n)
{
    return QString::asprintf("%.7lld", static_cast<long long>(n));
}

// The number after a receipt number's leading digits, with at least seven
// digits ("0000001" after a number that does not begin with a digit).
QString NumberAfter(const QString& no)
{
    return NumberText(LeadingNumber(no) + 1);
}

// The highest receipt number this book has ever issued; 0 when it keeps none
// (a new book, or an older one before its first save in this version, or a
// read-only file the counter could not be added to).
qint64 LastIssuedNumber(CDatabase& db)
{
    if (!db.HasTable(QStringLiteral("receipt_counter")))
        return 0;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select last_no from receipt_counter where id = 1"));
    return rs.IsEOF() ? 0 : rs.GetFieldValue(0).toLongLong();
}

// Remembers a number as issued, so that it is never issued again once its
// receipt has been deleted.
void RecordIssuedNumber(CDatabase& db, const QString& no)
{
    db.ExecuteSQL(QStringLiteral("insert or ignore into receipt_counter (id, last_no) values (1, 0)"));
    db.ExecuteSQL(QStringLiteral("update receipt_counter set last_no = max(last_no, ?) where id = 1"),
                  {LeadingNumber(no)});
}

QString DateOnly(const QDate& d)
{
    return QString::asprintf("%d-%.2d-%.2d", d.year(), d.month(), d.day());
}

// The value written into a column: texts without control characters (a NUL
// would cut a text short for its readers); amounts and readings as decimal
// texts with two decimals, rounded exactly, and unit prices as they are kept,
// which the columns' numeric affinity stores as the numbers they write.
QVariant WrittenValue(const ReceiptForm& f, int field)
{
    const RC::Column& col = RC::kColumns[size_t(field)];
    switch (col.format) {
    case RC::Format::Text: return WithoutControlChars(f.*col.member);
    case RC::Format::Cents:
    case RC::Format::Amount: return FormatCents(ReadScaled(f.*col.member, kMoneyDecimals));
    case RC::Format::UnitPrice: return FormatUnitPrice(f.*col.member);
    case RC::Format::Computed: break;
    }
    switch (field) {
    case RC::FieldIssueDate: return IssueDateText(f.issueDate);
    case RC::FieldThreeRows: return f.itemRowMode == 0 ? QStringLiteral("0") : QStringLiteral("1");
    case RC::FieldPeriodEnd: return DateOnly(f.periodEnd.date());
    case RC::FieldPeriodDays: return QString::number(PeriodDays(f));
    default: break;
    }
    return QVariant();
}

// The position of the column holding a form's field.
constexpr int FieldOfMember(QString ReceiptForm::*member)
{
    for (int i = 0; i < RC::kCount; ++i)
        if (RC::kColumns[size_t(i)].member == member)
            return i;
    return -1;
}
static_assert(FieldOfMember(&ReceiptForm::waterThis) >= 0 && FieldOfMember(&ReceiptForm::elecThis) >= 0 &&
                  FieldOfMember(&ReceiptForm::thirdThis) >= 0,
              "the readings carried over are stored");

// What a new receipt of an address takes over from its newest one besides the readings.
constexpr QString ReceiptForm::*kCarriedOver[] = {&ReceiptForm::rent,       &ReceiptForm::cleanFee,
                                                  &ReceiptForm::depositFee, &ReceiptForm::netFee,
                                                  &ReceiptForm::manageFee,  &ReceiptForm::otherFee,
                                                  &ReceiptForm::issuer,     &ReceiptForm::payee};
static_assert(std::ranges::all_of(kCarriedOver, [](auto member) { return FieldOfMember(member) >= 0; }),
              "what a new receipt takes over is stored");

// The columns a save writes: every one but id (and but NO, the key, when a
// receipt is written back).
bool Written(int field, bool withNumber)
{
    return field != RC::FieldId && (withNumber || field != RC::FieldNo);
}

} // namespace

QString ZeroTotalText()
{
    return QStringLiteral("此次房租总金额为0，输入错误，请重新输入！");
}
QString NegativeTotalText()
{
    return QStringLiteral("此次房租总金额小于0，输入错误，请重新输入！");
}

void LoadSettings(CDatabase& db, ReceiptForm& form, int& displayRange, const std::function<QString()>& defaultPrinter)
{
    Settings::Load(db, defaultPrinter);

    // The form's own settings, from the same rows.
    CRecordset rs(db);
    rs.Open(QStringLiteral("select set7, set8 from USER_SET where id = 1"));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        form.addrLabel = g_addrLabel;
        form.issuer = Cell(rs, 0);
        form.payee = Cell(rs, 1);
    }

    rs.Open(QStringLiteral("select row5 from table2 where row1 = '1'"));
    displayRange = rs.IsEOF() ? 0 : IntOf(Cell(rs, 0));

    rs.Open(QStringLiteral("select accountantSet, set2, set3, set6, set7, set8, set9 from USER_SET where id = 3"));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        form.itemRowMode = Cell(rs, 0) == QLatin1String("0") ? 0 : 1;
        form.round = Cell(rs, 1) != QLatin1String("0");
        ApplyItemRowMode(form);
        form.thirdCaption = OrDefault(Cell(rs, 2), QStringLiteral("热水费(吨)"));
        form.depositCaption = OrDefault(Cell(rs, 3), QStringLiteral("押金"));
        form.cleanCaption = OrDefault(Cell(rs, 4), QStringLiteral("卫生费"));
        form.manageCaption = OrDefault(Cell(rs, 5), QStringLiteral("管理费"));
        form.netCaption = OrDefault(Cell(rs, 6), QStringLiteral("网费"));
        form.period = g_periodOn;
    }
    rs.Close();
}

void StoreCaption(CDatabase& db, int controlId, const QString& text)
{
    const char* column = nullptr;
    switch (controlId) {
    case 1001: column = "set6"; break;
    case 1002: column = "set7"; break;
    case 1005: column = "set8"; break;
    case 1006: column = "set9"; break;
    case 1040: column = "set3"; break;
    case 1043: Settings::StoreAddrLabel(db, text); return;
    default: return;
    }
    db.ExecuteSQL(QStringLiteral("update USER_SET set [%1] = ? where id = 3").arg(QLatin1String(column)), {text});
}

void StoreItemRowMode(CDatabase& db, int itemRowMode)
{
    db.ExecuteSQL(QStringLiteral("update USER_SET set [accountantSet] = ? where id = 3"),
                  {itemRowMode == 0 ? QStringLiteral("0") : QStringLiteral("1")});
}

void StoreRounding(CDatabase& db, bool round)
{
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set2]=? where id=3"),
                  {round ? QStringLiteral("1") : QStringLiteral("0")});
}

void StorePeriod(CDatabase& db, bool on)
{
    Settings::StorePeriod(db, on);
}

void StoreDisplayRange(CDatabase& db, int range)
{
    db.ExecuteSQL(QStringLiteral("update table2 set [row5] = ? where row1 = '1'"), {QString::number(range)});
}

QString NextReceiptNumber(CDatabase& db)
{
    CRecordset rs(db);
    rs.Open(QStringLiteral("select NO from RECEIPT order by [id] desc limit 1"));
    const qint64 lastSaved = rs.IsEOF() ? 0 : LeadingNumber(rs.GetFieldValue(0));
    rs.Close();
    return NumberText(std::max(lastSaved, LastIssuedNumber(db)) + 1);
}

void LoadUnitPrices(CDatabase& db, ReceiptForm& form)
{
    CRecordset rs(db);
    for (MeteredItem item : {MeteredItem::Elec, MeteredItem::Water, MeteredItem::Third}) {
        rs.Open(QStringLiteral("select price from price where items=?"), {ItemName(item)});
        if (!rs.IsEOF()) {
            *FieldsOf(form, item).price = rs.GetFieldValue(0);
        } else if (item == MeteredItem::Third && !db.IsReadOnly()) {
            rs.Close();
            db.ExecuteSQL(QStringLiteral("insert into price ([items]) values(?)"), {ItemName(item)});
        }
        rs.Close();
    }
    for (MeteredItem item : {MeteredItem::Elec, MeteredItem::Water, MeteredItem::Third})
        OnPriceChanged(form, item);
}

void StoreUnitPrice(CDatabase& db, MeteredItem item, const QString& text)
{
    db.ExecuteSQL(QStringLiteral("update price set [price]=? where items=?"), {FormatUnitPrice(text), ItemName(item)});
}

QString CheckTotal(const ReceiptForm& form)
{
    // In whole cents, as the total is shown and stored.
    const qint64 cents = ReadScaled(form.total, kMoneyDecimals);
    if (cents == 0)
        return ZeroTotalText();
    if (cents < 0)
        return NegativeTotalText();
    return QString();
}

QString IssueDateText(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime h = t.time();
    return QString::asprintf("%d-%.2d-%.2d %2d:%2d:%2d", d.year(), d.month(), d.day(), h.hour(), h.minute(),
                             h.second());
}

int PeriodDays(const ReceiptForm& form)
{
    return int(form.periodStart.secsTo(form.periodEnd) / 86400);
}

void InsertReceipt(CDatabase& db, const ReceiptForm& form)
{
    QStringList names, marks;
    QVariantList values;
    for (int i = 0; i < RC::kCount; ++i) {
        if (!Written(i, true))
            continue;
        names << u'[' + RC::NameOf(i) + u']';
        marks << QStringLiteral("?");
        values << WrittenValue(form, i);
    }
    db.ExecuteSQL(QStringLiteral("insert into RECEIPT (") + names.join(u',') + QStringLiteral(") values(") +
                      marks.join(u',') + u')',
                  values);
}

int UpdateReceipt(CDatabase& db, const ReceiptForm& form)
{
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < RC::kCount; ++i) {
        if (!Written(i, false))
            continue;
        sets << u'[' + RC::NameOf(i) + QStringLiteral("]=?");
        values << WrittenValue(form, i);
    }
    values << form.number;
    db.ExecuteSQL(QStringLiteral("update RECEIPT set ") + sets.join(u',') + QStringLiteral(" where [NO]=?"), values);
    return db.RowsAffected();
}

void StoreIssuerPayee(CDatabase& db, const QString& issuer, const QString& payee)
{
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set7]=?,[set8]=? where id=1"),
                  {WithoutControlChars(issuer), WithoutControlChars(payee)});
}

void InsertWithNextNumber(CDatabase& db, ReceiptForm& form)
{
    QString number = NextReceiptNumber(db);
    CRecordset rs(db);
    // A number stored before (numbering begun anew, an imported file) is passed over.
    for (int tries = 0; tries < 1000; ++tries) {
        rs.Open(QStringLiteral("select 1 from RECEIPT where NO = ? limit 1"), {number});
        if (rs.IsEOF())
            break;
        number = NumberAfter(number);
    }
    rs.Close();
    const QString shown = form.number;
    form.number = number;
    try {
        InsertReceipt(db, form);
        RecordIssuedNumber(db, number);
    } catch (...) {
        form.number = shown;
        throw;
    }
}

bool SaveNewReceipt(CDatabase& db, ReceiptForm& form)
{
    CTransaction t(db);
    const QString shown = form.number;
    try {
        InsertWithNextNumber(db, form);
        StoreIssuerPayee(db, form.issuer, form.payee);
        t.Commit();
    } catch (...) {
        form.number = shown;
        throw;
    }
    return form.number != shown;
}

int SaveChangedReceipt(CDatabase& db, const ReceiptForm& form)
{
    CTransaction t(db);
    const int changed = UpdateReceipt(db, form);
    StoreIssuerPayee(db, form.issuer, form.payee);
    t.Commit();
    return changed;
}

QString NumberTakenText(const QString& shown, const QString& saved)
{
    return QStringLiteral("单号%1已被另一处保存的收据使用，此收据已保存为单号%2。").arg(shown, saved);
}

bool EnsureUniqueReceiptNumbers(CDatabase& db)
{
    if (db.HasIndex(QStringLiteral("receipt_no_unique")))
        return true;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select NO from RECEIPT group by NO having count(*) > 1 limit 1"));
    if (!rs.IsEOF())
        return false;
    rs.Close();
    db.ExecuteSQL(QStringLiteral("create unique index receipt_no_unique on RECEIPT(NO)"));
    return true;
}

QString DuplicateNumbersText()
{
    return QStringLiteral(
        "数据库中有单号相同的收据，已保留原样。修改这些收据时，单号相同的收据会一起改变，请在“查询”中核对。");
}

void LoadLastReadings(CDatabase& db, const QString& address, ReceiptForm& f)
{
    f.address = address;
    const std::optional<ReceiptStore::StoredRow> newest = ReceiptStore::ReadNewestOfAddress(db, address);
    if (!newest) {
        for (QString* t : {&f.waterLast, &f.elecLast, &f.thirdLast, &f.rent, &f.cleanFee, &f.depositFee, &f.netFee,
                           &f.manageFee, &f.otherFee, &f.issuer, &f.payee})
            t->clear();
        for (QString* t : {&f.thirdUsed, &f.waterUsed, &f.elecUsed, &f.thirdAmount, &f.waterAmount, &f.elecAmount})
            *t = QStringLiteral("0.0");
    } else {
        const auto stored = [&](QString ReceiptForm::*member) { return (*newest)[size_t(FieldOfMember(member))].text; };
        // This month's readings are the next receipt's last ones.
        f.waterLast = stored(&ReceiptForm::waterThis);
        f.elecLast = stored(&ReceiptForm::elecThis);
        QString thirdLast = stored(&ReceiptForm::thirdThis);
        for (QString ReceiptForm::*charge : kCarriedOver)
            f.*charge = stored(charge);
        CRecordset rs(db);
        // A receipt for fees only (a repair) carries no readings. Each meter's
        // last reading comes from the newest receipt that read that meter, so
        // that the next receipt does not bill the whole meter from zero; when
        // none did, the newest receipt's value stands.
        // With two item rows the third meter is not looked for: in a book that
        // never read it, the search would walk every receipt of the room.
        QList<QString ReceiptForm::*> readings{&ReceiptForm::waterThis, &ReceiptForm::elecThis};
        if (f.itemRowMode != 0)
            readings << &ReceiptForm::thirdThis;
        QStringList lastReadings;
        QVariantList params;
        for (QString ReceiptForm::*reading : readings) {
            const QString name = RC::NameOf(FieldOfMember(reading));
            lastReadings << QStringLiteral(" (select [%1] from RECEIPT where [district] = ? and cast([%1] as real) <> 0"
                                           " order by [Rdate] desc, [id] desc limit 1)")
                                .arg(name);
            params << address;
        }
        rs.Open(QStringLiteral("select") + lastReadings.join(u','), params);
        const auto takeReading = [&rs](int pos, QString& last) {
            const QString read = rs.GetFieldValue(pos);
            if (!read.isEmpty())
                last = read;
        };
        takeReading(0, f.waterLast);
        takeReading(1, f.elecLast);
        if (f.itemRowMode != 0)
            takeReading(2, thirdLast);
        // With two item rows the third item stays at zero: its row is hidden
        // on the receipt, so a reading taken over from an older three-row
        // receipt would charge (or credit) an amount nobody sees.
        if (f.itemRowMode != 0)
            f.thirdLast = thirdLast;
        rs.Close();
    }
    OnReadingChanged(f, MeteredItem::Water);
    if (f.itemRowMode != 0)
        OnReadingChanged(f, MeteredItem::Third);
    OnReadingChanged(f, MeteredItem::Elec);
    // The rent and the charges changed too: the window would rerun the total
    // for each of them.
    RecomputeTotal(f);
}

namespace {
// A stored date ("yyyy-mm-dd ..."), read from its fixed places as the list
// reads it; an invalid date when the text does not hold one.
QDate StoredDate(const QString& text)
{
    if (text.size() < 10)
        return {};
    return QDate(int(ReadInteger(QStringView(text).mid(0, 4))), int(ReadInteger(QStringView(text).mid(5, 2))),
                 int(ReadInteger(QStringView(text).mid(8, 2))));
}

QString Fixed2(const QString& text)
{
    return QString::asprintf("%.2f", ReadNumber(text));
}

void SetDerivedFields(ReceiptForm& f)
{
    f.totalWords = AmountInWords(ReadNumber(f.total));
    const auto used = [](const QString& last, const QString& now) {
        return QString::asprintf("%.2f", ReadNumber(now) - ReadNumber(last));
    };
    f.waterUsed = used(f.waterLast, f.waterThis);
    f.elecUsed = used(f.elecLast, f.elecThis);
    f.thirdUsed = used(f.thirdLast, f.thirdThis);
}
} // namespace

bool LoadReceipt(CDatabase& db, const QString& number, ReceiptForm& f, const QDate& today)
{
    f.number = number;
    const std::optional<ReceiptStore::StoredRow> row = ReceiptStore::ReadByNumber(db, number);
    if (row) {
        for (int i = 0; i < RC::kCount; ++i) {
            const RC::Column& col = RC::kColumns[size_t(i)];
            if (col.member)
                f.*col.member =
                    col.format == RC::Format::Amount ? Fixed2((*row)[size_t(i)].text) : (*row)[size_t(i)].text;
        }
        const QDate issued = StoredDate((*row)[RC::FieldIssueDate].text);
        f.issueDate = QDateTime(issued.isValid() ? issued : today, QTime(0, 0));
        f.itemRowMode = int(ReadInteger((*row)[RC::FieldThreeRows].text)) == 0 ? 0 : 1;
        // Receipts saved without a charge period carry no end date (or the
        // placeholder of old versions): the list shows today for them too.
        QDate end = StoredDate((*row)[RC::FieldPeriodEnd].text);
        if (!end.isValid() || end.year() <= 1998)
            end = today;
        f.periodEnd = QDateTime(end, QTime(0, 0));
        f.periodStart = f.periodEnd.addSecs(-ReadInteger((*row)[RC::FieldPeriodDays].text) * 86400);
    }
    SetDerivedFields(f);
    return row.has_value();
}

int DeleteReceipts(CDatabase& db, const QStringList& numbers)
{
    CTransaction t(db);
    int deleted = 0;
    for (const QString& no : numbers) {
        db.ExecuteSQL(QStringLiteral("delete from RECEIPT where NO = ?"), {no});
        deleted += db.RowsAffected();
    }
    t.Commit();
    return deleted;
}

} // namespace DeskStore
