/*
 * Lets a user write a new document in a dialog, keeps the unfinished work as a stored draft, and
 * saves the result to the vault. openNewDocumentDialog() checks access, fills the dialog from the
 * database and the stored draft, and writes the draft again whenever draftChanged arrives. Inside
 * the dialog the controls hold the content: draftObject() and document() both read them back, and
 * the totals label goes through document() too. The document kind decides whether the party list
 * holds customers or suppliers and which catalogue price a line takes. m_restoring silences
 * draftChanged while code, not the user, changes the controls.
 */
#include "pages/documents/DocumentEditor.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "pages/documents/DocumentKinds.h"
#include "pages/documents/DocumentsPage.h"
#include "pages/documents/DocumentsModel.h"
#include "records/DocumentArchive.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

// The party selector's entries: an empty one, then the customers or the
// suppliers. A model rather than items: a business may have thousands.
class PartyChoiceModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Kept apart from Qt::UserRole, which carries the contact string that pickParty() splits.
    static constexpr int IdRole = Qt::UserRole + 1;
    struct Entry {
        QString name;
        QString data; // phone|email|terms
        QString id;
    };
    // The reset tells the attached combo box that its rows were replaced, so indexes taken before
    // it mean nothing afterwards.
    void setEntries(std::vector<Entry> entries)
    {
        beginResetModel();
        m_entries = std::move(entries);
        endResetModel();
    }
    // One more than the entries, for the empty first row. A flat list has no children, so a valid
    // parent gets 0.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_entries.size()) + 1;
    }
    // Row r shows m_entries[r - 1]: row 3 reads m_entries[2]. Row 0 gives empty text and neither
    // contacts nor id, which is how pickParty() comes to ignore it.
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int r = index.row() - 1;
        if (r < 0 || r >= int(m_entries.size())) return role == Qt::DisplayRole || role == Qt::EditRole ? QString() : QVariant();
        if (role == Qt::DisplayRole || role == Qt::EditRole) return m_entries[std::size_t(r)].name;
        if (role == Qt::UserRole) return m_entries[std::size_t(r)].data;
        if (role == IdRole) return m_entries[std::size_t(r)].id;
        return {};
    }

private:
    std::vector<Entry> m_entries;
};

// The product selector's entries over the catalogue snapshot: the custom
// entry, then the active products. Texts are made when shown.
class ProductChoiceModel : public QAbstractListModel {
public:
    // Keeps the positions of the active products instead of copying them. With no snapshot the
    // list holds just the custom entry.
    ProductChoiceModel(std::shared_ptr<const CatalogueSnapshot> catalogue, QObject *parent)
        : QAbstractListModel(parent), m_catalogue(std::move(catalogue))
    {
        if (!m_catalogue) return;
        m_rows.reserve(m_catalogue->rows.size());
        for (std::size_t i = 0; i < m_catalogue->rows.size(); ++i)
            if (m_catalogue->rows[i].is_active) m_rows.push_back(i);
    }
    // Null for the custom entry and for rows outside the list. With active products at snapshot
    // positions 0, 2 and 5, row 2 gives rows[2] and row 3 gives rows[5].
    const CatalogueItem *productAt(int row) const
    {
        const int r = row - 1;
        if (r < 0 || r >= int(m_rows.size())) return nullptr;
        return &m_catalogue->rows[m_rows[std::size_t(r)]];
    }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size()) + 1;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.row() == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return QStringLiteral("Custom Item, Product or Service...");
            // An empty id marks the custom entry for addPickedLine().
            if (role == Qt::UserRole) return QString();
            return {};
        }
        const CatalogueItem *p = productAt(index.row());
        if (!p) return {};
        // The values go through a single arg() call, so a product name that itself contains "%2"
        // is shown as it stands and not filled in.
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return QStringLiteral("%1 (Sell: %2 %3 · Buy: %2 %4)")
                .arg(p->name, p->currency, QString::number(p->unit_price, 'g', 6), QString::number(p->cost_price, 'g', 6));
        if (role == Qt::UserRole) return p->id;
        return {};
    }

private:
    // Held for the model's lifetime: m_rows indexes into it and productAt() hands out pointers
    // into it.
    std::shared_ptr<const CatalogueSnapshot> m_catalogue;
    std::vector<std::size_t> m_rows;
};

