/*
 * Encodes bytes as a QR symbol in byte mode, versions 1 to 20, and paints the resulting matrix.
 * The encoder picks the smallest version that fits, then a builder draws the fixed patterns,
 * places the data with its error correction around them and keeps the mask with the lowest
 * penalty. The builder works on two grids of equal size, one holding module colours and one
 * marking the modules that data and masks must leave alone. Painting is separate and needs only
 * the finished matrix.
 */
#include "uikit/codes/QrEncoder.h"

#include <QPainter>
#include <array>
#include <cstdlib>

namespace solvanta {

namespace {

constexpr int kMinVersion = 1;
constexpr int kMaxVersion = 20;
constexpr int kLevels = 3;

// Error-correction layout of versions 1 … 20 for levels L, M, Q, indexed by
// level × 21 + version (entry 0 of each row is unused).
constexpr std::array<int, kLevels * 21> kEccCodewordsPerBlock = {
    -1, 7,  10, 15, 20, 26, 18, 20, 24, 30, 18, 20, 24, 26, 30, 22, 24, 28, 30, 28, 28, // L
    -1, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24, 28, 28, 26, 26, 26, // M
    -1, 13, 22, 18, 26, 18, 24, 18, 22, 20, 24, 28, 26, 24, 20, 30, 24, 28, 28, 26, 30, // Q
};
constexpr std::array<int, kLevels * 21> kEccBlocks = {
    -1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 4, 4, 4,  4,  4,  6,  6,  6,  6,  7,  8,  // L
    -1, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8,  9,  9,  10, 10, 11, 13, 14, 16, // M
    -1, 1, 1, 2, 2, 4, 4, 6, 6, 8, 8, 8, 10, 12, 16, 12, 17, 16, 18, 21, 20, // Q
};
// Modules left for codewords once every function pattern is placed (remainder
// bits included), per version.
constexpr std::array<int, 21> kRawDataModules = {-1,   208,  359,  567,  807,  1079, 1383,
                                                 1568, 1936, 2336, 2768, 3232, 3728, 4256,
                                                 4651, 5243, 5867, 6523, 7211, 7931, 8683};

int eccPerBlock(int level, int version)
{
    // The level must be 0 to 2 and the version 1 to 20. Level 1 (M) at version 5 reads entry 26,
    // which is 24 codewords per block.
    return kEccCodewordsPerBlock[level * 21 + version];
}
int blockCount(int level, int version)
{
    return kEccBlocks[level * 21 + version];
}
int rawCodewords(int version)
{
    // The division drops the remainder bits: version 5 has 1079 modules, so 134 codewords and 7
    // modules left over.
    return kRawDataModules[version] / 8;
}
int dataCodewords(int level, int version)
{
    // For version 5 at level M this is 134 − 2 × 24 = 86.
    return rawCodewords(version) - blockCount(level, version) * eccPerBlock(level, version);
}

// Smallest version whose byte-mode capacity holds n bytes at the level, or 0.
int smallestVersion(qsizetype byteCount, int level)
{
    for (int v = kMinVersion; v <= kMaxVersion; ++v) {
        // The length field grows from 8 to 16 bits at version 10; dataCodewordsFor has to write
        // the same width.
        const qint64 countBits = v <= 9 ? 8 : 16;
        const qint64 needed = 4 + countBits + 8 * qint64(byteCount);
        // At level M, 84 bytes need 4 + 8 + 672 = 684 bits and fit the 688 of version 5, while 85
        // bytes need 692 and move to version 6.
        if (8 * qint64(dataCodewords(level, v)) >= needed) return v;
    }
    return 0;
}

// GF(2^8) with the QR polynomial x^8 + x^4 + x^3 + x^2 + 1.
quint8 gfMultiply(quint8 a, quint8 b)
{
    int product = 0;
    for (int i = 7; i >= 0; --i) {
        // Multiplies bit by bit from the top bit of b. Each doubling that overflows into bit 8 is
        // reduced at once, so the product stays below 256: 0x80 times 2 gives 0x100 ^ 0x11D =
        // 0x1D.
        product = (product << 1) ^ ((product >> 7) * 0x11D);
        product ^= ((b >> i) & 1) * a;
    }
    return static_cast<quint8>(product);
}

// Coefficients of ∏ (x − α^i), i = 0 … degree − 1, highest power first and the
// leading 1 dropped.
std::vector<quint8> rsGenerator(int degree)
{
    std::vector<quint8> result(static_cast<size_t>(degree), 0);
    // Starts as the constant polynomial 1, held in the last place. The degree must be at least 1.
    result[static_cast<size_t>(degree) - 1] = 1;
    quint8 root = 1;
    for (int i = 0; i < degree; ++i) {
        // Multiplies by (x − root) in place. The order must be ascending, because each step needs
        // the next coefficient before it is scaled. For degree 2 the values go from {0, 1} to {1,
        // 1} to {3, 2}.
        for (size_t j = 0; j < result.size(); ++j) {
            result[j] = gfMultiply(result[j], root);
            if (j + 1 < result.size()) result[j] ^= result[j + 1];
        }
        root = gfMultiply(root, 0x02);
    }
    return result;
}

std::vector<quint8> rsRemainder(const std::vector<quint8> &data, const std::vector<quint8> &generator)
{
    // Polynomial division with a sliding window: each byte cancels the leading term, the window
    // shifts by one, and the generator is mixed in. The result is as long as the generator and
    // forms the block's error-correction codewords.
    std::vector<quint8> result(generator.size(), 0);
    for (quint8 b : data) {
        const quint8 factor = b ^ result[0];
        result.erase(result.begin());
        result.push_back(0);
        for (size_t i = 0; i < result.size(); ++i)
            result[i] ^= gfMultiply(generator[i], factor);
    }
    return result;
}

int formatBits(int level, int mask)
{
    static constexpr int kLevelBits[kLevels] = {1, 0, 3}; // L = 01, M = 00, Q = 11
    const int data = (kLevelBits[level] << 3) | mask;
    int rem = data;
    // Ten rounds append the 10 check bits of the format code. Level L with mask 0 has data 8 and
    // remainder 0x3D6, which the final XOR turns into 0x77C4.
    for (int i = 0; i < 10; ++i)
        rem = (rem << 1) ^ ((rem >> 9) * 0x537);
    return ((data << 10) | rem) ^ 0x5412;
}

bool maskApplies(int mask, int x, int y)
{
    // Here x is the column and y the row. True means the module is flipped; mask 7 falls to the
    // default branch.
    switch (mask) {
    case 0:
        return (x + y) % 2 == 0;
    case 1:
        return y % 2 == 0;
    case 2:
        return x % 3 == 0;
    case 3:
        return (x + y) % 3 == 0;
    case 4:
        return (x / 3 + y / 2) % 2 == 0;
    case 5:
        return x * y % 2 + x * y % 3 == 0;
    case 6:
        return (x * y % 2 + x * y % 3) % 2 == 0;
    default:
        return ((x + y) % 2 + x * y % 3) % 2 == 0;
    }
}

// Builds one symbol of a given version and level. The caller must have chosen a version whose
// capacity holds the data, as this class does not check it.
class SymbolBuilder {
public:
    SymbolBuilder(int version, int level)
        : m_version(version), m_level(level), m_size(4 * version + 17),
          m_grid(static_cast<size_t>(m_size) * m_size, 0), m_function(m_grid.size(), 0)
    {
    }

