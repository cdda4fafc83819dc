// A drop-down in a desk's row (a job's status), painted as a combo box like
// the row buttons beside it; a click opens one real combo box over the cell
// for the choice, and closes it once one is picked. A locked row, or a
// view-only desk, draws it greyed out and takes no click.
#pragma once

#include "desks/engine/DeskSpec.h"

#include <QStyledItemDelegate>

#include <functional>

namespace solvanta {

class DeskChoiceDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `writable` is asked at every paint and click.
    DeskChoiceDelegate(const DeskColumn &column, QWidget *view, std::function<bool()> writable);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the drop-down is drawn in a cell.
    QRect comboRect(const QRect &cell) const;

signals:
    // A click on a drop-down the operator may not use.
    void refused();

private:
    const DeskColumn &m_column;
    std::function<bool()> m_writable;
};

} // namespace solvanta
