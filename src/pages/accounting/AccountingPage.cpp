/*
 * Shows the accounting section as four key figure cards above four tabs, and keeps their tables in
 * step with the vault. A row carries the place of its record in a list the page holds, so a list
 * and its rows must be replaced together. Changes of data or rights lead to refreshParts, which
 * compares stamps and reloads only what moved; a hidden page just marks itself stale. The first
 * showing spreads that reading over several turns of the event loop. A click on a row button is
 * traced back through the row's place to its record and opens the matching dialog.
 */
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingDelegates.h"
#include "pages/accounting/AccountingRows.h"
#include "pages/accounting/AccountingTableModel.h"
#include "pages/interchange/QuickBooksImportDialog.h"
#include "records/AccountingFigures.h"
#include "records/access/Permissions.h"
#include "uikit/FlowLayout.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/Navigation.h"
#include "uikit/ResizeWatch.h"
#include "uikit/SharedWidgets.h"
#include "uikit/TableFit.h"
#include "uikit/Theme.h"

#include <QCoreApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QSet>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace solvanta {

namespace {

// The place the reconciliation's journal rows start at, after any bill's.
constexpr int kReconcileJournalRows = 1 << 28;
// Row heights in pixels, roomy and compact. dataTable starts each table at the roomy height, and
// fitToRoom moves all five of the page's tables between the two.
constexpr int kRowHeight = 48;
constexpr int kCompactRowHeight = 40;

// The parent owns the button, and the caller connects its click. An empty tooltip is left unset,
// as for the "+ Supplier" button.
QPushButton *actionButton(const QString &text, int glyph, const QColor &color, const QString &tooltip,
                          QWidget *parent, int glyphSize = 13)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(glyphIcon(glyph, color, glyphSize));
    if (!tooltip.isEmpty()) button->setToolTip(tooltip);
    return button;
}

QFrame *cardFrame(QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("Card"));
    return card;
}

QVBoxLayout *cardLayout(QFrame *card, int spacing)
{
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(spacing);
    return layout;
}

QLineEdit *searchLine(QWidget *parent, const char *name, const QString &placeholder)
{
    auto *line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setPlaceholderText(placeholder);
    line->setClearButtonEnabled(true);
    addLineEditGlyph(line, 0xF002, QColor("#64748B"));
    return line;
}

// Common setup of the page's five tables. The caller still has to name the stretching columns with
// shareColumns and then fit the others, in that order.
QTableView *dataTable(AccountingTableModel *model, QWidget *parent, const char *name)
{
    auto *table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    table->setModel(model);
    styleDataTable(table, kRowHeight);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(false);
    // One fixed height for all rows, so that the view never has to measure a row's contents, and
    // fitToRoom can change them all through the default size.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setItemDelegate(new AccountingPillDelegate(table));
    // Fixed widths: sizing to contents would measure every row of a long
    // list on each change.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    return table;
}

// Below this height the page keeps tighter margins, lower table rows, and
// folds its key figure cards to eyebrow and value: a laptop's 720 or 768
// lines would leave the ledger's two tables a row each. Below this width
// the four cards would not keep their captions beside the "Details" hint.
constexpr int kCompactBelowHeight = 800;
constexpr int kCompactBelowWidth = 1080;

// The width a cell needs to show whole: its pill, or its text in the table's
// font (bold where the cell is) as the style lays out a cell (its padding
// and margins). An amount is measured with each digit as wide as the
// widest, so any amount with as many digits fits too.
int cellWidth(const QTableView *table, const AccountingCell &cell)
{
    // An empty cell asks for nothing, so in fitColumns the heading alone decides the width.
    if (cell.text.isEmpty()) return 0;
    // A pill is measured by the delegate that draws it, since the style's item layout used below
    // knows nothing of the pill's shape or glyph.
    if (cell.pill) return AccountingPillDelegate::cellWidth(cell.text, cell.pillGlyph != 0);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.widget = table;
    // initFrom does not set the option's font, so it is set here, and the metrics are made anew
    // from it once it is known whether the cell is bold. Metrics of the plain font would come out
    // too narrow for a bold text.
    option.font = table->font();
    if (cell.bold) option.font.setWeight(QFont::Bold);
    option.fontMetrics = QFontMetrics(option.font);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = (cell.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    option.text = cell.text;
    // Right alignment is taken as the sign of an amount. Where 8 is the widest digit, "1,250.00"
    // is measured as "8,888.88"; a later "9,999.99" then fits without a new width, and the columns
    // do not shift with each change.
    if (cell.right) {
        QChar widest = QLatin1Char('0');
        for (char d = '1'; d <= '9'; ++d)
            if (option.fontMetrics.horizontalAdvance(QLatin1Char(d)) > option.fontMetrics.horizontalAdvance(widest))
                widest = QLatin1Char(d);
        for (QChar &ch : option.text)
            if (ch.isDigit()) ch = widest;
    }
    // The style adds the paddings it will itself use when drawing, and two pixels go on top as
    // slack.
    return table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table).width() + 2;
}

// Widths of texts in a table's bold font, added up from one table of the
// characters (kerning aside): cheap enough to run over every record, to find
// the one to measure.
class RoughWidths {
public:
    // An advance of -1 means not measured yet. Each ASCII character is measured at its first use
    // and only looked up afterwards, which pays off when one object runs over a whole list.
    explicit RoughWidths(const QTableView *table) : m_metrics(boldFont(table)) { m_ascii.fill(-1); }
    int operator()(QStringView text)
    {
        int width = 0;
        for (QChar ch : text) {
            // The table covers the 128 ASCII characters; any other, such as an accented letter or
            // a dash, is measured each time it occurs. The test also keeps the index below within
            // the array.
            if (ch.unicode() >= m_ascii.size()) {
                width += m_metrics.horizontalAdvance(ch);
                continue;
            }
            int &advance = m_ascii[ch.unicode()];
            if (advance < 0) advance = m_metrics.horizontalAdvance(ch);
            width += advance;
        }
        return width;
    }

private:
    static QFont boldFont(const QTableView *table)
    {
        QFont font = table->font();
        font.setWeight(QFont::Bold);
        return font;
    }
    QFontMetrics m_metrics;
    std::array<int, 128> m_ascii;
};

// The place of the item that measures most, or -1 for none.
template <typename T, typename Measure> int placeOfMost(const std::vector<T> &items, Measure measure)
{
    // Only a larger measure takes the place, so ties keep the first: measures 3, 7, 7 give 1. The
    // measure is asked again for the best item at each comparison, so it has to be cheap and give
    // the same answer every time.
    int best = -1;
    for (int i = 0; i < int(items.size()); ++i)
        if (best < 0 || measure(items[std::size_t(i)]) > measure(items[std::size_t(best)])) best = i;
    return best;
}

// For each column, the widest cell of the model's rows, roughly measured.
std::vector<AccountingCell> widestCells(const QTableView *table, const AccountingTableModel *model)
{
    // The result is one made-up row: its code may come from one account and its balance from
    // another. The texts are read from the rows themselves, which suits the chart and the journal,
    // whose models are given no cell maker.
    const int columns = model->columnCount();
    std::vector<AccountingCell> widest(static_cast<std::size_t>(columns));
    // Starting at -1 lets even an empty text, of width 0, take the place, so a column with rows
    // always gets a real cell from one of them.
    std::vector<int> widths(static_cast<std::size_t>(columns), -1);
    RoughWidths rough(table);
    for (int r = 0; r < model->rowCount(); ++r) {
        const AccountingRow *row = model->rowAt(r);
        for (int c = 0; row && c < columns && c < int(row->cells.size()); ++c) {
            const int width = rough(row->cells[std::size_t(c)].text);
            if (width <= widths[std::size_t(c)]) continue;
            widths[std::size_t(c)] = width;
            widest[std::size_t(c)] = row->cells[std::size_t(c)];
        }
    }
    return widest;
}

// The cells of `columns` columns for each of `samples`, made by `cellOf`.
template <typename Sample, typename CellOf>
std::vector<std::vector<AccountingCell>> sampleCells(const std::vector<Sample> &samples, int columns, CellOf cellOf)
{
    // Each made row runs from column 0 without gaps, so a cell's index is its table column;
    // fitColumns depends on that when it picks a column's cells.
    std::vector<std::vector<AccountingCell>> cells;
    for (const Sample &sample : samples) {
        std::vector<AccountingCell> row;
        for (int c = 0; c < columns; ++c) row.push_back(cellOf(sample, c));
        cells.push_back(std::move(row));
    }
    return cells;
}

