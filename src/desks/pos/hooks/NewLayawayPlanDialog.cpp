/*
 * Lets a source box decide which fields the cashier fills and which come from the till or the
 * catalogue. A change of source runs sourceChanged, and a picked product reaches it through
 * showPickedProduct; it ends in updateSummary, which a change of quantity, price or deposit also
 * runs. save checks the fields, asks the till again about a payment, stores the plan through the
 * vault, and only then empties the cart and accepts. The till may be null, but the cart source is
 * offered only when a till has lines, so code under that choice uses it unchecked.
 */
#include "desks/pos/hooks/NewLayawayPlanDialog.h"

#include "data/VaultDatabase.h"
#include "data/desks/RegisterDeskFigures.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskBinding.h"
#include "desks/engine/DeskProductPicker.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "uikit/TillCart.h"

#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Stored as item data in the source box and compared by value, so captions can be reworded or
// translated without touching the logic. The cart entry is not always there, so an item's position
// cannot stand for its source.
constexpr char kCart[] = "__CART__";
constexpr char kCustom[] = "__CUSTOM__";
constexpr char kProduct[] = "__PRODUCT__";

// The box clamps to lo..hi and rounds to the given decimals, so readers need no check of their
// own: a quantity is a whole number from 1 to 9999, and a price cannot be negative. The prefix is
// display only and is not part of value().
QDoubleSpinBox *amountBox(double lo, double hi, int decimals, const QString &prefix, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setRange(lo, hi);
    box->setDecimals(decimals);
    box->setPrefix(prefix);
    return box;
}

} // namespace

