// Keeping a sale: the cart draft (written a moment after the last change,
// and at once before the page goes away), holding a sale aside under a label,
// and recalling it.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

namespace {

// The vault's one cart draft; the sale that posts the cart deletes it.
constexpr char kCartDraftKey[] = "pos_cart_draft";

} // namespace

// Moves the cart between three places: the till's live members, the single stored draft and the
// list of parked carts. A change only marks the draft dirty and starts a timer; the write itself
// happens later or on a flush. Draft and parked carts share the JSON built by cartJson(), so a key
// added there reaches both. Restoring and resuming raise m_restoringDraft while they fill the
// till, which keeps a half-loaded cart from being scheduled for saving.
void PosPage::saveCartDraft()
{
    if (m_restoringDraft || !m_vault) return;
    m_draftDirty = true;
    // One write for a run of changes: the timer is not pushed back by later
    // changes, so a steady stream of scans is still written every interval.
    if (!m_draftTimer->isActive()) m_draftTimer->start();
}

// The dirty flag is cleared only when the vault reports a successful write, so after a failure the
// next call tries again. With nothing changed, the call costs nothing.
void PosPage::writeCartDraftNow()
{
    if (!m_draftDirty || !m_vault || !m_vault->isOpen()) return;
    if (m_vault->writeSecureValue(QLatin1String(kCartDraftKey), cartJson())) m_draftDirty = false;
}

// Stops the timer first, so no tick is left pending for a draft that is written right here.
void PosPage::flushCartDraft()
{
    m_draftTimer->stop();
    writeCartDraftNow();
}

// Fills the till from the stored draft. With a closed vault nothing is loaded, but the summary,
// badge and cart are still drawn from the current members.
void PosPage::restoreCartDraft()
{
    // While this is set saveCartDraft() returns at once, so filling the fields cannot mark the
    // draft dirty.
    m_restoringDraft = true;
    QJsonObject stored;
    if (m_vault && m_vault->isOpen()) {
        // The draft's tender is kept while it is offered; the catalogue waits
        // for the page to be shown.
        refreshPaymentMethodChips();
        QString name;
        QString phone;
        QString method;
        m_cartLines = m_vault->loadPosCartDraft(&name, &phone, &method);
        // The stored draft is parsed a second time because the call above hands back only the
        // lines, name, phone and method. The keys that cartJson() took from tillKeys() have to be
        // read from the raw object.
        stored = QJsonDocument::fromJson(m_vault->readSecureValue(QLatin1String(kCartDraftKey)).toUtf8()).object();
        m_customerNameEdit->setText(name);
        m_customerPhoneEdit->setText(phone);
        if (!method.isEmpty()) selectPaymentMethod(method);
        takeTillKeys(stored, true);
    }
    m_restoringDraft = false;
    refreshCustomerSummary();
    // A cart another operator left in the till (the program ended with it)
    // is theirs: it waits under their name, not in this operator's till.
    if (!m_cartOperatorKey.isEmpty() && m_cartOperatorKey != operatorKey()) {
        QString error;
        holdForOperator(m_cartOperatorName, &error);
    }
    // Refreshed after the operator check, since that step may just have added a held cart.
    refreshRecallBadge();
    renderCart();
}

// Serializes the whole till. The name and phone are trimmed, so spaces around them do not survive
// a restore.
QString PosPage::cartJson() const
{
    QJsonObject cart = tillKeys();
    const QJsonObject draft =
        VaultDatabase::posCartDraftObject(m_cartLines, m_customerNameEdit->text().trimmed(),
                                          m_customerPhoneEdit->text().trimmed(), m_paymentMethod);
    // The draft's keys go in on top of the till's keys; if both had the same key, the draft's
    // value would win.
    for (auto it = draft.begin(); it != draft.end(); ++it)
        cart.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(cart).toJson(QJsonDocument::Compact));
}

// Takes a snapshot of the till under a new id without changing the till. It uses the vault's
// clock, so the caller must have checked m_vault.
ParkedCart PosPage::parkedCartNow(const QString &label) const
{
    ParkedCart cart;
    cart.id = VaultCore::newUuid();
    cart.label = label;
    cart.customer_name = m_customerNameEdit->text().trimmed();
    cart.customer_phone = m_customerPhoneEdit->text().trimmed();
    cart.created_at = m_vault->clock().nowIso();
    // Each line is rounded before it is added: quantities 1.5, 0.4 and 2 give 2 + 0 + 2 = 4. A
    // cart with a single line of 0.3 would come to 0, and the lower bound below raises it to 1.
    double units = 0;
    for (const CartLine &line : m_cartLines)
        units += std::round(line.qty);
    cart.item_count = std::max(1, int(units));
    cart.grand_total = amountDue();
    cart.cart_json = cartJson();
    return cart;
}

