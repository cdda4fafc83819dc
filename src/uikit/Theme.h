#pragma once

#include <QColor>
#include <QProxyStyle>
#include <QString>

class QApplication;
class QObject;

namespace solvanta {

class DarkModeContrastFilter;

// Switches the whole application between the light and the dark theme:
// style, font, palette, global style sheet and the contrast filter.
void applyTheme(QApplication *app, bool dark);
QString buildGlobalStyleSheet(bool dark);
QString comboChevronImagePath(bool dark);

// The theme last applied (light before the first applyTheme call).
bool isDarkTheme();
// The contrast filter installed by the first applyTheme call, or null.
DarkModeContrastFilter *themeContrastFilter();

QColor themeTextColor();
QColor themeSecondaryTextColor();
QColor themeCardColor();
QColor themeSubtleSurfaceColor();
QColor themeBorderColor();
QColor themeAccentColor();

// Fusion with wider push buttons, no etched text and no mnemonic underlines.
class NativeHarmonizedStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit NativeHarmonizedStyle(QStyle *base);
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};

namespace detail {
// The accent taken from the platform's highlight colour.
QColor accentFromHighlight(const QColor &highlight);
// Forgets the fixed accent, so tests can replay the first applyTheme.
void resetThemeAccentForTests();
} // namespace detail

} // namespace solvanta
