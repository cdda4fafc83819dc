/*
 * Builds ESC/POS receipts from sample documents and checks them at three levels: the whole stream
 * against golden dumps, command bytes at known places, and printable lines with the commands
 * stripped out. receipt() supplies the usual arguments to buildEscPosReceipt, and textLines()
 * removes the command layer so that layout tests can compare plain strings. Two-column layout, the
 * QR block and the text filter are also called directly, without a receipt around them. Tests that
 * need a document start from a new sampleReceipt() and change only the fields they are about.
 */
#include "PrintingSamples.h"
#include "services/hardware/CashDrawer.h"
#include "services/printing/EscPosReceipt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Lets commands be written in groups, as in "1D28 6B". The result may hold zero bytes, at which an
// ordinary C string would end.
QByteArray hex(const char *spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// The four bools stand side by side and a swapped pair still compiles, so mind the order:
// receipt(doc, false, true, true, true) means 80 mm, powered-by line, cut and drawer kick. The
// business address stays at the builder's default.
QByteArray receipt(const FinancialDocument &doc, bool is58mm = false, bool poweredBy = true, bool cut = true,
                   bool kick = false, const QString &footer = QString())
{
    return buildEscPosReceipt(doc, sampleShop(), footer, is58mm, poweredBy, cut, kick);
}

// The printable lines of a stream, commands taken out.
QStringList textLines(const QByteArray &stream)
{
    QByteArray text;
    for (qsizetype i = 0; i < stream.size(); ++i) {
        const auto b = static_cast<unsigned char>(stream.at(i));
        if (b == 0x1B || b == 0x1D) {
            // ESC/GS and their arguments: the QR store carries its length.
            if (b == 0x1D && stream.mid(i, 3) == QByteArray("\x1D\x28\x6B", 3)) {
                // The length is stored low byte first. Without the unsigned cast a byte of 80 hex
                // or more could count as negative and send the index backwards.
                const int n = static_cast<unsigned char>(stream.at(i + 3)) +
                              256 * static_cast<unsigned char>(stream.at(i + 4));
                // Three command bytes, two length bytes and n of payload make 5 + n; the loop's
                // own step supplies the missing one. With n = 3 the command takes eight bytes.
                i += 4 + n;
            } else if (b == 0x1B && stream.at(i + 1) == '@') {
                // Each skip is the command's length less one, because the loop adds one: ESC @ has
                // two bytes, ESC p five and GS V four.
                i += 1;
            } else if (b == 0x1B && stream.at(i + 1) == 'p') {
                i += 4;
            } else if (b == 0x1D && stream.at(i + 1) == 'V') {
                i += 3;
            } else {
                // Whatever is left is taken to be three bytes long, such as 1B 61 01 or 1B 4D 01.
                // If the builder gains a command of another length, it needs a branch above, or
                // its arguments turn up in the text or eat the start of it.
                i += 2;
            }
            continue;
        }
        text += char(b);
    }
    // Decoded only once the bytes are joined, since a UTF-8 character can span several. A closing
    // line feed gives an empty last entry.
    return QString::fromUtf8(text).split(QLatin1Char('\n'));
}

} // namespace

