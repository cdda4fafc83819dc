/*
 * Builds the recurring pieces of a register dialog as free functions that share no state.
 * registerLayout goes first, because addRegisterHeader, addEntryGrid and addCloseRow append to the
 * layout it returns, in the order they are called. registerTable hands its table back unplaced, so
 * the caller adds it to the layout. The widgets get a Qt parent, which deletes them with the
 * dialog. textCell and safeFileStem work on text alone.
 */
#include "pages/accounting/AccountingDialogKit.h"

#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace solvanta {

QVBoxLayout *registerLayout(QDialog &dialog, const QString &title, int minimumWidth, int minimumHeight)
{
    dialog.setWindowTitle(title);
    dialog.setMinimumSize(minimumWidth, minimumHeight);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    return layout;
}

QTableView *registerTable(QWidget *parent, AccountingTableModel *model, const char *objectName, int rowHeight,
                          std::initializer_list<int> widths, int stretch)
{
    auto *table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(objectName));
    // The model goes in before the header is touched: the header has no sections until then, and
    // widths set on missing columns would be lost.
    table->setModel(model);
    styleDataTable(table, rowHeight);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setWordWrap(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    int column = 0;
    // The counter moves on for a 0 too, so widths stay matched to their columns: {100, 150, 0,
    // 130} sizes columns 0, 1 and 3.
    for (int width : widths) {
        if (width > 0) header->resizeSection(column, width);
        ++column;
    }
    // Set last, because the Interactive mode above applies to the whole header and would undo the
    // stretch of this one column.
    header->setSectionResizeMode(stretch, QHeaderView::Stretch);
    return table;
}

void addCloseRow(QDialog &dialog, QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    setModuleActionRole(close, ModuleActionRole::Dismiss);
    // Close ends the dialog as accepted, so its result cannot tell a caller that something was
    // cancelled.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    row->addWidget(close);
    layout->addLayout(row);
}

void addRegisterHeader(QDialog &dialog, QVBoxLayout *layout, int glyph, const QString &accent, const QString &title,
                       const QString &caption)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(createIconBadge(glyph, accent, 42, &dialog));
    auto *texts = new QVBoxLayout;
    auto *heading = new QLabel(title, &dialog);
    heading->setObjectName(QStringLiteral("SectionTitle"));
    auto *words = new QLabel(caption, &dialog);
    words->setObjectName(QStringLiteral("Caption"));
    words->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(words);
    row->addLayout(texts, 1);
    layout->addLayout(row);
}

QGridLayout *addEntryGrid(QDialog &dialog, QVBoxLayout *layout, const char *frameName)
{
    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QString::fromLatin1(frameName));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    layout->addWidget(panel);
    return grid;
}

QString safeFileStem(const QString &text)
{
    // Runs of blanks shrink to one before they turn into "_": "Acme   Ltd." becomes "Acme_Ltd".
    // Text with no character worth keeping gives an empty stem.
    QString stem = text.simplified();
    stem.replace(QLatin1Char(' '), QLatin1Char('_'));
    QString kept;
    for (const QChar c : stem)
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) kept += c;
    return kept;
}

AccountingCell textCell(const QString &text, bool bold)
{
    AccountingCell c;
    c.text = text;
    c.bold = bold;
    return c;
}

} // namespace solvanta
