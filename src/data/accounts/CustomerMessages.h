// The feedback inbox and the record of promotional broadcasts.
#pragma once

#include "data/store/DataContext.h"
#include "records/CustomerMessages.h"
#include "vault/VaultCore.h"

#include <vector>

namespace solvanta {

class CustomerMessages {
public:
    explicit CustomerMessages(const DataContext &ctx);
    // Insert or update by id; an update keeps the row's tenant and created_at.
    // The saver works on a copy: a generated id is not handed back.
    bool saveCustomerFeedback(const CustomerFeedback &feedback, QString *error = nullptr);
    // Up to 250 rows of the tenant, newest first.
    std::vector<CustomerFeedback> listCustomerFeedback(const QString &tenantId);

    // Files the customers' replies pulled from the cloud, all in one scope
    // with one change notice; how many were filed. A reply the shop already
    // answered here keeps its answer. Items without an id are skipped.
    int fileInboundFeedback(const std::vector<CustomerFeedback> &items, QString *error = nullptr);

    bool savePromotionCampaign(const PromotionCampaign &campaign, QString *error = nullptr);
    // Up to 150 rows of the tenant, newest first.
    std::vector<PromotionCampaign> listPromotionCampaigns(const QString &tenantId);

private:
    VaultCore &m_core;
    DataTables &m_tables;
};

} // namespace solvanta
