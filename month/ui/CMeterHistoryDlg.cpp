/*
 * Draws one room's monthly meter use over kMonths months, one line series per meter, on a bottom
 * axis with one category per month ending at the given last month. The constructor loads the
 * readings and captions once and builds every series, recording in m_pointReading which reading
 * each appended point came from, so a point's index in its series leads back to its reading.
 * Hovering a line finds the nearest point by x, and PointText turns that index into the receipt's
 * month, number, issue date and use, shown in the label and a tooltip. A meter with no readings
 * gets no series, and its m_series slot stays null.
 */
#include "month/ui/CMeterHistoryDlg.h"

#include "controls/CHoverButton.h"
#include "month/ui/MeterHistoryDlgControls.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

using namespace MeterHistoryDlgControls;
using Month::Meter;

namespace {

// One colour per meter, indexed by the meter's number, so the list must keep exactly kMeterCount
// entries in meter order.
const QColor kMeterColours[Month::kMeterCount] = {QColor(0x1f, 0x6f, 0xc5), QColor(0xe0, 0x7b, 0x00),
                                                  QColor(0xc8, 0x2a, 0x2a)};

// Use is stored in thousandths of a unit: 12500 becomes 12.5.
double UsedValue(qint64 thousandths)
{
    return double(thousandths) / 1000.0;
}

QString UsedText(qint64 thousandths)
{
    // 'g' with 15 significant digits drops trailing zeros, so 12500 thousandths reads "12.5", not
    // "12.500000".
    return QString::number(UsedValue(thousandths), 'g', 15);
}

QString HintText()
{
    return QStringLiteral("鼠标指向一个点，可看到它来自哪张收据。");
}

} // namespace

CMeterHistoryDlg::CMeterHistoryDlg(CDatabase& db, const QString& address, const Month::YearMonth& lastMonth,
                                   QWidget* parent)
    : QDialog(parent)
    , m_first(lastMonth.Plus(-(kMonths - 1)))
{
    setObjectName(QString::number(IdDialog));
    setWindowTitle(QStringLiteral("用量曲线 - %1").arg(address));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    m_readings = Month::LoadMeterHistory(db, address, lastMonth, kMonths);
    m_captions = Month::MeterCaptions(db);

    m_chart = new QChart;
    m_chart->setTitle(QStringLiteral("%1 每月用量（%2 至 %3）").arg(address, m_first.Text(), lastMonth.Text()));
    m_chart->legend()->setAlignment(Qt::AlignBottom);

    // One category per month; a point sits in its month by the day it was read.
    auto* months = new QCategoryAxis;
    months->setStartValue(0);
    // Category i covers x from i to i + 1; append takes the upper end, so each month's label is
    // centred over its own unit of x.
    for (int i = 0; i < kMonths; ++i) {
        const Month::YearMonth m = m_first.Plus(i);
        months->append(QStringLiteral("%1-%2").arg(m.year).arg(m.month, 2, 10, QLatin1Char('0')), i + 1);
    }
    months->setRange(0, kMonths);
    months->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    months->setLabelsAngle(-90);
    months->setGridLineVisible(false);
    m_chart->addAxis(months, Qt::AlignBottom);

    // The units are in the legend ("水(吨)"); a rotated title reads badly in Chinese.
    auto* amounts = new QValueAxis;
    amounts->setLabelFormat(QStringLiteral("%g"));
    m_chart->addAxis(amounts, Qt::AlignLeft);

    // Both bounds start at zero, so the value axis always includes zero even when every use is
    // positive.
    double low = 0, high = 0;
    for (int meter = 0; meter < Month::kMeterCount; ++meter) {
        auto* series = new QLineSeries;
        series->setName(m_captions[meter]);
        for (int k = 0; k < m_readings.size(); ++k) {
            const Month::MeterReading& r = m_readings.at(k);
            if (!r.used[meter])
                continue;
            // Month offset plus where in the month the receipt was issued: day 15 of a 30-day
            // month, 3 months after m_first, gives 3 + 14.5/30 ≈ 3.48. Subtracting 0.5 keeps day 1
            // off the month's left edge and the last day short of the next month.
            const double x = (r.month.Index() - m_first.Index()) + (r.issued.day() - 0.5) / r.issued.daysInMonth();
            const double y = UsedValue(*r.used[meter]);
            series->append(x, y);
            // Grows in step with series->append, so point n of this line was made from reading
            // m_pointReading[meter][n].
            m_pointReading[meter] << k;
            low = std::min(low, y);
            high = std::max(high, y);
        }
        if (series->count() == 0) {
            delete series; // a meter no receipt read draws no line
            continue;
        }
        QPen pen(kMeterColours[meter]);
        pen.setWidthF(2);
        series->setPen(pen);
        series->setPointsVisible(true);
        m_chart->addSeries(series);
        series->attachAxis(months);
        series->attachAxis(amounts);
        m_series[meter] = series;
        connect(series, &QLineSeries::hovered, this,
                [this, meter](const QPointF& point, bool state) { OnHovered(Meter(meter), point, state); });
    }
    // With headroom, the top is 10% above the highest use; if nothing rose above low (all zero, or
    // no readings), the range is low to low + 10 so the axis is never empty.
    amounts->setRange(low, high > low ? high * 1.1 : low + 10);
    amounts->applyNiceNumbers();

    auto* root = new QVBoxLayout(this);
    auto* view = new QChartView(m_chart, this);
    view->setObjectName(QString::number(IdChart));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(760, 440);
    root->addWidget(view, 1);

    m_pointText = new QLabel(this);
    m_pointText->setObjectName(QString::number(IdPointText));
    // No readings at all means no series were added, so the label says so instead of giving the
    // hover hint.
    m_pointText->setText(m_readings.isEmpty() ? QStringLiteral("这个房间在这%1个月里没有带读数的收据。").arg(kMonths)
                                              : HintText());
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pointText, 1);
    auto* close = new CHoverButton(QStringLiteral("关闭"), this);
    close->setObjectName(QString::number(IdCloseButton));
    close->setAutoDefault(false);
    close->setMinimumSize(90, 28);
    bottom->addWidget(close);
    root->addLayout(bottom);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
}

// Empty for an index outside the line; otherwise the index goes through m_pointReading to the
// reading. The dereference of used[meter] relies on a point existing only where that reading had a
// value for this meter.
QString CMeterHistoryDlg::PointText(Meter meter, int index) const
{
    const QList<int>& behind = m_pointReading[meter];
    if (index < 0 || index >= behind.size())
        return {};
    const Month::MeterReading& r = m_readings.at(behind.at(index));
    return QStringLiteral("%1 收据 № %2（%3开）：%4 %5")
        .arg(r.month.Text(), r.number, r.issued.toString(QStringLiteral("yyyy-MM-dd")), m_captions[meter],
             UsedText(*r.used[meter]));
}

void CMeterHistoryDlg::OnHovered(Meter meter, const QPointF& point, bool state)
{
    QLineSeries* series = m_series[meter];
    // Leaving a point, or a meter without a line, restores the hint and hides the tooltip.
    if (!state || !series || series->count() == 0) {
        m_pointText->setText(HintText());
        QToolTip::hideText();
        return;
    }
    // The point nearest to where the mouse meets the line.
    int nearest = 0;
    for (int i = 1; i < series->count(); ++i) {
        if (std::abs(series->at(i).x() - point.x()) < std::abs(series->at(nearest).x() - point.x()))
            nearest = i;
    }
    const QString text = PointText(meter, nearest);
    m_pointText->setText(text);
    QToolTip::showText(QCursor::pos(), text, this);
}
