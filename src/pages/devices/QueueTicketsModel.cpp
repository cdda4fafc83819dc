/*
 * Feeds the service queue to a table view as one row per ticket and draws a push button inside
 * cells instead of creating a widget for each row. The model holds a copy of the ticket list plus
 * one flag for the operator's right to complete, and it answers the view and the delegate through
 * roles. The delegate asks a boolean role whether a cell has a button, paints it, and turns a
 * press and release on it into a clicked signal. Painting, size and hit test share one rectangle,
 * so what is drawn is what reacts.
 */
#include "pages/devices/QueueTicketsModel.h"

#include <QApplication>
#include <QColor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace solvanta {

namespace {

// A called ticket counts as being served, so both states get the same blue. The match is on the
// lower-case stored words.
bool isServing(const QString &status)
{
    return status == QLatin1String("calling") || status == QLatin1String("serving");
}

} // namespace

void QueueTicketsModel::setTickets(std::vector<ServiceQueueTicket> tickets, bool canComplete)
{
    // A poll of an unchanged queue keeps the view as it is (selection,
    // scroll position), and thousands of rows are not laid out again.
    if (canComplete == m_canComplete && tickets == m_tickets) return;
    // Both members change between the begin and end calls, so the view never sees new rows with
    // the old permission. The reset also invalidates persistent indexes, including a press the
    // delegate is holding.
    beginResetModel();
    m_tickets = std::move(tickets);
    m_canComplete = canComplete;
    endResetModel();
}

int QueueTicketsModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_tickets.size());
}

int QueueTicketsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QueueTicketsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_tickets.size())) return {};
    const ServiceQueueTicket &t = m_tickets[size_t(index.row())];
    if (role == TicketIdRole) return t.id;
    // True in the action column alone, so a delegate set on the whole view would still draw no
    // button elsewhere.
    if (role == CanCompleteRole)
        return index.column() == ActionColumn && m_canComplete && t.status != QLatin1String("completed");
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case TicketColumn: return t.ticket_number;
        case DepartmentColumn: return t.department;
        case CustomerColumn: return t.customer_name.isEmpty() ? QStringLiteral("Walk-in") : t.customer_name;
        case ServicePointColumn: return t.service_point.isEmpty() ? QStringLiteral("—") : t.service_point;
        case StatusColumn: return t.status.toUpper();
        default: return {};
        }
    }
    if (role == Qt::ForegroundRole && index.column() == StatusColumn) {
        if (isServing(t.status)) return QColor(QStringLiteral("#2563EB"));
        if (t.status == QLatin1String("completed")) return QColor(QStringLiteral("#059669"));
    }
    return {};
}

QVariant QueueTicketsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // The titles stand in the order of the Column enum; a new column needs its title at the same
    // position.
    static const char *const headers[] = {"TICKET #", "DEPARTMENT", "CUSTOMER", "SERVICE POINT", "STATUS", "ACTIONS"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(headers[section]) : QVariant();
}

RowButtonDelegate::RowButtonDelegate(const QString &text, int enabledRole, QObject *parent)
    : QStyledItemDelegate(parent), m_text(text), m_role(enabledRole)
{
}

QRect RowButtonDelegate::buttonRect(const QRect &cell) const
{
    // The width depends on the text and not on the cell. In a cell 42 px high the button is 30 px
    // high and starts 5 px down; a cell 30 px high gives a button of 22 px.
    const int width = QFontMetrics(QApplication::font()).horizontalAdvance(m_text) + 28;
    const int height = qMin(30, cell.height() - 8);
    return QRect(cell.left() + 6, cell.center().y() - height / 2, width, height);
}

void RowButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The base class goes first, so the selection and background lie under the button.
    QStyledItemDelegate::paint(painter, option, index);
    if (!index.data(m_role).toBool()) return;
    QStyleOptionButton button;
    button.rect = buttonRect(option.rect);
    button.text = m_text;
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    if (m_pressed == index) button.state |= QStyle::State_Sunken;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &button, painter, widget);
}

QSize RowButtonDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // 12 px leaves the 6 px left inset of buttonRect and as much on the right; the cell passed in
    // does not affect the width.
    size.setWidth(qMax(size.width(), buttonRect(QRect(0, 0, 200, 40)).width() + 12));
    return size;
}

bool RowButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (!index.data(m_role).toBool()) return QStyledItemDelegate::editorEvent(event, model, option, index);
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool inside = buttonRect(option.rect).contains(mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress) {
            // Held as a persistent index, the press follows its row if rows move and becomes
            // invalid on a model reset, so a refresh between press and release cancels the click.
            m_pressed = inside ? QPersistentModelIndex(index) : QPersistentModelIndex();
            return inside;
        }
        const bool fire = inside && m_pressed == index;
        // Cleared before the signal, because a slot may reset the model, and cleared too when the
        // release lands outside the button.
        m_pressed = QPersistentModelIndex();
        if (fire) emit clicked(index);
        return fire;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace solvanta
