#include "services/backup/BackupReading.h"

#include "services/BoundedHandOff.h"
#include "services/backup/BackupFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <new>
#include <thread>
#include <vector>

namespace solvanta::backup {

namespace {

// What the inflater hands on at a time, and how deep values may nest (a
// business row is a few levels deep; a file nested deeper is not one of ours).
constexpr qsizetype kInflatePiece = 256 * 1024;
constexpr int kDeepestNesting = 200;
// Rows parsed beside the restore's writing, handed over this many at a time
// with at most this many batches waiting.
constexpr std::size_t kRowsPerBatch = 64;
constexpr std::size_t kBatchesWaiting = 4;
// How many threads parse and prepare the rows at once. The writing thread
// is the slower side, but on a busy machine each preparer is off its core
// for part of the time: with two, a shop's restore took about an eighth
// longer than with three, which hold about 10 MB more.
constexpr std::size_t kPreparers = 3;

QString damagedRow(qsizetype index, const QString &key)
{
    return QStringLiteral("The backup is damaged: row %1 of its \"%2\" is not a record. Nothing was restored.")
        .arg(index)
        .arg(key);
}

} // namespace

bool MemoryFeed::next(const char **data, qsizetype *size)
{
    if (m_given || m_text.isEmpty()) return false;
    m_given = true;
    *data = m_text.constData();
    *size = m_text.size();
    return true;
}

InflateFeed::InflateFeed(const QByteArray &plain) : m_plain(plain) {}

InflateFeed::~InflateFeed()
{
    if (m_started) inflateEnd(&m_stream);
}

bool InflateFeed::next(const char **data, qsizetype *size)
{
    if (m_whole || !m_failure.isEmpty()) return false;
    const auto fail = [this](const char *message) {
        m_failure = QString::fromLatin1(message);
        return false;
    };
    if (!m_started) {
        constexpr qsizetype kLengthBytes = 4;
        if (m_plain.size() <= kLengthBytes) return fail(kInflateFailed);
        m_declared = qFromBigEndian<quint32>(m_plain.constData());
        if (qint64(m_declared) > kMaxDocumentBytes) return fail(kDocumentTooLarge);
        if (m_declared == 0) return fail(kInflateFailed);
        if (inflateInit(&m_stream) != Z_OK) return fail(kInflateFailed);
        m_started = true;
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(m_plain.constData() + kLengthBytes));
        m_stream.avail_in = uInt(m_plain.size() - kLengthBytes);
        m_piece.resize(kInflatePiece);
    }
    for (;;) {
        m_stream.next_out = reinterpret_cast<Bytef *>(m_piece.data());
        m_stream.avail_out = uInt(m_piece.size());
        const int status = inflate(&m_stream, Z_NO_FLUSH);
        const qsizetype made = m_piece.size() - qsizetype(m_stream.avail_out);
        // A stream that gives more than it declares is damaged, whatever follows.
        if (m_stream.total_out > uLong(m_declared)) return fail(kInflateFailed);
        if (status == Z_STREAM_END) {
            if (m_stream.total_out != uLong(m_declared)) return fail(kInflateFailed);
            m_whole = true;
        } else if (status != Z_OK || (made == 0 && m_stream.avail_in == 0)) {
            return fail(kInflateFailed); // damaged, or cut short
        }
        if (made > 0) {
            *data = m_piece.constData();
            *size = made;
            return true;
        }
        if (m_whole) return false;
    }
}

bool JsonScanner::refill()
{
    if (m_ended) return false;
    if (m_bound > 0 && m_valueFrom >= 0 && m_base + m_size - m_valueFrom > m_bound) {
        // Stopped before the next piece is taken (or kept): the value is
        // longer than anything a row of ours holds.
        m_overLimit = m_ended = true;
        m_kept = nullptr;
        m_data = nullptr;
        m_size = m_pos = m_keptFrom = 0;
        return false;
    }
    m_base += m_size;
    if (m_kept && m_keptFrom < m_size) m_kept->append(m_data + m_keptFrom, m_size - m_keptFrom);
    const char *data = nullptr;
    qsizetype size = 0;
    do {
        if (!m_feed.next(&data, &size)) {
            m_ended = true;
            m_feedFailed = !m_feed.failure().isEmpty();
            m_data = nullptr;
            m_size = m_pos = m_keptFrom = 0;
            return false;
        }
    } while (size <= 0);
    m_data = data;
    m_size = size;
    m_pos = m_keptFrom = 0;
    return true;
}

