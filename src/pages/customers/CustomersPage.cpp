/*
 * Builds a customers page with four figure cards above three tabs (directory, campaigns, feedback)
 * and keeps it in step with the vault. Data flows one way: refresh() reads the vault into three
 * models, and the tables, cards and tab badges are then drawn from those models, so typing in a
 * search box causes no vault read. A data change on a hidden page only sets m_stale, and the next
 * show event catches up; a permission change refreshes at once. Access levels are applied before
 * rows are loaded, and they decide which tabs and buttons appear. Header and row buttons hand over
 * to dialog functions of the same class.
 */
#include "pages/customers/CustomersPage.h"

#include "data/VaultDatabase.h"
#include "pages/customers/CustomerDelegates.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomerInboxModels.h"
#include "records/access/Permissions.h"
#include "uikit/FlowLayout.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Shared look for the secondary buttons of the page. The text and tooltip are taken as given, and
// an empty tooltip leaves the button without one. The caller connects the click and places the
// button in a layout; until then it only has its parent.
QPushButton *headerButton(const QString &text, int glyph, const char *color, const QString &tooltip,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(glyphIcon(glyph, QColor(color), 13));
    if (!tooltip.isEmpty()) button->setToolTip(tooltip);
    return button;
}

// Returns the frame and hands its vertical layout back through the out parameter, because the
// caller needs both: the frame to place in the page, the layout to fill. The pointer must not be
// null, as it is written without a check. The four numbers are margins in the order left, top,
// right, bottom.
QFrame *card(QWidget *parent, int l, int t, int r, int b, int spacing, QVBoxLayout **layout)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("Card"));
    *layout = new QVBoxLayout(frame);
    (*layout)->setContentsMargins(l, t, r, b);
    (*layout)->setSpacing(spacing);
    return frame;
}

// Sets up a read-only table over a model. The table does not take ownership of the model, which is
// why the page creates its models with itself as parent. Callers set widths and modes for single
// columns after this returns: a QHeaderView has no sections to address until a model is set.
QTableView *modelTable(QAbstractItemModel *model, int rowHeight, const char *name, QWidget *parent)
{
    auto *table = new QTableView(parent);
    table->setObjectName(QString::fromLatin1(name));
    // The shared style goes on first so that the settings below have the last word.
    styleDataTable(table, rowHeight);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setWordWrap(false);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // The rows come last: with fixed rows nothing measures them all.
    table->setModel(model);
    return table;
}

} // namespace

// Builds the widgets in an order that matters. The models come first because the tables take them,
// and m_stack comes before the tabs because they use it as parent. The click handlers of the cards
// refer to m_segments, m_filter and m_search, which do not exist yet when buildKpis() runs; that
// works because they run on a click, after construction is done.
CustomersPage::CustomersPage(VaultDatabase *vault, QWidget *parent) : QWidget(parent), m_vault(vault)
{
    m_directory = new CustomerDirectoryModel(this);
    m_campaigns = new CampaignsModel(this);
    m_feedback = new FeedbackModel(this);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(14);
    buildHeader(root);
    buildKpis(root);

    m_segments = new SegmentedBar(this);
    m_segments->setObjectName(QStringLiteral("CustomerSegments"));
    // The order of the segments must match the order of the pages added to m_stack below: 0 is the
    // directory, 1 the campaigns, 2 the feedback. Those numbers are also written out in
    // showSegment() calls, applyPermissions() and updateFigures(), so moving a tab means changing
    // them all together.
    m_segments->addSegment(QStringLiteral("Customer Directory"), 61632, QColor("#0EA5E9"));
    m_segments->addSegment(QStringLiteral("Promotions & Bulk SMS"), 62745, QColor("#4F46E5"));
    m_segments->addSegment(QStringLiteral("Customer Feedback & Replies"), 62637, QColor("#059669"));
    root->addWidget(m_segments);
    m_stack = new SmoothStackedWidget(this);
    m_stack->addWidget(buildDirectoryTab());
    m_stack->addWidget(buildCampaignsTab());
    m_stack->addWidget(buildFeedbackTab());
    root->addWidget(m_stack, 1);
    // A click on the bar fades to the new page, while showSegment() and applyPermissions() also
    // set the stack's index directly.
    connect(m_segments, &SegmentedBar::currentChanged, m_stack, &SmoothStackedWidget::fadeToIndex);

    // Without a vault the page is still built, but refresh() returns at once and the models stay
    // unfilled.
    if (m_vault) {
        connect(m_vault, &VaultDatabase::dataChanged, this, &CustomersPage::onDataChanged);
        // Goes straight to refresh() and not through onDataChanged(), so a change of access also
        // takes effect on a hidden page instead of waiting for the next show.
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &CustomersPage::refresh);
    }
    // The data is read when the page is first shown, as after a change
    // while it was hidden: a window builds every page at start.
    m_stale = true;
}

