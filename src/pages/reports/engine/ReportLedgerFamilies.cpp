// The aging schedules and the ledger statements: payables (AP-AGE),
// receivables (CRM-AGE), the balance sheet (FIN-BS) and the trial balance
// (FIN-TB).
#include "data/VaultDatabase.h"
#include "pages/reports/engine/ReportFamilies.h"
#include "pages/reports/engine/ReportFormat.h"
#include "records/ReportFigures.h"

namespace solvanta {

namespace {

// The empty prefix leaves table cells as bare numbers, so -120 prints as "(120.00)". Totals and
// tiles call formatReportMoney with the currency instead.
QString amount(double v)
{
    return formatReportMoney(v, QString());
}

// Both aging builders pass the ctx.today they gave the vault, so the printed date is the one the
// age bands were computed for.
QString agingAsAt(const QDate &today)
{
    return QStringLiteral("Aging Computed as at ") + reportDateText(today, QStringLiteral("dd MMM yyyy"));
}

} // namespace

// Lays out one section with a row per payee, a total row and four tiles. Only ctx.today steers the
// figures; the period in ctx is not read. The document's currency must be set before the call,
// because it is copied into the texts here.
void buildPayablesAging(ReportDocument &doc, const ReportContext &ctx)
{
    const PayablesAging aging = ctx.vault.computePayablesAging(ctx.tenantId, ctx.today);
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("AP-AGE");
    doc.headline = QStringLiteral("ACCOUNTS PAYABLE & SUPPLIER AGING SCHEDULE");
    doc.title = QStringLiteral("Suppliers & Accounts Payable (A/P) Aging");
    doc.description = QStringLiteral(
        "Summary of supplier bills, direct expenses, settled disbursements, and unpaid payable aging.");
    doc.periodText = agingAsAt(ctx.today);
    ReportSection s;
    s.number = QStringLiteral("§ 1");
    s.title = QStringLiteral("Supplier Payable Balances & Due-Date Aging");
    // Each row below gives seven cells in this order. A new column needs a cell in the payee rows
    // and in the total row too, where an empty string holds a place that shows nothing.
    s.columns = {reportColumn(QStringLiteral("Supplier / Payee Name"), 2.6, kAlignLeft, false),
                 reportColumn(QStringLiteral("Total Billed"), 1.4, kAlignRight, true),
                 reportColumn(QStringLiteral("Amount Paid"), 1.4, kAlignRight, true),
                 reportColumn(QStringLiteral("Current"), 1.3, kAlignRight, true),
                 reportColumn(QStringLiteral("1–30 Days"), 1.3, kAlignRight, true),
                 reportColumn(QStringLiteral("31+ Days"), 1.3, kAlignRight, true),
                 reportColumn(QStringLiteral("Payable Balance"), 1.5, kAlignRight, true)};
    for (const PayablesAgingRow &r : aging.rows)
        s.rows.push_back(reportRow({r.payee, amount(r.billed), amount(r.paid), amount(r.current),
                                    amount(r.days1to30), amount(r.days31plus), amount(r.balance())}));
    // Total billed is derived as open plus paid: 300 paid and 200 open print 500.00. With no
    // payees this is the section's only row.
    s.rows.push_back(reportRow({QStringLiteral("Total Accounts Payable (A/P)"),
                                amount(aging.totalOpen + aging.totalPaid), amount(aging.totalPaid), QString(),
                                QString(), QString(), formatReportMoney(aging.totalOpen, cur)},
                               ReportRowStyle::GrandTotal));
    // The document receives a copy, so rows must be in place before this line; later changes to s
    // would not reach it.
    doc.sections.push_back(s);
    // In the two tiles on unpaid money the last flag depends on the figure: it is set above zero
    // and clear at exactly zero.
    doc.kpiTiles = {
        {QStringLiteral("REGISTERED SUPPLIERS"), QString::number(aging.rows.size()), QStringLiteral("Active vendor accounts"), false, false},
        {QStringLiteral("SETTLED DISBURSEMENTS"), formatReportMoney(aging.totalPaid, cur), QStringLiteral("Paid bills & expenses"), true, false},
        {QStringLiteral("OPEN PAYABLES (A/P)"), formatReportMoney(aging.totalOpen, cur), QStringLiteral("Unpaid supplier bills"), false, aging.totalOpen > 0},
        {QStringLiteral("OVERDUE BILLS"), formatReportMoney(aging.totalOverdue, cur), QStringLiteral("Past supplier due date"), false, aging.totalOverdue > 0}};
}

// Follows the same steps as buildPayablesAging, but the age bands differ: 0–30, 31–60 and 61+ days
// here, against current, 1–30 and 31+ there. The two schedules therefore can't be compared column
// by column.
void buildReceivablesAging(ReportDocument &doc, const ReportContext &ctx)
{
    const ReceivablesAging aging = ctx.vault.computeReceivablesAging(ctx.tenantId, ctx.today);
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("CRM-AGE");
    doc.headline = QStringLiteral("ACCOUNTS RECEIVABLE AGING SCHEDULE");
    doc.title = QStringLiteral("Customer Statements & Receivables Aging");
    doc.description = QStringLiteral("Summary of billed amounts, settled payments (including partial installments), "
                                     "and overdue invoice aging.");
    doc.periodText = agingAsAt(ctx.today);
    ReportSection s;
    s.number = QStringLiteral("§ 1");
    s.title = QStringLiteral("Client Billing & Receivables Aging Schedule");
    s.columns = {reportColumn(QStringLiteral("Customer / Account Name"), 2.6, kAlignLeft, false),
                 reportColumn(QStringLiteral("Total Billed"), 1.4, kAlignRight, true),
                 reportColumn(QStringLiteral("Settled"), 1.4, kAlignRight, true),
                 reportColumn(QStringLiteral("0–30 Days"), 1.3, kAlignRight, true),
                 reportColumn(QStringLiteral("31–60 Days"), 1.3, kAlignRight, true),
                 reportColumn(QStringLiteral("61+ Days"), 1.3, kAlignRight, true),
                 reportColumn(QStringLiteral("Balance Due"), 1.5, kAlignRight, true)};
    for (const ReceivablesAgingRow &r : aging.rows)
        s.rows.push_back(reportRow({r.customer, amount(r.billed), amount(r.settled), amount(r.days0to30),
                                    amount(r.days31to60), amount(r.days61plus), amount(r.balance())}));
    // As in the payables total, billed is put together from its two parts: 700 settled and 300
    // outstanding print 1,000.00.
    s.rows.push_back(reportRow({QStringLiteral("Total Accounts Receivable"), amount(aging.settled + aging.outstanding),
                                amount(aging.settled), QString(), QString(), QString(),
                                formatReportMoney(aging.outstanding, cur)},
                               ReportRowStyle::GrandTotal));
    doc.sections.push_back(s);
    doc.kpiTiles = {
        {QStringLiteral("ACTIVE CLIENT ACCOUNTS"), QString::number(aging.rows.size()), QStringLiteral("With billing history"), false, false},
        {QStringLiteral("SETTLED COLLECTIONS"), formatReportMoney(aging.settled, cur), QStringLiteral("Paid & partial collections"), true, false},
        {QStringLiteral("OUTSTANDING RECEIVABLES"), formatReportMoney(aging.outstanding, cur), QStringLiteral("Unpaid invoice balance"), false, aging.outstanding > 0},
        {QStringLiteral("OVERDUE > 30 DAYS"), formatReportMoney(aging.overdue, cur), QStringLiteral("Priority follow-up"), false, aging.overdue > 0}};
}

// Builds the statement from one ledger position: three blocks, each with a heading, its accounts
// and a subtotal, then a closing total. The subtotals come from the position's own figures and are
// not summed from the printed rows, so an account left out of a block would not change them.
void buildBalanceSheet(ReportDocument &doc, const ReportContext &ctx)
{
    const LedgerPosition p = ctx.vault.computeLedgerPosition(ctx.tenantId);
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("FIN-BS");
    doc.headline = QStringLiteral("STATEMENT OF FINANCIAL POSITION");
    doc.title = QStringLiteral("Balance Sheet (Statement of Financial Position)");
    doc.description = QStringLiteral("Assets, Liabilities, and Owner's Equity computed from the double-entry General Ledger.");
    doc.periodText = QStringLiteral("As at ") + reportDateText(ctx.periodEnd, QStringLiteral("dd MMM yyyy"));
    ReportSection s;
    s.number = QStringLiteral("§ 1");
    s.title = QStringLiteral("Schedule of Assets, Liabilities & Owner's Equity");
    s.columns = {reportColumn(QStringLiteral("Code"), 0.9, kAlignLeft, true),
                 reportColumn(QStringLiteral("General Ledger Account"), 3.8, kAlignLeft, false),
                 reportColumn(QStringLiteral("Classification"), 1.5, kAlignLeft, false),
                 reportColumn(QStringLiteral("Balance (") + cur + QLatin1Char(')'), 2.0, kAlignRight, true)};
    // Appends the accounts of one type to the end of s.rows, in the order the position lists them
    // and indented by 14. The type must match exactly, including case. An account whose type is
    // none of the three asked for below gets no row.
    auto accountsOf = [&](const char *type) {
        for (const LedgerPositionRow &a : p.accounts)
            if (a.accountType == QLatin1String(type))
                s.rows.push_back(reportRow({a.code, a.name, a.subType, amount(a.balance)}, ReportRowStyle::Data, 14));
    };
    // Rows print in the order they are pushed, so each accountsOf call has to stand between its
    // heading and its subtotal. A type without accounts leaves the heading directly above the
    // subtotal.
    s.rows.push_back(reportRow({QString(), QStringLiteral("I. ASSETS (Current & Inventory Assets)"), QString(), QString()}, ReportRowStyle::Group));
    accountsOf("Asset");
    s.rows.push_back(reportRow({QString(), QStringLiteral("Total Assets"), QString(), formatReportMoney(p.assets, cur)}, ReportRowStyle::Subtotal));
    s.rows.push_back(reportRow({QString(), QStringLiteral("II. LIABILITIES (Payables & Tax Obligations)"), QString(), QString()}, ReportRowStyle::Group));
    accountsOf("Liability");
    s.rows.push_back(reportRow({QString(), QStringLiteral("Total Liabilities"), QString(), formatReportMoney(p.liabilities, cur)}, ReportRowStyle::Subtotal));
    s.rows.push_back(reportRow({QString(), QStringLiteral("III. OWNER'S EQUITY & RETAINED EARNINGS"), QString(), QString()}, ReportRowStyle::Group));
    accountsOf("Equity");
    // This line is computed, not read from the accounts: it shows netEarnings() under a fixed
    // code, styled and indented like the equity accounts above it. A loss appears in parentheses.
    s.rows.push_back(reportRow({QStringLiteral("3900"), QStringLiteral("Current Period Net Earnings / (Loss)"),
                                QStringLiteral("RetainedSurplus"), amount(p.netEarnings())},
                               ReportRowStyle::Data, 14));
    s.rows.push_back(reportRow({QString(), QStringLiteral("Total Owner's Equity"), QString(), formatReportMoney(p.totalEquity(), cur)}, ReportRowStyle::Subtotal));
    // Kept in a variable because the closing row and the balance check below must use the same
    // sum.
    const double liabilitiesAndEquity = p.liabilities + p.totalEquity();
    s.rows.push_back(reportRow({QString(), QStringLiteral("Total Liabilities & Owner's Equity"), QString(),
                                formatReportMoney(liabilitiesAndEquity, cur)},
                               ReportRowStyle::GrandTotal));
    doc.sections.push_back(s);
    // A gap below one currency unit counts as balanced, so small rounding differences don't raise
    // a warning: 50,000.40 against 50,000.00 reads BALANCED, while a gap of exactly 1.00 reads
    // CHECK.
    const bool balanced = std::abs(p.assets - liabilitiesAndEquity) < 1;
    doc.kpiTiles = {
        {QStringLiteral("TOTAL ASSETS"), formatReportMoney(p.assets, cur), QStringLiteral("Cash, bank, A/R & stock"), true, false},
        {QStringLiteral("TOTAL LIABILITIES"), formatReportMoney(p.liabilities, cur), QStringLiteral("Supplier A/P, VAT & payroll"), false, p.liabilities > 0},
        {QStringLiteral("TOTAL OWNER'S EQUITY"), formatReportMoney(p.totalEquity(), cur), QStringLiteral("Capital + net earnings"), p.totalEquity() >= 0, p.totalEquity() < 0},
        {QStringLiteral("ACCOUNTING EQUATION"), balanced ? QStringLiteral("BALANCED") : QStringLiteral("CHECK"), QStringLiteral("Assets = Liab + Equity"), true, false}};
    // The preparer is the person already named in the document. The reviewer's name is cleared, so
    // no earlier value is printed for an approval still to be given.
    doc.preparerLabel = QStringLiteral("Prepared By (Accountant)");
    doc.preparerName = doc.preparedBy;
    doc.reviewerLabel = QStringLiteral("Approved By (Director / Owner)");
    doc.reviewerName.clear();
}

// Lists every account of the ledger position once, with its debit and credit side by side, and
// compares the two totals. It reads the same position as buildBalanceSheet but doesn't filter by
// account type.
void buildTrialBalance(ReportDocument &doc, const ReportContext &ctx)
{
    const LedgerPosition p = ctx.vault.computeLedgerPosition(ctx.tenantId);
    const QString cur = doc.currency;
    doc.reportCode = QStringLiteral("FIN-TB");
    doc.headline = QStringLiteral("DOUBLE-ENTRY GENERAL LEDGER TRIAL BALANCE");
    doc.title = QStringLiteral("General Ledger Trial Balance");
    doc.description = QStringLiteral("Verification of Debit and Credit balances across all active Chart of Accounts ledgers.");
    doc.periodText = QStringLiteral("As at ") + reportDateText(ctx.periodEnd, QStringLiteral("dd MMM yyyy"));
    ReportSection s;
    s.number = QStringLiteral("§ 1");
    s.title = QStringLiteral("Chart of Accounts Debit & Credit Schedule");
    s.columns = {reportColumn(QStringLiteral("Code"), 0.9, kAlignLeft, true),
                 reportColumn(QStringLiteral("Account Title"), 3.4, kAlignLeft, false),
                 reportColumn(QStringLiteral("Type"), 1.3, kAlignLeft, false),
                 reportColumn(QStringLiteral("Debit (") + cur + QLatin1Char(')'), 1.8, kAlignRight, true),
                 reportColumn(QStringLiteral("Credit (") + cur + QLatin1Char(')'), 1.8, kAlignRight, true)};
    // Amounts up to 0.005 print as a dash, so the side an account doesn't use stays visibly empty:
    // 1,500 debit and 0 credit give "1,500.00" and "—".
    auto side = [](double v) { return v > 0.005 ? amount(v) : QStringLiteral("—"); };
    for (const LedgerPositionRow &a : p.accounts)
        s.rows.push_back(reportRow({a.code, a.name, a.accountType.toUpper(), side(a.debit), side(a.credit)}));
    // Both totals are taken from the position, not added up from the rows, so the dashes above
    // lose nothing here.
    s.rows.push_back(reportRow({QString(), QStringLiteral("Trial Balance Totals"), QString(),
                                formatReportMoney(p.debitTotal, cur), formatReportMoney(p.creditTotal, cur)},
                               ReportRowStyle::GrandTotal));
    doc.sections.push_back(s);
    // The absolute value makes the tile show the size of the gap, not which side is larger. One
    // test drives the caption and both flags, so they can't disagree: 0.40 gives "Books in
    // balance", 1.00 gives "Unbalanced adjustment".
    const double variance = std::abs(p.debitTotal - p.creditTotal);
    doc.kpiTiles = {
        {QStringLiteral("ACTIVE LEDGER ACCOUNTS"), QString::number(p.accounts.size()), QStringLiteral("Chart of Accounts"), false, false},
        {QStringLiteral("TOTAL DEBITS (DR)"), formatReportMoney(p.debitTotal, cur), QStringLiteral("Asset & expense balances"), true, false},
        {QStringLiteral("TOTAL CREDITS (CR)"), formatReportMoney(p.creditTotal, cur), QStringLiteral("Liability, equity & income"), true, false},
        {QStringLiteral("VARIANCE (DR - CR)"), formatReportMoney(variance, cur),
         variance < 1 ? QStringLiteral("Books in balance") : QStringLiteral("Unbalanced adjustment"), variance < 1, variance >= 1}};
    doc.chartTitle = QStringLiteral("GENERAL LEDGER ACCOUNT CLASS PROPORTION & DOUBLE-ENTRY DISTRIBUTION");
    // The five segments are assigned in a fixed order and stay in the list even when a value is
    // zero. Each carries the raw value and the same value as money text. No share text is given,
    // unlike the segments in buildProfitAndLoss.
    doc.chartSegments = {
        {QStringLiteral("Assets (Dr)"), p.chartAssets, formatReportMoney(p.chartAssets, cur), QStringLiteral("#2563EB")},
        {QStringLiteral("Equity (Cr)"), p.chartEquity, formatReportMoney(p.chartEquity, cur), QStringLiteral("#7C3AED")},
        {QStringLiteral("Liabilities (Cr)"), p.chartLiabilities, formatReportMoney(p.chartLiabilities, cur), QStringLiteral("#D97706")},
        {QStringLiteral("Revenue (Cr)"), p.chartRevenue, formatReportMoney(p.chartRevenue, cur), QStringLiteral("#059669")},
        {QStringLiteral("COGS & Expenses (Dr)"), p.chartCostsAndOther, formatReportMoney(p.chartCostsAndOther, cur), QStringLiteral("#E11D48")}};
}

} // namespace solvanta
