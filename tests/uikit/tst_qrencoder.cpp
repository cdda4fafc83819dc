#include "ZbarReader.h"

#include "uikit/codes/QrEncoder.h"

#include <QPainter>
#include <QtTest>
#include <array>

using namespace solvanta;

namespace {

// Bytes that fit by version 1 … 20 in byte mode, for L, M and Q.
constexpr std::array<std::array<int, 20>, 3> kCapacity = {{
    {17, 32, 53, 78, 106, 134, 154, 192, 230, 271, 321, 367, 425, 458, 520, 586, 644, 718, 792, 858},
    {14, 26, 42, 62, 84, 106, 122, 152, 180, 213, 251, 287, 331, 362, 412, 450, 504, 560, 624, 666},
    {11, 20, 32, 46, 60, 74, 86, 108, 130, 151, 177, 203, 241, 258, 292, 322, 364, 394, 442, 482},
}};

// Alignment pattern centres of versions 1 … 20 as the standard tables them.
const QList<QList<int>> kAlignmentCentres = {
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
};

QByteArray payload(int length, int salt)
{
    // Printable ASCII that changes from symbol to symbol, so every table row
    // exercises different codewords and masks.
    QByteArray bytes;
    quint32 state = 2166136261u ^ quint32(salt * 7919 + length);
    for (int i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.append(char(33 + (state >> 16) % 94));
    }
    return bytes;
}

// ---- An independent reading of a finished symbol --------------------------

int formatWord(int levelBits, int mask)
{
    const int data = (levelBits << 3) | mask;
    int rem = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (rem & (1 << bit)) rem ^= 0x537 << (bit - 10);
    return ((data << 10) | rem) ^ 0x5412;
}

// The two copies of the format information, each as a 15-bit word (bit 0 the
// least significant), read where the standard puts them.
QPair<int, int> readFormat(const QrMatrix &m)
{
    auto dark = [&m](int x, int y) { return m.isDark(x, y) ? 1 : 0; };
    int first = 0, second = 0;
    for (int i = 0; i <= 5; ++i)
        first |= dark(8, i) << i;
    first |= dark(8, 7) << 6 | dark(8, 8) << 7 | dark(7, 8) << 8;
    for (int i = 9; i < 15; ++i)
        first |= dark(14 - i, 8) << i;
    for (int i = 0; i < 8; ++i)
        second |= dark(m.size - 1 - i, 8) << i;
    for (int i = 8; i < 15; ++i)
        second |= dark(8, m.size - 15 + i) << i;
    return {first, second};
}

struct FormatInfo {
    bool valid = false;
    int level = -1; // 0 L, 1 M, 2 Q, 3 H
    int mask = -1;
};

FormatInfo decodeFormat(const QrMatrix &m)
{
    const auto [first, second] = readFormat(m);
    FormatInfo info;
    if (first != second) return info;
    for (int levelBits = 0; levelBits < 4; ++levelBits) {
        for (int mask = 0; mask < 8; ++mask) {
            if (formatWord(levelBits, mask) != first) continue;
            static const int kLevelOf[4] = {1, 0, 3, 2}; // 00 M, 01 L, 10 H, 11 Q
            info = {true, kLevelOf[levelBits], mask};
        }
    }
    return info;
}

int versionOf(const QrMatrix &m)
{
    return (m.size - 17) / 4;
}

// Modules outside the data area: finders with separators and format areas,
// timing lines, alignment patterns, version blocks, the dark module.
std::vector<bool> functionModules(int version)
{
    const int size = 4 * version + 17;
    std::vector<bool> f(size_t(size * size), false);
    auto mark = [&](int x, int y) { f[size_t(y * size + x)] = true; };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            mark(x, y);
    for (int y = 0; y < 9; ++y)
        for (int x = size - 8; x < size; ++x)
            mark(x, y);
    for (int y = size - 8; y < size; ++y)
        for (int x = 0; x < 9; ++x)
            mark(x, y);
    for (int i = 0; i < size; ++i) {
        mark(6, i);
        mark(i, 6);
    }
    const QList<int> &centres = kAlignmentCentres[version - 1];
    for (int cy : centres)
        for (int cx : centres) {
            const bool onFinder = (cx == 6 && cy == 6) || (cx == 6 && cy == centres.last()) ||
                                  (cx == centres.last() && cy == 6);
            if (onFinder) continue;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    mark(cx + dx, cy + dy);
        }
    if (version >= 7)
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 3; ++j) {
                mark(size - 11 + j, i);
                mark(i, size - 11 + j);
            }
    return f;
}

