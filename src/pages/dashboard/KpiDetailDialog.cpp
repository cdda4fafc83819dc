/*
 * Builds and runs a dialog that breaks one dashboard figure down into four summary tiles and a
 * filterable table of the records behind it. The kind picks the heading from a fixed table, while
 * the model's layout picks the columns, row buttons and tile texts. Data comes from the vault a
 * page at a time: refresh() rereads figures and rows, loadMore() appends while scrolling, and
 * reloadFiltered() starts again at the first page for a new filter. These three share m_exhausted,
 * which tells whether the vault has more rows, and they compare against m_matching, the unfiltered
 * total that refresh() sets. A row action writes to the vault, and the table follows through the
 * vault's dataChanged signal. The exports read back what the model and the tiles currently show.
 */
#include "pages/dashboard/KpiDetailDialog.h"

#include "data/VaultDatabase.h"
#include "pages/dashboard/DocumentPreview.h"
#include "pages/dashboard/KpiBreakdownModel.h"
#include "pages/dashboard/KpiDelegates.h"
#include "pages/dashboard/OverviewFormat.h"
#include "pages/dashboard/KpiExport.h"
#include "services/printing/DocumentPdf.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

namespace {

// Fixed look of one breakdown. Title and subtitle are read as UTF-8 because some hold a middle
// dot; the other texts are read as Latin-1 and must stay within it.
struct KindLook {
    const char *title;
    const char *subtitle;
    const char *accent;
    int icon;
    // Page key sent with navigateRequested. The part before the colon also names the permission
    // area that decides whether the navigation button is made: "inventory:low" is checked as
    // "inventory".
    const char *target;
    // Button text, where a doubled ampersand shows as one; a single one would be taken by Qt as a
    // shortcut marker.
    const char *targetText;
};

// Indexed directly by kind, so the order of the entries is significant, and a new kind needs both
// an entry here and a wider range check in the constructor. The first two subtitles begin with a
// separator because the constructor puts a date or a month in front of them.
const KindLook kLooks[7] = {
    {"Today's Sales Breakdown", "  ·  Today's sales incl. VAT, less refunds & credit notes", "#10B981", 0xF555,
     "documents:paid", "Open Sales && Invoices"},
    {"This Month's Revenue Breakdown", "  ·  This calendar month's sales incl. VAT, less refunds & credit notes",
     "#4F46E5", 0xF571, "documents:paid", "Open Sales && Invoices"},
    {"Low-Stock & Reorder Breakdown", "Active products at or below their reorder alert threshold", "#F59E0B", 0xF071,
     "inventory:low", "Open Products && Stock"},
    {"Unpaid Invoices Breakdown", "Open draft & sent customer invoices awaiting settlement", "#EF4444", 0xF017,
     "documents:unpaid", "Open Unpaid Invoices"},
    {"All Paid Sales & Settled Invoices", "Complete history of collected counter sales and paid customer invoices",
     "#10B981", 0xF51E, "documents:paid", "Open Sales && Invoices"},
    {"VAT & Tax Collected Breakdown", "Taxable sales receipts & paid invoices contributing to collected tax",
     "#4F46E5", 0xF19C, "reports", "Open Reports Center"},
    {"Inventory Valuation & Profit Margin",
     "Item-by-item buying cost, retail value, and estimated gross profit on current stock", "#0EA5E9", 0xF54E,
     "inventory:all", "Open Products && Stock"},
};

// The breakdown's table, with its measure of one row open to the dialog.
class BreakdownTable : public QTableView {
public:
    using QTableView::QTableView;
    // QTableView declares sizeHintForRow protected, so fitRowHeight() reaches it through this
    // subclass.
    int rowHint(int row) const { return sizeHintForRow(row); }
};

// Count and noun together: 1 gives "1 item", while 0 and 5 give "0 items" and "5 items".
QString plural(int n, const char *one, const char *many)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? one : many);
}

} // namespace

