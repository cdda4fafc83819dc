// The owner of `staff_members`: the only code that writes a team member's
// row. The protected fields are sealed under "staff:" + the member's id, the
// PIN hash under a context of its own ("staff-pin:" + the id) so that no other
// sealed value of the row can stand in for it. A save is keyed by the id alone
// (a pulled record updates the member of that id, which keeps its business)
// and a save that does not carry a role, an e-mail, a national ID, a blood
// group, an emergency contact, a branch, a join or expiry date, a photo or a
// PIN hash keeps the stored one.
#pragma once

#include "data/tables/RecordTable.h"
#include "records/StaffRecords.h"

#include <QStringList>

#include <vector>

namespace solvanta {

// The context prefix of the sealed PIN hash.
inline constexpr char kStaffPinContext[] = "staff-pin:";

// clang-format off
SOLVANTA_TABLE_COLUMNS(StaffMember, "staff_members", "staff:",
    plain(&StaffMember::id),
    plain(&StaffMember::tenant_id).keptOnUpdate(),
    plain(&StaffMember::name),
    plain(&StaffMember::employee_id),
    plain(&StaffMember::position),
    plain(&StaffMember::department),
    sealed(&StaffMember::phone),
    sealed(&StaffMember::salary).nonNegative(),
    plain(&StaffMember::salary_currency),
    plain(&StaffMember::status),
    plain(&StaffMember::role_id).keptWhenBlank(),
    plain(&StaffMember::role_name).keptWhenBlank(),
    sealed(&StaffMember::email).keptWhenBlank(),
    sealed(&StaffMember::national_id).keptWhenBlank(),
    plain(&StaffMember::blood_group).keptWhenBlank(),
    sealed(&StaffMember::emergency_contact).keptWhenBlank(),
    plain(&StaffMember::branch_location).keptWhenBlank(),
    plain(&StaffMember::join_date).keptWhenBlank(),
    plain(&StaffMember::card_expiry_date).keptWhenBlank(),
    plain(&StaffMember::photo_b64).keptWhenBlank(),
    plain(&StaffMember::card_serial),
    plain(&StaffMember::card_version),
    plain(&StaffMember::card_revoked),
    sealed(&StaffMember::login_pin_hash).named("login_pin_hash").sealedUnder(kStaffPinContext).keptWhenBlank(),
    plain(&StaffMember::commission_rate).percent())
// clang-format on
template <>
inline constexpr OtherBusinessKey otherBusinessKeyOf<StaffMember> =
    OtherBusinessKey::UpdatedKeepingItsBusiness;

class StaffTable : public RecordTable<StaffMember> {
public:
    using RecordTable::RecordTable;

    // --- reads (take the vault lock themselves) ---
    // The tenant's members by name, their protected fields opened. A value
    // that does not open reads as empty (a PIN hash that does not: no PIN).
    std::vector<StaffMember> list(const QString &tenantId);
    bool find(const QString &tenantId, const QString &id, StaffMember *out);
    // The member's name, read without opening anything; false when there is
    // no such member.
    bool nameOf(const QString &tenantId, const QString &id, QString *name);
    // The id of the first member in name order whose name equals `name`
    // ignoring case, read from the plain columns alone; false when none does.
    bool firstIdNamed(const QString &tenantId, const QString &name, QString *id);
    // The staff IDs of the tenant's members, one per member (blank for a
    // member without one). They are stored in the clear.
    QStringList employeeIds(const QString &tenantId);
    // Every business that has a member on this vault.
    QStringList tenants();

    // --- writes, in the caller's scope ---
    // The row (the salary kept to the cent, a negative commission as 0) and,
    // when asked, its outbox row. The typed PIN and the PIN hash never go
    // into the outbox.
    bool upsert(WriteScope &scope, const StaffMember &member, bool enqueue);
    // Queues the row as it is stored for the cloud (an "upsert" outbox row):
    // what upsert() queues with `enqueue`, and what the resync after a
    // restore queues again page by page.
    bool queueUpsert(WriteScope &scope, const StaffMember &member);
    // Replaces the member's stored PIN hash; false for a blank hash or when
    // the member is not the tenant's.
    bool replacePinHash(WriteScope &scope, const QString &tenantId, const QString &memberId,
                        const QString &hash);
    // Deletes the tenant's member (another business's row of that id stays).
    bool remove(WriteScope &scope, const QString &tenantId, const QString &id);

private:
    // The stored row as the register shows it.
    StaffMember readMember(const SqlStatement &q) const;
};

} // namespace solvanta
