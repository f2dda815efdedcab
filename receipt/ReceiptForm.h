#pragma once
// The receipt being edited: every field of the main window's form, held as the
// texts the controls show (numbers are decimal texts; empty counts as 0). The
// main window exchanges these with its widgets (takeControls / showForm); the
// fee arithmetic, saving, the list and the renderer work on this struct alone.
#include <QDateTime>
#include <QString>

struct ReceiptForm {
    QString addrLabel = QStringLiteral("房间地址");       // 1043 caption of the address field
    QString address;                                      // 1000 room address (m_strAddressText)
    bool period = false;                                  // 1056 charge period in use
    QDateTime periodStart = QDateTime::currentDateTime(); // 1041
    QDateTime periodEnd = QDateTime::currentDateTime();   // 1042
    QString number;                                       // 1004 receipt number
    int itemRowMode = 1;                                  // 1062: 0 two metered items, 1 three
    bool editPrices = false;                              // 1069

    QString waterLast, waterThis;                // 1007, 1008
    QString waterUsed = QStringLiteral("0.0");   // 1009
    QString waterPrice;                          // 1010
    QString waterAmount = QStringLiteral("0.0"); // 1011

    QString elecLast, elecThis;                 // 1013, 1014
    QString elecUsed = QStringLiteral("0.0");   // 1015
    QString elecPrice;                          // 1016
    QString elecAmount = QStringLiteral("0.0"); // 1017

    QString thirdCaption = QStringLiteral("热水费(吨)"); // 1040
    QString thirdLast, thirdThis;                        // 1018, 1035
    QString thirdUsed = QStringLiteral("0.0");           // 1038
    QString thirdPrice;                                  // 1037
    QString thirdAmount = QStringLiteral("0.0");         // 1039

    QString rent;                                     // 1012 房租
    QString cleanCaption = QStringLiteral("卫生费");  // 1002
    QString cleanFee;                                 // 1019 -> cleanfee
    QString depositCaption = QStringLiteral("押金");  // 1001
    QString depositFee;                               // 1021 -> TVfee
    QString manageCaption = QStringLiteral("管理费"); // 1005
    QString manageFee;                                // 1020 -> managefee
    QString netCaption = QStringLiteral("网费");      // 1006
    QString netFee;                                   // 1028 -> netfee
    QString otherFee;                                 // 1029 其他

    QString remark;                                     // 1025 (m_strRemarkText)
    QString totalWords;                                 // 1027 total in capital numerals
    QString total = QStringLiteral("0.0");              // 1026 total in figures
    bool round = true;                                  // 1067 取整
    QString issuer;                                     // 1022 开票人
    QString payee;                                      // 1023 收款人
    QDateTime issueDate = QDateTime::currentDateTime(); // 1003
};
