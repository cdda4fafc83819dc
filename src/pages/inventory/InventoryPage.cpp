/*
 * Lays out the products page as a header with tools, four figure cards and a filterable table, and
 * keeps them in step with the vault. A change in the vault leads to refresh(), at once or through
 * m_stale when the page is next shown; refresh() applies permissions, hands the snapshot to the
 * model, filters it and then writes the figures. The search box and the two combo boxes lead to
 * applyFilter(), which works on the snapshot the model holds. m_catalogueArrival tells whether a
 * catalogue is still owed, and while it is, the figures stay as dashes. Row buttons read the
 * product afresh from the vault before a dialog gets it.
 */
#include "pages/inventory/InventoryPage.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/inventory/InventoryDelegates.h"
#include "pages/inventory/InventoryModel.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "pages/pos/CatalogueDelegates.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QAction>
#include <QHash>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// Pixels, used both for the table's styling and for its fixed row height, so the two must stay
// equal. The 38-pixel product pictures fit with 16 pixels to spare.
constexpr int kRowHeight = 54;

// Builds the look shared by the four secondary header buttons. An empty tooltip is skipped, as for
// Tools, and the button belongs to the parent until a layout or a menu needs it.
QPushButton *headerButton(const QString &text, int glyph, const QColor &color, const QString &tooltip,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(glyphIcon(glyph, color, 13));
    if (!tooltip.isEmpty()) button->setToolTip(tooltip);
    return button;
}

} // namespace

// The model is made before the build steps because buildCatalogueCard() hands it to the table, and
// every control exists before a vault signal can reach refresh(). A null vault is allowed: the
// page is built, but nothing is connected and the gates stay shut.
InventoryPage::InventoryPage(VaultDatabase *vault, QWidget *parent) : QWidget(parent), m_vault(vault)
{
    m_model = new InventoryModel(this);
    // The tenant is asked for at each read, not captured, so the reader follows a change of
    // tenant. Without a vault it answers false and leaves the item untouched.
    m_model->setProductReader([this](const QString &id, InventoryItem *out) {
        return m_vault && m_vault->inventoryItemById(tenantId(), id, out);
    });
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 24, 28, 24);
    root->setSpacing(16);
    buildHeader(root);
    buildKpis(root);
    buildCatalogueCard(root);
    if (m_vault) {
        connect(m_vault, &VaultDatabase::dataChanged, this, &InventoryPage::onDataChanged);
        // Unlike a data change, a change of permissions refreshes a hidden page too, so its
        // buttons and columns already match the role when it is next shown.
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &InventoryPage::refresh);
    }
    // The data is read when the page is first shown, as after a change
    // while it was hidden: a window builds every page at start.
    m_stale = true;
}

InventoryPage::~InventoryPage() = default;

void InventoryPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

// A question handler set from outside takes the dialogs and yes/no questions of this page; with
// none set they go to the standard dialogs. Dialogs should be run through here so that both cases
// behave alike.
FlowQuestions &InventoryPage::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

