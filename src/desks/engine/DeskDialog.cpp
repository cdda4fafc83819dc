#include "desks/engine/DeskDialog.h"

#include "data/VaultDatabase.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/engine/DeskActionDelegate.h"
#include "desks/engine/DeskBinding.h"
#include "desks/engine/DeskChoiceDelegate.h"
#include "desks/engine/DeskMaterialsInput.h"
#include "desks/engine/DeskPartyNames.h"
#include "desks/engine/DeskProductNames.h"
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
#include "uikit/ResizeWatch.h"
#include "uikit/SharedWidgets.h"

#include <QCheckBox>
#include <QComboBox>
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

// A name put in an editable list is read from its start: with the cursor
// left at its end, a box laid out narrower at first kept showing only the
// name's end ("lco Kenya").
void showFromItsStart(QComboBox *combo)
{
    if (QLineEdit *edit = combo->lineEdit()) edit->setCursorPosition(0);
}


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
    case DeskInputKind::Materials: {
        // The catalogue itself is given once the form is built, from the vault.
        widget = new DeskMaterialsInput(parent);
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
// is still there and picking none for the operator otherwise; a name of no
// product with variants hides the list and its label in `form`, and the list
// then reads blank. The list is as wide as its longest variant.
void showVariantsOf(QComboBox *list, VaultDatabase *vault, const QString &tenant, const QString &name, QWidget *form)
{
    const QString wanted = name.trimmed();
    const QString picked = list->currentData().toString();
    list->clear();
    if (!wanted.isEmpty() && vault && vault->isOpen())
        if (const auto catalogue = vault->catalogueSnapshot(tenant))
            for (const CatalogueItem &item : catalogue->rows) {
                if (item.name.trimmed().compare(wanted, Qt::CaseInsensitive) != 0) continue;
                for (const ProductVariant &variant : item.variants) list->addItem(variant.name, variant.id);
                break;
            }
    list->setCurrentIndex(picked.isEmpty() ? -1 : list->findData(picked));
    fitComboToEntries(list);
    const bool shown = list->count() > 0;
    list->setVisible(shown);
    for (QLabel *label : form->findChildren<QLabel *>())
        if (label->property("deskLabelFor").toString() == list->objectName()) label->setVisible(shown);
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
    if (auto *materials = qobject_cast<const DeskMaterialsInput *>(widget))
        return QVariant::fromValue(materials->materials());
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
    m_scope.vault = vault;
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
        // With the desk's button in the header row, what the desk does is
        // said under its heading, beside the button.
        if (m_headingBlock)
            m_headingBlock->addWidget(subtitle);
        else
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

    sizeInputs();
    fitFormToWidth(screenRoom());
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
    QWidget *header = nullptr;
    switch (m_spec.layout) {
    case DeskLayout::InventoryRow:
    case DeskLayout::BareRow:
    case DeskLayout::GateRow:
    case DeskLayout::DocumentsRow:
        break;
    case DeskLayout::InventoryCard: {
        auto *title = new QLabel(m_spec.heading, this);
        title->setObjectName(QStringLiteral("CardTitle"));
        title->setWordWrap(true);
        header = title;
        break;
    }
    case DeskLayout::PanelGrid:
    case DeskLayout::GateCard:
        header = createInfoPanel(m_spec.heading, m_spec.panelBody, m_spec.panelHowItWorks, m_spec.panelGlyph,
                                 m_spec.accent, this);
        break;
    case DeskLayout::SubtlePanel: {
        auto *title = new QLabel(m_spec.heading, this);
        title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800;"));
        title->setWordWrap(true);
        header = m_headingLabel = title;
        break;
    }
    default: {
        auto *title = new QLabel(m_spec.heading, this);
        title->setObjectName(QStringLiteral("CardTitle"));
        title->setWordWrap(true);
        header = m_headingLabel = title;
        break;
    }
    }
    if (!header) return;
    if (!m_spec.buttonInHeader) {
        root->addWidget(header);
        return;
    }
    // The desk's button beside its heading: the heading takes the free width.
    m_headerRow = new QHBoxLayout;
    m_headerRow->setSpacing(12);
    m_headingBlock = new QVBoxLayout;
    m_headingBlock->setSpacing(2);
    m_headingBlock->addWidget(header);
    m_headerRow->addLayout(m_headingBlock, 1);
    root->addLayout(m_headerRow);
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
        if (!m_formDialog) {
            submit();
            return;
        }
        // The form of its own opens clean for every entry, as a new form
        // does: what was typed before a Cancel, or for the last entry taken,
        // is gone. A refused entry keeps what was typed, to be put right.
        if (m_questions->runDialog(m_formDialog) != QDialog::Accepted || submit().ok) resetInputs();
    });
    // The button keeps room for its whole caption however full its row is.
    m_primary->ensurePolished();
    m_primary->setMinimumWidth(m_primary->sizeHint().width());
    if (m_headerRow && m_spec.inputs.empty() && m_spec.formDialogTitle.isEmpty()) {
        // A desk whose button opens a dialog of its own and takes nothing
        // from the desk: the button stands in the header row, beside the
        // heading and what it says, and the desk keeps no empty row for it.
        m_primary->setMinimumHeight(38);
        m_primary->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_headerRow->addWidget(m_primary, 0, Qt::AlignVCenter);
        box->hide();
        return box;
    }

    for (const DeskInput &input : m_spec.inputs) {
        m_inputs.push_back(makeInput(input, m_scope.currency, box));
        fillFromVault(input, m_inputs.back());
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
        // Nothing is picked for the operator: the list names itself until a variant is.
        list->setPlaceholderText(choice.placeholder.isEmpty() ? QStringLiteral("Pick the variant")
                                                              : choice.placeholder);
        const auto follow = [this, list, named, box] {
            showVariantsOf(list, m_vault, m_scope.tenantId, named->text(), box);
        };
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
        if (m_headerRow) {
            // Beside the heading, as tall as a header button stands; the
            // desk keeps no empty row for it.
            m_primary->setMinimumHeight(42);
            m_headerRow->addWidget(m_primary, 0, Qt::AlignVCenter);
            box->hide();
        } else {
            row->addWidget(m_primary);
        }
        connectDeskFollows(this, m_spec.follows, m_inputs);
        return box;
    }

    // An input's label knows its input: it is hidden with it (a list of
    // variants of no product).
    const auto labelFor = [&](size_t i) {
        auto *label = new QLabel(m_spec.inputs[i].label, box);
        label->setProperty("deskLabelFor", m_spec.inputs[i].name);
        label->setHidden(m_inputs[i]->isHidden());
        return label;
    };
    if (deskFormIsGrid(m_spec)) {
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
                cellAt(input.row, column, input.span)->addWidget(labelFor(i));
            } else if (!input.label.isEmpty()) {
                grid->addWidget(labelFor(i), input.row, column);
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
                // A number keeps to its own width, down to what it shows
                // (sizeInputs) where the row is short of room.
                m_inputs[i]->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
            }
            if (input.fixedWidth > 0) m_inputs[i]->setFixedWidth(input.fixedWidth);
            // A caption in the row names the input just after it.
            if (input.inlineLabel && !input.label.isEmpty()) lineAt(input.row)->addWidget(labelFor(i));
            if (deskFieldNeedsCaption(input)) {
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
            // A row of fixed widths reads from the form's left edge like the
            // others; what it leaves over goes before its button (which keeps
            // to the right), else after its last field.
            if (stretch.value(it.key()) == 0) {
                const int button = it.value()->indexOf(m_primary);
                if (button >= 0)
                    it.value()->insertStretch(button, 1);
                else
                    it.value()->addStretch(1);
            }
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
    if (m_spec.searchGlyph) addLineEditGlyph(m_search, m_spec.searchGlyph, QColor(m_spec.searchGlyphColour));
    if (m_spec.searchHeight > 0) m_search->setMinimumHeight(m_spec.searchHeight);
    root->addWidget(m_search);

    m_model = new DeskTableModel(m_spec, this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("DeskTable"));
    m_table->setModel(m_model);
    styleDataTable(m_table, m_spec.rowHeight);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);
    // A click on a row (or on one of its buttons) takes the keyboard to the
    // table: that is where it comes back to after the row's dialog, and a
    // Return there presses nothing, where on the button of the form it
    // would take in an empty entry.
    m_table->setFocusPolicy(Qt::ClickFocus);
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
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Rows that came may need a wider desk, where its screen has room
        // (a search lists some of the same rows: the desk keeps its width).
        if (isVisible() && m_widenedFor != m_model->rowsGeneration()) {
            m_widenedFor = m_model->rowsGeneration();
            widenToHeaders();
        }
        fitColumns();
        fitRowsToLines();
    });
    // The columns follow the width the table is given.
    new ResizeWatch(m_table->viewport(), [this] { fitColumns(); });
    connect(header, &QHeaderView::sectionResized, this, [this](int section, int before, int after) {
        const bool wraps = section < int(m_spec.columns.size()) &&
                           (m_spec.columns[size_t(section)].stretch ||
                            (size_t(section) < m_columnsGivingWay.size() && m_columnsGivingWay[size_t(section)]));
        if (before != after && wraps && !m_fittingColumns) fitRowsToLines();
    });
    // Rows scrolled into view are fitted as they come.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { fitRowsInView(); });
    root->addWidget(m_table, 1);
}

