/*
 * Shows a tenant's product categories in a table with product counts and, when editing is allowed,
 * adds, renames, moves, recolours and deletes them. reload() is the one place that reads
 * categories and products from the vault; it rebuilds the parent list and the rows, so each
 * successful change ends with it. m_editingId is the shared state that sets the mode: while it is
 * empty save() creates a category, otherwise it saves under that id. The row buttons fill the
 * editor fields through startSubcategory() and startEdit(), and save() reads those fields back.
 */
#include "pages/inventory/CategoryManager.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "uikit/ComboFit.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "uikit/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Draws a filled circle centred in a square icon: box 12 and dot 10 give an offset of 1 on each
// side, box 14 and dot 14 fill the square.
QIcon swatch(const QString &color, int box, int dot)
{
    QPixmap pixmap(box, box);
    // A new pixmap's pixels are undefined until filled, so the corners around the dot need this.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(color));
    const double offset = (box - dot) / 2.0;
    painter.drawEllipse(QRectF(offset, offset, dot, dot));
    return QIcon(pixmap);
}

} // namespace

// The second value of each pair is what gets stored as a category's colour; the first is only the
// label in the picker. The list is built once, so the returned reference stays good.
const std::vector<std::pair<QString, QString>> &CategoryManagerDialog::palette()
{
    static const std::vector<std::pair<QString, QString>> colours = {
        {QStringLiteral("Indigo"), QStringLiteral("#4F46E5")}, {QStringLiteral("Emerald"), QStringLiteral("#10B981")},
        {QStringLiteral("Sky"), QStringLiteral("#0EA5E9")},    {QStringLiteral("Amber"), QStringLiteral("#F59E0B")},
        {QStringLiteral("Rose"), QStringLiteral("#E11D48")},   {QStringLiteral("Violet"), QStringLiteral("#8B5CF6")},
        {QStringLiteral("Teal"), QStringLiteral("#0D9488")},   {QStringLiteral("Slate"), QStringLiteral("#475569")},
    };
    return colours;
}

// The vault is read already in the initialiser list, so it must not be null. The tenant is taken
// once here and used for every later read, save and delete.
CategoryManagerDialog::CategoryManagerDialog(VaultDatabase *vault, FlowQuestions &questions, bool canEdit,
                                             QWidget *parent)
    : QDialog(parent), m_vault(vault), m_questions(questions), m_tenantId(vault->currentTenantId()),
      m_canEdit(canEdit)
{
    setWindowTitle(QStringLiteral("Product Categories & Subcategories Manager"));
    setMinimumSize(780, 520);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 20);
    root->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(createIconBadge(0xF5FD, QStringLiteral("#6366F1"), 42, this), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Product Categories & Subcategories"), this);
    title->setObjectName(QStringLiteral("SectionTitle"));
    auto *caption = new QLabel(QStringLiteral("Create top-level Main Categories (e.g. Electronics, Clothing, Groceries) "
                                              "and nested Subcategories (e.g. Smartphones, Men's Shoes, Dairy)."),
                               this);
    caption->setObjectName(QStringLiteral("Caption"));
    caption->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(caption);
    head->addLayout(texts, 1);
    root->addLayout(head);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *editor = new QHBoxLayout(panel);
    editor->setContentsMargins(14, 12, 14, 12);
    editor->setSpacing(8);
    m_name = new QLineEdit(panel);
    m_name->setObjectName(QStringLiteral("CategoryName"));
    m_name->setPlaceholderText(QStringLiteral("Category or Subcategory name (e.g. Men's Footwear)..."));
    m_name->setMinimumWidth(210);
    m_parent = new QComboBox(panel);
    m_parent->setObjectName(QStringLiteral("CategoryParent"));
    m_parent->setMinimumWidth(195);
    m_color = new QComboBox(panel);
    m_color->setObjectName(QStringLiteral("CategoryColor"));
    // The hex value rides along as item data; save() and selectColor() work with that, never with
    // the label.
    for (const auto &[label, value] : palette()) m_color->addItem(swatch(value, 14, 14), label, value);
    m_add = new QPushButton(QStringLiteral("  + Add Category"), panel);
    m_add->setObjectName(QStringLiteral("PrimaryBtn"));
    m_add->setMinimumHeight(34);
    m_add->setCursor(Qt::PointingHandCursor);
    m_cancel = new QPushButton(QStringLiteral("Cancel Edit"), panel);
    m_cancel->setObjectName(QStringLiteral("TableActionBtn"));
    m_cancel->setMinimumHeight(34);
    m_cancel->hide();
    editor->addWidget(m_name, 1);
    editor->addWidget(m_parent);
    editor->addWidget(m_color);
    editor->addWidget(m_add);
    editor->addWidget(m_cancel);
    // Without edit rights the editor panel and the actions column are hidden, and save() and
    // remove() check m_canEdit again themselves.
    panel->setVisible(m_canEdit);
    root->addWidget(panel);

    m_table = new QTableWidget(0, 4, this);
    m_table->setObjectName(QStringLiteral("CategoryTable"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Category / Subcategory"), QStringLiteral("Hierarchy Type"),
                                        QStringLiteral("Products"), QStringLiteral("Actions")});
    styleDataTable(m_table, 46);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The last three columns take the width of their contents and the name column gets what is
    // left.
    for (int c = 1; c < 4; ++c) m_table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_table->setColumnHidden(3, !m_canEdit);
    root->addWidget(m_table, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("  Done"), this);
    done->setObjectName(QStringLiteral("PrimaryBtn"));
    done->setMinimumHeight(34);
    footer->addWidget(done);
    root->addLayout(footer);

    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CategoryManagerDialog::cancelEdit);
    connect(m_parent, &QComboBox::currentIndexChanged, this, &CategoryManagerDialog::parentChanged);
    connect(m_add, &QPushButton::clicked, this, &CategoryManagerDialog::save);
    connect(m_name, &QLineEdit::returnPressed, this, &CategoryManagerDialog::save);
    // Return in the name field saves the category; it never closes the dialog.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        // This reaches only the buttons that exist by now. The row buttons are made later, in
        // reload(), and switch autoDefault off for themselves.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Comes last because it fills m_parent and m_table, which must exist by then.
    reload();
}

