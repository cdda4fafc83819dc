// The setup wizard the Linux installer runs before it copies anything: the
// agreement to accept, the installation folder and three desktop-integration
// choices, handed back in a small key-value result file.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;

namespace solvanta {

// The terms, licence and privacy summary shown in the wizard.
QString installerAgreementHtml();

class InstallerWizardDialog : public QDialog {
    Q_OBJECT
public:
    InstallerWizardDialog(const QString &initialFolder, QWidget *parent = nullptr);

    QString installDirectory() const;
    bool createDesktopShortcut() const;
    bool registerFileAssociation() const;
    bool launchAfterInstall() const;

    // The result file's four lines for the current choices.
    QString resultText() const;

    QCheckBox *acceptanceBox() const { return m_accept; }
    QCheckBox *shortcutBox() const { return m_shortcut; }
    QCheckBox *fileTypeBox() const { return m_fileType; }
    QCheckBox *launchBox() const { return m_launch; }
    QPushButton *installButton() const { return m_install; }
    QLineEdit *folderField() const { return m_folder; }
    QLabel *statusLabel() const { return m_status; }

private:
    void onAcceptanceToggled(bool checked);

    QLineEdit *m_folder = nullptr;
    QTextBrowser *m_agreement = nullptr;
    QCheckBox *m_accept = nullptr;
    QCheckBox *m_shortcut = nullptr;
    QCheckBox *m_fileType = nullptr;
    QCheckBox *m_launch = nullptr;
    QPushButton *m_install = nullptr;
    QLabel *m_status = nullptr;
};

// The installer mode: the folder (argument 2, trimmed, when not blank, else
// ~/.local/lib/solvanta-desk) and the result file (argument 3, when given).
// Runs the wizard; accepted: writes the result file (when given and it opens)
// and returns 0; cancelled: writes nothing and returns 1.
int runInstallerWizardMode(const QStringList &arguments);

// Writes the result file, replacing what was there; false when it does not open.
bool writeInstallerResultFile(const QString &path, const QString &text);

} // namespace solvanta
