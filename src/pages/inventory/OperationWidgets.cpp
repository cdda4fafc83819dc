/*
 * Builds the shared parts of the stock dialogs and keeps two linked choices in step: a searchable
 * product combo and a combo of that product's variants. Typing in the search refills the product
 * combo from the snapshot with its signals blocked, then announces the choice once if it moved.
 * The variant combo listens to both the product combo and the search box, so it has to be made
 * after the picker. The search box's connection owns a share of the picker, while the variant
 * combo refers to it weakly.
 */
#include "pages/inventory/OperationWidgets.h"

#include "pages/inventory/InventoryPage.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidgetItem>
#include <QVBoxLayout>

namespace solvanta {

QVBoxLayout *beginOperationDialog(QDialog &dialog, const QString &objectName, const QString &title,
                                  const QSize &minimum, const QMargins &margins, int spacing)
{
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(title);
    dialog.setMinimumSize(minimum);
    auto *root = new QVBoxLayout(&dialog);
    root->setContentsMargins(margins);
    root->setSpacing(spacing);
    return root;
}

void prepareLongTable(QTableView *table, int rowHeight)
{
    styleDataTable(table, rowHeight);
    table->setWordWrap(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(rowHeight);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

QTableWidgetItem *registerCell(const QString &text, bool bold, const QColor &color)
{
    auto *item = new QTableWidgetItem(text);
    if (bold) {
        QFont f = item->font();
        f.setWeight(QFont::Bold);
        item->setFont(f);
    }
    // The default colour argument is an invalid QColor, which leaves the text colour to the
    // table's own style.
    if (color.isValid()) item->setForeground(color);
    return item;
}

void addOperationHeader(QDialog *dialog, QVBoxLayout *root, int glyph, const QString &color,
                        const QString &title, const QString &caption)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(createIconBadge(glyph, color, 42, dialog), 0, Qt::AlignTop);
    auto *text = new QVBoxLayout;
    text->setSpacing(2);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("SectionTitle"));
    auto *sub = new QLabel(caption, dialog);
    sub->setObjectName(QStringLiteral("Caption"));
    sub->setWordWrap(true);
    text->addWidget(heading);
    text->addWidget(sub);
    row->addLayout(text, 1);
    root->addLayout(row);
}

QVBoxLayout *addFormPanel(QDialog *dialog, QVBoxLayout *root, QWidget **panel, int topMargin)
{
    auto *frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("SubtlePanel"));
    auto *form = new QVBoxLayout(frame);
    form->setContentsMargins(16, topMargin, 16, topMargin);
    form->setSpacing(10);
    root->addWidget(frame);
    if (panel) *panel = frame;
    return form;
}

void addCloseRow(QDialog *dialog, QVBoxLayout *root)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    // A push button inside a dialog is auto-default unless told otherwise, so Enter in a field
    // could press Close and accept the dialog.
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(close);
    root->addLayout(row);
}

bool mayWriteStock(InventoryPage *page, QWidget *anchor)
{
    if (page->canAdjustStock()) return true;
    showToast(anchor, QStringLiteral("View-only access"),
              QStringLiteral("Your current role can view stock registers, but cannot adjust stock."), true);
    return false;
}

QString englishMoney(double amount)
{
    return QLocale(QLocale::English).toString(amount, 'f', 2);
}

QString englishMoney(const QString &currency, double amount)
{
    return currency + QLatin1Char(' ') + englishMoney(amount);
}

void ProductPicker::refill(const QString &text)
{
    if (!snapshot) return;
    // The product id is remembered, not the index, because a product's position can change from
    // one search to the next.
    const QString keep = choice->currentData().toString();
    {
        // The list is rebuilt silently; a screen following the choice (a
        // recipe, the variants) hears once below, when the search moved it.
        const QSignalBlocker block(choice);
        choice->clear();
        const QString needle = text.trimmed().toLower();
        int listed = 0;
        // The scan stops after 40 hits, not 40 rows: an empty search lists the first 40 eligible
        // products, while a rare match far down the snapshot is still reached.
        for (std::size_t i = 0; i < snapshot->rows.size() && listed < 40; ++i) {
            const CatalogueItem &p = snapshot->rows[i];
            if (!includeInactive && !p.is_active) continue;
            // searchText runs parallel to rows. Where it has no entry for a row, the product's
            // name is searched instead, lowered because the needle is already lower case.
            if (!needle.isEmpty() && !(i < snapshot->searchText.size() ? snapshot->searchText[i].contains(needle)
                                                                       : p.name.toLower().contains(needle)))
                continue;
            choice->addItem(label ? label(p) : p.name, p.id);
            ++listed;
        }
        const int at = choice->findData(keep);
        // If the remembered product is no longer among the hits, the first hit takes its place;
        // with no hits at all the index is -1 and nothing is chosen.
        choice->setCurrentIndex(at >= 0 ? at : (choice->count() ? 0 : -1));
    }
    if (choice->currentData().toString() != keep) emit choice->currentIndexChanged(choice->currentIndex());
}

