/*
 * Shows a modal setup dialog that gathers the acceptance of the terms, a target folder and three
 * yes/no choices, then turns them into key-value text for whoever started the program. The widgets
 * themselves hold the state: ticking the acceptance box enables the install button, and the
 * getters read the fields when asked. The mode function picks the starting folder from the
 * arguments, runs the dialog and, on acceptance, passes its text to the file writer. Nothing is
 * copied or registered here; the choices are only reported. An application object must exist
 * before the mode function runs, since it creates widgets.
 */
#include "shell/wizards/InstallerWizardDialog.h"

#include "uikit/Glyphs.h"
#include "uikit/MakerContacts.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextStream>
#include <QVBoxLayout>

namespace solvanta {

namespace {

// Both the constructor and the acceptance handler use this look, so the status line returns to
// exactly its first appearance when the box is unticked.
const QString kStatusIdle = QStringLiteral("font-size: 12px; color: #64748B; font-weight: 600;");
const QString kStatusReady = QStringLiteral("font-size: 12px; color: #059669; font-weight: 700;");

} // namespace

QString installerAgreementHtml()
{
    // The two-argument form of arg fills %1 and %2 in a single pass, so a percent sign inside the
    // first value cannot be taken for the second marker. A new literal percent sign followed by a
    // digit in this text would count as a marker too.
    return QStringLiteral(
        "<div style='font-size: 12px; color: #1E293B;'>"
        "<h3 style='color:#0F172A; margin:0 0 6px 0;'>Solvanta Desk — Terms &amp; Conditions</h3>"
        "<p>Solvanta Desk is licensed, not sold, to the business that installs it. You may install it on the "
        "computers of your business and use it to run your shop, your stock, your documents and your books. "
        "You may not resell, rent out or sublicense the software, remove its notices, or take it apart to "
        "build a competing product.</p>"
        "<p>You are responsible for the records you keep in it: prices, taxes, receipts and statutory "
        "returns follow the settings you choose. Check your tax configuration with your advisor before you "
        "issue fiscal documents. Keep regular backups; the encrypted vault protects your data against "
        "reading, not against the loss of the computer.</p>"
        "<h3 style='color:#0F172A; margin:10px 0 6px 0;'>End-User Licence Agreement (EULA)</h3>"
        "<p>The software is provided as it is. Orvane Works repairs faults it is told about in the updates "
        "it publishes, and each update is signed so that your desk installs only what Orvane Works "
        "released. To the extent the law allows, Orvane Works is not liable for lost profits, lost data or "
        "interrupted business arising from the use of the software; its total liability is limited to the "
        "licence fee you paid in the twelve months before the claim.</p>"
        "<p>Third-party services you connect (mobile money, SMS, e-mail, fiscal devices and tax authority "
        "services) are governed by their own terms. You supply and keep your own credentials for them.</p>"
        "<h3 style='color:#0F172A; margin:10px 0 6px 0;'>Data Privacy Policy</h3>"
        "<p>Your business data stays on this computer in an encrypted vault. Nothing leaves it unless you "
        "sign in to the cloud service, pair a phone, or send a message or a fiscal document yourself. The "
        "update check asks the release feed for the latest version and sends no business data. Customer "
        "details you record are yours to protect under your country's data protection law; delete what "
        "you no longer need and answer your customers' requests to see or erase their records.</p>"
        "<p style='color:#475569;'>Questions: %1 · %2</p>"
        "</div>")
        .arg(QLatin1String(maker::kLegalEmail), QLatin1String(maker::kWebsite));
}

// Builds the page from top to bottom (banner, agreement, acceptance, folder, options, buttons) and
// connects the signals last, once every member pointer they use is set. Widgets belong to their
// parents, so nothing is deleted by hand. The folder is placed in the field as given.
InstallerWizardDialog::InstallerWizardDialog(const QString &initialFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InstallerWizardDialog"));
    setWindowTitle(QStringLiteral("Solvanta Desk v%1 — Official Setup Wizard").arg(QLatin1String(maker::kProductVersion)));
    setWindowIcon(QIcon(QStringLiteral(":/icons/solvanta-256.png")));
    setMinimumSize(780, 620);
    resize(820, 650);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QFrame(this);
    // QLabel derives from QFrame, so this rule also reaches the labels inside the banner. That is
    // why each of them sets its own background and turns its border off; without that, every label
    // would repeat the gradient and the green line.
    header->setStyleSheet(QStringLiteral(
        "QFrame { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #0B1B36, stop:0.65 #152C52, stop:1 "
        "#065F46); border-bottom: 3px solid #10B981; }"));
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(26, 20, 26, 20);
    headerLayout->setSpacing(18);
    auto *logo = new QLabel(header);
    logo->setFixedSize(72, 72);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("background: #FFFFFF; border-radius: 16px; border: none; padding: 4px;"));
    // The label is 72 pixels wide with 4 of padding on each side, which leaves 64, so a picture of
    // at most 62 fits without being cropped.
    logo->setPixmap(QPixmap(QStringLiteral(":/icons/solvanta-256.png"))
                        .scaled(62, 62, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    headerLayout->addWidget(logo);
    // Created without a parent; the header's layout takes ownership when this one is added to it
    // below.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *name = new QLabel(QStringLiteral("Solvanta Desk  v%1").arg(QLatin1String(maker::kProductVersion)), header);
    name->setStyleSheet(QStringLiteral(
        "color: #FFFFFF; font-size: 22px; font-weight: 800; background: transparent; border: none;"));
    auto *tagline = new QLabel(QStringLiteral("Enterprise Point of Sale, Barcode Inventory, Customer Loyalty & "
                                              "Double-Entry Accounting Suite"),
                               header);
    tagline->setStyleSheet(QStringLiteral(
        "color: #D1FAE5; font-size: 12.5px; font-weight: 600; background: transparent; border: none;"));
    auto *publisher = new QLabel(QStringLiteral("Published by %1 · %2")
                                     .arg(QLatin1String(maker::kName), QLatin1String(maker::kWebDomain)),
                                 header);
    publisher->setStyleSheet(
        QStringLiteral("color: #94A3B8; font-size: 11.5px; background: transparent; border: none;"));
    texts->addWidget(name);
    texts->addWidget(tagline);
    texts->addWidget(publisher);
    headerLayout->addLayout(texts, 1);
    root->addWidget(header);

    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(26, 18, 26, 18);
    layout->setSpacing(12);
    auto *step1 = new QLabel(QStringLiteral("1. Review Terms & Conditions, EULA & Data Privacy Policy (Required)"), body);
    step1->setStyleSheet(QStringLiteral("font-size: 13.5px; font-weight: 800; color: #0F172A;"));
    layout->addWidget(step1);
    m_agreement = new QTextBrowser(body);
    m_agreement->setOpenExternalLinks(true);
    m_agreement->setStyleSheet(QStringLiteral(
        "QTextBrowser { background: #FFFFFF; border: 1.5px solid #CBD5E1; border-radius: 10px; padding: 8px; }"));
    m_agreement->setHtml(installerAgreementHtml());
    // The stretch of 1 gives the agreement the extra height when the window grows, while the other
    // rows keep their natural size.
    layout->addWidget(m_agreement, 1);

    auto *acceptFrame = new QFrame(body);
    acceptFrame->setStyleSheet(
        QStringLiteral("QFrame { background: #F0FDF4; border: 1.5px solid #86EFAC; border-radius: 10px; }"));
    auto *acceptLayout = new QHBoxLayout(acceptFrame);
    acceptLayout->setContentsMargins(14, 10, 14, 10);
    // A check box reads a single ampersand as a shortcut marker, so it is doubled to show one. The
    // plain labels on this page have no buddy widget and show a single one as written.
    m_accept = new QCheckBox(
        QStringLiteral("  I have read and agree to the Solvanta Desk Terms && Conditions, EULA, and Privacy Policy"),
        acceptFrame);
    m_accept->setObjectName(QStringLiteral("AcceptTermsBox"));
    m_accept->setStyleSheet(QStringLiteral(
        "QCheckBox { font-size: 13px; font-weight: 800; color: #065F46; background: transparent; border: none; "
        "}QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid #059669; border-radius: 4px; "
        "background: #FFFFFF; }QCheckBox::indicator:checked { background: #059669; border: 2px solid #047857; }"));
    m_accept->setCursor(Qt::PointingHandCursor);
    acceptLayout->addWidget(m_accept);
    layout->addWidget(acceptFrame);

    auto *step2 = new QLabel(QStringLiteral("2. Installation Folder & Desktop Integration"), body);
    step2->setStyleSheet(QStringLiteral("font-size: 13.5px; font-weight: 800; color: #0F172A; margin-top: 2px;"));
    layout->addWidget(step2);
    auto *folderRow = new QHBoxLayout;
    folderRow->setSpacing(8);
    m_folder = new QLineEdit(initialFolder, body);
    m_folder->setObjectName(QStringLiteral("InstallFolderField"));
    m_folder->setMinimumHeight(36);
    folderRow->addWidget(m_folder, 1);
    auto *browse = new QPushButton(QStringLiteral("  Browse..."), body);
    browse->setIcon(glyphIcon(0xF07C, QColor(QStringLiteral("#4F46E5")), 13));
    browse->setMinimumHeight(36);
    browse->setCursor(Qt::PointingHandCursor);
    // Push buttons in a dialog are auto-default unless told otherwise. With this off here and on
    // Cancel, pressing Enter in the folder field cannot open the chooser or close the wizard; the
    // install button is left as the one Enter can trigger, and only while it is enabled.
    browse->setAutoDefault(false);
    folderRow->addWidget(browse);
    layout->addLayout(folderRow);

    auto *options = new QHBoxLayout;
    options->setSpacing(18);
    m_shortcut = new QCheckBox(QStringLiteral("Create Desktop && Menu Shortcuts"), body);
    m_fileType = new QCheckBox(QStringLiteral("Register .bkp Backup File Icon"), body);
    m_launch = new QCheckBox(QStringLiteral("Launch Solvanta Desk after install"), body);
    // All three choices start ticked, so a person who changes nothing gets a 1 on each of their
    // lines in the result.
    for (QCheckBox *box : {m_shortcut, m_fileType, m_launch}) {
        box->setChecked(true);
        options->addWidget(box);
    }
    options->addStretch(1);
    layout->addLayout(options);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 6, 0, 0);
    // The acceptance box starts unticked and emits nothing until it changes, so this text, its
    // style and the disabled install button are set by hand. They must match what the handler sets
    // for the unticked state.
    m_status = new QLabel(QStringLiteral("Check the Terms & Conditions box above to enable installation."), body);
    m_status->setObjectName(QStringLiteral("InstallerStatus"));
    m_status->setStyleSheet(kStatusIdle);
    bottom->addWidget(m_status);
    bottom->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), body);
    cancel->setMinimumSize(105, 40);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setAutoDefault(false);
    bottom->addWidget(cancel);
    m_install = new QPushButton(QStringLiteral("  Install Solvanta Desk"), body);
    m_install->setObjectName(QStringLiteral("PrimaryBtn"));
    m_install->setIcon(glyphIcon(0xF058, Qt::white, 14));
    m_install->setMinimumSize(220, 42);
    m_install->setEnabled(false);
    m_install->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(m_install);
    layout->addLayout(bottom);
    root->addWidget(body, 1);

    connect(browse, &QPushButton::clicked, this, [this]() {
        const QString chosen = chooseFolder(this, QStringLiteral("Choose Installation Folder"),
                                            m_folder->text(), QStringLiteral("install"));
        // An empty answer leaves the folder already in the field untouched.
        if (!chosen.isEmpty()) m_folder->setText(chosen);
    });
    // The toggled signal also fires when code changes the box, so ticking it through its accessor
    // enables installation just as a click does.
    connect(m_accept, &QCheckBox::toggled, this, &InstallerWizardDialog::onAcceptanceToggled);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_install, &QPushButton::clicked, this, &QDialog::accept);
}

