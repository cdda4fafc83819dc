// Making and buying stock: the production batch runs with their recipe
// costing editor, and the reorder forecast that raises supplier LPOs.
#include "pages/inventory/InventoryPage.h"

#include "data/VaultDatabase.h"
#include "pages/inventory/OperationWidgets.h"
#include "pages/inventory/RecipeEditor.h"
#include "records/Parties.h"
#include "records/PurchasingModules.h"
#include "records/ReorderForecast.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

// Runs the whole production screen from one function: pick a finished product, list ingredients,
// execute, and see the run appear below. The ingredient table and cost figures belong to the
// RecipeEditor, which works on widgets built here; this function reads the rows back when a batch
// is executed. The dialog stays open after a run, so several batches can be made in a row.
void InventoryPage::openProductionBatchesDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);
    // A batch needs two different items, one to make and one to consume, so with fewer than two
    // products no run could pass the checks in the execute handler.
    if (snapshot->rows.size() < 2) {
        showToast(this, QStringLiteral("Need Raw Material & Finished Product"),
                  QStringLiteral(
                      "Add at least one raw material item and one finished product in your catalog first."),
                  true);
        return;
    }
    QDialog dialog(this);
    QVBoxLayout *root =
        beginOperationDialog(dialog, QStringLiteral("ProductionDialog"),
                             QStringLiteral("Multi-Material Manufacturing, Recipes & Costing (MFG-XXXX)"),
                             QSize(1060, 720), QMargins(22, 18, 22, 18), 12);
    addOperationHeader(
        &dialog, root, 0xF013, QStringLiteral("#7C3AED"),
        QStringLiteral("Multi-Material Manufacturing & Recipe Costing"),
        QStringLiteral("Combine unlimited raw materials per product (e.g. Silicate, Oil, Perfume, Caustic "
                       "for Bar Soap), save auto-scaling recipes, compute exact unit cost, and update "
                       "Wholesale & Retail prices."));
    QWidget *panel = nullptr;
    QVBoxLayout *form = addFormPanel(&dialog, root, &panel);
    auto *first = new QHBoxLayout;
    first->setSpacing(10);
    std::shared_ptr<ProductPicker> finished = makeProductPicker(
        panel, QStringLiteral("FinishedProduct"), snapshot,
        [currency](const CatalogueItem &p) {
            // Builds the picker's label from stock with one decimal, unit and cost. A product with
            // three stored components also gets " · 3-item Recipe"; one with none gets no recipe
            // part.
            return QStringLiteral("%1 (%2 %3 · Cost %4%5)")
                .arg(p.name, QString::number(p.stock_qty, 'f', 1), p.unit,
                     englishMoney(currency, p.cost_price),
                     p.bom_count == 0 ? QString() : QStringLiteral(" · %1-item Recipe").arg(p.bom_count));
        },
        true);
    auto *output = makeQuantitySpin(panel, QStringLiteral("BatchOutput"), 0.1, 1000000, 2, 100,
                                    QStringLiteral("Output Qty: "));
    auto *labour = makeQuantitySpin(panel, QStringLiteral("BatchLabour"), 0, 100000000, 2, 0,
                                    QStringLiteral("Labour/Power ") + currency + QLatin1Char(' '));
    auto *notes = new QLineEdit(panel);
    notes->setObjectName(QStringLiteral("BatchNotes"));
    notes->setPlaceholderText(QStringLiteral("Shift / batch notes (optional)..."));
    first->addWidget(new QLabel(QStringLiteral("Finished Product:"), panel));
    first->addWidget(finished->box, 3);
    first->addWidget(output);
    first->addWidget(labour);
    first->addWidget(notes, 1);
    auto *second = new QHBoxLayout;
    auto *rawLabel =
        new QLabel(QStringLiteral("<b>Raw Materials Used in This Batch (add as many ingredients as "
                                  "needed):</b>"),
                   panel);
    auto *status = new QLabel(panel);
    status->setObjectName(QStringLiteral("RecipeStatus"));
    status->setStyleSheet(QStringLiteral("color: #059669; font-weight: bold; font-size: 12px;"));
    auto *addIngredient = new QPushButton(QStringLiteral("  + Add Ingredient"), panel);
    addIngredient->setIcon(glyphIcon(0xF067, QColor("#7C3AED"), 12));
    addIngredient->setCursor(Qt::PointingHandCursor);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter in a field would
    // then press it. Here that would add an ingredient row while the operator is typing, and on
    // the execute button it would run the batch.
    addIngredient->setAutoDefault(false);
    second->addWidget(rawLabel);
    second->addWidget(status);
    second->addStretch(1);
    second->addWidget(addIngredient);
    auto *ingredients = new QTableWidget(0, 5, panel);
    ingredients->setObjectName(QStringLiteral("RecipeTable"));
    ingredients->setHorizontalHeaderLabels({QStringLiteral("Raw Material"),
                                            QStringLiteral("Total Qty Used (Batch)"),
                                            QStringLiteral("Unit Cost (") + currency + QStringLiteral(")"),
                                            QStringLiteral("Line Cost"), QString()});
    styleDataTable(ingredients, 40);
    ingredients->setMinimumHeight(148);
    ingredients->setMaximumHeight(200);
    ingredients->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        ingredients->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // The last column has no header text to size itself by, so it gets a fixed width.
    ingredients->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Fixed);
    ingredients->horizontalHeader()->resizeSection(4, 48);
    auto *breakdown = new QLabel(panel);
    breakdown->setObjectName(QStringLiteral("RecipeBreakdown"));
    breakdown->setTextFormat(Qt::RichText);
    breakdown->setWordWrap(true);
    breakdown->setStyleSheet(
        QStringLiteral("background: rgba(124,58,237,0.08); border-radius: 8px; padding: 8px;"));
    auto *third = new QHBoxLayout;
    third->setSpacing(12);
    auto *saveRecipe =
        new QCheckBox(QStringLiteral("Save Formula / Recipe to product for future runs"), panel);
    saveRecipe->setObjectName(QStringLiteral("SaveRecipe"));
    saveRecipe->setChecked(true);
    auto *updatePrices = new QCheckBox(QStringLiteral("Update Selling Prices:"), panel);
    updatePrices->setObjectName(QStringLiteral("UpdatePrices"));
    auto *wholesale = makeQuantitySpin(panel, QStringLiteral("NewWholesale"), 0, 100000000, 2, 0,
                                       QStringLiteral("Wholesale ") + currency + QLatin1Char(' '));
    auto *retail = makeQuantitySpin(panel, QStringLiteral("NewRetail"), 0, 100000000, 2, 0,
                                    QStringLiteral("Retail ") + currency + QLatin1Char(' '));
    // The price fields start disabled to match the unticked box; the toggled handler further down
    // keeps the two in step. Their values reach the vault only when the box is ticked.
    wholesale->setEnabled(false);
    retail->setEnabled(false);
    auto *execute = new QPushButton(QStringLiteral("  + Execute Multi-Material Batch"), panel);
    execute->setObjectName(QStringLiteral("PrimaryBtn"));
    execute->setIcon(glyphIcon(0xF00C, Qt::white, 13));
    execute->setCursor(Qt::PointingHandCursor);
    execute->setAutoDefault(false);
    third->addWidget(saveRecipe);
    third->addWidget(updatePrices);
    third->addWidget(wholesale);
    third->addWidget(retail);
    third->addStretch(1);
    third->addWidget(execute);
    form->addLayout(first);
    form->addLayout(second);
    form->addWidget(ingredients);
    form->addWidget(breakdown);
    form->addLayout(third);
    // The permission is checked here for the button's look and again at the click through
    // mayWriteStock, which is the check that stops the write.
    execute->setEnabled(canAdjustStock());

    auto *runs = new QTableWidget(0, 6, &dialog);
    runs->setObjectName(QStringLiteral("BatchRuns"));
    runs->setHorizontalHeaderLabels({QStringLiteral("Batch #"),
                                     QStringLiteral("Finished Product & Materials Used"),
                                     QStringLiteral("Output Qty"), QStringLiteral("Raw + Overhead Cost"),
                                     QStringLiteral("Computed Unit Cost"), QStringLiteral("Date")});
    styleDataTable(runs, 46);
    runs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    runs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int c = 0; c < 6; ++c)
        runs->horizontalHeader()->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch
                                                                 : QHeaderView::ResizeToContents);
    root->addWidget(runs, 1);
    addCloseRow(&dialog, root);

    // The editor receives the widgets as a positional list, so their order must match its own
    // structure. It fills in the table and the labels, while this function keeps the
    // finished-product picker, the notes and the execute step.
    RecipeEditor editor(
        snapshot, currency,
        {finished->choice, output, labour, ingredients, status, breakdown, updatePrices, wholesale, retail},
        [this, tenant](const QString &productId) {
            // The snapshot rows are only used here for a count of components, so the recipe itself
            // is read from the vault per product. A product that cannot be loaded gives an empty
            // recipe rather than an error.
            InventoryItem whole;
            return m_vault->inventoryItemById(tenant, productId, &whole) ? whole.bom : QList<BomComponent>();
        });
    // Rebuilds the list of runs from the vault, once before the dialog shows and again after each
    // completed batch. Captures are copies of the widget pointers and the tenant, so the lambda
    // does not depend on the snapshot being replaced later.
    auto fillRuns = [=, this] {
        runs->setRowCount(0);
        for (const ProductionBatch &b : m_vault->loadProductionBatches(tenant)) {
            // Stops at 200 rows so a long production history does not slow down each refill; the
            // batches beyond that are simply not listed.
            if (runs->rowCount() >= 200) break;
            const int row = runs->rowCount();
            runs->insertRow(row);
            QStringList used;
            // Components are stored per unit of output, so the batch total is multiplied back:
            // 0.25 per unit in a batch of 100 shows as 25.0. This is the inverse of the division
            // made when the batch is executed.
            for (const BomComponent &c : b.components)
                used << QStringLiteral("%1 %2").arg(QString::number(c.qty_per_unit * b.planned_qty, 'f', 1),
                                                    c.component_name);
            QString what = b.finished_item_name;
            if (!used.isEmpty())
                what += QStringLiteral(" [") + used.join(QStringLiteral(" + ")) + QStringLiteral("]");
            if (!b.notes.isEmpty()) what += QStringLiteral(" · ") + b.notes;
            runs->setItem(row, 0, registerCell(b.batch_number, true));
            runs->setItem(row, 1, registerCell(what));
            runs->setItem(
                row, 2,
                registerCell(QStringLiteral("%1 %2").arg(QString::number(b.planned_qty, 'f', 2), b.unit)));
            // The total is the sum of the two parts shown in brackets: raw 800 and labour 200 give
            // 1000 in front.
            runs->setItem(
                row, 3,
                registerCell(QStringLiteral("%1 %2 (Raw %3 + Lab %4)")
                                 .arg(b.currency, englishMoney(b.raw_material_cost + b.labour_overhead_cost),
                                      englishMoney(b.raw_material_cost),
                                      englishMoney(b.labour_overhead_cost))));
            runs->setItem(
                row, 4,
                registerCell(
                    QStringLiteral("%1 %2 / %3").arg(b.currency, englishMoney(b.computed_unit_cost), b.unit),
                    true, QColor("#059669")));
            // The first sixteen characters of an ISO timestamp reach as far as the minutes; the T
            // between day and time becomes a space.
            runs->setItem(row, 5,
                          registerCell(b.created_at.left(16).replace(QLatin1Char('T'), QLatin1Char(' '))));
        }
    };
    // The editor gets the starting output quantity before the first recipe is loaded. That load is
    // called directly because currentIndexChanged, connected just below, reports later selections
    // only.
    editor.setBaseline(output->value());
    editor.loadRecipe();
    // The editor is the context object of these connections. It is declared after the dialog and
    // so destroyed before it, and Qt then drops the connections, so no signal from a remaining
    // widget can reach a dead editor.
    QObject::connect(finished->choice, &QComboBox::currentIndexChanged, &editor,
                     [&editor] { editor.loadRecipe(); });
    QObject::connect(output, &QDoubleSpinBox::valueChanged, &editor,
                     [&editor](double v) { editor.rescale(v); });
    QObject::connect(labour, &QDoubleSpinBox::valueChanged, &editor, &RecipeEditor::recompute);
    // A new row starts without a product. Left that way, it is passed over when the batch is
    // executed.
    QObject::connect(addIngredient, &QPushButton::clicked, &editor,
                     [&editor] { editor.addRow(QString(), 1, 0); });
    QObject::connect(updatePrices, &QCheckBox::toggled, &dialog, [wholesale, retail](bool on) {
        wholesale->setEnabled(on);
        retail->setEnabled(on);
    });
    // Checks permission, builds the batch from the form, hands it to the vault and then refreshes
    // what the dialog shows. Nearly everything is captured by reference to locals of this
    // function, so the function must not return while the dialog can still be clicked.
    QObject::connect(execute, &QPushButton::clicked, &dialog, [&, finished] {
        if (!mayWriteStock(this, &dialog)) return;
        const QString finishedId = finished->choice->currentData().toString();
        // The output quantity is the divisor for the per-unit amounts below, so zero must not get
        // past this point. The negated comparison also turns away a value that is not a number.
        if (finishedId.isEmpty() || !(output->value() > 0)) return;
        ProductionBatch batch;
        batch.finished_item_id = finishedId;
        batch.unit = QStringLiteral("pcs");
        batch.planned_qty = output->value();
        batch.labour_overhead_cost = labour->value();
        batch.currency = currency;
        batch.status = QStringLiteral("completed");
        batch.notes = notes->text().trimmed();
        // Rows without a product or with no quantity are skipped silently, so an unfinished line
        // does not block the run. The remaining rows become components.
        for (int r = 0; r < editor.rowCount(); ++r) {
            const QString id = editor.rowProduct(r);
            if (id.isEmpty() || !(editor.rowQuantity(r) > 0)) continue;
            // An item cannot be used up and produced by the same batch. One such row ends the
            // whole attempt, and since nothing has been written yet, the form stays as it was for
            // correction.
            if (id == finishedId) {
                showToast(&dialog, QStringLiteral("Invalid Ingredient"),
                          QStringLiteral("A raw material cannot be the same item as the finished product."),
                          true);
                return;
            }
            BomComponent c;
            c.component_item_id = id;
            // byId maps a product id to its position in rows. An id that is not in the snapshot
            // keeps its component with an empty name instead of reading a wrong row.
            const auto at = snapshot->byId.constFind(id);
            c.component_name = at == snapshot->byId.constEnd() ? QString() : snapshot->rows[*at].name;
            // The table holds the total for the batch while the record holds the amount per unit:
            // 25 used for an output of 100 is stored as 0.25. That is what lets a recipe scale to
            // another output quantity.
            c.qty_per_unit = editor.rowQuantity(r) / output->value();
            c.unit_cost = editor.rowUnitCost(r);
            batch.components.append(c);
        }
        // Reached when every row was blank or had no quantity, so a batch that consumes nothing is
        // never sent to the vault.
        if (batch.components.isEmpty()) {
            showToast(&dialog, QStringLiteral("Add Raw Materials"),
                      QStringLiteral("Add at least one raw material ingredient before running this batch."),
                      true);
            return;
        }
        const bool prices = updatePrices->isChecked();
        QString error;
        // With the price box unticked, -1 is passed for both prices. Zero would not do as the
        // marker, because the price fields can hold 0 themselves. Retail comes before wholesale in
        // this call, the reverse of their order on the form.
        if (!m_vault->executeProductionBatch(tenant, batch, &error, saveRecipe->isChecked(),
                                             prices ? retail->value() : -1,
                                             prices ? wholesale->value() : -1)) {
            // On failure the handler returns before anything is cleared or reloaded, so the
            // operator can change the entries and try again. The vault's own message is preferred,
            // with a general one when it gives none.
            showToast(&dialog, QStringLiteral("Production Batch Blocked"),
                      error.isEmpty() ? QStringLiteral("Could not execute batch.") : error, true);
            return;
        }
        // The run may have changed stock and costs, so a new snapshot replaces the old one. The
        // handler holds the variable by reference, which means the next batch looks up its
        // component names in the new one.
        snapshot = m_vault->catalogueSnapshot(tenant);
        editor.setCatalogue(snapshot);
        notes->clear();
        fillRuns();
        // Updates the inventory page behind the dialog as well, which would otherwise keep showing
        // the figures from before the run.
        refresh();
        // The batch number and computed unit cost are not set in this handler; they are read from
        // the batch object after the vault call. The first arg() fills %1, the second fills %2 to
        // %5 in one pass, and %3, the unit, appears twice: "+100.0 pcs at ... / pcs".
        showToast(&dialog, QStringLiteral("Batch Completed — ") + batch.batch_number,
                  QStringLiteral("Consumed %1 raw material(s) → +%2 %3 at %4 %5 / %3.")
                      .arg(batch.components.size())
                      .arg(QString::number(batch.planned_qty, 'f', 1), batch.unit, batch.currency,
                           englishMoney(batch.computed_unit_cost)),
                  false);
    });
    fillRuns();
    questions().runDialog(&dialog);
}

