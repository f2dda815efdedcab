/*
 * Builds fixed inputs for the printing tests. PrintTestStyle sets fonts, line widths and texts.
 * SetPrintTestState resets the application state and copies that same style into the globals, so
 * tests that pass a style and tests that read the state see the same settings. PrintTestForm fills
 * a receipt whose third item and totals depend on the item-row mode.
 */
#pragma once
// Shared set-up of the printing tests: the four print fonts as FontSet.ini's
// defaults give them, the line widths and a filled-in receipt, as a style for
// the renderer or as the application state the print jobs read.
#include "app/AppState.h"
#include "print/ReceiptStyle.h"
#include "receipt/ReceiptForm.h"

#include <QDateTime>
#include <QFont>
#include <QString>

inline QFont PrintTestFont(const char* family, int px)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(px);
    return f;
}

inline ReceiptStyle PrintTestStyle()
{
    ReceiptStyle s;
    s.fontBody = PrintTestFont("AR PL UKai CN", 16);      // 楷体
    s.fontTitle = PrintTestFont("WenQuanYi Zen Hei", 24); // 黑体
    s.fontHeading = PrintTestFont("AR PL UMing CN", 16);  // 宋体
    s.fontNote = PrintTestFont("WenQuanYi Zen Hei", 16);  // 幼圆
    s.outerLine = 3;
    s.innerLine = 2;
    s.addrLabel = QStringLiteral("房间地址");
    s.bottomNote = QStringLiteral("地址：幸福路88号　电话：010-12345678");
    return s;
}

// The same settings in the application state.
inline void SetPrintTestState()
{
    // Reset comes first: every global not assigned below returns to its reset value, and a reset
    // after the copies would undo them.
    ResetAppState();
    const ReceiptStyle s = PrintTestStyle();
    g_fontBody = s.fontBody;
    g_fontTitle = s.fontTitle;
    g_fontHeading = s.fontHeading;
    g_fontNote = s.fontNote;
    // The state keeps line widths as text, so 3 is stored as "3".
    g_outerLine = QString::number(s.outerLine);
    g_innerLine = QString::number(s.innerLine);
    g_addrLabel = s.addrLabel;
    g_bottomNote = s.bottomNote;
}

inline ReceiptForm PrintTestForm(int itemRowMode = 1)
{
    ReceiptForm f;
    f.itemRowMode = itemRowMode;
    f.number = QStringLiteral("0000123");
    f.address = QStringLiteral("幸福小区3栋201");
    f.issueDate = QDateTime(QDate(2026, 11, 28), QTime(9, 30));
    f.periodStart = QDateTime(QDate(2026, 11, 1), QTime(0, 0));
    f.periodEnd = QDateTime(QDate(2026, 11, 30), QTime(23, 0));
    f.waterLast = QStringLiteral("120");
    f.waterThis = QStringLiteral("135.5");
    // Used and amount follow the readings: 135.5 − 120 = 15.50, and 15.50 × 3.20 = 49.60.
    // Electricity works the same way: 100 × 0.60 = 60.00.
    f.waterUsed = QStringLiteral("15.50");
    f.waterPrice = QStringLiteral("3.20");
    f.waterAmount = QStringLiteral("49.60");
    f.elecLast = QStringLiteral("1000");
    f.elecThis = QStringLiteral("1100");
    f.elecUsed = QStringLiteral("100.00");
    f.elecPrice = QStringLiteral("0.60");
    f.elecAmount = QStringLiteral("60.00");
    // A nonzero mode fills the third item; mode 0 leaves it empty except for an amount of 0.0.
    if (itemRowMode != 0) {
        f.thirdLast = QStringLiteral("10");
        f.thirdThis = QStringLiteral("12");
        f.thirdUsed = QStringLiteral("2.00");
        f.thirdPrice = QStringLiteral("25.00");
        f.thirdAmount = QStringLiteral("50.00");
    } else {
        f.thirdAmount = QStringLiteral("0.0");
    }
    f.rent = QStringLiteral("765.4");
    f.cleanFee = QStringLiteral("10");
    f.netFee = QStringLiteral("50");
    f.manageFee = QStringLiteral("20");
    f.remark = QStringLiteral("十一月房租及水电费，已结清");
    // The total is 49.60 + 60.00 + 50.00 + 765.4 + 10 + 50 + 20 = 1005, or 955 without the third
    // item.
    f.total = itemRowMode != 0 ? QStringLiteral("1005") : QStringLiteral("955");
    f.totalWords = itemRowMode != 0 ? QStringLiteral("壹仟零伍元整") : QStringLiteral("玖佰伍拾伍元整");
    f.issuer = QStringLiteral("张三");
    f.payee = QStringLiteral("李四");
    return f;
}