// Builds the widgets once, then calls refresh() at the end, when the table, tiles, filter and
// stack it touches all exist. A kind outside 0 to 6 keeps the default accent and empty texts, and
// its empty target means no navigation button. A null vault still gives a complete dialog, but the
// tiles keep their dashes and the table gets no rows.
KpiDetailDialog::KpiDetailDialog(int kind, VaultDatabase *vault, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_vault(vault)
{
    setObjectName(QStringLiteral("KpiDetailDialog"));
    if (kind >= 0 && kind < 7) {
        const KindLook &k = kLooks[kind];
        m_title = QString::fromUtf8(k.title);
        m_subtitle = QString::fromUtf8(k.subtitle);
        // The vault's own date is preferred over the system's, so the heading names the same day
        // as the export file names, which also ask the vault.
        const QDate today = m_vault ? m_vault->today() : QDate::currentDate();
        if (kind == kpi_kind::kTodaySales)
            m_subtitle.prepend(englishLocale().toString(today, QStringLiteral("dddd, d MMMM yyyy")));
        else if (kind == kpi_kind::kMonthSales)
            m_subtitle.prepend(englishLocale().toString(today, QStringLiteral("MMMM yyyy")));
        m_accent = QString::fromLatin1(k.accent);
        m_icon = k.icon;
        m_target = QString::fromLatin1(k.target);
        m_targetText = QString::fromLatin1(k.targetText);
    }
    // Created before the widgets because the filter hint, row height, delegates, empty state and
    // footer all depend on its layout or on whether it lists products.
    m_model = new KpiBreakdownModel(kind, this);
    const bool products = m_model->listsProducts();

    setWindowTitle(m_title + QStringLiteral(" — Solvanta Desk"));
    resize(1100, 660);
    setMinimumSize(900, 520);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 18);
    root->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(createIconBadge(m_icon, m_accent, 44, this));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(m_title, this);
    title->setObjectName(QStringLiteral("PageTitle"));
    auto *subtitle = new QLabel(m_subtitle, this);
    subtitle->setObjectName(QStringLiteral("Muted"));
    subtitle->setWordWrap(true); // the period and what it counts may take two lines
    texts->addWidget(title);
    texts->addWidget(subtitle);
    header->addLayout(texts, 1);
    auto *csv = new QPushButton(glyphIcon(0xF6DD, QColor(QStringLiteral("#059669")), 14), QStringLiteral("  Export CSV"), this);
    csv->setObjectName(QStringLiteral("ExportCsvBtn"));
    auto *pdf = new QPushButton(glyphIcon(0xF1C1, QColor(QStringLiteral("#EF4444")), 14), QStringLiteral("  Save PDF"), this);
    pdf->setObjectName(QStringLiteral("SavePdfBtn"));
    for (QPushButton *b : {csv, pdf}) {
        b->setCursor(Qt::PointingHandCursor);
        header->addWidget(b);
    }
    connect(csv, &QPushButton::clicked, this, &KpiDetailDialog::exportCsv);
    connect(pdf, &QPushButton::clicked, this, &KpiDetailDialog::exportPdfReport);
    if (!m_target.isEmpty()) {
        // Cuts the target at its first colon: "documents:paid" gives "documents", and "reports"
        // stays as it is. When that area is locked for the user the button is not created at all,
        // so m_navigate stays null and navigationButton() can return null.
        const QString key = m_target.section(QLatin1Char(':'), 0, 0);
        const bool locked = m_vault && permissionLevel(m_vault->currentPermissions(), key) == AccessLevel::Locked;
        if (!locked) {
            m_navigate = new QPushButton(glyphIcon(0xF08E, Qt::white, 13), QStringLiteral("  ") + m_targetText, this);
            m_navigate->setObjectName(QStringLiteral("PrimaryBtn"));
            m_navigate->setCursor(Qt::PointingHandCursor);
            header->addWidget(m_navigate);
            // The full target goes out, with the part after the colon, so the receiver can tell
            // paid from unpaid documents. The signal is emitted before accept() closes the dialog.
            connect(m_navigate, &QPushButton::clicked, this, [this]() {
                emit navigateRequested(m_target);
                accept();
            });
        }
    }
    root->addLayout(header);

    auto *tileRow = new QHBoxLayout;
    tileRow->setSpacing(12);
    const bool dark = isDarkTheme();
    // The labels start as dashes and are kept in m_tiles; showTiles() later changes only their
    // text, so the frames are never rebuilt on a refresh.
    for (Tile &t : m_tiles) {
        auto *frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("KpiStatTile"));
        frame->setStyleSheet(QStringLiteral("#KpiStatTile { background-color: %1; border: 1px solid %2; "
                                            "border-radius: 12px; }")
                                 .arg(dark ? QStringLiteral("#1E293B") : QStringLiteral("#F8FAFC"),
                                      dark ? QStringLiteral("#334155") : QStringLiteral("#E2E8F0")));
        auto *v = new QVBoxLayout(frame);
        v->setContentsMargins(14, 11, 14, 11);
        v->setSpacing(3);
        t.eyebrow = new QLabel(QStringLiteral("—"), frame);
        t.eyebrow->setObjectName(QStringLiteral("Eyebrow"));
        t.eyebrow->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        t.value = new QLabel(QStringLiteral("—"), frame);
        t.value->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 17px; font-weight: 800; border: none; "
                                              "background: transparent; }")
                                   .arg(themeTextColor().name()));
        t.caption = new QLabel(frame);
        t.caption->setObjectName(QStringLiteral("Caption"));
        t.caption->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        v->addWidget(t.eyebrow);
        v->addWidget(t.value);
        v->addWidget(t.caption);
        tileRow->addWidget(frame, 1);
    }
    root->addLayout(tileRow);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("Card"));
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(18, 16, 18, 14);
    cardLayout->setSpacing(12);
    auto *filterRow = new QHBoxLayout;
    filterRow->setSpacing(12);
    m_filter = new QLineEdit(card);
    m_filter->setPlaceholderText(products
                                     ? QStringLiteral("Filter by product name, SKU code, or barcode...")
                                     : QStringLiteral("Filter by receipt/invoice number, customer name, or payment method..."));
    addLineEditGlyph(m_filter, 0xF002, QColor(QStringLiteral("#64748B")));
    m_count = new QLabel(QStringLiteral("0 records"), card);
    m_count->setObjectName(QStringLiteral("Caption"));
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_count);
    cardLayout->addLayout(filterRow);

    m_table = new BreakdownTable(card);
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    styleDataTable(m_table, products ? 50 : 48);
    // Every cell of a breakdown is one line (a text too long for its column
    // ends in "…"; the exports write it whole), so its rows share one height:
    // the content's, measured on the first row when that is taller, rather
    // than each row of a page measured cell by cell.
    m_table->setWordWrap(false);
    // With fixed sections the rows take the header's default size, which is the one value
    // fitRowHeight() raises. A mode that sizes to contents would bring back the measuring of each
    // row.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    if (products) m_table->setIconSize(QSize(34, 34));
    auto *pills = new PillDelegate(m_table);
    // Column drawn as pills: 2 for low stock and sales, 4 for unpaid invoices. The valuation
    // layout has none, and -1 skips the delegate.
    const int pillColumn = m_model->layout() == KpiBreakdownModel::LowStockLayout ? 2
                           : m_model->layout() == KpiBreakdownModel::UnpaidLayout  ? 4
                           : m_model->layout() == KpiBreakdownModel::SalesLayout   ? 2
                                                                                   : -1;
    if (pillColumn >= 0) m_table->setItemDelegateForColumn(pillColumn, pills);
    // The order of the entries matters: outside the low-stock layout onRowButton() takes action 0
    // as View and any other as Mark Paid, so View has to stay first.
    QVector<ButtonsDelegate::Look> looks;
    const QString accent = themeAccentColor().name();
    switch (m_model->layout()) {
    case KpiBreakdownModel::LowStockLayout:
        looks = {{QStringLiteral(" +10"), 0xF067, QStringLiteral("#059669")}};
        break;
    case KpiBreakdownModel::UnpaidLayout:
        looks = {{QStringLiteral(" View"), 0xF06E, accent}, {QStringLiteral(" Mark Paid"), 0xF00C, QStringLiteral("#059669")}};
        break;
    case KpiBreakdownModel::SalesLayout:
        looks = {{QStringLiteral(" View"), 0xF02F, accent}};
        break;
    default:
        break;
    }
    // The valuation layout leaves the list empty, so no delegate is made and buttons() returns
    // null there. Column 7 is the last of the eight; a view does not own its item delegates, which
    // is why the table is also passed as the parent.
    if (!looks.isEmpty()) {
        m_buttons = new ButtonsDelegate(m_table, looks);
        m_table->setItemDelegateForColumn(7, m_buttons);
        connect(m_buttons, &ButtonsDelegate::clicked, this, &KpiDetailDialog::onRowButton);
    }
    QHeaderView *h = m_table->horizontalHeader();
    // Columns fit the first rows shown rather than every loaded row: a page
    // of 200 is measured in a glance, not cell by cell.
    h->setResizeContentsPrecision(40);
    // One column, chosen by the model, takes the spare width; the other seven fit their contents.
    for (int c = 0; c < 8; ++c)
        h->setSectionResizeMode(c, c == m_model->stretchColumn() ? QHeaderView::Stretch : QHeaderView::ResizeToContents);

    auto *empty = products
                      ? new EmptyStateWidget(0xF058, m_accent, QStringLiteral("No matching products"),
                                             QStringLiteral("All stocked items look healthy or no items matched your search filter."),
                                             QString(), card)
                      : new EmptyStateWidget(0xF543, m_accent, QStringLiteral("No matching transactions"),
                                             QStringLiteral("Transactions matching this metric will appear here automatically as you record sales."),
                                             QString(), card);
    // Product rows have no document behind them, so the hand cursor and the double-click preview
    // are set up for transactions only.
    if (!products) {
        m_table->viewport()->setCursor(Qt::PointingHandCursor);
        connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { openPreview(index.row()); });
    }
    m_stack = new TableViewStack(m_table, empty, card);
    cardLayout->addWidget(m_stack, 1);
    root->addWidget(card, 1);

    auto *footer = new QHBoxLayout;
    auto *hint = new QLabel(products ? QStringLiteral("Stock quantities and valuations reflect live local catalog records.")
                                     : QStringLiteral("Tip: Double-click any row or click View to preview, print, or save the full receipt / invoice."),
                            this);
    hint->setObjectName(QStringLiteral("Caption"));
    footer->addWidget(hint, 1);
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setMinimumWidth(96);
    done->setCursor(Qt::PointingHandCursor);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(done);
    root->addLayout(footer);

    // A keystroke filters the rows already loaded at once; the vault is asked
    // for the rest once typing pauses.
    m_filterTimer = new QTimer(this);
    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(250);
    connect(m_filterTimer, &QTimer::timeout, this, &KpiDetailDialog::reloadFiltered);
    connect(m_filter, &QLineEdit::textChanged, this, &KpiDetailDialog::filterTyped);
    // Loads the next page when the scroll bar is within two steps of its end: with a maximum of
    // 150, from 148 on. Reaching the bottom again after the last page costs nothing, as loadMore()
    // returns at once when m_exhausted is set.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= m_table->verticalScrollBar()->maximum() - 2) loadMore();
    });
    // This is how the dialog follows changes, its own included: onRowButton() does not call
    // refresh() after a write but relies on this signal.
    if (m_vault) connect(m_vault, &VaultDatabase::dataChanged, this, &KpiDetailDialog::scheduleRefresh);
    refresh();
}