// Sets each of `columns` as wide as its heading and the widest of the sample
// rows' cells in it need, not wider, and the row buttons' column as wide as
// every row's buttons; then the stretching columns share what is left. A
// column is set again only when that need changed, so a width the person
// dragged stays until the records need another.
void fitColumns(QTableView *table, const std::vector<std::vector<AccountingCell>> &samples,
                std::initializer_list<int> columns, const AccountingRowButtonsDelegate *buttons = nullptr,
                int buttonsColumn = -1)
{
    // A style sheet's font reaches the table only when the widget is polished. Measured before
    // that, the texts would get the widths of another font.
    table->ensurePolished();
    QHeaderView *header = table->horizontalHeader();
    // The needs of the last fitting are kept on the table itself, as a list with one number for
    // each column. The value -1 stands for a column not fitted yet and equals no real need, so the
    // first fitting goes through.
    QVariantList fitted = table->property("fittedWidths").toList();
    while (fitted.size() < header->count()) fitted << -1;
    // Compares the need with the last need, not with the present width. A column fitted to 120 and
    // dragged to 200 stays at 200 while the need is 120, and is set to 135 once a record needs
    // that. A column outside the header, such as the default -1 of buttonsColumn, is ignored.
    const auto fit = [&](int column, int need) {
        if (column < 0 || column >= fitted.size() || fitted[column].toInt() == need) return;
        fitted[column] = need;
        header->resizeSection(column, need);
    };
    for (int c : columns) {
        int need = headerCaptionWidth(header, c);
        for (const std::vector<AccountingCell> &row : samples)
            if (c < int(row.size())) need = std::max(need, cellWidth(table, row[std::size_t(c)]));
        fit(c, need);
    }
    // The delegate's full width covers all of its buttons, so the column does not change with the
    // buttons a particular record happens to show.
    if (buttons) fit(buttonsColumn, std::max(buttons->fullWidth(), headerCaptionWidth(header, buttonsColumn)));
    table->setProperty("fittedWidths", fitted);
    // The stretching columns are settled last, when the fitted ones have their sizes. The helper
    // is found as a direct child of the table; a table without one keeps its widths as they are.
    if (auto *spare = table->findChild<SpareWidthColumns *>(QString(), Qt::FindDirectChildrenOnly)) spare->spread();
}

// The `stretching` columns take the width the others leave, never narrower
// than their headings.
void shareColumns(QTableView *table, std::initializer_list<int> stretching, std::initializer_list<int> givingWay = {})
{
    // Narrow columns (a code, a date) keep their own widths.
    table->horizontalHeader()->setMinimumSectionSize(40);
    // The page's tables show their headings on two lines where room is short.
    new SpareWidthColumns(table, QList<int>(stretching), true, QList<int>(givingWay));
}

// A caption with its field, kept together on one line of a row that flows.
QWidget *labelled(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *pair = new QWidget(parent);
    pair->setObjectName(QStringLiteral("TransparentWrap"));
    auto *row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QLabel(caption, pair));
    // The field was made as a child of the panel; from here the pair owns it, so the flowing row
    // moves caption and field as one item.
    field->setParent(pair);
    row->addWidget(field);
    return pair;
}

} // namespace

// Builds every widget before anything is read. Connecting the vault and applying the rights come
// last, because both lead to methods that touch widgets from all four tabs. A null vault is
// allowed: the page is then built but never filled.
AccountingPage::AccountingPage(VaultDatabase *vault, QWidget *parent) : QWidget(parent), m_vault(vault)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(16);
    m_root = root;
    buildHeader(root);
    buildKpis(root);

    m_tabs = new SegmentedBar(this);
    m_tabs->setObjectName(QStringLiteral("AccountingTabs"));
    // The order of these segments must match the order of the pages added to the stack below,
    // since the bar's index is passed straight to the stack. The list of levels in
    // applyPermissions and the cards' showTab calls count in the same order.
    m_tabs->addSegment(QStringLiteral("Expenses & Supplier Bills (A/P)"), 0xF543, QColor("#E11D48"));
    m_tabs->addSegment(QStringLiteral("Suppliers & Vendors"), 0xF0B1, QColor("#D97706"));
    m_tabs->addSegment(QStringLiteral("Chart of Accounts & Journals"), 0xF24E, QColor("#4F46E5"));
    m_tabs->addSegment(QStringLiteral("Bank & M-Pesa Reconciliation"), 0xF19C, QColor("#059669"));
    root->addWidget(m_tabs);
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(buildExpensesTab());
    m_stack->addWidget(buildSuppliersTab());
    m_stack->addWidget(buildLedgerTab());
    m_stack->addWidget(buildReconciliationTab());
    root->addWidget(m_stack, 1);
    // Collects the tabs' layouts in stack order for fitToRoom, which knows the ledger's layout by
    // its place 2.
    for (int i = 0; i < m_stack->count(); ++i)
        if (auto *layout = qobject_cast<QVBoxLayout *>(m_stack->widget(i)->layout())) m_tabLayouts << layout;
    connect(m_tabs, &SegmentedBar::currentChanged, m_stack, &QStackedWidget::setCurrentIndex);
    new ResizeWatch(this, [this] { fitToRoom(); });

    if (m_vault) {
        connect(m_vault, &VaultDatabase::dataChanged, this, &AccountingPage::onDataChanged);
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &AccountingPage::applyPermissions);
    }
    // Sets the buttons and tabs to the current rights. The page is not visible yet, so this only
    // marks it stale, and that mark is what makes the first showEvent read the data.
    applyPermissions();
}

AccountingPage::~AccountingPage() = default;

void AccountingPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

// Every dialog that goes through runDialog is put by the object returned here. Passing null to
// setQuestions brings back the shared dialogQuestions.
FlowQuestions &AccountingPage::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

int AccountingPage::runDialog(QDialog *dialog)
{
    return questions().runDialog(dialog);
}

void AccountingPage::buildHeader(QVBoxLayout *root)
{
    QWidget *header = createPageHeader(
        QStringLiteral("Accounting, Bills & QuickBooks"),
        QStringLiteral("Expenses, supplier bills (A/P), chart of accounts, double-entry journals, bank "
                       "reconciliation & QuickBooks migration"),
        0xF24E, QStringLiteral("#4F46E5"), this, nullptr);
    root->addWidget(header);
    // The buttons under the title, at the right: beside it their captions
    // would not fit; on a narrow page they continue on a second line.
    FlowLayout *actions = addHeaderActionRow(root, this);
    m_quickBooksButton = actionButton(QStringLiteral("  QuickBooks"), 0xF021, QColor("#059669"),
                                      QStringLiteral("Import data from QuickBooks Online (.CSV / .QBO) or QuickBooks "
                                                     "Desktop (.IIF), or export books"),
                                      this);
    connect(m_quickBooksButton, &QPushButton::clicked, this, &AccountingPage::openQuickBooksDialog);
    actions->addWidget(m_quickBooksButton);
    m_assetsButton = actionButton(QStringLiteral("  Assets"), 0xF1AD, QColor("#0EA5E9"),
                                  QStringLiteral("Fixed Assets & Automatic Monthly Depreciation Register (Straight-Line "
                                                 "& Reducing Balance)"),
                                  this);
    connect(m_assetsButton, &QPushButton::clicked, this, &AccountingPage::openFixedAssetsDialog);
    actions->addWidget(m_assetsButton);
    m_budgetsButton = actionButton(QStringLiteral("  Budgets"), 0xF200, QColor("#8B5CF6"),
                                   QStringLiteral("Monthly Revenue Targets & Expense Budgets vs. Actuals Variance Report"),
                                   this);
    connect(m_budgetsButton, &QPushButton::clicked, this, &AccountingPage::openBudgetsVarianceDialog);
    actions->addWidget(m_budgetsButton);
    m_chequesButton = actionButton(QStringLiteral("  Cheques"), 0xF571, QColor("#0D9488"),
                                   QStringLiteral("Post-Dated Cheques (PDC-XXXX), Maturity Alerts, Bank Clearing & "
                                                  "Bounce Penalty Register"),
                                   this);
    connect(m_chequesButton, &QPushButton::clicked, this, &AccountingPage::openPostDatedChequesDialog);
    actions->addWidget(m_chequesButton);
    m_expenseButton = new QPushButton(QStringLiteral("  Expense"), this);
    m_expenseButton->setObjectName(QStringLiteral("AccentBtn"));
    m_expenseButton->setIcon(glyphIcon(0xF067, Qt::white, 13));
    m_expenseButton->setCursor(Qt::PointingHandCursor);
    // A lambda, because a direct connection to the method could not use its default arguments. The
    // new supplier and new account buttons do the same.
    connect(m_expenseButton, &QPushButton::clicked, this, [this] { openExpenseBillDialog(); });
    actions->addWidget(m_expenseButton);
}

