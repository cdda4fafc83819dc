// The accountant's files carry every document as it is. A desk day holding
// every kind of document the books write (till sales by each tender and
// seller, a customer credit note to an account and a sale on that account,
// a till refund, a prepaid session pass, an advertising campaign's invoice of
// 0.00, a hire against a deposit handed back, a laundry and a hotel stay
// whose deposits pay them) leaves as the IIF file and the CSV pack:
//   - a fresh vault that imports the IIF file has each document back with its
//     kind, number, status, amount, tender and seller, each product apart
//     and its reorder level, and the same books;
//   - hledger reads the IIF file to the trial balance;
//   - Python's csv and decimal read the pack: a deposit is a deposit, a
//     credit memo a return, and its sales, journals, cost of goods and
//     opening stock tell the books' revenue, cost and stock.
#include "FreshVault.h"
#include "TillSale.h"
#include "HledgerBooks.h"
#include "MoneyCompare.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowFamilies.h"
#include "records/Accounting.h"
#include "records/AccountingImport.h"
#include "records/BookRules.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/LedgerAccounts.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/industry/HotelRoomFolio.h"
#include "records/industry/LaundryGarmentTicket.h"
#include "records/industry/PrepaidSessionPunchPass.h"
#include "services/interchange/AccountingExport.h"
#include "services/interchange/AccountingImportReaders.h"
#include "vault/VaultCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kSeller = QStringLiteral("Brian Otieno");

QJsonObject metaOf(const FinancialDocument &d)
{
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

QString sellerOf(const FinancialDocument &d)
{
    return metaOf(d).value(QStringLiteral("cashier_name")).toString();
}

// A document's lines as "name×quantity=amount", joined by "; ": a line of a
// product by the product's name in that vault, a line of free text as
// "text:" and its own name.
QString linesOf(VaultDatabase &vault, const FinancialDocument &d)
{
    QHash<QString, QString> products;
    for (const InventoryItem &p : vault.listInventoryItems(vault.currentTenantId(), true)) products.insert(p.id, p.name);
    QStringList out;
    for (const DocumentLineItem &l : d.line_items) {
        const QString name = products.contains(l.item_id) ? products.value(l.item_id) : QStringLiteral("text:") + l.name;
        out << QStringLiteral("%1×%2=%3").arg(name, QString::number(l.qty), QString::number(l.netAmount(), 'f', 2));
    }
    return out.join(QStringLiteral("; "));
}

bool debitNormal(const LedgerAccount &a)
{
    return a.account_type == QLatin1String("Asset") || a.account_type == QLatin1String("COGS") ||
           a.account_type == QLatin1String("Expense");
}

} // namespace

class TestAccountantFiles : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyDocumentComesBack_data();
    void everyDocumentComesBack();
    void productsComeBackApart();
    void reimportGivesTheSameBooks();
    void appliedCreditNoteStaysApplied();
    void sellerFoundByName_data();
    void sellerFoundByName();
    void hledgerReadsTheTrialBalance();
    void packShowsDepositsAndReturns();

private:
    VaultDatabase &v() { return *m_day->get(); }
    QString t() { return v().currentTenantId(); }
    FinancialDocument till(const QString &method, const std::vector<std::pair<InventoryItem, double>> &items,
                           const QJsonObject &meta = {});

    std::unique_ptr<FreshVault<VaultDatabase>> m_day, m_back;
    QTemporaryDir m_dir;
    QString m_iif;
    QHash<QString, FinancialDocument> m_ours, m_theirs; // by number
    QDate m_today;
    Customer m_wekesa; // owes on an invoice a credit note was set against
};

FinancialDocument TestAccountantFiles::till(const QString &method,
                                            const std::vector<std::pair<InventoryItem, double>> &items,
                                            const QJsonObject &meta)
{
    QString error;
    const FinancialDocument doc = test::tillSale(*m_day->get(), method, items, meta, &error);
    if (doc.doc_number.isEmpty()) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
    return doc;
}

