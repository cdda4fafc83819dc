#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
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
// room; where it has not (a desk's long title on a laptop) it goes on two
// lines, broken between words, and only a second line still too long ends in
// an ellipsis; it never pushes the bar's buttons out of the window. A title
// is shown whole at once and laid out once the bar has given it its width;
// one of a page's few words always has room.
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
        const QString shown = shownTitle(m_full, fontMetrics(), qMax(0, contentsRect().width()));
        if (shown != text()) setText(shown);
    }
    QString m_full;

public:
    // `title` as the bar shows it in `width` pixels: whole on one line, else
    // its words on two lines, the second shortened only when it must be.
    static QString shownTitle(const QString &title, const QFontMetrics &metrics, int width)
    {
        if (metrics.horizontalAdvance(title) <= width) return title;
        const QStringList words = title.split(QLatin1Char(' '));
        QString first;
        int taken = 0;
        for (; taken < words.size(); ++taken) {
            const QString longer = first.isEmpty() ? words.at(taken) : first + QLatin1Char(' ') + words.at(taken);
            if (metrics.horizontalAdvance(longer) > width) break;
            first = longer;
        }
        if (taken == 0 || taken == words.size()) return metrics.elidedText(title, Qt::ElideRight, width);
        return first + QLatin1Char('\n') +
               metrics.elidedText(words.mid(taken).join(QLatin1Char(' ')), Qt::ElideRight, width);
    }
};

} // namespace solvanta
