// The cart: adding items (with the variant and serial pickers and the expiry
// checks), the cart table and totals, the row buttons, the calculator, the
// promotion, voucher and points figures, and clearing the sale.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "data/sales/TabLines.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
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

// Fixed to English so that amounts look the same whatever the system's locale: 1234.5 gives
// 1,234.50. The locale is built once and then shared by later calls.
QString money(double value)
{
    static const QLocale english(QLocale::English);
    return english.toString(value, 'f', 2);
}

// The object name picks the style sheet rule for the button, and the parent owns it, so it goes
// when its table cell goes.
QPushButton *rowButton(QWidget *parent, const QString &objectName, int glyph, const QColor &colour, int size)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFixedSize(28, 28);
    button->setIcon(glyphIcon(glyph, colour, size));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// ---- adding ----

bool PosPage::addItemToCart(const InventoryItem &item, const ProductVariant *presetVariant,
                            const QString &presetSerial)
{
    // Reset before any return, so the flag speaks only of this attempt; it turns true only when
    // the near-expiry toast is shown. All questions come before the cart is touched, so a false
    // result means that this call added nothing.
    m_addWarned = false;
    if (!canChangeCart(true)) return false;

    ProductVariant variant;
    bool hasVariant = false;
    // A preset variant skips the picker. An item without variants goes on with hasVariant false,
    // and cancelling the picker ends the add.
    if (presetVariant) {
        variant = *presetVariant;
        hasVariant = true;
    } else if (!item.variants.isEmpty()) {
        if (!pickVariant(this, item, &variant)) return false;
        hasVariant = true;
    }

    QString serial = presetSerial.trimmed();
    // Only an item that tracks serials, and came without one, leads to a question. A preset serial
    // is kept for any item and still has to pass the duplicate check below.
    if (item.track_serials && serial.isEmpty()) {
        QStringList inCart;
        for (const CartLine &line : m_cartLines)
            for (const QString &s : line.serial_numbers)
                inCart.append(s.toLower());
        // In-stock serials minus those already in the cart, compared in lower case, so that the
        // cashier is not offered one the check below would refuse. Without a vault the list stays
        // empty and the serial is typed or scanned instead.
        QStringList free;
        if (m_vault) {
            for (const ProductSerial &s :
                 m_vault->listProductSerials(tenantId(), item.id, QStringLiteral("in_stock")))
                if (!inCart.contains(s.serial_number.toLower())) free.append(s.serial_number);
        }
        const std::optional<QString> answer =
            free.isEmpty()
                ? questions().askText(
                      this, QStringLiteral("Scan Serial / IMEI Number"),
                      QStringLiteral("Scan or enter Serial / IMEI number for %1:").arg(item.name), QString())
                : questions().askChoice(
                      this, QStringLiteral("Select or Scan Serial / IMEI"),
                      QStringLiteral("Choose or scan Serial / IMEI number for %1:").arg(item.name), free,
                      true);
        // No answer means the question was cancelled. A blank answer ends the add as well, since a
        // tracked item must not enter the cart here without a serial.
        if (!answer) return false;
        serial = answer->trimmed();
        if (serial.isEmpty()) return false;
    }

    // Looks through all lines, whatever their item, and ignores case: with "ab12" in the cart,
    // "AB12" is refused. This also covers preset and typed serials, which did not go through the
    // filtered list.
    if (!serial.isEmpty()) {
        for (const CartLine &line : m_cartLines) {
            for (const QString &s : line.serial_numbers) {
                if (s.compare(serial, Qt::CaseInsensitive) == 0) {
                    showToast(this, QStringLiteral("Serial Already in Cart"),
                              QStringLiteral("IMEI / Serial ") + serial +
                                  QStringLiteral(" is already in the current cart."),
                              true);
                    return false;
                }
            }
        }
    }

    // The vault's clock comes first, so the expiry check goes by the same day as the vault; the
    // system date is only the fallback.
    const QDate today = m_vault ? m_vault->clock().today() : QDate::currentDate();
    if (item.hasValidExpiry()) {
        const int days = item.daysUntilExpiry(today);
        // Below zero the cashier must agree, and a No leaves the cart as it was. From 0 to 30 days
        // there is only a toast and the add goes on; from 31 there is no message.
        if (days < 0) {
            const QString batch = item.batch_number.isEmpty()
                                      ? QString()
                                      : QStringLiteral(" [Batch ") + item.batch_number + QLatin1Char(']');
            const QString text =
                QStringLiteral(
                    "%1%2 expired on %3.\n\nDo you really want to add an expired batch to this sale?")
                    .arg(item.name, batch, item.expiry_date);
            if (!questions().askYesNo(this, QStringLiteral("Expired Batch Alert (FEFO Protection)"), text))
                return false;
        } else if (days <= 30) {
            m_addWarned = true;
            showToast(this, QStringLiteral("Near-Expiry Batch (FEFO)"),
                      QStringLiteral("%1 expires in %2 day(s) (%3). Sell oldest stock first.")
                          .arg(item.name)
                          .arg(days)
                          .arg(item.expiry_date),
                      true);
        }
    }

    const QString variantId = hasVariant ? variant.id : QString();
    bool found = false;
    // The same item and variant share one line, so adding an item twice gives one line with
    // quantity 2 and, if tracked, two serials. Lines without a variant have an empty variant id
    // and match on the item alone. The search runs after the questions, so it sees the cart as it
    // is now.
    for (CartLine &line : m_cartLines) {
        if (line.item.id != item.id || line.variant_id != variantId) continue;
        line.qty += 1;
        if (!serial.isEmpty()) line.serial_numbers.append(serial);
        found = true;
        break;
    }
    if (!found) {
        CartLine line;
        line.item = item;
        line.qty = 1;
        line.discount_percent = 0;
        if (hasVariant) {
            line.variant_id = variant.id;
            line.variant_name = variant.name;
        }
        if (!serial.isEmpty()) line.serial_numbers.append(serial);
        m_cartLines.push_back(std::move(line));
    }
    // Rendering does not save, so a change to the cart needs both calls: one for the screen, one
    // for the draft.
    renderCart();
    saveCartDraft();
    return true;
}

