#include "uikit/CellPainting.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QWidget>

namespace solvanta {

namespace {
// Reads a cell's roles into its style option as the view's own delegate
// does (font, colours, background, check state, icon).
class CellOptionReader final : public QStyledItemDelegate {
public:
    void read(QStyleOptionViewItem *option, const QModelIndex &index) const { initStyleOption(option, index); }
};
} // namespace

void paintCellWithoutText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                          unsigned leaveOut)
{
    static const CellOptionReader *const reader = new CellOptionReader;
    QStyleOptionViewItem cell = option;
    reader->read(&cell, index);
    cell.text.clear();
    if (leaveOut & LeaveOutIcon) cell.icon = QIcon();
    if (leaveOut & LeaveOutCheckBox) cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
}

} // namespace solvanta
