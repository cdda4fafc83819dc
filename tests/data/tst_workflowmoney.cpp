// The workflows that move money between records and over time: every row that
// declares its own arguments driven from its table entry (refusals store
// nothing; a valid record is stored with balanced postings), then the exact
// figures of retainers, loans, partner equity and the group-savings passbook,
// and a fault at the second posting of an action leaving neither posting.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "data/desks/StatutoryFiscalQueue.h"
#include "data/workflows/WorkflowEntries.h"
#include "data/workflows/WorkflowFamilies.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"
#include "records/industry/CollateralPledgeTicket.h"
#include "records/industry/ConsignmentInBatch.h"
#include "records/industry/FxBureauCounterDeal.h"
#include "records/industry/PartnerEquityDistribution.h"
#include "records/industry/PaygoAssetAccount.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"
#include "records/industry/TenderBondGuarantee.h"

#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>

#include <QTest>

#include <cmath>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Fills only what a caller supplies. The id, schedule number and status stay unset because
// createDeferredRevenueSchedule writes them back into the struct it is handed, and the tests then
// use that id for the recognition calls. Each test overrides single fields afterwards when it
// needs a blank description or another payment method.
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

// The rate is a percentage per year, so 12 means 1 % a month, and the term is in months. The
// method defaults to a bank transfer; the test of disbursement accounts passes its own, since the
// method decides which account the borrowed money is debited to.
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

// The type is passed as free text on purpose: the passbook test relies on a short form being
// accepted and normalised. The fee is separate from the amount because it is added to what the
// member owes without being money that leaves the pool.
ChamaWelfareLedgerEntry chama(const QString &member, const QString &type, double amount, double fee = 0)
{
    ChamaWelfareLedgerEntry e;
    e.member_name = member;
    e.entry_type = type;
    e.amount = amount;
    e.interest_fee_amount = fee;
    return e;
}

// The blanks around the description are deliberate, since the forfeiture test expects them trimmed
// from the product name made out of it. The appraisal is filled in because issuing refuses a
// ticket without one; with the default principal of 10000 it comes to 15000. An empty serial
// stands for an item that has none.
CollateralPledgeTicket pledge(double principal = 10000, const QString &serial = QString())
{
    CollateralPledgeTicket t;
    t.pledgor_name = QStringLiteral("Juma Hassan");
    t.collateral_description = QStringLiteral("  Samsung A54 phone ");
    t.serial_or_hallmark = serial;
    t.principal_disbursed = principal;
    // The valuer's figure for the phone, as the counter types it.
    t.appraised_market_value = principal * 1.5;
    return t;
}

// The deposit goes straight into the amount paid to date, which is where enrolment reads the
// downpayment from. The serial is padded and in lower case so that the enrolment test can see it
// stored as SOL-9X44. Price, deposit and daily rate together decide how long the kit is unlocked.
PaygoAssetAccount paygo(double price, double deposit, double rate)
{
    PaygoAssetAccount a;
    a.customer_name = QStringLiteral("Njeri Wambui");
    a.customer_phone = QStringLiteral("0712000000");
    a.device_serial_number = QStringLiteral("  sol-9x44 ");
    a.total_contract_price = price;
    a.amount_paid_to_date = deposit;
    a.daily_rate_for_unlock = rate;
    return a;
}

// Records keep their dates as text in this form, so the expected dates are compared as strings and
// have to be written in exactly the same way, zero padding included.
QString isoDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The date the vault counts from.
QDate vaultToday(VaultDatabase &vault)
{
    // Expected dates are counted from the vault's own day and not from the system clock read
    // separately, so that a test and the record it checks start from the same date.
    return vault.today();
}

// The till sells `qty` of the product off the shelf, for cash.
bool sellFromShelf(VaultDatabase &vault, const QString &itemId, double qty)
{
    // The product is copied out of the vault's list so that the sale line carries the stored item.
    // An id that is not found leaves line.item empty, and the final check then returns false
    // before any sale is posted. Returning a bool lets the calling test stop on a failed sale
    // instead of going on to wrong settlement figures.
    CartLine line;
    for (const InventoryItem &item : vault.listInventoryItems(kTenant, false))
        if (item.id == itemId) line.item = item;
    line.qty = qty;
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.currency = QStringLiteral("KES");
    sale.payment_method = QStringLiteral("Cash");
    return !line.item.id.isEmpty() && vault.postTillSale(sale, {line});
}

} // namespace

// Holds no members of its own: each test opens a fresh vault on its stack, so numbering starts
// again at 0001 and no posting from one test reaches the counts of another. That is why exact
// numbers such as DEF-0001 can be written into the expectations, and why the order of the tests
// doesn't matter.
class TestWorkflowMoney : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs functions by name: a slot ending in _data fills the table, and the slot of the
    // same name without the suffix runs once per row. Renaming one without the other breaks the
    // pairing, and a test that isn't a private slot is not run at all.
    void everyRowRefusesWithoutStoring_data();
    void everyRowRefusesWithoutStoring();
    void everyCreateRowStoresWithBalancedPostings_data();
    void everyCreateRowStoresWithBalancedPostings();

    void retainerRecognisedTwelveTimes();
    void retainerReceiptAndLiability();
    void retainerInThirdsClearsItsLiability();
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

    void pledgeIssue_data();
    void pledgeIssue();
    void pledgeRedemptionFee_data();
    void pledgeRedemptionFee();
    void pledgeForfeitureMakesAProduct();
    void fxSpread_data();
    void fxSpread();
    void tenderBond();
    void consignmentIntoMatchingProduct();
    void consignmentWithoutPayoutIsRefused();
    void consignmentSettlement_data();
    void consignmentSettlement();
    void paygoEnrolment_data();
    void paygoEnrolment();
    void paygoInstallments();
    void paygoTokensAreKeyedPerBusiness();
    void fiscalQueueTellsTheTruth();
    void fiscalConfirmationThatCannotBeAuditedLeavesTheEntryQueued();

    void faultAtSecondPostingLeavesNeither_data();
    void faultAtSecondPostingLeavesNeither();
};

// ---- every row ----

void TestWorkflowMoney::everyRowRefusesWithoutStoring_data()
{
    QTest::addColumn<QString>("operation");
    // The table of workflows is itself the source of the rows, so an entry added there is tested
    // without touching this function. Entries of kind "run" are left out, because the test has
    // just two paths: it calls create where the entry has one and settle for whatever remains.
    for (const WorkflowEntry &e : customEntries())
        if (qstrcmp(e.kind, "run") != 0) QTest::newRow(e.operation) << QString::fromUtf8(e.operation);
}

