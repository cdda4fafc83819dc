// Fiscal middleware (signed submissions, one code per invoice) and the
// release feed with its checksum manifest and a harmless installer.
#include "Parties.h"
#include "Store.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace standin {

namespace {

// --- fiscal middleware ---

Reply fiscalError(int status, const QString &code, const QString &text)
{
    // The text goes out under two names, so a reader of either resultMsg or error finds it.
    return Reply::json(status, QJsonObject{{QStringLiteral("resultCd"), code},
                                           {QStringLiteral("resultMsg"), text},
                                           {QStringLiteral("error"), text}});
}

// Recomputes the HMAC-SHA256 of the body under the key and compares it, as hex, with what the
// caller sent.
bool signatureMatches(const QByteArray &body, const QString &key, const QString &signature)
{
    // Hashes the bytes as they arrived, not the parsed JSON: a changed space or key order would
    // give another digest.
    const QByteArray expected =
        QMessageAuthenticationCode::hash(body, key.toUtf8(), QCryptographicHash::Sha256).toHex();
    // toHex writes lower case, so a signature in upper case or with spaces around it is brought to
    // the same form first.
    const QByteArray given = signature.trimmed().toLower().toLatin1();
    // The sizes must be compared first, because CRYPTO_memcmp reads the full 64 characters from
    // both sides. Its running time does not depend on where the first difference lies.
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.constData(), expected.constData(), size_t(expected.size())) == 0;
}

