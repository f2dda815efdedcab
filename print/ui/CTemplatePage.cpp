/*
 * Builds the receipt template page and moves its values between the widgets and m_template:
 * showForm writes the template into the widgets, and takeControls reads them back. The constructor
 * lays out the form, chains the tab order, connects each button through Handler and last runs
 * OnInitDialog, which shows the template, loads the stored one and enables the custom size button
 * only for the custom paper kind. Save and calibration both take the controls first and pass the
 * same printability check. Save then stores the template; calibration prints a sheet with the
 * typed values without storing anything.
 */
#include "print/ui/CTemplatePage.h"

#include "app/AppState.h"
#include "app/Database.h"
#include "app/Services.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "print/LengthValidator.h"
#include "print/PaperKind.h"
#include "print/ui/CFontSetDlg.h"
#include "print/ui/CLineWidthDlg.h"
#include "print/ui/CPaperSizeDlg.h"
#include "print/ui/CPrinterDlg.h"
#include "print/ui/CalibrationPrint.h"
#include "print/ui/PrintJobs.h"
#include "print/ui/TemplatePageControls.h"

#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace TemplatePageControls;

namespace {

// A hint label drawn in pure blue through its palette's WindowText role. Like every control here,
// its number becomes its object name.
QLabel* BlueHint(const QString& text, Id id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(pal);
    return label;
}

// Page buttons don't become default on Enter by themselves; the save button alone turns this back
// on below.
CHoverButton* Button(const QString& text, Id id, QWidget* parent)
{
    auto* b = new CHoverButton(text, parent);
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    b->setMinimumSize(96, 28);
    return b;
}

} // namespace

