/*
 * Checks a JSON object's bytes in one forward pass, notes where the elements of its top-level
 * arrays lie, and parses the remaining members together at the end. Both read overloads go through
 * readFrom, which hands callbacks to Checker and turns the pointers it gets back into offsets from
 * the first byte. For bytes still arriving, Checker blocks in waitBeyond whenever it runs out,
 * while another thread calls add and finally end or breakOff. The bytes move into the result only
 * after the pass has succeeded, and objectAt later parses single elements out of them.
 */
#include "records/ShapedJsonObject.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <limits>

namespace solvanta {

namespace {

// One pass over the bytes that checks each value is well formed and tells
// where it ends; nothing is built.
// Over bytes still arriving, it waits at the end of what is in for more,
// so the same pass runs as they come.
class Checker {
public:
    Checker(const char *begin, const char *end, ArrivingBytes *arriving = nullptr)
        : m_begin(begin), m_p(begin), m_end(end), m_arriving(arriving)
    {
    }

    const char *at() const { return m_p; }
    bool atEnd() { return !have(1); }
    // The '\0' given at the end matches no token, so callers need no end test of their own. A real
    // zero byte looks the same and is refused too, as no rule accepts one.
    char peek() { return have(1) ? *m_p : '\0'; }
    bool take(char c)
    {
        if (peek() != c) return false;
        ++m_p;
        return true;
    }
    void blanks()
    {
        while (have(1) && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    // Whether `n` more bytes are there from here, waiting for them while
    // the answer is still arriving.
    bool have(qsizetype n)
    {
        // This loops because bytes that came in together with the end still count: the size is
        // compared once more before the answer is no.
        while (m_end - m_p < n) {
            if (!m_arriving || m_arrivingDone) return false;
            bool ended = false, broken = false;
            const qsizetype in = m_arriving->waitBeyond(m_end - m_begin, &ended, &broken);
            m_end = m_begin + in;
            m_arrivingDone = ended || broken;
            m_broken = broken;
        }
        return true;
    }
    bool broken() const { return m_broken; }
    bool fail(const char *why)
    {
        // Only the first reason is kept, so the innermost failure is the one reported. {"a":x}
        // gives "a value was expected at byte 5", counting from 0.
        if (m_why.isEmpty())
            m_why = QStringLiteral("%1 at byte %2").arg(QLatin1String(why)).arg(qint64(m_p - m_begin));
        return false;
    }
    const QString &why() const { return m_why; }

    // A value from here (blanks before it already passed), `depth` the
    // nesting it sits in.
    bool value(int depth)
    {
        // The first byte decides the kind. Anything unknown, the end included, falls to number(),
        // which refuses it with "a value was expected".
        switch (peek()) {
        case '{': return object(depth + 1);
        case '[': return array(depth + 1);
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }

    bool string()
    {
        if (!take('"')) return fail("a text was expected");
        while (have(1)) {
            // Where char is signed, bytes from 0x80 up would be negative and be taken for control
            // characters without this cast.
            const auto c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c == '\\') {
                ++m_p;
                if (!have(1)) break;
                const char e = *m_p++;
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i, ++m_p)
                        if (!have(1) || !isHex(*m_p)) return fail("a broken \\u escape");
                } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
                           e != 't') {
                    // Back onto the escape letter, so that the reported offset is its own: for
                    // "\q" that is 2 bytes after the opening quote.
                    --m_p;
                    return fail("an unknown escape");
                }
                continue;
            }
            if (c < 0x20) return fail("a control character in a text");
            if (c < 0x80) {
                ++m_p;
                continue;
            }
            if (!utf8Character()) return fail("a byte that is not UTF-8");
        }
        return fail("a text that does not end");
    }

private:
    static bool isHex(char c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // One well-formed UTF-8 character of two to four bytes: no overlong
    // form, no surrogate, nothing past U+10FFFF.
    bool utf8Character()
    {
        const auto b0 = static_cast<unsigned char>(m_p[0]);
        int more = 0;
        // Only the first byte after the lead has a narrowed range. E0 80 is overlong (below A0),
        // ED A0 would begin a surrogate (above 9F) and F4 90 would pass U+10FFFF (above 8F). C0
        // and C1 could only begin overlong forms, so no branch takes them.
        unsigned char low = 0x80, high = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            more = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            more = 2;
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            more = 3;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        // The whole character must be in before its later bytes are read. m_p has not moved yet,
        // so a failure is reported at the lead byte.
        if (!have(more + 1)) return false;
        for (int i = 1; i <= more; ++i) {
            const auto b = static_cast<unsigned char>(m_p[i]);
            if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) return false;
        }
        m_p += 1 + more;
        return true;
    }

