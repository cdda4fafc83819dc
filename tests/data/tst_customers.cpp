/*
 * Checks customer records in VaultDatabase: the price a tier yields, the phone key used for
 * matching, saving and listing, the outbox entry, and lookup by id, phone or name. A customer's
 * tier and discount are kept apart from its row, in a JSON setting per tenant keyed by customer
 * id, and reads combine the two. Several tests therefore change the row or that setting by
 * different routes, such as a save, raw SQL, a second connection or a WriteScope, and expect the
 * next read to show the result. The pricing and phone tests call static functions and need no
 * vault.
 */
#include "FreshVault.h"
#include "RawVaultFile.h"

#include "data/VaultDatabase.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "vault/BusinessScope.h"
#include "vault/WriteScope.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::RawVaultFile;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Reaches the vault's own connection, the way a sale posting writes rows.
class ExposedVault : public VaultDatabase {
public:
    // Runs SQL on the same connection the vault uses, without going through saveCustomer or
    // another typed call. One call takes the mutex once, so a text with several statements runs
    // under a single lock.
    bool execOnVault(const char *sql)
    {
        QMutexLocker lock(&mutex());
        return execSql(connection(), sql);
    }
};

// Draws a new id on each call, so two customers of the same name are separate rows, while saving
// one returned object again updates its row.
Customer customer(const QString &name, const QString &phone, const QString &tier = QStringLiteral("retail"),
                  double discount = 0)
{
    Customer c;
    c.id = VaultCore::newUuid();
    c.tenant_id = kTenant;
    c.name = name;
    c.phone = phone;
    c.price_tier = tier;
    c.discount_pct = discount;
    return c;
}

// Parses the tenant's tier setting into an object keyed by customer id. Text that isn't valid
// JSON, an empty one included, gives an empty object, so a size or contains check still works.
QJsonObject tierStore(VaultDatabase &vault)
{
    return QJsonDocument::fromJson(vault.readSecureValue(QStringLiteral("customer_price_tiers_") + kTenant).toUtf8())
        .object();
}

} // namespace

class TestCustomers : public QObject {
    Q_OBJECT

private slots:
    void tierPrice_data();
    void tierPrice();
    void phoneKey_data();
    void phoneKey();
    void saveAndList();
    void outboxPayload();
    void tierStoreEntries();
    void findByPhoneThenName_data();
    void findByPhoneThenName();
    void listFollowsEveryWriter();
    void byIdTierFollowsEveryWriter();
    void saveRefusesAnotherTenantsId();
    void closedVault();
};

