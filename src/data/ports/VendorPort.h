// What another domain may ask of the supplier register: its suppliers, and a
// supplier written in the caller's own write scope. Suppliers implements it.
#pragma once

#include "records/Parties.h"

#include <QString>

#include <vector>

namespace solvanta {

class WriteScope;

class VendorPort {
public:
    virtual ~VendorPort() = default;
    virtual std::vector<Vendor> listVendors(const QString &tenantId) = 0;

    virtual bool writeVendor(WriteScope &scope, Vendor &vendor, bool enqueue, QString *error) = 0;
};

} // namespace solvanta
