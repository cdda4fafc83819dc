#include "desks/engine/DeskDialog.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskActionDelegate.h"
#include "desks/engine/DeskBinding.h"
#include "desks/engine/DeskChoiceDelegate.h"
#include "desks/engine/DeskProductPicker.h"
#include "desks/engine/DeskFollows.h"
#include "desks/engine/DeskDocumentsFrame.h"
#include "desks/engine/DeskTableModel.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "uikit/ComboFit.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/ModuleHost.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStandardItemModel>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QDoubleValidator>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMetaMethod>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace solvanta {

namespace {

// A button caption as the button shows it, for a text that shows it as
// written (a toast's title): "&&" is one "&".
QString shownCaption(const QString &caption)
{
    return QString(caption).replace(QLatin1String("&&"), QLatin1String("&")).trimmed();
}

struct Frame {
    QMargins outer;
    QMargins form;
    int spacing = 8;
};

Frame frameOf(DeskLayout layout)
{
    // The inventory page's desks: a headline over a card holding one row, or
    // one bare row straight in the dialog.
    if (layout == DeskLayout::InventoryCard) return {{24, 22, 24, 20}, {14, 12, 14, 12}, 8};
    if (layout == DeskLayout::InventoryRow) return {{20, 18, 20, 18}, {0, 0, 0, 0}, 6};
    switch (layout) {
    case DeskLayout::PanelGrid:
    case DeskLayout::GateCard:
    case DeskLayout::InventoryCard:
        return {{24, 20, 24, 20}, {16, 14, 16, 14}, 8};
    case DeskLayout::TitledGrid:
        return {{24, 22, 24, 20}, {16, 12, 16, 12}, 10};
    case DeskLayout::SubtlePanel:
        return {{24, 20, 24, 20}, {14, 12, 14, 12}, 8};
    case DeskLayout::BareRow:
    case DeskLayout::GateRow:
    case DeskLayout::DocumentsRow:
        return {{20, 18, 20, 18}, {0, 0, 0, 0}, 12};
    default:
        return {{24, 22, 24, 20}, {16, 12, 16, 12}, 8};
    }
}

QWidget *makeInput(const DeskInput &input, const QString &currency, QWidget *parent)
{
    QWidget *widget = nullptr;
    switch (input.kind) {
    case DeskInputKind::Text: {
        auto *edit = new QLineEdit(input.initial, parent);
        edit->setPlaceholderText(deskWithCurrency(input.placeholder, currency));
        if (input.reading) {
            auto *validator = new QDoubleValidator(input.minimum, input.maximum, input.decimals, edit);
            validator->setNotation(QDoubleValidator::StandardNotation);
            validator->setLocale(QLocale::c());
            edit->setValidator(validator);
        }
        // A sample reference too long for its field shows from its start.
        edit->setCursorPosition(0);
        widget = edit;
        break;
    }
    case DeskInputKind::Combo:
    case DeskInputKind::Choice:
    case DeskInputKind::Payment: {
        auto *combo = new QComboBox(parent);
        for (int i = 0; i < input.items.size(); ++i)
            combo->addItem(input.items[i], i < input.values.size() ? input.values[i] : input.items[i]);
        combo->setEditable(input.kind == DeskInputKind::Combo && input.editable);
        combo->setCurrentIndex(0);
        // An example shows greyed, never as a value that would be saved.
        if (combo->lineEdit() && !input.placeholder.isEmpty())
            combo->lineEdit()->setPlaceholderText(deskWithCurrency(input.placeholder, currency));
        widget = combo;
        break;
    }
    case DeskInputKind::Integer: {
        auto *spin = new QSpinBox(parent);
        spin->setRange(int(input.minimum), int(input.maximum));
        if (input.step >= 1) spin->setSingleStep(int(input.step));
        spin->setValue(int(input.value));
        spin->setPrefix(deskWithCurrency(input.prefix, currency));
        spin->setSuffix(input.suffix);
        widget = spin;
        break;
    }
    case DeskInputKind::Number: {
        auto *spin = new QDoubleSpinBox(parent);
        spin->setDecimals(input.decimals);
        spin->setRange(input.minimum, input.maximum);
        if (input.step > 0) spin->setSingleStep(input.step);
        spin->setValue(input.value);
        spin->setPrefix(deskWithCurrency(input.prefix, currency));
        spin->setSuffix(input.suffix);
        // A required amount starts blank: it is typed, never assumed.
        deskMarkRequiredNumber(input, spin);
        widget = spin;
        break;
    }
    case DeskInputKind::Date: {
        // The day itself is set from the vault's clock once the form is built.
        auto *date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(input.displayFormat.isEmpty() ? QStringLiteral("yyyy-MM-dd") : input.displayFormat);
        widget = date;
        break;
    }
    case DeskInputKind::Product: {
        // The catalogue itself is given once the form is built, from the vault.
        auto *picker = new DeskProductPicker(parent);
        picker->setCurrency(currency, DeskScope().locale);
        if (!input.placeholder.isEmpty()) picker->setPlaceholderText(deskWithCurrency(input.placeholder, currency));
        widget = picker;
        break;
    }
    case DeskInputKind::Check: {
        auto *check = new QCheckBox(input.placeholder, parent);
        check->setChecked(input.value != 0);
        widget = check;
        break;
    }
    }
    widget->setObjectName(input.name);
    widget->setProperty("deskInput", input.name);
    return widget;
}

// A choice listing the variants of a product: "variants:" and the input that names it.
constexpr char kVariantsOf[] = "variants:";

// Lists the variants of the catalogue product `name` names (the first of
// that name, letter case and blanks aside), keeping the one picked where it
// is still there; a name of no product with variants hides the list, which
// then reads blank.
void showVariantsOf(QComboBox *list, VaultDatabase *vault, const QString &tenant, const QString &name)
{
    const QString wanted = name.trimmed();
    const QString picked = list->currentData().toString();
    list->clear();
    if (!wanted.isEmpty() && vault && vault->isOpen())
        if (const auto catalogue = vault->catalogueSnapshot(tenant))
            for (const InventoryItem &item : catalogue->rows) {
                if (item.name.trimmed().compare(wanted, Qt::CaseInsensitive) != 0) continue;
                for (const ProductVariant &variant : item.variants) list->addItem(variant.name, variant.id);
                break;
            }
    if (const int kept = list->findData(picked); kept >= 0) list->setCurrentIndex(kept);
    list->setVisible(list->count() > 0);
}

// The inventory card holds a labelled grid where its inputs carry captions,
// else the one row of the gate desks.
bool formIsGrid(const DeskSpec &spec)
{
    if (spec.layout != DeskLayout::InventoryCard) return deskLayoutIsGrid(spec.layout);
    for (const DeskInput &input : spec.inputs)
        if (!input.label.isEmpty() && !input.inlineLabel) return true;
    return false;
}

// Whether a field of a row says by itself what it holds: a number by its
// prefix or suffix, a list by the entry it shows, a text by its placeholder
// while it is empty. One that starts with a text of its own, a date and a
// list typed into need their caption.
bool fieldNeedsCaption(const DeskInput &input)
{
    if (input.caption.isEmpty() || (input.inlineLabel && !input.label.isEmpty())) return false;
    switch (input.kind) {
    case DeskInputKind::Text:
    case DeskInputKind::Product:
        return !input.initial.isEmpty() || input.placeholder.isEmpty();
    case DeskInputKind::Combo:
        return input.editable;
    case DeskInputKind::Date:
        return true;
    case DeskInputKind::Integer:
    case DeskInputKind::Number:
        return input.prefix.trimmed().isEmpty() && input.suffix.trimmed().isEmpty();
    default:
        return false;
    }
}

DeskForm readForm(const std::vector<DeskInput> &inputs, const std::vector<QWidget *> &widgets)
{
    DeskForm form;
    for (size_t i = 0; i < inputs.size(); ++i) {
        form.values.push_back(deskInputValue(inputs[i], widgets[i]));
        auto *combo = qobject_cast<const QComboBox *>(widgets[i]);
        auto *picker = qobject_cast<const DeskProductPicker *>(widgets[i]);
        form.labels.push_back(combo ? combo->currentText().trimmed() : picker ? picker->productName() : QString());
    }
    return form;
}

} // namespace

