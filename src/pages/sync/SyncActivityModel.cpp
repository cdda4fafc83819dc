/*
 * Turns the entries of the sync outbox into a flat table that a Qt view can show. setEntries swaps
 * in a whole new list, after which the view asks for the counts, headings and cells again. data
 * finds the entry by row and has the stored type and operation put into words by itemText and
 * actionText.
 */
#include "pages/sync/SyncActivityModel.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>

namespace solvanta {

void SyncActivityModel::setEntries(std::vector<SyncOutboxEntry> entries)
{
    // The swap has to lie between the two reset calls, which make views drop indexes into the old
    // rows.
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

int SyncActivityModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_entries.size());
}

int SyncActivityModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString SyncActivityModel::itemText(const QString &entityType)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("document"), QStringLiteral("Sale / Invoice")},
        {QStringLiteral("inventory_item"), QStringLiteral("Product")},
        {QStringLiteral("inventory_category"), QStringLiteral("Product Category")},
        {QStringLiteral("customer"), QStringLiteral("Customer")},
        {QStringLiteral("staff_member"), QStringLiteral("Team Member")},
        {QStringLiteral("department"), QStringLiteral("Department")},
        {QStringLiteral("position"), QStringLiteral("Role")},
        {QStringLiteral("attendance"), QStringLiteral("Shift Clock-In / Out")},
        {QStringLiteral("z_report"), QStringLiteral("Fiscal Z-Report Closure")},
        {QStringLiteral("role"), QStringLiteral("Security Role")},
        {QStringLiteral("task"), QStringLiteral("Team Task")},
        {QStringLiteral("payroll"), QStringLiteral("Salary Payment")},
    };
    // A type that is not in the table still gets a readable name.
    return names.value(entityType, QStringLiteral("Workspace Record"));
}

QString SyncActivityModel::actionText(const QString &operation)
{
    // The comparison is exact, so an unknown operation, or "Create" with a capital, reads "Saved".
    if (operation == QLatin1String("create")) return QStringLiteral("Created");
    if (operation == QLatin1String("upsert")) return QStringLiteral("Updated");
    if (operation == QLatin1String("delete")) return QStringLiteral("Removed");
    return QStringLiteral("Saved");
}

QVariant SyncActivityModel::data(const QModelIndex &index, int role) const
{
    // An index kept from a longer list is turned away here, before at() would throw.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SyncOutboxEntry &entry = m_entries.at(size_t(index.row()));
    // Any other status counts as waiting, in both the text and the colour.
    const bool synced = entry.status == QLatin1String("synced");
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Item:
            return itemText(entry.entity_type);
        case Action:
            return actionText(entry.operation);
        case Status:
            return synced ? QStringLiteral("Synced") : QStringLiteral("Waiting for internet");
        case Time: {
            // At two hours ahead of UTC, 22:30Z shows as 00:30 of the next day. Text that cannot
            // be parsed leaves the cell empty.
            const QDateTime at = QDateTime::fromString(entry.created_at, Qt::ISODateWithMs);
            return at.isValid() ? at.toLocalTime().toString(QStringLiteral("dd MMM, HH:mm")) : QString();
        }
        default:
            return {};
        }
    }
    if (role == Qt::FontRole && index.column() == Item) {
        QFont font;
        font.setWeight(QFont::DemiBold);
        return font;
    }
    if (role == Qt::ForegroundRole && index.column() == Status)
        return QBrush(QColor(synced ? QStringLiteral("#059669") : QStringLiteral("#D97706")));
    return {};
}

QVariant SyncActivityModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The titles must follow the order of the columns used in data; a section beyond them gives an
    // empty title.
    static const QStringList titles = {QStringLiteral("Item"), QStringLiteral("Action"),
                                       QStringLiteral("Sync Status"), QStringLiteral("Time")};
    return titles.value(section);
}

} // namespace solvanta