bool maskBit(int mask, int x, int y)
{
    const int i = y, j = x; // the standard writes masks over row i, column j
    switch (mask) {
    case 0:
        return (i + j) % 2 == 0;
    case 1:
        return i % 2 == 0;
    case 2:
        return j % 3 == 0;
    case 3:
        return (i + j) % 3 == 0;
    case 4:
        return (i / 2 + j / 3) % 2 == 0;
    case 5:
        return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
        return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
        return ((i * j) % 3 + (i + j) % 2) % 2 == 0;
    }
}

// Runs of five or more, 2 × 2 blocks and dark/light balance; the
// finder-lookalike rule is deliberately not part of this encoder's choice.
long penaltyScore(const std::vector<int> &g, int size)
{
    long score = 0;
    for (int line = 0; line < size; ++line) {
        for (int horizontal = 0; horizontal < 2; ++horizontal) {
            int run = 0, previous = -1;
            for (int i = 0; i <= size; ++i) {
                const int c =
                    i < size ? (horizontal ? g[size_t(line * size + i)] : g[size_t(i * size + line)]) : -2;
                if (c == previous) {
                    ++run;
                } else {
                    if (run >= 5) score += run - 2;
                    run = 1;
                    previous = c;
                }
            }
        }
    }
    for (int y = 0; y + 1 < size; ++y)
        for (int x = 0; x + 1 < size; ++x) {
            const int c = g[size_t(y * size + x)];
            if (c == g[size_t(y * size + x + 1)] && c == g[size_t((y + 1) * size + x)] &&
                c == g[size_t((y + 1) * size + x + 1)])
                score += 3;
        }
    long dark = 0;
    for (int c : g)
        dark += c;
    const double total = double(size) * size;
    const long k = long(std::ceil(std::abs(20.0 * dark - 10.0 * total) / total)) - 1;
    if (k > 0) score += 10 * k;
    return score;
}

// The mask that the encoder's scoring should have chosen for this symbol:
// re-masks the data area with each of the eight patterns, redraws that mask's
// format information, scores, and keeps the first lowest.
int expectedMask(const QrMatrix &m, const FormatInfo &info)
{
    static const int kLevelBits[3] = {1, 0, 3};
    const std::vector<bool> function = functionModules(versionOf(m));
    long best = -1;
    int bestMask = -1;
    for (int mask = 0; mask < 8; ++mask) {
        std::vector<int> g(size_t(m.size * m.size));
        for (int y = 0; y < m.size; ++y)
            for (int x = 0; x < m.size; ++x) {
                int c = m.isDark(x, y) ? 1 : 0;
                if (!function[size_t(y * m.size + x)])
                    c ^= int(maskBit(info.mask, x, y)) ^ int(maskBit(mask, x, y));
                g[size_t(y * m.size + x)] = c;
            }
        const int word = formatWord(kLevelBits[info.level], mask);
        auto set = [&](int bit, int x, int y) { g[size_t(y * m.size + x)] = (word >> bit) & 1; };
        for (int i = 0; i <= 5; ++i)
            set(i, 8, i);
        set(6, 8, 7);
        set(7, 8, 8);
        set(8, 7, 8);
        for (int i = 9; i < 15; ++i)
            set(i, 14 - i, 8);
        for (int i = 0; i < 8; ++i)
            set(i, m.size - 1 - i, 8);
        for (int i = 8; i < 15; ++i)
            set(i, 8, m.size - 15 + i);
        const long score = penaltyScore(g, m.size);
        if (best < 0 || score < best) {
            best = score;
            bestMask = mask;
        }
    }
    return bestMask;
}

// The first four data bits (bottom-right corner, read upwards in pairs) with
// the mask taken off: 0100 is byte mode with no ECI designator before it.
int modeIndicator(const QrMatrix &m, const FormatInfo &info)
{
    int mode = 0;
    const int s = m.size - 1;
    const int xs[4] = {s, s - 1, s, s - 1}, ys[4] = {s, s, s - 1, s - 1};
    for (int k = 0; k < 4; ++k)
        mode = (mode << 1) | (int(m.isDark(xs[k], ys[k])) ^ int(maskBit(info.mask, xs[k], ys[k])));
    return mode;
}

QImage scaled(const QrMatrix &m)
{
    // Four pixels a module and a four-module quiet zone: what a phone camera
    // would see on a receipt, without any resampling blur.
    return renderQrImage(m, (m.size + 8) * 4, QColor("#0F172A"), Qt::white, 4);
}

} // namespace

