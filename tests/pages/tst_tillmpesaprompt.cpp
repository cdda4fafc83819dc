// The till's M-Pesa tender with the payments gateway against the local
// stand-in: offered only once the chosen provider is verified for the stored
// keys, a sale paid through the prompt is stored with the provider's
// reference, and a code typed at the prompt passes the till's used-code guard.
#include "FaultVfs.h"
#include "ShotFolder.h"
#include "StandinGateway.h"
#include "StandinProcess.h"
#include "TillPageFixture.h"
#include "data/staff/ManagerApprovals.h"
#include "pages/pos/MpesaPromptDialog.h"
#include "records/Documents.h"
#include "records/StaffRecords.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Theme.h"
#include "vault/SecurityAudit.h"
#include "vault/WriteConnection.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

#include <QLineEdit>
#include <QPushButton>

#include <future>
#include <thread>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Metadata that is empty or not JSON gives an empty object, so a wrong document fails at the
// comparison of its fields instead of crashing.
QJsonObject metaOf(const FinancialDocument &d)
{
    return QJsonDocument::fromJson(d.metadata.toUtf8()).object();
}

// Finds a button by what the user reads. Qt shows "&&" in a caption as one "&", so a button set to
// "A && B" is found by "A & B". The first match wins, and no match gives null.
QPushButton *buttonByText(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text() == text || QString(b->text()).replace(QLatin1String("&&"), QLatin1String("&")) == text) return b;
    return nullptr;
}

// Without tax the price is also the amount due, so one lamp at 300 makes a total of exactly 300.
// The id serves as the name too, which is why the tests expect lines such as "p-lamp x1".
InventoryItem untaxed(const QString &id, double price, const QString &barcode)
{
    InventoryItem p = product(id, id, price);
    p.tax_rate = 0;
    p.is_taxable = false;
    p.barcode = barcode;
    return p;
}

// The vault's write turn held by another thread (as a long background write
// holds it) until this goes: a save of the till waits for it, and past its
// limit gives up.
class HeldWriteTurn {
public:
    // A worker thread takes the turn and also gives it back, so the test's own thread does not own
    // it and the till's save really has to wait. The promise is moved into the lambda because it
    // can't be copied, and the lambda is mutable so that the promise can be set from inside it.
    explicit HeldWriteTurn(const VaultCore &core) : m_turn(vaultWriteTurn(core))
    {
        std::promise<void> taken;
        std::future<void> held = taken.get_future();
        m_thread = std::thread([this, taken = std::move(taken)]() mutable {
            m_turn.lockBehindTheVault();
            taken.set_value();
            m_release.get_future().wait();
            m_turn.unlock();
        });
        // This thread waits for a worker: a sale it marked due does not
        // hold that worker back meanwhile.
        const WriteTurn::VaultWaits waits(m_turn);
        // Returns once the worker has the turn. Without this wait the till's save could get in
        // first and succeed, and the test would find a stored sale where it expects a failure.
        held.wait();
    }
    // The release has to come before the join: the worker waits for it, so joining first would
    // hang for good. The join can't be left out either, since destroying a thread that is still
    // joinable ends the program.
    ~HeldWriteTurn()
    {
        m_release.set_value();
        m_thread.join();
    }

private:
    // A reference to the turn of the vault given to the constructor, so this object must go before
    // that turn does.
    WriteTurn &m_turn;
    // Keeps the release even if it is set before the worker starts waiting, so a very short hold
    // does not hang.
    std::promise<void> m_release;
    std::thread m_thread;
};

} // namespace

