/*
 * Loads the icon and interface fonts, then draws single code points of the icon font as pixmaps,
 * icons, badges and status pills. The chosen family names sit in one shared state that
 * registerBundledFonts fills on first use, and asking for a family or an icon font triggers it.
 * Drawing runs from iconFont through glyphPixmap to the icon and label builders. A pill is found
 * again later by the object names given when it was built, so builder and fitter must agree on
 * them.
 */
#include "uikit/Glyphs.h"

#include "uikit/Theme.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QHash>
#include <QPainter>
#include <QPointer>

namespace solvanta {

namespace {

// The families are meaningful only once registered is true; read them through uiFontFamily and
// iconFontFamily, which see to that.
struct FontState {
    bool registered = false;
    QString uiFamily;
    QString iconFamily;
};

FontState &fontState()
{
    static FontState state;
    return state;
}

// Gives the first family of the font at path, or an empty string when it cannot be loaded; callers
// test for empty.
QString registerFontResource(const QString &path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

} // namespace

namespace detail {

// A named system family wins unless it is monospaced, serif or the bare alias Sans. "Noto Sans" is
// kept as it is, while "Noto Sans Mono" goes on to the candidates.
QString chooseInterfaceFamily(const QString &systemFamily, const QString &builtInFamily,
                              const QStringList &installedFamilies)
{
    const QString system = systemFamily.trimmed();
    if (!system.isEmpty() && !system.contains(QLatin1String("Mono"), Qt::CaseInsensitive) &&
        !system.contains(QLatin1String("Serif"), Qt::CaseInsensitive) &&
        system.compare(QLatin1String("Sans"), Qt::CaseInsensitive) != 0)
        return system;

    static const char *const candidates[] = {"Inter",  "Ubuntu", "Cantarell", "Noto Sans",
                                             "IBM Plex Sans", "Roboto", "Open Sans"};
    // The candidate order decides, not the installed order: with Roboto listed before Ubuntu,
    // Ubuntu is still chosen. The installed spelling is returned.
    for (const char *candidate : candidates) {
        for (const QString &installed : installedFamilies) {
            if (installed.compare(QLatin1String(candidate), Qt::CaseInsensitive) == 0)
                return installed;
        }
    }
    // With no candidate installed, even a system family passed over above is preferred to the
    // built-in one.
    if (!system.isEmpty())
        return system;
    if (!builtInFamily.isEmpty())
        return builtInFamily;
    return QStringLiteral("Sans-Serif");
}

} // namespace detail

void registerBundledFonts()
{
    FontState &state = fontState();
    if (state.registered)
        return;
    // Set before loading, so a font that fails to load is not tried again on each call.
    state.registered = true;

    // Loaded before the installed families are listed, so that the list includes it.
    const QString builtIn = registerFontResource(QString::fromLatin1(kBuiltInUiFontResource));
    const QString system = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().trimmed();
    const QStringList installed = QFontDatabase::families();
    state.uiFamily = detail::chooseInterfaceFamily(system, builtIn, installed);
    // Left to the system, Arabic took the first font it found with the
    // letters, whichever that was; the interface's own fallback is named.
    const QString arabic = QString::fromLatin1(kArabicFallbackFamily);
    if (installed.contains(arabic, Qt::CaseInsensitive))
        for (const QString &family : {state.uiFamily, builtIn, QStringLiteral("Inter")})
            if (!family.isEmpty() && !QFont::substitutes(family).contains(arabic))
                QFont::insertSubstitution(family, arabic);

    state.iconFamily = registerFontResource(QString::fromLatin1(kIconFontResource));
    // The resource did not load: name the family anyway, in case the system has it installed.
    if (state.iconFamily.isEmpty())
        state.iconFamily = QStringLiteral("Font Awesome 6 Free");
}

QString uiFontFamily()
{
    registerBundledFonts();
    return fontState().uiFamily;
}

QString iconFontFamily()
{
    registerBundledFonts();
    return fontState().iconFamily;
}

QFont iconFont(int pixelSize)
{
    QFont font(iconFontFamily());
    // Qt accepts only pixel sizes above zero.
    font.setPixelSize(qMax(1, pixelSize));
    font.setWeight(QFont::Black);
    // Without font merging, a code point the icon font lacks is not borrowed from some other font.
    font.setStyleStrategy(
        QFont::StyleStrategy(QFont::PreferQuality | QFont::PreferAntialias | QFont::NoFontMerging));
    return font;
}

QPixmap glyphPixmap(int codePoint, const QColor &color, int pixelSize, double devicePixelRatio)
{
    // The side is in device pixels: size 12 at ratio 2.0 gives 24. Once the ratio is set on the
    // pixmap, the painter works in logical units, which is why the text rectangle below uses the
    // plain pixelSize.
    const int side = qMax(8, int(pixelSize * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The font is a little smaller than the box, leaving room around the glyph: 15 gives 12.
    painter.setFont(iconFont(int(pixelSize * 0.84)));
    painter.setPen(color);
    // Passed as UCS-4, so code points above 0xFFFF work too.
    const char32_t ucs4 = char32_t(codePoint);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, QString::fromUcs4(&ucs4, 1));
    return pixmap;
}

QIcon glyphIcon(int codePoint, const QColor &color, int pixelSize)
{
    // A window or desk draws the same few glyphs whenever it is built (each
    // input's and button's): each is drawn once and shared. The icons go with
    // the application, as its pixmaps must.
    struct Drawn : QObject {
        using QObject::QObject;
        QHash<quint64, QIcon> icons;
    };
    // Becomes null when the application object deletes its child, so a later call never touches a
    // dead cache.
    static QPointer<Drawn> drawn;
    // The key packs 32 bits of colour, 21 of code point and 11 of size. Values outside those
    // widths would overlap and return another glyph's icon, so they are drawn afresh and not kept.
    const bool keyed = codePoint >= 0 && codePoint < 0x200000 && pixelSize >= 0 && pixelSize < 0x800;
    const quint64 key = (quint64(color.rgba()) << 32) | (quint64(codePoint) << 11) | quint64(pixelSize);
    if (keyed && !drawn && QCoreApplication::instance()) drawn = new Drawn(QCoreApplication::instance());
    if (keyed && drawn) {
        const auto kept = drawn->icons.constFind(key);
        if (kept != drawn->icons.constEnd()) return *kept;
    }
    QIcon icon;
    // Drawn at both ratios, so a high-density screen gets a sharp picture: size 15 gives 15 and 30
    // pixels.
    icon.addPixmap(glyphPixmap(codePoint, color, pixelSize, 1.0), QIcon::Normal, QIcon::Off);
    icon.addPixmap(glyphPixmap(codePoint, color, pixelSize, 2.0), QIcon::Normal, QIcon::Off);
    if (keyed && drawn) drawn->icons.insert(key, icon);
    return icon;
}

void addLineEditGlyph(QLineEdit *lineEdit, int codePoint, const QColor &color)
{
    if (!lineEdit)
        return;
    QColor glyphColor = color;
    // The muted greys are too faint inside an input: the theme's secondary text
    // colour reads on the light field and on the dark one alike.
    if (glyphColor == QColor(QStringLiteral("#94A3B8")) || glyphColor == QColor(QStringLiteral("#64748B")))
        glyphColor = themeSecondaryTextColor();
    // The line edit owns the action, which goes when it does.
    auto *action = new QAction(glyphIcon(codePoint, glyphColor, 15), QString(), lineEdit);
    lineEdit->addAction(action, QLineEdit::LeadingPosition);
}

QLabel *createInlineGlyphIcon(int codePoint, const QString &colorHex, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("InlineGlyphIcon"));
    // Three pixels of room around the glyph, but never under 14: size 15 gives 18, size 10 gives
    // 14.
    const int side = qMax(size + 3, 14);
    label->setFixedSize(side, side);
    label->setAlignment(Qt::AlignCenter);
    QColor color(colorHex);
    // Light colours are darkened a little to stand out.
    if (color.lightness() > 135)
        color = color.darker(118);
    label->setPixmap(glyphPixmap(codePoint, color, size, 2.0));
    label->setStyleSheet(QStringLiteral("QLabel#InlineGlyphIcon { background: transparent; border: none; }"));
    return label;
}

QLabel *createIconBadge(int codePoint, const QString &color, int boxSize, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("IconBadgeBox"));
    label->setFixedSize(boxSize, boxSize);
    label->setAlignment(Qt::AlignCenter);
    // The fill and border keep the given colour, mostly transparent; only the glyph is darkened
    // when that colour is light.
    const QColor base(color);
    const QColor glyphColor = base.lightness() > 120 ? base.darker(118) : base;
    // Half the box, but at least 15: a box of 40 gets a glyph of 20, a box of 28 one of 15.
    label->setPixmap(glyphPixmap(codePoint, glyphColor, qMax(15, int(boxSize * 0.5)), 2.0));
    const QString background =
        QStringLiteral("rgba(%1, %2, %3, 30)").arg(base.red()).arg(base.green()).arg(base.blue());
    const int radius = boxSize >= 33 ? boxSize / 3 : 10;
    label->setStyleSheet(QStringLiteral("QLabel#IconBadgeBox { background-color: %1; border-radius: %2px; "
                                        "border: 1.5px solid rgba(%3, %4, %5, 95); }")
                             .arg(background)
                             .arg(radius)
                             .arg(base.red())
                             .arg(base.green())
                             .arg(base.blue()));
    return label;
}

namespace {

// Shared by the pill's label and its measurement. The size and weight must stay in step with the
// label's style sheet, or the measured width is wrong.
QFont pillFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraBold);
    return font;
}

} // namespace

