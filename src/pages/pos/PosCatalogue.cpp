// The till's catalogue panel: loading, filtering, scanning and the
// operator's rights on the page.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "records/StaffRecords.h"
#include "pages/pos/CatalogueDelegates.h"
#include "pages/pos/CatalogueModel.h"
#include "uikit/ComboFit.h"
#include "uikit/FormWidgets.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>

#include <cmath>

namespace solvanta {

// Keeps the till's product list in step with the vault and turns searches, clicks and scans into
// cart lines. A change either marks a hidden page stale or runs reloadCatalog, which loads the
// lists first and filters last, because filterCatalog reads the level, categories and products
// they leave behind. catchUp settles what was put off, both when stale and when the catalogue is
// still owed. Catalogue adds go through readForSale, which copies the product before addItemToCart
// runs. Scale labels change m_cartLines directly.
void PosPage::onDataChanged()
{
    // A hidden page only notes the change; it catches up when shown.
    if (!isVisible()) {
        m_stale = true;
        return;
    }
    reloadCatalog();
}

void PosPage::catchUp()
{
    if (m_stale) refresh();
    // Tested after the refresh, so products still owed at that point are loaded at once instead of
    // waited for. handleScannedCode depends on this before it looks a code up.
    if (m_catalogueArrival.owed()) takeCatalogueNow();
}

void PosPage::takeCatalogueNow()
{
    m_catalogueArrival.takeNow([this] { reloadProducts(); });
    // The filter runs again after the load, since the choice between the bare table and the empty
    // state depends on whether the catalogue is still owed.
    filterCatalog();
}

void PosPage::catalogueArrived()
{
    // Hands over both outcomes: load now, or only mark the page stale so that the next catchUp
    // does a full refresh.
    m_catalogueArrival.landed(this, [this] { takeCatalogueNow(); }, [this] { m_stale = true; });
}

void PosPage::reloadCatalog()
{
    // Leaving here keeps m_stale as it was, so a noted change is not forgotten while the vault is
    // closed.
    if (!m_vault || !m_vault->isOpen()) return;
    m_stale = false;
    m_checkoutLevel = checkoutLevel();
    reloadCategories();
    refreshPaymentMethodChips();
    refreshRecallBadge();
    reloadSalesReps();
    reloadProducts();
    filterCatalog();
}

void PosPage::refresh()
{
    reloadCatalog();
    renderCart();
    // Repaints the visible rows even when reloadProducts found the same snapshot and gave the
    // model nothing new.
    m_catalogTable->viewport()->update();
}

void PosPage::reloadProducts()
{
    // The model reads the vault's catalogue snapshot in place. The vault
    // hands back the same snapshot while no product changed, so a refresh
    // for a setting or a customer costs nothing here; after a sale the model
    // tells the view only about the rows that changed.
    // Shown first while the catalogue is still being read ahead: the page
    // does not wait for it, and its list fills when it lands.
    if (m_catalogueArrival.deferred(m_catalogue->snapshot() != nullptr)) return;
    std::shared_ptr<const CatalogueSnapshot> snapshot = m_vault->catalogueSnapshot(tenantId());
    // Compares pointers, not contents. A null snapshot does not stop here; it is passed on to the
    // model.
    if (snapshot && snapshot == m_catalogue->snapshot()) return;
    // Bin locations live beside the products and are saved with them, so
    // they are read again only when the products moved.
    m_catalogue->setCatalogue(std::move(snapshot), m_vault->itemBinLocations(tenantId()));
}

void PosPage::reloadCategories()
{
    m_categories = m_vault->listInventoryCategories(tenantId());
    // The choice is kept by id and read before clear(), because positions can shift when the list
    // is rebuilt.
    const QString remembered = m_categoryCombo->currentData().toString();
    // Without the blocker, clearing and refilling would signal passing selections as if the
    // cashier had made them.
    const QSignalBlocker block(m_categoryCombo);
    m_categoryCombo->clear();
    m_categoryCombo->addItem(QStringLiteral("All Categories"), QString());
    for (const InventoryCategory &c : m_categories) {
        const QString text =
            c.parent_id.trimmed().isEmpty()
                ? c.name
                : QStringLiteral("   ↳ ") + VaultDatabase::categoryPathLabel(c, m_categories);
        m_categoryCombo->addItem(text, c.id);
    }
    // A category that has since gone gives -1, and the combo stays on its first entry, "All
    // Categories", whose id is empty.
    const int found =
        m_categoryCombo->findData(remembered, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0) m_categoryCombo->setCurrentIndex(found);
}

void PosPage::reloadSalesReps()
{
    const QString remembered = m_salesRepCombo->currentData().toString();
    const QSignalBlocker block(m_salesRepCombo);
    m_salesRepCombo->clear();
    m_salesRepCombo->addItem(QStringLiteral("Sales Rep: Counter / Default"), QString());
    const QString operatorId = m_vault->activeOperatorStaffId();
    int choice = 0;
    for (const StaffMember &member : m_vault->listStaffMembers(tenantId())) {
        if (member.status != QLatin1String("active")) continue;
        // A rate of 2.5 reads "Rep: name (2.5%)"; a rate of zero shows the name alone.
        const QString text =
            member.commission_rate > 0.001
                ? QStringLiteral("Rep: %1 (%2%)").arg(member.name).arg(member.commission_rate, 0, 'f', 1)
                : QStringLiteral("Rep: %1").arg(member.name);
        m_salesRepCombo->addItem(text, member.id);
        // The rep chosen earlier wins, and the active operator is used only when the remembered id
        // is empty. A remembered rep who is no longer active leaves choice at 0, the counter
        // entry.
        const QString &wanted = remembered.isEmpty() ? operatorId : remembered;
        if (!wanted.isEmpty() && member.id == wanted) choice = m_salesRepCombo->count() - 1;
    }
    m_salesRepCombo->setCurrentIndex(choice);
    fitComboToEntries(m_salesRepCombo);
}

QString PosPage::salesRepId() const
{
    // Empty for the counter entry, in which case completeCheckout stores no salesperson with the
    // sale.
    return m_salesRepCombo->currentData().toString();
}

void PosPage::filterCatalog()
{
    // The level as last applied: a keystroke never resolves the role again.
    m_catalogue->setCanAdd(m_checkoutLevel == 2);
    m_catalogue->setFilter(m_searchEdit->text(), m_categoryCombo->currentData().toString(), m_categories);
    // No "nothing found" before the catalogue is in: the empty list until then.
    if (m_catalogueArrival.owed())
        m_catalogStack->setCurrentWidget(m_catalogTable);
    else
        m_catalogStack->refreshEmptyState();
}

// The page hides the cart card at level 0, shows it view-only at 1 and lets the operator sell at
// 2. Without a vault the answer is 2.
int PosPage::checkoutLevel() const
{
    if (!m_vault) return 2;
    return permissionLevel(m_vault->currentPermissions(), QStringLiteral("pos.checkout"));
}

bool PosPage::canChangeCart(bool announce)
{
    // Asks the vault afresh instead of using m_checkoutLevel, so a role changed since the last
    // reload counts here.
    if (checkoutLevel() >= 2) return true;
    if (announce)
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role can browse prices and stock, but cannot ring up sales."),
                  true);
    return false;
}