// The cast leaves m_till null when the desk was not opened from a till; the form then offers only
// the custom and catalogue sources. The catalogue snapshot is taken once and held for the dialog's
// life, so rows found in it stay valid while the form is open.
NewLayawayPlanDialog::NewLayawayPlanDialog(VaultDatabase &vault, const DeskScope &scope, QWidget *parent)
    : QDialog(parent), m_vault(vault), m_scope(scope), m_till(dynamic_cast<TillCart *>(scope.owner)),
      m_catalogue(vault.catalogueSnapshot(scope.tenantId))
{
    setObjectName(QStringLiteral("NewLayawayPlanDialog"));
    setWindowTitle(QStringLiteral("New Lipa Pole Pole / Lipa Mdogo Mdogo Plan"));
    setMinimumSize(380, 420);
    resize(740, 560);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(22, 18, 22, 18);
    root->setSpacing(12);
    auto *title = new QLabel(QStringLiteral("Start a New Lipa Mdogo Mdogo / Layaway Plan"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800; background: transparent;"));
    root->addWidget(title);
    auto *caption =
        new QLabel(QStringLiteral("Select an item from your inventory, use your current POS cart, or type "
                                  "any custom item & price."),
                   this);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    root->addWidget(caption);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // Made without a parent because setWidget hands it to the scroll area, which then owns it and
    // the fields created on it.
    auto *grid = new ResponsiveFormGrid(240, 2);
    scroll->setWidget(grid);
    root->addWidget(scroll, 1);

    const QString currency = m_scope.currency;
    const QString prefix = currency + QLatin1Char(' ');
    const std::vector<CartLine> noLines;
    // The empty list lets the rest of the set-up read a cart without asking again whether there is
    // a till.
    const std::vector<CartLine> &cart = m_till ? m_till->tillCartLines() : noLines;
    m_source = new QComboBox(grid);
    m_source->setObjectName(QStringLiteral("LayawaySource"));
    // Added first, so a cart with lines is the preselected source; otherwise the custom item is.
    // Leaving the entry out for an empty cart or no till is what lets sourceChanged, planTotal and
    // save use m_till freely once this source is chosen.
    if (!cart.empty())
        m_source->addItem(QStringLiteral("Current POS Cart (%1 item(s) · %2 %3)")
                              .arg(cart.size())
                              .arg(currency, deskMoney(m_till->tillAmountDue(), 2, m_scope.locale)),
                          QString::fromLatin1(kCart));
    m_source->addItem(QStringLiteral("Custom Item / Phone / Asset (Enter below)"),
                      QString::fromLatin1(kCustom));
    m_source->addItem(QStringLiteral("Catalogue Product (search below)"), QString::fromLatin1(kProduct));
    m_search = new DeskProductPicker(grid);
    m_search->setObjectName(QStringLiteral("LayawayProductSearch"));
    m_search->setCurrency(currency, m_scope.locale);
    m_search->setCatalogue(m_catalogue);
    m_description = new QLineEdit(grid);
    m_description->setObjectName(QStringLiteral("LayawayDescription"));
    m_description->setPlaceholderText(QStringLiteral("e.g. Samsung Galaxy A15 128GB / 5-Seater Sofa"));
    m_qty = amountBox(1, 9999, 0, QString(), grid);
    m_qty->setObjectName(QStringLiteral("LayawayQuantity"));
    m_qty->setValue(1);
    m_price = amountBox(0, 99999999, 2, prefix, grid);
    m_price->setObjectName(QStringLiteral("LayawayPrice"));
    m_deposit = amountBox(0, 99999999, 2, prefix, grid);
    m_deposit->setObjectName(QStringLiteral("LayawayDeposit"));
    // The till's customer fills the name and phone as a starting point; both stay editable, and
    // save reads the fields, not the till.
    const TillCustomer customer = m_till ? m_till->tillCustomer() : TillCustomer{};
    m_name = new QLineEdit(customer.name, grid);
    m_name->setObjectName(QStringLiteral("LayawayCustomer"));
    m_name->setPlaceholderText(QStringLiteral("Customer Full Name *"));
    m_phone = new QLineEdit(customer.phone, grid);
    m_phone->setObjectName(QStringLiteral("LayawayPhone"));
    m_phone->setPlaceholderText(QStringLiteral("Customer Phone (e.g. 0712345678)"));
    m_method = new QComboBox(grid);
    m_method->setObjectName(QStringLiteral("LayawayMethod"));
    m_method->addItems({QStringLiteral("M-Pesa"), QStringLiteral("Cash"), QStringLiteral("Card"),
                        QStringLiteral("Bank Transfer")});
    m_reference = new QLineEdit(grid);
    m_reference->setObjectName(QStringLiteral("LayawayReference"));
    m_reference->setPlaceholderText(QStringLiteral("Optional M-Pesa / Transaction Ref"));
    m_due = new QDateEdit(m_scope.today.addDays(30), grid);
    m_due->setCalendarPopup(true);
    m_due->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_notes = new QLineEdit(grid);
    m_notes->setPlaceholderText(
        QStringLiteral("e.g. Weekly KES 1,500 installments · IMEI / Serial / Collection notes"));

    const auto field = [&](const QString &label, QWidget *w, bool full = false) {
        w->setMinimumHeight(38);
        w->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addField(label, w, full);
    };
    field(QStringLiteral("Product / Source:"), m_source, true);
    field(QStringLiteral("Find Product:"), m_search, true);
    field(QStringLiteral("Item Description *:"), m_description);
    field(QStringLiteral("Quantity:"), m_qty);
    field(QStringLiteral("Unit Price (%1) *:").arg(currency), m_price);
    field(QStringLiteral("Initial Deposit (%1):").arg(currency), m_deposit);
    field(QStringLiteral("Customer Full Name *:"), m_name);
    field(QStringLiteral("Customer Phone:"), m_phone);
    field(QStringLiteral("Deposit Payment Method:"), m_method);
    field(QStringLiteral("M-Pesa / Payment Ref:"), m_reference);
    field(QStringLiteral("Target Completion Date:"), m_due);
    field(QStringLiteral("Installment Schedule / Notes:"), m_notes, true);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LayawaySummary"));
    m_summary->setWordWrap(true);
    m_summary->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(16, 185, 129, 0.12); color: #065F46; border: 1px solid "
                       "rgba(16, 185, 129, 0.35); "
                       "border-radius: 10px; padding: 10px 14px; font-size: 13px; font-weight: 800; }"));
    root->addWidget(m_summary);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setMinimumHeight(38);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The doubled ampersand shows as one; a single one would be taken as a keyboard shortcut mark.
    auto *start = new QPushButton(QStringLiteral("  + Reserve Stock && Start Plan"), this);
    start->setObjectName(QStringLiteral("PrimaryBtn"));
    start->setIcon(glyphIcon(0xF274, Qt::white, 12));
    start->setMinimumSize(220, 38);
    start->setCursor(Qt::PointingHandCursor);
    connect(start, &QPushButton::clicked, this, &NewLayawayPlanDialog::save);
    buttons->addWidget(cancel);
    buttons->addWidget(start);
    root->addLayout(buttons);

    // Connected only after every field exists and has its first value, so nothing above runs a
    // handler on a half-built form.
    connect(m_source, &QComboBox::currentIndexChanged, this, [this] { sourceChanged(); });
    // The id is stored before the product is shown, since pickedProduct looks it up by
    // m_productId.
    connect(m_search, &DeskProductPicker::productPicked, this, [this](const QString &id) {
        m_productId = id;
        showPickedProduct();
    });
    for (QDoubleSpinBox *box : {m_qty, m_price, m_deposit})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { updateSummary(); });
    // The first source was selected before the connection was made, so its fields and the summary
    // are filled by hand here.
    sourceChanged();
}

