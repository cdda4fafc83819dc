// Customer accounts: the statement and balance due, debt payments and credit
// notes.
#include "AccountSumsReads.h"
#include "BooksCheck.h"
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StatementLine.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "vault/StatementObserver.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::countAccountSumsReads;
using solvanta::test::FreshVault;
using solvanta::test::g_sumsReadElsewhere;
using solvanta::test::g_sumsReadHere;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// What happens between the start of the reading ahead and the first list of balances.
// balancesReadAhead() carries out the change, and the row says whether the figures read ahead may
// still be used.
enum class Meanwhile { Nothing, Invoiced, Paid, ChangedElsewhere, OtherBusiness };

// A short description of a document, which doc() turns into a stored one. Tests fill it by
// position, as in type, status, total, paid, method, so a member added in the middle would shift
// their values into the wrong fields.
struct DocSpec {
    QString type;
    QString status;
    double total = 0;
    // The -1 leaves amount_paid out of the metadata altogether, which is a different input from a
    // stored payment of 0.
    double paid = -1; // metadata amount_paid when >= 0
    QString method;
    QString customerId;
    bool repayment = false;
    // Matches the customer name used in most tests, so a document without a customer id still
    // finds its account by name. Tests with several customers set it themselves.
    QString name = QStringLiteral("Wanjiru");
    // When empty, doc() derives a January date from its running number, so documents are dated in
    // the order they are made.
    QString created;
    QString phone;
    QString refund; // a credit note's refund method (metadata refund_method)
};

} // namespace

// Lets Qt Test hold these types in data columns and hand them back through QFETCH.
Q_DECLARE_METATYPE(DocSpec)
Q_DECLARE_METATYPE(QList<DocSpec>)
Q_DECLARE_METATYPE(Meanwhile)

class TestCustomerAccounts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests, and this one and cleanup() around each data row.
    // The helpers sit in the plain private section below so that they are not taken for tests.
    void init();
    void cleanup();

    void openingDebtIsAReceivable();
    void storedOpeningDebtsBookedOnFirstOpen();
    void openingDebtsFoundAtOpen_data();
    void openingDebtsFoundAtOpen();

    void statement_data();
    void statement();
    void statementLines();
    void idWinsOverName();
    void balancesDueOfEveryCustomer();
    void balancesKeptForOlderDocuments();
    void creditNoteOffsetCountsOnce();
    void balanceFollowsChanges();
    void balanceAfterRolledBackWrite();
    void balancesReadAhead_data();
    void balancesReadAhead();
    void balanceAfterDeletionHere();
    void creditLimitCheck_data();
    void creditLimitCheck();

    void debtPaymentSpreads_data();
    void debtPaymentSpreads();
    void debtPaymentPoints_data();
    void debtPaymentPoints();
    void debtPaymentRefusals_data();
    void debtPaymentRefusals();
    void debtPaymentSkipsQuotes();
    void debtPaymentRollsBackWhole();

    void creditNoteAmounts_data();
    void creditNoteAmounts();
    void creditNoteRestock_data();
    void creditNoteRestock();
    void creditNoteNumbering();
    void creditNoteWallet();
    void creditNoteOffsetOldest();
    void creditNoteLinkedInvoice();
    void creditNoteVariantRefused();
    void creditNoteRestocksVariant_data();
    void creditNoteRestocksVariant();
    void debtPaymentCountsCreditNoteCredit();
    void creditNoteRollsBackWhole();

private:
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    // The path of the vault's own database file. Tests open it a second time through RawVaultFile
    // to change rows behind the vault's back or to plant a trigger that makes a write fail.
    QString dbPath() { return m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)); }
    // Feeds both the document number and the creation date in doc(). As it becomes the day of
    // January, a test can make up to 31 documents before the dates stop being real ones.
    int m_seq = 0;

    // Saves the customer and returns the copy, which tests then change and save again. The default
    // phone is the same for each customer, so tests that match documents among several customers
    // pass an empty phone or one of their own.
    Customer customer(const QString &id, const QString &name, double opening = 0,
                      const QString &phone = QStringLiteral("0712345678"))
    {
        Customer c;
        c.id = id;
        c.tenant_id = kTenant;
        c.name = name;
        c.phone = phone;
        c.opening_debt = opening;
        // QVERIFY contains a bare return, which does not compile in a function that returns a
        // value, so it is wrapped in a lambda. A failure marks the test as failed, but the helper
        // carries on and returns its copy.
        [&] { QVERIFY(vault()->saveCustomer(c, false)); }();
        return c;
    }
    // Stores a document built from the description and returns its new id. The optional facts go
    // into the metadata, and one that was not given leaves no key there.
    QString doc(const DocSpec &s)
    {
        FinancialDocument d;
        d.id = VaultCore::newUuid();
        d.tenant_id = kTenant;
        d.doc_type = s.type;
        d.status = s.status;
        d.doc_number = QStringLiteral("D-%1").arg(++m_seq);
        d.grand_total = s.total;
        d.subtotal = s.total;
        d.currency = QStringLiteral("KES");
        d.payment_method = s.method;
        d.customer_name = s.name;
        d.customer_phone = s.phone;
        // The second document of a test is dated 2026-01-02, padded to two digits so that the
        // dates also sort correctly as text. This order decides which invoice counts as the oldest
        // when a payment or a credit is applied.
        d.created_at = s.created.isEmpty()
                           ? QStringLiteral("2026-01-%1T10:00:00.000Z").arg(m_seq, 2, 10, QLatin1Char('0'))
                           : s.created;
        QJsonObject meta;
        if (s.paid >= 0) meta.insert(QStringLiteral("amount_paid"), s.paid);
        if (!s.customerId.isEmpty()) meta.insert(QStringLiteral("customer_id"), s.customerId);
        if (s.repayment) meta.insert(QStringLiteral("is_debt_repayment"), true);
        if (!s.refund.isEmpty()) meta.insert(QStringLiteral("refund_method"), s.refund);
        if (!meta.isEmpty())
            d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
        // The three lines carry a name and no amounts, as the totals are set directly above. They
        // are there to be counted: the statement prints "3 item(s)" for a sale on credit.
        for (int i = 0; i < 3; ++i) {
            DocumentLineItem l;
            l.name = QStringLiteral("item");
            d.line_items.append(l);
        }
        [&] { QVERIFY(vault()->saveDocument(d, false)); }();
        return d.id;
    }
    // Reads the document back from the vault, so checks on status and payment see what was stored
    // by a later call.
    FinancialDocument stored(const QString &id)
    {
        FinancialDocument d;
        vault()->findDocument(kTenant, id, &d);
        return d;
    }
    // Uses the id as the name as well. The function returns nothing, so QVERIFY can stand here
    // without a lambda. If it fails, it leaves this helper and not the test that called it.
    void product(const QString &id, double stock, bool tracked = true, double price = 150,
                 const QList<ProductVariant> &variants = {})
    {
        InventoryItem i;
        i.id = id;
        i.tenant_id = kTenant;
        i.name = id;
        i.unit = QStringLiteral("pcs");
        i.stock_qty = stock;
        i.unit_price = price;
        i.track_inventory = tracked;
        i.variants = variants;
        QVERIFY(vault()->saveInventoryItem(i, false));
    }
    // Returns -1 for a product that is not listed, a value no test expects.
    double stock(const QString &id)
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == id) return i.stock_qty;
        return -1;
    }
};

void TestCustomerAccounts::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Restarted for each row, so that document numbers and dates do not depend on the rows that
    // ran before.
    m_seq = 0;
}

void TestCustomerAccounts::cleanup()
{
    m_fresh.reset();
}

