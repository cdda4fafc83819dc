// The workflows that move money between records and over time: every row that
// declares its own arguments driven from its table entry (refusals store
// nothing; a valid record is stored with balanced postings), then the exact
// figures of retainers, loans, partner equity and the group-savings passbook,
// and a fault at the second posting of an action leaving neither posting.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "data/workflows/WorkflowFamilies.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"
#include "records/industry/PartnerEquityDistribution.h"

#include <QTest>

#include <cmath>

using namespace solvanta;
using namespace solvanta::test;

namespace {

DeferredRevenueSchedule retainer(double amount, int months)
{
    DeferredRevenueSchedule s;
    s.customer_name = QStringLiteral("Kilimo Consultants");
    s.retainer_description = QStringLiteral("Annual advisory retainer");
    s.total_retainer_amount = amount;
    s.term_months = months;
    s.payment_method = QStringLiteral("Bank Transfer");
    return s;
}

BusinessLoanFacility loan(double principal, double rate, int months, const QString &method = QStringLiteral("Bank Transfer"))
{
    BusinessLoanFacility l;
    l.lender_name = QStringLiteral("Equity Bank");
    l.facility_purpose = QStringLiteral("Delivery van");
    l.principal_amount = principal;
    l.annual_interest_rate_percent = rate;
    l.tenor_months = months;
    l.disbursement_method = method;
    return l;
}

ChamaWelfareLedgerEntry chama(const QString &member, const QString &type, double amount, double fee = 0)
{
    ChamaWelfareLedgerEntry e;
    e.member_name = member;
    e.entry_type = type;
    e.amount = amount;
    e.interest_fee_amount = fee;
    return e;
}

} // namespace

class TestWorkflowMoney : public QObject {
    Q_OBJECT

private slots:
    void everyRowRefusesWithoutStoring_data();
    void everyRowRefusesWithoutStoring();
    void everyCreateRowStoresWithBalancedPostings_data();
    void everyCreateRowStoresWithBalancedPostings();

    void retainerRecognisedTwelveTimes();
    void retainerReceiptAndLiability();
    void recognitionIsCutToTheRemainder();

    void loanInstalments_data();
    void loanInstalments();
    void repaidLoanIsRefused();
    void disbursementAccountFollowsMethod_data();
    void disbursementAccountFollowsMethod();

    void partnerEquity_data();
    void partnerEquity();
    void tinyDividendIsRefusedWhole();

    void chamaPassbook();
    void chamaAdvanceAbovePoolIsRefused();

    void faultAtSecondPostingLeavesNeither_data();
    void faultAtSecondPostingLeavesNeither();
};

// ---- every row ----

void TestWorkflowMoney::everyRowRefusesWithoutStoring_data()
{
    QTest::addColumn<QString>("operation");
    for (const WorkflowEntry &e : customEntries())
        if (qstrcmp(e.kind, "run") != 0) QTest::newRow(e.operation) << QString::fromUtf8(e.operation);
}

void TestWorkflowMoney::everyRowRefusesWithoutStoring()
{
    QFETCH(QString, operation);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QString error;
    if (entry.create) {
        // A new record as the desk's form starts it names no party: refused
        // before anything is read.
        QJsonObject blank;
        QVERIFY(!entry.create(*fresh, kTenant, blank, WorkflowArgs(), nullptr, &error));
        QVERIFY(!error.isEmpty());
    } else {
        WorkflowArgs args;
        args.number[0] = 1;
        QVERIFY(!entry.settle(*fresh, kTenant, QStringLiteral("no-such-id"), args, &error));
        QCOMPARE(error, QString::fromUtf8(entry.notFound));
    }
    const Postings none = postingsOf(*fresh);
    QCOMPARE(none.documents, 0);
    QCOMPARE(none.journals, 0);
    QCOMPARE(none.expenses, 0);
    QCOMPARE(none.products, 0);
    QCOMPARE(auditCount(*fresh, QString::fromUtf8(entry.auditEvent)), 0);
}

void TestWorkflowMoney::everyCreateRowStoresWithBalancedPostings_data()
{
    QTest::addColumn<QString>("operation");
    for (const WorkflowEntry &e : customEntries())
        if (e.create) QTest::newRow(e.operation) << QString::fromUtf8(e.operation);
}

