#pragma once

#include <QLabel>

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

} // namespace solvanta
