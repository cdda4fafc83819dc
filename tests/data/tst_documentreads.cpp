// The reads of documents the pages lean on: the newest N, a date range, one
// kind, one customer, the totals of any of these, and a payment reference (an
// M-Pesa code) among all sales, split-tender legs and later payments included,
// also for documents written before the references were kept.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/documents/DocumentListPages.h"
#include "data/tables/DocumentsTable.h"
#include "records/DocumentArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

FinancialDocument document(int day, const QString &type, double total, const QJsonObject &meta = {})
{
    FinancialDocument d;
    d.id = QStringLiteral("doc-%1").arg(day, 2, 10, QLatin1Char('0'));
    d.tenant_id = kTenant;
    d.doc_type = type;
    d.status = QStringLiteral("paid");
    d.doc_number = QStringLiteral("%1-202603-%2")
                       .arg(DocumentsTable::numberPrefix(type))
                       .arg(day, 4, 10, QLatin1Char('0'));
    d.subtotal = total;
    d.grand_total = total;
    d.created_at = QDateTime(QDate(2026, 3, day), QTime(10, 0), Qt::UTC).toString(Qt::ISODateWithMs);
    if (!meta.isEmpty()) d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    return d;
}

QStringList idsOf(const std::vector<FinancialDocument> &docs)
{
    QStringList ids;
    for (const FinancialDocument &d : docs)
        ids << d.id;
    return ids;
}


// Seven documents of one moment, of every sort the list's filters tell
// apart, besides the ten of the fixture.
void saveOneMoment(VaultDatabase &vault)
{
    const struct {
        const char *id;
        const char *type;
        const char *status;
    } kinds[] = {
        {"same-a", "invoice", "sent"},   {"same-b", "invoice", "void"},    {"same-c", "invoice", "partial"},
        {"same-d", "quote", "sent"},     {"same-e", "receipt", "paid"},    {"same-f", "purchase_order", "sent"},
        {"same-g", "financial_statement", "sent"},
    };
    int n = 40;
    for (const auto &k : kinds) {
        FinancialDocument d = document(20, QString::fromLatin1(k.type), 10.0 * ++n);
        d.id = QString::fromLatin1(k.id);
        d.status = QString::fromLatin1(k.status);
        d.doc_number = QStringLiteral("%1-202603-%2").arg(DocumentsTable::numberPrefix(d.doc_type)).arg(n);
        QVERIFY(vault.saveDocument(d, false));
    }
}

// The list as a whole read of every document, ordered and filtered here
// by the list's rules: newest first, the higher id first within a moment.
QStringList expectedList(VaultDatabase &vault, const DocumentQuery &q)
{
    std::vector<DocumentArchiveEntry> all = vault.archiveEntries(kTenant);
    std::sort(all.begin(), all.end(), [](const DocumentArchiveEntry &a, const DocumentArchiveEntry &b) {
        return a.created_at != b.created_at ? a.created_at > b.created_at : a.id > b.id;
    });
    QStringList ids;
    for (const DocumentArchiveEntry &e : all) {
        const bool settled = e.status == QLatin1String("paid") || e.doc_type == QLatin1String("receipt") ||
                             e.doc_type == QLatin1String("financial_statement");
        if (!q.docType.isEmpty() && e.doc_type != q.docType) continue;
        if (!q.docTypes.isEmpty() && !q.docTypes.contains(e.doc_type)) continue;
        if (q.statusClass == DocumentQuery::StatusClass::Settled && !settled) continue;
        if (q.statusClass == DocumentQuery::StatusClass::Open && (settled || e.status == QLatin1String("void")))
            continue;
        if (!q.from.isEmpty() && e.created_at < q.from) continue;
        if (!q.until.isEmpty() && e.created_at >= q.until) continue;
        ids << e.id;
    }
    return ids;
}