namespace {

// The order is shared with the table's header labels and with the cells addLine() writes, so
// moving a column means changing them together.
enum LineColumn { DescriptionColumn, QtyColumn, PriceColumn, TaxColumn };

// `missing` is used for a cell without an item. Text that is not a number, an emptied cell
// included, counts as 0: with missing = 1, a cleared Qty cell gives 0 and not 1.
double cellNumber(const QTableWidget *table, int row, int column, double missing)
{
    const QTableWidgetItem *item = table->item(row, column);
    if (!item) return missing;
    bool ok = false;
    const double value = item->text().trimmed().toDouble(&ok);
    return ok ? value : 0;
}

} // namespace

// The first entry is what the constructor falls back to for a start kind not listed here. The key
// goes into doc_type of both the document and the draft, so changing one leaves stored drafts with
// a kind that restoreDraft() no longer finds.
const std::vector<std::pair<const char *, const char *>> &DocumentEditorDialog::kinds()
{
    static const std::vector<std::pair<const char *, const char *>> list = {
        {"Tax Invoice (INV)", "invoice"},
        {"Proforma Invoice (PRF)", "proforma_invoice"},
        {"Local Purchase Order — LPO", "purchase_order"},
        {"Quotation / Estimate (QUO)", "quote"},
        {"Official Sales Receipt (RCP)", "receipt"},
        {"Payment Voucher (PV)", "payment_voucher"},
        {"Delivery Note (DLV)", "delivery_note"},
        {"Goods Received Note (GRN)", "grn"},
        {"Credit Note (CRN)", "credit_note"},
        {"Debit Note (DBN)", "debit_note"},
    };
    return list;
}

bool DocumentEditorDialog::isPurchaseKind(const QString &kind)
{
    return kind == QLatin1String("purchase_order") || kind == QLatin1String("grn") ||
           kind == QLatin1String("debit_note");
}

// Adds the payment voucher to the purchase kinds: it lists suppliers, but its lines take selling
// prices, since addPickedLine() asks isPurchaseKind().
bool DocumentEditorDialog::isSupplierKind(const QString &kind)
{
    return isPurchaseKind(kind) || kind == QLatin1String("payment_voucher");
}

