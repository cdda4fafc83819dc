#pragma once

#include <QColor>
#include <QFont>
#include <QProxyStyle>
#include <QString>

class QApplication;
class QComboBox;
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

// The interface font: the interface family at 13 px. In a left-to-right
// interface Latin text is set from the font's own advances, which halves the
// time every label, field and table takes to measure and lay out; but Qt
// then leaves Arabic unshaped, its letters drawn apart. A right-to-left
// interface shapes every text.
QFont interfaceFont();
// Called by the language switch; the application font changes only when the
// direction does.
void setRightToLeftInterface(bool rightToLeft);
bool isRightToLeftInterface();

// Whether a text holds a right-to-left letter (Arabic, Hebrew, …) or a
// direction mark of its own.
bool holdsRightToLeft(const QString &text);
// `font` as right-to-left text is drawn in it: shaped, so that Arabic
// letters join, and without the letter spacing a style sheet may give a
// caption, which would pull the joined letters apart again.
QFont rightToLeftFont(QFont font);
// A list that shows every script whatever the interface's language (the
// language pickers, each language under its own name): its entries drawn
// shaped in a left-to-right interface as well.
void shapeEveryEntry(QComboBox *combo);

QColor themeTextColor();
QColor themeSecondaryTextColor();
QColor themeCardColor();
QColor themeSubtleSurfaceColor();
QColor themeBorderColor();
QColor themeAccentColor();

// Fusion with wider push buttons, no etched text and no mnemonic underlines;
// the captions it draws (labels, buttons, headings) in a right-to-left
// script in rightToLeftFont.
class NativeHarmonizedStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit NativeHarmonizedStyle(QStyle *base);
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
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