// Fills out and returns true only when a variation was picked. On cancel, with a null out or
// without variants it returns false and leaves out untouched, so a caller must not read it then.
bool PosPage::pickVariant(QWidget *parent, const InventoryItem &item, ProductVariant *out)
{
    if (!out || item.variants.isEmpty()) return false;
    // An item without its own currency is shown in the base currency.
    QString currency = item.currency.trimmed();
    if (currency.isEmpty()) currency = baseCurrency();

    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("VariantPicker"));
    dialog.setWindowTitle(QStringLiteral("Select Variation — ") + item.name);
    dialog.setMinimumSize(600, 360);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    auto *header = new QHBoxLayout;
    header->addWidget(createIconBadge(0xF5FD, QStringLiteral("#4F46E5"), 40, &dialog));
    auto *titles = new QVBoxLayout;
    auto *name = new QLabel(item.name, &dialog);
    name->setObjectName(QStringLiteral("SectionTitle"));
    name->setTextFormat(Qt::PlainText);
    titles->addWidget(name);
    auto *caption = new QLabel(
        QStringLiteral("Choose a size, color, pack or variation to add to the current sale:"), &dialog);
    caption->setObjectName(QStringLiteral("Caption"));
    titles->addWidget(caption);
    header->addLayout(titles, 1);
    layout->addLayout(header);

    auto *table = new QTableWidget(int(item.variants.size()), 4, &dialog);
    table->setObjectName(QStringLiteral("VariantTable"));
    table->setHorizontalHeaderLabels({QStringLiteral("Variation"), QStringLiteral("SKU / Barcode"),
                                      QStringLiteral("In Stock"), QStringLiteral("Price & Add")});
    styleDataTable(table, 46);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row of the picked variation, or -1 while there is none. The Add buttons and the double click
    // write to this local by reference, so the dialog must run within this function.
    int chosen = -1;
    for (int row = 0; row < item.variants.size(); ++row) {
        const ProductVariant &v = item.variants.at(row);
        auto *nameItem = new QTableWidgetItem(v.name);
        QFont bold = nameItem->font();
        bold.setWeight(QFont::Bold);
        nameItem->setFont(bold);
        table->setItem(row, 0, nameItem);
        // The SKU is shown first, then the barcode, then a dash when both are empty.
        const QString code =
            !v.sku.isEmpty() ? v.sku : (!v.barcode.isEmpty() ? v.barcode : QStringLiteral("—"));
        table->setItem(row, 1, new QTableWidgetItem(code));
        // The shortest form drops needless zeros: 12.0 shows as 12 and 2.5 as 2.5.
        table->setItem(row, 2,
                       new QTableWidgetItem(QStringLiteral("%1 %2").arg(
                           QString::number(v.stock_qty, 'g', QLocale::FloatingPointShortest), item.unit)));
        auto *cell = new QWidget(table);
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(6, 4, 8, 4);
        cellLayout->setSpacing(8);
        // A variant price of zero or less counts as not set, and the item's own price is shown:
        // with the item at 500, a variant at 0 shows 500 and one at 650 shows 650.
        const double price = v.unit_price > 0 ? v.unit_price : item.unit_price;
        auto *priceLabel = new QLabel(currency + QLatin1Char(' ') + money(price), cell);
        priceLabel->setStyleSheet(QStringLiteral("font-weight: 800; color: #059669;"));
        cellLayout->addWidget(priceLabel);
        auto *add = new QPushButton(QStringLiteral(" + Add"), cell);
        add->setObjectName(QStringLiteral("PrimaryBtn"));
        add->setFixedHeight(28);
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QPushButton::clicked, &dialog, [&dialog, &chosen, row]() {
            chosen = row;
            dialog.accept();
        });
        cellLayout->addWidget(add);
        table->setCellWidget(row, 3, cell);
    }
    connect(table, &QTableWidget::cellDoubleClicked, &dialog, [&dialog, &chosen](int row, int) {
        chosen = row;
        dialog.accept();
    });
    layout->addWidget(table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("TableActionBtn"));
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The accepted result alone is not enough: the index must also point at a variant before it is
    // used to read the list.
    if (questions().runDialog(&dialog) != QDialog::Accepted || chosen < 0 || chosen >= item.variants.size())
        return false;
    *out = item.variants.at(chosen);
    return true;
}

