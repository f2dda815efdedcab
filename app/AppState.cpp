/*
 * Defines the shared globals declared in the header with their starting values. ResetAppState
 * assigns exactly those values again, so a process that resets sees the same state as a fresh one.
 * RightName turns a stored power into the caption text shown to the user.
 */
#include "app/AppState.h"

const QString g_dsnName = QStringLiteral("Brennix");
QString g_workDir = QStringLiteral("null");
QString g_userName;
QString g_userRight;
QFont g_fontBody;
QFont g_fontTitle;
QFont g_fontHeading;
QFont g_fontNote;
QString g_printerName;
QString g_orientation = QStringLiteral("0");
int g_paperSize = 1;
int g_customPaperWidth = 2410;
int g_customPaperHeight = 933;
int g_receiptsPerPage = 2;
int g_offsetX = 0, g_offsetY = 0;
int g_marginX = 0, g_marginY = 0;
QString g_outerLine;
QString g_innerLine;
QString g_receiptTitle = QStringLiteral("收款收据");
QString g_rightNote = QStringLiteral("未盖章无效");
QString g_bottomNote;
QString g_addrLabel;
bool g_periodOn = false;

// Each assignment mirrors an initializer above. A global added there must also be reset here, or
// it keeps its old value across a reset.
void ResetAppState()
{
    g_workDir = QStringLiteral("null");
    g_userName.clear();
    g_userRight.clear();
    g_fontBody = g_fontTitle = g_fontHeading = g_fontNote = QFont();
    g_printerName.clear();
    g_orientation = QStringLiteral("0");
    g_paperSize = 1;
    g_customPaperWidth = 2410;
    g_customPaperHeight = 933;
    g_receiptsPerPage = 2;
    g_offsetX = g_offsetY = 0;
    g_marginX = g_marginY = 0;
    g_outerLine.clear();
    g_innerLine.clear();
    g_receiptTitle = QStringLiteral("收款收据");
    g_rightNote = QStringLiteral("未盖章无效");
    g_bottomNote.clear();
    g_addrLabel.clear();
    g_periodOn = false;
}

// Only the exact text "0" gives the normal-user caption; every other power gives the administrator
// caption.
QString RightName(const QString& power)
{
    return power == QLatin1String("0") ? QStringLiteral("普通用户") : QStringLiteral("管理员");
}