    QrMatrix build(const QByteArray &data)
    {
        // The fixed patterns come first, because placing codewords and masking both skip the
        // modules marked here.
        drawFunctionPatterns();
        placeCodewords(withErrorCorrection(dataCodewordsFor(data)));
        return chooseMask();
    }

private:
    size_t at(int x, int y) const { return static_cast<size_t>(y) * m_size + x; }
    void setFunction(int x, int y, bool dark)
    {
        // Colour and mark are set together, so a later pattern may overwrite an earlier one and
        // the module stays reserved.
        m_grid[at(x, y)] = dark ? 1 : 0;
        m_function[at(x, y)] = 1;
    }

    std::vector<quint8> dataCodewordsFor(const QByteArray &data) const
    {
        const int capacityBits = 8 * dataCodewords(m_level, m_version);
        std::vector<bool> bits;
        bits.reserve(static_cast<size_t>(capacityBits));
        auto append = [&bits](quint32 value, int count) {
            for (int i = count - 1; i >= 0; --i)
                bits.push_back(((value >> i) & 1) != 0);
        };
        append(0x4, 4); // byte mode
        append(static_cast<quint32>(data.size()), m_version <= 9 ? 8 : 16);
        for (char c : data)
            append(static_cast<quint8>(c), 8);
        const int length = static_cast<int>(bits.size());
        // The header takes 12 or 20 bits, so the message ends halfway through a byte. A version
        // that fits it therefore has at least 4 bits left, and the terminator lands on a byte
        // boundary.
        append(0, std::min(4, capacityBits - length));
        append(0, (8 - static_cast<int>(bits.size()) % 8) % 8);

        std::vector<quint8> codewords(bits.size() / 8, 0);
        for (size_t i = 0; i < bits.size(); ++i)
            if (bits[i]) codewords[i / 8] |= static_cast<quint8>(0x80 >> (i % 8));
        // Fills the unused capacity with 0xEC and 0x11 in turn. One byte "A" at version 1, level
        // L, gives 0x40 0x14 0x10 and then 16 padding bytes, 19 in all.
        for (quint8 pad = 0xEC; static_cast<int>(codewords.size()) * 8 < capacityBits; pad ^= 0xEC ^ 0x11)
            codewords.push_back(pad);
        return codewords;
    }

