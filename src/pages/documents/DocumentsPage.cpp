#include "pages/documents/DocumentsPage.h"

#include "pages/dashboard/DocumentPreview.h"
#include "pages/dashboard/KpiDetailDialog.h"

#include "data/VaultDatabase.h"
#include "pages/documents/DocumentKinds.h"
#include "pages/documents/DocumentsDelegates.h"
#include "pages/documents/DocumentsModel.h"
#include "records/access/Permissions.h"
#include "vault/ProcessHeap.h"
#include "vault/ReadConnection.h"
#include "vault/SqlHelpers.h"
#include "uikit/TableFit.h"
#include "uikit/ComboFit.h"
#include "uikit/FlowLayout.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/ResizeWatch.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace solvanta {

namespace {

constexpr int kRowHeight = 48;
// Below this height the page shows its archive with tighter margins and
// folded key figure cards: a laptop's 720 or 768 lines leave the full layout
// fewer than five rows of documents. Below this width the four cards would
// not keep their captions beside the "Details" hint.
constexpr int kCompactBelowHeight = 800;
constexpr int kCompactBelowWidth = 1080;
// Documents whose party and notes one indexing step on the GUI thread opens
// (when the worker could not read): a few milliseconds, so the window stays
// responsive while the search catches up.
constexpr int kIndexChunk = 2500;
// The newest documents the page opens with; the rest of the archive follows
// in idle steps of a few tens of milliseconds each.
constexpr int kFirstRows = 400;
constexpr int kArchivePage = 15000;
// What the worker reads is handed to the table in batches the GUI thread
// takes in a few milliseconds each; between two it paints and answers input.
constexpr int kHandOverRows = 2000;
constexpr int kReadingPollMs = 4;
constexpr std::size_t kBatchesAhead = 4;
// The rows the GUI thread files in one turn (a batch's search texts take
// a turn of their own). Each turn that adds rows also lays out and paints
// the table again, which costs more than filing them: a whole batch a turn.
constexpr std::size_t kRowsPerTurn = std::size_t(kHandOverRows);

QPushButton *headerButton(const QString &text, int glyph, const QColor &color, int px, const QString &tooltip,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(glyphIcon(glyph, color, px));
    if (!tooltip.isEmpty()) button->setToolTip(tooltip);
    return button;
}

} // namespace

DocumentsPage::DocumentsPage(VaultDatabase *vault, HardwareManager *hardware, QWidget *parent)
    : QWidget(parent), m_vault(vault), m_hardware(hardware)
{
    m_model = new DocumentsModel(this);
    m_model->setFetcher([this](const QStringList &ids) {
        return m_vault ? m_vault->archiveTexts(m_tenant, ids) : std::vector<DocumentArchiveText>{};
    });
    // The list without a search text is read from the vault a screen at a time.
    if (m_vault) {
        m_model->setScreenReader(
            {[this](const DocumentQuery &query, const DocumentListKey &after, int limit, int skip) {
                 return DocumentListPages(*m_vault).page(m_tenant, query, after, limit, skip);
             },
             [this](const DocumentQuery &query, const DocumentListKey &before) {
                 return DocumentListPages(*m_vault).count(m_tenant, query, before);
             }});
    }
    m_indexTimer = new QTimer(this);
    m_indexTimer->setInterval(0);
    connect(m_indexTimer, &QTimer::timeout, this, &DocumentsPage::indexStep);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 22, 28, 22);
    root->setSpacing(14);
    m_root = root;
    buildHeader(root);
    m_segments = new SegmentedBar(this);
    m_segments->setObjectName(QStringLiteral("DocumentSegments"));
    for (const DocumentSegment &s : documentSegments())
        m_segments->addSegment(QString::fromUtf8(s.label), s.glyph, QColor(s.accent));
    connect(m_segments, &SegmentedBar::currentChanged, this, &DocumentsPage::onSegmentChanged);
    root->addWidget(m_segments);
    buildKpis(root);
    buildArchiveCard(root);
    new ResizeWatch(this, [this] { fitToRoom(); });
    if (m_vault) {
        connect(m_vault, &VaultDatabase::dataChanged, this, &DocumentsPage::onDataChanged);
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &DocumentsPage::refresh);
    }
    // The data is read when the page is first shown, as after a change
    // while it was hidden: a window builds every page at start.
    m_stale = true;
}