void TestAccountantFiles::initTestCase()
{
    qputenv("TZ", "Africa/Nairobi");
    tzset();
    QVERIFY(m_dir.isValid());
    m_day = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_day->open().isEmpty(), qPrintable(m_day->lastError));
    m_today = QDate(2026, 3, 14);
    v().setFixedNow(QDateTime(m_today, QTime(9, 0)).toUTC());
    v().ensureDefaultChartOfAccounts(t());
    QString error;

    // The manager at the till, on shift: the day's sales are theirs.
    StaffMember cashier;
    cashier.id = QStringLiteral("staff-brian");
    cashier.tenant_id = t();
    cashier.name = kSeller;
    QVERIFY2(v().ensureBuiltInRoles(t(), &error), qPrintable(error));
    cashier.role_id = QStringLiteral("manager");
    cashier.role_name = QStringLiteral("Manager");
    cashier.position = cashier.role_name;
    cashier.status = QStringLiteral("active");
    QVERIFY(v().saveStaffMember(cashier, false));
    QVERIFY(!v().clockInShift(cashier.id, cashier.name, 2000).id.isEmpty());
    v().setActiveOperatorStaffId(cashier.id);

    const auto product = [&](const QString &name, double price, double cost, double stock, double reorder) {
        InventoryItem p;
        p.id = VaultCore::newUuid();
        p.tenant_id = t();
        p.name = name;
        p.sku = name.left(4).toUpper();
        p.unit_price = price;
        p.cost_price = cost;
        p.stock_qty = stock;
        p.low_stock_threshold = reorder;
        p.track_inventory = true;
        p.tax_rate = 16;
        p.is_taxable = true;
        if (!v().saveInventoryItem(p, false, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return p;
    };
    const InventoryItem rice = product(QStringLiteral("Rice 2kg"), 200, 120, 50, 7);
    const InventoryItem soap = product(QStringLiteral("Bar Soap"), 100, 55, 40, 12);

    const auto customer = [&](const QString &name, const QString &phone) {
        Customer c;
        c.id = VaultCore::newUuid();
        c.tenant_id = t();
        c.name = name;
        c.phone = phone;
        c.credit_limit = 10000;
        if (!v().saveCustomer(c, false, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return c;
    };
    // A till sale on a customer's account: an invoice they owe.
    const auto onAccount = [&](const Customer &c, const InventoryItem &item, double qty) {
        FinancialDocument d;
        d.tenant_id = t();
        d.customer_name = c.name;
        d.customer_phone = c.phone;
        d.payment_method = QStringLiteral("Credit");
        d.metadata = QStringLiteral("{\"customer_id\":\"%1\"}").arg(c.id);
        CartLine l;
        l.item = item;
        l.qty = qty;
        if (!v().postTillSale(d, {l}, &error)) QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return d;
    };
    const Customer baraka = customer(QStringLiteral("Baraka"), QStringLiteral("0722000111"));

    // The till, by each tender.
    const FinancialDocument cash = till(QStringLiteral("Cash"), {{rice, 2}});
    till(QStringLiteral("Card"), {{soap, 1}});
    till(QStringLiteral("M-Pesa"), {{rice, 1}, {soap, 1}});
    // A credit note to Baraka's account for goods come back, then a sale on
    // that account.
    CustomerCreditNote note;
    note.customer_id = baraka.id;
    note.customer_name = baraka.name;
    note.item_id = soap.id;
    note.item_name = soap.name;
    note.qty_returned = 2;
    note.unit_price = 116;
    note.total_credit_amount = 232;
    note.reason = QStringLiteral("Damaged in transit");
    QVERIFY2(v().issueCustomerCreditNote(t(), note, &error), qPrintable(error));
    onAccount(baraka, soap, 2);
    // Wekesa buys a bag on account, and a credit note for half of it is
    // set against that invoice.
    const Customer wekesa = customer(QStringLiteral("Wekesa Hardware"), QString());
    const FinancialDocument wekesaOwes = onAccount(wekesa, rice, 1);
    CustomerCreditNote applied;
    applied.customer_id = wekesa.id;
    applied.customer_name = wekesa.name;
    applied.linked_invoice_number = wekesaOwes.doc_number;
    applied.item_id = rice.id;
    applied.item_name = rice.name;
    applied.qty_returned = 0.5;
    applied.total_credit_amount = 116;
    applied.reason = QStringLiteral("Half a bag short");
    QVERIFY2(v().issueCustomerCreditNote(t(), applied, &error), qPrintable(error));
    m_wekesa = wekesa;
    // A till refund by M-Pesa of one bag of the cash sale.
    PosReturnLine back;
    back.item_id = rice.id;
    back.name = rice.name;
    back.qty = 1;
    back.unit_price = 200;
    back.tax_rate = 16;
    QVERIFY2(v().recordPosReturn(t(), cash, {back}, QStringLiteral("M-Pesa"), QStringLiteral("Changed mind"), nullptr,
                                 &error),
             qPrintable(error));
    // A prepaid pass by card, held until its sessions are used.
    PrepaidSessionPunchPass pass;
    pass.client_name = QStringLiteral("Zawadi");
    pass.package_title = QStringLiteral("Six deep-tissue massages");
    pass.total_sessions = 6;
    pass.package_price_paid = 3000;
    QVERIFY2(v().sellPrepaidSessionPunchPass(t(), pass, QStringLiteral("Card"), nullptr, &error), qPrintable(error));
    // A campaign's invoice of 0.00, as vaults hold from before such a
    // billing was refused.
    FinancialDocument nothing;
    nothing.id = VaultCore::newUuid();
    nothing.local_uuid = nothing.id;
    nothing.tenant_id = t();
    nothing.doc_type = QStringLiteral("invoice");
    nothing.doc_number = QStringLiteral("INV-0002");
    nothing.status = QStringLiteral("sent");
    nothing.customer_name = QStringLiteral("Scanad");
    nothing.payment_method = QStringLiteral("Bank Transfer");
    nothing.notes = QStringLiteral("Verified Broadcast / Billboard Flight ADV-SPT-0001 (0 aired + 20 make-good spots)");
    nothing.created_at = v().clock().currentUtc().toString(Qt::ISODateWithMs);
    DocumentLineItem spots;
    spots.name = QStringLiteral("ADV-SPT-0001 — Prime Time FM");
    spots.unit = QStringLiteral("spots");
    spots.qty = 20;
    spots.unit_price = 0; // every spot a make-good owed
    nothing.line_items = {spots};
    QVERIFY2(v().saveDocument(nothing, false, &error), qPrintable(error));
    // A generator hired against a cash deposit, handed back in cash.
    EquipmentRental hire;
    hire.customer_name = QStringLiteral("Harusi Events");
    hire.item_name = QStringLiteral("Generator 5kVA");
    hire.qty_rented = 1;
    hire.daily_rate = 1000;
    hire.days_booked = 1;
    hire.security_deposit = 5000;
    QVERIFY2(v().checkOutEquipmentRental(t(), hire, QStringLiteral("Cash"), nullptr, &error), qPrintable(error));
    QVERIFY2(v().returnEquipmentRental(t(), hire, QString(), nullptr, &error, 0, QStringLiteral("Cash")),
             qPrintable(error));
    // A laundry's deposit at drop-off, the rest by M-Pesa at pickup.
    LaundryGarmentTicket laundry;
    laundry.customer_name = QStringLiteral("Wanjiru Kamau");
    laundry.customer_phone = QStringLiteral("0722333444");
    laundry.garment_summary = QStringLiteral("2 suits");
    laundry.piece_count = 2;
    laundry.total_charge = 1200;
    laundry.deposit_paid = 500;
    QVERIFY2(v().createLaundryGarmentTicket(t(), laundry, QStringLiteral("Cash"), nullptr, &error), qPrintable(error));
    QVERIFY2(v().updateLaundryGarmentTicketStatus(t(), laundry.id, QStringLiteral("collected"), QString(),
                                                  QStringLiteral("M-Pesa"), nullptr, &error),
             qPrintable(error));
    // A hotel stay paid whole by its deposit.
    HotelRoomFolio stay;
    stay.room_number = QStringLiteral("RM-201");
    stay.guest_full_name = QStringLiteral("Amina Hassan");
    stay.nightly_room_rate = 6500;
    stay.deposit_paid = 6500;
    stay.deposit_payment_method = QStringLiteral("M-Pesa");
    QVERIFY2(v().checkInHotelRoomFolio(t(), stay, &error), qPrintable(error));
    QVERIFY2(v().checkOutHotelRoomFolio(t(), stay.id, QStringLiteral("Deposit"), QString(), nullptr, nullptr, &error),
             qPrintable(error));

    for (const FinancialDocument &d : v().listDocuments(t(), QString())) m_ours.insert(d.doc_number, d);

    // The day out as the IIF file, and into a fresh vault.
    m_iif = m_dir.filePath(QStringLiteral("books.iif"));
    QVERIFY2(exportAccountingIif(v(), m_iif, &error), qPrintable(error));
    const AccountingImportBundle bundle =
        parseAccountingImportFiles({m_iif}, QStringLiteral("KES"), QStringLiteral("1010"));
    QVERIFY2(bundle.errors.isEmpty(), qPrintable(bundle.errors.join(QLatin1Char('\n'))));
    m_back = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_back->open().isEmpty(), qPrintable(m_back->lastError));
    VaultDatabase &w = *m_back->get();
    w.setFixedNow(QDateTime(m_today, QTime(12, 0)).toUTC());
    w.ensureDefaultChartOfAccounts(w.currentTenantId());
    // What the import window plans is what the import then writes.
    AccountingImportOptions plan;
    plan.planOnly = true;
    AccountingImportSummary planned, summary;
    QVERIFY2(w.commitAccountingImport(bundle, plan, &planned, &error), qPrintable(error));
    QVERIFY2(w.commitAccountingImport(bundle, AccountingImportOptions(), &summary, &error), qPrintable(error));
    QCOMPARE(planned.documents, summary.documents);
    QCOMPARE(planned.journals, summary.journals);
    QCOMPARE(planned.total(), summary.total());
    for (const FinancialDocument &d : w.listDocuments(w.currentTenantId(), QString())) m_theirs.insert(d.doc_number, d);
}

void TestAccountantFiles::cleanupTestCase()
{
    m_back.reset();
    m_day.reset();
}

// Each kind of document the export writes, as the day made it (worked out
// by hand) and as the fresh vault has it back.
void TestAccountantFiles::everyDocumentComesBack_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("tender");
    QTest::addColumn<QString>("seller");
    QTest::addColumn<QString>("lines");
    const QString none;
    QTest::newRow("cash sale") << "RCP-202603-0001" << "receipt" << "paid" << 464.0 << "Cash" << kSeller
        << QStringLiteral("Rice 2kg×2=400.00");
    QTest::newRow("card sale") << "RCP-202603-0002" << "receipt" << "paid" << 116.0 << "Card" << kSeller
        << QStringLiteral("Bar Soap×1=100.00");
    QTest::newRow("M-Pesa sale") << "RCP-202603-0003" << "receipt" << "paid" << 348.0 << "M-Pesa" << kSeller
        << QStringLiteral("Rice 2kg×1=200.00; Bar Soap×1=100.00");
    QTest::newRow("prepaid pass, held until used")
        << "RCP-202603-0004" << "receipt" << "paid" << 3000.0 << "Card" << kSeller
        << QStringLiteral("text:SPA-PKG-0001 — Six deep-tissue massages×1=3000.00");
    QTest::newRow("hire with its deposit") << "RCP-202603-0005" << "receipt" << "paid" << 6000.0 << "Cash" << kSeller
        << QStringLiteral("text:Generator 5kVA Hire (1d)×1=1000.00; text:Refundable Equipment Security Deposit (RNT-0001)×1=5000.00");
    QTest::newRow("laundry deposit") << "RCP-202603-0006" << "receipt" << "paid" << 500.0 << "Cash" << kSeller
        << QStringLiteral("text:LND-TAG-0001 — 2 suits (Drop-Off Deposit)×1=500.00");
    QTest::newRow("laundry paid by its deposit and M-Pesa")
        << "RCP-202603-0007" << "receipt" << "paid" << 1200.0 << "Split" << kSeller
        << QStringLiteral("text:LND-TAG-0001 — 2 suits (Pickup Balance)×1=700.00; text:LND-TAG-0001 — 2 suits (Deposit Applied)×1=500.00");
    QTest::newRow("hotel deposit") << "RCP-202603-0008" << "receipt" << "paid" << 6500.0 << "M-Pesa" << kSeller
        << QStringLiteral("text:RM-201 — Advance Deposit×1=6500.00");
    QTest::newRow("hotel stay paid by its deposit")
        << "RCP-202603-0009" << "receipt" << "paid" << 6500.0 << "Deposit" << kSeller
        << QStringLiteral("text:RM-201 — Room Accommodation×1=6500.00");
    QTest::newRow("sale on account") << "INV-202603-0001" << "invoice" << "unpaid" << 232.0 << "Credit" << kSeller
        << QStringLiteral("Bar Soap×2=200.00");
    QTest::newRow("campaign's invoice of 0.00") << "INV-0002" << "invoice" << "sent" << 0.0 << "Bank Transfer"
                                                << kSeller
        << QStringLiteral("text:ADV-SPT-0001 — Prime Time FM×20=0.00");
    QTest::newRow("customer credit note to the account")
        << "CRN-0001" << "credit_note" << "paid" << 232.0 << "Cash" << none
        << QStringLiteral("Bar Soap×2=232.00");
    QTest::newRow("invoice a credit note was set against")
        << "INV-202603-0002" << "invoice" << "partial" << 232.0 << "Credit Note" << kSeller
        << QStringLiteral("Rice 2kg×1=200.00");
    QTest::newRow("credit note set against an invoice")
        << "CRN-0002" << "credit_note" << "paid" << 116.0 << "Cash" << none << QStringLiteral("Rice 2kg×0.5=116.00");
    QTest::newRow("till refund by M-Pesa") << "CRN-202603-0003" << "credit_note" << "paid" << 232.0 << "M-Pesa"
                                           << none
        << QStringLiteral("Rice 2kg×1=200.00");
    QTest::newRow("hire deposit handed back") << "CRN-202603-0004" << "credit_note" << "paid" << 5000.0 << "Cash"
                                              << none
        << QStringLiteral("text:Deposit returned — RNT-0001×1=5000.00");
}

void TestAccountantFiles::everyDocumentComesBack()
{
    QFETCH(QString, number);
    QFETCH(QString, kind);
    QFETCH(QString, status);
    QFETCH(double, amount);
    QFETCH(QString, tender);
    QFETCH(QString, seller);
    QFETCH(QString, lines);
    QStringList made;
    for (const FinancialDocument &d : std::as_const(m_ours))
        made << QStringLiteral("%1 %2 %3 %4 %5 [%6] %7")
                    .arg(d.doc_number, d.doc_type, d.status, QString::number(d.grand_total, 'f', 2), d.payment_method,
                         sellerOf(d), d.metadata);
    QVERIFY2(m_ours.contains(number), qPrintable(made.join(QLatin1Char('\n'))));
    for (const auto *docs : {&m_ours, &m_theirs}) {
        const char *where = docs == &m_ours ? "made" : "re-imported";
        QVERIFY2(docs->contains(number), where);
        const FinancialDocument &d = docs->value(number);
        QVERIFY2(d.doc_type == kind, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), d.doc_type)));
        QVERIFY2(d.status == status, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), d.status)));
        QVERIFY2(qAbs(d.grand_total - amount) < 0.005,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where)).arg(d.grand_total, 0, 'f', 2)));
        QVERIFY2(d.payment_method == tender,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), d.payment_method)));
        QVERIFY2(sellerOf(d) == seller, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), sellerOf(d))));
        // Its lines: each product matched, with its quantity and amount.
        VaultDatabase &vault = docs == &m_ours ? v() : *m_back->get();
        const QString got = linesOf(vault, d);
        QVERIFY2(got == lines, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(where), got)));
    }
    // Where its money went, or is held: the refund's tender, the deposit
    // held or handed back, each leg of a split, the pass paid ahead.
    const QJsonObject ours = metaOf(m_ours.value(number)), theirs = metaOf(m_theirs.value(number));
    // (A credit note that names no refund is one to the account; it comes
    // back naming it.)
    for (const char *key : {"refund_method", "deposit_held", "deposit_returned", "split_tenders",
                            "unearned_liability_account", "amount_paid"})
        QVERIFY2(!ours.contains(QLatin1String(key)) ||theirs.value(QLatin1String(key)) == ours.value(QLatin1String(key)),
                 qPrintable(QStringLiteral("%1: %2 came back as %3")
                                .arg(QLatin1String(key),
                                     QString::fromUtf8(QJsonDocument(QJsonObject{{"v", ours.value(QLatin1String(key))}})
                                                           .toJson(QJsonDocument::Compact)),
                                     QString::fromUtf8(QJsonDocument(QJsonObject{{"v", theirs.value(QLatin1String(key))}})
                                                           .toJson(QJsonDocument::Compact)))));
    QCOMPARE(theirs.value(QStringLiteral("deferred_schedule_id")).toString().isEmpty(),
             ours.value(QStringLiteral("deferred_schedule_id")).toString().isEmpty());
    QCOMPARE(m_theirs.value(number).created_at, m_ours.value(number).created_at);
}

