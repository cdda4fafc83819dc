// The customers and suppliers the desks' documents and bills name: found in
// the registers (by phone, else by name in any letter case) or added to them
// with the document, in the same transaction, through each engine that issues
// them; a walk-in adds nobody, and a failed operation leaves nobody behind.
#include "FreshVault.h"
#include "SqliteProbe.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "records/PurchasingModules.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FaultingVault;
using solvanta::test::FreshVault;
using solvanta::test::kTenant;
using solvanta::test::sampleRecord;
using solvanta::test::sampleArgs;
using solvanta::test::SqliteProbe;

namespace {

// Empty when the metadata is blank, is not a JSON object or has no customer_id text. An empty
// result therefore means "no link" only for a document known to have been issued.
QString customerIdOf(const FinancialDocument &doc)
{
    return QJsonDocument::fromJson(doc.metadata.toUtf8()).object().value(QLatin1String("customer_id")).toString();
}

// One sales document issued to the party through the desk `desk`: a workflow
// operation of that name (its party written into `nameKey` and `phoneKey`),
// "project" for the contracts module's interim invoice, "membership" for a
// gym pass's receipt (with the phone when `phoneKey` is set), "sub-meter"
// for a stall's utility invoice, "job card" for a workshop card collected on
// credit, "recurring" for a schedule's invoice and "quote" for a quotation
// made an invoice (each with the phone when `phoneKey` is set).
bool issue(VaultDatabase &vault, const QString &desk, const QString &nameKey, const QString &phoneKey,
           const QString &name, const QString &phone, FinancialDocument *doc, QString *error)
{
    // For the desks handled by name below, `phoneKey` is only a switch: its text is never used as
    // a key, and an empty one means the client's phone is left out.
    const QString clientPhone = phoneKey.isEmpty() ? QString() : phone;
    // Shared by the schedule and the quotation: 1 x 1200 at no tax gives 1200, the same figure the
    // quotation states as its subtotal and grand total.
    DocumentLineItem line;
    line.name = QStringLiteral("Service");
    line.qty = 1;
    line.unit_price = 1200;
    line.tax_rate = 0;
    if (desk == QLatin1String("job card")) {
        ServiceJobCard card;
        card.customer_name = name;
        card.customer_phone = clientPhone;
        card.asset_description = QStringLiteral("Laptop");
        card.labour_charge = 1500;
        // The save has to come first, because the collection looks the card up by the id it has
        // after saving. A failed save stops the chain and leaves its own message in `error`.
        return vault.saveServiceJobCard(kTenant, card, false, error) &&
               vault.collectServiceJobCard(kTenant, card.id, QStringLiteral("Credit"), doc, error);
    }
    if (desk == QLatin1String("recurring")) {
        RecurringSchedule schedule;
        schedule.customer_name = name;
        schedule.customer_phone = clientPhone;
        schedule.items = {line};
        if (!vault.saveRecurringSchedule(kTenant, schedule, error)) return false;
        // Exactly one invoice must come out of the run. When the same vault is used for a second
        // issue, the earlier schedule must no longer be due, or the run would count 2 and this
        // would fail.
        if (vault.runDueRecurringSchedules(kTenant, vault.today(), nullptr, error) != 1) return false;
        // The run reports only a count, so the invoice is looked up by the number the schedule
        // recorded for it. `doc` is written directly here, so this desk needs a non-null pointer.
        for (const FinancialDocument &d : vault.listDocuments(kTenant, QStringLiteral("invoice")))
            if (d.doc_number == vault.loadRecurringSchedules(kTenant).front().last_generated_doc_number)
                *doc = d;
        return true;
    }
    if (desk == QLatin1String("quote")) {
        FinancialDocument d;
        d.id = VaultCore::newUuid();
        d.tenant_id = kTenant;
        d.doc_type = QStringLiteral("quote");
        // The number is drawn from the vault for this document type, so that repeated quotations
        // in one vault do not share a fixed one.
        d.doc_number = vault.nextDocumentNumber(kTenant, d.doc_type);
        d.status = QStringLiteral("sent");
        d.customer_name = name;
        d.customer_phone = clientPhone;
        d.line_items = {line};
        d.subtotal = d.grand_total = 1200;
        // The quotation names its client; the invoice made of it bills them.
        return vault.saveDocument(d, true, error) && vault.convertQuoteToInvoice(kTenant, d.id, doc, error);
    }
    if (desk == QLatin1String("project")) {
        ProjectContract p;
        p.client_name = name;
        p.project_title = QStringLiteral("Office Block");
        p.contract_value = 1000000;
        if (!vault.saveProjectContract(kTenant, p, error)) return false;
        // Bills 400000 of a 1000000 contract. Each call saves a contract of its own, so a second
        // issue does not add to what the first one billed.
        return vault.billProjectContractIpc(kTenant, p.id, QString(), 400000, doc, error);
    }
    if (desk == QLatin1String("membership")) {
        CustomerMembership pass;
        pass.customer_name = name;
        if (!phoneKey.isEmpty()) pass.customer_phone = phone;
        pass.plan_name = QStringLiteral("Gold Monthly");
        pass.fee_amount = 3500;
        return vault.issueMembershipPass(kTenant, pass, QStringLiteral("Cash"), doc, error);
    }
    if (desk == QLatin1String("sub-meter")) {
        UtilitySubMeter reading;
        reading.sub_tenant_or_stall = name;
        // The readings differ by 60 units (160 - 100), which gives the stall something to be
        // billed for. The phone is not passed on, as the reading is filled with a name only.
        reading.previous_reading = 100;
        reading.current_reading = 160;
        return vault.billUtilitySubMeterReading(kTenant, reading, doc, error);
    }
    // Any other desk name is looked up among the workflow entries. A misspelt one, or an entry
    // without a create operation, ends in a message naming it instead of a call through a null
    // pointer.
    const WorkflowEntry *entry = findWorkflowEntry(desk);
    if (!entry || !entry->create) {
        if (error) *error = QStringLiteral("no create operation ") + desk;
        return false;
    }
    // The sample supplies the other fields the operation needs; only the party is replaced. The
    // name goes in exactly as given, spaces included, so trimming it is left to the engine under
    // test.
    QJsonObject record = sampleRecord(desk);
    record.insert(nameKey, name);
    if (!phoneKey.isEmpty()) record.insert(phoneKey, phone);
    WorkflowArgs args;
    return entry->create(vault, kTenant, record, args, doc, error);
}

// Rows with an empty `nameKey` are the desks issue() fills field by field. Those with an empty
// `phoneKey` are recognised by name alone, and the test then skips its phone step for them.
void desks()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("nameKey");
    QTest::addColumn<QString>("phoneKey");
    QTest::newRow("laundry counter (receipt, name and phone)")
        << QStringLiteral("createLaundryGarmentTicket") << QStringLiteral("customer_name")
        << QStringLiteral("customer_phone");
    QTest::newRow("veterinary card (receipt, owner and phone)")
        << QStringLiteral("recordVeterinaryVaccinationCard") << QStringLiteral("owner_name")
        << QStringLiteral("owner_phone");
    QTest::newRow("retainer schedule (receipt with its journal)")
        << QStringLiteral("createDeferredRevenueSchedule") << QStringLiteral("customer_name") << QString();
    QTest::newRow("project contract (module invoice)") << QStringLiteral("project") << QString() << QString();
    QTest::newRow("gym membership (pass receipt, name and phone)")
        << QStringLiteral("membership") << QString() << QStringLiteral("phone");
    QTest::newRow("market sub-meter (stall's utility invoice)") << QStringLiteral("sub-meter") << QString() << QString();
    QTest::newRow("job card (collected on credit, name and phone)")
        << QStringLiteral("job card") << QString() << QStringLiteral("phone");
    QTest::newRow("recurring invoice (schedule run)")
        << QStringLiteral("recurring") << QString() << QString();
    QTest::newRow("quotation made an invoice") << QStringLiteral("quote") << QString() << QString();
}

