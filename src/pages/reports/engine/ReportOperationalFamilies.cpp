// The period and operational reports: the shift handover (REG-Y), the sales
// and VAT journal (FIN-JNL), profit and loss (FIN-PNL), stock valuation
// (INV-VAL) and the staff attendance and payroll register (HR-ATT).
#include "data/VaultDatabase.h"
#include "pages/reports/engine/ReportFamilies.h"
#include "pages/reports/engine/ReportFormat.h"
#include "records/ReportFigures.h"
#include "records/StaffActivity.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace solvanta {

namespace {

// The ledger file has a helper with the same name and body. Both sit in unnamed namespaces, so
// each file keeps its own and the linker sees no clash.
QString amount(double v)
{
    return formatReportMoney(v, QString());
}

QString periodDays(const ReportContext &ctx)
{
    return reportDateText(ctx.periodStart, QStringLiteral("dd MMM yyyy")) + QStringLiteral("  to  ") +
           reportDateText(ctx.periodEnd, QStringLiteral("dd MMM yyyy"));
}

// Blank or unreadable text gives an invalid QDateTime, and moving that to local time keeps it
// invalid. Callers must therefore test isValid() before they rely on the result.
QDateTime localStamp(const QString &iso)
{
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
}

} // namespace

// Picks one attendance record, turns it into a time window and asks the vault for the sales in
// that window. The window and operator then feed the period text, both sections, the tiles and the
// signature, so they must be settled first. Without a record the report covers the whole selected
// period instead. The document's currency and preparedBy must already be filled in.
void buildShiftHandover(ReportDocument &doc, const ReportContext &ctx, const ReportRequest &request)
{
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("REG-Y");
    doc.headline = QStringLiteral("SHIFT / CASHIER HANDOVER Y-REPORT");
    doc.title = QStringLiteral("Shift Y-Report — Cashier Accountability & Handover");
    doc.description = QStringLiteral(
        "Interim shift performance, tender collection, and drawer handover verification (non-resetting).");
    // The list must stay alive and unchanged while shift is used, because shift points into it and
    // doesn't own a record.
    const std::vector<AttendanceRecord> shifts = ctx.vault.listAttendances(ctx.tenantId);
    const AttendanceRecord *shift = nullptr;
    // The test for an empty id keeps a request without a shift from matching a record whose own id
    // is empty. The loop doesn't stop at a hit, so the last match would win.
    for (const AttendanceRecord &a : shifts)
        if (!request.shiftId.isEmpty() && a.id == request.shiftId) shift = &a;
    // Without a match the first record in the vault's order is taken; shift stays null only when
    // there are no records.
    if (!shift && !shifts.empty()) shift = &shifts.front();

    // These are the values for a tenant without attendance records: the first day from midnight to
    // the last second of the last day, with the requested cashier or, failing that, the document's
    // preparer.
    QDateTime from(ctx.periodStart, QTime(0, 0));
    QDateTime to(ctx.periodEnd, QTime(23, 59, 59));
    QString operatorName = request.cashierName.isEmpty() ? doc.preparedBy : request.cashierName;
    bool active = false;
    // A chosen record replaces the window and the operator together, even when the request named
    // another cashier. An empty check-out marks the shift as still running, so its window ends at
    // this moment.
    if (shift) {
        from = localStamp(shift->check_in);
        active = shift->check_out.isEmpty();
        to = active ? QDateTime::currentDateTime() : localStamp(shift->check_out);
        operatorName = shift->staff_name;
    }
    const QString windowFormat = QStringLiteral("dd MMM yyyy HH:mm");
    // All three values go into a single arg() call, which fills the places in one pass. With
    // chained calls, a "%2" inside an operator name would be taken for a place to fill.
    doc.periodText = QStringLiteral("Shift Operator: %1   ·   Window: %2 → %3")
                         .arg(operatorName, reportDateTimeText(from, windowFormat),
                              active ? QStringLiteral("Active Now") : reportDateTimeText(to, windowFormat));
    // A check-in or check-out that doesn't parse makes its end of the window invalid. The query is
    // then skipped and the default figures are used, so the report is still built.
    const ShiftSales sales = from.isValid() && to.isValid() ? ctx.vault.computeShiftSales(ctx.tenantId, from, to)
                                                            : ShiftSales();
    // Whole minutes, and at least one, which also covers an invalid window, where secsTo() returns
    // 0. The minutes part is padded to two digits: 7,500 seconds are 125 minutes and print as "2h
    // 05m", and 40 seconds print as "0h 01m".
    const qint64 minutes = std::max<qint64>(1, from.secsTo(to) / 60);
    const QString duration = QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));

    ReportSection summary;
    summary.number = QStringLiteral("§ 1");
    summary.title = QStringLiteral("Shift Tender & Handover Summary");
    summary.columns = {reportColumn(QStringLiteral("Tender Instrument"), 3.5, kAlignLeft, false),
                       reportColumn(QStringLiteral("Verification Basis"), 2.0, kAlignLeft, false),
                       reportColumn(QStringLiteral("Collected (") + cur + QLatin1Char(')'), 1.8, kAlignRight, true)};
    const ZReport &t = sales.tenders;
    // The closing row shows sales.gross, not the sum of the four tenders above it. Its middle cell
    // carries the shift's duration in place of a verification basis.
    summary.rows = {reportRow({QStringLiteral("Cash Collected During Shift"), QStringLiteral("Physical Drawer Handover"), amount(t.cash_sales)}),
                    reportRow({QStringLiteral("M-Pesa Till / Paybill Receipts"), QStringLiteral("Mobile Money Statement"), amount(t.mpesa_sales)}),
                    reportRow({QStringLiteral("Card / PDQ Terminal Slips"), QStringLiteral("Merchant Batch"), amount(t.card_sales)}),
                    reportRow({QStringLiteral("Bank Transfers Confirmed"), QStringLiteral("Bank Advice"), amount(t.bank_sales)}),
                    reportRow({QStringLiteral("Total Shift Collections"), duration + QStringLiteral(" on shift"),
                               formatReportMoney(sales.gross, cur)},
                              ReportRowStyle::GrandTotal)};
    ReportSection log;
    log.number = QStringLiteral("§ 2");
    log.title = QStringLiteral("Shift Transaction Log");
    log.columns = {reportColumn(QStringLiteral("Receipt / Doc #"), 1.5, kAlignLeft, true),
                   reportColumn(QStringLiteral("Time"), 1.3, kAlignLeft, true),
                   reportColumn(QStringLiteral("Customer"), 2.2, kAlignLeft, false),
                   reportColumn(QStringLiteral("Tender"), 1.3, kAlignLeft, false),
                   reportColumn(QStringLiteral("VAT"), 1.2, kAlignRight, true),
                   reportColumn(QStringLiteral("Total (") + cur + QLatin1Char(')'), 1.5, kAlignRight, true)};
    // Times print without the year to fit the narrow column. A sale without a customer name is
    // listed as a walk-in, so the cell is never blank.
    for (const ShiftSaleRow &r : sales.rows)
        log.rows.push_back(reportRow({r.docNumber, formatIsoLocalDateTime(r.createdAt, QStringLiteral("dd MMM HH:mm")),
                                      r.customerName.isEmpty() ? QStringLiteral("Walk-in Customer") : r.customerName,
                                      r.paymentMethod, amount(r.taxTotal), amount(r.grandTotal)}));
    log.rows.push_back(reportRow({QStringLiteral("Shift Total (%1 transactions)").arg(sales.count), QString(), QString(),
                                  QString(), formatReportMoney(sales.tax, cur), formatReportMoney(sales.gross, cur)},
                                 ReportRowStyle::GrandTotal));
    // Assignment replaces any sections the document held, and the order here is the print order,
    // so it must agree with the § numbers set above.
    doc.sections = {summary, log};
    // The cash tile repeats the cash row of the first section. The digital tile adds the other
    // three tenders: 400 by M-Pesa, 250 by card and 50 by bank give 700.00.
    doc.kpiTiles = {
        {QStringLiteral("SHIFT OPERATOR"), operatorName, QStringLiteral("Duration: ") + duration, false, false},
        {QStringLiteral("SHIFT GROSS SALES"), formatReportMoney(sales.gross, cur), QStringLiteral("%1 receipts completed").arg(sales.count), true, false},
        {QStringLiteral("CASH TO HAND OVER"), formatReportMoney(t.cash_sales, cur), QStringLiteral("Excl. opening float"), false, false},
        {QStringLiteral("DIGITAL TENDERS"), formatReportMoney(t.mpesa_sales + t.card_sales + t.bank_sales, cur), QStringLiteral("M-Pesa + Card + Bank"), false, false}};
    // The outgoing side is signed by the shift's operator, not by whoever prepared the report. The
    // incoming name is cleared, because nothing here tells who takes over.
    doc.preparerLabel = QStringLiteral("Outgoing Cashier (Handed Over By)");
    doc.preparerName = operatorName;
    doc.reviewerLabel = QStringLiteral("Incoming Cashier / Supervisor (Received By)");
    doc.reviewerName.clear();
    doc.notes = {QStringLiteral("Note: A Y-Report reconciles an individual cashier or shift handover while keeping the "
                                "daily Z-Report register open.")};
}

