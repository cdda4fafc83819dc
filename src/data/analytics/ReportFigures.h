// The business reports' figures: the open register period (X and Z), the
// payables and receivables aging and the ledger position. The report engine
// only formats what these return.
//
// Nothing is stored or written. Document reads take plain columns through the
// date index and open a sealed field only for what is shown or cannot be read
// any other way (a split sale's tenders, a customer's name once per account).
#pragma once

#include "data/analytics/BusinessFigures.h"
#include "data/ledger/ExpenseBills.h"
#include "data/ledger/Suppliers.h"
#include "data/sales/CashDrawer.h"
#include "data/sales/ZReports.h"
#include "data/staff/Attendance.h"
#include "data/staff/StaffDirectory.h"
#include "records/ReportFigures.h"

#include <QDateTime>
#include <QJsonObject>

#include <map>
#include <utility>
#include <vector>

namespace solvanta {

// Adds the amount to the tender class of its payment method (tenderMoney);
// false, and nothing added, for a tender that brings no money.
bool accumulateTenderAmount(ZReport &report, const QString &paymentMethod, double amount);
// Adds a sale to the tender classes: a split sale by the legs its metadata
// lists under "split_tenders", any other by its payment method. Returns the
// part of it that no money paid (a kept deposit, a wallet, goods traded in).
double accumulateSaleTenders(ZReport &report, const QJsonObject &metadata, const QString &paymentMethod,
                             double grandTotal);

class ReportFigures : public BusinessFigures {
public:
    // `books`: the vault's one memory of the books, shared with every other
    // reader of them (the ledger position reads the same balances as the
    // accounting page).
    ReportFigures(const DataContext &ctx, Memory &books, Catalogue &catalogue, ChartOfAccounts &chartOfAccounts,
                  DocumentPayments &documentPayments, Payroll &payroll, TillRegisters &tillRegisters,
                  ZReports &zReports, CashDrawer &cashDrawer, ExpenseBills &expenseBills, Suppliers &suppliers,
                  Attendance &attendance, StaffDirectory &staffDirectory);

    // The figures of the open register period of the current tenant: the next
    // closure's number, its sales by tender, refunds, the expected drawer cash
    // and the grand totaliser. A counted cash below 0 means not counted.
    ZFigures computeZFigures(const QString &closedBy, const QString &notes, double countedCash);
    // A sealed closure as sealed, with what it did not keep counted as the
    // open period counts it from the period's documents as they stand now:
    // the tax its refunds gave back, its cash refunds, the takings no money
    // paid, and who sold what.
    ZFigures computeSealedZFigures(const ZReport &sealed);
    // Who sold what in a sealed closure's period (computeSealedZFigures).
    std::vector<RegisterStaffSales> computeSealedZStaffSales(const ZReport &sealed);

    // Every supplier and every bill or expense that is not void, aged from its
    // due date (else its date) as at `today`.
    PayablesAging computePayablesAging(const QString &tenantId, const QDate &today);

    // Receipts and invoices that are not void, per customer; the balance due
    // of each open invoice aged from its date as at `today`.
    ReceivablesAging computeReceivablesAging(const QString &tenantId, const QDate &today);

    // The active chart with balances, debit and credit columns and class sums.
    LedgerPosition computeLedgerPosition(const QString &tenantId);

    // Every document created on the local days start to end: the sales, their
    // products, and what the period's open invoices still owe.
    SalesJournal computeSalesJournal(const QString &tenantId, const QDate &start, const QDate &end);

    // The period's income statement from its sales, returns, catalogue costs,
    // bills and expenses, and the payroll paid in it.
    ProfitAndLoss computeProfitAndLoss(const QString &tenantId, const QDate &start, const QDate &end);

    // The sales made from `from` to `to` (both included) by tender.
    ShiftSales computeShiftSales(const QString &tenantId, const QDateTime &from, const QDateTime &to);

    // The shifts that began on the local days start to end (hours to `now`
    // for an open one) and the payroll paid in those days.
    StaffRegister computeStaffRegister(const QString &tenantId, const QDate &start, const QDate &end,
                                       const QDateTime &now);

    // The active products valued at cost and at selling price.
    StockValuation computeStockValuation(const QString &tenantId);

    // A fingerprint of every table the report of `kind` reads (with the
    // closures, shifts and settings the reports page lists): the same text
    // means the same report. Empty when it cannot be told (a closed vault,
    // an open transaction): then the report is built again.
    QString reportSourcesFingerprint(int kind);

private:
    // Adds the takings, refunds and sellers of the documents created after
    // periodStart (and, when given, up to periodEnd) to `figures`.
    void walkRegisterPeriod(const QString &tenant, const QString &periodStart, const QString &periodEnd,
                            ZFigures &figures);
    // Files each sale that names no seller under the member whose shift
    // alone was open at its time (else under no one).
    void fileUnnamedSales(const QString &tenant, const std::vector<std::pair<QDateTime, double>> &sales,
                          std::map<QString, RegisterStaffSales> &sellers);
    // The tenant's documents created on the local days start to end, opened.
    std::vector<FinancialDocument> documentsOfDays(const QString &tenantId, const QDate &start, const QDate &end);

    VaultCore &m_reportCore;
    DataTables &m_reportTables;
    CollectionStore &m_reportStore;
    TillRegisters &m_reportTill;
    ZReports &m_zReports;
    CashDrawer &m_cashDrawer;
    ExpenseBills &m_expenseBills;
    Suppliers &m_suppliers;
    Catalogue &m_reportCatalogue;
    DocumentPayments &m_reportDocuments;
    Payroll &m_reportPayroll;
    ChartOfAccounts &m_reportChart;
    Attendance &m_attendance;
    StaffDirectory &m_staffDirectory;
};

} // namespace solvanta
