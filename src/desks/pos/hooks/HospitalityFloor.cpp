/*
 * Shows the tables, rooms and bar tabs of a business as a map of rows and moves orders between
 * those tabs and the till's cart. The model turns tabs read from the vault into finished rows, a
 * delegate paints the row buttons, and a click comes back through runRowAction to one method of
 * the dialog. Sending, ticket printing and merging change the stored tabs first and then re-read
 * the ones they touched. Billing out and splitting hand copies of the tab's lines to the till and
 * close the dialog, leaving the tab to be settled by the sale. openHospitalityFloor checks the
 * operator's rights before the dialog is built.
 */
#include "desks/pos/hooks/HospitalityFloor.h"

#include "data/VaultDatabase.h"
#include "data/sales/HospitalityTabs.h"
#include "data/sales/TabLines.h"
#include "desks/engine/DeskActionDelegate.h"
#include "desks/engine/DeskTableModel.h"
#include "records/access/Permissions.h"
#include "uikit/CounterPanel.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"
#include "uikit/TillCart.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

const QString kTitle = QStringLiteral("Hotel, Restaurant & Bar — Tables, Rooms, Running Tabs & KOT / BOT");

// The row buttons as the engine's painted buttons draw them; a row gives its
// own captions where they carry a count.
const DeskSpec &floorActions()
{
    // Built on the first call and kept for the life of the program, so the reference handed out
    // stays good for the delegate.
    static const DeskSpec spec = [] {
        DeskSpec s;
        s.name = QStringLiteral("hospitality_floor");
        // A button's place in this list is its action number: the tips below index the list by the
        // model's action constants, and runRowAction switches on the same ones. Adding or moving a
        // button means changing those constants in step, or a click would run another button's
        // work.
        s.actions = {{QStringLiteral(" Send Cart"), QStringLiteral("PrimaryBtn")},
                     {QStringLiteral(" KOT"), QStringLiteral("TableActionBtn"), false, 0xF02F,
                      QStringLiteral("#D97706")},
                     {QStringLiteral(" Merge"), QStringLiteral("TableActionBtn"), false, 0xF362,
                      QStringLiteral("#6366F1")},
                     {QStringLiteral(" Split"), QStringLiteral("TableActionBtn"), false, 0xF0C4,
                      QStringLiteral("#0EA5E9")},
                     {QStringLiteral(" Bill Out"), QStringLiteral("PrimaryBtn")}};
        // The send button's tip names the row's space (the model gives it).
        s.actions[HospitalityFloorModel::KotAction].toolTip =
            QStringLiteral("Generate & open 80mm Kitchen / Bar Order Ticket (KOT / BOT) thermal slip");
        s.actions[HospitalityFloorModel::MergeAction].toolTip = QStringLiteral("Move or merge this open bill into another Table or Room");
        s.actions[HospitalityFloorModel::SplitAction].toolTip =
            QStringLiteral("Split selected items/quantities onto POS Checkout while keeping remainder open on table");
        s.actions[HospitalityFloorModel::BillOutAction].toolTip =
            QStringLiteral("Load full running bill to POS Checkout for Cash / M-Pesa / Split / Credit settlement");
        return s;
    }();
    return spec;
}

// The one money format of this floor: currency code, a space, then two decimals in the scope's
// locale. With an English locale 1500 in KES reads "KES 1,500.00".
QString money(const DeskScope &scope, double amount)
{
    return scope.currency + QLatin1Char(' ') + scope.locale.toString(amount, 'f', 2);
}

// Every product of the business, active or not, by id (the first of an id):
// a tab line comes back to the till as a copy of its product.
class StoredProducts {
public:
    // The map holds pointers into m_all, so it is filled only after the whole list has been
    // loaded. Nothing may be added to m_all afterwards, as a vector that grows can move its
    // elements and leave the pointers dangling.
    StoredProducts(VaultDatabase &vault, const QString &tenantId)
        : m_all(vault.listInventoryItems(tenantId, false))
    {
        for (const InventoryItem &p : m_all)
            if (!m_byId.contains(p.id)) m_byId.insert(p.id, &p);
    }
    // A copy would carry pointers into the first object's vector and outlive it, so copying is
    // ruled out.
    StoredProducts(const StoredProducts &) = delete;
    // Null when no stored product has this id. Bill Out and Split pass that null on to
    // cartLineFromTab, so a tab line is still billed after its product has gone.
    const InventoryItem *find(const QString &id) const { return m_byId.value(id, nullptr); }

private:
    std::vector<InventoryItem> m_all;
    QHash<QString, const InventoryItem *> m_byId;
};

// Picks the icon row for a space type. "table" and any unknown type share 0, so the result is
// always a valid index into the model's three icon pairs.
int typeIndex(const QString &type)
{
    if (type == QLatin1String("room")) return 1;
    if (type == QLatin1String("bar")) return 2;
    return 0;
}

} // namespace

// ---- the map ----