NewLayawayPlanDialog::~NewLayawayPlanDialog() = default;

QCompleter *NewLayawayPlanDialog::productCompleter() const { return m_search->completer(); }

void NewLayawayPlanDialog::searchProducts(const QString &text) { m_search->narrow(text); }

bool NewLayawayPlanDialog::pickProduct(const QString &productId)
{
    // The picker tells back through productPicked, which shows the product.
    return m_search->pick(productId);
}

// Brings the form to the catalogue source whatever was selected before, then fills it from the
// product in m_productId.
void NewLayawayPlanDialog::showPickedProduct()
{
    // Picking a second product while the catalogue source is already selected changes no index and
    // so sends no signal; the direct call covers that case.
    const int index = m_source->findData(QString::fromLatin1(kProduct));
    if (m_source->currentIndex() != index)
        m_source->setCurrentIndex(index); // runs sourceChanged
    else
        sourceChanged();
}

// Returns null without a snapshot, before a pick, or when the id is not in the snapshot. The
// pointer leads into the row list held by m_catalogue, so it must not be kept beyond the dialog.
const CatalogueItem *NewLayawayPlanDialog::pickedProduct() const
{
    if (!m_catalogue || m_productId.isEmpty()) return nullptr;
    // byId gives a position in rows, not the item itself.
    const auto it = m_catalogue->byId.constFind(m_productId);
    return it == m_catalogue->byId.cend() ? nullptr : &m_catalogue->rows[*it];
}