// The rest of the archive and the search texts, read on a worker thread
// through a read connection of its own (one read transaction: one moment of
// the file), so neither the vault's lock nor the GUI thread waits on the
// opening of 200,000 sealed rows. The worker only fills the queue below,
// under `lock`; the GUI thread alone takes from it and touches the model.
// Documents written after the reading began reach the page through refresh(),
// and any row the reading missed through the last, GUI-side steps.
struct DocumentsPage::ArchiveReading {
    struct Batch {
        std::vector<DocumentsModel::Row> older; // rows not listed yet, newest first (plain columns)
        DocumentTextIndex::Part texts;          // the search texts of these rows, or of rows listed by now
    };
    std::mutex lock;
    std::deque<Batch> batches;
    bool done = false;
    bool ok = false; // the connection opened and was read to the end
    std::atomic_bool stop{false};
    std::thread thread;
    // GUI thread only: documents whose texts the page read again after the
    // reading began; the worker's older copy of them is passed over.
    QSet<QString> readSince;
    // GUI thread only: the batch being filed, and how many of its rows are.
    std::vector<DocumentsModel::Row> rows;
    std::size_t filed = 0;
    DocumentTextIndex::Part texts;

    ~ArchiveReading()
    {
        stop = true;
        if (thread.joinable()) thread.join();
    }
};

DocumentsPage::~DocumentsPage()
{
    m_reading.reset();
}

void DocumentsPage::startReading(bool wholeArchive)
{
    m_reading.reset();
    auto reading = std::make_unique<ArchiveReading>();
    ArchiveReading *r = reading.get();
    VaultDatabase *vault = m_vault;
    const QString tenant = m_tenant;
    const QString until = m_model->oldestCreated();
    const QStringList listed = m_model->idsWithoutTexts(m_model->entryCount());
    r->thread = std::thread([r, vault, tenant, until, wholeArchive, listed] {
        const auto goOn = [r] { return !r->stop.load(std::memory_order_relaxed); };
        const auto handOver = [r, goOn](ArchiveReading::Batch &&batch) {
            {
                std::lock_guard hold(r->lock);
                r->batches.push_back(std::move(batch));
            }
            // A few batches ahead of the table at most: what waits here is
            // held twice over (as read and, once filed, in the table).
            for (;;) {
                {
                    std::lock_guard hold(r->lock);
                    if (r->batches.size() < kBatchesAhead || !goOn()) return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(kReadingPollMs));
            }
        };
        bool began = false;
        {
            // Closed before the reading is reported done: the GUI thread that
            // then joins this one never waits on the connection's teardown.
            ReadConnection reader(*vault);
            // Through SQLite's own small page cache rather than a map of the
            // file: the reading opens every document once, and the pages of
            // a map it touched would stay counted as the program's memory.
            if (reader.isOpen()) execSql(reader.handle(), "PRAGMA mmap_size = 0;");
            began = reader.isOpen() && reader.begin();
            if (began) {
                // Every read of the vault on this thread goes to `reader`.
                ReadConnection::OnThisThread readingThere(reader);
                for (qsizetype at = 0; at < listed.size() && goOn(); at += kHandOverRows)
                    handOver({{}, DocumentTextIndex::build(vault->archiveTexts(tenant, listed.mid(at, kHandOverRows)))});
                // Older pages from where the list ends; the documents of a page's
                // last moment come again at the head of the next and are passed over.
                QString from = until;
                while (wholeArchive && goOn()) {
                    std::vector<DocumentArchiveEntry> page =
                        vault->archiveEntries(tenant, QString(), kHandOverRows, from);
                    const bool last = int(page.size()) < kHandOverRows || page.back().created_at == from;
                    if (!page.empty()) from = page.back().created_at;
                    QStringList ids;
                    ids.reserve(qsizetype(page.size()));
                    for (const DocumentArchiveEntry &e : page)
                        ids << e.id;
                    // The rows and the search texts are built here: the GUI thread
                    // only files them. The rows keep no sealed text.
                    DocumentTextIndex::Part texts = DocumentTextIndex::build(vault->archiveTexts(tenant, ids));
                    handOver({DocumentsModel::buildRows(std::move(page)), std::move(texts)});
                    if (last) break;
                }
            }
        }
        std::lock_guard hold(r->lock);
        r->ok = began && goOn();
        r->done = true;
    });
    m_reading = std::move(reading);
    m_indexTimer->setInterval(kReadingPollMs);
    m_indexTimer->start();
}