void AccountingPage::buildKpis(QVBoxLayout *root)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    // createKpiCard makes the value label too and hands it back through the pointer it is given;
    // reloadBalances later writes the figures there. The click handlers use filters that are built
    // only after the cards, which works because they run no earlier than a click.
    m_monthlyCard = createKpiCard(QStringLiteral("MONTHLY EXPENSES"),
                                  QStringLiteral("Expensed bills & costs, stock bought excluded"), 0xF543,
                                  QStringLiteral("#E11D48"), &m_monthlyExpensesLabel, this, [this] {
                                      showTab(0);
                                      m_statusFilter->setCurrentIndex(0);
                                  });
    m_unpaidCard = createKpiCard(QStringLiteral("UNPAID BILLS (A/P)"), QStringLiteral("Unpaid supplier payables"),
                                 0xF017, QStringLiteral("#D97706"), &m_unpaidBillsLabel, this, [this] {
                                     // Place 2 in the type filter is "Supplier Bills (A/P)", by
                                     // the order in which buildExpensesTab adds the entries.
                                     // Choosing it sends the filter's change signal, which filters
                                     // the table; the search text and the status filter stay as
                                     // they are.
                                     showTab(0);
                                     m_typeFilter->setCurrentIndex(2);
                                 });
    m_liquidCard = createKpiCard(QStringLiteral("LIQUID CASH & BANK"), QStringLiteral("Combined liquid book balance"),
                                 0xF555, QStringLiteral("#10B981"), &m_liquidCashLabel, this, [this] { showTab(2); });
    m_vatCard = createKpiCard(QStringLiteral("INPUT VAT CREDIT"), QStringLiteral("Tax credit on bills & expenses"),
                              0xF3ED, QStringLiteral("#4F46E5"), &m_inputVatLabel, this, [this] { showTab(0); });
    m_monthlyCard->setObjectName(QStringLiteral("MonthlyExpensesCard"));
    m_unpaidCard->setObjectName(QStringLiteral("UnpaidBillsCard"));
    m_liquidCard->setObjectName(QStringLiteral("LiquidCashCard"));
    m_vatCard->setObjectName(QStringLiteral("InputVatCard"));
    for (QLabel *value : {m_monthlyExpensesLabel, m_unpaidBillsLabel, m_liquidCashLabel, m_inputVatLabel})
        value->setText(QStringLiteral("0"));
    for (QWidget *card : std::initializer_list<QWidget *>{m_monthlyCard, m_unpaidCard, m_liquidCard, m_vatCard})
        row->addWidget(card, 1);
    root->addLayout(row);
}

QWidget *AccountingPage::buildExpensesTab()
{
    QFrame *card = cardFrame(this);
    QVBoxLayout *layout = cardLayout(card, 12);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    m_expenseSearch = searchLine(card, "ExpenseSearch",
                                 QStringLiteral("Search by ref number, supplier/payee, expense account, or notes..."));
    toolbar->addWidget(m_expenseSearch, 1);
    m_typeFilter = new QComboBox(card);
    m_typeFilter->setObjectName(QStringLiteral("RecordTypeFilter"));
    m_typeFilter->setMinimumWidth(175);
    m_typeFilter->addItem(QStringLiteral("All Bills & Expenses"), QString());
    m_typeFilter->addItem(QStringLiteral("Direct Expenses"), QStringLiteral("expense"));
    m_typeFilter->addItem(QStringLiteral("Supplier Bills (A/P)"), QStringLiteral("bill"));
    toolbar->addWidget(m_typeFilter);
    m_statusFilter = new QComboBox(card);
    m_statusFilter->setObjectName(QStringLiteral("StatusFilter"));
    m_statusFilter->setMinimumWidth(155);
    m_statusFilter->addItem(QStringLiteral("All Statuses"), QString());
    m_statusFilter->addItem(QStringLiteral("Paid"), QStringLiteral("paid"));
    m_statusFilter->addItem(QStringLiteral("Unpaid (A/P)"), QStringLiteral("unpaid"));
    m_statusFilter->addItem(QStringLiteral("Part Paid"), QStringLiteral("partial"));
    toolbar->addWidget(m_statusFilter);
    m_fleetButton = actionButton(QStringLiteral("  Fleet && Fuel Log (FLT)"), 0xF0D1, QColor("#0284C7"),
                                 QStringLiteral("Log delivery van / motorbike fuel, odometer km/L efficiency, servicing "
                                                "& insurance renewals with automatic Operating Expense posting"),
                                 card);
    connect(m_fleetButton, &QPushButton::clicked, this, &AccountingPage::openFleetFuelLogsDialog);
    toolbar->addWidget(m_fleetButton);
    layout->addLayout(toolbar);
    // Search and filters work on the rows the model already holds, so typing reads nothing from
    // the vault.
    connect(m_expenseSearch, &QLineEdit::textChanged, this, &AccountingPage::refreshExpensesTable);
    connect(m_typeFilter, &QComboBox::currentIndexChanged, this, &AccountingPage::refreshExpensesTable);
    connect(m_statusFilter, &QComboBox::currentIndexChanged, this, &AccountingPage::refreshExpensesTable);

    m_expensesModel = new AccountingTableModel(
        {QStringLiteral("REF #"), QStringLiteral("TYPE"), QStringLiteral("SUPPLIER / PAYEE"),
         QStringLiteral("EXPENSE ACCOUNT"), QStringLiteral("STATUS"), QStringLiteral("TOTAL"),
         QStringLiteral("BALANCE DUE"), QStringLiteral("ACTIONS")},
        this);
    // Makes a cell from the bill at the row's place, with the currency of the moment. The bounds
    // are checked because the model can still hold rows made for a longer list; such a row gives
    // empty cells. Since cells depend on m_currency, refreshParts has the rows made again when it
    // changes.
    m_expensesModel->setCellMaker([this](int source, int column) {
        return source >= 0 && source < int(m_bills.size())
                   ? expenseBillCell(m_bills[std::size_t(source)], column, m_currency)
                   : AccountingCell();
    });
    m_expensesTable = dataTable(m_expensesModel, card, "ExpensesTable");
    m_billButtons = new AccountingRowButtonsDelegate(
        {{PayBillAction, QStringLiteral(" Pay"), 0xF00C, QColor("#10B981"),
          QStringLiteral("Record full or partial payment for this supplier bill"), false},
         {EditBillAction, QString(), 0xF044, QColor("#4F46E5"), QStringLiteral("Edit Expense / Bill"), false},
         {DeleteBillAction, QString(), 0xF2ED, QColor("#EF4444"), QStringLiteral("Delete Record"), true}},
        m_expensesTable);
    // Column 7 is "ACTIONS". The same number is used where reloadBills hides the column and where
    // fitExpenseColumns sizes it, so a column added before it means changing all three.
    m_expensesTable->setItemDelegateForColumn(7, m_billButtons);
    // On a laptop the type's pill gives way before the buttons leave the
    // view: the reference already says it ("BILL-…" or "EXP-…").
    shareColumns(m_expensesTable, {2, 3}, {1});
    // There are no bills yet, so this gives the columns the widths of their headings. It has to
    // follow shareColumns and the making of the button delegate, as it uses both.
    fitExpenseColumns();
    connect(m_billButtons, &AccountingRowButtonsDelegate::clicked, this,
            [this](const QModelIndex &index, int action) { onBillAction(index.row(), action); });
    auto *empty = new EmptyStateWidget(
        0xF543, QStringLiteral("#E11D48"), QStringLiteral("No expenses or supplier bills recorded yet"),
        QStringLiteral("Record rent, utilities, transport, or supplier stock bills to compute true Net Profit and "
                       "Input VAT."),
        QStringLiteral("+ Record Expense / Bill"), card);
    connect(empty, &EmptyStateWidget::actionClicked, this, [this] { openExpenseBillDialog(); });
    m_expensesStack = new TableViewStack(m_expensesTable, empty, card);
    layout->addWidget(m_expensesStack, 1);
    return card;
}

QWidget *AccountingPage::buildSuppliersTab()
{
    QFrame *card = cardFrame(this);
    QVBoxLayout *layout = cardLayout(card, 12);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    m_supplierSearch = searchLine(card, "SupplierSearch",
                                  QStringLiteral("Search suppliers by company name, contact person, phone, or KRA "
                                                 "PIN..."));
    toolbar->addWidget(m_supplierSearch, 1);
    m_returnsButton = actionButton(QStringLiteral("  Purchase Returns && Debit Notes (PRN)"), 0xF2EA, QColor("#DC2626"),
                                   QStringLiteral("Return defective or short-delivered stock to suppliers, offset "
                                                  "Accounts Payable (A/P) & print Debit Note PDFs"),
                                   card);
    connect(m_returnsButton, &QPushButton::clicked, this, &AccountingPage::openPurchaseReturnsDialog);
    toolbar->addWidget(m_returnsButton);
    m_supplierButton = actionButton(QStringLiteral("  + Supplier"), 0xF0B1, QColor("#D97706"), QString(), card);
    connect(m_supplierButton, &QPushButton::clicked, this, [this] { openVendorDialog(); });
    toolbar->addWidget(m_supplierButton);
    layout->addLayout(toolbar);
    connect(m_supplierSearch, &QLineEdit::textChanged, this, &AccountingPage::refreshVendorsTable);

    m_suppliersModel = new AccountingTableModel(
        {QStringLiteral("SUPPLIER NAME"), QStringLiteral("CONTACT PERSON"), QStringLiteral("PHONE & EMAIL"),
         QStringLiteral("KRA PIN / TAX ID"), QStringLiteral("TERMS"), QStringLiteral("PAYABLE BALANCE"),
         QStringLiteral("ACTIONS")},
        this);
    // Supplier and amount owed come from two lists that run side by side, so the place must lie
    // within both. Between the loading of one and the other they can differ in length.
    m_suppliersModel->setCellMaker([this](int source, int column) {
        return source >= 0 && source < int(m_suppliers.size()) && source < int(m_payables.size())
                   ? supplierCell(m_suppliers[std::size_t(source)], m_payables[std::size_t(source)], column, m_currency)
                   : AccountingCell();
    });
    m_suppliersTable = dataTable(m_suppliersModel, card, "SuppliersTable");
    m_supplierButtons = new AccountingRowButtonsDelegate(
        {{StatementAction, QStringLiteral(" Statement"), 0xF1C1, QColor("#DC2626"),
          QStringLiteral("View & export Official Supplier Creditors Statement PDF"), false},
         {NewBillAction, QStringLiteral(" + Bill"), 0xF067, QColor("#D97706"), QString(), false},
         {EditSupplierAction, QString(), 0xF044, QColor("#4F46E5"), QStringLiteral("Edit supplier"), false}},
        m_suppliersTable);
    // Column 6 is "ACTIONS"; fitSupplierColumns uses the same number. Which of the three buttons a
    // row offers is decided in reloadSuppliers, from the rights to expenses and to vendors.
    m_suppliersTable->setItemDelegateForColumn(6, m_supplierButtons);
    shareColumns(m_suppliersTable, {0, 2});
    fitSupplierColumns();
    connect(m_supplierButtons, &AccountingRowButtonsDelegate::clicked, this,
            [this](const QModelIndex &index, int action) { onSupplierAction(index.row(), action); });
    auto *empty = new EmptyStateWidget(
        0xF0B1, QStringLiteral("#D97706"), QStringLiteral("No suppliers registered yet"),
        QStringLiteral("Add your wholesale suppliers, landlords, and utility providers to track payment terms and "
                       "payable aging."),
        QStringLiteral("+ Add Supplier"), card);
    connect(empty, &EmptyStateWidget::actionClicked, this, [this] { openVendorDialog(); });
    m_suppliersStack = new TableViewStack(m_suppliersTable, empty, card);
    layout->addWidget(m_suppliersStack, 1);
    return card;
}

