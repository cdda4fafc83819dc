// Device addresses and raw sending. A peripheral is named by an address:
//   tcp://host[:port]        raw TCP port of a printer or drawer (9100 when absent)
//   usb:///dev/...           a USB printer-class device node
//   usb://VVVV:PPPP          a USB device without a node (shown, never written to)
//   serial:///dev/...[:baud] a serial port; bt:///dev/rfcommN[:baud] the same over Bluetooth
//   spool://queue            a queue of the print system
//   rj11://receipt_printer   the drawer behind the receipt printer; hid://global the scanner
#pragma once

#include <QByteArray>
#include <QString>

namespace solvanta {

// The addresses raw bytes can be written to: tcp://, usb:///dev/, serial://, bt://
// (case-sensitive).
bool isDirectDeviceUri(const QString &uri);
// Receipt-printer model words (POS-80, TM-T20, "thermal", ...) anywhere in the text.
bool isThermalPrinterName(const QString &text);
// Queues that only make files or faxes; never chosen automatically.
bool isVirtualPrinterName(const QString &name);

struct TcpTarget {
    QString host;
    quint16 port = 9100;
};
// The part after "tcp://": host, then an optional port after the last colon;
// a port that is not a number from 1 to 65535 means 9100.
TcpTarget parseTcpTarget(const QString &rest);

struct SerialTarget {
    QString node;
    int baud = 9600;
};
// The part after "serial://" or "bt://": the node, then an optional baud rate
// after the last colon.
SerialTarget parseSerialTarget(const QString &rest);
// The line speed a serial node is set to: 115200 and 19200 as asked, 9600 otherwise.
int effectiveBaudRate(int requested);

// Checks that a path names a character device under /dev once links and ".."
// are resolved, so that a printer address can never write into a file. Gives
// the resolved path, or false with the reason.
bool resolveDeviceNode(const QString &path, QString *resolved, QString *error);

// Writes the bytes to a direct device and waits until they were taken: the TCP
// socket reports them written, the file or serial node accepted every byte.
// False with the reason otherwise (written only when `error` is given).
bool sendRawToDevice(const QString &uri, const QByteArray &data, QString *error = nullptr);

} // namespace solvanta
