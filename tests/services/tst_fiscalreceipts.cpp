// What a customer's copy says about its fiscal stamp, read back with
// independent tools: the PDF's text (pdftotext) and its QR code (ZBar), and
// the ESC/POS bytes a receipt printer gets. A signed document shows its code
// and carries the verification link; a sandbox test stamp says in words that
// it is no fiscal receipt and is never shown as a signature.
#include "PdfText.h"

#include "records/Documents.h"
#include "services/printing/DocumentMetadata.h"
#include "services/printing/DocumentPdf.h"
#include "services/printing/EscPosReceipt.h"
#include "vault/SessionProfiles.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The same paid sale for each test, so that only the metadata decides which stamp is printed. Its
// sums agree: 2 at 250 is 500, with 80 tax 580.
FinancialDocument sale(const QJsonObject &meta)
{
    FinancialDocument d;
    d.id = QStringLiteral("doc-r");
    d.doc_type = QStringLiteral("receipt");
    d.doc_number = QStringLiteral("RCP-202605-0042");
    d.status = QStringLiteral("paid");
    d.payment_method = QStringLiteral("M-Pesa");
    d.subtotal = 500;
    d.tax_total = 80;
    d.grand_total = 580;
    d.created_at = QStringLiteral("2026-05-12T15:30:00");
    DocumentLineItem l;
    l.name = QStringLiteral("Sugar 2kg");
    l.unit_price = 250;
    l.qty = 2;
    d.line_items = {l};
    // The document holds its metadata as JSON text, not as an object, so the stamp goes through
    // the same parsing as a stored sale's.
    d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

// A stamp from the service uses the kra_ keys. The regime's name is printed in capitals in the
// heading, so Kenya (KRA) becomes KENYA (KRA).
const QJsonObject kSigned{{"kra_control_code", "KRA-5XQ2N8WD"},
                          {"kra_invoice_number", "1180"},
                          {"kra_qr_code_url", "http://127.0.0.1:8977/fiscal-mw/verify?code=KRA-5XQ2N8WD"},
                          {"fiscal_regime", "Kenya (KRA)"}};
// The test stamp has keys of its own and none of the kra_ ones. Its code begins with KRA- like a
// real one, so only the printed words tell a customer the difference.
const QJsonObject kTest{{"fiscal_sandbox_code", "KRA-81E94D8C16CBF26B"},
                        {"fiscal_sandbox_invoice", "SBX-001-RCP-202605-0042"}};

} // namespace

// The same two stamps go through the PDF and the printer output. Each row lists words that must
// appear and words that must not, since a test stamp with a stray signature heading would mislead
// even if its own text were there.
class TestFiscalReceipts : public QObject {
    Q_OBJECT

private slots:
    // An empty qr column does not mean that no QR code is expected, only that it must not be the
    // authority's link.
    void pdfShowsTheStamp_data()
    {
        QTest::addColumn<QJsonObject>("meta");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QString>("qr");
        QTest::addRow("signed") << kSigned
                                << QStringList{"KENYA (KRA) FISCAL VERIFICATION", "CU Invoice: 1180",
                                               "Control Code: KRA-5XQ2N8WD"}
                                << QStringList{"TEST"} << "http://127.0.0.1:8977/fiscal-mw/verify?code=KRA-5XQ2N8WD";
        QTest::addRow("sandbox test stamp")
            << kTest
            << QStringList{QString::fromUtf8("TEST — not a fiscal receipt"), "Test Invoice: SBX-001-RCP-202605-0042",
                           "Test Code: KRA-81E94D8C16CBF26B"}
            << QStringList{"FISCAL VERIFICATION", "Control Code"} << "";
    }
    void pdfShowsTheStamp()
    {
        QFETCH(QJsonObject, meta);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        QFETCH(QString, qr);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
        TenantProfile profile;
        profile.name = QStringLiteral("Duka La Amina");
        QString error;
        QVERIFY2(saveDocumentPdf(sale(meta), profile, QString(), true, path, false, QStringLiteral("80mm"), &error),
                 qPrintable(error));
        // Text taken from a PDF has line breaks and runs of blanks where the layout put them.
        // Reducing these to single blanks lets a phrase match even when it was wrapped.
        const QString text = pdfText(path).simplified();
        for (const QString &s : shown)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" not in: ") + text));
        for (const QString &s : absent)
            QVERIFY2(!text.contains(s), qPrintable(s));
        const QStringList codes = pdfQrCodes(path);
        // Exactly one code in both rows: the verification link replaces the maker's own check and
        // is not printed beside it.
        QCOMPARE(codes.size(), 1);
        // A test stamp carries no authority's link: the maker's own check instead.
        if (!qr.isEmpty())
            QCOMPARE(codes.first(), qr);
        else
            QVERIFY(!codes.first().contains(QLatin1String("fiscal-mw")));
    }

    // The wording is shorter than in the PDF, for example CU Inv for CU Invoice, so the two
    // outputs need their own lists.
    void printerGetsTheStamp_data()
    {
        QTest::addColumn<QJsonObject>("meta");
        QTest::addColumn<QList<QByteArray>>("shown");
        QTest::addColumn<QList<QByteArray>>("absent");
        QTest::addRow("signed") << kSigned << QList<QByteArray>{"KENYA (KRA) VERIFIED", "CU Inv: 1180", "CU Code: KRA-5XQ2N8WD"}
                                << QList<QByteArray>{"TEST"};
        // The three escaped bytes are the UTF-8 form of the long dash. They are written out
        // because the comparison is made on raw bytes.
        QTest::addRow("sandbox test stamp")
            << kTest
            << QList<QByteArray>{"TEST \xE2\x80\x94 not a fiscal receipt", "Test Inv: SBX-001-RCP-202605-0042",
                                 "Test Code: KRA-81E94D8C16CBF26B"}
            << QList<QByteArray>{"VERIFIED", "CU Code"};
    }
    void printerGetsTheStamp()
    {
        QFETCH(QJsonObject, meta);
        QFETCH(QList<QByteArray>, shown);
        QFETCH(QList<QByteArray>, absent);
        TenantProfile profile;
        profile.name = QStringLiteral("Duka La Amina");
        // Nothing is decoded here, so each expected phrase must stand unbroken in the output, with
        // no printer command between its words.
        const QByteArray bytes = buildEscPosReceipt(sale(meta), profile, QString(), false, false, true, false);
        for (const QByteArray &s : shown)
            QVERIFY2(bytes.contains(s), s.constData());
        for (const QByteArray &s : absent)
            QVERIFY2(!bytes.contains(s), s.constData());
    }

    void stampKeysAreRead()
    {
        const PrintedDocumentMetadata m = readPrintedMetadata(sale(kTest).metadata);
        // The sandbox code must not slip into the field of the real one, because that would print
        // it as a signature.
        QVERIFY(m.kra_control_code.isEmpty());
        QCOMPARE(m.fiscal_sandbox_code, QStringLiteral("KRA-81E94D8C16CBF26B"));
        QCOMPARE(m.fiscal_sandbox_invoice, QStringLiteral("SBX-001-RCP-202605-0042"));
    }
};

QTEST_MAIN(TestFiscalReceipts)
#include "tst_fiscalreceipts.moc"