HospitalityFloorModel::HospitalityFloorModel(QObject *parent) : QAbstractTableModel(parent)
{
    // In the order typeIndex counts: table, room, bar. The two must change together.
    const int glyphs[3] = {0xF2E7, 0xF236, 0xF4E3};
    for (int t = 0; t < 3; ++t) {
        // The second index is occupancy: 0 is the grey icon of a free space, 1 the violet one of
        // an occupied space. The icons are made once here, so painting a row just looks one up.
        m_icons[t][0] = glyphIcon(glyphs[t], QColor("#64748B"), 14);
        m_icons[t][1] = glyphIcon(glyphs[t], QColor("#8B5CF6"), 14);
    }
}

// Replaces everything the map holds, filter and search included. These are kept in the model, so a
// later updateTabs can judge changed tabs by the same filter without being told it again.
void HospitalityFloorModel::setTabs(std::vector<HospitalityTab> tabs, const QString &filter,
                                    const QString &search, bool cartHasLines, const QString &currency)
{
    beginResetModel();
    m_all = std::move(tabs);
    m_filter = filter;
    // Trimmed and lowered once here; passes() lowers the names it compares, so the search ignores
    // case and stray spaces at the ends.
    m_needle = search.trimmed().toLower();
    m_cartHasLines = cartHasLines;
    m_currency = currency;
    buildRows();
    endResetModel();
}

// Takes in a few re-read tabs after an action. While the same rows stay on show, just those rows
// are redrawn, which keeps the table's selection and scroll position; a model reset would drop the
// selection.
void HospitalityFloorModel::updateTabs(const std::vector<HospitalityTab> &changed, bool cartHasLines)
{
    // A tab that appears, or that comes into or goes out of the filter,
    // changes which rows there are: the map is laid out again from the tabs
    // it holds. Otherwise only the changed rows are redrawn.
    bool sameRows = true;
    // Row numbers, good only while no row comes or goes. They are not used once sameRows has
    // turned false.
    std::vector<int> redraw;
    for (const HospitalityTab &tab : changed) {
        const auto held = std::find_if(m_all.begin(), m_all.end(),
                                       [&](const HospitalityTab &t) { return t.id == tab.id; });
        if (held == m_all.end()) {
            // Kept even when the filter hides it, because m_all feeds the figures above the map as
            // well as the rows.
            m_all.push_back(tab);
            sameRows = false;
            continue;
        }
        *held = tab;
        const auto shown = std::find_if(m_rows.begin(), m_rows.end(),
                                        [&](const Row &r) { return r.tab.id == tab.id; });
        const bool passesNow = passes(tab);
        // Compares "was on show" with "belongs on show". With the filter on "occupied", a table
        // emptied by a merge was shown and no longer passes, so the rows must be laid out again.
        if ((shown != m_rows.end()) != passesNow) sameRows = false;
        // Once a relayout is due, further tabs are stored in m_all and nothing more: buildRows
        // makes their rows afresh.
        if (sameRows && shown != m_rows.end()) {
            *shown = makeRow(tab);
            redraw.push_back(int(shown - m_rows.begin()));
        }
    }
    if (!sameRows) {
        beginResetModel();
        // Set before buildRows, since setActions reads it to decide whether a row gets its Send
        // button.
        m_cartHasLines = cartHasLines;
        buildRows();
        endResetModel();
        return;
    }
    for (int row : redraw) emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    if (cartHasLines != m_cartHasLines && !m_rows.empty()) {
        // The Send button of every row follows the cart.
        m_cartHasLines = cartHasLines;
        // Goes over all rows, including those just remade above: they were built while
        // m_cartHasLines still had its old value.
        for (Row &row : m_rows) setActions(row);
        emit dataChanged(index(0, ActionColumn), index(int(m_rows.size()) - 1, ActionColumn));
    }
    m_cartHasLines = cartHasLines;
}

// A tab must pass both the space filter and the search. "all", or any filter value not named here,
// lets every space through to the search.
bool HospitalityFloorModel::passes(const HospitalityTab &tab) const
{
    if (m_filter == QLatin1String("occupied") && !tabOccupied(tab)) return false;
    if ((m_filter == QLatin1String("table") || m_filter == QLatin1String("room") ||
         m_filter == QLatin1String("bar")) &&
        tab.space_type != m_filter)
        return false;
    // An empty search matches everything. Otherwise a part of the space, guest or waiter name is
    // enough, so "ann" finds a table served by Joanna.
    return m_needle.isEmpty() || tab.space_name.toLower().contains(m_needle) ||
           tab.guest_name.toLower().contains(m_needle) || tab.waiter_name.toLower().contains(m_needle);
}

// Rows keep the order of m_all. The callers wrap this in a model reset, which the views need
// because row numbers change.
void HospitalityFloorModel::buildRows()
{
    m_rows.clear();
    for (const HospitalityTab &tab : m_all)
        if (passes(tab)) m_rows.push_back(makeRow(tab));
}

