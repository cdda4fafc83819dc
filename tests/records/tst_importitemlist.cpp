// The compact list an import keeps its products in: every item reads back
// as it was given, whatever it holds; ids the list makes up are distinct and
// stable; cutting the list back leaves the right items; the text pool finds
// equal texts, keeps long ones and forgets what a roll-back drops.
#include "records/ImportItemList.h"

#include <QSet>
#include <QTest>

#include <cmath>

using namespace solvanta;

// Round-trips sample products through ImportItemList and checks ImportTextPool on its own. One set
// of sample rows feeds two tests: the first pushes the product between two plain neighbours, the
// second appends a list holding it to another list. The remaining tests cover made-up ids, cutting
// back followed by new pushes, and the pool's lookups and roll-back. Where the list is expected to
// name an item, the ids are blanked on both sides before comparing. Nullness of texts and the sign
// of zero are compared separately from equality. The metatype declaration lets a whole product
// travel as test data.
Q_DECLARE_METATYPE(solvanta::InventoryItem)

namespace {

// A product as the spreadsheet mapping makes one: no id, the row's fields.
InventoryItem mapped(const QString &name, const QString &sku, double price)
{
    InventoryItem p;
    p.name = name;
    p.sku = sku;
    p.category_id = QStringLiteral("Hardware");
    p.unit_price = price;
    // A price of 850 gives 510, but 99.99 gives about 59.994, so a cost price can need more than
    // two decimals.
    p.cost_price = price * 0.6;
    p.stock_qty = 12;
    return p;
}

// Takes its argument by value, so the caller's item keeps its id. Both sides of a comparison must
// pass through here, or a made-up id would make equal products differ.
InventoryItem withoutId(InventoryItem p)
{
    p.id.clear();
    return p;
}

} // namespace