// The catalogue comes back product by product, each with its reorder level.
void TestAccountantFiles::productsComeBackApart()
{
    VaultDatabase &w = *m_back->get();
    QHash<QString, InventoryItem> back;
    for (const InventoryItem &p : w.listInventoryItems(w.currentTenantId(), true)) back.insert(p.name, p);
    for (const auto &[name, reorder] : {std::pair{"Rice 2kg", 7.0}, std::pair{"Bar Soap", 12.0}}) {
        QVERIFY2(back.contains(QLatin1String(name)), name);
        QCOMPARE(back.value(QLatin1String(name)).low_stock_threshold, reorder);
    }
}

// The fresh vault's books are the day's, account by account.
void TestAccountantFiles::reimportGivesTheSameBooks()
{
    VaultDatabase &w = *m_back->get();
    std::map<QString, double> again;
    for (const LedgerAccount &a : w.computeAccountBalances(w.currentTenantId())) again[a.code] = a.balance;
    QStringList differ;
    for (const LedgerAccount &a : v().computeAccountBalances(t())) {
        const double back = again.count(a.code) ? again.at(a.code) : 0.0;
        if (!test::nearToTheCent(back, a.balance))
            differ << QStringLiteral("%1 %2: re-imported %3, the books %4")
                          .arg(a.code, a.name, QString::number(back, 'f', 2), QString::number(a.balance, 'f', 2));
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QStringLiteral("; "))));
}

