// The staff register's plain records: team members, departments and job titles.
#pragma once

#include "RecordFields.h"

#include <QDate>
#include <QString>

namespace solvanta {

struct StaffMember {
    SOLVANTA_RECORD(StaffMember)

    QString id;
    QString tenant_id;
    QString name;
    QString employee_id; // the staff ID printed on the card and typed at sign-in
    QString position;
    QString department;
    QString phone;
    double salary = 0.0;
    QString salary_currency = QStringLiteral("KES");
    QString status = QStringLiteral("active"); // only "active" members (any case) may sign in
    QString role_id;
    QString role_name;
    QString email;
    QString national_id;
    QString blood_group;
    QString emergency_contact;
    QString branch_location;
    QString join_date;        // "yyyy-MM-dd"; also the card's issue date
    QString card_expiry_date; // "yyyy-MM-dd"
    QString photo_b64;
    QString card_serial;
    int card_version = 1;
    bool card_revoked = false; // a revoked card also blocks sign-in
    QString login_pin_hash;    // empty: the member cannot sign in
    QString login_password;    // a PIN typed for one save; never stored, never read back
    double commission_rate = 0.0;

    // Fills the missing card fields: a serial, version 1 or more, issue date `today` and
    // expiry two years on.
    void ensureCredentialDefaults(const QDate &today);
};

// clang-format off
SOLVANTA_RECORD_TABLE(StaffMember,
    field("id", &StaffMember::id),
    field("tenant_id", &StaffMember::tenant_id),
    field("name", &StaffMember::name),
    field("employee_id", &StaffMember::employee_id),
    field("position", &StaffMember::position),
    field("department", &StaffMember::department),
    field("phone", &StaffMember::phone),
    field("salary", &StaffMember::salary),
    field("salary_currency", &StaffMember::salary_currency),
    field("status", &StaffMember::status),
    field("role_id", &StaffMember::role_id),
    field("role_name", &StaffMember::role_name),
    field("email", &StaffMember::email),
    field("national_id", &StaffMember::national_id),
    field("blood_group", &StaffMember::blood_group),
    field("emergency_contact", &StaffMember::emergency_contact),
    field("branch_location", &StaffMember::branch_location),
    field("join_date", &StaffMember::join_date),
    field("card_expiry_date", &StaffMember::card_expiry_date),
    field("photo_b64", &StaffMember::photo_b64),
    field("card_serial", &StaffMember::card_serial),
    field("card_version", &StaffMember::card_version),
    field("card_revoked", &StaffMember::card_revoked),
    field("login_pin_hash", &StaffMember::login_pin_hash),
    field("commission_rate", &StaffMember::commission_rate))
// clang-format on
// The typed PIN (login_password) has no field: it is never stored nor sent. The PIN hash has one
// because its column is stored; what goes to sync is built apart and never carries it.

struct Department {
    SOLVANTA_RECORD(Department)

    QString id;
    QString tenant_id;
    QString name;
};

SOLVANTA_RECORD_TABLE(Department, field("id", &Department::id), field("tenant_id", &Department::tenant_id),
                      field("name", &Department::name))

struct StaffPosition {
    SOLVANTA_RECORD(StaffPosition)

    QString id;
    QString tenant_id;
    QString name;
};

SOLVANTA_RECORD_TABLE(StaffPosition, field("id", &StaffPosition::id),
                      field("tenant_id", &StaffPosition::tenant_id), field("name", &StaffPosition::name))

// "SDN-" + two-digit local year + "-" + six upper-case hex digits from the system generator.
QString newCredentialSerial(const QDate &today);

} // namespace solvanta
