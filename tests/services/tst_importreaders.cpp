// What the import readers make of files cut or damaged as downloads and
// other programs leave them: a file that ends inside a quote, text in UTF-16
// without its mark or in Windows-1252, NUL characters, a cell longer than a
// spreadsheet's. Each is read or refused naming the file (and its line);
// a refused file leaves nothing of itself in the bundle.
#include "services/interchange/AccountingImportReaders.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

using namespace solvanta;

namespace {

const QString kCurrency = QStringLiteral("KES");

} // namespace

class TestImportReaders : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        f.write(bytes);
        return path;
    }
    AccountingImportBundle read(const QString &name, const QByteArray &bytes)
    {
        return parseAccountingImportFiles({write(name, bytes)}, kCurrency, QStringLiteral("1010"));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // A file that ends just after an opening quote, as a cut download does:
    // the quote holds the rest of the file, the row before it is whole, and
    // the file is named as never closing its quote.
    void cutAfterAnOpeningQuote_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addRow("three bytes") << QByteArray("a,\"") << QChar(',') << QList<QStringList>{{"a", ""}};
        QTest::addRow("a phone list cut") << QByteArray("Name;Phone\nAmina;\"") << QChar(';')
                                          << QList<QStringList>{{"Name", "Phone"}, {"Amina", ""}};
        QTest::addRow("a price cut") << QByteArray("SKU,Name,Price\nS1,Soap,\"") << QChar(',')
                                     << QList<QStringList>{{"SKU", "Name", "Price"}, {"S1", "Soap", ""}};
        QTest::addRow("blanks after the quote")
            << QByteArray("SKU,Name,Price\nS1,Soap,\"  \t ") << QChar(',')
            << QList<QStringList>{{"SKU", "Name", "Price"}, {"S1", "Soap", "  \t "}};
        QTest::addRow("text after the quote") << QByteArray("Name\n\"Amina, and more") << QChar(',')
                                              << QList<QStringList>{{"Name"}, {"Amina, and more"}};
        QTest::addRow("a quote alone") << QByteArray("\"") << QChar(',') << QList<QStringList>{};
        QTest::addRow("blanks, then the quote")
            << QByteArray("x,  \"") << QChar(',') << QList<QStringList>{{"x", ""}};
    }
    void cutAfterAnOpeningQuote()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QChar, separator);
        QFETCH(QList<QStringList>, rows);
        DelimitedSplit split;
        QCOMPARE(splitDelimitedText(QString::fromUtf8(bytes), separator, &split), rows);
        QVERIFY(split.unterminated);

        const AccountingImportBundle b = read(QStringLiteral("cut.csv"), bytes);
        QVERIFY(!b.errors.isEmpty());
        QVERIFY2(b.errors.first().startsWith(QStringLiteral("cut.csv: a quoted cell is never closed")),
                 qPrintable(b.errors.join(QLatin1Char('\n'))));
    }

    // A cell up to a spreadsheet's 32,767 characters is read as it is; one
    // longer refuses the file, naming the line it is on, and nothing of the
    // file stays in the bundle (not even the rows before it).
    void cellLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("quoted");
        QTest::addColumn<int>("line"); // 0: read
        QTest::addRow("the most a cell holds") << 32767 << false << 0;
        QTest::addRow("quoted, the most") << 32767 << true << 0;
        QTest::addRow("one past") << 32768 << false << 3;
        QTest::addRow("quoted, one past") << 32768 << true << 3;
        QTest::addRow("70,000 characters") << 70000 << false << 3;
        QTest::addRow("quoted over two lines") << 70000 << true << 4;
    }
    void cellLength()
    {
        QFETCH(int, length);
        QFETCH(bool, quoted);
        QFETCH(int, line);
        QByteArray cell(length, 'n');
        if (QTest::currentDataTag() == QByteArray("quoted over two lines")) cell[20000] = '\n';
        if (quoted) cell = '"' + cell + '"';
        const QByteArray bytes = "sku,name,unit_price\nA-1,Pen,10\nB-2," + cell + ",12\nC-3,Ink,4\n";
        const AccountingImportBundle b = read(QStringLiteral("long.csv"), bytes);
        if (line == 0) {
            QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
            QCOMPARE(b.items.size(), std::size_t(3));
            QCOMPARE(b.items[1].name.size(), qsizetype(length));
            return;
        }
        QCOMPARE(b.errors,
                 QStringList{QStringLiteral("long.csv, line %1: a cell is longer than 32,767 characters, "
                                            "more than a spreadsheet cell holds; the file was not read.")
                                 .arg(line)});
        QVERIFY(b.items.empty());
        QVERIFY(b.itemColumns.empty());
    }

    // The encoding is found from the mark, else the content: UTF-16 either
    // way round without its mark, Windows-1252 where the bytes are no UTF-8.
    // Bytes that are none of these, and NUL characters, refuse the file.
    void encodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");    // the product read; empty when refused
        QTest::addColumn<QString>("refusal"); // the refusal's reason, empty when read
        const QString csv = QStringLiteral("sku,name,unit_price\nCB-1,Caf\u00e9 \u20ac Blend,450\n");
        const QString name = QStringLiteral("Caf\u00e9 \u20ac Blend");
        QStringEncoder le(QStringConverter::Utf16LE), be(QStringConverter::Utf16BE);
        QTest::addRow("UTF-16 LE without its mark") << QByteArray(le(csv)) << name << "";
        QTest::addRow("UTF-16 BE without its mark") << QByteArray(be(csv)) << name << "";
        QTest::addRow("Windows-1252")
            << QByteArray("sku,name,unit_price\nCB-1,Caf\xE9 \x80 Blend,450\n") << name << "";
        QTest::addRow("Windows-1252, a byte it has no character for")
            << QByteArray("sku,name,unit_price\nCB-1,Caf\xE9 \x81 Blend,450\n") << ""
            << "the file is no text in UTF-8, UTF-16 or Windows-1252; save it as UTF-8";
        const QString nul =
            QStringLiteral("the file holds NUL characters, so it is no text file (a binary file, or "
                           "text in an encoding other than UTF-8, UTF-16 or Windows-1252)");
        QTest::addRow("UTF-8 holding a NUL") << QByteArray("sku,name\nA-1,Pen\0cil\n", 20) << "" << nul;
        QTest::addRow("UTF-16 LE with its mark holding a NUL")
            << QByteArray("\xFF\xFE") +
                   QByteArray(le(QStringLiteral("sku,name\nA-1,Pe") + QChar(0) + QStringLiteral("n\n")))
            << "" << nul;
        QTest::addRow("binary bytes") << QByteArray("\x01\x00\x02\x00\xFF\x00\x00\x00sku", 11) << "" << nul;
        QTest::addRow("UTF-16 LE without its mark, cut inside a character")
            << QByteArray(le(csv)).chopped(1) << "" << nul;
    }
    void encodings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QFETCH(QString, refusal);
        const AccountingImportBundle b = read(QStringLiteral("list.csv"), bytes);
        if (name.isEmpty()) {
            QVERIFY(b.items.empty());
            QCOMPARE(b.errors.size(), 1);
            QVERIFY2(b.errors.first().startsWith(QStringLiteral("list.csv: ")), qPrintable(b.errors.first()));
            QVERIFY2(b.errors.first().contains(refusal), qPrintable(b.errors.first()));
            QVERIFY(b.errors.first().endsWith(QStringLiteral("; it was not read.")));
            return;
        }
        QVERIFY2(b.errors.isEmpty(), qPrintable(b.errors.join(QLatin1Char('\n'))));
        QCOMPARE(b.items.size(), std::size_t(1));
        QCOMPARE(b.items[0].name, name);
        QCOMPARE(b.items[0].unit_price, 450.0);
    }
};

QTEST_GUILESS_MAIN(TestImportReaders)
#include "tst_importreaders.moc"
