/*
 * Lightens dark text colours in widgets' own style sheets and rich-text labels while the dark
 * theme is on. The event filter picks widgets as they are shown or restyled, adaptWidgetForTheme
 * takes their texts through adaptedValue, and the two patterns find the colours to judge. Dynamic
 * properties on each widget remember the original text and the last one written, so repeated
 * passes start from the original. The filter does nothing in light, so going back takes a call of
 * adaptWidgetTree with dark false.
 */
#include "uikit/ContrastFilter.h"

#include "uikit/Theme.h"

#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

namespace solvanta {

namespace {

const QRegularExpression &lightBackgroundPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(background(?:-color)?\s*:\s*(#[0-9a-fA-F]{3,6}|white)\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The lookbehind keeps background-color and border-color out. Hex of four or five digits matches
// too, but QColor rejects it and darkReadableColor hands it back unchanged.
const QRegularExpression &textColorPattern()
{
    static const QRegularExpression re(QStringLiteral(R"((?<![A-Za-z0-9_-])color\s*:\s*(#[0-9a-fA-F]{3,6})\b)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Runs from 0 for black to 255 for white, the scale of the limits 72, 145 and 180 below.
double luminance(const QColor &c) { return 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue(); }

// Stores the widget's own text beside it and returns the text to show:
// adapted in dark, the own text in light. `current` differing from the last
// adapted value means the page has set a new own text since.
QString adaptedValue(QObject *w, const QString &current, const char *origKey, const char *lastKey, bool dark)
{
    const QString last = w->property(lastKey).toString();
    if (!w->property(origKey).isValid() || current != last)
        w->setProperty(origKey, current);
    const QString own = w->property(origKey).toString();
    const QString target = dark ? adaptCssColorsForDark(own) : own;
    // Stored before the caller writes the target: setStyleSheet sends a StyleChange that comes
    // back through the filter, which then finds the current text equal to the last one and sets
    // nothing again.
    w->setProperty(lastKey, target);
    return target;
}

} // namespace

QString darkReadableColor(const QString &color)
{
    const QColor c(color);
    if (!c.isValid())
        return color;
    const double l = luminance(c);
    if (l >= 145.0)
        return color;
    const double s = c.hslSaturationF();
    // Near-greys become one of two fixed light greys: #333333 has luminance 51 and gives #F1F5F9,
    // while #475569 has about 83 at saturation 0.19 and gives #CBD5E1.
    if (s < 0.22)
        return l < 72.0 ? QStringLiteral("#F1F5F9") : QStringLiteral("#CBD5E1");
    double h = c.hslHueF();
    const double lightness = c.lightnessF();
    const double newS = qBound(0.58, s, 0.92);
    // The hue is kept and lightness is only ever raised. Blue to purple hues get the higher floor,
    // since blue adds little to luminance.
    double floor = (h >= 0.52 && h <= 0.84) ? 0.76 : 0.70;
    if (h < 0) {
        h = 0.6;
        floor = 0.76;
    }
    return QColor::fromHslF(float(h), float(newS), float(qMax(lightness, floor)), 1.0f)
        .name(QColor::HexRgb)
        .toUpper();
}

QString adaptCssColorsForDark(const QString &text)
{
    if (text.isEmpty())
        return text;
    // One light background anywhere leaves the whole text alone, since lightened text would fade
    // on it.
    auto backgrounds = lightBackgroundPattern().globalMatch(text);
    while (backgrounds.hasNext()) {
        const QString value = backgrounds.next().captured(1);
        if (value.compare(QLatin1String("white"), Qt::CaseInsensitive) == 0)
            return text;
        const QColor c(value);
        if (c.isValid() && luminance(c) >= 180.0)
            return text;
    }

    QString out;
    qsizetype copied = 0;
    bool replaced = false;
    auto colors = textColorPattern().globalMatch(text);
    while (colors.hasNext()) {
        const auto match = colors.next();
        const QString value = match.captured(1);
        const QString readable = darkReadableColor(value);
        if (readable.compare(value, Qt::CaseInsensitive) == 0)
            continue;
        if (!replaced)
            out.reserve(text.size());
        replaced = true;
        // Offsets count in the original text, not in out: for color:#333 the six characters before
        // the value are copied, #F1F5F9 is added and copying goes on at 10.
        out += QStringView(text).mid(copied, match.capturedStart(1) - copied);
        out += readable;
        copied = match.capturedEnd(1);
    }
    if (!replaced)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

void adaptWidgetForTheme(QObject *object, bool dark)
{
    auto *w = qobject_cast<QWidget *>(object);
    if (!w)
        return;
    const QString qss = w->styleSheet();
    if (!qss.isEmpty()) {
        const QString target = adaptedValue(w, qss, "sd_orig_qss", "sd_last_adapted_qss", dark);
        if (target != qss)
            w->setStyleSheet(target);
    }
    if (auto *label = qobject_cast<QLabel *>(w)) {
        const QString x = label->text();
        if (!x.isEmpty() && x.contains(QLatin1Char('<')) && x.contains(QLatin1String("color:"), Qt::CaseInsensitive) &&
            !x.contains(QLatin1String("<html"), Qt::CaseInsensitive)) {
            const QString target = adaptedValue(label, x, "sd_orig_html", "sd_last_adapted_html", dark);
            if (target != x)
                label->setText(target);
        }
    }
}

void adaptWidgetTree(QObject *root, bool dark)
{
    if (!root)
        return;
    adaptWidgetForTheme(root, dark);
    const auto children = root->findChildren<QWidget *>(QString(), Qt::FindChildrenRecursively);
    for (QWidget *child : children)
        adaptWidgetForTheme(child, dark);
}

DarkModeContrastFilter::DarkModeContrastFilter(QObject *parent) : QObject(parent) {}

bool DarkModeContrastFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (!isDarkTheme())
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::StyleChange)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (type == QEvent::StyleChange) {
        // Only the restyled widget is adapted here. A shown window covers its whole tree in one
        // pass, so other shown children are skipped, except labels.
        adaptWidgetForTheme(widget, true);
    } else if (widget->isWindow() || qobject_cast<QLabel *>(widget)) {
        adaptWidgetTree(widget, true);
    }
    return false;
}

} // namespace solvanta