// The documents carry no customer id and are matched by name. The columns give the number of
// statement lines, the two totals and the closing balance, which in each row is debits less
// credits.
void TestCustomerAccounts::statement_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<QList<DocSpec>>("docs");
    QTest::addColumn<int>("lines");
    QTest::addColumn<double>("debits");
    QTest::addColumn<double>("credits");
    QTest::addColumn<double>("closing");

    const auto inv = [](double total, const QString &status, double paid = -1) {
        DocSpec s;
        s.type = QStringLiteral("invoice");
        s.status = status;
        s.total = total;
        s.paid = paid;
        return s;
    };
    DocSpec receipt;
    receipt.type = QStringLiteral("receipt");
    receipt.status = QStringLiteral("paid");
    receipt.total = 500;
    receipt.method = QStringLiteral("Cash");
    DocSpec note;
    note.type = QStringLiteral("credit_note");
    note.status = QStringLiteral("paid");
    note.total = 800;

    QTest::newRow("opening debt only") << 250.0 << QList<DocSpec>{} << 1 << 250.0 << 0.0 << 250.0;
    // An opening debt under a cent gets no line of its own, yet it still counts in the debits and
    // in the closing balance.
    QTest::newRow("opening debt below a cent") << 0.004 << QList<DocSpec>{} << 0 << 0.004 << 0.0 << 0.004;
    // A negative opening debt is treated as none: it is neither a debit nor a credit.
    QTest::newRow("negative opening debt") << -50.0 << QList<DocSpec>{} << 0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("partial invoice") << 0.0 << QList<DocSpec>{inv(1000, QStringLiteral("partial"), 400)} << 1
                                     << 1000.0 << 400.0 << 600.0;
    // A sale paid on the spot appears on both sides, 500 charged and 500 paid, so it shows on the
    // statement and leaves nothing owed.
    QTest::newRow("cash receipt") << 0.0 << QList<DocSpec>{receipt} << 1 << 500.0 << 500.0 << 0.0;
    // The 300 brought forward less 800 leaves 500 in the customer's favour. The next 400 brings
    // that to 100, and the last 200 leaves 100 owed. Cutting the running figure off at zero after
    // the note would end at 600 instead.
    QTest::newRow("credit larger than the balance absorbs later charges")
        << 300.0 << QList<DocSpec>{note, inv(400, QStringLiteral("sent")), inv(200, QStringLiteral("sent"))}
        << 4 << 900.0 << 800.0 << 100.0;
    // A credit note credits the account only with what went back onto it:
    // money refunded (or put into a wallet) left the shop, not the debt.
    const auto refunded = [&note](const QString &method) {
        DocSpec s = note;
        s.refund = method;
        return s;
    };
    // The invoice of 1000 stays owed in full unless the method puts the money back on the account.
    // For the two methods that do, 1000 less 800 leaves 200.
    for (const auto &[method, credited] : {std::pair{"Cash", 0.0}, std::pair{"M-Pesa", 0.0},
                                           std::pair{"Wallet", 0.0}, std::pair{"On Account", 800.0},
                                           std::pair{"Credit", 800.0}})
        QTest::addRow("credit note refunded by %s", method)
            << 0.0 << QList<DocSpec>{inv(1000, QStringLiteral("sent")), refunded(QString::fromLatin1(method))} << 2
            << 1000.0 << credited << 1000.0 - credited;
    DocSpec quote = inv(700, QStringLiteral("sent"));
    quote.type = QStringLiteral("quote");
    DocSpec order = quote;
    order.type = QStringLiteral("purchase_order");
    DocSpec proforma = quote;
    proforma.type = QStringLiteral("proforma_invoice");
    DocSpec delivery = quote;
    delivery.type = QStringLiteral("delivery_note");
    DocSpec grn = quote;
    grn.type = QStringLiteral("grn");
    // A void invoice and papers that ask for no payment from the customer yield no line and no
    // amount, even with a total and a status of sent.
    QTest::newRow("never counted")
        << 0.0 << QList<DocSpec>{inv(900, QStringLiteral("void")), quote, order, proforma, delivery, grn} << 0
        << 0.0 << 0.0 << 0.0;
}

void TestCustomerAccounts::statement()
{
    QFETCH(double, opening);
    QFETCH(QList<DocSpec>, docs);
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), opening);
    for (const DocSpec &s : docs)
        doc(s);
    // These start at -1, a value no row expects, so an output that was not written fails its
    // comparison.
    double d = -1, cr = -1, closing = -1;
    const auto lines = vault()->buildCustomerStatement(kTenant, c, &d, &cr, &closing);
    QTEST(int(lines.size()), "lines");
    QTEST(d, "debits");
    QTEST(cr, "credits");
    QTEST(closing, "closing");
    // The single balance, the list of balances and the statement must close on the same figure, or
    // the customer would be shown different debts in different places.
    QTEST(vault()->customerBalanceDue(kTenant, c), "closing");
    QTEST(vault()->customerBalancesDue(kTenant, {c}).front(), "closing");
}

// Traces the running balance behind the printed one. 300 less 800 is -500, printed as 0, and the
// sale of 400 makes it -100, again printed as 0. The invoice adds 1000 less 400 and ends at 500.
// Had the printed zeros been carried forward, the last line would read 1000.
void TestCustomerAccounts::statementLines()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), 300);
    DocSpec note{QStringLiteral("credit_note"), QStringLiteral("paid"), 800};
    // The payment method makes the difference in wording: this invoice is described as a credit
    // sale, while the next one, without a method, is described as a plain invoice with its status.
    DocSpec sale{QStringLiteral("invoice"), QStringLiteral("sent"), 400, -1, QStringLiteral("on credit")};
    DocSpec inv{QStringLiteral("invoice"), QStringLiteral("partial"), 1000, 400};
    doc(note);
    doc(sale);
    doc(inv);
    const auto lines = vault()->buildCustomerStatement(kTenant, c);
    QCOMPARE(lines.size(), std::size_t(4));
    QCOMPARE(lines[0].reference, QStringLiteral("BAL-B/F"));
    QCOMPARE(lines[0].kind, QStringLiteral("OPENING"));
    QCOMPARE(lines[1].description, QStringLiteral("Credit Note / Return Adjustment"));
    QCOMPARE(lines[1].balance, 0.0);
    QCOMPARE(lines[2].description, QStringLiteral("POS Credit ('Deni') Sale (3 item(s))"));
    QCOMPARE(lines[2].balance, 0.0);
    QCOMPARE(lines[3].description, QStringLiteral("Invoice (PARTIAL)"));
    QCOMPARE(lines[3].kind, QStringLiteral("PARTIAL"));
    QCOMPARE(lines[3].credit, 400.0);
    QCOMPARE(lines[3].balance, 500.0);
    // The third document made in this test, hence the third of January. The statement shows the
    // date without the time.
    QCOMPARE(lines[3].date, QStringLiteral("2026-01-03"));
}

// The two names are equal once case and outer spaces are ignored, and neither customer has a
// phone. The invoice of 1000 names a customer id and so belongs to that customer alone. The one of
// 50 has just a name, which fits both, so both accounts carry it: 1050 and 50.
void TestCustomerAccounts::idWinsOverName()
{
    const Customer a = customer(QStringLiteral("a"), QStringLiteral("John Kamau"), 0, QString());
    const Customer b = customer(QStringLiteral("b"), QStringLiteral("john kamau "), 0, QString());
    DocSpec ofA{QStringLiteral("invoice"), QStringLiteral("sent"), 1000};
    ofA.customerId = a.id;
    ofA.name = QStringLiteral("John Kamau");
    doc(ofA);
    DocSpec unnamed{QStringLiteral("invoice"), QStringLiteral("sent"), 50};
    unnamed.name = QStringLiteral("JOHN KAMAU");
    doc(unnamed);
    QCOMPARE(vault()->customerBalanceDue(kTenant, a), 1050.0);
    QCOMPARE(vault()->customerBalanceDue(kTenant, b), 50.0);
}

