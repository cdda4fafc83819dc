// Painted cells of the customers page's tables: a status pill and a row of
// buttons. Nothing is a widget per row; the button delegate takes the mouse.
// Both read what to draw from the roles below, which the models fill.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

class QPushButton;

namespace solvanta {

namespace customer_roles {
enum Role {
    PillTextColorRole = Qt::UserRole + 40, // QString colour of a pill's text
    PillFillRole,                          // QString colour of its fill
    PillGlyphRole,                         // int glyph drawn before the text
    ButtonsRole,                           // QVariantList of RowButton::toVariant()
    RecordRole,                            // int: position of the row's record in the model
};
}

// One painted button of a row.
struct RowButton {
    QString id;   // what the click reports
    QString text; // empty: an icon-only square button
    int glyph = 0;
    QString color; // glyph colour
    QString tooltip;
    bool enabled = true;

    QVariant toVariant() const;
    static RowButton fromVariant(const QVariant &v);
};

class CustomerPillDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ButtonRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `view` hosts the hidden button the painted ones take their style from.
    ButtonRowDelegate(QWidget *view, int buttonHeight, int marginLeft);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where each button of a cell is drawn, in order.
    QList<QRect> buttonRects(const QRect &cell, const QModelIndex &index) const;
    static QList<RowButton> buttonsOf(const QModelIndex &index);

signals:
    void clicked(const QModelIndex &index, const QString &buttonId);

private:
    int buttonAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const;
    QPointer<QPushButton> m_template;
    int m_height = 30;
    int m_marginLeft = 6;
    QPersistentModelIndex m_pressed;
    int m_pressedButton = -1;
};

// A tick box drawn in the middle of its cell; a click anywhere in the cell,
// or the space bar, flips it when the model lets the cell be changed.
class CenteredCheckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

} // namespace solvanta