// One purchase naming the supplier `name`, saved as `kind` does it: a
// purchase order (with the supplier's phone and e-mail), an expense, a QC
// quarantine intake or an outwork order received back from its specialist;
// `enqueue` is the save's own sync flag where the save takes one.
bool purchase(VaultDatabase &vault, const QString &kind, const QString &name, bool enqueue, QString *error)
{
    if (kind == QLatin1String("order")) {
        FinancialDocument po;
        po.id = VaultCore::newUuid();
        // One value serves as both id and local_uuid, and it is new for each call, so buying twice
        // makes two orders instead of saving one again.
        po.local_uuid = po.id;
        po.tenant_id = kTenant;
        po.doc_type = QStringLiteral("purchase_order");
        po.doc_number = vault.nextDocumentNumber(kTenant, po.doc_type);
        po.status = QStringLiteral("sent");
        po.customer_name = name;
        // The phone and e-mail are the same for whatever name is given; purchaseNamesOneVendor()
        // expects exactly these two on the supplier that an order adds.
        po.customer_phone = QStringLiteral("0712 000 111");
        po.customer_email = QStringLiteral("orders@amani.example");
        po.grand_total = po.subtotal = 4000;
        return vault.saveDocument(po, enqueue, error);
    }
    if (kind == QLatin1String("expense")) {
        ExpenseBill bill;
        bill.tenant_id = kTenant;
        bill.record_type = QStringLiteral("expense");
        bill.vendor_name = name;
        bill.expense_account_code = QStringLiteral("6100");
        bill.paid_from_account_code = QStringLiteral("1000");
        bill.payment_method = QStringLiteral("Cash");
        bill.status = QStringLiteral("paid");
        // Subtotal and total are equal because the expense carries no tax. It is saved as already
        // paid, yet its payee must still be linked as a supplier.
        bill.subtotal = bill.total_amount = 1500;
        return vault.saveExpenseBill(bill, enqueue, error);
    }
    if (kind == QLatin1String("qc")) {
        SupplierQcLot lot;
        lot.item_id = QStringLiteral("p-unlisted");
        lot.item_name = QStringLiteral("Maize flour 2kg");
        lot.supplier_name = name;
        lot.received_lot_qty = 10;
        lot.unit_cost = 120;
        // The intake has no sync flag, so `enqueue` is not used here or for the outwork below; the
        // rows for both kinds pass true to match. The lot is worth 10 x 120 = 1200.
        return vault.quarantineSupplierQcLot(kTenant, lot, error);
    }
    // Every kind not matched above ends here. The order names two people, a customer and a
    // specialist, and only the specialist may reach the vendor register: adding Zawadi too would
    // break the vendor count in the test.
    ExternalOutworkOrder order;
    order.customer_name = QStringLiteral("Zawadi");
    order.specialist_vendor_name = name;
    order.item_or_work_description = QStringLiteral("Lens grinding");
    order.vendor_cost = 800;
    // The order is saved and then received by the id it has after the save. A failure in either
    // step is returned as the failure of the whole purchase.
    return vault.saveExternalOutworkOrder(kTenant, order, error) &&
           vault.receiveExternalOutworkOrder(kTenant, order.id, nullptr, error);
}

} // namespace

