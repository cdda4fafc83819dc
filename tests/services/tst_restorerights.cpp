// Whose rights a restore is checked against: the operator's who began it,
// taken when it begins and held to its end. An operator without a table's
// right is refused and nothing goes in; the backup's own roles rows neither
// lower those rights halfway (the restore stays whole) nor raise them for the
// rows that follow; and once the restore is over, however it ended, the
// operator's rights are read afresh again.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/facade/WriteGuards.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "records/access/StaffRole.h"
#include "services/backup/BackupFormat.h"
#include "services/backup/VaultBackup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

QString permissionsJson(const PermissionMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        object.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Every right at Full Access but `key`, which is at `level`.
PermissionMap fullBut(const char *key, int level)
{
    PermissionMap map = uniformPermissionMap(FullAccess);
    setPermissionLevel(map, QString::fromLatin1(key), level, false);
    return map;
}

QJsonObject roleRow(const QString &id, const PermissionMap &map)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QStringLiteral("Manager")},
                       {QStringLiteral("permissions_json"), permissionsJson(map)}};
}

// The signed-in owner works as a role with these rights (a role preview).
void workAs(VaultDatabase &vault, const QString &roleId, const PermissionMap &map)
{
    StaffRole role;
    role.id = roleId;
    role.tenant_id = vault.currentTenantId();
    role.name = QStringLiteral("Manager");
    role.permissions_json = permissionsJson(map);
    QVERIFY(vault.saveRole(role, false));
    vault.setActiveRoleOverride(roleId);
}

QJsonObject documentRow(const QString &id, const QString &number)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("doc_type"), QStringLiteral("quote")},
                       {QStringLiteral("doc_number"), number},
                       {QStringLiteral("status"), QStringLiteral("draft")},
                       {QStringLiteral("customer_name"), QStringLiteral("Amina Otieno")}};
}

QJsonObject customerRow(const QString &id)
{
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("name"), QStringLiteral("Amina Otieno")},
                       {QStringLiteral("phone"), QStringLiteral("0712345678")}};
}

QByteArray sealed(VaultDatabase &vault, const QJsonObject &root)
{
    return backup::sealDocument(QJsonDocument(root).toJson(QJsonDocument::Compact), QString(), vault);
}

// What the restores below would change, in one comparable text.
QString state(VaultDatabase &vault)
{
    const QString tenant = vault.currentTenantId();
    QStringList parts;
    for (const Customer &c : vault.listCustomers(tenant))
        parts << c.id;
    for (const StaffRole &r : vault.listRoles(tenant))
        parts << r.id + QLatin1Char('=') + r.permissions_json;
    for (const FinancialDocument &d : vault.listDocuments(tenant, QString()))
        parts << d.id;
    return parts.join(QLatin1Char('|'));
}

// A restore of `root` is refused at its document "Q-1" for want of the
// documents right, and the vault stays as it was.
void refusedAtTheDocument(VaultDatabase &vault, const QJsonObject &root)
{
    const QString before = state(vault);
    const backup::RestoreOutcome outcome = backup::importBackup(vault, sealed(vault, root), QString());
    QCOMPARE(outcome.restored, -1);
    QCOMPARE(outcome.error, QStringLiteral("The document \"Q-1\" could not be restored: ") +
                                QString::fromUtf8(guards::documents.message));
    QCOMPARE(state(vault), before);
}

Customer aCustomer(const QString &id)
{
    Customer c;
    c.id = id;
    c.name = QStringLiteral("Baraka Mwangi");
    c.phone = QStringLiteral("0722000111");
    return c;
}

} // namespace

