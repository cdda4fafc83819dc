#include "pages/documents/DocumentTextIndex.h"

#include <algorithm>
#include <cstring>

namespace solvanta {

QByteArray DocumentTextIndex::searchText(const DocumentArchiveText &text)
{
    QByteArray bytes = (text.party + QLatin1Char(' ') + text.notes).toLower().toUtf8();
    // One line per document: a match never runs into the next one.
    bytes.replace('\n', ' ');
    return bytes;
}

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

std::vector<QString> DocumentTextIndex::add(Part part, const std::function<bool(const QString &)> &skip)
{
    std::vector<QString> filed;
    filed.reserve(part.ids.size());
    const qsizetype base = m_text.size();
    m_text += part.text;
    for (std::size_t i = 0; i < part.ids.size(); ++i) {
        const QString &id = part.ids[i];
        const bool take = !(skip && skip(id));
        if (take) {
            const auto it = m_slotOf.find(id);
            if (it != m_slotOf.end()) {
                m_live[std::size_t(*it)] = 0;
                ++m_dead;
                *it = int(m_ids.size());
            } else {
                m_slotOf.insert(id, int(m_ids.size()));
            }
            filed.push_back(id);
        } else {
            ++m_dead;
        }
        m_ids.push_back(id);
        m_live.push_back(take ? 1 : 0);
        m_starts.push_back(base + part.starts[i + 1]);
    }
    if (m_dead > 4096 && m_dead > int(m_ids.size()) / 2) compact();
    return filed;
}

void DocumentTextIndex::reserve(int documents)
{
    if (documents <= 0) return;
    m_slotOf.reserve(documents);
    m_ids.reserve(std::size_t(documents));
    m_live.reserve(std::size_t(documents));
    m_starts.reserve(std::size_t(documents) + 1);
    // A party and a few words of notes each, as most documents carry.
    m_text.reserve(qsizetype(documents) * 32);
}

void DocumentTextIndex::remove(const QString &id)
{
    const auto it = m_slotOf.constFind(id);
    if (it == m_slotOf.cend()) return;
    m_live[std::size_t(*it)] = 0;
    ++m_dead;
    m_slotOf.erase(it);
}

void DocumentTextIndex::clear()
{
    m_text.clear();
    m_starts.assign(1, 0);
    m_ids.clear();
    m_live.clear();
    m_slotOf.clear();
    m_dead = 0;
    ++m_layout;
}

void DocumentTextIndex::compact()
{
    QByteArray text;
    std::vector<qsizetype> starts{0};
    std::vector<QString> ids;
    std::vector<char> live;
    text.reserve(m_text.size());
    m_slotOf.clear();
    for (std::size_t i = 0; i < m_ids.size(); ++i) {
        if (!m_live[i]) continue;
        text.append(m_text.constData() + m_starts[i], m_starts[i + 1] - m_starts[i]);
        m_slotOf.insert(m_ids[i], int(ids.size()));
        ids.push_back(std::move(m_ids[i]));
        live.push_back(1);
        starts.push_back(text.size());
    }
    m_text = std::move(text);
    m_starts = std::move(starts);
    m_ids = std::move(ids);
    m_live = std::move(live);
    m_dead = 0;
    ++m_layout;
}

bool DocumentTextIndex::matches(const QString &id, const QByteArray &needle) const
{
    const auto it = m_slotOf.constFind(id);
    if (it == m_slotOf.cend()) return false;
    const std::size_t slot = std::size_t(*it);
    const qsizetype from = m_starts[slot];
    return memmem(m_text.constData() + from, std::size_t(m_starts[slot + 1] - from), needle.constData(),
                  std::size_t(needle.size())) != nullptr;
}

void DocumentTextIndex::forEachHit(const QByteArray &needle, const std::function<void(const QString &id)> &hit) const
{
    forEachHitSlot(needle, [this, &hit](int slot) { hit(m_ids[std::size_t(slot)]); });
}

} // namespace solvanta
