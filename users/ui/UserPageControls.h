#pragma once
// Control numbers of the users page (108) of the settings window. Each
// widget's objectName is its number.
namespace UserPageControls {
enum Id : int {
    IdDeleteButton = 7,         // "删除(&D)": delete the marked user
    IdPage = 108,               // the users page itself
    IdAddButton = 1011,         // "添加(&A)...": add a user (the default button)
    IdModifyButton = 1012,      // "修改(&M)...": change the marked user's password
    IdUserList = 1036,          // the users: number, name, rights
    IdCancelDirectLogin = 1043, // "取消直接登录"
    IdRightButton = 1053,       // "设为管理员" / "取消管理员"
};
}
