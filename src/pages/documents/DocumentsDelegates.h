// Painted cells of the documents archive: the kind and status pills, and the
// row's action buttons, which differ by kind, status and the operator's
// rights. Nothing is a widget per row; the delegate takes the mouse.
#pragma once

#include "uikit/SharedWidgets.h"

#include <QPointer>
#include <QStyledItemDelegate>

class QFontMetrics;

class QPushButton;

namespace solvanta {

class DocumentPillDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// The Party / Date cell: a party name too long for the column gives way,
// the date after it stays whole.
class DocumentPartyDelegate : public TableCellWidgetDelegate {
    Q_OBJECT
public:
    using TableCellWidgetDelegate::TableCellWidgetDelegate;
    // The text shown for `text` ("party  ·  date") in `width` pixels.
    static QString shownText(const QString &text, const QFontMetrics &metrics, int width);
    // The width the cell of `option` leaves its text.
    static int textRoom(const QStyleOptionViewItem &option);
    // Measured on every ask: the text shown depends on the room the cell has.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return measuredSize(option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The Amount cell: a part-paid document's " (Bal: …)" goes under its total
// when the column has no room for both on one line.
class DocumentAmountDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text as drawn in `width` pixels: on one line, or broken before the balance.
    static QString shownText(const QString &text, const QFontMetrics &metrics, int width);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // As narrow as the text can be drawn whole: its widest line once broken.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class DocumentActionsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DocumentActionsDelegate(QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the button of an action is drawn in a cell (empty when the row
    // has no such button).
    QRect buttonRect(const QRect &cell, const QModelIndex &index, int action) const;
    // The widest row of buttons any row can have.
    int widestRow() const;
    static QString buttonText(int action);
    static QString tooltip(int action);

signals:
    void clicked(const QModelIndex &index, int action);

private:
    int buttonWidth(int action) const;
    int actionAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const;
    static bool enabled(const QModelIndex &index, int action);
    QPointer<QPushButton> m_plain;
    QPointer<QPushButton> m_primary;
    QPersistentModelIndex m_pressed;
    int m_pressedAction = -1;
};

} // namespace solvanta
