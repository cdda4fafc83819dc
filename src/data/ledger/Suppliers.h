// The suppliers of each business (`vendors`), contact details encrypted.
#pragma once

#include "data/ports/VendorPort.h"
#include "data/store/DataContext.h"
#include "records/Parties.h"
#include "vault/VaultCore.h"

#include <QString>

#include <vector>

namespace solvanta {

class Suppliers : public VendorPort {
public:
    explicit Suppliers(const DataContext &ctx);
    // Name order, ignoring ASCII letter case.
    std::vector<Vendor> listVendors(const QString &tenantId) override;
    // Insert or update by id; a supplier saved without an id takes the id of
    // the tenant's supplier of the same name (ignoring case), if any.
    bool saveVendor(const Vendor &vendor, bool enqueue, QString *error = nullptr);
    // Deletes the tenant's supplier (another business's supplier with that id
    // stays); true when the delete ran, whether or not the supplier existed.
    bool deleteVendor(const QString &tenantId, const QString &id);

protected:
    // The row (and outbox entry) of saveVendor in the caller's scope;
    // completes `vendor` in place.
    bool writeVendor(WriteScope &scope, Vendor &vendor, bool enqueue, QString *error) override;

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
