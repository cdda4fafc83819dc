/*
 * Runs the ingredient table of a production batch: rows come from a saved recipe or one at a time,
 * and an edit in a row leads to recompute(), which reads the cell widgets, has the lines costed
 * and writes line costs, breakdown and suggested prices. The table itself holds the rows; beside
 * it the class keeps the last costing, the output the quantities belong to, and a loading flag.
 * Bulk changes raise that flag, lower it again and then call recompute() once, in place of a
 * costing per changed box.
 */
#include "pages/inventory/RecipeEditor.h"

#include "data/VaultDatabase.h"
#include "pages/inventory/OperationWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace solvanta {

namespace {

// The picker of a row lives as long as its cell widget.
const char kPickerProperty[] = "recipePicker";

} // namespace

RecipeEditor::RecipeEditor(std::shared_ptr<const CatalogueSnapshot> catalogue, const QString &currency,
                           Widgets widgets, RecipeReader readRecipe, QObject *parent)
    : QObject(parent), m_catalogue(std::move(catalogue)), m_readRecipe(std::move(readRecipe)), m_currency(currency),
      m_w(widgets)
{
}

double RecipeEditor::defaultCost(const CatalogueItem &material)
{
    return VaultDatabase::productionDefaultCost(shownProductOf(material));
}

// Null for an unknown id or when no catalogue is set. The pointer leads into the snapshot's rows,
// so it must not be kept past a setCatalogue() call.
const CatalogueItem *RecipeEditor::product(const QString &id) const
{
    if (!m_catalogue) return nullptr;
    const auto it = m_catalogue->byId.constFind(id);
    return it == m_catalogue->byId.constEnd() ? nullptr : &m_catalogue->rows[*it];
}

// Falls back to the first row when the finished product is the sole entry, so the result can still
// be the finished product itself; loadRecipe() compares again for that reason. Needs a catalogue
// to be set; an empty one gives an empty id.
QString RecipeEditor::firstOtherProduct() const
{
    const QString finished = m_w.finished->currentData().toString();
    for (const CatalogueItem &p : m_catalogue->rows)
        if (p.id != finished) return p.id;
    return m_catalogue->rows.empty() ? QString() : m_catalogue->rows.front().id;
}

ProductPicker *RecipeEditor::picker(int row) const
{
    QWidget *cell = m_w.table->cellWidget(row, 0);
    if (!cell) return nullptr;
    // The property holds an untyped pointer, so the cast is right only because addRow() stores a
    // ProductPicker under this key.
    return static_cast<ProductPicker *>(cell->property(kPickerProperty).value<void *>());
}

QDoubleSpinBox *RecipeEditor::quantitySpin(int row) const
{
    return qobject_cast<QDoubleSpinBox *>(m_w.table->cellWidget(row, 1));
}

QDoubleSpinBox *RecipeEditor::costSpin(int row) const
{
    return qobject_cast<QDoubleSpinBox *>(m_w.table->cellWidget(row, 2));
}

int RecipeEditor::rowCount() const
{
    return m_w.table->rowCount();
}

QString RecipeEditor::rowProduct(int row) const
{
    ProductPicker *p = picker(row);
    return p ? p->choice->currentData().toString() : QString();
}

double RecipeEditor::rowQuantity(int row) const
{
    QDoubleSpinBox *s = quantitySpin(row);
    return s ? s->value() : 0;
}

double RecipeEditor::rowUnitCost(int row) const
{
    QDoubleSpinBox *s = costSpin(row);
    return s ? s->value() : 0;
}

