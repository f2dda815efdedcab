/*
 * Implements the prompt and file-dialog services with Qt widgets, plus a prompt that only writes
 * to a file. WidgetPrompt builds a modal QMessageBox, maps the Prompt icon and button set onto
 * Qt's, and maps the pressed Qt button back to a Prompt answer. Both file dialogs set the working
 * directory back after each dialog. InstallWidgetServices hands static instances to Services,
 * choosing the file-writing prompt when BRENNIX_PROMPT_LOG is non-empty.
 */
#include "shell/WidgetServices.h"

#include "app/AppState.h"
#include "controls/FileDialogTexts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

int WidgetPrompt::Show(const QString& text, const QString& caption, Prompt::Icon icon, Prompt::Buttons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption.isEmpty() ? Prompt::AppCaption() : caption);
    box.setText(text);
    switch (icon) {
    case Prompt::Information: box.setIcon(QMessageBox::Information); break;
    case Prompt::Warning: box.setIcon(QMessageBox::Warning); break;
    case Prompt::Question: box.setIcon(QMessageBox::Question); break;
    case Prompt::Stop: box.setIcon(QMessageBox::Critical); break;
    case Prompt::NoIcon: break;
    }
    // Each entry ties a Qt standard button to the Prompt answer it returns and the label it shows;
    // the same list drives the button set, the labels and the mapping of the result back to an
    // answer.
    struct B {
        QMessageBox::StandardButton qt;
        int answer;
        const char* text;
    };
    QList<B> list;
    switch (buttons) {
    case Prompt::Ok: list = {{QMessageBox::Ok, Prompt::AnswerOk, "确定"}}; break;
    case Prompt::OkCancel:
        list = {{QMessageBox::Ok, Prompt::AnswerOk, "确定"}, {QMessageBox::Cancel, Prompt::AnswerCancel, "取消"}};
        break;
    case Prompt::YesNo:
    // YesNoDefaultNo shows the same buttons as YesNo; only the default button differs, and that is
    // set further down.
    case Prompt::YesNoDefaultNo:
        list = {{QMessageBox::Yes, Prompt::AnswerYes, "是(&Y)"}, {QMessageBox::No, Prompt::AnswerNo, "否(&N)"}};
        break;
    case Prompt::YesNoCancel:
        list = {{QMessageBox::Yes, Prompt::AnswerYes, "是(&Y)"},
                {QMessageBox::No, Prompt::AnswerNo, "否(&N)"},
                {QMessageBox::Cancel, Prompt::AnswerCancel, "取消"}};
        break;
    case Prompt::RetryCancel:
        list = {{QMessageBox::Retry, Prompt::AnswerRetry, "重试(&R)"},
                {QMessageBox::Cancel, Prompt::AnswerCancel, "取消"}};
        break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : list)
        set |= b.qt;
    box.setStandardButtons(set);
    for (const B& b : list)
        box.button(b.qt)->setText(QString::fromUtf8(b.text));
    if (buttons == Prompt::YesNoDefaultNo)
        box.setDefaultButton(QMessageBox::No);
    // A short text makes a box narrower than its title; the window manager
    // then cuts the title. Room for the title and the title bar's buttons:
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer spans every column of a new bottom row, so the box is at least the title's
        // pixel width plus 160 wide.
        const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
    const int r = box.exec();
    // exec returns the StandardButton value of the button pressed; a result that matches no listed
    // button falls through to the fallback below: Ok for the Ok set, No for both yes/no sets,
    // Cancel for every set that has Cancel.
    for (const B& b : list)
        if (r == b.qt)
            return b.answer;
    // Closed with the close box or Escape.
    return buttons == Prompt::Ok
               ? Prompt::AnswerOk
               : (buttons == Prompt::YesNo || buttons == Prompt::YesNoDefaultNo ? Prompt::AnswerNo
                                                                                : Prompt::AnswerCancel);
}

namespace {
// Relative names such as FontSet.ini depend on the working directory.
void RestoreWorkDir()
{
    // The current directory is set back to g_workDir after each dialog, unless g_workDir holds the
    // text "null".
    if (g_workDir != QLatin1String("null"))
        QDir::setCurrent(g_workDir);
}
} // namespace

QString WidgetFileDialogs::OpenFileName(const QString& caption, const QString& dir, const QString& filter)
{
    const auto dialog = FileDialogTexts::MakeFileDialog(QApplication::activeWindow(), caption, dir, filter, false);
    // An accepted dialog gives its first selected file; a cancelled one gives an empty string, so
    // callers test for emptiness.
    const QString f = dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    RestoreWorkDir();
    return f;
}

QString WidgetFileDialogs::SaveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    const auto dialog = FileDialogTexts::MakeFileDialog(QApplication::activeWindow(), caption, dir, filter, true);
    const QString f = dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    RestoreWorkDir();
    return f;
}

int LogFilePrompt::Show(const QString& text, const QString& caption, Prompt::Icon, Prompt::Buttons buttons)
{
    QFile f(m_path);
    // Opened in append mode on every call, so lines pile up across messages and runs; if the file
    // cannot be opened, nothing is written but an answer is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // Line breaks in the text become spaces so each message stays on one line, e.g. caption
        // "A" and text "x\ny" give "A", a tab, "x y" and a newline.
        const QString line = (caption.isEmpty() ? Prompt::AppCaption() : caption) + QLatin1Char('\t') +
                             QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
        f.write(line.toUtf8());
    }
    // The icon is ignored; every yes/no set answers No, RetryCancel answers Cancel, and Ok and
    // OkCancel answer Ok.
    switch (buttons) {
    case Prompt::YesNo:
    case Prompt::YesNoDefaultNo:
    case Prompt::YesNoCancel: return Prompt::AnswerNo;
    case Prompt::RetryCancel: return Prompt::AnswerCancel;
    default: return Prompt::AnswerOk;
    }
}

void InstallWidgetServices()
{
    // Services is given these objects' addresses, so they are static and live until the program
    // ends.
    static WidgetPrompt prompt;
    static WidgetFileDialogs files;
    // The log prompt is created only when the environment variable names a file, since its path
    // comes from there.
    static std::unique_ptr<LogFilePrompt> logPrompt;
    const QString log = qEnvironmentVariable("BRENNIX_PROMPT_LOG");
    if (!log.isEmpty()) {
        logPrompt = std::make_unique<LogFilePrompt>(log);
        Services::SetPrompt(logPrompt.get());
    } else {
        Services::SetPrompt(&prompt);
    }
    Services::SetFileDialogs(&files);
}
