// The registers of stock that leaves the books or the shop on trust: the
// wastage and write-off register with its certificate, and the van loadouts
// and supplier consignments with their reconciliation. Each shows the newest
// 200 records, with search.
#include "pages/inventory/InventoryPage.h"

#include "data/VaultDatabase.h"
#include "data/stock/VariantStock.h"
#include "pages/inventory/InventoryDocuments.h"
#include "pages/inventory/OperationWidgets.h"
#include "records/Documents.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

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
#include <QVBoxLayout>

#include <functional>

namespace solvanta {

namespace {

// Caps the rows drawn, not the records searched. The loops that use it skip records that do not
// match before counting a row, so a search can reach a record older than the first 200. That these
// are the newest depends on the order in which the vault returns them.
constexpr int kRegisterRows = 200;

// Makes a read-only table with no rows yet; the reload functions fill it. The stretch argument is
// the index of the column that takes the spare width, while the others fit their contents. With
// the horizontal scroll bar off, that column also gives way when space is short.
QTableWidget *registerTable(QDialog *dialog, const QString &name, const QStringList &headers, int stretch)
{
    auto *table = new QTableWidget(0, int(headers.size()), dialog);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(headers);
    styleDataTable(table, 44);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps long notes and names on one line, so the rows hold their set height.
    table->setWordWrap(false);
    for (int c = 0; c < headers.size(); ++c)
        table->horizontalHeader()->setSectionResizeMode(c, c == stretch ? QHeaderView::Stretch
                                                                        : QHeaderView::ResizeToContents);
    return table;
}

QLineEdit *registerSearch(QDialog *dialog, const QString &name)
{
    auto *search = new QLineEdit(dialog);
    search->setObjectName(name);
    search->setPlaceholderText(QStringLiteral("Search the register (newest 200 shown)..."));
    search->setClearButtonEnabled(true);
    return search;
}

// Puts the button in a box with margins, since a widget set directly on a cell would fill it from
// edge to edge. The layout hands the button to the box, and the table takes over the box when it
// is set on a cell.
QWidget *cellButton(QTableWidget *table, QPushButton *button)
{
    auto *box = new QWidget(table);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 2);
    row->addWidget(button);
    return box;
}

// Pairs of a stored key and the text shown for it. The key goes into the write-off record, and the
// register shows it in capitals, so renaming one would split old entries from new ones. The list
// is built on first use and lives until the program ends, which makes returning a reference sound.
const QList<QPair<QString, QString>> &wastageReasons()
{
    static const QList<QPair<QString, QString>> reasons = {
        {QStringLiteral("expired"), QStringLiteral("Expired Batch / Shelf-Life")},
        {QStringLiteral("breakage"), QStringLiteral("Breakage / Damaged Handling")},
        {QStringLiteral("spoilage_kitchen"), QStringLiteral("Kitchen / Perishable Spoilage")},
        {QStringLiteral("damaged_transit"), QStringLiteral("Damaged in Transit")},
        {QStringLiteral("shrinkage"), QStringLiteral("Unexplained Shrinkage / Theft")},
    };
    return reasons;
}

} // namespace

