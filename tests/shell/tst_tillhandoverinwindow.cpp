// A cart belongs to the operator who rang it, in the window as the program
// builds it: the owner rings a cart and signs out, switches to a cashier, or
// leaves the program with it; the cashier who takes the till finds it empty,
// and the owner's cart waits in the recall list under the owner's name,
// never posted as the cashier's. A cart the customer has already paid for
// goes only on the cashier's word, with its payment.
#include "FreshVault.h"
#include "ModalScript.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"

#include "data/VaultDatabase.h"
#include "data/staff/StaffPinHash.h"
#include "pages/pos/PosPage.h"
#include "records/Documents.h"
#include "services/hardware/HardwareManager.h"
#include "shell/SessionLoop.h"
#include "shell/auth/SessionStart.h"
#include "shell/mainwindow/MainWindow.h"
#include "vault/BusinessScope.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenuBar>
#include <QMessageBox>
#include <QTableWidget>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr char kBread[] = "6001234500017";

// The answer a person gives to the till's "Customer Has Already Paid" question.
ModalScript::Step answerPaidQuestion(QMessageBox::StandardButton answer, QString *seen)
{
    return [answer, seen](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        *seen = box->windowTitle() + QLatin1Char('|') + box->text();
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    };
}

} // namespace

class TestTillHandOverInWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    // Every session's window is the program's own, on this computer only.
    SessionWindowsForTests m_local;
    StaffMember m_cashier;
    QString m_tenant;

    VaultDatabase *vault() const { return m_fresh->get(); }
    static PosPage *till(QWidget *window)
    {
        auto *main = qobject_cast<MainWindow *>(window);
        return main ? qobject_cast<PosPage *>(main->page(QStringLiteral("pos"))) : nullptr;
    }
    // The owner's cart: two loaves for a named customer, rung in the till.
    static void ringCart(QWidget *window)
    {
        auto *main = qobject_cast<MainWindow *>(window);
        QVERIFY(main);
        main->navigateTo(QStringLiteral("pos"));
        PosPage *page = till(window);
        QVERIFY(page);
        QVERIFY(page->handleScannedCode(QLatin1String(kBread)));
        QVERIFY(page->handleScannedCode(QLatin1String(kBread)));
        QLineEdit *name = nullptr;
        for (QLineEdit *e : page->findChildren<QLineEdit *>())
            if (e->property("tillPart").toString() == QLatin1String("customerName")) name = e;
        QVERIFY(name);
        QTest::keyClicks(name, QStringLiteral("Mama Njeri"));
        QCOMPARE(page->cartLines().size(), std::size_t(1));
    }
    // The owner's cart in the draft, as a sale whose save failed leaves it:
    // paid by M-Pesa, not stored.
    void storePaidDraft()
    {
        const QJsonObject draft{
            {QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("item_id"), QStringLiteral("p-bread")}, {QStringLiteral("qty"), 2}}}},
            {QStringLiteral("customer_name"), QStringLiteral("Mama Njeri")},
            {QStringLiteral("customer_phone"), QStringLiteral("0712345678")},
            {QStringLiteral("payment_method"), QStringLiteral("M-Pesa Manual")},
            {QStringLiteral("operator_key"), QStringLiteral("user:u-owner")},
            {QStringLiteral("operator_name"), QStringLiteral("Grace Wanjiku")},
            {QStringLiteral("confirmed_payment"),
             QJsonObject{{QStringLiteral("method"), QStringLiteral("M-Pesa Manual")},
                         {QStringLiteral("reference"), QStringLiteral("SJK84L92PQ")},
                         {QStringLiteral("mpesa_mode"), QStringLiteral("manual")},
                         {QStringLiteral("mpesa_phone"), QStringLiteral("254712345678")},
                         {QStringLiteral("amount"), 120},
                         {QStringLiteral("currency"), QStringLiteral("KES")}}}};
        QVERIFY(vault()->writeSecureValue(QStringLiteral("pos_cart_draft"),
                                          QString::fromUtf8(QJsonDocument(draft).toJson(QJsonDocument::Compact))));
    }
    // The till the cashier finds: empty, nothing sold, and the owner's cart
    // held under the owner's name.
    void checkHandedOver(QWidget *window, bool paid)
    {
        PosPage *page = till(window);
        QVERIFY(page);
        QVERIFY(page->cartLines().empty());
        QVERIFY(page->confirmedPayment().isEmpty());
        QCOMPARE(vault()->currentOperatorName(), m_cashier.name);
        const std::vector<ParkedCart> held = vault()->loadParkedCarts(m_tenant);
        QCOMPARE(held.size(), std::size_t(1));
        QCOMPARE(held.front().label, QStringLiteral("Grace Wanjiku · Mama Njeri"));
        QCOMPARE(held.front().customer_name, QStringLiteral("Mama Njeri"));
        QCOMPARE(held.front().grand_total, 120.0);
        const QJsonObject cart = QJsonDocument::fromJson(held.front().cart_json.toUtf8()).object();
        QCOMPARE(cart.value(QStringLiteral("operator_name")).toString(), QStringLiteral("Grace Wanjiku"));
        QCOMPARE(cart.value(QStringLiteral("confirmed_payment")).toObject().value(QStringLiteral("reference")).toString(),
                 paid ? QStringLiteral("SJK84L92PQ") : QString());
        QCOMPARE(cart.value(QStringLiteral("items")).toArray().size(), 1);
        // Nothing of it stays in the draft a next start would show.
        const QJsonObject draft =
            QJsonDocument::fromJson(vault()->readSecureValue(QStringLiteral("pos_cart_draft")).toUtf8()).object();
        QVERIFY(draft.value(QStringLiteral("items")).toArray().isEmpty());
        QVERIFY(vault()->listDocuments(m_tenant, QString()).empty());
        // The recall list names it for whoever looks.
        QPushButton *recall = nullptr;
        for (QPushButton *b : page->findChildren<QPushButton *>())
            if (b->property("tillPart").toString() == QLatin1String("recall")) recall = b;
        QVERIFY(recall);
        QCOMPARE(recall->text(), QStringLiteral(" Recall (1)"));
    }

    // The session loop of the program: the owner's window first; whoever
    // signs in after a sign-out is the cashier. *heldAtSignIn: the held carts
    // as the cashier signs in.
    std::unique_ptr<SessionLoop> ownerThenCashier(int *signIns = nullptr, std::size_t *heldAtSignIn = nullptr)
    {
        VaultDatabase *v = vault();
        auto loop = std::make_unique<SessionLoop>(v, m_cloud->api.get(), m_cloud->sync.get(), QString(),
                                                  [this, v, signIns, heldAtSignIn] {
            if (signIns) ++*signIns;
            if (heldAtSignIn) {
                // Signed out, the vault works in its default business: the
                // owner's business is looked into as another one.
                const AnotherBusiness owners(*v, m_tenant);
                *heldAtSignIn = v->loadParkedCarts(m_tenant).size();
            }
            startStaffSession(v, m_cashier, m_tenant);
            return true;
        });
        if (!loop->runSession()) return nullptr;
        return loop;
    }

