// The painted parts of the staff page's tables: row buttons with a glyph and
// a label, and status pills. Nothing is a widget per row; the models say what
// each cell shows through the roles below.
#pragma once

#include <QFont>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QPushButton;

namespace solvanta {

namespace staff_role {
// A cell's buttons: a QVariantList of QVariantMap {"text", "glyph" (int),
// "color" (text), "enabled" (bool)}.
inline constexpr int Buttons = Qt::UserRole + 40;
// A pill's background colour (text); the pill's text colour is the
// foreground role and its glyph the "PillGlyph" role (0 for none).
inline constexpr int PillBackground = Qt::UserRole + 41;
inline constexpr int PillGlyph = Qt::UserRole + 42;
} // namespace staff_role

class StaffRowButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StaffRowButtonsDelegate(QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // Where button `button` of a cell is drawn; an empty rectangle when the
    // cell has no such button.
    QRect buttonRect(const QRect &cell, const QModelIndex &index, int button) const;

signals:
    void clicked(const QModelIndex &index, int button);

private:
    // A button's width in `font`: its padding, glyph and caption.
    int buttonWidth(const QFont &font, const QVariantMap &button) const;
    mutable QHash<QString, int> m_captionWidths; // by caption, in m_captionFont
    mutable QFont m_captionFont;
    int buttonAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const;
    QPointer<QPushButton> m_template;
    QPersistentModelIndex m_pressed;
    int m_pressedButton = -1;
};

class StaffPillDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace solvanta
