/*
 * Checks which printer address resolvePrinterUri picks from the saved configuration, the device
 * list, the USB printer nodes and the CUPS queues; its second argument is true for receipts and
 * false for invoices. Each test opens a new vault and builds a HardwareManager on it, so settings
 * and devices do not carry over from row to row. Queues would carry over, because one print system
 * is started for the whole class, so tests create them through setQueues and cleanup removes them.
 * Nothing is printed: the tests compare the returned address alone.
 */
#include "CupsSandbox.h"
#include "FreshVault.h"
#include "data/VaultDatabase.h"
#include "services/hardware/HardwareManager.h"
#include "services/hardware/PrinterResolution.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

class TestPrinterResolution : public QObject {
    Q_OBJECT
    CupsSandbox m_cups;
    // Queues created for the current row, remembered so that cleanup can remove them whether the
    // row passed or failed.
    QStringList m_queues;

    // Creates the queues first because the default must name one that exists. An empty
    // defaultQueue sets no default at all, which is a case of its own in the tables below. It
    // returns void because QVERIFY2 leaves a function with a bare return.
    void setQueues(const QStringList &queues, const QString &defaultQueue)
    {
        for (const QString &q : queues)
            QVERIFY2(!m_cups.addPdfQueue(q).isEmpty(), qPrintable(m_cups.lastError));
        if (!defaultQueue.isEmpty()) QVERIFY2(m_cups.setDefault(defaultQueue), qPrintable(m_cups.lastError));
        m_queues = queues;
    }

    static void touch(const QString &path)
    {
        // Opening a file for writing does not create its folders, so for dev/usb/lp3 under the
        // temporary root, dev/usb has to be made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }

private slots:
    // Qt Test runs this once before the tests and runs none of them if it fails, so the tests can
    // rely on a started print system.
    void initTestCase() { QVERIFY2(m_cups.start(), qPrintable(m_cups.lastError)); }
    // Runs after each data row, not just after each test function, so a row never sees the queues
    // of the row before it.
    void cleanup()
    {
        for (const QString &q : std::as_const(m_queues))
            m_cups.removeQueue(q);
        m_queues.clear();
    }

    void explicitChoices_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("resolved");
        QTest::addRow("explicit address, not looked up") << "tcp://192.168.1.50:9100"
                                                         << "tcp://192.168.1.50:9100";
        // Surrounding blanks are dropped, but the queue is not checked: no test creates
        // Missing_Queue and the address still comes back.
        QTest::addRow("explicit queue, trimmed") << "  spool://Missing_Queue "
                                                 << "spool://Missing_Queue";
        QTest::addRow("disabled") << "disabled"
                                  << "";
        // The keyword is matched by case, so AUTO is handed back like any explicit address instead
        // of starting a search.
        QTest::addRow("AUTO in capitals is taken literally") << "AUTO"
                                                             << "AUTO";
    }
    void explicitChoices()
    {
        QFETCH(QString, configured);
        QFETCH(QString, resolved);
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        HardwareManager hw(vault.get());
        PosHardwareConfig c;
        c.receipt_printer_uri = configured;
        c.invoice_printer_uri = configured;
        hw.saveConfig(c);
        QCOMPARE(resolvePrinterUri(&hw, true), resolved);
        QCOMPARE(resolvePrinterUri(&hw, false), resolved);
    }

