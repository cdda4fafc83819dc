#pragma once

#include <QFrame>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class QAbstractItemView;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QTableView;
class QTableWidget;
class QVBoxLayout;

class QPushButton;
class QScrollArea;

namespace solvanta {

// The one floating notice per window: success or warning, fades out by itself
// (a warning after a time that grows with its length, never while the pointer
// rests on it). Its texts wrap. A warning inside a dialog is also written in
// the dialog, under the field the operator was in, until the dialog's next
// success.
void showToast(QWidget *anchor, const QString &title, const QString &message, bool warning);
// How long a toast stays fully shown, in milliseconds.
int toastDisplayMilliseconds(const QString &title, const QString &message, bool warning);
// Names a button the dialog's main action after it was built (a button box
// makes its own), so the style sheet's "PrimaryBtn" rule reaches it.
void markPrimary(QPushButton *button);

void styleDataTable(QAbstractItemView *view, int rowHeight);
QWidget *createPageHeader(const QString &title, const QString &subtitle, int codePoint, const QString &accent,
                          QWidget *parent, QHBoxLayout **actionsLayout = nullptr);
// Lays out a framed panel as a row led by a 42 px icon badge and returns the
// text column beside it, which takes the spare width; `row` receives the row
// for anything that follows the text.
QVBoxLayout *createBadgeRow(QFrame *panel, int codePoint, const QString &accent, QHBoxLayout **row = nullptr);
QFrame *createInfoPanel(const QString &title, const QString &body, const QString &howItWorks, int codePoint,
                        const QString &accent, QWidget *parent);

class KpiCardFrame;
KpiCardFrame *createKpiCard(const QString &eyebrow, const QString &caption, int codePoint, const QString &accent,
                            QLabel **valueLabel, QWidget *parent, std::function<void()> onClick = {});

QWidget *fitButtonRow(QWidget *container);
// A frameless, transparent area that shows `content` at the full width and
// scrolls it up and down where the room is lower than its fields need.
QScrollArea *scrollWhenShort(QWidget *content, QWidget *parent);
void attachTableLiveFilter(QLineEdit *search, QTableWidget *table);
void applyTableLiveFilter(QLineEdit *search, QTableWidget *table);

QImage imageFromBase64(const QString &text);
QIcon productImageIcon(const QString &imageText, int size, const QString &accent);
QString imageToBase64Thumbnail(const QImage &image);
bool isFormInputWidget(const QObject *object);

class KpiCardFrame : public QFrame {
    Q_OBJECT
public:
    explicit KpiCardFrame(std::function<void()> onClick, QWidget *parent = nullptr);

    // On a short or narrow page the card keeps its eyebrow and value in
    // tighter margins; its badge, caption and "Details" hint give way (the
    // tool tip and the pointing cursor still say it opens a breakdown).
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend KpiCardFrame *createKpiCard(const QString &, const QString &, int, const QString &, QLabel **, QWidget *,
                                       std::function<void()>);
    std::function<void()> m_onClick;
    bool m_pressed = false;
    bool m_compact = false;
    QLabel *m_caption = nullptr;
    QLabel *m_detailsHint = nullptr;
    QLabel *m_badge = nullptr;
};

// Lets multi-line cells grow their rows and keeps cell editors inside the cell.
// A table fitting its columns to their contents asks the size of the same
// cells again on every layout pass: each cell's size is kept until its model
// reports a change (any data, rows, columns, layout or reset), or the view's
// font, style or icon size changes.
class TableCellWidgetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

protected:
    // The cell's size worked out afresh (what sizeHint keeps).
    QSize measuredSize(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    // Forgets every kept size.
    void forgetSizes() const;
    // Follows `model`'s changes from now on (and no other model's).
    void watchModel(const QAbstractItemModel *model) const;

    mutable QPointer<const QAbstractItemModel> m_sizedModel;
    mutable std::vector<QMetaObject::Connection> m_modelWatches;
    mutable QHash<quint64, QSize> m_sizes; // by row << 32 | column
    // What the kept sizes were measured with.
    mutable QFont m_sizedFont;
    mutable const QStyle *m_sizedStyle = nullptr;
    mutable QSize m_sizedDecoration;
};

} // namespace solvanta