// Customers matched by id, by phone, by name and by both: the one-read form
// for the whole list, the one-customer form and the statement agree, and a
// document carrying both the phone and the name counts once.
void TestCustomerAccounts::balancesDueOfEveryCustomer()
{
    // The expected figures add up as follows. The first customer owes 1000 plus 50, and the second
    // owes the 50 matched by name. Achieng owes 500 less 200 repaid, plus 900 less the 200 already
    // paid, which is 1000. Otieno owes 300 less a credit note of 100.
    const Customer a = customer(QStringLiteral("a"), QStringLiteral("John Kamau"), 0, QString());
    const Customer b = customer(QStringLiteral("b"), QStringLiteral("john kamau "), 0, QString());
    const Customer p = customer(QStringLiteral("p"), QStringLiteral("Achieng"), 500, QStringLiteral("0722000111"));
    const Customer n = customer(QStringLiteral("n"), QStringLiteral("Otieno"), 300, QString());
    const Customer none = customer(QStringLiteral("z"), QStringLiteral("Zawadi"), 0, QStringLiteral("123"));
    DocSpec ofA{QStringLiteral("invoice"), QStringLiteral("sent"), 1000};
    ofA.customerId = a.id;
    ofA.name = a.name;
    doc(ofA);
    DocSpec unnamed{QStringLiteral("invoice"), QStringLiteral("sent"), 50};
    unnamed.name = QStringLiteral("JOHN KAMAU");
    doc(unnamed);
    DocSpec repaid{QStringLiteral("receipt"), QStringLiteral("paid"), 200, -1, QStringLiteral("Cash")};
    repaid.repayment = true;
    repaid.name = QStringLiteral("achieng");
    // Written with the country code and spaces, while the customer's number is stored as
    // 0722000111. The two must come out as the same phone.
    repaid.phone = QStringLiteral("+254 722 000 111");
    doc(repaid);
    DocSpec byPhone{QStringLiteral("invoice"), QStringLiteral("partial"), 900, 200};
    // This name fits no customer here, so the phone alone has to bring the invoice to the account.
    byPhone.name = QStringLiteral("Someone Else");
    byPhone.phone = QStringLiteral("0722 000 111");
    doc(byPhone);
    DocSpec note{QStringLiteral("credit_note"), QStringLiteral("paid"), 100};
    note.name = QStringLiteral("Otieno");
    doc(note);
    // A sale paid at the till and an invoice paid in full leave nothing owed.
    DocSpec tillSale{QStringLiteral("receipt"), QStringLiteral("paid"), 640, -1, QStringLiteral("Cash")};
    tillSale.name = p.name;
    tillSale.phone = p.phone;
    doc(tillSale);
    // No amount_paid is given, so the status alone must make this invoice count as settled.
    DocSpec paidInvoice{QStringLiteral("invoice"), QStringLiteral("paid"), 310};
    paidInvoice.customerId = a.id;
    doc(paidInvoice);
    DocSpec shortPhone{QStringLiteral("invoice"), QStringLiteral("sent"), 70};
    shortPhone.name = QString();
    // Identical to the phone stored for Zawadi, whose expected balance is still 0. Being equal is
    // not enough when the number is this short.
    shortPhone.phone = QStringLiteral("123"); // too short to match anyone
    doc(shortPhone);

    const QMap<QString, double> expected{{a.id, 1050}, {b.id, 50}, {p.id, 1000}, {n.id, 200}, {none.id, 0}};
    // The order of the list is not assumed. Expected balances are looked up by customer id, and
    // results are matched by position to the customers passed in.
    const std::vector<Customer> customers = vault()->listCustomers(kTenant);
    QCOMPARE(customers.size(), std::size_t(5));
    const std::vector<double> owed = vault()->customerBalancesDue(kTenant, customers);
    QCOMPARE(owed.size(), customers.size());
    for (std::size_t i = 0; i < customers.size(); ++i) {
        const Customer &c = customers[i];
        QCOMPARE(owed[i], expected.value(c.id));
        QCOMPARE(vault()->customerBalanceDue(kTenant, c.id), owed[i]);
        double closing = -1;
        vault()->buildCustomerStatement(kTenant, c, nullptr, nullptr, &closing);
        QCOMPARE(closing, owed[i]);
    }
    // Another business's documents are not these customers': only their
    // opening debts remain.
    const std::vector<double> elsewhere = vault()->customerBalancesDue(QStringLiteral("other-tenant"), customers);
    for (std::size_t i = 0; i < customers.size(); ++i)
        QCOMPARE(elsewhere[i], customers[i].opening_debt);
}

// A file written before the account's plain columns were kept: the first
// open builds them, and every balance is what it was.
void TestCustomerAccounts::balancesKeptForOlderDocuments()
{
    const Customer a = customer(QStringLiteral("a"), QStringLiteral("John Kamau"), 400, QStringLiteral("0799111222"));
    DocSpec ofA{QStringLiteral("invoice"), QStringLiteral("partial"), 1000, 300};
    ofA.customerId = a.id;
    doc(ofA);
    DocSpec repaid{QStringLiteral("receipt"), QStringLiteral("paid"), 150, -1, QStringLiteral("Cash")};
    repaid.repayment = true;
    repaid.name = QString();
    repaid.phone = QStringLiteral("0799 111 222");
    doc(repaid);
    DocSpec byName{QStringLiteral("invoice"), QStringLiteral("sent"), 80};
    byName.name = QStringLiteral("john kamau");
    doc(byName);
    const double before = vault()->customerBalanceDue(kTenant, a);
    // 400 brought forward, less 150 repaid, plus the 700 still open on the invoice and the 80
    // matched by name, makes 1030. Each way of matching a document, by id, phone and name, has a
    // share in the sum, so losing one of them on the rebuild would show.
    QCOMPARE(before, 400 - 150 + 700 + 80.0);
    {
        // The block ends the raw connection before the vault is opened again on the same file.
        RawVaultFile raw(dbPath());
        // The markers that say the columns were built are deleted along with the values. With a
        // marker left in place, the next open would have no sign that the emptied columns need
        // filling.
        QVERIFY(raw.exec("UPDATE documents SET customer_id = '', account_phone_key = '', account_name_key = '', "
                         "debt_repayment = 0, account_credit = '', amount_paid = 0;"
                         "DELETE FROM secure_kv WHERE k LIKE 'document_links_built_%';"));
    }
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    QCOMPARE(vault()->customerBalanceDue(kTenant, a), before);
    QCOMPARE(vault()->customerBalancesDue(kTenant, {a}).front(), before);
}

// The note of 300 is recorded as a payment on the invoice and is also a document on the account.
// Counting both would give 1000 less 600. The balance has to be 700.
void TestCustomerAccounts::creditNoteOffsetCountsOnce()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    DocSpec inv{QStringLiteral("invoice"), QStringLiteral("sent"), 1000};
    inv.customerId = c.id;
    doc(inv);
    CustomerCreditNote n;
    n.customer_id = c.id;
    n.qty_returned = 1;
    n.total_credit_amount = 300;
    QString error;
    QVERIFY2(vault()->issueCustomerCreditNote(kTenant, n, &error), qPrintable(error));
    double closing = 0;
    const auto lines = vault()->buildCustomerStatement(kTenant, c, nullptr, nullptr, &closing);
    QCOMPARE(closing, 700.0);
    QCOMPARE(lines.size(), std::size_t(2));
    QCOMPARE(lines[0].credit, 300.0); // the invoice shows what the note paid on it
    QCOMPARE(lines[1].credit, 0.0);   // and the note adds nothing more
}

void TestCustomerAccounts::balanceFollowsChanges()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    const QString id = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 1000});
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 1000.0);
    doc({QStringLiteral("invoice"), QStringLiteral("sent"), 200});
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 1200.0);
    // 600 paid on the first invoice leaves 400 of it, and with the second invoice the customer
    // owes 600.
    QVERIFY(vault()->applyDocumentPayment(kTenant, id, QStringLiteral("Cash"), {}, 600));
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 600.0);
    FinancialDocument voided = stored(id);
    // Voiding takes the invoice away together with the 600 paid on it, so what remains is the 200
    // of the other invoice and not 200 less 600.
    voided.status = QStringLiteral("void");
    QVERIFY(vault()->saveDocument(voided, false));
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 200.0);
    {
        // Deletes the open invoice through a second connection, which leaves just the void one.
        // The vault did not make this change, so the balance comes out as 0 only if it notices
        // changes to the file from outside.
        RawVaultFile raw(dbPath());
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM documents WHERE id <> '%1';").arg(id)));
    }
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 0.0);
}

