#pragma once
// Control numbers of the settings window (135) and the resource numbers of its
// pages. Each widget's objectName is its number.
namespace SettingsDlgControls {
enum Id : int {
    IdUserPage = 108,        // page "设置用户": the users
    IdTemplatePage = 117,    // page "设置模版": the receipt template
    IdDialog = 135,          // the settings window itself
    IdItemsPage = 139,       // page "设置名目": the item lists
    IdTab = 1040,            // the tab control holding the pages
    IdDataSourcePage = 4600, // page "数据源": the book (administrators only)
};
}
