// Every guarded write of the data layer refuses an operator without the right
// to it, whoever calls it, and stores nothing: each write declared in
// data/facade/WriteGuards.h is called with plain arguments as a view-only and
// as a locked operator.
#include "CountingVault.h"
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "data/facade/WriteGuards.h"
#include "data/staff/OperatorGate.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/CartLine.h"
#include "records/Accounting.h"
#include "records/BusinessFigures.h"
#include "records/CatalogueRecords.h"
#include "records/CustomerMessages.h"
#include "records/LedgerAccounts.h"
#include "records/Plans.h"
#include "records/Products.h"
#include "records/ReorderForecast.h"
#include "records/StaffActivity.h"
#include "records/StaffRecords.h"
#include "records/StatementLine.h"
#include "records/TillHolds.h"
#include "records/ZReport.h"
#include "records/CashModules.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/access/StaffRole.h"
#include "records/FinanceModules.h"
#include "records/PurchasingModules.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "records/StockModules.h"
#include "records/industry/IndustryGroup01.h"
#include "records/industry/IndustryGroup02.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QJsonObject>
#include <QMutexLocker>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>

using namespace solvanta;
using solvanta::test::CountingVault;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// What a call left behind: what it returned (as a number) and the message of
// its last text out-parameter, where it has one.
struct Outcome {
    double returned = 0;
    QString message;
    bool hasMessage = false;
};

// One argument as the call receives it: a value, a reference to a value, or a
// pointer to a value (out-parameters get somewhere to write).
template <class A> using Held = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<A>>>;
template <class A> decltype(auto) pass(Held<A> &held)
{
    if constexpr (std::is_pointer_v<std::remove_cvref_t<A>>)
        return &held;
    else
        return (held);
}

// A write called with plain arguments; with `businessArg` at 0 or more, the
// argument at that place (the business the write names) holds `business`.
using Call = std::function<Outcome(VaultDatabase &, int businessArg, const QString &business)>;

template <class Tuple, std::size_t... I>
void nameBusiness(Tuple &held, int businessArg, const QString &business, std::index_sequence<I...>)
{
    (
        [&] {
            if constexpr (std::is_same_v<std::tuple_element_t<I, Tuple>, QString>) {
                if (int(I) == businessArg) std::get<I>(held) = business;
            }
        }(),
        ...);
}

template <class R, class... A> Call callWithPlainArguments(R (VaultDatabase::*write)(A...))
{
    return [write](VaultDatabase &vault, int businessArg, const QString &business) {
        std::tuple<Held<A>...> held{};
        nameBusiness(held, businessArg, business, std::index_sequence_for<A...>{});
        Outcome outcome;
        const R returned =
            std::apply([&](Held<A> &...h) { return (vault.*write)(pass<A>(h)...); }, held);
        outcome.returned = double(returned);
        std::apply(
            [&](Held<A> &...h) {
                (
                    [&] {
                        if constexpr (std::is_same_v<std::remove_cvref_t<A>, QString *>) {
                            outcome.message = h;
                            outcome.hasMessage = true;
                        }
                    }(),
                    ...);
            },
            held);
        return outcome;
    };
}