KpiDetailDialog::~KpiDetailDialog() = default;

// The asker set with setQuestions() is used when there is one, otherwise the common dialogs. The
// dialog keeps a plain pointer and does not delete it, so the object must outlive its use here.
FlowQuestions &KpiDetailDialog::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

// Reads the profile on each call, so a changed base currency shows at the next refresh. A blank
// code, or one of spaces only, falls back to KES, as does a missing vault.
QString KpiDetailDialog::currency() const
{
    const QString c = m_vault ? m_vault->loadTenantProfile().base_currency.trimmed() : QString();
    return c.isEmpty() ? QStringLiteral("KES") : c;
}

void KpiDetailDialog::scheduleRefresh()
{
    // Several changes in one turn of the event loop refresh once.
    if (m_refreshQueued) return;
    m_refreshQueued = true;
    // The flag is cleared before refresh() runs, so a change signalled during the refresh queues
    // another one instead of being lost. Passing this as the context drops the call if the dialog
    // is destroyed first.
    QTimer::singleShot(0, this, [this]() {
        m_refreshQueued = false;
        refresh();
    });
}

// Rereads everything: currency, button rights, tiles and rows. With a missing or closed vault it
// returns early and leaves the previous contents on screen.
void KpiDetailDialog::refresh()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = m_vault->currentTenantId();
    const QString money = currency();
    m_model->setCurrency(money);
    const PermissionMap permissions = m_vault->currentPermissions();
    // Restocking and taking payments are separate rights, so the layout decides which one enables
    // the row buttons. Anything below full access disables them.
    const char *right = m_model->layout() == KpiBreakdownModel::LowStockLayout ? "inventory.stock_adjust" : "documents.payments";
    m_model->setRowButtonsEnabled(permissionLevel(permissions, QString::fromLatin1(right)) == AccessLevel::FullAccess);

    // The figures are asked for without the filter text, so the tiles and m_matching describe the
    // whole breakdown even while the table is narrowed.
    const KpiBreakdownFigures figures = m_vault->kpiBreakdownFigures(tenant, m_kind);
    m_matching = figures.matching;
    showTiles(figures);
    // As many rows as were loaded before, at least one page, with the filter.
    const int want = std::max(kPageSize, m_model->loadedCount());
    const QString filter = m_filter->text();
    if (m_model->listsProducts()) {
        auto items = m_vault->kpiBreakdownItems(tenant, m_kind, filter, 0, want);
        // Fewer rows than asked for means the vault has no more. If it holds exactly as many as
        // asked for, the flag stays false and the next loadMore() finds an empty page and sets it.
        m_exhausted = int(items.size()) < want;
        m_model->setItems(std::move(items));
    } else {
        auto docs = m_vault->kpiBreakdownDocuments(tenant, m_kind, filter, 0, want);
        m_exhausted = int(docs.size()) < want;
        m_model->setDocuments(std::move(docs));
    }
    m_model->setFilter(filter);
    // Must follow the loading of the rows, since it measures the first one.
    fitRowHeight();
    updateCount();
}