// Builds two views of one journal result: the documents one by one, then the revenue by product.
// Both sections and the tiles read the same object, so their net figures come from a single query
// for the selected period.
void buildSalesJournal(ReportDocument &doc, const ReportContext &ctx)
{
    const SalesJournal j = ctx.vault.computeSalesJournal(ctx.tenantId, ctx.periodStart, ctx.periodEnd);
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("FIN-JNL");
    doc.headline = QStringLiteral("ANALYTICAL SALES & VAT JOURNAL");
    doc.title = QStringLiteral("Sales, Invoices & Output Tax Register");
    doc.description = QStringLiteral("Chronological schedule of the period's sales (receipts and tax invoices) and credit notes, and product revenue.");
    doc.periodText = periodDays(ctx);
    ReportSection reg;
    reg.number = QStringLiteral("§ 1");
    reg.title = QStringLiteral("Chronological Document & Receipt Register");
    reg.columns = {reportColumn(QStringLiteral("Doc Number"), 1.4, kAlignLeft, true),
                   reportColumn(QStringLiteral("Date"), 1.2, kAlignLeft, true),
                   reportColumn(QStringLiteral("Type"), 1.1, kAlignLeft, false),
                   reportColumn(QStringLiteral("Customer"), 2.1, kAlignLeft, false),
                   reportColumn(QStringLiteral("Status"), 1.0, kAlignLeft, false),
                   reportColumn(QStringLiteral("Net"), 1.3, kAlignRight, true),
                   reportColumn(QStringLiteral("VAT"), 1.1, kAlignRight, true),
                   reportColumn(QStringLiteral("Total (") + cur + QLatin1Char(')'), 1.5, kAlignRight, true)};
    // Document types are stored as keys and made readable here: "credit_note" becomes "CREDIT
    // NOTE". A blank creation time prints as a dash, and one that doesn't parse prints as stored.
    for (const SalesJournalRow &r : j.rows)
        reg.rows.push_back(reportRow({r.docNumber, formatIsoLocalDateTime(r.createdAt, QStringLiteral("dd MMM yyyy")),
                                      r.docType.toUpper().replace(QLatin1Char('_'), QLatin1Char(' ')),
                                      r.customerName.isEmpty() ? QStringLiteral("Walk-in Customer") : r.customerName,
                                      r.statusText, amount(r.subtotal), amount(r.taxTotal), amount(r.grandTotal)}));
    // The closing figures come from the journal itself, not from the printed rows. The first cell
    // also carries the counts, so 12 sales with 9 paid read "(12 sales, 9 paid)".
    reg.rows.push_back(reportRow({QStringLiteral("Sales less Credit Notes (%1 sales, %2 paid)").arg(j.count).arg(j.settledCount), QString(), QString(),
                                  QString(), QString(), amount(j.net), amount(j.tax), formatReportMoney(j.gross, cur)},
                                 ReportRowStyle::GrandTotal));
    ReportSection products;
    products.number = QStringLiteral("§ 2");
    products.title = QStringLiteral("Product Sales Performance Schedule");
    products.columns = {
        reportColumn(QStringLiteral("Product / Service Description"), 3.6, kAlignLeft, false),
        reportColumn(QStringLiteral("Units Sold"), 1.4, kAlignRight, true),
        reportColumn(QStringLiteral("Net Revenue (") + cur + QLatin1Char(')'), 2.0, kAlignRight, true)};
    // Units print with English grouping and one decimal, so 1234.5 becomes "1,234.5".
    const QLocale english(QLocale::English);
    for (const ProductSalesLine &p : j.products)
        products.rows.push_back(reportRow({p.name, english.toString(p.units, 'f', 1), amount(p.revenue)}));
    // An empty period gets one explanatory row with zero texts instead of a bare table header, and
    // no subtotal. With products, the subtotal row closes the list.
    if (j.products.empty())
        products.rows.push_back(reportRow({QStringLiteral("No itemized sales recorded in selected date range"),
                                           QStringLiteral("0.0"), QStringLiteral("0.00")}));
    else // the products' revenue is the register's net sales
        products.rows.push_back(
            reportRow({QStringLiteral("Net Product Revenue"), QString(), formatReportMoney(j.net, cur)},
                      ReportRowStyle::Subtotal));
    doc.sections = {reg, products};
    // The open-receivables tile sets its last flag only when invoices of the period are still
    // unpaid; the other three tiles have fixed flags.
    doc.kpiTiles = {
        {QStringLiteral("GROSS SALES LESS CREDIT NOTES"), formatReportMoney(j.gross, cur),
         QStringLiteral("%1 sales, %2 paid").arg(j.count).arg(j.settledCount), true, false},
        {QStringLiteral("NET TAXABLE SALES"), formatReportMoney(j.net, cur), QStringLiteral("Pre-tax revenue"), false, false},
        {QStringLiteral("OUTPUT VAT COLLECTED"), formatReportMoney(j.tax, cur), QStringLiteral("Tax payable schedule"), false, false},
        {QStringLiteral("OPEN RECEIVABLES"), formatReportMoney(j.openReceivables, cur), QStringLiteral("Unpaid invoices in period"), false, j.openReceivables > 0}};
}

