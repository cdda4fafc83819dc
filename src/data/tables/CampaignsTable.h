// The owner of `campaigns`, the record of promotional broadcasts: the only
// code that writes one. The message is sealed under "camp:" + the id.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/CustomerMessages.h"

#include <vector>

namespace solvanta {

// clang-format off
SOLVANTA_TABLE_COLUMNS(PromotionCampaign, "campaigns", "camp:",
    plain(&PromotionCampaign::id),
    plain(&PromotionCampaign::tenant_id).keptOnUpdate(),
    plain(&PromotionCampaign::title),
    plain(&PromotionCampaign::channel),
    plain(&PromotionCampaign::audience),
    sealed(&PromotionCampaign::message),
    plain(&PromotionCampaign::total_recipients),
    plain(&PromotionCampaign::delivered_count),
    plain(&PromotionCampaign::failed_count),
    plain(&PromotionCampaign::status),
    plain(&PromotionCampaign::created_at).keptOnUpdate())
// clang-format on

class CampaignsTable : public RecordTable<PromotionCampaign> {
public:
    using RecordTable::RecordTable;

    // Up to `limit` of the tenant's campaigns, newest first.
    std::vector<PromotionCampaign> list(const QString &tenantId, int limit);

    // Insert, or update by id (the business and created_at stay), in the
    // caller's scope. An id of another business is refused, with the reason
    // in *error.
    bool upsert(WriteScope &scope, const PromotionCampaign &campaign, QString *error);
};

} // namespace solvanta
