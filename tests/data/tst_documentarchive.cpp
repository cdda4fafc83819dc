// The documents archive's data: its plain and text reads, the cards'
// figures, the reads by kinds and status class, the conversions of quotations
// and purchase orders, goods received against what earlier notes brought,
// the archived statements and the editor's draft per business.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/LedgerAccounts.h"
#include "records/CatalogueRecords.h"
#include "records/DocumentArchive.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "vault/SessionProfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Exercises the documents archive on a vault that is opened anew for each test, with the clock
// starting at 15 December 2026, 09:30 UTC. Small helpers build documents, order lines, receipt
// lines and products in memory; the tests save them, call the vault operation under test, and
// mostly read the rows back, because the stored state counts and not the copy in hand. Stock is
// checked through the product list, money through figures, bills and metadata. Expected due dates
// and change times rest on the fixed clock, so moving it changes expected values.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Builds an unsaved document; nothing reaches the vault until save() is called. Party and notes
// carry the document number, so a text read can be traced to its document. The creation time is
// passed in because list reads return the newest first, and tests rely on that order.
FinancialDocument doc(const QString &type, const QString &number, const QString &status, double total,
                      const QString &created, const QJsonObject &meta = {})
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    // Both identifiers hold the same value, so a test may hand either one to the vault.
    d.local_uuid = d.id;
    d.tenant_id = kTenant;
    d.doc_type = type;
    d.doc_number = number;
    d.status = status;
    d.currency = QStringLiteral("KES");
    // No tax is assumed: subtotal and grand total start out equal, and tests that need tax
    // overwrite subtotal and tax_total afterwards.
    d.subtotal = total;
    d.grand_total = total;
    d.customer_name = QStringLiteral("Party of ") + number;
    d.notes = QStringLiteral("Notes of ") + number;
    d.created_at = created;
    // Metadata stays an empty string when no keys are given, instead of becoming an empty JSON
    // object.
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

// Empty or unparsable metadata gives an empty object, so looking up a key yields a default value
// and not an error.
QJsonObject metaOf(const FinancialDocument &d)
{
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

// An empty itemId makes a free-text line that belongs to no catalogue product. The tax rate is
// zero, so quantity times price is the whole amount of the line.
DocumentLineItem lineOf(const QString &itemId, const QString &name, double qty, double price)
{
    DocumentLineItem l;
    l.item_id = itemId;
    l.name = name;
    l.qty = qty;
    l.unit_price = price;
    l.tax_rate = 0;
    return l;
}

// Copies the product and the ordered quantity from the order line, while the received quantity and
// the cost are given apart. A part delivery is thus receiptOf(line, 6, 100) on a line of 10.
GoodsReceiptLine receiptOf(const DocumentLineItem &ordered, double received, double cost)
{
    GoodsReceiptLine l;
    l.item_id = ordered.item_id;
    l.name = ordered.name;
    l.ordered_qty = ordered.qty;
    l.received_qty = received;
    l.unit_cost = cost;
    return l;
}

} // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which surround each test and
// each data row. A slot ending in _data fills the table for the slot of the same name, so the two
// must be renamed together.
class TestDocumentArchive : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cardFigures();
    void readsByKindsAndStatusClass_data();
    void readsByKindsAndStatusClass();
    void plainEntriesTextsAndChanges();
    void documentsByIdsKeepTheOrderAsked();
    void paymentsWithinACent_data();
    void paymentsWithinACent();

    void quoteToInvoiceDropsFiscalAndPaymentKeys();
    void invoiceTakesItsGoodsOnce_data();
    void invoiceTakesItsGoodsOnce();
    void invoiceFromAQuoteTakesTheQuotedGoods();
    void invoiceTakesItsVariantAndSerials();
    void quoteConversionRefusals();
    void lpoToBill_data();
    void lpoToBill();
    void lpoBillRefusedOnceGoodsCameIn();

    void receiptsAddUpAcrossNotes();
    void receivingUsesTheStoredOrder();
    void movingAverageOfAReceipt();

    void statementNumbersAndPeriod();
    void statementHeadlineTotals();
    void statementRefusals();

    void draftBelongsToOneBusiness();

private:
    // Owns the vault of the running test. It is filled in init() and emptied in cleanup(), so
    // vault() may be called only between the two.
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }
    // Fetches the saved copy by id, so that checks see what the vault wrote, including status and
    // metadata changed by a conversion or receipt.
    FinancialDocument stored(const QString &id)
    {
        FinancialDocument d;
        vault()->findDocument(kTenant, id, &d);
        return d;
    }
    // Returns the outcome so that callers can wrap it in QVERIFY, and prints the vault's error
    // first, because QVERIFY alone would show just the failed expression.
    bool save(const FinancialDocument &d)
    {
        QString error;
        const bool ok = vault()->saveDocument(d, false, &error);
        if (!ok) qWarning("%s", qPrintable(error));
        return ok;
    }
    // Saves a catalogue product and returns the copy built here, whose stock and cost do not
    // follow later movements; use stockOf() for current values.
    InventoryItem product(const QString &name, double stock, double cost)
    {
        InventoryItem item;
        item.id = VaultCore::newUuid();
        item.tenant_id = kTenant;
        item.name = name;
        item.stock_qty = stock;
        item.cost_price = cost;
        item.unit_price = 200;
        // QVERIFY leaves a function with a bare return, which does not compile in one that returns
        // a value, so a failed save is reported as a warning.
        if (!vault()->saveInventoryItem(item, false)) qWarning("product not saved");
        return item;
    }
    // Reads the current stock from the product list, and the current cost too when a pointer is
    // given. An unknown id gives -1, which matches none of the expected stocks, and leaves the
    // cost untouched.
    double stockOf(const QString &id, double *cost = nullptr)
    {
        for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
            if (i.id == id) {
                if (cost) *cost = i.cost_price;
                return i.stock_qty;
            }
        return -1;
    }
};