// Runs a submission through the checks in a fixed order: the outage modes, the key search, the
// body's form, the signature, the refusals. Only then is a receipt found or made, and last of all
// the variant picks the answer's shape. The order decides which error a request with several
// problems gets.
Reply fiscalSubmit(Store &store, const Call &call)
{
    // Counted before any check, so dropped and refused requests are included.
    store.setMeta(QStringLiteral("fiscal_requests"),
                  QString::number(store.meta(QStringLiteral("fiscal_requests"), QStringLiteral("0")).toInt() + 1));
    const QString mode = store.meta(QStringLiteral("fiscal_mode"), QStringLiteral("ok"));
    // Both outage modes answer before anything is recorded about the key, body or signature, so
    // those entries keep the values of an earlier request.
    if (mode == QLatin1String("down")) return Reply::dropped();
    if (mode == QLatin1String("error"))
        return fiscalError(500, QStringLiteral("999"),
                           QStringLiteral("The fiscal device is not responding."));
    // The middleware holds the signing key itself; what a desk sends is only
    // the HMAC. Whether the key was seen anywhere in a request is kept for
    // inspection, since a key on the wire makes the signature worthless.
    const QString key = store.meta(QStringLiteral("fiscal_signing_key"));
    // An empty key would be found in every body, so without a key the search is skipped.
    if (!key.isEmpty()) {
        bool seen = call.body.contains(key.toUtf8());
        // A header named cmcKey counts as a sighting whatever its value.
        for (const auto &[name, value] : call.headers)
            seen = seen || value.contains(key.toUtf8()) || name.compare("cmcKey", Qt::CaseInsensitive) == 0;
        // Once true, the entry stays true through later requests that do not carry the key.
        store.setMeta(QStringLiteral("fiscal_key_seen"),
                      seen || store.meta(QStringLiteral("fiscal_key_seen")) == QLatin1String("true")
                          ? QStringLiteral("true")
                          : QStringLiteral("false"));
    }
    // Comes after the key search, so a body that is not an object has still been searched.
    if (!call.bodyIsObject)
        return fiscalError(400, QStringLiteral("900"), QStringLiteral("The body must be a JSON object."));
    // What the last submission disclosed, for a look at the privacy switches.
    store.setMeta(QStringLiteral("fiscal_last_body"), QString::fromUtf8(call.body));
    // With no key set, the signature is not checked and fiscal_last_signature is left as it was.
    // With one, the outcome is stored before the refusal, so a bad signature can be seen
    // afterwards.
    if (!key.isEmpty()) {
        const bool good = signatureMatches(call.body, key, call.header("X-KRA-SIGNATURE"));
        store.setMeta(QStringLiteral("fiscal_last_signature"), good ? QStringLiteral("ok") : QStringLiteral("bad"));
        if (!good)
            return fiscalError(401, QStringLiteral("910"),
                               QStringLiteral("The signature does not match the invoice."));
    }
    // Follows the signature check: in this mode a badly signed request still gets 910, and a well
    // signed one gets 920.
    if (mode == QLatin1String("refuse"))
        return fiscalError(400, QStringLiteral("920"), QStringLiteral("The seller PIN is not registered."));
    // Going through a variant lets the number 1042 and the text "1042" name the same invoice. A
    // missing value, null or spaces end up empty and are refused with 901.
    const QString invoice = call.json.value(QStringLiteral("invoiceNumber")).toVariant().toString().trimmed();
    if (invoice.isEmpty())
        return fiscalError(400, QStringLiteral("901"), QStringLiteral("invoiceNumber is required."));
    const QString refused = store.meta(QStringLiteral("fiscal_refuse_invoice"));
    // An empty setting refuses nothing. The check stands before the counter, so a rejected invoice
    // uses up no receipt number.
    if (!refused.isEmpty() && invoice == refused)
        return fiscalError(400, QStringLiteral("921"), QStringLiteral("The invoice was rejected by the tax authority."));
    // A fiscalRegime sent with the call wins over the first path segment after the prefix.
    QString regime = call.trimmed("fiscalRegime");
    if (regime.isEmpty()) regime = call.captures.value(0);

    QString control, receipt, qr;
    // Looked up by the pair, so the same invoice number under another regime gets a receipt of its
    // own.
    const auto known = store.rows("SELECT control_code, receipt_number, qr_code FROM fiscal_submissions "
                                  "WHERE regime = ? AND invoice_number = ?",
                                  {regime, invoice});
    if (!known.empty()) {
        // The same invoice sent again is the same fiscal receipt, never a second one.
        control = known.front()[0].toString();
        receipt = known.front()[1].toString();
        qr = known.front()[2].toString();
    } else {
        // Each regime has its own counter: the first receipt in each is 1, and only a new invoice
        // moves it on.
        const int next =
            store.meta(QStringLiteral("fiscal_counter:") + regime, QStringLiteral("0")).toInt() + 1;
        store.setMeta(QStringLiteral("fiscal_counter:") + regime, QString::number(next));
        // The regime "north" gives a code starting with "NOR-", followed by a random token in
        // upper case.
        control = regime.left(3).toUpper() + QLatin1Char('-') + randomToken(8).toUpper();
        receipt = QString::number(next);
        // Built from the Host header, so the link leads back to the address the caller used. The
        // path must stay in step with the /verify route, where fiscalLookup finds the code.
        qr = QStringLiteral("http://%1%2/verify?code=%3")
                 .arg(call.header("Host"), QLatin1String(kFiscalPrefix), control);
        // Stored before the answer's shape is chosen, so even the "nocode" variant leaves a
        // receipt. Sending the invoice again under another variant then returns the same code.
        store.exec(
            "INSERT INTO fiscal_submissions (regime, invoice_number, control_code, receipt_number, qr_code, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?)",
            {regime, invoice, control, receipt, qr, utcStamp()});
    }

    QString variant = store.meta(QStringLiteral("fiscal_variant"), QStringLiteral("auto"));
    // Only "auto" looks at the regime; a variant set by name applies to every regime.
    if (variant == QLatin1String("auto"))
        variant = regime.startsWith(QLatin1String("kra")) ? QStringLiteral("kra") : QStringLiteral("nested");
    // Reports success but leaves out the code, receipt number and QR link, though the receipt
    // exists.
    if (variant == QLatin1String("nocode"))
        return Reply::json(200, QJsonObject{{QStringLiteral("resultCd"), QStringLiteral("000")},
                                            {QStringLiteral("resultMsg"), QStringLiteral("Received")}});
    if (variant == QLatin1String("kra"))
        return Reply::json(200, QJsonObject{{QStringLiteral("resultCd"), QStringLiteral("000")},
                                            {QStringLiteral("resultMsg"), QStringLiteral("It is succeeded")},
                                            {QStringLiteral("curRcptNo"), receipt},
                                            {QStringLiteral("intrlData"), control},
                                            {QStringLiteral("rcptSign"), control},
                                            {QStringLiteral("qr_code"), qr}});
    // Any variant not handled above ends here. In this shape invoice_number carries the receipt
    // number, not the number the caller submitted.
    return Reply::json(
        200, QJsonObject{{QStringLiteral("status"), QStringLiteral("signed")},
                         {QStringLiteral("data"), QJsonObject{{QStringLiteral("control_code"), control},
                                                              {QStringLiteral("invoice_number"), receipt},
                                                              {QStringLiteral("qr_code"), qr}}}});
}

