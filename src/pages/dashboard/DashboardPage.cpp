/*
 * Builds the dashboard's widgets once in the constructor and refills them from the vault in
 * refresh(). Vault signals and the show event go to m_changes, which holds refresh() as its
 * callback, while the refresh button calls refresh() directly. Each refresh turns the permissions
 * into shown or hidden parts, then writes the figures, the chart and the two tables. Table rows
 * keep a record id behind their first column, and a click goes back to the vault with that id.
 * Changing page is left to whoever listens to navigateRequested.
 */
#include "pages/dashboard/DashboardPage.h"

#include "data/VaultDatabase.h"
#include "pages/dashboard/DocumentPreview.h"
#include "pages/dashboard/KpiBreakdownModel.h"
#include "pages/dashboard/KpiDelegates.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/dashboard/OverviewFormat.h"
#include "pages/dashboard/RevenueChartWidget.h"
#include "records/BookRules.h"
#include "records/BusinessFigures.h"
#include "records/KpiBreakdown.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

namespace {

// Both roles sit on the column 0 item of a row. restock() and openRecent() read them from there,
// so a change of column order must keep the tagged item first.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;

// Makes an empty card whose layout is a QVBoxLayout. cardHeader() and the constructor cast
// frame->layout() back to that type without a check, so the layout class here must not change
// alone. A minHeight of 0 sets no lower bound, as the stock differences card uses.
QFrame *card(QWidget *parent, int minHeight, int spacing)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Card"));
    frame->setMinimumHeight(minHeight);
    auto *v = new QVBoxLayout(frame);
    v->setContentsMargins(20, 16, 20, 14);
    v->setSpacing(spacing);
    return frame;
}

// Adds an icon and title row to a frame made by card(). The row is returned with its stretch
// already in place, so whatever the caller adds next lands at the right edge, such as the chart
// hint or the View All button.
QHBoxLayout *cardHeader(QFrame *frame, int glyph, const char *color, const QString &title)
{
    auto *row = new QHBoxLayout;
    row->addWidget(createInlineGlyphIcon(glyph, QString::fromLatin1(color), 15, frame));
    auto *label = new QLabel(title, frame);
    label->setObjectName(QStringLiteral("SectionTitle"));
    row->addWidget(label);
    row->addStretch();
    static_cast<QVBoxLayout *>(frame->layout())->addLayout(row);
    return row;
}

// Carries the pill's look in item data: PillDelegate is set on the columns that hold these items,
// and the colours and glyph travel in the kpi_role values. The type pill in the recent table
// passes 0 as its glyph.
QStandardItem *pillItem(const QString &text, const QColor &fore, const QColor &back, int glyph)
{
    auto *item = new QStandardItem(text);
    item->setData(fore, kpi_role::kPillText);
    item->setData(back, kpi_role::kPillBack);
    item->setData(glyph, kpi_role::kPillGlyph);
    return item;
}

// A weight of zero or less leaves the item without a font of its own, so it follows the table's
// font. The callers that want emphasis pass 600 or 700.
QStandardItem *textItem(const QString &text, int weight = -1)
{
    auto *item = new QStandardItem(text);
    if (weight > 0) {
        QFont f;
        f.setWeight(QFont::Weight(weight));
        item->setFont(f);
    }
    return item;
}

QTableView *styledTable(QWidget *parent, QStandardItemModel *model)
{
    auto *table = new QTableView(parent);
    table->setModel(model);
    styleDataTable(table, 44);
    // Standard items are editable by default, so without this a double click would open an editor
    // and change text that only mirrors the vault.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return table;
}

} // namespace

