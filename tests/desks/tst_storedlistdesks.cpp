// Desks whose records come from a list loader of the data layer (recurring
// billing, promotions, maintenance contracts), however long the list: a
// record far down it shows its own reference, client and figures, is found by
// a search, and its row's action, run on a row never drawn, acts on that
// record alone in the vault. The promotions list shows its rules oldest first,
// the reverse of the order they are stored in.
#include "DeskFixture.h"

#include "data/store/CollectionStore.h"
#include "records/Documents.h"
#include "records/Plans.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "vault/WriteScope.h"

#include <QJsonArray>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The n-th record as stored (newest first: its number counts down).
QString referenceOf(const QString &desk, int n, int count)
{
    const QString number = QStringLiteral("%1").arg(count - n, 4, 10, QLatin1Char('0'));
    if (desk == QLatin1String("recurring_invoices")) return QStringLiteral("RI-") + number;
    if (desk == QLatin1String("promotions_studio")) return QStringLiteral("PROMO") + number;
    return QStringLiteral("AMC-") + number;
}

// The stored record a row of the desk shows.
int storedAt(const QString &desk, int row, int count)
{
    return desk == QLatin1String("promotions_studio") ? count - 1 - row : row;
}

QJsonObject recordOf(const QString &desk, int n, int count, const QString &tenant)
{
    const QString id = QStringLiteral("rec-%1").arg(n);
    if (desk == QLatin1String("recurring_invoices")) {
        RecurringSchedule s;
        s.id = id;
        s.tenant_id = tenant;
        s.schedule_number = referenceOf(desk, n, count);
        s.customer_name = QStringLiteral("Client %1").arg(n);
        s.next_run_date = QStringLiteral("2026-04-01");
        DocumentLineItem line;
        line.name = QStringLiteral("Retainer %1").arg(n);
        line.unit_price = 100 + n % 800;
        line.tax_rate = 0;
        s.items = {line};
        return s.toJson();
    }
    if (desk == QLatin1String("promotions_studio")) {
        PromoVoucherRule r;
        r.id = id;
        r.tenant_id = tenant;
        r.code = referenceOf(desk, n, count);
        r.title = QStringLiteral("Promotion %1").arg(n);
        r.rule_type = QStringLiteral("percent_code");
        r.value = 5 + n % 20;
        return r.toJson();
    }
    AmcServiceContract c;
    c.id = id;
    c.tenant_id = tenant;
    c.contract_number = referenceOf(desk, n, count);
    c.client_name = QStringLiteral("Client %1").arg(n);
    c.covered_equipment = QStringLiteral("Chiller %1").arg(n);
    c.preventive_visits_per_year = 4;
    c.next_service_due_date = QStringLiteral("2026-06-01");
    return c.toJson();
}

// What the row of the n-th record shows in its second and third columns.
QStringList cellsOf(const QString &desk, int n)
{
    if (desk == QLatin1String("recurring_invoices"))
        return {QStringLiteral("Client %1").arg(n), QStringLiteral("Retainer %1").arg(n)};
    if (desk == QLatin1String("promotions_studio"))
        return {QStringLiteral("Promotion %1 (Promo Code (% Off))").arg(n),
                QStringLiteral("-%1%").arg(QString::number(5 + n % 20, 'f', 1))};
    return {QStringLiteral("Client %1 (4h SLA)\nChiller %1").arg(n), QStringLiteral("KES 0")};
}

bool storeRecords(DeskFixture &f, const QString &desk, const char *prefix, int count)
{
    const QString tenant = f.vault()->currentTenantId();
    QJsonArray items;
    for (int n = 0; n < count; ++n)
        items.append(recordOf(desk, n, count, tenant));
    WriteScope scope(*f.vault());
    if (!scope.began()) return false;
    CollectionStore &store = f.vault()->collectionStore();
    const ScopedCollection loaded = store.readCollectionList(scope, prefix, tenant, "records");
    return store.writeCollectionList(scope, loaded, items) && scope.commit();
}

// The ids the vault holds, and for a maintenance contract its visits, by record.
QStringList storedIds(const DeskFixture &f, const QString &desk, QList<int> *visits)
{
    const QString tenant = f.vault()->currentTenantId();
    QStringList ids;
    if (desk == QLatin1String("recurring_invoices")) {
        for (const RecurringSchedule &s : f.vault()->loadRecurringSchedules(tenant))
            ids << s.id;
    } else if (desk == QLatin1String("promotions_studio")) {
        for (const PromoVoucherRule &r : f.vault()->loadPromoVoucherRules(tenant))
            ids << r.id;
    } else {
        for (const AmcServiceContract &c : f.vault()->loadAmcServiceContracts(tenant)) {
            ids << c.id;
            *visits << c.visits_completed;
        }
    }
    return ids;
}

} // namespace

class TestStoredListDesks : public QObject {
    Q_OBJECT

private slots:
    void everyRecordReached_data();
    void everyRecordReached();
};

