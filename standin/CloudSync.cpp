// Sync of the maker's cloud: the handshake, push with a merge per row, pull by
// cursor, exchange rates and the shop reset.
#include "Parties.h"
#include "Store.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cstring>

#include <utility>

namespace standin {

namespace {

// Pushed entity type -> the array the pull serves it in, in the pull's order.
// Documents, customers and any other type are kept but never served.
const std::pair<const char *, const char *> kPulledTypes[] = {
    {"inventory_category", "inventory_categories"},
    {"inventory_item", "inventory_items"},
    {"department", "departments"},
    {"position", "positions"},
    {"role", "roles"},
    {"staff_member", "staff"},
    {"attendance", "attendances"},
    {"task", "tasks"},
    {"leave_request", "leave_requests"},
    {"payroll_payment", "payroll_payments"},
    {"ledger_account", "ledger_accounts"},
    {"vendor", "vendors"},
    {"expense_bill", "expenses_bills"},
    {"journal_entry", "journal_entries"},
};

const char *const kTransactionTypes[] = {"document",        "attendance",   "task",         "leave_request",
                                         "payroll_payment", "expense_bill", "journal_entry"};
const char *const kMasterTypes[] = {"inventory_item", "inventory_category", "customer", "vendor",
                                    "staff_member",   "department",         "position"};

// Target currency units for one US dollar; the rate between two currencies
// is their quotient.
const std::pair<const char *, double> kUnitsPerDollar[] = {
    {"USD", 1.0},   {"KES", 129.5},  {"UGX", 3720.0}, {"TZS", 2650.0}, {"RWF", 1360.0},
    {"ETB", 121.0}, {"NGN", 1540.0}, {"GHS", 15.4},   {"ZAR", 18.3},   {"EUR", 0.92},
    {"GBP", 0.79},  {"AED", 3.6725}, {"INR", 83.4},   {"CNY", 7.24},   {"ZMW", 26.8},
    {"BWP", 13.6},  {"MWK", 1735.0}, {"MZN", 63.9},   {"XOF", 603.5},  {"EGP", 48.3},
};

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

double unitsPerDollar(const QString &code)
{
    for (const auto &[name, units] : kUnitsPerDollar)
        if (code == QLatin1String(name)) return units;
    return 0;
}

Reply handshake(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    const auto flags =
        store.rows("SELECT flush_once, handshake_once FROM tenants WHERE id = ?", {session->tenantId});
    QJsonObject reply;
    if (!flags.empty()) {
        if (flags.front()[0].toLongLong() != 0) {
            reply.insert(QStringLiteral("flush_local"), true);
            // The desk clears what it pulled and pulls afresh: that one full
            // pull brings back its own rows too, or they would be lost to it.
            store.exec("INSERT OR IGNORE INTO refill_pulls (token_hash) VALUES (?)", {session->tokenHash});
        }
        if (flags.front()[1].toLongLong() != 0)
            reply.insert(QStringLiteral("handshake"),
                         QJsonObject{{QStringLiteral("tenant"), tenantProfile(store, session->tenantId)}});
        // One-shot: echoing the profile on every cycle would undo the shop's own edits.
        store.exec("UPDATE tenants SET flush_once = 0, handshake_once = 0 WHERE id = ?", {session->tenantId});
    }
    return Reply::json(200, reply);
}

Reply push(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    const QJsonValue mutations = call.json.value(QStringLiteral("mutations"));
    if (!mutations.isArray()) return Reply::message(422, QStringLiteral("\"mutations\" must be an array."));
    const QString deviceId = call.trimmed("device_id");

    QJsonArray results;
    int synced = 0;
    if (!store.begin()) return Reply::message(503, QStringLiteral("The stand-in's store is busy."));
    for (const QJsonValue &value : mutations.toArray()) {
        const QJsonObject mutation = value.toObject();
        const QString localUuid = mutation.value(QStringLiteral("local_uuid")).toString();
        const QString type = mutation.value(QStringLiteral("entity_type")).toString().trimmed();
        const QString entityId = mutation.value(QStringLiteral("entity_id")).toString().trimmed();
        if (type.isEmpty() || entityId.isEmpty()) {
            results.append(QJsonObject{
                {QStringLiteral("status"), QStringLiteral("rejected")},
                {QStringLiteral("local_uuid"), localUuid},
                {QStringLiteral("message"), QStringLiteral("entity_type and entity_id are required.")}});
            continue;
        }
        QJsonObject payload = mutation.value(QStringLiteral("payload")).toObject();
        // Staff PINs travel in the payload; they are never kept.
        payload.remove(QStringLiteral("login_password"));
        if (type == QLatin1String("journal_entry") && payload.contains(QStringLiteral("lines"))) {
            payload.insert(QStringLiteral("lines_json"), payload.value(QStringLiteral("lines")));
            payload.remove(QStringLiteral("lines"));
        }
        payload.insert(QStringLiteral("tenant_id"), session->tenantId);
        payload.insert(QStringLiteral("id"), entityId);

        // Merge: some writers push only the keys they changed (a restock sends
        // five), and the pull replaces whole rows on the desk.
        QJsonObject merged =
            QJsonDocument::fromJson(store
                                        .value("SELECT data_json FROM sync_rows WHERE tenant_id = ? "
                                               "AND entity_type = ? AND entity_id = ?",
                                               {session->tenantId, type, entityId})
                                        .toString()
                                        .toUtf8())
                .object();
        for (auto it = payload.begin(); it != payload.end(); ++it)
            merged.insert(it.key(), it.value());
        const bool deleted =
            mutation.value(QStringLiteral("operation")).toString() == QLatin1String("delete");
        const bool stored = store.exec(
            "INSERT INTO sync_rows (tenant_id, entity_type, entity_id, data_json, deleted, changed_at, "
            "device_id) "
            "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (tenant_id, entity_type, entity_id) DO UPDATE SET "
            "data_json = excluded.data_json, deleted = excluded.deleted, changed_at = excluded.changed_at, "
            "device_id = excluded.device_id",
            {session->tenantId, type, entityId, compact(merged), deleted ? 1 : 0, store.nextStamp(),
             deviceId});
        if (!stored) {
            store.rollback();
            return Reply::message(500, QStringLiteral("The stand-in could not store the batch."));
        }
        results.append(QJsonObject{{QStringLiteral("status"), QStringLiteral("synced")},
                                   {QStringLiteral("local_uuid"), localUuid}});
        ++synced;
    }
    // The token learns its device, so its pulls leave out what it pushed itself.
    if (!deviceId.isEmpty())
        store.exec("UPDATE tokens SET device_id = ? WHERE token_hash = ? AND device_id = ''",
                   {deviceId, session->tokenHash});
    if (!store.commit()) {
        store.rollback();
        return Reply::message(500, QStringLiteral("The stand-in could not store the batch."));
    }
    return Reply::json(200,
                       QJsonObject{{QStringLiteral("results"), results}, {QStringLiteral("synced"), synced}});
}

// The pull's answer, made as it goes out: the same document as the whole
// object written at once (its members in the order a JSON object keeps
// them, each row as it is stored), so the desk can
// take in the first rows while the last are being made.
class PullAnswer : public BodySource {
public:
    // Each member's name and either its rows (the stored texts, a comma
    // between two) or, for `server_time`, its value.
    struct Member {
        QString name;
        QByteArray rows;
        QJsonValue scalar;
        bool isArray = true;
    };
    explicit PullAnswer(std::vector<Member> members) : m_members(std::move(members))
    {
        std::sort(m_members.begin(), m_members.end(),
                  [](const Member &a, const Member &b) { return a.name < b.name; });
    }
    qint64 size() const override { return -1; }
    qint64 read(char *out, qint64 max) override
    {
        qint64 given = 0;
        while (given < max) {
            if (m_sent == m_pending.size()) {
                m_pending.clear();
                m_sent = 0;
                if (!makeSome()) break;
            }
            const qint64 n = std::min<qint64>(max - given, m_pending.size() - m_sent);
            std::memcpy(out + given, m_pending.constData() + m_sent, size_t(n));
            given += n;
            m_sent += n;
        }
        return given;
    }

private:
    // The next few rows' text into m_pending; false once all is out.
    bool makeSome()
    {
        constexpr qsizetype kPieceBytes = 64 * 1024;
        if (m_member > m_members.size()) return false;
        if (m_member == 0 && m_row == 0 && !m_opened) {
            m_pending += '{';
            m_opened = true;
        }
        while (m_pending.size() < kPieceBytes) {
            if (m_member == m_members.size()) {
                m_pending += '}';
                ++m_member;
                break;
            }
            const Member &member = m_members[m_member];
            if (m_row == 0 && !m_inMember) {
                if (m_member > 0) m_pending += ',';
                // The name and a scalar written as the whole object would write them.
                const QByteArray one =
                    QJsonDocument(QJsonObject{{member.name, member.isArray ? QJsonValue(QJsonArray())
                                                                           : member.scalar}})
                        .toJson(QJsonDocument::Compact);
                if (!member.isArray) {
                    m_pending += one.mid(1, one.size() - 2);
                    ++m_member;
                    continue;
                }
                m_pending += one.mid(1, one.size() - 4); // without its "[]}"
                m_pending += '[';
                m_inMember = true;
            }
            // Every row is stored as the compact writer wrote it, which is
            // also what it writes for that text read again: sent as stored.
            if (m_row < std::size_t(member.rows.size())) {
                const qsizetype n = std::min(kPieceBytes, member.rows.size() - qsizetype(m_row));
                m_pending.append(member.rows.constData() + m_row, n);
                m_row += std::size_t(n);
                continue;
            }
            m_pending += ']';
            m_inMember = false;
            m_row = 0;
            ++m_member;
        }
        return true;
    }

