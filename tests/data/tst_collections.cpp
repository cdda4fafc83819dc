/*
 * Exercises the vault's JSON collections through the generic collection store and the parked-cart,
 * hospitality-tab and numbered-document operations built on the vault. Test functions open a
 * temporary vault, seed it through the public calls or by writing raw JSON text under a key made
 * of a prefix and the tenant id, run an operation, and check both the returned records and the
 * stored text. Writes are expected to rest on a list read beforehand, so several tests open a
 * second VaultDatabase on the same folder to make that read stale. The small helpers at the top
 * read the stored form, build sample records and slow down writes so that races really overlap.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "data/store/CollectionStore.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "records/Products.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/StockModules.h"
#include "records/TillHolds.h"
#include "records/industry/BulkTankDipLog.h"
#include "records/industry/ColdChainTempLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <sqlite3.h>

#include <atomic>
#include <limits>
#include <set>
#include <thread>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace solvanta {

// A module record of the shape most business modules have.
struct TestContract {
    SOLVANTA_RECORD(TestContract)

    QString id;
    QString tenant_id;
    QString contract_number;
    QString title;
    // The zero default matters: tests read it back for elements that are not objects, for numbers
    // written as text, and for stored nulls.
    double amount = 0;
    QString currency;
    QString created_at;
};

// The quoted names are the keys in the stored JSON. Tests below write raw text with "id", "title"
// and "amount", so renaming a key here means changing those literals too.
SOLVANTA_RECORD_FIELDS(TestContract,
    field("id", &TestContract::id),
    field("tenant_id", &TestContract::tenant_id),
    field("contract_number", &TestContract::contract_number),
    field("title", &TestContract::title),
    field("amount", &TestContract::amount),
    field("currency", &TestContract::currency),
    field("created_at", &TestContract::created_at))

} // namespace solvanta

namespace {

// Collection keys in these tests are a prefix followed by this id, so raw reads and writes reach
// the same entry as the vault's own calls for this tenant.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Tells the generic store which members it may fill when a new record leaves them empty, through
// pointers to members. The prefix begins the storage key, the label is quoted in error messages,
// and %1 in the format takes the padded sequence, so the first reference is AMC-0001.
constexpr CollectionRules<TestContract> kContracts{.prefix = "amc_service_contracts_",
                                                   .label = "service contracts",
                                                   .reference = &TestContract::contract_number,
                                                   .referenceFormat = "AMC-%1",
                                                   .currency = &TestContract::currency,
                                                   .createdAt = &TestContract::created_at};

// The fallback text cannot be mistaken for a stored JSON list, so callers can tell a key that was
// never written from one that holds an empty list.
QString stored(VaultDatabase &vault, const QString &key)
{
    return vault.readSecureValue(key, QStringLiteral("<absent>"));
}

// Text that does not parse, or that is not an array, comes back as an empty array here. A test
// that cares about the difference must look at the text through stored() instead.
QJsonArray storedArray(VaultDatabase &vault, const QString &key)
{
    return QJsonDocument::fromJson(vault.readSecureValue(key).toUtf8()).array();
}

// Leaves created_at unset so the round-trip test can see the vault fill it in. The count of 2 and
// the total of 232 are compared again after loading.
ParkedCart cart(const QString &id, const QString &label)
{
    ParkedCart c;
    c.id = id;
    c.label = label;
    c.item_count = 2;
    c.grand_total = 232;
    c.cart_json = QStringLiteral("{\"items\":[]}");
    return c;
}

// Uses one text as both item id and name. An empty text therefore gives a free line with no item
// id, which the merge test relies on.
KitchenOrderLine orderLine(const QString &item, double qty, double price, bool printed = false,
                           const QString &station = QStringLiteral("kitchen"))
{
    KitchenOrderLine l;
    l.item_id = item;
    l.name = item;
    l.qty = qty;
    l.unit_price = price;
    l.kot_printed = printed;
    l.station = station;
    return l;
}

// Makes every write of a setting on this vault's connection wait `ms`
// milliseconds with its change still uncommitted, so that a writer racing it
// reads while the change is in flight.
bool pauseSettingWrites(VaultDatabase &vault, int ms)
{
    // Holds the vault's mutex while the raw SQLite handle is used, so that another thread going
    // through the same mutex cannot use the connection halfway through the setup.
    QMutexLocker lock(&vault.mutex());
    sqlite3 *db = vault.connection();
    if (!db) return false;
    // Static because the callback below must convert to a plain C function pointer and so cannot
    // capture anything. All vaults share this one value: the last call sets the wait for every
    // connection prepared before it.
    static std::atomic<int> pause{0};
    pause = ms;
    const auto sleep = [](sqlite3_context *context, int, sqlite3_value **) {
        QThread::msleep(pause);
        sqlite3_result_null(context);
    };
    // SQL functions belong to one connection, so each vault has to be prepared separately. The
    // function is registered before the triggers that call it are installed.
    if (sqlite3_create_function(db, "settings_pause", 0, SQLITE_UTF8, nullptr, sleep, nullptr, nullptr) !=
        SQLITE_OK)
        return false;
    // TEMP triggers live on this connection only and leave the vault file's schema alone. They run
    // as part of the INSERT or UPDATE, which is why the change is still uncommitted during the
    // wait. A second call on the same connection returns false, because the triggers already
    // exist.
    return sqlite3_exec(db,
                        "CREATE TEMP TRIGGER settings_pause_insert AFTER INSERT ON main.secure_kv "
                        "BEGIN SELECT settings_pause(); END;"
                        "CREATE TEMP TRIGGER settings_pause_update AFTER UPDATE ON main.secure_kv "
                        "BEGIN SELECT settings_pause(); END;",
                        nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A second window (or till) on the vault `fresh` has open.
bool openSecondWindow(const FreshVault<VaultDatabase> &fresh, VaultDatabase &other, QString *error)
{
    // Gives `other` a connection of its own to the folder that `fresh` still holds open, which is
    // what lets the two act as separate writers. The caller must keep `fresh` alive as long as it
    // uses the second vault.
    VaultOpenOptions anyway;
    anyway.openAnyway = true;
    return other.open(fresh.folder(), anyway, error);
}

// The numbers stored under `field` in the list under `key`, in stored order.
QStringList storedNumbers(VaultDatabase &vault, const QString &key, const QString &field)
{
    // An element without the field, or with a value that is not text, adds an empty string, so the
    // result has as many entries as the stored list.
    QStringList numbers;
    for (const QJsonValue &v : storedArray(vault, key))
        numbers.append(v.toObject().value(field).toString());
    return numbers;
}

// Deletes the record numbered `number` from the list under `key`, as a module
// that deletes records would.
bool deleteNumbered(VaultDatabase &vault, const QString &key, const QString &field, const QString &number)
{
    // Builds a new list without the matching records and writes it straight to the key, bypassing
    // the collection store. The order of the rest is kept, all records with that number go, and a
    // number that is not found rewrites the list with the same elements.
    QJsonArray kept;
    for (const QJsonValue &v : storedArray(vault, key))
        if (v.toObject().value(field).toString() != number) kept.append(v);
    return vault.writeSecureValue(key, QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact)));
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data first to supply the
// rows of its partner. The tests share no vault, since each opens a FreshVault of its own, and so
// they can be run singly or in another order.
class TestCollections : public QObject {
    Q_OBJECT

private slots:
    void loadsEmpty_data();
    void loadsEmpty();
    void nonObjectElementsReadAsDefaults();
    void saveFillsNewRecord();
    void referencesCountOnFromTheHighest();
    void saveReplacesInPlace();
    void emptyTenantMeansCurrent();
    void actionOnMissingRecord();
    void twoWritersKeepEveryRecord();
    void staleListIsRefused();
    void secondWriteOfOneReadIsRefused();
    void changedRecordIsWrittenAsTheWholeList_data();
    void changedRecordIsWrittenAsTheWholeList();
    void keptListFollowsEveryWriter();
    void rolledBackWriteIsNotKept();
    void keptListReadsAsWritten_data();
    void keptListReadsAsWritten();
    void numbersAfterDeletion_data();
    void numbersAfterDeletion();

    void unreadableCollectionIsNotOverwritten_data();
    void unreadableCollectionIsNotOverwritten();

    void parkedCartsRoundTrip();
    void parkedCartsSkipIncompleteEntries();
    void parkedCartBlankRefused();
    void parkedCartRemove();

    void tabsDefaultSpaces();
    void tabsStatusFollowsLines();
    void tabsLineDefaults();
    void tabsMerge();
    void tabsMergeRefusals();
    void tabsMarkPrinted();
    void tabsRemove();
};

// The null text in the first row stands for a key that was never written, which is different from
// writing an empty string. The last two rows hold damaged data: loading gives an empty list, while
// saving over such data is refused, as unreadableCollectionIsNotOverwritten checks.
void TestCollections::loadsEmpty_data()
{
    QTest::addColumn<QString>("text"); // null: never written
    QTest::addRow("never written") << QString();
    QTest::addRow("white space") << QStringLiteral("  \n ");
    QTest::addRow("empty array") << QStringLiteral("[]");
    QTest::addRow("not JSON") << QStringLiteral("{{nope");
    QTest::addRow("object instead of array") << QStringLiteral("{\"a\":1}");
}

void TestCollections::loadsEmpty()
{
    QFETCH(QString, text);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // The null check keeps the "never written" row from creating the key, which would turn it into
    // a test of empty text.
    if (!text.isNull()) QVERIFY(fresh->writeSecureValue(QStringLiteral("amc_service_contracts_") + kTenant, text));
    QVERIFY(fresh->collectionStore().loadCollection(kContracts, kTenant).empty());
    // Nothing has been written under the parked-cart prefix, so in every row this checks that a
    // list without a key loads as empty.
    QVERIFY(fresh->loadParkedCarts(kTenant).empty());
}

// An element that is not an object still takes a place in the result, as a default record. The
// three elements 7, "x" and the object therefore give three records, and the positions match the
// stored array.
void TestCollections::nonObjectElementsReadAsDefaults()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->writeSecureValue(QStringLiteral("amc_service_contracts_") + kTenant,
                                    QStringLiteral("[7,\"x\",{\"title\":\"Lift\",\"amount\":\"12\"}]")));
    const std::vector<TestContract> list = fresh->collectionStore().loadCollection(kContracts, kTenant);
    QCOMPARE(list.size(), std::size_t(3));
    QCOMPARE(list[0], TestContract{});
    QCOMPARE(list[1], TestContract{});
    QCOMPARE(list[2].title, QStringLiteral("Lift"));
    QCOMPARE(list[2].amount, 0.0); // a number written as text is not converted
}

// The store writes what it fills in back into the caller's record, so `c` can be compared with the
// stored object afterwards. The second half changes the tenant profile to show that the currency
// is looked up at the time of the save.
void TestCollections::saveFillsNewRecord()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Created after the vault is open and before the save, so the count covers the save alone.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    TestContract c;
    c.title = QStringLiteral("Generator service");
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, c));
    QCOMPARE(changed.count(), 1);
    // 36 characters is the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens,
    // without braces.
    QCOMPARE(c.id.size(), 36);
    QCOMPARE(c.tenant_id, kTenant);
    QCOMPARE(c.contract_number, QStringLiteral("AMC-0001"));
    // KES is what a new record gets while the profile sets no currency of its own. The later part
    // of the test sets UGX and sees it used.
    QCOMPARE(c.currency, QStringLiteral("KES"));
    // The closing Z marks an ISO 8601 time as UTC.
    QVERIFY(c.created_at.endsWith(QLatin1Char('Z')));
    const QJsonArray array = storedArray(*fresh, QStringLiteral("amc_service_contracts_") + kTenant);
    QCOMPARE(array.size(), 1);
    // Equality over the whole record shows that the caller's copy and the stored one do not drift
    // apart, including the generated id, number and time.
    QCOMPARE(TestContract::fromJson(array.at(0).toObject()), c);
    // Stored compact.
    QVERIFY(!stored(*fresh, QStringLiteral("amc_service_contracts_") + kTenant).contains(QLatin1Char('\n')));

    // The tenant profile's base currency, when it has one.
    TenantProfile profile = fresh->loadTenantProfile();
    // Only records saved after this change take the new currency; the first contract is not saved
    // again.
    profile.base_currency = QStringLiteral("UGX");
    fresh->saveTenantProfile(profile);
    TestContract second;
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, second));
    QCOMPARE(second.currency, QStringLiteral("UGX"));
}

// The next number comes from a remembered highest number, not from the count of records and not
// only from the records still present. Each deletion below is chosen so that one of those simpler
// rules would give a different answer.
void TestCollections::referencesCountOnFromTheHighest()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    for (int i = 0; i < 3; ++i) {
        TestContract c;
        QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, c));
    }
    std::vector<TestContract> list = fresh->collectionStore().loadCollection(kContracts, kTenant);
    QCOMPARE(list.size(), std::size_t(3));
    QCOMPARE(list[0].contract_number, QStringLiteral("AMC-0003")); // newest first
    QCOMPARE(list[2].contract_number, QStringLiteral("AMC-0001"));

    // A module that deletes a record never hands its number out again, not
    // even the newest's: the register's high-water mark remembers it.
    const StoredCollection loaded =
        fresh->collectionStore().readCollectionList(kContracts.prefix, kTenant, kContracts.label);
    // `list` was loaded just before `loaded` was read, with no write in between, so both describe
    // the same stored state. storeCollection needs that read to detect a change made by someone
    // else.
    list.erase(list.begin()); // drop AMC-0003
    QVERIFY(fresh->collectionStore().storeCollection(kContracts, loaded, list));
    TestContract next;
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, next));
    // AMC-0002 and AMC-0001 are left, so taking the highest stored number plus one, or the count
    // plus one, would both give AMC-0003 again. Getting 4 shows that the deleted number is
    // remembered.
    QCOMPARE(next.contract_number, QStringLiteral("AMC-0004"));
    list = fresh->collectionStore().loadCollection(kContracts, kTenant);
    const StoredCollection again =
        fresh->collectionStore().readCollectionList(kContracts.prefix, kTenant, kContracts.label);
    // The list is now 4, 2, 1 with the newest first, so the element after the first is AMC-0002. A
    // fresh read was taken above because the earlier one was used up by the previous store and
    // save.
    list.erase(list.begin() + 1); // drop AMC-0002, keep AMC-0004 and AMC-0001
    QVERIFY(fresh->collectionStore().storeCollection(kContracts, again, list));
    TestContract after;
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, after));
    // Two records remain, so counting would give 3. The sequence goes on from 4 to 5.
    QCOMPARE(after.contract_number, QStringLiteral("AMC-0005"));
}

// New records go to the front, so saving a, b, c stores them as c, b, a. The test then changes the
// middle one, because moving a saved record to either end would show up there at once.
void TestCollections::saveReplacesInPlace()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestContract a, b, c;
    // The save fills in the id in the caller's record. Saving `b` again further down finds its
    // stored copy by that id.
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, a));
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, b));
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, c));
    b.title = QStringLiteral("renewed");
    b.amount = 5000;
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, b));
    const std::vector<TestContract> list = fresh->collectionStore().loadCollection(kContracts, kTenant);
    QCOMPARE(list.size(), std::size_t(3));
    QCOMPARE(list[0].id, c.id);
    QCOMPARE(list[1], b);
    QCOMPARE(list[2].id, a.id);
}

// An empty tenant is resolved before the record is filled, so the record carries the real tenant
// id and lands under that tenant's key instead of under the bare prefix.
void TestCollections::emptyTenantMeansCurrent()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestContract c;
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, QString(), c));
    QCOMPARE(c.tenant_id, fresh->currentTenantId());
    QCOMPARE(fresh->collectionStore().loadCollection(kContracts, fresh->currentTenantId()).size(),
             std::size_t(1));
}

// updateCollectionRecord finds a record by id, hands it to the action and stores the list only if
// the action returns true. The two refusals come from different places: from the lookup, with the
// message passed by the caller, and from the action, with the message it sets itself.
void TestCollections::actionOnMissingRecord()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    TestContract c;
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, c));
    // Taken as raw text, so that any rewrite of the list by a refused update would be noticed even
    // if the records still compared equal.
    const QString before = stored(*fresh, QStringLiteral("amc_service_contracts_") + kTenant);
    QString error;
    auto bump = [](TestContract &r, QString *) {
        r.amount += 1;
        return true;
    };
    QVERIFY(!fresh->collectionStore().updateCollectionRecord(
        kContracts, kTenant, QStringLiteral("nope"), bump, &error, QStringLiteral("Contract not found.")));
    QCOMPARE(error, QStringLiteral("Contract not found."));
    // Returning false is what refuses the update; the text put in the error argument reaches the
    // caller of updateCollectionRecord unchanged.
    auto refuse = [](TestContract &, QString *e) {
        *e = QStringLiteral("Not due yet.");
        return false;
    };
    // The id exists, so this call gets as far as the action, and no text for a missing record is
    // passed.
    QVERIFY(!fresh->collectionStore().updateCollectionRecord(kContracts, kTenant, c.id, refuse, &error));
    QCOMPARE(error, QStringLiteral("Not due yet."));
    // One comparison covers both refused updates, since nothing was meant to be written since
    // `before` was read.
    QCOMPARE(stored(*fresh, QStringLiteral("amc_service_contracts_") + kTenant), before);
    QVERIFY(fresh->collectionStore().updateCollectionRecord(kContracts, kTenant, c.id, bump, &error));
    // The amount went from 0 to 1, so exactly one bump was stored.
    QCOMPARE(fresh->collectionStore().loadCollection(kContracts, kTenant).at(0).amount, 1.0);
}

// Two threads, each with its own vault object on one folder, mix inserts with read-and-increment
// updates of the same stored list. If a read and its write were not one unit, a writer could put
// back a list that lacks the other's latest change.
void TestCollections::twoWritersKeepEveryRecord()
{
    constexpr int kRounds = 30;
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // A second window on the same vault.
    VaultDatabase other;
    QString error;
    QVERIFY2(openSecondWindow(fresh, other, &error), qPrintable(error));

    // Each writer keeps a tally of its own and adds records; every write holds
    // its change a moment before it commits, while the other writer reads.
    TestContract tallyA, tallyB;
    // The tallies are saved and the pauses installed before the threads start. The setup writes
    // run at full speed, and both threads find their tally record already there.
    tallyA.title = QStringLiteral("tally A");
    tallyB.title = QStringLiteral("tally B");
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, tallyA));
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, tallyB));
    QVERIFY(pauseSettingWrites(*fresh, 3));
    // Both connections need their own triggers. The wait is a shared value, so the same number is
    // passed each time.
    QVERIFY(pauseSettingWrites(other, 3));

    // Failures are counted and checked after the joins, because QVERIFY inside the lambda would
    // return from the lambda only and the test function would carry on.
    std::atomic<int> failures{0};
    // Takes everything else by reference, which is sound because both threads are joined before
    // the locals go out of scope. The name and tally id are passed as thread arguments and so are
    // copied.
    const auto writer = [&](VaultDatabase *vault, const QString &name, const QString &tallyId) {
        const auto bump = [](TestContract &r, QString *) {
            r.amount += 1;
            return true;
        };
        // One round makes two kinds of write: a new record, which would be missing if its list
        // were overwritten, and an increment, which would leave the tally too low. With 30 rounds
        // each writer makes 60 writes.
        for (int i = 0; i < kRounds; ++i) {
            TestContract c;
            c.title = name + QString::number(i);
            if (!vault->collectionStore().saveCollectionRecord(kContracts, kTenant, c)) ++failures;
            if (!vault->collectionStore().updateCollectionRecord(kContracts, kTenant, tallyId, bump))
                ++failures;
        }
    };
    std::thread first(writer, fresh.get(), QStringLiteral("A"), tallyA.id);
    std::thread second(writer, &other, QStringLiteral("B"), tallyB.id);
    // Both joins come before any check. A failed QCOMPARE returns from the test, and destroying a
    // thread object that is still joinable ends the program.
    first.join();
    second.join();
    QCOMPARE(failures.load(), 0);

    const std::vector<TestContract> list = fresh->collectionStore().loadCollection(kContracts, kTenant);
    // 2 tallies plus 30 records from each of 2 writers make 62.
    QCOMPARE(int(list.size()), 2 + 2 * kRounds);
    QSet<QString> titles;
    std::set<QString> numbers;
    for (const TestContract &c : list) {
        titles.insert(c.title);
        numbers.insert(c.contract_number);
        // Each tally belongs to one writer and is raised once a round, so it must end at exactly
        // 30. Anything lower means an increment was overwritten.
        if (c.id == tallyA.id || c.id == tallyB.id) QCOMPARE(c.amount, double(kRounds));
    }
    // Goes through the titles A0 to A29 and B0 to B29 one by one, so a failure names the record
    // that was lost.
    for (int i = 0; i < kRounds; ++i) {
        QVERIFY2(titles.contains(QStringLiteral("A%1").arg(i)),
                 qPrintable(QStringLiteral("A%1 lost").arg(i)));
        QVERIFY2(titles.contains(QStringLiteral("B%1").arg(i)),
                 qPrintable(QStringLiteral("B%1 lost").arg(i)));
    }
    // The set drops duplicates, so 62 entries mean that the 62 records, the tallies included, all
    // have different contract numbers.
    QCOMPARE(int(numbers.size()), 2 + 2 * kRounds); // no number given twice
}

// storeCollection writes a whole list and so must notice that the stored list is no longer the one
// the caller read. Without the check, writing back the one-record list would remove the record
// added by the other window.
void TestCollections::staleListIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase other;
    QString error;
    QVERIFY2(openSecondWindow(fresh, other, &error), qPrintable(error));

    TestContract kept;
    kept.title = QStringLiteral("kept");
    QVERIFY(fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, kept));
    // This window reads the list, the other one adds a record, then this
    // window writes back what it read with a change of its own.
    const StoredCollection loaded =
        fresh->collectionStore().readCollectionList(kContracts.prefix, kTenant, kContracts.label);
    // Turns the very read held in `loaded` into records. Loading the list again would be a
    // separate read, and the edit might then rest on another state than the one storeCollection
    // compares with.
    std::vector<TestContract> list = CollectionStore::recordsOf<TestContract>(loaded);
    TestContract added;
    added.title = QStringLiteral("added elsewhere");
    QVERIFY(other.collectionStore().saveCollectionRecord(kContracts, kTenant, added));
    list.front().amount = 99;
    // Created after the setup, so it counts only what the refused write might emit.
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(!fresh->collectionStore().storeCollection(kContracts, loaded, list, &error));
    // The words "service contracts" are the label from the rules, so the message names the
    // collection the user was working in.
    QCOMPARE(error,
             QStringLiteral("The stored service contracts changed in another window or on another till "
                            "while this change was being made. Nothing was saved; please try again."));
    QCOMPARE(changed.count(), 0);
    const std::vector<TestContract> now = fresh->collectionStore().loadCollection(kContracts, kTenant);
    // The record added by the other window is at the front and the older one is second. Its amount
    // is still 0, so nothing of the attempted change to 99 was stored.
    QCOMPARE(now.size(), std::size_t(2));
    QCOMPARE(now.at(0).id, added.id);
    QCOMPARE(now.at(1).amount, 0.0);
}

// A read made inside a write scope is good for one write. The first write changes the list, after
// which `loaded` no longer describes what the scope holds, although no other window is involved.
void TestCollections::secondWriteOfOneReadIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    CollectionStore &store = fresh->collectionStore();
    TestContract first;
    QVERIFY(store.saveCollectionRecord(kContracts, kTenant, first));
    // The text from before the scope, to show at the end that the first, accepted write went away
    // together with the refused one.
    const QString before = stored(*fresh, QStringLiteral("amc_service_contracts_") + kTenant);

    // Two changes made from one read in one scope: the second would drop the
    // first, so it is refused and the whole scope with it.
    WriteScope scope(*fresh);
    // Checked before anything is read, because the calls below count on the transaction having
    // begun.
    QVERIFY(scope.began());
    const ScopedCollection loaded =
        store.readCollectionList(scope, kContracts.prefix, kTenant, kContracts.label);
    // Both `once` and `twice` start from loaded.items, so neither contains the other's record.
    QJsonArray once = loaded.items;
    once.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("one")}});
    QVERIFY(store.writeCollectionList(scope, loaded, once));
    QJsonArray twice = loaded.items;
    twice.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("two")}});
    QString error;
    QVERIFY(!store.writeCollectionList(scope, loaded, twice, &error));
    QVERIFY2(error.contains(QLatin1String("Nothing was saved")), qPrintable(error));
    // A refused write spoils the scope: the commit fails too, and no half of the work is stored.
    // Code that ignores the result of the write still learns of the failure here.
    QVERIFY(!scope.commit());
    QCOMPARE(stored(*fresh, QStringLiteral("amc_service_contracts_") + kTenant), before);
}

// Rows combine the kind of change, the length of the list and the layout of the stored text. The
// value -1 in the `at` column means that the row names no position, since prepending and appending
// need none.
void TestCollections::changedRecordIsWrittenAsTheWholeList_data()
{
    QTest::addColumn<int>("size");           // records in the stored list
    QTest::addColumn<bool>("indented");      // the stored text was written indented, not compact
    QTest::addColumn<int>("kind");           // CollectionChange::Kind
    QTest::addColumn<int>("at");             // the replaced record
    QTest::addColumn<QString>("title");      // the changed record's title
    // Puts quotes, a backslash, brackets, braces, commas and non-ASCII letters inside a string
    // value, where they must not be taken for the punctuation that separates records.
    const QString awkward = QStringLiteral("Quote \" back\\slash ], } { [ , — Ünïcødé \u20ac");
    QTest::addRow("prepend to an empty list") << 0 << false << int(CollectionChange::Prepended) << -1 << awkward;
    QTest::addRow("append to an empty list") << 0 << false << int(CollectionChange::Appended) << -1 << awkward;
    QTest::addRow("prepend to one") << 1 << false << int(CollectionChange::Prepended) << -1 << awkward;
    QTest::addRow("prepend to many") << 7 << false << int(CollectionChange::Prepended) << -1 << awkward;
    QTest::addRow("append to many") << 7 << false << int(CollectionChange::Appended) << -1 << awkward;
    QTest::addRow("replace the only") << 1 << false << int(CollectionChange::Replaced) << 0 << awkward;
    // The empty title and the missing `lines` field make the new record's text shorter than the
    // one it replaces, so the records after it have to move forward.
    QTest::addRow("replace the first") << 7 << false << int(CollectionChange::Replaced) << 0 << QString();
    QTest::addRow("replace a middle one") << 7 << false << int(CollectionChange::Replaced) << 3 << awkward;
    // With 7 records the last index is 6, so no comma follows the replaced record.
    QTest::addRow("replace the last") << 7 << false << int(CollectionChange::Replaced) << 6 << awkward;
    QTest::addRow("prepend to an indented list") << 5 << true << int(CollectionChange::Prepended) << -1 << awkward;
    QTest::addRow("append to an indented list") << 5 << true << int(CollectionChange::Appended) << -1 << awkward;
    QTest::addRow("replace in an indented list") << 5 << true << int(CollectionChange::Replaced) << 2 << awkward;
}

// Writing with a named change must give the same result as writing the whole list. The expected
// array is built with plain QJsonArray calls next to the store, then compared with the stored text
// and with what the store reads back.
void TestCollections::changedRecordIsWrittenAsTheWholeList()
{
    QFETCH(int, size);
    QFETCH(bool, indented);
    QFETCH(int, kind);
    QFETCH(int, at);
    QFETCH(QString, title);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    CollectionStore &store = fresh->collectionStore();
    const QString key = QStringLiteral("amc_service_contracts_") + kTenant;
    QJsonArray list;
    // The seed records have brackets and quotes inside titles, and a nested array that holds the
    // text "]" and an empty object. Finding where a record ends therefore takes more than a search
    // for the next bracket.
    for (int i = 0; i < size; ++i)
        list.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("c%1").arg(i)},
                                {QStringLiteral("title"), QStringLiteral("Contract \"%1\" [x], {y}").arg(i)},
                                {QStringLiteral("lines"), QJsonArray{1, QStringLiteral("]"), QJsonObject()}},
                                {QStringLiteral("amount"), 10.5 * i}});
    // Written past the store, since only this way can the starting text be indented.
    QVERIFY(fresh->writeSecureValue(
        key, QString::fromUtf8(QJsonDocument(list).toJson(indented ? QJsonDocument::Indented
                                                                   : QJsonDocument::Compact))));
    // Read once outside a scope, so the list is kept opened, as a desk's view has it.
    QCOMPARE(store.readCollectionList(kContracts.prefix, kTenant, kContracts.label).items, list);

    // The tiny amount is written in exponent form, so both ways of writing must also agree on how
    // numbers are formatted.
    const QJsonObject changed{{QStringLiteral("id"), QStringLiteral("new")},
                              {QStringLiteral("title"), title},
                              {QStringLiteral("amount"), 1e-7}};
    QJsonArray expected = list;
    CollectionChange change;
    if (kind == CollectionChange::Prepended) {
        expected.prepend(changed);
        change = CollectionChange::prepended();
    } else if (kind == CollectionChange::Appended) {
        expected.append(changed);
        change = CollectionChange::appended();
    } else {
        expected.replace(at, changed);
        // The change only names the position. The new record itself is taken from the full list
        // handed over in the same write.
        change = CollectionChange::replaced(at);
    }
    // Two changes in a row: the second works on the text the first wrote.
    for (int round = 0; round < 2; ++round) {
        // Each round has its own scope and its own read, because a read serves only one write.
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        const ScopedCollection loaded = store.readCollectionList(scope, kContracts.prefix, kTenant, kContracts.label);
        QJsonArray items = loaded.items;
        // The second round changes the record the first one put in. When appending to 7 records
        // the first round stores it at index 7, the list then has 8 elements, and size - 1 finds
        // it again; a prepended one is at 0 and a replaced one is still at `at`.
        if (round == 1) {
            QJsonObject again = changed;
            again.insert(QStringLiteral("title"), QStringLiteral("again"));
            const qsizetype where = kind == CollectionChange::Prepended ? 0
                                    : kind == CollectionChange::Appended ? items.size() - 1
                                                                          : at;
            items.replace(where, again);
            expected.replace(where, again);
            change = CollectionChange::replaced(where);
        } else {
            // In the first round the change was already applied to `expected` above, so the full
            // new list is simply taken from there.
            items = expected;
        }
        QString error;
        // The list and the named change have to describe the same edit: `items` is the complete
        // new list, and `change` says which one record differs from `loaded`.
        QVERIFY2(store.writeCollectionList(scope, loaded, items, change, &error), qPrintable(error));
        QVERIFY(scope.commit());

        const QString text = fresh->readSecureValue(key);
        // Compares parsed values, so it also holds for the indented rows, whose layout is not
        // pinned down here.
        QCOMPARE(QJsonDocument::fromJson(text.toUtf8()).array(), expected);
        // What was stored compact stays exactly what writing the whole list gives.
        if (!indented)
            QCOMPARE(text, QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact)));
        // Reads outside the scope after the commit, to show that the list the store hands out
        // matches the new text as well.
        QCOMPARE(store.readCollectionList(kContracts.prefix, kTenant, kContracts.label).items, expected);
    }
}

// The store may keep a parsed list between reads, so each step changes the stored text by another
// route and then asks the store again. A kept list that was not checked against the vault would
// give the previous step's answer.
void TestCollections::keptListFollowsEveryWriter()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    VaultDatabase other;
    QString error;
    QVERIFY2(openSecondWindow(fresh, other, &error), qPrintable(error));
    CollectionStore &store = fresh->collectionStore();
    const QString key = QStringLiteral("amc_service_contracts_") + kTenant;

    TestContract first;
    first.title = QStringLiteral("first");
    QVERIFY(store.saveCollectionRecord(kContracts, kTenant, first));
    // This read gives the store a chance to keep the one-record list before the other window
    // changes it.
    QCOMPARE(store.loadCollection(kContracts, kTenant).size(), std::size_t(1));

    // Another till adds a record: this one's next read and write see it.
    TestContract elsewhere;
    elsewhere.title = QStringLiteral("elsewhere");
    QVERIFY(other.collectionStore().saveCollectionRecord(kContracts, kTenant, elsewhere));
    QCOMPARE(store.loadCollection(kContracts, kTenant).size(), std::size_t(2));

    // A write that goes around the store (a restore, a reset) is seen too.
    QVERIFY(fresh->writeSecureValue(key, QStringLiteral("[{\"id\":\"only\",\"title\":\"restored\"}]")));
    // The single record named "restored" takes the place of both earlier ones, so the store has
    // not merged the new text with its older list.
    std::vector<TestContract> now = store.loadCollection(kContracts, kTenant);
    QCOMPARE(now.size(), std::size_t(1));
    QCOMPARE(now.front().title, QStringLiteral("restored"));

    TestContract third;
    third.title = QStringLiteral("third");
    QVERIFY(store.saveCollectionRecord(kContracts, kTenant, third));
    // Read through the other window, which shows that the save was built on the restored text and
    // not on the two records the store had seen before.
    now = other.collectionStore().loadCollection(kContracts, kTenant);
    QCOMPARE(now.size(), std::size_t(2));
    QCOMPARE(now.at(0).title, QStringLiteral("third"));
    QCOMPARE(now.at(1).title, QStringLiteral("restored"));

    // Deleted behind its back: read as empty, not as the kept list.
    QVERIFY(other.deleteSecureValue(key));
    QVERIFY(store.loadCollection(kContracts, kTenant).empty());
}

// A write inside a scope is only provisional. Once the scope ends without a commit, neither the
// next read nor the next save may use the list from that write.
void TestCollections::rolledBackWriteIsNotKept()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    CollectionStore &store = fresh->collectionStore();
    TestContract first;
    first.title = QStringLiteral("first");
    QVERIFY(store.saveCollectionRecord(kContracts, kTenant, first));
    {
        // The inner block sets the scope's lifetime: its destructor must have run before the reads
        // below, and leaving the block is what ends the transaction.
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        const ScopedCollection loaded = store.readCollectionList(scope, kContracts.prefix, kTenant, kContracts.label);
        QJsonArray items = loaded.items;
        items.prepend(QJsonObject{{QStringLiteral("id"), QStringLiteral("lost")}});
        // The write itself succeeds, so at this point the store has dealt with a list containing
        // the record "lost". Only the rollback undoes it.
        QVERIFY(store.writeCollectionList(scope, loaded, items, CollectionChange::prepended()));
        // Leaves without committing: the write rolls back.
    }
    const std::vector<TestContract> now = store.loadCollection(kContracts, kTenant);
    QCOMPARE(now.size(), std::size_t(1));
    QCOMPARE(now.front().title, QStringLiteral("first"));
    // And a write after it goes over the list as stored, not the one rolled back.
    TestContract second;
    QVERIFY(store.saveCollectionRecord(kContracts, kTenant, second));
    // Two records, `first` and `second`. A save built on the rolled-back list would have stored
    // three.
    QCOMPARE(store.loadCollection(kContracts, kTenant).size(), std::size_t(2));
}

// The two rows take the two write paths, with a named change and with the whole list, because
// either could leave the writer's own values behind as the kept list.
void TestCollections::keptListReadsAsWritten_data()
{
    QTest::addColumn<bool>("byRecord"); // written with the change named, or whole
    QTest::addRow("one record changed") << true;
    QTest::addRow("whole list") << false;
}

// Uses NaN because it is a value that changes on its way into JSON. If the store kept the array it
// was given instead of what the text says, this read would differ from that of a window that
// parses the stored text.
void TestCollections::keptListReadsAsWritten()
{
    // A number that is not finite is stored as null: the next read gives
    // what the stored text says, not the number the writer held.
    QFETCH(bool, byRecord);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    CollectionStore &store = fresh->collectionStore();
    TestContract first;
    QVERIFY(store.saveCollectionRecord(kContracts, kTenant, first));
    {
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        const ScopedCollection loaded = store.readCollectionList(scope, kContracts.prefix, kTenant, kContracts.label);
        QJsonArray items = loaded.items;
        // toObject() returns a copy, so the altered record has to be put back into the array with
        // replace() before the write.
        QJsonObject record = items.at(0).toObject();
        record.insert(QStringLiteral("amount"), std::numeric_limits<double>::quiet_NaN());
        items.replace(0, record);
        // Both calls receive the same list; they differ only in whether the replaced position is
        // named.
        QVERIFY(byRecord ? store.writeCollectionList(scope, loaded, items, CollectionChange::replaced(0))
                         : store.writeCollectionList(scope, loaded, items));
        QVERIFY(scope.commit());
    }
    const QJsonValue amount =
        store.readCollectionList(kContracts.prefix, kTenant, kContracts.label).items.at(0).toObject().value(
            QStringLiteral("amount"));
    // The raw value is null, and the typed record below turns it into the default amount of 0.
    QVERIFY(amount.isNull());
    QCOMPARE(store.loadCollection(kContracts, kTenant).front().amount, 0.0);
}

// Each row names the operation to run, the storage prefix, the JSON field with the number, and the
// text in front of the digits. A newly numbered collection needs a row here and a branch in
// addOne.
void TestCollections::numbersAfterDeletion_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");   // the collection's prefix; the tenant follows
    QTest::addColumn<QString>("field"); // the numbered field
    QTest::addColumn<QString>("stem");
    const auto row = [](const char *name, const char *kind, const char *key, const char *field,
                        const char *stem) {
        QTest::addRow("%s", name) << QString::fromLatin1(kind) << QString::fromLatin1(key)
                                  << QString::fromLatin1(field) << QString::fromLatin1(stem);
    };
    row("layaway plans", "plan", "layaway_plans_", "plan_number", "LPP-");
    row("stock write-offs", "wastage", "stock_wastage_", "wastage_number", "WST-");
    row("cold-chain logs", "cold", "cold_chain_temp_logs_", "log_number", "COLD-LOG-");
    row("tank dips", "dip", "bulk_tank_dip_logs_", "dip_number", "TNK-DIP-");
    // Wallet entries are not created directly here. Issuing a credit note to be settled into the
    // wallet writes the ledger entry, and the number checked is that of the entry, not of the
    // note.
    row("wallet ledger from credit notes", "wallet", "customer_wallet_ledger_", "ref_number", "WAL-");
}

// Runs the same sequence of adds and deletes over five collections whose records are numbered by
// different operations. Deletions go around those operations, so the next number has to be right
// without their having been told.
void TestCollections::numbersAfterDeletion()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, field);
    QFETCH(QString, stem);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString listKey = key + kTenant;

    // Saved for every row although only two need them: the write-off takes stock from `goods`, and
    // the credit note belongs to `regular`. The 100 in stock easily covers the few single units
    // written off.
    InventoryItem goods;
    goods.id = QStringLiteral("goods");
    goods.tenant_id = kTenant;
    goods.name = QStringLiteral("Milk 500ml");
    goods.unit_price = 60;
    goods.cost_price = 45;
    goods.stock_qty = 100;
    goods.track_inventory = true;
    Customer regular;
    regular.id = QStringLiteral("regular");
    regular.tenant_id = kTenant;
    regular.name = QStringLiteral("Wambui");
    QVERIFY(fresh->saveInventoryItem(goods, false));
    QVERIFY(fresh->saveCustomer(regular, false));

    // Adds one record through the operation that numbers it; its number.
    const auto addOne = [&]() -> QString {
        // A failed operation returns its error text in place of a number, so the QCOMPARE that
        // uses the result prints the reason.
        QString error;
        if (kind == QLatin1String("plan")) {
            LayawayPlan p;
            p.customer_name = QStringLiteral("Otieno");
            DocumentLineItem line;
            line.name = QStringLiteral("Sofa");
            line.qty = 1;
            line.unit_price = 1000;
            p.items = {line};
            if (!fresh->createLayawayPlan(kTenant, p, QString(), QString(), 0, &error)) return error;
            return p.plan_number;
        }
        if (kind == QLatin1String("wastage")) {
            StockWastageEntry e;
            e.item_id = goods.id;
            e.qty_written_off = 1;
            e.reason_category = QStringLiteral("expired");
            if (!fresh->recordStockWastage(kTenant, e, &error)) return error;
            return e.wastage_number;
        }
        if (kind == QLatin1String("cold")) {
            ColdChainTempLog l;
            l.unit_name = QStringLiteral("Dairy fridge");
            if (!fresh->recordColdChainTempLog(kTenant, l, &error)) return error;
            return l.log_number;
        }
        if (kind == QLatin1String("dip")) {
            BulkTankDipLog l;
            l.tank_name = QStringLiteral("Diesel tank 1");
            if (!fresh->recordBulkTankDipLog(kTenant, l, &error)) return error;
            return l.dip_number;
        }
        // Reached by the "wallet" row, the only kind without a branch above.
        CustomerCreditNote n;
        n.customer_id = regular.id;
        n.qty_returned = 1;
        n.total_credit_amount = 50;
        n.settlement_mode = QStringLiteral("credit_wallet");
        if (!fresh->issueCustomerCreditNote(kTenant, n, &error)) return error;
        const std::vector<CustomerWalletLedgerEntry> ledger =
            fresh->loadCustomerWalletLedger(kTenant, regular.id);
        // The newest ledger entry comes first, so front() is the one just written. The guard keeps
        // front() from being called on an empty vector and shows up as a readable mismatch
        // instead.
        return ledger.empty() ? QStringLiteral("no ledger entry") : ledger.front().ref_number;
    };
    // Pads to four digits in base 10, so sequence 4 with the stem LPP- gives LPP-0004.
    const auto numbered = [&](int sequence) {
        return stem + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
    };

    for (int i = 1; i <= 3; ++i)
        QCOMPARE(addOne(), numbered(i));
    // A record in the middle goes: counting would give its neighbour's number
    // to the next one.
    QVERIFY(deleteNumbered(*fresh, listKey, field, numbered(2)));
    // Records 1 and 3 are left, so counting would give 3 a second time. The next number is 4.
    QCOMPARE(addOne(), numbered(4));
    // The oldest goes as well: the next number still comes after the highest.
    QVERIFY(deleteNumbered(*fresh, listKey, field, numbered(1)));
    // Now 3 and 4 are left. The count plus one is again 3, while the number after the highest is
    // 5.
    QCOMPARE(addOne(), numbered(5));
    const QStringList numbers = storedNumbers(*fresh, listKey, field);
    // Pins the order, newest first, and shows that the deletions took only the records they named.
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(numbers, (QStringList{numbered(5), numbered(4), numbered(3)}));
}

// Four prefixes with two kinds of damage each, plus the two wrong shapes, make ten rows. Three of
// the collections are stored as lists, while the customer price tiers are stored as a JSON object,
// so the wrong shape is a different one for each sort.
void TestCollections::unreadableCollectionIsNotOverwritten_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("damage"); // "json", "shape" or "sealed"
    QTest::addColumn<QString>("problem");
    for (const char *prefix : {"pos_parked_carts_", "hospitality_tabs_", "amc_service_contracts_",
                               "customer_price_tiers_"}) {
        QTest::addRow("%s not JSON", prefix) << prefix << "json" << "it is not valid JSON";
        QTest::addRow("%s undecryptable", prefix) << prefix << "sealed" << "it cannot be decrypted";
    }
    QTest::addRow("list stored as object") << "pos_parked_carts_" << "shape" << "it is not a JSON list";
    QTest::addRow("map stored as list") << "customer_price_tiers_" << "shape" << "it is not a JSON object";
}

// Damaged data reads as empty but must not be replaced by a new list, or whatever might still be
// recovered from it would be gone. The test damages one entry, tries to save over it, and compares
// the encrypted column before and after.
void TestCollections::unreadableCollectionIsNotOverwritten()
{
    QFETCH(QString, prefix);
    QFETCH(QString, damage);
    QFETCH(QString, problem);

    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString key = prefix + kTenant;
    // Looks at the database file directly, so the encrypted value can be read and copied even when
    // the vault cannot open it.
    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    if (damage == QLatin1String("json")) {
        // The first record looks complete, but its closing brace and the list's closing bracket
        // are missing, as in text that was cut short.
        QVERIFY(fresh->writeSecureValue(key, QStringLiteral("[{\"id\":\"a\",\"cart_json\":\"{}\"")));
    } else if (damage == QLatin1String("shape")) {
        // Stores a list where an object belongs, or an object where a list belongs. Both are valid
        // JSON, so only a check of the outer shape can catch them.
        const bool map = prefix == QLatin1String("customer_price_tiers_");
        QVERIFY(fresh->writeSecureValue(key, map ? QStringLiteral("[1,2]") : QStringLiteral("{\"id\":\"a\"}")));
    } else {
        // A value sealed for another key does not open under this one.
        QVERIFY(fresh->writeSecureValue(QStringLiteral("some_other_key"), QStringLiteral("[]")));
        // Copies the encrypted value under the target key inside the database, which the vault's
        // own write call could not do because it would encrypt the value for that key.
        QVERIFY(raw.exec(QStringLiteral("INSERT INTO secure_kv(k, v_enc, updated_at) SELECT '%1', v_enc, updated_at "
                                        "FROM secure_kv WHERE k = 'some_other_key';")
                             .arg(key)));
    }
    const QString before = raw.value(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = ?;"), {key});
    // An empty value would mean that the row was not found, and the final comparison of two empty
    // strings would then prove nothing.
    QVERIFY(!before.isEmpty());

    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QString error;
    // Starts as true so that a branch which never sets it fails the check after the branches.
    bool saved = true;
    if (prefix == QLatin1String("pos_parked_carts_")) {
        QVERIFY(fresh->loadParkedCarts(kTenant).empty());
        saved = fresh->saveParkedCart(kTenant, cart(QString(), QStringLiteral("Hold 1")), &error);
        QVERIFY(!saved);
        // Removal has to rewrite the list too, so it is refused in the same way as a save.
        QVERIFY(!fresh->removeParkedCart(kTenant, QStringLiteral("a")));
    } else if (prefix == QLatin1String("hospitality_tabs_")) {
        QVERIFY(fresh->loadHospitalityTabs(kTenant).empty()); // not the default spaces
        HospitalityTab t;
        t.space_name = QStringLiteral("Patio");
        saved = fresh->saveHospitalityTab(kTenant, t, &error);
    } else if (prefix == QLatin1String("amc_service_contracts_")) {
        TestContract c;
        saved = fresh->collectionStore().saveCollectionRecord(kContracts, kTenant, c, &error);
    } else {
        // The price tier is kept in a collection of its own, apart from the customer, so this one
        // save writes in more than one place. When the tier map cannot be read, the customer must
        // not be stored either.
        Customer c;
        c.id = VaultCore::newUuid();
        c.tenant_id = kTenant;
        c.name = QStringLiteral("Achieng");
        c.price_tier = QStringLiteral("vip");
        saved = fresh->saveCustomer(c, true, &error);
        QVERIFY(fresh->listCustomers(kTenant).empty()); // nothing of the save was written
        // No outbox entry may remain for a customer that was not saved, since the entry would
        // announce a change that never took place.
        QCOMPARE(fresh->pendingOutboxCount(kTenant), 0);
    }
    QVERIFY(!saved);
    // The text has three parts checked one by one: the opening that leads to the collection's
    // name, the cause expected for this row, and the assurance that the data was left alone.
    QVERIFY2(error.contains(problem), qPrintable(error));
    QVERIFY2(error.startsWith(QLatin1String("The stored ")), qPrintable(error));
    QVERIFY(error.contains(QLatin1String("left as it is")));
    QCOMPARE(changed.count(), 0);
    // The encrypted value is the same as before the attempt, so the entry was not replaced by any
    // of the calls above.
    QCOMPARE(raw.value(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = ?;"), {key}), before);
}

// Unlike the generic store, saveParkedCart does not write the generated id and time back to the
// caller. They can only be seen by loading the list again.
void TestCollections::parkedCartsRoundTrip()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    ParkedCart first = cart(QString(), QStringLiteral("Hold 10:15"));
    const ParkedCart original = first;
    QVERIFY(fresh->saveParkedCart(kTenant, first));
    QCOMPARE(first, original); // the caller's record is untouched
    // Saved with an empty tenant, yet loaded below under kTenant, so the current tenant of a fresh
    // vault is the default one.
    QVERIFY(fresh->saveParkedCart(QString(), cart(QStringLiteral("c2"), QStringLiteral("Hold 10:20"))));

    std::vector<ParkedCart> list = fresh->loadParkedCarts(kTenant);
    QCOMPARE(list.size(), std::size_t(2));
    QCOMPARE(list[0].id, QStringLiteral("c2")); // newest first
    QCOMPARE(list[1].label, QStringLiteral("Hold 10:15"));
    QCOMPARE(list[1].id.size(), 36);
    QVERIFY(list[1].created_at.endsWith(QLatin1Char('Z')));
    QCOMPARE(list[1].grand_total, 232.0);
    QCOMPARE(list[1].item_count, 2);
    QCOMPARE(list[1].cart_json, QStringLiteral("{\"items\":[]}"));

    // Saving an existing id replaces it in place.
    ParkedCart changedCart = list[1];
    // The edit is made on a loaded cart because only that copy carries the generated id. Saving
    // `first` again, with its empty id, would not refer to the stored cart.
    changedCart.label = QStringLiteral("Table 4");
    changedCart.grand_total = 500;
    QVERIFY(fresh->saveParkedCart(kTenant, changedCart));
    list = fresh->loadParkedCarts(kTenant);
    QCOMPARE(list.size(), std::size_t(2));
    QCOMPARE(list[1], changedCart);
    QCOMPARE(changed.count(), 0); // parked carts emit nothing

    const QJsonObject storedCart =
        storedArray(*fresh, QStringLiteral("pos_parked_carts_") + kTenant).at(0).toObject();
    // Pins the number of stored fields, so adding one to the parked cart's JSON means updating
    // this count.
    QCOMPARE(storedCart.keys().size(), 8);
    // The item count must be stored as a JSON number and not as text.
    QVERIFY(storedCart.value(QLatin1String("item_count")).isDouble());
}

// Of the four stored entries only "a" and "c" count as carts: one has an empty id, and "b" has no
// cart contents.
void TestCollections::parkedCartsSkipIncompleteEntries()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString key = QStringLiteral("pos_parked_carts_") + kTenant;
    QVERIFY(fresh->writeSecureValue(
        key, QStringLiteral("[{\"id\":\"a\",\"cart_json\":\"{}\"},{\"id\":\"\",\"cart_json\":\"{}\"},"
                            "{\"id\":\"b\"},{\"id\":\"c\",\"cart_json\":\"{}\",\"item_count\":1.5}]")));
    std::vector<ParkedCart> list = fresh->loadParkedCarts(kTenant);
    QCOMPARE(list.size(), std::size_t(2));
    QCOMPARE(list[0].id, QStringLiteral("a"));
    QCOMPARE(list[1].id, QStringLiteral("c"));
    // A fractional 1.5 is not a whole number, so it reads as the default 0 and is not rounded. The
    // cart itself is still usable and is kept.
    QCOMPARE(list[1].item_count, 0);
    // Removing an id that is not there succeeds, since the wanted state already holds. The list is
    // still rewritten, and that drops the two unusable entries: 4 stored elements become 2.
    QVERIFY(fresh->removeParkedCart(kTenant, QStringLiteral("zzz")));
    QCOMPARE(storedArray(*fresh, key).size(), 2);
}

// Spaces and a tab count as no cart contents, so the check has to trim before it tests for
// emptiness. The cart already stored must be left exactly as it was.
void TestCollections::parkedCartBlankRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveParkedCart(kTenant, cart(QStringLiteral("a"), QStringLiteral("x"))));
    const QString key = QStringLiteral("pos_parked_carts_") + kTenant;
    const QString before = stored(*fresh, key);
    ParkedCart blank = cart(QStringLiteral("b"), QStringLiteral("y"));
    blank.cart_json = QStringLiteral("  \t");
    QString error;
    QVERIFY(!fresh->saveParkedCart(kTenant, blank, &error));
    QCOMPARE(error, QStringLiteral("The cart to park is empty."));
    QCOMPARE(stored(*fresh, key), before);
}

// Two entries share the id "a" with "b" between them. Removal takes out all matches, not just the
// first.
void TestCollections::parkedCartRemove()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString key = QStringLiteral("pos_parked_carts_") + kTenant;
    QVERIFY(fresh->writeSecureValue(key, QStringLiteral("[{\"id\":\"a\",\"cart_json\":\"{}\"},{\"id\":\"b\",\"cart_json\":"
                                                        "\"{}\"},{\"id\":\"a\",\"cart_json\":\"{}\"}]")));
    QVERIFY(fresh->removeParkedCart(kTenant, QStringLiteral("a")));
    const std::vector<ParkedCart> list = fresh->loadParkedCarts(kTenant);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].id, QStringLiteral("b"));
}

// A tenant with no stored tabs sees 14 built-in spaces: 6 tables, 2 VIP lounges, 2 bar counters
// and 4 rooms. Loading only shows them; they are stored once an operation changes one of them.
void TestCollections::tabsDefaultSpaces()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const std::vector<HospitalityTab> tabs = fresh->loadHospitalityTabs(kTenant);
    QCOMPARE(tabs.size(), std::size_t(14));
    QStringList ids;
    for (const HospitalityTab &t : tabs) {
        ids << t.id;
        QCOMPARE(t.tenant_id, kTenant);
        QCOMPARE(t.status, QStringLiteral("available"));
    }
    QCOMPARE(ids, (QStringList{"tbl-1", "tbl-2", "tbl-3", "tbl-4", "tbl-5", "tbl-6", "vip-1", "vip-2", "bar-1", "bar-2",
                               "rm-101", "rm-102", "rm-103", "rm-104"}));
    QCOMPARE(tabs[6].space_name, QStringLiteral("VIP Lounge 1"));
    // Index 6 is the first lounge, which has the type "table": there is no separate type for VIP
    // spaces. Index 9 is the second bar counter and index 13 the last room.
    QCOMPARE(tabs[6].space_type, QStringLiteral("table"));
    QCOMPARE(tabs[9].space_type, QStringLiteral("bar"));
    QCOMPARE(tabs[13].space_name, QStringLiteral("Room 104"));
    QCOMPARE(tabs[13].space_type, QStringLiteral("room"));
    const QString key = QStringLiteral("hospitality_tabs_") + kTenant;
    QCOMPARE(stored(*fresh, key), QStringLiteral("<absent>")); // the loader writes nothing

    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(fresh->releaseHospitalityTab(kTenant, QStringLiteral("tbl-3")));
    QCOMPARE(changed.count(), 1);
    // Releasing one default space stores all 14. Had only tbl-3 been written, the other spaces
    // would be gone at the next load.
    QCOMPARE(storedArray(*fresh, key).size(), 14);

    // A stored empty list means that there are no spaces. The defaults stand in only for a key
    // that was never written.
    QVERIFY(fresh->writeSecureValue(key, QStringLiteral("[]")));
    QVERIFY(fresh->loadHospitalityTabs(kTenant).empty());
}

// The status is worked out from the order lines on both load and save, so neither a stored nor a
// passed "occupied" counts for a tab without lines. In the seed text, t2 has an empty name and is
// left out on loading.
void TestCollections::tabsStatusFollowsLines()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const QString key = QStringLiteral("hospitality_tabs_") + kTenant;
    QVERIFY(fresh->writeSecureValue(key, QStringLiteral("[{\"id\":\"t1\",\"space_name\":\"Deck\",\"status\":\"occupied\","
                                                        "\"items\":[]},{\"id\":\"t2\",\"space_name\":\"\"}]")));
    std::vector<HospitalityTab> tabs = fresh->loadHospitalityTabs(kTenant);
    QCOMPARE(tabs.size(), std::size_t(1));
    QCOMPARE(tabs[0].status, QStringLiteral("available"));
    QCOMPARE(tabs[0].tenant_id, kTenant); // missing tenant reads as the key's tenant

    // Sets the status by hand on a tab that has no lines; the stored text checked below must say
    // "available" all the same.
    HospitalityTab fake = tabs[0];
    fake.status = QStringLiteral("occupied");
    QVERIFY(fresh->saveHospitalityTab(kTenant, fake));
    QCOMPARE(storedArray(*fresh, key).at(0).toObject().value(QLatin1String("status")).toString(),
             QStringLiteral("available"));

    // Has a line but neither id nor status, so the save must supply an id and derive "occupied"
    // from the line.
    HospitalityTab added;
    added.space_name = QStringLiteral("Room 201");
    added.space_type = QStringLiteral("room");
    added.items = {orderLine(QStringLiteral("tea"), 2, 150)};
    QVERIFY(fresh->saveHospitalityTab(QString(), added));
    QVERIFY(added.id.isEmpty()); // the caller's record is untouched
    tabs = fresh->loadHospitalityTabs(kTenant);
    QCOMPARE(tabs.size(), std::size_t(2));
    QCOMPARE(tabs[1].space_name, QStringLiteral("Room 201")); // appended
    QCOMPARE(tabs[1].status, QStringLiteral("occupied"));
    QCOMPARE(tabs[1].id.size(), 36);

    HospitalityTab blank;
    // A name of spaces alone is treated as blank and refused, leaving the two tabs as they are.
    blank.space_name = QStringLiteral("   ");
    QString error;
    QVERIFY(!fresh->saveHospitalityTab(kTenant, blank, &error));
    QCOMPARE(fresh->loadHospitalityTabs(kTenant).size(), std::size_t(2));
}

// A missing field takes its default, while a field that is present but empty keeps its empty text.
// Here qty and station are missing and become 1 and "kitchen", and the unit is stored as an empty
// string.
void TestCollections::tabsLineDefaults()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->writeSecureValue(QStringLiteral("hospitality_tabs_") + kTenant,
                                    QStringLiteral("[{\"id\":\"t1\",\"space_name\":\"Deck\",\"items\":[{\"item_id\":"
                                                   "\"x\",\"unit\":\"\"}]}]")));
    const std::vector<HospitalityTab> tabs = fresh->loadHospitalityTabs(kTenant);
    QCOMPARE(tabs.size(), std::size_t(1));
    QCOMPARE(tabs[0].items.size(), 1);
    const KitchenOrderLine &l = tabs[0].items.at(0);
    QCOMPARE(l.qty, 1.0);
    QCOMPARE(l.unit, QString()); // an empty text stays empty
    QCOMPARE(l.station, QStringLiteral("kitchen"));
    QCOMPARE(l.kot_printed, false);
    // No status is stored for this tab; its single line is enough to make it occupied.
    QCOMPARE(tabs[0].status, QStringLiteral("occupied"));
}

// Merging moves the source's lines into the target and frees the source. A line is added to an
// existing one only if the item and price match and the printed state allows it; the others are
// appended.
void TestCollections::tabsMerge()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    HospitalityTab source;
    source.id = QStringLiteral("tbl-1");
    source.space_name = QStringLiteral("Table 1");
    source.guest_name = QStringLiteral("Otieno");
    source.waiter_name = QStringLiteral("Amina");
    // One line for each case: an unprinted A that can be combined, a B already printed while the
    // target's B is not, and a free line without an item id.
    source.items = {orderLine(QStringLiteral("A"), 2, 350), orderLine(QStringLiteral("B"), 1, 100, true),
                    orderLine(QString(), 1, 20)};
    HospitalityTab target;
    target.id = QStringLiteral("tbl-2");
    target.space_name = QStringLiteral("Table 2");
    // The target has a guest but no waiter, so the merge can be seen to keep the name that is
    // there and to fill in the one that is missing.
    target.guest_name = QStringLiteral("Njeri");
    target.items = {orderLine(QStringLiteral("A"), 1, 350.004), orderLine(QStringLiteral("B"), 1, 100, false)};
    QVERIFY(fresh->saveHospitalityTab(kTenant, source));
    QVERIFY(fresh->saveHospitalityTab(kTenant, target));

    QVERIFY(fresh->mergeHospitalityTabs(kTenant, QStringLiteral("tbl-1"), QStringLiteral("tbl-2")));
    const std::vector<HospitalityTab> tabs = fresh->loadHospitalityTabs(kTenant);
    // These point into `tabs`, so the vector must stay alive and unchanged while they are used.
    const HospitalityTab *s = nullptr;
    const HospitalityTab *t = nullptr;
    for (const HospitalityTab &tab : tabs) {
        if (tab.id == QLatin1String("tbl-1")) s = &tab;
        if (tab.id == QLatin1String("tbl-2")) t = &tab;
    }
    QVERIFY(s && t);
    QCOMPARE(s->items.size(), 0);
    QCOMPARE(s->status, QStringLiteral("available"));
    QVERIFY(s->guest_name.isEmpty() && s->waiter_name.isEmpty());
    // A combines to 2 + 1 = 3, as 350 and 350.004 differ by only 0.004. The target's own B stays
    // at index 1, the printed B follows at 2 and the free line at 3, which makes 4 lines.
    QCOMPARE(t->items.size(), 4);
    QCOMPARE(t->items.at(0).qty, 3.0);            // unprinted A, price within 0.005
    QCOMPARE(t->items.at(2).kot_printed, true);   // printed B stays a line of its own
    QVERIFY(t->items.at(3).item_id.isEmpty());    // free line always appended
    QCOMPARE(t->guest_name, QStringLiteral("Njeri"));
    QCOMPARE(t->waiter_name, QStringLiteral("Amina"));
    QCOMPARE(t->status, QStringLiteral("occupied"));
}

// Refused merges and releases must leave the vault untouched. The built-in spaces are visible to
// these calls, so the last check also makes sure that they were not stored on the way to a
// refusal.
void TestCollections::tabsMergeRefusals()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(!fresh->mergeHospitalityTabs(kTenant, QStringLiteral("tbl-1"), QStringLiteral("tbl-1")));
    QVERIFY(!fresh->mergeHospitalityTabs(kTenant, QString(), QStringLiteral("tbl-1")));
    QVERIFY(!fresh->mergeHospitalityTabs(kTenant, QStringLiteral("tbl-1"), QStringLiteral("tbl-2"))); // no lines
    QVERIFY(!fresh->mergeHospitalityTabs(kTenant, QStringLiteral("tbl-1"), QStringLiteral("nope")));
    QVERIFY(!fresh->releaseHospitalityTab(kTenant, QStringLiteral("nope")));
    QCOMPARE(stored(*fresh, QStringLiteral("hospitality_tabs_") + kTenant), QStringLiteral("<absent>"));
}

// The call returns how many lines it has newly marked. The wine line starts out printed and so is
// not counted for the bar, which leaves just the beer.
void TestCollections::tabsMarkPrinted()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    HospitalityTab t;
    t.id = QStringLiteral("bar-1");
    t.space_name = QStringLiteral("Bar Counter 1");
    t.items = {orderLine(QStringLiteral("beer"), 2, 300, false, QStringLiteral("bar")),
               orderLine(QStringLiteral("chips"), 1, 200, false, QStringLiteral("kitchen")),
               orderLine(QStringLiteral("wine"), 1, 900, true, QStringLiteral("bar"))};
    QVERIFY(fresh->saveHospitalityTab(kTenant, t));
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    // The station name is trimmed and compared without regard to case, so " BAR " matches lines
    // stored as "bar".
    QCOMPARE(fresh->markKitchenLinesPrinted(kTenant, QStringLiteral("bar-1"), QStringLiteral(" BAR ")), 1);
    QCOMPARE(fresh->markKitchenLinesPrinted(kTenant, QStringLiteral("bar-1"), QStringLiteral("bar")), 0);
    // Only the first call marked anything. The second found nothing left to do for the bar and so
    // sent no signal.
    QCOMPARE(changed.count(), 1);
    // An empty station stands for all stations. The chips are the only line still unprinted, hence
    // 1.
    QCOMPARE(fresh->markKitchenLinesPrinted(kTenant, QStringLiteral("bar-1"), QString()), 1);
    QCOMPARE(fresh->markKitchenLinesPrinted(kTenant, QStringLiteral("nope"), QString()), 0);
}

// A space with open order lines cannot be removed, as its order would be lost with it.
void TestCollections::tabsRemove()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    HospitalityTab busy;
    busy.id = QStringLiteral("tbl-1");
    busy.space_name = QStringLiteral("Table 1");
    busy.items = {orderLine(QStringLiteral("A"), 1, 10)};
    QVERIFY(fresh->saveHospitalityTab(kTenant, busy));
    QVERIFY(!fresh->removeHospitalityTab(kTenant, QStringLiteral("tbl-1")));
    // Still 14: the saved tab took the place of the built-in tbl-1, and the refused removal took
    // nothing away.
    QCOMPARE(fresh->loadHospitalityTabs(kTenant).size(), std::size_t(14));
    QVERIFY(fresh->removeHospitalityTab(kTenant, QStringLiteral("tbl-2")));
    QCOMPARE(fresh->loadHospitalityTabs(kTenant).size(), std::size_t(13));
    // Removing a space that is already gone fails, whereas removing an unknown parked cart
    // succeeds.
    QVERIFY(!fresh->removeHospitalityTab(kTenant, QStringLiteral("tbl-2")));
}

// Runs the tests on a QCoreApplication, so no display is needed. The moc output is included below
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCollections)
#include "tst_collections.moc"
