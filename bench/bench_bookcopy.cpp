// brennix_bench_bookcopy [N] [--reuse FILE]
// Whole-book copies between a local book of N receipts (default 100000, made
// from the empty NewBrennix.nksj beside the program) and a fresh database on
// the PostgreSQL server named by BRENNIX_TEST_PG_HOST, _PORT, _USER and
// _PASSWORD (a role that may create databases; `bash scripts/pg-cluster.sh`
// starts one). Prints one "name: value" line per figure:
//   generate_s  making the local book (not with --reuse)
//   move_s      MoveToServer: the local book into the empty server book, checked
//   backup_s    BackupServer: the server book into a new local book file, checked
//   restore_s   RestoreServer: the local book loaded back, the server book kept first
//   backup_mb   the backup file's size
// The database is dropped at the end.
#include "app/BookCopy.h"
#include "app/Database.h"
#include "app/Settings.h"
#include "app/SqliteReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>

namespace {

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Receipts as the desks write them: amounts as exact texts of cents.
void Generate(CDatabase& db, int n)
{
    QRandomGenerator rng(20261218);
    const QStringList buildings{U("1栋"), U("2栋"), U("东区A座"), U("西区B座"), U("锦绣花园")};
    const QStringList remarks{QString(), U("三月房租"), U("含押金，下月退还"), U("微信转账")};
    auto cents = [](qint64 c) { return QString::asprintf("%lld.%02lld", c / 100, c % 100); };
    SqliteBatch batch(db, QStringLiteral("insert into RECEIPT ([NO],[Rdate],[district],[waterlast],[waterthis],"
                                         "[waterfee],[eleclast],[electhis],[elecfee],[housefee],[managefee],"
                                         "[total_money],[Remark],[accountant],[payee],[waterprice],[elecprice],"
                                         "[standby3],[Tdate],[standby6]) "
                                         "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const QDate first(2015, 1, 1);
    for (int i = 0; i < n; ++i) {
        const QDate d = first.addDays(rng.bounded(3650));
        const qint64 wl = rng.bounded(5000), wu = rng.bounded(30), el = rng.bounded(50000), eu = rng.bounded(400);
        const qint64 water = wu * 320, elec = eu * 53, rent = 50000 + 5000 * rng.bounded(30), manage = 2000;
        const qint64 third = rng.bounded(3) ? rng.bounded(20000) : 0;
        const QDate end(d.year(), d.month(), d.daysInMonth());
        batch.Run({QString::number(i + 1).rightJustified(7, u'0'),
                   d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 10:00:00"),
                   buildings[rng.bounded(buildings.size())] + QString::number(101 + rng.bounded(500)) + U("室"),
                   QString::number(wl),
                   QString::number(wl + wu),
                   cents(water),
                   QString::number(el),
                   QString::number(el + eu),
                   cents(elec),
                   cents(rent),
                   cents(manage),
                   cents(water + elec + rent + manage + third),
                   remarks[rng.bounded(remarks.size())],
                   U("张三"),
                   U("李四"),
                   QStringLiteral("3.2"),
                   QStringLiteral("0.53"),
                   cents(third),
                   end.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"),
                   QString::number(end.day() - 1)});
    }
    batch.Commit();
}

bool RunOnServer(const QByteArray& sql)
{
    const QByteArray conninfo = "host=" + qgetenv("BRENNIX_TEST_PG_HOST") + " port=" + qgetenv("BRENNIX_TEST_PG_PORT") +
                                " user=" + qgetenv("BRENNIX_TEST_PG_USER") +
                                " password=" + qgetenv("BRENNIX_TEST_PG_PASSWORD") + " dbname=postgres sslmode=disable";
    PGconn* c = PQconnectdb(conninfo.constData());
    PGresult* r = PQexec(c, sql.constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok)
        std::fprintf(stderr, "%s\n", PQerrorMessage(c));
    PQclear(r);
    PQfinish(c);
    return ok;
}

double Seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool numbered = true;
    const int n = args.size() > 1 && !args[1].startsWith(u'-') ? args[1].toInt(&numbered) : 100000;
    const int reuseAt = int(args.indexOf(QStringLiteral("--reuse")));
    if (!numbered || n < 0 || (reuseAt > 0 && reuseAt + 1 >= args.size())) {
        std::fprintf(stderr, "usage: brennix_bench_bookcopy [N] [--reuse FILE]\n");
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("BRENNIX_TEST_PG_HOST")) {
        std::fprintf(stderr, "BRENNIX_TEST_PG_HOST and the rest name no server (bash scripts/pg-cluster.sh)\n");
        return 1;
    }
    QTemporaryDir tmp;
    const QString path = reuseAt > 0 ? args[reuseAt + 1] : tmp.filePath(QStringLiteral("bench.ksj"));
    const bool generate = !(reuseAt > 0 && QFile::exists(path));
    if (generate) {
        QFile::remove(path);
        if (!QFile::copy(QDir(app.applicationDirPath()).filePath(QStringLiteral("NewBrennix.nksj")), path)) {
            std::fprintf(stderr, "NewBrennix.nksj is missing beside the program\n");
            return 1;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QElapsedTimer t;
        t.start();
        CDatabase db;
        if (!db.OpenFile(path))
            return 1;
        try {
            Generate(db, n);
        } catch (const DbError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.text()));
            return 2;
        }
        std::printf("generate_s: %.3f\n", Seconds(t));
    }

    const QByteArray name = "brennix_bench_bookcopy_" + QByteArray::number(app.applicationPid());
    if (!RunOnServer("create database " + name))
        return 2;
    int rc = 0;
    {
        ServerBook book;
        book.host = qEnvironmentVariable("BRENNIX_TEST_PG_HOST");
        book.port = qEnvironmentVariableIntValue("BRENNIX_TEST_PG_PORT");
        book.user = qEnvironmentVariable("BRENNIX_TEST_PG_USER");
        book.password = qEnvironmentVariable("BRENNIX_TEST_PG_PASSWORD");
        book.database = QString::fromLatin1(name);
        book.sslMode = QStringLiteral("disable");
        // The safety copy of the restore goes into the program folder's 备份:
        // here a temporary folder.
        Settings::SetProgramFolder(tmp.path());

        auto step = [&](const char* figure, const std::function<BookCopy::Result()>& work) {
            QElapsedTimer t;
            t.start();
            const BookCopy::Result r = work();
            if (!r.ok) {
                std::fprintf(stderr, "%s: %s\n", figure, qPrintable(r.text));
                rc = 2;
                return false;
            }
            std::printf("%s: %.3f\n", figure, Seconds(t));
            std::fflush(stdout);
            return true;
        };
        const QString backup = tmp.filePath(QStringLiteral("backup.ksj"));
        CDatabase server;
        if (step("move_s", [&] { return BookCopy::MoveToServer(path, book); }) &&
            server.OpenBook(BookLocation::Server(book)) &&
            step("backup_s", [&] { return BookCopy::BackupServer(server, backup); })) {
            std::printf("backup_mb: %.1f\n", double(QFileInfo(backup).size()) / (1024.0 * 1024.0));
            step("restore_s", [&] { return BookCopy::RestoreServer(backup, server); });
        }
        server.Close();
    }
    RunOnServer("drop database if exists " + name + " with (force)");
    return rc;
}
