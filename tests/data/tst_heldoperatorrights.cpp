// Rights held for one action of many rows: the writes of the thread that
// holds them are checked against the rights of the hold's first check;
// any other thread, and the same thread once the last hold ends, reads them
// afresh; and a caller acting for someone else is never overruled by them.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/facade/WriteGuards.h"
#include "data/staff/HeldOperatorRights.h"
#include "records/Parties.h"
#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <optional>
#include <thread>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// The signed-in owner works as a role whose every right is `level`.
void workAs(VaultDatabase &vault, int level)
{
    QJsonObject rights;
    const PermissionMap map = uniformPermissionMap(level);
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        rights.insert(it.key(), it.value());
    StaffRole role;
    role.id = QStringLiteral("r-level-%1").arg(level);
    role.tenant_id = vault.currentTenantId();
    role.name = QStringLiteral("Level %1").arg(level);
    role.permissions_json = QString::fromUtf8(QJsonDocument(rights).toJson(QJsonDocument::Compact));
    vault.setActiveRoleOverride(QString());
    QVERIFY(vault.saveRole(role, false));
    vault.setActiveRoleOverride(role.id);
}

int g_customers = 0;

bool saveACustomer(VaultDatabase &vault)
{
    Customer c;
    c.id = QStringLiteral("cust-%1").arg(++g_customers);
    c.tenant_id = vault.currentTenantId();
    c.name = QStringLiteral("Customer %1").arg(g_customers);
    return vault.saveCustomer(c, false);
}

bool saveOnAnotherThread(VaultDatabase &vault)
{
    bool saved = false;
    std::thread other([&] { saved = saveACustomer(vault); });
    other.join();
    return saved;
}

} // namespace

class TestHeldOperatorRights : public QObject {
    Q_OBJECT

private slots:
    void theHolderKeepsTheRightsOfItsStart()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        workAs(*fresh, FullAccess);
        {
            const HeldOperatorRights held(*fresh);
            QVERIFY(saveACustomer(*fresh)); // the first check takes the rights
            workAs(*fresh, ViewOnly);
            QVERIFY(saveACustomer(*fresh));
            // Another thread is no part of the action.
            QVERIFY(!saveOnAnotherThread(*fresh));
        }
        QVERIFY(!saveACustomer(*fresh));
        workAs(*fresh, FullAccess);
        QVERIFY(saveACustomer(*fresh));
    }

    void aHoldInsideAnotherKeepsTheOuterRights()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        workAs(*fresh, FullAccess);
        std::optional<HeldOperatorRights> outer(std::in_place, *fresh);
        QVERIFY(saveACustomer(*fresh));
        workAs(*fresh, ViewOnly);
        {
            const HeldOperatorRights inner(*fresh);
            QVERIFY(saveACustomer(*fresh));
        }
        QVERIFY(saveACustomer(*fresh));
        outer.reset();
        QVERIFY(!saveACustomer(*fresh));
    }

    // Held or not, the rights a caller acts with are the ones checked.
    void actingForSomeoneElseIsNeverOverruled_data()
    {
        QTest::addColumn<bool>("actFirst");
        QTest::addRow("acting, then held") << true;
        QTest::addRow("held, then acting") << false;
    }
    void actingForSomeoneElseIsNeverOverruled()
    {
        QFETCH(bool, actFirst);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        if (actFirst) fresh->actAs(uniformPermissionMap(ViewOnly));
        {
            const HeldOperatorRights held(*fresh);
            if (!actFirst) fresh->actAs(uniformPermissionMap(ViewOnly));
            QVERIFY(!saveACustomer(*fresh));
            fresh->actAsSignedInOperator();
            QVERIFY(saveACustomer(*fresh));
        }
        // Nothing held lingers: the signed-in operator's own rights count.
        workAs(*fresh, ViewOnly);
        QVERIFY(!saveACustomer(*fresh));
    }
};

QTEST_GUILESS_MAIN(TestHeldOperatorRights)
#include "tst_heldoperatorrights.moc"