void InventoryPage::buildHeader(QVBoxLayout *root)
{
    // Stays null unless createPageHeader() fills it with the layout for the buttons, which is why
    // it is tested before they are added at the end.
    QHBoxLayout *actions = nullptr;
    QWidget *header = createPageHeader(
        QStringLiteral("Products & Stock"),
        QStringLiteral(
            "Manage categories & subcategories, variable products (sizes/colors/packs), wholesale tiers & barcodes"),
        0xF468, QStringLiteral("#4F46E5"), this, &actions);
    root->addWidget(header);

    m_categoriesButton = headerButton(QStringLiteral("  Categories"), 0xF5FD, QColor("#6366F1"),
                                      QStringLiteral("Manage Product Categories & Nested Subcategories (Parent › "
                                                     "Subcategory)"),
                                      this);
    connect(m_categoriesButton, &QPushButton::clicked, this, &InventoryPage::openCategoryDialog);
    m_labelsButton = headerButton(QStringLiteral("  Labels"), 0xF02A, QColor("#4F46E5"),
                                  QStringLiteral("Open Barcode Sticker & Supermarket Shelf Price-Tag Studio (Thermal "
                                                 "Roll & A4 Sheets)"),
                                  this);
    // A null product opens the studio with no product chosen, while the label button on a row
    // passes that row's product to the same method.
    connect(m_labelsButton, &QPushButton::clicked, this, [this] { openLabelStudioDialog(nullptr); });
    m_autoReorderButton = headerButton(QStringLiteral("  Auto-Reorder"), 0xF201, QColor("#D97706"),
                                       QStringLiteral("Smart Reorder Forecasting (30-Day Sales Velocity & Days of "
                                                      "Stock Remaining) + 1-Click Auto-LPO Generator"),
                                       this);
    connect(m_autoReorderButton, &QPushButton::clicked, this, [this] { openReorderForecastDialog(); });
    m_toolsButton = headerButton(QStringLiteral("  Tools"), 0xF1DE, themeSecondaryTextColor(), QString(), this);
    auto *menu = new QMenu(m_toolsButton);
    // Adds one entry and ties its slot to the page's lifetime. The action is returned so that
    // entries whose visibility depends on permissions can be kept in a member; the others drop it.
    // Texts carry a doubled ampersand because Qt reads a single one as a shortcut mark.
    auto addEntry = [&](const QString &text, int glyph, const char *color, auto slot) {
        QAction *action = menu->addAction(glyphIcon(glyph, QColor(color), 13), text);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_manageCategoriesAction = addEntry(QStringLiteral("Manage Categories && Subcategories..."), 0xF5FD, "#6366F1",
                                        [this] { openCategoryDialog(); });
    m_stockTakeAction = addEntry(QStringLiteral("Physical Stock-Take && Variance Audit..."), 0xF0AE, "#059669",
                                 [this] { openStockTakeDialog(); });
    m_branchTransfersAction = addEntry(QStringLiteral("Branch-to-Branch Stock Transfers..."), 0xF362, "#0EA5E9",
                                       [this] { openStockTransferDialog(); });
    addEntry(QStringLiteral("Serial / IMEI && Warranty Lookup..."), 0xF3ED, "#059669",
             [this] { openSerialLedgerDialog(nullptr); });
    m_breakBulkAction = addEntry(QStringLiteral("Break-Bulk Unit Converter (Sack/Carton → Retail)..."), 0xF49E,
                                 "#D97706", [this] { openBreakBulkDialog(); });
    addEntry(QStringLiteral("Smart Reorder Forecast && Auto-LPO Generator..."), 0xF201, "#D97706",
             [this] { openReorderForecastDialog(); });
    addEntry(QStringLiteral("Manufacturing && Production Batch Runs (MFG)..."), 0xF013, "#7C3AED",
             [this] { openProductionBatchesDialog(); });
    addEntry(QStringLiteral("Field-Agent Van Loadout && Consignment (CSG)..."), 0xF0D1, "#0D9488",
             [this] { openConsignmentLoadoutDialog(); });
    addEntry(QStringLiteral("Spoilage, Breakage && Tax Write-Off Register (WST)..."), 0xF2ED, "#DC2626",
             [this] { openStockWastageDialog(); });
    addEntry(QStringLiteral("Warehouse Bin / Shelf Locations && Picking Slips..."), 0xF3C5, "#0EA5E9",
             [this] { openBinPickingStudioDialog(); });
    addEntry(QStringLiteral("Multi-Warehouse / Store Locations && Balances (LOC)..."), 0xF54E, "#4F46E5",
             [this] { openWarehouseLocationsDialog(); });
    // Marks the place for the industry desks: insertToolsEntries() puts them before this
    // separator, so they land between the stock tools above and the import and export entries
    // below, however late they come.
    m_toolsDesksAnchor = menu->addSeparator();
    m_quickBooksAction = addEntry(QStringLiteral("QuickBooks Import / Export (.CSV / .IIF)..."), 0xF021, "#10B981",
                                  [this] { openQuickBooksDialog(); });
    m_importAction = addEntry(QStringLiteral("Import Excel (.XLSX) / CSV..."), 0xF093, "#0EA5E9", [this] { importCsv(); });
    m_exportAction = addEntry(QStringLiteral("Export Excel (.XLSX) / CSV..."), 0xF019, "#059669", [this] { exportCsv(); });
    // The industry desks' entries (and their families' submenus) are made
    // when the menu is first opened or asked for: the page's first showing
    // draws only the button. The press that opens it fills it before the
    // button pops it up, so it is placed at its full size.
    connect(m_toolsButton, &QPushButton::pressed, this, &InventoryPage::fillToolsMenu);
    // Covers a menu that is shown without a press of the button. After a press this second call
    // finds nothing waiting and returns.
    connect(menu, &QMenu::aboutToShow, this, &InventoryPage::fillToolsMenu);
    // Has to come after the pressed connection above. setMenu() connects the button's own popup to
    // the same signal and slots run in the order they were connected, so with the lines swapped
    // the menu would pop up before it was filled.
    m_toolsButton->setMenu(menu);

    m_addProductButton = new QPushButton(QStringLiteral("  Add Product"), this);
    m_addProductButton->setObjectName(QStringLiteral("PrimaryBtn"));
    m_addProductButton->setIcon(glyphIcon(0xF067, Qt::white, 14));
    m_addProductButton->setCursor(Qt::PointingHandCursor);
    connect(m_addProductButton, &QPushButton::clicked, this, [this] { openItemDialog(nullptr); });

    if (actions) {
        for (QPushButton *b :
             {m_categoriesButton, m_labelsButton, m_autoReorderButton, m_toolsButton, m_addProductButton})
            actions->addWidget(b);
    }
}

// Each card gets the address of a label member, which refresh() later fills by itself; the cards
// are not built again. A click on a card leads to a filtered list or to a breakdown dialog.
void InventoryPage::buildKpis(QVBoxLayout *root)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *total = createKpiCard(QStringLiteral("TOTAL PRODUCTS"), QStringLiteral("Active items in your catalog"),
                                0xF468, QStringLiteral("#4F46E5"), &m_totalProductsLabel, this, [this] {
                                    showAllProducts();
                                    showToast(this, QStringLiteral("Showing full catalog"),
                                              QStringLiteral("Displaying all active products."), false);
                                });
    m_stockValueCard = createKpiCard(QStringLiteral("STOCK VALUE"), QStringLiteral("Current stock at selling price"),
                                     0xF54E, QStringLiteral("#10B981"), &m_stockValueLabel, this,
                                     [this] { openStockValueBreakdown(); });
    auto *low = createKpiCard(QStringLiteral("LOW STOCK ALERTS"), QStringLiteral("Items at or below reorder alert"),
                              0xF071, QStringLiteral("#F59E0B"), &m_lowStockLabel, this,
                              [this] { openLowStockBreakdown(); });
    auto *expiry =
        createKpiCard(QStringLiteral("BATCH / EXPIRY ALERTS"), QStringLiteral("Expiring ≤ 30 days or expired"), 0xF017,
                      QStringLiteral("#DC2626"), &m_expiryAlertsLabel, this, [this] {
                          // The entry is found by its key, so the box can be reordered freely.
                          // Setting the index runs applyFilter() through its signal. The search
                          // text and category stay as they are, unlike on the total and low-stock
                          // paths, so the expiry view is narrowed by them.
                          const int at = m_stockFilter->findData(InventoryModel::kExpiry, Qt::UserRole,
                                                                 Qt::MatchExactly | Qt::MatchCaseSensitive);
                          if (at >= 0) m_stockFilter->setCurrentIndex(at);
                          showToast(this, QStringLiteral("FEFO Expiry Filter"),
                                    QStringLiteral("Showing near-expiry (≤ 30 days) and expired batches."), false);
                      });
    total->setObjectName(QStringLiteral("TotalProductsCard"));
    m_stockValueCard->setObjectName(QStringLiteral("StockValueCard"));
    low->setObjectName(QStringLiteral("LowStockCard"));
    expiry->setObjectName(QStringLiteral("ExpiryAlertsCard"));
    for (QWidget *card : std::initializer_list<QWidget *>{total, m_stockValueCard, low, expiry})
        row->addWidget(card, 1);
    root->addLayout(row);
}

