/*
 * Copies a whole book between a local SQLite file and a PostgreSQL server. It can move a local
 * book into an empty server book, back a server book up to a new local file, restore a server book
 * from a file, or clear its receipts to start over. Each operation opens a server connection of
 * its own and runs one server transaction, either under the shared write lock or, for backups, as
 * a read-only repeatable-read snapshot. It pairs the tables both sides have, streams rows through
 * COPY, and checks row counts and exact decimal sums of five receipt columns before committing.
 * Rows reports progress and throws Cancelled when the callback says stop; the public functions
 * turn that and DbError into a Result.
 */
#include "app/BookCopy.h"

#include "app/AppState.h"
#include "app/BookSchema.h"
#include "app/Database.h"
#include "app/DatabaseFiles.h"
#include "app/DbErrorText.h"
#include "app/PgConnection.h"
#include "app/PrivateFiles.h"
#include "app/ServerSchema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <QHash>

#include <algorithm>
#include <cctype>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace BookCopy {

// ---------------------------------------------------------------- DecimalSum

namespace {
// Numbers are held as vectors of base-10^9 limbs, least significant first, and each limb stays
// below this value.
constexpr quint32 kLimb = 1000000000u;

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Multiplies a by 10^k. Each whole group of nine digits inserts a zero limb at the low end, and
// the remainder multiplies every limb by 10^(k mod 9) with a carry. For example, k = 11 inserts
// one zero limb and then multiplies by 100. An empty vector is zero and stays empty; k <= 0
// changes nothing.
void TimesPow10(std::vector<quint32>& a, int k)
{
    if (a.empty())
        return;
    while (k >= 9) {
        a.insert(a.begin(), 0u);
        k -= 9;
    }
    if (k <= 0)
        return;
    quint32 f = 1;
    for (int i = 0; i < k; ++i)
        f *= 10;
    quint64 carry = 0;
    for (quint32& x : a) {
        const quint64 v = quint64(x) * f + carry;
        x = quint32(v % kLimb);
        carry = v / kLimb;
    }
    if (carry)
        a.push_back(quint32(carry));
}

// Adds a string of decimal digits (only '0' to '9') to acc by cutting it into nine-digit chunks
// from the right. For example, "1234567890" adds 234567890 to limb 0 and 1 to limb 1. acc grows as
// needed, and the second loop carries past the last limb the digits reached.
void AddDigits(std::vector<quint32>& acc, const std::string& digits)
{
    size_t limb = 0;
    quint64 carry = 0;
    for (ptrdiff_t end = ptrdiff_t(digits.size()); end > 0; end -= 9, ++limb) {
        const ptrdiff_t start = std::max<ptrdiff_t>(0, end - 9);
        quint32 v = 0;
        for (ptrdiff_t k = start; k < end; ++k)
            v = v * 10 + quint32(digits[size_t(k)] - '0');
        if (acc.size() <= limb)
            acc.push_back(0);
        const quint64 s = quint64(acc[limb]) + v + carry;
        acc[limb] = quint32(s % kLimb);
        carry = s / kLimb;
    }
    for (; carry; ++limb) {
        if (acc.size() <= limb)
            acc.push_back(0);
        const quint64 s = quint64(acc[limb]) + carry;
        acc[limb] = quint32(s % kLimb);
        carry = s / kLimb;
    }
}

// Drops zero limbs at the top, so a zero becomes empty and Compare can decide by size.
void Trim(std::vector<quint32>& a)
{
    while (!a.empty() && a.back() == 0)
        a.pop_back();
}

// Both inputs must be trimmed: the limb counts decide first, then the limbs from the most
// significant down.
int Compare(const std::vector<quint32>& a, const std::vector<quint32>& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = a.size(); i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// a - b, a >= b.
std::vector<quint32> Minus(std::vector<quint32> a, const std::vector<quint32>& b)
{
    // Schoolbook subtraction limb by limb. With a >= b the last borrow is zero, and the result is
    // trimmed.
    qint64 borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        qint64 v = qint64(a[i]) - borrow - (i < b.size() ? qint64(b[i]) : 0);
        borrow = v < 0 ? 1 : 0;
        if (v < 0)
            v += kLimb;
        a[i] = quint32(v);
    }
    Trim(a);
    return a;
}
} // namespace

// Raises the shared scale (digits after the point) of both totals by multiplying them by 10^(scale
// − m_scale). Add calls it only with a larger scale, so no stored digit is lost.
void DecimalSum::Scale(int scale)
{
    TimesPow10(m_plus, scale - m_scale);
    TimesPow10(m_minus, scale - m_scale);
    m_scale = scale;
}

// Parses one value: spaces, an optional sign, digits, an optional fraction and an optional
// exponent. It adds the value exactly, negatives to m_minus and the rest to m_plus, both at scale
// m_scale. Text that is no such number adds nothing and still returns true; only an exponent
// beyond ±4000 returns false. For example, "1.5e2" gives the digits "15", frac 1 and exponent 2,
// so the scale is −1 and "150" is added at scale 0.
bool DecimalSum::Add(const char* p, int n)
{
    int b = 0, e = n;
    // Only spaces are trimmed. A tab or newline stops the number and the value then counts
    // nothing.
    while (b < e && p[b] == ' ')
        ++b;
    while (e > b && p[e - 1] == ' ')
        --e;
    // The sign must touch the digits: "- 5" has no digits after the sign and counts nothing.
    bool negative = false;
    if (b < e && (p[b] == '+' || p[b] == '-'))
        negative = p[b++] == '-';
    std::string digits;
    int whole = 0, frac = 0, i = b;
    for (; i < e && IsDigit(p[i]); ++i, ++whole)
        digits += p[i];
    if (i < e && p[i] == '.')
        for (++i; i < e && IsDigit(p[i]); ++i, ++frac)
            digits += p[i];
    if (whole == 0 && frac == 0)
        return true; // no number: counts nothing
    long exponent = 0;
    if (i < e && (p[i] == 'e' || p[i] == 'E')) {
        ++i;
        bool down = false;
        if (i < e && (p[i] == '+' || p[i] == '-'))
            down = p[i++] == '-';
        int expDigits = 0;
        for (; i < e && IsDigit(p[i]); ++i, ++expDigits)
            if (exponent < 100000)
                exponent = exponent * 10 + (p[i] - '0');
        // An 'e' without digits, as in "3e", makes the text no number.
        if (expDigits == 0)
            return true;
        if (down)
            exponent = -exponent;
    }
    if (i != e)
        return true; // not a plain number
    if (exponent > 4000 || exponent < -4000)
        return false;
    // scale is the count of decimals once the exponent is applied. A negative scale becomes
    // trailing zeros, so "5e3" adds "5000" at scale 0.
    int scale = frac - int(exponent);
    if (scale < 0) {
        digits.append(size_t(-scale), '0');
        scale = 0;
    }
    // The value and the totals are brought to one scale. The totals are raised when the value has
    // more decimals; otherwise the value gets zeros. For example, with totals at scale 2, "7.5" is
    // added as 750.
    if (scale > m_scale)
        Scale(scale);
    else
        digits.append(size_t(m_scale - scale), '0');
    AddDigits(negative ? m_minus : m_plus, digits);
    return true;
}

