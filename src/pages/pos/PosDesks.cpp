// The till's side of the desks: the desk buttons with their counts, and the
// cart lines desks hand over (a booking, a returned outwork order) or take
// away (a layaway plan made from the cart).
#include "data/VaultDatabase.h"
#include "data/desks/RegisterDeskCounts.h"
#include "data/desks/ServiceJobFigures.h"
#include "data/store/CollectionStore.h"
#include "pages/pos/PosPage.h"
#include "records/Plans.h"
#include "records/SalesModules.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QShortcut>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace solvanta {

namespace {

// Lays the desk buttons out in rows, as many to a row as the catalogue card's
// width gives each its whole caption, again whenever the card changes width.
class DeskButtonFlow : public QObject {
public:
    DeskButtonFlow(QWidget *card, QGridLayout *grid) : QObject(card), m_card(card), m_grid(grid)
    {
        setObjectName(QStringLiteral("DeskButtonFlow"));
        card->installEventFilter(this);
    }
    void setButtons(const QList<QPushButton *> &buttons)
    {
        m_buttons = buttons;
        m_columns = 0;
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) place();
        return false;
    }

private:
    void place()
    {
        if (m_buttons.isEmpty()) return;
        // Room for a count of a few digits more than the caption shows now.
        int widest = 0;
        for (QPushButton *b : std::as_const(m_buttons)) widest = qMax(widest, b->sizeHint().width() + 14);
        const QMargins m = m_card->contentsMargins() + (m_card->layout() ? m_card->layout()->contentsMargins()
                                                                            : QMargins());
        const int room = m_card->width() - m.left() - m.right();
        const int spacing = qMax(0, m_grid->horizontalSpacing());
        const int columns = qBound(1, (room + spacing) / (widest + spacing), int(m_buttons.size()));
        if (columns == m_columns) return;
        m_columns = columns;
        for (QPushButton *b : std::as_const(m_buttons)) m_grid->removeWidget(b);
        for (int c = 0; c < m_buttons.size(); ++c) m_grid->setColumnStretch(c, c < columns ? 1 : 0);
        for (int i = 0; i < m_buttons.size(); ++i) m_grid->addWidget(m_buttons.at(i), i / columns, i % columns);
    }

    QWidget *m_card;
    QGridLayout *m_grid;
    QList<QPushButton *> m_buttons;
    int m_columns = 0;
};

struct DeskButton {
    const char *desk;
    const char *caption; // %1: the count, when the button has one
    int glyph;
    const char *colour;
    const char *tip;
};

// In the till's order; desks not built yet have no button.
constexpr DeskButton kDeskButtons[] = {
    {"hospitality_floor", " Tables / KOT (%1)", 0xF2E7, "#8B5CF6",
     "Hotel, Restaurant & Bar Mode (F6) — Open Tables, Rooms, Merge/Split Bills & Kitchen/Bar Tickets "
     "(KOT/BOT)"},
    {"layaway_plans", " Lipa Pole Pole (%1)", 0xF274, "#059669",
     "Lipa Pole Pole (Layaway / Installments) — Reserve cart items, collect partial Cash/M-Pesa deposits & "
     "release "
     "goods on completion"},
    {"service_job_cards", " Job Cards (%1)", 0xF013, "#0EA5E9",
     "Service & Workshop Repair Job Cards — Intake customer devices/vehicles, attach spare parts, print intake slip "
     "& bill on collection"},
    {"delivery_dispatch", " Dispatch (%1)", 0xF0D1, "#D97706",
     "Delivery Dispatch, Rider / Driver Tracking, Gate Pass Slip & Cash-on-Delivery (COD) Settlement"},
    {"returnable_containers", " Empties / Gas (%1)", 0xF2F1, "#0D9488",
     "Returnable Crates, LPG Gas Cylinder Shells (6kg / 13kg) & Water Bottle Deposits"},
    {"service_appointments", " Bookings (%1)", 0xF073, "#DB2777",
     "Salon, Clinic, Spa, Car Wash & Service Appointments — Schedule & Load to POS Checkout"},
    {"promotions_studio", " Promos", 0xF02B, "#F59E0B",
     "Manage Gift Vouchers (GIFT-XXXX), Promo Codes, Buy-X-Get-Y (BOGO) & Happy Hour Discounts"},
};