    // What follows the word is not looked at here: in "nullx" the x is left for the caller, which
    // wants a comma or a closing bracket and refuses it.
    bool literal(const char *word)
    {
        for (const char *w = word; *w; ++w, ++m_p)
            if (!have(1) || *m_p != *w) return fail("an unknown word");
        return true;
    }

    bool number()
    {
        // Kept to measure the number's length and to step back to. Without an exponent, 300
        // characters or fewer stay below 1e300, well inside a double's range of about 1.8e308, so
        // most numbers need no conversion.
        const char *begin = m_p;
        bool exponent = false;
        take('-');
        if (take('0')) {
            // no leading zeros
        } else if (isDigit(peek())) {
            while (isDigit(peek()))
                ++m_p;
        } else {
            return fail("a value was expected");
        }
        if (take('.')) {
            if (!isDigit(peek())) return fail("a number without digits after its point");
            while (isDigit(peek()))
                ++m_p;
        }
        if (take('e') || take('E')) {
            exponent = true;
            if (!take('+')) take('-');
            if (!isDigit(peek())) return fail("a number without digits in its exponent");
            while (isDigit(peek()))
                ++m_p;
        }
        // Only an exponent or some hundreds of digits can take a number
        // beyond what a double holds, which the whole parse refuses.
        if (exponent || m_p - begin > 300) {
            bool ok = false;
            // The view copies nothing; the conversion serves only for its ok flag, which is false
            // for 1e999, for example.
            QByteArray::fromRawData(begin, m_p - begin).toDouble(&ok);
            if (!ok) {
                m_p = begin;
                return fail("a number beyond what can be held");
            }
        }
        return true;
    }

public:
    // An object from its '{': `member(nameBegin, nameEnd)` is called at each
    // member's value (its name passed, with its quotes) and passes the value.
    template <class Member> bool members(int depth, Member &&member)
    {
        // Objects and arrays recurse through value(), so this bound also limits the stack used.
        // The outermost object is at depth 0; depth 256 still passes and 257 is refused.
        if (depth > ShapedJsonObject::kMostNesting) return fail("values nested too deep");
        if (!take('{')) return fail("an object was expected");
        blanks();
        if (take('}')) return true;
        for (;;) {
            blanks();
            const char *nameBegin = m_p;
            if (!string()) return false;
            const char *nameEnd = m_p;
            blanks();
            if (!take(':')) return fail("a ':' was expected");
            blanks();
            if (!member(nameBegin, nameEnd)) return false;
            blanks();
            if (take('}')) return true;
            // After a comma the loop insists on another name, so {"a":1,} fails at byte 7, on the
            // closing brace.
            if (!take(',')) return fail("a ',' or '}' was expected");
        }
    }
    // An array from its '[': `element(begin, end)` hears of each element once
    // it is passed.
    template <class Element> bool elements(int depth, Element &&element)
    {
        if (depth > ShapedJsonObject::kMostNesting) return fail("values nested too deep");
        // The result needs no test: both callers come here only after peek() has shown a '['.
        take('[');
        blanks();
        if (take(']')) return true;
        for (;;) {
            blanks();
            const char *begin = m_p;
            if (!value(depth)) return false;
            // The blanks were passed before `begin` was taken, so the range holds the element's
            // own bytes and starts at its first one. objectAt relies on that.
            element(begin, m_p);
            blanks();
            if (take(']')) return true;
            if (!take(',')) return fail("a ',' or ']' was expected");
        }
    }

private:
    bool object(int depth)
    {
        return members(depth, [this, depth](const char *, const char *) { return value(depth); });
    }
    bool array(int depth)
    {
        return elements(depth, [](const char *, const char *) {});
    }

    const char *m_begin;
    const char *m_p;
    const char *m_end;
    ArrivingBytes *m_arriving;
    bool m_arrivingDone = false;
    bool m_broken = false;
    QString m_why;
};

QByteArray viewOf(const QByteArray &bytes, std::uint32_t begin, std::uint32_t size)
{
    // Nothing is copied: the view is valid only while `bytes` keeps its block.
    return QByteArray::fromRawData(bytes.constData() + begin, qsizetype(size));
}

} // namespace