class TestTillMpesaPrompt : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    std::unique_ptr<TillPageFixture> f;
    std::unique_ptr<ApiClient> m_api;
    // Built on the vault and the API client, and handed to the page as a plain pointer, so a page
    // that is opened again has to be given the gateway again.
    std::unique_ptr<IntegrationGateway> m_gateway;

    // Paystack with the stand-in's keys, verified for exactly those keys.
    void verifyPaystack()
    {
        useStandinKeys(*m_gateway, m_keys, true);
        m_gateway->setMpesaStkProvider(QStringLiteral("paystack"));
    }
    // Switches the prompt method on or off in the settings and has the page read them again. The
    // chip follows the switch and the provider's verification together, so the switch alone does
    // not make it appear.
    void offerStk(bool on)
    {
        // Starts from the default methods, so whatever the settings held before is overwritten and
        // only the STK switch differs from the defaults.
        PosPaymentMethods methods;
        methods.mpesa_stk = on;
        m_gateway->savePosPaymentMethods(methods);
        f->page()->refresh();
    }
    void pressF9()
    {
        // The page has to be the active window for the key to reach its shortcut. The whole
        // checkout, with its dialogs, runs inside the key press, so callers can look at the result
        // on the next line.
        f->page()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->page()));
        QTest::keyClick(f->page(), Qt::Key_F9);
    }
    // Reads the vault afresh at each call, so a list taken before a checkout does not show what
    // the checkout stored.
    std::vector<FinancialDocument> sales() { return f->vault()->listDocuments(kTillTenant, QString()); }
    // The program started again on the same vault: the till, its cloud
    // client and its gateway made anew.
    bool restartTill()
    {
        // Both were built on the vault pointer, so they are let go before the vault is reopened
        // and then built again on the pointer the fixture gives afterwards.
        m_gateway.reset();
        m_api.reset();
        if (!f->reopenVault()) return false;
        m_api = std::make_unique<ApiClient>(f->vault());
        m_gateway = std::make_unique<IntegrationGateway>(f->vault(), m_api.get());
        if (!f->openPage()) return false;
        // The reopened page knows no gateway yet. Without this it would come back without the
        // prompt method.
        f->page()->setIntegrationGateway(m_gateway.get());
        return true;
    }
    // Answers the M-Pesa prompt for 0712 345 678: the customer confirms on the
    // phone, or the cashier types the code from the SMS; the reference it
    // confirmed lands in *confirmed.
    std::function<int(QDialog *)> payAtThePrompt(bool typeCode, QString *confirmed)
    {
        // The handler keeps the pointer to the caller's string, so that string has to live as long
        // as the handler is set. It is filled only when the prompt closes or is accepted; on
        // another dialog or a timeout it stays empty, and that is why the tests check it for being
        // empty before they compare with it.
        return [this, typeCode, confirmed](QDialog *d) {
            auto *prompt = qobject_cast<MpesaPromptDialog *>(d);
            if (!prompt) return int(QDialog::Rejected);
            // Asks for the payment's status every 50 ms, so that the confirmation arrives quickly.
            prompt->setPollInterval(50);
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaPromptPhone")),
                             QStringLiteral("0712 345 678"));
            if (typeCode) {
                // Set before the click, because the question for the code is asked and answered
                // while the click is being handled.
                f->questions.texts = {QStringLiteral("ZXC34VB56N")};
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("MpesaManualCode")), Qt::LeftButton);
            } else {
                QTest::mouseClick(buttonByText(d, QStringLiteral("  Send M-Pesa Prompt to Phone")), Qt::LeftButton);
            }
            // The confirmation comes through the event loop, which has to run while waiting. After
            // 15 seconds the payment counts as refused.
            if (!QTest::qWaitFor([&] { return !d->isVisible() || d->result() == QDialog::Accepted; }, 15000))
                return int(QDialog::Rejected);
            *confirmed = prompt->confirmedReference();
            return d->result();
        };
    }

    // The reference of the payment a stored cart (the draft, a held cart) keeps.
    static QString keptReference(const QString &cartJson)
    {
        // Each missing level reads as an empty object, so a cart without a payment gives an empty
        // reference and fails a comparison with a real one.
        return QJsonDocument::fromJson(cartJson.toUtf8())
            .object()
            .value(QStringLiteral("confirmed_payment"))
            .toObject()
            .value(QStringLiteral("reference"))
            .toString();
    }
    // Counts on the provider's side how many prompts were sent. A second charge is caught here
    // even if the page shows no sign of it.
    int chargesSent() const
    {
        int n = 0;
        for (const QJsonValue &r : m_standin.requests())
            n += r.toObject().value(QStringLiteral("path")).toString() == QLatin1String("/paystack/charge");
        return n;
    }
    // The M-Pesa sale of the cart, paid by the customer: through F9 ("f9"),
    // the prompt button ("button"), a code typed at the manual tender
    // ("manual") or the M-Pesa leg of a split ("split"); the save that
    // follows the payment is broken by `fault` ("turn": the write turn held
    // past its limit, "write": a failed write). The reference the customer
    // paid with.
    QString payButFailToSave(const QString &how, const QString &fault)
    {
        // Filled by whichever dialog branch runs. It stays empty if none of them took a payment,
        // and the callers take that as a failed setup.
        QString confirmed;
        const bool manual = how == QLatin1String("manual");
        const bool split = how == QLatin1String("split");
        const auto pay = payAtThePrompt(false, &confirmed);
        // Declared outside the handler because the write turn has to stay held after the dialog
        // has closed, while the page tries to save.
        std::unique_ptr<HeldWriteTurn> held;
        // Captures this function's locals by reference, so it must not stay set after the function
        // returns; it is cleared at the end.
        f->questions.dialogs = [&](QDialog *d) {
            int result = QDialog::Rejected;
            if (manual) {
                QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaPhone")), QStringLiteral("0712345678"));
                QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaCode")), QStringLiteral("SJK84L92PQ"));
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("PrimaryBtn")), Qt::LeftButton);
                result = d->result();
                confirmed = QStringLiteral("SJK84L92PQ");
            } else if (split) {
                // The two legs add up to the lamp's price: 200 by M-Pesa and 100 in cash make 300.
                setMoney(d->findChild<QDoubleSpinBox *>(QStringLiteral("SplitMpesa")), QStringLiteral("200"));
                setMoney(d->findChild<QDoubleSpinBox *>(QStringLiteral("SplitCash")), QStringLiteral("100"));
                QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("SplitPhone")), QStringLiteral("0712345678"));
                QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("SplitCode")), QStringLiteral("SJK84L92PQ"));
                QTest::mouseClick(buttonByText(d, QStringLiteral("Complete Split Sale")), Qt::LeftButton);
                result = d->result();
                confirmed = QStringLiteral("SJK84L92PQ");
            } else {
                result = pay(d);
            }
            // The fault is set as the last step of the dialog: the payment is confirmed, and the
            // page starts its save as soon as this returns. Set any earlier, it would hit the
            // writes of the payment itself, and the test would see a failed payment instead of a
            // paid sale that could not be stored.
            if (fault == QLatin1String("turn"))
                held = std::make_unique<HeldWriteTurn>(*f->vault());
            else
                FaultVfs::install().arm(FaultVfs::Write, 1, SQLITE_IOERR_WRITE);
            return result;
        };
        // An unknown barcode gives back no reference, so the caller's check stops the test at the
        // setup.
        if (!f->page()->handleScannedCode(QStringLiteral("300"))) return QString();
        QTest::mouseClick(f->chip(split    ? QStringLiteral("Split")
                                  : manual ? QStringLiteral("M-Pesa Manual")
                                           : QStringLiteral("M-Pesa")),
                          Qt::LeftButton);
        // Only "button" sells through the prompt button. The other three ways pick their chip and
        // then complete with F9.
        if (how == QLatin1String("button")) {
            QTest::mouseClick(f->find<QPushButton>(QStringLiteral("stkPrompt")), Qt::LeftButton);
        } else {
            f->page()->activateWindow();
            QTest::qWaitForWindowActive(f->page());
            QTest::keyClick(f->page(), Qt::Key_F9);
        }
        // The page has given up on the save by now. The turn is freed and the fault disarmed so
        // that the next attempt, made by the caller, can succeed.
        held.reset();
        FaultVfs::install().disarm();
        // Drops the handler with its references to locals that are about to go.
        f->questions.dialogs = nullptr;
        return confirmed;
    }

