// The X-reading and the Z-report list every member who sold in their period:
// the owner and a cashier both clocked in, each selling under their own
// shift, appear with their own sales in the live reading, the closure's
// preview and the sealed closure's reprint.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "pages/reports/engine/ReportBuilder.h"
#include "records/AccountingImport.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Plans.h"
#include "records/SalesSideModules.h"
#include "records/Products.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/ZReport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The pointer reaches into doc.sections, so the document has to outlive it. When a test passes a
// freshly built document straight in, it lives until the whole expression ends, long enough for
// rowsOf to copy the cells. The title must match exactly, the first match wins, and null means
// there is no such section.
const ReportSection *sectionTitled(const ReportDocument &doc, const QString &title)
{
    for (const ReportSection &s : doc.sections)
        if (s.title == title) return &s;
    return nullptr;
}

// A null section gives an empty list, so a missing section shows up as a failed comparison with
// the expected rows rather than as a crash.
QList<QStringList> rowsOf(const ReportSection *section)
{
    QList<QStringList> rows;
    if (section)
        for (const ReportRow &r : section->rows) rows << r.cells;
    return rows;
}

} // namespace

// Each test sets the active operator, sells through the vault, then builds a report by its kind
// number and compares the rows under "Sales by Staff Member". An empty operator id stands for the
// owner, Grace; "m-brian" stands for the cashier. Time moves only through advance(), so the order
// of clock-ins, sales and closures is exactly the order of the calls.
class TestRegisterStaffSales : public QObject {
    Q_OBJECT

private slots:
    void init();
    // Qt Test runs init and cleanup around every data row as well as every test, so no shift, sale
    // or closure carries over to the next one.
    void cleanup() { m_fresh.reset(); }
    void liveReadingsListBothSellers_data();
    void liveReadingsListBothSellers();
    void sealedReprintListsItsPeriodsSellers();
    void periodWithoutSales();
    void saleNamingNoSellerGoesToTheShiftThen_data();
    void saleNamingNoSellerGoesToTheShiftThen();
    void deskAndDocumentSalesNameTheirSeller();
    void documentWrittenAgainKeepsItsSeller();

private:
    VaultDatabase *vault() { return m_fresh->get(); }
    void sell(double price);
    // Steps on from the vault's own clock, which init has fixed: at 06:00, advance(10) makes it
    // 06:10.
    void advance(int minutes) { vault()->setFixedNow(vault()->clock().currentUtc().addSecs(minutes * 60)); }
    // Brian given the rights of a manager: the desks' and documents' own.
    void promoteBrian()
    {
        for (StaffMember m : vault()->listStaffMembers(vault()->currentTenantId()))
            if (m.id == QLatin1String("m-brian")) {
                // The loop works on its own copy of the member, so the new role takes hold only
                // through the save below. Role id and role name are changed together to keep them
                // in step.
                m.role_id = QStringLiteral("manager");
                m.role_name = QStringLiteral("Manager");
                QVERIFY(vault()->saveStaffMember(m, false));
            }
    }
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
};

void TestRegisterStaffSales::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    // open() answers with a text that is empty on success.
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // An early hour keeps each test within one day: the longest moves the clock by 43 minutes in
    // all.
    vault()->setFixedNow(QDateTime(QDate(2026, 3, 10), QTime(6, 0), Qt::UTC));
    const QString tenant = vault()->currentTenantId();
    UserProfile owner;
    // The owner is a user profile, not a staff member, which is why the tests clock Grace in with
    // an empty staff id and her name alone. That name must match the one given here for her rows
    // to read as expected.
    owner.id = QStringLiteral("u-owner");
    owner.tenant_id = tenant;
    owner.name = QStringLiteral("Grace Wanjiku");
    owner.role = QStringLiteral("owner");
    owner.permissions = QStringList{QStringLiteral("*")};
    vault()->saveUserProfile(owner);
    // Brian's record below refers to a role by its id, so the built-in roles are put in first.
    vault()->ensureBuiltInRoles(tenant);
    StaffMember brian;
    brian.id = QStringLiteral("m-brian");
    brian.tenant_id = tenant;
    brian.name = QStringLiteral("Brian Otieno");
    brian.role_id = QStringLiteral("cashier");
    brian.role_name = QStringLiteral("Cashier");
    QVERIFY(vault()->saveStaffMember(brian, false));
    InventoryItem soda;
    soda.id = QStringLiteral("soda");
    soda.tenant_id = tenant;
    soda.name = QStringLiteral("Soda 500ml");
    // Only a starting price: sell() puts its own on the cart line.
    soda.unit_price = 100;
    soda.stock_qty = 1000;
    // With no tax, a sale of 250 is listed as 250.00 and the percentages follow from the prices
    // alone.
    soda.is_taxable = false;
    soda.tax_rate = 0;
    QVERIFY(vault()->saveInventoryItem(soda, false));
}

