// The documents list over the vault as it pages: rows hold plain columns
// only, the party and notes are searched through the search index and
// opened for the rows shown. A search hit on a document not listed yet, a
// row changed while it is on screen, a period read together with the kind,
// status and search filters, an empty period, and the list agreeing with
// the vault's own totals for the same documents.
#include "DocumentsPageFixture.h"

#include "records/DocumentQuery.h"

#include <QLineEdit>
#include <QSignalSpy>

using namespace solvanta;
using namespace solvanta::test;

namespace {

QString at(int day, int hour)
{
    return QDateTime(QDate(2026, 11, day), QTime(hour, 0), Qt::UTC).toString(Qt::ISODateWithMs);
}

QStringList numbersOf(const DocumentsModel &model)
{
    QStringList numbers;
    for (int r = 0; r < model.rowCount(); ++r)
        numbers << model.entryAt(r)->doc_number;
    return numbers;
}

// A month of documents across kinds, statuses and parties; one on each side
// of the period the tests read (1 to 20 November).
bool saveMonth(DocumentsPageFixture &f)
{
    struct Doc {
        const char *type, *number, *status;
        double total;
        int day;
        const char *party, *notes;
    };
    const Doc docs[] = {
        {"invoice", "INV-0001", "sent", 1200, 1, "Baraka Hardware", "Cement"},
        {"invoice", "INV-0002", "paid", 800, 3, "Zawadi Stores", "Roofing nails"},
        {"receipt", "RCP-0001", "paid", 150, 5, "Baraka Hardware", ""},
        {"purchase_order", "LPO-0001", "sent", 5000, 7, "Mabati Mills", "Cement bags"},
        {"invoice", "INV-0003", "void", 40, 9, "Baraka Hardware", "Cancelled order"},
        {"quote", "QUO-0001", "sent", 640, 11, "Zawadi Stores", "Cement estimate"},
        {"invoice", "INV-0004", "partial", 1000, 13, "Baraka Hardware", "Site B"},
        {"financial_statement", "TB-202611-0001", "paid", 9, 15, "Trial Balance", "Archived"},
        {"credit_note", "CRN-0001", "paid", 70, 17, "Zawadi Stores", "Returned cement"},
        {"invoice", "INV-0000", "sent", 333, 1, "Before Period", "Cement"},   // 31 October, below
        {"invoice", "INV-0009", "sent", 444, 25, "After Period", "Cement"},   // after the period
    };
    for (const Doc &d : docs) {
        const QString created = QString::fromLatin1(d.number) == QLatin1String("INV-0000")
                                    ? QDateTime(QDate(2026, 10, 31), QTime(23, 0), Qt::UTC).toString(Qt::ISODateWithMs)
                                    : at(d.day, 10);
        FinancialDocument doc = archivedDoc(QString::fromLatin1(d.type), QString::fromLatin1(d.number),
                                            QString::fromLatin1(d.status), d.total, created);
        doc.customer_name = QString::fromUtf8(d.party);
        doc.notes = QString::fromUtf8(d.notes);
        if (doc.status == QLatin1String("partial"))
            doc.metadata = QStringLiteral("{\"amount_paid\":600}");
        if (!f.save(doc)) return false;
    }
    return true;
}

// The period's rows as the list reads them: the plain columns through the
// date bounds, then the search texts filed into the search index.
void listPeriod(DocumentsModel &model, VaultDatabase *vault, const QString &from, const QString &until)
{
    std::vector<DocumentArchiveEntry> entries = vault->archiveEntries(kTillTenant, QString(), 0, until, from);
    QStringList ids;
    for (const DocumentArchiveEntry &e : entries)
        ids << e.id;
    model.setEntries(std::move(entries));
    model.setTexts(vault->archiveTexts(kTillTenant, ids));
}

} // namespace

class TestDocumentsList : public QObject {
    Q_OBJECT

private slots:
    void searchHitOnADocumentNotListedYet();
    void searchTypedBeforeTheOlderRowsCome();
    void rowChangedWhileShown();
    void changesUnderASearchListAsTheSearchAfresh();
    void periodWithFiltersAndSearch_data();
    void periodWithFiltersAndSearch();
    void periodTotalsAgreeWithTheVault_data();
    void periodTotalsAgreeWithTheVault();
    void onlyTheRowsShownAreOpened();
    void changesFiledInPlaceListAsAFreshList_data();
    void changesFiledInPlaceListAsAFreshList();
};

