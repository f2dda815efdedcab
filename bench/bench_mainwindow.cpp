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
// and then the query window, opened over the filled main window:
//   query_open_s     construction of the query window to the window shown
//   query_open_mb    the growth of the process's resident memory by it
//   query_key_max_ms the longest key typed into its number box (completion included),
//   query_key_mean_ms and their mean, over a number no receipt begins with, then a
//                    number typed, two Backspaces and two more digits
//   query_number_box the number box's text after them
// With BRENNIX_BENCH_EVENTS set, every event over 15 ms is named on stderr.
#include "app/AppState.h"
#include "app/DataSource.h"
#include "app/DatabaseFiles.h"
#include "controls/CSortListCtrl.h"
#include "desk/CsvExport.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CReceiptDlg.h"
#include "search/ui/CQueryDlg.h"
#include "search/ui/QueryDlgControls.h"
#include "shell/WidgetServices.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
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

// A size line of /proc/self/status ("VmRSS:" now, "VmHWM:" the peak), in MB.
double StatusMb(const QByteArray& field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Opens the query window over the main window as its search button does
// (shown, not run modally), then types into its number box key by key.
void MeasureQueryWindow(CReceiptDlg& main)
{
    QCoreApplication::processEvents();
    const double before = StatusMb("VmRSS:");
    QElapsedTimer t;
    t.start();
    auto* dlg = new CQueryDlg([](const QString&, const QVariantList&) {}, &main);
    dlg->show();
    QCoreApplication::processEvents();
    const double open = t.nsecsElapsed() / 1e9;
    const double grown = StatusMb("VmRSS:") - before;

    auto* number = dlg->findChild<QComboBox*>(QString::number(QueryDlgControls::IdNumber));
    QLineEdit* edit = number ? number->lineEdit() : nullptr;
    double keyMax = 0, keySum = 0;
    int keys = 0;
    if (edit) {
        edit->setFocus();
        // A number no receipt begins with (the whole list looked through, where
        // the box holds every number), then a number typed, two Backspaces and
        // two more digits; "|" selects the whole field, as Tab does.
        for (const QChar c : QStringLiteral("|9x|000123\b\b45")) {
            if (c == u'|') {
                edit->selectAll();
                continue;
            }
            const bool back = c == u'\b';
            const int key = back ? Qt::Key_Backspace
                                 : (c.isDigit() ? Qt::Key_0 + c.digitValue() : Qt::Key_A + (c.unicode() - u'a'));
            const QString text = back ? QString() : QString(c);
            QElapsedTimer kt;
            kt.start();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(edit, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
            QApplication::sendEvent(edit, &release);
            QCoreApplication::processEvents();
            const double ms = kt.nsecsElapsed() / 1e6;
            keyMax = std::max(keyMax, ms);
            keySum += ms;
            ++keys;
        }
    }
    const QString shown = edit ? edit->text() : QStringLiteral("(no number box)");
    delete dlg;
    std::printf("query_open_s: %.3f\n", open);
    std::printf("query_open_mb: %.1f\n", grown);
    std::printf("query_key_max_ms: %.1f\n", keyMax);
    std::printf("query_key_mean_ms: %.1f\n", keys ? keySum / keys : 0.0);
    std::printf("query_number_box: %s\n", qPrintable(shown));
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
    const double peakFill = StatusMb("VmHWM:");

    // The sorts as header clicks, then the export and the backup the data
    // menu makes, each into a scratch file.
    for (int column : {RecordListModel::ColTotal, RecordListModel::ColAddress, RecordListModel::ColDate}) {
        dlg.recordList()->OnColumnClick(column);
        QCoreApplication::processEvents();
    }
    const double peakSorts = StatusMb("VmHWM:");
    if (model) {
        const CsvExport::Result e =
            CsvExport::Write(*model, folder.filePath(QStringLiteral("list.csv")), [](int, int) { return true; });
        const DatabaseFiles::Result b = DatabaseFiles::Backup(dlg.mainDb(), folder.filePath(QStringLiteral("copy.ksj")),
                                                              [](int, int) { return true; });
        if (!e.ok || !b.ok)
            std::fprintf(stderr, "export/backup failed: %s %s\n", qPrintable(e.error), qPrintable(b.error));
        QCoreApplication::processEvents();
    }
    const double peakAll = StatusMb("VmHWM:");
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
    app.m_on = false;
    MeasureQueryWindow(dlg);
    return 0;
}