// Sells one soda, so the price given is the whole sale, and names no seller on the document: the
// vault files it under the operator the caller has made active beforehand. A failed check here
// leaves this helper, while the calling test goes on to its next line.
void TestRegisterStaffSales::sell(double price)
{
    InventoryItem soda;
    for (const InventoryItem &i : vault()->listInventoryItems(vault()->currentTenantId(), false))
        if (i.id == QLatin1String("soda")) soda = i;
    // The price is changed on the copy that goes into the cart; the stored item is not saved
    // again, so one sale's price does not reach the next.
    soda.unit_price = price;
    CartLine line;
    line.item = soda;
    line.qty = 1;
    FinancialDocument doc;
    doc.tenant_id = vault()->currentTenantId();
    doc.payment_method = QStringLiteral("Cash");
    QString error;
    QVERIFY2(vault()->postTillSale(doc, {line}, &error), qPrintable(error));
    // A minute between sales gives each its own time.
    advance(1);
}

void TestRegisterStaffSales::liveReadingsListBothSellers_data()
{
    // The kind is the report's number in the request. Kind 2 without a zReportId gives the preview
    // of a closure not yet made; the reprint test below sets the id.
    QTest::addColumn<int>("kind");
    QTest::addRow("X-reading") << 0;
    QTest::addRow("Z preview") << 2;
}

void TestRegisterStaffSales::liveReadingsListBothSellers()
{
    QFETCH(int, kind);
    vault()->clockInShift(QString(), QStringLiteral("Grace Wanjiku"), 0);
    advance(10);
    vault()->clockInShift(QStringLiteral("m-brian"), QStringLiteral("Brian Otieno"), -1);
    advance(10);
    // Both shifts are open by now, so only the active operator tells the two sellers apart.
    vault()->setActiveOperatorStaffId(QStringLiteral("m-brian"));
    sell(250);
    sell(150);
    vault()->setActiveOperatorStaffId(QString());
    sell(600);

    ReportRequest request;
    request.kind = kind;
    const ReportDocument doc = buildReportDocument(vault(), request);
    const ReportSection *bySeller = sectionTitled(doc, QStringLiteral("Sales by Staff Member"));
    QVERIFY(bySeller);
    // The section must be the last one: its number has to equal the count of sections, so in a
    // document of five it would be "§ 5".
    QCOMPARE(bySeller->number, QStringLiteral("§ %1").arg(doc.sections.size()));
    QCOMPARE(bySeller->columns.size(), size_t(4));
    // Brian's 250 + 150 = 400 is 40.0% of the 1,000 sold, and Grace's 600 is 60.0%. The rows do
    // not go by amount, as the smaller total comes first.
    QCOMPARE(rowsOf(bySeller), (QList<QStringList>{{"Brian Otieno", "2", "40.0%", "400.00"},
                                                   {"Grace Wanjiku", "1", "60.0%", "600.00"}}));
    if (kind == 0) {
        // The check-in list of the X-reading still shows both shifts open.
        const ReportSection *shifts = sectionTitled(doc, QStringLiteral("Today's Staff Check-In & Shift Status"));
        QVERIFY(shifts);
        QCOMPARE(shifts->rows.size(), size_t(2));
    }
}