// Rows pair an input with the price and with whether the customer's tier or discount is what
// lowered it. A price reached by quantity alone reports false.
void TestCustomers::tierPrice_data()
{
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<double>("wholesalePrice");
    QTest::addColumn<double>("wholesaleMin");
    QTest::addColumn<QString>("tier");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("expected");
    QTest::addColumn<bool>("applied");

    QTest::addRow("retail below the wholesale minimum") << 100.0 << 80.0 << 10.0 << "retail" << 0.0 << 5.0 << 100.0
                                                        << false;
    // The minimum is inclusive: 10 of 10 gets the wholesale 80, and it counts as a quantity price,
    // not as a tier price.
    QTest::addRow("retail at the wholesale minimum") << 100.0 << 80.0 << 10.0 << "retail" << 0.0 << 10.0 << 80.0
                                                     << false;
    // A minimum of 1 doesn't turn on quantity pricing: 50 units still cost 100 each.
    QTest::addRow("wholesale minimum of 1 never switches") << 100.0 << 80.0 << 1.0 << "retail" << 0.0 << 50.0
                                                           << 100.0 << false;
    QTest::addRow("distributor from the first unit") << 100.0 << 80.0 << 10.0 << "distributor" << 0.0 << 1.0 << 80.0
                                                     << true;
    // The two reductions don't stack: 5 percent off 80 would be 76, but the result is the plain
    // wholesale 80, and the tier isn't reported as applied.
    QTest::addRow("vip at wholesale quantity") << 100.0 << 80.0 << 10.0 << "vip" << 0.0 << 10.0 << 80.0 << false;
    QTest::addRow("vip single unit") << 100.0 << 80.0 << 10.0 << "vip" << 0.0 << 1.0 << 95.0 << true;
    QTest::addRow("explicit 20 percent") << 100.0 << 80.0 << 10.0 << "retail" << 20.0 << 1.0 << 80.0 << true;
    // 95 percent is cut to 90, so 100 becomes 10 and not 5.
    QTest::addRow("explicit discount capped at 90") << 100.0 << 80.0 << 10.0 << "retail" << 95.0 << 1.0 << 10.0
                                                    << true;
    // A tiny discount counts as none: 0.004 percent would give 99.996, but the price stays 100 and
    // the flag false.
    QTest::addRow("discount below the threshold") << 100.0 << 80.0 << 10.0 << "retail" << 0.004 << 1.0 << 100.0
                                                  << false;
    QTest::addRow("tier text with capitals and spaces") << 100.0 << 80.0 << 10.0 << "  Distributor " << 0.0 << 1.0
                                                        << 80.0 << true;
    // Without a wholesale price the tiers fall back to percentages: distributor 10, trade 5 and
    // vip 5. An unlisted tier or blank text takes nothing off.
    QTest::addRow("no wholesale: distributor") << 100.0 << 0.0 << 0.0 << "distributor" << 0.0 << 1.0 << 90.0 << true;
    QTest::addRow("no wholesale: trade") << 100.0 << 0.0 << 0.0 << "trade" << 0.0 << 1.0 << 95.0 << true;
    QTest::addRow("no wholesale: vip") << 100.0 << 0.0 << 0.0 << "vip" << 0.0 << 1.0 << 95.0 << true;
    QTest::addRow("no wholesale: other tier") << 100.0 << 0.0 << 0.0 << "gold" << 0.0 << 1.0 << 100.0 << false;
    QTest::addRow("blank tier without discount") << 100.0 << 0.0 << 0.0 << "  " << 0.0 << 1.0 << 100.0 << false;
    // A wholesale price above the unit price is not used; trade takes 5 percent off 100 rather
    // than paying 120.
    QTest::addRow("wholesale above the unit price: trade") << 100.0 << 120.0 << 0.0 << "trade" << 0.0 << 1.0 << 95.0
                                                           << true;
    // A negative price is brought up to 0, and that correction isn't reported as a tier price.
    QTest::addRow("negative price raised to 0") << -10.0 << 0.0 << 0.0 << "vip" << 0.0 << 1.0 << 0.0 << false;
}

void TestCustomers::tierPrice()
{
    QFETCH(double, unitPrice);
    QFETCH(double, wholesalePrice);
    QFETCH(double, wholesaleMin);
    QFETCH(QString, tier);
    QFETCH(double, discount);
    QFETCH(double, qty);
    QFETCH(double, expected);
    QFETCH(bool, applied);

    InventoryItem item;
    item.unit_price = unitPrice;
    item.wholesale_price = wholesalePrice;
    item.wholesale_min_qty = wholesaleMin;
    Customer c;
    c.price_tier = tier;
    c.discount_pct = discount;
    // Starts as the opposite of the expected flag, so the comparison fails if the function leaves
    // it unwritten.
    bool tierApplied = !applied;
    const double price = VaultDatabase::customerTierPrice(item, c, &tierApplied, qty);
    QVERIFY2(qAbs(price - expected) < 1e-9, qPrintable(QString::number(price, 'g', 12)));
    QCOMPARE(tierApplied, applied);
    QCOMPARE(VaultDatabase::customerTierPrice(item, c, nullptr, qty), price);
}

