#include "pages/pos/CatalogueDelegates.h"

#include "pages/pos/CatalogueModel.h"
#include "uikit/CellPainting.h"
#include "uikit/Glyphs.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>

namespace solvanta {

namespace {

constexpr int kButtonHeight = 30;
// As narrow as the button's caption lets it be: on a laptop the product's
// name needs the width.
constexpr int kButtonMinWidth = 60;
constexpr int kMarginLeft = 6;
constexpr int kMarginRight = 8;

QFont pillFont()
{
    QFont font(uiFontFamily());
    font.setPixelSize(11);
    font.setWeight(QFont::ExtraBold);
    return font;
}

} // namespace

void StockPillDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    // The row's background and selection, without the text.
    paintCellWithoutText(painter, option, index);

    const bool low = index.data(CatalogueModel::LowStockRole).toBool();
    const QColor text(low ? "#DC2626" : "#059669");
    const QColor fill = low ? QColor(239, 68, 68, 36) : QColor(16, 185, 129, 36);
    QColor border = text;
    border.setAlpha(95);
    const QString label = index.data(Qt::DisplayRole).toString();
    const QFont font = pillFont();
    const int width = QFontMetrics(font).horizontalAdvance(label) + 8 + 21;
    const QRectF pill(option.rect.left() + 8, option.rect.center().y() - 12, width, 24);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter->fillPath(path, fill);
    painter->setPen(QPen(border, 1));
    painter->drawPath(path);
    painter->setFont(font);
    painter->setPen(text);
    painter->drawText(pill, Qt::AlignCenter, label);
    painter->restore();
}

QSize StockPillDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width =
        QFontMetrics(pillFont()).horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 8 + 21;
    return QSize(width + 16, std::max(option.rect.height(), 28));
}

AddButtonDelegate::AddButtonDelegate(QWidget *view) : QStyledItemDelegate(view)
{
    // A hidden real button: the painted ones are drawn as it, so they follow
    // the style sheet rules for "TableActionBtn" in both themes.
    m_template = new QPushButton(view);
    m_template->setObjectName(QStringLiteral("TableActionBtn"));
    m_template->setFixedHeight(kButtonHeight);
    m_template->setMinimumWidth(kButtonMinWidth);
    m_template->hide();
    m_template->installEventFilter(this);
}

QSize AddButtonDelegate::buttonSize(bool options) const
{
    if (!m_template) return QSize(kButtonMinWidth, kButtonHeight);
    // Measured once for each label: a table laying out thousands of rows
    // asks for every one of them, and the answer is the same until the style is.
    QSize &size = m_sizes[options ? 1 : 0];
    if (!size.isValid()) {
        m_template->setText(options ? QStringLiteral(" Options") : QStringLiteral(" Add"));
        m_template->setIcon(glyphIcon(options ? 0xF5FD : 0xF067, QColor("#4F46E5"), 11));
        m_template->ensurePolished();
        size = QSize(std::max(kButtonMinWidth, m_template->sizeHint().width()), kButtonHeight);
    }
    return size;
}

bool AddButtonDelegate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_template) return QStyledItemDelegate::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Polish:
        m_sizes[0] = m_sizes[1] = QSize();
        break;
    default:
        break;
    }
    return false;
}

QRect AddButtonDelegate::buttonRect(const QRect &cell, const QModelIndex &index) const
{
    const QSize size = buttonSize(index.data(CatalogueModel::HasVariantsRole).toBool());
    const int left = std::max(cell.left() + kMarginLeft, cell.right() - kMarginRight - size.width() + 1);
    return QRect(left, cell.center().y() - size.height() / 2, size.width(), size.height());
}

void AddButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    paintCellWithoutText(painter, option, index, LeaveOutIcon);
    if (!m_template) return;

    const bool options = index.data(CatalogueModel::HasVariantsRole).toBool();
    const bool enabled = index.data(CatalogueModel::CanAddRole).toBool();
    QStyleOptionButton button;
    button.initFrom(m_template);
    button.rect = buttonRect(option.rect, index);
    button.text = options ? QStringLiteral(" Options") : QStringLiteral(" Add");
    button.icon = glyphIcon(options ? 0xF5FD : 0xF067, QColor("#4F46E5"), 11);
    button.iconSize = QSize(11, 11);
    button.state = QStyle::State_Raised;
    if (enabled) button.state |= QStyle::State_Enabled;
    if (enabled && m_pressed == index) button.state |= QStyle::State_Sunken;
    button.palette = option.palette;
    m_template->style()->drawControl(QStyle::CE_PushButton, &button, painter, m_template);
}

QSize AddButtonDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QSize size = buttonSize(index.data(CatalogueModel::HasVariantsRole).toBool());
    return QSize(size.width() + kMarginLeft + kMarginRight, size.height() + 8);
}

bool AddButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const bool enabled = index.data(CatalogueModel::CanAddRole).toBool();
    if (event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            buttonRect(option.rect, index).contains(mouse->position().toPoint())) {
            m_pressed = enabled ? QPersistentModelIndex(index) : QPersistentModelIndex();
            // The button takes the press: no selection, no double-click add.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        // A second click soon after the first is a click of its own: a
        // cashier at a queue clicks Add as fast as the items come. The view
        // hands the release after a double click to no one, so this click
        // counts now.
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            buttonRect(option.rect, index).contains(mouse->position().toPoint())) {
            m_pressed = QPersistentModelIndex();
            if (enabled) emit clicked(index);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const bool wasPressed = m_pressed.isValid() && m_pressed == index;
        m_pressed = QPersistentModelIndex();
        if (mouse->button() == Qt::LeftButton &&
            buttonRect(option.rect, index).contains(mouse->position().toPoint())) {
            if (wasPressed && enabled) emit clicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace solvanta
