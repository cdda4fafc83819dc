#include "data/accounts/Customers.h"

#include "data/tables/DataTables.h"
#include "data/tables/ExistingRowDelete.h"
#include "records/ValueBounds.h"

#include <QMutexLocker>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>

namespace solvanta {

Customers::Customers(const DataContext &ctx, JournalPort &journalPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_journalPort(journalPort)
{
}

namespace {

constexpr const char *kTierPrefix = "customer_price_tiers_";
constexpr const char *kTierLabel = "customer price tiers";
// Set once a business's stored opening debts are in its books.
constexpr const char *kOpeningDebtsBookedPrefix = "opening_debts_booked_";

double openingDebtOf(const Customer &c)
{
    return std::max(c.opening_debt, 0.0);
}

// The id of the journal that carries a stored customer's opening debt into
// the books: the same on every vault of the business (the business and the
// customer name it), so that two vaults that both carry the same stored
// customers over write one journal between them, and a pull that brings
// the other's lays it over this one instead of booking the debt again.
QString carriedOverDebtId(const QString &tenantId, const QString &customerId)
{
    static const QUuid kCarryOver(QStringLiteral("{6f1d3c52-8b0e-4d7a-9c55-2f0c1e7a4b19}"));
    return QUuid::createUuidV5(kCarryOver, tenantId + QLatin1Char('/') + customerId).toString(QUuid::WithoutBraces);
}

// Whether a tier entry is kept for this tier and discount.
bool keepsTierEntry(const QString &tier, double discountPct)
{
    if (tier == QLatin1String("retail")) return discountPct > 0.005;
    return !tier.trimmed().isEmpty() || discountPct > 0.005;
}

} // namespace

double Customers::customerTierPrice(const InventoryItem &item, const Customer &customer, bool *tierApplied,
                                    double qty)
{
    if (tierApplied) *tierApplied = false;
    const double unit = item.unit_price;
    const double wholesale = item.wholesale_price;
    const double minQty = item.wholesale_min_qty;
    const double base = meetsWholesaleRule(wholesale, minQty, qty) ? wholesale : unit;

    const QString &tierText = customer.price_tier;
    const double explicitDiscount = customer.discount_pct;
    if (tierText == QLatin1String("retail") && explicitDiscount <= 0.005) return base;
    if (tierText != QLatin1String("retail") && tierText.trimmed().isEmpty() && explicitDiscount <= 0.005)
        return base;

    const QString tier = tierText.trimmed().toLower();
    const bool tradeTier = tier == QLatin1String("distributor") || tier == QLatin1String("trade");
    double price = (tradeTier && wholesale > 0.001) ? std::min(wholesale, base) : base;

    double percent = 0;
    if (explicitDiscount > 0.005) {
        percent = std::min(explicitDiscount, 90.0);
    } else {
        const bool noUsableWholesale = wholesale <= 0.001 || unit <= wholesale;
        if (tier == QLatin1String("distributor") && noUsableWholesale)
            percent = 10;
        else if (tier == QLatin1String("trade") && noUsableWholesale)
            percent = 5;
        else if (tier == QLatin1String("vip"))
            percent = 5;
    }
    if (percent > 0) price = std::min(price, unit * (1.0 - percent / 100.0));
    if (tierApplied) *tierApplied = base > price + 0.005;
    return std::max(price, 0.0);
}

void Customers::applyTierMap(std::vector<Customer> &customers, const QJsonObject &tiers)
{
    if (tiers.isEmpty()) return;
    for (Customer &customer : customers) {
        const auto it = tiers.constFind(customer.id);
        if (it == tiers.constEnd()) continue;
        const QJsonObject entry = it->toObject();
        const QJsonValue tier = entry.value(QLatin1String("price_tier"));
        const QJsonValue pct = entry.value(QLatin1String("discount_pct"));
        customer.price_tier = tier.isString() ? tier.toString() : QStringLiteral("retail");
        customer.discount_pct = pct.isDouble() ? pct.toDouble() : 0.0;
    }
}

const Customers::CustomerCache &Customers::customerCache(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    CustomerCache &c = m_customerCache;
    TableStamp rowsStamp;
    const std::vector<Customer> &rows = m_tables.customers.rows(tenantId, &rowsStamp);
    const TableStamp tiersStamp = m_tables.versions.tableStamp("secure_kv");
    if (c.tenantId == tenantId && rowsStamp == c.rowsStamp && tiersStamp == c.tiersStamp) return c;
    c.tenantId = tenantId;
    c.rowsStamp = rowsStamp;
    c.tiersStamp = tiersStamp;
    c.withTiers = rows;
    applyTierMap(c.withTiers, tierMap(tenantId));
    c.byPhoneKey.clear();
    c.byName.clear();
    for (int i = 0; i < int(c.withTiers.size()); ++i) {
        const QString phone = Customer::phoneKey(c.withTiers[std::size_t(i)].phone);
        if (!phone.isEmpty() && !c.byPhoneKey.contains(phone)) c.byPhoneKey.insert(phone, i);
        const QString name = Customer::nameKey(c.withTiers[std::size_t(i)].name);
        if (!c.byName.contains(name)) c.byName.insert(name, i);
    }
    return c;
}

std::vector<Customer> Customers::listCustomers(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    return customerCache(tenantId).withTiers;
}

bool Customers::findCustomerByPhoneOrName(const QString &tenantId, const QString &phone, const QString &name,
                                          Customer *found)
{
    const QString phoneKey = Customer::phoneKey(phone);
    const QString wantedName = Customer::nameKey(name);
    const bool byPhone = phoneKey.size() > 6;
    // A till with no customer typed in asks at every build and every clear:
    // nothing can match, and the customers are not read for it.
    if (!byPhone && wantedName.isEmpty()) return false;
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return false;
    const CustomerCache &c = customerCache(tenantId);
    int index = -1;
    if (byPhone) index = c.byPhoneKey.value(phoneKey, -1);
    if (index < 0 && !wantedName.isEmpty()) index = c.byName.value(wantedName, -1);
    if (index < 0) return false;
    if (found) *found = c.withTiers[std::size_t(index)];
    return true;
}

QJsonObject Customers::tierMap(const QString &tenantId)
{
    QMutexLocker lock(&m_core.mutex());
    KeptTiers &kept = m_keptTiers;
    const TableStamp committed = m_tables.versions.tableStamp("secure_kv");
    if (committed.valid) {
        if (kept.tenantId != tenantId || !(committed == kept.stamp)) {
            // An unreadable tier map lists everyone at retail (saves refuse it).
            kept.map = m_store.readCollectionMap(kTierPrefix, tenantId, kTierLabel).map;
            kept.tenantId = tenantId;
            kept.stamp = committed;
        }
        return kept.map;
    }
    // Inside a write scope the kept map serves while no setting was written
    // in the scope and no other connection committed since it was read;
    // otherwise the map is read as the scope sees it and kept nowhere, since
    // the scope may still roll back.
    const TableStamp inScope = m_tables.versions.scopeStamp("secure_kv");
    if (kept.tenantId == tenantId && kept.stamp.valid && inScope.valid &&
        inScope.generation == kept.stamp.generation && inScope.dataVersion == kept.stamp.dataVersion &&
        inScope.changes == kept.stamp.changes)
        return kept.map;
    return m_store.readCollectionMap(kTierPrefix, tenantId, kTierLabel).map;
}

void Customers::applyTier(const QString &tenantId, Customer &customer)
{
    const QJsonObject entry = tierMap(tenantId).value(customer.id).toObject();
    if (entry.value(QLatin1String("price_tier")).isString())
        customer.price_tier = entry.value(QLatin1String("price_tier")).toString();
    if (entry.value(QLatin1String("discount_pct")).isDouble())
        customer.discount_pct = entry.value(QLatin1String("discount_pct")).toDouble();
}

bool Customers::findCustomerById(const QString &tenantId, const QString &id, Customer *found)
{
    Customer c;
    if (id.isEmpty() || !m_tables.customers.readById(tenantId, id, &c)) return false;
    // The tier travels with a later save, so it is read as well.
    applyTier(tenantId, c);
    if (found) *found = c;
    return true;
}

bool Customers::creditPointsById(WriteScope &scope, const QString &tenantId, const QString &id, int delta,
                                 Customer *after, bool *found)
{
    *found = false;
    if (id.isEmpty()) return true;
    Customer c;
    if (!m_tables.customers.addLoyaltyPointsReading(scope, tenantId, id, delta, &c, found)) return false;
    if (!*found) return true;
    applyTier(tenantId, c);
    if (after) *after = c;
    return true;
}

bool Customers::writeCustomer(WriteScope &scope, const Customer &customer, bool enqueue, QString *error)
{
    // The discount is kept apart from the row, so the row's own check does
    // not see it.
    if (const QString refusal = valueRefusal(QStringLiteral("Discount"), customer.discount_pct, ValueRange::Percent);
        !refusal.isEmpty()) {
        if (error) *error = refusal;
        return false;
    }
    const QString tierTenant = customer.tenant_id.isEmpty() ? m_core.currentTenantId() : customer.tenant_id;
    // Read the tier map first: when it cannot be read, the tier entry could
    // not be stored without destroying it, so nothing is saved.
    const ScopedCollection tiers = m_store.readCollectionMap(scope, kTierPrefix, tierTenant, kTierLabel);
    if (!tiers.readable) {
        if (error) *error = CollectionStore::unreadableMessage(tiers);
        return false;
    }
    // What the customer owed on opening is theirs to pay and the shop's to
    // collect: it is booked by what this save moves it, beside the row.
    const QString tenant = customer.tenant_id.isEmpty() ? m_core.currentTenantId() : customer.tenant_id;
    Customer stored;
    const double was =
        !customer.id.isEmpty() && m_tables.customers.readById(tenant, customer.id, &stored) ? openingDebtOf(stored) : 0.0;
    if (!m_tables.customers.upsert(scope, customer, enqueue, error)) return false;
    if (!bookOpeningDebt(scope, customer, openingDebtOf(customer) - was, error)) return false;
    // A debt booked here is in the books: the vault is not booked again on opening.
    if (std::abs(openingDebtOf(customer) - was) >= 0.005 &&
        m_store.readCollectionValue(kOpeningDebtsBookedPrefix, tenant).isEmpty() &&
        !m_store.writeCollectionValue(scope, kOpeningDebtsBookedPrefix, tenant, QStringLiteral("1"), error))
        return false;
    // The tier entry belongs to the same save: row, outbox entry and tier
    // are stored together or not at all.
    QJsonObject map = tiers.map;
    if (keepsTierEntry(customer.price_tier, customer.discount_pct)) {
        const QString tier = customer.price_tier.isEmpty() ? QStringLiteral("retail") : customer.price_tier;
        map.insert(customer.id, QJsonObject{{QStringLiteral("price_tier"), tier},
                                            {QStringLiteral("discount_pct"), customer.discount_pct}});
    } else {
        map.remove(customer.id);
    }
    return m_store.writeCollectionMap(scope, tiers, map, error);
}

bool Customers::bookOpeningDebt(WriteScope &scope, const Customer &customer, double moved, QString *error,
                                const QString &entryId)
{
    if (std::abs(moved) < 0.005) return true;
    const double amount = std::abs(moved);
    JournalEntry entry;
    entry.id = entryId;
    entry.tenant_id = customer.tenant_id.isEmpty() ? m_core.currentTenantId() : customer.tenant_id;
    entry.source = QStringLiteral("opening_debt");
    entry.memo = moved > 0 ? QStringLiteral("Opening Debt ('Deni') brought forward — %1").arg(customer.name)
                           : QStringLiteral("Opening Debt ('Deni') reduced — %1").arg(customer.name);
    JournalLine receivable;
    receivable.account_code = QStringLiteral("1100");
    receivable.account_name = QStringLiteral("Accounts Receivable (Customers)");
    receivable.memo = entry.memo;
    JournalLine equity;
    equity.account_code = QStringLiteral("3000");
    equity.account_name = QStringLiteral("Owner's Capital & Opening Equity");
    equity.memo = entry.memo;
    (moved > 0 ? receivable.debit : receivable.credit) = amount;
    (moved > 0 ? equity.credit : equity.debit) = amount;
    entry.lines = {receivable, equity};
    return m_journalPort.prepareJournalEntry(entry, error) && m_journalPort.writeJournalRow(scope, entry, true, error);
}

bool Customers::bookStoredOpeningDebts(const QString &tenantId, QString *error)
{
    if (tenantId.trimmed().isEmpty()) return true;
    if (!m_store.readCollectionValue(kOpeningDebtsBookedPrefix, tenantId).isEmpty()) return true;
    // A business none of whose customers owes an opening debt has nothing to
    // book, and its vault is left as it is. Asked of the stored amounts on
    // every open: no customer is decrypted for it.
    if (!m_tables.customers.anyOpeningDebt(tenantId)) return true;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the opening debts were not booked."))) return false;
    if (!m_store.readCollectionValue(kOpeningDebtsBookedPrefix, tenantId).isEmpty()) return true;
    // Debts booked when they were saved (here, or on a terminal that sent its
    // journals with them) are in the books already: only a vault that has
    // none booked is booked now.
    const std::vector<JournalEntry> journals = m_tables.journals.list(tenantId);
    const bool bookedBefore = std::any_of(journals.begin(), journals.end(), [](const JournalEntry &e) {
        return e.source == QLatin1String("opening_debt");
    });
    bool booked = false;
    if (!bookedBefore) {
        for (const Customer &c : m_tables.customers.readAll(tenantId)) {
            if (!bookOpeningDebt(scope, c, openingDebtOf(c), error, carriedOverDebtId(tenantId, c.id)))
                return false;
            booked = booked || openingDebtOf(c) >= 0.005;
        }
    }
    if (!m_store.writeCollectionValue(scope, kOpeningDebtsBookedPrefix, tenantId, QStringLiteral("1"), error))
        return false;
    if (booked) scope.dataChanged();
    return scope.commit(error, QStringLiteral("The opening debts could not be booked."));
}

bool Customers::saveCustomer(const Customer &customer, bool enqueue, QString *error)
{
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the customer was not saved."))) return false;
    if (!writeCustomer(scope, customer, enqueue, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Customer saved"));
    return scope.commit(error, QStringLiteral("The customer could not be saved."));
}

bool Customers::deleteCustomer(const QString &tenantId, const QString &id)
{
    WriteScope scope(m_core);
    if (!scope.began() || !deleteExistingRow(m_tables.customers, scope, tenantId, id)) return false;
    scope.dataChanged();
    return scope.commit();
}

} // namespace solvanta
