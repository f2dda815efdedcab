#pragma once
// Window handlers run through RunHandler: a database error ends the handler,
// its text is shown in a message box with the stop icon, and the window stays
// open. Catching here, at the handler's edge, keeps the exception from crossing
// Qt's own frames.
#include "app/Database.h"
#include "app/Services.h"

#include <utility>

template <class F>
void RunHandler(F&& f)
{
    try {
        std::forward<F>(f)();
    } catch (const DbError& e) {
        MessageBox(e.text(), QString(), Prompt::Stop, Prompt::Ok);
    }
}

// Wraps a member function as a slot: connect(button, &QPushButton::clicked, this, Handler(this, &CDlg::OnX)).
template <class Obj, class R, class... Args>
auto Handler(Obj* obj, R (Obj::*method)(Args...))
{
    return [obj, method](Args... args) { RunHandler([&] { (obj->*method)(args...); }); };
}
