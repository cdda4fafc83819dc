// Sending a document to its customer (SMS, WhatsApp, e-mail) and collecting
// what it still owes by an M-Pesa prompt, both through the payments and
// messaging gateway.
#include "pages/documents/DocumentsPage.h"

#include "data/VaultDatabase.h"
#include "pages/documents/DocumentKinds.h"
#include "pages/documents/DocumentsDelegates.h"
#include "pages/documents/DocumentsModel.h"
#include "pages/pos/MpesaPromptDialog.h"
#include "records/Documents.h"
#include "records/access/Permissions.h"
#include "services/payments/IntegrationGateway.h"
#include "services/fiscal/FiscalRegimes.h"
#include "services/printing/DocumentHtml.h"
#include "services/printing/DocumentMetadata.h"
#include "services/printing/ReceiptPrint.h"
#include "services/printing/DocumentImages.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTableView>

namespace solvanta {

namespace {

struct Channel {
    const char *key;
    const char *menuText;
    const char *color;
    const char *askTitle;
    const char *askLabel;
    const char *sentTitle;
    const char *failedTitle;
};

// The keys are compared as text in openSendMenu and shareDocViaChannel. A channel added here needs
// a branch of its own in both, as their last case treats whatever is not "sms" or "whatsapp" as
// e-mail.
constexpr Channel kChannels[] = {
    {"sms", "Send via MSpace SMS", "#4F46E5", "Send via MSpace SMS", "Recipient Phone Number:", "SMS Sent", "SMS Failed"},
    {"whatsapp", "Send via WhatsApp", "#10B981", "Send via WhatsApp", "Recipient WhatsApp Number:", "WhatsApp Sent",
     "WhatsApp Failed"},
    {"email", "Send via Email", "#6366F1", "Send via Email", "Recipient Email Address:", "Email Sent", "Email Failed"},
};

// Returns a pointer into the static table, so it stays valid; nullptr for an unknown key, which
// shareDocViaChannel takes as nothing to send.
const Channel *channelOf(const QString &key)
{
    for (const Channel &c : kChannels)
        if (key == QLatin1String(c.key)) return &c;
    return nullptr;
}

} // namespace

// A null gateway is allowed: it switches messaging off in the model, and the sending and prompting
// methods below return at once.
void DocumentsPage::setIntegrationGateway(IntegrationGateway *gateway)
{
    m_gateway = gateway;
    refreshMessaging();
}

void DocumentsPage::refreshMessaging()
{
    m_model->setMessaging(m_gateway != nullptr);
}

// Only opens the menu; the sending starts later, when an entry is triggered. The row serves to
// place the menu, while the document travels with the entries, so a list that changes meanwhile
// does not alter what is sent.
void DocumentsPage::openSendMenu(const FinancialDocument &doc, int row)
{
    if (!m_gateway) return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("DocumentSendMenu"));
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const Channel &c : kChannels) {
        QAction *action = menu->addAction(glyphIcon(c.key == QLatin1String("sms") ? 0xF7CD
                                                    : c.key == QLatin1String("whatsapp") ? 0xF075
                                                                                          : 0xF0E0,
                                                    QColor(QLatin1String(c.color)), 13),
                                          QLatin1String(c.menuText));
        const QString key = QLatin1String(c.key);
        // Each entry holds its own copy of the document.
        connect(action, &QAction::triggered, this, [this, doc, key] { shareDocViaChannel(doc, key); });
    }
    // Directly below the row's send button.
    QTableView *view = table();
    const QModelIndex index = m_model->index(row, DocumentsModel::ActionsColumn);
    const QRect button = m_actions->buttonRect(view->visualRect(index), index, DocumentsModel::SendAction);
    // buttonRect is empty when the row does not offer Send; the menu then opens at the cell's
    // lower left corner. Both rectangles are in viewport coordinates, hence the mapping through
    // the viewport and not the view.
    menu->popup(view->viewport()->mapToGlobal(button.isEmpty() ? view->visualRect(index).bottomLeft()
                                                               : button.bottomLeft()));
}

