// Checks a scanned or typed card against the open business and shows the
// verdict in green, amber or red. Writes nothing.
#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace solvanta {

class VaultDatabase;

class CredentialVerifierDialog : public QDialog {
    Q_OBJECT
public:
    explicit CredentialVerifierDialog(VaultDatabase *vault, QWidget *parent = nullptr);

    // --- for the tests ---
    QLineEdit *input() const { return m_input; }
    QFrame *resultCard() const { return m_card; }
    QLabel *headline() const { return m_headline; }
    QLabel *detail() const { return m_detail; }
    QLabel *fields() const { return m_fields; }
    QPushButton *verifyButton() const { return m_verify; }
    QPushButton *sampleButton() const { return m_sample; }

private slots:
    void runVerification();
    void loadDemoSampleFromTeam();

private:
    VaultDatabase *m_vault = nullptr;
    QLineEdit *m_input = nullptr;
    QFrame *m_card = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_detail = nullptr;
    QLabel *m_fields = nullptr;
    QPushButton *m_verify = nullptr;
    QPushButton *m_sample = nullptr;
};

} // namespace solvanta
