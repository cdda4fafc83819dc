// The parts the staff dialogs share: a table cell's item, a desk's read-only
// table, and a month field that takes only yyyy-MM.
#pragma once

#include "uikit/SharedWidgets.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>

namespace solvanta::staff_desk {

// Nothing owns the returned item until a table's setItem takes it over; an empty color leaves the
// table's own text colour in force.
inline QTableWidgetItem *item(const QString &text, bool bold = false, const QString &color = QString())
{
    auto *i = new QTableWidgetItem(text);
    if (bold) {
        QFont f = i->font();
        f.setWeight(QFont::Bold);
        i->setFont(f);
    }
    if (!color.isEmpty()) i->setForeground(QColor(color));
    return i;
}

inline QTableWidget *table(const QStringList &headers, int stretch, int rowHeight, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    styleDataTable(t, rowHeight);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This comes after the line that sets the whole header, which would otherwise overwrite the
    // one stretched column; stretch counts from zero and must name an existing column.
    t->horizontalHeader()->setSectionResizeMode(stretch, QHeaderView::Stretch);
    return t;
}

inline QLineEdit *monthField(const QString &month, QWidget *parent)
{
    auto *edit = new QLineEdit(month, parent);
    edit->setFixedWidth(105);
    // The pattern has to match the whole text: 2025-13 cannot be typed, while 2025-1 may stand
    // unfinished but does not count as acceptable input.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{4}-(0[1-9]|1[0-2])")), edit));
    return edit;
}

} // namespace solvanta::staff_desk
