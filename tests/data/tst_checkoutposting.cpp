// A till sale completed with what it draws: the wallet and the voucher move in
// the sale's own transaction, so a draw that fails leaves no sale, no stock
// moved and no points; a voucher gives up only what it took off the sale; and
// the checkout's reads: a customer's debt, a sale by number, the shapes of an
// M-Pesa number and code, and a manager's approval by PIN.
#include "FreshVault.h"
#include "RawVaultFile.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/sales/PaymentCodes.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/SalesModules.h"
#include "records/StaffRecords.h"
#include "records/access/StaffRole.h"
#include "vault/BusinessScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;
using solvanta::test::SqliteProbe;

namespace {

// Tenant of the fixtures and of nearly all calls below. The tests that need a second business name
// it literally as other-tenant.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

} // namespace

// Each test, and each row of a test with data, starts from the same fixture: ten untaxed lamps at
// 500 and one customer who already owes 250. The amounts expected throughout follow from these
// numbers, so changing the fixture means reworking them.
class TestCheckoutPosting : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // Asked for anew at each use instead of being kept in a member, because init() builds a new
    // vault for every run and a stored pointer would outlive the old one.
    VaultDatabase *vault() { return m_fresh->get(); }
    // The test's own copy of the product. A sale lowers the stock in the vault and not here, so
    // stock() reads the vault, and saving this copy again resets the stock to whatever it holds.
    InventoryItem m_lamp;

    // Reads the vault's file through a separate reader, so it sees what was stored and not what
    // the vault object may hold. A result that is not a number counts as 0.
    int count(const QString &sql)
    {
        RawVaultFile raw(m_fresh->path(QString::fromLatin1(kVaultDatabaseFileName)));
        return raw.value(sql).toInt();
    }
    double stock()
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == m_lamp.id) return i.stock_qty;
        // A missing lamp gives -1, which no test expects, so it can't be mistaken for a lamp that
        // has sold out.
        return -1;
    }
    // Carries no number and no total: completing the sale fills in the document number, which is
    // why tests read doc.doc_number afterwards. What ties a sale to a customer account is
    // customer_id in the metadata; the name set here is the same for every sale.
    FinancialDocument sale(const QString &method, const QJsonObject &meta = QJsonObject())
    {
        FinancialDocument d;
        d.tenant_id = kTenant;
        d.currency = QStringLiteral("KES");
        d.customer_name = QStringLiteral("Amani");
        d.payment_method = method;
        if (!meta.isEmpty())
            d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
        return d;
    }
    // One line of lamps at 500 each without tax, so cart(2) makes a sale of 1,000 and cart(10) one
    // of 5,000 that takes the whole stock.
    std::vector<CartLine> cart(double qty = 1)
    {
        CartLine l;
        l.item = m_lamp;
        l.qty = qty;
        return {l};
    }