void TestCustomerAccounts::balanceAfterDeletionHere()
{
    // Documents deleted on the vault's own connection (a reset of the
    // business's transactions) leave the balance too.
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    doc({QStringLiteral("invoice"), QStringLiteral("sent"), 1000});
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 1000.0);
    QString error;
    // The customer is still at hand as a local copy, so the balance can be asked for after the
    // reset. It must not come from figures kept before the documents went.
    QVERIFY2(vault()->resetTenantData(kTenant, QStringLiteral("transactions"), &error), qPrintable(error));
    QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 0.0);
}

void TestCustomerAccounts::creditLimitCheck_data()
{
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("opening");
    QTest::addColumn<double>("invoiced"); // an open invoice naming the customer, 0 for none
    QTest::addColumn<double>("sale");
    QTest::addColumn<bool>("exceeded");
    QTest::addColumn<double>("owed"); // as the check reports it; 0 without a limit
    QTest::addRow("up to the limit") << 1000.0 << 900.0 << 0.0 << 100.0 << false << 900.0;
    // 900 plus 100.01 is one cent over the limit of 1000 and is let through. The next row, two
    // cents over, is not. The pair fixes where the margin ends.
    QTest::addRow("one cent over is within the margin") << 1000.0 << 900.0 << 0.0 << 100.01 << false << 900.0;
    QTest::addRow("two cents over") << 1000.0 << 900.0 << 0.0 << 100.02 << true << 900.0;
    // Opening debt and open invoice add up to 900, and the sale of 150 takes that to 1050. Either
    // debt alone would leave room under the limit.
    QTest::addRow("open invoices count") << 1000.0 << 300.0 << 600.0 << 150.0 << true << 900.0;
    // Without a limit the debt is reported as 0, although the customer owes 1500.
    QTest::addRow("no limit") << 0.0 << 900.0 << 600.0 << 50000.0 << false << 0.0;
    QTest::addRow("a limit below half a cent is none") << 0.004 << 900.0 << 0.0 << 1.0 << false << 0.0;
}

// A credit sale against the customer's limit and debt as stored now.
void TestCustomerAccounts::creditLimitCheck()
{
    QFETCH(double, limit);
    QFETCH(double, opening);
    QFETCH(double, invoiced);
    QFETCH(double, sale);
    QFETCH(bool, exceeded);
    QFETCH(double, owed);
    Customer c = customer(QStringLiteral("c1"), QStringLiteral("Baraka Hardware"), opening);
    // The helper has no parameter for a limit, so the customer is saved a second time with it. The
    // check is given just the id and therefore works from the stored customer.
    c.credit_limit = limit;
    QVERIFY(vault()->saveCustomer(c, false));
    if (invoiced > 0) {
        DocSpec invoice{QStringLiteral("invoice"), QStringLiteral("sent"), invoiced};
        invoice.customerId = c.id;
        doc(invoice);
    }
    const CreditLimitCheck check = vault()->checkCreditLimit(kTenant, c.id, sale);
    QCOMPARE(check.exceeded, exceeded);
    QCOMPARE(check.owed, owed);
    // A limit of half a cent or less is reported as 0, the same as no limit.
    QCOMPARE(check.limit, limit > 0.005 ? limit : 0.0);

    // A customer that is not stored has no limit to pass.
    const CreditLimitCheck unknown = vault()->checkCreditLimit(kTenant, QStringLiteral("c-gone"), sale);
    QVERIFY(!unknown.exceeded);
    QCOMPARE(unknown.limit, 0.0);
}

