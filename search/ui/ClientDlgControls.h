#pragma once
// Control numbers of the tenant register (dialog 136). Each widget's
// objectName is its number.
namespace ClientDlgControls {
enum Id : int {
    IdDeleteButton = 7,    // "删除(&D)": deletes the selected tenant after a question
    IdDialog = 136,        // the window itself
    IdName = 1000,         // "姓名："
    IdTel = 1001,          // "电话："
    IdIdCard = 1002,       // "身份证号："
    IdQQ = 1004,           // "QQ：", QQ or WeChat account
    IdCompany = 1005,      // "单位：", employer
    IdDeposit = 1007,      // "押金：", numbers only
    IdRent = 1008,         // "租金：", monthly rent, numbers only
    IdAddButton = 1011,    // "添加(&A)": adds the fields as a new tenant
    IdTenantList = 1024,   // the tenants found, eleven columns from "序" to "止租"
    IdModifyButton = 1054, // "修改(&U)": writes the fields into the selected tenant
    IdSearchButton = 1056, // "查询(&Q)": lists the tenants matching the text fields
    IdAddress = 1057,      // "房间地址：", editable, the room addresses to choose from
    IdLeaseFrom = 1074,    // "租期：", first day of the lease
    IdLeaseTo = 1075,      // "至", last day of the lease
};
}