// The form at the top records a write-off, and the register below lists the stored ones with a
// certificate button per row. Both meet in reload, which reads the vault again after a successful
// write. Without the right to change stock the form is disabled, but searching and exporting still
// work.
void InventoryPage::openStockWastageDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);
    if (snapshot->rows.empty()) {
        showToast(this, QStringLiteral("Catalog Empty"),
                  QStringLiteral("Add at least one inventory item first."), true);
        return;
    }
    QDialog dialog(this);
    QVBoxLayout *root = beginOperationDialog(
        dialog, QStringLiteral("StockWastageDialog"),
        QStringLiteral("Spoilage, Breakage, Wastage & Tax Write-Off Register (WST-XXXX)"), QSize(940, 620),
        QMargins(24, 20, 24, 20), 14);
    addOperationHeader(
        &dialog, root, 0xF2ED, QStringLiteral("#DC2626"),
        QStringLiteral("Spoilage, Breakage, Kitchen Wastage & Tax Write-Off Register"),
        QStringLiteral("Controlled stock write-off for expired pharmacy batches, broken bottles, kitchen "
                       "spoilage & transit damage — deducts stock, posts balanced GL Shrinkage (Dr 6600 "
                       "/ Cr 1200), logs SHA-256 audit proof & prints a Tax Write-Off Certificate PDF."));
    QWidget *panel = nullptr;
    QVBoxLayout *form = addFormPanel(&dialog, root, &panel, 12);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    std::shared_ptr<ProductPicker> picker = makeProductPicker(
        panel, QStringLiteral("WastageProduct"), snapshot,
        [currency](const CatalogueItem &p) {
            // The label is filled in one call, so a percent sign in a product name is not taken
            // for a placeholder. A stock of 12 reads as "12.0" followed by the unit.
            return QStringLiteral("%1 (%2 %3 on hand · Cost %4)")
                .arg(p.name, QString::number(p.stock_qty, 'f', 1), p.unit,
                     englishMoney(currency, p.cost_price));
        },
        true);
    // A product that keeps its stock per variant writes off one variant.
    QComboBox *variant = makeVariantChoice(
        panel, QStringLiteral("WastageVariant"), picker,
        [currency](const CatalogueItem &p, const ProductVariant &v) {
            // A variant with no cost of its own shows the product's. With a product cost of 80, a
            // variant cost of 0 shows 80 and a variant cost of 95 shows 95.
            return QStringLiteral("%1 (%2 on hand · Cost %3)")
                .arg(v.name, QString::number(v.stock_qty, 'f', 1),
                     englishMoney(currency, v.cost_price > 0.001 ? v.cost_price : p.cost_price));
        });
    auto *reason = new QComboBox(panel);
    reason->setObjectName(QStringLiteral("WastageReason"));
    // The text is shown and the key is kept as item data, which the record handler reads back.
    for (const auto &r : wastageReasons())
        reason->addItem(r.second, r.first);
    // Starts at 1 and goes no lower than 0.01, so a write-off of nothing cannot be entered.
    auto *qty = makeQuantitySpin(panel, QStringLiteral("WastageQty"), 0.01, 1000000, 2, 1,
                                 QStringLiteral("Write-Off Qty: "));
    first->addWidget(picker->box, 1);
    first->addWidget(variant);
    first->addWidget(reason);
    first->addWidget(qty);
    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    auto *notes = new QLineEdit(panel);
    notes->setObjectName(QStringLiteral("WastageNotes"));
    notes->setPlaceholderText(
        QStringLiteral("Batch #, witness name, insurance claim ref, or disposal notes..."));
    // The doubled ampersand prints as a single one; alone, it would mark the next character as a
    // keyboard shortcut.
    auto *record = new QPushButton(QStringLiteral("  + Record Write-Off && Post GL"), panel);
    record->setObjectName(QStringLiteral("DangerBtn"));
    record->setIcon(glyphIcon(0xF2ED, QColor("#DC2626"), 13));
    record->setCursor(Qt::PointingHandCursor);
    // Keeps the Enter key in the notes or search field from recording a write-off, which buttons
    // in a dialog would otherwise allow.
    record->setAutoDefault(false);
    second->addWidget(notes, 1);
    second->addWidget(record);
    form->addLayout(first);
    form->addLayout(second);
    // Covers the form alone. The search field and the table are children of the dialog and stay
    // enabled.
    panel->setEnabled(canAdjustStock());
    auto *search = registerSearch(&dialog, QStringLiteral("WastageSearch"));
    root->addWidget(search);
    auto *table = registerTable(&dialog, QStringLiteral("WastageTable"),
                                {QStringLiteral("WST #"), QStringLiteral("Product & Reason"),
                                 QStringLiteral("Qty Written Off"), QStringLiteral("Cost Value (GL)"),
                                 QStringLiteral("Approved & Journal"), QStringLiteral("Certificate")},
                                1);
    root->addWidget(table, 1);
    addCloseRow(&dialog, root);

    // Prints a stored entry as it was passed in, without reading the vault for it again. It is
    // defined before reload because reload copies it into the handler of each certificate button.
    auto exportCertificate = [this, &dialog](const StockWastageEntry &entry) {
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Export Stock Write-Off Certificate PDF"),
                                            entry.wastage_number + QStringLiteral("_Certificate.pdf"),
                                            QStringLiteral("PDF Document (*.pdf)"));
        // Cancelling the file choice is no error and shows no message.
        if (path.isEmpty()) return;
        QString error;
        if (!printStockDocument(
                path, writeOffCertificateHtml(entry, documentBusinessName(m_vault, QString())), 14, &error)) {
            showToast(&dialog, QStringLiteral("Certificate Not Exported"), error, true);
            return;
        }
        openExportedFile(path);
        showToast(&dialog, QStringLiteral("Certificate Exported"), path, false);
    };
    // Captures the widget pointers, the tenant and exportCertificate by value. It is kept as a
    // named function because the first fill, the search and the record handler run the same code.
    std::function<void()> reload = [=, this] {
        // Both the search text and the text it is compared with are put in lower case, so capitals
        // make no difference. Spaces around the search text are ignored.
        const QString needle = search->text().trimmed().toLower();
        // Drops the old rows together with their cell buttons, so the table is rebuilt from
        // nothing each time.
        table->setRowCount(0);
        for (const StockWastageEntry &e : m_vault->loadStockWastage(tenant)) {
            if (table->rowCount() >= kRegisterRows) break;
            // Builds the text that is both shown and searched, such as "Milk · [EXPIRED] — leaking
            // carton". A search for a reason key or a word from the notes therefore finds the
            // entry, while the approver and the amounts are not searched.
            const QString product = e.item_name + QStringLiteral(" · [") + e.reason_category.toUpper() +
                                    QStringLiteral("]") +
                                    (e.notes.isEmpty() ? QString() : QStringLiteral(" — ") + e.notes);
            if (!needle.isEmpty() &&
                !(e.wastage_number + QLatin1Char(' ') + product).toLower().contains(needle))
                continue;
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, registerCell(e.wastage_number, true));
            table->setItem(row, 1, new QTableWidgetItem(product));
            table->setItem(row, 2,
                           new QTableWidgetItem(QStringLiteral("%1 %2").arg(
                               QString::number(e.qty_written_off, 'f', 2), e.unit)));
            // Uses the currency stored with the entry and not the present base currency, so an old
            // amount keeps the label it was recorded under.
            table->setItem(
                row, 3, registerCell(englishMoney(e.currency, e.total_cost_value), true, QColor("#DC2626")));
            // An entry without a journal shows the approver alone, with no dangling separator.
            table->setItem(
                row, 4,
                new QTableWidgetItem(e.approved_by + (e.journal_number.isEmpty()
                                                          ? QString()
                                                          : QStringLiteral(" · ") + e.journal_number)));
            auto *pdf = new QPushButton(QStringLiteral(" PDF"), table);
            pdf->setObjectName(QStringLiteral("TableActionBtn"));
            pdf->setFixedHeight(28);
            pdf->setIcon(glyphIcon(0xF1C1, QColor("#DC2626"), 12));
            pdf->setCursor(Qt::PointingHandCursor);
            // The entry is captured by value. The loop variable refers to an element of a list
            // that is gone once the loop ends, long before the button can be clicked.
            QObject::connect(pdf, &QPushButton::clicked, table,
                             [exportCertificate, e] { exportCertificate(e); });
            table->setCellWidget(row, 5, cellButton(table, pdf));
        }
    };
    // The list is read and filtered anew at each change of the text, which also brings back the
    // full view when the field is cleared.
    QObject::connect(search, &QLineEdit::textChanged, &dialog, [&reload] { reload(); });
    QObject::connect(record, &QPushButton::clicked, &dialog, [&, picker] {
        if (!mayWriteStock(this, &dialog)) return;
        // The number, the unit and the journal number are not set here. They are read from this
        // object after the vault has recorded the entry, to word the message.
        StockWastageEntry entry;
        entry.item_id = picker->choice->currentData().toString();
        entry.qty_written_off = qty->value();
        entry.reason_category = reason->currentData().toString();
        entry.notes = notes->text().trimmed();
        entry.currency = currency;
        QString error;
        // The variant travels as an argument of its own and not as a field set on the entry. On
        // refusal the form keeps its contents, so the operator can correct them and try again.
        if (!m_vault->recordStockWastage(tenant, entry, &error, chosenVariant(*picker, variant))) {
            showToast(&dialog, QStringLiteral("Write-Off Blocked"),
                      error.isEmpty() ? QStringLiteral("Could not record write-off.") : error, true);
            return;
        }
        // The notes belong to the entry just made and are cleared. Product, reason and quantity
        // stay for a further write-off.
        notes->clear();
        reload();
        // Updates the page behind the dialog, whose stock figures have just changed.
        refresh();
        // An empty journal number after a successful write is reported as a write-off without cost
        // value, not as a failure.
        showToast(
            &dialog, QStringLiteral("Write-Off Recorded — ") + entry.wastage_number,
            entry.journal_number.isEmpty()
                ? QStringLiteral("Deducted %1 %2; no journal was needed (no cost value).")
                      .arg(QString::number(entry.qty_written_off, 'f', 1), entry.unit)
                : QStringLiteral("Deducted %1 %2 & posted GL %3.")
                      .arg(QString::number(entry.qty_written_off, 'f', 1), entry.unit, entry.journal_number),
            false);
    });
    // Fills the register before the dialog is shown; until then the table has headers and no rows.
    reload();
    // Returns when the dialog closes. The handlers refer to locals of this method, so none of them
    // may be moved to run after it.
    questions().runDialog(&dialog);
}