// A credit note set against an invoice comes back set against it: the
// invoice owes what is left, and the customer owes the same.
void TestAccountantFiles::appliedCreditNoteStaysApplied()
{
    VaultDatabase &w = *m_back->get();
    Customer there;
    for (const Customer &c : w.listCustomers(w.currentTenantId()))
        if (c.name == m_wekesa.name) there = c;
    QVERIFY(!there.id.isEmpty());
    COMPARE_MONEY(v().customerBalanceDue(t(), m_wekesa), 116.0);
    COMPARE_MONEY(w.customerBalanceDue(w.currentTenantId(), there), 116.0);
    // The invoice owes what the note left of it, and the note, set against
    // it, leaves nothing on the account.
    const FinancialDocument invoice = m_theirs.value(QStringLiteral("INV-202603-0002"));
    COMPARE_MONEY(invoice.balanceDue(), 116.0);
    COMPARE_MONEY(metaOf(m_theirs.value(QStringLiteral("CRN-0002"))).value(QStringLiteral("account_credit")).toDouble(),
                  0.0);
    // The register names the note against that invoice, posted by a journal
    // the vault holds, as the note issued at the desk is.
    std::map<QString, CustomerCreditNote> notes;
    for (const CustomerCreditNote &n : w.loadCustomerCreditNotes(w.currentTenantId())) notes[n.credit_note_number] = n;
    QVERIFY(notes.count(QStringLiteral("CRN-0002")));
    const CustomerCreditNote &note = notes.at(QStringLiteral("CRN-0002"));
    QCOMPARE(note.linked_invoice_number, QStringLiteral("INV-202603-0002"));
    QCOMPARE(note.doc_id, m_theirs.value(QStringLiteral("CRN-0002")).id);
    QCOMPARE(note.customer_id, there.id);
    bool posted = false;
    for (const JournalEntry &j : w.listJournalEntries(w.currentTenantId()))
        if (j.entry_number == note.journal_number) {
            posted = true;
            COMPARE_MONEY(j.total_debit, 116.0);
        }
    QVERIFY2(posted, qPrintable(note.journal_number));
    // A note to an account with no invoice open is set against nothing.
    QVERIFY(!notes.count(QStringLiteral("CRN-0001")));
}

