// Every document a business module issues, printed as the customer gets it
// (thermal slip, A4 page and the ESC/POS stream of a receipt printer), reads
// as words: no stored status or mode key reaches the paper.
#include "../data/WorkflowFixture.h"
#include "FreshVault.h"
#include "PrintingSamples.h"
#include "StoredKeys.h"

#include "data/VaultDatabase.h"
#include "services/printing/DocumentHtml.h"
#include "services/printing/EscPosReceipt.h"

#include <QApplication>
#include <QTextDocument>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Gives the words a reader would see. Tags, attributes and style rules are dropped by the parser,
// so an identifier with an underscore in the markup isn't mistaken for a stored key on the paper.
QString plainTextOf(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

// The first test proves the key check on fixed texts; the second relies on it for the documents
// that the business operations issue.
class TestReceiptTexts : public QObject {
    Q_OBJECT

private slots:
    void theCheckFindsKeys_data()
    {
        // Lower-case words joined by underscores count as keys. The last three rows hold
        // underscores that belong on paper, in an address, a file name and a reference in
        // capitals, and must give an empty list.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addRow("a mode in a line") << "PRK-TKT-0001 — Parking Barrier Tariff (hourly_visitor)"
                                          << QStringList{"hourly_visitor"};
        QTest::addRow("a status after an arrow") << "Laundry Tag LND-TAG-0001 → ready_on_rack"
                                                 << QStringList{"ready_on_rack"};
        QTest::addRow("words") << "Hourly Visitor Tariff · Ready on Rack" << QStringList{};
        QTest::addRow("an e-mail address") << "Write to accounts_team@acme.test" << QStringList{};
        QTest::addRow("a file name") << "Saved as z_report_2026.pdf" << QStringList{};
        QTest::addRow("a reference in capitals") << "Ref QKX_12A" << QStringList{};
    }
    void theCheckFindsKeys()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QCOMPARE(storedKeysIn(text), keys);
    }

    void printedDocumentsReadAsWords_data()
    {
        QTest::addColumn<QString>("operation");
        // Entries without a create function get no row, since the test calls it without checking.
        for (const WorkflowEntry &e : customEntries())
            if (e.create) QTest::newRow(e.operation) << QString::fromUtf8(e.operation);
    }
    void printedDocumentsReadAsWords()
    {
        QFETCH(QString, operation);
        const WorkflowEntry &entry = *findWorkflowEntry(operation);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
        // Comes before create, which runs against the vault as this leaves it.
        prepareFor(*fresh, operation);
        QJsonObject record = sampleRecord(operation);
        // An operation with no sample record fails here instead of passing untested.
        QVERIFY(!record.isEmpty());
        FinancialDocument doc;
        QString error;
        QVERIFY2(entry.create(*fresh, kTenant, record, sampleArgs(operation), &doc, &error), qPrintable(error));
        // Some operations succeed without issuing a document, which leaves nothing to print.
        if (doc.doc_number.isEmpty()) QSKIP("this row issues no document");

        const TenantProfile shop = sampleShop();
        const QString thermal =
            plainTextOf(renderDocumentHtml(doc, shop, QString(), true, false, QStringLiteral("80mm")));
        const QString a4 = plainTextOf(renderDocumentHtml(doc, shop, QString(), false, false, QStringLiteral("A4")));
        const QString escPos = escPosDump(buildEscPosReceipt(doc, shop, QString(), false, false, false, false));
        for (const QString &printed : {thermal, a4, escPos}) {
            // An empty or broken rendering holds no keys either; requiring the document number
            // keeps it from passing.
            QVERIFY(printed.contains(doc.doc_number));
            const QStringList keys = storedKeysIn(printed);
            // The message carries the keys and the full text, so a failure shows where on the
            // paper they stood.
            QVERIFY2(keys.isEmpty(), qPrintable(keys.join(QStringLiteral(", ")) + QStringLiteral(" in: ") + printed));
        }
    }
};

int main(int argc, char **argv)
{
    // QTextDocument lays out text with fonts, which needs a GUI application object to exist first.
    QApplication app(argc, argv);
    pinEastAfricaTime();
    TestReceiptTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receipttexts.moc"