bool DocumentsPage::takeFromReading()
{
    ArchiveReading *r = m_reading.get();
    bool done = false, ok = false;
    {
        std::lock_guard hold(r->lock);
        if (r->rows.empty() && r->texts.ids.empty() && !r->batches.empty()) {
            ArchiveReading::Batch batch = std::move(r->batches.front());
            r->batches.pop_front();
            r->rows = std::move(batch.older);
            r->filed = 0;
            r->texts = std::move(batch.texts);
        }
        done = r->done && r->batches.empty();
        ok = r->ok;
    }
    // One turn files a share of a batch: its rows a few hundred at a time,
    // then its search texts, so that the window answers between them.
    if (r->filed < r->rows.size()) {
        const std::size_t end = std::min(r->rows.size(), r->filed + kRowsPerTurn);
        std::vector<DocumentsModel::Row> share(std::make_move_iterator(r->rows.begin() + std::ptrdiff_t(r->filed)),
                                               std::make_move_iterator(r->rows.begin() + std::ptrdiff_t(end)));
        r->filed = end;
        if (r->filed == r->rows.size()) {
            r->rows.clear();
            r->filed = 0;
        }
        // A document read again since the reading began is listed already:
        // the worker's older copy is passed over there.
        m_model->appendRows(std::move(share));
        m_tableStack->refreshEmptyState();
        return true;
    }
    if (!r->texts.ids.empty()) {
        DocumentTextIndex::Part texts = std::move(r->texts);
        r->texts = {};
        // A document read again since the reading began keeps what it says now.
        if (r->readSince.isEmpty())
            m_model->addSearchTexts(std::move(texts));
        else
            m_model->addSearchTexts(std::move(texts), [r](const QString &id) { return r->readSince.contains(id); });
        return true;
    }
    if (done) {
        m_reading.reset();
        // Every document was decrypted once on the reading's worker, and its
        // batches were freed here as they were filed: what that freed stays
        // in the two threads' heaps, counted as the program's for good (the
        // worker's after it has ended), unless handed back. Here rather than
        // on the worker, which ends before the last batches are filed.
        handBackFreeHeap();
        m_indexTimer->setInterval(0);
        // What is left runs in idle steps here: all of it when the worker
        // could not read (the rows it handed over are kept), else only the
        // rows written while it read.
        if (ok) m_wholeArchivePending = false;
        m_indexOffset = ok ? -1 : 0;
        if (!m_wholeArchivePending && m_model->textsComplete()) m_indexTimer->stop();
    }
    return done;
}

void DocumentsPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

FlowQuestions &DocumentsPage::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

void DocumentsPage::buildHeader(QVBoxLayout *root)
{
    QWidget *header = createPageHeader(
        QStringLiteral("Documents & LPOs Center"),
        QStringLiteral("Generate, search & reprint Invoices, Receipts, LPOs (Local Purchase Orders), Quotations, "
                       "Delivery Notes, Trial Balance & Balance Sheet"),
        0xF571, QStringLiteral("#4F46E5"), this, nullptr);
    root->addWidget(header);
    // The new-document buttons under the title, at the right: beside it
    // their captions would not fit.
    FlowLayout *actions = addHeaderActionRow(root, this);
    m_recurringButton = headerButton(
        QStringLiteral("  Recurring"), 0xF021, QColor("#7C3AED"), 13,
        QStringLiteral("Manage automated Recurring Retainer Invoices (Weekly, Monthly, Quarterly, Annual)"), this);
    connect(m_recurringButton, &QPushButton::clicked, this, &DocumentsPage::openRecurringInvoicesDialog);
    m_rfqButton = headerButton(QStringLiteral("  Supplier RFQ && Bids"), 0xF24E, QColor("#0284C7"), 13,
                               QStringLiteral("Request-for-Quotation & Multi-Vendor Bid Comparison Matrix (RFQ-XXXX) "
                                              "with 1-Click Winning LPO Generation"),
                               this);
    connect(m_rfqButton, &QPushButton::clicked, this, &DocumentsPage::openSupplierRfqMatrixDialog);
    m_projectsButton = headerButton(QStringLiteral("  Projects && Retention"), 0xF1AD, QColor("#7C3AED"), 13,
                                    QString::fromUtf8("Multi-Milestone Project Progress Billing (IPC Invoices), "
                                                      "5%–10% Retention Ledger & Release Certificates (PRJ-XXXX)"),
                                    this);
    connect(m_projectsButton, &QPushButton::clicked, this, &DocumentsPage::openProjectContractsDialog);
    m_newLpoButton =
        headerButton(QStringLiteral("  + New LPO"), 0xF0D1, QColor("#D97706"), 14,
                     QStringLiteral("Generate an official Local Purchase Order (LPO) for a supplier/vendor"), this);
    connect(m_newLpoButton, &QPushButton::clicked, this,
            [this] { openNewDocumentDialog(QStringLiteral("purchase_order")); });
    m_statementButton = headerButton(
        QStringLiteral("  + Trial Balance / Balance Sheet"), 0xF24E, QColor("#059669"), 14,
        QStringLiteral("Generate, verify & archive an official Trial Balance, Balance Sheet, or P&L Statement"), this);
    connect(m_statementButton, &QPushButton::clicked, this, &DocumentsPage::openGenerateStatementDialog);
    m_newButton = headerButton(QStringLiteral("  + New Invoice / Document"), 0xF067, Qt::white, 14, QString(), this);
    m_newButton->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(m_newButton, &QPushButton::clicked, this, [this] { openNewDocumentDialog(QString()); });
    for (QPushButton *b : {m_recurringButton, m_newLpoButton, m_statementButton, m_newButton})
        actions->addWidget(b);
}

