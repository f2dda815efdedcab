/*
 * A dialog for the custom paper's width and height in 0.1 mm. It opens on g_customPaperWidth and
 * g_customPaperHeight. On save it reads the edits into m_strWidth and m_strHeight and runs
 * TemplateSettings::CheckPaperSize against the receipt style now in use. A refusal is shown and
 * focus moves to the field it names. Only checked values are passed to StorePaperSize, which
 * writes USER_SET row 2 and then the state.
 */
#include "print/ui/CPaperSizeDlg.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/Services.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "controls/SmallDialog.h"
#include "print/LengthValidator.h"
#include "print/TemplateSettings.h"
#include "print/ui/PaperSizeDlgControls.h"
#include "print/ui/PrintJobs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

using namespace PaperSizeDlgControls;

CPaperSizeDlg::CPaperSizeDlg(QWidget* parent)
    : QDialog(parent)
{
    SmallDialog::SetUp(this, IdDialog, QStringLiteral("自定义纸张大小"));

    m_width = new QLineEdit(this);
    m_width->setObjectName(QString::number(IdWidth));
    m_height = new QLineEdit(this);
    m_height->setObjectName(QString::number(IdHeight));
    // Whole tenths of a millimetre, through the form's number filter.
    for (QLineEdit* e : {m_width, m_height})
        e->setValidator(new CLengthValidator(false, 0, e));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("宽度(W)："), this), 0, 0);
    grid->addWidget(m_width, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("(0.1mm)"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("高度(H)："), this), 1, 0);
    grid->addWidget(m_height, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("(0.1mm)"), this), 1, 2);

    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);

    auto* save = SmallDialog::Button(this, IdSaveButton, QStringLiteral("保存(&S)"), true);
    auto* quit = SmallDialog::Button(this, IdExitButton, QStringLiteral("退出(&X)"), false);
    SmallDialog::Finish(this, grid, save, quit, 16, 0);

    connect(save, &QPushButton::clicked, this, Handler(this, &CPaperSizeDlg::OnSave));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    OnInitDialog();
}

void CPaperSizeDlg::OnInitDialog()
{
    // Shown as stored, in tenths of a millimetre: for example, 2100 stands for 210 mm.
    m_strWidth = QString::number(g_customPaperWidth);
    m_strHeight = QString::number(g_customPaperHeight);
    showForm();
}

void CPaperSizeDlg::takeControls()
{
    m_strWidth = m_width->text();
    m_strHeight = m_height->text();
}

void CPaperSizeDlg::showForm()
{
    m_width->setText(m_strWidth);
    m_height->setText(m_strHeight);
}

void CPaperSizeDlg::OnSave()
{
    takeControls();
    // The style in use is passed, so that with the custom kind the new sheet is checked against
    // the offsets and margins the receipts now print with.
    const TemplateSettings::Refusal refusal =
        TemplateSettings::CheckPaperSize(m_strWidth, m_strHeight, PrintJobs::CurrentReceiptStyle());
    if (refusal.IsRefused()) {
        MessageBox(refusal.text, QStringLiteral("注意"), Prompt::Warning);
        (refusal.field == TemplateSettings::FieldPaperHeight ? m_height : m_width)->setFocus();
        return;
    }
    // Runs only after the checks pass, as StorePaperSize assumes. A false result is shown as the
    // database not opening.
    if (!TemplateSettings::StorePaperSize(m_strWidth, m_strHeight)) {
        MessageBox(CannotOpenDatabaseText());
        return;
    }
    MessageBox(QStringLiteral("保存成功！"));
}