private slots:
    void initTestCase()
    {
        // Every connection of the vault goes through it; it fails nothing unless armed.
        FaultVfs::install();
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    }
    void init()
    {
        // A new vault for each test, so a count of one sale or one held cart means the one this
        // test made.
        f = std::make_unique<TillPageFixture>();
        QVERIFY(f->opened);
        m_standin.seedVault(f->vault());
        m_api = std::make_unique<ApiClient>(f->vault());
        m_gateway = std::make_unique<IntegrationGateway>(f->vault(), m_api.get());
        // The one product that every test here can count on; its barcode is "300", the same digits
        // as its price.
        QVERIFY(f->save(untaxed(QStringLiteral("p-lamp"), 300, QStringLiteral("300"))));
        QVERIFY(f->openPage());
        // Given after the page is open, in the same order as in restartTill().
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
        // The method is offered only when both conditions hold. The second row shows that a
        // verification belongs to the keys it was made with: change a key and it no longer counts.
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
        // Verified first and edited afterwards. Emptying one key is enough to make the stored keys
        // differ from the verified ones.
        if (!verified) {
            PaystackConfig edited = m_gateway->loadPaystackConfig();
            edited.public_key.clear();
            m_gateway->savePaystackConfig(edited);
        }
        // Comes after the edit because it also refreshes the page, which is when the chip is
        // decided.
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
        // The customer confirms on the phone, so the reference comes from the provider and can't
        // be known beforehand; the handler reports it back for the comparison below.
        f->questions.dialogs = payAtThePrompt(false, &confirmed);
        pressF9();
        QVERIFY(f->questions.asked.contains(QStringLiteral("M-Pesa Payment Confirmation")));
        const std::vector<FinancialDocument> posted = sales();
        QCOMPARE(posted.size(), std::size_t(1));
        const QJsonObject meta = metaOf(posted.front());
        // Guards the next line: if the prompt failed and the sale had no reference, two empty
        // strings would compare as equal.
        QVERIFY(!confirmed.isEmpty());
        QCOMPARE(meta.value(QStringLiteral("payment_reference")).toString(), confirmed);
        QCOMPARE(meta.value(QStringLiteral("mpesa_mode")).toString(), QStringLiteral("stk"));
        // The number was typed as 0712 345 678. It is stored without the spaces and with 254 in
        // place of the leading 0.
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
        // Chooses the row's provider over the one verifyPaystack() has set. Another provider in
        // the rows would need its own verification first.
        m_gateway->setMpesaStkProvider(provider);
        offerStk(true);
        auto *prompt = f->find<QPushButton>(QStringLiteral("stkPrompt"));
        QVERIFY(prompt);
        // The method is on offer but Cash is still chosen, so the button has to be hidden; being
        // offered is not enough to show it.
        QVERIFY(!prompt->isVisible());
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        QVERIFY(prompt->isVisible());
        QCOMPARE(prompt->text(), caption);
        QDir().mkpath(shotFolder());
        // Saves a picture in both themes for a person to look at; nothing is compared with them.
        // The events are processed first so that the new style is in place when the page is
        // grabbed.
        for (const bool dark : {false, true}) {
            applyTheme(qApp, dark);
            QCoreApplication::processEvents();
            f->page()->grab().save(shotFolder() + QStringLiteral("/till-stk-prompt-%1.png").arg(dark ? "dark" : "light"));
        }
        // The theme belongs to the whole application and would carry over into the tests that
        // follow.
        applyTheme(qApp, false);
        QTest::mouseClick(f->chip(QStringLiteral("Cash")), Qt::LeftButton);
        QVERIFY(!prompt->isVisible());
    }

    // Pressing the prompt button asks the customer's phone and sells with the
    // confirmed reference; a code the cashier typed there is a manual payment.
    void promptButtonSells_data()
    {
        // Both rows go through the same dialog. What differs is who vouches for the payment: the
        // provider ("stk") or the cashier who typed the code ("manual"), and the sale has to
        // record which.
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
        // A single click asks for the payment and stores the sale; no F9 follows.
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("stkPrompt")), Qt::LeftButton);
        const std::vector<FinancialDocument> posted = sales();
        QCOMPARE(posted.size(), std::size_t(1));
        const QJsonObject meta = metaOf(posted.front());
        QVERIFY(!confirmed.isEmpty());
        QCOMPARE(meta.value(QStringLiteral("payment_reference")).toString(), confirmed);
        QCOMPARE(meta.value(QStringLiteral("mpesa_mode")).toString(), mode);
        QCOMPARE(meta.value(QStringLiteral("mpesa_phone")).toString(), QStringLiteral("254712345678"));
        // The cart is emptied once the sale is stored. Left full, the same goods could be sold
        // again.
        QCOMPARE(f->page()->cartLines().size(), std::size_t(0));
    }

    // Nothing to sell, or a provider not verified: no prompt reaches a phone.
    void promptButtonRefuses_data()
    {
        // Each row breaks one condition and keeps the other, so the toast shows which check
        // refused.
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
        // Chosen while the provider is still verified. The keys are edited only after this, which
        // leaves the page with a method that was valid when it was picked.
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        if (withItem) QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        if (!verified) {
            PaystackConfig edited = m_gateway->loadPaystackConfig();
            edited.public_key.clear();
            m_gateway->savePaystackConfig(edited);
        }
        int prompts = 0;
        // Counts any dialog, not just the prompt: a refusal has to come before anything is asked.
        f->questions.dialogs = [&](QDialog *) {
            ++prompts;
            return int(QDialog::Rejected);
        };
        // Clears what earlier steps have shown, so the toast read at the end belongs to the
        // refusal.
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

    // The customer paid, and storing the sale failed: the cart keeps the
    // payment and shows it as paid, and completing again stores one sale
    // with that one reference, without a second prompt to the phone.
    void paidSaleSurvivesAFailedSave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("charges"); // prompts the stand-in saw
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("mode"); // "mpesa_mode"; empty: none
        // The first two rows take the payment through the provider and expect one charge, the last
        // two through a typed code and expect none. The method and mode on the stored sale have to
        // be those of the first attempt, although it is the second attempt that stores it.
        QTest::addRow("F9, the write turn held past its limit") << "f9" << "turn" << 1 << "M-Pesa" << "stk";
        QTest::addRow("prompt button, a failed write") << "button" << "write" << 1 << "M-Pesa" << "stk";
        QTest::addRow("typed code at the manual tender, a failed write")
            << "manual" << "write" << 0 << "M-Pesa Manual" << "manual";
        QTest::addRow("typed code of a split's M-Pesa leg, a failed write") << "split" << "write" << 0 << "Split" << "";
    }
    void paidSaleSurvivesAFailedSave()
    {
        QFETCH(QString, how);
        QFETCH(QString, fault);
        QFETCH(int, charges);
        QFETCH(QString, method);
        QFETCH(QString, mode);
        verifyPaystack();
        offerStk(true);
        m_standin.clearRequests();
        const QString paid = payButFailToSave(how, fault);
        QVERIFY(!paid.isEmpty());
        // Makes sure that the fault really stopped the save; without this the rest could pass on a
        // sale that went through the first time.
        QVERIFY(sales().empty());
        const QStringList toast = toastOf(f->page());
        QCOMPARE(toast.value(0), QStringLiteral("Unable to complete sale"));
        QVERIFY2(toast.value(1).contains(QStringLiteral("The customer's payment (") + paid + QStringLiteral(") stays")),
                 qPrintable(toast.value(1)));
        // The page holds the payment itself, not just a message about it: the next completion
        // reads it from here.
        QCOMPARE(f->page()->confirmedPayment().reference, paid);
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        auto *note = f->find<QLabel>(QStringLiteral("paidNote"));
        QVERIFY(note && note->isVisible());
        QVERIFY(note->text().contains(QStringLiteral("KES 300.00 by ") + method));
        QVERIFY(note->text().contains(paid));
        // Pictures of the paid note in both themes and two window sizes, taken in one row only
        // since the note looks much alike in the others.
        if (how == QLatin1String("f9")) {
            QDir().mkpath(shotFolder());
            for (const bool dark : {false, true}) {
                applyTheme(qApp, dark);
                for (const QSize size : {QSize(1440, 900), QSize(1366, 768)}) {
                    f->page()->resize(size);
                    QCoreApplication::processEvents();
                    f->page()->grab().save(shotFolder() + QStringLiteral("/till-paid-kept-%1-%2.png")
                                                              .arg(dark ? "dark" : "light")
                                                              .arg(size.width()));
                }
            }
            // Theme and size go back to their usual values before the sale is completed.
            applyTheme(qApp, false);
            f->page()->resize(1440, 900);
        }
        // The payment goes with the cart's draft.
        f->page()->flushCartDraft();
        // The payment has to be in the stored draft, or a restart at this moment would bring back
        // the goods as unpaid.
        QCOMPARE(keptReference(f->vault()->readSecureValue(QStringLiteral("pos_cart_draft"))), paid);

        // Completing again asks the customer for nothing.
        int dialogs = 0;
        // A second prompt would mean charging a customer who has paid. The handler counts it and
        // refuses it, so the test ends with a clear number instead of waiting for an answer.
        f->questions.dialogs = [&](QDialog *) {
            ++dialogs;
            return int(QDialog::Rejected);
        };
        // The second attempt goes the way of the first, so both the button and F9 are shown to
        // honour the payment that is kept.
        if (how == QLatin1String("button"))
            QTest::mouseClick(f->find<QPushButton>(QStringLiteral("stkPrompt")), Qt::LeftButton);
        else
            pressF9();
        QCOMPARE(dialogs, 0);
        const std::vector<FinancialDocument> posted = sales();
        QCOMPARE(posted.size(), std::size_t(1));
        const QJsonObject meta = metaOf(posted.front());
        QCOMPARE(posted.front().payment_method, method);
        QCOMPARE(meta.value(QStringLiteral("mpesa_mode")).toString(), mode);
        if (how == QLatin1String("split")) {
            // The tenders as the cashier entered them, cash and the M-Pesa leg.
            const QJsonArray legs = meta.value(QStringLiteral("split_tenders")).toArray();
            // Two legs in a fixed order, cash first. The kept payment has to bring back the whole
            // split: the M-Pesa leg of 200 alone would leave 100 of the sale without a tender.
            QCOMPARE(legs.size(), 2);
            QCOMPARE(legs[0].toObject().value(QStringLiteral("amount")).toDouble(), 100.0);
            QCOMPARE(legs[1].toObject().value(QStringLiteral("reference")).toString(), paid);
            QCOMPARE(legs[1].toObject().value(QStringLiteral("amount")).toDouble(), 200.0);
            QCOMPARE(meta.value(QStringLiteral("cash_tendered")).toDouble(), 100.0);
        } else {
            QCOMPARE(meta.value(QStringLiteral("payment_reference")).toString(), paid);
            // The typed ways enter 0712345678 without spaces and end in the same stored form as
            // the prompt.
            QCOMPARE(meta.value(QStringLiteral("mpesa_phone")).toString(), QStringLiteral("254712345678"));
        }
        // Still the count of the first attempt: the completion sent nothing to the provider.
        QCOMPARE(chargesSent(), charges);
        // Once stored, the payment has to leave the page, or it would pay for the next customer's
        // cart as well.
        QVERIFY(f->page()->confirmedPayment().isEmpty());
        QVERIFY(!note->isVisible());
        QVERIFY(f->page()->cartLines().empty());
    }

    // While its payment waits for its sale, the cart keeps the tender that
    // took it, and a cart of another total is not stored with it.
    void paidCartKeepsItsTender()
    {
        verifyPaystack();
        offerStk(true);
        const QString paid = payButFailToSave(QStringLiteral("button"), QStringLiteral("write"));
        QVERIFY(!paid.isEmpty());
        // The click is refused and the method stays. Under Cash the sale would record a tender
        // that the customer did not use.
        QTest::mouseClick(f->chip(QStringLiteral("Cash")), Qt::LeftButton);
        QCOMPARE(f->page()->paymentMethod(), QStringLiteral("M-Pesa"));
        QCOMPARE(toastOf(f->page()).value(0), QStringLiteral("Customer Has Already Paid"));
        // A second lamp takes the total from 300 to 600, while the kept payment still covers 300.
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        pressF9();
        QVERIFY(sales().empty());
        // The refusal gives both amounts and the reference, so the cashier can see how to get back
        // to the cart that was paid.
        QCOMPARE(toastOf(f->page()).value(1),
                 QStringLiteral("This customer has already paid KES 300.00 by M-Pesa (%1), and the cart now comes "
                                "to KES 600.00. Put the cart back as it was paid to complete the sale.")
                     .arg(paid));
        QCOMPARE(chargesSent(), 1);
    }

    // A confirmed payment stays with the goods it paid for, also once the
    // program has started again (a draft kept before payments named their
    // goods takes the goods it came back with): taking a paid line off asks
    // whatever else the cart holds, and other goods of the same total are
    // stored with it only when the cashier applies it; a cart that grew and
    // shrank back to its goods is stored with it, asking nothing.
    void paidGoodsStayWithThePayment_data()
    {
        QTest::addColumn<QString>("restart"); // "", "draft", "older draft"
        QTest::addColumn<QString>("action");  // how the paid line is taken off
        QTest::addColumn<bool>("apply");
        // Two ways to take the line off times two answers give four rows; the other three cover
        // the restarts and a cart that ends as it began.
        for (const char *action : {"remove", "minus"})
            for (bool apply : {false, true})
                QTest::addRow("swap by %s, %s", action, apply ? "applied" : "not applied")
                    << QString() << QString::fromLatin1(action) << apply;
        QTest::addRow("swap after a restart") << "draft" << "remove" << true;
        QTest::addRow("swap after a restart from an older draft") << "older draft" << "minus" << false;
        QTest::addRow("grew then shrank back") << QString() << "" << false;
    }
    void paidGoodsStayWithThePayment()
    {
        QFETCH(QString, restart);
        QFETCH(QString, action);
        QFETCH(bool, apply);
        // Priced like the lamp on purpose. After the swap the total is again 300, so a check of
        // the amount alone would let the payment through for the wrong goods.
        QVERIFY(f->save(untaxed(QStringLiteral("p-fan"), 300, QStringLiteral("301"))));
        verifyPaystack();
        offerStk(true);
        m_standin.clearRequests();
        const QString paid = payButFailToSave(QStringLiteral("button"), QStringLiteral("write"));
        QVERIFY(!paid.isEmpty());
        // The draft has to be in the vault before it can be altered below or read after the
        // restart.
        f->page()->flushCartDraft();
        if (!restart.isEmpty()) {
            // Turns the draft into one from before payments listed their goods. Checking that
            // "paid_lines" is there first makes sure that the removal really changes something.
            if (restart == QLatin1String("older draft")) {
                QJsonObject draft =
                    QJsonDocument::fromJson(f->vault()->readSecureValue(QStringLiteral("pos_cart_draft")).toUtf8())
                        .object();
                QJsonObject payment = draft.value(QStringLiteral("confirmed_payment")).toObject();
                QVERIFY(payment.contains(QStringLiteral("paid_lines")));
                payment.remove(QStringLiteral("paid_lines"));
                draft.insert(QStringLiteral("confirmed_payment"), payment);
                QVERIFY(f->vault()->writeSecureValue(
                    QStringLiteral("pos_cart_draft"), QString::fromUtf8(QJsonDocument(draft).toJson())));
            }
            QVERIFY(restartTill());
            // The payment came through the restart; only then do the questions below say anything
            // about a restored one.
            QCOMPARE(f->page()->confirmedPayment().reference, paid);
        }
        const auto names = [this] {
            QStringList lines;
            // A line reads as name and quantity, such as "p-lamp x1", so one comparison covers
            // both and also the order.
            for (const CartLine &line : f->page()->cartLines())
                lines << QStringLiteral("%1 x%2").arg(line.item.name).arg(line.qty);
            return lines;
        };
        f->questions.asked.clear();
        QStringList left;
        if (action.isEmpty()) {
            // The fan was not paid for, so it can go without a question. The lamp goes to 2 and
            // back to 1 and does not fall below the quantity that was paid.
            QVERIFY(f->page()->handleScannedCode(QStringLiteral("301")));
            QTest::mouseClick(f->rowAction(1, "remove"), Qt::LeftButton);
            QTest::mouseClick(f->rowAction(0, "plus"), Qt::LeftButton);
            QTest::mouseClick(f->rowAction(0, "minus"), Qt::LeftButton);
            QVERIFY2(f->questions.asked.isEmpty(), qPrintable(f->questions.asked.join(QLatin1Char('|'))));
            left = QStringList{QStringLiteral("p-lamp x1")};
        } else {
            // The fan is added before the lamp is touched, so the cart does not run empty. It also
            // shows that the question comes even when other goods remain.
            QVERIFY(f->page()->handleScannedCode(QStringLiteral("301")));
            // Kept in a variable because rowAction() is given a pointer into it, which has to stay
            // valid during the calls.
            const QByteArray button = action.toLatin1();
            // Declined: the paid line stays.
            f->questions.yesNo = {false};
            QTest::mouseClick(f->rowAction(0, button.constData()), Qt::LeftButton);
            QCOMPARE(f->questions.asked, QStringList{QStringLiteral("Customer Has Already Paid")});
            QCOMPARE(f->questions.lastText,
                     QStringLiteral("This customer has already paid KES 300.00 by M-Pesa (%1). p-lamp is among the "
                                    "goods it paid for: taken off, the payment is left with goods it did not pay "
                                    "for, and the sale is stored with it only if you apply it to the cart. Take it "
                                    "off anyway?")
                         .arg(paid));
            QCOMPARE(names(), (QStringList{QStringLiteral("p-lamp x1"), QStringLiteral("p-fan x1")}));
            // Emptied so that the next comparison sees only the question raised by the second
            // click.
            f->questions.asked.clear();
            f->questions.yesNo = {true};
            // "minus" on a quantity of 1 takes the line off just as "remove" does, so both have to
            // ask.
            QTest::mouseClick(f->rowAction(0, button.constData()), Qt::LeftButton);
            QCOMPARE(f->questions.asked, QStringList{QStringLiteral("Customer Has Already Paid")});
            left = QStringList{QStringLiteral("p-fan x1")};
        }
        QCOMPARE(names(), left);
        // Equal to the amount paid, so from here on only the goods tell this cart from the one
        // that was paid.
        QCOMPARE(f->page()->amountDue(), 300.0);

        f->questions.asked.clear();
        // The answer to the question whether the payment should be applied to the changed cart.
        // Where the goods are the same again it is not used.
        f->questions.yesNo = {apply};
        int dialogs = 0;
        f->questions.dialogs = [&](QDialog *) {
            ++dialogs;
            return int(QDialog::Rejected);
        };
        pressF9();
        f->questions.dialogs = nullptr;
        QCOMPARE(dialogs, 0);
        QCOMPARE(chargesSent(), 1);
        if (!action.isEmpty()) {
            QCOMPARE(f->questions.asked, QStringList{QStringLiteral("Customer Has Already Paid")});
            QCOMPARE(f->questions.lastText,
                     QStringLiteral("This customer has already paid KES 300.00 by M-Pesa (%1) for other goods than "
                                    "the cart now holds. Apply the customer's payment to this cart?")
                         .arg(paid));
        } else {
            QVERIFY2(f->questions.asked.isEmpty(), qPrintable(f->questions.asked.join(QLatin1Char('|'))));
        }
        // Not applied: no sale is stored, and the cart and the payment both stay, so the cashier
        // can still put the paid goods back.
        if (!action.isEmpty() && !apply) {
            QVERIFY(sales().empty());
            QCOMPARE(names(), left);
            QCOMPARE(f->page()->confirmedPayment().reference, paid);
            return;
        }
        const std::vector<FinancialDocument> posted = sales();
        QCOMPARE(posted.size(), std::size_t(1));
        QCOMPARE(metaOf(posted.front()).value(QStringLiteral("payment_reference")).toString(), paid);
        QCOMPARE(posted.front().line_items.size(), qsizetype(1));
        // The part before the first space is the name, "p-fan" from "p-fan x1": the sale has the
        // goods of the cart as it is now, not those first paid for.
        QCOMPARE(posted.front().line_items.front().name, left.front().section(QLatin1Char(' '), 0, 0));
        QVERIFY(f->page()->confirmedPayment().isEmpty());
    }

    // A cart the customer has paid for is cleared, held or handed over at a
    // sign-out only on the cashier's word; held, it keeps its payment, and
    // recalled it is stored with it.
    void paidCartLeavesOnlyOnTheCashiersWord_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("consequence");
        // Three ways for the cart to leave times two answers give six rows. The last column is how
        // the question goes on, since each way does something else with the payment.
        for (const bool answer : {false, true}) {
            const char *word = answer ? "confirmed" : "declined";
            QTest::addRow("clear, %s", word) << "clear" << answer << "Clearing the cart leaves that payment on no sale";
            QTest::addRow("hold, %s", word) << "hold" << answer << "The held cart keeps the payment";
            QTest::addRow("sign-out, %s", word) << "sign-out" << answer << "Signing out holds the cart";
        }
    }
    void paidCartLeavesOnlyOnTheCashiersWord()
    {
        QFETCH(QString, action);
        QFETCH(bool, answer);
        QFETCH(QString, consequence);
        verifyPaystack();
        offerStk(true);
        m_standin.clearRequests();
        const QString paid = payButFailToSave(QStringLiteral("f9"), QStringLiteral("write"));
        QVERIFY(!paid.isEmpty());
        f->questions.asked.clear();
        f->questions.yesNo = {answer};
        // Used only by a confirmed hold, which asks for a label after the warning.
        f->questions.texts = {QStringLiteral("Wanjiru")};
        // Starts as true so that the later check also holds for clear and hold, which give no
        // answer of their own.
        bool handedOver = true;
        if (action == QLatin1String("clear"))
            QTest::mouseClick(f->find<QPushButton>(QStringLiteral("clear")), Qt::LeftButton);
        else if (action == QLatin1String("hold"))
            QTest::mouseClick(f->find<QPushButton>(QStringLiteral("hold")), Qt::LeftButton);
        else
            handedOver = f->page()->handOverTill();
        QCOMPARE(f->questions.asked.value(0), QStringLiteral("Customer Has Already Paid"));
        // (A confirmed hold goes on to ask for the cart's label.)
        if (action == QLatin1String("hold") && answer)
            QCOMPARE(f->questions.asked.value(1), QStringLiteral("Hold / Park Current Sale (F4)"));
        else
            QVERIFY2(f->questions.lastText.startsWith(
                     QStringLiteral("This customer has already paid KES 300.00 by M-Pesa (%1). %2").arg(paid, consequence)),
                 qPrintable(f->questions.lastText));
        const std::vector<ParkedCart> held = f->vault()->loadParkedCarts(kTillTenant);
        // Declined: the goods, the payment and the empty held list are all as before, and a
        // sign-out reports that the till was not handed over.
        if (!answer) {
            QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
            QCOMPARE(f->page()->confirmedPayment().reference, paid);
            QVERIFY(held.empty());
            if (action == QLatin1String("sign-out")) QVERIFY(!handedOver);
            return;
        }
        QVERIFY(handedOver);
        QVERIFY(f->page()->cartLines().empty());
        QVERIFY(f->page()->confirmedPayment().isEmpty());
        // Clearing leaves nothing to recall, so the test ends here for this action; hold and
        // sign-out go on.
        if (action == QLatin1String("clear")) {
            QVERIFY(held.empty());
            return;
        }
        QCOMPARE(held.size(), std::size_t(1));
        // The page no longer has the payment, so the held cart is now the one place where it is
        // kept.
        QCOMPARE(keptReference(held.front().cart_json), paid);
        // A sign-out asks for no label. It uses the operator's name instead, so the next person
        // can see whose cart it is.
        if (action == QLatin1String("sign-out"))
            QVERIFY2(held.front().label.startsWith(f->vault()->currentOperatorName() + QStringLiteral(" · ")),
                     qPrintable(held.front().label));

        // Recalled, the cart is stored with its payment and no new prompt.
        int prompts = 0;
        // Two dialogs can turn up from here on: the recall list, which is answered, and a payment
        // prompt, which is counted and refused.
        f->questions.dialogs = [&](QDialog *d) {
            if (qobject_cast<MpesaPromptDialog *>(d)) {
                ++prompts;
                return int(QDialog::Rejected);
            }
            auto *table = d->findChild<QTableWidget *>(QStringLiteral("RecallTable"));
            if (!table) return int(QDialog::Rejected);
            QTest::mouseClick(table->cellWidget(0, 4)->findChildren<QPushButton *>().at(0), Qt::LeftButton);
            return d->result();
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("recall")), Qt::LeftButton);
        QCOMPARE(f->page()->confirmedPayment().reference, paid);
        pressF9();
        QCOMPARE(prompts, 0);
        QCOMPARE(sales().size(), std::size_t(1));
        QCOMPARE(metaOf(sales().front()).value(QStringLiteral("payment_reference")).toString(), paid);
        // The one charge is the first payment; holding and recalling the cart sent no other.
        QCOMPARE(chargesSent(), 1);
    }

    // A code an earlier sale carries, approved by a manager for this sale,
    // whose save then failed: the approval stays with the payment, so the
    // cart held and recalled, or the program started again, is stored once
    // with that code, the approval recorded on it, and no manager asked again.
    void reusedCodeApprovalTravelsWithTheCart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addRow("held and recalled") << "hold";
        QTest::addRow("the program started again") << "restart";
        QTest::addRow("cleared on the cashier's word") << "clear";
    }
    void reusedCodeApprovalTravelsWithTheCart()
    {
        QFETCH(QString, path);
        // Stored without being the signed-in operator, so the approval has to come through the
        // dialog where the manager's PIN is entered.
        StaffMember manager;
        manager.id = QStringLiteral("m-wanjiru");
        manager.tenant_id = kTillTenant;
        manager.name = QStringLiteral("Wanjiru");
        manager.employee_id = QStringLiteral("M-WANJIRU");
        manager.role_id = manager.role_name = manager.position = QStringLiteral("manager");
        manager.login_pin_hash = VaultDatabase::hashStaffPin(QStringLiteral("4321"));
        QVERIFY(f->vault()->saveStaffMember(manager, false));
        const QString code = QStringLiteral("SJK84L92PQ");
        int managerAsked = 0;
        bool failTheSave = false;
        std::unique_ptr<HeldWriteTurn> held;
        // One handler serves both dialogs. The approval opens while the code dialog is still
        // handling its button, so the handler runs again inside itself and tells the two apart by
        // the object name.
        f->questions.dialogs = [&](QDialog *d) {
            if (d->objectName() == QLatin1String("ManagerApproval")) {
                ++managerAsked;
                QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("ApproverPin")), QStringLiteral("4321"));
                QTest::mouseClick(buttonByText(d, QStringLiteral("Approve")), Qt::LeftButton);
                return d->result();
            }
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaPhone")), QStringLiteral("0712345678"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("MpesaCode")), code);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("PrimaryBtn")), Qt::LeftButton);
            // The turn is taken only after the code dialog is accepted, by which time the approval
            // has been given. Taken before that, it would also hold back what the approval itself
            // has to write.
            if (failTheSave && d->result() == QDialog::Accepted)
                held = std::make_unique<HeldWriteTurn>(*f->vault());
            return d->result();
        };
        // The earlier sale with the code.
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa Manual")), Qt::LeftButton);
        pressF9();
        QCOMPARE(sales().size(), std::size_t(1));
        // The same code again, approved, and the save gives up on a busy vault.
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        failTheSave = true;
        f->questions.yesNo = {true}; // ask a manager
        pressF9();
        // The failed attempt is over. The turn is freed so that the draft can be written and the
        // sale completed later.
        held.reset();
        f->questions.dialogs = nullptr;
        // The first sale needed no manager and the second needed one; the count has to stay at 1
        // to the end.
        QCOMPARE(managerAsked, 1);
        QCOMPARE(sales().size(), std::size_t(1));
        QCOMPARE(f->page()->confirmedPayment().reference, code);

        f->questions.asked.clear();
        // The approval as the cart carries it, and as the vault keeps it.
        f->page()->flushCartDraft();
        // The cart carries only a token, and the vault keeps the approval under a key made from
        // it. Both are checked, because either half alone could not complete the sale.
        const QString draft = f->vault()->readSecureValue(QStringLiteral("pos_cart_draft"));
        const QString token = QJsonDocument::fromJson(draft.toUtf8())
                                  .object()
                                  .value(QStringLiteral("confirmed_approvals"))
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value(QStringLiteral("token"))
                                  .toString();
        QVERIFY(!token.isEmpty());
        QVERIFY(!f->vault()->readSecureValue(ManagerApprovals::keptKey(token)).isEmpty());
        if (path == QLatin1String("clear")) {
            // Let go of with its payment: no later sale spends it.
            f->questions.yesNo = {true};
            QTest::mouseClick(f->find<QPushButton>(QStringLiteral("clear")), Qt::LeftButton);
            QCOMPARE(f->questions.asked.value(0), QStringLiteral("Customer Has Already Paid"));
            QVERIFY(f->page()->cartLines().empty());
            QVERIFY(f->vault()->readSecureValue(ManagerApprovals::keptKey(token)).isEmpty());
            // Goes past the page and offers the old token straight to the vault. The refusal shows
            // that the approval is really gone from there and not just forgotten by the page.
            CheckoutDraws draws;
            draws.approvals.push_back({QStringLiteral("mpesa_duplicate_override"), QString(), QStringLiteral("Wanjiru"),
                                       code, 300, token});
            FinancialDocument doc;
            doc.tenant_id = kTillTenant;
            doc.currency = QStringLiteral("KES");
            doc.payment_method = QStringLiteral("M-Pesa Manual");
            doc.metadata = QStringLiteral("{\"payment_reference\":\"%1\"}").arg(code);
            CartLine line;
            line.item = untaxed(QStringLiteral("p-lamp"), 300, QStringLiteral("300"));
            QString error;
            QVERIFY(!f->vault()->completeTillSale(doc, {line}, draws, &error));
            QVERIFY2(error.contains(QStringLiteral("a manager's approval is needed")), qPrintable(error));
            QCOMPARE(sales().size(), std::size_t(1));
            return;
        }
        if (path == QLatin1String("hold")) {
            // Yes to the warning about the paid cart; the text after it is the label of the held
            // cart.
            f->questions.yesNo = {true};
            f->questions.texts = {QStringLiteral("Wanjiku")};
            QTest::mouseClick(f->find<QPushButton>(QStringLiteral("hold")), Qt::LeftButton);
            QVERIFY(f->page()->cartLines().empty());
            QCOMPARE(f->vault()->loadParkedCarts(kTillTenant).size(), std::size_t(1));
            f->questions.dialogs = [&](QDialog *d) {
                auto *table = d->findChild<QTableWidget *>(QStringLiteral("RecallTable"));
                if (!table) return int(QDialog::Rejected);
                QTest::mouseClick(table->cellWidget(0, 4)->findChildren<QPushButton *>().at(0), Qt::LeftButton);
                return d->result();
            };
            QTest::mouseClick(f->find<QPushButton>(QStringLiteral("recall")), Qt::LeftButton);
        } else {
            // The other way round the same point: the draft brings back the payment and its
            // approval instead of the parked list.
            QVERIFY(restartTill());
        }
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        QCOMPARE(f->page()->confirmedPayment().reference, code);

        // Completed: stored once with the code, on the manager's approval.
        f->questions.asked.clear();
        // Refuses whatever dialog comes up, so the sale can only be stored if the kept approval is
        // enough by itself.
        f->questions.dialogs = [&](QDialog *) { return int(QDialog::Rejected); };
        pressF9();
        QVERIFY2(f->questions.asked.isEmpty(), qPrintable(f->questions.asked.join(QLatin1Char('|'))));
        QVERIFY2(toastOf(f->page()).value(0) != QStringLiteral("Unable to complete sale"),
                 qPrintable(toastOf(f->page()).value(1)));
        const std::vector<FinancialDocument> posted = sales();
        QCOMPARE(posted.size(), std::size_t(2));
        // Picks the later sale by its number, so the test does not depend on the order of the
        // list.
        const FinancialDocument &second =
            posted.front().doc_number > posted.back().doc_number ? posted.front() : posted.back();
        QCOMPARE(metaOf(second).value(QStringLiteral("payment_reference")).toString(), code);
        int approvals = 0;
        // One record for the whole story: neither the failed attempt nor the hold or restart
        // leaves a second one.
        for (const SecurityAuditEvent &e : f->vault()->listSecurityAuditEvents(kTillTenant, 200))
            approvals += e.event_type == QLatin1String("mpesa_duplicate_override");
        QCOMPARE(approvals, 1);
        QVERIFY(f->page()->confirmedPayment().isEmpty());
        QCOMPARE(managerAsked, 1);
    }

    // A code typed at the prompt that an earlier sale already carries needs a
    // manager; declined, the prompt stays open and nothing is sold.
    void reusedTypedCodeIsRefused()
    {
        verifyPaystack();
        offerStk(true);
        // An earlier sale confirmed by a typed code.
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        // This time the code is typed inside the prompt dialog, so the check for used codes has to
        // work there as it does at the manual tender.
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        bool stayedOpen = false;
        // Serves both sales. The first time the code is new and the dialog is accepted. The second
        // time it is refused, and the handler notes whether the dialog is still open before
        // closing it as Rejected.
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
        // Typed in lower case and stored in upper case. The second attempt types it the same way,
        // so it has to be brought to the same form before it is compared with the stored one.
        QCOMPARE(metaOf(sales().front()).value(QStringLiteral("payment_reference")).toString(), QStringLiteral("QWE12RT45Y"));

        QVERIFY(f->page()->handleScannedCode(QStringLiteral("300")));
        QTest::mouseClick(f->chip(QStringLiteral("M-Pesa")), Qt::LeftButton);
        f->questions.yesNo = {false}; // the cashier does not ask a manager
        pressF9();
        QVERIFY(f->questions.asked.contains(QStringLiteral("Duplicate M-Pesa Transaction Code")));
        // The dialog has to stay so that the cashier can type another code or send a prompt;
        // closing it would throw away the tender over a typing mistake.
        QVERIFY(stayedOpen);
        QCOMPARE(sales().size(), std::size_t(1));
    }
};

// As the class is declared in this source file, its moc output has to be included below for the
// program to link.
QTEST_MAIN(TestTillMpesaPrompt)
#include "tst_tillmpesaprompt.moc"
