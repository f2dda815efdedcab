// brennix_bench_window DATABASE
// Times the main window on a copy of DATABASE (for example one made by
// "brennix_bench 100000 big.ksj"), as a successful login runs it:
//   first_screen_s   construction to the window shown with the top of the list
//   first_rows       the rows listed by then
//   window_filled_s  construction to the whole list filled in the background
//   ui_stall_max_ms  the longest gap between the ticks of a 10 ms timer meanwhile
//   listed_rows      the rows listed in the end
//   longest_event_ms the longest single event meanwhile, with its type and receiver
//   peak_fill_mb     peak resident memory of the whole process with the list filled
//   peak_after_sorts_mb  the same after clicking the headers 总金额, the address and 开票日期
//   peak_mb          the same after a CSV export of the list and an online backup besides
// With BRENNIX_BENCH_EVENTS set, every event over 15 ms is named on stderr.
#include "app/AppState.h"
#include "app/DataSource.h"
#include "app/DatabaseFiles.h"
#include "app/ui/WidgetServices.h"
#include "desk/CsvExport.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CReceiptDlg.h"
#include "search/ui/CSortListCtrl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {
// Times every event the window's thread handles, to name the longest.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool r = QApplication::notify(receiver, event);
            --m_depth;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const int type = int(event->type());
        const bool r = QApplication::notify(receiver, event);
        --m_depth;
        const qint64 ns = t.nsecsElapsed();
        if (m_on && ns > 15000000 && std::getenv("BRENNIX_BENCH_EVENTS"))
            std::fprintf(stderr, "event %d to %s: %.1f ms\n", type, receiver->metaObject()->className(), ns / 1e6);
        if (m_on && ns > longestNs) {
            longestNs = ns;
            longestType = type;
            longestClass = receiver->metaObject()->className();
        }
        return r;
    }
    bool m_on = false;
    int m_depth = 0;
    qint64 longestNs = 0;
    int longestType = 0;
    QByteArray longestClass;
};

double PeakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    TimedApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: brennix_bench_window DATABASE\n");
        return 1;
    }
    InstallWidgetServices();
    QTemporaryDir folder;
    const QString db = folder.filePath(QStringLiteral("Brennix.ksj"));
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), db)) {
        std::fprintf(stderr, "cannot copy %s\n", argv[1]);
        return 1;
    }
    QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toLocal8Bit());
    g_workDir = folder.path();
    QDir::setCurrent(folder.path());
    DataSource::Register(g_dsnName, folder.path(), folder.path());
    g_userName = QStringLiteral("admin");

    QElapsedTimer t;
    t.start();
    CReceiptDlg dlg;
    dlg.show();
    QCoreApplication::processEvents();
    const double firstScreen = t.nsecsElapsed() / 1e9;
    RecordListModel* model = dlg.recordModel();
    const int firstRows = model ? model->rowCount() : -1;

    QEventLoop loop;
    QElapsedTimer tick;
    qint64 stallNs = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        stallNs = std::max(stallNs, tick.nsecsElapsed());
        tick.start();
    });
    if (model) {
        QObject::connect(model, &RecordListModel::fillFinished, &loop, &QEventLoop::quit);
        tick.start();
        app.m_on = true;
        timer.start(10);
        if (model->IsFilling())
            loop.exec();
        stallNs = std::max(stallNs, tick.nsecsElapsed());
        timer.stop();
    }
    const double filled = t.nsecsElapsed() / 1e9;
    app.m_on = false;
    const double peakFill = PeakMb();

    // The sorts as header clicks, then the export and the backup the data
    // menu makes, each into a scratch file.
    for (int column : {RecordListModel::ColTotal, RecordListModel::ColAddress, RecordListModel::ColDate}) {
        dlg.recordList()->OnColumnClick(column);
        QCoreApplication::processEvents();
    }
    const double peakSorts = PeakMb();
    if (model) {
        const CsvExport::Result e =
            CsvExport::Write(*model, folder.filePath(QStringLiteral("list.csv")), [](int, int) { return true; });
        const DatabaseFiles::Result b = DatabaseFiles::Backup(dlg.mainDb(), folder.filePath(QStringLiteral("copy.ksj")),
                                                              [](int, int) { return true; });
        if (!e.ok || !b.ok)
            std::fprintf(stderr, "export/backup failed: %s %s\n", qPrintable(e.error), qPrintable(b.error));
        QCoreApplication::processEvents();
    }
    const double peakAll = PeakMb();
    std::printf("first_screen_s: %.3f\n", firstScreen);
    std::printf("first_rows: %d\n", firstRows);
    std::printf("window_filled_s: %.3f\n", filled);
    std::printf("ui_stall_max_ms: %.1f\n", stallNs / 1e6);
    std::printf("listed_rows: %d\n", model ? model->rowCount() : -1);
    std::printf("longest_event_ms: %.1f (type %d to %s)\n", app.longestNs / 1e6, app.longestType,
                app.longestClass.constData());
    std::printf("peak_fill_mb: %.1f\n", peakFill);
    std::printf("peak_after_sorts_mb: %.1f\n", peakSorts);
    std::printf("peak_mb: %.1f\n", peakAll);
    return 0;
}