// Sets which fields are open and fills them for the selected source. It also runs when another
// product is picked, so it must cope with being called again on fields that are already filled.
void NewLayawayPlanDialog::sourceChanged()
{
    const QString source = m_source->currentData().toString();
    const bool cart = source == QLatin1String(kCart);
    // The goods of a cart come from the till, so the fields describing one item are closed. Values
    // set below still show in them, as a disabled field can be changed by code.
    m_description->setEnabled(!cart);
    m_qty->setEnabled(!cart);
    m_price->setEnabled(!cart);
    m_search->setEnabled(!cart);
    // A cart already paid for brings its payment as the deposit, as it was paid.
    TillDeposit paid;
    // The source is tested first, so the till is not touched for other sources, where it may be
    // null.
    const bool paidCart = cart && m_till->tillPaymentAsDeposit(&paid);
    m_deposit->setEnabled(!paidCart);
    m_method->setEnabled(!paidCart);
    m_reference->setReadOnly(paidCart);
    // Fills the deposit, method and reference from the payment and remembers the reference. When
    // the cashier moves to another source, the remembered text is what tells the cart's reference
    // apart from one typed by hand, which is kept.
    if (paidCart) {
        m_deposit->setValue(paid.amount);
        m_method->setCurrentText(paid.method);
        m_reference->setText(paid.reference);
        m_paidReference = paid.reference;
    } else if (!m_paidReference.isEmpty() && m_reference->text() == m_paidReference) {
        // The cart's payment stays with the cart.
        m_reference->clear();
        m_paidReference.clear();
    }
    if (cart) {
        // This text is also a mark: its opening words are looked for below when the source
        // changes, so both places must use the same wording.
        m_description->setText(QStringLiteral("POS Cart (%1 item(s))").arg(m_till->tillCartLines().size()));
        m_qty->setValue(1);
        // For show only: planTotal takes a cart's total from the till, not from quantity times
        // price.
        m_price->setValue(m_till->tillAmountDue());
        // An unpaid cart gets a proposal based on a quarter of the amount due, which the cashier
        // can change. A paid one keeps the amount already taken.
        if (!paidCart) m_deposit->setValue(layawayProposedDeposit(m_till->tillAmountDue(), 0.25));
    } else if (m_description->text().startsWith(QStringLiteral("POS Cart ("))) {
        // Only the description written for the cart is removed; one typed for a custom item stays.
        m_description->clear();
    }
    // With this source selected but nothing picked yet the fields are left alone, and save refuses
    // until a product is chosen.
    if (source == QLatin1String(kProduct)) {
        if (const CatalogueItem *p = pickedProduct()) {
            m_description->setText(p->name);
            m_price->setValue(p->unit_price);
            // A deposit already typed stays.
            if (m_deposit->value() <= 0 && p->unit_price > 0)
                m_deposit->setValue(layawayProposedDeposit(p->unit_price, 0.2));
        }
    }
    // Needed even though the boxes report their own changes: a box set to the value it already has
    // sends no signal, and a switch of source can change how the total is worked out.
    updateSummary();
}

// The one place the total is worked out, so the summary and the stored plan agree. Three units at
// 1,500 give 4,500; a cart gives the till's amount due at the moment of the call.
double NewLayawayPlanDialog::planTotal() const
{
    if (m_source->currentData().toString() == QLatin1String(kCart)) return m_till->tillAmountDue();
    return std::max(m_qty->value() * m_price->value(), 0.0);
}

// Display only, and forgiving while the cashier types: with a total of 4,500, a deposit of 900
// shows a balance of 3,600, and one of 5,000 shows as 4,500 with a balance of 0. save still
// refuses the latter.
void NewLayawayPlanDialog::updateSummary()
{
    const double total = planTotal();
    const double deposit = std::min(m_deposit->value(), total);
    const double balance = std::max(total - deposit, 0.0);
    // All values go in through one arg call, which puts the currency at every %1 and does not
    // search the inserted text for further place marks.
    m_summary->setText(
        QStringLiteral("Plan Total: %1 %2   ·   Initial Deposit: %1 %3   ·   Balance Due: %1 %4")
            .arg(m_scope.currency, deskMoney(total, 2, m_scope.locale), deskMoney(deposit, 2, m_scope.locale),
                 deskMoney(balance, 2, m_scope.locale)));
}

