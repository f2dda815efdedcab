// The figures of a server book, one "name: value" line each:
//   move_s          the local book moved to the empty server book (BookCopy::MoveToServer)
//   pq_floor_s      the floor: a plain libpq read of the listing of "所有记录", each field's
//                   text touched, the better of a cursor read in batches of 10 000 rows
//                   (pq_floor_cursor_s) and a single-row-mode read (pq_floor_single_s);
//                   best of 3, each read just before a listing
//   first_screen_s  start of the listing to the first screenful (64 rows) in the model (worst of 3)
//   fill_bg_s       start of the listing to every row listed (best of 3), with fill_bg/pq_floor
//   ui_stall_max_ms the longest gap between the ticks of a 10 ms timer while it fills (worst of 3)
//   fill_peak_mb    peak resident memory from the first listing on
//   sort_*_s        the headers 总金额, the address and 开票日期 clicked on the filled list
//   save_s          a new receipt saved (numbered in its transaction), appended and summed,
//                   mean and worst of 20 (save_worst_s)
//   save_busy_s     the same while three other desks, each on a connection of its own on a
//                   thread of its own, save receipts without pause (mean, save_busy_worst_s);
//                   busy_desk_saves the receipts they saved meanwhile
//   notify_s        a save's start until another connection, listening on the book's channel,
//                   has read the receipt's notice (mean of 10, notify_worst_s)
//   notify_list_s   a save on another desk's connection until the filled list shows it, heard
//                   by the desk's BookListener and taken in by ApplyChanges (mean of 10,
//                   notify_list_worst_s)
//   peak_mb         peak resident memory of the process from the move's end on
#include "bench_server.h"

#include "app/BookCopy.h"
#include "app/BookListener.h"
#include "app/Database.h"
#include "app/ServerSchema.h"
#include "app/SqlDialect.h"
#include "desk/DeskStore.h"
#include "desk/DisplayRange.h"
#include "desk/RecordListModel.h"
#include "receipt/Fees.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace {

struct PgConnClose {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Conn = std::unique_ptr<PGconn, PgConnClose>;

struct PgResultClose {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, PgResultClose>;

double Seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void ResetPeak()
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
}

// The server to measure on: named by the environment, or a cluster of our own.
class Server {
public:
    ~Server() { Stop(); }

    bool Start()
    {
        if (Take("BRENNIX_BENCH_PG_") || Take("BRENNIX_TEST_PG_"))
            return true;
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/brennix-bench-pg-XXXXXX"));
        m_dir->setAutoRemove(false); // the script's stop removes it
        if (!m_dir->isValid())
            return false;
        QProcess p;
        p.start(QStringLiteral("bash"), {Script(), QStringLiteral("start"), m_dir->path()});
        if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::fprintf(stderr, "the throwaway cluster did not start:\n%s\n", p.readAllStandardError().constData());
            Stop();
            return false;
        }
        m_started = true;
        // Lines "export NAME=value": taken into this process's environment.
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const QByteArray assignment = line.trimmed().mid(7);
            const qsizetype eq = assignment.indexOf('=');
            if (line.trimmed().startsWith("export ") && eq > 0)
                qputenv(assignment.left(eq).constData(), assignment.mid(eq + 1));
        }
        std::fprintf(stderr, "throwaway cluster started in %s\n", qPrintable(m_dir->path()));
        return Take("BRENNIX_TEST_PG_");
    }

    void Stop()
    {
        if (!m_dir)
            return;
        if (m_started)
            QProcess::execute(QStringLiteral("bash"), {Script(), QStringLiteral("stop"), m_dir->path()});
        else
            m_dir->remove();
        m_dir.reset();
        m_started = false;
    }

    ServerBook Book(const QString& database) const
    {
        ServerBook b = m_book;
        b.database = database;
        return b;
    }

private:
    static QString Script() { return QStringLiteral(BRENNIX_SOURCE_DIR "/scripts/pg-cluster.sh"); }

    bool Take(const char* prefix)
    {
        const QByteArray p(prefix);
        const QString host = qEnvironmentVariable((p + "HOST").constData());
        if (host.isEmpty())
            return false;
        m_book.host = host;
        bool numbered = false;
        const int port = qEnvironmentVariable((p + "PORT").constData()).toInt(&numbered);
        m_book.port = numbered ? port : 5432;
        m_book.user = qEnvironmentVariable((p + "USER").constData());
        m_book.password = qEnvironmentVariable((p + "PASSWORD").constData());
        m_book.sslMode = QStringLiteral("disable");
        return true;
    }

    ServerBook m_book;
    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_started = false;
};

