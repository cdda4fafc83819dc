// The promotions tab's composer: it counts what a broadcast would cost and
// whom it reaches as the operator types, and launches it through the
// messaging gateway, the campaign stored before the first message leaves.
#include "pages/customers/CustomersPage.h"

#include "data/VaultDatabase.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "records/access/Permissions.h"
#include "services/messaging/MessageTemplates.h"
#include "services/messaging/PromotionBroadcast.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/ComboFit.h"
#include "uikit/FlowLayout.h"
#include "uikit/FlowQuestions.h"
#include "uikit/FormWidgets.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"
#include "vault/VaultCore.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Shared by the builder and the completion callback, so the button gets back exactly its first
// caption after the dispatching text has replaced it.
const QString kLaunchText = QStringLiteral("  Launch Promotion Broadcast");

QPushButton *tagButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QStringLiteral("TableActionBtn"));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Builds the whole card and fills the member pointers that the counter, launch and credit methods
// work on, so it must have run before any of those has a widget to touch. Everything is parented
// under the returned frame, which is itself a child of the page. The figures stay at their literal
// starting text until a signal or a press of the balance button replaces them.
QWidget *CustomersPage::buildCampaignComposer()
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Card"));
    frame->setMinimumWidth(420);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(11);

    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Compose Customer Promotion"), frame);
    title->setObjectName(QStringLiteral("SectionTitle"));
    head->addWidget(title);
    head->addStretch(1);
    // The dash stands in until checkSmsCredit has an answer; building the card asks the gateway
    // for nothing.
    m_smsCredit = new QLabel(QStringLiteral("MSpace Credits: —"), frame);
    m_smsCredit->setObjectName(QStringLiteral("Caption"));
    head->addWidget(m_smsCredit);
    auto *balance = new QPushButton(QStringLiteral("  Balance"), frame);
    balance->setObjectName(QStringLiteral("TableActionBtn"));
    balance->setProperty("sd_role", QStringLiteral("SmsBalance"));
    balance->setIcon(glyphIcon(61473, QColor("#4F46E5"), 11));
    balance->setCursor(Qt::PointingHandCursor);
    connect(balance, &QPushButton::clicked, this, [this] { checkSmsCredit(); });
    head->addWidget(balance);
    layout->addLayout(head);

    auto *form = new QFormLayout;
    form->setSpacing(9);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_campaignTitle = new QLineEdit(frame);
    m_campaignTitle->setObjectName(QStringLiteral("CampaignTitle"));
    m_campaignTitle->setPlaceholderText(QStringLiteral("e.g. Month-End Flash Offer — 15% Off"));
    addLineEditGlyph(m_campaignTitle, 61483, QColor("#64748B"));
    form->addRow(QStringLiteral("Campaign Title:"), m_campaignTitle);
    // The second argument of each addItem is the key the logic works with, and the first is
    // wording for the operator. The key goes to selectPromotionTargets, decides the SMS checks and
    // is stored in the campaign, so a caption may be reworded freely while a changed key has to be
    // changed in the comparisons below too.
    m_campaignChannel = new QComboBox(frame);
    m_campaignChannel->setObjectName(QStringLiteral("CampaignChannel"));
    m_campaignChannel->addItem(QStringLiteral("MSpace Bulk SMS (Direct to Phone)"), QStringLiteral("sms"));
    m_campaignChannel->addItem(QStringLiteral("WhatsApp Broadcast (Cloud API / Web)"), QStringLiteral("whatsapp"));
    m_campaignChannel->addItem(QStringLiteral("Promotional Email"), QStringLiteral("email"));
    form->addRow(QStringLiteral("Delivery Channel:"), m_campaignChannel);
    // As with the channel, the stored key and not the caption selects the audience, and the same
    // key is saved with the campaign.
    m_campaignAudience = new QComboBox(frame);
    m_campaignAudience->setObjectName(QStringLiteral("CampaignAudience"));
    m_campaignAudience->addItem(QStringLiteral("All Reachable Customers"), QStringLiteral("all"));
    m_campaignAudience->addItem(QStringLiteral("Customers Owing Credit ('Deni')"), QStringLiteral("owing"));
    m_campaignAudience->addItem(QStringLiteral("Loyalty Members (Has Points)"), QStringLiteral("loyalty"));
    m_campaignAudience->addItem(QStringLiteral("Corporate / Tax-PIN Customers Only"), QStringLiteral("tax_pin"));
    form->addRow(QStringLiteral("Target Audience:"), m_campaignAudience);
    fitComboToEntries(m_campaignChannel);
    fitComboToEntries(m_campaignAudience);
    layout->addLayout(form);

    m_campaignMessage = new QPlainTextEdit(frame);
    m_campaignMessage->setObjectName(QStringLiteral("CampaignMessage"));
    m_campaignMessage->setMinimumHeight(110);
    m_campaignMessage->setPlaceholderText(
        QStringLiteral("Hello {first_name}, enjoy special savings this week at {shop}! Visit us today or reply to "
                       "this SMS with your order or feedback."));

    // The tags continue on a second line where the card is narrow.
    auto *tagRow = new QWidget(frame);
    tagRow->setObjectName(QStringLiteral("TransparentWrap"));
    auto *tags = new FlowLayout(tagRow, 6, 6);
    tags->setContentsMargins(0, 0, 0, 0);
    auto *insert = new QLabel(QStringLiteral("Insert Tag:"), frame);
    insert->setObjectName(QStringLiteral("Caption"));
    tags->addWidget(insert);
    // Each pair is the button's caption and the text it inserts. The first four insert
    // placeholders in braces, while the last inserts a finished sentence that begins with a space,
    // so it can follow directly on the text before it.
    const std::pair<QString, QString> tagTexts[] = {
        {QStringLiteral("+ {first_name}"), QStringLiteral("{first_name}")},
        {QStringLiteral("+ {balance}"), QStringLiteral("{balance}")},
        {QStringLiteral("+ {points}"), QStringLiteral("{points}")},
        {QStringLiteral("+ {shop}"), QStringLiteral("{shop}")},
        {QStringLiteral("+ Opt-Out"), QStringLiteral(" Reply feedback or STOP*456*9*5# to opt out.")},
    };
    for (const auto &[caption, inserted] : tagTexts) {
        QPushButton *button = tagButton(caption, frame);
        // The text is copied into the lambda by an init-capture, because the array is local and
        // gone by the time a button is clicked.
        connect(button, &QPushButton::clicked, this, [this, inserted = inserted] {
            // Inserts at the cursor and replaces a selection if there is one. This raises
            // textChanged, so the counter follows without a call here, and the focus goes back to
            // the editor so that typing can continue.
            m_campaignMessage->insertPlainText(inserted);
            m_campaignMessage->setFocus();
        });
        tags->addWidget(button);
    }
    layout->addWidget(tagRow);
    // The stretch of 1 gives spare height in the card to the message editor, not to the rows
    // around it.
    layout->addWidget(m_campaignMessage, 1);

    m_campaignCounter = new QLabel(QStringLiteral("0 characters · 1 SMS unit · 0 recipients"), frame);
    m_campaignCounter->setObjectName(QStringLiteral("Caption"));
    m_campaignCounter->setProperty("sd_role", QStringLiteral("CampaignCounter"));
    m_campaignCounter->setWordWrap(true);
    layout->addWidget(m_campaignCounter);

    m_launchButton = new QPushButton(kLaunchText, frame);
    m_launchButton->setObjectName(QStringLiteral("PrimaryBtn"));
    m_launchButton->setProperty("sd_role", QStringLiteral("LaunchCampaign"));
    m_launchButton->setIcon(glyphIcon(61912, Qt::white, 14));
    m_launchButton->setMinimumHeight(40);
    m_launchButton->setCursor(Qt::PointingHandCursor);
    connect(m_launchButton, &QPushButton::clicked, this, [this] { launchPromotionalCampaign(); });
    layout->addWidget(m_launchButton);

    // Connected last on purpose: adding the first entry to a combo box already changes its current
    // index, and an earlier connection would run the counter while the card is half built.
    connect(m_campaignMessage, &QPlainTextEdit::textChanged, this, [this] { updateCampaignSmsCounter(); });
    connect(m_campaignChannel, &QComboBox::currentIndexChanged, this, [this] { updateCampaignSmsCounter(); });
    connect(m_campaignAudience, &QComboBox::currentIndexChanged, this, [this] { updateCampaignSmsCounter(); });
    return frame;
}

