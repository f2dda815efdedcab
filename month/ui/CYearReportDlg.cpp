/*
 * Builds a year's report: a stacked bar chart of each month's fees, and a table of the same year
 * from MonthReports::YearTable that is also what gets printed and exported as CSV. OnReload reads
 * the year's rows on a background read; ShowYear then keeps the rows, builds the table, swaps in a
 * new chart and fills the table widget. MakeChart needs only the rows, so the printed chart is
 * built afresh from a copy of them at a fixed print size rather than taken from the window. Print
 * and export first wait for any read still running, so they use the year on screen.
 */
#include "month/ui/CYearReportDlg.h"

#include "app/AppState.h"
#include "app/Services.h"
#include "controls/CFileExportDialog.h"
#include "controls/CHoverButton.h"
#include "controls/Handler.h"
#include "month/ui/ReportPrint.h"
#include "month/ui/YearReportDlgControls.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDate>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

using namespace YearReportDlgControls;

namespace {

// The fees of a month, in the order of the bar sets.
struct FeeKind {
    // The member pointer picks which YearRow field a bar set reads; the order of kFees is the
    // stacking and legend order.
    const char16_t* name;
    qint64 Month::YearRow::*cents;
    QColor color;
};
const FeeKind kFees[] = {
    {u"房租", &Month::YearRow::rentCents, QColor(78, 121, 167)},
    {u"水费", &Month::YearRow::waterCents, QColor(118, 183, 178)},
    {u"电费", &Month::YearRow::elecCents, QColor(242, 142, 43)},
    {u"热水费", &Month::YearRow::hotWaterCents, QColor(225, 87, 89)},
    {u"其他费用", &Month::YearRow::otherCents, QColor(176, 122, 161)},
};

constexpr int kRowHeight = 22;
// The chart's size when printed, in its own units: the fonts of the window
// then come out at about seven points across the printed width.
constexpr QSizeF kPrintedChart(900, 525);

} // namespace

QChart* CYearReportDlg::MakeChart(const QList<Month::YearRow>& rows)
{
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto* series = new QStackedBarSeries;
    for (const FeeKind& fee : kFees) {
        auto* set = new QBarSet(QString::fromUtf16(fee.name));
        set->setColor(fee.color);
        set->setBorderColor(fee.color.darker(115));
        for (const Month::YearRow& r : rows)
            set->append(double(r.*fee.cents) / 100.0);
        series->append(set);
    }
    series->setBarWidth(0.6);
    chart->addSeries(series);

    QStringList months;
    for (const Month::YearRow& r : rows)
        months << MonthReports::MonthName(r.month);
    auto* categories = new QBarCategoryAxis;
    categories->append(months);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);

    // Refunds stack below zero.
    double top = 0, bottom = 0;
    // Stacked bars put positive values above zero and negative ones below, so each month's
    // positive and negative fees are summed apart: rent 1000 with other fees -50 gives up 1000 and
    // down -50. top and bottom keep the extremes over all months.
    for (const Month::YearRow& r : rows) {
        double up = 0, down = 0;
        for (const FeeKind& fee : kFees)
            (r.*fee.cents >= 0 ? up : down) += double(r.*fee.cents) / 100.0;
        top = std::max(top, up);
        bottom = std::min(bottom, down);
    }
    auto* values = new QValueAxis;
    // With no positive fee at all the top is 100, so the axis still has a range.
    values->setRange(bottom, top > 0 ? top : 100);
    values->applyNiceNumbers();
    values->setLabelFormat(QStringLiteral("%.0f"));
    values->setTitleText(QStringLiteral("元"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    return chart;
}

CYearReportDlg::CYearReportDlg(CDatabase& db, int year, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("年度报表"));
    auto reg = [](QWidget* w, int id) { w->setObjectName(QString::number(id)); };

    m_year = new QSpinBox(this);
    reg(m_year, IdYear);
    m_year->setRange(1900, 2999);
    m_year->setValue(year);
    m_year->setSuffix(QStringLiteral("年"));
    m_year->setMinimumWidth(90);

    m_chartView = new QChartView(this);
    reg(m_chartView, IdChart);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setMinimumHeight(300);

    // Starts with 13 rows; FillTable then sets the count to the table's rows plus its total row.
    m_tableView = new QTableWidget(13, 8, this);
    reg(m_tableView, IdTable);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setMinimumSectionSize(kRowHeight);
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The whole table, header and thirteen rows, without scrolling.
    m_tableView->setFixedHeight(m_tableView->horizontalHeader()->sizeHint().height() + 13 * kRowHeight +
                                2 * m_tableView->frameWidth());

    auto button = [&](int id, const QString& text) {
        auto* b = new CHoverButton(text, this);
        reg(b, id);
        b->setAutoDefault(false);
        b->setFixedSize(96, 28);
        return b;
    };
    CHoverButton* exportCsv = button(IdExportButton, QStringLiteral("导出CSV(&E)"));
    CHoverButton* print = button(IdPrintButton, QStringLiteral("打印(&P)"));
    CHoverButton* close = button(IdCloseButton, QStringLiteral("关闭"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("年份："), this));
    top->addWidget(m_year);
    top->addStretch(1);
    top->addWidget(new QLabel(QStringLiteral("按开票日期统计，金额单位：元"), this));

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(exportCsv);
    bottom->addWidget(print);
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_chartView, 1);
    layout->addWidget(m_tableView);
    layout->addLayout(bottom);
    resize(860, 720);

    connect(m_year, &QSpinBox::valueChanged, this, Handler(this, &CYearReportDlg::OnReload));
    connect(exportCsv, &QAbstractButton::clicked, this, Handler(this, &CYearReportDlg::OnExportCsv));
    connect(print, &QAbstractButton::clicked, this, Handler(this, &CYearReportDlg::OnPrint));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    RunHandler([this] { OnReload(); });
}

