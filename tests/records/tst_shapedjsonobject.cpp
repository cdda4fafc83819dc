// A large JSON object read for its shape only: what it accepts it reads
// exactly as QJsonDocument reads the same bytes, member by member and row by
// row; what is not one well-formed object it refuses, naming where. The rows
// include the inputs the fuzz target for the pulled page's reader found.
#include "records/ShapedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace solvanta;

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
        const QJsonObject whole = QJsonDocument::fromJson(bytes).object();
        QJsonObject scalars;
        for (auto it = whole.begin(); it != whole.end(); ++it) {
            if (!it.value().isArray()) {
                QVERIFY(!page->hasArray(it.key()));
                scalars.insert(it.key(), it.value());
                continue;
            }
            const QJsonArray rows = it.value().toArray();
            QVERIFY(page->hasArray(it.key()));
            QCOMPARE(page->count(it.key()), rows.size());
            for (qsizetype i = 0; i < rows.size(); ++i)
                QCOMPARE(page->objectAt(it.key(), i), rows.at(i).toObject());
        }
        QCOMPARE(page->scalars(), scalars);
        QCOMPARE(page->parsed(), whole);
        QCOMPARE(page->count(QStringLiteral("absent")), 0);
        QCOMPARE(page->objectAt(QStringLiteral("absent"), 0), QJsonObject());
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
    }
};

QTEST_MAIN(TestShapedJsonObject)
#include "tst_shapedjsonobject.moc"
