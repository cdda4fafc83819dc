// The loaded security audit events as a table, and the search and severity
// filter over them.
#pragma once

#include "vault/SecurityAudit.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <vector>

namespace solvanta {

class SecurityAuditModel : public QAbstractTableModel {
public:
    enum Column { Timestamp = 0, Severity, EventType, Actor, Details, Seal, ColumnCount };

    explicit SecurityAuditModel(std::vector<SecurityAuditEvent> events, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<SecurityAuditEvent> &events() const { return m_events; }
    // The lower-cased text the search looks in, one per event.
    const QString &searchText(int row) const { return m_search[static_cast<size_t>(row)]; }

    static QString timestampText(const SecurityAuditEvent &event);
    static QString severityColour(const QString &severity);

private:
    std::vector<SecurityAuditEvent> m_events;
    std::vector<QString> m_search;
};

class SecurityAuditFilter : public QSortFilterProxyModel {
public:
    explicit SecurityAuditFilter(QObject *parent = nullptr);
    // Trimmed and lower-cased search text; exact severity value (empty: all).
    void setFilter(const QString &search, const QString &severity);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_search;
    QString m_severity;
};

} // namespace solvanta
