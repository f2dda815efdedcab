#include "app/ServerSchema.h"

#include "app/PgConnection.h"

#include <QList>

#include <algorithm>

namespace ServerSchema {

namespace {

// Taken while a book is looked at and set up, so that two desks starting
// together set it up once. Not kWriteLockKey: a writer may wait on that one.
constexpr long long kSetUpLockKey = 0x4272656e6e6975; // "Brennix" + 1 set apart

// SQLite's lenient conversions of a text: the longest numeric prefix after
// leading blanks (space, \t, \n, \v, \f, \r), else 0. The common texts (plain
// digits with at most one point) take the first branch, told by translate(),
// which costs half of a regular expression; the functions are inlined where
// they are called, so a sum over many rows costs little more than the sum.
// brennix_int uses nothing but the server's own functions: the index on the
// period's length is built on it, also where no search path is set.
const char* const kFunctions[] = {
    // cast(x as integer): an integer prefix (no fraction, no exponent),
    // held to the range of 64 bits.
    R"sql(create function brennix_int(t text) returns bigint
language sql immutable parallel safe as $$
select case
  when length(t) between 1 and 18 and translate(t, '0123456789', '') = '' then t::bigint
  else greatest(least(
         (substring(t from '^[ \t\n\v\f\r]*([+-]?)') || '0' ||
          left(substring(t from '^[ \t\n\v\f\r]*[+-]?0*([0-9]*)'), 20))::numeric,
         9223372036854775807), -9223372036854775808)::bigint
end $$)sql",
    // A real or numeric value: truncated toward zero, held to 64 bits.
    R"sql(create function brennix_int(x numeric) returns bigint
language sql immutable parallel safe as $$
select case
  when x = 'NaN' then 0
  when x >= 9223372036854775807 then 9223372036854775807
  when x <= -9223372036854775808 then -9223372036854775808
  else trunc(x)::bigint
end $$)sql",
    // The same for a double and a whole number (so that a double or a
    // bigint is not taken as another type on the way).
    R"sql(create function brennix_int(x double precision) returns bigint
language sql immutable parallel safe as $$
select case
  when x = 'NaN' then 0
  when x >= 9223372036854775807::double precision then 9223372036854775807
  when x <= -9223372036854775808::double precision then -9223372036854775808
  else trunc(x)::bigint
end $$)sql",
    R"sql(create function brennix_int(x bigint) returns bigint
language sql immutable parallel safe as $$ select x $$)sql",
    // The numeric prefix of a text as an exact number. Beyond what a double
    // holds it is infinite (far above) or zero (far below), as SQLite has it.
    R"sql(create function brennix_num_prefix(t text) returns numeric
language plpgsql immutable strict parallel safe as $$
declare
  m text[] := regexp_match(t, '^[ \t\n\v\f\r]*([+-]?)([0-9]*)(?:\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?');
  whole text := ltrim(m[2], '0');
  part text := coalesce(m[3], '');
  digits text;
  e text := coalesce(m[4], '0');
  exponent bigint;
  lead bigint;
begin
  digits := whole || part;
  if ltrim(digits, '0') = '' then
    return 0;
  end if;
  e := ltrim(e, '+');
  if length(ltrim(ltrim(e, '-'), '0')) > 9 then
    exponent := case when e like '-%' then -1000000000 else 1000000000 end;
  else
    exponent := e::bigint;
  end if;
  -- The value is 0.<digits> times ten to the power lead.
  lead := length(whole) + exponent - (length(digits) - length(ltrim(digits, '0')));
  digits := ltrim(digits, '0');
  if lead > 1000 then
    return case when m[1] = '-' then '-Infinity' else 'Infinity' end::numeric;
  end if;
  if lead < -1000 then
    return 0;
  end if;
  return (m[1] || '0.' || left(digits, 1000) || 'e' || lead)::numeric;
end $$)sql",
    // total(x): numbers as they are, texts by their numeric prefix.
    R"sql(create function brennix_num(x numeric) returns numeric
language sql immutable parallel safe as $$ select x $$)sql",
    R"sql(create function brennix_num(x bigint) returns numeric
language sql immutable parallel safe as $$ select x::numeric $$)sql",
    R"sql(create function brennix_num(x double precision) returns numeric