// Answers the link in the QR code: finds the submission by its control code and returns what was
// stored, with created_at as the signing time.
Reply fiscalLookup(Store &store, const Call &call)
{
    const auto rows =
        store.rows("SELECT regime, invoice_number, receipt_number, created_at FROM fiscal_submissions "
                   "WHERE control_code = ?",
                   {call.query.value(QStringLiteral("code"))});
    // A request without a code normally ends here too, since stored codes have at least the dash
    // in them.
    if (rows.empty()) return Reply::message(404, QStringLiteral("No fiscal receipt has this code."));
    return Reply::json(200, QJsonObject{{QStringLiteral("regime"), rows.front()[0].toString()},
                                        {QStringLiteral("invoice_number"), rows.front()[1].toString()},
                                        {QStringLiteral("receipt_number"), rows.front()[2].toString()},
                                        {QStringLiteral("signed_at"), rows.front()[3].toString()}});
}

// --- release feed ---

// The feed offers the desk's own version, so a desk built beside it is up to
// date, unless a test or a demonstration asks for another tag.
QString releaseTag(Store &store)
{
    // The two literals are joined at compile time, so STANDIN_DESK_VERSION must be a string
    // literal.
    return store.meta(QStringLiteral("release_tag"), QStringLiteral("v" STANDIN_DESK_VERSION));
}

QString versionOf(const QString &tag)
{
    // Drops one leading "v": "v1.2.0" becomes "1.2.0", and "1.2.0" stays as it is.
    return tag.startsWith(QLatin1Char('v')) ? tag.mid(1) : tag;
}

// The checksum list and the download check both take the name from here, so the listed file is the
// one that is served.
QString installerName(const QString &version)
{
    return QStringLiteral("SolvantaDesk-%1-Linux-x86_64.run").arg(version);
}

// The stand-in has no program to install: its installer says so and ends
// with a failure, so the desk reports that nothing was replaced.
QByteArray installer(const QString &version)
{
    // The text depends on the version alone. The list and the installer are fetched by separate
    // requests, and the digest fits only because both build the same bytes; a time or random value
    // in here would break that.
    return QStringLiteral("#!/bin/sh\n"
                          "# Solvanta Desk %1 from the local stand-in: there is no program in it.\n"
                          "echo \"Solvanta Desk %1 is a stand-in release: it cannot replace the running "
                          "program. Nothing was installed.\" >&2\n"
                          "exit 1\n")
        .arg(version)
        .toUtf8();
}

// The detached signature of the checksum list: base64 of the Ed25519
// signature by the release key the desk was built to trust. Empty without a
// key (the release is then unsigned and the desk runs nothing of it).
QByteArray signChecksums(const QByteArray &manifest, const QString &seedBase64)
{
    const QByteArray seed = QByteArray::fromBase64(seedBase64.trimmed().toLatin1());
    // An Ed25519 seed is exactly 32 bytes. An unset key decodes to none, so it ends here with the
    // empty result that means unsigned.
    if (seed.size() != 32) return {};
    // The deleters free the key and the context on every return path, and both accept null when
    // creation failed.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                     reinterpret_cast<const unsigned char *>(seed.constData()), 32),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing. For the same reason the
    // manifest is signed in one call rather than fed in pieces.
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return {};
    QByteArray signature(64, Qt::Uninitialized);
    // Goes in as the room available, 64 bytes, which is the size of an Ed25519 signature.
    size_t length = size_t(signature.size());
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       reinterpret_cast<const unsigned char *>(manifest.constData()),
                       size_t(manifest.size())) != 1)
        return {};
    return signature.toBase64() + "\n";
}

// Describes the release as published, neither draft nor prerelease. The tag keeps its "v", while
// the display name goes through versionOf and loses it.
Reply latestRelease(Store &store, const Call &)
{
    const QString tag = releaseTag(store);
    return Reply::json(
        200, QJsonObject{{QStringLiteral("tag_name"), tag},
                         {QStringLiteral("name"), QStringLiteral("Solvanta Desk ") + versionOf(tag)},
                         {QStringLiteral("draft"), false},
                         {QStringLiteral("prerelease"), false},
                         {QStringLiteral("published_at"), QStringLiteral("2026-01-15T09:00:00Z")}});
}