class TestQrEncoder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyVersionAndLevelDecodes_data();
    void everyVersionAndLevelDecodes();
    void maskChoiceOverManyPayloads();
    void symbolSizes_data();
    void symbolSizes();
    void unsupportedLevelGivesNoSymbol();
    void utf8TextIsOneByteSegment();
    void emptyTextIsVersionOne();
    void versionInformation_data();
    void versionInformation();
    void paintGeometry();
    void transparentBackground();
    void paintIgnoresBadInput();
    void emptyMatrixRendersTransparent();
};

void TestQrEncoder::initTestCase()
{
    // The round trips are the point of these tests: without the reader they must
    // fail, not pass quietly.
    if (zbartest::zbarimgPath().isEmpty()) QFAIL("zbarimg is missing: install zbar-tools (./desk test does)");
}

void TestQrEncoder::everyVersionAndLevelDecodes_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("version");
    QTest::addColumn<QByteArray>("data");
    static const char *kNames[3] = {"L", "M", "Q"};
    for (int level = 0; level < 3; ++level)
        for (int version = 1; version <= 20; ++version) {
            const int capacity = kCapacity[size_t(level)][size_t(version - 1)];
            QTest::addRow("%s v%d full", kNames[level], version)
                << level << version << payload(capacity, level * 100 + version);
        }
    // Smallest payloads that need the version, so short data in a big symbol
    // (lots of padding) is covered as well.
    for (int level = 0; level < 3; ++level)
        for (int version : {2, 7, 10, 20}) {
            const int previous = kCapacity[size_t(level)][size_t(version - 2)];
            QTest::addRow("%s v%d minimal", kNames[level], version)
                << level << version << payload(previous + 1, level * 100 + version + 50);
        }
}

void TestQrEncoder::everyVersionAndLevelDecodes()
{
    QFETCH(int, level);
    QFETCH(int, version);
    QFETCH(QByteArray, data);

    const QrMatrix m = encodeQr(data, level);
    QVERIFY(m.isConsistent());
    QCOMPARE(m.size, 4 * version + 17);

    const FormatInfo info = decodeFormat(m);
    QVERIFY2(info.valid, "the two format information copies must agree and be a valid BCH word");
    QCOMPARE(info.level, level);
    QCOMPARE(info.mask, expectedMask(m, info));
    QCOMPARE(modeIndicator(m, info), 0b0100);

    const zbartest::Decoded decoded = zbartest::zbarDecode(scaled(m), QStringLiteral("qrcode"));
    QVERIFY2(decoded.ok, qPrintable(decoded.problem));
    QCOMPARE(decoded.data, data);
}

void TestQrEncoder::maskChoiceOverManyPayloads()
{
    // Uniform, repeating and random bytes push the dark share and the tie
    // cases around far more than readable text does; every symbol must carry
    // the first lowest-scoring mask.
    const QList<QByteArray> fills = {QByteArray(1, '\x00'),  QByteArray(1, '\xFF'),
                                     QByteArray("\xAA\x55"), QByteArray("\xEC\x11"),
                                     QByteArray("0"),        QByteArray("\x0F\xF0\x00")};
    int checked = 0;
    for (int level = 0; level < 3; ++level) {
        for (int length = 0; length <= 120; ++length) {
            QList<QByteArray> datas;
            for (const QByteArray &fill : fills)
                datas << fill.repeated(length + 1).left(length);
            datas << payload(length, level);
            for (const QByteArray &data : datas) {
                const QrMatrix m = encodeQr(data, level);
                const FormatInfo info = decodeFormat(m);
                QVERIFY(info.valid);
                if (info.mask != expectedMask(m, info))
                    QFAIL(qPrintable(QStringLiteral("level %1, %2 bytes %3: mask %4, expected %5")
                                         .arg(level)
                                         .arg(length)
                                         .arg(QString::fromLatin1(data.left(3).toHex()))
                                         .arg(info.mask)
                                         .arg(expectedMask(m, info))));
                ++checked;
            }
        }
    }
    QVERIFY(checked > 0);
}

