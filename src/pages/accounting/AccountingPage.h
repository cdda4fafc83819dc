// "Accounting, Bills & QuickBooks": the books of the business. Four figures
// (this month's expenses, unpaid bills, liquid cash and bank, input VAT) and
// four tabs: expenses and supplier bills, suppliers, the chart of accounts
// with the journal, and the reconciliation of a cash, bank or M-Pesa account.
//
// Every table is a view over rows made once per read; a keystroke filters
// them in memory, and a vault change reloads only the tables whose source
// tables moved (a hidden page waits until it is shown). The first show
// paints at once and reads in the turns after it: the bills, then the
// suppliers with the journal's newest page, then the balances.
#pragma once

#include "records/Accounting.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QDateEdit;
class QDialog;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace solvanta {

class AccountingTableModel;
struct SupplierPurchaseReturn;
struct BankDepositSlipRecord;
class FlowQuestions;
class KpiCardFrame;
class AccountingRowButtonsDelegate;
class SegmentedBar;
class TableViewStack;
class VaultDatabase;

class AccountingPage : public QWidget {
    Q_OBJECT
public:
    // The row buttons, by table.
    enum BillAction { PayBillAction, EditBillAction, DeleteBillAction };
    enum SupplierAction { StatementAction, NewBillAction, EditSupplierAction };
    // How many journal entries a read brings.
    static constexpr int kJournalPage = 200;

    explicit AccountingPage(VaultDatabase *vault, QWidget *parent = nullptr);
    ~AccountingPage() override;

    // Where the page's questions and dialogs go; the real ones unless a test
    // hands the page its own.
    void setQuestions(FlowQuestions *questions);
    // Sends what the page has just written to the cloud at once, not at the
    // next sync cycle; nothing is sent without it.
    void setPushNow(std::function<void()> push) { m_pushNow = std::move(push); }

    // What the tests and the benchmark reach.
    AccountingTableModel *expensesModel() const { return m_expensesModel; }
    AccountingTableModel *suppliersModel() const { return m_suppliersModel; }
    AccountingTableModel *chartModel() const { return m_chartModel; }
    AccountingTableModel *journalModel() const { return m_journalModel; }
    AccountingTableModel *reconciliationModel() const { return m_reconciliationModel; }
    QTableView *expensesTable() const { return m_expensesTable; }
    QTableView *suppliersTable() const { return m_suppliersTable; }
    AccountingRowButtonsDelegate *billButtons() const { return m_billButtons; }
    AccountingRowButtonsDelegate *supplierButtons() const { return m_supplierButtons; }
    SegmentedBar *tabs() const { return m_tabs; }
    const std::vector<ExpenseBill> &bills() const { return m_bills; }
    const std::vector<Vendor> &suppliers() const { return m_suppliers; }
    // False from the first show until its later turns have read the bills,
    // the suppliers, the journal and the balances (then the page shows all
    // it read), or until it is hidden before them (then they are read when
    // it is shown again).
    bool isComplete() const { return m_pendingParts == 0; }

    // Dialog builders.
    void openExpenseBillDialog(const ExpenseBill *existing = nullptr, const QString &prefillVendorName = QString(),
                               const QString &defaultRecordType = QStringLiteral("expense"));
    void openPayBillDialog(ExpenseBill bill);
    void deleteExpenseBill(const ExpenseBill &bill);
    void openVendorDialog(const Vendor *existing = nullptr);
    void openVendorStatementDialog(const Vendor &vendor);
    bool exportVendorStatementPdf(const Vendor &vendor, const QString &filePath);
    void openAccountDialog(const LedgerAccount *existing = nullptr);
    void openJournalEntryDialog();
    void runStatementReconciliation();
    // What runs once the migration studio committed an import (the sync
    // engine's push, handed in by the shell; none without sync).
    void setPushAfterImport(std::function<void()> push) { m_pushAfterImport = std::move(push); }
    void loadMoreJournalEntries();
    void openBudgetsVarianceDialog();
    void openFixedAssetsDialog();
    void openPettyCashImprestDialog();
    void openFleetFuelLogsDialog();
    void openPurchaseReturnsDialog();
    void openPostDatedChequesDialog();
    void openBankDepositSlipsDialog();
    void openDeferredRevenueDialog();
    void openBusinessLoansDialog();
    void openPartnerEquityDividendsDialog();
    bool exportBankDepositSlipPdf(const BankDepositSlipRecord &slip, const QString &filePath);
    bool exportPurchaseReturnPdf(const SupplierPurchaseReturn &prn, const QString &filePath);
    bool exportBudgetVariancePdf(const QString &month, const QString &filePath);

    // The PDF file name offered for a supplier's statement: letters, digits,
    // "-" and "_" only.
    static QString statementFileName(const QString &supplierName);

public slots:
    // Brings figures and tables in line with the vault and the operator's
    // rights; reads only what moved since the last run.
    void refresh();
    void applyPermissions();
    // The migration studio, for whoever may import something; the page
    // refreshes when it closes.
    void openQuickBooksDialog();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildHeader(QVBoxLayout *root);
    void buildKpis(QVBoxLayout *root);
    QWidget *buildExpensesTab();
    QWidget *buildSuppliersTab();
    QWidget *buildLedgerTab();
    QWidget *buildReconciliationTab();
    void onDataChanged();
    void showTab(int index);