void InventoryPage::buildCatalogueCard(QVBoxLayout *root)
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(14);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_searchEdit = new QLineEdit(card);
    m_searchEdit->setObjectName(QStringLiteral("InventorySearch"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Search by product name, code, or barcode..."));
    m_searchEdit->setClearButtonEnabled(true);
    addLineEditGlyph(m_searchEdit, 0xF002, QColor("#64748B"));
    filters->addWidget(m_searchEdit, 1);
    m_categoryFilter = new QComboBox(card);
    m_categoryFilter->setObjectName(QStringLiteral("CategoryFilter"));
    m_categoryFilter->setMinimumWidth(190);
    // An empty id means no category filter. While this is the only entry, refresh() takes the box
    // as not yet filled, so a second fixed entry here would break its count() == 1 test.
    m_categoryFilter->addItem(QStringLiteral("All Categories"), QString());
    filters->addWidget(m_categoryFilter);
    m_stockFilter = new QComboBox(card);
    m_stockFilter->setObjectName(QStringLiteral("StockFilter"));
    m_stockFilter->setMinimumWidth(210);
    // Has to stay first: applyFilter() reads an index above 0 as a chosen filter, and
    // showAllProducts() and showLowStock() go back to index 0 to clear a box.
    m_stockFilter->addItem(QStringLiteral("All Stock Levels"), QString());
    m_stockFilter->addItem(QStringLiteral("Variable Products (Sizes/Colors)"), InventoryModel::kVariants);
    m_stockFilter->addItem(QStringLiteral("Low & Out of Stock"), InventoryModel::kLow);
    m_stockFilter->addItem(QStringLiteral("Near Expiry (≤30d) / Expired"), InventoryModel::kExpiry);
    m_stockFilter->addItem(QStringLiteral("Wholesale Tier Items"), InventoryModel::kWholesale);
    m_stockFilter->addItem(QStringLiteral("Healthy Stock"), InventoryModel::kHealthy);
    filters->addWidget(m_stockFilter);
    layout->addLayout(filters);
    // Filtering never reads the vault: the model filters the snapshot it holds.
    connect(m_searchEdit, &QLineEdit::textChanged, this, &InventoryPage::applyFilter);
    // Both boxes are filled before they are connected. Adding the first entry moves the index from
    // -1 to 0 and sends this signal, which would run applyFilter() while the table stack does not
    // exist yet.
    connect(m_categoryFilter, &QComboBox::currentIndexChanged, this, &InventoryPage::applyFilter);
    connect(m_stockFilter, &QComboBox::currentIndexChanged, this, &InventoryPage::applyFilter);

    // The stack first and its pages made under it: a table moved in from
    // the card would be styled a second time.
    m_tableStack = new TableViewStack(card);
    m_table = new QTableView(m_tableStack);
    m_table->setObjectName(QStringLiteral("InventoryTable"));
    m_table->setModel(m_model);
    styleDataTable(m_table, kRowHeight);
    m_table->setIconSize(QSize(38, 38));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setWordWrap(false);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(76);
    header->setSectionResizeMode(InventoryModel::ProductColumn, QHeaderView::Stretch);
    // Fixed widths: sizing to contents would measure every row of a large
    // catalogue on each change.
    header->setSectionResizeMode(InventoryModel::CodeColumn, QHeaderView::Interactive);
    header->resizeSection(InventoryModel::CodeColumn, 150);
    header->setSectionResizeMode(InventoryModel::StockColumn, QHeaderView::Interactive);
    header->resizeSection(InventoryModel::StockColumn, 130);
    header->setSectionResizeMode(InventoryModel::PriceColumn, QHeaderView::Interactive);
    header->resizeSection(InventoryModel::PriceColumn, 190);
    header->setSectionResizeMode(InventoryModel::ActionsColumn, QHeaderView::Fixed);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The view does not take ownership of a column delegate, so the table is given as its parent
    // to have it deleted along with the table.
    m_table->setItemDelegateForColumn(InventoryModel::StockColumn, new StockPillDelegate(m_table));
    m_actions = new RowActionsDelegate(m_table);
    m_table->setItemDelegateForColumn(InventoryModel::ActionsColumn, m_actions);
    // The hint is asked for with an empty option and index, so the width comes from the delegate
    // itself and not from a row. This works with no products loaded and has to follow the
    // delegate's creation.
    header->resizeSection(InventoryModel::ActionsColumn, m_actions->sizeHint({}, {}).width());
    // The table shows the model directly, with no proxy between, so the row of the index is the
    // row among the filtered products that productAt() expects. A sorting proxy added later would
    // need mapping here.
    connect(m_actions, &RowActionsDelegate::clicked, this,
            [this](const QModelIndex &index, int action) { onRowAction(index.row(), action); });

    // The "no products yet" state is made the first time the catalogue is
    // found empty: a shop with products never builds it.
    m_tableStack->setPagesMakingEmptyState(m_table, [this](QWidget *parent) {
        auto *empty = new EmptyStateWidget(
            0xF468, QStringLiteral("#4F46E5"), QStringLiteral("No products in your catalog yet"),
            QStringLiteral(
                "Add your first product or import a CSV spreadsheet to track stock levels and start selling."),
            QStringLiteral("Add First Product"), parent);
        empty->setObjectName(QStringLiteral("InventoryEmptyState"));
        connect(empty, &EmptyStateWidget::actionClicked, this, [this] { openItemDialog(nullptr); });
        return empty;
    });
    layout->addWidget(m_tableStack, 1);
    root->addWidget(card, 1);
}

// Without a vault the answer is Locked, so callers that compare with ViewOnly or FullAccess refuse
// without a null check of their own.
int InventoryPage::level(const char *key) const
{
    if (!m_vault) return AccessLevel::Locked;
    return permissionLevel(m_vault->currentPermissions(), QString::fromLatin1(key));
}

QString InventoryPage::tenantId() const
{
    return m_vault ? m_vault->currentTenantId() : QString();
}

// Falls back to KES both without a vault and when the profile's currency is blank; a value of two
// spaces is trimmed to nothing and gives KES too. The profile is loaded on each call.
QString InventoryPage::baseCurrency() const
{
    if (!m_vault) return QStringLiteral("KES");
    const QString currency = m_vault->loadTenantProfile().base_currency.trimmed();
    return currency.isEmpty() ? QStringLiteral("KES") : currency;
}

namespace {

// Who may see what the stock is worth: the catalogue's keeper, or whoever
// reads the revenue or the financial reports.
bool seesStockValue(const PermissionMap &map)
{
    // One of the three is enough, but the catalogue right must be full while the other two count
    // from view-only up. A role with view-only on both the catalogue and the financial reports
    // passes through the reports; with the catalogue alone it does not.
    return permissionLevel(map, QStringLiteral("inventory.catalog")) == AccessLevel::FullAccess ||
           permissionLevel(map, QStringLiteral("analytics.revenue")) >= AccessLevel::ViewOnly ||
           permissionLevel(map, QStringLiteral("reports.financial")) >= AccessLevel::ViewOnly;
}

} // namespace

// Decides by comparing member pointers, so a new dialog that changes stock has to be added to the
// list, or it opens for whoever sees the page. With view-only on both rights, openBreakBulkDialog
// gives false and openConsignmentLoadoutDialog gives true. The compared methods must stay
// non-virtual, since the result is unspecified for virtual ones.
bool InventoryPage::mayOpen(void (InventoryPage::*builder)()) const
{
    if (!m_vault) return false;
    // The dialogs that count, move, convert or reorder stock are offered at
    // Full Access to stock adjustments only; the registers and lookups to
    // whoever sees the page, each refusing its own writes below Full Access.
    for (void (InventoryPage::*gated)() :
         {&InventoryPage::openStockTakeDialog, &InventoryPage::openStockTransferDialog,
          &InventoryPage::openBreakBulkDialog, &InventoryPage::openReorderForecastDialog})
        if (builder == gated) return level("inventory.stock_adjust") == AccessLevel::FullAccess;
    return level("inventory") >= AccessLevel::ViewOnly;
}

void InventoryPage::openStockValueBreakdown()
{
    // The right is checked again here, although the card is hidden without it, so that another
    // route to this method meets the same rule.
    if (!m_vault || !seesStockValue(m_vault->currentPermissions())) return;
    // The dialog lives on the stack, so runDialog() may return only when the dialog is finished
    // with.
    KpiDetailDialog dialog(kpi_kind::kStockValuation, m_vault, this);
    questions().runDialog(&dialog);
}

void InventoryPage::openLowStockBreakdown()
{
    if (!m_vault) return;
    KpiDetailDialog dialog(kpi_kind::kLowStock, m_vault, this);
    // Its way out lands on the catalogue's low-stock view, whatever page it names.
    connect(&dialog, &KpiDetailDialog::navigateRequested, this, [this](const QString &) { showLowStock(); });
    questions().runDialog(&dialog);
}

// Needs a vault: refresh() tests for one before it calls this. The rights are read once into a map
// and passed on, except for mayOpen() and the migration check, which ask the vault themselves.
void InventoryPage::applyPermissions()
{
    const PermissionMap map = m_vault->currentPermissions();
    const int categories = permissionLevel(map, QStringLiteral("inventory.categories"));
    const int catalog = permissionLevel(map, QStringLiteral("inventory.catalog"));
    const int stock = permissionLevel(map, QStringLiteral("inventory.stock_adjust"));
    m_stockValueCard->setVisible(seesStockValue(map));
    m_categoriesButton->setVisible(categories >= AccessLevel::ViewOnly);
    m_categoriesButton->setEnabled(categories >= AccessLevel::ViewOnly);
    m_manageCategoriesAction->setVisible(categories >= AccessLevel::ViewOnly);
    m_manageCategoriesAction->setEnabled(categories >= AccessLevel::ViewOnly);
    m_quickBooksAction->setVisible(mayOpenMigrationStudio(m_vault));
    m_importAction->setVisible(catalog == AccessLevel::FullAccess);
    m_importAction->setEnabled(catalog == AccessLevel::FullAccess);
    m_exportAction->setVisible(categories >= AccessLevel::ViewOnly);
    const std::pair<QObject *, void (InventoryPage::*)()> gated[] = {
        {m_stockTakeAction, &InventoryPage::openStockTakeDialog},
        {m_branchTransfersAction, &InventoryPage::openStockTransferDialog},
        {m_breakBulkAction, &InventoryPage::openBreakBulkDialog},
        // The forecast raises purchase orders: offered to whoever may adjust stock.
        {m_autoReorderButton, &InventoryPage::openReorderForecastDialog}};
    for (const auto &[control, builder] : gated) {
        const bool may = mayOpen(builder);
        // The list mixes menu actions with a push button, and their only common base is QObject,
        // which has no setVisible() or setEnabled(). The Qt properties of those names exist on
        // both, so they are set by name.
        control->setProperty("visible", may);
        control->setProperty("enabled", may);
    }
    m_addProductButton->setVisible(catalog == AccessLevel::FullAccess);
    m_addProductButton->setEnabled(catalog == AccessLevel::FullAccess);
    // The column goes only when neither right is full. With full stock rights and view-only on the
    // catalogue it stays for restocking, while the model is told that the product can't be edited.
    m_table->setColumnHidden(InventoryModel::ActionsColumn,
                             catalog < AccessLevel::FullAccess && stock < AccessLevel::FullAccess);
    m_model->setCanEdit(catalog == AccessLevel::FullAccess);
    m_actions->setRestockEnabled(stock == AccessLevel::FullAccess);
}

// Rebuilds the box and keeps the chosen category by its id, since its position may have moved; if
// the category is gone, the choice falls back to All Categories. Signals are blocked so that
// clear() and the first addItem() don't filter by a passing state, which leaves it to the caller
// to run applyFilter() afterwards.
void InventoryPage::reloadCategoryFilter(const std::vector<InventoryCategory> &categories)
{
    const QString remembered = m_categoryFilter->currentData().toString();
    const QSignalBlocker block(m_categoryFilter);
    m_categoryFilter->clear();
    m_categoryFilter->addItem(QStringLiteral("All Categories"), QString());
    for (const InventoryCategory &c : categories) {
        // A top-level category shows its bare name, and one with a parent is indented and shows
        // its whole path. The path is worked out from the list passed in, because m_categories
        // still holds the old one at this point.
        const QString text = c.parent_id.trimmed().isEmpty()
                                 ? c.name
                                 : QStringLiteral("   ↳ ") + VaultDatabase::categoryPathLabel(c, categories);
        m_categoryFilter->addItem(text, c.id);
    }
    const int found =
        m_categoryFilter->findData(remembered, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_categoryFilter->setCurrentIndex(found >= 0 ? found : 0);
}

void InventoryPage::openQuickBooksDialog()
{
    if (!m_vault || !mayOpenMigrationStudio(m_vault)) return;
    QuickBooksImportDialog studio(m_vault, this);
    studio.setPushAfterImport(m_pushAfterImport);
    questions().runDialog(&studio);
    // Runs however the dialog was closed. If nothing was imported the vault can hand back the same
    // snapshot, and the table is then left alone.
    refresh();
}

void InventoryPage::fillToolsMenu()
{
    // Set even when nothing is waiting, so that desks handed in later go straight into the menu.
    m_toolsMenuOpened = true;
    if (m_waitingToolsEntries.empty()) return;
    // The desks handed in before the menu was first opened, in the order given.
    std::vector<std::vector<InventoryToolsEntry>> waiting;
    // The list is emptied before anything is inserted, so the press and the aboutToShow that
    // follows it can't add the same desks twice.
    waiting.swap(m_waitingToolsEntries);
    for (const std::vector<InventoryToolsEntry> &entries : waiting)
        insertToolsEntries(entries);
}

void InventoryPage::addToolsEntries(const std::vector<InventoryToolsEntry> &entries)
{
    if (entries.empty()) return;
    // The entries are copied, so the caller's vector need not outlive the call. Late desks pass
    // through the same queue as early ones, which keeps a single way into the menu.
    m_waitingToolsEntries.push_back(entries);
    // Once the menu has been opened, what comes later goes in at once.
    if (m_toolsMenuOpened) fillToolsMenu();
}

void InventoryPage::insertToolsEntries(const std::vector<InventoryToolsEntry> &entries)
{
    QMenu *menu = m_toolsButton ? m_toolsButton->menu() : nullptr;
    if (!menu || entries.empty()) return;
    // A few dozen desks in one list would run off a laptop's screen: each
    // family gets a submenu, in family order, its desks in the order given.
    std::vector<const InventoryToolsEntry *> ordered;
    ordered.reserve(entries.size());
    for (const InventoryToolsEntry &entry : entries)
        ordered.push_back(&entry);
    // Stability keeps the given order within a family. Desks A, B and C with family orders 2, 1
    // and 2 come out as B, A, C. The pointers refer to the caller's vector, so they are good for
    // this call only.
    std::stable_sort(ordered.begin(), ordered.end(), [](const InventoryToolsEntry *a, const InventoryToolsEntry *b) {
        return a->familyOrder < b->familyOrder;
    });
    QList<QAction *> actions;
    // Kept for this call alone: desks of one family share a submenu within a batch, and a later
    // batch makes its own.
    QHash<QString, QMenu *> families;
    for (const InventoryToolsEntry *entry : ordered) {
        const QIcon icon = glyphIcon(entry->glyph, QColor(entry->colour), 13);
        QWidget *holder = menu;
        if (!entry->family.isEmpty()) {
            // A reference into the hash, where a family not seen before starts as null. Storing
            // the new menu through it lets the family's next desk find it. The submenu takes the
            // icon of its first desk in sorted order.
            QMenu *&family = families[entry->family];
            if (!family) {
                family = new QMenu(QString(entry->family).replace(QLatin1Char('&'), QStringLiteral("&&")), menu);
                family->setIcon(icon);
                actions << family->menuAction();
            }
            holder = family;
        }
        // The text is used as given, whereas a family name has its ampersands doubled above, so a
        // desk that wants to show one has to pass it doubled. The parent is the menu that will
        // hold the action.
        auto *action = new QAction(icon, entry->text, holder);
        connect(action, &QAction::triggered, this, entry->open);
        if (holder == menu)
            actions << action;
        else
            holder->addAction(action);
    }
    auto *separator = new QAction(menu);
    separator->setSeparator(true);
    actions << separator;
    // Each batch goes in front of the same anchor, so batches keep the order in which they came,
    // each closed by its separator. The last of these stands next to the anchor, and QMenu by
    // default shows neighbouring separators as one.
    menu->insertActions(m_toolsDesksAnchor, actions);
}

QMenu *InventoryPage::toolsMenu()
{
    // Filled first, so a caller who looks through the menu finds the waiting desks in it without
    // opening it.
    fillToolsMenu();
    return m_toolsButton ? m_toolsButton->menu() : nullptr;
}

void InventoryPage::onDataChanged()
{
    // A hidden page only notes the change; it catches up when shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    refresh();
}

void InventoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Several changes made while the page was hidden cost one read here. If the vault is still
    // closed, refresh() leaves m_stale set and the next showing tries again.
    if (m_stale) refresh();
}

void InventoryPage::refresh()
{
    if (!m_vault || !m_vault->isOpen()) {
        // Nothing to read: the list as for an empty catalogue.
        m_tableStack->refreshEmptyState();
        return;
    }
    // Cleared only after the vault is known to be open, so the early return above leaves a pending
    // read pending.
    m_stale = false;
    applyPermissions();
    const QString tenant = tenantId();

    std::vector<InventoryCategory> categories = m_vault->listInventoryCategories(tenant);
    // The model's own categories are the measure, so the difference lasts until setCatalogue() has
    // taken them, even over a deferred read. The count covers a box not filled yet; a shop with no
    // categories stays at 1, and its rows are handed over again on each refresh.
    const bool categoriesMoved = m_model->categoriesDiffer(categories) || m_categoryFilter->count() == 1;
    if (categoriesMoved) reloadCategoryFilter(categories);

    // Shown first while the catalogue is still being read ahead: the page
    // does not wait for it, and its list and figures fill when it lands.
    const bool deferred = m_catalogueArrival.deferred(m_model->snapshot() != nullptr);
    // The same snapshot on the same day: nothing in the table moved.
    if (!deferred) {
        std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenant);
        // The day is part of the test because the days left to expiry change at midnight even if
        // the snapshot is still the same object. Snapshots are compared by pointer, not by
        // content.
        const QDate today = m_vault->today();
        if (snapshot != m_model->snapshot() || categoriesMoved || today != m_model->today())
            m_model->setCatalogue(std::move(snapshot), m_vault->itemBinLocations(tenant), categories, today);
    }
    // Moved away only here, after the filter box and the model have read the local list.
    m_categories = std::move(categories);
    // Needed even if the user touched no filter: the category box may have fallen back to its
    // first entry with its signals blocked. The call can also take an owed catalogue, so owed() is
    // asked afresh below instead of relying on deferred.
    applyFilter();
    if (m_catalogueArrival.owed()) {
        // No figure is made from a catalogue not read yet.
        for (QLabel *label : {m_totalProductsLabel, m_stockValueLabel, m_lowStockLabel, m_expiryAlertsLabel})
            label->setText(QStringLiteral("—"));
        return;
    }

    // The figures cover the tenant's whole catalogue, not the filtered rows, so a search does not
    // change them.
    const CatalogueSummary summary = m_vault->catalogueSummary(tenant);
    // Fixed to English so that the amount looks the same whatever the computer's locale: 1234567.5
    // in KES is shown as KES 1,234,567.50.
    const QLocale english(QLocale::English);
    m_totalProductsLabel->setText(QString::number(summary.products));
    m_stockValueLabel->setText(baseCurrency() + QLatin1Char(' ') + english.toString(summary.stockValue, 'f', 2));
    // Exactly one takes the singular, so the card reads 1 item but 0 items; the expiry card
    // follows the same rule.
    m_lowStockLabel->setText(QStringLiteral("%1 %2").arg(summary.lowStock).arg(
        summary.lowStock == 1 ? QStringLiteral("item") : QStringLiteral("items")));
    m_expiryAlertsLabel->setText(QStringLiteral("%1 %2").arg(summary.expiring).arg(
        summary.expiring == 1 ? QStringLiteral("batch") : QStringLiteral("batches")));
    showListOrEmptyState();
}