// Measures once, on the first load that brings a row; an empty table leaves the flag unset so that
// a later load can try again. The height only grows: with a default of 48, a hint of 53 gives 53
// and a hint of 40 keeps 48. The cast holds because the constructor creates m_table as a
// BreakdownTable.
void KpiDetailDialog::fitRowHeight()
{
    if (m_rowHeightFitted || m_model->rowCount() == 0) return;
    m_rowHeightFitted = true;
    QHeaderView *rows = m_table->verticalHeader();
    rows->setDefaultSectionSize(std::max(rows->defaultSectionSize(), static_cast<BreakdownTable *>(m_table)->rowHint(0)));
}

void KpiDetailDialog::loadMore()
{
    if (!m_vault || !m_vault->isOpen() || m_exhausted) return;
    const QString tenant = m_vault->currentTenantId();
    // The offset counts the rows loaded, not the rows the model shows. With 200 loaded, the next
    // request starts at 200; if 57 come back, m_exhausted is set and scrolling asks no more.
    const int offset = m_model->loadedCount();
    const QString filter = m_filter->text();
    if (m_model->listsProducts()) {
        auto items = m_vault->kpiBreakdownItems(tenant, m_kind, filter, offset, kPageSize);
        m_exhausted = int(items.size()) < kPageSize;
        m_model->appendItems(std::move(items));
    } else {
        auto docs = m_vault->kpiBreakdownDocuments(tenant, m_kind, filter, offset, kPageSize);
        m_exhausted = int(docs.size()) < kPageSize;
        m_model->appendDocuments(std::move(docs));
    }
    updateCount();
}

