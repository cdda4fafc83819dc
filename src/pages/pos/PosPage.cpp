#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "pages/pos/CatalogueDelegates.h"
#include "pages/pos/CatalogueModel.h"
#include "pages/pos/EllipsisLabel.h"
#include "services/hardware/HardwareManager.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleValidator>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// A cart change is written this long after the last one, so a run of scans
// or keystrokes costs one write.
constexpr int kDraftDelayMs = 400;

// The cart shows at least this many lines whatever the screen, each tall
// enough for a name on two lines; where the card has the height, it keeps up
// to kFullCartLines before the customer and cash details get more than their
// strip. The tenders, the totals and Complete Sale always have theirs.
constexpr int kMinimumCartLines = 3;
constexpr int kFullCartLines = 5;
constexpr int kCartRowHeight = 40;
constexpr int kCartHeaderHeight = 32;
// The cart's least width, whatever it holds.
constexpr int kCartLeastWidth = 480;
// What the customer and payment panel keeps, at the least, when it scrolls.
constexpr int kMinimumDetailsHeight = 44;
// The cart's least lines when the customer and payment details need the room.
constexpr int kFewestCartLines = 2;

// A scroll area as tall as what it holds while there is room, which gives up
// height when there is not, and follows its contents as panels in it show
// and hide. `keptHeight` is what it holds above its last part (the cash
// strip): the customer, what they owe, the sales rep, the voucher, the
// M-Pesa prompt.
class ContentSizedScroll : public QScrollArea {
public:
    explicit ContentSizedScroll(QWidget *parent) : QScrollArea(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    void setLastPart(QWidget *part) { m_lastPart = part; }
    int keptHeight() const
    {
        const QWidget *content = widget();
        if (!content) return kMinimumDetailsHeight;
        int kept = content->sizeHint().height();
        if (m_lastPart && m_lastPart->isVisibleTo(content) && content->layout())
            kept -= m_lastPart->sizeHint().height() + content->layout()->spacing();
        return std::max(kept, kMinimumDetailsHeight);
    }
    // The most of `height` that its first whole rows fill, at least the strip.
    int wholeRowsWithin(int height) const
    {
        const QWidget *content = widget();
        if (!content || !content->layout()) return kMinimumDetailsHeight;
        QLayout *rows = content->layout();
        int filled = 0;
        int used = 0;
        for (int i = 0; i < rows->count(); ++i) {
            QLayoutItem *row = rows->itemAt(i);
            if (row->isEmpty()) continue;
            const int next = used + (used > 0 ? rows->spacing() : 0) + row->sizeHint().height();
            if (next > height) break;
            used = filled = next;
        }
        return std::max(filled, kMinimumDetailsHeight);
    }
    QSize sizeHint() const override
    {
        const QWidget *content = widget();
        if (!content) return QScrollArea::sizeHint();
        return {content->minimumSizeHint().width(), content->sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        const QWidget *content = widget();
        if (!content) return QScrollArea::minimumSizeHint();
        const int width = content->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width();
        return {width, std::min(content->sizeHint().height(), kMinimumDetailsHeight)};
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> m_lastPart;
};

// Shares the sale card's height between the cart and the customer and
// payment details, whenever the card is resized or what it shows changes,
// once the tenders, totals and Complete (which never give way) have theirs.
// In turn, as far as the card allows: the details whole beside three cart
// lines (up to five with what is left); the details' kept part (everything
// but the cash strip) beside three lines, then beside two; beside two lines,
// as many of the details' first rows as fit whole. A cart that took the details' room left them
// a strip that hid the sales rep, the voucher and the M-Pesa prompt. The cart
// asks for no more than its least (it takes what is left over), so a strip
// that shows above it takes its room from the cart's, never from the tenders.
class CartLinesFit : public QObject {
public:
    CartLinesFit(QWidget *card, QWidget *cart, ContentSizedScroll *details)
        : QObject(card), m_card(card), m_cart(cart), m_details(details)
    {
        cart->setSizePolicy(cart->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        card->installEventFilter(this);
        details->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((watched == m_card || watched == m_details) &&
            (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) && !m_pending) {
            m_pending = true;
            QTimer::singleShot(0, this, [this]() {
                m_pending = false;
                fit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static int cartHeight(int lines) { return kCartHeaderHeight + lines * kCartRowHeight + 4; }

    void fit()
    {
        if (!m_card->layout()) return;
        // What the cart and the details share: the card less the least of all
        // else in it (the layout counts a widget at the least height set on
        // it, else at the least it asks for).
        const auto least = [](const QWidget *w) {
            return w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
        };
        const int room =
            m_card->height() - (m_card->layout()->minimumSize().height() - least(m_cart) - least(m_details));
        const int whole = m_details->sizeHint().height();
        const int kept = std::min(m_details->keptHeight(), whole);
        int lines = kFewestCartLines;
        int details = m_details->wholeRowsWithin(room - cartHeight(lines));
        if (room >= whole + cartHeight(kMinimumCartLines)) {
            lines = std::clamp((room - whole - cartHeight(0)) / kCartRowHeight, kMinimumCartLines,
                               kFullCartLines);
            details = kMinimumDetailsHeight; // it has its whole height
        } else if (room >= kept + cartHeight(kMinimumCartLines)) {
            lines = kMinimumCartLines;
            details = kept;
        } else if (room >= kept + cartHeight(kFewestCartLines)) {
            details = kept;
        }
        if (m_cart->minimumHeight() != cartHeight(lines)) m_cart->setMinimumHeight(cartHeight(lines));
        if (m_details->minimumHeight() != details) m_details->setMinimumHeight(details);
        // Details that cannot show whole stop at their kept part (the cash
        // strip then lies wholly under it, to scroll to): the rest of the
        // room is the cart's, not a half-shown strip.
        const int most = details > kMinimumDetailsHeight ? details : QWIDGETSIZE_MAX;
        if (m_details->maximumHeight() != most) m_details->setMaximumHeight(most);
    }

    QWidget *m_card;
    QWidget *m_cart;
    ContentSizedScroll *m_details;
    bool m_pending = false;
};

QLabel *label(const QString &text, const QString &objectName, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    return l;
}

QLabel *styledLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(style);
    return l;
}

QWidget *totalsRow(QWidget *parent, QLabel *title, QLabel *value, const QMargins &margins = QMargins())
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(margins);
    layout->addWidget(title);
    layout->addStretch(1);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return row;
}

} // namespace

PosPage::PosPage(VaultDatabase *vault, HardwareManager *hardware, QWidget *parent)
    : QWidget(parent), m_vault(vault), m_hardware(hardware)
{
    m_catalogue = new CatalogueModel(this);
    m_catalogue->setProductReader([this](const QString &id, InventoryItem *out) {
        return m_vault && m_vault->inventoryItemById(tenantId(), id, out);
    });
    m_draftTimer = new QTimer(this);
    m_draftTimer->setSingleShot(true);
    m_draftTimer->setInterval(kDraftDelayMs);
    connect(m_draftTimer, &QTimer::timeout, this, &PosPage::writeCartDraftNow);

    auto *page = new QHBoxLayout(this);
    page->setContentsMargins(18, 10, 18, 10);
    page->setSpacing(14);
    m_catalogCard = new QFrame(this);
    m_catalogCard->setObjectName(QStringLiteral("Card"));
    m_cartCard = new QFrame(this);
    m_cartCard->setObjectName(QStringLiteral("Card"));
    page->addWidget(m_catalogCard, 3);
    page->addWidget(m_cartCard, 2);
    buildCatalogueCard(m_catalogCard);
    buildCartCard(m_cartCard);
    // A laptop's width leaves the cart room for its quantity buttons and a
    // readable name, and more where its rows need it (a long sales rep's
    // name); the catalogue gives way first.
    if (auto *cart = qobject_cast<QBoxLayout *>(m_cartCard->layout())) {
        const QMargins m = cart->contentsMargins();
        cart->addStrut(kCartLeastWidth - m.left() - m.right());
    }

    // Parts a person (or a test) refers to by what they are; object names
    // belong to the style sheet.
    const std::pair<QWidget *, const char *> parts[] = {
        {m_searchEdit, "search"},
        {m_categoryCombo, "category"},
        {m_itemCountLabel, "itemCount"},
        {m_drawerButton, "drawer"},
        {m_clearButton, "clear"},
        {m_holdButton, "hold"},
        {m_recallButton, "recall"},
        {m_customerNameEdit, "customerName"},
        {m_customerPhoneEdit, "customerPhone"},
        {m_pickCustomerButton, "pick"},
        {m_customerSummaryLabel, "customerSummary"},
        {m_redeemPointsCheck, "redeemPoints"},
        {m_salesRepCombo, "salesRep"},
        {m_voucherEdit, "voucher"},
        {m_applyVoucherButton, "applyVoucher"},
        {m_cashTenderedEdit, "cashTendered"},
        {m_subtotalLabel, "subtotal"},
        {m_taxLabel, "tax"},
        {m_totalLabel, "total"},
        {m_loyaltyValueLabel, "loyaltyValue"},
        {m_loyaltyRow, "loyaltyRow"},
        {m_promoRow, "promoRow"},
        {m_promoTitleLabel, "promoTitle"},
        {m_promoValueLabel, "promoValue"},
        {m_changeTitleLabel, "changeTitle"},
        {m_changeValueLabel, "changeValue"},
        {m_cashPanel, "cashPanel"},
        {m_customerPanel, "customerPanel"},
        {m_catalogCard, "catalogCard"},
        {m_cartCard, "cartCard"},
        {m_returnButton, "return"},
        {m_changeReminderFrame, "changeReminder"},
        {m_changeReminderLabel, "changeReminderText"},
        {m_stkPromptButton, "stkPrompt"},
        {m_manualMpesaButton, "manualMpesa"},
        {m_completeSaleButton, "completeSale"},
        {m_completePrintButton, "completePrint"},
        {m_paidNote, "paidNote"},
    };
    for (const auto &[widget, name] : parts)
        widget->setProperty("tillPart", QString::fromLatin1(name));

    // Every push button of the page points; Apply keeps the arrow.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button != m_applyVoucherButton) button->setCursor(Qt::PointingHandCursor);
    }

    connect(m_searchEdit, &QLineEdit::textChanged, this, &PosPage::filterCatalog);
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &PosPage::onSearchOrBarcodeEntered);
    connect(m_categoryCombo, &QComboBox::currentIndexChanged, this, &PosPage::filterCatalog);
    connect(m_catalogTable, &QTableView::doubleClicked, this, &PosPage::onCatalogueDoubleClicked);
    connect(m_addDelegate, &AddButtonDelegate::clicked, this, &PosPage::onCatalogueAddClicked);
    connect(m_drawerButton, &QPushButton::clicked, this, &PosPage::openCashDrawerSafeDropDialog);
    connect(m_clearButton, &QPushButton::clicked, this, &PosPage::clearCart);
    connect(m_holdButton, &QPushButton::clicked, this, &PosPage::holdCurrentSale);
    connect(m_recallButton, &QPushButton::clicked, this, &PosPage::openRecallParkedDialog);
    connect(m_pickCustomerButton, &QPushButton::clicked, this, &PosPage::openCustomerPickerDialog);
    connect(m_customerNameEdit, &QLineEdit::textChanged, this, &PosPage::refreshCustomerSummary);
    connect(m_customerPhoneEdit, &QLineEdit::textChanged, this, &PosPage::refreshCustomerSummary);
    connect(m_customerNameEdit, &QLineEdit::textEdited, this, &PosPage::saveCartDraft);
    connect(m_customerPhoneEdit, &QLineEdit::textEdited, this, &PosPage::saveCartDraft);
    connect(m_redeemPointsCheck, &QCheckBox::toggled, this, &PosPage::renderCart);
    connect(m_voucherEdit, &QLineEdit::returnPressed, this, &PosPage::onVoucherEntered);
    connect(m_voucherEdit, &QLineEdit::textChanged, this, &PosPage::onVoucherTextChanged);
    connect(m_applyVoucherButton, &QPushButton::clicked, this, &PosPage::onApplyVoucherClicked);
    connect(m_cashTenderedEdit, &QLineEdit::textChanged, this, &PosPage::updateChangeDisplay);
    connect(m_cashTenderedEdit, &QLineEdit::returnPressed, this, [this]() { completeCheckout(false); });
    connect(m_returnButton, &QPushButton::clicked, this, &PosPage::openPosReturnWizardDialog);
    connect(m_stkPromptButton, &QPushButton::clicked, this, &PosPage::promptMpesaAndCheckout);
    connect(m_manualMpesaButton, &QPushButton::clicked, this, [this]() { completeCheckout(false); });
    connect(m_completeSaleButton, &QPushButton::clicked, this, [this]() { completeCheckout(false); });
    connect(m_completePrintButton, &QPushButton::clicked, this, [this]() { completeCheckout(true); });

    m_holdShortcut = new QShortcut(QKeySequence(Qt::Key_F4), this);
    m_holdShortcut->setContext(Qt::WindowShortcut);
    connect(m_holdShortcut, &QShortcut::activated, this, &PosPage::holdCurrentSale);
    m_checkoutShortcut = new QShortcut(QKeySequence(Qt::Key_F9), this);
    m_checkoutShortcut->setContext(Qt::WindowShortcut);
    connect(m_checkoutShortcut, &QShortcut::activated, this, [this]() { completeCheckout(false); });

    if (m_vault) {
        connect(m_vault, &VaultDatabase::dataChanged, this, &PosPage::onDataChanged);
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &PosPage::applyPermissions);
        connect(m_vault, &VaultDatabase::permissionsChanged, this, &PosPage::onOperatorChanged);
    }
    // A pending draft is written before the program ends, while the vault is
    // still open.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &PosPage::flushCartDraft);

    restoreCartDraft();
    applyPermissions();
    // The catalogue is read when the page is first shown, as after a change
    // while it was hidden: a window builds every page at start.
    m_stale = true;
}

PosPage::~PosPage()
{
    flushCartDraft();
}

void PosPage::setQuestions(FlowQuestions *questions)
{
    m_questions = questions;
}

FlowQuestions &PosPage::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

QString PosPage::tenantId() const
{
    return m_vault ? m_vault->currentTenantId() : QString();
}

QString PosPage::baseCurrency() const
{
    const QString base = m_vault ? m_vault->loadTenantProfile().base_currency.trimmed() : QString();
    return base.isEmpty() ? QStringLiteral("KES") : base;
}

void PosPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_stale) refresh();
}

