#pragma once
// Control numbers of the login window (107). Each widget's objectName is its number.
namespace LoginDlgControls {
enum Id : int {
    IdLoginButton = 1,      // "登录(&L)", the default button
    IdQuitButton = 2,       // "退出(&X)"
    IdDialog = 107,         // the login window itself
    IdUserList = 1002,      // drop-down list of the user names, sorted
    IdPassword = 1007,      // password field, masked
    IdLoginDirectly = 1039, // check box "下次直接登录"
    IdAdminHint = 1060,     // hint that "admin" starts with an empty password
};
}