// Narrows the loaded rows at once for a quick response, then starts the timer for a vault query
// unless memory already holds the answer.
void KpiDetailDialog::filterTyped()
{
    m_model->setFilter(m_filter->text());
    updateCount();
    // Everything is loaded already: the rows in memory are the whole answer.
    if (m_exhausted && m_model->loadedCount() >= m_matching) return;
    m_filterTimer->start();
}

// Unlike refresh(), this goes back to a single page, since the depth scrolled to under the old
// filter means nothing for the new one. Tiles and m_matching are left alone because they do not
// depend on the filter.
void KpiDetailDialog::reloadFiltered()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = m_vault->currentTenantId();
    const QString filter = m_filter->text();
    if (m_model->listsProducts()) {
        auto items = m_vault->kpiBreakdownItems(tenant, m_kind, filter, 0, kPageSize);
        m_exhausted = int(items.size()) < kPageSize;
        m_model->setItems(std::move(items));
    } else {
        auto docs = m_vault->kpiBreakdownDocuments(tenant, m_kind, filter, 0, kPageSize);
        m_exhausted = int(docs.size()) < kPageSize;
        m_model->setDocuments(std::move(docs));
    }
    m_model->setFilter(filter);
    fitRowHeight();
    updateCount();
}

// Sets the rows shown against the unfiltered total, as in "Showing 12 of 340 documents". Each path
// that changes the rows ends here, which also keeps the empty state in step with the table.
void KpiDetailDialog::updateCount()
{
    const char *noun = m_model->layout() == KpiBreakdownModel::LowStockLayout    ? "items"
                       : m_model->layout() == KpiBreakdownModel::ValuationLayout ? "products"
                                                                                 : "documents";
    m_count->setText(QStringLiteral("Showing %1 of %2 %3").arg(m_model->rowCount()).arg(m_matching).arg(QLatin1String(noun)));
    m_stack->refreshEmptyState();
}