// Holds no members, so the tests can run singly or in another order.
class TestEscPos : public QObject {
    Q_OBJECT
private slots:
    void twoColumnLine_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        // 9 characters, 13 spaces and 10 characters fill the 32 columns exactly.
        QTest::addRow("fits") << "Subtotal:"
                              << "KES 280.00" << 32 << "Subtotal:             KES 280.00";
        QTest::addRow("left trimmed") << "  Date: "
                                      << "x" << 10 << "Date:    x";
        // 32 - 20 - 1 leaves 11 for the label, and the full stop that marks the cut is one of
        // them: ten letters and the stop.
        QTest::addRow("20-char right leaves 11 on 58mm")
            << "Customer name here" << QString(20, QLatin1Char('R')) << 32
            << QStringLiteral("Customer n. ") + QString(20, QLatin1Char('R'));
        // 32 - 30 - 1 would leave a single character, but the label keeps at least four. The line
        // grows to 4 + 1 + 30 = 35 and overruns the width.
        QTest::addRow("30-char right leaves 4") << "Customer:" << QString(30, QLatin1Char('R')) << 32
                                                << QStringLiteral("Cus. ") + QString(30, QLatin1Char('R'));
        QTest::addRow("long right is never cut") << "Customer:" << QString(40, QLatin1Char('R')) << 32
                                                 << QStringLiteral("Cus. ") + QString(40, QLatin1Char('R'));
        // The minimum of four applies again: 4 + 1 + 8 = 13 characters on a width of 10.
        QTest::addRow("one space at least") << "ABCDEFG"
                                            << "12345678" << 10 << "ABC. 12345678";
    }
    void twoColumnLine()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(escPosTwoColumnLine(left, right, width), expected);
    }

    // The whole stream, byte for byte, for a receipt of a shop with a logo and
    // a signed sale with its QR, on both paper widths. The logo belongs to the
    // HTML page; the raw stream carries text, the fiscal stamp and the QR only.
    void goldenReceipt_data()
    {
        QTest::addColumn<bool>("is58mm");
        QTest::addColumn<QString>("golden");
        QTest::addRow("58 mm") << true << "receipt_58mm.escpos.txt";
        QTest::addRow("80 mm") << false << "receipt_80mm.escpos.txt";
    }
    void goldenReceipt()
    {
        QFETCH(bool, is58mm);
        QFETCH(QString, golden);
        // The dump is text, so a mismatch can be read in the test output and the golden files can
        // be compared as text.
        const QString actual = escPosDump(receipt(sampleReceipt(), is58mm));
        // The directory macro has to be a string literal set by the build, since it is joined to
        // "/golden/" before compilation proper.
        const QString path = QStringLiteral(SOLVANTA_TEST_SOURCE_DIR "/golden/") + golden;
        QFile file(path);
        // A missing golden file is a failure, not a pass with a new file. The stream of this run
        // is saved so that it can be checked and then copied into place.
        if (!file.open(QIODevice::ReadOnly)) {
            QTemporaryDir keep;
            // Otherwise the directory would be deleted as this block is left, along with the file
            // the failure message names.
            keep.setAutoRemove(false);
            QFile out(keep.filePath(golden));
            out.open(QIODevice::WriteOnly);
            out.write(actual.toUtf8());
            QFAIL(qPrintable(QStringLiteral("golden file missing; this build's stream is in ") +
                             out.fileName()));
        }
        QCOMPARE(actual, QString::fromUtf8(file.readAll()));
    }

    void drawerPulseComesFirst()
    {
        const QByteArray stream = receipt(sampleReceipt(), false, true, true, true);
        // The doubled 1B40 is right: the receipt opens with its own, and the pulse brings another.
        // The drawer is kicked before the first alignment command and so before any text.
        QVERIFY(stream.startsWith(hex("1B40 1B40 1B700019FA 1B700119FA 1B6101")));
        QCOMPARE(drawerPulseBytes(), hex("1B40 1B700019FA 1B700119FA"));
        QVERIFY(!receipt(sampleReceipt()).contains(hex("1B7000")));
    }

    void endsWithCutOrFeed_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("tail");
        // Only the end of the stream is compared. The paper is fed by three lines before the cut;
        // without a cut, those three feeds are the last bytes sent.
        QTest::addRow("cut") << true << hex("0A0A0A 1D564200");
        QTest::addRow("no cut") << false << hex("1B4D00 0A0A0A");
    }
    void endsWithCutOrFeed()
    {
        QFETCH(bool, cut);
        QFETCH(QByteArray, tail);
        QVERIFY(receipt(sampleReceipt(), false, true, cut).endsWith(tail));
    }

    void poweredByLineInFontB()
    {
        const QByteArray with = receipt(sampleReceipt(), false, true);
        QVERIFY(with.contains(hex("1B4D01") + QByteArray("Powered by")));
        const QByteArray without = receipt(sampleReceipt(), false, false);
        QVERIFY(!without.contains("Powered by"));
        // The switch to font B has to go along with the text.
        QVERIFY(!without.contains(hex("1B4D01")));
    }

    void poweredByOnce()
    {
        // The powered-by line is switched on in both halves. This footer already contains the
        // words, so the builder adds no line of its own; the second footer lacks them, so it does.
        // Either way the count is one.
        const QByteArray wizardFooter =
            receipt(sampleReceipt(), false, true, true, false,
                    QStringLiteral("Thank you for your business! Powered by Solvanta Desk."));
        QCOMPARE(wizardFooter.count("Powered by"), 1);
        // The footer has 54 characters and is still expected in one piece, although the line is 48
        // wide.
        QVERIFY(wizardFooter.contains("Thank you for your business! Powered by Solvanta Desk.\n"));
        QCOMPARE(receipt(sampleReceipt(), false, true, true, false, QStringLiteral("Karibu tena!")).count("Powered by"),
                 1);
    }

    void businessAddressUnderTheContacts()
    {
        const QByteArray bytes = buildEscPosReceipt(sampleReceipt(), sampleShop(), QString(), false, false, false,
                                                    false, QStringLiteral("  Moi Avenue 12, Nairobi "));
        const int email = bytes.indexOf(sampleShop().email.toUtf8() + '\n');
        QVERIFY(email > 0);
        // The address starts right after the email line, the extra 1 being its line feed, and the
        // spaces around it are gone. Offsets are in bytes, hence the UTF-8 size.
        QCOMPARE(bytes.indexOf("Moi Avenue 12, Nairobi\n"), email + sampleShop().email.toUtf8().size() + 1);
    }

    void itemLines_data()
    {
        QTest::addColumn<bool>("is58mm");
        QTest::addColumn<double>("qty");
        QTest::addColumn<QString>("nameLine");
        QTest::addColumn<QString>("amountLine");
        const QString sixty = QStringLiteral("Extra Long Product Name For Testing The Cut Off At Width 60");
        // 3 x 10 plus 16 percent is 34.80, and 9 + 18 + 5 characters fill the 32 columns. A whole
        // quantity prints without decimals.
        QTest::addRow("name cut at 32")
            << true << 3.0 << sixty.left(32)
            << QStringLiteral("3 x 10.00") + QString(18, QLatin1Char(' ')) + "34.80";
        // 0.5 x 10 plus 16 percent is 5.80, and a fraction prints with two decimals. The cut at 48
        // falls on the space after "Off", which stays at the end of the expected line.
        QTest::addRow("name cut at 48")
            << false << 0.5 << sixty.left(48)
            << QStringLiteral("0.50 x 10.00") + QString(32, QLatin1Char(' ')) + "5.80";
    }
    void itemLines()
    {
        QFETCH(bool, is58mm);
        QFETCH(double, qty);
        QFETCH(QString, nameLine);
        QFETCH(QString, amountLine);
        FinancialDocument doc = sampleReceipt();
        // Replaces the sample's items, so the line below the name can only be this item's amount.
        doc.line_items = {sampleLine(
            QStringLiteral("Extra Long Product Name For Testing The Cut Off At Width 60"), qty, 10, 16)};
        const QStringList lines = textLines(receipt(doc, is58mm));
        const qsizetype at = lines.indexOf(nameLine);
        QVERIFY2(at > 0, qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.at(at + 1), amountLine);
    }

    void cashLines_data()
    {
        QTest::addColumn<QJsonObject>("meta");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::addRow("no tender, no cash lines")
            << QJsonObject{{"cash_tendered", 0.0}, {"change_due", 0.0}} << QStringList()
            << QStringList{"Cash Tendered:", "CHANGE GIVEN:"};
        // The stored change is -10.40, yet a customer is never shown a negative amount.
        QTest::addRow("negative change prints 0.00")
            << QJsonObject{{"cash_tendered", 300.0}, {"change_due", -10.4}}
            << QStringList{"Cash Tendered:                        KES 300.00",
                           "CHANGE GIVEN:                           KES 0.00"}
            << QStringList();
        // The spaces around the reference are trimmed: 11 + 29 + 8 = 48.
        QTest::addRow("reference line")
            << QJsonObject{{"payment_reference", " QGH7XK2P "}}
            << QStringList{QStringLiteral("Ref / Code:") + QString(29, QLatin1Char(' ')) + "QGH7XK2P"}
            << QStringList{"Cash Tendered:"};
        // The regime is printed in capitals whatever its stored case, and the missing invoice
        // number leaves its line out instead of printing it empty.
        QTest::addRow("signed without invoice number")
            << QJsonObject{{"kra_control_code", "CU-77"}, {"fiscal_regime", "Tims"}}
            << QStringList{"TIMS VERIFIED", "CU Code: CU-77"} << QStringList{"CU Inv: "};
    }
    void cashLines()
    {
        QFETCH(QJsonObject, meta);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        FinancialDocument doc = sampleReceipt();
        // Replaces the sample's metadata as a whole, so its tender or signature cannot satisfy or
        // spoil a row.
        doc.metadata = metadataText(meta);
        const QStringList lines = textLines(receipt(doc));
        for (const QString &line : expected)
            QVERIFY2(lines.contains(line), qPrintable(line));
        // Expected lines must match in full, but unwanted ones are matched by their start, because
        // they would carry a value.
        for (const QString &text : absent)
            for (const QString &line : lines)
                QVERIFY2(!line.startsWith(text), qPrintable(line));
    }

    void walkInAndTitle()
    {
        FinancialDocument doc = sampleReceipt();
        doc.customer_name.clear();
        // The title comes from the type, with the underscore turned into a space and the letters
        // into capitals; the number is left alone.
        doc.doc_type = QStringLiteral("proforma_invoice");
        const QStringList lines = textLines(receipt(doc));
        QVERIFY(lines.contains(QStringLiteral("Customer:") + QString(32, QLatin1Char(' ')) + "Walk-in"));
        QVERIFY(lines.contains(QStringLiteral("PROFORMA INVOICE #RCP-202603-0042")));
    }

    void qrBlock_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("printed");
        QTest::addRow("empty") << 0 << false;
        QTest::addRow("one byte") << 1 << true;
        // The limit counts as allowed: 700 characters print, and one more gives an empty block,
        // not a shortened code.
        QTest::addRow("700 bytes") << 700 << true;
        QTest::addRow("701 bytes") << 701 << false;
    }
    void qrBlock()
    {
        QFETCH(int, bytes);
        QFETCH(bool, printed);
        const QByteArray block = escPosQrBlock(QString(bytes, QLatin1Char('a')));
        QCOMPARE(!block.isEmpty(), printed);
        if (!printed) return;
        // The stored length also counts the three bytes 31 50 30 in front of the data. For 700
        // characters it is 703, sent low byte first as BF 02.
        const int stored = bytes + 3;
        QByteArray expected = hex("1B6101 1D286B0400314132 00 1D286B03003143 05 1D286B03003145 31 1D286B");
        expected += char(stored & 0xFF);
        expected += char(stored >> 8);
        expected += hex("315030") + QByteArray(bytes, 'a') + hex("1D286B0300315130 0A");
        QCOMPARE(block, expected);
    }

    void overLongQrLeavesFooterAfterSeparator()
    {
        FinancialDocument doc = sampleReceipt();
        doc.metadata = metadataText(QJsonObject{{"kra_qr_code_url", QString(701, QLatin1Char('q'))}});
        const QByteArray stream = receipt(doc);
        // A link that is too long is dropped without a substitute: no QR command may appear, and
        // the footer follows the separator directly.
        QVERIFY(!stream.contains(hex("1D286B")));
        QVERIFY(
            stream.contains(QByteArray(48, '=') + "\n" + hex("1B6101") + "Thank you for your business!\n"));
    }

    void verificationLinkWithoutFiscalData()
    {
        FinancialDocument doc = sampleReceipt();
        // Metadata that does not parse counts as absent and the receipt is still built. Its QR
        // then holds a link made from the document number and the total, with the print command
        // straight after the amount.
        doc.metadata = QStringLiteral("not json");
        const QByteArray stream = receipt(doc);
        QVERIFY(stream.contains("/solvanta?doc=RCP-202603-0042&amt=310.40" + hex("1D286B0300315130")));
        QVERIFY(!stream.contains("Cash Tendered"));
    }

    // Names and other record texts cannot smuggle printer commands into the
    // stream: control characters and DEL are dropped before layout.
    void controlBytesFromRecordsAreDropped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addRow("customer name") << "customer_name";
        QTest::addRow("product name") << "item";
        QTest::addRow("business name") << "business";
        QTest::addRow("tax code") << "kra_control_code";
        QTest::addRow("footer") << "footer";
        QTest::addRow("payment method") << "payment_method";
    }
    void controlBytesFromRecordsAreDropped()
    {
        QFETCH(QString, field);
        // A paper cut, a drawer kick and a code page switch inside a name. What
        // is left once the control bytes are gone is plain text.
        const QString evil = QString::fromLatin1(QByteArray("Ev\x1D\x56\x42", 5) + QByteArray(1, '\0') +
                                                 "il" + QByteArray("\x1B\x70", 2) + QByteArray(1, '\0') +
                                                 "\x19\x19\x1B\x74\x10Name\x7F\x07");
        // Only the control bytes go; the printable arguments stay behind as harmless letters. 1D
        // 56 42 leaves "VB", 1B 70 leaves "p" and 1B 74 10 leaves "t".
        const QString cleaned = QStringLiteral("EvVBilptName");
        FinancialDocument doc = sampleReceipt();
        TenantProfile shop = sampleShop();
        QString footer;
        if (field == QLatin1String("customer_name")) doc.customer_name = evil;
        if (field == QLatin1String("item")) doc.line_items[0].name = evil;
        if (field == QLatin1String("business")) shop.name = evil;
        if (field == QLatin1String("payment_method")) doc.payment_method = evil;
        if (field == QLatin1String("footer")) footer = evil;
        if (field == QLatin1String("kra_control_code"))
            doc.metadata = metadataText(QJsonObject{{"kra_control_code", evil}});
        // Cut and kick are both off, so the builder has no reason to send 1D56 or 1B70 itself, and
        // a match below could only come from the record.
        const QByteArray clean = buildEscPosReceipt(doc, shop, footer, false, true, false, false);
        QVERIFY(clean.contains(cleaned.toLatin1()));
        // No command but the builder's own: no cut, no pulse, no code page.
        QVERIFY(!clean.contains(hex("1D56")));
        QVERIFY(!clean.contains(hex("1B70")));
        QVERIFY(!clean.contains(hex("1B74")));
        QVERIFY(!clean.contains('\x07'));
        QVERIFY(!clean.contains('\x7F'));
        QCOMPARE(escPosPrintableText(evil), cleaned);
    }
};

int main(int argc, char **argv)
{
    // The zone is fixed before a receipt is built, so the golden dumps do not depend on the
    // machine's own zone.
    pinEastAfricaTime();
    QCoreApplication app(argc, argv);
    TestEscPos test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_escpos.moc"