CustomersPage::~CustomersPage() = default;

// Replaces the object that questions() returns. Passing null goes back to the default dialogs.
void CustomersPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

FlowQuestions &CustomersPage::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

void CustomersPage::buildHeader(QVBoxLayout *root)
{
    root->addWidget(createPageHeader(
        QStringLiteral("Customers, Credit & Loyalty"),
        QStringLiteral(
            "Manage client accounts, Loyalty Points, Credit (\"Deni\") statements, Bulk SMS promotions & "
            "feedback"),
        61632, QStringLiteral("#0EA5E9"), this, nullptr));
    // The account buttons under the title, at the right: beside it their
    // captions would not fit a laptop's width.
    FlowLayout *actions = addHeaderActionRow(root, this);
    m_walletsButton =
        headerButton(QStringLiteral("  Wallets"), 62805, "#0D9488",
                     QStringLiteral("Customer Prepayment Wallets, Hardware Project Deposits & Store "
                                    "Credit Ledger (WAL-XXXX)"),
                     this);
    // The lambda drops the bool that clicked() carries, so the dialog function is called without
    // arguments.
    connect(m_walletsButton, &QPushButton::clicked, this, [this] { openCustomerWalletsDialog(); });
    m_deniButton =
        headerButton(QStringLiteral("  Deni"), 61683, "#DC2626",
                     QStringLiteral("1-Click Batch Overdue Deni & Lipa Pole Pole WhatsApp / SMS Reminders"), this);
    connect(m_deniButton, &QPushButton::clicked, this, [this] { openBatchDebtRemindersDialog(); });
    m_loyaltyButton =
        headerButton(QStringLiteral("  Loyalty"), 62809, "#D97706",
                     QStringLiteral("Configure how customers earn & redeem Loyalty Points at POS"), this);
    connect(m_loyaltyButton, &QPushButton::clicked, this, [this] { openLoyaltyRulesDialog(); });
    m_gatewaysButton = headerButton(QStringLiteral("  Gateways"), 61572, "#4F46E5",
                                    QStringLiteral("Configure SMS & WhatsApp API Gateways"), this);
    connect(m_gatewaysButton, &QPushButton::clicked, this, &CustomersPage::openIntegrationsSettingsRequested);
    m_addButton = new QPushButton(QStringLiteral("  Add Customer"), this);
    m_addButton->setObjectName(QStringLiteral("PrimaryBtn"));
    m_addButton->setIcon(glyphIcon(61543, Qt::white, 14));
    m_addButton->setCursor(Qt::PointingHandCursor);
    // Null stands for a new customer; the "edit" button of a row passes an existing one to the
    // same dialog.
    connect(m_addButton, &QPushButton::clicked, this, [this] { openCustomerAccountDialog(nullptr); });
    for (QPushButton *b : {m_walletsButton, m_deniButton, m_loyaltyButton, m_gatewaysButton, m_addButton})
        actions->addWidget(b);
}

