#include "LargeBodies.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace standin {

namespace {

constexpr qint64 kReadPiece = 64 * 1024;
constexpr qint64 kSmallMember = 64 * 1024;

// A byte reader over a file, one piece in memory at a time.
class PieceReader {
public:
    explicit PieceReader(QFile &file) : m_file(file) {}
    // The next byte, or -1 at the end (or on a read failure, see failed()).
    int next()
    {
        if (m_at == m_piece.size()) {
            m_piece = m_file.read(kReadPiece);
            m_at = 0;
            if (m_piece.isEmpty()) {
                m_failed = m_file.error() != QFileDevice::NoError;
                return -1;
            }
        }
        return uchar(m_piece.at(m_at++));
    }
    int peekSkippingBlanks()
    {
        for (;;) {
            const int c = next();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
                if (c >= 0) --m_at;
                return c;
            }
        }
    }
    bool failed() const { return m_failed; }

private:
    QFile &m_file;
    QByteArray m_piece;
    qsizetype m_at = 0;
    bool m_failed = false;
};

int hexValue(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a JSON string after its opening quote, handing each character (as
// UTF-8 bytes, escapes resolved) to `take`. False on a broken string.
template <typename Take> bool readString(PieceReader &in, Take take)
{
    for (;;) {
        int c = in.next();
        if (c < 0 || c < 0x20) return false;
        if (c == '"') return true;
        if (c != '\\') {
            if (!take(char(c))) return false;
            continue;
        }
        c = in.next();
        switch (c) {
        case '"':
        case '\\':
        case '/':
            if (!take(char(c))) return false;
            break;
        case 'b':
            if (!take('\b')) return false;
            break;
        case 'f':
            if (!take('\f')) return false;
            break;
        case 'n':
            if (!take('\n')) return false;
            break;
        case 'r':
            if (!take('\r')) return false;
            break;
        case 't':
            if (!take('\t')) return false;
            break;
        case 'u': {
            int code = 0;
            for (int i = 0; i < 4; ++i) {
                const int h = hexValue(in.next());
                if (h < 0) return false;
                code = code * 16 + h;
            }
            // Kept as UTF-8; surrogate pairs are left to the JSON reader of the small members.
            const QByteArray utf8 = QString(QChar(code)).toUtf8();
            for (const char b : utf8)
                if (!take(b)) return false;
            break;
        }
        default:
            return false;
        }
    }
}

// Standard base64, decoded four characters at a time into a file. Padding
// may end the text only; a last group without it counts as padded.
class Base64Sink {
public:
    explicit Base64Sink(QFile &out) : m_out(out) {}
    bool take(char c)
    {
        if (m_done) return false;
        if (c == '=') {
            if (m_fill < 2) return false;
            m_quad[m_fill++] = 0;
            ++m_padding;
            if (m_fill == 4) {
                m_done = true;
                return put(3 - m_padding);
            }
            return true;
        }
        if (m_padding > 0) return false;
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        if (v < 0) return false;
        m_quad[m_fill++] = v;
        return m_fill < 4 || put(3);
    }
    bool finish()
    {
        if ((m_padding > 0 && !m_done) || m_fill == 1) return false;
        if (m_fill == 2 || m_fill == 3) {
            const int keep = m_fill - 1;
            while (m_fill < 4)
                m_quad[m_fill++] = 0;
            if (!put(keep)) return false;
        }
        return flushOut();
    }
    qint64 decoded() const { return m_decoded; }

private:
    bool put(int keep)
    {
        const unsigned bits = unsigned(m_quad[0]) << 18 | unsigned(m_quad[1]) << 12 |
                              unsigned(m_quad[2]) << 6 | unsigned(m_quad[3]);
        const char bytes[3] = {char(bits >> 16), char(bits >> 8), char(bits)};
        m_buffer.append(bytes, keep);
        m_decoded += keep;
        m_fill = 0;
        return m_buffer.size() < kReadPiece || flushOut();
    }
    bool flushOut()
    {
        if (m_buffer.isEmpty()) return true;
        const bool ok = m_out.write(m_buffer) == m_buffer.size();
        m_buffer.clear();
        return ok;
    }

    QFile &m_out;
    QByteArray m_buffer;
    int m_quad[4] = {0, 0, 0, 0};
    int m_fill = 0;
    int m_padding = 0;
    bool m_done = false;
    qint64 m_decoded = 0;
};

} // namespace

ScannedUpload scanUpload(const QString &bodyFile, const QString &largeKey, const QString &decodedFile)
{
    ScannedUpload result;
    const auto fail = [&result](const QString &why) {
        result.ok = false;
        result.error = why;
        return result;
    };
    const QString notObject = QStringLiteral("The request body must be a JSON object.");
    QFile body(bodyFile);
    if (bodyFile.isEmpty() || !body.open(QIODevice::ReadOnly)) return fail(notObject);
    PieceReader in(body);
    if (in.peekSkippingBlanks() != '{') return fail(notObject);
    in.next();
    bool sawLarge = false;
    bool first = true;
    for (;;) {
        int c = in.peekSkippingBlanks();
        if (c == '}' && first) {
            in.next();
            break;
        }
        if (c != '"') return fail(notObject);
        in.next();
        QByteArray key;
        if (!readString(in, [&key](char ch) {
                key.append(ch);
                return key.size() <= 256;
            }))
            return fail(notObject);
        if (in.peekSkippingBlanks() != ':') return fail(notObject);
        in.next();
        const QString name = QString::fromUtf8(key);
        if (name == largeKey) {
            if (sawLarge || in.peekSkippingBlanks() != '"') {
                result.badBase64 = true;
                return fail(QStringLiteral("%1 must hold the backup as base64.").arg(largeKey));
            }
            in.next();
            sawLarge = true;
            QFile out(decodedFile);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return fail(QStringLiteral("The stand-in could not keep the upload."));
            Base64Sink sink(out);
            if (!readString(in, [&sink](char ch) { return sink.take(ch); }) || !sink.finish()) {
                result.badBase64 = true;
                return fail(QStringLiteral("%1 must hold the backup as base64.").arg(largeKey));
            }
            result.decodedBytes = sink.decoded();
        } else {
            QJsonValue value;
            if (in.peekSkippingBlanks() == '"') {
                in.next();
                QByteArray text;
                if (!readString(in, [&text](char ch) {
                        text.append(ch);
                        return text.size() <= kSmallMember;
                    }))
                    return fail(notObject);
                value = QString::fromUtf8(text);
            } else {
                QByteArray token;
                for (;;) {
                    c = in.peekSkippingBlanks();
                    if (c < 0 || c == ',' || c == '}') break;
                    token.append(char(in.next()));
                    if (token.size() > 64) return fail(notObject);
                }
                const QJsonDocument parsed = QJsonDocument::fromJson("[" + token + "]");
                if (!parsed.isArray() || parsed.array().size() != 1 || parsed.array().first().isObject() ||
                    parsed.array().first().isArray())
                    return fail(notObject);
                value = parsed.array().first();
            }
            if (!result.fields.contains(name)) result.fields.insert(name, value);
        }
        first = false;
        c = in.peekSkippingBlanks();
        in.next();
        if (c == '}') break;
        if (c != ',') return fail(notObject);
    }
    if (in.peekSkippingBlanks() != -1 || in.failed()) return fail(notObject);
    if (!sawLarge || result.decodedBytes == 0) {
        result.badBase64 = true;
        return fail(QStringLiteral("%1 must hold the backup as base64.").arg(largeKey));
    }
    result.ok = true;
    return result;
}

namespace {

class Base64FileSource : public BodySource {
public:
    Base64FileSource(QByteArray prefix, const QString &path, QByteArray suffix)
        : m_prefix(std::move(prefix)), m_suffix(std::move(suffix)), m_file(path)
    {
        m_open = m_file.open(QIODevice::ReadOnly);
        const qint64 raw = m_open ? m_file.size() : 0;
        m_size = m_prefix.size() + (raw + 2) / 3 * 4 + m_suffix.size();
    }
    qint64 size() const override { return m_size; }
    qint64 read(char *out, qint64 max) override
    {
        if (!m_open) return -1;
        qint64 given = 0;
        while (given < max) {
            if (m_pending.isEmpty()) {
                switch (m_stage) {
                case 0:
                    m_pending = m_prefix;
                    m_stage = 1;
                    break;
                case 1: {
                    const QByteArray raw = m_file.read(48 * 1024); // a multiple of three
                    if (raw.isEmpty()) {
                        if (m_file.error() != QFileDevice::NoError) return -1;
                        m_stage = 2;
                        break;
                    }
                    m_pending = raw.toBase64();
                    break;
                }
                case 2:
                    m_pending = m_suffix;
                    m_stage = 3;
                    break;
                default:
                    return given;
                }
                m_at = 0;
                continue;
            }
            const qint64 take = std::min<qint64>(max - given, m_pending.size() - m_at);
            std::memcpy(out + given, m_pending.constData() + m_at, size_t(take));
            given += take;
            m_at += take;
            if (m_at == m_pending.size()) m_pending.clear();
        }
        return given;
    }

private:
    QByteArray m_prefix, m_suffix;
    QFile m_file;
    bool m_open = false;
    qint64 m_size = 0;
    int m_stage = 0;
    QByteArray m_pending;
    qsizetype m_at = 0;
};

} // namespace

std::shared_ptr<BodySource> base64FileAnswer(const QJsonObject &fields, const QString &largeKey,
                                             const QString &path)
{
    QJsonObject shape = fields;
    shape.insert(largeKey, QString());
    const QByteArray text = QJsonDocument(shape).toJson(QJsonDocument::Compact);
    const QByteArray slot = "\"" + largeKey.toUtf8() + "\":\"\"";
    const qsizetype at = text.indexOf(slot);
    const qsizetype split = at + slot.size() - 1; // just inside the empty string
    return std::make_shared<Base64FileSource>(text.left(split), path, text.mid(split));
}

} // namespace standin