DashboardPage::DashboardPage(VaultDatabase *vault, QWidget *parent) : QWidget(parent), m_vault(vault)
{
    setObjectName(QStringLiteral("DashboardPage"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    // The content follows the width of the viewport. With the horizontal bar switched off,
    // anything wider than the window would be out of reach, so the page has to be able to shrink.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("TransparentWrap"));
    auto *root = new QVBoxLayout(content);
    root->setContentsMargins(28, 24, 28, 24);
    root->setSpacing(18);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // Header: greeting and title beside the quick actions.
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(createIconBadge(0xF200, QStringLiteral("#4F46E5"), 46, content));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_greeting = new QLabel(QStringLiteral("Good day"), content);
    m_greeting->setObjectName(QStringLiteral("Muted"));
    m_title = new QLabel(QStringLiteral("Solvanta Desk"), content);
    m_title->setObjectName(QStringLiteral("PageTitle"));
    // A long business and branch name takes a second line beside the quick
    // actions rather than widening the page past a laptop's window.
    m_greeting->setWordWrap(true);
    m_title->setWordWrap(true);
    texts->addWidget(m_greeting);
    texts->addWidget(m_title);
    // The texts take the width the buttons leave: one line where it holds them.
    header->addLayout(texts, 1);
    m_newSale = new QPushButton(glyphIcon(0xF788, Qt::white, 15), QStringLiteral("  New Sale"), content);
    m_newSale->setObjectName(QStringLiteral("AccentBtn"));
    m_newInvoice = new QPushButton(glyphIcon(0xF055, Qt::white, 15), QStringLiteral("  New Invoice"), content);
    m_newInvoice->setObjectName(QStringLiteral("PrimaryBtn"));
    m_products = new QPushButton(glyphIcon(0xF468, QColor(QStringLiteral("#6366F1")), 14), QStringLiteral("  Products"), content);
    // Kept as a local because refresh() has no permission that hides it, unlike the three buttons
    // beside it, which are members.
    auto *refreshButton = new QPushButton(glyphIcon(0xF2F1, QColor(QStringLiteral("#64748B")), 14), QString(), content);
    refreshButton->setObjectName(QStringLiteral("DashboardRefreshBtn"));
    refreshButton->setToolTip(QStringLiteral("Refresh & sync latest updates"));
    refreshButton->setFixedWidth(40);
    for (QPushButton *b : {m_newSale, m_newInvoice, m_products, refreshButton}) {
        b->setCursor(Qt::PointingHandCursor);
        header->addWidget(b);
    }
    root->addLayout(header, 0);

    // The four key figures.
    m_kpiRow = new QWidget(content);
    m_kpiRow->setObjectName(QStringLiteral("TransparentWrap"));
    auto *kpis = new QHBoxLayout(m_kpiRow);
    kpis->setContentsMargins(0, 0, 0, 0);
    kpis->setSpacing(16);
    // The position in this table is the card's identity. Entry 2, low stock, gets its label in
    // m_kpiValues[2], which refresh() fills by that fixed index, and its click calls openKpi(2).
    // Reordering the entries means changing refresh() and the kinds of openKpi() as well.
    const struct {
        const char *eyebrow, *caption;
        int glyph;
        const char *accent;
    } cards[4] = {
        {"TODAY'S SALES", "Sales incl. VAT today, less refunds", 0xF555, "#10B981"},
        {"THIS MONTH", "Sales incl. VAT this month, less refunds", 0xF571, "#4F46E5"},
        {"LOW ON STOCK", "Products ready to reorder", 0xF071, "#F59E0B"},
        {"UNPAID INVOICES", "Awaiting customer payment", 0xF017, "#EF4444"},
    };
    for (int i = 0; i < 4; ++i) {
        // The address of m_kpiValues[i] is handed over so the card can store its value label
        // there; refresh() later writes through these pointers without a null check. The click
        // handler captures i by value, since the loop variable is gone by the time anyone clicks.
        KpiCardFrame *frame = createKpiCard(QString::fromUtf8(cards[i].eyebrow), QString::fromUtf8(cards[i].caption),
                                            cards[i].glyph, QString::fromLatin1(cards[i].accent), &m_kpiValues[i],
                                            m_kpiRow, [this, i]() { openKpi(i); });
        frame->setObjectName(QStringLiteral("DashboardKpi%1").arg(i));
        kpis->addWidget(frame, 1);
    }
    root->addWidget(m_kpiRow, 0);

    // Stock the books cannot explain, or counted and revalued by hand: the
    // owner sees it here until it is put right.
    QFrame *differences = card(content, 0, 4);
    differences->setObjectName(QStringLiteral("DashboardStockDifferences"));
    QHBoxLayout *differencesRow = cardHeader(differences, 0xF071, "#D97706", QStringLiteral("Stock Differences"));
    m_stockDifferencesValue = new QLabel(differences);
    m_stockDifferencesValue->setObjectName(QStringLiteral("DashboardStockDifferencesValue"));
    differencesRow->addWidget(m_stockDifferencesValue);
    auto *differencesHint = new QLabel(
        QStringLiteral("Stock counted, revalued or made that no purchase or sale explains. Check it against the shelves."),
        differences);
    differencesHint->setObjectName(QStringLiteral("PageSubtitle"));
    differencesHint->setWordWrap(true);
    static_cast<QVBoxLayout *>(differences->layout())->addWidget(differencesHint);
    // Starts hidden because no balance has been read yet. refresh() decides from then on whether
    // it shows.
    differences->hide();
    m_stockDifferences = differences;
    root->addWidget(differences, 0);

    // Chart beside the products running low.
    auto *middle = new QHBoxLayout;
    middle->setSpacing(16);
    QFrame *chartCard = card(content, 250, 8);
    m_chartCard = chartCard;
    QHBoxLayout *chartHeader = cardHeader(chartCard, 0xE098, "#059669", QStringLiteral("Last 7 Days Sales"));
    auto *hint = new QLabel(QStringLiteral("Hover any day for details"), chartCard);
    hint->setObjectName(QStringLiteral("Caption"));
    chartHeader->addWidget(hint);
    m_chart = new RevenueChartWidget(chartCard);
    static_cast<QVBoxLayout *>(chartCard->layout())->addWidget(m_chart, 1);
    // The stretch factors 3 here and 2 for the low stock card share the spare width, so the chart
    // gets about three fifths of it.
    middle->addWidget(chartCard, 3);

    QFrame *lowCard = card(content, 250, 10);
    cardHeader(lowCard, 0xF468, "#D97706", QStringLiteral("Items Running Low"));
    // Starts with no rows; refresh() appends them in this column order. The page owns the model,
    // since a view does not take ownership of the model it is given.
    m_lowModel = new QStandardItemModel(0, 3, this);
    m_lowModel->setHorizontalHeaderLabels({QStringLiteral("Product"), QStringLiteral("Remaining"), QStringLiteral("Restock")});
    m_lowTable = styledTable(lowCard, m_lowModel);
    m_lowTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_lowTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lowTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_lowTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_lowTable->setItemDelegateForColumn(1, new PillDelegate(m_lowTable));
    // The label " +10" promises the amount that restock() adds and names in its message, so the
    // three must change together. There is one button per row, which is why the handler below
    // ignores the second argument of clicked.
    m_restock = new ButtonsDelegate(m_lowTable, {{QStringLiteral(" +10"), 0xF067, QStringLiteral("#059669")}}, 28);
    m_lowTable->setItemDelegateForColumn(2, m_restock);
    connect(m_restock, &ButtonsDelegate::clicked, this, [this](int row, int) { restock(row); });
    // Pairs the table with the message for an empty list. refresh() calls refreshEmptyState()
    // after it has rebuilt the rows, so the choice between them follows the new row count.
    m_lowStack = new TableViewStack(
        m_lowTable,
        new EmptyStateWidget(0xF058, QStringLiteral("#10B981"), QStringLiteral("All stocked up!"),
                             QStringLiteral("Every product in your catalog is above its reorder alert level."), QString(),
                             lowCard),
        lowCard);
    static_cast<QVBoxLayout *>(lowCard->layout())->addWidget(m_lowStack, 1);
    middle->addWidget(lowCard, 2);
    // This row and the recent documents card both have stretch 1 while the parts above have 0, so
    // extra window height goes to the chart and the tables.
    root->addLayout(middle, 1);

    // The newest documents.
    QFrame *recentCard = card(content, 275, 10);
    QHBoxLayout *recentHeader = cardHeader(recentCard, 0xF543, "#1D4ED8", QStringLiteral("Recent Sales & Invoices"));
    m_viewAll = new QPushButton(QStringLiteral("View All"), recentCard);
    m_viewAll->setObjectName(QStringLiteral("TableActionBtn"));
    m_viewAll->setCursor(Qt::PointingHandCursor);
    recentHeader->addWidget(m_viewAll);
    m_recentModel = new QStandardItemModel(0, 6, this);
    m_recentModel->setHorizontalHeaderLabels({QStringLiteral("Reference"), QStringLiteral("Type"), QStringLiteral("Customer"),
                                              QStringLiteral("Status"), QStringLiteral("Amount"), QStringLiteral("Date")});
    m_recentTable = styledTable(recentCard, m_recentModel);
    m_recentTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Column 2, the customer, takes the width left over; the others stay as wide as their
    // contents.
    for (int c = 0; c < 6; ++c)
        m_recentTable->horizontalHeader()->setSectionResizeMode(c, c == 2 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    // One delegate can serve both the type and the status column because both belong to the same
    // view and each item brings its own colours.
    auto *pills = new PillDelegate(m_recentTable);
    m_recentTable->setItemDelegateForColumn(1, pills);
    m_recentTable->setItemDelegateForColumn(3, pills);
    m_recentTable->viewport()->setCursor(Qt::PointingHandCursor);
    m_recentTable->setToolTip(QStringLiteral("Click any receipt or invoice row to preview or print"));
    // A click on any cell opens the document, since only the row number is passed on and
    // openRecent() looks up column 0 itself.
    connect(m_recentTable, &QTableView::clicked, this, [this](const QModelIndex &index) { openRecent(index.row()); });
    auto *recentEmpty = new EmptyStateWidget(
        0xF543, QStringLiteral("#6366F1"), QStringLiteral("No sales or invoices yet"),
        QStringLiteral("Ring up your first customer at the Point of Sale or issue a new invoice to see recent activity here."),
        QStringLiteral("Start a Sale"), recentCard);
    connect(recentEmpty, &EmptyStateWidget::actionClicked, this, [this]() { emit navigateRequested(QStringLiteral("pos")); });
    m_recentStack = new TableViewStack(m_recentTable, recentEmpty, recentCard);
    static_cast<QVBoxLayout *>(recentCard->layout())->addWidget(m_recentStack, 1);
    root->addWidget(recentCard, 1);

    connect(m_newSale, &QPushButton::clicked, this, [this]() { emit navigateRequested(QStringLiteral("pos")); });
    connect(m_newInvoice, &QPushButton::clicked, this, [this]() { emit navigateRequested(QStringLiteral("documents")); });
    connect(m_products, &QPushButton::clicked, this, [this]() { emit navigateRequested(QStringLiteral("inventory")); });
    connect(m_viewAll, &QPushButton::clicked, this, [this]() { emit navigateRequested(QStringLiteral("documents")); });
    connect(refreshButton, &QPushButton::clicked, this, &DashboardPage::refreshAndSync);

    // Must exist before the connections and the changed() call below, because they all dereference
    // it. The vault signals go through it instead of calling refresh() themselves, which leaves
    // the moment of reading to it.
    m_changes = std::make_unique<RefreshWhenShown>(this, [this]() { refresh(); });
    if (m_vault) {
        connect(m_vault, &VaultDatabase::dataChanged, this, [this]() { m_changes->changed(); });
        // Visibility of the buttons and figures is worked out only in refresh(), so a change of
        // permissions needs the same pass as a change of data.
        connect(m_vault, &VaultDatabase::permissionsChanged, this, [this]() { m_changes->changed(); });
    }
    // Read when first shown: a window that opens on another page reads
    // nothing for this one at its start.
    m_changes->changed();
}

// Defined here and not in the header, where RefreshWhenShown is only declared: the unique_ptr
// needs the complete type to delete it.
DashboardPage::~DashboardPage() = default;

void DashboardPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_changes->shown();
}

// Rereads everything the page shows. It is a public slot and can run at any time; with no vault or
// a closed one it returns before ran(), so the widgets keep their contents and no run is reported.
void DashboardPage::refresh()
{
    if (!m_vault || !m_vault->isOpen()) return;
    m_changes->ran();
    // One copy of the permissions serves the whole pass, so the parts of the page cannot disagree
    // if the rights change later. The lambda holds it by reference and must not outlive this call.
    const PermissionMap permissions = m_vault->currentPermissions();
    const auto level = [&permissions](const char *key) { return permissionLevel(permissions, QString::fromLatin1(key)); };
    const bool kpisShown = level("dashboard.kpis") > AccessLevel::Locked;
    m_kpiRow->setVisible(kpisShown);
    m_chartCard->setVisible(kpisShown);
    m_newSale->setVisible(level("pos") > AccessLevel::Locked);
    // Needs both rights: the documents page must not be locked, and invoices must be at full
    // access. With documents open but invoices at view only, this button is hidden while View All
    // stays.
    m_newInvoice->setVisible(level("documents") > AccessLevel::Locked && level("documents.invoices") == AccessLevel::FullAccess);
    m_products->setVisible(level("inventory") > AccessLevel::Locked);
    m_viewAll->setVisible(level("documents") > AccessLevel::Locked);
    // Kept only to draw the +10 buttons as enabled or not. restock() reads the right again before
    // it writes.
    m_stockAdjustLevel = level("inventory.stock_adjust");

    const TenantProfile tenantProfile = m_vault->loadTenantProfile();
    const UserProfile user = m_vault->loadUserProfile();
    const QString tenant = m_vault->currentTenantId();
    const QString currency = tenantProfile.base_currency;
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    const int hour = now.time().hour();
    // Goes by the whole hour: 11:59 has hour 11 and is still morning, 12:00 to 16:59 is afternoon,
    // and 17:00 starts the evening. The hours after midnight count as morning.
    const QString part = hour <= 11 ? QStringLiteral("Good morning")
                         : hour >= 17 ? QStringLiteral("Good evening")
                                      : QStringLiteral("Good afternoon");
    const QString name = user.name.trimmed().isEmpty() ? QStringLiteral("there") : user.name;
    // The three texts go into one arg() call, which fills the places in a single pass. Chained
    // calls would also replace a "%3" that happened to stand in the user's name.
    m_greeting->setText(QStringLiteral("%1, %2  ·  %3").arg(part, name, englishLocale().toString(now.date(), QStringLiteral("dddd, d MMM yyyy"))));
    m_title->setText(user.branch_name.trimmed().isEmpty() ? tenantProfile.name
                                                          : tenantProfile.name + QStringLiteral(" — ") + user.branch_name);

    // Read even when the key figures are locked, because both tables below are filled from it.
    const DashboardSnapshot snapshot = m_vault->dashboardLists(tenant);
    // With the key figures locked, the card totals and the stock differences balance are not even
    // read, and the chart gets no new data.
    if (kpisShown) {
        // Each card reads the figure its breakdown shows, so the two agree.
        const KpiCardTotals cards = m_vault->kpiCardTotals(tenant);
        m_kpiValues[0]->setText(moneyText(currency, cards.todaySales));
        m_kpiValues[1]->setText(moneyText(currency, cards.monthSales));
        m_kpiValues[2]->setText(QString::number(snapshot.low_stock_count) +
                                (snapshot.low_stock_count == 1 ? QStringLiteral(" item") : QStringLiteral(" items")));
        m_kpiValues[3]->setText(moneyText(currency, cards.unpaidBalance));
        m_chart->setData(snapshot.revenue_last_7_days, currency);
        const double differences = m_vault->stockDifferencesBalance(tenant);
        m_stockDifferencesValue->setText(moneyText(currency, differences));
        // Amounts under half a hundredth count as zero, which absorbs the rounding left over in a
        // double. A balance of 0.004 keeps the card hidden, while 0.01 or -12.50 shows it, since a
        // shortfall matters as much as a surplus.
        m_stockDifferences->setVisible(std::abs(differences) >= 0.005);
    } else {
        m_stockDifferences->hide();
    }

    // Removes the rows but keeps the column headers, which clear() would drop as well.
    m_lowModel->setRowCount(0);
    for (const InventoryItem &item : snapshot.low_stock_items) {
        QStandardItem *nameItem = textItem(item.name, 600);
        nameItem->setData(item.id, kIdRole);
        nameItem->setData(item.name, kNameRole);
        auto *buttons = new QStandardItem;
        // Above view only the button is enabled, otherwise the row still appears with its button
        // disabled.
        buttons->setData(m_stockAdjustLevel > AccessLevel::ViewOnly ? 1 : 0, kpi_role::kButtonsEnabled);
        m_lowModel->appendRow({nameItem,
                               pillItem(QStringLiteral("%1 %2").arg(quantityText(item.stock_qty), item.unit),
                                        QColor(QStringLiteral("#D97706")), QColor(245, 158, 11, 41), 0xF071),
                               buttons});
    }
    m_lowStack->refreshEmptyState();

    m_recentModel->setRowCount(0);
    for (const FinancialDocument &doc : snapshot.recent_documents) {
        QStandardItem *ref = textItem(doc.doc_number, 700);
        ref->setData(doc.id, kIdRole);
        QStandardItem *status = nullptr;
        const QString state = paymentStateText(doc);
        // Paid, cancelled and part-paid have colours of their own; any other state text falls
        // through to the amber pill, so a new state still shows with its own wording.
        if (state == QLatin1String("Paid"))
            status = pillItem(state, QColor(QStringLiteral("#059669")), QColor(16, 185, 129, 41), 0xF00C);
        else if (state == QLatin1String("Cancelled"))
            status = pillItem(state, QColor(QStringLiteral("#DC2626")), QColor(239, 68, 68, 38), 0xF017);
        else if (state == QLatin1String("Part-paid"))
            status = pillItem(state, QColor(QStringLiteral("#2563EB")), QColor(59, 130, 246, 38), 0xF017);
        else
            status = pillItem(state, QColor(QStringLiteral("#D97706")), QColor(245, 158, 11, 41), 0xF017);
        // A time stored with a UTC mark is shown in the computer's zone: 22:30Z reads 00:30 on the
        // next day at two hours ahead. Text that does not parse gives an invalid time and an empty
        // cell.
        const QDateTime at = QDateTime::fromString(doc.created_at, Qt::ISODateWithMs);
        // The items follow the header order set in the constructor. Underscores in the type become
        // spaces, and the amount uses the document's own currency, not the business's base
        // currency that the key figures use.
        m_recentModel->appendRow(
            {ref,
             pillItem(doc.doc_type.toUpper().replace(QLatin1Char('_'), QLatin1Char(' ')), QColor(QStringLiteral("#4F46E5")),
                      QColor(99, 102, 241, 33), 0),
             textItem(doc.customer_name.trimmed().isEmpty() ? QStringLiteral("Walk-in Customer") : doc.customer_name), status,
             textItem(moneyText(doc.currency, doc.grand_total), 700),
             textItem(at.isValid() ? englishLocale().toString(at.toLocalTime(), QStringLiteral("dd MMM, HH:mm")) : QString())});
    }
    m_recentStack->refreshEmptyState();
}

// Adds ten units to the product in that row of the low stock table. The row number is only good
// until the next refresh, so it is turned into an id first.
void DashboardPage::restock(int row)
{
    if (!m_vault) return;
    // Checked again at the click, since the rights may have changed after the buttons were drawn.
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("inventory.stock_adjust")) <= AccessLevel::ViewOnly) return;
    const QStandardItem *item = m_lowModel->item(row, 0);
    if (!item) return;
    // Copies: the adjustment refreshes the table under this handler.
    const QString id = item->data(kIdRole).toString();
    const QString name = item->data(kNameRole).toString();
    QString error;
    // On failure the vault's own message is shown when there is one, and a general sentence when
    // the error text stayed empty.
    if (m_vault->adjustItemStock(m_vault->currentTenantId(), id, 10.0, QString(), &error))
        showToast(this, QStringLiteral("Stock updated"), QStringLiteral("Added 10 units to ") + name, false);
    else
        showToast(this, QStringLiteral("Stock not updated"),
                  error.isEmpty() ? QStringLiteral("The stock could not be adjusted.") : error, true);
}