void TestWorkflowMoney::everyCreateRowStoresWithBalancedPostings()
{
    QFETCH(QString, operation);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    const QJsonObject sample = sampleRecord(operation);
    QVERIFY2(!sample.isEmpty(), "every create row has a sample record in WorkflowFixture.h");
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    prepareFor(*fresh, operation);

    QJsonObject record = sample;
    FinancialDocument doc;
    QString error = QStringLiteral("untouched");
    QVERIFY2(entry.create(*fresh, kTenant, record, sampleArgs(operation), &doc, &error), qPrintable(error));
    QCOMPARE(error, QStringLiteral("untouched"));
    QCOMPARE(record.value(QLatin1String("tenant_id")).toString(), kTenant);
    const QString id = record.value(QLatin1String("id")).toString();
    QVERIFY(!id.isEmpty());

    const QJsonArray list = storedListOf(*fresh, entry);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).toObject().value(QLatin1String("id")).toString(), id);
    QCOMPARE(newestAudit(*fresh).event_type, QString::fromUtf8(entry.auditEvent));
    for (const JournalEntry &j : fresh->listJournalEntries(kTenant)) {
        QVERIFY2(std::abs(j.total_debit - j.total_credit) < 0.005, qPrintable(j.memo));
        QVERIFY(j.lines.size() >= 2);
    }
    // The same record sent twice is refused and stored once.
    QVERIFY(!entry.create(*fresh, kTenant, record, sampleArgs(operation), nullptr, &error));
    QCOMPARE(storedListOf(*fresh, entry).size(), 1);
}

// ---- retainers ----

void TestWorkflowMoney::retainerRecognisedTwelveTimes()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    DeferredRevenueSchedule s = retainer(1200, 12);
    QString error;
    QVERIFY2(fresh->createDeferredRevenueSchedule(kTenant, s, nullptr, &error), qPrintable(error));
    QCOMPARE(s.schedule_number, QStringLiteral("DEF-0001"));
    QCOMPARE(s.status, QStringLiteral("active"));

    for (int month = 1; month <= 12; ++month) {
        JournalEntry journal;
        QVERIFY2(fresh->recognizeDeferredRevenue(kTenant, s.id, 0, &journal, &error), qPrintable(error));
        QCOMPARE(journal.total_debit, 100.0);
        QCOMPARE(journal.lines.at(0).account_code, QStringLiteral("2400"));
        QCOMPARE(journal.lines.at(1).account_code, QStringLiteral("4100"));
        QCOMPARE(journal.lines.at(1).credit, 100.0);
        QCOMPARE(journal.memo, QStringLiteral("Earned Revenue Recognition DEF-0001 — Period %1/12 (Kilimo Consultants)")
                                   .arg(month));
        const DeferredRevenueSchedule stored = fresh->loadDeferredRevenueSchedules(kTenant).front();
        QCOMPARE(stored.recognized_months, month);
        QCOMPARE(stored.last_recognized_journal_number, journal.entry_number);
        QCOMPARE(stored.status, month == 12 ? QStringLiteral("fully_recognized") : QStringLiteral("active"));
    }
    QCOMPARE(fresh->loadDeferredRevenueSchedules(kTenant).front().recognized_amount, 1200.0);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Recognized KES 100.00 from Retainer DEF-0001 (Remaining Unearned: KES 0.00)"));
    const int journals = int(fresh->listJournalEntries(kTenant).size());
    QCOMPARE(journals, 13); // the liability on receipt and twelve slices

    QVERIFY(!fresh->recognizeDeferredRevenue(kTenant, s.id, 0, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This retainer schedule has already been 100% recognized."));
    QCOMPARE(int(fresh->listJournalEntries(kTenant).size()), journals);
}

void TestWorkflowMoney::retainerReceiptAndLiability()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    DeferredRevenueSchedule s = retainer(1200, 0);
    s.retainer_description.clear();
    s.payment_method = QStringLiteral("M-Pesa");
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->createDeferredRevenueSchedule(kTenant, s, &receipt, &error), qPrintable(error));
    QCOMPARE(s.term_months, 1); // a term of 0 months is one month
    QCOMPARE(s.receipt_doc_number, receipt.doc_number);
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.grand_total, 1200.0);
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("Customer Retainer DEF-0001"));
    QCOMPARE(receipt.notes, QStringLiteral("Upfront Retainer DEF-0001 (1 months — held in GL 2400 Unearned Revenue)"));
    QVERIFY(receipt.metadata.contains(QStringLiteral("\"deferred_schedule_id\":\"%1\"").arg(s.id)));
    const std::vector<JournalEntry> journals = fresh->listJournalEntries(kTenant);
    QCOMPARE(int(journals.size()), 1);
    QCOMPARE(journals.front().lines.at(0).account_code, QStringLiteral("1020"));
    QCOMPARE(journals.front().lines.at(0).debit, 1200.0);
    QCOMPARE(journals.front().lines.at(1).account_code, QStringLiteral("2400"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Recorded Upfront Retainer DEF-0001 (Kilimo Consultants · KES 1200.00 over 1m)"));
}

void TestWorkflowMoney::recognitionIsCutToTheRemainder()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    DeferredRevenueSchedule s = retainer(1000, 3);
    QString error;
    QVERIFY(fresh->createDeferredRevenueSchedule(kTenant, s, nullptr, &error));
    JournalEntry j;
    QVERIFY(fresh->recognizeDeferredRevenue(kTenant, s.id, 900, &j, &error));
    QCOMPARE(j.total_debit, 900.0);
    QVERIFY(fresh->recognizeDeferredRevenue(kTenant, s.id, 5000, &j, &error));
    QCOMPARE(j.total_debit, 100.0);
    const DeferredRevenueSchedule stored = fresh->loadDeferredRevenueSchedules(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("fully_recognized"));
    QCOMPARE(stored.recognized_amount, 1000.0);
}