// ---- figures ----

double PosPage::cartGrandTotal() const
{
    // The total before promotions and points. Customer pricing counts only while a customer is
    // matched; otherwise a null pointer goes in, and what is left in m_matchedCustomer is ignored.
    return till_pricing::totals(m_cartLines, m_customerMatched ? &m_matchedCustomer : nullptr).grandTotal;
}

double PosPage::promoDiscount(QString *label) const
{
    // Cleared first, so that an early return does not leave the caller with an old label. The
    // voucher code is passed along on each call, which is how a newly entered code reaches the
    // figures.
    if (label) label->clear();
    if (!m_vault || m_cartLines.empty()) return 0;
    return m_vault->cartPromotionDiscount(tenantId(), m_cartLines, cartGrandTotal(), m_appliedVoucherCode,
                                          label);
}

double PosPage::loyaltyRedemption(int *points) const
{
    // Set to zero first, so each early return gives zero points along with the zero value.
    if (points) *points = 0;
    if (!m_redeemPointsCheck->isChecked() || !m_customerMatched || m_matchedCustomer.loyalty_points <= 0)
        return 0;
    // The worth of one point is a stored setting, read on each call and taken as "1" when it is
    // not set; without a vault it is 1.0.
    const double perPoint = m_vault ? till_pricing::loyaltyValuePerPoint(m_vault->readSecureValue(
                                          QStringLiteral("loyalty_value_per_point"), QStringLiteral("1")))
                                    : 1.0;
    const double total = cartGrandTotal();
    if (total <= 0.005) return 0;
    // Points pay only what the promotions leave to pay.
    const LoyaltyRedemption r =
        till_pricing::redeemPoints(m_matchedCustomer.loyalty_points, perPoint, total - promoDiscount());
    if (points) *points = r.points;
    return r.value;
}

double PosPage::amountDue() const
{
    // The promotion is looked up twice here, once directly and once inside loyaltyRedemption, and
    // both must see the same cart and voucher for the figures to agree.
    return till_pricing::amountDue(cartGrandTotal(), promoDiscount(), loyaltyRedemption());
}

