/*
 * Renders sample invoices and receipts to HTML and checks the page text, the choice of layout, the
 * escaping of stored text and the images embedded in it. Most tests build a document from the
 * shared samples, change a field or two, and pass it through html() or straight to
 * renderDocumentHtml(). The result is searched either as raw markup, for styles and escaping, or
 * through blocks(), which lets the rich-text engine parse it first and so compares what a reader
 * would see. The image tests call the data-URI functions directly and decode what comes back.
 * Slots ending in _data fill the rows that the slot of the same name runs through, one run per
 * row.
 */
#include "FreshVault.h"
#include "PrintingSamples.h"
#include "data/VaultDatabase.h"
#include "services/printing/DocumentHtml.h"
#include "services/printing/DocumentImages.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTextDocument>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Fixes the arguments few tests care about: an empty footer text and the credit line switched on.
// The thermal flag and the paper name stay separate because either one can select the thermal
// layout.
QString html(const FinancialDocument &doc, bool thermal, const QString &paper = QStringLiteral("a4"),
             const TenantProfile &shop = sampleShop())
{
    return renderDocumentHtml(doc, shop, QString(), thermal, true, paper);
}

// The page as the rich-text engine reads it, one block per line.
QStringList blocks(const QString &page)
{
    // Each table cell and paragraph ends up as a block of its own, so contains() on the returned
    // list matches a whole cell or line, not a part of one. A label with a missing colon or an
    // extra word therefore fails the comparison.
    QTextDocument text;
    text.setHtml(page);
    return text.toPlainText().split(QLatin1Char('\n'));
}

// Gives the first eight bytes of the decoded image as sixteen hex digits, enough to compare a file
// signature. The section after the first comma is the Base64 part of the data URI.
QString imageData(const QString &dataUri)
{
    return QString::fromLatin1(
        QByteArray::fromBase64(dataUri.section(QLatin1Char(','), 1).toLatin1()).left(8).toHex());
}

// Returns a null image when the bytes cannot be decoded, so callers can test isNull() or compare
// the size.
QImage decoded(const QString &dataUri)
{
    return QImage::fromData(QByteArray::fromBase64(dataUri.section(QLatin1Char(','), 1).toLatin1()), "PNG");
}

} // namespace