// The order of construction matters. refreshTotals() reads the controls through document(), so it
// first runs once they exist, and the signals that lead to draftChanged are connected last, so
// building the form announces no change.
DocumentEditorDialog::DocumentEditorDialog(const QString &startKind, std::vector<Customer> customers,
                                           std::vector<Vendor> suppliers,
                                           std::shared_ptr<const CatalogueSnapshot> catalogue, QWidget *parent)
    : QDialog(parent), m_customers(std::move(customers)), m_suppliers(std::move(suppliers)),
      m_catalogue(std::move(catalogue))
{
    setObjectName(QStringLiteral("DocumentEditor"));
    setWindowTitle(startKind == QLatin1String("purchase_order")
                       ? QStringLiteral("New Local Purchase Order (LPO) — Auto-Saved")
                       : QStringLiteral("New Financial / Commercial Document — Auto-Saved"));
    setMinimumSize(720, 600);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 18);
    root->setSpacing(12);

    auto *top = new QHBoxLayout;
    top->addWidget(createStatusPill(QStringLiteral("Crash-Free Draft Auto-Save Active"), QStringLiteral("#059669"),
                                    QStringLiteral("rgba(16, 185, 129, 0.14)"), 0xF058, this));
    top->addStretch(1);
    auto *clear = new QPushButton(QStringLiteral("  Clear Draft"), this);
    clear->setObjectName(QStringLiteral("TableActionBtn"));
    clear->setIcon(glyphIcon(0xF2ED, QColor("#EF4444"), 11));
    clear->setCursor(Qt::PointingHandCursor);
    // The request goes out first and clearAll() emits no draftChanged, so emptying the controls
    // does not write a new draft over the cleared one.
    connect(clear, &QPushButton::clicked, this, [this] {
        emit clearDraftRequested();
        clearAll();
    });
    top->addWidget(clear);
    root->addLayout(top);

    // The form stands in two columns where two short fields pair up, so the
    // line table keeps its rows on a laptop's height.
    auto *form = new QGridLayout;
    form->setVerticalSpacing(10);
    form->setHorizontalSpacing(12);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    const auto fieldLabel = [this](const QString &text) { return new QLabel(text, this); };
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("DocKind"));
    // Labels are read as UTF-8 because one of them holds a long dash; the keys are plain ASCII.
    for (const auto &[label, key] : kinds())
        m_kind->addItem(QString::fromUtf8(label), QString::fromLatin1(key));
    // findData() gives -1 for a kind the selector does not offer, such as "financial_statement";
    // the first kind is taken then.
    const int start = m_kind->findData(startKind);
    m_kind->setCurrentIndex(start >= 0 ? start : 0);
    form->addWidget(fieldLabel(QStringLiteral("Document Type:")), 0, 0);
    form->addWidget(m_kind, 0, 1);
    // The first entry is the preset, so a document is saved as "sent" unless the user picks
    // another status.
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("DocStatus"));
    m_status->addItem(QStringLiteral("Sent / Issued / Open"), QStringLiteral("sent"));
    m_status->addItem(QStringLiteral("Draft"), QStringLiteral("draft"));
    m_status->addItem(QStringLiteral("Paid / Finalized"), QStringLiteral("paid"));
    form->addWidget(fieldLabel(QStringLiteral("Status:")), 0, 2);
    form->addWidget(m_status, 0, 3);
    m_party = new QComboBox(this);
    m_party->setObjectName(QStringLiteral("PartyCombo"));
    // Must come before completer() is used below: a combo box without a line edit has no completer
    // and would return null.
    m_party->setEditable(true);
    // A typed name stays in the edit field and is not added to the list; document() takes the
    // text, chosen or not.
    m_party->setInsertPolicy(QComboBox::NoInsert);
    m_party->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_parties = new PartyChoiceModel(this);
    m_party->setModel(m_parties);
    // With uniform sizes the popup need not measure every row of a long list.
    if (auto *list = qobject_cast<QListView *>(m_party->view())) list->setUniformItemSizes(true);
    m_party->completer()->setFilterMode(Qt::MatchContains);
    m_party->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_partyLabel = new QLabel(this);
    form->addWidget(m_partyLabel, 1, 0);
    form->addWidget(m_party, 1, 1, 1, 3);
    m_phone = new QLineEdit(this);
    m_phone->setObjectName(QStringLiteral("ContactPhone"));
    addLineEditGlyph(m_phone, 0xF095, QColor("#64748B"));
    form->addWidget(fieldLabel(QStringLiteral("Contact Phone:")), 2, 0);
    form->addWidget(m_phone, 2, 1);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("ContactEmail"));
    addLineEditGlyph(m_email, 0xF0E0, QColor("#64748B"));
    form->addWidget(fieldLabel(QStringLiteral("Contact Email:")), 2, 2);
    form->addWidget(m_email, 2, 3);
    m_notes = new QLineEdit(this);
    m_notes->setObjectName(QStringLiteral("DocNotes"));
    m_notes->setPlaceholderText(
        QStringLiteral("Delivery schedule, payment terms (e.g. Net 30), LPO ref, or instructions..."));
    form->addWidget(fieldLabel(QStringLiteral("Terms / Notes:")), 3, 0);
    form->addWidget(m_notes, 3, 1, 1, 3);
    root->addLayout(form);

    auto *linesRow = new QHBoxLayout;
    auto *eyebrow = new QLabel(QStringLiteral("LINE ITEMS (DOUBLE-CLICK CELLS TO EDIT)"), this);
    eyebrow->setObjectName(QStringLiteral("Eyebrow"));
    linesRow->addWidget(eyebrow);
    linesRow->addStretch(1);
    m_product = new QComboBox(this);
    m_product->setObjectName(QStringLiteral("ProductPicker"));
    m_product->setEditable(true);
    m_product->setInsertPolicy(QComboBox::NoInsert);
    m_product->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_products = new ProductChoiceModel(m_catalogue, this);
    m_product->setModel(m_products);
    if (auto *list = qobject_cast<QListView *>(m_product->view())) list->setUniformItemSizes(true);
    m_product->completer()->setFilterMode(Qt::MatchContains);
    m_product->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    m_product->setMinimumWidth(300);
    m_product->setCurrentIndex(0);
    linesRow->addWidget(m_product, 1);
    auto *add = new QPushButton(QStringLiteral("  Add Line Item"), this);
    add->setObjectName(QStringLiteral("PrimaryBtn"));
    add->setIcon(glyphIcon(0xF067, Qt::white, 12));
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &DocumentEditorDialog::addPickedLine);
    linesRow->addWidget(add);
    root->addLayout(linesRow);

    m_lines = new QTableWidget(0, 4, this);
    m_lines->setObjectName(QStringLiteral("LineItems"));
    m_lines->setHorizontalHeaderLabels(
        {QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Unit Price"), QStringLiteral("VAT / Tax %")});
    styleDataTable(m_lines, 40);
    m_lines->horizontalHeader()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
    m_lines->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    // Room for a few whole lines whatever the screen.
    m_lines->setMinimumHeight(40 + 4 * 40 + 16);
    root->addWidget(m_lines, 1);
    // The totals of the lines as the document will carry them.
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("DocTotals"));
    m_totals->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_totals->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 800;"));
    root->addWidget(m_totals);
    refreshTotals();

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    QPushButton *save = buttons->button(QDialogButtonBox::Save);
    // The doubled ampersand shows as one (a single one would mark a shortcut).
    save->setText(QStringLiteral("  Save && Generate Document"));
    save->setObjectName(QStringLiteral("PrimaryBtn"));
    // Style sheet rules that select by object name are matched when a widget is polished, so the
    // button is polished again after its renaming.
    save->style()->unpolish(save);
    save->style()->polish(save);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // Sets the label and the list for the start kind. No signal has done so, as the kind was
    // selected before the connection below.
    refillParties();
    connect(m_kind, &QComboBox::currentIndexChanged, this, &DocumentEditorDialog::refillParties);
    connect(m_party, &QComboBox::currentIndexChanged, this, &DocumentEditorDialog::pickParty);
    // What the draft keeps: every line cell, the party text, the notes the
    // user types and every added line.
    connect(m_lines, &QTableWidget::itemChanged, this, [this] {
        refreshTotals();
        if (!m_restoring) emit draftChanged();
    });
    connect(m_party, &QComboBox::editTextChanged, this, [this] {
        if (!m_restoring) emit draftChanged();
    });
    // textEdited fires for typing and not for setText(), so terms filled in by pickParty() do not
    // count as the user's edit.
    connect(m_notes, &QLineEdit::textEdited, this, [this] {
        if (!m_restoring) emit draftChanged();
    });
}

