/*
 * Resets one business in a vault that holds four and checks what goes, what stays and what is
 * reported. ResetFixture opens the vault for the target and writes the same rows and keys under
 * each business, plus a few keys that belong to none. A test first checks the fixture's error,
 * then calls resetTenantData and looks at the outcome. Rows and keys are mostly counted over
 * separate connections to the file, so the counts show what was committed, for the neighbours as
 * well as the target.
 */
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "vault/BusinessScope.h"

#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The business being reset is "a_c": its id is also a LIKE pattern that matches "abc", and it is
// a suffix of "xa_c" only without the separator.
const QString kTarget = QStringLiteral("a_c");
// The third id differs from the target by case alone. SQLite's LIKE ignores ASCII case by default,
// so a pattern match would take "A_C" along with "a_c".
const QStringList kNeighbours = {QStringLiteral("abc"), QStringLiteral("xa_c"), QStringLiteral("A_C")};

// Works on a connection of its own that is closed again before a successful return, so a lone
// statement is committed to the file by the time the vault is next used.
bool execOn(const QString &dbPath, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(dbPath.toUtf8().constData(), &db) != SQLITE_OK) return false;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The rows of `table` whose `column` holds `value`, as another connection reads the file.
int countWhere(const QString &dbPath, const QString &table, const QString &column, const QString &value)
{
    sqlite3 *db = nullptr;
    // Stays -1 when the open, the prepare or the step fails, so a failed read is not mistaken for
    // a count of 0.
    int count = -1;
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        // Table and column names cannot be bound in SQL and are put into the text; the value is
        // bound, so quotes or an underscore in it have no special meaning.
        const QByteArray sql =
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?;").arg(table, column).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            const QByteArray t = value.toUtf8();
            sqlite3_bind_text(stmt, 1, t.constData(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(stmt) == SQLITE_ROW) count = sqlite3_column_int(stmt, 0);
        }
        // Finalized before the close because sqlite3_close refuses while a statement is still
        // open. After a failed prepare the pointer is null, which SQLite accepts here.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

// Compares with =, not LIKE, so counting "a_c" does not pick up the rows of "abc".
int countRows(const QString &dbPath, const QString &table, const QString &tenant)
{
    return countWhere(dbPath, table, QStringLiteral("tenant_id"), tenant);
}

// A constructor cannot end a test by itself, so a failed open is kept in `error` and each test has
// to check that before trusting the seeded data.
class ResetFixture {
public:
    ResetFixture()
    {
        error = fresh.openFor(kTarget);
        dbPath = fresh.path(QStringLiteral("solvanta_vault.db"));
        // A copy of the neighbours with the target added last, so all four businesses get the same
        // data.
        QStringList tenants = kNeighbours;
        tenants << kTarget;
        for (const QString &tenant : std::as_const(tenants))
            seed(tenant);
        // These four keys carry no business id. dark_mode must outlive a reset; the other three go
        // in either scope.
        fresh->writeSecureValue(QStringLiteral("dark_mode"), QStringLiteral("1"));
        fresh->writeSecureValue(QStringLiteral("pos_cart_draft"), QStringLiteral("[]"));
        fresh->writeSecureValue(QStringLiteral("doc_editor_draft"), QStringLiteral("{}"));
        fresh->writeSecureValue(QStringLiteral("last_sync_at"), QStringLiteral("2026-01-01T00:00:00.000Z"));
    }

    void seed(const QString &tenant)
    {
        // Each business written as itself (a vault holds the businesses signed in to it).
        const AnotherBusiness business(*fresh, tenant);
        StaffMember m;
        m.tenant_id = tenant;
        m.name = QStringLiteral("Member of ") + tenant;
        fresh->saveStaffMember(m, true); // a staff row and an outbox row
        // Passed false where the staff row is passed true: the tests expect exactly one outbox row
        // per business.
        fresh->saveDepartment(Department{VaultDatabase::newUuid(), tenant, QStringLiteral("Sales")}, false);
        fresh->ensureBuiltInRoles(tenant);
        fresh->ensureDefaultChartOfAccounts(tenant);
        fresh->appendSecurityAuditEvent(tenant, QStringLiteral("test"), QStringLiteral("info"),
                                        QStringLiteral("seeded"), QStringLiteral("Test"));
        // Inserted over a second connection, with a new id for each business so that the four rows
        // do not collide. The result is not looked at here; a failed insert shows up where the
        // tests expect a count of 1.
        execOn(dbPath,
               QStringLiteral("INSERT INTO attendances(id, tenant_id, staff_member_id, staff_name, check_in) "
                              "VALUES('%1', '%2', 'm', 'n', '2026-01-01');")
                   .arg(VaultDatabase::newUuid(), tenant));
        // The sync engine's pull cursor for this business.
        fresh->writeSecureValue(QStringLiteral("last_sync_at:") + tenant,
                                QStringLiteral("2026-02-01T00:00:00.000Z"));
        // The first two kinds of key are cleared in either scope, the last two by a full reset
        // alone.
        for (const char *prefix :
             {"layaway_plans_", "hospitality_tabs_", "customer_price_tiers_", "warehouse_stock_"})
            fresh->writeSecureValue(QString::fromLatin1(prefix) + tenant, QStringLiteral("[]"));
    }

    // Read from the file: another business's keys are not this vault's to read.
    bool hasKey(const QString &key)
    {
        return countWhere(dbPath, QStringLiteral("secure_kv"), QStringLiteral("k"), key) > 0;
    }

    FreshVault<VaultDatabase> fresh;
    // What opening the vault returned; empty means it succeeded.
    QString error;
    QString dbPath;
};

} // namespace