// The class is declared in a .cpp file, so the moc output has to be included at the end of the
// file, after the class, for Q_OBJECT to link. Qt Test runs the private slots as tests, so a
// helper that is not a test belongs in the namespace above.
class TestDocumentHtml : public QObject {
    Q_OBJECT
private slots:
    // Columns are the stored kind, the title printed for it, and the heading over the other party
    // on A4.
    void titles_data()
    {
        QTest::addColumn<QString>("docType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("party");
        QTest::addRow("purchase order") << "purchase_order"
                                        << "LOCAL PURCHASE ORDER (LPO)"
                                        << "SUPPLIER / VENDOR:";
        QTest::addRow("proforma") << "proforma_invoice"
                                  << "PROFORMA INVOICE"
                                  << "BILL TO:";
        QTest::addRow("quote") << "quote"
                               << "QUOTATION / ESTIMATE"
                               << "PREPARED FOR:";
        QTest::addRow("delivery note") << "delivery_note"
                                       << "DELIVERY NOTE"
                                       << "DELIVER TO:";
        QTest::addRow("grn") << "grn"
                             << "GOODS RECEIVED NOTE (GRN)"
                             << "RECEIVED FROM SUPPLIER:";
        QTest::addRow("credit note") << "credit_note"
                                     << "CREDIT NOTE"
                                     << "BILL TO:";
        QTest::addRow("debit note") << "debit_note"
                                    << "DEBIT NOTE"
                                    << "BILL TO:";
        QTest::addRow("payment voucher") << "payment_voucher"
                                         << "PAYMENT VOUCHER"
                                         << "PAID TO:";
        QTest::addRow("invoice") << "invoice"
                                 << "TAX INVOICE"
                                 << "BILL TO:";
        QTest::addRow("receipt") << "receipt"
                                 << "OFFICIAL RECEIPT"
                                 << "BILL TO:";
        // A kind without wording of its own: the title is expected to be the stored name in
        // capitals with the underscore as a space, job_card giving JOB CARD, and the party heading
        // falls to BILL TO:.
        QTest::addRow("other kind") << "job_card"
                                    << "JOB CARD"
                                    << "BILL TO:";
    }
    void titles()
    {
        QFETCH(QString, docType);
        QFETCH(QString, title);
        QFETCH(QString, party);
        // The same sample invoice serves for all kinds, so only doc_type can change the title and
        // the party heading.
        FinancialDocument doc = sampleInvoice();
        doc.doc_type = docType;
        const QStringList a4 = blocks(html(doc, false));
        QVERIFY(a4.contains(title));
        QVERIFY(a4.contains(party));
        // The roll puts title and number on one line, so the expected block joins them, and it
        // leaves out the party heading that A4 prints.
        const QStringList thermal = blocks(html(doc, true, QStringLiteral("80mm")));
        QVERIFY(thermal.contains(title + QStringLiteral(" · #INV-202603-0077")));
        QVERIFY(!thermal.contains(party));
    }

    // The paper names 58mm and 80mm select the thermal layout even when the flag is off, and the
    // flag selects it on other paper. The small column means the reduced sizes, expected for 58mm
    // alone.
    void layoutChoice_data()
    {
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("thermalLayout");
        QTest::addColumn<bool>("small");
        QTest::addRow("a4") << false << "a4" << false << false;
        QTest::addRow("80mm without the flag") << false << "80mm" << true << false;
        QTest::addRow("58mm without the flag") << false << "58mm" << true << true;
        QTest::addRow("flag on a4 paper: large thermal") << true << "a4" << true << false;
        // Paper names are matched by case: 80MM is not recognised and, with the flag off, falls
        // through to the A4 layout.
        QTest::addRow("upper-case 80MM is not thermal") << false << "80MM" << false << false;
    }
    void layoutChoice()
    {
        QFETCH(bool, thermal);
        QFETCH(QString, paper);
        QFETCH(bool, thermalLayout);
        QFETCH(bool, small);
        const QString page = html(sampleReceipt(), thermal, paper);
        // Each layout has its own heading over the item column, so finding one and missing the
        // other shows which layout was rendered.
        QCOMPARE(page.contains(QLatin1String("ITEM / QTY")), thermalLayout);
        QCOMPARE(page.contains(QLatin1String("DESCRIPTION")), !thermalLayout);
        // The size checks below describe the thermal layout, so the A4 rows stop here.
        if (!thermalLayout) return;
        // Sizes are looked up in the raw markup because blocks() drops styling. Small paper
        // expects 8pt text, a 78 pixel square image and an 11.5pt bold line; large expects 9pt, 96
        // pixels and 13pt. A change to these style strings in the renderer has to be repeated
        // here.
        QVERIFY(page.contains(small ? QLatin1String("font-size:8pt; color:#0F172A")
                                    : QLatin1String("font-size:9pt; color:#0F172A")));
        QVERIFY(page.contains(small ? QLatin1String("width=\"78\" height=\"78\"")
                                    : QLatin1String("width=\"96\" height=\"96\"")));
        QVERIFY(page.contains(small ? QLatin1String("font-size:11.5pt; font-weight:800;")
                                    : QLatin1String("font-size:13pt; font-weight:800;")));
    }

    // Empty customer and payment fields must still print something. The customer becomes Walk-in
    // Customer in both layouts, but the payment text differs: Cash on the roll, Standard on A4.
    void partyAndPaymentDefaults()
    {
        FinancialDocument doc = sampleReceipt();
        doc.customer_name.clear();
        doc.payment_method.clear();
        const QStringList thermal = blocks(html(doc, true, QStringLiteral("80mm")));
        QVERIFY(thermal.contains(QStringLiteral("Customer: Walk-in Customer")));
        QVERIFY(thermal.contains(QStringLiteral("Payment: Cash • PAID")));
        const QStringList a4 = blocks(html(doc, false));
        QVERIFY(a4.contains(QStringLiteral("Walk-in Customer")));
        QVERIFY(a4.contains(QStringLiteral("Status: PAID · Standard")));
    }

    // Checks formatted values as whole lines: contact details, date, item cells and totals. The
    // expected date and time are fixed text, so they rely on the sample data and on the time zone
    // set up in main().
    void headerAndItems()
    {
        const QStringList a4 = blocks(html(sampleInvoice(), false));
        QVERIFY(a4.contains(QStringLiteral("KE • 0711 222 333 • shop@mamanjeri.co.ke")));
        QVERIFY(a4.contains(QStringLiteral("Tax / KRA PIN: P051234567X")));
        QVERIFY(a4.contains(QStringLiteral("Date: 05 Mar 2026, 14:07")));
        QVERIFY(a4.contains(QStringLiteral("• 0722 555 100 • accounts@baraka.co.ke")));
        // Item rows: quantity without decimals when whole, prices and totals
        // with two, the tax rate without.
        const qsizetype cement = a4.indexOf(QStringLiteral("Cement 50kg Bag"));
        // indexOf() gives -1 when the name is missing. Zero is refused too, since the header has
        // to come before the items.
        QVERIFY(cement > 0);
        // The five blocks from the name onwards are the cells of one row. 10 x 850.00 is 8,500.00,
        // and 16% tax of 1,360.00 brings the line to 9,860.00, so the last column includes tax.
        // The parentheses around the list keep the macro from splitting it at its commas.
        QCOMPARE(a4.mid(cement, 5), (QStringList{"Cement 50kg Bag", "10", "850.00", "16%", "9,860.00"}));
        QVERIFY(a4.contains(QStringLiteral("KES 11,196.32")));

        const QStringList thermal = blocks(html(sampleReceipt(), true, QStringLiteral("80mm")));
        const qsizetype sugar = thermal.indexOf(QStringLiteral("Sugar 1kg"));
        QVERIFY(sugar > 0);
        // On the roll, quantity and price share one cell below the name. A fractional quantity
        // keeps two decimals, so half a unit prints as 0.50, and 0.50 x 180.00 at 0% gives 90.00.
        QCOMPARE(thermal.mid(sugar + 1, 3), (QStringList{"0.50 x 180.00", "0%", "90.00"}));
        QVERIFY(thermal.contains(QStringLiteral("PIN: P051234567X")) == false);
    }

    // Rows that appear only when the document's metadata or balance calls for them. Both expected
    // and absent hold whole lines, so the wording must match exactly, including the colon that A4
    // adds.
    void extraRows_data()
    {
        QTest::addColumn<FinancialDocument>("doc");
        QTest::addColumn<bool>("thermal");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");

        FinancialDocument split = sampleReceipt();
        // The first tender has no method and no reference, so it must read Paid via Cash without
        // brackets; the second shows both as M-Pesa (QGH7XK2P). The negative change_due of -5.0
        // must print as KES 0.00, not as a negative amount.
        split.metadata = metadataText(QJsonObject{
            {"split_tenders",
             QJsonArray{QJsonObject{{"amount", 100.0}},
                        QJsonObject{{"method", "M-Pesa"}, {"reference", "QGH7XK2P"}, {"amount", 210.4}}}},
            {"hospitality_space", "Table 4"},
            {"loyalty_discount_amt", 20.0},
            {"points_redeemed", 200},
            {"points_earned", 3},
            {"cash_tendered", 100.0},
            {"change_due", -5.0}});
        QTest::addRow("thermal rows") << split << true
                                      << QStringList{"Table / Space",
                                                     "Table 4",
                                                     "Paid via Cash",
                                                     "KES 100.00",
                                                     "Paid via M-Pesa (QGH7XK2P)",
                                                     "KES 210.40",
                                                     "Loyalty Redeemed (200 pts)",
                                                     "-KES 20.00",
                                                     "Cash Tendered",
                                                     "Change / Balance Given",
                                                     "KES 0.00",
                                                     "★ Loyalty Points Earned",
                                                     "+3 pts"}
                                      << QStringList{"CREDIT ('DENI') DUE"};
        // The same document on A4: each label gains a colon. Since lines are compared whole, the
        // roll's labels would not satisfy this row.
        QTest::addRow("a4 rows end in a colon")
            << split << false << QStringList{"Table / Space:",
                                             "Paid via Cash:",
                                             "Paid via M-Pesa (QGH7XK2P):",
                                             "Loyalty Redeemed (200 pts):",
                                             "Cash Tendered:",
                                             "Change / Balance Given:",
                                             "★ Loyalty Points Earned:"}
            << QStringList{"BALANCE DUE (CREDIT):"};
        // The sample invoice is partly paid, so a balance remains: 11,196.32 less 5,000.00 gives
        // 6,196.32. Each layout words the label in its own way, and the A4 row below also checks
        // that the roll's wording is absent there.
        QTest::addRow("credit thermal")
            << sampleInvoice() << true << QStringList{"CREDIT ('DENI') DUE", "KES 6,196.32"}
            << QStringList{"Cash Tendered"};
        QTest::addRow("credit a4") << sampleInvoice() << false
                                   << QStringList{"BALANCE DUE (CREDIT):", "KES 6,196.32"}
                                   << QStringList{"CREDIT ('DENI') DUE"};
        // Metadata that does not parse must not stop the page from rendering. The verification
        // caption stays, while the rows and the fiscal box that depend on metadata are left out.
        FinancialDocument broken = sampleReceipt();
        broken.metadata = QStringLiteral("{not json");
        QTest::addRow("metadata not json")
            << broken << true << QStringList{"Scan to verify receipt"}
            << QStringList{"Cash Tendered", "PIN: P051234567X", "KRA ETIMS FISCAL VERIFICATION"};
    }
    void extraRows()
    {
        QFETCH(FinancialDocument, doc);
        QFETCH(bool, thermal);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        const QStringList lines =
            blocks(html(doc, thermal, thermal ? QStringLiteral("80mm") : QStringLiteral("a4")));
        // On failure the message carries the whole page text, which shows whether the line is
        // missing or merely worded differently.
        for (const QString &line : expected)
            QVERIFY2(lines.contains(line), qPrintable(line + " in\n" + lines.join('\n')));
        for (const QString &line : absent)
            QVERIFY2(!lines.contains(line), qPrintable(line));
    }

    // With a control code but no fiscal invoice number in the metadata, the box falls back to the
    // document's own number, RCP-202603-0042. The unchanged sample carries its own number,
    // 0040012345, and that one is printed instead.
    void fiscalBox()
    {
        FinancialDocument doc = sampleReceipt();
        doc.metadata = metadataText(QJsonObject{{"kra_control_code", "CU-77"}});
        const QStringList lines = blocks(html(doc, true, QStringLiteral("80mm")));
        QVERIFY(lines.contains(QStringLiteral("KRA ETIMS FISCAL VERIFICATION")));
        QVERIFY(lines.contains(QStringLiteral("CU Invoice: RCP-202603-0042")));
        QVERIFY(lines.contains(QStringLiteral("Control Code: CU-77")));
        const QStringList signedSale = blocks(html(sampleReceipt(), false));
        QVERIFY(signedSale.contains(QStringLiteral("CU Invoice: 0040012345")));
    }

    // Left and right are the captions under the two signature lines. Delivery note and goods
    // received note share one pair; empty captions mark a kind that must have no signatures.
    void signaturesOnlyOnA4ForFourKinds_data()
    {
        QTest::addColumn<QString>("docType");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addRow("purchase order") << "purchase_order"
                                        << "Authorized Purchasing Signature & Stamp"
                                        << "Supplier Acceptance (Name, Sign & Date)";
        QTest::addRow("voucher") << "payment_voucher"
                                 << "Approved By (Finance / Manager)"
                                 << "Payee Signature & ID";
        QTest::addRow("delivery note") << "delivery_note"
                                       << "Dispatched / Checked By"
                                       << "Received in Good Order By (Sign & Stamp)";
        QTest::addRow("grn") << "grn"
                             << "Dispatched / Checked By"
                             << "Received in Good Order By (Sign & Stamp)";
        QTest::addRow("invoice") << "invoice"
                                 << ""
                                 << "";
    }
    void signaturesOnlyOnA4ForFourKinds()
    {
        QFETCH(QString, docType);
        QFETCH(QString, left);
        QFETCH(QString, right);
        FinancialDocument doc = sampleInvoice();
        doc.doc_type = docType;
        const QStringList a4 = blocks(html(doc, false));
        QVERIFY(a4.contains(QStringLiteral("Notes / Terms: Payment due within 30 days.")));
        // Empty captions cannot be searched for, because every string contains the empty string.
        // That row instead looks in the signature markup itself for a table cell that goes with
        // the pair of captions.
        if (!left.isEmpty()) {
            QVERIFY(a4.contains(left));
            QVERIFY(a4.contains(right));
        } else {
            QVERIFY(!documentSignatureBlocks(doc).contains(QLatin1String("<td width=\"4%\">")));
        }
        const QString thermal = html(doc, true, QStringLiteral("80mm"));
        QVERIFY(!thermal.contains(QLatin1String("Notes / Terms")));
        // This searches raw markup, where & is written as &amp;, so the caption is escaped before
        // the search. Unescaped, "Signature & Stamp" could never be found and the check would
        // prove nothing. The isEmpty() test comes first because contains() with an empty caption
        // is true.
        QVERIFY(left.isEmpty() || !thermal.contains(left.toHtmlEscaped()));
    }

    // Customer, item and shop names come from stored records and go into markup, so each is given
    // text that would become a tag if it were inserted as it stands.
    void recordTextIsEscaped()
    {
        FinancialDocument doc = sampleReceipt();
        doc.customer_name = QStringLiteral("<img src=x onerror=alert(1)> & \"Co\"");
        doc.line_items[0].name = QStringLiteral("<b>Milk</b>");
        TenantProfile shop = sampleShop();
        shop.name = QStringLiteral("Shop <script>");
        // Both layouts are tried because each has its own markup for these fields.
        for (bool thermal : {true, false}) {
            const QString page =
                html(doc, thermal, thermal ? QStringLiteral("80mm") : QStringLiteral("a4"), shop);
            QVERIFY(!page.contains(QLatin1String("<img src=x")));
            QVERIFY(!page.contains(QLatin1String("<b>Milk")));
            QVERIFY(!page.contains(QLatin1String("<script>")));
            QVERIFY(page.contains(QLatin1String("&lt;img src=x onerror=alert(1)&gt; &amp; &quot;Co&quot;")));
            // Reading the page back must give the name exactly as typed. This also catches double
            // escaping, which would show &lt;b&gt; to the reader although the raw checks above
            // would pass.
            QVERIFY(blocks(page).contains(QStringLiteral("<b>Milk</b>")));
        }
    }

    // Thousands are grouped, two decimals are kept, and a minus sign follows the currency: UGX
    // -0.50. The loyalty row tested above differs, with its sign in front: -KES 20.00.
    void moneyText()
    {
        FinancialDocument doc;
        doc.currency = QStringLiteral("UGX");
        QCOMPARE(documentMoneyText(doc, QLocale(QLocale::English), 1250), QStringLiteral("UGX 1,250.00"));
        QCOMPARE(documentMoneyText(doc, QLocale(QLocale::English), -0.5), QStringLiteral("UGX -0.50"));
    }

    // Only a real picture of the four accepted types reaches a page, and it
    // always arrives re-encoded as PNG.
    void imageDataUris_data()
    {
        // A row is accepted when the sanitizer returns something other than an empty string. The
        // refused rows each break one condition: the media type, the contents, the Base64 marker
        // or the scheme.
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("accepted");
        const QString png = QString::fromLatin1(samplePng(12).toBase64());
        QByteArray jpeg;
        {
            // QBuffer writes straight into the byte array. The inner scope ends the buffer before
            // the array is read below.
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            QImage(12, 12, QImage::Format_RGB32).save(&b, "JPEG");
        }
        // Qt can read GIF but has no writer for it, so this picture is held as text while the PNG
        // and JPEG samples are made at run time.
        QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
        QTest::addRow("png") << QStringLiteral("data:image/png;base64,") + png << true;
        QTest::addRow("jpeg") << QStringLiteral("data:image/jpeg;base64,") +
                                     QString::fromLatin1(jpeg.toBase64())
                              << true;
        QTest::addRow("gif") << QStringLiteral("data:image/gif;base64,") + QString::fromLatin1(gif.toBase64())
                             << true;
        QTest::addRow("svg type") << QStringLiteral("data:image/svg+xml;base64,") +
                                         QString::fromLatin1(QByteArray("<svg onload=alert(1)/>").toBase64())
                                  << false;
        // The label alone is not enough: the type is right and the Base64 is valid, but the bytes
        // do not decode as a picture.
        QTest::addRow("png label, text inside")
            << QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray("hello").toBase64())
            << false;
        QTest::addRow("not base64") << QStringLiteral("data:image/png;base64,\"><script>alert(1)</script>")
                                    << false;
        QTest::addRow("without base64") << QStringLiteral("data:image/png,") + png << false;
        QTest::addRow("other scheme") << QStringLiteral("https://example.com/logo.png") << false;
        // Same bytes as the accepted JPEG row; only the media type differs. The type must be
        // spelled image/jpeg.
        QTest::addRow("jpg spelling")
            << QStringLiteral("data:image/jpg;base64,") + QString::fromLatin1(jpeg.toBase64()) << false;
    }
    void imageDataUris()
    {
        QFETCH(QString, input);
        QFETCH(bool, accepted);
        const QString out = sanitizedImageDataUri(input);
        // Refusal is reported as an empty string, so callers have to check for that before placing
        // the result in a page.
        QCOMPARE(!out.isEmpty(), accepted);
        if (!accepted) return;
        // The prefix is PNG for the JPEG and GIF rows too, which shows that the picture was
        // encoded again and not passed through.
        QVERIFY(out.startsWith(QLatin1String("data:image/png;base64,")));
        QVERIFY(!decoded(out).isNull());
    }

