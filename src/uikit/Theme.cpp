/*
 * Keeps one process-wide theme state and turns a light or dark choice into the application's
 * style, font, palette and style sheet. applyTheme drives it: the first call fixes the accent from
 * the platform palette, and each call then records the choice, installs the pieces and finally
 * adapts the windows already open. The colour getters and interfaceFont read the state when
 * called, so a colour a caller has stored does not follow a later switch. Right-to-left text is
 * handled apart from this: the proxy style looks at each string it draws and swaps in a shaped
 * font for that one draw.
 */
#include "uikit/Theme.h"

#include "uikit/ContrastFilter.h"
#include "uikit/Glyphs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QWidget>

namespace solvanta {

namespace {

// fontApplied and accentFixed record which one-time steps applyTheme has already taken; accent
// stays invalid until then. The QPointer turns null by itself when the filter is destroyed, so
// themeContrastFilter never returns a dangling pointer.
struct ThemeState {
    bool dark = false;
    bool rightToLeft = false;
    bool fontApplied = false;
    bool accentFixed = false;
    QColor accent;
    QPointer<DarkModeContrastFilter> filter;
};

// The state is built on first use, so a getter called before applyTheme finds the defaults: light,
// left-to-right, no accent.
ThemeState &themeState()
{
    static ThemeState state;
    return state;
}

// Takes colour names such as "#1D4ED8". The rgba(...) strings of the placeholder table are style
// sheet syntax that QColor does not parse, and must not be passed here.
QColor hex(const char *text) { return QColor(QString::fromLatin1(text)); }

QPalette buildPalette(bool dark)
{
    struct Role {
        QPalette::ColorRole role;
        const char *light;
        const char *dark;
    };
    static const Role roles[] = {
        {QPalette::Window, "#F8FAFC", "#0B1120"},          {QPalette::WindowText, "#090D16", "#F8FAFC"},
        {QPalette::Base, "#FFFFFF", "#1E293B"},            {QPalette::AlternateBase, "#F8FAFC", "#111827"},
        {QPalette::Text, "#090D16", "#F8FAFC"},            {QPalette::Button, "#FFFFFF", "#1E293B"},
        {QPalette::ButtonText, "#090D16", "#F8FAFC"},      {QPalette::Highlight, "#1D4ED8", "#2563EB"},
        {QPalette::HighlightedText, "#FFFFFF", "#FFFFFF"}, {QPalette::PlaceholderText, "#475569", "#94A3B8"},
        {QPalette::ToolTipBase, "#0F172A", "#0F172A"},     {QPalette::ToolTipText, "#FFFFFF", "#FFFFFF"},
    };
    QPalette palette;
    // QPalette::All gives the active, inactive and disabled groups the same colour, so the palette
    // alone does not dim a disabled widget. Roles absent from the table, such as Link, are left
    // unset.
    for (const Role &r : roles)
        palette.setColor(QPalette::All, r.role, hex(dark ? r.dark : r.light));
    return palette;
}

// Placeholder values, light then dark, in substitution order.
struct Placeholder {
    // A null light value marks an entry whose value is worked out when the sheet is built. Only
    // light is tested for null, so an entry that has a light value needs a dark one as well.
    const char *name;
    const char *light;
    const char *dark;
};

// The values are pasted into the sheet as plain text, so anything the style sheet syntax accepts
// as a colour can stand here.
const Placeholder kPlaceholders[] = {
    {"CANVAS_BG", "#F8FAFC", "#0B1120"},
    {"DIALOG_BG", "#FFFFFF", "#111827"},
    {"SURFACE_BG", "#FFFFFF", "#111827"},
    {"POPUP_BG", "#FFFFFF", "#1E293B"},
    {"SUBTLE_BG", "#F1F5F9", "#1E293B"},
    {"INPUT_BG", "#FFFFFF", "#0F172A"},
    {"BTN_BG", "#FFFFFF", "#1E293B"},
    {"SIDEBAR_BG", "#FFFFFF", "#0B1120"},
    {"SIDEBAR_BORDER", "#CBD5E1", "#1E293B"},
    {"SIDEBAR_CARD_BG", "#F8FAFC", "#152036"},
    {"SIDEBAR_CARD_BORDER", "#CBD5E1", "#263656"},
    {"SIDEBAR_TITLE_FG", "#090D16", "#F8FAFC"},
    {"SIDEBAR_ROLE_FG", "#1D4ED8", "#38BDF8"},
    {"SIDEBAR_MUTED_FG", "#334155", "#CBD5E1"},
    {"SIDEBAR_GROUP_FG", "#1D4ED8", "#7DD3FC"},
    {"SIDEBAR_BTN_BG", "#FFFFFF", "#1E293B"},
    {"BORDER", "#CBD5E1", "#28364F"},
    {"BORDER_STRONG", "#94A3B8", "#475569"},
    {"BORDER_SOFT", "#E2E8F0", "#1E293B"},
    {"TEXT_MAIN", "#090D16", "#F8FAFC"},
    {"TEXT_MUTED", "#334155", "#CBD5E1"},
    {"DISABLED_FG", "#475569", "#94A3B8"},
    {"DISABLED_BTN_BG", "#E2E8F0", "#1E293B"},
    {"PRIMARY_BG", "#1D4ED8", "#2563EB"},
    {"PRIMARY_BORDER", "#1E40AF", "#1D4ED8"},
    {"PRIMARY_HOVER", "#1E40AF", "#1D4ED8"},
    {"HOVER_BG", "#EFF6FF", "#26354D"},
    {"HOVER_FG", "#1D4ED8", "#FFFFFF"},
    {"TABLE_HDR_BG", "#F1F5F9", "#1E293B"},
    {"TABLE_HDR_FG", "#0F172A", "#F8FAFC"},
    {"TABLE_ALT_BG", "#F8FAFC", "#151F32"},
    {"TABLE_SEL_BG", "#DBEAFE", "#1E3A8A"},
    {"TABLE_SEL_FG", "#090D16", "#FFFFFF"},
    {"DANGER_SOFT", "#FFF1F2", "rgba(225, 29, 72, 0.22)"},
    {"DANGER_FG", "#BE123C", "#FDA4AF"},
    {"DANGER_BORDER", "#FDA4AF", "#E11D48"},
    {"MOD_STRIP_FG", "#334155", "#E2E8F0"},
    {"MOD_STRIP_BG", "rgba(148, 163, 184, 0.14)", "rgba(148, 163, 184, 0.16)"},
    {"MOD_STRIP_BORDER", "transparent", "rgba(148, 163, 184, 0.26)"},
    {"CORE_STRIP_FG", "#1D4ED8", "#93C5FD"},
    {"CORE_STRIP_BG", "rgba(37, 99, 235, 0.10)", "rgba(59, 130, 246, 0.18)"},
    {"CORE_STRIP_BORDER", "transparent", "rgba(96, 165, 250, 0.35)"},
    {"SUCCESS_FG", "#065F46", "#6EE7B7"},
    {"SUCCESS_BG", "rgba(5, 150, 105, 0.10)", "rgba(16, 185, 129, 0.16)"},
    {"SUCCESS_BORDER", "rgba(5, 150, 105, 0.35)", "rgba(52, 211, 153, 0.40)"},
    {"COMBO_ARROW_URL", nullptr, nullptr},
    {"SCROLL_THUMB", "rgba(71, 85, 105, 0.42)", "rgba(148, 163, 184, 0.45)"},
    {"SCROLL_HOVER", "rgba(30, 41, 59, 0.68)", "rgba(203, 213, 225, 0.72)"},
};

} // namespace

// Defined in ThemeStyleSheet.cpp: the template with @NAME@ placeholders.
const char *globalStyleSheetTemplate();

bool isDarkTheme() { return themeState().dark; }

DarkModeContrastFilter *themeContrastFilter() { return themeState().filter.data(); }

// The text, secondary text, card and subtle surface colours repeat TEXT_MAIN, TEXT_MUTED,
// SURFACE_BG and SUBTLE_BG from the table above. Change both places together, or painted parts
// will differ from styled ones.
QColor themeTextColor() { return hex(isDarkTheme() ? "#F8FAFC" : "#090D16"); }
QColor themeSecondaryTextColor() { return hex(isDarkTheme() ? "#CBD5E1" : "#334155"); }
QColor themeCardColor() { return hex(isDarkTheme() ? "#111827" : "#FFFFFF"); }
QColor themeSubtleSurfaceColor() { return hex(isDarkTheme() ? "#1E293B" : "#F1F5F9"); }
QColor themeBorderColor() { return hex(isDarkTheme() ? "#334155" : "#CBD5E1"); }

// The platform's accent counts in the light theme only; the dark theme has a fixed blue.
QColor themeAccentColor()
{
    if (isDarkTheme())
        return hex("#3B82F6");
    const ThemeState &state = themeState();
    const QColor accent = state.accentFixed && state.accent.isValid() ? state.accent : hex("#1D4ED8");
    // Darkening by 122 divides the brightness by 1.22. A platform highlight of lightness 165 is
    // stored by accentFromHighlight at about 137 and leaves here at about 112.
    return accent.lightness() > 122 ? accent.darker(122) : accent;
}

namespace detail {

QColor accentFromHighlight(const QColor &highlight)
{
    // On scales of 0 to 255, this turns down greyish highlights (saturation up to 74), nearly
    // black ones (lightness up to 44) and pale ones (above 165), which all get the default blue.
    // An invalid colour does too.
    if (highlight.isValid() && highlight.hsvSaturation() > 74 && highlight.lightness() > 44 &&
        highlight.lightness() <= 165)
        return highlight.lightness() > 118 ? highlight.darker(120) : highlight;
    return hex("#1D4ED8");
}

// The next applyTheme reads the application palette again. After an earlier applyTheme that
// palette holds the theme's own highlight, so a test must first set the one it wants read.
void resetThemeAccentForTests()
{
    themeState().accentFixed = false;
    themeState().accent = QColor();
}

} // namespace detail

// QProxyStyle takes ownership of base.
NativeHarmonizedStyle::NativeHarmonizedStyle(QStyle *base) : QProxyStyle(base) {}

void NativeHarmonizedStyle::drawItemText(QPainter *painter, const QRect &rect, int flags,
                                         const QPalette &palette, bool enabled, const QString &text,
                                         QPalette::ColorRole textRole) const
{
    if (!painter || !holdsRightToLeft(text)) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    // The painter belongs to the caller, so its font is put back after the draw; otherwise
    // whatever is painted next would lose its letter spacing.
    const QFont given = painter->font();
    painter->setFont(rightToLeftFont(given));
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    painter->setFont(given);
}

// Stops at the first match; an empty text gives false. The invisible right-to-left mark has
// direction R and counts, while Arabic-Indic digits (DirAN) alone do not.
bool holdsRightToLeft(const QString &text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
            return true;
        default:
            break;
        }
    }
    return false;
}

