// The stand-in's own routes under /_standin: what a person would have
// received, fault rules, and the outside events a test or a demo plays (the
// customer's PIN, a reply from a customer, the phone's monitor actions).
// The desk never calls them.
#include "Faults.h"
#include "Parties.h"
#include "Store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <tuple>

namespace standin {

namespace {

// The compact form has no line breaks or padding, so a feedback row or a queued change goes into
// its column as one line of JSON text.
QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Lists the stored messages in id order, filtered by the database rather than here. Both filters
// are bound twice: the first copy switches the filter off when it is empty text, the second is
// compared with the column. With channel "sms" and an empty "to", the sms rows come back whoever
// the recipient is. The match is on the whole value, not on a part of it.
Reply mailbox(Store &store, const Call &call)
{
    const QString channel = call.query.value(QStringLiteral("channel"));
    const QString to = call.query.value(QStringLiteral("to"));
    QJsonArray messages;
    for (const auto &row :
         store.rows("SELECT id, channel, recipient, subject, body, created_at FROM mailbox "
                    "WHERE (? = '' OR channel = ?) AND (? = '' OR recipient = ?) ORDER BY id",
                    {channel, channel, to, to}))
        messages.append(QJsonObject{{QStringLiteral("id"), row[0].toLongLong()},
                                    {QStringLiteral("channel"), row[1].toString()},
                                    {QStringLiteral("to"), row[2].toString()},
                                    {QStringLiteral("subject"), row[3].toString()},
                                    {QStringLiteral("body"), row[4].toString()},
                                    {QStringLiteral("created_at"), row[5].toString()},
                                    {QStringLiteral("delivered"), false}});
    return Reply::json(200, QJsonObject{{QStringLiteral("messages"), messages}});
}

// Gives the request back as JSON so a client can check what arrived. Header names are lower-cased
// first, and inserting into a JSON object replaces an existing key, so two headers whose names
// differ in case alone end as one entry with the value visited last. Headers and target are read
// as Latin-1, the body as UTF-8, so a body that is not UTF-8 text does not come back byte for
// byte.
Reply echo(const Call &call)
{
    QJsonObject headers;
    for (const auto &[name, value] : call.headers)
        headers.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(value));
    QJsonObject query;
    for (auto it = call.query.begin(); it != call.query.end(); ++it)
        query.insert(it.key(), it.value());
    return Reply::json(200, QJsonObject{{QStringLiteral("method"), call.method},
                                        {QStringLiteral("version"), QString::fromLatin1(call.version)},
                                        {QStringLiteral("path"), call.path},
                                        {QStringLiteral("target"), QString::fromLatin1(call.target)},
                                        {QStringLiteral("query"), query},
                                        {QStringLiteral("headers"), headers},
                                        {QStringLiteral("body"), QString::fromUtf8(call.body)}});
}

// Answers with the status, body and content type the caller names, so a
// client can be shown every kind of answer a real server might give.
Reply respond(const Call &call)
{
    // A missing or non-numeric status leaves ok false, and the range keeps out the 1xx codes,
    // which are interim and not a final answer. So "204" passes, while "199", "600" and "abc" get
    // the 422.
    bool ok = false;
    const int status = call.query.value(QStringLiteral("status")).toInt(&ok);
    if (!ok || status < 200 || status > 599)
        return Reply::message(422, QStringLiteral("\"status\" must be an HTTP status from 200 to 599."));
    // The JSON default applies when the parameter is absent. The body is sent as given and is not
    // checked against the type, so broken JSON can be served as JSON on purpose.
    const QString type = call.query.value(QStringLiteral("type"), QStringLiteral("application/json"));
    return Reply::raw(status, call.query.value(QStringLiteral("body")).toUtf8(), type.toUtf8());
}

// Plays the customer's part in a payment: the first capture names the payment, the second is the
// action from the route. The lookup comes first so that an unknown payment ends in a 404 before
// anything is settled. The answer is built from what settlePayment returns, not from the action
// asked for.
Reply settle(Store &store, const Call &call)
{
    const Payment before = findPayment(store, call.captures.value(0));
    if (!before.found) return Reply::message(404, QStringLiteral("No such payment."));
    const Payment after =
        settlePayment(store, before.ref, call.captures.value(1) == QLatin1String("complete"));
    return Reply::json(200, QJsonObject{{QStringLiteral("ref"), after.ref},
                                        {QStringLiteral("state"), after.state},
                                        {QStringLiteral("receipt_number"), after.receipt}});
}

// Finds the business a request means. A tenant_id in the body wins and is returned as given,
// without a check that it exists; otherwise the owner's email, lower-cased, is looked up. An
// unknown email gives an empty string, so a caller has to test both for empty and for existence,
// as injectFeedback does.
QString tenantFor(Store &store, const Call &call)
{
    QString tenant = call.trimmed("tenant_id");
    if (tenant.isEmpty())
        tenant =
            store.value("SELECT tenant_id FROM accounts WHERE email = ?", {call.trimmed("email").toLower()})
                .toString();
    return tenant;
}

// Stores a customer's feedback as if it had come from outside. Apart from the fields handled
// below, the caller's JSON is kept as sent, so a test can add whatever fields it needs.
Reply injectFeedback(Store &store, const Call &call)
{
    const QString tenant = tenantFor(store, call);
    if (tenant.isEmpty() || !store.value("SELECT 1 FROM tenants WHERE id = ?", {tenant}).isValid())
        return Reply::message(422, QStringLiteral("Name the business by tenant_id or by its owner's email."));
    // These two keys only address the business; they are taken out so that they do not become part
    // of the feedback row.
    QJsonObject row = call.json;
    row.remove(QStringLiteral("tenant_id"));
    row.remove(QStringLiteral("email"));
    const QString id = newId();
    // The id is written into the JSON as well as the column, so the two agree; an "id" sent by the
    // caller is replaced.
    row.insert(QStringLiteral("id"), id);
    // A created_at from the caller is kept, which lets a test place feedback in the past. Presence
    // is what counts: a null value is kept too.
    if (!row.contains(QStringLiteral("created_at"))) row.insert(QStringLiteral("created_at"), utcStamp());
    store.exec("INSERT INTO feedback (id, tenant_id, row_json) VALUES (?, ?, ?)", {id, tenant, compact(row)});
    Store::say(QStringLiteral("[stand-in] injected customer feedback %1 for business %2").arg(id, tenant));
    return Reply::json(201, QJsonObject{{QStringLiteral("id"), id}});
}

// Queues changes for a pairing in two passes, checking the whole list before the first insert, so
// one malformed change refuses the batch with nothing queued. The pairing is not looked up here,
// and monitorState answers 404 for it until monitor_pairs has its row.
Reply queueMutations(Store &store, const Call &call)
{
    const QString pair = call.captures.value(0);
    const QJsonValue list = call.json.value(QStringLiteral("mutations"));
    if (!list.isArray())
        return Reply::message(422, QStringLiteral("\"mutations\" must be an array of objects."));
    // The phone signs each change for the desk (an id and an HMAC under a key
    // the relay never holds); the relay can only see that they are well formed
    // and hands them on unchanged. Unsigned ones are passed on too: the desk
    // must be the one that drops them.
    static const QRegularExpression hex64(QStringLiteral("^[0-9a-f]{64}$"));
    // An element that is not an object turns into an empty object here, which has neither id nor
    // signature and so passes; the second pass skips it.
    for (const QJsonValue &value : list.toArray()) {
        const QJsonObject m = value.toObject();
        const QJsonValue id = m.value(QStringLiteral("id"));
        const QJsonValue signature = m.value(QStringLiteral("signature"));
        // A field may be missing, but if it is there it must be right. A null id is refused
        // because null is not the same as undefined, and a signature that is a number reads as
        // empty text, which cannot match the 64 digits.
        if ((!id.isUndefined() && (!id.isString() || id.toString().size() > 128)) ||
            (!signature.isUndefined() && !hex64.match(signature.toString()).hasMatch()))
            return Reply::message(422, QStringLiteral("A change's \"id\" must be text of at most 128 characters "
                                                      "and its \"signature\" 64 lower-case hex digits."));
    }
    int queued = 0;
    for (const QJsonValue &value : list.toArray()) {
        // Skipped elements are not counted, so a list of two objects and the number 5 answers with
        // queued 2.
        if (!value.isObject()) continue;
        store.exec("INSERT INTO monitor_mutations (pair_id, mutation_json) VALUES (?, ?)",
                   {pair, compact(value.toObject())});
        ++queued;
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("queued"), queued}});
}