    // A business without a usable logo gets the program's icon. The icon's data URI is taken once
    // here and compared against in the cases that follow.
    void businessLogo()
    {
        const QString icon = businessLogoDataUri(TenantProfile());
        QVERIFY(icon.startsWith(QLatin1String("data:image/png;base64,")));
        QCOMPARE(decoded(icon).size(), QSize(128, 128)); // the program's icon

        TenantProfile shop;
        // A logo made up of blanks counts as none.
        shop.business_logo_base64 = QStringLiteral("   ");
        QCOMPARE(businessLogoDataUri(shop), icon);

        // Bare Base64 of a picture is taken and re-encoded.
        shop.business_logo_base64 = QString::fromLatin1(samplePng(20).toBase64());
        // The sample is 20 pixels square and the icon 128, so the size shows which of the two came
        // back.
        QCOMPARE(decoded(businessLogoDataUri(shop)).size(), QSize(20, 20));

        // A stored logo that is not a picture is dropped: the page shows the
        // icon and never the stored text.
        shop.business_logo_base64 = QStringLiteral("data:image/png;base64,AAAA\" onerror=\"alert(1)");
        QCOMPARE(businessLogoDataUri(shop), icon);
        FinancialDocument doc = sampleReceipt();
        // Checks whole pages in both layouts, since a renderer that wrote the stored logo itself
        // would get past the comparison above.
        for (bool thermal : {true, false}) {
            const QString page =
                renderDocumentHtml(doc, shop, QString(), thermal, false, QStringLiteral("a4"));
            QVERIFY(!page.contains(QLatin1String("onerror")));
        }
        // These eight bytes are the PNG file signature.
        QCOMPARE(imageData(icon), QStringLiteral("89504e470d0a1a0a"));
    }