// Every screen of `size` from the newest on, joined.
QStringList readInScreens(VaultDatabase &vault, const DocumentQuery &q, int size)
{
    DocumentListPages pages(vault);
    QStringList ids;
    DocumentListKey after;
    for (int guard = 0; guard < 100; ++guard) {
        const std::vector<DocumentArchiveEntry> screen = pages.page(kTenant, q, after, size);
        for (const DocumentArchiveEntry &e : screen)
            ids << e.id;
        if (int(screen.size()) < size) break;
        after = DocumentListKey::of(screen.back());
    }
    return ids;
}

} // namespace

class TestDocumentReads : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void queries_data();
    void queries();
    void periodInPages();
    void listRowsOfAPeriodInPages_data();
    void listRowsOfAPeriodInPages();
    void paymentReference_data();
    void paymentReference();
    void referenceOfALaterPayment();
    void linksBuiltForOlderDocuments();
    void plainEntriesAgreeWithTheDocuments();
    void listScreensMeetAtEqualMoments_data();
    void listScreensMeetAtEqualMoments();
    void listScreensFilterInTheRead_data();
    void listScreensFilterInTheRead();
    void documentsWrittenBetweenScreensKeepThePlace();
    void fiscalMarkFollowsTheMetadata();
    void fiscalMarkFilledOnceForAnOlderVault();

private:
    FreshVault<VaultDatabase> *m_fresh = nullptr;
    VaultDatabase &v() { return **m_fresh; }
};

void TestDocumentReads::init()
{
    m_fresh = new FreshVault<VaultDatabase>;
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    // Ten documents, one a day from the 1st: receipts, every third an invoice
    // for customer c-1, the 5th a quote.
    for (int day = 1; day <= 10; ++day) {
        const QString type = day == 5       ? QStringLiteral("quote")
                             : day % 3 == 0 ? QStringLiteral("invoice")
                                            : QStringLiteral("receipt");
        const QJsonObject meta = day % 3 == 0 ? QJsonObject{{"customer_id", "c-1"}} : QJsonObject{};
        QVERIFY(v().saveDocument(document(day, type, 100.0 * day, meta), false));
    }
}

void TestDocumentReads::cleanup()
{
    delete m_fresh;
    m_fresh = nullptr;
}

void TestDocumentReads::queries_data()
{
    QTest::addColumn<QString>("docType");
    QTest::addColumn<QString>("customerId");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("until");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<double>("total");
    QTest::addRow("everything, newest first")
        << ""
        << ""
        << ""
        << "" << 0 << QStringList{"doc-10", "doc-09", "doc-08", "doc-07", "doc-06",
                                  "doc-05", "doc-04", "doc-03", "doc-02", "doc-01"}
        << 5500.0;
    QTest::addRow("the newest three") << ""
                                      << ""
                                      << ""
                                      << "" << 3 << QStringList{"doc-10", "doc-09", "doc-08"} << 2700.0;
    QTest::addRow("one kind") << "invoice"
                              << ""
                              << ""
                              << "" << 0 << QStringList{"doc-09", "doc-06", "doc-03"} << 1800.0;
    QTest::addRow("one customer") << ""
                                  << "c-1"
                                  << ""
                                  << "" << 2 << QStringList{"doc-09", "doc-06"} << 1500.0;
    QTest::addRow("a range: from included, until not")
        << ""
        << ""
        << "2026-03-04T00:00:00.000Z"
        << "2026-03-07T10:00:00.000Z" << 0 << QStringList{"doc-06", "doc-05", "doc-04"} << 1500.0;
    QTest::addRow("receipts in the range")
        << "receipt"
        << ""
        << "2026-03-04T00:00:00.000Z"
        << "2026-03-08T00:00:00.000Z" << 0 << QStringList{"doc-07", "doc-04"} << 1100.0;
    QTest::addRow("nothing") << "grn"
                             << ""
                             << ""
                             << "" << 0 << QStringList{} << 0.0;
}

