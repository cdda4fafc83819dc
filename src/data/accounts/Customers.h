// Customer accounts, their price tier and explicit discount (kept per tenant
// in the "customer_price_tiers_" map apart from the row), finding a customer
// from what the till typed, and the price a customer pays.
//
// Lists and lookups serve from a cache of decrypted rows that is rebuilt only
// when a customers row changed (whoever changed it); the tier map is re-read
// only when the settings store changed, and serves the reads of one customer by
// id as well.
#pragma once

#include "data/ports/CustomerPort.h"
#include "data/ports/JournalPort.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "data/tables/TableVersions.h"
#include "records/Parties.h"
#include "records/Products.h"

#include <QHash>

#include <vector>

namespace solvanta {

class Customers : public CustomerPort {
public:
    Customers(const DataContext &ctx, JournalPort &journalPort);
    // The tenant's customers in the table's natural order, with their tiers.
    std::vector<Customer> listCustomers(const QString &tenantId) override;

    // Upserts the row (and its outbox entry when asked) in one scope,
    // then stores the tier entry. The caller provides the id. A customer id
    // that belongs to another business is refused. A tier map that cannot be
    // read stops the save before anything is written.
    bool saveCustomer(const Customer &customer, bool enqueue, QString *error = nullptr);
    // What customers owed when their accounts were opened is the shop's
    // receivable: a vault kept before it was booked gets it booked once, one
    // journal a customer (Dr 1100 / Cr 3000), on its first open.
    bool bookStoredOpeningDebts(const QString &tenantId, QString *error = nullptr);
    // Deletes the tenant's customer (another business's customer with that id
    // stays); true when the delete ran, whether or not the customer existed.
    bool deleteCustomer(const QString &tenantId, const QString &id);

    // By phone (more than 6 digits, compared on the last nine) before name
    // (trimmed, ignoring case); the first match in list order.
    bool findCustomerByPhoneOrName(const QString &tenantId, const QString &phone, const QString &name,
                                   Customer *found = nullptr) override;
    // The same lookup under its short name.
    bool findCustomer(const QString &tenantId, const QString &phone, const QString &name,
                      Customer *found = nullptr)
    {
        return findCustomerByPhoneOrName(tenantId, phone, name, found);
    }

    // The unit price this customer pays for the item at this quantity.
    static double customerTierPrice(const InventoryItem &item, const Customer &customer,
                                    bool *tierApplied = nullptr, double qty = 1.0);

    // The customer with this id, read now, with its tier.
    bool findCustomerById(const QString &tenantId, const QString &id, Customer *found = nullptr) override;
    bool creditPointsById(WriteScope &scope, const QString &tenantId, const QString &id, int delta,
                          Customer *after, bool *found) override;

    // Each customer's tier and discount from a tier map as stored (id ->
    // {"price_tier", "discount_pct"}); customers the map does not name keep theirs.
    static void applyTierMap(std::vector<Customer> &customers, const QJsonObject &tiers);

protected:
    // The row, its outbox entry and its tier entry, in the caller's scope;
    // an opening debt set or changed is booked with it (Dr 1100 / Cr 3000 by
    // what it moved).
    bool writeCustomer(WriteScope &scope, const Customer &customer, bool enqueue, QString *error) override;
    // The tier of one customer as stored in the tier map.
    void applyTier(const QString &tenantId, Customer &customer);

private:
    struct CustomerCache {
        QString tenantId;
        TableStamp rowsStamp;
        TableStamp tiersStamp;
        std::vector<Customer> withTiers;
        QHash<QString, int> byPhoneKey; // first index per phone key
        QHash<QString, int> byName;     // first index per trimmed lower-case name
    };
    const CustomerCache &customerCache(const QString &tenantId);
    CustomerCache m_customerCache;

    // The tier map as stored, read and parsed once per change of the
    // settings (a write here, by any writer on this connection or by another
    // connection) rather than on every read of a customer.
    struct KeptTiers {
        QString tenantId;
        TableStamp stamp;
        QJsonObject map;
    };
    QJsonObject tierMap(const QString &tenantId);
    KeptTiers m_keptTiers;

private:
    // `entryId`: the journal's id (a new one when empty).
    bool bookOpeningDebt(WriteScope &scope, const Customer &customer, double moved, QString *error,
                         const QString &entryId = QString());

    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    JournalPort &m_journalPort;
};

} // namespace solvanta
