// The overview's seven-day sales chart, painted by hand: a bar and a point per
// day, a smoothed line with a shaded area under it, a five-line value axis and
// the day labels; hovering a day's column shows its amount.
#pragma once

#include "records/BusinessFigures.h"

#include <QRectF>
#include <QWidget>

#include <vector>

namespace solvanta {

class RevenueChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit RevenueChartWidget(QWidget *parent = nullptr);

    void setData(const std::vector<DailyRevenuePoint> &points, const QString &currency);

    int hoveredIndex() const { return m_hovered; }
    const std::vector<DailyRevenuePoint> &points() const { return m_points; }

    // The plot's geometry for a widget of this size and these points.
    struct Geometry {
        double left = 60, top = 20, width = 10, height = 10, baseline = 30, scaleMax = 100, slot = 0, bar = 0;
        double centre(int day) const { return left + (day + 0.5) * slot; }
        double valueHeight(double amount) const { return amount / scaleMax * height; }
    };
    static Geometry geometryFor(const QSize &size, const std::vector<DailyRevenuePoint> &points);
    // A value-axis label: 1.2k, 2.4M, 75.
    static QString axisLabel(double value);
    // The tooltip box of a hovered day.
    QRectF tooltipRect(int day) const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString tooltipText(int day) const;
    QFont tooltipFont() const;

    std::vector<DailyRevenuePoint> m_points;
    QString m_currency = QStringLiteral("KES");
    int m_hovered = -1;
};

} // namespace solvanta
