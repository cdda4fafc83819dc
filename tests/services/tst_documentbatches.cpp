// The backup's documents read as column bytes a batch at a time: the text
// must be the one the row-by-row reader gives (each document read whole,
// opened and written in the walk's order), whatever the rows hold and
// wherever the batches are cut, and a stop must leave only whole pieces.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "services/backup/DocumentBatches.h"
#include "services/backup/RowText.h"
#include "vault/ReadConnection.h"
#include "vault/SqlHelpers.h"
#include "vault/WriteScope.h"

#include <QtTest>

#include <sqlite3.h>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kSpecial = QStringLiteral("doc-special");

enum class Shape { Ordinary, Empty, Large };

// Keys as the backup file writes a document's.
#define DOCUMENT_KEYS {"updated_at", "is_synced"}, {{"metadata", "metadata_json"}}

FinancialDocument documentAt(const QString &tenant, const QString &id, int minute, Shape shape)
{
    FinancialDocument doc;
    doc.id = id;
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("invoice");
    doc.doc_number = QStringLiteral("INV-%1").arg(minute);
    doc.created_at = QStringLiteral("2026-12-20T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
    if (shape == Shape::Empty) return doc; // every sealed field empty, no lines
    doc.customer_name = QStringLiteral("Wanjiku \u00e9\u4e2d %1").arg(minute);
    doc.customer_phone = QStringLiteral("0712%1").arg(minute, 6, 10, QLatin1Char('0'));
    doc.notes = QStringLiteral("note \"%1\"\n\ttab").arg(minute);
    doc.metadata = QStringLiteral("{\"amount_paid\":%1}").arg(minute);
    const int lines = shape == Shape::Large ? 300 : 2;
    for (int i = 0; i < lines; ++i) {
        DocumentLineItem line;
        line.item_id = QStringLiteral("item-%1").arg(i);
        line.name = QStringLiteral("Phone %1 with a longer name to fill the row").arg(i);
        line.qty = 1 + i % 3;
        line.unit_price = 999.95 + i;
        line.tax_rate = 16;
        line.serial_numbers = {QStringLiteral("SN-%1-%2").arg(minute).arg(i)};
        doc.line_items.append(line);
        doc.subtotal += line.unit_price * line.qty;
    }
    if (shape == Shape::Large) doc.notes = QString(40000, QLatin1Char('n'));
    doc.grand_total = doc.subtotal;
    return doc;
}

// The documents' text as the reader that reads each row whole gives it.
QByteArray rowByRow(VaultDatabase &vault)
{
    ReadConnection reader(vault);
    if (!reader.begin()) return "no read";
    QByteArray text;
    vault.forEachStoredDocument(reader, vault.currentTenantId(),
                                [&](FinancialDocument &&doc, std::vector<QByteArray> &&seals) {
                                    vault.openDocumentSeals(doc, seals);
                                    if (!text.isEmpty()) text.append(',');
                                    backup::rowtext::appendRecord(text, doc, DOCUMENT_KEYS);
                                    return true;
                                });
    return text;
}

struct Walked {
    bool ok = false;
    QByteArray text;
    std::vector<QByteArray> pieces;
    qsizetype asked = 0;
};

Walked inBatches(VaultDatabase &vault, const backup::DocumentBatchShape &shape, int failWriteAt = -1,
                 qsizetype stopAfterRow = -1)
{
    Walked walked;
    ReadConnection reader(vault);
    if (!reader.begin()) return walked;
    walked.ok = backup::writeDocumentTexts(
        vault, reader, vault.currentTenantId(), DOCUMENT_KEYS, shape,
        [&](const QByteArray &piece) {
            if (int(walked.pieces.size()) == failWriteAt) return false;
            walked.pieces.push_back(piece);
            walked.text += piece;
            return true;
        },
        [&](qsizetype rows) {
            walked.asked = rows;
            return rows != stopAfterRow;
        });
    return walked;
}

} // namespace