class ImportItemListTest : public QObject {
    Q_OBJECT

private slots:
    // The flag listNamesIt says whether the list is expected to make up the id. The append test
    // reuses these rows but fetches only the item, since there the bundle names every row.
    void itemsReadBackAsGiven_data()
    {
        QTest::addColumn<InventoryItem>("item");
        QTest::addColumn<bool>("listNamesIt");
        QTest::addRow("a mapped row") << mapped(QStringLiteral("Bamburi Cement 50kg"), QStringLiteral("CEM-50"), 850)
                                      << true;
        // The brick sign lies beyond 16 bits, so it takes two QChars and four UTF-8 bytes, while ½
        // takes one QChar and two bytes. The null code sits beside an empty category, so a list
        // that merged the two would show it.
        InventoryItem odd = mapped(QStringLiteral("Unga ½ kg — café №7 🧱"), QString(), 99.99);
        odd.category_id = QStringLiteral("");                 // empty, not null
        odd.unit = QStringLiteral("kg");
        odd.currency = QStringLiteral("UGX");
        odd.tax_rate = 0;
        odd.low_stock_threshold = 2.5;
        odd.is_taxable = false;
        odd.track_inventory = false;
        // Minus zero equals zero under ==, so only the signbit checks in the tests can tell
        // whether the sign survived.
        odd.stock_qty = -0.0;
        QTest::addRow("texts beyond ASCII, other unit and tax, a null code") << odd << true;
        InventoryItem given = mapped(QStringLiteral("Nails"), QStringLiteral("NL-1"), 5);
        // This is the one row whose id must come back unchanged from a plain push_back.
        given.id = QStringLiteral("kept-id");
        QTest::addRow("an id of its own") << given << false;
        InventoryItem barcoded = mapped(QStringLiteral("Paint"), QStringLiteral("PNT"), 2450);
        barcoded.barcode = QStringLiteral("6161100000017");
        barcoded.wholesale_price = 2300;
        barcoded.wholesale_min_qty = 6;
        QTest::addRow("a barcode and a wholesale price") << barcoded << true;
        InventoryItem variants = mapped(QStringLiteral("Shirt"), QStringLiteral("SH"), 800);
        ProductVariant v;
        v.id = QStringLiteral("v1");
        v.name = QStringLiteral("XL");
        v.stock_qty = 3;
        variants.variants = {v};
        variants.bom = {BomComponent{QStringLiteral("c1"), QStringLiteral("Cloth"), 1.5, 120}};
        variants.track_serials = true;
        variants.warranty_months = 12;
        QTest::addRow("variants, a recipe and serials") << variants << true;
        InventoryItem wholeNegZero = mapped(QStringLiteral("Glue"), QStringLiteral("GL"), 40);
        // A list that looked for "no wholesale price" by comparing with 0 would take this for a
        // plain zero and lose the sign.
        wholeNegZero.wholesale_price = -0.0;
        QTest::addRow("a wholesale price of minus zero") << wholeNegZero << true;
    }
    void itemsReadBackAsGiven()
    {
        QFETCH(InventoryItem, item);
        QFETCH(bool, listNamesIt);
        ImportItemList list;
        // The neighbours have other texts and prices, so a row read at the wrong index, or one
        // that spills into the next, fails the name checks at the end.
        list.push_back(mapped(QStringLiteral("Before"), QStringLiteral("B-1"), 1));
        list.push_back(item);
        list.push_back(mapped(QStringLiteral("After"), QStringLiteral("A-1"), 2));
        QCOMPARE(list.size(), std::size_t(3));
        const InventoryItem back = list[1];
        QCOMPARE(back.id.isEmpty(), false);
        if (listNamesIt) {
            QCOMPARE(withoutId(back), withoutId(item));
        } else {
            QCOMPARE(back, item);
        }
        // Null and empty texts and the sign of zero come back as given.
        QCOMPARE(back.sku.isNull(), item.sku.isNull());
        QCOMPARE(back.category_id.isNull(), item.category_id.isNull());
        QCOMPARE(std::signbit(back.stock_qty), std::signbit(item.stock_qty));
        QCOMPARE(std::signbit(back.wholesale_price), std::signbit(item.wholesale_price));
        QCOMPARE(list[0].name, QStringLiteral("Before"));
        QCOMPARE(list[2].name, QStringLiteral("After"));
    }

