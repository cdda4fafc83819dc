#include "desks/engine/DeskProductNames.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "uikit/ComboFit.h"

#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QTimer>

#include <algorithm>
#include <iterator>

namespace solvanta {

DeskProductNames::DeskProductNames(VaultDatabase *vault, const QString &tenantId)
    : QAbstractListModel(vault), m_vault(vault), m_tenant(tenantId), m_followLater(new QTimer(this))
{
    // A change of the catalogue reaches a combo on show as soon as the
    // window is free, once for a burst of changes; with none on show the
    // list waits for the next desk to ask for it.
    m_followLater->setSingleShot(true);
    m_followLater->setInterval(0);
    connect(m_followLater, &QTimer::timeout, this, &DeskProductNames::follow);
    connect(vault, &VaultDatabase::dataChanged, this, [this] {
        if (m_shownIn > 0) m_followLater->start();
    });
}

DeskProductNames *DeskProductNames::of(VaultDatabase *vault, const QString &tenantId)
{
    DeskProductNames *names = nullptr;
    for (DeskProductNames *kept : vault->findChildren<DeskProductNames *>(QString(), Qt::FindDirectChildrenOnly))
        if (kept->m_tenant == tenantId) names = kept;
    if (!names) names = new DeskProductNames(vault, tenantId);
    names->follow();
    return names;
}

void DeskProductNames::showIn(QComboBox *combo)
{
    combo->setModel(this);
    ++m_shownIn;
    connect(combo, &QObject::destroyed, this, [this] { --m_shownIn; });
}

int DeskProductNames::widest(const QFont &font)
{
    const QString key = font.key();
    const auto kept = m_widest.constFind(key);
    if (kept != m_widest.constEnd()) return *kept;
    const int width = widestOf(
        QFontMetrics(font), int(m_entries.size()), [this](int i) -> const QString & { return m_entries[size_t(i)].name; },
        [](int) { return 0; });
    m_widest.insert(key, width);
    return width;
}

void DeskProductNames::follow()
{
    std::shared_ptr<const CatalogueSnapshot> copy;
    if (m_vault && m_vault->isOpen()) copy = m_vault->catalogueSnapshot(m_tenant);
    if (copy && copy == m_copy) return;
    std::vector<Entry> next;
    if (copy) {
        next.reserve(copy->rows.size());
        for (const CatalogueItem &item : copy->rows)
            if (item.is_active) next.push_back({item.name, item.id});
    }
    m_copy = std::move(copy);
    takeIn(std::move(next));
}

void DeskProductNames::takeIn(std::vector<Entry> next)
{
    // Most changes of the copy (a sale's stock, a price) leave every name as it was.
    const auto same = [](const Entry &a, const Entry &b) { return a.id == b.id && a.name == b.name; };
    if (next.size() == m_entries.size() && std::equal(next.begin(), next.end(), m_entries.begin(), same)) return;
    m_widest.clear();
    QHash<QString, const QString *> nameOf;
    nameOf.reserve(qsizetype(next.size()));
    for (const Entry &e : next)
        nameOf.insert(e.id, &e.name);
    std::vector<char> kept(m_entries.size(), 0);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const auto it = nameOf.constFind(m_entries[i].id);
        kept[i] = it != nameOf.constEnd() && **it == m_entries[i].name;
    }
    // The entries kept stand in `next` in the order they stand here (both
    // follow the copy's name order), else the list is laid out anew.
    std::size_t j = 0;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (!kept[i]) continue;
        while (j < next.size() && next[j].id != m_entries[i].id)
            ++j;
        if (j == next.size()) {
            beginResetModel();
            m_entries = std::move(next);
            endResetModel();
            return;
        }
        ++j;
    }
    // The entries gone, a run at a time from the end.
    for (std::size_t end = m_entries.size(); end > 0;) {
        if (kept[end - 1]) {
            --end;
            continue;
        }
        std::size_t first = end - 1;
        while (first > 0 && !kept[first - 1])
            --first;
        beginRemoveRows(QModelIndex(), int(first), int(end - 1));
        m_entries.erase(m_entries.begin() + qsizetype(first), m_entries.begin() + qsizetype(end));
        endRemoveRows();
        end = first;
    }
    // The entries new (or renamed) in their places, a run at a time.
    for (std::size_t at = 0; at < next.size();) {
        if (at < m_entries.size() && m_entries[at].id == next[at].id) {
            ++at;
            continue;
        }
        std::size_t end = at + 1;
        while (end < next.size() && !(at < m_entries.size() && next[end].id == m_entries[at].id))
            ++end;
        beginInsertRows(QModelIndex(), int(at), int(end - 1));
        m_entries.insert(m_entries.begin() + qsizetype(at), std::make_move_iterator(next.begin() + qsizetype(at)),
                         std::make_move_iterator(next.begin() + qsizetype(end)));
        endInsertRows();
        at = end;
    }
}

int DeskProductNames::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant DeskProductNames::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_entries.size())) return {};
    const Entry &entry = m_entries[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole) return entry.name;
    if (role == Qt::UserRole) return entry.id;
    return {};
}

} // namespace solvanta
