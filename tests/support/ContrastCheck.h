// Whether a person reads the texts of a window: every visible, enabled label
// and button text is measured on the window as drawn. The text's ink is what
// changes when the text alone is taken away; its ground is the commonest
// colour of the rest of the widget. The two must differ by a contrast ratio
// (as WCAG reckons it) of at least `least`. Each fault is one line naming the
// widget and both colours.
#pragma once

#include "ScreenFitCheck.h"

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <cmath>

namespace solvanta::test {

inline double relativeLuminance(QRgb c)
{
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

inline double contrastRatio(QRgb a, QRgb b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of `w`'s text as `top` draws it; 0 when its text changes
// nothing drawn (as when ink and ground are one colour).
// `ink` and `ground` are set to the colours measured.
inline double drawnTextContrast(QWidget *w, QWidget *top, QRgb *ink = nullptr, QRgb *ground = nullptr)
{
    auto *label = qobject_cast<QLabel *>(w);
    auto *button = qobject_cast<QAbstractButton *>(w);
    if (!label && !button) return 0;
    const QRect seen = w->visibleRegion().boundingRect();
    if (seen.isEmpty()) return 0;
    const QRect at(w->mapTo(top, seen.topLeft()), seen.size());
    const QImage with = top->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
    // Taken away without a turn of the event loop: nothing is laid out again.
    const QString text = label ? label->text() : button->text();
    const bool blocked = w->blockSignals(true);
    if (label) label->setText(QString());
    else button->setText(QString());
    const QImage without = top->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
    if (label) label->setText(text);
    else button->setText(text);
    w->blockSignals(blocked);
    if (with.size() != without.size()) return 0;
    QHash<QRgb, int> counts;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) == without.pixel(x, y)) ++counts[with.pixel(x, y) & 0xFFFFFF];
    QRgb commonest = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    double best = 0;
    QRgb strongest = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y)) continue;
            // Where no ground was left to see, the ground under the text is the one it replaced.
            const QRgb under = most >= 0 ? commonest : without.pixel(x, y) & 0xFFFFFF;
            const double ratio = contrastRatio(with.pixel(x, y), under);
            if (ratio > best) {
                best = ratio;
                strongest = with.pixel(x, y) & 0xFFFFFF;
            }
        }
    if (ink) *ink = strongest;
    if (ground) *ground = commonest;
    return best;
}

// Every visible, enabled text of `top` drawn with at least `least` contrast.
inline QStringList lowContrastFaults(QWidget *top, double least = 3.0)
{
    QStringList faults;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != top->window()) continue;
        auto *label = qobject_cast<QLabel *>(w);
        auto *button = qobject_cast<QAbstractButton *>(w);
        const QString text = label ? label->text() : button ? button->text() : QString();
        if (text.trimmed().isEmpty()) continue;
        QRgb ink = 0, ground = 0;
        const double ratio = drawnTextContrast(w, top, &ink, &ground);
        if (ratio >= least) continue;
        if (ratio == 0) {
            faults << nameOf(w) + QStringLiteral(": its text is not drawn apart from its ground");
            continue;
        }
        faults << QStringLiteral("%1: contrast %2:1 (%3 on %4)")
                      .arg(nameOf(w))
                      .arg(ratio, 0, 'f', 2)
                      .arg(QColor(ink).name(), QColor(ground).name());
    }
    return faults;
}

} // namespace solvanta::test
