#pragma once
// The one owner of the application state (app/AppState.h): the only code that
// writes the g_* items. Stored settings are loaded from the settings rows
// (USER_SET rows 1 to 3, table2's row '1') and FontSet.ini; a change to one is
// stored first and reaches memory only when the store succeeded, so a failing
// statement (DbError, thrown on) leaves both the database and the state as they
// were. The session's own state (program folder, current user) and the
// session-only uses of a setting are set here too, by name.
#include "app/Database.h"
#include "app/FontSet.h"

#include <QString>
#include <functional>

namespace Settings {

// The stored settings the application state holds, as one value.
struct Values {
    QString addrLabel;                         // USER_SET 1 accountantSet ("房间地址" when empty)
    QString receiptTitle;                      // USER_SET 1 set4, as stored
    QString bottomNote;                        // USER_SET 1 set5, as stored
    int paperSize = 1;                         // USER_SET 1 set6
    QString rightNote;                         // USER_SET 1 set10, as stored
    QString printerName;                       // table2 row2 ("1": the system's default printer)
    int offsetX = 0, offsetY = 0;              // table2 row3, row4
    int marginX = 0, marginY = 0;              // table2 row6, row7
    int customPaperWidth = 2410;               // USER_SET 2 set6 (2410 when empty)
    int customPaperHeight = 933;               // USER_SET 2 set7 (933 when empty)
    QString outerLine;                         // USER_SET 3 set4 ("3" when empty)
    QString innerLine;                         // USER_SET 3 set5 ("2" when empty)
    bool periodOn = false;                     // USER_SET 3 set10 (anything but "0")
    QString orientation = QStringLiteral("0"); // this session only: "0" portrait, "1" landscape

    bool operator==(const Values&) const = default;
};

// The values the state holds now.
Values Current();

// Reads the settings rows into the state, all together once every read has
// succeeded. A missing row leaves its values as they are; a missing table2 row
// is inserted ('1','1','0','0','0','10','10', not on a read-only database) and
// its defaults taken. table2.row2 "1" means the system's default printer: the
// printer name is then what defaultPrinter returns (empty when not given).
void Load(CDatabase& db, const std::function<QString()>& defaultPrinter = {});

// Each store writes its settings (several rows in one transaction) and then
// sets them in memory. Throws DbError; nothing has changed then.
void StoreAddrLabel(CDatabase& db, const QString& text); // USER_SET 1 accountantSet
void StorePeriod(CDatabase& db, bool on);                // USER_SET 3 set10
void StorePrinter(CDatabase& db, const QString& name);   // table2 row2

// The receipt template: title, notes and paper kind in USER_SET row 1, the
// offsets and margins (quarter millimetres) in table2; the orientation is kept
// for the session only and is set with the rest.
struct Template {
    QString title;
    QString bottomNote;
    QString rightNote;
    int paperKind = 1;
    int offsetX = 0, offsetY = 0, marginX = 0, marginY = 0;
    bool landscape = false;
};
void StoreTemplate(CDatabase& db, const Template& t);
// The template as stored in USER_SET row 1 (t keeps its texts and paper kind
// when the row is missing), with the lengths and orientation in use.
void ReadTemplate(CDatabase& db, Template& t);
// The custom paper in 0.1 mm (USER_SET 2 set6, set7), as typed.
void StorePaperSize(CDatabase& db, const QString& width, const QString& height);
// The table's line widths (USER_SET 3 set4, set5), as typed.
void StoreLineWidths(CDatabase& db, const QString& outer, const QString& inner);

// The user remembered for the next start (USER_SET 1 set2) and whether that
// start logs in directly (set3).
struct LastLogin {
    QString user;
    QString autoLogin; // as stored
};
LastLogin ReadLastLogin(CDatabase& db); // empty when the row is missing
void StoreLastLogin(CDatabase& db, const QString& user, bool loginDirectly);
void StoreLoginDirectly(CDatabase& db, bool loginDirectly); // set3 alone

// Session-only changes, stored nowhere.
void UsePeriod(bool on);              // the database cannot be written
void UsePrinter(const QString& name); // the printer actually used when the stored one is gone

// The print fonts: FontSet.ini in the working directory.
void LoadFonts();                   // at start-up; a missing file is created with the defaults
const FontSet::Fonts& PrintFonts(); // the descriptions behind g_fontBody .. g_fontNote
// Writes the file and then takes the fonts; false, with nothing changed, when
// the file cannot be written.
bool StoreFonts(const FontSet::Fonts& fonts);
void UseFonts(const FontSet::Fonts& fonts); // this session only

// The session's own state.
void SetProgramFolder(const QString& dir);                      // g_workDir
void SetCurrentUser(const QString& name, const QString& power); // g_userName, g_userRight
void ClearCurrentUser();

} // namespace Settings