CTemplatePage::CTemplatePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QString::number(IdPage));

    m_title = new QLineEdit(this);
    m_title->setObjectName(QString::number(IdTitle));
    m_rightNote = new QLineEdit(this);
    m_rightNote->setObjectName(QString::number(IdRightNote));
    m_bottomNote = new QPlainTextEdit(this);
    m_bottomNote->setObjectName(QString::number(IdBottomNote));
    m_bottomNote->setTabChangesFocus(true);
    m_bottomNote->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_bottomNote->setFixedHeight(60);

    m_paperKind = new QComboBox(this);
    m_paperKind->setObjectName(QString::number(IdPaperKind));
    // The combo box index is the paper kind number, from 0 to PaperKindCount - 1, which
    // takeControls, showForm and OnCalibration rely on.
    for (int kind = 0; kind < PaperKindCount; ++kind)
        m_paperKind->addItem(PaperKindName(kind));
    m_customSize = Button(QStringLiteral("自定义(&U)..."), IdCustomSizeButton, this);
    // Stays disabled until OnInitDialog or a change of paper kind finds the custom kind.
    m_customSize->setEnabled(false);

    // The ids are in the order of the four length slots, and the rows below index m_lengths by
    // TemplateSettings' names for them, so the two orders must agree.
    const Id lengthIds[TemplateSettings::LengthCount] = {IdOffsetX, IdOffsetY, IdMarginX, IdMarginY};
    for (int i = 0; i < TemplateSettings::LengthCount; ++i) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(lengthIds[i]));
        e->setFixedWidth(56);
        // Millimetres to a quarter: a sign, digits and two decimals, typed,
        // pasted or composed alike.
        e->setValidator(new CLengthValidator(true, 2, e));
        m_lengths[i] = e;
    }

    auto* font = Button(QStringLiteral("字体(&F)..."), IdFontButton, this);
    auto* lines = Button(QStringLiteral(" 表格线(&L)..."), IdLineWidthButton, this);
    auto* printer = Button(QStringLiteral("选择打印机(&P)..."), IdPrinterButton, this);
    auto* calibration = Button(QStringLiteral("打印校准页(&C)"), IdCalibrationButton, this);
    auto* save = Button(QStringLiteral("保存(&S)"), IdSaveButton, this);
    // Save is the only button on the page marked auto-default and default.
    save->setAutoDefault(true);
    save->setDefault(true);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("收据标题："), this), row, 0);
    grid->addWidget(m_title, row, 1, 1, 4);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("右侧备注："), this), row, 0);
    grid->addWidget(m_rightNote, row, 1, 1, 4);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("下方备注："), this), row, 0, Qt::AlignTop);
    grid->addWidget(m_bottomNote, row, 1, 1, 4);
    ++row;
    // The font and line-width buttons sit under the notes they belong with.
    auto* looks = new QHBoxLayout;
    looks->addStretch();
    looks->addWidget(font);
    looks->addWidget(lines);
    grid->addWidget(BlueHint(QStringLiteral("[如地址、电话等显示于收据最下方]"), IdBottomNoteHint, this), row, 1, 1, 2);
    grid->addLayout(looks, row, 3, 1, 2);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("纸张大小："), this), row, 0);
    grid->addWidget(m_paperKind, row, 1, 1, 2);
    grid->addWidget(m_customSize, row, 3);
    grid->addWidget(BlueHint(QStringLiteral("[241/190mm纸高280mm]"), IdPaperSizeHint, this), row, 4);
    ++row;
    // Adds one row: the caption in column 0, the horizontal and vertical fields with their labels
    // across columns 1 to 3, and the hint in column 4. It advances the shared row counter, so the
    // calls must come in form order.
    auto lengthRow = [&](const QString& caption, QLineEdit* x, QLineEdit* y, QLabel* hint) {
        auto* h = new QHBoxLayout;
        h->addWidget(new QLabel(QStringLiteral("左右"), this));
        h->addWidget(x);
        h->addSpacing(6);
        h->addWidget(new QLabel(QStringLiteral("上下"), this));
        h->addWidget(y);
        h->addWidget(new QLabel(QStringLiteral("毫米"), this));
        h->addStretch();
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addLayout(h, row, 1, 1, 3);
        grid->addWidget(hint, row, 4);
        ++row;
    };
    lengthRow(QStringLiteral("打印偏差："), m_lengths[TemplateSettings::OffsetX], m_lengths[TemplateSettings::OffsetY],
              BlueHint(QStringLiteral("[负数向左/上，正数向右/下]"), IdOffsetHint, this));
    lengthRow(QStringLiteral("纸张边距："), m_lengths[TemplateSettings::MarginX], m_lengths[TemplateSettings::MarginY],
              BlueHint(QStringLiteral("[负数表格变大，正数缩小]"), IdMarginHint, this));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(printer);
    buttons->addWidget(calibration);
    buttons->addStretch();
    buttons->addWidget(save);

    auto* top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addStretch();
    top->addLayout(buttons);

    // The focus chain follows the form from top to bottom.
    QWidget* order[] = {m_title,      m_rightNote,  m_bottomNote, font,         lines,   m_paperKind, m_customSize,
                        m_lengths[0], m_lengths[1], m_lengths[2], m_lengths[3], printer, calibration, save};
    // Starting at 1 links each widget to the one before it; the 14 widgets give 13 links.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(save, &QPushButton::clicked, this, Handler(this, &CTemplatePage::OnSave));
    // The paper kind change runs inside RunHandler, just as the clicks run inside Handler.
    connect(m_paperKind, &QComboBox::currentIndexChanged, this,
            [this] { RunHandler([this] { OnPaperKindChanged(); }); });
    connect(font, &QPushButton::clicked, this, Handler(this, &CTemplatePage::OnFont));
    connect(lines, &QPushButton::clicked, this, Handler(this, &CTemplatePage::OnLineWidth));
    connect(m_customSize, &QPushButton::clicked, this, Handler(this, &CTemplatePage::OnCustomSize));
    connect(printer, &QPushButton::clicked, this, Handler(this, &CTemplatePage::OnPrinter));
    connect(calibration, &QPushButton::clicked, this, Handler(this, &CTemplatePage::OnCalibration));

    // Runs last, once every widget exists and every signal is connected.
    RunHandler([this] { OnInitDialog(); });
}

// showForm first fills the widgets from the template as constructed, so the form is filled even if
// the load fails. The custom-size button then follows g_paperSize, the paper kind in memory,
// rather than the kind the form shows.
void CTemplatePage::OnInitDialog()
{
    showForm();
    LoadTemplate();
    m_title->setFocus();
    m_customSize->setEnabled(g_paperSize == PaperCustom);
}

void CTemplatePage::LoadTemplate()
{
    // On failure the widgets are not refreshed and keep what they showed.
    if (!TemplateSettings::LoadTemplate(m_template)) {
        MessageBox(CannotOpenDatabaseText());
        return;
    }
    showForm();
}

void CTemplatePage::takeControls()
{
    m_template.title = m_title->text();
    m_template.rightNote = m_rightNote->text();
    // The note keeps its line breaks as the receipt prints them.
    m_template.bottomNote = m_bottomNote->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    // Gives -1 when nothing is selected, which showForm and OnCalibration treat as out of range.
    m_template.paperKind = m_paperKind->currentIndex();
    m_template.offsetX = m_lengths[TemplateSettings::OffsetX]->text();
    m_template.offsetY = m_lengths[TemplateSettings::OffsetY]->text();
    m_template.marginX = m_lengths[TemplateSettings::MarginX]->text();
    m_template.marginY = m_lengths[TemplateSettings::MarginY]->text();
}