void JsonScanner::skipBlanks()
{
    while (fill()) {
        // The run of blanks in the piece held, at once.
        const char *at = m_data + m_pos;
        const char *end = m_data + m_size;
        while (at < end && blank(*at))
            ++at;
        m_pos = at - m_data;
        if (at < end) return;
    }
}

bool JsonScanner::take(char c)
{
    skipSpace();
    if (peek() != int(static_cast<unsigned char>(c))) return false;
    ++m_pos;
    return true;
}

void JsonScanner::keepFrom(QByteArray *kept)
{
    m_kept = kept;
    m_keptFrom = m_pos;
}

void JsonScanner::stopKeeping()
{
    if (m_kept && m_data && m_pos > m_keptFrom) m_kept->append(m_data + m_keptFrom, m_pos - m_keptFrom);
    m_kept = nullptr;
}

bool JsonScanner::string(QByteArray *raw)
{
    if (get() != '"') return false;
    for (;;) {
        if (!fill()) return false;
        // The run of plain characters up to the next quote or escape, at once.
        const char *at = m_data + m_pos;
        const char *end = m_data + m_size;
        const char *stop = at;
        while (stop < end && *stop != '"' && *stop != '\\' && static_cast<unsigned char>(*stop) >= 0x20)
            ++stop;
        if (raw) raw->append(at, stop - at);
        m_pos += stop - at;
        if (stop == end) continue;
        const char c = m_data[m_pos++];
        if (c == '"') return true;
        if (c != '\\') return false; // a control character inside a string
        const int escaped = get();
        if (escaped < 0 || !std::strchr("\"\\/bfnrtu", escaped) || escaped == 0) return false;
        if (raw) {
            raw->append('\\');
            raw->append(char(escaped));
        }
        if (escaped == 'u') {
            for (int i = 0; i < 4; ++i) {
                const int h = get();
                if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F'))) return false;
                if (raw) raw->append(char(h));
            }
        }
    }
}

bool JsonScanner::literal(const char *word)
{
    for (const char *c = word; *c; ++c)
        if (get() != int(static_cast<unsigned char>(*c))) return false;
    return true;
}

bool JsonScanner::number()
{
    const int first = peek();
    if (first != '-' && !(first >= '0' && first <= '9')) return false;
    ++m_pos;
    while (fill()) {
        // The run of the number's characters in the piece held, at once.
        const char *at = m_data + m_pos;
        const char *end = m_data + m_size;
        while (at < end && ((*at >= '0' && *at <= '9') || *at == '.' || *at == 'e' || *at == 'E' || *at == '+' ||
                            *at == '-'))
            ++at;
        m_pos = at - m_data;
        if (at < end) return true;
    }
    return true;
}

bool JsonScanner::boundedValue(QByteArray *kept)
{
    skipSpace();
    if (m_bound <= 0 || m_valueFrom >= 0) return value(kept);
    m_valueFrom = m_base + m_pos;
    bool ok = value(kept) && !m_overLimit;
    // A value read whole from one piece is measured at its end.
    if (ok && m_base + m_pos - m_valueFrom > m_bound) ok = !(m_overLimit = true);
    m_valueFrom = -1;
    return ok;
}

bool JsonScanner::value(QByteArray *kept)
{
    skipSpace();
    if (kept) keepFrom(kept);
    bool ok = false;
    switch (peek()) {
    case '"':
        ok = string(nullptr);
        break;
    case 't':
        ok = literal("true");
        break;
    case 'f':
        ok = literal("false");
        break;
    case 'n':
        ok = literal("null");
        break;
    case '[':
    case '{': {
        const bool object = peek() == '{';
        const char close = object ? '}' : ']';
        if (++m_depth > kDeepestNesting) break;
        ++m_pos;
        skipSpace();
        if (peek() == close) {
            ++m_pos;
            ok = true;
        } else {
            for (;;) {
                if (object) {
                    skipSpace();
                    if (!string(nullptr) || !take(':')) break;
                }
                if (!value(nullptr)) break;
                skipSpace();
                const int c = get();
                if (c == ',') continue;
                ok = c == close;
                break;
            }
        }
        --m_depth;
        break;
    }
    default:
        ok = number();
        break;
    }
    if (kept) stopKeeping();
    return ok;
}