// The payment of 400 would settle the invoice of 300 and put 100 on the other. If figures read
// during the failed payment were kept, the customer would then be shown as owing 400 and not 800.
void TestCustomerAccounts::balanceAfterRolledBackWrite()
{
    // A debt payment reads the account inside its transaction; when it rolls
    // back, the balance shown afterwards is the stored one.
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    doc({QStringLiteral("invoice"), QStringLiteral("sent"), 300});
    doc({QStringLiteral("invoice"), QStringLiteral("sent"), 500});
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 800.0);
    {
        // The trigger is stored in the database file, so it also acts on writes made through the
        // vault's own connection after this block.
        RawVaultFile raw(dbPath());
        // The customer's sync entry is the payment's last write.
        QVERIFY(raw.exec("CREATE TRIGGER fail_customer_sync BEFORE INSERT ON sync_outbox "
                         "WHEN NEW.entity_type = 'customer' BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QString error;
    QVERIFY(!vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, 400, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 800.0);
}

void TestCustomerAccounts::balancesReadAhead_data()
{
    // In the last column, true means that the sums had to be read again on the thread asking for
    // the balances, because the ones read ahead could not be used.
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<double>("owedByA");
    QTest::addColumn<double>("owedByPhone");
    QTest::addColumn<bool>("readHere");
    QTest::newRow("nothing changed: taken") << Meanwhile::Nothing << 1000.0 << 250.0 << false;
    QTest::newRow("an invoice saved since") << Meanwhile::Invoiced << 1400.0 << 250.0 << true;
    QTest::newRow("a payment since") << Meanwhile::Paid << 400.0 << 250.0 << true;
    // The deletion takes the invoice that was matched by phone, so its 250 are gone while the
    // other customer's 1000 stay.
    QTest::newRow("changed by another connection") << Meanwhile::ChangedElsewhere << 1000.0 << 0.0 << true;
    // No document changes here. The figures read ahead belong to a different business, so they
    // must not be used for this one.
    QTest::newRow("read for another business") << Meanwhile::OtherBusiness << 1000.0 << 250.0 << true;
}

// The grouped figures behind every customer's balance read on a worker while
// the window comes up: the first list of balances takes them when no document
// changed since the reading began, and reads afresh when one did; either way
// each balance is the one the customer's own statement closes on.
void TestCustomerAccounts::balancesReadAhead()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(double, owedByA);
    QFETCH(double, owedByPhone);
    QFETCH(bool, readHere);
    // Only connections opened after the observer is set are traced.
    setStatementObserverForTests(countAccountSumsReads);
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    const Customer a = customer(QStringLiteral("a"), QStringLiteral("John Kamau"), 0, QString());
    const Customer p = customer(QStringLiteral("p"), QStringLiteral("Achieng"), 0, QStringLiteral("0722000111"));
    DocSpec ofA{QStringLiteral("invoice"), QStringLiteral("sent"), 1000};
    ofA.customerId = a.id;
    const QString invoiceOfA = doc(ofA);
    DocSpec byPhone{QStringLiteral("invoice"), QStringLiteral("partial"), 400, 150};
    byPhone.name = QStringLiteral("Someone Else");
    byPhone.phone = QStringLiteral("0722 000 111");
    doc(byPhone);
    // Cleared after the customers and documents are saved, so that sums read during the
    // preparation do not count.
    g_sumsReadHere = 0;
    g_sumsReadElsewhere = 0;

    // The change made below comes after this call. A balance that does not include it shows that
    // outdated figures were used.
    vault()->readBalancesAhead(meanwhile == Meanwhile::OtherBusiness ? QStringLiteral("another-business") : kTenant);
    switch (meanwhile) {
    case Meanwhile::Nothing:
    case Meanwhile::OtherBusiness:
        break;
    case Meanwhile::Invoiced: {
        DocSpec more{QStringLiteral("invoice"), QStringLiteral("sent"), 400};
        more.customerId = a.id;
        doc(more);
        break;
    }
    case Meanwhile::Paid:
        QVERIFY(vault()->applyDocumentPayment(kTenant, invoiceOfA, QStringLiteral("Cash"), {}, 600));
        break;
    case Meanwhile::ChangedElsewhere: {
        RawVaultFile raw(dbPath());
        // The phone invoice is the one document here without a customer id, so this condition
        // picks out that invoice and leaves the other.
        QVERIFY(raw.exec("DELETE FROM documents WHERE customer_id = '';"));
        break;
    }
    }

    const std::vector<Customer> customers = vault()->listCustomers(kTenant);
    const std::vector<double> owed = vault()->customerBalancesDue(kTenant, customers);
    // Removed before the checks, because a failing check returns from the function at once and
    // would leave the observer set for the tests that follow.
    setStatementObserverForTests({});
    QCOMPARE(owed.size(), customers.size());
    // Must hold in each row, including those where the figures are read again. Otherwise a row
    // could pass without any reading ahead having taken place.
    QVERIFY2(g_sumsReadElsewhere > 0, "the figures were not read on a worker");
    QCOMPARE(g_sumsReadHere > 0, readHere);
    for (std::size_t i = 0; i < customers.size(); ++i) {
        QCOMPARE(owed[i], customers[i].id == a.id ? owedByA : owedByPhone);
        double closing = -1;
        vault()->buildCustomerStatement(kTenant, customers[i], nullptr, nullptr, &closing);
        QCOMPARE(closing, owed[i]);
    }
    // The kept figures are current now: there is nothing to read ahead, and
    // a second list reads nothing.
    g_sumsReadHere = 0;
    g_sumsReadElsewhere = 0;
    setStatementObserverForTests(countAccountSumsReads);
    vault()->readBalancesAhead(kTenant);
    QCOMPARE(vault()->customerBalancesDue(kTenant, customers), owed);
    setStatementObserverForTests({});
    // The two counters are added up, so a reading on either thread fails the check.
    QCOMPARE(g_sumsReadHere.load() + g_sumsReadElsewhere.load(), 0);
}

// What a customer owed when the account was opened is a receivable the shop
// collects: booked with the customer, moved when it is changed, and settled
// (never sold again) by a payment on it.
void TestCustomerAccounts::openingDebtIsAReceivable()
{
    // Creates the accounts before the first snapshot, so that the differences below contain
    // postings and nothing else.
    vault()->ensureDefaultChartOfAccounts(kTenant);
    // Takes the balances as they are at the moment of the call. Comparing two neighbouring
    // snapshots shows what the one step between them booked.
    const auto books = [&] { return test::BooksSnapshot::take(*vault(), kTenant); };
    const test::BooksSnapshot opened = books();
    Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), 1000);
    const test::BooksSnapshot owing = books();
    QCOMPARE(test::postingsBetween(opened, owing), (QStringList{"1100 Dr 1000.00", "3000 Cr 1000.00"}));
    QString error;
    QVERIFY2(vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, 400, &error), qPrintable(error));
    const test::BooksSnapshot paid = books();
    // The payment moves 400 from the receivable to cash. No sales account takes part, as the debt
    // was not a sale in these books.
    QCOMPARE(test::postingsBetween(owing, paid), (QStringList{"1000 Dr 400.00", "1100 Cr 400.00"}));
    // The step booked is the change in the opening debt itself, 1200 less 1000, and not the
    // difference from the 600 still owed after the payment.
    c.opening_debt = 1200;
    QVERIFY(vault()->saveCustomer(c, false));
    const test::BooksSnapshot raised = books();
    QCOMPARE(test::postingsBetween(paid, raised), (QStringList{"1100 Dr 200.00", "3000 Cr 200.00"}));
    // Lowering the debt from 1200 to 500 books the 700 the other way round, on the same two
    // accounts.
    c.opening_debt = 500;
    QVERIFY(vault()->saveCustomer(c, false));
    const test::BooksSnapshot lowered = books();
    QCOMPARE(test::postingsBetween(raised, lowered), (QStringList{"1100 Cr 700.00", "3000 Dr 700.00"}));
    // A save that leaves the debt as it was books nothing.
    c.phone = QStringLiteral("0722000111");
    QVERIFY(vault()->saveCustomer(c, false));
    QVERIFY(test::postingsBetween(lowered, books()).isEmpty());
    // The receivable is what the customer owes: 500 less the 400 paid.
    QCOMPARE(lowered.balance(QStringLiteral("1100")), vault()->customerBalanceDue(kTenant, c));
    QCOMPARE(lowered.balance(QStringLiteral("1100")), 100.0);
    QCOMPARE(lowered.balance(QStringLiteral("4000")), 0.0);
    QCOMPARE(lowered.debits, lowered.credits);
}

// A vault kept before opening debts were booked carries them into the books
// on its first open, once.
void TestCustomerAccounts::storedOpeningDebtsBookedOnFirstOpen()
{
    customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), 1000);
    customer(QStringLiteral("c2"), QStringLiteral("Baraka"), 250);
    customer(QStringLiteral("c3"), QStringLiteral("Njeri"));
    // Removes the entries that saving the customers made, and the marker after them, so that the
    // vault looks like one kept before such debts were booked.
    for (const JournalEntry &e : vault()->listJournalEntries(kTenant))
        QVERIFY(vault()->deleteJournalEntry(kTenant, e.id));
    QVERIFY(vault()->deleteSecureValue(QStringLiteral("opening_debts_booked_") + kTenant));
    QCOMPARE(test::BooksSnapshot::take(*vault(), kTenant).balance(QStringLiteral("1100")), 0.0);
    // The first open books the debts and the second must find them booked. Both rounds expect the
    // same 1250, which is 1000 plus 250, and two entries, since the third customer owes nothing.
    // Booking again would double both figures.
    for (int open = 0; open < 2; ++open) {
        m_fresh->recreate();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        const test::BooksSnapshot books = test::BooksSnapshot::take(*vault(), kTenant);
        QCOMPARE(books.balance(QStringLiteral("1100")), 1250.0);
        QCOMPARE(books.balance(QStringLiteral("3000")), 1250.0);
        QCOMPARE(int(vault()->listJournalEntries(kTenant).size()), 2);
    }
}

// Whether a vault kept before opening debts were booked has any to book is
// asked of the stored amounts: debts under a cent and credits brought
// forward leave the vault as it is, a single debt among them is booked.
void TestCustomerAccounts::openingDebtsFoundAtOpen_data()
{
    QTest::addColumn<QList<double>>("openings");
    QTest::addColumn<double>("booked"); // the receivable after the open

    QTest::newRow("none owed") << QList<double>{0, 0} << 0.0;
    QTest::newRow("under a cent and a credit") << QList<double>{0.004, -50} << 0.0;
    // Neither the small amount nor the credit changes the result: the receivable is 30 and not
    // -20, and there is a single entry.
    QTest::newRow("one debt among them") << QList<double>{0.004, -50, 30} << 30.0;
}

void TestCustomerAccounts::openingDebtsFoundAtOpen()
{
    QFETCH(QList<double>, openings);
    // Gives the customers ids c0, c1 and so on, one for each amount in the row.
    for (int i = 0; i < openings.size(); ++i)
        customer(QStringLiteral("c%1").arg(i), QStringLiteral("Customer %1").arg(i), openings.at(i));
    for (const JournalEntry &e : vault()->listJournalEntries(kTenant))
        QVERIFY(vault()->deleteJournalEntry(kTenant, e.id));
    const QString marker = QStringLiteral("opening_debts_booked_") + kTenant;
    QVERIFY(vault()->deleteSecureValue(marker));
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    QFETCH(double, booked);
    QCOMPARE(test::BooksSnapshot::take(*vault(), kTenant).balance(QStringLiteral("1100")), booked);
    QCOMPARE(int(vault()->listJournalEntries(kTenant).size()), booked > 0 ? 1 : 0);
    // The marker is written just when a debt was booked. With nothing to book, the open leaves it
    // empty.
    QCOMPARE(vault()->readSecureValue(marker).isEmpty(), booked == 0);
}

