// A one-line label that, when its text does not fit, gives way with an
// ellipsis (at its end, or in its middle so both ends stay) instead of
// cutting a word off at the edge.
#pragma once

#include <QLabel>
#include <QPainter>
#include <QStyle>

namespace solvanta {

class EllipsisLabel : public QLabel {
public:
    explicit EllipsisLabel(const QString &text, QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight)
        : QLabel(text, parent), m_mode(mode)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), m_mode, area.width()), foregroundRole());
    }

private:
    Qt::TextElideMode m_mode;
};

} // namespace solvanta
