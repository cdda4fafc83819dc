// Who may point this desk at another cloud server, and which addresses are
// acceptable at all.
#pragma once

#include <QString>

namespace solvanta {

class VaultDatabase;

// Set at the first session of any business on this desk; from then on the
// sign-in window no longer changes the cloud address.
inline constexpr char kBusinessBoundKey[] = "business_bound_at";

// "https://…", or "http://…" for this computer only (127.0.0.0/8, ::1,
// localhost). *why gets the reason of a refusal.
bool isAcceptableServerAddress(const QString &address, QString *why = nullptr);

// True once a business has been signed in, registered or kept on this desk.
bool vaultHoldsBusiness(VaultDatabase *vault);
void markBusinessBound(VaultDatabase *vault);

} // namespace solvanta
