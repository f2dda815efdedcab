#include "app/PgConnection.h"

#include "app/DbErrorText.h"
#include "app/ServerSchema.h"
#include "app/SqlDialect.h"

#include <QDateTime>
#include <QLocale>
#include <sqlite3.h>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace {
// The server's type numbers of the values the program reads and binds.
enum : Oid {
    kBool = 16,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kUnknown = 705,
    kBpchar = 1042,
    kVarchar = 1043,
    kNumeric = 1700,
};

bool IsTextType(Oid t)
{
    return t == kText || t == kVarchar || t == kBpchar || t == kUnknown || t == 0;
}

// A value as the text the server reads for a parameter of type t; null for NULL.
QByteArray ParamText(const QVariant& v, Oid t, bool* isNull)
{
    *isNull = false;
    if (v.isNull() || !v.isValid()) {
        *isNull = true;
        return QByteArray();
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        if (t == kBool)
            return v.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
        return v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return QByteArray::number(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QByteArray::number(v.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same double.
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default: break;
    }
    QByteArray text = v.toString().toUtf8();
    // SQLite keeps an empty text in a number column; the server's numbers and
    // dates cannot hold one, and every reader takes NULL as empty.
    if (text.isEmpty() && !IsTextType(t))
        *isNull = true;
    return text;
}

// A failure's sentence for the user, as the local book's failures are said.
int SqliteCodeOf(const char* state)
{
    const QByteArray s(state ? state : "");
    if (s == "53100")
        return SQLITE_FULL;
    if (s == "40001" || s == "40P01" || s == "55P03" || s == "57014")
        return SQLITE_BUSY;
    if (s == "25006" || s == "42501")
        return SQLITE_READONLY;
    if (s.startsWith("XX") || s.startsWith("58"))
        return SQLITE_IOERR;
    return SQLITE_OK;
}

// A numeric text of the server as SQLite's numeric affinity keeps it: a
// whole value is an integer, any other a real written without trailing zeros.
// True when a read from the socket would not wait (data, or its end).
bool SocketReadable(int fd)
{
    if (fd < 0)
        return true;
#ifdef _WIN32
    WSAPOLLFD p{};
    p.fd = SOCKET(fd);
    p.events = POLLRDNORM;
    return WSAPoll(&p, 1, 0) > 0;
#else
    pollfd p{};
    p.fd = fd;
    p.events = POLLIN;
    return poll(&p, 1, 0) > 0;
#endif
}
} // namespace

QString ServerLostText()
{
    return QStringLiteral("无法连接数据库服务器，请检查网络和服务器后重试。");
}

QByteArray NumericAsSqlite(const char* s, int n, bool* isInteger)
{
    int dot = -1;
    for (int i = 0; i < n; ++i) {
        if (s[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot < 0) {
        *isInteger = true;
        // "-0" is 0; a value past 64 bits is a real for SQLite too.
        if (n > 18) {
            *isInteger = false;
            return QByteArray::number(QByteArray(s, n).toDouble(), 'g', 15);
        }
        return QByteArray(s, n);
    }
    int end = n;
    while (end > dot + 1 && s[end - 1] == '0')
        --end;
    if (end == dot + 1) {
        *isInteger = true;
        QByteArray whole(s, dot);
        if (whole == "-0" || whole.isEmpty() || whole == "-")
            return QByteArrayLiteral("0");
        if (dot > 18) {
            *isInteger = false;
            return QByteArray::number(whole.toDouble(), 'g', 15) + QByteArrayLiteral(".0");
        }
        return whole;
    }
    *isInteger = false;
    return QByteArray(s, end);
}

PgConnection::PgConnection(ServerBook book)
    : m_book(std::move(book))
{
}

PgConnection::~PgConnection()
{
    Close();
}

namespace {
PGconn* ConnectTo(const ServerBook& b, const QString& database)
{
    const QByteArray host = b.host.toUtf8(), port = QByteArray::number(b.port), db = database.toUtf8(),
                     user = b.user.toUtf8(), password = b.password.toUtf8(),
                     ssl = (b.sslMode.isEmpty() ? QStringLiteral("prefer") : b.sslMode).toUtf8();
    QList<const char*> keys, values;
    const auto add = [&](const char* k, const char* v) {
        keys << k;
        values << v;
    };
    add("host", host.constData());
    add("port", port.constData());
    add("dbname", db.constData());
    add("user", user.constData());
    if (!password.isEmpty())
        add("password", password.constData());
    add("sslmode", ssl.constData());
    add("connect_timeout", "5"); // an office network answers at once; a dead host costs no more
    add("application_name", "Brennix");
    add("client_encoding", "UTF8");
    // A server that vanishes (cable pulled, machine off) is noticed within
    // about 30 seconds instead of a statement waiting for ever.
    add("keepalives", "1");
    add("keepalives_idle", "10");
    add("keepalives_interval", "5");
    add("keepalives_count", "3");
    add("tcp_user_timeout", "30000");
    keys << nullptr;
    values << nullptr;
    return PQconnectdbParams(keys.constData(), values.constData(), 0);
}
} // namespace

bool PgConnection::Connect(Failure* why, QString* text)
{
    Close();
    m_conn = ConnectTo(m_book, m_book.database);
    if (PQstatus(m_conn) == CONNECTION_OK) {
        // The server's notices ("already exists, skipping", its word that it
        // ends a connection) are no news for the user: failures come as
        // errors, and a lost connection is seen and mended where it matters.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        PQsetClientEncoding(m_conn, "UTF8");
        SessionSettings();
        if (why)
            *why = Failure::None;
        return true;
    }
    const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    if (text)
        *text = message;
    Failure f = Failure::Other;
    // NeedsPassword: the server asked and neither the caller nor the password
    // file had one. (UsedPassword only says that the server asked.)
    const bool neededPassword = PQconnectionNeedsPassword(m_conn);
    const bool usedPassword = PQconnectionUsedPassword(m_conn);
    if (neededPassword) {
        f = Failure::PasswordMissing;
    } else {
        // The same login on the server's own database tells a missing database
        // from a refused login, in whatever language the server speaks.
        PGconn* probe = ConnectTo(m_book, QStringLiteral("postgres"));
        if (PQstatus(probe) == CONNECTION_OK)
            f = Failure::DatabaseMissing;
        else if (usedPassword || PQconnectionUsedPassword(probe))
            f = Failure::PasswordRefused;
        else if (PQconnectionNeedsPassword(probe))
            f = Failure::PasswordMissing;
        else
            f = Failure::Unreachable;
        PQfinish(probe);
    }
    if (why)
        *why = f;
    PQfinish(m_conn);
    m_conn = nullptr;
    return false;
}

bool PgConnection::IsOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void PgConnection::Close()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear();
}

bool PgConnection::InTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType s = PQtransactionStatus(m_conn);
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

void PgConnection::EnsureConnected()
{
    if (m_lostTransaction)
        throw DbError(ServerLostText());
    if (!m_conn) {
        if (!Connect())
            throw DbError(ServerLostText());
        return;
    }
    bool ended = PQstatus(m_conn) != CONNECTION_OK;
    // A server that ended this connection (restarted, or an administrator
    // ended it) has said so on the socket already: outside a transaction
    // nothing is lost by connecting again before the statement, instead of
    // failing it. What it said: the connection's last words (taken as a
    // notice), then the end of the stream.
    if (!ended && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        for (int i = 0; i < 4 && !ended && SocketReadable(PQsocket(m_conn)); ++i)
            ended = !PQconsumeInput(m_conn) || PQstatus(m_conn) != CONNECTION_OK;
        while (PGresult* said = PQgetResult(m_conn)) {
            PQclear(said);
            ended = true;
        }
    }
    if (!ended)
        return;
    // Connected again once; a server still away costs no second wait here.
    m_prepared.clear();
    PQreset(m_conn);
    if (PQstatus(m_conn) != CONNECTION_OK)
        throw DbError(ServerLostText());
    SessionSettings();
}

void PgConnection::SessionSettings()
{
    PgResult r(PQexec(m_conn, "set datestyle = 'ISO, YMD'; set extra_float_digits = 1"));
}

QString PgConnection::ErrorText(const PGresult* result) const
{
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK)
        return ServerLostText();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    if (state && state[0] == '0' && state[1] == '8')
        return ServerLostText();
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_conn)).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    // A table or column of the book that is not there: the book on the server
    // is not (or no longer) this program's, as a damaged file is locally.
    if (state && (qstrcmp(state, "42P01") == 0 || qstrcmp(state, "42703") == 0))
        return QStringLiteral("服务器上的账本已损坏或不是本程序的账本，请用备份恢复账本。\n（") + text +
               QStringLiteral("）");
    const int code = SqliteCodeOf(state);
    return code == SQLITE_OK ? text : DbErrorMessage(code, text);
}

