#pragma once
// Control numbers of the About window (100). Each widget's objectName is its number.
namespace AboutDlgControls {
enum Id : int {
    IdOkButton = 1,         // "确定(&O)", the default button: close the window
    IdDialog = 100,         // the About window itself
    IdUpgradeButton = 1037, // "在线升级(&U)": check the update server for a newer release
    IdHelpButton = 1040,    // "帮助(&H)...": open the help page in the web browser
    IdStatusLine = 1070,    // status line of the running version check, hidden when idle
};
}