void InventoryPage::applyFilter()
{
    // A search or a filter chosen before the catalogue has landed is
    // answered from the whole catalogue: it is taken now.
    if (m_catalogueArrival.owed() && (!m_searchEdit->text().trimmed().isEmpty() ||
                                      m_categoryFilter->currentIndex() > 0 || m_stockFilter->currentIndex() > 0)) {
        // The model gets no filter on this path. refresh() is handed over and itself calls
        // applyFilter(), which passes the filter on once nothing is owed. A search of spaces alone
        // does not count as a search and does not force the read.
        takeCatalogueNow();
        return;
    }
    m_model->setFilter(m_searchEdit->text(), m_categoryFilter->currentData().toString(),
                       m_stockFilter->currentData().toString());
    showListOrEmptyState();
}

void InventoryPage::showListOrEmptyState()
{
    // No "no products yet" before the catalogue is in: the empty list until then.
    if (m_catalogueArrival.owed())
        m_tableStack->setCurrentWidget(m_table);
    else
        m_tableStack->refreshEmptyState();
}

void InventoryPage::takeCatalogueNow()
{
    m_catalogueArrival.takeNow([this] { refresh(); });
}

void InventoryPage::catalogueArrived()
{
    // Hands over both possible answers: take the catalogue at once, or mark the page stale so that
    // showEvent() or prepareFirstShowing() reads it later.
    m_catalogueArrival.landed(this, [this] { takeCatalogueNow(); }, [this] { m_stale = true; });
}

