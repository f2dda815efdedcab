#pragma once
// The print font dialog: choose the four print fonts, save them into
// FontSet.ini and the application fonts, or restore the defaults.
#include "app/FontSet.h"

#include <QDialog>

class CHoverButton;

class CFontSetDlg : public QDialog {
    Q_OBJECT
public:
    explicit CFontSetDlg(QWidget* parent = nullptr);

    // The dialog's four descriptions, in the order of the file.
    FontSet::Fonts m_fonts;

protected:
    // The system's font selection, started with font; true when confirmed.
    // Tests replace it.
    virtual bool ChooseFont(QFont& font, const QString& title);

    void OnInitDialog();
    void OnChoose(int line);
    void OnSave();
    void OnRestoreDefaults();

private:
    CHoverButton* m_choose[4] = {};
};