language sql immutable parallel safe as $$ select x::numeric $$)sql",
    R"sql(create function brennix_num(t text) returns numeric
language sql immutable parallel safe as $$
select case when length(t) < 60 and translate(t, '0123456789', '') in ('', '.') and t <> '.' and t <> ''
            then t::numeric else brennix_num_prefix(t) end $$)sql",
    // cast(x as real): a double; beyond its range infinite, below it zero.
    R"sql(create function brennix_real(x numeric) returns double precision
language sql immutable parallel safe as $$
select case
  when x = 'NaN' then 'NaN'::double precision
  when x > 1.7976931348623157e308 then 'Infinity'::double precision
  when x < -1.7976931348623157e308 then '-Infinity'::double precision
  when x > -1e-320 and x < 1e-320 then 0::double precision
  else x::double precision
end $$)sql",
    R"sql(create function brennix_real(x double precision) returns double precision
language sql immutable parallel safe as $$ select x $$)sql",
    R"sql(create function brennix_real(x bigint) returns double precision
language sql immutable parallel safe as $$ select x::double precision $$)sql",
    R"sql(create function brennix_real(t text) returns double precision
language sql immutable parallel safe as $$
select case when length(t) < 30 and translate(t, '0123456789', '') in ('', '.') and t <> '.' and t <> ''
            then t::double precision else brennix_real(brennix_num_prefix(t)) end $$)sql",
    // The book's make-up as SQLite's sqlite_master shows it (the statements
    // that ask it say sqlite_master): type, name and table, with the names
    // of the book's tables spelt as in res/schema.sql.
    R"sql(create function brennix_local_name(n text) returns text
language sql immutable parallel safe as $$
select case n when 'receipt' then 'RECEIPT' when 'user' then 'USER' when 'user_set' then 'USER_SET' else n end $$)sql",
    R"sql(create view brennix_master as
select case c.relkind when 'i' then 'index' when 'v' then 'view' else 'table' end::text as type,
       brennix_local_name(c.relname::text) as name,
       brennix_local_name(coalesce(t.relname, c.relname)::text) as tbl_name
from pg_catalog.pg_class c
left join pg_catalog.pg_index i on i.indexrelid = c.oid
left join pg_catalog.pg_class t on t.oid = i.indrelid
where c.relnamespace = (select oid from pg_catalog.pg_namespace where nspname = current_schema())
  and c.relkind in ('r', 'p', 'v', 'i')
union all
select 'trigger', g.tgname::text, brennix_local_name(c.relname::text)
from pg_catalog.pg_trigger g join pg_catalog.pg_class c on c.oid = g.tgrelid
where not g.tgisinternal
  and c.relnamespace = (select oid from pg_catalog.pg_namespace where nspname = current_schema()))sql",
    // pragma_table_info(table): the columns of a table in their order.
    R"sql(create function brennix_table_info(t text)
returns table (cid integer, name text, type text)
language sql stable as $$
select (row_number() over (order by a.attnum) - 1)::integer, a.attname::text,
       pg_catalog.format_type(a.atttypid, a.atttypmod)
from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid
where c.relname = lower(t) and c.relkind in ('r', 'p', 'v') and a.attnum > 0 and not a.attisdropped
  and c.relnamespace = (select oid from pg_catalog.pg_namespace where nspname = current_schema())
order by a.attnum $$)sql",
};