// The worker may file a document's texts before its row is listed: the hit
// shows once the row comes, and never before.
void TestDocumentsList::searchHitOnADocumentNotListedYet()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveMonth(f));
    const std::vector<DocumentArchiveEntry> all = f.vault()->archiveEntries(kTillTenant);
    QStringList ids;
    for (const DocumentArchiveEntry &e : all)
        ids << e.id;
    DocumentsModel model;
    model.setFetcher([&f](const QStringList &wanted) { return f.vault()->archiveTexts(kTillTenant, wanted); });
    model.setEntries(std::vector<DocumentArchiveEntry>(all.begin(), all.begin() + 3));
    model.setTexts(f.vault()->archiveTexts(kTillTenant, ids));
    model.setFilter(QString(), {}, QString(), QStringLiteral("mabati"));
    QCOMPARE(model.rowCount(), 0);
    model.appendOlder(std::vector<DocumentArchiveEntry>(all.begin() + 3, all.end()));
    QCOMPARE(numbersOf(model), QStringList{"LPO-0001"});
    // A new search over every row finds it the same way.
    model.setFilter(QString(), {}, QString(), QStringLiteral("mabati mills"));
    QCOMPARE(numbersOf(model), QStringList{"LPO-0001"});
    // The kind filter still holds over a hit of the index.
    model.setFilter(QStringLiteral("invoice"), {}, QString(), QStringLiteral("mabati"));
    QCOMPARE(model.rowCount(), 0);
}

// On the page: a search typed while the older documents are still being
// read finds the oldest one once the reading is through.
void TestDocumentsList::searchTypedBeforeTheOlderRowsCome()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    for (int i = 0; i < 430; ++i) {
        FinancialDocument d = hourlyReceipt(i);
        if (i == 3) d.notes = QStringLiteral("Deliver to Kikuyu depot");
        QVERIFY(f.save(d));
    }
    QVERIFY(f.openPage(false));
    QVERIFY(!f.page()->searchIndexed());
    f.search("kikuyu depot");
    f.page()->finishIndexing();
    QCOMPARE(f.listedNumbers(), QStringList{"RCP-0003"});
    QVERIFY(f.cell("RCP-0003", DocumentsModel::PartyColumn, Qt::ToolTipRole).endsWith("\nNotes: Deliver to Kikuyu depot"));
}

// A document changed while its row is on screen: the row shows what it says
// now, and the search finds it by that and no more by what it said.
void TestDocumentsList::rowChangedWhileShown()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveMonth(f));
    QVERIFY(f.openPage());
    QVERIFY(f.cell("INV-0001", DocumentsModel::PartyColumn).startsWith("Baraka Hardware  ·  "));
    QCOMPARE(f.cell("INV-0001", DocumentsModel::StatusColumn), QString("Unpaid"));
    FinancialDocument doc;
    for (const DocumentArchiveEntry &e : f.vault()->archiveEntries(kTillTenant))
        if (e.doc_number == QLatin1String("INV-0001")) QVERIFY(f.vault()->findDocument(kTillTenant, e.id, &doc));
    QVERIFY(!doc.id.isEmpty());
    doc.customer_name = QStringLiteral("Jamhuri Traders");
    doc.notes = QStringLiteral("Gate C");
    doc.status = QStringLiteral("paid");
    doc.metadata = QStringLiteral("{\"kra_control_code\":\"KRA-1\"}");
    QVERIFY(f.save(doc));
    f.page()->refresh();
    QVERIFY2(f.cell("INV-0001", DocumentsModel::PartyColumn).startsWith("Jamhuri Traders  ·  "),
             qPrintable(f.cell("INV-0001", DocumentsModel::PartyColumn)));
    QVERIFY(f.cell("INV-0001", DocumentsModel::PartyColumn, Qt::ToolTipRole).endsWith("\nNotes: Gate C"));
    QCOMPARE(f.cell("INV-0001", DocumentsModel::StatusColumn), QString::fromUtf8("Paid · eTIMS"));
    f.search("jamhuri");
    QCOMPARE(f.listedNumbers(), QStringList{"INV-0001"});
    f.search("cement");
    QVERIFY(!f.listedNumbers().contains("INV-0001"));
    QVERIFY(f.listedNumbers().contains("LPO-0001"));
}