// ---- loans ----

void TestWorkflowMoney::loanInstalments_data()
{
    QTest::addColumn<double>("principal");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("months");
    // each instalment: principal part, interest (0: no expense)
    QTest::addColumn<QList<double>>("principalParts");
    QTest::addColumn<QList<double>>("interests");

    QTest::newRow("no interest: ten equal parts")
        << 1000.0 << 0.0 << 10 << QList<double>(10, 100.0) << QList<double>(10, 0.0);
    // 12 % a year is 1 % a month; the level instalment on 30000 over 3 months is 10200.66.
    QTest::newRow("normal rate, the last takes the rest")
        << 30000.0 << 12.0 << 3 << QList<double>{9900.66, 9999.67, 10099.67} << QList<double>{300.0, 200.99, 101.0};
    // 2400 % a year over two years: the level instalment is all interest to
    // the cent, so the principal part is 0 and only the interest is posted,
    // until the last instalment takes the whole principal.
    QTest::newRow("rate so high the principal part is 0")
        << 1000.0 << 2400.0 << 24 << (QList<double>(23, 0.0) << 1000.0) << QList<double>(24, 2000.0);
}

void TestWorkflowMoney::loanInstalments()
{
    QFETCH(double, principal);
    QFETCH(double, rate);
    QFETCH(int, months);
    QFETCH(QList<double>, principalParts);
    QFETCH(QList<double>, interests);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    BusinessLoanFacility l = loan(principal, rate, months);
    JournalEntry disbursement;
    QString error;
    QVERIFY2(fresh->disburseBusinessLoan(kTenant, l, &disbursement, &error), qPrintable(error));
    QCOMPARE(l.loan_number, QStringLiteral("FIN-LOAN-0001"));
    QCOMPARE(disbursement.lines.at(1).account_code, QStringLiteral("2500"));
    QCOMPARE(disbursement.total_credit, principal);

    for (int i = 0; i < months; ++i) {
        const int journalsBefore = int(fresh->listJournalEntries(kTenant).size());
        const int expensesBefore = int(fresh->listExpenseBills(kTenant, QString()).size());
        JournalEntry journal;
        ExpenseBill interest;
        QVERIFY2(fresh->repayBusinessLoanInstallment(kTenant, l.id, QStringLiteral("Cash"), &journal, &interest,
                                                    &error),
                 qPrintable(error));
        const double part = principalParts.at(i);
        const double due = interests.at(i);
        QCOMPARE(int(fresh->listJournalEntries(kTenant).size()), journalsBefore + (part > 0.001 ? 1 : 0));
        QCOMPARE(int(fresh->listExpenseBills(kTenant, QString()).size()), expensesBefore + (due > 0.005 ? 1 : 0));
        if (part > 0.001) {
            QCOMPARE(journal.total_debit, part);
            QCOMPARE(journal.lines.at(1).account_code, QStringLiteral("1000"));
        }
        if (due > 0.005) {
            QCOMPARE(interest.total_amount, due);
            QCOMPARE(interest.expense_account_code, QStringLiteral("6900"));
            QCOMPARE(interest.paid_from_account_code, QStringLiteral("1000"));
            QCOMPARE(interest.vendor_name, QStringLiteral("Equity Bank"));
        }
        const BusinessLoanFacility stored = fresh->loadBusinessLoanFacilities(kTenant).front();
        QCOMPARE(stored.installments_paid, i + 1);
        QCOMPARE(stored.status, i + 1 == months ? QStringLiteral("repaid") : QStringLiteral("active"));
    }
    const BusinessLoanFacility done = fresh->loadBusinessLoanFacilities(kTenant).front();
    QCOMPARE(done.principal_repaid_to_date, principal);
    double interestTotal = 0;
    for (double d : interests)
        interestTotal += d;
    QVERIFY(std::abs(done.interest_paid_to_date - interestTotal) < 0.001);
    for (const JournalEntry &j : fresh->listJournalEntries(kTenant))
        QVERIFY(std::abs(j.total_debit - j.total_credit) < 0.001);
}

