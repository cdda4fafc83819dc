// The keys a catalogue import meets products by: each key leads to the
// product it led to in a plain hash of the whole texts (of stored products
// the first to take it, of added ones the last), also when keys share their
// hash, and with texts and ids of any characters and length.
#include "data/stock/ImportKeys.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>
#include <QUuid>

#include <utility>

using namespace solvanta;

namespace {

quint64 allAlike(QStringView)
{
    return 7;
}

quint64 fewBuckets(QStringView key)
{
    return ImportKeys::defaultHash(key) % 5;
}

// The keys as a plain hash of whole texts holds them.
struct PlainKeys {
    QHash<QString, std::pair<QString, bool>> bySku, byName;
    void addStored(const QString &id, const QString &sku, const QString &name)
    {
        if (!sku.isEmpty() && !bySku.contains(sku)) bySku.insert(sku, {id, false});
        if (!name.isEmpty() && !byName.contains(name)) byName.insert(name, {id, false});
    }
    void addAdded(const QString &id, const QString &sku, const QString &name)
    {
        if (!sku.isEmpty()) bySku.insert(sku, {id, true});
        if (!name.isEmpty()) byName.insert(name, {id, true});
    }
};

// A key from a small set, so that many repeat: Latin-1 or not, short or long.
QString someKey(QRandomGenerator &random)
{
    static const QStringList parts = {QStringLiteral("a"), QStringLiteral("b"),    QStringLiteral("é"),
                                      QStringLiteral("ж"), QStringLiteral("日本"), QStringLiteral("-1")};
    QString key;
    const int length = int(random.bounded(4));
    for (int i = 0; i < length; ++i)
        key += parts[int(random.bounded(qsizetype(parts.size())))];
    if (random.bounded(50) == 0) key += QString(300, QLatin1Char('x'));
    return key;
}

QString found(const std::optional<ImportKeys::Found> &f)
{
    return f ? f->id + (f->added ? QStringLiteral("+") : QString()) : QStringLiteral("none");
}

QString found(const QHash<QString, std::pair<QString, bool>> &keys, const QString &key)
{
    const auto it = keys.constFind(key);
    return it == keys.constEnd() ? QStringLiteral("none")
                                 : it->first + (it->second ? QStringLiteral("+") : QString());
}

} // namespace

class TestImportKeys : public QObject {
    Q_OBJECT

private slots:
    void everyKeyLeadsWhereAPlainHashLeads_data()
    {
        QTest::addColumn<quintptr>("hash");
        QTest::addColumn<int>("products");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("keys hashed apart") << quintptr(&ImportKeys::defaultHash) << 20000 << false;
        QTest::newRow("keys hashed apart, room made first")
            << quintptr(&ImportKeys::defaultHash) << 20000 << true;
        QTest::newRow("keys in five hashes") << quintptr(&fewBuckets) << 3000 << false;
        QTest::newRow("every key of one hash") << quintptr(&allAlike) << 600 << false;
    }

    void everyKeyLeadsWhereAPlainHashLeads()
    {
        QFETCH(quintptr, hash);
        QFETCH(int, products);
        QFETCH(bool, reserved);
        ImportKeys keys(reinterpret_cast<ImportKeys::Hash>(hash));
        if (reserved) keys.reserve(std::size_t(products));
        PlainKeys plain;
        QRandomGenerator random(20270104);
        QStringList asked;
        for (int i = 0; i < products; ++i) {
            // The stored ones first, as the import reads them, then the file's.
            // Ids as the vault writes them (UUIDs, kept as their bytes), and
            // others kept as text: upper-case UUIDs, near-UUIDs, any text.
            const QString uuid =
                QUuid(random.generate(), quint16(random.generate()), quint16(random.generate()), uchar(i),
                      uchar(i >> 8), uchar(i >> 16), 1, 2, 3, 4, 5)
                    .toString(QUuid::WithoutBraces);
            QString id = QStringLiteral("p-%1").arg(i);
            if (i % 3 == 0) id = uuid;
            if (i % 5 == 0) id = uuid.toUpper();
            if (i % 11 == 0) id = uuid.left(35) + QLatin1Char('g');
            if (i % 7 == 0) id = QStringLiteral("товар-%1-ñ").arg(i);
            const QString sku = someKey(random);
            const QString name = someKey(random);
            asked << sku << name;
            if (i < products / 2) {
                keys.addStored(id, sku, name);
                plain.addStored(id, sku, name);
            } else {
                keys.addAdded(id, sku, name);
                plain.addAdded(id, sku, name);
            }
            if (i % 97 == 0) asked << someKey(random) + QStringLiteral("?");
        }
        for (const QString &key : std::as_const(asked)) {
            QCOMPARE(found(keys.bySku(key)), found(plain.bySku, key));
            QCOMPARE(found(keys.byName(key)), found(plain.byName, key));
        }
    }