void DocumentsPage::buildKpis(QVBoxLayout *root)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    m_paidCard = createKpiCard(QStringLiteral("PAID & RECEIPTS"), QStringLiteral("Settled revenue collected"),
                               0xF058, QStringLiteral("#10B981"), &m_paidLabel, this, [this] { openPaidBreakdown(); });
    auto *open = createKpiCard(QStringLiteral("OPEN INVOICES"), QStringLiteral("Unpaid & partial invoices"), 0xF017,
                               QStringLiteral("#F59E0B"), &m_openLabel, this, [this] {
                                   m_segments->setCurrentIndex(1);
                                   applyFilter(QStringLiteral("invoice"), QStringLiteral("unpaid"));
                               });
    auto *lpo = createKpiCard(QStringLiteral("LPOs & QUOTES"), QStringLiteral("Active LPOs & client quotes"), 0xF0D1,
                              QStringLiteral("#D97706"), &m_lpoLabel, this, [this] {
                                  m_segments->setCurrentIndex(3);
                                  refresh();
                              });
    auto *count = createKpiCard(QStringLiteral("ARCHIVED DOCS"), QStringLiteral("Searchable reprint history"), 0xF571,
                                QStringLiteral("#4F46E5"), &m_countLabel, this, [this] {
                                    m_segments->setCurrentIndex(0);
                                    applyFilter(QString(), QString());
                                    showToast(this, QStringLiteral("Showing all documents"),
                                              QStringLiteral("Displaying full searchable archive."), false);
                                });
    m_paidCard->setObjectName(QStringLiteral("PaidCard"));
    open->setObjectName(QStringLiteral("OpenInvoicesCard"));
    lpo->setObjectName(QStringLiteral("LpoQuotesCard"));
    count->setObjectName(QStringLiteral("ArchivedDocsCard"));
    m_kpiCards = {m_paidCard, open, lpo, count};
    for (QWidget *card : std::as_const(m_kpiCards))
        row->addWidget(card, 1);
    root->addLayout(row);
}

void DocumentsPage::fitToRoom()
{
    const bool compact = height() < kCompactBelowHeight || width() < kCompactBelowWidth;
    if (compact == m_compact) return;
    m_compact = compact;
    // On a laptop the archive takes the width the margins kept: its row
    // buttons stay in view beside the columns.
    m_root->setContentsMargins(compact ? QMargins(12, 12, 12, 12) : QMargins(28, 22, 28, 22));
    m_root->setSpacing(compact ? 10 : 14);
    m_archiveLayout->setContentsMargins(compact ? QMargins(12, 10, 12, 10) : QMargins(20, 16, 20, 16));
    m_archiveLayout->setSpacing(compact ? 8 : 12);
    for (KpiCardFrame *card : std::as_const(m_kpiCards))
        card->setCompact(compact);
}

