// The business's own messaging channels: bulk SMS, WhatsApp and e-mail, each
// with a live test that first saves what is on screen so that the test uses it.
#include "pages/settings/SettingsPage.h"

#include "pages/settings/SettingsCards.h"
#include "data/VaultDatabase.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "vault/WriteScope.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

namespace {

struct MessagingCard {
    QFrame *frame = nullptr;
    QFormLayout *form = nullptr;
    QHBoxLayout *buttons = nullptr;
    QLabel *subtitle = nullptr;
};

// Builds the shell shared by the three channel cards and hands back bare pointers into it. The
// subtitle and the outer layout come out of titledSettingsCard through its pointer arguments. The
// form and the button row are created here and become part of that outer layout, so Qt's parent
// chain owns them and the caller deletes nothing.
MessagingCard messagingCard(QWidget *parent, int glyph, const QString &accent, const QString &title,
                            const QString &subtitle)
{
    MessagingCard card;
    QVBoxLayout *layout = nullptr;
    card.frame = titledSettingsCard(parent, glyph, accent, title, subtitle, QMargins(22, 18, 22, 18), 12, &layout,
                                    &card.subtitle);
    card.form = new QFormLayout;
    card.form->setSpacing(10);
    layout->addLayout(card.form);
    card.buttons = new QHBoxLayout;
    layout->addLayout(card.buttons);
    // The stretch takes up spare height. Two cards share a grid row, and without it the fields of
    // the shorter one would spread out to match its neighbour.
    layout->addStretch(1);
    return card;
}

// The text passed in is the stored value, so a field opens with what was last saved. A secret
// field still holds the real key behind its dots: text() returns the key itself, which is how
// writeMessagingSection can store it again unchanged.
QLineEdit *messagingField(QWidget *parent, int glyph, const QString &placeholder, const QString &text, bool secret)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setPlaceholderText(placeholder);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    addLineEditGlyph(edit, glyph, QColor(0x64, 0x74, 0x8B));
    return edit;
}