QVariant deskInputValue(const DeskInput &input, const QWidget *widget)
{
    if (auto *date = qobject_cast<const QDateEdit *>(widget)) return date->date().toString(Qt::ISODate);
    if (auto *picker = qobject_cast<const DeskProductPicker *>(widget)) return picker->productId();
    if (auto *check = qobject_cast<const QCheckBox *>(widget)) return check->isChecked();
    if (auto *edit = qobject_cast<const QLineEdit *>(widget)) return edit->text().trimmed();
    if (auto *combo = qobject_cast<const QComboBox *>(widget)) {
        // An editable combo takes what is typed; a choice the value of its label.
        if (input.kind == DeskInputKind::Choice) return combo->currentData().toString();
        // The team gives the id of who is picked (none for a name that is not on it).
        if (input.itemsFrom == QLatin1String("staff")) {
            const int index = combo->findText(combo->currentText());
            const bool listed = index >= 0 && combo->itemText(index) == combo->currentText();
            return listed ? combo->itemData(index).toString() : QString();
        }
        if ((input.itemsFrom == QLatin1String("vendors") || input.itemsFrom == QLatin1String("products")) &&
            input.vendorIds) {
            // The entry picked, not the first of its name: suppliers (and products) may share one.
            const QString typed = combo->currentText();
            int index = combo->currentIndex();
            if (index < 0 || combo->itemText(index) != typed) index = combo->findText(typed);
            return index >= 0 ? combo->itemData(index).toString() : QString();
        }
        return combo->currentText().trimmed();
    }
    if (auto *spin = qobject_cast<const QSpinBox *>(widget)) return spin->value();
    if (auto *spin = qobject_cast<const QDoubleSpinBox *>(widget)) return spin->value();
    return {};
}

DeskAccess deskAccess(VaultDatabase *vault, const DeskSpec &spec)
{
    DeskAccess access;
    if (!vault) return access;
    const PermissionMap perms = vault->currentPermissions();
    const int modules = permissionLevel(perms, QStringLiteral("modules.use"));
    const int own = permissionLevel(perms, spec.permissionKey);
    if (modules < 1) {
        access.refusal = QStringLiteral("Business Modules are locked for your role.");
        return access;
    }
    if (own < 1) {
        access.refusal = QStringLiteral("Your role does not have permission to view ") + spec.title + QStringLiteral(".");
        return access;
    }
    access.allowed = true;
    access.writable = modules >= 2 && own >= 2;
    return access;
}

DeskDialog::DeskDialog(QWidget *owner, VaultDatabase *vault, const DeskSpec &spec, FlowQuestions *questions)
    : QDialog(owner), m_owner(owner), m_vault(vault), m_spec(spec),
      m_questions(questions ? questions : &dialogQuestions())
{
    m_scope.tenantId = vault->currentTenantId();
    m_scope.currency = vault->loadTenantProfile().base_currency;
    if (m_scope.currency.isEmpty()) m_scope.currency = QStringLiteral("KES");
    m_scope.today = vault->today();
    m_scope.owner = owner;
    m_scope.dialog = this;
    m_scope.questions = m_questions;

    setObjectName(QStringLiteral("DeskDialog"));
    setProperty("deskName", spec.name);
    setWindowTitle(spec.title);
    if (spec.fixedSize)
        resize(spec.width, spec.height);
    else
        setMinimumSize(spec.width, spec.height);

    const Frame frame = frameOf(spec.layout);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(frame.outer);
    root->setSpacing(12);
    buildHeader(root);
    buildHeaderActions(root);
    if (!spec.subtitle.isEmpty()) {
        auto *subtitle = new QLabel(spec.subtitle, this);
        subtitle->setObjectName(spec.subtitleObjectName);
        subtitle->setWordWrap(true);
        root->addWidget(subtitle);
    }
    m_formBox = buildForm();
    root->addWidget(m_formBox);
    if (m_spec.opening) m_spec.opening(m_owner, m_inputs);
    buildTable(root);

    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    auto *close = new QPushButton(spec.closeCaption, this);
    setModuleActionRole(close, ModuleActionRole::Dismiss);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    closeRow->addWidget(close);
    root->addLayout(closeRow);

    fitFormToScreen();
    {
        // The form never squeezes below what its inputs and buttons need (a
        // caption cut, a box over its neighbour): a desk is at least its own
        // size and as large as its form. A screen too small for it makes the
        // form scroll instead.
        const QSize needed = layout()->minimumSize().expandedTo(QSize(spec.width, spec.height));
        if (spec.fixedSize)
            resize(needed);
        else
            setMinimumSize(needed);
    }

    reload();
    widenToHeaders();
}

// A desk opens with every heading of its table whole: each column as wide as
// its caption (one sized to its rows as wide as they make it), the column
// that takes the spare width included. A screen too narrow for that keeps
// the desk inside it.
void DeskDialog::widenToHeaders()
{
    ensurePolished();
    QHeaderView *header = m_table->horizontalHeader();
    const QAbstractItemView *view = m_table;
    int columns = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (header->isSectionHidden(c)) continue;
        int need = std::max(header->sectionSizeHint(c), header->minimumSectionSize());
        if (header->sectionResizeMode(c) == QHeaderView::ResizeToContents)
            need = std::max(need, view->sizeHintForColumn(c));
        columns += need;
    }
    // The table's frame, room for its scroll bar once the rows outgrow it,
    // and the desk's own margins around it.
    const QMargins outer = layout()->contentsMargins();
    const int wanted = columns + 2 * m_table->frameWidth() + m_table->verticalScrollBar()->sizeHint().width() +
                       outer.left() + outer.right();

    const int room = screenRoom();
    if (room <= 0) return;
    const int width = std::min(wanted, room);
    if (width <= minimumWidth()) return;
    if (!m_spec.fixedSize) setMinimumWidth(width);
    if (this->width() < width) resize(width, height());
}

