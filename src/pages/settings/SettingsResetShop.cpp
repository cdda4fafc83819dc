// The owner's shop reset: the cloud clears its copy first, then this desktop
// clears its own. The dialog stays until both are done or the owner gives up
// on a refusal; a local wipe that fails after the cloud reset says so and
// can be tried again on its own, so the two never silently disagree.
#include "pages/settings/SettingsPage.h"

#include "data/VaultDatabase.h"
#include "services/cloud/ApiClient.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace solvanta {

namespace {

// Puts the reset panel on the settings page, checks at click time that the signed-in profile has
// the owner role, and runs the dialog that carries the reset out. The dialog posts scope, password
// and confirmation through ApiClient; onReply either reopens the form with the refusal or records
// the cloud's success and goes on to wipeLocal, which clears the vault with the same scope.
// m_waiting and m_cloudDone hold the stage, and the reset button, the field handler and the close
// paths consult them. The dialog accepts only after a successful local wipe, and
// shopResetCompleted is emitted on that result alone.
bool isOwnerRole(const QString &role)
{
    // Matched whole after trimming and lower-casing: " Owner " passes, "co-owner" and an empty
    // role do not.
    return role.trimmed().toLower() == QLatin1String("owner");
}

// Shared because startReset swaps the button's label while it waits, and onReply has to put the
// same words back after a refusal.
const QString kResetText = QStringLiteral("  Reset Shop Data Now");

// Has three stages: filling in the form, waiting for the cloud, and clearing this computer. A
// refusal leads back to the form; once the cloud has agreed, only the local step can be repeated.
// The vault and API client are borrowed and may be null, while the widgets belong to the dialog
// through Qt's parent links.
class ResetShopDialog : public QDialog {
public:
    ResetShopDialog(VaultDatabase *vault, ApiClient *api, QWidget *parent)
        : QDialog(parent), m_vault(vault), m_api(api)
    {
        setWindowTitle(QStringLiteral("Reset Shop Data (Start Afresh)"));
        setMinimumWidth(560);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(12);

        auto *head = new QHBoxLayout;
        head->addWidget(createIconBadge(0xF021, QStringLiteral("#DC2626"), 40, this), 0, Qt::AlignTop);
        auto *titles = new QVBoxLayout;
        auto *title = new QLabel(QStringLiteral("Reset Shop Data (Start Afresh)"), this);
        title->setObjectName(QStringLiteral("SectionTitle"));
        auto *line = new QLabel(QStringLiteral("Owner-only · Permanent action across both Cloud and Desktop Vault"), this);
        line->setStyleSheet(QStringLiteral("color:#DC2626; font-size:12px; font-weight:600;"));
        titles->addWidget(title);
        titles->addWidget(line);
        head->addLayout(titles, 1);
        layout->addLayout(head);

        // A doubled ampersand shows as one; a single one would be taken as a keyboard mnemonic.
        m_transactions = new QRadioButton(
            QStringLiteral("Clear Test Sales && Transactions Only (Recommended after testing)\nClears invoices, "
                           "receipts, POS sales, expenses, manufacturing runs && attendance.\nKEEPS your Products, "
                           "Customers, and Staff."),
            this);
        m_full = new QRadioButton(
            QStringLiteral("Full Shop Reset (Start Completely Fresh)\nWipes ALL sales, documents, products/stock, "
                           "categories, customers, vendors,\nmanufacturing batches, and non-owner staff records on "
                           "both desktop and cloud."),
            this);
        // The narrower scope is the default. Radio buttons under one parent exclude each other, so
        // startReset needs to look at m_full alone.
        m_transactions->setChecked(true);
        layout->addWidget(m_transactions);
        layout->addWidget(m_full);

        auto *kept = new QLabel(QStringLiteral("Never deleted: your owner login, the Shop Wallet balance and payout "
                                               "history, your branding and the encrypted cloud backups."),
                                this);
        kept->setObjectName(QStringLiteral("SuccessBanner"));
        kept->setWordWrap(true);
        layout->addWidget(kept);

        auto *form = new QFormLayout;
        form->setSpacing(10);
        m_password = new QLineEdit(this);
        m_password->setEchoMode(QLineEdit::Password);
        m_password->setPlaceholderText(QStringLiteral("Enter your owner account password..."));
        m_confirm = new QLineEdit(this);
        m_confirm->setPlaceholderText(QStringLiteral("Type RESET in capitals to confirm"));
        form->addRow(QStringLiteral("Account Password *:"), m_password);
        form->addRow(QStringLiteral("Type RESET *:"), m_confirm);
        layout->addLayout(form);

        m_error = new QLabel(this);
        m_error->setObjectName(QStringLiteral("DangerBanner"));
        m_error->setWordWrap(true);
        m_error->hide();
        layout->addWidget(m_error);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
        m_reset = new QPushButton(kResetText, this);
        m_reset->setObjectName(QStringLiteral("DangerBtn"));
        m_reset->setIcon(glyphIcon(0xF021, QColor(0xDC, 0x26, 0x26), 13)); // the themed button is outlined
        m_reset->setEnabled(false);
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_reset);
        layout->addLayout(buttons);
        // The scope texts are long lines; show them whole even where the
        // window system would cap the dialog's first size.
        setMinimumWidth(std::max(560, sizeHint().width()));

        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        // One button serves both steps. After the cloud has agreed, a click must not post again:
        // the password field has been cleared by then and only the local half is left.
        connect(m_reset, &QPushButton::clicked, this, [this]() {
            if (m_cloudDone)
                wipeLocal();
            else
                startReset();
        });
        connect(m_password, &QLineEdit::textChanged, this, &ResetShopDialog::updateEnabled);
        connect(m_confirm, &QLineEdit::textChanged, this, &ResetShopDialog::updateEnabled);
    }

