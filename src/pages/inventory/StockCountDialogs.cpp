// The counting operations of the inventory page: the physical stock take,
// the Restock button (by difference, for the product or the variant the
// operator names) and the serial / IMEI ledger.
#include "pages/inventory/InventoryPage.h"

#include "data/VaultDatabase.h"
#include "pages/inventory/OperationWidgets.h"
#include "pages/inventory/StockTakeSheet.h"
#include "records/Accounting.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

// The one test for writing stock on this page: the stock take and the restock stop without it,
// while the serial ledger still opens but with its registration panel disabled.
bool InventoryPage::canAdjustStock() const
{
    return level("inventory.stock_adjust") >= AccessLevel::FullAccess;
}

// Takes the operator from a snapshot of the catalogue through a sheet of counts to one posting.
// Nothing is written while the dialog is open: the counts live in the model, and the vault is
// called after the dialog has been accepted and at least one variance has been found.
void InventoryPage::openStockTakeDialog()
{
    if (!m_vault || !m_vault->isOpen() || !canAdjustStock()) {
        showToast(this, QStringLiteral("Restricted"),
                  QStringLiteral("Your current role cannot perform physical stock-take adjustments."), true);
        return;
    }
    const QString tenant = tenantId();
    // The model is built from a reference to this snapshot, so the shared pointer is held until
    // the function ends. Snapshot and model are declared before the dialog and the proxy and
    // therefore outlive both.
    const std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);
    StockTakeModel model(*snapshot, baseCurrency());
    if (model.rowCount() == 0) {
        showToast(this, QStringLiteral("No Products Found"),
                  QStringLiteral("Add products first before starting a physical stock-take."), true);
        return;
    }

    QDialog dialog(this);
    QVBoxLayout *root =
        beginOperationDialog(dialog, QStringLiteral("StockTakeDialog"),
                             QStringLiteral("Guided Physical Stock-Take & Variance Audit Sheet"),
                             QSize(860, 560), QMargins(24, 20, 24, 20), 12);
    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 12, 16, 12);
    auto *intro =
        new QLabel(QStringLiteral("Enter actual shelf counts below. Variances post automatically to "
                                  "Merchandise Inventory (1200) & COGS (5000)."),
                   panel);
    intro->setWordWrap(true);
    auto *totals = new QLabel(panel);
    totals->setObjectName(QStringLiteral("StockTakeTotals"));
    panelRow->addWidget(intro, 1);
    panelRow->addWidget(totals);
    root->addWidget(panel);
    auto *notes = new QLineEdit(&dialog);
    notes->setObjectName(QStringLiteral("StockTakeNotes"));
    notes->setPlaceholderText(QStringLiteral(
        "Audit reference / notes (e.g. Monthly End-of-Day Shelf Audit — Supervised by Manager)"));
    root->addWidget(notes);
    auto *search = new QLineEdit(&dialog);
    search->setObjectName(QStringLiteral("StockTakeSearch"));
    search->setPlaceholderText(QStringLiteral("Find a product on the sheet..."));
    search->setClearButtonEnabled(true);
    root->addWidget(search);

    // The search narrows what the table shows and leaves the model alone. The text is matched as a
    // fixed string, so a bracket or a plus sign in a product name is found as typed instead of
    // being read as a pattern.
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(StockTakeModel::ProductColumn);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QObject::connect(search, &QLineEdit::textChanged, &proxy, &QSortFilterProxyModel::setFilterFixedString);
    auto *table = new QTableView(&dialog);
    table->setObjectName(QStringLiteral("StockTakeTable"));
    prepareLongTable(table, 42);
    table->setModel(&proxy);
    // A view does not take ownership of its delegate, so the table is made its parent and deletes
    // it.
    auto *counts = new CountDelegate(table);
    table->setItemDelegateForColumn(StockTakeModel::CountedColumn, counts);
    // A single click or key press opens the editor, so the operator can go down the sheet typing
    // counts without a double click per cell.
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    QHeaderView *header = table->horizontalHeader();
    header->setSectionResizeMode(StockTakeModel::ProductColumn, QHeaderView::Stretch);
    // The product column takes the spare width; the columns from SystemColumn on start at 140
    // pixels and can be dragged. The loop relies on the product column standing before
    // SystemColumn.
    for (int c = StockTakeModel::SystemColumn; c < StockTakeModel::ColumnCount; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Interactive);
        header->resizeSection(c, 140);
    }
    root->addWidget(table, 1);
    auto updateTotals = [&] {
        totals->setText(model.totalsText());
        totals->setStyleSheet(model.totalsStyle());
    };
    QObject::connect(&model, &StockTakeModel::totalsChanged, &dialog, updateTotals);
    // The signal reports later changes, so the first totals have to be written by hand before the
    // dialog is shown.
    updateTotals();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *commit = buttons->button(QDialogButtonBox::Ok);
    // The doubled ampersand is Qt's escape: the button shows one "&", where a single one would be
    // taken as a shortcut mark.
    commit->setText(QStringLiteral("Commit Stock-Take && Post Ledger Adjustment"));
    markPrimary(commit);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    root->addWidget(buttons);

    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    // Read from the model and not from the proxy, so a search text left in the box does not drop
    // counts made on rows it hides.
    const std::vector<StockCountLine> lines = model.lines();
    // No lines means the counts agree with the system stock. That is a good result, so the toast
    // is the plain kind and the vault is not called.
    if (lines.empty()) {
        showToast(this, QStringLiteral("Stock Verified Exact"),
                  QStringLiteral("All physical counts matched system stock — no variance adjustment needed."),
                  false);
        return;
    }
    JournalEntry posted;
    QString error;
    // The tenant is the one read when the dialog was opened, so the posting goes to the same shop
    // the sheet was built for. The vault's own reason is shown on failure, with a general sentence
    // in its place when it gives none.
    if (!m_vault->postStockTakeVariances(tenant, lines, notes->text(), &posted, &error)) {
        showToast(this, QStringLiteral("Stock-Take Blocked"),
                  error.isEmpty() ? QStringLiteral("The stock-take could not be posted.") : error, true);
        return;
    }
    refresh();
    const int n = int(lines.size());
    // The entry number can be empty after a successful call; the message then gives the item count
    // alone instead of ending in a blank ledger number.
    showToast(this, QStringLiteral("Stock-Take Committed"),
              posted.entry_number.isEmpty()
                  ? QStringLiteral("Updated %1 item(s).").arg(n)
                  : QStringLiteral("Updated %1 item(s) · Posted Ledger %2").arg(n).arg(posted.entry_number),
              false);
}