void TestDocumentReads::queries()
{
    QFETCH(QString, docType);
    QFETCH(QString, customerId);
    QFETCH(QString, from);
    QFETCH(QString, until);
    QFETCH(int, limit);
    QFETCH(QStringList, ids);
    QFETCH(double, total);
    DocumentQuery query;
    query.docType = docType;
    query.customerId = customerId;
    query.from = from;
    query.until = until;
    query.limit = limit;
    const auto docs = v().listDocuments(kTenant, query);
    QCOMPARE(idsOf(docs), ids);
    const DocumentTotals totals = v().documentTotals(kTenant, query);
    QCOMPARE(totals.count, int(ids.size()));
    QCOMPARE(totals.grandTotal, total);
    // Another business sees none of them.
    QVERIFY(v().listDocuments(QStringLiteral("other-shop"), query).empty());
}

// A period is read a page at a time, newest first; the pages together are the
// period, and the period's totals come from the same rows.
void TestDocumentReads::periodInPages()
{
    DocumentQuery period;
    period.from = QStringLiteral("2026-03-02T00:00:00.000Z");
    period.until = QStringLiteral("2026-03-09T00:00:00.000Z");
    period.limit = 3;
    QStringList pages;
    for (int offset : {0, 3, 6, 9}) {
        period.offset = offset;
        const QStringList page = idsOf(v().listDocuments(kTenant, period));
        QVERIFY(page.size() <= 3);
        pages << page.join(QLatin1Char(' '));
    }
    QCOMPARE(pages, (QStringList{"doc-08 doc-07 doc-06", "doc-05 doc-04 doc-03", "doc-02", ""}));
    period.offset = 3;
    const DocumentTotals page = v().documentTotals(kTenant, period);
    QCOMPARE(page.count, 3);
    QCOMPARE(page.grandTotal, 1200.0);
    period.limit = 0;
    period.offset = 0;
    const DocumentTotals whole = v().documentTotals(kTenant, period);
    QCOMPARE(whole.count, 7);
    QCOMPARE(whole.grandTotal, 3500.0);
}

void TestDocumentReads::listRowsOfAPeriodInPages_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("until");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("expected");
    const QStringList middle{"doc-08", "doc-07", "doc-06", "doc-05", "doc-04", "doc-03"};
    QTest::newRow("pages of two") << "2026-03-03T10:00:00.000Z" << "2026-03-08T23:00:00.000Z" << 2 << middle;
    QTest::newRow("one page") << "2026-03-03T10:00:00.000Z" << "2026-03-08T23:00:00.000Z" << 50 << middle;
    // Both bounds are moments of documents: both are in the period.
    QTest::newRow("bounds on documents") << "2026-03-03T10:00:00.000Z" << "2026-03-08T10:00:00.000Z" << 4 << middle;
    QTest::newRow("open start") << QString() << "2026-03-02T23:00:00.000Z" << 2 << QStringList{"doc-02", "doc-01"};
    QTest::newRow("empty period") << "2026-04-01T00:00:00.000Z" << "2026-04-30T00:00:00.000Z" << 2 << QStringList();
}

// The list reads a period from its end back to its start, a page at a time:
// each page starts at the previous one's last moment, and nothing outside
// the period is read.
void TestDocumentReads::listRowsOfAPeriodInPages()
{
    QFETCH(QString, from);
    QFETCH(QString, until);
    QFETCH(int, page);
    QFETCH(QStringList, expected);
    QStringList listed;
    QString end = until;
    for (int guard = 0; guard < 50; ++guard) {
        const std::vector<DocumentArchiveEntry> rows = v().archiveEntries(kTenant, QString(), page, end, from);
        for (const DocumentArchiveEntry &e : rows) {
            QVERIFY2(e.created_at <= until && (from.isEmpty() || e.created_at >= from), qPrintable(e.created_at));
            if (!listed.contains(e.id)) listed << e.id;
        }
        if (int(rows.size()) < page || rows.back().created_at == end) break;
        end = rows.back().created_at;
    }
    QCOMPARE(listed, expected);
}