// Writes the statement from top to bottom: revenue, cost of goods sold, expenses, net profit, then
// the VAT schedule. All amounts come from one ProfitAndLoss result; this method decides only on
// signs, shares and which rows appear. The small lambdas hold the shared formatting, and the chart
// and tiles at the end reuse them, so the same figure reads the same everywhere.
void buildProfitAndLoss(ReportDocument &doc, const ReportContext &ctx)
{
    const ProfitAndLoss pl = ctx.vault.computeProfitAndLoss(ctx.tenantId, ctx.periodStart, ctx.periodEnd);
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("FIN-PNL");
    doc.headline = QStringLiteral("MANAGEMENT INCOME & MARGIN STATEMENT");
    doc.title = QStringLiteral("Statement of Profit & Loss and Gross Margin");
    doc.description = QStringLiteral("Prepared on accrual sales (settled and on credit), the unit cost of "
                                     "goods sold (COGS), recorded payroll "
                                     "and journal entries.");
    doc.periodText = QStringLiteral("For the Period %1 through %2")
                         .arg(reportDateText(ctx.periodStart, QStringLiteral("dd MMM yyyy")),
                              reportDateText(ctx.periodEnd, QStringLiteral("dd MMM yyyy")));
    // Every percentage in the table and chart is taken from this one figure, net of returns.
    const double revenue = pl.netRevenue();
    // With revenue of 0.01 or less, including a negative one, every share made here becomes a dash
    // instead of a meaningless percentage.
    auto share = [revenue](double v) { return formatShareOfTotal(revenue, v); };
    auto money = [&cur](double v) { return formatReportMoney(v, cur); };
    // For lines whose amount and share have the same sign. Cost lines are built by hand below,
    // since their amount is negated while their share stays positive.
    auto data = [&](const QString &line, double v) {
        return reportRow({line, share(v), amount(v)}, ReportRowStyle::Data, 20);
    };
    auto group = [](const QString &line) { return reportRow({line, QString(), QString()}, ReportRowStyle::Group); };
    ReportSection s;
    s.number = QStringLiteral("§ 1");
    s.title = QStringLiteral("Schedule of Operating Revenue, Cost of Sales, Expenses & Net Profit");
    s.columns = {reportColumn(QStringLiteral("Account / Financial Statement Line"), 4.2, kAlignLeft, false),
                 reportColumn(QStringLiteral("Note / % Rev"), 1.4, kAlignRight, true),
                 reportColumn(QStringLiteral("Amount (") + cur + QLatin1Char(')'), 2.0, kAlignRight, true)};
    s.rows.push_back(group(QStringLiteral("I. Operating Revenue (Net of Output VAT)")));
    s.rows.push_back(data(QStringLiteral("Point of Sale Counter Receipts"), pl.posRevenue));
    // Invoices count when issued, paid or not: the label says so.
    s.rows.push_back(
        data(QStringLiteral("Commercial & Tax Invoices (Settled & On Credit)"), pl.invoiceRevenue));
    // The absolute value matters: entries posted by journal can bring this below zero, and a plain
    // "greater than" test would hide such a reduction. Amounts within half a cent of zero get no
    // row.
    if (std::abs(pl.journalRevenue) > 0.005)
        s.rows.push_back(data(QStringLiteral("Revenue & Returns Posted by Journal"), pl.journalRevenue));
    // Returns are held as a positive figure and negated here, so both cells show a deduction:
    // returns of 50 on revenue of 1,000 give "-5.0%" and "(50.00)".
    s.rows.push_back(data(QStringLiteral("Less: Sales Returns & Credit Notes"), -pl.returns));
    s.rows.push_back(reportRow({QStringLiteral("Net Operating Revenue"), QStringLiteral("100.0%"), money(revenue)}, ReportRowStyle::Subtotal));
    s.rows.push_back(group(QStringLiteral("II. Cost of Goods Sold (Direct Inventory & Supplier Purchases)")));
    // The share is passed as positive and the amount as negative: a cost of 600 on revenue of
    // 1,000 prints "60.0%" and "(600.00)".
    s.rows.push_back(reportRow({QStringLiteral("Cost of Merchandise & Stock Sold (POS / Invoices)"), share(pl.cogs), amount(-pl.cogs)}, ReportRowStyle::Data, 20));
    // The row appears only when such purchases exist, so most of the statement's layout stays the
    // same without them.
    if (pl.supplierPurchases > 0.005)
        s.rows.push_back(reportRow({QStringLiteral("5000 · Direct Supplier Stock Bills & Purchases"), share(pl.supplierPurchases),
                                    amount(-pl.supplierPurchases)},
                                   ReportRowStyle::Data, 20));
    s.rows.push_back(reportRow({QStringLiteral("Gross Profit"), share(pl.grossProfit()), money(pl.grossProfit())}, ReportRowStyle::Subtotal));
    s.rows.push_back(group(QStringLiteral("III. Operating Expenses & Staff Disbursements")));
    // A zero payroll is still listed when there are no other expense categories, so section III
    // has at least one line under its heading. Otherwise it is left out, as the categories below
    // fill the section.
    if (pl.payroll > 0.005 || pl.expenseCategories.empty())
        s.rows.push_back(reportRow({QStringLiteral("6200 · Staff Salaries, Allowances & Statutory Deductions"), share(pl.payroll),
                                    amount(-pl.payroll)},
                                   ReportRowStyle::Data, 20));
    // Categories print in the order the result holds them, with the same signs as the cost lines:
    // positive share, negated amount.
    for (const auto &[label, value] : pl.expenseCategories)
        s.rows.push_back(reportRow({label, share(value), amount(-value)}, ReportRowStyle::Data, 20));
    // The total comes from operatingExpenses() and not from the rows above, so a payroll row that
    // was left out makes no difference to it.
    s.rows.push_back(reportRow({QStringLiteral("Total Operating Expenses"), share(pl.operatingExpenses()), money(-pl.operatingExpenses())}, ReportRowStyle::Subtotal));
    s.rows.push_back(reportRow({QStringLiteral("Net Profit / (Loss) for the Period"), share(pl.netProfit()), money(pl.netProfit())}, ReportRowStyle::GrandTotal));
    // From here on the middle column holds a word naming the kind of tax or memo line, not a share
    // of revenue. Amounts carry the currency on each row.
    s.rows.push_back(group(QStringLiteral("IV. Statutory VAT & Tax Reconciliation Schedule")));
    s.rows.push_back(reportRow({QStringLiteral("Output VAT on Sales (Settled & On Credit)"),
                                QStringLiteral("Output Tax"), money(pl.outputVat)},
                               ReportRowStyle::Data, 20));
    s.rows.push_back(reportRow({QStringLiteral("Less: Input VAT on Recorded Expenses & Supplier Bills"), QStringLiteral("Input Tax"), money(-pl.inputVat)}, ReportRowStyle::Data, 20));
    // A negative result means a credit, and the parentheses from the money format then match the
    // "(Refundable Credit)" in the label.
    s.rows.push_back(reportRow({QStringLiteral("Net VAT Payable / (Refundable Credit)"), QStringLiteral("Net Tax"), money(pl.netVat())}, ReportRowStyle::Subtotal));
    s.rows.push_back(reportRow({QStringLiteral("Promotional Line Discounts Granted"), QStringLiteral("Memo"), money(pl.discounts)}, ReportRowStyle::Data, 20));
    doc.sections = {s};
    // Where the revenue went, each part with the share its own row shows.
    doc.chartTitle = QStringLiteral("WHERE NET OPERATING REVENUE WENT (SHARE OF REVENUE)");
    // Returns can exceed sales and push revenue below zero; the base then becomes 0, as a chart
    // can't have a negative whole.
    doc.chartBase = std::max(revenue, 0.0);
    // Adds a part only when it is above half a cent, so zero and negative values never reach the
    // chart. It appends to the document's list, which must therefore be empty beforehand or older
    // segments would remain.
    auto segment = [&](const QString &label, double v, const char *color) {
        if (v > 0.005) doc.chartSegments.push_back({label, v, money(v), QString::fromLatin1(color), share(v)});
    };
    segment(QStringLiteral("Cost of Goods Sold"), pl.cogs, "#E11D48");
    segment(QStringLiteral("Supplier Purchases"), pl.supplierPurchases, "#D97706");
    segment(QStringLiteral("Operating Expenses"), pl.operatingExpenses(), "#7C3AED");
    // A loss draws no segment. With revenue of 1,000, costs of 700 and expenses of 500 the chart
    // holds 70.0% and 50.0%, which together pass the whole.
    segment(QStringLiteral("Net Profit"), pl.netProfit(), "#059669");
    // For gross and net profit the two flags are opposites that turn on the sign, and a result of
    // exactly zero counts with the profits.
    doc.kpiTiles = {
        {QStringLiteral("NET OPERATING REVENUE"), money(revenue), QStringLiteral("Excl. Output VAT"), true, false},
        {QStringLiteral("GROSS PROFIT"), money(pl.grossProfit()),
         QStringLiteral("Gross Margin: %1%").arg(QString::number(pl.grossMargin(), 'f', 1)), pl.grossProfit() >= 0, pl.grossProfit() < 0},
        {QStringLiteral("OPERATING EXPENSES"), money(pl.operatingExpenses()), QStringLiteral("Bills, rent, utilities & payroll"), false, false},
        {QStringLiteral("NET PROFIT / (LOSS)"), money(pl.netProfit()), QStringLiteral("Bottom-line net earnings"), pl.netProfit() >= 0, pl.netProfit() < 0}};
    doc.preparerLabel = QStringLiteral("Prepared By (Finance / Operations)");
    doc.preparerName = doc.preparedBy;
    doc.reviewerLabel = QStringLiteral("Approved By (Director / Owner)");
    doc.reviewerName.clear();
}

