// The staff page's smaller desks: the shift cash count with its handover
// sheet, the monthly sales quotas, and the welfare passbook.
#include "pages/staff/StaffPage.h"

#include "data/VaultDatabase.h"
#include "pages/staff/StaffDeskParts.h"
#include "pages/staff/StaffFormat.h"
#include "records/BusinessFigures.h"
#include "records/FinanceModules.h"
#include "records/StaffBoard.h"
#include "records/industry/ChamaWelfareLedgerEntry.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/PdfExport.h"
#include "uikit/SaveFileChooser.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace solvanta {

using namespace staff_format;

namespace {

// Hands back two things: the dialog as the return value, and its vertical layout through the
// layout pointer, which must point at a real variable. The caller owns the dialog and keeps it in
// a unique_ptr; the parent would delete it only if it were still alive when the parent goes.
QDialog *deskDialog(const QString &title, int w, int h, QWidget *parent, QVBoxLayout **layout)
{
    auto *d = new QDialog(parent);
    // Closing must leave the object alive: the caller's unique_ptr deletes it when the opening
    // method ends, and deletion on close would make that a second delete.
    d->setAttribute(Qt::WA_DeleteOnClose, false);
    d->setWindowTitle(title);
    d->setMinimumSize(w, h);
    *layout = new QVBoxLayout(d);
    (*layout)->setContentsMargins(24, 22, 24, 20);
    (*layout)->setSpacing(12);
    return d;
}

// Call it after the other widgets are in, since it appends to the layout and the button belongs at
// the foot. Pressing it ends the dialog as accepted, a result that none of the three desks here
// looks at.
void addCloseButton(QDialog *dialog, QVBoxLayout *layout)
{
    auto *close = new QPushButton(QStringLiteral("Close"), dialog);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

// One row ties a label to its ShiftCashCount field, so building the boxes and reading them back
// run over the same index. The order decides the place on screen: the first five rows fill the
// upper line of boxes, the other five the lower. A further row also means raising the 10 in the
// boxes array and in both loops, and extending exportHandoverSheet, which names the fields itself.
constexpr struct {
    // Used here to name the spin box, such as Count500; the sums in exportHandoverSheet write
    // their face values out and do not read it.
    int value;
    // Held as UTF-8 bytes because × lies outside ASCII, so the label has to go through
    // QString::fromUtf8 to show as one character.
    const char *label;
    // Points at the member that holds the number of pieces, not their worth: twelve 500 notes set
    // n500 to 12, not to 6000.
    int ShiftCashCount::*field;
} kDenominations[] = {{1000, "1000×", &ShiftCashCount::n1000}, {500, "500×", &ShiftCashCount::n500},
                      {200, "200×", &ShiftCashCount::n200},    {100, "100×", &ShiftCashCount::n100},
                      {50, "50×", &ShiftCashCount::n50},       {40, "40×", &ShiftCashCount::c40},
                      {20, "20×", &ShiftCashCount::c20},       {10, "10×", &ShiftCashCount::c10},
                      {5, "5×", &ShiftCashCount::c5},          {1, "1×", &ShiftCashCount::c1}};

} // namespace

// The handover sheet of one recorded count, as a PDF.
static void exportHandoverSheet(QWidget *parent, const ShiftCashCount &c, const QString &business, bool openAfter)
{
    const QString path = chooseSaveFile(parent, QStringLiteral("Export Shift Handover Denomination Sheet PDF"),
                                        c.count_number + QStringLiteral("_HandoverCount.pdf"),
                                        QStringLiteral("PDF Document (*.pdf)"));
    // With no path chosen, nothing is written and no message appears.
    if (path.isEmpty()) return;
    const double counted = c.countedCash();
    const double variance = c.variance();
    // The six smaller denominations share the sheet's "50 Notes & Coins" row, so their worth is
    // summed here. With 2 fifties, 1 forty, 3 twenties, 1 five and 4 ones it is 100 + 40 + 60 + 5
    // + 4 = 209. The Pieces cell of that row gives the fifties, followed by "+coins".
    const double small = 50.0 * c.n50 + 40.0 * c.c40 + 20.0 * c.c20 + 10.0 * c.c10 + 5.0 * c.c5 + 1.0 * c.c1;
    // The text has twenty places, and each arg call fills the lowest numbers still left: the first
    // %1 to %9, the second %10 to %18, the third %19 and %20. A value added to or dropped from one
    // call therefore shifts the ones after it. Text from the records is escaped first, so a name
    // such as "A & B" prints as written instead of being read as HTML.
    const QString html =
        QStringLiteral(
            "<html><body style='font-family:sans-serif; padding:24px;'><h2>%1 — SHIFT HANDOVER CASH DENOMINATION SHEET "
            "(%2)</h2><p>Cashier: <b>%3</b> · Verified By: <b>%4</b> · Timestamp: %5</p><table width='100%' border='1' "
            "cellspacing='0' cellpadding='6' style='border-collapse:collapse; border-color:#CBD5E1;'><tr "
            "style='background:#F1F5F9;'><th>Denomination</th><th>Pieces</th><th>Subtotal (%6)</th></tr><tr><td>1000 "
            "Notes</td><td align='right'>%7</td><td align='right'>%8</td></tr><tr><td>500 Notes</td><td "
            "align='right'>%9</td><td align='right'>%10</td></tr><tr><td>200 Notes</td><td align='right'>%11</td><td "
            "align='right'>%12</td></tr><tr><td>100 Notes</td><td align='right'>%13</td><td "
            "align='right'>%14</td></tr><tr><td>50 Notes &amp; Coins</td><td align='right'>%15+coins</td><td "
            "align='right'>%16</td></tr><tr style='background:#ECFDF5;'><td><b>PHYSICAL COUNTED "
            "TOTAL</b></td><td></td><td align='right'><b>%17</b></td></tr><tr><td>System Expected Drawer "
            "Cash</td><td></td><td align='right'>%18</td></tr><tr><td><b>VARIANCE (%19)</b></td><td></td><td "
            "align='right'><b>%20</b></td></tr></table><p style='margin-top:34px;'>Cashier Sign: ____________________ "
            "&nbsp;&nbsp; Supervisor Sign: ____________________</p></body></html>")
            .arg(business.toHtmlEscaped(), c.count_number.toHtmlEscaped(), c.cashier_name.toHtmlEscaped(),
                 c.supervisor_name.toHtmlEscaped(), c.created_at.left(16).toHtmlEscaped(), c.currency.toHtmlEscaped(),
                 QString::number(c.n1000), number(1000.0 * c.n1000), QString::number(c.n500))
            .arg(number(500.0 * c.n500), QString::number(c.n200), number(200.0 * c.n200), QString::number(c.n100),
                 number(100.0 * c.n100), QString::number(c.n50), number(small), number(counted),
                 number(c.system_expected_cash))
            .arg(cashCountStatus(variance), number(variance));
    QFont font(QStringLiteral("Inter"));
    font.setPointSizeF(10);
    QString error;
    // On failure the reason goes into the toast and the method ends here, before it could try to
    // open the file.
    if (!printHtmlToPdf(path, html, QPrinter::ScreenResolution, 10, &font, &error)) {
        showToast(parent, QStringLiteral("PDF not written"), error, true);
        return;
    }
    if (openAfter) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// The spin boxes hold the pieces, sheet turns them into a ShiftCashCount, updateLive sets that
// against the expected cash, and the record button stores it and refills the table. The lambdas
// refer to this method's locals, so they may run only while the method itself is still running.
void StaffPage::openShiftCashCountDialog()
{
    // The order counts: m_vault is tested for null before isOpen is called on it, and the rights
    // are asked about last, once there is an open vault to work with.
    if (!m_vault || !m_vault->isOpen() || !mayWrite(QStringLiteral("staff.attendance"))) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    const QString business = m_vault->loadTenantProfile().name;
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<QDialog> dialog(deskDialog(
        QStringLiteral("Shift Handover Cash-Count Denominations & Blind Drop Reconciliation (CSH-CNT)"), 940, 650, this,
        &layout));
    layout->setContentsMargins(24, 22, 24, 20);
    auto *heading = new QLabel(QStringLiteral("Physical Notes & Coins Denomination Count vs System Expected Drawer Cash"),
                               dialog.get());
    heading->setObjectName(QStringLiteral("CardTitle"));
    layout->addWidget(heading);
    auto *card = new QFrame(dialog.get());
    card->setObjectName(QStringLiteral("Card"));
    auto *grid = new QGridLayout(card);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->setSpacing(8);
    auto *cashier = new QLineEdit(m_vault->currentOperatorName(), card);
    auto *supervisor = new QLineEdit(QStringLiteral("Shift Supervisor"), card);
    grid->addWidget(new QLabel(QStringLiteral("Cashier:"), card), 0, 0);
    grid->addWidget(cashier, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Supervisor:"), card), 0, 4);
    grid->addWidget(supervisor, 0, 5, 1, 3);
    // boxes[i] counts the pieces of kDenominations[i]; sheet relies on that shared index.
    QSpinBox *boxes[10] = {};
    for (int i = 0; i < 10; ++i) {
        boxes[i] = new QSpinBox(card);
        boxes[i]->setRange(0, 100000);
        boxes[i]->setObjectName(QStringLiteral("Count%1").arg(kDenominations[i].value));
        // Five pairs of label and box make a line of ten columns, below the names in row 0. For i
        // = 7, the tens, the row is 1 + 7 / 5 = 2, the label's column (7 % 5) * 2 = 4 and the
        // box's column 5.
        grid->addWidget(new QLabel(QString::fromUtf8(kDenominations[i].label), card), 1 + i / 5, (i % 5) * 2);
        grid->addWidget(boxes[i], 1 + i / 5, (i % 5) * 2 + 1);
    }
    auto *liveRow = new QHBoxLayout;
    auto *live = new QLabel(card);
    live->setObjectName(QStringLiteral("CashCountLive"));
    live->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 800; color: #059669;"));
    liveRow->addWidget(live, 1);
    auto *record = new QPushButton(QStringLiteral("  Record Shift Cash Count (CSH-CNT)"), card);
    record->setObjectName(QStringLiteral("PrimaryBtn"));
    record->setIcon(glyphIcon(0xF51E, Qt::white, 12));
    liveRow->addWidget(record);
    // Row 3 is the first one free below both lines of boxes, and ten columns span the five pairs.
    grid->addLayout(liveRow, 3, 0, 1, 10);
    layout->addWidget(card);
    auto *table = staff_desk::table({QStringLiteral("Sheet #"), QStringLiteral("Cashier & Supervisor"),
                             QStringLiteral("Physical Counted"), QStringLiteral("System Expected"),
                             QStringLiteral("Variance"), QStringLiteral("Handover PDF")}, 1, 46, dialog.get());
    layout->addWidget(table, 1);
    addCloseButton(dialog.get(), layout);

    // Starts from a fresh count on each call and fills just the ten piece fields. The rest is left
    // to the caller: updateLive adds the expected cash that the variance needs, and the record
    // handler adds both names, the currency and the expected cash.
    const auto sheet = [&] {
        ShiftCashCount c;
        for (int i = 0; i < 10; ++i)
            c.*(kDenominations[i].field) = boxes[i]->value();
        return c;
    };
    // The till may take cash while the drawer is counted: every change reads
    // the drawer's expected cash afresh.
    const auto updateLive = [&] {
        const double expected = m_vault->expectedDrawerCash(tenant);
        ShiftCashCount c = sheet();
        c.system_expected_cash = expected;
        live->setText(QStringLiteral("Physical Counted: %1 %2   |   System Expected Drawer Cash: %1 %3   |   %4 (%1 %5)")
                          .arg(currency, number(c.countedCash()), number(expected), cashCountStatus(c.variance()),
                               number(c.variance())));
    };
    std::vector<ShiftCashCount> stored;
    const auto fillTable = [&] {
        // The table is rebuilt from the vault instead of being extended by hand, so a new count
        // appears as it was stored. Rows that already exist get new items in place, and setItem
        // deletes the ones it replaces.
        stored = m_vault->loadShiftCashCounts(tenant);
        table->setRowCount(int(stored.size()));
        for (int r = 0; r < int(stored.size()); ++r) {
            const ShiftCashCount &c = stored[std::size_t(r)];
            const QString status = cashCountStatus(c.variance());
            table->setItem(r, 0, staff_desk::item(c.count_number, true));
            table->setItem(r, 1, staff_desk::item(c.cashier_name + QStringLiteral(" → ") + c.supervisor_name));
            table->setItem(r, 2, staff_desk::item(money(c.currency, c.countedCash())));
            table->setItem(r, 3, staff_desk::item(money(c.currency, c.system_expected_cash)));
            // The colour hangs on the exact word cashCountStatus returns: SHORT is red, every
            // other status green. If that word changed there, short counts would turn green here
            // and the build would not complain.
            table->setItem(r, 4, staff_desk::item(QStringLiteral("%1 (%2)").arg(status, money(c.currency, c.variance())), true,
                                          status == QLatin1String("SHORT") ? QStringLiteral("#DC2626")
                                                                           : QStringLiteral("#059669")));
            auto *holder = new QWidget(table);
            auto *row = new QHBoxLayout(holder);
            row->setContentsMargins(6, 2, 6, 2);
            auto *pdf = new QPushButton(QStringLiteral(" PDF"), holder);
            pdf->setObjectName(QStringLiteral("TableActionBtn"));
            pdf->setIcon(glyphIcon(0xF1C1, QColor(QStringLiteral("#DC2626")), 12));
            pdf->setFixedHeight(28);
            // The click comes long after this loop has ended, and a refill replaces stored
            // altogether, so a reference to c would no longer be valid. The handler therefore
            // takes the count, the business name and the dialog pointer by value.
            const ShiftCashCount copy = c;
            // The finished PDF is opened on the desktop only where m_questions is unset.
            const bool openAfter = !m_questions;
            QDialog *host = dialog.get();
            connect(pdf, &QPushButton::clicked, host,
                    [host, copy, business, openAfter] { exportHandoverSheet(host, copy, business, openAfter); });
            row->addWidget(pdf);
            table->setCellWidget(r, 5, holder);
        }
    };
    // The new value that the signal carries is not used: updateLive reads all ten boxes again, so
    // it makes no difference which one changed.
    for (QSpinBox *box : boxes)
        connect(box, &QSpinBox::valueChanged, dialog.get(), updateLive);
    connect(record, &QPushButton::clicked, dialog.get(), [&] {
        // Asked again at each press, so recording does not rest on the answer given when the
        // dialog opened.
        if (!mayWrite(QStringLiteral("staff.attendance"))) return;
        ShiftCashCount c = sheet();
        c.cashier_name = cashier->text().trimmed();
        c.supervisor_name = supervisor->text().trimmed();
        // Read again at this moment, not taken from the live line, so the stored variance belongs
        // to the time of recording. If the line still said 12,000 and the drawer's expected cash
        // has since become 12,500, the count is stored against 12,500.
        c.system_expected_cash = m_vault->expectedDrawerCash(tenant);
        c.currency = currency;
        QString error;
        // On refusal the boxes and names stay as they are, and the operator can correct them and
        // press again.
        if (!m_vault->recordShiftCashCount(tenant, c, &error)) {
            showToast(dialog.get(), QStringLiteral("Cash Count Not Saved"), error, true);
            return;
        }
        fillTable();
        updateLive();
        // This handler sets no sheet number itself; the toast reads count_number from c after the
        // call that recorded it.
        showToast(dialog.get(), QStringLiteral("Shift Cash Count Saved — ") + c.count_number,
                  cashCountStatus(c.variance()) + QStringLiteral(" · ") + money(c.currency, c.countedCash()), false);
    });
    // The boxes' starting zeros send no valueChanged, so the live line needs this first call or it
    // would stay empty until a box changes.
    updateLive();
    fillTable();
    questions().runDialog(dialog.get());
}

// The month field serves both halves of the dialog: fill asks the vault for that month's progress,
// and the save handler writes the quota to the same month, then calls fill so the new target
// shows. The lambdas refer to locals here, so they may run only while this method is running.
void StaffPage::openSalesQuotasDialog()
{
    if (!m_vault || !m_vault->isOpen() || !mayWrite(QStringLiteral("staff.payroll"))) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<QDialog> dialog(deskDialog(
        QStringLiteral("Monthly Sales Quotas, Target Progress & Bonus Commission Accelerator"), 940, 620, this, &layout));
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Monthly Sales Revenue Targets, % Quota Achieved & Above-Target Bonus "
                                            "Accelerator"),
                             dialog.get());
    title->setObjectName(QStringLiteral("CardTitle"));
    header->addWidget(title);
    header->addStretch();
    header->addWidget(new QLabel(QStringLiteral("Month (YYYY-MM):"), dialog.get()));
    auto *month = staff_desk::monthField(m_vault->today().toString(QStringLiteral("yyyy-MM")), dialog.get());
    header->addWidget(month);
    layout->addLayout(header);
    auto *card = new QFrame(dialog.get());
    card->setObjectName(QStringLiteral("Card"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    auto *staffBox = new QComboBox(card);
    // The id travels as the item's data and is what the save handler reads, so two people with the
    // same name and rate are still told apart.
    for (const StaffMember &m : m_vault->listStaffMembers(tenant))
        staffBox->addItem(m.name + QStringLiteral(" (") + number(m.commission_rate, 1) + QStringLiteral("% base)"), m.id);
    auto *target = new QDoubleSpinBox(card);
    target->setRange(0, 999999999);
    target->setDecimals(2);
    target->setSingleStep(10000);
    target->setValue(100000);
    target->setPrefix(currency + QLatin1Char(' '));
    auto *accelerator = new QDoubleSpinBox(card);
    accelerator->setRange(0, 50);
    accelerator->setDecimals(2);
    accelerator->setValue(2.5);
    // Prefix and suffix are for display; value() returns the bare numbers, at first 100000 and
    // 2.5. The accelerator is in percent, so 2.5 means two and a half percent and not a factor.
    accelerator->setSuffix(QStringLiteral(" % above quota"));
    // The doubled && shows as a single &; one alone would be taken as the mark of a keyboard
    // shortcut.
    auto *save = new QPushButton(QStringLiteral("  Save Monthly Quota && Accelerator"), card);
    save->setObjectName(QStringLiteral("PrimaryBtn"));
    save->setIcon(glyphIcon(0xF0C7, Qt::white, 12));
    row->addWidget(new QLabel(QStringLiteral("Staff:"), card));
    row->addWidget(staffBox, 1);
    row->addWidget(new QLabel(QStringLiteral("Target Revenue:"), card));
    row->addWidget(target);
    row->addWidget(new QLabel(QStringLiteral("Bonus Accelerator:"), card));
    row->addWidget(accelerator);
    row->addWidget(save);
    layout->addWidget(card);
    auto *table = staff_desk::table({QStringLiteral("Sales Rep / Staff"), QStringLiteral("Monthly Target"),
                             QStringLiteral("Actual Paid Sales"), QStringLiteral("% Quota Achieved"),
                             QStringLiteral("Base Commission"), QStringLiteral("Bonus + Total Commission")}, 0, 46, dialog.get());
    layout->addWidget(table, 1);
    addCloseButton(dialog.get(), layout);
    // An emptied field stands for the vault's current month, the same value the field starts with.
    // Filling, saving and the closing toast go through here, so they agree on the month.
    const auto monthText = [&] {
        const QString m = month->text().trimmed();
        return m.isEmpty() ? m_vault->today().toString(QStringLiteral("yyyy-MM")) : m;
    };
    const auto fill = [&] {
        const auto rows = m_vault->computeStaffQuotaProgress(tenant, monthText());
        table->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r) {
            const StaffQuotaProgress &q = rows[std::size_t(r)];
            // A row without a currency is shown in KES, the fallback in currencyOr.
            const QString c = currencyOr(q.currency);
            // A target of up to half a cent counts as no quota. The same test keeps the percentage
            // below from dividing by zero.
            const bool hasTarget = q.target_revenue > 0.005;
            // The extra 0.01 absorbs rounding in summed amounts: sales of 99,999.995 against a
            // target of 100,000 still count as met.
            const bool met = hasTarget && q.achieved_sales + 0.01 >= q.target_revenue;
            const double pct = hasTarget ? q.achieved_sales / q.target_revenue * 100 : 0;
            table->setItem(r, 0, staff_desk::item(q.staff_name, true));
            table->setItem(r, 1, staff_desk::item(hasTarget ? money(c, q.target_revenue) : QStringLiteral("No Quota Set")));
            table->setItem(r, 2, staff_desk::item(money(c, q.achieved_sales)));
            // For a target of 100,000, sales of 100,000 give a green "100.0% · QUOTA MET", 75,000
            // an amber "75.0%" and 40,000 a grey "40.0%". Amber starts at 60 percent, and a row
            // without a quota shows a grey dash.
            table->setItem(r, 3,
                           staff_desk::item(hasTarget ? number(pct, 1) + QStringLiteral("%") +
                                                    (met ? QStringLiteral(" · QUOTA MET") : QString())
                                              : QStringLiteral("—"),
                                    true,
                                    met ? QStringLiteral("#059669")
                                        : (hasTarget && pct >= 60 ? QStringLiteral("#D97706") : QStringLiteral("#64748B"))));
            table->setItem(r, 4, staff_desk::item(QStringLiteral("%1 %2 (%3%)").arg(c, number(q.commission), number(q.commission_rate, 1))));
            const bool bonus = q.accelerator_bonus > 0.005;
            // The last figure is base commission plus bonus: 5,000 and 1,250 read "+1,250.00 bonus
            // → KES 6,250.00". Bold and purple are kept for a bonus above half a cent.
            table->setItem(r, 5, staff_desk::item(QStringLiteral("+%1 bonus → %2 %3")
                                              .arg(number(q.accelerator_bonus), c, number(q.commission + q.accelerator_bonus)),
                                          bonus, bonus ? QStringLiteral("#7C3AED") : QString()));
        }
    };
    // With a validator set, editingFinished comes on Enter or loss of focus and only for a
    // complete month, so half-typed text does not reload the table.
    connect(month, &QLineEdit::editingFinished, dialog.get(), fill);
    connect(save, &QPushButton::clicked, dialog.get(), [&] {
        if (!mayWrite(QStringLiteral("staff.payroll"))) return;
        const QString staffId = staffBox->currentData().toString();
        // With no staff in the list the box has no current item, its data reads as an empty
        // string, and there is nobody to save a quota for.
        if (staffId.isEmpty()) return;
        QString error;
        if (!m_vault->saveStaffSalesQuota(tenant, staffId, monthText(), target->value(), accelerator->value(), &error)) {
            showToast(dialog.get(), QStringLiteral("Quota Not Saved"), error, true);
            return;
        }
        fill();
        showToast(dialog.get(), QStringLiteral("Monthly Sales Quota Saved"),
                  staffBox->currentText() + QStringLiteral(" · ") + monthText(), false);
    });
    fill();
    questions().runDialog(dialog.get());
}

// Opening needs no more than an open vault, so the ledger can be read without payroll rights;
// posting is held back separately, by the button's state and again in its handler. After each
// posting fill reloads both the totals and the ledger, since one entry can change either.
void StaffPage::openChamaPassbookDialog()
{
    if (!m_vault || !m_vault->isOpen()) return;
    const QString tenant = tenantId();
    const QString currency = baseCurrency();
    QVBoxLayout *layout = nullptr;
    std::unique_ptr<QDialog> dialog(deskDialog(
        QStringLiteral("Staff Welfare, Chama Shares & Revolving Table-Banking Passbook (CHM-SAV)"), 940, 620, this,
        &layout));
    auto *title = new QLabel(QStringLiteral("Staff Welfare, Merchant Chama Share Contributions & Revolving Table-Banking "
                                            "Advances"),
                             dialog.get());
    title->setObjectName(QStringLiteral("CardTitle"));
    layout->addWidget(title);
    auto *totals = new QLabel(dialog.get());
    totals->setObjectName(QStringLiteral("ChamaTotals"));
    totals->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: 800; color: #7C3AED; padding: 8px 12px; border: 1px "
                                         "solid #DDD6FE; border-radius: 8px; background: rgba(124,58,237,0.08);"));
    layout->addWidget(totals);
    auto *card = new QFrame(dialog.get());
    card->setObjectName(QStringLiteral("Card"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(8);
    // A member is the name alone: the box offers the team but takes any name.
    // With no team it starts empty, an example shown greyed: a passbook
    // entry is posted under the name typed, never under the example.
    auto *member = new QComboBox(card);
    member->setObjectName(QStringLiteral("ChamaMember"));
    member->setEditable(true);
    for (const StaffMember &m : m_vault->listStaffMembers(tenant))
        member->addItem(m.name);
    // The box has a line edit only once it is editable; before setEditable, lineEdit() would
    // return null.
    member->lineEdit()->setPlaceholderText(QStringLiteral("Member Name (e.g. Group Member)"));
    auto *type = new QComboBox(card);
    type->setObjectName(QStringLiteral("ChamaType"));
    // The second text is the key that goes into the entry, the first is only what the operator
    // reads. The post handler compares against loan_disbursement, so a changed key has to change
    // there too.
    type->addItem(QStringLiteral("Monthly Share Contribution (+Savings)"), QStringLiteral("share_contribution"));
    type->addItem(QStringLiteral("Table-Banking Revolving Advance"), QStringLiteral("loan_disbursement"));
    type->addItem(QStringLiteral("Table-Banking Advance Repayment"), QStringLiteral("loan_repayment"));
    auto *amount = new QDoubleSpinBox(card);
    amount->setObjectName(QStringLiteral("ChamaAmount"));
    // Starting at 1 keeps an entry of zero or a negative amount from being entered; the direction
    // of the money comes from the type.
    amount->setRange(1, 99999999);
    amount->setDecimals(2);
    amount->setValue(5000);
    amount->setPrefix(currency + QLatin1Char(' '));
    auto *fee = new QDoubleSpinBox(card);
    fee->setObjectName(QStringLiteral("ChamaFee"));
    fee->setRange(0, 9999999);
    fee->setDecimals(2);
    fee->setValue(250);
    fee->setPrefix(QStringLiteral("Loan Fee ") + currency + QLatin1Char(' '));
    auto *post = new QPushButton(QStringLiteral("  Post Chama Entry (CHM)"), card);
    post->setObjectName(QStringLiteral("PrimaryBtn"));
    post->setIcon(glyphIcon(0xF067, Qt::white, 12));
    // Entries move the group's money: they follow payroll rights.
    post->setEnabled(level(QStringLiteral("staff.payroll")) == FullAccess);
    row->addWidget(member, 1);
    row->addWidget(type);
    row->addWidget(amount);
    row->addWidget(fee);
    row->addWidget(post);
    layout->addWidget(card);
    auto *table = staff_desk::table({QStringLiteral("Passbook #"), QStringLiteral("Member Name"),
                             QStringLiteral("Transaction Type"), QStringLiteral("Amount"),
                             QStringLiteral("Member Shares & Loan Balance After")}, 1, 46, dialog.get());
    layout->addWidget(table, 1);
    addCloseButton(dialog.get(), layout);
    const auto fill = [&] {
        double pool = 0, advances = 0;
        m_vault->chamaWelfareTotals(tenant, &pool, &advances);
        // A pool below zero is shown as 0.00, so -1,200 does not appear as a negative balance; the
        // advances are shown as they come.
        totals->setText(QStringLiteral("Liquid Revolving Pool Cash: %1 %2   |   Active Member Table-Banking Advances: %1 %3")
                            .arg(currency, number(std::max(0.0, pool)), number(advances)));
        const auto ledger = m_vault->loadChamaWelfareLedger(tenant);
        table->setRowCount(int(ledger.size()));
        for (int r = 0; r < int(ledger.size()); ++r) {
            const ChamaWelfareLedgerEntry &e = ledger[std::size_t(r)];
            table->setItem(r, 0, staff_desk::item(e.entry_number, true));
            table->setItem(r, 1, staff_desk::item(e.member_name));
            table->setItem(r, 2, staff_desk::item(e.entry_type));
            table->setItem(r, 3, staff_desk::item(money(e.currency, e.amount)));
            // The balances are those kept with the entry, so each row shows the member's standing
            // after that entry. They are rounded to whole units for display.
            table->setItem(r, 4, staff_desk::item(QStringLiteral("Shares: %1 %2 · Loan Bal: %1 %3")
                                              .arg(e.currency, number(e.member_savings_after, 0),
                                                   number(e.member_loan_balance_after, 0))));
        }
    };
    connect(post, &QPushButton::clicked, dialog.get(), [&] {
        // The button's state was set once when the dialog opened; the right is asked about again
        // for each posting.
        if (!mayWrite(QStringLiteral("staff.payroll"))) return;
        ChamaWelfareLedgerEntry entry;
        entry.member_name = member->currentText().trimmed();
        entry.entry_type = type->currentData().toString();
        entry.amount = amount->value();
        // The fee box keeps its value, at first 250, whichever type is picked, so it must not be
        // taken blindly: an advance of 5,000 carries the 250, a repayment of 5,000 carries 0.
        entry.interest_fee_amount = entry.entry_type == QLatin1String("loan_disbursement") ? fee->value() : 0;
        entry.payment_method = QStringLiteral("M-Pesa");
        entry.currency = currency;
        QString error;
        // A refused entry leaves the form and the table untouched and shows the vault's reason.
        if (!m_vault->recordChamaWelfareLedgerEntry(tenant, entry, &error)) {
            showToast(dialog.get(), QStringLiteral("Chama Transaction Blocked"), error, true);
            return;
        }
        fill();
        // The entry number is not set in this handler; it is read from entry after the call that
        // recorded it.
        showToast(dialog.get(), QStringLiteral("Chama Passbook Updated — ") + entry.entry_number, entry.member_name,
                  false);
    });
    fill();
    questions().runDialog(dialog.get());
}

} // namespace solvanta
