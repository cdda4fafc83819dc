#include "pages/staff/CredentialVerifierDialog.h"

#include "data/VaultDatabase.h"
#include "services/cards/CredentialSeal.h"
#include "uikit/Glyphs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

namespace {

struct VerdictLook {
    const char *colour;
    const char *background;
    int glyph;
};

VerdictLook lookOf(int verdict)
{
    switch (verdict) {
    case Verified: return {"#10B981", "rgba(16, 185, 129, 0.10)", 0xF058};
    case Superseded:
    case Expired: return {"#F59E0B", "rgba(245, 158, 11, 0.12)", 0xF06A};
    default: return {"#EF4444", "rgba(239, 68, 68, 0.10)", 0xF071};
    }
}

QString credentialTypeText(const CredentialVerification &r)
{
    if (r.kindCode == QLatin1String("expo")) return QStringLiteral("Expo Pass (") + r.accessTier + QLatin1Char(')');
    if (r.kindCode == QLatin1String("biz")) return QStringLiteral("Executive Business Card");
    return QStringLiteral("Staff Job ID Card");
}

} // namespace

CredentialVerifierDialog::CredentialVerifierDialog(VaultDatabase *vault, QWidget *parent)
    : QDialog(parent), m_vault(vault)
{
    setWindowTitle(QStringLiteral("Verify Staff ID, Expo Pass or Business Card"));
    setMinimumSize(640, 460);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(26, 22, 26, 22);
    outer->setSpacing(14);

    auto *header = new QHBoxLayout;
    header->addWidget(createIconBadge(0xF029, QStringLiteral("#10B981"), 44, this));
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Credential Authenticity Verifier"), this);
    title->setObjectName(QStringLiteral("PageTitle"));
    auto *subtitle = new QLabel(QStringLiteral("Scan any card QR with a USB/Bluetooth barcode scanner, paste a QR link, "
                                               "or enter a SDN-... Card Serial"),
                                this);
    subtitle->setObjectName(QStringLiteral("Muted"));
    subtitle->setWordWrap(true);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    outer->addLayout(header);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(8);
    m_input = new QLineEdit(this);
    m_input->setMinimumHeight(42);
    m_input->setPlaceholderText(QStringLiteral("Scan QR code here or paste https://%1%2?d=...&s=...")
                                    .arg(credentialVerifyHost(), credentialVerifyPath()));
    addLineEditGlyph(m_input, 0xF029, QColor(QStringLiteral("#10B981")));
    m_verify = new QPushButton(glyphIcon(0xF3ED, Qt::white, 14), QStringLiteral("  Verify Now"), this);
    m_verify->setObjectName(QStringLiteral("PrimaryBtn"));
    m_verify->setMinimumHeight(42);
    m_verify->setCursor(Qt::PointingHandCursor);
    m_sample = new QPushButton(QStringLiteral("  Load Sample"), this);
    m_sample->setMinimumHeight(42);
    m_sample->setCursor(Qt::PointingHandCursor);
    inputRow->addWidget(m_input, 1);
    inputRow->addWidget(m_verify);
    inputRow->addWidget(m_sample);
    outer->addLayout(inputRow);

    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("Card"));
    auto *cardLayout = new QVBoxLayout(m_card);
    cardLayout->setContentsMargins(22, 18, 22, 18);
    cardLayout->setSpacing(10);
    auto *verdictRow = new QHBoxLayout;
    m_icon = new QLabel(m_card);
    m_icon->setFixedSize(32, 32);
    m_icon->setAlignment(Qt::AlignCenter);
    m_icon->setStyleSheet(QStringLiteral("QLabel { background: transparent; border: none; }"));
    m_icon->setPixmap(glyphPixmap(0xF05A, QColor(QStringLiteral("#1D4ED8")), 26, 2.0));
    auto *texts = new QVBoxLayout;
    m_headline = new QLabel(QStringLiteral("Ready to Scan Credential"), m_card);
    m_headline->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 800; background: transparent;"));
    m_detail = new QLabel(QStringLiteral("Every official card carries a 192-bit OpenSSL HMAC-SHA256 cryptographic "
                                         "signature. Altering a single letter triggers a forgery alert."),
                          m_card);
    m_detail->setWordWrap(true);
    m_detail->setObjectName(QStringLiteral("Muted"));
    texts->addWidget(m_headline);
    texts->addWidget(m_detail);
    verdictRow->addWidget(m_icon, 0, Qt::AlignTop);
    verdictRow->addLayout(texts, 1);
    cardLayout->addLayout(verdictRow);
    m_fields = new QLabel(m_card);
    m_fields->setWordWrap(true);
    m_fields->setTextFormat(Qt::RichText);
    m_fields->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fields->setStyleSheet(QStringLiteral("font-size: 13px; padding-top: 6px; background: transparent;"));
    cardLayout->addWidget(m_fields);
    cardLayout->addStretch();
    outer->addWidget(m_card, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setCursor(Qt::PointingHandCursor);
    bottom->addWidget(close);
    outer->addLayout(bottom);

    connect(m_input, &QLineEdit::returnPressed, this, &CredentialVerifierDialog::runVerification);
    connect(m_verify, &QPushButton::clicked, this, &CredentialVerifierDialog::runVerification);
    connect(m_sample, &QPushButton::clicked, this, &CredentialVerifierDialog::loadDemoSampleFromTeam);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A scanner's key burst lands in the input at once.
    m_input->setFocus();
    m_verify->setAutoDefault(false);
    m_sample->setAutoDefault(false);
    close->setAutoDefault(false);
}

