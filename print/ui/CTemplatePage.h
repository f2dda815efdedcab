#pragma once
// The receipt template page "设置模版" of the settings window: title, notes,
// paper kind, print offsets and paper margins, and the buttons that open the
// print fonts, table lines, custom paper size and printer dialogs, and the
// calibration sheet. A save reaches the print jobs at their next drawing.
#include "print/TemplateSettings.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class CTemplatePage : public QWidget {
    Q_OBJECT
public:
    explicit CTemplatePage(QWidget* parent = nullptr);

protected:
    void OnInitDialog();
    void LoadTemplate();
    void OnSave();
    void OnPaperKindChanged();
    void OnFont();
    void OnLineWidth();
    void OnCustomSize();
    void OnPrinter();
    void OnCalibration();
    // The save's checks of the typed lengths and the chosen paper: false when
    // they pass, else the message shown and the focus on the field it names.
    bool RefuseUnprintable();

    // Data exchange between the members and the widgets.
    void takeControls();
    void showForm();

    // The members: title, notes, paper kind, the four lengths in millimetres, orientation.
    TemplateSettings::Template m_template;

private:
    QLineEdit* m_title;
    QLineEdit* m_rightNote;
    QPlainTextEdit* m_bottomNote;
    QComboBox* m_paperKind;
    QPushButton* m_customSize;
    QLineEdit* m_lengths[TemplateSettings::LengthCount] = {};
};
