// The row actions of the archive that take money, goods or a conversion, and
// the PDF and print of a document.
#include "pages/documents/DocumentsPage.h"

#include "data/VaultDatabase.h"
#include "pages/documents/DocumentKinds.h"
#include "pages/documents/DocumentsModel.h"
#include "records/Accounting.h"
#include "records/CatalogueRecords.h"
#include "records/access/Permissions.h"
#include "services/hardware/HardwareConfig.h"
#include "services/hardware/HardwareManager.h"
#include "services/printing/DocumentImages.h"
#include "services/fiscal/FiscalRegimes.h"
#include "services/printing/DocumentMetadata.h"
#include "services/printing/DocumentPdf.h"
#include "services/printing/ReceiptPrint.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

// Takes a payment against one document: reads the stored document again, asks for amount, method
// and reference, then has the vault apply it. Without a vault or Full Access on payments it
// returns silently.
void DocumentsPage::openReceivePaymentDialog(const FinancialDocument &row)
{
    if (!m_vault || level("documents.payments") < AccessLevel::FullAccess) return;
    // What is owed now, not what the row held when the table was filled.
    FinancialDocument doc;
    if (!storedDocument(row.id, &doc)) {
        showToast(this, QStringLiteral("Payment not recorded"), QStringLiteral("The document was not found."), true);
        return;
    }
    const double balance = doc.balanceDue();
    // Written as a negated comparison so that a balance that is not a number is turned away along
    // with zero and overpaid ones.
    if (!(balance > 0.0)) {
        showToast(this, QStringLiteral("Nothing is owed"),
                  QStringLiteral("%1 has no balance due.").arg(doc.doc_number), true);
        return;
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ReceivePaymentDialog"));
    dialog.setWindowTitle(QStringLiteral("Receive Payment — ") + doc.doc_number);
    dialog.setMinimumWidth(420);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(22, 20, 22, 18);
    root->setSpacing(12);
    // Shown as rich text, so the customer name and currency are escaped. The marker %2 is used
    // twice, for the currency before each amount.
    auto *overview = new QLabel(
        QStringLiteral("<b>Customer:</b> %1<br><b>Invoice Total:</b> %2 %3 &nbsp;·&nbsp; <b>Balance Due:</b> %2 %4")
            .arg((doc.customer_name.isEmpty() ? QStringLiteral("Walk-in Customer") : doc.customer_name).toHtmlEscaped(),
                 doc.currency.toHtmlEscaped(), DocumentsModel::money(doc.grand_total), DocumentsModel::money(balance)),
        &dialog);
    overview->setObjectName(QStringLiteral("PaymentOverview"));
    overview->setWordWrap(true);
    overview->setTextFormat(Qt::RichText);
    root->addWidget(overview);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(10);
    auto *amount = new QDoubleSpinBox(&dialog);
    amount->setObjectName(QStringLiteral("PaymentAmount"));
    amount->setDecimals(2);
    // From a cent up to what is owed: a payment never takes more than the balance.
    amount->setRange(0.01, balance);
    amount->setPrefix(doc.currency + QLatin1Char(' '));
    // Has to follow the range: a spin box clamps its value, and with its default maximum of 99.99
    // a balance of 1250.00 would be cut down. The full balance is the suggestion, and a lower
    // amount records a part payment.
    amount->setValue(balance);
    form->addRow(QStringLiteral("Amount Received:"), amount);
    auto *method = new QComboBox(&dialog);
    method->setObjectName(QStringLiteral("PaymentMethod"));
    method->addItems({QStringLiteral("M-Pesa"), QStringLiteral("Bank Transfer"), QStringLiteral("Cash"),
                      QStringLiteral("Card / Cheque")});
    form->addRow(QStringLiteral("Payment Method:"), method);
    auto *reference = new QLineEdit(&dialog);
    reference->setObjectName(QStringLiteral("PaymentReference"));
    reference->setPlaceholderText(QStringLiteral("M-Pesa code, EFT ref, or receipt note..."));
    form->addRow(QStringLiteral("Reference:"), reference);
    root->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setText(QStringLiteral("  Record Payment"));
    ok->setObjectName(QStringLiteral("PrimaryBtn"));
    // The object name is what the style sheet selects on. Polishing again makes the style look at
    // the button under its new name.
    ok->style()->unpolish(ok);
    ok->style()->polish(ok);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    root->addWidget(buttons);
    // Blocks until the dialog closes. A cancel leaves here before anything is written to the
    // vault.
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    QString error;
    // Documents are addressed by their local UUID where they have one, and by the plain id
    // otherwise. The values come straight from the dialog's widgets, which live until this method
    // returns.
    if (!m_vault->applyDocumentPayment(tenantId(), doc.local_uuid.isEmpty() ? doc.id : doc.local_uuid,
                                       method->currentText(), reference->text().trimmed(), amount->value(), &error)) {
        showToast(this, QStringLiteral("Payment not recorded"), error, true);
        return;
    }
    // The callback is optional, so it is tested first, and it runs only after the vault has
    // accepted the payment.
    if (m_pushNow) m_pushNow();
    showToast(this, QStringLiteral("Payment recorded"), doc.doc_number, false);
}

// Receives a delivery against a purchase order. It loads the stored order, lets the operator
// correct quantity and cost per line, and passes every line to the vault, which fills in the goods
// received note and the supplier bill named in the closing message.
void DocumentsPage::openReceiveGoodsDialog(const FinancialDocument &row)
{
    if (!m_vault || level("documents.invoices") < AccessLevel::FullAccess) return;
    FinancialDocument lpo;
    if (!storedDocument(row.id, &lpo)) {
        showToast(this, QStringLiteral("Goods not received"), QStringLiteral("The purchase order was not found."), true);
        return;
    }
    // On a purchase order "paid" also stands for received in full or already billed, so such an
    // order cannot be received a second time from here.
    if (lpo.status == QLatin1String("paid")) {
        showToast(this, QStringLiteral("Goods not received"),
                  QStringLiteral("%1 is already received in full or billed.").arg(lpo.doc_number), true);
        return;
    }
    // Each line starts at what is still outstanding after earlier notes.
    const std::vector<double> received = m_vault->receivedQuantities(tenantId(), lpo.id);

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ReceiveGoodsDialog"));
    dialog.setWindowTitle(QStringLiteral("Receive Stock (GRN) from ") + lpo.doc_number);
    dialog.setMinimumSize(720, 480);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(24, 22, 24, 20);
    root->setSpacing(14);
    auto *heading = new QLabel(QStringLiteral("Goods Received Note (GRN) — %1 (%2)")
                                   .arg(lpo.customer_name.isEmpty() ? QStringLiteral("Supplier Delivery")
                                                                    : lpo.customer_name,
                                        lpo.doc_number),
                               &dialog);
    heading->setObjectName(QStringLiteral("CardTitle"));
    root->addWidget(heading);
    auto *refRow = new QHBoxLayout;
    refRow->addWidget(new QLabel(QStringLiteral("Supplier Ref:"), &dialog));
    auto *reference = new QLineEdit(&dialog);
    reference->setObjectName(QStringLiteral("SupplierReference"));
    reference->setPlaceholderText(QStringLiteral("Supplier Delivery Note / Invoice Reference (e.g. SUP-INV-4421)"));
    refRow->addWidget(reference, 1);
    root->addLayout(refRow);

    // Table row r is order line r. The loop after the dialog relies on this, so the table must not
    // be sorted or filtered.
    auto *table = new QTableWidget(int(lpo.line_items.size()), 4, &dialog);
    table->setObjectName(QStringLiteral("GoodsLines"));
    table->setHorizontalHeaderLabels({QStringLiteral("Ordered Item"), QStringLiteral("Ordered Qty"),
                                      QStringLiteral("Received Qty"), QStringLiteral("Unit Buying Cost")});
    styleDataTable(table, 42);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Turns off typing into the text cells; the quantity and cost spin boxes are widgets of their
    // own and stay editable.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Plain pointers for reading the values back later. The table owns the spin boxes once they
    // are set as cell widgets, and the dialog owns the table.
    std::vector<QDoubleSpinBox *> quantities, costs;
    for (int r = 0; r < lpo.line_items.size(); ++r) {
        const DocumentLineItem &line = lpo.line_items.at(r);
        table->setItem(r, 0, new QTableWidgetItem(line.name));
        table->setItem(r, 1, new QTableWidgetItem(QStringLiteral("%1 %2").arg(QString::number(line.qty), line.unit)));
        auto *qty = new QDoubleSpinBox(table);
        // The upper limit is not the ordered quantity, so a supplier's over-delivery can be
        // entered as it arrived.
        qty->setRange(0, 999999);
        qty->setDecimals(2);
        // The list of earlier receipts may be shorter than the order; a line without an entry
        // counts as nothing received.
        const double already = std::size_t(r) < received.size() ? received[std::size_t(r)] : 0.0;
        // With 10 ordered and 4 received the box starts at 6. With 12 received the difference is
        // -2, and the box starts at 0.
        qty->setValue(std::max(0.0, line.qty - already));
        table->setCellWidget(r, 2, qty);
        auto *cost = new QDoubleSpinBox(table);
        cost->setRange(0, 999999999);
        cost->setDecimals(2);
        // Starts at the ordered price, and the operator can change it to what the supplier really
        // charged.
        cost->setValue(line.unit_price);
        table->setCellWidget(r, 3, cost);
        quantities.push_back(qty);
        costs.push_back(cost);
    }
    root->addWidget(table, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(cancel);
    // The doubled ampersand shows as a single one; a lone ampersand would mark a keyboard
    // shortcut.
    auto *receive = new QPushButton(QStringLiteral("  Receive Goods, Create GRN && Post Supplier Bill"), &dialog);
    receive->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(receive, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(receive);
    root->addLayout(buttons);
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    std::vector<GoodsReceiptLine> lines;
    // Identity, unit and tax rate come from the order, while quantity and cost come from the spin
    // boxes of the same row. Lines left at 0 are handed over too, so the list keeps the order's
    // length and sequence.
    for (int r = 0; r < lpo.line_items.size(); ++r) {
        const DocumentLineItem &line = lpo.line_items.at(r);
        GoodsReceiptLine g;
        g.item_id = line.item_id;
        g.variant_id = line.variant_id;
        g.name = line.name;
        g.unit = line.unit;
        // The full ordered quantity, not the part still outstanding that the box started from.
        g.ordered_qty = line.qty;
        g.received_qty = quantities[std::size_t(r)]->value();
        g.unit_cost = costs[std::size_t(r)]->value();
        g.tax_rate = line.tax_rate;
        lines.push_back(g);
    }
    FinancialDocument note;
    ExpenseBill bill;
    QString error;
    // The note and bill are output values and are read only after success; on failure the vault's
    // reason is shown and the method ends without a push or refresh.
    if (!m_vault->receiveGoods(tenantId(), lpo, lines, QString(), reference->text().trimmed(), &note, &bill, &error)) {
        showToast(this, QStringLiteral("Goods not received"), error, true);
        return;
    }
    if (m_pushNow) m_pushNow();
    refresh();
    showToast(this, QStringLiteral("Goods Received — ") + note.doc_number,
              QStringLiteral("Inventory updated & Supplier Bill %1 (%2 %3) posted.")
                  .arg(bill.ref_number, note.currency, QString::number(note.grand_total, 'f', 2)),
              false);
}

// Bills a purchase order without a goods dialog. The vault gets just the id, so figures in the
// passed row do not enter the call; its number is used for the message alone.
void DocumentsPage::convertLpoToBill(const FinancialDocument &lpo)
{
    if (!m_vault || level("documents.invoices") < AccessLevel::FullAccess) return;
    ExpenseBill bill;
    QString error;
    if (!m_vault->convertLpoToBill(tenantId(), lpo.id, &bill, &error)) {
        showToast(this, QStringLiteral("LPO not converted"), error, true);
        return;
    }
    if (m_pushNow) m_pushNow();
    showToast(this, QStringLiteral("LPO Converted to Supplier Bill"),
              QStringLiteral("%1 created from %2 in Accounting & Bills").arg(bill.ref_number, lpo.doc_number), false);
}

// Follows the same path as the purchase order conversion: check access, convert by id, push on
// success, then report. The new invoice is filled in by the vault, and its number is shown next to
// the quotation's.
void DocumentsPage::convertQuoteToInvoice(const FinancialDocument &quote)
{
    if (!m_vault || level("documents.invoices") < AccessLevel::FullAccess) return;
    FinancialDocument invoice;
    QString error;
    if (!m_vault->convertQuoteToInvoice(tenantId(), quote.id, &invoice, &error)) {
        showToast(this, QStringLiteral("Quotation not converted"), error, true);
        return;
    }
    if (m_pushNow) m_pushNow();
    showToast(this, QStringLiteral("Quotation Converted to Invoice"),
              QStringLiteral("Created %1 from %2").arg(invoice.doc_number, quote.doc_number), false);
}

// Saves one document to a file the user picks. Financial statements branch off to their own
// writer, and the rest go through the shared document printer with paper, footer and tax details
// gathered here.
void DocumentsPage::saveDocumentAsPdf(const FinancialDocument &doc)
{
    if (!m_vault) return;
    const bool statement = doc.doc_type == QLatin1String("financial_statement");
    // Statements have an access check of their own; other documents need at least view access to
    // invoices. Checked before the file chooser opens.
    if (statement ? !canSeeStatements() : level("documents.invoices") < AccessLevel::ViewOnly) return;
    const QString path = chooseSaveFile(this, QStringLiteral("Save PDF"), doc.doc_number + QStringLiteral(".pdf"),
                                        QStringLiteral("PDF Files (*.pdf)"));
    // An empty path means that no file was chosen, so it ends without a message.
    if (path.isEmpty()) return;
    if (statement) {
        statementPdf(doc, path);
        return;
    }
    // Without a hardware manager the default configuration supplies the receipt width.
    const PosHardwareConfig config = m_hardware ? m_hardware->loadConfig() : PosHardwareConfig();
    // Only receipts follow the configured paper width. A receipt set to "80mm" gives a thermal
    // layout, while an invoice on the same desk stays on "a4" and is not thermal.
    const QString paper = doc.doc_type == QLatin1String("receipt") ? config.receipt_paper_width : QStringLiteral("a4");
    // Just these two widths count as thermal; a receipt configured with another value gets the
    // page layout.
    const bool thermal = paper == QLatin1String("58mm") || paper == QLatin1String("80mm");
    const QString footer =
        m_vault->readSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("Thank you for your business!"));
    QString error;
    const bool saved = saveDocumentPdf(withTaxPins(m_vault, doc),
                                       m_vault->loadTenantProfile(), footer, thermal, path,
                                       showPoweredByFooter(m_vault), paper, &error);
    // A reported success is not enough: the file must also be there. In that case the error text
    // may be empty, which is why the message below has a general fallback.
    if (!saved || !QFileInfo::exists(path)) {
        showToast(this, QStringLiteral("PDF not saved"),
                  error.isEmpty() ? QStringLiteral("The PDF file could not be written.") : error, true);
        return;
    }
    showToast(this, QStringLiteral("PDF saved"), path, false);
}

} // namespace solvanta