// An invoice takes its catalogue goods off the shelf when it is issued,
// once, whatever is saved after; a void puts them back. Each step is a
// status the invoice is saved with; the stock of a product of 10 after it.
void TestDocumentArchive::invoiceTakesItsGoodsOnce_data()
{
    // The two lists run in step: stock entry i is the shelf after saving with status entry i, so a
    // new row needs both lists equally long.
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QList<double>>("stock");
    // The invoice sells 3 of the 10 in stock, which leaves 7.
    QTest::newRow("issued") << QStringList{"sent"} << QList<double>{7};
    QTest::newRow("a draft takes nothing until issued")
        << QStringList{"draft", "draft", "sent"} << QList<double>{10, 10, 7};
    QTest::newRow("saved again, paid: still once")
        << QStringList{"sent", "partial", "paid"} << QList<double>{7, 7, 7};
    QTest::newRow("voided: back on the shelf") << QStringList{"sent", "void"} << QList<double>{7, 10};
    // No goods left the shelf for the draft, so the void has nothing to give back; returning the 3
    // anyway would show as 13.
    QTest::newRow("a void draft never took any") << QStringList{"draft", "void"} << QList<double>{10, 10};
    // The void must also clear the mark that the goods were taken, or the second issue would leave
    // the stock at 10 instead of 7.
    QTest::newRow("voided, then issued again")
        << QStringList{"sent", "void", "sent"} << QList<double>{7, 10, 7};
}

// Saves one invoice repeatedly with the statuses of the row and checks the shelf after each save,
// so a wrong movement is caught at the step that made it.
void TestDocumentArchive::invoiceTakesItsGoodsOnce()
{
    QFETCH(QStringList, statuses);
    QFETCH(QList<double>, stock);
    const InventoryItem cement = product(QStringLiteral("Cement"), 10, 600);
    // The service is built in a lambda called on the spot, because product() gives no way to
    // switch stock tracking off.
    const InventoryItem service = [&] {
        InventoryItem s;
        s.id = VaultCore::newUuid();
        s.tenant_id = kTenant;
        s.name = QStringLiteral("Delivery");
        s.track_inventory = false;
        s.unit_price = 300;
        vault()->saveInventoryItem(s, false);
        return s;
    }();
    FinancialDocument invoice = doc(QStringLiteral("invoice"), QStringLiteral("INV-1"), QString(), 900,
                                    QStringLiteral("2026-12-15T09:00:00.000Z"));
    // Three kinds of line: a tracked product, an untracked service and free text without a product
    // id. Only the first may move stock, and the other two must not make the save fail.
    invoice.line_items = {lineOf(cement.id, cement.name, 3, 200), lineOf(service.id, service.name, 1, 300),
                          lineOf(QString(), QStringLiteral("Loading"), 1, 0)};
    for (qsizetype i = 0; i < statuses.size(); ++i) {
        invoice.status = statuses.at(i);
        QVERIFY(save(invoice));
        // The next step starts from the stored copy, as an editor reopening the invoice would, so
        // anything the vault wrote to the document goes along into the following save.
        invoice = stored(invoice.id);
        QCOMPARE(stockOf(cement.id), stock.at(i));
    }
    // The service keeps no stock, and stays as it was.
    QCOMPARE(stockOf(service.id), 0.0);
}

// The conversion itself issues the invoice, so it takes the goods at once: 10 less the 2 quoted
// leaves 8, with no further save needed.
void TestDocumentArchive::invoiceFromAQuoteTakesTheQuotedGoods()
{
    const InventoryItem cement = product(QStringLiteral("Cement"), 10, 600);
    FinancialDocument quote = doc(QStringLiteral("quote"), QStringLiteral("QUO-1"), QStringLiteral("sent"), 400,
                                  QStringLiteral("2026-12-15T09:00:00.000Z"));
    quote.line_items = {lineOf(cement.id, cement.name, 2, 200)};
    QVERIFY(save(quote));
    QCOMPARE(stockOf(cement.id), 10.0); // a quote is paper
    FinancialDocument invoice;
    QString error;
    QVERIFY2(vault()->convertQuoteToInvoice(kTenant, quote.id, &invoice, &error), qPrintable(error));
    QCOMPARE(stockOf(cement.id), 8.0);
    // The editor saving the invoice again takes nothing more; voiding it puts them back.
    invoice = stored(invoice.id);
    QVERIFY(save(invoice));
    QCOMPARE(stockOf(cement.id), 8.0);
    invoice.status = QStringLiteral("void");
    QVERIFY(save(invoice));
    QCOMPARE(stockOf(cement.id), 10.0);
}

