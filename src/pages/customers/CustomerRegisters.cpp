#include "pages/customers/CustomerRegisters.h"

#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

RegisterDialog::RegisterDialog(QWidget *parent, const QString &objectName, const QString &windowTitle, int glyph,
                               const QString &accent, const QString &heading, const QString &caption,
                               const QStringList &columns, int rowHeight, int stretchColumn)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(windowTitle);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(14);

    auto *header = new QFrame(this);
    QVBoxLayout *text = createBadgeRow(header, glyph, accent, &m_headerRow);
    auto *title = new QLabel(heading, header);
    title->setObjectName(QStringLiteral("SectionTitle"));
    auto *sub = new QLabel(caption, header);
    sub->setObjectName(QStringLiteral("Caption"));
    sub->setWordWrap(true);
    text->addWidget(title);
    text->addWidget(sub);
    root->addWidget(header);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("SubtlePanel"));
    m_panelLayout = new QVBoxLayout(m_panel);
    m_panelLayout->setContentsMargins(14, 12, 14, 12);
    m_panelLayout->setSpacing(10);
    root->addWidget(m_panel);

    m_table = new QTableWidget(0, int(columns.size()), this);
    m_table->setObjectName(objectName + QStringLiteral("Table"));
    m_table->setHorizontalHeaderLabels(columns);
    styleDataTable(m_table, rowHeight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    if (m_headerRow) m_headerRow->addWidget(button);
    return button;
}

QTableWidgetItem *RegisterDialog::cell(const QString &text, const QString &color, int weight)
{
    auto *item = new QTableWidgetItem(text);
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
        b->setParent(holder);
        layout->addWidget(b);
    }
    layout->addStretch(1);
    m_table->setCellWidget(row, column, holder);
    return buttons.isEmpty() ? nullptr : buttons.first();
}

} // namespace solvanta
