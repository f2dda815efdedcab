#pragma once
// Editable combo box that completes the typed text with the first list entry
// beginning with it and selects the completed part, so that typing on simply
// overwrites the suggestion. Deleting characters does not complete.
#include <QComboBox>

class CAutoFillComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CAutoFillComboBox(QWidget* parent = nullptr);

    // Adds an entry at its sorted place (the list is kept sorted, case-insensitive).
    void AddSortedItem(const QString& text);

    bool autoFillPending() const { return m_bAutoFill; }

signals:
    // The user changed the text (after the completion was applied); carries the
    // text now in the field. Programmatic changes do not emit it.
    void textEditedByUser(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEditUpdate(const QString& typed);

    bool m_bAutoFill = true;   // whether the next change of the text is completed
    bool m_bInUpdate = false;
};