bool PosPage::eventFilter(QObject *watched, QEvent *event)
{
    // Once the rows are drawn, the catalogue's lookups are built in the next
    // turn: a new catalogue shows without waiting for them, and a scan or an
    // add before then builds them itself.
    if (event->type() == QEvent::Paint && m_catalogTable && watched == m_catalogTable->viewport() &&
        !m_catalogue->indexed())
        QTimer::singleShot(0, m_catalogue, [model = m_catalogue]() { model->ensureIndex(); });
    return QWidget::eventFilter(watched, event);
}

void PosPage::hideEvent(QHideEvent *event)
{
    flushCartDraft();
    QWidget::hideEvent(event);
}

QPushButton *PosPage::actionButton(const QString &caption, int glyph, const QString &colour, int size,
                                   const QString &tip, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("TableActionBtn"));
    if (glyph) button->setIcon(glyphIcon(glyph, QColor(colour), size));
    if (!tip.isEmpty()) button->setToolTip(tip);
    return button;
}

void PosPage::buildCatalogueCard(QFrame *card)
{
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->addWidget(createIconBadge(0xF02A, QStringLiteral("#4F46E5"), 42, card));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Products"), QStringLiteral("PageTitle"), card));
    QLabel *subtitle =
        label(QStringLiteral("Scan any 1D barcode or 2D QR code (USB/Bluetooth/Wireless), search, or "
                             "click Add"),
              QStringLiteral("Muted"), card);
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    layout->addLayout(header);
    // The desk buttons join once the shell says which desks are built; above
    // the catalogue, whose table gives up the height, not the cart's totals.
    m_deskRow = new QHBoxLayout;
    m_deskRow->setSpacing(5);
    layout->addLayout(m_deskRow);

    auto *search = new QHBoxLayout;
    search->setSpacing(10);
    m_searchEdit = new QLineEdit(card);
    m_searchEdit->setPlaceholderText(QStringLiteral("Scan barcode / QR or search product name..."));
    m_searchEdit->setMinimumHeight(40);
    m_searchEdit->setClearButtonEnabled(true);
    addLineEditGlyph(m_searchEdit, 0xF002, QColor("#6366F1"));
    search->addWidget(m_searchEdit, 1);
    m_categoryCombo = new QComboBox(card);
    m_categoryCombo->setMinimumWidth(185);
    m_categoryCombo->setMinimumHeight(40);
    search->addWidget(m_categoryCombo);
    layout->addLayout(search);

    m_catalogTable = new QTableView(card);
    m_catalogTable->setObjectName(QStringLiteral("CatalogueTable"));
    m_catalogTable->setModel(m_catalogue);
    styleDataTable(m_catalogTable, 52);
    // A long catalogue: every row has the same height, and columns are sized
    // from the rows on screen, so a filter never measures thousands of rows.
    m_catalogTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_catalogTable->verticalHeader()->setDefaultSectionSize(52);
    m_catalogTable->horizontalHeader()->setResizeContentsPrecision(0);
    m_catalogTable->setIconSize(QSize(30, 30));
    m_catalogTable->horizontalHeader()->setMinimumSectionSize(56);
    m_catalogTable->horizontalHeader()->setSectionResizeMode(CatalogueModel::NameColumn,
                                                             QHeaderView::Stretch);
    for (int c = CatalogueModel::StockColumn; c < CatalogueModel::ColumnCount; ++c)
        m_catalogTable->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_catalogTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_catalogTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long name takes a second line rather than losing its end.
    m_catalogTable->setWordWrap(true);
    m_catalogTable->setItemDelegateForColumn(CatalogueModel::StockColumn,
                                             new StockPillDelegate(m_catalogTable));
    m_addDelegate = new AddButtonDelegate(m_catalogTable);
    m_catalogTable->setItemDelegateForColumn(CatalogueModel::ActionColumn, m_addDelegate);
    m_catalogTable->setMouseTracking(true);
    m_catalogTable->viewport()->installEventFilter(this);
    auto *empty =
        new EmptyStateWidget(0xF468, QStringLiteral("#4F46E5"), QStringLiteral("No products found"),
                             QStringLiteral("Clear your search filter or add products in Products & "
                                            "Stock to start ringing up sales."),
                             QString(), card);
    m_catalogStack = new TableViewStack(m_catalogTable, empty, card);
    layout->addWidget(m_catalogStack, 1);
}

