// The painted parts of the accounting tables: pills (type, status, terms)
// and the row buttons ("Pay", edit, delete, "Statement", "+ Bill"). Nothing
// is a widget per row; the button delegate takes the mouse.
#pragma once

#include <QColor>
#include <QPointer>
#include <QStyledItemDelegate>

#include <vector>

class QPushButton;

namespace solvanta {

class AccountingPillDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The width a cell needs to show a pill of `label` whole.
    static int cellWidth(const QString &label, bool glyph);
};

struct RowButtonLook {
    int action = 0;
    QString label;     // may be empty: an icon-only button
    int glyph = 0;
    QColor color;
    QString tooltip;
    bool danger = false; // drawn as the "DangerBtn" style
};

class AccountingRowButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    AccountingRowButtonsDelegate(std::vector<RowButtonLook> looks, QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the button of `action` is drawn in the cell of `index`; empty
    // when the row has no such button.
    QRect buttonRect(const QRect &cell, const QModelIndex &index, int action) const;
    // The width every row's buttons fit in.
    int fullWidth() const;

signals:
    void clicked(const QModelIndex &index, int action);

private:
    const RowButtonLook *look(int action) const;
    int buttonWidth(const RowButtonLook &look) const;
    int actionAt(const QRect &cell, const QModelIndex &index, const QPoint &pos) const;

    std::vector<RowButtonLook> m_looks;
    QPointer<QPushButton> m_template;
    QPointer<QPushButton> m_dangerTemplate;
    QPersistentModelIndex m_pressed;
    int m_pressedAction = -1;
};

} // namespace solvanta