// A re-imported sale's seller is the staff member of the name the file gives,
// when the vault has one of that name; of two, none is picked, the name is
// kept, and the summary says so.
void TestAccountantFiles::sellerFoundByName_data()
{
    QTest::addColumn<QStringList>("staff"); // the names of the vault's members
    QTest::addColumn<bool>("picked");
    QTest::addColumn<bool>("unclear");
    QTest::newRow("one of that name") << QStringList{QStringLiteral("brian otieno"), QStringLiteral("Achieng Odera")}
                                      << true << false;
    QTest::newRow("two of that name") << QStringList{kSeller, QStringLiteral(" Brian Otieno")} << false << true;
    QTest::newRow("none of that name") << QStringList{QStringLiteral("Achieng Odera")} << false << false;
}

void TestAccountantFiles::sellerFoundByName()
{
    QFETCH(QStringList, staff);
    QFETCH(bool, picked);
    QFETCH(bool, unclear);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase &w = *fresh.get();
    const QString tenant = w.currentTenantId();
    w.ensureDefaultChartOfAccounts(tenant);
    QStringList ids;
    for (const QString &name : staff) {
        StaffMember m;
        m.id = VaultCore::newUuid();
        m.tenant_id = tenant;
        m.name = name;
        m.status = QStringLiteral("active");
        QVERIFY(w.saveStaffMember(m, false));
        ids << m.id;
    }
    const AccountingImportBundle bundle =
        parseAccountingImportFiles({m_iif}, QStringLiteral("KES"), QStringLiteral("1010"));
    QVERIFY2(bundle.errors.isEmpty(), qPrintable(bundle.errors.join(QLatin1Char('\n'))));
    AccountingImportSummary summary;
    QString error;
    QVERIFY2(w.commitAccountingImport(bundle, AccountingImportOptions(), &summary, &error), qPrintable(error));
    int sold = 0; // the documents the day's seller made
    for (const FinancialDocument &d : std::as_const(m_ours)) sold += sellerOf(d) == kSeller ? 1 : 0;
    QVERIFY(sold > 0);
    QCOMPARE(summary.sellersUnclear, unclear ? sold : 0);
    for (const FinancialDocument &d : w.listDocuments(tenant, QString())) {
        if (sellerOf(m_ours.value(d.doc_number)) != kSeller) continue;
        QCOMPARE(sellerOf(d), kSeller);
        QCOMPARE(metaOf(d).value(QStringLiteral("cashier_id")).toString(), picked ? ids.first() : QString());
    }
}

