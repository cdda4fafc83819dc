/*
 * Paints a revenue chart from the points and currency that setData() stores, and tracks which
 * day's column the mouse is over. Painting, the tooltip box and the hit test all take their
 * coordinates from geometryFor(), so a change of margin or scale there moves them together. Mouse
 * events only change the hovered index and ask for a repaint; paintEvent() then draws from the
 * back to the front: grid, bars and labels, area, line, dots and tooltip.
 */
#include "pages/dashboard/RevenueChartWidget.h"

#include "uikit/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace solvanta {

namespace {

constexpr double kLeft = 60;
constexpr double kTop = 20;

QColor withAlpha(const char *hex, int alpha)
{
    QColor c(QString::fromLatin1(hex));
    c.setAlpha(alpha);
    return c;
}

QPen pen(const QColor &color, double width, Qt::PenStyle style = Qt::SolidLine,
         Qt::PenCapStyle cap = Qt::SquareCap, Qt::PenJoinStyle join = Qt::BevelJoin)
{
    QPen p(color, width, style, cap, join);
    return p;
}

} // namespace

RevenueChartWidget::RevenueChartWidget(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(185);
    // Without tracking, Qt sends move events only while a mouse button is held, and plain hovering
    // would show nothing.
    setAttribute(Qt::WA_MouseTracking);
}

void RevenueChartWidget::setData(const std::vector<DailyRevenuePoint> &points, const QString &currency)
{
    m_points = points;
    m_currency = currency;
    // A hovered day survives new data as long as its index still exists; otherwise it is dropped,
    // since tooltipText() would read past the end.
    if (m_hovered >= int(m_points.size())) m_hovered = -1;
    update();
}

RevenueChartWidget::Geometry RevenueChartWidget::geometryFor(const QSize &size,
                                                             const std::vector<DailyRevenuePoint> &points)
{
    Geometry g;
    g.left = kLeft;
    g.top = kTop;
    // The 80 is the left margin of 60 plus 20 on the right; the 50 is 20 on top plus 30 below for
    // the day labels. A 640 by 250 widget gets a 560 by 200 plot with its baseline at 220.
    g.width = std::max(10.0, size.width() - 80.0);
    g.height = std::max(10.0, size.height() - 50.0);
    g.baseline = g.top + g.height;
    // The floor of 100 keeps valueHeight() from dividing by zero when no day has sales. The factor
    // 1.18 leaves headroom: a best day of 1000 makes the scale 1180, so its bar takes about 85% of
    // the height.
    g.scaleMax = 100;
    for (const DailyRevenuePoint &p : points)
        g.scaleMax = std::max(g.scaleMax, 1.18 * p.revenue);
    // Seven points on a 560 wide plot give slots of 80 and bars of 33.6. With fewer points the cap
    // of 34 stops the bars from growing into blocks.
    g.slot = points.empty() ? 0 : g.width / double(points.size());
    g.bar = std::min(0.42 * g.slot, 34.0);
    return g;
}

QString RevenueChartWidget::axisLabel(double v)
{
    // The C locale keeps a dot as the decimal sign and no group separators: 1180 becomes "1.2k".
    const QLocale c = QLocale::c();
    if (v >= 1000000) return c.toString(v / 1000000.0, 'f', 1) + QLatin1Char('M');
    if (v >= 1000) return c.toString(v / 1000.0, 'f', 1) + QLatin1Char('k');
    return c.toString(v, 'f', 0);
}

QString RevenueChartWidget::tooltipText(int day) const
{
    // The index is not checked here, so callers pass only a day that exists.
    const QLocale english(QLocale::English);
    return QStringLiteral("%1  •  %2 %3")
        .arg(m_points[std::size_t(day)].day, m_currency,
             english.toString(m_points[std::size_t(day)].revenue, 'f', 2));
}

QFont RevenueChartWidget::tooltipFont() const
{
    // Measuring and painting share this font; with two different ones the text would not fit the
    // box measured for it.
    QFont f = font();
    f.setPixelSize(12);
    f.setWeight(QFont::Bold);
    return f;
}

QRectF RevenueChartWidget::tooltipRect(int day) const
{
    if (day < 0 || day >= int(m_points.size())) return {};
    const Geometry g = geometryFor(size(), m_points);
    const double px = g.centre(day);
    const double py = g.baseline - g.valueHeight(m_points[std::size_t(day)].revenue);
    // The extra 22 leaves 11 on either side of the text.
    const double w = QFontMetricsF(tooltipFont()).horizontalAdvance(tooltipText(day)) + 22;
    const double h = 28;
    // Centres the box on the day and holds it inside the plot. The right limit is applied last, so
    // a box wider than the plot ends at its right edge and sticks out on the left.
    const double x = std::min(g.left + g.width - w, std::max(g.left, px - w / 2));
    double y = py - 40;
    // Normally the 28 high box ends 12 above the point. For a point less than 44 from the widget's
    // top it would leave the view, so it goes 14 below instead.
    if (y < 4) y = py + 14;
    return QRectF(x, y, w, h);
}

void RevenueChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    // With no points the slot is 0, and the division below needs a real width.
    if (m_points.empty()) return;
    const Geometry g = geometryFor(size(), m_points);
    const double x = event->position().x() - kLeft;
    int candidate = -1;
    if (x >= 0 && x <= g.width) {
        candidate = int(std::floor(x / g.slot));
        // At the very right edge x equals the width, and the division gives one index past the
        // last day.
        if (candidate >= int(m_points.size())) candidate = -1;
    }
    // Repaints only when the column changes, not for each pixel the mouse moves.
    if (candidate != m_hovered) {
        m_hovered = candidate;
        update();
    }
}

void RevenueChartWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_hovered < 0) return;
    m_hovered = -1;
    update();
}

void RevenueChartWidget::paintEvent(QPaintEvent *)
{
    const bool dark = isDarkTheme();
    const QColor grid = dark ? withAlpha("#94A3B8", 38) : QColor(QStringLiteral("#CBD5E1"));
    const QColor label = QColor(dark ? QStringLiteral("#CBD5E1") : QStringLiteral("#334155"));
    const QColor hoveredLabel = QColor(dark ? QStringLiteral("#F8FAFC") : QStringLiteral("#0F172A"));
    const QColor lineColor(QStringLiteral("#10B981"));

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont base = font();
    base.setPixelSize(11);
    base.setWeight(QFont::DemiBold);
    p.setFont(base);

    const Geometry g = geometryFor(size(), m_points);
    // Quarters of the scale from the baseline up: a scale of 1180 is labelled 0, 295, 590, 885 and
    // 1.2k.
    for (int i = 0; i <= 4; ++i) {
        const double y = g.baseline - g.height * i / 4.0;
        p.setPen(pen(grid, 1, i == 0 ? Qt::SolidLine : Qt::DashLine));
        p.drawLine(QPointF(kLeft, y), QPointF(kLeft + g.width, y));
        p.setPen(label);
        p.drawText(QRectF(0, y - 10, 50, 20), Qt::AlignRight | Qt::AlignVCenter, axisLabel(g.scaleMax * i / 4.0));
    }
    // An empty chart still shows its grid; the path below needs at least one dot to start from.
    if (m_points.empty()) return;

    QVector<QPointF> dots;
    dots.reserve(int(m_points.size()));
    for (int j = 0; j < int(m_points.size()); ++j) {
        const bool hovered = j == m_hovered;
        const double cx = g.centre(j);
        const double vh = g.valueHeight(m_points[std::size_t(j)].revenue);
        // A day without sales keeps a 4 pixel stub so that its column can be seen, while its dot
        // stays at the true height.
        const double bh = vh > 4 ? vh : 4;
        const QRectF bar(cx - g.bar / 2, g.baseline - bh, g.bar, bh);
        QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
        fill.setColorAt(0, withAlpha("#6366F1", hovered ? (dark ? 150 : 120) : (dark ? 68 : 48)));
        fill.setColorAt(1, withAlpha("#6366F1", hovered ? 28 : 10));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(bar, 7, 7);
        dots.append(QPointF(cx, g.baseline - vh));
        QFont dayFont = base;
        dayFont.setWeight(hovered ? QFont::Bold : QFont::DemiBold);
        p.setFont(dayFont);
        p.setPen(hovered ? hoveredLabel : label);
        p.drawText(QRectF(cx - g.slot / 2, g.baseline + 4, g.slot, 22), Qt::AlignCenter,
                   m_points[std::size_t(j)].day);
    }
    p.setFont(base);

    QPainterPath line(dots.front());
    for (int i = 1; i < dots.size(); ++i) {
        const QPointF p0 = dots[i - 1], p1 = dots[i];
        // The control points lie level with their ends, so the curve is flat at each dot and never
        // rises above or falls below the two days it joins. Slots of 80 give a reach of 35.2.
        const double d = 0.44 * (p1.x() - p0.x());
        line.cubicTo(QPointF(p0.x() + d, p0.y()), QPointF(p1.x() - d, p1.y()), p1);
    }
    // A copy is closed down to the baseline; the line itself stays open, or its stroke would run
    // round the area too.
    QPainterPath area = line;
    area.lineTo(dots.back().x(), g.baseline);
    area.lineTo(dots.front().x(), g.baseline);
    area.closeSubpath();
    QLinearGradient areaFill(QPointF(0, kTop), QPointF(0, g.baseline));
    areaFill.setColorAt(0, withAlpha("#10B981", dark ? 76 : 58));
    areaFill.setColorAt(1, withAlpha("#10B981", 0));
    p.setPen(Qt::NoPen);
    p.setBrush(areaFill);
    p.drawPath(area);
    // drawPath() also fills with the current brush, so the brush must go before the line is
    // stroked.
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(lineColor, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(line);

    const QColor outline(dark ? QStringLiteral("#111726") : QStringLiteral("#FFFFFF"));
    for (int j = 0; j < dots.size(); ++j) {
        const QPointF at = dots[j];
        const bool hovered = j == m_hovered;
        if (hovered) {
            p.setPen(pen(withAlpha("#6366F1", 90), 1.2, Qt::DashLine));
            p.drawLine(QPointF(at.x(), kTop), QPointF(at.x(), g.baseline));
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha("#10B981", 55));
            p.drawEllipse(at, 9, 9);
        }
        // Set again for each dot, because the hover marks before it change both pen and brush.
        p.setPen(pen(outline, 2.2));
        p.setBrush(lineColor);
        const double r = hovered ? 5.5 : 4.2;
        p.drawEllipse(at, r, r);
    }

    // Drawn last so that no dot or line covers the box.
    if (m_hovered >= 0 && m_hovered < int(m_points.size())) {
        const QRectF box = tooltipRect(m_hovered);
        p.setFont(tooltipFont());
        QColor border(Qt::white);
        border.setAlpha(28);
        p.setPen(pen(border, 1));
        p.setBrush(withAlpha("#0F172A", 238));
        p.drawRoundedRect(box, 8, 8);
        p.setPen(QColor(QStringLiteral("#F8FAFC")));
        p.drawText(box, Qt::AlignCenter, tooltipText(m_hovered));
    }
}

} // namespace solvanta