// The key is the digits of the text, cut to the last nine. +254 712 345 678 gives 254712345678 and
// 0712-345-678 gives 0712345678; both end in 712345678, so the two spellings match.
void TestCustomers::phoneKey_data()
{
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("key");
    QTest::addRow("international with spaces") << "+254 712 345 678" << "712345678";
    QTest::addRow("local with dashes") << "0712-345-678" << "712345678";
    QTest::addRow("short stays short") << "ext 12345" << "12345";
    QTest::addRow("no digits") << "n/a" << "";
    QTest::addRow("Arabic-Indic digits kept as they are") << QString::fromUtf8("٠٧١٢٣") << QString::fromUtf8("٠٧١٢٣");
    // Digits of the extension count too: 440207946095877 has 15 digits, and its last nine are
    // 946095877.
    QTest::addRow("the last nine of a long number") << "+44 (0) 20 7946 0958 ext 77" << "946095877";
    // Mathematical digits lie past the first plane: each is two units.
    QTest::addRow("digits past the first plane") << QString::fromUcs4(U"07\U0001D7D1\U0001D7D2 3")
                                                 << QString::fromUcs4(U"07\U0001D7D1\U0001D7D23");
    // The high surrogate is followed by 1 and the low one comes after 2, so they form no pair and
    // are dropped, leaving 123.
    QTest::addRow("a surrogate without its partner is no digit")
        << QString(QChar(0xd835)) + QStringLiteral("12") + QChar(0xdfd1) + QStringLiteral("3") << "123";
}

void TestCustomers::phoneKey()
{
    QFETCH(QString, phone);
    QFETCH(QString, key);
    QCOMPARE(Customer::phoneKey(phone), key);
}

void TestCustomers::saveAndList()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QSignalSpy committed(fresh.get(), &VaultDatabase::vaultCommitted);
    Customer c = customer(QStringLiteral("Achieng Otieno"), QStringLiteral("0712345678"), QStringLiteral("trade"));
    c.email = QStringLiteral("achieng@example.com");
    c.tax_id = QStringLiteral("P051234567X");
    c.vehicle_no = QStringLiteral("KDA 123X");
    c.credit_limit = 50000;
    c.loyalty_points = 120;
    c.opening_debt = 1500;
    QVERIFY(fresh->saveCustomer(c, false));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(committed.at(0).at(0).toString(), QStringLiteral("Customer saved"));

    std::vector<Customer> list = fresh->listCustomers(kTenant);
    QCOMPARE(list.size(), std::size_t(1));
    // Compares whole records, so the sealed columns, the numbers and the tier from the setting
    // have to survive the round trip.
    QCOMPARE(list[0], c);

    RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
    // The raw row arrives as one text with | between columns, in SELECT order. Name and phone are
    // sealed, while the vehicle number lies in plain text.
    const QStringList cols =
        raw.value(QStringLiteral("SELECT name_enc, phone_enc, bank_account_enc, vehicle_no FROM customers;"))
            .split(QLatin1Char('|'));
    QVERIFY(cols.at(0).startsWith(QLatin1String("ENC1:")));
    QVERIFY(cols.at(1).startsWith(QLatin1String("ENC1:")));
    QCOMPARE(cols.at(2), QString()); // an empty value stays empty
    QCOMPARE(cols.at(3), QStringLiteral("KDA 123X"));

    c.name = QStringLiteral("Achieng O.");
    QVERIFY(fresh->saveCustomer(c, false));
    list = fresh->listCustomers(kTenant);
    QCOMPARE(list.size(), std::size_t(1));
    QCOMPARE(list[0].name, QStringLiteral("Achieng O."));
    QVERIFY(fresh->listCustomers(QStringLiteral("other-shop")).empty());
}

void TestCustomers::outboxPayload()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    Customer c = customer(QStringLiteral("Baraka"), QStringLiteral("0722000111"), QStringLiteral("vip"), 7.5);
    c.loyalty_points = 42;
    // Passing true queues the change in the outbox along with the save; the entry carries the
    // customer id both as entity id and as local uuid.
    QVERIFY(fresh->saveCustomer(c, true));
    const std::vector<SyncOutboxEntry> outbox = fresh->listOutbox(kTenant, true);
    QCOMPARE(outbox.size(), std::size_t(1));
    QCOMPARE(outbox[0].entity_type, QStringLiteral("customer"));
    QCOMPARE(outbox[0].operation, QStringLiteral("upsert"));
    QCOMPARE(outbox[0].entity_id, c.id);
    QCOMPARE(outbox[0].local_uuid, c.id);
    const QJsonObject payload = QJsonDocument::fromJson(outbox[0].payload.toUtf8()).object();
    // Compares the full set of names, so adding, dropping or renaming a payload field fails here;
    // sorting both sides takes order out of it. The discount is called tier_discount_percent in
    // the payload but discount_pct in the tier setting.
    QStringList keys = payload.keys();
    QStringList expected{"name",         "phone",          "email",          "tax_id",
                         "bank_account", "vehicle_no",     "lpo_no",         "credit_limit",
                         "loyalty_points", "opening_debt", "price_tier",     "tier_discount_percent"};
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(payload.value(QLatin1String("tier_discount_percent")).toDouble(), 7.5);
    QCOMPARE(payload.value(QLatin1String("loyalty_points")).toInteger(), 42);
    QCOMPARE(payload.value(QLatin1String("name")).toString(), QStringLiteral("Baraka"));
}