// A search by party on screen while documents change: a new one of that
// party comes in, one renamed away goes, and the rows shown are those the
// same search typed afresh shows.
void TestDocumentsList::changesUnderASearchListAsTheSearchAfresh()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveMonth(f));
    QVERIFY(f.openPage());
    f.search("baraka");
    QVERIFY(f.listedNumbers().contains("INV-0001"));
    FinancialDocument renamed;
    for (const DocumentArchiveEntry &e : f.vault()->archiveEntries(kTillTenant))
        if (e.doc_number == QLatin1String("INV-0001")) QVERIFY(f.vault()->findDocument(kTillTenant, e.id, &renamed));
    renamed.customer_name = QStringLiteral("Jamhuri Traders");
    QVERIFY(f.save(renamed));
    FinancialDocument added = archivedDoc("invoice", "INV-0010", "sent", 90, at(19, 10));
    added.customer_name = QStringLiteral("Baraka Hardware");
    QVERIFY(f.save(added));
    f.page()->refresh();
    const QStringList kept = f.listedNumbers();
    QVERIFY(kept.contains("INV-0010"));
    QVERIFY(!kept.contains("INV-0001"));
    f.search(QString());
    f.search("baraka");
    QCOMPARE(kept, f.listedNumbers());
}

void TestDocumentsList::periodWithFiltersAndSearch_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("until");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("segment");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");

    const QString from = at(1, 0), until = at(20, 0);
    const QStringList invoices{"invoice", "proforma_invoice"};
    QTest::newRow("period alone") << from << until << QString() << QStringList() << QString() << QString()
                                  << QStringList{"CRN-0001", "TB-202611-0001", "INV-0004", "QUO-0001", "INV-0003",
                                                 "LPO-0001", "RCP-0001", "INV-0002", "INV-0001"};
    // "cement" is in notes (sealed) and outside the period too.
    QTest::newRow("search in notes") << from << until << QString() << QStringList() << QString() << "cement"
                                     << QStringList{"CRN-0001", "QUO-0001", "LPO-0001", "INV-0001"};
    QTest::newRow("segment, open, party") << from << until << QString() << invoices << "unpaid" << "baraka"
                                          << QStringList{"INV-0004", "INV-0001"};
    QTest::newRow("kind, settled, party") << from << until << "invoice" << QStringList() << "paid" << "zawadi"
                                          << QStringList{"INV-0002"};
    QTest::newRow("number and notes together") << from << until << QString() << QStringList() << QString() << "inv-000"
                                               << QStringList{"INV-0004", "INV-0003", "INV-0002", "INV-0001"};
    QTest::newRow("amount") << from << until << QString() << QStringList() << QString() << "640.00"
                            << QStringList{"QUO-0001"};
    QTest::newRow("narrow period") << at(6, 0) << at(12, 0) << QString() << QStringList() << QString() << "cement"
                                   << QStringList{"QUO-0001", "LPO-0001"};
    QTest::newRow("empty period") << at(26, 0) << at(30, 0) << QString() << QStringList() << QString() << QString()
                                  << QStringList();
    QTest::newRow("empty period with search") << at(26, 0) << at(30, 0) << QString() << QStringList() << QString()
                                              << "cement" << QStringList();
}

void TestDocumentsList::periodWithFiltersAndSearch()
{
    QFETCH(QString, from);
    QFETCH(QString, until);
    QFETCH(QString, kind);
    QFETCH(QStringList, segment);
    QFETCH(QString, status);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveMonth(f));
    DocumentsModel model;
    listPeriod(model, f.vault(), from, until);
    model.setFilter(kind, segment, status, search);
    QCOMPARE(numbersOf(model), expected);
}

