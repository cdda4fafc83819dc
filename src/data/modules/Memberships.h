// Membership passes sold to customers ("customer_memberships_" + tenant id):
// monthly, quarterly or annual passes and ten-visit packs. Issuing or renewing
// a pass with a fee issues a paid receipt in the same transaction.
#pragma once

#include "data/documents/Documents.h"
#include "data/store/CollectionStore.h"
#include "data/store/DataContext.h"
#include "records/SalesModules.h"

#include <vector>

namespace solvanta {

inline constexpr char kCustomerMembershipsPrefix[] = "customer_memberships_";

class Memberships {
public:
    Memberships(const DataContext &ctx, Documents &documents);
    std::vector<CustomerMembership> loadCustomerMemberships(const QString &tenantId);
    // The customer's first pass (newest first) usable today.
    bool findActiveMembership(const QString &tenantId, const QString &customerId,
                              CustomerMembership *pass = nullptr);
    // Issues a new pass or renews a stored one (extended from its expiry when
    // that has not passed, else from today). Refuses a blank customer or plan
    // and a negative fee. A fee above 0 issues a paid receipt (copied to
    // *receipt); the pass and the receipt commit together.
    bool issueMembershipPass(const QString &tenantId, CustomerMembership &pass, const QString &paymentMethod,
                             FinancialDocument *receipt = nullptr, QString *error = nullptr);
    // Uses one visit of a usable pass; a pack's last visit expires it.
    bool checkInMembershipVisit(const QString &tenantId, const QString &passId, QString *error = nullptr);

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    Documents &m_documents;
};

} // namespace solvanta