// Returns the label of the first line that has one; a cart without any gives an empty string,
// which callers take as no table.
QString PosPage::cartTabSpace() const
{
    for (const CartLine &line : m_cartLines)
        if (const QString space = tabSpaceLabel(line); !space.isEmpty()) return space;
    return {};
}

// ---- the cart table and totals ----

void PosPage::renderCart()
{
    // Rebuilds the table and all the figures from m_cartLines. The row buttons capture their row
    // index, so this must run after any change to the number or order of lines; otherwise a button
    // would act on a different line than the one beside it.
    noteCartOperator();
    const QString currency = baseCurrency();
    const Customer *customer = m_customerMatched ? &m_matchedCustomer : nullptr;
    m_cartTable->setRowCount(int(m_cartLines.size()));
    double subtotal = 0;
    double tax = 0;
    double quantity = 0;
    for (int row = 0; row < int(m_cartLines.size()); ++row) {
        const CartLine &line = m_cartLines[std::size_t(row)];
        const PricedCartLine priced = till_pricing::priceLine(line, customer);
        QString text = line.displayName();
        // Only one price note is shown, and the tier goes before wholesale. A line that has both
        // still gets the wholesale colour below.
        if (priced.tierApplied)
            text += QStringLiteral("  [%1 @ %2]").arg(m_matchedCustomer.tierLabel(), money(priced.unitPrice));
        else if (priced.wholesale)
            text += QStringLiteral("  [Wholesale @ %1]").arg(money(priced.unitPrice));
        // Serials take the place of the warranty note, so a line with serials does not show its
        // months.
        if (!line.serial_numbers.isEmpty())
            text += QStringLiteral("\nSN/IMEI: ") + line.serial_numbers.join(QStringLiteral(", "));
        else if (line.item.warranty_months > 0)
            text += QStringLiteral("  [%1m Warranty]").arg(line.item.warranty_months);

        auto *nameItem =
            new QTableWidgetItem(productImageIcon(line.item.image_data, 28, QStringLiteral("#4F46E5")), text);
        QFont font = nameItem->font();
        font.setWeight(QFont::DemiBold);
        nameItem->setFont(font);
        if (priced.wholesale) nameItem->setForeground(QColor("#059669"));
        // A name longer than two lines of the column is cut; the whole line
        // is in its tool tip.
        nameItem->setToolTip(text);
        m_cartTable->setItem(row, 0, nameItem);

        auto *qtyCell = new QWidget(m_cartTable);
        // Compact, so the name keeps its room on a laptop's narrow cart.
        qtyCell->setMinimumSize(100, 34);
        auto *qtyLayout = new QHBoxLayout(qtyCell);
        qtyLayout->setContentsMargins(4, 3, 6, 3);
        qtyLayout->setSpacing(3);
        const QString rowStyle =
            QStringLiteral("QPushButton#TableActionBtn { padding: 0px; border-radius: 7px; "
                           "min-width: 28px; max-width: 28px; }");
        QPushButton *minus =
            rowButton(qtyCell, QStringLiteral("TableActionBtn"), 0xF068, themeTextColor(), 10);
        minus->setStyleSheet(rowStyle);
        minus->setProperty("cartAction", QStringLiteral("minus"));
        connect(minus, &QPushButton::clicked, this, [this, row]() { decrementCartLine(row); });
        // The limit is half of the last of three decimals: 1.25 shows as 1.250, while 2.0003
        // counts as whole and shows as 2. Only the text is rounded; the line keeps its exact
        // quantity.
        const bool fraction = std::abs(line.qty - std::round(line.qty)) > 0.0005;
        auto *qty = new QPushButton(QString::number(line.qty, 'f', fraction ? 3 : 0), qtyCell);
        qty->setMinimumWidth(fraction ? 48 : 32);
        qty->setFixedHeight(28);
        qty->setCursor(Qt::PointingHandCursor);
        qty->setProperty("cartAction", QStringLiteral("quantity"));
        qty->setToolTip(
            QStringLiteral("Click to enter exact weight / quantity OR sell by customer budget amount "
                           "(e.g. KES 250 worth)"));
        qty->setStyleSheet(
            QStringLiteral("QPushButton { font-weight: 800; background: transparent; border: 1px "
                           "dashed rgba(100,116,139,0.35); border-radius: 6px; padding: 0 4px; }"));
        connect(qty, &QPushButton::clicked, this, [this, row]() { openQuantityCalculatorDialog(row); });
        QPushButton *plus =
            rowButton(qtyCell, QStringLiteral("TableActionBtn"), 0xF067, QColor("#4F46E5"), 10);
        plus->setStyleSheet(rowStyle);
        plus->setProperty("cartAction", QStringLiteral("plus"));
        connect(plus, &QPushButton::clicked, this, [this, row]() { incrementCartLine(row); });
        qtyLayout->addWidget(minus);
        qtyLayout->addWidget(qty);
        qtyLayout->addWidget(plus);
        m_cartTable->setCellWidget(row, 1, qtyCell);

        // Includes tax, so the row totals add up to subtotal plus tax, not to the subtotal label,
        // which is net.
        auto *totalItem = new QTableWidgetItem(money(priced.net + priced.tax));
        totalItem->setFont(font);
        m_cartTable->setItem(row, 2, totalItem);

        auto *removeCell = new QWidget(m_cartTable);
        removeCell->setMinimumWidth(36);
        auto *removeLayout = new QHBoxLayout(removeCell);
        removeLayout->setContentsMargins(2, 3, 6, 3);
        QPushButton *remove =
            rowButton(removeCell, QStringLiteral("GhostIconBtn"), 0xF00D, QColor("#EF4444"), 12);
        remove->setProperty("cartAction", QStringLiteral("remove"));
        connect(remove, &QPushButton::clicked, this, [this, row]() { removeCartLine(row); });
        removeLayout->addWidget(remove);
        m_cartTable->setCellWidget(row, 3, removeCell);

        subtotal += priced.net;
        tax += priced.tax;
        quantity += line.qty;
    }
    // Done after the loop, because the widths depend on the contents of all rows.
    for (int c = 1; c < 4; ++c)
        m_cartTable->resizeColumnToContents(c);
    m_cartStack->refreshEmptyState();

    if (m_cartLines.empty()) {
        m_itemCountLabel->setText(QStringLiteral("0 items in sale"));
    } else {
        // Counts units, not lines: one line of 2 and one of 3 give 5 items.
        const QString count = QString::number(quantity, 'f', 0);
        const QString word = quantity == 1.0 ? QStringLiteral("item") : QStringLiteral("items");
        // A table's bill names its table, so the cashier sees whose it is.
        const QString space = cartTabSpace();
        m_itemCountLabel->setText(space.isEmpty() ? QStringLiteral("%1 %2  ·  Auto-saved").arg(count, word)
                                                  : QStringLiteral("%1  ·  %2 %3").arg(space, count, word));
    }

    int points = 0;
    const double loyalty = loyaltyRedemption(&points);
    // An amount of half a cent or less would round to nothing or barely show, so the row is
    // hidden; the promotion row below uses the same limit.
    m_loyaltyRow->setVisible(loyalty > 0.005);
    m_loyaltyValueLabel->setText(
        QStringLiteral("- %1 %2 (%3 pts)").arg(currency, money(loyalty)).arg(points));
    QString promoLabel;
    const double promo = promoDiscount(&promoLabel);
    m_promoRow->setVisible(promo > 0.005);
    m_promoTitleLabel->setText(promoLabel.isEmpty() ? QStringLiteral("Promo / Voucher Discount")
                                                    : QStringLiteral("Promo: ") + promoLabel);
    m_promoValueLabel->setText(QStringLiteral("- %1 %2").arg(currency, money(promo)));
    m_subtotalLabel->setText(currency + QLatin1Char(' ') + money(subtotal));
    m_taxLabel->setText(currency + QLatin1Char(' ') + money(tax));
    // Uses the sums of the loop and the promotion and points already fetched, so the total matches
    // the labels above it without asking the vault again.
    m_totalLabel->setText(currency + QLatin1Char(' ') +
                          money(till_pricing::amountDue(subtotal + tax, promo, loyalty)));
    // Comes last, once the new total is in place, because the amount to pay may have moved.
    updateChangeDisplay();
}