// Works out all that data() will serve for a tab, so painting and scrolling do no counting or
// formatting. The price is that a row is a snapshot: a changed tab shows nothing new until its row
// is made again.
HospitalityFloorModel::Row HospitalityFloorModel::makeRow(const HospitalityTab &tab) const
{
    // A scope made just to carry the currency into money(); the model has no desk scope of its
    // own.
    DeskScope scope;
    scope.currency = m_currency;
    Row row;
    row.tab = tab;
    row.occupied = tabOccupied(tab);
    row.pending = tabPendingLines(tab);
    row.cells[SpaceColumn] = QStringLiteral("  ") + tab.space_name;
    if (row.occupied) {
        // Either name may be missing. With both the cell reads "OCCUPIED  ·  Guest: A · Server:
        // B", with neither just "OCCUPIED".
        QStringList who;
        if (!tab.guest_name.isEmpty()) who << QStringLiteral("Guest: ") + tab.guest_name;
        if (!tab.waiter_name.isEmpty()) who << QStringLiteral("Server: ") + tab.waiter_name;
        row.cells[StatusColumn] =
            QStringLiteral("OCCUPIED") +
            (who.isEmpty() ? QString() : QStringLiteral("  ·  ") + who.join(QStringLiteral(" · ")));
        // The deep violet reads on white; on the dark theme its light tint does.
        row.colours[StatusColumn] = QColor(isDarkTheme() ? "#A78BFA" : "#5B21B6").rgb();
        // Three lines of which two are unprinted read "3 line(s) · 2 Pending KOT" in amber; once
        // none is pending the cell turns green and says the KOT was sent.
        row.cells[OrderColumn] = QStringLiteral("%1 line(s) · %2")
                                     .arg(tab.items.size())
                                     .arg(row.pending > 0 ? QStringLiteral("%1 Pending KOT").arg(row.pending)
                                                          : QStringLiteral("KOT Sent ✓"));
        row.colours[OrderColumn] = QColor(row.pending > 0 ? "#D97706" : "#059669").rgb();
        row.cells[BillColumn] = money(scope, tabRunningBill(tab));
        row.colours[BillColumn] = QColor("#059669").rgb();
    } else {
        row.cells[StatusColumn] = QStringLiteral("Available");
        row.colours[StatusColumn] = QColor("#64748B").rgb();
        row.cells[OrderColumn] = QStringLiteral("—");
        row.cells[BillColumn] = QStringLiteral("—");
    }
    setActions(row);
    return row;
}

// Decides which buttons a row offers, one bit per action number. A free space with an empty cart
// gets none; an occupied one with cart lines gets all five. The Send button depends on the cart
// alone, the other four on the row being occupied.
void HospitalityFloorModel::setActions(Row &row) const
{
    row.actions = 0;
    // Five empty strings, one for each action, so that they can be set by action number. An entry
    // left empty gives no caption of the row's own, as for a KOT button with nothing pending.
    row.captions = QStringList(5);
    row.toolTips = QStringList(5);
    if (m_cartHasLines) {
        row.actions |= 1u << SendAction;
        row.captions[SendAction] = row.occupied ? QStringLiteral(" + Add Cart") : QStringLiteral(" Send Cart");
        row.toolTips[SendAction] = QStringLiteral("Append current POS cart items to ") + row.tab.space_name;
    }
    if (row.occupied) {
        row.actions |= (1u << KotAction) | (1u << MergeAction) | (1u << SplitAction) | (1u << BillOutAction);
        if (row.pending > 0) row.captions[KotAction] = QStringLiteral(" KOT (%1)").arg(row.pending);
    }
}

int HospitalityFloorModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent must answer 0; the column count follows the
    // same rule.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int HospitalityFloorModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HospitalityFloorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size())) return {};
    const Row &row = m_rows[size_t(index.row())];
    const int column = index.column();
    // This column has no text. The delegate asks for the button mask, captions and tips through
    // the desk engine's roles, and all other roles get an empty answer.
    if (column == ActionColumn) {
        if (role == DeskTableModel::ActionMaskRole) return row.actions;
        if (role == DeskTableModel::CaptionsRole) return row.captions;
        if (role == DeskTableModel::ToolTipsRole) return row.toolTips;
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        return row.cells[column];
    case Qt::ForegroundRole:
        // Zero stands for "no colour set" and leaves the view's own. A real colour never collides
        // with it, because QColor::rgb() always sets full alpha, even for black.
        if (row.colours[column]) return QColor::fromRgb(row.colours[column]);
        return {};
    case Qt::FontRole:
        // The bill is bold only when there is one; the dash of a free space stays plain.
        if (column == SpaceColumn || (column == BillColumn && row.occupied)) {
            QFont bold;
            bold.setWeight(QFont::Bold);
            return bold;
        }
        return {};
    case Qt::DecorationRole:
        if (column == SpaceColumn) return m_icons[typeIndex(row.tab.space_type)][row.occupied ? 1 : 0];
        return {};
    default:
        return {};
    }
}

QVariant HospitalityFloorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    // Read as UTF-8 because of the middle dot in the second caption. The order must follow the
    // model's column constants.
    static const char *headers[] = {"Space", "Status · Guest / Server", "Order & KOT Status", "Running Bill",
                                    "Actions"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(headers[section]) : QVariant();
}

// ---- the dialog ----

