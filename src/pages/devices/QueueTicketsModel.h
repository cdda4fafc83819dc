// The service queue as the devices page lists it: one row per ticket, the
// status coloured, and a painted "Complete" button in the last column for an
// operator with Full Access, so thousands of tickets cost no widgets.
#pragma once

#include "services/lan/LanRecords.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <vector>

namespace solvanta {

class QueueTicketsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TicketColumn, DepartmentColumn, CustomerColumn, ServicePointColumn, StatusColumn, ActionColumn, ColumnCount };
    // Whether a row offers "Complete" (Full Access and not yet completed).
    static constexpr int CanCompleteRole = Qt::UserRole + 1;
    static constexpr int TicketIdRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    void setTickets(std::vector<ServiceQueueTicket> tickets, bool canComplete);
    const std::vector<ServiceQueueTicket> &tickets() const { return m_tickets; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<ServiceQueueTicket> m_tickets;
    bool m_canComplete = false;
};

// Paints one push button in a cell whose CanCompleteRole is true and reports its click.
class RowButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    RowButtonDelegate(const QString &text, int enabledRole, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    QRect buttonRect(const QRect &cell) const;

signals:
    void clicked(const QModelIndex &index);

private:
    QString m_text;
    int m_role;
    QPersistentModelIndex m_pressed;
};

} // namespace solvanta