void InventoryPage::prepareFirstShowing()
{
    // Does the work of showEvent() ahead of time. A refresh that went through clears m_stale, so
    // the showing itself does not read again.
    if (m_stale) refresh();
}

void InventoryPage::showAllProducts()
{
    {
        // The blockers keep the three resets from filtering three times with half-cleared choices.
        // The inner braces end them before refresh(), so the boxes send signals again from there
        // on.
        const QSignalBlocker a(m_searchEdit);
        const QSignalBlocker b(m_categoryFilter);
        const QSignalBlocker c(m_stockFilter);
        m_searchEdit->clear();
        m_categoryFilter->setCurrentIndex(0);
        m_stockFilter->setCurrentIndex(0);
    }
    refresh();
    // Not redundant: refresh() returns before filtering when the vault is missing or closed, and
    // since the signals were blocked the model would then keep the old search.
    applyFilter();
}

void InventoryPage::showLowStock()
{
    {
        const QSignalBlocker a(m_searchEdit);
        const QSignalBlocker b(m_categoryFilter);
        const QSignalBlocker c(m_stockFilter);
        m_searchEdit->clear();
        m_categoryFilter->setCurrentIndex(0);
        // Looked up by key like the expiry filter. If the key were missing, the stock filter would
        // stay as it was while the search and category are already cleared.
        const int at =
            m_stockFilter->findData(InventoryModel::kLow, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0) m_stockFilter->setCurrentIndex(at);
    }
    refresh();
    applyFilter();
}