HospitalityFloorDialog::HospitalityFloorDialog(QWidget *owner, VaultDatabase &vault, TillCart *till,
                                               FlowQuestions *questions)
    : QDialog(owner), m_owner(owner), m_vault(vault), m_till(till),
      m_questions(questions ? questions : &dialogQuestions())
{
    // The scope is filled before any widget is made: buildOrderBar and the first refresh below
    // already format money and read the tenant from it.
    m_scope.tenantId = vault.currentTenantId();
    m_scope.currency = vault.loadTenantProfile().base_currency;
    if (m_scope.currency.isEmpty()) m_scope.currency = QStringLiteral("KES");
    m_scope.today = vault.today();
    m_scope.owner = owner;
    m_scope.dialog = this;
    m_scope.questions = m_questions;

    setObjectName(QStringLiteral("HospitalityFloor"));
    setWindowTitle(kTitle);
    setMinimumSize(940, 620);
    // Wide enough at first for the guest and waiter beside a row's five buttons.
    resize(1240, 720);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(createIconBadge(0xF2E7, QStringLiteral("#8B5CF6"), 44, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Tables, Hotel Rooms & Bar Tabs (KOT / BOT)"), this);
    title->setObjectName(QStringLiteral("SectionTitle"));
    auto *caption =
        new QLabel(QStringLiteral("Assign orders to Tables, VIP Lounges, Bar Counters or Hotel Rooms · "
                                  "Print Kitchen/Bar slips · Merge or Split bills at checkout."),
                   this);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(caption);
    header->addLayout(titles, 1);
    auto *add = new QPushButton(QStringLiteral(" + Add Table / Room"), this);
    add->setObjectName(QStringLiteral("TableActionBtn"));
    add->setProperty("floorPart", QStringLiteral("addSpace"));
    add->setIcon(glyphIcon(0xF067, QColor("#8B5CF6"), 12));
    add->setMinimumHeight(36);
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, [this] { addSpace(); });
    header->addWidget(add);
    root->addLayout(header);

    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    // The panel hands back its value label through the pointer; showFigures writes into these
    // three labels, so they must exist before the first refresh.
    figures->addWidget(createCounterPanel(this, QStringLiteral("OCCUPIED TABLES / ROOMS"), &m_figures[0],
                                          QStringLiteral("#8B5CF6")),
                       1);
    figures->addWidget(createCounterPanel(this, QStringLiteral("RUNNING OPEN TABS VALUE"), &m_figures[1],
                                          QStringLiteral("#059669")),
                       1);
    figures->addWidget(createCounterPanel(this, QStringLiteral("UNPRINTED KOT / BOT ITEMS"), &m_figures[2],
                                          QStringLiteral("#D97706")),
                       1);
    root->addLayout(figures);

    buildOrderBar(root);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(8);
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("FloorFilter"));
    m_filter->addItem(QStringLiteral("All Spaces (Tables, Rooms & Bar)"), QStringLiteral("all"));
    m_filter->addItem(QStringLiteral("Occupied / Open Bills Only"), QStringLiteral("occupied"));
    m_filter->addItem(QStringLiteral("Restaurant Tables & VIP Lounges"), QStringLiteral("table"));
    m_filter->addItem(QStringLiteral("Hotel Rooms"), QStringLiteral("room"));
    m_filter->addItem(QStringLiteral("Bar Counters"), QStringLiteral("bar"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("FloorSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search Table, Room, Guest or Waiter..."));
    m_search->setClearButtonEnabled(true);
    addLineEditGlyph(m_search, 0xF002, QColor("#64748B"));
    filters->addWidget(m_filter);
    filters->addWidget(m_search, 1);
    root->addLayout(filters);

    m_model = new HospitalityFloorModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("FloorTable"));
    m_table->setModel(m_model);
    styleDataTable(m_table, 52);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(52);
    QHeaderView *columns = m_table->horizontalHeader();
    // The status column takes the width that is left, as the guest and waiter names vary most; the
    // others fit their content.
    for (int c = 0; c < HospitalityFloorModel::ColumnCount; ++c)
        columns->setSectionResizeMode(c, c == HospitalityFloorModel::StatusColumn
                                             ? QHeaderView::Stretch
                                             : QHeaderView::ResizeToContents);
    // The delegate asks for m_writable through the lambda instead of being given its value,
    // because makeViewOnly runs after this constructor.
    m_delegate = new DeskActionDelegate(floorActions(), m_table, [this] { return m_writable; });
    m_table->setItemDelegateForColumn(HospitalityFloorModel::ActionColumn, m_delegate);
    connect(m_delegate, &DeskActionDelegate::actionClicked, this,
            [this](int row, int action) { runRowAction(row, action); });
    connect(m_delegate, &DeskActionDelegate::refused, this,
            [this] { showToast(this, QStringLiteral("View-only access"), QString(), true); });
    root->addWidget(m_table, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setMinimumHeight(34);
    setModuleActionRole(close, ModuleActionRole::Dismiss);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(close);
    root->addLayout(bottom);

    // Connected only now, when the model and figures exist. Adding the first item to a combo box
    // already changes its current index, and an earlier connection would have run refresh()
    // without a model.
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    refresh();
}

HospitalityFloorDialog::~HospitalityFloorDialog() = default;

// Builds the strip with guest, waiter, station and notes that go along with a sent cart. The
// fields are created even when the strip is hidden, so the members are never left unset for
// sendCart.
void HospitalityFloorDialog::buildOrderBar(QLayout *root)
{
    m_orderBar = new QFrame(this);
    m_orderBar->setObjectName(QStringLiteral("FloorOrderBar"));
    m_orderBar->setStyleSheet(
        QStringLiteral("QFrame#FloorOrderBar { background-color: rgba(139, 92, 246, 0.09); "
                       "border: 1.5px solid rgba(139, 92, 246, 0.35); border-radius: 10px; }"));
    auto *bar = new QHBoxLayout(m_orderBar);
    bar->setContentsMargins(14, 10, 14, 10);
    bar->setSpacing(8);
    auto *label = new QLabel(m_orderBar);
    label->setObjectName(QStringLiteral("FloorCartCaption"));
    label->setStyleSheet(QStringLiteral(
        "font-size: 12px; font-weight: 700; color: #5B21B6; border: none; background: transparent;"));
    label->setWordWrap(true);
    m_guest = new QLineEdit(m_orderBar);
    m_guest->setPlaceholderText(QStringLiteral("Guest / Room Occupant (optional)"));
    m_guest->setMinimumWidth(165);
    // The signed-in operator is the suggested waiter and can be typed over.
    m_waiter = new QLineEdit(m_vault.currentOperatorName(), m_orderBar);
    m_waiter->setPlaceholderText(QStringLiteral("Waiter / Server"));
    m_waiter->setMinimumWidth(135);
    m_station = new QComboBox(m_orderBar);
    m_station->addItem(QStringLiteral("Auto Station (Kitchen/Bar)"), QStringLiteral("auto"));
    m_station->addItem(QStringLiteral("Kitchen (KOT)"), QStringLiteral("kitchen"));
    m_station->addItem(QStringLiteral("Bar Counter (BOT)"), QStringLiteral("bar"));
    m_notes = new QLineEdit(m_orderBar);
    m_notes->setPlaceholderText(QStringLiteral("Prep notes (e.g. No chili, cold)..."));
    bar->addWidget(label, 1);
    bar->addWidget(m_guest);
    bar->addWidget(m_waiter);
    bar->addWidget(m_station);
    bar->addWidget(m_notes, 1);
    root->addWidget(m_orderBar);

    // No till counts as an empty cart: the page that opened the floor may not be a till at all.
    const std::size_t lines = m_till ? m_till->tillCartLines().size() : 0;
    if (lines == 0) {
        m_orderBar->hide();
        return;
    }
    m_guest->setText(m_till->tillCustomer().name);
    // One line reads "Active Cart (1 item · KES 250.00)", three read "3 items". The last two
    // values go in together, so a percent sign in the money text is never taken for a place
    // marker.
    label->setText(
        QStringLiteral("Active Cart (%1 item%2 · %3) — click 'Send Cart' on any Table / Room:")
            .arg(lines)
            .arg(lines == 1 ? QString() : QStringLiteral("s"), money(m_scope, m_till->tillAmountDue())));
}

// Called after the constructor and before the dialog runs. The row buttons are painted, not
// widgets, so m_writable has to stop them as well, and the viewport is repainted to show it.
void HospitalityFloorDialog::makeViewOnly()
{
    enforceViewOnly(this);
    m_writable = false;
    m_table->viewport()->update();
}

void HospitalityFloorDialog::toast(const QString &title, const QString &message, bool warning)
{
    showToast(this, title, message, warning);
}

// Reads all tabs anew and lays the map out again. Filter changes and search typing come here, so
// they also pick up tabs changed in the vault meanwhile.
void HospitalityFloorDialog::refresh()
{
    const bool cartHasLines = m_till && !m_till->tillCartLines().empty();
    m_model->setTabs(m_vault.loadHospitalityTabs(m_scope.tenantId), m_filter->currentData().toString(),
                     m_search->text(), cartHasLines, m_scope.currency);
    showFigures();
}

// The lighter refresh after an action: it reads just the named tabs and leaves filter and search
// as they are. An action must name every tab it changed, or the map keeps showing the old state of
// the others.
void HospitalityFloorDialog::refreshTabs(const QStringList &ids)
{
    const bool cartHasLines = m_till && !m_till->tillCartLines().empty();
    m_model->updateTabs(loadHospitalityTabsByIds(m_vault.collectionStore(), m_scope.tenantId, ids), cartHasLines);
    showFigures();
}

// Counted over all tabs held, not the rows on show, so the totals do not move when the operator
// filters or searches.
void HospitalityFloorDialog::showFigures()
{
    const HospitalityFloorFigures f = hospitalityFloorFigures(m_model->allTabs());
    m_figures[0]->setText(QStringLiteral("%1 / %2 Occupied").arg(f.occupied).arg(f.spaces));
    m_figures[1]->setText(money(m_scope, f.openValue));
    m_figures[2]->setText(f.unprinted > 0 ? QStringLiteral("%1 new item(s)").arg(f.unprinted)
                                          : QStringLiteral("All Printed ✓"));
}

void HospitalityFloorDialog::runRowAction(int row, int action)
{
    // The row number comes from a click, so it is checked here once; the action methods below use
    // it unchecked.
    if (row < 0 || row >= m_model->rowCount()) return;
    if (!m_writable) {
        showToast(this, QStringLiteral("View-only access"), QString(), true);
        return;
    }
    switch (action) {
    case HospitalityFloorModel::SendAction:
        sendCart(row);
        break;
    case HospitalityFloorModel::KotAction:
        printTicket(row);
        break;
    case HospitalityFloorModel::MergeAction:
        mergeInto(row);
        break;
    case HospitalityFloorModel::SplitAction:
        split(row);
        break;
    case HospitalityFloorModel::BillOutAction:
        billOut(row);
        break;
    default:
        break;
    }
}

// Puts the whole cart on the row's tab and empties the till. True only when the tab was saved; on
// any refusal the cart stays as it was.
bool HospitalityFloorDialog::sendCart(int row)
{
    if (!m_till || m_till->tillCartLines().empty() || !m_writable) return false;
    // A copy, so a refused save leaves the row on the map untouched.
    HospitalityTab tab = m_model->tab(row);
    // One such line holds back the whole cart, not just itself, and this is settled before any
    // question is asked.
    for (const CartLine &line : m_till->tillCartLines()) {
        // A booking, an outwork job or another tab's line is settled by its
        // own sale: on a tab it would be billed twice or never settled.
        if (!line.handoff_kind.isEmpty()) {
            toast(QStringLiteral("Order Not Sent"),
                  line.item.name +
                      QStringLiteral(" was handed to the till by another desk; check it out there."),
                  true);
            return false;
        }
    }
    // Asked before anything is written: a payment does not go onto a tab,
    // which bills the goods again at bill-out.
    if (!m_till->mayTillCartLeave(
            QStringLiteral("Sending the cart to %1 leaves that payment on no sale, and the tab bills these goods again "
                           "at bill-out: the payment must then be refunded. Send it anyway?")
                .arg(tab.space_name)))
        return false;
    const QString guest = m_guest->text().trimmed();
    const QString phone = m_till->tillCustomer().phone.trimmed();
    const QString waiter = m_waiter->text().trimmed();
    // A blank field leaves what the tab already has. A second round sent without a guest name
    // keeps the guest of the first.
    if (!guest.isEmpty()) tab.guest_name = guest;
    if (!phone.isEmpty()) tab.guest_phone = phone;
    if (!waiter.isEmpty()) tab.waiter_name = waiter;
    // The station and the notes apply to all lines of this send; lines already on the tab keep
    // their own.
    const QString station = m_station->currentData().toString();
    const QString notes = m_notes->text().trimmed();
    for (const CartLine &line : m_till->tillCartLines())
        tab.items.append(tabLineFromCart(line, station, notes));
    QString error;
    if (!m_vault.saveHospitalityTab(m_scope.tenantId, tab, &error)) {
        toast(QStringLiteral("Order Not Sent"),
              error.isEmpty() ? QStringLiteral("Nothing was saved.") : error, true);
        return false;
    }
    // The cart is cleared only after the save succeeded, or the order would exist nowhere. It also
    // has to come before refreshTabs, which looks at the cart to decide whether the rows still
    // offer Send.
    m_till->clearTillSale();
    m_orderBar->hide();
    m_till->refreshTillTables();
    refreshTabs({tab.id});
    toast(QStringLiteral("Order Sent to ") + tab.space_name,
          QStringLiteral("Click 'KOT' on the row to print the Kitchen / Bar preparation slip."), false);
    return true;
}

bool HospitalityFloorDialog::printTicket(int row)
{
    // Copied out of the model, because refreshTabs below rewrites the model's row while the tab is
    // still in use.
    const HospitalityTab tab = m_model->tab(row);
    if (!m_till || tab.items.isEmpty()) return false;
    const QString path = m_till->printTillOrderTicket(tab, this);
    if (path.isEmpty()) return false;
    // Marked only once a ticket file exists. If printing gave no path the method has already
    // returned, and the lines stay counted as pending for another try.
    m_vault.markKitchenLinesPrinted(m_scope.tenantId, tab.id, QString());
    m_till->refreshTillTables();
    refreshTabs({tab.id});
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    toast(QStringLiteral("KOT / BOT Ticket Ready"),
          QStringLiteral("Saved & marked items as sent to kitchen/bar."), false);
    return true;
}

// Moves the row's bill to another space. The vault does the move; this method offers the targets
// and reports the outcome.
bool HospitalityFloorDialog::mergeInto(int row)
{
    const HospitalityTab source = m_model->tab(row);
    // The two lists grow in step, so a position among the entries is also the position of that
    // space's id.
    QStringList entries;
    QStringList ids;
    // Taken from the vault and not from the rows on show, so a space hidden by the filter can
    // still be chosen.
    for (const HospitalityTab &t : m_vault.loadHospitalityTabs(m_scope.tenantId)) {
        if (t.id == source.id) continue;
        // Free means no items and not marked occupied. Other spaces show their running bill, as in
        // "Room 12 (KES 900.00)", so the operator sees that the bills will be joined.
        const bool available = t.items.isEmpty() && t.status != QLatin1String("occupied");
        entries << QStringLiteral("%1 (%2)").arg(t.space_name, available ? QStringLiteral("Available")
                                                                         : money(m_scope, tabRunningBill(t)));
        ids << t.id;
    }
    if (entries.isEmpty()) return false;
    const std::optional<QString> chosen = m_questions->askChoice(
        this, QStringLiteral("Merge / Move Table or Room Bill"),
        QStringLiteral("Move/merge all items from ") + source.space_name + QStringLiteral(" into:"), entries,
        false);
    if (!chosen) return false;
    const int at = int(entries.indexOf(*chosen));
    if (at < 0) return false;
    QString error;
    if (!m_vault.mergeHospitalityTabs(m_scope.tenantId, source.id, ids[at], &error)) {
        toast(QStringLiteral("Merge Blocked"), error.isEmpty() ? QStringLiteral("Nothing was moved.") : error,
              true);
        return false;
    }
    if (m_till) m_till->refreshTillTables();
    // Both ends changed: one lost its lines, the other gained them.
    refreshTabs({source.id, ids[at]});
    // The chosen text still carries its status, so "Table 4 (Available)" is cut back to "Table 4"
    // for the message.
    const qsizetype cut = chosen->indexOf(QStringLiteral(" ("));
    toast(QStringLiteral("Tabs Merged"),
          source.space_name + QStringLiteral(" merged into ") + (cut >= 0 ? chosen->left(cut) : *chosen),
          false);
    return true;
}

// With nothing in the cart there is nothing to lose, so the answer is yes without a question.
bool HospitalityFloorDialog::mayReplaceCart(const QString &text)
{
    if (!m_till || m_till->tillCartLines().empty()) return true;
    return m_questions->askYesNo(this, QStringLiteral("Replace Active Cart?"), text);
}

// The common end of Bill Out and Split. The callers have already checked that there is a till and
// asked about replacing its cart. If the till refuses the lines, its reason is shown and the floor
// stays open.
bool HospitalityFloorDialog::handToTill(const HospitalityTab &tab, const std::vector<CartLine> &lines,
                                        const QString &title, const QString &message)
{
    QString why;
    if (!m_till->replaceTillCart(lines, TillCustomer{tab.guest_name, tab.guest_phone, true, QString()},
                                 &why)) {
        toast(QStringLiteral("Bill Not Loaded"), why, true);
        return false;
    }
    m_till->refreshTillTables();
    // The message goes to the page behind, since accept() closes this dialog and a toast on it
    // would vanish with it.
    QWidget *page = m_owner;
    accept();
    if (page) showToast(page, title, message, false);
    return true;
}

// Loads the full bill into the till. Nothing is written to the tab here, so a sale given up at the
// till leaves the bill open.
bool HospitalityFloorDialog::billOut(int row)
{
    const HospitalityTab tab = m_model->tab(row);
    if (!m_till || tab.items.isEmpty()) return false;
    if (!mayReplaceCart(QStringLiteral("Replace current POS cart with the running bill for ") +
                        tab.space_name + QLatin1Char('?')))
        return false;
    // Loaded once for all lines, so that each one does not need its own search in the vault.
    const StoredProducts products(m_vault, m_scope.tenantId);
    std::vector<CartLine> lines;
    for (const KitchenOrderLine &line : tab.items)
        lines.push_back(cartLineFromTab(tab, line, line.qty, products.find(line.item_id), false));
    return handToTill(
        tab, lines, tab.space_name + QStringLiteral(" Loaded to Checkout"),
        QStringLiteral("Complete Cash, M-Pesa, Card, Split or Credit checkout to close the table/room."));
}

// Bills a part of the tab: the operator sets a quantity per line, and those quantities go to the
// till. It differs from Bill Out in the quantities and in the last argument of cartLineFromTab,
// which is true here.
bool HospitalityFloorDialog::split(int row)
{
    const HospitalityTab tab = m_model->tab(row);
    if (!m_till || tab.items.isEmpty()) return false;
    // Asked first, as Bill Out asks: a split never drops a cart unasked.
    if (!mayReplaceCart(QStringLiteral("Replace current POS cart with the split bill for ") + tab.space_name +
                        QLatin1Char('?')))
        return false;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SplitBillDialog"));
    dialog.setWindowTitle(QStringLiteral("Split Bill — ") + tab.space_name);
    dialog.setMinimumSize(560, 380);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    auto *prompt =
        new QLabel(QStringLiteral("Select quantities to bill right now (remaining items stay open on ") +
                       tab.space_name + QStringLiteral("):"),
                   &dialog);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);
    auto *table = new QTableWidget(int(tab.items.size()), 4, &dialog);
    table->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("On Tab"),
                                      QStringLiteral("Unit Price"), QStringLiteral("Pay Now Qty")});
    styleDataTable(table, 42);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // In the order of the tab's lines. The spin boxes belong to the table inside the dialog, which
    // lives until this method returns, so they can still be read after it has closed.
    std::vector<QDoubleSpinBox *> payNow;
    for (int r = 0; r < int(tab.items.size()); ++r) {
        const KitchenOrderLine &line = tab.items[r];
        table->setItem(r, 0, new QTableWidgetItem(line.name));
        table->setItem(r, 1, new QTableWidgetItem(QString::number(line.qty, 'f', 0)));
        table->setItem(r, 2, new QTableWidgetItem(money(m_scope, line.unit_price)));
        auto *spin = new QDoubleSpinBox(table);
        spin->setObjectName(QStringLiteral("PayNowQty"));
        // No more than the tab holds can be taken, and starting at 0 means that a line left alone
        // is not billed.
        spin->setRange(0, line.qty);
        spin->setDecimals(2);
        spin->setValue(0);
        table->setCellWidget(r, 3, spin);
        payNow.push_back(spin);
    }
    layout->addWidget(table, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("Load Split Items to POS Checkout"));
    ok->setObjectName(QStringLiteral("PrimaryBtn"));
    // The style was applied before the button got its new name, and Qt does not match the style
    // sheet again by itself; removing and applying the style makes the rules for that name take
    // hold.
    ok->style()->unpolish(ok);
    ok->style()->polish(ok);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Run through m_questions, like the other questions here, so whoever opened the floor can
    // supply the answers.
    if (m_questions->runDialog(&dialog) != QDialog::Accepted) return false;

    const StoredProducts products(m_vault, m_scope.tenantId);
    std::vector<CartLine> lines;
    for (int r = 0; r < int(tab.items.size()); ++r) {
        // Quantities have two decimals, so the smallest real entry is 0.01. The test against 0.005
        // lies halfway to it: 0.01 and 1.5 are billed, 0 is left out, and no exact comparison of
        // doubles is needed.
        const double p = payNow[size_t(r)]->value();
        const KitchenOrderLine &line = tab.items[r];
        if (p > 0.005) lines.push_back(cartLineFromTab(tab, line, p, products.find(line.item_id), true));
    }
    // All quantities at zero end the split quietly, with the till's cart still in place.
    if (lines.empty()) return false;
    // The tab keeps every line until the sale is paid: the sale takes these off.
    return handToTill(tab, lines, QStringLiteral("Split Bill Loaded"),
                      QStringLiteral("Ring up partial bill now; remaining items stayed on ") +
                          tab.space_name);
}

