#include "vault/BusinessScope.h"

#include "vault/BusinessKeys.h"
#include "vault/ChangeStamps.h"
#include "vault/StockMoves.h"
#include "vault/SqlHelpers.h"
#include "vault/VaultCore.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <type_traits>
#include <unordered_map>

namespace solvanta {

namespace {

bool isBlank(QByteArrayView tenant)
{
    return tenant.trimmed().isEmpty();
}

// The longest text a bound value or literal can be and still be a business
// id or a business's settings key: longer texts (notes, stored lists, sealed
// values) are not looked at.
constexpr qsizetype kLongestNamingText = 400;

} // namespace

// What a vault's connections hold of the signed-in business. Read on any
// thread that uses one of them, written under the vault's lock.
struct BusinessGuard {
    std::mutex lock;
    bool armed = false; // from the open to the close
    QByteArray signedIn;
    QList<QByteArray> named; // businesses an AnotherBusiness holds open
    // The businesses the vault holds rows of (read at the open, and each one
    // a write names), which a bound value or literal is looked up in.
    QSet<QByteArray> held;
    // A bit per length (modulo 64, in UTF-16 code units) of the held ids:
    // most bound texts are told apart by their length alone, without a lock.
    std::atomic<quint64> heldLengths{0};
    bool followedInScope = false;
    quint64 generation = 0; // counts the changes of the signed-in and the named businesses
    // The tables with a tenant column, as the schema of `tablesOfSchema` has
    // them: listed again only when the schema changes, not after every other
    // connection's commit.
    std::vector<QByteArray> tenantTables;
    qint64 tablesOfSchema = -1;

