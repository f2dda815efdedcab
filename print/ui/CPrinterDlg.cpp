#include "print/ui/CPrinterDlg.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/Services.h"
#include "app/ui/Handler.h"
#include "print/ui/PrinterDlgControls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

CPrinterDlg::CPrinterDlg(QWidget* parent)
    : QDialog(parent)
{
    using namespace PrinterDlgControls;
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("选择打印机设备"));

    auto* group = new QGroupBox(QStringLiteral("选择要使用的打印机设备"), this);
    m_list = new QComboBox(group);
    m_list->setObjectName(QString::number(IdPrinterList));
    m_list->setMinimumWidth(320);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(m_list);

    auto* save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QString::number(IdSaveButton));
    save->setDefault(true);
    auto* quit = new QPushButton(QStringLiteral("退出(&X)"), this);
    quit->setObjectName(QString::number(IdExitButton));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(quit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    // The list is sorted, as the system's printers come in no particular order.
    QStringList names = QPrinterInfo::availablePrinterNames();
    names.sort();
    m_list->addItems(names);
    int index = g_printerName.isEmpty() ? -1 : m_list->findText(g_printerName);
    if (index < 0) {
        const QString def = QPrinterInfo::defaultPrinterName();
        index = def.isEmpty() ? -1 : m_list->findText(def);
    }
    m_list->setCurrentIndex(index);

    connect(save, &QPushButton::clicked, this, Handler(this, &CPrinterDlg::OnSave));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
}

void CPrinterDlg::OnSave()
{
    g_printerName = m_list->currentText();
    CDatabase db;
    if (!db.Open()) {
        MessageBox(CannotOpenDatabaseText());
        return;
    }
    db.ExecuteSQL(QStringLiteral("update table2 set [row2] = ? where row1 = '1'"), {g_printerName});
    db.Close();
    MessageBox(QStringLiteral("打印机保存成功！"), QStringLiteral("提示"), Prompt::Information);
}