    std::vector<Member> m_members;
    std::size_t m_member = 0;
    std::size_t m_row = 0; // bytes of the member's rows sent
    bool m_opened = false;
    bool m_inMember = false;
    QByteArray m_pending;
    qsizetype m_sent = 0;
};

Reply pull(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    QString cursor;
    const QString since = call.query.value(QStringLiteral("last_synced_at")).trimmed();
    if (!since.isEmpty()) {
        // Stamps compare as text only in one form: the desk may send whole seconds.
        const QDateTime parsed = QDateTime::fromString(since, Qt::ISODateWithMs);
        if (!parsed.isValid())
            return Reply::message(422, QStringLiteral("\"last_synced_at\" is not an ISO 8601 time."));
        cursor = parsed.toUTC().toString(Qt::ISODateWithMs);
    }
    // Taking a stamp makes every later push land strictly after this pull.
    const QString now = store.nextStamp();
    QString device = session->deviceId;
    if (cursor.isEmpty() &&
        store.value("SELECT 1 FROM refill_pulls WHERE token_hash = ?", {session->tokenHash}).isValid()) {
        device.clear();
        store.exec("DELETE FROM refill_pulls WHERE token_hash = ?", {session->tokenHash});
    }

    // The rows are taken here, with the store; they are written out as the
    // answer goes.
    std::vector<PullAnswer::Member> members;
    for (const auto &[type, key] : kPulledTypes) {
        PullAnswer::Member member;
        member.name = QLatin1String(key);
        member.rows = store.joinedFirstColumn(
            "SELECT data_json FROM sync_rows WHERE tenant_id = ? AND entity_type = ? AND deleted = 0 "
            "AND changed_at > ? AND changed_at <= ? AND (? = '' OR device_id <> ?) ORDER BY changed_at",
            {session->tenantId, QString::fromLatin1(type), cursor, now, device, device}, ',');
        members.push_back(std::move(member));
    }
    PullAnswer::Member time;
    time.name = QStringLiteral("server_time");
    time.scalar = now;
    time.isArray = false;
    members.push_back(std::move(time));
    Reply reply;
    reply.status = 200;
    reply.stream = std::make_shared<PullAnswer>(std::move(members));
    return reply;
}

Reply fxRates(Store &store, const Call &call)
{
    Reply refusal;
    if (!sessionOf(store, call, &refusal)) return refusal;
    const QString base = call.query.value(QStringLiteral("base"), QStringLiteral("KES")).trimmed().toUpper();
    const double baseUnits = unitsPerDollar(base);
    if (baseUnits <= 0)
        return Reply::message(422, QStringLiteral("No rates for the currency \"%1\".").arg(base));
    QJsonArray rates;
    for (const auto &[code, units] : kUnitsPerDollar) {
        if (base == QLatin1String(code)) continue;
        rates.append(QJsonObject{{QStringLiteral("target_currency"), QLatin1String(code)},
                                 {QStringLiteral("rate"), units / baseUnits}});
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("base"), base}, {QStringLiteral("rates"), rates}});
}

