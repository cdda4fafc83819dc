/*
 * Lays a report document out as fixed-size pages and paints one page at a time through a QPainter.
 * layoutReportPages turns the document into lists of blocks, each with a kind, a position and a
 * height, and renderReportPage runs that layout, scales the painter to page units, then passes
 * each block of the wanted page to its paint function. Painting carries the painter, document,
 * theme and font families between them. Heights chosen during layout and offsets used while
 * painting depend on each other, so they must change together. The letter-spacing scale is shared
 * state that has to be set before any font is built.
 */
#include "pages/reports/engine/ReportRenderer.h"

#include "uikit/codes/QrEncoder.h"

#include <QDate>
#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace solvanta {

namespace {

// All coordinates are page units, scaled to the device later. The right edge is 148 + 1804 = 1952.
// The paint functions also write 148, 1804 and 1952 as plain numbers, so moving the margins means
// changing those too.
constexpr double kContentLeft = 148;
constexpr double kContentWidth = 1804;
// Lowest y that layout lets content reach. The footer band is painted at 2822, so 37 units stay
// free above it.
constexpr double kUsableBottom = 2785;
// First free y on a page after the first. The running banner there ends at 154, which leaves 61
// units of space below it.
constexpr double kContinuationTop = 215;

// Field order matters: make() in themeFor fills these by position. totalTint is the background of
// grand total rows and stamp colours the audit stamp; the other five are shared by several parts
// of the page.
struct ReportTheme {
    QColor brand, deep, accent, highlight, tint, totalTint, stamp;
};

// The match is exact and case-sensitive. An empty or unknown name is no error: it falls through to
// the default palette on the last line.
ReportTheme themeFor(const QString &name)
{
    auto make = [](const char *a, const char *b, const char *c, const char *d, const char *e, const char *f,
                   const char *g) {
        return ReportTheme{QColor(a), QColor(b), QColor(c), QColor(d), QColor(e), QColor(f), QColor(g)};
    };
    if (name == QLatin1String("emerald"))
        return make("#064E3B", "#022C22", "#059669", "#10B981", "#ECFDF5", "#F0FDF4", "#047857");
    if (name == QLatin1String("indigo"))
        return make("#312E81", "#1E1B4B", "#6366F1", "#0EA5E9", "#EEF2FF", "#EFF6FF", "#4338CA");
    if (name == QLatin1String("crimson"))
        return make("#7F1D1D", "#450A0A", "#E11D48", "#D97706", "#FFF1F2", "#FEF2F2", "#B91C1C");
    if (name == QLatin1String("charcoal"))
        return make("#0F172A", "#020617", "#0284C7", "#64748B", "#F1F5F9", "#F8FAFC", "#334155");
    return make("#1E1B4B", "#0F172A", "#4F46E5", "#D97706", "#EEF2FF", "#ECFDF5", "#1D4ED8");
}

// Neutral colours that stay the same under every theme, so body text, borders and row stripes keep
// their contrast whichever palette is chosen.
const QColor kInk("#0F172A");
const QColor kMuted("#475569");
const QColor kSubtle("#64748B");
const QColor kBorder("#CBD5E1");
const QColor kHairline("#E2E8F0");
const QColor kZebra("#F8FAFC");
const QColor kSubtotalFill("#F1F5F9");

// The outer loop runs over the candidates, so their order is the order of preference, whatever
// order the system lists its fonts in. Case is ignored in the match, and the candidate's own
// spelling is returned. With no match the fallback goes back unchecked, and Qt picks a substitute
// if it is missing.
QString firstInstalled(const QStringList &candidates, const QString &fallback)
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &candidate : candidates) {
        for (const QString &family : installed)
            if (family.compare(candidate, Qt::CaseInsensitive) == 0) return candidate;
    }
    return fallback;
}

// Layout reserves these heights and paintRow draws inside them. The grand total needs its 60
// because its double rule sits 9 and 2 units above the bottom edge.
double rowHeight(int style)
{
    switch (style) {
    case ReportRowStyle::Group: return 48;
    case ReportRowStyle::Subtotal: return 50;
    case ReportRowStyle::GrandTotal: return 60;
    default: return 42;
    }
}

// Space reserved for what paintHeader draws at fixed coordinates. Tiles add 136 and the proportion
// bar 118. With both, the block is 402 + 118 = 520 high and ends at 135 + 520 = 655, below the
// bar's lower edge at 494 + 122 = 616.
double headerHeight(const ReportDocument &doc)
{
    double h = doc.kpiTiles.empty() ? 266 : 402;
    if (!doc.chartSegments.empty()) h += 118;
    return h;
}

// Absolute letter spacing is taken in the paint device's own pixels, not in
// the painter's scaled units like the font size: a device of another
// resolution (a PDF writer, a printer) scales it back by this factor.
double g_letterSpacingScale = 1.0;