namespace {

// The restock's quantity: a number box from -999,999 to 999,999 in steps of
// one, to two decimals, starting at 0. The box itself keeps what is typed
// within its range, so no typed text can be taken for a wrong quantity.
std::optional<double> askQuantity(FlowQuestions &questions, QWidget *parent, const QString &title,
                                  const QString &prompt)
{
    NumberLimits limits;
    limits.value = 0;
    limits.minimum = -999999;
    limits.maximum = 999999;
    limits.decimals = 2;
    limits.step = 1;
    return questions.askNumber(parent, title, prompt, limits);
}

// Drops trailing zeros for prompts: 12.50 reads "12.5" and 3.00 reads "3". Beyond ten significant
// digits the figure is rounded.
QString shortNumber(double v)
{
    return QString::number(v, 'g', 10);
}

} // namespace

// Leads to one of three ways: a product with variants asks for the variant and then the quantity,
// a serial-tracked one without variants goes to the serial ledger, and any other asks for the
// quantity at once. Role and vault are checked first, and a refusal here is silent.
void InventoryPage::restockProduct(const InventoryItem &product)
{
    if (!m_vault || !m_vault->isOpen() || !canAdjustStock()) return;
    const QString tenant = tenantId();
    if (product.variants.isEmpty()) {
        if (product.track_serials) {
            openSerialLedgerDialog(&product);
            return;
        }
        const std::optional<double> delta =
            askQuantity(questions(), this, QStringLiteral("Adjust Stock"),
                        QStringLiteral("Enter quantity to add (or negative to deduct) for %1 (current: %2):")
                            .arg(product.name, shortNumber(product.stock_qty)));
        // A missing answer and a typed 0 both end here, so the vault sees no empty adjustment.
        if (!delta || *delta == 0) return;
        QString error;
        // By difference against what is stored now: sales since the row was
        // drawn are kept.
        if (!m_vault->adjustItemStock(tenant, product.id, *delta, QString(), &error)) {
            showToast(this, QStringLiteral("Restock Blocked"),
                      error.isEmpty() ? QStringLiteral("The stock could not be adjusted.") : error, true);
            return;
        }
        showToast(this, QStringLiteral("Stock updated"), product.name, false);
        return;
    }
    // The labels are built in the order of product.variants, because the answer comes back as text
    // and its position in this list is what identifies the variant: the third label stands for
    // variants.at(2).
    QStringList choices;
    for (const ProductVariant &v : product.variants)
        choices << QStringLiteral("%1  (Current: %2 %3)").arg(v.name, shortNumber(v.stock_qty), product.unit);
    const std::optional<QString> chosen = questions().askChoice(
        this, QStringLiteral("Select Variation to Restock"),
        QStringLiteral("Choose variation of ") + product.name + QStringLiteral(":"), choices, false);
    if (!chosen) return;
    const int at = int(choices.indexOf(*chosen));
    // A text that is in none of the labels gives -1, which must not reach at() below.
    if (at < 0) return;
    const ProductVariant &variant = product.variants.at(at);
    // The figure in the prompt is for orientation; what is sent is the difference. If the prompt
    // shows 12, two are sold meanwhile and the operator enters -3, the stored 10 becomes 7, not 9.
    const std::optional<double> delta =
        askQuantity(questions(), this, QStringLiteral("Adjust Variation Stock"),
                    QStringLiteral("Enter quantity to add (or negative to deduct) for %1 — %2 (current: %3):")
                        .arg(product.name, variant.name, shortNumber(variant.stock_qty)));
    if (!delta || *delta == 0) return;
    QString error;
    // The variant id directs the change to that variant; the call for a product without variants
    // passes an empty id in this place.
    if (!m_vault->adjustItemStock(tenant, product.id, *delta, variant.id, &error)) {
        showToast(this, QStringLiteral("Restock Blocked"),
                  error.isEmpty() ? QStringLiteral("The variation stock could not be adjusted.") : error,
                  true);
        return;
    }
    showToast(this, QStringLiteral("Variation stock updated"),
              product.name + QStringLiteral(" (") + variant.name + QStringLiteral(")"), false);
}