// A sale of one variant must lower that variant and the product's total but not its sibling, and
// must track the serial number named on the line.
void TestDocumentArchive::invoiceTakesItsVariantAndSerials()
{
    InventoryItem phone;
    phone.id = VaultCore::newUuid();
    phone.tenant_id = kTenant;
    phone.name = QStringLiteral("Phone");
    phone.unit_price = 20000;
    phone.cost_price = 15000;
    phone.track_serials = true;
    ProductVariant blue;
    blue.id = QStringLiteral("v-blue");
    blue.name = QStringLiteral("Blue");
    blue.stock_qty = 4;
    ProductVariant red;
    red.id = QStringLiteral("v-red");
    red.name = QStringLiteral("Red");
    // The product's own stock is not set here; the checks expect the total to follow the variants,
    // 4 + 3 = 7 before the sale.
    red.stock_qty = 3;
    phone.variants = {blue, red};
    QString error;
    QVERIFY2(vault()->saveInventoryItem(phone, false, &error), qPrintable(error));
    FinancialDocument invoice = doc(QStringLiteral("invoice"), QStringLiteral("INV-2"), QStringLiteral("sent"),
                                    20000, QStringLiteral("2026-12-15T09:00:00.000Z"));
    DocumentLineItem line = lineOf(phone.id, phone.name, 1, 20000);
    line.variant_id = QStringLiteral("v-red");
    line.serial_numbers = {QStringLiteral("IMEI-77")};
    invoice.line_items = {line};
    QVERIFY(save(invoice));
    InventoryItem after;
    for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
        if (i.id == phone.id) after = i;
    // Checked before the loop below, which would otherwise pass without comparing anything if the
    // variants were missing.
    QCOMPARE(after.variants.size(), 2);
    for (const ProductVariant &v : after.variants)
        QCOMPARE(v.stock_qty, v.id == QLatin1String("v-red") ? 2.0 : 4.0);
    // Blue keeps 4 and red drops from 3 to 2, so the total is 6.
    QCOMPARE(after.stock_qty, 6.0);
    // No serial was registered beforehand, so the single one listed here was recorded by saving
    // the invoice, already marked as sold.
    const std::vector<ProductSerial> sold = vault()->listProductSerials(kTenant, phone.id, QString());
    QCOMPARE(int(sold.size()), 1);
    QCOMPARE(sold.front().serial_number, QStringLiteral("IMEI-77"));
    QCOMPARE(sold.front().status, QStringLiteral("sold"));
    // Voided: the unit and its serial are back.
    invoice = stored(invoice.id);
    invoice.status = QStringLiteral("void");
    QVERIFY(save(invoice));
    for (const InventoryItem &i : vault()->listInventoryItems(kTenant, false))
        if (i.id == phone.id) after = i;
    QCOMPARE(after.stock_qty, 7.0);
    // The void changes the status of the recorded serial rather than removing it, so the unit can
    // be found in stock again.
    QCOMPARE(vault()->listProductSerials(kTenant, phone.id, QString()).front().status, QStringLiteral("in_stock"));
}

// Runs before each test and each data row, so numbering, stock and totals start from an empty
// state. If the vault does not open, the check fails and Qt Test skips the test body.
void TestDocumentArchive::init()
{
    m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Set before anything is saved, since update times and the due dates of bills are compared
    // with fixed values.
    vault()->setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(9, 30), Qt::UTC));
}

// Destroys the vault after each test, so the next init() does not meet records of this one.
void TestDocumentArchive::cleanup()
{
    m_fresh.reset();
}

// One document of each relevant kind and state goes in, and the totals are then checked as sums
// whose terms name the documents that count. A change to the rules should alter a term here, not
// just the result.
void TestDocumentArchive::cardFigures()
{
    QVERIFY(save(doc("invoice", "INV-1", "partial", 1000, "2026-12-01T08:00:00.000Z", {{"amount_paid", 600}})));
    QVERIFY(save(doc("invoice", "INV-2", "void", 5000, "2026-12-01T09:00:00.000Z")));
    // A paid invoice without an amount_paid key counts in full, so this one adds 200 to the
    // collected total.
    QVERIFY(save(doc("invoice", "INV-3", "paid", 200, "2026-12-01T10:00:00.000Z")));
    QVERIFY(save(doc("invoice", "INV-4", "sent", 300, "2026-12-01T11:00:00.000Z")));
    // A receipt is money already taken, so its 50 counts as collected although its status is only
    // "sent".
    QVERIFY(save(doc("receipt", "RCP-1", "sent", 50, "2026-12-01T12:00:00.000Z")));
    QVERIFY(save(doc("purchase_order", "LPO-1", "sent", 700, "2026-12-02T08:00:00.000Z")));
    QVERIFY(save(doc("quote", "QUO-1", "paid", 80, "2026-12-02T09:00:00.000Z")));
    // Delivery notes, goods received notes and statements add to the document count but to none of
    // the money totals, even when they are marked paid.
    QVERIFY(save(doc("delivery_note", "DLV-1", "sent", 900, "2026-12-02T10:00:00.000Z")));
    QVERIFY(save(doc("grn", "GRN-1", "paid", 400, "2026-12-02T11:00:00.000Z")));
    QVERIFY(save(doc("financial_statement", "TB-202612-0001", "paid", 10000, "2026-12-02T12:00:00.000Z")));
    // A hire with its refundable deposit: the deposit is held, not collected.
    QVERIFY(save(doc("receipt", "RCP-2", "paid", 5100, "2026-12-03T08:00:00.000Z", {{"deposit_held", 5000}})));
    // Refunds: in cash, out of what was collected; to the account, off what
    // is owed; a deposit handed back, out of what was held.
    QVERIFY(save(doc("credit_note", "CRN-1", "paid", 30, "2026-12-03T09:00:00.000Z", {{"refund_method", "Cash"}})));
    QVERIFY(save(doc("credit_note", "CRN-2", "paid", 100, "2026-12-03T10:00:00.000Z",
                     {{"refund_method", "Credit Account ('Deni' Offset)"}})));
    QVERIFY(save(doc("credit_note", "CRN-3", "paid", 5000, "2026-12-03T11:00:00.000Z",
                     {{"refund_method", "Cash"}, {"deposit_returned", 5000}})));
    // A void refund has no effect; counting it would lower the collected total by another 70.
    QVERIFY(save(doc("credit_note", "CRN-4", "void", 70, "2026-12-03T12:00:00.000Z", {{"refund_method", "Cash"}})));

    const DocumentArchiveFigures f = vault()->archiveFigures(kTenant);
    QCOMPARE(f.count, 15);
    // Part payment 600, paid invoice 200, receipt 50 and the hire without its deposit, 5100 - 5000
    // = 100, less the cash refund of 30, give 920. The returned deposit of 5000 is not taken off,
    // as it was never counted in.
    QCOMPARE(f.paidTotal, 600.0 + 200.0 + 50.0 + 100.0 - 30.0);
    // The part-paid invoice still owes 1000 - 600 = 400 and the sent one 300; the refund to the
    // account takes off 100, leaving 600.
    QCOMPARE(f.openTotal, 400.0 + 300.0 - 100.0);
    // The order still to be received; the quotation marked paid has become
    // an invoice.
    QCOMPARE(f.lpoQuoteTotal, 700.0);
    QCOMPARE(vault()->archiveFigures(QStringLiteral("another-business")).count, 0);
}

