#include "desk/DeskStore.h"

#include "app/AppState.h"
#include "app/PlainText.h"
#include "app/Transaction.h"

#include <algorithm>

namespace DeskStore {

namespace {

QString Cell(const CRecordset& rs, int pos) { return rs.GetFieldValue(pos); }

QString OrDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

int IntOf(const QString& t) { return int(ReadInteger(t)); }

// A number column: the field's value rounded to two decimals.
double Money(const QString& text) { return FormatMoney(ReadNumber(text)).toDouble(); }
// A unit-price column: the decimals typed, up to four.
double Price(const QString& text) { return FormatUnitPrice(text).toDouble(); }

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
    CRecordset rs(db);
    rs.Open(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = 'receipt_counter'"));
    if (rs.IsEOF())
        return 0;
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

// The texts typed or pasted into the form, as they are stored: without
// control characters (a NUL would cut a text short for its readers).
ReceiptForm PlainTexts(ReceiptForm f)
{
    for (QString* text : {&f.address, &f.remark, &f.issuer, &f.payee, &f.thirdLast, &f.thirdThis, &f.thirdPrice})
        *text = WithoutControlChars(*text);
    return f;
}

// The receipt's values after NO, in column order Rdate .. standby6.
QVariantList ReceiptValues(const ReceiptForm& typed)
{
    const ReceiptForm f = PlainTexts(typed);
    return {IssueDateText(f.issueDate),
            f.address,
            Money(f.waterLast), Money(f.waterThis), Money(f.waterAmount),
            Money(f.elecLast), Money(f.elecThis), Money(f.elecAmount),
            Money(f.rent),
            Money(f.cleanFee), Money(f.depositFee), Money(f.netFee), Money(f.manageFee), Money(f.otherFee),
            Money(f.total),
            f.remark, f.issuer, f.payee,
            Price(f.waterPrice), Price(f.elecPrice),
            f.thirdLast, f.thirdThis, f.thirdAmount, f.thirdPrice,
            f.itemRowMode == 0 ? QStringLiteral("0") : QStringLiteral("1"),
            DateOnly(f.periodEnd.date()),
            QString::number(PeriodDays(f))};
}

} // namespace

QString ZeroTotalText() { return QStringLiteral("此次房租总金额为0，输入错误，请重新输入！"); }
QString NegativeTotalText() { return QStringLiteral("此次房租总金额小于0，输入错误，请重新输入！"); }

void LoadSettings(CDatabase& db, ReceiptForm& form, int& displayRange,
                  const std::function<QString()>& defaultPrinter)
{
    CRecordset rs(db);
    rs.Open(QStringLiteral("select * from USER_SET where id=1"));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        form.addrLabel = OrDefault(Cell(rs, 1), QStringLiteral("房间地址"));
        g_addrLabel = form.addrLabel;
        g_receiptTitle = Cell(rs, 5);
        g_bottomNote = Cell(rs, 6);
        g_paperSize = IntOf(Cell(rs, 7));
        form.issuer = Cell(rs, 8);
        form.payee = Cell(rs, 9);
        g_rightNote = Cell(rs, 11);
    }

    auto printerFor = [&](const QString& row2) {
        if (row2 == QLatin1String("1"))
            return defaultPrinter ? defaultPrinter() : QString();
        return row2;
    };
    rs.Open(QStringLiteral("select * from table2 where row1 = '1'"));
    bool found = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        found = true;
        g_printerName = printerFor(Cell(rs, 1));
        g_offsetX = IntOf(Cell(rs, 2));
        g_offsetY = IntOf(Cell(rs, 3));
        displayRange = IntOf(Cell(rs, 4));
        g_marginX = IntOf(Cell(rs, 5));
        g_marginY = IntOf(Cell(rs, 6));
    }
    rs.Close();
    if (!found) {
        // A read-only database is read as it is; the defaults hold in memory.
        if (!db.IsReadOnly())
            db.ExecuteSQL(QStringLiteral("insert into [table2] ([row1],[row2],[row3],[row4],[row5],[row6],[row7]) "
                                     "\t\t\tvalues(?,?,?,?,?,?,?)"),
                      {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("10")});
        g_printerName = printerFor(QStringLiteral("1"));
        g_offsetX = g_offsetY = 0;
        g_marginX = g_marginY = 10;
        displayRange = 0;
    }

