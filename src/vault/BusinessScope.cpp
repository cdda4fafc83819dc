#include "vault/BusinessScope.h"

#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"

#include <QByteArray>
#include <QList>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace solvanta {

// What a vault's connections hold of the signed-in business. Read on any
// thread that uses one of them, written under the vault's lock.
struct BusinessGuard {
    std::mutex lock;
    bool armed = false;
    QByteArray signedIn;
    QList<QByteArray> named; // businesses an AnotherBusiness holds open
    bool followedInScope = false;
    quint64 generation = 0; // counts the changes of the signed-in business

    bool allows(QByteArrayView tenant)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!armed || tenant.trimmed().isEmpty() || tenant == signedIn) return true;
        for (const QByteArray &n : std::as_const(named))
            if (tenant == n) return true;
        return false;
    }
};

namespace {

// The session keys that say which business is signed in.
constexpr const char *kSignInKeys[] = {"tenant_config", "user_profile"};
constexpr char kCheckFunction[] = "solvanta_in_business";

struct StatementInfo {
    std::shared_ptr<BusinessGuard> guard;
    quint64 tenantParams = 0;
    quint64 refused = 0;
};

struct Registry {
    std::shared_mutex lock;
    std::unordered_map<const VaultCore *, std::shared_ptr<BusinessGuard>> cores;
    std::unordered_map<sqlite3 *, std::shared_ptr<BusinessGuard>> connections;
    std::mutex statementLock;
    std::unordered_map<sqlite3_stmt *, StatementInfo> statements;
    std::atomic<int> statementCount{0};
};

Registry &registry()
{
    static Registry r;
    return r;
}

std::shared_ptr<BusinessGuard> guardOf(const VaultCore &core)
{
    Registry &r = registry();
    {
        // Asked on every cache check: a shared look first.
        std::shared_lock<std::shared_mutex> look(r.lock);
        const auto it = r.cores.find(&core);
        if (it != r.cores.end()) return it->second;
    }
    std::unique_lock<std::shared_mutex> hold(r.lock);
    std::shared_ptr<BusinessGuard> &guard = r.cores[&core];
    if (!guard) guard = std::make_shared<BusinessGuard>();
    return guard;
}

std::shared_ptr<BusinessGuard> guardOfConnection(sqlite3 *db)
{
    Registry &r = registry();
    std::shared_lock<std::shared_mutex> hold(r.lock);
    const auto it = r.connections.find(db);
    return it == r.connections.end() ? nullptr : it->second;
}

// The check function's own data: the connection it is registered on and
// the guard it asks, held until the connection closes.
struct CheckHolder {
    sqlite3 *db;
    std::shared_ptr<BusinessGuard> guard;
};

// The check the triggers call: 1 when the row's business may be written.
void inBusiness(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *holder = static_cast<CheckHolder *>(sqlite3_user_data(ctx));
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArrayView tenant(text ? text : "", text ? sqlite3_value_bytes(argv[0]) : 0);
    sqlite3_result_int(ctx, holder->guard->allows(tenant) ? 1 : 0);
}

// The connection is closing: the function registered on it goes.
void releaseCheck(void *p)
{
    auto *holder = static_cast<CheckHolder *>(p);
    Registry &r = registry();
    {
        std::unique_lock<std::shared_mutex> hold(r.lock);
        const auto it = r.connections.find(holder->db);
        if (it != r.connections.end() && it->second == holder->guard) r.connections.erase(it);
    }
    delete holder;
}

QByteArray quoted(const QByteArray &name)
{
    QByteArray q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

void readSignIn(VaultCore &core, BusinessGuard &guard)
{
    const QString id = core.isOpen() ? core.currentTenantId() : QString();
    const bool armed = !id.trimmed().isEmpty() && id != QLatin1String(kDefaultTenantId);
    const QByteArray signedIn = id.toUtf8();
    std::lock_guard<std::mutex> hold(guard.lock);
    if (armed == guard.armed && signedIn == guard.signedIn) return;
    guard.armed = armed;
    guard.signedIn = signedIn;
    ++guard.generation;
}

bool isIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Whether the text just before `end` reads `<...>tenant_id =` (or `==`).
bool comparedWithTenant(const char *sql, const char *end)
{
    const char *p = end;
    const auto skipBlanks = [&] {
        while (p > sql && (p[-1] == ' ' || p[-1] == '\n' || p[-1] == '\t' || p[-1] == '\r'))
            --p;
    };
    skipBlanks();
    if (p == sql || p[-1] != '=') return false;
    --p;
    if (p > sql && p[-1] == '=') --p;
    if (p > sql && (p[-1] == '<' || p[-1] == '>' || p[-1] == '!')) return false;
    skipBlanks();
    const char *identEnd = p;
    while (p > sql && isIdentifierChar(p[-1]))
        --p;
    static constexpr char kColumn[] = "tenant_id";
    constexpr std::size_t n = sizeof(kColumn) - 1;
    const std::size_t length = std::size_t(identEnd - p);
    if (length < n || qstrnicmp(identEnd - n, kColumn, n) != 0) return false;
    return length == n || identEnd[-int(n) - 1] == '.';
}

} // namespace

AnotherBusiness::AnotherBusiness(VaultCore &core, const QString &tenantId)
    : m_guard(guardOf(core)), m_tenant(tenantId)
{
    std::lock_guard<std::mutex> hold(m_guard->lock);
    m_guard->named.append(tenantId.toUtf8());
}

AnotherBusiness::~AnotherBusiness()
{
    std::lock_guard<std::mutex> hold(m_guard->lock);
    m_guard->named.removeOne(m_tenant.toUtf8());
}

namespace businessscope {

QString refusalText()
{
    return QStringLiteral("This belongs to another business than the one signed in; nothing was changed.");
}

bool inSignedInBusiness(const VaultCore &core, const QString &tenantId)
{
    return guardOf(core)->allows(tenantId.toUtf8());
}

quint64 signInGeneration(const VaultCore &core)
{
    std::shared_ptr<BusinessGuard> guard = guardOf(core);
    std::lock_guard<std::mutex> hold(guard->lock);
    return guard->generation;
}

bool coverTables(VaultCore &core, sqlite3 *db, QString *error)
{
    if (!db) return false;
    std::shared_ptr<BusinessGuard> guard = guardOf(core);
    if (guardOfConnection(db) != guard) {
        auto *holder = new CheckHolder{db, guard};
        // Direct-only: the file's own schema cannot call it, only the
        // connection's own (temporary) triggers can. SQLite releases the
        // holder when the connection closes (or at once, on failure).
        if (sqlite3_create_function_v2(db, kCheckFunction, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, holder, inBusiness,
                                       nullptr, nullptr, releaseCheck) != SQLITE_OK) {
            if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        Registry &r = registry();
        std::unique_lock<std::shared_mutex> hold(r.lock);
        r.connections[db] = guard;
    }

    std::vector<QByteArray> tables;
    {
        SqlStatement q(db, "SELECT m.name FROM main.sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE "
                           "'sqlite_%' AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) p WHERE p.name = "
                           "'tenant_id') AND NOT EXISTS (SELECT 1 FROM temp.sqlite_master t WHERE t.type = "
                           "'trigger' AND t.name = 'business_scope_' || m.name || '_insert');");
        while (q.next())
            tables.push_back(q.utf8(0));
    }
    const QByteArray refusal = refusalText().toUtf8();
    for (const QByteArray &table : tables) {
        const QByteArray on = " ON main." + quoted(table) + " WHEN ";
        const QByteArray raise = " BEGIN SELECT RAISE(ABORT, '" + refusal + "'); END;";
        const QByteArray name = "business_scope_" + table;
        const QByteArray sql =
            "CREATE TEMP TRIGGER IF NOT EXISTS " + quoted(name + "_insert") + " BEFORE INSERT" + on +
            "NOT solvanta_in_business(NEW.tenant_id)" + raise + "CREATE TEMP TRIGGER IF NOT EXISTS " +
            quoted(name + "_update") + " BEFORE UPDATE" + on +
            "NOT solvanta_in_business(OLD.tenant_id) OR NOT solvanta_in_business(NEW.tenant_id)" + raise +
            "CREATE TEMP TRIGGER IF NOT EXISTS " + quoted(name + "_delete") + " BEFORE DELETE" + on +
            "NOT solvanta_in_business(OLD.tenant_id)" + raise;
        if (!execSql(db, sql.constData(), error)) return false;
    }
    readSignIn(core, *guard);
    return true;
}

void followSignIn(VaultCore &core)
{
    std::shared_ptr<BusinessGuard> guard = guardOf(core);
    readSignIn(core, *guard);
    std::lock_guard<std::mutex> hold(guard->lock);
    guard->followedInScope = true;
}

void settingWritten(VaultCore &core, const QString &key)
{
    for (const char *signInKey : kSignInKeys)
        if (key == QLatin1String(signInKey)) return followSignIn(core);
}

void scopeEnded(VaultCore &core, bool committed)
{
    std::shared_ptr<BusinessGuard> guard = guardOf(core);
    bool followed = false;
    {
        std::lock_guard<std::mutex> hold(guard->lock);
        followed = guard->followedInScope;
        guard->followedInScope = false;
    }
    // What the scope changed of the session went back with it.
    if (followed && !committed) readSignIn(core, *guard);
}

void attachReader(const VaultCore &core, sqlite3 *db)
{
    if (!db) return;
    std::shared_ptr<BusinessGuard> guard = guardOf(core);
    Registry &r = registry();
    std::unique_lock<std::shared_mutex> hold(r.lock);
    r.connections[db] = std::move(guard);
}

void detachReader(sqlite3 *db)
{
    Registry &r = registry();
    std::unique_lock<std::shared_mutex> hold(r.lock);
    r.connections.erase(db);
}

quint64 tenantParameters(const char *sql)
{
    quint64 mask = 0;
    int highest = 0;
    QList<QByteArray> names;
    for (const char *p = sql; *p; ++p) {
        const char c = *p;
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            for (++p; *p && *p != close; ++p) {
            }
            if (!*p) break;
            continue;
        }
        if (c == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
            if (!*p) break;
            continue;
        }
        if (c == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            if (!end) break;
            p = end + 1;
            continue;
        }
        int index = 0;
        const char *start = p;
        if (c == '?') {
            if (p[1] >= '0' && p[1] <= '9') {
                while (p[1] >= '0' && p[1] <= '9') {
                    index = index * 10 + (p[1] - '0');
                    ++p;
                    if (index > 999) break;
                }
                highest = std::max(highest, index);
            } else {
                index = ++highest;
            }
        } else if ((c == ':' || c == '@' || c == '$') && isIdentifierChar(p[1]) && p[1] != '.') {
            const char *nameStart = p;
            while (isIdentifierChar(p[1]) && p[1] != '.')
                ++p;
            const QByteArray name(nameStart, int(p - nameStart + 1));
            const int known = int(names.indexOf(name));
            if (known >= 0) continue; // its place was taken where it first stood
            names.append(name);
            index = ++highest;
        } else {
            continue;
        }
        if (index > 0 && index < 64 && comparedWithTenant(sql, start)) mask |= quint64(1) << index;
    }
    return mask;
}

void statementPrepared(sqlite3 *db, sqlite3_stmt *stmt, const char *sql)
{
    if (!stmt || !std::strstr(sql, "tenant_id")) return;
    std::shared_ptr<BusinessGuard> guard = guardOfConnection(db);
    if (!guard) return;
    const quint64 mask = tenantParameters(sql);
    if (!mask) return;
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.statementLock);
    r.statements[stmt] = StatementInfo{std::move(guard), mask, 0};
    r.statementCount.store(int(r.statements.size()));
}

bool refuseTenantBinding(sqlite3_stmt *stmt, int index, const QString &value)
{
    Registry &r = registry();
    if (!stmt || index <= 0 || index > 63 || r.statementCount.load() == 0) return false;
    std::lock_guard<std::mutex> hold(r.statementLock);
    const auto it = r.statements.find(stmt);
    if (it == r.statements.end()) return false;
    StatementInfo &info = it->second;
    const quint64 bit = quint64(1) << index;
    if (!(info.tenantParams & bit)) return false;
    if (info.guard->allows(value.toUtf8())) {
        info.refused &= ~bit;
        return false;
    }
    info.refused |= bit;
    sqlite3_bind_null(stmt, index); // compares equal to no business
    return true;
}

bool stepRefused(sqlite3_stmt *stmt)
{
    Registry &r = registry();
    if (!stmt || r.statementCount.load() == 0) return false;
    std::lock_guard<std::mutex> hold(r.statementLock);
    const auto it = r.statements.find(stmt);
    return it != r.statements.end() && it->second.refused != 0 && !sqlite3_stmt_readonly(stmt);
}

void statementFinalized(sqlite3_stmt *stmt)
{
    Registry &r = registry();
    if (!stmt || r.statementCount.load() == 0) return;
    std::lock_guard<std::mutex> hold(r.statementLock);
    r.statements.erase(stmt);
    r.statementCount.store(int(r.statements.size()));
}

} // namespace businessscope

} // namespace solvanta