void PosPage::applyPermissions()
{
    if (!m_vault) return;
    const PermissionMap perms = m_vault->currentPermissions();
    const int catalog = permissionLevel(perms, QStringLiteral("pos.catalog"));
    const int checkout = permissionLevel(perms, QStringLiteral("pos.checkout"));
    // Must be set before filterCatalog below, which passes it to the model as the right to add.
    m_checkoutLevel = checkout;
    m_catalogCard->setVisible(catalog > 0);
    m_cartCard->setVisible(checkout > 0);
    const bool canSell = checkout > 1;
    const QString tip = canSell ? QString() : QStringLiteral("View-only access for your current role");
    m_clearButton->setEnabled(canSell);
    m_clearButton->setToolTip(tip);
    // Only the enabled state changes for these buttons; their tool tips stay as they are, unlike
    // those of the checkout buttons below.
    for (QPushButton *button : {m_holdButton, m_recallButton, m_returnButton, m_walletChip, m_splitChip,
                                m_drawerButton})
        button->setEnabled(canSell);
    for (QPushButton *button : {m_stkPromptButton, m_completeSaleButton, m_completePrintButton}) {
        button->setEnabled(canSell);
        button->setToolTip(tip);
    }
    // The shortcuts are objects of their own, so disabling the buttons would not stop their keys.
    m_holdShortcut->setEnabled(canSell);
    m_checkoutShortcut->setEnabled(canSell);
    m_customerNameEdit->setReadOnly(!canSell);
    m_customerPhoneEdit->setReadOnly(!canSell);
    filterCatalog();
    renderCart();
}