void TestWorkflowMoney::everyRowRefusesWithoutStoring()
{
    QFETCH(QString, operation);
    // The result is dereferenced at once, which relies on the name having been read from the
    // workflow table a moment earlier in the data function. A row typed in by hand with a name the
    // table lacks would break this.
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    if (entry.create) {
        // A new record as the desk's form starts it names no party: refused
        // before anything is read.
        // Texts the family's defaults would fill are cleared, as a user
        // clears them.
        QJsonObject blank;
        // An entry whose record belongs to no family keeps an empty object. For the others just
        // the text members are inserted as empty strings; a key that is present but blank is what
        // tells a cleared field from one left out, and numbers and other kinds are not touched.
        if (const IndustryFamily *family = findIndustryFamily(QString::fromLatin1(entry.record)))
            for (const IndustryMember &m : family->members)
                if (m.kind == FieldKind::Text) blank.insert(QLatin1String(m.key), QString());
        // The document pointer is null here, as the caller of a refused action has no use for one.
        // Both halves matter: the call has to fail, and it has to say why, since an empty error
        // would leave the user without a reason.
        QVERIFY(!entry.create(*fresh, kTenant, blank, WorkflowArgs(), nullptr, &error));
        QVERIFY(!error.isEmpty());
    } else {
        // Arguments a settle accepts (a name, an amount), so the id alone is wrong.
        WorkflowArgs args;
        // Both text slots and the first number are filled so that a settle which checks its
        // arguments before looking up the record still gets as far as the lookup. Otherwise the
        // error would be about a missing name or amount and the comparison with the entry's
        // not-found text would fail.
        args.text[0] = args.text[1] = QStringLiteral("Walk-in Bidder");
        args.number[0] = 1;
        QVERIFY(!entry.settle(*fresh, kTenant, QStringLiteral("no-such-id"), args, &error));
        QCOMPARE(error, QString::fromUtf8(entry.notFound));
    }
    // A refusal must leave no trace, so documents, journals, expenses and products are each
    // counted, along with audit rows of the entry's own event. The vault was opened just for this
    // row, which lets the counts be compared with plain zeros instead of with a reading taken
    // beforehand.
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
    // Only entries that create a record qualify, as a settling entry needs an existing record to
    // act on. Adding such an entry to the table also calls for a sample record in the fixture, or
    // its row fails on the check for an empty sample.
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
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Some actions need something in the vault before they can succeed, so the fixture sets that
    // up for the operation at hand. It has to run before create and after the vault is open.
    prepareFor(*fresh, operation);

    QJsonObject record = sample;
    FinancialDocument doc;
    // The marker shows that a successful call leaves the caller's error text alone. Had the
    // variable started empty, a workflow that cleared it or one that didn't touch it would look
    // the same.
    QString error = QStringLiteral("untouched");
    QVERIFY2(entry.create(*fresh, kTenant, record, sampleArgs(operation), &doc, &error), qPrintable(error));
    QCOMPARE(error, QStringLiteral("untouched"));
    // The record is passed by reference and completed by the call: the tenant and a new id are
    // read back from the same object. The id then ties the returned record to the single one found
    // in storage.
    QCOMPARE(record.value(QLatin1String("tenant_id")).toString(), kTenant);
    const QString id = record.value(QLatin1String("id")).toString();
    QVERIFY(!id.isEmpty());

    const QJsonArray list = storedListOf(*fresh, entry);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0).toObject().value(QLatin1String("id")).toString(), id);
    // The entry's own event has to be the latest audit row, so an action that logs something else
    // after it would fail here, not just one that logs nothing.
    QCOMPARE(newestAudit(*fresh).event_type, QString::fromUtf8(entry.auditEvent));
    // Debits and credits may differ by less than half a cent, which allows for binary fractions
    // but not for a missing cent. The loop passes without a check when the action posts no
    // journal, as is the case when consigned goods are received; it therefore proves balance, not
    // that a journal exists.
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
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DeferredRevenueSchedule s = retainer(1200, 12);
    QString error;
    QVERIFY2(fresh->createDeferredRevenueSchedule(kTenant, s, nullptr, &error), qPrintable(error));
    QCOMPARE(s.schedule_number, QStringLiteral("DEF-0001"));
    QCOMPARE(s.status, QStringLiteral("active"));

    // An amount of 0 asks for the scheduled slice, here 1200 / 12 = 100. Each pass checks the
    // debit on unearned revenue (2400) against the credit on earned revenue (4100), then loads the
    // schedule again, because the month count, the last journal number and the status have to be
    // stored and not merely returned. The status turns on the twelfth pass and not before.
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
    // The twelve slices have to add up to the whole retainer in the stored record as well. The
    // audit text is that of the last slice and shows what is left after it, hence 0.00.
    QCOMPARE(fresh->loadDeferredRevenueSchedules(kTenant).front().recognized_amount, 1200.0);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Recognized KES 100.00 from Retainer DEF-0001 (Remaining Unearned: KES 0.00)"));
    const int journals = int(fresh->listJournalEntries(kTenant).size());
    QCOMPARE(journals, 13); // the liability on receipt and twelve slices

    // One recognition too many is refused, and the journal count taken just before shows that the
    // refusal posted nothing.
    QVERIFY(!fresh->recognizeDeferredRevenue(kTenant, s.id, 0, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This retainer schedule has already been 100% recognized."));
    QCOMPARE(int(fresh->listJournalEntries(kTenant).size()), journals);
}

void TestWorkflowMoney::retainerReceiptAndLiability()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // A term of 0 and an empty description are both accepted and replaced: the term becomes 1 and
    // the receipt line falls back to a name built from the schedule number. The schedule and the
    // receipt are tied both ways, by the receipt number on the schedule and the schedule id in the
    // receipt's metadata.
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
    // The metadata is searched as text, so the check depends on JSON written without a blank after
    // the colon. Storing it in an indented form would fail here although the content were the
    // same.
    QVERIFY(receipt.metadata.contains(QStringLiteral("\"deferred_schedule_id\":\"%1\"").arg(s.id)));
    const std::vector<JournalEntry> journals = fresh->listJournalEntries(kTenant);
    // Taking the money posts one journal: mobile money (1020) is debited and unearned revenue
    // (2400) credited with 1200. Nothing reaches the revenue account yet; that happens through
    // recognizeDeferredRevenue, slice by slice.
    QCOMPARE(int(journals.size()), 1);
    QCOMPARE(journals.front().lines.at(0).account_code, QStringLiteral("1020"));
    QCOMPARE(journals.front().lines.at(0).debit, 1200.0);
    QCOMPARE(journals.front().lines.at(1).account_code, QStringLiteral("2400"));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Recorded Upfront Retainer DEF-0001 (Kilimo Consultants · KES 1200.00 over 1m)"));
}

// 100,000 over three months does not divide into cents: the slices are
// 33,333.33, 33,333.33 and the 33,333.34 left, so the journals move the whole
// amount and nothing stays on the unearned account.
void TestWorkflowMoney::retainerInThirdsClearsItsLiability()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DeferredRevenueSchedule s = retainer(100000, 3);
    QString error;
    QVERIFY2(fresh->createDeferredRevenueSchedule(kTenant, s, nullptr, &error), qPrintable(error));
    // The slices are collected in order because the position of the odd cent matters. Two rounded
    // thirds come to 66,666.66, and the last slice is what remains of 100,000 and not another
    // rounded third, which would leave 0.01 on the liability.
    QList<double> slices;
    for (int i = 0; i < 3; ++i) {
        JournalEntry j;
        QVERIFY2(fresh->recognizeDeferredRevenue(kTenant, s.id, 0, &j, &error), qPrintable(error));
        slices << j.total_debit;
    }
    QCOMPARE(slices, (QList<double>{33333.33, 33333.33, 33333.34}));
    QVERIFY(!fresh->recognizeDeferredRevenue(kTenant, s.id, 0, nullptr, &error));
    // Starting from -1 keeps a missing account from passing as a settled one: if 2400 were not in
    // the list, the sum below would be 0 and not 1.
    double unearned = -1, earned = -1;
    for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant)) {
        if (a.code == QLatin1String("2400")) unearned = a.balance;
        if (a.code == QLatin1String("4100")) earned = a.balance;
    }
    // QCOMPARE compares doubles by relative difference, which allows no error at all around zero.
    // Adding 1 to both sides turns it into a comparison near 1, so a tiny leftover from adding
    // fractions passes while a cent still fails.
    QCOMPARE(unearned + 1.0, 1.0);
    QCOMPARE(earned, 100000.0);
}