int DeskDialog::screenRoom() const
{
    // The screen the desk opens on, less the frame the system draws around
    // its windows (as it draws it around the owner's).
    const QWidget *anchor = m_owner ? m_owner->window() : this;
    QScreen *screen = anchor->screen();
    if (!screen) return 0;
    QMargins frame;
    if (QWindow *handle = anchor->windowHandle()) frame = handle->frameMargins();
    return screen->availableGeometry().width() - frame.left() - frame.right();
}

namespace {

// The width a row of layout items takes at the least, `spacing` apart.
int leastWidth(const std::vector<QLayoutItem *> &items, int spacing)
{
    int width = 0;
    for (const QLayoutItem *item : items) width += item->minimumSize().width() + (width > 0 ? spacing : 0);
    return width;
}

} // namespace

void DeskDialog::fitFormToScreen()
{
    const int room = screenRoom();
    if (room <= 0 || !m_formBox || !m_formBox->layout()) return;
    m_formBox->ensurePolished();
    // The desk's margins, and room for the scroll bar of a form too tall for the screen.
    const QMargins outer = layout()->contentsMargins();
    const int across = room - outer.left() - outer.right() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const auto fits = [&] {
        m_formBox->layout()->invalidate();
        return m_formBox->minimumSizeHint().width() <= across;
    };
    if (fits()) return;

    if (auto *grid = qobject_cast<QGridLayout *>(m_formBox->layout())) {
        // The button goes under the grid, at its right; then the cells of
        // several fields, the widest first, stack them one over the other.
        QList<QBoxLayout *> cells;
        for (int i = 0; i < grid->count(); ++i)
            if (auto *cell = qobject_cast<QBoxLayout *>(grid->itemAt(i)->layout())) {
                cell->removeWidget(m_primary);
                if (cell->count() > 1) cells << cell;
            }
        grid->addWidget(m_primary, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignRight);
        std::sort(cells.begin(), cells.end(), [](const QBoxLayout *a, const QBoxLayout *b) {
            return a->minimumSize().width() > b->minimumSize().width();
        });
        for (QBoxLayout *cell : std::as_const(cells)) {
            if (fits()) break;
            // A caption in the cell stays beside the field after it.
            for (int k = 0; k + 1 < cell->count(); ++k) {
                auto *label = qobject_cast<QLabel *>(cell->itemAt(k)->widget());
                if (!label || std::find(m_liveLabels.begin(), m_liveLabels.end(), label) != m_liveLabels.end())
                    continue;
                QWidget *field = cell->itemAt(k + 1)->widget();
                if (!field) continue;
                const int stretch = cell->stretch(k + 1);
                cell->removeWidget(label);
                cell->removeWidget(field);
                auto *pair = new QHBoxLayout;
                pair->setSpacing(cell->spacing());
                pair->addWidget(label);
                pair->addWidget(field, stretch);
                cell->insertLayout(k, pair);
            }
            cell->setDirection(QBoxLayout::TopToBottom);
        }
        return;
    }

    // Each row too wide for the room goes on as many lines as it needs,
    // filled in turn; a caption in the row stays with the field after it.
    auto *rows = qobject_cast<QVBoxLayout *>(m_formBox->layout());
    if (!rows) return;
    const QMargins inside = rows->contentsMargins() + m_formBox->contentsMargins();
    const int lineRoom = across - inside.left() - inside.right();
    for (int at = 0; at < rows->count(); ++at) {
        auto *line = qobject_cast<QHBoxLayout *>(rows->itemAt(at)->layout());
        if (!line || line->minimumSize().width() <= lineRoom) continue;
        struct Piece {
            std::vector<QLayoutItem *> items;
            std::vector<int> stretches;
        };
        std::vector<Piece> pieces;
        bool joinNext = false;
        while (line->count() > 0) {
            const int stretch = line->stretch(0);
            QLayoutItem *item = line->takeAt(0);
            if (item->spacerItem()) {
                delete item; // a line's leading stretch is put back where it is needed
                continue;
            }
            if (QLayout *inner = item->layout()) inner->setParent(nullptr);
            if (!joinNext) pieces.emplace_back();
            pieces.back().items.push_back(item);
            pieces.back().stretches.push_back(stretch);
            auto *label = qobject_cast<QLabel *>(item->widget());
            joinNext = label && std::find(m_liveLabels.begin(), m_liveLabels.end(), label) == m_liveLabels.end();
        }
        const int spacing = line->spacing();
        std::vector<std::vector<const Piece *>> wrapped(1);
        std::vector<QLayoutItem *> current;
        for (const Piece &piece : pieces) {
            std::vector<QLayoutItem *> with = current;
            with.insert(with.end(), piece.items.begin(), piece.items.end());
            if (!current.empty() && leastWidth(with, spacing) > lineRoom) {
                wrapped.emplace_back();
                with = piece.items;
            }
            wrapped.back().push_back(&piece);
            current = std::move(with);
        }
        delete rows->takeAt(at);
        for (const auto &pieceLine : wrapped) {
            auto *next = new QHBoxLayout;
            next->setSpacing(spacing);
            int stretch = 0;
            for (const Piece *piece : pieceLine)
                for (size_t k = 0; k < piece->items.size(); ++k) {
                    if (QLayout *inner = piece->items[k]->layout())
                        next->addLayout(inner);
                    else
                        next->addItem(piece->items[k]);
                    next->setStretch(next->count() - 1, piece->stretches[k]);
                    stretch += piece->stretches[k];
                }
            // A line of fixed widths sits at the right, as the row did.
            if (stretch == 0) next->insertStretch(0, 1);
            rows->insertLayout(at++, next);
        }
        --at;
    }
}

DeskDialog::~DeskDialog()
{
    // The table's header and scroll bar go with the dialog's children, after
    // this part of the dialog is gone: they fit no rows on the way out.
    if (m_table) {
        disconnect(m_table->horizontalHeader(), nullptr, this, nullptr);
        disconnect(m_table->verticalScrollBar(), nullptr, this, nullptr);
    }
    if (m_model) disconnect(m_model, nullptr, this, nullptr);
}