private slots:
    void initTestCase()
    {
        setStaffPinHashCost({10, 8, 1});
        HardwareManager::setScanTargetsForTests(QDir::tempPath() + QStringLiteral("/no-devices"),
                                                {QHostAddress(QHostAddress::LocalHost)}, 9);
    }
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        seedBusiness(vault());
        m_tenant = vault()->currentTenantId();
        m_cashier = addStaff(vault(), QStringLiteral("m-brian"), QStringLiteral("Brian Otieno"),
                             QStringLiteral("cashier"), QStringLiteral("4321"), QStringLiteral("EMP-0007"));
        InventoryItem bread;
        bread.id = QStringLiteral("p-bread");
        bread.tenant_id = m_tenant;
        bread.name = QStringLiteral("Bread");
        bread.barcode = QLatin1String(kBread);
        bread.unit_price = 60;
        bread.stock_qty = 40;
        bread.tax_rate = 0;
        bread.is_taxable = false;
        QVERIFY(vault()->saveInventoryItem(bread, false));
        for (const char *key : {"service_url:release_api", "service_url:release_download"})
            vault()->writeSecureValue(QLatin1String(key), QStringLiteral("http://127.0.0.1:9/none"));
        m_cloud = std::make_unique<ProcessCloud>(vault());
    }
    void cleanup()
    {
        m_cloud.reset();
        m_fresh.reset();
    }

    // The owner's cart goes aside under the owner's name whichever way the
    // cashier comes to the till.
    void cartStaysWithItsOperator_data()
    {
        QTest::addColumn<QString>("handOver");
        QTest::addRow("signed out, the cashier signs in") << "sign-out";
        QTest::addRow("the user switched to the cashier") << "switch";
        QTest::addRow("the program ended, the cashier starts it") << "restart";
    }
    void cartStaysWithItsOperator()
    {
        QFETCH(QString, handOver);
        VaultDatabase *v = vault();
        int signIns = 0;
        std::size_t heldAtSignIn = 0;
        const auto loop = ownerThenCashier(&signIns, &heldAtSignIn);
        QVERIFY(loop);
        QPointer<QWidget> owners = loop->currentWindow();
        QVERIFY(QTest::qWaitForWindowExposed(owners));
        ringCart(owners);
        if (QTest::currentTestFailed()) return;

        if (handOver == QLatin1String("sign-out")) {
            QAction *signOut = menuAction(qobject_cast<QMainWindow *>(owners.data()), QStringLiteral("Sign Out"));
            QVERIFY(signOut);
            signOut->trigger();
            QTRY_VERIFY(owners.isNull());
            QCOMPARE(signIns, 1);
            QCOMPARE(heldAtSignIn, std::size_t(1));
        } else if (handOver == QLatin1String("switch")) {
            ModalScript script({switchUserTo(m_cashier.name, QStringLiteral("4321"))});
            QPushButton *switchUser = nullptr;
            for (QPushButton *b : owners->findChildren<QPushButton *>())
                if (b->toolTip() == QLatin1String("Switch Staff User or Sign Out")) switchUser = b;
            QVERIFY(switchUser);
            QTest::mouseClick(switchUser, Qt::LeftButton);
            QVERIFY(script.finished());
            QVERIFY(script.unexpected().isEmpty());
        } else {
            // The program ends with the cart in the till; the cashier signs in at the next start.
            delete owners.data();
            startStaffSession(v, m_cashier, m_tenant);
            QVERIFY(loop->runSession());
        }
        checkHandedOver(loop->currentWindow(), false);
    }

    // A paid cart leaves with its payment, and only on the cashier's word:
    // declined, the owner stays signed in with the cart; confirmed, the
    // cashier finds the till empty and the payment held with the cart.
    void paidCartSignsOutOnlyOnTheCashiersWord()
    {
        storePaidDraft();
        const auto loop = ownerThenCashier();
        QVERIFY(loop);
        QPointer<QWidget> owners = loop->currentWindow();
        QVERIFY(QTest::qWaitForWindowExposed(owners));
        QCOMPARE(till(owners)->confirmedPayment().reference, QStringLiteral("SJK84L92PQ"));
        QCOMPARE(till(owners)->cartLines().size(), std::size_t(1));
        QAction *signOut = menuAction(qobject_cast<QMainWindow *>(owners.data()), QStringLiteral("Sign Out"));
        QVERIFY(signOut);

        QString asked;
        {
            ModalScript script({answerPaidQuestion(QMessageBox::No, &asked)});
            signOut->trigger();
            QVERIFY(script.finished());
        }
        QCOMPARE(asked, QStringLiteral("Customer Has Already Paid|This customer has already paid KES 120.00 by M-Pesa "
                                       "Manual (SJK84L92PQ). Signing out holds the cart with its payment under Grace "
                                       "Wanjiku's name; the sale is stored only once the cart is recalled and "
                                       "completed. Sign out anyway?"));
        QTest::qWait(50);
        QVERIFY(owners);
        QCOMPARE(loop->currentWindow(), owners.data());
        QCOMPARE(till(owners)->cartLines().size(), std::size_t(1));
        QVERIFY(vault()->loadParkedCarts(m_tenant).empty());

        {
            ModalScript script({answerPaidQuestion(QMessageBox::Yes, &asked)});
            signOut->trigger();
            QVERIFY(script.finished());
        }
        QTRY_VERIFY(owners.isNull());
        checkHandedOver(loop->currentWindow(), true);
    }
};

QTEST_MAIN(TestTillHandOverInWindow)
#include "tst_tillhandoverinwindow.moc"
