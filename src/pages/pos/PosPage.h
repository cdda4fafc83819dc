// The till: the page on which a cashier finds or scans products, builds the
// cart, picks a customer, applies promotions, vouchers and points, holds and
// recalls sales, records drawer movements and chooses how the customer pays.
//
// The catalogue is a model over the vault's products with an in-memory index,
// so a keystroke or a scan never reads the vault; a vault change refreshes
// only the rows whose product changed. The page reads it when first shown,
// and a change while hidden when shown again. Every path that changes the cart
// checks the operator's checkout right first. The cart draft is written a
// moment after the last change (never once per keystroke) and at once when
// the page is hidden, the program quits or the page goes away.
#pragma once

#include <functional>

#include "data/sales/TillPricing.h"
#include "pages/CatalogueArrival.h"
#include "pages/pos/ConfirmedPayment.h"
#include "records/CartLine.h"
#include "records/CatalogueRecords.h"
#include "records/Parties.h"
#include "records/TillHolds.h"
#include "uikit/TillCart.h"

#include <QJsonArray>
#include <QJsonObject>

#include <QMap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QScrollArea;
class QShortcut;
class QTableView;
class QTableWidget;
class QTimer;
class QVBoxLayout;

namespace solvanta {

class AddButtonDelegate;
struct CatalogueItem;
class CatalogueModel;
class FiscalDeviceManager;
struct FinancialDocument;
class FlowQuestions;
class HardwareManager;
class IntegrationGateway;
class TableViewStack;
class VaultDatabase;

class PosPage : public QWidget, public TillCart {
    Q_OBJECT
public:
    PosPage(VaultDatabase *vault, HardwareManager *hardware, QWidget *parent = nullptr);
    ~PosPage() override;

    // Where the page's questions go; the real dialogs unless a test hands
    // its own answers. Not owned.
    void setQuestions(FlowQuestions *questions);
    // Sends what the page has just written to the cloud at once, not at the
    // next sync cycle; nothing is sent without it.
    void setPushNow(std::function<void()> push) { m_pushNow = std::move(push); }
    // The payments gateway that carries M-Pesa prompts; without one (or with
    // its provider unverified) the till offers no prompt. Not owned.
    void setIntegrationGateway(IntegrationGateway *gateway);
    // The fiscal service that signs the sales the fiscal profile signs
    // without being asked (none: sales are not signed here). Not owned.
    void setFiscalManager(FiscalDeviceManager *fiscal);

    // The sale as it stands.
    const std::vector<CartLine> &cartLines() const { return m_cartLines; }
    QString paymentMethod() const { return m_paymentMethod; }
    bool customerMatched() const { return m_customerMatched; }
    const Customer &matchedCustomer() const { return m_matchedCustomer; }
    QString appliedVoucherCode() const { return m_appliedVoucherCode; }
    QString salesRepId() const;
    // A payment the customer made for the cart in the till before its sale
    // was stored (an empty reference: none). It stays with the cart until the
    // sale is stored with it.
    const ConfirmedPayment &confirmedPayment() const { return m_confirmedPayment; }
    // The M-Pesa share of a split the prompt confirmed before the split was
    // completed (an empty reference: none): it stays with the cart, and the
    // split opened again starts from it.
    const ConfirmedPayment &confirmedSplitLeg() const { return m_splitLeg; }
    // The prompt sent for this cart that has no final answer yet (empty
    // phone: none): the customer may still pay it. `method` says what it
    // was for ("M-Pesa", or "Split" for a split's share).
    const ConfirmedPayment &openPrompt() const { return m_openPrompt; }

    // The till goes to the next operator (a sign-out): an unfinished cart is
    // held, with a payment already taken for it, under the name of the
    // operator who rang it, and the till is left empty. A cart the customer
    // has paid for goes only on the cashier's word. False when the cashier
    // keeps the till, or the cart could not be held (it then stays).
    bool handOverTill();

    // Figures of the sale: the cart total with tax before reductions, the
    // promotions (label: what gave them), the points redeemed and what is
    // left to pay.
    double cartGrandTotal() const;
    double promoDiscount(QString *label = nullptr) const;
    double loyaltyRedemption(int *points = nullptr) const;
    double amountDue() const;
    // The table or room whose bill the cart holds ("Table 4", "Table 4
    // (Split)"), empty when it holds none.
    QString cartTabSpace() const;

