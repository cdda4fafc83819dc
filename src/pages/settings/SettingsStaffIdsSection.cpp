// How new team members' staff IDs are made, with a live preview of the next
// one for an example cashier. The form is stored by the save pass only.
#include "pages/settings/SettingsPage.h"

#include "pages/settings/SettingsCards.h"
#include "data/VaultDatabase.h"
#include "data/staff/EmployeeNumbering.h"
#include "records/access/Permissions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "vault/WriteScope.h"

#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

// Builds the staff ID form from the stored numbering settings and turns what is on screen back
// into a config, both for the live preview and for saving. Edits to the format, prefix, separator,
// padding, start number or pattern run updateEmpNumberPreview, which reads the form through
// numberingOnScreen and asks the vault for the next ID under those unsaved choices.
// writeStaffIdsSection uses the same reader in its storing mode, which also normalises the prefix.
// The section has to be built before the form is read, because the reader uses the field widgets
// directly.
QWidget *SettingsPage::buildStaffIdsSection()
{
    auto *section = new QWidget;
    auto *outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(section);
    card->setObjectName(QStringLiteral("Card"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(26, 22, 26, 22);
    layout->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->addWidget(createIconBadge(0xF2C1, QStringLiteral("#8B5CF6"), 40, card), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Employee / Staff ID Numbering Engine"), card);
    title->setObjectName(QStringLiteral("SectionTitle"));
    auto *subtitle = new QLabel(QStringLiteral("Choose manual entry or configure automatic Staff ID generation across "
                                               "all standard HR & payroll numbering styles"),
                                card);
    subtitle->setObjectName(QStringLiteral("Muted"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    head->addLayout(titles, 1);
    layout->addLayout(head);

    // Without an open vault the form shows the default-constructed config.
    const EmployeeNumberConfig config = m_vault && m_vault->isOpen() ? loadEmployeeNumberConfig(m_vault)
                                                                     : EmployeeNumberConfig();
    m_numberFormat = new QComboBox(card);
    // Sizes the box for 28 characters instead of its longest entry; title plus example would
    // otherwise push the card wide.
    m_numberFormat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_numberFormat->setMinimumContentsLength(28);
    // The scheme's id travels as item data, so the visible text can change without touching what
    // is stored or compared.
    for (const EmployeeNumberScheme &scheme : employeeNumberSchemes())
        m_numberFormat->addItem(QStringLiteral("%1   —   e.g. %2").arg(scheme.title, scheme.example), scheme.id);
    // findData gives -1 for an id that is not in the list; max turns that into 0, so the first
    // scheme is shown instead of an empty box.
    m_numberFormat->setCurrentIndex(std::max(0, m_numberFormat->findData(config.scheme)));

    m_numberPrefix = new QLineEdit(config.prefix, card);
    m_numberPrefix->setPlaceholderText(QStringLiteral("e.g. EMP, STF, ID"));
    m_numberPrefix->setMaximumWidth(220);

    m_numberSeparator = new QComboBox(card);
    m_numberSeparator->addItem(QStringLiteral("Hyphen ( - )"), QStringLiteral("-"));
    m_numberSeparator->addItem(QStringLiteral("Slash ( / )"), QStringLiteral("/"));
    m_numberSeparator->addItem(QStringLiteral("Dot ( . )"), QStringLiteral("."));
    m_numberSeparator->addItem(QStringLiteral("No Separator"), QString(QLatin1String("")));
    m_numberSeparator->setMaximumWidth(220);
    m_numberSeparator->setCurrentIndex(std::max(0, m_numberSeparator->findData(config.separator)));

    m_numberPadding = new QSpinBox(card);
    // A stored value outside the range is pulled to the nearest end: 12 shows as 8, and 1 as 2.
    m_numberPadding->setRange(2, 8);
    m_numberPadding->setSuffix(QStringLiteral(" digits"));
    m_numberPadding->setMaximumWidth(220);
    m_numberPadding->setValue(config.padding_digits);

    m_numberStart = new QSpinBox(card);
    // The range must come before the value. A new spin box stops at 99, so a stored start of 1000
    // set first would be cut to 99.
    m_numberStart->setRange(1, 999999);
    m_numberStart->setMaximumWidth(220);
    m_numberStart->setValue(config.start_number);

    m_numberPattern = new QLineEdit(config.custom_pattern, card);
    m_numberPattern->setPlaceholderText(QStringLiteral("{PREFIX}-{DEPT}-{YYYY}-{SEQ}  (Tokens: {COMP}, {COUNTRY}, "
                                                       "{BRANCH}, {DEPT}, {ROLE}, {YYYY}, {YY}, {MM}, {SEQ})"));

    m_numberManual = new ModernToggle(
        QStringLiteral("Allow typing/editing Staff ID manually even when automatic numbering is enabled"), card);
    m_numberManual->setChecked(config.allow_manual_override);

    auto *form = new QFormLayout;
    form->setSpacing(12);
    form->addRow(QStringLiteral("Numbering Format:"), m_numberFormat);
    form->addRow(QStringLiteral("ID Prefix:"), m_numberPrefix);
    form->addRow(QStringLiteral("Separator:"), m_numberSeparator);
    form->addRow(QStringLiteral("Sequence Zero-Padding:"), m_numberPadding);
    form->addRow(QStringLiteral("Starting Number:"), m_numberStart);
    form->addRow(QStringLiteral("Custom Pattern Template:"), m_numberPattern);
    form->addRow(QStringLiteral("Manual Override:"), m_numberManual);
    layout->addLayout(form);

    auto *panel = new QFrame(card);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->setContentsMargins(16, 12, 16, 12);
    panelRow->setSpacing(10);
    panelRow->addWidget(createInlineGlyphIcon(0xE2CA, QStringLiteral("#7C3AED"), 16, panel));
    m_numberPreview = new QLabel(panel);
    m_numberPreview->setObjectName(QStringLiteral("EmpNumberPreview"));
    m_numberPreview->setStyleSheet(QStringLiteral("QLabel { font-size: 14px; font-weight: 800; background: transparent; }"));
    m_numberPreview->setWordWrap(true);
    panelRow->addWidget(m_numberPreview, 1);
    layout->addWidget(panel);
    layout->addStretch(1);
    outer->addWidget(card);

    // Connected after the fields are filled, so loading stored values does not fire a preview for
    // each one. The manual override toggle is not wired; flipping it alone does not redraw the
    // preview.
    connect(m_numberFormat, &QComboBox::currentIndexChanged, this, &SettingsPage::updateEmpNumberPreview);
    connect(m_numberPrefix, &QLineEdit::textChanged, this, &SettingsPage::updateEmpNumberPreview);
    connect(m_numberSeparator, &QComboBox::currentIndexChanged, this, &SettingsPage::updateEmpNumberPreview);
    connect(m_numberPadding, &QSpinBox::valueChanged, this, &SettingsPage::updateEmpNumberPreview);
    connect(m_numberStart, &QSpinBox::valueChanged, this, &SettingsPage::updateEmpNumberPreview);
    connect(m_numberPattern, &QLineEdit::textChanged, this, &SettingsPage::updateEmpNumberPreview);
    return wrapInSettingsScroll(section, m_sectionHost);
}

// Reads the form into a config without saving anything. With forStoring false the prefix is
// trimmed but otherwise left as typed, so the preview can follow an edit halfway through.
EmployeeNumberConfig SettingsPage::numberingOnScreen(bool forStoring) const
{
    // Starts from the stored config so that a field this form does not set keeps its saved value
    // when the whole config is written back.
    EmployeeNumberConfig config =
        m_vault && m_vault->isOpen() ? loadEmployeeNumberConfig(m_vault) : EmployeeNumberConfig();
    config.scheme = m_numberFormat->currentData().toString();
    QString prefix = m_numberPrefix->text().trimmed();
    // Only the saved prefix is normalised: " stf " becomes "STF", and a blank one becomes "EMP".
    // Doing this for the preview would show "EMP" the moment the owner empties the field to type
    // another.
    if (forStoring) {
        prefix = prefix.toUpper();
        if (prefix.isEmpty()) prefix = QStringLiteral("EMP");
    }
    config.prefix = prefix;
    config.separator = m_numberSeparator->currentData().toString();
    config.padding_digits = m_numberPadding->value();
    config.start_number = m_numberStart->value();
    config.custom_pattern = m_numberPattern->text().trimmed();
    config.allow_manual_override = m_numberManual->isChecked();
    return config;
}

// Shows one of three things: the manual notice, the reason no ID can be made, or the next ID for
// the example cashier. The guard lets it be called before the label exists.
void SettingsPage::updateEmpNumberPreview()
{
    if (!m_numberPreview) return;
    const EmployeeNumberConfig config = numberingOnScreen(false);
    const bool custom = config.scheme == QLatin1String("custom_pattern");
    // Decided before the manual return below, so switching from the custom pattern to manual also
    // disables the pattern field. Both the custom scheme and a level of 2 for settings.numbering
    // are needed to edit it.
    m_numberPattern->setEnabled(custom && level(QStringLiteral("settings.numbering")) == 2);
    if (config.scheme == QLatin1String("manual")) {
        m_numberPreview->setText(QStringLiteral(
            "Manual Mode Active  —  You will type each Staff ID manually when adding team members."));
        return;
    }
    QString next;
    QString why;
    // Passing the config from the screen makes the preview follow unsaved edits. The sample
    // department, role and today's date stand for a real team member, whose own details can give a
    // different ID.
    if (m_vault && m_vault->isOpen())
        next = m_vault->nextEmployeeNumber(QStringLiteral("Sales & Point of Sale"), QStringLiteral("Cashier"),
                                           QDate::currentDate(), &config, &why);
    // Both conditions matter: an ID that was made is shown even if a reason came with it, and the
    // refusal text appears only when there is a reason to put in it.
    if (next.isEmpty() && !why.isEmpty()) {
        // A pattern that cannot make an ID is shown as such, not as a blank.
        m_numberPreview->setText(QStringLiteral("No Staff ID can be made with these settings: %1").arg(why));
        return;
    }
    m_numberPreview->setText(
        QStringLiteral("Live Preview (Next Staff ID):   %1     •     Sales Dept / Cashier Example").arg(next));
}

// Stores the form in its normalised form and hands back saveEmployeeNumberConfig's result, with
// error passed through for the caller to show.
bool SettingsPage::writeStaffIdsSection(WriteScope &, QString *error)
{
    return saveEmployeeNumberConfig(m_vault, numberingOnScreen(true), error);
}

} // namespace solvanta