void TestWorkflowMoney::recognitionIsCutToTheRemainder()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    DeferredRevenueSchedule s = retainer(1000, 3);
    QString error;
    QVERIFY(fresh->createDeferredRevenueSchedule(kTenant, s, nullptr, &error));
    JournalEntry j;
    // A caller may name its own amount. After 900 of 1000 the remainder is 100, so asking for 5000
    // posts 100. The schedule is then complete after two recognitions although its term is three
    // months, which shows that the recognised amount can close it before the months have run out.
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
    // Both lists need one value per month of the term, since the test reads them by instalment
    // index. A principal part of 0 means that no journal is expected for that month, and an
    // interest of 0 that no expense is.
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
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    BusinessLoanFacility l = loan(principal, rate, months);
    JournalEntry disbursement;
    QString error;
    // Disbursing comes first because it gives the loan its id and number, which the instalments
    // need. The second line of its journal credits the loan liability (2500) with the full
    // principal; the repayments below work that balance off.
    QVERIFY2(fresh->disburseBusinessLoan(kTenant, l, &disbursement, &error), qPrintable(error));
    QCOMPARE(l.loan_number, QStringLiteral("FIN-LOAN-0001"));
    QCOMPARE(disbursement.lines.at(1).account_code, QStringLiteral("2500"));
    QCOMPARE(disbursement.total_credit, principal);

    for (int i = 0; i < months; ++i) {
        // Both counts are taken afresh in every pass, so each instalment is judged by what it
        // adds. Principal goes through a journal and interest through an expense bill, and the
        // journal list grows by the principal entry alone: an interest-only month adds a bill but
        // no listed journal.
        const int journalsBefore = int(fresh->listJournalEntries(kTenant).size());
        const int expensesBefore = int(fresh->listExpenseBills(kTenant, QString()).size());
        JournalEntry journal;
        ExpenseBill interest;
        QVERIFY2(fresh->repayBusinessLoanInstallment(kTenant, l.id, QStringLiteral("Cash"), &journal, &interest,
                                                    &error),
                 qPrintable(error));
        const double part = principalParts.at(i);
        const double due = interests.at(i);
        // The two limits are not the same: a principal part counts from above a tenth of a cent,
        // interest from above half a cent. In the ten equal parts of 100 the interest is 0, so no
        // bill is expected; in the row of 2400 % the first 23 months expect a bill of 2000 and no
        // journal.
        QCOMPARE(int(fresh->listJournalEntries(kTenant).size()), journalsBefore + (part > 0.001 ? 1 : 0));
        QCOMPARE(int(fresh->listExpenseBills(kTenant, QString()).size()), expensesBefore + (due > 0.005 ? 1 : 0));
        // The journal and the bill are examined only when they were due, because otherwise the
        // local objects still hold their defaults. Paying in cash takes both parts from account
        // 1000, and the lender is the vendor on the interest bill.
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
        // Progress is read from storage after each instalment. The number paid goes up even in a
        // month that moves no principal, and it is the last month of the term that turns the
        // status to repaid.
        const BusinessLoanFacility stored = fresh->loadBusinessLoanFacilities(kTenant).front();
        QCOMPARE(stored.installments_paid, i + 1);
        QCOMPARE(stored.status, i + 1 == months ? QStringLiteral("repaid") : QStringLiteral("active"));
    }
    const BusinessLoanFacility done = fresh->loadBusinessLoanFacilities(kTenant).front();
    // The stored principal must equal the sum borrowed, which holds because the last instalment
    // takes the remaining balance. The interest total gets a small tolerance instead, as it is a
    // running sum of rounded figures such as 300 + 200.99 + 101, added up here once more.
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
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // With a term of one month the first instalment is also the last, so one payment is enough to
    // reach the refusal. The payment method is left empty to show the result: a bank transfer paid
    // out of account 1010. At 10 % a year the month's interest is about 4.17, enough to produce
    // the single expense bill that carries those two values.
    BusinessLoanFacility l = loan(500, 10, 1);
    QString error;
    QVERIFY(fresh->disburseBusinessLoan(kTenant, l, nullptr, &error));
    QVERIFY(fresh->repayBusinessLoanInstallment(kTenant, l.id, QString(), nullptr, nullptr, &error));
    const auto expenses = fresh->listExpenseBills(kTenant, QString());
    QCOMPARE(int(expenses.size()), 1);
    QCOMPARE(expenses.front().payment_method, QStringLiteral("Bank Transfer"));
    QCOMPARE(expenses.front().paid_from_account_code, QStringLiteral("1010"));
    // The second attempt is refused with its own message, and the stored count of instalments
    // stays at 1.
    QVERIFY(!fresh->repayBusinessLoanInstallment(kTenant, l.id, QString(), nullptr, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This loan facility has already been repaid in full."));
    QCOMPARE(fresh->loadBusinessLoanFacilities(kTenant).front().installments_paid, 1);
}

void TestWorkflowMoney::disbursementAccountFollowsMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    // The three rows cover the three money accounts this file meets. Code and name are both given,
    // because the journal line stores both and a wrong pairing would show up only in the name.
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
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    BusinessLoanFacility l = loan(250000, 16, 24, method);
    JournalEntry j;
    QString error;
    QVERIFY(fresh->disburseBusinessLoan(kTenant, l, &j, &error));
    // The first line of a disbursement is the money coming in, so that is where the method shows.
    // The memo gives the rate with one decimal and the audit row the level instalment, which ties
    // the figure worked out at disbursement to principal, rate and term.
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
    // Each expected journal line is packed into one string so that a row can list two or three
    // lines in order. The share is the pool times the ownership: 100000 at 25 % is 25000, of which
    // 5 % or 1250 is withheld and 23750 paid out.
    QTest::addColumn<QStringList>("lines"); // code:debit:credit
    QTest::addColumn<QString>("storedType");

    QTest::newRow("a quarter of the pool, 5 % withheld")
        << "dividend_distribution" << 100000.0 << 25.0 << 5.0 << 25000.0
        << QStringList{"3100:25000:0", "2150:0:1250", "1010:0:23750"} << "dividend_distribution";
    // The remaining rows cover the limits: withholding stops at 50 %, so 60 % of 1000 holds back
    // 500 and not 600; ownership is kept between 0.01 and 100 %, so 150 % of 1000 gives 1000 and 0
    // % of 100000 gives 10. An entry type that isn't known, such as "bonus", is stored as a
    // dividend.
    QTest::newRow("withholding above 50 % holds back half")
        << "dividend_distribution" << 1000.0 << 100.0 << 60.0 << 1000.0
        << QStringList{"3100:1000:0", "2150:0:500", "1010:0:500"} << "dividend_distribution";
    QTest::newRow("no withholding: two lines")
        << "bonus" << 1000.0 << 150.0 << 0.0 << 1000.0 << QStringList{"3100:1000:0", "1010:0:1000"}
        << "dividend_distribution";
    QTest::newRow("ownership of 0 counts as 0.01 %")
        << "dividend_distribution" << 100000.0 << 0.0 << 0.0 << 10.0 << QStringList{"3100:10:0", "1010:0:10"}
        << "dividend_distribution";
    // Money comes in here, so the sides turn round: the bank is debited and owner's capital (3000)
    // credited with 40 % of 400000. The 5 % passed in has no effect, and the stored percentage is
    // expected to be 0.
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
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    PartnerEquityDistribution d;
    d.partner_name = QStringLiteral("Wanjiru Kamau");
    d.entry_type = type;
    d.gross_pool_or_call_amount = pool;
    d.ownership_share_percent = ownership;
    d.withholding_tax_percent = withholding;
    JournalEntry j;
    QString error;
    QVERIFY2(fresh->recordPartnerEquityDistribution(kTenant, d, &j, &error), qPrintable(error));
    // The caller's struct is filled in by the call: the partner's share, the normalised type and
    // the number of the journal are read from it and not from a stored copy.
    QCOMPARE(d.partner_gross_share, share);
    QCOMPARE(d.entry_type, storedType);
    QCOMPARE(d.journal_number, j.entry_number);
    QStringList posted;
    // Amounts are written by arg's default format, which keeps six significant digits. 160000
    // still comes out in full, but a seven-digit amount would switch to exponent form and no
    // longer match its row, so new rows should stay within six digits.
    for (const JournalLine &l : j.lines)
        posted << QStringLiteral("%1:%2:%3").arg(l.account_code).arg(l.debit).arg(l.credit);
    QCOMPARE(posted, lines);
    if (storedType == QLatin1String("capital_injection")) QCOMPARE(d.withholding_tax_percent, 0.0);
    // Withholding is owed as withholding tax, on its own liability; VAT payable keeps only VAT.
    double vat = 0, withheld = 0;
    QString withholdingType;
    for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant)) {
        if (a.code == QLatin1String("2100")) vat = a.balance;
        if (a.code == QLatin1String("2150")) {
            withheld = a.balance;
            withholdingType = a.account_type;
        }
    }
    QCOMPARE(vat, 0.0);
    // The row's own expected lines say whether tax was withheld, so no extra column is needed.
    const bool withholds = lines.filter(QStringLiteral("2150:")).size() == 1;
    // The expected balance is worked out again with the same limits. In the first row that is
    // 100000 × 25 / 100 × 5 / 100 = 1250, and in the row of 60 % it is 1000 × 50 / 100 = 500. A
    // capital injection has no 2150 line and expects 0, whatever percentage was passed in.
    QCOMPARE(withheld, withholds ? pool * std::min(100.0, std::max(0.01, ownership)) / 100 * std::min(50.0, withholding) / 100 : 0.0);
    if (withholds) QCOMPARE(withholdingType, QStringLiteral("Liability"));
}

void TestWorkflowMoney::tinyDividendIsRefusedWhole()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    PartnerEquityDistribution d;
    d.partner_name = QStringLiteral("Otieno");
    // The share is set directly instead of being derived from a pool and a percentage, which
    // allows an amount below one cent.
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
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    // The first two entries put 5000 + 3000 in the pool, which is what lets the advance of 6000
    // through. The second one uses the short type "SHARE" and must come back as
    // share_contribution, so later sums by type find it.
    ChamaWelfareLedgerEntry a = chama(QStringLiteral("Akinyi"), QStringLiteral("share_contribution"), 5000);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, a, &error));
    QCOMPARE(a.entry_number, QStringLiteral("CHM-SAV-0001"));
    ChamaWelfareLedgerEntry b = chama(QStringLiteral("Baraka"), QStringLiteral("SHARE"), 3000);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, b, &error));
    QCOMPARE(b.entry_type, QStringLiteral("share_contribution"));
    // The same member whatever the case and the blanks around the name.
    ChamaWelfareLedgerEntry advance = chama(QStringLiteral("  AKINYI "), QStringLiteral("loan_disbursement"), 6000, 600);
    QVERIFY2(fresh->recordChamaWelfareLedgerEntry(kTenant, advance, &error), qPrintable(error));
    // The balances belong to the member and not to the group: savings stay at 5000, although the
    // pool held 8000 from two members. The debt is the advance plus its fee, 6000 + 600 = 6600.
    QCOMPARE(advance.member_savings_after, 5000.0);
    QCOMPARE(advance.member_loan_balance_after, 6600.0);
    // The member owes 6600 and pays 7000. The loan balance stops at 0 and doesn't turn negative,
    // while the pool takes in the full 7000, as its total below shows.
    ChamaWelfareLedgerEntry repay = chama(QStringLiteral("akinyi"), QStringLiteral("loan_repayment"), 7000);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, repay, &error));
    QCOMPARE(repay.member_loan_balance_after, 0.0);
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Logged CHM-SAV-0004 (akinyi · loan_repayment · KES 7000.00)"));
    // Both start at -1, so a call that left them unset could not be mistaken for an advances total
    // of 0.
    double pool = -1, advances = -1;
    fresh->chamaWelfareTotals(kTenant, &pool, &advances);
    QCOMPARE(pool, 9000.0); // 5000 + 3000 - 6000 + 7000: the fee never enters the pool
    QCOMPARE(advances, 0.0);
}

void TestWorkflowMoney::chamaAdvanceAbovePoolIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    // With nothing saved yet the pool is empty, and even a small advance is refused.
    ChamaWelfareLedgerEntry first = chama(QStringLiteral("Chebet"), QStringLiteral("loan_disbursement"), 100);
    QVERIFY(!fresh->recordChamaWelfareLedgerEntry(kTenant, first, &error));
    QCOMPARE(error, QStringLiteral("Revolving Chama / Welfare pool cash is insufficient for this advance."));
    ChamaWelfareLedgerEntry save = chama(QStringLiteral("Chebet"), QStringLiteral("share_contribution"), 2000);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, save, &error));
    // The pool holds 2000 and a difference of one cent is tolerated: 2000.02 is refused and
    // 2000.01 goes through. The refused entry must come first, because the accepted one empties
    // the pool. Two stored entries at the end, the saving and the last advance, show that neither
    // refusal was kept.
    ChamaWelfareLedgerEntry above = chama(QStringLiteral("Chebet"), QStringLiteral("loan_disbursement"), 2000.02);
    QVERIFY(!fresh->recordChamaWelfareLedgerEntry(kTenant, above, &error));
    ChamaWelfareLedgerEntry within = chama(QStringLiteral("Chebet"), QStringLiteral("loan_disbursement"), 2000.01);
    QVERIFY(fresh->recordChamaWelfareLedgerEntry(kTenant, within, &error));
    QCOMPARE(storedList(*fresh, "chama_welfare_ledger_").size(), 2);
}