    rs.Open(QStringLiteral("select * from USER_SET where id=2"));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const QString w = Cell(rs, 7), h = Cell(rs, 8);
        g_customPaperWidth = w.isEmpty() ? 2410 : IntOf(w);
        g_customPaperHeight = h.isEmpty() ? 933 : IntOf(h);
    }

    rs.Open(QStringLiteral("select * from USER_SET where id=3"));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        form.itemRowMode = Cell(rs, 1) == QLatin1String("0") ? 0 : 1;
        form.round = Cell(rs, 3) != QLatin1String("0");
        ApplyItemRowMode(form);
        form.thirdCaption = OrDefault(Cell(rs, 4), QStringLiteral("热水费(吨)"));
        g_outerLine = OrDefault(Cell(rs, 5), QStringLiteral("3"));
        g_innerLine = OrDefault(Cell(rs, 6), QStringLiteral("2"));
        form.depositCaption = OrDefault(Cell(rs, 7), QStringLiteral("押金"));
        form.cleanCaption = OrDefault(Cell(rs, 8), QStringLiteral("卫生费"));
        form.manageCaption = OrDefault(Cell(rs, 9), QStringLiteral("管理费"));
        form.netCaption = OrDefault(Cell(rs, 10), QStringLiteral("网费"));
        g_periodOn = Cell(rs, 11) != QLatin1String("0");
        form.period = g_periodOn;
    }

    // Row 4 (copies per page, starting readings) is reserved: read, not used.
    rs.Open(QStringLiteral("select * from USER_SET where id=4"));
    rs.Close();
}