// Fills the tiles from one flat list with three texts per tile, in the order eyebrow, value,
// caption. Each branch has to supply exactly twelve, because the loop at the end reads that many
// without checking.
void KpiDetailDialog::showTiles(const KpiBreakdownFigures &f)
{
    const QString c = currency();
    // Puts the currency code before the amount in fixed notation, with two decimals unless the
    // caller asks for another number; the cash split asks for none.
    const auto money = [&c](double v, int decimals = 2) {
        return c + QLatin1Char(' ') + englishLocale().toString(v, 'f', decimals);
    };
    QStringList t;
    switch (m_model->layout()) {
    case KpiBreakdownModel::LowStockLayout:
        t = {QStringLiteral("Items Running Low"), plural(f.matching, "item", "items"), QStringLiteral("At or below reorder alert"),
             QStringLiteral("Out of Stock (0)"), plural(f.outOfStock, "item", "items"),
             f.outOfStock > 0 ? QStringLiteral("Immediate restock advised") : QStringLiteral("Zero stockouts right now"),
             QStringLiteral("Suggested Reorder"), englishLocale().toString(f.suggestedReorder, 'f', 0) + QStringLiteral(" units"),
             QStringLiteral("To restore comfortable buffer"), QStringLiteral("Est. Restock Cost"), money(f.restockCost),
             QStringLiteral("Valued at buying cost")};
        break;
    case KpiBreakdownModel::ValuationLayout:
        // The second percent sign in the margin caption is plain text: a margin of 23.456 reads
        // "Estimated 23.5% gross margin".
        t = {QStringLiteral("Active Catalog"), QString::number(f.matching) + QStringLiteral(" products"),
             QStringLiteral("Tracked in current workspace"), QStringLiteral("Value at Buying Cost"), money(f.costValue),
             QStringLiteral("Capital tied in stock"), QStringLiteral("Value at Selling Price"), money(f.retailValue),
             QStringLiteral("Projected gross retail value"), QStringLiteral("Potential Profit"), money(f.profit),
             QStringLiteral("Estimated %1% gross margin").arg(QLocale::c().toString(f.marginPercent, 'f', 1))};
        break;
    case KpiBreakdownModel::UnpaidLayout:
        t = {QStringLiteral("Total Balance Due"), money(f.balanceDue), QStringLiteral("Awaiting customer settlement"),
             QStringLiteral("Open Invoices"), plural(f.matching, "invoice", "invoices"), QStringLiteral("Unsettled billing documents"),
             QStringLiteral("Sent vs Draft"), QStringLiteral("%1 sent · %2 draft").arg(f.sent).arg(f.draft),
             QStringLiteral("Invoice dispatch status"), QStringLiteral("Customers Owing"),
             plural(f.customers, "client", "clients"), QStringLiteral("Distinct customer accounts")};
        break;
    case KpiBreakdownModel::SalesLayout:
        // Collected tax shares the table layout of the sales kinds, so only the kind can tell that
        // it needs tiles of its own.
        if (m_kind == kpi_kind::kTaxCollected) {
            t = {QStringLiteral("Total VAT / Tax"), money(f.tax), QStringLiteral("Collected across taxed sales"),
                 QStringLiteral("Net Pre-Tax Subtotal"), money(f.subtotal), QStringLiteral("Taxable base value"),
                 QStringLiteral("Gross Taxed Sales"), money(f.total), QStringLiteral("Subtotal + VAT combined"),
                 QStringLiteral("Taxed Documents"), QString::number(f.matching) + QStringLiteral(" docs"),
                 QStringLiteral("Receipts & settled invoices")};
        } else {
            // The average is worked out only when there are transactions, which avoids dividing by
            // zero: 12000 over 8 sales gives 1500.00. The unsettled part appears only beyond half
            // a cent either way, so a rounding remainder of 0.004 stays hidden while -50 is shown.
            // The net amount is held at zero or above: a total of 100 with tax of 120 gives 0.
            const bool period = m_kind == kpi_kind::kTodaySales || m_kind == kpi_kind::kMonthSales;
            t = {QStringLiteral("Total Revenue"),
                 money(f.total),
                 period ? QStringLiteral("Sales less refunds, incl. VAT")
                        : QStringLiteral("Paid sales & settled invoices"),
                 QStringLiteral("Transactions"),
                 plural(f.matching, "sale", "sales"),
                 f.matching == 0 ? QStringLiteral("No paid sales in period")
                                 : QStringLiteral("Avg %1 %2")
                                       .arg(c, englishLocale().toString(f.total / f.matching, 'f', 2)),
                 QStringLiteral("Cash vs M-Pesa / Card"),
                 money(f.cash, 0) + QStringLiteral(" Cash"),
                 money(f.other, 0) + QStringLiteral(" M-Pesa / Card / Bank") +
                     (std::abs(f.unsettled) > 0.005 ? QStringLiteral(" · ") + money(f.unsettled, 0) +
                                                          QStringLiteral(" unpaid / in kind")
                                                    : QString()),
                 QStringLiteral("VAT / Tax Included"),
                 money(f.tax),
                 QStringLiteral("Net ex-tax: ") + money(std::max(f.total - f.tax, 0.0))};
        }
        break;
    }
    // Tile i takes entries 3i to 3i+2, so the third tile reads 6, 7 and 8. The eyebrow is put in
    // capitals here, and the PDF report, which copies the labels, gets it that way too.
    for (int i = 0; i < 4; ++i) {
        m_tiles[std::size_t(i)].eyebrow->setText(t[i * 3].toUpper());
        m_tiles[std::size_t(i)].value->setText(t[i * 3 + 1]);
        m_tiles[std::size_t(i)].caption->setText(t[i * 3 + 2]);
    }
}