// Serves the checksum list, its signature and the installer for the offered tag, rebuilding them
// on each request. The variant setting spoils one step at a time; the list itself is the same in
// every variant.
Reply releaseFile(Store &store, const Call &call, bool redirected)
{
    const QString version = call.captures.value(0);
    const QString file = call.captures.value(1);
    // The route takes the "v" out of the captured version, so it is put back for the comparison. A
    // version other than the one on offer gets 404.
    if (QStringLiteral("v") + version != releaseTag(store)) return Reply::raw(404, "Not Found", "text/plain");
    const QString variant = store.meta(QStringLiteral("release_variant"), QStringLiteral("ok"));
    const QByteArray good = installer(version);
    // Taken over the undamaged bytes in every variant, so a damaged download fails against it.
    const QByteArray sum = QCryptographicHash::hash(good, QCryptographicHash::Sha256).toHex();
    // Digest, two spaces and file name form the line that sha256sum -c reads.
    const QByteArray manifest = sum + "  " + installerName(version).toUtf8() + "\n";
    if (file == QLatin1String("SHA256SUMS.txt")) return Reply::raw(200, manifest, "text/plain");
    if (file == QLatin1String("SHA256SUMS.txt.sig")) {
        // "badsig": a signature of other bytes, as a tampered list would carry.
        const QByteArray signature =
            signChecksums(variant == QLatin1String("badsig") ? manifest + "tampered" : manifest,
                          store.meta(QStringLiteral("release_signing_key")));
        // An unsigned release has no signature file at all, rather than an empty one.
        if (signature.isEmpty()) return Reply::raw(404, "Not Found", "text/plain");
        return Reply::raw(200, signature, "text/plain");
    }
    // From here on the request is for the installer, so the redirect and damage variants never
    // touch the list or its signature.
    if (file != installerName(version)) return Reply::raw(404, "Not Found", "text/plain");
    if (variant == QLatin1String("insecure-redirect")) {
        // Off this computer over plain http: a documentation address the desk
        // must refuse without ever asking it.
        Reply reply = Reply::raw(302, QByteArray(), "text/plain");
        reply.headers.emplace_back("Location", QStringLiteral("http://192.0.2.10%1/_files/v%2/%3")
                                                   .arg(QLatin1String(kReleaseDownloadPrefix), version, file)
                                                   .toStdString());
        return reply;
    }
    // The target is the /_files route, which calls this with redirected set. Without that test the
    // second request would be sent to the same address again, without end.
    if (variant == QLatin1String("redirect") && !redirected) {
        Reply reply = Reply::raw(302, QByteArray(), "text/plain");
        reply.headers.emplace_back("Location", QStringLiteral("%1/_files/v%2/%3")
                                                   .arg(QLatin1String(kReleaseDownloadPrefix), version, file)
                                                   .toStdString());
        return reply;
    }
    QByteArray bytes = good;
    // Added after the digest was taken, so the download no longer fits the list. The extra line is
    // a shell comment behind the exit.
    if (variant == QLatin1String("corrupt")) bytes += "# damaged in transit\n";
    return Reply::raw(200, bytes, "application/octet-stream");
}

} // namespace

void addFiscalRoutes(Routes &routes, Store &store)
{
    // The handlers keep this pointer, so the store must outlive the routes.
    Store *s = &store;
    const QString base = QLatin1String(kFiscalPrefix);
    routes.add("GET", base + QStringLiteral("/verify"), [s](const Call &c) { return fiscalLookup(*s, c); });
    // Up to six further segments are accepted but not captured: "/north/a/b" still leaves "north"
    // as the one capture, which fiscalSubmit reads as the regime.
    routes.add("POST", base + QStringLiteral("/([^/]{1,64})(?:/[^/]{1,128}){0,6}"),
               [s](const Call &c) { return fiscalSubmit(*s, c); });
}

void addReleaseRoutes(Routes &routes, Store &store)
{
    Store *s = &store;
    routes.add("GET", QLatin1String(kReleaseApiPrefix) + QStringLiteral("/releases/latest"),
               [s](const Call &c) { return latestRelease(*s, c); });
    // Shared by both download routes, so capture 0 is the version and capture 1 the file in each.
    // "/v1.2.0/SHA256SUMS.txt" gives "1.2.0" and "SHA256SUMS.txt".
    const QString files = QStringLiteral("/v([0-9A-Za-z.+-]{1,32})/([^/]{1,128})");
    routes.add("GET", QLatin1String(kReleaseDownloadPrefix) + files,
               [s](const Call &c) { return releaseFile(*s, c, false); });
    // The redirect target: the same handler, told that the redirect has already happened.
    routes.add("GET", QLatin1String(kReleaseDownloadPrefix) + QStringLiteral("/_files") + files,
               [s](const Call &c) { return releaseFile(*s, c, true); });
}

} // namespace standin