void DocumentsPage::buildArchiveCard(QVBoxLayout *root)
{
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(12);
    m_archiveLayout = layout;

    auto *filters = new QHBoxLayout;
    filters->setSpacing(10);
    m_searchEdit = new QLineEdit(card);
    m_searchEdit->setObjectName(QStringLiteral("DocumentSearch"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Search past documents by number (INV, LPO, QUO, TB, BS), "
                                                    "customer, supplier, notes, or amount..."));
    m_searchEdit->setClearButtonEnabled(true);
    addLineEditGlyph(m_searchEdit, 0xF002, QColor("#64748B"));
    // Room for a number or a name as it is typed, however narrow the page.
    m_searchEdit->setMinimumWidth(140);
    filters->addWidget(m_searchEdit, 1);
    m_indexingLabel = new QLabel(QStringLiteral("indexing…"), card);
    m_indexingLabel->setObjectName(QStringLiteral("Caption"));
    m_indexingLabel->setToolTip(
        QStringLiteral("Customer, supplier and notes are being made searchable; numbers and amounts already are."));
    m_indexingLabel->hide();
    filters->addWidget(m_indexingLabel);
    m_kindFilter = new QComboBox(card);
    m_kindFilter->setObjectName(QStringLiteral("KindFilter"));
    m_kindFilter->setMinimumWidth(195);
    m_kindFilter->addItem(QStringLiteral("All Submenu Types"), QString());
    for (const DocumentKindEntry &k : documentKinds())
        m_kindFilter->addItem(QString::fromUtf8(k.filterLabel), QString::fromLatin1(k.key));
    filters->addWidget(m_kindFilter);
    m_statusFilter = new QComboBox(card);
    m_statusFilter->setObjectName(QStringLiteral("StatusFilter"));
    m_statusFilter->setMinimumWidth(175);
    m_statusFilter->addItem(QStringLiteral("All Statuses"), QString());
    m_statusFilter->addItem(QStringLiteral("Paid / Finalized"), QStringLiteral("paid"));
    m_statusFilter->addItem(QStringLiteral("Open / Sent / Pending"), QStringLiteral("unpaid"));
    filters->addWidget(m_statusFilter);
    // The archive's two desks sit with its filters; the filters give way to
    // their least widths, and on a narrow page the desks continue on a line
    // of their own under them, each with its whole caption.
    // Each shows its "All …" choice whole in the font it is drawn in; longer
    // choices may be elided.
    for (QComboBox *filter : {m_kindFilter, m_statusFilter}) {
        filter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        filter->setMinimumWidth(std::max(
            filter->minimumWidth(),
            comboWidthForTextWidth(filter, QFontMetrics(filter->font()).horizontalAdvance(filter->itemText(0)))));
    }
    auto *desks = new FlowLayout(nullptr, 10, 8);
    desks->setRightAligned(true);
    desks->addWidget(m_rfqButton);
    desks->addWidget(m_projectsButton);
    filters->addLayout(desks);
    layout->addLayout(filters);
    // A filter without a search text reads the first screen it takes; a
    // search filters the rows the model holds and never reads the vault.
    connect(m_searchEdit, &QLineEdit::textChanged, this, &DocumentsPage::applyFilters);
    connect(m_kindFilter, &QComboBox::currentIndexChanged, this, &DocumentsPage::applyFilters);
    connect(m_statusFilter, &QComboBox::currentIndexChanged, this, &DocumentsPage::applyFilters);

    m_table = new QTableView(card);
    m_table->setObjectName(QStringLiteral("DocumentsTable"));
    m_table->setModel(m_model);
    styleDataTable(m_table, kRowHeight);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->viewport()->setCursor(Qt::PointingHandCursor);
    QHeaderView *header = m_table->horizontalHeader();
    header->setMinimumSectionSize(50);
    header->setSectionResizeMode(DocumentsModel::PartyColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(DocumentsModel::ActionsColumn, QHeaderView::Fixed);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    auto *pills = new DocumentPillDelegate(m_table);
    m_table->setItemDelegateForColumn(DocumentsModel::TypeColumn, pills);
    m_table->setItemDelegateForColumn(DocumentsModel::StatusColumn, pills);
    m_actions = new DocumentActionsDelegate(m_table);
    m_table->setItemDelegateForColumn(DocumentsModel::ActionsColumn, m_actions);
    header->resizeSection(DocumentsModel::ActionsColumn, m_actions->widestRow());
    m_table->setItemDelegateForColumn(DocumentsModel::PartyColumn, new DocumentPartyDelegate(m_table));
    m_table->setItemDelegateForColumn(DocumentsModel::AmountColumn, new DocumentAmountDelegate(m_table));
    // Set widths (sizing to contents would measure every row of the archive)
    // that give way on a laptop down to what a whole document number and a
    // party with its date need; narrower still, the table scrolls sideways.
    // Measured in the window's table face: its style sheet sets 13 px, which
    // the page does not have yet while it is built.
    m_table->ensurePolished();
    QFont tableFont = m_table->font();
    if (QFontInfo(tableFont).pixelSize() < 13) tableFont.setPixelSize(13);
    QFont numberFont = tableFont;
    numberFont.setWeight(QFont::Bold);
    // Besides the text, a cell takes the style sheet's padding (14 px each
    // side), the style's margins (4 px each side) and a few pixels to spare.
    constexpr int kCellRoom = 40;
    const int wholeNumber =
        QFontMetrics(numberFont).horizontalAdvance(QStringLiteral("PROF-202612-00000")) + kCellRoom;
    // The party gives way to its date first, down to its first dozen letters.
    const int partyAndDate =
        QFontMetrics(tableFont).horizontalAdvance(QStringLiteral("Walk-in Custom…  ·  28 Dec, 18:45")) +
        kCellRoom;
    // A part-paid amount reads on two lines, its balance under its total
    // (the laptop's room holds a balance of five figures).
    const int partAmount =
        std::max(150, QFontMetrics(numberFont).horizontalAdvance(QStringLiteral("(Bal: 99,999.00)")) + kCellRoom);
    // On a laptop the row buttons and the amounts stay in view: the kind of
    // a document gives way first, since its number's prefix and the tab it
    // is listed under tell it too.
    std::vector<ColumnShare> widths = {
        {DocumentsModel::ReferenceColumn, std::max(170, wholeNumber), wholeNumber},
        {DocumentsModel::TypeColumn, 130, 110, true},
        {DocumentsModel::StatusColumn, 170, 130},
        {DocumentsModel::AmountColumn, 230, partAmount}};
    for (const ColumnShare &share : widths) header->setSectionResizeMode(share.column, QHeaderView::Interactive);
    shareColumnWidths(m_table, std::move(widths), DocumentsModel::PartyColumn, partyAndDate);
    connect(m_actions, &DocumentActionsDelegate::clicked, this,
            [this](const QModelIndex &index, int action) { onRowAction(index.row(), action); });
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });

    auto *empty = new EmptyStateWidget(
        0xF571, QStringLiteral("#6366F1"), QStringLiteral("No matching documents in this submenu yet"),
        QStringLiteral("Create an Invoice, LPO (Local Purchase Order), Quotation, Delivery Note, or archive a Trial "
                       "Balance / Balance Sheet snapshot."),
        QStringLiteral("Create Document / LPO"), card);
    connect(empty, &EmptyStateWidget::actionClicked, this, [this] { openNewDocumentDialog(QString()); });
    m_tableStack = new TableViewStack(m_table, empty, card);
    layout->addWidget(m_tableStack, 1);
    root->addWidget(card, 1);
}

