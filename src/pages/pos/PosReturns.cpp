// Returns at the till: pick a recent sale (or find one by its number), enter
// what comes back, and the vault issues the paid credit note and restocks.
// What is refunded follows the credit-note rules of the data layer: the net
// price paid, and never more than was paid on the sale. The total the dialog
// shows is the data layer's preview of that same note.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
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
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// The dialog lists at most this many sales, receipts and invoices together; a sale found by its
// number is added on top of them.
constexpr int kCandidateCount = 60;

// Both ways into the dialog, the recent list and the search by number, go through this test, so a
// voided sale or one without lines never becomes a candidate.
bool isReturnable(const FinancialDocument &d)
{
    return (d.doc_type == QLatin1String("receipt") || d.doc_type == QLatin1String("invoice")) &&
           d.status != QLatin1String("void") && !d.line_items.isEmpty();
}

// Two decimals with English separators whatever the system locale: 1234.5 reads "1,234.50".
QString amount(double value)
{
    return QLocale(QLocale::English).toString(value, 'f', 2);
}

} // namespace

// Runs the whole return in one call. The candidates, the dialog and the lambdas are locals that
// share state by reference; the combo carries an index into the candidates, showLines builds the
// quantity fields for it, and chosenLines reads them back, both for the running total and for the
// final posting. Nothing is written to the vault until the dialog has been accepted.
void PosPage::openPosReturnWizardDialog()
{
    if (!m_vault) return;
    // Less than full checkout permission ends the call without a message, before any sale is read.
    if (permissionLevel(m_vault->currentPermissions(), QStringLiteral("pos.checkout")) < FullAccess) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();

    // The newest sales of the two returnable kinds, each read through its
    // kind's index with a limit (a few spare for void ones), merged by date.
    std::vector<FinancialDocument> candidates;
    for (const char *kind : {"receipt", "invoice"}) {
        DocumentQuery query;
        query.docType = QString::fromLatin1(kind);
        // 120 are read of each kind, so even with 60 of them unfit for return there are still 60
        // to offer from that kind alone.
        query.limit = kCandidateCount * 2;
        for (FinancialDocument &d : m_vault->listDocuments(tenant, query))
            if (isReturnable(d)) candidates.push_back(std::move(d));
    }
    // created_at is compared as text, so newest first depends on its being stored in a form that
    // sorts by time. The sort is stable: with equal stamps receipts stay ahead of invoices, as
    // they were read.
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const FinancialDocument &a, const FinancialDocument &b) { return a.created_at > b.created_at; });
    // Cut only after the merge, so the 60 are the newest of both kinds and not a fixed share of
    // each.
    if (candidates.size() > std::size_t(kCandidateCount)) candidates.resize(kCandidateCount);
    // From here on there is at least one candidate, so the combo always has a current sale when
    // the lines are first shown.
    if (candidates.empty()) {
        showToast(this, QStringLiteral("No Sales Found"),
                  QStringLiteral("Complete at least one POS sale before processing a return."), true);
        return;
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ReturnWizard"));
    dialog.setWindowTitle(QStringLiteral("POS Return / Refund & Automatic Stock Restock Wizard"));
    dialog.setMinimumSize(720, 500);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto *pickRow = new QHBoxLayout;
    pickRow->setSpacing(10);
    pickRow->addWidget(new QLabel(QStringLiteral("Select Receipt / Invoice:"), &dialog));
    auto *combo = new QComboBox(&dialog);
    combo->setObjectName(QStringLiteral("ReturnSaleCombo"));
    pickRow->addWidget(combo, 1);
    layout->addLayout(pickRow);
    // An older sale is found by its number through the number index.
    auto *findRow = new QHBoxLayout;
    findRow->setSpacing(10);
    auto *numberEdit = new QLineEdit(&dialog);
    numberEdit->setObjectName(QStringLiteral("ReturnNumberEdit"));
    numberEdit->setPlaceholderText(
        QStringLiteral("Or type a receipt / invoice number, e.g. RCP-202612-0042"));
    auto *findButton = new QPushButton(QStringLiteral("Find"), &dialog);
    findButton->setObjectName(QStringLiteral("TableActionBtn"));
    findButton->setAutoDefault(false);
    findRow->addWidget(numberEdit, 1);
    findRow->addWidget(findButton);
    layout->addLayout(findRow);

    auto *table = new QTableWidget(0, 4, &dialog);
    table->setObjectName(QStringLiteral("ReturnLines"));
    table->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Sold Qty"),
                                      QStringLiteral("Unit Price"), QStringLiteral("Return Qty")});
    styleDataTable(table, 44);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // Keeps the text cells read-only; the return quantities are spin boxes set into the last
    // column and take input regardless.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table, 1);

    auto *form = new QFormLayout;
    form->setSpacing(9);
    auto *method = new QComboBox(&dialog);
    method->setObjectName(QStringLiteral("RefundMethod"));
    // The caption itself is what recordPosReturn receives as the refund method, so rewording an
    // entry also changes the value handed to the vault.
    method->addItems({QStringLiteral("Cash"), QStringLiteral("M-Pesa"),
                      QStringLiteral("Credit Account ('Deni' Offset)"), QStringLiteral("Card")});
    auto *reason = new QLineEdit(&dialog);
    reason->setObjectName(QStringLiteral("ReturnReason"));
    reason->setPlaceholderText(QStringLiteral("e.g. Defective item / Wrong size / Customer exchange"));
    auto *totalLabel = new QLabel(currency + QStringLiteral(" 0.00"), &dialog);
    totalLabel->setObjectName(QStringLiteral("ReturnTotal"));
    totalLabel->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800; color: #DC2626;"));
    form->addRow(QStringLiteral("Refund Method:"), method);
    form->addRow(QStringLiteral("Return Reason:"), reason);
    form->addRow(QStringLiteral("Total Credit / Refund:"), totalLabel);
    // Why nothing would be refunded, where the vault would refuse the return.
    auto *refusal = new QLabel(&dialog);
    refusal->setObjectName(QStringLiteral("ReturnRefusal"));
    refusal->setWordWrap(true);
    refusal->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 600; color: #B45309;"));
    refusal->hide();
    form->addRow(QString(), refusal);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    ok->setText(QStringLiteral("Issue Credit Note && Restock"));
    ok->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // One field per table row, in the order of the sale's lines. The table owns the spin boxes, so
    // these pointers hold only until its rows are dropped.
    std::vector<QDoubleSpinBox *> returnFields;
    // The lines of the selected sale with a return quantity, in line order.
    const auto chosenLines = [&]() {
        std::vector<PosReturnLine> lines;
        const int index = combo->currentData().toInt();
        // An index outside the candidates gives an empty list, which callers treat as nothing
        // chosen; recomputeTotal and the posting below index the candidates only after seeing a
        // non-empty list.
        if (index < 0 || index >= int(candidates.size())) return lines;
        const FinancialDocument &sale = candidates[std::size_t(index)];
        for (int i = 0; i < int(returnFields.size()) && i < sale.line_items.size(); ++i) {
            const double qty = returnFields[std::size_t(i)]->value();
            // The fields have two decimals, so the smallest quantity that counts is 0.01; anything
            // under the threshold is a zero and the line is left out.
            if (qty <= 0.001) continue;
            const DocumentLineItem &l = sale.line_items.at(i);
            PosReturnLine r;
            r.item_id = l.item_id;
            r.variant_id = l.variant_id;
            r.name = l.name;
            // A sale line without a unit leaves PosReturnLine's own default in place.
            if (!l.unit.isEmpty()) r.unit = l.unit;
            r.qty = qty;
            // Price and tax rate come from the sale line, not from today's catalogue, so a later
            // price change does not alter what is handed over for the return.
            r.unit_price = l.unit_price;
            r.tax_rate = l.tax_rate;
            lines.push_back(r);
        }
        return lines;
    };
    // What the return would refund, as the vault will work it out; nothing
    // when it would be refused.
    const auto recomputeTotal = [&]() {
        const int index = combo->currentData().toInt();
        const std::vector<PosReturnLine> lines = chosenLines();
        FinancialDocument preview;
        // A non-empty list proves the index was in range, so the candidate can be addressed
        // without a second check.
        const FinancialDocument *sale = lines.empty() ? nullptr : &candidates[std::size_t(index)];
        QString why;
        // The vault is asked only when something is chosen. With every field at zero, why stays
        // empty, the total falls to 0.00 and any earlier refusal text is wiped.
        const bool refunds = sale && m_vault->previewPosReturn(tenant, *sale, lines, &preview, &why);
        totalLabel->setText(currency + QLatin1Char(' ') + amount(refunds ? preview.grand_total : 0.0));
        refusal->setText(why);
        refusal->setVisible(sale && !refunds && !why.isEmpty());
    };
    const auto showLines = [&]() {
        // The pointers are let go before the rows, because dropping the rows also drops the spin
        // boxes they point to.
        returnFields.clear();
        table->setRowCount(0);
        const int index = combo->currentData().toInt();
        if (index < 0 || index >= int(candidates.size())) return;
        const FinancialDocument &sale = candidates[std::size_t(index)];
        // What earlier returns took back is not offered again: each line
        // starts at what can still be returned of it.
        QHash<QString, double> returned = m_vault->returnedQuantities(tenant, sale.id);
        table->setRowCount(int(sale.line_items.size()));
        for (int row = 0; row < sale.line_items.size(); ++row) {
            const DocumentLineItem &l = sale.line_items.at(row);
            // Lines of one sale can share a key, so what came back is used up line by line in
            // order. With two such lines of 2 and 3 and 4 already returned, the first takes 2 and
            // has 0 left, the second takes the other 2 and has 1 left. A key with no earlier
            // return is inserted as 0.
            double &back = returned[VaultDatabase::returnKey(l.item_id, l.variant_id, l.name)];
            // The upper bound is held at zero or more, since clamp needs its low bound not to
            // exceed the high one; a negative quantity would otherwise break that.
            const double taken = std::clamp(back, 0.0, std::max(0.0, l.qty));
            back -= taken;
            const double left = std::max(0.0, l.qty - taken);
            table->setItem(row, 0, new QTableWidgetItem(l.name));
            table->setItem(row, 1,
                           new QTableWidgetItem(QLocale(QLocale::English).toString(l.qty, 'f', 0) +
                                                QLatin1Char(' ') +
                                                (l.unit.isEmpty() ? QStringLiteral("pcs") : l.unit)));
            table->setItem(row, 2, new QTableWidgetItem(currency + QLatin1Char(' ') + amount(l.unit_price)));
            auto *qty = new QDoubleSpinBox(table);
            qty->setDecimals(2);
            // The range caps the entry at what is left, so a line that has fully come back stays
            // at zero. The field starts at its maximum: by default the whole remainder is
            // returned, and the cashier lowers what the customer keeps.
            qty->setRange(0, left);
            qty->setValue(left);
            // Connected after the starting value is set, so filling the table does not ask the
            // vault for a preview at each row; the single call after the loop covers them all.
            connect(qty, &QDoubleSpinBox::valueChanged, &dialog, recomputeTotal);
            table->setCellWidget(row, 3, qty);
            returnFields.push_back(qty);
        }
        recomputeTotal();
    };
    // Stores the candidate's index as the entry's data. Candidates are only appended while the
    // dialog is open, so the indexes already in the combo stay valid.
    const auto addCandidate = [&](int index) {
        const FinancialDocument &d = candidates[std::size_t(index)];
        combo->addItem(QStringLiteral("%1 · %2 · %3 %4 (%5)")
                           .arg(d.doc_number,
                                d.customer_name.isEmpty() ? QStringLiteral("Walk-in") : d.customer_name,
                                d.currency.isEmpty() ? currency : d.currency, amount(d.grand_total),
                                d.created_at.left(10)),
                       index);
    };
    // Filled before the combo's signal is connected: the first entry becomes current by itself and
    // would otherwise build the table here. The explicit showLines call further down does it once
    // everything is wired.
    for (int i = 0; i < int(candidates.size()); ++i)
        addCandidate(i);
    connect(combo, &QComboBox::currentIndexChanged, &dialog, showLines);
    const auto findByNumber = [&]() {
        const QString number = numberEdit->text().trimmed();
        if (number.isEmpty()) return;
        // A sale already listed is selected rather than added twice. If it is the current one, the
        // index does not change, no signal follows, and the quantities typed so far remain.
        for (int i = 0; i < int(candidates.size()); ++i) {
            if (candidates[std::size_t(i)].doc_number.compare(number, Qt::CaseInsensitive) == 0) {
                combo->setCurrentIndex(combo->findData(i));
                return;
            }
        }
        FinancialDocument found;
        if (!m_vault->findDocumentByNumber(tenant, number, &found) || !isReturnable(found)) {
            showToast(&dialog, QStringLiteral("Sale Not Found"),
                      QStringLiteral("No receipt or invoice numbered %1 can be returned.").arg(number), true);
            return;
        }
        // The number found joins the candidates first and the combo second, since the label is
        // built from the stored entry. Selecting it then fires showLines through the combo's
        // signal.
        candidates.push_back(std::move(found));
        addCandidate(int(candidates.size()) - 1);
        combo->setCurrentIndex(combo->count() - 1);
    };
    connect(findButton, &QPushButton::clicked, &dialog, findByNumber);
    connect(numberEdit, &QLineEdit::returnPressed, &dialog, findByNumber);
    showLines();

    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    // The dialog is closed but still alive on the stack, so the combo and the quantity fields can
    // be read as the cashier left them.
    const int index = combo->currentData().toInt();
    const std::vector<PosReturnLine> lines = chosenLines();
    // Accepting with every quantity at zero ends here, before the vault is called; the sale and
    // the stock are untouched.
    if (lines.empty()) {
        showToast(this, QStringLiteral("Nothing Selected"),
                  QStringLiteral("Enter a return quantity greater than zero."), true);
        return;
    }
    FinancialDocument creditNote;
    QString error;
    if (!m_vault->recordPosReturn(tenant, candidates[std::size_t(index)], lines, method->currentText(),
                                  reason->text(), &creditNote, &error)) {
        showToast(this, QStringLiteral("Return Error"),
                  error.isEmpty() ? QStringLiteral("Could not issue Credit Note.")
                                  : QStringLiteral("Could not issue Credit Note. ") + error,
                  true);
        return;
    }
    // The push is optional and runs only after the return has been recorded. The catalogue is then
    // reloaded so the till picks up the restocked quantities.
    if (m_pushNow) m_pushNow();
    reloadCatalog();
    // Number, currency and total are taken from the note the vault issued, not from the preview
    // shown in the dialog.
    showToast(this, QStringLiteral("Return Processed — ") + creditNote.doc_number,
              QStringLiteral("Restocked %1 item(s) · Refund: %2 %3")
                  .arg(lines.size())
                  .arg(creditNote.currency, amount(creditNote.grand_total)),
              false);
}

} // namespace solvanta
