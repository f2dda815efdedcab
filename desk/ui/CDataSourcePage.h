#pragma once
// The data-source page of the settings window (administrators only): which
// book this program folder works on, the local file or a book on a PostgreSQL
// server, with a test of the server's login, and the move of the local book
// into an empty server book. The choice is stored in Brennix.ini and taken at
// the next start: the open windows hold connections to the current book.
#include "app/BookLocation.h"

#include <QWidget>

class CHoverButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class CDataSourcePage : public QWidget {
    Q_OBJECT
public:
    explicit CDataSourcePage(QWidget* parent = nullptr);

    // The server book as the page's fields give it (the typed password included).
    ServerBook server() const;
    bool serverChosen() const;

protected:
    void OnInitDialog();
    void OnKindChanged();
    void OnTest();
    void OnSave();
    void OnMove();

private:
    // The local book's file: this process's own book, or the one registered
    // for the program folder while a server book is in use.
    QString LocalFile() const;
    // False, after saying what is missing, when host or database is empty.
    bool ServerFieldsFilled();

    QRadioButton* m_local = nullptr;
    QRadioButton* m_serverKind = nullptr;
    QLabel* m_localFile = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QComboBox* m_sslMode = nullptr;
    QCheckBox* m_remember = nullptr;
    CHoverButton* m_btnTest = nullptr;
    CHoverButton* m_btnSave = nullptr;
    CHoverButton* m_btnMove = nullptr;
};
