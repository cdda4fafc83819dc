// Card payloads, seals and the verdicts a scanned card gets, against a real
// vault with its own business key and a pinned clock.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "services/backup/VaultBackup.h"
#include "services/cards/CredentialSeal.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Unpadded base64url contains no '+', '/' or '=', so payloads and seals can sit in a query string
// without escaping. The same options are used here for encoding and decoding, so text built by a
// test has the form the verifier receives.
constexpr auto kB64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
// The first 12 characters, 3f2a9c11-77b, are what a payload carries as the workspace tag. The full
// id is used for seal keys and vault lookups.
const QString kTenant = QStringLiteral("3f2a9c11-77b0-4e0d-9a51-5c8e2b7d6a10");

// Undoes the payload encoding and splits it at the bars. Empty parts are kept, so a blank field
// still holds its place and the index of a later field does not move.
QStringList fieldsOf(const QByteArray &payload)
{
    return QString::fromUtf8(QByteArray::fromBase64(payload, kB64Url)).split(QLatin1Char('|'));
}

// The baseline card that every case starts from. Its version 1, its serial and its 2029 expiry
// matter: the verdict cases compare against them, and the expiry lies well after the pinned clock.
// The role name and status are left at their defaults.
StaffMember sampleMember()
{
    StaffMember m;
    m.id = QStringLiteral("m-1");
    m.name = QStringLiteral("Achieng Otieno");
    m.employee_id = QStringLiteral("EMP-0042");
    m.position = QStringLiteral("Store Supervisor");
    m.department = QStringLiteral("Retail");
    m.phone = QStringLiteral("+254 700 111 222");
    m.email = QStringLiteral("achieng@example.co.ke");
    m.card_serial = QStringLiteral("SDN-27-0A1B2C");
    m.card_version = 1;
    m.join_date = QStringLiteral("2027-01-10");
    m.card_expiry_date = QStringLiteral("2029-01-10");
    return m;
}

// Writes raw seal bytes the way a link carries them, so 24 bytes become 32 characters.
QString sealText(const QByteArray &seal)
{
    return QString::fromLatin1(seal.toBase64(kB64Url));
}

} // namespace

// QtTest calls init and cleanup around each test function, and around each row of a data-driven
// one, so every case gets a vault of its own. The usual path is to build a payload, seal it with
// the vault's business key, and then either inspect the pieces or hand the text to
// verifyCredential and compare the verdict. Changes a case makes to the vault cannot leak into the
// next.
class TestCredentialSeal : public QObject {
    Q_OBJECT

    FreshVault<VaultDatabase> *m_fresh = nullptr;
    // This profile is both saved in the vault and passed to the sealing calls, so the two sides
    // agree on the business id and name.
    TenantProfile m_tenant;

    // Asks m_fresh each time instead of caching the pointer, so it stays right after a test
    // recreates and reopens the vault.
    VaultDatabase *vault() { return m_fresh->get(); }

private slots:
    void init()
    {
        m_fresh = new FreshVault<VaultDatabase>;
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_tenant.id = kTenant;
        m_tenant.name = QStringLiteral("Duka Bora Traders");
        vault()->saveTenantProfile(m_tenant);
        // Fixes today as 2027-06-15. The expiry cases sit on either side of that date, and the
        // year in new serials and the default expiry are checked against it too.
        vault()->setFixedNow(QDateTime(QDate(2027, 6, 15), QTime(10, 0), Qt::UTC));
        QVERIFY(vault()->saveStaffMember(sampleMember(), false));
    }
    void cleanup()
    {
        delete m_fresh;
        m_fresh = nullptr;
    }

