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

// Installs the widget services (called once by main()).
void InstallWidgetServices();
