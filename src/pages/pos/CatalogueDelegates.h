// Painted cells of the till's catalogue: the stock pill and the Add /
// Options button. Nothing is a widget per row; the button reacts to the
// mouse through the delegate.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QPushButton;

namespace solvanta {

class StockPillDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class AddButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `view` hosts the hidden button the painted ones take their style from.
    explicit AddButtonDelegate(QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where the button of a cell is drawn.
    QRect buttonRect(const QRect &cell, const QModelIndex &index) const;

protected:
    // Forgets the measured buttons when the hidden one is styled again (a theme switch).
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void clicked(const QModelIndex &index);

private:
    QSize buttonSize(bool options) const;
    QPointer<QPushButton> m_template;
    // The button's size with " Add" and with " Options", once measured.
    mutable QSize m_sizes[2];
    QPersistentModelIndex m_pressed;
};

} // namespace solvanta