    void payloadFields_data()
    {
        // An empty cell leaves the sample member unchanged. The field column is a zero-based
        // position in the 16-part payload.
        QTest::addColumn<QString>("member"); // what to change: key=value, joined by &&
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("expected");
        QTest::addRow("format") << "" << 0 << 0 << "2";
        QTest::addRow("workspace tag cut to 12") << "" << 0 << 1 << "3f2a9c11-77b";
        // An empty staff id gets the fallback word, but in the next row three spaces do not: they
        // count as a value and are then trimmed to nothing. The job title behaves differently, as
        // a single space there does fall through to the role name.
        QTest::addRow("no staff id") << "employee_id=" << 0 << 3 << "STAFF";
        QTest::addRow("blank staff id kept blank") << "employee_id=   " << 0 << 3 << "";
        QTest::addRow("title falls back to role") << "position= &&role_name= Cashier " << 0 << 5 << "Cashier";
        QTest::addRow("title falls back to Team Member") << "position= &&role_name=" << 0 << 5 << "Team Member";
        QTest::addRow("no department") << "department=" << 0 << 6 << "General";
        // The bar separates fields, so one left in a name would shift every later field by one
        // place. It is written as a slash instead.
        QTest::addRow("bar in name") << "name=Ann|Marie" << 0 << 4 << "Ann/Marie";
        // Each line break turns into one space, so the name stays on one line with its words
        // apart.
        QTest::addRow("line breaks in name") << "name=Ann\nMarie\rK" << 0 << 4 << "Ann Marie K";
        QTest::addRow("name cut to 42") << ("name=" + QString(50, QLatin1Char('n'))) << 0 << 4 << QString(42, QLatin1Char('n'));
        QTest::addRow("e-mail cut to 42") << ("email=" + QString(60, QLatin1Char('e'))) << 0 << 8 << QString(42, QLatin1Char('e'));
        QTest::addRow("phone cut to 22") << ("phone=" + QString(30, QLatin1Char('7'))) << 0 << 7 << QString(22, QLatin1Char('7'));
        QTest::addRow("id card kind") << "" << 0 << 9 << "id";
        QTest::addRow("badge kind") << "" << 1 << 9 << "expo";
        QTest::addRow("business card kind") << "" << 2 << 9 << "biz";
        // Kinds 0, 1 and 2 have their own words. A number outside them, such as 7, is written as
        // an ordinary id card.
        QTest::addRow("unknown kind") << "" << 7 << 9 << "id";
        QTest::addRow("tier only on a badge") << "" << 0 << 10 << "";
        QTest::addRow("badge tier") << "" << 1 << 10 << "VIP";
        QTest::addRow("badge event") << "" << 1 << 11 << "Nairobi Expo";
        // Versions start at 1 on the card, so both 0 and -3 are raised to it.
        QTest::addRow("version 0 written as 1") << "card_version=0" << 0 << 13 << "1";
        QTest::addRow("negative version written as 1") << "card_version=-3" << 0 << 13 << "1";
    }
    void payloadFields()
    {
        QFETCH(QString, member);
        QFETCH(int, kind);
        QFETCH(int, field);
        QFETCH(QString, expected);
        StaffMember m = sampleMember();
        // Skipping empty parts makes the empty cell mean no change. "position= &&role_name=
        // Cashier " gives two changes, with the spaces around the values kept for the payload code
        // to trim.
        for (const QString &change : member.split(QStringLiteral("&&"), Qt::SkipEmptyParts)) {
            const QString key = change.section(QLatin1Char('='), 0, 0);
            // Takes everything after the first equals sign, so "employee_id=" yields an empty
            // value rather than no change.
            const QString value = change.section(QLatin1Char('='), 1);
            // An unknown key fails the row. Without that, a misspelt key would test the unchanged
            // sample and might still pass.
            if (key == QLatin1String("employee_id")) m.employee_id = value;
            else if (key == QLatin1String("position")) m.position = value;
            else if (key == QLatin1String("role_name")) m.role_name = value;
            else if (key == QLatin1String("department")) m.department = value;
            else if (key == QLatin1String("name")) m.name = value;
            else if (key == QLatin1String("email")) m.email = value;
            else if (key == QLatin1String("phone")) m.phone = value;
            else if (key == QLatin1String("card_version")) m.card_version = value.toInt();
            else QFAIL(qPrintable(key));
        }
        // Tier and event are set for every kind. That way the empty tier on an id card shows that
        // the payload code left it out, not that none was given.
        CredentialCardOptions options;
        options.kind = kind;
        options.accessTier = QStringLiteral("VIP");
        options.eventName = QStringLiteral("Nairobi Expo");
        const QStringList fields = fieldsOf(credentialPayload(m, m_tenant, options));
        // The count is checked before the lookup, because at() must not be given an index past the
        // end and QCOMPARE leaves the function when it fails.
        QCOMPARE(fields.size(), 16);
        QCOMPARE(fields.at(field), expected);
    }