void TestStoredListDesks::everyRecordReached_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("prefix"); // where the desk's loader keeps its list
    QTest::addColumn<int>("count");      // records stored
    QTest::addColumn<QString>("reach");  // how the operator comes to the record
    QTest::addColumn<int>("row");        // the record, by its row in the list
    const QList<std::pair<const char *, const char *>> desks{
        {"recurring_invoices", "recurring_schedules_"},
        {"promotions_studio", "promo_voucher_rules_"},
        {"amc_service_contracts", "amc_service_contracts_"}};
    for (const auto &[desk, prefix] : desks) {
        QTest::addRow("%s: a few, each read", desk) << desk << prefix << 4 << "read every row" << -1;
        QTest::addRow("%s: hundreds, each read", desk) << desk << prefix << 300 << "read every row" << -1;
        QTest::addRow("%s: a search far below", desk) << desk << prefix << 300 << "search" << 277;
        QTest::addRow("%s: run on a row never drawn", desk) << desk << prefix << 300 << "run" << 288;
        QTest::addRow("%s: a few, run on the last", desk) << desk << prefix << 4 << "run" << 3;
    }
}

void TestStoredListDesks::everyRecordReached()
{
    QFETCH(QString, desk);
    QFETCH(QString, prefix);
    QFETCH(int, count);
    QFETCH(QString, reach);
    QFETCH(int, row);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(storeRecords(f, desk, qPrintable(prefix), count));
    QVERIFY(f.open(desk));
    QCOMPARE(f.rows(), count);
    QTableView *table = f.dialog()->table();
    DeskTableModel *model = f.dialog()->model();
    // The row `at` of the list as shown: the reference, the two cells after
    // it and the row's button, those of the n-th stored record.
    const auto shows = [&](int at, int n) -> QString {
        const QString where = QStringLiteral("row %1 (record %2): ").arg(at).arg(n);
        if (f.cell(at, 0) != referenceOf(desk, n, count)) return where + f.cell(at, 0);
        const QStringList cells = cellsOf(desk, n);
        for (int column = 1; column <= 2; ++column)
            if (!f.cell(at, column).startsWith(cells[column - 1]))
                return where + f.cell(at, column) + QStringLiteral(" for ") + cells[column - 1];
        if (!model->index(at, model->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt())
            return where + QStringLiteral("no button");
        return {};
    };
    const auto inView = [&](int at) {
        const QRect rect = table->visualRect(model->index(at, 0));
        return rect.isValid() && table->viewport()->rect().intersects(rect);
    };

    if (reach == QLatin1String("read every row")) {
        for (int at = count - 1; at >= 0; --at) {
            const QString fault = shows(at, storedAt(desk, at, count));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    } else if (reach == QLatin1String("search")) {
        const int n = storedAt(desk, row, count);
        QTest::keyClicks(f.dialog()->searchField(), referenceOf(desk, n, count).toLower());
        QCOMPARE(f.rows(), 1);
        QString fault = shows(0, n);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        f.dialog()->searchField()->clear();
        QCOMPARE(f.rows(), count);
        fault = shows(row, n);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    } else {
        // Not scrolled to, so never drawn: the desk runs it all the same.
        QVERIFY(count <= 5 || !inView(row));
        const int n = storedAt(desk, row, count);
        const QString target = QStringLiteral("rec-%1").arg(n);
        f.answers.answer = answerWith(nullptr);
        const DeskReply reply = f.dialog()->runRowAction(row, 0);
        QVERIFY2(reply.ok, qPrintable(reply.message));
        // The toast names the record the action was run on.
        const QStringList toast = deskToast(f.dialog());
        QVERIFY2(toast.value(0).endsWith(QStringLiteral(" — ") + referenceOf(desk, n, count)),
                 qPrintable(toast.join(QLatin1Char(' '))));
        QList<int> visits;
        const QStringList ids = storedIds(f, desk, &visits);
        if (desk == QLatin1String("amc_service_contracts")) {
            // The visit is logged on that contract alone, and its row shows it.
            QCOMPARE(ids.size(), count);
            for (int i = 0; i < ids.size(); ++i)
                QCOMPARE(visits[i], ids[i] == target ? 1 : 0);
            QCOMPARE(f.rows(), count);
            QCOMPARE(f.cell(row, 3), QStringLiteral("1 / 4 completed"));
            QCOMPARE(f.cell(row - 1, 3), QStringLiteral("0 / 4 completed"));
            const QString fault = shows(row, n);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        } else {
            // That record alone is gone; the row now shows the one after it.
            QCOMPARE(ids.size(), count - 1);
            QVERIFY(!ids.contains(target));
            for (int i = 0; i < count; ++i)
                if (i != n) QVERIFY(ids.contains(QStringLiteral("rec-%1").arg(i)));
            QCOMPARE(f.rows(), count - 1);
            if (row < count - 1) {
                const int next = storedAt(desk, row + 1, count);
                QCOMPARE(f.cell(row, 0), referenceOf(desk, next, count));
            }
            QCOMPARE(f.cell(row - 1, 0), referenceOf(desk, storedAt(desk, row - 1, count), count));
        }
    }
}

QTEST_MAIN(TestStoredListDesks)
#include "tst_storedlistdesks.moc"
