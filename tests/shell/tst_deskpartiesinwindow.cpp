// A desk's list of customers or suppliers in the window the program builds:
// the desk opened from the industry hub lists the business's customers (or
// suppliers) by name, each with its id; one saved while the desk is open
// comes into the list in its place without the desk being opened again,
// what the operator typed or picked stays, and the box is as wide as its
// longest name. Two desks open one after the other show the same list.
#include "DeskFromHub.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"

#include "data/VaultDatabase.h"
#include "platform/business/BusinessTypes.h"
#include "records/Parties.h"

#include <QComboBox>
#include <QCompleter>
#include <QFontMetrics>
#include <QLineEdit>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

// Opens a desk through the hub window over a fresh vault, saves one more party while the desk is
// up, and compares the desk's combo boxes with the list expected. init() seeds two customers and
// two suppliers before it builds the window, so a data row starts from two entries and waits for a
// third. The checks run in a lambda handed to driveDeskFromHub and report by string: the first one
// that fails returns its text, an empty string means all passed, and QVERIFY2 prints the result
// once the drive is over.
class TestDeskPartiesInWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // The window is built on the cloud and the cloud on the vault, so they are declared in that
    // order: members are destroyed last to first.
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;

    // Borrowed from m_fresh, which owns it: usable only between init() and cleanup().
    VaultDatabase *vault() const { return m_fresh->get(); }

    // Saves under "acme", the same tenant customersOnFile() reads; under another one the new
    // customer would not be counted there.
    bool saveCustomer(const QString &id, const QString &name)
    {
        Customer c;
        c.id = id;
        c.tenant_id = QStringLiteral("acme");
        c.name = name;
        return vault()->saveCustomer(c, false);
    }
    bool saveSupplier(const QString &id, const QString &name)
    {
        Vendor v;
        v.id = id;
        v.tenant_id = QStringLiteral("acme");
        v.name = name;
        return vault()->saveVendor(v, false);
    }
    // The vault's own list of customers, as "name=id".
    QStringList customersOnFile()
    {
        QStringList entries;
        // The vault's order is kept, so comparing this with a combo's entries checks the order as
        // well as the names and ids.
        for (const Customer &c : vault()->listCustomers(QStringLiteral("acme"))) entries << c.name + QLatin1Char('=') + c.id;
        return entries;
    }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        // An empty string means the business started; otherwise it holds the reason, which
        // QVERIFY2 prints.
        const QString started = startHubBusiness(*m_fresh);
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Kamau is saved ahead of Baraka, so the order of saving differs from the order by name.
        QVERIFY(saveCustomer(QStringLiteral("c-kamau"), QStringLiteral("Kamau Stores")));
        QVERIFY(saveCustomer(QStringLiteral("c-baraka"), QStringLiteral("Baraka Ltd")));
        QVERIFY(saveSupplier(QStringLiteral("v-depot"), QStringLiteral("Depot Wholesale")));
        QVERIFY(saveSupplier(QStringLiteral("v-mombasa"), QStringLiteral("Mombasa Importers")));
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = showHubWindow(vault(), *m_cloud);
        QVERIFY(m_window);
    }
    void cleanup()
    {
        // Takes down the users before what they use: window, then cloud, then vault.
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void aCustomerSavedComesIntoAnOpenDesk_data()
    {
        QTest::addColumn<QString>("name");
        // Sorts ahead of both seeded customers, while the long name below sorts after them and is
        // the one that forces the box to grow.
        QTest::addRow("a short name") << QStringLiteral("Amina & Sons");
        QTest::addRow("the longest name")
            << QStringLiteral("Savannah Commercial Towers Holdings & Property Management Ltd");
    }
    void aCustomerSavedComesIntoAnOpenDesk()
    {
        QFETCH(QString, name);
        const DeskSpec *spec = deskNamed(QStringLiteral("project_contracts"));
        QVERIFY(spec);
        const QString failure = driveDeskFromHub(m_window.get(), *spec, [&](DeskDialog *desk) -> QString {
            auto *combo = qobject_cast<QComboBox *>(desk->input(QStringLiteral("client")));
            if (!combo) return QStringLiteral("no client list");
            // Compared with the vault's own list rather than a fixed one, so the desk has to agree
            // with the vault on order too.
            if (entriesOf(combo) != customersOnFile()) return QStringLiteral("listed: ") + entriesOf(combo).join(u", ");
            // A client not on file is typed in: nothing is picked for the operator.
            if (!combo->currentText().isEmpty()) return QStringLiteral("opened with ") + combo->currentText();
            if (!combo->completer()) return QStringLiteral("the list cannot be searched");
            // The prefix is lower case and the name is not, so the completer has to ignore case to
            // offer Kamau Stores.
            combo->completer()->setCompletionPrefix(QStringLiteral("kam"));
            if (combo->completer()->currentCompletion() != QLatin1String("Kamau Stores"))
                return QStringLiteral("typing \"kam\" offered ") + combo->completer()->currentCompletion();
            // Sets the text without picking an entry. It matches no customer, so a refill that
            // cleared the box or chose an entry would lose it, which the check after the save
            // looks for.
            combo->lineEdit()->setText(QStringLiteral("Walk-in client"));
            if (!saveCustomer(QStringLiteral("c-new"), name)) return QStringLiteral("the customer was not saved");
            // Runs the event loop so the desk can take up the save: two seeded customers and the
            // new one make three. The result is not tested here, because after a timeout the
            // checks below say what was listed instead.
            QTest::qWaitFor([&] { return combo->count() == 3; }, 5000);
            const QStringList onFile = customersOnFile();
            // Without this count, a vault and a box that both still held two customers would
            // compare as equal.
            if (onFile.size() != 3) return QStringLiteral("the vault lists ") + onFile.join(u", ");
            if (entriesOf(combo) != onFile) return QStringLiteral("listed after: ") + entriesOf(combo).join(u", ");
            if (combo->currentText() != QLatin1String("Walk-in client"))
                return QStringLiteral("the typed client became ") + combo->currentText();
            // The bare text width in the box's own font. It is a lower bound, since the frame and
            // the arrow need room besides.
            const int text = QFontMetrics(combo->font()).horizontalAdvance(name);
            if (combo->minimumWidth() < text) return QStringLiteral("narrower than its longest name");
            shootDesk(desk, QStringLiteral("desk-customers-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
            return QString();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void aSupplierSavedComesIntoAnOpenDesk_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("after");
        // The expected lists are written out, not read from the vault, so they pin the order by
        // name independently. The three rows put the new supplier at index 0, 1 and 2.
        QTest::addRow("first by name") << QStringLiteral("Acacia Traders")
                                       << QStringList{"Acacia Traders=v-new", "Depot Wholesale=v-depot",
                                                      "Mombasa Importers=v-mombasa"};
        QTest::addRow("between two") << QStringLiteral("Kisumu Lake Distributors")
                                     << QStringList{"Depot Wholesale=v-depot", "Kisumu Lake Distributors=v-new",
                                                    "Mombasa Importers=v-mombasa"};
        QTest::addRow("last by name") << QStringLiteral("Zanzibar Spice Co")
                                      << QStringList{"Depot Wholesale=v-depot", "Mombasa Importers=v-mombasa",
                                                     "Zanzibar Spice Co=v-new"};
    }
    void aSupplierSavedComesIntoAnOpenDesk()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, after);
        const DeskSpec *spec = deskNamed(QStringLiteral("supplier_rfq_matrix"));
        QVERIFY(spec);
        const QString failure = driveDeskFromHub(m_window.get(), *spec, [&](DeskDialog *desk) -> QString {
            // Three bids side by side, each over the same suppliers, each at its own pick.
            QComboBox *bids[3] = {};
            for (int i = 0; i < 3; ++i) {
                // Input names count from 1: i = 0 reads "vendor1" and i = 2 reads "vendor3".
                bids[i] = qobject_cast<QComboBox *>(desk->input(QStringLiteral("vendor%1").arg(i + 1)));
                if (!bids[i]) return QStringLiteral("no list for bid %1").arg(i + 1);
                const QStringList listed{"Depot Wholesale=v-depot", "Mombasa Importers=v-mombasa"};
                if (entriesOf(bids[i]) != listed) return QStringLiteral("bid %1 lists: ").arg(i + 1) + entriesOf(bids[i]).join(u", ");
            }
            if (bids[0]->currentText() != QLatin1String("Depot Wholesale") ||
                bids[1]->currentText() != QLatin1String("Mombasa Importers"))
                return QStringLiteral("the bids opened at ") + bids[0]->currentText() + QStringLiteral(" / ") +
                       bids[1]->currentText();
            // Moves the first bid off the supplier it opened at, so a refill that fell back to the
            // opening pick would show as v-depot.
            bids[0]->setCurrentIndex(bids[0]->findText(QStringLiteral("Mombasa Importers")));
            if (!saveSupplier(QStringLiteral("v-new"), name)) return QStringLiteral("the supplier was not saved");
            // Waits on the last bid only; the loop below then holds all three to the same list.
            QTest::qWaitFor([&] { return bids[2]->count() == 3; }, 5000);
            for (int i = 0; i < 3; ++i)
                if (entriesOf(bids[i]) != after)
                    return QStringLiteral("bid %1 lists after: ").arg(i + 1) + entriesOf(bids[i]).join(u", ");
            // The bid's pick stays with the supplier picked, wherever it now stands.
            if (bids[0]->currentData().toString() != QLatin1String("v-mombasa"))
                return QStringLiteral("the first bid moved to ") + bids[0]->currentText();
            // Nobody touched this bid, yet its opening pick must follow the supplier too. In the
            // "between two" row Mombasa goes from index 1 to 2, so a box that merely kept index 1
            // would now read v-new.
            if (bids[1]->currentData().toString() != QLatin1String("v-mombasa"))
                return QStringLiteral("the second bid moved to ") + bids[1]->currentText();
            // What the bid saves: the id of the supplier picked.
            const auto declared = std::find_if(spec->inputs.begin(), spec->inputs.end(),
                                               [](const DeskInput &in) { return in.name == QLatin1String("vendor1"); });
            // The end iterator must not be dereferenced, so this comes before *declared is used.
            if (declared == spec->inputs.end()) return QStringLiteral("no first bid declared");
            // Read through the input's declaration, not from the box directly, to show that the
            // desk's value is the id and not the name on display.
            const QVariant picked = deskInputValue(*declared, bids[0]);
            if (picked.toString() != QLatin1String("v-mombasa")) return QStringLiteral("the bid reads ") + picked.toString();
            const int text = QFontMetrics(bids[2]->font()).horizontalAdvance(name);
            if (bids[2]->minimumWidth() < text) return QStringLiteral("narrower than its longest name");
            shootDesk(desk, QStringLiteral("desk-suppliers-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
            return QString();
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

// Supplies main(), which runs init() and cleanup() around each data row. The .moc include is
// needed because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestDeskPartiesInWindow)
#include "tst_deskpartiesinwindow.moc"
