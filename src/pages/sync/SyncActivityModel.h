// The page's table of recent outbox entries: what changed, how, whether it
// has reached the cloud yet, and when.
#pragma once

#include "vault/SyncOutbox.h"

#include <QAbstractTableModel>

#include <vector>

namespace solvanta {

class SyncActivityModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Item, Action, Status, Time, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void setEntries(std::vector<SyncOutboxEntry> entries);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString itemText(const QString &entityType);
    static QString actionText(const QString &operation);

private:
    std::vector<SyncOutboxEntry> m_entries;
};

} // namespace solvanta
