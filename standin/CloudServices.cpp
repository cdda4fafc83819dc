// The rest of the maker's cloud: the monitor relay, integration settings and
// customer feedback, the cloud mail relay and managed M-Pesa payments.
#include "Parties.h"
#include "Store.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace standin {

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

Reply heartbeat(Store &store, const Call &call)
{
    const QString pairId = call.trimmed("pair_id");
    const QString authHash = call.trimmed("auth_hash");
    if (pairId.isEmpty() || authHash.isEmpty())
        return Reply::message(422, QStringLiteral("pair_id and auth_hash are required."));
    const QVariant bound = store.value("SELECT auth_hash FROM monitor_pairs WHERE pair_id = ?", {pairId});
    // The first heartbeat binds the pair to its hash; a different hash later is someone else.
    if (bound.isValid() && bound.toString() != authHash)
        return Reply::message(403, QStringLiteral("This pairing belongs to another desk."));
    const QString snapshot = compact(call.json.value(QStringLiteral("snapshot")).toObject());
    store.exec("INSERT INTO monitor_pairs (pair_id, auth_hash, device_id, snapshot_json, updated_at) "
               "VALUES (?, ?, ?, ?, ?) ON CONFLICT (pair_id) DO UPDATE SET device_id = excluded.device_id, "
               "snapshot_json = excluded.snapshot_json, updated_at = excluded.updated_at",
               {pairId, authHash, call.trimmed("device_id"), snapshot, utcStamp()});
    QJsonArray pending;
    for (const auto &row :
         store.rows("SELECT mutation_json FROM monitor_mutations WHERE pair_id = ? ORDER BY id", {pairId}))
        pending.append(QJsonDocument::fromJson(row[0].toString().toUtf8()).object());
    store.exec("DELETE FROM monitor_mutations WHERE pair_id = ?", {pairId});
    return Reply::json(200, QJsonObject{{QStringLiteral("pending_mutations"), pending}});
}

// The phone's web dashboard the desk's monitor link opens: the shop and what
// the relay last heard from the pair. The link's key stays in its fragment,
// which a browser never sends.
Reply monitorPage(Store &store, const Call &call)
{
    const QString pairId = call.query.value(QStringLiteral("pair")).trimmed();
    const QString shop = call.query.value(QStringLiteral("shop")).trimmed();
    const QString lan = call.query.value(QStringLiteral("lan")).trimmed();
    QString body = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                                  "<title>Solvanta Desk Live Monitor</title></head><body>"
                                  "<h1>Solvanta Desk Live Monitor</h1><p>Local stand-in page.</p>");
    if (!shop.isEmpty()) body += QStringLiteral("<h2>%1</h2>").arg(shop.toHtmlEscaped());
    if (pairId.isEmpty()) {
        body += QStringLiteral("<p>This link names no pairing.</p>");
    } else {
        const auto rows = store.rows("SELECT snapshot_json, updated_at FROM monitor_pairs WHERE pair_id = ?", {pairId});
        if (rows.empty())
            body += QStringLiteral("<p>No heartbeat from this desk yet.</p>");
        else
            body += QStringLiteral("<p>Last heartbeat: %1</p><pre>%2</pre>")
                        .arg(rows.front()[1].toString().toHtmlEscaped(), rows.front()[0].toString().toHtmlEscaped());
    }
    if (lan.startsWith(QLatin1String("http://")))
        body += QStringLiteral("<p>On the shop's network: <a href=\"%1\">%1</a></p>").arg(lan.toHtmlEscaped());
    body += QStringLiteral("</body></html>");
    return Reply::raw(200, body.toUtf8(), "text/html; charset=utf-8");
}

