// The row buttons of a desk's action column, painted rather than made one
// widget per row (a family can hold thousands of records). Each button is
// drawn as a hidden real button of its object name, so the theme's
// "PrimaryBtn" and "AccentBtn" rules reach it; a view-only desk draws them
// disabled and refuses their clicks.
#pragma once

#include "desks/engine/DeskSpec.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <vector>

class QPushButton;

namespace solvanta {

class DeskActionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `writable` is asked at every paint and click.
    DeskActionDelegate(const DeskSpec &spec, QWidget *view, std::function<bool()> writable);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the button of `action` is drawn in a cell; empty when the row
    // does not offer it.
    QRect buttonRect(const QRect &cell, const QModelIndex &index, int action) const;
    // A button's tool tip shows where the pointer rests on it.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // The tool tip of the button at `at` in a cell; empty over none or one without.
    QString toolTipAt(const QRect &cell, const QModelIndex &index, const QPoint &at) const;

signals:
    void actionClicked(int visibleRow, int action);
    // A click on a button the operator may not use.
    void refused();

private:
    void paintDonePill(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                       const QColor &colour) const;
    int actionAt(const QRect &cell, const QModelIndex &index, const QPoint &at) const;
    // A pill of `text` from `left`, in `colour` over `wash`, with `glyph` before it (0: none).
    void drawPill(QPainter *painter, const QStyleOptionViewItem &option, int left, const QString &text,
                  const QColor &colour, const QColor &wash, int glyph) const;
    int pillLeft(const QRect &cell, const QModelIndex &index) const;

    const DeskSpec &m_spec;
    std::function<bool()> m_writable;
    std::vector<QPointer<QPushButton>> m_templates;
    QPersistentModelIndex m_pressedIndex;
    int m_pressedAction = -1;
};

} // namespace solvanta