class TestTenantReset : public QObject {
    Q_OBJECT

private slots:
    void scopes_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("full");
        QTest::addRow("transactions only") << "transactions_only" << false;
        QTest::addRow("full") << "full" << true;
        // The scope is compared with case. "Full" is not refused but gets the smaller reset, which
        // keeps staff, departments, price tiers and stock.
        QTest::addRow("Full in other case is transactional") << "Full" << false;
    }
    void scopes()
    {
        QFETCH(QString, scope);
        QFETCH(bool, full);
        ResetFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // Attached after the fixture has seeded the vault, so signals from those writes are not
        // counted.
        QSignalSpy data(f.fresh.get(), &VaultDatabase::dataChanged);
        QString error;
        QVERIFY2(f.fresh->resetTenantData(kTarget, scope, &error), qPrintable(error));
        // One signal for the whole reset, however many tables and keys it cleared.
        QCOMPARE(data.count(), 1);

        QCOMPARE(countRows(f.dbPath, QStringLiteral("attendances"), kTarget), 0);
        QCOMPARE(countRows(f.dbPath, QStringLiteral("sync_outbox"), kTarget), 0);
        // The single seeded row goes in a full reset and stays in a transactional one, as does the
        // department below.
        QCOMPARE(countRows(f.dbPath, QStringLiteral("staff_members"), kTarget), full ? 0 : 1);
        QCOMPARE(countRows(f.dbPath, QStringLiteral("departments"), kTarget), full ? 0 : 1);
        QVERIFY(!f.hasKey(QStringLiteral("layaway_plans_a_c")));
        QVERIFY(!f.hasKey(QStringLiteral("hospitality_tabs_a_c")));
        QCOMPARE(f.hasKey(QStringLiteral("customer_price_tiers_a_c")), !full);
        QCOMPARE(f.hasKey(QStringLiteral("warehouse_stock_a_c")), !full);
        // These have no business id in their names, yet a reset of the target removes them in both
        // scopes.
        for (const char *key : {"pos_cart_draft", "doc_editor_draft", "last_sync_at"})
            QVERIFY2(!f.hasKey(QString::fromLatin1(key)), key);
        // The next sync pull for this business starts from nothing.
        QVERIFY(!f.hasKey(QStringLiteral("last_sync_at:") + kTarget));

        // What the reset never touches.
        QVERIFY(f.hasKey(QStringLiteral("dark_mode")));
        QCOMPARE(f.fresh->readSecureValue(QStringLiteral("rbac_v3_migrated:") + kTarget),
                 QStringLiteral("true"));
        // The built-in roles. Adding or removing one changes this figure.
        QCOMPARE(countRows(f.dbPath, QStringLiteral("roles"), kTarget), 8);
        QVERIFY(countRows(f.dbPath, QStringLiteral("ledger_accounts"), kTarget) > 0);
        // Exactly the event written by seed(): the reset neither clears the log nor adds an entry
        // for this business.
        QCOMPARE(countRows(f.dbPath, QStringLiteral("security_audit_log"), kTarget), 1);

        // Other businesses keep everything, whatever their ids look like next to this one.
        for (const QString &other : kNeighbours) {
            QCOMPARE(countRows(f.dbPath, QStringLiteral("attendances"), other), 1);
            QCOMPARE(countRows(f.dbPath, QStringLiteral("staff_members"), other), 1);
            QCOMPARE(countRows(f.dbPath, QStringLiteral("sync_outbox"), other), 1);
            // As a LIKE pattern, "layaway_plans_a_c" would also match "layaway_plans_abc", and
            // "%a_c" would match "layaway_plans_xa_c". Keys have to be matched exactly for these
            // to survive.
            for (const char *prefix : {"layaway_plans_", "customer_price_tiers_", "last_sync_at:"})
                QVERIFY2(f.hasKey(QString::fromLatin1(prefix) + other),
                         qPrintable(QLatin1String(prefix) + other));
        }
    }

    void failedDeleteRollsBackAndReports()
    {
        ResetFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // ABORT undoes the failing DELETE but leaves the transaction open, so earlier deletes come
        // back only if resetTenantData rolls back itself.
        QVERIFY(execOn(f.dbPath, QStringLiteral("CREATE TRIGGER keep_staff BEFORE DELETE ON staff_members "
                                                "BEGIN SELECT RAISE(ABORT, 'kept'); END;")));
        QSignalSpy data(f.fresh.get(), &VaultDatabase::dataChanged);
        QString error;
        // Needs the full scope: a transactional reset keeps staff_members and would not meet the
        // trigger.
        QVERIFY(!f.fresh->resetTenantData(kTarget, QStringLiteral("full"), &error));
        QCOMPARE(error, QStringLiteral("Could not clear staff_members; nothing was reset."));
        // Nothing changed, so listeners must not be told to reload.
        QCOMPARE(data.count(), 0);
        QCOMPARE(countRows(f.dbPath, QStringLiteral("attendances"), kTarget), 1);
        QCOMPARE(countRows(f.dbPath, QStringLiteral("sync_outbox"), kTarget), 1);
        // The keys belong to the same transaction as the rows, so they are all still there too.
        QVERIFY(f.hasKey(QStringLiteral("layaway_plans_a_c")));
        QVERIFY(f.hasKey(QStringLiteral("pos_cart_draft")));
        QVERIFY(f.hasKey(QStringLiteral("doc_editor_draft")));
        QVERIFY(f.hasKey(QStringLiteral("last_sync_at:a_c")));
    }

    void emptyTenantMeansTheCurrentOne()
    {
        ResetFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        // Loaded, changed and saved again, so the rest of the profile keeps its values while its
        // id becomes the target's.
        TenantProfile profile = f.fresh->loadTenantProfile();
        profile.id = kTarget;
        f.fresh->saveTenantProfile(profile);
        // An empty id stands for the business in the saved profile. The error argument is left
        // out, which the call allows.
        QVERIFY(f.fresh->resetTenantData(QString(), QStringLiteral("full")));
        QCOMPARE(countRows(f.dbPath, QStringLiteral("staff_members"), kTarget), 0);
        QCOMPARE(countRows(f.dbPath, QStringLiteral("staff_members"), QStringLiteral("abc")), 1);
    }

    void refusals()
    {
        ResetFixture f;
        QVERIFY2(f.error.isEmpty(), qPrintable(f.error));
        QString error;
        // Blanks are not the same as an empty id: they are refused and do not fall back to the
        // current business.
        QVERIFY(!f.fresh->resetTenantData(QStringLiteral("   "), QStringLiteral("full"), &error));
        QCOMPARE(error, QStringLiteral("No business is selected to reset."));
        QVERIFY(f.hasKey(QStringLiteral("pos_cart_draft")));

        // A vault that was never opened. Its message replaces the one left in `error` by the
        // refusal above.
        VaultDatabase closed;
        QVERIFY(!closed.resetTenantData(kTarget, QStringLiteral("full"), &error));
        QCOMPARE(error, QStringLiteral("The workspace is not open."));
    }
};

QTEST_GUILESS_MAIN(TestTenantReset)
#include "tst_tenantreset.moc"
