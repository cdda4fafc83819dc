// The post-dated cheque register: clearing books a receipt or a paid expense,
// bouncing re-bills the customer and audits; each action commits whole.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/CashModules.h"
#include "records/Parties.h"
#include "records/ReportFigures.h"
#include "records/StatementLine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

// The two directions below are values of PostDatedCheque::direction. Which one a cheque carries
// decides what the vault books for it: receipts and invoices for a customer, expense records for a
// supplier.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);
const QString kCustomer = QStringLiteral("incoming_customer");
const QString kSupplier = QStringLiteral("outgoing_supplier");

// Leaves pdc_number, maturity_date and status unset, since saving fills them in. The party name
// matches the one debt() bills, and p1 is also the id the supplier test gives its vendor.
PostDatedCheque cheque(const QString &direction, double amount)
{
    PostDatedCheque c;
    c.direction = direction;
    c.party_name = QStringLiteral("Acme Traders");
    c.party_phone = QStringLiteral("0700000000");
    c.party_id = QStringLiteral("p1");
    c.bank_name = QStringLiteral("KCB");
    c.cheque_number = QStringLiteral("004512");
    c.amount = amount;
    return c;
}

} // namespace

// Each test function or data row gets its own vault from init(), with the clock fixed. A test puts
// a cheque in the register, clears or bounces it, and reads the result back from the register
// through stored(), from the books through the vault's lists and balances, or from the tables
// through RawVaultFile.
class TestPostDatedCheques : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void saveRoundTrip();
    void saveRefused_data();
    void saveRefused();
    void numbersNeverRepeat();
    void clearCustomerCheque();
    void clearSupplierCheque();
    void clearOnlyPending_data();
    void clearOnlyPending();
    void bounce_data();
    void bounce();
    void bounceClearedReplacesLink();
    void bounceSupplierIssuesNothing();
    void supplierChequeBouncedAfterClearingIsVoid();
    void bounceOnlyOnce();
    void failedReceiptLeavesChequePending();
    void failedAuditRollsBackInvoice();
    void chequeForADebtSettlesIt_data();
    void chequeForADebtSettlesIt();
    void chequeForADebtRefused_data();
    void chequeForADebtRefused();
    void chequeOnAccountCreditsTheCustomer_data();
    void chequeOnAccountCreditsTheCustomer();
    void chequeOnAccountPaysTheSupplier_data();
    void chequeOnAccountPaysTheSupplier();

private:
    // The first star reaches the FreshVault and the second the VaultDatabase it holds, so this
    // works only between init() and cleanup().
    VaultDatabase &v() { return **m_fresh; }
    // The database file itself, for a second connection that reads or alters tables without going
    // through the vault's methods.
    QString dbPath() const { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // savePostDatedCheque() writes the fields it fills in back into c, so the returned copy
    // carries what later calls need. A failed save just warns and leaves the test to its own
    // checks.
    PostDatedCheque saved(const QString &direction, double amount)
    {
        PostDatedCheque c = cheque(direction, amount);
        QString error;
        if (!v().savePostDatedCheque(kTenant, c, &error)) qWarning("save failed: %s", qPrintable(error));
        return c;
    }
    // The register lists the newest cheque first, so this is the cheque under test as long as it
    // was saved last. One must be on record, because front() of an empty list is undefined.
    PostDatedCheque stored() { return v().loadPostDatedCheques(kTenant).front(); }
    // Clears or bounces (a fee of 500) the cheque, step by step ("clear",
    // "bounce", "clear bounce"); what a step refused, none when all were done.
    QString actOn(const QString &chequeId, const QString &steps, FinancialDocument *receipt = nullptr)
    {
        // Steps run in order and stop at the first refusal: with "clear bounce", a refused clear
        // returns "clear: " and its reason, and no bounce is tried. Any word other than clear
        // bounces. Just a clear step is given the receipt to fill.
        for (const QString &step : steps.split(QLatin1Char(' '))) {
            QString error;
            const bool done = step == QLatin1String("clear")
                                  ? v().clearPostDatedCheque(kTenant, chequeId, receipt, &error)
                                  : v().bouncePostDatedCheque(kTenant, chequeId, 500, nullptr, &error);
            if (!done) return step + QLatin1String(": ") + error;
        }
        return {};
    }
    // A debt of 10,000 on record: an invoice to the cheque's customer, or an
    // unpaid bill from its supplier; its number.
    QString debt(const QString &direction);
    // Owned by hand: init() creates it and cleanup() deletes it.
    FreshVault<VaultDatabase> *m_fresh = nullptr;
};

