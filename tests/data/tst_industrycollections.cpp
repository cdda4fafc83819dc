// The industry desks' record lists: every family's loader over the stored
// forms a list can take (nothing, blanks, a mixed array, an object, broken
// text, a value that cannot be decrypted, plain text), tenants, and the chama
// welfare totals.

#include "FreshVault.h"
#include "SqliteProbe.h"
#include "data/industry/IndustryCollections.h"
#include "data/store/CollectionStore.h"

#include "records/industry/ApiaryHoneyBatch.h"
#include "records/industry/ApiaryHoneyExtractionBatch.h"
#include "records/industry/BottledWaterFillingBatch.h"
#include "records/industry/BottledWaterMicroplantBatch.h"
#include "records/industry/ColdChainTempLog.h"
#include "records/industry/ContainerDepotReleaseOrder.h"
#include "records/industry/PharmaGmpContractBatch.h"
#include "tst_industrycollections/IndustryLoaderTable.h"
#include "vault/BusinessScope.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using solvanta::test::IndustryLoader;

using Vault = VaultDatabase;

// The list is built on the first call and kept for the rest of the run, so the references loaderOf
// hands out stay valid in every test. Row names, keys and load calls all come from these entries,
// so a loader added to one of the four parts is tested without further changes here.
const QList<IndustryLoader> &allLoaders()
{
    static const QList<IndustryLoader> all = [] {
        QList<IndustryLoader> v;
        // A braced list needs one element type, so the four functions must all return the same
        // type. The copies they return live until the loop ends, which keeps the iterators in the
        // next line valid.
        for (const auto &part : {test::industryLoaders01to04(), test::industryLoaders05to08(),
                                 test::industryLoaders09to12(), test::industryLoaders13to16()})
            v += QList<IndustryLoader>(part.begin(), part.end());
        return v;
    }();
    return all;
}

// Finds the entry again from the family name a data row carries, by comparing the whole name with
// case.
const IndustryLoader &loaderOf(const QString &family)
{
    for (const IndustryLoader &l : allLoaders()) {
        if (family == QLatin1String(l.family)) return l;
    }
    // Ends the whole program instead of failing one row, so nothing has to be returned after it.
    qFatal("no loader for %s", qPrintable(family));
}

// What the loader must return for the given stored objects: each object as
// its family's reader makes it.
QList<QJsonObject> readAs(const QString &family, const QJsonArray &objects)
{
    // The result is used without a check, so the name must be one findIndustryFamily knows.
    const IndustryFamily *f = findIndustryFamily(family);
    QList<QJsonObject> out;
    // Both sides of a comparison pass through the family's reader, so whatever the reader adds or
    // drops for a sparse record such as kSecond is expected too. Order and repeats are kept as
    // given.
    for (const QJsonValue &v : objects)
        out << f->readBack(v.toObject());
    return out;
}

