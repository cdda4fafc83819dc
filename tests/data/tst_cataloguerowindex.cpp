// The catalogue copy's lookup by a key each row carries: every key put in is
// found again leading to its row, no other key is found, whether the table
// was reserved for its keys or grew key by key, at the counts where it is
// exactly as full as it may be and one past, and with keys whose first slot
// is the table's last (the probe goes on from its first slot).
#include "data/tables/CatalogueRowIndex.h"

#include <QTest>

#include <vector>

using namespace solvanta;

namespace {

struct TextKeys {
    using Rows = std::vector<QString>;
    struct Slot {
        quint32 row = 0xFFFFFFFFu;
        quint32 hash = 0;
    };
    using Value = std::size_t;
    static QStringView key(const Rows &rows, const Slot &s) { return rows[s.row]; }
    static Value value(const Rows &, const Slot &s) { return s.row; }
    static void setSub(Slot &, quint32) {}
};

using Index = RowIndex<TextKeys>;

std::vector<QString> keysOf(int count)
{
    std::vector<QString> rows;
    rows.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        rows.push_back(QStringLiteral("P-%1-%2").arg(i).arg(i * 7919 % 1000));
    return rows;
}

} // namespace

class TestCatalogueRowIndex : public QObject {
    Q_OBJECT

private slots:
    void everyKeyLeadsToItsRow_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("reserved");
        // 12 keys fill the smallest table (16 slots) as full as it may be;
        // 13 take the next size; the larger counts cross sizes that are no
        // power of two.
        for (const int count : {0, 1, 12, 13, 47, 48, 49, 1000, 65537}) {
            QTest::addRow("%d keys, reserved", count) << count << true;
            QTest::addRow("%d keys, grown", count) << count << false;
        }
    }

    void everyKeyLeadsToItsRow()
    {
        QFETCH(int, count);
        QFETCH(bool, reserved);
        const std::vector<QString> rows = keysOf(count);
        Index index;
        index.bind(&rows);
        if (reserved) index.reserve(count);
        for (int i = 0; i < count; ++i)
            QVERIFY(index.add(rows[std::size_t(i)], std::size_t(i)));
        QCOMPARE(index.size(), qsizetype(count));
        for (int i = 0; i < count; ++i) {
            QVERIFY2(index.contains(rows[std::size_t(i)]), qPrintable(rows[std::size_t(i)]));
            QCOMPARE(index.value(rows[std::size_t(i)], std::size_t(-1)), std::size_t(i));
            // Added again: refused, the row it leads to unchanged.
            QVERIFY(!index.add(rows[std::size_t(i)], std::size_t(0)));
        }
        QCOMPARE(index.value(rows.empty() ? QString() : rows.front(), std::size_t(-1)),
                 rows.empty() ? std::size_t(-1) : std::size_t(0));
        for (int i = 0; i < 200; ++i)
            QVERIFY(!index.contains(QStringLiteral("absent-%1").arg(i)));
        // Walked whole: each key once.
        QStringList expected;
        for (const QString &key : rows)
            expected << key;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(index.keys(), expected);
    }

    void keysPlacedAtTheTablesEndAreFound()
    {
        // Keys whose first slot is the last of a 16-slot table: the second
        // and third go round to its first slots.
        std::vector<QString> rows;
        for (int i = 0; rows.size() < 3 && i < 100000; ++i) {
            const QString key = QStringLiteral("k%1").arg(i);
            if ((quint64(quint32(qHash(QStringView(key), 0))) * 16) >> 32 == 15) rows.push_back(key);
        }
        QCOMPARE(rows.size(), std::size_t(3));
        Index index;
        index.bind(&rows);
        index.reserve(3);
        for (std::size_t i = 0; i < rows.size(); ++i)
            QVERIFY(index.add(rows[i], i));
        for (std::size_t i = 0; i < rows.size(); ++i)
            QCOMPARE(index.value(rows[i], std::size_t(-1)), i);
        QVERIFY(!index.contains(QStringLiteral("none of them")));
    }

    void aCopyKeepsItsKeysWhenTheOtherGrows()
    {
        std::vector<QString> rows = keysOf(40);
        Index first;
        first.bind(&rows);
        for (std::size_t i = 0; i < 20; ++i)
            QVERIFY(first.add(rows[i], i));
        Index second = first;
        for (std::size_t i = 20; i < rows.size(); ++i)
            QVERIFY(second.add(rows[i], i));
        QCOMPARE(first.size(), qsizetype(20));
        QCOMPARE(second.size(), qsizetype(40));
        QVERIFY(!first.contains(rows[30]));
        QCOMPARE(second.value(rows[30], std::size_t(-1)), std::size_t(30));
        QCOMPARE(first.value(rows[5], std::size_t(-1)), std::size_t(5));
    }
};

QTEST_APPLESS_MAIN(TestCatalogueRowIndex)
#include "tst_cataloguerowindex.moc"
