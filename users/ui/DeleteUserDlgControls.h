#pragma once
// Control numbers of the password confirmation for a named user (110). Each
// widget's objectName is its number.
namespace DeleteUserDlgControls {
enum Id : int {
    IdOkButton = 1,     // "确定(&O)", the default button
    IdCancelButton = 2, // "取消(&C)"
    IdDialog = 110,     // the dialog itself
    IdPassword = 1048,  // the password typed, masked
};
}