// Recomputes the line under the editor from the chosen channel, the audience and the raw text. It
// sends and stores nothing, so it may run on every change. The text is measured as typed, with
// placeholders such as {first_name} unexpanded, so the length and units describe the template and
// a personalised message can come out longer or shorter.
void CustomersPage::updateCampaignSmsCounter()
{
    // The combo boxes need no check of their own, since the builder creates both before the editor
    // and the counter. With the vault closed the old text simply stays.
    if (!m_vault || !m_vault->isOpen() || !m_campaignMessage || !m_campaignCounter || !m_directory) return;
    const QString channel = m_campaignChannel->currentData().toString();
    // The customers and balances the directory shows: read once per refresh,
    // not again on every keystroke of the message.
    const std::size_t reached = selectPromotionTargets(m_directory->customers(), m_directory->balances(), channel,
                                                       m_campaignAudience->currentData().toString())
                                    .size();
    // QString counts UTF-16 code units, so a character outside the basic plane, such as most
    // emoji, adds 2 to the length.
    const int length = int(m_campaignMessage->toPlainText().size());
    if (channel == QLatin1String("sms")) {
        const int units = smsUnitsFor(m_campaignMessage->toPlainText());
        m_campaignCounter->setText(
            QStringLiteral("%1 characters · %2 SMS unit(s) per recipient · %3 target customer(s) (%4 total SMS units)")
                .arg(length)
                .arg(units)
                .arg(reached)
                .arg(qint64(units) * qint64(reached)));
    } else {
        // Units mean nothing outside SMS, so the other channels show the length, the reach and the
        // channel's caption.
        m_campaignCounter->setText(QStringLiteral("%1 characters · %2 target customer(s) via %3")
                                       .arg(length)
                                       .arg(reached)
                                       .arg(m_campaignChannel->currentText()));
    }
}