// Values the stock as it is at the moment of the call: no date goes to the vault, and the period
// text prints the current time instead of the selected period. Each product gives its own cost and
// retail value, while the totals come from the valuation.
void buildStockValuation(ReportDocument &doc, const ReportContext &ctx)
{
    const StockValuation v = ctx.vault.computeStockValuation(ctx.tenantId);
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("INV-VAL");
    doc.headline = QStringLiteral("STOCK VALUATION & MARGIN SCHEDULE");
    doc.title = QStringLiteral("Inventory Stock Valuation & Reorder Report");
    doc.description = QStringLiteral("Physical stock quantities valued at acquisition cost and retail selling price.");
    doc.periodText = QStringLiteral("As at ") + reportDateTimeText(QDateTime::currentDateTime(), QStringLiteral("dd MMM yyyy, HH:mm"));
    ReportSection s;
    s.number = QStringLiteral("§ 1");
    s.title = QStringLiteral("Active Product Catalog Valuation");
    s.columns = {reportColumn(QStringLiteral("SKU / Code"), 1.2, kAlignLeft, true),
                 reportColumn(QStringLiteral("Product Description"), 2.6, kAlignLeft, false),
                 reportColumn(QStringLiteral("In Stock"), 1.1, kAlignRight, true),
                 reportColumn(QStringLiteral("Unit"), 0.7, kAlignLeft, false),
                 reportColumn(QStringLiteral("Unit Cost"), 1.2, kAlignRight, true),
                 reportColumn(QStringLiteral("Sell Price"), 1.2, kAlignRight, true),
                 reportColumn(QStringLiteral("Cost Value"), 1.4, kAlignRight, true),
                 reportColumn(QStringLiteral("Retail Value"), 1.5, kAlignRight, true),
                 reportColumn(QStringLiteral("Status"), 1.0, kAlignRight, false)};
    // The shortest form prints only the digits needed to read the same number back: 2.5 stays
    // "2.5" and 3 prints as "3", without grouping marks.
    for (const StockValuationRow &r : v.rows)
        // The quantity as stored, a number a spreadsheet sums (2.5 kg is not
        // 3), its unit beside it.
        s.rows.push_back(reportRow({r.code, r.name, QString::number(r.stock, 'f', QLocale::FloatingPointShortest), r.unit,
                                    amount(r.unitCost), amount(r.sellPrice), amount(r.costValue()), amount(r.retailValue()),
                                    r.reorder ? QStringLiteral("REORDER") : QStringLiteral("In Stock")}));
    // Quantity and unit stay blank in this row, because kilograms and pieces can't be added up;
    // only the two value columns have a total.
    s.rows.push_back(reportRow({QStringLiteral("Total Catalog Valuation"), QStringLiteral("%1 SKUs").arg(v.rows.size()), QString(),
                                QString(), QString(), QString(), formatReportMoney(v.costValue, cur), formatReportMoney(v.retailValue, cur), QString()},
                               ReportRowStyle::GrandTotal));
    doc.sections = {s};
    // The reorder count is the valuation's own figure, and its tile sets the last flag as soon as
    // one product needs ordering.
    doc.kpiTiles = {
        {QStringLiteral("ACTIVE CATALOG SKUS"), QString::number(v.rows.size()), QStringLiteral("Tracked products"), false, false},
        {QStringLiteral("TOTAL COST VALUATION"), formatReportMoney(v.costValue, cur), QStringLiteral("At unit buying cost"), false, false},
        {QStringLiteral("TOTAL RETAIL VALUATION"), formatReportMoney(v.retailValue, cur), QStringLiteral("At selling price"), true, false},
        {QStringLiteral("LOW-STOCK REORDER ITEMS"), QString::number(v.reorderCount), QStringLiteral("At or below alert level"), false, v.reorderCount > 0}};
}