    // A sheet's list appended to the bundle's: every item as if given again
    // without its id, the bundle naming it, what the file carried kept.
    void appendedItemsReadAsGivenAgain_data() { itemsReadBackAsGiven_data(); }
    void appendedItemsReadAsGivenAgain()
    {
        QFETCH(InventoryItem, item);
        ImportItemList sheet;
        sheet.push_back(mapped(QStringLiteral("Before"), QStringLiteral("B-1"), 1), ImportItemField::Name);
        // The second argument marks which fields the file carried for this row. The marks belong
        // to the row and not to the product, so they are read back through carried().
        sheet.push_back(item, ImportItemField::Sku | ImportItemField::Price);
        InventoryItem other = mapped(QStringLiteral("Mabati — 3m"), QString(), 2);
        other.unit = QStringLiteral("sheet");
        other.currency = QStringLiteral("KES");
        sheet.push_back(other);
        ImportItemList bundle;
        // The bundle already holds texts and profiles of its own.
        InventoryItem held = mapped(QStringLiteral("Mabati — 3m"), QStringLiteral("Hardware"), 7);
        held.unit = QStringLiteral("pc");
        bundle.push_back(held);
        bundle.append(sheet);
        bundle.append(sheet); // the same sheet twice: each row named apart
        // One held item and two times three sheet rows make 7.
        QCOMPARE(bundle.size(), std::size_t(7));
        QCOMPARE(withoutId(bundle[0]), withoutId(held));
        QSet<QString> ids;
        for (std::size_t i = 0; i < bundle.size(); ++i) ids.insert(bundle[i].id);
        // Even a row that brought its own id, such as "kept-id", must be named anew by the bundle.
        for (std::size_t i = 0; i < sheet.size(); ++i) QVERIFY(!ids.contains(sheet[i].id));
        QCOMPARE(ids.size(), 7);
        for (std::size_t round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < sheet.size(); ++i) {
                const InventoryItem given = sheet[i];
                // Row 0 is the held item, so the sheet's rows start at 1. In round 1 with i = 2
                // the index is 1 + 3 + 2 = 6, the last row.
                const InventoryItem back = bundle[1 + round * sheet.size() + i];
                QCOMPARE(withoutId(back), withoutId(given));
                QVERIFY(!back.id.isEmpty());
                QCOMPARE(back.sku.isNull(), given.sku.isNull());
                QCOMPARE(back.category_id.isNull(), given.category_id.isNull());
                QCOMPARE(std::signbit(back.stock_qty), std::signbit(given.stock_qty));
                QCOMPARE(bundle.carried(1 + round * sheet.size() + i), sheet.carried(i));
            }
        }
        // Cut back to before the second sheet, the first one stays whole.
        bundle.truncate(4);
        QCOMPARE(withoutId(bundle[2]), withoutId(sheet[1]));
        QCOMPARE(bundle[3].name, QStringLiteral("Mabati — 3m"));
    }

    void madeUpIdsAreDistinctAndStable()
    {
        ImportItemList list;
        // Only ten different names occur, so neither the name nor the empty code can tell the
        // items apart. The price equals the index, which lets a single row be checked later.
        for (int i = 0; i < 70000; ++i) list.push_back(mapped(QStringLiteral("Item %1").arg(i % 10), QString(), i));
        QSet<QString> ids;
        for (const InventoryItem &p : list) ids.insert(p.id);
        QCOMPARE(ids.size(), 70000);
        // Each call to the index operator reads the item afresh, so this compares two readings of
        // one row. Index 65536 is the first that does not fit in 16 bits.
        QCOMPARE(list[65536].id, list[65536].id);
        QVERIFY(!QUuid::fromString(list[65536].id).isNull());
        QCOMPARE(QUuid::fromString(list[65536].id).version(), QUuid::Random);
        const ImportItemList copy = list;
        // A copy must go on giving the same ids as the list it was made from.
        QCOMPARE(copy[123].id, list[123].id);
        QCOMPARE(copy[69999].unit_price, 69999.0);
        // Another list names its items apart.
        ImportItemList other;
        // Same name, code, price and position as the first item of the other list, so an id
        // derived from these alone would collide.
        other.push_back(mapped(QStringLiteral("Item 0"), QString(), 0));
        QVERIFY(other[0].id != list[0].id);
    }

    void truncateKeepsTheFirstItems()
    {
        ImportItemList list;
        InventoryItem whole = mapped(QStringLiteral("Whole"), QStringLiteral("W"), 1);
        for (int i = 0; i < 6; ++i) {
            // Odd rows bring an id of their own and even rows leave it to the list, so both kinds
            // are interleaved and the cut drops some of each: w3, Row 4 and w5.
            if (i % 2) {
                whole.id = QStringLiteral("w%1").arg(i);
                list.push_back(whole);
            } else {
                list.push_back(mapped(QStringLiteral("Row %1").arg(i), QString(), i));
            }
        }
        list.truncate(3); // rows 0, w1, 2
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(list[1].id, QStringLiteral("w1"));
        QCOMPARE(list[2].name, QStringLiteral("Row 2"));
        // Items given after the cut take the places of those dropped.
        whole.id = QStringLiteral("after");
        list.push_back(whole);
        list.push_back(mapped(QStringLiteral("Row new"), QString(), 9));
        QCOMPARE(list.size(), std::size_t(5));
        // Checks that the pushes after the cut did not overwrite an item from before it.
        QCOMPARE(list[1].id, QStringLiteral("w1"));
        QCOMPARE(list[3].id, QStringLiteral("after"));
        QCOMPARE(list[4].name, QStringLiteral("Row new"));
        list.truncate(0);
        QVERIFY(list.empty());
        QCOMPARE(int(std::distance(list.begin(), list.end())), 0);
    }

    void poolFindsEqualTexts()
    {
        ImportTextPool pool;
        const auto a = pool.intern(QStringLiteral("Cement"));
        const auto b = pool.intern(QStringLiteral("Paint"));
        QVERIFY(a != b);
        // Text given as UTF-8 bytes must lead to the same reference as the equal QString.
        QCOMPARE(pool.intern(std::string_view("Cement")), a);
        QCOMPARE(pool.intern(QString()), ImportTextPool::kNull);
        QVERIFY(pool.text(ImportTextPool::kNull).isNull());
        // An empty text gets a reference of its own, which keeps it apart from null when read
        // back.
        const auto empty = pool.intern(QStringLiteral(""));
        QVERIFY(empty != ImportTextPool::kNull);
        QVERIFY(!pool.text(empty).isNull());
        QVERIFY(pool.text(empty).isEmpty());
        // Texts too long for a block, and enough texts to fill many blocks
        // and grow the index several times, all read back.
        const QString huge(300000, QChar(0x00E9));
        const auto h = pool.intern(huge);
        QCOMPARE(pool.text(h), huge);
        QCOMPARE(pool.intern(huge), h);
        std::vector<ImportTextPool::Ref> refs;
        for (int i = 0; i < 120000; ++i) refs.push_back(pool.intern(QStringLiteral("Product number %1 of the shop").arg(i)));
        // Steps of 997 sample 121 of the 120000 texts, spread from the first to number 119640,
        // which keeps the test quick.
        for (int i = 0; i < 120000; i += 997) {
            QCOMPARE(pool.text(refs[std::size_t(i)]), QStringLiteral("Product number %1 of the shop").arg(i));
            QCOMPARE(pool.intern(QStringLiteral("Product number %1 of the shop").arg(i)), refs[std::size_t(i)]);
        }
        QCOMPARE(pool.text(a), QStringLiteral("Cement"));
        // The four others are Cement, Paint, the empty text and the huge one. Null is not counted,
        // nor is a text interned again.
        QCOMPARE(pool.textCount(), std::size_t(120000 + 4));
    }

    void rollBackForgetsLaterTexts()
    {
        ImportTextPool pool;
        std::vector<ImportTextPool::Ref> kept;
        for (int i = 0; i < 5000; ++i) kept.push_back(pool.intern(QStringLiteral("kept %1").arg(i)));
        // Everything interned from here on must go, the 100000-character text included, while
        // references handed out before stay valid.
        const ImportTextPool::Mark mark = pool.mark();
        for (int i = 0; i < 50000; ++i) pool.intern(QStringLiteral("dropped %1").arg(i));
        pool.intern(QString(100000, QLatin1Char('x')));
        pool.rollBack(mark);
        QCOMPARE(pool.textCount(), std::size_t(5000));
        // What stayed is still found as itself; what went is stored anew.
        for (int i = 0; i < 5000; i += 7) QCOMPARE(pool.intern(QStringLiteral("kept %1").arg(i)), kept[std::size_t(i)]);
        const auto again = pool.intern(QStringLiteral("dropped 3"));
        QCOMPARE(pool.text(again), QStringLiteral("dropped 3"));
        // The count rises by one although this text had been interned before the roll-back, which
        // shows that the pool no longer found it.
        QCOMPARE(pool.textCount(), std::size_t(5001));
        // The last text before the mark is the first to suffer if a roll-back goes too far or the
        // new text is written too early.
        QCOMPARE(pool.text(kept[4999]), QStringLiteral("kept 4999"));
    }
};

QTEST_GUILESS_MAIN(ImportItemListTest)
#include "tst_importitemlist.moc"