    // Two keys of one hash each lead to their own product, a key of that
    // hash held by none to nothing; the first stored product keeps a key,
    // an added one takes it over.
    void keysOfOneHashStayApart()
    {
        ImportKeys keys(&allAlike);
        keys.addStored(QStringLiteral("apple"), QStringLiteral("a-1"), QStringLiteral("apple"));
        keys.addStored(QStringLiteral("pear"), QStringLiteral("p-1"), QStringLiteral("pear"));
        keys.addStored(QStringLiteral("second apple"), QStringLiteral("a-1"), QStringLiteral("apple"));
        QCOMPARE(found(keys.bySku(u"a-1")), QStringLiteral("apple"));
        QCOMPARE(found(keys.bySku(u"p-1")), QStringLiteral("pear"));
        QCOMPARE(found(keys.byName(u"pear")), QStringLiteral("pear"));
        QCOMPARE(found(keys.byName(u"plum")), QStringLiteral("none"));
        QCOMPARE(found(keys.bySku(u"apple")), QStringLiteral("none"));
        keys.addAdded(QStringLiteral("new apple"), QString(), QStringLiteral("apple"));
        QCOMPARE(found(keys.byName(u"apple")), QStringLiteral("new apple+"));
        QCOMPARE(found(keys.bySku(u"a-1")), QStringLiteral("apple"));
        QCOMPARE(found(keys.byName(u"pear")), QStringLiteral("pear"));
    }

    // A key longer than the blocks the texts are kept in, and one of no
    // Latin-1 character beside one of the same length that is.
    void keysOfAnyTextAreKeptWhole()
    {
        ImportKeys keys;
        const QString longName = QString(3 << 20, QChar(0x263a));
        keys.addStored(QStringLiteral("long"), QString(), longName);
        keys.addStored(QStringLiteral("wide"), QStringLiteral("\u0100b"), QString());
        keys.addStored(QStringLiteral("narrow"), QStringLiteral("\u00ffb"), QString());
        QCOMPARE(found(keys.byName(longName)), QStringLiteral("long"));
        QCOMPARE(found(keys.byName(longName.left(longName.size() - 1))), QStringLiteral("none"));
        QCOMPARE(found(keys.bySku(u"\u0100b")), QStringLiteral("wide"));
        QCOMPARE(found(keys.bySku(u"\u00ffb")), QStringLiteral("narrow"));
        QCOMPARE(found(keys.bySku(u"")), QStringLiteral("none"));
    }

    // A stored product met (or changed) by many rows is counted once.
    void aProductIsMetOnce()
    {
        ImportKeys keys;
        keys.addStored(QStringLiteral("pen"), QStringLiteral("pen-1"), QStringLiteral("pen"));
        keys.addStored(QStringLiteral("ink"), QStringLiteral("ink-1"), QStringLiteral("ink"));
        const quint64 pen = keys.bySku(u"pen-1")->product;
        QCOMPARE(keys.byName(u"pen")->product, pen);
        QVERIFY(keys.met(pen));
        QVERIFY(!keys.met(keys.byName(u"pen")->product));
        QVERIFY(keys.changed(pen));
        QVERIFY(!keys.changed(pen));
        const quint64 ink = keys.byName(u"ink")->product;
        QVERIFY(!keys.changed(pen));
        QVERIFY(keys.changed(ink));
        QVERIFY(keys.met(ink));
    }
};

QTEST_GUILESS_MAIN(TestImportKeys)
#include "tst_importkeys.moc"
