/*
 * The window listing rooms in arrears over the last N months up to a chosen month. Each change of
 * either control calls OnReload, which hands Month::LoadArrears to m_read with the database
 * location; when the result comes back, ShowArrears turns it into a MonthReports table, fills the
 * model, the total label and the column widths. Print and export first call WaitForLoad so a
 * pending result has been shown, then build their table from the heading kept in m_table and the
 * rows now in the model.
 */
#include "month/ui/CArrearsDlg.h"

#include "app/AppState.h"
#include "app/Services.h"
#include "common/TextTableModel.h"
#include "controls/CFileExportDialog.h"
#include "controls/CHoverButton.h"
#include "controls/CSortListCtrl.h"
#include "controls/Handler.h"
#include "month/ui/ArrearsDlgControls.h"
#include "month/ui/ReportPrint.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using namespace ArrearsDlgControls;

namespace {
// Must equal the number of headings ArrearsTable gives, since ShowArrears indexes them up to this
// count.
constexpr int kColumns = 6;
constexpr int kMaxMonths = 24;
constexpr int kMonthsColumn = 3; // takes the width the others leave

// The amounts stand right-aligned, as figures in a column do; sorting goes
// on to the list underneath.
class AmountsRight : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Columns 4 and 5 are the monthly rent and the amount owed.
        if (role == Qt::TextAlignmentRole && index.column() >= 4)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QIdentityProxyModel::data(index, role);
    }
};
} // namespace

CArrearsDlg::CArrearsDlg(CDatabase& db, const Month::YearMonth& month, const QDate& today, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_today(today)
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("欠费"));
    auto reg = [](QWidget* w, int id) { w->setObjectName(QString::number(id)); };

    m_months = new QSpinBox(this);
    reg(m_months, IdMonths);
    m_months->setRange(1, kMaxMonths);
    m_months->setValue(3);
    m_months->setMinimumWidth(60);

    m_lastMonth = new QDateEdit(this);
    reg(m_lastMonth, IdLastMonth);
    m_lastMonth->setDisplayFormat(QStringLiteral("yyyy年M月"));
    // An invalid month falls back to the first of today's month.
    m_lastMonth->setDate(month.IsValid() ? month.First() : QDate(today.year(), today.month(), 1));
    // Makes the arrows and keys step the month rather than the year.
    m_lastMonth->setCurrentSection(QDateTimeEdit::MonthSection);
    m_lastMonth->setMinimumWidth(110);

    m_model = new TextTableModel(kColumns, this);
    m_list = new CSortListCtrl(this);
    reg(m_list, IdList);
    auto* shown = new AmountsRight(this);
    shown->setSourceModel(m_model);
    m_list->setModel(shown);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->horizontalHeader()->setSectionResizeMode(kMonthsColumn, QHeaderView::Stretch);

    m_total = new QLabel(this);
    reg(m_total, IdTotal);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);

    auto button = [&](int id, const QString& text) {
        auto* b = new CHoverButton(text, this);
        reg(b, id);
        b->setAutoDefault(false);
        b->setFixedSize(96, 28);
        return b;
    };
    CHoverButton* print = button(IdPrintButton, QStringLiteral("打印(&P)"));
    CHoverButton* exportCsv = button(IdExportButton, QStringLiteral("导出CSV(&E)"));
    CHoverButton* close = button(IdCloseButton, QStringLiteral("关闭"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("最近"), this));
    top->addWidget(m_months);
    top->addWidget(new QLabel(QStringLiteral("个月，截至"), this));
    top->addWidget(m_lastMonth);
    top->addStretch(1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_total);
    bottom->addStretch(1);
    bottom->addWidget(print);
    bottom->addWidget(exportCsv);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    resize(780, 460);

    connect(m_months, &QSpinBox::valueChanged, this, Handler(this, &CArrearsDlg::OnReload));
    connect(m_lastMonth, &QDateEdit::dateChanged, this, Handler(this, &CArrearsDlg::OnReload));
    connect(print, &QAbstractButton::clicked, this, Handler(this, &CArrearsDlg::OnPrint));
    connect(exportCsv, &QAbstractButton::clicked, this, Handler(this, &CArrearsDlg::OnExportCsv));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    // The first load runs through RunHandler like the later ones do.
    RunHandler([this] { OnReload(); });
    m_list->setFocus();
}