void TestWorkflowMoney::repaidLoanIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    BusinessLoanFacility l = loan(500, 10, 1);
    QString error;
    QVERIFY(fresh->disburseBusinessLoan(kTenant, l, nullptr, &error));
    QVERIFY(fresh->repayBusinessLoanInstallment(kTenant, l.id, QString(), nullptr, nullptr, &error));
    const auto expenses = fresh->listExpenseBills(kTenant, QString());
    QCOMPARE(int(expenses.size()), 1);
    QCOMPARE(expenses.front().payment_method, QStringLiteral("Bank Transfer"));
    QCOMPARE(expenses.front().paid_from_account_code, QStringLiteral("1010"));
    QVERIFY(!fresh->repayBusinessLoanInstallment(kTenant, l.id, QString(), nullptr, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This loan facility has already been repaid in full."));
    QCOMPARE(fresh->loadBusinessLoanFacilities(kTenant).front().installments_paid, 1);
}

void TestWorkflowMoney::disbursementAccountFollowsMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("cash") << "Cash" << "1000" << "Cash Drawer & Petty Cash";
    QTest::newRow("m-pesa") << "M-Pesa" << "1020" << "M-Pesa / Mobile Money Till";
    QTest::newRow("bank") << "Bank Transfer" << "1010" << "Business Bank Account (Checking)";
}

void TestWorkflowMoney::disbursementAccountFollowsMethod()
{
    QFETCH(QString, method);
    QFETCH(QString, code);
    QFETCH(QString, name);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    BusinessLoanFacility l = loan(250000, 16, 24, method);
    JournalEntry j;
    QString error;
    QVERIFY(fresh->disburseBusinessLoan(kTenant, l, &j, &error));
    QCOMPARE(j.lines.at(0).account_code, code);
    QCOMPARE(j.lines.at(0).account_name, name);
    QCOMPARE(j.lines.at(0).debit, 250000.0);
    QCOMPARE(j.memo, QStringLiteral("Loan Disbursement FIN-LOAN-0001 (Equity Bank · 16.0% p.a. · 24m)"));
    // The level instalment of 250000 at 16 % over 24 months.
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Registered Loan FIN-LOAN-0001 (Equity Bank · Principal KES 250000.00 · EMI KES 12240.78)"));
}

// ---- partner equity ----