    std::vector<quint8> withErrorCorrection(const std::vector<quint8> &data) const
    {
        const int blocks = blockCount(m_level, m_version);
        const int ecc = eccPerBlock(m_level, m_version);
        const int raw = rawCodewords(m_version);
        // Blocks differ by at most one data codeword, with the shorter ones first. Version 5 at
        // level Q has 134 codewords in 4 blocks with 18 for correction each: two blocks of 15 data
        // codewords and two of 16.
        const int shortBlocks = blocks - raw % blocks;
        const int shortDataLength = raw / blocks - ecc;
        const std::vector<quint8> generator = rsGenerator(ecc);

        std::vector<std::vector<quint8>> dataBlocks;
        std::vector<std::vector<quint8>> eccBlocks;
        size_t offset = 0;
        for (int b = 0; b < blocks; ++b) {
            const size_t length = static_cast<size_t>(shortDataLength + (b < shortBlocks ? 0 : 1));
            std::vector<quint8> block(data.begin() + static_cast<ptrdiff_t>(offset),
                                      data.begin() + static_cast<ptrdiff_t>(offset + length));
            offset += length;
            eccBlocks.push_back(rsRemainder(block, generator));
            dataBlocks.push_back(std::move(block));
        }

        std::vector<quint8> result;
        result.reserve(static_cast<size_t>(raw));
        // Takes one codeword from each block in turn, so local damage is spread over several
        // blocks. The loop runs one step past the short length to pick up the extra codeword of
        // the longer blocks.
        for (int i = 0; i <= shortDataLength; ++i)
            for (const auto &block : dataBlocks)
                if (static_cast<size_t>(i) < block.size()) result.push_back(block[static_cast<size_t>(i)]);
        for (int i = 0; i < ecc; ++i)
            for (const auto &block : eccBlocks)
                result.push_back(block[static_cast<size_t>(i)]);
        return result;
    }