void TestDocumentReads::paymentReference_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("found");
    QTest::addRow("a sale's own code") << "SBK1234567"
                                       << "doc-11";
    QTest::addRow("typed in lower case with spaces") << "  sbk1234567 "
                                                     << "doc-11";
    QTest::addRow("one leg of a split tender") << "SCL7654321"
                                               << "doc-12";
    QTest::addRow("the newest of two sales with one code") << "SDD0000001"
                                                           << "doc-14";
    QTest::addRow("a code nobody used") << "SZZ9999999"
                                        << "";
    QTest::addRow("blank") << "   "
                           << "";
}

void TestDocumentReads::paymentReference()
{
    QFETCH(QString, typed);
    QFETCH(QString, found);
    QVERIFY(v().saveDocument(
        document(11, QStringLiteral("receipt"), 500, {{"payment_reference", "SBK1234567"}}), false));
    const QJsonArray legs{QJsonObject{{"method", "Cash"}, {"amount", 100}},
                          QJsonObject{{"method", "M-Pesa"}, {"reference", "scl7654321"}, {"amount", 400}}};
    QVERIFY(v().saveDocument(document(12, QStringLiteral("receipt"), 500, {{"split_tenders", legs}}), false));
    QVERIFY(v().saveDocument(
        document(13, QStringLiteral("receipt"), 500, {{"payment_reference", "SDD0000001"}}), false));
    QVERIFY(v().saveDocument(
        document(14, QStringLiteral("receipt"), 500, {{"payment_reference", "SDD0000001"}}), false));
    FinancialDocument doc;
    QCOMPARE(v().findDocumentByPaymentReference(kTenant, typed, &doc), !found.isEmpty());
    if (!found.isEmpty()) QCOMPARE(doc.id, found);
    QVERIFY(!v().findDocumentByPaymentReference(QStringLiteral("other-shop"), typed));

    // The code is kept as a keyed digest, never in the clear.
    SqliteProbe probe(v().databasePath());
    QCOMPARE(probe.count("SELECT COUNT(*) FROM document_payment_refs WHERE ref_digest LIKE '%SBK%' "
                         "OR ref_digest LIKE '%sbk%';"),
             0);
}

void TestDocumentReads::referenceOfALaterPayment()
{
    FinancialDocument invoice = document(11, QStringLiteral("invoice"), 1000);
    invoice.status = QStringLiteral("unpaid");
    QVERIFY(v().saveDocument(invoice, false));
    QVERIFY(!v().findDocumentByPaymentReference(kTenant, QStringLiteral("SPP1111111")));
    QVERIFY(v().applyDocumentPayment(kTenant, invoice.id, QStringLiteral("M-Pesa"),
                                     QStringLiteral("SPP1111111"), 400));
    QVERIFY(v().applyDocumentPayment(kTenant, invoice.id, QStringLiteral("M-Pesa"),
                                     QStringLiteral("SPP2222222"), 100));
    FinancialDocument doc;
    // Both payments' codes find it, the earlier one from the payment history.
    QVERIFY(v().findDocumentByPaymentReference(kTenant, QStringLiteral("SPP1111111"), &doc));
    QCOMPARE(doc.id, invoice.id);
    QVERIFY(v().findDocumentByPaymentReference(kTenant, QStringLiteral("SPP2222222"), &doc));
    QCOMPARE(doc.id, invoice.id);
}

void TestDocumentReads::linksBuiltForOlderDocuments()
{
    QVERIFY(v().saveDocument(document(11, QStringLiteral("receipt"), 500,
                                      {{"payment_reference", "SOL0000011"}, {"customer_id", "c-2"}}),
                             false));
    // As a file written before the references and links were kept.
    {
        SqliteProbe probe(v().databasePath());
        QVERIFY(probe.exec("DELETE FROM document_payment_refs; UPDATE documents SET customer_id = '';"
                           "DELETE FROM secure_kv WHERE k LIKE 'document_links_built_%';"));
    }
    QVERIFY(!v().findDocumentByPaymentReference(kTenant, QStringLiteral("SOL0000011")));
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    FinancialDocument doc;
    QVERIFY(v().findDocumentByPaymentReference(kTenant, QStringLiteral("SOL0000011"), &doc));
    QCOMPARE(doc.id, QStringLiteral("doc-11"));
    DocumentQuery byCustomer;
    byCustomer.customerId = QStringLiteral("c-2");
    QCOMPARE(idsOf(v().listDocuments(kTenant, byCustomer)), QStringList{"doc-11"});
    byCustomer.customerId = QStringLiteral("c-1");
    QCOMPARE(v().listDocuments(kTenant, byCustomer).size(), std::size_t(3));
}

