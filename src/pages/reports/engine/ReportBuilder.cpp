/*
 * Builds a report in a fixed sequence: company header, period, the content for the requested kind,
 * then the closing steps. The kind's builder fills the shared document with its sections and
 * tiles, from which a chart is derived if the builder supplied none. The notes are settled before
 * the seal is computed, the QR text carries that seal, and the pages are counted on the completed
 * document. A step that changes sealed content therefore belongs before the seal.
 */
#include "pages/reports/engine/ReportBuilder.h"

#include "data/VaultDatabase.h"
#include "pages/reports/engine/ReportFamilies.h"
#include "pages/reports/engine/ReportFormat.h"
#include "pages/reports/engine/ReportRenderer.h"
#include "services/fiscal/FiscalRegimes.h"
#include "vault/FieldCrypto.h"

#include <QDateTime>

namespace solvanta {

namespace {

const char *const kPalette[5] = {"#2563EB", "#059669", "#D97706", "#7C3AED", "#E11D48"};

// Each value falls back in steps, from the stored setting or tenant profile to a fixed text, so
// that the main header lines are not left blank on a new installation.
void fillHeader(ReportDocument &doc, VaultDatabase &vault)
{
    const TenantProfile profile = vault.loadTenantProfile();
    doc.currency = profile.base_currency.isEmpty() ? QStringLiteral("KES") : profile.base_currency;
    doc.companyName = profile.name.trimmed();
    if (doc.companyName.isEmpty()) doc.companyName = QStringLiteral("Solvanta Desk Enterprise");
    doc.logoData = profile.business_logo_base64;
    doc.themeStyle = vault.readSecureValue(QStringLiteral("report_theme_style"), QStringLiteral("navy_gold"));

    const QString address = vault.readSecureValue(QStringLiteral("business_address"), QString()).trimmed();
    const QString city = vault.readSecureValue(QStringLiteral("business_city"), QStringLiteral("Nairobi")).trimmed();
    // The stored country name comes first, then the profile's country code, then "Kenya".
    const QString country =
        vault.readSecureValue(QStringLiteral("country_name"),
                              profile.country_code.isEmpty() ? QStringLiteral("Kenya") : profile.country_code)
            .trimmed();
    const QString industry =
        vault.readSecureValue(QStringLiteral("business_industry"),
                              QStringLiteral("Retail, Wholesale & Commercial Enterprise"))
            .trimmed();
    QStringList parts;
    if (!address.isEmpty()) parts << address;
    if (!city.isEmpty()) parts << city;
    // Avoids naming the country twice: a city entered as "Nairobi, kenya" already contains "Kenya"
    // when case is ignored, so nothing is added.
    if (!country.isEmpty() && !city.contains(country, Qt::CaseInsensitive)) parts << country;
    doc.companyAddressLine = parts.join(QStringLiteral(", "));
    if (!industry.isEmpty()) doc.companyAddressLine += QStringLiteral("   ·   ") + industry;

    // The business's KRA PIN as its receipts and invoices print it; the older
    // report settings only where none is set.
    doc.companyTaxId = businessSellerTaxPin(&vault);
    if (doc.companyTaxId.isEmpty())
        doc.companyTaxId =
            vault.readSecureValue(QStringLiteral("kra_seller_pin"),
                                  vault.readSecureValue(QStringLiteral("business_tax_id"), QString()))
                .trimmed();
    if (doc.companyTaxId.isEmpty()) doc.companyTaxId = QStringLiteral("Registered Enterprise");
    doc.taxAuthorityLabel =
        vault.readSecureValue(QStringLiteral("tax_authority_label"), QStringLiteral("KRA eTIMS / Double-Entry GL"));

    QStringList contact;
    if (!profile.phone.trimmed().isEmpty()) contact << QStringLiteral("Tel: ") + profile.phone.trimmed();
    if (!profile.email.trimmed().isEmpty()) contact << QStringLiteral("Email: ") + profile.email.trimmed();
    if (contact.isEmpty()) contact << QStringLiteral("Official Enterprise Financial & Operational Ledger");
    doc.companyContactLine = contact.join(QStringLiteral("   ·   "));
    doc.jurisdictionLine = QStringLiteral("Jurisdiction: %1   ·   Currency: %2   ·   Tax ID: %3")
                               .arg(profile.country_code.isEmpty() ? QStringLiteral("KE") : profile.country_code,
                                    doc.currency, doc.companyTaxId);
}

QString preparedByText(VaultDatabase &vault)
{
    const QString name = vault.loadUserProfile().name.trimmed();
    const QString role = vault.currentRoleLabel();
    if (name.isEmpty()) return role;
    // A name with an opening bracket is taken to carry its role already: "Jane (Manager)" stays as
    // it is, while "Jane" with the role Cashier becomes "Jane (Cashier)".
    if (name.contains(QLatin1Char('('))) return name;
    return name + QStringLiteral(" (") + role + QLatin1Char(')');
}

// Gives a report without its own chart up to five segments from the first section's data rows, or
// failing that up to four from its KPI tiles. Segments set by the kind's builder are kept, and a
// document without sections gets no chart.
void deriveChart(ReportDocument &doc)
{
    if (!doc.chartSegments.empty() || doc.sections.empty()) return;
    doc.chartTitle = QStringLiteral("EXECUTIVE VISUAL PROPORTION & COMPONENT DISTRIBUTION");
    auto strip = [&doc](QString text, bool hours) {
        if (!doc.currency.isEmpty()) text.remove(doc.currency);
        text.remove(QLatin1Char(',')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        if (hours) text.remove(QLatin1Char('%')).remove(QStringLiteral(" h"));
        return text.trimmed();
    };
    for (const ReportRow &row : doc.sections.front().rows) {
        if (doc.chartSegments.size() >= 5) break;
        // Group, subtotal and total rows are passed over, since a total beside its own parts would
        // count the same amounts twice. A row needs a label cell and a separate last cell for its
        // value.
        if (row.style != ReportRowStyle::Data || row.cells.size() < 2) continue;
        bool ok = false;
        const double value = strip(row.cells.last(), true).toDouble(&ok);
        // Text that is not a number and amounts that are practically zero give no segment, and
        // they do not use up one of the five places.
        if (!ok || std::abs(value) <= 0.005) continue;
        // The colour index is the size before the new segment is added, so the first one takes
        // entry 0. The share text is left empty, which makes the legend use the segment's part of
        // the sum.
        doc.chartSegments.push_back({row.cells.first().left(28), std::abs(value), row.cells.last(),
                                     QString::fromLatin1(kPalette[doc.chartSegments.size() % 5])});
    }
    if (!doc.chartSegments.empty()) return;
    for (size_t i = 0; i < doc.kpiTiles.size() && i < 4; ++i) {
        const ReportKpiTile &tile = doc.kpiTiles[i];
        const double value = strip(tile.value, false).toDouble();
        doc.chartSegments.push_back({tile.label.left(24), std::max(std::abs(value), 1.0), tile.value,
                                     QString::fromLatin1(kPalette[i % 5])});
    }
}

// The seal covers the header and everything the report shows.
QString sealOf(const ReportDocument &doc)
{
    // The generation time is part of the text, so the same figures built a second later get a
    // different seal. The separators and the order of the parts count too: changing either changes
    // the seal of an otherwise equal report.
    QString text = doc.companyName + QLatin1Char('|') + doc.reportCode + QLatin1Char('|') + doc.periodText +
                   QLatin1Char('|') + doc.generatedAt;
    for (const ReportKpiTile &tile : doc.kpiTiles)
        text += QLatin1Char('\n') + tile.label + QLatin1Char('=') + tile.value + QLatin1Char('|') + tile.caption;
    for (const ReportSection &section : doc.sections) {
        text += QLatin1Char('\n') + section.number + QLatin1Char(' ') + section.title;
        for (const ReportRow &row : section.rows) text += QLatin1Char('\n') + row.cells.join(QLatin1Char('|'));
    }
    for (const QString &note : doc.notes) text += QLatin1Char('\n') + note;
    // Keeps 24 of the 64 hex digits of the SHA-256 hash, which is 96 bits.
    return sha256Hex(text.toUtf8()).left(24).toUpper();
}

} // namespace

ReportColumn reportColumn(const QString &header, double weight, int alignment, bool monospace)
{
    return ReportColumn{header, weight, alignment, monospace};
}

ReportRow reportRow(const QStringList &cells, int style, int indent)
{
    return ReportRow{cells, style, indent};
}

QString reportCodeForKind(int kind)
{
    static const char *const codes[] = {"REG-X",   "REG-Y",   "Z",      "FIN-JNL", "FIN-PNL", "INV-VAL",
                                        "HR-ATT",  "CRM-AGE", "FIN-BS", "FIN-TB",  "AP-AGE"};
    // The array follows the ReportKind values. A kind outside 0 to 10, such as -1 or 42, gets the
    // payables code, matching the default branch in buildReportDocument.
    return QString::fromLatin1(kind >= 0 && kind <= 10 ? codes[kind] : codes[10]);
}

ReportDocument buildReportDocument(VaultDatabase *vault, const ReportRequest &request)
{
    ReportDocument doc;
    doc.kind = request.kind;
    // Without an open vault the caller gets a document holding just its kind and the default
    // values, with a page count of 1.
    if (!vault || !vault->isOpen()) return doc;

    fillHeader(doc, *vault);
    doc.generatedAt = reportDateTimeText(QDateTime::currentDateTime(), QStringLiteral("dd MMM yyyy, HH:mm:ss"));
    doc.preparedBy = preparedByText(*vault);
    doc.preparerLabel = QStringLiteral("Prepared & Verified By");
    doc.preparerName = doc.preparedBy;
    doc.reviewerLabel = QStringLiteral("Reviewed & Approved By (Finance / Director)");

    const QDate today = vault->today();
    // Each end of the period falls back on its own: with no dates given on 31 March, the report
    // runs from 1 March to 31 March. Today is read once, so both ends and the builders work from
    // the same day.
    ReportContext ctx{*vault, vault->currentTenantId(),
                      request.periodStart.isValid() ? request.periodStart : today.addDays(-30),
                      request.periodEnd.isValid() ? request.periodEnd : today, today};
    switch (request.kind) {
    case kReportRegisterX:
    // The X reading and the Z closure share one builder, which receives the request as well. The
    // shift handover gets it too, while the other kinds work from the context alone.
    case kReportZ: buildRegisterReading(doc, ctx, request); break;
    case kReportShiftY: buildShiftHandover(doc, ctx, request); break;
    case kReportSalesJournal: buildSalesJournal(doc, ctx); break;
    case kReportProfitLoss: buildProfitAndLoss(doc, ctx); break;
    case kReportStockValuation: buildStockValuation(doc, ctx); break;
    case kReportStaffRegister: buildStaffRegister(doc, ctx); break;
    case kReportReceivablesAging: buildReceivablesAging(doc, ctx); break;
    case kReportBalanceSheet: buildBalanceSheet(doc, ctx); break;
    case kReportTrialBalance: buildTrialBalance(doc, ctx); break;
    default: buildPayablesAging(doc, ctx); break;
    }

    // Has to follow the kind's builder, because it reads the sections and tiles that the builder
    // fills in.
    deriveChart(doc);
    // A builder's own notes replace this default text. It is added before sealing because the
    // notes are part of the sealed text.
    if (doc.notes.isEmpty())
        doc.notes << QStringLiteral("Audit Certification: Generated from the self-balancing double-entry SQLite3 "
                                    "General Ledger with cryptographic SHA-256 verification.");
    doc.sealDigest = sealOf(doc);
    // Needs the finished digest, so it follows the seal; the seal in turn does not cover this
    // text.
    doc.qrPayload = QStringLiteral("SOLVANTA-REPORT|%1|%2|%3|%4")
                        .arg(doc.reportCode, doc.companyName, doc.generatedAt, doc.sealDigest);
    // Laid out last, on the completed content. An empty layout still counts as one page, so the
    // page count does not drop below 1.
    doc.pageCount = std::max(1, static_cast<int>(layoutReportPages(doc).size()));
    return doc;
}

} // namespace solvanta