    QString message() const { return m_message; }

    // Escape reaches this even while Cancel is disabled, so greying out the button would not hold
    // the dialog open by itself.
    void reject() override
    {
        // While the cloud is being asked, closing would leave the two halves
        // out of step with nobody told.
        if (m_waiting) return;
        QDialog::reject();
    }

protected:
    // Closing from the window frame arrives as an event, which must be ignored explicitly for the
    // window to stay.
    void closeEvent(QCloseEvent *event) override
    {
        if (m_waiting) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

private:
    void updateEnabled()
    {
        // Outside the form stage the button belongs to startReset and wipeLocal; a text change
        // must neither switch it nor hide their error.
        if (m_waiting || m_cloudDone) return;
        // The password counts as typed, spaces included, while the confirmation ignores case and
        // outer spaces: " reset " enables the button, "rese" does not.
        m_reset->setEnabled(!m_password->text().isEmpty() &&
                            m_confirm->text().trimmed().compare(QLatin1String("RESET"), Qt::CaseInsensitive) == 0);
        m_error->hide();
    }

    void showError(const QString &text)
    {
        m_error->setText(text);
        m_error->show();
    }

    // Freezes the form before posting, so the scope and credentials on screen stay those that were
    // sent.
    void startReset()
    {
        // Kept in a member because wipeLocal, including a later retry, must clear the same scope
        // the cloud was given.
        m_scope = m_full->isChecked() ? QStringLiteral("full") : QStringLiteral("transactions_only");
        const QJsonObject body{{QStringLiteral("scope"), m_scope},
                               {QStringLiteral("password"), m_password->text()},
                               {QStringLiteral("confirmation"), m_confirm->text().trimmed().toUpper()}};
        // Checked before any state changes, so the form stays editable and the button can be
        // pressed again.
        if (!m_api) {
            showError(QStringLiteral("Could not reach server. Connect to the internet and retry so cloud and desktop "
                                     "reset together."));
            return;
        }
        // Set before the post, so the close paths are already blocked whenever the reply arrives.
        m_waiting = true;
        m_reset->setEnabled(false);
        m_cancel->setEnabled(false);
        m_reset->setText(QStringLiteral("  Resetting Shop Data..."));
        m_error->hide();
        for (QWidget *w : std::initializer_list<QWidget *>{m_transactions, m_full, m_password, m_confirm})
            w->setEnabled(false);
        // The dialog can be destroyed with its parent while the request is pending; the QPointer
        // then turns null and the reply is dropped.
        QPointer<ResetShopDialog> self(this);
        m_api->post(QStringLiteral("/tenant/reset"), body, [self](const ApiResponse &reply) {
            if (self) self->onReply(reply);
        });
    }

    void onReply(const ApiResponse &reply)
    {
        // Cleared first: updateEnabled returns early while it is set and would leave the button
        // disabled after a refusal.
        m_waiting = false;
        if (!reply.ok) {
            // The server's own wording wins, then the client's error, then a general connection
            // message, so the banner is not left blank.
            QString error = reply.json.value(QLatin1String("error")).toString();
            if (error.isEmpty()) error = reply.error;
            if (error.isEmpty())
                error = QStringLiteral("Could not reach server. Connect to the internet and retry so cloud and "
                                       "desktop reset together.");
            showError(error);
            m_reset->setText(kResetText);
            m_cancel->setEnabled(true);
            for (QWidget *w : std::initializer_list<QWidget *>{m_transactions, m_full, m_password, m_confirm})
                w->setEnabled(true);
            updateEnabled();
            m_error->show(); // updateEnabled hides it
            return;
        }
        // Never reset, so from here the button leads to wipeLocal. It must also precede the
        // password clear below, whose textChanged signal runs updateEnabled and would otherwise
        // disable the button.
        m_cloudDone = true;
        m_message = reply.json.value(QLatin1String("message")).toString();
        if (m_message.isEmpty()) m_message = QStringLiteral("Your shop has been reset cleanly.");
        m_password->clear();
        wipeLocal();
    }

    // Runs straight after the cloud's success and again on each retry. Success closes the dialog
    // as accepted; failure keeps it open with the reason.
    void wipeLocal()
    {
        QString error;
        // The checks short-circuit, so a null or closed vault is not asked for its tenant. In that
        // case error stays empty and the fallback text below supplies the reason.
        const bool wiped = m_vault && m_vault->isOpen() &&
                           m_vault->resetTenantData(m_vault->currentTenantId(), m_scope, &error);
        if (wiped) {
            accept();
            return;
        }
        if (error.isEmpty()) error = QStringLiteral("the workspace is not open.");
        showError(QStringLiteral("The cloud copy was reset, but this computer's data could not be cleared: %1 "
                                 "Nothing on this computer was changed; retry to clear it.")
                      .arg(error));
        m_reset->setText(QStringLiteral("  Retry Clearing This Computer"));
        // startReset disabled both buttons and the success path in onReply leaves them so; without
        // this neither a retry nor Cancel could be clicked.
        m_reset->setEnabled(true);
        m_cancel->setEnabled(true);
    }

    VaultDatabase *m_vault = nullptr;
    ApiClient *m_api = nullptr;
    QRadioButton *m_transactions = nullptr;
    QRadioButton *m_full = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_reset = nullptr;
    // Holds "full" or "transactions_only" once startReset has run.
    QString m_scope;
    // The success text for the toast, read through message() after the dialog has closed.
    QString m_message;
    // True from the post until its reply.
    bool m_waiting = false;
    bool m_cloudDone = false;
};

} // namespace

