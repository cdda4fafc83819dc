// What the documents list's search finds, over the list as it is handed its
// rows and their party and notes: a number in any case, a kind by its key or
// its title, an amount, a party or notes with accents, a search that runs
// from one field into the next, and nothing that runs from one document into
// another. Every row found reads back as it was filed, its number, amounts
// and time stamps whatever their form.
#include "pages/documents/DocumentsModel.h"

#include <QtTest>

#include <algorithm>

using namespace solvanta;

namespace {

struct Doc {
    const char *id, *type, *number, *status;
    double total, paid, balance;
    const char *party, *notes; // UTF-8
    const char *created = nullptr; // a time stamp not of the program's own form
};

// Newest first, as the list is handed its rows.
const Doc kDocs[] = {
    {"doc-a", "invoice", "INV-202611-0001", "sent", 1200, 600, 600, "Baraka Hardware", "Gate B"},
    {"doc-b", "receipt", "RCP-202611-0002", "paid", 150.5, 0, 0, "Zawadi Caf\xc3\xa9", ""},
    {"doc-c", "purchase_order", "LPO-0003", "sent", 5000, 0, 5000, "Mabati Mills", "Cement bags"},
    {"doc-d", "quote", "Quo-7", "sent", 640, 100, 123.45, "\xc3\x89" "COLE Ndogo", "line one\nline two"},
    {"doc-e", "custom_slip", "cs-1", "sent", 9.99, 0, 0, "", ""},
    {"0f8e1c2a-5b7d-4e9f-8a6b-3c2d1e0f9a8b", "credit_note", "\xc3\x84R-5", "paid", 70, 70, 0, "Mwangi & Sons",
     "Returned"},
    {"doc-g", "invoice", "Stra\xc3\x9f" "e-9", "void", 0.25, 0, 0, "Njeri", "N\xc3\xa4he Markt"},
    {"doc-h", "grn", "grn-abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij", "sent", 12.5, 0,
     12.5, "", "", "2026-11-20 09:00"},
};

std::vector<DocumentArchiveEntry> entries()
{
    std::vector<DocumentArchiveEntry> list;
    int minute = 59;
    for (const Doc &d : kDocs) {
        DocumentArchiveEntry e;
        e.id = QString::fromUtf8(d.id);
        e.doc_type = QString::fromLatin1(d.type);
        e.doc_number = QString::fromUtf8(d.number);
        e.status = QString::fromLatin1(d.status);
        e.currency = QStringLiteral("KES");
        e.created_at = d.created ? QString::fromLatin1(d.created)
                                 : QStringLiteral("2026-11-20T10:%1:00.000Z").arg(minute--, 2, 10, QLatin1Char('0'));
        e.updated_at = e.created_at;
        e.grand_total = d.total;
        e.amount_paid = d.paid;
        e.balance_due = d.balance;
        list.push_back(e);
    }
    return list;
}

std::vector<DocumentArchiveText> texts()
{
    std::vector<DocumentArchiveText> list;
    for (const Doc &d : kDocs)
        list.push_back({QString::fromUtf8(d.id), QString::fromUtf8(d.party), QString::fromUtf8(d.notes), false});
    return list;
}

const Doc *docOf(const QString &id)
{
    for (const Doc &d : kDocs)
        if (id == QString::fromUtf8(d.id)) return &d;
    return nullptr;
}

} // namespace

class TestDocumentSearch : public QObject {
    Q_OBJECT

private slots:
    void search_data();
    void search();
};