void DeskDialog::buildHeader(QVBoxLayout *root)
{
    if (m_spec.layout == DeskLayout::InventoryRow) return;
    if (m_spec.layout == DeskLayout::InventoryCard) {
        auto *title = new QLabel(m_spec.heading, this);
        title->setObjectName(QStringLiteral("CardTitle"));
        title->setWordWrap(true);
        root->addWidget(title);
        return;
    }
    switch (m_spec.layout) {
    case DeskLayout::PanelGrid:
    case DeskLayout::GateCard:
    case DeskLayout::InventoryCard:
        root->addWidget(createInfoPanel(m_spec.heading, m_spec.panelBody, m_spec.panelHowItWorks,
                                        m_spec.panelGlyph, m_spec.accent, this));
        break;
    case DeskLayout::SubtlePanel: {
        auto *title = new QLabel(m_spec.heading, this);
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
        title->setWordWrap(true);
        root->addWidget(title);
        m_headingLabel = title;
        break;
    }
    case DeskLayout::BareRow:
    case DeskLayout::GateRow:
    case DeskLayout::DocumentsRow:
        break;
    default: {
        auto *title = new QLabel(m_spec.heading, this);
        title->setObjectName(QStringLiteral("CardTitle"));
        title->setWordWrap(true);
        root->addWidget(title);
        m_headingLabel = title;
        break;
    }
    }
}

QWidget *DeskDialog::buildForm()
{
    const Frame frame = frameOf(m_spec.layout);
    auto *box = new QFrame(this);
    box->setObjectName(m_spec.layout == DeskLayout::SubtlePanel ? QStringLiteral("SubtlePanel")
                                                                : QStringLiteral("Card"));
    if (m_spec.layout == DeskLayout::BareRow || m_spec.layout == DeskLayout::GateRow)
        box->setObjectName(QStringLiteral("TransparentWrap"));
    if (m_spec.layout == DeskLayout::InventoryRow) box->setObjectName(QStringLiteral("TransparentWrap"));
    if (m_spec.layout == DeskLayout::DocumentsRow) box->setObjectName(QStringLiteral("TransparentWrap"));

    m_primary = new QPushButton(m_spec.buttonCaption, box);
    m_primary->setObjectName(QStringLiteral("PrimaryBtn"));
    // Glyph 0: a caption of its own ("  + Save Rule") and no icon.
    if (m_spec.buttonGlyph)
        m_primary->setIcon(glyphIcon(m_spec.buttonGlyph, Qt::white, m_spec.buttonGlyphSize));
    setModuleActionRole(m_primary, ModuleActionRole::Write);
    connect(m_primary, &QPushButton::clicked, this, [this] {
        if (m_formDialog && m_questions->runDialog(m_formDialog) != QDialog::Accepted) return;
        submit();
    });
    // The button keeps room for its whole caption however full its row is.
    m_primary->ensurePolished();
    m_primary->setMinimumWidth(m_primary->sizeHint().width());

    OwnLists lists;
    for (const DeskInput &input : m_spec.inputs) {
        m_inputs.push_back(makeInput(input, m_scope.currency, box));
        fillFromVault(input, m_inputs.back(), lists);
    }
    // A variant list (a choice of the "variants:" + the input naming the
    // product) follows the product that text input names.
    for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
        const DeskInput &choice = m_spec.inputs[i];
        if (choice.kind != DeskInputKind::Choice || !choice.itemsFrom.startsWith(QLatin1String(kVariantsOf)))
            continue;
        auto *list = qobject_cast<QComboBox *>(m_inputs[i]);
        auto *named = qobject_cast<QLineEdit *>(input(choice.itemsFrom.mid(int(qstrlen(kVariantsOf)))));
        if (!list || !named) continue;
        const auto follow = [this, list, named] { showVariantsOf(list, m_vault, m_scope.tenantId, named->text()); };
        connect(named, &QLineEdit::textChanged, list, follow);
        follow();
    }

    if (!m_spec.formDialogTitle.isEmpty()) {
        // The entry is taken in a dialog of its own: the desk shows its
        // button alone, and the table keeps the room.
        m_formDialog = new QDialog(this);
        m_formDialog->setObjectName(QStringLiteral("DeskFormDialog"));
        m_formDialog->setWindowTitle(m_spec.formDialogTitle);
        m_formDialog->setMinimumWidth(m_spec.formDialogWidth);
        auto *outer = new QVBoxLayout(m_formDialog);
        outer->setContentsMargins(20, 18, 20, 18);
        auto *form = new QFormLayout;
        form->setSpacing(10);
        for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
            m_inputs[i]->setParent(m_formDialog);
            form->addRow(m_spec.inputs[i].label, m_inputs[i]);
        }
        outer->addLayout(form);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, m_formDialog);
        connect(buttons, &QDialogButtonBox::accepted, m_formDialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, m_formDialog, &QDialog::reject);
        outer->addWidget(buttons);
        box->setObjectName(QStringLiteral("TransparentWrap"));
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(m_primary);
        connectDeskFollows(this, m_spec.follows, m_inputs);
        return box;
    }

    if (formIsGrid(m_spec)) {
        // Label and field pairs; widgets that share a cell sit side by side in it.
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(frame.form);
        grid->setHorizontalSpacing(m_spec.layout == DeskLayout::TitledGrid ? 10 : 12);
        grid->setVerticalSpacing(frame.spacing);
        QMap<QPair<int, int>, QHBoxLayout *> cells;
        const auto cellAt = [&](int row, int column, int span) {
            QHBoxLayout *&cell = cells[{row, column}];
            if (!cell) {
                cell = new QHBoxLayout;
                cell->setSpacing(8);
                grid->addLayout(cell, row, column, 1, span);
            }
            return cell;
        };
        for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
            const DeskInput &input = m_spec.inputs[i];
            int column = input.column;
            if (!input.label.isEmpty() && input.inlineLabel) {
                cellAt(input.row, column, input.span)->addWidget(new QLabel(input.label, box));
            } else if (!input.label.isEmpty()) {
                grid->addWidget(new QLabel(input.label, box), input.row, column);
                ++column;
            }
            cellAt(input.row, column, input.span)->addWidget(m_inputs[i], 1);
        }
        for (const DeskLiveLabel &live : m_spec.liveLabels)
            grid->addWidget(makeLiveLabel(live, box), live.row, live.column, 1, live.span);
        cellAt(m_spec.buttonRow, m_spec.buttonColumn, m_spec.buttonSpan)->addWidget(m_primary, 0, Qt::AlignRight);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        if (!m_spec.gridStretch.empty()) {
            // A card whose wide fields sit in other columns names them.
            for (int c = 0; c < grid->columnCount(); ++c) grid->setColumnStretch(c, 0);
            for (size_t i = 0; i < m_spec.gridStretch.size(); ++i)
                grid->setColumnStretch(m_spec.gridStretch[i], m_spec.gridStretchFactors.size() > i
                                                                   ? m_spec.gridStretchFactors[i]
                                                                   : 1);
        }
    } else {
        auto *rows = new QVBoxLayout(box);
        rows->setContentsMargins(frame.form);
        rows->setSpacing(frame.spacing);
        QMap<int, QHBoxLayout *> lines;
        const auto lineAt = [&](int row) {
            QHBoxLayout *&line = lines[row];
            if (!line) {
                line = new QHBoxLayout;
                line->setSpacing(8);
            }
            return line;
        };
        QMap<int, int> stretch;
        QSet<int> captioned; // rows with a caption over a field
        for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
            const DeskInput &input = m_spec.inputs[i];
            // Texts and lists take the spare width; numbers keep their own.
            if (input.kind == DeskInputKind::Text) {
                m_inputs[i]->setMinimumWidth(140);
            } else if (input.kind == DeskInputKind::Integer || input.kind == DeskInputKind::Number) {
                // The style sheet's padding and bold digits are wider than the box reckons.
                m_inputs[i]->ensurePolished();
                m_inputs[i]->setMinimumWidth(m_inputs[i]->sizeHint().width() + 24);
                m_inputs[i]->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            }
            const bool inventory = m_spec.layout == DeskLayout::InventoryCard || m_spec.layout == DeskLayout::InventoryRow;
            if (inventory && input.kind == DeskInputKind::Text && !input.initial.isEmpty()) {
                // A preset reference reads whole, not scrolled to its end.
                const int text = m_inputs[i]->fontMetrics().horizontalAdvance(input.initial) + 36;
                m_inputs[i]->setMinimumWidth(std::max(m_inputs[i]->minimumWidth(), text));
            }
            if (input.fixedWidth > 0) m_inputs[i]->setFixedWidth(input.fixedWidth);
            // A caption in the row names the input just after it.
            if (input.inlineLabel && !input.label.isEmpty()) lineAt(input.row)->addWidget(new QLabel(input.label, box));
            if (fieldNeedsCaption(input)) {
                // A field that does not say what it holds (a preset reference,
                // a date) carries what it is called over it.
                auto *cell = new QVBoxLayout;
                cell->setSpacing(3);
                auto *caption = new QLabel(input.caption, box);
                caption->setObjectName(QStringLiteral("DeskFieldCaption"));
                // As wide as its field: a long name takes a second line rather than the row's room.
                caption->setWordWrap(true);
                cell->addStretch(1); // the field lines up with the row's others, at the bottom
                cell->addWidget(caption);
                cell->addWidget(m_inputs[i]);
                lineAt(input.row)->addLayout(cell, input.stretch);
                captioned.insert(input.row);
            } else {
                lineAt(input.row)->addWidget(m_inputs[i], input.stretch);
            }
            stretch[input.row] += input.stretch;
        }
        for (const DeskLiveLabel &live : m_spec.liveLabels)
            lineAt(live.row)->addWidget(makeLiveLabel(live, box), 1);
        lineAt(m_spec.buttonRow)->addWidget(m_primary);
        for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
            // A row of fixed widths sits at the right, under the button's column.
            if (stretch.value(it.key()) == 0) it.value()->insertStretch(0, 1);
            // Where some fields carry a caption over them, the others line up
            // with the fields, not with the captions.
            if (captioned.contains(it.key()))
                for (int k = 0; k < it.value()->count(); ++k)
                    if (QWidget *w = it.value()->itemAt(k)->widget()) it.value()->setAlignment(w, Qt::AlignBottom);
            rows->addLayout(it.value());
        }
        // A desk whose button opens a form of its own shows the button alone, not an empty card.
        if (m_spec.inputs.empty()) {
            box->setObjectName(QStringLiteral("TransparentWrap"));
            rows->setContentsMargins(0, 0, 0, 0);
        }
    }
    if (!m_liveLabels.empty()) {
        // Each label is the figure of what is typed now, so every edit redraws them.
        for (QWidget *widget : m_inputs) {
            if (auto *edit = qobject_cast<QLineEdit *>(widget))
                connect(edit, &QLineEdit::textChanged, this, [this] { updateLiveLabels(); });
            else if (auto *combo = qobject_cast<QComboBox *>(widget))
                connect(combo, &QComboBox::currentTextChanged, this, [this] { updateLiveLabels(); });
            else if (auto *spin = qobject_cast<QSpinBox *>(widget))
                connect(spin, &QSpinBox::valueChanged, this, [this] { updateLiveLabels(); });
            else if (auto *number = qobject_cast<QDoubleSpinBox *>(widget))
                connect(number, &QDoubleSpinBox::valueChanged, this, [this] { updateLiveLabels(); });
            else if (auto *check = qobject_cast<QCheckBox *>(widget))
                connect(check, &QCheckBox::toggled, this, [this] { updateLiveLabels(); });
        }
        updateLiveLabels();
    }
    connectDeskFollows(this, m_spec.follows, m_inputs);
    return box;
}

