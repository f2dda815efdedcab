/*
 * Maps an Alt key press to the first enabled, visible button in the given list whose text's access
 * key it matches.
 */
#include "controls/AccessKeys.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QKeySequence>

namespace AccessKeys {

QAbstractButton* ButtonFor(const QKeyEvent* key, const QList<QAbstractButton*>& buttons)
{
    // Only Alt, with or without the keypad flag, qualifies; Alt+Shift or Ctrl+Alt gives nullptr.
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier)
        return nullptr;
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key->key())));
    for (QAbstractButton* b : buttons)
        if (b && b->isEnabled() && b->isVisible() && QKeySequence::mnemonic(b->text()) == pressed)
            return b;
    return nullptr;
}

} // namespace AccessKeys
