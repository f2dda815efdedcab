#pragma once
// The data as a whole: backup of the live database, restore of a backup over
// it, and the restart of bookkeeping from the empty template. Each step
// returns an outcome with the Chinese text to show; the window side
// (desk/ui/DataMaintenanceActions) shows the texts, asks the questions and
// ends the program. Restore and restart are for administrators only.
// On a server book (CDatabase::IsServer) the same steps work on the server
// (app/BookCopy): the backup is a local book file, the restore loads a file
// into the server book and the restart empties its receipts; restore and
// restart first keep a copy of the server book in the program folder's "备份".
#include "app/DatabaseFiles.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class CDatabase;

namespace DataMaintenance {

struct Outcome {
    bool ok = false;
    bool cancelled = false; // stopped by the user from the progress window
    QString message;        // what to tell the user (also when ok)
    QString keptAt;         // where the replaced database was kept (restore, restart)
};

// Suggested file names, today's date without leading zeros:
// "2024-3-5房租收据数据库备份.ksj" and "2024-3-5记录表导出备份.csv".
QString BackupFileName(const QDate& day = QDate::currentDate());
QString ExportFileName(const QDate& day = QDate::currentDate());

// The live database file: the file open on mainDb, else the registered one;
// empty on a server book (no file of it is live).
QString LiveDatabasePath(const CDatabase& mainDb);
// The empty template beside the program: g_workDir/NewBrennix.nksj.
QString TemplatePath();

// Texts of the operations.
QString BackupDoneText();   // "数据库备份成功!"
QString BackupFailedText(); // "数据库备份不成功!"
QString SameFileText();     // "试图用原数据库进行恢复,操作失败!"
QString RestoreQuestionText();
QString RestoreDoneText(); // "数据库恢复成功!\n请重新运行程序!"
QString RestartQuestionText();
QString ServerRestartQuestionText(); // the same for a server book
QString RestartDoneText();           // "开始新的记账，请重启软件！"
QString AdministratorsOnlyText();

// Online backup of the open main database into target.
Outcome Backup(CDatabase& mainDb, const QString& target, const DatabaseFiles::Progress& progress = {});

// Whether chosen may be restored over live: refused for a normal user, for
// the live file itself (whatever the capital letters, or through another
// name of the same file; not checked when live is empty, as on a server
// book), and for a file that is not a database of this program. ok with an
// empty message when the restore may go on.
Outcome CheckRestoreSource(const QString& chosen, const QString& live);

// Closes mainDb and replaces its file by a copy of chosen, keeping the
// replaced file beside it as "Brennix.ksj.恢复前-<date-time>.bak". On
// failure the old database stays in place and mainDb is opened again.
Outcome Restore(CDatabase& mainDb, const QString& chosen, const DatabaseFiles::Progress& progress = {});

// Whether a restart may begin: refused for a normal user and when the
// template is missing or not a database of this program.
Outcome CheckRestart(const QString& templatePath = TemplatePath());
// The same for a server book, which starts from itself: refused for a normal user.
Outcome CheckServerRestart();

// The tables a new book takes over from the old one: the users with their
// password hashes and rights, the settings rows, the printer and offsets row,
// the unit prices, the tenant register and the three item lists. The
// receipts, the highest number issued and the failed logins start empty.
const QStringList& CarriedTables();

// The steps of a restart, each done when it is reported to the hook.
enum class RestartStep {
    Settled,        // mainDb closed, the old book whole in its file alone
    TemplateCopied, // the template copied into a temporary file beside it
    TablesCopied,   // the carried tables copied in, not yet committed
    Committed,      // ... and committed
    Checked,        // the new book checked
    OldBookKept,    // a copy of the old book in the trash, or as .bak beside it
    Swapped,        // the new book renamed over the live file
};
using StepHook = std::function<void(RestartStep)>;

// Closes mainDb and makes the new book: a copy of the template beside the
// live file, the CarriedTables() copied into it in one transaction, checked;
// then a copy of the old book goes into the trash (where there is none, it
// stays beside as "Brennix.ksj.重新记账前-<date-time>.bak"; it is never
// deleted), and the new book is renamed over the live file in one step. At
// every moment the live file holds a whole book, the old or the new one. On
// failure the old book is in place and mainDb is opened again.
// On a server book: RestartServer (app/BookCopy.h); afterStep is not called.
Outcome RestartBookkeeping(CDatabase& mainDb, const QString& templatePath = TemplatePath(),
                           const StepHook& afterStep = {});

// True when QFile::moveToTrash can put path into the user's own trash folder
// (made if missing). Where it cannot, Qt would make "files" and "info" in the
// working directory: the caller keeps the file beside instead.
bool TrashCanTake(const QString& path);
}