QWidget *AccountingPage::buildLedgerTab()
{
    QFrame *card = cardFrame(this);
    QVBoxLayout *layout = cardLayout(card, 10);
    // Each table's title with its buttons beside it, at the right; on a
    // narrow page the buttons continue on a second line.
    auto *chartRow = new QHBoxLayout;
    chartRow->setSpacing(12);
    auto *chartTitle = new QLabel(QStringLiteral("Chart of Accounts (General Ledger)"), card);
    chartTitle->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 800;"));
    chartRow->addWidget(chartTitle);
    auto *chartButtons = new FlowLayout(nullptr, 8, 8);
    chartButtons->setRightAligned(true);
    chartRow->addLayout(chartButtons, 1);
    m_pettyCashButton = actionButton(QStringLiteral("  Petty Cash Imprest Box (PCV)"), 0xF555, QColor("#0D9488"),
                                     QStringLiteral("Custodian Petty Cash Float Box, Voucher Payouts (PCV-XXXX) & 1-Click "
                                                    "Imprest Ceiling Replenishment"),
                                     card, 12);
    connect(m_pettyCashButton, &QPushButton::clicked, this, &AccountingPage::openPettyCashImprestDialog);
    chartButtons->addWidget(m_pettyCashButton);
    m_equityButton = actionButton(QStringLiteral("  Partner Equity && Dividends (EQT)"), 0xF200, QColor("#7C3AED"),
                                  QStringLiteral("Multi-Partner Equity Capital Calls (GL 3000) & Dividend / Profit-Share "
                                                 "Distributions with WHT (GL 3100)"),
                                  card, 12);
    connect(m_equityButton, &QPushButton::clicked, this, &AccountingPage::openPartnerEquityDividendsDialog);
    chartButtons->addWidget(m_equityButton);
    m_accountButton =
        actionButton(QStringLiteral("  + New Ledger Account"), 0xF067, QColor("#4F46E5"), QString(), card, 12);
    connect(m_accountButton, &QPushButton::clicked, this, [this] { openAccountDialog(); });
    chartButtons->addWidget(m_accountButton);
    layout->addLayout(chartRow);
    m_chartModel = new AccountingTableModel({QStringLiteral("CODE"), QStringLiteral("ACCOUNT NAME"),
                                             QStringLiteral("TYPE"), QStringLiteral("SUB-TYPE"),
                                             QStringLiteral("OPENING BAL"), QStringLiteral("LIVE LEDGER BALANCE")},
                                            this);
    m_chartTable = dataTable(m_chartModel, card, "ChartTable");
    shareColumns(m_chartTable, {1});
    fitChartColumns();
    // The chart and the journal share the tab's height three to two, as the journal is added with
    // a stretch of 2.
    layout->addWidget(m_chartTable, 3);

    auto *journalRow = new QHBoxLayout;
    journalRow->setSpacing(12);
    auto *journalTitle = new QLabel(QStringLiteral("Recent Double-Entry Journal Entries & Adjustments"), card);
    journalTitle->setStyleSheet(QStringLiteral("font-size: 13.5px; font-weight: 800;"));
    journalRow->addWidget(journalTitle);
    auto *journalButtons = new FlowLayout(nullptr, 8, 8);
    journalButtons->setRightAligned(true);
    journalRow->addLayout(journalButtons, 1);
    m_moreJournalButton = actionButton(QStringLiteral("  Older Entries"), 0xF078, themeSecondaryTextColor(),
                                       QStringLiteral("Show the next %1 journal entries").arg(kJournalPage), card, 12);
    // Marked as reading, unlike its neighbours that open dialogs: it only fetches further entries.
    setModuleActionRole(m_moreJournalButton, ModuleActionRole::Read);
    connect(m_moreJournalButton, &QPushButton::clicked, this, &AccountingPage::loadMoreJournalEntries);
    journalButtons->addWidget(m_moreJournalButton);
    m_deferredButton = actionButton(QStringLiteral("  Deferred Revenue (DEF)"), 0xF274, QColor("#7C3AED"),
                                    QStringLiteral("Upfront Customer Retainers & Unearned Revenue Liability (GL 2400 → "
                                                   "Monthly Recognition)"),
                                    card, 12);
    connect(m_deferredButton, &QPushButton::clicked, this, &AccountingPage::openDeferredRevenueDialog);
    journalButtons->addWidget(m_deferredButton);
    m_loansButton = actionButton(QStringLiteral("  Loans && Amortization (FIN)"), 0xF19C, QColor("#0284C7"),
                                 QStringLiteral("Business Loans, Chattel Mortgages & Reducing-Balance EMI Amortization "
                                                "(GL 2500 / 6900)"),
                                 card, 12);
    connect(m_loansButton, &QPushButton::clicked, this, &AccountingPage::openBusinessLoansDialog);
    journalButtons->addWidget(m_loansButton);
    m_journalButton = actionButton(QStringLiteral("  + Journal"), 0xF0AE, QColor("#4F46E5"), QString(), card, 12);
    connect(m_journalButton, &QPushButton::clicked, this, &AccountingPage::openJournalEntryDialog);
    journalButtons->addWidget(m_journalButton);
    layout->addLayout(journalRow);
    m_journalModel = new AccountingTableModel({QStringLiteral("ENTRY #"), QStringLiteral("DATE"),
                                               QStringLiteral("MEMO / NARRATION"), QStringLiteral("LINES SUMMARY"),
                                               QStringLiteral("TOTAL DEBIT"), QStringLiteral("TOTAL CREDIT")},
                                              this);
    m_journalTable = dataTable(m_journalModel, card, "JournalTable");
    shareColumns(m_journalTable, {2, 3});
    fitJournalColumns();
    layout->addWidget(m_journalTable, 2);
    return card;
}

