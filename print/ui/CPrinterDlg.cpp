/*
 * Builds the printer choice dialog. It shows a sorted list of the system's printer names and
 * selects the stored printer, or else the system default, or nothing. Save opens the database,
 * stores the list's current text through Settings::StorePrinter and reports success while the
 * dialog stays open. Exit rejects the dialog.
 */
#include "print/ui/CPrinterDlg.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "controls/SmallDialog.h"
#include "print/ui/PrinterDlgControls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPrinterInfo>
#include <QVBoxLayout>

CPrinterDlg::CPrinterDlg(QWidget* parent)
    : QDialog(parent)
{
    using namespace PrinterDlgControls;
    SmallDialog::SetUp(this, IdDialog, QStringLiteral("选择打印机设备"));

    auto* group = new QGroupBox(QStringLiteral("选择要使用的打印机设备"), this);
    m_list = new QComboBox(group);
    m_list->setObjectName(QString::number(IdPrinterList));
    m_list->setMinimumWidth(320);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(m_list);

    auto* save = SmallDialog::Button(this, IdSaveButton, QStringLiteral("保存(&S)"), true);
    auto* quit = SmallDialog::Button(this, IdExitButton, QStringLiteral("退出(&X)"), false);
    auto* body = new QVBoxLayout;
    body->addWidget(group);
    SmallDialog::Finish(this, body, save, quit, 14, 0);

    // The list is sorted, as the system's printers come in no particular order.
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.sort();
    m_list->addItems(names);
    // A stored name that no longer appears among the printers gives -1, and the system default is
    // tried next.
    int index = g_printerName.isEmpty() ? -1 : m_list->findText(g_printerName);
    if (index < 0) {
        const QString def = QPrinterInfo::defaultPrinterName();
        index = def.isEmpty() ? -1 : m_list->findText(def);
    }
    // Index -1 leaves the combo box with no current item, so a save then stores its empty current
    // text.
    m_list->setCurrentIndex(index);

    connect(save, &QPushButton::clicked, this, Handler(this, &CPrinterDlg::OnSave));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void CPrinterDlg::OnSave()
{
    // Each save opens its own CDatabase. If the open fails, nothing is stored and the user sees
    // the cannot-open text.
    CDatabase db;
    if (!db.Open()) {
        MessageBox(CannotOpenDatabaseText());
        return;
    }
    // The printer changes only once it is stored; a failing statement ends
    // here with its message (Handler).
    Settings::StorePrinter(db, m_list->currentText());
    db.Close();
    MessageBox(QStringLiteral("打印机保存成功！"), QStringLiteral("提示"), Prompt::Information);
}