// Does not check the row, so callers must do so first. It is not a silent test either: for a
// handed-over line it shows the toast itself, and the caller only has to stop.
bool PosPage::handedOverLine(int row)
{
    const CartLine &line = m_cartLines[std::size_t(row)];
    if (line.handoff_id.isEmpty()) return false;
    // The sale settles the booking or order once: a second unit would bill it twice.
    showToast(this, QStringLiteral("One Line, One Job"),
              QStringLiteral("%1 is sold once; its price is set on its desk.").arg(line.item.name), true);
    return true;
}

void PosPage::incrementCartLine(int row)
{
    if (row < 0 || row >= int(m_cartLines.size())) return;
    // The general check goes first, so a cart that may not change does not also bring up the toast
    // about the handed-over line.
    if (!canChangeCart(true) || handedOverLine(row)) return;
    m_cartLines[std::size_t(row)].qty += 1;
    renderCart();
    saveCartDraft();
}

// Takes off one unit, and a line with one unit or less goes altogether: 2.5 becomes 1.5, then 0.5,
// and the next click removes it.
void PosPage::decrementCartLine(int row)
{
    if (row < 0 || row >= int(m_cartLines.size())) return;
    if (!canChangeCart(true)) return;
    CartLine &line = m_cartLines[std::size_t(row)];
    if (line.qty > 1) {
        // (The cart may have changed while the cashier was asked.)
        if (!mayTakeOffPaidGoods(row, line.qty - 1) || row >= int(m_cartLines.size())) return;
        // Read again by index rather than through the reference above, which may no longer be
        // valid if the cart changed during the question.
        m_cartLines[std::size_t(row)].qty -= 1;
    } else {
        // The same rule as in removeCartLine: the last line of a cart that holds money goes
        // through emptyPaidCart. That path resets and renders the cart itself, hence the direct
        // return.
        if (m_cartLines.size() == 1 && cartMoneyHeld()) {
            emptyPaidCart();
            return;
        }
        // The second argument is the quantity that would be left, so 0 stands for the whole line.
        // The row is checked again because the erase below would otherwise go past the end of a
        // cart that shrank meanwhile.
        if (!mayTakeOffPaidGoods(row, 0) || row >= int(m_cartLines.size())) return;
        m_cartLines.erase(m_cartLines.begin() + row);
    }
    renderCart();
    saveCartDraft();
}

