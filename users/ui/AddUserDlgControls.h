#pragma once
// Control numbers of the add-user dialog (109). Each widget's objectName is its number.
namespace AddUserDlgControls {
enum Id : int {
    IdAddButton = 1,    // "添加(&A)", the default button
    IdCancelButton = 2, // "取消(&C)"
    IdDialog = 109,     // the dialog itself
    IdRight = 1002,     // drop-down list of the rights: "普通用户" (0), "管理员" (1)
    IdName = 1048,      // the new user's name
    IdPassword = 1050,  // the password, masked
    IdConfirm = 1051,   // the password again, masked
};
}
