// The shop reset: deleting one business's trading history (and with the "full" scope its master
// data) in one transaction, after the cloud accepted the reset.
#pragma once

#include "vault/VaultCore.h"

namespace solvanta {

class TenantReset : public virtual VaultCore {
public:
    // An empty tenant id means the current business. Scope "full" (exact) also clears master data;
    // anything else clears the transactions only. Nothing is deleted unless everything is.
    bool resetTenantData(const QString &tenantId, const QString &scope, QString *error = nullptr);
};

} // namespace solvanta
