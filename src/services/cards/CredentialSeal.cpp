/*
 * Turns a staff member's card data into a sealed link and later judges a scanned link or typed
 * serial against the vault. On the way out, the fields are joined into one payload, encoded,
 * sealed under the business key and placed in a URL; on the way in, the payload text is sealed
 * again and compared before its fields are used. Both directions share the field order, the
 * encoding, the seal length and the workspace tag, so a change to one side must be made on the
 * other. Card fields belong in the vault through storeCredentialFields, because verification
 * compares a card with the stored serial, version and status.
 */
#include "services/cards/CredentialSeal.h"

#include "data/VaultDatabase.h"
#include "uikit/MakerContacts.h"

#include <QDate>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/crypto.h>

namespace solvanta {

namespace {

// Encoding and decoding both use these options. The URL alphabet has no '+', '/' or '=', so
// payload and seal go into a query without escaping, and it has no '.', so "payload.seal" splits
// cleanly.
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
// Bytes kept from the business seal: 48 hex digits before decoding, and exactly 32 base64
// characters in the link. Changing it makes seals on cards already issued fail the size check in
// verifyCredential.
constexpr int kSealBytes = 24;
// The business seal's purpose for cards; it keeps card seals apart from the
// other tokens sealed under the same business key.
const QString kSealPurpose = QStringLiteral("staff_credential_card");

// Written into the payload by credentialPayload and recomputed by verifyCredential, so both must
// cut the id to the same length. An empty id gives an empty tag, which verification refuses.
QString workspaceTagOf(const QString &tenantId)
{
    return tenantId.left(12);
}

// The revoked flag wins whatever the status says, and any status other than exactly "active",
// including an empty one, counts as off duty.
bool isOnDuty(const StaffMember &m)
{
    return !m.card_revoked && m.status == QLatin1String("active");
}

// The expiry day itself still counts as valid: a card dated 2026-03-31 is first expired on
// 2026-04-01. An empty or unreadable date never expires.
bool expiredBefore(const QString &expiry, const QDate &today)
{
    const QDate date = QDate::fromString(expiry, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() && date < today;
}

// Carries only the verdict and its texts, so a rejected card shows none of the details it claims.
CredentialVerification invalid(const QString &headline, const QString &detail)
{
    CredentialVerification r;
    r.verdict = Invalid;
    r.headline = headline;
    r.detail = detail;
    return r;
}

// Judges a typed serial by the vault record alone; no seal is involved, so the fields that exist
// only in a payload, such as the event name or fingerprint, are not filled in. Revocation is
// tested before expiry, so a card that is both is reported as revoked.
CredentialVerification lookUpSerial(const QString &serial, VaultDatabase *vault)
{
    const QString tenantId = vault->currentTenantId();
    const std::vector<StaffMember> staff = vault->listStaffMembers(tenantId);
    // Points into staff, so the list must stay alive and unchanged for as long as the pointer is
    // used.
    const StaffMember *found = nullptr;
    for (const StaffMember &m : staff) {
        if (m.card_serial.compare(serial, Qt::CaseInsensitive) == 0) {
            found = &m;
            break;
        }
    }
    if (!found)
        return invalid(QStringLiteral("UNRECOGNIZED CARD SERIAL"),
                       QStringLiteral("No active card in this workspace matches serial %1.").arg(serial));
    const StaffMember &m = *found;
    CredentialVerification r;
    r.checkedAgainstVault = true;
    r.businessName = vault->loadTenantProfile().name;
    r.employeeId = m.employee_id;
    r.holderName = m.name;
    r.title = m.position.isEmpty() ? m.role_name : m.position;
    r.department = m.department;
    r.cardSerial = m.card_serial;
    r.cardVersion = m.card_version;
    r.issuedOn = m.join_date;
    r.expiresOn = m.card_expiry_date;
    if (!isOnDuty(m)) {
        r.verdict = Revoked;
        r.headline = QStringLiteral("REVOKED / INACTIVE CREDENTIAL");
        r.detail = QStringLiteral("Card %1 belongs to %2 whose status is '%3'%4.")
                       .arg(m.card_serial, m.name, m.status,
                            m.card_revoked ? QStringLiteral(" (Revoked)") : QString());
    } else if (expiredBefore(m.card_expiry_date, vault->today())) {
        r.verdict = Expired;
        r.headline = QStringLiteral("EXPIRED CREDENTIAL");
        r.detail = QStringLiteral("Card %1 expired on %2.").arg(m.card_serial, m.card_expiry_date);
    } else {
        r.verdict = Verified;
        r.headline = QStringLiteral("VERIFIED ACTIVE TEAM MEMBER");
        r.detail = QStringLiteral("Matched active vault record for %1 (%2).").arg(m.name, m.employee_id);
    }
    return r;
}

// The payload and seal texts of a scanned link, a bare query, or "payload.seal".
void splitScan(const QString &text, QByteArray *payload, QByteArray *seal)
{
    if (text.contains(QLatin1String("d=")) && text.contains(QLatin1String("s="))) {
        const QUrl url(text, QUrl::TolerantMode);
        // A bare "d=...&s=..." has no '?', so QUrl finds no query and the whole text is parsed as
        // one. Host and path are ignored; only the two values matter.
        const QUrlQuery query(url.hasQuery() ? url.query() : text);
        *payload = query.queryItemValue(QStringLiteral("d")).toLatin1();
        *seal = query.queryItemValue(QStringLiteral("s")).toLatin1();
        return;
    }
    if (text.contains(QLatin1Char('.'))) {
        // Takes the last two parts, so a leading prefix is tolerated: "SD2.abc.def" yields payload
        // "abc" and seal "def". The '.' test above guarantees at least two parts.
        const QStringList parts = text.split(QLatin1Char('.'));
        *payload = parts.at(parts.size() - 2).toLatin1();
        *seal = parts.last().toLatin1();
    }
}

} // namespace

// Event name, venue and tier are preset for every kind, but credentialPayload writes the name and
// tier only for an event badge.
CredentialCardOptions openingCredentialOptions(int kind)
{
    CredentialCardOptions options;
    options.kind = kind;
    options.eventName = QStringLiteral("East Africa Business & Tech Expo");
    options.eventVenue = QStringLiteral("KICC Nairobi  •  Nov 2026");
    options.accessTier = QStringLiteral("STAFF");
    options.website = QStringLiteral("www.solvantadesk.co.ke");
    options.tagline = QStringLiteral("Quality Products & Trusted Service");
    return options;
}

QString credentialVerifyHost()
{
    return QString::fromLatin1(maker::kWebDomain);
}

QString credentialVerifyPath()
{
    return QStringLiteral("/solvanta/verify");
}

// The code is stored inside sealed payloads, and any kind not named here is treated as a plain ID
// card.
QString credentialKindCode(int kind)
{
    switch (kind) {
    case EventBadge: return QStringLiteral("expo");
    case BusinessCard: return QStringLiteral("biz");
    default: return QStringLiteral("id");
    }
}

// Keeps the separator out of field values, so the payload splits back into the same positions:
// "Sales|Ops" becomes "Sales/Ops". Without this, one such name would shift each field after it.
QString credentialPayloadField(const QString &text, int maxChars)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char('|'), QLatin1Char('/'));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t.left(maxChars);
}