// Each test opens a vault of its own, so nothing carries over between tests or rows. They drive
// the engines through issue(), purchase() or a workflow entry, then read the registers and the
// documents or bills back to see who was added and whom each one is linked to.
class TestDocumentParties : public QObject {
    Q_OBJECT

private slots:
    void namedClientIsOneCustomer_data() { desks(); }
    void namedClientIsOneCustomer();
    void walkInAddsNobody_data();
    void walkInAddsNobody();
    void documentNamingItsCustomerKeepsIt();
    void supplierIntakeIsOneVendor_data();
    void supplierIntakeIsOneVendor();
    void paidPayeeIsNoVendor();
    void failedOperationLeavesNobody_data();
    void failedOperationLeavesNobody();
    void purchaseNamesOneVendor_data();
    void purchaseNamesOneVendor();
    void failedOrderLeavesNoVendor();
};

// Issues to one client two or three times in the same vault and expects one register entry
// throughout: first a new name with spaces around it, then other letter case without a phone, then
// the phone alone where the desk takes one.
void TestDocumentParties::namedClientIsOneCustomer()
{
    QFETCH(QString, desk);
    QFETCH(QString, nameKey);
    QFETCH(QString, phoneKey);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // Someone already on the register is never taken for the new client.
    Customer other;
    other.id = VaultCore::newUuid();
    other.tenant_id = kTenant;
    other.name = QStringLiteral("Baraka Stores");
    other.phone = QStringLiteral("0700 111 222");
    QVERIFY(fresh->saveCustomer(other, false));

    FinancialDocument doc;
    QString error;
    QVERIFY2(issue(*fresh, desk, nameKey, phoneKey, QStringLiteral("  Amani Wholesalers "),
                   QStringLiteral("0712 345 678"), &doc, &error),
             qPrintable(error));
    std::vector<Customer> customers = fresh->listCustomers(kTenant);
    // Two means Baraka Stores and the new client. One would mean the client was not added or was
    // taken for Baraka; three would mean a duplicate.
    QCOMPARE(int(customers.size()), 2);
    // Depends on the order of listCustomers(): the newly added customer has to come last, after
    // the one saved at the start.
    const Customer &added = customers.back();
    QCOMPARE(added.name, QStringLiteral("Amani Wholesalers"));
    // A desk that takes no phone must leave the field empty, although issue() was handed one.
    // Otherwise the phone is kept as typed, spaces included.
    QCOMPARE(added.phone, phoneKey.isEmpty() ? QString() : QStringLiteral("0712 345 678"));
    QCOMPARE(customerIdOf(doc), added.id);
    // The document as stored carries the link, not only the caller's copy.
    const std::vector<FinancialDocument> stored = fresh->listDocuments(kTenant, doc.doc_type);
    // Finds the document by id among those of its own type, so that one test fits receipts and
    // invoices alike.
    const auto it = std::find_if(stored.begin(), stored.end(),
                                 [&](const FinancialDocument &d) { return d.id == doc.id; });
    QVERIFY(it != stored.end());
    QCOMPARE(customerIdOf(*it), added.id);
    const QString id = added.id;
    // A member's pass names the customer too, so the till finds it by them.
    if (desk == QLatin1String("membership"))
        QCOMPARE(fresh->loadCustomerMemberships(kTenant).front().customer_id, id);

    // The same client again: in other letters, and (where the desk takes
    // one) by the same phone written another way under a shortened name.
    QVERIFY2(issue(*fresh, desk, nameKey, phoneKey, QStringLiteral("AMANI wholesalers"), QString(), &doc, &error),
             qPrintable(error));
    // No phone was given this time, so the name in other letter case is all there is to match by.
    QCOMPARE(customerIdOf(doc), id);
    // "Amani" is not the registered name, so only the phone can match. "0712 345 678" without its
    // spaces and leading 0, and "+254712345678" without +254, both leave 712345678.
    if (!phoneKey.isEmpty()) {
        QVERIFY2(issue(*fresh, desk, nameKey, phoneKey, QStringLiteral("Amani"), QStringLiteral("+254712345678"),
                       &doc, &error),
                 qPrintable(error));
        QCOMPARE(customerIdOf(doc), id);
    }
    // Still two after all the issues: a desk that linked the right customer but also added another
    // would pass the id checks and fail here.
    QCOMPARE(int(fresh->listCustomers(kTenant).size()), 2);
}

