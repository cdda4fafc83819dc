/*
 * Builds and styles the widgets that pages share, and turns pictures into base64 text and back.
 * styleDataTable gives a view a delegate that answers size requests from a cache, filled by
 * measuredSize and emptied when the model, font, style or icon size changes. createKpiCard fills a
 * card's private label pointers, which setCompact later uses to hide parts of it.
 * attachTableLiveFilter only wires signals to applyTableLiveFilter, which does the hiding of rows.
 * Widgets made here belong to the Qt parent passed in, so callers do not delete them.
 */
#include "uikit/SharedWidgets.h"

#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// The data tables' cells, where in a right-to-left window a text of no
// right-to-left letters (a date and time, an amount, an untranslated name)
// keeps its own order: each of its lines is isolated left to right (U+2066
// … U+2069), so "29/12/2026 14:05" is not shown as "14:05 29/12/2026".
// Where the text stands in its cell follows the window. A text in a
// right-to-left script (a customer's Arabic name) is drawn shaped in any
// window.
class OrderedTextCellDelegate : public TableCellWidgetDelegate {
public:
    using TableCellWidgetDelegate::TableCellWidgetDelegate;

protected:
    // Called through the virtual table both when a cell is painted and from measuredSize, so a
    // font chosen here counts in the cell's size as well as in its drawing.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it fills in the text and the cell's own font, which
        // the lines below read and change.
        TableCellWidgetDelegate::initStyleOption(option, index);
        if (option->text.isEmpty()) return;
        if (holdsRightToLeft(option->text)) {
            // Applies whatever the window's direction is. The return leaves such text without
            // isolating marks, since its natural order is the wanted one.
            option->font = rightToLeftFont(option->font);
            return;
        }
        if (option->direction != Qt::RightToLeft) return;
        option->text = QChar(0x2066) + option->text + QChar(0x2069);
        option->text.replace(QLatin1Char('\n'), QStringLiteral("\u2069\n\u2066"));
    }
};

} // namespace

