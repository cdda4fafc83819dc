#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QWidget;

namespace solvanta {

// Resource paths of the two fonts compiled into the program. Inter is the
// built-in interface font (Debian ships no Adwaita Sans; Adwaita Sans is
// derived from Inter).
inline constexpr const char *kBuiltInUiFontResource = ":/fonts/Inter-Regular.otf";
inline constexpr const char *kIconFontResource = ":/fonts/fa-solid-900.ttf";
// Where Arabic letters come from: neither the interface family nor Inter has
// them (Debian's fonts-noto-core).
inline constexpr const char *kArabicFallbackFamily = "Noto Sans Arabic";

// Registers the built-in fonts and fixes the interface and icon families,
// once per process; every other function here calls it lazily. Text in the
// interface family (or in Inter) that it has no letters for is drawn in
// kArabicFallbackFamily when that is installed.
void registerBundledFonts();
QString uiFontFamily();
QString iconFontFamily();
QFont iconFont(int pixelSize);

QPixmap glyphPixmap(int codePoint, const QColor &color, int pixelSize, double devicePixelRatio);
QIcon glyphIcon(int codePoint, const QColor &color, int pixelSize);

void addLineEditGlyph(QLineEdit *lineEdit, int codePoint, const QColor &color);
QLabel *createInlineGlyphIcon(int codePoint, const QString &colorHex, int size, QWidget *parent);
QLabel *createIconBadge(int codePoint, const QString &color, int boxSize, QWidget *parent);
QWidget *createStatusPill(const QString &text, const QString &textColor, const QString &backgroundColor,
                          int codePoint, QWidget *parent);
// Sizes a status pill around the text its label shows now, after that text
// changed (a translated status is often longer than the English one). Any
// other widget is left alone.
void fitStatusPill(QWidget *pill);

namespace detail {
// The interface-family decision, apart from the font database so it can be
// checked with any set of installed families.
QString chooseInterfaceFamily(const QString &systemFamily, const QString &builtInFamily,
                              const QStringList &installedFamilies);
} // namespace detail

} // namespace solvanta