    // "auto" against the print system's queues alone.
    void autoFromPrintQueues_data()
    {
        QTest::addColumn<QStringList>("queues");
        QTest::addColumn<QString>("defaultQueue");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("invoice");
        QTest::addRow("no printers at all") << QStringList() << ""
                                            << ""
                                            << "";
        QTest::addRow("only file and fax queues, one the default")
            << QStringList{"Solvanta_PDF", "Office_FAX", "cups-pdf"} << "Solvanta_PDF"
            << "spool://Solvanta_PDF"
            << "spool://Solvanta_PDF";
        // The same queues as the row above without a default: nothing is chosen, because a file or
        // fax queue counts only when it is the default.
        QTest::addRow("only file and fax queues, no default")
            << QStringList{"Solvanta_PDF", "Office_FAX", "cups-pdf"} << ""
            << ""
            << "";
        // For receipts the thermal name POS-80 beats the default queue; for invoices the default
        // wins.
        QTest::addRow("thermal queue for receipts, default for invoices")
            << QStringList{"Office_Laser", "POS-80"} << "Office_Laser"
            << "spool://POS-80"
            << "spool://Office_Laser";
        QTest::addRow("a file queue made the default is taken, not another queue")
            << QStringList{"Save_as_PDF", "Back_Office"} << "Save_as_PDF"
            << "spool://Save_as_PDF"
            << "spool://Save_as_PDF";
        QTest::addRow("without a default the file queue is passed by")
            << QStringList{"Save_as_PDF", "Back_Office"} << ""
            << "spool://Back_Office"
            << "spool://Back_Office";
        // The pdf ending outweighs the thermal name, so even a receipt gets no printer here.
        QTest::addRow("thermal name but a file queue") << QStringList{"POS-80-pdf"} << ""
                                                       << ""
                                                       << "";
    }
    void autoFromPrintQueues()
    {
        QFETCH(QStringList, queues);
        QFETCH(QString, defaultQueue);
        QFETCH(QString, receipt);
        QFETCH(QString, invoice);
        setQueues(queues, defaultQueue);
        QTemporaryDir root;
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        HardwareManager hw(vault.get());
        // An empty folder as device root keeps USB printers of the machine running the test out of
        // the receipt result.
        hw.setDeviceRoot(root.path());
        QCOMPARE(resolvePrinterUri(&hw, true), receipt);
        QCOMPARE(resolvePrinterUri(&hw, false), invoice);
        // Without a manager: the default configuration and no device list.
        QCOMPARE(resolvePrinterUri(nullptr, false), invoice);
    }

    // Receipts look at the device list and the USB printer nodes first;
    // invoices never do.
    void autoWithConfiguredPrinters()
    {
        setQueues({QStringLiteral("Office_Laser")}, QStringLiteral("Office_Laser"));
        QTemporaryDir root;
        // Plain files are enough, as resolving only looks for the nodes. lp3 is made before lp1,
        // yet lp1 is expected below, so creation order does not decide. The resulting address
        // leaves out the temporary root.
        touch(root.filePath(QStringLiteral("dev/usb/lp3")));
        touch(root.filePath(QStringLiteral("dev/usb/lp1")));
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        HardwareManager hw(vault.get());
        hw.setDeviceRoot(root.path());

        QCOMPARE(resolvePrinterUri(&hw, true), QStringLiteral("usb:///dev/usb/lp1"));
        QCOMPARE(resolvePrinterUri(&hw, false), QStringLiteral("spool://Office_Laser"));

        // A printer typed in by hand is ready and wins over the USB node.
        hw.addManualDevice(QStringLiteral("127.0.0.1:9"), QStringLiteral("thermal_printer"), QString());
        QCOMPARE(resolvePrinterUri(&hw, true), QStringLiteral("tcp://127.0.0.1:9"));
        QCOMPARE(resolvePrinterUri(&hw, false), QStringLiteral("spool://Office_Laser"));

        // A drawer typed in by hand is not a printer.
        FreshVault<VaultDatabase> other;
        QVERIFY2(other.open().isEmpty(), qPrintable(other.lastError));
        // A second vault keeps the thermal printer added above out of this manager's device list,
        // while the shared root still offers lp1.
        HardwareManager drawerOnly(other.get());
        drawerOnly.setDeviceRoot(root.path());
        drawerOnly.addManualDevice(QStringLiteral("127.0.0.1:9"), QStringLiteral("cash_drawer"), QString());
        QCOMPARE(resolvePrinterUri(&drawerOnly, true), QStringLiteral("usb:///dev/usb/lp1"));
    }

    // A thermal queue the scan listed is taken only while the print system
    // still knows it.
    void scannedThermalQueue()
    {
        setQueues({QStringLiteral("Kitchen"), QStringLiteral("TM-T20_Bar")}, QString());
        QTemporaryDir root;
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        HardwareManager hw(vault.get());
        hw.setDeviceRoot(root.path());
        // The spy has to be connected before the scan starts, or the signal could be missed. Its
        // wait runs the event loop for up to 10 seconds.
        QSignalSpy finished(&hw, &HardwareManager::discoveryFinished);
        hw.scanAllAsync(false);
        QVERIFY(finished.wait(10000));
        QCOMPARE(resolvePrinterUri(&hw, true), QStringLiteral("spool://TM-T20_Bar"));
        // No new scan follows, so the manager's list is as old as the scan. The answer must still
        // move to Kitchen, the one queue left, although its name is not thermal.
        m_cups.removeQueue(QStringLiteral("TM-T20_Bar"));
        QCOMPARE(resolvePrinterUri(&hw, true), QStringLiteral("spool://Kitchen"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestPrinterResolution test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printerresolution.moc"