// Takes the smaller total from the larger and prints the limbs from the top, padding inner limbs
// to nine digits. It adds leading zeros so a digit stands before the point, inserts the point
// m_scale digits from the end, and strips trailing zeros. For example, plus 1250 and minus 2000 at
// scale 2 give 750, then "7.50", and finally "-7.5".
QString DecimalSum::ToString() const
{
    std::vector<quint32> plus = m_plus, minus = m_minus;
    Trim(plus);
    Trim(minus);
    const int cmp = Compare(plus, minus);
    const bool negative = cmp < 0;
    const std::vector<quint32> m = negative ? Minus(minus, plus) : Minus(plus, minus);
    std::string s;
    for (size_t i = m.size(); i-- > 0;) {
        std::string limb = std::to_string(m[i]);
        if (i + 1 != m.size())
            limb.insert(0, 9 - limb.size(), '0');
        s += limb;
    }
    if (s.size() < size_t(m_scale) + 1)
        s.insert(0, size_t(m_scale) + 1 - s.size(), '0');
    if (m_scale > 0) {
        s.insert(s.size() - size_t(m_scale), 1, '.');
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // Every zero total reaches here as "0". At scale 2, the empty result is padded to "000",
    // becomes "0.00", and is stripped to "0".
    if (s == "0")
        return QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + QString::fromLatin1(s.c_str());
}

// ---------------------------------------------------------------- the copy

namespace {

// The progress callback said stop.
struct Cancelled {};

QString CancelledText()
{
    return QStringLiteral("操作已取消。");
}

// The regular expression of a plain decimal number (DecimalSum's rule), for
// the server's side of the sums.
const char* const kPlainNumber = "^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$";

// The receipt columns whose sums the copies check.
const QList<QByteArray>& SumColumns()
{
    // The order of this list fixes the order of both sum lists, which are compared index by index.
    static const QList<QByteArray> columns{"waterfee", "elecfee", "standby3", "housefee", "total_money"};
    return columns;
}

// The book's tables in the order a copy fills them: the local name and the
// server's (lower case; the user table is "user").
const QStringList& BookTables()
{
    // LoadServer empties the server tables in reverse of this order and fills them in it. Pair and
    // LocalRows also walk it.
    static const QStringList tables{
        QStringLiteral("RECEIPT"),         QStringLiteral("USER"),           QStringLiteral("USER_SET"),
        QStringLiteral("table2"),          QStringLiteral("price"),          QStringLiteral("client"),
        QStringLiteral("people_items"),    QStringLiteral("remark_items"),   QStringLiteral("addr_items"),
        QStringLiteral("receipt_counter"), QStringLiteral("login_failures"),
    };
    return tables;
}

// Double-quotes an identifier and doubles any quote inside it, so a"b becomes "a""b".
QByteArray Quoted(const QByteArray& name)
{
    return '"' + QByteArray(name).replace('"', "\"\"") + '"';
}

// ---- the server side: libpq straight, parameters bound as text.
class Server {
public:
    explicit Server(PgConnection& c)
        : m_c(c)
    {
    }
    PGconn* h() const { return m_c.handle(); }

    // Sends every parameter as text in one PQexecParams call; a null QByteArray goes as SQL NULL.
    // Any status other than command done or rows returned throws DbError with the connection's
    // text.
    PgResult Exec(const QByteArray& sql, const QList<QByteArray>& params = {})
    {
        std::vector<const char*> values;
        for (const QByteArray& p : params)
            values.push_back(p.isNull() ? nullptr : p.constData());
        PgResult r(PQexecParams(h(), sql.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
        const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            throw DbError(m_c.ErrorText(r.get()));
        return r;
    }
    // The first field of the first row; a null QByteArray for none or NULL.
    QByteArray Value(const QByteArray& sql, const QList<QByteArray>& params = {})
    {
        // A null array, not just an empty one, stands for no row or NULL, so callers can test
        // isNull.
        const PgResult r = Exec(sql, params);
        if (PQntuples(r.get()) == 0 || PQgetisnull(r.get(), 0, 0))
            return {};
        return QByteArray(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
    }
    // Quoted keeps case, so table must be the server's lower-case name.
    qint64 Count(const QByteArray& table) { return Value("select count(*) from " + Quoted(table)).toLongLong(); }
    QString ErrorText(const PGresult* r) const { return m_c.ErrorText(r); }

    // The columns of a table: name and whether it holds text; empty when
    // there is no such table.
    struct Column {
        QByteArray name;
        bool text = true;
    };
    // Looks only in the current schema, in column order. text is true for text and character
    // types, so number and date columns are marked false and CopyToServer sends NULL for their
    // blank values.
    QList<Column> Columns(const QByteArray& table)
    {
        const PgResult r = Exec("select column_name, data_type from information_schema.columns"
                                " where table_schema = current_schema() and table_name = $1"
                                " order by ordinal_position",
                                {table});
        QList<Column> columns;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const QByteArray type = PQgetvalue(r.get(), i, 1);
            columns.append({PQgetvalue(r.get(), i, 0), type == "text" || type.startsWith("character")});
        }
        return columns;
    }

    // The five sums of the receipts as the server holds them, exact.
    QStringList Sums()
    {
        // Each column is cast to text, trimmed, and summed as numeric only where it matches
        // kPlainNumber, so values that DecimalSum skips locally are skipped here too. An empty
        // table sums to 0. Passing the server's total through DecimalSum gives both sides the same
        // printed form, so "1.50" and "1.5" compare equal.
        QByteArray sql = "select ";
        for (int i = 0; i < SumColumns().size(); ++i) {
            const QByteArray v = "btrim(" + SumColumns()[i] + "::text)";
            sql += (i ? ", " : "") + QByteArray("coalesce(sum(case when ") + v + " ~ $1 then " + v +
                   "::numeric end), 0)::text";
        }
        const PgResult r = Exec(sql + " from receipt", {kPlainNumber});
        QStringList sums;
        for (int i = 0; i < SumColumns().size(); ++i) {
            DecimalSum s;
            s.Add(QByteArray(PQgetvalue(r.get(), 0, i)));
            sums << s.ToString();
        }
        return sums;
    }

private:
    PgConnection& m_c;
};

// A transaction on the server, rolled back unless committed.
class ServerTransaction {
public:
    // begin runs at once. If it throws, m_open stays false and the destructor sends nothing.
    ServerTransaction(Server& s, const QByteArray& begin)
        : m_s(s)
    {
        m_s.Exec(begin);
        m_open = true;
    }
    ~ServerTransaction()
    {
        // The rollback's result is ignored, because the destructor may run while an exception
        // unwinds and must not throw.
        if (m_open)
            PgResult(PQexec(m_s.h(), "rollback"));
    }
    ServerTransaction(const ServerTransaction&) = delete;
    ServerTransaction& operator=(const ServerTransaction&) = delete;
    // Writers take turns: the lock every saving desk takes.
    void TakeWriteLock()
    {
        // An advisory lock at transaction level: it waits while another transaction holds it and
        // is released at commit or rollback.
        m_s.Exec("select pg_advisory_xact_lock($1)", {QByteArray::number(ServerSchema::kWriteLockKey)});
    }
    // Rows go in as they were kept: the receipts' date triggers leave them
    // and the change notices stay silent (a whole-book change says "reload"
    // once, itself).
    void Copying() { m_s.Exec("set local brennix.copying = 'on'"); }
    // m_open is cleared before the commit is sent, so a failing commit is not followed by another
    // rollback from the destructor.
    void Commit()
    {
        m_open = false;
        const PgResult r = m_s.Exec("commit");
        // A transaction that failed on the way ends in ROLLBACK here.
        if (qstrcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
            throw DbError(QStringLiteral("服务器上的事务未能提交。"));
    }

private:
    Server& m_s;
    bool m_open = false;
};

// ---- the local side: SQLite straight.
QString SqliteError(sqlite3* h, int rc)
{
    // Uses the connection's message when a handle exists, and otherwise SQLite's text for the
    // code.
    return DbErrorMessage(rc, h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc)));
}

class Local {
public:
    Local() = default;
    ~Local() { sqlite3_close(m_h); }
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;

    // Opens path read-only or read-write. Throws DbError.
    void Open(const QString& path, bool write)
    {
        // A failed open can still leave a handle in m_h; the destructor closes it.
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_h,
                                       write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(SqliteError(m_h, rc));
        // A statement on a locked file waits up to five seconds before failing as busy.
        sqlite3_busy_timeout(m_h, 5000);
    }
    void Close()
    {
        // m_h is cleared only when the close succeeds; otherwise the destructor tries again.
        const int rc = sqlite3_close(m_h);
        if (rc != SQLITE_OK)
            throw DbError(SqliteError(m_h, rc));
        m_h = nullptr;
    }
    sqlite3* h() const { return m_h; }
    void Exec(const QString& sql)
    {
        const int rc = sqlite3_exec(m_h, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DbError(SqliteError(m_h, rc));
    }

    class Statement {
    public:
        // Throws DbError when the SQL does not compile. Only the first statement of sql is
        // compiled, and the destructor finalizes it.
        Statement(Local& db, const QByteArray& sql)
            : m_db(db)
        {
            const int rc = sqlite3_prepare_v2(db.h(), sql.constData(), int(sql.size()), &m_st, nullptr);
            if (rc != SQLITE_OK)
                throw DbError(SqliteError(db.h(), rc));
        }
        ~Statement() { sqlite3_finalize(m_st); }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        sqlite3_stmt* st() const { return m_st; }
        // True on a row, false when done. Throws DbError.
        bool Step()
        {
            const int rc = sqlite3_step(m_st);
            if (rc == SQLITE_ROW)
                return true;
            if (rc == SQLITE_DONE)
                return false;
            throw DbError(SqliteError(m_db.h(), rc));
        }
        // Reset keeps the bindings; CopyToLocal binds every column again for each row anyway.
        void Reset() { sqlite3_reset(m_st); }
        // Returns the column's bytes as text. A NULL gives a null array, so callers that must tell
        // NULL from empty text check the column type.
        QByteArray Text(int col) const
        {
            return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(m_st, col)),
                              sqlite3_column_bytes(m_st, col));
        }

    private:
        Local& m_db;
        sqlite3_stmt* m_st = nullptr;
    };

    // The first column of the first row, or an empty array when there is no row.
    QByteArray Value(const QByteArray& sql)
    {
        Statement s(*this, sql);
        return s.Step() ? s.Text(0) : QByteArray();
    }
    QList<QByteArray> Columns(const QString& table)
    {
        QList<QByteArray> names;
        Statement s(*this, "select name from pragma_table_info(" + ("'" + table.toUtf8().replace('\'', "''") + "'") +
                               ") order by cid");
        while (s.Step())
            names << s.Text(0);
        return names;
    }
    qint64 Count(const QString& table) { return Value("select count(*) from " + Quoted(table.toUtf8())).toLongLong(); }

    // The five sums of the receipts as this book holds them, exact.
    QStringList Sums()
    {
        // Reads every row in one pass and adds each non-NULL value with DecimalSum. Text that is
        // no number is skipped, as the server's regular expression skips it; only an out-of-range
        // exponent throws.
        QByteArray sql = "select ";
        for (int i = 0; i < SumColumns().size(); ++i)
            sql += (i ? ", " : "") + Quoted(SumColumns()[i]);
        Statement s(*this, sql + " from RECEIPT");
        std::vector<DecimalSum> sums(size_t(SumColumns().size()));
        while (s.Step())
            for (int i = 0; i < SumColumns().size(); ++i)
                if (sqlite3_column_type(s.st(), i) != SQLITE_NULL && !sums[size_t(i)].Add(s.Text(i)))
                    throw DbError(QStringLiteral("收据中有超出范围的数字，无法核对合计。"));
        QStringList out;
        for (const DecimalSum& d : sums)
            out << d.ToString();
        return out;
    }

private:
    sqlite3* m_h = nullptr;
};

// ---- progress over the whole copy.
class Rows {
public:
    // total is the row count of the whole job. The reported count is capped at total, because the
    // counts are taken before copying.
    Rows(Progress progress, qint64 total)
        : m_progress(std::move(progress))
        , m_total(total)
    {
    }
    // Adds n finished rows and asks the callback. A false answer throws Cancelled, which unwinds
    // through the server transaction's rollback.
    void Add(qint64 n)
    {
        m_done += n;
        if (m_progress && !m_progress(std::min(m_done, m_total), m_total))
            throw Cancelled{};
    }
    // Asks the callback without counting; it is used before the first row and after the local
    // commit.
    void Check()
    {
        if (m_progress && !m_progress(std::min(m_done, m_total), m_total))
            throw Cancelled{};
    }
    qint64 total() const { return m_total; }

private:
    Progress m_progress;
    qint64 m_done = 0;
    qint64 m_total = 0;
};
// Progress is reported every kRowsPerStep rows, and once more for the remainder after each table.
constexpr int kRowsPerStep = 2000;

// One table of a copy: the columns both books have, named as each names them.
struct TableCopy {
    // The table name as BookTables spells it.
    QString local;
    // The same name lower-cased, as the server names it.
    QByteArray server;
    // Parallel lists: entry i of each names the same column on each side, in the server's spelling
    // on the server side.
    QList<QByteArray> localColumns, serverColumns;
    // Whether server column i holds text; a blank value for a column that is not text is sent as
    // NULL.
    QList<bool> serverText;
    // True when the server table has an id column. It orders the server's rows and enables the
    // id-sequence steps.
    bool serverHasId = false;
};

// The tables both books have. A local table with a column the server lacks
// is refused when the copy goes to the server (it would be lost).
QList<TableCopy> Pair(Server& server, Local& local, bool toServer)
{
    const QStringList serverTables = ServerSchema::Tables();
    QList<TableCopy> pairs;
    for (const QString& table : BookTables()) {
        TableCopy t;
        t.local = table;
        t.server = table.toLower().toUtf8();
        const QList<QByteArray> localColumns = local.Columns(table);
        const bool known = std::any_of(serverTables.begin(), serverTables.end(),
                                       [&](const QString& s) { return s.compare(table, Qt::CaseInsensitive) == 0; });
        const QList<Server::Column> serverColumns = known ? server.Columns(t.server) : QList<Server::Column>();
        if (localColumns.isEmpty())
            continue; // an older local book without the table: the server's stays empty
        // Toward the server, a table the server lacks is refused only when it holds rows; an empty
        // one is skipped.
        if (serverColumns.isEmpty()) {
            if (toServer && local.Count(table) > 0)
                throw DbError(QStringLiteral("服务器账本中没有数据表 %1。").arg(table));
            continue;
        }
        for (const Server::Column& c : serverColumns)
            if (c.name == "id")
                t.serverHasId = true;
        for (const QByteArray& lc : localColumns) {
            const auto it = std::find_if(serverColumns.begin(), serverColumns.end(), [&](const Server::Column& c) {
                return QString::fromUtf8(c.name).compare(QString::fromUtf8(lc), Qt::CaseInsensitive) == 0;
            });
            if (it == serverColumns.end()) {
                if (toServer)
                    throw DbError(
                        QStringLiteral("服务器账本的数据表 %1 中没有列 %2。").arg(table, QString::fromUtf8(lc)));
                continue;
            }
            t.localColumns << lc;
            t.serverColumns << it->name;
            t.serverText << it->text;
        }
        pairs << t;
    }
    return pairs;
}

// Comma-separated quoted names in the given order, used by the statements on both sides.
QByteArray ColumnList(const QList<QByteArray>& columns)
{
    QByteArray list;
    for (const QByteArray& c : columns)
        list += (list.isEmpty() ? "" : ",") + Quoted(c);
    return list;
}

// One value in COPY's text form: \N for NULL, the escapes \\ \t \n \r.
void AppendField(QByteArray& out, const char* p, int n)
{
    // NULL is written by the caller as \N. This function only escapes, so a stored text "\N"
    // arrives as \\N and stays text.
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// True for an empty or all-space value; tabs do not count as blank.
bool Blank(const char* p, int n)
{
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ')
            return false;
    return true;
}

// Ends a COPY FROM STDIN: with an error text the server throws the rows away.
void EndCopyIn(Server& s, const char* error)
{
    // With an error text the server aborts the COPY, and the resulting error is expected and not
    // thrown. Only a failure to send the end, or an error after a normal end, throws. Leftover
    // results are drained so the connection can take the next command.
    if (PQputCopyEnd(s.h(), error) != 1)
        throw DbError(s.ErrorText(nullptr));
    PgResult r(PQgetResult(s.h()));
    const bool ok = r && PQresultStatus(r.get()) == PGRES_COMMAND_OK;
    const QString why = ok ? QString() : s.ErrorText(r.get());
    while (PGresult* more = PQgetResult(s.h()))
        PQclear(more);
    if (!ok && !error)
        throw DbError(why);
}

// Copies the local table into the server's by COPY FROM STDIN; the rows in
// their stored order, so item lists keep theirs. Returns the rows sent.
qint64 CopyToServer(Local& local, Server& server, const TableCopy& t, Rows& rows)
{
    Local::Statement select(local, "select " + ColumnList(t.localColumns) + " from " + Quoted(t.local.toUtf8()) +
                                       " order by rowid");
    // Sent with PQexec rather than Server::Exec, which would throw on the COPY_IN status.
    const PgResult start(
        PQexec(server.h(), "copy " + Quoted(t.server) + " (" + ColumnList(t.serverColumns) + ") from stdin"));
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_IN)
        throw DbError(server.ErrorText(start.get()));
    bool ended = false;
    // If anything throws before the end, the COPY is ended with an error so the server drops its
    // rows and leaves COPY mode. A failure there is swallowed, so the first error is the one
    // reported.
    const auto abort = qScopeGuard([&] {
        if (!ended)
            try {
                EndCopyIn(server, "cancelled");
            } catch (const DbError&) {
            }
    });
    QByteArray buffer;
    // Rows are gathered into blocks of 256 KiB before each PQputCopyData call.
    buffer.reserve(1 << 18);
    auto flush = [&] {
        if (!buffer.isEmpty() && PQputCopyData(server.h(), buffer.constData(), int(buffer.size())) != 1)
            throw DbError(server.ErrorText(nullptr));
        buffer.clear();
    };
    const int columns = int(t.localColumns.size());
    qint64 sent = 0;
    while (select.Step()) {
        for (int c = 0; c < columns; ++c) {
            if (c)
                buffer += '\t';
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(select.st(), c));
            const int n = sqlite3_column_bytes(select.st(), c);
            // An empty text where the server keeps a number or a date is NULL there.
            if (sqlite3_column_type(select.st(), c) == SQLITE_NULL || (!t.serverText[c] && Blank(p, n)))
                buffer += "\\N";
            else
                AppendField(buffer, p, n);
        }
        buffer += '\n';
        ++sent;
        if (buffer.size() >= (1 << 18))
            flush();
        if (sent % kRowsPerStep == 0)
            rows.Add(kRowsPerStep);
    }
    flush();
    // ended is set before EndCopyIn, so a failing end is not ended a second time by the guard.
    ended = true;
    EndCopyIn(server, nullptr);
    // Reports the rows left over after the last full step of kRowsPerStep.
    rows.Add(sent % kRowsPerStep);
    return sent;
}

// Loads every table of the local book into the emptied server tables, sets
// the sequences after the ids, and checks the counts and the five sums.
void LoadServer(Local& local, Server& server, const QList<TableCopy>& tables, Rows& rows)
{
    // The whole book is replaced: a table the local book lacks stays empty.
    for (auto it = BookTables().rbegin(); it != BookTables().rend(); ++it) {
        const QByteArray name = it->toLower().toUtf8();
        // Only tables the server has are emptied, in reverse order of BookTables.
        if (!server.Columns(name).isEmpty())
            server.Exec("delete from " + Quoted(name));
    }
    for (const TableCopy& t : tables) {
        const qint64 sent = CopyToServer(local, server, t, rows);
        // Counted in the same transaction as the COPY, which sees its own inserts.
        const qint64 held = server.Count(t.server);
        if (held != sent)
            throw DbError(QStringLiteral("数据表 %1 的行数不符：本机账本 %2 行，服务器账本 %3 行。")
                              .arg(t.local)
                              .arg(sent)
                              .arg(held));
        // Copied ids went past the sequence: it goes on after the highest id
        // the book ever gave (the local book remembers it for deleted rows).
        if (t.serverHasId && t.localColumns.contains("id")) {
            qint64 last = local.Value("select max(id) from " + Quoted(t.local.toUtf8())).toLongLong();
            Local::Statement seq(local, "select seq from sqlite_sequence where name = ?");
            const QByteArray name = t.local.toUtf8();
            sqlite3_bind_text(seq.st(), 1, name.constData(), int(name.size()), SQLITE_STATIC);
            if (seq.Step())
                last = std::max(last, sqlite3_column_int64(seq.st(), 0));
            // With is_called true, the next id is last + 1. With no rows, last is 0, so the
            // sequence is set to 1 with is_called false and the next id is 1. The where clause
            // skips a table whose id has no serial sequence.
            server.Exec("select setval(pg_get_serial_sequence($1, 'id'), $2, $3)"
                        " where pg_get_serial_sequence($1, 'id') is not null",
                        {Quoted(t.server), QByteArray::number(std::max<qint64>(last, 1)),
                         last > 0 ? QByteArray("true") : QByteArray("false")});
        }
    }
    // The local side is read inside the transaction the caller began on it, so the sums cover the
    // rows that were copied.
    const QStringList localSums = local.Sums();
    const QStringList serverSums = server.Sums();
    for (int i = 0; i < SumColumns().size(); ++i)
        if (localSums[i] != serverSums[i])
            throw DbError(QStringLiteral("收据的 %1 合计不符：本机账本 %2，服务器账本 %3。")
                              .arg(QString::fromLatin1(SumColumns()[i]), localSums[i], serverSums[i]));
}

// Rows of every table the local book has; used as the progress total of a load to the server.
qint64 LocalRows(Local& local)
{
    qint64 n = 0;
    for (const QString& t : BookTables())
        if (!local.Columns(t).isEmpty())
            n += local.Count(t);
    return n;
}

// ---- the server book into a new local book file.

// A COPY TO STDOUT field decoded; false for \N.
bool DecodeField(const char* p, const char* e, QByteArray& out)
{
    out.clear();
    // Only a field that is exactly \N is NULL; inside longer text, \N decodes to N.
    if (e - p == 2 && p[0] == '\\' && p[1] == 'N')
        return false;
    while (p < e) {
        char c = *p++;
        // A backslash at the very end of a field stays a backslash.
        if (c == '\\' && p < e) {
            c = *p++;
            switch (c) {
            case 'b': c = '\b'; break;
            case 'f': c = '\f'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            case 'v': c = '\v'; break;
            case 'x': {
                int v = 0, k = 0;
                for (; k < 2 && p < e && std::isxdigit(static_cast<unsigned char>(*p)); ++k, ++p)
                    v = v * 16 + (IsDigit(*p) ? *p - '0' : (std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10));
                // An \x with no hex digit after it stays the letter x.
                c = k ? char(v) : 'x';
                break;
            }
            default:
                if (c >= '0' && c <= '7') {
                    int v = c - '0';
                    for (int k = 0; k < 2 && p < e && *p >= '0' && *p <= '7'; ++k, ++p)
                        v = v * 8 + (*p - '0');
                    c = char(v);
                }
            }
        }
        out += c;
    }
    return true;
}

// Stops a COPY TO STDOUT under way and reads what is left of it.
void AbortCopyOut(Server& s)
{
    // Asks the server to cancel the running COPY, then reads and frees the rest of its data and
    // results so the connection is idle again. The cancel's error text is not used.
    if (PGcancel* cancel = PQgetCancel(s.h())) {
        char err[256];
        PQcancel(cancel, err, sizeof err);
        PQfreeCancel(cancel);
    }
    char* buf = nullptr;
    while (PQgetCopyData(s.h(), &buf, 0) > 0)
        PQfreemem(buf);
    while (PGresult* r = PQgetResult(s.h()))
        PQclear(r);
}

// Streams the server table through COPY TO STDOUT and inserts each line into the local table with
// one prepared statement, binding each decoded field or NULL. Rows come ordered by id when the
// table has one. Returns the rows received; an error in the final result throws.
qint64 CopyToLocal(Server& server, Local& local, const TableCopy& t, Rows& rows)
{
    QByteArray placeholders;
    for (int i = 0; i < t.localColumns.size(); ++i)
        placeholders += i ? ",?" : "?";
    Local::Statement insert(local, "insert into " + Quoted(t.local.toUtf8()) + " (" + ColumnList(t.localColumns) +
                                       ") values (" + placeholders + ")");
    const QByteArray order = t.serverHasId ? " order by id" : "";
    const PgResult start(PQexec(server.h(), "copy (select " + ColumnList(t.serverColumns) + " from " +
                                                Quoted(t.server) + order + ") to stdout"));
    if (!start || PQresultStatus(start.get()) != PGRES_COPY_OUT)
        throw DbError(server.ErrorText(start.get()));
    bool ended = false;
    // On any throw before the stream ends, the COPY is cancelled and drained, so the server
    // transaction can still roll back.
    const auto abort = qScopeGuard([&] {
        if (!ended)
            AbortCopyOut(server);
    });
    const int columns = int(t.localColumns.size());
    std::vector<QByteArray> fields(static_cast<size_t>(columns));
    qint64 received = 0;
    for (;;) {
        char* line = nullptr;
        // A blocking read of one row: −1 ends the data, and −2 is an error.
        const int n = PQgetCopyData(server.h(), &line, 0);
        if (n == -1)
            break;
        if (n < 0)
            throw DbError(server.ErrorText(nullptr));
        const auto free = qScopeGuard([&] { PQfreemem(line); });
        const char* p = line;
        // The line's newline is not part of its last field.
        const char* end = line + n - (n > 0 && line[n - 1] == '\n' ? 1 : 0);
        for (int c = 0; c < columns; ++c) {
            // Fields split at raw tabs, since a tab inside a value arrives escaped as \t. A line
            // with fewer fields leaves the remaining columns as empty text.
            const char* tab = std::find(p, end, '\t');
            // Bound without a copy (SQLITE_STATIC): fields[c] keeps its bytes until the insert
            // below has stepped.
            if (DecodeField(p, tab, fields[size_t(c)]))
                sqlite3_bind_text(insert.st(), c + 1, fields[size_t(c)].constData(), int(fields[size_t(c)].size()),
                                  SQLITE_STATIC);
            else
                sqlite3_bind_null(insert.st(), c + 1);
            p = tab < end ? tab + 1 : end;
        }
        insert.Step();
        insert.Reset();
        if (++received % kRowsPerStep == 0)
            rows.Add(kRowsPerStep);
    }
    // Set before the final result is read, so an error result throws without the guard cancelling
    // a COPY that has already ended.
    ended = true;
    PgResult done(PQgetResult(server.h()));
    const bool ok = done && PQresultStatus(done.get()) == PGRES_COMMAND_OK;
    const QString why = ok ? QString() : server.ErrorText(done.get());
    while (PGresult* more = PQgetResult(server.h()))
        PQclear(more);
    if (!ok)
        throw DbError(why);
    rows.Add(received % kRowsPerStep);
    return received;
}

// Collapses spaces and lower-cases the statement, then picks out index and trigger creation, which
// WriteBook runs only after the rows are loaded.
bool Deferred(const QString& statement)
{
    const QString s = statement.simplified().toLower();
    return s.startsWith(QLatin1String("create index")) || s.startsWith(QLatin1String("create unique index")) ||
           s.startsWith(QLatin1String("create trigger"));
}

// Writes what the server's open transaction sees into a new local book at
// target: built from the schema as a new book is, loaded, checked (rows, the
// five sums, SQLite's check), owner-only, then renamed over target.
void WriteBook(Server& server, const QString& target, const Progress& progress)
{
    const QStringList statements = BookSchema::NewBookStatements();
    if (statements.isEmpty())
        throw DbError(QStringLiteral("程序中缺少数据库结构，无法建立备份文件。"));
    const QFileInfo info(target);
    // An existing target must be a plain file. It is replaced only by the rename at the end.
    if (info.exists() && !info.isFile())
        throw DbError(QStringLiteral("“%1”不是文件。").arg(QDir::toNativeSeparators(target)));
    const QString dir = info.absolutePath();
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        throw DbError(QStringLiteral("不能建立文件夹“%1”。").arg(QDir::toNativeSeparators(dir)));
    QString tmp;
    {
        // Created next to the target, so the final rename stays within one folder. The handle
        // closes at the end of this block, but the file is kept so SQLite can open it by name.
        QTemporaryFile f(QDir(dir).filePath(info.fileName() + QStringLiteral(".XXXXXX.tmp")));
        f.setAutoRemove(false);
        if (!f.open())
            throw DbError(
                QStringLiteral("不能在“%1”中写入文件：%2").arg(QDir::toNativeSeparators(dir), f.errorString()));
        tmp = f.fileName();
    }
    // The file is made owner-only before any row is written, and this is checked again before the
    // rename.
    MakeOwnerOnly(tmp);
    bool keep = false;
    // Until keep is set, every exit removes the temporary file along with SQLite's side files.
    const auto cleanup = qScopeGuard([&] {
        if (!keep)
            DatabaseFiles::RemoveWithLogs(tmp);
    });

    Local book;
    book.Open(tmp, true);
    QStringList later;
    // The schema is built first, without indexes and triggers, outside the data transaction.
    for (const QString& s : statements) {
        if (Deferred(s))
            later << s;
        else
            book.Exec(s);
    }
    // One local transaction holds all rows; the deferred statements run inside it before the
    // COMMIT.
    book.Exec(QStringLiteral("BEGIN"));
    // toServer is false, so columns that only one side has are left out rather than refused.
    const QList<TableCopy> tables = Pair(server, book, false);
    qint64 total = 0;
    QHash<QString, qint64> counts;
    for (const TableCopy& t : tables)
        total += counts[t.local] = server.Count(t.server);
    Rows rows(progress, total);
    rows.Check();
    for (const TableCopy& t : tables) {
        // Emptied first, so the table ends with exactly the rows received and the count check can
        // hold.
        book.Exec(QStringLiteral("delete from ") + QString::fromUtf8(Quoted(t.local.toUtf8())));
        const qint64 received = CopyToLocal(server, book, t, rows);
        if (received != counts[t.local] || book.Count(t.local) != received)
            throw DbError(QStringLiteral("数据表 %1 的行数不符：服务器账本 %2 行，备份 %3 行。")
                              .arg(t.local)
                              .arg(counts[t.local])
                              .arg(book.Count(t.local)));
        // The book goes on after the highest id the server ever gave.
        const QByteArray autoincrement =
            book.Value("select sql like '%autoincrement%' from sqlite_master where type = 'table' and name = '" +
                       t.local.toUtf8() + "'");
        // Only a table whose create text contains AUTOINCREMENT, in any case since LIKE ignores
        // ASCII case, keeps a sqlite_sequence row; for those the query gives "1".
        if (t.serverHasId && autoincrement == "1") {
            const QByteArray last =
                server.Value("select pg_sequence_last_value(pg_get_serial_sequence($1, 'id')::regclass)",
                             {Quoted(t.server)});
            // Null when the server's sequence was never used or the id has none; nothing is set
            // then.
            if (!last.isNull()) {
                // The row is added with seq 0 if it is missing, then raised but never lowered. For
                // example, with 120 rows loaded and the server sequence at 150, seq becomes 150
                // and the next local id is 151.
                Local::Statement add(book, "insert into sqlite_sequence (name, seq) select ?1, 0"
                                           " where not exists (select 1 from sqlite_sequence where name = ?1)");
                const QByteArray name = t.local.toUtf8();
                sqlite3_bind_text(add.st(), 1, name.constData(), int(name.size()), SQLITE_STATIC);
                add.Step();
                Local::Statement raise(book, "update sqlite_sequence set seq = max(seq, ?2) where name = ?1");
                sqlite3_bind_text(raise.st(), 1, name.constData(), int(name.size()), SQLITE_STATIC);
                sqlite3_bind_int64(raise.st(), 2, last.toLongLong());
                raise.Step();
            }
        }
    }
    for (const QString& s : std::as_const(later))
        book.Exec(s);
    book.Exec(QStringLiteral("COMMIT"));
    // A last chance to cancel before the checks; after a cancel the guard removes the file.
    rows.Check();
    // The finished file is compared with the same server transaction the rows came from.
    const QStringList bookSums = book.Sums();
    const QStringList serverSums = server.Sums();
    for (int i = 0; i < SumColumns().size(); ++i)
        if (bookSums[i] != serverSums[i])
            throw DbError(QStringLiteral("收据的 %1 合计不符：服务器账本 %2，备份 %3。")
                              .arg(QString::fromLatin1(SumColumns()[i]), serverSums[i], bookSums[i]));
    // Closed before the file check and the rename; Close throws if SQLite cannot close the file.
    book.Close();
    QString why;
    // The closed file must pass the same check as a book chosen by the user; why holds the reason
    // when it fails.
    if (!DatabaseFiles::IsProgramDatabase(tmp, &why))
        throw DbError(why);
    if (!MakeOwnerOnly(tmp))
        throw DbError(QStringLiteral("不能设置文件的访问权限。"));
    // The target is changed only here. Any failure before this point leaves it as it was.
    if (!DatabaseFiles::RenameOver(tmp, info.absoluteFilePath(), &why))
        throw DbError(why);
    keep = true;
}

// A connection of the copy's own to the server book.
std::unique_ptr<CDatabase> OpenServer(const ServerBook& book)
{
    // A book that opens without a server connection also fails, with its open failure or the
    // generic cannot-open text.
    auto db = std::make_unique<CDatabase>();
    if (!db->OpenBook(BookLocation::Server(book)) || !db->Server())
        throw DbError(db->OpenFailure().isEmpty() ? CannotOpenDatabaseText() : db->OpenFailure());
    return db;
}

// lead, then why on a line of its own when why is not empty; ok stays false.
Result Failed(const QString& lead, const QString& why)
{
    Result r;
    r.text = why.isEmpty() ? lead : lead + u'\n' + why;
    return r;
}

// The cancelled text followed directly by lead; ok stays false.
Result WasCancelled(const QString& lead)
{
    Result r;
    r.cancelled = true;
    r.text = CancelledText() + lead;
    return r;
}

QString NotAServerBookText()
{
    return QStringLiteral("当前账本不是服务器账本。");
}

// One reload notice on the receipt channel. It is sent inside the transaction, so it reaches
// listeners only if the transaction commits.
void Notify(Server& s)
{
    s.Exec("select pg_notify($1, 'reload')", {ServerSchema::ReceiptChannel()});
}
} // namespace

