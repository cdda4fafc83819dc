// "Products & Stock": the catalogue with its cards, filters and table, and
// the dialogs that keep it (product editor, categories, labels, import and
// export, break-bulk). The table is a view over the vault's catalogue
// snapshot; a keystroke filters it without reading the vault, and a vault
// change refreshes only the rows that moved (a hidden page waits until shown).
#pragma once

#include "pages/CatalogueArrival.h"
#include "records/CatalogueRecords.h"
#include "records/Products.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace solvanta {

class FlowQuestions;
class InventoryModel;
class KpiCardFrame;
class RowActionsDelegate;
class TableViewStack;
class VaultDatabase;

// An entry the shell adds to the page's Tools menu: an industry desk the page
// owns, opened through the desks' own rights check. Entries of one family go
// into one submenu (none: the menu itself); submenus follow the family order.
struct InventoryToolsEntry {
    QString text;
    int glyph = 0;
    QString colour;
    std::function<void()> open;
    QString family;
    int familyOrder = 0;
};

class InventoryPage : public QWidget {
    Q_OBJECT
public:
    explicit InventoryPage(VaultDatabase *vault, QWidget *parent = nullptr);
    ~InventoryPage() override;

    // Where the page's questions and dialogs go; the real dialogs unless a
    // test hands the page its own.
    void setQuestions(FlowQuestions *questions);

    // The main window's views: the whole catalogue, or low and out of stock.
    void showAllProducts();
    void showLowStock();

    // Dialog builders (also called by the window's shortcuts).
    void openItemDialog(const InventoryItem *existing = nullptr);
    void openLabelStudioDialog(const InventoryItem *preselected = nullptr);
    void openBreakBulkDialog();
    void importCsv();
    void exportCsv();
    // The migration studio, for whoever may import something.
    void openQuickBooksDialog();
    // What runs once the studio committed an import (the sync engine's push,
    // handed in by the shell; none without sync).
    void setPushAfterImport(std::function<void()> push) { m_pushAfterImport = std::move(push); }

    // The stock operations of the Tools menu and the Restock button. Each
    // writing action checks "inventory.stock_adjust" at Full Access when it
    // acts; below it the registers and lookups are read-only.
    void openStockTakeDialog();
    void openSerialLedgerDialog(const InventoryItem *product = nullptr);
    void restockProduct(const InventoryItem &product);
    void openReorderForecastDialog();
    void openStockWastageDialog();
    void openWarehouseLocationsDialog();
    void openBinPickingStudioDialog();
    void openStockTransferDialog();
    void openProductionBatchesDialog();
    void openConsignmentLoadoutDialog();
    bool exportStockTransferNotePdf(const StockTransfer &transfer, const QString &path, QString *error = nullptr);
    bool canAdjustStock() const;
    // Whether the operator may open one of the page's own dialogs: the rule
    // its buttons and Tools entries are shown by, and what every other way in
    // (the hub, the shortcuts) checks first.
    bool mayOpen(void (InventoryPage::*builder)()) const;
    FlowQuestions &flowQuestions() const { return questions(); }
    VaultDatabase *vault() const { return m_vault; }

    // Puts the industry desks into the Tools menu, after the stock operations,
    // each family in a submenu of its own.
    void addToolsEntries(const std::vector<InventoryToolsEntry> &entries);
    // The Tools menu, its entries made.
    QMenu *toolsMenu();

    // Whether the catalogue is being read ahead for the window (asked as the
    // page reads its list, which then shows without waiting for it), and
    // the word that it has been read: the list and the figures fill then.
    // A search or a filter chosen meanwhile takes the catalogue at once.
    void setCatalogueArriving(std::function<bool()> arriving) { m_catalogueArrival.setArriving(std::move(arriving)); }
    void catalogueArrived();
    // While the window waits, before the page is first shown: reads what it
    // first shows, so that the first switch to it only shows it.
    void prepareFirstShowing();

    InventoryModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }

public slots:
    // Brings cards, filters and table in line with the vault and the
    // operator's rights; reads only what moved since the last run.
    void refresh();
    void openCategoryDialog();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(QVBoxLayout *root);
    void buildKpis(QVBoxLayout *root);
    void buildCatalogueCard(QVBoxLayout *root);
    void applyPermissions();
    void fillToolsMenu();
    void insertToolsEntries(const std::vector<InventoryToolsEntry> &entries);
    void reloadCategoryFilter(const std::vector<InventoryCategory> &categories);
    void applyFilter();
    void takeCatalogueNow();
    void showListOrEmptyState();
    void openStockValueBreakdown();
    void openLowStockBreakdown();
    void onDataChanged();
    void onRowAction(int row, int action);
    void removeProduct(const QString &productId);
    int level(const char *key) const;
    QString tenantId() const;
    QString baseCurrency() const;
    FlowQuestions &questions() const;

    VaultDatabase *m_vault = nullptr;
    FlowQuestions *m_questions = nullptr;
    std::function<void()> m_pushAfterImport;
    InventoryModel *m_model = nullptr;
    RowActionsDelegate *m_actions = nullptr;
    std::vector<InventoryCategory> m_categories;
    bool m_stale = false; // a change came while hidden
    CatalogueArrival m_catalogueArrival;

    KpiCardFrame *m_stockValueCard = nullptr;
    QLabel *m_totalProductsLabel = nullptr;
    QLabel *m_stockValueLabel = nullptr;
    QLabel *m_lowStockLabel = nullptr;
    QLabel *m_expiryAlertsLabel = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QComboBox *m_categoryFilter = nullptr;
    QComboBox *m_stockFilter = nullptr;
    QPushButton *m_categoriesButton = nullptr;
    QPushButton *m_labelsButton = nullptr;
    QPushButton *m_autoReorderButton = nullptr;
    QPushButton *m_toolsButton = nullptr;
    QAction *m_manageCategoriesAction = nullptr;
    QAction *m_stockTakeAction = nullptr;
    QAction *m_branchTransfersAction = nullptr;
    QAction *m_breakBulkAction = nullptr;
    QAction *m_quickBooksAction = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_toolsDesksAnchor = nullptr; // the industry desks go in before it
    bool m_toolsMenuOpened = false; // opened or asked for once: desks go in as they come
    std::vector<std::vector<InventoryToolsEntry>> m_waitingToolsEntries; // until then
    QPushButton *m_addProductButton = nullptr;
    QTableView *m_table = nullptr;
    TableViewStack *m_tableStack = nullptr;
};

} // namespace solvanta