    // The business name has its own limit of 40 characters, against 42 for a member's name: 60
    // letters go in and 40 come out in field 2.
    void businessNameIsCut()
    {
        TenantProfile t = m_tenant;
        t.name = QString(60, QLatin1Char('B'));
        QCOMPARE(fieldsOf(credentialPayload(sampleMember(), t, {})).at(2), QString(40, QLatin1Char('B')));
    }

    void linkCarriesPayloadAndSeal()
    {
        QString fingerprint;
        const QString link = credentialVerifyUrl(vault(), sampleMember(), m_tenant, {}, &fingerprint);
        const QUrl url(link);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), QStringLiteral("/solvanta/verify"));
        const QUrlQuery q(url);
        // The link must carry the payload byte for byte, since the seal is computed over exactly
        // this encoded text.
        QCOMPARE(q.queryItemValue(QStringLiteral("d")).toLatin1(), credentialPayload(sampleMember(), m_tenant, {}));
        const QByteArray seal = QByteArray::fromBase64(q.queryItemValue(QStringLiteral("s")).toLatin1(), kB64Url);
        // 24 bytes are 192 bits, and at 6 bits a character that is exactly 32 characters with no
        // padding to drop.
        QCOMPARE(seal.size(), 24);
        QCOMPARE(q.queryItemValue(QStringLiteral("s")).size(), 32);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}$")).match(fingerprint).hasMatch());
        // The fingerprint handed out beside the link must be the one derived from the seal inside
        // it, or a printed code would not match what a scan reports.
        QCOMPARE(fingerprint, sealFingerprint(seal));
    }

    // The key is the business's own: another business (or another vault)
    // seals the same card differently, and a reopened vault keeps its key.
    void sealIsKeyedPerBusiness()
    {
        // One payload serves every call below, so a different seal can come only from a different
        // key.
        const QByteArray payload = credentialPayload(sampleMember(), m_tenant, {});
        const QByteArray seal = credentialSeal(vault(), kTenant, payload);
        QCOMPARE(seal.size(), 24);
        // Sealing is repeatable: the same key and payload give the same bytes, which is what lets
        // a verifier compute the seal again and compare.
        QCOMPARE(credentialSeal(vault(), kTenant, payload), seal);
        QVERIFY(credentialSeal(vault(), QStringLiteral("another-business-id"), payload) != seal);
        FreshVault<VaultDatabase> other;
        QVERIFY(other.open().isEmpty());
        // The business id is the same here and only the vault differs, so the key cannot be
        // derived from the id alone.
        QVERIFY(credentialSeal(other.get(), kTenant, payload) != seal);
        // After the reopen the seal must match the one made before it. If the key were drawn anew,
        // every printed card would stop verifying.
        m_fresh->recreate();
        QVERIFY(m_fresh->open().isEmpty());
        QCOMPARE(credentialSeal(vault(), kTenant, payload), seal);
    }

    void fingerprintShapes_data()
    {
        QTest::addColumn<QByteArray>("seal");
        QTest::addColumn<QString>("expected");
        // The first six bytes become twelve hex digits in groups of four, and the trailing 6677 is
        // dropped. A seal of only three bytes is shown whole without dashes, and an empty one
        // gives an empty string.
        QTest::addRow("full seal") << QByteArray::fromHex("0a1b2c3d4e5f6677") << "0A1B-2C3D-4E5F";
        QTest::addRow("short seal") << QByteArray::fromHex("0a1b2c") << "0A1B2C";
        QTest::addRow("empty") << QByteArray() << "";
    }
    void fingerprintShapes()
    {
        QFETCH(QByteArray, seal);
        QFETCH(QString, expected);
        QCOMPARE(sealFingerprint(seal), expected);
    }

    // One table of verdicts: the input is built from the card the case names,
    // the vault then changed the way the case says.
    void verdicts_data()
    {
        // The input is either a keyword that verdicts() turns into scan text, or, for serials and
        // blanks, the literal text itself.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("vaultChange");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("headline");
        // States whether the holder's name comes back. It does when the seal holds or the serial
        // is found, even on a revoked or expired card, and does not when the card could not be
        // proven.
        QTest::addColumn<bool>("fieldsShown");
        QTest::addRow("genuine link") << "link" << "" << int(Verified) << "VERIFIED AUTHENTIC CREDENTIAL" << true;
        QTest::addRow("bare query") << "query" << "" << int(Verified) << "VERIFIED AUTHENTIC CREDENTIAL" << true;
        QTest::addRow("payload dot seal") << "dotted" << "" << int(Verified) << "VERIFIED AUTHENTIC CREDENTIAL" << true;
        QTest::addRow("one payload character flipped") << "flip-payload" << "" << int(Invalid)
                                                       << "TAMPERED / FORGED CREDENTIAL DETECTED" << false;
        QTest::addRow("one seal character flipped") << "flip-seal" << "" << int(Invalid)
                                                    << "TAMPERED / FORGED CREDENTIAL DETECTED" << false;
        QTest::addRow("seal cut short") << "short-seal" << "" << int(Invalid)
                                        << "TAMPERED / FORGED CREDENTIAL DETECTED" << false;
        // The seal on this row and the next is genuine, so they reach the checks on content: the
        // wrong number of fields or the wrong format number is malformed, not tampered.
        QTest::addRow("sealed with 15 fields") << "fifteen" << "" << int(Invalid) << "MALFORMED CREDENTIAL PAYLOAD" << false;
        QTest::addRow("sealed as format 1") << "format1" << "" << int(Invalid) << "MALFORMED CREDENTIAL PAYLOAD" << false;
        // A card of another business is reported as not checkable here instead of forged, because
        // this vault has no key to judge it by. Scanning with no vault at all gives the same
        // answer.
        QTest::addRow("another business") << "foreign" << "" << int(Invalid) << "CANNOT BE CHECKED HERE" << false;
        QTest::addRow("no vault") << "link-no-vault" << "" << int(Invalid) << "CANNOT BE CHECKED HERE" << false;
        QTest::addRow("d without s") << "d-only" << "" << int(Invalid) << "INVALID / UNSIGNED QR CODE" << false;
        QTest::addRow("revoked") << "link" << "revoke" << int(Revoked) << "REVOKED / DEACTIVATED CREDENTIAL" << true;
        // The status comparison is case-sensitive, so "Active" does not count as active and the
        // card is refused.
        QTest::addRow("status Active with a capital") << "link" << "status=Active" << int(Revoked)
                                                      << "REVOKED / DEACTIVATED CREDENTIAL" << true;
        QTest::addRow("holder removed") << "link" << "remove" << int(Revoked) << "NOT ON STAFF LIST" << true;
        QTest::addRow("superseded after a reissue") << "link" << "reissue" << int(Superseded)
                                                    << "SUPERSEDED / REPLACED OLD CARD" << true;
        // Replacement takes precedence over expiry: this card is both out of date and superseded,
        // and the verdict names the replacement.
        QTest::addRow("superseded even when expired") << "link-expired" << "reissue" << int(Superseded)
                                                      << "SUPERSEDED / REPLACED OLD CARD" << true;
        QTest::addRow("expired yesterday") << "link-expired" << "" << int(Expired) << "EXPIRED CREDENTIAL" << true;
        // The expiry date is the last valid day. With the clock on 2027-06-15, a card ending that
        // day passes and one ending on 2027-06-14 does not.
        QTest::addRow("expiring today") << "link-today" << "" << int(Verified) << "VERIFIED AUTHENTIC CREDENTIAL" << true;
        // A typed serial has no seal, so it is looked up in the vault regardless of case and gets
        // its own headlines, different from those of a sealed card.
        QTest::addRow("serial in lower case") << "sdn-27-0a1b2c" << "" << int(Verified) << "VERIFIED ACTIVE TEAM MEMBER" << true;
        QTest::addRow("serial of a revoked card") << "SDN-27-0A1B2C" << "revoke" << int(Revoked)
                                                  << "REVOKED / INACTIVE CREDENTIAL" << true;
        QTest::addRow("serial with Active status") << "SDN-27-0A1B2C" << "status=Active" << int(Revoked)
                                                   << "REVOKED / INACTIVE CREDENTIAL" << true;
        QTest::addRow("unknown serial") << "SDN-27-FFFFFF" << "" << int(Invalid) << "UNRECOGNIZED CARD SERIAL" << false;
        QTest::addRow("serial without a vault") << "serial-no-vault" << "" << int(Invalid)
                                                << "INVALID / UNSIGNED QR CODE" << false;
        QTest::addRow("blank input") << "   " << "" << int(Invalid) << "Empty Credential Input" << false;
    }
    void verdicts()
    {
        QFETCH(QString, input);
        QFETCH(QString, vaultChange);
        QFETCH(int, verdict);
        QFETCH(QString, headline);
        QFETCH(bool, fieldsShown);

        StaffMember card = sampleMember();
        if (input == QLatin1String("link-expired")) card.card_expiry_date = QStringLiteral("2027-06-14");
        if (input == QLatin1String("link-today")) card.card_expiry_date = QStringLiteral("2027-06-15");
        // The changed expiry is stored as well as sealed, so card and vault agree and the date
        // alone decides the verdict. The link-no-vault row also passes here and merely saves the
        // sample again.
        if (input.startsWith(QLatin1String("link-"))) QVERIFY(vault()->saveStaffMember(card, false));
        const SealedCredential sealed = sealCredential(vault(), card, m_tenant, {});
        QVERIFY(sealed.isSealed());
        const QString s = sealText(sealed.seal);
        const QString d = QString::fromLatin1(sealed.payload);
        // Seals any plain text with the business's real key, over the encoded form and not the
        // decoded one. It lets a case present bad content under a valid seal.
        auto sealedOf = [&](const QString &plain) {
            const QByteArray p = plain.toUtf8().toBase64(kB64Url);
            return QString::fromLatin1(p) + QLatin1Char('.') + sealText(credentialSeal(vault(), kTenant, p));
        };
        const QStringList fields = fieldsOf(sealed.payload);

        QString text = input;
        VaultDatabase *judge = vault();
        // Every input beginning with "link" scans the sealed URL. The suffix only changes the
        // expiry or takes away the vault.
        if (input.startsWith(QLatin1String("link"))) text = sealed.url;
        if (input == QLatin1String("link-no-vault")) judge = nullptr;
        if (input == QLatin1String("query")) text = QStringLiteral("d=%1&s=%2").arg(d, s);
        // Adds a leading segment before the payload and seal, which the verifier has to tolerate.
        if (input == QLatin1String("dotted")) text = QStringLiteral("scan.") + d + QLatin1Char('.') + s;
        if (input == QLatin1String("d-only")) text = QStringLiteral("https://x/verify?d=") + d;
        if (input == QLatin1String("flip-payload")) {
            QString flipped = d;
            // Character 20 starts the group holding byte 15. The format and tag,
            // "2|3f2a9c11-77b|", fill bytes 0 to 14, so the change lands in the business name. The
            // tag still points to this business, and the result is tampering rather than a foreign
            // card. Swapping A and B keeps the text valid base64url.
            flipped[20] = flipped[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            text = flipped + QLatin1Char('.') + s;
        }
        if (input == QLatin1String("flip-seal")) {
            QString flipped = s;
            flipped[5] = flipped[5] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
            text = d + QLatin1Char('.') + flipped;
        }
        // Leaves 30 of the 32 characters, which is 22 whole bytes, so a seal that matches only as
        // a prefix must be refused.
        if (input == QLatin1String("short-seal")) text = d + QLatin1Char('.') + s.left(30);
        if (input == QLatin1String("fifteen")) text = sealedOf(fields.mid(0, 15).join(QLatin1Char('|')));
        if (input == QLatin1String("format1")) {
            QStringList old = fields;
            old[0] = QStringLiteral("1");
            text = sealedOf(old.join(QLatin1Char('|')));
        }
        if (input == QLatin1String("foreign")) {
            // This second vault lives only inside the block. The URL text is kept in a string of
            // its own, so it can be judged after the vault is gone.
            FreshVault<VaultDatabase> other;
            QVERIFY(other.open().isEmpty());
            TenantProfile t;
            // The tag of this id is 99999999-aaa, which differs from the judging vault's
            // 3f2a9c11-77b.
            t.id = QStringLiteral("99999999-aaaa-4bbb-8ccc-dddddddddddd");
            t.name = m_tenant.name; // the same name proves nothing
            other->saveTenantProfile(t);
            text = sealCredential(other.get(), card, t, {}).url;
        }
        if (input == QLatin1String("serial-no-vault")) {
            // The same serial is accepted when a vault is present, so the missing vault is the
            // sole reason for the refusal.
            text = QStringLiteral("sdn-27-0a1b2c");
            judge = nullptr;
        }

        // Only member m-1 has been saved, so the front entry is the card holder. The vault is
        // altered after sealing, which leaves the scanned card as it was printed while the records
        // move on.
        StaffMember stored = vault()->listStaffMembers(kTenant).front();
        if (vaultChange == QLatin1String("revoke")) stored.card_revoked = true;
        if (vaultChange == QLatin1String("status=Active")) stored.status = QStringLiteral("Active");
        if (vaultChange == QLatin1String("reissue")) {
            // A reissue raises the version and replaces the serial. The scanned card still says v1
            // and SDN-27-0A1B2C, and the expiry stays as it was.
            stored.card_version = 2;
            stored.card_serial = QStringLiteral("SDN-27-99AA01");
        }
        if (vaultChange == QLatin1String("remove")) QVERIFY(vault()->deleteStaffMember(kTenant, stored.id));
        else if (!vaultChange.isEmpty()) QVERIFY(vault()->saveStaffMember(stored, false));

        const CredentialVerification r = verifyCredential(text, judge);
        QCOMPARE(r.headline, headline);
        QCOMPARE(r.verdict, verdict);
        // A card that fails its seal must not show a name, since the text in its payload is
        // unproven.
        QCOMPARE(!r.holderName.isEmpty(), fieldsShown);
        if (fieldsShown) QCOMPARE(r.holderName, QStringLiteral("Achieng Otieno"));
        // Serial lookups are left out because they involve no seal and so have no matching
        // fingerprint. The lower-case prefix is enough, as the upper-case serial rows never expect
        // Verified.
        if (r.verdict == Verified && !input.startsWith(QLatin1String("sdn"))) {
            QCOMPARE(r.fingerprint, sealed.fingerprint);
            QVERIFY(r.checkedAgainstVault);
            QCOMPARE(r.detail, QStringLiteral("HMAC-SHA256 Security Seal %1 verified for Achieng Otieno (EMP-0042) at "
                                              "Duka Bora Traders.").arg(sealed.fingerprint));
        }
        // The message has to name both cards, taking the old version and serial from the scan and
        // the new ones from the vault.
        if (r.verdict == Superseded)
            QCOMPARE(r.detail, QStringLiteral("This card (v1, SDN-27-0A1B2C) was invalidated when replacement card v2 "
                                              "(SDN-27-99AA01) was issued."));
    }

    // The seal key travels in the business's backup: restored on a new
    // machine its cards still prove true there; a business that already has
    // a key keeps it, so the cards it printed stay good.
    void backupCarriesTheSealKey_data()
    {
        QTest::addColumn<bool>("targetHasKey");
        QTest::addRow("restored on a new machine") << false;
        QTest::addRow("restored where the business has a key") << true;
    }
    void backupCarriesTheSealKey()
    {
        QFETCH(bool, targetHasKey);
        // Sealed with the source vault's key, so it proves true on the target only if that key
        // arrives with the backup.
        const QString card = credentialVerifyUrl(vault(), sampleMember(), m_tenant, {});
        QByteArray bytes;
        QString error;
        QVERIFY2(backup::exportBackup(*vault(), QStringLiteral("correct horse battery"), &bytes, &error),
                 qPrintable(error));
        FreshVault<VaultDatabase> target;
        QVERIFY(target.open().isEmpty());
        target->saveTenantProfile(m_tenant);
        // Both vaults share the pinned time, so the expiry check cannot make their verdicts
        // differ.
        target->setFixedNow(vault()->clock().currentUtc());
        QString ownCard;
        if (targetHasKey) {
            StaffMember own = sampleMember();
            // A different id, staff number and serial keep this member apart from the one the
            // backup brings in.
            own.id = QStringLiteral("m-9");
            own.name = QStringLiteral("Zawadi Njeri");
            own.employee_id = QStringLiteral("EMP-0900");
            own.card_serial = QStringLiteral("SDN-27-00FF00");
            QVERIFY(target->saveStaffMember(own, false));
            // Sealing a card here is what gives the target a key of its own before the restore.
            ownCard = credentialVerifyUrl(target.get(), own, m_tenant, {});
        }
        const backup::RestoreOutcome outcome =
            backup::importBackup(*target, bytes, QStringLiteral("correct horse battery"));
        // A negative count signals failure, with the reason in the error text.
        QVERIFY2(outcome.restored >= 0, qPrintable(outcome.error));
        if (!targetHasKey) {
            QCOMPARE(verifyCredential(card, target.get()).headline, QStringLiteral("VERIFIED AUTHENTIC CREDENTIAL"));
        } else {
            // The business id matches, so the card counts as this business's own, but the target
            // kept its key and the seal made with the source's key does not fit. The holder being
            // in the restored data does not change that.
            QCOMPARE(verifyCredential(card, target.get()).headline,
                     QStringLiteral("TAMPERED / FORGED CREDENTIAL DETECTED"));
            // The other half of the rule: cards sealed on the target before the restore must still
            // verify after it.
            QCOMPARE(verifyCredential(ownCard, target.get()).headline, QStringLiteral("VERIFIED AUTHENTIC CREDENTIAL"));
        }
    }

    // The card printed is the card stored: a serial drawn in memory reaches
    // the vault, and a serial another member holds is drawn again.
    void storedFieldsAreTheCardsFields()
    {
        StaffMember fresh;
        fresh.id = QStringLiteral("m-2");
        fresh.name = QStringLiteral("Baraka Mwangi");
        fresh.card_serial = QStringLiteral("SDN-27-0A1B2C"); // Achieng's
        // The member is passed by pointer because the call may replace its serial. The taken one
        // must be gone from the struct, so that the card printed from it matches the vault.
        QVERIFY(storeCredentialFields(vault(), &fresh));
        QVERIFY(fresh.card_serial != QStringLiteral("SDN-27-0A1B2C"));
        // The 27 is the pinned clock's year, followed by six upper-case hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("^SDN-27-[0-9A-F]{6}$")).match(fresh.card_serial).hasMatch());
        // Without this flag the loop would pass silently if the member had never been stored.
        bool found = false;
        for (const StaffMember &m : vault()->listStaffMembers(kTenant))
            if (m.id == fresh.id) {
                found = true;
                QCOMPARE(m.card_serial, fresh.card_serial);
                // No expiry was given, so one was filled in: two years after the pinned
                // 2027-06-15.
                QCOMPARE(m.card_expiry_date, QStringLiteral("2029-06-15"));
            }
        QVERIFY(found);
        // Its sealed card now verifies as the member's current one.
        const CredentialVerification r =
            verifyCredential(credentialVerifyUrl(vault(), fresh, m_tenant, {}), vault());
        QCOMPARE(r.headline, QStringLiteral("VERIFIED AUTHENTIC CREDENTIAL"));
    }
};

// These tests need no window, so they run under a core application and work without a display. The
// moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestCredentialSeal)
#include "tst_credentialseal.moc"