    // The cart as the desks see it: lines handed over from a desk carry the
    // work the sale settles.
    const std::vector<CartLine> &tillCartLines() const override { return m_cartLines; }
    double tillAmountDue() const override { return amountDue(); }
    TillCustomer tillCustomer() const override;
    bool takeHandoffLine(const CartLine &line, const TillCustomer &customer, QString *why) override;
    void emptyTillCart() override;
    QString tillPaymentHeld() override;
    bool tillPaymentAsDeposit(TillDeposit *deposit) override;
    void emptyTillCartIntoPlan() override;
    bool mayTillCartLeave(const QString &consequence) override;
    bool hasTillMessaging() const override;
    bool sendTillWhatsApp(const QString &phone, const QString &message,
                          std::function<void(bool, const QString &, const QString &)> done) override;
    bool replaceTillCart(const std::vector<CartLine> &lines, const TillCustomer &customer,
                         QString *why) override;
    void clearTillSale() override;
    void refreshTillTables() override { refreshTablesBadge(); }
    QString printTillOrderTicket(const HospitalityTab &tab, QWidget *parent) override;
    // The desks the till's desk buttons open; a button whose desk is not
    // built is not shown.
    void setDeskLauncher(const DeskLauncher &launcher);
    // Whether the catalogue is being read ahead for the window (asked at the
    // page's first showing, which then shows without waiting for it), and
    // the word that it has been read: the list fills then. A scan or an
    // entered search meanwhile takes the catalogue at once.
    void setCatalogueArriving(std::function<bool()> arriving) { m_catalogueArrival.setArriving(std::move(arriving)); }
    void catalogueArrived();
    QPushButton *deskButton(const QString &deskName) const { return m_deskButtons.value(deskName); }

signals:
    // A sale was posted: its changes are in the outbox, ready to go up.
    void saleCompleted();

public slots:
    // The registry's refresh: the catalogue, categories, reps and chips, and
    // the cart drawn again (its icons follow the theme).
    void refresh();
    void reloadCatalog();
    void applyPermissions();
    // A code from the search field, a scanner burst or a capture: a variant,
    // a product, a serial or a scale label. True when it was used.
    bool handleScannedCode(const QString &code);
    // A code from a scanner burst: as handleScannedCode, and a code that
    // matches nothing is named in a warning toast.
    bool takeScannerCode(const QString &code);
    void focusSearchField();
    void clearCart();
    // Writes a pending cart draft now (before a lock, a sign-out or a close).
    void flushCartDraft();
    // Takes goods back from a recent sale with a credit note and restock.
    void openPosReturnWizardDialog();
    // The drawer's float, safe drops and petty cash (also opened from the industry hub).
    void openCashDrawerSafeDropDialog();
    // The desk buttons' counts, each from one read of its list.
    void refreshDeskBadges();
    // The Tables button's count of occupied spaces.
    void refreshTablesBadge();
    // The hospitality floor, through the launcher's rights check.
    void openHospitalityTabsDialog();

public:
    // The order ticket of a tab for one station ("kitchen", "bar"; empty for
    // all) as an 80 mm PDF page. False when nothing qualifies or the file
    // could not be drawn; then no file is left.
    bool renderOrderTicketPdf(const HospitalityTab &tab, const QString &station, const QString &pdfPath);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void onSearchOrBarcodeEntered();
    void filterCatalog();
    void completeCheckout(bool printOrPdfAfter, const QString &confirmedPayRef);
    void completeCheckout(bool printOrPdfAfter);
    // Prompts the customer's phone for the amount due and, once the payment
    // is confirmed, completes the sale with its reference.
    void promptMpesaAndCheckout();

private:
    // construction
    void buildCatalogueCard(QFrame *card);
    void buildCartCard(QFrame *card);
    void buildPaymentChips(QFrame *card, QVBoxLayout *layout);
    QPushButton *actionButton(const QString &caption, int glyph, const QString &colour, int size,
                              const QString &tip, QWidget *parent);

    // catalogue
    void onDataChanged();
    // A scan or a hand-over while the page has not caught up: it reads first.
    void catchUp();
    void reloadProducts();
    void takeCatalogueNow();
    void reloadCategories();
    void reloadSalesReps();
    void onCatalogueDoubleClicked(const QModelIndex &index);
    void onCatalogueAddClicked(const QModelIndex &index);