// What the archive lists from the plain columns is what the documents say
// once opened: the same rows in the same order, the same amounts owed and
// paid, the same fiscal mark.
void TestDocumentReads::plainEntriesAgreeWithTheDocuments()
{
    FinancialDocument signedOne = document(12, QStringLiteral("invoice"), 1200);
    signedOne.status = QStringLiteral("partial");
    signedOne.metadata = QStringLiteral("{\"kra_control_code\":\"KRA-12\",\"amount_paid\":200}");
    QVERIFY(v().saveDocument(signedOne, false));
    FinancialDocument blank = document(13, QStringLiteral("receipt"), 50, {{"kra_control_code", "  "}});
    QVERIFY(v().saveDocument(blank, false));
    const std::vector<FinancialDocument> docs = v().listDocuments(kTenant, DocumentQuery());
    const std::vector<DocumentArchiveEntry> entries = v().archiveEntries(kTenant);
    QStringList ids;
    for (const FinancialDocument &d : docs)
        ids << d.id;
    const std::vector<DocumentArchiveText> texts = v().archiveTexts(kTenant, ids);
    QCOMPARE(entries.size(), docs.size());
    QCOMPARE(texts.size(), docs.size());
    QHash<QString, bool> marks;
    for (const DocumentArchiveText &t : texts)
        marks.insert(t.id, t.signedFiscally);
    int signedCount = 0;
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const FinancialDocument &d = docs[i];
        const DocumentArchiveEntry &e = entries[i];
        QCOMPARE(e.id, d.id);
        QCOMPARE(e.grand_total, d.grand_total);
        QCOMPARE(e.amount_paid, d.amountPaid());
        QCOMPARE(e.balance_due, d.balanceDue());
        const bool signedInMetadata = !QJsonDocument::fromJson(d.metadata.toUtf8())
                                           .object()
                                           .value(QLatin1String("kra_control_code"))
                                           .toString()
                                           .trimmed()
                                           .isEmpty();
        QCOMPARE(marks.value(d.id), signedInMetadata);
        signedCount += signedInMetadata ? 1 : 0;
    }
    QCOMPARE(signedCount, 1);
}

void TestDocumentReads::listScreensMeetAtEqualMoments_data()
{
    QTest::addColumn<int>("size");
    // Screens ending inside the moment the seven share, on its last
    // document, and holding it whole.
    for (int size : {1, 2, 3, 5, 7, 50})
        QTest::addRow("screens of %d", size) << size;
}

// Read a screen at a time, the list is the whole list: a screen ending among
// documents of one moment goes on with the next of that moment, none twice
// and none left out.
void TestDocumentReads::listScreensMeetAtEqualMoments()
{
    QFETCH(int, size);
    saveOneMoment(v());
    const QStringList whole = expectedList(v(), DocumentQuery());
    QCOMPARE(whole.mid(0, 7), (QStringList{"same-g", "same-f", "same-e", "same-d", "same-c", "same-b", "same-a"}));
    QCOMPARE(readInScreens(v(), DocumentQuery(), size), whole);
    QCOMPARE(DocumentListPages(v()).count(kTenant, DocumentQuery()), int(whole.size()));
    // A jump down the list lands on the row of that number, and a document's
    // place tells its row, in the moment the seven share too.
    DocumentListPages pages(v());
    for (int row = 0; row < int(whole.size()); ++row) {
        const std::vector<DocumentArchiveEntry> at = pages.page(kTenant, DocumentQuery(), {}, 1, row);
        QCOMPARE(at.size(), std::size_t(1));
        QCOMPARE(at.front().id, whole.at(row));
        QCOMPARE(pages.count(kTenant, DocumentQuery(), DocumentListKey::of(at.front())), row);
    }
    // Another business sees none of them.
    QVERIFY(DocumentListPages(v()).page(QStringLiteral("other-shop"), DocumentQuery(), {}, 50).empty());
}