const PgConnection::Prepared& PgConnection::Prepare(const QString& sql)
{
    const auto found = m_prepared.constFind(sql);
    if (found != m_prepared.constEnd())
        return *found;
    const QByteArray text = SqlDialect::ToServer(sql);
    Prepared p;
    p.name = QByteArrayLiteral("b") + QByteArray::number(m_prepared.size() + 1);
    PgResult r(PQprepare(m_conn, p.name.constData(), text.constData(), 0, nullptr));
    if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
        throw DbError(ErrorText(r.get()));
    PgResult d(PQdescribePrepared(m_conn, p.name.constData()));
    if (!d || PQresultStatus(d.get()) != PGRES_COMMAND_OK)
        throw DbError(ErrorText(d.get()));
    const int n = PQnparams(d.get());
    p.types.resize(n);
    for (int i = 0; i < n; ++i)
        p.types[i] = PQparamtype(d.get(), i);
    return *m_prepared.insert(sql, p);
}

QList<QByteArray> PgConnection::ParamTexts(const Prepared& p, const QVariantList& params,
                                           QList<const char*>& values) const
{
    const int n = int(p.types.size());
    if (params.size() != n)
        throw DbError(QStringLiteral("语句需要%1个参数，给出%2个。").arg(n).arg(params.size()));
    QList<QByteArray> texts(n);
    values.resize(n);
    for (int i = 0; i < n; ++i) {
        bool isNull = false;
        texts[i] = ParamText(params[i], p.types[i], &isNull);
        values[i] = isNull ? nullptr : texts[i].constData();
    }
    return texts;
}