    void qrImages()
    {
        // Text of blanks alone gives no image, although blanks around other text are kept, as the
        // next lines show.
        QVERIFY(qrImageDataUri(QStringLiteral("   ")).isEmpty());
        const QString padded = qrImageDataUri(QStringLiteral("  RCP-1"));
        const QString bare = qrImageDataUri(QStringLiteral("RCP-1"));
        QVERIFY(!padded.isEmpty());
        QVERIFY(padded != bare); // the spaces are part of the code
        // The image is expected to be 180 pixels on each side; the page's own width and height
        // attributes scale it from there.
        QCOMPARE(decoded(bare).size(), QSize(180, 180));
        // Too long for any symbol the encoder makes.
        QVERIFY(qrImageDataUri(QString(2000, QLatin1Char('x'))).isEmpty());
    }

    // The stored value hides the credit only when it is exactly "true" in lower case. An empty
    // string in the stored column means that nothing is written at all.
    void poweredBySwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::addRow("nothing stored") << QString() << true;
        QTest::addRow("true hides") << "true" << false;
        QTest::addRow("True still shows") << "True" << true;
        QTest::addRow("false") << "false" << true;
    }
    void poweredBySwitch()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        // Without a vault there is no setting to read, and the credit is shown.
        QVERIFY(showPoweredByFooter(nullptr));
        FreshVault<VaultDatabase> vault;
        QVERIFY2(vault.open().isEmpty(), qPrintable(vault.lastError));
        // Writing is skipped for the empty row so that it tests a missing key and not an empty
        // value.
        if (!stored.isEmpty()) vault->writeSecureValue(QStringLiteral("hide_orvaneworks_footer"), stored);
        QCOMPARE(showPoweredByFooter(vault.get()), shown);
        // Passes the switch on to the renderer, so the setting is followed through to the printed
        // text and not just to the function's return value.
        const QString page = renderDocumentHtml(sampleReceipt(), sampleShop(), QString(), true,
                                                showPoweredByFooter(vault.get()), QStringLiteral("80mm"));
        QCOMPARE(page.contains(QLatin1String("Powered by")), shown);
        vault->close();
        // After close() the setting can no longer be read and the answer goes back to showing the
        // credit, even in the row that stored "true".
        QVERIFY(showPoweredByFooter(vault.get()));
    }

    // "Powered by" once: a footer that already says it (the setup wizard's
    // starting text does) gets no second credit line.
    void poweredByOnce_data()
    {
        // Two rows bring a footer that already contains the credit; the last has a footer without
        // it, so there the renderer must add the line.
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("paper");
        QTest::addRow("wizard footer, 80 mm") << "Thank you for your business! Powered by Solvanta Desk."
                                              << "80mm";
        QTest::addRow("wizard footer, A4") << "Thank you for your business! Powered by Solvanta Desk."
                                           << "a4";
        QTest::addRow("own footer, 58 mm") << "Karibu tena!"
                                           << "58mm";
    }
    void poweredByOnce()
    {
        QFETCH(QString, footer);
        QFETCH(QString, paper);
        // The thermal flag follows from the paper name, and the credit is switched on in each run,
        // so only the footer's own text can prevent a second one.
        const QString text =
            blocks(renderDocumentHtml(sampleReceipt(), sampleShop(), footer, paper != QLatin1String("a4"), true,
                                      paper))
                .join(QLatin1Char('\n'));
        // Exactly one: zero would mean the credit was lost, two that it was added to a footer
        // already carrying it.
        QCOMPARE(text.count(QLatin1String("Powered by")), 1);
        QVERIFY(text.contains(footer));
    }

    // The business address given in the setup wizard follows the phone and
    // e-mail in the header, on the roll and on A4.
    void businessAddressInTheHeader_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addRow("80 mm") << "80mm";
        QTest::addRow("A4") << "a4";
    }
    void businessAddressInTheHeader()
    {
        QFETCH(QString, paper);
        const TenantProfile shop = sampleShop();
        // The ampersand and commas test that the address is escaped in the markup and reads back
        // unchanged.
        const QString address = QStringLiteral("Moi Avenue 12, P.O. Box 4410 & Co, Nairobi");
        const QStringList lines = blocks(renderDocumentHtml(sampleReceipt(), shop, QString(),
                                                            paper != QLatin1String("a4"), false, paper, address));
        bool found = false;
        // Phone and address must share one line, with the address last after a bullet. Finding
        // them on separate lines would not count.
        for (const QString &line : lines)
            found = found || (line.contains(shop.phone) && line.endsWith(QStringLiteral("• ") + address));
        QVERIFY2(found, qPrintable(lines.join(QLatin1Char('\n'))));
        // No address given: nothing after the e-mail.
        const QString without =
            blocks(renderDocumentHtml(sampleReceipt(), shop, QString(), true, false, paper)).join('\n');
        QVERIFY(!without.contains(QLatin1String("Moi Avenue")));
    }

    // A footer of blanks is replaced by the standard thanks, while a footer with text is printed
    // without its outer spaces.
    void footerText()
    {
        const QStringList standard = blocks(renderDocumentHtml(
            sampleReceipt(), sampleShop(), QStringLiteral("  "), true, false, QStringLiteral("80mm")));
        QVERIFY(standard.contains(QStringLiteral("Thank you for your business!")));
        const QStringList own =
            blocks(renderDocumentHtml(sampleReceipt(), sampleShop(), QStringLiteral(" Karibu tena! "), false,
                                      false, QStringLiteral("a4")));
        QVERIFY(own.contains(QStringLiteral("Karibu tena!")));
    }
};

// The time zone is set before anything formats a date. QApplication must exist before the tests
// use fonts and pixmaps, and qExec() returns the number of failures, which becomes the exit code.
int main(int argc, char **argv)
{
    pinEastAfricaTime();
    QApplication app(argc, argv);
    TestDocumentHtml test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documenthtml.moc"