private slots:
    // Qt Test runs this before each test and each data row. If a check in here fails, the test
    // itself is not run, so no test has to cope with a half-built fixture.
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_lamp.id = QStringLiteral("p-lamp");
        m_lamp.tenant_id = kTenant;
        m_lamp.name = QStringLiteral("Desk Lamp");
        m_lamp.unit_price = 500;
        m_lamp.stock_qty = 10;
        // Tax is turned off so that the total of a sale is simply 500 times the quantity.
        m_lamp.is_taxable = false;
        m_lamp.tax_rate = 0;
        QVERIFY(vault()->saveInventoryItem(m_lamp, false));
        Customer c;
        c.id = QStringLiteral("c-amani");
        c.tenant_id = kTenant;
        c.name = QStringLiteral("Amani");
        c.phone = QStringLiteral("0711222333");
        // The opening debt counts towards what the customer owes, and so towards the credit limit,
        // before any sale has been made.
        c.opening_debt = 250;
        QVERIFY(vault()->saveCustomer(c, false));
    }
    // Also runs after a test that failed, so the vault of one test is gone before the next one is
    // built.
    void cleanup() { m_fresh.reset(); }

    void walletDrawnWithTheSale_data()
    {
        QTest::addColumn<double>("topUp");
        QTest::addColumn<bool>("refuseWrite");
        QTest::addColumn<bool>("posted");
        // A sale costs 500. From 800 it leaves 300 in the wallet; 300 is too little; and the last
        // row has money enough, so there the refused write is the one reason for the sale to fail.
        QTest::addRow("enough") << 800.0 << false << true;
        QTest::addRow("short") << 300.0 << false << false;
        QTest::addRow("wallet write refused") << 800.0 << true << false;
    }
    void walletDrawnWithTheSale()
    {
        QFETCH(double, topUp);
        QFETCH(bool, refuseWrite);
        QFETCH(bool, posted);
        // The top-up has to come before the trigger below, which would refuse this write to the
        // wallet too.
        QVERIFY(vault()->topUpCustomerWallet(kTenant, QStringLiteral("c-amani"), QStringLiteral("Cash"),
                                             QString(), nullptr, topUp));
        // Counted after the top-up and compared as a difference, so the check concerns the sale
        // alone, whatever documents exist already.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM documents;"));
        SqliteProbe probe(vault()->databasePath());
        // Makes every update of secure_kv abort. The wallet draw then fails in the middle of the
        // sale, and the document and the stock movement have to be rolled back with it.
        if (refuseWrite)
            QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse_kv BEFORE UPDATE ON secure_kv "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END;")));
        FinancialDocument doc = sale(QStringLiteral("Wallet"), {{"customer_id", "c-amani"}});
        CheckoutDraws draws;
        // This, and not the payment method, names the wallet to draw from. No amount is given: the
        // draw is the total of the sale.
        draws.walletCustomerId = QStringLiteral("c-amani");
        QString error;
        QCOMPARE(vault()->completeTillSale(doc, cart(), draws, &error), posted);
        // The trigger is dropped before the results are read, so that nothing in the checks below
        // can be refused by it.
        if (refuseWrite) QVERIFY(probe.exec(QStringLiteral("DROP TRIGGER refuse_kv;")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM documents;")) - before, posted ? 1 : 0);
        QCOMPARE(stock(), posted ? 9.0 : 10.0);
        // With 800 paid in and a sale of 500, 300 is left. A refused sale leaves the full top-up
        // in place.
        QCOMPARE(vault()->customerWalletBalance(kTenant, QStringLiteral("c-amani")),
                 posted ? topUp - 500 : topUp);
        if (!posted) QVERIFY(!error.isEmpty());
    }

    void voucherGivesUpWhatItTookOff()
    {
        PromoVoucherRule gift;
        gift.rule_type = QStringLiteral("gift_voucher");
        gift.code = QStringLiteral("GIFT-500");
        gift.value = 500;
        QVERIFY(vault()->savePromoVoucherRule(kTenant, gift));
        FinancialDocument doc =
            sale(QStringLiteral("Cash"), {{"promo_discount_amt", 300}, {"promo_code", "GIFT-500"}});
        CheckoutDraws draws;
        // Lower case on purpose: the voucher was saved as GIFT-500, and the code has to be found
        // whatever its letter case.
        draws.voucherCode = QStringLiteral("gift-500");
        // Differs from the 300 in the metadata so the test can tell which figure counts. The
        // voucher goes from 500 to 230, so it gave up the 270 stated here; the 300 would have left
        // 200.
        draws.voucherDiscount = 270;
        QVERIFY(vault()->completeTillSale(doc, cart(), draws));
        QCOMPARE(vault()->loadPromoVoucherRules(kTenant).front().remaining_balance, 230.0);
        // Asking more of the voucher than it has left refuses the sale whole.
        FinancialDocument again = sale(QStringLiteral("Cash"));
        draws.voucherDiscount = 400;
        QString error;
        QVERIFY(!vault()->completeTillSale(again, cart(), draws, &error));
        QVERIFY(error.contains(QStringLiteral("GIFT-500")));
        QCOMPARE(vault()->loadPromoVoucherRules(kTenant).front().remaining_balance, 230.0);
        // Still 9 from the first sale: asking for 400 when 230 was left moved neither the voucher
        // nor a second lamp.
        QCOMPARE(stock(), 9.0);
    }

    // A manager who may approve at the till, and the vault's approval by
    // that manager's PIN for `eventType` on `subject` up to `amount`.
    CheckoutApproval issuedApproval(const QString &eventType, const QString &subject, double amount)
    {
        // The fixed id means that a test calling this twice saves the same manager again and does
        // not add a second one.
        StaffMember m;
        m.id = QStringLiteral("m-approver");
        m.tenant_id = kTenant;
        m.name = QStringLiteral("Wanjiru");
        m.employee_id = QStringLiteral("EMP-0009");
        m.role_id = QStringLiteral("manager");
        m.role_name = QStringLiteral("manager");
        m.login_pin_hash = VaultDatabase::hashStaffPin(QStringLiteral("4321"));
        // QVERIFY leaves the enclosing function with a bare return, which does not compile in a
        // function that returns a value. The lambda called on the spot gives it a void function to
        // return from. A failure is recorded, but this helper then carries on.
        [&] { QVERIFY(vault()->saveStaffMember(m, false)); }();
        // The caller states what is to be approved: the kind of event, the subject and the highest
        // amount. The vault completes the record when the PIN is accepted, and without that step
        // the same three fields approve nothing.
        CheckoutApproval a;
        a.eventType = eventType;
        a.subject = subject;
        a.amount = amount;
        QString error;
        const bool granted =
            vault()->verifyManagerApproval(kTenant, m.id, QStringLiteral("4321"), QStringLiteral("customers.directory"),
                                           QStringLiteral("Approved at the till"), &error, &a);
        [&] { QVERIFY2(granted, qPrintable(error)); }();
        return a;
    }
    int auditedOn(const QString &eventType, const QString &docNumber)
    {
        int n = 0;
        // An event counts when its type fits and its summary contains the document number, so the
        // number must have been put into the summary by then. The 200 caps how many events are
        // looked at, far more than a test here creates.
        for (const SecurityAuditEvent &e : vault()->listSecurityAuditEvents(kTenant, 200))
            n += e.event_type == eventType && e.summary.contains(docNumber) ? 1 : 0;
        return n;
    }
    void limitAmani(double limit)
    {
        Customer c;
        // The customer is loaded first and then saved with one field changed. Building a new
        // record would lose the opening debt of 250 that the expected balances include.
        QVERIFY(vault()->findCustomerById(kTenant, QStringLiteral("c-amani"), &c));
        c.credit_limit = limit;
        QVERIFY(vault()->saveCustomer(c, false));
    }

    // Credit past the limit posts only with an approval the vault issued for
    // that customer and at least that amount, spent once and audited with
    // the sale; whoever calls, with or without the till page.
    void creditOverLimitNeedsIssuedApproval_data()
    {
        // Each word selects a way of building the approval in the test below. A word not handled
        // there falls through to the approval filled in by hand, so a new row needs its own
        // branch.
        QTest::addColumn<QString>("given"); // none, handmade, forged, other customer, smaller, issued
        QTest::addColumn<bool>("posted");
        QTest::addRow("no approval") << "none" << false;
        QTest::addRow("filled in by hand") << "handmade" << false;
        QTest::addRow("made-up token") << "forged" << false;
        QTest::addRow("for another customer") << "other customer" << false;
        QTest::addRow("for a smaller amount") << "smaller" << false;
        QTest::addRow("issued by the vault") << "issued" << true;
    }
    void creditOverLimitNeedsIssuedApproval()
    {
        QFETCH(QString, given);
        QFETCH(bool, posted);
        // The customer owes 250 already, so with a limit of 100 any further credit is over it, and
        // the approval alone decides whether the sale posts.
        limitAmani(100);
        CheckoutDraws draws;
        CheckoutApproval a;
        // Every field filled in here fits the sale: event, customer and the full 5,000. The
        // handmade row therefore fails because the vault did not issue the approval, not because
        // of a wrong detail.
        a.eventType = QStringLiteral("credit_limit_override");
        a.subject = QStringLiteral("c-amani");
        a.amount = 5000;
        a.actorName = QStringLiteral("Wanjiru");
        a.summary = QStringLiteral("Over-limit credit on sale %1, approved by Wanjiru");
        if (given == QLatin1String("forged")) a.token = QStringLiteral("00ff00ff00ff00ff00ff00ff00ff00ff");
        // Replaces the record made by hand with one really issued, but for a customer other than
        // the one on the sale. The subject has to match, not just the token.
        if (given == QLatin1String("other customer"))
            a = issuedApproval(a.eventType, QStringLiteral("c-other"), 5000);
        // One shilling short of the sale of 5,000. The amount is held against the sale and not
        // against the whole debt, since 5,000 is enough in the next row although the customer ends
        // up owing 5,250.
        if (given == QLatin1String("smaller")) a = issuedApproval(a.eventType, QStringLiteral("c-amani"), 4999);
        if (given == QLatin1String("issued")) a = issuedApproval(a.eventType, QStringLiteral("c-amani"), 5000);
        if (given != QLatin1String("none")) draws.approvals.push_back(a);
        FinancialDocument doc = sale(QStringLiteral("Credit"), {{"customer_id", "c-amani"}});
        QString error;
        QCOMPARE(vault()->completeTillSale(doc, cart(10), draws, &error), posted);
        if (!posted) {
            // The whole message is compared, so its figures are checked too: the debt before the
            // sale, the total of the sale and the limit. A change to the wording or the number
            // format has to be made here as well.
            QCOMPARE(error, QStringLiteral("Amani owes KES 250.00 and this sale of KES 5000.00 goes past the "
                                           "credit limit of KES 100.00; a manager's approval is needed. The "
                                           "sale was not saved."));
            QCOMPARE(vault()->listDocuments(kTenant, QString()).size(), std::size_t(0));
            QCOMPARE(stock(), 10.0);
            // The refused 5,000 has not reached the customer's account: the debt is still the
            // opening 250.
            QCOMPARE(vault()->customerBalanceDue(kTenant, QStringLiteral("c-amani")), 250.0);
            return;
        }
        // The number on the sale must be the one in the audit trail, so that the approval can be
        // traced to the sale it was used for.
        QCOMPARE(auditedOn(QStringLiteral("credit_limit_override"), doc.doc_number), 1);
        QCOMPARE(vault()->customerBalanceDue(kTenant, QStringLiteral("c-amani")), 5250.0);
        // Spent with the sale: the same approval does not carry a second one.
        m_lamp.stock_qty = 10;
        // The first sale took all ten lamps. They are put back so that the second sale can be
        // refused for the credit limit and not for lack of stock; the last check on the error
        // confirms the reason.
        QVERIFY(vault()->saveInventoryItem(m_lamp, false));
        FinancialDocument again = sale(QStringLiteral("Credit"), {{"customer_id", "c-amani"}});
        QVERIFY(!vault()->completeTillSale(again, cart(1), draws, &error));
        QVERIFY(error.contains(QStringLiteral("credit limit")));
    }

    // An operator who holds the right to customer accounts approves in the
    // data layer without a second PIN; anyone else is refused there.
    void operatorApprovesOnlyWithTheRight()
    {
        limitAmani(100);
        CheckoutApproval a;
        a.eventType = QStringLiteral("credit_limit_override");
        a.subject = QStringLiteral("c-amani");
        a.amount = 1000;
        QString error;
        // No staff member has been made the active operator yet, and the operator the vault starts
        // with holds the right. The approval comes back with a token and a name and then works
        // like one given by PIN.
        QVERIFY2(vault()->approveAsOperator(kTenant, QStringLiteral("customers.directory"),
                                            QStringLiteral("Over-limit credit for Amani"), &a, &error),
                 qPrintable(error));
        QVERIFY(!a.token.isEmpty());
        QVERIFY(!a.actorName.isEmpty());
        CheckoutDraws draws;
        draws.approvals.push_back(a);
        FinancialDocument doc = sale(QStringLiteral("Credit"), {{"customer_id", "c-amani"}});
        QVERIFY2(vault()->completeTillSale(doc, cart(2), draws, &error), qPrintable(error));
        QCOMPARE(auditedOn(QStringLiteral("credit_limit_override"), doc.doc_number), 1);

        StaffRole till;
        till.id = QStringLiteral("r-till");
        till.tenant_id = kTenant;
        till.name = QStringLiteral("Till Clerk");
        till.slug = QStringLiteral("till_clerk");
        // The role does name customers.directory, but with 1 where the checkout has 2. That is not
        // enough to approve, so merely listing the right must not be taken for holding it in full.
        till.permissions_json = QStringLiteral("{\"pos\":2,\"pos.checkout\":2,\"customers\":1,"
                                               "\"customers.directory\":1}");
        QVERIFY(vault()->saveRole(till, false));
        StaffMember clerk;
        clerk.id = QStringLiteral("m-clerk");
        clerk.tenant_id = kTenant;
        clerk.name = QStringLiteral("Otis");
        clerk.employee_id = QStringLiteral("EMP-0002");
        clerk.role_id = till.id;
        clerk.login_pin_hash = VaultDatabase::hashStaffPin(QStringLiteral("1111"));
        QVERIFY(vault()->saveStaffMember(clerk, false));
        // Switches the operator for what follows. The role and the clerk have to be saved first,
        // because the rights are looked up through the staff id given here.
        vault()->setActiveOperatorStaffId(clerk.id);
        // A new record, not the one approved above: that one already carries a token, and the
        // check for an empty token would mean nothing.
        CheckoutApproval refused;
        refused.eventType = QStringLiteral("credit_limit_override");
        refused.subject = QStringLiteral("c-amani");
        refused.amount = 1000;
        QVERIFY(!vault()->approveAsOperator(kTenant, QStringLiteral("customers.directory"),
                                            QStringLiteral("Over-limit credit for Amani"), &refused, &error));
        QCOMPARE(error, QStringLiteral("Your current role may not approve this; ask a manager."));
        QVERIFY(refused.token.isEmpty());
    }

    // Within the limit no approval is asked for, and one given is neither
    // spent nor recorded.
    void creditWithinLimitNeedsNone()
    {
        // The debt of 250 plus a first sale of 1,000 makes 1,250, which is within 2,000.
        limitAmani(2000);
        CheckoutDraws draws;
        draws.approvals.push_back(issuedApproval(QStringLiteral("credit_limit_override"), QStringLiteral("c-amani"),
                                                 1000));
        FinancialDocument doc = sale(QStringLiteral("Credit"), {{"customer_id", "c-amani"}});
        // Posted with empty draws, so the approval issued above is still unused when the second
        // sale needs it.
        QVERIFY(vault()->completeTillSale(doc, cart(2), CheckoutDraws()));
        QCOMPARE(auditedOn(QStringLiteral("credit_limit_override"), doc.doc_number), 0);
        // 250 + 1,000 owed: the next 1,000 goes past 2,000 and takes the approval.
        FinancialDocument over = sale(QStringLiteral("Credit"), {{"customer_id", "c-amani"}});
        QString error;
        // Now 1,250 plus 1,000 makes 2,250, over the limit by 250. The approval for 1,000 covers
        // it, because it has to cover the sale and not merely the excess.
        QVERIFY2(vault()->completeTillSale(over, cart(2), draws, &error), qPrintable(error));
        QCOMPARE(auditedOn(QStringLiteral("credit_limit_override"), over.doc_number), 1);
    }

    // A payment reference is used once, checked inside the sale: the single
    // tender and each split leg, against the index and against each other.
    void paymentReferenceUsedOnce_data()
    {
        QTest::addColumn<QJsonObject>("first");  // metadata of a sale posted before, or empty
        QTest::addColumn<QJsonObject>("second"); // metadata of the sale under test
        QTest::addColumn<double>("legAmount");   // what the reused code pays on the second sale
        QTest::addColumn<QString>("message");
        const QJsonObject single{{"payment_reference", "QJK12AB34C"}};
        const auto split = [](const QJsonArray &legs) { return QJsonObject{{"split_tenders", legs}}; };
        const QJsonObject cashLeg{{"method", "Cash"}, {"amount", 200}};
        // The code is in lower case here and in upper case on the single tender, so both have to
        // be brought to one form before they are compared. With the 200 in cash the legs add up to
        // the 500 of one lamp.
        const QJsonObject mpesaLeg{{"method", "M-Pesa Manual"}, {"amount", 300}, {"reference", "qjk12ab34c"}};
        // %1 stands for the number of the earlier sale, which is not known until that sale is
        // posted, so the test fills it in. The message for two legs of one sale has no such
        // number.
        const QString used = QStringLiteral("M-Pesa code QJK12AB34C was already recorded on %1; a manager's "
                                            "approval is needed to use it again. The sale was not saved.");
        const QString twice = QStringLiteral("M-Pesa code QJK12AB34C is used twice on this sale; a manager's "
                                             "approval is needed. The sale was not saved.");
        QTest::addRow("single tender again") << single << single << 500.0 << used;
        QTest::addRow("split leg after a single tender")
            << single << split({cashLeg, mpesaLeg}) << 300.0 << used;
        // Blanks around the code and the lower case must not hide the reuse, and the earlier use
        // sits in a split leg, so legs have to be recorded as well as single tenders.
        QTest::addRow("single tender after a split leg")
            << split({cashLeg, mpesaLeg}) << QJsonObject{{"payment_reference", " qjk12ab34c "}} << 500.0 << used;
        QJsonObject secondLeg = mpesaLeg;
        secondLeg.insert("amount", 200);
        // Nothing is posted beforehand: the two legs clash with each other. The first pays 300 and
        // the second 200, and the 200 paid by the repeated one is the amount an approval has to
        // cover.
        QTest::addRow("two legs of one sale") << QJsonObject() << split({mpesaLeg, secondLeg}) << 200.0 << twice;
    }
    void paymentReferenceUsedOnce()
    {
        QFETCH(QJsonObject, first);
        QFETCH(QJsonObject, second);
        QFETCH(double, legAmount);
        QFETCH(QString, message);
        QString error;
        QString earlier;
        if (!first.isEmpty()) {
            // The metadata decides the payment method: a document with split tenders is posted as
            // Split, any other as a manual M-Pesa payment.
            FinancialDocument before = sale(first.contains("split_tenders") ? QStringLiteral("Split")
                                                                            : QStringLiteral("M-Pesa Manual"),
                                            first);
            QVERIFY2(vault()->completeTillSale(before, cart(), CheckoutDraws(), &error), qPrintable(error));
            // The number is filled in by the sale just posted and is needed below for the expected
            // message.
            earlier = before.doc_number;
        }
        const QString method =
            second.contains("split_tenders") ? QStringLiteral("Split") : QStringLiteral("M-Pesa Manual");
        const auto documents = [this] { return vault()->listDocuments(kTenant, QString()).size(); };
        const std::size_t before = documents();

        // Without an approval, and with one filled in by hand: refused whole.
        CheckoutDraws handmade;
        // The fields are given by position, so their order in CheckoutApproval matters. Code and
        // event fit and 1,000 is more than any row needs, which leaves the missing issue by the
        // vault as the reason for the refusal.
        handmade.approvals.push_back({QStringLiteral("mpesa_duplicate_override"),
                                      QStringLiteral("Reuse on sale %1, approved by Wanjiru"), QStringLiteral("Wanjiru"),
                                      QStringLiteral("QJK12AB34C"), 1000, QString()});
        for (const CheckoutDraws &draws : {CheckoutDraws(), handmade}) {
            FinancialDocument doc = sale(method, second);
            QVERIFY(!vault()->completeTillSale(doc, cart(), draws, &error));
            // Filled in just for the message with the marker, as arg() on a text without one logs
            // a warning.
            QCOMPARE(error, message.contains(QLatin1String("%1")) ? message.arg(earlier) : message);
            QCOMPARE(documents(), before);
        }

        // An approval the vault issued for a smaller amount does not cover it.
        CheckoutDraws small;
        // One below what the reused code pays, so 499, 299 or 199 depending on the row. For a
        // split sale the leg is what counts, not the total of 500.
        small.approvals.push_back(
            issuedApproval(QStringLiteral("mpesa_duplicate_override"), QStringLiteral("QJK12AB34C"), legAmount - 1));
        FinancialDocument refused = sale(method, second);
        QVERIFY(!vault()->completeTillSale(refused, cart(), small, &error));
        QCOMPARE(documents(), before);

        // Issued for the code and amount: posted, audited once, spent.
        CheckoutDraws approved;
        // The code is given in lower case this time, so an approval too is matched whatever the
        // letter case.
        approved.approvals.push_back(
            issuedApproval(QStringLiteral("mpesa_duplicate_override"), QStringLiteral("qjk12ab34c"), legAmount));
        FinancialDocument doc = sale(method, second);
        QVERIFY2(vault()->completeTillSale(doc, cart(), approved, &error), qPrintable(error));
        QCOMPARE(documents(), before + 1);
        QCOMPARE(auditedOn(QStringLiteral("mpesa_duplicate_override"), doc.doc_number), 1);
        // A further sale with the same code and the same approval. The approval was used up by the
        // sale before, so this is refused and the count stays one above the start.
        FinancialDocument third = sale(method, second);
        QVERIFY(!vault()->completeTillSale(third, cart(), approved, &error));
        QCOMPARE(documents(), before + 1);
    }

    // An approval spent by a sale that then failed is not lost: the sale
    // can be tried again with it.
    void approvalOfAFailedSaleStaysGood()
    {
        FinancialDocument first = sale(QStringLiteral("M-Pesa Manual"), {{"payment_reference", "QJK12AB34C"}});
        // Records the code, so that the next sale with it needs the approval.
        QVERIFY(vault()->completeTillSale(first, cart(), CheckoutDraws()));
        CheckoutDraws draws;
        draws.approvals.push_back(
            issuedApproval(QStringLiteral("mpesa_duplicate_override"), QStringLiteral("QJK12AB34C"), 500));
        draws.walletCustomerId = QStringLiteral("c-amani"); // an empty wallet: the sale fails after the check
        FinancialDocument doc = sale(QStringLiteral("M-Pesa Manual"), {{"payment_reference", "QJK12AB34C"}});
        QString error;
        QVERIFY(!vault()->completeTillSale(doc, cart(), draws, &error));
        // The failure has to name the wallet. That shows the reference check had been passed, and
        // the approval used, before the sale was rolled back.
        QVERIFY(error.contains(QStringLiteral("wallet"), Qt::CaseInsensitive));
        draws.walletCustomerId.clear();
        // The same document object is completed on the second try: the failed attempt must leave
        // both it and the approval usable. Only the wallet draw has been taken out.
        QVERIFY2(vault()->completeTillSale(doc, cart(), draws, &error), qPrintable(error));
    }

    // An approval kept with a waiting payment outlives the process that
    // issued it: the vault opened again honours it once, for that code and
    // amount; one not kept, given up, or spent approves nothing; a sale that
    // fails after spending it leaves it kept.
    void keptApprovalOutlivesTheProcess_data()
    {
        // The values are matched literally in the test. "failed sale" keeps the approval and then
        // loses a sale, and it must end like "kept", because the rollback also undoes the
        // spending.
        QTest::addColumn<QString>("before"); // what happens to the approval before the vault is opened again
        QTest::addColumn<bool>("posted");
        QTest::addRow("kept") << "kept" << true;
        QTest::addRow("kept, then a sale failed after spending it") << "failed sale" << true;
        QTest::addRow("never kept") << "not kept" << false;
        QTest::addRow("kept, then given up") << "withdrawn" << false;
        QTest::addRow("kept, then spent by a sale") << "spent" << false;
    }
    void keptApprovalOutlivesTheProcess()
    {
        QFETCH(QString, before);
        QFETCH(bool, posted);
        const QJsonObject reused{{"payment_reference", "QJK12AB34C"}};
        FinancialDocument first = sale(QStringLiteral("M-Pesa Manual"), reused);
        QVERIFY(vault()->completeTillSale(first, cart(), CheckoutDraws()));
        CheckoutDraws draws;
        draws.approvals.push_back(
            issuedApproval(QStringLiteral("mpesa_duplicate_override"), QStringLiteral("QJK12AB34C"), 500));
        QString error;
        // Keeping comes before the other steps, so the withdrawn, spent and failed sale rows all
        // act on an approval that has already been stored.
        if (before != QLatin1String("not kept"))
            QVERIFY2(vault()->keepCheckoutApprovals(draws.approvals, &error), qPrintable(error));
        if (before == QLatin1String("withdrawn")) vault()->withdrawCheckoutApprovals(draws.approvals);
        if (before == QLatin1String("spent")) {
            FinancialDocument second = sale(QStringLiteral("M-Pesa Manual"), reused);
            QVERIFY2(vault()->completeTillSale(second, cart(), draws, &error), qPrintable(error));
        }
        if (before == QLatin1String("failed sale")) {
            // A copy gets the wallet customer. Setting it on draws would make the sale after the
            // restart fail too, for the wrong reason.
            CheckoutDraws failing = draws;
            failing.walletCustomerId = QStringLiteral("c-amani"); // an empty wallet: fails after the check
            FinancialDocument doc = sale(QStringLiteral("M-Pesa Manual"), reused);
            QVERIFY(!vault()->completeTillSale(doc, cart(), failing, &error));
        }
        // Counted here because the rows differ: one sale has been posted so far, or two where the
        // approval was spent. The check after the restart looks at the increase alone.
        const std::size_t documents = vault()->listDocuments(kTenant, QString()).size();

        // The program ends and starts again on the same vault.
        m_fresh->recreate();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        FinancialDocument doc = sale(QStringLiteral("M-Pesa Manual"), reused);
        QCOMPARE(vault()->completeTillSale(doc, cart(), draws, &error), posted);
        QCOMPARE(vault()->listDocuments(kTenant, QString()).size(), documents + (posted ? 1 : 0));
        if (!posted) {
            // The refusal has to be the one for a reused code, so that a failure of some other
            // kind after reopening doesn't pass for it.
            QVERIFY2(error.contains(QStringLiteral("a manager's approval is needed")), qPrintable(error));
            return;
        }
        QCOMPARE(auditedOn(QStringLiteral("mpesa_duplicate_override"), doc.doc_number), 1);
        // Once only, however often it is offered, in this process or the next.
        FinancialDocument again = sale(QStringLiteral("M-Pesa Manual"), reused);
        // Refused in the process that has just spent it, and again after another restart: the
        // spending has to be stored along with the sale and not merely remembered.
        QVERIFY(!vault()->completeTillSale(again, cart(), draws, &error));
        m_fresh->recreate();
        QVERIFY(m_fresh->open().isEmpty());
        QVERIFY(!vault()->completeTillSale(again, cart(), draws, &error));
    }

    // What every customer owes, from one read of the invoices, is what the
    // one-customer read gives: the opening debt plus the unpaid part of each
    // invoice; paid and void invoices, and another business's, owe nothing.
    void balancesDueOfEveryCustomer()
    {
        // Neither customer is given an opening debt. One gets a sale below and the other gets
        // nothing, which covers a customer who owes 0.
        for (const auto &[id, name] : {std::pair{"c-bora", "Bora"}, std::pair{"c-chebet", "Chebet"}}) {
            Customer c;
            c.id = QString::fromLatin1(id);
            c.tenant_id = kTenant;
            c.name = QString::fromLatin1(name);
            QVERIFY(vault()->saveCustomer(c, false));
        }
        // Two lamps make 1,000, of which 200 is paid at once, so 800 is added to the opening debt
        // of 250 and the customer owes 1,050.
        FinancialDocument amani =
            sale(QStringLiteral("Credit"), {{"customer_id", "c-amani"}, {"amount_paid", 200}});
        QVERIFY(vault()->postTillSale(amani, cart(2)));
        FinancialDocument bora = sale(QStringLiteral("Credit"), {{"customer_id", "c-bora"}});
        QVERIFY(vault()->postTillSale(bora, cart()));
        // Saves an invoice of 700 for the same customer id whatever the tenant or status. If one
        // of the three were wrongly counted, that customer would owe 1,200 and not 500. A failed
        // check in here leaves just the lambda.
        const auto invoice = [this](const QString &tenant, const QString &number, const QString &status) {
            FinancialDocument d;
            d.id = number;
            d.tenant_id = tenant;
            d.doc_type = QStringLiteral("invoice");
            d.doc_number = number;
            d.status = status;
            d.grand_total = 700;
            d.metadata = QStringLiteral("{\"customer_id\":\"c-bora\"}");
            QString error;
            // A named local, so it lasts until the invoice has been saved and ends with the
            // lambda. As an unnamed temporary it would be gone before the save.
            const AnotherBusiness itsBusiness(*vault(), tenant);
            QVERIFY2(vault()->saveDocument(d, false, &error), qPrintable(error));
        };
        invoice(kTenant, QStringLiteral("INV-202605-0901"), QStringLiteral("void"));
        invoice(kTenant, QStringLiteral("INV-202605-0902"), QStringLiteral("paid"));
        invoice(QStringLiteral("other-tenant"), QStringLiteral("INV-202605-0903"), QStringLiteral("unpaid"));

        const QMap<QString, double> expected{{QStringLiteral("c-amani"), 250 + 800},
                                             {QStringLiteral("c-bora"), 500},
                                             {QStringLiteral("c-chebet"), 0}};
        const std::vector<Customer> customers = vault()->listCustomers(kTenant);
        QCOMPARE(customers.size(), std::size_t(3));
        // The result has no ids: owed[i] belongs to customers[i]. The sizes are compared before
        // the loop uses one index for both.
        const std::vector<double> owed = vault()->customerBalancesDue(kTenant, customers);
        QCOMPARE(owed.size(), customers.size());
        for (std::size_t i = 0; i < customers.size(); ++i) {
            // value() gives 0 for an id that is not in the map, so it is the check for three
            // customers above that keeps an unexpected one from passing as owing nothing.
            QCOMPARE(owed[i], expected.value(customers[i].id));
            QCOMPARE(vault()->customerBalanceDue(kTenant, customers[i].id), owed[i]);
        }
    }

    void saleFoundByNumber()
    {
        FinancialDocument doc = sale(QStringLiteral("Cash"));
        QVERIFY(vault()->completeTillSale(doc, cart(), CheckoutDraws()));
        FinancialDocument found;
        // Searched in lower case, so the letter case of the typed number does not matter.
        QVERIFY(vault()->findDocumentByNumber(kTenant, doc.doc_number.toLower(), &found));
        QCOMPARE(found.id, doc.id);
        QVERIFY(!vault()->findDocumentByNumber(kTenant, QStringLiteral("RCP-000000-9999")));
        // The number exists, but in another business, and the search has to stay within the one it
        // is given.
        QVERIFY(!vault()->findDocumentByNumber(QStringLiteral("other-tenant"), doc.doc_number));
    }

    void mpesaShapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("validCode");
        QTest::addRow("local number") << "0712 345 678"
                                      << "254712345678" << true;
        QTest::addRow("international") << "+254 712 345 678"
                                       << "254712345678" << true;
        QTest::addRow("nine digits") << "712345678"
                                     << "254712345678" << false;
    }
    void mpesaShapes()
    {
        QFETCH(QString, text);
        QFETCH(QString, phone);
        // The three ways of typing one Kenyan number lead to the same result: blanks and the plus
        // go, a leading 0 gives way to 254, and a bare nine-digit number gets 254 in front.
        QCOMPARE(normalizePhoneNumber(text, QStringLiteral("KE")), phone);
        QVERIFY(isValidMpesaCode(QStringLiteral("SJK84L92PQ")));
        // Blanks, hyphens and lower case are accepted in a transaction code, as someone might type
        // it from a message.
        QVERIFY(isValidMpesaTransactionCode(QStringLiteral(" sjk-84l 92pq ")));
        QVERIFY(!isValidMpesaCode(QStringLiteral("SJK84L92PQ123456789012345"))); // 25 characters
        QVERIFY(!isValidMpesaTransactionCode(QStringLiteral("ABCDEFGH"))); // no digit
        QVERIFY(!isValidMpesaTransactionCode(QStringLiteral("AB12")));     // too short
        // A star is not dropped the way a hyphen is. Without it AB12CD34 would remain, with eight
        // characters and digits among them, so the character itself is what makes the code
        // invalid.
        QVERIFY(!isValidMpesaTransactionCode(QStringLiteral("AB12*CD34")));
    }

    // Every form a cashier types a number in, to the one the services expect.
    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("phone");
        QTest::addRow("nine digits with blanks") << "712 345 678" << "KE" << "254712345678";
        // Nine digits starting with 1 are taken as a local number just like those starting with 7,
        // and get the country code in front.
        QTest::addRow("nine digits from 1") << "110345678" << "KE" << "254110345678";
        QTest::addRow("local with 0") << "0712345678" << "KE" << "254712345678";
        QTest::addRow("plus and code") << "+254712345678" << "KE" << "254712345678";
        QTest::addRow("code without plus") << "254712345678" << "KE" << "254712345678";
        QTest::addRow("00 and code") << "00254712345678" << "KE" << "254712345678";
        QTest::addRow("00 and code with blanks") << "00254 712 345678" << "KE" << "254712345678";
        // One rule is applied and not two: the 00 is dropped, and the 0712345678 that remains is
        // not turned into a number with 254.
        QTest::addRow("00 and a local number") << "000712345678" << "KE" << "0712345678";
        // After a plus the number already has its country code, so the 44 is kept and the KE given
        // as the country adds nothing.
        QTest::addRow("foreign with plus") << "+44 7700 900123" << "KE" << "447700900123";
        QTest::addRow("foreign with 00") << "0044 7700 900123" << "KE" << "447700900123";
        QTest::addRow("nine digits in Tanzania") << "712345678" << "TZ" << "255712345678";
        QTest::addRow("local in Rwanda") << "0 788 123 456" << "RW" << "250788123456";
        QTest::addRow("lower-case country") << "0712345678" << "ug" << "256712345678";
        // Nine digits are not enough by themselves: this one starts with 8, so no country code is
        // added and it comes back as typed.
        QTest::addRow("nine digits from 8") << "812345678" << "KE" << "812345678";
        // A leading 0 is replaced in a ten-digit number. With eleven digits it is left alone, so a
        // mistyped number is not turned into something that looks right.
        QTest::addRow("eleven digits from 0") << "07123456789" << "KE" << "07123456789";
        QTest::addRow("too short") << "71234567" << "KE" << "71234567";
        QTest::addRow("empty") << "" << "KE" << "";
        // Letters and blanks are dropped, and as no digit remains the result is empty.
        QTest::addRow("no digit") << "call me" << "KE" << "";
    }
    void phoneNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, country);
        QFETCH(QString, phone);
        // The second pass below leaves out results that start with 0. For example 0712345678, the
        // result for 000712345678, would become 254712345678 if it went through again.
        QCOMPARE(normalizePhoneNumber(typed, country), phone);
        // What comes out goes through again unchanged.
        if (!phone.startsWith(QLatin1Char('0')))
            QCOMPARE(normalizePhoneNumber(phone, country), phone);
    }

    void managerApproval_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("approved");
        QTest::addRow("manager") << "manager"
                                 << "4321" << true;
        QTest::addRow("wrong PIN") << "manager"
                                   << "0000" << false;
        // The PIN is right here, so the role is the one reason for the refusal.
        QTest::addRow("cashier") << "cashier"
                                 << "4321" << false;
    }
    void managerApproval()
    {
        QFETCH(QString, role);
        QFETCH(QString, pin);
        QFETCH(bool, approved);
        StaffMember m;
        m.id = QStringLiteral("m-1");
        m.tenant_id = kTenant;
        m.name = QStringLiteral("Wanjiru");
        m.employee_id = QStringLiteral("EMP-0001");
        m.role_id = role;
        m.role_name = role;
        // The stored hash is always that of 4321, and the row supplies the PIN that is typed, so a
        // row gives a wrong PIN simply by using other digits.
        m.login_pin_hash = VaultDatabase::hashStaffPin(QStringLiteral("4321"));
        QVERIFY(vault()->saveStaffMember(m, false));
        QString error;
        // Called without an approval record to fill in: this form answers yes or no and writes to
        // the audit trail.
        QCOMPARE(vault()->verifyManagerApproval(kTenant, m.id, pin, QStringLiteral("customers.directory"),
                                                QStringLiteral("Over-limit credit"), &error),
                 approved);
        bool granted = false, failed = false;
        for (const SecurityAuditEvent &e : vault()->listSecurityAuditEvents(kTenant, 50)) {
            granted = granted || e.event_type == QLatin1String("manager_approval");
            failed = failed || e.event_type == QLatin1String("manager_approval_failed");
        }
        QCOMPARE(granted, approved);
        // A failed approval is recorded for a wrong PIN but not for the cashier, whose PIN was
        // right. That row leaves neither of the two events, just the error text.
        QCOMPARE(failed, pin != QLatin1String("4321"));
        if (role == QLatin1String("cashier")) QVERIFY(error.contains(QStringLiteral("not a manager")));
    }
};

QTEST_GUILESS_MAIN(TestCheckoutPosting)
#include "tst_checkoutposting.moc"