PgResult PgConnection::Checked(PGresult* result)
{
    PgResult r(result);
    const ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        const QString text = ErrorText(r.get());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            m_prepared.clear();
            m_lostTransaction = m_lostTransaction || m_statementInTransaction;
        }
        throw DbError(text);
    }
    m_rowsAffected = QByteArray(PQcmdTuples(r.get())).toInt();
    return r;
}

void PgConnection::EndTransaction()
{
    m_lostTransaction = false;
    if (IsOpen() && InTransaction())
        PQclear(PQexec(m_conn, "rollback"));
}

PgResult PgConnection::Run(const QString& sql, const QVariantList& params)
{
    EnsureConnected();
    m_statementInTransaction = InTransaction();
    m_rowsAffected = 0;
    const Prepared& p = Prepare(sql);
    QList<const char*> values;
    const QList<QByteArray> texts = ParamTexts(p, params, values);
    return Checked(
        PQexecPrepared(m_conn, p.name.constData(), int(values.size()), values.constData(), nullptr, nullptr, 0));
}

void PgConnection::DeclareCursor(const QByteArray& cursor, const QString& sql, const QVariantList& params)
{
    EnsureConnected();
    m_statementInTransaction = InTransaction();
    const Prepared& p = Prepare(sql);
    QList<const char*> values;
    const QList<QByteArray> texts = ParamTexts(p, params, values);
    const QByteArray text = QByteArrayLiteral("declare ") + cursor + QByteArrayLiteral(" no scroll cursor for ") +
                            SqlDialect::ToServer(sql);
    Checked(PQexecParams(m_conn, text.constData(), int(values.size()), p.types.constData(), values.constData(), nullptr,
                         nullptr, 0));
}

PgResult PgConnection::RunNative(const QByteArray& sql)
{
    EnsureConnected();
    // A transaction lost while it begins has stored nothing: it does not count.
    m_statementInTransaction = InTransaction();
    return Checked(PQexec(m_conn, sql.constData()));
}