void TestDocumentParties::walkInAddsNobody_data()
{
    // Three ways of naming nobody: no name at all, only spaces, and a placeholder typed by hand.
    // The last shows that text which is not blank can still count as no client.
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("nameKey");
    QTest::addColumn<QString>("name");
    // Desks that take no client write a "Walk-in …" placeholder of their own.
    QTest::newRow("cut-to-size counter, no client")
        << QStringLiteral("recordDimensionalCutOrder") << QStringLiteral("customer_name") << QString();
    QTest::newRow("fx counter, blank client")
        << QStringLiteral("recordFxBureauCounterDeal") << QStringLiteral("customer_name") << QStringLiteral("   ");
    QTest::newRow("retainer, placeholder typed in")
        << QStringLiteral("createDeferredRevenueSchedule") << QStringLiteral("customer_name")
        << QStringLiteral("Walk-in Client");
}

void TestDocumentParties::walkInAddsNobody()
{
    QFETCH(QString, desk);
    QFETCH(QString, nameKey);
    QFETCH(QString, name);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument doc;
    QString error;
    QVERIFY2(issue(*fresh, desk, nameKey, QString(), name, QString(), &doc, &error), qPrintable(error));
    // Proves that a document really was issued. Without it, an untouched `doc` would also give an
    // empty customer id and the next check would pass for nothing.
    QVERIFY(!doc.id.isEmpty());
    QVERIFY(customerIdOf(doc).isEmpty());
    QVERIFY(fresh->listCustomers(kTenant).empty());
}