void TestCustomers::tierStoreEntries()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    Customer trade = customer(QStringLiteral("Hardware Ltd"), QString(), QStringLiteral("trade"));
    Customer plain = customer(QStringLiteral("Walk-in"), QString());
    Customer discounted = customer(QStringLiteral("Staff"), QString(), QStringLiteral("retail"), 10);
    Customer blankTier = customer(QStringLiteral("Blank"), QString(), QString(), 0);
    for (const Customer &c : {trade, plain, discounted, blankTier}) QVERIFY(fresh->saveCustomer(c, false));

    // Four customers, two entries: a tier other than retail or a real discount earns one. Retail
    // with 10 percent is kept; plain retail and a blank tier with no discount are not.
    const QJsonObject store = tierStore(*fresh);
    QCOMPARE(store.size(), 2);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(store.value(trade.id).toObject(),
             (QJsonObject{{"price_tier", "trade"}, {"discount_pct", 0}}));
    QCOMPARE(store.value(discounted.id).toObject(),
             (QJsonObject{{"price_tier", "retail"}, {"discount_pct", 10}}));

    // With no entry, the read fills in retail and 0, so the tier saved as blank comes back as
    // retail.
    for (const Customer &c : fresh->listCustomers(kTenant)) {
        if (c.id == plain.id || c.id == blankTier.id) {
            QCOMPARE(c.price_tier, QStringLiteral("retail"));
            QCOMPARE(c.discount_pct, 0.0);
        }
    }
    // Back to plain retail removes the entry.
    trade.price_tier = QStringLiteral("retail");
    QVERIFY(fresh->saveCustomer(trade, false));
    QVERIFY(!tierStore(*fresh).contains(trade.id));

    // A non-string tier in the store reads as retail, a non-number discount as 0.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("customer_price_tiers_") + kTenant,
                                    QStringLiteral("{\"%1\":{\"price_tier\":5,\"discount_pct\":\"9\"}}").arg(plain.id)));
    for (const Customer &c : fresh->listCustomers(kTenant)) {
        if (c.id != plain.id) continue;
        QCOMPARE(c.price_tier, QStringLiteral("retail"));
        QCOMPARE(c.discount_pct, 0.0);
    }
}

void TestCustomers::findByPhoneThenName_data()
{
    QTest::addColumn<bool>("shortName");
    QTest::addRow("findCustomerByPhoneOrName") << false;
    QTest::addRow("findCustomer") << true;
}

// The lookup that other operations call by its full name; the short name is the same lookup.
void TestCustomers::findByPhoneThenName()
{
    QFETCH(bool, shortName);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    const Customer first = customer(QStringLiteral("Mary Wambui"), QStringLiteral("+254 712 345 678"));
    const Customer second = customer(QStringLiteral("John Kamau"), QStringLiteral("0733 000 111"));
    const Customer twin = customer(QStringLiteral("Mary Wambui"), QStringLiteral("0799 999 999"));
    for (const Customer &c : {first, second, twin}) QVERIFY(fresh->saveCustomer(c, false));

    const auto find = [&](const QString &tenant, const QString &phone, const QString &name, Customer *out) {
        return shortName ? fresh->findCustomer(tenant, phone, name, out)
                         : fresh->findCustomerByPhoneOrName(tenant, phone, name, out);
    };
    Customer found;
    // The phone belongs to the first customer and the name to the second. 0712-345-678 and the
    // stored +254 form share the key 712345678, and the phone match wins.
    QVERIFY(find(kTenant, QStringLiteral("0712-345-678"), QStringLiteral("John Kamau"), &found));
    QCOMPARE(found.id, first.id); // phone before name
    QVERIFY(find(kTenant, QStringLiteral("12345"), QStringLiteral("  john KAMAU "), &found));
    QCOMPARE(found.id, second.id); // too short for a phone match
    QVERIFY(find(kTenant, QString(), QStringLiteral("mary wambui"), &found));
    QCOMPARE(found.id, first.id); // the first in list order
    QVERIFY(find(kTenant, QStringLiteral("0799999999"), QString(), nullptr));
    // A phone without a match, two empty inputs and another tenant's id give false.
    QVERIFY(!find(kTenant, QStringLiteral("0700000000"), QString(), &found));
    QVERIFY(!find(kTenant, QString(), QString(), &found));
    QVERIFY(!find(QStringLiteral("other-shop"), QStringLiteral("0712345678"), QString(), &found));
}

