#pragma once
// Control numbers of the query window (130). Each widget's objectName is its number.
namespace QueryDlgControls {
enum Id : int {
    IdCancelButton = 2,    // "取消(&C)": closes the window
    IdDialog = 130,        // the query window itself
    IdAddress = 1000,      // room address, contained in district
    IdNumber = 1001,       // receipt number, contained in NO
    IdDateFrom = 1003,     // first issue day searched, from 00:00:00
    IdDateTo = 1004,       // last issue day searched, to 23:59:59
    IdIssuer = 1007,       // issuer, contained in accountant
    IdPayee = 1023,        // payee, contained in payee
    IdRemark = 1025,       // remark, contained in Remark
    IdSearchButton = 1034, // "确定(&S)": lists the receipts found; the window stays open
};
}
