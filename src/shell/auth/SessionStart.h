// The writes that turn a successful sign-in into the stored session the rest
// of the program reads: the token, the business, the user and the operator.
// Each path first keeps the business it replaces, so that signing out and back
// in, or switching business, lands in that business with its own profile.
#pragma once

#include <QJsonObject>
#include <QString>

namespace solvanta {

class VaultDatabase;
struct StaffMember;

inline constexpr char kLocalOwnerSessionPrefix[] = "local-owner-session-";
inline constexpr char kStaffSessionPrefix[] = "staff-local-session-";
inline constexpr char kDemoSessionPrefix[] = "offline-demo-session";

// A session handed out by the cloud ("token", "handshake", "user"). False, with
// nothing written, when the reply has no token.
bool startCloudSession(VaultDatabase *vault, const QJsonObject &reply);

// A staff member found by the staff register in business tenantId.
void startStaffSession(VaultDatabase *vault, const StaffMember &member, const QString &tenantId);

// The local owner account signed in on this desk: the owner's own profile and
// business come back as they were kept.
void startOfflineOwnerSession(VaultDatabase *vault, const QString &email);

// A registration verified on this desk while the cloud could not be reached:
// the business and its owner are created (or taken up again) locally and a
// "local-owner-session-" session starts. The record carries the registration's
// fields ("email", "company_name", "name", "business_type", "country_code",
// "base_currency", "phone", "password").
void activateLocalOwner(VaultDatabase *vault, const QJsonObject &record);

} // namespace solvanta
