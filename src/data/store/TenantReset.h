// The shop reset: deleting one business's trading history (and with the "full" scope its master
// data) in one transaction, after the cloud accepted the reset.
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

private:
    VaultCore &m_core;
};

} // namespace solvanta