// Lays out four cards of equal width. createKpiCard() receives the address of a value label member
// for each, and updateFigures() later writes into those labels, so this must have run before the
// first refresh. Each card also takes a click handler that leads to the matching tab.
void CustomersPage::buildKpis(QVBoxLayout *root)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *customers =
        createKpiCard(QStringLiteral("TOTAL CUSTOMERS"), QStringLiteral("Saved client accounts"), 61632,
                      QStringLiteral("#0EA5E9"), &m_customersValue, this, [this] {
                          showSegment(0);
                          // Index 0 relies on "All Customers" being the first entry of the filter.
                          // Together with the cleared search box this brings back the whole
                          // directory.
                          m_filter->setCurrentIndex(0);
                          m_search->clear();
                          m_search->setFocus();
                      });
    auto *owed =
        createKpiCard(QStringLiteral("CREDIT / DENI OWED"), QStringLiteral("Unpaid customer balances"), 62805,
                      QStringLiteral("#DC2626"), &m_owedValue, this, [this] {
                          showSegment(0);
                          // Looked up by its key and not by position, so reordering the filter
                          // entries does not break it. The search text is left as it is.
                          m_filter->setCurrentIndex(m_filter->findData(QStringLiteral("owing")));
                          showToast(this, QStringLiteral("Credit (\"Deni\") Ledger"),
                                    QStringLiteral("Filtered to customers with unpaid balances."), false);
                      });
    m_campaignsCard =
        createKpiCard(QStringLiteral("CAMPAIGNS SENT"), QStringLiteral("Promotional broadcasts"), 62745,
                      QStringLiteral("#4F46E5"), &m_campaignsValue, this, [this] {
                          // The tab may have been hidden by applyPermissions(), so its visibility
                          // is checked at the moment of the click.
                          if (m_segments->isSegmentVisible(1)) showSegment(1);
                      });
    m_feedbackCard =
        createKpiCard(QStringLiteral("FEEDBACK INBOX"), QStringLiteral("Awaiting merchant reply"), 62637,
                      QStringLiteral("#D97706"), &m_feedbackValue, this, [this] {
                          if (m_segments->isSegmentVisible(2)) showSegment(2);
                      });
    customers->setObjectName(QStringLiteral("TotalCustomersCard"));
    owed->setObjectName(QStringLiteral("CreditOwedCard"));
    m_campaignsCard->setObjectName(QStringLiteral("CampaignsSentCard"));
    m_feedbackCard->setObjectName(QStringLiteral("FeedbackInboxCard"));
    for (QWidget *w : std::initializer_list<QWidget *>{customers, owed, m_campaignsCard, m_feedbackCard})
        row->addWidget(w, 1);
    root->addLayout(row);
}

