// "Documents & LPOs Center": the archive of every sales and purchase
// document and financial statement of the business, with its cards,
// segments, filters and table, and the dialogs that work on documents
// (editor, payments, goods received, statements, PDF and print,
// conversions; the toolbar opens the recurring, RFQ and project desks). The
// table is a view over the vault's plain document columns, read a screen at
// a time as its filters take them; a keystroke of a search filters the rows
// held without reading the vault, and a vault change reloads only the
// documents that moved (a hidden page waits until it is shown).
#pragma once

#include "records/DocumentArchive.h"
#include "records/Documents.h"
#include "uikit/TillCart.h"

#include <functional>
#include <memory>

#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QVBoxLayout;

namespace solvanta {

class DocumentActionsDelegate;
class DocumentsModel;
class FiscalDeviceManager;
class FlowQuestions;
class HardwareManager;
class IntegrationGateway;
class KpiCardFrame;
class SegmentedBar;
class TableViewStack;
class VaultDatabase;

class DocumentsPage : public QWidget {
    Q_OBJECT
public:
    DocumentsPage(VaultDatabase *vault, HardwareManager *hardware, QWidget *parent = nullptr);
    ~DocumentsPage() override;

    // Where the page's questions and dialogs go; the real dialogs unless a
    // test hands the page its own.
    void setQuestions(FlowQuestions *questions);
    // Sends what the page has just written to the cloud at once, not at the
    // next sync cycle; nothing is sent without it.
    void setPushNow(std::function<void()> push) { m_pushNow = std::move(push); }
    // The payments and messaging gateway: with it, rows offer sending to the
    // customer and, once the M-Pesa prompt is verified, collecting the
    // balance by M-Pesa. Not owned.
    void setIntegrationGateway(IntegrationGateway *gateway);
    // The fiscal service that signs documents (none: no Sign buttons and no
    // automatic signing on save).
    void setFiscalManager(FiscalDeviceManager *fiscal);
    FiscalDeviceManager *fiscalManager() const;
    // Submits a stored document to the fiscal device on the operator's
    // request, with the tax PIN of the customer the document names, and
    // reports the outcome as a toast.
    void signDocWithFiscal(const FinancialDocument &doc);

    // The main window's entries: a kind and status filter ("documents:paid"
    // and the like), and a new document of a kind ("" = the segment's).
    void applyFilter(const QString &kind, const QString &status);
    void openNewDocumentDialog(const QString &kind);

    // Whether the operator may open one of the page's own dialogs: the rule
    // its buttons are shown by, and what every other way in (the hub, the
    // shortcuts) checks first.
    bool mayOpen(void (DocumentsPage::*builder)()) const;

    // Dialogs and row actions.
    void openGenerateStatementDialog();
    void openStatementViewer(const FinancialDocument &doc);
    void openReceivePaymentDialog(const FinancialDocument &doc);
    void openReceiveGoodsDialog(const FinancialDocument &lpo);
    // Sends the document to its customer: "sms", "whatsapp" or "email".
    void shareDocViaChannel(const FinancialDocument &doc, const QString &channel);
    // The M-Pesa prompt for what the document still owes.
    void promptMpesaForDocument(const FinancialDocument &doc);
    void saveDocumentAsPdf(const FinancialDocument &doc);
    void printDocument(const FinancialDocument &doc);
    void convertLpoToBill(const FinancialDocument &lpo);
    void convertQuoteToInvoice(const FinancialDocument &quote);
    // The toolbar's desks, run through the desks' own rights check.
    void setDeskLauncher(const DeskLauncher &launcher);
    void openRecurringInvoicesDialog();
    void openSupplierRfqMatrixDialog();
    void openProjectContractsDialog();

    DocumentsModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    DocumentActionsDelegate *actionsDelegate() const { return m_actions; }
    SegmentedBar *segments() const { return m_segments; }
    // Whether the party and notes of every document are searchable yet.
    bool searchIndexed() const;
    // Runs the rest of the search indexing now (tests and benchmarks).
    void finishIndexing();

public slots:
    // Brings cards, filters and table in line with the vault and the
    // operator's rights; reads only what moved since the last run.
    void refresh();
    // A key figure's breakdown asked to go to the documents behind it: the
    // settled ones, whatever page it named.
    void showSettledFromKpi(const QString &pageKey);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHeader(QVBoxLayout *root);
    void buildKpis(QVBoxLayout *root);
    void buildArchiveCard(QVBoxLayout *root);
    // On a short or narrow page the margins tighten and the key figure cards
    // fold to their eyebrow and value, so the archive keeps its rows.
    void fitToRoom();
    void applyPermissions();
    void applyFilters();
    void onSegmentChanged(int index);
    void onDataChanged();
    void onRowAction(int row, int action);
    void openRow(int row);
    void openPaidBreakdown();
    bool seesKpis() const;
    void reloadEntries();
    void indexStep();
    // Starts the reading of the rest of the archive (when `wholeArchive`)
    // and of every document's search texts on a worker; indexStep() takes
    // what it has read, a share of a batch at a time.
    void startReading(bool wholeArchive);
    // Files a share of what the worker read; false when nothing was ready.
    bool takeFromReading();
    void statementPdf(const FinancialDocument &doc, const QString &path);
    int level(const char *key) const;
    bool canSeeStatements() const;
    QString tenantId() const;
    QString baseCurrency() const;
    FlowQuestions &questions() const;
    // The stored document as it is now (a row's copy may be stale).
    bool storedDocument(const QString &id, FinancialDocument *out) const;
    // A document just saved goes to the fiscal device when the profile signs
    // such documents without being asked.
    void signAfterSave(const FinancialDocument &doc);
    void openSendMenu(const FinancialDocument &doc, int row);
    void refreshMessaging();

    VaultDatabase *m_vault = nullptr;
    std::function<void()> m_pushNow;
    HardwareManager *m_hardware = nullptr;
    QPointer<IntegrationGateway> m_gateway;
    QPointer<FiscalDeviceManager> m_fiscal;
    FlowQuestions *m_questions = nullptr;
    DocumentsModel *m_model = nullptr;
    DocumentActionsDelegate *m_actions = nullptr;
    QTimer *m_indexTimer = nullptr;
    int m_indexOffset = 0;
    struct ArchiveReading;
    std::unique_ptr<ArchiveReading> m_reading; // while the worker reads
    QString m_tenant; // the business the rows belong to
    bool m_loaded = false;
    bool m_wholeArchivePending = false; // only the newest rows are listed yet
    bool m_stale = false;
    DocumentArchiveStamp m_lastStamp;

    SegmentedBar *m_segments = nullptr;
    KpiCardFrame *m_paidCard = nullptr;
    QList<KpiCardFrame *> m_kpiCards;
    QVBoxLayout *m_root = nullptr;
    QVBoxLayout *m_archiveLayout = nullptr;
    bool m_compact = false;
    QLabel *m_paidLabel = nullptr;
    QLabel *m_openLabel = nullptr;
    QLabel *m_lpoLabel = nullptr;
    QLabel *m_countLabel = nullptr;
    QComboBox *m_kindFilter = nullptr;
    QComboBox *m_statusFilter = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QLabel *m_indexingLabel = nullptr;
    QPushButton *m_recurringButton = nullptr;
    QPushButton *m_rfqButton = nullptr;
    QPushButton *m_projectsButton = nullptr;
    DeskLauncher m_deskLauncher;
    QPushButton *m_newLpoButton = nullptr;
    QPushButton *m_statementButton = nullptr;
    QPushButton *m_newButton = nullptr;
    QTableView *m_table = nullptr;
    TableViewStack *m_tableStack = nullptr;
};

} // namespace solvanta