// Runs in a fixed order: permission, message, recipients, SMS settings, confirmation, saving,
// dispatch. Each check returns early and leaves the composer's text as it was, so the operator can
// correct it and press again. Nothing is written or sent before the confirmation.
void CustomersPage::launchPromotionalCampaign()
{
    // m_broadcasting allows one broadcast at a time from this page; it stays set until the
    // completion callback clears it.
    if (!m_vault || !m_gateway || m_broadcasting) return;
    if (!fullAccess("customers.campaigns")) {
        showToast(this, QStringLiteral("Restricted"), QStringLiteral("Your role cannot send promotional broadcasts."),
                  true);
        return;
    }
    // A title of blanks counts as missing and is replaced by a dated one, with the day taken from
    // the vault's clock.
    QString title = m_campaignTitle->text().trimmed();
    if (title.isEmpty())
        title = QStringLiteral("Customer Promotion — %1")
                    .arg(m_vault->clock().today().toString(QStringLiteral("dd MMM yyyy")));
    // Trimmed before the test, so a message of spaces or line breaks is refused as empty. The
    // trimmed text is what is stored and sent.
    const QString message = m_campaignMessage->toPlainText().trimmed();
    if (message.isEmpty()) {
        showToast(this, QStringLiteral("Empty Message"),
                  QStringLiteral("Write your promotional message before launching."), true);
        return;
    }
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const QString shop = m_vault->loadTenantProfile().name;
    const QString channel = m_campaignChannel->currentData().toString();
    const QString audience = m_campaignAudience->currentData().toString();
    // Read afresh from the vault and not from the directory model the counter uses, so the
    // recipients are current at launch and their number can differ from the one shown while
    // typing.
    const std::vector<Customer> customers = m_vault->listCustomers(tenant);
    const std::vector<PromotionTarget> targets =
        selectPromotionTargets(customers, m_vault->customerBalancesDue(tenant, customers), channel, audience);
    // The selection depends on the channel as well as the audience, so customers may exist and the
    // list still be empty.
    if (targets.empty()) {
        showToast(this, QStringLiteral("No Matching Recipients"),
                  QStringLiteral("Add customer phone numbers or emails in the Directory first."), true);
        return;
    }
    if (channel == QLatin1String("sms")) {
        // Every setting the SMS needs, the sender ID as well: without it each
        // message of the broadcast would be refused one by one.
        const QString missing =
            missingSmsSettings(m_gateway->loadMspaceSmsConfig(), QStringLiteral("Bulk SMS cannot be sent"));
        // An empty string means no setting is missing. Otherwise the launch ends whichever way the
        // question is answered, and the operator has to start it again after filling in the
        // settings.
        if (!missing.isEmpty()) {
            if (questions().askYesNo(this, QStringLiteral("Configure MSpace Bulk SMS Keys"),
                                     missing + QStringLiteral("\n\nOpen SMS Settings now?")))
                emit openIntegrationsSettingsRequested();
            return;
        }
    }
    if (!questions().askYesNo(this, QStringLiteral("Confirm Promotional Broadcast"),
                              QStringLiteral("Send \"%1\" via %2 to %3 customer(s) now?")
                                  .arg(title, m_campaignChannel->currentText())
                                  .arg(targets.size())))
        return;

    // This record is the starting state of the campaign. The delivered and failed counts are read
    // from the copy that the dispatch hands back at the end.
    PromotionCampaign campaign;
    campaign.id = VaultCore::newUuid();
    campaign.tenant_id = tenant;
    campaign.title = title;
    campaign.channel = channel;
    campaign.audience = audience;
    campaign.message = message;
    // Taken from the same list the sends are built from, so the stored total equals the number of
    // messages handed over.
    campaign.total_recipients = int(targets.size());
    campaign.status = QStringLiteral("sending");
    campaign.created_at = m_vault->clock().currentUtc().toString(Qt::ISODate);
    // Stored before anything leaves: a broadcast the vault did not take would
    // reach customers with no record of it.
    QString error;
    if (!m_vault->savePromotionCampaign(campaign, &error)) {
        showToast(this, QStringLiteral("Campaign Not Saved"),
                  error.isEmpty() ? QStringLiteral("The campaign could not be saved; nothing was sent.") : error,
                  true);
        return;
    }

    std::vector<PromotionSend> sends;
    sends.reserve(targets.size());
    // The balances of the target set were read just now, in this call.
    for (const PromotionTarget &t : targets) {
        // SMS and WhatsApp both go to the phone number; email is the one channel that uses the
        // email address.
        const QString address = channel == QLatin1String("email") ? t.customer.email : t.customer.phone;
        sends.push_back(
            {address, personalisePromotion(message, t.customer, formatCurrencyAmount(currency, t.balance), shop)});
    }
    // Set before the dispatch call, because the callback resets the flag and the button. Set
    // afterwards, a callback that ran before the call returned would be overwritten and the page
    // would stay locked.
    m_broadcasting = true;
    m_launchButton->setEnabled(false);
    m_launchButton->setText(QStringLiteral("  Dispatching Broadcast..."));
    // The page can be destroyed while messages are still going out. The guarded pointer then turns
    // null, where a captured this would dangle.
    QPointer<CustomersPage> self(this);
    // The campaign and the sends are moved away here, so neither may be used below this call.
    dispatchPromotionBroadcast(
        *m_gateway, m_vault, std::move(campaign), std::move(sends),
        [self](const PromotionCampaign &done, bool saved, const QString &saveError) {
            if (!self) return;
            self->m_broadcasting = false;
            self->m_launchButton->setText(kLaunchText);
            // The role is asked again and not assumed, since it may have changed during the
            // broadcast.
            self->m_launchButton->setEnabled(self->fullAccess("customers.campaigns"));
            self->m_campaignTitle->clear();
            // Clearing raises textChanged, which brings the counter back to 0 characters.
            self->m_campaignMessage->clear();
            const bool any = done.delivered_count > 0;
            QString text = QStringLiteral("Delivered: %1 · Failed: %2").arg(done.delivered_count).arg(done.failed_count);
            if (!saved)
                text += QStringLiteral(" · The campaign's final counts were not stored: ") +
                        (saveError.isEmpty() ? QStringLiteral("the vault refused the write.") : saveError);
            // The title depends on deliveries alone, the warning style on the save as well. With 3
            // delivered and 1 failed the toast is a plain "Promotion Dispatched"; if the final
            // counts were not stored, the title stays but the toast becomes a warning with the
            // reason appended.
            showToast(self, any ? QStringLiteral("Promotion Dispatched") : QStringLiteral("Broadcast Failed"), text,
                      !any || !saved);
        });
}

// Asks the gateway for the balance and shows the answer twice, as lasting text in the caption and
// as a toast. The answer comes through a callback, so the page is held by a guarded pointer as in
// the launch.
void CustomersPage::checkSmsCredit()
{
    if (!m_gateway) return;
    m_smsCredit->setText(QStringLiteral("Checking MSpace..."));
    QPointer<CustomersPage> self(this);
    m_gateway->checkMspaceSmsBalance([self](bool ok, const QString &balance, const QString &error) {
        if (!self) return;
        if (ok) {
            self->m_smsCredit->setText(QStringLiteral("MSpace: ") + balance);
            showToast(self, QStringLiteral("MSpace Connected"), QStringLiteral("Available SMS Balance: ") + balance,
                      false);
        } else {
            self->m_smsCredit->setText(QStringLiteral("MSpace not configured"));
            // The gateway's own error text goes into the toast, while the caption keeps one short
            // wording for every failure.
            showToast(self, QStringLiteral("MSpace Check"), error, true);
        }
    });
}

} // namespace solvanta
