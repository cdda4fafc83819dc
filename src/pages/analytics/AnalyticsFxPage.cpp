/*
 * Shows a business's sales and stock figures as four cards, converts amounts at saved exchange
 * rates, lists those rates, and opens the dialogs for supplier bills, referral agents and rate
 * changes. The constructor builds the widgets; refresh() fills them and decides by permission what
 * is visible. Vault signals do not call refresh() directly but go to m_changes, which together
 * with showEvent() puts the work off while the page is hidden. Conversions run in recomputeFx(),
 * on a change of the inputs and at the end of refresh(). The desks and the rate editor share
 * questions(), baseCurrency() and canRunDesks().
 */
#include "pages/analytics/AnalyticsFxPage.h"

#include "data/VaultDatabase.h"
#include "pages/dashboard/KpiDetailDialog.h"
#include "pages/dashboard/OverviewFormat.h"
#include "records/Accounting.h"
#include "records/KpiBreakdown.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace solvanta {

namespace {

QPushButton *glyphButton(const QString &text, int glyph, const QColor &color, int size, QWidget *parent)
{
    auto *b = new QPushButton(glyphIcon(glyph, color, size), text, parent);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// Built on the first call and shared from then on. The order matters at one point: a combo box
// filled from the list starts on its first code, KES, which is also the fallback in
// baseCurrency().
const QStringList &AnalyticsFxPage::supportedCurrencyCodes()
{
    static const QStringList codes = {
        QStringLiteral("KES"), QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("UGX"),
        QStringLiteral("TZS"), QStringLiteral("RWF"), QStringLiteral("BIF"), QStringLiteral("SSP"), QStringLiteral("ETB"),
        QStringLiteral("SOS"), QStringLiteral("CDF"), QStringLiteral("NGN"), QStringLiteral("GHS"), QStringLiteral("ZAR"),
        QStringLiteral("ZMW"), QStringLiteral("MWK"), QStringLiteral("BWP"), QStringLiteral("NAD"), QStringLiteral("MZN"),
        QStringLiteral("AOA"), QStringLiteral("XOF"), QStringLiteral("XAF"), QStringLiteral("EGP"), QStringLiteral("MAD"),
        QStringLiteral("TND"), QStringLiteral("DZD"), QStringLiteral("AED"), QStringLiteral("SAR"), QStringLiteral("QAR"),
        QStringLiteral("INR"), QStringLiteral("CNY"), QStringLiteral("JPY"), QStringLiteral("KRW"), QStringLiteral("SGD"),
        QStringLiteral("MYR"), QStringLiteral("IDR"), QStringLiteral("CAD"), QStringLiteral("AUD"), QStringLiteral("CHF"),
        QStringLiteral("TRY"), QStringLiteral("BRL"), QStringLiteral("MXN")};
    return codes;
}

// A null vault is allowed: its signals are then not connected, and refresh() returns at once. The
// connections to recomputeFx() are made after the amount, both currency boxes and the result label
// exist, because that slot uses all four without checking them.
AnalyticsFxPage::AnalyticsFxPage(VaultDatabase *vault, QWidget *parent) : QWidget(parent), m_vault(vault)
{
    setObjectName(QStringLiteral("AnalyticsFxPage"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(28, 24, 28, 24);
    root->setSpacing(18);

    QHBoxLayout *actions = nullptr;
    root->addWidget(createPageHeader(QStringLiteral("Reports & Currency"),
                                     QStringLiteral("Executive category profit margins, staff sales leaderboard, dead-stock "
                                                    "audit & multi-currency FX"),
                                     0xF201, QStringLiteral("#10B981"), this, &actions));
    m_boardPack = glyphButton(QStringLiteral("  Executive Profit && Dead-Stock Studio"), 0xF521, QColor(QStringLiteral("#7C3AED")), 13, this);
    m_boardPack->setToolTip(QStringLiteral("Category Gross Margins, Cashier / Sales Rep Leaderboard, Dead Stock (60d+) & "
                                           "1-Click Executive Board Pack PDF"));
    m_updateRate = glyphButton(QStringLiteral("  Update Exchange Rate"), 0xF0AC, Qt::white, 14, this);
    m_updateRate->setObjectName(QStringLiteral("PrimaryBtn"));
    if (actions) {
        actions->addWidget(m_boardPack);
        actions->addWidget(m_updateRate);
    }
    connect(m_boardPack, &QPushButton::clicked, this, &AnalyticsFxPage::openExecutiveBoardPackDialog);
    connect(m_updateRate, &QPushButton::clicked, this, &AnalyticsFxPage::addOrUpdateFxRate);

    m_kpiRow = new QWidget(this);
    m_kpiRow->setObjectName(QStringLiteral("TransparentWrap"));
    auto *kpis = new QHBoxLayout(m_kpiRow);
    kpis->setContentsMargins(0, 0, 0, 0);
    kpis->setSpacing(16);
    // The position in this table is the link to the figures: refresh() writes values[i] into the
    // label of card i, so both arrays must keep the same order. The last two cards open the same
    // stock detail.
    const struct {
        const char *eyebrow, *caption;
        int glyph;
        const char *accent;
        int kind;
    } cards[4] = {
        {"TOTAL PAID SALES", "Settled receipts & invoices", 0xF51E, "#10B981", kpi_kind::kPaidSales},
        {"TAX COLLECTED", "VAT on settled sales, before refunds", 0xF19C, "#4F46E5", kpi_kind::kTaxCollected},
        {"INVENTORY VALUE", "Stock valued at selling price", 0xF54E, "#0EA5E9", kpi_kind::kStockValuation},
        {"POTENTIAL PROFIT", "Estimated margin on current stock", 0xE098, "#F59E0B", kpi_kind::kStockValuation},
    };
    for (int i = 0; i < 4; ++i) {
        // Copied out because the click handler outlives cards, which is local to the constructor.
        const int kind = cards[i].kind;
        KpiCardFrame *frame = createKpiCard(QString::fromUtf8(cards[i].eyebrow), QString::fromUtf8(cards[i].caption),
                                            cards[i].glyph, QString::fromLatin1(cards[i].accent), &m_kpiValues[i],
                                            m_kpiRow, [this, kind]() { openKpi(kind); });
        frame->setObjectName(QStringLiteral("AnalyticsKpi%1").arg(i));
        kpis->addWidget(frame, 1);
    }
    root->addWidget(m_kpiRow);

    auto *converter = new QFrame(this);
    converter->setObjectName(QStringLiteral("Card"));
    m_converterCard = converter;
    auto *card = new QVBoxLayout(converter);
    card->setContentsMargins(20, 18, 20, 16);
    card->setSpacing(14);
    auto *head = new QHBoxLayout;
    head->addWidget(createInlineGlyphIcon(0xF0AC, QStringLiteral("#0284C7"), 15, converter));
    auto *title = new QLabel(QStringLiteral("Currency Converter"), converter);
    title->setObjectName(QStringLiteral("SectionTitle"));
    head->addWidget(title);
    head->addStretch();
    // A doubled ampersand shows as one on a button, where a single one would mark a shortcut key;
    // the tooltips need no doubling. refresh() finds this button and the agents button by object
    // name, so the names must match those listed there.
    auto *bills = glyphButton(QStringLiteral("  Foreign Bills && Realized FX (FX-SET)"), 0xF0AC, QColor(QStringLiteral("#0284C7")), 12, converter);
    bills->setObjectName(QStringLiteral("ForeignBillsBtn"));
    bills->setToolTip(QStringLiteral("Book USD/EUR/GBP/CNY supplier bills at spot rate, settle at wire-date rate & auto-post "
                                     "Realized FX Gain/Loss to GL"));
    auto *agents = glyphButton(QStringLiteral("  Referral Agents && Brokers (AGT)"), 0xF0C0, QColor(QStringLiteral("#7C3AED")), 12, converter);
    agents->setObjectName(QStringLiteral("ReferralAgentsBtn"));
    agents->setToolTip(QStringLiteral("Track external referral brokers, architects, tour guides & clinicians with WHT deduction "
                                      "& commission payouts"));
    head->addWidget(bills);
    head->addWidget(agents);
    card->addLayout(head);
    connect(bills, &QPushButton::clicked, this, &AnalyticsFxPage::openForeignVendorBillsFxDialog);
    connect(agents, &QPushButton::clicked, this, &AnalyticsFxPage::openExternalReferralAgentsDialog);

    auto *panel = new QFrame(converter);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    row->addWidget(new QLabel(QStringLiteral("Amount:"), panel));
    m_amount = new QDoubleSpinBox(panel);
    m_amount->setRange(0, 1000000000000.0);
    m_amount->setDecimals(2);
    m_amount->setValue(10000);
    m_amount->setMinimumWidth(140);
    m_amount->setGroupSeparatorShown(true);
    m_from = new QComboBox(panel);
    m_from->addItems(supportedCurrencyCodes());
    auto *swap = glyphButton(QString(), 0xF362, QColor(QStringLiteral("#6366F1")), 13, panel);
    swap->setObjectName(QStringLiteral("TableActionBtn"));
    swap->setFixedSize(36, 36);
    swap->setToolTip(QStringLiteral("Swap currencies"));
    m_to = new QComboBox(panel);
    m_to->addItems(supportedCurrencyCodes());
    m_to->setCurrentText(QStringLiteral("USD"));
    m_result = new QLabel(QStringLiteral("= USD 0.00"), panel);
    m_result->setObjectName(QStringLiteral("ConverterResult"));
    m_result->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800; color: #10B981;"));
    row->addWidget(m_amount);
    row->addWidget(m_from);
    row->addWidget(swap);
    row->addWidget(m_to);
    row->addSpacing(16);
    row->addWidget(m_result, 1);
    card->addWidget(panel);
    connect(m_amount, &QDoubleSpinBox::valueChanged, this, &AnalyticsFxPage::recomputeFx);
    connect(m_from, &QComboBox::currentTextChanged, this, &AnalyticsFxPage::recomputeFx);
    connect(m_to, &QComboBox::currentTextChanged, this, &AnalyticsFxPage::recomputeFx);
    // Both codes are read before either box changes; otherwise the second would copy the new value
    // of the first. Each change runs recomputeFx(), so swapping KES to USD first looks up USD to
    // USD for a moment and then ends on USD to KES.
    connect(swap, &QPushButton::clicked, this, [this]() {
        const QString from = m_from->currentText(), to = m_to->currentText();
        m_from->setCurrentText(to);
        m_to->setCurrentText(from);
    });

    m_ratesModel = new QStandardItemModel(0, 4, this);
    m_ratesModel->setHorizontalHeaderLabels({QStringLiteral("From Currency"), QStringLiteral("To Currency"),
                                             QStringLiteral("Exchange Rate"), QStringLiteral("Last Updated")});
    m_rates = new QTableView(converter);
    m_rates->setModel(m_ratesModel);
    styleDataTable(m_rates, 46);
    m_rates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rates->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto *empty = new EmptyStateWidget(0xF0AC, QStringLiteral("#0EA5E9"), QStringLiteral("No saved exchange rates yet"),
                                       QStringLiteral("Sync online or add your preferred currency conversion rates manually."),
                                       QStringLiteral("Set Exchange Rate"), converter);
    connect(empty, &EmptyStateWidget::actionClicked, this, &AnalyticsFxPage::addOrUpdateFxRate);
    m_ratesStack = new TableViewStack(m_rates, empty, converter);
    card->addWidget(m_ratesStack, 1);
    root->addWidget(converter, 1);

    // Must exist before the vault signals are connected, as their handlers use it, and before the
    // first showEvent().
    m_changes = std::make_unique<RefreshWhenShown>(this, [this]() { refresh(); });
    if (m_vault) {
        connect(m_vault, &VaultDatabase::dataChanged, this, [this]() { m_changes->changed(); });
        connect(m_vault, &VaultDatabase::permissionsChanged, this, [this]() { m_changes->changed(); });
    }
    // Read when first shown, as after a change while hidden: a window builds
    // every page at start.
    m_changes->changed();
}

// m_questions replaces the default dialogQuestions() when it is set. The desks and the rate editor
// ask through this one place, so setting it affects them all; openKpi() runs its dialog directly.
FlowQuestions &AnalyticsFxPage::questions() const
{
    return m_questions ? *m_questions : dialogQuestions();
}

// Reads the profile on each call, so a changed base currency counts at the next use. A missing
// vault or a blank code gives KES, so callers can put the result into text without a check.
QString AnalyticsFxPage::baseCurrency() const
{
    const QString c = m_vault ? m_vault->loadTenantProfile().base_currency.trimmed() : QString();
    return c.isEmpty() ? QStringLiteral("KES") : c;
}

// A missing vault counts as no right. A view-only role fails here too: it may open the desks and
// convert amounts, but not book, pay or save rates.
bool AnalyticsFxPage::canRunDesks() const
{
    return m_vault && permissionLevel(m_vault->currentPermissions(), QStringLiteral("analytics.fx")) == AccessLevel::FullAccess;
}

// Written out here, where RefreshWhenShown is a complete type, because destroying the unique_ptr
// needs the full class.
AnalyticsFxPage::~AnalyticsFxPage() = default;

void AnalyticsFxPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_changes->shown();
}

// Brings the page in line with the vault: visibility first, then the cards, the rate table and the
// converter. Two rights are handled apart: "analytics.revenue" governs the cards and the studio
// button, "analytics.fx" the converter and the rates. Locked hides a part; a level between Locked
// and Full Access shows the converter with the update button disabled.
void AnalyticsFxPage::refresh()
{
    if (!m_vault || !m_vault->isOpen()) return;
    // Told after the vault check, so a call on a closed vault is not reported as a refresh.
    m_changes->ran();
    const PermissionMap permissions = m_vault->currentPermissions();
    const int revenue = permissionLevel(permissions, QStringLiteral("analytics.revenue"));
    const int fx = permissionLevel(permissions, QStringLiteral("analytics.fx"));
    m_kpiRow->setVisible(revenue > AccessLevel::Locked);
    m_boardPack->setVisible(revenue > AccessLevel::Locked);
    m_converterCard->setVisible(fx > AccessLevel::Locked);
    m_updateRate->setVisible(fx > AccessLevel::Locked);
    m_updateRate->setEnabled(fx == AccessLevel::FullAccess);
    m_updateRate->setToolTip(fx == AccessLevel::FullAccess ? QString() : QStringLiteral("View-only access for your current role"));
    // These stay enabled even for a view-only role: the desks open for reading, and their action
    // buttons are disabled inside.
    for (const char *name : {"ForeignBillsBtn", "ReferralAgentsBtn"})
        if (auto *b = findChild<QPushButton *>(QString::fromLatin1(name))) b->setEnabled(true);

    const QString currency = m_vault->loadTenantProfile().base_currency;
    // The totals are not asked for while the cards are hidden, which spares the query; the old
    // label texts stay in place unseen.
    if (revenue > AccessLevel::Locked) {
        const SalesAndStockTotals t = m_vault->salesAndStockTotals(m_vault->currentTenantId());
        const double values[4] = {t.paidSales, t.taxCollected, t.stockValue, t.potentialProfit};
        for (int i = 0; i < 4; ++i)
            m_kpiValues[i]->setText(moneyText(currency, values[i]));
    }

    // Empties the rows and keeps the header; clear() would drop the header labels as well.
    m_ratesModel->setRowCount(0);
    for (const FxRate &r : m_vault->listFxRates(QString())) {
        auto *rate = new QStandardItem(QLocale::c().toString(r.rate, 'f', 4));
        QFont bold;
        bold.setWeight(QFont::DemiBold);
        rate->setFont(bold);
        // The stored time is parsed back and moved to local time for display. A text that does not
        // parse is shown as it was stored, so the cell is not left blank.
        const QDateTime at = QDateTime::fromString(r.cached_at, Qt::ISODateWithMs);
        const QString when = at.isValid() ? englishLocale().toString(at.toLocalTime(), QStringLiteral("dd MMM yyyy, HH:mm")) : r.cached_at;
        m_ratesModel->appendRow({new QStandardItem(r.base_currency), new QStandardItem(r.target_currency), rate, new QStandardItem(when)});
    }
    // Comes after the rows are in, so the choice between table and empty notice rests on the new
    // contents. The converter follows because a new rate may change its result.
    m_ratesStack->refreshEmptyState();
    recomputeFx();
}

void AnalyticsFxPage::recomputeFx()
{
    if (!m_vault) return;
    const QString from = m_from->currentText(), to = m_to->currentText();
    const CurrencyConversion c = m_vault->findCurrencyConversion(from, to, m_amount->value());
    // No saved rate in either direction gives no figure: showing the amount
    // unchanged would read as a one-to-one rate.
    if (!c.found)
        m_result->setText(QStringLiteral("No saved rate for %1 → %2").arg(from, to));
    else
        m_result->setText(QStringLiteral("= ") + to + QLatin1Char(' ') + englishLocale().toString(c.amount, 'f', 2));
}

// Checks the right, asks for a pair and a rate, then saves. The values are taken from the widgets
// after the dialog has closed but before it is deleted, and Cancel is sorted out after that, so
// both ways out free the dialog.
void AnalyticsFxPage::addOrUpdateFxRate()
{
    if (!m_vault) return;
    if (!canRunDesks()) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role can convert currencies, but cannot update saved exchange rates."), true);
        return;
    }
    auto *dialog = new QDialog(this);
    // Must stay off: the combo boxes and the rate are still read after the dialog closes, and the
    // delete below would free it a second time.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(QStringLiteral("ExchangeRateEditor"));
    dialog->setWindowTitle(QStringLiteral("Update Exchange Rate"));
    dialog->setMinimumWidth(380);
    auto *v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 22, 24, 20);
    v->setSpacing(14);
    auto *form = new QFormLayout;
    form->setSpacing(10);
    auto *from = new QComboBox(dialog);
    from->setObjectName(QStringLiteral("RateFrom"));
    from->addItems(supportedCurrencyCodes());
    // setCurrentText() on a box that is not editable ignores a text missing from its list, so a
    // base currency outside the supported codes leaves KES selected.
    from->setCurrentText(baseCurrency());
    auto *to = new QComboBox(dialog);
    to->setObjectName(QStringLiteral("RateTo"));
    to->addItems(supportedCurrencyCodes());
    to->setCurrentText(QStringLiteral("USD"));
    auto *rate = new QDoubleSpinBox(dialog);
    rate->setObjectName(QStringLiteral("RateValue"));
    // Decimals go before range and value, because QDoubleSpinBox rounds both to its current
    // decimals. At the default of two, the lower limit 0.000001 would become 0 and the starting
    // 0.00775 would become 0.01.
    rate->setDecimals(6);
    rate->setRange(0.000001, 1000000000.0);
    rate->setValue(0.00775);
    form->addRow(QStringLiteral("From Currency:"), from);
    form->addRow(QStringLiteral("To Currency:"), to);
    form->addRow(QStringLiteral("Exchange Rate:"), rate);
    v->addLayout(form);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, dialog);
    box->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    v->addWidget(box);
    const int result = questions().runDialog(dialog);
    const QString base = from->currentText(), target = to->currentText();
    FxRate saved;
    saved.base_currency = base;
    saved.target_currency = target;
    saved.rate = rate->value();
    delete dialog;
    if (result != QDialog::Accepted) return;
    // Stamped from the vault's clock in UTC, and just for a rate that is about to be saved;
    // refresh() reads this text back and turns it into local time.
    saved.cached_at = m_vault->clock().currentUtc().toString(Qt::ISODate);
    if (!m_vault->saveFxRate(saved)) {
        showToast(this, QStringLiteral("Exchange rate not saved"), QStringLiteral("The vault could not store the rate; try again."), true);
        return;
    }
    refresh();
    showToast(this, QStringLiteral("Exchange rate saved"), base + QStringLiteral(" → ") + target, false);
}

// The dialog lives on the stack, which works because exec() returns after it is closed. Its
// navigation request is passed on as the page's own signal, so whoever listens to the page can act
// on it.
void AnalyticsFxPage::openKpi(int kind)
{
    KpiDetailDialog dialog(kind, m_vault, this);
    connect(&dialog, &KpiDetailDialog::navigateRequested, this, &AnalyticsFxPage::navigateRequested);
    dialog.exec();
}

} // namespace solvanta
