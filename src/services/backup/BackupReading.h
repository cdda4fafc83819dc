// Reading a backup document as a stream: the length-prefixed zlib stream
// inflated a piece at a time, and its JSON text walked member by member and
// row by row, so a restore never holds the whole text, nor all of its rows.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

#include <zlib.h>

namespace solvanta::backup {

inline constexpr char kNotABusinessDocument[] =
    "The backup holds no business data (its content is not a JSON object).";
inline constexpr char kRestoreOutOfMemory[] =
    "Restoring this backup needs more memory than this computer has free; nothing was restored.";

// The most text one row of a table (or one member that is no table) may
// take in a document: far above any record this program writes, a product's
// photo included. A restore holds a few copies of the row it writes, so a
// document past this is refused before it is read further.
inline constexpr qsizetype kMaxRowBytes = qsizetype(64) * 1024 * 1024;
inline constexpr char kRowTooLarge[] =
    "The backup cannot be restored: row %1 of its \"%2\" is larger than 64 MB, more than any record of this "
    "program holds. Nothing was restored.";
inline constexpr char kMemberTooLarge[] = "The backup cannot be restored: its \"%1\" is larger than 64 MB, "
                                          "more than any record of this program holds. "
                                          "Nothing was restored.";

// The text of a document, a piece at a time, in order.
class TextFeed {
public:
    virtual ~TextFeed() = default;
    // The next piece in *data and *size; false at the end or on a failure,
    // which failure() then tells.
    virtual bool next(const char **data, qsizetype *size) = 0;
    virtual QString failure() const { return QString(); }
};

// One text already in memory, as a single piece.
class MemoryFeed : public TextFeed {
public:
    explicit MemoryFeed(const QByteArray &text) : m_text(text) {}
    bool next(const char **data, qsizetype *size) override;

private:
    QByteArray m_text;
    bool m_given = false;
};

// The plaintext of a container (the 4-byte big-endian length, then the zlib
// stream) inflated piece by piece. It holds to the length the container
// declares: never past kMaxDocumentBytes, refused as damaged the moment the
// stream would give a byte more, or when it ends short of it.
class InflateFeed : public TextFeed {
public:
    explicit InflateFeed(const QByteArray &plain);
    ~InflateFeed() override;
    InflateFeed(const InflateFeed &) = delete;
    InflateFeed &operator=(const InflateFeed &) = delete;

    bool next(const char **data, qsizetype *size) override;
    QString failure() const override { return m_failure; }
    // True once the whole stream was read and gave exactly what it declares.
    bool whole() const { return m_whole; }

private:
    QByteArray m_plain;
    QByteArray m_piece;
    z_stream m_stream{};
    quint32 m_declared = 0;
    bool m_started = false;
    bool m_ended = false;
    bool m_whole = false;
    QString m_failure;
};

// Walks JSON text from a feed, checking its form as it goes; what it skips
// is never stored, what it is asked to keep is copied out.
class JsonScanner {
public:
    explicit JsonScanner(TextFeed &feed) : m_feed(feed) {}

