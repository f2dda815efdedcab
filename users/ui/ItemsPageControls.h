#pragma once
// Control numbers of the item lists page (139) of the settings window. Each
// widget's objectName is its number.
namespace ItemsPageControls {
enum Id : int {
    IdDeleteButton = 7,    // "删除(&D)": deletes the selected item
    IdPage = 139,          // the page itself
    IdAddButton = 1011,    // "添加(&A)...", the default button: adds the edit's text
    IdModifyButton = 1012, // "修改(&M)...": replaces the selected item by the edit's text
    IdItemList = 1036,     // the items of the chosen category, columns "序号" and the category
    IdCategory = 1045,     // drop-down list of the three categories
    IdItemText = 1046,     // multi-line edit of the item text
};
}
