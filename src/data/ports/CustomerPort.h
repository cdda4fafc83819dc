// What another domain may ask of the customer register: its customers, the
// lookups of the till, and a customer written in the caller's own write scope.
// Customers implements it.
#pragma once

#include "records/Parties.h"

#include <QString>

#include <vector>

namespace solvanta {

class WriteScope;

class CustomerPort {
public:
    virtual ~CustomerPort() = default;
    virtual std::vector<Customer> listCustomers(const QString &tenantId) = 0;
    virtual bool findCustomerByPhoneOrName(const QString &tenantId, const QString &phone, const QString &name,
                                           Customer *found = nullptr) = 0;
    virtual bool findCustomerById(const QString &tenantId, const QString &id, Customer *found = nullptr) = 0;
    // Adds `delta` points (never below 0) to what the customer with this id
    // holds now, in the caller's scope, and reads the row as the change left
    // it, with its tier, in the same statement. *found is false (and nothing
    // changed) when the business has no customer with the id; false when the
    // points could not be written.
    virtual bool creditPointsById(WriteScope &scope, const QString &tenantId, const QString &id, int delta,
                                  Customer *after, bool *found) = 0;

    virtual bool writeCustomer(WriteScope &scope, const Customer &customer, bool enqueue, QString *error) = 0;
};

} // namespace solvanta
