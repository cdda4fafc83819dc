// A payment belongs to its cart, in the window as the program builds it, with
// the stand-in's Paystack, Daraja and managed gateway (the cloud's, for a
// workspace signed in to the stand-in's cloud): the M-Pesa share of a split
// confirmed at the prompt and then cancelled, or a prompt left with no final
// answer, stays with the cart on every path that parks, moves or empties it.
// Held or signed out, the cart keeps it; cleared, emptied line by line, sent
// to a tab, it goes only on the cashier's word and on the record; a layaway
// takes a paid share (or a whole payment) as its deposit and refuses a prompt
// with no final answer; the split opened again takes the confirmed share
// without a second charge. A restore started from the window, or the window
// closed and the program started again, finds the cart in the till with it.
// The stand-in sees one charge, and the next cart of the same total is
// settled by nothing.
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "ShellTestKit.h"
#include "StandinGateway.h"
#include "StandinProcess.h"

#include "data/VaultDatabase.h"
#include "desks/pos/hooks/HospitalityFloor.h"
#include "desks/pos/hooks/NewLayawayPlanDialog.h"
#include "pages/pos/MpesaPromptDialog.h"
#include "pages/pos/PosPage.h"
#include "pages/sync/SyncVaultPage.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "services/cloud/ApiClient.h"
#include "services/hardware/HardwareManager.h"
#include "services/backup/SafeFolderBackup.h"
#include "services/backup/VaultBackup.h"
#include "services/payments/IntegrationGateway.h"
#include "shell/mainwindow/MainWindow.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SaveFileChooser.h"
#include "vault/SecurityAudit.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <tuple>

using namespace solvanta;
using namespace solvanta::test;

namespace {

constexpr char kPack[] = "6001234500024";
// Two more goods of the pack's price: the next customer's.
constexpr char kLoaf[] = "6001234500031";
constexpr char kMilk[] = "6001234500048";
// The stand-in pays a prompt to this phone on its second check; it never
// settles one to the other.
constexpr char kPayingPhone[] = "0712345678";
constexpr char kSilentPhone[] = "0712341111";

// The cashier at the till: answers each question as scripted and works the
// dialogs the till opens with `drive`.
class Cashier : public FlowQuestions {
public:
    QStringList asked; // "title|text"
    QList<bool> answers;
    std::function<int(QDialog *)> drive;

    bool askYesNo(QWidget *, const QString &title, const QString &text) override
    {
        asked << title + QLatin1Char('|') + text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    std::optional<QString> askText(QWidget *, const QString &, const QString &, const QString &initial) override
    {
        return initial;
    }
    std::optional<QString> askChoice(QWidget *, const QString &, const QString &, const QStringList &choices,
                                     bool) override
    {
        return choices.value(0);
    }
    std::optional<double> askNumber(QWidget *, const QString &, const QString &, const NumberLimits &limits) override
    {
        return limits.value;
    }
    int runDialog(QDialog *dialog) override
    {
        if (!drive) return QDialog::Rejected;
        return drive(dialog);
    }
};

QPushButton *named(QWidget *parent, const char *name)
{
    return parent->findChild<QPushButton *>(QLatin1String(name));
}

QPushButton *byText(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>())
        if (b->text().trimmed() == text) return b;
    return nullptr;
}

QPushButton *tillPart(QWidget *till, const char *part)
{
    for (QPushButton *b : till->findChildren<QPushButton *>())
        if (b->property("tillPart").toString() == QLatin1String(part)) return b;
    return nullptr;
}

QPushButton *cartAction(QWidget *till, const char *action)
{
    for (QPushButton *b : till->findChildren<QPushButton *>())
        if (b->property("cartAction").toString() == QLatin1String(action)) return b;
    return nullptr;
}

// The row's own `action` button of the cart table.
QPushButton *rowAction(QWidget *till, int row, const char *action)
{
    QPushButton *any = cartAction(till, action);
    for (QWidget *w = any; w; w = w->parentWidget()) {
        auto *table = qobject_cast<QTableWidget *>(w);
        if (!table) continue;
        for (int column = 0; column < table->columnCount(); ++column)
            if (QWidget *cell = table->cellWidget(row, column))
                for (QPushButton *b : cell->findChildren<QPushButton *>())
                    if (b->property("cartAction").toString() == QLatin1String(action)) return b;
    }
    return nullptr;
}

QPushButton *payChip(QWidget *till, const char *method)
{
    for (QPushButton *b : till->findChildren<QPushButton *>())
        if (b->property("payMethod").toString() == QLatin1String(method)) return b;
    return nullptr;
}

} // namespace

class TestPaidCartInWindow : public QObject {
    Q_OBJECT

    StandinProcess m_standin;
    QJsonObject m_keys;
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;
    Cashier m_cashier;
    QString m_tenant;
    int m_owners = 0;

