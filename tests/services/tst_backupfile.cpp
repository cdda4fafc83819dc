// The .bkp file: both seals round trip into another vault, damaged files are
// refused with their exact message and change nothing, a restore is whole or
// nothing, and the file is plain enough for an outside tool to open and seal.
#include "FaultVfs.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/CatalogueRecords.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "services/backup/BackupDeflate.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/RowText.h"
#include "services/backup/VaultBackup.h"
#include "vault/BusinessScope.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include <csignal>
#include <sched.h>
#include <sys/resource.h>

using namespace solvanta;
using solvanta::test::FaultVfs;
using solvanta::test::FreshVault;

namespace {

// The spaces at both ends and the non-ASCII letter belong to the password.
// damagedFilesAreRefused() gives the same words without those spaces and expects the seal to
// refuse them, and the Python readers derive the key from the UTF-8 bytes exactly as passed.
// Trimming this text, or encoding it another way on one side, makes these tests fail.
const QString kPassword = QStringLiteral("  shop b\u00e4ckup ");

// Fills an open vault with one category, one product that has one variant and one serial unit, one
// customer and one stored text. Other tests count on those numbers, such as 301 customers after
// 300 more are added. A failing QVERIFY returns from this helper only: the test is marked as
// failed, but its caller goes on with a shop that is partly filled.
void seedShop(VaultDatabase &vault)
{
    // Every record takes the tenant id of the vault it is saved in, so the same helper works on
    // any fresh vault.
    const QString tenant = vault.currentTenantId();
    InventoryCategory category;
    category.id = QStringLiteral("cat-1");
    category.tenant_id = tenant;
    category.name = QStringLiteral("Drinks");
    QVERIFY(vault.saveInventoryCategory(category, false));

    InventoryItem item;
    item.id = QStringLiteral("item-1");
    item.tenant_id = tenant;
    item.category_id = category.id;
    item.name = QStringLiteral("Phone X");
    item.sku = QStringLiteral("PX-1");
    item.unit_price = 12500;
    item.stock_qty = 4;
    item.track_serials = true;
    // The product is inactive, so an export or a listing that passes over inactive products would
    // lose the one product the shop has. Tests that take the first row of listInventoryItems()
    // with false rely on that call returning it.
    item.is_active = false; // inactive products travel too
    ProductVariant variant;
    variant.id = QStringLiteral("v-1");
    variant.name = QStringLiteral("Blue");
    variant.unit_price = 12900;
    item.variants.append(variant);
    QString error;
    QVERIFY2(vault.saveInventoryItem(item, false, &error), qPrintable(error));
    // One serial number goes in and 1 must come back. The later checks that find exactly one
    // serial unit, in the vault and in the file, start from this line.
    QCOMPARE(vault.registerProductSerial(tenant, item.id, QString(), {QStringLiteral("SN-1")}, 12, false), 1);

    Customer customer;
    customer.id = QStringLiteral("cust-1");
    customer.tenant_id = tenant;
    customer.name = QStringLiteral("Amina Otieno");
    customer.phone = QStringLiteral("0712345678");
    QVERIFY2(vault.saveCustomer(customer, false, &error), qPrintable(error));

    // The text is cut off before its closing brace and bracket, so it is not valid JSON. It
    // survives a round trip only if export and restore carry it as raw text. Its key ends in the
    // tenant id, so a restore into another vault has to store it under that vault's own tenant for
    // shopState() to find it.
    QVERIFY(vault.writeSecureValue(QStringLiteral("layaway_plans_") + tenant,
                                   QStringLiteral("[{\"id\":\"lay-1\",\"note\":\"not parsed\"")));
}

// What a restore would change, in one comparable text.
QString shopState(VaultDatabase &vault)
{
    // The text follows the order of the vault's lists, so two equal states mean the same rows in
    // the same order. It holds no documents, prices or stock counts: a test that cares about those
    // has to compare them itself, as the sale, invoice and serial unit tests do.
    const QString tenant = vault.currentTenantId();
    QStringList parts;
    for (const InventoryCategory &c : vault.listInventoryCategories(tenant))
        parts << c.id + QLatin1Char('=') + c.name;
    for (const InventoryItem &i : vault.listInventoryItems(tenant, false))
        parts << i.id + QLatin1Char('=') + i.name + QLatin1Char('/') + QString::number(i.variants.size());
    for (const Customer &c : vault.listCustomers(tenant))
        parts << c.id + QLatin1Char('=') + c.name + c.phone;
    for (const ProductSerial &s : vault.listProductSerials(tenant, QString(), QString()))
        parts << s.serial_number + QLatin1Char('=') + s.status;
    parts << vault.readSecureValue(QStringLiteral("layaway_plans_") + tenant);
    return parts.join(QLatin1Char('|'));
}

// Opens a sealed file and parses its document. A file that does not open, bytes that are not JSON
// and JSON that is not an object all give the same empty object, and the error text is dropped, so
// a caller that must know the file opened has to look for a key or count rows.
QJsonObject openRoot(VaultDatabase &vault, const QByteArray &file, const QString &passphrase)
{
    QByteArray json;
    QString error;
    if (!backup::openDocument(file, passphrase, vault, &json, &error)) return {};
    return QJsonDocument::fromJson(json).object();
}

// A shop big enough that restoring it takes a while: a kill lands inside.
void seedManyCustomers(VaultDatabase &vault, int count)
{
    // The ids run from bulk-0 upward on each call, so a second call on the same vault names the
    // same customers again. After seedShop() the shop holds count + 1 customers.
    const QString tenant = vault.currentTenantId();
    for (int i = 0; i < count; ++i) {
        Customer c;
        c.id = QStringLiteral("bulk-%1").arg(i);
        c.tenant_id = tenant;
        c.name = QStringLiteral("Customer %1").arg(i);
        // The number is padded to eight digits, so i = 42 gives 0700000042. seedInvoices() builds
        // its phone numbers the same way from the same i; the two patterns must change together,
        // or its invoices no longer point at these customers.
        c.phone = QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0'));
        QVERIFY(vault.saveCustomer(c, false));
    }
}

// Invoices a minute apart, each of one line of the shop's phone and billed
// to the phone and name of a customer seedManyCustomers() makes.
void seedInvoices(VaultDatabase &vault, int count)
{
    // Needs seedShop() first, since each line refers to item-1, and needs at least as many
    // customers from seedManyCustomers() as there are invoices.
    const QString tenant = vault.currentTenantId();
    for (int i = 0; i < count; ++i) {
        FinancialDocument doc;
        doc.id = QStringLiteral("doc-%1").arg(i);
        doc.tenant_id = tenant;
        doc.doc_type = QStringLiteral("invoice");
        doc.doc_number = QStringLiteral("INV-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        doc.customer_phone = QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0'));
        doc.customer_name = QStringLiteral("Customer %1").arg(i);
        // The times differ by 60 seconds from one invoice to the next, so no two share one and
        // their order by time is fixed. For i = 61 this is 3660 seconds after nine, written as
        // 2026-03-01T10:01:00Z.
        doc.created_at = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(i * 60).toString(Qt::ISODate);
        DocumentLineItem line;
        line.item_id = QStringLiteral("item-1");
        line.name = QStringLiteral("Phone X");
        line.qty = 1;
        // The price tells the invoices apart: number i costs 1000 + i, so the last of 300 costs
        // 1299. The test that holds the vault during an export uses this to see which invoice the
        // file lists first.
        line.unit_price = 1000 + i;
        doc.line_items.append(line);
        doc.subtotal = doc.grand_total = line.unit_price;
        QVERIFY(vault.saveDocument(doc, false));
    }
}

// Joins a unit's fields into one text, so a failed comparison prints every field at once.
// tenant_id is left out because a restore into another vault gives the unit that vault's tenant;
// the test checks it on its own.
QString unitText(const ProductSerial &u)
{
    return QStringList{u.id, u.item_id, u.variant_id, u.item_name, u.serial_number, u.status,
                       QString::number(u.warranty_months), u.sold_doc_id, u.sold_doc_number, u.customer_name,
                       u.customer_phone, u.received_at, u.sold_at, u.warranty_expires_at}
        .join(QLatin1Char('|'));
}

// A file that cannot be opened gives empty bytes, the same as an empty file. Comparing the result
// with known non-empty bytes therefore also proves that the file is there.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Works on a copy, so the caller's bytes stay whole unless it assigns the result back. Only the
// lowest bit of one byte changes and the length stays the same: at index 3 the K of SDBKP01 (0x4B)
// becomes J (0x4A). The index must lie within the bytes.
QByteArray flipped(QByteArray bytes, qsizetype at)
{
    bytes[at] = char(bytes.at(at) ^ 0x01);
    return bytes;
}

// The scheduling class of each thread of this process, as the system keeps
// it (/proc/self/task/<thread>/stat, its 41st field).
std::vector<int> threadClasses()
{
    // The system keeps one folder per thread under this path. A thread that ends between the
    // listing and the read gives empty bytes, which split into one field and fail the size check
    // below, so it is left out instead of being counted with a wrong class.
    std::vector<int> classes;
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        // A thread's name stands in brackets and may itself hold spaces or brackets, so splitting
        // the whole line on spaces could shift the fields. Starting two characters after the last
        // closing bracket skips the bracket and the space after it.
        const QByteArray stat = readAll(QStringLiteral("/proc/self/task/%1/stat").arg(thread));
        // The fields from the third on follow the name's closing bracket.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // The list begins at the third field, so the 41st is at index 41 - 3 = 38, and more than
        // 38 entries are needed to read it.
        if (fields.size() > 38) classes.push_back(fields.at(38).toInt());
    }
    return classes;
}

// A backup export (snapshot and seal) on a worker thread that stops once its
// read has begun, at "Reading the business...", until the test lets it go on.
class ExportOnAWorker {
public:
    // The thread keeps this object's address and a reference to the vault, so both have to stay
    // where they are until it has ended; the passphrase is copied. The callback returns true at
    // each stage, so it can hold the export up but does not cancel it.
    ExportOnAWorker(VaultDatabase &vault, const QString &passphrase)
        : m_worker([this, &vault, passphrase] {
              const backup::GoOn goOn = [this](const QString &stage) {
                  // The text has to match the stage the export announces, letter for letter. If it
                  // did not match, the worker would run straight through, m_reading would stay
                  // false and waitUntilReading() would not return.
                  if (stage != QStringLiteral("Reading the business...")) return true;
                  std::unique_lock<std::mutex> hold(m_lock);
                  m_reading = true;
                  m_changed.notify_all();
                  // The wait gives up m_lock while it sleeps, which is what lets the test's thread
                  // see m_reading and call goOn(). If goOn() has already been called, the
                  // condition holds at once and the worker does not stop.
                  m_changed.wait(hold, [this] { return m_released; });
                  return true;
              };
              backup::BackupSnapshot snapshot;
              // Sealing starts only when the snapshot succeeded. Both steps write to the same
              // error text, so the test finds the reason there whichever of them failed.
              const bool ok = backup::snapshotBackup(vault, &snapshot, &error, goOn) &&
                              backup::sealBackup(snapshot, passphrase, &bytes, &error);
              // bytes and error were written without the lock. Setting m_finished under it
              // afterwards is what publishes them: a thread that has seen finishesWithin() return
              // true, or has called join(), sees their final values.
              std::lock_guard<std::mutex> hold(m_lock);
              exported = ok;
              m_finished = true;
              m_changed.notify_all();
          })
    {
    }
    // A failed check can leave a test while the worker is still held at its stage. Releasing it
    // first lets join() return; joining alone would wait forever, and destroying a thread that is
    // still joinable ends the whole process.
    ~ExportOnAWorker()
    {
        goOn();
        join();
    }
    void waitUntilReading()
    {
        // Returns once the worker stands inside the stage callback, or at once if it is already
        // there. The wait has no time limit, so it relies on the export reaching that stage.
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [this] { return m_reading; });
    }
    void goOn()
    {
        // m_released is not set back, so a second call, such as the one from the destructor after
        // a test has already made one, changes nothing.
        std::lock_guard<std::mutex> hold(m_lock);
        m_released = true;
        m_changed.notify_all();
    }
    // Bounded, so an export that waits fails the test instead of hanging it.
    bool finishesWithin(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // When the limit passes, wait_for returns the condition's value at that moment: false
        // means the export is still running. The worker is not stopped by this and still has to be
        // joined.
        return m_changed.wait_for(hold, limit, [this] { return m_finished; });
    }
    void join()
    {
        // Joining a thread twice throws. The check lets a test join early to read the results and
        // the destructor call this again.
        if (m_worker.joinable()) m_worker.join();
    }

