/*
 * Presents a fixed list of audit events as a flat, read-only table and narrows it by text and
 * severity. The model takes over the events when it is made and prepares one lower-cased search
 * string for each, at the same position. The filter sits on top as a proxy and reads those events
 * and strings straight from the model by source row, so it works with this model alone as its
 * source.
 */
#include "pages/reports/SecurityAuditModel.h"

#include <QColor>
#include <QFont>

namespace solvanta {

SecurityAuditModel::SecurityAuditModel(std::vector<SecurityAuditEvent> events, QObject *parent)
    : QAbstractTableModel(parent), m_events(std::move(events))
{
    // Built from m_events, since the parameter has already been moved from. Severity is left out
    // of the text because the filter compares it separately.
    m_search.reserve(m_events.size());
    for (const SecurityAuditEvent &e : m_events)
        m_search.push_back(
            (e.event_type + QLatin1Char(' ') + e.actor_name + QLatin1Char(' ') + e.summary + QLatin1Char(' ') + e.chain_hash)
                .toLower());
}

int SecurityAuditModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_events.size());
}

int SecurityAuditModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString SecurityAuditModel::timestampText(const SecurityAuditEvent &event)
{
    // Keeps date, time and seconds: "2024-05-01T13:45:09.123Z" becomes "2024-05-01 13:45:09". No
    // time zone conversion takes place.
    return event.created_at.left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}

QString SecurityAuditModel::severityColour(const QString &severity)
{
    if (severity == QLatin1String("critical")) return QStringLiteral("#DC2626");
    if (severity == QLatin1String("warning") || severity == QLatin1String("warn")) return QStringLiteral("#D97706");
    // Information events and unknown severities share this colour.
    return QStringLiteral("#059669");
}

QVariant SecurityAuditModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const SecurityAuditEvent &e = m_events[static_cast<size_t>(index.row())];
    const QString severity = e.severity.isEmpty() ? QStringLiteral("info") : e.severity;
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case Timestamp: return timestampText(e);
        case Severity: return severity.toUpper();
        case EventType: return e.event_type;
        case Actor: return e.actor_name;
        case Details: return e.summary;
        // The cell shows the first 12 characters of the hash; the tooltip carries it whole.
        case Seal: return role == Qt::ToolTipRole ? e.chain_hash : e.chain_hash.left(12) + QStringLiteral("…");
        default: return {};
        }
    }
    if (index.column() == Severity) {
        if (role == Qt::ForegroundRole) return QColor(severityColour(severity));
        if (role == Qt::FontRole) {
            QFont f;
            f.setWeight(QFont::Bold);
            return f;
        }
    }
    return {};
}

QVariant SecurityAuditModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The order must follow the Column enum, whose values index this array.
    static const char *const headers[] = {"Timestamp (UTC)", "Severity", "Event Type", "Actor", "Forensic Details",
                                          "SHA-256 Seal"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(headers[section]) : QVariant();
}

SecurityAuditFilter::SecurityAuditFilter(QObject *parent) : QSortFilterProxyModel(parent) {}

void SecurityAuditFilter::setFilter(const QString &search, const QString &severity)
{
    const QString s = search.trimmed().toLower();
    // An unchanged filter returns early, so typing a trailing space does not run all rows through
    // the filter again.
    if (s == m_search && severity == m_severity) return;
    m_search = s;
    m_severity = severity;
    invalidateFilter();
}

bool SecurityAuditFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // The cast is unchecked, so the source has to be a SecurityAuditModel.
    const auto *model = static_cast<const SecurityAuditModel *>(sourceModel());
    const SecurityAuditEvent &e = model->events()[static_cast<size_t>(sourceRow)];
    if (!m_severity.isEmpty() && e.severity != m_severity) return false;
    // The search is one unbroken piece of text, but it may span neighbouring fields: "login jane"
    // finds event type "login" by actor "Jane".
    return m_search.isEmpty() || model->searchText(sourceRow).contains(m_search);
}

} // namespace solvanta
