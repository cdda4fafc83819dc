// The 6-digit e-mail verification code of a registration. The desk makes it,
// keeps it (with the time it was made) and sends it with the registration;
// while the cloud cannot be reached the desk accepts it itself, for 15 minutes.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

namespace solvanta {

class ApiClient;
class VaultDatabase;

inline constexpr int kVerificationCodeMinutes = 15;
inline constexpr char kPendingCodePrefix[] = "pending_verify_otp:";
inline constexpr char kPendingCodeMadePrefix[] = "pending_verify_otp_at:";

// A uniformly random code from 100000 to 999999.
QString makeVerificationCode();
// Keeps the code as the pending one of the (lower-case) e-mail, made at `now`.
void storePendingCode(VaultDatabase *vault, const QString &email, const QString &code, const QDateTime &now);
// True when `entered` is the pending code of the e-mail and not older than 15 minutes.
bool pendingCodeAccepted(VaultDatabase *vault, const QString &email, const QString &entered,
                         const QDateTime &now);
void clearPendingCode(VaultDatabase *vault, const QString &email);

// Posts to the maker's registration code relay ("/register-send-otp" or
// "/register-verify-otp" below "/api/solvanta-desk"); its answer is not used.
void sendToCodeRelay(ApiClient *api, VaultDatabase *vault, const QString &endpoint, const QJsonObject &body);

} // namespace solvanta
