#pragma once

#include "records/RecordFields.h"

#include <QString>

namespace solvanta {

// One access role of a business (a row of the roles table).
struct StaffRole {
    SOLVANTA_RECORD(StaffRole)

    QString id;
    QString tenant_id;
    QString name;
    QString slug; // the role id every role check uses
    QString description;
    bool is_system = false;   // built-in role; cannot be deleted
    QString permissions_json; // compact JSON object: permission key -> level
    QString updated_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(StaffRole,
    field("id", &StaffRole::id),
    field("tenant_id", &StaffRole::tenant_id),
    field("name", &StaffRole::name),
    field("slug", &StaffRole::slug),
    field("description", &StaffRole::description),
    field("is_system", &StaffRole::is_system),
    field("permissions_json", &StaffRole::permissions_json),
    field("updated_at", &StaffRole::updated_at))
// clang-format on

} // namespace solvanta
