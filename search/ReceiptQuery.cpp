#include "search/ReceiptQuery.h"

#include "app/PlainText.h"
#include "receipt/ItemLists.h"
#include "receipt/ReceiptColumns.h"

#include <algorithm>
#include <array>
#include <optional>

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

// The statement of DateIndex names the index, which every book made by this
// program has; a file without it is read in id order.
constexpr char16_t kDateIndex[] = u"receipt_rdate";

bool HasDateIndex(CDatabase& db)
{
    return db.HasIndex(QString::fromUtf16(kDateIndex));
}

bool HasCase(char32_t c)
{
    return QChar::toLower(c) != c || QChar::toUpper(c) != c;
}

// The first text after every text that begins with start, in the order of
// the index on NO (by character code): start with its last character moved
// on by one. None when every text from start on begins with it.
std::optional<QString> PrefixEnd(QList<char32_t> start)
{
    while (!start.isEmpty()) {
        char32_t last = start.takeLast();
        if (last < QChar::LastValidCodePoint) {
            ++last;
            if (QChar::isSurrogate(last)) // not a character; none lies between
                last = 0xE000;
            start << last;
            return QString::fromUcs4(start.constData(), start.size());
        }
    }
    return std::nullopt;
}

} // namespace

namespace ReceiptQuery {

QString SelectAllText()
{
    return QStringLiteral(" 选择全部");
}

Plan ChoosePlan(CDatabase& db, const ReceiptQueryCriteria& c, int indexedRows)
{
    Plan plan;
    if (!c.from.isValid() && !c.to.isValid())
        return plan; // every day: the table in id order
    QStringList bounds;
    QVariantList params;
    if (c.from.isValid()) {
        bounds << QStringLiteral("Rdate >= ?");
        params << DayText(c.from, u"00:00:00");
    }
    if (c.to.isValid()) {
        bounds << QStringLiteral("Rdate <= ?");
        params << DayText(c.to, u"23:59:59");
    }
    const QString inDays = bounds.join(QStringLiteral(" and "));
    // The receipts of index entries, at most indexedRows + 1 of them: this
    // costs next to nothing however many receipts there are.
    auto countUpTo = [&](const QString& where, const QVariantList& bound) {
        CRecordset rs(db);
        rs.Open(QStringLiteral("select count(*), min(id), max(id) from (select id from RECEIPT where ") + where +
                    QStringLiteral(" limit ?)"),
                QVariantList(bound) << indexedRows + 1);
        return std::array<qint64, 3>{rs.GetFieldValue(0).toLongLong(), rs.GetFieldValue(1).toLongLong(),
                                     rs.GetFieldValue(2).toLongLong()};
    };

    const std::array<qint64, 3> in = countUpTo(inDays, params);
    const qint64 count = in[0];
    if (count <= indexedRows) {
        if (count > 0 && (in[2] - in[1] + 1) <= kSpanSparseness * count) {
            // Receipts saved in the order of their days lie close together.
            plan.kind = Plan::IdSpan;
            plan.firstId = in[1];
            plan.lastId = in[2];
        } else if (HasDateIndex(db)) {
            // Few receipts scattered over the ids: the index finds them, and
            // sorting so few costs less than walking the ids between them.
            plan.kind = Plan::DateIndex;
        }
        return plan;
    }
    // Many receipts: read in id order. Walking the table from its first id
    // passes over the receipts of other days before the first one listed.
    // That is cheap when there are few of them, or when the first receipts
    // by id already hold a fair share of these days' (a look at indexedRows
    // rows); else the days' span of ids is asked of the index first, a pass
    // over the index entries of those days only.
    qint64 outside = 0;
    if (c.from.isValid())
        outside += countUpTo(QStringLiteral("Rdate < ?"), {params.first()})[0];
    if (c.to.isValid())
        outside += countUpTo(QStringLiteral("Rdate > ?"), {params.last()})[0];
    if (outside <= indexedRows)
        return plan;
    {
        CRecordset probe(db);
        const QString firstById = QStringLiteral("(select Rdate from RECEIPT not indexed order by id limit ?)");
        probe.Open(QStringLiteral("select count(*) from ") + firstById + QStringLiteral(" where ") + inDays,
                   QVariantList{indexedRows} + params);
        if (probe.GetFieldValue(0).toLongLong() * kSpanSparseness >= indexedRows)
            return plan;
    }
    CRecordset rs(db);
    rs.Open(QStringLiteral("select min(id), max(id) from RECEIPT where ") + inDays, params);
    plan.kind = Plan::IdSpan;
    plan.firstId = rs.GetFieldValue(0).toLongLong();
    plan.lastId = rs.GetFieldValue(1).toLongLong();
    return plan;
}

SqlStatement Build(CDatabase& db, const ReceiptQueryCriteria& c)
{
    return Build(c, ChoosePlan(db, c));
}

SqlStatement Build(const ReceiptQueryCriteria& c, const Plan& plan)
{
    SqlStatement s;
    QStringList conditions;
    if (plan.kind == Plan::IdSpan) {
        conditions << QStringLiteral("id >= ?") << QStringLiteral("id <= ?");
        s.params << plan.firstId << plan.lastId;
    }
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

    // Every RECEIPT column in the table's order: the record list takes the
    // fields by their position.
    // Outside DateIndex no index is used: the table is walked in id order
    // (from firstId to lastId for IdSpan), which is the listing's order, so
    // the first rows found are the first rows listed and nothing is sorted.
    const QString all = ReceiptColumns::SelectList();
    s.sql = plan.kind == Plan::DateIndex
                ? QStringLiteral("select ") + all + QStringLiteral(" from RECEIPT indexed by ") +
                      QString::fromUtf16(kDateIndex)
                : QStringLiteral("select ") + all + QStringLiteral(" from RECEIPT not indexed");
    if (!conditions.isEmpty())
        s.sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
    // The order of every listing of the main window: as the receipts were saved.
    s.sql += QStringLiteral(" order by id asc");
    return s;
}

QList<SqlStatement> NumberLookups(const QString& prefix, int limit)
{
    // The leading characters without letter case are a range of the index as
    // they stand, the first letter a range for each of its cases; the pattern
    // checks the rest (SQLite's like ignores the case of A-Z).
    const QList<uint> codes = prefix.toUcs4();
    const QList<char32_t> chars(codes.begin(), codes.end());
    qsizetype head = 0;
    while (head < chars.size() && !HasCase(chars[head]))
        ++head;
    QList<char32_t> firsts;
    if (head < chars.size()) {
        const char32_t c = chars[head];
        const char32_t lower = QChar::toLower(c), upper = QChar::toUpper(c);
        for (char32_t v : {c, lower, upper, QChar::toUpper(lower), QChar::toLower(upper)})
            if (!firsts.contains(v))
                firsts << v;
    }

    const QString pattern = LikePrefixPattern(prefix);
    QList<SqlStatement> lookups;
    auto lookup = [&](const QList<char32_t>& start) {
        SqlStatement st;
        st.sql = QStringLiteral("select [NO] from RECEIPT where ");
        // Nothing typed: every number, from the first (a bound empty text would be NULL).
        if (!start.isEmpty()) {
            st.sql += QStringLiteral("[NO] >= ? and ");
            st.params << QString::fromUcs4(start.constData(), start.size());
        }
        if (const std::optional<QString> to = PrefixEnd(start)) {
            st.sql += QStringLiteral("[NO] < ? and ");
            st.params << *to;
        }
        st.sql += QStringLiteral("[NO] like ? escape '\\' order by [NO] limit ?");
        st.params << pattern << limit;
        lookups << st;
    };
    if (firsts.isEmpty()) {
        lookup(chars);
    } else {
        for (char32_t v : firsts)
            lookup(chars.first(head) << v);
    }
    return lookups;
}

QStringList Numbers(CDatabase& db, const QString& prefix, int limit)
{
    QStringList numbers;
    for (const SqlStatement& st : NumberLookups(prefix, limit)) {
        CRecordset rs(db);
        rs.Open(st.sql, st.params);
        for (; !rs.IsEOF(); rs.MoveNext())
            numbers << rs.GetFieldValue(0);
    }
    std::stable_sort(numbers.begin(), numbers.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    if (numbers.size() > limit)
        numbers.resize(limit);
    return numbers;
}

QStringList Addresses(CDatabase& db)
{
    return ItemLists::LoadItems(db, QStringLiteral("addr_items"));
}

QStringList Remarks(CDatabase& db)
{
    return ItemLists::LoadItems(db, QStringLiteral("remark_items"));
}

QStringList Staff(CDatabase& db)
{
    return ItemLists::LoadItems(db, QStringLiteral("people_items"));
}

} // namespace ReceiptQuery