QFrame *SettingsPage::buildDangerZone(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("DangerZone"));
    // The selector names the object because QLabel is itself a QFrame; a plain QFrame rule would
    // draw this border around the labels too.
    panel->setStyleSheet(QStringLiteral(
        "QFrame#DangerZone { background: rgba(220,38,38,0.06); border: 1px solid rgba(220,38,38,0.28); "
        "border-radius: 12px; }"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Danger Zone"), panel);
    title->setObjectName(QStringLiteral("DangerTitle"));
    auto *text = new QLabel(QStringLiteral("Clear your test sales and transactions, or reset the whole shop to start "
                                           "afresh. The Shop Wallet, your owner login and the cloud backups are "
                                           "always preserved."),
                            panel);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 11.5px; border: none; background: transparent;"));
    auto *button = new QPushButton(QStringLiteral("  Reset Shop Data (Start Afresh)..."), panel);
    button->setObjectName(QStringLiteral("DangerBtn"));
    button->setIcon(glyphIcon(0xF021, QColor(0xDC, 0x26, 0x26), 13));
    button->setCursor(Qt::PointingHandCursor);
    button->setMaximumWidth(280);
    connect(button, &QPushButton::clicked, this, &SettingsPage::openResetShopDialog);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(button);
    return panel;
}

// Reads the profile from the vault on each call, so a changed role counts at the next click.
// Without an open vault nobody is the owner.
bool SettingsPage::signedInAsOwner() const
{
    return m_vault && m_vault->isOpen() && isOwnerRole(m_vault->loadUserProfile().role);
}

void SettingsPage::openResetShopDialog()
{
    // Kept apart from the role check, which is also false for a closed vault and would tell a real
    // owner that only owners may reset.
    if (!m_vault || !m_vault->isOpen()) return;
    if (!signedInAsOwner()) {
        showToast(this, QStringLiteral("Owner Only"), QStringLiteral("Only the Shop Owner can reset shop data."), true);
        return;
    }
    // Lives on the stack, so its message can still be read after it has closed.
    ResetShopDialog dialog(m_vault, m_api, this);
    if (questions().runDialog(&dialog) != QDialog::Accepted) return;
    emit shopResetCompleted();
    showToast(this, QStringLiteral("Shop Reset Complete"), dialog.message(), false);
}

} // namespace solvanta