// Works for any item view: the settings on QAbstractItemView apply to all of them, while the grid,
// word wrap and header settings need the QTableView cast to succeed. rowHeight is the least height
// of a row, not a fixed one.
void styleDataTable(QAbstractItemView *view, int rowHeight)
{
    if (!view)
        return;
    auto *table = qobject_cast<QTableView *>(view);
    if (table)
        table->setShowGrid(false);
    view->setAlternatingRowColors(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setFocusPolicy(Qt::NoFocus);
    if (table)
        table->setWordWrap(true);
    view->setTextElideMode(Qt::ElideRight);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A view does not take ownership of its delegate, so the view is passed as parent to have it
    // deleted. One delegate for each view also keeps the size cache to that view's model.
    view->setItemDelegate(new OrderedTextCellDelegate(view));
    if (!table)
        return;
    QHeaderView *vertical = table->verticalHeader();
    vertical->setVisible(false);
    // The floor under ResizeToContents below: with rowHeight 44, a row whose cells ask for 34 is
    // 44 high, and one whose cells ask for 54 grows to 54.
    vertical->setMinimumSectionSize(rowHeight);
    vertical->setDefaultSectionSize(rowHeight);
    vertical->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView *horizontal = table->horizontalHeader();
    horizontal->setHighlightSections(false);
    horizontal->setMinimumSectionSize(96);
    horizontal->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Equal least and greatest heights are what fitHeaderToHeadings reads as the one-line height.
    // It keeps the 40 and goes above it only while a visible heading has two lines.
    horizontal->setFixedHeight(40);
    horizontal->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Drops all sizes rather than those of the changed cells, because the keys are bare positions:
// after a row is inserted at 0, each kept size would belong to the row above its cell. It is
// const, over mutable fields, since sizeHint is const.
void TableCellWidgetDelegate::forgetSizes() const
{
    m_sizes.clear();
}

// Moves the cache to another model: the old connections go first, then the sizes, then the new
// model is noted and followed. A null model leaves the cache empty with nothing watched.
void TableCellWidgetDelegate::watchModel(const QAbstractItemModel *model) const
{
    // Disconnecting by stored handle needs no pointer to the old model, which may already be
    // destroyed; a handle whose connection has ended is simply refused.
    for (const QMetaObject::Connection &c : m_modelWatches)
        QObject::disconnect(c);
    m_modelWatches.clear();
    forgetSizes();
    // Held in a QPointer, which turns null when the model dies. A new model created at the same
    // address is therefore still seen as a different one by sizeHint.
    m_sizedModel = model;
    if (!model)
        return;
    // The signals' arguments are ignored, as any change empties the whole cache. With the delegate
    // as context object, the connections end when it is destroyed.
    const auto forget = [this]() { forgetSizes(); };
    using M = QAbstractItemModel;
    m_modelWatches = {
        connect(model, &M::dataChanged, this, forget),
        connect(model, &M::layoutChanged, this, forget),
        connect(model, &M::modelReset, this, forget),
        connect(model, &M::rowsInserted, this, forget),
        connect(model, &M::rowsRemoved, this, forget),
        connect(model, &M::rowsMoved, this, forget),
        connect(model, &M::columnsInserted, this, forget),
        connect(model, &M::columnsRemoved, this, forget),
        connect(model, &M::columnsMoved, this, forget),
        connect(model, &QObject::destroyed, this, forget),
    };
}

// Answers from the cache where it can. Before the lookup it makes sure that the cache belongs to
// this model and was measured with this style, icon size and font; otherwise it starts over empty.
QSize TableCellWidgetDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QAbstractItemModel *model = index.model();
    // An invalid index has no model to watch and a row and column of -1, which must not become a
    // key, so it is measured without being kept.
    if (!model || index.row() < 0 || index.column() < 0)
        return measuredSize(option, index);
    if (model != m_sizedModel.data())
        watchModel(model);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The font compared is the view's, before initStyleOption puts in a cell's own. A cell's own
    // font comes from the model, so a change to it is announced by dataChanged instead. On the
    // first call m_sizedStyle is null, so the values are recorded then.
    if (style != m_sizedStyle || option.decorationSize != m_sizedDecoration || !(option.font == m_sizedFont)) {
        forgetSizes();
        m_sizedStyle = style;
        m_sizedDecoration = option.decorationSize;
        m_sizedFont = option.font;
    }
    // Row 2, column 3 gives 2 * 4294967296 + 3 = 8589934595. The inner casts to 32 bits keep the
    // column out of the row's half.
    const quint64 key = (quint64(quint32(index.row())) << 32) | quint32(index.column());
    const auto kept = m_sizes.constFind(key);
    if (kept != m_sizes.cend())
        return *kept;
    const QSize size = measuredSize(option, index);
    m_sizes.insert(key, size);
    return size;
}

// Takes the larger of the style's size and a size computed from the text, in each direction. For
// two lines, the wider 100 px, with line spacing 16 and no icon, the text asks for 100 + 36 = 136
// by (16 + 2) * 2 + 18 = 54.
QSize TableCellWidgetDelegate::measuredSize(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The style's own measure, as QStyledItemDelegate::sizeHint takes it, from
    // an option filled once for it and for the text's lines below: a table
    // fitting its columns asks this of every cell it measures.
    QStyleOptionViewItem copy(option);
    // Virtual: for OrderedTextCellDelegate this may switch copy.font to the right-to-left font,
    // which the metrics below then use.
    initStyleOption(&copy, index);
    // A size set by the model replaces only the style's measure. It acts as a floor, because
    // longer or taller text still enlarges the result.
    const QVariant fixed = index.data(Qt::SizeHintRole);
    const QWidget *widget = copy.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const QSize base = fixed.isValid() ? qvariant_cast<QSize>(fixed)
                                       : style->sizeFromContents(QStyle::CT_ItemViewItem, &copy, QSize(), widget);
    // Read from the model and not from copy.text, to which an override may have added direction
    // marks.
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return base;
    const QFontMetrics fm(copy.font);
    int widest = 0;
    int lineCount = 1;
    if (text.contains(QLatin1Char('\n'))) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Counts an empty last line too: text ending in a line break gets room for one line more.
        lineCount = int(lines.size());
        for (const QString &line : lines)
            widest = qMax(widest, fm.horizontalAdvance(line));
    } else {
        widest = fm.horizontalAdvance(text);
    }
    int width = widest + 36;
    // A 16 px icon adds 16 + 14 = 30 to the width. The height gets nothing extra here, but the
    // style's measure can still raise it.
    if (!copy.icon.isNull())
        width += copy.decorationSize.width() + 14;
    const int height = (fm.lineSpacing() + 2) * lineCount + 18;
    return QSize(qMax(width, base.width()), qMax(height, base.height()));
}

void TableCellWidgetDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                   const QModelIndex &index) const
{
    if (!editor)
        return;
    // Line edits and their subclasses keep Qt's standard placement; other editors are fitted to
    // the cell by the line at the end.
    if (qobject_cast<QLineEdit *>(editor)) {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    // Fills the cell except for its bottom pixel row: in a cell 44 px high the editor is 43.
    editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
}

// Builds badge, texts and an empty actions row, in that order. The caller fills the actions row
// through actionsLayout, or passes null if it has none to add.
QWidget *createPageHeader(const QString &title, const QString &subtitle, int codePoint, const QString &accent,
                          QWidget *parent, QHBoxLayout **actionsLayout)
{
    auto *header = new QWidget(parent);
    header->setMinimumHeight(52);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 2, 0, 4);
    row->setSpacing(14);
    row->addWidget(createIconBadge(codePoint, accent, 44, header), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("PageTitle"));
    auto *subtitleLabel = new QLabel(subtitle, header);
    subtitleLabel->setObjectName(QStringLiteral("Muted"));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    // The only stretch in the row: the texts take the spare width, which pushes the actions to the
    // far end.
    row->addLayout(texts, 1);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    row->addLayout(actions, 0);
    // The layout is already part of the header's row when handed out, so buttons added to it
    // become children of the header.
    if (actionsLayout)
        *actionsLayout = actions;
    return header;
}

// The row is installed as the panel's own layout, so the panel must not have one yet: Qt refuses a
// second.
QVBoxLayout *createBadgeRow(QFrame *panel, int codePoint, const QString &accent, QHBoxLayout **row)
{
    auto *badgeRow = new QHBoxLayout(panel);
    badgeRow->setContentsMargins(16, 12, 16, 12);
    badgeRow->setSpacing(12);
    badgeRow->addWidget(createIconBadge(codePoint, accent, 42, panel));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    badgeRow->addLayout(texts, 1);
    if (row) *row = badgeRow;
    return texts;
}