void TestDocumentsList::periodTotalsAgreeWithTheVault_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("until");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("segment");
    QTest::addColumn<QString>("status");

    const QString from = at(1, 0), until = at(20, 0);
    QTest::newRow("whole period") << from << until << QString() << QStringList() << QString();
    QTest::newRow("settled") << from << until << QString() << QStringList() << "paid";
    QTest::newRow("open") << from << until << QString() << QStringList() << "unpaid";
    QTest::newRow("invoices, open") << from << until << "invoice" << QStringList() << "unpaid";
    QTest::newRow("receipts segment") << from << until << QString() << QStringList{"receipt", "payment_voucher"}
                                      << QString();
    QTest::newRow("statements, settled") << from << until << "financial_statement" << QStringList() << "paid";
    QTest::newRow("empty period") << at(26, 0) << at(30, 0) << QString() << QStringList() << QString();
}

// What the list shows for a period and filters is what the vault counts and
// sums for the same documents, in SQL over the plain columns.
void TestDocumentsList::periodTotalsAgreeWithTheVault()
{
    QFETCH(QString, from);
    QFETCH(QString, until);
    QFETCH(QString, kind);
    QFETCH(QStringList, segment);
    QFETCH(QString, status);
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    QVERIFY(saveMonth(f));
    DocumentsModel model;
    listPeriod(model, f.vault(), from, until);
    model.setFilter(kind, segment, status, QString());
    DocumentQuery query;
    query.from = from;
    query.until = until;
    query.docType = kind;
    query.docTypes = kind.isEmpty() ? segment : QStringList();
    query.statusClass = status == QLatin1String("paid")     ? DocumentQuery::StatusClass::Settled
                        : status == QLatin1String("unpaid") ? DocumentQuery::StatusClass::Open
                                                            : DocumentQuery::StatusClass::Any;
    const DocumentTotals totals = f.vault()->documentTotals(kTillTenant, query);
    double listed = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        listed += model.entryAt(r)->grand_total;
    QCOMPARE(model.rowCount(), totals.count);
    QCOMPARE(listed, totals.grandTotal);
}

// The page opens the sealed party and notes of the rows it paints (and a
// block about them), not of every document listed.
void TestDocumentsList::onlyTheRowsShownAreOpened()
{
    DocumentsPageFixture f;
    QVERIFY(f.opened);
    for (int i = 0; i < 430; ++i) {
        FinancialDocument d = hourlyReceipt(i);
        d.customer_name = QStringLiteral("Customer %1").arg(i);
        QVERIFY(f.save(d));
    }
    QVERIFY(f.openPage());
    f.page()->table()->viewport()->repaint();
    QCOMPARE(f.model()->rowCount(), 430);
    QVERIFY(f.model()->openedTexts() > 0);
    QVERIFY2(f.model()->openedTexts() < f.model()->rowCount(), qPrintable(QString::number(f.model()->openedTexts())));
    // A row far down still shows its own party once asked for, and a
    // document's texts open on their own when asked for by id.
    QVERIFY(f.cell("RCP-0001", DocumentsModel::PartyColumn).startsWith("Customer 1  ·  "));
    const DocumentArchiveText *texts = f.model()->textsOf(f.model()->entryAt(f.rowOf("RCP-0200"))->id);
    QVERIFY(texts);
    QCOMPARE(texts->party, QString("Customer 200"));
    QVERIFY(!f.model()->textsOf(QStringLiteral("not-listed")));
}

namespace {

DocumentArchiveEntry entry(const QString &id, const QString &type, const QString &number, const QString &status,
                           double total, int day, int hour)
{
    DocumentArchiveEntry e;
    e.id = id;
    e.doc_type = type;
    e.doc_number = number;
    e.status = status;
    e.currency = QStringLiteral("KES");
    e.created_at = at(day, hour);
    e.updated_at = at(day, hour);
    e.grand_total = total;
    return e;
}

// A list of documents, newest first, as the archive gives them.
std::vector<DocumentArchiveEntry> archiveOf(std::vector<DocumentArchiveEntry> entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const DocumentArchiveEntry &a, const DocumentArchiveEntry &b) { return a.created_at > b.created_at; });
    return entries;
}

} // namespace