// Adds a space with an empty tab. The button is an ordinary widget outside runRowAction, so the
// right to write is checked here again.
bool HospitalityFloorDialog::addSpace()
{
    if (!m_writable) return false;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("AddSpaceDialog"));
    dialog.setWindowTitle(QStringLiteral("Add Custom Table, VIP Lounge, Room or Bar Tab"));
    dialog.setMinimumWidth(400);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(10);
    auto *form = new QFormLayout;
    auto *name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("SpaceName"));
    name->setPlaceholderText(QStringLiteral("e.g. Terrace Table 7, Room 205, Poolside Gazebo 1"));
    auto *type = new QComboBox(&dialog);
    type->setObjectName(QStringLiteral("SpaceType"));
    type->addItem(QStringLiteral("Restaurant Table / Lounge"), QStringLiteral("table"));
    type->addItem(QStringLiteral("Hotel / Guest Room"), QStringLiteral("room"));
    type->addItem(QStringLiteral("Bar Counter / Stool"), QStringLiteral("bar"));
    form->addRow(QStringLiteral("Space Name:"), name);
    form->addRow(QStringLiteral("Space Type:"), type);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // A cancelled dialog and a blank name end alike: nothing is saved and no message is shown.
    if (m_questions->runDialog(&dialog) != QDialog::Accepted || name->text().trimmed().isEmpty())
        return false;
    HospitalityTab tab;
    tab.id = VaultCore::newUuid();
    tab.tenant_id = m_scope.tenantId;
    tab.space_name = name->text().trimmed();
    tab.space_type = type->currentData().toString();
    QString error;
    if (!m_vault.saveHospitalityTab(m_scope.tenantId, tab, &error)) {
        toast(QStringLiteral("Space Not Added"), error, true);
        return false;
    }
    // A full reload and not refreshTabs, which would put the new tab at the end of the list held;
    // this way it takes its place in the vault's order. It shows at once only if it passes the
    // current filter and search.
    refresh();
    return true;
}