void TestPostDatedCheques::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // The default maturity date and the year and month in receipt numbers follow this clock, which
    // is why the tests can expect fixed text for them.
    v().setFixedNow(QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC));
}

void TestPostDatedCheques::cleanup()
{
    delete m_fresh;
    // Deleting a null pointer has no effect, while a stale one would be deleted twice.
    m_fresh = nullptr;
}

void TestPostDatedCheques::saveRoundTrip()
{
    PostDatedCheque c = cheque(kCustomer, 25000);
    QString error;
    QVERIFY2(v().savePostDatedCheque(kTenant, c, &error), qPrintable(error));
    QCOMPARE(c.pdc_number, QStringLiteral("PDC-0001"));
    // The cheque came without a maturity date, so it gets one 14 days after the fixed day: 1 March
    // becomes 15 March.
    QCOMPARE(c.maturity_date, QStringLiteral("2026-03-15"));
    QCOMPARE(c.status, QStringLiteral("pending"));
    QVERIFY(!c.updated_at.isEmpty());
    // Compares the serialised records, so each field that is written counts. This holds because
    // the save hands back in c what it put in the register.
    QCOMPARE(writeRecord(stored()), writeRecord(c));
}

void TestPostDatedCheques::saveRefused_data()
{
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("number");
    QTest::addColumn<double>("amount");
    // Each row breaks one rule and keeps the other two, so its refusal can be put down to that
    // one. A lone space counts as blank.
    QTest::newRow("blank party") << " "
                                 << "1" << 100.0;
    QTest::newRow("blank cheque number") << "Acme"
                                         << " " << 100.0;
    QTest::newRow("amount 0") << "Acme"
                              << "1" << 0.0;
}

void TestPostDatedCheques::saveRefused()
{
    QFETCH(QString, party);
    QFETCH(QString, number);
    QFETCH(double, amount);
    PostDatedCheque c = cheque(kCustomer, amount);
    c.party_name = party;
    c.cheque_number = number;
    QString error;
    QVERIFY(!v().savePostDatedCheque(kTenant, c, &error));
    QVERIFY(!error.isEmpty());
    // A refusal must leave no entry behind, not even an incomplete one.
    QVERIFY(v().loadPostDatedCheques(kTenant).empty());
}

void TestPostDatedCheques::numbersNeverRepeat()
{
    PostDatedCheque first = saved(kCustomer, 100);
    saved(kCustomer, 200);
    // A register rewritten without the first cheque must not hand its number out again.
    auto all = v().loadPostDatedCheques(kTenant);
    // The newest comes first, so the first cheque is at the back and pop_back() takes out
    // PDC-0001.
    QCOMPARE(all.back().pdc_number, first.pdc_number);
    all.pop_back();
    QJsonArray kept;
    for (const auto &c : all)
        kept.append(writeRecord(c));
    // Replaces the stored register under its own key, as a compact JSON array, so no vault
    // operation on cheques takes part in the removal.
    v().writeSecureValue(QStringLiteral("post_dated_cheques_") + kTenant,
                         QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
    // One cheque, PDC-0002, is left. Numbering by count would give 0002 a second time; the
    // sequence has to go on to 0003.
    QCOMPARE(saved(kCustomer, 300).pdc_number, QStringLiteral("PDC-0003"));
}

void TestPostDatedCheques::clearCustomerCheque()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    FinancialDocument receipt;
    QString error;
    QVERIFY2(v().clearPostDatedCheque(kTenant, c.id, &receipt, &error), qPrintable(error));
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    // Year and month come from the fixed clock; the rest of the number is left open.
    QVERIFY(receipt.doc_number.startsWith(QStringLiteral("RCP-202603-")));
    QCOMPARE(receipt.status, QStringLiteral("paid"));
    QCOMPARE(receipt.grand_total, 25000.0);
    // A single untaxed line for the full amount, so the lines add up to the receipt's total.
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().unit_price, 25000.0);
    QCOMPARE(receipt.line_items.front().tax_rate, 0.0);
    QCOMPARE(receipt.notes, QStringLiteral("Cleared Cheque #004512 (KCB · PDC-0001)"));
    const QJsonObject meta = QJsonDocument::fromJson(receipt.metadata.toUtf8()).object();
    // The metadata leads from the receipt back to the customer and to the cheque, while the
    // register leads from the cheque to the receipt.
    QCOMPARE(meta.value("customer_id").toString(), QStringLiteral("p1"));
    QCOMPARE(meta.value("pdc_id").toString(), c.id);
    QCOMPARE(stored().status, QStringLiteral("cleared"));
    QCOMPARE(stored().linked_doc_number, receipt.doc_number);
    RawVaultFile raw(dbPath());
    // Looks in the table itself: the receipt handed back must also be stored, and just once.
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents WHERE doc_number = ?;", {receipt.doc_number}),
             QStringLiteral("1"));
}