// Lists before and after a change, so a result remembered from the earlier read would show up as a
// stale value. The steps build on one another: the same row is changed, deleted and saved again.
void TestCustomers::listFollowsEveryWriter()
{
    FreshVault<ExposedVault> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    Customer c = customer(QStringLiteral("Kipchoge"), QStringLiteral("0711222333"));
    QVERIFY(fresh->saveCustomer(c, false));
    QCOMPARE(fresh->listCustomers(kTenant).at(0).loyalty_points, 0);

    // A sale posting that updates points on the vault's own connection.
    QVERIFY(fresh->execOnVault("UPDATE customers SET loyalty_points = 25;"));
    QCOMPARE(fresh->listCustomers(kTenant).at(0).loyalty_points, 25);

    // A rolled-back change leaves the list as it was.
    QVERIFY(fresh->execOnVault("BEGIN; UPDATE customers SET loyalty_points = 99; ROLLBACK;"));
    // BEGIN, UPDATE and ROLLBACK go in one call, so no transaction is left open when this read
    // runs.
    QCOMPARE(fresh->listCustomers(kTenant).at(0).loyalty_points, 25);

    // Another connection writing the file.
    {
        RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
        QVERIFY(raw.exec(QStringLiteral("UPDATE customers SET credit_limit = 777;")));
    }
    QCOMPARE(fresh->listCustomers(kTenant).at(0).credit_limit, 777.0);

    // The tier map changing behind the list.
    QVERIFY(fresh->writeSecureValue(QStringLiteral("customer_price_tiers_") + kTenant,
                                    QStringLiteral("{\"%1\":{\"price_tier\":\"vip\",\"discount_pct\":0}}").arg(c.id)));
    QCOMPARE(fresh->listCustomers(kTenant).at(0).price_tier, QStringLiteral("vip"));

    QVERIFY(fresh->deleteCustomer(kTenant, c.id));
    QVERIFY(fresh->listCustomers(kTenant).empty());
    QVERIFY(!fresh->findCustomer(kTenant, QStringLiteral("0711222333"), QString()));

    // Reopening the vault starts from the file again.
    QVERIFY(fresh->saveCustomer(c, false));
    QVERIFY(!fresh->listCustomers(kTenant).empty());
    // While closed, the list is empty although the row is still in the file; after reopening it is
    // found again.
    fresh->close();
    QVERIFY(fresh->listCustomers(kTenant).empty());
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QCOMPARE(fresh->listCustomers(kTenant).size(), std::size_t(1));
}