DocumentEditorDialog::~DocumentEditorDialog() = default;

QString DocumentEditorDialog::kind() const
{
    return m_kind->currentData().toString();
}

QString DocumentEditorDialog::status() const
{
    return m_status->currentData().toString();
}

// Rebuilds the party list for the current kind and keeps the text in the field. The chosen entry
// is not kept: after a change from invoice to quotation the name still stands there, but
// chosenPartyId() is empty until the party is picked again.
void DocumentEditorDialog::refillParties()
{
    const QString remembered = m_party->currentText();
    const bool supplier = isSupplierKind(kind());
    // Replacing the rows and the index would otherwise run pickParty() and emit draftChanged for
    // changes the user did not make.
    const QSignalBlocker block(m_party);
    m_partyLabel->setText(supplier ? QStringLiteral("Supplier / Vendor:") : QStringLiteral("Customer Name:"));
    std::vector<PartyChoiceModel::Entry> entries;
    // Both branches must give three parts joined by '|', the form pickParty() splits. Customers
    // carry no terms here, so their string ends with the separator.
    if (supplier) {
        entries.reserve(m_suppliers.size());
        for (const Vendor &v : m_suppliers)
            entries.push_back(
                {v.name, v.phone + QLatin1Char('|') + v.email + QLatin1Char('|') + v.payment_terms, v.id});
    } else {
        entries.reserve(m_customers.size());
        for (const Customer &c : m_customers)
            entries.push_back({c.name, c.phone + QLatin1Char('|') + c.email + QLatin1Char('|'), c.id});
    }
    m_parties->setEntries(std::move(entries));
    // Clearing the index also empties the edit field, so the remembered text has to go back after
    // it.
    m_party->setCurrentIndex(-1);
    m_party->setEditText(remembered);
}