void TestRegisterStaffSales::sealedReprintListsItsPeriodsSellers()
{
    vault()->clockInShift(QString(), QStringLiteral("Grace Wanjiku"), 0);
    vault()->clockInShift(QStringLiteral("m-brian"), QStringLiteral("Brian Otieno"), -1);
    advance(10);
    vault()->setActiveOperatorStaffId(QStringLiteral("m-brian"));
    sell(250);
    vault()->setActiveOperatorStaffId(QString());
    sell(300);
    // The closure takes in the two sales made so far. Its id is kept in z, as the reprint is asked
    // for by it after more has been sold.
    ZReport z = vault()->computeZReport(QStringLiteral("Grace Wanjiku"), QString(), -1);
    QString error;
    QVERIFY2(vault()->saveZReport(z, false, &error), qPrintable(error));
    advance(30);
    // The next period: Brian alone.
    vault()->setActiveOperatorStaffId(QStringLiteral("m-brian"));
    sell(90);
    vault()->setActiveOperatorStaffId(QString());

    ReportRequest reprint;
    reprint.kind = 2;
    // This id is what turns kind 2 from a live preview into the reprint of one closure.
    reprint.zReportId = z.id;
    const ReportDocument sealed = buildReportDocument(vault(), reprint);
    // Shows that the sealed closure was built and not the preview, which would list only Brian's
    // later sale.
    QVERIFY(sealed.headline.startsWith(QStringLiteral("SEALED FISCAL Z-CLOSURE")));
    const ReportSection *bySeller = sectionTitled(sealed, QStringLiteral("Sales by Staff Member"));
    QVERIFY(bySeller);
    QCOMPARE(bySeller->number, QStringLiteral("§ 3"));
    // Of 550 in the period, 250 is 45.45%, shown as 45.5%, and 300 is 54.55%, shown as 54.5%. The
    // later sale of 90 would change Brian's count, his sum and both shares if it leaked in.
    QCOMPARE(rowsOf(bySeller), (QList<QStringList>{{"Brian Otieno", "1", "45.5%", "250.00"},
                                                   {"Grace Wanjiku", "1", "54.5%", "300.00"}}));

    ReportRequest x;
    x.kind = 0;
    const ReportDocument live = buildReportDocument(vault(), x);
    // The live reading starts after the closure. Grace is still clocked in but sold nothing since,
    // so she has no row, and Brian's 90 is the whole of it.
    QCOMPARE(rowsOf(sectionTitled(live, QStringLiteral("Sales by Staff Member"))),
             (QList<QStringList>{{"Brian Otieno", "1", "100.0%", "90.00"}}));
}

void TestRegisterStaffSales::periodWithoutSales()
{
    ReportRequest x;
    x.kind = 0;
    const ReportDocument doc = buildReportDocument(vault(), x);
    // An empty period still has its section, with one row that says so, and the share reads 0.0%
    // although there is no total to divide by.
    QCOMPARE(rowsOf(sectionTitled(doc, QStringLiteral("Sales by Staff Member"))),
             (QList<QStringList>{{"No sales recorded in this period", "0", "0.0%", "0.00"}}));
}

void TestRegisterStaffSales::saleNamingNoSellerGoesToTheShiftThen_data()
{
    // The seller can be told only when exactly one shift is open at the time of the sale. With two
    // open, or none, the row reads "Cashier not recorded".
    QTest::addColumn<bool>("ownerOnShift");
    QTest::addColumn<bool>("cashierOnShift");
    QTest::addColumn<bool>("ownerClockedOut");
    QTest::addColumn<QString>("seller");
    QTest::addRow("the owner alone on shift") << true << false << false << "Grace Wanjiku";
    QTest::addRow("the cashier alone on shift") << false << true << false << "Brian Otieno";
    QTest::addRow("both on shift") << true << true << false << "Cashier not recorded";
    QTest::addRow("nobody on shift") << false << false << false << "Cashier not recorded";
    // The owner's is the only shift of the day here, yet it ended five minutes before the sale, so
    // it does not count.
    QTest::addRow("the owner's shift ended before") << true << false << true << "Cashier not recorded";
}