void TestDocumentArchive::readsByKindsAndStatusClass_data()
{
    QTest::addColumn<QStringList>("kinds");
    // The enum travels as an int and is cast back in the test, so the table needs no column of the
    // enum type.
    QTest::addColumn<int>("statusClass");
    QTest::addColumn<QStringList>("numbers");
    // Any also includes void documents, which is why INV-2 is listed here but in neither the
    // settled nor the open rows.
    QTest::addRow("two kinds") << QStringList{"invoice", "receipt"} << int(DocumentQuery::StatusClass::Any)
                               << QStringList{"RCP-1", "INV-3", "INV-2", "INV-1"};
    // The receipt is settled by its kind, despite its status "sent". An empty list of kinds means
    // no limit by kind.
    QTest::addRow("settled") << QStringList{} << int(DocumentQuery::StatusClass::Settled)
                             << QStringList{"TB-202612-0001", "RCP-1", "INV-3"};
    QTest::addRow("open") << QStringList{} << int(DocumentQuery::StatusClass::Open)
                          << QStringList{"LPO-1", "INV-1"};
    QTest::addRow("open invoices") << QStringList{"invoice"} << int(DocumentQuery::StatusClass::Open)
                                   << QStringList{"INV-1"};
}

// Compares the numbers in order, newest first, so a row checks both the filter and the sorting.
void TestDocumentArchive::readsByKindsAndStatusClass()
{
    QFETCH(QStringList, kinds);
    QFETCH(int, statusClass);
    QFETCH(QStringList, numbers);
    QVERIFY(save(doc("invoice", "INV-1", "partial", 1000, "2026-12-01T08:00:00.000Z", {{"amount_paid", 600}})));
    QVERIFY(save(doc("invoice", "INV-2", "void", 5000, "2026-12-01T09:00:00.000Z")));
    QVERIFY(save(doc("invoice", "INV-3", "paid", 200, "2026-12-01T10:00:00.000Z")));
    QVERIFY(save(doc("receipt", "RCP-1", "sent", 50, "2026-12-01T12:00:00.000Z")));
    QVERIFY(save(doc("purchase_order", "LPO-1", "sent", 700, "2026-12-02T08:00:00.000Z")));
    QVERIFY(save(doc("financial_statement", "TB-202612-0001", "paid", 10000, "2026-12-02T12:00:00.000Z")));
    DocumentQuery q;
    q.docTypes = kinds;
    q.statusClass = DocumentQuery::StatusClass(statusClass);
    QStringList got;
    for (const FinancialDocument &d : vault()->listDocuments(kTenant, q))
        got << d.doc_number;
    QCOMPARE(got, numbers);
    // The totals must apply the same filter as the list; otherwise a count shown beside the rows
    // would disagree with them.
    QCOMPARE(vault()->documentTotals(kTenant, q).count, int(numbers.size()));
}

// Covers the light reads in turn: entries with their figures, paging by creation time, texts by
// position and by id, then the stamp and the changed-since read that let a caller fetch only what
// moved.
void TestDocumentArchive::plainEntriesTextsAndChanges()
{
    // The recorded payment of 1500 exceeds the total of 1000 on purpose, to show that the paid
    // figure is capped and the balance does not go below zero.
    FinancialDocument a = doc("invoice", "INV-1", "partial", 1000, "2026-12-01T08:00:00.000Z",
                              {{"amount_paid", 1500}});
    FinancialDocument b = doc("quote", "QUO-1", "sent", 80, "2026-12-02T09:00:00.000Z");
    QVERIFY(save(a));
    QVERIFY(save(b));
    const std::vector<DocumentArchiveEntry> all = vault()->archiveEntries(kTenant);
    QCOMPARE(all.size(), std::size_t(2));
    QCOMPARE(all[0].doc_number, QString("QUO-1"));
    QCOMPARE(all[1].id, a.id);
    QCOMPARE(all[1].status, QString("partial"));
    QCOMPARE(all[1].grand_total, 1000.0);
    QCOMPARE(all[1].amount_paid, 1000.0); // never above the total
    QCOMPARE(all[1].balance_due, 0.0);
    QCOMPARE(all[0].amount_paid, 0.0); // a quotation takes no payment
    QCOMPARE(all[0].balance_due, 0.0);
    // The older page: created at or before a moment.
    const std::vector<DocumentArchiveEntry> older =
        vault()->archiveEntries(kTenant, QString(), 5, QStringLiteral("2026-12-01T08:00:00.000Z"));
    QCOMPARE(older.size(), std::size_t(1));
    QCOMPARE(older[0].id, a.id);
    QCOMPARE(vault()->archiveEntries(kTenant, QString(), 1).size(), std::size_t(1));

    // Skips one document and takes up to five. With two stored, newest first, that leaves the
    // invoice.
    const std::vector<DocumentArchiveText> texts = vault()->archiveTexts(kTenant, 1, 5);
    QCOMPARE(texts.size(), std::size_t(1));
    QCOMPARE(texts[0].id, a.id);
    QCOMPARE(texts[0].party, QString("Party of INV-1"));
    QCOMPARE(texts[0].notes, QString("Notes of INV-1"));
    QVERIFY(!texts[0].signedFiscally);
    // An id that is not stored is passed over without failing the read, so the result can be
    // shorter than the list asked for.
    QCOMPARE(vault()->archiveTexts(kTenant, QStringList{b.id, "missing"}).size(), std::size_t(1));

    const DocumentArchiveStamp before = vault()->documentsStamp();
    // Two reads with no write between them must give equal stamps, or a caller would reload for
    // nothing.
    QVERIFY(before == vault()->documentsStamp());
    // The later of the two update times. Comparing them as text works because ISO times in one
    // format sort in time order.
    const QString since = all[0].updated_at > all[1].updated_at ? all[0].updated_at : all[1].updated_at;
    // Both documents were saved at 09:30. Moving the clock to 10:00 before the next save gives the
    // quotation a later update time, so a cut at 09:45 separates the two.
    vault()->setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC));
    b.status = QStringLiteral("paid");
    QVERIFY(save(b));
    QVERIFY(!(before == vault()->documentsStamp()));
    // A change alters the stamp but is no deletion, so a caller can tell that fetching the changed
    // entries is enough.
    QVERIFY(vault()->documentsStamp().nothingDeletedSince(before));
    const std::vector<DocumentArchiveEntry> moved =
        vault()->archiveEntries(kTenant, QDateTime(QDate(2026, 12, 15), QTime(9, 45), Qt::UTC)
                                             .toString(Qt::ISODateWithMs));
    QCOMPARE(moved.size(), std::size_t(1));
    QCOMPARE(moved[0].id, b.id);
    QCOMPARE(moved[0].status, QString("paid"));
    QVERIFY(vault()->archiveEntries(kTenant, since).size() >= 1);
}