Reply saveIntegration(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    const QString channel = call.trimmed("channel");
    const QString provider = call.trimmed("provider");
    const QJsonValue credentials = call.json.value(QStringLiteral("credentials"));
    if (channel.isEmpty() || provider.isEmpty() || !credentials.isObject())
        return Reply::message(422,
                              QStringLiteral("channel, provider and a credentials object are required."));
    const bool active = call.json.value(QStringLiteral("is_active")).toBool();
    store.exec(
        "INSERT INTO integrations (tenant_id, channel, provider, is_active, credentials_json, updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (tenant_id, channel, provider) DO UPDATE SET "
        "is_active = excluded.is_active, credentials_json = excluded.credentials_json, "
        "updated_at = excluded.updated_at",
        {session->tenantId, channel, provider, active ? 1 : 0, compact(credentials.toObject()), utcStamp()});
    // Only the names of the credential fields are ever printed.
    Store::say(QStringLiteral("[stand-in] integration %1/%2 stored (%3; values withheld)")
                   .arg(channel, provider, credentials.toObject().keys().join(QStringLiteral(", "))));
    return Reply::json(
        200, QJsonObject{{QStringLiteral("success"), true},
                         {QStringLiteral("message"), QStringLiteral("Integration settings saved.")}});
}

Reply feedback(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    QJsonArray data;
    for (const auto &row :
         store.rows("SELECT row_json FROM feedback WHERE tenant_id = ? AND served = 0 ORDER BY rowid",
                    {session->tenantId}))
        data.append(QJsonDocument::fromJson(row[0].toString().toUtf8()).object());
    // Served once: serving a reply again would overwrite the shop's answer to it.
    store.exec("UPDATE feedback SET served = 1 WHERE tenant_id = ?", {session->tenantId});
    return Reply::json(200, QJsonObject{{QStringLiteral("data"), data}});
}

Reply dispatchMessage(Store &store, const Call &call)
{
    Reply refusal;
    if (!sessionOf(store, call, &refusal)) return refusal;
    const auto refuse = [](const QString &text) {
        return Reply::json(422,
                           QJsonObject{{QStringLiteral("error"), text}, {QStringLiteral("message"), text}});
    };
    if (call.text("channel") != QLatin1String("email"))
        return refuse(QStringLiteral("Only the \"email\" channel is relayed."));
    const QString to = call.trimmed("to");
    if (!to.contains(QLatin1Char('@')) || to.contains(QLatin1Char(' ')))
        return refuse(QStringLiteral("\"to\" must be an e-mail address."));
    store.mail(QStringLiteral("email"), to, call.text("subject"), call.text("message"));
    return Reply::json(200, QJsonObject{{QStringLiteral("success"), true},
                                        {QStringLiteral("message"), QStringLiteral("Queued for delivery.")}});
}

bool managedPaymentsOn(Store &store, const QString &tenantId)
{
    const QVariant flag = store.value("SELECT managed_payments FROM tenants WHERE id = ?", {tenantId});
    return !flag.isValid() || flag.toLongLong() != 0;
}

bool hasIntegration(Store &store, const QString &tenantId, const char *provider)
{
    return store
        .value("SELECT 1 FROM integrations WHERE tenant_id = ? AND provider = ?",
               {tenantId, QLatin1String(provider)})
        .isValid();
}

Reply gateways(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    const bool enabled = managedPaymentsOn(store, session->tenantId);
    return Reply::json(
        200, QJsonObject{
                 {QStringLiteral("success"), true},
                 {QStringLiteral("managed_payments_enabled"), enabled},
                 {QStringLiteral("has_own_mpesa"), hasIntegration(store, session->tenantId, "mpesa")},
                 {QStringLiteral("has_own_paystack"), hasIntegration(store, session->tenantId, "paystack")},
                 {QStringLiteral("collection_fee_percent"), 1.5},
                 {QStringLiteral("message"),
                  enabled ? QStringLiteral("Managed M-Pesa collection is available.")
                          : QStringLiteral("Managed M-Pesa collection is not enabled for this "
                                           "business.")}});
}

Reply paymentRefused(int status, const QString &text)
{
    return Reply::json(status,
                       QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), text}});
}

