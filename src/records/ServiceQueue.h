// One ticket of a business's customer service queue: issued at a kiosk or a
// counter, called to a service point, shown on the queue TV.
#pragma once

#include "records/RecordFields.h"

#include <QString>

namespace solvanta {

struct ServiceQueueTicket {
    SOLVANTA_RECORD(ServiceQueueTicket)
    QString id;
    QString ticket_number;
    QString department = QStringLiteral("General");
    QString customer_name;
    QString service_point;
    QString status = QStringLiteral("waiting");
    QString created_at;
    QString called_at;
};
SOLVANTA_RECORD_FIELDS(ServiceQueueTicket, field("id", &ServiceQueueTicket::id),
                       field("ticket_number", &ServiceQueueTicket::ticket_number),
                       field("department", &ServiceQueueTicket::department),
                       field("customer_name", &ServiceQueueTicket::customer_name),
                       field("service_point", &ServiceQueueTicket::service_point),
                       field("status", &ServiceQueueTicket::status),
                       field("created_at", &ServiceQueueTicket::created_at),
                       field("called_at", &ServiceQueueTicket::called_at))

} // namespace solvanta