QLabel *DeskDialog::makeLiveLabel(const DeskLiveLabel &live, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(live.name);
    if (!live.style.isEmpty()) label->setStyleSheet(live.style);
    m_liveLabels.push_back(label);
    return label;
}

void DeskDialog::updateLiveLabels()
{
    const DeskForm form = readForm(m_spec.inputs, m_inputs);
    for (size_t i = 0; i < m_liveLabels.size() && i < m_spec.liveLabels.size(); ++i)
        m_liveLabels[i]->setText(m_spec.liveLabels[i].text(form, m_scope));
}

QLabel *DeskDialog::liveLabel(const QString &name) const
{
    for (QLabel *label : m_liveLabels)
        if (label->objectName() == name) return label;
    return nullptr;
}

void DeskDialog::buildTable(QVBoxLayout *root)
{
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("DeskSearch"));
    m_search->setPlaceholderText(m_spec.searchPlaceholder);
    m_search->setClearButtonEnabled(true);
    root->addWidget(m_search);

    m_model = new DeskTableModel(m_spec, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("DeskTable"));
    m_table->setModel(m_model);
    styleDataTable(m_table, m_spec.rowHeight);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    // A family can hold thousands of records: rows keep the desk's height
    // (no measuring every row on a reload or a keystroke) and columns size to
    // the rows in view.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_spec.rowHeight);
    QHeaderView *header = m_table->horizontalHeader();
    header->setResizeContentsPrecision(40);
    for (size_t c = 0; c < m_spec.columns.size(); ++c)
        header->setSectionResizeMode(int(c), m_spec.columns[c].stretch ? QHeaderView::Stretch
                                                                       : QHeaderView::ResizeToContents);
    if (!m_spec.actions.empty()) {
        m_delegate = new DeskActionDelegate(m_spec, m_table, [this] { return isWritable(); });
        m_table->setItemDelegateForColumn(m_model->actionColumn(), m_delegate);
        header->setSectionResizeMode(m_model->actionColumn(), QHeaderView::ResizeToContents);
        connect(m_delegate, &DeskActionDelegate::actionClicked, this,
                [this](int row, int action) { runRowAction(row, action); });
        connect(m_delegate, &DeskActionDelegate::refused, this,
                [this] { showToast(this, QStringLiteral("View-only access"), QString(), true); });
    }
    for (size_t c = 0; c < m_spec.columns.size(); ++c) {
        if (m_spec.columns[c].choiceValues.isEmpty()) continue;
        auto *choice = new DeskChoiceDelegate(m_spec.columns[c], m_table, [this] { return isWritable(); });
        m_table->setItemDelegateForColumn(int(c), choice);
        connect(choice, &DeskChoiceDelegate::refused, this,
                [this] { showToast(this, QStringLiteral("View-only access"), QString(), true); });
    }
    connect(m_model, &DeskTableModel::choiceRequested, this,
            [this](int row, const QString &value) { runChoice(row, value); });
    connect(m_search, &QLineEdit::textChanged, m_model, &DeskTableModel::setSearch);
    // Rows are fitted to their lines whenever they are listed anew and
    // whenever a column that wraps changes its width.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { fitRowsToLines(); });
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int before, int after) {
        if (before != after && section < int(m_spec.columns.size()) && m_spec.columns[size_t(section)].stretch)
            fitRowsToLines();
    });
    // Rows scrolled into view are fitted as they come.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fitRowsInView(); });
    root->addWidget(m_table, 1);
}