void KpiDetailDialog::openPreview(int row)
{
    // The table shows the model directly, with no proxy between, so the row of the view is the row
    // of the model. A row with no document ends the call quietly.
    const FinancialDocument *doc = m_model->documentAt(row);
    if (!doc) return;
    // The rows carry no line items; the preview shows the document whole.
    FinancialDocument whole;
    if (!m_vault || !m_vault->findDocument(m_vault->currentTenantId(), doc->id, &whole)) return;
    openDocumentPreviewDialog(this, m_vault, whole);
}

// Handles a click on a row button. The low-stock layout has one action, restocking; in the others
// action 0 previews and any other records a payment. Rights are tested again here because they may
// have changed since refresh() last enabled the buttons.
void KpiDetailDialog::onRowButton(int row, int action)
{
    if (!m_vault) return;
    const QString tenant = m_vault->currentTenantId();
    if (m_model->layout() == KpiBreakdownModel::LowStockLayout) {
        const InventoryItem *item = m_model->itemAt(row);
        if (!item) return;
        if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("inventory.stock_adjust")) != AccessLevel::FullAccess)
            return;
        // Copied because item points into the model, whose rows a refresh replaces; the name is
        // still needed for the message after the write.
        const QString id = item->id, name = item->name;
        QString error;
        // The amount has to agree with the " +10" on the button and the "10 units" in the message.
        // The push runs only after a successful write, and only if one was set.
        if (m_vault->adjustItemStock(tenant, id, 10.0, QString(), &error)) {
            if (m_pushNow) m_pushNow();
            showToast(this, QStringLiteral("Stock updated"), QStringLiteral("Added 10 units to ") + name, false);
        } else
            showToast(this, QStringLiteral("Stock not updated"), error.isEmpty() ? QStringLiteral("The stock could not be adjusted.") : error, true);
        return;
    }
    if (action == 0) {
        openPreview(row);
        return;
    }
    // Mark Paid: a payment of the balance due, by the method asked for.
    const FinancialDocument *doc = m_model->documentAt(row);
    if (!doc) return;
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("documents.payments")) != AccessLevel::FullAccess)
        return;
    // A full copy, since the question may let the event loop run and a queued refresh could then
    // replace the rows that doc points into. The copy also ensures that the balance named in the
    // question is the amount recorded afterwards.
    const FinancialDocument invoice = *doc;
    const std::optional<QString> method = questions().askChoice(
        this, QStringLiteral("Mark Invoice Paid"),
        QStringLiteral("Payment method for %1 (%2 %3):")
            .arg(invoice.doc_number, invoice.currency, englishLocale().toString(invoice.balanceDue(), 'f', 2)),
        {QStringLiteral("Cash"), QStringLiteral("M-Pesa"), QStringLiteral("Card"), QStringLiteral("Bank Transfer"),
         QStringLiteral("Cheque")},
        false);
    // No answer, or a blank one, leaves the invoice untouched and shows no message.
    if (!method || method->trimmed().isEmpty()) return;
    QString error;
    if (m_vault->applyDocumentPayment(tenant, invoice.id, method->trimmed(), QString(), invoice.balanceDue(), &error)) {
        if (m_pushNow) m_pushNow();
        showToast(this, QStringLiteral("Invoice marked as paid"), invoice.doc_number, false);
    } else
        showToast(this, QStringLiteral("Payment not recorded"),
                  error.isEmpty() ? QStringLiteral("The payment could not be recorded.") : error, true);
}

