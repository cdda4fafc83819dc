// "Customers, Credit & Loyalty": the customer directory with what each owes,
// the campaigns already sent and the feedback inbox, and the dialogs that keep
// the accounts (editor, debt payments, loyalty rules, statements, the "Deni"
// list, wallets, memberships, credit notes, academy fees, feedback notes).
//
// The tables are models over the vault's lists: a keystroke or filter change
// filters what the models hold; a vault change reloads the lists (the
// balances are read again only when a document moved) and a hidden page
// waits until it is shown. Messages (promotions, replies, one-off texts,
// debt and balance reminders, payment confirmations) go out only through the
// messaging gateway the window hands the page; without it they are not
// offered, and the reminders list's send buttons send nothing.
#pragma once

#include "records/CustomerMessages.h"
#include "records/Parties.h"

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace solvanta {

class ButtonRowDelegate;
class CampaignsModel;
class CustomerDirectoryModel;
class FeedbackModel;
class FlowQuestions;
class IntegrationGateway;
class KpiCardFrame;
class SegmentedBar;
class SmoothStackedWidget;
class TableViewStack;
class VaultDatabase;

class CustomersPage : public QWidget {
    Q_OBJECT
public:
    explicit CustomersPage(VaultDatabase *vault, QWidget *parent = nullptr);
    ~CustomersPage() override;

    // Where the page's questions and dialogs go; the real dialogs unless a
    // test hands the page its own.
    void setQuestions(FlowQuestions *questions);
    // The messaging gateway: with it, replies to feedback are sent to the
    // customer and the inbox pulls the replies the cloud received. Not owned.
    void setIntegrationGateway(IntegrationGateway *gateway);
    // Pulls the customers' replies from the cloud into the inbox.
    void syncInboundReplies();
    // A one-off message to one customer; `preferred` is "sms", "whatsapp" or
    // "email". Needs Full Access on campaigns, at the opening and at the send.
    // A customer who owes is offered the balance reminder, anyone else a
    // thank-you.
    void openDirectMessageDialog(const Customer &customer, const QString &preferred);
    // The reminder of what a customer owes the shop, as the statement and
    // the direct message send it.
    static QString balanceReminderText(const Customer &customer, const QString &shop, const QString &balance);

    // The dialogs, each built on demand and run modally.
    void openCustomerAccountDialog(const Customer *existing = nullptr);
    void openRecordDebtPaymentDialog(const Customer &customer);
    void openLoyaltyRulesDialog();
    void openCustomerStatementDialog(const Customer &customer);
    void openBatchDebtRemindersDialog();
    void openLogFeedbackDialog();
    void openReplyFeedbackDialog(const CustomerFeedback &entry);
    void openCustomerWalletsDialog();
    void openMembershipsDialog();
    void openCustomerCreditNotesDialog();
    void openAcademyFeeEnrollmentsDialog();
    void removeCustomer(const Customer &customer);

    // The promotion composer: the counter of characters, SMS units and
    // customers reached; the launch of a broadcast; the SMS credit check.
    void updateCampaignSmsCounter();
    void launchPromotionalCampaign();
    void checkSmsCredit();

    // The statement as rich text (empty without a vault) and as an A4 PDF;
    // false with the reason when no file was written.
    QString buildCustomerStatementHtml(const Customer &customer);
    bool exportCustomerStatementPdf(const Customer &customer, const QString &filePath,
                                    QString *error = nullptr);

    CustomerDirectoryModel *directoryModel() const { return m_directory; }
    FeedbackModel *feedbackModel() const { return m_feedback; }
    CampaignsModel *campaignsModel() const { return m_campaigns; }
    QTableView *directoryTable() const { return m_directoryTable; }
    QTableView *feedbackTable() const { return m_feedbackTable; }

signals:
    // The operator asked to set up the SMS and WhatsApp keys (the header's
    // Gateways button, or agreeing to it at a launch): the window opens the
    // payments and SMS section of the settings.
    void openIntegrationsSettingsRequested();

public slots:
    // Brings KPIs, badges, rights and the three tables in line with the vault.
    void refresh();
    // While the window waits, before the first showing: the customers are
    // read into the vault's kept list, which the first showing lists.
    void prepareFirstShowing();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(QVBoxLayout *root);
    void buildKpis(QVBoxLayout *root);
    QWidget *buildDirectoryTab();
    QWidget *buildCampaignsTab();
    QWidget *buildCampaignComposer();
    QWidget *buildFeedbackTab();
    void applyPermissions();
    void applyDirectoryFilter();
    void applyFeedbackSearch();
    void updateFigures();
    void onDataChanged();
    void onDirectoryButton(const QModelIndex &index, const QString &button);
    void showSegment(int index);

public:
    // Shared by the page's dialogs.
    int level(const char *key) const;
    bool fullAccess(const char *key) const;
    QString tenantId() const;
    QString baseCurrency() const;
    FlowQuestions &questions() const;
    VaultDatabase *vault() const { return m_vault; }
    // Warns with "View-only access" and returns false below Full Access.
    bool requireFullAccess(const char *key, const QString &message);
    // Whether the operator may message customers one by one now (Full
    // Access on campaigns); read again when each message is sent, so a role
    // changed meanwhile sends nothing. Warns with "Restricted" when not.
    bool mayMessageCustomers();

private:
    VaultDatabase *m_vault = nullptr;
    FlowQuestions *m_questions = nullptr;
    bool m_stale = false;

    CustomerDirectoryModel *m_directory = nullptr;
    CampaignsModel *m_campaigns = nullptr;
    FeedbackModel *m_feedback = nullptr;
    ButtonRowDelegate *m_directoryButtons = nullptr;
    ButtonRowDelegate *m_feedbackButtons = nullptr;

    SegmentedBar *m_segments = nullptr;
    SmoothStackedWidget *m_stack = nullptr;
    KpiCardFrame *m_campaignsCard = nullptr;
    KpiCardFrame *m_feedbackCard = nullptr;
    QLabel *m_customersValue = nullptr;
    QLabel *m_owedValue = nullptr;
    QLabel *m_campaignsValue = nullptr;
    QLabel *m_feedbackValue = nullptr;
    QPushButton *m_walletsButton = nullptr;
    QPushButton *m_deniButton = nullptr;
    QPushButton *m_loyaltyButton = nullptr;
    QPushButton *m_gatewaysButton = nullptr;
    QPushButton *m_addButton = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_filter = nullptr;
    QPushButton *m_membershipsButton = nullptr;
    QPushButton *m_creditNotesButton = nullptr;
    QTableView *m_directoryTable = nullptr;
    TableViewStack *m_directoryStack = nullptr;
    QTableView *m_campaignsTable = nullptr;
    TableViewStack *m_campaignsStack = nullptr;
    QLineEdit *m_campaignTitle = nullptr;
    QComboBox *m_campaignChannel = nullptr;
    QComboBox *m_campaignAudience = nullptr;
    QPlainTextEdit *m_campaignMessage = nullptr;
    QLabel *m_campaignCounter = nullptr;
    QLabel *m_smsCredit = nullptr;
    QPushButton *m_launchButton = nullptr;
    bool m_broadcasting = false;
    QLineEdit *m_feedbackSearch = nullptr;
    QPushButton *m_logFeedbackButton = nullptr;
    QPushButton *m_syncRepliesButton = nullptr;
    QPointer<IntegrationGateway> m_gateway;
    QTableView *m_feedbackTable = nullptr;
    TableViewStack *m_feedbackStack = nullptr;
};

} // namespace solvanta