void TestDocumentReads::listScreensFilterInTheRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("until");
    QTest::addColumn<int>("expected"); // how many the filter takes, as a check on the fixture
    using S = DocumentQuery::StatusClass;
    const QStringList sales{"invoice", "receipt", "quote"};
    const QString mid = QStringLiteral("2026-03-04T00:00:00.000Z");
    const QString end = QStringLiteral("2026-03-20T10:00:00.000Z");
    QTest::addRow("one kind") << "invoice" << QStringList() << int(S::Any) << "" << "" << 6;
    QTest::addRow("a segment") << "" << sales << int(S::Any) << "" << "" << 15;
    QTest::addRow("settled") << "" << QStringList() << int(S::Settled) << "" << "" << 12;
    QTest::addRow("open: neither settled nor void") << "" << QStringList() << int(S::Open) << "" << "" << 4;
    QTest::addRow("one kind, open") << "invoice" << QStringList() << int(S::Open) << "" << "" << 2;
    QTest::addRow("a segment, settled, a period")
        << "" << sales << int(S::Settled) << mid << "" << 8;
    QTest::addRow("a segment, open, a period ending on the shared moment")
        << "" << sales << int(S::Open) << mid << end << 0;
    QTest::addRow("a kind and a segment not holding it")
        << "purchase_order" << sales << int(S::Any) << "" << "" << 0;
}

// The filters are the read's own conditions: every screen holds only what
// they take, the screens together all of it, in the list's order.
void TestDocumentReads::listScreensFilterInTheRead()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, kinds);
    QFETCH(int, status);
    QFETCH(QString, from);
    QFETCH(QString, until);
    QFETCH(int, expected);
    saveOneMoment(v());
    DocumentQuery q;
    q.docType = kind;
    q.docTypes = kinds;
    q.statusClass = DocumentQuery::StatusClass(status);
    q.from = from;
    q.until = until;
    const QStringList want = expectedList(v(), q);
    QCOMPARE(int(want.size()), expected);
    QCOMPARE(readInScreens(v(), q, 2), want);
    QCOMPARE(readInScreens(v(), q, 4), want);
    DocumentListPages pages(v());
    QCOMPARE(pages.count(kTenant, q), int(want.size()));
    // A document's place tells its row among those the filter takes.
    for (int row = 0; row < int(want.size()); ++row) {
        const std::vector<DocumentArchiveEntry> at = pages.page(kTenant, q, {}, 1, row);
        QCOMPARE(at.size(), std::size_t(1));
        QCOMPARE(at.front().id, want.at(row));
        QCOMPARE(pages.count(kTenant, q, DocumentListKey::of(at.front())), row);
    }
}