void InventoryPage::onRowAction(int row, int action)
{
    const CatalogueItem *listed = m_model->productAt(row);
    if (!listed) return;
    // Read whole: the list keeps only what it shows, and the dialogs outlive
    // refreshes that replace it.
    InventoryItem product;
    // On failure the name still comes from the listed row, which is valid because nothing has
    // refreshed since it was fetched.
    if (!m_vault->inventoryItemById(tenantId(), listed->id, &product)) {
        showToast(this, QStringLiteral("Product Not Found"),
                  QStringLiteral("%1 is no longer in the catalogue.").arg(listed->name), true);
        return;
    }
    switch (action) {
    case RowActionsDelegate::LabelAction:
        // The dialogs get the address of a local, so the product is theirs until this method
        // returns. Removal takes just the id and looks the row up again.
        openLabelStudioDialog(&product);
        break;
    case RowActionsDelegate::EditAction:
        openItemDialog(&product);
        break;
    case RowActionsDelegate::RemoveAction:
        removeProduct(product.id);
        break;
    case RowActionsDelegate::RestockAction:
        restockProduct(product);
        break;
    default:
        break;
    }
}

void InventoryPage::removeProduct(const QString &productId)
{
    // Checked here as well as in the row's buttons, so the rule holds whichever way the call
    // comes; the refusal is shown as a message and nothing is asked.
    if (level("inventory.catalog") < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role can view products, but cannot add or edit catalog items."), true);
        return;
    }
    const CatalogueItem *listed = m_model->productById(productId);
    if (!listed) return;
    // Copied before the question, because listed points into the snapshot. While the question is
    // open, or when the vault reports the removal, a refresh may replace that snapshot, and the
    // last message still needs the name.
    const QString name = listed->name;
    if (!questions().askYesNo(this, QStringLiteral("Remove Product"),
                              QStringLiteral("Remove ") + name + QStringLiteral(" from active products?")))
        return;
    QString error;
    // On refusal the vault's own reason is shown and the product stays. This method does not
    // refresh the list itself; the table follows the vault's dataChanged signal.
    if (!m_vault->deactivateInventoryItem(tenantId(), productId, &error)) {
        showToast(this, QStringLiteral("Remove Blocked"), error, true);
        return;
    }
    showToast(this, QStringLiteral("Product removed"), name, false);
}

} // namespace solvanta
