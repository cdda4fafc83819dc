#include "pages/staff/ShiftCheckInDialog.h"

#include "data/VaultDatabase.h"
#include "pages/staff/StaffFormat.h"
#include "records/StaffActivity.h"
#include "records/StaffBoard.h"
#include "records/StaffRecords.h"
#include "records/access/Permissions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace solvanta {

using namespace staff_format;

namespace {

constexpr int kStaffId = Qt::UserRole;
constexpr int kDisplayName = Qt::UserRole + 1;
constexpr int kNeedsPin = Qt::UserRole + 2;

QLabel *boldLabel(const QString &text, const QString &style, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(style);
    return l;
}

} // namespace

QString ShiftCheckInDialog::timeOnShift(const QString &checkIn, const QDateTime &now)
{
    QDateTime start = QDateTime::fromString(checkIn.size() < 20 ? checkIn : checkIn.left(19),
                                            QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!start.isValid()) start = QDateTime::fromString(checkIn, Qt::ISODateWithMs);
    if (!start.isValid()) start = QDateTime::fromString(checkIn, Qt::ISODate);
    qint64 minutes = 0;
    if (start.isValid()) {
        const qint64 seconds = start.secsTo(now);
        if (seconds >= 60) minutes = seconds / 60;
    }
    return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
}

