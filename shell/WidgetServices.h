#pragma once
// The real services behind app/Services.h: Qt message boxes and file dialogs.
#include "app/Services.h"

class WidgetPrompt : public PromptService {
public:
    int Show(const QString& text, const QString& caption, Prompt::Icon icon, Prompt::Buttons buttons) override;
};

class WidgetFileDialogs : public FileDialogService {
public:
    QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) override;
};

// A prompt that shows nothing: it appends every message to a file, one line
// each ("caption<TAB>text"), and answers as if the user pressed the default
// button (OK; No for a question). Used when BRENNIX_PROMPT_LOG names a file, so
// that tests can run the real program without a message box blocking it.
class LogFilePrompt : public PromptService {
public:
    explicit LogFilePrompt(const QString& path)
        : m_path(path)
    {
    }
    int Show(const QString& text, const QString& caption, Prompt::Icon icon, Prompt::Buttons buttons) override;
private:
    QString m_path;
};

// Installs the widget services (called once by main()). With the environment
// variable BRENNIX_PROMPT_LOG set to a file name, message boxes go to that file
// instead (LogFilePrompt).
void InstallWidgetServices();
