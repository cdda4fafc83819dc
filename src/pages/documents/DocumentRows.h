// The documents list's own rows, held compactly: a shop keeps hundreds of
// thousands of documents and the list holds every one of them, so a row is
// a few fixed numbers and its texts packed into one buffer, not a structure
// of strings each on the heap. A row keeps its key (the order it was added
// in) for as long as the list holds it; where it shows is kept apart, so a
// new document at the top moves no other row's key.
#pragma once

#include "records/DocumentArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>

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
class DocumentRows {
public:
    explicit DocumentRows(IdPool &ids) : m_ids(ids) {}

    // Adds a document (one held already is replaced); returns its key.
    int add(const DocumentArchiveEntry &entry);
    // The key of a listed document, or -1.
    int keyOf(QStringView id) const;
    bool holds(int key) const { return key >= 0 && std::size_t(key) < m_rows.size() && m_rows[std::size_t(key)].listed; }
    // One more than the highest key.
    int size() const { return int(m_rows.size()); }
    void reserve(int rows);
    // Forgets every row (the pool keeps the ids: its owner clears it).
    void clear();

    DocumentArchiveEntry entry(int key) const;
    QString id(int key) const { return m_ids.at(key); }
    QString createdAt(int key) const { return stamp(m_rows[std::size_t(key)], Created); }
    // Whether two rows were created at the same moment, written alike.
    bool sameCreated(int a, int b) const;
    // Kind (its index in the kind table, or the table's size for any other
    // kind), "Paid / Finalized" and void, for the filters.
    int kind(int key) const { return m_rows[std::size_t(key)].kind; }
    bool paidLike(int key) const { return m_rows[std::size_t(key)].flags & PaidLike; }
    bool isVoid(int key) const { return m_rows[std::size_t(key)].flags & Void; }

private:
    enum Text { Number, Created, Updated, TextCount };
    enum Flag : quint8 { PaidLike = 1, Void = 2, SignedFiscally = 4 };
    // A time stamp in the program's own form ("2026-12-01T21:37:05.000Z",
    // or without the milliseconds) is kept as its moment; any other text as
    // it is, among the row's texts.
    enum Stamp : quint8 { AsText, WithMs, WithoutMs };
    struct Row {
        quint32 texts = 0; // where its texts begin in m_texts, one after another
        quint16 length[TextCount] = {};
        quint16 docType = 0, status = 0, currency = 0; // in m_words
        quint8 kind = 0;
        quint8 flags = 0;
        quint8 stampForm[2] = {AsText, AsText}; // created, updated
        bool listed = false;
        qint64 moment[2] = {0, 0}; // ms since the epoch, UTC
        double grandTotal = 0, amountPaid = 0, balanceDue = 0;
    };
    void fill(Row &row, const DocumentArchiveEntry &entry);
    QString stamp(const Row &row, Text which) const;
    quint16 word(const QString &text);

    IdPool &m_ids;
    std::vector<Row> m_rows;      // by key
    QByteArray m_texts;           // UTF-8
    std::vector<QString> m_words; // kinds, statuses and currencies, each held once
    QHash<QString, quint16> m_wordOf;
};

} // namespace solvanta