// Builds the search row, the customer table and the placeholder that stands in for an empty table.
// Clicks on the buttons painted in a row arrive at onDirectoryButton() with the row's index and
// the key of the button.
QWidget *CustomersPage::buildDirectoryTab()
{
    QVBoxLayout *layout = nullptr;
    QFrame *frame = card(m_stack, 20, 16, 20, 16, 12, &layout);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    m_search = new QLineEdit(frame);
    m_search->setObjectName(QStringLiteral("CustomerSearch"));
    m_search->setPlaceholderText(
        QStringLiteral("Search by customer name, phone number, email, or Tax / KRA PIN..."));
    m_search->setClearButtonEnabled(true);
    addLineEditGlyph(m_search, 61442, QColor("#64748B"));
    toolbar->addWidget(m_search, 1);
    m_filter = new QComboBox(frame);
    m_filter->setObjectName(QStringLiteral("CustomerFilter"));
    m_filter->setMinimumWidth(215);
    // The second argument is the key that applyDirectoryFilter() passes to the model. The caption
    // can be changed freely, but a key must stay in step with the code that compares it, such as
    // the "owing" lookup in buildKpis().
    m_filter->addItem(QStringLiteral("All Customers"), QStringLiteral("all"));
    m_filter->addItem(QStringLiteral("Owing Credit ('Deni')"), QStringLiteral("owing"));
    m_filter->addItem(QStringLiteral("Has Loyalty Points"), QStringLiteral("loyalty"));
    m_filter->addItem(QStringLiteral("Corporate / Tax PIN"), QStringLiteral("tax_pin"));
    toolbar->addWidget(m_filter);
    m_membershipsButton =
        headerButton(QStringLiteral("  Memberships && Passes"), 62146, "#8B5CF6",
                     QStringLiteral("Recurring Customer Memberships, Gym/Club/Clinic Access Passes & "
                                    "1-Click Renewals (SUB-XXXX)"),
                     frame);
    connect(m_membershipsButton, &QPushButton::clicked, this, [this] { openMembershipsDialog(); });
    toolbar->addWidget(m_membershipsButton);
    m_creditNotesButton =
        headerButton(QStringLiteral("  Credit Notes (CRN)"), 62186, "#E11D48",
                     QStringLiteral("Issue official Customer Tax Credit Notes (CRN-XXXX) with "
                                    "inventory restock, Deni / Invoice offset, or Wallet store "
                                    "credit"),
                     frame);
    connect(m_creditNotesButton, &QPushButton::clicked, this, [this] { openCustomerCreditNotesDialog(); });
    toolbar->addWidget(m_creditNotesButton);
    layout->addLayout(toolbar);
    // Filtering never reads the vault: the model filters what it holds.
    connect(m_search, &QLineEdit::textChanged, this, &CustomersPage::applyDirectoryFilter);
    // Connected only after the entries are in. The first addItem() moves the current index from -1
    // to 0 and emits this signal, which would run applyDirectoryFilter() before m_directoryStack
    // has been created.
    connect(m_filter, &QComboBox::currentIndexChanged, this, &CustomersPage::applyDirectoryFilter);

    m_directoryTable = modelTable(m_directory, 50, "CustomerDirectoryTable", frame);
    QHeaderView *header = m_directoryTable->horizontalHeader();
    header->setMinimumSectionSize(90);
    // The customer column takes the width that the others leave. They add up to 160 + 120 + 220 +
    // 336 = 836, so a table 1100 wide gives it 264.
    header->setSectionResizeMode(CustomerDirectoryModel::CustomerColumn, QHeaderView::Stretch);
    // Fixed widths: sizing to contents would measure every row of a large
    // directory on each change.
    const std::pair<int, int> widths[] = {{CustomerDirectoryModel::PhoneColumn, 160},
                                          {CustomerDirectoryModel::LoyaltyColumn, 120},
                                          {CustomerDirectoryModel::CreditColumn, 220},
                                          {CustomerDirectoryModel::ActionsColumn, 336}};
    for (const auto &[column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    }
    m_directoryTable->setItemDelegateForColumn(CustomerDirectoryModel::LoyaltyColumn,
                                               new CustomerPillDelegate(m_directoryTable));
    // One delegate serves the whole column, and it is kept in a member so that its clicked signal
    // can be connected. The view does not take ownership of a column delegate.
    m_directoryButtons = new ButtonRowDelegate(m_directoryTable, 30, 6);
    m_directoryTable->setItemDelegateForColumn(CustomerDirectoryModel::ActionsColumn, m_directoryButtons);
    connect(m_directoryButtons, &ButtonRowDelegate::clicked, this, &CustomersPage::onDirectoryButton);

    auto *empty =
        new EmptyStateWidget(61632, QStringLiteral("#0EA5E9"), QStringLiteral("No customers saved yet"),
                             QStringLiteral("Add repeat customers and corporate clients to send invoices, "
                                            "receipts, and MSpace Bulk SMS promotions."),
                             QStringLiteral("Add First Customer"), frame);
    connect(empty, &EmptyStateWidget::actionClicked, this, [this] { openCustomerAccountDialog(nullptr); });
    // Holds the table and the placeholder together. It has to be told when the rows change:
    // applyDirectoryFilter() calls refreshEmptyState() after each new filter.
    m_directoryStack = new TableViewStack(m_directoryTable, empty, frame);
    layout->addWidget(m_directoryStack, 1);
    return frame;
}

// Splits the page by stretch factors 5 and 6. With 1116 pixels, 16 go to the gap and the remaining
// 1100 are shared as 500 for the composer and 600 for the list, as long as the minimum sizes allow
// it.
QWidget *CustomersPage::buildCampaignsTab()
{
    // The composer on the left, the campaigns already sent on the right.
    auto *page = new QWidget(m_stack);
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    // The composer scrolls on a short screen rather than squeeze its fields.
    row->addWidget(scrollWhenShort(buildCampaignComposer(), page), 5);
    QVBoxLayout *layout = nullptr;
    QFrame *frame = card(page, 20, 18, 20, 16, 12, &layout);
    auto *title = new QLabel(QStringLiteral("Sent Promotional Campaigns"), frame);
    title->setObjectName(QStringLiteral("SectionTitle"));
    layout->addWidget(title);
    m_campaignsTable = modelTable(m_campaigns, 44, "CampaignsTable", frame);
    QHeaderView *header = m_campaignsTable->horizontalHeader();
    // Sets the mode of all columns at once, so it has to come before the line that makes the title
    // column stretch; the other way round it would undo that.
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(CampaignsModel::TitleColumn, QHeaderView::Stretch);
    m_campaignsTable->setItemDelegateForColumn(CampaignsModel::StatusColumn,
                                               new CustomerPillDelegate(m_campaignsTable));
    // Takes no action caption, and no click is connected, unlike the placeholders of the other two
    // tabs: the composer is already beside it.
    auto *empty = new EmptyStateWidget(
        62745, QStringLiteral("#4F46E5"), QStringLiteral("No promotions sent yet"),
        QStringLiteral("Enter your MSpace Bulk SMS or WhatsApp keys in Settings, compose an offer on the left, and "
                       "reach all your customers in seconds."),
        QString(), frame);
    m_campaignsStack = new TableViewStack(m_campaignsTable, empty, frame);
    layout->addWidget(m_campaignsStack, 1);
    row->addWidget(frame, 6);
    return page;
}

// Builds the search row, the feedback table and its placeholder in the same pattern as the
// directory tab. applyPermissions() later enables or disables the log button, which starts out
// enabled.
QWidget *CustomersPage::buildFeedbackTab()
{
    QVBoxLayout *layout = nullptr;
    QFrame *frame = card(m_stack, 20, 16, 20, 16, 12, &layout);
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(10);
    m_feedbackSearch = new QLineEdit(frame);
    m_feedbackSearch->setObjectName(QStringLiteral("FeedbackSearch"));
    m_feedbackSearch->setPlaceholderText(
        QStringLiteral("Search customer replies, feedback messages, or phone numbers..."));
    m_feedbackSearch->setClearButtonEnabled(true);
    addLineEditGlyph(m_feedbackSearch, 61442, QColor("#64748B"));
    toolbar->addWidget(m_feedbackSearch, 1);
    m_logFeedbackButton = new QPushButton(QStringLiteral("  Log Feedback"), frame);
    m_logFeedbackButton->setObjectName(QStringLiteral("PrimaryBtn"));
    m_logFeedbackButton->setIcon(glyphIcon(61543, Qt::white, 13));
    m_logFeedbackButton->setCursor(Qt::PointingHandCursor);
    connect(m_logFeedbackButton, &QPushButton::clicked, this, [this] { openLogFeedbackDialog(); });
    // Shown once the page has the messaging gateway.
    m_syncRepliesButton = new QPushButton(QStringLiteral("  Sync SMS / WhatsApp Replies"), frame);
    m_syncRepliesButton->setObjectName(QStringLiteral("SyncRepliesBtn"));
    m_syncRepliesButton->setIcon(glyphIcon(61473, QColor("#059669"), 13));
    m_syncRepliesButton->setCursor(Qt::PointingHandCursor);
    m_syncRepliesButton->setVisible(false);
    connect(m_syncRepliesButton, &QPushButton::clicked, this, &CustomersPage::syncInboundReplies);
    toolbar->addWidget(m_syncRepliesButton);
    toolbar->addWidget(m_logFeedbackButton);
    layout->addLayout(toolbar);
    // Typing filters the entries already in the model, with no read of the vault.
    connect(m_feedbackSearch, &QLineEdit::textChanged, this, &CustomersPage::applyFeedbackSearch);

    m_feedbackTable = modelTable(m_feedback, 54, "FeedbackTable", frame);
    QHeaderView *header = m_feedbackTable->horizontalHeader();
    const std::pair<int, int> widths[] = {{FeedbackModel::ReceivedColumn, 140},
                                          {FeedbackModel::CustomerColumn, 200},
                                          {FeedbackModel::ChannelColumn, 100},
                                          {FeedbackModel::StatusColumn, 170},
                                          {FeedbackModel::ActionColumn, 130}};
    for (const auto &[column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    }
    header->setSectionResizeMode(FeedbackModel::MessageColumn, QHeaderView::Stretch);
    m_feedbackTable->setItemDelegateForColumn(FeedbackModel::StatusColumn, new CustomerPillDelegate(m_feedbackTable));
    m_feedbackButtons = new ButtonRowDelegate(m_feedbackTable, 30, 8);
    m_feedbackTable->setItemDelegateForColumn(FeedbackModel::ActionColumn, m_feedbackButtons);
    connect(m_feedbackButtons, &ButtonRowDelegate::clicked, this,
            [this](const QModelIndex &index, const QString &) {
                if (const CustomerFeedback *entry = m_feedback->entryAt(index.row())) {
                    // entryAt() returns a pointer to the model's entry, and a refresh while the
                    // dialog is open can replace the entries. The dialog therefore gets a copy.
                    const CustomerFeedback copy = *entry;
                    openReplyFeedbackDialog(copy);
                }
            });
    auto *empty = new EmptyStateWidget(
        62637, QStringLiteral("#059669"), QStringLiteral("No customer feedback recorded yet"),
        QStringLiteral("Inbound two-way MSpace SMS & WhatsApp replies sync here automatically, or you can log "
                       "walk-in/phone feedback."),
        QStringLiteral("Log First Feedback"), frame);
    connect(empty, &EmptyStateWidget::actionClicked, this, [this] { openLogFeedbackDialog(); });
    m_feedbackStack = new TableViewStack(m_feedbackTable, empty, frame);
    layout->addWidget(m_feedbackStack, 1);
    return frame;
}

// Turns a permission key into the current access level. It asks the vault on every call, so a
// change of user or role needs no update here. Without a vault the answer is Locked, which makes
// the checks built on it refuse.
int CustomersPage::level(const char *key) const
{
    if (!m_vault) return AccessLevel::Locked;
    return permissionLevel(m_vault->currentPermissions(), QString::fromLatin1(key));
}

// True for full access alone; a level that allows viewing but not editing gives false.
bool CustomersPage::fullAccess(const char *key) const
{
    return level(key) == AccessLevel::FullAccess;
}

// Guard for the start of an action that changes something. On refusal it has already told the user
// through the toast, so the caller only has to return.
bool CustomersPage::requireFullAccess(const char *key, const QString &message)
{
    if (fullAccess(key)) return true;
    showToast(this, QStringLiteral("View-only access"), message, true);
    return false;
}

QString CustomersPage::tenantId() const
{
    return m_vault ? m_vault->currentTenantId() : QString();
}

// Falls back to KES without a vault and also when the profile's currency is empty or just spaces:
// "  " is trimmed to nothing and gives "KES". Each call loads the tenant profile again.
QString CustomersPage::baseCurrency() const
{
    if (!m_vault) return QStringLiteral("KES");
    const QString currency = m_vault->loadTenantProfile().base_currency.trimmed();
    return currency.isEmpty() ? QStringLiteral("KES") : currency;
}

// Switches tab from code. The stack takes its index from the bar after the bar was set, and not
// from the argument, so both show the same tab even if the bar ends up on another one.
void CustomersPage::showSegment(int index)
{
    m_segments->setCurrentIndex(index);
    m_stack->setCurrentIndex(m_segments->currentIndex());
}

// Fits tabs, cards and buttons to the current access levels. It uses m_vault without a check, so
// it may be called only when there is one; refresh() makes sure of that. Two keys matter:
// "customers.directory" for the customer rows, and "customers.campaigns" for both the campaigns
// and the feedback tab. Any level above Locked shows a tab, but changing something needs full
// access.
void CustomersPage::applyPermissions()
{
    const PermissionMap map = m_vault->currentPermissions();
    const int directory = permissionLevel(map, QStringLiteral("customers.directory"));
    const int campaigns = permissionLevel(map, QStringLiteral("customers.campaigns"));
    m_segments->setSegmentVisible(1, campaigns > AccessLevel::Locked);
    m_segments->setSegmentVisible(2, campaigns > AccessLevel::Locked);
    // With campaigns locked, the directory is the one tab left and the bar has nothing to switch
    // between, so it is hidden.
    m_segments->setVisible(m_segments->visibleSegmentCount() > 1);
    // Someone on the feedback tab (2) who loses campaign access is moved to the directory (0).
    // This has to follow the visibility changes above, and the stack is then set to match.
    if (!m_segments->isSegmentVisible(m_segments->currentIndex())) m_segments->setCurrentIndex(0);
    m_stack->setCurrentIndex(m_segments->currentIndex());
    m_campaignsCard->setVisible(campaigns > AccessLevel::Locked);
    m_feedbackCard->setVisible(campaigns > AccessLevel::Locked);
    const bool editor = directory == AccessLevel::FullAccess;
    m_loyaltyButton->setVisible(editor);
    m_loyaltyButton->setEnabled(editor);
    m_addButton->setVisible(editor);
    m_addButton->setEnabled(editor);
    m_logFeedbackButton->setEnabled(campaigns == AccessLevel::FullAccess);
    // A broadcast under way keeps the button until its last result is in.
    if (!m_broadcasting) m_launchButton->setEnabled(campaigns == AccessLevel::FullAccess);
    m_directory->setCanEdit(editor);
    // Sending a message to a customer needs both a gateway and full campaign access; either one
    // missing switches it off.
    m_directory->setCanMessage(!m_gateway.isNull() && campaigns == AccessLevel::FullAccess);
    m_feedback->setCanReply(campaigns == AccessLevel::FullAccess);
}

void CustomersPage::onDataChanged()
{
    // A hidden page only notes the change; it catches up when shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    refresh();
}

// Covers the first showing as well as changes noted while hidden. If the vault is not open yet,
// refresh() leaves m_stale set and the next showing tries again.
void CustomersPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale) refresh();
}