// Lists products that are running out and turns the ticked ones into purchase orders. The dialog
// opens empty with a progress line, a queued call fills the table, and the generate button then
// reads the operator's edits back from the cell widgets. It closes itself only after at least one
// order was raised; every other outcome leaves it open.
void InventoryPage::openReorderForecastDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const std::vector<Vendor> vendors = m_vault->listVendors(tenant);
    // Prefilled for products that have no supplier of their own. With no vendors on file it is
    // empty, and so is the field.
    const QString firstVendor = vendors.empty() ? QString() : vendors.front().name;

    QDialog dialog(this);
    QVBoxLayout *root =
        beginOperationDialog(dialog, QStringLiteral("ReorderDialog"),
                             QStringLiteral("Smart Reorder Forecasting & 1-Click Auto-LPO Generator"),
                             QSize(920, 560), QMargins(24, 20, 24, 20), 12);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(
        QStringLiteral("Smart Stockout Forecast & Auto-LPO Replenishment (calculating...)"), &dialog);
    title->setObjectName(QStringLiteral("ReorderTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
    auto *generate = new QPushButton(QStringLiteral("  Generate Grouped Supplier LPO(s)"), &dialog);
    generate->setObjectName(QStringLiteral("PrimaryBtn"));
    generate->setIcon(glyphIcon(0xF0D1, Qt::white, 13));
    generate->setCursor(Qt::PointingHandCursor);
    generate->setAutoDefault(false);
    // There is nothing to order until the forecast has run; compute turns the button on if it
    // found candidates and the user may adjust stock.
    generate->setEnabled(false);
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(generate);
    root->addLayout(head);
    auto *subtitle = new QLabel(
        QStringLiteral(
            "Calculated from your rolling 30-day POS & Invoice sales velocity (units/day) and low-stock "
            "thresholds. Adjust suggested order quantities or preferred suppliers below, then generate "
            "official Purchase Orders (LPOs) in 1 click."),
        &dialog);
    subtitle->setObjectName(QStringLiteral("PageSubtitle"));
    subtitle->setWordWrap(true);
    root->addWidget(subtitle);
    auto *progress = new QLabel(QStringLiteral("Reading 30 days of sales and stock levels..."), &dialog);
    progress->setObjectName(QStringLiteral("ReorderProgress"));
    progress->setStyleSheet(QStringLiteral("color: #D97706; font-weight: 700;"));
    root->addWidget(progress);
    auto *table = new QTableWidget(0, 7, &dialog);
    table->setObjectName(QStringLiteral("ReorderTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Order"), QStringLiteral("Product"),
                                      QStringLiteral("In Stock"), QStringLiteral("30d Velocity"),
                                      QStringLiteral("Days Cover"), QStringLiteral("Supplier"),
                                      QStringLiteral("Order Qty")});
    styleDataTable(table, 44);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int c = 0; c < 7; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, c == 1 ? QHeaderView::Stretch
                                                                  : QHeaderView::ResizeToContents);
    // Supplier and quantity hold cell widgets rather than items, so they get a starting width the
    // user can drag. This has to follow the loop above, which sets a mode on all seven columns and
    // would undo it.
    for (int c : {5, 6}) {
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Interactive);
        table->horizontalHeader()->resizeSection(c, c == 5 ? 220 : 130);
    }
    root->addWidget(table, 1);
    addCloseRow(&dialog, root);

    // Table row r stands for candidates[r], and the generate handler relies on that, so the table
    // must not be sorted or have rows removed without changing the vector in the same way.
    std::vector<ReorderForecastRow> candidates;
    // The forecast reads every sale of the last 30 days: it runs once, after
    // the dialog is up with its progress line, never per edit.
    auto compute = [&] {
        candidates = m_vault->buildStockOutForecast(tenant, 30, 30);
        title->setText(QStringLiteral("Smart Stockout Forecast & Auto-LPO Replenishment (%1 Candidate Items)")
                           .arg(candidates.size()));
        progress->hide();
        table->setRowCount(int(candidates.size()));
        for (int r = 0; r < int(candidates.size()); ++r) {
            const ReorderForecastRow &c = candidates[std::size_t(r)];
            // The tick box sits in a holder widget only to be centred in its cell. The cell widget
            // is therefore the holder, and the generate handler has to search inside it for the
            // box.
            auto *checkBox = new QWidget(table);
            auto *checkRow = new QHBoxLayout(checkBox);
            checkRow->setContentsMargins(8, 0, 8, 0);
            auto *check = new QCheckBox(checkBox);
            check->setObjectName(QStringLiteral("ReorderCheck"));
            // Every candidate starts ticked, so the operator unticks what should not be ordered.
            check->setChecked(true);
            checkRow->addWidget(check, 0, Qt::AlignCenter);
            table->setCellWidget(r, 0, checkBox);
            table->setItem(r, 1,
                           registerCell(c.sku.isEmpty()
                                            ? c.name
                                            : c.name + QStringLiteral(" [") + c.sku + QStringLiteral("]")));
            table->setItem(
                r, 2,
                registerCell(QStringLiteral("%1 %2").arg(QString::number(std::round(c.stock_qty)), c.unit)));
            table->setItem(r, 3,
                           registerCell(QStringLiteral("%1 / day (%2 sold)")
                                            .arg(QString::number(c.daily_velocity, 'f', 2),
                                                 QString::number(std::round(c.sold_qty)))));
            // A cover of 900 days or more is treated as a marker and shown as "Low-Stock Alert"
            // instead of a day count. Seven days or less is red and the rest amber: 6.5 reads "6.5
            // days left" in red, 12 reads "12.0 days left" in amber.
            table->setItem(r, 4,
                           registerCell(c.days_of_cover >= 900
                                            ? QStringLiteral("Low-Stock Alert")
                                            : QStringLiteral("%1 days left").arg(c.days_of_cover, 0, 'f', 1),
                                        true, QColor(c.days_of_cover <= 7 ? "#DC2626" : "#D97706")));
            // A supplier name made only of spaces counts as missing and gives way to the first
            // vendor.
            auto *supplier =
                new QLineEdit(c.supplier_name.trimmed().isEmpty() ? firstVendor : c.supplier_name, table);
            supplier->setObjectName(QStringLiteral("ReorderSupplier"));
            table->setCellWidget(r, 5, supplier);
            // The unit is added as a suffix, which is display only: value() still returns the
            // plain number when the order is generated.
            auto *qty = makeQuantitySpin(table, QStringLiteral("ReorderQty"), 1, 999999, 0, c.suggested_qty);
            qty->setSuffix(QLatin1Char(' ') + c.unit);
            table->setCellWidget(r, 6, qty);
        }
        generate->setEnabled(!candidates.empty() && canAdjustStock());
    };
    // A zero timer fires once the event loop runs, which here is the loop of the dialog started at
    // the end. It must be queued before that call, since the call holds this function until the
    // dialog closes. With the dialog as context the timer cannot fire after the dialog is gone.
    QTimer::singleShot(0, &dialog, compute);
    QObject::connect(generate, &QPushButton::clicked, &dialog, [&] {
        if (!mayWriteStock(this, &dialog)) return;
        std::vector<ReorderForecastRow> chosen;
        for (int r = 0; r < int(candidates.size()); ++r) {
            // findChild reaches the tick box inside its holder widget. A row without a box is
            // treated as not ticked.
            auto *check = table->cellWidget(r, 0)->findChild<QCheckBox *>();
            if (!check || !check->isChecked()) continue;
            // The edits go into a copy, so the candidates keep their forecast values and another
            // click reads the widgets afresh.
            ReorderForecastRow row = candidates[std::size_t(r)];
            // The static casts rely on the widget types compute puts in columns 5 and 6; changing
            // either widget there means changing the cast here, as nothing checks it at run time.
            row.supplier_name = static_cast<QLineEdit *>(table->cellWidget(r, 5))->text().trimmed();
            row.suggested_qty = static_cast<QDoubleSpinBox *>(table->cellWidget(r, 6))->value();
            chosen.push_back(row);
        }
        if (chosen.empty()) {
            showToast(&dialog, QStringLiteral("Nothing Selected"),
                      QStringLiteral("Select at least one product to replenish."), true);
            return;
        }
        QStringList numbers;
        QStringList standing;
        // The first attempt passes false for raising orders again and collects the numbers of
        // those that already stand. The question below comes up only when nothing at all was
        // raised and such orders were found.
        int raised = m_vault->createSmartReorderPurchaseOrders(
            tenant, chosen, QStringLiteral("Primary Wholesale Supplier"), &numbers, false, &standing);
        if (raised == 0 && !standing.isEmpty()) {
            // The same orders are still open: raise them again only when asked.
            if (!questions().askYesNo(
                    &dialog, QStringLiteral("LPOs Already Raised"),
                    QStringLiteral("These orders were already raised (%1). Raise them again?")
                        .arg(standing.join(QStringLiteral(", ")))))
                return;
            // The same selection goes in again, this time with true, after the operator agreed.
            // Answering no returns earlier and leaves the dialog and its edits in place.
            raised = m_vault->createSmartReorderPurchaseOrders(
                tenant, chosen, QStringLiteral("Primary Wholesale Supplier"), &numbers, true);
        }
        // Covers both attempts: a first one that raised nothing and found no standing orders, and
        // a repeat that failed.
        if (raised <= 0) {
            showToast(&dialog, QStringLiteral("LPO Generation Blocked"),
                      QStringLiteral("No purchase order could be saved."), true);
            return;
        }
        // Shown on the page rather than the dialog, because the dialog closes right after and
        // would take the message with it.
        showToast(this, QStringLiteral("%1 Supplier LPO(s) Generated").arg(raised),
                  numbers.join(QStringLiteral(", ")) + QStringLiteral(" ready in Documents & LPOs Center (") +
                      currency + QStringLiteral(")."),
                  false);
        dialog.accept();
    });
    questions().runDialog(&dialog);
}

} // namespace solvanta