    bool allowsHeld(QByteArrayView tenant) const
    {
        if (!armed) return true;
        if (isBlank(tenant)) return false;
        if (tenant == signedIn) return true;
        for (const QByteArray &n : named)
            if (tenant == n) return true;
        return false;
    }
    bool allows(QByteArrayView tenant)
    {
        std::lock_guard<std::mutex> hold(lock);
        return allowsHeld(tenant);
    }
    void noteHeld(QByteArrayView tenant)
    {
        if (isBlank(tenant) || tenant.size() > kLongestNamingText) return;
        std::lock_guard<std::mutex> hold(lock);
        noteHeldLocked(tenant);
    }
    // The same under the lock held; looked up without a copy of the text.
    void noteHeldLocked(QByteArrayView tenant)
    {
        if (held.contains(QByteArray::fromRawData(tenant.data(), tenant.size()))) return;
        held.insert(tenant.toByteArray());
        // By its length as a bound text has it (UTF-16 code units).
        const qsizetype length = QString::fromUtf8(tenant).size();
        heldLengths.fetch_or(quint64(1) << (length % 64), std::memory_order_relaxed);
    }
    // Whether a settings key belongs to a business that may not be named now.
    bool keyRefused(QStringView key)
    {
        QStringView business;
        return businessOfSettingKey(key, &business) && !allows(business.toUtf8());
    }
    // Whether a text is the id of a business the vault holds rows of, or (as
    // for namesRefused) a settings key of a business.
    bool namesHeld(QStringView text, bool asKey)
    {
        if (text.size() > kLongestNamingText) return false;
        {
            const QByteArray utf8 = text.toUtf8();
            std::lock_guard<std::mutex> hold(lock);
            if (held.contains(utf8)) return true;
        }
        return asKey && businessOfSettingKey(text, nullptr);
    }
    // Whether a text (a bound value, a literal) names a business that may not
    // be named now: the id of a business the vault holds rows of, or, in a
    // statement on the settings store (`asKey`), a settings key of a business.
    bool namesRefused(QStringView text, bool asKey)
    {
        if (text.size() > kLongestNamingText) return false;
        const bool maybeHeld = (heldLengths.load(std::memory_order_relaxed) >> (text.size() % 64)) & 1;
        if (maybeHeld) {
            const QByteArray utf8 = text.toUtf8();
            std::lock_guard<std::mutex> hold(lock);
            if (held.contains(utf8) && !allowsHeld(utf8)) return true;
        }
        if (!asKey || (!text.contains(u'_') && !text.contains(u':'))) return false;
        return keyRefused(text);
    }
};

namespace {

// The session keys that say which business is signed in.
constexpr const char *kSignInKeys[] = {"tenant_config", "user_profile"};
constexpr char kCheckFunction[] = "solvanta_in_business";
constexpr char kKeyCheckFunction[] = "solvanta_key_in_business";

struct StatementInfo {
    std::shared_ptr<BusinessGuard> guard;
    quint64 tenantParams = 0;
    quint64 refused = 0;
    bool settings = false;         // a statement on the settings store: its texts may be keys
    QList<QString> namingLiterals; // literals of the text that name a business
    QSet<int> refusedBeyondMask;   // refused parameters past the 63 of the masks
    bool anyRefused() const { return refused != 0 || !refusedBeyondMask.isEmpty(); }
};

// A connection of the vault: the guard it asks, and the file's version as it
// last looked for the businesses held (another connection's commit may have
// brought one).
struct Connection {
    std::shared_ptr<BusinessGuard> guard;
    qint64 dataVersion = -1;
    bool followsWriters = true; // a reading connection leaves it to the vault's own
    // The writer's hold of the file (below) in which this connection last
    // looked: the businesses it knows are those of the file as that hold
    // began. None (0) after a look at any other moment.
    quint64 lookedInHold = 0;
};

// A worker's writing connection holding the file's writer lock: from its
// outermost transaction's begin to just before its commit no other
// connection commits, so a look of the vault's connection in between sees
// the file exactly as the hold began.
struct FileHold {
    quint64 hold = 0;          // this hold's number, one of its own in the process
    bool open = false;
    qint64 dataVersion = -1;   // the writer's data_version in the hold
    qint64 changesAtOpen = -1; // the rows the writer had changed when it began
    // The writer's hold before, as it ended: its data_version, the rows the
    // writer had changed by its commit, and whether every business it wrote
    // was already known as held.
    quint64 lastHold = 0;
    qint64 lastDataVersion = -1;
    qint64 lastChanges = -1;
    bool lastWroteOnlyHeld = false;
};

struct Registry {
    std::shared_mutex lock;
    std::unordered_map<const VaultCore *, std::shared_ptr<BusinessGuard>> cores;
    std::unordered_map<sqlite3 *, Connection> connections;
    std::unordered_map<sqlite3 *, FileHold> holds;
    std::atomic<quint64> lastHold{0};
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
    return it == r.connections.end() ? nullptr : it->second.guard;
}

// The check function's own data: the connection it is registered on and
// the guard it asks, held until the connection closes.
struct CheckHolder {
    sqlite3 *db;
    std::shared_ptr<BusinessGuard> guard;
};

QByteArrayView valueText(sqlite3_value *value)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QByteArrayView(text ? text : "", text ? sqlite3_value_bytes(value) : 0);
}

// The check the triggers call: 1 when the row's business may be written. With
// a second argument of 1, a row of no business may be (taken over, removed).
bool rowInBusiness(BusinessGuard &guard, QByteArrayView tenant, bool blankTaken)
{
    if (blankTaken && isBlank(tenant)) return true;
    std::lock_guard<std::mutex> hold(guard.lock);
    const bool allowed = guard.allowsHeld(tenant);
    if (allowed && !isBlank(tenant) && tenant.size() <= kLongestNamingText) guard.noteHeldLocked(tenant);
    return allowed;
}

// With a third argument, the row as an update leaves it: 1 when the row
// before (a row of no business taken) and after may both be written. A
// row that keeps its business is asked about once, which answers for both.
void inBusiness(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *holder = static_cast<CheckHolder *>(sqlite3_user_data(ctx));
    const bool blankTaken = argc > 1 && sqlite3_value_int(argv[1]) == 1;
    const QByteArrayView before = valueText(argv[0]);
    bool allowed = rowInBusiness(*holder->guard, before, blankTaken);
    if (allowed && argc > 2) {
        const QByteArrayView after = valueText(argv[2]);
        if (after != before || isBlank(after)) allowed = rowInBusiness(*holder->guard, after, false);
    }
    sqlite3_result_int(ctx, allowed ? 1 : 0);
}

// The check of the settings table's triggers: 1 when the key may be written.
void keyInBusiness(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *holder = static_cast<CheckHolder *>(sqlite3_user_data(ctx));
    const QString key = QString::fromUtf8(valueText(argv[0]));
    sqlite3_result_int(ctx, holder->guard->keyRefused(key) ? 0 : 1);
}

// The connection is closing: the function registered on it goes.
void releaseCheck(void *p)
{
    auto *holder = static_cast<CheckHolder *>(p);
    Registry &r = registry();
    {
        std::unique_lock<std::shared_mutex> hold(r.lock);
        const auto it = r.connections.find(holder->db);
        if (it != r.connections.end() && it->second.guard == holder->guard) r.connections.erase(it);
        r.holds.erase(holder->db);
    }
    delete holder;
}

QByteArray quoted(const QByteArray &name)
{
    QByteArray q = name;
    q.replace('"', "\"\"");
    return '"' + q + '"';
}

// The business the vault works in: the signed-in one, else the default
// business, which is a business like any other.
void readSignIn(VaultCore &core, BusinessGuard &guard)
{
    const QString id = core.isOpen() ? core.currentTenantId() : QString();
    const bool armed = core.isOpen();
    const QByteArray signedIn = id.toUtf8();
    std::lock_guard<std::mutex> hold(guard.lock);
    if (armed == guard.armed && signedIn == guard.signedIn) return;
    guard.armed = armed;
    guard.signedIn = signedIn;
    ++guard.generation;
}

qint64 dataVersionOf(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version;", -1, &stmt, nullptr) != SQLITE_OK) return -1;
    const qint64 version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return version;
}

// The businesses `table` holds rows of, by a seek from one to the next along
// its tenant index (a scan where it has none). Prepared past SqlStatement: a
// look the guard takes for itself.
bool readHeldBusinesses(sqlite3 *db, const QByteArray &table, BusinessGuard &guard)
{
    const QByteArray q = quoted(table);
    const QByteArray sql =
        "WITH RECURSIVE t(v) AS (SELECT min(tenant_id) FROM main." + q +
        " UNION ALL SELECT (SELECT min(tenant_id) FROM main." + q +
        " WHERE tenant_id > t.v) FROM t WHERE t.v IS NOT NULL) SELECT v FROM t WHERE v IS NOT NULL;";
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        guard.noteHeld(valueText(sqlite3_column_value(stmt, 0)));
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

qint64 schemaVersionOf(sqlite3 *db)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA main.schema_version;", -1, &stmt, nullptr) != SQLITE_OK) return -1;
    const qint64 version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return version;
}

// Whether every table was read whole.
bool readHeldBusinesses(sqlite3 *db, BusinessGuard &guard)
{
    const qint64 schema = schemaVersionOf(db);
    std::vector<QByteArray> tables;
    {
        std::lock_guard<std::mutex> hold(guard.lock);
        if (schema >= 0 && schema == guard.tablesOfSchema) tables = guard.tenantTables;
    }
    if (tables.empty()) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "SELECT m.name FROM main.sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE "
                "'sqlite_%' AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) p WHERE p.name = "
                "'tenant_id');",
                -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return false;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            tables.push_back(valueText(sqlite3_column_value(stmt, 0)).toByteArray());
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return false;
        // Kept only when the schema was the same before and after the list.
        if (schema >= 0 && schema == schemaVersionOf(db)) {
            std::lock_guard<std::mutex> hold(guard.lock);
            guard.tenantTables = tables;
            guard.tablesOfSchema = schema;
        }
    }
    bool whole = true;
    for (const QByteArray &table : tables)
        whole = readHeldBusinesses(db, table, guard) && whole;
    return whole;
}