// Copies the picked party's contacts into the form, replacing what stood there. A supplier whose
// third part is "Net 30" also gives the note "Payment Terms: Net 30", but only if the notes are
// blank, so typed notes survive.
void DocumentEditorDialog::pickParty(int index)
{
    const QString data = m_parties->index(index, 0).data(Qt::UserRole).toString();
    // Index -1 and the empty entry carry no separator, so they leave the fields alone.
    if (!data.contains(QLatin1Char('|'))) return;
    const QStringList parts = data.split(QLatin1Char('|'));
    m_phone->setText(parts.value(0));
    m_email->setText(parts.value(1));
    const QString terms = parts.value(2);
    if (!terms.isEmpty() && m_notes->text().trimmed().isEmpty())
        m_notes->setText(QStringLiteral("Payment Terms: ") + terms);
}

void DocumentEditorDialog::addLine(const QString &description, double qty, double price, double tax)
{
    const int row = m_lines->rowCount();
    {
        // Each setItem() would emit itemChanged and so announce a draft with a half-filled row.
        // Because of the block, a caller that wants the new line kept must emit draftChanged
        // itself, as addPickedLine() does.
        const QSignalBlocker block(m_lines);
        m_lines->insertRow(row);
        m_lines->setItem(row, DescriptionColumn, new QTableWidgetItem(description));
        m_lines->setItem(row, QtyColumn, new QTableWidgetItem(QString::number(qty, 'g', 6)));
        m_lines->setItem(row, PriceColumn, new QTableWidgetItem(QString::number(price, 'f', 2)));
        m_lines->setItem(row, TaxColumn, new QTableWidgetItem(QString::number(tax, 'f', 1)));
    }
    refreshTotals();
}

// document() looks up each line's product by name, so the cost of one refresh grows with lines
// times products.
void DocumentEditorDialog::refreshTotals()
{
    // The figures the saved document carries, from the same computation.
    const FinancialDocument doc = document(QString());
    const QLocale english(QLocale::English);
    // 1160 is shown as "1,160.00" under any system language. The separators are for this label;
    // addLine() writes cells without them.
    const auto money = [&english](double v) { return english.toString(v, 'f', 2); };
    m_totals->setText(QStringLiteral("Subtotal: %1     VAT / Tax: %2     Total: %3")
                          .arg(money(doc.subtotal), money(doc.tax_total), money(doc.grand_total)));
}

int DocumentEditorDialog::lineCount() const
{
    return m_lines->rowCount();
}

void DocumentEditorDialog::addPickedLine()
{
    const QString productId = m_product->currentData(Qt::UserRole).toString();
    const QString k = kind();
    // The custom entry, or no entry at all, gives a starter line to be overwritten in the table:
    // quantity 1, price 1000, tax 16.
    if (productId.isEmpty() || m_product->currentIndex() <= 0) {
        addLine(isPurchaseKind(k) ? QStringLiteral("Purchase Order Item / Supply") : QStringLiteral("Service / Item"), 1,
                1000, 16);
    } else {
        const CatalogueItem *p = m_products->productAt(m_product->currentIndex());
        if (!p) return;
        const double price = isPurchaseKind(k) && p->cost_price > 0 ? p->cost_price : p->unit_price;
        addLine(p->name, 1, price, p->is_taxable ? p->tax_rate : 0);
    }
    emit draftChanged();
}

// m_restoring spans the whole method because changing the party text would otherwise emit
// draftChanged and store an empty draft. The kind and the status keep their values.
void DocumentEditorDialog::clearAll()
{
    m_restoring = true;
    m_lines->setRowCount(0);
    refreshTotals();
    m_party->setCurrentIndex(-1);
    m_party->setEditText(QString());
    m_phone->clear();
    m_email->clear();
    m_notes->clear();
    m_restoring = false;
}