QFont rightToLeftFont(QFont font)
{
    // Clears just the PreferNoShaping bit, so the antialiasing and quality preferences set by
    // interfaceFont survive.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() & ~QFont::PreferNoShaping));
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

void shapeEveryEntry(QComboBox *combo)
{
    if (!combo) return;
    combo->setFont(rightToLeftFont(combo->font()));
    // The popup list is a widget with a font of its own, so it is set separately from the closed
    // box.
    combo->view()->setFont(rightToLeftFont(combo->view()->font()));
}

QFont interfaceFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    QFont::StyleStrategy strategy = QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality);
    // Depends on the stored direction, which therefore has to be updated before this is called.
    if (!themeState().rightToLeft) strategy = QFont::StyleStrategy(strategy | QFont::PreferNoShaping);
    font.setStyleStrategy(strategy);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

void setRightToLeftInterface(bool rightToLeft)
{
    ThemeState &state = themeState();
    if (state.rightToLeft == rightToLeft) return;
    state.rightToLeft = rightToLeft;
    // Before the first applyTheme the direction is only recorded; applyTheme then builds the font
    // from it.
    if (state.fontApplied) QApplication::setFont(interfaceFont());
}

bool isRightToLeftInterface()
{
    return themeState().rightToLeft;
}

QSize NativeHarmonizedStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                              const QSize &size, const QWidget *widget) const
{
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    // The extra 12 pixels come on top of the width the base style worked out; other content types
    // pass through unchanged.
    if (type == CT_PushButton)
        result.rwidth() += 12;
    return result;
}

int NativeHarmonizedStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                     QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_EtchDisabledText:
        return 0;
    case SH_UnderlineShortcut:
        return 0;
    case SH_ToolTip_WakeUpDelay:
        // Milliseconds the pointer rests before a tooltip appears.
        return 180;
    case SH_Widget_Animate:
        return 1;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QString comboChevronImagePath(bool dark)
{
    // The chevrons live in this user's own cache folder (created private), not
    // in the shared temporary folder, where another account could plant or
    // swap the file that every combo box loads.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.cache/solvanta-desk");
    // The path goes into the style sheet, where a backslash would start an escape, so it is kept
    // with forward slashes.
    folder = QDir::fromNativeSeparators(folder) + QStringLiteral("/theme");
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString path =
        folder + (dark ? QStringLiteral("/solvanta_combo_chevron_dark.png")
                       : QStringLiteral("/solvanta_combo_chevron_light.png"));
    // An existing image is reused as it is, so a change to the drawing below shows only under a
    // new file name or once the old file is gone.
    if (QFileInfo::exists(path))
        return path;

    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block destroys the painter, which ends the painting before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(hex(dark ? "#CBD5E1" : "#334155"), 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        // A V centred on x = 12 in the 24-pixel square, falling 6.5 over a run of 6.5 on each
        // side, so both arms slope at 45 degrees.
        const QPointF points[] = {{5.5, 9.0}, {12.0, 15.5}, {18.5, 9.0}};
        painter.drawPolyline(points, 3);
    }
    image.save(path, "PNG");
    return path;
}