// The tables of res/schema.sql and of BookSchema's additions, in their order.
// Tables without a key of their own get one at the end: their rows keep the
// order they were written in.
const char* const kTables[] = {
    R"sql(create table receipt (
  id bigint generated by default as identity primary key,
  no text collate "C",
  rdate text collate "C",
  district text collate "C",
  waterlast numeric,
  waterthis numeric,
  waterfee numeric,
  eleclast numeric,
  electhis numeric,
  elecfee numeric,
  housefee numeric,
  cleanfee numeric,
  tvfee numeric,
  netfee numeric,
  managefee numeric,
  otherfee numeric,
  total_money numeric,
  remark text collate "C",
  accountant text collate "C",
  payee text collate "C",
  waterprice numeric,
  elecprice numeric,
  standby1 text collate "C",
  standby2 text collate "C",
  standby3 text collate "C",
  standby4 text collate "C",
  standby5 text collate "C",
  tdate text collate "C",
  standby6 text collate "C"))sql",
    R"sql(create unique index receipt_no_unique on receipt (no))sql",
    R"sql(create index receipt_rdate on receipt (rdate))sql",
    R"sql(create index receipt_district on receipt (district))sql",
    R"sql(create table "user" (
  id bigint generated by default as identity primary key,
  username text collate "C",
  power text collate "C",
  code text collate "C"))sql",
    R"sql(create table user_set (
  id bigint primary key,
  accountantset text collate "C",
  recordset text collate "C",
  set2 text collate "C",
  set3 text collate "C",
  set4 text collate "C",
  set5 text collate "C",
  set6 text collate "C",
  set7 text collate "C",
  set8 text collate "C",
  set9 text collate "C",
  set10 text collate "C"))sql",
    R"sql(insert into user_set (id, set4, set10) values (1, '收款收据', '未盖章无效'), (2, null, null),
  (3, null, null), (4, null, null))sql",
    R"sql(create table table2 (
  row1 text collate "C",
  row2 text collate "C",
  row3 text collate "C",
  row4 text collate "C",
  row5 text collate "C",
  row6 text collate "C",
  row7 text collate "C",
  id bigint generated by default as identity primary key))sql",
    R"sql(create table price (
  id bigint generated by default as identity primary key,
  items text collate "C",
  price text collate "C"))sql",
    R"sql(insert into price (items, price) values ('水费', ''), ('电费', ''))sql",
    R"sql(create table client (
  id bigint generated by default as identity primary key,
  name text collate "C",
  card text collate "C",
  tel text collate "C",
  address text collate "C",
  qq text collate "C",
  company text collate "C",
  row1 text collate "C",
  row2 text collate "C",
  row3 text collate "C",
  row4 text collate "C",
  row5 text collate "C",
  row6 text collate "C",
  zumoney numeric,
  datefrom text collate "C",
  dateto text collate "C"))sql",
    R"sql(create table people_items (items text collate "C",
  id bigint generated by default as identity primary key))sql",
    R"sql(create table remark_items (items text collate "C",
  id bigint generated by default as identity primary key))sql",
    R"sql(create table addr_items (items text collate "C",
  id bigint generated by default as identity primary key))sql",
    R"sql(create table receipt_counter (
  id bigint primary key check (id = 1),
  last_no bigint not null default 0))sql",
    R"sql(create table login_failures (
  username text collate "C" primary key,
  failures bigint not null default 0,
  last_failure text collate "C"))sql",
    R"sql(create index receipt_tdate on receipt (tdate))sql",
    R"sql(create index receipt_period_days on receipt (brennix_int(standby6)))sql",
    R"sql(create index receipt_district_rdate on receipt (district, rdate))sql",
    // The day's snapshot is taken by the first desk that starts that day.
    R"sql(create table book_snapshot (
  day text collate "C" primary key,
  desk text collate "C" not null,
  taken_at timestamptz not null default now()))sql",
};

// Dates are kept as "yyyy-mm-dd hh:mm:ss" whatever form a statement writes,
// as the local book's triggers keep them: '' and NULL stay, a bare date gets
// its midnight, blanks in the time become zeros. A local book's insert
// trigger changes the row once more through its update trigger, so an insert
// takes the rule twice (which only tells on texts that are no dates). A
// whole-book copy writes the dates as they were kept.
const char* const kTriggers[] = {
    R"sql(create function brennix_date_text(d text) returns text
language sql immutable parallel safe as $$
select case when d is null or d = '' then d
            when length(d) <= 10 then d || ' 00:00:00'
            else substr(d, 1, 10) || ' ' || replace(substr(d, 12), ' ', '0') end $$)sql",
    R"sql(create function brennix_receipt_dates() returns trigger language plpgsql as $$
begin
  if coalesce(current_setting('brennix.copying', true), '') <> 'on' then
    if tg_op = 'INSERT' then
      new.rdate := brennix_date_text(brennix_date_text(new.rdate));
      new.tdate := brennix_date_text(brennix_date_text(new.tdate));
    else
      new.rdate := brennix_date_text(new.rdate);
      new.tdate := brennix_date_text(new.tdate);
    end if;
  end if;
  return new;