    void drawFunctionPatterns()
    {
        // The timing lines run over the full width and height; the finders drawn next overwrite
        // their ends.
        for (int i = 0; i < m_size; ++i) {
            setFunction(6, i, i % 2 == 0);
            setFunction(i, 6, i % 2 == 0);
        }
        drawFinder(3, 3);
        drawFinder(m_size - 4, 3);
        drawFinder(3, m_size - 4);

        const std::vector<int> positions = alignmentPositions();
        const int last = static_cast<int>(positions.size()) - 1;
        for (int i = 0; i <= last; ++i) {
            for (int j = 0; j <= last; ++j) {
                // These three corners belong to the finders. Version 2 has positions 6 and 18, so
                // just the pattern at (18, 18) remains.
                if ((i == 0 && j == 0) || (i == 0 && j == last) || (i == last && j == 0)) continue;
                drawAlignment(positions[static_cast<size_t>(i)], positions[static_cast<size_t>(j)]);
            }
        }
        drawFormat(m_grid, 0); // reserves the format areas
        markFormatAreas();
        drawVersion();
        // A single module that is dark in every symbol. It sits directly above the lower part of
        // the second format copy, which starts one row further down.
        setFunction(8, m_size - 8, true);
    }

    void drawFinder(int cx, int cy)
    {
        for (int dy = -4; dy <= 4; ++dy) {
            for (int dx = -4; dx <= 4; ++dx) {
                const int x = cx + dx, y = cy + dy;
                // The outermost ring is the light separator. Around a corner finder part of it
                // falls outside the symbol and is skipped.
                if (x < 0 || y < 0 || x >= m_size || y >= m_size) continue;
                // Distance counts square rings from the centre: 0, 1 and 3 are dark, 2 and 4
                // light.
                const int distance = std::max(std::abs(dx), std::abs(dy));
                setFunction(x, y, distance != 2 && distance != 4);
            }
        }
    }

    void drawAlignment(int cx, int cy)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                setFunction(cx + dx, cy + dy, std::max(std::abs(dx), std::abs(dy)) != 1);
    }

    std::vector<int> alignmentPositions() const
    {
        if (m_version == 1) return {};
        const int count = m_version / 7 + 2;
        const int step = (4 * m_version + 2 * count + 1) / (2 * count - 2) * 2;
        std::vector<int> result(static_cast<size_t>(count));
        result[0] = 6;
        // Filled from the far edge with an even step, so any uneven gap ends up next to 6. Version
        // 15 has step 22 and gives 6, 26, 48, 70.
        int position = m_size - 7;
        for (int i = count - 1; i >= 1; --i, position -= step)
            result[static_cast<size_t>(i)] = position;
        return result;
    }

    // Every module that holds a bit of the format information.
    template <typename Visit> void forEachFormatModule(Visit visit) const
    {
        // Visits two copies of the 15 bits, the first around the top-left finder and the second
        // split between the other two. The jump after bit 5 steps over the timing line at index 6.
        for (int i = 0; i <= 5; ++i)
            visit(i, 8, i);
        visit(6, 8, 7);
        visit(7, 8, 8);
        visit(8, 7, 8);
        for (int i = 9; i < 15; ++i)
            visit(i, 14 - i, 8);
        for (int i = 0; i < 8; ++i)
            visit(i, m_size - 1 - i, 8);
        for (int i = 8; i < 15; ++i)
            visit(i, 8, m_size - 15 + i);
    }

    void drawFormat(std::vector<quint8> &grid, int mask) const
    {
        const int bits = formatBits(m_level, mask);
        // Writes to the grid it is given, so it serves both the builder's own grid and each mask
        // candidate.
        forEachFormatModule([&](int bit, int x, int y) { grid[at(x, y)] = (bits >> bit) & 1; });
    }

    void markFormatAreas()
    {
        // Uses the same walk as drawFormat, so the modules marked are exactly those written.
        forEachFormatModule([this](int, int x, int y) { m_function[at(x, y)] = 1; });
    }