namespace {

// A list of the business's own (thousands of customers or products) takes its
// entries in one insertion, each with its id, and its width from
// fitComboToEntries rather than from the box measuring every entry again
// whenever a layout asks for its size.
void appendEntries(QComboBox *combo, const DeskDialog::OwnEntries &entries)
{
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    if (!model) {
        for (const auto &[name, id] : entries) combo->addItem(name, id);
        return;
    }
    QList<QStandardItem *> items;
    items.reserve(qsizetype(entries.size()));
    for (const auto &[name, id] : entries) {
        auto *item = new QStandardItem(name);
        item->setData(id, Qt::UserRole);
        items.append(item);
    }
    model->invisibleRootItem()->appendRows(items);
}

} // namespace

void DeskDialog::fillFromVault(const DeskInput &input, QWidget *widget, OwnLists &lists)
{
    if (auto *date = qobject_cast<QDateEdit *>(widget))
        date->setDate(m_scope.today.addDays(qint64(input.value)));
    if (auto *picker = qobject_cast<DeskProductPicker *>(widget))
        picker->setCatalogue(m_vault->catalogueSnapshot(m_scope.tenantId));
    auto *combo = qobject_cast<QComboBox *>(widget);
    if (!combo) return;
    // A list may start at an item of its own ("10:00" among the day's slots).
    if (!input.initial.isEmpty() && combo->findText(input.initial) >= 0)
        combo->setCurrentIndex(combo->findText(input.initial));
    if (input.itemsFrom.isEmpty()) return;
    if (input.itemsFrom == QLatin1String("staff")) {
        // The given items (e.g. "Any Available Specialist") stand first, with no id.
        for (int i = 0; i < combo->count(); ++i)
            combo->setItemData(i, QString());
        for (const StaffMember &member : m_vault->listStaffMembers(m_scope.tenantId))
            if (member.status == QLatin1String("active")) combo->addItem(member.name, member.id);
    } else if (input.itemsFrom == QLatin1String("vendors") || input.itemsFrom == QLatin1String("products")) {
        const QString typed = combo->currentText();
        combo->clear();
        // Bids side by side each list the suppliers: read once for the form.
        auto [read, fresh] = lists.try_emplace(input.itemsFrom);
        OwnEntries &entries = read->second;
        if (fresh && input.itemsFrom == QLatin1String("vendors")) {
            for (const Vendor &vendor : m_vault->listVendors(m_scope.tenantId))
                entries.emplace_back(vendor.name, vendor.id);
        } else if (fresh) {
            for (const InventoryItem &item : m_vault->listInventoryItems(m_scope.tenantId, true))
                entries.emplace_back(item.name, item.id);
        }
        appendEntries(combo, entries);
        // With none on file yet the given text stands as a suggestion.
        if (combo->count() == 0 && combo->isEditable())
            combo->setEditText(typed.isEmpty() ? input.initial : typed);
    }
    if (input.itemsFrom == QLatin1String("customers")) {
        // A client not on file yet is typed in: the list only completes.
        combo->clear();
        auto [read, fresh] = lists.try_emplace(input.itemsFrom);
        if (fresh)
            for (const Customer &customer : m_vault->listCustomers(m_scope.tenantId))
                read->second.emplace_back(customer.name, customer.id);
        appendEntries(combo, read->second);
        combo->setCurrentIndex(-1);
        if (combo->isEditable()) combo->setEditText(input.initial);
        fitComboToEntries(combo);
        return;
    }
    if (combo->count() > 0 && combo->currentIndex() < 0) combo->setCurrentIndex(0);
    if (input.pick > 0 && input.pick < combo->count()) {
        combo->setCurrentIndex(input.pick);
    } else if (input.pick > 0 && combo->isEditable()) {
        combo->setCurrentIndex(-1);
        combo->setEditText(input.initial);
    }
    fitComboToEntries(combo);
}

void DeskDialog::fitComboToEntries(QComboBox *combo)
{
    // A list of the business's own holds names the table cannot foresee: the
    // box is at least as wide as its longest entry in the font and padding
    // the theme draws it with, beside its arrow.
    combo->setMinimumWidth(std::max(combo->minimumWidth(), comboWidthForEntries(combo)));
}

QWidget *DeskDialog::input(const QString &name) const
{
    for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
        if (m_spec.inputs[i].name == name) return m_inputs[i];
    }
    return nullptr;
}

void DeskDialog::makeViewOnly()
{
    enforceViewOnly(this);
    if (m_table) m_table->viewport()->update();
}

bool DeskDialog::isWritable() const
{
    return !property("sd_view_only_enforced").toBool();
}

void DeskDialog::reload()
{
    m_model->setRows(m_spec.binding->load(*m_vault, m_scope));
}

