/*
 * Keeps the lowered texts of many documents end to end in one buffer and finds which of them hold
 * a needle. Texts are first joined into a part, then add() appends the part and gives each text a
 * slot, and m_idSlot leads from a document's number to its current slot. Replacing or removing a
 * text only marks its slot dead; compact() later drops the dead ones and renumbers the rest.
 * Callers that remember slots must compare the layout counter, which rises on each renumbering and
 * clearing.
 */
#include "pages/documents/DocumentTextIndex.h"

#include <algorithm>
#include <cstring>

namespace solvanta {

// The space keeps the party's last word from running into the first word of the notes: "Acme" and
// "Net 30" give "acme net 30". Needles must be lowered the same way to match.
QByteArray DocumentTextIndex::searchText(const DocumentArchiveText &text)
{
    QByteArray bytes = (text.party + QLatin1Char(' ') + text.notes).toLower().toUtf8();
    // One line per document: a match never runs into the next one.
    bytes.replace('\n', ' ');
    return bytes;
}

// Starts has one entry more than ids. Texts of 5 and 3 bytes give 0, 6 and 10, the line ends
// counted.
DocumentTextIndex::Part DocumentTextIndex::build(const std::vector<DocumentArchiveText> &texts)
{
    Part part;
    part.ids.reserve(texts.size());
    part.starts.reserve(texts.size() + 1);
    part.starts.push_back(0);
    for (const DocumentArchiveText &t : texts) {
        part.ids.push_back(t.id);
        part.text += searchText(t);
        part.text += '\n';
        part.starts.push_back(part.text.size());
    }
    return part;
}

int DocumentTextIndex::slotOf(const QString &id) const
{
    // A shared pool may hold ids this index never filed.
    const int n = m_ids->find(id);
    return holdsNumber(n) ? m_idSlot[std::size_t(n)] : -1;
}

// The new slot must already be in m_live: only the slot it replaces is marked dead here.
void DocumentTextIndex::fileSlot(int id, int slot)
{
    if (std::size_t(id) >= m_idSlot.size()) m_idSlot.resize(std::size_t(id) + 1, -1);
    qint32 &current = m_idSlot[std::size_t(id)];
    if (current >= 0) {
        m_live[std::size_t(current)] = 0;
        ++m_dead;
    } else {
        ++m_liveCount;
    }
    current = slot;
}

std::vector<QString> DocumentTextIndex::add(Part part, const std::function<bool(const QString &)> &skip)
{
    std::vector<QString> filed;
    filed.reserve(part.ids.size());
    const qsizetype base = m_text.size();
    m_text += part.text;
    for (std::size_t i = 0; i < part.ids.size(); ++i) {
        const QString &id = part.ids[i];
        // The part's bytes were appended whole, so a skipped text still takes a slot, born dead,
        // to keep m_slotId and m_starts in step.
        const bool take = !(skip && skip(id));
        const int n = m_ids->intern(id);
        const int slot = int(m_slotId.size());
        m_slotId.push_back(n);
        m_live.push_back(take ? 1 : 0);
        // Shifts the part's ends to the whole buffer: with 100 bytes held, ends 6 and 10 become
        // 106 and 110.
        m_starts.push_back(quint32(base + part.starts[i + 1]));
        if (take) {
            fileSlot(n, slot);
            filed.push_back(id);
        } else {
            ++m_dead;
        }
    }
    // Packing copies the live text, so it waits until over 4096 slots and over half of all are
    // dead: 5001 of 10000 packs, 4000 of 4000 does not.
    if (m_dead > 4096 && m_dead > int(m_slotId.size()) / 2) compact();
    return filed;
}

void DocumentTextIndex::reserve(int documents)
{
    if (documents <= 0) return;
    m_ids->reserve(documents);
    m_idSlot.reserve(std::size_t(documents));
    m_slotId.reserve(std::size_t(documents));
    m_live.reserve(std::size_t(documents));
    m_starts.reserve(std::size_t(documents) + 1);
    // A party and a few words of notes each, as most documents carry.
    m_text.reserve(qsizetype(documents) * 32);
}

void DocumentTextIndex::remove(const QString &id)
{
    const int n = m_ids->find(id);
    if (!holdsNumber(n)) return;
    m_live[std::size_t(m_idSlot[std::size_t(n)])] = 0;
    m_idSlot[std::size_t(n)] = -1;
    ++m_dead;
    --m_liveCount;
}

void DocumentTextIndex::clear()
{
    m_text.clear();
    m_starts.assign(1, 0);
    if (m_ids == &m_ownIds) m_ownIds.clear();
    m_slotId.clear();
    m_idSlot.clear();
    m_live.clear();
    m_liveCount = 0;
    m_dead = 0;
    // Raised and never reset, so a caller holding old slot numbers notices.
    ++m_layout;
}

void DocumentTextIndex::compact()
{
    QByteArray text;
    std::vector<quint32> starts{0};
    std::vector<qint32> ids;
    std::vector<char> live;
    text.reserve(m_text.size());
    ids.reserve(std::size_t(m_liveCount));
    live.reserve(std::size_t(m_liveCount));
    starts.reserve(std::size_t(m_liveCount) + 1);
    for (std::size_t i = 0; i < m_slotId.size(); ++i) {
        if (!m_live[i]) continue;
        text.append(m_text.constData() + m_starts[i], m_starts[i + 1] - m_starts[i]);
        // Only slots move; id numbers stay. Dead slots need no update, as no document points to
        // them.
        m_idSlot[std::size_t(m_slotId[i])] = qint32(ids.size());
        ids.push_back(m_slotId[i]);
        live.push_back(1);
        starts.push_back(quint32(text.size()));
    }
    m_text = std::move(text);
    m_starts = std::move(starts);
    m_slotId = std::move(ids);
    m_live = std::move(live);
    m_dead = 0;
    ++m_layout;
}

bool DocumentTextIndex::matches(const QString &id, const QByteArray &needle) const
{
    return matchesNumber(m_ids->find(id), needle);
}

bool DocumentTextIndex::matchesNumber(int idNumber, const QByteArray &needle) const
{
    if (!holdsNumber(idNumber)) return false;
    const std::size_t slot = std::size_t(m_idSlot[std::size_t(idNumber)]);
    const qsizetype from = m_starts[slot];
    return memmem(m_text.constData() + from, std::size_t(m_starts[slot + 1] - from), needle.constData(),
                  std::size_t(needle.size())) != nullptr;
}

void DocumentTextIndex::forEachHit(const QByteArray &needle, const std::function<void(const QString &id)> &hit) const
{
    forEachHitSlot(needle, [this, &hit](int slot) { hit(idOfSlot(slot)); });
}

} // namespace solvanta