// Builds a new path in the 备份 folder of the program folder from the data-source name, what, and
// the local time to the second. It adds -2, -3 and so on until no file has the name. The folder is
// not created here; WriteBook creates it when it writes the copy.
QString SafetyCopyPath(const QString& what)
{
    const QDir dir(QDir(g_workDir).filePath(QStringLiteral("备份")));
    const QString stem =
        g_dsnName + u'-' + what + u'-' + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".ksj"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(stem + QStringLiteral("-%1.ksj").arg(n));
    return path;
}

Result MoveToServer(const QString& localFile, const ServerBook& serverBook, const Progress& progress)
{
    const QString failed = QStringLiteral("迁移到服务器不成功，服务器账本未被改动。");
    QString why;
    // Checked before any connection, so a file that is not a book of this program never reaches
    // the server.
    if (!DatabaseFiles::IsProgramDatabase(localFile, &why))
        return Failed(failed, why);
    try {
        Local local;
        local.Open(localFile, false);
        // One read of the local book from the counts to the sums.
        local.Exec(QStringLiteral("BEGIN"));
        const auto db = OpenServer(serverBook);
        Server server(*db->Server());
        // Read committed, with the write lock and the copying flag taken right after.
        ServerTransaction t(server, "begin");
        t.TakeWriteLock();
        t.Copying();
        // Refused when the server has any receipt, client or user. Every other table of BookTables
        // is emptied and replaced by LoadServer.
        if (server.Value("select exists (select 1 from receipt) or exists (select 1 from client)"
                         " or exists (select 1 from \"user\")") == "t")
            return Failed(failed, QStringLiteral("服务器账本中已有收据、租户或用户：只能迁移到空的服务器账本。"));
        const QList<TableCopy> tables = Pair(server, local, true);
        Rows rows(progress, LocalRows(local));
        rows.Check();
        LoadServer(local, server, tables, rows);
        // The counts in the message are read after the commit, each in a transaction of its own.
        t.Commit();
        Result r;
        r.ok = true;
        r.text = QStringLiteral("本机账本已迁移到服务器：收据 %1 张，租户 %2 位，用户 %3 个。")
                     .arg(server.Count("receipt"))
                     .arg(server.Count("client"))
                     .arg(server.Count("user"));
        return r;
    } catch (const Cancelled&) {
        return WasCancelled(QStringLiteral("服务器账本未被改动。"));
    } catch (const DbError& e) {
        return Failed(failed, e.text());
    }
}

