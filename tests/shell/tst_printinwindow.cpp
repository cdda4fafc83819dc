// The till's receipts in the main window, printed through a real print system
// (a private cupsd whose default queue hands its jobs to a raw-TCP printer on
// 127.0.0.1) behind a door that answers only after 5 s, as a busy or stalled
// print service does: the checkout returns and the till takes the next
// customer while the receipt is still out; the receipts come out afterwards,
// in the order the sales were made, each told by a toast; a document printed
// again from the documents page takes the same worker; a printer that fails
// says why. The drawer opened by hand goes the same way, and a sign-out with
// a job out waits for it with the window turning.
#include "../pages/TillPageFixture.h"
#include "../services/PdfText.h"
#include "CupsSandbox.h"
#include "DeviceStandIns.h"
#include "FreshVault.h"
#include "SessionWindowKit.h"
#include "SettingsSections.h"
#include "SlowPrintService.h"
#include "TestShard.h"
#include "ToastLog.h"
#include "UnderWayWatch.h"

#include "data/VaultDatabase.h"
#include "pages/documents/DocumentsDelegates.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/documents/DocumentsPage.h"
#include "pages/inventory/InventoryPage.h"
#include "pages/inventory/LabelStudio.h"
#include "pages/pos/PosPage.h"
#include "pages/settings/SettingsPage.h"
#include "records/Documents.h"
#include "services/hardware/CashDrawer.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/PrintQueue.h"
#include "shell/mainwindow/MainWindow.h"
#include "shell/mainwindow/ShellServices.h"
#include "uikit/LabelPrintDialog.h"
#include "uikit/Theme.h"

#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QtTest>

#include <atomic>
#include <vector>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QString kBreadCode = QStringLiteral("6001234500017");
// The longest a turn of the window's event loop may take while a print job is out.
constexpr std::chrono::milliseconds kLongestTurn{500};
using Clock = UnderWayWatch::Clock;

// Every stretch the window's thread spent between two turns of a 10 ms
// timer, from the end of one tick to the start of the next.
class TurnLog {
public:
    TurnLog()
    {
        m_ticker.setInterval(10);
        QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] {
            stretches.tickBegan();
            stretches.tickEnded();
        });
        m_ticker.start();
    }
    WindowStretches stretches;

private:
    QTimer m_ticker;
};

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return probe.serverPort();
}

// The text of a PDF job the printer took.
QString jobText(const QByteArray &pdf)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/solvanta-job-XXXXXX.pdf"));
    if (!file.open()) return QString();
    file.write(pdf);
    file.flush();
    return pdfText(file.fileName());
}

} // namespace

class TestPrintInWindow : public QObject {
    Q_OBJECT
    CupsSandbox m_cups;
    std::unique_ptr<SlowPrintService> m_slow;
    std::unique_ptr<LoopbackPrinter> m_printer;
    QTemporaryDir m_devices;
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    std::unique_ptr<ProcessCloud> m_cloud;
    std::unique_ptr<MainWindow> m_window;
    ScriptedQuestions m_questions;
    std::unique_ptr<ToastLog> m_toasts;
    TestShard m_shard;

    PosPage *till() const { return static_cast<PosPage *>(m_window->page(QStringLiteral("pos"))); }
    PrintQueue *queue() const { return m_window->services()->printQueue(); }
    HardwareManager *hardware() const { return m_window->services()->hardware(); }

