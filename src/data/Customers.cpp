/*
 * Turns encrypted customer rows into Customer records and back, joins each record with a price
 * tier kept in a separate map, and prices an item for a customer. Lists and lookups answer from
 * one cache that holds a single tenant at a time and is rebuilt when the version stamp of the
 * customers or secure_kv table moves. A save reads the tier map first, then writes the row, the
 * optional outbox entry and the tier map in one write transaction, and sends its notifications
 * only once that has succeeded. Keys for phone and name are built by the same helpers when
 * indexing and when searching, so both sides have to change together.
 */
#include "data/Customers.h"

#include <QMutexLocker>

#include <sqlite3.h>

#include <algorithm>

namespace solvanta {

namespace {

// Selects the tier map together with the tenant id, for reading in customerCache and saveCustomer
// alike; entries stored under another prefix would not be found.
constexpr const char *kTierPrefix = "customer_price_tiers_";
constexpr const char *kTierLabel = "customer price tiers";

// Only outer spaces and letter case are evened out: " Ann Lee" and "ann lee" share a key, while a
// doubled space between the words gives a different one.
QString nameKey(const QString &name)
{
    return name.trimmed().toLower();
}

// Whether a tier entry is kept for this tier and discount.
bool keepsTierEntry(const QString &tier, double discountPct)
{
    // Plain retail is what a missing entry already means, so it needs an entry only to carry a
    // discount. A discount up to 0.005 counts as none, here and in customerTierPrice.
    if (tier == QLatin1String("retail")) return discountPct > 0.005;
    return !tier.trimmed().isEmpty() || discountPct > 0.005;
}

} // namespace

// Reduces a phone number to its last nine digits so that local and international spellings meet:
// "+254 712 345 678" and "0712 345678" both give 712345678. A shorter number keeps all its digits,
// and text without digits gives an empty key.
QString Customers::customerPhoneKey(const QString &phone)
{
    QList<uint> digits;
    // Walks whole code points, since a digit outside the basic plane takes two QChars and the cut
    // to nine could otherwise split it.
    for (const uint cp : phone.toUcs4()) {
        // Decimal digits of other scripts are kept as they are, not mapped to 0-9, so such a
        // number matches one written in the same script.
        if (cp >= '0' && cp <= '9')
            digits.append(cp);
        else if (cp > 0x7f && QChar::category(char32_t(cp)) == QChar::Number_DecimalDigit)
            digits.append(cp);
    }
    if (digits.size() > 9) digits = digits.mid(digits.size() - 9);
    QString key;
    for (const uint cp : digits) key.append(QString::fromUcs4(reinterpret_cast<const char32_t *>(&cp), 1));
    return key;
}

// Picks the quantity price first, then lets the tier or discount lower it; neither can raise it.
// Everything is computed from the arguments, without the cache or the database.
double Customers::customerTierPrice(const InventoryItem &item, const Customer &customer, bool *tierApplied,
                                    double qty)
{
    // Set before the early returns, so the caller's flag is defined on those paths too.
    if (tierApplied) *tierApplied = false;
    const double unit = item.unit_price;
    const double wholesale = item.wholesale_price;
    const double minQty = item.wholesale_min_qty;
    // With unit 100, wholesale 80 and a minimum of 12, 12 pieces cost 80 each and 11 cost 100. The
    // small tolerance lets a quantity such as 11.9999995 still count as 12; a minimum of 1 or less
    // switches the quantity price off.
    const double base =
        (wholesale > 0.001 && minQty > 1 && qty >= minQty - 0.000001) ? wholesale : unit;

    const QString &tierText = customer.price_tier;
    const double explicitDiscount = customer.discount_pct;
    if (tierText == QLatin1String("retail") && explicitDiscount <= 0.005) return base;
    if (tierText != QLatin1String("retail") && tierText.trimmed().isEmpty() && explicitDiscount <= 0.005)
        return base;

    const QString tier = tierText.trimmed().toLower();
    const bool tradeTier = tier == QLatin1String("distributor") || tier == QLatin1String("trade");
    // Trade tiers get the wholesale price at any quantity; the min keeps a wholesale price above
    // the unit price from making them pay more.
    double price = (tradeTier && wholesale > 0.001) ? std::min(wholesale, base) : base;

    double percent = 0;
    // An explicit discount replaces the tier's own percentage instead of adding to it, and is
    // capped at 90.
    if (explicitDiscount > 0.005) {
        percent = std::min(explicitDiscount, 90.0);
    } else {
        // The distributor and trade percentages stand in for a wholesale price that is absent or
        // no lower than the unit price; vip gets its 5 either way.
        const bool noUsableWholesale = wholesale <= 0.001 || unit <= wholesale;
        if (tier == QLatin1String("distributor") && noUsableWholesale)
            percent = 10;
        else if (tier == QLatin1String("trade") && noUsableWholesale)
            percent = 5;
        else if (tier == QLatin1String("vip"))
            percent = 5;
    }
    // The percentage comes off the unit price, not off the wholesale price, so the two never
    // stack: with unit 100 and wholesale 80, a distributor with a 10 percent discount pays min(80,
    // 90) = 80, and with 30 percent pays 70.
    if (percent > 0) price = std::min(price, unit * (1.0 - percent / 100.0));
    // Measured against the quantity price, so a saving that comes from quantity alone is not
    // reported as a tier.
    if (tierApplied) *tierApplied = base > price + 0.005;
    return std::max(price, 0.0);
}

// Reads and decrypts the tenant's rows without their tiers, which customerCache merges in. The
// query sets no order, so callers can't rely on one.
std::vector<Customer> Customers::readCustomerRows(const QString &tenantId)
{
    // Callers already hold this lock when they get here, so mutex() has to be recursive.
    QMutexLocker lock(&mutex());
    std::vector<Customer> rows;
    if (!connection()) return rows;
    SqlStatement q(connection(),
                   "SELECT id, tenant_id, name_enc, phone_enc, email_enc, tax_id_enc, bank_account_enc, vehicle_no, "
                   "lpo_no, COALESCE(credit_limit, 0), COALESCE(loyalty_points, 0), COALESCE(opening_debt, 0) "
                   "FROM customers WHERE tenant_id = ?;");
    q.bind(1, tenantId);
    while (q.next()) {
        Customer c;
        c.id = q.text(0);
        c.tenant_id = q.text(1);
        // Has to equal the context saveCustomer encrypts with; it ties each field to its customer
        // id.
        const QString context = QStringLiteral("cust:") + c.id;
        c.name = decryptField(q.text(2), context);
        c.phone = decryptField(q.text(3), context);
        c.email = decryptField(q.text(4), context);
        c.tax_id = decryptField(q.text(5), context);
        c.bank_account = decryptField(q.text(6), context);
        c.vehicle_no = q.text(7);
        c.lpo_no = q.text(8);
        c.credit_limit = q.real(9);
        c.loyalty_points = q.integer(10);
        c.opening_debt = q.real(11);
        rows.push_back(std::move(c));
    }
    return rows;
}

// Returns a reference into the member cache, which a later call may rebuild for another tenant.
// Callers hold the mutex until they have copied what they need, because the lock taken here ends
// on return.
const Customers::CustomerCache &Customers::customerCache(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    CustomerCache &c = m_customerCache;
    // Stamps are taken before the data is read: a change that lands in between leaves an older
    // stamp behind and so triggers another rebuild.
    TableStamp rowsStamp = tableStamp("customers");
    const TableStamp tiersStamp = tableStamp("secure_kv");
    // Differing generations mean the two stamps were not taken from the same state, so the first
    // is read again.
    if (rowsStamp.generation != tiersStamp.generation) rowsStamp = tableStamp("customers");

    bool rebuilt = false;
    // Decrypting is limited to a change of tenant or of customer rows; a change in secure_kv alone
    // only repeats the merge below.
    if (c.tenantId != tenantId || !(rowsStamp == c.rowsStamp)) {
        c.tenantId = tenantId;
        c.rows = readCustomerRows(tenantId);
        c.rowsStamp = rowsStamp;
        rebuilt = true;
    }
    if (rebuilt || !(tiersStamp == c.tiersStamp)) {
        // An unreadable tier map lists everyone at retail (saves refuse it).
        const StoredCollection tiers = readCollectionMap(kTierPrefix, tenantId, kTierLabel);
        // Starting again from the untiered rows drops tiers whose entries have since been removed.
        c.withTiers = c.rows;
        if (!tiers.map.isEmpty()) {
            for (Customer &customer : c.withTiers) {
                const auto it = tiers.map.constFind(customer.id);
                if (it == tiers.map.constEnd()) continue;
                const QJsonObject entry = it->toObject();
                const QJsonValue tier = entry.value(QLatin1String("price_tier"));
                const QJsonValue pct = entry.value(QLatin1String("discount_pct"));
                customer.price_tier = tier.isString() ? tier.toString() : QStringLiteral("retail");
                customer.discount_pct = pct.isDouble() ? pct.toDouble() : 0.0;
            }
        }
        c.tiersStamp = tiersStamp;
        c.byPhoneKey.clear();
        c.byName.clear();
        // The maps hold positions in withTiers and are rebuilt with it. When two customers share a
        // phone key or name, the first row read wins.
        for (int i = 0; i < int(c.withTiers.size()); ++i) {
            const QString phone = customerPhoneKey(c.withTiers[std::size_t(i)].phone);
            if (!phone.isEmpty() && !c.byPhoneKey.contains(phone)) c.byPhoneKey.insert(phone, i);
            const QString name = nameKey(c.withTiers[std::size_t(i)].name);
            if (!c.byName.contains(name)) c.byName.insert(name, i);
        }
    }
    return c;
}

std::vector<Customer> Customers::listCustomers(const QString &tenantId)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return {};
    return customerCache(tenantId).withTiers;
}