// A loadout goes through two steps here: the form dispatches it, and later the button in its row
// reconciles it. The functions reload and reconcile need each other, as each row's button calls
// reconcile and a finished settlement calls reload. Without the right to change stock the form is
// disabled, and reconciling is refused when it is tried.
void InventoryPage::openConsignmentLoadoutDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);
    if (snapshot->rows.empty()) {
        showToast(this, QStringLiteral("Catalog Empty"),
                  QStringLiteral("Add at least one product before dispatching a van loadout or consignment."),
                  true);
        return;
    }
    QDialog dialog(this);
    QVBoxLayout *root =
        beginOperationDialog(dialog, QStringLiteral("ConsignmentDialog"),
                             QStringLiteral("Field-Agent Van Loadouts & Supplier Consignment (CSG-XXXX)"),
                             QSize(980, 640), QMargins(24, 20, 24, 20), 14);
    addOperationHeader(
        &dialog, root, 0xF0D1, QStringLiteral("#0D9488"),
        QStringLiteral("Field-Agent / Van-Sales Loadout & Supplier Consignment"),
        QStringLiteral("Dispatch morning stock to field sales vans/agents or receive inward supplier "
                       "consignment stock — then reconcile unsold returns, automatic receipts/bills & "
                       "cash shortages."));
    QWidget *panel = nullptr;
    QVBoxLayout *form = addFormPanel(&dialog, root, &panel);
    auto *first = new QHBoxLayout;
    first->setSpacing(8);
    auto *direction = new QComboBox(panel);
    direction->setObjectName(QStringLiteral("ConsignmentDirection"));
    // The item data is the stored key. The price proposal and the register both compare with the
    // inward key, so changing it means changing those places and accounting for stored records.
    direction->addItem(QStringLiteral("Outward Field Agent / Van Loadout"), QStringLiteral("outward_agent"));
    direction->addItem(QStringLiteral("Inward Supplier Consignment Stock"),
                       QStringLiteral("inward_supplier"));
    auto *party = new QLineEdit(panel);
    party->setObjectName(QStringLiteral("ConsignmentParty"));
    party->setPlaceholderText(QStringLiteral("Sales Agent or Supplier Name *"));
    auto *phone = new QLineEdit(panel);
    phone->setObjectName(QStringLiteral("ConsignmentPhone"));
    phone->setPlaceholderText(QStringLiteral("Phone (optional)"));
    auto *route = new QLineEdit(panel);
    route->setObjectName(QStringLiteral("ConsignmentRoute"));
    route->setPlaceholderText(QStringLiteral("Van Reg / Route (e.g. KDG 412P · Eastlands)"));
    first->addWidget(direction);
    first->addWidget(party, 1);
    first->addWidget(phone);
    first->addWidget(route, 1);
    auto *second = new QHBoxLayout;
    second->setSpacing(8);
    std::shared_ptr<ProductPicker> picker = makeProductPicker(
        panel, QStringLiteral("ConsignmentProduct"), snapshot,
        [currency](const CatalogueItem &p) {
            return QStringLiteral("%1 (%2 %3 in stock · %4)")
                .arg(p.name, QString::number(p.stock_qty, 'f', 1), p.unit,
                     englishMoney(currency, p.unit_price));
        },
        true);
    // Starts at 20 with a lowest value of 1, unlike the write-off form, which accepts fractions
    // below one.
    auto *qty =
        makeQuantitySpin(panel, QStringLiteral("ConsignmentQty"), 1, 1000000, 2, 20, QStringLiteral("Qty: "));
    // The price may be 0, and the prefix shows the base currency in which the loadout is recorded.
    auto *price = makeQuantitySpin(panel, QStringLiteral("ConsignmentPrice"), 0, 100000000, 2, 0,
                                   QStringLiteral("Unit ") + currency + QLatin1Char(' '));
    // A product that keeps its stock per variant loads one variant, priced
    // at its own figures where it has them.
    QComboBox *variant = makeVariantChoice(
        panel, QStringLiteral("ConsignmentVariant"), picker,
        [currency](const CatalogueItem &p, const ProductVariant &v) {
            // The variant's own selling price is shown if it is above 0. With a product price of
            // 120, a variant price of 0 shows 120 and a variant price of 150 shows 150.
            return QStringLiteral("%1 (%2 in stock · %3)")
                .arg(v.name, QString::number(v.stock_qty, 'f', 1),
                     englishMoney(currency, v.unit_price > 0 ? v.unit_price : p.unit_price));
        });
    // The price proposed for the picked product or variant; a change of
    // direction alone keeps what is there.
    auto proposePrice = [picker, variant, price, direction](bool byDirection) {
        const CatalogueItem *p = picker->current();
        // With no product picked the price is left as it stands.
        if (!p) return;
        // The variant is looked up at the time of the call, because this function is kept by a
        // connection and runs again after the choice has changed.
        const QString v = chosenVariant(*picker, variant);
        const double sell = variant_stock::priceOf(*p, v);
        const double cost = variant_stock::costOf(*p, v);
        // For inward supplier stock the cost is proposed, otherwise the selling price. With a cost
        // of 80 and a price of 120, inward gives 80 and outward 120; inward with a cost of 0 falls
        // back to 120. A false argument leaves the direction out and gives the selling price.
        const bool inward = byDirection && direction->currentData().toString() == QLatin1String("inward_supplier");
        price->setValue(inward ? (cost > 0.01 ? cost : sell) : sell);
    };
    // Sets the first proposal directly, since the connection below reacts to later changes alone.
    proposePrice(false);
    // A change of variant overwrites a price typed by hand, so the price has to be adjusted after
    // the product and variant are chosen.
    QObject::connect(variant, &QComboBox::currentIndexChanged, price, [proposePrice] { proposePrice(true); });
    auto *dispatch = new QPushButton(QStringLiteral("  + Dispatch Loadout"), panel);
    dispatch->setObjectName(QStringLiteral("PrimaryBtn"));
    dispatch->setIcon(glyphIcon(0xF0D1, Qt::white, 13));
    dispatch->setCursor(Qt::PointingHandCursor);
    // Keeps Enter in a text field from dispatching a half-filled form.
    dispatch->setAutoDefault(false);
    second->addWidget(picker->box, 1);
    second->addWidget(variant);
    second->addWidget(qty);
    second->addWidget(price);
    second->addWidget(dispatch);
    form->addLayout(first);
    form->addLayout(second);
    panel->setEnabled(canAdjustStock());
    auto *search = registerSearch(&dialog, QStringLiteral("ConsignmentSearch"));
    root->addWidget(search);
    auto *table = registerTable(&dialog, QStringLiteral("ConsignmentTable"),
                                {QStringLiteral("CSG #"), QStringLiteral("Type & Agent / Supplier"),
                                 QStringLiteral("Product & Loaded"), QStringLiteral("Sold / Returned"),
                                 QStringLiteral("Settlement & Shortage"), QStringLiteral("Action")},
                                1);
    root->addWidget(table, 1);
    addCloseRow(&dialog, root);

    // Declared empty here and assigned further down, because reconcile calls it and it in turn
    // copies reconcile. Since reconcile holds it by reference, it sees the function assigned
    // later; a copy taken now would be empty, and calling it would throw.
    std::function<void()> reload;
    auto reconcile = [&, currency](const ConsignmentLoadout &l) {
        if (!mayWriteStock(this, &dialog)) return;
        // Both figures are asked in boxes that hold them to what can be so:
        // no more back than went out, no remittance below 0.
        const std::optional<double> returned =
            questions().askNumber(&dialog, QStringLiteral("Reconcile Unsold Return — ") + l.consignment_number,
                                  QStringLiteral("Enter UNSOLD %1 returned to store out of %2 %1 loaded:")
                                      .arg(l.unit, QString::number(l.loaded_qty, 'f', 2)),
                                  NumberLimits{0, 0, l.loaded_qty, 2, 1});
        // Tests whether there was an answer, not its value. A return of 0 is valid and means that
        // the whole load was sold. Nothing has been written when either question is cancelled, so
        // the loadout stays open.
        if (!returned) return;
        // The figure the settlement will book, from the same function.
        const double expected = VaultDatabase::consignmentExpectedAmount(l, *returned);
        // Used for the wording of the next question. A load of 20 with 5 returned gives 15 sold.
        const double sold = l.loaded_qty - *returned;
        // The box opens on the expected amount, so a full settlement needs just a confirmation.
        // The upper limit leaves room for more than expected: with 3000 expected it is 106000, and
        // with 0 expected it is still 100000.
        const std::optional<double> cash = questions().askNumber(
            &dialog, QStringLiteral("Cash / Settlement Remitted — ") + l.consignment_number,
            QStringLiteral("Sold %1 %2 = Expected %3.\nEnter actual cash / M-Pesa remitted:")
                .arg(QString::number(sold, 'f', 2), l.unit, englishMoney(currency, expected)),
            NumberLimits{expected, 0, expected * 2 + 100000, 2, 1});
        if (!cash) return;
        FinancialDocument receipt;
        QString error;
        // Both answers go to the vault in one call. If it refuses, the row is left as it was and
        // can be reconciled again.
        if (!m_vault->reconcileConsignmentLoadout(tenant, l, QStringLiteral("Cash"), &receipt, *returned, *cash,
                                                  &error)) {
            showToast(&dialog, QStringLiteral("Reconciliation Blocked"),
                      error.isEmpty() ? QStringLiteral("The consignment could not be reconciled.") : error,
                      true);
            return;
        }
        reload();
        refresh();
        // The loadout passed in is the copy from before the settlement, so the stored one is read
        // again for its shortage figures. If it is not found, this stays blank and the message
        // leaves out the shortage.
        ConsignmentLoadout done;
        for (const ConsignmentLoadout &stored : m_vault->loadConsignmentLoadouts(tenant))
            if (stored.id == l.id) done = stored;
        // A settlement without a document number is reported as a plain return of stock; otherwise
        // the number of the posted document is named.
        QString message = receipt.doc_number.isEmpty() ? QStringLiteral("Unsold stock returned to store.")
                                                       : QStringLiteral("Posted ") + receipt.doc_number;
        // The shortage is added behind the first part, so one message can name both the posted
        // document and the shortage invoice.
        if (!done.shortage_doc_number.isEmpty())
            message += QStringLiteral(" · Shortage %1 invoiced to %2 (%3)")
                           .arg(englishMoney(currency, done.shortage_amount), done.party_name,
                                done.shortage_doc_number);
        showToast(&dialog, QStringLiteral("Consignment Reconciled — ") + l.consignment_number, message,
                  false);
    };
    // Must be assigned before the first fill below and before any handler can run. It copies
    // reconcile, whose own reference leads back to this function.
    reload = [=, this, &dialog] {
        const QString needle = search->text().trimmed().toLower();
        table->setRowCount(0);
        for (const ConsignmentLoadout &l : m_vault->loadConsignmentLoadouts(tenant)) {
            // Checked before the filter, so it counts the rows already shown and ends the loop
            // once the table is full.
            if (table->rowCount() >= kRegisterRows) break;
            // This one key decides the label; a record with another direction is shown as a van
            // agent's.
            const bool inward = l.direction == QLatin1String("inward_supplier");
            const QString who =
                (inward ? QStringLiteral("[SUPPLIER] ") : QStringLiteral("[VAN AGENT] ")) + l.party_name +
                (l.vehicle_or_route.isEmpty() ? QString() : QStringLiteral(" · ") + l.vehicle_or_route);
            // The search covers the number, the label with party and route, and the product. As
            // the label is part of the text, typing "[supplier]" lists the inward consignments.
            if (!needle.isEmpty() &&
                !(l.consignment_number + QLatin1Char(' ') + who + QLatin1Char(' ') + l.item_name)
                     .toLower()
                     .contains(needle))
                continue;
            const int row = table->rowCount();
            table->insertRow(row);
            table->setItem(row, 0, registerCell(l.consignment_number, true));
            table->setItem(row, 1, new QTableWidgetItem(who));
            table->setItem(row, 2,
                           new QTableWidgetItem(QStringLiteral("%1 (%2 %3 @ %4)")
                                                    .arg(l.item_name, QString::number(l.loaded_qty, 'f', 1),
                                                         l.unit, englishMoney(l.unit_price))));
            // Whatever is not marked as reconciled counts as open and gets a button. A reconciled
            // row gets plain text instead, so it cannot be settled a second time from here.
            if (l.status != QLatin1String("reconciled")) {
                table->setItem(row, 3, new QTableWidgetItem(QStringLiteral("Out in Field")));
                // Worked out for a return of 0, so it shows what is due if the whole load is sold.
                // The figure asked for at reconciliation is lower when stock comes back.
                table->setItem(row, 4,
                               new QTableWidgetItem(
                                   QStringLiteral("Expected ") +
                                   englishMoney(l.currency, VaultDatabase::consignmentExpectedAmount(l, 0))));
                auto *button = new QPushButton(QStringLiteral(" Reconcile"), table);
                button->setObjectName(QStringLiteral("PrimaryBtn"));
                button->setFixedHeight(30);
                button->setCursor(Qt::PointingHandCursor);
                // Both captures are copies: the loadout because the loop's element does not
                // outlive the loop, and reconcile because the button needs it later.
                QObject::connect(button, &QPushButton::clicked, table, [reconcile, l] { reconcile(l); });
                table->setCellWidget(row, 5, cellButton(table, button));
            } else {
                table->setItem(row, 3,
                               new QTableWidgetItem(QStringLiteral("Sold %1 · Ret %2")
                                                        .arg(QString::number(l.sold_qty, 'f', 1),
                                                             QString::number(l.returned_qty, 'f', 1))));
                // A difference of up to 0.01 is taken as rounding. A shortage of 0.01 reads as
                // balanced in green, and one of 250 is shown as short in red.
                const bool shortage = l.shortage_amount > 0.01;
                table->setItem(row, 4,
                               shortage
                                   ? registerCell(QStringLiteral("%1 · SHORT %2")
                                                      .arg(l.settlement_doc_number,
                                                           englishMoney(l.currency, l.shortage_amount)),
                                                  true, QColor("#DC2626"))
                                   : registerCell(l.settlement_doc_number + QStringLiteral(" · Balanced"),
                                                  true, QColor("#059669")));
                table->setItem(row, 5, new QTableWidgetItem(QStringLiteral("Reconciled")));
            }
        }
    };
    QObject::connect(search, &QLineEdit::textChanged, &dialog, [&reload] { reload(); });
    QObject::connect(dispatch, &QPushButton::clicked, &dialog, [&, picker] {
        if (!mayWriteStock(this, &dialog)) return;
        // Checked here so the cursor can be put in the field that needs filling. A name of spaces
        // alone is refused as well.
        if (party->text().trimmed().isEmpty()) {
            party->setFocus();
            showToast(&dialog, QStringLiteral("Party Required"),
                      QStringLiteral("Enter the Field Agent or Supplier name."), true);
            return;
        }
        // The consignment number and the product name are not set here; the message reads them
        // from this object after the dispatch.
        ConsignmentLoadout l;
        l.direction = direction->currentData().toString();
        l.party_name = party->text().trimmed();
        l.party_phone = phone->text().trimmed();
        l.vehicle_or_route = route->text().trimmed();
        l.item_id = picker->choice->currentData().toString();
        // Here the variant is a field of the record, whereas the write-off hands it over as a
        // separate argument.
        l.variant_id = chosenVariant(*picker, variant);
        l.loaded_qty = qty->value();
        l.unit_price = price->value();
        l.currency = currency;
        // The register shows a loadout with this status as out in the field and offers to
        // reconcile it.
        l.status = QStringLiteral("dispatched");
        QString error;
        if (!m_vault->dispatchConsignmentLoadout(tenant, l, &error)) {
            showToast(&dialog, QStringLiteral("Dispatch Blocked"),
                      error.isEmpty() ? QStringLiteral("Could not dispatch loadout.") : error, true);
            return;
        }
        // Reached after a successful dispatch. With the party emptied, the next dispatch is
        // refused until a name is entered again. Product, quantity and price stay, which suits
        // loading the same goods for another van.
        party->clear();
        route->clear();
        reload();
        refresh();
        showToast(&dialog, QStringLiteral("Dispatched — ") + l.consignment_number,
                  l.party_name + QStringLiteral(" · ") + l.item_name, false);
    });
    // Has to follow the assignment of reload above, as calling it while empty would throw.
    reload();
    questions().runDialog(&dialog);
}

} // namespace solvanta