class TestRestoreRights : public QObject {
    Q_OBJECT

private slots:
    // An operator who lacks a table's right, whether working this computer or
    // named by a caller acting for them, is refused at that table's first row.
    void refusedWithoutTheRight_data()
    {
        QTest::addColumn<bool>("acting");
        QTest::addRow("working here") << false;
        QTest::addRow("acted for") << true;
    }
    void refusedWithoutTheRight()
    {
        QFETCH(bool, acting);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const PermissionMap noDocuments = fullBut(guards::documents.key, ViewOnly);
        if (acting)
            fresh->actAs(noDocuments);
        else
            workAs(*fresh, QStringLiteral("r-clerk"), noDocuments);

        QJsonObject root;
        root.insert(QStringLiteral("customers"), QJsonArray{customerRow(QStringLiteral("cust-1"))});
        root.insert(QStringLiteral("documents"),
                    QJsonArray{documentRow(QStringLiteral("doc-1"), QStringLiteral("Q-1"))});
        refusedAtTheDocument(*fresh, root);
        fresh->actAsSignedInOperator();
    }

    // The backup's copy of the operator's own role takes every right away;
    // the rows after it still go in, and the role holds from then on.
    void aRoleRowLoweringTheOperatorStillRestoresWhole()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        workAs(*fresh, QStringLiteral("r-manager"), uniformPermissionMap(FullAccess));

        QJsonObject root;
        root.insert(QStringLiteral("roles"),
                    QJsonArray{roleRow(QStringLiteral("r-manager"), uniformPermissionMap(ViewOnly))});
        root.insert(QStringLiteral("staff"),
                    QJsonArray{QJsonObject{{QStringLiteral("id"), QStringLiteral("st-1")},
                                           {QStringLiteral("name"), QStringLiteral("Wanjiku Kamau")},
                                           {QStringLiteral("role_id"), QStringLiteral("r-manager")}}});
        root.insert(QStringLiteral("documents"),
                    QJsonArray{documentRow(QStringLiteral("doc-1"), QStringLiteral("Q-1")),
                               documentRow(QStringLiteral("doc-2"), QStringLiteral("Q-2"))});
        const backup::RestoreOutcome outcome = backup::importBackup(*fresh, sealed(*fresh, root), QString());
        QVERIFY2(outcome.error.isEmpty(), qPrintable(outcome.error));
        QCOMPARE(outcome.restored, 4);
        const QString tenant = fresh->currentTenantId();
        QCOMPARE(fresh->listDocuments(tenant, QString()).size(), std::size_t(2));
        QCOMPARE(fresh->listStaffMembers(tenant).size(), std::size_t(1));

        // Afterwards the restored role is what the operator works with.
        QString error;
        QVERIFY(!fresh->saveCustomer(aCustomer(QStringLiteral("cust-2")), false, &error));
        QCOMPARE(error, QString::fromUtf8(guards::customers.message));
    }

    // The backup's copy of the operator's role grants the documents right the
    // operator lacks; the documents are still refused, and the role stays.
    void aRoleRowRaisingTheOperatorGrantsNothingMidRestore()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        workAs(*fresh, QStringLiteral("r-clerk"), fullBut(guards::documents.key, ViewOnly));

        QJsonObject root;
        root.insert(QStringLiteral("roles"),
                    QJsonArray{roleRow(QStringLiteral("r-clerk"), uniformPermissionMap(FullAccess))});
        root.insert(QStringLiteral("documents"),
                    QJsonArray{documentRow(QStringLiteral("doc-1"), QStringLiteral("Q-1"))});
        refusedAtTheDocument(*fresh, root);
        if (QTest::currentTestFailed()) return;

        // The failed restore let go of the rights it held: a change of role
        // counts at once.
        workAs(*fresh, QStringLiteral("r-writer"), uniformPermissionMap(FullAccess));
        FinancialDocument doc;
        doc.id = QStringLiteral("doc-3");
        doc.tenant_id = fresh->currentTenantId();
        doc.doc_type = QStringLiteral("quote");
        doc.doc_number = QStringLiteral("Q-3");
        doc.status = QStringLiteral("draft");
        QString error;
        QVERIFY2(fresh->saveDocument(doc, false, &error), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestRestoreRights)
#include "tst_restorerights.moc"