// Where each write of the facade takes the business it writes to, read from
// its declaration: the place of its `tenantId` parameter, or -1.
int businessArgumentOf(const QString &operation)
{
    static const QString header = [] {
        QFile file(QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/../../src/data/VaultDatabase.h"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    const QRegularExpression declaration(QStringLiteral("\\b%1\\(([^;{]*?)\\)\\s*(const\\s*)?;")
                                             .arg(QRegularExpression::escape(operation)));
    const QRegularExpressionMatch m = declaration.match(header);
    if (!m.hasMatch()) return -1;
    // Split the parameters at the commas outside template brackets.
    const QString params = m.captured(1);
    int depth = 0;
    int index = 0;
    QString current;
    for (const QChar c : params + QLatin1Char(',')) {
        if (c == QLatin1Char('<') || c == QLatin1Char('(')) ++depth;
        if (c == QLatin1Char('>') || c == QLatin1Char(')')) --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            if (QRegularExpression(QStringLiteral("\\btenantId\\b")).match(current).hasMatch()) return index;
            current.clear();
            ++index;
            continue;
        }
        current += c;
    }
    return -1;
}

struct GuardedWrite {
    QString name;
    Call call;
    WriteGuard guard;
    double refused = 0;
};

const QList<GuardedWrite> &guardedWrites()
{
    static const QList<GuardedWrite> all = [] {
        QList<GuardedWrite> list;
#define SOLVANTA_GUARDED_WRITE_ROW(op, guard, refusal)                                                       \
    list.append({QStringLiteral(#op), callWithPlainArguments(&VaultDatabase::op), guards::guard, double(refusal)});
        SOLVANTA_GUARDED_WRITES(SOLVANTA_GUARDED_WRITE_ROW)
#undef SOLVANTA_GUARDED_WRITE_ROW
        return list;
    }();
    return all;
}

// A role whose every right is `level`, taken on as the role preview of the
// signed-in owner.
void becomeRole(VaultDatabase &vault, int level)
{
    StaffRole role;
    role.id = QStringLiteral("r-guard-%1").arg(level);
    role.tenant_id = kTenant;
    role.name = QStringLiteral("Guard %1").arg(level);
    role.permissions_json = QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap([&] {
                          QVariantMap m;
                          const PermissionMap p = uniformPermissionMap(level);
                          for (auto it = p.cbegin(); it != p.cend(); ++it)
                              m.insert(it.key(), it.value());
                          return m;
                      }()))
            .toJson(QJsonDocument::Compact));
    QVERIFY(vault.saveRole(role, false));
    vault.setActiveRoleOverride(role.id);
}

} // namespace

class WriteGuardsTest : public QObject {
    Q_OBJECT
    std::map<int, std::unique_ptr<FreshVault<CountingVault>>> m_vaults;

private slots:
    void refusedWithoutTheRight_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("index");
        for (const int level : {int(ViewOnly), int(Locked)}) {
            const QList<GuardedWrite> &all = guardedWrites();
            for (int i = 0; i < all.size(); ++i)
                QTest::addRow("%s %s", level == Locked ? "locked" : "view-only", qPrintable(all[i].name))
                    << level << i;
        }
    }
    void refusedWithoutTheRight()
    {
        QFETCH(int, level);
        QFETCH(int, index);
        const GuardedWrite &write = guardedWrites().at(index);
        // One vault per level serves every row: a refused write leaves it as it was.
        std::unique_ptr<FreshVault<CountingVault>> &fresh = m_vaults[level];
        if (!fresh) {
            fresh = std::make_unique<FreshVault<CountingVault>>();
            QVERIFY2(fresh->open().isEmpty(), qPrintable(fresh->lastError));
            becomeRole(**fresh, level);
        }
        CountingVault &vault = **fresh;
        QCOMPARE(permissionLevel(vault.currentPermissions(), QString::fromLatin1(write.guard.key)), level);

        const int before = vault.totalChanges();
        const Outcome outcome = write.call(vault, -1, QString());
        QCOMPARE(outcome.returned, write.refused);
        if (outcome.hasMessage) QCOMPARE(outcome.message, QString::fromUtf8(write.guard.message));
        QCOMPARE(vault.totalChanges(), before);
    }

    // A write that names a business writes only to the signed-in one: named
    // another (as a LAN peer, a sync reply or an import might), it is refused
    // before anything is read or written, whatever the operator's rights.
    void refusedForAnotherBusiness_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("businessArg");
        const QList<GuardedWrite> &all = guardedWrites();
        for (int i = 0; i < all.size(); ++i) {
            const int arg = businessArgumentOf(all[i].name);
            if (arg >= 0) QTest::addRow("%s", qPrintable(all[i].name)) << i << arg;
        }
    }
    void refusedForAnotherBusiness()
    {
        QFETCH(int, index);
        QFETCH(int, businessArg);
        const GuardedWrite &write = guardedWrites().at(index);
        std::unique_ptr<FreshVault<CountingVault>> &fresh = m_vaults[-1];
        if (!fresh) {
            fresh = std::make_unique<FreshVault<CountingVault>>();
            QVERIFY2(fresh->open().isEmpty(), qPrintable(fresh->lastError));
        }
        CountingVault &vault = **fresh;
        const int before = vault.totalChanges();
        const Outcome outcome = write.call(vault, businessArg, QStringLiteral("another-business"));
        QCOMPARE(outcome.returned, write.refused);
        if (outcome.hasMessage) QCOMPARE(outcome.message, OperatorGate::otherBusinessMessage());
        QCOMPARE(vault.totalChanges(), before);
    }
    // The tenant parameters are found: the table above is not empty by accident.
    void businessArgumentsAreRead()
    {
        QCOMPARE(businessArgumentOf(QStringLiteral("recordDebtPayment")), 0);
        QCOMPARE(businessArgumentOf(QStringLiteral("applyBillPayment")), 0);
        QCOMPARE(businessArgumentOf(QStringLiteral("saveCustomer")), -1);
    }
    void cleanupTestCase() { m_vaults.clear(); }

    // The same write goes through for an operator with the right: the gate
    // refuses only what the role lacks.
    void allowedWithTheRight_data()
    {
        QTest::addColumn<QString>("permissions");
        QTest::addColumn<bool>("allowed");
        QTest::addRow("customers full") << "{\"customers\":2,\"customers.directory\":2}" << true;
        QTest::addRow("customers view-only") << "{\"customers\":2,\"customers.directory\":1}" << false;
        QTest::addRow("customers full, sales view-only") << "{\"customers\":2,\"pos.checkout\":1}" << true;
    }
    void allowedWithTheRight()
    {
        QFETCH(QString, permissions);
        QFETCH(bool, allowed);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        StaffRole role;
        role.id = QStringLiteral("r-mixed");
        role.tenant_id = kTenant;
        role.name = QStringLiteral("Mixed");
        role.permissions_json = permissions;
        QVERIFY(fresh->saveRole(role, false));
        fresh->setActiveRoleOverride(role.id);

        Customer c;
        c.id = QStringLiteral("c-1");
        c.tenant_id = kTenant;
        c.name = QStringLiteral("Amani");
        c.phone = QStringLiteral("0712000001");
        QString error;
        QCOMPARE(fresh->saveCustomer(c, false, &error), allowed);
        QCOMPARE(fresh->listCustomers(kTenant).size(), std::size_t(allowed ? 1 : 0));
        if (!allowed)
            QCOMPARE(error, QStringLiteral("Your current role can view customer accounts, but cannot add or edit "
                                           "records."));
    }

    // A caller acting for someone else (a LAN request, a sync run) names that
    // operator's rights; the signed-in owner's rights return afterwards.
    void actingForAnotherOperator()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        Customer c;
        c.id = QStringLiteral("c-1");
        c.tenant_id = kTenant;
        c.name = QStringLiteral("Amani");
        QString error;
        fresh->actAs(uniformPermissionMap(ViewOnly));
        QVERIFY(!fresh->saveCustomer(c, false, &error));
        QCOMPARE(fresh->listCustomers(kTenant).size(), std::size_t(0));
        fresh->actAsSignedInOperator();
        QVERIFY2(fresh->saveCustomer(c, false, &error), qPrintable(error));
        QCOMPARE(fresh->listCustomers(kTenant).size(), std::size_t(1));
    }

    // A role switch takes effect on the next write, without reopening.
    void roleSwitchTakesEffectAtOnce()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        Customer c;
        c.id = QStringLiteral("c-1");
        c.tenant_id = kTenant;
        c.name = QStringLiteral("Amani");
        QVERIFY(fresh->saveCustomer(c, false));
        becomeRole(*fresh, ViewOnly);
        c.name = QStringLiteral("Amani Wanjiru");
        QVERIFY(!fresh->saveCustomer(c, false));
        fresh->setActiveRoleOverride(QString());
        QVERIFY(fresh->saveCustomer(c, false));
        QCOMPARE(fresh->listCustomers(kTenant).at(0).name, QStringLiteral("Amani Wanjiru"));
    }
};

QTEST_GUILESS_MAIN(WriteGuardsTest)
#include "tst_writeguards.moc"