void TestCustomerAccounts::debtPaymentSpreads_data()
{
    QTest::addColumn<double>("opening");
    QTest::addColumn<double>("repaidBefore");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("receipt"); // the new opening-debt receipt, 0 for none
    QTest::addColumn<double>("olderPaid");
    QTest::addColumn<double>("newerPaid");

    // Of the opening 1000, 400 were repaid before, so 600 of the payment go there on a new
    // receipt. The remaining 300 settle the older invoice, and nothing is left for the newer one.
    QTest::newRow("opening first, then the oldest") << 1000.0 << 400.0 << 900.0 << 600.0 << 300.0 << 0.0;
    // The opening debt was already repaid in full, so no receipt is made for it. The 400 go to the
    // invoices, 300 to the older and 100 to the newer.
    QTest::newRow("opening repaid earlier") << 500.0 << 500.0 << 400.0 << 0.0 << 300.0 << 100.0;
    QTest::newRow("no opening debt") << 0.0 << 0.0 << 800.0 << 0.0 << 300.0 << 500.0;
}

void TestCustomerAccounts::debtPaymentSpreads()
{
    QFETCH(double, opening);
    QFETCH(double, repaidBefore);
    QFETCH(double, amount);
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), opening);
    if (repaidBefore > 0) {
        DocSpec r{QStringLiteral("receipt"), QStringLiteral("paid"), repaidBefore};
        r.customerId = c.id;
        r.repayment = true;
        doc(r);
        DocSpec voided = r;
        voided.status = QStringLiteral("void");
        doc(voided); // a void repayment does not count as repaid
    }
    const QString older = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 300});
    const QString newer = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 500});
    // The earlier repayment and its void copy are receipts too, so the test counts from here and
    // not from zero.
    const int receiptsBefore = int(vault()->listDocuments(kTenant, QStringLiteral("receipt")).size());
    QString error;
    // The payment method is left empty on purpose. The receipt checked below must then say Cash.
    QVERIFY2(vault()->recordDebtPayment(kTenant, c, QString(), QStringLiteral("REF1"), amount, &error),
             qPrintable(error));
    const auto receipts = vault()->listDocuments(kTenant, QStringLiteral("receipt"));
    QFETCH(double, receipt);
    QCOMPARE(int(receipts.size()), receiptsBefore + (receipt > 0 ? 1 : 0));
    if (receipt > 0) {
        // Relies on the list giving the newest receipt first, ahead of the earlier repayments
        // dated in January 2026.
        const FinancialDocument &r = receipts.front();
        QCOMPARE(r.grand_total, receipt);
        QCOMPARE(r.payment_method, QStringLiteral("Cash"));
        QCOMPARE(r.notes, QStringLiteral("Opening Debt ('Deni') Repayment"));
        // The two metadata keys let later calls recognise the receipt as a repayment of this
        // customer's opening debt. Without them it would look like an ordinary sale paid in cash.
        const QJsonObject meta = QJsonDocument::fromJson(r.metadata.toUtf8()).object();
        QCOMPARE(meta.value(QLatin1String("is_debt_repayment")).toBool(), true);
        QCOMPARE(meta.value(QLatin1String("customer_id")).toString(), c.id);
    }
    QTEST(stored(older).amountPaid(), "olderPaid");
    QTEST(stored(newer).amountPaid(), "newerPaid");
}

void TestCustomerAccounts::debtPaymentPoints_data()
{
    // Points come with a purchase; paying off what it left owing earns none,
    // whatever the spend per point.
    QTest::addColumn<QString>("setting");
    // The amounts stay below the debt of 1000, so each payment is accepted and the points are the
    // question left to answer.
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("points");
    QTest::newRow("default, 100") << QString() << 100.0 << 0;
    QTest::newRow("default, 250") << QString() << 250.0 << 0;
    QTest::newRow("zero setting") << QStringLiteral("0") << 250.0 << 0;
    QTest::newRow("text setting") << QStringLiteral("lots") << 40.0 << 0;
}

void TestCustomerAccounts::debtPaymentPoints()
{
    QFETCH(QString, setting);
    QFETCH(double, amount);
    // An empty setting is not written at all, which tests the default and not a stored empty text.
    if (!setting.isEmpty())
        QVERIFY(vault()->writeSecureValue(QStringLiteral("loyalty_spend_per_point"), setting));
    Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), 1000);
    c.loyalty_points = 7; // earned on earlier purchases, kept
    QVERIFY(vault()->saveCustomer(c, false));
    QVERIFY(vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, amount));
    Customer after;
    QVERIFY(vault()->findCustomerById(kTenant, c.id, &after));
    QFETCH(int, points);
    // The 7 points from before must survive, so the check catches points being added as well as
    // the customer being saved back with none.
    QCOMPARE(after.loyalty_points, 7 + points);
    QCOMPARE(vault()->customerBalanceDue(kTenant, after), 1000 - amount);
}

void TestCustomerAccounts::debtPaymentRefusals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("customerId");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << 0.0 << QStringLiteral("c1") << QStringLiteral("Enter a payment amount above 0.");
    QTest::newRow("unknown customer")
        << 100.0 << QStringLiteral("nobody") << QStringLiteral("The customer was not found.");
    // The customer owes 1000 from the opening and 300 on an invoice. A payment one cent above the
    // sum of 1300 is already refused, and the message gives both figures.
    QTest::newRow("more than owed") << 1300.01 << QStringLiteral("c1")
                                    << QStringLiteral("The payment of KES 1300.01 is more than the balance "
                                                      "due of KES 1300.00; nothing was recorded.");
}

void TestCustomerAccounts::debtPaymentRefusals()
{
    QFETCH(double, amount);
    QFETCH(QString, customerId);
    Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), 1000);
    const QString inv = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 300});
    // Changed after the customer and the invoice were stored. In the row with an unknown id, the
    // rest of the object still fits a real customer, so the refusal has to come from looking up
    // the id.
    c.id = customerId;
    QString error;
    QVERIFY(!vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, amount, &error));
    QTEST(error, "message");
    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("receipt")).empty());
    // Together with the empty list of receipts, this covers both places a payment can go: the
    // opening debt and the invoices.
    QCOMPARE(stored(inv).amountPaid(), 0.0);
}

void TestCustomerAccounts::debtPaymentSkipsQuotes()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    const QString quote = doc({QStringLiteral("quote"), QStringLiteral("sent"), 900});
    const QString proforma = doc({QStringLiteral("proforma_invoice"), QStringLiteral("sent"), 900});
    const QString inv = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 300});
    QString error;
    // The quote and the proforma would leave room for 500 if they counted as debts. The message
    // must name 300, the amount of the one real invoice.
    QVERIFY(!vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, 500, &error));
    QVERIFY(error.contains(QStringLiteral("KES 300.00")));
    QVERIFY(vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, 300, &error));
    QCOMPARE(stored(inv).status, QStringLiteral("paid"));
    QCOMPARE(stored(quote).amountPaid(), 0.0);
    QCOMPARE(stored(proforma).amountPaid(), 0.0);
}

void TestCustomerAccounts::debtPaymentRollsBackWhole()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), 200);
    // With 200 from the opening debt and 300 on this invoice, the payment of 500 below settles the
    // account exactly and touches both parts.
    const QString inv = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 300});
    const int outbox = int(vault()->listOutbox(kTenant, false).size());
    {
        RawVaultFile raw(dbPath());
        // The trigger stops updates of documents and lets inserts through. The receipt for the
        // opening debt can therefore be written before the payment on the invoice fails, and
        // rolling back has to remove that receipt again.
        QVERIFY(raw.exec("CREATE TRIGGER fail_pay BEFORE UPDATE ON documents "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    QString error;
    QVERIFY(!vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, 500, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("receipt")).empty());
    QCOMPARE(stored(inv).amountPaid(), 0.0);
    Customer after;
    QVERIFY(vault()->findCustomerById(kTenant, c.id, &after));
    QCOMPARE(after.loyalty_points, 0);
    QCOMPARE(int(vault()->listOutbox(kTenant, false).size()), outbox);
    // The opening 200 and the invoice of 300 are both owed again.
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 500.0);
}