// Each refusal shows a toast and returns with the dialog open, the entries kept and nothing
// stored. The outcome is read afterwards from created(), plan() and deposit().
void NewLayawayPlanDialog::save()
{
    const QString source = m_source->currentData().toString();
    const bool cart = source == QLatin1String(kCart);
    const double total = planTotal();
    if (m_name->text().trimmed().isEmpty()) {
        showToast(this, QStringLiteral("Customer Name Required"),
                  QStringLiteral("Please enter the customer's full name."), true);
        m_name->setFocus();
        return;
    }
    if (total <= 0) {
        showToast(this, QStringLiteral("Price Required"),
                  QStringLiteral("Please enter a selling price greater than 0."), true);
        m_price->setFocus();
        return;
    }
    // The half-cent margin absorbs rounding in quantity times price. 100 units at 0.29 come to
    // 28.999999999999996, so a full deposit of 29.00 would fail a plain comparison; with the
    // margin it passes, and 29.01 is refused.
    if (m_deposit->value() > total + 0.005) {
        showToast(this, QStringLiteral("Invalid Deposit"),
                  QStringLiteral("Initial deposit cannot exceed the plan total."), true);
        m_deposit->setFocus();
        return;
    }
    // Text and price left in the fields are not enough under the catalogue source: without a
    // product behind them the line would not be tied to a catalogue item.
    if (source == QLatin1String(kProduct) && !pickedProduct()) {
        showToast(this, QStringLiteral("Product Required"),
                  QStringLiteral("Pick a product from the search list, or choose a custom item."), true);
        m_search->setFocus();
        return;
    }
    // A payment already made for the cart goes onto the plan as its deposit,
    // as the till holds it; one that cannot be a deposit (a prompt with no
    // final answer, several tenders) keeps the cart in the till to be sold.
    QString method = m_method->currentText();
    QString reference = m_reference->text().trimmed();
    double deposit = m_deposit->value();
    bool paidCart = false;
    if (cart) {
        // The till is asked again here instead of trusting the fields, which were filled when the
        // source was last changed.
        const QString paid = m_till->tillPaymentHeld();
        TillDeposit taken;
        paidCart = !paid.isEmpty() && m_till->tillPaymentAsDeposit(&taken);
        // Payment held but not usable as a deposit: stop before anything is stored, since emptying
        // the cart later would part the goods from the money.
        if (!paid.isEmpty() && !paidCart) {
            showToast(this, QStringLiteral("Customer Has Already Paid"),
                      QStringLiteral("This customer has already paid %1 for the cart in the till: complete its sale "
                                     "with that payment instead of putting the cart on a plan.")
                          .arg(paid),
                      true);
            return;
        }
        // The till's own figures replace whatever the form shows, so the plan records the payment
        // that was really taken.
        if (paidCart) {
            method = taken.method;
            reference = taken.reference;
            deposit = taken.amount;
        }
    }
    // The plan is put together only after every check has passed. The deposit, its method and its
    // reference are not part of this record; they go to the vault beside it.
    LayawayPlan plan;
    plan.customer_name = m_name->text().trimmed();
    plan.customer_phone = m_phone->text().trimmed();
    plan.currency = m_scope.currency;
    plan.total_amount = total;
    plan.status = QStringLiteral("active");
    plan.due_date = m_due->date().toString(QStringLiteral("yyyy-MM-dd"));
    plan.notes = m_notes->text().trimmed();
    if (cart)
        plan.items = layawayCartLines(m_till->tillCartLines(), m_scope.today);
    else {
        // The picked product read whole, as stored now.
        InventoryItem picked;
        // The snapshot row only supplies the id. If the item can no longer be read, null is passed
        // and the line has just the description, quantity and price from the form. Those three are
        // passed from the fields in either case, so the cashier's changes to a product's name or
        // price count.
        const CatalogueItem *listed = source == QLatin1String(kProduct) ? pickedProduct() : nullptr;
        const bool whole = listed && m_vault.inventoryItemById(m_scope.tenantId, listed->id, &picked);
        plan.items = {layawayItemLine(whole ? &picked : nullptr, m_description->text(), m_qty->value(),
                                      m_price->value())};
    }
    QString error;
    // The cart is still untouched at this point, so a failed save loses nothing and the cashier
    // can correct the entries and try again.
    if (!m_vault.createLayawayPlan(m_scope.tenantId, plan, method, reference, deposit, &error)) {
        showToast(this, QStringLiteral("Could Not Save Plan"),
                  error.isEmpty() ? QStringLiteral("Please verify stock availability and try again.") : error,
                  true);
        return;
    }
    // The goods are on the plan now; selling them from the cart too would sell them twice.
    if (paidCart)
        m_till->emptyTillCartIntoPlan();
    else if (cart)
        m_till->emptyTillCart();
    // The results are set before accept, which ends the dialog's run and lets the caller read
    // them.
    m_created = true;
    m_plan = plan;
    // Capped at the total in the same way as the summary, so the figure reported never exceeds
    // what the plan is for.
    m_depositTaken = std::min(deposit, total);
    accept();
}

} // namespace solvanta