// The order of steps matters: the kind decides which parties are listed, and picking a party
// overwrites the contacts, so kind, party and contacts follow in that order. Rows are added after
// those already in the table, so this is for a freshly built dialog. An empty draft changes
// nothing.
void DocumentEditorDialog::restoreDraft(const QJsonObject &draft, bool takeKind)
{
    if (draft.isEmpty()) return;
    m_restoring = true;
    const QString draftKind = draft.value(QLatin1String("doc_type")).toString();
    if (takeKind && !draftKind.isEmpty()) {
        const int at = m_kind->findData(draftKind);
        // This runs refillParties() at once, so the search below already sees the list for the
        // draft's kind.
        if (at >= 0) m_kind->setCurrentIndex(at);
    }
    // A party chosen from the list comes back chosen, by its id.
    const QString partyId = draft.value(QLatin1String("customer_id")).toString();
    const QString partyName = draft.value(QLatin1String("customer")).toString();
    m_party->setCurrentIndex(-1);
    // Starts at 1 to pass over the empty entry. Id and name must both match: a party renamed since
    // the draft was written comes back as typed text without a link. Choosing a row runs
    // pickParty(), whose contacts the lines below replace with the draft's own.
    for (int row = 1; !partyId.isEmpty() && row < m_parties->rowCount(); ++row) {
        const QModelIndex at = m_parties->index(row, 0);
        if (at.data(PartyChoiceModel::IdRole).toString() == partyId && at.data().toString() == partyName)
            m_party->setCurrentIndex(row);
    }
    m_party->setEditText(partyName);
    m_phone->setText(draft.value(QLatin1String("phone")).toString());
    m_email->setText(draft.value(QLatin1String("email")).toString());
    m_notes->setText(draft.value(QLatin1String("notes")).toString());
    // A field that is absent or not a number takes the default given here: quantity 1, price 0,
    // tax 16.
    for (const QJsonValue &v : draft.value(QLatin1String("rows")).toArray()) {
        const QJsonObject o = v.toObject();
        addLine(o.value(QLatin1String("desc")).toString(), o.value(QLatin1String("qty")).toDouble(1),
                o.value(QLatin1String("price")).toDouble(0), o.value(QLatin1String("tax")).toDouble(16));
    }
    m_restoring = false;
}

// restoreDraft() reads these same keys, so the two change together. Numbers are stored parsed,
// which means a cell with unreadable text is kept as 0.
QJsonObject DocumentEditorDialog::draftObject() const
{
    QJsonArray rows;
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        const QTableWidgetItem *desc = m_lines->item(r, DescriptionColumn);
        rows.append(QJsonObject{{QStringLiteral("desc"), desc ? desc->text() : QString()},
                                {QStringLiteral("qty"), cellNumber(m_lines, r, QtyColumn, 1)},
                                {QStringLiteral("price"), cellNumber(m_lines, r, PriceColumn, 0)},
                                {QStringLiteral("tax"), cellNumber(m_lines, r, TaxColumn, 16)}});
    }
    return QJsonObject{{QStringLiteral("doc_type"), kind()},
                       {QStringLiteral("customer"), m_party->currentText()},
                       {QStringLiteral("customer_id"), chosenPartyId()},
                       {QStringLiteral("phone"), m_phone->text()},
                       {QStringLiteral("email"), m_email->text()},
                       {QStringLiteral("notes"), m_notes->text()},
                       {QStringLiteral("rows"), rows}};
}

// Ignores case and outer spaces: " sugar " finds "Sugar", while "Sugar 1kg" does not. When active
// products share a name, the first in the snapshot wins. The pointer is into the snapshot the
// dialog holds.
const CatalogueItem *DocumentEditorDialog::productNamed(const QString &name) const
{
    const QString wanted = name.trimmed();
    if (wanted.isEmpty()) return nullptr;
    for (int r = 1; r < m_products->rowCount(); ++r) {
        const CatalogueItem *p = m_products->productAt(r);
        if (p && p->name.compare(wanted, Qt::CaseInsensitive) == 0) return p;
    }
    return nullptr;
}

QString DocumentEditorDialog::chosenPartyId() const
{
    const QModelIndex chosen = m_parties->index(m_party->currentIndex(), 0);
    // Typing can leave the current index where it was, so the text is compared with the entry's
    // name as well. Choosing "Shop A" and then changing it to "Shop B" gives an empty id.
    if (m_party->currentIndex() < 1 || chosen.data().toString().trimmed() != m_party->currentText().trimmed())
        return QString();
    return chosen.data(PartyChoiceModel::IdRole).toString();
}