void TestWorkflowMoney::partnerEquity_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("pool");
    QTest::addColumn<double>("ownership");
    QTest::addColumn<double>("withholding");
    QTest::addColumn<double>("share");
    QTest::addColumn<QStringList>("lines"); // code:debit:credit
    QTest::addColumn<QString>("storedType");

    QTest::newRow("a quarter of the pool, 5 % withheld")
        << "dividend_distribution" << 100000.0 << 25.0 << 5.0 << 25000.0
        << QStringList{"3100:25000:0", "2100:0:1250", "1010:0:23750"} << "dividend_distribution";
    QTest::newRow("withholding above 50 % holds back half")
        << "dividend_distribution" << 1000.0 << 100.0 << 60.0 << 1000.0
        << QStringList{"3100:1000:0", "2100:0:500", "1010:0:500"} << "dividend_distribution";
    QTest::newRow("no withholding: two lines")
        << "bonus" << 1000.0 << 150.0 << 0.0 << 1000.0 << QStringList{"3100:1000:0", "1010:0:1000"}
        << "dividend_distribution";
    QTest::newRow("ownership of 0 counts as 0.01 %")
        << "dividend_distribution" << 100000.0 << 0.0 << 0.0 << 10.0 << QStringList{"3100:10:0", "1010:0:10"}
        << "dividend_distribution";
    QTest::newRow("capital injection into owner's capital")
        << "capital_injection" << 400000.0 << 40.0 << 5.0 << 160000.0 << QStringList{"1010:160000:0", "3000:0:160000"}
        << "capital_injection";
}

void TestWorkflowMoney::partnerEquity()
{
    QFETCH(QString, type);
    QFETCH(double, pool);
    QFETCH(double, ownership);
    QFETCH(double, withholding);
    QFETCH(double, share);
    QFETCH(QStringList, lines);
    QFETCH(QString, storedType);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    PartnerEquityDistribution d;
    d.partner_name = QStringLiteral("Wanjiru Kamau");
    d.entry_type = type;
    d.gross_pool_or_call_amount = pool;
    d.ownership_share_percent = ownership;
    d.withholding_tax_percent = withholding;
    JournalEntry j;
    QString error;
    QVERIFY2(fresh->recordPartnerEquityDistribution(kTenant, d, &j, &error), qPrintable(error));
    QCOMPARE(d.partner_gross_share, share);
    QCOMPARE(d.entry_type, storedType);
    QCOMPARE(d.journal_number, j.entry_number);
    QStringList posted;
    for (const JournalLine &l : j.lines)
        posted << QStringLiteral("%1:%2:%3").arg(l.account_code).arg(l.debit).arg(l.credit);
    QCOMPARE(posted, lines);
    if (storedType == QLatin1String("capital_injection")) QCOMPARE(d.withholding_tax_percent, 0.0);
}

void TestWorkflowMoney::tinyDividendIsRefusedWhole()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    PartnerEquityDistribution d;
    d.partner_name = QStringLiteral("Otieno");
    d.partner_gross_share = 0.008;
    d.withholding_tax_percent = 50;
    QString error;
    // Half of 0.008 is below a cent either way: one line, no journal, nothing stored.
    QVERIFY(!fresh->recordPartnerEquityDistribution(kTenant, d, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to post Partner Equity / Dividend GL journal."));
    QCOMPARE(postingsOf(*fresh).journals, 0);
    QCOMPARE(storedList(*fresh, "partner_equity_distributions_").size(), 0);
}

// ---- group savings ----

void TestWorkflowMoney::chamaPassbook()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QString error;
    ChamaWelfareLedgerEntry a = chama(QStringLiteral("Akinyi"), QStringLiteral("share_contribution"), 5000);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, a, &error));
    QCOMPARE(a.entry_number, QStringLiteral("CHM-SAV-0001"));
    ChamaWelfareLedgerEntry b = chama(QStringLiteral("Baraka"), QStringLiteral("SHARE"), 3000);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, b, &error));
    QCOMPARE(b.entry_type, QStringLiteral("share_contribution"));
    // The same member whatever the case and the blanks around the name.
    ChamaWelfareLedgerEntry advance = chama(QStringLiteral("  AKINYI "), QStringLiteral("loan_disbursement"), 6000, 600);
    QVERIFY2(fresh->recordChamaWelfareLedgerEntry(kTenant, advance, &error), qPrintable(error));
    QCOMPARE(advance.member_savings_after, 5000.0);
    QCOMPARE(advance.member_loan_balance_after, 6600.0);
    ChamaWelfareLedgerEntry repay = chama(QStringLiteral("akinyi"), QStringLiteral("loan_repayment"), 7000);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, repay, &error));
    QCOMPARE(repay.member_loan_balance_after, 0.0);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Logged CHM-SAV-0004 (akinyi · loan_repayment · KES 7000.00)"));
    double pool = -1, advances = -1;
    fresh->chamaWelfareTotals(kTenant, &pool, &advances);
    QCOMPARE(pool, 9000.0); // 5000 + 3000 - 6000 + 7000: the fee never enters the pool
    QCOMPARE(advances, 0.0);
}

