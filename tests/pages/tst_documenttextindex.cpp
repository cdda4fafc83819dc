// The search index of the documents list: the party and notes of documents
// by id, a later text replacing an earlier one, passed-over and forgotten
// documents found no more, and hits that never run across two documents.
#include "pages/documents/DocumentTextIndex.h"

#include <QtTest>

using namespace solvanta;

namespace {

DocumentArchiveText text(const QString &id, const QString &party, const QString &notes)
{
    DocumentArchiveText t;
    t.id = id;
    t.party = party;
    t.notes = notes;
    return t;
}

QStringList hits(const DocumentTextIndex &index, const QString &needle)
{
    QStringList ids;
    index.forEachHit(needle.toLower().toUtf8(), [&ids](const QString &id) { ids << id; });
    return ids;
}

} // namespace

class TestDocumentTextIndex : public QObject {
    Q_OBJECT

private slots:
    void search_data();
    void search();
    void laterTextReplacesEarlier();
    void passedOverAndForgotten();
    void manyReplacementsKeepTheSearchRight();
};

void TestDocumentTextIndex::search_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("party, any case") << "BARAKA" << QStringList{"a", "c"};
    QTest::newRow("notes") << "gate b" << QStringList{"a"};
    QTest::newRow("party then notes") << "hardware gate" << QStringList{"a"};
    // The end of one document's notes and the start of the next one's party.
    QTest::newRow("never across two documents") << "b zawadi" << QStringList();
    QTest::newRow("a line of the notes joined to the next") << "line one line two" << QStringList{"b"};
    QTest::newRow("nothing") << "kikuyu" << QStringList();
    QTest::newRow("non-latin") << QString::fromUtf8("CAF\xc3\x89") << QStringList{"c"};
}

void TestDocumentTextIndex::search()
{
    QFETCH(QString, needle);
    QFETCH(QStringList, expected);
    DocumentTextIndex index;
    index.add(DocumentTextIndex::build({text("a", "Baraka Hardware", "Gate B"),
                                        text("b", "Zawadi Stores", "line one\nline two"),
                                        text("c", QString::fromUtf8("Baraka Caf\xc3\xa9"), "")}));
    QCOMPARE(hits(index, needle), expected);
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        QCOMPARE(index.matches(id, needle.toLower().toUtf8()), expected.contains(id));
}

void TestDocumentTextIndex::laterTextReplacesEarlier()
{
    DocumentTextIndex index;
    index.add(DocumentTextIndex::build({text("a", "Old Name", "first notes"), text("b", "Other", "")}));
    index.add(DocumentTextIndex::build({text("a", "New Name", "second notes")}));
    QCOMPARE(hits(index, "old name"), QStringList());
    QCOMPARE(hits(index, "new name"), QStringList{"a"});
    QCOMPARE(hits(index, "notes"), QStringList{"a"});
    QCOMPARE(index.size(), 2);
}

void TestDocumentTextIndex::passedOverAndForgotten()
{
    DocumentTextIndex index;
    index.add(DocumentTextIndex::build({text("a", "Current", "")}));
    // An older copy read by a worker does not replace what was filed since.
    const std::vector<QString> filed =
        index.add(DocumentTextIndex::build({text("a", "Stale", ""), text("b", "Fresh", "")}),
                  [](const QString &id) { return id == QLatin1String("a"); });
    QCOMPARE(filed, std::vector<QString>{QStringLiteral("b")});
    QCOMPARE(hits(index, "stale"), QStringList());
    QCOMPARE(hits(index, "current"), QStringList{"a"});
    index.remove(QStringLiteral("a"));
    QVERIFY(!index.contains(QStringLiteral("a")));
    QCOMPARE(hits(index, "current"), QStringList());
    QVERIFY(!index.matches(QStringLiteral("a"), "current"));
    QCOMPARE(hits(index, "fresh"), QStringList{"b"});
}

// Enough replaced texts that the index packs its buffer again: every
// document is still found by its latest text alone.
void TestDocumentTextIndex::manyReplacementsKeepTheSearchRight()
{
    DocumentTextIndex index;
    std::vector<DocumentArchiveText> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back(text(QStringLiteral("d%1").arg(i), QStringLiteral("Party %1x").arg(i), QString()));
    index.add(DocumentTextIndex::build(texts));
    for (int round = 1; round <= 40; ++round) {
        for (DocumentArchiveText &t : texts)
            t.notes = QStringLiteral("round %1r").arg(round);
        index.add(DocumentTextIndex::build(texts));
    }
    QCOMPARE(index.size(), 300);
    QCOMPARE(hits(index, "round 40r").size(), 300);
    QVERIFY(hits(index, "round 39r").isEmpty());
    QCOMPARE(hits(index, "party 123x"), QStringList{"d123"});
    QVERIFY(index.matches(QStringLiteral("d7"), "round 40r"));
    QVERIFY(!index.matches(QStringLiteral("d7"), "round 1r"));
}

QTEST_MAIN(TestDocumentTextIndex)
#include "tst_documenttextindex.moc"