Month::YearMonth CArrearsDlg::lastMonth() const
{
    return Month::YearMonth::Of(m_lastMonth->date());
}

int CArrearsDlg::months() const
{
    return m_months->value();
}

// The rows are read from the model in whatever order it now holds, so print and export follow the
// list rather than m_table's order.
MonthReports::Table CArrearsDlg::table() const
{
    MonthReports::Table shown = m_table;
    shown.rows.clear();
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList texts;
        for (int c = 0; c < kColumns; ++c)
            texts << m_model->Text(r, c);
        shown.rows << texts;
    }
    return shown;
}

void CArrearsDlg::OnReload()
{
    const Month::YearMonth last = lastMonth();
    const int count = months();
    setCursor(Qt::BusyCursor);
    // last and count are captured now, so the result is shown with the span that was read even if
    // the controls changed meanwhile.
    m_read.Start(
        m_db.Location(),
        [last, count, today = m_today](CDatabase& db) { return Month::LoadArrears(db, last, count, today); },
        [this, last, count](const QList<Month::Arrear>& arrears, const QString& error) {
            unsetCursor();
            // On an error the list keeps what it showed before.
            if (!error.isEmpty()) {
                MessageBox(error, QString(), Prompt::Stop, Prompt::Ok);
                return;
            }
            ShowArrears(arrears, last, count);
        });
}

void CArrearsDlg::WaitForLoad()
{
    m_read.Wait();
    // Delivers the queued calls to this window so a finished load is shown before the caller reads
    // the table.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CArrearsDlg::ShowArrears(const QList<Month::Arrear>& arrears, const Month::YearMonth& last, int count)
{
    m_table = MonthReports::ArrearsTable(arrears, last, count);
    for (int c = 0; c < kColumns; ++c)
        m_model->SetHeader(c, m_table.header[c]);
    m_model->SetRows(m_table.rows);
    m_total->setText(MonthReports::ArrearsTotalText(arrears));
    // Rooms, names, phones and amounts are shown whole.
    const int least[kColumns] = {90, 70, 100, 0, 80, 90};
    // Each column but the months one is sized to its contents plus 12 pixels, not below its least
    // width: contents of 60 in the room column give 90.
    for (int c = 0; c < kColumns; ++c)
        if (c != kMonthsColumn) {
            m_list->resizeColumnToContents(c);
            m_list->SetColumnWidth(c, std::max(least[c], m_list->columnWidth(c) + 12));
        }
}

void CArrearsDlg::OnPrint()
{
    WaitForLoad();
    ReportPrint::PrintReport(table());
}

void CArrearsDlg::OnExportCsv()
{
    WaitForLoad();
    const Month::YearMonth last = lastMonth();
    CFileExportDialog dlg(QStringLiteral("导出"), QStringLiteral("表格文件(*.csv)"),
                          QStringLiteral("欠费清单%1%2.csv").arg(last.year).arg(last.month, 2, 10, QLatin1Char('0')));
    dlg.SetTitle(QStringLiteral("导出欠费清单"));
    dlg.SetFilter(QStringLiteral("表格文件(.csv)"), QStringLiteral("*.csv"));
    // Cancelling writes nothing.
    if (!dlg.DoModal(g_workDir))
        return;
    const QString error = MonthReports::WriteWholeFile(dlg.PathName(), MonthReports::CsvBytes(table()));
    if (error.isEmpty())
        MessageBox(MonthReports::SavedText(dlg.PathName()), MonthReports::SavedCaption(), Prompt::Information,
                   Prompt::Ok);
    else
        MessageBox(error, QStringLiteral("导出失败"), Prompt::Warning, Prompt::Ok);
}