    // A cash sale of a loaf (and what the cart held), paid with 500, rung as a cashier does; the
    // sale's number.
    QString sellALoaf()
    {
        if (!till()->handleScannedCode(kBreadCode)) return QStringLiteral("<scan refused>");
        m_questions.dialogs = [](QDialog *d) {
            auto *field = d->findChild<QDoubleSpinBox *>(QStringLiteral("CashTenderedField"));
            if (!field) return int(QDialog::Rejected);
            field->setValue(500);
            return int(QDialog::Accepted);
        };
        QPushButton *complete = nullptr;
        for (QPushButton *b : till()->findChildren<QPushButton *>())
            if (b->objectName() == QLatin1String("completeSale") ||
                b->property("tillPart").toString() == QLatin1String("completeSale"))
                complete = b;
        if (!complete) return QStringLiteral("<no Complete Sale button>");
        const int before = m_toasts->shown.size();
        QTest::mouseClick(complete, Qt::LeftButton);
        for (int i = before; i < m_toasts->shown.size(); ++i) {
            const QString title = m_toasts->shown[i].value(0);
            if (title.startsWith(QStringLiteral("Sale completed — ")))
                return title.mid(QStringLiteral("Sale completed — ").size());
        }
        return QStringLiteral("<no sale toast: %1>").arg(m_toasts->summary());
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_cups.start(), qPrintable(m_cups.lastError));
        m_printer = std::make_unique<LoopbackPrinter>();
        QVERIFY(m_printer->isListening());
        QVERIFY2(m_cups.addSocketQueue(QStringLiteral("Receipts"), m_printer->port()),
                 qPrintable(m_cups.lastError));
        QVERIFY2(m_cups.setDefault(QStringLiteral("Receipts")), qPrintable(m_cups.lastError));
        // From here on the program's print system answers after 5 s.
        m_slow = std::make_unique<SlowPrintService>(m_cups.socketPath(), 5000);
        QVERIFY(m_slow->start());
        m_slow->point();
        // No receipt printer node of this machine is taken for the till's.
        HardwareManager::setScanTargetsForTests(m_devices.path(), {}, 0);
        m_toasts = std::make_unique<ToastLog>();
    }
    void cleanupTestCase() { m_toasts.reset(); }
    void init()
    {
        // The stalled printer's cases wait out as long as every other check
        // together: run as two processes, they are one share and the rest the other.
        const bool stalled = qstrcmp(QTest::currentTestFunction(), "signingOutPastAStalledPrinter") == 0;
        if (!m_shard.takesShare(stalled ? 1 : 0)) QSKIP("run by the other share of this test");
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        InventoryItem bread = product(QStringLiteral("p-bread"), QStringLiteral("Bread"), 60);
        bread.tenant_id = m_fresh->get()->currentTenantId();
        bread.barcode = kBreadCode;
        bread.stock_qty = 100;
        QVERIFY(m_fresh->get()->saveInventoryItem(bread, false));
        // As the program builds it: the session window with the process's
        // cloud client and sync engine.
        m_cloud = std::make_unique<ProcessCloud>(m_fresh->get());
        m_window = openSessionWindow(m_fresh->get(), *m_cloud);
        QVERIFY(m_window);
        m_window->resize(1366, 768);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(queue());
        QCOMPARE(hardware()->printQueue(), queue());
        // The receipt on the 80 mm roll, printed by itself; no drawer.
        PosHardwareConfig config;
        config.receipt_paper_width = QStringLiteral("80mm");
        config.auto_open_on_cash = false;
        QVERIFY(hardware()->saveConfig(config));
        m_window->navigateTo(QStringLiteral("pos"));
        QVERIFY(till());
        till()->setQuestions(&m_questions);
        m_toasts->shown.clear();
    }
    void cleanup()
    {
        if (m_window && queue())
            QVERIFY(QTest::qWaitFor([this] { return queue()->pendingJobs() == 0; }, 120000));
        m_questions.dialogs = nullptr;
        m_window.reset();
        m_cloud.reset();
        m_fresh.reset();
    }

    void tillIsReadyWhileTheReceiptIsOut()
    {
        const int jobsBefore = int(m_printer->jobs().size());
        const QString first = sellALoaf();
        QVERIFY2(first.startsWith(QLatin1String("RCP-")), qPrintable(first));
        // The sale is stored and the till empty while its receipt waits on
        // the print service.
        QVERIFY(till()->cartLines().empty());
        QCOMPARE(queue()->pendingJobs(), 1);
        QCOMPARE(int(m_printer->jobs().size()), jobsBefore);
        QVERIFY(m_toasts->titled(QStringLiteral("Receipt")).isEmpty());
        FinancialDocument stored;
        QVERIFY(m_fresh->get()->findDocumentByNumber(m_fresh->get()->currentTenantId(), first, &stored));

        // The next customer at once: the scan is taken, and paid.
        QVERIFY(till()->handleScannedCode(kBreadCode));
        QCOMPARE(till()->cartLines().size(), std::size_t(1));
        QVERIFY(queue()->pendingJobs() >= 1);
        const QString second = sellALoaf();
        QVERIFY2(second.startsWith(QLatin1String("RCP-")) && second != first, qPrintable(second));
        QVERIFY(till()->cartLines().empty());

        // Both receipts come out afterwards, in the order of the sales, and
        // each says so.
        QVERIFY(QTest::qWaitFor([this] { return m_toasts->titled(QStringLiteral("Receipt")).size() >= 2; },
                                120000));
        const QList<QStringList> told = m_toasts->titled(QStringLiteral("Receipt"));
        QCOMPARE(told.value(0).value(0), QStringLiteral("Receipt printed"));
        QCOMPARE(told.value(0).value(1), first + QStringLiteral("  ·  Printed to Receipts"));
        QCOMPARE(told.value(1).value(0), QStringLiteral("Receipt printed"));
        QCOMPARE(told.value(1).value(1), second + QStringLiteral("  ·  Printed to Receipts"));
        QVERIFY(m_printer->waitForJobs(jobsBefore + 2, 60000));
        const QString firstPage = jobText(m_printer->jobs().value(jobsBefore));
        const QString secondPage = jobText(m_printer->jobs().value(jobsBefore + 1));
        QVERIFY2(firstPage.contains(first) && !firstPage.contains(second), qPrintable(firstPage));
        QVERIFY2(secondPage.contains(second), qPrintable(secondPage));
        QVERIFY(m_slow->connections() > 0);
    }

    // A document printed again from the documents page takes the same worker:
    // the click returns while the print service has yet to answer, and the
    // copy comes out afterwards.
    void documentsPagePrintsBesideTheWindow()
    {
        PosHardwareConfig config = hardware()->loadConfig();
        config.auto_print_pos_receipt = false;
        QVERIFY(hardware()->saveConfig(config));
        const QString number = sellALoaf();
        QVERIFY2(number.startsWith(QLatin1String("RCP-")), qPrintable(number));
        QCOMPARE(queue()->pendingJobs(), 0);
        const int jobsBefore = int(m_printer->jobs().size());

        m_window->navigateTo(QStringLiteral("documents"));
        auto *documents = static_cast<DocumentsPage *>(m_window->page(QStringLiteral("documents")));
        QVERIFY(documents);
        auto rowOf = [documents, number]() {
            DocumentsModel *model = documents->model();
            for (int r = 0; r < model->rowCount(); ++r)
                if (const DocumentArchiveEntry *entry = model->entryAt(r);
                    entry && entry->doc_number == number)
                    return r;
            return -1;
        };
        QVERIFY(QTest::qWaitFor([&] { return rowOf() >= 0; }, 20000));
        QTableView *view = documents->table();
        const QModelIndex index = documents->model()->index(rowOf(), DocumentsModel::ActionsColumn);
        view->scrollTo(index);
        const QRect button = documents->actionsDelegate()->buttonRect(view->visualRect(index), index,
                                                                      DocumentsModel::PrintAction);
        QVERIFY(!button.isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
        QCOMPARE(queue()->pendingJobs(), 1);
        QCOMPARE(int(m_printer->jobs().size()), jobsBefore);
        QVERIFY(m_toasts->titled(QStringLiteral("Document")).isEmpty());
        QVERIFY(QTest::qWaitFor([this] { return queue()->pendingJobs() == 0; }, 120000));
        QVERIFY(m_printer->waitForJobs(jobsBefore + 1, 60000));
        const QString page = jobText(m_printer->jobs().value(jobsBefore));
        QVERIFY2(page.contains(number), qPrintable(page));
        // No dialog opened, so the toast is what says where the copy went.
        QVERIFY(QTest::qWaitFor([this] { return !m_toasts->titled(QStringLiteral("Document")).isEmpty(); }, 10000));
        QCOMPARE(m_toasts->titled(QStringLiteral("Document")),
                 (QList<QStringList>{{QStringLiteral("Document printed"),
                                      number + QStringLiteral("  ·  Printed to Receipts")}}));
    }

    // The documents page's print icon on an invoice printer that refuses the
    // connection: the print dialog is offered, and whether it is cancelled or
    // a printer is chosen there, a toast says what became of the copy.
    void documentPrintSaysWhereOrWhyNot_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("ending");
        QTest::addRow("dialog cancelled") << false << "Document not printed" << ". Printing cancelled";
        QTest::addRow("printer chosen") << true << "Document printed" << ". Printed to Receipts";
    }
    void documentPrintSaysWhereOrWhyNot()
    {
        QFETCH(bool, choose);
        QFETCH(QString, title);
        QFETCH(QString, ending);
        PosHardwareConfig config = hardware()->loadConfig();
        config.auto_print_pos_receipt = false;
        const quint16 closed = closedPort();
        config.invoice_printer_uri = QStringLiteral("tcp://127.0.0.1:%1").arg(closed);
        QVERIFY(hardware()->saveConfig(config));
        const QString number = sellALoaf();
        QVERIFY2(number.startsWith(QLatin1String("RCP-")), qPrintable(number));
        // The receipt printed again on A4, as an invoice is: the invoice printer's way.
        VaultDatabase *vault = m_fresh->get();
        FinancialDocument stored;
        QVERIFY(vault->findDocumentByNumber(vault->currentTenantId(), number, &stored));
        stored.doc_type = QStringLiteral("invoice");
        QVERIFY(vault->saveDocument(stored, false));
        setPrintDialogRunnerForTests([choose](QPrinter *printer, QWidget *) {
            printer->setPrinterName(QStringLiteral("Receipts"));
            return choose;
        });
        const auto noRunner = qScopeGuard([] { setPrintDialogRunnerForTests({}); });
        const int jobsBefore = int(m_printer->jobs().size());

        m_window->navigateTo(QStringLiteral("documents"));
        auto *documents = static_cast<DocumentsPage *>(m_window->page(QStringLiteral("documents")));
        QVERIFY(documents);
        auto rowOf = [documents, number]() {
            DocumentsModel *model = documents->model();
            for (int r = 0; r < model->rowCount(); ++r)
                if (const DocumentArchiveEntry *entry = model->entryAt(r); entry && entry->doc_number == number)
                    return r;
            return -1;
        };
        QVERIFY(QTest::qWaitFor([&] { return rowOf() >= 0; }, 20000));
        QTableView *view = documents->table();
        const QModelIndex index = documents->model()->index(rowOf(), DocumentsModel::ActionsColumn);
        view->scrollTo(index);
        const QRect button = documents->actionsDelegate()->buttonRect(view->visualRect(index), index,
                                                                      DocumentsModel::PrintAction);
        QVERIFY(!button.isEmpty());
        m_toasts->shown.clear();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
        QVERIFY(QTest::qWaitFor([this] { return !m_toasts->titled(QStringLiteral("Document")).isEmpty(); }, 120000));
        const QStringList told = m_toasts->titled(QStringLiteral("Document")).value(0);
        QCOMPARE(told.value(0), title);
        QCOMPARE(told.value(1),
                 number + QStringLiteral("  ·  Could not connect to network printer 127.0.0.1:%1: Connection refused")
                              .arg(closed) +
                     ending);
        // The copy sent to the printer chosen comes out there; none when cancelled.
        if (choose) {
            QVERIFY(m_printer->waitForJobs(jobsBefore + 1, 60000));
            QVERIFY(jobText(m_printer->jobs().value(jobsBefore)).contains(number));
        } else {
            QTest::qWait(500);
            QCOMPARE(int(m_printer->jobs().size()), jobsBefore);
        }
    }

    // A sheet of price labels printed from the label studio goes to the same
    // worker: the studio is opened by the inventory page's "  Labels" button,
    // its print click returns while the print service has yet to answer, and
    // the sheet comes out afterwards.
    void labelSheetPrintsBesideTheWindow()
    {
        QCOMPARE(PrintQueue::sessionQueue(), queue());
        setPrintDialogRunnerForTests([](QPrinter *printer, QWidget *) {
            printer->setPrinterName(QStringLiteral("Receipts"));
            return true;
        });
        const auto noRunner = qScopeGuard([] { setPrintDialogRunnerForTests({}); });
        const int jobsBefore = int(m_printer->jobs().size());
        m_window->navigateTo(QStringLiteral("inventory"));
        auto *inventory = qobject_cast<InventoryPage *>(m_window->page(QStringLiteral("inventory")));
        QVERIFY(inventory);
        inventory->setQuestions(&m_questions);
        QPushButton *labels = buttonShowing(inventory, QStringLiteral("  Labels"));
        QVERIFY(labels);
        QString studioSeen;
        int pendingAfterClick = -1;
        int printedAfterClick = -1;
        m_questions.dialogs = [&](QDialog *dialog) {
            auto *studio = qobject_cast<LabelStudioDialog *>(dialog);
            if (!studio) return int(QDialog::Rejected);
            studioSeen = studio->rowsModel()->index(0, LabelRowsModel::NameColumn).data().toString();
            QPushButton *oneEach = buttonShowing(studio, QStringLiteral("1 Copy Each"));
            QPushButton *print = buttonShowing(studio, QStringLiteral("  Print Labels"));
            if (!oneEach || !print) return int(QDialog::Rejected);
            QTest::mouseClick(oneEach, Qt::LeftButton);
            QTest::mouseClick(print, Qt::LeftButton);
            pendingAfterClick = queue()->pendingJobs();
            printedAfterClick = int(m_printer->jobs().size());
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(labels, Qt::LeftButton);
        m_questions.dialogs = nullptr;
        QVERIFY2(studioSeen.contains(QStringLiteral("Bread")), qPrintable(studioSeen));
        QCOMPARE(pendingAfterClick, 1);
        QCOMPARE(printedAfterClick, jobsBefore);
        QVERIFY(QTest::qWaitFor([this] { return queue()->pendingJobs() == 0; }, 120000));
        QVERIFY(m_printer->waitForJobs(jobsBefore + 1, 60000));
        const QString sheet = jobText(m_printer->jobs().value(jobsBefore));
        QVERIFY2(sheet.contains(QStringLiteral("Bread")), qPrintable(sheet));
    }

    // The page of `where` on screen: the till, or Settings' hardware section.
    bool showDrawerButtonPage(const QString &where)
    {
        if (where == QLatin1String("till")) {
            m_window->navigateTo(QStringLiteral("pos"));
            return true;
        }
        m_window->navigateTo(QStringLiteral("settings"));
        auto *settings = qobject_cast<SettingsPage *>(m_window->page(QStringLiteral("settings")));
        return settings && openSettingsSection(settings, SettingsPage::HardwareSection);
    }
    // Presses the drawer button of `where` as a person does: the till's
    // drawer dialog's "  Pop Open Physical Drawer", or Settings' "  Open Money
    // Box". `afterPress` runs as soon as the press has returned. Empty when
    // pressed, else what was missing.
    QString pressDrawerButton(const QString &where, const std::function<void()> &afterPress)
    {
        if (where == QLatin1String("till")) {
            QPushButton *drawer = nullptr;
            for (QPushButton *b : till()->findChildren<QPushButton *>())
                if (b->property("tillPart").toString() == QLatin1String("drawer")) drawer = b;
            if (!drawer) return QStringLiteral("no drawer button on the till");
            QString missing;
            m_questions.dialogs = [&](QDialog *dialog) {
                QPushButton *pop = buttonShowing(dialog, QStringLiteral("  Pop Open Physical Drawer"));
                if (!pop) {
                    missing = QStringLiteral("no pop button in the drawer dialog");
                    return int(QDialog::Rejected);
                }
                QTest::mouseClick(pop, Qt::LeftButton);
                afterPress();
                return int(QDialog::Accepted);
            };
            QTest::mouseClick(drawer, Qt::LeftButton);
            m_questions.dialogs = nullptr;
            return missing;
        }
        auto *settings = qobject_cast<SettingsPage *>(m_window->page(QStringLiteral("settings")));
        if (!settings) return QStringLiteral("no settings page");
        QPushButton *open = buttonShowing(settings, QStringLiteral("  Open Money Box"));
        if (!open || !open->isEnabled()) return QStringLiteral("no Open Money Box button to press");
        QTest::mouseClick(open, Qt::LeftButton);
        afterPress();
        return QString();
    }

    void drawerOpensBesideTheWindow_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("title");
        QTest::addRow("till") << "till" << "Money Box Opened";
        QTest::addRow("settings") << "settings" << "Money Box Triggered";
    }
    // The drawer on the receipt printer's port, through the print service
    // that answers after 5 s: the press returns at once, the window keeps
    // turning, a second press meanwhile sends nothing more, and the pulse
    // reaches the printer afterwards with its toast.
    void drawerOpensBesideTheWindow()
    {
        QFETCH(QString, where);
        QFETCH(QString, title);
        PosHardwareConfig config = hardware()->loadConfig();
        config.cash_drawer_mode = QStringLiteral("printer_rj11");
        config.receipt_printer_uri = QStringLiteral("spool://Receipts");
        QVERIFY(hardware()->saveConfig(config));
        const int jobsBefore = int(m_printer->jobs().size());
        QVERIFY(showDrawerButtonPage(where));

        std::atomic_bool out{false};
        UnderWayWatch watch([&out] { return out.load(); });
        TurnLog turns;
        int pendingAfterPress = -1;
        int toastsAfterPress = -1;
        int pendingAfterSecond = -1;
        bool once = true;
        out = true;
        const QString pressed = pressDrawerButton(where, [&] {
            if (!once) return;
            once = false;
            pendingAfterPress = queue()->pendingJobs();
            toastsAfterPress = int(m_toasts->titled(QStringLiteral("Money Box")).size());
        });
        QVERIFY2(pressed.isEmpty(), qPrintable(pressed));
        // Pressed again while the pulse is out: it is not queued behind it.
        QVERIFY2(pressDrawerButton(where, [&] { pendingAfterSecond = queue()->pendingJobs(); }).isEmpty(),
                 "the second press");
        QCOMPARE(pendingAfterPress, 1);
        QCOMPARE(toastsAfterPress, 0);
        QCOMPARE(pendingAfterSecond, 1);
        QCOMPARE(int(m_printer->jobs().size()), jobsBefore);

        QVERIFY(QTest::qWaitFor([this] { return !m_toasts->titled(QStringLiteral("Money Box")).isEmpty(); },
                                120000));
        out = false;
        QVERIFY(QTest::qWaitFor([&] { return watch.ended() && !turns.stretches.waits.empty() && turns.stretches.waits.back().from > watch.end(); }, 10000));
        watch.stop();
        const QStringList held = watch.heldUp(turns.stretches.waits, kLongestTurn, QStringLiteral("the drawer pulse"));
        QVERIFY2(held.isEmpty(), qPrintable(QStringLiteral("the window was held up while the pulse was out: ") +
                                            held.join(QStringLiteral("; "))));
        const QList<QStringList> told = m_toasts->titled(QStringLiteral("Money Box"));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.value(0).value(0), title);
        QCOMPARE(told.value(0).value(1), QStringLiteral("Cash drawer RJ11 pulse sent to printer queue Receipts"));
        QVERIFY(m_printer->waitForJobs(jobsBefore + 1, 60000));
        QCOMPARE(int(m_printer->jobs().size()), jobsBefore + 1);
        QVERIFY(m_printer->jobs().value(jobsBefore).contains(drawerPulseBytes()));
        QCOMPARE(queue()->pendingJobs(), 0);
    }

    void drawerOnAFailingPrinterSaysWhy_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("title");
        QTest::addRow("till") << "till" << "Money Box";
        QTest::addRow("settings") << "settings" << "Money Box Status";
    }
    // A receipt printer that refuses the connection: the press returns with
    // the pulse still out, and the toast afterwards says why.
    void drawerOnAFailingPrinterSaysWhy()
    {
        QFETCH(QString, where);
        QFETCH(QString, title);
        const quint16 closed = closedPort();
        PosHardwareConfig config = hardware()->loadConfig();
        config.cash_drawer_mode = QStringLiteral("printer_rj11");
        config.receipt_printer_uri = QStringLiteral("tcp://127.0.0.1:%1").arg(closed);
        QVERIFY(hardware()->saveConfig(config));
        QVERIFY(showDrawerButtonPage(where));
        int pendingAfterPress = -1;
        const QString pressed = pressDrawerButton(where, [&] { pendingAfterPress = queue()->pendingJobs(); });
        QVERIFY2(pressed.isEmpty(), qPrintable(pressed));
        QCOMPARE(pendingAfterPress, 1);
        QVERIFY(QTest::qWaitFor([this] { return !m_toasts->titled(QStringLiteral("Money Box")).isEmpty(); },
                                60000));
        const QStringList told = m_toasts->titled(QStringLiteral("Money Box")).value(0);
        QCOMPARE(told.value(0), title);
        QCOMPARE(told.value(1),
                 QStringLiteral("Could not connect to network printer 127.0.0.1:%1: Connection refused").arg(closed));
    }

    // Signing out while a sale's receipt waits on the print service: the
    // sign-out says it waits, the window keeps turning, the receipt prints,
    // and then the session ends and its window goes, as the program's
    // session loop lets it go.
    void signingOutWaitsForTheJobsOut()
    {
        const int jobsBefore = int(m_printer->jobs().size());
        const QString number = sellALoaf();
        QVERIFY2(number.startsWith(QLatin1String("RCP-")), qPrintable(number));
        QCOMPARE(queue()->pendingJobs(), 1);
        QSignalSpy loggedOut(m_window.get(), &MainWindow::sessionLoggedOut);
        std::atomic_bool out{true};
        connect(
            m_window.get(), &MainWindow::sessionLoggedOut, this,
            [this, &out] {
                m_window.reset();
                out = false;
            },
            Qt::QueuedConnection);
        UnderWayWatch watch([&out] { return out.load(); });
        TurnLog turns;
        m_toasts->shown.clear();
        m_window->signOut();
        QCOMPARE(loggedOut.count(), 0);
        QCOMPARE(m_toasts->summary(),
                 QStringLiteral("Printing is under way|You are signed out once the print jobs have ended."));
        m_window->signOut(); // pressed again: still the one wait
        QVERIFY(QTest::qWaitFor([&] { return !m_window; }, 120000));
        QCOMPARE(loggedOut.count(), 1);
        QVERIFY(QTest::qWaitFor([&] { return watch.ended() && !turns.stretches.waits.empty() && turns.stretches.waits.back().from > watch.end(); }, 10000));
        watch.stop();
        const QStringList held = watch.heldUp(turns.stretches.waits, kLongestTurn, QStringLiteral("the sign-out"));
        QVERIFY2(held.isEmpty(), qPrintable(QStringLiteral("the window was held up while the receipt was out: ") +
                                            held.join(QStringLiteral("; "))));
        QVERIFY(m_printer->waitForJobs(jobsBefore + 1, 60000));
        const QString page = jobText(m_printer->jobs().value(jobsBefore));
        QVERIFY2(page.contains(number), qPrintable(page));
    }

    void signingOutPastAStalledPrinter_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("sales");
        QTest::addColumn<int>("printed"); // of the sales' receipts, once the service answers
        QTest::addRow("sign out, let them print") << QString::fromLatin1(MainWindow::kSignOutLettingJobsFinish) << 2 << 2;
        QTest::addRow("cancel the jobs not yet sent") << QString::fromLatin1(MainWindow::kSignOutCancellingJobs) << 2 << 1;
        QTest::addRow("keep waiting") << QString::fromLatin1(MainWindow::kKeepWaitingForJobs) << 1 << 1;
    }
    // A print service that takes far longer than the sign-out waits: the
    // sign-out says it waits, then asks, naming the jobs out. Signing out
    // lets them print beyond the window; cancelling drops the one not yet
    // sent (the one being sent goes on); keeping on waiting keeps the
    // session, which ends once the jobs have.
    void signingOutPastAStalledPrinter()
    {
        QFETCH(QString, answer);
        QFETCH(int, sales);
        QFETCH(int, printed);
        SlowPrintService stalled(m_cups.socketPath(), 9000);
        QVERIFY(stalled.start());
        stalled.point();
        const auto back = qScopeGuard([this] { m_slow->point(); });
        m_window->setPrintJobWaitLimit(1500);
        const int jobsBefore = int(m_printer->jobs().size());
        QStringList numbers;
        for (int i = 0; i < sales; ++i) numbers << sellALoaf();
        for (const QString &number : numbers) QVERIFY2(number.startsWith(QLatin1String("RCP-")), qPrintable(number));
        QCOMPARE(queue()->pendingJobs(), sales);
        QPointer<PrintQueue> jobs(queue());
        QSignalSpy loggedOut(m_window.get(), &MainWindow::sessionLoggedOut);
        connect(
            m_window.get(), &MainWindow::sessionLoggedOut, this, [this] { m_window.reset(); }, Qt::QueuedConnection);
        m_toasts->shown.clear();
        m_window->signOut();
        QCOMPARE(m_toasts->summary(),
                 QStringLiteral("Printing is under way|You are signed out once the print jobs have ended."));

        auto question = [this]() -> QMessageBox * {
            if (!m_window) return nullptr;
            auto *box = m_window->findChild<QMessageBox *>(QStringLiteral("PrintJobsOutQuestion"));
            return box && box->isVisible() ? box : nullptr;
        };
        QVERIFY(QTest::qWaitFor([&] { return question() != nullptr; }, 8000));
        QMessageBox *box = question();
        if (const QString shots = qEnvironmentVariable("PRINT_SHOTS"); !shots.isEmpty()) {
            box->grab().save(shots + QStringLiteral("/print-jobs-question.png"));
            applyTheme(qApp, true);
            QApplication::processEvents();
            box->grab().save(shots + QStringLiteral("/print-jobs-question-dark.png"));
            applyTheme(qApp, false);
        }
        for (const QString &number : numbers)
            QVERIFY2(box->text().contains(QStringLiteral("Receipt ") + number), qPrintable(box->text()));
        QCOMPARE(loggedOut.count(), 0);
        QAbstractButton *pressed = nullptr;
        for (QAbstractButton *b : box->buttons())
            if (b->text() == answer) pressed = b;
        QVERIFY(pressed);
        QTest::mouseClick(pressed, Qt::LeftButton);

        if (answer == QLatin1String(MainWindow::kKeepWaitingForJobs)) {
            // Still signed in, and asked again once as long has passed.
            QTest::qWait(200);
            QVERIFY(m_window);
            QCOMPARE(loggedOut.count(), 0);
            QVERIFY(QTest::qWaitFor([&] { return question() != nullptr; }, 8000));
        } else {
            // Signed out at once, the jobs still out.
            QVERIFY(QTest::qWaitFor([&] { return !m_window; }, 5000));
            QCOMPARE(loggedOut.count(), 1);
            QVERIFY(jobs);
            QVERIFY(jobs->pendingJobs() > 0);
        }
        // Once the print service answers the queue ends by itself (or, kept
        // waiting, the session ends with its jobs).
        QVERIFY(QTest::qWaitFor([&] { return !jobs && !m_window; }, 120000));
        QCOMPARE(loggedOut.count(), 1);
        QVERIFY(m_printer->waitForJobs(jobsBefore + printed, 60000));
        QTest::qWait(500);
        QCOMPARE(int(m_printer->jobs().size()), jobsBefore + printed);
        for (int i = 0; i < printed; ++i)
            QVERIFY(jobText(m_printer->jobs().value(jobsBefore + i)).contains(numbers.value(i)));
    }

    // A receipt printer that refuses the connection: the sale stands, the
    // till is free, and the toast says why the receipt did not print.
    void failingPrinterSaysWhy()
    {
        const quint16 closed = closedPort();
        PosHardwareConfig config = hardware()->loadConfig();
        config.receipt_printer_uri = QStringLiteral("tcp://127.0.0.1:%1").arg(closed);
        QVERIFY(hardware()->saveConfig(config));
        const QString number = sellALoaf();
        QVERIFY2(number.startsWith(QLatin1String("RCP-")), qPrintable(number));
        QVERIFY(till()->cartLines().empty());
        QVERIFY(QTest::qWaitFor([this] { return !m_toasts->titled(QStringLiteral("Receipt")).isEmpty(); },
                                60000));
        const QStringList told = m_toasts->titled(QStringLiteral("Receipt")).value(0);
        QCOMPARE(told.value(0),
                 QStringLiteral(
                     "Receipt not printed: Could not connect to network printer 127.0.0.1:%1: Connection "
                     "refused")
                     .arg(closed));
        QCOMPARE(told.value(1), number);
    }
};

QTEST_MAIN(TestPrintInWindow)
#include "tst_printinwindow.moc"
