// The register's opening float as the shift check-in, the LAN and the Z
// wizard set it: a finite amount of 0 or more within the bound is stored as
// given (two decimals); anything else is refused and the stored float stays.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/ValueBounds.h"

#include <QTest>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);
// The key setOpeningFloat stores under, one per tenant. Reading it directly shows the stored text,
// which openingFloat returns only as a number.
const QString kFloatKey = QStringLiteral("register_opening_float_") + kTenant;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

} // namespace

// Tries setOpeningFloat with unusable and usable amounts. Each test function opens a vault of its
// own, so no float carries over between rows.
class TestOpeningFloatBounds : public QObject {
    Q_OBJECT

private slots:
    void refusedFloatStoresNothing_data();
    void refusedFloatStoresNothing();
    void usableFloatStoredAsGiven_data();
    void usableFloatStoredAsGiven();
};

void TestOpeningFloatBounds::refusedFloatStoresNothing_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("floatBefore"); // a float of 750 was set first
    // Each bad amount runs twice, since a refusal must neither create a float nor replace one.
    for (const bool before : {false, true}) {
        const char *state = before ? "over a float" : "none set";
        QTest::addRow("NaN, %s", state) << kNaN << before;
        QTest::addRow("+inf, %s", state) << kInf << before;
        QTest::addRow("-inf, %s", state) << -kInf << before;
        QTest::addRow("1e300, %s", state) << 1e300 << before;
        QTest::addRow("1e13, %s", state) << 1e13 << before;
        // One cent over the bound; a double still tells cents apart at this size.
        QTest::addRow("bound + 0.01, %s", state) << kValueBound + 0.01 << before;
        QTest::addRow("-50, %s", state) << -50.0 << before;
    }
}

void TestOpeningFloatBounds::refusedFloatStoresNothing()
{
    QFETCH(double, amount);
    QFETCH(bool, floatBefore);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    if (floatBefore) QVERIFY(fresh->setOpeningFloat(750));
    // The fallback text tells a key that was never written from one holding a value, so a refused
    // first float must leave the key absent.
    const QString storedBefore = fresh->readSecureValue(kFloatKey, QStringLiteral("<none>"));

    QVERIFY(!fresh->setOpeningFloat(amount));
    QCOMPARE(fresh->readSecureValue(kFloatKey, QStringLiteral("<none>")), storedBefore);
    QCOMPARE(fresh->openingFloat(), floatBefore ? 750.0 : 0.0);
}

void TestOpeningFloatBounds::usableFloatStoredAsGiven_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("storedText");
    QTest::addRow("zero") << 0.0 << "0.00";
    // Formatted as it is, −0.0 would print "-0.00"; the sign must be gone from the stored text.
    QTest::addRow("negative zero") << -0.0 << "0.00";
    QTest::addRow("a morning float") << 2500.0 << "2500.00";
    // The bound itself is accepted, and all its digits are stored without an exponent.
    QTest::addRow("the bound") << kValueBound << "999999999999.99";
}

void TestOpeningFloatBounds::usableFloatStoredAsGiven()
{
    QFETCH(double, amount);
    QFETCH(QString, storedText);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    // Set first so that a call storing nothing would leave 750 and be noticed, above all in the
    // zero rows.
    QVERIFY(fresh->setOpeningFloat(750));
    QVERIFY(fresh->setOpeningFloat(amount));
    QCOMPARE(fresh->readSecureValue(kFloatKey), storedText);
    QCOMPARE(fresh->openingFloat(), storedText.toDouble());
}

QTEST_GUILESS_MAIN(TestOpeningFloatBounds)
#include "tst_openingfloatbounds.moc"