void TestQrEncoder::symbolSizes_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("levelUsed");

    QTest::addRow("17 bytes at L fit version 1") << 17 << 0 << 21 << 0;
    QTest::addRow("18 bytes at L need version 2") << 18 << 0 << 25 << 0;
    QTest::addRow("14 bytes at M fit version 1") << 14 << 1 << 21 << 1;
    QTest::addRow("15 bytes at M need version 2") << 15 << 1 << 25 << 1;
    QTest::addRow("11 bytes at Q fit version 1") << 11 << 2 << 21 << 2;
    QTest::addRow("271 bytes at L use 16-bit count, version 10") << 271 << 0 << 57 << 0;
    QTest::addRow("230 bytes at L fit version 9 with 8-bit count") << 230 << 0 << 53 << 0;
    QTest::addRow("700 bytes at M fall back to L version 18") << 700 << 1 << 89 << 0;
    QTest::addRow("483 bytes at Q fall back to L version 15") << 483 << 2 << 77 << 0;
    QTest::addRow("667 bytes at M fall back to L version 18") << 667 << 1 << 89 << 0;
    QTest::addRow("858 bytes at L fill version 20") << 858 << 0 << 97 << 0;
    QTest::addRow("858 bytes at Q fall back to L version 20") << 858 << 2 << 97 << 0;
    QTest::addRow("859 bytes at L do not fit") << 859 << 0 << 0 << -1;
    QTest::addRow("859 bytes at M do not fit") << 859 << 1 << 0 << -1;
    QTest::addRow("859 bytes at Q do not fit") << 859 << 2 << 0 << -1;
}

void TestQrEncoder::symbolSizes()
{
    QFETCH(int, length);
    QFETCH(int, level);
    QFETCH(int, size);
    QFETCH(int, levelUsed);

    const QByteArray data = payload(length, length);
    const QrMatrix m = encodeQr(data, level);
    QCOMPARE(m.size, size);
    if (size == 0) {
        QVERIFY(m.modules.empty());
        return;
    }
    QCOMPARE(m.modules.size(), size_t(size * size));
    const FormatInfo info = decodeFormat(m);
    QVERIFY(info.valid);
    QCOMPARE(info.level, levelUsed);

    const zbartest::Decoded decoded = zbartest::zbarDecode(scaled(m), QStringLiteral("qrcode"));
    QVERIFY2(decoded.ok, qPrintable(decoded.problem));
    QCOMPARE(decoded.data, data);
}

void TestQrEncoder::unsupportedLevelGivesNoSymbol()
{
    QCOMPARE(encodeQr("receipt", 3).size, 0);
    QCOMPARE(encodeQr("receipt", -1).size, 0);
    QVERIFY(encodeQr("receipt", 3).modules.empty());
}

void TestQrEncoder::utf8TextIsOneByteSegment()
{
    const QString text =
        QStringLiteral("Caf\u00E9 \u2615 Nairobi \u0645\u0631\u062D\u0628\u0627 KES 1,250.00");
    const QrMatrix m = encodeQrText(text, QrLevelM);
    QVERIFY(m.isConsistent());
    const FormatInfo info = decodeFormat(m);
    QVERIFY(info.valid);
    QCOMPARE(modeIndicator(m, info), 0b0100); // byte mode straight away, no ECI header

    const zbartest::Decoded decoded = zbartest::zbarDecode(scaled(m), QStringLiteral("qrcode"));
    QVERIFY2(decoded.ok, qPrintable(decoded.problem));
    QCOMPARE(decoded.data, text.toUtf8());
    QCOMPARE(QString::fromUtf8(decoded.data), text);
}

void TestQrEncoder::emptyTextIsVersionOne()
{
    const QrMatrix m = encodeQrText(QString(), QrLevelM);
    QCOMPARE(m.size, 21);
    const FormatInfo info = decodeFormat(m);
    QVERIFY(info.valid);
    QCOMPARE(info.level, int(QrLevelM));
    QCOMPARE(info.mask, expectedMask(m, info));
    QCOMPARE(modeIndicator(m, info), 0b0100);
    // An untrimmed blank is not the empty text: it is encoded as given.
    const QrMatrix blank = encodeQrText(QStringLiteral("  "), QrLevelM);
    const zbartest::Decoded decoded = zbartest::zbarDecode(scaled(blank), QStringLiteral("qrcode"));
    QVERIFY2(decoded.ok, qPrintable(decoded.problem));
    QCOMPARE(decoded.data, QByteArray("  "));
}

void TestQrEncoder::versionInformation_data()
{
    QTest::addColumn<int>("version");
    // Versions 1 … 6 carry none; their round trips show those modules hold data.
    for (int v = 7; v <= 20; ++v)
        QTest::addRow("version %d", v) << v;
}

