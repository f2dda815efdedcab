#include "desk/ui/CReceiptDlg.h"

#include "app/AppState.h"

CReceiptDlg::CReceiptDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("KelvaroV3.5.9 —— 用户：") + g_userName + QStringLiteral("（")
                   + RightName(g_userRight) + QStringLiteral("）"));
    resize(1000, 760);
}
