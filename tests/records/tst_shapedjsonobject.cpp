// A large JSON object read for its shape only: what it accepts it reads
// exactly as QJsonDocument reads the same bytes, member by member and row by
// row; what is not one well-formed object it refuses, naming where. The rows
// include the inputs the fuzz target for the pulled page's reader found.
// Each is read whole and as it arrives a byte at a time, so the reader meets
// every cut (in a row, a UTF-8 character, a number, an escape) and reads the
// same; an answer that breaks off is refused whatever came of it.
#include "records/ShapedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <thread>

using namespace solvanta;

namespace {

// The bytes read as they arrive, one at a time from another thread, the
// reader woken at each; the answer then ends, or breaks off.
std::shared_ptr<const ShapedJsonObject> readArriving(const QByteArray &bytes, QString *error, bool breaksOff = false)
{
    ArrivingBytes arriving(bytes.size(), 1);
    std::thread feeder([&] {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            arriving.add(bytes.constData() + i, 1);
        if (breaksOff)
            arriving.breakOff();
        else
            arriving.end();
    });
    auto page = ShapedJsonObject::read(arriving, error);
    feeder.join();
    return page;
}

// What a page read from `bytes` must give: every member and row as
// QJsonDocument reads the same bytes.
void readsAs(const ShapedJsonObject &page, const QByteArray &bytes)
{
    const QJsonObject whole = QJsonDocument::fromJson(bytes).object();
    QJsonObject scalars;
    for (auto it = whole.begin(); it != whole.end(); ++it) {
        if (!it.value().isArray()) {
            QVERIFY(!page.hasArray(it.key()));
            scalars.insert(it.key(), it.value());
            continue;
        }
        const QJsonArray rows = it.value().toArray();
        QVERIFY(page.hasArray(it.key()));
        QCOMPARE(page.count(it.key()), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            QCOMPARE(page.objectAt(it.key(), i), rows.at(i).toObject());
    }
    QCOMPARE(page.scalars(), scalars);
    QCOMPARE(page.parsed(), whole);
    QCOMPARE(page.count(QStringLiteral("absent")), 0);
    QCOMPARE(page.objectAt(QStringLiteral("absent"), 0), QJsonObject());
}

} // namespace

class TestShapedJsonObject : public QObject {
    Q_OBJECT

private slots:
    void readsAsTheWholeParse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a page") << QByteArray("{\"inventory_items\":[{\"id\":\"a\",\"unit_price\":5},{\"id\":2}],"
                                              "\"server_time\":\"2030-01-01T00:00:00Z\"}");
        QTest::newRow("blanks around and inside") << QByteArray(" \r\n\t{ \"a\" : [ {} , { \"b\" : [ ] } ] } \n");
        QTest::newRow("rows that are not objects") << QByteArray("{\"a\":[1,\"x\",null,true,[{\"id\":\"n\"}],{\"id\":\"o\"}]}");
        QTest::newRow("a name twice, the last counts")
            << QByteArray("{\"a\":[{\"id\":\"first\"}],\"b\":1,\"a\":{\"not\":\"rows\"},\"b\":[{\"id\":\"last\"}]}");
        QTest::newRow("escapes and UTF-8")
            << QByteArray("{\"t\\u00e9\":[{\"n\":\"caf\xc3\xa9 \\ud83d\\ude00 \\\"q\\\" \\/ \\\\\"}],\"\xe2\x82\xac\":\"\\n\"}");
        QTest::newRow("numbers") << QByteArray("{\"n\":[{\"a\":-0,\"b\":0.5,\"c\":1e3,\"d\":-2.25E-2,\"e\":123456789012}]}");
        QTest::newRow("empty") << QByteArray("{}");
        QTest::newRow("deep inside a row") << QByteArray("{\"a\":[" + QByteArray(200, '[') + QByteArray(200, ']') + "]}");
    }
    void readsAsTheWholeParse()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        const auto page = ShapedJsonObject::read(bytes, &error);
        QVERIFY2(page, qPrintable(error));
        readsAs(*page, bytes);
        if (QTest::currentTestFailed()) return;
        const auto arrived = readArriving(bytes, &error);
        QVERIFY2(arrived, qPrintable(error));
        readsAs(*arrived, bytes);
    }
    void refusesWhatIsNotOneObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("why");
        QTest::newRow("nothing") << QByteArray() << QStringLiteral("an object was expected at byte 0");
        QTest::newRow("an array") << QByteArray("[{\"id\":\"a\"}]") << QStringLiteral("an object was expected at byte 0");
        QTest::newRow("cut in a row") << QByteArray("{\"a\":[{\"id\":\"a\"},")
                                      << QStringLiteral("a value was expected at byte 17");
        QTest::newRow("cut in a text") << QByteArray("{\"a\":\"abc") << QStringLiteral("a text that does not end at byte 9");
        QTest::newRow("more after it") << QByteArray("{\"a\":1} {}") << QStringLiteral("more after the object at byte 8");
        QTest::newRow("a raw control character") << QByteArray("{\"a\":\"\x01\"}")
                                                 << QStringLiteral("a control character in a text at byte 6");
        QTest::newRow("a surrogate in UTF-8") << QByteArray("{\"a\":[\"\xed\xa0\x80\"]}")
                                              << QStringLiteral("a byte that is not UTF-8 at byte 7");
        QTest::newRow("an overlong UTF-8 form") << QByteArray("{\"a\":\"\xc0\xaf\"}")
                                                << QStringLiteral("a byte that is not UTF-8 at byte 6");
        QTest::newRow("a UTF-8 character cut at the end") << QByteArray("{\"a\":\"\xe2\x82")
                                                          << QStringLiteral("a byte that is not UTF-8 at byte 6");
        QTest::newRow("an unknown escape") << QByteArray("{\"a\":\"\\x\"}") << QStringLiteral("an unknown escape at byte 7");
        QTest::newRow("a broken \\u escape") << QByteArray("{\"a\":\"\\u12g4\"}")
                                             << QStringLiteral("a broken \\u escape at byte 10");
        QTest::newRow("a leading zero") << QByteArray("{\"a\":01}") << QStringLiteral("a ',' or '}' was expected at byte 6");
        QTest::newRow("a point without digits") << QByteArray("{\"a\":[1.]}")
                                                << QStringLiteral("a number without digits after its point at byte 8");
        QTest::newRow("an unknown word") << QByteArray("{\"a\":[nul]}") << QStringLiteral("an unknown word at byte 9");
        QTest::newRow("a row left open") << QByteArray("{\"a\":[{\"b\":1]}")
                                         << QStringLiteral("a ',' or '}' was expected at byte 12");
        QTest::newRow("nested too deep")
            << QByteArray("{\"a\":[" + QByteArray(300, '[') + QByteArray(300, ']') + "]}")
            << QStringLiteral("values nested too deep at byte %1").arg(6 + ShapedJsonObject::kMostNesting - 1);
    }
    void refusesWhatIsNotOneObject()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, why);
        QString error;
        QVERIFY(!ShapedJsonObject::read(bytes, &error));
        QCOMPARE(error, why);
        QString arrivedError;
        QVERIFY(!readArriving(bytes, &arrivedError));
        QCOMPARE(arrivedError, why);
    }

    // Broken off anywhere, even after a whole object, what came is not the
    // answer.
    void refusesAnAnswerBrokenOff_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("inside a row") << QByteArray("{\"a\":[{\"id\":\"a\"},{\"id\":");
        QTest::newRow("inside a UTF-8 character") << QByteArray("{\"a\":[{\"n\":\"caf\xc3");
        QTest::newRow("inside a number") << QByteArray("{\"a\":[{\"p\":12");
        QTest::newRow("after the whole object") << QByteArray("{\"a\":[{\"id\":\"a\"}],\"t\":\"x\"}");
    }
    void refusesAnAnswerBrokenOff()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        QVERIFY(!readArriving(bytes, &error, true));
        QCOMPARE(error, QStringLiteral("the answer broke off before its end"));
    }
};

QTEST_MAIN(TestShapedJsonObject)
#include "tst_shapedjsonobject.moc"