void CredentialVerifierDialog::runVerification()
{
    const CredentialVerification r = verifyCredential(m_input->text(), m_vault);
    const VerdictLook look = lookOf(r.verdict);
    const QString colour = QString::fromLatin1(look.colour);
    m_card->setStyleSheet(QStringLiteral("QFrame#Card { background-color: %1; border: 1.5px solid %2; border-radius: 16px; }")
                              .arg(QString::fromLatin1(look.background), colour));
    m_icon->setPixmap(glyphPixmap(look.glyph, QColor(colour), 26, 2.0));
    m_headline->setText(r.headline);
    m_headline->setStyleSheet(
        QStringLiteral("font-size: 17px; font-weight: 900; color: %1; background: transparent;").arg(colour));
    m_detail->setText(r.detail);
    if (r.holderName.isEmpty()) {
        m_fields->clear();
        return;
    }
    const auto e = [](const QString &s) { return s.toHtmlEscaped(); };
    const QString seal = r.fingerprint.isEmpty() ? QStringLiteral("Local Match") : e(r.fingerprint);
    const QString crossCheck = r.checkedAgainstVault ? QStringLiteral("Verified against local workspace database")
                                                     : QStringLiteral("Cryptographic signature verified");
    m_fields->setText(
        QStringLiteral("<b>Holder:</b> %1 &nbsp;&middot;&nbsp; <b>Staff ID:</b> %2<br/><b>Role / Title:</b> %3 "
                       "&nbsp;&middot;&nbsp; <b>Department:</b> %4<br/><b>Organization:</b> %5 &nbsp;&middot;&nbsp; "
                       "<b>Credential Type:</b> %6<br/><b>Serial &amp; Revision:</b> %7 (v%8) &nbsp;&middot;&nbsp; "
                       "<b>Valid:</b> %9 &rarr; %10<br/><b>Security Seal:</b> <code>%11</code> &nbsp;&middot;&nbsp; "
                       "<b>Local Vault Cross-Check:</b> %12")
            .arg(e(r.holderName), e(r.employeeId), e(r.title), e(r.department), e(r.businessName),
                 e(credentialTypeText(r)), e(r.cardSerial), QString::number(r.cardVersion), e(r.issuedOn))
            .arg(e(r.expiresOn), seal, crossCheck));
}

void CredentialVerifierDialog::loadDemoSampleFromTeam()
{
    const std::vector<StaffMember> staff = m_vault->listStaffMembers(m_vault->currentTenantId());
    StaffMember sample;
    if (!staff.empty()) {
        sample = staff.front();
    } else {
        sample.name = QStringLiteral("Sample Team Member");
        sample.employee_id = QStringLiteral("EMP-0001");
        sample.position = QStringLiteral("Managing Director");
        sample.department = QStringLiteral("Management & Executive");
    }
    m_input->setText(credentialVerifyUrl(m_vault, sample, m_vault->loadTenantProfile(),
                                         openingCredentialOptions(StaffIdCard)));
    runVerification();
}

} // namespace solvanta
