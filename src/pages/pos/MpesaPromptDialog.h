// The modal dialog that collects one M-Pesa payment: it sends the PIN prompt
// to the customer's phone through the gateway, checks every few seconds
// whether the money arrived, and, where the shop takes typed codes, accepts
// the code from the customer's confirmation SMS.
//
// It is accepted only on a confirmed payment. A typed code is a claim, not a
// confirmation: it is accepted only after the caller's used-code guard has
// cleared it, and the caller can tell the two apart (confirmation()).
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace solvanta {

class FlowQuestions;
class IntegrationGateway;
class VaultDatabase;
struct MpesaChargeResult;

class MpesaPromptDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 3000;
    static constexpr int kMaxTimedChecks = 40;
    static constexpr int kAcceptDelayMs = 450;

    enum class Confirmation {
        None,
        Gateway,   // the provider reported the payment paid
        TypedCode, // the cashier typed a code from the customer's SMS
    };

    // Clears a typed code before the dialog accepts it (the checkout's
    // used-code guard); false keeps the dialog open.
    using CodeGuard = std::function<bool(QWidget *dialog, const QString &code)>;

    MpesaPromptDialog(VaultDatabase *vault, IntegrationGateway *gateway, const QString &currency,
                      const QString &customerPhone, const QString &customerEmail, double amount,
                      const QString &description, QWidget *parent = nullptr);
    ~MpesaPromptDialog() override;

    // Offers "Enter M-Pesa Code Manually" when the shop's manual M-Pesa
    // tender is on; every typed code passes `guard` first.
    void allowManualCode(CodeGuard guard);
    // Where the code question goes (the real input dialog unless set).
    void setQuestions(FlowQuestions *questions) { m_questions = questions; }
    // The time between timed checks; tests shorten it.
    void setPollInterval(int milliseconds);

    QString customerPhone() const;
    QString confirmedReference() const { return m_confirmedReference; }
    Confirmation confirmation() const { return m_confirmation; }
    // The reference of the last prompt the provider took (or the last attempt
    // whose answer never came); empty before.
    QString reference() const { return m_reference; }
    int pollCount() const { return m_pollCount; }
    // A prompt went out that may still be paid: it got no answer, or a
    // reference and no final answer.
    bool promptMayBePaid() const { return !m_settled && !m_openPromptPhone.isEmpty(); }
    // The phone (international form) that prompt went to.
    QString openPromptPhone() const { return m_openPromptPhone; }

private slots:
    void sendPromptNow();
    void pollVerificationNow();
    void recordManualCode();

private:
    void checkNow(bool timed);
    // After a prompt that got no answer: "No answer yet", the check first.
    void showUnanswered(const MpesaChargeResult &result, const QString &phone);
    // True when a new prompt may go: at once, unless the last prompt to this
    // phone may still be paid (it got no answer, or a reference and no final
    // answer) and the cashier does not confirm the phone shows no payment.
    bool confirmAnotherPrompt();
    void setStatus(const QString &text, const QString &color, const QString &size = QStringLiteral("13.5px"));
    bool manualTenderOn() const;
    // Grows the window when a longer text or another button needs the room.
    void fitContents();

    VaultDatabase *m_vault = nullptr;
    IntegrationGateway *m_gateway = nullptr;
    double m_amount = 0;
    QString m_currency;
    QString m_customerEmail;
    QString m_description;
    QString m_reference;
    QString m_confirmedReference;
    // The phone (normalised) of the last prompt that may still be paid, until
    // a check refuses it or a new prompt goes; and whether the provider took
    // that prompt (it then has a reference to check) or never answered.
    QString m_openPromptPhone;
    bool m_openPromptTaken = false;
    Confirmation m_confirmation = Confirmation::None;
    int m_pollCount = 0;
    bool m_settled = false;
    CodeGuard m_codeGuard;
    FlowQuestions *m_questions = nullptr;

    QLineEdit *m_phone = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_manual = nullptr;
    QTimer *m_pollTimer = nullptr;
};

} // namespace solvanta