void TestCustomerAccounts::creditNoteAmounts_data()
{
    QTest::addColumn<QString>("itemId");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("expected"); // 0: refused
    QTest::addColumn<QString>("message");
    // With no price and no total, the product's price of 150 is used for the two pieces. The next
    // row shows the opposite case: a total given without any product.
    QTest::newRow("price from the product")
        << QStringLiteral("p1") << 2.0 << 0.0 << 0.0 << 300.0 << QString();
    QTest::newRow("given total") << QString() << 1.0 << 0.0 << 90.0 << 90.0 << QString();
    // Without a product there is no price to fall back on, so the total stays at 0 and the note is
    // refused.
    QTest::newRow("nothing to credit") << QString() << 1.0 << 0.0 << 0.0 << 0.0
                                       << QStringLiteral("Credit Note amount must be greater than zero.");
    // A total of 10 is given, but a quantity of 0 is refused before the total can count.
    QTest::newRow("no quantity") << QStringLiteral("p1") << 0.0 << 10.0 << 10.0 << 0.0
                                 << QStringLiteral("Enter a positive return / credit quantity.");
}

void TestCustomerAccounts::creditNoteAmounts()
{
    QFETCH(QString, itemId);
    QFETCH(double, expected);
    product(QStringLiteral("p1"), 5);
    CustomerCreditNote n;
    n.item_id = itemId;
    QFETCH(double, qty);
    QFETCH(double, unitPrice);
    QFETCH(double, total);
    n.qty_returned = qty;
    n.unit_price = unitPrice;
    n.total_credit_amount = total;
    n.restock_inventory = false;
    QString error;
    const bool ok = vault()->issueCustomerCreditNote(kTenant, n, &error);
    // An expected amount of 0 marks a row that must be refused, so this one column decides both
    // the outcome and the path taken below.
    QCOMPARE(ok, expected > 0);
    if (!ok) {
        QTEST(error, "message");
        QVERIFY(vault()->loadCustomerCreditNotes(kTenant).empty());
        QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
        QCOMPARE(stock(QStringLiteral("p1")), 5.0);
        return;
    }
    QCOMPARE(n.total_credit_amount, expected);
    // The note names no customer, so a general name is filled in.
    QCOMPARE(n.customer_name, QStringLiteral("Account Customer"));
    const FinancialDocument d = stored(n.doc_id);
    QCOMPARE(d.doc_type, QStringLiteral("credit_note"));
    QCOMPARE(d.grand_total, expected);
    QCOMPARE(d.line_items.size(), 1);
    // The line adds up to the total the note carries.
    const DocumentLineItem &l = d.line_items.front();
    // The tax rate is part of the product, so the line's price may be stored without tax. Leaving
    // the tax out would make the line disagree with the note's total.
    QCOMPARE(l.qty * l.unit_price * (1 + l.tax_rate / 100), expected);
    QVERIFY(!n.journal_number.isEmpty());
}

void TestCustomerAccounts::creditNoteRestock_data()
{
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<bool>("restock");
    QTest::addColumn<double>("after");
    QTest::newRow("restocked") << true << true << 7.0;
    QTest::newRow("not asked") << true << false << 5.0;
    // Restocking is asked for, but stock is not kept for this product, so its quantity stays at 5.
    QTest::newRow("untracked") << false << true << 5.0;
}

void TestCustomerAccounts::creditNoteRestock()
{
    QFETCH(bool, tracked);
    QFETCH(bool, restock);
    product(QStringLiteral("p1"), 5, tracked);
    CustomerCreditNote n;
    n.item_id = QStringLiteral("p1");
    // No price is set, so the note takes its amount from the product. That keeps the rows about
    // the stock alone.
    n.qty_returned = 2;
    n.restock_inventory = restock;
    QVERIFY(vault()->issueCustomerCreditNote(kTenant, n));
    QTEST(stock(QStringLiteral("p1")), "after");
    // The note did not state a unit. It is filled in from the product, also when nothing is
    // restocked.
    QCOMPARE(n.unit, QStringLiteral("pcs"));
}

void TestCustomerAccounts::creditNoteNumbering()
{
    for (int i = 1; i <= 2; ++i) {
        CustomerCreditNote n;
        n.qty_returned = 1;
        n.total_credit_amount = 10;
        QVERIFY(vault()->issueCustomerCreditNote(kTenant, n));
        // The first note is CRN-0001 and the next one follows on, with the number padded to four
        // digits.
        QCOMPARE(n.credit_note_number, QStringLiteral("CRN-%1").arg(i, 4, 10, QLatin1Char('0')));
    }
    // The list gives the newest note first.
    QCOMPARE(vault()->loadCustomerCreditNotes(kTenant).front().credit_note_number,
             QStringLiteral("CRN-0002"));
}

void TestCustomerAccounts::creditNoteWallet()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    // The wallet is stored as 20 below zero before the note. Crediting 300 must give 300 and not
    // 280, so a negative wallet counts as empty.
    QVERIFY(vault()->writeSecureValue(QStringLiteral("customer_wallets_") + kTenant,
                                      QStringLiteral("{\"c1\":-20}")));
    const QString inv = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 1000});
    CustomerCreditNote n;
    // The note carries a name and no id. It is matched without regard to case or outer spaces, and
    // the id found is written back into the note.
    n.customer_name = QStringLiteral(" wanjiru ");
    n.qty_returned = 1;
    n.total_credit_amount = 300;
    n.settlement_mode = QStringLiteral("credit_wallet");
    QVERIFY(vault()->issueCustomerCreditNote(kTenant, n));
    QCOMPARE(n.customer_id, c.id);
    QCOMPARE(vault()->customerWalletBalance(kTenant, c.id), 300.0);
    const auto ledger = vault()->loadCustomerWalletLedger(kTenant, c.id);
    QCOMPARE(ledger.size(), std::size_t(1));
    QCOMPARE(ledger.front().amount, 300.0);
    // The balance kept on the ledger entry must agree with the wallet itself, which also left the
    // negative amount out.
    QCOMPARE(ledger.front().balance_after, 300.0);
    QCOMPARE(ledger.front().doc_number, n.credit_note_number);
    // The credit lives in the wallet: the account still owes the invoice.
    QCOMPARE(stored(inv).amountPaid(), 0.0);
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 1000.0);
}

// The note of 500 names no invoice, so it settles the oldest one, and that takes 200. The other
// 300 are not spread over the newer invoice. They lower the account as a whole: 200, 400 and the
// debit note of 100 make 700, less 500 leaves 200.
void TestCustomerAccounts::creditNoteOffsetOldest()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    const QString older = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 200});
    const QString newer = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 400});
    doc({QStringLiteral("debit_note"), QStringLiteral("sent"), 100});
    CustomerCreditNote n;
    n.customer_id = c.id;
    n.qty_returned = 1;
    n.total_credit_amount = 500;
    QVERIFY(vault()->issueCustomerCreditNote(kTenant, n));
    QCOMPARE(stored(older).status, QStringLiteral("paid"));
    QCOMPARE(stored(newer).amountPaid(), 0.0);
    // The note is given the number of the invoice it was applied to, though the caller left that
    // field empty.
    QCOMPARE(n.linked_invoice_number, stored(older).doc_number);
    // What the note did not apply stays as credit on the account.
    QCOMPARE(vault()->customerBalanceDue(kTenant, c), 200.0);
}