void TestDocumentParties::documentNamingItsCustomerKeepsIt()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    Customer client;
    client.id = VaultCore::newUuid();
    client.tenant_id = kTenant;
    client.name = QStringLiteral("County Works");
    QVERIFY(fresh->saveCustomer(client, false));
    // A contract kept for a customer bills that customer, whatever its name reads.
    ProjectContract p;
    // The id is set and the name differs from the registered "County Works". Matching by name
    // would find nobody and add a second customer, which the count of 1 at the end rules out.
    p.customer_id = client.id;
    p.client_name = QStringLiteral("County Works (Roads Dept)");
    p.project_title = QStringLiteral("Bypass");
    p.contract_value = 1000000;
    QVERIFY(fresh->saveProjectContract(kTenant, p));
    FinancialDocument invoice;
    QString error;
    QVERIFY2(fresh->billProjectContractIpc(kTenant, p.id, QString(), 400000, &invoice, &error), qPrintable(error));
    QCOMPARE(customerIdOf(invoice), client.id);
    QCOMPARE(int(fresh->listCustomers(kTenant).size()), 1);
}

void TestDocumentParties::supplierIntakeIsOneVendor_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("nameKey");
    QTest::addColumn<QString>("account"); // what the supplier's purchases are booked to
    // The catch and the produce are stock bought: inventory.
    QTest::newRow("fish landing") << QStringLiteral("recordFisheryCatchLanding")
                                  << QStringLiteral("boat_or_fisherman_name") << QStringLiteral("1200");
    QTest::newRow("outgrower delivery") << QStringLiteral("recordOutgrowerProduceDelivery")
                                        << QStringLiteral("farmer_name") << QStringLiteral("1200");
}

// Takes two deliveries from one supplier whose name differs in letter case and outer spaces, and
// expects one vendor with both bills linked to it.
void TestDocumentParties::supplierIntakeIsOneVendor()
{
    QFETCH(QString, desk);
    QFETCH(QString, nameKey);
    QFETCH(QString, account);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const WorkflowEntry *entry = findWorkflowEntry(desk);
    QVERIFY(entry && entry->create);
    // Builds a new sample record for each delivery and changes only the supplier's name. No
    // document is asked for (nullptr), so the outcome is read from the vendor register and the
    // bills.
    const auto intake = [&](const QString &name, QString *error) {
        QJsonObject record = sampleRecord(desk);
        record.insert(nameKey, name);
        return entry->create(*fresh, kTenant, record, sampleArgs(desk), nullptr, error);
    };
    QString error;
    QVERIFY2(intake(QStringLiteral(" Mama Pendo "), &error), qPrintable(error));
    std::vector<Vendor> vendors = fresh->listVendors(kTenant);
    QCOMPARE(int(vendors.size()), 1);
    QCOMPARE(vendors.front().name, QStringLiteral("Mama Pendo"));
    // The vendor is added with the account of the purchase that introduced it, so the row's
    // account must show up as its default.
    QCOMPARE(vendors.front().default_expense_code, account);
    const QString id = vendors.front().id;

    QVERIFY2(intake(QStringLiteral("MAMA PENDO"), &error), qPrintable(error));
    QCOMPARE(int(fresh->listVendors(kTenant).size()), 1);
    const std::vector<ExpenseBill> bills = fresh->listExpenseBills(kTenant, QString());
    // Two bills show that both deliveries were booked. With only one, the loop below could pass
    // without the second delivery ever having been linked.
    QCOMPARE(int(bills.size()), 2);
    for (const ExpenseBill &bill : bills)
        QCOMPARE(bill.vendor_id, id);
}

