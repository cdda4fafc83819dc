/*
 * Computes EAN-13 check digits, makes in-house EAN-13 codes and turns text into Code 128 bar
 * patterns. The EAN generator passes its twelve digits to the check digit function. The Code 128
 * encoder maps characters to symbol values and expands each one into modules between two quiet
 * zones. No state is kept between calls apart from Qt's global random generator.
 */
#include "uikit/codes/Barcodes.h"

#include <QList>
#include <QRandomGenerator>

namespace solvanta {

namespace {

// Bar/space widths of the Code 128 symbols by value, starting with a bar; the
// Stop symbol (106) has a seventh width, its final bar.
constexpr const char *kCode128Widths[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213",  "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122",  "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221",  "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313",  "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321",  "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121",  "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421",  "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114",  "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212",  "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311",  "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int kStartB = 104;
constexpr int kStop = 106;
constexpr int kQuietZone = 10;

void appendSymbol(QByteArray &modules, int value)
{
    // Each symbol starts with a bar and the six-width ones end with a space, so symbols can be
    // appended back to back. The value must be 0 to 106, as it indexes the table unchecked.
    bool bar = true;
    for (const char *w = kCode128Widths[value]; *w; ++w, bar = !bar)
        modules.append(*w - '0', bar ? char(1) : char(0));
}

} // namespace

int ean13CheckDigit(const QString &digits)
{
    int sum = 0;
    const qsizetype count = std::min<qsizetype>(12, digits.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QChar c = digits.at(i);
        if (c < u'0' || c > u'9') return 0;
        sum += (c.unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    }
    // The outer modulo turns 10 into 0: 616123456789 sums to 32 + 3 × 26 = 110, so its digit is 0.
    return (10 - sum % 10) % 10;
}

QString generateInHouseEan13(const QString &seed)
{
    QString body;
    for (QChar c : seed) {
        if (body.size() == 9) break;
        if (c >= u'0' && c <= u'9') body.append(c);
    }
    // A seed with nine digits gives the same code on every call; a shorter one varies.
    while (body.size() < 9)
        body.append(QChar(u'0' + QRandomGenerator::global()->bounded(10)));
    const QString twelve = QStringLiteral("616") + body;
    return twelve + QString::number(ean13CheckDigit(twelve));
}

QByteArray encodeCode128(const QString &text)
{
    QList<int> values;
    for (QChar c : text.trimmed())
        if (c.unicode() >= 32 && c.unicode() <= 126) values.append(c.unicode() - 32);
    if (values.isEmpty()) return {};

    QByteArray modules;
    modules.reserve(11 * values.size() + 55);
    modules.append(kQuietZone, char(0));
    appendSymbol(modules, kStartB);
    int check = kStartB;
    for (qsizetype i = 0; i < values.size(); ++i) {
        appendSymbol(modules, values[i]);
        // Weights count from 1 and the start symbol is added unweighted: for "A" (value 33) the
        // check is (104 + 33) % 103 = 34.
        check = (check + values[i] * int((i + 1) % 103)) % 103;
    }
    appendSymbol(modules, check);
    appendSymbol(modules, kStop);
    modules.append(kQuietZone, char(0));
    return modules;
}

} // namespace solvanta