    // These three are the worker's results. They belong to the worker until it has finished; a
    // test reads them after join().
    QByteArray bytes;
    QString error;
    bool exported = false;

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    // All three are read and written under m_lock and each goes from false to true once, so a
    // thread that comes late to a wait still finds what it waits for.
    bool m_reading = false, m_released = false, m_finished = false;
    std::thread m_worker; // last: it starts once the rest is in place
};

} // namespace

// Qt Test runs the private slots that take no arguments as tests, and a slot ending in _data fills
// the table for the test of the same name. textsAndNumbers() takes a bool, so it is not run by
// itself but called by two of the data slots. Tests that need a vault open their own, so no rows
// pass from one test to the next.
class TestBackupFile : public QObject {
    Q_OBJECT

private slots:
    void roundTripIntoAnotherBusiness_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<bool>("sameVault");
        QTest::addColumn<char>("mode");
        QTest::newRow("password, another PC") << kPassword << false << backup::kPassphraseMode;
        // An empty passphrase selects the vault's own key. Such a file opens only with the vault
        // that made it, which is why this row restores into the same vault;
        // damagedFilesAreRefused() covers the refusal by another one.
        QTest::newRow("vault key, this PC") << QString() << true << backup::kVaultKeyMode;
    }

    void roundTripIntoAnotherBusiness()
    {
        QFETCH(QString, passphrase);
        QFETCH(bool, sameVault);
        QFETCH(char, mode);
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        const QString before = shopState(*source);

        // Both outputs start with text in them. The export must replace the bytes, which the check
        // on the file's first letters would otherwise fail, and must leave the error as it was
        // when it succeeds.
        QByteArray bytes = "left over";
        QString error = QStringLiteral("untouched");
        QVERIFY(backup::exportBackup(*source, passphrase, &bytes, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(bytes.startsWith("SDBKP01"));
        // The magic fills bytes 0 to 6, so byte 7 is the mode, which says which of the two keys
        // sealed the file.
        QCOMPARE(bytes.at(7), mode);

        const QJsonObject root = openRoot(*source, bytes, passphrase);
        QCOMPARE(root.value(QStringLiteral("version")), QJsonValue(QStringLiteral("1.3")));
        QVERIFY(root.value(QStringLiteral("exported_at")).toString().endsWith(QLatin1Char('Z')));
        const QJsonObject serial = root.value(QStringLiteral("serial_units")).toArray().at(0).toObject();
        QCOMPARE(serial.value(QStringLiteral("serial_number")).toString(), QStringLiteral("SN-1"));
        QVERIFY(!root.value(QStringLiteral("inventory"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .contains(QStringLiteral("bin_location")));
        // These settings must not travel in a backup. The check covers the names at the top level
        // of the document, not values nested deeper in it.
        for (const char *secret : {"auth_token", "backup_passphrase", "tenant_config"})
            QVERIFY(!root.contains(QLatin1String(secret)));

        FreshVault<VaultDatabase> other;
        VaultDatabase *target = source.get();
        // The file sealed with the vault's key needs its own vault back, so that vault is emptied
        // instead of opening a second one. The stored collection gets a reset of its own besides
        // the table wipe, because shopState() reads it too.
        if (sameVault) {
            QVERIFY(source->wipeTenantTables(source->currentTenantId()));
            QVERIFY(source->writeSecureValue(QStringLiteral("layaway_plans_") + source->currentTenantId(),
                                             QStringLiteral("[]")));
        } else {
            QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
            target = other.get();
        }
        // Without this check, a wipe that did nothing would let the comparison after the restore
        // pass although nothing had been restored.
        QVERIFY(shopState(*target) != before);
        const backup::RestoreOutcome outcome = backup::importBackup(*target, bytes, passphrase);
        QVERIFY2(outcome.restored >= 3, qPrintable(outcome.error));
        QCOMPARE(shopState(*target), before);

        // Twice gives the same rows, no second serial unit.
        const backup::RestoreOutcome again = backup::importBackup(*target, bytes, passphrase);
        // The second restore finds its rows already there and still reports the same number, so
        // the count is of rows taken from the file, not of rows new to the vault.
        QCOMPARE(again.restored, outcome.restored);
        QCOMPARE(shopState(*target), before);
    }

    void theDocumentIsWrittenAsTheCompactWriterWritesIt()
    {
        // Made row by row as the business is read, yet byte for byte the text
        // the compact writer gives for the whole document: readers see the
        // same file they always did.
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        for (int i = 0; i < 3; ++i) {
            FinancialDocument doc;
            doc.id = QStringLiteral("doc-%1").arg(i);
            doc.tenant_id = source->currentTenantId();
            doc.doc_number = QStringLiteral("RCP-000%1").arg(i + 1);
            // The totals are 100.5, 201 and 301.5, so both whole and fractional amounts pass
            // through the writer.
            doc.grand_total = 100.5 * (i + 1);
            doc.created_at = QStringLiteral("2026-12-2%1T10:00:00Z").arg(i + 1);
            QVERIFY(source->saveDocument(doc, false));
        }
        QByteArray bytes;
        QVERIFY(backup::exportBackup(*source, QString(), &bytes));
        QByteArray json;
        QString error;
        QVERIFY2(backup::openDocument(bytes, QString(), *source, &json, &error), qPrintable(error));
        const QJsonDocument parsed = QJsonDocument::fromJson(json);
        QVERIFY(parsed.isObject());
        QCOMPARE(parsed.object().value(QStringLiteral("documents")).toArray().size(), 3);
        // Qt's JSON object keeps its keys sorted, so the bytes match only if the export wrote
        // every object's keys in sorted order, without spaces and with the same spelling of
        // numbers and escapes. The row count above shows that the parser really saw the documents.
        QCOMPARE(parsed.toJson(QJsonDocument::Compact), json);
    }

    // Texts and numbers the compact writer treats each its own way.
    static void textsAndNumbers(bool anyNumber)
    {
        // Both callers get the first seven rows. The rows after the early return are added only
        // for the test that works on records in memory; the other caller saves the number as a
        // unit price on hundreds of invoices, where such values have no place.
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("plain") << QStringLiteral("Amina Otieno") << 12.5;
        QTest::newRow("quotes, backslash, slash") << QStringLiteral("a \"b\" \\ c/d") << 0.1;
        // Line feed, tab and carriage return have short escapes in JSON, while 0x01 and 0x1F have
        // to be written as four hex digits, so this one text takes both paths.
        QTest::newRow("control characters") << QStringLiteral("line\nnext\ttab\r\x01\x1f end") << 1e11;
        QTest::newRow("accents and signs") << QStringLiteral("b\u00e4ckup \u20ac \u00f1") << 1.0 / 3;
        QTest::newRow("outside the basic plane") << QStringLiteral("cake \U0001F382") << 333333333333.33;
        // Half of a surrogate pair has no valid UTF-8 form, so the writer under test has to
        // replace it just as Qt's does. It is built from a QChar because a string literal may not
        // hold one.
        QTest::newRow("lone surrogate") << (QString(QChar(0xD800)) + QStringLiteral("x")) << 1e-7;
        QTest::newRow("empty, zero") << QString() << 0.0;
        if (!anyNumber) return;
        QTest::newRow("whole, past 2^50") << QStringLiteral("a") << 1e15;
        QTest::newRow("2^53") << QStringLiteral("b") << 9007199254740992.0;
        // Above 2^53 = 9007199254740992 a double can no longer hold every whole number; the next
        // one it can hold is this, two higher. The two rows stand on either side of that step.
        QTest::newRow("past 2^53") << QStringLiteral("c") << 9007199254740994.0;
        QTest::newRow("past the whole numbers") << QStringLiteral("d") << 1e21;
        QTest::newRow("negative zero") << QStringLiteral("e") << -0.0;
        QTest::newRow("negative, small") << QStringLiteral("f") << -1e-7;
        // JSON has no spelling for this or for infinity; Qt's writer puts null in their place, and
        // the record's text has to do the same.
        QTest::newRow("not a number") << QStringLiteral("g") << std::nan("");
        QTest::newRow("infinite") << QStringLiteral("h") << -std::numeric_limits<double>::infinity();
    }

    void aRecordsTextIsWhatTheCompactWriterGives_data() { textsAndNumbers(true); }

    void aRecordsTextIsWhatTheCompactWriterGives()
    {
        // The text made straight from a record's fields against the text of
        // its JSON object: every key, the derived ones and the renamed ones.
        QFETCH(QString, text);
        QFETCH(double, number);
        DocumentLineItem line;
        line.item_id = QStringLiteral("item-1");
        line.name = text;
        line.qty = number;
        line.unit_price = number;
        line.discount_percent = 5;
        line.tax_rate = 16;
        line.serial_numbers = {QStringLiteral("SN-1"), text};
        line.warranty_months = 12;
        FinancialDocument doc;
        doc.id = QStringLiteral("doc-1");
        doc.notes = text;
        doc.grand_total = number;
        doc.is_synced = true;
        doc.metadata = QStringLiteral("{\"amount_paid\":1}");
        // The second line item is left at its defaults, so the text of empty strings, zeros and an
        // empty list of serial numbers is compared as well.
        doc.line_items = {line, DocumentLineItem{}};

        QJsonObject object = FinancialDocument::toJson(doc);
        object.remove(QStringLiteral("updated_at"));
        // take() removes the value under the old name and hands it over for the new one. The
        // object sorts its keys again, so the record's writer has to place metadata_json where the
        // new name sorts. These two edits mirror the arguments given to appendRecord() and must
        // change with them.
        object.insert(QStringLiteral("metadata_json"), object.take(QStringLiteral("metadata")));
        // appendRecord() adds one object and no separators, so the test writes the brackets and
        // the comma itself. The result is an array of the document and the line, the same shape as
        // the QJsonArray it is compared with.
        QByteArray made = "[";
        backup::rowtext::appendRecord(made, doc, {"updated_at"}, {{"metadata", "metadata_json"}});
        made += ',';
        backup::rowtext::appendRecord(made, line);
        made += ']';
        QCOMPARE(made, QJsonDocument(QJsonArray{object, DocumentLineItem::toJson(line)}).toJson(QJsonDocument::Compact));
    }

    void fractionsAreWrittenAsTheCompactWriterWritesThem()
    {
        // Amounts, rates and shares of every size, and doubles of any bits.
        QRandomGenerator random(20261230);
        // Values picked by hand come first. 4503599627370495.5 is half below 2^52, the last place
        // where a double can still hold a fraction of one half; 1e-5 and -1e-300 are small enough
        // to bring in exponents.
        QList<double> numbers{0.0001, 0.00012345, 1e-5, 0.1, 2.675, 4503599627370495.5, -1e-300, 123456789.125};
        for (int i = 0; i < 20000; ++i) {
            // The first kind is an amount in cents, up to 999999999999.99. The second is a power
            // of ten between -12 and just under 16 divided by three, so its decimals do not end
            // and the shortest exact spelling has to be found.
            numbers << double(random.bounded(quint64(100000000000000))) / 100.0
                    << std::pow(10.0, random.bounded(28.0) - 12.0) / 3.0;
            // The bits are copied with memcpy because reading them through a cast pointer is
            // undefined in C++. About one pattern in 2048 has an exponent of all ones, so some of
            // the 20000 are infinite or not a number, and the writer must handle those too.
            const quint64 bits = random.generate64();
            double any = 0;
            std::memcpy(&any, &bits, sizeof any);
            numbers << any;
        }
        QByteArray made = "[";
        QJsonArray array;
        for (const double d : std::as_const(numbers)) {
            // More than the opening bracket in the text means a number came before, so a comma is
            // due.
            if (made.size() > 1) made += ',';
            backup::rowtext::appendNumber(made, d);
            array.append(d);
        }
        made += ']';
        QCOMPARE(made, QJsonDocument(array).toJson(QJsonDocument::Compact));
    }

    void everyDocumentRowIsTheRecordsOwnJson_data() { textsAndNumbers(false); }

    void everyDocumentRowIsTheRecordsOwnJson()
    {
        // The documents are written as text straight from their fields, more
        // than one batch of them beside the reading: each row must be what
        // the record's own writer gives, with the file's keys, and come back
        // the same from a restore.
        QFETCH(QString, text);
        QFETCH(double, number);
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        const QString tenant = source->currentTenantId();
        constexpr int kDocuments = 300;
        for (int i = 0; i < kDocuments; ++i) {
            FinancialDocument doc;
            doc.id = QStringLiteral("doc-%1").arg(i, 3, 10, QLatin1Char('0'));
            doc.tenant_id = tenant;
            doc.doc_type = QStringLiteral("invoice");
            doc.doc_number = QStringLiteral("INV-%1").arg(i + 1);
            // A customer of its own each: three hundred of the largest
            // invoices on one account would pass the largest balance kept.
            doc.customer_name = text + QString::number(i);
            doc.notes = text + QString::number(i);
            doc.metadata = QStringLiteral("{\"amount_paid\":%1}").arg(i);
            // The minute repeats after 60 documents, so five of the 300 share each time. The rows
            // are compared by position below, so the export and the restored vault must both put
            // documents of equal time in the order listDocuments() gives.
            doc.created_at = QStringLiteral("2026-12-20T10:%1:00Z").arg(i % 60, 2, 10, QLatin1Char('0'));
            DocumentLineItem line;
            line.item_id = QStringLiteral("item-1");
            line.name = text;
            line.qty = 1 + i % 3;
            line.unit_price = number;
            line.discount_percent = 5;
            line.tax_rate = 16;
            line.serial_numbers = {QStringLiteral("SN-%1").arg(i), text};
            // Documents with an even number get 0 months and the others 12, so both values appear
            // in the file.
            line.warranty_months = i % 2 * 12;
            doc.line_items = {line, DocumentLineItem{}};
            doc.subtotal = doc.grand_total = std::fabs(number) * line.qty;
            QString refused;
            QVERIFY2(source->saveDocument(doc, false, &refused), qPrintable(refused));
        }
        QByteArray bytes;
        QString error;
        QVERIFY2(backup::exportBackup(*source, kPassword, &bytes, &error), qPrintable(error));
        QByteArray json;
        QVERIFY2(backup::openDocument(bytes, kPassword, *source, &json, &error), qPrintable(error));
        const QJsonDocument parsed = QJsonDocument::fromJson(json);
        QCOMPARE(parsed.toJson(QJsonDocument::Compact), json);

        const QJsonArray rows = parsed.object().value(QStringLiteral("documents")).toArray();
        const std::vector<FinancialDocument> listed = source->listDocuments(tenant, QString());
        QCOMPARE(rows.size(), qsizetype(listed.size()));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // The expected row is the record's own JSON with the file's differences applied: two
            // keys left out and one renamed. Unlike the in-memory test above, is_synced goes as
            // well, since the file does not carry it.
            QJsonObject expected = FinancialDocument::toJson(listed[std::size_t(i)]);
            expected.remove(QStringLiteral("updated_at"));
            expected.remove(QStringLiteral("is_synced"));
            expected.insert(QStringLiteral("metadata_json"), expected.take(QStringLiteral("metadata")));
            const QByteArray want = QJsonDocument(expected).toJson(QJsonDocument::Compact);
            QCOMPARE(QJsonDocument(rows.at(i).toObject()).toJson(QJsonDocument::Compact), want);
            // The comparison above works on a parsed row, which would hide another spelling of the
            // same value. Looking for the bytes in the raw document shows that the row was written
            // that way.
            QVERIFY2(json.contains(want), qPrintable(listed[std::size_t(i)].id));
        }

        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        const backup::RestoreOutcome outcome = backup::importBackup(*other, bytes, kPassword);
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        const std::vector<FinancialDocument> restored = other->listDocuments(other->currentTenantId(), QString());
        QCOMPARE(restored.size(), listed.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            // Documents are matched by position, so a restore that brought back every row in
            // another order would fail here too.
            QCOMPARE(restored[i].id, listed[i].id);
            QCOMPARE(restored[i].customer_name, listed[i].customer_name);
            QCOMPARE(restored[i].notes, listed[i].notes);
            QCOMPARE(restored[i].line_items, listed[i].line_items);
        }
    }

    void sealsDifferEachTime()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QByteArray a = backup::sealDocument("{}", QString(), *fresh);
        const QByteArray b = backup::sealDocument("{}", QString(), *fresh);
        QVERIFY(!a.isEmpty());
        // Two seals of one document under one key must differ, so each has to draw fresh random
        // bytes. A sealer that reused them would give equal files here.
        QVERIFY(a != b);
        QCOMPARE(openRoot(*fresh, a, QString()), openRoot(*fresh, b, QString()));
    }

    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("message");
        const QString format = QString::fromLatin1(backup::kInvalidFormat);
        const QString seal = QString::fromLatin1(backup::kOpenFailed);
        QTest::newRow("empty") << "empty" << kPassword << format;
        // The file is cut to eight bytes, the magic and the mode, with nothing behind them. The
        // first bytes are right, so only a check of the length can give the format message.
        QTest::newRow("eight bytes") << "short" << kPassword << format;
        QTest::newRow("wrong magic") << "magic" << kPassword << format;
        // The file is untouched and sealed with a password, but none is given. This has a message
        // of its own, so the owner is asked for the password and not told that the file is
        // damaged.
        QTest::newRow("blank passphrase")
            << "none" << QString() << QString::fromLatin1(backup::kPassphraseRequired);
        QTest::newRow("wrong passphrase") << "none" << QStringLiteral("shop b\u00e4ckup") << seal;
        // The mode byte is changed while the magic stays intact, so the file passes as a backup
        // and the refusal comes as a failure to open the seal.
        QTest::newRow("mode byte") << "mode" << kPassword << seal;
        QTest::newRow("salt") << "salt" << kPassword << seal;
        QTest::newRow("iv") << "iv" << kPassword << seal;
        QTest::newRow("ciphertext") << "ciphertext" << kPassword << seal;
        QTest::newRow("tag") << "tag" << kPassword << seal;
        QTest::newRow("cut tag") << "cut" << kPassword << seal;
        QTest::newRow("another vault's key") << "foreign" << QString() << seal;
        // The file names the vault key as its mode, so a password given with it does not help and
        // must not change the message.
        QTest::newRow("another vault's key, password given") << "foreign" << kPassword << seal;
    }

    void damagedFilesAreRefused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, passphrase);
        QFETCH(QString, message);
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        // The target is a second, empty vault, so a single category, product or customer that
        // slipped in from the damaged file would change its state.
        FreshVault<VaultDatabase> target;
        QVERIFY2(target.open().isEmpty(), qPrintable(target.lastError));
        const QString before = shopState(*target);

        QByteArray bytes;
        QVERIFY(backup::exportBackup(*source, damage == QLatin1String("foreign") ? QString() : kPassword,
                                     &bytes));
        // The offsets follow the file's layout: magic 0 to 6, mode 7, salt 8 to 23, iv 24 to 35,
        // then ciphertext, then a tag of 16 bytes. The two fixed parts take 36 + 16 = 52 bytes, so
        // a file of 1052 has 1000 of ciphertext and the byte changed in its middle is 536. The
        // names none and foreign match no branch and leave the bytes alone.
        const qsizetype n = bytes.size();
        if (damage == QLatin1String("empty"))
            bytes.clear();
        else if (damage == QLatin1String("short"))
            bytes.truncate(8);
        else if (damage == QLatin1String("magic"))
            bytes = flipped(bytes, 3);
        else if (damage == QLatin1String("mode"))
            bytes = flipped(bytes, 7);
        else if (damage == QLatin1String("salt"))
            bytes = flipped(bytes, 8 + 5);
        else if (damage == QLatin1String("iv"))
            bytes = flipped(bytes, 24 + 3);
        else if (damage == QLatin1String("ciphertext"))
            bytes = flipped(bytes, 36 + (n - 52) / 2);
        else if (damage == QLatin1String("tag"))
            bytes = flipped(bytes, n - 1);
        else if (damage == QLatin1String("cut"))
            bytes.chop(5);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The damaged bytes go through a real file, so reading it from disk is tested together
        // with the refusal, which importBackup() alone would not do.
        const backup::RestoreOutcome outcome = backup::restoreBackupFile(*target, path, passphrase);
        QCOMPARE(outcome.restored, -1);
        QCOMPARE(outcome.error, message);
        QCOMPARE(shopState(*target), before);
    }

    void missingFileIsNamed()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // The folder does not exist, so the file cannot be opened whichever user runs the test.
        const QString path = QStringLiteral("/nonexistent/shop.bkp");
        QCOMPARE(backup::restoreBackupFile(*fresh, path, QString()).error,
                 QStringLiteral("Cannot open backup file: /nonexistent/shop.bkp"));
    }

    void contentThatIsNotABusinessIsAnError_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("not json") << QByteArray("hello");
    }

    void contentThatIsNotABusinessIsAnError()
    {
        QFETCH(QByteArray, json);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // The content is sealed correctly with the vault's own key, so the seal opens and only the
        // step that parses the document can refuse it. The array shows that valid JSON is not
        // enough: the top level has to be an object.
        const backup::RestoreOutcome outcome =
            backup::importBackup(*fresh, backup::sealDocument(json, QString(), *fresh), QString());
        QCOMPARE(outcome.restored, -1);
        QVERIFY(outcome.error.contains(QStringLiteral("not a JSON object")));
    }

    void aRefusedRowRollsBackTheWholeRestore()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString before = shopState(*fresh);
        // A category, a product and a collection that would go in, then a
        // journal entry of one line, which the ledger refuses.
        const QByteArray json = "{\"categories\":[{\"id\":\"cat-9\",\"name\":\"Snacks\"}],"
                                "\"inventory\":[{\"id\":\"item-9\",\"name\":\"Crisps\"}],"
                                "\"journal_entries\":[{\"id\":\"je-9\",\"entry_number\":\"JRN-9\","
                                "\"lines\":[{\"account_code\":\"1000\",\"debit\":50}]}],"
                                "\"layaway_plans_raw\":\"[{\\\"id\\\":\\\"lay-9\\\"}]\"}";
        const backup::RestoreOutcome outcome =
            backup::importBackup(*fresh, backup::sealDocument(json, QString(), *fresh), QString());
        QCOMPARE(outcome.restored, -1);
        // Only the beginning of the message is compared, so the restore may add more after the
        // reason. The beginning has to name the entry and pass on the ledger's own words.
        QVERIFY2(outcome.error.startsWith(QStringLiteral("The journal entry \"JRN-9\" could not be restored: "
                                                         "A journal entry needs at least two lines.")),
                 qPrintable(outcome.error));
        // The state covers categories, products and the stored collection, the three things in the
        // file that would have been accepted. If each section were saved by itself, some of them
        // would show up here.
        QCOMPARE(shopState(*fresh), before);
    }

    void aFailedWriteRollsBackTheWholeRestore()
    {
        // SQLite ties a connection to its file layer when the database is opened, so the faulty
        // layer is installed before the vault is opened.
        FaultVfs &vfs = FaultVfs::install();
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        QByteArray bytes;
        QVERIFY(backup::exportBackup(*fresh, QString(), &bytes));
        const QString full = shopState(*fresh);
        QVERIFY(fresh->wipeTenantTables(fresh->currentTenantId()));
        QVERIFY(fresh->writeSecureValue(QStringLiteral("layaway_plans_") + fresh->currentTenantId(),
                                        QStringLiteral("[]")));
        const QString emptied = shopState(*fresh);

        // Every write of the restore in turn fails: each leaves the shop as it was.
        int failures = 0;
        // Round nth lets nth - 1 writes pass and fails the next with a full disk. If a restore
        // made 40 writes, rounds 1 to 40 would fail and round 41 would succeed and end the loop.
        // The upper limit keeps a restore that does not succeed from looping forever.
        for (int nth = 1; nth < 400; ++nth) {
            vfs.arm(FaultVfs::Write, nth, SQLITE_FULL);
            const backup::RestoreOutcome outcome = backup::importBackup(*fresh, bytes, QString());
            // Disarmed before the state is read, so a fault that is still waiting cannot hit the
            // test's own use of the vault.
            vfs.disarm();
            if (outcome.restored >= 0) break;
            ++failures;
            QVERIFY(!outcome.error.isEmpty());
            QCOMPARE(shopState(*fresh), emptied);
        }
        // At least one failure proves that the faults reached the restore. The comparison after it
        // needs the last round to have brought everything back, so a loop that ran out without a
        // success fails there.
        QVERIFY(failures > 0);
        QCOMPARE(shopState(*fresh), full);
    }

    void rowsOfAnotherBusinessAreLeftAlone()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        QByteArray bytes;
        QVERIFY(backup::exportBackup(*fresh, QString(), &bytes));
        const QString first = fresh->currentTenantId();
        // Rewriting the stored configuration changes the tenant the vault works as, while the
        // first business's rows stay in the same tables under the same ids. That is what makes the
        // backup's ids collide.
        QVERIFY(fresh->writeSecureValue(QStringLiteral("tenant_config"),
                                        QStringLiteral("{\"id\":\"shop-two\"}")));
        QCOMPARE(fresh->currentTenantId(), QStringLiteral("shop-two"));

        const backup::RestoreOutcome outcome = backup::importBackup(*fresh, bytes, QString());
        // Zero is not the -1 of a refused restore: the file was read and handled, but each of its
        // rows belongs to the other business, so none was taken. The names of the rows passed over
        // come back in leftAlone.
        QCOMPARE(outcome.restored, 0);
        QVERIFY2(outcome.leftAlone.contains(QStringLiteral("customer \"Amina Otieno\"")),
                 qPrintable(outcome.leftAlone.join(QLatin1Char(';'))));
        QVERIFY(fresh->listCustomers(QStringLiteral("shop-two")).empty());
        // Read as the first business, which the vault still holds.
        const AnotherBusiness firstBusiness(*fresh, first);
        QCOMPARE(fresh->listCustomers(first).size(), size_t(1));
    }

    void aBatchTakesItsOwnRowsAndLeavesAnotherBusinessesAlone()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        const QString first = fresh->currentTenantId();
        const std::vector<ProductSerial> units = fresh->listProductSerials(first, QString(), QString());
        QCOMPARE(units.size(), size_t(1));
        // Taken while the first business is still the current one, because shopState() reads
        // whichever tenant is current.
        const QString firstState = shopState(*fresh);
        QVERIFY(fresh->writeSecureValue(QStringLiteral("tenant_config"),
                                        QStringLiteral("{\"id\":\"shop-two\"}")));

        // The other business's customer and serial unit sit between rows of
        // this one's: those go in, theirs stay as they are and are named.
        QJsonArray customers;
        const auto customer = [](const QString &id, const QString &name, const QString &phone) {
            return QJsonObject{{QStringLiteral("id"), id},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("phone"), phone}};
        };
        customers << customer(QStringLiteral("own-1"), QStringLiteral("Baraka Mwangi"), QStringLiteral("0722000001"))
                  << customer(QStringLiteral("cust-1"), QStringLiteral("Taken Over"), QStringLiteral("0722000002"))
                  << customer(QStringLiteral("own-2"), QStringLiteral("Chebet Kiprop"), QStringLiteral("0722000003"));
        // The unit uses the real id of the first business's unit with another serial number, so an
        // overwrite would show as SN-TAKEN in that business's state at the end.
        const QJsonArray serials{QJsonObject{{QStringLiteral("id"), units.front().id},
                                             {QStringLiteral("item_id"), QStringLiteral("item-1")},
                                             {QStringLiteral("serial_number"), QStringLiteral("SN-TAKEN")}}};
        const QJsonObject root{{QStringLiteral("customers"), customers}, {QStringLiteral("serial_units"), serials}};
        const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);

        const backup::RestoreOutcome outcome =
            backup::importBackup(*fresh, backup::sealDocument(json, QString(), *fresh), QString());
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.restored, 2);
        // The names are those in the file, not those in the vault, and they come in the order the
        // rows were met, customers before serial units.
        QCOMPARE(outcome.leftAlone,
                 QStringList({QStringLiteral("customer \"Taken Over\""), QStringLiteral("serial unit \"SN-TAKEN\"")}));
        QStringList own;
        for (const Customer &c : fresh->listCustomers(QStringLiteral("shop-two")))
            own << c.id + QLatin1Char('=') + c.name;
        // Sorted because the order of the vault's list is not what is being tested.
        own.sort();
        QCOMPARE(own, QStringList({QStringLiteral("own-1=Baraka Mwangi"), QStringLiteral("own-2=Chebet Kiprop")}));
        QVERIFY(fresh->listProductSerials(QStringLiteral("shop-two"), QString(), QString()).empty());
        // Switches back to the first business, so that shopState() reads the same tenant as it did
        // at the start and the two texts can be compared.
        QVERIFY(fresh->writeSecureValue(QStringLiteral("tenant_config"), QStringLiteral("{\"id\":\"") + first +
                                                                              QStringLiteral("\"}")));
        QCOMPARE(fresh->currentTenantId(), first);
        QCOMPARE(shopState(*fresh), firstState);
    }

    // Each step of the file write that can fail says which, with the path;
    // an earlier backup under the name stays as it was and no temporary
    // file is left. A folder that is not there yet is made.
    void writeFailuresSayWhichStep_data()
    {
        // @PATH@ stands for the full path, which is known only once the temporary folder has been
        // made; the test puts it in before comparing. An empty error means that the write has to
        // succeed.
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("error");
        QTest::newRow("a missing folder is made") << "new/deeper/shop.bkp" << "";
        QTest::newRow("the folder is a file") << "a-file/shop.bkp" << "Cannot open destination file for writing: @PATH@";
        QTest::newRow("the disk fills up") << "full/shop.bkp" << "Disk write failed while saving encrypted backup: @PATH@";
        QTest::newRow("the name is a folder") << "taken/shop.bkp" << "Failed to finalize backup file: @PATH@";
    }
    void writeFailuresSayWhichStep()
    {
        QFETCH(QString, where);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(where);
        const QString folder = QFileInfo(path).absolutePath();
        const QByteArray earlier("an earlier backup");
        QFile blocker(dir.filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder") > 0);
        blocker.close();
        if (where.startsWith(QLatin1String("full/"))) {
            QVERIFY(QDir().mkpath(folder));
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(earlier) == earlier.size());
        }
        if (where.startsWith(QLatin1String("taken/"))) {
            // A folder, with something in it, holds the backup's name.
            QVERIFY(QDir().mkpath(path));
            QFile inside(QDir(path).filePath(QStringLiteral("keep.txt")));
            QVERIFY(inside.open(QIODevice::WriteOnly) && inside.write(earlier) == earlier.size());
        }
        // 256 KiB is four times the limit set for the full disk row, so the write cannot fit under
        // it.
        const QByteArray bytes(256 * 1024, 'b');
        QString why;
        bool written = false;
        if (where.startsWith(QLatin1String("full/"))) {
            // No file of this process may grow past 64 KiB while the backup
            // is written: the disk is full for it.
            rlimit was{};
            QCOMPARE(getrlimit(RLIMIT_FSIZE, &was), 0);
            rlimit tight = was;
            tight.rlim_cur = 64 * 1024;
            // Passing the file size limit raises SIGXFSZ, which ends the process by default.
            // Ignored, it lets the write itself fail with an error the backup code can report. It
            // has to be ignored before the limit is lowered.
            const auto previous = std::signal(SIGXFSZ, SIG_IGN);
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
            written = backup::writeBackupBytes(path, bytes, &why);
            // The limit and the signal are put back before any check that could leave the
            // function, so a failure cannot carry the limit into later tests. Only the soft limit
            // was lowered, and a process may raise that again without special rights.
            setrlimit(RLIMIT_FSIZE, &was);
            std::signal(SIGXFSZ, previous);
        } else {
            written = backup::writeBackupBytes(path, bytes, &why);
        }
        QCOMPARE(why, QString(error).replace(QLatin1String("@PATH@"), path));
        QCOMPARE(written, error.isEmpty());
        if (written) QCOMPARE(readAll(path), bytes);
        if (where.startsWith(QLatin1String("full/"))) QCOMPARE(readAll(path), earlier);
        if (where.startsWith(QLatin1String("taken/")))
            QCOMPARE(readAll(QDir(path).filePath(QStringLiteral("keep.txt"))), earlier);
        // This holds for every row, the successful one included: the writer's temporary file
        // carries the backup's name with .tmp added and has to be renamed or removed in the end.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".tmp")));
    }

    // The export the owner names writes into a folder that is not there yet.
    void anExportMakesItsFolder()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        QTemporaryDir dir;
        // Two folder levels are missing, and one has a space in its name, so making only the last
        // folder would not be enough.
        const QString path = dir.filePath(QStringLiteral("USB Stick/Backups/shop.bkp"));
        QString error;
        QVERIFY2(backup::writeBackupFile(*fresh, path, kPassword, &error), qPrintable(error));
        QJsonObject root = openRoot(*fresh, readAll(path), kPassword);
        QCOMPARE(root.value(QStringLiteral("inventory")).toArray().size(), 1);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("shop.bkp")});
    }

    void aFailedExportWritesNoFile()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        QString first;
        QVERIFY2(backup::writeBackupFile(*fresh, path, QString(), &first), qPrintable(first));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        file.close();

        // Closing the vault makes the export fail before there is anything to write. The good file
        // written above is still at the path, so a writer that opened its destination too early
        // would have emptied it.
        fresh->close();
        QString error;
        QVERIFY(!backup::writeBackupFile(*fresh, path, QString(), &error));
        QCOMPARE(error, QStringLiteral("The vault is not open."));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), good);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("shop.bkp")});
    }

    void soldSerialUnitsComeBackWithTheirSale()
    {
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        QByteArray bytes;
        QVERIFY(backup::exportBackup(*source, QString(), &bytes));
        QJsonObject root = openRoot(*source, bytes, QString());
        QJsonArray units = root.value(QStringLiteral("serial_units")).toArray();
        QCOMPARE(units.size(), 1);
        // The one unit as sold, and a sold unit of an older file that has no id.
        QJsonObject sold = units.at(0).toObject();
        // The file is made by editing a real export: its one unit is turned into a sold one and
        // the document is sealed again. The other keys of the unit keep the names and forms the
        // export gives them.
        sold.insert(QStringLiteral("status"), QStringLiteral("sold"));
        sold.insert(QStringLiteral("sold_doc_id"), QStringLiteral("doc-9"));
        sold.insert(QStringLiteral("sold_doc_number"), QStringLiteral("RCP-0009"));
        sold.insert(QStringLiteral("customer_name"), QStringLiteral("Amina Otieno"));
        sold.insert(QStringLiteral("customer_phone"), QStringLiteral("0712345678"));
        sold.insert(QStringLiteral("sold_at"), QStringLiteral("2026-06-01T10:00:00.000Z"));
        sold.insert(QStringLiteral("warranty_expires_at"), QStringLiteral("2027-06-01"));
        // Copied after the sale's fields are set, so the unit without an id carries the same sale
        // and differs only in its missing id and its serial number.
        QJsonObject older = sold;
        older.remove(QStringLiteral("id"));
        older.insert(QStringLiteral("serial_number"), QStringLiteral("SN-OLD"));
        units = {sold, older};
        root.insert(QStringLiteral("serial_units"), units);

        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        const QByteArray edited =
            backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), kPassword, *other);
        for (int round = 0; round < 2; ++round) { // twice: the same units, none twice
            const backup::RestoreOutcome outcome = backup::importBackup(*other, edited, kPassword);
            QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
            std::vector<ProductSerial> restored =
                other->listProductSerials(other->currentTenantId(), QString(), QString());
            // Two must remain after the second round as well. The unit without an id got one from
            // the first restore, so the second has to recognise it by something other than an id
            // from the file.
            QCOMPARE(restored.size(), size_t(2));
            // SN-1 sorts before SN-OLD because the digit 1 comes before the letter O, so index 0
            // is the unit with an id and index 1 the one without.
            std::sort(restored.begin(), restored.end(),
                      [](const ProductSerial &a, const ProductSerial &b) { return a.serial_number < b.serial_number; });
            ProductSerial expected = ProductSerial::fromJson(sold);
            QCOMPARE(unitText(restored.at(0)), unitText(expected));
            QCOMPARE(restored.at(0).tenant_id, other->currentTenantId());
            QCOMPARE(restored.at(1).serial_number, QStringLiteral("SN-OLD"));
            QCOMPARE(restored.at(1).status, QStringLiteral("sold"));
            QCOMPARE(restored.at(1).sold_doc_number, QStringLiteral("RCP-0009"));
            QVERIFY(!restored.at(1).id.isEmpty());
        }
        // The restore moves no stock: the product's count is the file's.
        QCOMPARE(other->listInventoryItems(other->currentTenantId(), false).at(0).stock_qty,
                 source->listInventoryItems(source->currentTenantId(), false).at(0).stock_qty);
    }

    void aReadFailingDuringTheExportWritesNoFile()
    {
        FaultVfs &vfs = FaultVfs::install();
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        // The extra customers spread the shop over more pages of the vault file, so the export
        // makes more reads for a fault to land on.
        seedManyCustomers(*fresh, 300);
        fresh->waitForBackgroundCheck(); // its own reads must not take the fault
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        QVERIFY(backup::writeBackupFile(*fresh, path, QString()));
        QByteArray good = readAll(path);

        // Each read of the export in turn fails: the file is then left as it
        // was; an export that succeeds holds the whole shop.
        int failures = 0;
        for (int nth = 1; nth < 5000; ++nth) {
            sqlite3_db_release_memory(fresh->connection()); // every page is read from the file again
            vfs.arm(FaultVfs::Read, nth, SQLITE_IOERR_READ);
            QString error;
            const bool written = backup::writeBackupFile(*fresh, path, QString(), &error);
            // Kept before disarming, since the answer is needed below and belongs to the armed
            // fault.
            const bool fired = vfs.fired();
            vfs.disarm();
            // There are three outcomes. A failed export has to be the fault's doing and leave the
            // old file. An export that succeeds although the fault fired has to be whole, and the
            // loop goes on. One that succeeds without a fault means nth is past its last read, and
            // the loop ends.
            if (!written) {
                QVERIFY(fired);
                ++failures;
                QVERIFY(!error.isEmpty());
                QCOMPARE(readAll(path), good);
                QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("shop.bkp")});
                continue;
            }
            // Each seal differs even for the same shop, so the bytes that later failures are
            // compared with have to be those of the newest successful file.
            good = readAll(path);
            const QJsonObject root = openRoot(*fresh, good, QString());
            QCOMPARE(root.value(QStringLiteral("customers")).toArray().size(), 301);
            QCOMPARE(root.value(QStringLiteral("inventory")).toArray().size(), 1);
            QCOMPARE(root.value(QStringLiteral("serial_units")).toArray().size(), 1);
            if (!fired) break; // past the export's last read
        }
        QVERIFY(failures > 0);
    }

    // The snapshot reads on a connection of its own, in one read transaction:
    // a sale rung up on the till's thread while it is open goes through at
    // once and is not in that backup, which restores to the shop as it was
    // when the snapshot began.
    void aSaleDuringTheSnapshotGoesOnAndStaysOut()
    {
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        const QString tenant = source->currentTenantId();
        InventoryItem tea;
        tea.id = QStringLiteral("tea");
        tea.tenant_id = tenant;
        tea.name = QStringLiteral("Tea 250g");
        tea.unit_price = 120;
        tea.stock_qty = 30;
        QVERIFY(source->saveInventoryItem(tea, false));
        // This state has no documents and no stock counts, so those are checked apart: the number
        // of documents is kept here, and the stock of tea, 30 before a sale of 2, is looked up in
        // the backup.
        const QString before = shopState(*source);
        const std::size_t documentsBefore = source->listDocuments(tenant, QString()).size();

        std::mutex lock;
        std::condition_variable changed;
        bool reading = false, sold = false, resumedBySale = false;
        backup::BackupSnapshot snapshot;
        QString error;
        bool snapshotted = false;
        // The worker uses this function's locals by reference, so it has to be joined before the
        // function is left. Until the join, results are kept in variables and not checked: a
        // QVERIFY that returned early would destroy a running thread and end the process.
        std::thread worker([&] {
            const backup::GoOn goOn = [&](const QString &stage) {
                if (stage != QStringLiteral("Reading the business...")) return true;
                std::unique_lock<std::mutex> held(lock);
                reading = true;
                changed.notify_all();
                // Bounded, so a sale that cannot go through fails the test
                // instead of hanging it.
                resumedBySale = changed.wait_for(held, std::chrono::seconds(30), [&] { return sold; });
                return true;
            };
            snapshotted = backup::snapshotBackup(*source, &snapshot, &error, goOn);
        });
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return reading; });
        }
        CartLine line;
        line.item = tea;
        line.qty = 2;
        FinancialDocument sale;
        sale.tenant_id = tenant;
        sale.payment_method = QStringLiteral("Cash");
        QString saleError;
        const bool rungUp = source->postTillSale(sale, {line}, &saleError);
        {
            // The flag is set under the lock the worker waits with. Without it the change could
            // fall between the worker's look at the flag and its sleep, and the wake-up would be
            // lost.
            std::lock_guard<std::mutex> held(lock);
            sold = true;
        }
        changed.notify_all();
        worker.join();
        QVERIFY2(rungUp, qPrintable(saleError));
        QVERIFY(resumedBySale);
        QVERIFY2(snapshotted, qPrintable(error));

        QCOMPARE(source->listDocuments(tenant, QString()).size(), documentsBefore + 1);
        QByteArray bytes;
        // Sealing happens after the sale is in the vault, yet the file must not show it: what the
        // backup holds was settled when the snapshot was taken.
        QVERIFY2(backup::sealBackup(snapshot, kPassword, &bytes, &error), qPrintable(error));
        const QJsonObject root = openRoot(*source, bytes, kPassword);
        const QJsonArray documents = root.value(QStringLiteral("documents")).toArray();
        QCOMPARE(std::size_t(documents.size()), documentsBefore);
        for (const QJsonValue &d : documents)
            QVERIFY(d.toObject().value(QStringLiteral("doc_number")).toString() != sale.doc_number);
        for (const QJsonValue &i : root.value(QStringLiteral("inventory")).toArray())
            if (i.toObject().value(QStringLiteral("id")).toString() == QStringLiteral("tea"))
                QCOMPARE(i.toObject().value(QStringLiteral("stock_qty")).toDouble(), 30.0);

        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        const backup::RestoreOutcome outcome = backup::importBackup(*other, bytes, kPassword);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        QCOMPARE(shopState(*other), before);
        QCOMPARE(other->listDocuments(other->currentTenantId(), QString()).size(), documentsBefore);
    }

    // An export beside the till (on a worker) reads, makes its text and
    // deflates on threads of the scheduler's idle class, so a sale rung up
    // meanwhile on the window's thread takes a core from them at once. The
    // worker that asked keeps its own class, and the file holds what the same
    // export on the window's thread holds; there, the export runs as it is.
    void anExportBesideTheTillGivesWayToIt()
    {
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        seedManyCustomers(*source, 40);
        seedInvoices(*source, 40);
        const QString documentsStage = QStringLiteral("Reading the documents...");
        // Runs the same two steps for both exports, so the only difference between them is the
        // thread that asks.
        const auto exportWith = [&](const backup::GoOn &goOn, QByteArray *bytes, QString *error) {
            backup::BackupSnapshot snapshot;
            return backup::snapshotBackup(*source, &snapshot, error, goOn) &&
                   backup::sealBackup(snapshot, kPassword, bytes, error);
        };

        int windowsClass = -1;
        QByteArray onTheWindow;
        QString error;
        QVERIFY2(exportWith(
                     [&](const QString &stage) {
                         // With 0 as its argument the call reports the calling thread. The stage
                         // callback runs on the thread that reads, so this is the class the
                         // reading itself has. The starting value -1 is no class, so a stage that
                         // was not announced fails the check below.
                         if (stage == documentsStage) windowsClass = sched_getscheduler(0);
                         return true;
                     },
                     &onTheWindow, &error),
                 qPrintable(error));
        QCOMPARE(windowsClass, SCHED_OTHER);

        int readersClass = -1, classBefore = -1, classAfter = -1;
        std::size_t idleThreads = 0;
        bool readElsewhere = false, exported = false;
        QByteArray beside;
        std::thread worker([&] {
            const std::thread::id asking = std::this_thread::get_id();
            classBefore = sched_getscheduler(0);
            exported = exportWith(
                [&](const QString &stage) {
                    if (stage != documentsStage) return true;
                    readersClass = sched_getscheduler(0);
                    readElsewhere = std::this_thread::get_id() != asking;
                    // Counted from inside the documents stage, while the export's threads are at
                    // work; after the export they would be gone.
                    const std::vector<int> classes = threadClasses();
                    idleThreads = std::size_t(std::count(classes.begin(), classes.end(), SCHED_IDLE));
                    return true;
                },
                &beside, &error);
            classAfter = sched_getscheduler(0);
        });
        worker.join();
        QVERIFY2(exported, qPrintable(error));
        QCOMPARE(readersClass, SCHED_IDLE);
        QVERIFY(readElsewhere);
        // The reading thread and the one deflating beside it.
        QVERIFY2(idleThreads >= 2, qPrintable(QString::number(idleThreads)));
        QCOMPARE(classBefore, SCHED_OTHER);
        // The class is read on the worker before and after the export. Lowering the worker itself
        // and not setting it back would show here, as its later work would then run at idle
        // priority.
        QCOMPARE(classAfter, classBefore);
        // None of them outlives the export.
        const std::vector<int> after = threadClasses();
        QCOMPARE(std::count(after.begin(), after.end(), SCHED_IDLE), std::ptrdiff_t(0));

        const QJsonObject expected = openRoot(*source, onTheWindow, kPassword);
        const QJsonObject root = openRoot(*source, beside, kPassword);
        QCOMPARE(root.value(QStringLiteral("documents")).toArray().size(), qsizetype(40));
        // The listed sections are compared and not the whole document, because exported_at differs
        // between two exports.
        for (const char *key : {"documents", "customers", "inventory", "serial_units", "layaway_plans_raw"})
            QCOMPARE(root.value(QLatin1String(key)), expected.value(QLatin1String(key)));
    }

    // Once it reads, the export takes nothing of the vault's own: with the
    // till's thread holding the vault's lock and its write transaction for
    // the whole export (a sale being written), the export still reads every
    // row, opens every sealed field and seals the file under the vault key
    // to its end. Bounded, so an export that waits for the vault fails the
    // test instead of hanging it.
    void anExportRunsToItsEndWhileTheTillHoldsTheVault()
    {
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        seedManyCustomers(*source, 300);
        seedInvoices(*source, 300);
        QByteArray plain;
        QString error;
        // This export with nothing in its way gives the rows the held one has to match. It uses
        // the vault key as well, so both files are opened the same way.
        QVERIFY2(backup::exportBackup(*source, QString(), &plain, &error), qPrintable(error));
        const QJsonObject expected = openRoot(*source, plain, QString());

        // Declared outside the block below. If a check in the block fails, the write scope is
        // destroyed first and frees the vault, and only then does this object's destructor release
        // the worker and join it.
        ExportOnAWorker exporting(*source, QString());
        bool finishedWhileHeld = false;
        {
            // The snapshot has to have begun before the till takes the vault, since the test is
            // about an export that is already reading. Taking the write scope first would block or
            // change its beginning.
            exporting.waitUntilReading();
            WriteScope till(*source);
            QVERIFY(till.began());
            // The new name is written but not committed while the export reads. The export has to
            // show the old name, which the comparison of the inventory below checks.
            SqlStatement write(till.connection(), "UPDATE inventory_items SET name = 'Phone Y' WHERE id = 'item-1';");
            QVERIFY(write.exec());
            exporting.goOn();
            // The answer is taken while the write scope is still open, as that is the whole point,
            // but it is checked only after the commit and the join, so that a timeout still lets
            // the worker finish.
            finishedWhileHeld = exporting.finishesWithin(std::chrono::seconds(60));
            QVERIFY(till.commit());
        }
        exporting.join();
        QVERIFY(finishedWhileHeld);
        QVERIFY2(exporting.exported, qPrintable(exporting.error));

        const QJsonObject root = openRoot(*source, exporting.bytes, QString());
        for (const char *key : {"documents", "customers", "inventory", "serial_units", "layaway_plans_raw"})
            QCOMPARE(root.value(QLatin1String(key)), expected.value(QLatin1String(key)));
        const QJsonArray documents = root.value(QStringLiteral("documents")).toArray();
        QCOMPARE(documents.size(), 300);
        // Invoice i costs 1000 + i, so 1299 is the last of the 300. The file lists the newest
        // document first.
        QCOMPARE(documents.at(0).toObject().value(QStringLiteral("line_items")).toArray().at(0).toObject()
                     .value(QStringLiteral("unit_price")).toDouble(), 1299.0);
    }

    // The rows the till wrote while an export read could not be copied into
    // the vault file then; the export copies them once it lets its snapshot
    // go, so the till's next sale does not.
    void theTillsWritesDuringAnExportReachTheFileWhenItEnds()
    {
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        const QString file = source->databasePath();

        ExportOnAWorker exporting(*source, kPassword);
        exporting.waitUntilReading();
        // These customers are saved on this thread while the worker holds its snapshot open.
        // SQLite cannot move the log past what an open reader may still need, so most of them
        // cannot have reached the vault file yet.
        seedManyCustomers(*source, 600);
        // Measured while the export still holds its snapshot. Measuring after goOn() could already
        // include the rows the export copies, and the growth would not be seen.
        const qint64 sizeWhileRead = QFileInfo(file).size();
        exporting.goOn();
        exporting.join();
        QVERIFY2(exporting.exported, qPrintable(exporting.error));
        // Nothing was committed since: only the export can have copied them.
        QVERIFY2(QFileInfo(file).size() > sizeWhileRead, "the rows written during the export stayed in the log");
        // The backup holds the one customer from seedShop(), the vault that one and the 600
        // others, so the rows copied into the file did not leak into the snapshot.
        QCOMPARE(openRoot(*source, exporting.bytes, kPassword).value(QStringLiteral("customers")).toArray().size(), qsizetype(1));
        QCOMPARE(source->listCustomers(source->currentTenantId()).size(), std::size_t(601));
    }

    void aCancelledExportKeepsTheOldFile_data()
    {
        // Each text has to match a stage that the export announces. With one that does not, the
        // callback would say yes to everything, the export would succeed and the test would fail
        // on that.
        QTest::addColumn<QString>("stage");
        QTest::newRow("while reading the tables") << QStringLiteral("Reading the business...");
        QTest::newRow("while reading the collections") << QStringLiteral("Reading the stored collections...");
        QTest::newRow("before the document") << QStringLiteral("Writing the backup document...");
        QTest::newRow("before sealing") << QStringLiteral("Compressing and sealing the backup...");
        QTest::newRow("before the file") << QStringLiteral("Saving the backup file...");
        QTest::newRow("written, before the rename") << QStringLiteral("Finishing the backup file...");
    }

    void aCancelledExportKeepsTheOldFile()
    {
        QFETCH(QString, stage);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        QVERIFY(backup::writeBackupFile(*fresh, path, QString()));
        const QByteArray good = readAll(path);

        backup::BackupSnapshot snapshot;
        // The callback says no at the chosen stage and yes at every other, so one run is stopped
        // at exactly one point.
        const backup::GoOn stopAt = [&stage](const QString &now) { return now != stage; };
        QByteArray bytes;
        QString error;
        // The three steps are joined so that the first refusal ends the export. The stages are
        // spread over them, so depending on the row the refusal comes from the snapshot, the
        // sealing or the file write.
        const bool ok = backup::snapshotBackup(*fresh, &snapshot, &error, stopAt) &&
                        backup::sealBackup(snapshot, kPassword, &bytes, &error, stopAt) &&
                        backup::writeBackupBytes(path, bytes, &error, stopAt);
        QVERIFY(!ok);
        QCOMPARE(error, QString::fromLatin1(backup::kCancelled));
        QCOMPARE(readAll(path), good);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("shop.bkp")});
    }

    void aRestoreCancelledWhileOpeningChangesNothing_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::newRow("before the key") << QStringLiteral("Opening the sealed backup...");
        QTest::newRow("before parsing") << QStringLiteral("Reading the backup document...");
        QTest::newRow("before the rows") << QStringLiteral("Restoring the records...");
    }

    void aRestoreCancelledWhileOpeningChangesNothing()
    {
        QFETCH(QString, stage);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        QByteArray bytes;
        QVERIFY(backup::exportBackup(*fresh, kPassword, &bytes));
        // With the tables emptied first, any row the cancelled opening brought in would change the
        // state compared at the end.
        QVERIFY(fresh->wipeTenantTables(fresh->currentTenantId()));
        const QString emptied = shopState(*fresh);
        QJsonObject root;
        QString error;
        QVERIFY(!backup::openBackup(*fresh, bytes, kPassword, &root, &error,
                                    [&stage](const QString &now) { return now != stage; }));
        QCOMPARE(error, QString::fromLatin1(backup::kCancelled));
        // A cancelled opening hands back no document, not even a partly read one, so a caller has
        // nothing it could restore by mistake.
        QVERIFY(root.isEmpty());
        QCOMPARE(shopState(*fresh), emptied);
    }

    void aChildKilledMidRestoreLeavesTheVaultAsBefore_data()
    {
        // The delays count from the child's first output. They are spread so that the kill lands
        // at different depths of the restore; where exactly depends on the machine, so the test
        // accepts both whole outcomes.
        QTest::addColumn<int>("delayMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("after 30 ms") << 30;
        QTest::newRow("after 120 ms") << 120;
        QTest::newRow("after 400 ms") << 400;
    }

    void aChildKilledMidRestoreLeavesTheVaultAsBefore()
    {
        QFETCH(int, delayMs);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        seedManyCustomers(*fresh, 3000);
        const QString full = shopState(*fresh);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        QVERIFY(backup::writeBackupFile(*fresh, path, QString()));
        QVERIFY(fresh->wipeTenantTables(fresh->currentTenantId()));
        QVERIFY(fresh->writeSecureValue(QStringLiteral("layaway_plans_") + fresh->currentTenantId(),
                                        QStringLiteral("[]")));
        const QString before = shopState(*fresh);
        // Closed before the child starts, so that the child is the only one with the vault open
        // and this process holds no lock or old snapshot of it.
        fresh->close();

        QProcess child;
        child.start(QStringLiteral(BACKUP_CRASH_CHILD), {QStringLiteral("restore"), fresh.folder(), path});
        QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
        QVERIFY(child.waitForReadyRead(30000)); // "restoring"
        QTest::qWait(delayMs);
        // On Unix this is a signal the child cannot catch, so none of its own code runs to roll
        // back or tidy up. What is left on disk is all the next opening has to work with.
        child.kill();
        QVERIFY(child.waitForFinished(5000));
        // The child's first word, restoring, does not contain restored, so this is true only when
        // the child reported the end.
        const bool finished = child.readAllStandardOutput().contains("restored");

        fresh.recreate();
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        QString detail;
        QVERIFY2(fresh->checkIntegrity(&detail), qPrintable(detail));
        // All of it or none of it: never a part.
        const QString after = shopState(*fresh);
        // A child that reported the end must have left everything. Without the report both states
        // are allowed, since the kill can fall after the commit but before the message is written.
        if (finished)
            QCOMPARE(after, full);
        else
            QVERIFY2(after == before || after == full, "a killed restore left a part of the backup");
    }

    void aChildKilledMidWriteLeavesAWholeFile()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        seedShop(*fresh);
        seedManyCustomers(*fresh, 1500);
        const QString full = shopState(*fresh);
        fresh->close();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shop.bkp"));
        // The generator gives waits from 5 to 199 milliseconds after the first whole file is
        // there, so the kill falls while the child writes the file again.
        QRandomGenerator rng(20261219); // fixed seed: the same kill moments every run
        for (int round = 0; round < 4; ++round) {
            QProcess child;
            child.start(QStringLiteral(BACKUP_CRASH_CHILD), {QStringLiteral("write"), fresh.folder(), path});
            QVERIFY2(child.waitForStarted(5000), qPrintable(child.errorString()));
            QVERIFY(child.waitForReadyRead(60000)); // one whole file is there
            QTest::qWait(int(rng.bounded(5, 200)));
            child.kill();
            QVERIFY(child.waitForFinished(5000));

            // The file at the path is always a whole backup, the last one or the one before.
            const QByteArray bytes = readAll(path);
            QVERIFY(bytes.startsWith("SDBKP01"));
            fresh.recreate();
            QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
            // The shop is emptied before each import, so the full state can only come from the
            // file the killed child left.
            QVERIFY(fresh->wipeTenantTables(fresh->currentTenantId()));
            const backup::RestoreOutcome outcome = backup::importBackup(*fresh, bytes, QString());
            QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
            QCOMPARE(shopState(*fresh), full);
            // Closed again so that the next round's child can open the vault by itself.
            fresh->close();
        }
    }

    // A business bigger than the pieces the export reads, turns into text and
    // deflates at a time: an outside reader finds every document once, in
    // the order the vault lists them, with its lines, and a restore brings
    // back the same.
    void aLargeBusinessComesOutWholeAndInOrder()
    {
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) QSKIP("python3 is not installed");
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        const QString tenant = source->currentTenantId();
        // With 1100 documents of 1500 characters, the notes alone come to 1.65 million characters.
        const QString filler = QString(1500, QLatin1Char('n'));
        auto *random = QRandomGenerator::global();
        for (int i = 0; i < 1100; ++i) {
            FinancialDocument doc;
            doc.id = QStringLiteral("doc-%1").arg(i);
            doc.tenant_id = tenant;
            doc.doc_type = QStringLiteral("receipt");
            doc.status = QStringLiteral("paid");
            doc.doc_number = QStringLiteral("RCP-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            // Not in the order written: the file lists them as the vault does.
            doc.created_at = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC)
                                 .addSecs(qint64(random->bounded(300 * 24 * 3600)))
                                 .toString(Qt::ISODate);
            // The number at the end keeps the notes of two documents from being equal.
            doc.notes = filler + QString::number(i);
            DocumentLineItem line;
            line.item_id = QStringLiteral("item-1");
            line.name = QStringLiteral("Phone X");
            line.qty = 1 + i % 3;
            line.unit_price = 100 + i;
            doc.line_items.append(line);
            doc.subtotal = doc.grand_total = line.qty * line.unit_price;
            QVERIFY(source->saveDocument(doc, false));
        }
        QStringList listed;
        for (const FinancialDocument &d : source->listDocuments(tenant, QString()))
            listed << d.id + QLatin1Char(' ') + d.doc_number + QLatin1Char(' ') +
                          QString::number(d.line_items.value(0).unit_price);
        QByteArray bytes;
        QString error;
        QVERIFY2(backup::exportBackup(*source, kPassword, &bytes, &error), qPrintable(error));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.bkp"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        // The script opens the file from its layout alone: salt at 8, iv at 24, sealed part from
        // 36. The key is 32 bytes from PBKDF2 with SHA-256 and 210000 rounds, the cipher AES-GCM
        // with the seven magic bytes as associated data. The plaintext is a big-endian length of
        // four bytes and a zlib stream. A change to any of these in the sealer breaks this reader
        // and with it every existing file.
        const QString script = QStringLiteral(
            "import json, struct, sys, zlib\n"
            "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
            "from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC\n"
            "from cryptography.hazmat.primitives import hashes\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "salt, iv, sealed = data[8:24], data[24:36], data[36:]\n"
            "key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=210000)"
            ".derive(sys.argv[2].encode('utf-8'))\n"
            "plain = AESGCM(key).decrypt(iv, sealed, b'SDBKP01')\n"
            "text = zlib.decompress(plain[4:])\n"
            "assert len(text) == struct.unpack('>I', plain[:4])[0]\n"
            "for d in json.loads(text)['documents']:\n"
            "    print(d['id'], d['doc_number'], '%g' % d['line_items'][0]['unit_price'])\n");
        QProcess py;
        // The arguments go to the process directly and not through a shell, so the spaces around
        // the password arrive as they are.
        py.start(python, {QStringLiteral("-c"), script, path, kPassword});
        QVERIFY(py.waitForFinished(120000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        const QStringList read =
            QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Both sides print a price with at most six significant digits, enough for the largest
        // here, 1199. Equal lists mean that no document is missing, doubled or out of place where
        // the export joined its pieces.
        QCOMPARE(read, listed);

        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        const backup::RestoreOutcome outcome = backup::importBackup(*other, bytes, kPassword);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        QStringList restored;
        for (const FinancialDocument &d : other->listDocuments(other->currentTenantId(), QString()))
            restored << d.id + QLatin1Char(' ') + d.doc_number + QLatin1Char(' ') +
                            QString::number(d.line_items.value(0).unit_price);
        QCOMPARE(restored, listed);
    }

    // The export deflates at zlib's best: an outside reader finds the
    // stream's header naming the slowest class of levels, and the stream as
    // small as zlib's own at level 9 makes of the same text, well under what
    // level 1 makes of it.
    void anExportIsDeflatedAtZlibsBest()
    {
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) QSKIP("python3 is not installed");
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        // Several of the deflater's blocks of notes in a shop's words, in an
        // order no two documents share: text where the levels differ.
        const QStringList words = {QStringLiteral("cement"), QStringLiteral("bags"),   QStringLiteral("delivered"),
                                   QStringLiteral("Kisumu"), QStringLiteral("paid"),   QStringLiteral("balance"),
                                   QStringLiteral("M-Pesa"), QStringLiteral("iron"),   QStringLiteral("sheets"),
                                   QStringLiteral("gauge"),  QStringLiteral("nails"),  QStringLiteral("timber"),
                                   QStringLiteral("Nakuru"), QStringLiteral("credit"), QStringLiteral("returned"),
                                   QStringLiteral("paint"),  QStringLiteral("litres"), QStringLiteral("site")};
        // A fixed seed gives the same notes on each run, so the sizes measured below do not drift
        // from run to run.
        QRandomGenerator random(149);
        const QString tenant = source->currentTenantId();
        // One scope around all 1600 saves makes them a single transaction. It has to be committed
        // before the export, which reads on a connection of its own and would not see rows still
        // open here.
        WriteScope scope(*source);
        QVERIFY(scope.began());
        for (int i = 0; i < 1600; ++i) {
            FinancialDocument doc;
            doc.id = QStringLiteral("doc-%1").arg(i);
            doc.tenant_id = tenant;
            doc.doc_type = QStringLiteral("invoice");
            doc.doc_number = QStringLiteral("INV-%1").arg(i + 1, 5, 10, QLatin1Char('0'));
            QStringList note;
            // Eighteen words with a number from 0 to 99 give 1800 different pieces, enough
            // repetition for matches and enough variety that a deeper search finds better ones.
            for (int w = 0; w < 300; ++w)
                note << words.at(int(random.bounded(words.size()))) + QString::number(random.bounded(100));
            doc.notes = note.join(QLatin1Char(' '));
            doc.grand_total = 100 + i;
            QVERIFY(source->saveDocument(doc, false));
        }
        QVERIFY(scope.commit());
        QByteArray bytes;
        QString error;
        QVERIFY2(backup::exportBackup(*source, kPassword, &bytes, &error), qPrintable(error));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("levels.bkp"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        // Unlike the reader above, this one keeps the compressed stream and measures it. It checks
        // the two header bytes, which as one number must divide by 31 and must name deflate as the
        // method, then reads the level class from the top two bits and compresses the same text at
        // levels 1 and 9 for comparison.
        const QString script = QStringLiteral(
            "import json, struct, sys, zlib\n"
            "from cryptography.hazmat.primitives.ciphers.aead import AESGCM\n"
            "from cryptography.hazmat.primitives.kdf.pbkdf2 import PBKDF2HMAC\n"
            "from cryptography.hazmat.primitives import hashes\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "salt, iv, sealed = data[8:24], data[24:36], data[36:]\n"
            "key = PBKDF2HMAC(algorithm=hashes.SHA256(), length=32, salt=salt, iterations=210000)"
            ".derive(sys.argv[2].encode('utf-8'))\n"
            "plain = AESGCM(key).decrypt(iv, sealed, b'SDBKP01')\n"
            "stream = plain[4:]\n"
            "text = zlib.decompress(stream)\n"
            "assert len(text) == struct.unpack('>I', plain[:4])[0]\n"
            "assert (stream[0] * 256 + stream[1]) % 31 == 0 and stream[0] & 15 == 8\n"
            "print(json.dumps({'flevel': stream[1] >> 6, 'ours': len(stream), 'text': len(text),\n"
            "                  'one': len(zlib.compress(text, 1)), 'nine': len(zlib.compress(text, 9))}))\n");
        QProcess py;
        py.start(python, {QStringLiteral("-c"), script, path, kPassword});
        QVERIFY(py.waitForFinished(120000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        const QByteArray said = py.readAllStandardOutput();
        const QJsonObject sizes = QJsonDocument::fromJson(said).object();
        const qint64 ours = sizes.value(QStringLiteral("ours")).toInteger();
        const qint64 one = sizes.value(QStringLiteral("one")).toInteger();
        const qint64 nine = sizes.value(QStringLiteral("nine")).toInteger();
        // The text spans several blocks, and the levels part on it.
        QVERIFY2(sizes.value(QStringLiteral("text")).toInteger() > 3 * backup::DocumentDeflater::kBlockBytes, said);
        // The two levels have to differ by more than a tenth, or the comparison below could not
        // tell a fast export from a thorough one.
        QVERIFY2(one - nine > nine / 10, said);
        // FLEVEL 3: levels 7 to 9.
        QVERIFY2(sizes.value(QStringLiteral("flevel")).toInt() == 3, said);
        // Within a small share of the gap between the levels: a block's own
        // end costs a few bytes.
        QVERIFY2(ours - nine < (one - nine) / 10, said);
    }

    void anOutsideToolOpensAndSealsTheFile()
    {
        // Debian's interpreter, where python3-cryptography is installed.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty()) QSKIP("python3 is not installed");
        FreshVault<VaultDatabase> source;
        QVERIFY2(source.open().isEmpty(), qPrintable(source.lastError));
        seedShop(*source);
        QByteArray bytes;
        QVERIFY(backup::exportBackup(*source, kPassword, &bytes));
        QTemporaryDir dir;
        const QString ours = dir.filePath(QStringLiteral("ours.bkp"));
        const QString theirs = dir.filePath(QStringLiteral("theirs.bkp"));
        QFile out(ours);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();

        // The build supplies the source folder as a string literal, which the compiler joins to
        // the file name. The check after it tells a missing script apart from a script that fails.
        const QString script = QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/bkp_outside_tool.py");
        QVERIFY2(QFile::exists(script), qPrintable(script));
        QProcess py;
        // The script opens the first file, prints the customer's name and writes a second file
        // sealed by itself, so reading and writing the format are both done by code that shares
        // nothing with the backup classes.
        py.start(python, {script, ours, theirs, kPassword});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        QCOMPARE(py.readAllStandardOutput().trimmed(), QByteArray("Amina Otieno"));

        // The restore goes into the vault that already has this customer. The changed name can
        // only come from the tool's file, so this also shows that a restore overwrites a row with
        // the same id.
        const backup::RestoreOutcome outcome = backup::restoreBackupFile(*source, theirs, kPassword);
        QVERIFY2(outcome.restored > 0, qPrintable(outcome.error));
        QCOMPARE(source->listCustomers(source->currentTenantId()).at(0).name,
                 QStringLiteral("Amina Otieno-Wanjiru"));
    }
};

// Runs the tests with a core application and no display. The moc file is included below because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestBackupFile)
#include "tst_backupfile.moc"
