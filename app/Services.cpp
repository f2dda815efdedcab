/*
 * Holds one current instance of each of four services behind file-level pointers that start at the
 * defaults defined here. The accessors return the current instance by reference, and each setter
 * swaps it in. The defaults work without a window system: prompts go to standard error and answer
 * for themselves, exit skips normal shutdown, file dialogs report a cancel, and addresses go to
 * QDesktopServices. MessageBox forwards to whatever prompt is installed.
 */
#include "app/Services.h"

#include <QDesktopServices>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {
// Without a window system (the core alone) a message goes to standard error.
class StderrPrompt : public PromptService {
public:
    int Show(const QString& text, const QString& caption, Prompt::Icon, Prompt::Buttons buttons) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(caption.isEmpty() ? Prompt::AppCaption() : caption),
                     qPrintable(text));
        // Any Yes/No kind of question is answered No, so nothing that waits for a Yes goes ahead.
        // Any other button set gets AnswerOk.
        return buttons == Prompt::YesNo || buttons == Prompt::YesNoCancel || buttons == Prompt::YesNoDefaultNo
                   ? Prompt::AnswerNo
                   : Prompt::AnswerOk;
    }
};

class ProcessExit : public ExitService {
public:
    // std::_Exit runs no atexit handlers or static destructors, which is the "at once, without the
    // normal shutdown" that ExitNow promises.
    void ExitNow(int code) override { std::_Exit(code); }
};

class NoFileDialogs : public FileDialogService {
public:
    // An empty name is the cancelled result, so a caller behaves as if the user dismissed the
    // dialog.
    QString OpenFileName(const QString&, const QString&, const QString&) override { return QString(); }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return QString(); }
};

class DesktopUrls : public UrlService {
public:
    bool OpenUrl(const QString& url) override { return QDesktopServices::openUrl(QUrl(url)); }
};

StderrPrompt s_defaultPrompt;
ProcessExit s_defaultExit;
NoFileDialogs s_defaultFiles;
DesktopUrls s_defaultUrls;
// The setters never leave these pointers null, so the accessors dereference them without a check.
PromptService* s_prompt = &s_defaultPrompt;
ExitService* s_exit = &s_defaultExit;
FileDialogService* s_files = &s_defaultFiles;
UrlService* s_urls = &s_defaultUrls;
} // namespace

namespace Services {
PromptService& prompt()
{
    return *s_prompt;
}
ExitService& exit()
{
    return *s_exit;
}
FileDialogService& fileDialogs()
{
    return *s_files;
}
UrlService& urls()
{
    return *s_urls;
}
void SetPrompt(PromptService* s)
{
    // Only the pointer is kept, so an installed service must outlive its installation.
    s_prompt = s ? s : &s_defaultPrompt;
}
void SetExit(ExitService* s)
{
    s_exit = s ? s : &s_defaultExit;
}
void SetFileDialogs(FileDialogService* s)
{
    s_files = s ? s : &s_defaultFiles;
}
void SetUrls(UrlService* s)
{
    s_urls = s ? s : &s_defaultUrls;
}
} // namespace Services

int MessageBox(const QString& text, const QString& caption, Prompt::Icon icon, Prompt::Buttons buttons)
{
    return Services::prompt().Show(text, caption, icon, buttons);
}
