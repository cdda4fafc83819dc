// Sealed Z reports put back as a backup holds them. A Z report is written
// once and never changed, so a restore keeps every figure it carries (its
// grand totalizer too, not one worked out again from this vault's chain) and
// a report the vault already holds is compared, not written again.
#pragma once

#include "records/ZReport.h"

#include <QString>

#include <vector>

namespace solvanta {

class VaultDatabase;

// What a restore of Z reports did: how many it inserted, how many the vault
// already held exactly as the backup does.
struct ZReportsRestored {
    int written = 0;
    int alreadyHeld = 0;
};

// Inserts each report the business (its own when set, else the signed-in
// one) does not hold yet, as it is, with an outbox row when `enqueue`. A
// report the business holds (same id or same number) with the same content
// counts as held and is not written; one that differs is refused, named as
// the shop knows it ("Z-0001 of 27 Dec 2026 differs from the one in this
// vault."), and so is a report without a number. False on the first refusal;
// the caller's scope then rolls back whatever was written. Needs the right
// to close the register, and joins the caller's write scope when one is open.
bool restoreZReports(VaultDatabase &vault, const std::vector<ZReport> &reports, bool enqueue,
                     ZReportsRestored *done, QString *error = nullptr);

// "Z-0001 of 27 Dec 2026": the report's number and the local day its period ended.
QString zReportTitle(const ZReport &report);

} // namespace solvanta
