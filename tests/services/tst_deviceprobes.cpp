#include "CupsSandbox.h"
#include "services/hardware/DeviceProbes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

void writeFile(const QString &path, const QByteArray &content = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
}

// One device folder of the USB tree; an empty text leaves the file out.
void usbDevice(const QString &root, const QString &name, const QByteArray &vendor, const QByteArray &product,
               const QByteArray &label, const QByteArray &maker = QByteArray())
{
    const QString folder = root + QStringLiteral("/sys/bus/usb/devices/") + name;
    QDir().mkpath(folder);
    if (!vendor.isEmpty()) writeFile(folder + QStringLiteral("/idVendor"), vendor + "\n");
    if (!product.isEmpty()) writeFile(folder + QStringLiteral("/idProduct"), product + "\n");
    if (!label.isEmpty()) writeFile(folder + QStringLiteral("/product"), label + "\n");
    if (!maker.isEmpty()) writeFile(folder + QStringLiteral("/manufacturer"), maker + "\n");
}

const PosHardwareDevice *byId(const PosHardwareDeviceList &list, const QString &id)
{
    for (const PosHardwareDevice &d : list)
        if (d.id == id) return &d;
    return nullptr;
}

QStringList sortedIds(const PosHardwareDeviceList &list, qsizetype from = 0)
{
    QStringList out;
    for (qsizetype i = from; i < qsizetype(list.size()); ++i)
        out << list[std::size_t(i)].id;
    out.sort();
    return out;
}

} // namespace

class TestDeviceProbes : public QObject {
    Q_OBJECT
    CupsSandbox m_cups;

private slots:
    void initTestCase() { QVERIFY2(m_cups.start(), qPrintable(m_cups.lastError)); }

    void classify_data()
    {
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("generic");
        QTest::addRow("epson, no label") << 0x04B8 << 0x0E15 << ""
                                         << ""
                                         << "thermal_printer"
                                         << "Epson (TM Series)"
                                         << "Epson (TM Series) (04B8:0E15)" << false;
        QTest::addRow("epson with label") << 0x04B8 << 0x0E15 << " TM-T20II "
                                          << ""
                                          << "thermal_printer"
                                          << "Epson (TM Series)"
                                          << "TM-T20II — Epson (TM Series)" << false;
        QTest::addRow("xprinter product") << 0x0416 << 0x5011 << ""
                                          << ""
                                          << "thermal_printer"
                                          << "Winbond / Xprinter POS-58/80"
                                          << "Winbond / Xprinter POS-58/80 (0416:5011)" << true;
        QTest::addRow("other 0416 product") << 0x0416 << 0x1234 << ""
                                            << ""
                                            << "thermal_printer"
                                            << "Generic POS Thermal Printer"
                                            << "Generic POS Thermal Printer (0416:1234)" << true;
        QTest::addRow("ch340 drawer") << 0x1A86 << 0x7523 << ""
                                      << ""
                                      << "cash_drawer"
                                      << "CH340 POS Serial / Money Box"
                                      << "CH340 POS Serial / Money Box (1A86:7523)" << true;
        QTest::addRow("usb serial of a known vendor, unknown product") << 0x1A86 << 0x1234 << "USB Serial"
                                                                       << ""
                                                                       << ""
                                                                       << ""
                                                                       << "" << true;
        QTest::addRow("sewoo only for its product") << 0x0525 << 0x1111 << ""
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "" << true;
        QTest::addRow("scanner by its label") << 0xABCD << 0x0001 << "Acme 2D Barcode Reader"
                                              << ""
                                              << "barcode_scanner"
                                              << "USB HID 2D/Barcode Scanner"
                                              << "Acme 2D Barcode Reader (ABCD:0001)" << true;
        QTest::addRow("printer by its label") << 0xABCD << 0x0002 << "XP-80C Receipt"
                                              << ""
                                              << "thermal_printer"
                                              << "Generic USB POS Printer"
                                              << "XP-80C Receipt (ABCD:0002)" << true;
        QTest::addRow("generic gun") << 0xFFFF << 0x0035 << ""
                                     << ""
                                     << "barcode_scanner"
                                     << "Generic USB Laser/2D Barcode Gun"
                                     << "Generic USB Laser/2D Barcode Gun (FFFF:0035)" << true;
    }
    void classify()
    {
        QFETCH(int, vendor);
        QFETCH(int, product);
        QFETCH(QString, label);
        QFETCH(QString, node);
        QFETCH(QString, category);
        QFETCH(QString, brand);
        QFETCH(QString, name);
        QFETCH(bool, generic);
        const PosHardwareDevice d = classifyUsbDevice(quint16(vendor), quint16(product), label, node);
        QCOMPARE(d.category, category);
        QCOMPARE(d.transport, QStringLiteral("USB"));
        const QString idText = QStringLiteral("%1:%2")
                                   .arg(vendor, 4, 16, QLatin1Char('0'))
                                   .arg(product, 4, 16, QLatin1Char('0'))
                                   .toUpper();
        QCOMPARE(d.id, QStringLiteral("usb://") + idText);
        QCOMPARE(d.address, QStringLiteral("USB ") + idText);
        if (category.isEmpty()) return;
        QCOMPARE(d.brand, brand);
        QCOMPARE(d.name, name);
        QCOMPARE(d.generic, generic);
        QVERIFY(d.ready);
    }

