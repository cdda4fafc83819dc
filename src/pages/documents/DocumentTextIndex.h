// What the documents list searches in the sealed party and notes of the
// documents: their lowered texts by document id, in one buffer, so that a
// search is one pass of memmem that answers the ids it found. Parts are
// built off the GUI thread (a pure function of the opened texts) and filed
// on it; a later text of a document replaces the earlier one.
#pragma once

#include "pages/documents/DocumentRows.h"
#include "records/DocumentArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstring>
#include <functional>
#include <vector>

namespace solvanta {

class DocumentTextIndex {
public:
    // With its own pool of document ids, or one its owner shares with others
    // (who then clear it themselves).
    DocumentTextIndex() = default;
    explicit DocumentTextIndex(IdPool &sharedIds) : m_ids(&sharedIds) {}
    DocumentTextIndex(const DocumentTextIndex &) = delete;
    DocumentTextIndex &operator=(const DocumentTextIndex &) = delete;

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
    // Room for this many documents' texts, so that filing the parts that
    // follow never rehashes nor moves what is held (a pause of the GUI).
    void reserve(int documents);
    // Forgets a document's text (its document changed or left).
    void remove(const QString &id);
    void clear();

    bool contains(const QString &id) const { return slotOf(id) >= 0; }
    // Whether the document's text holds `needle` (lowered UTF-8).
    bool matches(const QString &id, const QByteArray &needle) const;
    bool matchesNumber(int idNumber, const QByteArray &needle) const;
    // Whether the document numbered so has a current text.
    bool holdsNumber(int idNumber) const
    {
        return idNumber >= 0 && std::size_t(idNumber) < m_idSlot.size() && m_idSlot[std::size_t(idNumber)] >= 0;
    }
    // Every document whose text holds `needle`, once each, in filing order.
    void forEachHit(const QByteArray &needle, const std::function<void(const QString &id)> &hit) const;
    int size() const { return m_liveCount; }

    // The slots texts are filed in, for a caller that maps them to its own
    // rows once instead of looking up every hit's id: a slot keeps its
    // number until the layout changes (the buffer packed again or cleared).
    int slotCount() const { return int(m_slotId.size()); }
    // Every id ever filed has a number that it keeps until clear(), whatever
    // the slots do: a caller keeps what it knows of a document by it.
    int idCount() const { return m_ids->size(); }
    int idNumberOf(const QString &id) const { return m_ids->find(id); }
    QString idOfNumber(int number) const { return m_ids->at(number); }
    int idNumberOfSlot(int slot) const { return m_slotId[std::size_t(slot)]; }
    int slotOf(const QString &id) const;
    QString idOfSlot(int slot) const { return m_ids->at(m_slotId[std::size_t(slot)]); }
    bool slotLive(int slot) const { return m_live[std::size_t(slot)] != 0; }
    quint64 layout() const { return m_layout; }
    // Every current slot whose text holds `needle`, in slot order.
    template <class F> void forEachHitSlot(const QByteArray &needle, F &&hit) const;

private:
    void compact();

    // Takes `slot` as the current text of the document numbered `id`.
    void fileSlot(int id, int slot);

    QByteArray m_text;
    std::vector<quint32> m_starts{0}; // slot i spans [m_starts[i], m_starts[i + 1])
    // The documents' ids, each held once; a slot names its document by number.
    IdPool m_ownIds;
    IdPool *m_ids = &m_ownIds;
    std::vector<qint32> m_slotId;  // the slot's document
    std::vector<qint32> m_idSlot;  // the document's current slot, -1 when none
    std::vector<char> m_live;      // whether the slot is its document's current text
    int m_liveCount = 0;
    int m_dead = 0;
    quint64 m_layout = 0;
};

template <class F> void DocumentTextIndex::forEachHitSlot(const QByteArray &needle, F &&hit) const
{
    if (needle.isEmpty()) return;
    const char *base = m_text.constData();
    const std::size_t length = std::size_t(m_text.size());
    std::size_t at = 0;
    std::size_t slot = 0;
    // Hits come in slot order: the slot is found by walking on, not searched.
    while (at < length && slot < m_slotId.size()) {
        const void *found = memmem(base + at, length - at, needle.constData(), std::size_t(needle.size()));
        if (!found) break;
        const qsizetype offset = static_cast<const char *>(found) - base;
        while (slot + 1 < m_starts.size() && m_starts[slot + 1] <= offset)
            ++slot;
        if (slot >= m_slotId.size()) break;
        if (m_live[slot]) hit(int(slot));
        ++slot;
        at = std::size_t(m_starts[slot]);
    }
}

} // namespace solvanta