void DeskDialog::fillFromVault(const DeskInput &input, QWidget *widget)
{
    if (auto *date = qobject_cast<QDateEdit *>(widget))
        date->setDate(m_scope.today.addDays(qint64(input.value)));
    if (auto *picker = qobject_cast<DeskProductPicker *>(widget))
        picker->setCatalogue(m_vault->catalogueSnapshot(m_scope.tenantId));
    if (auto *materials = qobject_cast<DeskMaterialsInput *>(widget))
        materials->setCatalogue(m_vault->catalogueSnapshot(m_scope.tenantId));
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
        // The one list of the catalogue's (or the suppliers') names every
        // desk shares: the desk builds no entry of its own, and a product or
        // supplier added while it is open (an import, a pull) comes into it.
        showNames(combo, input.itemsFrom == QLatin1String("products")
                             ? static_cast<DeskNameList *>(DeskProductNames::of(m_vault, m_scope.tenantId))
                             : DeskPartyNames::of(m_vault, m_scope.tenantId, DeskPartyNames::Party::Suppliers));
        // With none on file yet the given text stands as a suggestion.
        if (combo->count() == 0 && combo->isEditable())
            combo->setEditText(typed.isEmpty() ? input.initial : typed);
    }
    if (input.itemsFrom == QLatin1String("customers")) {
        // A client not on file yet is typed in: the list only completes.
        combo->clear();
        showNames(combo, DeskPartyNames::of(m_vault, m_scope.tenantId, DeskPartyNames::Party::Customers));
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
    showFromItsStart(combo);
    fitComboToEntries(combo);
}

