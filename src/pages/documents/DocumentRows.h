// The documents list's own rows, held compactly: a shop keeps hundreds of
// thousands of documents and the list holds every one of them, so a row is
// a few fixed numbers, its texts read back from what the search keeps of
// it, not a structure of strings each on the heap. A row keeps its key (the
// order it was added in) for as long as the list holds it; where it shows is
// kept apart, so a new document at the top moves no other row's key.
#pragma once

#include "records/DocumentArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

#include <cstring>

#include <vector>

namespace solvanta {

// Texts (document ids) kept once each in one buffer, found again by their
// text through an open-addressed table of their numbers.
class IdPool {
public:
    // The number of `id`, added when it is new.
    int intern(QStringView id);
    // Its number, or -1 when it was never added.
    int find(QStringView id) const;
    QString at(int number) const;
    int size() const { return int(m_ends.size()); }
    void reserve(int ids);
    void clear();

private:
    int findBytes(const QByteArray &utf8, quint32 hash) const;
    void rehash(std::size_t buckets);
    static quint32 hashOf(const char *bytes, qsizetype length);

    QByteArray m_bytes;
    std::vector<quint32> m_ends;   // id i spans [m_ends[i - 1] (0 for the first), m_ends[i])
    std::vector<qint32> m_buckets; // -1: empty; a power of two long, at most half full
};

// Rows are keyed by their document's number in an id pool they share with
// the search index (so a hit of the index names its row without a lookup);
// a number whose document is not listed holds no row.
//
// Each row also keeps its hay: what the search looks in of its plain
// columns, lowered, as UTF-8 (a substring of the text is a substring of its
// bytes): number, kind, the kind's title and amount joined by blanks. The
// hays are one buffer, so that a search is one pass of memmem. A kind of the
// kind table is written there as a two-byte mark that no search text holds
// (see hayOf), not as its words, which a search finds through the mark; and a
// row's number is read back from its hay, kept apart only when it is written
// in neither lower nor upper case or is too long for the row to say.
class DocumentRows {
public:
    explicit DocumentRows(IdPool &ids) : m_ids(ids) {}

    // What the search looks in of a document's plain columns; safe on any
    // thread.
    static QByteArray hayOf(const DocumentArchiveEntry &entry);

    // Adds a document with its hay (hayOf of the same entry); one held
    // already is replaced. Returns its key.
    int add(const DocumentArchiveEntry &entry, const QByteArray &hay);
    // The key of a listed document, or -1.
    int keyOf(QStringView id) const;
    bool holds(int key) const
    {
        return key >= 0 && std::size_t(key) < m_rows.size() && (m_rows[std::size_t(key)].flags & Listed);
    }
    // One more than the highest key.
    int size() const { return int(m_rows.size()); }
    void reserve(int rows);
    // Forgets every row (the pool keeps the ids: its owner clears it).
    void clear();

    DocumentArchiveEntry entry(int key) const;
    QString id(int key) const { return m_ids.at(key); }
    QString createdAt(int key) const { return stamp(key, Created); }
    // Whether two rows were created at the same moment, written alike.
    bool sameCreated(int a, int b) const;
    // Kind (its index in the kind table, or the table's size for any other
    // kind), "Paid / Finalized" and void, for the filters.
    int kind(int key) const { return m_looks[m_rows[std::size_t(key)].look].kind; }
    bool paidLike(int key) const { return m_looks[m_rows[std::size_t(key)].look].flags & PaidLike; }
    bool isVoid(int key) const { return m_looks[m_rows[std::size_t(key)].look].flags & Void; }