void TestCustomerAccounts::creditNoteLinkedInvoice()
{
    // 350 of this invoice are open, less than the note's 500. The amount paid must stop at the
    // invoice's total of 1000 and not reach 1150.
    const QString inv = doc({QStringLiteral("invoice"), QStringLiteral("partial"), 1000, 650});
    // doc() numbers documents by its own pattern, so the invoice is saved again under a number
    // with letters. The note can then name it in another letter case.
    FinancialDocument d = stored(inv);
    d.doc_number = QStringLiteral("INV-LINK-7");
    QVERIFY(vault()->saveDocument(d, false));
    CustomerCreditNote n;
    n.linked_invoice_number = QStringLiteral("inv-link-7");
    n.qty_returned = 1;
    n.total_credit_amount = 500;
    QVERIFY(vault()->issueCustomerCreditNote(kTenant, n));
    QCOMPARE(stored(inv).amountPaid(), 1000.0);
    QCOMPARE(stored(inv).status, QStringLiteral("paid"));
}

void TestCustomerAccounts::creditNoteVariantRefused()
{
    ProductVariant v;
    v.id = QStringLiteral("v1");
    v.name = QStringLiteral("Red");
    v.stock_qty = 3;
    product(QStringLiteral("shirt"), 3, true, 150, {v});
    // The product has a variant, but the note names none and links no invoice. Nothing says which
    // variant came back, so the note is refused and no part of it is stored.
    CustomerCreditNote n;
    n.item_id = QStringLiteral("shirt");
    n.qty_returned = 1;
    QString error;
    QVERIFY(!vault()->issueCustomerCreditNote(kTenant, n, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(vault()->loadCustomerCreditNotes(kTenant).empty());
    QVERIFY(vault()->listDocuments(kTenant, QString()).empty());
}

void TestCustomerAccounts::creditNoteRestocksVariant_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("from the invoice's line") << false;
    QTest::newRow("named on the note") << true;
}

// A credit note for a product with variants restocks the variant the
// invoice's line sold (or the one the note names) and names it on its line.
void TestCustomerAccounts::creditNoteRestocksVariant()
{
    QFETCH(bool, named);
    ProductVariant red, blue;
    red.id = QStringLiteral("v-red");
    red.name = QStringLiteral("Red");
    red.stock_qty = 3;
    blue.id = QStringLiteral("v-blue");
    blue.name = QStringLiteral("Blue");
    blue.stock_qty = 5;
    // The product's stock of 8 is the sum of its variants, 3 red and 5 blue.
    product(QStringLiteral("shirt"), 8, true, 150, {red, blue});
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    FinancialDocument inv;
    inv.id = VaultCore::newUuid();
    inv.tenant_id = kTenant;
    inv.doc_type = QStringLiteral("invoice");
    inv.status = QStringLiteral("sent");
    inv.doc_number = QStringLiteral("INV-202601-0001");
    inv.currency = QStringLiteral("KES");
    inv.customer_name = c.name;
    DocumentLineItem line;
    line.item_id = QStringLiteral("shirt");
    // Records which variant was sold. In the row where the note names none, this line is where the
    // returned variant comes from.
    line.variant_id = QStringLiteral("v-blue");
    line.name = QStringLiteral("shirt (Blue)");
    line.qty = 2;
    line.unit_price = 150;
    inv.line_items = {line};
    inv.subtotal = inv.grand_total = 300;
    inv.metadata = QStringLiteral("{\"customer_id\":\"c1\"}");
    QVERIFY(vault()->saveDocument(inv, false));

    CustomerCreditNote n;
    n.customer_id = c.id;
    n.item_id = QStringLiteral("shirt");
    n.linked_invoice_number = inv.doc_number;
    // Names a different variant from the one on the invoice's line, so the row shows that the
    // note's own choice wins.
    if (named) n.variant_id = QStringLiteral("v-red");
    n.qty_returned = 1;
    QString error;
    QVERIFY2(vault()->issueCustomerCreditNote(kTenant, n, &error), qPrintable(error));
    const QString returned = named ? QStringLiteral("v-red") : QStringLiteral("v-blue");
    QCOMPARE(n.variant_id, returned);
    for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false)) {
        if (i.id != QLatin1String("shirt")) continue;
        // The issued invoice took 2 blue shirts; the note brings one back.
        QCOMPARE(i.stock_qty, 7.0);
        // Selling 2 of 5 blue left 3, the same as the red. Whichever variant comes back therefore
        // has 4 and the other 3, and one expression serves both rows.
        for (const ProductVariant &v : i.variants)
            QCOMPARE(v.stock_qty, v.id == returned ? 4.0 : 3.0);
    }
    const FinancialDocument note = stored(n.doc_id);
    QCOMPARE(note.line_items.size(), 1);
    QCOMPARE(note.line_items.front().variant_id, returned);
    // The variant must also be kept on the stored note, and not just in the caller's copy and on
    // the document.
    QCOMPARE(vault()->loadCustomerCreditNotes(kTenant).front().variant_id, returned);
}

// The balance a debt payment is held to is the one the customer is shown:
// credit a note left on the account counts.
void TestCustomerAccounts::debtPaymentCountsCreditNoteCredit()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"), 1000);
    CustomerCreditNote n;
    n.customer_id = c.id;
    n.qty_returned = 1;
    n.total_credit_amount = 300;
    QString error;
    QVERIFY2(vault()->issueCustomerCreditNote(kTenant, n, &error), qPrintable(error));
    // There is no invoice to offset, so the 300 stay on the account as credit against the opening
    // 1000.
    QCOMPARE(vault()->customerBalanceDue(kTenant, c.id), 700.0);
    // The opening debt alone would take this payment in full. It is refused because the credit has
    // brought the balance down to 700.
    QVERIFY(!vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, 1000, &error));
    QCOMPARE(error, QStringLiteral("The payment of KES 1000.00 is more than the balance due of KES 700.00; "
                                   "nothing was recorded."));
    QVERIFY(!vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, 700.01, &error));
    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("receipt")).empty());
    // The exact balance is accepted after 700.01 was refused, so the check is held to the cent.
    QVERIFY2(vault()->recordDebtPayment(kTenant, c, QStringLiteral("Cash"), {}, 700, &error), qPrintable(error));
    QCOMPARE(vault()->customerBalanceDue(kTenant, c.id), 0.0);
}

void TestCustomerAccounts::creditNoteRollsBackWhole()
{
    const Customer c = customer(QStringLiteral("c1"), QStringLiteral("Wanjiru"));
    const QString inv = doc({QStringLiteral("invoice"), QStringLiteral("sent"), 1000});
    product(QStringLiteral("p1"), 5);
    const int outbox = int(vault()->listOutbox(kTenant, false).size());
    {
        RawVaultFile raw(dbPath());
        // Failing at the journal puts the error in the middle of the work, so the document, stock,
        // invoice payment and sync entries are all checked for remains.
        QVERIFY(raw.exec("CREATE TRIGGER fail_journal BEFORE INSERT ON journal_entries "
                         "BEGIN SELECT RAISE(ABORT, 'forced failure'); END;"));
    }
    CustomerCreditNote n;
    n.customer_id = c.id;
    n.item_id = QStringLiteral("p1");
    // With the product's price of 150 the note is worth 300, enough to show up on the invoice if
    // the offset were not undone.
    n.qty_returned = 2;
    QString error;
    QVERIFY(!vault()->issueCustomerCreditNote(kTenant, n, &error));
    QVERIFY(!error.isEmpty());
    // The caller's own note must stay without a number as well. Rolling back the database does not
    // reset an object in memory, so a number set too early would remain here.
    QVERIFY(n.credit_note_number.isEmpty());
    QCOMPARE(stock(QStringLiteral("p1")), 5.0);
    QCOMPARE(stored(inv).amountPaid(), 0.0);
    QVERIFY(vault()->loadCustomerCreditNotes(kTenant).empty());
    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("credit_note")).empty());
    QCOMPARE(int(vault()->listOutbox(kTenant, false).size()), outbox);
}

QTEST_GUILESS_MAIN(TestCustomerAccounts)
#include "tst_customeraccounts.moc"
