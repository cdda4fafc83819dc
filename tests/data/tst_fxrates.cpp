// The exchange-rate cache: one row per pair, direct and inverse conversion,
// codes taken exactly as given.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Leaving `at` empty leaves cached_at empty, and saveFxRate then stamps the row from the vault's
// own clock.
FxRate rate(const QString &base, const QString &target, double value, const QString &at = QString())
{
    FxRate r;
    r.base_currency = base;
    r.target_currency = target;
    r.rate = value;
    r.cached_at = at;
    return r;
}

} // namespace

class TestFxRates : public QObject {
    Q_OBJECT

private slots:
    void saveKeepsOneRowPerPair();
    void convert_data();
    void convert();
    void listingOrder();
    void closedVault();
};

void TestFxRates::saveKeepsOneRowPerPair()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    // The clock is pinned so that the stamp given to a rate saved without a time can be compared
    // to the millisecond.
    fresh->setFixedNow(QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::UTC));
    QSignalSpy changed(fresh.get(), &VaultDatabase::dataChanged);
    QVERIFY(fresh->saveFxRate(rate("KES", "USD", 0.0077, "2026-12-01T00:00:00Z")));
    QCOMPARE(fresh->listFxRates("KES").front().cached_at, QStringLiteral("2026-12-01T00:00:00Z"));
    // Saving the pair again replaces both the rate and the stamp: the later time comes from the
    // pinned clock, not from the first save.
    QVERIFY(fresh->saveFxRate(rate("KES", "USD", 0.0078)));
    const auto list = fresh->listFxRates("KES");
    QCOMPARE(list.size(), size_t(1));
    QCOMPARE(list.front().rate, 0.0078);
    QCOMPARE(list.front().cached_at, QStringLiteral("2026-12-15T12:00:00.000Z"));
    QCOMPARE(changed.count(), 0); // the cache emits nothing
}

void TestFxRates::convert_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("expected");

    QTest::addRow("direct") << QStringLiteral("KES") << QStringLiteral("USD") << 1000.0 << 7.7;
    // No USD to KES row is stored, so the KES to USD rate is divided out: 7.7 / 0.0077 = 1000.
    QTest::addRow("inverse") << QStringLiteral("USD") << QStringLiteral("KES") << 7.7 << 1000.0;
    QTest::addRow("same currency") << QStringLiteral("EUR") << QStringLiteral("EUR") << 12.5 << 12.5;
    // With no rate in either direction the amount comes back unchanged, so the result alone
    // doesn't tell a caller that nothing was converted.
    QTest::addRow("no rate") << QStringLiteral("KES") << QStringLiteral("EUR") << 1000.0 << 1000.0;
    // The stored KES to UGX rate is 0 and can't be used, so the UGX to KES row is inverted: 10 /
    // (1 / 28.5) = 285.
    QTest::addRow("zero rate skipped for the inverse") << QStringLiteral("KES") << QStringLiteral("UGX") << 10.0 << 285.0;
    QTest::addRow("codes are case-sensitive") << QStringLiteral("kes") << QStringLiteral("USD") << 1000.0 << 1000.0;
    QTest::addRow("empty code") << QStringLiteral("") << QStringLiteral("USD") << 5.0 << 5.0;
}

void TestFxRates::convert()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, amount);
    QFETCH(double, expected);

    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->saveFxRate(rate("KES", "USD", 0.0077)));
    QVERIFY(fresh->saveFxRate(rate("KES", "UGX", 0)));
    QVERIFY(fresh->saveFxRate(rate("UGX", "KES", 1.0 / 28.5)));
    // QCOMPARE compares doubles with a small relative tolerance, which the divided results rely
    // on.
    QCOMPARE(fresh->convertCurrency(from, to, amount), expected);
}

void TestFxRates::listingOrder()
{
    FreshVault<VaultDatabase> fresh;
    QCOMPARE(fresh.open(), QString());
    QVERIFY(fresh->saveFxRate(rate("USD", "KES", 129.0)));
    QVERIFY(fresh->saveFxRate(rate("KES", "USD", 0.0077)));
    QVERIFY(fresh->saveFxRate(rate("KES", "EUR", 0.0071)));
    QStringList pairs;
    for (const FxRate &r : fresh->listFxRates(QString())) pairs << r.base_currency + QLatin1Char('>') + r.target_currency;
    // Rows come sorted by target code (EUR, KES, USD), not by base. An empty base lists every
    // pair.
    QCOMPARE(pairs, (QStringList{"KES>EUR", "USD>KES", "KES>USD"}));
    QCOMPARE(fresh->listFxRates("KES").size(), size_t(2));
}

// On a vault that was never opened, saving fails, listing is empty and conversion hands the amount
// back.
void TestFxRates::closedVault()
{
    VaultDatabase closed;
    QVERIFY(!closed.saveFxRate(rate("KES", "USD", 0.0077)));
    QVERIFY(closed.listFxRates(QString()).empty());
    QCOMPARE(closed.convertCurrency("KES", "USD", 10.0), 10.0);
}

QTEST_GUILESS_MAIN(TestFxRates)
#include "tst_fxrates.moc"
