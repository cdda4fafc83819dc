/*
 * Checks how financial documents are numbered, saved, queued for sync and given new metadata, and
 * how their JSON text is written. Tests that need a vault open a fresh one, drive it through
 * VaultDatabase, and then look at the result from outside: RawVaultFile reads or deletes rows with
 * plain SQL, QSignalSpy counts signals, and the outbox is listed or counted. Refused saves are
 * checked for an error or for leaving rows, outbox and signals as they were. The text tests hold
 * the directly written JSON to the bytes that QJsonDocument gives for the same values. The number
 * helpers and JsonText are called directly, with no vault.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "data/store/SequenceNumbers.h"
#include "data/tables/DocumentsTable.h"
#include "data/tables/JsonText.h"
#include "records/Documents.h"
#include "vault/BusinessScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <limits>

// Lets a whole line item travel through QVariant, which the data column of that type and its
// QFETCH rely on.
Q_DECLARE_METATYPE(solvanta::DocumentLineItem)

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Each call makes a new id, so two documents built with the same number are two separate records,
// which the duplicate test depends on. No line items are set; the total of 116 is what the tenant
// test later reads back from the row.
FinancialDocument makeDocument(const QString &type, const QString &number, const QString &tenant = kTenant)
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.tenant_id = tenant;
    d.doc_type = type;
    d.doc_number = number;
    d.grand_total = 116;
    return d;
}

// Saves `doc` with its outbox row and checks that the queued text is the
// payload written whole, byte for byte; *back is the document read again.
void saveComparingTheQueuedText(VaultDatabase &vault, const FinancialDocument &doc, FinancialDocument *back)
{
    // A failing QVERIFY or QCOMPARE returns only from this helper, not from the test that called
    // it. Callers therefore have to look at QTest::currentTestFailed() before they use *back,
    // which is filled only by the last step.
    QVERIFY(vault.saveDocument(doc, true));
    const std::vector<SyncOutboxEntry> outbox = vault.listOutbox(kTenant, true);
    // Expects exactly one pending entry, so the helper works only on a vault where nothing else
    // has been queued for the tenant.
    QCOMPARE(outbox.size(), std::size_t(1));
    const QJsonDocument whole(DocumentsTable::outboxPayload(doc));
    QCOMPARE(outbox[0].payload, QString::fromUtf8(whole.toJson(QJsonDocument::Compact)));
    QVERIFY(vault.findDocument(kTenant, doc.id, back));
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order they are
// declared. A slot with the suffix _data is not a test of its own: it fills the table for the slot
// of the same name, which then runs once per row. Renaming one of a pair without the other cuts
// that link.
class TestDocuments : public QObject {
    Q_OBJECT

private slots:
    void numbering_data();
    void numbering();
    void numberingAfterDeletion();
    void numberingFollowsTheBusinessClock();
    void numberingUsesTheSequenceIndex();
    void sequenceHelpers();
    void seriesAfterAnOldPrefixNumber_data();
    void seriesAfterAnOldPrefixNumber();
    void duplicateNumberRefused();
    void saveKeepsCreationAndLocalId();
    void outboxPayloadKeys();
    void outboxPayloadMatchesTheRow_data();
    void outboxPayloadMatchesTheRow();
    void lineItemsTextAsTheRecordWriter_data();
    void lineItemsTextAsTheRecordWriter();
    void metadataTextAsTheDocumentWriter_data();
    void metadataTextAsTheDocumentWriter();
    void saveWithoutOutboxStillSignals();
    void saveRefusesAnotherTenantsId();
    void sellingLineQuantityAboveZero_data();
    void sellingLineQuantityAboveZero();
    void metadataUpdate();
    void metadataUpdateRefusesAnotherTenant();
    void closedVault();
};

void TestDocuments::numbering_data()
{
    // Entries are split on single spaces, so none of the parts may hold a space. Without a third
    // part the document belongs to kTenant.
    QTest::addColumn<QStringList>("stored"); // "type number [tenant]"
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    const QDate march(2026, 3, 15);
    QTest::addRow("first invoice") << QStringList{} << "invoice" << march << "INV-202603-0001";
    QTest::addRow("first receipt beside an invoice")
        << QStringList{"invoice INV-202603-0001"} << "receipt" << march << "RCP-202603-0001";
    // The sequence does not start again with the month: after 0001 in March, April goes on with
    // 0002 and only the date part changes.
    QTest::addRow("second invoice next month")
        << QStringList{"invoice INV-202603-0001"} << "invoice" << QDate(2026, 4, 2) << "INV-202604-0002";
    // Four digits are a minimum width, not a limit: 9999 + 1 is written as 10000 and nothing is
    // cut off.
    QTest::addRow("10000th gets five digits")
        << QStringList{"invoice INV-202603-9999"} << "invoice" << march << "INV-202603-10000";
    // Compared as text, 9999 comes after 10000 because '9' is greater than '1'. Taking the
    // greatest text would find 9999 and hand out 10000 a second time, so the sequence has to be
    // compared as a number.
    QTest::addRow("five digits sort before four but count higher")
        << QStringList{"invoice INV-202603-9999", "invoice INV-202603-10000"} << "invoice" << march
        << "INV-202603-10001";
    // The series belongs to the prefix and not to the kind: the invoice holds 1, the service bill
    // holds 2, and the next service bill gets 3.
    QTest::addRow("kinds sharing INV share the series")
        << QStringList{"invoice INV-202603-0001", "service_bill INV-202603-0002"} << "service_bill" << march
        << "INV-202603-0003";
    QTest::addRow("an unknown kind continues the invoices")
        << QStringList{"invoice INV-202603-0007"} << "service_bill" << march << "INV-202603-0008";
    QTest::addRow("other prefixes do not count")
        << QStringList{"receipt RCP-202603-0042", "quote QUO-202603-0010"} << "invoice" << march
        << "INV-202603-0001";
    QTest::addRow("other tenants do not count")
        << QStringList{"invoice INV-202603-0050 other-shop"} << "invoice" << march << "INV-202603-0001";
    // May holds 3 and April holds 9. The highest sequence across the months decides, so March gets
    // 9 + 1 = 10, although April is not the newest month and March has no number yet.
    QTest::addRow("highest wins over the newest month")
        << QStringList{"invoice INV-202605-0003", "invoice INV-202604-0009"} << "invoice" << march
        << "INV-202603-0010";
    QTest::addRow("purchase orders") << QStringList{"purchase_order LPO-202603-0004"} << "purchase_order" << march
                                     << "LPO-202603-0005";
    QTest::addRow("payment voucher prefix") << QStringList{} << "payment_voucher" << march << "PV-202603-0001";
    // "Receipt" with a capital is not matched to RCP and falls back to INV. The stored RCP number
    // is of another series, so the count starts at 1.
    QTest::addRow("kind is case-sensitive") << QStringList{"receipt RCP-202603-0001"} << "Receipt" << march
                                            << "INV-202603-0001";
}

void TestDocuments::numbering()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, kind);
    QFETCH(QDate, date);
    QFETCH(QString, expected);

    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    for (const QString &s : stored) {
        const QStringList parts = s.split(QLatin1Char(' '));
        // value() returns kTenant when the third part is missing, where at() would be out of
        // range.
        const QString tenant = parts.value(2, kTenant);
        // Has to be a named local so that it lives until the save below is done; an unnamed
        // temporary would be gone before that line. In these tests a save under another tenant is
        // made while such an object is alive.
        const AnotherBusiness itsBusiness(*fresh, tenant);
        QVERIFY(fresh->saveDocument(makeDocument(parts.at(0), parts.at(1), tenant), false));
    }
    QCOMPARE(fresh->nextDocumentNumber(kTenant, kind, date), expected);
}

void TestDocuments::numberingAfterDeletion()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QDate march(2026, 3, 1);
    // The number is asked for and saved in turn, because the next one depends on what has been
    // saved: the loop leaves 0001, 0002 and 0003.
    for (int i = 0; i < 3; ++i) {
        const QString number = fresh->nextDocumentNumber(kTenant, QStringLiteral("invoice"), march);
        QVERIFY(fresh->saveDocument(makeDocument(QStringLiteral("invoice"), number), false));
    }
    // Opens the vault's own database file by a second way in, so rows can be removed without going
    // through VaultDatabase while the vault stays open.
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    QVERIFY(raw.exec(QStringLiteral("DELETE FROM documents WHERE doc_number = 'INV-202603-0002';")));
    // Counting rows would give 0003 again.
    QCOMPARE(fresh->nextDocumentNumber(kTenant, QStringLiteral("invoice"), march), QStringLiteral("INV-202603-0004"));
    // Only 0001 is left in the table now, so the highest row plus one would be 0002. The call
    // above also returned 0004 without saving it, and 0004 is expected once more: asking for a
    // number does not use it up, while saving one does, even if its row is deleted later.
    QVERIFY(raw.exec(QStringLiteral("DELETE FROM documents WHERE doc_number = 'INV-202603-0003';")));
    // The newest numbers are gone from the table, but they were printed: none is given out again.
    QCOMPARE(fresh->nextDocumentNumber(kTenant, QStringLiteral("invoice"), march),
             QStringLiteral("INV-202603-0004"));
}

void TestDocuments::numberingFollowsTheBusinessClock()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // No date is passed to nextDocumentNumber here, so the year and month in the number have to
    // come from the fixed time. Nothing is saved between the two calls, which is why both end in
    // 0001 and only the date part moves.
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0)));
    QCOMPARE(fresh->nextDocumentNumber(kTenant, QStringLiteral("delivery_note")), QStringLiteral("DLV-202603-0001"));
    fresh->setFixedNow(QDateTime(QDate(2027, 11, 30), QTime(12, 0)));
    QCOMPARE(fresh->nextDocumentNumber(kTenant, QStringLiteral("delivery_note")), QStringLiteral("DLV-202711-0001"));
}

void TestDocuments::numberingUsesTheSequenceIndex()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    // The expressions come from the shared helpers and are not typed out here, because SQLite uses
    // an index on an expression only when the query holds the same expression as the index. A
    // change to sequenceExpr or seriesExpr that does not reach the index would show up in this
    // plan.
    const QString plan = raw.rows(QStringLiteral("EXPLAIN QUERY PLAN SELECT %1 FROM documents WHERE tenant_id = ? AND "
                                                 "%2 = ? ORDER BY %1 DESC LIMIT 1;")
                                      .arg(sequenceExpr("doc_number"), seriesExpr("doc_number")),
                                  {kTenant, QStringLiteral("INV")})
                             .join(QLatin1Char('\n'));
    // The whole plan is printed on failure, since its wording is the only hint at which access
    // path SQLite took instead.
    QVERIFY2(plan.contains(QLatin1String("idx_docs_number_seq")), qPrintable(plan));
    // SQLite reports a temporary B-tree when it has to sort the rows itself. Without one, the rows
    // come from the index already in order and LIMIT 1 can stop at the first, however many
    // documents there are.
    QVERIFY2(!plan.contains(QLatin1String("TEMP B-TREE")), qPrintable(plan));
}

void TestDocuments::sequenceHelpers()
{
    QCOMPARE(trailingSequence(QStringLiteral("INV-202603-0042")), 42);
    QCOMPARE(trailingSequence(QStringLiteral("JRN-10000")), 10000);
    // A number with nothing after its last hyphen counts as 0, so it never raises the highest
    // sequence.
    QCOMPARE(trailingSequence(QStringLiteral("INV-202603-")), 0);
    // These 19 digits would still fit in a signed 64-bit integer, yet 0 is expected: an overlong
    // run of digits is taken as no sequence at all, so that one odd number cannot push the series
    // up to huge values.
    QCOMPARE(trailingSequence(QStringLiteral("X-1234567890123456789")), 0);
    QCOMPARE(numberSeries(QStringLiteral("GRN-202601-0003")), QStringLiteral("GRN"));
    QCOMPARE(padSequence(7), QStringLiteral("0007"));
    QCOMPARE(padSequence(12345), QStringLiteral("12345"));
    // AMC-0099 is left out because it does not start with the stem; among 1, 10 and 2 the highest
    // is 10. An empty list gives 0, which makes the first number of a series 1.
    QCOMPARE(highestSequenceIn({"TRF-0001", "TRF-0010", "AMC-0099", "TRF-0002"}, QStringLiteral("TRF-")), 10);
    QCOMPARE(highestSequenceIn({}, QStringLiteral("TRF-")), 0);
}

// A register whose reference prefix changed holds numbers of the old
// prefix: the new series goes on from its own highest number (never below
// the register's size + 1) and is not taken along by an old number that
// shares its start.
void TestDocuments::seriesAfterAnOldPrefixNumber_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<qint64>("next");
    // The cast is needed: a value streamed into a row must have exactly the type of its column,
    // and a plain 2 would be an int. The CSG-IN number adds nothing to the CSG- series, but it is
    // one entry in the register, so the next is 1 + 1 = 2.
    QTest::newRow("old prefix longer than the new") << QStringList{"CSG-IN-0005"} << "CSG-" << qint64(2);
    QTest::newRow("old prefix shorter than the new") << QStringList{"CSG-0007"} << "CSG-IN-" << qint64(2);
    // The series' own numbers are 4 and 3, and the register holds four entries. Both the highest
    // and the size are 4, so 5 comes next; the 10 of the old prefix is passed over.
    QTest::newRow("the new series past the old numbers")
        << QStringList{"CSG-IN-0009", "CSG-0004", "CSG-IN-0010", "CSG-0003"} << "CSG-" << qint64(5);
    // Here the series' own highest wins: 12 is more than the two entries, which gives 13.
    QTest::newRow("the new series ahead of the register's size")
        << QStringList{"CSG-IN-0009", "CSG-0012"} << "CSG-" << qint64(13);
    // What follows the stem decides whether a number belongs to it: "2024-0005" counts and gives 5
    // + 1, while "IN-0005" in the rows above does not.
    QTest::newRow("a dated number of the series still counts") << QStringList{"TRF-2024-0005"} << "TRF-" << qint64(6);
    QTest::newRow("no stem: every number counts") << QStringList{"A-0004", "B-0002"} << "" << qint64(5);
}

void TestDocuments::seriesAfterAnOldPrefixNumber()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, stem);
    QFETCH(qint64, next);
    QCOMPARE(CollectionStore::nextSequence(stored, stem), next);
}

void TestDocuments::duplicateNumberRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveDocument(makeDocument(QStringLiteral("invoice"), QStringLiteral("INV-202603-0001")), true));
    // Taken after the first save, which queued an entry of its own, so the later comparison shows
    // only what the refused save added.
    const int outboxBefore = fresh->pendingOutboxCount(kTenant);

    // Created after the first save for the same reason: the count of 0 below concerns the refused
    // save alone.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QString error;
    // The second document has another id and another kind, so what is refused is the number
    // itself: within one tenant it may be used once across all kinds.
    QVERIFY(!fresh->saveDocument(makeDocument(QStringLiteral("receipt"), QStringLiteral("INV-202603-0001")), true,
                                 &error));
    QCOMPARE(error, QStringLiteral("Document number INV-202603-0001 is already used by another document."));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fresh->pendingOutboxCount(kTenant), outboxBefore);
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM documents;")), QStringLiteral("1"));

    // The same number in another business is its own.
    const AnotherBusiness other(*fresh, QStringLiteral("other-shop"));
    QVERIFY(fresh->saveDocument(
        makeDocument(QStringLiteral("invoice"), QStringLiteral("INV-202603-0001"), QStringLiteral("other-shop")),
        false));
}

void TestDocuments::saveKeepsCreationAndLocalId()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument doc = makeDocument(QStringLiteral("invoice"), QStringLiteral("INV-202603-0001"));
    QVERIFY(fresh->saveDocument(doc, true));

    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    // raw.value() gives the columns of the row joined by '|', and the positions used below follow
    // the order of this SELECT. Add new columns at the end, or the indexes shift.
    const QString query = QStringLiteral("SELECT tenant_id, local_uuid, created_at, updated_at, status, is_synced "
                                         "FROM documents WHERE id = ?;");
    const QStringList first = raw.value(query, {doc.id}).split(QLatin1Char('|'));
    QCOMPARE(first.at(0), kTenant);
    QCOMPARE(first.at(1), doc.id); // an empty local uuid stores the id
    QVERIFY(!first.at(2).isEmpty());
    QVERIFY(first.at(2).endsWith(QLatin1Char('Z')));

    const std::vector<SyncOutboxEntry> outbox = fresh->listOutbox(kTenant, true);
    QCOMPARE(outbox.size(), std::size_t(1));
    QCOMPARE(outbox[0].entity_type, QStringLiteral("document"));
    QCOMPARE(outbox[0].operation, QStringLiteral("upsert"));
    QCOMPARE(outbox[0].entity_id, doc.id);
    // The queued entry carries the id as its local uuid too, in line with the row, although the
    // record was saved with none.
    QCOMPARE(outbox[0].local_uuid, doc.id);

    QTest::qWait(5); // updated_at has millisecond resolution
    doc.status = QStringLiteral("paid");
    // The creation time and the local uuid set here have to be ignored by the second save, while
    // status and is_synced have to be taken over. A record that was loaded long ago or built anew
    // can thus not rewrite where a document came from.
    doc.created_at = QStringLiteral("2001-01-01T00:00:00.000Z");
    doc.local_uuid = QStringLiteral("another-local-id");
    doc.is_synced = true;
    QVERIFY(fresh->saveDocument(doc, false));
    const QStringList second = raw.value(query, {doc.id}).split(QLatin1Char('|'));
    QCOMPARE(second.at(1), first.at(1)); // local uuid kept
    QCOMPARE(second.at(2), first.at(2)); // first created_at kept
    // Only holds because of the wait above: two saves within the same millisecond would carry the
    // same stamp.
    QVERIFY(second.at(3) != first.at(3));
    QCOMPARE(second.at(4), QStringLiteral("paid"));
    QCOMPARE(second.at(5), QStringLiteral("1"));
    // Saving under a known id updates the row and does not add a second one.
    QCOMPARE(raw.value(QStringLiteral("SELECT COUNT(*) FROM documents;")), QStringLiteral("1"));

    // Sensitive columns are sealed.
    const QString sealed = raw.value(QStringLiteral("SELECT line_items_enc FROM documents WHERE id = ?;"), {doc.id});
    QVERIFY(sealed.startsWith(QLatin1String("ENC1:")));
}

void TestDocuments::outboxPayloadKeys()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument doc = makeDocument(QStringLiteral("receipt"), QStringLiteral("RCP-202603-0001"));
    doc.local_uuid = QStringLiteral("till-local-1");
    doc.customer_name = QStringLiteral("Wanjiru");
    doc.notes = QStringLiteral("Paid at the till");
    // Set on purpose although the payload must not carry it: metadata is absent from the expected
    // keys below, as are the id, the tenant and the local uuid.
    doc.metadata = QStringLiteral("{\"customer_id\":\"c1\"}");
    DocumentLineItem line;
    line.name = QStringLiteral("Sugar 1kg");
    line.qty = 2;
    line.unit_price = 50;
    doc.line_items = {line};
    QVERIFY(fresh->saveDocument(doc, true));

    const std::vector<SyncOutboxEntry> outbox = fresh->listOutbox(kTenant, true);
    QCOMPARE(outbox.size(), std::size_t(1));
    QCOMPARE(outbox[0].local_uuid, QStringLiteral("till-local-1"));
    const QJsonObject payload = QJsonDocument::fromJson(outbox[0].payload.toUtf8()).object();
    QStringList keys = payload.keys();
    keys.sort();
    // The list is complete, so a key added to the payload fails the test just as a missing one
    // does. Both lists are sorted first, because only the set of keys matters here and not their
    // order.
    QStringList expected{"doc_type",      "doc_number",     "status",         "currency",   "subtotal",
                         "tax_total",     "discount_amt",   "grand_total",    "customer_name", "customer_phone",
                         "customer_email", "notes",         "line_items"};
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(payload.value(QLatin1String("customer_name")).toString(), QStringLiteral("Wanjiru"));
    QCOMPARE(payload.value(QLatin1String("line_items")).toArray().size(), 1);
    // 2 at 50 makes 100, and the expected 116 shows that a line whose other fields keep their
    // defaults adds 16 percent on top. This is the line's own total, not the document's grand
    // total of the same amount.
    QCOMPARE(payload.value(QLatin1String("line_items")).toArray().at(0).toObject().value(QLatin1String("total")).toDouble(),
             116.0);
}

void TestDocuments::outboxPayloadMatchesTheRow_data()
{
    QTest::addColumn<QString>("notes");
    QTest::addColumn<int>("lineCount");
    QTest::newRow("no lines") << QStringLiteral("plain") << 0;
    QTest::newRow("two lines") << QStringLiteral("plain") << 2;
    // Text that looks like the payload's own key stays text.
    QTest::newRow("key-like notes") << QStringLiteral("\"line_items\":null, {\"x\":1}") << 1;
    // A backslash, a line break and a character outside Latin-1 all have to be escaped or encoded
    // just as QJsonDocument does it.
    QTest::newRow("unicode notes") << QStringLiteral("Chai \u2615 na mandazi \\ \n") << 1;
}

void TestDocuments::outboxPayloadMatchesTheRow()
{
    QFETCH(QString, notes);
    QFETCH(int, lineCount);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument doc = makeDocument(QStringLiteral("receipt"), QStringLiteral("RCP-202603-0001"));
    doc.notes = notes;
    doc.customer_name = notes;
    for (int i = 0; i < lineCount; ++i) {
        DocumentLineItem line;
        line.name = QStringLiteral("Item %1 \"quoted\"").arg(i);
        // Starts at 1 because a receipt's line of 0 would be refused, and grows so that lines put
        // in the wrong order would be noticed.
        line.qty = i + 1;
        line.unit_price = 12.5;
        doc.line_items.append(line);
    }
    FinancialDocument back;
    saveComparingTheQueuedText(*fresh, doc, &back);
    // Stops here when the helper failed, since `back` may then never have been filled.
    if (QTest::currentTestFailed()) return;
    // And the stored row reads back the same lines.
    QCOMPARE(back.line_items, doc.line_items);
    QCOMPARE(back.notes, notes);
}

// The line items are written as text directly: the same bytes as the record
// writer through QJsonDocument, for every kind of value a line can hold.
void TestDocuments::lineItemsTextAsTheRecordWriter_data()
{
    QTest::addColumn<DocumentLineItem>("line");
    const auto line = [](const QString &name, double qty, double price) {
        DocumentLineItem l;
        l.name = name;
        l.qty = qty;
        l.unit_price = price;
        return l;
    };
    QTest::newRow("free text, defaults") << line(QStringLiteral("Delivery"), 1, 200);
    // Quotes and backslashes stand in the name and again in a serial number, so escaping is
    // checked for plain text and for the strings inside a list.
    DocumentLineItem full = line(QStringLiteral("Phone \"X\" \\ 64 GB"), 2, 24999.5);
    full.item_id = QStringLiteral("prod-1");
    full.variant_id = QStringLiteral("var-black");
    full.unit = QString();
    full.discount_percent = 12.5;
    full.tax_rate = 16;
    full.serial_numbers = {QStringLiteral("IMEI-1"), QStringLiteral("IMEI \"2\"")};
    full.warranty_months = 12;
    full.warranty_expires_at = QStringLiteral("2027-03-10");
    QTest::newRow("every field") << full;
    // JSON demands an escape for characters below 0x20, some of which have a short form such as
    // \t, while 0x7f needs none. The row covers both sides of that border.
    QTest::newRow("control characters")
        << line(QStringLiteral("tab\there\nnew line\r\b\f") + QChar(0x01) + QChar(0x1f) + QChar(0x7f), 1, 1);
    // 0xd83d followed by 0xde00 is one valid surrogate pair. The second 0xd83d is cut off from its
    // partner by the "x", so it and the last 0xde00 are lone halves, which UTF-8 cannot express;
    // the direct writer has to replace them as QJsonDocument does.
    QTest::newRow("unicode, pairs and lone halves")
        << line(QStringLiteral("Chai \u2615 caf\u00e9 \u4e2d ") + QChar(0xd83d) + QChar(0xde00) + QChar(0xd83d) +
                    QStringLiteral("x") + QChar(0xde00),
                1, 1);
    // 0.1 + 0.2 is 0.30000000000000004 as a double, so it needs all 17 digits to be read back
    // unchanged; a writer with fewer digits would differ here.
    QTest::newRow("fractions") << line(QStringLiteral("Sugar"), 0.333, 0.1 + 0.2);
    QTest::newRow("whole numbers") << line(QStringLiteral("Bulk"), 2000000, 999999999999.0);
    // 5e-324 is the smallest positive double. The quantity of 1e-7 is still above zero, so the
    // line can go on an invoice.
    QTest::newRow("tiny numbers") << line(QStringLiteral("Tiny"), 1e-7, 5e-324);
    QTest::newRow("the largest amount") << line(QStringLiteral("Huge"), 999999999.999, 999999999999.99);
    // -0.0 equals 0 when compared but keeps its sign bit, so it shows whether both writers treat
    // the sign alike.
    QTest::newRow("negative and zero") << line(QStringLiteral("Return"), -3, -0.0);
}

void TestDocuments::lineItemsTextAsTheRecordWriter()
{
    QFETCH(DocumentLineItem, line);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Goods given back are written on a credit note: an invoice's lines are above zero.
    FinancialDocument doc = line.qty > 0 ? makeDocument(QStringLiteral("invoice"), QStringLiteral("INV-202603-0001"))
                                         : makeDocument(QStringLiteral("credit_note"), QStringLiteral("CN-202603-0001"));
    // Two lines are used so that the separator between them is written as well, and the second
    // name differs so that swapped or repeated lines would not pass.
    doc.line_items = {line, line};
    doc.line_items[1].name += QStringLiteral(" (2)");
    FinancialDocument back;
    saveComparingTheQueuedText(*fresh, doc, &back);
    if (QTest::currentTestFailed()) return;
    // And the stored lines read back as the record writer's text would.
    const QJsonDocument whole(DocumentsTable::outboxPayload(doc));
    // The expected lines are parsed from the payload text and not taken from `line`, because some
    // rows do not survive the way through UTF-8: lone surrogate halves come back changed. What
    // counts is that the stored row changes them in the same way.
    const QJsonArray sent = QJsonDocument::fromJson(whole.toJson(QJsonDocument::Compact))
                                .object()
                                .value(QLatin1String("line_items"))
                                .toArray();
    QCOMPARE(back.line_items.size(), 2);
    QCOMPARE(sent.size(), 2);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(back.line_items[i], DocumentLineItem::fromJson(sent.at(i).toObject()));
}

void TestDocuments::metadataTextAsTheDocumentWriter_data()
{
    QTest::addColumn<QJsonObject>("metadata");
    // Holds quotes, a backslash, control characters, a valid surrogate pair and a lone half in one
    // string. It serves as a value and, in the nested row, also as a key, since keys have to be
    // escaped by the same rules.
    const QString mixed = QStringLiteral("q\"b\\ t\t n\n \u00e9 \u4e2d ") + QChar(0xd83d) + QChar(0xde00) +
                          QChar(0xd83d) + QStringLiteral(" ") + QChar(0x01) + QChar(0x7f);
    QTest::newRow("empty") << QJsonObject();
    // Keys given out of order come out sorted, as the object keeps them.
    QTest::newRow("a sale's") << QJsonObject{{"sale_shift_id", "s-1"},
                                             {"amount_paid", 100},
                                             {"customer_id", "c-7"},
                                             {"points_earned", qint64(12)},
                                             {"invoice_stock_taken", true},
                                             {"cashier_name", mixed}};
    // Covers empty lists and objects, null, false and lists within lists, where a missing or extra
    // comma or bracket is most likely.
    QTest::newRow("nested") << QJsonObject{
        {"split_tenders", QJsonArray{QJsonObject{{"method", "Cash"}, {"amount", 250.5}},
                                     QJsonObject{{"method", "M-Pesa"}, {"reference", "QX12"}, {"amount", 0.1 + 0.2}}}},
        {"empty_list", QJsonArray()},
        {"empty_object", QJsonObject()},
        {"none", QJsonValue::Null},
        {"no", false},
        {"deep", QJsonObject{{"z", QJsonArray{1, QJsonArray{2, QJsonArray{}}, "x"}}, {mixed, mixed}}}};
    // 9007199254740992 is 2^53, up to which every whole number has an exact double.
    // 4503599627370495.5 lies half a step below 2^52 and is the largest double that still has a
    // fraction, so it must not be written as a whole number.
    QTest::newRow("numbers") << QJsonObject{{"zero", 0},
                                            {"negative zero", -0.0},
                                            {"fraction", 0.333},
                                            {"tiny", 1e-7},
                                            {"smallest", 5e-324},
                                            {"largest amount", 999999999999.99},
                                            {"whole", 999999999999.0},
                                            {"exact top", 9007199254740992.0},
                                            {"exact bottom", -9007199254740992.0},
                                            {"big fraction", 4503599627370495.5},
                                            {"huge", 1e300},
                                            {"negative", -12.75}};
    // Past 2^53 the kept form of a whole number decides how it is written.
    QTest::newRow("integers past doubles")
        << QJsonObject{{"kept whole", qint64(9007199254740993)}, {"top", std::numeric_limits<qint64>::max()}};
    // 1e20 is beyond the range of qint64, so a writer that turned whole doubles into integers
    // without checking the range would overflow. -4e18 would fit, but it was given as a double.
    QTest::newRow("doubles past integers") << QJsonObject{{"big", 1e20}, {"bigger", -4e18}, {"a", 1}};
    // JSON has no way to write infinity, so the test asks only for the same text that the document
    // writer chooses.
    QTest::newRow("not finite") << QJsonObject{{"inf", std::numeric_limits<double>::infinity()}};
}

void TestDocuments::metadataTextAsTheDocumentWriter()
{
    QFETCH(QJsonObject, metadata);
    // The text a sale stores and the cloud reads: the document writer's, byte for byte.
    const QString text = JsonText::compactText(metadata);
    // Compared as text and not as parsed objects, because parsing would hide differences in
    // spacing, key order or the way a number is written.
    QCOMPARE(text, QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact)));
}

void TestDocuments::saveWithoutOutboxStillSignals()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Both spies start after the vault is open, so the counts of 1 belong to the save alone.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
    QVERIFY(fresh->saveDocument(makeDocument(QStringLiteral("quote"), QStringLiteral("QUO-202603-0001")), false));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(committed.count(), 1);
    QCOMPARE(committed.at(0).at(0).toString(), QStringLiteral("Saved QUO-202603-0001"));
    QCOMPARE(fresh->pendingOutboxCount(kTenant), 0);
}

void TestDocuments::saveRefusesAnotherTenantsId()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument theirs =
        makeDocument(QStringLiteral("invoice"), QStringLiteral("INV-202603-0001"), QStringLiteral("other-shop"));
    {
        // The inner block ends this object before the next save, which is made for kTenant again.
        const AnotherBusiness other(*fresh, theirs.tenant_id);
        QVERIFY(fresh->saveDocument(theirs, false));
    }

    // The copy keeps the id, so the save would hit the other tenant's row. The total is changed to
    // 1 to make an overwrite visible: the row must still show the other tenant and 116.0.
    FinancialDocument mine = theirs;
    mine.tenant_id = kTenant;
    mine.grand_total = 1;
    QString error;
    QVERIFY(!fresh->saveDocument(mine, true, &error));
    QVERIFY(!error.isEmpty());
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    QCOMPARE(raw.value(QStringLiteral("SELECT tenant_id, grand_total FROM documents WHERE id = ?;"), {theirs.id}),
             QStringLiteral("other-shop|116.0"));
    QCOMPARE(fresh->pendingOutboxCount(kTenant), 0);
}

// A receipt or an invoice sells: a line of 0 or fewer is refused at the
// door, whoever saves it, and nothing is written; returns have documents of their own, so
// a credit note's line may be below zero.
void TestDocuments::sellingLineQuantityAboveZero_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<double>("qty");
    QTest::addColumn<QString>("refusal"); // empty when saved
    QTest::newRow("receipt of -50") << "receipt" << -50.0
                                    << "The document could not be saved: Quantity of \"Soap\" must be more than 0.";
    // Far below zero the answer is the same refusal for the quantity, not a different message
    // about the size of the number.
    QTest::newRow("receipt of the bound below 0")
        << "receipt" << -999999999999.99 << "The document could not be saved: Quantity of \"Soap\" must be more than 0.";
    QTest::newRow("receipt of 0") << "receipt" << 0.0
                                  << "The document could not be saved: Quantity of \"Soap\" must be more than 0.";
    QTest::newRow("receipt of 0.001") << "receipt" << 0.001 << "";
    QTest::newRow("credit note of -2") << "credit_note" << -2.0 << "";
    // An invoice sells as a receipt does: what is given back is a credit note.
    const QString refused = QStringLiteral("The document could not be saved: Quantity of \"Soap\" must be more than 0.");
    QTest::newRow("invoice of 0") << "invoice" << 0.0 << refused;
    // -0.0 is not greater than 0, so it has to be refused like a plain 0, with the same message.
    QTest::newRow("invoice of -0") << "invoice" << -0.0 << refused;
    // Even a tiny negative amount is refused; rounding it for display first would make it look
    // like 0 but must not change the outcome.
    QTest::newRow("invoice of -1e-9") << "invoice" << -1e-9 << refused;
    QTest::newRow("invoice of -1") << "invoice" << -1.0 << refused;
    QTest::newRow("invoice of -50") << "invoice" << -50.0 << refused;
    QTest::newRow("invoice of 0.001") << "invoice" << 0.001 << "";
    QTest::newRow("invoice of 3") << "invoice" << 3.0 << "";
    QTest::newRow("receipt of -0") << "receipt" << -0.0 << refused;
}

void TestDocuments::sellingLineQuantityAboveZero()
{
    QFETCH(QString, type);
    QFETCH(double, qty);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument d = makeDocument(type, QStringLiteral("DOC-1"));
    // A valid line comes first, so the check has to go past it, and the message has to name
    // "Soap", the line at fault. One bad line refuses the whole document.
    DocumentLineItem good;
    good.name = QStringLiteral("Pen");
    good.qty = 1;
    good.unit_price = 10;
    DocumentLineItem line;
    line.name = QStringLiteral("Soap");
    line.qty = qty;
    line.unit_price = 5;
    d.line_items = {good, line};
    QString error;
    const bool saved = fresh->saveDocument(d, true, &error);
    if (refusal.isEmpty()) {
        // On an unexpected refusal the error text is printed, which tells which rule stepped in.
        QVERIFY2(saved, qPrintable(error));
        return;
    }
    QVERIFY(!saved);
    QCOMPARE(error, refusal);
    QVERIFY(fresh->listDocuments(kTenant, QString()).empty());
    QCOMPARE(fresh->pendingOutboxCount(kTenant), 0);
}

void TestDocuments::metadataUpdate()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument doc = makeDocument(QStringLiteral("receipt"), QStringLiteral("RCP-202603-0001"));
    // Set to something other than the id, so that the update by local uuid and the later one by id
    // really take different keys.
    doc.local_uuid = QStringLiteral("local-7");
    QVERIFY(fresh->saveDocument(doc, false));
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    const QString query = QStringLiteral("SELECT metadata_enc, is_synced FROM documents WHERE id = ?;");
    const QString before = raw.value(query, {doc.id});

    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(fresh->updateDocumentMetadata(QStringLiteral("local-7"), QStringLiteral("{\"a\":1}")));
    const QString afterLocal = raw.value(query, {doc.id});
    QVERIFY(afterLocal != before);
    QVERIFY(afterLocal.startsWith(QLatin1String("ENC1:")));
    // The text after the bar is is_synced, which has to be 1 once the metadata is updated.
    // Together with the empty outbox and the silent signal below, this means that a metadata
    // update is a local matter that queues no upload.
    QVERIFY(afterLocal.endsWith(QLatin1String("|1")));

    QVERIFY(fresh->updateDocumentMetadata(doc.id, QStringLiteral("{\"b\":2}")));
    QVERIFY(raw.value(query, {doc.id}) != afterLocal);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(fresh->pendingOutboxCount(kTenant), 0);

    const QString unchanged = raw.value(query, {doc.id});
    // An unknown key returns false, and the known document's row stays exactly as it was.
    QVERIFY(!fresh->updateDocumentMetadata(QStringLiteral("no-such-key"), QStringLiteral("{}")));
    QCOMPARE(raw.value(query, {doc.id}), unchanged);
}

void TestDocuments::metadataUpdateRefusesAnotherTenant()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument theirs =
        makeDocument(QStringLiteral("invoice"), QStringLiteral("INV-202603-0001"), QStringLiteral("other-shop"));
    theirs.local_uuid = QStringLiteral("their-local");
    {
        const AnotherBusiness other(*fresh, theirs.tenant_id);
        QVERIFY(fresh->saveDocument(theirs, false));
    }
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    // updated_at is read too, so even a refused update that only touched the time stamp would be
    // caught.
    const QString query = QStringLiteral("SELECT metadata_enc, is_synced, updated_at FROM documents WHERE id = ?;");
    const QString before = raw.value(query, {theirs.id});
    // The other business's object is gone by now, so the vault works for its own tenant again.
    // Both keys are tried, the local uuid here and the id next, because either could find the row
    // if the tenant were not checked.
    QVERIFY(!fresh->updateDocumentMetadata(QStringLiteral("their-local"), QStringLiteral("{\"x\":1}")));
    QVERIFY(!fresh->updateDocumentMetadata(theirs.id, QStringLiteral("{\"x\":1}")));
    QCOMPARE(raw.value(query, {theirs.id}), before);
}

void TestDocuments::closedVault()
{
    VaultDatabase closed;
    // Without an open vault there are no rows to read, yet a number still comes back: the first of
    // its series for the given month. Saving and updating, by contrast, return false and send no
    // dataChanged.
    QCOMPARE(closed.nextDocumentNumber(kTenant, QStringLiteral("grn"), QDate(2026, 1, 9)),
             QStringLiteral("GRN-202601-0001"));
    QSignalSpy changed(&closed, &VaultDatabase::dataChanged);
    QVERIFY(!closed.saveDocument(makeDocument(QStringLiteral("invoice"), QStringLiteral("INV-1")), true));
    QVERIFY(!closed.updateDocumentMetadata(QStringLiteral("x"), QStringLiteral("{}")));
    QCOMPARE(changed.count(), 0);
}

// Provides main() with a QCoreApplication, so the tests need no display. The .moc file has to be
// included after the class because Q_OBJECT is used in a .cpp file; without it the meta-object
// code would be missing at link time.
QTEST_GUILESS_MAIN(TestDocuments)
#include "tst_documents.moc"
