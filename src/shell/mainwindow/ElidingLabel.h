#pragma once

#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace solvanta {

// A one-line label for the narrow user dock: a text too long for its width
// ends in an ellipsis and shows whole in the tool tip (the property
// "sd_elides" says so to whoever measures the window's texts).
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(QWidget *parent = nullptr) : QLabel(parent) { setProperty("sd_elides", true); }
    void setFullText(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        elide();
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide() { setText(fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(0, width()))); }
    QString m_full;
};

// The title of the top bar: as wide as its whole text where the bar has the
// room, shortened with an ellipsis where it has not (a desk's long title on
// a laptop), never pushing the bar's buttons out of the window. A title is
// shown whole at once and shortened once the bar has laid it out; one of a
// page's few words always has room.
class TitleLabel : public QLabel {
public:
    using QLabel::QLabel;
    void setTitle(const QString &text)
    {
        m_full = text;
        setToolTip(text);
        setText(text);
        QTimer::singleShot(0, this, [this] { elide(); });
    }
    QString title() const { return m_full; }
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        return {fontMetrics().horizontalAdvance(m_full) + m.left() + m.right() + 2 * margin() + 2,
                QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        constexpr int kAlwaysShown = 220;
        return {std::min(sizeHint().width(), kAlwaysShown), QLabel::minimumSizeHint().height()};
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    void elide()
    {
        const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, qMax(0, contentsRect().width()));
        if (shown != text()) setText(shown);
    }
    QString m_full;
};

} // namespace solvanta