bool JsonScanner::elements(bool keep, const std::function<bool(const QByteArray &, char)> &each, bool *stopped)
{
    if (!take('[')) return false;
    skipSpace();
    if (peek() == ']') {
        ++m_pos;
        return true;
    }
    for (;;) {
        skipSpace();
        const int first = peek();
        QByteArray text;
        if (!boundedValue(keep ? &text : nullptr)) return false;
        if (!each(text, char(first))) {
            if (stopped) *stopped = true;
            return false;
        }
        skipSpace();
        const int c = get();
        if (c == ',') continue;
        return c == ']';
    }
}

QString memberKey(const QByteArray &raw)
{
    if (!raw.contains('\\')) return QString::fromUtf8(raw);
    return QJsonDocument::fromJson("[\"" + raw + "\"]").array().at(0).toString();
}

bool OpenedBackup::read(QByteArray plain, QString *error)
{
    try {
        return readText(std::move(plain), error);
    } catch (const std::bad_alloc &) {
        m_members.clear();
        m_forms.clear();
        m_plain.clear();
        m_streamed = false;
        if (error) *error = QLatin1String(kRestoreOutOfMemory);
        return false;
    }
}

namespace {

// A container's plaintext inflated on a thread of its own, a few pieces
// ahead of the reader: the walk of the text at opening then costs the
// opening no more than the slower of the two, rather than both one after
// the other. Told as InflateFeed tells it (failure(), whole()) once the
// last piece is taken. Memory running out on the inflating thread is
// thrown again here, where the reader takes the piece it would have been.
class InflatedAhead : public TextFeed {
public:
    explicit InflatedAhead(const QByteArray &plain) : m_inflate(plain), m_thread([this] { run(); }) {}
    ~InflatedAhead() override
    {
        // A reader that stops early lets the pieces still coming go.
        m_stop = true;
        Piece piece;
        while (m_pieces.take(&piece)) {
        }
        m_thread.join();
    }
    InflatedAhead(const InflatedAhead &) = delete;
    InflatedAhead &operator=(const InflatedAhead &) = delete;

    bool next(const char **data, qsizetype *size) override
    {
        if (m_ended) return false;
        if (!m_pieces.take(&m_held) || m_held.last) {
            m_ended = true;
            m_failure = m_held.failure;
            m_whole = m_held.whole;
            if (m_held.outOfMemory) throw std::bad_alloc();
            return false;
        }
        *data = m_held.bytes.constData();
        *size = m_held.bytes.size();
        return true;
    }
    QString failure() const override { return m_failure; }
    bool whole() const { return m_whole; }

private:
    static constexpr std::size_t kPiecesAhead = 4;
    struct Piece {
        QByteArray bytes;
        bool last = false;
        bool whole = false;
        bool outOfMemory = false;
        QString failure;
    };

    void run()
    {
        Piece end;
        end.last = true;
        try {
            const char *data = nullptr;
            qsizetype size = 0;
            while (!m_stop.load() && m_inflate.next(&data, &size)) {
                Piece piece;
                piece.bytes = QByteArray(data, size);
                m_pieces.put(std::move(piece));
            }
            end.failure = m_inflate.failure();
            end.whole = m_inflate.whole();
        } catch (const std::bad_alloc &) {
            end.outOfMemory = true;
        }
        m_pieces.put(std::move(end));
        m_pieces.close();
    }

    InflateFeed m_inflate;
    BoundedHandOff<Piece> m_pieces{kPiecesAhead};
    std::atomic_bool m_stop{false};
    Piece m_held;
    bool m_ended = false;
    bool m_whole = false;
    QString m_failure;
    // Last: started once everything it uses is in place.
    std::thread m_thread;
};

} // namespace