int CYearReportDlg::year() const
{
    return m_year->value();
}

void CYearReportDlg::OnReload()
{
    const int shown = year();
    // The busy cursor lasts until the callback; on error the message box appears and the previous
    // chart and table stay.
    setCursor(Qt::BusyCursor);
    m_read.Start(
        m_db.Location(), [shown](CDatabase& db) { return Month::LoadYear(db, shown); },
        [this, shown](const QList<Month::YearRow>& rows, const QString& error) {
            unsetCursor();
            if (!error.isEmpty()) {
                MessageBox(error, QString(), Prompt::Stop, Prompt::Ok);
                return;
            }
            ShowYear(rows, shown);
        });
}

void CYearReportDlg::WaitForLoad()
{
    m_read.Wait();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void CYearReportDlg::ShowYear(const QList<Month::YearRow>& rows, int shown)
{
    m_rows = rows;
    m_table = MonthReports::YearTable(m_rows, shown);
    // QChartView does not delete the chart it lets go of, so the old one is deleted only after the
    // new chart has replaced it in the view.
    QChart* old = m_chartView->chart();
    m_chartView->setChart(MakeChart(m_rows));
    delete old;
    FillTable();
}

void CYearReportDlg::FillTable()
{
    m_tableView->setHorizontalHeaderLabels(m_table.header);
    QList<QStringList> lines = m_table.rows;
    lines << m_table.totalRow;
    m_tableView->setRowCount(int(lines.size()));
    QFont bold = m_tableView->font();
    bold.setBold(true);
    for (int r = 0; r < lines.size(); ++r) {
        for (int c = 0; c < lines[r].size(); ++c) {
            auto* item = new QTableWidgetItem(lines[r][c]);
            // Numeric columns are right-aligned, others centred; value returns false for a column
            // past the end of numeric.
            item->setTextAlignment((m_table.numeric.value(c) ? Qt::AlignRight : Qt::AlignHCenter) | Qt::AlignVCenter);
            // The last line is the total row, which is set in bold.
            if (r == lines.size() - 1)
                item->setFont(bold);
            m_tableView->setItem(r, c, item);
        }
    }
}

ReportPrint::PictureDraw CYearReportDlg::chartPicture() const
{
    // The rows are copied into the drawing, so it does not reach back into the dialog. The scene
    // is local and owns the chart once it is added, so both are destroyed when the drawing
    // returns; KeepAspectRatio fits the 900 by 525 layout into the target without stretching.
    return [rows = m_rows](QPainter& painter, const QRectF& target) {
        QGraphicsScene scene;
        QChart* chart = MakeChart(rows);
        scene.addItem(chart);
        chart->setGeometry(QRectF(QPointF(0, 0), kPrintedChart));
        scene.render(&painter, target, QRectF(QPointF(0, 0), kPrintedChart), Qt::KeepAspectRatio);
    };
}

void CYearReportDlg::OnPrint()
{
    // Any read still running is shown first, so the table printed is that of the shown year.
    WaitForLoad();
    ReportPrint::PrintReport(m_table, chartPicture());
}

void CYearReportDlg::OnExportCsv()
{
    WaitForLoad();
    CFileExportDialog dlg(QStringLiteral("导出"), QStringLiteral("表格文件(*.csv)"),
                          QStringLiteral("年度报表%1.csv").arg(year()));
    dlg.SetTitle(QStringLiteral("导出年度报表"));
    dlg.SetFilter(QStringLiteral("表格文件(.csv)"), QStringLiteral("*.csv"));
    // Returns without writing when the user cancels.
    if (!dlg.DoModal(g_workDir))
        return;
    // An empty error means the whole file was written.
    const QString error = MonthReports::WriteWholeFile(dlg.PathName(), MonthReports::CsvBytes(m_table));
    if (error.isEmpty())
        MessageBox(MonthReports::SavedText(dlg.PathName()), MonthReports::SavedCaption(), Prompt::Information,
                   Prompt::Ok);
    else
        MessageBox(error, QStringLiteral("导出失败"), Prompt::Warning, Prompt::Ok);
}
