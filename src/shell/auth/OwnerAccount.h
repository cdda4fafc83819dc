// The owner account kept on this desk so the owner can sign in while the cloud
// cannot be reached, and the recovery code that resets it offline.
//
// The password is kept as salted PBKDF2-SHA256 with the iteration count beside
// it, and compared in constant time. The unsalted SHA-256 form written by
// earlier builds still signs in once; the caller then replaces it.
#pragma once

#include <QString>

namespace solvanta {

class VaultDatabase;

inline constexpr int kOwnerPasswordIterations = 210000;
inline constexpr char kLocalOwnerEmailKey[] = "local_owner_email";
inline constexpr char kLocalOwnerPassHashKey[] = "local_owner_pass_hash";
// + lower-case e-mail: the salted hash of that owner's recovery code.
inline constexpr char kOwnerRecoveryHashPrefix[] = "owner_recovery_hash:";

// "pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>" with a new
// random 16-byte salt; empty when no random salt could be had.
QString hashOwnerSecret(const QString &secret, int iterations = kOwnerPasswordIterations);

enum class OwnerSecretMatch {
    NoMatch,
    Match,
    // Right secret in a form that must be replaced: the old unsalted hash, or
    // fewer iterations than this build uses.
    MatchNeedsRehash,
};
OwnerSecretMatch matchOwnerSecret(const QString &secret, const QString &stored);

// Writes "local_owner_email" (trimmed, lower case) and the salted hash of the
// password. False when nothing could be written.
bool writeLocalOwnerAccount(VaultDatabase *vault, const QString &email, const QString &password);

// The business of an owner account: the signed-in user's when that is the
// owner, else the business kept with the owner's profile, else the current one.
QString ownerBusinessId(VaultDatabase *vault, const QString &email);

// A new recovery code: 25 random characters of an alphabet without look-alike
// letters, in five groups of five ("7KQ2M-…"), about 125 bits.
QString makeRecoveryCode();
// The code as typed, upper case, without blanks and dashes: what is hashed.
QString normalizedRecoveryCode(const QString &typed);
bool hasRecoveryCode(VaultDatabase *vault, const QString &email);
// Stores only the salted hash of the code for that owner.
bool storeRecoveryCode(VaultDatabase *vault, const QString &email, const QString &code);
bool recoveryCodeMatches(VaultDatabase *vault, const QString &email, const QString &typed);

} // namespace solvanta
