// The till's M-Pesa tender with the payments gateway against the local
// stand-in: offered only once the chosen provider is verified for the stored
// keys, a sale paid through the prompt is stored with the provider's
// reference, and a code typed at the prompt passes the till's used-code guard.
#include "ShotFolder.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "TillPageFixture.h"
#include "pages/pos/MpesaPromptDialog.h"
#include "records/Documents.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Theme.h"

#include <QDir>
#include <QJsonDocument>

#include <QLineEdit>
#include <QPushButton>

using namespace solvanta;
using namespace solvanta::test;

namespace {

QJsonObject metaOf(const FinancialDocument &d)
{
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

QPushButton *buttonByText(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text || QString(b->text()).replace(QLatin1String("&&"), QLatin1String("&")) == text) return b;
    return nullptr;
}

InventoryItem untaxed(const QString &id, double price, const QString &barcode)
{
    InventoryItem p = product(id, id, price);
    p.tax_rate = 0;
    p.is_taxable = false;
    p.barcode = barcode;
    return p;
}

} // namespace

class TestTillMpesaPrompt : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    std::unique_ptr<TillPageFixture> f;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<IntegrationGateway> m_gateway;

    // Paystack with the stand-in's keys, verified for exactly those keys.
    void verifyPaystack()
    {
        useStandinKeys(*m_gateway, m_keys, true);
        m_gateway->setMpesaStkProvider(QStringLiteral("paystack"));
    }
    void offerStk(bool on)
    {
        PosPaymentMethods methods;
        methods.mpesa_stk = on;
        m_gateway->savePosPaymentMethods(methods);
        f->page()->refresh();
    }
    void pressF9()
    {
        f->page()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->page()));
        QTest::keyClick(f->page(), Qt::Key_F9);
    }
    std::vector<FinancialDocument> sales() { return f->vault()->listDocuments(kTillTenant, QString()); }
    // Answers the M-Pesa prompt for 0712 345 678: the customer confirms on the
    // phone, or the cashier types the code from the SMS; the reference it
    // confirmed lands in *confirmed.
    std::function<int(QDialog *)> payAtThePrompt(bool typeCode, QString *confirmed)
    {
        return [this, typeCode, confirmed](QDialog *d) {
            auto *prompt = qobject_cast<MpesaPromptDialog *>(d);
            if (!prompt) return int(QDialog::Rejected);
            prompt->setPollInterval(50);
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaPromptPhone")),
                             QStringLiteral("0712 345 678"));
            if (typeCode) {
                f->questions.texts = {QStringLiteral("ZXC34VB56N")};
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("MpesaManualCode")), Qt::LeftButton);
            } else {
                QTest::mouseClick(buttonByText(d, QStringLiteral("  Send M-Pesa Prompt to Phone")), Qt::LeftButton);
            }
            if (!QTest::qWaitFor([&] { return !d->isVisible() || d->result() == QDialog::Accepted; }, 15000))
                return int(QDialog::Rejected);
            *confirmed = prompt->confirmedReference();
            return d->result();
        };
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    }
    void init()
    {
        f = std::make_unique<TillPageFixture>();
        QVERIFY(f->opened);
        m_standin.seedVault(f->vault());
        m_api = std::make_unique<ApiClient>(f->vault());
        m_gateway = std::make_unique<IntegrationGateway>(f->vault(), m_api.get());
        QVERIFY(f->save(untaxed(QStringLiteral("p-lamp"), 300, QStringLiteral("300"))));
        QVERIFY(f->openPage());
        f->page()->setIntegrationGateway(m_gateway.get());
    }
    void cleanup()
    {
        f.reset();
        m_gateway.reset();
        m_api.reset();
    }

    void stkOfferedOnlyWhenVerified_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<bool>("offered");
        QTest::addRow("switch on, verified") << true << true << true;
        QTest::addRow("switch on, keys edited since") << true << false << false;
        QTest::addRow("switch off, verified") << false << true << false;
    }
    void stkOfferedOnlyWhenVerified()
    {
        QFETCH(bool, switchOn);
        QFETCH(bool, verified);
        QFETCH(bool, offered);
        verifyPaystack();
        if (!verified) {
            PaystackConfig edited = m_gateway->loadPaystackConfig();
            edited.public_key.clear();
            m_gateway->savePaystackConfig(edited);
        }
        offerStk(switchOn);
        QCOMPARE(f->chip(QStringLiteral("M-Pesa"))->isVisible(), offered);
    }

    void saleThroughThePrompt()
    {
        verifyPaystack();
        offerStk(true);
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        QString confirmed;
        f->questions.dialogs = payAtThePrompt(false, &confirmed);
        pressF9();
        QVERIFY(f->questions.asked.contains(QStringLiteral("M-Pesa Payment Confirmation")));
        const std::vector<FinancialDocument> posted = sales();
        QCOMPARE(posted.size(), std::size_t(1));
        const QJsonObject meta = metaOf(posted.front());
        QVERIFY(!confirmed.isEmpty());
        QCOMPARE(meta.value(QStringLiteral("payment_reference")).toString(), confirmed);
        QCOMPARE(meta.value(QStringLiteral("mpesa_mode")).toString(), QStringLiteral("stk"));
        QCOMPARE(meta.value(QStringLiteral("mpesa_phone")).toString(), QStringLiteral("254712345678"));
        QCOMPARE(posted.front().payment_method, QStringLiteral("M-Pesa"));
    }

    // The prompt button under the chips: shown for the STK method only,
    // named after the verified provider.
    void promptButtonFollowsTheMethod_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("caption");
        QTest::addRow("paystack") << QStringLiteral("paystack")
                                  << QStringLiteral("  Prompt Customer on M-Pesa (Paystack M-Pesa STK)");
    }
    void promptButtonFollowsTheMethod()
    {
        QFETCH(QString, provider);
        QFETCH(QString, caption);
        verifyPaystack();
        m_gateway->setMpesaStkProvider(provider);
        offerStk(true);
        auto *prompt = f->find<QPushButton>(QStringLiteral("stkPrompt"));
        QVERIFY(prompt);
        QVERIFY(!prompt->isVisible());
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        QVERIFY(prompt->isVisible());
        QCOMPARE(prompt->text(), caption);
        QDir().mkpath(shotFolder());
        for (const bool dark : {false, true}) {
            applyTheme(qApp, dark);
            QCoreApplication::processEvents();
            f->page()->grab().save(shotFolder() + QStringLiteral("/till-stk-prompt-%1.png").arg(dark ? "dark" : "light"));
        }
        applyTheme(qApp, false);
        QTest::mouseClick(f->chip(QStringLiteral("Cash")), Qt::LeftButton);
        QVERIFY(!prompt->isVisible());
    }

    // Pressing the prompt button asks the customer's phone and sells with the
    // confirmed reference; a code the cashier typed there is a manual payment.
    void promptButtonSells_data()
    {
        QTest::addColumn<bool>("typeCode");
        QTest::addColumn<QString>("mode");
        QTest::addRow("customer confirms on the phone") << false << QStringLiteral("stk");
        QTest::addRow("cashier types the SMS code") << true << QStringLiteral("manual");
    }
    void promptButtonSells()
    {
        QFETCH(bool, typeCode);
        QFETCH(QString, mode);
        verifyPaystack();
        offerStk(true);
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        QString confirmed;
        f->questions.dialogs = payAtThePrompt(typeCode, &confirmed);
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("stkPrompt")), Qt::LeftButton);
        const std::vector<FinancialDocument> posted = sales();
        QCOMPARE(posted.size(), std::size_t(1));
        const QJsonObject meta = metaOf(posted.front());
        QVERIFY(!confirmed.isEmpty());
        QCOMPARE(meta.value(QStringLiteral("payment_reference")).toString(), confirmed);
        QCOMPARE(meta.value(QStringLiteral("mpesa_mode")).toString(), mode);
        QCOMPARE(meta.value(QStringLiteral("mpesa_phone")).toString(), QStringLiteral("254712345678"));
        QCOMPARE(f->page()->cartLines().size(), std::size_t(0));
    }

    // Nothing to sell, or a provider not verified: no prompt reaches a phone.
    void promptButtonRefuses_data()
    {
        QTest::addColumn<bool>("withItem");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("toast");
        QTest::addRow("empty cart") << false << true << QStringLiteral("Cart is empty");
        QTest::addRow("provider keys edited since") << true << false << QStringLiteral("M-Pesa STK Not Verified");
    }
    void promptButtonRefuses()
    {
        QFETCH(bool, withItem);
        QFETCH(bool, verified);
        QFETCH(QString, toast);
        verifyPaystack();
        offerStk(true);
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        if (withItem) QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        if (!verified) {
            PaystackConfig edited = m_gateway->loadPaystackConfig();
            edited.public_key.clear();
            m_gateway->savePaystackConfig(edited);
        }
        int prompts = 0;
        f->questions.dialogs = [&](QDialog *) {
            ++prompts;
            return int(QDialog::Rejected);
        };
        dropToasts(f->page());
        // Keys edited after the method was chosen may already have hidden the
        // button; its slot still refuses.
        auto *button = f->find<QPushButton>(QStringLiteral("stkPrompt"));
        if (button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QVERIFY(QMetaObject::invokeMethod(f->page(), "promptMpesaAndCheckout"));
        QCOMPARE(prompts, 0);
        QCOMPARE(toastOf(f->page()).value(0), toast);
        QCOMPARE(sales().size(), std::size_t(0));
    }

    // A code typed at the prompt that an earlier sale already carries needs a
    // manager; declined, the prompt stays open and nothing is sold.
    void reusedTypedCodeIsRefused()
    {
        verifyPaystack();
        offerStk(true);
        // An earlier sale confirmed by a typed code.
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        bool stayedOpen = false;
        f->questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaPromptPhone")), QStringLiteral("0712345678"));
            f->questions.texts = {QStringLiteral("qwe12rt45y")};
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("MpesaManualCode")), Qt::LeftButton);
            if (d->result() == QDialog::Accepted) return int(QDialog::Accepted);
            stayedOpen = d->isVisible();
            return int(QDialog::Rejected);
        };
        pressF9();
        QCOMPARE(sales().size(), std::size_t(1));
        QCOMPARE(metaOf(sales().front()).value(QStringLiteral("mpesa_mode")).toString(), QStringLiteral("manual"));
        QCOMPARE(metaOf(sales().front()).value(QStringLiteral("payment_reference")).toString(), QStringLiteral("QWE12RT45Y"));

        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        f->questions.yesNo = {false}; // the cashier does not ask a manager
        pressF9();
        QVERIFY(f->questions.asked.contains(QStringLiteral("Duplicate M-Pesa Transaction Code")));
        QVERIFY(stayedOpen);
        QCOMPARE(sales().size(), std::size_t(1));
    }
};

QTEST_MAIN(TestTillMpesaPrompt)
#include "tst_tillmpesaprompt.moc"