// True means the floor was opened and has been closed again, whatever was done in it; false means
// it was never shown.
bool openHospitalityFloor(QWidget *owner, VaultDatabase *vault, FlowQuestions *questions)
{
    if (!vault || !vault->isOpen()) return false;
    const PermissionMap perms = vault->currentPermissions();
    const int modules = permissionLevel(perms, QStringLiteral("modules.use"));
    if (modules < 1) {
        // No dialog will follow, so an armed host is released here; left armed, it would still be
        // waiting for one.
        if (isModuleDialogHostArmed()) disarmModuleDialogHost();
        showToast(owner, QStringLiteral("Access restricted"),
                  QStringLiteral("Business Modules are locked for your role."), true);
        return false;
    }
    // The floor moves goods and money between tabs and the till: the checkout's own right.
    if (permissionLevel(perms, QStringLiteral("pos.checkout")) < 2) {
        if (isModuleDialogHostArmed()) disarmModuleDialogHost();
        return false;
    }
    // An owner that is not a till gives null here. The floor still opens, and merging and adding
    // spaces work, while sending, tickets, Bill Out and Split do nothing.
    HospitalityFloorDialog dialog(owner, *vault, dynamic_cast<TillCart *>(owner), questions);
    // Level 1 of the modules right may look, level 2 may act. This must come before the dialog
    // runs, because execModuleDialog returns only when it has closed.
    if (modules < 2) dialog.makeViewOnly();
    execModuleDialog(&dialog);
    return true;
}

} // namespace solvanta