// A look that did not read every table leaves the connection to read them
// all again at its next look.
void readHeldBusinessesOrAgain(sqlite3 *db, BusinessGuard &guard)
{
    if (readHeldBusinesses(db, guard)) return;
    Registry &r = registry();
    std::unique_lock<std::shared_mutex> hold(r.lock);
    const auto it = r.connections.find(db);
    if (it == r.connections.end()) return;
    it->second.dataVersion = -1;
    it->second.lookedInHold = 0;
}

// Another connection committed since this one last looked: what it wrote may
// be of a business the guard did not know the vault held.
void followOtherWriters(sqlite3 *db, BusinessGuard &guard)
{
    Registry &r = registry();
    {
        std::shared_lock<std::shared_mutex> look(r.lock);
        const auto it = r.connections.find(db);
        if (it == r.connections.end() || !it->second.followsWriters) return;
    }
    const qint64 version = dataVersionOf(db);
    {
        std::unique_lock<std::shared_mutex> hold(r.lock);
        const auto it = r.connections.find(db);
        if (it == r.connections.end() || !it->second.followsWriters || it->second.dataVersion == version)
            return;
        it->second.dataVersion = version;
        it->second.lookedInHold = 0;
    }
    readHeldBusinessesOrAgain(db, guard);
}

qint64 changesOf(sqlite3 *db)
{
    return qint64(sqlite3_total_changes64(db));
}

