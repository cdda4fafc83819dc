// The register readings: the live X-reading (REG-X) and the Z-report, either
// the preview of the upcoming closure or the reprint of a sealed one.
#include "data/VaultDatabase.h"
#include "pages/reports/engine/ReportFamilies.h"
#include "pages/reports/engine/ReportFormat.h"
#include "records/ReportFigures.h"
#include "records/StaffActivity.h"

#include <QDateTime>

#include <cmath>

namespace solvanta {

namespace {

// Passes no currency, unlike the money lambda in buildRegisterReading, which passes the document's
// own.
QString amount(double v)
{
    return formatReportMoney(v, QString());
}

} // namespace

// Settles first which figures to show, then fills the heading, the tiles and the sections from
// that one set. The order matters, since sections are appended as they are built and the last one
// takes its number from how many stand before it. doc.currency must be set by the caller
// beforehand: it is read here for amounts and column headers and not assigned.
void buildRegisterReading(ReportDocument &doc, const ReportContext &ctx, const ReportRequest &request)
{
    const bool isZ = request.kind == kReportZ;
    ZFigures figures;
    // Turns true only when the requested id is found among the sealed closures. With no id, or one
    // that matches none, the reading goes on as a preview of the upcoming closure.
    bool reprint = false;
    std::vector<ZReport> sealed;
    // Loaded for a preview as well as for a reprint: the reprint searches it by id, the preview
    // lists it in the closures ledger further down.
    if (isZ) sealed = ctx.vault.listZReports(ctx.tenantId);
    if (isZ && !request.zReportId.isEmpty()) {
        for (const ZReport &z : sealed) {
            if (z.id == request.zReportId) {
                figures = ctx.vault.computeSealedZFigures(z);
                reprint = true;
                break;
            }
        }
    }
    // Both the X-reading and the Z preview take their figures from here. A reprint must not, since
    // it has to show the closure it was asked for and not the period now open.
    if (!reprint) figures = ctx.vault.computeZFigures(request.closedBy, request.closureNotes, request.countedCash);
    // A reference into figures, not a copy, so figures has to stay in place and unchanged while
    // the rest of the function reads from it.
    const ZReport &z = figures.report;
    const QString cur = doc.currency;
    auto money = [&cur](double v) { return formatReportMoney(v, cur); };

    if (isZ) {
        // The closure's number becomes the report code, which printReportDocument also puts at the
        // start of the print job's name.
        doc.reportCode = z.z_number;
        doc.headline = reprint ? QStringLiteral("SEALED FISCAL Z-CLOSURE  ·  ") + z.z_number
                               : QStringLiteral("PREVIEW  ·  UPCOMING ") + z.z_number + QStringLiteral(" CLOSURE");
        doc.title = QStringLiteral("Official Z-Report — End-of-Day Register Closure (") + z.z_number + QLatin1Char(')');
        doc.description = QStringLiteral("Sequential daily fiscal register reconciliation, cumulative Grand Totalizer, "
                                         "and drawer cash audit.");
        doc.preparerLabel = QStringLiteral("Cashier / Operator Sign-Off");
        doc.preparerName = z.closed_by;
        doc.reviewerLabel = QStringLiteral("Store Manager / Auditor Sign-Off");
        // The reviewer's label is set but the name is emptied, so a name already in the document
        // does not appear as a sign-off. The X-reading branch leaves all four sign-off fields as
        // they came in.
        doc.reviewerName.clear();
    } else {
        doc.reportCode = QStringLiteral("REG-X");
        doc.headline = QStringLiteral("NON-RESETTING LIVE X-READING");
        doc.title = QStringLiteral("Register X-Report (Mid-Day Live Reading)");
        doc.description = QStringLiteral(
            "Interim audit snapshot of current open register period — counters remain open and unreset.");
    }
    const QString stamp = QStringLiteral("dd MMM yyyy, HH:mm");
    doc.periodText = formatIsoLocalDateTime(z.period_start, stamp) + QStringLiteral("  →  ") +
                     formatIsoLocalDateTime(z.period_end, stamp);

    // The tax tile mentions refunds only when their tax is above 0.005, so a rounding remainder
    // such as 0.004 keeps the plain caption. Refund tax is held as a positive figure and negated
    // for display: 16 is passed on as -16, next to the net tax.
    doc.kpiTiles = {{QStringLiteral("GROSS SALES COLLECTED"), money(z.gross_sales),
                     QStringLiteral("%1 settled receipts/invoices").arg(z.tx_count), true, false},
                    {QStringLiteral("NET TAXABLE SALES"), money(z.net_sales),
                     QStringLiteral("Excl. VAT / Output Tax"), false, false},
                    {QStringLiteral("OUTPUT TAX / VAT"), money(z.tax_total),
                     // The tax of the settled sales; what the period's refunds gave back
                     // stands beside it, with the tax the books keep.
                     figures.refundsTax > 0.005
                         ? QStringLiteral("Refunds' VAT %1 · net %2")
                               .arg(amount(-figures.refundsTax), amount(figures.netTax()))
                         : QStringLiteral("Collected on taxable items"),
                     false, false},
                    {QStringLiteral("EXPECTED DRAWER CASH"), money(z.expected_cash),
                     QStringLiteral("Float + cash taken − cash paid out"), false, false}};

    ReportSection tenders;
    tenders.number = QStringLiteral("§ 1");
    tenders.title = QStringLiteral("Payment Tender Reconciliation");
    tenders.note = QStringLiteral("Breakdown of settled sales by payment instrument across the register window.");
    tenders.columns = {reportColumn(QStringLiteral("Payment Tender / Channel"), 3.2, kAlignLeft, false),
                       reportColumn(QStringLiteral("Share %"), 1.2, kAlignRight, true),
                       reportColumn(QStringLiteral("Collected Amount (") + cur + QLatin1Char(')'), 2.0, kAlignRight, true)};
    // Adds to tenders by reference, with the share worked out against the closure's gross sales.
    // All calls have to come before the section is pushed into the document, which stores a copy.
    auto tender = [&](const char *label, double value) {
        tenders.rows.push_back(reportRow({QString::fromUtf8(label), formatShareOfGrossSales(z, value), amount(value)}));
    };
    // These four rows appear even when their amount is zero, so the table keeps its shape from one
    // reading to the next; only the in-kind row below depends on its amount.
    tender("Cash Sales (Physical Notes & Coins, before refunds)", z.cash_sales);
    tender("M-Pesa / Mobile Money", z.mpesa_sales);
    tender("Debit / Credit Card (POS PDQ)", z.card_sales);
    tender("Bank Transfer / EFT / Cheque", z.bank_sales);
    // What no money paid stands apart, so the rows still add up to the gross.
    if (std::abs(figures.inKindTenders) > 0.005)
        tender("Deposits Drawn, Wallets & Trade-In Credit (No Money)", figures.inKindTenders);
    // The total is the closure's own gross sales and the share a fixed text; neither is summed
    // from the rows above. A new kind of tender therefore needs its own row, or the rows will no
    // longer add up to this line.
    tenders.rows.push_back(reportRow({QStringLiteral("Total Settled Tender Receipts"), QStringLiteral("100.0%"),
                                      money(z.gross_sales)},
                                     ReportRowStyle::GrandTotal));
    doc.sections.push_back(tenders);

    ReportSection drawer;
    drawer.number = QStringLiteral("§ 2");
    drawer.title = isZ ? QStringLiteral("Cash Drawer Count & Cumulative Fiscal Grand Totalizer")
                       : QStringLiteral("Cash Drawer Accountability & Register Control Summary");
    drawer.columns = {reportColumn(QStringLiteral("Register Control Line Item"), 3.8, kAlignLeft, false),
                      reportColumn(QStringLiteral("Reference / Basis"), 1.8, kAlignLeft, false),
                      reportColumn(QStringLiteral("Amount (") + cur + QLatin1Char(')'), 1.8, kAlignRight, true)};
    // A heading row inside the table: the two empty cells keep it as wide as the section's three
    // columns.
    drawer.rows.push_back(reportRow({QStringLiteral("Cash Drawer Reconciliation"), QString(), QString()}, ReportRowStyle::Group));
    // The lines the data layer makes the expected cash of, so they add up.
    const std::vector<DrawerCashLine> lines = figures.drawerCashLines();
    // A sealed closure keeps its expected cash, not the lines that made it:
    // after float and cash sales, what they leave is one row.
    const size_t shown = reprint ? 2 : lines.size();
    // A reprint shows just the first two lines, so drawerCashLines must return at least two, with
    // the opening float and the cash sales in front. The remainder row below subtracts exactly
    // those two, and a different order would make the rows disagree with the expected cash.
    for (size_t i = 0; i < shown; ++i)
        drawer.rows.push_back(
            reportRow({lines[i].label, lines[i].basis, amount(lines[i].amount)}, ReportRowStyle::Data, 16));
    // The remainder makes the three rows add up to the sealed figure. With an expected cash of
    // 15,000, a float of 5,000 and cash sales of 12,000, it is 15,000 - 5,000 - 12,000 = -2,000,
    // meaning more left the drawer than came in by other ways.
    if (reprint)
        drawer.rows.push_back(reportRow({QStringLiteral("Add / (Less): Movements, Cash on Invoices, Cash Refunds"),
                                         QStringLiteral("Sealed Net of Other Drawer Lines"),
                                         amount(z.expected_cash - z.opening_float - z.cash_sales)},
                                        ReportRowStyle::Data, 16));
    drawer.rows.push_back(reportRow({QStringLiteral("Expected Cash in Drawer"), QStringLiteral("System Computed"), money(z.expected_cash)}, ReportRowStyle::Subtotal));
    if (isZ) {
        // A difference smaller than 0.01 either way counts as balanced, which absorbs
        // floating-point remainders. Beyond that the sign decides: 50 reads as over, -50 as short.
        const QString varianceText = std::abs(z.variance_cash) < 0.01 ? QStringLiteral("Balanced Exact")
                                     : z.variance_cash > 0           ? QStringLiteral("Cash OVER")
                                                                     : QStringLiteral("Cash SHORT");
        drawer.rows.push_back(reportRow({QStringLiteral("Actual Physical Cash Counted"), QStringLiteral("Operator Count"), money(z.counted_cash)}, ReportRowStyle::Data, 16));
        drawer.rows.push_back(reportRow({QStringLiteral("Cash Variance — Over / (Short)"), varianceText, money(z.variance_cash)}, ReportRowStyle::GrandTotal));
        drawer.rows.push_back(reportRow({QStringLiteral("Non-Resettable Fiscal Grand Totalizer (GT)"), QString(), QString()}, ReportRowStyle::Group));
        // The reference names the closure before this one, padded to four digits: sequence 8 gives
        // "Z-0007". A sequence below 2 has no predecessor and reads "Initial".
        drawer.rows.push_back(reportRow({QStringLiteral("Opening Cumulative Grand Total (Prior Z)"),
                                         z.z_seq < 2 ? QStringLiteral("Initial")
                                                     : QStringLiteral("Z-%1").arg(z.z_seq - 1, 4, 10, QLatin1Char('0')),
                                         amount(z.prev_grand_total)},
                                        ReportRowStyle::Data, 16));
        // An empty first document number stands for a period without sales; the last number is
        // then not looked at.
        drawer.rows.push_back(reportRow({QStringLiteral("Add: Period Gross Sales (") + z.z_number + QLatin1Char(')'),
                                         z.first_doc_no.isEmpty() ? QStringLiteral("No sales")
                                                                  : z.first_doc_no + QStringLiteral(" .. ") + z.last_doc_no,
                                         amount(z.gross_sales)},
                                        ReportRowStyle::Data, 16));
        // The totaliser grows by the period's gross sales alone: its lines
        // are the two terms it adds and their sum. Reversals are a memo of
        // their own, outside the sum.
        drawer.rows.push_back(reportRow({QStringLiteral("Closing Cumulative Grand Totalizer (GT)"), QStringLiteral("Permanent Ledger"), money(z.new_grand_total)}, ReportRowStyle::GrandTotal));
        drawer.rows.push_back(reportRow({QStringLiteral("Period Reversals (Memo, Not in the GT)"), QString(), QString()}, ReportRowStyle::Group));
        drawer.rows.push_back(reportRow({QStringLiteral("Credit Notes / Voided Reversals"), QStringLiteral("Audit Memo"), amount(z.refunds_total)}, ReportRowStyle::Data, 16));
    } else {
        // The X-reading has no count, variance or totaliser rows, since it closes nothing; it goes
        // from the expected cash straight to these control lines.
        drawer.rows.push_back(reportRow({QStringLiteral("Discounts Granted in Period"), QStringLiteral("Line Discounts"), amount(z.discount_total)}, ReportRowStyle::Data, 16));
        drawer.rows.push_back(reportRow({QStringLiteral("Credit Notes / Voided Documents"), QStringLiteral("Reversals"), amount(z.refunds_total)}, ReportRowStyle::Data, 16));
        // The amount column holds a document count here. The word "docs" keeps the CSV export from
        // reading it as a figure, so a spreadsheet does not add it to the money.
        drawer.rows.push_back(reportRow({QStringLiteral("Receipt / Document Sequence Range"),
                                         z.first_doc_no.isEmpty() ? QStringLiteral("—")
                                                                  : z.first_doc_no + QStringLiteral(" → ") + z.last_doc_no,
                                         QString::number(z.tx_count) + QStringLiteral(" docs")},
                                        ReportRowStyle::Subtotal));
    }
    doc.sections.push_back(drawer);

    if (!isZ) {
        ReportSection staff;
        staff.number = QStringLiteral("§ 3");
        staff.title = QStringLiteral("Today's Staff Check-In & Shift Status");
        staff.columns = {reportColumn(QStringLiteral("Staff Member"), 2.4, kAlignLeft, false),
                         reportColumn(QStringLiteral("Check-In Time"), 1.6, kAlignLeft, true),
                         reportColumn(QStringLiteral("Check-Out Time"), 1.6, kAlignLeft, true),
                         reportColumn(QStringLiteral("Shift Status"), 1.4, kAlignRight, false)};
        const QString shortStamp = QStringLiteral("dd MMM HH:mm");
        for (const AttendanceRecord &a : ctx.vault.listAttendances(ctx.tenantId)) {
            // Converted to local time before the date is compared, because the day can differ: a
            // check-in stored as 22:30 UTC falls at 01:30 on the next day in a UTC+3 zone.
            const QDateTime in = QDateTime::fromString(a.check_in, Qt::ISODateWithMs).toLocalTime();
            const bool open = a.check_out.isEmpty();
            // Closed shifts are listed only if they began today, but an open one stays whatever
            // its day, so a night shift begun yesterday still shows as on duty. A shift begun
            // yesterday and already closed is left out.
            if (!open && in.date() != ctx.today) continue;
            staff.rows.push_back(reportRow({a.staff_name, formatIsoLocalDateTime(a.check_in, shortStamp),
                                            open ? QStringLiteral("ON ACTIVE SHIFT")
                                                 : formatIsoLocalDateTime(a.check_out, shortStamp),
                                            open ? QStringLiteral("On Duty") : QStringLiteral("Checked Out")}));
        }
        // A placeholder row of four cells stands in when nobody qualifies, so the section does not
        // come out as a bare header.
        if (staff.rows.empty())
            staff.rows.push_back(reportRow({QStringLiteral("No staff check-ins recorded yet today"), QStringLiteral("—"),
                                            QStringLiteral("—"), QStringLiteral("Idle")}));
        doc.sections.push_back(staff);
    } else if (!reprint && !sealed.empty()) {
        // Reached only for a preview with at least one earlier closure. A reprint, or the very
        // first preview, goes without this section.
        ReportSection ledger;
        ledger.number = QStringLiteral("§ 3");
        ledger.title = QStringLiteral("Recent Sealed Z-Closures Ledger");
        ledger.columns = {reportColumn(QStringLiteral("Z-No."), 1.0, kAlignLeft, true),
                          reportColumn(QStringLiteral("Closed At"), 1.8, kAlignLeft, true),
                          reportColumn(QStringLiteral("Closed By"), 1.8, kAlignLeft, false),
                          reportColumn(QStringLiteral("Gross Sales"), 1.5, kAlignRight, true),
                          reportColumn(QStringLiteral("Cash Variance"), 1.4, kAlignRight, true),
                          reportColumn(QStringLiteral("Closing GT"), 1.7, kAlignRight, true)};
        // Takes up to twelve closures in the order listZReports returned them. Nothing is sorted
        // here, so which ones count as recent depends on that order.
        for (size_t i = 0; i < sealed.size() && i < 12; ++i) {
            const ZReport &c = sealed[i];
            ledger.rows.push_back(reportRow({c.z_number, formatIsoLocalDateTime(c.period_end, QStringLiteral("dd MMM yyyy HH:mm")),
                                             c.closed_by, amount(c.gross_sales), amount(c.variance_cash),
                                             amount(c.new_grand_total)}));
        }
        doc.sections.push_back(ledger);
    }

    // Every member who sold in the period, also one without a shift of
    // their own today; a sealed closure recounts its own period.
    {
        const std::vector<RegisterStaffSales> &sellers = figures.staffSales;
        ReportSection bySeller;
        // Counted rather than fixed because the section before it is optional: this is § 4 after
        // the staff table or the closures ledger, and § 3 on a reprint or on a preview without
        // earlier closures.
        bySeller.number = QStringLiteral("§ %1").arg(doc.sections.size() + 1);
        bySeller.title = QStringLiteral("Sales by Staff Member");
        bySeller.note = reprint ? QStringLiteral("Settled sales of the sealed period by the member who made them, "
                                                 "recounted from the period's documents as they stand now.")
                                : QStringLiteral("Settled sales of the register period by the member who made them.");
        bySeller.columns = {reportColumn(QStringLiteral("Staff Member"), 2.6, kAlignLeft, false),
                            reportColumn(QStringLiteral("Sales"), 1.0, kAlignRight, true),
                            reportColumn(QStringLiteral("Share %"), 1.2, kAlignRight, true),
                            reportColumn(QStringLiteral("Gross Sales (") + cur + QLatin1Char(')'), 1.8, kAlignRight, true)};
        for (const RegisterStaffSales &s : sellers) {
            // Sales with a staff id but no name get a general label, while those with neither are
            // shown as not recorded, so both remain in the table instead of being dropped.
            const QString name = !s.staffName.isEmpty() ? s.staffName
                                 : !s.staffId.isEmpty() ? QStringLiteral("Staff Member")
                                                        : QStringLiteral("Cashier not recorded");
            bySeller.rows.push_back(reportRow({name, QString::number(s.txCount), formatShareOfGrossSales(z, s.grossSales),
                                               amount(s.grossSales)}));
        }
        // The zero share goes through the same formatter as the real rows, so the placeholder
        // looks like them.
        if (bySeller.rows.empty())
            bySeller.rows.push_back(reportRow({QStringLiteral("No sales recorded in this period"), QStringLiteral("0"),
                                               formatShareOfGrossSales(z, 0), amount(0)}));
        doc.sections.push_back(bySeller);
    }

    // Notes are appended, so any the document already carries stay in front.
    doc.notes << (isZ ? QStringLiteral("Fiscal Certification: Sequential Z-Reports form an immutable audit trail of daily "
                                       "register closures and cumulative Grand Totals.")
                      : QStringLiteral("Note: An X-Report is an informational reading only. It does NOT close the "
                                       "fiscal day or advance the Z-counter."));
    // Names the documents missing from the figures, so a reader can tell why a total is lower than
    // expected. With none left out, no note is added.
    if (!figures.unparsedDocuments.isEmpty())
        doc.notes << QStringLiteral("Left out of this register period (their time could not be read): ") +
                         figures.unparsedDocuments.join(QStringLiteral(", "));
}

} // namespace solvanta