// hledger, reading the IIF file as QuickBooks would, finds the trial balance.
void TestAccountantFiles::hledgerReadsTheTrialBalance()
{
    if (QStandardPaths::findExecutable(QStringLiteral("hledger")).isEmpty())
        QSKIP("hledger is not installed (./desk installs it)");
    QString problem;
    const std::map<QString, qint64> read = test::hledgerReadsIif(
        QStringLiteral(SOLVANTA_TEST_SOURCE_DIR), m_iif, m_dir.filePath(QStringLiteral("books.journal")), &problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!read.empty());
    QStringList differ;
    for (const LedgerAccount &a : v().computeAccountBalances(t())) {
        const qint64 theirs = read.count(a.code) ? read.at(a.code) : 0;
        const qint64 ours = qRound64(a.balance * 100) * (debitNormal(a) ? 1 : -1);
        if (theirs != ours)
            differ << QStringLiteral("%1 %2: hledger %3, the books %4")
                          .arg(a.code, a.name, QString::number(theirs / 100.0, 'f', 2),
                               QString::number(ours / 100.0, 'f', 2));
    }
    QVERIFY2(differ.isEmpty(), qPrintable(differ.join(QStringLiteral("; "))));
}

// The CSV pack, read with Python's csv and decimal: each deposit is a
// deposit on the account that holds it, never a sale; each credit memo a
// return (a negative amount); each journal entry's rows add up to nothing;
// and the rows tell the books' revenue (the sales less their output tax),
// cost of goods and stock.
void TestAccountantFiles::packShowsDepositsAndReturns()
{
    QString error;
    QStringList written;
    const QString folder = m_dir.filePath(QStringLiteral("pack"));
    QVERIFY2(exportAccountingCsvPack(v(), folder, &written, &error), qPrintable(error));
    QProcess py;
    py.start(test::python3(), {QStringLiteral("-c"), QStringLiteral(R"(
import csv, decimal, json, sys
from collections import defaultdict
D = decimal.Decimal
with open(sys.argv[1] + '/QBO_Transactions_Journal.csv', newline='', encoding='utf-8') as f:
    rows = list(csv.DictReader(f))
by_account = defaultdict(D)
journal_account = defaultdict(D)
by_type = defaultdict(list)
entries = defaultdict(D)
for r in rows:
    a = D(r['Amount'])
    by_account[r['Account']] += a
    by_type[r['Transaction Type']].append([r['Num'], r['Account'], str(a)])
    if r['Transaction Type'] == 'Journal Entry':
        entries[r['Num']] += a
        journal_account[r['Account']] += a
print(json.dumps({'accounts': {k: str(v) for k, v in by_account.items()},
                  'journals': {k: str(v) for k, v in journal_account.items()},
                  'types': by_type,
                  'unbalanced': [k for k, v in entries.items() if v != 0]}))
)"),
                              folder});
    QVERIFY(py.waitForFinished(60000));
    QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
    const QJsonObject got = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    QVERIFY2(got.value(QStringLiteral("unbalanced")).toArray().isEmpty(),
             qPrintable(QJsonDocument(got.value(QStringLiteral("unbalanced")).toArray()).toJson()));

    std::map<QString, QString> names; // code -> name, and back
    std::map<QString, double> balance;
    for (const LedgerAccount &a : v().computeAccountBalances(t())) {
        names[a.code] = a.name;
        balance[a.code] = a.balance;
    }
    const QJsonObject types = got.value(QStringLiteral("types")).toObject();
    // Deposits taken are on the held account, never on revenue; a credit
    // memo is negative.
    QStringList wrong;
    for (const char *deposit : {"Deposit Receipt", "Deposit"})
        for (const QJsonValue &r : types.value(QLatin1String(deposit)).toArray())
            if (r.toArray().at(1).toString() != names["2400"])
                wrong << QStringLiteral("%1 %2 on %3").arg(QLatin1String(deposit), r.toArray().at(0).toString(),
                                                          r.toArray().at(1).toString());
    for (const QJsonValue &r : types.value(QStringLiteral("Credit Memo")).toArray())
        if (r.toArray().at(2).toString().toDouble() >= 0) wrong << QStringLiteral("credit memo %1 not negative")
                                                                       .arg(r.toArray().at(0).toString());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // The deposit receipts of the day: the laundry's, the hire's, the
    // hotel's, and the pass paid ahead.
    QStringList depositNumbers;
    for (const QJsonValue &r : types.value(QStringLiteral("Deposit Receipt")).toArray())
        depositNumbers << r.toArray().at(0).toString();
    for (const QJsonValue &r : types.value(QStringLiteral("Deposit")).toArray())
        depositNumbers << r.toArray().at(0).toString();
    QCOMPARE(depositNumbers.size(), 4);

    // Revenue: the documents' rows on the revenue account (gross), less the
    // output tax of the documents they stand for and what journal entries
    // take off it (a debit), is the books' 4000.
    const QJsonObject accounts = got.value(QStringLiteral("accounts")).toObject();
    const QJsonObject journals = got.value(QStringLiteral("journals")).toObject();
    const auto figure = [](const QJsonObject &o, const QString &name) { return o.value(name).toString().toDouble(); };
    double tax = 0;
    for (const char *type : {"Sales Receipt", "Invoice", "Credit Memo"})
        for (const QJsonValue &r : types.value(QLatin1String(type)).toArray()) {
            if (r.toArray().at(1).toString() != names["4000"]) continue;
            const FinancialDocument d = m_ours.value(r.toArray().at(0).toString());
            tax += (d.doc_type == QLatin1String("credit_note") ? -1 : 1) * d.tax_total;
        }
    const double documents = figure(accounts, names["4000"]) - figure(journals, names["4000"]);
    COMPARE_MONEY(documents - tax - figure(journals, names["4000"]), balance["4000"]);
    // Cost of goods and stock, all of it journal rows: what the goods sold
    // cost, what came back, and the opening stock.
    COMPARE_MONEY(figure(accounts, names["5000"]), balance["5000"]);
    COMPARE_MONEY(figure(journals, names["5000"]), balance["5000"]);
    COMPARE_MONEY(figure(journals, names["1200"]), balance["1200"]);
}

QTEST_GUILESS_MAIN(TestAccountantFiles)
#include "tst_accountantfiles.moc"