// Documents written while the list is read on stay out of the screens read
// already: one newer than the screens shows only in a read from the top, one
// of the place's own moment before the place too, one after the place is met
// where it belongs.
void TestDocumentReads::documentsWrittenBetweenScreensKeepThePlace()
{
    saveOneMoment(v());
    DocumentListPages pages(v());
    const std::vector<DocumentArchiveEntry> first = pages.page(kTenant, DocumentQuery(), {}, 4);
    QCOMPARE(first.back().id, QStringLiteral("same-d"));
    const DocumentListKey place = DocumentListKey::of(first.back());
    const auto write = [this](const QString &id, int day, const QString &number) {
        FinancialDocument d = document(day, QStringLiteral("receipt"), 5);
        d.id = id;
        d.doc_number = number;
        QVERIFY(v().saveDocument(d, false));
    };
    write(QStringLiteral("newest"), 25, QStringLiteral("RCP-202603-0901"));
    write(QStringLiteral("same-e2"), 20, QStringLiteral("RCP-202603-0902")); // before same-d at the moment
    write(QStringLiteral("same-c2"), 20, QStringLiteral("RCP-202603-0903")); // after it
    QStringList rest;
    DocumentListKey after = place;
    for (int guard = 0; guard < 20; ++guard) {
        const std::vector<DocumentArchiveEntry> screen = pages.page(kTenant, DocumentQuery(), after, 4);
        for (const DocumentArchiveEntry &e : screen)
            rest << e.id;
        if (screen.size() < 4) break;
        after = DocumentListKey::of(screen.back());
    }
    QStringList whole;
    for (const DocumentArchiveEntry &e : first)
        whole << e.id;
    QCOMPARE(whole + rest, expectedList(v(), DocumentQuery()).filter(QRegularExpression(
                               QStringLiteral("^(?!newest$|same-e2$)"))));
    QVERIFY(rest.contains(QStringLiteral("same-c2")));
    QCOMPARE(pages.page(kTenant, DocumentQuery(), {}, 1).front().id, QStringLiteral("newest"));
}

// The fiscal mark kept plain beside the sealed metadata moves with it, on a
// save and on a change of the metadata alone.
void TestDocumentReads::fiscalMarkFollowsTheMetadata()
{
    const auto textMarkOf = [this](const QString &id) {
        const std::vector<DocumentArchiveText> texts = v().archiveTexts(kTenant, QStringList{id});
        const bool inTexts = texts.size() == 1 && texts.front().signedFiscally;
        // The list's plain rows carry the same mark, without opening anything.
        bool inEntries = false;
        for (const DocumentArchiveEntry &e : v().archiveEntries(kTenant))
            if (e.id == id) inEntries = e.signed_fiscally;
        return inTexts && inEntries ? 1 : !inTexts && !inEntries ? 0 : -1;
    };
    FinancialDocument d = document(12, QStringLiteral("invoice"), 1200);
    QVERIFY(v().saveDocument(d, false));
    QCOMPARE(textMarkOf(d.id), 0);
    QVERIFY(v().mergeDocumentMetadata(d.id, {{"kra_control_code", "KRA-12"}}));
    QCOMPARE(textMarkOf(d.id), 1);
    d.metadata = QStringLiteral("{\"kra_control_code\":\"\"}");
    QVERIFY(v().saveDocument(d, false));
    QCOMPARE(textMarkOf(d.id), 0);
}

// A vault from before the mark was kept has it filled from every document's
// metadata on the first open, and only then.
void TestDocumentReads::fiscalMarkFilledOnceForAnOlderVault()
{
    QVERIFY(v().saveDocument(document(12, QStringLiteral("invoice"), 1200, {{"kra_control_code", "KRA-12"}}), false));
    const QString count = QStringLiteral("SELECT COUNT(*) FROM documents WHERE fiscal_signed <> 0;");
    {
        SqliteProbe probe(v().databasePath());
        QCOMPARE(probe.column(count), QStringList{"1"});
        QVERIFY(probe.exec("UPDATE documents SET fiscal_signed = 0;"
                           "DELETE FROM secure_kv WHERE k LIKE 'document_links_built_%';"));
    }
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    {
        SqliteProbe probe(v().databasePath());
        QCOMPARE(probe.column(count), QStringList{"1"});
        // Cleared behind the owner's back once the vault is filled: the
        // next open leaves it as it is.
        QVERIFY(probe.exec("UPDATE documents SET fiscal_signed = 0;"));
    }
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    SqliteProbe probe(v().databasePath());
    QCOMPARE(probe.column(count), QStringList{"0"});
}

QTEST_GUILESS_MAIN(TestDocumentReads)
#include "tst_documentreads.moc"
