// The owner of `customers`: the only code that writes a customer row. Lists
// and lookups serve from decrypted rows kept until the table changes; loyalty
// points move by a relative update.
#pragma once

#include "data/tables/TableVersions.h"
#include "data/tables/RecordTable.h"
#include "records/Parties.h"

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(Customer, "customers", "cust:",
    plain(&Customer::id),
    plain(&Customer::tenant_id).keptOnUpdate(),
    sealed(&Customer::name),
    sealed(&Customer::phone),
    sealed(&Customer::email),
    sealed(&Customer::tax_id),
    sealed(&Customer::bank_account),
    plain(&Customer::vehicle_no),
    plain(&Customer::lpo_no),
    plain(&Customer::credit_limit).nonNegative(),
    plain(&Customer::loyalty_points),
    plain(&Customer::opening_debt))
// clang-format on

class CustomersTable : public RecordTable<Customer> {
public:
    CustomersTable(VaultCore &core, TableVersions &versions) : RecordTable(core), m_versions(versions) {}

    // The tenant's rows in the table's natural order, decrypted, without
    // tiers; served from the last read while the table is unchanged.
    const std::vector<Customer> &rows(const QString &tenantId, TableStamp *stamp = nullptr);
    // One row by id, read now (inside a scope: as the scope sees it).
    bool readById(const QString &tenantId, const QString &id, Customer *out);
    // The same rows as rows(), read now and kept nowhere: for a reader on a
    // connection of its own, which must not touch the kept list.
    std::vector<Customer> readAll(const QString &tenantId) const;
    // Whether any of the tenant's customers owes an opening debt of a cent or
    // more, read from the stored amounts without opening a row.
    bool anyOpeningDebt(const QString &tenantId) const;

    // --- writes, in the caller's scope ---
    // The row and, when asked, its outbox row (the customer's payload with
    // its tier). An id of another business is refused.
    bool upsert(WriteScope &scope, const Customer &customer, bool enqueue, QString *error);
    // The customer's outbox row (its payload with its tier).
    bool queueOutbox(WriteScope &scope, const Customer &customer);
    // Adds `delta` points (never below 0) to what is stored now; the new
    // balance goes to *balance.
    bool addLoyaltyPoints(WriteScope &scope, const QString &tenantId, const QString &id, int delta,
                          int *balance = nullptr);
    // The same, reading the whole row as the change left it into *after:
    // *found false (nothing changed) when the business has no row with the id.
    bool addLoyaltyPointsReading(WriteScope &scope, const QString &tenantId, const QString &id, int delta,
                                 Customer *after, bool *found);

private:
    TableVersions &m_versions;
    QString m_tenantId;
    TableStamp m_stamp;
    std::vector<Customer> m_rows;
};

} // namespace solvanta