void PgConnection::Commit()
{
    // Whatever the outcome, the transaction is over: the next statement may
    // run again (on a new connection if need be).
    const bool lost = m_lostTransaction;
    m_lostTransaction = false;
    if (lost || !InTransaction()) {
        // A lost connection took the transaction with it; a new connection
        // made meanwhile never had it.
        throw DbError(!lost && IsOpen() ? QStringLiteral("服务器上的事务已经结束，本次更改没有保存。")
                                        : ServerLostText());
    }
    PgResult r;
    try {
        r = RunNative(QByteArrayLiteral("commit"));
    } catch (const DbError&) {
        m_lostTransaction = false;
        throw;
    }
    if (qstrcmp(PQcmdStatus(r.get()), "COMMIT") != 0)
        throw DbError(QStringLiteral("服务器上的事务中有语句失败，事务已回滚，本次更改没有保存。"));
}

ServerCheck ConnectFailure(const ServerBook& book, PgConnection::Failure why, const QString& text)
{
    ServerCheck c;
    const QString where = QStringLiteral("%1:%2").arg(book.host).arg(book.port);
    switch (why) {
    case PgConnection::Failure::Unreachable:
        c.result = ServerCheck::Unreachable;
        c.text = QStringLiteral("无法连接到数据库服务器 %1，请检查服务器地址、端口和网络。").arg(where);
        break;
    case PgConnection::Failure::PasswordRefused:
        c.result = ServerCheck::PasswordRefused;
        c.text = QStringLiteral("服务器拒绝了用户 %1 的密码，请检查用户名和密码。").arg(book.user);
        break;
    case PgConnection::Failure::PasswordMissing:
        c.result = ServerCheck::PasswordMissing;
        c.text = QStringLiteral("服务器要求输入用户 %1 的密码。").arg(book.user);
        break;
    case PgConnection::Failure::DatabaseMissing:
        c.result = ServerCheck::DatabaseMissing;
        c.text = QStringLiteral("服务器 %1 上没有数据库 %2，请先在服务器上创建它。").arg(where, book.database);
        break;
    default:
        c.result = ServerCheck::Other;
        c.text = QStringLiteral("无法连接数据库服务器：%1").arg(text);
        break;
    }
    return c;
}

ServerCheck CheckServerBook(const ServerBook& book)
{
    ServerCheck c;
    PgConnection conn(book);
    PgConnection::Failure why = PgConnection::Failure::None;
    QString text;
    if (!conn.Connect(&why, &text))
        return ConnectFailure(book, why, text);
    try {
        // Every relation of the schema, as ServerSchema::Prepare counts them
        // (information_schema leaves out what this login may not read, and
        // materialized views): what the check calls empty is set up.
        PgResult r = conn.RunNative(
            "select count(*), count(*) filter (where c.relname = 'brennix_book') from pg_catalog.pg_class c"
            " where c.relnamespace = (select oid from pg_catalog.pg_namespace where nspname = current_schema())"
            "   and c.relkind in ('r', 'p', 'v', 'm', 'f')");
        const int tables = QByteArray(PQgetvalue(r.get(), 0, 0)).toInt();
        const bool isBook = QByteArray(PQgetvalue(r.get(), 0, 1)).toInt() > 0;
        if (tables == 0) {
            c.result = ServerCheck::EmptyDatabase;
            c.text = QStringLiteral("连接成功。数据库 %1 是空的，第一次使用时将建立账本。").arg(book.database);
            return c;
        }
        if (!isBook) {
            c.result = ServerCheck::NotABook;
            c.text = QStringLiteral("数据库 %1 不是本程序的账本，里面有其他程序的数据。").arg(book.database);
            return c;
        }
        PgResult v = conn.RunNative("select max(version) from brennix_book");
        if (QByteArray(PQgetvalue(v.get(), 0, 0)).toInt() > ServerSchema::Version()) {
            c.result = ServerCheck::NewerBook;
            c.text = QStringLiteral("数据库 %1 是更新版本的程序建立的账本，请先升级本程序。").arg(book.database);
            return c;
        }
    } catch (const DbError& e) {
        c.result = ServerCheck::Other;
        c.text = e.text();
        return c;
    }
    c.result = ServerCheck::Ok;
    c.text = QStringLiteral("连接成功。");
    return c;
}
