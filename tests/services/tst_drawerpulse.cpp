#include "CupsSandbox.h"
#include "DeviceStandIns.h"
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "services/hardware/CashDrawer.h"
#include "services/hardware/HardwareManager.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// ESC @ followed by two ESC p commands that differ only in their third byte, 00 and 01: 2 + 5 + 5
// = 12 bytes.
const QByteArray kPulse = QByteArray::fromHex("1B401B700019FA1B700119FA");
// The same twelve bytes behind a 07. It is spelled out instead of being built from kPulse, so a
// change to the sequence has to be made in both literals.
const QByteArray kStandalonePulse = QByteArray::fromHex("071B401B700019FA1B700119FA");
// Goes with a false return: no queue took the pulse and no listed drawer was there to take it. The
// text is compared word for word.
const QString kNoWay =
    QStringLiteral("Drawer pulse ready (connect a USB, Serial, Bluetooth, LAN, or CUPS/Windows POS "
                   "thermal printer to trigger RJ11 Pin 2/5).");

} // namespace

// Qt Test runs init and cleanup around each data row, so one row never sees the config or the
// listed drawers of another. Members are destroyed in reverse order, which takes the manager down
// before the vault it was built on.
class TestDrawerPulse : public QObject {
    Q_OBJECT
    CupsSandbox m_cups;
    // The print queues' printers: raw-TCP stand-ins behind the print system.
    LoopbackPrinter m_officePrinter;
    // Its queue is added only by the row that needs it, because "auto" prefers POS-80 to the
    // office default and the office tests would then land here.
    LoopbackPrinter m_posPrinter;
    // Set once POS-80 has really been added, so cleanup knows whether there is a queue to remove.
    bool m_posQueue = false;
    std::unique_ptr<FreshVault<VaultDatabase>> m_vault;
    std::unique_ptr<HardwareManager> m_hw;
    // Handed to each manager as its device root; nothing here puts a file into it.
    QTemporaryDir m_root;

    // A loopback port nothing listens on.
    static QString deadAddress()
    {
        // Port 0 lets the system pick a free port. The probe closes when the function returns,
        // after the number has gone into the string, so a connection to it is refused.
        QTcpServer probe;
        probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        return QStringLiteral("tcp://127.0.0.1:%1").arg(probe.serverPort());
    }
    // Serves both as the stored id and as the end of the expected status text, so the two cannot
    // drift apart.
    static QString serialId(const PtyPair &pty)
    {
        return QStringLiteral("serial://") + pty.slavePath() + QStringLiteral(":9600");
    }
    // Starts from a default config, so nothing carries over from an earlier call. It saves through
    // the current manager, which is why tests that list drawers call listSerialDrawer first.
    void configure(const QString &mode, const QString &drawerUri, const QString &receiptPrinter)
    {
        PosHardwareConfig c;
        c.cash_drawer_mode = mode;
        c.cash_drawer_uri = drawerUri;
        c.receipt_printer_uri = receiptPrinter;
        m_hw->saveConfig(c);
    }
    // Drawers the owner listed, in order: a serial box (standing in as a
    // pseudo-terminal) after any other addresses given.
    void listSerialDrawer(const PtyPair &pty, const QStringList &before = {})
    {
        QJsonArray stored;
        for (const QString &id : before)
            stored.append(QJsonObject{{"id", id}, {"category", "cash_drawer"}, {"name", "Other box"}});
        // Goes last so that the entries in front must be passed over first: with two addresses in
        // before, this is the third drawer tried.
        stored.append(QJsonObject{{"id", serialId(pty)}, {"category", "cash_drawer"}, {"name", "Money box"}});
        (*m_vault)->writeSecureValue(QStringLiteral("pos_manual_devices"),
                                     QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact)));
        // Built after the write, so the new manager starts on a vault that already holds the list.
        // The device root belongs to the manager and has to be set again.
        m_hw = std::make_unique<HardwareManager>(m_vault->get());
        m_hw->setDeviceRoot(m_root.path());
    }