    void drawVersion()
    {
        // Version information exists from version 7 upward; smaller symbols leave these modules to
        // the data.
        if (m_version < 7) return;
        int rem = m_version;
        for (int i = 0; i < 12; ++i)
            rem = (rem << 1) ^ ((rem >> 11) * 0x1F25);
        const int bits = (m_version << 12) | rem;
        // The 18 bits go into two mirrored blocks of 3 × 6 modules, beside the top-right and
        // bottom-left finders.
        for (int i = 0; i < 18; ++i) {
            const bool dark = ((bits >> i) & 1) != 0;
            const int a = m_size - 11 + i % 3, b = i / 3;
            setFunction(a, b, dark);
            setFunction(b, a, dark);
        }
    }

    void placeCodewords(const std::vector<quint8> &codewords)
    {
        const size_t totalBits = codewords.size() * 8;
        size_t i = 0;
        for (int right = m_size - 1; right >= 1; right -= 2) {
            // Column 6 is the vertical timing line, so the remaining column pairs shift left by
            // one.
            if (right == 6) right = 5;
            // The size is always 4 × version + 17, so the rightmost pair runs upward. The test
            // keeps the direction alternating even across the skipped column.
            const bool upward = ((right + 1) & 2) == 0;
            for (int vert = 0; vert < m_size; ++vert) {
                const int y = upward ? m_size - 1 - vert : vert;
                for (int j = 0; j < 2; ++j) {
                    const int x = right - j;
                    // The bit index advances only when a module is filled. Modules left after the
                    // last codeword stay 0 until masking.
                    if (m_function[at(x, y)] || i >= totalBits) continue;
                    m_grid[at(x, y)] = (codewords[i / 8] >> (7 - i % 8)) & 1;
                    ++i;
                }
            }
        }
    }

    QrMatrix chooseMask() const
    {
        QrMatrix best;
        long bestScore = -1;
        for (int mask = 0; mask < 8; ++mask) {
            // Each mask is tried on a fresh copy, so the unmasked grid stays intact for the next
            // one.
            std::vector<quint8> candidate = m_grid;
            for (int y = 0; y < m_size; ++y)
                for (int x = 0; x < m_size; ++x)
                    if (!m_function[at(x, y)] && maskApplies(mask, x, y)) candidate[at(x, y)] ^= 1;
            // The format bits name the mask and count towards the penalty, so they are written
            // before scoring.
            drawFormat(candidate, mask);
            const long score = penalty(candidate);
            // The strict comparison keeps the lowest mask number on a tie; −1 marks that nothing
            // has been scored yet.
            if (bestScore < 0 || score < bestScore) {
                bestScore = score;
                best.modules = std::move(candidate);
            }
        }
        best.size = m_size;
        return best;
    }

    long penalty(const std::vector<quint8> &grid) const
    {
        long score = 0;
        auto scoreRun = [&score](int length) {
            // A run of 5 costs 3 and each further module 1 more, so 7 in a row cost 5.
            if (length >= 5) score += 3 + (length - 5);
        };
        for (int line = 0; line < m_size; ++line) {
            int rowRun = 1, columnRun = 1;
            for (int i = 1; i < m_size; ++i) {
                if (grid[at(i, line)] == grid[at(i - 1, line)]) {
                    ++rowRun;
                } else {
                    scoreRun(rowRun);
                    rowRun = 1;
                }
                if (grid[at(line, i)] == grid[at(line, i - 1)]) {
                    ++columnRun;
                } else {
                    scoreRun(columnRun);
                    columnRun = 1;
                }
            }
            // The last run of a line has no colour change after it, so it is scored here.
            scoreRun(rowRun);
            scoreRun(columnRun);
        }
        for (int y = 0; y + 1 < m_size; ++y) {
            for (int x = 0; x + 1 < m_size; ++x) {
                const quint8 c = grid[at(x, y)];
                // Squares may overlap: a uniform 3 × 3 area holds four of them and costs 12.
                if (c == grid[at(x + 1, y)] && c == grid[at(x, y + 1)] && c == grid[at(x + 1, y + 1)])
                    score += 3;
            }
        }
        long dark = 0;
        for (quint8 m : grid)
            dark += m;
        const long total = long(m_size) * m_size;
        // Counts the started 5 % steps away from an even split, less one. With 441 modules, 220
        // dark ones give k = 0, while 243 (about 55.1 %) give k = 1 and cost 10.
        const long k = (std::labs(20 * dark - 10 * total) + total - 1) / total - 1;
        if (k > 0) score += 10 * k;
        return score;
    }

