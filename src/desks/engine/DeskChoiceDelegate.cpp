/*
 * Shows a column of fixed choices as painted combo boxes and swaps in a live QComboBox while one
 * cell is edited. A left release inside the box makes editorEvent ask the view to edit, and the
 * view then calls createEditor, setEditorData and updateEditorGeometry. A pick is committed
 * through setModelData before the editor closes. Painting, hit testing and editor placement share
 * comboRect, so the three must keep using it to stay aligned.
 */
#include "desks/engine/DeskChoiceDelegate.h"

#include "desks/engine/DeskTableModel.h"
#include "uikit/CellPainting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QTimer>

#include <algorithm>

namespace solvanta {

namespace {
constexpr int kHeight = 30;
constexpr int kMargin = 4;
} // namespace

// The column is held by reference, so the spec that owns it must outlive the delegate. The view
// becomes the parent, and editorEvent later casts that parent back to open the editor.
DeskChoiceDelegate::DeskChoiceDelegate(const DeskColumn &column, QWidget *view,
                                       std::function<bool()> writable)
    : QStyledItemDelegate(view), m_column(column), m_writable(std::move(writable))
{
}

QRect DeskChoiceDelegate::comboRect(const QRect &cell) const
{
    // At most 30 high, less in a short row. In a 38 high cell with its top at 0, the centre is 18,
    // so the box starts at 18 - 15 + 1 = 4 and leaves 4 pixels above and below.
    const int height = std::min(kHeight, cell.height() - 2 * kMargin);
    return QRect(cell.left() + kMargin, cell.center().y() - height / 2 + 1, cell.width() - 2 * kMargin,
                 height);
}

void DeskChoiceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // The cell's background and selection, then the drop-down in the text's place.
    paintCellWithoutText(painter, option, index);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();

    // An empty m_writable counts as writable; the row's own lock still applies.
    const bool enabled =
        (!m_writable || m_writable()) && !index.data(DeskTableModel::ChoiceLockedRole).toBool();
    QStyleOptionComboBox combo;
    combo.initFrom(widget);
    combo.rect = comboRect(option.rect);
    combo.currentText = index.data(Qt::DisplayRole).toString();
    combo.editable = false;
    combo.frame = true;
    // Assignment drops the state flags initFrom took from the view, so the view's own focus or
    // hover does not show on each box.
    combo.state = QStyle::State_Raised;
    if (enabled) {
        combo.state |= QStyle::State_Enabled;
    } else {
        combo.state &= ~QStyle::State_Enabled;
        combo.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    painter->save();
    // The theme draws a disabled box much like an enabled one: faded, it reads as fixed.
    if (!enabled) painter->setOpacity(0.5);
    style->drawComplexControl(QStyle::CC_ComboBox, &combo, painter, widget);
    style->drawControl(QStyle::CE_ComboBoxLabel, &combo, painter, widget);
    painter->restore();
}

QSize DeskChoiceDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    int widest = 0;
    for (const QString &caption : m_column.choiceCaptions)
        widest = std::max(widest, option.fontMetrics.horizontalAdvance(caption));
    // The caption, the arrow and the frame's padding.
    size.setWidth(std::max(size.width(), widest + 64 + 2 * kMargin));
    size.setHeight(std::max(size.height(), kHeight + 2 * kMargin));
    return size;
}

QWidget *DeskChoiceDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("DeskRowChoice"));
    for (int i = 0; i < m_column.choiceValues.size(); ++i)
        combo->addItem(m_column.choiceCaptions.value(i), m_column.choiceValues[i]);
    // One pick is the whole edit: it is handed on and the box goes.
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
        auto *self = const_cast<DeskChoiceDelegate *>(this);
        emit self->commitData(combo);
        emit self->closeEditor(combo, QAbstractItemDelegate::NoHint);
    });
    // The view places and shows the editor after this method returns, so the popup waits for the
    // event loop. With the combo as context, the call is dropped if the combo is destroyed first.
    QTimer::singleShot(0, combo, [combo] {
        if (combo->isVisible()) combo->showPopup();
    });
    return combo;
}

void DeskChoiceDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo) return;
    // A value the list does not hold leaves the first one current.
    const int at = combo->findData(index.data(Qt::EditRole).toString());
    combo->setCurrentIndex(at >= 0 ? at : 0);
}

void DeskChoiceDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    // Stores the choice's value, not the caption shown.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        model->setData(index, combo->currentData(), Qt::EditRole);
}

void DeskChoiceDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    editor->setGeometry(comboRect(option.rect));
}

bool DeskChoiceDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                     const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            comboRect(option.rect).contains(mouse->position().toPoint())) {
            // The lock is tested before write access: a locked row swallows the click silently,
            // even on a view-only desk, while an unlocked one there emits refused().
            if (index.data(DeskTableModel::ChoiceLockedRole).toBool()) return true;
            if (m_writable && !m_writable()) {
                emit refused();
                return true;
            }
            // The desk's table has no edit triggers, so this explicit call opens the editor.
            if (auto *view = qobject_cast<QAbstractItemView *>(parent())) view->edit(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace solvanta