// Whether `db` holds the file's writer lock: a write transaction is open on it.
bool holdsFile(sqlite3 *db)
{
    return db && sqlite3_txn_state(db, "main") == SQLITE_TXN_WRITE;
}

// The vault's connection looks while `writer` holds the file (its hold
// `now`). What changed since the vault's connection last looked is read
// again, unless the look before was in the writer's hold before and nothing
// but that hold's commit came between: no other connection committed (the
// writer's data_version is the same in both holds), the writer wrote nothing
// outside its holds (its count of changed rows the same), and every business
// that commit wrote was already known as held.
void followInHold(sqlite3 *db, BusinessGuard &guard, const FileHold &now)
{
    Registry &r = registry();
    {
        std::shared_lock<std::shared_mutex> look(r.lock);
        const auto it = r.connections.find(db);
        if (it == r.connections.end() || !it->second.followsWriters) return;
    }
    // In a transaction of its own, its data_version is of that transaction's
    // moment, not of the hold's.
    if (!sqlite3_get_autocommit(db)) return followOtherWriters(db, guard);
    const qint64 version = dataVersionOf(db);
    bool readAgain = true;
    {
        std::unique_lock<std::shared_mutex> hold(r.lock);
        const auto it = r.connections.find(db);
        if (it == r.connections.end() || !it->second.followsWriters) return;
        Connection &c = it->second;
        if (version < 0) {
            readAgain = true;
        } else if (c.dataVersion == version) {
            readAgain = false;
        } else {
            readAgain = !(c.lookedInHold != 0 && c.lookedInHold == now.lastHold && now.lastWroteOnlyHeld &&
                          now.dataVersion >= 0 && now.dataVersion == now.lastDataVersion &&
                          now.changesAtOpen == now.lastChanges);
        }
        c.dataVersion = version;
        c.lookedInHold = version < 0 ? 0 : now.hold;
    }
    if (readAgain) readHeldBusinessesOrAgain(db, guard);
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

// Where what starts at `p` ends, when it is a comment, a quoted name or a
// text literal: its last character (nullptr when the SQL ends inside it);
// otherwise `p` itself. The value of a text literal goes to *literal
// ('it''s' is it's).
const char *pastQuoted(const char *p, QByteArray *literal = nullptr)
{
    const char c = *p;
    if (c == '-' && p[1] == '-') return std::strchr(p, '\n');
    if (c == '/' && p[1] == '*') {
        const char *end = std::strstr(p + 2, "*/");
        return end ? end + 1 : nullptr;
    }
    if (c == '"' || c == '`' || c == '[') return std::strchr(p + 1, c == '[' ? ']' : c);
    if (c != '\'') return p;
    QByteArray text;
    for (++p; *p; ++p) {
        if (*p == '\'') {
            if (p[1] != '\'') {
                if (literal) *literal = text;
                return p;
            }
            ++p;
        }
        text.append(*p);
    }
    return nullptr;
}

} // namespace

