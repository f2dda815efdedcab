#pragma once
// Control numbers of the server book's password window (4650), asked at
// start-up. Each widget's objectName is its number.
namespace ServerPasswordDlgControls {
enum Id : int {
    IdOkButton = 1,       // "确定", the default button
    IdCancelButton = 2,   // "取消": the start ends
    IdDialog = 4650,      // the window itself
    IdServerLabel = 4651, // the server, its database and the user
    IdReason = 4652,      // why it is asked again (a refused password); hidden when empty
    IdPassword = 4653,    // the password, masked
};
}
