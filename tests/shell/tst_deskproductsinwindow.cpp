// A desk's product list in the window the program builds: the desk opened
// from the industry hub lists the business's active products by name, each
// with its id, and stays searchable as typed; a product imported while the
// desk is open comes into the list without the desk being opened again, the
// product picked before it stays picked, and the list is as wide as its
// longest name.
#include "DeskFromHub.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "platform/business/BusinessTypes.h"
#include "records/Products.h"

#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Seeds three active products and an inactive one, opens the desk from the hub and feeds a one-row
// import into the vault while the desk is up. The imported row has no id of its own, so the test
// finds the new entry by name, takes the id from it and looks that id up in the catalogue
// snapshot. It waits twice, first for the import's end callback and then for the combo to grow,
// because the end of the import does not by itself show that the list has caught up.
const QString kDesk = QStringLiteral("supplier_rfq_matrix");

// Only builds the record; the caller saves it. The sku is the id in capitals, "p-nails" giving
// "P-NAILS", so no seeded product shares the import's "NEW-1".
InventoryItem product(const QString &id, const QString &name, bool active = true)
{
    InventoryItem item;
    item.id = id;
    item.tenant_id = QStringLiteral("acme");
    item.sku = id.toUpper();
    item.name = name;
    item.unit_price = 100;
    item.is_active = active;
    return item;
}


// Builds a job that delivers a single row. The test keeps its own shared pointer, so it can read
// imported and error once the job has ended.
std::shared_ptr<CatalogueImportJob> importOf(const QString &sku, const QString &name)
{
    CatalogueImportRow row;
    row.item.sku = sku;
    row.item.name = name;
    row.item.unit_price = 75;
    // Names the three values set on the item above; a value added to the row needs its flag here
    // as well.
    row.fields = ImportItemField::Sku | ImportItemField::Name | ImportItemField::Price;
    auto job = std::make_shared<CatalogueImportJob>();
    job->tenantId = QStringLiteral("acme");
    job->fileName = QStringLiteral("list.csv");
    // Matches the one row the source below hands over.
    job->total = 1;
    // The row is captured by value because the lambda is called after this function has returned.
    // What take answers is passed straight back, and the error string stays unused as this source
    // has no failure of its own to report.
    job->rows = [row](const CatalogueBatchTake &take, QString *) {
        std::vector<CatalogueImportRow> batch{row};
        return take(batch);
    };
    return job;
}

} // namespace