QStringList KpiDetailDialog::exportedHeaders() const
{
    QStringList headers;
    // Stops before the button column: with buttons in column 7 the exports hold columns 0 to 6,
    // and without any, all eight. exportedRows() uses the same bound, which keeps headers and
    // cells aligned; a column placed after the buttons would be left out of both.
    const int last = m_model->buttonColumn() >= 0 ? m_model->buttonColumn() : 8;
    for (int c = 0; c < last; ++c)
        headers << m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return headers;
}

std::vector<QStringList> KpiDetailDialog::exportedRows(bool figures) const
{
    std::vector<QStringList> rows;
    const int last = m_model->buttonColumn() >= 0 ? m_model->buttonColumn() : 8;
    // Covers the rows the model shows now, so records not yet loaded, or hidden by the filter, are
    // not exported. The CSV passes figures as true to get export texts, while the PDF report takes
    // the cells as displayed.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < last; ++c)
            cells << (figures ? m_model->exportText(r, c) : m_model->cellText(r, c));
        rows.push_back(cells);
    }
    return rows;
}

void KpiDetailDialog::exportCsv()
{
    if (m_model->rowCount() == 0) {
        showToast(this, QStringLiteral("Nothing to export"), QStringLiteral("There are no rows in this breakdown yet."), true);
        return;
    }
    const QDate today = m_vault ? m_vault->today() : QDate::currentDate();
    const QString path = chooseSaveFile(this, QStringLiteral("Export Breakdown CSV"),
                                        breakdownFileName(m_title, today, QStringLiteral(".csv")),
                                        QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    // QSaveFile writes to a temporary file and puts it in place only on commit(). If opening,
    // writing in full or committing fails, a file already at that path keeps its old contents.
    QSaveFile file(path);
    const QByteArray bytes = breakdownCsv(exportedHeaders(), exportedRows(true)).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        showToast(this, QStringLiteral("Export failed"), QStringLiteral("Could not write to ") + path, true);
        return;
    }
    showToast(this, QStringLiteral("CSV exported"), path, false);
}

// Needs the vault for the business name, the date and the clock, so without one it does nothing,
// whereas the CSV export falls back to the system date. It has no check for rows: with an empty
// table the report still carries the tiles.
void KpiDetailDialog::exportPdfReport()
{
    if (!m_vault) return;
    const QString path = chooseSaveFile(this, QStringLiteral("Save Breakdown PDF Report"),
                                        breakdownFileName(m_title, m_vault->today(), QStringLiteral(".pdf")),
                                        QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty()) return;
    // Taken from the labels rather than from fresh figures, so the report repeats the tiles
    // exactly as they read on screen.
    std::vector<BreakdownTile> tiles;
    for (const Tile &t : m_tiles)
        tiles.push_back({t.eyebrow->text(), t.value->text(), t.caption->text()});
    // The vault's clock gives UTC; it is turned into local time so that the printed stamp matches
    // the user's day and hour.
    const QString generated = englishLocale().toString(m_vault->clock().currentUtc().toLocalTime(), QStringLiteral("dd MMM yyyy, HH:mm"));
    const QString html = breakdownReportHtml(m_vault->loadTenantProfile().name, m_title, m_subtitle, generated, tiles,
                                             exportedHeaders(), exportedRows());
    // Inter at 10 points, without contextual letter forms, so the report's
    // text reads back as it was written.
    const QFont font = documentDefaultFont(10);
    QString error;
    // A4 across: the breakdown's columns need the width.
    const QPageLayout landscape(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                QPageLayout::Millimeter);
    if (printHtmlToPdf(path, html, QPrinter::ScreenResolution, landscape, &font, &error))
        showToast(this, QStringLiteral("PDF report saved"), path, false);
    else
        showToast(this, QStringLiteral("Export failed"), error, true);
}

} // namespace solvanta