private slots:
    // A failure here makes Qt Test skip the test functions. Making the office printer the default
    // is what gives "auto" an unsuitable printer to land on.
    void initTestCase()
    {
        QVERIFY2(m_cups.start(), qPrintable(m_cups.lastError));
        QVERIFY2(m_cups.addSocketQueue(QStringLiteral("Office_Laser"), m_officePrinter.port()),
                 qPrintable(m_cups.lastError));
        QVERIFY(m_cups.setDefault(QStringLiteral("Office_Laser")));
    }
    void init()
    {
        m_vault = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_vault->open().isEmpty(), qPrintable(m_vault->lastError));
        m_hw = std::make_unique<HardwareManager>(m_vault->get());
        m_hw->setDeviceRoot(m_root.path());
    }
    void cleanup()
    {
        // The manager goes before the vault it uses. This also runs after a failed test, so the
        // queue is removed here and not at the end of a test that may have returned early.
        m_hw.reset();
        m_vault.reset();
        if (m_posQueue) m_cups.removeQueue(QStringLiteral("POS-80"));
        m_posQueue = false;
    }

    void pulseBytes()
    {
        // The other tests compare received bytes with the same literals, so a failure here points
        // at the sequence and not at the transport.
        QCOMPARE(drawerPulseBytes(), kPulse);
        QCOMPARE(standaloneDrawerPulseBytes(), kStandalonePulse);
    }

    void refusedWithoutTrying_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("status");
        // Has a complete address, which shows that the mode decides before the target is looked
        // at.
        QTest::addRow("disabled") << "disabled"
                                  << "tcp://127.0.0.1:9"
                                  << "Cash drawer trigger is disabled in Settings.";
        // Two spaces instead of an empty string: a blank target has to count as no target.
        QTest::addRow("direct port without target")
            << "direct_port"
            << "  "
            << "Select a Serial/USB/Network target for your Money Box in Settings.";
        QTest::addRow("network without target")
            << "network_escpos"
            << ""
            << "Select a Serial/USB/Network target for your Money Box in Settings.";
    }
    void refusedWithoutTrying()
    {
        QFETCH(QString, mode);
        QFETCH(QString, uri);
        QFETCH(QString, status);
        configure(mode, uri, QStringLiteral("auto"));
        QString got;
        QVERIFY(!m_hw->openCashDrawer(&got));
        QCOMPARE(got, status);
        // The status argument may be left out, and the refusal must stay the same.
        QVERIFY(!m_hw->openCashDrawer());
    }

    void networkDrawerGetsThirteenBytes()
    {
        LoopbackPrinter drawer;
        configure(QStringLiteral("network_escpos"), drawer.uri(), QStringLiteral("auto"));
        QString status;
        QVERIFY2(m_hw->openCashDrawer(&status), qPrintable(status));
        QCOMPARE(status, QStringLiteral("Cash drawer opened via ") + drawer.uri());
        QVERIFY(drawer.waitForJobs(1));
        QCOMPARE(drawer.lastJob(), kStandalonePulse);
    }

    void serialDrawerOverPseudoTerminal()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        const QString uri = QStringLiteral("serial://") + pty.slavePath() + QStringLiteral(":9600");
        configure(QStringLiteral("direct_port"), uri, QStringLiteral("auto"));
        QString status;
        QVERIFY2(m_hw->openCashDrawer(&status), qPrintable(status));
        QCOMPARE(status, QStringLiteral("Cash drawer opened via ") + uri);
        QCOMPARE(pty.read(kStandalonePulse.size()), kStandalonePulse);
    }

    void printerPortGetsTwelveBytes()
    {
        LoopbackPrinter printer;
        // An empty drawer address is no obstacle in this mode, since the target is the receipt
        // printer.
        configure(QStringLiteral("printer_rj11"), QString(), printer.uri());
        QString status;
        QVERIFY2(m_hw->openCashDrawer(&status), qPrintable(status));
        QCOMPARE(status, QStringLiteral("Cash drawer pulse sent via ") + printer.uri());
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(printer.lastJob(), kPulse);
    }

    // A drawer port the settings name, or a receipt printer on a port of its
    // own: when that fails, the failure is the answer and the listed drawers
    // are not tried instead.
    void failureIsReportedNotRedirected_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addRow("receipt printer's port") << "printer_rj11";
        QTest::addRow("network drawer") << "network_escpos";
        QTest::addRow("unknown mode acts as the printer port") << "weird";
    }
    void failureIsReportedNotRedirected()
    {
        QFETCH(QString, mode);
        PtyPair found;
        QVERIFY(found.isValid());
        listSerialDrawer(found);
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
            closedPort = probe.serverPort();
        }
        const QString dead = QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort);
        // The dead address fills both fields, so whichever one the mode reads, the connection is
        // refused.
        configure(mode, dead, dead);
        QString status;
        QVERIFY(!m_hw->openCashDrawer(&status));
        QCOMPARE(status,
                 QStringLiteral("Could not connect to network printer 127.0.0.1:%1: Connection refused")
                     .arg(closedPort));
        // The listed drawer works, so its silence proves there was no fallback. Asking for one
        // byte is enough to catch even part of a pulse.
        QCOMPARE(found.read(1, 300), QByteArray());
    }

    // "auto" that lands on an office printer: it has no drawer, so nothing is
    // sent to it; the drawers the owner listed are tried in order instead,
    // one that does not answer passed over.
    void officePrinterChosenAutomaticallyGetsNoPulse_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addRow("a listed serial drawer") << true;
        QTest::addRow("no drawer listed") << false;
    }
    void officePrinterChosenAutomaticallyGetsNoPulse()
    {
        QFETCH(bool, listed);
        PtyPair drawer;
        QVERIFY(drawer.isValid());
        if (listed) listSerialDrawer(drawer, {deadAddress(), QStringLiteral("rj11://receipt_printer")});
        configure(QStringLiteral("printer_rj11"), QString(), QStringLiteral("auto"));
        QString status;
        QCOMPARE(m_hw->openCashDrawer(&status), listed);
        QCOMPARE(status, listed ? QStringLiteral("Cash drawer opened via standalone trigger ") + serialId(drawer)
                                : kNoWay);
        QVERIFY(m_cups.waitIdle(QStringLiteral("Office_Laser")));
        QVERIFY(!m_officePrinter.waitForJobs(1, 300));
        if (listed) QCOMPARE(drawer.read(kStandalonePulse.size()), kStandalonePulse);
        else QCOMPARE(drawer.read(1, 300), QByteArray());
    }

    // Through the print system's raw job, when the queue was chosen by hand or
    // is a receipt printer.
    void pulseThroughPrintQueue_data()
    {
        QTest::addColumn<QString>("receiptPrinter");
        QTest::addColumn<QString>("queue");
        QTest::addRow("office queue chosen by hand") << "spool://Office_Laser"
                                                     << "Office_Laser";
        QTest::addRow("thermal queue chosen automatically") << "auto"
                                                            << "POS-80";
    }
    void pulseThroughPrintQueue()
    {
        QFETCH(QString, receiptPrinter);
        QFETCH(QString, queue);
        LoopbackPrinter *printer = &m_officePrinter;
        if (queue == QLatin1String("POS-80")) {
            QVERIFY2(m_cups.addSocketQueue(QStringLiteral("POS-80"), m_posPrinter.port()),
                     qPrintable(m_cups.lastError));
            m_posQueue = true;
            printer = &m_posPrinter;
        }
        // Earlier rows may have left jobs on this printer, so the wait below is for one more than
        // the present count.
        const qsizetype before = printer->jobs().size();
        configure(QStringLiteral("printer_rj11"), QString(), receiptPrinter);
        QString status;
        QVERIFY2(m_hw->openCashDrawer(&status), qPrintable(status));
        QCOMPARE(status, QStringLiteral("Cash drawer RJ11 pulse sent to printer queue ") + queue);
        QVERIFY(printer->waitForJobs(int(before) + 1, 30000));
        QCOMPARE(printer->lastJob(), kPulse);
    }

    // A queue that refuses the pulse: the listed drawer takes it; with none
    // listed, there is no way to the drawer.
    void queueThatRefusesGoesOnToListedDrawers_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addRow("a listed serial drawer") << true;
        QTest::addRow("no drawer listed") << false;
    }
    void queueThatRefusesGoesOnToListedDrawers()
    {
        QFETCH(bool, listed);
        PtyPair drawer;
        QVERIFY(drawer.isValid());
        if (listed) listSerialDrawer(drawer);
        // No queue of this name is added. A spool target that fails leads on to the listed
        // drawers, whereas a refused tcp address ends the attempt.
        configure(QStringLiteral("printer_rj11"), QString(), QStringLiteral("spool://No_Such_Queue"));
        QString status;
        QCOMPARE(m_hw->openCashDrawer(&status), listed);
        QCOMPARE(status, listed ? QStringLiteral("Cash drawer opened via standalone trigger ") + serialId(drawer)
                                : kNoWay);
        if (listed) QCOMPARE(drawer.read(kStandalonePulse.size()), kStandalonePulse);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared after the application, so the members are torn down while it still exists.
    TestDrawerPulse test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drawerpulse.moc"