// The one place that changes the install button after construction. It works both ways: unticking
// the box disables the button again and brings back the first hint.
void InstallerWizardDialog::onAcceptanceToggled(bool checked)
{
    m_install->setEnabled(checked);
    m_status->setText(checked ? QStringLiteral("✓ Terms & Conditions accepted — ready to install.")
                              : QStringLiteral("Check the Terms & Conditions box above to enable installation."));
    m_status->setStyleSheet(checked ? kStatusReady : kStatusIdle);
}

QString InstallerWizardDialog::installDirectory() const
{
    // Trimmed on every read, so "  /opt/desk " in the field is reported as "/opt/desk" while the
    // field keeps what was typed.
    return m_folder->text().trimmed();
}

bool InstallerWizardDialog::createDesktopShortcut() const
{
    return m_shortcut->isChecked();
}

bool InstallerWizardDialog::registerFileAssociation() const
{
    return m_fileType->isChecked();
}

bool InstallerWizardDialog::launchAfterInstall() const
{
    return m_launch->isChecked();
}

// Reads the widgets afresh at each call. With /opt/desk as the folder and only the launch box
// unticked, the lines are INSTALL_DIR=/opt/desk, DESKTOP_SHORTCUT=1, FILE_ASSOC=1 and
// LAUNCH_AFTER=0. The reader depends on these key names, so treat them as a format.
QString InstallerWizardDialog::resultText() const
{
    return QStringLiteral("INSTALL_DIR=%1\nDESKTOP_SHORTCUT=%2\nFILE_ASSOC=%3\nLAUNCH_AFTER=%4\n")
        .arg(installDirectory())
        .arg(createDesktopShortcut() ? 1 : 0)
        .arg(registerFileAssociation() ? 1 : 0)
        .arg(launchAfterInstall() ? 1 : 0);
}