    // permissions and badges
    int checkoutLevel() const;
    // True when the operator may change the cart; otherwise, when `announce`,
    // the view-only toast.
    bool canChangeCart(bool announce);
    void refreshRecallBadge();

    // adding
    // True when the line was added (or its quantity raised).
    bool addItemToCart(const InventoryItem &item, const ProductVariant *presetVariant,
                       const QString &presetSerial);
    bool pickVariant(QWidget *parent, const InventoryItem &item, ProductVariant *out);
    // A listed product read whole for the cart; false (and said) when it is
    // no longer stored.
    bool readForSale(const CatalogueItem &listed, InventoryItem *out);
    void addListedToCart(const CatalogueItem *listed);
    bool addScaleLabel(const QString &code);
    void warnUnknownCode(const QString &code);

    // the cart
    Q_INVOKABLE void renderCart();
    void incrementCartLine(int row);
    // True (with a toast) for a line a desk handed over, whose quantity stays 1.
    bool handedOverLine(int row);
    void decrementCartLine(int row);
    void removeCartLine(int row);
    void openQuantityCalculatorDialog(int row);

    // promotions, vouchers and points
    void onVoucherEntered();
    void onVoucherTextChanged(const QString &text);
    void onApplyVoucherClicked();

    // customers
    void refreshCustomerSummary();
    void openCustomerPickerDialog();
    // The open picker's list narrowed to its search text, the first match
    // selected; run on every change of that text.
    void refreshCustomerPickerList();

    // hold, recall and the draft
    void saveCartDraft();
    void writeCartDraftNow();
    void restoreCartDraft();
    void holdCurrentSale();
    void openRecallParkedDialog();
    void resumeParkedCart(const ParkedCart &cart, QDialog *dialog);
    // The cart as the draft and a held cart keep it: the lines, the customer
    // and the tender, with the till's own keys (tillKeys()).
    QString cartJson() const;
    // The cart in the till as a held cart under `label`.
    ParkedCart parkedCartNow(const QString &label) const;
    // Empties the till for the next customer; `audit` writes the
    // "cart_clear" event (a cart handed over is not cleared).
    void resetCart(bool audit);

    // the payment taken before its sale is stored, and who rang the cart
    void keepConfirmedPayment(const ConfirmedPayment &payment, std::vector<CheckoutApproval> approvals);
    void dropConfirmedPayment();
    void refreshPaidNote();
    // "KES 300.00 by M-Pesa (REF)".
    QString paidSummary() const;
    // "This customer has already paid …" followed by `consequence`; true
    // only when the cashier goes on.
    bool askToLeavePaidCart(const QString &consequence);
    // Something is paid, or may be, for this cart: a payment, a split's
    // confirmed share or a prompt with no final answer.
    bool cartMoneyHeld() const;
    // Asks the provider once more about an open prompt (waiting for the
    // answer): paid, it becomes the cart's payment (or its split share);
    // refused, it is forgotten; otherwise it stays open.
    void checkOpenPrompt();
    // Before the cart lets go of what is paid or may be paid for it: checks
    // an open prompt, then asks "Customer Has Already Paid" (or about the
    // open prompt) with `consequence`. True when nothing is held or the
    // cashier goes on.
    bool askToLetGoOfCart(const QString &consequence);
    // The same question without asking the provider first (it was just asked).
    bool askAboutHeldMoney(const QString &consequence);
    // The last line of a cart with a payment goes: asked first, then the
    // cart is cleared with its audit line.
    void emptyPaidCart();
    // `payment` with the goods of the cart now as those it paid for, unless
    // it already names its goods (or is none).
    ConfirmedPayment paidForTheCart(ConfirmedPayment payment) const;
    // Before line `row` is brought down to `quantity` (0: removed): true
    // when the cart keeps the goods the confirmed payment (or split share)
    // paid for, or the cashier takes them off anyway.
    bool mayTakeOffPaidGoods(int row, double quantity);
    // Before a sale is stored with the confirmed payment (or split share):
    // true when the cart holds the goods it paid for, or the cashier applies
    // it to this cart (which then becomes the goods it paid for).
    bool mayApplyPaymentToCart();
    // Writes the audit line of a payment (or open prompt) the cart lets go
    // of, `how` saying by which path; the caller then forgets it.
    void auditDroppedPayment(const QString &how, bool promptOnly = false);
    // What the draft and a held cart keep beside the lines: the payment and
    // who rang the cart.
    QJsonObject tillKeys() const;
    // Takes back what tillKeys() kept; with `keepOperator` the cart stays
    // its operator's, else it becomes the current operator's.
    void takeTillKeys(const QJsonObject &stored, bool keepOperator);
    // Who works the till now: the operator staff member, else the signed-in user.
    QString operatorKey() const;
    // A cart that starts belongs to whoever works the till; an empty one to nobody.
    void noteCartOperator();
    // Another operator took the till: the cart goes aside under its own.
    void onOperatorChanged();
    // Holds the cart under its operator's name and empties the till.
    bool holdForOperator(const QString &operatorName, QString *error);


