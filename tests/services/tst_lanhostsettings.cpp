// The LAN host setting: a disabled host never listens.
#include "FreshVault.h"

#include "services/lan/LanHostSettings.h"
#include "vault/VaultCore.h"

#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

// Checks each stored text against lanHostMayListen, with a new vault opened for every row, then
// checks isLanHostServerEnabled with no vault and with one that was not opened, where it has to
// answer true.
class TestLanHostSettings : public QObject {
    Q_OBJECT

private slots:
    void setting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("listens");
        QTest::addRow("not set") << QString() << true;
        QTest::addRow("true") << "true" << true;
        QTest::addRow("false") << "false" << false;
        QTest::addRow("upper case is not true") << "TRUE" << false;
        QTest::addRow("blank") << " " << false;
        QTest::addRow("anything else") << "1" << false;
    }
    void setting()
    {
        QFETCH(QString, stored);
        QFETCH(bool, listens);
        FreshVault<VaultCore> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // A null text stands for a setting that was never written, so that row leaves the key
        // absent and expects listening. The " " row is not null, so it is written and expects a
        // refusal.
        if (!stored.isNull()) fresh->writeSecureValue(QLatin1String(kLanHostServerEnabledKey), stored);
        QCOMPARE(lanHostMayListen(fresh.get()), listens);
    }

    void withoutVault()
    {
        QVERIFY(isLanHostServerEnabled(nullptr));
        VaultCore closed;
        QVERIFY(isLanHostServerEnabled(&closed));
    }
};

QTEST_GUILESS_MAIN(TestLanHostSettings)
#include "tst_lanhostsettings.moc"