// Takes off the whole line, whatever its quantity. The rows below it move up by one, so the render
// afterwards is also what gives their buttons the right index.
void PosPage::removeCartLine(int row)
{
    if (row < 0 || row >= int(m_cartLines.size())) return;
    if (!canChangeCart(true)) return;
    // The last line of a paid cart goes as the cart does: asked and audited,
    // never leaving the payment behind for the next cart.
    if (m_cartLines.size() == 1 && cartMoneyHeld()) {
        emptyPaidCart();
        return;
    }
    // Any other line the payment paid for goes only on the cashier's word,
    // whatever else the cart holds: the payment stays with its goods.
    if (!mayTakeOffPaidGoods(row, 0) || row >= int(m_cartLines.size())) return;
    m_cartLines.erase(m_cartLines.begin() + row);
    renderCart();
    saveCartDraft();
}

// Asks first and changes nothing on a No. The audit has to come before resetCart, which drops the
// payment that the entry is about.
void PosPage::emptyPaidCart()
{
    if (!askToLetGoOfCart(QStringLiteral("Removing the last line empties the cart and leaves that payment on no "
                                         "sale: it must then be refunded or rung up again by hand. Remove it "
                                         "anyway?")))
        return;
    auditDroppedPayment(QStringLiteral("Last line removed"));
    resetCart(true);
}

// The question comes only when the cart holds money. The audit call and the reset run in either
// case, in this order, since the reset drops the payment.
void PosPage::clearCart()
{
    if (!canChangeCart(true)) return;
    if (cartMoneyHeld() &&
        !askToLetGoOfCart(QStringLiteral("Clearing the cart leaves that payment on no sale: it must then be refunded "
                                         "or rung up again by hand. Clear the cart anyway?")))
        return;
    auditDroppedPayment(QStringLiteral("Cart cleared"));
    resetCart(true);
}