    // The next character without taking it; -1 at the end of the text.
    int peek() { return fill() ? int(static_cast<unsigned char>(m_data[m_pos])) : -1; }
    int get() { return fill() ? int(static_cast<unsigned char>(m_data[m_pos++])) : -1; }
    void skipSpace()
    {
        // Compact text has no blanks: most calls end here.
        if (m_pos < m_size && !blank(m_data[m_pos])) return;
        skipBlanks();
    }
    bool take(char c);
    // One value (any kind), its text appended to *kept when given. False
    // when the text is not JSON there.
    bool value(QByteArray *kept = nullptr);
    // A string's text as written (escapes left as they are), without its quotes.
    bool string(QByteArray *raw);
    // The elements of the array that starts here, each handed to `each`
    // with its text (kept only when `keep`) and its first character; false
    // when the text is not JSON, or `each` said stop (then *stopped is set).
    bool elements(bool keep, const std::function<bool(const QByteArray &text, char first)> &each,
                  bool *stopped = nullptr);
    // True when the feed failed (rather than the text being malformed).
    bool feedFailed() const { return m_feedFailed; }
    // Values read by value() from outside, and each element of elements(),
    // longer than this many bytes are no JSON here: reading stops at the
    // piece that passes it, and overLimit() says so. 0: no bound.
    void setValueBound(qsizetype bytes) { m_bound = bytes; }
    bool boundedValue(QByteArray *kept = nullptr);
    bool overLimit() const { return m_overLimit; }

private:
    // True while a character is at hand; the next piece is taken only once
    // the one held is read through (refill()).
    bool fill() { return m_pos < m_size || refill(); }
    bool refill();
    static bool blank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
    void skipBlanks();
    bool literal(const char *word);
    bool number();
    void keepFrom(QByteArray *kept);
    void stopKeeping();

    TextFeed &m_feed;
    const char *m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_pos = 0;
    bool m_ended = false;
    bool m_feedFailed = false;
    int m_depth = 0;
    QByteArray *m_kept = nullptr;
    qsizetype m_keptFrom = 0;
    // Bytes of the pieces before the current one; where the bounded value began.
    qint64 m_base = 0;
    qint64 m_valueFrom = -1;
    qsizetype m_bound = 0;
    bool m_overLimit = false;
};

// A member's key as text (the raw text of its string, escapes read).
QString memberKey(const QByteArray &raw);

// What is made of a row beside the writing, on the threads that read the
// rows, and handed to the writer with it.
class RowWork {
public:
    virtual ~RowWork() = default;
};
using PrepareRow = std::function<std::unique_ptr<RowWork>(const QJsonObject &row)>;
using TakeRow = std::function<bool(const QJsonObject &row, RowWork *made)>;

// A backup opened for a restore. Its document stays compressed as it was
// sealed; on opening, the text is read through once (its form checked, every
// member but the documents kept as text), and the documents, most of a shop,
// are read again from the compressed form as the restore writes them.
class OpenedBackup {
public:
    // The first member of the document with this key, as kept; undefined
    // when the document has none. Not for "documents".
    QJsonValue value(const QString &key) const;
    bool has(const QString &key) const { return m_members.contains(key) || (key == m_streamedKey && m_streamed); }
    // Each row of an array member in file order, with what `prepare` made
    // of it (null without one). False with *error when a row cannot be
    // read, or `each` said stop (error then left empty). The rows are
    // parsed and prepared on threads beside the caller's, several at once:
    // `prepare` must be safe to run on any thread; `each` runs on the
    // caller's.
    bool rows(const QString &key, const TakeRow &each, QString *error, const PrepareRow &prepare = {}) const;
    // What is known of the members' form: kind 'a' array, 's' string, 'o'
    // other; for arrays the 1-based index of the first row that is not an
    // object (0 when every one is).
    struct Form {
        char kind = 0;
        qsizetype firstNonRecord = 0;
        qsizetype rows = 0; // of an array
    };
    Form form(const QString &key) const { return m_forms.value(key); }

    // Reads the plaintext of a container through once; false with the
    // message (kInflateFailed, kDocumentTooLarge, kNotABusinessDocument).
    bool read(QByteArray plain, QString *error);

private:
    bool readText(QByteArray plain, QString *error);
    // The rows of `key` from the text kept of it, or (null) the documents
    // from the compressed form.
    bool streamRows(const QString &key, const QByteArray *kept, const TakeRow &each, QString *error,
                    const PrepareRow &prepare) const;

    QByteArray m_plain;
    QHash<QString, QByteArray> m_members;
    QHash<QString, Form> m_forms;
    QString m_streamedKey = QStringLiteral("documents");
    bool m_streamed = false;
};

} // namespace solvanta::backup