void DashboardPage::openRecent(int row)
{
    if (!m_vault) return;
    const QStandardItem *item = m_recentModel->item(row, 0);
    if (!item) return;
    const QString id = item->data(kIdRole).toString();
    if (id.isEmpty()) return;
    FinancialDocument doc;
    // The document is fetched anew by id, so the preview shows what the vault holds now. If it is
    // no longer found, nothing opens. The local doc outlives the preview because that call returns
    // only after the dialog has closed.
    if (m_vault->findDocument(m_vault->currentTenantId(), id, &doc)) openDocumentPreviewDialog(this, m_vault, doc);
}

void DashboardPage::refreshAndSync()
{
    // The sync callback is optional; without one the click only rereads the vault. refresh() is
    // called directly, so the page is read again even when no change was signalled.
    if (m_syncNow) m_syncNow();
    refresh();
    showToast(this, QStringLiteral("Dashboard refreshed"), QStringLiteral("Checking for latest cloud updates."), false);
}

void DashboardPage::openKpi(int kind)
{
    KpiDetailDialog dialog(kind, m_vault, this);
    // The dialog keeps its own setting when no questions object was given, whereas the push
    // callback below is passed on even if it is empty.
    if (m_questions) dialog.setQuestions(m_questions);
    dialog.setPushNow(m_pushNow);
    // Signal to signal: a request made inside the breakdown leaves the page as if the page had
    // made it.
    connect(&dialog, &KpiDetailDialog::navigateRequested, this, &DashboardPage::navigateRequested);
    dialog.exec();
}

} // namespace solvanta
