// What the documents list searches in the sealed party and notes of the
// documents: their lowered texts by document id, in one buffer, so that a
// search is one pass of memmem that answers the ids it found. Parts are
// built off the GUI thread (a pure function of the opened texts) and filed
// on it; a later text of a document replaces the earlier one.
#pragma once

#include "records/DocumentArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace solvanta {

class DocumentTextIndex {
public:
    // The texts of some documents, ready to be filed.
    struct Part {
        std::vector<QString> ids;
        QByteArray text;                // each document's text ended by '\n'
        std::vector<qsizetype> starts; // where each one begins (one more: the end)
    };
    // Safe on any thread.
    static Part build(const std::vector<DocumentArchiveText> &texts);
    // What is searched of one document: party and notes, lowered, as UTF-8.
    static QByteArray searchText(const DocumentArchiveText &text);

    // Files a part; ids for which `skip` holds are passed over. Returns the
    // ids filed.
    std::vector<QString> add(Part part, const std::function<bool(const QString &)> &skip = {});
    // Forgets a document's text (its document changed or left).
    void remove(const QString &id);
    void clear();

    bool contains(const QString &id) const { return m_slotOf.contains(id); }
    // Whether the document's text holds `needle` (lowered UTF-8).
    bool matches(const QString &id, const QByteArray &needle) const;
    // Every document whose text holds `needle`, once each, in filing order.
    void forEachHit(const QByteArray &needle, const std::function<void(const QString &id)> &hit) const;
    int size() const { return int(m_slotOf.size()); }

private:
    void compact();

    QByteArray m_text;
    std::vector<qsizetype> m_starts{0}; // slot i spans [m_starts[i], m_starts[i + 1])
    std::vector<QString> m_ids;         // the slot's document
    std::vector<char> m_live;           // whether the slot is its document's current text
    QHash<QString, int> m_slotOf;
    int m_dead = 0;
};

} // namespace solvanta
