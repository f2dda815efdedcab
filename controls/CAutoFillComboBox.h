#pragma once
// Editable combo box that completes the typed text with the first list entry
// beginning with it and selects the completed part, so that typing on simply
// overwrites the suggestion. Deleting characters does not complete.
#include <QComboBox>
#include <QStringList>
#include <functional>
#include <optional>

class CAutoFillComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CAutoFillComboBox(QWidget* parent = nullptr);

    // Adds an entry at its sorted place (the list is kept sorted, case-insensitive).
    void AddSortedItem(const QString& text);

    // Entries read as the user types, for lists too long to hold whole: at
    // every change of the text by the user, before it is completed, the list
    // becomes lookup(text) in the order given; none keeps the list as it is.
    using Lookup = std::function<std::optional<QStringList>(const QString& text)>;
    void SetLookup(Lookup lookup);
    // Replaces the entries; the text field keeps its text, caret and selection.
    void ReplaceItems(const QStringList& entries);

    bool autoFillPending() const { return m_bAutoFill; }

signals:
    // The user changed the text (after the completion was applied); carries the
    // text now in the field. Programmatic changes do not emit it.
    void textEditedByUser(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnEditUpdate(const QString& typed);

    Lookup m_lookup;
    bool m_bAutoFill = true; // whether the next change of the text is completed
    bool m_bInUpdate = false;
};
