#include "search/ReceiptQuery.h"

#include "app/PlainText.h"
#include "desk/DeskStore.h"

namespace {

// A box's text as a condition: empty when the box places no restriction.
// Control characters typed or pasted into a box are dropped: a NUL would end
// the pattern early and find every value that holds the text before it.
QString Criterion(const QString& text)
{
    if (text.contains(QStringLiteral("选择全部")))
        return QString();
    return WithoutControlChars(text);
}

// Issue dates are stored as "yyyy-MM-dd hh:mm:ss", so the bounds are written
// the same way (zero-padded) and compared as texts.
QString DayText(const QDate& day, const char16_t* time)
{
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + QString::fromUtf16(time);
}

} // namespace

namespace ReceiptQuery {

QString SelectAllText()
{
    return QStringLiteral(" 选择全部");
}

SqlStatement Build(const ReceiptQueryCriteria& c)
{
    SqlStatement s;
    QStringList conditions;
    // A box without restriction adds no condition at all: "like '%%'" would
    // drop the receipts whose column is NULL (an empty remark, say).
    auto contains = [&](const char16_t* column, const QString& text) {
        const QString t = Criterion(text);
        if (t.isEmpty())
            return;
        conditions << QString::fromUtf16(column) + QStringLiteral(" like ? escape '\\'");
        s.params << LikeContainsPattern(t);
    };

    contains(u"[NO]", c.number);
    if (c.from.isValid()) {
        conditions << QStringLiteral("Rdate >= ?");
        s.params << DayText(c.from, u"00:00:00");
    }
    if (c.to.isValid()) {
        conditions << QStringLiteral("Rdate <= ?");
        s.params << DayText(c.to, u"23:59:59");
    }
    contains(u"district", c.address);
    contains(u"accountant", c.issuer);
    contains(u"payee", c.payee);
    contains(u"Remark", c.remark);

    // "select *": the record list takes the fields by their position in RECEIPT.
    s.sql = QStringLiteral("select * from RECEIPT");
    if (!conditions.isEmpty())
        s.sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    // The order of every listing of the main window: as the receipts were saved.
    s.sql += QStringLiteral(" order by id asc");
    return s;
}

QStringList Numbers(CDatabase& db)
{
    QStringList numbers;
    CRecordset rs(db);
    rs.Open(QStringLiteral("select [NO] from RECEIPT order by id asc"));
    for (; !rs.IsEOF(); rs.MoveNext())
        numbers << rs.GetFieldValue(0);
    return numbers;
}

QStringList Addresses(CDatabase& db)
{
    return DeskStore::LoadItems(db, QStringLiteral("addr_items"));
}

QStringList Remarks(CDatabase& db)
{
    return DeskStore::LoadItems(db, QStringLiteral("remark_items"));
}

QStringList Staff(CDatabase& db)
{
    return DeskStore::LoadItems(db, QStringLiteral("people_items"));
}

} // namespace ReceiptQuery
