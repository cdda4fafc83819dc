// The painted action buttons of the inventory table's rows: restock, label,
// edit and remove. Nothing is a widget per row; the delegate takes the mouse.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QPushButton;

namespace solvanta {

class RowActionsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Action { LabelAction, EditAction, RemoveAction, RestockAction, ActionCount };

    explicit RowActionsDelegate(QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where a button of a cell is drawn.
    static QRect buttonRect(const QRect &cell, int action);
    bool enabled(const QModelIndex &index, int action) const;
    // Restock follows the stock right, not the catalogue's.
    void setRestockEnabled(bool enabled) { m_restockEnabled = enabled; }

signals:
    void clicked(const QModelIndex &index, int action);

private:
    int actionAt(const QRect &cell, const QPoint &pos) const;
    QPointer<QPushButton> m_template;
    QPersistentModelIndex m_pressed;
    int m_pressedAction = -1;
    bool m_restockEnabled = false;
};

} // namespace solvanta