// An empty id picks the first other product, a quantity of 0 or less becomes 10, and a cost of 0
// or less gives way to the product's default cost. The signals are connected after the widgets
// have their values, so selecting the product here cannot replace a cost passed in by the caller.
void RecipeEditor::addRow(const QString &productId, double qty, double unitCost)
{
    const int row = m_w.table->rowCount();
    m_w.table->insertRow(row);
    const QString currency = m_currency;
    std::shared_ptr<ProductPicker> picker = makeProductPicker(
        m_w.table, QStringLiteral("RecipeProduct"), m_catalogue,
        [currency](const CatalogueItem &p) {
            return QStringLiteral("%1 (%2 %3 avail · %4)")
                .arg(p.name, QString::number(p.stock_qty, 'f', 2), p.unit,
                     englishMoney(currency, defaultCost(p)));
        },
        true);
    const QString chosen = productId.isEmpty() ? firstOtherProduct() : productId;
    picker->select(chosen);
    // The shared picker is kept alive by its search box's connection; the
    // cell remembers where it is.
    picker->box->setProperty(kPickerProperty, QVariant::fromValue<void *>(picker.get()));
    m_w.table->setCellWidget(row, 0, picker->box);
    const CatalogueItem *selected = product(picker->choice->currentData().toString());
    const double cost =
        unitCost > 0 ? unitCost
                     : (selected ? defaultCost(*selected) : std::max(unitCost, 0.0));
    auto *quantity =
        makeQuantitySpin(m_w.table, QStringLiteral("RecipeQty"), 0.001, 1000000, 3, qty > 0 ? qty : 10);
    auto *costBox = makeQuantitySpin(m_w.table, QStringLiteral("RecipeCost"), 0, 100000000, 2, cost);
    m_w.table->setCellWidget(row, 1, quantity);
    m_w.table->setCellWidget(row, 2, costBox);
    auto *line = new QTableWidgetItem(m_currency + QStringLiteral(" 0.00"));
    QFont bold = line->font();
    bold.setWeight(QFont::Bold);
    line->setFont(bold);
    line->setFlags(line->flags() & ~Qt::ItemIsEditable);
    m_w.table->setItem(row, 3, line);
    auto *remove = new QPushButton(QStringLiteral("✕"), m_w.table);
    remove->setObjectName(QStringLiteral("TableActionBtn"));
    remove->setFixedSize(32, 30);
    remove->setStyleSheet(QStringLiteral("padding: 0px;"));
    remove->setToolTip(QStringLiteral("Remove ingredient"));
    remove->setCursor(Qt::PointingHandCursor);
    m_w.table->setCellWidget(row, 4, remove);

    // Choosing another product replaces the row's cost, even one typed by hand. The recompute()
    // after it is still needed, because the cost box sends no signal when the new default equals
    // the old value. The captured shared pointer keeps the picker alive as long as this
    // connection.
    QObject::connect(picker->choice, &QComboBox::currentIndexChanged, this, [this, picker, costBox] {
        if (const CatalogueItem *p = product(picker->choice->currentData().toString()))
            costBox->setValue(defaultCost(*p));
        recompute();
    });
    QObject::connect(quantity, &QDoubleSpinBox::valueChanged, this, &RecipeEditor::recompute);
    QObject::connect(costBox, &QDoubleSpinBox::valueChanged, this, &RecipeEditor::recompute);
    QObject::connect(remove, &QPushButton::clicked, this, [this, remove] {
        // The row is looked up by its button at click time, since earlier removals shift the
        // numbers: once row 0 is gone, the button made for row 1 sits in row 0.
        for (int r = 0; r < m_w.table->rowCount(); ++r) {
            if (m_w.table->cellWidget(r, 4) != remove) continue;
            m_w.table->removeRow(r);
            break;
        }
        recompute();
    });
    recompute();
}