void TestDocumentParties::paidPayeeIsNoVendor()
{
    // A washer's commission names the crew it is paid to, who supply nothing.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    const WorkflowEntry *create = findWorkflowEntry(u"createCarWashBayTicket");
    const WorkflowEntry *complete = findWorkflowEntry(u"completeCarWashBayTicket");
    // Both entries, and the operations used on them, are checked first, so that a renamed workflow
    // fails here and not in a call through a null pointer.
    QVERIFY(create && create->create && complete && complete->settle);
    QJsonObject record = sampleRecord(QStringLiteral("createCarWashBayTicket"));
    record.insert(QStringLiteral("washer_staff_name"), QStringLiteral("Otieno"));
    // A commission above zero gives the completion something to pay the washer, which is where the
    // bill checked below comes from.
    record.insert(QStringLiteral("washer_commission_percent"), 20);
    QString error;
    QVERIFY2(create->create(*fresh, kTenant, record, WorkflowArgs(), nullptr, &error), qPrintable(error));
    // The ticket is completed under the id in the sample record, so the create operation has to
    // keep that id.
    QVERIFY2(complete->settle(*fresh, kTenant, record.value(QLatin1String("id")).toString(), WorkflowArgs(), &error),
             qPrintable(error));
    const std::vector<ExpenseBill> bills = fresh->listExpenseBills(kTenant, QString());
    // The bill must exist before its empty vendor_id says anything: the washer was paid, yet is
    // linked to no supplier.
    QCOMPARE(int(bills.size()), 1);
    QVERIFY(bills.front().vendor_id.isEmpty());
    QVERIFY(fresh->listVendors(kTenant).empty());
}

// Both rows fail the same laundry ticket at different writes: the client's own row, or the receipt
// that names the client. Each failure has its own message, compared from its start so that further
// detail may follow.
void TestDocumentParties::failedOperationLeavesNobody_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");
    QTest::newRow("the customer cannot be added")
        << QStringLiteral("customers") << QStringLiteral("The customer Amani Wholesalers could not be added");
    QTest::newRow("the document cannot be written")
        << QStringLiteral("documents") << QStringLiteral("Failed to issue the laundry deposit receipt.");
}