void setCaption(QPushButton *button, const QString &caption)
{
    if (!button) return;
    button->setText(caption);
    button->setProperty("sd_orig_text", caption);
}

} // namespace

TillCustomer PosPage::tillCustomer() const
{
    return {m_customerNameEdit->text().trimmed(), m_customerPhoneEdit->text().trimmed(), false, salesRepId()};
}

bool PosPage::takeHandoffLine(const CartLine &line, const TillCustomer &customer, QString *why)
{
    if (!canChangeCart(false)) {
        if (why) *why = QStringLiteral("Your current role cannot ring up sales.");
        return false;
    }
    for (const CartLine &held : m_cartLines) {
        if (!line.handoff_id.isEmpty() && held.handoff_kind == line.handoff_kind &&
            held.handoff_id == line.handoff_id) {
            // One sale settles it once; a second line would bill the customer twice.
            if (why) *why = line.item.name + QStringLiteral(" is already in the cart.");
            return false;
        }
    }
    m_cartLines.push_back(line);
    if (!customer.name.isEmpty()) m_customerNameEdit->setText(customer.name);
    if (customer.replacePhone || !customer.phone.isEmpty()) m_customerPhoneEdit->setText(customer.phone);
    if (!customer.salesRepId.isEmpty()) {
        const int rep = m_salesRepCombo->findData(customer.salesRepId);
        if (rep >= 0) m_salesRepCombo->setCurrentIndex(rep);
    }
    refreshDeskBadges();
    renderCart();
    saveCartDraft();
    return true;
}

bool PosPage::tillPaymentAsDeposit(TillDeposit *deposit)
{
    // Only money known to be in: a prompt with no final answer is not.
    if (!m_openPrompt.reference.isEmpty() || !m_openPrompt.mpesa_phone.isEmpty()) return false;
    // The whole cart's payment, or else the M-Pesa share of a split.
    const bool share = m_confirmedPayment.isEmpty();
    const ConfirmedPayment &paid = share ? m_splitLeg : m_confirmedPayment;
    if (paid.isEmpty() || !paid.split_tenders.isEmpty()) return false;
    QString method = paid.method;
    if (share || method.startsWith(QLatin1String("M-Pesa"), Qt::CaseInsensitive)) method = QStringLiteral("M-Pesa");
    static const QStringList tenders{QStringLiteral("M-Pesa"), QStringLiteral("Cash"), QStringLiteral("Card"),
                                     QStringLiteral("Bank Transfer")};
    if (!tenders.contains(method)) return false;
    if (deposit) *deposit = TillDeposit{method, paid.reference, paid.amount};
    return true;
}

void PosPage::emptyTillCartIntoPlan()
{
    // The plan holds the payment as its deposit; what a sale of the cart
    // would have needed approved is not needed any more.
    if (m_vault && !m_confirmedApprovals.empty()) m_vault->withdrawCheckoutApprovals(m_confirmedApprovals);
    dropConfirmedPayment();
    m_cartLines.clear();
    renderCart();
    saveCartDraft();
}

void PosPage::emptyTillCart()
{
    // The desks move a cart only once tillPaymentHeld() is empty; a payment
    // still here is let go on the record, never left for the next cart.
    auditDroppedPayment(QStringLiteral("Cart moved to another desk"));
    dropConfirmedPayment();
    m_cartLines.clear();
    renderCart();
    saveCartDraft();
}

bool PosPage::hasTillMessaging() const
{
    return m_gateway != nullptr;
}

bool PosPage::sendTillWhatsApp(const QString &phone, const QString &message,
                               std::function<void(bool, const QString &, const QString &)> done)
{
    if (!m_gateway) return false;
    m_gateway->sendWhatsApp(phone, message, true,
                            [done = std::move(done)](bool sent, const QString &reference, const QString &error) {
                                if (done) done(sent, reference, error);
                            });
    return true;
}