// ---- one action, one transaction ----

void TestWorkflowMoney::faultAtSecondPostingLeavesNeither_data()
{
    // Each row names the table whose writes will fail, chosen so that the action's earlier posting
    // has been made by then. The message is that of the failing step; it proves that the action
    // got as far as the second posting and did not stop sooner for another reason.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("retainer: receipt, then its journal")
        << "retainer" << "journal_entries" << "Failed to post the upfront retainer journal.";
    QTest::newRow("instalment: journal, then its interest expense")
        << "instalment" << "expenses_bills" << "Failed to record the loan interest expense.";
    QTest::newRow("forfeiture: stock, then its journal")
        << "forfeit" << "journal_entries" << "Failed to post the pledge closing journal.";
}

void TestWorkflowMoney::faultAtSecondPostingLeavesNeither()
{
    QFETCH(QString, action);
    QFETCH(QString, table);
    QFETCH(QString, message);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    // At 12 % a year the first month's interest on 12000 is 120, and the rest of the level
    // instalment, about 946.19, is principal. Both postings are therefore due, which the test
    // needs: without interest the expense table would not be written and the fault would not be
    // met.
    BusinessLoanFacility l = loan(12000, 12, 12);
    if (action == QLatin1String("instalment")) QVERIFY(fresh->disburseBusinessLoan(kTenant, l, nullptr, &error));
    CollateralPledgeTicket ticket = pledge();
    if (action == QLatin1String("forfeit"))
        QVERIFY(fresh->issueCollateralPledge(kTenant, ticket, QStringLiteral("Cash"), nullptr, &error));
    // What the action needs is set up first, then the starting state is read, and the fault is
    // switched on last. Switched on earlier it would hit the setup too: issuing the pledge posts a
    // journal of its own, to the very table the forfeiture row blocks.
    const QString tickets = fresh->readSecureValue(QStringLiteral("collateral_pledge_tickets_") + kTenant);
    const Postings before = postingsOf(*fresh);
    const QString loans = fresh->readSecureValue(QStringLiteral("business_loan_facilities_") + kTenant);
    QVERIFY(fresh->failWritesTo(table.toLatin1().constData()));

    if (action == QLatin1String("retainer")) {
        DeferredRevenueSchedule s = retainer(1200, 12);
        QVERIFY(!fresh->createDeferredRevenueSchedule(kTenant, s, nullptr, &error));
        // A retainer has nothing stored beforehand, so an empty list is enough here. The other two
        // actions change an existing record, so the whole stored text is compared with the copy
        // taken before, which catches a change to any field, such as a status or an instalment
        // count.
        QCOMPARE(storedList(*fresh, "deferred_revenue_schedules_").size(), 0);
    } else if (action == QLatin1String("forfeit")) {
        QVERIFY(!fresh->closeCollateralPledge(kTenant, ticket.id, QStringLiteral("forfeit"), QStringLiteral("Cash"),
                                              nullptr, &error));
        QCOMPARE(fresh->readSecureValue(QStringLiteral("collateral_pledge_tickets_") + kTenant), tickets);
    } else {
        QVERIFY(!fresh->repayBusinessLoanInstallment(kTenant, l.id, QStringLiteral("M-Pesa"), nullptr, nullptr,
                                                     &error));
        QCOMPARE(fresh->readSecureValue(QStringLiteral("business_loan_facilities_") + kTenant), loans);
    }
    QCOMPARE(error, message);
    // The counts are compared with those taken before the fault and not with zero, because the
    // setup of the loan and of the pledge has already posted a journal.
    const Postings after = postingsOf(*fresh);
    QCOMPARE(after.documents, before.documents);
    QCOMPARE(after.journals, before.journals);
    QCOMPARE(after.expenses, before.expenses);
    QCOMPARE(after.products, before.products);
}

// ---- pawn tickets ----

void TestWorkflowMoney::pledgeIssue_data()
{
    // Each row gives the payment method, the account the cash is expected to leave and the
    // appraisal expected back. A text in the last column marks a refusal and makes the test take
    // its short path, so the account code in that row is not used.
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("appraised");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("storedAppraisal");
    QTest::addColumn<QString>("refusal"); // empty: issued
    QTest::newRow("m-pesa, the valuer's appraisal kept") << "M-Pesa" << 1800.0 << "1020" << 1800.0 << QString();
    QTest::newRow("cash, the caller's appraisal kept") << "Cash" << 2500.0 << "1000" << 2500.0 << QString();
    QTest::newRow("a cheque from the bank") << "Cheque" << 1200.0 << "1010" << 1200.0 << QString();
    // Nothing is made up from the advance: a pledge with no appraisal is refused.
    QTest::newRow("no appraisal") << "Cash" << 0.0 << "1000" << 0.0
                                  << "Enter the appraised market value of the pledged item.";
}

void TestWorkflowMoney::pledgeIssue()
{
    QFETCH(QString, method);
    QFETCH(double, appraised);
    QFETCH(QString, code);
    QFETCH(double, storedAppraisal);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The helper fills in an appraisal of 1500 for a principal of 1000; the next line replaces it
    // with the row's own figure, including the 0 that must be refused.
    CollateralPledgeTicket t = pledge(1000);
    t.appraised_market_value = appraised;
    t.status = QStringLiteral("redeemed"); // the caller's status never stands
    JournalEntry j;
    QString error;
    if (!refusal.isEmpty()) {
        QVERIFY(!fresh->issueCollateralPledge(kTenant, t, method, &j, &error));
        QCOMPARE(error, refusal);
        QVERIFY(fresh->loadCollateralPledgeTickets(kTenant).empty());
        QCOMPARE(postingsOf(*fresh).journals, 0);
        // The refused row ends here, after checking that neither a ticket nor a journal exists.
        // The checks below need an issued ticket and would read journal lines that were not filled
        // in.
        return;
    }
    QVERIFY2(fresh->issueCollateralPledge(kTenant, t, method, &j, &error), qPrintable(error));
    QCOMPARE(t.ticket_number, QStringLiteral("PWN-PLG-0001"));
    QCOMPARE(t.status, QStringLiteral("in_vault_custody"));
    QCOMPARE(t.appraised_market_value, storedAppraisal);
    // No maturity date was given, so it is set 30 days after the vault's day. The journal moves
    // the advance from the chosen money account to 1350, which keeps the loan on the books as an
    // asset until the ticket is closed.
    QCOMPARE(t.maturity_date, isoDate(vaultToday(*fresh).addDays(30)));
    QCOMPARE(j.lines.at(0).account_code, QStringLiteral("1350"));
    QCOMPARE(j.lines.at(0).debit, 1000.0);
    QCOMPARE(j.lines.at(1).account_code, code);
    QCOMPARE(j.lines.at(1).credit, 1000.0);
    // The account must be listed under both its code and its name, so an advance can't sit on a
    // code that the chart of accounts doesn't show.
    bool ensured = false;
    for (const LedgerAccount &a : fresh->listLedgerAccounts(kTenant, false))
        ensured = ensured || (a.code == QLatin1String("1350") && a.name == QLatin1String("Collateralized Micro-Pledge Advances"));
    QVERIFY(ensured);

    // Half a cent is above zero as a number but counts as no amount at all, and the message is the
    // one for zero.
    CollateralPledgeTicket small = pledge(0.005);
    QVERIFY(!fresh->issueCollateralPledge(kTenant, small, method, nullptr, &error));
    QCOMPARE(error, QStringLiteral("Principal pledge cash disbursed must be greater than zero."));
}

void TestWorkflowMoney::pledgeRedemptionFee_data()
{
    QTest::addColumn<double>("fee");
    QTest::addColumn<bool>("receipted");
    // The two lowest rows mark the limit: 0.005 gives no receipt and 0.01 gives one. A fee too
    // small to show in cents would otherwise produce a receipt over 0.00 or 0.01.
    QTest::newRow("half a cent: no receipt") << 0.005 << false;
    QTest::newRow("a cent") << 0.01 << true;
    QTest::newRow("the custody fee") << 350.0 << true;
}