Result BackupServer(const ServerBook& serverBook, const QString& targetFile, const Progress& progress)
{
    const QString failed = QStringLiteral("服务器账本备份不成功!");
    try {
        const auto db = OpenServer(serverBook);
        Server server(*db->Server());
        // A read-only repeatable-read snapshot: every count, COPY and sum in WriteBook sees the
        // same data, and no write lock is taken.
        ServerTransaction t(server, "begin transaction isolation level repeatable read, read only");
        WriteBook(server, targetFile, progress);
        // Committed only after WriteBook has renamed the file into place.
        t.Commit();
        Result r;
        r.ok = true;
        r.text = QStringLiteral("服务器账本已备份到“%1”。").arg(QDir::toNativeSeparators(targetFile));
        return r;
    } catch (const Cancelled&) {
        return WasCancelled(QString());
    } catch (const DbError& e) {
        return Failed(failed, e.text());
    }
}

Result BackupServer(CDatabase& server, const QString& targetFile, const Progress& progress)
{
    if (!server.IsServer())
        return Failed(QStringLiteral("服务器账本备份不成功!"), NotAServerBookText());
    // Works on a new connection opened from the book's location, not on server's own connection.
    return BackupServer(*server.Location().server, targetFile, progress);
}

Result RestoreServer(const QString& sourceFile, CDatabase& serverDb, const Progress& progress)
{
    const QString failed = QStringLiteral("数据库恢复不成功!服务器账本未被改动。");
    if (!serverDb.IsServer())
        return Failed(failed, NotAServerBookText());
    QString why;
    if (!DatabaseFiles::IsProgramDatabase(sourceFile, &why))
        return Failed(QStringLiteral("所选文件不是本程序的数据库，不能用于恢复。"), why);
    // The path of the kept copy is chosen before the transaction. The guard deletes that file
    // unless the restore commits, so a failed restore leaves no copy behind.
    const QString kept = SafetyCopyPath(QStringLiteral("恢复前"));
    bool committed = false;
    const auto dropCopy = qScopeGuard([&] {
        if (!committed)
            QFile::remove(kept);
    });
    try {
        Local local;
        local.Open(sourceFile, false);
        // One read transaction on the source file covers its counts, its rows and its sums.
        local.Exec(QStringLiteral("BEGIN"));
        const auto db = OpenServer(*serverDb.Location().server);
        Server server(*db->Server());
        // Read committed under the write lock: nothing is committed by
        // another desk from here on, and the copy below sees every save before.
        ServerTransaction t(server, "begin");
        t.TakeWriteLock();
        t.Copying();
        // The progress total is the server's rows, for the kept copy, plus the file's rows, for
        // the load.
        qint64 serverRows = 0;
        for (const QString& table : BookTables())
            if (!server.Columns(table.toLower().toUtf8()).isEmpty())
                serverRows += server.Count(table.toLower().toUtf8());
        const qint64 fileRows = LocalRows(local);
        const qint64 all = serverRows + fileRows;
        // The safety copy counts as the first part of the work.
        WriteBook(server, kept, [&](qint64 done, qint64) { return !progress || progress(done, all); });
        // toServer is true, so a file whose tables or columns the server lacks is refused before
        // LoadServer deletes anything.
        const QList<TableCopy> tables = Pair(server, local, true);
        Rows rows([&](qint64 done, qint64) { return !progress || progress(serverRows + done, all); }, fileRows);
        LoadServer(local, server, tables, rows);
        // Sent before the commit; the notice goes out with the commit and not at all on rollback.
        Notify(server);
        t.Commit();
        // Only from here on is the kept copy kept and its path returned in keptAt.
        committed = true;
        Result r;
        r.ok = true;
        r.keptAt = kept;
        r.text = QStringLiteral("服务器账本已由“%1”恢复。").arg(QDir::toNativeSeparators(sourceFile));
        return r;
    } catch (const Cancelled&) {
        return WasCancelled(QStringLiteral("服务器账本未被改动。"));
    } catch (const DbError& e) {
        return Failed(failed, e.text());
    }
}

