#pragma once

// The figures behind the business reports: plain values computed on demand
// from the stored records, never stored. The report engine only formats them.

#include "ZReport.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace solvanta {

// One supplier or payee: what was billed, what was paid, and the unpaid
// balance by age from its due date.
struct PayablesAgingRow {
    QString payee;
    double billed = 0;
    double paid = 0;
    double current = 0;
    double days1to30 = 0;
    double days31plus = 0;
    double balance() const { return current + days1to30 + days31plus; }
};

struct PayablesAging {
    std::vector<PayablesAgingRow> rows; // by payee name, code unit order
    double totalPaid = 0;
    double totalOpen = 0;
    double totalOverdue = 0;
};

// One customer account: billed, settled, and the balance due of its open
// invoices by age from the invoice date.
struct ReceivablesAgingRow {
    QString customer;
    double billed = 0;
    double settled = 0;
    double days0to30 = 0;
    double days31to60 = 0;
    double days61plus = 0;
    double balance() const { return days0to30 + days31to60 + days61plus; }
};

struct ReceivablesAging {
    std::vector<ReceivablesAgingRow> rows; // by customer name, code unit order
    double settled = 0;
    double outstanding = 0;
    double overdue = 0; // older than 30 days
};

// One ledger account in the trial balance and the balance sheet.
struct LedgerPositionRow {
    QString code;
    QString name;
    QString accountType;
    QString subType;
    double balance = 0; // natural sign of its class
    double debit = 0;
    double credit = 0;
};

struct LedgerPosition {
    std::vector<LedgerPositionRow> accounts; // by code
    double assets = 0;
    double liabilities = 0;
    double capital = 0;
    double income = 0;
    double expenses = 0; // COGS and expenses
    double debitTotal = 0;
    double creditTotal = 0;
    // The trial balance's class proportions (absolute balances).
    double chartAssets = 0, chartEquity = 0, chartLiabilities = 0, chartRevenue = 0, chartCostsAndOther = 0;
    // What owner's equity took to balance the chart: postings to codes the
    // chart lacks. 0 when every movement found its accounts.
    double closingDifference = 0;
    double netEarnings() const { return income - expenses; }
    double totalEquity() const { return capital + netEarnings(); }
};

// What one member sold in a register period: the takings the period counts
// that name them as the seller.
struct RegisterStaffSales {
    QString staffId;   // empty: sales that name no seller (made before sales recorded one)
    QString staffName; // as the newest of their sales names them
    int txCount = 0;
    double grossSales = 0;
};

// One line of what a drawer's expected cash is made of: its label, what it
// rests on, and its signed amount (a refund is negative).
struct DrawerCashLine {
    QString label;
    QString basis;
    double amount = 0;
};

// The open register period: the record a closure seals, and the drawer
// lines that make its expected cash add up.
struct ZFigures {
    ZReport report;
    double drawerMovements = 0;     // net float top-ups, safe drops and pay-outs
    double cashRefunds = 0;         // credit notes of the period refunded in cash
    double refundsTax = 0;          // the output tax the period's credit notes gave back
    double otherDrawerCash = 0;     // cash payments on invoices
    // Cash the shop holds for customers, not sales: refundable deposits and
    // wallet top-ups taken in cash, less deposits handed back in cash.
    double heldCash = 0;
    // Cash collected on sales for another party (a levy, a disbursement),
    // owed to them, not sales.
    double othersCash = 0;
    // The part of the takings no money paid: a kept deposit drawn down, a
    // wallet, goods traded in (the tenders add up to the gross with it).
    double inKindTenders = 0;
    // The sales with a cash part (a split tender's too): what the cash
    // sales line counts, where tx_count counts every sale of the period.
    int cashSalesCount = 0;
    QStringList unparsedDocuments;  // documents left out: their time did not parse
    // Every member who sold in the period, by name; sales naming no seller last.
    std::vector<RegisterStaffSales> staffSales;
    // The output tax of the period net of what its refunds gave back.
    double netTax() const { return report.tax_total - refundsTax; }
    // Every line the expected cash is made of, in the order a drawer count
    // reads them: float, cash sales, movements, cash held for customers and
    // collected for others (when there is any), cash on invoices, cash
    // refunds. They add up to report.expected_cash.
    std::vector<DrawerCashLine> drawerCashLines() const;
};