void RecipeEditor::recompute()
{
    if (m_loading) return;
    std::vector<RecipeCostLine> lines;
    for (int r = 0; r < rowCount(); ++r) {
        const CatalogueItem *p = product(rowProduct(r));
        // A row without a product is passed on too, flagged false, so that line_costs keeps the
        // same indexes as the table rows.
        lines.push_back({rowQuantity(r), rowUnitCost(r), p ? defaultCost(*p) : 0,
                         !rowProduct(r).isEmpty()});
    }
    m_costing = VaultDatabase::costRecipe(lines, m_w.labour->value(), m_w.output->value());
    for (int r = 0; r < rowCount(); ++r)
        if (QTableWidgetItem *cell = m_w.table->item(r, 3))
            cell->setText(englishMoney(m_currency, m_costing.line_costs[std::size_t(r)]));
    const RecipeCosting &c = m_costing;
    m_w.breakdown->setText(
        QStringLiteral(
            "<b>%1 Ingredient(s)</b>  ·  Raw Materials: <b>%2 %3</b>  +  Overhead: <b>%2 %4</b>  =  Total "
            "Batch Cost: <b>%2 %5</b><br>Exact Unit Cost: <b style='color:#059669;'>%2 %6 / unit</b>   |   "
            "Suggested Wholesale (+20%): <b style='color:#7C3AED;'>%2 %7</b>   |   Suggested Retail "
            "(+35%): <b style='color:#0284C7;'>%2 %8</b>")
            .arg(QString::number(c.ingredients), m_currency.toHtmlEscaped(), englishMoney(c.raw),
                 englishMoney(c.overhead), englishMoney(c.total), englishMoney(c.unit_cost),
                 englishMoney(c.suggested_wholesale), englishMoney(c.suggested_retail)));
    // While the box is unticked the two price fields follow the suggestions and typed prices are
    // overwritten at the next change; once ticked, they are left alone. A unit cost of 0 leaves
    // them as they are.
    if (!m_w.updatePrices->isChecked() && c.unit_cost > 0) {
        m_w.wholesale->setValue(c.suggested_wholesale);
        m_w.retail->setValue(c.suggested_retail);
    }
}

void RecipeEditor::loadRecipe()
{
    m_loading = true;
    m_w.table->setRowCount(0);
    // Saved quantities are per finished unit: 0.25 per unit at an output of 20 gives a row of 5.
    // The floor of 0.1 keeps the rows and the baseline above zero.
    const double base = std::max(m_w.output->value(), 0.1);
    m_baseline = base;
    const CatalogueItem *finished = product(m_w.finished->currentData().toString());
    const QList<BomComponent> recipe =
        finished && finished->bom_count > 0 && m_readRecipe ? m_readRecipe(finished->id) : QList<BomComponent>();
    if (!recipe.isEmpty()) {
        for (const BomComponent &c : recipe) {
            const CatalogueItem *material = product(c.component_item_id);
            // Components no longer in the catalogue are left out, and the status below counts the
            // rows actually added.
            if (!material) continue;
            addRow(material->id, base * c.qty_per_unit,
                   c.unit_cost > 0 ? c.unit_cost : defaultCost(*material));
        }
        m_w.status->setText(
            QStringLiteral("  ✓ Loaded %1-ingredient saved recipe").arg(m_w.table->rowCount()));
    } else {
        m_w.status->clear();
        const QString other = firstOtherProduct();
        if (!other.isEmpty() && other != m_w.finished->currentData().toString()) {
            const CatalogueItem *p = product(other);
            addRow(other, 10, p ? defaultCost(*p) : 0);
        }
    }
    m_loading = false;
    recompute();
}

// Scales the present quantities by new output over baseline: from 10 to 25 the factor is 2.5, so 4
// becomes 10. A non-empty status label is the sign that a saved recipe is loaded; without it the
// quantities stay put. The baseline moves along each time, so the next change starts from the
// figures now shown.
void RecipeEditor::rescale(double output)
{
    if (m_baseline > 0.0001 && output > 0.0001 && !m_w.status->text().isEmpty()) {
        m_loading = true;
        const double factor = output / m_baseline;
        for (int r = 0; r < rowCount(); ++r)
            if (QDoubleSpinBox *s = quantitySpin(r)) s->setValue(std::max(0.001, s->value() * factor));
        m_loading = false;
    }
    m_baseline = output;
    recompute();
}

} // namespace solvanta
