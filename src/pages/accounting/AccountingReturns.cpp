// Purchase returns: stock that goes back to its supplier, settled against the
// supplier's open bills or refunded, with its journal and a debit note PDF.
// Recording needs Full Access to suppliers; below it the register only shows.
#include "pages/accounting/AccountingPage.h"

#include "data/VaultDatabase.h"
#include "pages/accounting/AccountingDelegates.h"
#include "pages/accounting/AccountingDialogKit.h"
#include "pages/accounting/AccountingRows.h"
#include "records/Products.h"
#include "records/StockModules.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// This id ties each row's action list to the button the delegate is given, so refill() and the
// delegate's button entry must both use it.
constexpr int kDebitNoteAction = 0;

} // namespace

// Builds the whole dialog in one go: the form on top, the register below it, then refill() to load
// the rows and two click handlers that work on these local variables. Nothing is stored in the
// page itself; recording a return goes through m_vault, and refresh() then brings the page behind
// up to date.
void AccountingPage::openPurchaseReturnsDialog()
{
    if (!m_vault) return;
    const QString tenant = tenantId();
    const QString cur = m_currency;
    const std::vector<InventoryItem> products = m_vault->listInventoryItems(tenant, false);
    // A return takes its item_id from the product list, so without a product there is nothing to
    // choose and the dialog is not opened. Missing suppliers do not stop it, because a supplier
    // can be typed in.
    if (products.empty()) {
        showToast(this, QStringLiteral("Catalog Empty"), QStringLiteral("Add products to your inventory catalog first."),
                  true);
        return;
    }
    const std::vector<Vendor> suppliers = m_vault->listVendors(tenant);
    QDialog dialog(this);
    QVBoxLayout *layout =
        registerLayout(dialog, QStringLiteral("Supplier Purchase Returns & Debit Notes (PRN-XXXX)"), 940, 600);
    dialog.resize(1080, 640);
    addRegisterHeader(dialog, layout, 0xF2EA, QStringLiteral("#DC2626"),
                      QStringLiteral("Supplier Debit Notes & Purchase Returns (PRN)"),
                      QStringLiteral("Return defective, damaged, or wrong stock back to suppliers — deducts "
                                     "inventory, offsets unpaid Supplier Bills (A/P) FIFO, posts balanced GL (Dr 2000 "
                                     "/ Cr 1200) & prints Debit Note PDFs."));

    auto *panel = new QFrame(&dialog);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *rows = new QVBoxLayout(panel);
    rows->setContentsMargins(14, 12, 14, 12);
    auto *first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("Supplier:"), panel));
    auto *supplier = new QComboBox(panel);
    supplier->setObjectName(QStringLiteral("ReturnSupplier"));
    // Editable, so goods can go back to a supplier that is not on file. The stored id travels as
    // item data beside the name and is only used while the two still match.
    supplier->setEditable(true);
    for (const Vendor &v : suppliers)
        supplier->addItem(v.name, v.id);
    // The stand-by entry has an empty id, so a return made with it carries the supplier's name
    // alone.
    if (suppliers.empty()) supplier->addItem(QStringLiteral("Primary Wholesale Supplier"), QString());
    first->addWidget(supplier, 1);
    auto *product = new QComboBox(panel);
    product->setObjectName(QStringLiteral("ReturnProduct"));
    // The label is a snapshot of the product for the user; only the id in the item data is
    // recorded. All values go into one arg() call, so a product name that itself holds "%2" is not
    // taken for a placeholder. Stock 12 and cost 85.5 read as "12.0" and "85.50".
    for (const InventoryItem &p : products)
        product->addItem(QStringLiteral("%1 (%2 %3 on hand · Cost %4 %5)")
                             .arg(p.name, QString::number(p.stock_qty, 'f', 1), p.unit, cur,
                                  QString::number(p.cost_price, 'f', 2)),
                         p.id);
    first->addWidget(product, 1);
    auto *settlement = new QComboBox(panel);
    settlement->setObjectName(QStringLiteral("ReturnSettlement"));
    // The item data is what gets stored as settlement_mode. The register and the PDF test for
    // "cash_refund" and label every other value as an A/P credit, so a third mode would need its
    // own wording in both places.
    settlement->addItem(QStringLiteral("Offset Unpaid Supplier A/P Balance"), QStringLiteral("ap_credit_offset"));
    settlement->addItem(QStringLiteral("Immediate Cash / Bank Refund"), QStringLiteral("cash_refund"));
    first->addWidget(settlement);
    rows->addLayout(first);
    auto *second = new QHBoxLayout;
    auto *qty = new QDoubleSpinBox(panel);
    qty->setObjectName(QStringLiteral("ReturnQty"));
    qty->setPrefix(QStringLiteral("Return Qty: "));
    // The lower bound keeps zero and negative quantities from being entered, so the handler below
    // passes the value on without testing it.
    qty->setRange(0.1, 1000000);
    qty->setDecimals(2);
    qty->setValue(1);
    second->addWidget(qty);
    auto *reason = new QLineEdit(panel);
    reason->setObjectName(QStringLiteral("ReturnReason"));
    reason->setPlaceholderText(QStringLiteral("Return reason (e.g. Damaged carton on delivery, wrong specification)..."));
    second->addWidget(reason, 1);
    // The doubled ampersand shows as one "&"; a single one would be taken by Qt as the mark of a
    // keyboard shortcut.
    auto *issue = new QPushButton(QStringLiteral("  + Issue Debit Note && Return Stock"), panel);
    issue->setObjectName(QStringLiteral("PrimaryBtn"));
    issue->setIcon(glyphIcon(0xF2EA, Qt::white, 12));
    second->addWidget(issue);
    rows->addLayout(second);
    layout->addWidget(panel);

    auto *model = new AccountingTableModel({QStringLiteral("PRN #"), QStringLiteral("Supplier"),
                                            QStringLiteral("Returned Item & Qty"), QStringLiteral("Debit Value"),
                                            QStringLiteral("Settlement & GL"), QStringLiteral("Debit Note PDF")},
                                           &dialog);
    // The last column starts with width 0 because its real width depends on the button delegate,
    // which needs the table as its parent and so is made afterwards.
    QTableView *table = registerTable(&dialog, model, "ReturnsTable", 44, {110, 190, 0, 140, 200, 0}, 2);
    auto *buttons = new AccountingRowButtonsDelegate(
        {{kDebitNoteAction, QStringLiteral(" PDF"), 0xF1C1, QColor("#DC2626"), QStringLiteral("Export the debit note"),
          false}},
        table);
    table->setItemDelegateForColumn(5, buttons);
    // Takes the wider of the buttons' own width and 130: a delegate that needs 96 still gets 130,
    // one that needs 160 gets 160.
    table->horizontalHeader()->resizeSection(5, std::max(buttons->fullWidth(), 130));
    layout->addWidget(table, 1);
    addCloseRow(dialog, layout);

    // The records behind the rows. Each row's source is an index into this list, so the list and
    // the model's rows have to be replaced together, as refill() does; replacing one alone would
    // make a PDF button export another return.
    std::vector<SupplierPurchaseReturn> returns;
    const auto refill = [&] {
        returns = m_vault->loadSupplierPurchaseReturns(tenant);
        std::vector<AccountingRow> list;
        for (int i = 0; i < int(returns.size()); ++i) {
            const SupplierPurchaseReturn &r = returns[std::size_t(i)];
            AccountingRow row;
            row.source = i;
            // The cells follow the order of the headings given to the model. The sixth stays
            // empty, as that column holds only the button.
            row.cells = {textCell(r.return_number, true), textCell(r.vendor_name),
                         textCell(QStringLiteral("%1 (%2 %3)").arg(r.item_name, QString::number(r.qty_returned, 'f', 2),
                                                                   r.unit)),
                         textCell(money(r.total_return_amount)),
                         textCell((r.settlement_mode == QLatin1String("cash_refund") ? QStringLiteral("Cash Refund · ")
                                                                                     : QStringLiteral("A/P Credit · ")) +
                                  r.journal_number),
                         textCell(QString())};
            row.actions << kDebitNoteAction;
            list.push_back(std::move(row));
        }
        model->setRows(std::move(list));
    };
    refill();
    connect(issue, &QPushButton::clicked, &dialog, [&] {
        // Asked again at the click, apart from the view-only state set before the dialog runs, so
        // nothing is recorded on the strength of the button being enabled.
        if (!checkFullAccess("accounting.vendors")) return;
        SupplierPurchaseReturn r;
        // In an editable combo box the current index can stay on the last picked entry while the
        // user types. Picking "Acme" and changing it to "Acme Ltd" leaves the index on "Acme", so
        // the id is taken only when the entry's text equals the typed name; otherwise it stays
        // empty.
        r.vendor_name = supplier->currentText().trimmed();
        // A typed name is its own supplier, not the one the list showed.
        r.vendor_id = supplier->currentIndex() >= 0 && supplier->itemText(supplier->currentIndex()) == r.vendor_name
                          ? supplier->currentData().toString()
                          : QString();
        r.item_id = product->currentData().toString();
        r.qty_returned = qty->value();
        r.settlement_mode = settlement->currentData().toString();
        r.reason = reason->text().trimmed();
        r.currency = cur;
        QString error;
        // The form fills in only what the user chose. The success message reads return_number and
        // total_return_amount from the same record, so it relies on this call to set them.
        if (!m_vault->recordSupplierPurchaseReturn(tenant, r, &error)) {
            showToast(&dialog, QStringLiteral("Purchase Return Blocked"),
                      error.isEmpty() ? QStringLiteral("Could not record return.") : error, true);
            // Leaves the form as it is, so the user can correct the entry and try again.
            return;
        }
        reason->clear();
        refill();
        refresh();
        showToast(&dialog, QStringLiteral("Supplier Debit Note Issued — ") + r.return_number,
                  r.vendor_name + QStringLiteral(" · ") + money(r.total_return_amount), false);
    });
    connect(buttons, &AccountingRowButtonsDelegate::clicked, &dialog, [&](const QModelIndex &index, int) {
        const int source = model->sourceAt(index.row());
        // sourceAt() gives -1 for a row the model no longer shows, and the upper bound guards the
        // index into the list.
        if (source < 0 || source >= int(returns.size())) return;
        // A copy, not a reference: the file chooser runs before the export, and a refill in
        // between would replace the list's elements.
        const SupplierPurchaseReturn r = returns[std::size_t(source)];
        const QString path = chooseSaveFile(&dialog, QStringLiteral("Export Supplier Debit Note PDF"),
                                            safeFileStem(r.return_number) + QStringLiteral("_DebitNote.pdf"),
                                            QStringLiteral("PDF Document (*.pdf)"));
        // An empty path means the user cancelled, so it ends quietly with no error message.
        if (path.isEmpty()) return;
        if (!exportPurchaseReturnPdf(r, path)) {
            showToast(&dialog, QStringLiteral("Debit note not exported"),
                      QStringLiteral("No PDF was written to %1.").arg(path), true);
            return;
        }
        if (!m_questions) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        showToast(&dialog, QStringLiteral("Supplier Debit Note Exported"), path, false);
    });
    // Applied last, when the form, the table and the close row all exist in the dialog it is
    // handed.
    if (level("accounting.vendors") < AccessLevel::FullAccess) enforceViewOnly(&dialog);
    // The handlers hold this function's locals by reference, so the dialog must be finished when
    // this call returns. Showing it without waiting would leave them with dangling references.
    runDialog(&dialog);
}