void CTemplatePage::showForm()
{
    m_title->setText(m_template.title);
    m_rightNote->setText(m_template.rightNote);
    // Works on a copy because replace changes the string in place, and m_template must keep its
    // \r\n.
    QString note = m_template.bottomNote;
    m_bottomNote->setPlainText(note.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Showing the kind leaves the custom-size button alone: loading decides it by the state.
    const QSignalBlocker block(m_paperKind);
    // Without the blocker, this would fire OnPaperKindChanged, whose takeControls would overwrite
    // m_template from length fields not yet filled.
    m_paperKind->setCurrentIndex(
        m_template.paperKind >= 0 && m_template.paperKind < PaperKindCount ? m_template.paperKind : -1);
    m_lengths[TemplateSettings::OffsetX]->setText(m_template.offsetX);
    m_lengths[TemplateSettings::OffsetY]->setText(m_template.offsetY);
    m_lengths[TemplateSettings::MarginX]->setText(m_template.marginX);
    m_lengths[TemplateSettings::MarginY]->setText(m_template.marginY);
}

bool CTemplatePage::RefuseUnprintable()
{
    // The check uses the custom sheet size and the receipts per page held in memory, not anything
    // on this page.
    const TemplateSettings::Refusal refusal =
        TemplateSettings::CheckTemplate(m_template, QSize(g_customPaperWidth, g_customPaperHeight), g_receiptsPerPage);
    if (!refusal.IsRefused())
        return false;
    MessageBox(refusal.text, QStringLiteral("注意"), Prompt::Warning);
    // Fields below FieldPaperKind index the length editors directly, so the length fields in that
    // enum must share m_lengths' order. Any later field puts the focus on the paper kind box.
    if (refusal.field < TemplateSettings::FieldPaperKind)
        m_lengths[refusal.field]->setFocus();
    else
        m_paperKind->setFocus();
    return true;
}

void CTemplatePage::OnSave()
{
    // takeControls runs first so the checks see what is typed, not what was last loaded.
    takeControls();
    // The checks run in order: the title length, then the lengths and paper, then the store. Each
    // failure shows its message and stores nothing.
    if (TemplateSettings::TitleTooLong(m_template.title)) {
        MessageBox(TemplateSettings::TitleTooLongText(), QStringLiteral("注意"), Prompt::Warning);
        return;
    }
    if (RefuseUnprintable())
        return;
    if (!TemplateSettings::StoreTemplate(m_template)) {
        MessageBox(CannotOpenDatabaseText());
        return;
    }
    MessageBox(QStringLiteral("保存成功!"), QStringLiteral("保存成功"), Prompt::Information);
}

void CTemplatePage::OnPaperKindChanged()
{
    takeControls();
    // Only the paper kind is needed here, but takeControls also refreshes every other member from
    // the widgets.
    m_customSize->setEnabled(m_template.paperKind == PaperCustom);
}

void CTemplatePage::OnFont()
{
    // Each of these dialogs is modal and handles its own values; the page's widgets are not
    // refreshed after it closes.
    CFontSetDlg dlg(this);
    dlg.exec();
}

void CTemplatePage::OnLineWidth()
{
    CLineWidthDlg dlg(this);
    dlg.exec();
}

void CTemplatePage::OnCustomSize()
{
    CPaperSizeDlg dlg(this);
    dlg.exec();
}

void CTemplatePage::OnPrinter()
{
    CPrinterDlg dlg(this);
    dlg.exec();
}

// The sheet shows what the page holds now, saved or not: the paper kind and
// the lengths as typed (checked as a save checks them), everything else as
// stored, in the form's item-row mode. Calibrating is trying offsets before
// keeping them.
void CTemplatePage::OnCalibration()
{
    takeControls();
    if (RefuseUnprintable())
        return;
    ReceiptStyle style = PrintJobs::CurrentReceiptStyle();
    // An out-of-range kind, such as -1 with nothing selected, keeps the paper kind from the
    // current style.
    if (m_template.paperKind >= 0 && m_template.paperKind < PaperKindCount)
        style.paperKind = m_template.paperKind;
    // StoredLength turns each typed text into the value the style holds, as a save would store it.
    style.offsetX = TemplateSettings::StoredLength(m_template.offsetX);
    style.offsetY = TemplateSettings::StoredLength(m_template.offsetY);
    style.marginX = TemplateSettings::StoredLength(m_template.marginX);
    style.marginY = TemplateSettings::StoredLength(m_template.marginY);
    // The item-row mode comes from storage; a nonzero mode draws the three-row frame.
    CalibrationPrint::PrintCalibrationSheet(style, TemplateSettings::StoredItemRowMode() != 0);
}