// Tries the phone first and the name only when the phone finds nobody. On false, *found is left
// untouched.
bool Customers::findCustomerByPhoneOrName(const QString &tenantId, const QString &phone, const QString &name,
                                          Customer *found)
{
    QMutexLocker lock(&mutex());
    if (!connection()) return false;
    const CustomerCache &c = customerCache(tenantId);
    const QString phoneKey = customerPhoneKey(phone);
    int index = -1;
    // Fewer than seven digits are too few to identify someone, so "12345" goes straight to the
    // name.
    if (phoneKey.size() > 6) index = c.byPhoneKey.value(phoneKey, -1);
    const QString wantedName = nameKey(name);
    if (index < 0 && !wantedName.isEmpty()) index = c.byName.value(wantedName, -1);
    if (index < 0) return false;
    if (found) *found = c.withTiers[std::size_t(index)];
    return true;
}

bool Customers::saveCustomer(const Customer &customer, bool enqueue, QString *error)
{
    const QString tierTenant = customer.tenant_id.isEmpty() ? currentTenantId() : customer.tenant_id;
    // Read the tier map first: when it cannot be read, the tier entry could
    // not be stored without destroying it, so nothing is saved.
    const StoredCollection tiers = readCollectionMap(kTierPrefix, tierTenant, kTierLabel);
    if (!tiers.readable) {
        if (error) *error = unreadableMessage(tiers);
        return false;
    }
    const auto write = [&](QString *err) {
        sqlite3 *db = connection();
        const QString context = QStringLiteral("cust:") + customer.id;
        // Collects the outcome of all five encryptions, so one check stops the save before
        // anything is written.
        bool sealed = true;
        auto seal = [&](const QString &text) {
            bool ok = true;
            const QString out = encryptField(text, context, &ok);
            sealed = sealed && ok;
            return out;
        };
        const QString nameEnc = seal(customer.name);
        const QString phoneEnc = seal(customer.phone);
        const QString emailEnc = seal(customer.email);
        const QString taxEnc = seal(customer.tax_id);
        const QString bankEnc = seal(customer.bank_account);
        if (!sealed) {
            if (err) *err = QStringLiteral("The customer could not be encrypted.");
            return false;
        }
        // The update only applies to a row of the same business: an id that
        // another business owns is never overwritten.
        SqlStatement upsert(
            db, "INSERT INTO customers(id, tenant_id, name_enc, phone_enc, email_enc, tax_id_enc, "
                "bank_account_enc, vehicle_no, lpo_no, credit_limit, loyalty_points, opening_debt) "
                "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT(id) DO UPDATE SET name_enc=excluded.name_enc, "
                "phone_enc=excluded.phone_enc, email_enc=excluded.email_enc, "
                "tax_id_enc=excluded.tax_id_enc, bank_account_enc=excluded.bank_account_enc, "
                "vehicle_no=excluded.vehicle_no, lpo_no=excluded.lpo_no, "
                "credit_limit=excluded.credit_limit, loyalty_points=excluded.loyalty_points, "
                "opening_debt=excluded.opening_debt WHERE customers.tenant_id = excluded.tenant_id;");
        upsert.bind(1, customer.id)
            .bind(2, customer.tenant_id)
            .bind(3, nameEnc)
            .bind(4, phoneEnc)
            .bind(5, emailEnc)
            .bind(6, taxEnc)
            .bind(7, bankEnc)
            .bind(8, customer.vehicle_no)
            .bind(9, customer.lpo_no)
            .bind(10, customer.credit_limit)
            .bind(11, customer.loyalty_points)
            .bind(12, customer.opening_debt);
        if (!upsert.exec()) {
            if (err) *err = QStringLiteral("The customer could not be saved: %1").arg(upsert.errorText());
            return false;
        }
        // When the id belongs to another tenant, the WHERE skips the update and the statement
        // still succeeds, so the change count is the only sign. It has to be read before another
        // write runs on this connection.
        if (sqlite3_changes(db) == 0) {
            if (err) *err = QStringLiteral("This customer belongs to another business and was not changed.");
            return false;
        }
        // The payload also carries the tier and discount, which are not columns of the customers
        // row; the discount is named tier_discount_percent here and discount_pct in the tier map.
        if (enqueue) {
            const QJsonObject payload{
                {QStringLiteral("name"), customer.name},
                {QStringLiteral("phone"), customer.phone},
                {QStringLiteral("email"), customer.email},
                {QStringLiteral("tax_id"), customer.tax_id},
                {QStringLiteral("bank_account"), customer.bank_account},
                {QStringLiteral("vehicle_no"), customer.vehicle_no},
                {QStringLiteral("lpo_no"), customer.lpo_no},
                {QStringLiteral("credit_limit"), customer.credit_limit},
                {QStringLiteral("loyalty_points"), customer.loyalty_points},
                {QStringLiteral("opening_debt"), customer.opening_debt},
                {QStringLiteral("price_tier"), customer.price_tier},
                {QStringLiteral("tier_discount_percent"), customer.discount_pct},
            };
            if (!enqueueOutbox(customer.tenant_id, QStringLiteral("customer"), customer.id, customer.id,
                               QStringLiteral("upsert"), payload)) {
                if (err) *err = QStringLiteral("The customer could not be queued for sync.");
                return false;
            }
        }
        // The tier entry belongs to the same save: row, outbox entry and tier
        // are stored together or not at all.
        QJsonObject map = tiers.map;
        // An empty tier with a 10 percent discount is stored as retail with 10; going back to
        // retail without a discount removes the entry.
        if (keepsTierEntry(customer.price_tier, customer.discount_pct)) {
            const QString tier =
                customer.price_tier.isEmpty() ? QStringLiteral("retail") : customer.price_tier;
            map.insert(customer.id, QJsonObject{{QStringLiteral("price_tier"), tier},
                                                {QStringLiteral("discount_pct"), customer.discount_pct}});
        } else {
            map.remove(customer.id);
        }
        return writeCollectionMapInTransaction(tiers, map, err);
    };
    if (!runInWriteTransaction(write, error, QStringLiteral("The customer could not be saved."),
                               QStringLiteral("The vault is busy; the customer was not saved.")))
        return false;
    notifyDataChanged();
    notifyVaultCommitted(QStringLiteral("Customer saved"));
    return true;
}

} // namespace solvanta