QWidget *AccountingPage::buildReconciliationTab()
{
    QFrame *card = cardFrame(this);
    QVBoxLayout *layout = cardLayout(card, 12);
    auto *panel = new QFrame(card);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    // The statement's fields on one row and its buttons under them, at the
    // right; each row continues on another line where the width runs out,
    // every field beside its caption.
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(14, 12, 14, 12);
    rows->setSpacing(10);
    auto *fields = new FlowLayout(nullptr, 16, 8);
    rows->addLayout(fields);
    auto *buttons = new FlowLayout(nullptr, 10, 8);
    buttons->setRightAligned(true);
    rows->addLayout(buttons);
    m_reconcileAccount = new QComboBox(panel);
    m_reconcileAccount->setObjectName(QStringLiteral("ReconcileAccount"));
    m_reconcileAccount->setMinimumWidth(240);
    // The item data is the account code, and refreshReconciliationView matches it with the ledger
    // accounts, the account a bill was paid from and the lines of the journals. The captions can
    // be reworded freely, the codes cannot.
    m_reconcileAccount->addItem(QStringLiteral("1010 · Business Bank Account (Checking)"), QStringLiteral("1010"));
    m_reconcileAccount->addItem(QStringLiteral("1020 · M-Pesa / Mobile Money Till"), QStringLiteral("1020"));
    m_reconcileAccount->addItem(QStringLiteral("1000 · Cash Drawer & Petty Cash"), QStringLiteral("1000"));
    // As wide as its longest account, whichever is chosen.
    m_reconcileAccount->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fields->addWidget(labelled(QStringLiteral("Account:"), m_reconcileAccount, panel));
    m_statementDate = new QDateEdit(panel);
    m_statementDate->setObjectName(QStringLiteral("StatementDate"));
    m_statementDate->setCalendarPopup(true);
    m_statementDate->setDisplayFormat(QStringLiteral("dd MMM yyyy"));
    m_statementDate->setDate(m_vault ? m_vault->today() : QDate::currentDate());
    fields->addWidget(labelled(QStringLiteral("Statement Date:"), m_statementDate, panel));
    m_statementBalance = new QDoubleSpinBox(panel);
    m_statementBalance->setObjectName(QStringLiteral("StatementBalance"));
    // Below zero as well, for an overdrawn account. The range is set before any value arrives,
    // because the box would otherwise cut the ledger's balance to its own default limit.
    m_statementBalance->setRange(-999999999, 999999999);
    m_statementBalance->setDecimals(2);
    m_statementBalance->setSingleStep(1000);
    m_statementBalance->setMinimumWidth(145);
    fields->addWidget(labelled(QStringLiteral("Statement Ending Balance:"), m_statementBalance, panel));
    auto *deposit = actionButton(QStringLiteral("  + Bank Deposit Slip"), 0xF19C, QColor("#0D9488"),
                                 QStringLiteral("Bundle register cash & cheques into numbered Bank Deposit Slips "
                                                "(BNK-DEP-XXXX) with balanced GL journal & Cash Drawer safe-drop"),
                                 panel);
    connect(deposit, &QPushButton::clicked, this, &AccountingPage::openBankDepositSlipsDialog);
    buttons->addWidget(deposit);
    m_statementImportButton =
        actionButton(QStringLiteral("  Import Bank / M-Pesa CSV or .QBO..."), 0xF6DD, QColor("#059669"), QString(), panel);
    connect(m_statementImportButton, &QPushButton::clicked, this, &AccountingPage::openQuickBooksDialog);
    buttons->addWidget(m_statementImportButton);
    m_finishButton = new QPushButton(QStringLiteral("  Finish Reconciliation"), panel);
    m_finishButton->setObjectName(QStringLiteral("PrimaryBtn"));
    m_finishButton->setIcon(glyphIcon(0xF058, Qt::white, 13));
    m_finishButton->setCursor(Qt::PointingHandCursor);
    connect(m_finishButton, &QPushButton::clicked, this, &AccountingPage::runStatementReconciliation);
    buttons->addWidget(m_finishButton);
    layout->addWidget(panel);
    m_balanceLine = new QLabel(card);
    m_balanceLine->setObjectName(QStringLiteral("ReconciliationBalanceLine"));
    m_balanceLine->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 800; color: #4F46E5;"));
    layout->addWidget(m_balanceLine);
    m_reconciliationModel = new AccountingTableModel(
        {QStringLiteral("DATE"), QStringLiteral("REF #"), QStringLiteral("PAYEE / DESCRIPTION"),
         QStringLiteral("TYPE"), QStringLiteral("STATUS"), QStringLiteral("AMOUNT")},
        this);
    m_reconciliationModel->setCellMaker([this](int source, int column) {
        // One number names either kind of row. Places from 268,435,456 (1 << 28) up belong to
        // journals: 268,435,458 is the journal at place 2. For a bill's place, such as 5, the
        // subtraction goes below zero and the bills are looked up instead.
        const int journal = source - kReconcileJournalRows;
        if (journal >= 0 && journal < int(m_reconcileJournals.size()))
            return reconciliationJournalCell(m_reconcileJournals[std::size_t(journal)].first,
                                             m_reconcileJournals[std::size_t(journal)].second, column, m_currency);
        return source >= 0 && source < int(m_bills.size())
                   ? reconciliationCell(m_bills[std::size_t(source)], column, m_currency)
                   : AccountingCell();
    });
    m_reconciliationTable = dataTable(m_reconciliationModel, card, "ReconciliationTable");
    shareColumns(m_reconciliationTable, {2});
    fitReconciliationColumns();
    layout->addWidget(m_reconciliationTable, 1);
    // Connected at the end on purpose: the account box changes its index while it is filled, and
    // the view's refresh needs the balance line and the table, which are made after it.
    connect(m_reconcileAccount, &QComboBox::currentIndexChanged, this, &AccountingPage::refreshReconciliationView);
    connect(m_statementBalance, &QDoubleSpinBox::valueChanged, this, &AccountingPage::refreshReconciliationView);
    return card;
}

void AccountingPage::fitToRoom()
{
    const bool compact = height() < kCompactBelowHeight || width() < kCompactBelowWidth;
    // A resize sends many calls; only one that crosses a limit goes on, so margins and row heights
    // are not laid out again at each pixel.
    if (compact == m_compact) return;
    m_compact = compact;
    m_root->setContentsMargins(compact ? QMargins(28, 12, 28, 12) : QMargins(28, 22, 28, 22));
    m_root->setSpacing(compact ? 10 : 16);
    for (QVBoxLayout *tab : std::as_const(m_tabLayouts)) {
        tab->setContentsMargins(compact ? QMargins(14, 10, 14, 10) : QMargins(18, 16, 18, 16));
        // The ledger tab, at place 2, was built with a spacing of 10 and the other tabs with 12.
        // Going back from compact has to restore these same numbers, so they change together with
        // the cardLayout calls.
        tab->setSpacing(compact ? 8 : (tab == m_tabLayouts.value(2) ? 10 : 12));
    }
    for (KpiCardFrame *card : {m_monthlyCard, m_unpaidCard, m_liquidCard, m_vatCard})
        card->setCompact(compact);
    // Lower rows (the pills and row buttons still fit) show more records.
    const int rowHeight = compact ? kCompactRowHeight : kRowHeight;
    for (QTableView *table :
         {m_expensesTable, m_suppliersTable, m_chartTable, m_journalTable, m_reconciliationTable}) {
        table->verticalHeader()->setMinimumSectionSize(rowHeight);
        table->verticalHeader()->setDefaultSectionSize(rowHeight);
    }
}

void AccountingPage::fitExpenseColumns()
{
    // A record of each type and each status shown (their pills), and the
    // widest reference, the largest total and the largest amount due.
    std::vector<ExpenseBill> samples;
    QSet<QString> kinds;
    // Types and statuses share one set. The leading space keeps them apart should a type and a
    // status ever be spelled alike. A bill is taken when it brings a new type or a new status:
    // after expense/paid and bill/unpaid, an expense/unpaid adds nothing.
    for (const ExpenseBill &b : m_bills)
        if (!kinds.contains(b.record_type) || !kinds.contains(QLatin1Char(' ') + b.status)) {
            kinds << b.record_type << QLatin1Char(' ') + b.status;
            samples.push_back(b);
        }
    RoughWidths rough(m_expensesTable);
    // The rough measure finds the candidates, and only these few are then laid out by the style.
    // Without bills each place is -1 and is left out.
    for (int at : {placeOfMost(m_bills, [&](const ExpenseBill &b) { return rough(b.ref_number); }),
                   placeOfMost(m_bills, [](const ExpenseBill &b) { return std::abs(b.total_amount); }),
                   placeOfMost(m_bills, [](const ExpenseBill &b) { return billBalanceDue(b); })})
        if (at >= 0) samples.push_back(m_bills[std::size_t(at)]);
    // Seven columns, 0 to 6; the eighth holds the buttons and is sized from the delegate. The list
    // below leaves out 2 and 3, supplier and account, because they stretch into the remaining
    // width.
    const auto cells =
        sampleCells(samples, 7, [this](const ExpenseBill &b, int c) { return expenseBillCell(b, c, m_currency); });
    fitColumns(m_expensesTable, cells, {0, 1, 4, 5, 6}, m_billButtons, 7);
}

void AccountingPage::fitChartColumns()
{
    // The chart is short enough to look at every row. The single sample is the made-up row of
    // widest cells, and the account name, column 1, is left to stretch.
    fitColumns(m_chartTable, {widestCells(m_chartTable, m_chartModel)}, {0, 2, 3, 4, 5});
}

void AccountingPage::fitJournalColumns()
{
    fitColumns(m_journalTable, {widestCells(m_journalTable, m_journalModel)}, {0, 1, 4, 5});
}

void AccountingPage::fitAllColumns()
{
    // The order does not matter, as each call touches only its own table.
    fitExpenseColumns();
    fitSupplierColumns();
    fitChartColumns();
    fitJournalColumns();
    fitReconciliationColumns();
}

void AccountingPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new font or theme draws the texts at other widths: measured again
    // once the change is through.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && !m_refitQueued) {
        m_refitQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_refitQueued = false;
            fitAllColumns();
        });
    }
}

void AccountingPage::fitSupplierColumns()
{
    // The widest contact, tax number and terms, and the largest amount owed.
    RoughWidths rough(m_suppliersTable);
    // Places in the list instead of copies, because a cell needs the supplier and the amount owed
    // at the same place. Names and phone numbers are not looked at: their columns stretch.
    std::vector<int> places = {
        placeOfMost(m_suppliers, [&](const Vendor &v) { return rough(v.contact_person); }),
        placeOfMost(m_suppliers, [&](const Vendor &v) { return rough(v.tax_id); }),
        placeOfMost(m_suppliers, [&](const Vendor &v) { return rough(v.payment_terms); }),
        placeOfMost(m_payables, [](double owed) { return std::abs(owed); })};
    // Drops the -1 of an empty list and any place not covered by both lists, as the lambda below
    // indexes the two without a check.
    std::erase_if(places, [this](int at) { return at < 0 || at >= int(m_suppliers.size()) || at >= int(m_payables.size()); });
    const auto cells = sampleCells(places, 6, [this](int at, int c) {
        return supplierCell(m_suppliers[std::size_t(at)], m_payables[std::size_t(at)], c, m_currency);
    });
    fitColumns(m_suppliersTable, cells, {1, 3, 4, 5}, m_supplierButtons, 6);
}