// Empties the cart, payment, voucher, customer fields and draft together. With audit false, or
// with an empty cart, no cart_clear event is written, but everything is still cleared.
void PosPage::resetCart(bool audit)
{
    if (audit && !m_cartLines.empty() && m_vault) {
        // Built before anything is cleared: the line count, the total and the paid summary all
        // come from the state that the lines below wipe.
        QString detail = QStringLiteral("Cleared active POS cart containing %1 line item(s) (%2 %3)")
                             .arg(m_cartLines.size())
                             .arg(baseCurrency())
                             .arg(cartGrandTotal(), 0, 'f', 2);
        if (!m_confirmedPayment.isEmpty() || !m_splitLeg.isEmpty())
            detail += QStringLiteral(" with a payment already taken: ") + paidSummary();
        m_vault->appendSecurityAuditEvent(tenantId(), QStringLiteral("cart_clear"), QStringLiteral("warning"), detail,
                                          m_vault->currentOperatorName());
    }
    dropConfirmedPayment();
    m_cartLines.clear();
    // Cleared before its field, so that onVoucherTextChanged, if emptying the field reaches it,
    // finds no code and does not render a half-cleared cart.
    m_appliedVoucherCode.clear();
    m_voucherEdit->clear();
    m_customerNameEdit->clear();
    m_customerPhoneEdit->clear();
    m_cashTenderedEdit->clear();
    {
        // Unticking would otherwise send its signal in the middle of the reset; the blocker ends
        // with this block, so later clicks work as usual.
        const QSignalBlocker block(m_redeemPointsCheck);
        m_redeemPointsCheck->setChecked(false);
    }
    // The draft goes now: nothing of the cleared sale may come back.
    m_draftTimer->stop();
    m_draftDirty = false;
    if (m_vault) m_vault->clearPosCartDraft();
    refreshCustomerSummary();
    // Goes last because it reads the lines, the voucher code and the points box, which must all be
    // cleared by then.
    renderCart();
}

// ---- the calculator ----

