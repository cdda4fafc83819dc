// The end-of-day Z closure: the open period's figures, the drawer count, the
// next shift's float, and the seal.
#include "pages/reports/ReportsPage.h"

#include "data/VaultDatabase.h"
#include "records/ReportFigures.h"
#include "records/StaffActivity.h"
#include "records/ZReport.h"
#include "records/access/Permissions.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace solvanta {

namespace {

// The locale is fixed to English so that amounts read the same whatever the system's settings:
// "KES" and 12500.5 give "KES 12,500.50".
QString moneyText(const QString &currency, double value)
{
    return currency + QLatin1Char(' ') + QLocale(QLocale::English).toString(value, 'f', 2);
}

} // namespace

// The variance label's text and style for a counted amount.
static void showDrawerVariance(QLabel *label, const QString &currency, double counted, double expected)
{
    // Positive means more cash was counted than expected. A gap under half a cent is a match,
    // because sums of doubles carry tiny rounding errors: 1,250.004 against 1,250.00 is exact,
    // 1,250.01 is over.
    const double d = counted - expected;
    if (std::abs(d) < 0.005) {
        label->setText(QStringLiteral("Exact Match (0.00)"));
        label->setStyleSheet(QStringLiteral("font-weight: 700; color: #10B981;"));
    } else if (d > 0) {
        label->setText(QStringLiteral("OVER +%1 %2").arg(currency, QLocale(QLocale::English).toString(d, 'f', 2)));
        label->setStyleSheet(QStringLiteral("font-weight: 700; color: #059669;"));
    } else {
        // The difference keeps its own minus sign, so 12,450 counted against 12,500 expected reads
        // "SHORT KES -50.00"; the OVER text adds its plus sign by hand.
        label->setText(QStringLiteral("SHORT %1 %2").arg(currency, QLocale(QLocale::English).toString(d, 'f', 2)));
        label->setStyleSheet(QStringLiteral("font-weight: 700; color: #DC2626;"));
    }
}

