#pragma once
// The main window over a fresh program folder, driven through its real
// widgets by their control numbers.
#include "app/AppState.h"
#include "desk/ui/CReceiptDlg.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QtTest>
#include <functional>
#include <memory>

// Types a text key by key (QTest::keyClicks takes Latin-1 only).
inline void TypeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        const Qt::Key key = c.unicode() < 128 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode())
                            : c == QLatin1Char('.')                   ? Qt::Key_Period
                            : c == QLatin1Char('-')                   ? Qt::Key_Minus
                                                                      : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, w, key, QString(c), Qt::NoModifier);
    }
}

// A window over a fresh program folder (of the kind given: by default the
// book of the test's row), logged in as "admin".
struct Desk {
    ProgramFolder folder;
    RecordingPrompt prompt;
    std::unique_ptr<CReceiptDlg> dlg;

    explicit Desk(const std::function<void(ProgramFolder&)>& prepare = {},
                  ProgramFolder::Kind kind = ProgramFolder::BookOfRow)
        : folder(kind)
    {
        if (prepare)
            prepare(folder);
        g_userName = QStringLiteral("admin");
        g_userRight = QStringLiteral("1");
        dlg = std::make_unique<CReceiptDlg>();
    }
    template <class T = QWidget>
    T* w(int id) const
    {
        return dlg->findChild<T*>(QString::number(id));
    }
    QLineEdit* edit(int id) const { return w<QLineEdit>(id); }
    QString text(int id) const { return edit(id)->text(); }
    void type(int id, const QString& s) const
    {
        QLineEdit* e = edit(id);
        e->setFocus();
        TypeText(e, s);
    }
    void triggerMenu(int id) const
    {
        QAction* a = dlg->findChild<QAction*>(QString::number(id));
        QVERIFY(a);
        a->trigger();
    }
    void focusOut(QWidget* widget) const
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(widget, &out);
    }
    void showActive() const
    {
        dlg->show();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
    }
};
