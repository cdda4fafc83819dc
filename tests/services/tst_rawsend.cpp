#include "DeviceStandIns.h"
#include "services/hardware/DeviceUris.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Returns the same 269 bytes on each call, so a test can call it once to send and again to
// compare. The control characters matter on the terminal devices: with output processing left on,
// a terminal would turn the newline 0x0A into 0x0D 0x0A, and the comparison would fail.
QByteArray sampleBytes()
{
    QByteArray bytes("\x1B\x40receipt\n\x1D\x56\x42\x00", 13);
    // The counter is an int because a char could never reach 256 and the loop would not end.
    for (int i = 0; i < 256; ++i)
        bytes += char(i); // every byte value passes unchanged
    return bytes;
}

} // namespace

class TestRawSend : public QObject {
    Q_OBJECT
private slots:
    void directUris_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("direct");
        QTest::addRow("tcp") << "tcp://192.168.1.50:9100" << true;
        QTest::addRow("usb node") << "usb:///dev/usb/lp0" << true;
        QTest::addRow("serial") << "serial:///dev/ttyUSB0:9600" << true;
        QTest::addRow("bluetooth") << "bt:///dev/rfcomm0:9600" << true;
        // The usb scheme alone is not enough: vendor and product ids name no node that could be
        // opened, so this address is not direct, unlike the usb row above.
        QTest::addRow("usb ids") << "usb://04B8:0E15" << false;
        // Schemes are matched by case; sending to such an address is refused too, as
        // missingAndUnsupported shows.
        QTest::addRow("upper-case tcp") << "TCP://192.168.1.50" << false;
        QTest::addRow("spool") << "spool://POS-80" << false;
        QTest::addRow("rj11") << "rj11://receipt_printer" << false;
        QTest::addRow("hid") << "hid://global" << false;
        QTest::addRow("auto") << "auto" << false;
    }
    void directUris()
    {
        QFETCH(QString, uri);
        QFETCH(bool, direct);
        QCOMPARE(isDirectDeviceUri(uri), direct);
    }

    void printerNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<bool>("virtualPrinter");
        QTest::addRow("POS-80") << "POS-80" << true << false;
        QTest::addRow("Epson TM-T20II") << "EPSON TM-T20II Receipt" << true << false;
        QTest::addRow("office laser") << "HP LaserJet Pro M404" << false << false;
        QTest::addRow("print to pdf") << "Microsoft Print to PDF" << false << true;
        QTest::addRow("cups-pdf") << "CUPS-PDF" << false << true;
        QTest::addRow("fax") << "Office FAX" << false << true;
        // Blanks around the name are ignored, so this counts as the bare word PDF.
        QTest::addRow("just pdf") << " PDF " << false << true;
        QTest::addRow("ends _pdf") << "Solvanta_PDF" << false << true;
        QTest::addRow("ends -pdf") << "save-pdf" << false << true;
        // A name with nothing but blanks is classed as virtual, which keeps it from being taken
        // for a real printer.
        QTest::addRow("blank") << "  " << false << true;
        // The letters PDF at the start of a longer word do not make a printer virtual; compare the
        // _pdf and -pdf endings above.
        QTest::addRow("pdf inside a word") << "PDFWriter Pro" << false << false;
    }
    void printerNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, thermal);
        QFETCH(bool, virtualPrinter);
        QCOMPARE(isThermalPrinterName(name), thermal);
        QCOMPARE(isVirtualPrinterName(name), virtualPrinter);
    }

    void tcpTargets_data()
    {
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addRow("no port") << "192.168.1.50"
                                 << "192.168.1.50" << 9100;
        QTest::addRow("port") << "192.168.1.50:9101"
                              << "192.168.1.50" << 9101;
        QTest::addRow("port 0") << "192.168.1.50:0"
                                << "192.168.1.50" << 9100;
        QTest::addRow("port 70000") << "192.168.1.50:70000"
                                    << "192.168.1.50" << 9100;
        QTest::addRow("not a number") << "printer.local:abc"
                                      << "printer.local" << 9100;
        // With nothing before the colon there is no host to split off, so the whole text stays the
        // host and the port is the default, not the 9100 written in it.
        QTest::addRow("leading colon") << ":9100"
                                       << ":9100" << 9100;
    }
    void tcpTargets()
    {
        QFETCH(QString, rest);
        QFETCH(QString, host);
        QFETCH(int, port);
        const TcpTarget target = parseTcpTarget(rest);
        QCOMPARE(target.host, host);
        QCOMPARE(int(target.port), port);
    }

    void sendsOverTcp()
    {
        LoopbackPrinter printer;
        QVERIFY(printer.isListening());
        QString error;
        QVERIFY2(sendRawToDevice(printer.uri(), sampleBytes(), &error), qPrintable(error));
        // The sender can return before the receiving side has handled the data, so the job is
        // waited for before it is compared.
        QVERIFY(printer.waitForJobs(1));
        QCOMPARE(printer.lastJob(), sampleBytes());
    }

    void tcpConnectionRefused()
    {
        // Finds a port that refuses connections: listening on port 0 lets the system pick a free
        // one, and leaving the block destroys the server, so nothing listens there when the send
        // is tried.
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
            closedPort = probe.serverPort();
        }
        const QString uri = QStringLiteral("tcp://127.0.0.1:%1").arg(closedPort);
        QString error;
        QVERIFY(!sendRawToDevice(uri, sampleBytes(), &error));
        QCOMPARE(error,
                 QStringLiteral("Could not connect to network printer 127.0.0.1:%1: Connection refused")
                     .arg(closedPort));
    }

    // A printer that takes the connection but not the data: success is only
    // reported once the bytes have left, so this is reported as a failure.
    void tcpPeerThatDoesNotReadIsReported()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        // Zeroed, so the port is 0 and bind picks a free one; getsockname below writes the chosen
        // port back into addr for the address and the expected message.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0);
        // The test never calls accept. The kernel completes the connection from the backlog by
        // itself, so connecting succeeds, but no one reads and the sender stalls once the socket
        // buffers are full.
        QVERIFY(::listen(listener, 1) == 0);
        socklen_t len = sizeof addr;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len);
        const QString uri = QStringLiteral("tcp://127.0.0.1:%1").arg(ntohs(addr.sin_port));
        QString error;
        const QByteArray huge(64 * 1024 * 1024, 'x'); // far more than the socket buffers hold
        QVERIFY(!sendRawToDevice(uri, huge, &error));
        // Only the start of the message is compared, so whatever follows it may change without
        // breaking this test.
        QVERIFY2(
            error.startsWith(QStringLiteral("The network printer 127.0.0.1:%1 did not take the data in time")
                                 .arg(ntohs(addr.sin_port))),
            qPrintable(error));
        ::close(listener);
    }

    void serialNodes_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("speed");
        QTest::addRow("serial default 9600") << "serial://"
                                             << "" << 9600;
        QTest::addRow("serial 115200") << "serial://"
                                       << ":115200" << 115200;
        QTest::addRow("serial 19200") << "serial://"
                                      << ":19200" << 19200;
        // 38400 is a real line speed but not one accepted here, so the port is set to 9600 and the
        // data is still sent; an unknown speed is no error.
        QTest::addRow("serial 38400 falls back") << "serial://"
                                                 << ":38400" << 9600;
        QTest::addRow("bluetooth") << "bt://"
                                   << ":9600" << 9600;
    }
    void serialNodes()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, suffix);
        QFETCH(int, speed);
        PtyPair pty;
        QVERIFY(pty.isValid());
        QString error;
        QVERIFY2(sendRawToDevice(scheme + pty.slavePath() + suffix, sampleBytes(), &error),
                 qPrintable(error));
        QCOMPARE(pty.read(sampleBytes().size()), sampleBytes());
        // The speed is read from the terminal itself, which shows that the suffix was applied to
        // the device and not just cut off the path.
        QCOMPARE(pty.outputSpeed(), speed);
    }

    void usbNodeTakesTheBytes()
    {
        PtyPair pty; // a character device under /dev standing in for /dev/usb/lp0
        QVERIFY(pty.isValid());
        QString error;
        QVERIFY2(sendRawToDevice(QStringLiteral("usb://") + pty.slavePath(), sampleBytes(), &error),
                 qPrintable(error));
        // There is no speed suffix and no speed check here: for a usb address the test asks only
        // that the bytes arrive unchanged.
        QCOMPARE(pty.read(sampleBytes().size()), sampleBytes());
    }

    // A device address never writes into a file: whatever it names must be a
    // character device under /dev once links and ".." are resolved. The file
    // is left exactly as it was.
    void devicePathsStayDevices_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("how");
        QTest::addRow("usb: dot-dot out of /dev") << "usb://"
                                                  << "dotdot";
        QTest::addRow("serial: a file outside /dev") << "serial://"
                                                     << "outside";
        QTest::addRow("bt: a link into a file") << "bt://"
                                                << "link";
        // Being under /dev is not enough: /dev/pts is a folder, not a character device.
        QTest::addRow("serial: a folder under /dev") << "serial://"
                                                     << "devfolder";
    }
    void devicePathsStayDevices()
    {
        QFETCH(QString, scheme);
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("ledger.txt"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("precious");
        }
        QString path;
        // Gives for example /dev/../tmp/x/ledger.txt, which begins with /dev but leads to the file
        // in the temporary folder. A check on the prefix alone would let it through.
        if (how == QLatin1String("dotdot")) path = QStringLiteral("/dev/..") + file;
        if (how == QLatin1String("outside")) path = file;
        if (how == QLatin1String("link")) {
            path = dir.filePath(QStringLiteral("printer"));
            QVERIFY(QFile::link(file, path));
        }
        if (how == QLatin1String("devfolder")) path = QStringLiteral("/dev/pts");
        QString error;
        QVERIFY(!sendRawToDevice(scheme + path, sampleBytes(), &error));
        // The message quotes the path as it was given, not the resolved one, so the link and
        // dot-dot rows expect their own spelling.
        QCOMPARE(error, path + QStringLiteral(" is not a device node under /dev."));
        // Read again after the refusal, because opening a file for writing could already have
        // emptied it even if no byte was sent.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("precious"));
    }

    // The counterpart of the link row above: the link again lies outside /dev, but it leads to a
    // terminal under /dev. What counts is where the path ends, not where it starts.
    void linkToADeviceIsADevice()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("drawer"));
        QVERIFY(QFile::link(pty.slavePath(), link));
        QString error;
        QVERIFY2(sendRawToDevice(QStringLiteral("serial://") + link, sampleBytes(), &error),
                 qPrintable(error));
        QCOMPARE(pty.read(sampleBytes().size()), sampleBytes());
    }

    void missingAndUnsupported_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("error");
        QTest::addRow("usb node missing") << "usb:///dev/usb/lp-solvanta-missing"
                                          << "Cannot open USB device /dev/usb/lp-solvanta-missing (check "
                                             "permissions): No such file or directory";
        // The message names the node without its :9600, so the speed is split off before the open
        // is tried.
        QTest::addRow("serial node missing")
            << "serial:///dev/ttyUSB-solvanta-missing:9600"
            << "Unable to open serial/Bluetooth node /dev/ttyUSB-solvanta-missing";
        QTest::addRow("usb ids") << "usb://04B8:0E15"
                                 << "Unsupported direct hardware URI: usb://04B8:0E15";
        QTest::addRow("upper-case tcp") << "TCP://127.0.0.1"
                                        << "Unsupported direct hardware URI: TCP://127.0.0.1";
        QTest::addRow("spool") << "spool://POS-80"
                               << "Unsupported direct hardware URI: spool://POS-80";
    }
    void missingAndUnsupported()
    {
        QFETCH(QString, uri);
        QFETCH(QString, error);
        QString got;
        QVERIFY(!sendRawToDevice(uri, sampleBytes(), &got));
        QCOMPARE(got, error);
        // The error pointer may be left out; the call must then still return false without writing
        // through it.
        QVERIFY(!sendRawToDevice(uri, sampleBytes())); // no error text asked for
    }
};

// Supplies a main with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestRawSend)
#include "tst_rawsend.moc"
