// brennix_bench_window DATABASE
// Times the main window from construction to a filled record list on a copy of
// DATABASE (for example one made by "brennix_bench 100000 big.ksj"), as a
// successful login runs it. Prints "window_open_s: S" and "listed_rows: N".
#include "app/AppState.h"
#include "app/DataSource.h"
#include "app/ui/WidgetServices.h"
#include "desk/RecordListModel.h"
#include "desk/ui/CReceiptDlg.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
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
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("window_open_s: %.3f\n", s);
    std::printf("listed_rows: %d\n", dlg.recordModel() ? dlg.recordModel()->rowCount() : -1);
    return 0;
}