Result RestartServer(CDatabase& serverDb, const Progress& progress)
{
    const QString failed = QStringLiteral("重新开始记账不成功!服务器账本未被改动。");
    if (!serverDb.IsServer())
        return Failed(failed, NotAServerBookText());
    const QString kept = SafetyCopyPath(QStringLiteral("重新记账前"));
    bool committed = false;
    const auto dropCopy = qScopeGuard([&] {
        if (!committed)
            QFile::remove(kept);
    });
    try {
        const auto db = OpenServer(*serverDb.Location().server);
        Server server(*db->Server());
        ServerTransaction t(server, "begin");
        t.TakeWriteLock();
        t.Copying();
        // The kept copy is written in the same locked transaction, before the deletes below.
        WriteBook(server, kept, progress);
        // Only the receipts, their counter and the login failures are cleared; every other table
        // stays. Each of these is cleared only if the server has it.
        for (const char* table : {"receipt", "receipt_counter", "login_failures"})
            if (!server.Columns(table).isEmpty())
                server.Exec("delete from " + Quoted(table));
        Notify(server);
        t.Commit();
        committed = true;
        Result r;
        r.ok = true;
        r.keptAt = kept;
        r.text = QStringLiteral("服务器账本已开始新的记账。");
        return r;
    } catch (const Cancelled&) {
        return WasCancelled(QStringLiteral("服务器账本未被改动。"));
    } catch (const DbError& e) {
        return Failed(failed, e.text());
    }
}
} // namespace BookCopy