// Both values are trimmed before the test, so a position of only spaces falls through to the role
// name, and a blank role to the fixed text.
QString credentialTitle(const StaffMember &member)
{
    const QString position = member.position.trimmed();
    if (!position.isEmpty()) return position;
    const QString role = member.role_name.trimmed();
    return role.isEmpty() ? QStringLiteral("Team Member") : role;
}

// Builds the 16 fields that verifyCredential reads back by index, so their order is part of the
// card format. Empty fields keep their place between separators; tier and event are left blank for
// kinds other than the badge. A card version of 0 or less is written as 1.
QByteArray credentialPayload(const StaffMember &m, const TenantProfile &tenant, const CredentialCardOptions &options)
{
    const bool badge = options.kind == EventBadge;
    const QStringList fields{
        QString::fromLatin1(kCredentialFormatVersion),
        credentialPayloadField(workspaceTagOf(tenant.id), 12),
        credentialPayloadField(tenant.name, 40),
        credentialPayloadField(m.employee_id.isEmpty() ? QStringLiteral("STAFF") : m.employee_id, 24),
        credentialPayloadField(m.name, 42),
        credentialPayloadField(credentialTitle(m), 38),
        credentialPayloadField(m.department.isEmpty() ? QStringLiteral("General") : m.department, 32),
        credentialPayloadField(m.phone, 22),
        credentialPayloadField(m.email, 42),
        credentialKindCode(options.kind),
        credentialPayloadField(badge ? options.accessTier : QString(), 16),
        credentialPayloadField(badge ? options.eventName : QString(), 38),
        credentialPayloadField(m.card_serial, 24),
        QString::number(m.card_version <= 0 ? 1 : m.card_version),
        credentialPayloadField(m.join_date, 12),
        credentialPayloadField(m.card_expiry_date, 12),
    };
    return fields.join(QLatin1Char('|')).toUtf8().toBase64(kBase64Url);
}

