/*
 * A dialog for the four print fonts, held in m_fonts. The constructor fills m_fonts from the
 * application fonts, and each choose button replaces one entry when the user confirms a font
 * selection. Save writes all four with Settings::StoreFonts. If that write fails, the fonts are
 * applied for this run only with Settings::UseFonts. Restore defaults stores FontSet::Defaults the
 * same way and then reloads m_fonts, so the dialog holds what the application now uses.
 */
#include "print/ui/CFontSetDlg.h"

#include "app/AppState.h"
#include "app/Services.h"
#include "app/Settings.h"
#include "controls/CHoverButton.h"
#include "controls/FileDialogTexts.h"
#include "controls/Handler.h"
#include "print/ui/FontSetDlgControls.h"

#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QVBoxLayout>

using namespace FontSetDlgControls;

namespace {
// One choose button: line is the index into the font set that it edits, id becomes its object
// name, and caption is its text, which is also the title of the font selection.
struct ChooseButton {
    int line;
    Id id;
    const char* caption;
};
// In the order of the file: body, title, item headings, notes.
const ChooseButton kButtons[4] = {
    {FontSet::Body, IdBodyFontButton, "设置打印正文字体"},
    {FontSet::Title, IdTitleFontButton, "设置收据标题字体"},
    {FontSet::Heading, IdHeadingFontButton, "设置表格名目字体"},
    {FontSet::Note, IdNoteFontButton, "设置下方备注字体"},
};
} // namespace

CFontSetDlg::CFontSetDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("设置打印字体"));
    setWindowIcon(QIcon(QStringLiteral(":/brennix.png")));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    // Two buttons per row: i = 0, 1, 2, 3 land at (0,0), (0,1), (1,0), (1,1).
    for (int i = 0; i < 4; ++i) {
        auto* b = new CHoverButton(QString::fromUtf8(kButtons[i].caption), this);
        b->setObjectName(QString::number(kButtons[i].id));
        b->setAutoDefault(false);
        b->setFixedSize(150, 30);
        m_choose[i] = b;
        grid->addWidget(b, i / 2, i % 2);
        const int line = kButtons[i].line;
        // line is captured by value, so each button's slot keeps its own index after the loop
        // moves on.
        connect(b, &QPushButton::clicked, this, [this, line] { RunHandler([&] { OnChoose(line); }); });
    }
    auto* restore = new CHoverButton(QStringLiteral("恢复默认字体"), this);
    restore->setObjectName(QString::number(IdRestoreDefaultsButton));
    restore->setAutoDefault(false);
    auto* save = new CHoverButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QString::number(IdSaveButton));
    save->setDefault(true);
    auto* quit = new CHoverButton(QStringLiteral("退出(&X)"), this);
    quit->setObjectName(QString::number(IdQuitButton));
    quit->setAutoDefault(false);
    for (CHoverButton* b : {restore, save, quit})
        b->setFixedSize(96, 28);

    auto* row = new QHBoxLayout;
    row->addWidget(restore);
    row->addStretch();
    row->addWidget(save);
    row->addSpacing(8);
    row->addWidget(quit);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(18, 18, 18, 14);
    top->setSpacing(18);
    top->addLayout(grid);
    top->addLayout(row);
    top->setSizeConstraint(QLayout::SetFixedSize);

    connect(restore, &QPushButton::clicked, this, Handler(this, &CFontSetDlg::OnRestoreDefaults));
    connect(save, &QPushButton::clicked, this, Handler(this, &CFontSetDlg::OnSave));
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);

    OnInitDialog();
}

void CFontSetDlg::OnInitDialog()
{
    // Saving before any choice writes the application fonts back unchanged.
    m_fonts = Settings::PrintFonts();
}

bool CFontSetDlg::ChooseFont(QFont& font, const QString& title)
{
    const auto dialog = FileDialogTexts::MakeFontDialog(font, this, title);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    font = dialog->selectedFont();
    return true;
}

// If no button has this line, nothing is disabled and the selection opens with an empty title. The
// button stays disabled only while the selection runs, and is enabled again whether the user
// confirms or cancels.
void CFontSetDlg::OnChoose(int line)
{
    CHoverButton* button = nullptr;
    for (int i = 0; i < 4; ++i)
        if (kButtons[i].line == line)
            button = m_choose[i];
    if (button)
        button->setEnabled(false);
    // A choice not yet saved is discarded: start from the application font.
    const LogFont base = Settings::PrintFonts()[line];
    QFont font = FontSet::ToQFont(base);
    // The font dialog works in points (the design unit is 1/96 inch).
    font.setPointSizeF(qAbs(base.lfHeight == 0 ? 16 : base.lfHeight) * 72.0 / 96.0);
    if (ChooseFont(font, button ? button->text() : QString()))
        m_fonts[line] = FontSet::FromQFont(font, base);
    if (button)
        button->setEnabled(true);
}

void CFontSetDlg::OnSave()
{
    // On failure the warning replaces the success message, and the fonts still take effect for
    // this session.
    if (!Settings::StoreFonts(m_fonts)) {
        Settings::UseFonts(m_fonts); // for this session, as the message says
        MessageBox(QStringLiteral("无法写入字体文件FontSet.ini，字体只在本次运行中有效！"), QStringLiteral("错误"),
                   Prompt::Warning);
        return;
    }
    MessageBox(QStringLiteral("保存成功！"), QStringLiteral("提示"), Prompt::Information);
}

void CFontSetDlg::OnRestoreDefaults()
{
    // Any answer but Yes leaves both the file and m_fonts untouched.
    if (MessageBox(QStringLiteral("此操作会将现有字体恢复到软件默认的字体，是否继续？"), QStringLiteral("确认"),
                   Prompt::Question, Prompt::YesNo) != Prompt::AnswerYes)
        return;
    const FontSet::Fonts defaults = FontSet::Defaults();
    const bool written = Settings::StoreFonts(defaults);
    if (!written)
        Settings::UseFonts(defaults); // for this session, as the message says
    // This runs after UseFonts on failure, or after StoreFonts on success. Reading earlier would
    // leave m_fonts holding the fonts in use before the restore.
    m_fonts = Settings::PrintFonts();
    if (!written) {
        MessageBox(QStringLiteral("无法写入字体文件FontSet.ini，默认字体只在本次运行中有效！"), QStringLiteral("错误"),
                   Prompt::Warning);
        return;
    }
    MessageBox(QStringLiteral("恢复成功！"), QStringLiteral("成功"), Prompt::Information);
}
