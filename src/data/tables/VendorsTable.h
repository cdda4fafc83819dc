// The owner of `vendors`: the only code that writes a supplier. Contact
// details and notes are sealed under "vendor:" + the supplier's id; the name
// stays plain, so lookups by name open nothing.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/Parties.h"

#include <QJsonObject>

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(Vendor, "vendors", "vendor:",
    plain(&Vendor::id),
    plain(&Vendor::tenant_id).keptOnUpdate(),
    plain(&Vendor::name),
    plain(&Vendor::contact_person),
    sealed(&Vendor::phone),
    sealed(&Vendor::email),
    sealed(&Vendor::tax_id),
    plain(&Vendor::payment_terms),
    plain(&Vendor::default_expense_code),
    plain(&Vendor::opening_balance),
    sealed(&Vendor::notes),
    plain(&Vendor::updated_at))
// clang-format on

class VendorsTable : public RecordTable<Vendor> {
public:
    using RecordTable::RecordTable;

    // --- reads (take the vault lock themselves) ---
    // The tenant's suppliers by name, ignoring ASCII letter case.
    std::vector<Vendor> list(const QString &tenantId);
    // Id of the first of the tenant's suppliers (in list order) whose name
    // equals `name` ignoring letter case, blanks at the ends and runs of
    // blanks inside; empty when none does. Read now
    // (inside a scope: as the scope sees it).
    QString idByName(const QString &tenantId, const QString &name);

    // --- writes, in the caller's scope ---
    // Insert, or update by id (everything but the business), and with
    // `enqueue` its outbox row. Empty payment terms store "Net 30" and an
    // empty expense account "5000". An id of another business is refused,
    // with the reason in *error.
    bool upsert(WriteScope &scope, const Vendor &vendor, bool enqueue, QString *error);

    // The outbox payload of a supplier; contact details stay on this device.
    static QJsonObject outboxPayload(const Vendor &vendor);
};

} // namespace solvanta