void PosPage::refreshRecallBadge()
{
    if (!m_vault || !m_recallButton) return;
    const QString caption = QStringLiteral(" Recall (%1)").arg(m_vault->loadParkedCarts(tenantId()).size());
    m_recallButton->setText(caption);
    m_recallButton->setProperty("sd_orig_text", caption);
}

void PosPage::focusSearchField()
{
    m_searchEdit->setFocus(Qt::OtherFocusReason);
    // Selecting the old text lets the next typed or scanned code replace it.
    m_searchEdit->selectAll();
}

// Fills out with a copy that stays valid when the catalogue is reloaded. On false the cashier has
// already been told, so callers just stop and leave out unused.
bool PosPage::readForSale(const CatalogueItem &listed, InventoryItem *out)
{
    if (m_catalogue->saleCopy(listed, out)) return true;
    showToast(this, QStringLiteral("Product Not Found"),
              QStringLiteral("%1 is no longer in the catalogue.").arg(listed.name), true);
    return false;
}

void PosPage::addListedToCart(const CatalogueItem *listed)
{
    InventoryItem product;
    // A null entry is ignored silently, while a listed product that can no longer be read brings a
    // toast. The last two arguments say that no variant and no serial was chosen.
    if (listed && readForSale(*listed, &product)) addItemToCart(product, nullptr, QString());
}

void PosPage::onCatalogueDoubleClicked(const QModelIndex &index)
{
    // The Add button takes its own clicks; a double click there is two clicks.
    if (!index.isValid() || index.column() == CatalogueModel::ActionColumn) return;
    const CatalogueItem *item =
        m_catalogue->productById(index.data(CatalogueModel::ProductIdRole).toString());
    addListedToCart(item);
}

void PosPage::onCatalogueAddClicked(const QModelIndex &index)
{
    const CatalogueItem *item =
        m_catalogue->productById(index.data(CatalogueModel::ProductIdRole).toString());
    addListedToCart(item);
}

void PosPage::onSearchOrBarcodeEntered()
{
    const QString text = m_searchEdit->text().trimmed();
    if (text.isEmpty()) return;
    // An exact code goes before the filtered list. True means the code was dealt with, so the
    // field is cleared even when nothing was added.
    if (handleScannedCode(text)) {
        m_searchEdit->clear();
        return;
    }
    // Nothing listed either: no product has this code or name.
    if (m_catalogue->rowCount() == 0) {
        warnUnknownCode(text);
        return;
    }
    // With several matches the text and list stay, so the cashier can pick a row.
    if (m_catalogue->rowCount() != 1) return;
    const CatalogueItem *item = m_catalogue->productAt(0);
    if (!item) return;
    InventoryItem product;
    if (!readForSale(*item, &product)) return;
    m_searchEdit->clear();
    addItemToCart(product, nullptr, QString());
}