FinancialDocument DocumentEditorDialog::document(const QString &currency) const
{
    FinancialDocument doc;
    doc.doc_type = kind();
    doc.status = status();
    doc.currency = currency;
    doc.customer_name = m_party->currentText().trimmed();
    doc.customer_phone = m_phone->text().trimmed();
    doc.customer_email = m_email->text().trimmed();
    doc.notes = m_notes->text().trimmed();
    // Signing finds the buyer's tax PIN through this link, never by a name.
    const QString customerId = isSupplierKind(doc.doc_type) ? QString() : chosenPartyId();
    if (!customerId.isEmpty())
        doc.metadata = QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("customer_id"), customerId}}).toJson(QJsonDocument::Compact));
    for (int r = 0; r < m_lines->rowCount(); ++r) {
        DocumentLineItem line;
        const QTableWidgetItem *desc = m_lines->item(r, DescriptionColumn);
        line.name = desc ? desc->text() : QStringLiteral("Item");
        // The link follows the text in the cell, not the picker: retyping the description drops
        // it, and typing a product's name makes it.
        if (const CatalogueItem *p = productNamed(line.name)) {
            line.item_id = p->id;
            line.unit = p->unit;
        }
        line.qty = cellNumber(m_lines, r, QtyColumn, 1);
        line.unit_price = cellNumber(m_lines, r, PriceColumn, 0);
        line.tax_rate = cellNumber(m_lines, r, TaxColumn, 0);
        doc.line_items.append(line);
    }
    // Comes after the loop because the totals are those of the lines added there.
    fillDocumentTotals(doc);
    return doc;
}

// Runs the editor and saves what it describes. Cancelling, an empty table and a failed save each
// return without clearing the stored draft; it goes when the user asks for that or after a
// successful save.
void DocumentsPage::openNewDocumentDialog(const QString &kind)
{
    if (!m_vault || !m_vault->isOpen()) return;
    if (level("documents.invoices") < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role can view documents and print PDFs, but cannot create new "
                                 "documents."),
                  true);
        return;
    }
    QString start = kind;
    if (start.isEmpty()) {
        // With no kind asked for, the open segment decides: segment 3, LPOs, starts a purchase
        // order. All Docs (0) and Statements (7) start an invoice.
        const int segment = m_segments ? m_segments->currentIndex() : 0;
        const auto &segments = documentSegments();
        start = segment >= 1 && segment <= 6 ? QString::fromLatin1(segments[std::size_t(segment)].startKind)
                                             : QStringLiteral("invoice");
    }
    const QString tenant = tenantId();
    DocumentEditorDialog dialog(start, m_vault->listCustomers(tenant), m_vault->listVendors(tenant),
                                m_vault->catalogueSnapshot(tenant), this);
    // Restored before draftChanged is connected, so reading the draft does not write it back. A
    // kind asked for by the caller wins over the draft's.
    dialog.restoreDraft(m_vault->loadDocEditorDraft(), kind.isEmpty());
    connect(&dialog, &DocumentEditorDialog::draftChanged, this,
            [this, &dialog] { m_vault->saveDocEditorDraft(dialog.draftObject()); });
    connect(&dialog, &DocumentEditorDialog::clearDraftRequested, this, [this] { m_vault->clearDocEditorDraft(); });
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    if (dialog.lineCount() == 0) {
        showToast(this, QStringLiteral("No items added"), QStringLiteral("Add at least one item before saving."), true);
        return;
    }
    FinancialDocument doc = dialog.document(baseCurrency());
    doc.id = VaultDatabase::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = tenant;
    // Asked for after the dialog closes, since the user may have changed the kind and the number
    // is requested for that kind.
    doc.doc_number = m_vault->nextDocumentNumber(tenant, doc.doc_type);
    QString error;
    if (!m_vault->saveDocument(doc, true, &error)) {
        // The draft stays: reopening the editor brings the work back.
        showToast(this, QStringLiteral("Document not saved"), error, true);
        return;
    }
    // Dropped only once the document is stored, so a failure before this point does not cost the
    // user the typed lines.
    m_vault->clearDocEditorDraft();
    if (m_pushNow) m_pushNow();
    signAfterSave(doc);
    showToast(this, QStringLiteral("Document created"), doc.doc_number + QStringLiteral(" saved to archive"), false);
}

} // namespace solvanta
