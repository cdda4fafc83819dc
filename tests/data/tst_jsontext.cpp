// The compact JSON a sale writes straight into bytes: the same text as
// QJsonDocument's for the same object, whatever buffer it is written into
// (empty, borrowed, shared with another array, full to its last byte), and
// an array that shared the buffer keeps its own bytes.
#include "data/tables/JsonText.h"

#include <QJsonDocument>
#include <QTest>

using namespace solvanta;

class TestJsonText : public QObject {
    Q_OBJECT

private slots:
    void sameTextAsTheDocument_data();
    void sameTextAsTheDocument();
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

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