// A settled sale that names no seller (one brought in from another
// program, or stored before sales named their seller) is listed under the
// member clocked in when it was made, beside that member's till sales; the
// reading names nobody it cannot tell.
void TestRegisterStaffSales::saleNamingNoSellerGoesToTheShiftThen()
{
    QFETCH(bool, ownerOnShift);
    QFETCH(bool, cashierOnShift);
    QFETCH(bool, ownerClockedOut);
    QFETCH(QString, seller);
    // Stays blank unless the owner clocks in. Its id is read only for a clock-out, and the one
    // data row that asks for that also has the owner on shift.
    AttendanceRecord ownerShift;
    if (ownerOnShift) ownerShift = vault()->clockInShift(QString(), QStringLiteral("Grace Wanjiku"), 0);
    if (cashierOnShift) vault()->clockInShift(QStringLiteral("m-brian"), QStringLiteral("Brian Otieno"), -1);
    advance(5);
    if (ownerClockedOut) {
        QVERIFY(vault()->clockOutShift(ownerShift.id));
        advance(5);
    }
    // The invoice goes in through the accounting import because saveDocument would file it under
    // the active operator, as the last test shows, and there would be nothing left to work out
    // from the shifts.
    FinancialDocument invoice;
    invoice.id = VaultDatabase::newUuid();
    invoice.local_uuid = invoice.id;
    invoice.tenant_id = vault()->currentTenantId();
    invoice.doc_type = QStringLiteral("invoice");
    invoice.status = QStringLiteral("paid");
    invoice.doc_number = vault()->nextDocumentNumber(invoice.tenant_id, invoice.doc_type);
    invoice.customer_name = QStringLiteral("Mwangi Construction");
    invoice.subtotal = invoice.grand_total = 1200;
    // Taken from the vault's fixed clock after the clock-ins and any clock-out, since this time is
    // what the shifts are matched against.
    invoice.created_at = vault()->clock().currentUtc().toString(Qt::ISODateWithMs);
    AccountingImportBundle bundle;
    bundle.documents.push_back(invoice);
    AccountingImportOptions options;
    AccountingImportSummary summary;
    QString error;
    QVERIFY2(vault()->commitAccountingImport(bundle, options, &summary, &error), qPrintable(error));
    // Makes sure the invoice was really brought in before the reading is judged.
    QCOMPARE(summary.documents, 1);
    advance(1);

    ReportRequest x;
    x.kind = 0;
    const ReportDocument doc = buildReportDocument(vault(), x);
    QCOMPARE(rowsOf(sectionTitled(doc, QStringLiteral("Sales by Staff Member"))),
             (QList<QStringList>{{seller, "1", "100.0%", "1,200.00"}}));

    // A till sale of the same member later: one row for both.
    if (seller == QLatin1String("Grace Wanjiku") || seller == QLatin1String("Brian Otieno")) {
        // The owner needs no such step, as the empty operator id already stands for her.
        if (seller == QLatin1String("Brian Otieno")) vault()->setActiveOperatorStaffId(QStringLiteral("m-brian"));
        sell(300);
        vault()->setActiveOperatorStaffId(QString());
        // The sale matched by shift and the sale that names its seller add up under one name:
        // 1,200 + 300 = 1,500 over 2 sales.
        QCOMPARE(rowsOf(sectionTitled(buildReportDocument(vault(), x), QStringLiteral("Sales by Staff Member"))),
                 (QList<QStringList>{{seller, "2", "100.0%", "1,500.00"}}));
    }
}