void TestWorkflowMoney::pledgeRedemptionFee()
{
    QFETCH(double, fee);
    QFETCH(bool, receipted);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    CollateralPledgeTicket t = pledge(5000);
    t.storage_fee_amount = fee;
    QString error;
    QVERIFY(fresh->issueCollateralPledge(kTenant, t, QStringLiteral("Cash"), nullptr, &error));
    FinancialDocument receipt;
    // The marker shows that the caller's document is left alone when no receipt is due, so a
    // caller can't take its content for a new receipt.
    receipt.doc_number = QStringLiteral("untouched");
    // An action other than "forfeit" exactly redeems, and an empty method
    // pays into the bank while the receipt says M-Pesa.
    QVERIFY2(fresh->closeCollateralPledge(kTenant, t.id, QStringLiteral("Forfeit"), QString(), &receipt, &error),
             qPrintable(error));
    const CollateralPledgeTicket stored = fresh->loadCollateralPledgeTickets(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("redeemed"));
    // The fee is the only part of a redemption that gets a document. The principal coming back is
    // not income and appears in the closing journal alone.
    QCOMPARE(postingsOf(*fresh).documents, receipted ? 1 : 0);
    if (receipted) {
        QCOMPARE(receipt.grand_total, fee);
        QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(receipt.line_items.front().name, QStringLiteral("PWN-PLG-0001 — Custody & Storage Fee"));
    } else {
        QCOMPARE(receipt.doc_number, QStringLiteral("untouched"));
    }
    // Journals are listed newest first, so the front one is the closing entry and not the one
    // posted at issue. It reverses the advance: money is debited and 1350 credited.
    const JournalEntry closing = fresh->listJournalEntries(kTenant).front();
    QCOMPARE(closing.memo, QStringLiteral("Redeemed Pledge Principal PWN-PLG-0001 (Juma Hassan)"));
    QCOMPARE(closing.lines.at(0).account_code, QStringLiteral("1010"));
    QCOMPARE(closing.lines.at(1).account_code, QStringLiteral("1350"));
    // A closed ticket can't be closed a second time, whichever way it went the first time.
    // Forfeiting after a redemption would otherwise bring into stock an item that has already been
    // handed back.
    QVERIFY(!fresh->closeCollateralPledge(kTenant, t.id, QStringLiteral("forfeit"), QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("This pledge ticket has already been redeemed or forfeited."));
}

void TestWorkflowMoney::pledgeForfeitureMakesAProduct()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The serial has blanks around it, so the later comparison shows that it is trimmed before it
    // is stored with the product. Having a serial is also the case in which the product is
    // expected to track serials.
    CollateralPledgeTicket t = pledge(8000, QStringLiteral("  IMEI-3568  "));
    t.appraised_market_value = 11200; // the valuer's figure: the forfeited phone sells at it
    QString error;
    QVERIFY(fresh->issueCollateralPledge(kTenant, t, QStringLiteral("Cash"), nullptr, &error));
    QVERIFY2(fresh->closeCollateralPledge(kTenant, t.id, QStringLiteral("forfeit"), QStringLiteral("Cash"), nullptr,
                                          &error),
             qPrintable(error));
    const CollateralPledgeTicket stored = fresh->loadCollateralPledgeTickets(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("forfeited_to_stock"));
    const auto products = fresh->listInventoryItems(kTenant, false);
    QCOMPARE(int(products.size()), 1);
    const InventoryItem &item = products.front();
    // The ticket keeps the id of the product made from it, which is the link from the closed
    // pledge to the item on the shelf. The product takes the ticket number as its SKU, a quantity
    // of 1, and a name built from the trimmed description.
    QCOMPARE(stored.forfeited_inventory_item_id, item.id);
    QCOMPARE(item.name, QStringLiteral("Samsung A54 phone [Forfeited Pledge]"));
    QCOMPARE(item.sku, QStringLiteral("PWN-PLG-0001"));
    QCOMPARE(item.stock_qty, 1.0);
    QCOMPARE(item.unit_price, 11200.0);
    // Into stock at the 8,000 the forfeit settles, not at nothing.
    QCOMPARE(item.cost_price, 8000.0);
    QVERIFY(item.track_serials);
    const auto serials = fresh->listProductSerials(kTenant, item.id, QString());
    QCOMPARE(int(serials.size()), 1);
    QCOMPARE(serials.front().serial_number, QStringLiteral("IMEI-3568"));
    const JournalEntry closing = fresh->listJournalEntries(kTenant).front();
    // No money moves in a forfeiture, although a payment method is passed: inventory (1200) is
    // debited with the 8000 and the advance account credited.
    QCOMPARE(closing.lines.at(0).account_code, QStringLiteral("1200"));
    QCOMPARE(closing.lines.at(1).account_code, QStringLiteral("1350"));
    QCOMPARE(closing.total_debit, 8000.0);
    // The books: the advance became stock, no cost of goods before a sale,
    // and the stock is explained, so nothing reaches opening equity.
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : fresh->computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return 0.0;
    };
    // The stock value and the cost price have to agree at 8000. Were the item stocked without the
    // closing journal, or the journal posted without the item, the difference would turn up as
    // opening stock, which the last check expects to be 0.
    QCOMPARE(balance("1200"), 8000.0);
    QCOMPARE(balance("1350"), 0.0);
    QCOMPARE(balance("5000"), 0.0);
    QCOMPARE(fresh->openingStockValue(kTenant), 0.0);
}

// ---- currency counter ----

void TestWorkflowMoney::fxSpread_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<double>("counter");
    QTest::addColumn<double>("spread");
    // The spread is 100 units times the distance from the mid rate of 129, counted in the
    // counter's favour: selling at 131.5 gives 2.5 × 100 = 250, buying at 127 gives 2 × 100 = 200.
    // Buying at 131.5 would come to -250 and is recorded as 0, not as a loss.
    QTest::newRow("a sale above the mid rate earns") << "sell_foreign" << 131.5 << 250.0;
    QTest::newRow("a purchase above the mid rate earns nothing") << "buy_foreign" << 131.5 << 0.0;
    QTest::newRow("a purchase below the mid rate earns") << "buy_foreign" << 127.0 << 200.0;
}

void TestWorkflowMoney::fxSpread()
{
    QFETCH(QString, side);
    QFETCH(double, counter);
    QFETCH(double, spread);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FxBureauCounterDeal d;
    // A name made of blanks is treated as missing and replaced with the walk-in client.
    d.customer_name = QStringLiteral("   ");
    d.deal_side = side;
    d.foreign_amount = 100;
    d.counter_rate = counter;
    d.mid_reference_rate = 129;
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->recordFxBureauCounterDeal(kTenant, d, &receipt, &error), qPrintable(error));
    QCOMPARE(d.customer_name, QStringLiteral("Walk-in FX Client"));
    // The deal itself is recorded in all three rows, but a receipt exists only for a spread above
    // 0. Without one the receipt number on the deal stays empty, and the audit row, which is
    // written either way, shows a profit of 0.00.
    QCOMPARE(postingsOf(*fresh).documents, spread > 0 ? 1 : 0);
    QCOMPARE(d.spread_receipt_number, spread > 0 ? receipt.doc_number : QString());
    if (spread > 0) {
        QCOMPARE(receipt.grand_total, spread);
        QCOMPARE(receipt.payment_method, QStringLiteral("Cash"));
        QCOMPARE(receipt.currency, QStringLiteral("KES"));
    }
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Executed FX-BUR-0001 (%1 USD 100.00 · Spread Profit KES %2)").arg(side).arg(spread, 0, 'f', 2));
}

// ---- bonds and consignment ----

void TestWorkflowMoney::tenderBond()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    TenderBondGuarantee b;
    b.procuring_entity_name = QStringLiteral("Kenya Rural Roads Authority");
    b.guarantee_amount = 750000;
    b.cash_margin_held = 75000;
    ExpenseBill commission;
    QString error;
    // The commission of 500 is an argument of the call and not part of the bond. No issuer and no
    // dates are set, so the bill falls back to the general vendor name, the issue date is the
    // vault's day and the bond expires 120 days later. Bond and bill are linked by the bill's
    // reference number.
    QVERIFY2(fresh->registerTenderBondGuarantee(kTenant, b, 500, &commission, &error), qPrintable(error));
    const QDate today = vaultToday(*fresh);
    QCOMPARE(b.issue_date, isoDate(today));
    QCOMPARE(b.expiry_date, isoDate(today.addDays(120)));
    QCOMPARE(b.status, QStringLiteral("active"));
    QCOMPARE(commission.total_amount, 500.0);
    QCOMPARE(commission.expense_account_code, QStringLiteral("6500"));
    QCOMPARE(commission.paid_from_account_code, QStringLiteral("1010"));
    QCOMPARE(commission.vendor_name, QStringLiteral("Issuing Bank / Insurer"));
    QCOMPARE(commission.expense_date, b.issue_date);
    QCOMPARE(b.bank_fee_expense_ref, commission.ref_number);

    // The copy comes from a bond that is already registered, so its id, number and bill reference
    // are cleared to make it a new one. With a commission of 0 no bill is written, and the count
    // stays at the single one of the first bond.
    TenderBondGuarantee free = b;
    free.id.clear();
    free.bond_number.clear();
    free.bank_fee_expense_ref.clear();
    QVERIFY(fresh->registerTenderBondGuarantee(kTenant, free, 0, nullptr, &error));
    QCOMPARE(free.bank_fee_expense_ref, QString());
    QCOMPARE(postingsOf(*fresh).expenses, 1);

    // Releasing the bond reports the 75000 of cash margin as freed, not the 750000 guaranteed.
    // After the refused second release the audit event is still counted once, so the same
    // collateral is not reported as freed twice.
    QVERIFY(fresh->releaseTenderBondGuarantee(kTenant, b.id, &error));
    QCOMPARE(newestAudit(*fresh).summary,
             QStringLiteral("Released Tender / Performance Bond TND-BND-0001 (Kenya Rural Roads Authority · Collateral freed: KES 75000.00)"));
    // Its collateral is freed once: a second release is refused.
    QVERIFY(!fresh->releaseTenderBondGuarantee(kTenant, b.id, &error));
    QCOMPARE(error, QStringLiteral("Tender bond TND-BND-0001 has already been released; its collateral was freed then."));
    QCOMPARE(auditCount(*fresh, QStringLiteral("tender_bond_released")), 1);
    QVERIFY(!fresh->releaseTenderBondGuarantee(kTenant, QStringLiteral("nope"), &error));
    QCOMPARE(error, QStringLiteral("Tender bond guarantee not found."));
}