    void classifyWithNode()
    {
        const PosHardwareDevice d =
            classifyUsbDevice(0x04B8, 0x0202, QString(), QStringLiteral("/dev/usb/lp0"));
        QCOMPARE(d.id, QStringLiteral("usb:///dev/usb/lp0"));
        QCOMPARE(d.address, QStringLiteral("/dev/usb/lp0"));
    }

    // The USB printer nodes and the USB tree of a prepared device folder.
    void usbProbeOnAFakeTree()
    {
        QTemporaryDir root;
        writeFile(root.filePath(QStringLiteral("dev/usb/lp0")));
        writeFile(root.filePath(QStringLiteral("dev/usb/lp2")));
        writeFile(root.filePath(QStringLiteral("dev/usb/lp8"))); // only lp0 to lp7 are looked at
        usbDevice(root.path(), QStringLiteral("1-1"), "04b8", "0e15", "TM-T20II", "EPSON");
        usbDevice(root.path(), QStringLiteral("1-1:1.0"), "04b8", "0e15", "interface");
        usbDevice(root.path(), QStringLiteral("1-2"), "1a86", "7523", "USB Serial");
        usbDevice(root.path(), QStringLiteral("1-3"), "1a86", "1234", "USB Serial");
        usbDevice(root.path(), QStringLiteral("1-4"), "abcd", "0001", "2D Barcode Scanner", "Acme");
        usbDevice(root.path(), QStringLiteral("1-5"), "04b8", QByteArray(), "no product id");
        usbDevice(root.path(), QStringLiteral("1-6"), "zz", "0001", "bad vendor");
        usbDevice(root.path(), QStringLiteral("1-7"), "dead", "beef", "ACME POS-80 Thermal", "acme");
        usbDevice(root.path(), QStringLiteral("1-8"), "10000", "0001", "Barcode too wide");

        const PosHardwareDeviceList list = probeUsbDevices(root.path());
        QVERIFY(list.size() >= 2);
        QCOMPARE(list[0].id, QStringLiteral("usb:///dev/usb/lp0"));
        QCOMPARE(list[0].name, QStringLiteral("Direct USB Receipt Printer (/dev/usb/lp0)"));
        QCOMPARE(list[0].brand, QStringLiteral("USB Printer Class (ESC/POS Ready)"));
        QCOMPARE(list[0].address, QStringLiteral("/dev/usb/lp0"));
        QCOMPARE(list[1].id, QStringLiteral("usb:///dev/usb/lp2"));
        QCOMPARE(sortedIds(list, 2),
                 (QStringList{"usb://04B8:0E15", "usb://1A86:7523", "usb://ABCD:0001", "usb://DEAD:BEEF"}));
        QCOMPARE(byId(list, QStringLiteral("usb://04B8:0E15"))->name,
                 QStringLiteral("EPSON TM-T20II — Epson (TM Series)"));
        QCOMPARE(byId(list, QStringLiteral("usb://1A86:7523"))->category, QStringLiteral("cash_drawer"));
        QCOMPARE(byId(list, QStringLiteral("usb://ABCD:0001"))->name,
                 QStringLiteral("Acme 2D Barcode Scanner (ABCD:0001)"));
        // The maker already in the product name is not repeated.
        QCOMPARE(byId(list, QStringLiteral("usb://DEAD:BEEF"))->name,
                 QStringLiteral("ACME POS-80 Thermal (DEAD:BEEF)"));

        QTemporaryDir empty;
        QVERIFY(probeUsbDevices(empty.path()).empty());
    }