// With the owner and a cashier both on shift, each signed in in turn sells
// through the desks (a hire's receipt, a repair collected) and takes an
// invoice's payment in the documents: every sale is filed under the one who
// made it, as the till's own are, none under "Cashier not recorded".
void TestRegisterStaffSales::deskAndDocumentSalesNameTheirSeller()
{
    const QString tenant = vault()->currentTenantId();
    promoteBrian();
    vault()->clockInShift(QString(), QStringLiteral("Grace Wanjiku"), 0);
    advance(5);
    vault()->clockInShift(QStringLiteral("m-brian"), QStringLiteral("Brian Otieno"), -1);
    advance(5);
    // Makes three sales for one member, each with its own amount, so that a sale filed under the
    // wrong name would change both totals.
    const auto sellAsDesksDo = [&](const QString &member, double hire, double repair, double invoiced) {
        vault()->setActiveOperatorStaffId(member);
        QString error;
        EquipmentRental rental;
        rental.customer_name = QStringLiteral("Kamau Builders");
        rental.item_name = QStringLiteral("Concrete Mixer");
        rental.daily_rate = hire;
        FinancialDocument receipt;
        QVERIFY2(vault()->checkOutEquipmentRental(tenant, rental, QStringLiteral("Cash"), &receipt, &error),
                 qPrintable(error));
        // The hire counts as a sale at check-out through this receipt. Only the daily rate is set,
        // and one day of it is what enters the total, 200 for Brian.
        QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
        advance(1);

        ServiceJobCard card;
        card.customer_name = QStringLiteral("Achieng Odhiambo");
        card.asset_description = QStringLiteral("Angle Grinder");
        card.labour_charge = repair;
        // The card has to be stored first, because collecting it looks it up by id.
        QVERIFY2(vault()->saveServiceJobCard(tenant, card, false, &error), qPrintable(error));
        FinancialDocument collected;
        QVERIFY2(vault()->collectServiceJobCard(tenant, card.id, QStringLiteral("Cash"), &collected, &error),
                 qPrintable(error));
        advance(1);

        FinancialDocument invoice;
        invoice.id = invoice.local_uuid = VaultDatabase::newUuid();
        invoice.tenant_id = tenant;
        invoice.doc_type = QStringLiteral("invoice");
        // Saved unpaid and then paid in full below, the invoice counts as one sale, not as two.
        invoice.status = QStringLiteral("unpaid");
        invoice.doc_number = vault()->nextDocumentNumber(tenant, invoice.doc_type);
        invoice.customer_name = QStringLiteral("Mwangi Construction");
        DocumentLineItem line;
        line.name = QStringLiteral("Site delivery");
        line.qty = 1;
        line.unit_price = invoiced;
        // One line of quantity 1 keeps the line, the subtotal and the grand total equal.
        invoice.line_items = {line};
        invoice.subtotal = invoice.grand_total = invoiced;
        QVERIFY2(vault()->saveDocument(invoice, true, &error), qPrintable(error));
        advance(1);
        QVERIFY2(vault()->applyDocumentPayment(tenant, invoice.id, QStringLiteral("M-Pesa"), QStringLiteral("QK7R2X9PLM"),
                                               invoiced, &error),
                 qPrintable(error));
        advance(1);
    };
    sellAsDesksDo(QStringLiteral("m-brian"), 200, 300, 1000);
    sellAsDesksDo(QString(), 500, 700, 2000);

    ReportRequest x;
    x.kind = 0;
    // Brian has 200 + 300 + 1,000 = 1,500 and Grace 500 + 700 + 2,000 = 3,200. Of 4,700 together
    // that is 31.9% and 68.1%.
    QCOMPARE(rowsOf(sectionTitled(buildReportDocument(vault(), x), QStringLiteral("Sales by Staff Member"))),
             (QList<QStringList>{{"Brian Otieno", "3", "31.9%", "1,500.00"}, {"Grace Wanjiku", "3", "68.1%", "3,200.00"}}));
    // Each sale names its seller's shift, as a till sale does.
    int withShift = 0;
    // The shift id sits in the document's metadata, which is JSON text. Metadata that is empty or
    // lacks the key yields an empty string and is not counted.
    for (const FinancialDocument &d : vault()->listDocuments(tenant, QString()))
        if (QJsonDocument::fromJson(d.metadata.toUtf8()).object().value(QStringLiteral("shift_id")).toString().size() > 0)
            ++withShift;
    // Three sales for each of two members.
    QCOMPARE(withShift, 6);
}

// A sale written again from a copy made before its first write (which
// carries no seller) keeps the seller it was stored with, whoever writes it.
void TestRegisterStaffSales::documentWrittenAgainKeepsItsSeller()
{
    const QString tenant = vault()->currentTenantId();
    promoteBrian();
    vault()->clockInShift(QString(), QStringLiteral("Grace Wanjiku"), 0);
    // With both on shift the clock-ins cannot tell who sold, so Brian's name in the reading can
    // come only from the seller stored with the receipt.
    vault()->clockInShift(QStringLiteral("m-brian"), QStringLiteral("Brian Otieno"), -1);
    advance(5);
    vault()->setActiveOperatorStaffId(QStringLiteral("m-brian"));
    FinancialDocument receipt;
    receipt.id = receipt.local_uuid = VaultDatabase::newUuid();
    receipt.tenant_id = tenant;
    receipt.doc_type = QStringLiteral("receipt");
    receipt.status = QStringLiteral("paid");
    receipt.doc_number = vault()->nextDocumentNumber(tenant, receipt.doc_type);
    receipt.subtotal = receipt.grand_total = 450;
    QString error;
    QVERIFY2(vault()->saveDocument(receipt, true, &error), qPrintable(error));
    // The second write is made as the owner: were the seller taken afresh from the active
    // operator, the sale would move to Grace.
    vault()->setActiveOperatorStaffId(QString());
    receipt.notes = QStringLiteral("Delivered to site");
    QVERIFY2(vault()->saveDocument(receipt, true, &error), qPrintable(error));
    advance(1);

    ReportRequest x;
    x.kind = 0;
    // One sale of 450 also shows that the second write, under the same id, replaced the receipt; a
    // second copy would give 2 sales and 900.00.
    QCOMPARE(rowsOf(sectionTitled(buildReportDocument(vault(), x), QStringLiteral("Sales by Staff Member"))),
             (QList<QStringList>{{"Brian Otieno", "1", "100.0%", "450.00"}}));
}

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestRegisterStaffSales)
#include "tst_registerstaffsales.moc"