void AccountingPage::fitReconciliationColumns()
{
    // A record of each status shown, and the widest date and reference and
    // the largest payment.
    std::vector<int> shown; // the places of the records in the table
    for (int r = 0; r < m_reconciliationModel->rowCount(); ++r)
        if (const int source = m_reconciliationModel->sourceAt(r); source >= 0 && source < int(m_bills.size()))
            shown.push_back(source);
    const auto bill = [this](int source) -> const ExpenseBill & { return m_bills[std::size_t(source)]; };
    std::vector<ExpenseBill> samples;
    // Takes the first bill not reconciled and the first reconciled one, if there are any: one
    // sample for each form of the status pill.
    for (bool reconciled : {false, true})
        for (int source : shown)
            if (bill(source).is_reconciled == reconciled) {
                samples.push_back(bill(source));
                break;
            }
    RoughWidths rough(m_reconciliationTable);
    for (int at : {placeOfMost(shown, [&](int b) { return rough(bill(b).expense_date); }),
                   placeOfMost(shown, [&](int b) { return rough(bill(b).ref_number); }),
                   placeOfMost(shown, [&](int b) { return std::abs(bill(b).amount_paid); })})
        if (at >= 0) samples.push_back(bill(shown[std::size_t(at)]));
    const auto cells =
        sampleCells(samples, 6, [this](const ExpenseBill &b, int c) { return reconciliationCell(b, c, m_currency); });
    fitColumns(m_reconciliationTable, cells, {0, 1, 3, 4, 5});
}

int AccountingPage::level(const char *key) const
{
    // Without a vault everything counts as Locked, so callers need no test of their own for it.
    if (!m_vault) return AccessLevel::Locked;
    return permissionLevel(m_vault->currentPermissions(), QString::fromLatin1(key));
}

// Shows the message itself when it refuses, so a caller just returns on false. Call it where the
// person acts, not while building a view.
bool AccountingPage::checkFullAccess(const char *key)
{
    if (level(key) == AccessLevel::FullAccess) return true;
    showToast(this, QStringLiteral("View-only access"),
              QStringLiteral("Your current role has read-only access to this section"), true);
    return false;
}

QString AccountingPage::tenantId() const
{
    return m_vault ? m_vault->currentTenantId() : QString();
}

QString AccountingPage::currency() const
{
    // KES stands in when there is no vault or when the profile's currency is blank or only spaces,
    // so amounts always carry a currency.
    if (!m_vault) return QStringLiteral("KES");
    const QString c = m_vault->loadTenantProfile().base_currency.trimmed();
    return c.isEmpty() ? QStringLiteral("KES") : c;
}

QString AccountingPage::money(double amount) const
{
    // Uses m_currency, which refreshParts sets before any part is loaded; called earlier, it would
    // format with an outdated or empty currency.
    return accountingMoney(m_currency, amount);
}

void AccountingPage::showTab(int index)
{
    // An index out of range or a hidden tab changes nothing, so a card's click cannot open a
    // section the person has no right to see.
    if (index < 0 || index >= m_tabs->segmentCount() || !m_tabs->isSegmentVisible(index)) return;
    m_tabs->setCurrentIndex(index);
    // Set here as well, so the right page shows without relying on the bar to report the change.
    m_stack->setCurrentIndex(index);
}

void AccountingPage::applyPermissions()
{
    if (!m_vault) return;
    const PermissionMap map = m_vault->currentPermissions();
    const int expenses = permissionLevel(map, QStringLiteral("accounting.expenses"));
    const int vendors = permissionLevel(map, QStringLiteral("accounting.vendors"));
    const int coa = permissionLevel(map, QStringLiteral("accounting.coa"));
    const int reconcile = permissionLevel(map, QStringLiteral("accounting.reconcile"));
    // Buttons that create a record need Full Access, while those that open a register appear at
    // any level above Locked. Finishing a reconciliation is greyed out instead of hidden.
    m_expenseButton->setVisible(expenses == AccessLevel::FullAccess);
    m_supplierButton->setVisible(vendors == AccessLevel::FullAccess);
    m_journalButton->setVisible(coa == AccessLevel::FullAccess);
    m_accountButton->setVisible(coa == AccessLevel::FullAccess);
    m_finishButton->setEnabled(reconcile == AccessLevel::FullAccess);
    const bool studio = mayOpenMigrationStudio(m_vault);
    m_quickBooksButton->setVisible(studio);
    m_statementImportButton->setVisible(studio);
    m_budgetsButton->setVisible(coa != AccessLevel::Locked);
    m_assetsButton->setVisible(coa != AccessLevel::Locked);
    m_chequesButton->setVisible(expenses != AccessLevel::Locked);
    m_fleetButton->setVisible(expenses != AccessLevel::Locked);
    m_returnsButton->setVisible(vendors != AccessLevel::Locked);
    // The petty cash box belongs to both sections, so the right to either one is enough.
    m_pettyCashButton->setVisible(expenses != AccessLevel::Locked || coa != AccessLevel::Locked);
    m_equityButton->setVisible(coa != AccessLevel::Locked);
    m_deferredButton->setVisible(coa != AccessLevel::Locked);
    m_loansButton->setVisible(coa != AccessLevel::Locked);
    // A locked section is not shown at all: its tab and the cards that open it.
    const int tabLevels[] = {expenses, vendors, coa, reconcile};
    for (int i = 0; i < 4; ++i)
        m_tabs->setSegmentVisible(i, tabLevels[i] != AccessLevel::Locked);
    m_monthlyCard->setVisible(expenses != AccessLevel::Locked);
    m_unpaidCard->setVisible(expenses != AccessLevel::Locked);
    m_vatCard->setVisible(expenses != AccessLevel::Locked);
    m_liquidCard->setVisible(coa != AccessLevel::Locked);
    // The tab in view may just have been hidden. With expenses Locked and vendors open, the page
    // moves from tab 0 to tab 1. If no tab is left, the loop finds none and the whole stack is
    // hidden below.
    if (!m_tabs->isSegmentVisible(m_tabs->currentIndex())) {
        for (int i = 0; i < 4; ++i)
            if (m_tabs->isSegmentVisible(i)) {
                showTab(i);
                break;
            }
    }
    m_stack->setVisible(m_tabs->visibleSegmentCount() > 0);
    // A hidden page (every page but one at start) reads its data when shown.
    if (isVisible())
        refresh();
    else
        m_stale = true;
}

void AccountingPage::openQuickBooksDialog()
{
    // The right is asked for again, although applyPermissions hides both buttons that lead here,
    // so the method holds by itself whoever calls it.
    if (!m_vault || !mayOpenMigrationStudio(m_vault)) return;
    QuickBooksImportDialog studio(m_vault, this);
    studio.setPushAfterImport(m_pushAfterImport);
    runDialog(&studio);
    refresh();
}

// Any change in the vault arrives here, whatever it concerns. That stays cheap because the stamps
// in refreshParts leave alone what did not move. A change during the first showing ends the
// reading in parts, as refresh then reads all that is left at once.
void AccountingPage::onDataChanged()
{
    // A hidden page only notes the change; it catches up when shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    refresh();
}

void AccountingPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The mark is cleared in refreshParts, once the vault is known to be open. A page shown with a
    // closed vault therefore stays stale and tries again the next time it is shown.
    if (!m_stale) return;
    if (!m_everRead)
        beginFirstShow();
    else
        refresh();
}

void AccountingPage::paintEvent(QPaintEvent *event)
{
    // The first paint after beginFirstShow starts the reading. Whichever comes first, this paint
    // or the timer set there, clears the flag, so the other one does nothing.
    QWidget::paintEvent(event);
    if (!m_waitingForPaint) return;
    m_waitingForPaint = false;
    scheduleNextPart();
}

void AccountingPage::beginFirstShow()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // The bills and the balances read every record of a busy year: they
    // come in the turns after the page is painted, with the suppliers and
    // the journal (on tabs not shown yet), so the page answers at once. The
    // cards say they are being worked out meanwhile.
    m_pendingParts = AllParts;
    for (QLabel *value : {m_monthlyExpensesLabel, m_unpaidBillsLabel, m_liquidCashLabel, m_inputVatLabel})
        value->setText(QStringLiteral("…"));
    // The currency and the rights the rows are made under.
    refreshParts(0);
    m_readBooksAhead = true;
    m_waitingForPaint = true;
    // A page that is not painted (covered, or its window not exposed yet)
    // goes on all the same.
    QTimer::singleShot(100, this, [this] {
        if (!m_waitingForPaint) return;
        m_waitingForPaint = false;
        scheduleNextPart();
    });
}

void AccountingPage::scheduleNextPart(bool afterPart)
{
    // At most one timer is under way, however many callers ask. The pending parts are looked at
    // again when it fires, so a refresh in the meantime leaves it with nothing to do.
    if (m_pendingParts == 0 || m_partQueued) return;
    m_partQueued = true;
    // Queued behind what the event loop holds now: the paint and any input
    // come before the next part. After a part, the next waits for the timers
    // already due as well, so that two parts never run back to back in one
    // turn of the loop.
    QTimer::singleShot(afterPart ? 1 : 0, this, [this] {
        m_partQueued = false;
        readNextPart();
    });
}