// One document of the sales journal, as shown: a sale or a credit note,
// by the part of it the books take (a credit note's figures negative, a
// refundable deposit left out).
struct SalesJournalRow {
    QString docNumber;
    QString createdAt;
    QString docType;
    QString customerName;
    QString statusText; // "PAID" for a sale settled in full, "REFUND" for a credit note, else the status in upper case
    double subtotal = 0;
    double taxTotal = 0;
    double grandTotal = 0;
};

struct ProductSalesLine {
    QString name;
    double units = 0;
    double revenue = 0; // what its lines sold, net of tax (soldLineAmounts)
};

struct SalesJournal {
    std::vector<SalesJournalRow> rows; // newest first
    std::vector<ProductSalesLine> products; // highest revenue first; their revenue adds up to `net`
    int count = 0;        // sales, settled or on credit
    int settledCount = 0; // of them, those settled in full (receipts, documents marked paid)
    double net = 0;
    double tax = 0;
    double gross = 0;
    double openReceivables = 0; // balance due of open invoices of the period
};

struct ProfitAndLoss {
    double posRevenue = 0;
    double invoiceRevenue = 0; // invoices and debit notes, settled or on credit
    double returns = 0;
    // Revenue the period's journal entries post (credits less debits to
    // income accounts): a customer credit note's, an import's.
    double journalRevenue = 0;
    double cogs = 0;
    double supplierPurchases = 0;
    double payroll = 0;
    double otherExpenses = 0;
    double outputVat = 0;
    double inputVat = 0;
    double discounts = 0;
    std::vector<std::pair<QString, double>> expenseCategories; // by label
    double netRevenue() const { return posRevenue + invoiceRevenue + journalRevenue - returns; }
    double grossProfit() const { return netRevenue() - (cogs + supplierPurchases); }
    double grossMargin() const { return netRevenue() > 0.01 ? grossProfit() * 100.0 / netRevenue() : 0.0; }
    double operatingExpenses() const { return otherExpenses + payroll; }
    double netProfit() const { return grossProfit() - operatingExpenses(); }
    double netVat() const { return outputVat - inputVat; }
};

// The sales of one shift's window, as the handover shows them.
struct ShiftSaleRow {
    QString docNumber;
    QString createdAt;
    QString customerName;
    QString paymentMethod;
    double taxTotal = 0;
    double grandTotal = 0;
};

struct ShiftSales {
    std::vector<ShiftSaleRow> rows; // newest first
    ZReport tenders;                // cash, M-Pesa, card and bank only
    int count = 0;
    double gross = 0;
    double tax = 0;
};

struct StockValuationRow {
    QString code; // SKU, else barcode
    QString name;
    QString unit;
    double stock = 0;
    double unitCost = 0;
    double sellPrice = 0;
    bool reorder = false;
    double costValue() const { return stock * unitCost; }
    double retailValue() const { return stock * sellPrice; }
};

struct StockValuation {
    std::vector<StockValuationRow> rows; // by name
    double costValue = 0;
    double retailValue = 0;
    int reorderCount = 0;
};

struct StaffShiftRow {
    QString staffName;
    QString checkIn;
    QString checkOut; // empty while the shift is open
    QString status;
    double hours = 0;
    bool open = false;
};

struct StaffPayRow {
    QString payPeriod;
    QString staffName;
    double basic = 0;
    double allowances = 0;
    double deductions = 0;
    double netPay = 0;
};

struct StaffRegister {
    int headcount = 0;
    int onShift = 0;
    double hours = 0;
    double netPay = 0;
    std::vector<StaffShiftRow> shifts; // newest check-in first
    std::vector<StaffPayRow> payments; // paid in the period
};

} // namespace solvanta