QFrame *createInfoPanel(const QString &title, const QString &body, const QString &howItWorks, int codePoint,
                        const QString &accent, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(createIconBadge(codePoint, accent, 40, panel), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleLabel = new QLabel(title, panel);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 14.5px; font-weight: 800; background: transparent;"));
    titleLabel->setWordWrap(true);
    auto *bodyLabel = new QLabel(body, panel);
    bodyLabel->setStyleSheet(QStringLiteral("font-size: 12.5px; background: transparent;"));
    bodyLabel->setWordWrap(true);
    texts->addWidget(titleLabel);
    texts->addWidget(bodyLabel);
    // Text of spaces alone counts as none, so no caption with a bare "How it works:" appears.
    if (!howItWorks.trimmed().isEmpty()) {
        auto *how = new QLabel(QStringLiteral("How it works: ") + howItWorks, panel);
        how->setObjectName(QStringLiteral("Caption"));
        how->setWordWrap(true);
        texts->addWidget(how);
    }
    row->addLayout(texts, 1);
    return panel;
}

// An empty onClick makes a card that does not react to the mouse: both handlers then pass events
// on to QFrame. The label pointers stay null until createKpiCard sets them.
KpiCardFrame::KpiCardFrame(std::function<void()> onClick, QWidget *parent)
    : QFrame(parent), m_onClick(std::move(onClick))
{
}

void KpiCardFrame::setCompact(bool compact)
{
    if (compact == m_compact) return;
    m_compact = compact;
    // Each pointer may be null: createKpiCard makes a caption only for non-empty text and the hint
    // only for a clickable card.
    if (m_caption) m_caption->setVisible(!compact);
    if (m_detailsHint) m_detailsHint->setVisible(!compact);
    if (m_badge) m_badge->setVisible(!compact);
    if (QLayout *l = layout()) {
        // The roomy values repeat those in createKpiCard. Change both together, or a card that was
        // compact once will not return to its first look.
        l->setContentsMargins(compact ? QMargins(14, 8, 14, 8) : QMargins(16, 15, 16, 15));
        l->setSpacing(compact ? 2 : 6);
    }
}

// Accepting the press makes the card the receiver of the matching release, wherever the pointer is
// by then. The callback waits for that release.
void KpiCardFrame::mousePressEvent(QMouseEvent *event)
{
    if (m_onClick && event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

// A click counts only if the left button went down on the card and comes up inside it, so dragging
// off before letting go cancels it.
void KpiCardFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_onClick && m_pressed && event->button() == Qt::LeftButton) {
        // Cleared before the callback runs, because the callback may open a dialog with an event
        // loop of its own, and the card must not still count as pressed meanwhile.
        m_pressed = false;
        if (rect().contains(event->position().toPoint()))
            m_onClick();
        event->accept();
        return;
    }
    // Releasing another button while the left one is held also drops the pending click.
    m_pressed = false;
    QFrame::mouseReleaseEvent(event);
}

KpiCardFrame *createKpiCard(const QString &eyebrow, const QString &caption, int codePoint, const QString &accent,
                            QLabel **valueLabel, QWidget *parent, std::function<void()> onClick)
{
    // Must be read before the move below, after which onClick can no longer be relied on to tell
    // whether a callback was given.
    const bool clickable = bool(onClick);
    auto *card = new KpiCardFrame(std::move(onClick), parent);
    card->setObjectName(QStringLiteral("KpiCard"));
    if (clickable) {
        card->setCursor(Qt::PointingHandCursor);
        card->setToolTip(QStringLiteral("Click to view detailed breakdown"));
    }
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 15, 16, 15);
    layout->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *eyebrowLabel = new QLabel(eyebrow, card);
    eyebrowLabel->setObjectName(QStringLiteral("Eyebrow"));
    // Four cards side by side on a laptop leave the eyebrow a narrow room
    // beside its hint and badge: it goes on over a second line.
    eyebrowLabel->setWordWrap(true);
    top->addWidget(eyebrowLabel, 1);
    if (clickable) {
        auto *details = new QLabel(QStringLiteral("Details"), card);
        details->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; font-weight: 700; background: "
                                              "transparent; border: none; }")
                                   .arg(accent));
        top->addWidget(details);
        card->m_detailsHint = details;
        top->addWidget(createInlineGlyphIcon(0xF054, accent, 9, card));
        top->addSpacing(2);
    }
    card->m_badge = createIconBadge(codePoint, accent, 34, card);
    top->addWidget(card->m_badge);
    layout->addLayout(top);
    // Shows 0 until the caller writes a figure through valueLabel; the card itself does not update
    // it.
    auto *value = new QLabel(QStringLiteral("0"), card);
    value->setObjectName(QStringLiteral("KpiValue"));
    layout->addWidget(value);
    if (valueLabel)
        *valueLabel = value;
    if (!caption.isEmpty()) {
        auto *captionLabel = new QLabel(caption, card);
        captionLabel->setObjectName(QStringLiteral("Caption"));
        // So does the caption under the figure, rather than widening the row
        // of cards past a 1280 x 720 laptop's page.
        captionLabel->setWordWrap(true);
        layout->addWidget(captionLabel);
        card->m_caption = captionLabel;
    }
    if (clickable) {
        // Runs last so that it finds all the labels and icons made above. Mouse events then go to
        // the card itself, with its cursor and tool tip; a child added later would need the same
        // attribute.
        const auto children = card->findChildren<QWidget *>();
        for (QWidget *child : children)
            child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    return card;
}

namespace {

// Scrolls up and down only: as wide as its content's least width, so the
// fields are never squeezed sideways.
class VerticalScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // The scroll bar's width is added even while the bar is hidden, so its appearing does not cut
    // into the fields: content of at least 400 px with a 14 px bar asks for 414.
    QSize minimumSizeHint() const override
    {
        const QSize base = QScrollArea::minimumSizeHint();
        if (!widget()) return base;
        const int bar = verticalScrollBar()->sizeHint().width();
        return {std::max(base.width(), widget()->minimumSizeHint().width() + bar), base.height()};
    }
};

} // namespace

QScrollArea *scrollWhenShort(QWidget *content, QWidget *parent)
{
    auto *area = new VerticalScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's size and scrolls only when its least height is greater.
    // Without this it would keep its own size and not fill the width.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    area->viewport()->setAutoFillBackground(false);
    // The area takes ownership of the content and deletes it along with itself.
    area->setWidget(content);
    return area;
}

