// Cash moved in and out of the drawer outside sales (safe drops, payouts,
// float top-ups) and opening the drawer without a sale.
#include "pages/pos/PosPage.h"

#include "data/VaultDatabase.h"
#include "records/CashModules.h"
#include "records/LedgerAccounts.h"
#include "services/hardware/HardwareManager.h"
#include "uikit/FlowQuestions.h"
#include "uikit/Glyphs.h"
#include "uikit/SharedWidgets.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace solvanta {

// Shows one modal dialog for cash that enters or leaves the till outside a sale. The type box
// decides which accounts are offered. The record button hands the entry to the vault, after which
// the slip table is loaded again, so the table shows what is stored and not what was typed. The
// drawer button is separate: it writes an audit event and asks the hardware manager for a pulse,
// whose answer may arrive after the dialog is gone.
void PosPage::openCashDrawerSafeDropDialog()
{
    // The vault is checked once here; the handlers below use it without asking again.
    if (!m_vault) return;
    // Money in and out of the drawer needs the right to sell.
    if (!canChangeCart(true)) return;
    const QString currency = baseCurrency();
    // Amounts are formatted with English separators whatever the system locale is, so 5000 reads
    // 5,000.00.
    const QLocale english(QLocale::English);

    // The dialog lives on the stack and owns its widgets, so they all go when this method returns.
    // Anything that can run later must not hold a plain pointer to it.
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("DrawerDialog"));
    dialog.setWindowTitle(QStringLiteral("Cash Drawer, Mid-Shift Safe Drops & Petty Cash"));
    dialog.setMinimumSize(860, 500);
    // Opened a little wider than its minimum, so the entry row shows whole.
    dialog.resize(940, 520);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 22, 24, 20);
    layout->setSpacing(12);

    auto *header = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Register Cash Drawer & Mid-Shift Safe Drops"), &dialog);
    title->setObjectName(QStringLiteral("CardTitle"));
    header->addWidget(title);
    header->addStretch(1);
    auto *pop = new QPushButton(QStringLiteral("  Pop Open Physical Drawer"), &dialog);
    pop->setObjectName(QStringLiteral("TableActionBtn"));
    pop->setIcon(glyphIcon(0xF51E, QColor("#059669"), 12));
    pop->setCursor(Qt::PointingHandCursor);
    header->addWidget(pop);
    layout->addLayout(header);

    auto *entry = new QFrame(&dialog);
    entry->setObjectName(QStringLiteral("SubtlePanel"));
    auto *entryLayout = new QHBoxLayout(entry);
    entryLayout->setContentsMargins(12, 10, 12, 10);
    entryLayout->setSpacing(8);
    auto *type = new QComboBox(entry);
    type->setObjectName(QStringLiteral("DrawerMovementType"));
    // The second argument is the movement type that gets stored and compared in code; the first is
    // display text. Changing a code here would also break the "cash_in" test that chooses the sign
    // in the table.
    type->addItem(QStringLiteral("Safe Drop (Move Excess Cash to Safe)"), QStringLiteral("safe_drop"));
    type->addItem(QStringLiteral("Petty Cash Payout (Counter Expense)"), QStringLiteral("petty_cash"));
    type->addItem(QStringLiteral("Cash-In / Float Top-Up"), QStringLiteral("cash_in"));
    // Where the cash goes to or comes from: the books post the movement
    // against it (the safe for a drop or a top-up, the expense a payout paid).
    auto *account = new QComboBox(entry);
    account->setObjectName(QStringLiteral("DrawerAccount"));
    // The width follows a fixed character count instead of the longest entry, so a long account
    // name does not push the other fields out of the row.
    account->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    account->setMinimumContentsLength(16);
    // Rebuilds the account list for the chosen type. The widget pointers are captured by value
    // because the lambda runs again from a signal.
    const auto fillAccounts = [this, type, account]() {
        const QString movementType = type->currentData().toString();
        const CashDrawerMovement::StartingAccount start = CashDrawerMovement::startingAccount(movementType);
        const std::vector<LedgerAccount> chart = m_vault->listLedgerAccounts(tenantId(), true);
        // The account the movement starts at comes first (made on first use);
        // then every account of the chart it may be booked against.
        QString startName = QString::fromUtf8(start.name);
        // The name built into the movement type is only a fallback: when the chart already has an
        // account with that code, the chart's name is shown.
        for (const LedgerAccount &a : chart)
            if (a.code == QLatin1String(start.code)) startName = a.name;
        // Clearing drops the accounts of the previous type. The first item added to an empty box
        // becomes current, so each change of type goes back to its starting account.
        account->clear();
        account->addItem(QStringLiteral("%1 · %2").arg(QLatin1String(start.code), startName),
                         QString::fromLatin1(start.code));
        // The starting account is skipped here because it is already the first entry; without the
        // code test it would be listed twice.
        for (const LedgerAccount &a : chart)
            if (a.code != QLatin1String(start.code) && CashDrawerMovement::accountFits(movementType, a))
                account->addItem(QStringLiteral("%1 · %2").arg(a.code, a.name), a.code);
    };
    // Run once by hand, since the type box got its first selection before the signal is connected.
    fillAccounts();
    connect(type, &QComboBox::currentIndexChanged, &dialog, fillAccounts);
    auto *amount = new QDoubleSpinBox(entry);
    amount->setObjectName(QStringLiteral("DrawerAmount"));
    // The range must come before setValue: a new spin box stops at 99.99 and would cut 5000 down
    // to that. The minimum of 1 keeps amounts positive, as direction comes from the type and not
    // from a sign.
    amount->setRange(1, 99999999);
    amount->setDecimals(2);
    amount->setPrefix(currency + QLatin1Char(' '));
    amount->setValue(5000);
    auto *reason = new QLineEdit(entry);
    reason->setObjectName(QStringLiteral("DrawerReason"));
    reason->setPlaceholderText(QStringLiteral("Reason / Reference (e.g. Afternoon safe drop to manager)"));
    reason->setMinimumWidth(140);
    type->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    type->setMinimumContentsLength(20);
    auto *record = new QPushButton(QStringLiteral("  + Record Slip"), entry);
    record->setObjectName(QStringLiteral("PrimaryBtn"));
    record->setCursor(Qt::PointingHandCursor);
    entryLayout->addWidget(type);
    entryLayout->addWidget(account);
    entryLayout->addWidget(amount);
    entryLayout->addWidget(reason, 1);
    entryLayout->addWidget(record);
    layout->addWidget(entry);

    auto *table = new QTableWidget(0, 5, &dialog);
    table->setObjectName(QStringLiteral("DrawerSlips"));
    table->setHorizontalHeaderLabels({QStringLiteral("Slip #"), QStringLiteral("Type"),
                                      QStringLiteral("Reason"), QStringLiteral("Operator"),
                                      QStringLiteral("Drawer Effect")});
    styleDataTable(table, 38);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Every column is first sized to its contents, then the reason column is switched to stretch.
    // The order matters, because the loop would otherwise overwrite the stretch.
    for (int c = 0; c < 5; ++c)
        table->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table, 1);

    // Reloads all slips and rewrites every row. The row count is set first, since items can only
    // be placed in rows that exist; the table takes ownership of each item and deletes the one it
    // replaces.
    auto fill = [this, table, english]() {
        const std::vector<CashDrawerMovement> slips = m_vault->loadCashDrawerMovements(tenantId());
        table->setRowCount(int(slips.size()));
        for (int row = 0; row < int(slips.size()); ++row) {
            const CashDrawerMovement &m = slips[std::size_t(row)];
            // Only "cash_in" counts as money coming in; any other type is shown as leaving the
            // drawer. A safe_drop of 5000 in KES reads "-KES 5,000.00" in amber, a cash_in of the
            // same amount "+KES 5,000.00" in green.
            const bool in = m.movement_type == QLatin1String("cash_in");
            table->setItem(row, 0, new QTableWidgetItem(m.ref_number));
            table->setItem(row, 1, new QTableWidgetItem(m.movement_type.toUpper()));
            table->setItem(row, 2, new QTableWidgetItem(m.reason.isEmpty() ? QStringLiteral("—") : m.reason));
            table->setItem(row, 3, new QTableWidgetItem(m.staff_name));
            auto *effect = new QTableWidgetItem(
                QStringLiteral("%1%2 %3").arg(in ? QStringLiteral("+") : QStringLiteral("-"), m.currency,
                                              english.toString(m.amount, 'f', 2)));
            effect->setForeground(QColor(in ? "#059669" : "#D97706"));
            table->setItem(row, 4, effect);
        }
    };
    fill();

    // Capturing by reference works because the dialog is the connection's context and is destroyed
    // together with the locals used here.
    connect(record, &QPushButton::clicked, &dialog, [&]() {
        CashDrawerMovement movement;
        movement.movement_type = type->currentData().toString();
        movement.amount = amount->value();
        movement.currency = currency;
        movement.reason = reason->text().trimmed();
        movement.account_code = account->currentData().toString();
        QString error;
        // On failure the method returns before anything is cleared, so the cashier can correct the
        // entry and press again.
        if (!m_vault->recordCashDrawerMovement(tenantId(), movement, &error)) {
            showToast(&dialog, QStringLiteral("Slip Not Recorded"), error, true);
            return;
        }
        // Only the reason is emptied; type, account and amount stay as they were for the next
        // slip.
        reason->clear();
        fill();
        showToast(&dialog, QStringLiteral("Recorded ") + movement.ref_number,
                  QStringLiteral("Live X/Y/Z expected drawer cash updated."), false);
    });
    // Both pointers turn null when their object is destroyed, which lets the late hardware answer
    // find out what still exists.
    QPointer<QDialog> shown(&dialog);
    QPointer<PosPage> self(this);
    connect(pop, &QPushButton::clicked, &dialog, [this, shown, self]() {
        // A pulse still out answers for this press too: nothing more is sent.
        if (m_hardware && m_hardware->handKickOut()) return;
        // Audited before the drawer answers, whatever it answers.
        m_vault->appendSecurityAuditEvent(
            tenantId(), QStringLiteral("drawer_open"), QStringLiteral("warning"),
            QStringLiteral("Manual cash drawer open triggered without sale"), m_vault->currentOperatorName());
        // Without a hardware manager the press is still audited, but no pulse is sent and no toast
        // appears.
        if (!m_hardware) return;
        // The pulse goes on the print worker; the till keeps turning while
        // the printer takes its time, and the answer comes as a toast on the
        // dialog (on the till once the dialog is closed).
        m_hardware->openCashDrawerByHand(this, [shown, self](bool opened, const QString &status) {
            // Picks the dialog if it still exists, otherwise the page, otherwise nothing. The cast
            // gives both branches of the conditional one common pointer type.
            QWidget *anchor = shown ? static_cast<QWidget *>(shown.data()) : self.data();
            if (!anchor) return;
            showToast(anchor, opened ? QStringLiteral("Money Box Opened") : QStringLiteral("Money Box"), status,
                      !opened);
        });
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Done"), &dialog);
    done->setObjectName(QStringLiteral("PrimaryBtn"));
    connect(done, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(done);
    layout->addLayout(buttons);

    // The result is not looked at: each slip was stored when its button was pressed, so Done and
    // closing the window come to the same thing.
    questions().runDialog(&dialog);
}

} // namespace solvanta