// Seals the encoded payload text, not the decoded fields, so verification can repeat it on exactly
// the characters it scanned. Returns an empty array when the vault is missing or closed, the
// tenant id is empty, or the vault's hex seal is shorter than 48 digits.
QByteArray credentialSeal(VaultDatabase *vault, const QString &tenantId, const QByteArray &payloadText)
{
    if (!vault || !vault->isOpen() || tenantId.isEmpty()) return {};
    const QString hex = vault->businessSeal(tenantId, kSealPurpose,
                                            QStringLiteral("SD2.") + QString::fromLatin1(payloadText));
    if (hex.size() < kSealBytes * 2) return {};
    return QByteArray::fromHex(hex.left(kSealBytes * 2).toLatin1());
}

// Shows the first 6 bytes of the seal as three groups of four, for example 0A1B-2C3D-4E5F. A
// shorter seal gives its plain hex without dashes.
QString sealFingerprint(const QByteArray &seal)
{
    const QString hex = QString::fromLatin1(seal.left(6).toHex()).toUpper();
    if (hex.size() < 12) return hex;
    return hex.mid(0, 4) + QLatin1Char('-') + hex.mid(4, 4) + QLatin1Char('-') + hex.mid(8, 4);
}

// Works on copies, so defaults filled in here reach the payload but neither the caller's member
// nor the vault. Without a usable vault the result still has a payload, but no URL or fingerprint.
SealedCredential sealCredential(VaultDatabase *vault, const StaffMember &member, const TenantProfile &tenant,
                                const CredentialCardOptions &options)
{
    StaffMember m = member;
    m.ensureCredentialDefaults(vault ? vault->today() : QDate::currentDate());
    // A business whose profile carries no id yet works under the vault's current one.
    TenantProfile t = tenant;
    // Must come before the payload is built, since the id supplies both the workspace tag and the
    // key the seal is made with. verifyCredential falls back in the same way.
    if (t.id.isEmpty() && vault && vault->isOpen()) t.id = vault->currentTenantId();
    SealedCredential sealed;
    sealed.payload = credentialPayload(m, t, options);
    sealed.seal = credentialSeal(vault, t.id, sealed.payload);
    if (sealed.isSealed()) {
        sealed.fingerprint = sealFingerprint(sealed.seal);
        sealed.url = QStringLiteral("https://%1%2?d=%3&s=%4")
                         .arg(credentialVerifyHost(), credentialVerifyPath(), QString::fromLatin1(sealed.payload),
                              QString::fromLatin1(sealed.seal.toBase64(kBase64Url)));
    }
    return sealed;
}

// The fingerprint pointer may be null. When the card could not be sealed, the URL comes back
// empty.
QString credentialVerifyUrl(VaultDatabase *vault, const StaffMember &member, const TenantProfile &tenant,
                            const CredentialCardOptions &options, QString *fingerprint)
{
    const SealedCredential sealed = sealCredential(vault, member, tenant, options);
    if (fingerprint) *fingerprint = sealed.fingerprint;
    return sealed.url;
}

// Draws new serials until none of the other members holds the result. The comparison ignores case
// because lookUpSerial does too, and the member's own current serial does not count as taken.
QString uniqueCredentialSerial(const std::vector<StaffMember> &staff, const QString &memberId, const QDate &today)
{
    for (;;) {
        const QString serial = newCredentialSerial(today);
        bool taken = false;
        for (const StaffMember &other : staff) {
            if (other.id != memberId && other.card_serial.compare(serial, Qt::CaseInsensitive) == 0) {
                taken = true;
                break;
            }
        }
        if (!taken) return serial;
    }
}