const CatalogueItem *ProductPicker::current() const
{
    if (!snapshot) return nullptr;
    const auto it = snapshot->byId.constFind(choice->currentData().toString());
    return it == snapshot->byId.constEnd() ? nullptr : &snapshot->rows[*it];
}

void ProductPicker::select(const QString &productId)
{
    int at = choice->findData(productId);
    // The product may lie beyond the 40 listed or outside the current search, so it is fetched
    // from the snapshot and put at the top. An id the snapshot does not know leaves the choice as
    // it was.
    if (at < 0 && snapshot) {
        const auto it = snapshot->byId.constFind(productId);
        if (it == snapshot->byId.constEnd()) return;
        const CatalogueItem &p = snapshot->rows[*it];
        choice->insertItem(0, label ? label(p) : p.name, p.id);
        at = 0;
    }
    choice->setCurrentIndex(at);
}

std::shared_ptr<ProductPicker> makeProductPicker(QWidget *parent, const QString &name,
                                                 std::shared_ptr<const CatalogueSnapshot> snapshot,
                                                 std::function<QString(const CatalogueItem &)> label,
                                                 bool includeInactive)
{
    auto shared = std::make_shared<ProductPicker>();
    ProductPicker &picker = *shared;
    picker.box = new QWidget(parent);
    auto *row = new QHBoxLayout(picker.box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    picker.search = new QLineEdit(picker.box);
    picker.search->setObjectName(name + QStringLiteral("Search"));
    picker.search->setPlaceholderText(QStringLiteral("Search products..."));
    picker.search->setFixedWidth(150);
    picker.choice = new QComboBox(picker.box);
    picker.choice->setObjectName(name);
    picker.choice->setMinimumWidth(280);
    row->addWidget(picker.search);
    row->addWidget(picker.choice, 1);
    picker.snapshot = std::move(snapshot);
    picker.includeInactive = includeInactive;
    picker.label = std::move(label);
    picker.refill(QString());
    // The lambda's copy of the shared pointer keeps the picker alive as long as this connection
    // lasts, even if the caller drops the returned one. The combo is the context object because
    // the refill writes to it.
    QObject::connect(picker.search, &QLineEdit::textChanged, picker.choice,
                     [shared](const QString &text) { shared->refill(text); });
    return shared;
}

QComboBox *makeVariantChoice(QWidget *parent, const QString &name, const std::shared_ptr<ProductPicker> &picker,
                             std::function<QString(const CatalogueItem &, const ProductVariant &)> label)
{
    auto *variants = new QComboBox(parent);
    variants->setObjectName(name);
    variants->setMinimumWidth(200);
    // Held weakly so that the variant combo does not prolong the picker's life. Once the picker is
    // gone, the refill finds no product and hides the combo.
    const std::weak_ptr<ProductPicker> weak = picker;
    auto refill = [weak, variants, label] {
        const std::shared_ptr<ProductPicker> p = weak.lock();
        const CatalogueItem *product = p ? p->current() : nullptr;
        const QString keep = variants->currentData().toString();
        QSignalBlocker block(variants);
        variants->clear();
        // Hidden, not disabled: a product without variants has nothing to choose.
        variants->setVisible(product && !product->variants.isEmpty());
        if (!product) return;
        for (const ProductVariant &v : product->variants)
            variants->addItem(label ? label(*product, v) : v.name, v.id);
        const int at = variants->findData(keep);
        variants->setCurrentIndex(at >= 0 ? at : (variants->count() ? 0 : -1));
        // Listeners hear once, after the list is complete, and even when the index number is
        // unchanged: index 0 of another product is a different variant. With no product the refill
        // has already returned without a signal.
        block.unblock();
        emit variants->currentIndexChanged(variants->currentIndex());
    };
    QObject::connect(picker->choice, &QComboBox::currentIndexChanged, variants, refill);
    // The picker refills its list quietly as the operator types: the variants
    // follow the product the search left picked (connected after the picker's
    // own refill, so they run after it).
    QObject::connect(picker->search, &QLineEdit::textChanged, variants, refill);
    // Run once by hand, since the picker filled itself before the connections above existed.
    refill();
    return variants;
}

QString chosenVariant(const ProductPicker &picker, const QComboBox *variants)
{
    const CatalogueItem *product = picker.current();
    if (!product || product->variants.isEmpty() || !variants) return {};
    return variants->currentData().toString();
}

QDoubleSpinBox *makeQuantitySpin(QWidget *parent, const QString &name, double min, double max, int decimals,
                                 double value, const QString &prefix)
{
    auto *spin = new QDoubleSpinBox(parent);
    spin->setObjectName(name);
    spin->setRange(min, max);
    // Decimals come before the value because the spin box rounds a value to the decimals in force
    // when it is set: 0.125 set under the default two decimals would lose its third digit.
    spin->setDecimals(decimals);
    spin->setValue(value);
    if (!prefix.isEmpty()) spin->setPrefix(prefix);
    return spin;
}

} // namespace solvanta
