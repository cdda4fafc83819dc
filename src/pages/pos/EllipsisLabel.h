// A one-line label that, when its text does not fit, gives way with an
// ellipsis (at its end, or in its middle so both ends stay) instead of
// cutting a word off at the edge. A text made of parts (figures between
// separators) can give way a whole part at a time, so that no figure it
// still shows is cut.
#pragma once

#include <QLabel>
#include <QList>
#include <QPainter>
#include <QStringList>
#include <QStyle>

namespace solvanta {

class EllipsisLabel : public QLabel {
public:
    explicit EllipsisLabel(const QString &text, QWidget *parent = nullptr, Qt::TextElideMode mode = Qt::ElideRight)
        : QLabel(text, parent), m_mode(mode)
    {
    }

    // The text is read as parts between `separator`; where it does not fit,
    // the parts go in the order of `dropOrder` (their places, from 0) until
    // what is left fits. Only a last part too long by itself is elided.
    void giveWayByParts(const QString &separator, const QList<int> &dropOrder)
    {
        m_separator = separator;
        m_dropOrder = dropOrder;
        update();
    }

    // What the label draws in its present width.
    QString shownText() const
    {
        const int width = contentsRect().width();
        const QFontMetrics fm = fontMetrics();
        const QString whole = text();
        if (fm.horizontalAdvance(whole) <= width) return whole;
        if (!m_separator.isEmpty()) {
            const QStringList parts = whole.split(m_separator);
            QList<bool> kept(parts.size(), true);
            QString left = whole;
            for (int drop : m_dropOrder) {
                if (drop < 0 || drop >= parts.size()) continue;
                kept[drop] = false;
                QStringList shown;
                for (int i = 0; i < parts.size(); ++i)
                    if (kept[i]) shown << parts[i];
                left = shown.join(m_separator);
                if (fm.horizontalAdvance(left) <= width) return left;
            }
            return fm.elidedText(left, m_mode, width);
        }
        return fm.elidedText(whole, m_mode, width);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                              foregroundRole());
    }

private:
    Qt::TextElideMode m_mode;
    QString m_separator;
    QList<int> m_dropOrder;
};

} // namespace solvanta