// Builds a font sized in page units, so the painter's scale enlarges it with everything else.
// Sizes are rounded to whole pixels and kept at 1 or more, since Qt rejects a pixel size of zero.
// The spacing scale is read here, at the moment of the call, so a font made before
// renderReportPage sets it would get the wrong spacing.
QFont pageFont(const QString &family, double px, int weight = 400, double spacing = 0, bool italic = false)
{
    QFont f(family);
    f.setPixelSize(std::max(1, qRound(px)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing * g_letterSpacingScale);
    f.setItalic(italic);
    // Contextual glyph alternates (brackets and dashes beside capitals) have
    // no character behind them, so a PDF reader could not copy or search
    // them; plain shaping keeps every glyph mapped to its character.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Leaves the painter's font and pen changed. Code that draws lines after a call must set its own
// pen again, as the paint functions do.
void text(QPainter *p, const QRectF &r, int align, const QString &s, const QFont &font, const QColor &color)
{
    p->setFont(font);
    p->setPen(color);
    p->drawText(r, align, s);
}

// The font, a pixel smaller at a time (to 9 px), until the text fits the
// width it has: a reporting window or a name is shown whole, never cut.
QFont fittedFont(QPainter *p, QFont font, const QString &s, double width)
{
    // boundingRect measures with the painter's current font, so each new size has to be set on the
    // painter before the next test. The measuring rectangle is a million units wide so that it
    // does not limit the result.
    p->setFont(font);
    while (font.pixelSize() > 9 && p->boundingRect(QRectF(0, 0, 1e6, 100), Qt::AlignLeft, s).width() > width) {
        font.setPixelSize(font.pixelSize() - 1);
        p->setFont(font);
    }
    return font;
}

constexpr int kLeftV = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRightV = Qt::AlignRight | Qt::AlignVCenter;
constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;

// Sets both pen and brush and leaves them set. The pen is centred on the edge of the rectangle, so
// half of its width falls outside r.
void roundBox(QPainter *p, const QRectF &r, const QPen &pen, const QBrush &brush, double radius)
{
    p->setPen(pen);
    p->setBrush(brush);
    p->drawRoundedRect(r, radius, radius);
}

QPen linePen(const QColor &c, double width)
{
    QPen pen(c);
    pen.setWidthF(width);
    return pen;
}

// Working context for painting one page. It is built with the first three members, and the font
// families fill themselves in from their defaults. The painter and document are borrowed, so both
// must outlive it.
struct Painting {
    QPainter *p;
    const ReportDocument &doc;
    ReportTheme theme;
    QString serif = reportSerifFamily();
    QString sans = reportSansFamily();
    QString mono = reportMonoFamily();
};

// Draws the company logo, or a monogram badge when there is no logo or its data cannot be decoded.
void paintReportBadge(Painting &ctx, const QRectF &r)
{
    QPainter *p = ctx.p;
    QString data = ctx.doc.logoData.trimmed();
    // Accepts a data URL as well as bare base64. Everything up to and including the 7 characters
    // of "base64," is dropped; without that marker the whole string is decoded.
    const int marker = data.indexOf(QLatin1String("base64,"));
    if (marker >= 0) data = data.mid(marker + 7);
    QImage logo;
    if (!data.isEmpty()) logo.loadFromData(QByteArray::fromBase64(data.toLatin1()));
    if (!logo.isNull()) {
        roundBox(p, r, linePen(kBorder, 1.8), Qt::white, 14);
        // The logo keeps its proportions inside a 10 unit margin. In the 132 unit badge a 200 x
        // 100 image becomes 112 x 56 and is then centred, which puts its corner at 158, 126.
        const QImage scaled = logo.scaled(QSize(qRound(r.width() - 20), qRound(r.height() - 20)),
                                          Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QRectF place(r.center().x() - scaled.width() / 2.0, r.center().y() - scaled.height() / 2.0,
                           scaled.width(), scaled.height());
        p->drawImage(place, scaled);
        return;
    }
    QLinearGradient grad(r.topLeft(), r.bottomRight());
    grad.setColorAt(0, ctx.theme.deep);
    grad.setColorAt(1, ctx.theme.brand);
    roundBox(p, r, linePen(ctx.theme.highlight, 2.6), grad, 18);
    roundBox(p, r.adjusted(8, 8, -8, -8), linePen(withAlpha(Qt::white, 70), 1.4), Qt::NoBrush, 12);
    QString initials;
    const QStringList words = ctx.doc.companyName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Takes the first character of each word until there are two, skipping words that start with a
    // symbol: "Smith & Sons" gives "SS". A name that yields nothing gets the fixed letters below.
    for (const QString &word : words) {
        if (initials.size() >= 2) break;
        const QChar c = word.at(0);
        if (c.isLetterOrNumber()) initials += c.toUpper();
    }
    if (initials.isEmpty()) initials = QStringLiteral("SD");
    // The box is raised by 14 units so that the letters stay clear of the pill along the bottom
    // edge.
    text(p, QRectF(r.x(), r.y() - 14, r.width(), r.height()), Qt::AlignCenter, initials,
         pageFont(ctx.serif, 46, 900), Qt::white);
    const QRectF pill(r.x() + 12, r.y() + r.height() - 32, r.width() - 24, 22);
    roundBox(p, pill, Qt::NoPen, ctx.theme.highlight, 5);
    text(p, pill, Qt::AlignCenter, QStringLiteral("OFFICIAL"), pageFont(ctx.sans, 11, 900, 0.8), Qt::white);
}

// Draws the first page's header from the top down: badge and company lines, control box, title
// band, then the optional tiles and proportion bar. Positions are fixed and do not come from the
// layout block, so anything made taller here also needs a larger headerHeight.
void paintHeader(Painting &ctx)
{
    QPainter *p = ctx.p;
    const ReportDocument &doc = ctx.doc;
    const ReportTheme &t = ctx.theme;
    paintReportBadge(ctx, QRectF(148, 88, 132, 132));
    text(p, QRectF(300, 86, 1077, 42), kLeftV, doc.companyName, pageFont(ctx.sans, 34, 900), kInk);
    text(p, QRectF(300, 128, 1077, 24), kLeftV, doc.companyAddressLine, pageFont(ctx.sans, 16, 600), t.brand);
    text(p, QRectF(300, 154, 1077, 24), kLeftV, doc.companyContactLine, pageFont(ctx.sans, 15), kMuted);
    roundBox(p, QRectF(300, 183, 1077, 32), linePen(kBorder, 1.2), t.tint, 6);
    text(p, QRectF(310, 183, 1057, 32), kLeftV, doc.jurisdictionLine + QStringLiteral("   ·   ") + doc.taxAuthorityLabel,
         pageFont(ctx.mono, 13, 700), t.brand);

    // Document control box.
    roundBox(p, QRectF(1397, 88, 555, 132), linePen(t.brand, 1.8), Qt::white, 8);
    p->fillRect(QRectF(1397, 88, 555, 30), t.brand);
    text(p, QRectF(1409, 88, 531, 30), kLeftV, QStringLiteral("DOCUMENT CONTROL & AUDIT METADATA"),
         pageFont(ctx.sans, 13, 900, 0.9), Qt::white);
    const QString labels[4] = {QStringLiteral("REPORT ID / REF:"), QStringLiteral("REPORTING WINDOW:"),
                               QStringLiteral("GENERATED TIMESTAMP:"), QStringLiteral("PREPARED BY:")};
    const QString values[4] = {doc.reportCode + QStringLiteral("  (") + doc.currency + QLatin1Char(')'),
                               doc.periodText, doc.generatedAt, doc.preparedBy};
    // Four rows of 25 units start under the 30 unit title strip. The last one spans 193 to 218,
    // just inside the box, which ends at 220, so a fifth row would not fit.
    for (int i = 0; i < 4; ++i) {
        const double y = 118 + 25 * i;
        if (i % 2 == 1) p->fillRect(QRectF(1398, y, 553, 25), kZebra);
        p->setPen(linePen(kHairline, 1.0));
        p->drawLine(QPointF(1397, y), QPointF(1952, y));
        text(p, QRectF(1407, y, 165, 25), kLeftV, labels[i], pageFont(ctx.sans, 12, 700), kSubtle);
        // Values are shrunk to the 369 units available because a long reporting window or name
        // would otherwise run out of the box. fittedFont changes the painter's font, which does no
        // harm as text() sets it again before drawing.
        text(p, QRectF(1575, y, 369, 25), kLeftV, values[i],
             fittedFont(p, pageFont(i == 0 ? ctx.mono : ctx.sans, 13, 700), values[i], 369), i == 0 ? t.accent : kInk);
    }

    // Title band.
    QLinearGradient band(QPointF(148, 0), QPointF(1952, 0));
    band.setColorAt(0, t.deep);
    band.setColorAt(1, t.brand);
    roundBox(p, QRectF(148, 236, 1804, 82), Qt::NoPen, band, 10);
    p->fillRect(QRectF(148, 236, 10, 82), t.highlight);
    text(p, QRectF(174, 246, 1324, 36), kLeftV, doc.title, pageFont(ctx.sans, 30, 900), Qt::white);
    text(p, QRectF(174, 282, 1324, 26), kLeftV, doc.description, pageFont(ctx.sans, 15, 500), kHairline);
    roundBox(p, QRectF(1502, 256, 430, 42), linePen(t.highlight, 1.8), withAlpha(Qt::white, 22), 8);
    text(p, QRectF(1502, 256, 430, 42), Qt::AlignCenter, doc.headline, pageFont(ctx.sans, 13, 900, 0.8),
         Qt::white);

    // KPI tiles.
    const int n = static_cast<int>(doc.kpiTiles.size());
    if (n > 0) {
        // Tiles share the full width with gaps of 20 units. Four tiles are (1804 - 60) / 4 = 436
        // wide and start at 148, 604, 1060 and 1516, so the last one ends at 1952. The check on n
        // also prevents a division by zero.
        const double w = (1804.0 - 20.0 * (n - 1)) / n;
        for (int k = 0; k < n; ++k) {
            const ReportKpiTile &tile = doc.kpiTiles[static_cast<size_t>(k)];
            const double x = 148 + k * (w + 20);
            roundBox(p, QRectF(x, 334, w, 142), linePen(kBorder, 1.6), Qt::white, 10);
            p->fillRect(QRectF(x, 334, w, 34), t.tint);
            // An alert outranks a positive state when a tile has both flags. The same order is
            // used for the figure below, so the strip and the number agree.
            const QColor state = tile.alert ? QColor("#DC2626") : tile.positive ? QColor("#059669") : t.accent;
            p->fillRect(QRectF(x, 334, w, 6), state);
            text(p, QRectF(x + 14, 342, w - 28, 24), kLeftV, tile.label, pageFont(ctx.sans, 13, 900, 0.7),
                 t.brand);
            const QColor figure = tile.alert ? QColor("#DC2626") : tile.positive ? QColor("#047857") : kInk;
            text(p, QRectF(x + 14, 378, w - 28, 48), kLeftV, tile.value, pageFont(ctx.mono, 26, 900), figure);
            text(p, QRectF(x + 14, 432, w - 28, 28), kLeftV, tile.caption, pageFont(ctx.sans, 14, 600), kMuted);
        }
    }

    // Proportion bar.
    if (!doc.chartSegments.empty()) {
        // The bar moves up into the place of the tiles when there are none, matching the smaller
        // height that headerHeight reserves.
        const double top = n > 0 ? 494 : 334;
        roundBox(p, QRectF(148, top, 1804, 122), linePen(kBorder, 1.5), kZebra, 10);
        text(p, QRectF(164, top + 8, 1772, 22), kLeftV,
             doc.chartTitle.isEmpty() ? QStringLiteral("VISUAL PROPORTION & DISTRIBUTION ANALYSIS") : doc.chartTitle,
             pageFont(ctx.sans, 13, 900, 0.8), t.brand);
        roundBox(p, QRectF(164, top + 34, 1772, 24), Qt::NoPen, kHairline, 6);
        // Shares are measured against the sum of the positive values, or against chartBase when
        // one is given. A total near zero becomes 1 so that the divisions below stay finite.
        double total = 0;
        for (const ReportChartSegment &s : doc.chartSegments)
            if (s.value > 0) total += s.value;
        const bool ofBase = doc.chartBase > 0.001;
        if (ofBase) total = doc.chartBase;
        if (total <= 0.001) total = 1;
        double x = 164;
        const size_t count = doc.chartSegments.size();
        for (size_t j = 0; j < count; ++j) {
            const ReportChartSegment &s = doc.chartSegments[j];
            // A segment gets at least 2% of the 1772 unit track, about 35 units, so a tiny, zero
            // or negative value still shows, and no segment goes past the track's end at 1936.
            // Values 50, 30 and 20 give 886, 531.6 and 354.4 units.
            double width = std::min(std::clamp(s.value / total, 0.02, 1.0) * 1772, 1936 - x);
            // Without a base the last segment takes what is left, which absorbs the error from the
            // 2% minimum. With a base the rest of the track stays grey: 50, 30 and 20 against a
            // base of 200 cover only half of it.
            if (j + 1 == count && !ofBase) width = std::max(0.0, 1936 - x);
            // Once earlier segments have used up the track, later ones are not drawn, but they
            // still appear in the legend.
            if (width <= 1) continue;
            p->fillRect(QRectF(x, top + 34, width, 24), QColor(s.color));
            p->setPen(linePen(Qt::white, 2));
            p->drawLine(QPointF(x + width, top + 34), QPointF(x + width, top + 58));
            x += width;
        }
        // Legend entries get equal columns whatever their share; four segments give 1772 / 4 = 443
        // units each.
        const double column = (1804.0 - 32) / std::max<size_t>(count, 1);
        for (size_t j = 0; j < count; ++j) {
            const ReportChartSegment &s = doc.chartSegments[j];
            const double cx = 164 + column * static_cast<double>(j);
            roundBox(p, QRectF(cx, top + 72, 14, 14), Qt::NoPen, QColor(s.color), 3);
            // The percentage comes from the real value, not the drawn width, so a 0.5% share reads
            // 0.5% although its bar is widened to 2%. Both arguments go into one arg() call so
            // that a percent sign in the label is not taken for a placeholder.
            text(p, QRectF(cx + 20, top + 68, column - 24, 20), kLeftV,
                 QStringLiteral("%1 (%2)").arg(s.label, s.shareText.isEmpty()
                                                            ? QString::number(100.0 * s.value / total, 'f', 1) +
                                                                  QLatin1Char('%')
                                                            : s.shareText),
                 pageFont(ctx.sans, 13, 700), kInk);
            text(p, QRectF(cx + 20, top + 90, column - 24, 20), kLeftV, s.valueText, pageFont(ctx.mono, 13, 700),
                 QColor(s.color));
        }
    }
}

// Turns column weights into pairs of left edge and width that fill the content area. Weights 1, 3
// and 1 give widths 360.8, 1082.4 and 360.8 starting at 148, 508.8 and 1591.2. The header and
// every row call this with the same section, which keeps their columns aligned. If the weights add
// up to zero, dividing by 1 avoids a division by zero.
std::vector<std::pair<double, double>> columnSpans(const ReportSection &section)
{
    double sum = 0;
    for (const ReportColumn &c : section.columns) sum += c.widthWeight;
    if (sum <= 0) sum = 1;
    std::vector<std::pair<double, double>> spans;
    double before = 0;
    for (const ReportColumn &c : section.columns) {
        spans.emplace_back(kContentLeft + before / sum * kContentWidth, c.widthWeight / sum * kContentWidth);
        before += c.widthWeight;
    }
    return spans;
}

// Serves both the first title of a section and its repeat on later pages. The repeat adds a suffix
// and drops the note, which is why layout gives it just 52 units.
void paintSectionTitle(Painting &ctx, const ReportSection &section, const ReportPageBlock &b)
{
    QPainter *p = ctx.p;
    const double y = b.y;
    p->fillRect(QRectF(148, y + 8, 8, 36), ctx.theme.accent);
    QString title = section.number.isEmpty() ? QString() : section.number + QStringLiteral("  ");
    title += section.title;
    if (b.continued) title += QStringLiteral(" (Continued)");
    text(p, QRectF(166, y + 6, 1564, 38), kLeftV, title, pageFont(ctx.sans, 24, 900), ctx.theme.deep);
    roundBox(p, QRectF(1752, y + 10, 200, 30), linePen(kBorder, 1.2), ctx.theme.tint, 6);
    // Counts the rows of the whole section, including group and total rows, so the number is the
    // same on every page the section covers.
    text(p, QRectF(1752, y + 10, 200, 30), Qt::AlignCenter,
         QStringLiteral("%1 Schedule Rows").arg(section.rows.size()), pageFont(ctx.sans, 13, 700), ctx.theme.brand);
    if (!b.continued && !section.note.isEmpty())
        text(p, QRectF(166, y + 46, 1786, 26), kLeftV, section.note, pageFont(ctx.sans, 15), kMuted);
}

// The text box stops short of the 4 unit highlight strip along the bottom, so labels are centred
// in the part above it.
void paintTableHeader(Painting &ctx, const ReportSection &section, const ReportPageBlock &b)
{
    QPainter *p = ctx.p;
    const double y = b.y, h = b.height;
    p->fillRect(QRectF(148, y, 1804, h), ctx.theme.brand);
    p->fillRect(QRectF(148, y + h - 4, 1804, 4), ctx.theme.highlight);
    const auto spans = columnSpans(section);
    for (size_t c = 0; c < spans.size(); ++c) {
        const auto [x, w] = spans[c];
        text(p, QRectF(x + 12, y + 2, w - 24, h - 6), section.columns[c].alignment,
             section.columns[c].header.toUpper(), pageFont(ctx.sans, 15, 900, 0.5), Qt::white);
        if (c > 0) {
            p->setPen(linePen(withAlpha(Qt::white, 45), 1));
            p->drawLine(QPointF(x, y + 6), QPointF(x, y + h - 8));
        }
    }
}

struct PillColours {
    const char *text;
    const char *fill;
};

// Expects upper-case text and returns the colours of the first match, so the order of the tests
// matters. "UNPAID" contains "PAID" and must be tested before it, or unpaid items would turn
// green. Text that matches nothing gets the blue pair.
PillColours pillColours(const QString &upper)
{
    auto has = [&](const char *s) { return upper.contains(QLatin1String(s)); };
    if (has("ASSET")) return {"#065F46", "#D1FAE5"};
    if (has("UNPAID")) return {"#92400E", "#FEF3C7"};
    if (has("PAID") || has("STOCK") || has("DUTY")) return {"#065F46", "#D1FAE5"};
    if (has("LIAB") || has("REORDER") || has("OVERDUE")) return {"#92400E", "#FEF3C7"};
    if (has("EQUITY") || has("SURPLUS")) return {"#5B21B6", "#EDE9FE"};
    if (has("INCOME") || has("REVENUE")) return {"#047857", "#ECFDF5"};
    if (has("EXPENSE") || has("COGS") || has("VOID")) return {"#991B1B", "#FEE2E2"};
    return {"#1E40AF", "#DBEAFE"};
}

// Paints in layers: background, frame lines, column dividers with cell contents, and last the
// closing rules of a grand total. Later layers cover earlier ones, so the order matters.
void paintRow(Painting &ctx, const ReportSection &section, const ReportPageBlock &b)
{
    QPainter *p = ctx.p;
    const ReportRow &row = section.rows[static_cast<size_t>(b.rowIndex)];
    const double y = b.y, h = b.height;
    switch (row.style) {
    case ReportRowStyle::Group:
        p->fillRect(QRectF(148, y, 1804, h), ctx.theme.tint);
        p->fillRect(QRectF(148, y, 7, h), ctx.theme.accent);
        break;
    case ReportRowStyle::Subtotal: p->fillRect(QRectF(148, y, 1804, h), kSubtotalFill); break;
    case ReportRowStyle::GrandTotal: p->fillRect(QRectF(148, y, 1804, h - 8), ctx.theme.totalTint); break;
    default:
        // Striping follows the row's index in the section, not its place on the page, so the
        // pattern carries on across a page break. Group and total rows count too, although they
        // have their own background.
        if (b.rowIndex % 2 == 1) p->fillRect(QRectF(148, y, 1804, h), kZebra);
        break;
    }
    p->setPen(linePen(kHairline, 1.0));
    p->drawLine(QPointF(148, y + h), QPointF(1952, y + h));
    p->drawLine(QPointF(148, y), QPointF(148, y + h));
    p->drawLine(QPointF(1952, y), QPointF(1952, y + h));
    if (row.style == ReportRowStyle::Subtotal || row.style == ReportRowStyle::GrandTotal) {
        p->setPen(linePen(ctx.theme.brand, 2));
        p->drawLine(QPointF(148, y + 1), QPointF(1952, y + 1));
    }
    const auto spans = columnSpans(section);
    for (size_t c = 0; c < spans.size(); ++c) {
        const auto [x, w] = spans[c];
        const ReportColumn &column = section.columns[c];
        // A row may have fewer cells than the section has columns; the missing ones are drawn
        // empty. Extra cells are ignored because the loop runs over the columns.
        const QString cell = static_cast<int>(c) < row.cells.size() ? row.cells.at(static_cast<int>(c)) : QString();
        if (row.style != ReportRowStyle::Group && c > 0) {
            p->setPen(linePen(kHairline, 1.0));
            p->drawLine(QPointF(x, y), QPointF(x, y + h));
        }
        const QString header = column.header.toLower();
        const QString trimmed = cell.trimmed();
        // Data cells become coloured pills when the column header is one of these three words, so
        // renaming a header changes how its column looks. An empty cell or a dash stays plain text
        // instead of becoming an empty pill.
        if (row.style == ReportRowStyle::Data &&
            (header == QLatin1String("type") || header == QLatin1String("status") ||
             header == QLatin1String("classification")) &&
            !trimmed.isEmpty() && trimmed != QStringLiteral("—")) {
            const QString upper = trimmed.toUpper();
            const PillColours colours = pillColours(upper);
            const QRectF pill(x + 12, y + 8, std::min(150.0, w - 24), h - 16);
            roundBox(p, pill, Qt::NoPen, QColor(colours.fill), 6);
            text(p, pill, Qt::AlignCenter, upper, pageFont(ctx.sans, 12, 900), QColor(colours.text));
            continue;
        }
        // Indentation applies to the first column alone. The same amount is taken off the width
        // below, so the cell's right edge does not move: an indent of 20 shifts the text by 36
        // units.
        const double d = c == 0 ? row.indent * 1.8 : 0;
        // Keeps the text above the double rule, whose upper line is 9 units from the bottom.
        const double cellHeight = row.style == ReportRowStyle::GrandTotal ? h - 10 : h;
        const QString family = column.monospace ? ctx.mono : ctx.sans;
        const double size = column.monospace ? 16 : 17;
        QFont font;
        QColor colour = kInk;
        switch (row.style) {
        case ReportRowStyle::Group:
            font = pageFont(ctx.sans, 18, 900);
            colour = ctx.theme.brand;
            break;
        case ReportRowStyle::Subtotal: font = pageFont(family, 17, 700); break;
        case ReportRowStyle::GrandTotal:
            font = pageFont(family, 19, 900);
            colour = ctx.theme.deep;
            break;
        default: font = pageFont(family, size, (c == 0 && column.monospace) ? 700 : 500); break;
        }
        text(p, QRectF(x + 12 + d, y, w - 24 - d, cellHeight), column.alignment, cell, font, colour);
    }
    if (row.style == ReportRowStyle::GrandTotal) {
        // The double underline of a grand total. In a 60 unit row the lines lie at 51 and 58, and
        // the thicker one reaches to 59.7, still inside the row. Layout adds no table rule after
        // such a row.
        p->setPen(linePen(ctx.theme.deep, 1.8));
        p->drawLine(QPointF(148, y + h - 9), QPointF(1952, y + h - 9));
        p->setPen(linePen(ctx.theme.deep, 3.4));
        p->drawLine(QPointF(148, y + h - 2), QPointF(1952, y + h - 2));
    }
}

// Paints the notes, then a certification box with three equal columns for preparer, reviewer and
// seal. The box is 196 units high and follows the notes, so its position depends on how many there
// are.
void paintClosing(Painting &ctx, const ReportPageBlock &b)
{
    QPainter *p = ctx.p;
    const ReportDocument &doc = ctx.doc;
    const ReportTheme &t = ctx.theme;
    double top = b.y + 6;
    for (int k = 0; k < doc.notes.size(); ++k)
        text(p, QRectF(148, b.y + 6 + 24 * k, 1804, 24), kLeftV, doc.notes.at(k),
             pageFont(ctx.sans, 14, 400, 0, true), kMuted);
    // Three notes put the box at b.y + 84 and its lower edge at b.y + 280, inside the 318 units
    // that layout reserves. A larger line step here needs a larger reserve there.
    if (!doc.notes.isEmpty()) top = b.y + 6 + 24 * doc.notes.size() + 6;
    const double T = top;
    const double W = 1804.0 / 3;
    roundBox(p, QRectF(148, T, 1804, 196), linePen(kBorder, 1.6), kZebra, 10);
    p->fillRect(QRectF(148, T, 1804, 30), t.brand);
    text(p, QRectF(162, T, 1776, 30), kLeftV,
         QStringLiteral("OFFICIAL CERTIFICATION, AUTHORIZATION SIGNATURES & DIGITAL AUDIT SEAL"),
         pageFont(ctx.sans, 13, 900, 0.9), Qt::white);
    p->setPen(linePen(kBorder, 1.2));
    p->drawLine(QPointF(148 + W, T + 30), QPointF(148 + W, T + 196));
    p->drawLine(QPointF(148 + 2 * W, T + 30), QPointF(148 + 2 * W, T + 196));

    auto signature = [&](double x, const QString &caption) {
        p->setPen(linePen(kInk, 1.5));
        p->drawLine(QPointF(x, T + 162), QPointF(x + W - 56, T + 162));
        text(p, QRectF(x, T + 166, W - 36, 20), kLeftV, caption, pageFont(ctx.sans, 13), kSubtle);
    };
    // Preparer.
    const double px = 166;
    text(p, QRectF(px, T + 42, W - 36, 20), kTopLeft,
         doc.preparerLabel.isEmpty() ? QStringLiteral("PREPARED & VERIFIED BY") : doc.preparerLabel.toUpper(),
         pageFont(ctx.sans, 12, 900), t.brand);
    text(p, QRectF(px, T + 66, W - 36, 24), kLeftV, doc.preparerName.isEmpty() ? doc.preparedBy : doc.preparerName,
         pageFont(ctx.sans, 15, 700), kInk);
    text(p, QRectF(px, T + 90, W - 36, 20), kLeftV, QStringLiteral("Timestamp: ") + doc.generatedAt,
         pageFont(ctx.sans, 13), kMuted);
    signature(px, QStringLiteral("Authorized Preparer Signature & Date"));

    // Reviewer with the audit stamp.
    const double rx = 148 + W + 18;
    text(p, QRectF(rx, T + 42, W - 36, 20), kTopLeft,
         doc.reviewerLabel.isEmpty() ? QStringLiteral("REVIEWED & APPROVED BY") : doc.reviewerLabel.toUpper(),
         pageFont(ctx.sans, 12, 900), t.brand);
    p->save();
    // Moves the origin to the middle of the column before turning, so the stamp rotates about its
    // own centre and its parts are placed symmetrically around zero. The restore below must come
    // before the signature line, which uses page coordinates.
    p->translate(rx + (W - 36) / 2, T + 103);
    p->rotate(-4);
    const QColor stamp = withAlpha(t.stamp, 185);
    const double s = W - 96;
    roundBox(p, QRectF(-s / 2, -37, s, 74), linePen(stamp, 2.4), Qt::NoBrush, 8);
    QPen dashed = linePen(stamp, 1.2);
    dashed.setStyle(Qt::DashLine);
    roundBox(p, QRectF(-s / 2 + 5, -32, s - 10, 64), dashed, Qt::NoBrush, 5);
    text(p, QRectF(-s / 2 + 6, -31, s - 12, 18), Qt::AlignCenter, QStringLiteral("★ OFFICIAL AUDIT STAMP ★"),
         pageFont(ctx.sans, 11, 900, 0.8), stamp);
    // Cut to 28 characters so that a long company name stays within the stamp's frame.
    text(p, QRectF(-s / 2 + 6, -11, s - 12, 22), Qt::AlignCenter, doc.companyName.toUpper().left(28),
         pageFont(ctx.sans, 13, 900), stamp);
    text(p, QRectF(-s / 2 + 6, 11, s - 12, 18), Qt::AlignCenter,
         (QStringLiteral("VERIFIED · ") + QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("dd MMM yyyy"))).toUpper(),
         pageFont(ctx.mono, 11, 700), stamp);
    p->restore();
    signature(rx, QStringLiteral("Director / Auditor Signature & Stamp"));

    // Seal with the QR symbol.
    const double sx = 148 + 2 * W + 16;
    // Set against the right side of the column, ending at 1936. The texts on the left are W - 180
    // wide, which leaves 10 units between them and the symbol.
    const QRectF qrBox(sx + W - 32 - 138, T + 44, 138, 138);
    roundBox(p, qrBox, linePen(kBorder, 1.5), Qt::white, 6);
    // Modules drawn without antialiasing: blended edges would leave seams
    // between neighbouring modules that scanners read as light.
    p->setRenderHint(QPainter::Antialiasing, false);
    paintQr(p, qrBox.adjusted(6, 6, -6, -6), encodeQrText(doc.qrPayload, QrLevelL), kInk, Qt::white, 2);
    // Turned on again because everything painted afterwards, such as the page footer, relies on
    // the hint that renderReportPage set.
    p->setRenderHint(QPainter::Antialiasing, true);
    text(p, QRectF(sx, T + 42, W - 180, 20), kTopLeft, QStringLiteral("✓ CRYPTOGRAPHIC SEAL"),
         pageFont(ctx.sans, 12, 900), QColor("#059669"));
    text(p, QRectF(sx, T + 66, W - 180, 38), kTopLeft | Qt::TextWordWrap,
         QStringLiteral("SHA-256:\n") + doc.sealDigest, pageFont(ctx.mono, 12, 700), kInk);
    text(p, QRectF(sx, T + 114, W - 180, 64), kTopLeft | Qt::TextWordWrap,
         QStringLiteral("Scan QR to verify document authenticity, currency (") + doc.currency +
             QStringLiteral("), and zero-variance balance."),
         pageFont(ctx.sans, 12, 600), kMuted);
}

} // namespace

QString reportSerifFamily()
{
    // Looked up on the first call and then kept for the life of the process, so fonts added later
    // are not noticed. The lookup needs a running GUI application, so the first call must come
    // after that has been created.
    static const QString family = firstInstalled(
        {QStringLiteral("Latin Modern Roman"), QStringLiteral("CMU Serif"), QStringLiteral("Liberation Serif"),
         QStringLiteral("Georgia"), QStringLiteral("DejaVu Serif"), QStringLiteral("Times New Roman"),
         QStringLiteral("Noto Serif"), QStringLiteral("Serif")},
        QStringLiteral("Serif"));
    return family;
}

QString reportSansFamily()
{
    static const QString family =
        firstInstalled({QStringLiteral("Inter"), QStringLiteral("Liberation Sans"), QStringLiteral("Segoe UI"),
                        QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")},
                       QStringLiteral("Sans Serif"));
    return family;
}

QString reportMonoFamily()
{
    static const QString family = firstInstalled(
        {QStringLiteral("JetBrains Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
         QStringLiteral("Consolas"), QStringLiteral("Monospace")},
        QStringLiteral("Monospace"));
    return family;
}

// Walks down the document with a running y and starts a new page whenever the next block would
// pass kUsableBottom. The result depends on the document alone, so repeated calls for different
// pages agree on the breaks and the page count. There is at least one page, even for an empty
// document.
ReportPageLayout layoutReportPages(const ReportDocument &doc)
{
    ReportPageLayout pages(1);
    // An index of -1 marks a block that belongs to no section or no row; renderReportPage relies
    // on this when it looks up the section.
    auto block = [](int kind, int section, int row, bool continued, double y, double h) {
        ReportPageBlock b;
        b.blockKind = kind;
        b.sectionIndex = section;
        b.rowIndex = row;
        b.continued = continued;
        b.y = y;
        b.height = h;
        return b;
    };
    const double head = headerHeight(doc);
    pages.back().push_back(block(ReportBlockKind::Header, -1, -1, false, 135, head));
    double y = 135 + head + 14;
    for (size_t i = 0; i < doc.sections.size(); ++i) {
        const ReportSection &section = doc.sections[i];
        const int si = static_cast<int>(i);
        const double titleHeight = section.note.isEmpty() ? 62 : 88;
        const double tableHeader = section.columns.empty() ? 0 : 54;
        // A section starts here only if its title, table header and 44 more units fit. With a note
        // and columns that is 88 + 54 + 44 = 186, so it moves to a new page once y is beyond 2599.
        if (y + titleHeight + tableHeader + 44 > kUsableBottom) {
            pages.emplace_back();
            y = kContinuationTop;
        }
        pages.back().push_back(block(ReportBlockKind::SectionTitle, si, -1, false, y, titleHeight));
        y += titleHeight;
        // Rows are laid out only for sections that have columns. A section without any shows just
        // its title and note.
        if (!section.columns.empty()) {
            pages.back().push_back(block(ReportBlockKind::TableHeader, si, -1, false, y, 54));
            y += 54;
            for (size_t j = 0; j < section.rows.size(); ++j) {
                const double h = rowHeight(section.rows[j].style);
                // The extra 16 units keep room for the rule that closes the table, which takes 10
                // at a page break and 14 at the end. A data row of 42 therefore fits as long as y
                // is at most 2727.
                if (y + h + 16 > kUsableBottom) {
                    // The rule has to be added before the new page, since it closes the part of
                    // the table that stays on the old one. The title and column header are then
                    // repeated: 215 + 52 = 267 and 267 + 54 = 321, where the rows go on.
                    pages.back().push_back(block(ReportBlockKind::TableRule, si, -1, false, y, 10));
                    pages.emplace_back();
                    pages.back().push_back(block(ReportBlockKind::SectionTitle, si, -1, true, 215, 52));
                    pages.back().push_back(block(ReportBlockKind::TableHeader, si, -1, true, 267, 54));
                    y = 321;
                }
                pages.back().push_back(block(ReportBlockKind::Row, si, static_cast<int>(j), false, y, h));
                y += h;
            }
            // A grand total draws its own closing lines, so a rule is added just for tables that
            // end otherwise, including one with no rows.
            if (section.rows.empty() || section.rows.back().style != ReportRowStyle::GrandTotal) {
                pages.back().push_back(block(ReportBlockKind::TableRule, si, -1, false, y, 14));
                y += 14;
            }
        }
        y += 32;
    }
    // The closing block is kept whole. With three notes it needs 240 + 78 = 318 units, so it moves
    // to a new page when y is beyond 2467.
    const double closing = 240 + 26.0 * doc.notes.size();
    if (y + closing > kUsableBottom) {
        pages.emplace_back();
        y = kContinuationTop;
    }
    pages.back().push_back(block(ReportBlockKind::Closing, -1, -1, false, y, closing));
    return pages;
}

void renderReportPage(QPainter *painter, const QRectF &target, const ReportDocument &doc, int pageIndex)
{
    // A missing painter, a target too small to draw in or a page index out of range paints nothing
    // and reports no error.
    if (!painter || target.width() <= 4 || target.height() <= 4 || pageIndex < 0) return;
    const ReportPageLayout pages = layoutReportPages(doc);
    if (pageIndex >= static_cast<int>(pages.size())) return;
    const int pageCount = static_cast<int>(pages.size());

    // Everything changed on the painter from here on is undone by the restore at the end, so
    // callers get their own transform, pen and hints back.
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The background is filled before the transform because target is still in the caller's
    // coordinates. After the translate and scale, all drawing is in page units and stretches to
    // fit the target.
    painter->fillRect(target, Qt::white);
    painter->translate(target.topLeft());
    painter->scale(target.width() / kReportPageWidth, target.height() / kReportPageHeight);
    const int dpi = painter->device() ? painter->device()->logicalDpiY() : 96;
    // Must come before the first pageFont call. A 600 dpi device gives 96 / 600 = 0.16, so a
    // spacing of 0.9 is passed on as 0.144; a painter without a device counts as 96 dpi and gives
    // 1.
    g_letterSpacingScale = dpi > 0 ? 96.0 / dpi : 1.0;
    Painting ctx{painter, doc, themeFor(doc.themeStyle)};
    QPainter *p = painter;
    const ReportTheme &t = ctx.theme;

    p->fillRect(QRectF(0, 0, 2100, 24), t.deep);
    p->fillRect(QRectF(0, 24, 2100, 8), t.highlight);
    p->setBrush(Qt::NoBrush);
    p->setPen(linePen(kBorder, 1.8));
    p->drawRect(QRectF(92, 56, 1916, 2858));
    p->setPen(linePen(kHairline, 1.0));
    p->drawRect(QRectF(100, 64, 1900, 2842));

    // The watermark is painted before the blocks so that table fills and text cover it. An alpha
    // of 9 out of 255 keeps it faint, and the inner save and restore confine the rotation to it.
    p->save();
    p->translate(1050, 1603.8);
    p->rotate(-32);
    text(p, QRectF(-900, -60, 1800, 120), Qt::AlignCenter,
         doc.companyName.toUpper().left(26) + QStringLiteral("  ·  VERIFIED LEDGER"),
         pageFont(ctx.sans, 68, 900, 4), withAlpha(t.brand, 9));
    p->restore();

    // Later pages carry this banner in place of the full header, which layout puts on the first
    // page alone.
    if (pageIndex > 0) {
        p->fillRect(QRectF(148, 96, 1804, 58), t.brand);
        p->fillRect(QRectF(148, 150, 1804, 4), t.highlight);
        const QFont bar = pageFont(ctx.sans, 19, 700);
        text(p, QRectF(166, 96, 1768, 54), kLeftV, doc.companyName + QStringLiteral("   ·   ") + doc.title, bar,
             Qt::white);
        text(p, QRectF(166, 96, 1768, 54), kRightV,
             QStringLiteral("Ref: %1   ·   Page %2 of %3 (Continued)").arg(doc.reportCode).arg(pageIndex + 1).arg(pageCount),
             bar, Qt::white);
    }

    for (const ReportPageBlock &b : pages[static_cast<size_t>(pageIndex)]) {
        // Header and closing blocks have no section, so the pointer is null for them. The three
        // cases that dereference it get blocks that layout created with a valid section index.
        const ReportSection *section =
            b.sectionIndex >= 0 ? &doc.sections[static_cast<size_t>(b.sectionIndex)] : nullptr;
        switch (b.blockKind) {
        case ReportBlockKind::Header: paintHeader(ctx); break;
        case ReportBlockKind::SectionTitle: paintSectionTitle(ctx, *section, b); break;
        case ReportBlockKind::TableHeader: paintTableHeader(ctx, *section, b); break;
        case ReportBlockKind::Row: paintRow(ctx, *section, b); break;
        case ReportBlockKind::TableRule:
            p->setPen(linePen(t.brand, 2.8));
            p->drawLine(QPointF(148, b.y + 2), QPointF(1952, b.y + 2));
            break;
        case ReportBlockKind::Closing: paintClosing(ctx, b); break;
        default: break;
        }
    }

    // The footer has a fixed place on every page, below the limit that layout keeps to, so it
    // needs no block of its own. The digest is shortened to 16 characters here; the closing block
    // prints it in full.
    p->fillRect(QRectF(148, 2822, 1804, 42), t.deep);
    p->fillRect(QRectF(148, 2822, 10, 42), t.highlight);
    text(p, QRectF(170, 2822, 1334.96, 42), kLeftV,
         QStringLiteral("%1   ·   %2   ·   SHA-256: %3").arg(doc.companyName, doc.taxAuthorityLabel, doc.sealDigest.left(16)),
         pageFont(ctx.sans, 14, 600), kHairline);
    text(p, QRectF(1482.96, 2822, 453.04, 42), kRightV,
         QStringLiteral("Page %1 of %2").arg(pageIndex + 1).arg(pageCount), pageFont(ctx.sans, 15, 900), Qt::white);
    painter->restore();
}

} // namespace solvanta