    int m_version;
    int m_level;
    // Declared before the grids, since members are initialised in this order and the grids take
    // their length from it.
    int m_size;
    std::vector<quint8> m_grid;
    std::vector<quint8> m_function;
};

} // namespace

QrMatrix encodeQr(const QByteArray &data, int level)
{
    // Only L, M and Q are tabled; anything else gets no symbol rather than a guess.
    if (level < QrLevelL || level > QrLevelQ) return {};
    int version = smallestVersion(data.size(), level);
    // Data too long for the requested level is retried at L, which holds the most. At level M 666
    // bytes still fit; 667 to 858 bytes come out at level L, and more gives an empty matrix.
    if (version == 0 && level != QrLevelL) {
        level = QrLevelL;
        version = smallestVersion(data.size(), level);
    }
    if (version == 0) return {};
    return SymbolBuilder(version, level).build(data);
}

QrMatrix encodeQrText(const QString &text, int level)
{
    return encodeQr(text.toUtf8(), level);
}

void paintQr(QPainter *painter, const QRectF &rect, const QrMatrix &matrix, const QColor &foreground,
             const QColor &background, int quietZoneModules)
{
    if (!painter || !matrix.isConsistent() || rect.width() <= 0 || rect.height() <= 0) return;
    painter->save();
    painter->setPen(Qt::NoPen);
    if (background.alpha() > 0) {
        painter->setBrush(background);
        painter->drawRoundedRect(rect, 4, 4, Qt::AbsoluteSize);
    }
    quietZoneModules = std::max(0, quietZoneModules); // a negative zone would divide by zero or less
    // The symbol is a centred square on the shorter side, while the background covers the whole
    // rectangle. A 21-module matrix with a quiet zone of 4 in 290 px gets 290 / 29 = 10 px per
    // module.
    const qreal side = std::min(rect.width(), rect.height());
    const qreal module = side / (matrix.size + 2 * quietZoneModules);
    const QPointF origin = rect.topLeft() + QPointF((rect.width() - side) / 2, (rect.height() - side) / 2) +
                           QPointF(quietZoneModules * module, quietZoneModules * module);
    // Cells are drawn 2 % larger than their pitch, so neighbouring dark modules overlap and no
    // hairlines show at fractional sizes.
    const qreal cell = 1.02 * module;
    for (int y = 0; y < matrix.size; ++y)
        for (int x = 0; x < matrix.size; ++x)
            if (matrix.isDark(x, y))
                painter->fillRect(QRectF(origin + QPointF(x * module, y * module), QSizeF(cell, cell)),
                                  foreground);
    painter->restore();
}

QImage renderQrImage(const QrMatrix &matrix, int sizePx, const QColor &foreground, const QColor &background,
                     int quietZoneModules)
{
    if (sizePx <= 0) return {};
    QImage image(sizePx, sizePx, QImage::Format_ARGB32_Premultiplied);
    // The image starts transparent, so a matrix that paintQr refuses leaves it fully transparent,
    // and so do the areas outside the rounded background.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Without antialiasing the module edges stay sharp instead of blending into grey.
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintQr(&painter, QRectF(0, 0, sizePx, sizePx), matrix, foreground, background, quietZoneModules);
    return image;
}

} // namespace solvanta
