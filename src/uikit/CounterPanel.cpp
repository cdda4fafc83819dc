/*
 * Builds a framed tile with a caption above a large value label. Both labels are children of the
 * frame, so the pointer handed out through valueOut is good only as long as the frame lives.
 */
#include "uikit/CounterPanel.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace solvanta {

QFrame *createCounterPanel(QWidget *parent, const QString &caption, QLabel **valueOut,
                           const QString &accentColor)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("SubtlePanel"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(2);
    auto *eyebrow = new QLabel(caption, frame);
    eyebrow->setObjectName(QStringLiteral("Eyebrow"));
    layout->addWidget(eyebrow);
    auto *value = new QLabel(QStringLiteral("0"), frame);
    // The accent goes into the style sheet as given, so it must be a colour in style sheet syntax.
    value->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 800; color: %1; background: transparent;")
            .arg(accentColor));
    layout->addWidget(value);
    if (valueOut) *valueOut = value;
    return frame;
}

} // namespace solvanta