void TestDocumentSearch::search_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QStringList>("expected");
    const QString uuid = QStringLiteral("0f8e1c2a-5b7d-4e9f-8a6b-3c2d1e0f9a8b");
    QTest::newRow("nothing typed") << QString()
                                   << QStringList{"doc-a", "doc-b", "doc-c", "doc-d", "doc-e", uuid, "doc-g", "doc-h"};
    QTest::newRow("number, as written") << "INV-202611-0001" << QStringList{"doc-a"};
    QTest::newRow("number, lowered") << "rcp-202611" << QStringList{"doc-b"};
    QTest::newRow("number, mixed case") << "qUO-7" << QStringList{"doc-d"};
    QTest::newRow("number with an accent") << QString::fromUtf8("\xc3\xa4r-5") << QStringList{uuid};
    QTest::newRow("number with a sharp s") << QString::fromUtf8("STRA\xc3\x9f" "E") << QStringList{"doc-g"};
    QTest::newRow("a long number") << "ABCDEFGHIJabcdefghij" << QStringList{"doc-h"};
    QTest::newRow("part of every number") << "-0" << QStringList{"doc-a", "doc-b", "doc-c"};
    QTest::newRow("kind by its key") << "invoice" << QStringList{"doc-a", "doc-g"};
    QTest::newRow("kind key with a mark") << "purchase_order" << QStringList{"doc-c"};
    QTest::newRow("kind by its title") << "Quotation" << QStringList{"doc-d"};
    QTest::newRow("part of a kind") << "edit" << QStringList{uuid};
    QTest::newRow("kind not in the table") << "custom_slip" << QStringList{"doc-e"};
    QTest::newRow("its title") << "CUSTOM SLIP" << QStringList{"doc-e"};
    QTest::newRow("amount") << "1200.00" << QStringList{"doc-a"};
    QTest::newRow("amount below one") << "0.25" << QStringList{"doc-g"};
    QTest::newRow("party") << "BARAKA" << QStringList{"doc-a"};
    QTest::newRow("party with an accent") << QString::fromUtf8("caf\xc3\xa9") << QStringList{"doc-b"};
    QTest::newRow("party with an accent, upper") << QString::fromUtf8("\xc3\xa9" "cole") << QStringList{"doc-d"};
    QTest::newRow("notes with an accent") << QString::fromUtf8("N\xc3\x84HE") << QStringList{"doc-g"};
    QTest::newRow("notes") << "cement" << QStringList{"doc-c"};
    // From one field into the next of the same document.
    QTest::newRow("number into kind") << "0001 invoice" << QStringList{"doc-a"};
    QTest::newRow("number into part of a kind") << "0003 purch" << QStringList{"doc-c"};
    QTest::newRow("kind into its title") << "purchase_order lpo" << QStringList{"doc-c"};
    QTest::newRow("key and title alike") << "receipt receipt" << QStringList{"doc-b"};
    QTest::newRow("title into amount") << "invoice 1200" << QStringList{"doc-a"};
    QTest::newRow("end of a title into amount") << "ipt 150.5" << QStringList{"doc-b"};
    QTest::newRow("number through kind to amount") << "0002 receipt receipt 150.50" << QStringList{"doc-b"};
    QTest::newRow("number through an odd kind to amount") << "cs-1 custom_slip custom slip 9.99"
                                                          << QStringList{"doc-e"};
    QTest::newRow("end of a number into a kind") << "7 quote quot" << QStringList{"doc-d"};
    QTest::newRow("party into notes") << "hardware gate" << QStringList{"doc-a"};
    QTest::newRow("a line of the notes into the next") << "line one line two" << QStringList{"doc-d"};
    // Never from one document into another, nor from the plain columns
    // into the party.
    QTest::newRow("amount into the next number") << "1200.00 rcp" << QStringList();
    QTest::newRow("one kind into another") << "invoice receipt" << QStringList();
    QTest::newRow("amount into the party") << "1200.00 baraka" << QStringList();
    QTest::newRow("kind key into the wrong title") << "invoice quotation" << QStringList();
    QTest::newRow("nowhere") << "kikuyu" << QStringList();
}

void TestDocumentSearch::search()
{
    QFETCH(QString, needle);
    QFETCH(QStringList, expected);
    // The rows and texts filed all at once and a row at a time (as the
    // worker's batches come) find the same.
    for (const bool inBatches : {false, true}) {
        DocumentsModel model;
        if (inBatches) {
            model.setEntries({});
            for (const DocumentArchiveEntry &e : entries())
                model.appendOlder({e});
            for (const DocumentArchiveText &t : texts())
                model.addSearchTexts(DocumentTextIndex::build({t}));
        } else {
            model.setEntries(entries());
            model.setTexts(texts());
        }
        model.setFilter(QString(), {}, QString(), needle);
        QStringList found;
        for (int r = 0; r < model.rowCount(); ++r) {
            const DocumentArchiveEntry *e = model.entryAt(r);
            QVERIFY(e);
            found << e->id;
            const Doc *d = docOf(e->id);
            QVERIFY(d);
            QCOMPARE(e->doc_number, QString::fromUtf8(d->number));
            QCOMPARE(e->doc_type, QString::fromLatin1(d->type));
            QCOMPARE(e->status, QString::fromLatin1(d->status));
            QCOMPARE(e->grand_total, d->total);
            QCOMPARE(e->amount_paid, d->paid);
            QCOMPARE(e->balance_due, d->balance);
            QCOMPARE(e->updated_at, e->created_at);
            if (d->created) QCOMPARE(e->created_at, QString::fromLatin1(d->created));
        }
        QCOMPARE(found, expected);
        // Typing on from the search narrows the rows shown: the longer
        // search finds what it finds afresh.
        if (needle.size() > 1) {
            model.setFilter(QString(), {}, QString(), needle.left(needle.size() - 1));
            model.setFilter(QString(), {}, QString(), needle);
            QCOMPARE(model.rowCount(), int(expected.size()));
        }
    }
}

QTEST_MAIN(TestDocumentSearch)
#include "tst_documentsearch.moc"