void AccountingPage::readNextPart()
{
    if (m_pendingParts == 0) return;
    // Both can change between two turns: the person may leave the page or the vault may close. The
    // stale mark makes the next showing read everything through refresh, as m_everRead is set by
    // then.
    if (!isVisible() || !m_vault || !m_vault->isOpen()) {
        // Hidden meanwhile: the rest is read when it is shown again.
        m_pendingParts = 0;
        m_stale = true;
        return;
    }
    // The bills and the journal's lines are read and opened on workers
    // while the page reads the rest; their parts come once the readings end
    // (told on the window's thread, while the page still is). Started after
    // the first paint: the switch to the page does not wait for the start.
    if (m_readBooksAhead) {
        m_readBooksAhead = false;
        // The page can be destroyed before the readings end. The callback therefore holds a
        // guarded pointer and goes through the application object, which outlives the page, and
        // the pointer is looked at only on the window's thread.
        QPointer<AccountingPage> page(this);
        m_awaitingBooks = m_vault->readBooksAhead(tenantId(), [page] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [page] {
                    if (page) page->booksReadAhead();
                },
                Qt::QueuedConnection);
        });
    }
    // The bills first (their table is the first tab), then the suppliers
    // and the journal together (each a short read), then the balances.
    // While the bills and the journal are still being read ahead, only the
    // suppliers and the journal's newest page can come.
    const int ready = m_awaitingBooks ? int(SuppliersPart | JournalPart) : int(AllParts);
    // With all four parts pending and the readings under way, the first turn takes suppliers and
    // journal together, and the next finds nothing ready and stops. booksReadAhead then lifts the
    // limit, and the bills and after them the balances follow, one turn each.
    const int pending = m_pendingParts & ready;
    if (pending == 0) return; // the end of the readings schedules the rest
    const int part = (pending & BillsPart)                        ? int(BillsPart)
                     : (pending & (SuppliersPart | JournalPart)) ? pending & (SuppliersPart | JournalPart)
                                                                 : int(BalancesPart);
    // Taken off before the work, so that a full refresh started meanwhile can clear the rest and
    // this part does not come round again.
    m_pendingParts &= ~part;
    refreshParts(part);
    scheduleNextPart(true);
}

void AccountingPage::booksReadAhead()
{
    // May arrive after a refresh has already read everything; nothing is pending then, and
    // scheduleNextPart returns at once.
    m_awaitingBooks = false;
    // Still waiting for the first paint: the paint schedules the parts.
    if (!m_waitingForPaint) scheduleNextPart();
}

// Brings the whole page up to date in one go. A timer already queued for a next part is left
// running, as it finds no pending parts and ends.
void AccountingPage::refresh()
{
    // Whatever the first show had still to read is read now, with the rest
    // (a reading ahead still under way is waited for where it is taken).
    m_pendingParts = 0;
    m_waitingForPaint = false;
    m_readBooksAhead = false;
    m_awaitingBooks = false;
    refreshParts(AllParts);
}

// The one place where data is loaded, for the parts named in the bits. Each part compares the
// vault's stamp with the one from its last load and skips the load when they are equal. An empty
// stamp counts as unknown and always loads.
void AccountingPage::refreshParts(int parts)
{
    if (!m_vault || !m_vault->isOpen()) return;
    m_stale = false;
    const QString tenant = tenantId();
    // Before any stamp is read, so that accounts added here are there for the loads that follow.
    m_vault->ensureDefaultChartOfAccounts(tenant);
    // Within this method the local text hides the method money(), so an amount cannot be formatted
    // here by that name.
    const QString money = currency();
    const int expenses = level("accounting.expenses");
    const int vendors = level("accounting.vendors");
    // A new currency or new rights change every row's text or buttons.
    const bool redo = money != m_currency;
    const bool rights = expenses != m_expensesLevel || vendors != m_vendorsLevel;
    // Rows already made under the old ones are all made again.
    if (m_everRead && (redo || rights)) {
        // A single part asked for becomes all of them, since rows of the other tables would
        // otherwise keep the old currency or buttons. What the first showing still had to read is
        // included, so its waiting is called off.
        parts = AllParts;
        m_pendingParts = 0;
        m_waitingForPaint = false;
    }
    m_everRead = true;
    m_currency = money;
    m_expensesLevel = expenses;
    m_vendorsLevel = vendors;

    bool reconciliation = false;
    bool billsMoved = false;
    if (parts & BillsPart) {
        const QString bills = m_vault->accountingSourcesStamp(0);
        billsMoved = redo || rights || bills.isEmpty() || bills != m_billsStamp;
        if (billsMoved) {
            // The stamp is taken before the reading. A change that lands between the two leaves an
            // older stamp behind, and the next refresh reads once more instead of missing it.
            m_billsStamp = bills;
            reloadBills(redo || rights);
            reconciliation = true;
        }
    }
    // The suppliers are read again when they moved; a bill moves only what
    // they owe.
    if (parts & SuppliersPart) {
        const QString suppliers = m_vault->accountingSourcesStamp(1);
        if (redo || rights || suppliers.isEmpty() || suppliers != m_suppliersStamp) {
            m_suppliersStamp = suppliers;
            reloadSuppliers();
        } else if (billsMoved) {
            reloadPayables();
        }
    }
    if (parts & JournalPart) {
        const QString journal = m_vault->accountingSourcesStamp(2);
        // The levels are not asked here or for the balances: the rows of the journal and the chart
        // carry no buttons that depend on them.
        if (redo || journal.isEmpty() || journal != m_journalStamp) {
            m_journalStamp = journal;
            reloadJournal();
        }
    }
    if (parts & BalancesPart) {
        const QString balances = m_vault->accountingSourcesStamp(3);
        if (redo || balances.isEmpty() || balances != m_balancesStamp) {
            m_balancesStamp = balances;
            reloadBalances();
            reconciliation = true;
        }
    }
    // Once at the end, because the view draws on the bills and the balances both; refreshing it
    // after each would do the work twice.
    if (reconciliation) refreshReconciliationView();
}

// Reads all bills and builds the new row list, moving over the old rows whose bill did not change.
// With whole set, for a new currency or new rights, no old row is kept. m_bills must hold the old
// list until the loop is done, since it is compared with the new one by place.
void AccountingPage::reloadBills(bool whole)
{
    std::vector<ExpenseBill> bills = m_vault->listExpenseBills(tenantId(), QString());
    const bool canEdit = m_expensesLevel == AccessLevel::FullAccess;
    // A new or changed bill is one row among thousands: the rows of records
    // that did not change are kept, with their new places. The list keeps
    // its order, so the old rows are walked beside the new ones; only where
    // they part is the old row looked up by its id.
    std::vector<AccountingRow> kept;
    if (!whole) kept = m_expensesModel->takeRows();
    QHash<QString, int> placeOf;
    bool placesMade = false;
    // The table of ids is made at the first lookup, so the common case of one added, changed or
    // removed bill never pays for it. An id not found gives -1, and the bill gets a new row.
    const auto oldPlaceOf = [&](const QString &id) {
        if (!placesMade) {
            placeOf.reserve(int(m_bills.size()));
            for (int i = 0; i < int(m_bills.size()); ++i)
                placeOf.insert(m_bills[std::size_t(i)].id, i);
            placesMade = true;
        }
        return placeOf.value(id, -1);
    };
    std::vector<AccountingRow> rows;
    rows.reserve(bills.size());
    int next = 0; // the old row expected next
    for (int i = 0; i < int(bills.size()); ++i) {
        const ExpenseBill &b = bills[std::size_t(i)];
        int at = -1;
        if (!whole) {
            // With old rows A, B, C and new ones X, A, B, C, X matches neither A nor B, but the
            // bill after it is A, so X is new and A stays expected. With new ones A, C, the bill C
            // is found one place past the expected B, which has gone. Anything else, such as a
            // reordered list, goes through the ids.
            if (next < int(m_bills.size()) && m_bills[std::size_t(next)].id == b.id)
                at = next;
            else if (next + 1 < int(m_bills.size()) && m_bills[std::size_t(next + 1)].id == b.id)
                at = next + 1; // the old row before it left or moved
            else if (next >= int(m_bills.size()) || !(i + 1 < int(bills.size()) &&
                                                       bills[std::size_t(i + 1)].id == m_bills[std::size_t(next)].id))
                at = oldPlaceOf(b.id);
            // else: a row new here, the old rows go on after it
            if (at >= 0) next = at + 1;
        }
        if (at >= 0 && std::size_t(at) < kept.size() && kept[std::size_t(at)].source == at &&
            expenseBillRowHolds(m_bills[std::size_t(at)], b)) {
            AccountingRow row = std::move(kept[std::size_t(at)]);
            // Marks the old row as used, so that its moved-out contents cannot be taken a second
            // time. The row moved over gets its new place, as later additions or removals shift
            // it.
            kept[std::size_t(at)].source = -1;
            row.source = i;
            rows.push_back(std::move(row));
        } else {
            rows.push_back(expenseBillRow(b, i, canEdit));
        }
    }
    // The new list goes in before the rows that point into it, so that the cell maker finds the
    // right bill as soon as the model asks.
    m_bills = std::move(bills);
    m_expensesModel->setRows(std::move(rows));
    // Every action in the column needs Full Access, so for others the whole column goes.
    m_expensesTable->setColumnHidden(7, !canEdit);
    fitExpenseColumns();
    // Applies the search and the filters in force to the new rows and decides between the table
    // and the empty notice.
    refreshExpensesTable();
}