    // What a refresh reads (of the tables that moved).
    enum Part { BillsPart = 1, SuppliersPart = 2, JournalPart = 4, BalancesPart = 8, AllParts = 15 };
    void refreshParts(int parts);
    // The first show: nothing read now, the parts in the turns after the
    // first paint (each its own turn); a refresh meanwhile reads all at once.
    // The bills and the journal are read on workers meanwhile: their parts
    // wait for those readings to end.
    void beginFirstShow();
    void scheduleNextPart(bool afterPart = false);
    void readNextPart();
    void booksReadAhead();

    // `whole`: every row made again (the rights or the currency changed).
    void reloadBills(bool whole);
    void reloadSuppliers();
    void reloadPayables();
    void reloadJournal();
    void reloadBalances();
    void refreshExpensesTable();
    void refreshVendorsTable();
    void refreshReconciliationView();
    void onBillAction(int row, int action);
    void onSupplierAction(int row, int action);
    // Tighter margins and folded key figure cards on a short or narrow page.
    void fitToRoom();
    // The fixed columns as wide as their headings and the widest of the
    // records shown need.
    void fitExpenseColumns();
    void fitSupplierColumns();
    void fitReconciliationColumns();
    void fitChartColumns();
    void fitJournalColumns();
    void fitAllColumns();
    int level(const char *key) const;
    bool checkFullAccess(const char *key);
    QString tenantId() const;
    QString currency() const;
    QString money(double amount) const;
    int runDialog(QDialog *dialog);
    FlowQuestions &questions() const;

    VaultDatabase *m_vault = nullptr;
    std::function<void()> m_pushNow;
    FlowQuestions *m_questions = nullptr;
    std::function<void()> m_pushAfterImport;
    bool m_stale = false;
    QString m_currency;
    // The parts the first show has still to read, and whether the next
    // waits for the page's first paint, or is already queued.
    int m_pendingParts = 0;
    bool m_waitingForPaint = false;
    bool m_partQueued = false;
    bool m_readBooksAhead = false; // the bills and journal to be read on workers, at the first part
    bool m_awaitingBooks = false;  // those readings under way
    bool m_everRead = false;

    // What the tables were made from, and the stamps they were read under.
    std::vector<ExpenseBill> m_bills;
    // The journals that moved the account being reconciled, with what each
    // moved on it (money in above 0); their rows follow the bills'.
    std::vector<std::pair<JournalEntry, double>> m_reconcileJournals;
    std::vector<Vendor> m_suppliers;
    std::vector<double> m_payables;
    std::vector<LedgerAccount> m_balances;
    std::vector<JournalEntry> m_journal;
    int m_journalTotal = 0;
    QString m_billsStamp, m_suppliersStamp, m_journalStamp, m_balancesStamp;
    int m_expensesLevel = -1, m_vendorsLevel = -1;

    QLabel *m_monthlyExpensesLabel = nullptr;
    QLabel *m_unpaidBillsLabel = nullptr;
    QLabel *m_liquidCashLabel = nullptr;
    QLabel *m_inputVatLabel = nullptr;
    KpiCardFrame *m_monthlyCard = nullptr;
    KpiCardFrame *m_unpaidCard = nullptr;
    KpiCardFrame *m_liquidCard = nullptr;
    KpiCardFrame *m_vatCard = nullptr;
    SegmentedBar *m_tabs = nullptr;
    QStackedWidget *m_stack = nullptr;
    QVBoxLayout *m_root = nullptr;
    QList<QVBoxLayout *> m_tabLayouts;
    bool m_compact = false;
    bool m_refitQueued = false;

    QPushButton *m_quickBooksButton = nullptr;
    QPushButton *m_statementImportButton = nullptr;
    QPushButton *m_assetsButton = nullptr;
    QPushButton *m_budgetsButton = nullptr;
    QPushButton *m_chequesButton = nullptr;
    QPushButton *m_expenseButton = nullptr;
    QPushButton *m_supplierButton = nullptr;
    QPushButton *m_journalButton = nullptr;
    QPushButton *m_accountButton = nullptr;
    QPushButton *m_pettyCashButton = nullptr;
    QPushButton *m_fleetButton = nullptr;
    QPushButton *m_returnsButton = nullptr;
    QPushButton *m_equityButton = nullptr;
    QPushButton *m_deferredButton = nullptr;
    QPushButton *m_loansButton = nullptr;
    QPushButton *m_finishButton = nullptr;
    QPushButton *m_moreJournalButton = nullptr;

    QLineEdit *m_expenseSearch = nullptr;
    QComboBox *m_typeFilter = nullptr;
    QComboBox *m_statusFilter = nullptr;
    QTableView *m_expensesTable = nullptr;
    TableViewStack *m_expensesStack = nullptr;
    AccountingTableModel *m_expensesModel = nullptr;
    AccountingRowButtonsDelegate *m_billButtons = nullptr;

    QLineEdit *m_supplierSearch = nullptr;
    QTableView *m_suppliersTable = nullptr;
    TableViewStack *m_suppliersStack = nullptr;
    AccountingTableModel *m_suppliersModel = nullptr;
    AccountingRowButtonsDelegate *m_supplierButtons = nullptr;

    QTableView *m_chartTable = nullptr;
    QTableView *m_journalTable = nullptr;
    AccountingTableModel *m_chartModel = nullptr;
    AccountingTableModel *m_journalModel = nullptr;

    QComboBox *m_reconcileAccount = nullptr;
    QDateEdit *m_statementDate = nullptr;
    QDoubleSpinBox *m_statementBalance = nullptr;
    QLabel *m_balanceLine = nullptr;
    QTableView *m_reconciliationTable = nullptr;
    AccountingTableModel *m_reconciliationModel = nullptr;
};

} // namespace solvanta