void TestWorkflowMoney::consignmentIntoMatchingProduct()
{
    // The faulting vault is used here for its direct SQL, not to make writes fail; the negative
    // stock is written with it straight into the table.
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    InventoryItem basket;
    basket.id = QStringLiteral("basket-1");
    basket.tenant_id = kTenant;
    basket.name = QStringLiteral("Kiondo Basket");
    basket.unit_price = 0;
    QString why;
    QVERIFY2(fresh->saveInventoryItem(basket, false, &why), qPrintable(why));
    // The id is read back from the vault instead of being assumed, and the batch is later expected
    // to point to it. Only one product exists at this stage, so the front of the list is the
    // basket.
    const QString basketId = fresh->listInventoryItems(kTenant, false).front().id;
    // Oversold before the goods came in.
    QVERIFY(fresh->exec("UPDATE inventory_items SET stock_qty = -3"));

    ConsignmentInBatch batch;
    batch.supplier_name = QStringLiteral("Machakos Weavers");
    // The name differs from the product's in case and in the blanks around it, and must still
    // match, or a second basket would be created next to the first.
    batch.item_name = QStringLiteral("  kiondo basket ");
    batch.qty_received = 12;
    batch.supplier_payout_per_unit = 100;
    batch.retail_selling_price = 130;
    QString error;
    QVERIFY2(fresh->receiveConsignmentInBatch(kTenant, batch, &error), qPrintable(error));
    QCOMPARE(batch.retail_selling_price, 130.0);
    QCOMPARE(batch.item_id, basketId);
    const InventoryItem stocked = fresh->listInventoryItems(kTenant, false).front();
    // Starting from -3, the receipt of 12 gives 12 and not 9: the oversold quantity is treated as
    // 0 before the goods are added. The product had no price, so it takes the batch's 130.
    QCOMPARE(stocked.stock_qty, 12.0);
    QCOMPARE(stocked.unit_price, 130.0);
    QCOMPARE(postingsOf(*fresh).journals, 0); // nothing is payable on receipt

    // No product has this name, so one is made from the batch, with the batch number as its SKU
    // and the batch's retail price. Its cost price is 0, because the goods are not yet owed for;
    // the consignor's 800 a unit becomes due when units sell.
    ConsignmentInBatch other;
    other.supplier_name = QStringLiteral("Lamu Carvers");
    other.item_name = QStringLiteral("Dhow model");
    other.qty_received = 12;
    other.supplier_payout_per_unit = 800;
    other.retail_selling_price = 1500;
    QVERIFY(fresh->receiveConsignmentInBatch(kTenant, other, &error));
    InventoryItem made;
    // The list now holds two products, so the new one is picked by the id that the receipt wrote
    // into the batch. If it were not found, made would stay empty and the name check would fail.
    for (const InventoryItem &p : fresh->listInventoryItems(kTenant, false))
        if (p.id == other.item_id) made = p;
    QCOMPARE(made.name, QStringLiteral("Dhow model"));
    QCOMPARE(made.sku, QStringLiteral("CSG-IN-0002"));
    QCOMPARE(made.stock_qty, 12.0);
    QCOMPARE(made.cost_price, 0.0);
    QCOMPARE(made.unit_price, 1500.0);
}

// Goods taken in on consignment need the consignor's rate for each unit sold.
void TestWorkflowMoney::consignmentWithoutPayoutIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ConsignmentInBatch batch;
    batch.supplier_name = QStringLiteral("Kazuri Crafts");
    batch.item_name = QStringLiteral("Kiondo Basket");
    batch.qty_received = 50;
    batch.supplier_payout_per_unit = 0;
    batch.retail_selling_price = 1050;
    QString error;
    // Both refusals are checked for a missing batch and a missing product, since receiving
    // normally writes both. The same struct is used again for the second case with only the two
    // prices changed, so the price alone explains the different message.
    QVERIFY(!fresh->receiveConsignmentInBatch(kTenant, batch, &error));
    QCOMPARE(error, QStringLiteral("Agreed consignor payout per unit sold must be greater than zero."));
    QVERIFY(fresh->loadConsignmentInBatches(kTenant).empty());
    QVERIFY(fresh->listInventoryItems(kTenant, false).empty());
    // Nor is a shelf price made up from the payout: with none it is refused too.
    batch.supplier_payout_per_unit = 750;
    batch.retail_selling_price = 0;
    QVERIFY(!fresh->receiveConsignmentInBatch(kTenant, batch, &error));
    QCOMPARE(error, QStringLiteral("Enter the retail price the consigned item sells at."));
    QVERIFY(fresh->loadConsignmentInBatches(kTenant).empty());
    QVERIFY(fresh->listInventoryItems(kTenant, false).empty());
}

void TestWorkflowMoney::consignmentSettlement_data()
{
    QTest::addColumn<double>("shelfSold"); // units the till sold before the settlement
    QTest::addColumn<double>("sold");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("refusal");
    // Two separate limits apply. The first compares the quantity with what is left of the batch,
    // the second with what the till has really sold; the texts are kept apart so that a row shows
    // which one stopped it.
    const QString unsettled = QStringLiteral("Sold settlement quantity exceeds unsettled consigned stock.");
    const QString unsold = QStringLiteral(
        "Only %1 unit(s) of Kiondo basket have sold since the last settlement; the consignor is paid for units sold.");
    // 10 received, 4 settled before, 1 returned: with all 9 others gone
    // from the shelf, 5 are sold and unsettled.
    QTest::newRow("the five left close the batch") << 10.0 << 5.0 << true << "settled_closed" << QString();
    QTest::newRow("a tenth of a unit-thousandth over is fine") << 10.0 << 5.00005 << true << "settled_closed" << QString();
    QTest::newRow("beyond what is unsettled") << 10.0 << 5.0002 << false << "active" << unsettled;
    QTest::newRow("part of it") << 10.0 << 2.0 << true << "active" << QString();
    // 7 of the 10 on the shelf sold: 7 - 1 returned - 4 settled = 2 to pay for.
    QTest::newRow("as many as sold since the last settlement") << 7.0 << 2.0 << true << "active" << QString();
    QTest::newRow("more than sold since the last settlement") << 7.0 << 3.0 << false << "active" << unsold.arg("2.0");
    // With nothing sold the formula would give 0 - 1 - 4 = -5, but the message says 0.0, so the
    // quantity that can be paid for doesn't go below zero.
    QTest::newRow("nothing sold, nothing paid") << 0.0 << 1.0 << false << "active" << unsold.arg("0.0");
}

void TestWorkflowMoney::consignmentSettlement()
{
    QFETCH(double, shelfSold);
    QFETCH(double, sold);
    QFETCH(bool, accepted);
    QFETCH(QString, status);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    ConsignmentInBatch batch;
    batch.supplier_name = QStringLiteral("Machakos Weavers");
    batch.item_name = QStringLiteral("Kiondo basket");
    batch.qty_received = 10;
    // The batch is received with a history: 4 units settled and 1 returned are kept as given,
    // which spares the test an earlier settlement. The stored 4.0 in the refused rows confirms it.
    batch.qty_sold_settled = 4;
    batch.qty_returned_unsold = 1;
    batch.supplier_payout_per_unit = 100;
    batch.retail_selling_price = 130;
    QString error;
    QVERIFY(fresh->receiveConsignmentInBatch(kTenant, batch, &error));
    // A shelf quantity of 0 skips the sale altogether, as the row means that the till has not sold
    // anything. The sale goes to the product id which the receipt wrote into the batch.
    if (shelfSold > 0) QVERIFY(sellFromShelf(*fresh, batch.item_id, shelfSold));
    ExpenseBill payout;
    QCOMPARE(fresh->settleConsignmentInBatch(kTenant, batch.id, QStringLiteral("Bank Transfer"), sold, &payout, &error),
             accepted);
    const ConsignmentInBatch stored = fresh->loadConsignmentInBatches(kTenant).front();
    QCOMPARE(stored.status, status);
    // For a refused row the stored batch is as important as the message: the settled quantity
    // stays at 4 and no bill exists. The checks after the return read the payout, which is filled
    // only by a settlement that went through.
    if (!accepted) {
        QCOMPARE(error, refusal);
        QCOMPARE(postingsOf(*fresh).expenses, 0);
        QCOMPARE(stored.qty_sold_settled, 4.0);
        return;
    }
    // Paid by transfer, from the bank.
    QCOMPARE(payout.payment_method, QStringLiteral("Bank Transfer"));
    QCOMPARE(payout.paid_from_account_code, QStringLiteral("1010"));
    QCOMPARE(payout.expense_account_code, QStringLiteral("5000"));
    // The payout is the quantity times the rate of 100, rounded to cents, so 2 units pay 200.00.
    // It is booked as cost of goods (5000), the step that the receipt of the goods left out, and
    // the batch remembers the bill's reference.
    QCOMPARE(payout.total_amount, std::round(sold * 100 * 100) / 100);
    QCOMPARE(stored.last_settlement_bill_ref, payout.ref_number);
    QCOMPARE(stored.qty_sold_settled, 4 + sold);
}

