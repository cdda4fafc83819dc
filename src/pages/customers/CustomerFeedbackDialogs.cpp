// Logging customer feedback and keeping the answers as internal notes. The
// page has no messaging gateway, so a reply is recorded, never sent.
#include "data/VaultDatabase.h"
#include "pages/customers/CustomerRegisters.h"
#include "pages/customers/CustomerDirectoryModel.h"
#include "pages/customers/CustomersPage.h"
#include "services/payments/IntegrationGateway.h"
#include "uikit/FlowQuestions.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace solvanta {

namespace {

const QString kViewOnlyFeedback =
    QStringLiteral("Your current role can read customer feedback, but cannot log or answer it.");

QString sentimentOf(int rating)
{
    if (rating >= 4) return QStringLiteral("positive");
    if (rating == 3) return QStringLiteral("neutral");
    return QStringLiteral("issue");
}

// UTC to the second, as the inbox stores its times.
QString stampNow(const VaultDatabase *vault)
{
    return vault->clock().currentUtc().toString(Qt::ISODate);
}

// Ties the buttons to the dialog's accept and reject, whose result the callers test after
// runDialog(). The dialog owns the box, but the caller still has to add it to a layout. `okText`
// follows the rules for button texts, so "&&" shows as one ampersand.
QDialogButtonBox *okCancel(QDialog *dialog, const QString &okText)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(okText);
    markPrimary(buttons->button(QDialogButtonBox::Ok));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

// Collects one entry and stores it as new inbound feedback, with the sentiment derived from the
// rating. Each way out before saveCustomerFeedback() stores no entry: no vault, no access, a
// cancelled dialog or a blank message.
void CustomersPage::openLogFeedbackDialog()
{
    if (!m_vault || !requireFullAccess("customers.campaigns", kViewOnlyFeedback)) return;
    // The dialog lives on the stack and owns its widgets, so the fields can still be read after
    // runDialog() returns and vanish with the function.
    QDialog dialog(this);
    QVBoxLayout *root = shapeDialog(dialog, QStringLiteral("LogFeedbackDialog"),
                                    QStringLiteral("Log Customer Feedback"), 450, 12);
    auto *form = new QFormLayout;
    form->setSpacing(9);
    auto *name = new QLineEdit(&dialog);
    name->setObjectName(QStringLiteral("FeedbackName"));
    name->setPlaceholderText(QStringLiteral("Customer name"));
    auto *phone = new QLineEdit(&dialog);
    phone->setObjectName(QStringLiteral("FeedbackPhone"));
    phone->setPlaceholderText(QStringLiteral("+254 7XX XXX XXX"));
    auto *channel = new QComboBox(&dialog);
    channel->setObjectName(QStringLiteral("FeedbackChannel"));
    // These words are stored as the entry's channel just as shown, and openReplyFeedbackDialog()
    // compares with "whatsapp"; rewording an item changes the stored value.
    channel->addItems({QStringLiteral("sms"), QStringLiteral("whatsapp"), QStringLiteral("in_store"),
                       QStringLiteral("email")});
    auto *rating = new QSpinBox(&dialog);
    rating->setObjectName(QStringLiteral("FeedbackRating"));
    // Keeps the rating within what sentimentOf() sorts. Left at the default of 5, the entry is
    // saved as "positive".
    rating->setRange(1, 5);
    rating->setValue(5);
    form->addRow(QStringLiteral("Customer Name:"), name);
    form->addRow(QStringLiteral("Phone Number:"), phone);
    form->addRow(QStringLiteral("Source Channel:"), channel);
    form->addRow(QStringLiteral("Rating (1–5):"), rating);
    root->addLayout(form);
    auto *message = new QPlainTextEdit(&dialog);
    message->setObjectName(QStringLiteral("FeedbackMessage"));
    message->setPlaceholderText(QStringLiteral("Enter the customer's question, praise, or feedback..."));
    message->setMinimumHeight(90);
    root->addWidget(message);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
    markPrimary(buttons->button(QDialogButtonBox::Save));
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    root->addWidget(buttons);
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    // Only the message is required; name and phone may stay blank, and the reply dialog then falls
    // back to "Customer" and the channel.
    const QString text = message->toPlainText().trimmed();
    if (text.isEmpty()) return;
    CustomerFeedback f;
    f.id = VaultDatabase::newUuid();
    f.tenant_id = tenantId();
    f.customer_name = name->text().trimmed();
    f.customer_phone = phone->text().trimmed();
    f.channel = channel->currentText();
    f.direction = QStringLiteral("inbound");
    f.rating = rating->value();
    f.sentiment = sentimentOf(f.rating);
    f.message = text;
    f.created_at = stampNow(m_vault);
    QString error;
    if (!m_vault->saveCustomerFeedback(f, &error)) {
        showToast(this, QStringLiteral("Feedback Not Saved"),
                  error.isEmpty() ? QStringLiteral("The feedback could not be saved.") : error, true);
        return;
    }
    showToast(this, QStringLiteral("Feedback Logged"), QStringLiteral("Saved to Customer Feedback inbox."),
              false);
}

// Shows the entry, takes an answer and stores it in a copy of that entry; with a gateway the
// answer can then also go out by SMS or WhatsApp. The order is check, dialog, check, save, send,
// so a failed save means that nothing is sent.
void CustomersPage::openReplyFeedbackDialog(const CustomerFeedback &entry)
{
    if (!m_vault || !requireFullAccess("customers.campaigns", kViewOnlyFeedback)) return;
    QDialog dialog(this);
    QVBoxLayout *root = shapeDialog(dialog, QStringLiteral("ReplyFeedbackDialog"),
                                    QStringLiteral("Reply to Customer Feedback"), 480, 12);
    auto *quote = new QFrame(&dialog);
    quote->setObjectName(QStringLiteral("SubtlePanel"));
    auto *quoteLayout = new QVBoxLayout(quote);
    quoteLayout->setContentsMargins(14, 10, 14, 10);
    // Both values go into one arg() call, so a "%2" inside a customer's name is not replaced in
    // turn. Without name and phone, an entry from "sms" is headed "Customer (SMS) wrote:".
    auto *who =
        new QLabel(QStringLiteral("%1 (%2) wrote:")
                       .arg(entry.customer_name.isEmpty() ? QStringLiteral("Customer") : entry.customer_name,
                            entry.customer_phone.isEmpty() ? entry.channel.toUpper() : entry.customer_phone),
                   quote);
    who->setObjectName(QStringLiteral("FeedbackQuoteHeading"));
    who->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto *said = new QLabel(entry.message, quote);
    said->setWordWrap(true);
    quoteLayout->addWidget(who);
    quoteLayout->addWidget(said);
    root->addWidget(quote);
    // Without a messaging gateway the one way to answer is a note kept with
    // the entry.
    auto *channel = new QComboBox(&dialog);
    channel->setObjectName(QStringLiteral("ReplyChannel"));
    // The second value of each item is the key that is tested after the dialog closes, so the
    // visible texts can change without touching that logic.
    if (m_gateway) {
        channel->addItem(QStringLiteral("Send Reply via MSpace Bulk SMS"), QStringLiteral("sms"));
        channel->addItem(QStringLiteral("Send Reply via WhatsApp"), QStringLiteral("whatsapp"));
    }
    channel->addItem(QStringLiteral("Record Internal Reply Note Only"), QStringLiteral("note"));
    // Index 1 is WhatsApp by the order of the items above; without a gateway the note is the only
    // item and stays selected.
    if (m_gateway && entry.channel == QLatin1String("whatsapp")) channel->setCurrentIndex(1);
    root->addWidget(channel);
    auto *reply = new QPlainTextEdit(&dialog);
    reply->setObjectName(QStringLiteral("ReplyText"));
    reply->setMinimumHeight(95);
    // An earlier answer is opened for editing and is overwritten on save. Otherwise the greeting
    // uses the first word of the name: "Jane Doe" gives "Hi Jane," and a blank name gives "Hi
    // there,".
    if (!entry.reply_text.trimmed().isEmpty()) {
        reply->setPlainText(entry.reply_text);
    } else {
        const QString first = entry.customer_name.trimmed().section(QLatin1Char(' '), 0, 0);
        reply->setPlainText(QStringLiteral("Hi %1, thank you for your feedback! ")
                                .arg(first.isEmpty() ? QStringLiteral("there") : first));
    }
    root->addWidget(reply, 1);
    root->addWidget(okCancel(&dialog, m_gateway ? QStringLiteral("Send && Save Reply") : QStringLiteral("Save Reply Note")));
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    // Checked again: the role may have changed while the dialog was open.
    if (!requireFullAccess("customers.campaigns", kViewOnlyFeedback)) return;

    const QString text = reply->toPlainText().trimmed();
    if (text.isEmpty()) return;
    // Copying the entry carries its id, rating and message along; only the answer and its time
    // change.
    CustomerFeedback answered = entry;
    answered.reply_text = text;
    answered.replied_at = stampNow(m_vault);
    QString error;
    if (!m_vault->saveCustomerFeedback(answered, &error)) {
        showToast(this, QStringLiteral("Reply Not Saved"),
                  error.isEmpty() ? QStringLiteral("The reply could not be saved.") : error, true);
        return;
    }
    // Stored first: a reply that cannot be sent still counts as answered.
    const QString via = channel->currentData().toString();
    const QString phone = entry.customer_phone.trimmed();
    // A note, a page without a gateway or an entry without a phone skips this block and gets the
    // plain toast at the end; the stored answer is then all that happens.
    if (m_gateway && !phone.isEmpty() && (via == QLatin1String("sms") || via == QLatin1String("whatsapp"))) {
        // The gateway may report after the page is gone; a QPointer turns null then, where a plain
        // pointer would dangle.
        QPointer<CustomersPage> self(this);
        const bool sms = via == QLatin1String("sms");
        // A failure is still worded as "Reply Saved", since the answer is in the vault by now.
        // `error` here is the gateway's and hides the one from the save.
        const MessageCallback report = [self, sms](bool ok, const QString &reference, const QString &error) {
            if (!self) return;
            if (sms)
                showToast(self, ok ? QStringLiteral("SMS Reply Sent") : QStringLiteral("Reply Saved (SMS Notice)"),
                          ok ? QStringLiteral("Delivered via MSpace Bulk SMS.") : error, !ok);
            else
                showToast(self, ok ? QStringLiteral("WhatsApp Reply Ready") : QStringLiteral("Reply Saved"),
                          ok ? reference : error, !ok);
        };
        if (sms)
            m_gateway->sendSms(entry.customer_phone, text, report);
        else
            m_gateway->sendWhatsApp(entry.customer_phone, text, true, report);
        return;
    }
    showToast(this, QStringLiteral("Reply Recorded"), QStringLiteral("Customer feedback marked as replied."),
              false);
}

// Null is allowed: it hides the sync button and takes the message buttons off the directory. The
// access is read at the moment of the call, so the buttons set here do not follow a later role
// change; mayMessageCustomers() asks again on use.
void CustomersPage::setIntegrationGateway(IntegrationGateway *gateway)
{
    m_gateway = gateway;
    if (m_syncRepliesButton) m_syncRepliesButton->setVisible(m_gateway != nullptr);
    if (m_directory && m_vault) m_directory->setCanMessage(m_gateway && fullAccess("customers.campaigns"));
}

// Unlike a bare fullAccess(), it tells the operator about a refusal, so it belongs in actions the
// operator started, not in code that only updates the page.
bool CustomersPage::mayMessageCustomers()
{
    if (fullAccess("customers.campaigns")) return true;
    showToast(this, QStringLiteral("Restricted"), QStringLiteral("Your role cannot send messages to customers."),
              true);
    return false;
}

// Sends one message to one customer by the channel picked, with a text prepared from the balance.
// This method stores nothing itself; the outcome appears in the toast raised by the gateway's
// report.
void CustomersPage::openDirectMessageDialog(const Customer &customer, const QString &preferred)
{
    if (!m_gateway || !m_vault) return;
    if (!mayMessageCustomers()) return;
    const QString shop = m_vault->loadTenantProfile().name;
    QDialog dialog(this);
    QVBoxLayout *root =
        shapeDialog(dialog, QStringLiteral("DirectMessageDialog"), QStringLiteral("Send Message to ") + customer.name, 460, 12);
    auto *form = new QFormLayout;
    form->setSpacing(9);
    auto *channel = new QComboBox(&dialog);
    channel->setObjectName(QStringLiteral("MessageChannel"));
    if (!customer.phone.isEmpty()) {
        channel->addItem(QStringLiteral("MSpace SMS (") + customer.phone + QLatin1Char(')'), QStringLiteral("sms"));
        channel->addItem(QStringLiteral("WhatsApp (") + customer.phone + QLatin1Char(')'), QStringLiteral("whatsapp"));
    }
    if (!customer.email.isEmpty())
        channel->addItem(QStringLiteral("Email (") + customer.email + QLatin1Char(')'), QStringLiteral("email"));
    // findData() gives -1 when the preferred channel was not offered, and the first item stays:
    // asking for "email" when only a phone is known leaves SMS selected.
    if (const int at = channel->findData(preferred); at >= 0) channel->setCurrentIndex(at);
    form->addRow(QStringLiteral("Channel:"), channel);
    auto *subject = new QLineEdit(QStringLiteral("Update from ") + shop, &dialog);
    subject->setObjectName(QStringLiteral("MessageSubject"));
    form->addRow(QStringLiteral("Subject (Email):"), subject);
    root->addLayout(form);
    auto *message = new QPlainTextEdit(&dialog);
    message->setObjectName(QStringLiteral("MessageText"));
    message->setMinimumHeight(100);
    const QString first = customer.name.section(QLatin1Char(' '), 0, 0);
    // Asks the vault for the balance now and applies the directory's threshold, so 0.005 gets the
    // greeting and 0.01 the reminder.
    const double owed = m_vault->customerBalanceDue(tenantId(), customer);
    message->setPlainText(
        owed > CustomerDirectoryModel::kOwing
            ? balanceReminderText(customer, shop, formatCurrencyAmount(baseCurrency(), owed))
            : QStringLiteral(
                  "Hello %1, thank you for shopping with %2! Let us know how we can assist you today.")
                  .arg(first.isEmpty() ? customer.name : first, shop));
    root->addWidget(message, 1);
    root->addWidget(okCancel(&dialog, QStringLiteral("Send Now")));
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    const QString text = message->toPlainText().trimmed();
    if (text.isEmpty()) return;
    // The role may have changed while the dialog was open.
    if (!m_gateway || !mayMessageCustomers()) return;
    QPointer<CustomersPage> self(this);
    // Copied because the report may run after this function has returned, when the `customer`
    // reference may no longer hold.
    const QString name = customer.name;
    const MessageCallback report = [self, name](bool ok, const QString &reference, const QString &error) {
        if (!self) return;
        showToast(self, ok ? QStringLiteral("Sent to ") + name : QStringLiteral("Delivery Notice"), ok ? reference : error,
                  !ok);
    };
    const QString via = channel->currentData().toString();
    if (via == QLatin1String("sms"))
        m_gateway->sendSms(customer.phone, text, report);
    else if (via == QLatin1String("whatsapp"))
        m_gateway->sendWhatsApp(customer.phone, text, true, report);
    else
        m_gateway->sendEmail(customer.email, subject->text().trimmed(), text, report);
}

// Asks the gateway to import replies and finishes in its callback, which does nothing if the page
// is gone by then.
void CustomersPage::syncInboundReplies()
{
    if (!m_gateway) return;
    QPointer<CustomersPage> self(this);
    m_gateway->pullInboundFeedbackFromCloud([self](int filed) {
        if (!self) return;
        // The refresh comes before the toast and runs for a count of 0 too.
        self->refresh();
        showToast(self, QStringLiteral("Feedback Inbox Synced"),
                  filed > 0 ? QStringLiteral("Imported %1 new customer reply(s).").arg(filed)
                            : QStringLiteral("Inbox is up to date."),
                  false);
    });
}

} // namespace solvanta
