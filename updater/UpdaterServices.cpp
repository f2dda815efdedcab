/*
 * Implements the updater's prompt and launcher: a modal message box with the updater's caption,
 * and a detached process start in the program's own folder.
 */
#include "updater/UpdaterServices.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

void MessageBoxPrompt::Show(const QString& text, Icon icon)
{
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    // The three prompt icons map to the information, warning and critical box icons.
    if (icon == Warning)
        boxIcon = QMessageBox::Warning;
    else if (icon == Stop)
        boxIcon = QMessageBox::Critical;
    QMessageBox box(boxIcon, UpdaterCaption(), text, QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
}

bool DetachedLauncher::Start(const QString& program)
{
    // The working folder is the program's own; false means the process could not be started.
    return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath());
}

QStringList RecordingUpdaterPrompt::texts() const
{
    QStringList out;
    for (const auto& m : messages)
        out << m.text;
    return out;
}