// Composes the debit note as HTML from the record alone, apart from the business name, and prints
// it to the given path. Returns true only when printing reports success and a file is there
// afterwards.
bool AccountingPage::exportPurchaseReturnPdf(const SupplierPurchaseReturn &prn, const QString &filePath)
{
    if (!m_vault || filePath.trimmed().isEmpty()) return false;
    QString business = m_vault->loadTenantProfile().name.trimmed();
    if (business.isEmpty()) business = QStringLiteral("Solvanta Desk Enterprise");
    // Keeps the date and the time to the minute: "YYYY-MM-DDThh:mm:ss" is cut after 16 characters
    // and becomes "YYYY-MM-DD hh:mm".
    const QString issued = prn.created_at.left(16).replace(QLatin1Char('T'), QLatin1Char(' '));
    const QString settlement = prn.settlement_mode == QLatin1String("cash_refund")
                                   ? QStringLiteral("Cash / Bank Refund")
                                   : QStringLiteral("Accounts Payable (A/P) Credit Offset");
    // Escaped piece by piece here because the string carries its own bold tags; escaping the
    // finished string would print the tags as text. A name such as "Nuts & Bolts" would otherwise
    // be read as markup.
    QString item = QStringLiteral("<b>") + prn.item_name.toHtmlEscaped() + QStringLiteral("</b>");
    if (!prn.sku.trimmed().isEmpty()) item += QStringLiteral(" [") + prn.sku.toHtmlEscaped() + QLatin1Char(']');
    const QString reason = prn.reason.trimmed().isEmpty()
                               ? QStringLiteral("Defective / damaged / short-delivered goods returned to supplier.")
                               : prn.reason.toHtmlEscaped();
    // Escaped before it goes into accountingMoney(), whose other output is only a formatted
    // number, so the amounts need no escaping of their own.
    const QString cur = prn.currency.toHtmlEscaped();
    // The "%" in the width='100%' attributes is followed by a quote, not a digit, so arg() leaves
    // it alone. Text added here must not put a digit straight after a percent sign unless a
    // placeholder is meant.
    const QString html =
        QStringLiteral(
            "<html><body style='font-family:sans-serif; color:#0F172A; padding:18px;'><h2>%1</h2>"
            "<p style='color:#DC2626;'><b>OFFICIAL SUPPLIER DEBIT NOTE / PURCHASE RETURN (%2)</b></p>"
            "<table width='100%' cellpadding='6' style='border:1px solid #CBD5E1; background:#F8FAFC;'>"
            "<tr><td>Supplier / Vendor: <b>%3</b></td><td>Date Issued: %4</td></tr>"
            "<tr><td>Settlement Mode: %5</td><td>GL Journal: %6</td></tr></table><br>"
            "<table width='100%' border='1' cellspacing='0' cellpadding='6' style='border-collapse:collapse; "
            "border-color:#E2E8F0;'><tr style='background:#FEF2F2;'><th>Returned Item &amp; SKU</th>"
            "<th align='right'>Qty Returned</th><th align='right'>Unit Cost</th><th align='right'>Total Debit "
            "Credit</th></tr><tr><td>%7</td><td align='right'>%8 %9</td><td align='right'>%10</td>"
            "<td align='right'><b>%11</b></td></tr></table><p>Return Reason: %12</p></body></html>")
            .arg(business.toHtmlEscaped(), prn.return_number.toHtmlEscaped(), prn.vendor_name.toHtmlEscaped(),
                 issued.toHtmlEscaped(), settlement, prn.journal_number.toHtmlEscaped(), item,
                 QString::number(prn.qty_returned, 'f', 2), prn.unit.toHtmlEscaped(),
                 accountingMoney(cur, prn.unit_cost), accountingMoney(cur, prn.total_return_amount))
            .arg(reason);
    QFont font(QStringLiteral("Inter"));
    font.setPointSize(10);
    if (!printHtmlToPdf(filePath, html, QPrinter::ScreenResolution, 10, &font)) return false;
    return QFileInfo::exists(filePath);
}

} // namespace solvanta
