#pragma once
// Services that every window calls and tests replace: message boxes, ending the
// process at once, file dialogs, opening a web address.
#include <QString>
#include <QStringList>
#include <functional>

namespace Prompt {
enum Icon { NoIcon, Information, Warning, Question, Stop };
// YesNoDefaultNo: 是 and 否 with 否 as the default button, for a question
// whose Yes drops something.
enum Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, YesNoDefaultNo };
// Answers, numbered as the platform's message box results.
enum Answer { AnswerOk = 1, AnswerCancel = 2, AnswerRetry = 4, AnswerYes = 6, AnswerNo = 7 };

// The program's name, the caption of application message boxes.
inline QString AppCaption()
{
    return QStringLiteral("Brennix");
}
}

class PromptService {
public:
    virtual ~PromptService() = default;
    // Shows a message box and returns the Prompt::Answer chosen. An empty caption
    // shows the program's name.
    virtual int Show(const QString& text, const QString& caption, Prompt::Icon icon, Prompt::Buttons buttons) = 0;
};

class ExitService {
public:
    virtual ~ExitService() = default;
    // Ends the process at once, without the normal shutdown.
    virtual void ExitNow(int code) = 0;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // Empty result: cancelled.
    virtual QString OpenFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
};

class UrlService {
public:
    virtual ~UrlService() = default;
    virtual bool OpenUrl(const QString& url) = 0;
};

namespace Services {
PromptService& prompt();
ExitService& exit();
FileDialogService& fileDialogs();
UrlService& urls();

// Installing replaces the current service; the caller keeps ownership. Passing
// nullptr restores the default.
void SetPrompt(PromptService* s);
void SetExit(ExitService* s);
void SetFileDialogs(FileDialogService* s);
void SetUrls(UrlService* s);
}

// Shortcut for a message box: MessageBox(text, caption, icon, buttons).
int MessageBox(const QString& text, const QString& caption = QString(), Prompt::Icon icon = Prompt::NoIcon,
               Prompt::Buttons buttons = Prompt::Ok);