void DeskDialog::fitRowsToLines()
{
    // A cell of two lines (a customer over the garments) needs the room of
    // both in the table's font, bold or not, besides the cell's padding
    // (8 px above and below, a 1 px rule): every row takes the height of the
    // cell with the most lines, never less than the desk's own. One height
    // for all rows keeps a reload of thousands of records free of measuring.
    const DeskRows *rows = m_model->rows();
    QFont tableBold = m_table->font();
    tableBold.setWeight(QFont::Bold);
    QFont modelBold; // the bold columns draw in the model's bold font
    modelBold.setWeight(QFont::Bold);
    const QFontMetrics plain(m_table->font()), bold(modelBold);
    m_lineSpacing = std::max({plain.lineSpacing(), bold.lineSpacing(), QFontMetrics(tableBold).lineSpacing()});
    // A search lists some of the same rows again: what was measured of
    // them holds until other rows are listed.
    if (m_fittedGeneration != m_model->rowsGeneration()) {
        m_recordHeights.assign(rows ? size_t(rows->count) : 0, 0);
        m_fittedGeneration = m_model->rowsGeneration();
    }
    m_uniformRowHeight = rowHeightFor(rows ? rows->mostLines : 1);
    m_table->verticalHeader()->setDefaultSectionSize(m_uniformRowHeight);
    m_rowsFitted.assign(rows ? size_t(m_model->rowCount()) : 0, 0);
    fitRowsInView();
}

int DeskDialog::rowHeightFor(int lines) const { return std::max(m_spec.rowHeight, lines * m_lineSpacing + 18); }

void DeskDialog::fitRowsInView()
{
    // A column that takes the spare width wraps a text longer than it is (a
    // room and its guest on a narrow laptop): that row grows until the whole
    // text shows. Only the rows in view (and a screenful after them) are
    // measured, each once until the rows or the column's width change, and
    // only when the text is wider than the column: a family of thousands of
    // records opens and searches without measuring them all.
    const DeskRows *rows = m_model->rows();
    if (!rows || m_rowsFitted.empty()) return;
    std::vector<std::pair<int, int>> wrapping; // column, room for its text
    for (size_t c = 0; c < m_spec.columns.size(); ++c) {
        // The cell's padding (14 px a side) and the style's text margins.
        const int room = m_table->columnWidth(int(c)) - 36;
        if (m_spec.columns[c].stretch && room > 0) wrapping.emplace_back(int(c), room);
    }
    if (wrapping.empty()) return;
    // A wrapping column of another width (the desk resized) or another
    // least height measures its rows again.
    std::vector<int> rooms;
    for (const auto &[column, room] : wrapping) rooms.push_back(room);
    rooms.push_back(m_uniformRowHeight);
    if (rooms != m_measuredRooms) {
        m_measuredRooms = rooms;
        std::fill(m_recordHeights.begin(), m_recordHeights.end(), 0);
        std::fill(m_rowsFitted.begin(), m_rowsFitted.end(), char(0));
    }
    QFont modelBold;
    modelBold.setWeight(QFont::Bold);
    const QFontMetrics plain(m_table->font()), bold(modelBold);
    QHeaderView *vertical = m_table->verticalHeader();
    const int count = int(m_rowsFitted.size());
    const int first = std::max(0, m_table->rowAt(0));
    // Before the table is laid out its viewport is small: a laptop screen's worth.
    const int viewHeight = std::max(m_table->viewport()->height(), 800);
    const int last = std::min(count - 1, first + 2 * (viewHeight / std::max(1, m_uniformRowHeight) + 1));
    for (int visible = first; visible <= last; ++visible) {
        if (m_rowsFitted[size_t(visible)]) continue;
        m_rowsFitted[size_t(visible)] = 1;
        const int row = m_model->sourceRow(visible);
        if (row < 0 || size_t(row) >= m_recordHeights.size()) continue;
        int &height = m_recordHeights[size_t(row)];
        if (height > 0) {
            if (vertical->sectionSize(visible) != height) vertical->resizeSection(visible, height);
            continue;
        }
        int needed = 1;
        for (const auto &[column, room] : wrapping) {
            const QString &text = rows->cell(row, column);
            const QFontMetrics &fm = m_spec.columns[size_t(column)].bold ? bold : plain;
            bool wide = false;
            for (const QString &part : text.split(QLatin1Char('\n')))
                wide = wide || fm.horizontalAdvance(part) > room;
            if (!wide) continue;
            const int textHeight = fm.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text).height();
            needed = std::max(needed, (textHeight + fm.lineSpacing() - 2) / fm.lineSpacing());
        }
        height = std::max(m_uniformRowHeight, rowHeightFor(needed));
        if (vertical->sectionSize(visible) != height) vertical->resizeSection(visible, height);
    }
}

DeskReply DeskDialog::submit()
{
    if (!isWritable()) {
        showToast(this, QStringLiteral("View-only access"), QString(), true);
        return {};
    }
    const DeskReply reply = m_spec.binding->submit(*m_vault, m_scope, readForm(m_spec.inputs, m_inputs));
    if (reply.ok) {
        // Only the identifying texts go; amounts, counts and choices stay for the next one.
        for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
            if (!m_spec.inputs[i].clearedOnSuccess) continue;
            if (auto *edit = qobject_cast<QLineEdit *>(m_inputs[i])) edit->clear();
        }
        if (m_spec.afterSave) m_spec.afterSave(m_inputs);
        reload();
        runRefreshes();
        deskShowIssuedDocument(m_owner, m_spec, reply);
    }
    announce(reply);
    return reply;
}

