// The business every statement of a vault works in: the signed-in one, or,
// in a shop that never signed in, the vault's default business, which is
// guarded the same way from the vault's open. The vault's connections hold
// it, and for every statement, whoever wrote it:
//  - a row of another business, or of none (a blank id), cannot be inserted,
//    changed or deleted: each table with a tenant column carries
//    connection-only triggers that abort the statement (and so fail the
//    write scope, which rolls back whole); the same goes for a settings key
//    that belongs to another business (BusinessKeys.h);
//  - a statement bound another business's id, or another business's
//    settings key, finds nothing when it reads and fails without running when
//    it writes, whatever the form of its SQL: the values bound are checked,
//    each against the businesses this vault holds rows of, and a parameter
//    compared with a tenant column (`tenant_id = ?`) against every business
//    but the one signed in;
//  - a statement whose text names another business (a literal id or key) is
//    treated the same way.
// A row of no business left by an older build may still be taken over or
// removed. The signed-in business is followed as it changes (sign-in, a
// business switch, the demo business), in the scope that changes it.
//
// The few operations that must act on a business named to them while another
// is signed in (a restore asking whether the backup's business keeps data
// here, a staff sign-in looking for the member's business) hold an
// AnotherBusiness for as long as they do.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <span>

struct sqlite3;
struct sqlite3_stmt;

namespace solvanta {

class VaultCore;

class AnotherBusiness {
public:
    AnotherBusiness(VaultCore &core, const QString &tenantId);
    ~AnotherBusiness();
    AnotherBusiness(const AnotherBusiness &) = delete;
    AnotherBusiness &operator=(const AnotherBusiness &) = delete;

private:
    std::shared_ptr<struct BusinessGuard> m_guard;
    QString m_tenant;
};

namespace businessscope {

// The message of a write refused for naming another business.
QString refusalText();
// The message of a write refused for naming no business (a blank id).
QString blankRefusalText();
// Whether the vault's statements may name this business now: the signed-in
// one (the default business while none is) or one an AnotherBusiness holds;
// never a blank id. Anything while the vault is closed.
bool inSignedInBusiness(const VaultCore &core, const QString &tenantId);
// The check each row's business meets on a connection of the vault: as
// inSignedInBusiness, and with `blankTaken` a row of no business passes too
// (an older build's row may be taken over or removed).
bool rowMayBeWritten(const VaultCore &core, QByteArrayView tenantId, bool blankTaken = false);
// Empty when an operation may act on the business; otherwise its refusal
// (blankRefusalText or refusalText).
QString businessRefusal(const VaultCore &core, const QString &tenantId);
// Whether a settings key may be read or written now: a key of the
// installation, or one of a business inSignedInBusiness allows.
bool settingKeyInBusiness(const VaultCore &core, const QString &key);
// Changes whenever the signed-in business does, and as an AnotherBusiness
// starts and ends: what a cache kept of one business's rows is not served
// once another is signed in or named.
quint64 signInGeneration(const VaultCore &core);

// A connection that writes the vault: the check functions and the clock of
// change stamps (once), and the triggers of every table with a tenant column
// that has none yet; then the signed-in business and the businesses the
// vault holds are read. Run after the schema is made and after a table is
// made later on. Without `triggers` (a connection whose writer does the
// triggers' work itself) the functions and the reading, but no trigger.
bool coverTables(VaultCore &core, sqlite3 *db, QString *error = nullptr, bool triggers = true);
// The tables with a tenant column whose inserts and updates coverTables
// leaves unchecked (their deletes keep the check): each row of theirs takes
// its business from a row whose own check it passed (see the list for each
// one's reason).
std::span<const char *const> tablesOfCheckedRows();
// A worker's writing connection of the vault has begun its outermost
// transaction (BEGIN IMMEDIATE): it holds the file's writer lock, and no
// other connection commits until it does. Called on its thread, in the
// transaction; nothing when no write transaction is open.
void writerHoldsFile(sqlite3 *writer);
// The writer is about to commit, still holding the file: the vault's own
// connection (the caller holds the vault's lock) looks now for what other
// connections committed since it last did. Its commit is noted with the
// businesses its transaction wrote (none known: std::nullopt); when they
// were all known as held, the vault's connection at its look in the
// writer's next hold need not read the tables again for that commit, as
// long as no other connection committed and the writer wrote nothing
// outside its holds meanwhile. Any other commit is followed as before.
void writerCommits(VaultCore &core, sqlite3 *writer, const std::optional<QList<QByteArray>> &businessesWritten);
// Reads the signed-in business again (after a session key was written, or a
// scope that wrote one rolled back).
void followSignIn(VaultCore &core);
// A session setting was written or removed: followed when it names the business.
void settingWritten(VaultCore &core, const QString &key);
void scopeEnded(VaultCore &core, bool committed);
// A reading connection of the vault works in the vault's business.
void attachReader(const VaultCore &core, sqlite3 *db);
void detachReader(sqlite3 *db);

// For SqlStatement: the statement's tenant parameters and the businesses its
// text names are found once at prepare; every text bound is checked (true
// when it was refused and NULL bound instead); a writing statement with a
// refused value does not run, nor does any statement whose text names
// another business.
void statementPrepared(sqlite3 *db, sqlite3_stmt *stmt, const char *sql);
bool refuseTenantBinding(sqlite3_stmt *stmt, int index, const QString &value);
bool refuseTenantBinding(sqlite3_stmt *stmt, int index, const QByteArray &utf8);
enum class StepRefusal { None, Write, Read };
StepRefusal stepRefused(sqlite3_stmt *stmt);
void statementFinalized(sqlite3_stmt *stmt);

// The places of the parameters compared with a tenant column, as a bit mask
// (bit n for parameter n, up to 63).
quint64 tenantParameters(const char *sql);
// The text literals of a statement, as SQLite reads them ('it''s' is it's).
QList<QByteArray> textLiterals(const char *sql);

} // namespace businessscope

} // namespace solvanta