void PosPage::openQuantityCalculatorDialog(int row)
{
    if (!m_vault || row < 0 || row >= int(m_cartLines.size())) return;
    if (!canChangeCart(true) || handedOverLine(row)) return;
    // A copy, not a reference: the cart may change while the dialog is open, and the handlers
    // below go on pricing with this line. It also keeps the item id for the check afterwards.
    const CartLine line = m_cartLines[std::size_t(row)];
    // The budget for a quantity of 1 serves as the price of one unit, so the intro and the budget
    // field follow the same pricing.
    const double gross = till_pricing::budgetForQuantity(line, 1.0);
    const QString currency = baseCurrency();
    const QString unit = line.item.unit;

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("QuantityCalculator"));
    dialog.setWindowTitle(QStringLiteral("Quantity, Weight & Sell-by-Budget Calculator — ") +
                          line.displayName());
    dialog.setMinimumWidth(440);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(12);
    QString hint;
    // The hint appears only when the wholesale price is really lower than the unit price.
    if (hasWholesaleRule(line.item.wholesale_price, line.item.wholesale_min_qty) &&
        line.item.wholesale_price < line.item.unit_price)
        hint = QStringLiteral("  ·  Wholesale unlocks at %1+ %2")
                   .arg(line.item.wholesale_min_qty, 0, 'f', 0)
                   .arg(unit);
    // The label is rich text, so the currency, unit and hint are escaped; a "<" in a unit would
    // otherwise be read as a tag.
    auto *intro = new QLabel(
        QStringLiteral("Unit Price: <b>%1 %2 / %3</b>%4<br/>Enter exact quantity/weight OR enter "
                       "the customer's target cash budget (e.g. <i>\"Give me %1 250 worth\"</i>).")
            .arg(currency.toHtmlEscaped(), money(gross), unit.toHtmlEscaped(), hint.toHtmlEscaped()),
        &dialog);
    intro->setObjectName(QStringLiteral("CalculatorIntro"));
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::RichText);
    layout->addWidget(intro);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(10);
    auto *quantity = new QDoubleSpinBox(&dialog);
    quantity->setObjectName(QStringLiteral("CalculatorQuantity"));
    // Range and decimals are set before the value, since a QDoubleSpinBox fits a value to its
    // current limits: at its default of two decimals, 0.125 would be rounded and the third decimal
    // lost.
    quantity->setRange(0.001, 999999);
    quantity->setDecimals(3);
    quantity->setSuffix(QLatin1Char(' ') + unit);
    quantity->setValue(line.qty);
    auto *budget = new QDoubleSpinBox(&dialog);
    budget->setObjectName(QStringLiteral("CalculatorBudget"));
    budget->setRange(0.01, 999999999);
    budget->setDecimals(2);
    budget->setPrefix(currency + QLatin1Char(' '));
    // Filled in before the handlers are connected, so opening the dialog does not recalculate the
    // quantity of the line.
    budget->setValue(till_pricing::budgetForQuantity(line, line.qty));
    form->addRow(QStringLiteral("Quantity / Weight:"), quantity);
    form->addRow(QStringLiteral("Customer Budget Amount:"), budget);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *apply = buttons->button(QDialogButtonBox::Ok);
    apply->setText(QStringLiteral("Apply to Cart"));
    apply->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Keeps the two fields from answering each other. At a plain price of 300, a budget of 250
    // gives 0.833; without the flag that quantity would set the budget to 249.90 and overwrite
    // what the cashier typed.
    bool linking = false;
    connect(quantity, &QDoubleSpinBox::valueChanged, &dialog, [&](double q) {
        if (linking) return;
        linking = true;
        budget->setValue(till_pricing::budgetForQuantity(line, q));
        linking = false;
    });
    connect(budget, &QDoubleSpinBox::valueChanged, &dialog, [&](double b) {
        if (linking) return;
        linking = true;
        // The field rounds this to three decimals, and it is the quantity, not the budget, that
        // goes to the cart. The amount on the line can therefore differ slightly from the budget
        // entered.
        quantity->setValue(till_pricing::quantityForBudget(line, b));
        linking = false;
    });

    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    // The line may have gone while the dialog was open.
    if (row >= int(m_cartLines.size()) || m_cartLines[std::size_t(row)].item.id != line.item.id) return;
    if (!mayTakeOffPaidGoods(row, quantity->value())) return;
    m_cartLines[std::size_t(row)].qty = quantity->value();
    renderCart();
    saveCartDraft();
}

// ---- vouchers ----

void PosPage::onVoucherEntered()
{
    // Only stores the code, trimmed and in capitals, so " save10 " becomes "SAVE10"; the render
    // then looks up its discount through promoDiscount. No message is shown here.
    m_appliedVoucherCode = m_voucherEdit->text().trimmed().toUpper();
    renderCart();
}

// Acts only when the field becomes empty while a code is applied. Other typing leaves the applied
// code and the figures alone until the new code is entered.
void PosPage::onVoucherTextChanged(const QString &text)
{
    if (text.trimmed().isEmpty() && !m_appliedVoucherCode.isEmpty()) {
        m_appliedVoucherCode.clear();
        renderCart();
    }
}

// Stores the code as onVoucherEntered does, but also tells the cashier when the vault refuses it.
// An empty field shows no message and simply takes the code off.
void PosPage::onApplyVoucherClicked()
{
    m_appliedVoucherCode = m_voucherEdit->text().trimmed().toUpper();
    if (!m_appliedVoucherCode.isEmpty() && m_vault) {
        // Checked against the total before discounts, and the result decides only about the toast.
        // The discount itself comes from the render below, which passes the code to the vault
        // again.
        if (!m_vault->applyPromoVoucherCode(tenantId(), m_appliedVoucherCode, nullptr, nullptr, false,
                                            cartGrandTotal()))
            showToast(this, QStringLiteral("Invalid or Expired Code"),
                      QStringLiteral("Promo / Gift Voucher \"%1\" is not active or cart is empty.")
                          .arg(m_appliedVoucherCode),
                      true);
    }
    renderCart();
}

} // namespace solvanta