// The older invoice is asked for first, against the newest-first order of the lists, so a result
// in list order would fail. Unknown ids are dropped, and another business gets nothing.
void TestDocumentArchive::documentsByIdsKeepTheOrderAsked()
{
    const FinancialDocument a = doc("invoice", "INV-1", "sent", 10, "2026-12-01T08:00:00.000Z");
    const FinancialDocument b = doc("invoice", "INV-2", "sent", 20, "2026-12-02T08:00:00.000Z");
    QVERIFY(save(a));
    QVERIFY(save(b));
    const auto docs = vault()->documentsByIds(kTenant, {a.id, "gone", b.id});
    QCOMPARE(docs.size(), std::size_t(2));
    QCOMPARE(docs[0].doc_number, QString("INV-1"));
    QCOMPARE(docs[1].customer_name, QString("Party of INV-2"));
    QVERIFY(vault()->documentsByIds(QStringLiteral("another-business"), {a.id}).empty());
}

// The two rows sit on either side of the limit: one cent short of 1,000.00 settles the invoice,
// two cents short leaves it partial.
void TestDocumentArchive::paymentsWithinACent_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("paid");
    QTest::addRow("999.99 of 1,000.00") << 999.99 << "paid" << 999.99;
    QTest::addRow("999.98 of 1,000.00") << 999.98 << "partial" << 999.98;
}

void TestDocumentArchive::paymentsWithinACent()
{
    QFETCH(double, amount);
    QFETCH(QString, status);
    QFETCH(double, paid);
    const FinancialDocument inv = doc("invoice", "INV-1", "sent", 1000, "2026-12-01T08:00:00.000Z");
    QVERIFY(save(inv));
    QString error;
    QVERIFY2(vault()->applyDocumentPayment(kTenant, inv.local_uuid, "Cash", "", amount, &error), qPrintable(error));
    const FinancialDocument after = stored(inv.id);
    QCOMPARE(after.status, status);
    // The amount is recorded as received, 999.99 and not 1000, even when the invoice counts as
    // paid.
    QCOMPARE(metaOf(after).value("amount_paid").toDouble(), paid);
}

// A conversion makes a new document, so fiscal signature and payment details of the quotation must
// not pass to it, while the customer link must.
void TestDocumentArchive::quoteToInvoiceDropsFiscalAndPaymentKeys()
{
    FinancialDocument quote = doc("quote", "QUO-202612-0001", "sent", 1160, "2026-12-01T08:00:00.000Z",
                                  {{"kra_control_code", "CU-123"},
                                   {"kra_invoice_number", "0042"},
                                   {"signed_at", "2026-12-01T08:01:00Z"},
                                   {"amount_paid", 100},
                                   {"payment_reference", "QX12"},
                                   {"customer_id", "c-1"}});
    quote.line_items = {lineOf("p-1", "Desk", 2, 500)};
    QVERIFY(save(quote));
    FinancialDocument stale = quote;
    // This copy is changed but not saved, and only its id goes to the conversion. The notes
    // checked below therefore come from the stored quotation.
    stale.notes = QStringLiteral("a stale copy");

    FinancialDocument invoice;
    // The spy is attached after the quotation was saved, so it counts the conversion alone:
    // several rows change, but listeners hear one signal.
    QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
    QString error;
    QVERIFY2(vault()->convertQuoteToInvoice(kTenant, stale.id, &invoice, &error), qPrintable(error));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(invoice.doc_type, QString("invoice"));
    QCOMPARE(invoice.doc_number, QString("INV-202612-0001"));
    QCOMPARE(invoice.status, QString("sent"));
    QCOMPARE(invoice.notes, QString::fromUtf8("Converted from QUO-202612-0001 · Notes of QUO-202612-0001"));
    QVERIFY(invoice.id != quote.id);
    const FinancialDocument storedInvoice = stored(invoice.id);
    QCOMPARE(storedInvoice.grand_total, 1160.0);
    QCOMPARE(storedInvoice.line_items.size(), 1);
    // Compares the whole object and not single keys, so any further key that slips through from
    // the quotation fails the test.
    QCOMPARE(metaOf(storedInvoice), QJsonObject({{"customer_id", "c-1"}}));
    QCOMPARE(storedInvoice.amountPaid(), 0.0);
    QCOMPARE(stored(quote.id).status, QString("paid"));
    QCOMPARE(stored(quote.id).notes, QString("Notes of QUO-202612-0001"));
}