// ---- pay-as-you-go ----

void TestWorkflowMoney::paygoEnrolment_data()
{
    QTest::addColumn<double>("deposit");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("days"); // -1: unlocked for good
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("receipts");
    // Days come from the deposit divided by the daily rate: 3000 / 100 = 30. Without a deposit the
    // kit still gets one day but no receipt. A rate below 1 is raised to 1, so 45 at 0.5 buys 45
    // days and not 90, and a deposit equal to the price of 36000 ends the counting.
    QTest::newRow("3000 at 100 a day") << 3000.0 << 100.0 << 30 << "active_unlocked" << 1;
    QTest::newRow("no deposit: until tomorrow") << 0.0 << 100.0 << 1 << "active_unlocked" << 0;
    QTest::newRow("paid in full") << 36000.0 << 100.0 << -1 << "fully_unlocked_owned" << 1;
    QTest::newRow("a rate of 0.5 counts as 1") << 45.0 << 0.5 << 45 << "active_unlocked" << 1;
}

void TestWorkflowMoney::paygoEnrolment()
{
    QFETCH(double, deposit);
    QFETCH(double, rate);
    QFETCH(int, days);
    QFETCH(QString, status);
    QFETCH(int, receipts);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    PaygoAssetAccount a = paygo(36000, deposit, rate);
    FinancialDocument receipt;
    QString error;
    // The payment method is empty, and the receipt below is expected to say M-Pesa. The struct
    // comes back with serial, rate, status, date and token filled in.
    QVERIFY2(fresh->enrollPaygoAssetAccount(kTenant, a, QString(), &receipt, &error), qPrintable(error));
    QCOMPARE(a.device_serial_number, QStringLiteral("SOL-9X44"));
    QCOMPARE(a.daily_rate_for_unlock, std::max(rate, 1.0));
    QCOMPARE(a.status, status);
    // A kit that is paid off gets a date far in the future instead of an empty one, so whatever
    // compares the date with today finds it unlocked. The prefix of the token follows the same
    // distinction: PERM for good, TOK for a limited time.
    QCOMPARE(a.unlocked_until_date,
             days < 0 ? QStringLiteral("9999-12-31") : isoDate(vaultToday(*fresh).addDays(days)));
    const QRegularExpression form(days < 0 ? QStringLiteral("^PERM-\\d{4}-\\d{4}-\\d{4}$")
                                           : QStringLiteral("^TOK-\\d{4}-\\d{4}-\\d{4}$"));
    QVERIFY2(form.match(a.last_generated_unlock_token).hasMatch(), qPrintable(a.last_generated_unlock_token));
    QCOMPARE(postingsOf(*fresh).documents, receipts);
    if (receipts) {
        QCOMPARE(receipt.grand_total, deposit);
        QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(receipt.customer_phone, QStringLiteral("0712000000"));
        QCOMPARE(receipt.notes, QStringLiteral("PAYGO Downpayment PAYG-SOL-0001 (SOL-9X44 · Token %1)")
                                    .arg(a.last_generated_unlock_token));
    }
}

void TestWorkflowMoney::paygoInstallments()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const QDate today = vaultToday(*fresh);
    // The deposit leaves 2000 to pay and buys 34000 / 100 = 340 days. Each later date in this test
    // is counted from there.
    PaygoAssetAccount a = paygo(36000, 34000, 100);
    QString error;
    QVERIFY(fresh->enrollPaygoAssetAccount(kTenant, a, QStringLiteral("M-Pesa"), nullptr, &error));
    // A cent is refused as not positive, so the smallest accepted payment lies above 0.01. Nothing
    // is applied, which the date of the next payment confirms.
    QVERIFY(!fresh->mintPaygoToken(kTenant, a.id, QString(), 0.01, nullptr, nullptr, &error));
    QCOMPARE(error, QStringLiteral("PAYGO installment amount must be positive."));

    // 250 at 100 a day on a date five days ahead: two more days from there.
    QString token;
    // Only whole days count: 250 / 100 gives 2, added to the 340 already bought, not to today. The
    // 50 left over buys no time but still lowers the balance.
    QVERIFY(fresh->mintPaygoToken(kTenant, a.id, QString(), 250, &token, nullptr, &error));
    PaygoAssetAccount stored = fresh->loadPaygoAssetAccounts(kTenant).front();
    QCOMPARE(stored.unlocked_until_date, isoDate(today.addDays(340 + 2)));
    QCOMPARE(stored.last_generated_unlock_token, token);
    // Less than a day's rate still buys a day.
    QVERIFY(fresh->mintPaygoToken(kTenant, a.id, QString(), 50, &token, nullptr, &error));
    QCOMPARE(fresh->loadPaygoAssetAccounts(kTenant).front().unlocked_until_date, isoDate(today.addDays(343)));

    // 5000 on the 1700 left applies 1700 only and unlocks the kit for good.
    FinancialDocument receipt;
    // The receipt shows 1700 and not the 5000 handed over, so the amount paid to date ends at
    // exactly the price. Any payment after that is refused, as there is no balance left to apply
    // it to.
    QVERIFY2(fresh->mintPaygoToken(kTenant, a.id, QStringLiteral("Cash"), 5000, &token, &receipt, &error),
             qPrintable(error));
    stored = fresh->loadPaygoAssetAccounts(kTenant).front();
    QCOMPARE(receipt.grand_total, 1700.0);
    QCOMPARE(receipt.line_items.front().unit, QStringLiteral("token"));
    QCOMPARE(stored.amount_paid_to_date, 36000.0);
    QCOMPARE(stored.status, QStringLiteral("fully_unlocked_owned"));
    QCOMPARE(stored.unlocked_until_date, QStringLiteral("9999-12-31"));
    QVERIFY(token.startsWith(QStringLiteral("PERM-")));
    // The length follows from the form: five characters for the prefix with its dash, and three
    // groups of four digits joined by two dashes make 19.
    QCOMPARE(token.size(), 19);
    QVERIFY(!fresh->mintPaygoToken(kTenant, a.id, QString(), 100, nullptr, nullptr, &error));
    QCOMPARE(error, QStringLiteral("This PAYGO solar/irrigation kit is already 100% paid and permanently unlocked."));

    // 5000 on a balance of 2000 takes 2000.
    PaygoAssetAccount nearly = paygo(36000, 34000, 100);
    QVERIFY(fresh->enrollPaygoAssetAccount(kTenant, nearly, QString(), nullptr, &error));
    QVERIFY(fresh->mintPaygoToken(kTenant, nearly.id, QString(), 5000, &token, &receipt, &error));
    QCOMPARE(receipt.grand_total, 2000.0);
    QVERIFY(token.startsWith(QStringLiteral("PERM-")));

    // An account whose date has passed (or cannot be read) counts from today.
    PaygoAssetAccount lapsed = paygo(36000, 100, 100);
    QVERIFY(fresh->enrollPaygoAssetAccount(kTenant, lapsed, QString(), nullptr, &error));
    // The unreadable date is written into the stored JSON directly, because the enrolment sets
    // that date itself. The first element is the account just enrolled, as the list is kept newest
    // first. Paying 250 then gives two days from today, which shows that a bad date neither stops
    // the payment nor locks the kit.
    QJsonArray list = storedList(*fresh, "paygo_asset_accounts_");
    QJsonObject first = list.at(0).toObject();
    first.insert(QStringLiteral("unlocked_until_date"), QStringLiteral("not a date"));
    list.replace(0, first);
    fresh->writeSecureValue(QStringLiteral("paygo_asset_accounts_") + kTenant,
                            QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    QVERIFY(fresh->mintPaygoToken(kTenant, lapsed.id, QString(), 250, nullptr, nullptr, &error));
    QCOMPARE(fresh->loadPaygoAssetAccounts(kTenant).front().unlocked_until_date, isoDate(today.addDays(2)));
}

void TestWorkflowMoney::paygoTokensAreKeyedPerBusiness()
{
    // The same kit, serial and payment give the same token in one business and
    // another in the next: the token is keyed, not worked out from its inputs.
    FreshVault<VaultDatabase> first, second;
    // Both vaults are opened for the same tenant, so the tenant's name can't be what makes the
    // tokens differ. What is left is the key that each vault holds for itself.
    QVERIFY2(first.openFor(kTenant).isEmpty(), qPrintable(first.lastError));
    QVERIFY2(second.openFor(kTenant).isEmpty(), qPrintable(second.lastError));
    QString error;
    PaygoAssetAccount a = paygo(36000, 3000, 100), again = paygo(36000, 3000, 100), elsewhere = paygo(36000, 3000, 100);
    QVERIFY(first->enrollPaygoAssetAccount(kTenant, a, QString(), nullptr, &error));
    QVERIFY(first->enrollPaygoAssetAccount(kTenant, again, QString(), nullptr, &error));
    QVERIFY(second->enrollPaygoAssetAccount(kTenant, elsewhere, QString(), nullptr, &error));
    // These two accounts sit in the same vault with separate ids and still get equal tokens, so
    // the account's own id plays no part. The comparison with the second vault means something
    // only because of this: it rules out a token that is simply random.
    QCOMPARE(again.last_generated_unlock_token, a.last_generated_unlock_token);
    QVERIFY(elsewhere.last_generated_unlock_token != a.last_generated_unlock_token);
}