void TestQrEncoder::versionInformation()
{
    QFETCH(int, version);
    const QrMatrix m = encodeQr(payload(kCapacity[0][size_t(version - 1)], version), QrLevelL);
    QCOMPARE(versionOf(m), version);

    // Both 6 × 3 blocks, read back as 18-bit words.
    int topRight = 0, bottomLeft = 0;
    for (int i = 0; i < 18; ++i) {
        topRight |= int(m.isDark(m.size - 11 + i % 3, i / 3)) << i;
        bottomLeft |= int(m.isDark(i / 3, m.size - 11 + i % 3)) << i;
    }
    QCOMPARE(topRight, bottomLeft);
    QCOMPARE(topRight >> 12, version);
    int rem = topRight;
    for (int bit = 17; bit >= 12; --bit)
        if (rem & (1 << bit)) rem ^= 0x1F25 << (bit - 12);
    QCOMPARE(rem, 0); // a valid BCH(18, 6) code word
}

void TestQrEncoder::paintGeometry()
{
    const QrMatrix m = encodeQr(payload(20, 1), QrLevelL);
    QCOMPARE(m.size, 25);

    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintQr(&painter, QRectF(0, 0, 300, 200), m, Qt::black, Qt::white, 2);
    painter.end();

    const double module = 200.0 / 29.0;
    const double left = 50 + 2 * module, top = 2 * module; // centred square, quiet zone inside
    auto px = [&](double x, double y) { return image.pixelColor(int(x), int(y)); };
    // The finder's outer ring starts exactly at the symbol origin.
    QCOMPARE(px(left + 0.5 * module, top + 0.5 * module), QColor(Qt::black));
    QCOMPARE(px(left + 24.5 * module, top + 0.5 * module), QColor(Qt::black));
    QCOMPARE(px(left + 0.5 * module, top + 24.5 * module), QColor(Qt::black));
    // Inside the finder: light ring, then the dark 3 × 3 centre.
    QCOMPARE(px(left + 1.5 * module, top + 1.5 * module), QColor(Qt::white));
    QCOMPARE(px(left + 3.5 * module, top + 3.5 * module), QColor(Qt::black));
    // Quiet zone and the side strips are background, the rounded corner is not painted.
    QCOMPARE(px(left - 0.5 * module, top + 3.5 * module), QColor(Qt::white));
    QCOMPARE(px(left + 25.5 * module, top + 3.5 * module), QColor(Qt::white));
    QCOMPARE(px(10, 100), QColor(Qt::white));
    QCOMPARE(px(290, 100), QColor(Qt::white));
    QCOMPARE(px(150, 1), QColor(Qt::white));
    QCOMPARE(px(0, 0).alpha(), 0);
    QCOMPARE(px(299, 199).alpha(), 0);
}

void TestQrEncoder::transparentBackground()
{
    const QrMatrix m = encodeQr("pairing", QrLevelL);
    const QImage image = renderQrImage(m, 116, QColor("#0F172A"), QColor(255, 255, 255, 0), 4);
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(image.size(), QSize(116, 116));
    // 116 / (21 + 8) = 4 px a module, symbol origin at (16, 16): only dark
    // modules are painted, quiet zone and light modules stay transparent.
    QCOMPARE(image.pixelColor(2, 2).alpha(), 0);
    QCOMPARE(image.pixelColor(17, 17), QColor("#0F172A"));
    QCOMPARE(image.pixelColor(16 + 5, 16 + 5).alpha(), 0);
    QCOMPARE(image.pixelColor(16 + 13, 16 + 13), QColor("#0F172A"));
}

void TestQrEncoder::paintIgnoresBadInput()
{
    QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QrMatrix broken;
    broken.size = 21;
    broken.modules.assign(20, 1); // not 21 × 21
    paintQr(&painter, QRectF(0, 0, 50, 50), broken, Qt::black, Qt::white, 2);
    paintQr(&painter, QRectF(0, 0, 0, 50), encodeQr("x", 0), Qt::black, Qt::white, 2);
    paintQr(nullptr, QRectF(0, 0, 50, 50), encodeQr("x", 0), Qt::black, Qt::white, 2);
    painter.end();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);
}

void TestQrEncoder::emptyMatrixRendersTransparent()
{
    const QrMatrix none = encodeQr(QByteArray(900, 'x'), QrLevelL);
    QCOMPARE(none.size, 0);
    const QImage image = renderQrImage(none, 64, Qt::black, Qt::white, 2);
    QCOMPARE(image.size(), QSize(64, 64));
    QCOMPARE(image.format(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            QCOMPARE(image.pixelColor(x, y).alpha(), 0);
}

QTEST_MAIN(TestQrEncoder)
#include "tst_qrencoder.moc"