Reply tenantReset(Store &store, const Call &call)
{
    Reply refusal;
    const auto session = sessionOf(store, call, &refusal);
    if (!session) return refusal;
    const auto refuse = [](int status, const QString &text) {
        return Reply::json(status,
                           QJsonObject{{QStringLiteral("error"), text}, {QStringLiteral("message"), text}});
    };
    if (call.text("confirmation") != QLatin1String("RESET"))
        return refuse(422, QStringLiteral("Type RESET to confirm the reset."));
    const QString scope = call.text("scope");
    if (scope != QLatin1String("transactions_only") && scope != QLatin1String("full"))
        return refuse(422, QStringLiteral("The scope must be \"transactions_only\" or \"full\"."));
    const QString hash =
        store.value("SELECT password_hash FROM accounts WHERE id = ?", {session->accountId}).toString();
    if (!passwordMatches(call.text("password"), hash))
        return refuse(403, QStringLiteral("The owner password is not correct."));

    QStringList types;
    for (const char *type : kTransactionTypes)
        types << QLatin1String(type);
    if (scope == QLatin1String("full"))
        for (const char *type : kMasterTypes)
            types << QLatin1String(type);
    // The server's rows go before the reply: the desk's next full pull must not
    // bring back what it has just wiped.
    int removed = 0;
    store.begin();
    for (const QString &type : std::as_const(types)) {
        store.exec("DELETE FROM sync_rows WHERE tenant_id = ? AND entity_type = ?",
                   {session->tenantId, type});
        removed += store.changes();
    }
    if (!store.commit()) {
        store.rollback();
        return refuse(500, QStringLiteral("The cloud data could not be reset."));
    }
    return Reply::json(200, QJsonObject{{QStringLiteral("message"),
                                         scope == QLatin1String("full")
                                             ? QStringLiteral("All cloud business data was reset.")
                                             : QStringLiteral("Cloud transactions were reset.")},
                                        {QStringLiteral("removed"), removed}});
}

} // namespace

void addSyncRoutes(Routes &routes, Store &store)
{
    const QString base = QLatin1String(kCloudPrefix);
    Store *s = &store;
    routes.add("POST", base + QStringLiteral("/sync/handshake"),
               [s](const Call &c) { return handshake(*s, c); });
    routes.add("POST", base + QStringLiteral("/sync/push"),
               jsonBody([s](const Call &c) { return push(*s, c); }));
    routes.add("GET", base + QStringLiteral("/sync/pull"), [s](const Call &c) { return pull(*s, c); });
    routes.add("GET", base + QStringLiteral("/sync/fx-rates"), [s](const Call &c) { return fxRates(*s, c); });
    routes.add("POST", base + QStringLiteral("/tenant/reset"),
               jsonBody([s](const Call &c) { return tenantReset(*s, c); }));
}

} // namespace standin