// Widens buttons to fit their text and icon, then gives the container a least width that holds
// them side by side. Returns the same container, null included, so the call can be nested in
// another.
QWidget *fitButtonRow(QWidget *container)
{
    if (!container)
        return container;
    // Applies the style sheet first; size limits and hints read before that would not yet include
    // its rules.
    container->ensurePolished();
    QFont font(uiFontFamily());
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    const QFontMetrics fm(font);

    int sum = 0;
    int buttons = 0;
    // Buttons inside nested containers are neither resized nor counted.
    const auto children = container->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
    for (QPushButton *button : children) {
        button->ensurePolished();
        ++buttons;
        const int minW = button->minimumWidth();
        // Equal limits mean the width was set on purpose, so the button is left as it is and only
        // counted: fixed at 80 with a hint of 70, it adds 84.
        if (minW == button->maximumWidth() && minW >= 1 && minW <= 999) {
            sum += qMax(minW + 4, button->sizeHint().width());
            continue;
        }
        const QString text = button->text();
        const int textPart = text.isEmpty() ? 0 : fm.horizontalAdvance(text) + 6;
        int iconPart = 0;
        if (!button->icon().isNull())
            iconPart = qMax(button->iconSize().width(), 13) + (text.isEmpty() ? 0 : 6);
        // With 50 px of text and a 16 px icon: (50 + 6) + (16 + 6) + 30 = 108. The same icon alone
        // needs max(16 + 18, 34) = 34.
        const int needed = text.isEmpty() ? qMax(iconPart + 18, 34) : textPart + iconPart + 30;
        if (button->minimumWidth() < needed)
            button->setMinimumWidth(needed);
        // Only buttons without a height of their own get 30: a maximum of 40 or less, or a minimum
        // above 27, is respected.
        if (button->maximumHeight() > 40 && button->minimumHeight() <= 27)
            button->setFixedHeight(30);
        sum += qMax(button->sizeHint().width(), button->minimumWidth());
    }
    if (QLayout *layout = container->layout()) {
        const QMargins m = layout->contentsMargins();
        // Three buttons of 100 with spacing 8 and no margins need 300 + 2 * 8 = 316. The inner
        // qMax covers a negative spacing, the outer one a row without buttons.
        sum += m.left() + m.right() + qMax(0, layout->spacing()) * qMax(0, buttons - 1);
        layout->setSizeConstraint(QLayout::SetMinimumSize);
        if (container->minimumWidth() < sum)
            container->setMinimumWidth(sum);
    }
    return container;
}

// Hides the rows in which no cell contains the search text, ignoring case and outer spaces; an
// empty search shows all rows. Cells without an item count as no match, and hidden columns are
// searched too.
void applyTableLiveFilter(QLineEdit *search, QTableWidget *table)
{
    if (!search || !table)
        return;
    const QString needle = search->text().trimmed().toLower();
    for (int row = 0; row < table->rowCount(); ++row) {
        bool show = needle.isEmpty();
        for (int col = 0; !show && col < table->columnCount(); ++col) {
            const QTableWidgetItem *item = table->item(row, col);
            if (item && item->data(Qt::DisplayRole).toString().toLower().contains(needle))
                show = true;
        }
        table->setRowHidden(row, !show);
    }
}

// Filters again on typing, on inserted rows and on a model reset. It does not filter at once, nor
// when a cell's text changes; applyTableLiveFilter can be called directly for that.
void attachTableLiveFilter(QLineEdit *search, QTableWidget *table)
{
    if (!search || !table)
        return;
    // The search field may go before the table: the connections end with the
    // table, so the field is held by a guarded pointer.
    const QPointer<QLineEdit> guardedSearch(search);
    // The model is a child of the table and resets while the table is being
    // destroyed; the cast fails then, and nothing is filtered.
    QObject *tableObject = table;
    // If the search field is gone, the guarded pointer gives null and applyTableLiveFilter returns
    // without touching the rows.
    const auto apply = [guardedSearch, tableObject]() {
        if (auto *liveTable = qobject_cast<QTableWidget *>(tableObject))
            applyTableLiveFilter(guardedSearch.data(), liveTable);
    };
    QObject::connect(search, &QLineEdit::textChanged, table, apply);
    if (QAbstractItemModel *model = table->model()) {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, table, apply);
        QObject::connect(model, &QAbstractItemModel::modelReset, table, apply);
    }
}