// Works in two passes: figures computed on opening fill the dialog as a preview, then a fresh
// record is computed and saved once the dialog is accepted. The save, the new float and the push
// all come after acceptance, so cancelling reaches none of them.
void ReportsPage::onRunZClosureWizard()
{
    // The null test must come first, as the other two conditions use the vault. A level below
    // FullAccess is refused, and a closed vault leaves by the same message.
    if (!m_vault || !m_vault->isOpen() ||
        permissionLevel(m_vault->currentPermissions(), QStringLiteral("reports.z_close")) < FullAccess) {
        showToast(this, QStringLiteral("Restricted action"), QStringLiteral("Your role cannot issue End-of-Day Z-Reports."),
                  true);
        return;
    }
    const ZFigures figures = m_vault->computeZFigures(QString(), QString(), -1);
    // A reference into figures, which therefore has to outlive the dialog code below; figures also
    // supplies the drawer lines.
    const ZReport &preview = figures.report;
    const QString currency = preview.currency.isEmpty() ? QStringLiteral("KES") : preview.currency;

    // The dialog lives on the stack and its layouts make the widgets its children. They can still
    // be read after it closes and are freed when this method returns.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ZClosureWizard"));
    dialog.setWindowTitle(QStringLiteral("End-of-Day Fiscal Register Closure (%1)").arg(preview.z_number));
    dialog.setMinimumWidth(500);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 22, 24, 22);
    layout->setSpacing(14);
    auto *heading = new QLabel(QStringLiteral("Seal Official %1 End-of-Day Closure").arg(preview.z_number));
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 800;"));
    layout->addWidget(heading);
    auto *intro = new QLabel(QStringLiteral("Count physical notes and coins in the cash drawer. Sealing a Z-Report "
                                            "permanently locks this period's register totals and advances the Grand "
                                            "Totalizer."));
    intro->setObjectName(QStringLiteral("Muted"));
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto *summary = new QFrame;
    summary->setObjectName(QStringLiteral("SubtlePanel"));
    auto *summaryForm = new QFormLayout(summary);
    summaryForm->setContentsMargins(16, 12, 16, 12);
    summaryForm->setSpacing(7);
    summaryForm->addRow(QStringLiteral("Transactions Since Last Z:"), new QLabel(QString::number(preview.tx_count)));
    summaryForm->addRow(QStringLiteral("Gross Period Sales (All Tenders):"),
                        new QLabel(moneyText(currency, preview.gross_sales)));
    // Every line the expected cash is made of, refunds too, so they add up to it.
    for (const DrawerCashLine &line : figures.drawerCashLines()) {
        auto *amount = new QLabel(moneyText(currency, line.amount));
        amount->setObjectName(QStringLiteral("ZDrawerLine"));
        amount->setToolTip(line.basis);
        summaryForm->addRow(line.label + QLatin1Char(':'), amount);
    }
    auto *expected = new QLabel(moneyText(currency, preview.expected_cash));
    expected->setStyleSheet(QStringLiteral("font-weight: 800; color: #4F46E5;"));
    summaryForm->addRow(QStringLiteral("Expected Cash in Drawer:"), expected);
    layout->addWidget(summary);

    auto *form = new QFormLayout;
    form->setSpacing(10);
    auto *counted = new QDoubleSpinBox;
    counted->setObjectName(QStringLiteral("ZCountedCash"));
    // The range has to be set before the value: a spin box clamps to its range, and Qt's default
    // maximum of 99.99 would cut an expected 12,500.00 down to 99.99.
    counted->setRange(0, 999999999);
    counted->setDecimals(2);
    counted->setPrefix(currency + QLatin1Char(' '));
    // Starting at the expected amount means the variance shown moves away from zero once the
    // operator enters a different count.
    counted->setValue(preview.expected_cash);
    auto *variance = new QLabel;
    variance->setObjectName(QStringLiteral("ZDrawerVariance"));
    // The signal is connected further down, so the first text is set here. It is taken from the
    // box, not from the expected amount, because the box clamps: an expected -50.00 leaves 0.00 in
    // it and shows OVER +KES 50.00.
    showDrawerVariance(variance, currency, counted->value(), preview.expected_cash);
    auto *nextFloat = new QDoubleSpinBox;
    nextFloat->setObjectName(QStringLiteral("ZNextFloat"));
    nextFloat->setRange(0, 99999999);
    nextFloat->setDecimals(2);
    nextFloat->setPrefix(currency + QLatin1Char(' '));
    // The next shift is offered the float this period opened with; the operator can change it
    // before sealing.
    nextFloat->setValue(preview.opening_float);
    QString closer = m_vault->loadUserProfile().name.trimmed();
    AttendanceRecord shift;
    // The name on the active shift wins over the user profile's. A blank name falls through to the
    // next choice, ending at "Store Manager", and the field stays editable.
    if (m_vault->findActiveShift(&shift) && !shift.staff_name.trimmed().isEmpty()) closer = shift.staff_name.trimmed();
    if (closer.isEmpty()) closer = QStringLiteral("Store Manager");
    auto *closedBy = new QLineEdit(closer);
    closedBy->setObjectName(QStringLiteral("ZClosedBy"));
    auto *notes = new QLineEdit;
    notes->setObjectName(QStringLiteral("ZClosureNotes"));
    notes->setPlaceholderText(QStringLiteral("Optional cash drop, M-Pesa settlement, or handover remarks..."));
    form->addRow(QStringLiteral("Physical Cash Counted:"), counted);
    form->addRow(QStringLiteral("Drawer Variance:"), variance);
    form->addRow(QStringLiteral("Next Shift Opening Float:"), nextFloat);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut in the
    // form label.
    form->addRow(QStringLiteral("Closed && Verified By:"), closedBy);
    form->addRow(QStringLiteral("Closure Notes:"), notes);
    layout->addLayout(form);
    // Copied as a plain number for the lambda to hold by value. The live variance is measured
    // against the figures read when the dialog opened. With the label as context object, the
    // connection ends when the label is destroyed.
    const double expectedCash = preview.expected_cash;
    connect(counted, &QDoubleSpinBox::valueChanged, variance,
            [variance, currency, expectedCash](double value) { showDrawerVariance(variance, currency, value, expectedCash); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("ZCancel"));
    auto *seal = new QPushButton(QStringLiteral("  Seal Official %1").arg(preview.z_number));
    seal->setObjectName(QStringLiteral("AccentBtn"));
    seal->setIcon(glyphIcon(0xF5BF, Qt::white, 14));
    seal->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel);
    buttons->addWidget(seal);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(seal, &QPushButton::clicked, &dialog, &QDialog::accept);

    if (questions().runDialog(&dialog) != QDialog::Accepted) return;

    // The figures of this moment: a sale made while the dialog was open is in.
    ZReport record = m_vault->computeZReport(closedBy->text().trimmed(), notes->text().trimmed(), counted->value());
    QString error;
    // On failure the method stops before the float, the push and the closure list are touched. The
    // dialog is already closed by then, so another attempt starts again from fresh figures.
    if (!m_vault->saveZReport(record, true, &error)) {
        showToast(this, QStringLiteral("Z-Report not sealed"),
                  error.isEmpty() ? QStringLiteral("The closure could not be saved to the vault.") : error, true);
        return;
    }
    // Stored after the seal has succeeded, so a failed closure does not change the float, and
    // before the push, so that both changes are already written when it runs.
    m_vault->setOpeningFloat(nextFloat->value());
    if (m_pushNow) m_pushNow();
    // The list is read again first, because the new closure is looked up in it by its id; findData
    // gives -1 if it is not there, and the selection is then left alone.
    reloadClosureChoices();
    const int index = m_closureCombo->findData(record.id);
    if (index >= 0) {
        // The flag is up just while code sets the index, which tells this change apart from a
        // choice made by the operator.
        m_filling = true;
        m_closureCombo->setCurrentIndex(index);
        m_filling = false;
    }
    // Comes after the combo box is set, so the sealed closure is already the selected one when the
    // Z report is chosen.
    selectReport(kReportZ);
    emit zReportSealed(record.z_number);
    showToast(this, QStringLiteral("Official %1 Sealed").arg(record.z_number),
              QStringLiteral("Fiscal end-of-day register closure saved and synced."), false);
}

} // namespace solvanta
