/*
 * Provides the building blocks of forms and list pages: an animated switch, a placeholder for
 * empty lists, a stack that swaps a table for that placeholder, and a grid that changes its column
 * count with its width. The switch paints itself from an offset between 0 and 1, set at once by
 * code and animated on a click. The stack chooses its page from the model's row count when
 * refreshEmptyState is called. The grid keeps its own list of entries and rebuilds its cells from
 * it in relayout.
 */
#include "uikit/FormWidgets.h"

#include "uikit/Glyphs.h"
#include "uikit/Theme.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

ModernToggle::ModernToggle(const QString &text, QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setText(text);
    setCursor(Qt::PointingHandCursor);
    m_animation = new QPropertyAnimation(this, "offset", this);
    m_animation->setDuration(170);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
}

void ModernToggle::setOffset(qreal offset)
{
    m_offset = offset;
    update();
}

QSize ModernToggle::sizeHint() const
{
    if (text().isEmpty())
        return QSize(44, 24);
    const QFontMetrics fm(font());
    // The 60 is the 44 px track, a 10 px gap and 6 px to spare. The minimum size and
    // heightForWidth use the same figure, and paintEvent starts the caption at 54.
    return QSize(fm.horizontalAdvance(text()) + 60, qMax(fm.height() + 4, 24));
}

void ModernToggle::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    QSizePolicy policy = sizePolicy();
    // Preferred lets a layout shrink the switch below its one-line width, down to minimumSizeHint;
    // Minimum does not. The height-for-width flag makes layouts ask for the taller height a
    // wrapped caption then needs.
    policy.setHorizontalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Minimum);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
}

QSize ModernToggle::minimumSizeHint() const
{
    if (!m_wordWrap || text().isEmpty()) return sizeHint();
    // As narrow as the longest word of the caption beside the switch.
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = qMax(widest, fm.horizontalAdvance(word));
    return QSize(widest + 60, heightForWidth(widest + 60));
}

int ModernToggle::heightForWidth(int width) const
{
    if (!hasHeightForWidth()) return sizeHint().height();
    const QFontMetrics fm(font());
    // The 10000 px only leaves the wrapped text free to grow downwards. The result never goes
    // below the 24 px of the track.
    const QRect text = fm.boundingRect(QRect(0, 0, qMax(1, width - 60), 10000), Qt::TextWordWrap, this->text());
    return qMax(text.height() + 4, 24);
}

void ModernToggle::checkStateSet()
{
    QAbstractButton::checkStateSet();
    // A running slide would overwrite the offset on its next tick, so it stops before the knob
    // jumps.
    if (m_animation)
        m_animation->stop();
    setOffset(isChecked() ? 1.0 : 0.0);
}

void ModernToggle::nextCheckState()
{
    // The base flips the state through setChecked, which makes checkStateSet
    // jump the knob; the animation starts from where the knob was before.
    const qreal from = m_offset;
    QAbstractButton::nextCheckState();
    // A click during a slide turns the knob back from where it stands. The jump made by the base
    // call is not seen, since update only schedules a repaint and start sets the old position
    // again first.
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(isChecked() ? 1.0 : 0.0);
    m_animation->start();
}

void ModernToggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::NoPen);
    const QColor off(isDarkTheme() ? "#334155" : "#94A3B8");
    const QColor accent = themeAccentColor();
    const auto blend = [this](int a, int b) { return int(a + (b - a) * m_offset); };
    const QColor track(blend(off.red(), accent.red()), blend(off.green(), accent.green()),
                       blend(off.blue(), accent.blue()));
    const qreal trackY = (height() - 24) / 2.0;
    p.setBrush(track);
    p.drawRoundedRect(QRectF(0, trackY, 44, 24), 12, 12);
    // The knob travels from x 3 to x 23, where its 18 px end at 41 and leave the same 3 px margin
    // in the 44 px track.
    const QRectF knob(3 + 20 * m_offset, trackY + 3, 18, 18);
    p.setBrush(QColor(0, 0, 0, 35));
    p.drawEllipse(knob.translated(0, 1));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    if (!text().isEmpty()) {
        p.setPen(themeTextColor());
        p.setFont(font());
        p.drawText(QRect(54, 0, width() - 54, height()),
                   Qt::AlignLeft | Qt::AlignVCenter | (m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine), text());
    }
}

EmptyStateWidget::EmptyStateWidget(int codePoint, const QString &accent, const QString &title,
                                   const QString &message, const QString &actionText, QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(actionText.isEmpty() ? 155 : 215);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    layout->addStretch(1);
    m_badge = createIconBadge(codePoint, accent, 52, this);
    layout->addWidget(m_badge, 0, Qt::AlignHCenter);
    layout->addSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_title->setStyleSheet(QStringLiteral("font-size: 15.5px; font-weight: 800; background: transparent;"));
    layout->addWidget(m_title);
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("Muted"));
    m_message->setWordWrap(true);
    m_message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("background: transparent; padding-left: 16px; padding-right: 16px;"));
    layout->addWidget(m_message);
    // Without an action text m_action stays null, which resizeEvent also reads to choose its
    // limit.
    if (!actionText.isEmpty()) {
        layout->addSpacing(4);
        m_action = new QPushButton(QStringLiteral("  ") + actionText, this);
        m_action->setObjectName(QStringLiteral("PrimaryBtn"));
        m_action->setIcon(glyphIcon(0xF067, Qt::white, 13));
        m_action->setMinimumHeight(38);
        m_action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_action->setCursor(Qt::PointingHandCursor);
        connect(m_action, &QPushButton::clicked, this, &EmptyStateWidget::actionClicked);
        layout->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

void EmptyStateWidget::setTexts(const QString &title, const QString &message)
{
    m_title->setText(title);
    m_message->setText(message);
}

void EmptyStateWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // When height is short the badge gives its room to the texts and the button, sooner if there
    // is a button.
    m_badge->setVisible(height() >= (m_action ? 175 : 125));
}