bool OpenedBackup::readText(QByteArray plain, QString *error)
{
    m_plain = std::move(plain);
    m_members.clear();
    m_forms.clear();
    m_streamed = false;
    InflatedAhead feed(m_plain);
    JsonScanner scan(feed);
    scan.setValueBound(kMaxRowBytes);
    QString tooLarge; // set where a row or member passes the bound
    const auto refuse = [&] {
        // The text is not what a backup holds; a stream that is damaged
        // further on says so first, as a whole inflate would have.
        const char *data = nullptr;
        qsizetype size = 0;
        if (!scan.feedFailed())
            while (feed.next(&data, &size)) {
            }
        if (error)
            *error = !tooLarge.isEmpty()        ? tooLarge
                     : feed.failure().isEmpty() ? QLatin1String(kNotABusinessDocument)
                                                : feed.failure();
        m_members.clear();
        m_forms.clear();
        m_plain.clear();
        return false;
    };
    if (!scan.take('{')) return refuse();
    scan.skipSpace();
    if (scan.peek() == '}') {
        scan.get();
    } else {
        for (;;) {
            scan.skipSpace();
            QByteArray raw;
            if (!scan.string(&raw) || !scan.take(':')) return refuse();
            const QString key = memberKey(raw);
            scan.skipSpace();
            const int first = scan.peek();
            Form form;
            form.kind = first == '[' ? 'a' : first == '"' ? 's' : 'o';
            QByteArray text;
            const bool streamed = key == m_streamedKey && form.kind == 'a';
            if (form.kind == 'a') {
                // Each row's form is checked; the documents are read again as
                // they are written, every other table is kept as text.
                qsizetype index = 0;
                if (!streamed) text.append('[');
                const bool read = scan.elements(!streamed, [&](const QByteArray &row, char start) {
                    ++index;
                    if (start != '{' && form.firstNonRecord == 0) form.firstNonRecord = index;
                    if (!streamed) {
                        if (index > 1) text.append(',');
                        text.append(row);
                    }
                    return true;
                });
                if (!read && scan.overLimit())
                    tooLarge = QString::fromLatin1(kRowTooLarge).arg(index + 1).arg(key);
                if (!read) return refuse();
                form.rows = index;
                if (!streamed) text.append(']');
            } else if (!scan.boundedValue(&text)) {
                if (scan.overLimit()) tooLarge = QString::fromLatin1(kMemberTooLarge).arg(key);
                return refuse();
            }
            m_forms.insert(key, form);
            if (streamed) {
                m_streamed = true;
                m_members.remove(key);
            } else {
                m_members.insert(key, text);
            }
            scan.skipSpace();
            const int next = scan.get();
            if (next == ',') continue;
            if (next == '}') break;
            return refuse();
        }
    }
    scan.skipSpace();
    if (scan.peek() != -1) return refuse();
    if (!feed.whole()) {
        if (error) *error = feed.failure().isEmpty() ? QLatin1String(kInflateFailed) : feed.failure();
        m_members.clear();
        m_forms.clear();
        m_plain.clear();
        return false;
    }
    if (!m_streamed) m_plain.clear(); // nothing is read from it again
    return true;
}

QJsonValue OpenedBackup::value(const QString &key) const
{
    const auto it = m_members.constFind(key);
    if (it == m_members.constEnd()) return QJsonValue(QJsonValue::Undefined);
    return QJsonDocument::fromJson('[' + *it + ']').array().at(0);
}

bool OpenedBackup::rows(const QString &key, const TakeRow &each, QString *error, const PrepareRow &prepare) const
{
    const auto kept = m_members.constFind(key);
    if (kept == m_members.constEnd()) {
        if (key != m_streamedKey || !m_streamed) return true;
        return streamRows(key, nullptr, each, error, prepare);
    }
    if (m_forms.value(key).kind != 'a') return true;
    return streamRows(key, &*kept, each, error, prepare);
}