// Brings the vault in line with the card about to be issued. The caller's member is updated only
// on success, so after a failed save it still holds its old values. Null arguments return false
// without setting error.
bool storeCredentialFields(VaultDatabase *vault, StaffMember *member, QString *error)
{
    if (!vault || !member) return false;
    StaffMember m = *member;
    m.ensureCredentialDefaults(vault->today());
    const std::vector<StaffMember> staff = vault->listStaffMembers(vault->currentTenantId());
    const StaffMember *stored = nullptr;
    bool clash = false;
    for (const StaffMember &s : staff) {
        // A member without an id has no stored record to match, so each entry in the list is
        // checked only for a serial clash.
        if (!m.id.isEmpty() && s.id == m.id)
            stored = &s;
        else if (s.card_serial.compare(m.card_serial, Qt::CaseInsensitive) == 0)
            clash = true;
    }
    if (clash) m.card_serial = uniqueCredentialSerial(staff, m.id, vault->today());
    // Skips the write when none of the card fields or the photo changed. It runs after the clash
    // check, so a replaced serial counts as a difference and gets saved.
    const bool same = stored && stored->card_serial == m.card_serial && stored->card_version == m.card_version &&
                      stored->join_date == m.join_date && stored->card_expiry_date == m.card_expiry_date &&
                      stored->card_revoked == m.card_revoked && stored->photo_b64 == m.photo_b64;
    if (!same && !vault->saveStaffMember(m, true)) {
        if (error) *error = QStringLiteral("The team member's card could not be saved.");
        return false;
    }
    *member = m;
    return true;
}

