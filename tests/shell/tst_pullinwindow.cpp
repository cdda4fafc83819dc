// A large pull in the window the program builds, against the local stand-in:
// another desk of the business has sent up a catalogue, the Cloud Sync button
// brings it down, and while its pages are written beside the window the
// cashier rings a loaf every 50 ms, cash and a typed M-Pesa code in turn:
// faster than the sales go up, so the cycle's push never empties the outbox,
// and the pull still comes.
// Every sale is stored with its own reference, none is refused or waits for
// the whole page, some go in while the page is part-written in the file, and
// the catalogue lands whole with the loaf's stock as sold. So too when the
// writer is let write for minutes on end in one transaction, a large flush
// at its commit: a sale waiting for the vault ends the writer's transaction
// at its next batch. And when the cashier takes a while over each payment:
// once its dialog is open the writer's transaction has ended, and neither
// the writer nor a fold of the log takes the file again before the sale.
#include "../pages/TillPageFixture.h"
#include "FreshVault.h"
#include "SqliteProbe.h"
#include "ApiCalls.h"
#include "SessionWindowKit.h"
#include "StandinOwners.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "data/sync/SyncApply.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/pos/PosPage.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/SyncEngine.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "vault/LogFolder.h"
#include "vault/WriteConnection.h"

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <algorithm>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr int kProducts = 30000;
constexpr int kSaleEveryMs = 50;
const QString kLoafCode = QStringLiteral("6001234500017");

QJsonObject productMutation(int i)
{
    const QString id = QStringLiteral("peer-item-%1").arg(i);
    return QJsonObject{
        {QStringLiteral("entity_type"), QStringLiteral("inventory_item")},
        {QStringLiteral("entity_id"), id},
        {QStringLiteral("local_uuid"), id},
        {QStringLiteral("operation"), QStringLiteral("update")},
        {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000Z")},
        {QStringLiteral("payload"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Hardware Item %1").arg(i)},
                     {QStringLiteral("sku"), QStringLiteral("HW-%1").arg(i, 6, 10, QLatin1Char('0'))},
                     {QStringLiteral("barcode"), QStringLiteral("6009%1").arg(i, 8, 10, QLatin1Char('0'))},
                     {QStringLiteral("unit_price"), 50.0 + i % 400},
                     {QStringLiteral("cost_price"), 30.0 + i % 300},
                     {QStringLiteral("stock_qty"), 40.0},
                     {QStringLiteral("tax_rate"), 16.0},
                     {QStringLiteral("unit"), QStringLiteral("pcs")}}}};
}

} // namespace

class TestPullInWindow : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;
    StandinOwner m_owner;
    ScriptedQuestions m_questions;
    int m_businesses = 0;

    VaultDatabase *vault() const { return m_fresh->get(); }
    SyncEngine *engine() const { return m_window->services()->syncEngine(); }
    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    QPushButton *tillButton(const QString &part) const
    {
        for (QPushButton *b : till()->findChildren<QPushButton *>())
            if (b->objectName() == part || b->property("tillPart").toString() == part) return b;
        return nullptr;
    }
    QPushButton *chip(const QString &method) const
    {
        for (QPushButton *b : till()->findChildren<QPushButton *>())
            if (b->property("payMethod").toString() == method) return b;
        return nullptr;
    }

    // The catalogue another desk of the business sends up, in the batches a
    // desk pushes.
    bool peerSendsTheCatalogue()
    {
        const QString token = loginStandinOwner(m_standin, m_owner);
        if (token.isEmpty()) return false;
        FreshVault<VaultDatabase> other;
        if (!other.open().isEmpty()) return false;
        m_standin.seedVault(other.get());
        other->setAuthToken(token);
        ApiClient client(other.get());
        client.setTransferTimeout(120000);
        client.setCallDeadline(300000);
        for (int from = 0; from < kProducts; from += 500) {
            QJsonArray batch;
            for (int i = from; i < std::min(kProducts, from + 500); ++i)
                batch.append(productMutation(i));
            const ApiResult r =
                apiPost(client, QStringLiteral("/sync/push"),
                        QJsonObject{{QStringLiteral("device_id"), QStringLiteral("desktop-back-office")},
                                    {QStringLiteral("mutations"), batch}},
                        120000);
            if (!r.response.ok) return false;
        }
        return true;
    }