void TestDocumentParties::failedOperationLeavesNobody()
{
    QFETCH(QString, table);
    QFETCH(QString, message);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // The faults are set only after the vault is open, so opening it is not disturbed. The
    // temporary byte array lives until the call returns, which keeps the pointer valid for its
    // duration.
    QVERIFY(fresh->failWritesTo(table.toUtf8().constData()));
    FinancialDocument doc;
    QString error;
    QVERIFY(!issue(*fresh, QStringLiteral("createLaundryGarmentTicket"), QStringLiteral("customer_name"),
                   QStringLiteral("customer_phone"), QStringLiteral("Amani Wholesalers"),
                   QStringLiteral("0712 345 678"), &doc, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    // Both faults are lifted here because the retry below writes to the same table and would
    // otherwise fail again.
    QVERIFY(fresh->exec("DROP TRIGGER temp.fault_insert; DROP TRIGGER temp.fault_update;"));
    QVERIFY(fresh->listCustomers(kTenant).empty());
    QVERIFY(fresh->listDocuments(kTenant, QStringLiteral("receipt")).empty());
    // The ticket is the third thing the operation stores, beside the customer and the receipt. If
    // it stayed behind, there would be a ticket with no receipt.
    QVERIFY(solvanta::test::storedList(*fresh, "laundry_garment_tickets_").isEmpty());

    // The retry goes through whole, with one customer.
    QVERIFY2(issue(*fresh, QStringLiteral("createLaundryGarmentTicket"), QStringLiteral("customer_name"),
                   QStringLiteral("customer_phone"), QStringLiteral("Amani Wholesalers"),
                   QStringLiteral("0712 345 678"), &doc, &error),
             qPrintable(error));
    const std::vector<Customer> customers = fresh->listCustomers(kTenant);
    // One customer, linked from the new receipt: the failed attempt left neither a leftover to
    // duplicate nor anything that blocks the second try.
    QCOMPARE(int(customers.size()), 1);
    QCOMPARE(customerIdOf(doc), customers.front().id);
}

// Orders and expenses run with the sync flag both on and off, since the supplier added along with
// them has to follow it. The last two kinds take no flag and are expected to be queued.
void TestDocumentParties::purchaseNamesOneVendor_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("enqueue");
    QTest::newRow("purchase order, synced") << QStringLiteral("order") << true;
    QTest::newRow("purchase order, kept local") << QStringLiteral("order") << false;
    QTest::newRow("expense, synced") << QStringLiteral("expense") << true;
    QTest::newRow("expense, kept local") << QStringLiteral("expense") << false;
    QTest::newRow("QC quarantine intake") << QStringLiteral("qc") << true;
    QTest::newRow("outwork received back") << QStringLiteral("outwork") << true;
}

void TestDocumentParties::purchaseNamesOneVendor()
{
    QFETCH(QString, kind);
    QFETCH(bool, enqueue);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    Vendor other;
    other.tenant_id = kTenant;
    // Shares its first word with the supplier bought from, so a match on part of a name would link
    // the purchases to the wrong vendor and leave the count at 1.
    other.name = QStringLiteral("Amani Hardware");
    QVERIFY(fresh->saveVendor(other, false));

    QString error;
    QVERIFY2(purchase(*fresh, kind, QStringLiteral("  Amani Supplies "), enqueue, &error), qPrintable(error));
    // The same supplier again, in other letters and spacing, is not a second one.
    QVERIFY2(purchase(*fresh, kind, QStringLiteral("AMANI  supplies"), enqueue, &error), qPrintable(error));
    const std::vector<Vendor> vendors = fresh->listVendors(kTenant);
    QCOMPARE(int(vendors.size()), 2);
    // Looked up by name instead of position. The name must be the first spelling without its outer
    // spaces; the later "AMANI  supplies", with two spaces inside, must match it and not replace
    // it.
    const auto it = std::find_if(vendors.begin(), vendors.end(),
                                 [](const Vendor &v) { return v.name == QLatin1String("Amani Supplies"); });
    QVERIFY(it != vendors.end());
    const Vendor added = *it;
    // The order's form has the supplier's phone and e-mail; the others have none.
    const bool order = kind == QLatin1String("order");
    QCOMPARE(added.phone, order ? QStringLiteral("0712 000 111") : QString());
    QCOMPARE(added.email, order ? QStringLiteral("orders@amani.example") : QString());
    // Queued for the cloud exactly when the save is.
    SqliteProbe probe(fresh->databasePath());
    // Reads the outbox through a probe on the database file. Any count above zero will do when the
    // save is synced, but a purchase kept local must leave no row at all for the vendor.
    QCOMPARE(probe.count(QStringLiteral("SELECT COUNT(*) FROM sync_outbox WHERE entity_id = ?"), {added.id}) > 0,
             enqueue);
    // What was billed is owed to that supplier.
    for (const ExpenseBill &bill : fresh->listExpenseBills(kTenant, QString()))
        QCOMPARE(bill.vendor_id, added.id);
    // A lot keeps its own link to the supplier besides the one on the bill, so it is checked
    // separately.
    if (kind == QLatin1String("qc"))
        for (const SupplierQcLot &lot : fresh->loadSupplierQcLots(kTenant))
            QCOMPARE(lot.supplier_id, added.id);
}

// The purchase side of failedOperationLeavesNobody(): the order itself cannot be written, so the
// supplier that came with it has to be undone too.
void TestDocumentParties::failedOrderLeavesNoVendor()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->failWritesTo("documents"));
    QString error;
    QVERIFY(!purchase(*fresh, QStringLiteral("order"), QStringLiteral("Amani Supplies"), true, &error));
    QVERIFY(!error.isEmpty());
    // Lifts the faults before the registers are read; both lists must then be empty, which shows
    // that neither the vendor nor the order outlived the failed save.
    QVERIFY(fresh->exec("DROP TRIGGER temp.fault_insert; DROP TRIGGER temp.fault_update;"));
    QVERIFY(fresh->listVendors(kTenant).empty());
    QVERIFY(fresh->listDocuments(kTenant, QStringLiteral("purchase_order")).empty());
}

QTEST_GUILESS_MAIN(TestDocumentParties)
#include "tst_documentparties.moc"