namespace {

// Limits the rows drawn, not the units searched: the count is of rows that passed the filter, so a
// search can still bring up units beyond the first 200.
constexpr int kLedgerRows = 200;

// Fills both output values whatever it returns, so callers can tell an expired warranty from a
// missing one; days has a meaning only when validExpiry is true. The first ten characters are
// taken as the date, which cuts off a time of day. A sold unit with 0 days left still counts as
// active, one with -1 does not.
bool warrantyActive(const ProductSerial &s, const QDate &today, bool *validExpiry, int *days)
{
    const QDate expiry = QDate::fromString(s.warranty_expires_at.trimmed().left(10), Qt::ISODate);
    *validExpiry = expiry.isValid();
    *days = ProductSerial::warrantyDaysRemaining(s, today);
    return s.status == QLatin1String("sold") && *validExpiry && *days >= 0;
}

} // namespace

// Shows, looks up and registers serial numbers in one dialog. A product passed in limits the list
// to its units and is preselected for registration; with null the list is asked for without a
// product id. An open vault is enough to read, while registering also needs the stock right.
// Registrations are written at the click of their button, not when the dialog closes.
void InventoryPage::openSerialLedgerDialog(const InventoryItem *product)
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    // Read once, so the list and the lookup judge warranties against the same day for as long as
    // the dialog stays open.
    const QDate today = m_vault->today();
    const QString onlyProduct = product ? product->id : QString();
    const std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);

    QDialog dialog(this);
    QVBoxLayout *root =
        beginOperationDialog(dialog, QStringLiteral("SerialLedgerDialog"),
                             QStringLiteral("Serial / IMEI Ledger & Customer Warranty Verification"),
                             QSize(820, 620), QMargins(24, 22, 24, 20), 14);
    auto *heading = new QLabel(QStringLiteral("Serial / IMEI Tracking & Instant Warranty Lookup"), &dialog);
    heading->setObjectName(QStringLiteral("CardTitle"));
    root->addWidget(heading);

    auto *lookupPanel = new QFrame(&dialog);
    lookupPanel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *lookupBox = new QVBoxLayout(lookupPanel);
    lookupBox->setContentsMargins(14, 12, 14, 12);
    lookupBox->setSpacing(8);
    auto *lookupRow = new QHBoxLayout;
    auto *lookupEdit = new QLineEdit(lookupPanel);
    lookupEdit->setObjectName(QStringLiteral("SerialLookup"));
    lookupEdit->setPlaceholderText(
        QStringLiteral("Scan or enter any 15-digit IMEI or Serial Number to verify status & warranty..."));
    auto *verify = new QPushButton(QStringLiteral("  Verify IMEI / Warranty"), lookupPanel);
    verify->setObjectName(QStringLiteral("PrimaryBtn"));
    verify->setIcon(glyphIcon(0xF3ED, Qt::white, 13));
    // In a dialog, Enter in a line edit would press an auto-default button. All three buttons
    // switch this off, so Enter after a scanned number runs the lookup and does not register
    // serials or close the ledger.
    verify->setAutoDefault(false);
    lookupRow->addWidget(lookupEdit, 1);
    lookupRow->addWidget(verify);
    auto *result =
        new QLabel(QStringLiteral("Scan any Serial or IMEI above to check stock status, invoice/receipt #, "
                                  "customer, and warranty expiry."),
                   lookupPanel);
    result->setObjectName(QStringLiteral("SerialLookupResult"));
    result->setWordWrap(true);
    result->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 600;"));
    lookupBox->addLayout(lookupRow);
    lookupBox->addWidget(result);
    root->addWidget(lookupPanel);

    auto *registerPanel = new QFrame(&dialog);
    registerPanel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *registerBox = new QVBoxLayout(registerPanel);
    registerBox->setContentsMargins(14, 12, 14, 12);
    registerBox->setSpacing(8);
    auto *registerRow = new QHBoxLayout;
    auto productLabel = [](const CatalogueItem &p) {
        return QStringLiteral("%1  (Stock: %2 %3)")
            .arg(p.name, QString::number(p.stock_qty, 'g', 10), p.unit);
    };
    std::shared_ptr<ProductPicker> picker =
        makeProductPicker(registerPanel, QStringLiteral("SerialProduct"), snapshot, productLabel);
    if (product) picker->select(product->id);
    // A product with variants registers its units against the one named.
    QComboBox *variantChoice = makeVariantChoice(registerPanel, QStringLiteral("SerialVariant"), picker);
    auto *warranty = new QSpinBox(registerPanel);
    warranty->setObjectName(QStringLiteral("SerialWarranty"));
    // The range must come before the value: a new spin box stops at 99, so 120 months set first
    // would be cut to 99.
    warranty->setRange(0, 120);
    warranty->setSuffix(QStringLiteral(" mos warranty"));
    // A product's own term is used from one month up; with no product or a term of 0 the box
    // starts at 12. A term above 120 is held at 120 by the range.
    warranty->setValue(product && product->warranty_months >= 1 ? product->warranty_months : 12);
    auto *addToStock = new QCheckBox(QStringLiteral("Add count to product stock"), registerPanel);
    addToStock->setObjectName(QStringLiteral("SerialAddToStock"));
    addToStock->setChecked(true);
    registerRow->addWidget(picker->box, 1);
    registerRow->addWidget(variantChoice);
    registerRow->addWidget(warranty);
    registerRow->addWidget(addToStock);
    auto *paste = new QPlainTextEdit(registerPanel);
    paste->setObjectName(QStringLiteral("SerialPaste"));
    paste->setFixedHeight(78);
    paste->setPlaceholderText(
        QStringLiteral("Scan or paste Serial / IMEI numbers here (one per line or comma-separated)..."));
    auto *registerButton = new QPushButton(QStringLiteral("  + Register Serials into Stock"), registerPanel);
    registerButton->setObjectName(QStringLiteral("PrimaryBtn"));
    registerButton->setIcon(glyphIcon(0xF067, Qt::white, 12));
    registerButton->setAutoDefault(false);
    auto *registerButtons = new QHBoxLayout;
    registerButtons->addStretch(1);
    registerButtons->addWidget(registerButton);
    registerBox->addLayout(registerRow);
    registerBox->addWidget(paste);
    registerBox->addLayout(registerButtons);
    root->addWidget(registerPanel);
    // Below the stock right the ledger is a lookup only.
    const bool writes = canAdjustStock();
    // Disabling the panel disables all the fields and the button inside it; lookup, search and
    // list are outside and stay usable.
    registerPanel->setEnabled(writes);
    if (!writes) registerPanel->setToolTip(QStringLiteral("View-only access for your current role"));

    auto *filter = new QLineEdit(&dialog);
    filter->setObjectName(QStringLiteral("SerialLedgerSearch"));
    filter->setPlaceholderText(
        QStringLiteral("Search the ledger by serial, product, receipt or customer..."));
    filter->setClearButtonEnabled(true);
    root->addWidget(filter);
    auto *table = new QTableWidget(0, 5, &dialog);
    table->setObjectName(QStringLiteral("SerialLedgerTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Serial / IMEI"), QStringLiteral("Product"),
                                      QStringLiteral("Status"), QStringLiteral("Receipt / Customer"),
                                      QStringLiteral("Warranty Status")});
    styleDataTable(table, 38);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int c : {0, 2, 4})
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    for (int c : {1, 3})
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    root->addWidget(table, 1);

    // Rebuilds the list from the vault on opening, on each change of the search text and after a
    // registration. The lambda captures copies, because the connections keep their own copies of
    // it and run them later.
    auto refreshLedger = [=, this] {
        const std::vector<ProductSerial> units = m_vault->listProductSerials(tenant, onlyProduct, QString());
        const QString needle = filter->text().trimmed().toLower();
        table->setRowCount(0);
        for (const ProductSerial &s : units) {
            if (table->rowCount() >= kLedgerRows) break; // the newest 200
            // The four fields are joined with spaces and compared in lower case, so a search can
            // run across two neighbours: "a17 phone" finds serial A17 of the item Phone.
            if (!needle.isEmpty() && !(s.serial_number + QLatin1Char(' ') + s.item_name + QLatin1Char(' ') +
                                       s.sold_doc_number + QLatin1Char(' ') + s.customer_name)
                                          .toLower()
                                          .contains(needle))
                continue;
            const int row = table->rowCount();
            table->insertRow(row);
            auto *serial = new QTableWidgetItem(s.serial_number);
            QFont bold = serial->font();
            bold.setWeight(QFont::Bold);
            serial->setFont(bold);
            table->setItem(row, 0, serial);
            table->setItem(row, 1, new QTableWidgetItem(s.item_name));
            // Decides three columns: the pill, whether the receipt column shows the day received
            // or the document and customer, and whether the warranty gets an expiry.
            const bool inStock = s.status == QLatin1String("in_stock");
            table->setCellWidget(
                row, 2,
                inStock ? createStatusPill(QStringLiteral("IN STOCK"), QStringLiteral("#059669"),
                                           QStringLiteral("rgba(16,185,129,0.14)"), 0xF00C, table)
                        : createStatusPill(QStringLiteral("SOLD"), QStringLiteral("#4F46E5"),
                                           QStringLiteral("rgba(79,70,229,0.14)"), 0xF543, table));
            table->setItem(row, 3,
                           new QTableWidgetItem(
                               inStock
                                   ? QStringLiteral("Received %1").arg(s.received_at.left(10))
                                   : s.sold_doc_number + (s.customer_name.isEmpty()
                                                              ? QString()
                                                              : QStringLiteral(" · ") + s.customer_name)));
            const QString base = s.warranty_months <= 0 ? QStringLiteral("No warranty")
                                                        : QStringLiteral("%1 mos").arg(s.warranty_months);
            bool valid = false;
            int days = 0;
            const bool active = warrantyActive(s, today, &valid, &days);
            auto *warrantyCell = new QTableWidgetItem(base);
            // A unit in stock keeps the plain term, such as "12 mos", and so does a sold one
            // without a readable expiry date. Otherwise the text becomes the days left in green or
            // the expiry in red.
            if (!inStock && valid) {
                const QString expiry = s.warranty_expires_at.trimmed().left(10);
                warrantyCell->setText(active ? QStringLiteral("ACTIVE (%1d left · %2)").arg(days).arg(expiry)
                                             : QStringLiteral("EXPIRED (%1)").arg(expiry));
                warrantyCell->setForeground(QColor(active ? "#059669" : "#DC2626"));
            }
            table->setItem(row, 4, warrantyCell);
        }
    };
    QObject::connect(filter, &QLineEdit::textChanged, &dialog, refreshLedger);

    // Answers for one number in three ways: not found, in stock with the term it will be sold
    // with, or sold with its receipt and warranty. It searches the whole shop, so a number is
    // found even when the list below is limited to another product. An empty box leaves the last
    // answer standing.
    auto lookup = [=, this] {
        const QString text = lookupEdit->text().trimmed();
        if (text.isEmpty()) return;
        ProductSerial unit;
        if (!m_vault->findProductSerial(tenant, text, &unit)) {
            result->setStyleSheet(QStringLiteral("color: #DC2626; font-size: 12.5px; font-weight: 700;"));
            result->setText(
                QStringLiteral("✗ Serial / IMEI \"%1\" was not found in this shop's vault.").arg(text));
            return;
        }
        if (unit.status == QLatin1String("in_stock")) {
            result->setStyleSheet(QStringLiteral("color: #059669; font-size: 12.5px; font-weight: 700;"));
            result->setText(QStringLiteral("✓ IN STOCK — %1 (SN/IMEI: %2 • %3 months warranty on sale)")
                                .arg(unit.item_name, unit.serial_number)
                                .arg(unit.warranty_months));
            return;
        }
        bool valid = false;
        int days = 0;
        const bool active = warrantyActive(unit, today, &valid, &days);
        const QString expiry = unit.warranty_expires_at.trimmed().left(10);
        // Amber covers both an expired warranty and a missing date; the state text built next says
        // which of the two it is.
        result->setStyleSheet(active
                                  ? QStringLiteral("color: #059669; font-size: 12.5px; font-weight: 700;")
                                  : QStringLiteral("color: #D97706; font-size: 12.5px; font-weight: 700;"));
        const QString state =
            !valid ? QStringLiteral("None")
                   : (active ? QStringLiteral("%1 days remaining (expires %2)").arg(days).arg(expiry)
                             : QStringLiteral("Expired on %1").arg(expiry));
        // All six values go into a single arg() call, which fills the places in one pass. With
        // chained calls, a "%2" inside a customer or product name would be taken for a place to
        // fill.
        result->setText(
            QStringLiteral("%1 — %2 • Sold on %3 (%4)%5 • Warranty: %6")
                .arg(active ? QStringLiteral("✓ UNDER ACTIVE WARRANTY")
                            : QStringLiteral("⚠ WARRANTY EXPIRED / NONE"),
                     unit.item_name,
                     unit.sold_doc_number.isEmpty() ? QStringLiteral("POS") : unit.sold_doc_number,
                     unit.sold_at.left(10),
                     unit.customer_name.isEmpty() ? QString() : QStringLiteral(" to ") + unit.customer_name,
                     state));
    };
    QObject::connect(verify, &QPushButton::clicked, &dialog, lookup);
    // Lets a scanner that sends Enter after the number start the lookup without a click.
    QObject::connect(lookupEdit, &QLineEdit::returnPressed, &dialog, lookup);

    QObject::connect(registerButton, &QPushButton::clicked, &dialog, [=, &dialog, this] {
        // Asked again at the click, in addition to the panel being disabled when the dialog was
        // built.
        if (!mayWriteStock(this, &dialog)) return;
        const CatalogueItem *p = picker->current();
        if (!p) return;
        QStringList kept;
        QSet<QString> seen;
        // A run of line breaks, commas or semicolons counts as one separator. Repeats are dropped
        // without regard to case and the first spelling is kept: "A1, a1; B2" gives A1 and B2.
        // Spaces inside a number stay.
        for (const QString &piece :
             paste->toPlainText().split(QRegularExpression(QStringLiteral("[\\r\\n,;]+")))) {
            const QString number = piece.trimmed();
            if (number.isEmpty() || seen.contains(number.toLower())) continue;
            seen.insert(number.toLower());
            kept << number;
        }
        if (kept.isEmpty()) {
            paste->setFocus();
            return;
        }
        // An empty id is right for a product without variants, but for one that has them it means
        // none was picked, and the registration stops before anything is written.
        const QString variantId = chosenVariant(*picker, variantChoice);
        if (!p->variants.isEmpty() && variantId.isEmpty()) {
            showToast(&dialog, QStringLiteral("Choose a Variation"),
                      QStringLiteral("Pick which variation of %1 these units belong to.").arg(p->name), true);
            return;
        }
        QString error;
        const int added = m_vault->registerProductSerial(tenant, p->id, variantId, kept, warranty->value(),
                                                         addToStock->isChecked(), &error);
        // The call returns how many units were added, which is the number reported below. On a
        // refusal the pasted text stays in its box for correction; it is cleared after this check.
        if (added == 0 && !error.isEmpty()) {
            showToast(&dialog, QStringLiteral("Registration Blocked"), error, true);
            return;
        }
        paste->clear();
        refreshLedger();
        showToast(&dialog, QStringLiteral("Serials Registered"),
                  QStringLiteral("Added %1 unique Serial / IMEI unit(s) into stock.").arg(added), false);
    });

    auto *doneRow = new QHBoxLayout;
    doneRow->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("  Done"), &dialog);
    done->setObjectName(QStringLiteral("PrimaryBtn"));
    done->setAutoDefault(false);
    QObject::connect(done, &QPushButton::clicked, &dialog, &QDialog::accept);
    doneRow->addWidget(done);
    root->addLayout(doneRow);
    // Fills the list for the first time, since the search box sends its signal on a change of
    // text.
    refreshLedger();
    // The result is not looked at: closing the window and pressing Done come to the same, as
    // registrations are already stored. The page is refreshed either way, because they may have
    // changed the stock it shows.
    questions().runDialog(&dialog);
    refresh();
}

} // namespace solvanta