// Each data row gets its own vault, cloud and window, so a product imported in one row is not
// there in the next.
class TestDeskProductsInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    VaultDatabase *vault() const { return m_fresh->get(); }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        const QString started = startHubBusiness(*m_fresh);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        QVERIFY(vault()->saveInventoryItem(product(QStringLiteral("p-cement"), QStringLiteral("Cement 50kg")), false));
        QVERIFY(vault()->saveInventoryItem(product(QStringLiteral("p-nails"), QStringLiteral("Nails 4in")), false));
        // Inactive, with a name that would sort first: if the desk did not leave it out, it would
        // stand at index 0 ahead of the cement.
        QVERIFY(vault()->saveInventoryItem(
            product(QStringLiteral("p-old"), QStringLiteral("Asbestos sheet"), false), false));
        QVERIFY(vault()->saveInventoryItem(product(QStringLiteral("p-wire"), QStringLiteral("Wire mesh")), false));
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = showHubWindow(vault(), *m_cloud);
        QVERIFY(m_window);
    }
    void cleanup()
    {
        // The window goes first and the vault last, the reverse of how init() built them.
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void anImportedProductComesIntoAnOpenDesk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("after");
        // The new product's entry ends at "=" because its id is not known until the import has
        // run; the test fills it in.
        QTest::addRow("first by name")
            << QStringLiteral("Bricks red")
            << QStringList{"Bricks red=", "Cement 50kg=p-cement", "Nails 4in=p-nails", "Wire mesh=p-wire"};
        QTest::addRow("between two")
            << QStringLiteral("Iron sheets gauge 30 prepainted, extra long")
            << QStringList{"Cement 50kg=p-cement", "Iron sheets gauge 30 prepainted, extra long=", "Nails 4in=p-nails",
                           "Wire mesh=p-wire"};
        QTest::addRow("last by name")
            << QStringLiteral("Zinc nails")
            << QStringList{"Cement 50kg=p-cement", "Nails 4in=p-nails", "Wire mesh=p-wire", "Zinc nails="};
    }
    void anImportedProductComesIntoAnOpenDesk()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, after);
        const DeskSpec *spec = deskNamed(kDesk);
        QVERIFY(spec);
        const QString failure = driveDeskFromHub(m_window.get(), *spec, [&](DeskDialog *desk) -> QString {
            auto *combo = qobject_cast<QComboBox *>(desk->input(QStringLiteral("item")));
            if (!combo) return QStringLiteral("no product list");
            // Three of the four products saved in init(): the inactive one is missing.
            const QStringList listed{"Cement 50kg=p-cement", "Nails 4in=p-nails", "Wire mesh=p-wire"};
            if (entriesOf(combo) != listed) return QStringLiteral("listed: ") + entriesOf(combo).join(u", ");
            // Searchable as typed: the completer offers the product named.
            if (!combo->completer()) return QStringLiteral("the list cannot be searched");
            combo->completer()->setCompletionPrefix(QStringLiteral("wir"));
            if (combo->completer()->currentCompletion() != QLatin1String("Wire mesh"))
                return QStringLiteral("typing \"wir\" offered ") + combo->completer()->currentCompletion();
            // The operator picks the nails, then a product is imported.
            combo->setCurrentIndex(combo->findText(QStringLiteral("Nails 4in")));
            auto job = importOf(QStringLiteral("NEW-1"), name);
            bool ended = false;
            // A refusal to start is told apart from a failed import: false here means the callback
            // is not waited for.
            if (!vault()->importInventoryStreamLater(job, [&ended] { ended = true; }))
                return QStringLiteral("the import did not start: ") + job->error;
            // The callback says only that the job is over, so imported is checked separately
            // afterwards.
            if (!QTest::qWaitFor([&] { return ended; }, 60000)) return QStringLiteral("the import did not end");
            if (!job->imported) return QStringLiteral("not imported: ") + job->error;
            // Three listed products and the new one make four, the size of the expected list.
            QTest::qWaitFor([&] { return combo->count() == int(after.size()); }, 5000);
            // The new product's entry carries the id the import gave it.
            QStringList expected = after;
            const int at = combo->findText(name);
            // findText gives -1 for a missing name, which must not be used to index expected.
            if (at < 0) return QStringLiteral("the imported product is not listed: ") + entriesOf(combo).join(u", ");
            // Completes the entry at the place where the box shows the product. Were "Bricks red"
            // listed last instead of first, the id would be added to "Wire mesh=p-wire" and the
            // comparison would fail.
            expected[at] += combo->itemData(at).toString();
            if (entriesOf(combo) != expected) return QStringLiteral("listed after: ") + entriesOf(combo).join(u", ");
            const auto copy = vault()->catalogueSnapshot(QStringLiteral("acme"));
            // The expected id came from the box itself, so the comparison above cannot prove it
            // right; finding it in the catalogue does.
            if (!copy->byId.contains(combo->itemData(at).toString()))
                return QStringLiteral("the entry's id is no product's");
            // Checked by id because the index may shift: in the first two rows the nails go from
            // index 1 to 2, in the last they stay at 1.
            if (combo->currentData().toString() != QLatin1String("p-nails"))
                return QStringLiteral("the pick moved to ") + combo->currentText();
            // Wide enough for the longest name beside the arrow.
            const int text = QFontMetrics(combo->font()).horizontalAdvance(name);
            if (combo->minimumWidth() < text) return QStringLiteral("narrower than its longest name");
            return QString();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

// A second test program with its own main(), so it shares no state with the parties test.
QTEST_MAIN(TestDeskProductsInWindow)
#include "tst_deskproductsinwindow.moc"