// Writes an array as a list and any other value as an object. A plain number or text would
// therefore come out as {}, so callers pass only arrays and objects.
QString compact(const QJsonValue &v)
{
    return QString::fromUtf8(v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                         : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

// The tenant_id here is that of no data row, as those are named tenant-1, tenant-2 and so on. A
// loader that dropped records by their inner tenant would lose this one.
const QJsonObject kFirst{{QStringLiteral("id"), QStringLiteral("rec-a")},
                         {QStringLiteral("tenant_id"), QStringLiteral("t")},
                         {QStringLiteral("currency"), QStringLiteral("UGX")}};
// Has neither tenant_id nor currency, so it also shows what a reader makes of missing fields.
const QJsonObject kSecond{{QStringLiteral("id"), QStringLiteral("rec-b")},
                          {QStringLiteral("created_at"), QStringLiteral("2026-01-02T03:04:05.000Z")}};
const QJsonObject kOtherTenant{{QStringLiteral("id"), QStringLiteral("rec-c")},
                               {QStringLiteral("tenant_id"), QStringLiteral("someone-else")}};

// One line of the chama welfare ledger. A null type leaves entry_type out altogether, which is not
// the same as an empty one, and a fee of 0 leaves out interest_fee_amount.
QJsonObject entry(const char *type, const QString &member, double amount, double fee = 0)
{
    QJsonObject o{{QStringLiteral("member_name"), member}, {QStringLiteral("amount"), amount}};
    if (type) o.insert(QStringLiteral("entry_type"), QLatin1String(type));
    if (fee != 0) o.insert(QStringLiteral("interest_fee_amount"), fee);
    return o;
}

} // namespace

// Checks the loaders against one shared vault. Tests named with _data fill the table of rows for
// the test of the same name, and most rows write a raw value under the loader's prefix plus a
// tenant id before loading it.
class IndustryCollectionsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void loads_data();
    void loads();
    void unreadableValueReadsEmptyAndStays_data();
    void unreadableValueReadsEmptyAndStays();
    void plainValueReads_data();
    void plainValueReads();
    void tenants_data();
    void tenants();
    void familiesWithSimilarNamesKeepApart();
    void newRecordsNumberWithTheirOwnPrefix();

    void chamaTotals_data();
    void chamaTotals();
    void chamaTotalsOneFigureOnly();

private:
    // Declared before m_rowBusiness, so it is destroyed after it; the business refers to this
    // vault and must not outlive it.
    FreshVault<Vault> m_vault;
    // Counts on over all the tests and is not reset between them, so no two calls of nextTenant
    // give the same id.
    int m_row = 0;
    // A tenant of its own for each data row, so rows never see each other's
    // lists; the vault's own business stays signed in, and the row's is
    // named to it for as long as the row runs.
    std::unique_ptr<AnotherBusiness> m_rowBusiness;
    QString nextTenant()
    {
        const QString tenant = QStringLiteral("tenant-%1").arg(++m_row);
        // The old business has to end before the next one begins. Without this line make_unique
        // would build the new one first, and the old one's destructor would run after it.
        m_rowBusiness.reset();
        m_rowBusiness = std::make_unique<AnotherBusiness>(*m_vault, tenant);
        return tenant;
    }
};

void IndustryCollectionsTest::initTestCase()
{
    // Qt Test runs this once before the other tests and skips them all if it fails, so they can
    // use the vault without checking it.
    QVERIFY2(m_vault.open().isEmpty(), qPrintable(m_vault.lastError));
}

// Makes eleven rows for each loader. The expected column holds the raw objects that should
// survive; loads() passes them through the family's reader before comparing.
void IndustryCollectionsTest::loads_data()
{
    QTest::addColumn<QString>("family");
    // Null and empty differ here: a null text writes no entry, while a text of blanks is written
    // as it stands.
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<QJsonArray>("expected");

    const QString first = compact(kFirst), second = compact(kSecond), other = compact(kOtherTenant);
    for (const IndustryLoader &l : allLoaders()) {
        const QString f = QString::fromLatin1(l.family);
        auto row = [&](const char *what, const QString &stored, const QJsonArray &expected) {
            QTest::addRow("%s: %s", l.family, what) << f << stored << expected;
        };
        row("nothing stored", QString(), {});
        row("empty list", QStringLiteral("[]"), {});
        row("blanks only", QStringLiteral(" \t\n "), {});
        row("blanks around a list", QStringLiteral(" \n[%1]\t ").arg(first), {kFirst});
        row("stored order", QStringLiteral("[%1,%2]").arg(second, first), {kSecond, kFirst});
        // Of the seven elements only the two objects count. The object inside the nested array is
        // not lifted out, and the empty object still gives a record.
        row("elements that are not objects",
            QStringLiteral("[%1,3,\"x\",null,true,[%2],{}]").arg(first, second), {kFirst, QJsonObject()});
        row("same id twice", QStringLiteral("[%1,%1]").arg(first), {kFirst, kFirst});
        // The key alone decides whose list it is, so a record naming another tenant inside is
        // still returned.
        row("another tenant inside", QStringLiteral("[%1]").arg(other), {kOtherTenant});
        row("an object, not a list", QStringLiteral("{\"items\":[%1]}").arg(first), {});
        row("not JSON", QStringLiteral("{{nope"), {});
        // Text after the closing bracket spoils the whole value, so not even the first list is
        // read.
        row("a list followed by more", QStringLiteral("[%1] [%2]").arg(first, second), {});
    }
}