void PosPage::buildCartCard(QFrame *card)
{
    // Tight, so that on a 1366 x 768 laptop the cart's lines, the whole
    // customer and payment details and every tender fit one card.
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 9, 16, 9);
    layout->setSpacing(4);

    auto *header = new QHBoxLayout;
    header->addWidget(createIconBadge(0xF07A, QStringLiteral("#10B981"), 34, card));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(label(QStringLiteral("Current Sale"), QStringLiteral("SectionTitle"), card));
    m_itemCountLabel = new EllipsisLabel(QStringLiteral("0 items"), card);
    m_itemCountLabel->setObjectName(QStringLiteral("Caption"));
    // On a narrow till the count gives way before the drawer and clear buttons;
    // otherwise the titles take the free width, so the count shows whole.
    m_itemCountLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_itemCountLabel->setMinimumWidth(60);
    titles->addWidget(m_itemCountLabel);
    header->addLayout(titles, 1);
    m_drawerButton =
        actionButton(QStringLiteral("  Drawer / Drop"), 0xF51E, QStringLiteral("#10B981"), 12,
                     QStringLiteral("Open Cash Drawer, Record Mid-Shift Safe Drop, Petty Cash Payout or "
                                    "Float Top-Up"),
                     card);
    header->addWidget(m_drawerButton);
    m_clearButton =
        actionButton(QStringLiteral("  Clear"), 0xF2ED, QStringLiteral("#EF4444"), 12, QString(), card);
    header->addWidget(m_clearButton);
    layout->addLayout(header);

    auto *registerRow = new QHBoxLayout;
    registerRow->setSpacing(5);
    m_holdButton =
        actionButton(QStringLiteral(" Hold (F4)"), 0xF017, QStringLiteral("#D97706"), 12,
                     QStringLiteral("Park / Hold current customer's cart (F4) so you can serve the next "
                                    "shopper"),
                     card);
    m_recallButton = actionButton(QStringLiteral(" Recall (0)"), 0xF07C, QStringLiteral("#4F46E5"), 12,
                                  QStringLiteral("Recall & resume a parked customer cart"), card);
    m_recallButton->setProperty("sd_orig_text", m_recallButton->text());
    m_returnButton = actionButton(QStringLiteral(" Return"), 0xF2EA, QStringLiteral("#E11D48"), 12,
                                  QStringLiteral("Lookup a receipt, restock returned items & issue an official "
                                                 "Credit Note"),
                                  card);
    registerRow->addWidget(m_holdButton, 1);
    registerRow->addWidget(m_recallButton, 1);
    registerRow->addWidget(m_returnButton, 1);
    layout->addLayout(registerRow);
    buildChangeReminder(card, layout);

    m_cartTable = new QTableWidget(0, 4, card);
    m_cartTable->setObjectName(QStringLiteral("CartTable"));
    // The cashier reads the cart while a toast shows: toasts keep off it.
    m_cartTable->setProperty("sd_keep_clear", true);
    m_cartTable->setHorizontalHeaderLabels(
        {QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Subtotal"), QString()});
    styleDataTable(m_cartTable, kCartRowHeight);
    // Every line the same height, room for a name on two lines; what does not
    // fit is in the line's tool tip. So the cart always shows as many lines as
    // its height promises.
    m_cartTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_cartTable->verticalHeader()->setDefaultSectionSize(kCartRowHeight);
    m_cartTable->horizontalHeader()->setFixedHeight(kCartHeaderHeight);
    m_cartTable->setIconSize(QSize(26, 26));
    m_cartTable->horizontalHeader()->setMinimumSectionSize(36);
    m_cartTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_cartTable->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        m_cartTable->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_cartTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *empty =
        new EmptyStateWidget(0xF07A, QStringLiteral("#10B981"), QStringLiteral("Ready for next sale"),
                             QStringLiteral("Scan a barcode/QR or click Add next to any product on the "
                                            "left."),
                             QString(), card);
    m_cartStack = new TableViewStack(m_cartTable, empty, card);
    m_cartStack->setMinimumHeight(kCartHeaderHeight + kMinimumCartLines * kCartRowHeight + 4);
    layout->addWidget(m_cartStack, 1);

    // Customer, sales rep, voucher and cash: shown whole where the screen has
    // room; on a short screen they scroll under the cart, so the cart keeps
    // its lines and the tenders, totals and Complete Sale stay on screen.
    auto *detailsScroll = new ContentSizedScroll(card);
    m_detailsScroll = detailsScroll;
    m_detailsScroll->setObjectName(QStringLiteral("TillDetailsScroll"));
    auto *details = new QWidget(m_detailsScroll);
    details->setObjectName(QStringLiteral("TransparentWrap"));
    m_detailsLayout = new QVBoxLayout(details);
    m_detailsLayout->setContentsMargins(0, 0, 0, 0);
    m_detailsLayout->setSpacing(4);
    // Its fields 34 px high rather than the theme's 40.
    details->setStyleSheet(
        QStringLiteral("QLineEdit, QComboBox { min-height: 18px; padding-top: 5px; padding-bottom: 5px; }"));

    auto *customerRow = new QHBoxLayout;
    customerRow->setSpacing(6);
    m_customerNameEdit = new QLineEdit(card);
    m_customerNameEdit->setPlaceholderText(QStringLiteral("Customer name (optional / Credit)"));
    addLineEditGlyph(m_customerNameEdit, 0xF007, QColor("#64748B"));
    m_customerPhoneEdit = new QLineEdit(card);
    m_customerPhoneEdit->setPlaceholderText(QStringLiteral("Phone (Loyalty / M-Pesa / SMS)"));
    addLineEditGlyph(m_customerPhoneEdit, 0xF095, QColor("#64748B"));
    m_pickCustomerButton =
        actionButton(QStringLiteral(" Pick"), 0xF2BB, QStringLiteral("#4F46E5"), 12,
                     QStringLiteral("Select a saved customer to load Loyalty Points & Credit "
                                    "('Deni') limit"),
                     card);
    m_pickCustomerButton->setMinimumHeight(34);
    customerRow->addWidget(m_customerNameEdit, 1);
    customerRow->addWidget(m_customerPhoneEdit, 1);
    customerRow->addWidget(m_pickCustomerButton);
    m_detailsLayout->addLayout(customerRow);

    m_customerPanel = new QFrame(card);
    m_customerPanel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panel = new QHBoxLayout(m_customerPanel);
    panel->setContentsMargins(10, 4, 10, 4);
    panel->setSpacing(8);
    m_customerSummaryLabel = styledLabel(
        QString(),
        QStringLiteral("font-size: 11.5px; font-weight: 700; color: #4F46E5; background: transparent;"),
        m_customerPanel);
    m_customerSummaryLabel->setWordWrap(true);
    m_customerSummaryLabel->setTextFormat(Qt::PlainText);
    panel->addWidget(m_customerSummaryLabel, 1);
    m_redeemPointsCheck = new QCheckBox(QStringLiteral("Redeem Points"), m_customerPanel);
    m_redeemPointsCheck->setStyleSheet(
        QStringLiteral("font-size: 11.5px; font-weight: 800; color: #059669;"));
    panel->addWidget(m_redeemPointsCheck);
    m_customerPanel->hide();
    m_detailsLayout->addWidget(m_customerPanel);

    auto *repRow = new QHBoxLayout;
    repRow->setSpacing(6);
    m_salesRepCombo = new QComboBox(card);
    m_salesRepCombo->setMinimumHeight(32);
    // Never narrower than its longest entry (set again whenever the reps are
    // read): the counter's default and every rep's name stay whole.
    m_salesRepCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_salesRepCombo->setToolTip(QStringLiteral(
        "Attribute this sale to a Sales Rep / Technician for automatic commission calculation"));
    repRow->addWidget(m_salesRepCombo, 1);
    m_voucherEdit = new QLineEdit(card);
    m_voucherEdit->setPlaceholderText(QStringLiteral("Voucher / Promo"));
    m_voucherEdit->setMinimumHeight(32);
    m_voucherEdit->setMinimumWidth(128);
    addLineEditGlyph(m_voucherEdit, 0xF02B, QColor("#8B5CF6"));
    repRow->addWidget(m_voucherEdit, 1);
    m_applyVoucherButton = actionButton(QStringLiteral(" Apply"), 0, QString(), 0, QString(), card);
    m_applyVoucherButton->setFixedHeight(32);
    repRow->addWidget(m_applyVoucherButton);
    m_detailsLayout->addLayout(repRow);

    m_cashPanel = new QFrame(card);
    m_cashPanel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *cash = new QHBoxLayout(m_cashPanel);
    cash->setContentsMargins(10, 4, 10, 4);
    cash->setSpacing(6);
    m_cashTenderedEdit = new QLineEdit(m_cashPanel);
    m_cashTenderedEdit->setPlaceholderText(
        QStringLiteral("Cash tendered by customer (or click Complete to calculate change)..."));
    m_cashTenderedEdit->setMinimumHeight(34);
    auto *validator = new QDoubleValidator(0, 999999999, 2, m_cashTenderedEdit);
    validator->setNotation(QDoubleValidator::StandardNotation);
    m_cashTenderedEdit->setValidator(validator);
    addLineEditGlyph(m_cashTenderedEdit, 0xF51E, QColor("#059669"));
    cash->addWidget(m_cashTenderedEdit, 1);
    const std::pair<const char *, double> quick[] = {
        {"Exact", 0}, {"+100", 100}, {"+500", 500}, {"+1,000", 1000}};
    for (const auto &[caption, amount] : quick) {
        auto *button = new QPushButton(QString::fromUtf8(caption), m_cashPanel);
        button->setObjectName(QStringLiteral("TableActionBtn"));
        button->setFixedHeight(30);
        button->setStyleSheet(QStringLiteral(
            "QPushButton#TableActionBtn { padding: 3px 8px; font-size: 11.5px; font-weight: 700; }"));
        const double value = amount;
        connect(button, &QPushButton::clicked, this, [this, value]() { onQuickCash(value); });
        cash->addWidget(button);
    }
    m_detailsLayout->addWidget(m_cashPanel);
    m_detailsScroll->setWidget(details);
    detailsScroll->setLastPart(m_cashPanel);
    layout->addWidget(m_detailsScroll, 0);
    new CartLinesFit(card, m_cartStack, detailsScroll);

    // The tenders never scroll: every chip stays in view, with the totals and
    // Complete Sale under it.
    buildPaymentChips(card, layout);

    auto *totals = new QFrame(card);
    totals->setObjectName(QStringLiteral("SubtlePanel"));
    // The totals never give up height: Total Due stays whole whatever else
    // the till shows.
    totals->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // ... and no toast is drawn over it.
    totals->setProperty("sd_keep_clear", true);
    auto *rows = new QVBoxLayout(totals);
    rows->setContentsMargins(14, 6, 14, 6);
    rows->setSpacing(1);
    m_subtotalLabel = styledLabel(QStringLiteral("0.00"), QStringLiteral("font-weight: 600;"), totals);
    rows->addWidget(totalsRow(totals, label(QStringLiteral("Subtotal"), QString(), totals), m_subtotalLabel));
    m_taxLabel = label(QStringLiteral("0.00"), QStringLiteral("Muted"), totals);
    rows->addWidget(
        totalsRow(totals, label(QStringLiteral("Tax / VAT"), QStringLiteral("Muted"), totals), m_taxLabel));
    m_loyaltyValueLabel =
        styledLabel(QStringLiteral("- 0.00"),
                    QStringLiteral("font-size: 12.5px; font-weight: 800; color: #059669;"), totals);
    m_loyaltyRow =
        totalsRow(totals,
                  styledLabel(QStringLiteral("Loyalty Points Redeemed"),
                              QStringLiteral("font-size: 12px; font-weight: 700; color: #059669;"), totals),
                  m_loyaltyValueLabel);
    m_loyaltyRow->hide();
    rows->addWidget(m_loyaltyRow);
    m_promoTitleLabel =
        styledLabel(QStringLiteral("Promo / Voucher Discount"),
                    QStringLiteral("font-size: 12px; font-weight: 700; color: #7C3AED;"), totals);
    m_promoTitleLabel->setTextFormat(Qt::PlainText);
    m_promoValueLabel =
        styledLabel(QStringLiteral("- 0.00"),
                    QStringLiteral("font-size: 12.5px; font-weight: 800; color: #7C3AED;"), totals);
    m_promoRow = totalsRow(totals, m_promoTitleLabel, m_promoValueLabel);
    m_promoRow->hide();
    rows->addWidget(m_promoRow);
    m_totalLabel = styledLabel(QStringLiteral("0.00"),
                               QStringLiteral("font-size: 22px; font-weight: 800; color: #10B981;"), totals);
    rows->addWidget(totalsRow(totals,
                              styledLabel(QStringLiteral("Total Due"),
                                          QStringLiteral("font-size: 14px; font-weight: 800;"), totals),
                              m_totalLabel));
    m_changeTitleLabel =
        styledLabel(QStringLiteral("Change / Balance to Customer"),
                    QStringLiteral("font-size: 12.5px; font-weight: 700; color: #059669;"), totals);
    m_changeValueLabel = new EllipsisLabel(QStringLiteral("0.00"), totals);
    m_changeValueLabel->setStyleSheet(QStringLiteral("font-size: 14.5px; font-weight: 800; color: #059669;"));
    // On a narrow till the title stays whole; a long hint gives way, ending
    // in an ellipsis rather than cut off.
    m_changeValueLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_changeRow = new QWidget(totals);
    // Shown for cash only, but its room is kept for every tender: choosing
    // one moves no chip the cashier is about to press.
    QSizePolicy keepRoom = m_changeRow->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_changeRow->setSizePolicy(keepRoom);
    auto *change = new QHBoxLayout(m_changeRow);
    change->setContentsMargins(0, 3, 0, 0);
    change->setSpacing(8);
    change->addWidget(m_changeTitleLabel);
    m_changeValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    change->addWidget(m_changeValueLabel, 1);
    rows->addWidget(m_changeRow);
    layout->addWidget(totals);
    buildCheckoutButtons(card, layout);
}

void PosPage::buildPaymentChips(QFrame *card, QVBoxLayout *layout)
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    header->addWidget(label(QStringLiteral("PAYMENT METHOD"), QStringLiteral("Eyebrow"), card));
    header->addStretch(1);

    auto chip = [this, card](const QString &caption, const QString &key, int glyph, const char *colour,
                             int size, const QString &tip) {
        auto *button = new QPushButton(caption, card);
        button->setObjectName(QStringLiteral("PayChipBtn"));
        button->setCheckable(true);
        button->setIcon(glyphIcon(glyph, QColor(colour), size));
        button->setProperty("payMethod", key);
        if (!tip.isEmpty()) button->setToolTip(tip);
        connect(button, &QPushButton::clicked, this, [this, key]() { onPaymentChipClicked(key); });
        return button;
    };
    m_walletChip = chip(QStringLiteral(" Wallet"), QStringLiteral("Wallet"), 0xF555, "#0D9488", 11,
                        QStringLiteral("Customer Prepayment Wallet / Store Credit Drawdown (WAL-XXXX)"));
    m_walletChip->setMinimumWidth(94);
    m_walletChip->setMinimumHeight(32);
    m_splitChip =
        chip(QStringLiteral(" Split Tender"), QStringLiteral("Split"), 0xF362, "#8B5CF6", 11,
             QStringLiteral("Split Tender Checkout — combine Cash + M-Pesa + Card on a single receipt"));
    m_splitChip->setMinimumWidth(124);
    m_splitChip->setMinimumHeight(32);
    header->addWidget(m_walletChip);
    header->addWidget(m_splitChip);
    layout->addLayout(header);

    m_paymentChipGroup = new QButtonGroup(this);
    m_paymentChipGroup->setExclusive(true);
    m_paymentChipGroup->addButton(m_walletChip, 98);
    m_paymentChipGroup->addButton(m_splitChip, 99);

    m_paymentChipGrid = new QGridLayout;
    m_paymentChipGrid->setContentsMargins(0, 0, 0, 0);
    m_paymentChipGrid->setHorizontalSpacing(5);
    m_paymentChipGrid->setVerticalSpacing(5);
    struct Method {
        const char *caption;
        const char *key;
        int glyph;
        const char *colour;
        const char *tip;
    };
    const Method methods[] = {
        {" Cash", "Cash", 0xF53A, "#10B981", nullptr},
        {" M-Pesa STK", "M-Pesa", 0xF3CD, "#059669",
         "Automated M-Pesa STK Push — waits for customer PIN confirmation"},
        {" M-Pesa Manual", "M-Pesa Manual", 0xF543, "#0D9488",
         "Manual M-Pesa — enter customer mobile number and SMS transaction code"},
        {" Card", "Card", 0xF09D, "#6366F1", nullptr},
        {" Bank", "Bank Transfer", 0xF19C, "#0EA5E9", nullptr},
        {" Credit", "Credit", 0xF571, "#D97706",
         "Sell on Credit ('Deni') — posts to Customer Account Balance & Statement"},
    };
    int id = 0;
    for (const Method &m : methods) {
        QPushButton *button = chip(QString::fromUtf8(m.caption), QString::fromUtf8(m.key), m.glyph, m.colour,
                                   12, m.tip ? QString::fromUtf8(m.tip) : QString());
        button->setMinimumHeight(32);
        button->hide();
        if (id == 0) button->setChecked(true);
        m_paymentChipGroup->addButton(button, id++);
        m_paymentChips.insert(QString::fromUtf8(m.key), button);
    }
    layout->addLayout(m_paymentChipGrid);

    // A payment the customer has made for this cart, whose sale is not stored yet.
    m_paidNote = new QLabel(card);
    m_paidNote->setTextFormat(Qt::PlainText);
    m_paidNote->setWordWrap(true);
    m_paidNote->setStyleSheet(QStringLiteral(
        "QLabel { background-color: rgba(16, 185, 129, 0.14); color: #047857; border: 1.5px solid rgba(16, 185, 129, "
        "0.5); border-radius: 10px; padding: 6px 10px; font-size: 12.5px; font-weight: 800; }"));
    m_paidNote->hide();
    layout->addWidget(m_paidNote);
}

} // namespace solvanta
