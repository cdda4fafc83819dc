/*
 * Builds the widgets that the customer dialogs have in common: small form pieces as free
 * functions, and a dialog whose constructor stacks header, entry panel, table and Close button
 * from top to bottom. The constructor fixes the table's columns and leaves it without rows;
 * callers then add cells, and rowButton() puts buttons into a row that must already exist. Qt's
 * parent links own the finished widgets, while cells and row buttons start without an owner and
 * get one when they are placed.
 */
#include "pages/customers/CustomerRegisters.h"

#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

QDoubleSpinBox *moneyField(QWidget *parent, const char *name, double min, double max, double value,
                           const QString &prefix)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(2);
    // The range has to be set before the value: a new spin box ends at 99.99, so a value of 500
    // would be clamped to that.
    box->setRange(min, max);
    box->setValue(value);
    box->setPrefix(prefix);
    return box;
}

QPushButton *primaryButton(QWidget *parent, const QString &text, int glyph)
{
    auto *button = new QPushButton(glyphIcon(glyph, Qt::white, 13), text, parent);
    button->setObjectName(QStringLiteral("PrimaryBtn"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QVBoxLayout *shapeDialog(QDialog &dialog, const QString &objectName, const QString &title, int minimumWidth,
                         int spacing, int top)
{
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(minimumWidth);
    // Giving the dialog to the layout installs it, so the dialog must not have a layout yet. The
    // dialog owns the returned column.
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(24, top, 24, 20);
    root->setSpacing(spacing);
    return root;
}

// The inner layout is handed back through the second argument, which is written without a check
// and must not be null.
QFrame *subtlePanel(QWidget *parent, QVBoxLayout **layout, int top, int bottom)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    *layout = new QVBoxLayout(panel);
    (*layout)->setContentsMargins(14, top, 14, bottom);
    return panel;
}

// stretchColumn has to be a valid position in columns, since the header is told to stretch that
// section.
RegisterDialog::RegisterDialog(QWidget *parent, const QString &objectName, const QString &windowTitle,
                               int glyph, const QString &accent, const QString &heading,
                               const QString &caption, const QStringList &columns, int rowHeight,
                               int stretchColumn)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(windowTitle);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(14);

    auto *header = new QFrame(this);
    // The header's row is kept in m_headerRow so that addHeaderButton() can append to it later.
    QVBoxLayout *text = createBadgeRow(header, glyph, accent, &m_headerRow);
    auto *title = new QLabel(heading, header);
    title->setObjectName(QStringLiteral("SectionTitle"));
    auto *sub = new QLabel(caption, header);
    sub->setObjectName(QStringLiteral("Caption"));
    sub->setWordWrap(true);
    text->addWidget(title);
    text->addWidget(sub);
    root->addWidget(header);

    m_panel = subtlePanel(this, &m_panelLayout);
    m_panelLayout->setSpacing(10);
    root->addWidget(m_panel);

    m_table = new QTableWidget(0, int(columns.size()), this);
    m_table->setObjectName(objectName + QStringLiteral("Table"));
    m_table->setHorizontalHeaderLabels(columns);
    styleDataTable(m_table, rowHeight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The general mode comes first and the single column after it; the other way round the stretch
    // would be overwritten. With the scroll bar off, the stretched column absorbs what the others
    // leave.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setSectionResizeMode(stretchColumn, QHeaderView::Stretch);
    root->addWidget(m_table, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("RegisterClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close);
    root->addLayout(bottom);
}

QPushButton *RegisterDialog::addHeaderButton(const QString &text, int glyph, const QString &color)
{
    auto *button = new QPushButton(glyphIcon(glyph, QColor(color), 13), text, this);
    button->setCursor(Qt::PointingHandCursor);
    // Without a header row the button is still returned, owned by the dialog but in no layout.
    if (m_headerRow) m_headerRow->addWidget(button);
    return button;
}

QTableWidgetItem *RegisterDialog::cell(const QString &text, const QString &color, int weight)
{
    auto *item = new QTableWidgetItem(text);
    // The flag is cleared on the item itself, so a cell stays read-only whatever edit triggers its
    // table has. The item has no owner until it is set into a table.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (!color.isEmpty()) item->setForeground(QColor(color));
    if (weight) {
        QFont f = item->font();
        f.setWeight(QFont::Weight(weight));
        item->setFont(f);
    }
    return item;
}

QPushButton *RegisterDialog::makeRowButton(const QString &text, int glyph, const QString &color, bool accent)
{
    auto *button = new QPushButton(text);
    button->setObjectName(accent ? QStringLiteral("AccentBtn") : QStringLiteral("TableActionBtn"));
    // Glyph 0 means no icon, and an accent button draws its icon white whatever colour is passed.
    if (glyph) button->setIcon(glyphIcon(glyph, accent ? QColor(Qt::white) : QColor(color), 11));
    button->setFixedHeight(28);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton *RegisterDialog::rowButton(int row, int column, const QList<QPushButton *> &buttons)
{
    auto *holder = new QWidget(m_table);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(6, 4, 8, 4);
    layout->setSpacing(5);
    for (QPushButton *b : buttons) {
        // The buttons arrive without a parent. The holder takes them over and the table takes the
        // holder below, so replacing the cell deletes them together.
        b->setParent(holder);
        layout->addWidget(b);
    }
    layout->addStretch(1);
    m_table->setCellWidget(row, column, holder);
    // Sizing to contents does not see cell widgets: the column is made as
    // wide as its widest row of buttons.
    QHeaderView *header = m_table->horizontalHeader();
    if (header->sectionResizeMode(column) != QHeaderView::Stretch) {
        // A section that sizes to its contents would ignore resizeSection(), so the mode changes
        // first. The width can only grow here: rows needing 120, 180 and 150 leave the column at
        // 180.
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, std::max(header->sectionSize(column), holder->sizeHint().width()));
    }
    // The first button is returned so that a caller with a single button can connect it directly;
    // an empty list gives null.
    return buttons.isEmpty() ? nullptr : buttons.first();
}

} // namespace solvanta
