// Staff credential cards: what a card says (its payload), the seal that proves
// the business issued it, the link its QR code carries, and the check of a
// scanned card. Seals are keyed per business (the vault's business seal), so
// a card can only be judged genuine by the business that issued it.
#pragma once

#include "records/StaffRecords.h"
#include "vault/SessionProfiles.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace solvanta {

class VaultDatabase;

enum CredentialKind : int { StaffIdCard = 0, EventBadge = 1, BusinessCard = 2 };

struct CredentialCardOptions {
    int kind = StaffIdCard;
    int designIndex = 0;
    QString eventName;
    QString eventVenue;
    QString accessTier;
    QString website;
    QString tagline;
    bool offlineVcardQr = false;
    bool printEightPerSheet = false;
};

// The options a card starts from in the studio (and the verifier's sample):
// the event and business texts an operator then edits.
CredentialCardOptions openingCredentialOptions(int kind);

// The payload's format version. Cards of an older format were sealed with a
// key every copy of the program shared, so they prove nothing and are refused.
inline constexpr char kCredentialFormatVersion[] = "2";

// The page a phone reaches when it scans a card.
QString credentialVerifyHost();
QString credentialVerifyPath();

// "id", "expo" or "biz".
QString credentialKindCode(int kind);
// Trimmed, "|" made "/", line breaks made spaces, then cut to maxChars.
QString credentialPayloadField(const QString &text, int maxChars);
// The title a card shows: position, else role, else "Team Member".
QString credentialTitle(const StaffMember &member);
// The sixteen payload fields of the member's card, joined by "|", UTF-8,
// base64url without padding. The member is taken as it is (defaults applied
// by the caller).
QByteArray credentialPayload(const StaffMember &member, const TenantProfile &tenant,
                             const CredentialCardOptions &options);
// The 24-byte seal of a payload text under the business's key; empty when the
// vault cannot give the key (closed, unreadable).
QByteArray credentialSeal(VaultDatabase *vault, const QString &tenantId, const QByteArray &payloadText);
// First six bytes as "XXXX-XXXX-XXXX".
QString sealFingerprint(const QByteArray &seal);

struct SealedCredential {
    QByteArray payload; // base64url text
    QByteArray seal;    // raw bytes; empty when the card could not be sealed
    QString url;        // the verification link; empty when unsealed
    QString fingerprint;
    bool isSealed() const { return !seal.isEmpty(); }
};

// Payload, seal and link of the member's card (defaults are applied to a copy
// first). Unsealed when the vault cannot seal.
SealedCredential sealCredential(VaultDatabase *vault, const StaffMember &member, const TenantProfile &tenant,
                                const CredentialCardOptions &options);
QString credentialVerifyUrl(VaultDatabase *vault, const StaffMember &member, const TenantProfile &tenant,
                            const CredentialCardOptions &options, QString *fingerprint = nullptr);

// A serial no other member of the business carries.
QString uniqueCredentialSerial(const std::vector<StaffMember> &staff, const QString &memberId, const QDate &today);
// Gives the member the card fields they would print with (serial, version,
// dates), drawing the serial again when another member holds it, and saves
// the member when anything changed, so the card printed is the card stored.
// False (with the member left as passed) when the save failed.
bool storeCredentialFields(VaultDatabase *vault, StaffMember *member, QString *error = nullptr);

enum CredentialVerdict : int { Verified = 0, Invalid = 1, Revoked = 2, Superseded = 3, Expired = 4 };

struct CredentialVerification {
    int verdict = Invalid;
    QString headline;
    QString detail;
    bool checkedAgainstVault = false;
    int formatVersion = 0;
    QString workspaceTag;
    QString businessName;
    QString employeeId;
    QString holderName;
    QString title;
    QString department;
    QString phone;
    QString email;
    QString kindCode;
    QString accessTier;
    QString eventName;
    QString cardSerial;
    int cardVersion = 1;
    QString issuedOn;
    QString expiresOn;
    QString fingerprint;
};

// Judges a scanned QR text, a payload and seal joined by ".", or a typed card
// serial, against the open business (its key, its staff, the vault's clock).
CredentialVerification verifyCredential(const QString &input, VaultDatabase *vault);

} // namespace solvanta