Conn Connect(const ServerBook& b)
{
    const QByteArray host = b.host.toUtf8(), port = QByteArray::number(b.port), user = b.user.toUtf8(),
                     password = b.password.toUtf8(), database = b.database.toUtf8(), ssl = b.sslMode.toUtf8();
    const char* keys[] = {"host", "port", "dbname", "user", "password", "sslmode", "application_name", nullptr};
    const char* values[] = {host.constData(),
                            port.constData(),
                            database.constData(),
                            user.constData(),
                            password.isEmpty() ? nullptr : password.constData(),
                            ssl.constData(),
                            "brennix_bench",
                            nullptr};
    Conn c(PQconnectdbParams(keys, values, 0));
    if (!c || PQstatus(c.get()) != CONNECTION_OK)
        throw DbError(QStringLiteral("bench: no connection: ") +
                      (c ? QString::fromUtf8(PQerrorMessage(c.get())).trimmed() : QString()));
    return c;
}

void Exec(PGconn* c, const QByteArray& sql)
{
    const Result r(PQexec(c, sql.constData()));
    if (PQresultStatus(r.get()) != PGRES_COMMAND_OK && PQresultStatus(r.get()) != PGRES_TUPLES_OK)
        throw DbError(QStringLiteral("bench: ") + QString::fromUtf8(PQerrorMessage(c)).trimmed());
}

// Every field of the result touched: its length and first byte.
void Touch(const PGresult* r, quint64& checksum)
{
    const int rows = PQntuples(r), columns = PQnfields(r);
    for (int row = 0; row < rows; ++row)
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(r, row, c))
                continue;
            const char* v = PQgetvalue(r, row, c);
            checksum += quint64(PQgetlength(r, row, c)) + static_cast<unsigned char>(v[0]);
        }
}

// The floor through a cursor, as the list's reader goes: one snapshot, rows
// fetched 10 000 at a time.
double FloorCursor(PGconn* c, const QByteArray& sql, quint64& checksum)
{
    QElapsedTimer t;
    t.start();
    Exec(c, "begin isolation level repeatable read read only");
    Exec(c, "declare floor_rows no scroll cursor for " + sql);
    for (;;) {
        const Result r(PQexec(c, "fetch 10000 from floor_rows"));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK)
            throw DbError(QStringLiteral("bench: ") + QString::fromUtf8(PQerrorMessage(c)).trimmed());
        Touch(r.get(), checksum);
        if (PQntuples(r.get()) < 10000)
            break;
    }
    Exec(c, "rollback");
    return Seconds(t);
}

// The floor as one statement whose rows stream one by one.
double FloorSingleRow(PGconn* c, const QByteArray& sql, quint64& checksum)
{
    QElapsedTimer t;
    t.start();
    if (!PQsendQuery(c, sql.constData()) || !PQsetSingleRowMode(c))
        throw DbError(QStringLiteral("bench: ") + QString::fromUtf8(PQerrorMessage(c)).trimmed());
    bool failed = false;
    while (PGresult* raw = PQgetResult(c)) {
        const Result r(raw);
        const ExecStatusType s = PQresultStatus(raw);
        if (s == PGRES_SINGLE_TUPLE)
            Touch(raw, checksum);
        else if (s != PGRES_TUPLES_OK)
            failed = true;
    }
    if (failed)
        throw DbError(QStringLiteral("bench: ") + QString::fromUtf8(PQerrorMessage(c)).trimmed());
    return Seconds(t);
}

// A receipt saved as the desk saves it (numbered in the save's transaction).
void SaveOne(CDatabase& db, const QString& address, RecordListModel* model)
{
    ReceiptForm f;
    f.number = DeskStore::NextReceiptNumber(db);
    f.issueDate = QDateTime::currentDateTime();
    f.address = address;
    f.rent = QStringLiteral("800");
    RecomputeTotal(f);
    DeskStore::SaveNewReceipt(db, f);
    if (model) {
        model->AppendRow(f);
        (void)model->SummaryText(QStringLiteral("热水费(吨)"));
    }
}

struct MeanWorst {
    double sum = 0, worst = 0;
    int n = 0;
    void Add(double s)
    {
        sum += s;
        worst = std::max(worst, s);
        ++n;
    }
    double Mean() const { return n ? sum / n : 0; }
};

QString F(double v, int decimals = 3)
{
    return QString::number(v, 'f', decimals);
}