ShiftCheckInDialog::ShiftCheckInDialog(VaultDatabase *vault, std::function<void()> pushNow, bool required,
                                       QWidget *parent)
    : QDialog(parent), m_vault(vault), m_pushNow(std::move(pushNow)), m_required(required)
{
    setModal(true);
    setMinimumWidth(480);
    AttendanceRecord shift;
    shift.status = QStringLiteral("present");
    shift.approval_status = QStringLiteral("approved");
    if (m_vault && m_vault->findActiveShift(&shift)) {
        m_shiftActive = true;
        m_activeShiftId = shift.id;
    }
    setWindowTitle(m_shiftActive ? QStringLiteral("Active Shift & Clock-Out")
                                 : QStringLiteral("Start-of-Day Staff Check-In"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(26, 24, 26, 22);
    outer->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(createIconBadge(m_shiftActive ? 0xF4FC : 0xF274,
                                      m_shiftActive ? QStringLiteral("#10B981") : QStringLiteral("#4F46E5"), 46, this));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(boldLabel(m_shiftActive ? QStringLiteral("Shift Currently Active")
                                              : QStringLiteral("Good Day — Start Your Shift"),
                                QStringLiteral("font-size: 18px; font-weight: 800;"), this));
    auto *muted = new QLabel(m_shiftActive ? QStringLiteral("Your shift attendance and register activity are synced "
                                                            "live with business monitoring.")
                                           : QStringLiteral("Please check in to record your start-of-day attendance "
                                                            "before ringing up sales."),
                             this);
    muted->setObjectName(QStringLiteral("Muted"));
    muted->setWordWrap(true);
    titles->addWidget(muted);
    header->addLayout(titles, 1);
    outer->addLayout(header);
    m_currency = m_vault ? currencyOr(m_vault->loadTenantProfile().base_currency) : QStringLiteral("KES");
    if (m_shiftActive) {
        // Three buttons side by side need the room.
        setMinimumWidth(620);
        buildClockOutFace(outer, shift.staff_name, shift.check_in);
    }
    else
        buildCheckInFace(outer);
}

void ShiftCheckInDialog::buildCheckInFace(QLayout *layout)
{
    auto *outer = static_cast<QVBoxLayout *>(layout);
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("SubtlePanel"));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(14, 10, 14, 10);
    stripRow->addWidget(createInlineGlyphIcon(0xF017, QStringLiteral("#1D4ED8"), 14, strip));
    const QString business = m_vault ? m_vault->loadTenantProfile().name : QString();
    const QDateTime now = m_vault ? m_vault->clock().currentUtc().toLocalTime() : QDateTime::currentDateTime();
    stripRow->addWidget(boldLabel(QStringLiteral("Check-In Time: %1  ·  %2")
                                      .arg(QLocale(QLocale::English).toString(now, QStringLiteral("ddd dd MMM yyyy, HH:mm")),
                                           business),
                                  QStringLiteral("font-size: 12.5px; font-weight: 700; background: transparent;"), strip),
                        1);
    outer->addWidget(strip);

    auto *form = new QFormLayout;
    form->setSpacing(12);
    const QString tenant = m_vault ? m_vault->currentTenantId() : QString();
    const std::vector<StaffMember> staff = m_vault ? m_vault->listStaffMembers(tenant) : std::vector<StaffMember>{};
    const UserProfile user = m_vault ? m_vault->loadUserProfile() : UserProfile{};
    const QString operatorId = m_vault ? m_vault->activeOperatorStaffId() : QString();
    const bool owner = m_vault && m_vault->isOwnerOrAdminUser();
    if (!owner || !operatorId.isEmpty()) {
        QString staffId = operatorId;
        QString name = m_vault ? m_vault->currentOperatorName() : QString();
        if (staffId.isEmpty() && user.id.startsWith(QLatin1String("staff:"))) staffId = user.id.mid(6);
        if (staffId.isEmpty()) {
            for (const StaffMember &m : staff) {
                const bool byMail = !user.email.isEmpty() && m.email.compare(user.email, Qt::CaseInsensitive) == 0;
                const bool byName = !user.name.trimmed().isEmpty() &&
                                    m.name.compare(user.name.trimmed(), Qt::CaseInsensitive) == 0;
                if (byMail || byName) {
                    staffId = m.id;
                    name = m.name;
                    break;
                }
            }
        }
        m_operatorBox = new QComboBox(this);
        m_operatorBox->addItem(QStringLiteral("%1 — %2").arg(name, m_vault ? m_vault->currentRoleLabel() : QString()));
        m_operatorBox->setItemData(0, staffId, kStaffId);
        m_operatorBox->setItemData(0, name, kDisplayName);
        m_operatorBox->setItemData(0, false, kNeedsPin);
        m_operatorBox->setEnabled(false);
        form->addRow(QStringLiteral("Signed-In Operator:"), m_operatorBox);
    } else if (staff.empty()) {
        m_nameField = new QLineEdit(user.name.trimmed().isEmpty() ? QStringLiteral("Store Administrator") : user.name,
                                    this);
        m_nameField->setPlaceholderText(QStringLiteral("Enter your full name"));
        form->addRow(QStringLiteral("Your Name:"), m_nameField);
    } else {
        m_operatorBox = new QComboBox(this);
        const QString ownerName = user.name.trimmed().isEmpty() ? QStringLiteral("Business Owner") : user.name.trimmed();
        m_operatorBox->addItem(ownerName + QStringLiteral(" — Owner / Administrator"));
        m_operatorBox->setItemData(0, QString(), kStaffId);
        m_operatorBox->setItemData(0, ownerName, kDisplayName);
        m_operatorBox->setItemData(0, false, kNeedsPin);
        for (const StaffMember &m : staff) {
            if (m.status.compare(QLatin1String("active"), Qt::CaseInsensitive) != 0 || m.card_revoked) continue;
            const QString role = m.role_name.isEmpty() ? m.position : m.role_name;
            const QString text = m.employee_id.isEmpty() ? QStringLiteral("%1 — %2").arg(m.name, role)
                                                         : QStringLiteral("%1 (%2) — %3").arg(m.name, m.employee_id, role);
            m_operatorBox->addItem(text);
            const int i = m_operatorBox->count() - 1;
            m_operatorBox->setItemData(i, m.id, kStaffId);
            m_operatorBox->setItemData(i, m.name, kDisplayName);
            m_operatorBox->setItemData(i, !m.login_pin_hash.trimmed().isEmpty(), kNeedsPin);
        }
        form->addRow(QStringLiteral("Who Is On Shift:"), m_operatorBox);
        m_pinRow = new QWidget(this);
        auto *pinLayout = new QHBoxLayout(m_pinRow);
        pinLayout->setContentsMargins(0, 0, 0, 0);
        m_pinField = new QLineEdit(m_pinRow);
        m_pinField->setEchoMode(QLineEdit::Password);
        m_pinField->setPlaceholderText(QStringLiteral("Enter staff member's Login PIN to activate their role"));
        addLineEditGlyph(m_pinField, 0xF023, QColor(QStringLiteral("#64748B")));
        pinLayout->addWidget(m_pinField);
        m_pinLabel = new QLabel(QStringLiteral("Staff PIN:"), this);
        form->addRow(m_pinLabel, m_pinRow);
        m_pinRow->hide();
        m_pinLabel->hide();
        connect(m_operatorBox, &QComboBox::currentIndexChanged, this, [this](int index) {
            const bool needsPin = m_operatorBox->itemData(index, kNeedsPin).toBool();
            m_pinRow->setVisible(needsPin);
            m_pinLabel->setVisible(needsPin);
            m_pinField->clear();
        });
    }
    m_floatBox = new QDoubleSpinBox(this);
    m_floatBox->setRange(0, 99999999);
    m_floatBox->setDecimals(2);
    m_floatBox->setPrefix(m_currency + QLatin1Char(' '));
    m_floatBox->setValue(m_vault ? m_vault->openingFloat() : 0);
    form->addRow(QStringLiteral("Opening Cash Float:"), m_floatBox);
    outer->addLayout(form);

    auto *buttons = new QHBoxLayout;
    auto *leave = new QPushButton(m_required ? QStringLiteral("Sign Out") : QStringLiteral("Not Now"), this);
    leave->setCursor(Qt::PointingHandCursor);
    if (m_required) {
        connect(leave, &QPushButton::clicked, this, [this] {
            m_closeAllowed = true;
            m_signOutRequested = true;
            QDialog::reject();
        });
    } else {
        connect(leave, &QPushButton::clicked, this, &ShiftCheckInDialog::reject);
    }
    buttons->addWidget(leave);
    buttons->addStretch();
    auto *clockIn = new QPushButton(QStringLiteral("  Clock In && Start Day"), this);
    clockIn->setObjectName(QStringLiteral("AccentBtn"));
    clockIn->setMinimumHeight(40);
    clockIn->setIcon(glyphIcon(0xF2F6, Qt::white, 14));
    clockIn->setCursor(Qt::PointingHandCursor);
    clockIn->setDefault(true);
    connect(clockIn, &QPushButton::clicked, this, &ShiftCheckInDialog::onClockInClicked);
    buttons->addWidget(clockIn);
    outer->addLayout(buttons);
}

void ShiftCheckInDialog::buildClockOutFace(QLayout *layout, const QString &staffName, const QString &checkIn)
{
    auto *outer = static_cast<QVBoxLayout *>(layout);
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SubtlePanel"));
    auto *form = new QFormLayout(panel);
    form->setContentsMargins(16, 14, 16, 14);
    form->setSpacing(8);
    form->addRow(QStringLiteral("Checked-In Staff:"),
                 boldLabel(staffName, QStringLiteral("font-weight: 800; font-size: 13.5px;"), panel));
    form->addRow(QStringLiteral("Clocked In At:"), new QLabel(checkIn, panel));
    m_timeLabel = new QLabel(timeOnShift(checkIn, m_vault->clock().currentUtc()), panel);
    form->addRow(QStringLiteral("Time on Shift:"), m_timeLabel);
    // One aggregate over the documents' date index from the check-in on.
    const ShiftSalesTally sales = m_vault->shiftSalesSince(m_vault->currentTenantId(), checkIn);
    m_salesLabel = boldLabel(QStringLiteral("%1 %2 (%3 sales)").arg(m_currency, number(sales.total)).arg(sales.count),
                             QStringLiteral("font-weight: 800; color: #10B981;"), panel);
    form->addRow(QStringLiteral("Shift Register Sales:"), m_salesLabel);
    outer->addWidget(panel);

    auto *buttons = new QHBoxLayout;
    const PermissionMap map = m_vault->currentPermissions();
    // The shift report belongs to the reports page: offered only when that
    // page exists in this program.
    if (permissionLevel(map, QStringLiteral("reports")) >= ViewOnly &&
        permissionLevel(map, QStringLiteral("reports.register_xyz")) >= ViewOnly) {
        auto *report = new QPushButton(QStringLiteral("  View Shift Y-Report"), this);
        report->setIcon(glyphIcon(0xF56C, QColor(QStringLiteral("#4F46E5")), 14));
        report->setCursor(Qt::PointingHandCursor);
        connect(report, &QPushButton::clicked, this, [this] {
            m_yReportShiftId = m_activeShiftId;
            m_closeAllowed = true;
            accept();
        });
        buttons->addWidget(report);
    }
    buttons->addStretch();
    auto *keep = new QPushButton(QStringLiteral("Continue Shift"), this);
    connect(keep, &QPushButton::clicked, this, [this] {
        m_closeAllowed = true;
        QDialog::reject();
    });
    buttons->addWidget(keep);
    auto *out = new QPushButton(QStringLiteral("  Clock Out && End Shift"), this);
    out->setObjectName(QStringLiteral("PrimaryBtn"));
    out->setStyleSheet(QStringLiteral("QPushButton { background: #DC2626; color: white; font-weight: 700; border: none; "
                                      "border-radius: 10px; padding: 9px 16px; } QPushButton:hover { background: "
                                      "#B91C1C; }"));
    out->setIcon(glyphIcon(0xF2F5, Qt::white, 14));
    out->setCursor(Qt::PointingHandCursor);
    connect(out, &QPushButton::clicked, this, &ShiftCheckInDialog::onClockOutClicked);
    buttons->addWidget(out);
    outer->addLayout(buttons);
}

void ShiftCheckInDialog::onClockInClicked()
{
    if (!m_vault) return;
    QString staffId, name;
    if (m_operatorBox) {
        staffId = m_operatorBox->currentData(kStaffId).toString();
        name = m_operatorBox->currentData(kDisplayName).toString();
    } else if (m_nameField) {
        name = m_nameField->text().trimmed();
    }
    if (name.isEmpty()) name = m_vault->currentOperatorName();
    const QString tenant = m_vault->currentTenantId();
    if (!staffId.isEmpty() && m_vault->isOwnerOrAdminUser() && staffId != m_vault->activeOperatorStaffId()) {
        for (const StaffMember &m : m_vault->listStaffMembers(tenant)) {
            if (m.id != staffId) continue;
            if (!m.login_pin_hash.trimmed().isEmpty()) {
                // The hand-over PIN counts against the same lockout as a sign-in.
                const QString pin = m_pinField ? m_pinField->text().trimmed() : QString();
                QString error;
                if (!m_vault->verifyOperatorSwitchPin(tenant, m.id, pin, &error)) {
                    showToast(this, QStringLiteral("Staff PIN Required"),
                              error.isEmpty() ? QStringLiteral("Please enter ") + m.name +
                                                    QStringLiteral("'s valid Login PIN to start their shift.")
                                              : error,
                              true);
                    if (m_pinField) m_pinField->setFocus();
                    return;
                }
            }
            m_vault->setActiveRoleOverride(QString());
            m_vault->setActiveOperatorStaffId(m.id);
            break;
        }
    }
    m_vault->clockInShift(staffId, name, m_floatBox ? m_floatBox->value() : 0);
    if (m_pushNow) m_pushNow();
    m_closeAllowed = true;
    accept();
}

void ShiftCheckInDialog::onClockOutClicked()
{
    if (!m_vault) return;
    m_vault->clockOutShift(m_activeShiftId);
    if (m_pushNow) m_pushNow();
    m_closeAllowed = true;
    accept();
}

bool ShiftCheckInDialog::guardRefuses() const
{
    return m_required && !m_shiftActive && !m_closeAllowed;
}

void ShiftCheckInDialog::reject()
{
    if (guardRefuses()) {
        showToast(this, QStringLiteral("Check-In Required to Start Day"),
                  QStringLiteral("Please click 'Clock In & Start Day' to begin your shift, or click 'Sign Out'."),
                  true);
        return;
    }
    QDialog::reject();
}

void ShiftCheckInDialog::closeEvent(QCloseEvent *event)
{
    if (guardRefuses()) {
        event->ignore();
        showToast(this, QStringLiteral("Check-In Required to Start Day"),
                  QStringLiteral("Please clock in to start your workday first."), true);
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace solvanta