// A wakeEvery of at least 1 makes each wait ask for something new; with 0, waitBeyond would return
// at once and Checker::have would spin.
ArrivingBytes::ArrivingBytes(qsizetype capacity, qsizetype wakeEvery)
    : m_wakeEvery(std::max<qsizetype>(1, wakeEvery)), m_bytes(std::max<qsizetype>(capacity, 1), Qt::Uninitialized)
{
}

bool ArrivingBytes::add(const char *data, qsizetype size)
{
    {
        std::lock_guard lock(m_lock);
        // Comparing with the room left avoids adding two sizes. With a capacity of 100 and 90
        // bytes in, 10 more fit and 11 are refused whole.
        if (m_ended || m_broken || size > m_bytes.size() - m_size) return false;
    }
    // Only this thread writes, and only past what the reader may look at.
    std::memcpy(m_bytes.data() + m_size, data, std::size_t(size));
    bool wanted = false;
    {
        std::lock_guard lock(m_lock);
        // The size grows only after the copy and under the lock, so a reader that sees the new
        // size also sees the bytes below it.
        m_size += size;
        wanted = m_size >= m_wanted;
    }
    // While no reader is in waitBeyond, m_wanted is the largest qsizetype, so pieces added
    // meanwhile wake nobody.
    if (wanted) m_more.notify_all();
    return true;
}

void ArrivingBytes::end()
{
    {
        std::lock_guard lock(m_lock);
        // Whichever of end() and breakOff() comes first stands; the later call changes nothing.
        if (!m_broken) m_ended = true;
    }
    m_more.notify_all();
}

void ArrivingBytes::breakOff()
{
    {
        std::lock_guard lock(m_lock);
        if (!m_ended) m_broken = true;
    }
    m_more.notify_all();
}

qsizetype ArrivingBytes::waitBeyond(qsizetype have, bool *ended, bool *broken)
{
    std::unique_lock lock(m_lock);
    // With the default step, a reader that has 300000 bytes sleeps until 562144 are in, or until
    // the end, when fewer may be returned.
    m_wanted = have + m_wakeEvery;
    m_more.wait(lock, [&] { return m_size >= m_wanted || m_ended || m_broken; });
    m_wanted = std::numeric_limits<qsizetype>::max();
    *ended = m_ended;
    *broken = m_broken;
    return m_size;
}

bool ArrivingBytes::waitForEnd()
{
    std::unique_lock lock(m_lock);
    m_more.wait(lock, [&] { return m_ended || m_broken; });
    return m_ended;
}

qsizetype ArrivingBytes::size()
{
    std::lock_guard lock(m_lock);
    return m_size;
}

QByteArray ArrivingBytes::take()
{
    std::lock_guard lock(m_lock);
    // Cuts off the unused rest of the block. This must wait until the answer has ended, because
    // add() copies outside the lock and would otherwise write into a block already given away.
    m_bytes.truncate(m_size);
    return std::move(m_bytes);
}

std::shared_ptr<const ShapedJsonObject> ShapedJsonObject::read(QByteArray bytes, QString *error)
{
    // Spans hold 32-bit offsets, so the size is checked before the pass. For arriving bytes it is
    // known only afterwards, and readFrom checks it there.
    if (bytes.size() >= qsizetype(std::numeric_limits<std::uint32_t>::max())) {
        if (error) *error = QStringLiteral("the text is larger than 4 GB");
        return {};
    }
    auto shaped = std::const_pointer_cast<ShapedJsonObject>(readFrom(bytes.constData(), bytes.size(), nullptr, error));
    if (shaped) shaped->m_bytes = std::move(bytes);
    return shaped;
}

std::shared_ptr<const ShapedJsonObject> ShapedJsonObject::read(ArrivingBytes &arriving, QString *error)
{
    auto shaped = std::const_pointer_cast<ShapedJsonObject>(readFrom(arriving.data(), 0, &arriving, error));
    // A result exists only once the pass has seen the answer end whole, which is what take()
    // needs.
    if (shaped) shaped->m_bytes = arriving.take();
    return shaped;
}

