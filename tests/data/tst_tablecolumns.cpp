// The row mapping every table owner shares: a sealed number comes back as
// exactly the number that was written, and a plain number stays a REAL.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/tables/RecordTable.h"
#include "vault/VaultCore.h"

#include <QTest>

#include <bit>
#include <cfloat>

namespace solvanta {

// One value goes into both numbers, so a single write and read covers the sealed and the plain
// path.
struct SealedFigure {
    QString id;
    QString tenant_id;
    double amount = 0; // sealed
    double rate = 0;   // plain
};

// These columns must match the CREATE TABLE in create(): the sealed amount is stored as TEXT under
// amount_enc, while rate keeps its own name and type.
SOLVANTA_RECORD_TABLE_ONLY(SealedFigure, field("id", &SealedFigure::id),
                           field("tenant_id", &SealedFigure::tenant_id),
                           field("amount", &SealedFigure::amount), field("rate", &SealedFigure::rate))
SOLVANTA_TABLE_COLUMNS(SealedFigure, "sealed_figures", "figure:", plain(&SealedFigure::id),
                       plain(&SealedFigure::tenant_id).keptOnUpdate(), sealed(&SealedFigure::amount),
                       plain(&SealedFigure::rate))

} // namespace solvanta

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

class FiguresTable : public RecordTable<SealedFigure> {
public:
    using RecordTable::RecordTable;

    bool create()
    {
        WriteScope scope(core());
        return scope.began() &&
               execSql(scope.connection(), "CREATE TABLE sealed_figures(id TEXT PRIMARY KEY NOT NULL, "
                                           "tenant_id TEXT NOT NULL, amount_enc TEXT NOT NULL DEFAULT '', "
                                           "rate REAL NOT NULL DEFAULT 0);") &&
               scope.commit();
    }
    bool write(const SealedFigure &row)
    {
        WriteScope scope(core());
        // Any result other than Written makes the && chain stop before the commit, so the caller
        // gets false.
        return scope.began() && upsertRow(scope, row) == UpsertResult::Written && scope.commit();
    }
    bool read(const QString &id, SealedFigure *out)
    {
        // q is declared after the lock and so is destroyed first: the statement is prepared,
        // stepped and released with the mutex held.
        QMutexLocker lock(&mutex());
        SqlStatement q(connection(), selectSql() + QStringLiteral("WHERE id = ?;"));
        q.bind(1, id);
        // With no matching row, out keeps whatever the caller had in it.
        if (!q.next()) return false;
        *out = readRow(q);
        return true;
    }
};

} // namespace

class TestTableColumns : public QObject {
    Q_OBJECT

private slots:
    void sealedNumberKeepsItsValue_data();
    void sealedNumberKeepsItsValue();
};

void TestTableColumns::sealedNumberKeepsItsValue_data()
{
    // Values that a rounded decimal text would change. 2.0 / 3.0 has no finite decimal form, a
    // double can need 17 significant digits to survive as text, and DBL_MIN would become 0 with a
    // fixed number of decimals.
    QTest::addColumn<double>("value");
    QTest::addRow("a tenth") << 0.1;
    QTest::addRow("three decimals") << 99.999;
    QTest::addRow("half a cent") << 1234567.005;
    QTest::addRow("two thirds") << 2.0 / 3.0;
    QTest::addRow("negative") << -25000.125;
    QTest::addRow("tiny") << 1e-9;
    QTest::addRow("the largest amount") << 999999999999.99;
    QTest::addRow("smallest normal") << DBL_MIN;
    QTest::addRow("every digit") << 123456789012.34567;
    QTest::addRow("zero") << 0.0;
}

void TestTableColumns::sealedNumberKeepsItsValue()
{
    QFETCH(double, value);
    FreshVault<VaultCore> fresh;
    QCOMPARE(fresh.open(), QString());
    FiguresTable table(*fresh);
    QVERIFY(table.create());

    SealedFigure row;
    row.id = QStringLiteral("f-1");
    row.tenant_id = QStringLiteral("t-1");
    row.amount = value;
    row.rate = value;
    QVERIFY(table.write(row));

    SealedFigure got;
    QVERIFY(table.read(QStringLiteral("f-1"), &got));
    // Bit for bit, not within a tolerance.
    QCOMPARE(std::bit_cast<quint64>(got.amount), std::bit_cast<quint64>(value));
    // SQLite's REAL is an 8-byte IEEE double, so the plain column has no reason to lose a bit
    // either.
    QCOMPARE(std::bit_cast<quint64>(got.rate), std::bit_cast<quint64>(value));

    // The probe works from the database path, so it shows the stored text and not the value
    // readRow() opened.
    SqliteProbe probe(fresh->databasePath());
    QVERIFY(probe.value(QStringLiteral("SELECT amount_enc FROM sealed_figures;")).startsWith("ENC1:"));
    // REAL affinity makes even the zero row report "real".
    QCOMPARE(probe.value(QStringLiteral("SELECT typeof(rate) FROM sealed_figures;")), QStringLiteral("real"));
}

QTEST_GUILESS_MAIN(TestTableColumns)
#include "tst_tablecolumns.moc"