DeskReply DeskDialog::runRowAction(int visibleRow, int action)
{
    DeskReply reply;
    const int row = m_model->sourceRow(visibleRow);
    const DeskRows *rows = m_model->rows();
    if (row < 0 || !rows || action < 0 || action >= int(m_spec.actions.size()) ||
        !(rows->actionMask[size_t(row)] & (1u << action)))
        return reply;
    if (!isWritable() && !m_spec.actions[size_t(action)].reads) {
        showToast(this, QStringLiteral("View-only access"), QString(), true);
        return reply;
    }
    const DeskQuestion question = m_spec.binding->question(*rows, row, action, m_scope);
    DeskForm answers;
    if (question.inputs.empty() && !question.title.isEmpty() &&
        !m_questions->askYesNo(this, question.title, question.prompt)) {
        // A question without a form is a confirmation; No leaves everything as it was.
        reply.cancelled = true;
        return reply;
    }
    // One small form per action, run through the flow's questions; an
    // input that asks on its own starts the next form, shown once the
    // answers before it are given.
    for (size_t first = 0; first < question.inputs.size();) {
        size_t end = first + 1;
        while (end < question.inputs.size() && question.inputs[end].askTitle.isEmpty()) ++end;
        const DeskInput &opening = question.inputs[first];
        const bool own = first > 0 && !opening.askTitle.isEmpty();
        QDialog ask(this);
        ask.setObjectName(QStringLiteral("DeskQuestion"));
        ask.setWindowTitle(own ? opening.askTitle : question.title);
        auto *layout = new QVBoxLayout(&ask);
        layout->setContentsMargins(20, 18, 20, 18);
        layout->setSpacing(10);
        auto *prompt = new QLabel(own ? opening.askPrompt : question.prompt, &ask);
        prompt->setWordWrap(true);
        layout->addWidget(prompt);
        std::vector<QWidget *> widgets;
        for (size_t i = first; i < end; ++i) {
            const DeskInput &input = question.inputs[i];
            if (!input.label.isEmpty()) layout->addWidget(new QLabel(input.label, &ask));
            widgets.push_back(makeInput(input, m_scope.currency, &ask));
            if (auto *picker = qobject_cast<DeskProductPicker *>(widgets.back()))
                picker->setCatalogue(m_vault->catalogueSnapshot(m_scope.tenantId));
            deskMarkRequiredNumber(input, qobject_cast<QAbstractSpinBox *>(widgets.back()));
            layout->addWidget(widgets.back());
        }
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), &ask);
        cancel->setObjectName(QStringLiteral("DeskQuestionCancel"));
        setModuleActionRole(cancel, ModuleActionRole::Dismiss);
        auto *ok = new QPushButton(QStringLiteral("OK"), &ask);
        ok->setObjectName(QStringLiteral("PrimaryBtn"));
        ok->setDefault(true);
        connect(cancel, &QPushButton::clicked, &ask, &QDialog::reject);
        connect(ok, &QPushButton::clicked, &ask, &QDialog::accept);
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        if (m_questions->runDialog(&ask) != QDialog::Accepted) {
            reply.cancelled = true;
            return reply;
        }
        const std::vector<DeskInput> asked(question.inputs.begin() + qsizetype(first),
                                           question.inputs.begin() + qsizetype(end));
        const DeskForm step = readForm(asked, widgets);
        for (size_t i = 0; i < asked.size(); ++i) {
            // A reading out of its range, or half typed, is no reading.
            auto *edit = qobject_cast<QLineEdit *>(widgets[i]);
            if (asked[i].reading && edit && !edit->text().isEmpty() && !edit->hasAcceptableInput()) {
                reply.title = shownCaption(m_spec.actions[size_t(action)].caption);
                reply.message = QStringLiteral("Enter ") + asked[i].label.trimmed().remove(QLatin1Char(':')) +
                                QStringLiteral(" within %1 to %2; nothing was saved.")
                                    .arg(asked[i].minimum)
                                    .arg(asked[i].maximum);
                announce(reply);
                return reply;
            }
        }
        for (size_t i = 0; i < asked.size(); ++i) {
            const DeskInput &input = asked[i];
            if (input.blankEnds && step.text(int(i)).isEmpty()) {
                // Nothing named, nothing to do: the action ends as if cancelled.
                reply.cancelled = true;
                return reply;
            }
            if (input.required && (step.text(int(i)).isEmpty() || deskRequiredNumberBlank(input, widgets[i]))) {
                // Evidence is typed by the person who has it, never assumed.
                QString what = !input.label.isEmpty() ? input.label : input.placeholder;
                what.remove(QLatin1Char('*')).remove(QLatin1Char(':'));
                reply.title = shownCaption(m_spec.actions[size_t(action)].caption);
                reply.message = QStringLiteral("Enter ") + (what.trimmed().isEmpty() ? input.name : what.trimmed()) +
                                QStringLiteral(" first; nothing was saved.");
                announce(reply);
                return reply;
            }
        }
        appendDeskForm(answers, step);
        first = end;
    }
    // A row action may also read the desk's own inputs as they stand now (a
    // note typed once for several rows): they follow the answers, once
    // (a sign-off typed once for the orders it releases).
    appendDeskForm(answers, readForm(m_spec.inputs, m_inputs));
    reply = m_spec.binding->act(*m_vault, m_scope, *rows, row, action, answers);
    if (reply.ok && reply.closesDesk) {
        // Handed to the page: the desk closes and the page tells what it got.
        runRefreshes();
        accept();
        if (m_owner) showToast(m_owner, reply.title, reply.message, false);
        return reply;
    }
    if (reply.ok) {
        // The table shows the record as the operation stored it.
        reload();
        runRefreshes();
    } else if (m_spec.reloadAfterRefusal && !reply.cancelled) {
        reload();
        deskShowIssuedDocument(m_owner, m_spec, reply);
    }
    announce(reply);
    return reply;
}

DeskReply DeskDialog::runChoice(int row, const QString &value)
{
    DeskReply reply;
    const DeskRows *rows = m_model->rows();
    if (!rows || row < 0 || row >= rows->count || rows->choiceColumn < 0 || rows->choiceLocked[size_t(row)])
        return reply;
    if (!isWritable()) {
        showToast(this, QStringLiteral("View-only access"), QString(), true);
        return reply;
    }
    reply = m_spec.binding->choose(*m_vault, m_scope, *rows, row, value);
    if (reply.ok) {
        // Saved: the drop-down shows it, and the rest of the row stays as it
        // was drawn (its buttons too) until the table is read again.
        m_model->setChoice(row, value);
        runRefreshes();
    }
    announce(reply);
    return reply;
}

void DeskDialog::announce(const DeskReply &reply)
{
    if (reply.cancelled || reply.title.isEmpty()) return;
    QWidget *where = reply.ok && reply.toastOnPage && m_owner ? m_owner : this;
    showToast(where, reply.title, reply.message, !reply.ok || reply.warning);
}

void DeskDialog::runRefreshes()
{
    if (!m_owner) return;
    const QMetaObject *meta = m_owner->metaObject();
    for (const QString &slot : m_spec.refreshes) {
        const QByteArray signature = slot.toLatin1() + "()";
        if (meta->indexOfMethod(signature.constData()) >= 0)
            QMetaObject::invokeMethod(m_owner, slot.toLatin1().constData(), Qt::DirectConnection);
    }
}

bool openDesk(QWidget *owner, VaultDatabase *vault, const DeskSpec &spec, FlowQuestions *questions)
{
    // A row-form desk of the inventory page opens on a closed vault too: its
    // table is empty and the vault refuses its actions. The others need it open.
    const bool opensClosed = spec.layout == DeskLayout::InventoryRow;
    if (!vault || !spec.binding || (!vault->isOpen() && !opensClosed)) return false;
    const DeskAccess access = deskAccess(vault, spec);
    if (!access.allowed) {
        // Every way in ends here, so the hub, the shortcuts and the page buttons refuse alike.
        if (isModuleDialogHostArmed()) disarmModuleDialogHost();
        showToast(owner, QStringLiteral("Access restricted"), access.refusal, true);
        return false;
    }
    DeskDialog dialog(owner, vault, spec, questions);
    if (!access.writable) dialog.makeViewOnly();
    execModuleDialog(&dialog);
    return true;
}

} // namespace solvanta