// Tries a second conversion, a wrong kind and an unknown id. Each must be refused with its own
// message and create nothing.
void TestDocumentArchive::quoteConversionRefusals()
{
    const FinancialDocument quote = doc("quote", "QUO-1", "sent", 10, "2026-12-01T08:00:00.000Z");
    const FinancialDocument invoice = doc("invoice", "INV-9", "sent", 10, "2026-12-01T09:00:00.000Z");
    QVERIFY(save(quote));
    QVERIFY(save(invoice));
    QVERIFY(vault()->convertQuoteToInvoice(kTenant, quote.id, nullptr));
    QString error;
    QVERIFY(!vault()->convertQuoteToInvoice(kTenant, quote.id, nullptr, &error));
    QCOMPARE(error, QString("QUO-1 was already converted into an invoice."));
    QVERIFY(!vault()->convertQuoteToInvoice(kTenant, invoice.id, nullptr, &error));
    QCOMPARE(error, QString("INV-9 is not a quotation."));
    QVERIFY(!vault()->convertQuoteToInvoice(kTenant, "missing", nullptr, &error));
    QCOMPARE(error, QString("The quotation was not found."));
    // INV-9 and the invoice from the one successful conversion; the refused attempts added none.
    QCOMPARE(vault()->listDocuments(kTenant, QStringLiteral("invoice")).size(), std::size_t(2));
}

void TestDocumentArchive::lpoToBill_data()
{
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("vendor");
    QTest::addColumn<QString>("billNotes");
    QTest::addRow("named") << "Acme" << "Net 30" << "Acme" << QString::fromUtf8("Converted from LPO-1 · Net 30");
    // An order without a supplier is billed to "Supplier", and without notes the separator is left
    // off the bill's notes.
    QTest::addRow("no supplier, no notes") << "" << "" << "Supplier" << "Converted from LPO-1";
}

// Checks the bill made from an order, the order's closing as paid, and the refusal of a second
// bill for the same order.
void TestDocumentArchive::lpoToBill()
{
    QFETCH(QString, supplier);
    QFETCH(QString, notes);
    QFETCH(QString, vendor);
    QFETCH(QString, billNotes);
    FinancialDocument lpo = doc("purchase_order", "LPO-1", "sent", 1160, "2026-12-01T08:00:00.000Z");
    lpo.customer_name = supplier;
    lpo.notes = notes;
    // Set apart from the total of 1160 so that the tax of 160 can be seen to reach the bill.
    lpo.subtotal = 1000;
    lpo.tax_total = 160;
    QVERIFY(save(lpo));
    ExpenseBill bill;
    QString error;
    QVERIFY2(vault()->convertLpoToBill(kTenant, lpo.id, &bill, &error), qPrintable(error));
    QCOMPARE(bill.vendor_name, vendor);
    QCOMPARE(bill.notes, billNotes);
    QCOMPARE(bill.expense_account_code, QString("5000"));
    QCOMPARE(bill.paid_from_account_code, QString("1010"));
    QCOMPARE(bill.status, QString("unpaid"));
    QCOMPARE(bill.total_amount, 1160.0);
    QCOMPARE(bill.tax_amount, 160.0);
    // Thirty days after the fixed date of 15 December 2026. The row without notes expects the same
    // date, so the term is not read from "Net 30".
    QCOMPARE(bill.due_date, QString("2027-01-14"));
    QCOMPARE(vault()->listExpenseBills(kTenant, "bill").size(), std::size_t(1));
    QCOMPARE(stored(lpo.id).status, QString("paid"));
    QVERIFY(!vault()->convertLpoToBill(kTenant, lpo.id, nullptr, &error));
    QCOMPARE(error, QString("LPO-1 is already billed or received in full."));
    QCOMPARE(vault()->listExpenseBills(kTenant, "bill").size(), std::size_t(1));
}

// Receiving goods makes a bill of its own, so billing the whole order afterwards would charge the
// 6 delivered units twice.
void TestDocumentArchive::lpoBillRefusedOnceGoodsCameIn()
{
    const InventoryItem rice = product("Rice", 0, 0);
    FinancialDocument lpo = doc("purchase_order", "LPO-1", "sent", 1000, "2026-12-01T08:00:00.000Z");
    lpo.line_items = {lineOf(rice.id, "Rice", 10, 100)};
    QVERIFY(save(lpo));
    QString error;
    QVERIFY2(vault()->receiveGoods(kTenant, lpo, {receiptOf(lpo.line_items[0], 6, 100)}, {}, {}, nullptr, nullptr,
                                   &error),
             qPrintable(error));
    QVERIFY(!vault()->convertLpoToBill(kTenant, lpo.id, nullptr, &error));
    QVERIFY(error.startsWith("Goods were already received against LPO-1"));
    QCOMPARE(vault()->listExpenseBills(kTenant, "bill").size(), std::size_t(1)); // the note's own bill
}