end $$)sql",
    R"sql(create trigger receipt_dates before insert or update of rdate, tdate on receipt
for each row execute function brennix_receipt_dates())sql",
    R"sql(create function brennix_client_dates() returns trigger language plpgsql as $$
begin
  if coalesce(current_setting('brennix.copying', true), '') <> 'on' then
    if tg_op = 'INSERT' then
      new.datefrom := brennix_date_text(brennix_date_text(new.datefrom));
      new.dateto := brennix_date_text(brennix_date_text(new.dateto));
    else
      new.datefrom := brennix_date_text(new.datefrom);
      new.dateto := brennix_date_text(new.dateto);
    end if;
  end if;
  return new;
end $$)sql",
    R"sql(create trigger client_dates before insert or update of datefrom, dateto on client
for each row execute function brennix_client_dates())sql",
    // One notice per receipt written, "I 12", "U 12", "D 12"; one "reload"
    // for a statement of many rows, so that a bulk load sends no flood.
    R"sql(create function brennix_receipts_changed() returns trigger language plpgsql as $$
begin
  if coalesce(current_setting('brennix.copying', true), '') = 'on' then
    return null;
  end if;
  if (select count(*) from (select 1 from brennix_rows limit @MANY@ + 1) s) > @MANY@ then
    perform pg_notify('@CHANNEL@', 'reload');
  else
    perform pg_notify('@CHANNEL@',
                      case tg_op when 'INSERT' then 'I ' when 'UPDATE' then 'U ' else 'D ' end || id)
    from brennix_rows order by id;
  end if;
  return null;
end $$)sql",
    R"sql(create trigger receipt_inserted after insert on receipt referencing new table as brennix_rows
for each statement execute function brennix_receipts_changed())sql",
    R"sql(create trigger receipt_updated after update on receipt referencing new table as brennix_rows
for each statement execute function brennix_receipts_changed())sql",
    R"sql(create trigger receipt_deleted after delete on receipt referencing old table as brennix_rows
for each statement execute function brennix_receipts_changed())sql",
};

// More rows than this in one statement announce "reload" instead of each row.
constexpr int kManyRows = 200;

QByteArray WithPlaceholders(const char* sql)
{
    QByteArray s(sql);
    s.replace("@CHANNEL@", ReceiptChannel());
    s.replace("@MANY@", QByteArray::number(kManyRows));
    return s;
}

// What each version adds to a book of the version before it; index 0 brings
// a book of version 1 to version 2. None yet.
QList<QList<QByteArray>> UpgradeSteps()
{
    return {};
}

void RunAll(PgConnection& c, const QList<QByteArray>& statements)
{
    for (const QByteArray& s : statements)
        c.RunNative(s);
}

QList<QByteArray> CreateStatements()
{
    QList<QByteArray> all;
    for (const char* s : kFunctions)
        all << WithPlaceholders(s);
    for (const char* s : kTables)
        all << WithPlaceholders(s);
    for (const char* s : kTriggers)
        all << WithPlaceholders(s);
    all << QByteArrayLiteral("create table brennix_book (version integer not null)");
    all << "insert into brennix_book (version) values (" + QByteArray::number(Version()) + ")";
    return all;
}

// Runs statements in one transaction, rolled back when one fails.
void InTransaction(PgConnection& c, const QList<QByteArray>& statements)
{
    c.RunNative(QByteArrayLiteral("begin"));
    try {
        RunAll(c, statements);
        c.RunNative(QByteArrayLiteral("commit"));
    } catch (...) {
        try {
            c.RunNative(QByteArrayLiteral("rollback"));
        } catch (...) {
            // The connection is gone, and the transaction with it.
        }
        throw;
    }
}

// Runs statements in one transaction, rolled back when one fails; a failure
// says what was being done (why says it in Chinese) before the server's text.
void InTransaction(PgConnection& c, const QList<QByteArray>& statements, const QString& why)
{
    try {
        InTransaction(c, statements);
    } catch (const DbError& e) {
        if (e.text() == ServerLostText())
            throw;
        throw DbError(why + u'\n' + e.text());
    }
}