// The checks run in a fixed order: workspace, seal, format, then the holder's standing,
// replacement and expiry. Payload fields enter the result only once the seal has matched, and the
// first failing check decides the verdict.
CredentialVerification verifyCredential(const QString &input, VaultDatabase *vault)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return invalid(QStringLiteral("Empty Credential Input"),
                       QStringLiteral("Scan a QR code on a Job ID, Expo Pass, or Business Card, or enter a Card "
                                      "Serial (SDN-...)."));
    const bool open = vault && vault->isOpen();
    // With the vault closed a serial is not looked up; it falls through and, having no payload and
    // seal, ends as unsigned.
    if (open && text.startsWith(QLatin1String("SDN-"), Qt::CaseInsensitive)) return lookUpSerial(text, vault);

    QByteArray payloadText;
    QByteArray sealText;
    splitScan(text, &payloadText, &sealText);
    if (payloadText.isEmpty() || sealText.isEmpty())
        return invalid(QStringLiteral("INVALID / UNSIGNED QR CODE"),
                       QStringLiteral("This QR code does not carry an official Solvanta Desk HMAC-SHA256 "
                                      "cryptographic signature."));

    // Only the issuing business holds the key: a card that names another
    // business (or any card, with no business open) cannot be judged here,
    // and none of its unproven fields are shown.
    const QStringList parts = QString::fromUtf8(QByteArray::fromBase64(payloadText, kBase64Url)).split(QLatin1Char('|'));
    TenantProfile tenant = open ? vault->loadTenantProfile() : TenantProfile();
    if (open && tenant.id.isEmpty()) tenant.id = vault->currentTenantId();
    const QString ownTag = workspaceTagOf(tenant.id);
    // A payload that decodes without any separator has no tag to compare, so it is left to the
    // seal check.
    if (!open || ownTag.isEmpty() || (parts.size() > 1 && parts.at(1) != ownTag))
        return invalid(QStringLiteral("CANNOT BE CHECKED HERE"),
                       QStringLiteral("This card was not issued by the business open here. Only the business that "
                                      "issued it can check its seal."));

    const QByteArray expected = credentialSeal(vault, tenant.id, payloadText);
    const QByteArray given = QByteArray::fromBase64(sealText, kBase64Url);
    // Has to precede the comparison: a seal text that decodes to nothing would be equal in size to
    // an empty expected seal and would match it.
    if (expected.isEmpty())
        return invalid(QStringLiteral("CANNOT BE CHECKED HERE"),
                       QStringLiteral("This business's card key could not be read, so no seal can be checked."));
    // The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // buffers. It takes the same time wherever the bytes differ, so timing does not reveal how
    // much of a seal was right.
    if (given.size() != expected.size() || CRYPTO_memcmp(given.constData(), expected.constData(), size_t(given.size())) != 0)
        return invalid(QStringLiteral("TAMPERED / FORGED CREDENTIAL DETECTED"),
                       QStringLiteral("Cryptographic HMAC-SHA256 signature verification FAILED. This card's data "
                                      "was altered or forged."));
    // Guarantees that the indexes 0 to 15 read below exist.
    if (parts.size() < 16 || parts.first() != QLatin1String(kCredentialFormatVersion))
        return invalid(QStringLiteral("MALFORMED CREDENTIAL PAYLOAD"),
                       QStringLiteral("Unsupported credential format version."));

    CredentialVerification r;
    r.formatVersion = parts.at(0).toInt();
    r.workspaceTag = parts.at(1);
    r.businessName = parts.at(2);
    r.employeeId = parts.at(3);
    r.holderName = parts.at(4);
    r.title = parts.at(5);
    r.department = parts.at(6);
    r.phone = parts.at(7);
    r.email = parts.at(8);
    r.kindCode = parts.at(9);
    r.accessTier = parts.at(10);
    r.eventName = parts.at(11);
    r.cardSerial = parts.at(12);
    r.cardVersion = parts.at(13).toInt();
    r.issuedOn = parts.at(14);
    r.expiresOn = parts.at(15);
    r.fingerprint = sealFingerprint(given);

    // A matching seal only proves what was true at issue; the staff list decides whether the card
    // still counts today.
    r.checkedAgainstVault = true;
    const std::vector<StaffMember> staff = vault->listStaffMembers(vault->currentTenantId());
    const StaffMember *holder = nullptr;
    for (const StaffMember &m : staff) {
        if (m.employee_id == r.employeeId || m.card_serial == r.cardSerial || m.name == r.holderName) {
            holder = &m;
            break;
        }
    }
    if (!holder) {
        r.verdict = Revoked;
        r.headline = QStringLiteral("NOT ON STAFF LIST");
        r.detail = QStringLiteral("Signature is genuine, HOWEVER %1 is no longer on this workspace's staff list.")
                       .arg(r.holderName);
        return r;
    }
    if (!isOnDuty(*holder)) {
        r.verdict = Revoked;
        r.headline = QStringLiteral("REVOKED / DEACTIVATED CREDENTIAL");
        r.detail = QStringLiteral("Signature is genuine, HOWEVER %1 is currently marked '%2'%3 in the workspace.")
                       .arg(holder->name, holder->status,
                            holder->card_revoked ? QStringLiteral(" (Card Revoked)") : QString());
        return r;
    }
    // A version 1 card is superseded once the record says version 2, and so is a card whose serial
    // differs from the stored one. A record without a serial is judged by version alone.
    if (r.cardVersion < holder->card_version ||
        (!holder->card_serial.isEmpty() && holder->card_serial != r.cardSerial)) {
        r.verdict = Superseded;
        r.headline = QStringLiteral("SUPERSEDED / REPLACED OLD CARD");
        r.detail = QStringLiteral("This card (v%1, %2) was invalidated when replacement card v%3 (%4) was issued.")
                       .arg(QString::number(r.cardVersion), r.cardSerial, QString::number(holder->card_version),
                            holder->card_serial);
        return r;
    }
    // Uses the expiry date sealed into the card, whereas lookUpSerial uses the one in the staff
    // record.
    if (expiredBefore(r.expiresOn, vault->today())) {
        r.verdict = Expired;
        r.headline = QStringLiteral("EXPIRED CREDENTIAL");
        r.detail = QStringLiteral("Cryptographic signature is genuine, but this credential expired on %1.").arg(r.expiresOn);
        return r;
    }
    r.verdict = Verified;
    r.headline = QStringLiteral("VERIFIED AUTHENTIC CREDENTIAL");
    r.detail = QStringLiteral("HMAC-SHA256 Security Seal %1 verified for %2 (%3) at %4.")
                   .arg(r.fingerprint, r.holderName, r.employeeId, r.businessName);
    return r;
}

} // namespace solvanta