// Loads the customers ahead of time and drops the result: the call is made for the vault's cache,
// so that the first showing finds it filled. m_stale stays set on purpose, because the models are
// still unfilled and showEvent() must refresh them. Does nothing when the page is up to date or
// the vault is not open.
void CustomersPage::prepareFirstShowing()
{
    if (m_stale && m_vault && m_vault->isOpen()) m_vault->listCustomers(tenantId());
}

// Reads everything again and passes it on in a fixed order: access levels, models, filters, then
// the figures, which are counted from the models. Safe to call with no vault or a closed one,
// where it changes nothing.
void CustomersPage::refresh()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // Cleared only past the check above, so a refresh that could not read anything is still owed.
    m_stale = false;
    applyPermissions();
    const QString tenant = tenantId();
    // The customers come from the vault's decrypted cache and the balances
    // from one grouped read that is repeated only when a document moved.
    std::vector<Customer> customers = m_vault->listCustomers(tenant);
    // Must come before the customers are moved into the model on the next line, as it is worked
    // out from that same list.
    std::vector<double> balances = m_vault->customerBalancesDue(tenant, customers);
    m_directory->setCustomers(std::move(customers), std::move(balances), baseCurrency());
    applyDirectoryFilter();
    if (level("customers.campaigns") > AccessLevel::Locked) {
        m_campaigns->setCampaigns(m_vault->listPromotionCampaigns(tenant));
        m_feedback->setFeedback(m_vault->listCustomerFeedback(tenant));
    } else {
        // Emptied, not merely hidden, so that entries loaded under an earlier access level do not
        // stay in the models or count in the figures.
        m_campaigns->setCampaigns({});
        m_feedback->setFeedback({});
    }
    applyFeedbackSearch();
    updateFigures();
    updateCampaignSmsCounter();
}