// Shows what the relay holds for one pairing: the last snapshot and how many changes sit in its
// queue. Without a monitor_pairs row it answers 404, even if changes are already queued under that
// name.
Reply monitorState(Store &store, const Call &call)
{
    const QString pair = call.captures.value(0);
    const auto rows = store.rows(
        "SELECT snapshot_json, device_id, updated_at FROM monitor_pairs WHERE pair_id = ?", {pair});
    if (rows.empty()) return Reply::message(404, QStringLiteral("No heartbeat has named this pairing yet."));
    // Snapshot text that does not parse as a JSON object comes out as an empty object instead of
    // failing the request.
    return Reply::json(
        200,
        QJsonObject{
            {QStringLiteral("snapshot"),
             QJsonDocument::fromJson(rows.front()[0].toString().toUtf8()).object()},
            {QStringLiteral("device_id"), rows.front()[1].toString()},
            {QStringLiteral("updated_at"), rows.front()[2].toString()},
            {QStringLiteral("queued"),
             store.value("SELECT COUNT(*) FROM monitor_mutations WHERE pair_id = ?", {pair}).toLongLong()}});
}

// Sets switches on one business. The route's pattern lets through two words, "handshake" and
// "managed-payments", and the else branch relies on that: a further word added to the pattern
// would be handled as managed-payments.
Reply tenantFlags(Store &store, const Call &call)
{
    const QString tenant = call.captures.value(0);
    if (!store.value("SELECT 1 FROM tenants WHERE id = ?", {tenant}).isValid())
        return Reply::message(404, QStringLiteral("No such business."));
    const QString what = call.captures.value(1);
    if (what == QLatin1String("handshake")) {
        // Both flags are written on each call, and a field that is absent or not a boolean counts
        // as false. Sending just {"flush_local": true} therefore sets flush_once to 1 and
        // handshake_once to 0. The sync handshake route reads the pair once and sets both back to
        // 0.
        store.exec("UPDATE tenants SET flush_once = ?, handshake_once = ? WHERE id = ?",
                   {call.json.value(QStringLiteral("flush_local")).toBool() ? 1 : 0,
                    call.json.value(QStringLiteral("handshake")).toBool() ? 1 : 0, tenant});
    } else {
        // Stricter than the flags above: 1, "true" or a missing field is refused, so a mistyped
        // body cannot switch managed payments off by accident.
        const QJsonValue enabled = call.json.value(QStringLiteral("enabled"));
        if (!enabled.isBool())
            return Reply::message(422, QStringLiteral("\"enabled\" must be true or false."));
        store.exec("UPDATE tenants SET managed_payments = ? WHERE id = ?",
                   {enabled.toBool() ? 1 : 0, tenant});
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
}

// Lists the accounts by creation time. The password_hash column of the same table is left out of
// the query, so the answer carries no hash.
Reply accounts(Store &store, const Call &)
{
    QJsonArray list;
    for (const auto &row :
         store.rows("SELECT email, name, verified, tenant_id, created_at FROM accounts ORDER BY created_at"))
        list.append(QJsonObject{{QStringLiteral("email"), row[0].toString()},
                                {QStringLiteral("name"), row[1].toString()},
                                {QStringLiteral("verified"), row[2].toLongLong() != 0},
                                {QStringLiteral("tenant_id"), row[3].toString()},
                                {QStringLiteral("created_at"), row[4].toString()}});
    return Reply::json(200, QJsonObject{{QStringLiteral("accounts"), list}});
}

// Checks one setting and stores it under its meta key. Status 200 is the signal to carry on, and
// configure looks at nothing else in the reply. An absent or empty field also gives 200 and leaves
// the stored value alone, so a setting cannot be blanked this way.
Reply setChoice(Store &store, const Call &call, const char *field, const char *metaKey,
                const QStringList &allowed)
{
    const QString value = call.text(field);
    if (value.isEmpty()) return Reply::message(200, QString());
    if (!allowed.isEmpty() && !allowed.contains(value))
        return Reply::message(422, QStringLiteral("\"%1\" must be one of: %2.")
                                       .arg(QLatin1String(field), allowed.join(QStringLiteral(", "))));
    // An empty list of allowed values means the field is a version tag. It needs a leading v and
    // then 1 to 32 letters, digits, dots, pluses or hyphens: "v1.2.3" passes, "1.2.3" and a bare
    // "v" do not.
    if (allowed.isEmpty() &&
        !QRegularExpression(QStringLiteral("^v[0-9A-Za-z.+-]{1,32}$")).match(value).hasMatch())
        return Reply::message(422, QStringLiteral("\"%1\" must look like v1.2.3.").arg(QLatin1String(field)));
    store.setMeta(QLatin1String(metaKey), value);
    return Reply::message(200, QString());
}

// Applies a table of field, meta key and allowed values to the request. Choices are taken in table
// order, each stored as soon as it passes, and the first refusal ends the loop and becomes the
// answer.
Reply configure(Store &store, const Call &call,
                const std::vector<std::tuple<const char *, const char *, QStringList>> &choices)
{
    for (const auto &[field, key, allowed] : choices) {
        const Reply reply = setChoice(store, call, field, key, allowed);
        if (reply.status != 200) return reply;
    }
    // The values are read back from the store rather than copied from the request, so a body that
    // names none of the fields changes none of them and answers with the current settings.
    QJsonObject state;
    for (const auto &[field, key, allowed] : choices)
        state.insert(QLatin1String(field), store.meta(QLatin1String(key)));
    return Reply::json(200, state);
}

} // namespace