// Tries the catalogue's codes, then serial numbers, then scale labels. True means the code was
// recognised, even if the add was refused or the serial already sold; false lets the caller report
// an unknown code.
bool PosPage::handleScannedCode(const QString &code)
{
    const QString s = code.trimmed();
    if (s.isEmpty()) return false;
    catchUp();

    // Products and variants: one lookup in the catalogue's code index.
    const CatalogueModel::CodeHit hit = m_catalogue->findCode(s);
    if (hit.product) {
        // Read whole: adding may reload the catalogue under the hit.
        InventoryItem product;
        // Still true: readForSale has shown its toast, and false would add an unknown-code warning
        // to it.
        if (!readForSale(*hit.product, &product)) return true;
        // The index came from the listed product, so it is checked against the copy's own variants
        // before use.
        if (hit.variant && hit.variantIndex < product.variants.size()) {
            const ProductVariant variant = product.variants.at(hit.variantIndex);
            if (addItemToCart(product, &variant, QString()) && !m_addWarned)
                showToast(this, QStringLiteral("Scanned Variation Added"),
                          product.name + QStringLiteral(" (") + variant.name + QLatin1Char(')'), false);
            return true;
        }
        const bool added = addItemToCart(product, nullptr, QString());
        if (added && !m_addWarned && product.variants.isEmpty() && !product.track_serials)
            showToast(this, QStringLiteral("Scanned Item Added"), product.name, false);
        return true;
    }
    // The steps below, addScaleLabel included, use m_vault without testing it again.
    if (!m_vault) return false;

    ProductSerial serial;
    if (m_vault->findProductSerial(tenantId(), s, &serial)) {
        if (serial.status == QLatin1String("in_stock")) {
            InventoryItem product;
            if (const CatalogueItem *found = m_catalogue->productById(serial.item_id);
                found && readForSale(*found, &product)) {
                // Points into product.variants, so product must outlive the add. It stays null
                // when the serial names no variant or none matches.
                const ProductVariant *variant = nullptr;
                const QString variantId = serial.variant_id.trimmed();
                if (!variantId.isEmpty()) {
                    for (const ProductVariant &v : product.variants) {
                        if (v.id == variantId) {
                            variant = &v;
                            break;
                        }
                    }
                }
                if (addItemToCart(product, variant, serial.serial_number) && !m_addWarned)
                    showToast(this, QStringLiteral("Scanned Serial / IMEI Added"),
                              QStringLiteral("%1 [SN/IMEI: %2]").arg(product.name, serial.serial_number),
                              false);
                return true;
            }
        } else {
            QString suffix;
            if (serial.status == QLatin1String("sold") && !serial.warranty_expires_at.trimmed().isEmpty()) {
                const int days = ProductSerial::warrantyDaysRemaining(serial, m_vault->clock().today());
                // The last day counts: 0 days still shows "(0d left)", while an expired warranty
                // adds nothing.
                if (days >= 0 && days != -999999)
                    suffix = QStringLiteral(" • Under Warranty (%1d left)").arg(days);
            }
            const QString receipt = serial.sold_doc_number.isEmpty() ? QStringLiteral("a previous receipt")
                                                                     : serial.sold_doc_number;
            showToast(this, QStringLiteral("Serial / IMEI Already Sold"),
                      QStringLiteral("%1 (%2) was already sold on %3%4.")
                          .arg(serial.item_name, serial.serial_number, receipt, suffix),
                      true);
            return true;
        }
    }
    return addScaleLabel(s);
}

bool PosPage::takeScannerCode(const QString &code)
{
    if (handleScannedCode(code)) return true;
    // A blank code returns false without a warning.
    if (!code.trimmed().isEmpty()) warnUnknownCode(code.trimmed());
    return false;
}

void PosPage::warnUnknownCode(const QString &code)
{
    showToast(this, QStringLiteral("Unknown Barcode"),
              QStringLiteral("No product, variation, serial number or scale label has the code %1.").arg(code),
              true);
}

bool PosPage::addScaleLabel(const QString &code)
{
    CartLine weighed;
    if (!m_vault->resolveScaleBarcode(tenantId(), code, &weighed)) return false;
    // A weighed label changes the cart like any add: the same right is needed.
    if (!canChangeCart(true)) return true;
    bool merged = false;
    for (CartLine &line : m_cartLines) {
        // Weight is merged only into a plain line of the same item; a line with a variant or
        // serial numbers is left alone.
        if (line.item.id == weighed.item.id && line.variant_id.isEmpty() && line.serial_numbers.isEmpty()) {
            // Rounds to thousandths so that repeated adds gather no binary residue: 0.1 + 0.2 is
            // stored as 0.3, not 0.30000000000000004.
            line.qty = std::round((line.qty + weighed.qty) * 1000.0) / 1000.0;
            merged = true;
            break;
        }
    }
    if (!merged) m_cartLines.push_back(weighed);
    renderCart();
    saveCartDraft();
    // Shows this label's weight, not the merged total: adding 0.250 to a line of 0.355 makes it
    // 0.605, but the toast says 0.250.
    showToast(this, QStringLiteral("Weighing Scale Item Added"),
              QStringLiteral("%1 — %2 %3")
                  .arg(weighed.item.name)
                  .arg(weighed.qty, 0, 'f', 3)
                  .arg(weighed.item.unit),
              false);
    return true;
}

} // namespace solvanta