// SMS and WhatsApp carry the one-line text, e-mail the whole document as HTML. The outcome comes
// back through the callback, so this returns without knowing whether the message went out.
void DocumentsPage::shareDocViaChannel(const FinancialDocument &doc, const QString &channelKey)
{
    const Channel *channel = channelOf(channelKey);
    if (!m_gateway || !m_vault || !channel) return;
    const TenantProfile tenant = m_vault->loadTenantProfile();
    const QString name = doc.customer_name.trimmed().isEmpty() ? QStringLiteral("Customer") : doc.customer_name;
    // The English locale fixes the separators whatever the machine's language: 1234.5 in KES reads
    // "KES 1,234.50".
    const QString money =
        doc.currency + QLatin1Char(' ') + QLocale(QLocale::English).toString(doc.grand_total, 'f', 2);
    // All six values go into a single arg() call, which fills the places in one pass: a "%1"
    // inside a customer's name stays text and is not replaced by a later value.
    const QString shortText = QStringLiteral("Hello %1, here is your %2 %3 from %4 for %5 (%6). Thank you!")
                                  .arg(name, documentKindTitle(doc.doc_type), doc.doc_number, tenant.name, money,
                                       doc.status.toUpper());
    const bool email = channelKey == QLatin1String("email");
    // Spaces alone count as no address, so the operator is asked; cancelling or leaving that
    // answer blank ends the sending without a message.
    QString recipient = (email ? doc.customer_email : doc.customer_phone).trimmed();
    if (recipient.isEmpty()) {
        // For this message only: the document and the customer stay as they are.
        const std::optional<QString> typed = questions().askText(this, QLatin1String(channel->askTitle),
                                                                 QLatin1String(channel->askLabel), QString());
        if (!typed || typed->trimmed().isEmpty()) return;
        recipient = typed->trimmed();
    }
    // The gateway may report after the page is gone. The callback therefore holds a guarded
    // pointer, which turns null with the page, and its own copies of the titles.
    QPointer<DocumentsPage> self(this);
    const QString sentTitle = QLatin1String(channel->sentTitle);
    const QString failedTitle = QLatin1String(channel->failedTitle);
    const MessageCallback report = [self, sentTitle, failedTitle](bool ok, const QString &reference,
                                                                  const QString &error) {
        if (!self) return;
        showToast(self, ok ? sentTitle : failedTitle, ok ? reference : error, !ok);
    };
    if (channelKey == QLatin1String("sms")) {
        m_gateway->sendSms(recipient, shortText, report);
    } else if (channelKey == QLatin1String("whatsapp")) {
        m_gateway->sendWhatsApp(recipient, shortText, true, report);
    } else {
        const QString footer =
            m_vault->readSecureValue(QStringLiteral("receipt_footer"), QStringLiteral("Thank you for your business!"));
        const QString html = renderDocumentHtml(withTaxPins(m_vault, doc), tenant, footer,
                                                false, showPoweredByFooter(m_vault), QString());
        m_gateway->sendEmail(recipient, doc.doc_number + QStringLiteral(" from ") + tenant.name, html, report);
    }
}

// Only the id of the passed row is used. The document is read again from storage, so the amount
// asked for does not come from a list row that may be out of date.
void DocumentsPage::promptMpesaForDocument(const FinancialDocument &row)
{
    if (!m_gateway || !m_vault) return;
    // Checked before the dialog opens, so a role below full access never gets as far as prompting
    // the customer.
    if (level("documents.payments") < AccessLevel::FullAccess) {
        showToast(this, QStringLiteral("View-only access"),
                  QStringLiteral("Your current role has read-only access to this section"), true);
        return;
    }
    // What is owed now: a part already paid is not asked for again.
    FinancialDocument doc;
    if (!storedDocument(row.id, &doc)) return;
    const double balance = doc.balanceDue();
    // Written as a negated comparison so that a balance that is not a number is turned away too,
    // along with zero and an overpaid document's negative balance.
    if (!(balance > 0.0)) {
        showToast(this, QStringLiteral("Nothing is owed"), QStringLiteral("%1 has no balance due.").arg(doc.doc_number),
                  true);
        return;
    }
    const QString customer = doc.customer_name.trimmed().isEmpty() ? QStringLiteral("Customer") : doc.customer_name;
    MpesaPromptDialog dialog(m_vault, m_gateway, doc.currency, doc.customer_phone, doc.customer_email, balance,
                             doc.doc_number + QStringLiteral(" — ") + customer, this);
    dialog.setQuestions(&questions());
    // A typed code that an earlier document already carries is refused.
    const QString tenant = tenantId();
    // Returning true lets the dialog take the code, false refuses it. The notice is shown on the
    // asking widget, because the dialog stands in front of the page.
    dialog.allowManualCode([this, tenant](QWidget *asker, const QString &code) {
        FinancialDocument earlier;
        if (!m_vault->findDocumentByPaymentReference(tenant, code, &earlier)) return true;
        showToast(asker, QStringLiteral("Duplicate M-Pesa Transaction Code"),
                  QStringLiteral("M-Pesa code %1 was already recorded on %2.").arg(code, earlier.doc_number), true);
        return false;
    });
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    const QString code = dialog.confirmedReference().trimmed();
    // An accepted dialog without a reference records nothing: the code is what the duplicate check
    // above later finds a payment by.
    if (code.isEmpty()) return;
    QString error;
    // The local uuid names the document when it has one, otherwise its id does. The amount is the
    // same balance the dialog was opened with.
    if (!m_vault->applyDocumentPayment(tenant, doc.local_uuid.isEmpty() ? doc.id : doc.local_uuid,
                                       QStringLiteral("M-Pesa"), code, balance, &error)) {
        showToast(this, QStringLiteral("Payment not recorded"), error, true);
        return;
    }
    // Comes after the payment is stored, so a failed recording has already returned and pushes
    // nothing. The hook is optional.
    if (m_pushNow) m_pushNow();
    showToast(this, QStringLiteral("M-Pesa Payment Confirmed"),
              doc.doc_number + QStringLiteral(" settled (") + code + QLatin1Char(')'), false);
}

} // namespace solvanta
