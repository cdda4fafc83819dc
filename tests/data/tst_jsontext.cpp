// The compact JSON a sale writes straight into bytes: the same text as
// QJsonDocument's for the same object, whatever buffer it is written into
// (empty, borrowed, shared with another array, full to its last byte), and
// an array that shared the buffer keeps its own bytes.
#include "data/tables/InventoryTable.h"
#include "data/tables/JsonText.h"

#include <QJsonDocument>
#include <QTest>

#include <limits>

using namespace solvanta;

Q_DECLARE_METATYPE(solvanta::InventoryItem)

class TestJsonText : public QObject {
    Q_OBJECT

private slots:
    void sameTextAsTheDocument_data();
    void sameTextAsTheDocument();
    void productPayloadAsTheDocument_data();
    void productPayloadAsTheDocument();
};

namespace {

// An object of every kind of value the payloads hold, its keys in order.
QJsonObject sample()
{
    QJsonObject o;
    o.insert(QStringLiteral("a_name"), QString::fromUtf8("Maziwa \"Fresh\" 500ml\n\xe2\x80\x94 \xf0\x9f\xa5\x9b"));
    o.insert(QStringLiteral("b_price"), 49.95);
    o.insert(QStringLiteral("c_qty"), 3);
    o.insert(QStringLiteral("d_flag"), true);
    o.insert(QStringLiteral("e_none"), QJsonValue::Null);
    o.insert(QStringLiteral("f_tiny"), 1e-7);
    return o;
}

void writeSample(QByteArray &out)
{
    out += '{';
    JsonText::ObjectWriter w{out};
    w.text("a_name", QString::fromUtf8("Maziwa \"Fresh\" 500ml\n\xe2\x80\x94 \xf0\x9f\xa5\x9b"));
    w.number("b_price", 49.95);
    w.number("c_qty", 3);
    w.flag("d_flag", true);
    w.null("e_none");
    w.number("f_tiny", 1e-7);
    out += '}';
}

} // namespace

void TestJsonText::sameTextAsTheDocument_data()
{
    QTest::addColumn<QString>("buffer");
    QTest::addRow("empty") << "empty";
    QTest::addRow("reserved") << "reserved";
    QTest::addRow("full to its last byte") << "full";
    QTest::addRow("shared with another array") << "shared";
    QTest::addRow("borrowed bytes") << "raw";
}

void TestJsonText::sameTextAsTheDocument()
{
    QFETCH(QString, buffer);
    const QByteArray expected = QJsonDocument(sample()).toJson(QJsonDocument::Compact);
    static const char kBorrowed[] = "prefix:";
    QByteArray out;
    QByteArray other;
    QByteArray before;
    if (buffer == QLatin1String("reserved")) {
        out.reserve(4096);
    } else if (buffer == QLatin1String("full")) {
        out = QByteArray(8, 'x');
        out.squeeze();
        out.clear();
        out.reserve(1);
    } else if (buffer == QLatin1String("shared")) {
        out.reserve(4096);
        out = "prefix:";
        other = out; // the same buffer, until one of them writes
    } else if (buffer == QLatin1String("raw")) {
        out = QByteArray::fromRawData(kBorrowed, qsizetype(sizeof kBorrowed - 1));
    }
    before = out;
    writeSample(out);
    QCOMPARE(out, before + expected);
    QCOMPARE(qstrlen(out.constData()), size_t(out.size())); // ended where it ends
    if (buffer == QLatin1String("shared")) QCOMPARE(other, QByteArray("prefix:"));
    if (buffer == QLatin1String("raw")) QCOMPARE(QByteArray(kBorrowed), QByteArray("prefix:"));
}

// A product's outbox payload written directly, as an import seals it for
// each row: the same bytes as its object through the document, for every
// member it holds and every kind of value.
void TestJsonText::productPayloadAsTheDocument_data()
{
    QTest::addColumn<InventoryItem>("item");
    InventoryItem plain;
    plain.id = QStringLiteral("3f2a9c1e-0b7d-4e55-9a10-6d2c8e4f7a01");
    plain.sku = QStringLiteral("SKU-17");
    plain.barcode = QStringLiteral("6000000000017");
    plain.name = QStringLiteral("Product 17");
    plain.unit_price = 67;
    plain.cost_price = 47;
    plain.stock_qty = 17;
    QTest::newRow("as a file's row") << plain;

    InventoryItem every = plain;
    every.category_id = QStringLiteral("cat-7");
    every.name = QString::fromUtf8("Maziwa \"Fresh\" 500ml\n\t\\ \xe2\x80\x94 \xf0\x9f\xa5\x9b \xe1\x88\x80");
    every.unit = QStringLiteral("kg");
    every.currency = QStringLiteral("UGX");
    every.batch_number = QStringLiteral("B-2030/04");
    every.expiry_date = QStringLiteral("2031-01-31");
    every.image_data = QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    every.unit_price = 49.95;
    every.wholesale_price = 45.5;
    every.wholesale_min_qty = 12;
    every.cost_price = 0.1 + 0.2;
    every.stock_qty = -3.25;
    every.low_stock_threshold = 0;
    every.tax_rate = 0;
    every.is_taxable = false;
    every.track_inventory = false;
    every.is_active = false;
    every.track_serials = true;
    every.warranty_months = 24;
    QTest::newRow("every member set") << every;

    InventoryItem edges = plain;
    edges.sku.clear();
    edges.barcode.clear();
    edges.unit.clear();
    edges.name = QString(QChar(0xd800)) + QStringLiteral("lone surrogate") + QChar(0x01) + QChar(0x7f);
    edges.unit_price = 1e-7;
    edges.cost_price = 123456789.125;
    edges.stock_qty = 9007199254740993.0; // past 2^53
    edges.wholesale_price = 1e300;
    edges.wholesale_min_qty = std::numeric_limits<double>::quiet_NaN();
    edges.low_stock_threshold = std::numeric_limits<double>::infinity();
    edges.tax_rate = 16.000000000000004;
    edges.warranty_months = -1;
    QTest::newRow("empty texts, edge numbers") << edges;

    // Variants and components are written through the document.
    InventoryItem variants = plain;
    ProductVariant v;
    v.id = QStringLiteral("v-1");
    v.name = QStringLiteral("Large");
    v.unit_price = 80;
    v.stock_qty = 4;
    variants.variants << v;
    QTest::newRow("with a variant") << variants;
    InventoryItem bom = plain;
    BomComponent c;
    c.component_item_id = QStringLiteral("p-2");
    c.qty_per_unit = 2;
    bom.bom << c;
    QTest::newRow("with a component") << bom;
}

void TestJsonText::productPayloadAsTheDocument()
{
    QFETCH(InventoryItem, item);
    const QByteArray expected = QJsonDocument(InventoryTable::outboxPayload(item)).toJson(QJsonDocument::Compact);
    QCOMPARE(InventoryTable::outboxPayloadUtf8(item), expected);
}

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