// Parks the live cart and empties the till. Every way out before the save succeeds leaves the cart
// where it is.
void PosPage::holdCurrentSale()
{
    if (!m_vault || !canChangeCart(false)) return;
    // With nothing to hold, the same action opens the recall list instead.
    if (m_cartLines.empty()) {
        openRecallParkedDialog();
        return;
    }
    if (cartMoneyHeld() &&
        !askToLetGoOfCart(QStringLiteral("The held cart keeps the payment: recall it and press Complete Sale to "
                                         "store the sale with it. Hold the cart anyway?")))
        return;
    // The suggested label is the customer's name, or the local time when there is none, such as
    // "Counter Hold · 14:05".
    const QString name = m_customerNameEdit->text().trimmed();
    const QString fallback =
        !name.isEmpty()
            ? name
            : QStringLiteral("Counter Hold · %1")
                  .arg(m_vault->clock().currentUtc().toLocalTime().toString(QStringLiteral("HH:mm")));
    const std::optional<QString> answer =
        questions().askText(this, QStringLiteral("Hold / Park Current Sale (F4)"),
                            QStringLiteral("Reference label for this parked customer cart:"), fallback);
    // No value means the question was cancelled and nothing is parked. An answer of only spaces is
    // different: it parks the cart under the suggested label.
    if (!answer) return;
    const QString labelText = answer->trimmed().isEmpty() ? fallback : answer->trimmed();

    QString error;
    if (!m_vault->saveParkedCart(tenantId(), parkedCartNow(labelText), &error)) {
        showToast(this, QStringLiteral("Sale Not Parked"), error, true);
        return;
    }
    // The till is reset only after the parked copy is stored; done earlier, a failed save would
    // lose the sale.
    resetCart(true);
    refreshRecallBadge();
    focusSearchField();
    showToast(this, QStringLiteral("Sale Parked on Hold"),
              labelText + QStringLiteral(" — click Recall anytime to resume."), false);
}

// Lists the parked carts as they were when the dialog opened. The rows are not updated in place: a
// discard closes the dialog and this method runs again with a fresh list.
void PosPage::openRecallParkedDialog()
{
    if (!m_vault) return;
    const QString currency = baseCurrency();
    const std::vector<ParkedCart> carts = m_vault->loadParkedCarts(tenantId());
    if (carts.empty()) {
        showToast(this, QStringLiteral("No Parked Carts"),
                  QStringLiteral("Press Hold (F4) while items are in the cart to park a customer order."),
                  false);
        return;
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("RecallDialog"));
    dialog.setWindowTitle(QStringLiteral("Recall Parked / Held Sales"));
    dialog.setMinimumSize(680, 400);
    // A little wider than its minimum, so the reference column's title shows whole.
    dialog.resize(740, 420);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    auto *table = new QTableWidget(int(carts.size()), 5, &dialog);
    table->setObjectName(QStringLiteral("RecallTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Reference / Customer"), QStringLiteral("Time"),
                                      QStringLiteral("Items"), QStringLiteral("Total"),
                                      QStringLiteral("Actions")});
    styleDataTable(table, 46);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 5; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const QLocale english(QLocale::English);
    // Set by a discard handler and read once the dialog has closed. It is captured by reference,
    // so it has to outlive the dialog's run.
    bool reopen = false;
    for (int row = 0; row < int(carts.size()); ++row) {
        const ParkedCart &cart = carts[std::size_t(row)];
        auto *labelItem = new QTableWidgetItem(cart.label);
        QFont bold = labelItem->font();
        bold.setWeight(QFont::Bold);
        labelItem->setFont(bold);
        table->setItem(row, 0, labelItem);
        const QDateTime at = QDateTime::fromString(cart.created_at, Qt::ISODateWithMs);
        // Falls back to the format without milliseconds. If neither parses, the cell shows five
        // characters from position 11 of the text, which in "2025-03-04T09:15:00" is "09:15", with
        // no conversion to local time.
        const QDateTime atPlain = at.isValid() ? at : QDateTime::fromString(cart.created_at, Qt::ISODate);
        table->setItem(row, 1,
                       new QTableWidgetItem(atPlain.isValid()
                                                ? atPlain.toLocalTime().toString(QStringLiteral("HH:mm"))
                                                : cart.created_at.mid(11, 5)));
        table->setItem(row, 2, new QTableWidgetItem(QStringLiteral("%1 pcs").arg(cart.item_count)));
        table->setItem(
            row, 3,
            new QTableWidgetItem(currency + QLatin1Char(' ') + english.toString(cart.grand_total, 'f', 2)));
        auto *cell = new QWidget(table);
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(6, 4, 8, 4);
        cellLayout->setSpacing(6);
        auto *resume = new QPushButton(QStringLiteral(" Resume"), cell);
        resume->setObjectName(QStringLiteral("PrimaryBtn"));
        resume->setFixedHeight(30);
        resume->setCursor(Qt::PointingHandCursor);
        // The handler keeps its own copy of the cart, so it does not depend on the loop's
        // reference.
        const ParkedCart copy = cart;
        connect(resume, &QPushButton::clicked, &dialog,
                [this, copy, &dialog]() { resumeParkedCart(copy, &dialog); });
        auto *discard = new QPushButton(cell);
        discard->setObjectName(QStringLiteral("TableActionBtn"));
        discard->setFixedSize(30, 30);
        discard->setIcon(glyphIcon(0xF2ED, QColor("#E11D48"), 11));
        discard->setToolTip(QStringLiteral("Discard parked cart"));
        discard->setCursor(Qt::PointingHandCursor);
        const QString id = cart.id;
        connect(discard, &QPushButton::clicked, &dialog, [this, id, &dialog, &reopen]() {
            // The right to change the cart is asked for at the press, so the list can be looked at
            // without it.
            if (!canChangeCart(true)) return;
            m_vault->removeParkedCart(tenantId(), id);
            refreshRecallBadge();
            reopen = true;
            dialog.reject();
        });
        cellLayout->addWidget(resume);
        cellLayout->addWidget(discard);
        table->setCellWidget(row, 4, cell);
    }
    layout->addWidget(table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    close->setObjectName(QStringLiteral("TableActionBtn"));
    connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    questions().runDialog(&dialog);
    // Reopening happens here and not in the handler, so dialogs do not nest inside each other. If
    // the last cart was discarded, the new call finds an empty list and shows the "No Parked
    // Carts" toast instead.
    if (reopen) openRecallParkedDialog();
}