// Builds a transparent wrapper, a coloured body inside it, and in that an optional glyph and the
// text. A code point of 0 means no glyph.
QWidget *createStatusPill(const QString &text, const QString &textColor, const QString &backgroundColor,
                          int codePoint, QWidget *parent)
{
    auto *wrap = new QWidget(parent);
    wrap->setObjectName(QStringLiteral("PillWrap"));
    wrap->setStyleSheet(QStringLiteral("QWidget#PillWrap { background: transparent; }"));
    auto *wrapLayout = new QHBoxLayout(wrap);
    wrapLayout->setContentsMargins(8, 2, 8, 2);
    wrapLayout->setSpacing(0);
    wrapLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const QColor fg(textColor);
    auto *body = new QWidget(wrap);
    body->setObjectName(QStringLiteral("PillBody"));
    body->setAttribute(Qt::WA_StyledBackground, true);
    body->setStyleSheet(QStringLiteral("QWidget#PillBody { background-color: %1; border-radius: 12px; "
                                       "border: 1px solid rgba(%2, %3, %4, 95); }")
                            .arg(backgroundColor)
                            .arg(fg.red())
                            .arg(fg.green())
                            .arg(fg.blue()));
    auto *bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(10, 0, 11, 0);
    bodyLayout->setSpacing(5);

    if (codePoint != 0) {
        auto *glyph = new QLabel(body);
        glyph->setFixedSize(13, 13);
        glyph->setAlignment(Qt::AlignCenter);
        glyph->setPixmap(glyphPixmap(codePoint, fg, 12, 2.0));
        glyph->setStyleSheet(QStringLiteral("QLabel { background: transparent; border: none; }"));
        bodyLayout->addWidget(glyph, 0, Qt::AlignVCenter);
    }

    auto *label = new QLabel(text, body);
    label->setObjectName(QStringLiteral("PillText"));
    label->setFont(pillFont());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; font-weight: 800; "
                                        "background: transparent; border: none; }")
                             .arg(textColor));
    bodyLayout->addWidget(label, 0, Qt::AlignVCenter);
    // Tells fitStatusPill whether to leave room for the glyph, so it must be set before that call.
    body->setProperty("sd_pill_glyph", codePoint != 0);
    wrapLayout->addWidget(body, 0, Qt::AlignVCenter);
    fitStatusPill(wrap);
    return wrap;
}

void fitStatusPill(QWidget *pill)
{
    if (!pill || pill->objectName() != QLatin1String("PillWrap")) return;
    auto *body = pill->findChild<QWidget *>(QStringLiteral("PillBody"), Qt::FindDirectChildrenOnly);
    auto *label =
        body ? body->findChild<QLabel *>(QStringLiteral("PillText"), Qt::FindDirectChildrenOnly) : nullptr;
    // Also covers a missing body; nothing has been resized yet.
    if (!label) return;
    const int w = QFontMetrics(pillFont()).horizontalAdvance(label->text()) + 8;
    label->setMinimumWidth(w);
    // The difference of 18 is the glyph's 13 plus the spacing of 5. A text 40 wide gives w 48;
    // with a glyph k is 76, the body 89 and the pill 105, and without one 58, 71 and 87.
    const int k = w + (body->property("sd_pill_glyph").toBool() ? 28 : 10);
    body->setFixedSize(k + 13, 24);
    // The body's width plus the wrapper's margins of 8 on each side; the height is 24 plus 2 above
    // and below.
    pill->setMinimumSize(k + 29, 28);
}

} // namespace solvanta
