#pragma once
// Access keys of a window's buttons while a popup of one of its controls is
// open (a date picker's calendar). Qt matches an access key only within the
// active window, which is then the popup: Alt+S would go nowhere, the first
// time and every time, until the popup is closed by hand.
#include <QList>

class QAbstractButton;
class QKeyEvent;

namespace AccessKeys {
// The enabled, visible button among buttons whose access key ("&S" in its
// text) the key press is, nullptr when none is.
QAbstractButton* ButtonFor(const QKeyEvent* key, const QList<QAbstractButton*>& buttons);
} // namespace AccessKeys
