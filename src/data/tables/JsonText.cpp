#include "data/tables/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <charconv>
#include <cmath>

namespace solvanta::JsonText {

namespace {

char hexDigit(unsigned v)
{
    return char(v < 10 ? '0' + v : 'a' + v - 10);
}

void appendEscapedUnit(QByteArray &out, char16_t u)
{
    out += "\\u";
    out += hexDigit((u >> 12) & 0xf);
    out += hexDigit((u >> 8) & 0xf);
    out += hexDigit((u >> 4) & 0xf);
    out += hexDigit(u & 0xf);
}

} // namespace

// The rest of a string from `src`, with every escape and multi-byte form,
// and its closing quote.
static void appendStringRest(QByteArray &out, const char16_t *src, const char16_t *const end)
{
    while (src != end) {
        const char16_t u = *src++;
        if (u < 0x80) {
            if (u >= 0x20 && u != '"' && u != '\\') {
                out += char(u);
                continue;
            }
            out += '\\';
            switch (u) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 0x8: out += 'b'; break;
            case 0xc: out += 'f'; break;
            case 0xa: out += 'n'; break;
            case 0xd: out += 'r'; break;
            case 0x9: out += 't'; break;
            default:
                out += "u00";
                out += hexDigit(u >> 4);
                out += hexDigit(u & 0xf);
            }
        } else if (u < 0x800) {
            out += char(0xc0 | (u >> 6));
            out += char(0x80 | (u & 0x3f));
        } else if (!QChar::isSurrogate(u)) {
            out += char(0xe0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3f));
            out += char(0x80 | (u & 0x3f));
        } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
            const char32_t c = QChar::surrogateToUcs4(u, *src++);
            out += char(0xf0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3f));
            out += char(0x80 | ((c >> 6) & 0x3f));
            out += char(0x80 | (c & 0x3f));
        } else {
            appendEscapedUnit(out, u); // a lone surrogate has no UTF-8 form
        }
    }
    out += '"';
}

void appendString(QByteArray &out, const QString &text)
{
    // Most of a shop's text is plain ASCII: written a byte per unit into room
    // made for all of it, until the first unit that needs more.
    const char16_t *src = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = src + text.size();
    char *p = grow(out, text.size() + 2);
    *p++ = '"';
    while (src != end && *src >= 0x20 && *src < 0x80 && *src != '"' && *src != '\\')
        *p++ = char(*src++);
    if (src == end) {
        *p = '"';
        return;
    }
    out.resize(p - out.constData());
    appendStringRest(out, src, end);
}

void appendInteger(QByteArray &out, qint64 value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    put(out, digits, qsizetype(end - digits));
}

void appendNumber(QByteArray &out, double value)
{
    if (!std::isfinite(value)) {
        put(out, "null", 4);
    } else if (std::trunc(value) == value && std::fabs(value) <= kExactWhole) {
        appendInteger(out, qint64(value));
    } else if (std::fabs(value) < kExactWhole) {
        // A fraction: the shortest digits that read back the same, in the
        // shorter of the plain and the exponent forms (plain on a tie), as
        // the writer puts them.
        char digits[40];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        put(out, digits, qsizetype(end - digits));
    } else {
        out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
    }
}

namespace {

bool appendObject(QByteArray &out, const QJsonObject &object)
{
    out += '{';
    bool first = true;
    // An object's keys come in their sorted order, as the document writes them.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!first) out += ',';
        first = false;
        appendString(out, it.key());
        out += ':';
        if (!appendValue(out, it.value())) return false;
    }
    out += '}';
    return true;
}

} // namespace

bool appendValue(QByteArray &out, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: put(out, "null", 4); return true;
    case QJsonValue::Bool:
        if (value.toBool())
            put(out, "true", 4);
        else
            put(out, "false", 5);
        return true;
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Past 2^53 a whole number is kept either as an integer or as a
        // double, and the two are written differently.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) > kExactWhole) return false;
        appendNumber(out, d);
        return true;
    }
    case QJsonValue::String: appendString(out, value.toString()); return true;
    case QJsonValue::Array: {
        out += '[';
        bool first = true;
        for (const QJsonValue &v : value.toArray()) {
            if (!first) out += ',';
            first = false;
            if (!appendValue(out, v)) return false;
        }
        out += ']';
        return true;
    }
    case QJsonValue::Object: return appendObject(out, value.toObject());
    case QJsonValue::Undefined: break;
    }
    return false;
}

QString compactText(const QJsonObject &object)
{
    QByteArray out;
    out.reserve(256);
    if (!appendObject(out, object)) return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    return QString::fromUtf8(out);
}

} // namespace solvanta::JsonText