// What a cache kept while another business was named is not served once it
// is no longer: the generation moves on both ways.
AnotherBusiness::AnotherBusiness(VaultCore &core, const QString &tenantId)
    : m_guard(guardOf(core)), m_tenant(tenantId)
{
    std::lock_guard<std::mutex> hold(m_guard->lock);
    m_guard->named.append(tenantId.toUtf8());
    ++m_guard->generation;
}

AnotherBusiness::~AnotherBusiness()
{
    std::lock_guard<std::mutex> hold(m_guard->lock);
    m_guard->named.removeOne(m_tenant.toUtf8());
    ++m_guard->generation;
}

namespace businessscope {

QString refusalText()
{
    return QStringLiteral("This belongs to another business than the one signed in; nothing was changed.");
}

QString blankRefusalText()
{
    return QStringLiteral("No business is named for this; nothing was changed.");
}

bool rowMayBeWritten(const VaultCore &core, QByteArrayView tenantId, bool blankTaken)
{
    return rowInBusiness(*guardOf(core), tenantId, blankTaken);
}

bool inSignedInBusiness(const VaultCore &core, const QString &tenantId)
{
    return guardOf(core)->allows(tenantId.toUtf8());
}

QString businessRefusal(const VaultCore &core, const QString &tenantId)
{
    if (inSignedInBusiness(core, tenantId)) return QString();
    return tenantId.trimmed().isEmpty() ? blankRefusalText() : refusalText();
}

bool settingKeyInBusiness(const VaultCore &core, const QString &key)
{
    return !guardOf(core)->keyRefused(key);
}

quint64 signInGeneration(const VaultCore &core)
{
    std::shared_ptr<BusinessGuard> guard = guardOf(core);
    std::lock_guard<std::mutex> hold(guard->lock);
    return guard->generation;
}

namespace {

// Tables whose every row the triggers of the file or of the connection write
// from a row of another table, in that row's business, after that row passed
// its own table's check (the checks run before a row is written, the
// triggers that copy it after), and whose other writers take the business of
// each row they write from checked rows or bound values:
// - stock_moves: the moves of a product's writes (the connection's triggers
//   on inventory_items). Started again from the shelves of a business
//   (restartFromShelves, carryOver) only by a statement that compares
//   tenant_id with the business bound, which the bound values' check refuses
//   for any business not signed in, and copies those shelves' rows.
// - document_totals, taxed_document_totals, sales_quarters: the running
//   totals of the documents (the file's triggers on documents). Filled again
//   (rebuildRunningTotals) only from the documents of the business, and
//   written from rows a writer bound itself only on connections without
//   these checks (RunningTotalsAsWritten, TriggerlessWrites).
// - issued_number_marks: the marks of the numbered tables' rows (the
//   connection's triggers on documents, journal entries, bills and Z
//   reports, all checked). The marks of numbers noted by hand (the registers
//   kept in settings) are written by recordPendingMarks, which judges each
//   one's business as the check would before it binds it.
// A check of their inserts and updates would only ask again of each row what
// its source row was asked, once a row, on the till's every sale. Their
// deletes keep theirs: no sale deletes from them, and a statement that
// names no business (a DELETE with no WHERE) still cannot reach another
// business's rows.
constexpr const char *kTablesOfCheckedRows[] = {"stock_moves", "document_totals", "taxed_document_totals",
                                                "sales_quarters", "issued_number_marks"};

bool ofCheckedRows(const QByteArray &table)
{
    for (const char *t : kTablesOfCheckedRows)
        if (table == t) return true;
    return false;
}

} // namespace

std::span<const char *const> tablesOfCheckedRows()
{
    return kTablesOfCheckedRows;
}

bool coverTables(VaultCore &core, sqlite3 *db, QString *error, bool triggers)
{
    if (!db) return false;
    std::shared_ptr<BusinessGuard> guard = guardOf(core);
    if (guardOfConnection(db) != guard) {
        auto *holder = new CheckHolder{db, guard};
        // Direct-only: the file's own schema cannot call them, only the
        // connection's own (temporary) triggers can. SQLite releases the
        // holder with the first when the connection closes (or at once, on
        // failure); the second only borrows it.
        const int flags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
        if (sqlite3_create_function_v2(db, kCheckFunction, -1, flags, holder, inBusiness, nullptr, nullptr,
                                       releaseCheck) != SQLITE_OK ||
            sqlite3_create_function_v2(db, kKeyCheckFunction, 1, flags, holder, keyInBusiness, nullptr,
                                       nullptr, nullptr) != SQLITE_OK) {
            if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
            return false;
        }
        // The same connections write the owners' change stamps, and the
        // stock moves of every change of a product's stock or cost.
        if (!changestamps::attach(core, db, error) || !stockmoves::attach(db, error, triggers)) return false;
        Registry &r = registry();
        std::unique_lock<std::shared_mutex> hold(r.lock);
        r.connections[db] = Connection{guard, -1};
    }

    std::vector<QByteArray> tables;
    if (triggers) {
        SqlStatement q(db, "SELECT m.name FROM main.sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE "
                           "'sqlite_%' AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) p WHERE p.name = "
                           "'tenant_id') AND NOT EXISTS (SELECT 1 FROM temp.sqlite_master t WHERE t.type = "
                           "'trigger' AND t.name = 'business_scope_' || m.name || '_delete');");
        while (q.next())
            tables.push_back(q.utf8(0));
    }
    const QByteArray other = "SELECT RAISE(ABORT, '" + refusalText().toUtf8() + "');";
    const auto raise = [&](const QByteArray &row) {
        return " BEGIN SELECT RAISE(ABORT, '" + blankRefusalText().toUtf8() + "') WHERE " + row +
               ".tenant_id IS NULL OR trim(" + row + ".tenant_id, ' ' || char(9, 10, 11, 12, 13)) = ''; " +
               other + " END;";
    };
    for (const QByteArray &table : tables) {
        const QByteArray on = " ON main." + quoted(table) + " WHEN ";
        const QByteArray name = "business_scope_" + table;
        // A row of no business (left by an older build) may be taken over or removed.
        QByteArray sql;
        if (!ofCheckedRows(table))
            sql = "CREATE TEMP TRIGGER IF NOT EXISTS " + quoted(name + "_insert") + " BEFORE INSERT" + on +
                  "NOT solvanta_in_business(NEW.tenant_id)" + raise("NEW") + "CREATE TEMP TRIGGER IF NOT EXISTS " +
                  quoted(name + "_update") + " BEFORE UPDATE" + on +
                  "NOT solvanta_in_business(OLD.tenant_id, 1, NEW.tenant_id)" + raise("NEW");
        sql += "CREATE TEMP TRIGGER IF NOT EXISTS " + quoted(name + "_delete") + " BEFORE DELETE" + on +
               "NOT solvanta_in_business(OLD.tenant_id, 1) BEGIN " + other + " END;";
        if (!execSql(db, sql.constData(), error)) return false;
    }
    // The settings store: a key that belongs to another business.
    const QByteArray keys =
        "CREATE TEMP TRIGGER IF NOT EXISTS business_scope_settings_insert BEFORE INSERT ON main.secure_kv "
        "WHEN NOT "
        "solvanta_key_in_business(NEW.k) BEGIN " +
        other +
        " END; CREATE TEMP TRIGGER IF NOT EXISTS business_scope_settings_update BEFORE UPDATE ON "
        "main.secure_kv "
        "WHEN NOT solvanta_key_in_business(OLD.k) OR NOT solvanta_key_in_business(NEW.k) BEGIN " +
        other +
        " END; CREATE TEMP TRIGGER IF NOT EXISTS business_scope_settings_delete BEFORE DELETE ON "
        "main.secure_kv "
        "WHEN NOT solvanta_key_in_business(OLD.k) BEGIN " +
        other + " END;";
    if (triggers && !execSql(db, keys.constData(), error)) return false;
    readSignIn(core, *guard);
    followOtherWriters(db, *guard);
    return true;
}

void writerHoldsFile(sqlite3 *writer)
{
    if (!holdsFile(writer)) return;
    // In the write transaction: the data_version of the moment it began.
    const qint64 version = dataVersionOf(writer);
    Registry &r = registry();
    std::unique_lock<std::shared_mutex> hold(r.lock);
    if (r.connections.find(writer) == r.connections.end()) return; // not a connection of a vault
    FileHold &h = r.holds[writer];
    h.hold = r.lastHold.fetch_add(1) + 1;
    h.open = version >= 0;
    h.dataVersion = version;
    h.changesAtOpen = changesOf(writer);
}

void writerCommits(VaultCore &core, sqlite3 *writer, const std::optional<QList<QByteArray>> &businessesWritten)
{
    Registry &r = registry();
    FileHold now;
    {
        std::unique_lock<std::shared_mutex> hold(r.lock);
        const auto it = r.holds.find(writer);
        if (it == r.holds.end()) return;
        now = it->second;
        // Whatever follows, this hold ends here: the next is judged by what is noted now.
        FileHold &h = it->second;
        h.open = false;
        h.lastHold = 0;
    }
    if (!now.open || !holdsFile(writer)) return;
    const std::shared_ptr<BusinessGuard> guard = guardOfConnection(writer);
    if (!guard) return;
    if (sqlite3 *vault = core.connection(); vault && guardOfConnection(vault) == guard)
        followInHold(vault, *guard, now);
    bool onlyHeld = businessesWritten.has_value();
    if (onlyHeld) {
        std::lock_guard<std::mutex> hold(guard->lock);
        for (const QByteArray &business : *businessesWritten)
            onlyHeld = onlyHeld && guard->held.contains(business);
    }
    std::unique_lock<std::shared_mutex> hold(r.lock);
    const auto it = r.holds.find(writer);
    if (it == r.holds.end()) return;
    it->second.lastHold = now.hold;
    it->second.lastDataVersion = now.dataVersion;
    it->second.lastChanges = changesOf(writer);
    it->second.lastWroteOnlyHeld = onlyHeld;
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
    r.connections[db] = Connection{std::move(guard), -1, false};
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
        const char *past = pastQuoted(p);
        if (!past) break;
        if (past != p) {
            p = past;
            continue;
        }
        const char c = *p;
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

QList<QByteArray> textLiterals(const char *sql)
{
    QList<QByteArray> literals;
    for (const char *p = sql; *p; ++p) {
        QByteArray literal;
        const char *past = pastQuoted(p, &literal);
        if (!past) break;
        if (past == p) continue;
        if (*p == '\'') literals.append(literal);
        p = past;
    }
    return literals;
}

void statementPrepared(sqlite3 *db, sqlite3_stmt *stmt, const char *sql)
{
    if (!stmt) return;
    std::shared_ptr<BusinessGuard> guard = guardOfConnection(db);
    if (!guard) return;
    // What another connection wrote since this one last looked is known
    // before the statement's literals are.
    followOtherWriters(db, *guard);
    const quint64 mask = std::strstr(sql, "tenant_id") ? tenantParameters(sql) : 0;
    const bool settings = std::strstr(sql, "secure_kv") != nullptr;
    QList<QString> naming;
    if (std::strchr(sql, '\'')) {
        for (const QByteArray &literal : textLiterals(sql)) {
            const QString text = QString::fromUtf8(literal);
            // Looked at again as the statement runs, when the business it
            // names may be the signed-in one.
            if (guard->namesHeld(text, settings)) naming.append(text);
        }
    }
    if (!mask && !settings && naming.isEmpty()) return;
    Registry &r = registry();
    std::lock_guard<std::mutex> hold(r.statementLock);
    StatementInfo &info = r.statements[stmt];
    info = StatementInfo();
    info.guard = std::move(guard);
    info.tenantParams = mask;
    info.settings = settings;
    info.namingLiterals = std::move(naming);
    r.statementCount.store(int(r.statements.size()));
}

namespace {

// The check of one text bound to `index` (a QString, or UTF-8 bytes).
template <class Text> bool refuseBinding(sqlite3_stmt *stmt, int index, const Text &value)
{
    if (!stmt || index <= 0) return false;
    Registry &r = registry();
    const quint64 bit = index < 64 ? quint64(1) << index : 0;
    std::shared_ptr<BusinessGuard> guard;
    bool tenantParam = false;
    bool settings = false;
    bool wasRefused = false;
    if (r.statementCount.load() != 0) {
        std::lock_guard<std::mutex> hold(r.statementLock);
        const auto it = r.statements.find(stmt);
        if (it != r.statements.end()) {
            guard = it->second.guard;
            tenantParam = (it->second.tenantParams & bit) != 0;
            settings = it->second.settings;
            wasRefused = bit ? (it->second.refused & bit) != 0 : it->second.refusedBeyondMask.contains(index);
        }
    }
    if (!guard) guard = guardOfConnection(sqlite3_db_handle(stmt));
    if (!guard) return false;
    bool refuse = false;
    if (tenantParam) {
        if constexpr (std::is_same_v<Text, QString>)
            refuse = !guard->allows(value.toUtf8());
        else
            refuse = !guard->allows(value);
    } else if (value.size() <= kLongestNamingText) {
        if constexpr (std::is_same_v<Text, QString>)
            refuse = guard->namesRefused(value, settings);
        else
            refuse = guard->namesRefused(QString::fromUtf8(value), settings);
    }
    if (!refuse && !wasRefused) return false;
    std::lock_guard<std::mutex> hold(r.statementLock);
    if (!refuse) {
        const auto it = r.statements.find(stmt);
        if (it == r.statements.end()) return false;
        if (bit)
            it->second.refused &= ~bit;
        else
            it->second.refusedBeyondMask.remove(index);
        return false;
    }
    StatementInfo &info = r.statements[stmt];
    if (!info.guard) info.guard = std::move(guard);
    if (bit)
        info.refused |= bit;
    else
        info.refusedBeyondMask.insert(index);
    r.statementCount.store(int(r.statements.size()));
    sqlite3_bind_null(stmt, index); // compares equal to nothing
    return true;
}

} // namespace

bool refuseTenantBinding(sqlite3_stmt *stmt, int index, const QString &value)
{
    return refuseBinding(stmt, index, value);
}

bool refuseTenantBinding(sqlite3_stmt *stmt, int index, const QByteArray &utf8)
{
    return refuseBinding(stmt, index, utf8);
}

StepRefusal stepRefused(sqlite3_stmt *stmt)
{
    Registry &r = registry();
    if (!stmt || r.statementCount.load() == 0) return StepRefusal::None;
    std::shared_ptr<BusinessGuard> guard;
    QList<QString> literals;
    bool settings = false;
    {
        std::lock_guard<std::mutex> hold(r.statementLock);
        const auto it = r.statements.find(stmt);
        if (it == r.statements.end()) return StepRefusal::None;
        const bool writes = !sqlite3_stmt_readonly(stmt);
        if (it->second.anyRefused() && writes) return StepRefusal::Write;
        if (it->second.namingLiterals.isEmpty()) return StepRefusal::None;
        guard = it->second.guard;
        literals = it->second.namingLiterals;
        settings = it->second.settings;
    }
    for (const QString &literal : std::as_const(literals))
        if (guard->namesRefused(literal, settings))
            return sqlite3_stmt_readonly(stmt) ? StepRefusal::Read : StepRefusal::Write;
    return StepRefusal::None;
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