void AccountingPage::refreshExpensesTable()
{
    m_expensesModel->setFilter(m_expenseSearch->text().trimmed().toLower(), m_typeFilter->currentData().toString(),
                               m_statusFilter->currentData().toString());
    m_expensesStack->refreshEmptyState();
}

void AccountingPage::reloadSuppliers()
{
    const QString tenant = tenantId();
    m_suppliers = m_vault->listVendors(tenant);
    // The amounts come back in the order of the suppliers handed in, one for each, so the two
    // lists can be read by the same place. Loading one without the other would put amounts beside
    // the wrong supplier.
    m_payables = m_vault->supplierPayables(tenant, m_suppliers);
    std::vector<AccountingRow> rows;
    rows.reserve(m_suppliers.size());
    for (int i = 0; i < int(m_suppliers.size()); ++i)
        rows.push_back(supplierRow(m_suppliers[std::size_t(i)], i, m_expensesLevel == AccessLevel::FullAccess,
                                   m_vendorsLevel == AccessLevel::FullAccess));
    m_suppliersModel->setRows(std::move(rows));
    fitSupplierColumns();
    refreshVendorsTable();
}

void AccountingPage::reloadPayables()
{
    m_payables = m_vault->supplierPayables(tenantId(), m_suppliers);
    // The rows and their order stay; only their cells are made again, now with the new amounts.
    // The filter does not need to run again.
    m_suppliersModel->remakeCells();
    fitSupplierColumns();
}

void AccountingPage::refreshVendorsTable()
{
    m_suppliersModel->setFilter(m_supplierSearch->text().trimmed().toLower());
    m_suppliersStack->refreshEmptyState();
}

void AccountingPage::reloadJournal()
{
    // The newest page only; older entries come on request.
    const QString tenant = tenantId();
    // Never fewer than are already loaded: someone who has fetched two more pages keeps all three
    // after a refresh, instead of falling back to the first.
    const int shown = std::max<int>(kJournalPage, int(m_journal.size()));
    m_journal = m_vault->listJournalEntriesPage(tenant, shown, 0);
    m_journalTotal = m_vault->countJournalEntries(tenant);
    std::vector<AccountingRow> rows;
    rows.reserve(m_journal.size());
    for (int i = 0; i < int(m_journal.size()); ++i)
        rows.push_back(journalRow(m_journal[std::size_t(i)], i, m_currency));
    m_journalModel->setRows(std::move(rows));
    fitJournalColumns();
    m_moreJournalButton->setVisible(m_journalTotal > int(m_journal.size()));
}

void AccountingPage::loadMoreJournalEntries()
{
    const QString tenant = tenantId();
    // The number of entries already held is the offset of the next page. If nothing comes back,
    // the table stays as it is.
    std::vector<JournalEntry> more = m_vault->listJournalEntriesPage(tenant, kJournalPage, int(m_journal.size()));
    if (more.empty()) return;
    m_journal.insert(m_journal.end(), more.begin(), more.end());
    std::vector<AccountingRow> rows;
    rows.reserve(m_journal.size());
    // All rows are made again, not just the added ones, because setRows takes the complete list.
    for (int i = 0; i < int(m_journal.size()); ++i)
        rows.push_back(journalRow(m_journal[std::size_t(i)], i, m_currency));
    m_journalModel->setRows(std::move(rows));
    fitJournalColumns();
    // The total is the one counted at the last reload, so the button goes once as many entries are
    // loaded as there were then.
    m_moreJournalButton->setVisible(m_journalTotal > int(m_journal.size()));
}

void AccountingPage::reloadBalances()
{
    // One reading serves both the cards and the chart, so they cannot show different moments. The
    // balances are kept, as the reconciliation takes its book balance from them.
    AccountingFigures figures = m_vault->accountingFigures(tenantId());
    m_monthlyExpensesLabel->setText(money(figures.monthlyExpenses));
    m_unpaidBillsLabel->setText(money(figures.unpaidBills));
    m_liquidCashLabel->setText(money(figures.liquidCash));
    m_inputVatLabel->setText(money(figures.inputVat));
    m_balances = std::move(figures.balances);
    std::vector<AccountingRow> rows;
    rows.reserve(m_balances.size());
    for (int i = 0; i < int(m_balances.size()); ++i)
        rows.push_back(chartRow(m_balances[std::size_t(i)], i, m_currency));
    m_chartModel->setRows(std::move(rows));
    fitChartColumns();
}

void AccountingPage::refreshReconciliationView()
{
    const QString code = m_reconcileAccount->currentData().toString();
    double ledger = 0;
    QString last;
    for (const LedgerAccount &a : m_balances)
        if (a.code == code) {
            ledger = a.balance;
            last = a.last_reconciled_date;
        }
    // A statement balance of zero counts as not filled in and takes the ledger's balance, so the
    // difference starts at 0.00. The signals are blocked meanwhile, because the change would call
    // this method again from within itself. A value already typed stays, also when another account
    // is chosen.
    if (std::abs(m_statementBalance->value()) < 0.001 && ledger != 0) {
        const QSignalBlocker block(m_statementBalance);
        m_statementBalance->setValue(ledger);
    }
    const double statement = m_statementBalance->value();
    const auto plain = [](double v) { return QString::number(v, 'f', 2); };
    // The difference is the book less the statement: 52,000.00 against 50,500.00 shows 1500.00,
    // and a statement above the book shows a negative number. All five texts go in with one call,
    // so a percent sign in one of them is not taken for a marker.
    m_balanceLine->setText(
        QStringLiteral("Ledger Book Balance: %1 %2   •   Statement Ending Balance: %1 %3   •   Difference: %1 %4%5")
            .arg(m_currency, plain(ledger), plain(statement), plain(ledger - statement),
                 last.isEmpty() ? QString() : QStringLiteral("   (Last reconciled: ") + last + QLatin1Char(')')));
    std::vector<AccountingRow> rows;
    for (int i = 0; i < int(m_bills.size()); ++i) {
        const ExpenseBill &b = m_bills[std::size_t(i)];
        // Leaves out void bills, bills paid from another account and those with nothing paid; half
        // a cent is the limit, so rounding remains do not count as a payment. A part-paid bill is
        // in, as money did leave the account.
        if (b.status == QLatin1String("void") || !(b.amount_paid > 0.005) || b.paid_from_account_code != code)
            continue;
        AccountingRow row;
        // Only the place is set; the cell maker from buildReconciliationTab supplies the texts.
        row.source = i;
        rows.push_back(std::move(row));
    }
    // The statement shows money coming in as well as going out: every journal
    // that moved the account (a deposit banked, a loan received, a transfer).
    m_reconcileJournals.clear();
    if (m_vault)
        for (JournalEntry &entry : m_vault->listJournalEntries(tenantId())) {
            // The net movement of the chosen account: a deposit that debits it by 20,000 gives
            // +20,000, and a transfer that credits it by 5,000 gives -5,000. An entry that debits
            // and credits it alike comes to zero and is left out. The entry is moved into the list
            // only after its lines have been added up.
            double moved = 0;
            for (const JournalLine &line : entry.lines)
                if (line.account_code == code) moved += line.debit - line.credit;
            if (std::abs(moved) > 0.005) m_reconcileJournals.emplace_back(std::move(entry), moved);
        }
    for (int i = 0; i < int(m_reconcileJournals.size()); ++i) {
        AccountingRow row;
        // Shifts the journal's place past any bill's, which the cell maker undoes. The place
        // refers to m_reconcileJournals as just rebuilt, so rows and list must be replaced in the
        // same call.
        row.source = kReconcileJournalRows + i;
        rows.push_back(std::move(row));
    }
    m_reconciliationModel->setRows(std::move(rows));
    fitReconciliationColumns();
}

void AccountingPage::onBillAction(int row, int action)
{
    // The row is the one on screen, under the present search and filters; sourceAt turns it into
    // the place in m_bills.
    const int source = m_expensesModel->sourceAt(row);
    if (source < 0 || source >= int(m_bills.size())) return;
    // A copy: the dialogs outlive refreshes that replace the list.
    const ExpenseBill bill = m_bills[std::size_t(source)];
    switch (action) {
    case PayBillAction:
        openPayBillDialog(bill);
        break;
    case EditBillAction:
        openExpenseBillDialog(&bill, QString(), QStringLiteral("expense"));
        break;
    case DeleteBillAction:
        deleteExpenseBill(bill);
        break;
    default:
        break;
    }
}

void AccountingPage::onSupplierAction(int row, int action)
{
    const int source = m_suppliersModel->sourceAt(row);
    if (source < 0 || source >= int(m_suppliers.size())) return;
    // A copy here too, because a dialog can lead to a refresh that replaces m_suppliers while the
    // supplier is still in use.
    const Vendor supplier = m_suppliers[std::size_t(source)];
    switch (action) {
    case StatementAction:
        openVendorStatementDialog(supplier);
        break;
    case NewBillAction:
        // No existing bill is handed over, so this starts a new one, already carrying the
        // supplier's name and the bill type.
        openExpenseBillDialog(nullptr, supplier.name, QStringLiteral("bill"));
        break;
    case EditSupplierAction:
        openVendorDialog(&supplier);
        break;
    default:
        break;
    }
}

} // namespace solvanta