void TestPostDatedCheques::clearSupplierCheque()
{
    const PostDatedCheque c = saved(kSupplier, 8000);
    FinancialDocument untouched;
    // A supplier's cheque makes no receipt, so the caller's record must come back as it went in;
    // an overwrite would lose the marker.
    untouched.doc_number = QStringLiteral("marker");
    QVERIFY(v().clearPostDatedCheque(kTenant, c.id, &untouched));
    QCOMPARE(untouched.doc_number, QStringLiteral("marker"));
    // The payment is listed as an expense record although it is charged to account 2000, so the
    // record type alone does not tell whether something was expensed.
    const auto bills = v().listExpenseBills(kTenant, QStringLiteral("expense"));
    QCOMPARE(int(bills.size()), 1);
    const ExpenseBill &bill = bills.front();
    QCOMPARE(bill.total_amount, 8000.0);
    // A payment on the supplier's account, charged to what the shop owes them.
    QCOMPARE(bill.expense_account_code, QStringLiteral("2000"));
    QCOMPARE(bill.expense_account_name, QStringLiteral("Payment on Account — Cheque KCB #004512"));
    QCOMPARE(bill.paid_from_account_code, QStringLiteral("1010"));
    // The link holds the record's reference number here, where a customer's cheque holds a
    // document number.
    QCOMPARE(stored().linked_doc_number, bill.ref_number);
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("0"));
}

void TestPostDatedCheques::clearOnlyPending_data()
{
    QTest::addColumn<bool>("bounceFirst");
    QTest::newRow("cleared twice") << false;
    QTest::newRow("bounced, then cleared") << true;
}

void TestPostDatedCheques::clearOnlyPending()
{
    QFETCH(bool, bounceFirst);
    const PostDatedCheque c = saved(kCustomer, 25000);
    // A bounce with a fee of 0 issues no document, so the count is 0 in that row and 1 after a
    // clear. In both rows the refused call must leave it as it was.
    QVERIFY(bounceFirst ? v().bouncePostDatedCheque(kTenant, c.id, 0)
                        : v().clearPostDatedCheque(kTenant, c.id));
    RawVaultFile raw(dbPath());
    const QString before = raw.value("SELECT COUNT(*) FROM documents;");
    QString error;
    QVERIFY(!v().clearPostDatedCheque(kTenant, c.id, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), before);
    // An unknown id is a refusal, not a success with nothing done.
    QVERIFY(!v().clearPostDatedCheque(kTenant, QStringLiteral("unknown")));
}

void TestPostDatedCheques::bounce_data()
{
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("storedFee");
    QTest::addColumn<double>("total");
    QTest::addColumn<int>("lines");
    // A cheque for no invoice took nothing before it cleared: only the
    // bank's fee is billed, and with no fee nothing is.
    QTest::newRow("fee 1500") << 1500.0 << 1500.0 << 1500.0 << 1;
    QTest::newRow("no fee") << 0.0 << 0.0 << 0.0 << 0;
    // A negative fee is stored as 0, so it cannot turn into a credit for the customer.
    QTest::newRow("negative fee") << -50.0 << 0.0 << 0.0 << 0;
}

void TestPostDatedCheques::bounce()
{
    QFETCH(double, fee);
    QFETCH(double, storedFee);
    QFETCH(double, total);
    QFETCH(int, lines);
    const PostDatedCheque c = saved(kCustomer, 25000);
    FinancialDocument invoice;
    QString error;
    QVERIFY2(v().bouncePostDatedCheque(kTenant, c.id, fee, &invoice, &error), qPrintable(error));
    // With no lines expected there must be no invoice at all: the caller's record keeps its empty
    // number and the document list stays empty.
    if (lines == 0) {
        QVERIFY(invoice.doc_number.isEmpty());
        QVERIFY(v().listDocuments(kTenant, QString()).empty());
    } else {
        QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
        QCOMPARE(invoice.status, QStringLiteral("unpaid"));
        QCOMPARE(invoice.grand_total, total);
        QCOMPARE(invoice.tax_total, 0.0);
        QCOMPARE(int(invoice.line_items.size()), lines);
        // Added up from quantity and price, so that lines which disagree with grand_total are
        // noticed.
        double linesTotal = 0;
        for (const DocumentLineItem &l : invoice.line_items) {
            QCOMPARE(l.tax_rate, 0.0); // the totals carry no tax
            linesTotal += l.qty * l.unit_price;
        }
        QCOMPARE(linesTotal, total);
    }
    QCOMPARE(stored().status, QStringLiteral("bounced"));
    QCOMPARE(stored().bounce_fee, storedFee);
    // Both sides are empty when no invoice was issued, so this also checks that the cheque then
    // links to nothing.
    QCOMPARE(stored().linked_doc_number, invoice.doc_number);
    const auto events = v().listSecurityAuditEvents(kTenant, 1);
    QCOMPARE(int(events.size()), 1);
    QCOMPARE(events.front().event_type, QStringLiteral("cheque_bounced"));
    // The penalty shows the stored fee and not the one passed in: for -50 the text ends in
    // "(Penalty: KES 0.00)".
    QCOMPARE(events.front().summary,
             QStringLiteral("Cheque PDC-0001 (#004512 · Acme Traders) for KES 25000.00 "
                            "marked BOUNCED (Penalty: KES %1)")
                 .arg(QString::number(storedFee, 'f', 2)));
}