void TestWorkflowMoney::chamaAdvanceAbovePoolIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QString error;
    ChamaWelfareLedgerEntry first = chama(QStringLiteral("Chebet"), QStringLiteral("loan_disbursement"), 100);
    QVERIFY(!fresh->recordChamaWelfareLedgerEntry(kTenant, first, &error));
    QCOMPARE(error, QStringLiteral("Revolving Chama / Welfare pool cash is insufficient for this advance."));
    ChamaWelfareLedgerEntry save = chama(QStringLiteral("Chebet"), QStringLiteral("share_contribution"), 2000);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, save, &error));
    ChamaWelfareLedgerEntry above = chama(QStringLiteral("Chebet"), QStringLiteral("loan_disbursement"), 2000.02);
    QVERIFY(!fresh->recordChamaWelfareLedgerEntry(kTenant, above, &error));
    ChamaWelfareLedgerEntry within = chama(QStringLiteral("Chebet"), QStringLiteral("loan_disbursement"), 2000.01);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, within, &error));
    QCOMPARE(storedList(*fresh, "chama_welfare_ledger_").size(), 2);
}

// ---- one action, one transaction ----

void TestWorkflowMoney::faultAtSecondPostingLeavesNeither_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("retainer: receipt, then its journal")
        << "retainer" << "journal_entries" << "Failed to post the upfront retainer journal.";
    QTest::newRow("instalment: journal, then its interest expense")
        << "instalment" << "expenses_bills" << "Failed to record the loan interest expense.";
}

void TestWorkflowMoney::faultAtSecondPostingLeavesNeither()
{
    QFETCH(QString, action);
    QFETCH(QString, table);
    QFETCH(QString, message);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QString error;
    BusinessLoanFacility l = loan(12000, 12, 12);
    if (action == QLatin1String("instalment")) QVERIFY(fresh->disburseBusinessLoan(kTenant, l, nullptr, &error));
    const Postings before = postingsOf(*fresh);
    const QString loans = fresh->readSecureValue(QStringLiteral("business_loan_facilities_") + kTenant);
    QVERIFY(fresh->failWritesTo(table.toLatin1().constData()));

    if (action == QLatin1String("retainer")) {
        DeferredRevenueSchedule s = retainer(1200, 12);
        QVERIFY(!fresh->createDeferredRevenueSchedule(kTenant, s, nullptr, &error));
        QCOMPARE(storedList(*fresh, "deferred_revenue_schedules_").size(), 0);
    } else {
        QVERIFY(!fresh->repayBusinessLoanInstallment(kTenant, l.id, QStringLiteral("M-Pesa"), nullptr, nullptr,
                                                     &error));
        QCOMPARE(fresh->readSecureValue(QStringLiteral("business_loan_facilities_") + kTenant), loans);
    }
    QCOMPARE(error, message);
    const Postings after = postingsOf(*fresh);
    QCOMPARE(after.documents, before.documents);
    QCOMPARE(after.journals, before.journals);
    QCOMPARE(after.expenses, before.expenses);
}

QTEST_GUILESS_MAIN(TestWorkflowMoney)
#include "tst_workflowmoney.moc"