Reply initiate(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    if (!managedPaymentsOn(store, session->tenantId))
        return paymentRefused(403,
                              QStringLiteral("Managed M-Pesa collection is not enabled for this business."));
    if (call.text("provider") != QLatin1String("mpesa"))
        return paymentRefused(422, QStringLiteral("Only the \"mpesa\" provider is managed."));
    const double amount = call.json.value(QStringLiteral("amount")).toDouble();
    const QString phone = call.trimmed("phone_number");
    if (!(amount > 0)) return paymentRefused(422, QStringLiteral("The amount must be more than zero."));
    if (digitsOnly(phone).size() < 9)
        return paymentRefused(422, QStringLiteral("Enter the customer's M-Pesa phone number."));
    if (phoneRefusesPrompt(phone))
        return paymentRefused(422, QStringLiteral("The customer's phone did not accept the payment prompt."));
    const QString ref = QStringLiteral("WLT-") + randomToken(6).toUpper();
    const QString currency =
        call.trimmed("currency").isEmpty() ? QStringLiteral("KES") : call.trimmed("currency");
    createPayment(store, QStringLiteral("managed"), ref, session->tenantId, amount, currency, phone,
                  QString());
    return Reply::json(
        200, QJsonObject{{QStringLiteral("success"), true},
                         {QStringLiteral("provider_ref"), ref},
                         {QStringLiteral("reference"), ref},
                         {QStringLiteral("display_text"),
                          QStringLiteral("Ask the customer to enter their M-Pesa PIN on %1.").arg(phone)},
                         {QStringLiteral("settlement_mode"), QStringLiteral("managed")}});
}

Reply verify(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    const QString ref = call.trimmed("provider_ref");
    const Payment known = findPayment(store, ref);
    if (!known.found || known.tenantId != session->tenantId || known.provider != QLatin1String("managed"))
        return Reply::json(404, QJsonObject{{QStringLiteral("status"), QStringLiteral("failed")},
                                            {QStringLiteral("message"), QStringLiteral("No such payment.")}});
    const Payment payment = checkPayment(store, ref);
    QJsonObject reply{{QStringLiteral("provider_ref"), ref},
                      {QStringLiteral("amount"), payment.amount},
                      {QStringLiteral("currency"), payment.currency}};
    if (payment.state == QLatin1String("paid")) {
        reply.insert(QStringLiteral("status"), QStringLiteral("cleared"));
        reply.insert(QStringLiteral("receipt_number"), payment.receipt);
        reply.insert(QStringLiteral("message"), QStringLiteral("Payment received."));
    } else if (payment.state == QLatin1String("cancelled")) {
        reply.insert(QStringLiteral("status"), QStringLiteral("cancelled"));
        reply.insert(QStringLiteral("message"), QStringLiteral("The customer cancelled the payment."));
    } else {
        reply.insert(QStringLiteral("status"), QStringLiteral("pending"));
        reply.insert(QStringLiteral("message"), QStringLiteral("Waiting for the customer's PIN."));
    }
    return Reply::json(200, reply);
}

} // namespace

void addCloudServiceRoutes(Routes &routes, Store &store)
{
    const QString base = QLatin1String(kCloudPrefix);
    Store *s = &store;
    routes.add("GET", QStringLiteral("/solvanta/monitor"), [s](const Call &c) { return monitorPage(*s, c); });
    routes.add("POST", base + QStringLiteral("/monitor/heartbeat"),
               jsonBody([s](const Call &c) { return heartbeat(*s, c); }));
    routes.add("POST", base + QStringLiteral("/integrations"),
               jsonBody([s](const Call &c) { return saveIntegration(*s, c); }));
    routes.add("GET", base + QStringLiteral("/integrations/feedback"),
               [s](const Call &c) { return feedback(*s, c); });
    routes.add("POST", base + QStringLiteral("/integrations/dispatch-message"),
               jsonBody([s](const Call &c) { return dispatchMessage(*s, c); }));
    routes.add("GET", base + QStringLiteral("/payments/gateways"),
               [s](const Call &c) { return gateways(*s, c); });
    routes.add("POST", base + QStringLiteral("/payments/initiate"),
               jsonBody([s](const Call &c) { return initiate(*s, c); }));
    routes.add("POST", base + QStringLiteral("/payments/verify"),
               jsonBody([s](const Call &c) { return verify(*s, c); }));
}

} // namespace standin