void TestPostDatedCheques::bounceClearedReplacesLink()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    FinancialDocument receipt, invoice;
    QVERIFY(v().clearPostDatedCheque(kTenant, c.id, &receipt));
    QVERIFY(v().bouncePostDatedCheque(kTenant, c.id, 300, &invoice));
    QVERIFY(!invoice.doc_number.isEmpty());
    QVERIFY(invoice.doc_number != receipt.doc_number);
    // Just the fee: the cheque named no invoice, so there is no debt of 25000 to bill again.
    QCOMPARE(invoice.grand_total, 300.0);
    QCOMPARE(stored().linked_doc_number, invoice.doc_number);
}

void TestPostDatedCheques::bounceSupplierIssuesNothing()
{
    const PostDatedCheque c = saved(kSupplier, 8000);
    QVERIFY(v().bouncePostDatedCheque(kTenant, c.id, 300));
    QCOMPARE(stored().status, QStringLiteral("bounced"));
    // The fee is kept on the cheque even though no customer document is issued for it.
    QCOMPARE(stored().bounce_fee, 300.0);
    RawVaultFile raw(dbPath());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("0"));
    QCOMPARE(v().listSecurityAuditEvents(kTenant, 1).front().event_type, QStringLiteral("cheque_bounced"));
}

// A cheque that named no bill paid the supplier's account when it cleared;
// bounced, that payment is void (the money never left the bank), nothing is
// expensed or owed, and the bank's fee is the shop's charge, paid from the bank.
void TestPostDatedCheques::supplierChequeBouncedAfterClearingIsVoid()
{
    // The balances below are looked up by account code, so the chart has to exist before anything
    // is posted.
    v().ensureDefaultChartOfAccounts(kTenant);
    const PostDatedCheque c = saved(kSupplier, 8000);
    QString error;
    QVERIFY2(v().clearPostDatedCheque(kTenant, c.id, nullptr, &error), qPrintable(error));
    // Kept now because the bounce replaces the link.
    const QString clearing = stored().linked_doc_number;
    QVERIFY2(v().bouncePostDatedCheque(kTenant, c.id, 300, nullptr, &error), qPrintable(error));
    // Gives -1 for a code that is not in the chart, so a check for 0 cannot pass because the
    // account is absent.
    const auto balance = [&](const char *code) {
        for (const LedgerAccount &a : v().computeAccountBalances(kTenant))
            if (a.code == QLatin1String(code)) return a.balance;
        return -1.0;
    };
    // Just the fee has left the bank. Had the clearing payment stayed in force, this would be
    // -8300 and account 2000 would be off by 8000.
    QCOMPARE(balance("1010"), -300.0);
    QCOMPARE(balance("2000"), 0.0);
    QCOMPARE(balance("5000"), 0.0);
    QCOMPARE(balance("6500"), 300.0);
    QCOMPARE(balance("3000"), 0.0);
    for (const ExpenseBill &b : v().listExpenseBills(kTenant, QString()))
        if (b.ref_number == clearing) QCOMPARE(b.status, QStringLiteral("void"));
    QVERIFY(stored().linked_doc_number != clearing);
}

void TestPostDatedCheques::bounceOnlyOnce()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    QVERIFY(v().bouncePostDatedCheque(kTenant, c.id, 100));
    RawVaultFile raw(dbPath());
    // The first bounce billed the bank's fee.
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("1"));
    QString error;
    QVERIFY(!v().bouncePostDatedCheque(kTenant, c.id, 100, nullptr, &error));
    QVERIFY(!error.isEmpty());
    // A second bounce that went through would bill another 100 and make this 2.
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("1"));
}