    void serialProbeOnAFakeTree()
    {
        QTemporaryDir root;
        for (const char *node : {"ttyUSB0", "rfcomm0", "ttyACM0", "cu.usbserial-A1",
                                 "cu.Bluetooth-Incoming-Port", "tty0", "ttyS0", "TTYUSB9"})
            writeFile(root.filePath(QStringLiteral("dev/") + QLatin1String(node)));
        // A node that cannot be opened is not listed.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("dev/gone")),
                            root.filePath(QStringLiteral("dev/ttyACM1"))));

        const PosHardwareDeviceList list = probeSerialPorts(root.path());
        QCOMPARE(sortedIds(list), (QStringList{"bt:///dev/cu.Bluetooth-Incoming-Port:9600",
                                               "bt:///dev/rfcomm0:9600", "serial:///dev/cu.usbserial-A1:9600",
                                               "serial:///dev/ttyACM0:9600", "serial:///dev/ttyUSB0:9600"}));
        const PosHardwareDevice *usb = byId(list, QStringLiteral("serial:///dev/ttyUSB0:9600"));
        QCOMPARE(usb->category, QStringLiteral("cash_drawer"));
        QCOMPARE(usb->name, QStringLiteral("Serial POS Device / Money Box / ETR (/dev/ttyUSB0)"));
        QCOMPARE(usb->transport, QStringLiteral("Serial (RS-232)"));
        QCOMPARE(usb->brand, QStringLiteral("RS-232 / USB-Serial POS Port"));
        QCOMPARE(usb->address, QStringLiteral("/dev/ttyUSB0"));
        const PosHardwareDevice *bt = byId(list, QStringLiteral("bt:///dev/rfcomm0:9600"));
        QCOMPARE(bt->category, QStringLiteral("thermal_printer"));
        QCOMPARE(bt->name, QStringLiteral("Bluetooth POS Printer / Scanner (/dev/rfcomm0)"));
        QCOMPARE(bt->transport, QStringLiteral("Bluetooth"));
        QCOMPARE(bt->brand, QStringLiteral("Bluetooth SPP Thermal / Scanner"));
    }

    // The print system's queues as the real print system lists them.
    void printQueues()
    {
        QVERIFY2(!m_cups.addPdfQueue(QStringLiteral("POS-80")).isEmpty(), qPrintable(m_cups.lastError));
        QVERIFY2(
            !m_cups.addPdfQueue(QStringLiteral("Office_Laser"), QStringLiteral("Back office network laser"))
                 .isEmpty(),
            qPrintable(m_cups.lastError));
        QVERIFY2(!m_cups.addPdfQueue(QStringLiteral("Front_Desk")).isEmpty(), qPrintable(m_cups.lastError));
        QVERIFY2(m_cups.setDefault(QStringLiteral("Office_Laser")), qPrintable(m_cups.lastError));

        const PosHardwareDeviceList list = probeSystemPrinters(std::make_shared<std::atomic_bool>(true));
        QCOMPARE(sortedIds(list),
                 (QStringList{"spool://Front_Desk", "spool://Office_Laser", "spool://POS-80"}));
        const PosHardwareDevice *pos = byId(list, QStringLiteral("spool://POS-80"));
        QCOMPARE(pos->category, QStringLiteral("thermal_printer"));
        QCOMPARE(pos->brand, QStringLiteral("Generic POS / Thermal"));
        QCOMPARE(pos->transport, QStringLiteral("OS Printer"));
        QCOMPARE(pos->address, QStringLiteral("POS-80"));
        QCOMPARE(pos->name, QStringLiteral("POS-80"));
        QVERIFY(pos->generic);
        const PosHardwareDevice *office = byId(list, QStringLiteral("spool://Office_Laser"));
        QCOMPARE(office->category, QStringLiteral("office_printer"));
        QCOMPARE(office->transport, QStringLiteral("Network / Wi-Fi"));
        QCOMPARE(office->brand, QStringLiteral("Generic PDF Printer")); // the queue's make and model
        QCOMPARE(office->name, QStringLiteral("Office_Laser (System Default)"));
        QVERIFY(!office->generic);

        // A scan that is being stopped reads no queue.
        QVERIFY(probeSystemPrinters(std::make_shared<std::atomic_bool>(false)).empty());

        for (const char *q : {"POS-80", "Office_Laser", "Front_Desk"})
            m_cups.removeQueue(QLatin1String(q));
        QVERIFY(probeSystemPrinters(std::make_shared<std::atomic_bool>(true)).empty());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestDeviceProbes test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deviceprobes.moc"
