#pragma once
// The updater's own seams: its message boxes and starting a program. The
// program uses message boxes and a detached process; tests record both.
#include <QList>
#include <QString>
#include <QStringList>

class UpdaterPrompt {
public:
    enum Icon { Information, Warning, Stop };
    virtual ~UpdaterPrompt() = default;
    // Shows an application message box with an OK button.
    virtual void Show(const QString& text, Icon icon) = 0;
};

class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts the program detached, in its own folder. False: it could not be started.
    virtual bool Start(const QString& program) = 0;
};

// Caption of the updater's message boxes.
inline QString UpdaterCaption()
{
    return QStringLiteral("Vantrel");
}

class MessageBoxPrompt : public UpdaterPrompt {
public:
    void Show(const QString& text, Icon icon) override;
};

class DetachedLauncher : public ProgramLauncher {
public:
    bool Start(const QString& program) override;
};

struct UpdaterMessage {
    QString text;
    UpdaterPrompt::Icon icon;
};

class RecordingUpdaterPrompt : public UpdaterPrompt {
public:
    void Show(const QString& text, Icon icon) override { messages << UpdaterMessage{text, icon}; }
    QStringList texts() const;
    QList<UpdaterMessage> messages;
};

class RecordingLauncher : public ProgramLauncher {
public:
    bool Start(const QString& program) override
    {
        started << program;
        return true;
    }
    QStringList started;
};