private slots:
    void initTestCase() { QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError)); }

    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_standin.seedVault(vault());
        // A business of its own for each case, on the one stand-in.
        m_owner = signUpStandinOwner(m_standin, QStringLiteral("hardware.pull.%1@shop.example").arg(++m_businesses),
                                     QStringLiteral("Kamau Hardware"));
        QVERIFY(!m_owner.token.isEmpty());
        signInToStandinBusiness(vault(), m_owner, m_owner.token, QStringLiteral("Kamau Hardware"));
        vault()->writeSecureValue(QStringLiteral("first_launch_wizard_completed"), QStringLiteral("true"));
        InventoryItem loaf;
        loaf.id = QStringLiteral("p-loaf");
        loaf.tenant_id = m_owner.tenantId;
        loaf.name = QStringLiteral("White Loaf");
        loaf.barcode = kLoafCode;
        loaf.unit_price = 60;
        loaf.tax_rate = 0;
        loaf.is_taxable = false;
        loaf.stock_qty = 5000;
        QVERIFY(vault()->saveInventoryItem(loaf, false));

        // The program's cloud client and engine, the vault pointed at the stand-in.
        m_cloud = std::make_unique<ProcessCloud>(vault(), false);
        m_cloud->api->setTransferTimeout(120000);
        m_cloud->api->setCallDeadline(300000);
        m_window = openSessionWindow(vault(), *m_cloud);
        QVERIFY(m_window);
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(engine());
        QVERIFY(till());
        till()->setQuestions(&m_questions);
    }

    void cleanup()
    {
        if (m_window && engine()) QVERIFY(QTest::qWaitFor([this] { return !engine()->isBusy(); }, 60000));
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void salesGoOnWhileAPullIsWritten_data()
    {
        QTest::addColumn<bool>("longTransactions");
        QTest::addColumn<bool>("tendering"); // the cashier looks at the way before taking the money
        QTest::addRow("at the writer's own pace") << false << false;
        QTest::addRow("the writer given minutes a transaction") << true << false;
        QTest::addRow("the writer given minutes a transaction, the cashier tendering") << true << true;
    }

    void salesGoOnWhileAPullIsWritten()
    {
        QFETCH(bool, longTransactions);
        QFETCH(bool, tendering);
        if (longTransactions) {
            SyncApply *apply = SyncApply::of(*vault());
            QVERIFY(apply);
            apply->setBatchWritingMs(10 * 60 * 1000);
        }
        QVERIFY(peerSendsTheCatalogue());
        m_window->navigateTo(QStringLiteral("pos"));
        QPushButton *complete = tillButton(QStringLiteral("completeSale"));
        QVERIFY(complete);
        QVERIFY(chip(QStringLiteral("Cash")));
        QVERIFY(chip(QStringLiteral("M-Pesa Manual")));
        SqliteProbe file(vault()->databasePath());
        QVERIFY(file.isOpen());
        const auto pulledInFile = [&] {
            return file.column(QStringLiteral("SELECT count(*) FROM inventory_items WHERE id LIKE 'peer-item-%';"))
                .value(0)
                .toInt();
        };

        // The cashier's answers: cash tendered exactly, or the customer's
        // phone and the code from the SMS.
        QString code;
        QStringList problems;
        int tendered = 0;
        // With the payment open, the writer's transaction ends at its next
        // batch; while the cashier counts the money no writer takes the turn
        // again and no fold writes the file.
        const WriteTurn &turn = vaultWriteTurn(*vault());
        const LogFolder &folder = vaultLogFolder(*vault());
        const auto wayIsClear = [&] { return !turn.workerHolds() && !folder.folding(); };
        const auto lookAtTheWay = [&] {
            // A fold already on its way may end; none begins once the payment is open.
            const int folds = folder.foldsBegun();
            if (!QTest::qWaitFor(wayIsClear, 120000)) {
                problems << QStringLiteral("a writer kept the file with sale %1's payment open").arg(tendered + 1);
                return;
            }
            const int turns = turn.workerTurnsTaken();
            QTest::qWait(20);
            if (!wayIsClear() || turn.workerTurnsTaken() != turns || folder.foldsBegun() != folds)
                problems << QStringLiteral("a writer took the file while sale %1 was tendered").arg(tendered + 1);
            ++tendered;
        };
        m_questions.dialogs = [&, tendering](QDialog *d) {
            if (tendering) lookAtTheWay();
            if (auto *field = d->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"))) {
                field->setValue(1000);
                for (QPushButton *b : d->findChildren<QPushButton *>())
                    if (b->text().contains(QLatin1String("Complete Sale"))) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        break;
                    }
                return d->result();
            }
            auto *phone = d->findChild<QLineEdit *>(QStringLiteral("MpesaPhone"));
            auto *typed = d->findChild<QLineEdit *>(QStringLiteral("MpesaCode"));
            if (!phone || !typed) return int(QDialog::Rejected);
            QTest::keyClicks(phone, QStringLiteral("0712345678"));
            QTest::keyClicks(typed, code);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("PrimaryBtn")), Qt::LeftButton);
            return d->result();
        };

        int rung = 0;
        int refused = 0;
        int midPage = 0; // rung while some of the page, not all, was in the file
        QStringList codes;
        double latestMs = 0;
        QElapsedTimer clock;
        qint64 due = 0;
        bool pulling = false;
        bool ringing = false; // a sale under way: the cashier rings no other meanwhile
        QTimer cashier;
        cashier.setInterval(5);
        connect(&cashier, &QTimer::timeout, this, [&] {
            if (!pulling || ringing || refused > 0 || clock.elapsed() < due) return;
            ringing = true;
            const auto rang = qScopeGuard([&] { ringing = false; });
            latestMs = std::max(latestMs, double(clock.elapsed() - due));
            due += kSaleEveryMs;
            const int inFile = pulledInFile();
            if (!till()->handleScannedCode(kLoafCode)) {
                problems << QStringLiteral("the loaf did not scan at sale %1").arg(rung + 1);
                return;
            }
            const bool mpesa = rung % 2 == 1;
            if (mpesa) {
                code = QStringLiteral("QKP%1XZ").arg(rung, 4, 10, QLatin1Char('0'));
                codes << code;
            }
            QTest::mouseClick(chip(mpesa ? QStringLiteral("M-Pesa Manual") : QStringLiteral("Cash")), Qt::LeftButton);
            QTest::mouseClick(complete, Qt::LeftButton);
            ++rung;
            if (!till()->cartLines().empty())
                ++refused; // the cart stays: no more sales are rung
            else if (inFile > 0 && inFile < kProducts) {
                ++midPage;
            }
        });

        clock.start();
        cashier.start();
        pulling = true;
        QTest::mouseClick(m_window->findChild<QPushButton *>(QStringLiteral("CloudSyncButton")), Qt::LeftButton);
        const bool landed = QTest::qWaitFor([&] { return pulledInFile() == kProducts; }, 240000);
        pulling = false;
        cashier.stop();
        QVERIFY2(landed, qPrintable(QStringLiteral("%1 of %2 products pulled, %3 sales rung, the engine in state %4")
                                        .arg(pulledInFile())
                                        .arg(kProducts)
                                        .arg(rung)
                                        .arg(int(engine()->state()))));
        // The sales rung go up after the page.
        QVERIFY(QTest::qWaitFor([&] { return !engine()->isBusy(); }, 120000));
        m_questions.dialogs = nullptr;
        qInfo("%d sales rung during the pull, %d of them while the page was part-written; the latest %.0f ms late",
              rung, midPage, latestMs);

        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        QCOMPARE(refused, 0);
        QVERIFY2(midPage > 0, qPrintable(QStringLiteral("%1 sales, none while the page was written").arg(rung)));
        if (tendering) QCOMPARE(tendered, rung);
        QCOMPARE(engine()->state(), SyncEngine::Synced);
        // Every sale stored once, each M-Pesa sale with the code it was paid by.
        const std::vector<FinancialDocument> receipts =
            vault()->listDocuments(m_owner.tenantId, QStringLiteral("receipt"));
        QCOMPARE(int(receipts.size()), rung);
        QStringList stored;
        for (const FinancialDocument &r : receipts)
            if (r.payment_method.startsWith(QLatin1String("M-Pesa")))
                stored << QJsonDocument::fromJson(r.metadata.toUtf8())
                              .object()
                              .value(QStringLiteral("payment_reference"))
                              .toString();
        stored.sort();
        codes.sort();
        QCOMPARE(stored, codes);
        // The catalogue the till reads is the whole page and the loaf as sold.
        const auto copy = vault()->catalogueSnapshot(m_owner.tenantId);
        QCOMPARE(int(copy->rows.size()), kProducts + 1);
        QCOMPARE(copy->rows[copy->byId.value(QStringLiteral("p-loaf"))].stock_qty, 5000.0 - rung);
        QCOMPARE(copy->rows[copy->byId.value(QStringLiteral("peer-item-7"))].name, QStringLiteral("Hardware Item 7"));
    }
};

QTEST_MAIN(TestPullInWindow)
#include "tst_pullinwindow.moc"