// Holds the set-up lock for its lifetime.
class SetUpLock {
public:
    explicit SetUpLock(PgConnection& c)
        : m_c(c)
    {
        m_c.RunNative("select pg_advisory_lock(" + QByteArray::number(kSetUpLockKey) + ")");
    }
    ~SetUpLock()
    {
        try {
            m_c.RunNative("select pg_advisory_unlock(" + QByteArray::number(kSetUpLockKey) + ")");
        } catch (...) {
            // A lost connection has given the lock back with its session.
        }
    }
    SetUpLock(const SetUpLock&) = delete;
    SetUpLock& operator=(const SetUpLock&) = delete;

private:
    PgConnection& m_c;
};

QString Text(const PgResult& r, int row, int column)
{
    return QString::fromUtf8(PQgetvalue(r.get(), row, column));
}

} // namespace

int Version()
{
    return 1 + int(UpgradeSteps().size());
}

State Prepare(PgConnection& c)
{
    SetUpLock lock(c);
    {
        const PgResult schema = c.RunNative(QByteArrayLiteral("select current_schema() is not null"));
        if (PQntuples(schema.get()) != 1 || Text(schema, 0, 0) != QLatin1String("t"))
            throw DbError(QStringLiteral("服务器数据库中没有可用的模式（schema），无法设置账本。"
                                         "请检查数据库用户的 search_path。"));
    }
    const PgResult tables = c.RunNative(QByteArrayLiteral(
        "select c.relname from pg_catalog.pg_class c"
        " where c.relnamespace = (select oid from pg_catalog.pg_namespace where nspname = current_schema())"
        "   and c.relkind in ('r', 'p', 'v', 'm', 'f')"));
    const int count = PQntuples(tables.get());
    if (count == 0) {
        InTransaction(c, CreateStatements(),
                      QStringLiteral(
                          "无法在这个数据库中建立账本，请确认登录的用户可以在其中建表（例如是数据库的所有者）。"));
        return State::Ready;
    }
    bool hasVersion = false;
    for (int i = 0; i < count && !hasVersion; ++i)
        hasVersion = Text(tables, i, 0) == QLatin1String("brennix_book");
    if (!hasVersion)
        return State::NotABook;
    const PgResult version = c.RunNative(QByteArrayLiteral("select max(version) from brennix_book"));
    if (PQntuples(version.get()) != 1 || PQgetisnull(version.get(), 0, 0))
        return State::NotABook;
    const int v = Text(version, 0, 0).toInt();
    if (v > Version())
        return State::NewerBook;
    const QList<QList<QByteArray>> steps = UpgradeSteps();
    for (int from = v; from < Version(); ++from) {
        QList<QByteArray> step = steps[from - 1];
        step << "update brennix_book set version = " + QByteArray::number(from + 1);
        InTransaction(c, step, QStringLiteral("无法升级服务器上的账本。"));
    }
    return State::Ready;
}

QStringList Tables()
{
    return {QStringLiteral("receipt"),         QStringLiteral("user"),          QStringLiteral("user_set"),
            QStringLiteral("table2"),          QStringLiteral("price"),         QStringLiteral("client"),
            QStringLiteral("people_items"),    QStringLiteral("remark_items"),  QStringLiteral("addr_items"),
            QStringLiteral("receipt_counter"), QStringLiteral("login_failures")};
}

QStringList KeylessTables()
{
    return {QStringLiteral("table2"), QStringLiteral("people_items"), QStringLiteral("remark_items"),
            QStringLiteral("addr_items")};
}

QByteArray CopyingStatement()
{
    return QByteArrayLiteral("set local brennix.copying = 'on'");
}

void ResetSequences(PgConnection& c, const QHash<QString, qint64>& atLeast)
{
    for (const QString& table : Tables()) {
        if (table == QLatin1String("user_set") || table == QLatin1String("receipt_counter") ||
            table == QLatin1String("login_failures"))
            continue;
        const QByteArray name = '"' + table.toUtf8() + '"';
        const QByteArray floor = QByteArray::number(std::max<qint64>(atLeast.value(table), 0));
        c.RunNative("select setval(pg_get_serial_sequence('" + name +
                    "', 'id'), greatest(v, 1), v >= 1) from"
                    " (select greatest(coalesce(max(id), 0), " +
                    floor + ") as v from " + name + ") m");
    }
}

} // namespace ServerSchema