bool writeInstallerResultFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    const QByteArray bytes = text.toUtf8();
    // Compares byte counts, not characters, because UTF-8 can be longer than the string: "é" is
    // one character but two bytes. A short or failed write therefore also gives false. The file
    // closes when it goes out of scope.
    return file.write(bytes) == bytes.size();
}

int runInstallerWizardMode(const QStringList &arguments)
{
    QApplication::setQuitOnLastWindowClosed(true);
    applyTheme(qobject_cast<QApplication *>(QCoreApplication::instance()), false);
    // Asking a list for a missing index yields an empty string, so too few arguments lead to the
    // default folder instead of a failed access. With /home/shop as the home folder, that is
    // /home/shop/.local/lib/solvanta-desk.
    const QString given = arguments.value(2).trimmed();
    const QString folder =
        given.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/lib/solvanta-desk") : given;
    // Index 3 exists only from four entries on. The count is checked apart from the value, so
    // leaving the argument out means no write is attempted.
    const bool hasResultFile = arguments.size() > 3;
    const QString resultFile = arguments.value(3);
    InstallerWizardDialog wizard(folder);
    // Cancel, Escape and closing the window all end in a rejected dialog and return 1. Acceptance
    // only hides the wizard; it lives on the stack until this function returns, so its fields can
    // still be read below.
    if (wizard.exec() != QDialog::Accepted) return 1;
    if (hasResultFile) writeInstallerResultFile(resultFile, wizard.resultText());
    return 0;
}

} // namespace solvanta