void StoreCaption(CDatabase& db, int controlId, const QString& text)
{
    const char* column = nullptr;
    int row = 3;
    switch (controlId) {
    case 1001: column = "set6"; break;
    case 1002: column = "set7"; break;
    case 1005: column = "set8"; break;
    case 1006: column = "set9"; break;
    case 1040: column = "set3"; break;
    case 1043: column = "accountantSet"; row = 1; break;
    default: return;
    }
    db.ExecuteSQL(QStringLiteral("update USER_SET set [%1] = ? where id = %2").arg(QLatin1String(column)).arg(row),
                  {text});
    if (controlId == 1043)
        g_addrLabel = text;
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
    g_periodOn = on;
    db.ExecuteSQL(QStringLiteral("update USER_SET set [set10]=? where id=3"),
                  {on ? QStringLiteral("1") : QStringLiteral("0")});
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
        rs.Open(QStringLiteral("select * from price where items=?"), {ItemName(item)});
        if (!rs.IsEOF()) {
            *FieldsOf(form, item).price = rs.GetFieldValue(2);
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
    db.ExecuteSQL(QStringLiteral("update price set [price]=? where items=?"),
                  {FormatUnitPrice(text), ItemName(item)});
}

QString CheckTotal(const ReceiptForm& form)
{
    const double v = ReadNumber(form.total);
    if (v == 0)
        return ZeroTotalText();
    if (v < 0)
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
    QVariantList values{form.number};
    values += ReceiptValues(form);
    db.ExecuteSQL(QStringLiteral(
                      "insert into RECEIPT ([NO],[Rdate],[district],[waterlast],[waterthis],[waterfee],"
                      "[eleclast],[electhis],[elecfee],[housefee],[cleanfee],[TVfee],[netfee],[managefee],"
                      "[otherfee],[total_money],[Remark],[accountant],[payee],[waterprice],[elecprice],"
                      "[standby1],[standby2],[standby3],[standby4],[standby5],[Tdate],[standby6]) "
                      "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                  values);
}

int UpdateReceipt(CDatabase& db, const ReceiptForm& form)
{
    QVariantList values = ReceiptValues(form);
    values << form.number;
    db.ExecuteSQL(QStringLiteral(
                      "update RECEIPT set [Rdate]=?,[district]=?,[waterlast]=?,[waterthis]=?,[waterfee]=?,"
                      "[eleclast]=?,[electhis]=?,[elecfee]=?,[housefee]=?,[cleanfee]=?,[TVfee]=?,[netfee]=?,"
                      "[managefee]=?,[otherfee]=?,[total_money]=?,[Remark]=?,[accountant]=?,[payee]=?,"
                      "[waterprice]=?,[elecprice]=?,[standby1]=?,[standby2]=?,[standby3]=?,[standby4]=?,"
                      "[standby5]=?,[Tdate]=?,[standby6]=? where [NO]=?"),
                  values);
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
    CRecordset rs(db);
    rs.Open(QStringLiteral("select 1 from sqlite_master where type = 'index' and name = 'receipt_no_unique'"));
    if (!rs.IsEOF())
        return true;
    rs.Open(QStringLiteral("select NO from RECEIPT group by NO having count(*) > 1 limit 1"));
    if (!rs.IsEOF())
        return false;
    rs.Close();
    db.ExecuteSQL(QStringLiteral("create unique index receipt_no_unique on RECEIPT(NO)"));
    return true;
}

QString DuplicateNumbersText()
{
    return QStringLiteral("数据库中有单号相同的收据，已保留原样。修改这些收据时，单号相同的收据会一起改变，请在“查询”中核对。");
}

void LoadLastReadings(CDatabase& db, const QString& address, ReceiptForm& f)
{
    f.address = address;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select * from RECEIPT where district = ? order by Rdate desc, id desc limit 1"),
            {address});
    if (rs.IsEOF()) {
        for (QString* t : {&f.waterLast, &f.elecLast, &f.thirdLast, &f.rent, &f.cleanFee, &f.depositFee,
                           &f.netFee, &f.manageFee, &f.otherFee, &f.issuer, &f.payee})
            t->clear();
        for (QString* t : {&f.thirdUsed, &f.waterUsed, &f.elecUsed, &f.thirdAmount, &f.waterAmount,
                           &f.elecAmount})
            *t = QStringLiteral("0.0");
    } else {
        f.waterLast = rs.GetFieldValue(5);
        f.elecLast = rs.GetFieldValue(8);
        QString thirdLast = rs.GetFieldValue(23);
        f.rent = rs.GetFieldValue(10);
        f.cleanFee = rs.GetFieldValue(11);
        f.depositFee = rs.GetFieldValue(12);
        f.netFee = rs.GetFieldValue(13);
        f.manageFee = rs.GetFieldValue(14);
        f.otherFee = rs.GetFieldValue(15);
        f.issuer = rs.GetFieldValue(18);
        f.payee = rs.GetFieldValue(19);
        rs.Close();
        // A receipt for fees only (a repair) carries no readings. Each meter's
        // last reading comes from the newest receipt that read that meter, so
        // that the next receipt does not bill the whole meter from zero; when
        // none did, the newest receipt's value stands.
        rs.Open(QStringLiteral("select"
                               " (select waterthis from RECEIPT where district = ? and cast(waterthis as real) <> 0"
                               "  order by Rdate desc, id desc limit 1),"
                               " (select electhis from RECEIPT where district = ? and cast(electhis as real) <> 0"
                               "  order by Rdate desc, id desc limit 1),"
                               " (select standby2 from RECEIPT where district = ? and cast(standby2 as real) <> 0"
                               "  order by Rdate desc, id desc limit 1)"),
                {address, address, address});
        const auto takeReading = [&rs](int pos, QString& last) {
            const QString read = rs.GetFieldValue(pos);
            if (!read.isEmpty())
                last = read;
        };
        takeReading(0, f.waterLast);
        takeReading(1, f.elecLast);
        takeReading(2, thirdLast);
        // With two item rows the third item stays at zero: its row is hidden
        // on the receipt, so a reading taken over from an older three-row
        // receipt would charge (or credit) an amount nobody sees.
        if (f.itemRowMode != 0)
            f.thirdLast = thirdLast;
    }
    rs.Close();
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
    CRecordset rs(db);
    rs.Open(QStringLiteral("select * from RECEIPT where NO = ? order by id limit 1"), {number});
    const bool found = !rs.IsEOF();
    if (found) {
        const QDate issued = StoredDate(rs.GetFieldValue(2));
        f.issueDate = QDateTime(issued.isValid() ? issued : today, QTime(0, 0));
        f.address = rs.GetFieldValue(3);
        f.waterLast = rs.GetFieldValue(4);
        f.waterThis = rs.GetFieldValue(5);
        f.waterAmount = Fixed2(rs.GetFieldValue(6));
        f.elecLast = rs.GetFieldValue(7);
        f.elecThis = rs.GetFieldValue(8);
        f.elecAmount = Fixed2(rs.GetFieldValue(9));
        f.rent = rs.GetFieldValue(10);
        f.cleanFee = rs.GetFieldValue(11);
        f.depositFee = rs.GetFieldValue(12);
        f.netFee = rs.GetFieldValue(13);
        f.manageFee = rs.GetFieldValue(14);
        f.otherFee = rs.GetFieldValue(15);
        f.total = Fixed2(rs.GetFieldValue(16));
        f.remark = rs.GetFieldValue(17);
        f.issuer = rs.GetFieldValue(18);
        f.payee = rs.GetFieldValue(19);
        f.waterPrice = rs.GetFieldValue(20);
        f.elecPrice = rs.GetFieldValue(21);
        f.thirdLast = rs.GetFieldValue(22);
        f.thirdThis = rs.GetFieldValue(23);
        f.thirdAmount = rs.GetFieldValue(24);
        f.thirdPrice = rs.GetFieldValue(25);
        f.itemRowMode = int(ReadInteger(rs.GetFieldValue(26))) == 0 ? 0 : 1;
        // Receipts saved without a charge period carry no end date (or the
        // placeholder of old versions): the list shows today for them too.
        QDate end = StoredDate(rs.GetFieldValue(27));
        if (!end.isValid() || end.year() <= 1998)
            end = today;
        f.periodEnd = QDateTime(end, QTime(0, 0));
        f.periodStart = f.periodEnd.addSecs(-ReadInteger(rs.GetFieldValue(28)) * 86400);
    }
    rs.Close();
    SetDerivedFields(f);
    return found;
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
