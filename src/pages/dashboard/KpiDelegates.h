// The painted cells of the overview's tables and the breakdown dialog: a
// status pill, and a row of action buttons. Nothing is a widget per row; the
// delegate takes the mouse and reports which button of which row was clicked.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVector>

class QPushButton;

namespace solvanta {

// Roles a model gives the painted cells.
namespace kpi_role {
inline constexpr int kPillText = Qt::UserRole + 40;  // QColor
inline constexpr int kPillBack = Qt::UserRole + 41;  // QColor
inline constexpr int kPillGlyph = Qt::UserRole + 42; // int code point, 0 for none
inline constexpr int kButtonsEnabled = Qt::UserRole + 43; // int bit mask of the enabled buttons
} // namespace kpi_role

class PillDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class ButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    struct Look {
        QString text;
        int glyph = 0;
        QString color;
    };
    ButtonsDelegate(QWidget *view, QVector<Look> looks, int height = 30);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where button `action` of a cell is drawn.
    QRect buttonRect(const QRect &cell, int action) const;

signals:
    void clicked(int row, int action);

private:
    int actionAt(const QRect &cell, const QPoint &pos) const;
    static bool enabled(const QModelIndex &index, int action);
    int width(int action) const;

    QPointer<QPushButton> m_template;
    QVector<Look> m_looks;
    int m_height = 30;
    QPersistentModelIndex m_pressed;
    int m_pressedAction = -1;
};

} // namespace solvanta