    VaultDatabase *vault() const { return m_fresh->get(); }
    PosPage *till() const { return qobject_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    // The prompts the stand-in took, whichever provider carried them.
    int charges() const
    {
        int n = 0;
        for (const QJsonValue &r : m_standin.requests()) {
            const QString path = r.toObject().value(QStringLiteral("path")).toString();
            n += path.endsWith(QLatin1String("/charge")) ||
                 path.endsWith(QLatin1String("/stkpush/v1/processrequest")) ||
                 path.endsWith(QLatin1String("/payments/initiate"));
        }
        return n;
    }
    // The prompts the stand-in took through `provider`'s own route.
    int chargesThrough(const QString &provider) const
    {
        const QLatin1String route = provider == QLatin1String("daraja") ? QLatin1String("/stkpush/v1/processrequest")
                                    : provider == QLatin1String("paystack") ? QLatin1String("/charge")
                                                                            : QLatin1String("/payments/initiate");
        int n = 0;
        for (const QJsonValue &r : m_standin.requests())
            n += r.toObject().value(QStringLiteral("path")).toString().endsWith(route);
        return n;
    }
    // The till's prompts go through `provider`, verified for the stand-in's keys.
    void useProvider(const QString &provider)
    {
        ApiClient api(vault());
        IntegrationGateway settings(vault(), &api);
        if (provider == QLatin1String("solvanta_managed")) {
            // The managed gateway is the cloud's: the workspace signs in to
            // the stand-in's cloud, as an owner whose business has it on.
            const QString token =
                signUpCloudOwner(m_standin, api, QStringLiteral("owner%1@till.example").arg(++m_owners));
            QVERIFY(!token.isEmpty());
            vault()->setAuthToken(token);
            settings.setMpesaStkProvider(provider);
            settings.setManagedMpesaVerified(true, QStringLiteral("Verified · Shop Wallet"));
            QVERIFY(settings.isMpesaStkActivated());
            return;
        }
        settings.setMpesaStkProvider(provider);
        DarajaConfig daraja = settings.loadDarajaConfig();
        daraja.verified = true;
        daraja.verified_hash = darajaKeyFingerprint(daraja);
        settings.saveDarajaConfig(daraja);
        QVERIFY(settings.isMpesaStkActivated());
    }
    std::vector<SecurityAuditEvent> drops() const
    {
        std::vector<SecurityAuditEvent> found;
        for (const SecurityAuditEvent &e : m_fresh->get()->listSecurityAuditEvents(m_tenant, 200))
            if (e.event_type == QLatin1String("paid_cart_drop")) found.push_back(e);
        return found;
    }
    void ringPack()
    {
        QVERIFY(till()->handleScannedCode(QLatin1String(kPack)));
        QCOMPARE(till()->cartLines().size(), std::size_t(1));
        QCOMPARE(till()->amountDue(), 120.0);
    }

    // The prompt as the customer's phone answers it: `pays` waits for the
    // payment, else the cashier gives up waiting and closes it.
    int workPrompt(QDialog *dialog, const QString &phone, bool pays)
    {
        auto *prompt = qobject_cast<MpesaPromptDialog *>(dialog);
        if (!prompt) return QDialog::Rejected;
        prompt->setPollInterval(40);
        prompt->show();
        auto *field = prompt->findChild<QLineEdit *>(QStringLiteral("MpesaPromptPhone"));
        field->clear();
        QTest::keyClicks(field, phone);
        QTest::mouseClick(named(prompt, "AccentBtn"), Qt::LeftButton);
        if (pays) {
            (void)QTest::qWaitFor([prompt] { return !prompt->isVisible(); }, 15000);
            return prompt->result();
        }
        (void)QTest::qWaitFor([prompt] { return prompt->pollCount() >= 2; }, 15000);
        QTest::mouseClick(named(prompt, "MpesaCancel"), Qt::LeftButton);
        return prompt->result();
    }

    // The split's M-Pesa share paid at the prompt, then the split cancelled.
    void payShareAndCancel()
    {
        QTest::mouseClick(payChip(till(), "Split"), Qt::LeftButton);
        m_cashier.drive = [this](QDialog *dialog) -> int {
            if (qobject_cast<MpesaPromptDialog *>(dialog)) return workPrompt(dialog, QLatin1String(kPayingPhone), true);
            if (dialog->objectName() != QLatin1String("SplitTenderDialog")) return QDialog::Rejected;
            dialog->show();
            QTest::mouseClick(byText(dialog, QStringLiteral("Prompt STK")), Qt::LeftButton);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
            return dialog->result();
        };
        QTest::mouseClick(tillPart(till(), "completeSale"), Qt::LeftButton);
        m_cashier.drive = nullptr;
        // The M-Pesa receipt the provider reported.
        QVERIFY(!till()->confirmedSplitLeg().reference.isEmpty());
        QCOMPARE(till()->confirmedSplitLeg().amount, 60.0);
    }
    // An M-Pesa prompt for the whole cart the customer has not answered yet.
    void leavePromptOpen()
    {
        QTest::mouseClick(payChip(till(), "M-Pesa"), Qt::LeftButton);
        m_cashier.drive = [this](QDialog *dialog) -> int {
            return workPrompt(dialog, QLatin1String(kSilentPhone), false);
        };
        QTest::mouseClick(tillPart(till(), "completeSale"), Qt::LeftButton);
        m_cashier.drive = nullptr;
        QVERIFY(!till()->openPrompt().reference.isEmpty());
        QCOMPARE(till()->openPrompt().amount, 120.0);
    }
    QString heldReference() const
    {
        return till()->confirmedSplitLeg().isEmpty() ? till()->openPrompt().reference
                                                     : till()->confirmedSplitLeg().reference;
    }
    bool holdsNothing() const
    {
        return till()->confirmedPayment().isEmpty() && till()->confirmedSplitLeg().isEmpty() &&
               till()->openPrompt().reference.isEmpty() && till()->openPrompt().mpesa_phone.isEmpty();
    }

    // The split opened again takes the share as paid: the rest in cash, no
    // prompt; the sale is stored once, with the share's reference.
    void completeWithTheShare(const QString &reference)
    {
        QString shownCode;
        m_cashier.drive = [&](QDialog *dialog) -> int {
            if (dialog->objectName() != QLatin1String("SplitTenderDialog")) return QDialog::Rejected;
            dialog->show();
            shownCode = dialog->findChild<QLineEdit *>(QStringLiteral("SplitCode"))->text();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            return dialog->result();
        };
        QTest::mouseClick(tillPart(till(), "completeSale"), Qt::LeftButton);
        m_cashier.drive = nullptr;
        QCOMPARE(shownCode, reference);
        const std::vector<FinancialDocument> sales = vault()->listDocuments(m_tenant, QString());
        QCOMPARE(sales.size(), std::size_t(1));
        QVERIFY2(sales.front().metadata.contains(reference), qPrintable(sales.front().metadata));
        QVERIFY(holdsNothing());
    }

    // The owner restores another computer's backup from the backups page
    // while the cart waits in the till, and goes back to the till once the
    // restore has ended.
    void restoreFromTheWindow()
    {
        const QString passphrase = QStringLiteral("moving day");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("shop.bkp"));
        {
            FreshVault<VaultDatabase> other;
            QVERIFY(other.open().isEmpty());
            Customer customer;
            customer.id = QStringLiteral("c-wanjiku");
            customer.tenant_id = other->currentTenantId();
            customer.name = QStringLiteral("Wanjiku Stores");
            QVERIFY(other->saveCustomer(customer, false));
            QByteArray bytes;
            QVERIFY(backup::exportBackup(*other, passphrase, &bytes));
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QCOMPARE(out.write(bytes), bytes.size());
        }
        QVERIFY(vault()->writeSecureValue(QLatin1String(backup::kPassphraseKey), passphrase));
        setOpenFileChooserForTests([file](QWidget *, const QString &, const QString &, const QString &) { return file; });
        const auto chooser = qScopeGuard([] { setOpenFileChooserForTests({}); });
        m_window->navigateTo(QStringLiteral("sync"));
        auto *sync = qobject_cast<SyncVaultPage *>(m_window->page(QStringLiteral("sync")));
        QVERIFY(sync);
        sync->setQuestions(&m_cashier);
        const auto questions = qScopeGuard([sync] { sync->setQuestions(nullptr); });
        QPushButton *restore = byText(sync, QStringLiteral("Restore"));
        QVERIFY(restore);
        m_cashier.answers = {true};
        QTest::mouseClick(restore, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return !vault()->listCustomers(m_tenant).empty(); }, 60000));
        QVERIFY(QTest::qWaitFor([this] { return !vault()->restoreUnderWay(); }, 60000));
        QCOMPARE(m_cashier.asked.size(), 1);
        QVERIFY(m_cashier.asked.first().startsWith(QStringLiteral("Restore Backup|")));
        m_cashier.asked.clear();
        m_window->navigateTo(QStringLiteral("pos"));
    }

    // The window closed as the cashier closes it, and the program started
    // again on the same vault: a new session window, as main builds it.
    void startAgain()
    {
        till()->setQuestions(nullptr);
        m_window->close();
        m_window.reset();
        m_cloud.reset();
        m_fresh->recreate();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = openSessionWindow(vault(), *m_cloud);
        QVERIFY(m_window);
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till());
        till()->setQuestions(&m_cashier);
    }

    // A prompt closed while the customer was still entering the PIN, and
    // paid after: the cart's next step (a Clear, declined) asks the provider
    // first and finds it paid. Into *receipt: the provider's reference.
    void closePromptThenPay(QString *receipt)
    {
        QTest::mouseClick(payChip(till(), "M-Pesa"), Qt::LeftButton);
        m_cashier.drive = [this](QDialog *dialog) -> int {
            auto *prompt = qobject_cast<MpesaPromptDialog *>(dialog);
            if (!prompt) return QDialog::Rejected;
            // Only the cashier's own check: the stand-in answers the first
            // one pending and pays on the second.
            prompt->setPollInterval(600000);
            prompt->show();
            QTest::mouseClick(named(prompt, "AccentBtn"), Qt::LeftButton);
            (void)QTest::qWaitFor([prompt] { return named(prompt, "MpesaCheckStatus")->isEnabled(); }, 15000);
            QTest::mouseClick(named(prompt, "MpesaCheckStatus"), Qt::LeftButton);
            (void)QTest::qWaitFor([this] { return verifications() == 1; }, 15000);
            QTest::mouseClick(named(prompt, "MpesaCancel"), Qt::LeftButton);
            return prompt->result();
        };
        QLineEdit *phone = nullptr;
        for (QLineEdit *e : till()->findChildren<QLineEdit *>())
            if (e->property("tillPart").toString() == QLatin1String("customerPhone")) phone = e;
        QVERIFY(phone);
        QTest::keyClicks(phone, QLatin1String(kPayingPhone));
        QTest::mouseClick(tillPart(till(), "completeSale"), Qt::LeftButton);
        m_cashier.drive = nullptr;
        QVERIFY(till()->confirmedPayment().isEmpty());
        QVERIFY(!till()->openPrompt().reference.isEmpty());

        m_cashier.answers = {false};
        QTest::mouseClick(tillPart(till(), "clear"), Qt::LeftButton);
        QCOMPARE(m_cashier.asked.size(), 1);
        QVERIFY2(m_cashier.asked.first().startsWith(
                     QStringLiteral("Customer Has Already Paid|This customer has already paid KES %1 by M-Pesa (")
                         .arg(QLocale(QLocale::English).toString(till()->amountDue(), 'f', 2))),
                 qPrintable(m_cashier.asked.first()));
        *receipt = till()->confirmedPayment().reference;
        QVERIFY(!receipt->isEmpty());
        QVERIFY(till()->openPrompt().reference.isEmpty());
        m_cashier.asked.clear();
    }

    int verifications() const
    {
        int n = 0;
        for (const QJsonValue &r : m_standin.requests())
            n += r.toObject().value(QStringLiteral("path")).toString().contains(QLatin1String("/transaction/verify/"));
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_standin.start(), qPrintable(m_standin.lastError));
        m_keys = m_standin.call("GET", QStringLiteral("/_standin/credentials")).json;
        HardwareManager::setScanTargetsForTests(QDir::tempPath() + QStringLiteral("/no-devices"),
                                                {QHostAddress(QHostAddress::LocalHost)}, 9);
    }
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        seedBusiness(vault());
        m_tenant = vault()->currentTenantId();
        m_standin.seedVault(vault());
        for (const char *key : {"service_url:release_api", "service_url:release_download"})
            vault()->writeSecureValue(QLatin1String(key), QStringLiteral("http://127.0.0.1:9/none"));
        InventoryItem pack;
        pack.id = QStringLiteral("p-pack");
        pack.tenant_id = m_tenant;
        pack.name = QStringLiteral("Chapati Pack");
        pack.barcode = QLatin1String(kPack);
        pack.unit_price = 120;
        pack.stock_qty = 40;
        pack.tax_rate = 0;
        pack.is_taxable = false;
        QVERIFY(vault()->saveInventoryItem(pack, false));
        for (const auto &[id, name, code] : {std::tuple{"p-loaf", "Brown Loaf", kLoaf},
                                             std::tuple{"p-milk", "Fresh Milk", kMilk}}) {
            InventoryItem other = pack;
            other.id = QLatin1String(id);
            other.name = QLatin1String(name);
            other.barcode = QLatin1String(code);
            QVERIFY(vault()->saveInventoryItem(other, false));
        }
        {
            // Paystack with the stand-in's keys, verified, and the prompt offered.
            ApiClient api(vault());
            IntegrationGateway settings(vault(), &api);
            useStandinKeys(settings, m_keys, true);
            settings.setMpesaStkProvider(QStringLiteral("paystack"));
            PosPaymentMethods methods;
            methods.mpesa_stk = true;
            settings.savePosPaymentMethods(methods);
        }
        // As the program builds it: the session window with the process's
        // cloud client and sync engine.
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = openSessionWindow(vault(), *m_cloud);
        QVERIFY(m_window);
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till());
        m_cashier = Cashier();
        till()->setQuestions(&m_cashier);
        m_standin.clearRequests();
        ringPack();
    }
    void cleanup()
    {
        if (till()) till()->setQuestions(nullptr);
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void paymentStaysWithItsCart_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("confirmed"); // a split's share paid; else a prompt with no answer
        for (const char *provider : {"paystack", "daraja", "solvanta_managed"})
            for (const char *path : {"clear", "remove", "minus", "hold", "sign-out", "layaway", "tab", "split again",
                                     "restore", "restart"})
                for (bool confirmed : {true, false})
                    QTest::addRow("%s: %s, %s", provider, path, confirmed ? "share paid" : "prompt unanswered")
                        << QString::fromLatin1(provider) << QString::fromLatin1(path) << confirmed;
    }
    void paymentStaysWithItsCart()
    {
        QFETCH(QString, provider);
        QFETCH(QString, path);
        QFETCH(bool, confirmed);
        useProvider(provider);
        if (QTest::currentTestFailed()) return;
        if (confirmed)
            payShareAndCancel();
        else
            leavePromptOpen();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(charges(), 1);
        QCOMPARE(chargesThrough(provider), 1);
        const QString reference = heldReference();
        m_cashier.asked.clear();
        const auto askedPaid = [this] {
            return m_cashier.asked.size() == 1 &&
                   m_cashier.asked.first().startsWith(QLatin1String("Customer Has Already Paid|"));
        };

        if (path == QLatin1String("clear") || path == QLatin1String("remove") || path == QLatin1String("minus") ||
            path == QLatin1String("tab")) {
            std::unique_ptr<HospitalityFloorDialog> floor;
            const auto act = [&] {
                if (path == QLatin1String("clear"))
                    QTest::mouseClick(tillPart(till(), "clear"), Qt::LeftButton);
                else if (path == QLatin1String("remove"))
                    QTest::mouseClick(cartAction(till(), "remove"), Qt::LeftButton);
                else if (path == QLatin1String("minus"))
                    QTest::mouseClick(cartAction(till(), "minus"), Qt::LeftButton);
                else {
                    int row = -1;
                    for (int r = 0; r < floor->model()->rowCount(); ++r)
                        if (floor->model()->tab(r).space_name == QLatin1String("Table 4")) row = r;
                    QVERIFY(row >= 0);
                    floor->sendCart(row);
                }
            };
            if (path == QLatin1String("tab")) {
                floor = std::make_unique<HospitalityFloorDialog>(till(), *vault(), till(), &m_cashier);
                floor->show();
            }
            const auto tableLines = [&] {
                for (const HospitalityTab &t : vault()->loadHospitalityTabs(m_tenant))
                    if (t.space_name == QLatin1String("Table 4")) return t.items.size();
                return qsizetype(-1);
            };
            // Declined: nothing moved, nothing let go.
            m_cashier.answers = {false};
            act();
            QVERIFY2(askedPaid(), qPrintable(m_cashier.asked.join(QLatin1Char('\n'))));
            QVERIFY(m_cashier.asked.first().contains(confirmed ? QStringLiteral("share of a split")
                                                                : QStringLiteral("no final answer")));
            QCOMPARE(till()->cartLines().size(), std::size_t(1));
            QCOMPARE(heldReference(), reference);
            if (floor) QCOMPARE(tableLines(), qsizetype(0));
            QVERIFY(drops().empty());
            // Confirmed: the cart goes, and the record says with what.
            m_cashier.asked.clear();
            m_cashier.answers = {true};
            act();
            QVERIFY(askedPaid());
            QVERIFY(till()->cartLines().empty());
            QVERIFY(holdsNothing());
            if (floor) QCOMPARE(tableLines(), qsizetype(1));
            QCOMPARE(drops().size(), std::size_t(1));
            QVERIFY2(drops().front().summary.contains(reference), qPrintable(drops().front().summary));
        } else if (path == QLatin1String("hold") || path == QLatin1String("sign-out")) {
            m_cashier.answers = {true};
            if (path == QLatin1String("hold"))
                QTest::mouseClick(tillPart(till(), "hold"), Qt::LeftButton);
            else
                QVERIFY(till()->handOverTill());
            QVERIFY(askedPaid());
            QVERIFY(till()->cartLines().empty());
            QVERIFY(holdsNothing());
            // Held once, with what was paid or may be paid for it.
            const std::vector<ParkedCart> held = vault()->loadParkedCarts(m_tenant);
            QCOMPARE(held.size(), std::size_t(1));
            const QJsonObject cart = QJsonDocument::fromJson(held.front().cart_json.toUtf8()).object();
            const char *key = confirmed ? "confirmed_split_leg" : "open_prompt";
            QCOMPARE(cart.value(QLatin1String(key)).toObject().value(QStringLiteral("reference")).toString(), reference);
            QVERIFY(drops().empty());
        } else if (path == QLatin1String("layaway")) {
            DeskScope scope;
            scope.tenantId = m_tenant;
            scope.currency = QStringLiteral("KES");
            scope.today = QDate::currentDate();
            scope.owner = till();
            scope.questions = &m_cashier;
            NewLayawayPlanDialog plan(*vault(), scope, till());
            plan.show();
            QCOMPARE(plan.sourceBox()->currentData().toString(), QStringLiteral("__CART__"));
            plan.findChild<QLineEdit *>(QStringLiteral("LayawayCustomer"))->setText(QStringLiteral("Mama Njeri"));
            plan.findChild<QLineEdit *>(QStringLiteral("LayawayPhone"))->setText(QLatin1String(kPayingPhone));
            auto *deposit = plan.findChild<QDoubleSpinBox *>(QStringLiteral("LayawayDeposit"));
            QVERIFY(deposit);
            if (!confirmed) {
                plan.save();
                // A prompt with no final answer is no deposit: the cart stays,
                // with its prompt, to be sold.
                QVERIFY(vault()->loadLayawayPlans(m_tenant).empty());
                QCOMPARE(till()->cartLines().size(), std::size_t(1));
                QCOMPARE(heldReference(), reference);
            } else {
                // The paid share is the plan's deposit, as it was paid.
                QCOMPARE(deposit->value(), 60.0);
                QVERIFY(!deposit->isEnabled());
                QCOMPARE(plan.findChild<QLineEdit *>(QStringLiteral("LayawayReference"))->text(), reference);
                plan.save();
                const std::vector<LayawayPlan> plans = vault()->loadLayawayPlans(m_tenant);
                QCOMPARE(plans.size(), std::size_t(1));
                QCOMPARE(plans.front().total_amount, 120.0);
                QCOMPARE(plans.front().amount_paid, 60.0);
                QCOMPARE(plans.front().payments.size(), qsizetype(1));
                QCOMPARE(plans.front().payments.front().method, QStringLiteral("M-Pesa"));
                QCOMPARE(plans.front().payments.front().reference, reference);
                QCOMPARE(plans.front().status, QStringLiteral("active"));
                QVERIFY(till()->cartLines().empty());
                QVERIFY(holdsNothing());
                // Taken, not let go: no drop on the record; the one document
                // is the deposit's receipt, no sale.
                QVERIFY(drops().empty());
                const std::vector<FinancialDocument> documents = vault()->listDocuments(m_tenant, QString());
                QCOMPARE(documents.size(), std::size_t(1));
                QVERIFY2(documents.front().notes.startsWith(QStringLiteral("Lipa Pole Pole Deposit — ")),
                         qPrintable(documents.front().notes));
                QCOMPARE(documents.front().grand_total, 60.0);
            }
        } else if (path == QLatin1String("restore") || path == QLatin1String("restart")) {
            if (path == QLatin1String("restore"))
                restoreFromTheWindow();
            else
                startAgain();
            if (QTest::currentTestFailed()) return;
            // The cart is in the till, with what was paid or may be paid for it.
            QCOMPARE(till()->cartLines().size(), std::size_t(1));
            QCOMPARE(heldReference(), reference);
            QVERIFY(drops().empty());
            if (confirmed) {
                completeWithTheShare(reference);
            } else {
                // Still possibly paid: cleared only on the cashier's word, on the record.
                m_cashier.answers = {true};
                QTest::mouseClick(tillPart(till(), "clear"), Qt::LeftButton);
                QVERIFY2(askedPaid(), qPrintable(m_cashier.asked.join(QLatin1Char('\n'))));
                QVERIFY(m_cashier.asked.first().contains(QStringLiteral("no final answer")));
                QVERIFY(till()->cartLines().empty());
                QVERIFY(holdsNothing());
                QCOMPARE(drops().size(), std::size_t(1));
                QVERIFY2(drops().front().summary.contains(reference), qPrintable(drops().front().summary));
            }
            if (QTest::currentTestFailed()) return;
        } else {
            if (confirmed) {
                completeWithTheShare(reference);
                if (QTest::currentTestFailed()) return;
            } else {
                // A split of a cart whose prompt may be paid: asked first.
                m_cashier.answers = {false};
                QTest::mouseClick(payChip(till(), "Split"), Qt::LeftButton);
                bool splitOpened = false;
                m_cashier.drive = [&](QDialog *) -> int {
                    splitOpened = true;
                    return QDialog::Rejected;
                };
                QTest::mouseClick(tillPart(till(), "completeSale"), Qt::LeftButton);
                m_cashier.drive = nullptr;
                QVERIFY(askedPaid());
                QVERIFY(!splitOpened);
                QCOMPARE(heldReference(), reference);
                QVERIFY(vault()->listDocuments(m_tenant, QString()).empty());
            }
        }
        // One charge, whatever the path; and the next cart of the same total
        // is settled by nothing.
        QCOMPARE(charges(), 1);
        if (till()->cartLines().empty()) {
            ringPack();
            QVERIFY(holdsNothing());
            for (QLabel *note : till()->findChildren<QLabel *>())
                if (note->property("tillPart").toString() == QLatin1String("paidNote")) QVERIFY(!note->isVisible());
        }
    }
    // A prompt closed while the customer was still entering the PIN, and
    // paid after: the cart's next step asks the provider first, finds it
    // paid and treats it as the cart's payment; the sale is stored once with
    // it and no second prompt goes.
    void promptPaidAfterClosingIsTheCartsPayment()
    {
        QString receipt;
        closePromptThenPay(&receipt);
        if (QTest::currentTestFailed()) return;

        QTest::mouseClick(tillPart(till(), "completeSale"), Qt::LeftButton);
        const std::vector<FinancialDocument> sales = vault()->listDocuments(m_tenant, QString());
        QCOMPARE(sales.size(), std::size_t(1));
        QCOMPARE(sales.front().payment_method, QStringLiteral("M-Pesa"));
        QVERIFY2(sales.front().metadata.contains(receipt), qPrintable(sales.front().metadata));
        QCOMPARE(charges(), 1);
        QVERIFY(holdsNothing());
    }
    // A confirmed payment stays with the goods it paid for: taking a paid
    // line off (removed or brought down) asks, whatever else the cart holds,
    // and the sale of other goods of the same total is stored with it only
    // when the cashier applies it to the cart; a cart that grew and shrank
    // back to its paid goods is stored with it, asking nothing.
    void paymentStaysWithItsGoods_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("apply");
        for (const char *how : {"swap by scanning then removing", "swap by minus", "a second paid line"})
            for (bool apply : {false, true})
                QTest::addRow("%s, %s", how, apply ? "applied" : "not applied") << QString::fromLatin1(how) << apply;
        QTest::addRow("grew then shrank back") << QStringLiteral("grew then shrank back") << false;
    }
    void paymentStaysWithItsGoods()
    {
        QFETCH(QString, how);
        QFETCH(bool, apply);
        const bool twoPaid = how == QLatin1String("a second paid line");
        if (twoPaid) QVERIFY(till()->handleScannedCode(QLatin1String(kLoaf)));
        QString receipt;
        closePromptThenPay(&receipt);
        if (QTest::currentTestFailed()) return;
        const double paid = twoPaid ? 240.0 : 120.0;
        QCOMPARE(till()->confirmedPayment().amount, paid);
        const auto names = [this] {
            QStringList lines;
            for (const CartLine &line : till()->cartLines())
                lines << QStringLiteral("%1 x%2").arg(line.item.name).arg(line.qty);
            return lines;
        };
        const auto askedTakeOff = [this](const QString &goods) {
            return m_cashier.asked.size() == 1 &&
                   m_cashier.asked.first().startsWith(QLatin1String("Customer Has Already Paid|This customer has "
                                                                    "already paid ")) &&
                   m_cashier.asked.first().contains(goods + QLatin1String(" is among the goods it paid for"));
        };

        // The paid line taken off, declined first (nothing changes), then confirmed.
        QStringList swapped;
        if (how == QLatin1String("grew then shrank back")) {
            QVERIFY(till()->handleScannedCode(QLatin1String(kLoaf)));
            QTest::mouseClick(rowAction(till(), 1, "remove"), Qt::LeftButton);
            QTest::mouseClick(rowAction(till(), 0, "plus"), Qt::LeftButton);
            QCOMPARE(names(), QStringList{QStringLiteral("Chapati Pack x2")});
            QTest::mouseClick(rowAction(till(), 0, "minus"), Qt::LeftButton);
            QVERIFY2(m_cashier.asked.isEmpty(), qPrintable(m_cashier.asked.join(QLatin1Char('\n'))));
            swapped = QStringList{QStringLiteral("Chapati Pack x1")};
        } else {
            int row = 0;
            const char *action = how == QLatin1String("swap by minus") ? "minus" : "remove";
            QString goods = QStringLiteral("Chapati Pack");
            if (twoPaid) {
                row = 1;
                goods = QStringLiteral("Brown Loaf");
            } else {
                QVERIFY(till()->handleScannedCode(QLatin1String(kLoaf)));
            }
            const QStringList before = names();
            QCOMPARE(before.size(), 2);
            m_cashier.answers = {false};
            QTest::mouseClick(rowAction(till(), row, action), Qt::LeftButton);
            QVERIFY2(askedTakeOff(goods), qPrintable(m_cashier.asked.join(QLatin1Char('\n'))));
            QCOMPARE(names(), before);
            m_cashier.asked.clear();
            m_cashier.answers = {true};
            QTest::mouseClick(rowAction(till(), row, action), Qt::LeftButton);
            QVERIFY2(askedTakeOff(goods), qPrintable(m_cashier.asked.join(QLatin1Char('\n'))));
            m_cashier.asked.clear();
            // The next customer's goods of the same total.
            if (twoPaid) QVERIFY(till()->handleScannedCode(QLatin1String(kMilk)));
            swapped = twoPaid ? QStringList{QStringLiteral("Chapati Pack x1"), QStringLiteral("Fresh Milk x1")}
                              : QStringList{QStringLiteral("Brown Loaf x1")};
            QCOMPARE(names(), swapped);
        }
        QCOMPARE(till()->amountDue(), paid);
        QCOMPARE(till()->confirmedPayment().reference, receipt);

        m_cashier.answers = {apply};
        QTest::mouseClick(tillPart(till(), "completeSale"), Qt::LeftButton);
        const std::vector<FinancialDocument> sales = vault()->listDocuments(m_tenant, QString());
        QCOMPARE(charges(), 1);
        if (how == QLatin1String("grew then shrank back")) {
            QVERIFY2(m_cashier.asked.isEmpty(), qPrintable(m_cashier.asked.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(m_cashier.asked.size(), 1);
            QCOMPARE(m_cashier.asked.first(),
                     QStringLiteral("Customer Has Already Paid|This customer has already paid KES %1 by M-Pesa (%2) "
                                    "for other goods than the cart now holds. Apply the customer's payment to this "
                                    "cart?")
                         .arg(QLocale(QLocale::English).toString(paid, 'f', 2), receipt));
            if (!apply) {
                // Not applied: nothing stored, the cart and its payment wait.
                QVERIFY(sales.empty());
                QCOMPARE(names(), swapped);
                QCOMPARE(till()->confirmedPayment().reference, receipt);
                return;
            }
        }
        QCOMPARE(sales.size(), std::size_t(1));
        QVERIFY2(sales.front().metadata.contains(receipt), qPrintable(sales.front().metadata));
        QStringList sold;
        for (const DocumentLineItem &line : sales.front().line_items)
            sold << QStringLiteral("%1 x%2").arg(line.name).arg(line.qty);
        QCOMPARE(sold, swapped);
        QVERIFY(holdsNothing());
    }
    // The whole cart paid (a prompt closed, then paid) and put on a plan:
    // the payment is the plan's deposit, by M-Pesa with the provider's
    // receipt, so the plan is paid up; nothing is let go, no sale is stored
    // and the till holds nothing of it.
    void paidCartOnAPlanTakesThePaymentAsDeposit()
    {
        QString receipt;
        closePromptThenPay(&receipt);
        if (QTest::currentTestFailed()) return;
        DeskScope scope;
        scope.tenantId = m_tenant;
        scope.currency = QStringLiteral("KES");
        scope.today = QDate::currentDate();
        scope.owner = till();
        scope.questions = &m_cashier;
        NewLayawayPlanDialog plan(*vault(), scope, till());
        plan.show();
        QCOMPARE(plan.sourceBox()->currentData().toString(), QStringLiteral("__CART__"));
        auto *deposit = plan.findChild<QDoubleSpinBox *>(QStringLiteral("LayawayDeposit"));
        QCOMPARE(deposit->value(), 120.0);
        QVERIFY(!deposit->isEnabled());
        QCOMPARE(plan.findChild<QComboBox *>(QStringLiteral("LayawayMethod"))->currentText(), QStringLiteral("M-Pesa"));
        QCOMPARE(plan.findChild<QLineEdit *>(QStringLiteral("LayawayReference"))->text(), receipt);
        auto *name = plan.findChild<QLineEdit *>(QStringLiteral("LayawayCustomer"));
        name->clear();
        QTest::keyClicks(name, QStringLiteral("Mama Njeri"));
        QTest::mouseClick(plan.findChild<QPushButton *>(QStringLiteral("PrimaryBtn")), Qt::LeftButton);
        QVERIFY(plan.created());
        const std::vector<LayawayPlan> plans = vault()->loadLayawayPlans(m_tenant);
        QCOMPARE(plans.size(), std::size_t(1));
        QCOMPARE(plans.front().amount_paid, 120.0);
        QCOMPARE(plans.front().status, QStringLiteral("completed"));
        QCOMPARE(plans.front().payments.size(), qsizetype(1));
        QCOMPARE(plans.front().payments.front().method, QStringLiteral("M-Pesa"));
        QCOMPARE(plans.front().payments.front().reference, receipt);
        // The payment receipted as the plan's deposit, held for the customer;
        // the plan paid whole, the goods handed over on a sale the deposit pays.
        const std::vector<FinancialDocument> documents = vault()->listDocuments(m_tenant, QString());
        QCOMPARE(documents.size(), std::size_t(2));
        QStringList kinds;
        for (const FinancialDocument &d : documents)
            kinds << (d.notes.startsWith(QStringLiteral("Lipa Pole Pole Deposit — ")) ? QStringLiteral("deposit")
                                                                                      : d.payment_method);
        kinds.sort();
        QCOMPARE(kinds, (QStringList{QStringLiteral("Deposit"), QStringLiteral("deposit")}));
        QVERIFY(till()->cartLines().empty());
        QVERIFY(holdsNothing());
        QVERIFY(drops().empty());
        QCOMPARE(charges(), 1);
        // The next cart of the same total is settled by nothing.
        ringPack();
        QVERIFY(holdsNothing());
    }
    // A till left empty with a payment on it (as a draft an older version
    // wrote keeps it) is not signed out of silently: declined, the cashier
    // stays; confirmed, the drop is on the record and nothing of it stays
    // for the next cart.
    void emptyTillWithAPaymentAsksAtSignOut()
    {
        till()->setQuestions(nullptr);
        m_window.reset();
        m_cloud.reset();
        const QJsonObject draft{
            {QStringLiteral("items"), QJsonArray()},
            {QStringLiteral("payment_method"), QStringLiteral("M-Pesa")},
            {QStringLiteral("confirmed_payment"),
             QJsonObject{{QStringLiteral("method"), QStringLiteral("M-Pesa")},
                         {QStringLiteral("reference"), QStringLiteral("SJK84L92PQ")},
                         {QStringLiteral("mpesa_mode"), QStringLiteral("stk")},
                         {QStringLiteral("amount"), 120},
                         {QStringLiteral("currency"), QStringLiteral("KES")}}}};
        QVERIFY(vault()->writeSecureValue(QStringLiteral("pos_cart_draft"),
                                          QString::fromUtf8(QJsonDocument(draft).toJson(QJsonDocument::Compact))));
        // As the program builds it: the session window with the process's
        // cloud client and sync engine.
        m_cloud = std::make_unique<ProcessCloud>(vault());
        m_window = openSessionWindow(vault(), *m_cloud);
        QVERIFY(m_window);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->navigateTo(QStringLiteral("pos"));
        till()->setQuestions(&m_cashier);
        QVERIFY(till()->cartLines().empty());
        QCOMPARE(till()->confirmedPayment().reference, QStringLiteral("SJK84L92PQ"));

        m_cashier.answers = {false};
        QVERIFY(!till()->handOverTill());
        QCOMPARE(m_cashier.asked.size(), 1);
        QVERIFY(m_cashier.asked.first().startsWith(QStringLiteral("Customer Has Already Paid|")));
        QCOMPARE(till()->confirmedPayment().reference, QStringLiteral("SJK84L92PQ"));
        QVERIFY(drops().empty());

        m_cashier.answers = {true};
        QVERIFY(till()->handOverTill());
        QVERIFY(holdsNothing());
        QCOMPARE(drops().size(), std::size_t(1));
        QVERIFY(drops().front().summary.contains(QStringLiteral("SJK84L92PQ")));
        const QJsonObject kept =
            QJsonDocument::fromJson(vault()->readSecureValue(QStringLiteral("pos_cart_draft")).toUtf8()).object();
        QVERIFY(!kept.contains(QStringLiteral("confirmed_payment")));
        // The next cart of the same total is settled by nothing.
        ringPack();
        QVERIFY(holdsNothing());
    }
};

QTEST_MAIN(TestPaidCartInWindow)
#include "tst_paidcartinwindow.moc"
