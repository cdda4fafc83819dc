// The shop reset: deleting one business's trading history (and with the "full" scope its master
// data) in one transaction, after the cloud accepted the reset; and the flush of a business's
// tables that the sync handshake may ask for. Every business table is cleared through its owner.
#pragma once

#include "data/store/DataContext.h"
#include "vault/VaultCore.h"

namespace solvanta {

class TenantReset {
public:
    explicit TenantReset(const DataContext &ctx);
    // An empty tenant id means the current business. Scope "full" (exact) also clears master data;
    // anything else clears the transactions only. Nothing is deleted unless everything is.
    bool resetTenantData(const QString &tenantId, const QString &scope, QString *error = nullptr);
    // Deletes the business's rows of its catalogue, documents, customers, staff, ledger, suppliers,
    // bills and journals, and its outbox, in one transaction; serial numbers and Z reports stay.
    // Nothing is deleted unless everything is.
    bool wipeTenantTables(const QString &tenantId);

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