void addControlRoutes(Routes &routes, Store &store, FaultBook &faults)
{
    // The handlers run after this function has returned and hold these pointers, so the store and
    // the fault book must outlive the routes.
    Store *s = &store;
    FaultBook *f = &faults;
    const QString base = QLatin1String(kControlPrefix);

    routes.addFree("GET", base + QStringLiteral("/health"), [](const Call &) {
        return Reply::json(200, QJsonObject{{QStringLiteral("ok"), true},
                                            {QStringLiteral("name"), QStringLiteral("solvanta-standin")}});
    });
    routes.add("GET", base + QStringLiteral("/mailbox"), [s](const Call &c) { return mailbox(*s, c); });
    // Empties the whole mailbox; the channel and recipient filters of the GET do not apply here.
    routes.add("DELETE", base + QStringLiteral("/mailbox"), [s](const Call &) {
        s->exec("DELETE FROM mailbox");
        return Reply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });
    routes.add("GET", base + QStringLiteral("/credentials"),
               [](const Call &) { return Reply::json(200, credentialsJson()); });
    routes.add("GET", base + QStringLiteral("/accounts"), [s](const Call &c) { return accounts(*s, c); });
    // Where each party lives below the stand-in's root, by the desk's party names.
    routes.add("GET", base + QStringLiteral("/parties"), [](const Call &) {
        return Reply::json(
            200, QJsonObject{{QStringLiteral("cloud"), QLatin1String(kCloudPrefix)},
                             {QStringLiteral("cloud_web"), QString()},
                             {QStringLiteral("mspace"), QLatin1String(kMspacePrefix)},
                             {QStringLiteral("whatsapp"), QLatin1String(kWhatsAppPrefix)},
                             {QStringLiteral("paystack"), QLatin1String(kPaystackPrefix)},
                             {QStringLiteral("daraja_sandbox"), QLatin1String(kDarajaSandboxPrefix)},
                             {QStringLiteral("daraja_live"), QLatin1String(kDarajaLivePrefix)},
                             {QStringLiteral("fiscal"), QLatin1String(kFiscalPrefix)},
                             {QStringLiteral("release_api"), QLatin1String(kReleaseApiPrefix)},
                             {QStringLiteral("release_download"), QLatin1String(kReleaseDownloadPrefix)}});
    });

    routes.add("GET", base + QStringLiteral("/faults"), [f](const Call &) {
        return Reply::json(200, QJsonObject{{QStringLiteral("faults"), f->list()}});
    });
    routes.add("POST", base + QStringLiteral("/faults"), jsonBody([f](const Call &c) {
                   QString error;
                   // A rule is added only if parse returned one; otherwise the text it left in
                   // error becomes the 422 message.
                   const auto rule = f->parse(c.json, &error);
                   if (!rule) return Reply::message(422, error);
                   return Reply::json(201, QJsonObject{{QStringLiteral("id"), f->add(*rule)}});
               }));
    routes.add("DELETE", base + QStringLiteral("/faults"), [f](const Call &) {
        f->clear();
        return Reply::json(200, QJsonObject{{QStringLiteral("ok"), true}});
    });

    // The optional tail lets /echo/a/b reach echo as well as /echo. Its group is non-capturing
    // because echo reports the path itself and uses no captures.
    for (const char *method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        routes.add(method, base + QStringLiteral("/echo(?:/.*)?"), [](const Call &c) { return echo(c); });
        routes.add(method, base + QStringLiteral("/respond"), [](const Call &c) { return respond(c); });
    }

    // The order of the groups matters: settle reads the payment from the first and the action from
    // the second. It treats whatever is not "complete" as a cancel, so a new word in this pattern
    // needs its own case there.
    routes.add("POST", base + QStringLiteral("/mpesa/([^/]{1,128})/(complete|cancel)"),
               [s](const Call &c) { return settle(*s, c); });
    routes.add("POST", base + QStringLiteral("/feedback"),
               jsonBody([s](const Call &c) { return injectFeedback(*s, c); }));
    routes.add("GET", base + QStringLiteral("/monitor/([^/]{1,128})"),
               [s](const Call &c) { return monitorState(*s, c); });
    routes.add("POST", base + QStringLiteral("/monitor/([^/]{1,128})/mutations"),
               jsonBody([s](const Call &c) { return queueMutations(*s, c); }));
    routes.add("POST", base + QStringLiteral("/tenants/([^/]{1,64})/(handshake|managed-payments)"),
               jsonBody([s](const Call &c) { return tenantFlags(*s, c); }));
    routes.add("POST", base + QStringLiteral("/fiscal"), jsonBody([s](const Call &c) {
                   // The key the middleware checks every signature with (as a
                   // device is given its CMC key); setting it starts a fresh
                   // watch for the key appearing in a request.
                   if (c.json.contains(QStringLiteral("signing_key"))) {
                       // The presence of the field counts, not its content: an empty key is stored
                       // too, and the GET below then reports key_set as false.
                       s->setMeta(QStringLiteral("fiscal_signing_key"), c.trimmed("signing_key"));
                       s->setMeta(QStringLiteral("fiscal_key_seen"), QStringLiteral("false"));
                       s->setMeta(QStringLiteral("fiscal_last_signature"), QString());
                   }
                   // One invoice number the middleware refuses (the others
                   // it signs), as an authority refuses one bad invoice.
                   if (c.json.contains(QStringLiteral("refuse_invoice")))
                       s->setMeta(QStringLiteral("fiscal_refuse_invoice"), c.trimmed("refuse_invoice"));
                   // The answer holds just mode and variant, so the signing key and the refused
                   // invoice number are not sent back.
                   return configure(
                       *s, c,
                       {{"mode",
                         "fiscal_mode",
                         {QStringLiteral("ok"), QStringLiteral("error"), QStringLiteral("down"),
                          QStringLiteral("refuse")}},
                        {"variant",
                         "fiscal_variant",
                         {QStringLiteral("auto"), QStringLiteral("kra"), QStringLiteral("nested"),
                          QStringLiteral("nocode")}}});
               }));
    routes.add("GET", base + QStringLiteral("/fiscal"), [s](const Call &) {
        // Meta values are text, so the types are restored here: key_seen is a comparison with
        // "true", and requests falls back to "0" before a first count is stored. The key is
        // reported as set or not set, without its value. A last body that is not a JSON object
        // shows as an empty one.
        return Reply::json(200,
                           QJsonObject{{QStringLiteral("mode"), s->meta(QStringLiteral("fiscal_mode"))},
                                       {QStringLiteral("variant"), s->meta(QStringLiteral("fiscal_variant"))},
                                       {QStringLiteral("key_set"),
                                        !s->meta(QStringLiteral("fiscal_signing_key")).isEmpty()},
                                       {QStringLiteral("key_seen"),
                                        s->meta(QStringLiteral("fiscal_key_seen")) == QLatin1String("true")},
                                       {QStringLiteral("last_signature"),
                                        s->meta(QStringLiteral("fiscal_last_signature"))},
                                       {QStringLiteral("last_body"),
                                        QJsonDocument::fromJson(s->meta(QStringLiteral("fiscal_last_body")).toUtf8())
                                            .object()},
                                       {QStringLiteral("requests"),
                                        s->meta(QStringLiteral("fiscal_requests"), QStringLiteral("0")).toInt()}});
    });
    routes.add("POST", base + QStringLiteral("/release"), jsonBody([s](const Call &c) {
                   // The seed of the key that signs the checksum lists: base64 of 32 bytes.
                   const QString seed = c.text("signing_key");
                   // Without a seed the stored key stays as it is, so the tag or variant can be
                   // changed alone.
                   if (!seed.isEmpty()) {
                       // Strict decoding refuses characters outside the base64 alphabet; the
                       // default mode would skip them and could accept a mistyped seed.
                       const auto decoded = QByteArray::fromBase64Encoding(
                           seed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                       // The length is checked after decoding: 32 bytes are 44 base64 characters
                       // with the padding. A refusal returns before configure runs, so the tag and
                       // variant stay unchanged as well.
                       if (!decoded || decoded.decoded.size() != 32)
                           return Reply::message(422, QStringLiteral("\"signing_key\" must be the base64 of a "
                                                                     "32-byte Ed25519 seed."));
                       // What is stored is the base64 text, not the decoded bytes, so whoever
                       // reads this key has to decode it again.
                       s->setMeta(QStringLiteral("release_signing_key"), seed);
                   }
                   // The empty list for "tag" makes setChoice use its version pattern instead of a
                   // fixed set of values.
                   return configure(
                       *s, c,
                       {{"tag", "release_tag", {}},
                        {"variant",
                         "release_variant",
                         {QStringLiteral("ok"), QStringLiteral("redirect"), QStringLiteral("corrupt"),
                          QStringLiteral("badsig"), QStringLiteral("insecure-redirect")}}});
               }));
}

} // namespace standin