// Two notes fill one order: 6 of 10 rice and all the oil, then the other 4 rice. The order moves
// from partial to paid, and a third note is refused without touching stock, notes or bills.
void TestDocumentArchive::receiptsAddUpAcrossNotes()
{
    const InventoryItem rice = product("Rice", 0, 0);
    const InventoryItem oil = product("Oil", 0, 0);
    FinancialDocument lpo = doc("purchase_order", "LPO-1", "sent", 1200, "2026-12-01T08:00:00.000Z");
    lpo.line_items = {lineOf(rice.id, "Rice", 10, 100), lineOf(oil.id, "Oil", 2, 100)};
    QVERIFY(save(lpo));
    QString error;
    QVERIFY2(vault()->receiveGoods(kTenant, lpo,
                                   {receiptOf(lpo.line_items[0], 6, 100), receiptOf(lpo.line_items[1], 2, 100)}, {},
                                   {}, nullptr, nullptr, &error),
             qPrintable(error));
    QCOMPARE(stored(lpo.id).status, QString("partial"));
    // The quantities follow the order's lines, rice first and oil second, and add up over all its
    // notes.
    QCOMPARE(vault()->receivedQuantities(kTenant, lpo.id), (std::vector<double>{6, 2}));

    // The row's copy still says "sent"; the stored order is what counts.
    QVERIFY2(vault()->receiveGoods(kTenant, lpo, {receiptOf(lpo.line_items[0], 4, 100)}, {}, {}, nullptr, nullptr,
                                   &error),
             qPrintable(error));
    const FinancialDocument after = stored(lpo.id);
    QCOMPARE(after.status, QString("paid"));
    QCOMPARE(metaOf(after).value("received_status").toString(), QString("received"));
    // 6 + 4 = 10 rice; the oil stays at 2, since the second note had no line for it.
    QCOMPARE(vault()->receivedQuantities(kTenant, lpo.id), (std::vector<double>{10, 2}));
    QCOMPARE(stockOf(rice.id), 10.0);

    QVERIFY(!vault()->receiveGoods(kTenant, lpo, {receiptOf(lpo.line_items[0], 1, 100)}, {}, {}, nullptr, nullptr,
                                   &error));
    QCOMPARE(error, QString("LPO-1 is already received in full or billed; nothing was received."));
    QCOMPARE(stockOf(rice.id), 10.0);
    QCOMPARE(vault()->listDocuments(kTenant, QStringLiteral("grn")).size(), std::size_t(2));
    QCOMPARE(vault()->listExpenseBills(kTenant, "bill").size(), std::size_t(2));
}

// The caller's copy may be out of date, so the vault must judge by the stored order. Here the copy
// still says "sent" while the stored one was billed, and the receipt is refused.
void TestDocumentArchive::receivingUsesTheStoredOrder()
{
    const InventoryItem rice = product("Rice", 0, 0);
    FinancialDocument lpo = doc("purchase_order", "LPO-1", "sent", 1000, "2026-12-01T08:00:00.000Z");
    lpo.line_items = {lineOf(rice.id, "Rice", 10, 100)};
    QVERIFY(save(lpo));
    QVERIFY(vault()->convertLpoToBill(kTenant, lpo.id, nullptr));
    QString error;
    QVERIFY(!vault()->receiveGoods(kTenant, lpo, {receiptOf(lpo.line_items[0], 10, 100)}, {}, {}, nullptr, nullptr,
                                   &error));
    QCOMPARE(error, QString("LPO-1 is already received in full or billed; nothing was received."));
    QCOMPARE(stockOf(rice.id), 0.0);
    // Same content under an id that was never saved: the order is looked up by id, and the passed
    // copy does not stand in for it.
    FinancialDocument unsaved = lpo;
    unsaved.id = VaultCore::newUuid();
    QVERIFY(!vault()->receiveGoods(kTenant, unsaved, {receiptOf(lpo.line_items[0], 1, 100)}, {}, {}, nullptr,
                                   nullptr, &error));
    QCOMPARE(error, QString("The purchase order was not found."));
}

// A receipt re-prices the stock by weighted average: (10 × 50 + 10 × 70) / 20 = 60.
void TestDocumentArchive::movingAverageOfAReceipt()
{
    const InventoryItem soap = product("Soap", 10, 50);
    FinancialDocument lpo = doc("purchase_order", "LPO-1", "sent", 700, "2026-12-01T08:00:00.000Z");
    lpo.line_items = {lineOf(soap.id, "Soap", 10, 70)};
    QVERIFY(save(lpo));
    QVERIFY(vault()->receiveGoods(kTenant, lpo, {receiptOf(lpo.line_items[0], 10, 70)}, {}, {}));
    double cost = 0;
    QCOMPARE(stockOf(soap.id, &cost), 20.0);
    QCOMPARE(cost, 60.0);
}