// ---- fiscal queue ----

void TestWorkflowMoney::fiscalQueueTellsTheTruth()
{
    FreshVault<VaultDatabase> fresh, other;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY2(other.openFor(kTenant).isEmpty(), qPrintable(other.lastError));
    QString error;
    StatutoryFiscalQueueEntry blank;
    // The number consists of blanks while the amount is valid, so the refusal can only come from
    // the number.
    blank.invoice_doc_number = QStringLiteral("   ");
    blank.taxable_amount = 100;
    QVERIFY(!fresh->signStatutoryFiscalInvoice(kTenant, blank, true, &error));
    QCOMPARE(error, QStringLiteral("Enter invoice reference number and positive invoice amount."));

    QStringList signatures;
    // The offline entry is signed first and the online one second. The later part of the test
    // depends on this order, as it picks the older entry from the back of the queue.
    for (const bool offline : {true, false}) {
        StatutoryFiscalQueueEntry e;
        e.invoice_doc_number = QStringLiteral("INV-202612-0007");
        e.taxable_amount = 1000;
        e.vat_amount = 160;
        QVERIFY2(fresh->signStatutoryFiscalInvoice(kTenant, e, offline, &error), qPrintable(error));
        QCOMPARE(e.customer_name, QStringLiteral("Retail Tax Buyer"));
        // Online or not, nothing has been confirmed by the fiscal service.
        QCOMPARE(e.status, QStringLiteral("offline_queued"));
        QVERIFY2(QRegularExpression(QStringLiteral("^CU-SIG-[0-9A-F]{16}$")).match(e.control_unit_signature_hash).hasMatch(),
                 qPrintable(e.control_unit_signature_hash));
        QVERIFY(e.qr_verification_url.startsWith(QStringLiteral("https://")));
        QVERIFY(e.qr_verification_url.endsWith(QStringLiteral("/solvanta/verify?cu=") + e.control_unit_signature_hash));
        // Not the plain hash of the entry that anyone could work out.
        const QString text = QStringLiteral("%1|%2|INV-202612-0007|1160.00|%3").arg(kTenant, e.fiscal_queue_number, e.created_at);
        const QString plain = QString::fromLatin1(
            QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16).toUpper());
        QVERIFY(e.control_unit_signature_hash != QStringLiteral("CU-SIG-") + plain);
        signatures << e.control_unit_signature_hash;

        // The same entry sealed by another business gets another signature.
        StatutoryFiscalQueueEntry copy = e;
        copy.id.clear();
        QVERIFY(other->signStatutoryFiscalInvoice(kTenant, copy, offline, &error));
        QCOMPARE(copy.fiscal_queue_number, e.fiscal_queue_number);
        // The comparison is made only when both entries carry the same time of creation. With
        // different times the signatures would differ for that reason alone and would say nothing
        // about the key.
        if (copy.created_at == e.created_at) QVERIFY(copy.control_unit_signature_hash != e.control_unit_signature_hash);
    }
    QCOMPARE(signatures.size(), 2);

    // The queue's run sends nothing: with no confirmation from the fiscal
    // service it marks nothing and writes nothing.
    const QString before = fresh->readSecureValue(QStringLiteral("statutory_fiscal_queue_") + kTenant);
    int confirmed = -1;
    QVERIFY(fresh->retransmitStatutoryFiscalQueue(kTenant, &confirmed, &error));
    QCOMPARE(confirmed, 0);
    QCOMPARE(fresh->readSecureValue(QStringLiteral("statutory_fiscal_queue_") + kTenant), before);
    QCOMPARE(auditCount(*fresh, QStringLiteral("fiscal_offline_queue_retransmitted")), 0);

    // Only the fiscal service's confirmation marks an entry transmitted, with
    // what it returned; an answer without a code or number writes nothing.
    std::vector<StatutoryFiscalQueueEntry> queue = fresh->loadStatutoryFiscalQueue(kTenant);
    QCOMPARE(queue.size(), size_t(2));
    const StatutoryFiscalQueueEntry queued = queue.back(); // the older one, signed offline
    QVERIFY(!recordStatutoryFiscalConfirmation(*fresh, kTenant, queued.id, QStringLiteral("  "),
                                                       QStringLiteral("118"), QString(), true, &error));
    QCOMPARE(error, QStringLiteral("The fiscal service's answer carries no control code or fiscal invoice number."));
    QCOMPARE(fresh->readSecureValue(QStringLiteral("statutory_fiscal_queue_") + kTenant), before);
    QVERIFY(!recordStatutoryFiscalConfirmation(*fresh, kTenant, QStringLiteral("no-such-entry"),
                                                       QStringLiteral("KRA-1"), QStringLiteral("118"), QString(),
                                                       true, &error));
    QCOMPARE(error, QStringLiteral("Fiscal queue entry not found."));

    // The blanks around the code are trimmed, as the stored value below shows. A link is passed
    // along too, but the entry is expected to keep the one it got when it was signed.
    QVERIFY2(recordStatutoryFiscalConfirmation(*fresh, kTenant, queued.id, QStringLiteral(" KRA-5XQ2N8WD "),
                                                       QStringLiteral("118"),
                                                       QStringLiteral("http://127.0.0.1:8977/fiscal-mw/verify?code=KRA-5XQ2N8WD"),
                                                       true, &error),
             qPrintable(error));
    // Confirmed from the queue and live: a retransmission counts once, the
    // live one not at all; the signature and its link stay as signed.
    QVERIFY2(recordStatutoryFiscalConfirmation(*fresh, kTenant, queue.front().id, QStringLiteral("KRA-77AB"),
                                                       QStringLiteral("119"), QString(), false, &error),
             qPrintable(error));
    for (const StatutoryFiscalQueueEntry &e : fresh->loadStatutoryFiscalQueue(kTenant)) {
        // Each confirmed entry is matched with its own state from before, so signature and link
        // can be compared one by one. The attempts differ with the last flag of the call: 1 for
        // the entry confirmed from the queue, 0 for the live one.
        const StatutoryFiscalQueueEntry &was = e.id == queued.id ? queued : queue.front();
        QCOMPARE(e.status, QStringLiteral("transmitted_verified"));
        QCOMPARE(e.retry_attempts, e.id == queued.id ? 1 : 0);
        QCOMPARE(e.fiscal_control_code, e.id == queued.id ? QStringLiteral("KRA-5XQ2N8WD") : QStringLiteral("KRA-77AB"));
        QCOMPARE(e.fiscal_invoice_number, e.id == queued.id ? QStringLiteral("118") : QStringLiteral("119"));
        QCOMPARE(e.control_unit_signature_hash, was.control_unit_signature_hash);
        QCOMPARE(e.qr_verification_url, was.qr_verification_url);
    }
    QCOMPARE(auditCount(*fresh, QStringLiteral("fiscal_offline_queue_retransmitted")), 2);
    QCOMPARE(auditCount(*fresh, QStringLiteral("fiscal_invoice_transmitted")), 2);

    // A confirmed entry is never confirmed again over what it holds.
    QVERIFY(!recordStatutoryFiscalConfirmation(*fresh, kTenant, queued.id, QStringLiteral("KRA-OTHER"),
                                                       QStringLiteral("120"), QString(), true, &error));
    QCOMPARE(error, queued.fiscal_queue_number + QStringLiteral(" is already transmitted and verified."));
}

// The service's answer is kept only whole: a confirmation whose audit row
// cannot be written leaves the entry queued, without the code it carried.
void TestWorkflowMoney::fiscalConfirmationThatCannotBeAuditedLeavesTheEntryQueued()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    StatutoryFiscalQueueEntry e;
    e.invoice_doc_number = QStringLiteral("INV-202612-0008");
    e.taxable_amount = 1000;
    e.vat_amount = 160;
    // The entry is signed before the fault is switched on, so that there is something to confirm.
    // The fault then hits just the audit log, which leaves the queue itself writable: an unchanged
    // queue shows that the entry's update was undone or held back along with the audit row.
    QVERIFY2(fresh->signStatutoryFiscalInvoice(kTenant, e, true, &error), qPrintable(error));
    const QString before = fresh->readSecureValue(QStringLiteral("statutory_fiscal_queue_") + kTenant);
    QVERIFY(fresh->failWritesTo("security_audit_log"));
    QVERIFY(!recordStatutoryFiscalConfirmation(*fresh, kTenant, e.id, QStringLiteral("KRA-5XQ2N8WD"),
                                               QStringLiteral("118"), QString(), true, &error));
    // No exact text is expected here, only that the caller is told of the failure. The stored text
    // is compared as a whole first, and the entry is then loaded to show that the status and the
    // empty control code also read back as before.
    QVERIFY(!error.isEmpty());
    QCOMPARE(fresh->readSecureValue(QStringLiteral("statutory_fiscal_queue_") + kTenant), before);
    QCOMPARE(fresh->loadStatutoryFiscalQueue(kTenant).front().status, QStringLiteral("offline_queued"));
    QVERIFY(fresh->loadStatutoryFiscalQueue(kTenant).front().fiscal_control_code.isEmpty());
}

// Provides main with a core application and no GUI, which suits tests that open no window. The
// include after it is needed because the class with Q_OBJECT is declared in a source file and not
// in a header, so its generated code has to be compiled in here.
QTEST_GUILESS_MAIN(TestWorkflowMoney)
#include "tst_workflowmoney.moc"