// Puts two independent lists on one report: shifts with their hours, and payslips with their
// amounts. Nothing here links a payslip to hours worked. The vault receives the current time
// besides the period, as a shift may still be open when the report is made.
void buildStaffRegister(ReportDocument &doc, const ReportContext &ctx)
{
    const StaffRegister reg =
        ctx.vault.computeStaffRegister(ctx.tenantId, ctx.periodStart, ctx.periodEnd, QDateTime::currentDateTime());
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("HR-ATT");
    doc.headline = QStringLiteral("STAFF ATTENDANCE & PAYROLL REGISTER");
    doc.title = QStringLiteral("Staff Shift Check-In / Check-Out & Payroll Report");
    doc.description = QStringLiteral("Complete daily login shift attendance log, hours worked, and salary disbursements.");
    doc.periodText = periodDays(ctx);
    ReportSection log;
    log.number = QStringLiteral("§ 1");
    log.title = QStringLiteral("Daily Login Check-In & Check-Out Attendance Log");
    log.columns = {reportColumn(QStringLiteral("Employee Name"), 2.4, kAlignLeft, false),
                   reportColumn(QStringLiteral("Check-In Timestamp"), 1.8, kAlignLeft, true),
                   reportColumn(QStringLiteral("Check-Out Timestamp"), 1.8, kAlignLeft, true),
                   reportColumn(QStringLiteral("Duration"), 1.2, kAlignRight, true),
                   reportColumn(QStringLiteral("Status"), 1.2, kAlignRight, false)};
    const QString stamp = QStringLiteral("dd MMM yyyy, HH:mm");
    for (const StaffShiftRow &r : reg.shifts) {
        // A check-in that doesn't parse leaves its cell empty, while an unreadable check-out is
        // printed as stored. For an open shift the check-out and the stored status are not shown;
        // "Active Shift" and "ON DUTY" replace them.
        const QDateTime in = localStamp(r.checkIn);
        log.rows.push_back(reportRow({r.staffName, in.isValid() ? reportDateTimeText(in, stamp) : QString(),
                                      r.open ? QStringLiteral("Active Shift") : formatIsoLocalDateTime(r.checkOut, stamp),
                                      QString::number(r.hours, 'f', 2) + QStringLiteral(" h"),
                                      r.open ? QStringLiteral("ON DUTY") : r.status.toUpper()}));
    }
    // Hours are decimal, so 7.50 h means seven and a half hours, not seven hours fifty. The style
    // is a subtotal because the grand total belongs to the payroll section.
    log.rows.push_back(reportRow({QStringLiteral("Total Logged Shift Hours"), QString(), QString(),
                                  QString::number(reg.hours, 'f', 2) + QStringLiteral(" h"), QString()},
                                 ReportRowStyle::Subtotal));
    ReportSection pay;
    pay.number = QStringLiteral("§ 2");
    pay.title = QStringLiteral("Payroll Disbursement Schedule");
    pay.columns = {reportColumn(QStringLiteral("Pay Period"), 1.3, kAlignLeft, true),
                   reportColumn(QStringLiteral("Employee Name"), 2.2, kAlignLeft, false),
                   reportColumn(QStringLiteral("Basic Pay"), 1.4, kAlignRight, true),
                   reportColumn(QStringLiteral("Allowances"), 1.3, kAlignRight, true),
                   reportColumn(QStringLiteral("Deductions"), 1.3, kAlignRight, true),
                   reportColumn(QStringLiteral("Net Pay (") + cur + QLatin1Char(')'), 1.5, kAlignRight, true)};
    for (const StaffPayRow &p : reg.payments)
        pay.rows.push_back(reportRow({p.payPeriod, p.staffName, amount(p.basic), amount(p.allowances), amount(p.deductions), amount(p.netPay)}));
    // Only net pay is totalled; the basic, allowance and deduction columns are left blank here.
    // Without payslips the schedule consists of this row.
    pay.rows.push_back(reportRow({QStringLiteral("Total Net Payroll Disbursed"), QString(), QString(), QString(), QString(),
                                  formatReportMoney(reg.netPay, cur)},
                                 ReportRowStyle::GrandTotal));
    doc.sections = {log, pay};
    // Hours are rounded to one decimal here but to two in the log, so 37.28 shows as "37.3 hrs"
    // above and "37.28 h" in the table.
    doc.kpiTiles = {
        {QStringLiteral("TEAM HEADCOUNT"), QString::number(reg.headcount), QStringLiteral("Registered employees"), false, false},
        {QStringLiteral("CURRENTLY ON SHIFT"), QString::number(reg.onShift), QStringLiteral("Clocked in right now"), reg.onShift > 0, false},
        {QStringLiteral("TOTAL LOGGED HOURS"), QString::number(reg.hours, 'f', 1) + QStringLiteral(" hrs"), QStringLiteral("In selected period"), false, false},
        {QStringLiteral("NET PAYROLL RECORDED"), formatReportMoney(reg.netPay, cur), QStringLiteral("%1 payslips").arg(reg.payments.size()), false, false}};
    // These labels replace whatever signature texts the document had, and the approver's name is
    // left empty to be filled in by hand.
    doc.preparerLabel = QStringLiteral("HR / Operations Officer");
    doc.preparerName = doc.preparedBy;
    doc.reviewerLabel = QStringLiteral("Managing Director Approval");
    doc.reviewerName.clear();
}

} // namespace solvanta