// The shape of the bytes from `start` (`size` of them, or those of
// `arriving` as they come); the caller puts the bytes in.
std::shared_ptr<const ShapedJsonObject> ShapedJsonObject::readFrom(const char *start, qsizetype size,
                                                                   ArrivingBytes *arriving, QString *error)
{
    const auto refused = [error](const QString &why) {
        if (error) *error = why;
        return std::shared_ptr<const ShapedJsonObject>();
    };
    auto shaped = std::make_shared<ShapedJsonObject>();
    Checker check(start, start + size, arriving);
    const auto offset = [start](const char *p) { return std::uint32_t(p - start); };
    const auto viewAt = [start](const Span &span) { return QByteArray::fromRawData(start + span.begin, qsizetype(span.size)); };

    // The members that are not arrays, by name: where the name (with its
    // quotes) and the value lie, the last of a name counting.
    struct Member {
        Span name, value;
    };
    QHash<QString, Member> scalars;
    // QHash keeps no order, so the names are listed here in the order of the text.
    QStringList scalarOrder;
    check.blanks();
    const bool whole = check.members(0, [&](const char *nameBegin, const char *nameEnd) {
        const Span name{offset(nameBegin), offset(nameEnd) - offset(nameBegin)};
        // A member's name is short next to the page: parsed the ordinary way.
        const QString key =
            QJsonDocument::fromJson("[" + viewAt(name) + "]").array().at(0).toString();
        shaped->m_arrays.remove(key);
        if (scalars.remove(key)) scalarOrder.removeOne(key);
        // Only arrays directly in the outermost object get spans; deeper ones are just checked.
        // `elements` refers into the hash, so nothing may be added to m_arrays until this array is
        // passed.
        if (check.peek() == '[') {
            // Each element's place, checked as it is passed.
            std::vector<Span> &elements = shaped->m_arrays[key];
            const bool passed = check.elements(1, [&](const char *begin, const char *end) {
                elements.push_back(Span{offset(begin), offset(end) - offset(begin)});
            });
            elements.shrink_to_fit();
            return passed;
        }
        const char *valueBegin = check.at();
        if (!check.value(0)) return false;
        scalars.insert(key, Member{name, Span{offset(valueBegin), offset(check.at()) - offset(valueBegin)}});
        scalarOrder.append(key);
        return true;
    });
    const auto brokenOff = [&] { return refused(QStringLiteral("the answer broke off before its end")); };
    // A break-off goes first, since the reason noted by the check would only tell where the bytes
    // stopped.
    if (!whole) return check.broken() ? brokenOff() : refused(check.why());
    check.blanks();
    // For arriving bytes this waits for the end, so an object that looks complete is not accepted
    // while more could follow.
    if (!check.atEnd()) {
        check.fail("more after the object");
        return refused(check.why());
    }
    if (check.broken()) return brokenOff();
    if (check.at() - start >= qsizetype(std::numeric_limits<std::uint32_t>::max()))
        return refused(QStringLiteral("the text is larger than 4 GB"));
    // The small members, parsed together from their own bytes.
    QByteArray small("{");
    // From {"n":2,"rows":[7],"e":"x"} this builds {"n":2,"e":"x"}, so the arrays never reach the
    // parser.
    for (const QString &key : std::as_const(scalarOrder)) {
        const Member &m = scalars[key];
        if (small.size() > 1) small += ',';
        small += viewAt(m.name);
        small += ':';
        small += viewAt(m.value);
    }
    small += '}';
    shaped->m_scalars = QJsonDocument::fromJson(small).object();
    return shaped;
}

qsizetype ShapedJsonObject::count(const QString &key) const
{
    const auto at = m_arrays.constFind(key);
    return at == m_arrays.constEnd() ? 0 : qsizetype(at->size());
}

QJsonObject ShapedJsonObject::objectAt(const QString &key, qsizetype i) const
{
    const auto at = m_arrays.constFind(key);
    if (at == m_arrays.constEnd() || i < 0 || i >= qsizetype(at->size())) return {};
    const Span &span = (*at)[std::size_t(i)];
    // In {"r":[{"a":1},7]} the spans of r are 7 bytes from 6 and 1 byte from 14; the second starts
    // with '7', so it gives an empty object without parsing.
    if (m_bytes.at(span.begin) != '{') return {};
    return QJsonDocument::fromJson(viewOf(m_bytes, span.begin, span.size)).object();
}

QJsonObject ShapedJsonObject::parsed() const
{
    // Parses all the bytes anew on each call; nothing is kept for the next one.
    return QJsonDocument::fromJson(m_bytes).object();
}

} // namespace solvanta