// The second comparison reads the raw text back with <absent> as its default. That tells a missing
// entry from an empty one, so a loader that stored an empty list or tidied the blanks would fail
// here.
void IndustryCollectionsTest::loads()
{
    QFETCH(QString, family);
    QFETCH(QString, stored);
    QFETCH(QJsonArray, expected);
    const IndustryLoader &loader = loaderOf(family);
    const QString tenant = nextTenant();
    const QString key = QLatin1String(loader.prefix) + tenant;
    if (!stored.isNull()) QVERIFY(m_vault->writeSecureValue(key, stored));
    QCOMPARE(loader.load(*m_vault, tenant), readAs(family, expected));
    // Loading never writes.
    QCOMPARE(m_vault->readSecureValue(key, QStringLiteral("<absent>")),
             stored.isNull() ? QStringLiteral("<absent>") : stored);
}

void IndustryCollectionsTest::unreadableValueReadsEmptyAndStays_data()
{
    QTest::addColumn<QString>("family");
    // One row for each family. Two other _data functions call this one, which adds the same column
    // and rows to their own tables.
    for (const IndustryLoader &l : allLoaders())
        QTest::newRow(l.family) << QString::fromLatin1(l.family);
}

// A value sealed for another key cannot be decrypted under this one.
void IndustryCollectionsTest::unreadableValueReadsEmptyAndStays()
{
    QFETCH(QString, family);
    const IndustryLoader &loader = loaderOf(family);
    const QString tenant = nextTenant();
    const QString key = QLatin1String(loader.prefix) + tenant;
    const QString donor = QStringLiteral("donor_") + tenant;
    // Written through the vault so that it is truly sealed, then copied below with plain SQL to
    // the loader's key, which the vault's own write would have sealed afresh.
    QVERIFY(m_vault->writeSecureValue(donor, QStringLiteral("[%1]").arg(compact(kFirst))));
    SqliteProbe probe(m_vault->databasePath());
    QVERIFY(probe.exec(QStringLiteral("INSERT INTO secure_kv(k, v_enc, updated_at) SELECT '%1', v_enc, "
                                      "updated_at FROM secure_kv WHERE k = '%2';")
                           .arg(key, donor)));
    const QString before =
        probe.value(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = '%1';").arg(key));
    // Proves that the copy arrived and is sealed. Without it, a missing or plain row could explain
    // the empty list just as well.
    QVERIFY(before.startsWith(QLatin1String("ENC1:")));
    QVERIFY(loader.load(*m_vault, tenant).isEmpty());
    // The sealed text must stay byte for byte, so that a failed read does not cost the stored
    // data.
    QCOMPARE(probe.value(QStringLiteral("SELECT v_enc FROM secure_kv WHERE k = '%1';").arg(key)), before);
}

void IndustryCollectionsTest::plainValueReads_data()
{
    unreadableValueReadsEmptyAndStays_data();
}

// A list stored without encryption reads like a sealed one.
void IndustryCollectionsTest::plainValueReads()
{
    QFETCH(QString, family);
    const IndustryLoader &loader = loaderOf(family);
    const QString tenant = nextTenant();
    SqliteProbe probe(m_vault->databasePath());
    // The JSON goes straight into a quoted SQL literal. That works because kSecond holds no single
    // quote; a record with one would need it doubled.
    QVERIFY(probe.exec(QStringLiteral("INSERT INTO secure_kv(k, v_enc, updated_at) VALUES('%1%2', '[%3]', "
                                      "'2026-01-01T00:00:00.000Z');")
                           .arg(QLatin1String(loader.prefix), tenant, compact(kSecond))));
    QCOMPARE(loader.load(*m_vault, tenant), readAs(family, {kSecond}));
}

void IndustryCollectionsTest::tenants_data()
{
    unreadableValueReadsEmptyAndStays_data();
}

// An empty tenant id reads the current tenant's list; any other is used as
// given, untrimmed.
void IndustryCollectionsTest::tenants()
{
    QFETCH(QString, family);
    const IndustryLoader &loader = loaderOf(family);
    // The signed-in tenant is the same for every row, but each family writes under its own prefix.
    const QString current = m_vault->currentTenantId();
    const QString other = nextTenant();
    // The two lists differ in length, one record against two, so a loader that read the wrong
    // tenant's list cannot pass by chance.
    QVERIFY(m_vault->writeSecureValue(QLatin1String(loader.prefix) + current,
                                      QStringLiteral("[%1]").arg(compact(kFirst))));
    QVERIFY(m_vault->writeSecureValue(QLatin1String(loader.prefix) + other,
                                      QStringLiteral("[%1,%2]").arg(compact(kSecond), compact(kFirst))));
    QCOMPARE(loader.load(*m_vault, QString()), readAs(family, {kFirst}));
    QCOMPARE(loader.load(*m_vault, current), readAs(family, {kFirst}));
    QCOMPARE(loader.load(*m_vault, other), readAs(family, {kSecond, kFirst}));
    // With a blank at the end the id makes another key, which holds nothing. A loader that trimmed
    // it would return the two records above.
    QVERIFY(loader.load(*m_vault, other + QLatin1Char(' ')).isEmpty());
}

// Collections whose names share words are read by their exact keys only.
void IndustryCollectionsTest::familiesWithSimilarNamesKeepApart()
{
    // One tenant serves all three pairs, so only the part of the key before the tenant id keeps
    // the lists apart.
    const QString tenant = nextTenant();
    BottledWaterMicroplantBatch plant;
    plant.batch_number = QStringLiteral("BTL-WTR-0001");
    QVERIFY(m_vault->writeSecureValue(QStringLiteral("bottled_water_microplant_batches_") + tenant,
                                      compact(listToJson(QList<BottledWaterMicroplantBatch>{plant}))));
    QCOMPARE(m_vault->loadBottledWaterMicroplantBatches(tenant).size(), std::size_t(1));
    QVERIFY(m_vault->loadBottledWaterFillingBatches(tenant).empty());

    ApiaryHoneyBatch honey;
    QVERIFY(m_vault->writeSecureValue(QStringLiteral("apiary_honey_batches_") + tenant,
                                      compact(listToJson(QList<ApiaryHoneyBatch>{honey, honey}))));
    // Two equal records count as two, as loading does not merge repeats.
    QCOMPARE(m_vault->loadApiaryHoneyBatches(tenant).size(), std::size_t(2));
    QVERIFY(m_vault->loadApiaryHoneyExtractionBatches(tenant).empty());

    ContainerDepotReleaseOrder order;
    order.release_order_number = QStringLiteral("ICD-REL-0001");
    QVERIFY(m_vault->writeSecureValue(QStringLiteral("container_depot_demurrage_") + tenant,
                                      compact(listToJson(QList<ContainerDepotReleaseOrder>{order}))));
    // The records under the demurrage key are release orders, so the list is read back as that
    // type and compared whole.
    const std::vector<ContainerDepotReleaseOrder> orders = m_vault->loadContainerDepotDemurrage(tenant);
    QCOMPARE(orders.size(), std::size_t(1));
    QCOMPARE(orders[0], order);
}

// The store's generic save completes a new record by its family's rules; the
// two families that once shared a prefix with another number on their own.
void IndustryCollectionsTest::newRecordsNumberWithTheirOwnPrefix()
{
    // A fresh tenant has no records yet, so each family's numbering must start at 0001.
    const QString tenant = nextTenant();
    BottledWaterMicroplantBatch plant;
    BottledWaterFillingBatch filling;
    PharmaGmpContractBatch gmp;
    ColdChainTempLog reading;
    // The save fills in the record it is given, which is why the checks below read the local
    // variables. All four share one tenant, so a counter common to the families would give the
    // second one 0002.
    QVERIFY(m_vault->collectionStore().saveCollectionRecord(
        industryCollectionRules<BottledWaterMicroplantBatch>(), tenant, plant));
    QVERIFY(m_vault->collectionStore().saveCollectionRecord(
        industryCollectionRules<BottledWaterFillingBatch>(), tenant, filling));
    QVERIFY(m_vault->collectionStore().saveCollectionRecord(industryCollectionRules<PharmaGmpContractBatch>(),
                                                            tenant, gmp));
    QVERIFY(m_vault->collectionStore().saveCollectionRecord(industryCollectionRules<ColdChainTempLog>(),
                                                            tenant, reading));
    QCOMPARE(plant.batch_number, QStringLiteral("BTL-WTR-0001"));
    QCOMPARE(filling.filling_batch_number, QStringLiteral("BTL-FIL-0001"));
    QCOMPARE(gmp.gmp_batch_number, QStringLiteral("PHR-CMO-0001"));
    QCOMPARE(reading.log_number, QStringLiteral("COLD-LOG-0001"));
    QCOMPARE(filling.tenant_id, tenant);
    QCOMPARE(filling.currency, QStringLiteral("KES"));
    QVERIFY(!filling.created_at.isEmpty());
    QVERIFY(!reading.recorded_at.isEmpty()); // the creation stamp of a reading
    const std::vector<BottledWaterFillingBatch> stored = m_vault->loadBottledWaterFillingBatches(tenant);
    QCOMPARE(stored.size(), std::size_t(1));
    // The caller's copy and the stored one must agree, including the number, tenant and stamp that
    // the save filled in.
    QCOMPARE(stored[0], filling);
}

// Entries are listed newest first, but the sums follow from replaying them oldest first. A
// member's advance stops at 0 after every repayment, while the pool may dip below 0 on the way and
// is raised to 0 only at the end.
void IndustryCollectionsTest::chamaTotals_data()
{
    QTest::addColumn<QString>("stored"); // newest first; null: nothing stored
    QTest::addColumn<double>("poolCash");
    QTest::addColumn<double>("advances");

    auto ledger = [](const QList<QJsonObject> &entries) {
        QJsonArray a;
        for (const QJsonObject &e : entries)
            a.append(e);
        return compact(a);
    };
    const QString a = QStringLiteral("Achieng"), b = QStringLiteral("Baraka");
    QTest::newRow("nothing stored") << QString() << 0.0 << 0.0;
    QTest::newRow("empty ledger") << QStringLiteral("[]") << 0.0 << 0.0;
    QTest::newRow("unreadable ledger") << QStringLiteral("{{nope") << 0.0 << 0.0;
    // From the oldest: 2000 comes in; 1000 goes out, leaving 1000 in the pool and 1100 owed with
    // the fee; 300 comes back, giving 1300 and 800. The blank and small letter in " achieng" do
    // not make another member.
    QTest::newRow("worked example") << ledger(
                                           {entry("loan_repayment", a, 300),
                                            entry("loan_disbursement", QStringLiteral(" achieng"), 1000, 100),
                                            entry("share_contribution", b, 2000)})
                                    << 1300.0 << 800.0;
    // The pool takes the full 500, so 1000 - 200 + 500 = 1300, while the advance of 200 ends at 0
    // and not at -300.
    QTest::newRow("repayment beyond the balance")
        << ledger({entry("loan_repayment", a, 500), entry("loan_disbursement", a, 200),
                   entry("share_contribution", b, 1000)})
        << 1300.0 << 0.0;
    // The repayment comes when nothing is owed, so it adds to the pool but is no credit towards
    // the later advance. Summing without regard to order would give 700 instead of 1000.
    QTest::newRow("repayment older than the advance")
        << ledger({entry("loan_disbursement", a, 1000), entry("loan_repayment", a, 300),
                   entry("share_contribution", b, 2000)})
        << 1300.0 << 1000.0;
    QTest::newRow("repayment without an advance")
        << ledger({entry("loan_repayment", b, 400)}) << 400.0 << 0.0;
    // 1000 - 5000 would be -4000, shown as 0, while the advance still counts in full.
    QTest::newRow("advances beyond the pool")
        << ledger({entry("loan_disbursement", a, 5000), entry("share_contribution", b, 1000)}) << 0.0
        << 5000.0;
    QTest::newRow("fee counts in advances, not in the pool")
        << ledger({entry("loan_disbursement", a, 1000, 100), entry("share_contribution", b, 5000)}) << 4000.0
        << 1100.0;
    // The pool goes to -100 and then to 50. Raising it to 0 after each entry would give 150.
    QTest::newRow("names match trimmed and in any case")
        << ledger(
               {entry("loan_repayment", QStringLiteral("ACHIENG "), 150), entry("loan_disbursement", a, 100)})
        << 50.0 << 0.0;
    QTest::newRow("a space inside a name is another member")
        << ledger(
               {entry("loan_repayment", QStringLiteral("Ach ieng"), 150), entry("loan_disbursement", a, 100)})
        << 50.0 << 100.0;
    // A name of blanks and a missing one both come down to the empty name, so 100 - 60 = 40 is
    // still owed. The pool would be -40 and reads 0.
    QTest::newRow("blank names share one balance")
        << ledger({entry("loan_repayment", QStringLiteral("   "), 60),
                   entry("loan_disbursement", QString(), 100)})
        << 0.0 << 40.0;
    // The first two types are off by case and by a trailing blank, so their entries are left out
    // of both figures. Had they counted, the pool would be 500 + 300 - 100 = 700.
    QTest::newRow("entry types match exactly")
        << ledger({entry("Share_Contribution", a, 500), entry("loan_repayment ", a, 300),
                   entry("loan_disbursement", b, 100)})
        << 0.0 << 100.0;
    // A type that is a number is treated like a missing one, so this entry adds its 250 to the 700
    // of the other.
    QJsonObject numberType = entry(nullptr, a, 250);
    numberType.insert(QStringLiteral("entry_type"), 3);
    QTest::newRow("no entry type counts as a contribution")
        << ledger({entry(nullptr, a, 700), numberType}) << 950.0 << 0.0;
}

void IndustryCollectionsTest::chamaTotals()
{
    QFETCH(QString, stored);
    QFETCH(double, poolCash);
    QFETCH(double, advances);
    const QString tenant = nextTenant();
    if (!stored.isNull())
        QVERIFY(m_vault->writeSecureValue(QStringLiteral("chama_welfare_ledger_") + tenant, stored));
    // No total can be -1, so a figure left unwritten shows up even in the rows that expect 0.
    double pool = -1, out = -1; // both are written whatever the ledger holds
    m_vault->chamaWelfareTotals(tenant, &pool, &out);
    QCOMPARE(pool, poolCash);
    QCOMPARE(out, advances);
}

void IndustryCollectionsTest::chamaTotalsOneFigureOnly()
{
    // The calls below pass an empty tenant id, which stands for the signed-in tenant, so the
    // ledger is stored under that one.
    const QString tenant = m_vault->currentTenantId();
    QJsonArray ledger{entry("loan_disbursement", QStringLiteral("Wanjiku"), 400, 40),
                      entry("share_contribution", QStringLiteral("Otieno"), 1000)};
    QVERIFY(m_vault->writeSecureValue(QStringLiteral("chama_welfare_ledger_") + tenant, compact(ledger)));
    double pool = -1, advances = -1;
    // Either figure may be left out by passing null, and the other must not change: 1000 - 400 =
    // 600 in the pool, and 400 + 40 = 440 in advances.
    m_vault->chamaWelfareTotals(QString(), &pool, nullptr);
    QCOMPARE(pool, 600.0);
    m_vault->chamaWelfareTotals(QString(), nullptr, &advances);
    QCOMPARE(advances, 440.0);
    // With both left out there is nothing to compare; the call only has to return.
    m_vault->chamaWelfareTotals(QString(), nullptr, nullptr);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(IndustryCollectionsTest)
#include "tst_industrycollections.moc"