void Measure(CDatabase& db, const ServerBook& book)
{
    QTextStream out(stdout);
    const RangeStatement listing = StatementForRange(AllRecords, RangeBounds());
    QByteArray floorSql = SqlDialect::ToServer(listing.sql);
    if (!listing.params.isEmpty())
        throw DbError(QStringLiteral("bench: the listing of every receipt takes no parameters"));
    const Conn floorConn = Connect(book);
    quint64 checksum = 0;

    ResetPeak();
    double floorCursor = 1e9, floorSingle = 1e9, fillS = 1e9, firstScreenS = 0;
    qint64 stallNs = 0;
    RecordListModel model;
    model.KeepReceiptIds(true); // as a desk on a server book lists, for the changes of other desks
    for (int round = 0; round < 3; ++round) {
        floorCursor = std::min(floorCursor, FloorCursor(floorConn.get(), floorSql, checksum));
        floorSingle = std::min(floorSingle, FloorSingleRow(floorConn.get(), floorSql, checksum));
        QEventLoop loop;
        QString failure;
        QObject::connect(&model, &RecordListModel::fillFinished, &loop, &QEventLoop::quit);
        QObject::connect(&model, &RecordListModel::fillFailed, &loop, [&](const QString& text) {
            failure = text;
            loop.quit();
        });
        QElapsedTimer clock, tick;
        clock.start();
        model.StartFill(db, listing.sql, listing.params, true, QDate::currentDate(), 64);
        firstScreenS = std::max(firstScreenS, Seconds(clock));
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        tick.start();
        QObject::connect(&timer, &QTimer::timeout, [&] {
            stallNs = std::max(stallNs, tick.nsecsElapsed());
            tick.start();
        });
        timer.start(10);
        if (model.IsFilling())
            loop.exec();
        fillS = std::min(fillS, Seconds(clock));
        stallNs = std::max(stallNs, tick.nsecsElapsed());
        if (!failure.isEmpty())
            throw DbError(failure);
    }
    const double floorS = std::min(floorCursor, floorSingle);
    const double fillPeak = PeakMb();
    out << "receipts: " << model.rowCount() << '\n';
    out << "pq_floor_s: " << F(floorS) << '\n';
    out << "pq_floor_cursor_s: " << F(floorCursor) << '\n';
    out << "pq_floor_single_s: " << F(floorSingle) << '\n';
    out << "first_screen_s: " << F(firstScreenS) << '\n';
    out << "fill_bg_s: " << F(fillS) << '\n';
    out << "fill_bg/pq_floor: " << F(fillS / floorS, 2) << '\n';
    out << "ui_stall_max_ms: " << F(stallNs / 1e6, 1) << '\n';
    out << "fill_peak_mb: " << F(fillPeak, 1) << '\n';
    out.flush();

    auto timeSort = [&](int column) {
        QElapsedTimer t;
        t.start();
        model.HeaderClicked(column);
        return Seconds(t);
    };
    out << "sort_decimal_s: " << F(timeSort(RecordListModel::ColTotal)) << '\n';
    out << "sort_text_s: " << F(timeSort(RecordListModel::ColAddress)) << '\n';
    out << "sort_date_s: " << F(timeSort(RecordListModel::ColDate)) << '\n';
    out.flush();

    const int saves = 20;
    MeanWorst alone;
    for (int i = 0; i < saves; ++i) {
        QElapsedTimer t;
        t.start();
        SaveOne(db, QStringLiteral("1栋101室"), &model);
        alone.Add(Seconds(t));
    }
    out << "save_s: " << F(alone.Mean(), 4) << '\n';
    out << "save_worst_s: " << F(alone.worst, 4) << '\n';
    out.flush();

    // Three other desks saving without pause, each on its own connection.
    std::atomic<bool> stop{false};
    std::atomic<int> deskSaves{0}, ready{0};
    std::vector<QString> deskErrors(3);
    std::vector<std::unique_ptr<QThread>> desks;
    for (int d = 0; d < 3; ++d) {
        desks.emplace_back(QThread::create([&, d] {
            try {
                CDatabase other;
                if (!other.OpenBook(BookLocation::Server(book)))
                    throw DbError(other.OpenFailure());
                ready.fetch_add(1);
                while (!stop.load()) {
                    SaveOne(other, QStringLiteral("2栋%1室").arg(201 + d), nullptr);
                    deskSaves.fetch_add(1);
                }
            } catch (const DbError& e) {
                deskErrors[size_t(d)] = e.text();
                ready.fetch_add(1);
            }
        }));
        desks.back()->start();
    }
    while (ready.load() < 3)
        QThread::msleep(5);
    QThread::msleep(100); // the desks well under way
    const int before = deskSaves.load();
    MeanWorst busy;
    for (int i = 0; i < saves; ++i) {
        QElapsedTimer t;
        t.start();
        SaveOne(db, QStringLiteral("1栋102室"), &model);
        busy.Add(Seconds(t));
    }
    const int during = deskSaves.load() - before;
    stop = true;
    for (auto& desk : desks)
        desk->wait();
    out << "save_busy_s: " << F(busy.Mean(), 4) << '\n';
    out << "save_busy_worst_s: " << F(busy.worst, 4) << '\n';
    out << "busy_desk_saves: " << during << '\n';
    for (const QString& e : deskErrors)
        if (!e.isEmpty())
            out << "busy desk failed: " << e << '\n';
    out.flush();

    // A save until another connection, listening as a desk listens, has its notice.
    const Conn listener = Connect(book);
    Exec(listener.get(), "listen " + ServerSchema::ReceiptChannel());
    auto drain = [&](bool* heard) {
        if (!PQconsumeInput(listener.get()))
            throw DbError(QStringLiteral("bench: the listener lost its connection"));
        while (PGnotify* n = PQnotifies(listener.get())) {
            if (heard && ServerSchema::ReceiptChannel() == n->relname && QByteArray(n->extra).startsWith("I "))
                *heard = true;
            PQfreemem(n);
        }
    };
    MeanWorst notify;
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(50);
        drain(nullptr);
        QElapsedTimer t;
        t.start();
        SaveOne(db, QStringLiteral("1栋103室"), &model);
        bool heard = false;
        while (!heard && t.elapsed() < 5000) {
            drain(&heard);
            if (!heard)
                QThread::usleep(100);
        }
        notify.Add(heard ? Seconds(t) : 1e9);
    }
    out << "notify_s: " << F(notify.Mean(), 4) << '\n';
    out << "notify_worst_s: " << F(notify.worst, 4) << '\n';
    out.flush();

    // Another desk's save until this desk's list, all of the book listed, shows it.
    CDatabase other;
    if (!other.OpenBook(BookLocation::Server(book)))
        throw DbError(other.OpenFailure());
    BookListener bookListener(book);
    if (!bookListener.Start())
        throw DbError(QStringLiteral("bench: the desk's listener does not listen"));
    QString applyError;
    QObject::connect(&bookListener, &BookListener::receiptsChanged, &model, [&](const ReceiptChanges& changes) {
        try {
            model.ApplyChanges(changes);
        } catch (const DbError& e) {
            applyError = e.text();
        }
    });
    MeanWorst listed;
    for (int i = 0; i < 10; ++i) {
        QThread::msleep(50);
        QCoreApplication::processEvents();
        const int rows = model.rowCount();
        QElapsedTimer t;
        t.start();
        SaveOne(other, QStringLiteral("3栋301室"), nullptr);
        while (model.rowCount() == rows && t.elapsed() < 5000) {
            QCoreApplication::processEvents();
            if (model.rowCount() == rows)
                QThread::usleep(100);
        }
        listed.Add(model.rowCount() > rows ? Seconds(t) : 1e9);
    }
    out << "notify_list_s: " << F(listed.Mean(), 4) << '\n';
    out << "notify_list_worst_s: " << F(listed.worst, 4) << '\n';
    if (!applyError.isEmpty())
        out << "notify_list failed: " << applyError << '\n';
    out << "peak_mb: " << F(PeakMb(), 1) << '\n';
    out.flush();
    std::fprintf(stderr, "checksum %llu\n", static_cast<unsigned long long>(checksum));
}

} // namespace

int MeasureServerBook(const QString& localBook)
{
    Server server;
    if (!server.Start())
        return 1;
    const QString name = QStringLiteral("brennix_bench_%1").arg(QCoreApplication::applicationPid());
    int rc = 0;
    try {
        const Conn maintenance = Connect(server.Book(QStringLiteral("postgres")));
        Exec(maintenance.get(), "create database " + name.toLatin1());
        try {
            const ServerBook book = server.Book(name);
            QElapsedTimer t;
            t.start();
            const BookCopy::Result moved = BookCopy::MoveToServer(localBook, book);
            if (!moved.ok)
                throw DbError(moved.text);
            std::printf("move_s: %.3f\n", Seconds(t));
            std::printf("move_peak_mb: %.1f\n", PeakMb());
            std::fflush(stdout);
            CDatabase db;
            if (!db.OpenBook(BookLocation::Server(book)))
                throw DbError(db.OpenFailure());
            Measure(db, book);
        } catch (const DbError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            rc = 2;
        }
        Exec(maintenance.get(), "drop database if exists " + name.toLatin1() + " with (force)");
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.text()));
        rc = 2;
    }
    server.Stop();
    return rc;
}