    // A search text made ready for the hays: what is looked for in them as
    // it is, and the kinds whose words alone hold it.
    struct HaySearch {
        std::vector<QByteArray> patterns;
        quint64 kinds = 0; // bit k: kind k of the table
    };
    // `needle`: the search text lowered, as UTF-8.
    static HaySearch haySearch(const QByteArray &needle);
    // Whether the row's hay holds the search.
    bool hayHolds(int key, const HaySearch &search) const;
    // Every listed row whose hay holds the search (a row may come more than once).
    template <class F> void forEachHayHit(const HaySearch &search, F &&hit) const;

private:
    enum Text { Number, Created, Updated };
    enum Flag : quint8 {
        Listed = 1,
        SignedFiscally = 2,
        // How the number reads back from the hay: as it is there, in upper
        // case, or from the row's own texts.
        NumberUpper = 4,
        NumberOwn = 8,
    };
    // A time stamp in the program's own form ("2026-12-01T21:37:05.000Z",
    // or without the milliseconds) is kept as its moment; any other text as
    // it is, among the row's own texts. Its form takes two bits of the flags.
    enum Stamp : quint8 { AsText, WithMs, WithoutMs };
    static constexpr int kCreatedShift = 4, kUpdatedShift = 6;
    // Thirty-two bytes: a moment takes six (ms since the epoch, UTC,
    // thousands of years either way), and the balance due is most often none
    // or what is left of the total after what was paid.
    enum Balance : quint8 { NoBalance, TotalLessPaid, OwnBalance };
    struct Row {
        double grandTotal = 0, amountPaid = 0;
        quint16 look = 0;                 // kind, status and currency, in m_looks
        unsigned char moments[2][6] = {}; // created, updated
        quint8 numberLength : 6 = 0;      // bytes of the number at the start of the hay
        quint8 balance : 2 = NoBalance;   // OwnBalance: in m_balances
        quint8 flags = 0;
    };
    static qint64 moment(const Row &row, int which);
    // False when the moment does not fit.
    static bool setMoment(Row &row, int which, qint64 ms);
    // A kind, status and currency as rows carry them together, held once.
    struct Look {
        QString docType, status, currency;
        quint8 kind = 0;
        quint8 flags = 0; // PaidLike, Void
    };
    enum LookFlag : quint8 { PaidLike = 1, Void = 2 };
    static Stamp stampForm(const Row &row, Text which)
    {
        return Stamp((row.flags >> (which == Created ? kCreatedShift : kUpdatedShift)) & 3);
    }
    void fill(int key, Row &row, const DocumentArchiveEntry &entry, const QByteArray &hay);
    void fileHay(int key, const QByteArray &hay);
    void packHays();
    QByteArrayView hay(int key) const;
    QString number(int key) const;
    QString stamp(int key, Text which) const;
    // The row's own texts (number, then the stamps kept as text, each
    // after its length), from where they begin.
    QString ownText(int key, Text which) const;
    quint16 lookOf(const DocumentArchiveEntry &entry);
    quint16 wordOf(const QString &text);

    IdPool &m_ids;
    std::vector<Row> m_rows;     // by key
    std::vector<Look> m_looks;
    // A look by the numbers of its three texts (each numbered once seen).
    QHash<QString, quint16> m_wordOf;
    QHash<quint64, quint16> m_lookOf;
    // Texts of rows that cannot read them from their hay or their moment,
    // and where each row's begin (by key; filled once any row has some).
    QByteArray m_own;
    std::vector<quint32> m_ownAt;
    std::vector<double> m_balances; // by key, filled once any row has a balance of its own
    // The hays, each ended by '\n', in the order filed (a changed row's new
    // hay goes at the end and its old one is passed over).
    QByteArray m_haystack;
    std::vector<quint32> m_hayStart{0}; // where each hay begins (one more: the end)
    std::vector<int> m_hayKey;          // the row of each hay (-1: replaced since)
    std::vector<int> m_hayOfKey;        // the current hay of each row (-1: none)
    int m_deadHays = 0;
};

template <class F> void DocumentRows::forEachHayHit(const HaySearch &search, F &&hit) const
{
    const char *base = m_haystack.constData();
    const std::size_t length = std::size_t(m_haystack.size());
    const std::size_t hays = m_hayKey.size();
    for (const QByteArray &pattern : search.patterns) {
        // Hits come in filing order: the hay is found by walking on, not
        // searched; each hit skips to the next hay.
        std::size_t at = 0;
        std::size_t h = 0;
        while (at < length && h < hays) {
            const void *found = memmem(base + at, length - at, pattern.constData(), std::size_t(pattern.size()));
            if (!found) break;
            const qsizetype offset = static_cast<const char *>(found) - base;
            while (h + 1 < m_hayStart.size() && m_hayStart[h + 1] <= offset)
                ++h;
            if (h >= hays) break;
            if (m_hayKey[h] >= 0) hit(m_hayKey[h]);
            ++h;
            at = std::size_t(m_hayStart[h]);
        }
    }
    if (search.kinds)
        for (std::size_t key = 0; key < m_rows.size(); ++key) {
            const Row &row = m_rows[key];
            const int k = m_looks[row.look].kind;
            if ((row.flags & Listed) && k < 64 && (search.kinds >> k & 1)) hit(int(key));
        }
}

} // namespace solvanta