void TestDocumentArchive::statementNumbersAndPeriod()
{
    // Three statements of different kinds and months, numbered 1 to 3. The next must become 4,
    // which shows one running number shared by all kinds and not restarted each month.
    QVERIFY(save(doc("financial_statement", "TB-202601-0001", "paid", 1, "2026-01-01T08:00:00.000Z")));
    QVERIFY(save(doc("financial_statement", "PNL-202605-0002", "paid", 1, "2026-05-01T08:00:00.000Z")));
    QVERIFY(save(doc("financial_statement", "AR-202611-0003", "paid", 1, "2026-11-01T08:00:00.000Z")));
    TenantProfile profile = vault()->loadTenantProfile();
    // With no base currency in the profile, the archived statement is expected to fall back to
    // KES.
    profile.base_currency.clear();
    vault()->saveTenantProfile(profile);

    StatementSnapshot s;
    s.kind = QStringLiteral("balance_sheet");
    s.title = QStringLiteral("Balance Sheet");
    s.periodLabel = QStringLiteral("16 Dec 2025 – 15 Dec 2026");
    s.periodFrom = QDate(2025, 12, 16);
    s.periodTo = QDate(2026, 12, 15);
    FinancialDocument archived;
    QString error;
    QVERIFY2(vault()->archiveFinancialStatement(kTenant, s, &archived, &error), qPrintable(error));
    QCOMPARE(archived.doc_number, QString("BS-202612-0004"));
    QCOMPARE(archived.doc_type, QString("financial_statement"));
    QCOMPARE(archived.status, QString("paid"));
    QCOMPARE(archived.currency, QString("KES"));
    QCOMPARE(archived.customer_name, QString("Balance Sheet"));
    QCOMPARE(archived.notes, QString::fromUtf8("Archived Snapshot · 16 Dec 2025 – 15 Dec 2026"));
    const QJsonObject meta = metaOf(stored(archived.id));
    QCOMPARE(meta.value("statement_kind").toString(), QString("balance_sheet"));
    QCOMPARE(meta.value("period_from").toString(), QString("2025-12-16"));
    QCOMPARE(meta.value("period_to").toString(), QString("2026-12-15"));

    // Only the prefix changes with the kind; the running number goes on from 4 to 5.
    s.kind = QStringLiteral("trial_balance");
    QVERIFY(vault()->archiveFinancialStatement(kTenant, s, &archived));
    QCOMPARE(archived.doc_number, QString("TB-202612-0005"));
}

// Works the expected totals out from the account balances and compares them with the vault's
// headline figures, so the test does not depend on how the sale and the bill are posted.
void TestDocumentArchive::statementHeadlineTotals()
{
    // A paid sale of 1,160 (1,000 + 160 VAT) and an unpaid bill of 300.
    FinancialDocument sale = doc("invoice", "INV-1", "paid", 1160, "2026-12-01T08:00:00.000Z");
    sale.subtotal = 1000;
    sale.tax_total = 160;
    sale.payment_method = QStringLiteral("Cash");
    QVERIFY(save(sale));
    ExpenseBill bill;
    bill.tenant_id = kTenant;
    bill.record_type = QStringLiteral("bill");
    bill.status = QStringLiteral("unpaid");
    bill.expense_account_code = QStringLiteral("6000");
    bill.paid_from_account_code = QStringLiteral("2000");
    bill.subtotal = 300;
    bill.total_amount = 300;
    QVERIFY(vault()->saveExpenseBill(bill, false));

    double assets = 0, debits = 0;
    for (const LedgerAccount &a : vault()->computeAccountBalances(kTenant)) {
        if (a.account_type == QLatin1String("Asset")) assets += a.balance;
        const bool debitSide = a.account_type == QLatin1String("Asset") || a.account_type == QLatin1String("COGS") ||
                               a.account_type == QLatin1String("Expense");
        // A trial balance lists a negative balance on the opposite side. A credit account at -50
        // therefore adds 50 to the debits, and a debit account below zero adds nothing.
        if (debitSide && a.balance > 0) debits += a.balance;
        if (!debitSide && a.balance < 0) debits -= a.balance;
    }
    // Makes sure the postings exist; without this, comparing zero with zero would pass on an empty
    // ledger.
    QVERIFY(assets > 0);
    QCOMPARE(vault()->statementHeadlineTotal(kTenant, "balance_sheet"), assets);
    QCOMPARE(vault()->statementHeadlineTotal(kTenant, "trial_balance"), debits);
    QCOMPARE(vault()->statementHeadlineTotal(kTenant, "tax_vat_summary"), debits);
}

// The first call has a valid period and an unsupported kind, the second a valid kind and a period
// ending before it starts, so each refusal has one cause. Neither may leave a document behind.
void TestDocumentArchive::statementRefusals()
{
    StatementSnapshot s;
    s.kind = QStringLiteral("cash_flow");
    s.periodFrom = QDate(2026, 1, 1);
    s.periodTo = QDate(2026, 12, 1);
    QString error;
    QVERIFY(!vault()->archiveFinancialStatement(kTenant, s, nullptr, &error));
    QCOMPARE(error, QString("Choose a statement type to archive."));
    s.kind = QStringLiteral("trial_balance");
    s.periodTo = QDate(2025, 1, 1);
    QVERIFY(!vault()->archiveFinancialStatement(kTenant, s, nullptr, &error));
    QCOMPARE(error, QString("The statement period is not valid."));
    QVERIFY(vault()->listDocuments(kTenant, QStringLiteral("financial_statement")).empty());
}

// The draft follows the business of the current profile. Switching hides it, clearing the second
// business removes only that one's draft, and switching back brings the first one up unchanged.
void TestDocumentArchive::draftBelongsToOneBusiness()
{
    const QJsonObject draft{{"doc_type", "invoice"}, {"customer", "Wanjiku"}};
    QVERIFY(vault()->saveDocEditorDraft(draft));
    QCOMPARE(vault()->loadDocEditorDraft(), draft);

    TenantProfile profile = vault()->loadTenantProfile();
    const QString first = profile.id;
    profile.id = QStringLiteral("second-business");
    vault()->saveTenantProfile(profile);
    QVERIFY(vault()->loadDocEditorDraft().isEmpty());
    QVERIFY(vault()->saveDocEditorDraft(QJsonObject{{"customer", "Other"}}));
    QVERIFY(vault()->resetTenantData(QString(), QStringLiteral("transactions")));
    QVERIFY(vault()->loadDocEditorDraft().isEmpty());

    profile.id = first;
    vault()->saveTenantProfile(profile);
    QCOMPARE(vault()->loadDocEditorDraft(), draft);
}

// Runs without a GUI application, so no display is needed. The moc file has to be included at the
// end because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDocumentArchive)
#include "tst_documentarchive.moc"