QString buildGlobalStyleSheet(bool dark)
{
    QString sheet = QString::fromUtf8(globalStyleSheetTemplate());
    for (const Placeholder &p : kPlaceholders) {
        // The closing @ keeps a short name from matching inside a longer one: @BORDER@ does not
        // occur in @BORDER_STRONG@.
        const QString key = QLatin1Char('@') + QLatin1String(p.name) + QLatin1Char('@');
        const QString value =
            p.light ? QString::fromLatin1(dark ? p.dark : p.light) : comboChevronImagePath(dark);
        sheet.replace(key, value, Qt::CaseSensitive);
    }
    return sheet;
}

void applyTheme(QApplication *app, bool dark)
{
    if (!app)
        return;
    ThemeState &state = themeState();
    // This has to run before setPalette below, after which the application palette reports the
    // theme's own highlight instead of the platform's. The flag keeps later switches from reading
    // that one.
    if (!state.accentFixed) {
        const QPalette platform = QGuiApplication::palette();
        state.accent = detail::accentFromHighlight(platform.color(platform.currentColorGroup(), QPalette::Highlight));
        state.accentFixed = true;
    }
    // Set before the style, palette and sheet are installed, because those send change events to
    // widgets, and a handler that asks isDarkTheme must get the new answer.
    state.dark = dark;
    registerBundledFonts();
    // Qt 6.4 has no setter for the application colour scheme; the palette and
    // style sheet below carry the whole theme.

    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new NativeHarmonizedStyle(fusion));

    // Builds on the direction recorded so far; from here on setRightToLeftInterface replaces the
    // font itself.
    QApplication::setFont(interfaceFont());
    state.fontApplied = true;

    QApplication::setPalette(buildPalette(dark));
    app->setStyleSheet(buildGlobalStyleSheet(dark));

    // One filter serves all later switches; a new one is made only if the old one has been
    // destroyed.
    if (!state.filter) {
        state.filter = new DarkModeContrastFilter(app);
        app->installEventFilter(state.filter);
    }
    // Runs for the light theme as well as the dark one, so windows open during a switch are
    // adapted either way.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        adaptWidgetTree(window, dark);
}

} // namespace solvanta
