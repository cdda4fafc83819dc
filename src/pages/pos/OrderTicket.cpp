// Kitchen and bar order tickets: the unsent lines of a tab for one station,
// or all of them again as a reprint, drawn as a narrow 80 mm PDF page laid
// out like a thermal receipt roll.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "pages/pos/DeskPieces.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace solvanta {

namespace {

// A quantity within 0.01 of a whole number prints without decimals, any other with one: 2.0 gives
// 2x, 1.5 gives 1.5x. The tolerance keeps a value such as 2.9999 from printing as 3.0x.
QString quantityText(double qty)
{
    const double whole = std::round(qty);
    return std::abs(qty - whole) <= 0.01 ? QString::number(qint64(whole)) + QLatin1Char('x')
                                         : QString::number(qty, 'f', 1) + QLatin1Char('x');
}

} // namespace

// Keeps ASCII letters, digits, underscore and hyphen and turns each other character into an
// underscore, so the length stays the same: "Table 4/B" becomes "Table_4_B". Different names can
// end up equal ("A 1" and "A/1" both give "A_1"), and an empty name stays empty.
QString orderTicketSafeName(const QString &spaceName)
{
    QString safe = spaceName;
    for (QChar &c : safe) {
        const bool ok = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                        (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                        (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') ||
                        c == QLatin1Char('-');
        if (!ok) c = QLatin1Char('_');
    }
    return safe;
}

// Works in two passes: unsent lines of the station first, and only when there are none, all its
// lines as a reprint. The tab is const, so kot_printed is read here but not set. With no line for
// the station the result is empty and reprint is false.
std::vector<KitchenOrderLine> orderTicketLines(const HospitalityTab &tab, const QString &station,
                                               bool *reprint)
{
    const QString wanted = station.trimmed();
    // A blank station matches every line; otherwise case and outer spaces are ignored, so " Bar"
    // matches "bar".
    const auto ofStation = [&wanted](const KitchenOrderLine &l) {
        return wanted.isEmpty() || l.station.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    };
    std::vector<KitchenOrderLine> lines;
    for (const KitchenOrderLine &l : tab.items)
        if (!l.kot_printed && ofStation(l)) lines.push_back(l);
    if (reprint) *reprint = false;
    if (!lines.empty()) return lines;
    for (const KitchenOrderLine &l : tab.items)
        if (ofStation(l)) lines.push_back(l);
    if (reprint) *reprint = !lines.empty();
    return lines;
}

// Each line adds 14 mm to a fixed 75 mm, with a floor of 115 mm: two lines would need 103 mm and
// get 115, three get 117.
double orderTicketPageHeightMm(int lineCount)
{
    return std::max(115.0, 14.0 * lineCount + 75.0);
}

bool PosPage::renderOrderTicketPdf(const HospitalityTab &tab, const QString &station, const QString &pdfPath)
{
    // These checks, and the one for no lines below, come before the writer exists, so a refused
    // call leaves a file already at that path alone.
    if (!m_vault || pdfPath.trimmed().isEmpty()) return false;
    bool reprint = false;
    const std::vector<KitchenOrderLine> lines = orderTicketLines(tab, station, &reprint);
    if (lines.empty()) return false;

    const QString wanted = station.trimmed().toLower();
    QString title = wanted == QLatin1String("bar")       ? QStringLiteral("BAR ORDER TICKET (BOT)")
                    : wanted == QLatin1String("kitchen") ? QStringLiteral("KITCHEN ORDER TICKET (KOT)")
                                                         : QStringLiteral("KITCHEN & BAR TICKET (KOT / BOT)");
    if (reprint) title += QStringLiteral(" [REPRINT]");
    const QString business = businessName();

    bool drawn = false;
    {
        // The writer lives in its own block so that it is destroyed, and its file closed, before
        // the remove below; some platforms do not delete an open file. Page size and margins are
        // set before the painter begins, because the width read below depends on them.
        QPdfWriter writer(pdfPath);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QSizeF(80, orderTicketPageHeightMm(int(lines.size()))),
                                     QPageSize::Millimeter, QStringLiteral("Thermal80mm")));
        writer.setPageMargins(QMarginsF(4, 4, 4, 4), QPageLayout::Millimeter);
        QPainter painter;
        if (painter.begin(&writer)) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            // In device pixels: 72 mm between the margins at 300 dpi is about 850. The y steps and
            // paddings below are pixels too, while the font sizes are points.
            const int width = painter.device()->width();
            const QString family = font().family();
            int y = 10;
            // Sets the painter's font and returns its line height in pixels, so it must run before
            // the text it measures is drawn.
            const auto useFont = [&](int points, int weight, bool italic = false) {
                QFont f(family, points);
                f.setWeight(QFont::Weight(weight));
                f.setItalic(italic);
                painter.setFont(f);
                return painter.fontMetrics().height();
            };
            const auto centred = [&](const QString &text, int points, const char *colour) {
                const int h = useFont(points, QFont::Bold);
                painter.setPen(QColor(colour));
                painter.drawText(QRect(0, y, width - 1, h + 7), Qt::AlignCenter, text);
                y += h + 12;
            };
            const auto divider = [&]() {
                y += 6;
                QPen pen(QColor("#334155"), 2, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
                painter.setPen(pen);
                painter.drawLine(0, y, width, y);
                y += 12;
            };
            centred(business.isEmpty() ? QStringLiteral("SOLVANTA SMART HOSPITALITY") : business.toUpper(), 9,
                    "#0F172A");
            centred(title, 10, "#1E293B");
            centred(tab.space_name.toUpper(), 13, "#0F172A");
            divider();
            // The info lines rely on this font staying set, since the lambda below changes neither
            // font nor pen.
            const int infoHeight = useFont(8, QFont::Medium);
            painter.setPen(QColor("#1E293B"));
            const auto info = [&](const QString &text) {
                painter.drawText(QRect(0, y, width, infoHeight + 3), Qt::AlignLeft | Qt::AlignVCenter, text);
                y += infoHeight + 4;
            };
            info(QStringLiteral("Time:   ") +
                 QDateTime::currentDateTime().toString(QStringLiteral("dd MMM yyyy  HH:mm:ss")));
            if (!tab.waiter_name.trimmed().isEmpty()) info(QStringLiteral("Server: ") + tab.waiter_name);
            if (!tab.guest_name.isEmpty()) info(QStringLiteral("Guest:  ") + tab.guest_name);
            divider();
            const int headingHeight = useFont(8, QFont::Bold);
            const int fifth = width / 5;
            painter.drawText(QRect(0, y, fifth, headingHeight), Qt::AlignLeft, QStringLiteral("QTY"));
            painter.drawText(QRect(fifth, y, width - fifth, headingHeight), Qt::AlignLeft,
                             QStringLiteral("ORDER ITEM & PREP STATION"));
            y += headingHeight + 8;
            for (const KitchenOrderLine &line : lines) {
                const int h = useFont(9, QFont::Bold);
                painter.setPen(QColor("#0F172A"));
                painter.drawText(QRect(0, y, fifth, h), Qt::AlignLeft | Qt::AlignTop, quantityText(line.qty));
                // Only a station of "bar" is tagged [BAR]; any other, a blank one included, is
                // tagged [KIT].
                const QString text =
                    (line.station.trimmed().compare(QLatin1String("bar"), Qt::CaseInsensitive) == 0
                         ? QStringLiteral("[BAR] ")
                         : QStringLiteral("[KIT] ")) +
                    line.name;
                const QRect box(fifth, y, width - fifth, 2 * h + 11);
                QRect used;
                painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text, &used);
                // Moves on by the height the wrapped name used, but at least by one row, so the
                // quantity beside it is cleared too. With h at 40, a one-line name moves about 46
                // and a two-line name about 85.
                y += std::max(used.height() + 5, h + 6);
                if (!line.notes.trimmed().isEmpty()) {
                    const int nh = useFont(8, QFont::Normal, true);
                    painter.setPen(QColor("#475569"));
                    painter.drawText(QRect(fifth, y, width - fifth, nh), Qt::AlignLeft,
                                     QStringLiteral("Note: ") + line.notes);
                    y += nh + 4;
                }
            }
            divider();
            centred(QStringLiteral("Total Lines: %1  ·  Prepare Immediately").arg(lines.size()), 8,
                    "#334155");
            // Stays false when begin failed, so both a failed start and a failed finish lead to
            // the remove below and leave no partial ticket behind.
            drawn = painter.end();
        }
    }
    if (!drawn) QFile::remove(pdfPath);
    return drawn;
}

} // namespace solvanta
