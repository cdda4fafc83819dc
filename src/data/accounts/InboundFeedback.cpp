// Customers' replies that reach the shop through the cloud. The cloud may
// hand an item over again; filing it must not erase the answer the shop
// has recorded for it here.
#include "data/accounts/CustomerMessages.h"

#include "data/tables/DataTables.h"

#include <algorithm>

namespace solvanta {

int CustomerMessages::fileInboundFeedback(const std::vector<CustomerFeedback> &items, QString *error)
{
    if (items.empty()) return 0;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the customers' replies were not filed."))) return 0;
    int filed = 0;
    for (const CustomerFeedback &item : items) {
        if (item.id.trimmed().isEmpty()) continue;
        CustomerFeedback f = item;
        if (f.created_at.isEmpty()) f.created_at = m_core.nowIso();
        f.rating = std::clamp(f.rating, 1, 5);
        QString reply, repliedAt;
        if (m_tables.feedback.findReply(f.tenant_id, f.id, &reply, &repliedAt) && !reply.isEmpty()) {
            f.reply_text = reply;
            f.replied_at = repliedAt;
        }
        // One item that cannot be filed (another business's id) does not
        // keep the others out.
        QString why;
        if (m_tables.feedback.upsert(scope, f, &why)) ++filed;
    }
    if (filed == 0) return 0;
    scope.dataChanged();
    scope.committed(QStringLiteral("Customer replies filed"));
    if (!scope.commit(error, QStringLiteral("The customers' replies could not be filed."))) return 0;
    return filed;
}

} // namespace solvanta