    // payment
    void refreshPaymentMethodChips();
    void selectPaymentMethod(const QString &method);
    void onPaymentChipClicked(const QString &method);
    void onQuickCash(double amount);
    void updateChangeDisplay();

    // checkout (the tender dialogs return true when confirmed)
    void buildChangeReminder(QFrame *card, QVBoxLayout *layout);
    void buildCheckoutButtons(QFrame *card, QVBoxLayout *layout);
    bool promptCashTender(const QString &currency, bool printAfter, double *tenderedOut, double *changeOut,
                          double amountDue);
    bool promptMpesaManualPayment(const QString &currency, bool printAfter, QString *phoneOut, QString *codeOut,
                                  double amountDue);
    bool promptSplitTender(const QString &currency, bool printAfter, QJsonArray *tendersOut,
                           double *cashTenderedOut, double *changeOut, double total);
    // A code already used on an earlier sale: refused unless a manager
    // approves using it again by PIN for `amount` (the vault's one-time
    // approval then lands in *override, for the sale to carry). True when
    // the code may be used.
    bool clearMpesaCode(QWidget *parent, const QString &code, double amount, CheckoutApproval *override);
    // A manager's PIN on the spot; true when approved, with the manager's name
    // and, given `approval`, the vault's one-time approval filled in.
    bool askManagerApproval(QWidget *parent, const QString &permissionKey, const QString &what,
                            QString *approverName, CheckoutApproval *approval = nullptr);
    QString businessName() const;
    // While a restore writes the vault the till says so, and true: no sale
    // or payment begins.
    bool restoreHoldsTheTill();
    // The M-Pesa prompt for `amountToCollect`; true on a confirmed payment
    // with its reference, the phone as finally typed and whether the cashier
    // typed the code (it then passed the used-code guard).
    // `splitShare`: the prompt is for a split's M-Pesa share. A prompt left
    // with no final answer stays with the cart (openPrompt()); the next one
    // for the same purpose checks it first and goes only on the cashier's word.
    bool runMpesaPrompt(QWidget *parent, const QString &phone, double amountToCollect, const QString &description,
                        QString *reference, QString *phoneOut, bool *typedCode, bool splitShare = false);
    bool stkAvailable() const;

    QString baseCurrency() const;
    QString tenantId() const;
    FlowQuestions &questions() const;
    // After a sale was posted: submits it for its fiscal signature when the
    // profile signs such sales. A receipt to print (`printAfter`) then waits
    // for the answer so that it carries the code; true when it waits.
    bool signAfterSale(const FinancialDocument &doc, bool printAfter, bool allowDialog);
    // The sale's drawer pulse and receipt go to the print worker, in that
    // order, after the sales before; their outcome comes back as a toast
    // (PosReceiptJob.cpp). The drawer's outcome is told with the receipt's
    // when one follows.
    struct SaleDrawer;
    std::shared_ptr<SaleDrawer> openDrawerBeside(const QString &docNumber);
    void printSaleReceipt(const FinancialDocument &doc, bool allowDialog, bool drawerByReceipt,
                          const std::shared_ptr<SaleDrawer> &drawer);

    VaultDatabase *m_vault = nullptr;
    std::function<void()> m_pushNow;
    QPointer<HardwareManager> m_hardware;
    QPointer<IntegrationGateway> m_gateway;
    QPointer<FiscalDeviceManager> m_fiscal;
    FlowQuestions *m_questions = nullptr;