bool OpenedBackup::streamRows(const QString &key, const QByteArray *kept, const TakeRow &each, QString *error,
                              const PrepareRow &prepare) const
{
    // The rows found on one thread (the documents inflated from the
    // compressed form, any other table from the text kept of it), parsed
    // and prepared on a few beside it, and written by this one as they
    // come, in the file's order: batch n goes through preparer n mod
    // kPreparers.
    struct Texts {
        std::vector<QByteArray> rows;
        qsizetype firstIndex = 0; // the 1-based index of its first row in the table
        QString error;            // the reading stopped here
    };
    struct Batch {
        std::vector<QJsonObject> rows;
        std::vector<std::unique_ptr<RowWork>> made;
        QString error;
    };
    std::deque<BoundedHandOff<Texts>> toPrepare;
    std::deque<BoundedHandOff<Batch>> prepared;
    for (std::size_t n = 0; n < kPreparers; ++n) {
        toPrepare.emplace_back(kBatchesWaiting);
        prepared.emplace_back(kBatchesWaiting);
    }
    std::atomic_bool stop{false};
    std::thread reader([&] {
        std::unique_ptr<TextFeed> feed;
        if (kept)
            feed = std::make_unique<MemoryFeed>(*kept);
        else
            feed = std::make_unique<InflateFeed>(m_plain);
        JsonScanner scan(*feed);
        Texts batch;
        std::size_t sent = 0;
        qsizetype index = 0;
        const auto send = [&] {
            toPrepare[sent++ % kPreparers].put(std::move(batch));
            batch = Texts();
            batch.firstIndex = index + 1;
            batch.rows.reserve(kRowsPerBatch);
        };
        try {
            batch.firstIndex = 1;
            batch.rows.reserve(kRowsPerBatch);
            const auto eachRow = [&](const QByteArray &text, char) {
                ++index;
                batch.rows.push_back(text);
                if (batch.rows.size() == kRowsPerBatch) send();
                return !stop.load();
            };
            bool found = false;
            bool read = true;
            if (kept) {
                // The table's text as kept: its array alone.
                found = true;
                bool stopped = false;
                read = scan.elements(true, eachRow, &stopped) || stopped;
            } else {
                read = scan.take('{');
            }
            while (read && !found) {
                QByteArray raw;
                scan.skipSpace();
                read = scan.string(&raw) && scan.take(':');
                if (!read) break;
                if (memberKey(raw) == key) {
                    scan.skipSpace();
                    if (scan.peek() != '[') {
                        read = scan.value(nullptr);
                    } else {
                        found = true;
                        bool stopped = false;
                        read = scan.elements(true, eachRow, &stopped);
                        if (stopped) read = true;
                        break;
                    }
                } else {
                    read = scan.value(nullptr);
                }
                if (!read) break;
                scan.skipSpace();
                const int next = scan.get();
                read = next == ',' || next == '}';
                if (next == '}') break; // no such member: no rows
            }
            if (!read && !stop.load())
                batch.error = feed->failure().isEmpty() ? damagedRow(index + 1, key) : feed->failure();
        } catch (const std::bad_alloc &) {
            // What was gathered goes; the writer stops at the refusal.
            batch.rows.clear();
            batch.rows.shrink_to_fit();
            batch.error = QLatin1String(kRestoreOutOfMemory);
            stop = true;
        }
        if (!batch.rows.empty() || !batch.error.isEmpty()) send();
        for (BoundedHandOff<Texts> &handOff : toPrepare)
            handOff.close();
    });
    const auto preparer = [&](std::size_t n) {
        Texts texts;
        while (toPrepare[n].take(&texts)) {
            Batch batch;
            try {
                batch.rows.reserve(texts.rows.size());
                batch.made.reserve(texts.rows.size());
                for (std::size_t i = 0; i < texts.rows.size() && !stop.load(); ++i) {
                    const QJsonDocument row = QJsonDocument::fromJson(texts.rows[i]);
                    if (!row.isObject()) {
                        batch.error = damagedRow(texts.firstIndex + qsizetype(i), key);
                        break;
                    }
                    batch.rows.push_back(row.object());
                    batch.made.push_back(prepare ? prepare(batch.rows.back()) : nullptr);
                }
            } catch (const std::bad_alloc &) {
                batch = Batch();
                batch.error = QLatin1String(kRestoreOutOfMemory);
            }
            if (batch.error.isEmpty()) batch.error = texts.error;
            prepared[n].put(std::move(batch));
        }
        prepared[n].close();
    };
    std::array<std::thread, kPreparers> preparers;
    for (std::size_t n = 0; n < kPreparers; ++n)
        preparers[n] = std::thread(preparer, n);
    // The rows written are let go of on a thread of their own: freeing a
    // batch's records and what was made of them took the writing thread as
    // long as a twentieth of a shop's restore.
    BoundedHandOff<Batch> written(kBatchesWaiting);
    std::thread letGo([&written] {
        Batch spent;
        while (written.take(&spent))
            spent = Batch(); // freed here, not under the hand-off's lock
    });
    bool ok = true;
    Batch batch;
    for (std::size_t taken = 0; prepared[taken % kPreparers].take(&batch); ++taken) {
        if (ok) {
            try {
                for (std::size_t i = 0; i < batch.rows.size(); ++i) {
                    if (!each(batch.rows[i], batch.made[i].get())) {
                        ok = false;
                        break;
                    }
                }
            } catch (const std::bad_alloc &) {
                // The threads beside are stopped and joined before the
                // refusal leaves: the caller's transaction then rolls back.
                if (error) *error = QLatin1String(kRestoreOutOfMemory);
                ok = false;
            }
            if (ok && !batch.error.isEmpty()) {
                if (error) *error = batch.error;
                ok = false;
            }
            if (!ok) stop = true;
        } // else taken still, so no thread waits on a stopped restore
        written.put(std::move(batch));
        batch = Batch();
    }
    written.close();
    reader.join();
    for (std::thread &t : preparers)
        t.join();
    letGo.join();
    return ok;
}

} // namespace solvanta::backup