int DocumentsPage::level(const char *key) const
{
    if (!m_vault) return AccessLevel::Locked;
    return permissionLevel(m_vault->currentPermissions(), QString::fromLatin1(key));
}

bool DocumentsPage::canSeeStatements() const
{
    // The statements are the business's books: the same right as the reports.
    return level("reports.financial") >= AccessLevel::ViewOnly;
}

bool DocumentsPage::seesKpis() const
{
    return level("dashboard.kpis") >= AccessLevel::ViewOnly || level("analytics.revenue") >= AccessLevel::ViewOnly ||
           canSeeStatements();
}

bool DocumentsPage::mayOpen(void (DocumentsPage::*builder)()) const
{
    if (!m_vault) return false;
    // A new statement snapshot is written to the archive: Full Access to
    // invoices, and the right to see the books.
    if (builder == &DocumentsPage::openGenerateStatementDialog)
        return level("documents.invoices") == AccessLevel::FullAccess && canSeeStatements();
    return level("documents") >= AccessLevel::ViewOnly;
}

void DocumentsPage::openPaidBreakdown()
{
    if (!m_vault || !seesKpis()) return;
    KpiDetailDialog dialog(kpi_kind::kPaidSales, m_vault, this);
    connect(&dialog, &KpiDetailDialog::navigateRequested, this, &DocumentsPage::showSettledFromKpi);
    questions().runDialog(&dialog);
}

QString DocumentsPage::tenantId() const
{
    return m_vault ? m_vault->currentTenantId() : QString();
}

QString DocumentsPage::baseCurrency() const
{
    if (!m_vault) return QStringLiteral("KES");
    const QString currency = m_vault->loadTenantProfile().base_currency.trimmed();
    return currency.isEmpty() ? QStringLiteral("KES") : currency;
}

bool DocumentsPage::storedDocument(const QString &id, FinancialDocument *out) const
{
    return m_vault && !id.isEmpty() && m_vault->findDocument(tenantId(), id, out);
}

void DocumentsPage::applyPermissions()
{
    const PermissionMap map = m_vault->currentPermissions();
    const int invoices = permissionLevel(map, QStringLiteral("documents.invoices"));
    const int payments = permissionLevel(map, QStringLiteral("documents.payments"));
    const bool statements = permissionLevel(map, QStringLiteral("reports.financial")) >= AccessLevel::ViewOnly;
    m_paidCard->setVisible(seesKpis());
    const bool full = invoices == AccessLevel::FullAccess;
    // The header's buttons write documents or schedules: Full Access only. The
    // archive's two desks stay; each checks the rights itself and opens
    // view-only below Full Access.
    for (QPushButton *b : {m_recurringButton, m_newLpoButton, m_newButton}) {
        b->setVisible(full);
        b->setEnabled(full);
    }
    const bool generates = mayOpen(&DocumentsPage::openGenerateStatementDialog);
    m_statementButton->setVisible(generates);
    m_statementButton->setEnabled(generates);
    m_segments->setSegmentVisible(kStatementsSegment, statements);
    if (!statements && m_segments->currentIndex() == kStatementsSegment) m_segments->setCurrentIndex(0);
    m_model->setRights(invoices, payments, statements);
    refreshMessaging();
}

void DocumentsPage::onDataChanged()
{
    // A hidden page only notes the change; it catches up when shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    refresh();
}

void DocumentsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale) refresh();
}

void DocumentsPage::reloadEntries()
{
    // The newest rows first, so the page shows at once; every other document,
    // and the search texts of all, are read on a worker meanwhile.
    std::vector<DocumentArchiveEntry> newest = m_vault->archiveEntries(m_tenant, QString(), kFirstRows);
    m_wholeArchivePending = int(newest.size()) >= kFirstRows;
    m_model->setEntries(std::move(newest));
    // Room for the whole archive at once: a batch never moves what came before.
    if (m_wholeArchivePending) m_model->reserve(m_vault->archiveFigures(m_tenant).count);
    m_indexOffset = 0;
    m_reading.reset();
    m_indexTimer->setInterval(0);
    if (m_wholeArchivePending || !m_model->textsComplete()) startReading(m_wholeArchivePending);
}

void DocumentsPage::indexStep()
{
    if (!m_vault || !m_vault->isOpen()) {
        m_reading.reset();
        m_indexTimer->stop();
        return;
    }
    if (m_reading) {
        takeFromReading();
        m_indexingLabel->setVisible(m_indexTimer->isActive());
        return;
    }
    if (m_wholeArchivePending) {
        // Older pages from where the list ends; the documents of its last
        // moment come again and are passed over.
        const std::vector<DocumentArchiveEntry> older =
            m_vault->archiveEntries(m_tenant, QString(), kArchivePage, m_model->oldestCreated());
        const int added = m_model->appendOlder(older);
        if (int(older.size()) < kArchivePage || added == 0) m_wholeArchivePending = false;
        m_tableStack->refreshEmptyState();
        m_indexingLabel->setVisible(true);
        return;
    }
    if (m_indexOffset >= 0) {
        const std::vector<DocumentArchiveText> texts = m_vault->archiveTexts(m_tenant, m_indexOffset, kIndexChunk);
        m_model->setTexts(texts);
        m_indexOffset = int(texts.size()) < kIndexChunk ? -1 : m_indexOffset + kIndexChunk;
    } else {
        // What the pages missed (documents written while they were read).
        const QStringList ids = m_model->idsWithoutTexts(kIndexChunk);
        const std::vector<DocumentArchiveText> texts =
            ids.isEmpty() ? std::vector<DocumentArchiveText>{} : m_vault->archiveTexts(m_tenant, ids);
        m_model->setTexts(texts);
        // None found: those rows' documents are gone, and the next reload drops them.
        if (texts.empty()) m_indexTimer->stop();
    }
    if (m_model->textsComplete()) m_indexTimer->stop();
    m_indexingLabel->setVisible(m_indexTimer->isActive());
}

bool DocumentsPage::searchIndexed() const
{
    return !m_wholeArchivePending && m_model->textsComplete();
}