void TestCustomers::byIdTierFollowsEveryWriter()
{
    FreshVault<ExposedVault> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    Customer c = customer(QStringLiteral("Kamau Hardware"), QStringLiteral("0711000999"), QStringLiteral("trade"));
    QVERIFY(fresh->saveCustomer(c, false));
    const QString tiersKey = QStringLiteral("customer_price_tiers_") + kTenant;
    // Folds one lookup by id into a text such as vip/3, tier then discount, or missing when the
    // lookup fails.
    const auto tierById = [&] {
        Customer found;
        return fresh->findCustomerById(kTenant, c.id, &found) ? found.price_tier + QLatin1Char('/') +
                                                                      QString::number(found.discount_pct)
                                                                : QStringLiteral("missing");
    };
    QCOMPARE(tierById(), QStringLiteral("trade/0"));
    QCOMPARE(tierById(), QStringLiteral("trade/0"));

    // The settings written directly, not through the customer's save.
    QVERIFY(fresh->writeSecureValue(tiersKey,
                                    QStringLiteral("{\"%1\":{\"price_tier\":\"vip\",\"discount_pct\":3}}").arg(c.id)));
    QCOMPARE(tierById(), QStringLiteral("vip/3"));

    // Inside a write: the scope's own tier is what the read sees, and once
    // the scope rolls back the stored one is seen again.
    {
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        QCOMPARE(tierById(), QStringLiteral("vip/3"));
        QVERIFY(scope.writeSetting(tiersKey,
                                   QStringLiteral("{\"%1\":{\"price_tier\":\"distributor\",\"discount_pct\":0}}")
                                       .arg(c.id)));
        QCOMPARE(tierById(), QStringLiteral("distributor/0"));
    }
    // The block above ended without a commit call, which is what drops its write.
    QCOMPARE(tierById(), QStringLiteral("vip/3"));
    // Committed in a scope, it is seen after the commit.
    {
        WriteScope scope(*fresh);
        QVERIFY(scope.began());
        QVERIFY(scope.writeSetting(tiersKey,
                                   QStringLiteral("{\"%1\":{\"price_tier\":\"distributor\",\"discount_pct\":0}}")
                                       .arg(c.id)));
        QVERIFY(scope.commit());
    }
    QCOMPARE(tierById(), QStringLiteral("distributor/0"));

    // Another connection removing the tier map: the customer reads as stored
    // in its row, with no tier entry over it.
    {
        RawVaultFile raw(fresh.path(QString::fromLatin1(kVaultDatabaseFileName)));
        QVERIFY(raw.exec(QStringLiteral("DELETE FROM secure_kv WHERE k = '%1';").arg(tiersKey)));
    }
    // The customer was saved as trade but now reads retail/0: the tier lives in the setting, and
    // nothing in the row restores it.
    QCOMPARE(tierById(), QStringLiteral("retail/0"));

    // Reopened, the vault reads the file again.
    QVERIFY(fresh->saveCustomer(c, false));
    // The object in memory still says trade, so saving it wrote the entry anew.
    QCOMPARE(tierById(), QStringLiteral("trade/0"));
    fresh->close();
    QCOMPARE(tierById(), QStringLiteral("missing"));
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QCOMPARE(tierById(), QStringLiteral("trade/0"));
}

void TestCustomers::saveRefusesAnotherTenantsId()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    Customer theirs = customer(QStringLiteral("Theirs"), QStringLiteral("0700111222"));
    theirs.tenant_id = QStringLiteral("other-shop");
    {
        const AnotherBusiness other(*fresh, theirs.tenant_id);
        QVERIFY(fresh->saveCustomer(theirs, false));
    }
    // The copy keeps the id, which makes this an attempt to take over the other tenant's row.
    Customer mine = theirs;
    mine.tenant_id = kTenant;
    mine.name = QStringLiteral("Mine now");
    QString error;
    QVERIFY(!fresh->saveCustomer(mine, true, &error));
    QCOMPARE(error, QStringLiteral("This customer belongs to another business and was not changed."));
    QVERIFY(fresh->listCustomers(kTenant).empty());
    // The save asked for an outbox entry; a refused one must not leave a change queued.
    QCOMPARE(fresh->pendingOutboxCount(kTenant), 0);
    const AnotherBusiness other(*fresh, theirs.tenant_id);
    QCOMPARE(fresh->listCustomers(QStringLiteral("other-shop")).at(0).name, QStringLiteral("Theirs"));
}

void TestCustomers::closedVault()
{
    // Reads find nothing and the save fails on a vault that was not opened; asking for an outbox
    // entry makes no difference.
    VaultDatabase closed;
    QVERIFY(closed.listCustomers(kTenant).empty());
    QVERIFY(!closed.saveCustomer(customer(QStringLiteral("X"), QString()), true));
    QVERIFY(!closed.findCustomer(kTenant, QString(), QStringLiteral("X")));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCustomers)
#include "tst_customers.moc"