    std::vector<InventoryCategory> m_categories;
    std::vector<CartLine> m_cartLines;
    int m_checkoutLevel = 2; // as last applied, for the catalogue's buttons
    bool m_restoringDraft = false;
    bool m_addWarned = false; // the last add showed a warning a scan notice must not hide
    bool m_draftDirty = false;
    bool m_stale = false; // the catalogue and its lists are to be read when shown
    CatalogueArrival m_catalogueArrival;
    QString m_paymentMethod = QStringLiteral("Cash");
    Customer m_matchedCustomer;
    bool m_customerMatched = false;
    QString m_appliedVoucherCode;

    CatalogueModel *m_catalogue = nullptr;
    AddButtonDelegate *m_addDelegate = nullptr;
    QTimer *m_draftTimer = nullptr;

    QFrame *m_catalogCard = nullptr;
    QFrame *m_cartCard = nullptr;
    QLineEdit *m_searchEdit = nullptr;
    QComboBox *m_categoryCombo = nullptr;
    QTableView *m_catalogTable = nullptr;
    TableViewStack *m_catalogStack = nullptr;
    QTableWidget *m_cartTable = nullptr;
    TableViewStack *m_cartStack = nullptr;
    QScrollArea *m_detailsScroll = nullptr;
    QVBoxLayout *m_detailsLayout = nullptr;
    QLabel *m_itemCountLabel = nullptr;
    QLineEdit *m_customerNameEdit = nullptr;
    QLineEdit *m_customerPhoneEdit = nullptr;
    QPushButton *m_pickCustomerButton = nullptr;
    QFrame *m_customerPanel = nullptr;
    QLabel *m_customerSummaryLabel = nullptr;
    QCheckBox *m_redeemPointsCheck = nullptr;
    QButtonGroup *m_paymentChipGroup = nullptr;
    QGridLayout *m_paymentChipGrid = nullptr;
    QMap<QString, QPushButton *> m_paymentChips;
    QFrame *m_cashPanel = nullptr;
    QLineEdit *m_cashTenderedEdit = nullptr;
    QWidget *m_changeRow = nullptr;
    QLabel *m_changeTitleLabel = nullptr;
    QLabel *m_changeValueLabel = nullptr;
    QWidget *m_loyaltyRow = nullptr;
    QLabel *m_loyaltyValueLabel = nullptr;
    QWidget *m_promoRow = nullptr;
    QLabel *m_promoTitleLabel = nullptr;
    QLabel *m_promoValueLabel = nullptr;
    QComboBox *m_salesRepCombo = nullptr;
    QLineEdit *m_voucherEdit = nullptr;
    QPushButton *m_applyVoucherButton = nullptr;
    QPushButton *m_drawerButton = nullptr;
    QLabel *m_subtotalLabel = nullptr;
    QLabel *m_taxLabel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_holdButton = nullptr;
    QPushButton *m_recallButton = nullptr;
    QPushButton *m_walletChip = nullptr;
    QPushButton *m_splitChip = nullptr;
    QShortcut *m_holdShortcut = nullptr;
    QFrame *m_changeReminderFrame = nullptr;
    QLabel *m_changeReminderLabel = nullptr;
    QPushButton *m_returnButton = nullptr;
    QPushButton *m_stkPromptButton = nullptr;
    QPushButton *m_manualMpesaButton = nullptr;
    QPushButton *m_completeSaleButton = nullptr;
    QPushButton *m_completePrintButton = nullptr;
    QHBoxLayout *m_deskRow = nullptr;
    QMap<QString, QPushButton *> m_deskButtons; // by desk name
    DeskLauncher m_deskLauncher;
    QShortcut *m_checkoutShortcut = nullptr;
    // The approvals the checkout in progress collected for its audit lines.
    std::vector<CheckoutApproval> m_pendingOverrides;
    // The payment taken for the cart whose sale is not stored yet, and the
    // approvals it needed (a code used before).
    ConfirmedPayment m_confirmedPayment;
    std::vector<CheckoutApproval> m_confirmedApprovals;
    ConfirmedPayment m_splitLeg;
    ConfirmedPayment m_openPrompt;
    QLabel *m_paidNote = nullptr;
    // Who rang the cart in the till (operatorKey()) and their name.
    QString m_cartOperatorKey;
    QString m_cartOperatorName;
    // The customer picker while it is open.
    QPointer<QLineEdit> m_pickerSearch;
    QPointer<QTableView> m_pickerTable;
};

} // namespace solvanta
