/*
 * An editable combo box that completes typed text in place from its items, selecting the completed
 * tail so further typing replaces it. A user edit triggers OnEditUpdate, which first lets an
 * optional lookup replace the items for the typed text, then completes and emits textEditedByUser.
 * The event filter records before each edit whether the last key deleted, so that deleting does
 * not bring the completion back.
 */
#include "controls/CAutoFillComboBox.h"

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

CAutoFillComboBox::CAutoFillComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    // NoInsert keeps Enter from adding the field's text as an item.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // the completion below replaces Qt's own
    setMaxVisibleItems(20);
    lineEdit()->installEventFilter(this);
    connect(lineEdit(), &QLineEdit::textEdited, this, &CAutoFillComboBox::OnEditUpdate);
}

void CAutoFillComboBox::AddSortedItem(const QString& text)
{
    // Binary search for the first item greater than text, case-insensitively, so an equal text
    // goes after existing ones.
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (QString::compare(itemText(mid), text, Qt::CaseInsensitive) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    const QString shown = currentText();
    insertItem(lo, text);
    // Inserting into an empty editable combo makes the new entry current and
    // shows it; the field keeps what it held.
    if (lineEdit()->text() != shown) {
        const QSignalBlocker block(this);
        setCurrentIndex(-1);
        lineEdit()->setText(shown);
    }
}

void CAutoFillComboBox::SetLookup(Lookup lookup)
{
    m_lookup = std::move(lookup);
}

void CAutoFillComboBox::ReplaceItems(const QStringList& entries)
{
    QLineEdit* edit = lineEdit();
    const QString text = edit->text();
    const int cursor = edit->cursorPosition();
    const int selStart = edit->selectionStart();
    const int selLength = edit->selectionLength();
    {
        // Emptying the list and filling it again changes the current entry
        // and the field; neither is a change of the user's.
        const QSignalBlocker block(this);
        clear();
        addItems(entries);
        setCurrentIndex(-1);
    }
    // clear() may empty the field, so the text is put back only when it differs.
    if (edit->text() != text)
        edit->setText(text);
    if (selStart >= 0 && selLength > 0) {
        // The caret stays at the end of the selection it was at.
        if (cursor == selStart)
            edit->setSelection(selStart + selLength, -selLength);
        else
            edit->setSelection(selStart, selLength);
    } else {
        edit->setCursorPosition(cursor);
    }
}

bool CAutoFillComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Delete and Backspace turn completion off, so removing a completed tail does not
            // refill it at once.
            m_bAutoFill = !(key == Qt::Key_Delete || key == Qt::Key_Backspace);
        } else if (event->type() == QEvent::InputMethod) {
            // Text composed by an input method arrives without key presses.
            if (!static_cast<QInputMethodEvent*>(event)->commitString().isEmpty())
                m_bAutoFill = true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CAutoFillComboBox::OnEditUpdate(const QString& typed)
{
    // Set while the completion below rewrites the field, so no nested update runs.
    if (m_bInUpdate)
        return;
    QLineEdit* edit = lineEdit();
    if (m_lookup) {
        if (const std::optional<QStringList> entries = m_lookup(typed))
            ReplaceItems(*entries);
    }
    if (m_bAutoFill && !typed.isEmpty()) {
        m_bInUpdate = true;
        const int len = typed.size();
        // The selection is read before setText moves it.
        const int selStart = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        const int selEnd = edit->hasSelectedText() ? edit->selectionEnd() : edit->cursorPosition();

        int found = -1;
        for (int i = 0; i < count(); ++i) {
            // The first matching item in list order wins, and its own letter case replaces what
            // was typed.
            if (itemText(i).startsWith(typed, Qt::CaseInsensitive)) {
                found = i;
                break;
            }
        }
        if (found >= 0)
            edit->setText(itemText(found));
        else if (edit->text() != typed)
            edit->setText(typed);

        // Editing before the end restores the caret or selection and selects nothing. Example:
        // typed "ab" with the caret at 2 and item "Abcd" gives text "Abcd" with "cd" selected.
        if (selEnd < len) {
            edit->setCursorPosition(selStart);
            if (selEnd > selStart)
                edit->setSelection(selStart, selEnd - selStart);
        } else {
            const int full = edit->text().size();
            if (full > len)
                edit->setSelection(len, full - len);
            else
                edit->setCursorPosition(len);
        }
        m_bInUpdate = false;
    }
    // Emitted after every user edit, whether or not anything was completed.
    emit textEditedByUser(edit->text());
}
