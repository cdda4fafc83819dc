// The staff register's plain records: team members, departments and job titles.
#pragma once

#include <QDate>
#include <QString>

namespace solvanta {

struct StaffMember {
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

struct Department {
    QString id;
    QString tenant_id;
    QString name;
};

struct StaffPosition {
    QString id;
    QString tenant_id;
    QString name;
};

// "SDN-" + two-digit local year + "-" + six upper-case hex digits from the system generator.
QString newCredentialSerial(const QDate &today);

} // namespace solvanta