void DocumentsPage::finishIndexing()
{
    while (m_indexTimer->isActive()) {
        if (!m_reading) {
            indexStep();
        } else if (!takeFromReading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    m_indexingLabel->setVisible(false);
}

void DocumentsPage::refresh()
{
    if (!m_vault || !m_vault->isOpen()) return;
    m_stale = false;
    applyPermissions();
    const QString tenant = tenantId();
    if (tenant != m_tenant) {
        m_tenant = tenant;
        m_loaded = false;
    }

    const DocumentArchiveStamp stamp = m_vault->documentsStamp();
    if (!m_loaded) {
        m_model->setEntries({});
        reloadEntries();
        m_loaded = true;
    } else if (!(stamp == m_lastStamp)) {
        if (stamp.nothingDeletedSince(m_lastStamp)) {
            // Only what moved: documents written since the newest update seen.
            const std::vector<DocumentArchiveEntry> changed =
                m_vault->archiveEntries(m_tenant, m_model->newestUpdate());
            // Scrolled down the archive, the rows in view stay where they
            // are when documents come above them; at the top, a new sale
            // shows at once.
            QScrollBar *scroll = m_table->verticalScrollBar();
            const int scrolled = scroll->value();
            const int topRow = scrolled > 0 ? m_table->rowAt(0) : -1;
            const QString topId = topRow >= 0 ? m_model->index(topRow, 0).data(DocumentsModel::DocumentIdRole).toString()
                                              : QString();
            const int topY = topRow >= 0 ? m_table->rowViewportPosition(topRow) : 0;
            m_model->updateEntries(changed);
            const int nowTop = topId.isEmpty() ? -1 : m_model->rowOfId(topId);
            if (nowTop >= 0 && nowTop != topRow) {
                m_table->doItemsLayout();
                scroll->setValue(m_table->verticalHeader()->sectionPosition(nowTop) - topY);
            }
            QStringList ids;
            for (const DocumentArchiveEntry &e : changed)
                ids << e.id;
            if (m_reading)
                for (const QString &id : std::as_const(ids))
                    m_reading->readSince.insert(id);
            if (!ids.isEmpty()) m_model->setTexts(m_vault->archiveTexts(m_tenant, ids));
        } else {
            reloadEntries();
        }
    }
    m_lastStamp = stamp;
    m_indexingLabel->setVisible(m_indexTimer->isActive());

    const DocumentArchiveFigures figures = m_vault->archiveFigures(m_tenant);
    const QString currency = baseCurrency() + QLatin1Char(' ');
    m_paidLabel->setText(currency + DocumentsModel::money(figures.paidTotal));
    m_openLabel->setText(currency + DocumentsModel::money(figures.openTotal));
    m_lpoLabel->setText(currency + DocumentsModel::money(figures.lpoQuoteTotal));
    m_countLabel->setText(QString::number(figures.count));
    applyFilters();
}

void DocumentsPage::applyFilters()
{
    const int segment = m_segments->currentIndex();
    const auto &segments = documentSegments();
    const QStringList kinds = segment >= 0 && segment < int(segments.size()) ? segments[std::size_t(segment)].kinds
                                                                             : QStringList();
    m_model->setFilter(m_kindFilter->currentData().toString(), kinds, m_statusFilter->currentData().toString(),
                       m_searchEdit->text());
    m_tableStack->refreshEmptyState();
}

void DocumentsPage::onSegmentChanged(int index)
{
    {
        const QSignalBlocker block(m_kindFilter);
        m_kindFilter->setCurrentIndex(0);
    }
    const auto &segments = documentSegments();
    m_newButton->setText(QString::fromUtf8(index >= 0 && index < int(segments.size())
                                               ? segments[std::size_t(index)].newLabel
                                               : segments.front().newLabel));
    refresh();
}

void DocumentsPage::applyFilter(const QString &kind, const QString &status)
{
    {
        const QSignalBlocker a(m_searchEdit);
        const QSignalBlocker b(m_kindFilter);
        const QSignalBlocker c(m_statusFilter);
        m_searchEdit->clear();
        const int k = m_kindFilter->findData(kind, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (k >= 0) m_kindFilter->setCurrentIndex(k);
        const int s = m_statusFilter->findData(status, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (s >= 0) m_statusFilter->setCurrentIndex(s);
    }
    refresh();
}

void DocumentsPage::showSettledFromKpi(const QString &pageKey)
{
    // Every breakdown of this page lands on the same view: all types, paid
    // and finalised, no search left over from before.
    Q_UNUSED(pageKey);
    applyFilter(QString(), QStringLiteral("paid"));
}

void DocumentsPage::openRow(int row)
{
    const DocumentArchiveEntry *entry = m_model->entryAt(row);
    if (!entry) return;
    FinancialDocument doc;
    if (!storedDocument(entry->id, &doc)) return;
    // A statement opens its viewer; any other document its preview as it prints.
    if (doc.doc_type == QLatin1String("financial_statement")) {
        if (canSeeStatements()) openStatementViewer(doc);
        return;
    }
    if (level("documents.invoices") >= AccessLevel::ViewOnly) openDocumentPreviewDialog(this, m_vault, doc);
}

void DocumentsPage::onRowAction(int row, int action)
{
    const DocumentArchiveEntry *entry = m_model->entryAt(row);
    if (!entry) return;
    // The document as stored now; the dialogs outlive refreshes that replace the rows.
    FinancialDocument doc;
    if (!storedDocument(entry->id, &doc)) return;
    switch (action) {
    case DocumentsModel::ViewStatementAction:
        openStatementViewer(doc);
        break;
    case DocumentsModel::StatementPdfAction:
    case DocumentsModel::PdfAction:
        saveDocumentAsPdf(doc);
        break;
    case DocumentsModel::StatementPrintAction:
    case DocumentsModel::PrintAction:
        printDocument(doc);
        break;
    case DocumentsModel::ReceiveGoodsAction:
        openReceiveGoodsDialog(doc);
        break;
    case DocumentsModel::ToBillAction:
        convertLpoToBill(doc);
        break;
    case DocumentsModel::ToInvoiceAction:
        convertQuoteToInvoice(doc);
        break;
    case DocumentsModel::PayAction:
        openReceivePaymentDialog(doc);
        break;
    case DocumentsModel::MpesaAction:
        promptMpesaForDocument(doc);
        break;
    case DocumentsModel::SendAction:
        openSendMenu(doc, row);
        break;
    case DocumentsModel::SignAction:
        signDocWithFiscal(doc);
        break;
    default:
        break;
    }
}

} // namespace solvanta