QPushButton *messagingButton(QWidget *parent, const QString &text, int glyph, const QColor &color)
{
    auto *button = new QPushButton(text, parent);
    button->setIcon(glyphIcon(glyph, color, 13));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Adds the SMS, WhatsApp and e-mail cards to a grid owned by the caller, starting at row 2. The
// inputs and buttons go into members because other methods need them later: writeMessagingSection
// reads the inputs, the click handlers use the subtitle, and applySectionPermissions locks fields
// and buttons by right.
void SettingsPage::buildMessagingCards(QWidget *content, QGridLayout *grid)
{
    // Without a gateway the cards are still built, from default configurations. Their buttons are
    // then switched off by applySectionPermissions, which wants both the integrations right and a
    // gateway.
    const MspaceSmsConfig sms = m_gateway ? m_gateway->loadMspaceSmsConfig() : MspaceSmsConfig();
    const WhatsAppConfig whatsApp = m_gateway ? m_gateway->loadWhatsAppConfig() : WhatsAppConfig();
    const EmailConfig email = m_gateway ? m_gateway->loadEmailConfig() : EmailConfig();

    MessagingCard smsCard =
        messagingCard(content, 0xF4AD, QStringLiteral("#4F46E5"), QStringLiteral("MSpace Bulk SMS (1-Step Setup)"),
                      QStringLiteral("Enter Username, Sender ID & API Key — receipts, promos & replies work instantly"));
    // Kept because a successful balance check replaces this line of text with the balance.
    m_smsSubtitle = smsCard.subtitle;
    m_smsUsername = messagingField(smsCard.frame, 0xF007, QStringLiteral("Your MSpace Username"), sms.username, false);
    m_smsSender = messagingField(smsCard.frame, 0xF4AD, QStringLiteral("Approved Sender ID (e.g. MYSHOP)"),
                                 sms.sender_id, false);
    m_smsApiKey = messagingField(smsCard.frame, 0xF084, QStringLiteral("Paste MSpace API Key"), sms.api_key, true);
    smsCard.form->addRow(QStringLiteral("MSpace Username:"), m_smsUsername);
    smsCard.form->addRow(QStringLiteral("Sender ID:"), m_smsSender);
    smsCard.form->addRow(QStringLiteral("API Key:"), m_smsApiKey);
    m_smsBalance = messagingButton(smsCard.frame, QStringLiteral("  Check SMS Balance"), 0xF555, QColor(0x4F, 0x46, 0xE5));
    m_smsTest = messagingButton(smsCard.frame, QStringLiteral("  Send Test SMS"), 0xF1D8, QColor(0x10, 0xB9, 0x81));
    smsCard.buttons->addWidget(m_smsBalance);
    smsCard.buttons->addWidget(m_smsTest);
    smsCard.buttons->addStretch(1);
    grid->addWidget(smsCard.frame, 2, 0);

    MessagingCard waCard = messagingCard(
        content, 0xF086, QStringLiteral("#10B981"), QStringLiteral("WhatsApp Business Integration"),
        QStringLiteral("Enter Meta Cloud API keys for background sending (or leave blank for 1-click WhatsApp Desktop)"));
    m_waPhoneId = messagingField(waCard.frame, 0xF095, QStringLiteral("Meta Phone Number ID (optional)"),
                                 whatsApp.phone_number_id, false);
    m_waToken = messagingField(waCard.frame, 0xF084, QStringLiteral("Permanent System User Access Token"),
                               whatsApp.access_token, true);
    waCard.form->addRow(QStringLiteral("Phone Number ID:"), m_waPhoneId);
    waCard.form->addRow(QStringLiteral("Access Token:"), m_waToken);
    m_waTest = messagingButton(waCard.frame, QStringLiteral("  Send Test WhatsApp"), 0xF1D8, QColor(0x10, 0xB9, 0x81));
    waCard.buttons->addWidget(m_waTest);
    waCard.buttons->addStretch(1);
    grid->addWidget(waCard.frame, 2, 1);

    MessagingCard mailCard = messagingCard(
        content, 0xF0E0, QStringLiteral("#6366F1"), QStringLiteral("Email Invoices & Promotions"),
        QStringLiteral("Works out-of-the-box via Solvanta Cloud Mail, or enter your own Email API Key"));
    m_mailName = messagingField(mailCard.frame, 0xF007, QStringLiteral("Sender Display Name"), email.from_name, false);
    m_mailFrom = messagingField(mailCard.frame, 0xF0E0, QStringLiteral("billing@yourshop.co.ke"), email.from_email, false);
    m_mailKey = messagingField(mailCard.frame, 0xF084,
                               QStringLiteral("Optional Email API Key (blank = automatic Cloud SMTP)"), email.api_key, true);
    mailCard.form->addRow(QStringLiteral("Sender Name:"), m_mailName);
    mailCard.form->addRow(QStringLiteral("Reply-To / From:"), m_mailFrom);
    mailCard.form->addRow(QStringLiteral("API Key (Optional):"), m_mailKey);
    m_mailTest = messagingButton(mailCard.frame, QStringLiteral("  Send Test Email"), 0xF1D8, QColor(0x63, 0x66, 0xF1));
    mailCard.buttons->addWidget(m_mailTest);
    mailCard.buttons->addStretch(1);
    // SMS and WhatsApp sit side by side in row 2. The e-mail card takes row 3 and spans one row
    // and two columns, so it runs under both.
    grid->addWidget(mailCard.frame, 3, 0, 1, 2);

    connect(m_smsBalance, &QPushButton::clicked, this, &SettingsPage::onCheckSmsBalanceClicked);
    connect(m_smsTest, &QPushButton::clicked, this, &SettingsPage::onSendTestSmsClicked);
    connect(m_waTest, &QPushButton::clicked, this, &SettingsPage::onSendTestWhatsAppClicked);
    connect(m_mailTest, &QPushButton::clicked, this, &SettingsPage::onSendTestEmailClicked);
}

// Copies the three cards from the screen into the gateway's stored configurations. It uses
// m_gateway and the input fields without checking them, so the caller must make sure that a
// gateway exists and that buildMessagingCards has run. Values are trimmed, because a key pasted
// with a trailing space or line end would otherwise be stored with it.
void SettingsPage::writeMessagingSection()
{
    MspaceSmsConfig sms;
    // The channel is marked enabled even when its fields are blank; WhatsApp below is treated the
    // same way. Blank fields are therefore stored as blank and do not switch the channel off.
    sms.enabled = true;
    sms.username = m_smsUsername->text().trimmed();
    sms.sender_id = m_smsSender->text().trimmed();
    sms.api_key = m_smsApiKey->text().trimmed();
    m_gateway->saveMspaceSmsConfig(sms);
    WhatsAppConfig whatsApp;
    whatsApp.enabled = true;
    whatsApp.phone_number_id = m_waPhoneId->text().trimmed();
    whatsApp.access_token = m_waToken->text().trimmed();
    m_gateway->saveWhatsAppConfig(whatsApp);
    // E-mail starts from the stored configuration and replaces just the three values shown on the
    // card, so whatever else that configuration holds survives the save.
    EmailConfig email = m_gateway->loadEmailConfig();
    email.from_name = m_mailName->text().trimmed();
    email.from_email = m_mailFrom->text().trimmed();
    email.api_key = m_mailKey->text().trimmed();
    m_gateway->saveEmailConfig(email);
}

// Common gate for the four test buttons: there must be a gateway, the operator needs full access
// to integrations, and the save must succeed. The save is the one behind the page's main button,
// so it stores the other sections the operator may edit as well, not just the messaging fields.
// When it returns false, canEdit or the save has already told the operator why, except when the
// gateway is missing.
bool SettingsPage::startMessagingTest(const QString &action)
{
    if (!m_gateway || !canEdit(QStringLiteral("settings.integrations"), action)) return false;
    saveBusinessAndAppSettings();
    // A test against settings that were not stored would prove nothing.
    return m_lastSaveOk;
}

// The result is kept as one line as well as shown, for example "SMS Failed: " followed by the
// gateway's error text. The toast takes an error flag, the reverse of ok, hence the negation.
void SettingsPage::reportMessaging(bool ok, const QString &title, const QString &text)
{
    m_lastMessagingResult = title + QStringLiteral(": ") + text;
    showToast(this, title, text, !ok);
}

void SettingsPage::onCheckSmsBalanceClicked()
{
    if (!startMessagingTest(QStringLiteral("Checking the SMS balance"))) return;
    // The answer may arrive after the page has been destroyed. QPointer turns null when that
    // happens, so the callback can stop before touching a deleted page; a captured plain this
    // could not tell.
    QPointer<SettingsPage> self(this);
    m_gateway->checkMspaceSmsBalance([self](bool ok, const QString &balance, const QString &error) {
        if (!self) return;
        if (!ok) {
            self->reportMessaging(false, QStringLiteral("MSpace Check"), error);
            return;
        }
        // A failed check has returned above, so the subtitle turns green with a balance on success
        // and otherwise keeps its present text.
        self->m_smsSubtitle->setStyleSheet(QStringLiteral("color: #059669; font-weight: 700;"));
        self->m_smsSubtitle->setText(QStringLiteral("Connected · Balance: ") + balance);
        self->reportMessaging(true, QStringLiteral("MSpace Connected"), QStringLiteral("Available balance: ") + balance);
    });
}

// Saves first and asks for the number afterwards. Cancelling the question therefore sends nothing,
// but the settings stay saved. The business phone is offered as the answer; it and the business
// name come from the Business section, which is built together with the page, so both fields exist
// here.
void SettingsPage::onSendTestSmsClicked()
{
    if (!startMessagingTest(QStringLiteral("Sending a test SMS"))) return;
    const std::optional<QString> to = questions().askText(this, QStringLiteral("Send Test SMS via MSpace"),
                                                          QStringLiteral("Enter recipient phone number:"), m_phone->text());
    // No value and an answer of blanks are treated alike: the test ends without a message.
    if (!to || to->trimmed().isEmpty()) return;
    const QString message = QStringLiteral("Hello from %1! MSpace Bulk SMS is connected on Solvanta Desk.")
                                .arg(m_businessName->text().trimmed());
    QPointer<SettingsPage> self(this);
    // The callback receives both a reference and an error; ok decides which one the operator
    // reads.
    m_gateway->sendSms(to->trimmed(), message, [self](bool ok, const QString &reference, const QString &error) {
        if (self)
            self->reportMessaging(ok, ok ? QStringLiteral("Test SMS Sent") : QStringLiteral("SMS Failed"),
                                  ok ? reference : error);
    });
}

// Takes the same steps as the SMS test: save, ask, then send, with the page held through a
// QPointer until the answer comes.
void SettingsPage::onSendTestWhatsAppClicked()
{
    if (!startMessagingTest(QStringLiteral("Sending a test WhatsApp"))) return;
    const std::optional<QString> to = questions().askText(this, QStringLiteral("Test WhatsApp"),
                                                          QStringLiteral("Enter WhatsApp phone number:"), m_phone->text());
    if (!to || to->trimmed().isEmpty()) return;
    const QString message =
        QStringLiteral("Hello from %1! WhatsApp receipts & updates are active.").arg(m_businessName->text().trimmed());
    QPointer<SettingsPage> self(this);
    m_gateway->sendWhatsApp(to->trimmed(), message, true,
                            [self](bool ok, const QString &reference, const QString &error) {
                                if (self)
                                    self->reportMessaging(
                                        ok, ok ? QStringLiteral("WhatsApp Ready") : QStringLiteral("WhatsApp Error"),
                                        ok ? reference : error);
                            });
}

// Follows the other tests, but offers the business e-mail address as the recipient. The body is
// HTML while the subject is plain text, so the business name typed by the operator goes into the
// subject alone and needs no HTML escaping.
void SettingsPage::onSendTestEmailClicked()
{
    if (!startMessagingTest(QStringLiteral("Sending a test e-mail"))) return;
    const std::optional<QString> to = questions().askText(this, QStringLiteral("Send Test Email"),
                                                          QStringLiteral("Recipient Email:"), m_email->text());
    if (!to || to->trimmed().isEmpty()) return;
    QPointer<SettingsPage> self(this);
    m_gateway->sendEmail(to->trimmed(),
                         QStringLiteral("Solvanta Desk Email Test — ") + m_businessName->text().trimmed(),
                         QStringLiteral("<p>Your email integration on <b>Solvanta Desk</b> is working seamlessly.</p>"),
                         [self](bool ok, const QString &reference, const QString &error) {
                             if (self)
                                 self->reportMessaging(
                                     ok, ok ? QStringLiteral("Email Dispatched") : QStringLiteral("Email Failed"),
                                     ok ? reference : error);
                         });
}

} // namespace solvanta