class TestDocumentBatches : public QObject {
    Q_OBJECT

private slots:
    void theTextIsTheRowByRowReadersText_data()
    {
        QTest::addColumn<int>("documents");
        QTest::addColumn<int>("shape");     // the special document's
        QTest::addColumn<int>("position");  // the special document's, newest first
        QTest::addColumn<QString>("change"); // what is done to its stored row
        QTest::addColumn<int>("batchRows");
        QTest::addColumn<int>("batchBytes");
        QTest::addColumn<int>("threads");
        const int mb = 1024 * 1024;
        const int empty = int(Shape::Empty), large = int(Shape::Large), ordinary = int(Shape::Ordinary);
        QTest::newRow("no documents") << 0 << ordinary << 0 << QString() << 4 << mb << 2;
        QTest::newRow("empty sealed fields, mid batch") << 10 << empty << 4 << QString() << 3 << mb << 2;
        QTest::newRow("NULL sealed columns")
            << 10 << ordinary << 5 << QStringLiteral("customer_name_enc = NULL, customer_phone_enc = NULL, "
                                                     "customer_email_enc = NULL, notes_enc = NULL, "
                                                     "line_items_enc = NULL, metadata_enc = NULL")
            << 3 << mb << 2;
        QTest::newRow("NULL plain texts")
            << 10 << ordinary << 0 << QStringLiteral("payment_method = NULL, local_uuid = NULL") << 4 << mb << 3;
        QTest::newRow("numbers and texts in each other's columns")
            << 10 << ordinary << 9
            << QStringLiteral("tax_total = 7, discount_amt = 'n/a', payment_method = 12.5, is_synced = 'yes', "
                              "local_uuid = x'00ff41'")
            << 4 << mb << 2;
        QTest::newRow("sealed fields that do not open")
            << 10 << ordinary << 2
            << QStringLiteral("customer_name_enc = 'not sealed', notes_enc = '', line_items_enc = 'AAAA'") << 4
            << mb << 2;
        QTest::newRow("a row larger than a batch") << 10 << large << 5 << QString() << 256 << 4096 << 2;
        QTest::newRow("a row larger than a batch, newest") << 10 << large << 0 << QString() << 256 << 4096 << 2;
        QTest::newRow("a row larger than a batch, oldest") << 10 << large << 9 << QString() << 256 << 4096 << 1;
        QTest::newRow("a batch cut between every row") << 10 << empty << 3 << QString() << 1 << mb << 4;
        QTest::newRow("one batch holds the whole walk") << 10 << empty << 3 << QString() << 10 << mb << 2;
        QTest::newRow("a batch cut before the last row") << 10 << large << 9 << QString() << 9 << mb << 2;
        QTest::newRow("cut by bytes in the middle of the documents") << 40 << ordinary << 20 << QString() << 256
                                                                      << 3000 << 3;
    }

    void theTextIsTheRowByRowReadersText()
    {
        QFETCH(int, documents);
        QFETCH(int, shape);
        QFETCH(int, position);
        QFETCH(QString, change);
        QFETCH(int, batchRows);
        QFETCH(int, batchBytes);
        QFETCH(int, threads);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        VaultDatabase &vault = *fresh;
        const QString tenant = vault.currentTenantId();
        // Newest first: the special one is the position-th from the newest.
        for (int i = 0; i < documents; ++i) {
            const int minute = documents - 1 - i;
            const bool special = i == position;
            const FinancialDocument doc = documentAt(tenant, special ? kSpecial : QStringLiteral("doc-%1").arg(i),
                                                     minute, special ? Shape(shape) : Shape::Ordinary);
            QString refused;
            QVERIFY2(vault.saveDocument(doc, false, &refused), qPrintable(refused));
        }
        if (!change.isEmpty()) {
            WriteScope scope(vault);
            QVERIFY(scope.began());
            SqlStatement write(scope.connection(),
                               QStringLiteral("UPDATE documents SET %1 WHERE id = '%2';").arg(change, kSpecial));
            QVERIFY(write.exec());
            QCOMPARE(sqlite3_changes(scope.connection()), 1);
            QVERIFY(scope.commit());
        }

        const QByteArray expected = rowByRow(vault);
        QCOMPARE(expected.isEmpty(), documents == 0);
        QVERIFY(documents == 0 || expected.contains(kSpecial.toUtf8()));
        backup::DocumentBatchShape batches;
        batches.rows = std::size_t(batchRows);
        batches.bytes = std::size_t(batchBytes);
        batches.threads = threads;
        const Walked walked = inBatches(vault, batches);
        QVERIFY(walked.ok);
        QCOMPARE(walked.text, expected);
        QCOMPARE(walked.asked, qsizetype(documents));
        // Each piece but the commas between them is whole documents.
        for (const QByteArray &piece : walked.pieces)
            QVERIFY(piece == "," || (piece.startsWith("{\"") && piece.endsWith('}')));
    }

    void aStopKeepsOnlyWholePieces_data()
    {
        QTest::addColumn<int>("failWriteAt");
        QTest::addColumn<int>("stopAfterRow");
        QTest::newRow("the first write fails") << 0 << -1;
        QTest::newRow("a later write fails") << 3 << -1;
        QTest::newRow("stopped at the first row") << -1 << 1;
        QTest::newRow("stopped in the middle of a batch") << -1 << 7;
        QTest::newRow("stopped at a batch's end") << -1 << 9;
    }

    void aStopKeepsOnlyWholePieces()
    {
        QFETCH(int, failWriteAt);
        QFETCH(int, stopAfterRow);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        VaultDatabase &vault = *fresh;
        constexpr int kDocuments = 20;
        for (int i = 0; i < kDocuments; ++i)
            QVERIFY(vault.saveDocument(
                documentAt(vault.currentTenantId(), QStringLiteral("doc-%1").arg(i), i, Shape::Ordinary), false));
        const QByteArray whole = rowByRow(vault);
        backup::DocumentBatchShape batches;
        batches.rows = 3;
        batches.threads = 2;
        const Walked walked = inBatches(vault, batches, failWriteAt, stopAfterRow);
        QVERIFY(!walked.ok);
        QVERIFY(whole.startsWith(walked.text));
        QVERIFY(walked.text.size() < whole.size());
        // No row is read past the stop.
        if (stopAfterRow > 0) QCOMPARE(walked.asked, qsizetype(stopAfterRow));
        if (failWriteAt >= 0) QCOMPARE(int(walked.pieces.size()), failWriteAt);
    }
};

QTEST_GUILESS_MAIN(TestDocumentBatches)
#include "tst_documentbatches.moc"