// Takes bare base64 or a data URI. Empty or undecodable text gives a null image, which callers
// test with isNull.
QImage imageFromBase64(const QString &text)
{
    QString data = text.trimmed();
    if (data.isEmpty())
        return {};
    const qsizetype marker = data.indexOf(QLatin1String("base64,"));
    // Skips the seven characters of the marker and whatever stands before it, such as
    // "data:image/png;".
    if (marker >= 0)
        data = data.mid(marker + 7);
    const QByteArray bytes = QByteArray::fromBase64(data.toLatin1());
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes);
}

QIcon productImageIcon(const QString &imageText, int size, const QString &accent)
{
    const bool dark = isDarkTheme();
    QPixmap canvas(2 * size, 2 * size);
    // Set before the painter starts, so that drawing is in logical units: size 40 gives 80 x 80
    // pixels painted as 40 x 40.
    canvas.setDevicePixelRatio(2.0);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRectF card(1, 1, size - 2, size - 2);
    // Size 40 gives a radius of 8.8; below 28 the floor of 6 applies.
    const qreal radius = qMax(0.22 * size, 6.0);
    QPainterPath path;
    path.addRoundedRect(card, radius, radius);

    const QImage image = imageFromBase64(imageText);
    if (!image.isNull()) {
        painter.fillPath(path, QColor(dark ? "#0F172A" : "#FFFFFF"));
        painter.save();
        painter.setClipPath(path);
        // Counted in pixels, two for each logical unit. At size 40 the side is 72, so a 200 x 100
        // picture becomes 72 x 36 pixels, or 36 x 18 units, drawn from (2, 11).
        const int side = (size - 4) * 2;
        QImage scaled = image.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(2.0);
        const QSizeF logical(scaled.width() / 2.0, scaled.height() / 2.0);
        painter.drawImage(QPointF(card.center().x() - logical.width() / 2, card.center().y() - logical.height() / 2),
                          scaled);
        // Drops the clip before the outline is drawn; with it on, the outer half of the line would
        // be cut off.
        painter.restore();
        painter.setPen(QPen(QColor(dark ? "#334155" : "#CBD5E1"), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    } else {
        QColor fill(accent);
        fill.setAlpha(dark ? 46 : 24);
        QColor outline(accent);
        outline.setAlpha(dark ? 96 : 64);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(fill);
        painter.drawPath(path);
        // At size 40 the glyph is 17 and starts at 11.5 both ways; small icons keep a glyph of at
        // least 12.
        const int m = qMax(int(0.44 * size), 12);
        painter.drawPixmap(QPointF((size - m) / 2.0, (size - m) / 2.0), glyphPixmap(0xF49E, QColor(accent), m, 2.0));
    }
    // The painter must let go of the pixmap before it is copied into the icon.
    painter.end();
    return QIcon(canvas);
}

// Gives text that imageFromBase64 reads back, without a data URI prefix; a null image gives an
// empty string.
QString imageToBase64Thumbnail(const QImage &image)
{
    if (image.isNull())
        return {};
    QImage thumb = image;
    // Only shrinks, keeping the proportions: 560 x 280 becomes 280 x 140, while 100 x 50 stays as
    // it is.
    if (thumb.width() > 280 || thumb.height() > 280)
        thumb = thumb.scaled(280, 280, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no transparency, so pictures with an alpha channel go to PNG and the others to the
    // smaller, lossy format.
    if (thumb.hasAlphaChannel())
        thumb.save(&buffer, "PNG");
    else
        thumb.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", 86);
    return QString::fromLatin1(bytes.toBase64());
}

// The casts accept subclasses and give false for null. The line edit inside a spin box or an
// editable combo box counts as an input in its own right.
bool isFormInputWidget(const QObject *object)
{
    return qobject_cast<const QLineEdit *>(object) || qobject_cast<const QComboBox *>(object) ||
           qobject_cast<const QDoubleSpinBox *>(object) || qobject_cast<const QSpinBox *>(object) ||
           qobject_cast<const QDateEdit *>(object) || qobject_cast<const QTimeEdit *>(object) ||
           qobject_cast<const QDateTimeEdit *>(object) || qobject_cast<const QCheckBox *>(object) ||
           qobject_cast<const ModernToggle *>(object);
}

// Replaces the button's object name, so a lookup by its former name no longer finds it.
void markPrimary(QPushButton *button)
{
    if (!button) return;
    button->setObjectName(QStringLiteral("PrimaryBtn"));
    // The style sheet matched the button before it was named.
    button->style()->unpolish(button);
    button->style()->polish(button);
}

} // namespace solvanta