// Rebuilds the parent list, the counts and the table from the vault. The chosen parent survives by
// its id; the name and colour fields are left alone.
void CategoryManagerDialog::reload()
{
    m_categories = m_vault->listInventoryCategories(m_tenantId);
    {
        const QString remembered = m_parent->currentData().toString();
        // Clearing and refilling move the current index, which would call parentChanged() and
        // rewrite the add button's text halfway through. The block ends with this scope.
        const QSignalBlocker block(m_parent);
        m_parent->clear();
        m_parent->addItem(QStringLiteral("Top-Level (Main Category)"), QString());
        for (const InventoryCategory &c : m_categories) {
            // Only top-level categories are offered as parents, which keeps the choice to two
            // levels, and the category being edited is left out so that it cannot become its own
            // parent. A parent id of blanks counts as none.
            if (!c.parent_id.trimmed().isEmpty() || c.id == m_editingId) continue;
            m_parent->addItem(QStringLiteral("Subcategory of: ") + c.name, c.id);
        }
        const int at = m_parent->findData(remembered, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // A remembered parent that is gone from the list falls back to the first entry, top-level.
        m_parent->setCurrentIndex(at >= 0 ? at : 0);
        fitComboToEntries(m_parent);
    }

    // Product counts in one pass: each product counts for its category and,
    // through it, for that category's parent.
    QHash<QString, QString> parentOf;
    for (const InventoryCategory &c : m_categories) parentOf.insert(c.id, c.parent_id);
    QHash<QString, int> counts;
    const std::shared_ptr<const CatalogueSnapshot> snap = m_vault->catalogueSnapshot(m_tenantId);
    // The local shared pointer keeps the snapshot alive for the whole loop.
    for (const CatalogueItem &p : snap->rows) {
        if (!p.is_active || p.category_id.isEmpty()) continue;
        const auto it = parentOf.constFind(p.category_id);
        // A product whose category is not in the list counts nowhere.
        if (it == parentOf.constEnd()) continue;
        ++counts[p.category_id];
        // With 3 products directly in a main category and 2 in its subcategory, the subcategory
        // shows 2 and the main one 5. The second test keeps a category that names itself as parent
        // from counting a product twice.
        if (!it->isEmpty() && *it != p.category_id) ++counts[*it];
    }

    QHash<QString, QString> names;
    // Filled completely before the rows are built, since a subcategory may be listed ahead of its
    // parent.
    for (const InventoryCategory &c : m_categories) names.insert(c.id, c.name);
    m_table->setRowCount(int(m_categories.size()));
    for (int r = 0; r < int(m_categories.size()); ++r) {
        // A copy, because the button handlers below carry it on: startEdit() calls reload(), which
        // replaces m_categories, and still reads the category afterwards.
        const InventoryCategory c = m_categories[std::size_t(r)];
        const bool main = c.parent_id.trimmed().isEmpty();
        auto *nameItem = new QTableWidgetItem(
            swatch(c.color.isEmpty() ? QStringLiteral("#4F46E5") : c.color, 12, 10),
            main ? QStringLiteral("  ") + c.name : QStringLiteral("      ↳  ") + c.name);
        QFont font = nameItem->font();
        font.setWeight(main ? QFont::Bold : QFont::Medium);
        nameItem->setFont(font);
        nameItem->setData(Qt::UserRole, c.id);
        m_table->setItem(r, 0, nameItem);
        QString kind = QStringLiteral("Main Category");
        // The dark theme's text colour where the light theme's ink would vanish.
        QColor kindColor = isDarkTheme() ? themeTextColor() : QColor("#0F172A");
        if (!main) {
            kindColor = QColor("#6366F1");
            if (names.contains(c.parent_id)) kind = QStringLiteral("Subcategory of ") + names.value(c.parent_id);
        }
        auto *kindItem = new QTableWidgetItem(kind);
        kindItem->setForeground(kindColor);
        m_table->setItem(r, 1, kindItem);
        // A category without products has no entry and reads as 0, giving "0 items"; 1 gives "1
        // item".
        const int n = counts.value(c.id);
        m_table->setItem(r, 2, new QTableWidgetItem(QStringLiteral("%1 item%2").arg(n).arg(n == 1 ? "" : "s")));
        if (!m_canEdit) {
            m_table->setCellWidget(r, 3, nullptr);
            continue;
        }
        auto *cell = new QWidget;
        auto *row = new QHBoxLayout(cell);
        row->setContentsMargins(6, 4, 8, 4);
        row->setSpacing(5);
        // A glyph of 0 makes a text button as wide as its text needs; any other makes a 28 by 28
        // icon button. The two properties are what rowButton() searches by.
        auto button = [&](const QString &text, int glyph, const char *color, const QString &tip,
                          const QString &action) {
            auto *b = new QPushButton(text, cell);
            b->setObjectName(QStringLiteral("TableActionBtn"));
            b->setCursor(Qt::PointingHandCursor);
            b->setAutoDefault(false);
            b->setProperty("categoryId", c.id);
            b->setProperty("categoryAction", action);
            if (glyph) {
                b->setIcon(glyphIcon(glyph, QColor(color), 11));
                b->setFixedSize(28, 28);
            } else {
                b->setFixedHeight(28);
            }
            if (!tip.isEmpty()) b->setToolTip(tip);
            row->addWidget(b);
            return b;
        };
        // Only main categories get this button, in keeping with the two levels of the parent list.
        if (main) {
            connect(button(QStringLiteral(" + Subcategory"), 0, "", QString(), QStringLiteral("sub")),
                    &QPushButton::clicked, this, [this, c] { startSubcategory(c); });
        }
        connect(button(QString(), 0xF044, "#4F46E5", QStringLiteral("Rename or move category"),
                       QStringLiteral("edit")),
                &QPushButton::clicked, this, [this, c] { startEdit(c); });
        connect(button(QString(), 0xF2ED, "#EF4444", QStringLiteral("Delete category"), QStringLiteral("delete")),
                &QPushButton::clicked, this, [this, c] { remove(c); });
        row->addStretch(1);
        // The table takes ownership of the cell, which was created without a parent.
        m_table->setCellWidget(r, 3, fitButtonRow(cell));
    }
}

// Finds a row's button by category id and action ("sub", "edit" or "delete"). Returns null when
// there is none, as for "sub" on a subcategory or for any action in a read-only dialog.
QPushButton *CategoryManagerDialog::rowButton(const QString &categoryId, const QString &action) const
{
    for (QPushButton *b : m_table->findChildren<QPushButton *>()) {
        if (b->property("categoryId").toString() == categoryId && b->property("categoryAction").toString() == action)
            return b;
    }
    return nullptr;
}

// Keeps the add button's text in step with the chosen parent. During an edit the button reads
// "Update" and must stay so, hence the early return.
void CategoryManagerDialog::parentChanged()
{
    if (!m_editingId.isEmpty()) return;
    m_add->setText(m_parent->currentData().toString().isEmpty() ? QStringLiteral("  + Add Category")
                                                                : QStringLiteral("  + Add Subcategory"));
}

void CategoryManagerDialog::selectColor(const QString &color)
{
    // MatchFixedString ignores case, so a stored "#4f46e5" still finds "#4F46E5".
    const int at = m_color->findData(color, Qt::UserRole, Qt::MatchFixedString);
    // Index -1 would leave nothing selected, and save() would then write an empty colour.
    if (at >= 0) m_color->setCurrentIndex(at);
}

void CategoryManagerDialog::startSubcategory(const InventoryCategory &category)
{
    // Ends any edit in progress, so the next save creates a new category instead of overwriting
    // the one that was being edited.
    m_editingId.clear();
    // Set here as well as in parentChanged(), because choosing a parent that is already selected
    // emits no signal.
    m_add->setText(QStringLiteral("  + Add Subcategory"));
    m_cancel->hide();
    const int at = m_parent->findData(category.id, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0) m_parent->setCurrentIndex(at);
    // The new subcategory starts with its parent's colour, which can still be changed before
    // saving.
    selectColor(category.color);
    m_name->clear();
    m_name->setFocus();
}

void CategoryManagerDialog::startEdit(const InventoryCategory &category)
{
    // Must be set before reload(), which uses it to leave this category out of its own parent
    // list. It also stops parentChanged() from replacing the "Update" text when the parent is
    // selected below.
    m_editingId = category.id;
    reload();
    m_name->setText(category.name);
    const int at = m_parent->findData(category.parent_id, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_parent->setCurrentIndex(at >= 0 ? at : 0);
    selectColor(category.color);
    m_add->setText(QStringLiteral("  Update"));
    m_cancel->show();
    m_name->setFocus();
}

// Returns the editor to adding a main category. The id is cleared first, so that reload() offers
// the edited category as a parent again.
void CategoryManagerDialog::cancelEdit()
{
    m_editingId.clear();
    m_name->clear();
    m_parent->setCurrentIndex(0);
    m_add->setText(QStringLiteral("  + Add Category"));
    m_cancel->hide();
    reload();
}

// Runs for the add button and for Return in the name field. A name of blanks only is not saved;
// the focus just goes back to the field.
void CategoryManagerDialog::save()
{
    if (!m_canEdit) return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        m_name->setFocus();
        return;
    }
    InventoryCategory category;
    // A fresh id makes a new category, while the kept id updates the one being edited.
    category.id = m_editingId.isEmpty() ? VaultDatabase::newUuid() : m_editingId;
    category.tenant_id = m_tenantId;
    category.name = name;
    category.color = m_color->currentData().toString();
    // Empty for the top-level entry, which is how a main category is stored.
    category.parent_id = m_parent->currentData().toString();
    QString error;
    if (!m_vault->saveInventoryCategory(category, true, &error)) {
        // The typed name stays for another try.
        showToast(this, QStringLiteral("Category Not Saved"), error, true);
        return;
    }
    // Must come before parentChanged() and reload(): with the id still set, the first would do
    // nothing and the second would leave the saved category out of the parent list.
    m_editingId.clear();
    m_name->clear();
    m_cancel->hide();
    m_add->setText(QStringLiteral("  + Add Category"));
    // The parent stays selected after a save, so several subcategories can be added in a row; the
    // button then has to say "Add Subcategory" again.
    parentChanged();
    reload();
}

// Deletes only after a yes. When the vault refuses, its reason is shown, or a general message if
// it gives none, and the table stays as it is.
void CategoryManagerDialog::remove(const InventoryCategory &category)
{
    if (!m_canEdit) return;
    if (!m_questions.askYesNo(this, QStringLiteral("Delete Category?"),
                              QStringLiteral("Remove \"%1\"? Products in this category will remain safe in General.")
                                  .arg(category.name)))
        return;
    QString why;
    if (!m_vault->deleteInventoryCategory(m_tenantId, category.id, true, &why)) {
        showToast(this, QStringLiteral("Category Not Deleted"),
                  why.isEmpty() ? QStringLiteral("%1 could not be deleted; nothing was changed.").arg(category.name)
                                : why,
                  true);
        return;
    }
    // If the deleted category was open in the editor, the edit is dropped; otherwise the next save
    // would write under the deleted id.
    if (m_editingId == category.id) cancelEdit();
    reload();
}

} // namespace solvanta
