// The business every statement of a vault works in. Once a business is signed
// in, the vault's connections hold it, and two things follow for every
// statement, whoever wrote it:
//  - a row of another business cannot be inserted, changed or deleted: each
//    table with a tenant column carries connection-only triggers that abort
//    the statement (and so fail the write scope, which rolls back whole);
//  - a statement comparing a tenant column with a bound value (`tenant_id = ?`)
//    that is bound another business's id matches nothing when it reads, and
//    fails without running when it writes.
// Before any business is signed in (the vault's default business), nothing is
// refused. The signed-in business is followed as it changes (sign-in, a
// business switch, the demo business), in the scope that changes it.
//
// The few operations that must act on a business named to them while another
// is signed in (a restore asking whether the backup's business keeps data
// here) hold an AnotherBusiness for as long as they do.
#pragma once

#include <QString>

#include <memory>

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
// Whether the vault's statements may name this business now: the signed-in
// one, one an AnotherBusiness holds, a blank id, or any before a sign-in.
bool inSignedInBusiness(const VaultCore &core, const QString &tenantId);
// Changes whenever the signed-in business does: what a cache kept of one
// business's rows is not served once another is signed in.
quint64 signInGeneration(const VaultCore &core);

// The write connection: the check function (once) and the triggers of every
// table with a tenant column that has none yet; then the signed-in business is
// read. Run after the schema is made and after a table is made later on.
bool coverTables(VaultCore &core, sqlite3 *db, QString *error = nullptr);
// Reads the signed-in business again (after a session key was written, or a
// scope that wrote one rolled back).
void followSignIn(VaultCore &core);
// A session setting was written or removed: followed when it names the business.
void settingWritten(VaultCore &core, const QString &key);
void scopeEnded(VaultCore &core, bool committed);
// A reading connection of the vault works in the vault's business.
void attachReader(const VaultCore &core, sqlite3 *db);
void detachReader(sqlite3 *db);

// For SqlStatement: the statement's tenant parameters are found once at
// prepare; a text bound to one is checked (true when it was refused and NULL
// bound instead); a writing statement with a refused tenant does not run.
void statementPrepared(sqlite3 *db, sqlite3_stmt *stmt, const char *sql);
bool refuseTenantBinding(sqlite3_stmt *stmt, int index, const QString &value);
bool stepRefused(sqlite3_stmt *stmt);
void statementFinalized(sqlite3_stmt *stmt);

// The places of the parameters compared with a tenant column, as a bit mask
// (bit n for parameter n, up to 63).
quint64 tenantParameters(const char *sql);

} // namespace businessscope

} // namespace solvanta