void TestPostDatedCheques::failedReceiptLeavesChequePending()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    {
        RawVaultFile raw(dbPath());
        // Makes SQLite refuse the receipt's row, so the clearing fails at the point of storing it.
        QVERIFY(raw.exec("CREATE TRIGGER fail_doc BEFORE INSERT ON documents "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QSignalSpy changed(&v(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY(!v().clearPostDatedCheque(kTenant, c.id, nullptr, &error));
    QVERIFY(!error.isEmpty());
    // Nothing was committed, so no signal may tell listeners of a change.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(stored().status, QStringLiteral("pending"));
    QVERIFY(stored().linked_doc_number.isEmpty());
}

void TestPostDatedCheques::failedAuditRollsBackInvoice()
{
    const PostDatedCheque c = saved(kCustomer, 25000);
    RawVaultFile raw(dbPath());
    // Finds the audit table in SQLite's own catalogue. The name then goes into the SQL text,
    // because a table name cannot be a bound parameter.
    const QString auditTable =
        raw.value("SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE '%audit%';");
    QVERIFY(!auditTable.isEmpty());
    QVERIFY(raw.exec(QStringLiteral("CREATE TRIGGER fail_audit BEFORE INSERT ON %1 "
                                    "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;")
                         .arg(auditTable)));
    QString error;
    // The fee of 100 matters here: without one no invoice would be due, and an empty documents
    // table would prove nothing about the rollback.
    QVERIFY(!v().bouncePostDatedCheque(kTenant, c.id, 100, nullptr, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(raw.value("SELECT COUNT(*) FROM documents;"), QStringLiteral("0"));
    QCOMPARE(stored().status, QStringLiteral("pending"));
}

QString TestPostDatedCheques::debt(const QString &direction)
{
    // Callers read balances by account code without setting up the chart themselves, so they rely
    // on this call.
    v().ensureDefaultChartOfAccounts(kTenant);
    if (direction == kSupplier) {
        ExpenseBill bill;
        bill.tenant_id = kTenant;
        bill.record_type = QStringLiteral("bill");
        bill.vendor_name = QStringLiteral("Acme Traders");
        // Account 6000 keeps the bill's own expense apart from 5000 and 6500, so the checks can
        // tell it from a second purchase or from the bank's fee.
        bill.expense_account_code = QStringLiteral("6000");
        bill.expense_account_name = QStringLiteral("Operating Expenses");
        bill.status = QStringLiteral("unpaid");
        bill.subtotal = bill.total_amount = 10000;
        bill.ref_number = QStringLiteral("BILL-ACME-1");
        bill.id = v().newUuid();
        QString error;
        if (!v().saveExpenseBill(bill, false, &error)) qWarning("%s", qPrintable(error));
        return bill.ref_number;
    }
    FinancialDocument invoice;
    invoice.id = v().newUuid();
    invoice.tenant_id = kTenant;
    invoice.doc_number = QStringLiteral("INV-ACME-1");
    invoice.doc_type = QStringLiteral("invoice");
    invoice.status = QStringLiteral("sent");
    // The invoice carries the customer's name but no customer id, so a customer balance that
    // includes it has matched it by name.
    invoice.customer_name = QStringLiteral("Acme Traders");
    invoice.payment_method = QStringLiteral("Credit");
    DocumentLineItem line;
    line.name = QStringLiteral("Supply of fittings");
    line.qty = 1;
    line.unit_price = 10000;
    // Untaxed, so 1 x 10000 equals both the subtotal and the grand total.
    line.tax_rate = 0;
    invoice.line_items = {line};
    invoice.subtotal = invoice.grand_total = 10000;
    QString error;
    if (!v().saveDocument(invoice, false, &error)) qWarning("%s", qPrintable(error));
    return invoice.doc_number;
}

void TestPostDatedCheques::chequeForADebtSettlesIt_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("steps"); // "clear", "bounce" or "clear bounce"
    QTest::addColumn<double>("owed");   // receivables (a customer) or payables (a supplier) after
    QTest::addColumn<double>("bank");
    QTest::addColumn<double>("revenue");
    QTest::addColumn<QString>("status"); // of the invoice, or the bill
    QTest::addColumn<double>("charges"); // the bank's fee the shop paid (6500)
    // Clearing moves 10,000 from receivables to the bank. Revenue stays at the invoice's own
    // 10,000; booking the cheque as a sale would make it 20,000.
    QTest::newRow("customer cheque cleared") << kCustomer << "clear" << 0.0 << 10000.0 << 10000.0 << "paid" << 0.0;
    // The invoice's 10,000 and the fee of 500 make 10,500 in both receivables and revenue. The
    // invoice was not paid at any point, so it stays at sent.
    QTest::newRow("customer cheque bounced before clearing")
        << kCustomer << "bounce" << 10500.0 << 0.0 << 10500.0 << "sent" << 0.0;
    // The balances equal those of the row above, but the invoice has been paid in between and
    // comes back as unpaid, not as sent.
    QTest::newRow("customer cheque cleared, then bounced")
        << kCustomer << "clear bounce" << 10500.0 << 0.0 << 10500.0 << "unpaid" << 0.0;
    // The vault starts with nothing in the bank, so paying the supplier takes account 1010 to
    // -10,000.
    QTest::newRow("supplier cheque cleared") << kSupplier << "clear" << 0.0 << -10000.0 << 0.0 << "paid" << 0.0;
    // The bill is owed again and the bank's fee left the bank.
    QTest::newRow("supplier cheque bounced before clearing")
        << kSupplier << "bounce" << 10000.0 << -500.0 << 0.0 << "unpaid" << 500.0;
    // The 10,000 returns to the bank and the fee stays out, so a bounce ends in the same figures
    // whether or not the cheque had cleared.
    QTest::newRow("supplier cheque cleared, then bounced")
        << kSupplier << "clear bounce" << 10000.0 << -500.0 << 0.0 << "unpaid" << 500.0;
}

// A cheque that pays a debt on record settles that debt: it is never a sale
// or an expense of its own; a bounce opens the debt again and bills the fee.
void TestPostDatedCheques::chequeForADebtSettlesIt()
{
    QFETCH(QString, direction);
    QFETCH(QString, steps);
    QFETCH(double, owed);
    QFETCH(double, bank);
    QFETCH(double, revenue);
    QFETCH(QString, status);
    QFETCH(double, charges);
    const QString number = debt(direction);
    PostDatedCheque c = cheque(direction, 10000);
    // The spaces check that saving trims the number, which has to match the one on record; the
    // next comparison expects it without them.
    c.paid_doc_number = QLatin1Char(' ') + number + QLatin1Char(' ');
    QString error;
    QVERIFY2(v().savePostDatedCheque(kTenant, c, &error), qPrintable(error));
    QCOMPARE(c.paid_doc_number, number);
    // Taken after the debt and the cheque are saved, so the comparison covers the steps alone.
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    error = actOn(c.id, steps);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    const QStringList faults = test::booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    // What is owed sits in 1100 when a customer owes the shop and in 2000 when the shop owes a
    // supplier.
    QCOMPARE(after.balance(direction == kCustomer ? QStringLiteral("1100") : QStringLiteral("2000")), owed);
    QCOMPARE(after.balance(QStringLiteral("1010")), bank);
    QCOMPARE(after.balance(QStringLiteral("4000")), revenue);
    // Nothing was bought again: the bill's expense is its own, once.
    QCOMPARE(after.balance(QStringLiteral("5000")), 0.0);
    // The bill put its 10,000 here before the steps began; 20,000 would mean that the payment had
    // been expensed as well.
    QCOMPARE(after.balance(QStringLiteral("6000")), direction == kSupplier ? 10000.0 : 0.0);
    QCOMPARE(after.balance(QStringLiteral("6500")), charges);
    if (direction == kCustomer) {
        FinancialDocument invoice;
        for (const FinancialDocument &d : v().listDocuments(kTenant, QStringLiteral("invoice")))
            if (d.doc_number == number) invoice = d;
        QCOMPARE(invoice.status, status);
        // The only other document is the bounce fee's, billed alone.
        const auto documents = v().listDocuments(kTenant, QString());
        // Clearing a cheque that names an invoice adds no receipt document, so the invoice stands
        // alone. A bounce adds the fee's invoice and makes it two.
        QCOMPARE(int(documents.size()), steps.contains(QLatin1String("bounce")) ? 2 : 1);
        for (const FinancialDocument &d : documents)
            if (d.doc_number != number) QCOMPARE(d.grand_total, 500.0);
    } else {
        // Beside the bill, only the bank's fee, paid from the bank.
        const auto bills = v().listExpenseBills(kTenant, QString());
        QCOMPARE(int(bills.size()), charges > 0 ? 2 : 1);
        for (const ExpenseBill &b : bills) {
            if (b.ref_number == number) {
                QCOMPARE(b.status, status);
                // A bounce must take the payment off the bill again and not just change its
                // status.
                QCOMPARE(b.amount_paid, status == QLatin1String("paid") ? 10000.0 : 0.0);
                continue;
            }
            QCOMPARE(b.total_amount, 500.0);
            QCOMPARE(b.status, QStringLiteral("paid"));
            QCOMPARE(b.expense_account_code, QStringLiteral("6500"));
            // After the bounce the cheque leads to the fee's record and no longer to the bill it
            // was meant to pay.
            QCOMPARE(stored().linked_doc_number, b.ref_number);
        }
    }
    // The last step decides: "clear bounce" ends as bounced.
    QCOMPARE(stored().status, steps.endsWith(QLatin1String("bounce")) ? QStringLiteral("bounced")
                                                                      : QStringLiteral("cleared"));
}

void TestPostDatedCheques::chequeForADebtRefused_data()
{
    QTest::addColumn<QString>("direction");
    QTest::addColumn<QString>("names");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("error");
    QTest::newRow("no such invoice") << kCustomer << "INV-NONE" << 100.0
                                     << "No invoice INV-NONE is on record for the cheque to pay.";
    QTest::newRow("no such bill") << kSupplier << "BILL-NONE" << 100.0
                                  << "No bill BILL-NONE is on record for the cheque to pay.";
    // The bill owes 10,000 and the cheque is for 12,000. The excess is caught when the cheque is
    // saved, so it does not wait in the register for a clearing that cannot fit.
    QTest::newRow("more than the bill owes") << kSupplier << "BILL-ACME-1" << 12000.0
                                             << "BILL-ACME-1 has KES 10000.00 owing, less than the cheque's KES "
                                                "12000.00; nothing was logged.";
}

void TestPostDatedCheques::chequeForADebtRefused()
{
    QFETCH(QString, direction);
    QFETCH(QString, names);
    QFETCH(double, amount);
    QFETCH(QString, error);
    // The debt is on record in each row, so the first two rows fail on the number alone: another
    // debt of the same party does not stand in for the one named.
    debt(direction);
    PostDatedCheque c = cheque(direction, amount);
    c.paid_doc_number = names;
    QString why;
    QVERIFY(!v().savePostDatedCheque(kTenant, c, &why));
    QCOMPARE(why, error);
    QVERIFY(v().loadPostDatedCheques(kTenant).empty());
}

void TestPostDatedCheques::chequeOnAccountCreditsTheCustomer_data()
{
    QTest::addColumn<QString>("steps");   // "clear", "bounce" or "clear bounce"
    QTest::addColumn<QStringList>("postings"); // what the steps moved
    QTest::addColumn<double>("owed");     // the customer's balance due after
    // The invoice's 10,000 less the cheque's 6,000 leaves 4,000. The postings touch just the bank
    // and receivables, with no entry on the revenue account 4000.
    QTest::addRow("cleared") << "clear" << QStringList{"1010 Dr 6000.00", "1100 Cr 6000.00"} << 4000.0;
    // The money never came: the bank and the credit are as before, the fee is billed.
    QTest::addRow("cleared, then bounced")
        << "clear bounce" << QStringList{"1100 Dr 500.00", "4000 Cr 500.00"} << 10500.0;
    // The postings equal those of the row above, because a clearing that is undone nets to nothing
    // between the two snapshots.
    QTest::addRow("bounced before clearing")
        << "bounce" << QStringList{"1100 Dr 500.00", "4000 Cr 500.00"} << 10500.0;
}

// A customer's cheque that names no invoice is a payment on their account:
// clearing it is never a sale; it credits what the customer owes (1100), as
// their statement and balance due read it.
void TestPostDatedCheques::chequeOnAccountCreditsTheCustomer()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, postings);
    QFETCH(double, owed);
    Customer acme;
    acme.id = QStringLiteral("acme-1");
    acme.tenant_id = kTenant;
    acme.name = QStringLiteral("Acme Traders");
    acme.phone = QStringLiteral("0700000000");
    QVERIFY(v().saveCustomer(acme, false));
    // Takes the customer as the vault lists it, so the cheque and the balance use the stored id.
    for (const Customer &c : v().listCustomers(kTenant))
        if (c.name == QLatin1String("Acme Traders")) acme = c;
    QVERIFY(!acme.id.isEmpty());
    debt(kCustomer); // 10,000 owed on an invoice
    PostDatedCheque c = cheque(kCustomer, 6000);
    c.party_id = acme.id;
    QString error;
    QVERIFY2(v().savePostDatedCheque(kTenant, c, &error), qPrintable(error));
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    FinancialDocument receipt;
    error = actOn(c.id, steps, &receipt);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    // Compares the complete list of movements, so a posting to an unexpected account fails even
    // when the balances checked below are right.
    QCOMPARE(test::postingsBetween(before, after), postings);
    QCOMPARE(after.balance(QStringLiteral("1100")), owed);
    // The ledger's receivables, the customer's balance and the statement's closing figure must
    // agree on one amount.
    QCOMPARE(v().customerBalanceDue(kTenant, acme.id), owed);
    // Starts at -1, which no row expects, so a closing figure that was not written cannot pass.
    double closing = -1;
    const std::vector<StatementLine> statement = v().buildCustomerStatement(kTenant, acme, nullptr, nullptr, &closing);
    QCOMPARE(closing, owed);
    if (steps == QLatin1String("clear")) {
        QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
        // The payment is the statement's last line, with 6,000 as a credit and nothing as a debit:
        // it lowers the debt and bills nothing.
        QCOMPARE(statement.back().reference, receipt.doc_number);
        QCOMPARE(statement.back().credit, 6000.0);
        QCOMPARE(statement.back().debit, 0.0);
    } else if (steps.startsWith(QLatin1String("clear"))) {
        // receipt was filled by the clear step, so its number still finds the document after the
        // bounce. The receipt stays on record as void instead of being deleted. A row that just
        // bounces made no receipt and skips both branches.
        FinancialDocument voided;
        for (const FinancialDocument &d : v().listDocuments(kTenant, QStringLiteral("receipt")))
            if (d.doc_number == receipt.doc_number) voided = d;
        QCOMPARE(voided.status, QStringLiteral("void"));
    }
}

void TestPostDatedCheques::chequeOnAccountPaysTheSupplier_data()
{
    QTest::addColumn<QString>("steps");        // "clear", "bounce" or "clear bounce"
    QTest::addColumn<QStringList>("postings"); // what the steps moved
    QTest::addColumn<double>("owed");          // what the shop owes the supplier after
    // The 6,000 lowers the bank and the payable alike: 10,000 - 6,000 = 4,000. No expense account
    // is among the postings.
    QTest::addRow("cleared") << "clear" << QStringList{"1010 Cr 6000.00", "2000 Dr 6000.00"} << 4000.0;
    // The money never left: the bank and what is owed are as before, the fee is the shop's.
    QTest::addRow("cleared, then bounced")
        << "clear bounce" << QStringList{"1010 Cr 500.00", "6500 Dr 500.00"} << 10000.0;
    // The supplier is still owed 10,000 and not 10,500, because the fee is owed to the bank and
    // was paid from 1010 at once.
    QTest::addRow("bounced before clearing")
        << "bounce" << QStringList{"1010 Cr 500.00", "6500 Dr 500.00"} << 10000.0;
}

// A cheque to a supplier that names no bill is a payment on their account,
// as a customer's is on theirs: clearing it is never an expense; it takes
// what the shop owes them down (2000), as their statement, the payables list
// and the payables aging read it.
void TestPostDatedCheques::chequeOnAccountPaysTheSupplier()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, postings);
    QFETCH(double, owed);
    debt(kSupplier); // 10,000 owed on a bill
    PostDatedCheque c = cheque(kSupplier, 6000);
    QString error;
    QVERIFY2(v().savePostDatedCheque(kTenant, c, &error), qPrintable(error));
    // Taken with the bill and the cheque already on record, so the bill's own 10,000 is not among
    // the postings compared below.
    const test::BooksSnapshot before = test::BooksSnapshot::take(v(), kTenant);
    error = actOn(c.id, steps);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const test::BooksSnapshot after = test::BooksSnapshot::take(v(), kTenant);
    QCOMPARE(test::postingsBetween(before, after), postings);
    const QStringList faults = test::booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(after.balance(QStringLiteral("2000")), owed);
    // Built in memory and not saved. Its id is the cheque's party id and its name the bill's
    // vendor name, since the bill carries no vendor id.
    Vendor acme;
    acme.id = QStringLiteral("p1");
    acme.name = QStringLiteral("Acme Traders");
    QCOMPARE(v().supplierBalanceDue(kTenant, acme), owed);
    // One vendor goes in, so exactly one figure must come back.
    QCOMPARE(v().supplierPayables(kTenant, {acme}), std::vector<double>{owed});
    const PayablesAging aging = v().computePayablesAging(kTenant, v().today());
    // The open total must have the 6,000 taken off although the cheque named no bill to take it
    // from.
    QCOMPARE(aging.totalOpen, owed);
    double closing = -1;
    const std::vector<StatementLine> statement = v().buildSupplierStatement(kTenant, acme, nullptr, nullptr, &closing);
    QCOMPARE(closing, owed);
    if (steps == QLatin1String("clear")) {
        // The last line is the clearing payment. Columns run as on a customer's statement: a debit
        // bills and a credit pays.
        QCOMPARE(statement.back().debit, 0.0); // it bills nothing
        QCOMPARE(statement.back().credit, 6000.0);
    }
}

QTEST_GUILESS_MAIN(TestPostDatedCheques)
#include "tst_postdatedcheques.moc"
