#pragma once
// One room's consumption of water, electricity and the third item over the
// last months, a line per meter and a point per receipt; the point under the
// mouse names its receipt.
#include "month/MeterHistory.h"

#include <QDialog>

class CDatabase;
class QChart;
class QLabel;
class QLineSeries;
class QPointF;

class CMeterHistoryDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMonths = 24;

    // The months up to lastMonth.
    CMeterHistoryDlg(CDatabase& db, const QString& address, const Month::YearMonth& lastMonth,
                     QWidget* parent = nullptr);

    QChart* chart() const { return m_chart; }
    // The line of a meter, or nullptr when no receipt of the months read it.
    QLineSeries* series(Month::Meter meter) const { return m_series[meter]; }
    // The readings behind the chart, oldest first.
    const QList<Month::MeterReading>& readings() const { return m_readings; }
    // The words for point index of the meter's line: month, receipt number, use.
    QString PointText(Month::Meter meter, int index) const;

private:
    void OnHovered(Month::Meter meter, const QPointF& point, bool state);

    Month::YearMonth m_first;
    QList<Month::MeterReading> m_readings;
    std::array<QString, Month::kMeterCount> m_captions;
    // Per meter, the reading behind each point of its line.
    std::array<QList<int>, Month::kMeterCount> m_pointReading;
    std::array<QLineSeries*, Month::kMeterCount> m_series{};
    QChart* m_chart = nullptr;
    QLabel* m_pointText = nullptr;
};