void TestDocumentsList::changesFiledInPlaceListAsAFreshList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("search");
    QTest::newRow("everything") << QString() << QString() << QString();
    QTest::newRow("invoices") << "invoice" << QString() << QString();
    QTest::newRow("settled") << QString() << "paid" << QString();
    QTest::newRow("open") << QString() << "unpaid" << QString();
    QTest::newRow("old number") << QString() << QString() << "inv-0002";
    QTest::newRow("new number") << QString() << QString() << "inv-0200";
    QTest::newRow("amount") << QString() << QString() << "77.00";
    QTest::newRow("kind title") << QString() << QString() << "receipt";
}

// Rows filed one change at a time (a new sale on top, a document dated back
// into the middle, a changed number, kind, status or amount, a document
// moved to another time) list exactly as a list read afresh from the same
// documents, for every filter and search.
void TestDocumentsList::changesFiledInPlaceListAsAFreshList()
{
    QFETCH(QString, kind);
    QFETCH(QString, status);
    QFETCH(QString, search);
    std::vector<DocumentArchiveEntry> docs;
    for (int i = 0; i < 40; ++i)
        docs.push_back(entry(QStringLiteral("doc-%1").arg(i), i % 3 ? QStringLiteral("receipt") : QStringLiteral("invoice"),
                             QStringLiteral("%1-%2").arg(i % 3 ? "RCP" : "INV").arg(i, 4, 10, QLatin1Char('0')),
                             i % 3 ? QStringLiteral("paid") : QStringLiteral("sent"), 100 + i, 1 + i / 4, i % 4 * 5));
    DocumentsModel kept;
    kept.setEntries(archiveOf(docs));
    // And with the filter set while the changes come: each comes in as a
    // row of its own, the view is never reset.
    DocumentsModel filtered;
    filtered.setEntries(archiveOf(docs));
    filtered.setFilter(kind, {}, status, search);
    QSignalSpy resets(&filtered, &QAbstractItemModel::modelReset);

    std::vector<DocumentArchiveEntry> changed;
    // A sale on top, and a document dated back between the others.
    changed.push_back(entry("doc-new", "receipt", "RCP-0100", "paid", 77, 28, 9));
    changed.push_back(entry("doc-back", "invoice", "INV-0150", "sent", 640, 3, 2));
    // The number, the kind and status, the amount, the time of three listed ones.
    DocumentArchiveEntry renumbered = docs[2 * 3];
    renumbered.doc_number = QStringLiteral("INV-0200");
    renumbered.updated_at = at(28, 10);
    changed.push_back(renumbered);
    DocumentArchiveEntry paid = docs[3];
    paid.status = QStringLiteral("paid");
    paid.grand_total = 77;
    changed.push_back(paid);
    DocumentArchiveEntry moved = docs[1];
    moved.created_at = at(9, 23);
    changed.push_back(moved);
    kept.updateEntries(changed);
    filtered.updateEntries(changed);
    QVERIFY(resets.isEmpty());

    for (const DocumentArchiveEntry &c : changed) {
        const auto it = std::find_if(docs.begin(), docs.end(), [&](const DocumentArchiveEntry &d) { return d.id == c.id; });
        if (it == docs.end())
            docs.push_back(c);
        else
            *it = c;
    }
    DocumentsModel fresh;
    fresh.setEntries(archiveOf(docs));
    kept.setFilter(kind, {}, status, search);
    fresh.setFilter(kind, {}, status, search);
    QCOMPARE(numbersOf(kept), numbersOf(fresh));
    QCOMPARE(numbersOf(filtered), numbersOf(fresh));
    QVERIFY(kept.rowCount() > 0 || search == QLatin1String("inv-0002"));
    QCOMPARE(kept.entryCount(), fresh.entryCount());
    QCOMPARE(kept.oldestCreated(), fresh.oldestCreated());
    QCOMPARE(kept.newestUpdate(), fresh.newestUpdate());
    for (int r = 0; r < kept.rowCount(); ++r) {
        QCOMPARE(kept.entryAt(r)->id, fresh.entryAt(r)->id);
        QCOMPARE(kept.entryAt(r)->grand_total, fresh.entryAt(r)->grand_total);
        QCOMPARE(kept.entryAt(r)->status, fresh.entryAt(r)->status);
        QCOMPARE(kept.entryAt(r)->created_at, fresh.entryAt(r)->created_at);
    }
}

QTEST_MAIN(TestDocumentsList)
#include "tst_documentslist.moc"
