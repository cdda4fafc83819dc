#pragma once

#include <QString>

namespace solvanta {

// One access role of a business (a row of the roles table).
struct StaffRole {
    QString id;
    QString tenant_id;
    QString name;
    QString slug; // the role id every role check uses
    QString description;
    bool is_system = false;   // built-in role; cannot be deleted
    QString permissions_json; // compact JSON object: permission key -> level
    QString updated_at;
};

} // namespace solvanta
