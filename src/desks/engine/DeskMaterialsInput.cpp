/*
 * Keeps a column of material rows, each a product picker, a quantity box and a Remove button, and
 * turns them into a UsedMaterials list on request. The line records hold plain pointers to widgets
 * owned by their Qt parents, so a record and its row widget must go together. One catalogue copy
 * is shared by the pickers.
 */
#include "desks/engine/DeskMaterialsInput.h"

#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskProductPicker.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

DeskMaterialsInput::DeskMaterialsInput(QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    outer->addLayout(m_rows);
    m_add = new QPushButton(QStringLiteral("+ Material used"), this);
    m_add->setObjectName(QStringLiteral("DeskMaterialsAdd"));
    m_add->setToolTip(QStringLiteral("Name a product this batch used up, and how much of it"));
    outer->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QPushButton::clicked, this, [this]() { addLine(); });
}

void DeskMaterialsInput::setCatalogue(std::shared_ptr<const CatalogueSnapshot> catalogue)
{
    m_catalogue = std::move(catalogue);
    // Rows already there get the new copy here, and addLine hands m_catalogue to later ones, so
    // either call may come first.
    for (const Line &line : m_lines) line.picker->setCatalogue(m_catalogue);
}

int DeskMaterialsInput::addLine()
{
    Line line;
    line.row = new QWidget(this);
    auto *h = new QHBoxLayout(line.row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    line.picker = new DeskProductPicker(line.row);
    line.picker->setObjectName(QStringLiteral("DeskMaterialProduct"));
    line.picker->setPlaceholderText(QStringLiteral("Material used (type its name, SKU or barcode)"));
    line.picker->setCatalogue(m_catalogue);
    line.quantity = new QDoubleSpinBox(line.row);
    line.quantity->setObjectName(QStringLiteral("DeskMaterialQuantity"));
    line.quantity->setDecimals(2);
    line.quantity->setRange(0, 999999999);
    line.quantity->setPrefix(QStringLiteral("Qty: "));
    auto *remove = new QPushButton(QStringLiteral("Remove"), line.row);
    remove->setObjectName(QStringLiteral("DeskMaterialRemove"));
    remove->setToolTip(QStringLiteral("Take this material off the batch"));
    h->addWidget(line.picker, 1);
    h->addWidget(line.quantity);
    h->addWidget(remove);
    m_rows->addWidget(line.row);
    QWidget *row = line.row;
    connect(remove, &QPushButton::clicked, this, [this, row]() { removeLine(row); });
    m_lines.push_back(line);
    return int(m_lines.size()) - 1;
}

void DeskMaterialsInput::removeLine(QWidget *row)
{
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
        if (it->row != row) continue;
        m_lines.erase(it);
        // The click that leads here comes from a button inside this row, so deletion waits for the
        // event loop instead of destroying the sender during its own signal.
        row->deleteLater();
        return;
    }
}

void DeskMaterialsInput::clearLines()
{
    for (const Line &line : m_lines) line.row->deleteLater();
    m_lines.clear();
}

UsedMaterials DeskMaterialsInput::materials() const
{
    // A line that names a product goes as it is, even with no quantity: the
    // operation refuses that with its reason rather than dropping it unseen.
    UsedMaterials used;
    for (const Line &line : m_lines) {
        const QString id = line.picker->productId();
        // Only a blank picker skips the line, whatever its quantity: blank with 5 is left out,
        // while text that matches no product goes in with an empty id.
        if (id.isEmpty() && line.picker->text().trimmed().isEmpty()) continue;
        used.append(UsedMaterial{id, line.quantity->value()});
    }
    return used;
}

} // namespace solvanta