// Puts a parked cart into the till. All refusals and questions come first; once the members are
// being replaced there is no way back to the former cart.
void PosPage::resumeParkedCart(const ParkedCart &cart, QDialog *dialog)
{
    if (!m_vault || !canChangeCart(true)) return;
    // Replacing the cart would leave its payment on no sale.
    if (cartMoneyHeld()) {
        showToast(this, QStringLiteral("Customer Has Already Paid"),
                  QStringLiteral("This customer has already paid %1. Complete or hold the cart in the till before "
                                 "resuming another.")
                      .arg(tillPaymentHeld()),
                  true);
        return;
    }
    // An empty till is filled without asking; the question appears only when lines would be
    // replaced.
    if (!m_cartLines.empty()) {
        const QString text =
            QStringLiteral("Your active cart currently has items. Replace it with \"%1\"?").arg(cart.label);
        if (!questions().askYesNo(this, QStringLiteral("Replace Active Cart?"), text)) return;
    }
    const QJsonObject stored = QJsonDocument::fromJson(cart.cart_json.toUtf8()).object();
    const QJsonArray items = stored.value(QLatin1String("items")).toArray();
    // Handed-over lines (a booking, an outwork order, a tab's lines) come
    // back with what they settle, as the draft's do.
    std::vector<CartLine> lines;
    // The lines are rebuilt against the current inventory list, which is loaded only when the
    // parked cart has items.
    if (!items.isEmpty())
        lines = VaultDatabase::posCartLinesOf(items, m_vault->listInventoryItems(tenantId(), false));

    m_restoringDraft = true;
    m_cartLines = std::move(lines);
    m_customerNameEdit->setText(stored.value(QLatin1String("customer_name")).toString());
    m_customerPhoneEdit->setText(stored.value(QLatin1String("customer_phone")).toString());
    const QString method = stored.value(QLatin1String("payment_method")).toString();
    // A parked cart without a stored method leaves the till's present selection alone.
    if (!method.isEmpty()) selectPaymentMethod(method);
    // Recalled, the cart is the recalling operator's, with the payment it held.
    takeTillKeys(stored, false);
    // Must be lowered before saveCartDraft() below, which does nothing while it is set; the
    // resumed cart would then not be scheduled as the new draft.
    m_restoringDraft = false;

    m_vault->removeParkedCart(tenantId(), cart.id);
    refreshRecallBadge();
    refreshCustomerSummary();
    renderCart();
    saveCartDraft();
    // The dialog may be null, so a cart can also be resumed without the recall list open.
    if (dialog) dialog->accept();
    showToast(this, QStringLiteral("Parked Sale Resumed"), cart.label, false);
}

} // namespace solvanta
