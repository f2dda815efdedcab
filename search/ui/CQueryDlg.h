#pragma once
// The query window: searches the saved receipts by number, address, issue
// days, issuer, payee and remark, and hands the statement to the main window,
// which lists the result with its summary line. The window stays open after
// each search so the criteria can be refined; "取消(&C)" closes it. The
// statement itself is made by ReceiptQuery.
#include "search/ReceiptQuery.h"

#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

class CAutoFillComboBox;
class CHoverButton;
class QDateTimeEdit;

class CQueryDlg : public QDialog {
    Q_OBJECT
public:
    // Receives each search's statement; the main window lists its rows.
    using LoadList = std::function<void(const QString& sql, const QVariantList& params)>;

    explicit CQueryDlg(LoadList loadList, QWidget* parent = nullptr);

    // The clock the start dates are taken from; setting it sets the dates
    // anew (the first of its month at 00:00:00, and its now).
    void setClock(std::function<QDateTime()> clock);

    // Reads every control into its member / writes every member into its control.
    void takeControls();
    void showForm();

    // Where the window goes so that it leaves the found rows in sight, all in
    // global coordinates, frames included: above the list (over the form)
    // when the screen has room there, else beside the main window, else at
    // the top of the screen; always whole on the screen.
    static QPoint PlaceOutside(const QRect& list, const QRect& mainFrame, const QSize& frame, const QRect& screen);
    // Moves the window to that place for the main window's record list.
    void PlaceOutside(const QWidget* list);

    // The criteria as last taken from the controls.
    ReceiptQueryCriteria criteria() const;
    const QDateTime& timeFrom() const { return m_timeFrom; }
    const QDateTime& timeTo() const { return m_timeTo; }

public slots:
    // Lists the receipts matching the controls; the window stays open.
    void OnSearch();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void BuildUi();
    void OnInitDialog();
    // The number box's entries for what has been typed, read from the book.
    std::optional<QStringList> LookUpNumbers(const QString& typed);
    void ResetDates();
    // Steps the selected field (day, month or year) of both pickers together.
    void OnMouseWheel(int delta);
    bool WheelOverWindow(QWheelEvent* event);

    LoadList m_loadList;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    int m_wheelDelta = 0; // wheel movement not yet a whole notch

    QString m_strNo;
    QString m_strAddress;
    QString m_strIssuer;
    QString m_strPayee;
    QString m_strRemark;
    QDateTime m_timeFrom;
    QDateTime m_timeTo;

    CAutoFillComboBox* m_number = nullptr;  // IdNumber
    CAutoFillComboBox* m_address = nullptr; // IdAddress
    CAutoFillComboBox* m_issuer = nullptr;  // IdIssuer
    CAutoFillComboBox* m_payee = nullptr;   // IdPayee
    CAutoFillComboBox* m_remark = nullptr;  // IdRemark
    QDateTimeEdit* m_from = nullptr;        // IdDateFrom
    QDateTimeEdit* m_to = nullptr;          // IdDateTo
    CHoverButton* m_searchButton = nullptr; // IdSearchButton
    CHoverButton* m_cancelButton = nullptr; // IdCancelButton
};