void PosPage::setDeskLauncher(const DeskLauncher &launcher)
{
    m_deskLauncher = launcher;
    for (QPushButton *button : std::as_const(m_deskButtons))
        delete button;
    m_deskButtons.clear();
    if (!m_deskRow || !launcher.has || !launcher.open) return;
    QWidget *card = m_deskRow->parentWidget();
    auto *flow = card ? static_cast<DeskButtonFlow *>(card->findChild<QObject *>(QStringLiteral("DeskButtonFlow"),
                                                                                 Qt::FindDirectChildrenOnly))
                      : nullptr;
    if (!flow && card) {
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(m_deskRow->spacing());
        grid->setVerticalSpacing(m_deskRow->spacing());
        m_deskRow->addLayout(grid, 1);
        flow = new DeskButtonFlow(card, grid);
    }
    QList<QPushButton *> ordered;
    for (const DeskButton &b : kDeskButtons) {
        const QString desk = QString::fromLatin1(b.desk);
        if (!launcher.has(desk)) continue;
        const QString caption = QString::fromUtf8(b.caption);
        auto *button = actionButton(caption.contains(QLatin1String("%1")) ? caption.arg(0) : caption, b.glyph,
                                    QString::fromLatin1(b.colour), 12, QString::fromUtf8(b.tip), this);
        button->setObjectName(QStringLiteral("TableActionBtn"));
        button->setProperty("deskName", desk);
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("sd_orig_text", button->text());
        // The launcher checks the operator's rights on every click, as the hub does.
        connect(button, &QPushButton::clicked, this, [this, desk] {
            if (m_deskLauncher.open) m_deskLauncher.open(this, m_vault, desk);
            refreshDeskBadges();
            refreshTablesBadge();
        });
        m_deskButtons.insert(desk, button);
        ordered << button;
    }
    if (flow) flow->setButtons(ordered);
    // F6 opens the floor, as its button says; the key goes with the button.
    if (QPushButton *floor = m_deskButtons.value(QStringLiteral("hospitality_floor"))) {
        auto *key = new QShortcut(QKeySequence(Qt::Key_F6), floor);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, floor, &QPushButton::click);
    }
    // A sale settles the bookings it carried.
    connect(this, &PosPage::saleCompleted, this, &PosPage::refreshDeskBadges, Qt::UniqueConnection);
    connect(this, &PosPage::saleCompleted, this, &PosPage::refreshTablesBadge, Qt::UniqueConnection);
    refreshDeskBadges();
    refreshTablesBadge();
}

void PosPage::refreshDeskBadges()
{
    if (!m_vault) return;
    const RegisterDeskCounts counts = registerDeskCounts(m_vault->collectionStore(), tenantId());
    if (QPushButton *b = m_deskButtons.value(QStringLiteral("layaway_plans")))
        setCaption(b, QStringLiteral(" Lipa Pole Pole (%1)").arg(counts.activeLayawayPlans));
    if (QPushButton *b = m_deskButtons.value(QStringLiteral("returnable_containers")))
        setCaption(b, QStringLiteral(" Empties / Gas (%1)").arg(counts.containersOut));
    if (QPushButton *b = m_deskButtons.value(QStringLiteral("service_appointments")))
        setCaption(b, QStringLiteral(" Bookings (%1)").arg(counts.openBookings));
    const ServiceJobCounts service = serviceJobCounts(m_vault->collectionStore(), tenantId());
    if (QPushButton *b = m_deskButtons.value(QStringLiteral("service_job_cards")))
        setCaption(b, QStringLiteral(" Job Cards (%1)").arg(service.openJobCards));
    if (QPushButton *b = m_deskButtons.value(QStringLiteral("delivery_dispatch")))
        setCaption(b, QStringLiteral(" Dispatch (%1)").arg(service.openDispatches));
}

} // namespace solvanta