void DeskDialog::showNames(QComboBox *combo, DeskNameList *names)
{
    // Thousands of names: the box takes its width from fitComboToEntries (the
    // list's widest name, kept) rather than measuring every entry again
    // whenever a layout asks for its size.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    names->showIn(combo);
    connect(names, &QAbstractItemModel::rowsInserted, combo, [combo] { fitComboToEntries(combo); });
    connect(names, &QAbstractItemModel::modelReset, combo, [combo] { fitComboToEntries(combo); });
}

void DeskDialog::fitComboToEntries(QComboBox *combo)
{
    // A list of the business's own holds names the table cannot foresee: the
    // box is at least as wide as its longest entry in the font and padding
    // the theme draws it with, beside its arrow. A shared list of names
    // keeps the width of its widest name.
    int width = 0;
    if (auto *names = qobject_cast<DeskNameList *>(combo->model()))
        width = comboWidthForTextWidth(
            combo, std::max(QFontMetrics(combo->font()).horizontalAdvance(combo->currentText()),
                            names->widest(combo->font())));
    else
        width = comboWidthForEntries(combo);
    combo->setMinimumWidth(std::max(combo->minimumWidth(), width));
}

void DeskDialog::resetInputs()
{
    for (size_t i = 0; i < m_spec.inputs.size(); ++i) {
        const DeskInput &input = m_spec.inputs[i];
        QWidget *widget = m_inputs[i];
        if (auto *date = qobject_cast<QDateEdit *>(widget)) {
            date->setDate(m_scope.today.addDays(qint64(input.value)));
        } else if (auto *whole = qobject_cast<QSpinBox *>(widget)) {
            whole->setValue(int(input.value));
        } else if (auto *number = qobject_cast<QDoubleSpinBox *>(widget)) {
            number->setValue(input.value);
            deskMarkRequiredNumber(input, number);
        } else if (auto *check = qobject_cast<QCheckBox *>(widget)) {
            check->setChecked(input.value != 0);
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setText(input.initial);
            edit->setCursorPosition(0);
        } else if (auto *combo = qobject_cast<QComboBox *>(widget);
                   combo && !input.itemsFrom.startsWith(QLatin1String(kVariantsOf))) {
            // (A product's variants follow the field that names it.) As the
            // form was filled: a client typed in afresh, a list at its
            // given entry (or the one picked for it), else at its first.
            const bool typedIn = input.itemsFrom == QLatin1String("customers") ||
                                 (input.pick > 0 && input.pick >= combo->count() && combo->isEditable());
            int at = input.initial.isEmpty() ? -1 : combo->findText(input.initial);
            if (input.pick > 0 && input.pick < combo->count()) at = input.pick;
            combo->setCurrentIndex(typedIn ? -1 : at >= 0 ? at : std::min(0, combo->count() - 1));
            if (combo->isEditable() && (typedIn || combo->count() == 0)) combo->setEditText(input.initial);
            showFromItsStart(combo);
        }
    }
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
            if (auto *materials = qobject_cast<DeskMaterialsInput *>(m_inputs[i])) materials->clearLines();
        }
        if (m_spec.afterSave) m_spec.afterSave(m_inputs);
        widenToKeptTexts();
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
        !(rows->offered(row) & (1u << action)))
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
            if (auto *materials = qobject_cast<DeskMaterialsInput *>(widgets.back()))
                materials->setCatalogue(m_vault->catalogueSnapshot(m_scope.tenantId));
            deskMarkRequiredNumber(input, qobject_cast<QAbstractSpinBox *>(widgets.back()));
            layout->addWidget(widgets.back());
        }
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), &ask);
        cancel->setObjectName(QStringLiteral("DeskQuestionCancel"));
        setModuleActionRole(cancel, ModuleActionRole::Dismiss);
        // The form that runs the action names it; one that leads to the next says OK.
        auto *ok = new QPushButton(end == question.inputs.size() ? question.acceptCaption : QStringLiteral("OK"),
                                   &ask);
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
    if (!rows || row < 0 || row >= rows->count || rows->choiceColumn < 0) return reply;
    rows->need(row);
    if (rows->choiceLocked[size_t(row)]) return reply;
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
