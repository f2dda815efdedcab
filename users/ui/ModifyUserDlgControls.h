#pragma once
// Control numbers of the change-password dialog (111). Each widget's objectName is its number.
namespace ModifyUserDlgControls {
enum Id : int {
    IdModifyButton = 1,   // "修改(&M)", the default button
    IdCancelButton = 2,   // "取消(&C)"
    IdDialog = 111,       // the dialog itself
    IdUser = 1048,        // the user concerned, read-only
    IdOldPassword = 1049, // the old password, masked
    IdNewPassword = 1050, // the new password, masked
    IdConfirm = 1051,     // the new password again, masked
};
}