// Writes the cards and the tab badges from what the models hold, so it has to run after they are
// filled. A badge appears only for a count above zero: three customers owing give "3 Deni", none
// gives an empty badge.
void CustomersPage::updateFigures()
{
    int owingCount = 0;
    const double owed = VaultDatabase::totalOwed(m_directory->balances(), &owingCount);
    m_customersValue->setText(QString::number(m_directory->customerCount()));
    m_owedValue->setText(formatCurrencyAmount(baseCurrency(), owed));
    m_campaignsValue->setText(QString::number(m_campaigns->campaignCount()));
    const int unreplied = m_feedback->unrepliedCount();
    m_feedbackValue->setText(QString::number(unreplied));
    m_segments->setSegmentBadge(0, owingCount > 0 ? QStringLiteral("%1 Deni").arg(owingCount) : QString());
    m_segments->setSegmentBadge(2, unreplied > 0 ? QString::number(unreplied) : QString());
    // The campaigns have no search of their own, so their placeholder is updated here; the other
    // two are updated by their filter functions.
    m_campaignsStack->refreshEmptyState();
}

// Reads the current text and key from the widgets instead of taking them as arguments. That lets
// one function serve two signals with different parameters, and lets refresh() apply the user's
// filter again to newly loaded rows.
void CustomersPage::applyDirectoryFilter()
{
    m_directory->setFilter(m_search->text(), m_filter->currentData().toString());
    m_directoryStack->refreshEmptyState();
}

void CustomersPage::applyFeedbackSearch()
{
    m_feedback->setSearch(m_feedbackSearch->text());
    m_feedbackStack->refreshEmptyState();
}

// Sends a click in the actions column to the matching dialog or to the removal. The keys compared
// here must match those that the directory model gives its buttons; an unknown key does nothing.
void CustomersPage::onDirectoryButton(const QModelIndex &index, const QString &button)
{
    const Customer *listed = m_directory->customerAt(index.row());
    if (!listed) return;
    // A copy: the dialogs outlive refreshes that replace the rows.
    const Customer customer = *listed;
    if (button == QLatin1String("pay"))
        openRecordDebtPaymentDialog(customer);
    else if (button == QLatin1String("statement"))
        openCustomerStatementDialog(customer);
    else if (button == QLatin1String("edit"))
        openCustomerAccountDialog(&customer);
    else if (button == QLatin1String("remove"))
        removeCustomer(customer);
    else if (button == QLatin1String("message"))
        openDirectMessageDialog(customer,
                                customer.phone.trimmed().isEmpty() ? QStringLiteral("email") : QStringLiteral("sms"));
}

} // namespace solvanta
