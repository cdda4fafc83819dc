// Appearance, the idle screen lock and the PIN that unlocks it. Dark mode
// and the PIN are written at once; the lock switch and minutes by the save
// pass. The PIN is kept only as its salted hash: never stored, shown or
// logged in the clear.
#include "pages/settings/SettingsPage.h"

#include "pages/settings/SettingsCards.h"
#include "data/VaultDatabase.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/Navigation.h"
#include "uikit/SharedWidgets.h"
#include "vault/FieldCrypto.h"
#include "vault/WriteScope.h"

#include <QFormLayout>
#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace solvanta {

namespace {

int storedLockMinutes(const QString &text)
{
    // Unreadable or out-of-range text falls back into the spin box's range
    // rather than leaving the lock at a value the owner never chose.
    return std::clamp(text.trimmed().toInt(), 1, 120);
}

} // namespace

QWidget *SettingsPage::buildSecuritySection()
{
    auto *section = new QWidget;
    auto *outer = new QVBoxLayout(section);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *layout = nullptr;
    QFrame *card = settingsCard(QStringLiteral("Appearance & Idle Screen Lock"), 0xF53F, QStringLiteral("#10B981"),
                                section, &layout);

    const bool open = m_vault && m_vault->isOpen();
    const auto stored = [&](const char *key, const char *fallback) {
        return open ? m_vault->readSecureValue(QString::fromLatin1(key), QString::fromLatin1(fallback))
                    : QString::fromLatin1(fallback);
    };

    auto *form = new QFormLayout;
    form->setSpacing(12);
    m_darkMode = new ModernToggle(QStringLiteral("Dark Mode"), card);
    // The theme the window last set, else the stored one.
    m_darkMode->setChecked(m_darkModeFromWindow >= 0 ? m_darkModeFromWindow == 1
                                                     : stored("dark_mode", "false") == QLatin1String("true"));
    connect(m_darkMode, &ModernToggle::toggled, this, &SettingsPage::onDarkModeToggled);
    m_autoLock = new ModernToggle(QStringLiteral("Lock screen automatically when idle"), card);
    m_autoLock->setChecked(stored("lock_enabled", "false") == QLatin1String("true"));
    m_lockMinutes = new QSpinBox(card);
    m_lockMinutes->setRange(1, 120);
    m_lockMinutes->setSuffix(QStringLiteral(" minutes"));
    m_lockMinutes->setMaximumWidth(200);
    m_lockMinutes->setValue(storedLockMinutes(stored("lock_minutes", "5")));
    m_setPin = new QPushButton(QStringLiteral("  Set Screen Lock PIN..."), card);
    m_setPin->setIcon(glyphIcon(0xF577, QColor(0x63, 0x66, 0xF1), 15));
    m_setPin->setCursor(Qt::PointingHandCursor);
    m_setPin->setMaximumWidth(240);
    connect(m_setPin, &QPushButton::clicked, this, &SettingsPage::configureVaultPin);
    form->addRow(QStringLiteral("Appearance:"), m_darkMode);
    form->addRow(QStringLiteral("Auto-Lock:"), m_autoLock);
    form->addRow(QStringLiteral("Lock After:"), m_lockMinutes);
    form->addRow(QStringLiteral("Security PIN:"), m_setPin);
    layout->addLayout(form);
    layout->addSpacing(10);
    m_dangerZone = buildDangerZone(card);
    layout->addWidget(m_dangerZone);
    layout->addStretch(1);
    outer->addWidget(card);
    return wrapInSettingsScroll(section, m_sectionHost);
}

void SettingsPage::onDarkModeToggled(bool on)
{
    // Open to every operator: it only changes how this desk looks.
    if (m_vault) m_vault->writeSecureValue(QStringLiteral("dark_mode"), on ? QStringLiteral("true") : QStringLiteral("false"));
    emit themeChanged(on);
}

void SettingsPage::setDarkModeToggleSilently(bool dark)
{
    m_darkModeFromWindow = dark ? 1 : 0;
    if (!m_darkMode) return; // the section shows it when it is built
    const QSignalBlocker block(m_darkMode);
    m_darkMode->setChecked(dark);
}

bool SettingsPage::writeSecuritySection(WriteScope &scope, QString *)
{
    return scope.writeSetting(QStringLiteral("lock_enabled"),
                              m_autoLock->isChecked() ? QStringLiteral("true") : QStringLiteral("false")) &&
           scope.writeSetting(QStringLiteral("lock_minutes"), QString::number(m_lockMinutes->value()));
}

void SettingsPage::configureVaultPin()
{
    if (!canEdit(QStringLiteral("settings.security"), QStringLiteral("Setting the PIN"))) return;

    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Set Screen Lock PIN"));
    dialog.setLabelText(QStringLiteral("Create a 4+ digit PIN to lock your screen when stepping away:"));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setTextValue(QString());
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    QString pin = dialog.textValue();
    dialog.setTextValue(QString());
    if (pin.size() < 4) {
        showToast(this, QStringLiteral("PIN too short"), QStringLiteral("Please enter at least 4 characters."), true);
        return;
    }

    // The hash and the lock switch go together: a PIN that is stored while
    // the lock stays off (or the other way round) would surprise the owner.
    bool ok = false;
    if (m_vault) {
        WriteScope scope(*m_vault);
        ok = scope.began() && scope.writeSetting(QStringLiteral("vault_pin_hash"), hashPin(pin)) &&
             scope.writeSetting(QStringLiteral("lock_enabled"), QStringLiteral("true")) && scope.commit();
    }
    pin.fill(QLatin1Char(' '));
    if (!ok) {
        showToast(this, QStringLiteral("PIN not set"), QStringLiteral("The vault could not store the PIN."), true);
        return;
    }
    m_autoLock->setChecked(true);
    emit lockSettingsChanged();
    showToast(this, QStringLiteral("Screen Lock PIN set"),
              QStringLiteral("Press the lock icon or Ctrl+L anytime to lock your screen."), false);
}

} // namespace solvanta