TableViewStack::TableViewStack(QTableView *table, EmptyStateWidget *emptyState, QWidget *parent)
    : QStackedWidget(parent)
{
    setPages(table, emptyState);
}

TableViewStack::TableViewStack(QWidget *parent) : QStackedWidget(parent) {}

void TableViewStack::setPages(QTableView *table, EmptyStateWidget *emptyState)
{
    if (m_table || m_empty)
        return; // its pages are given once
    m_table = table;
    m_empty = emptyState;
    // The table must go in first: refreshEmptyState picks pages by index, 0 for the table and 1
    // for the empty state.
    if (m_table)
        addWidget(m_table);
    if (m_empty)
        addWidget(m_empty);
    refreshEmptyState();
}

// Unlike setPages this does not refresh, so the maker first runs in a later refreshEmptyState that
// finds no rows; a table with rows never pays for the placeholder.
void TableViewStack::setPagesMakingEmptyState(QTableView *table, EmptyStateMaker makeEmptyState)
{
    if (m_table || m_empty || m_makeEmpty)
        return; // its pages are given once
    m_table = table;
    m_makeEmpty = std::move(makeEmptyState);
    if (m_table)
        addWidget(m_table);
}

void TableViewStack::refreshEmptyState()
{
    if (!m_table)
        return;
    // A table without a model counts as empty.
    const int rows = m_table->model() ? m_table->model()->rowCount() : 0;
    if (!m_empty && rows == 0 && m_makeEmpty) {
        m_empty = m_makeEmpty(this);
        // The maker gets one try: if it returns null, the stack stays on the table from then on.
        m_makeEmpty = nullptr;
        if (m_empty)
            addWidget(m_empty);
    }
    if (!m_empty)
        return;
    setCurrentIndex(rows == 0 ? 1 : 0);
}

// The limits are raised to at least 160 px and one column, so relayout never divides by zero and
// its qBound range stays valid.
ResponsiveFormGrid::ResponsiveFormGrid(int minimumColumnWidth, int maximumColumns, QWidget *parent)
    : QWidget(parent), m_minColumnWidth(qMax(160, minimumColumnWidth)),
      m_maxColumns(maximumColumns <= 0 ? 1 : maximumColumns)
{
    setObjectName(QStringLiteral("TransparentWrap"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 2, 4, 4);
    outer->setSpacing(0);
    m_grid = new QGridLayout;
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(14);
    m_grid->setVerticalSpacing(12);
    outer->addLayout(m_grid);
    outer->addStretch(1);
}

void ResponsiveFormGrid::addField(const QString &label, QWidget *field, bool fullWidth)
{
    if (!field)
        return;
    auto *wrap = new QWidget(this);
    wrap->setObjectName(QStringLiteral("TransparentWrap"));
    wrap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QVBoxLayout(wrap);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QString caption = label.trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    // Check boxes and switches carry their own text, so the label passed for them is not shown.
    if (!caption.isEmpty() && !qobject_cast<QCheckBox *>(field) && !qobject_cast<ModernToggle *>(field)) {
        auto *captionLabel = new QLabel(caption, wrap);
        captionLabel->setWordWrap(true);
        captionLabel->setStyleSheet(QStringLiteral("QLabel { font-size: 11.5px; font-weight: 700; color: #475569; "
                                                   "background: transparent; border: none; }"));
        layout->addWidget(captionLabel);
    }
    field->setParent(wrap);
    layout->addWidget(field);
    // Giving a widget a new parent hides it, so it has to be shown again.
    field->show();
    m_entries.append({wrap, fullWidth});
    relayout();
}

void ResponsiveFormGrid::addWidget(QWidget *widget)
{
    if (!widget)
        return;
    widget->setParent(this);
    widget->show();
    m_entries.append({widget, true});
    relayout();
}

void ResponsiveFormGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void ResponsiveFormGrid::relayout()
{
    if (!m_grid)
        return;
    // Whole columns that fit, spacing not counted: 700 px at 220 px each gives 3, or 2 when the
    // maximum is 2. A width below 260 counts as 260.
    int columns = qMax(width(), 260) / m_minColumnWidth;
    columns = qBound(1, columns, m_maxColumns);
    // Most resizes keep the column count and end here; a newly added entry makes the counts differ
    // and forces a rebuild.
    if (columns == m_columns && m_grid->count() == m_entries.size())
        return;
    m_columns = columns;
    // Only the layout items are deleted; the widgets stay and are placed again below.
    while (QLayoutItem *item = m_grid->takeAt(0))
        delete item;
    // The grid remembers the stretch of columns no longer used, so going from 3 to 2 must reset
    // the third or it would still take a share of the width.
    for (int c = 0; c < m_maxColumns; ++c)
        m_grid->setColumnStretch(c, c < columns ? 1 : 0);
    int row = 0;
    int col = 0;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (!entry.widget)
            continue;
        // A full-width entry closes a half-filled row first. With two columns, fields A, B, C, a
        // full-width D and then E land in rows 0, 0, 1, 2 and 3.
        if (entry.fullWidth || columns == 1) {
            if (col != 0)
                ++row;
            m_grid->addWidget(entry.widget, row, 0, 1, columns);
            ++row;
            col = 0;
        } else {
            m_grid->addWidget(entry.widget, row, col);
            if (++col == columns) {
                ++row;
                col = 0;
            }
        }
    }
}

} // namespace solvanta
