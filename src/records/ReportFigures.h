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
    double netEarnings() const { return income - expenses; }
    double totalEquity() const { return capital + netEarnings(); }
};

// The open register period: the record a closure seals, and the drawer
// lines that make its expected cash add up.
struct ZFigures {
    ZReport report;
    double drawerMovements = 0;     // net float top-ups, safe drops and pay-outs
    double otherDrawerCash = 0;     // cash invoice payments less cash refunds
    QStringList unparsedDocuments;  // documents left out: their time did not parse
};

} // namespace solvanta
