// The till drawer outside sales: drawer movements (float top-ups, safe drops,
// payouts), returnable container deposits and refunds, bank deposit slips, the
// expected drawer cash of the open register period and shift cash counts.
//
// Each operation commits all it writes (register, audit row, journal) in one
// transaction or nothing, and a register that cannot be written fails it.
#pragma once

#include "data/ports/ChartPort.h"
#include "data/ports/DrawerPort.h"
#include "data/ports/JournalPort.h"
#include "data/sales/TillRegisters.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"

namespace solvanta {

class ModuleStore;

class CashDrawer : public DrawerPort {
public:
    // `moduleStore` is only kept here: it may be built after the drawer.
    CashDrawer(const DataContext &ctx, ChartPort &chartPort, JournalPort &journalPort,
               TillRegisters &tillRegisters, ZPeriodPort &zPeriodPort, ModuleStore &moduleStore);
    // Fills id, tenant, currency, staff name, reference and created_at in
    // place. Refuses an amount of 0.005 or less. The audit actor is the
    // current operator.
    // The movement is booked with it: a float top-up Dr 1000 / Cr the account
    // it came from, a safe drop Dr where it went / Cr 1000, a payout Dr the
    // expense it paid / Cr 1000. The account is the movement's account_code,
    // else the one its type starts at (made on first use); one that does not
    // fit the movement refuses it.
    bool recordCashDrawerMovement(const QString &tenantId, CashDrawerMovement &movement, QString *error = nullptr);

    // Issues containers (record filled in place); a deposit above 0.005 is
    // taken in cash on a paid receipt that holds it for the customer (the
    // books' held deposits, the drawer's cash). Refuses a blank customer name
    // or container type.
    bool recordContainerDeposit(const QString &tenantId, ReturnableContainer &record, QString *error = nullptr);
    // Books returned empties (never more than are out) and, when asked, pays
    // back their part of the deposit on a paid credit note in `paymentMethod`
    // (cash when blank), out of the deposits held; a cash refund leaves the
    // drawer.
    bool refundContainerDeposit(const QString &tenantId, const QString &recordId, int qtyReturned, bool refund,
                                const QString &paymentMethod, QString *error = nullptr);

    // Stores the slip, posts its journal (bank Dr / drawer Cr) and, when asked,
    // takes the cash part out of the drawer as a safe drop.
    bool recordBankDepositSlip(const QString &tenantId, BankDepositSlipRecord &slip, bool deductFromDrawer,
                               QString *error = nullptr);

    // Opening float + cash that entered the drawer since the period start
    // (cash receipts, the cash leg of split tenders, cash invoice payments)
    // - cash refunds + net drawer movements; never below 0.
    double expectedDrawerCash(const QString &tenantId);
    // Stores a count (filled in place) and audits it as OVER, SHORT or
    // BALANCED against the expected cash.
    bool recordShiftCashCount(const QString &tenantId, ShiftCashCount &count, QString *error = nullptr);

    static double countedCash(const ShiftCashCount &count);

protected:
    bool writeDrawerMovement(WriteScope &scope, const QString &tenantId, CashDrawerMovement &movement,
                             QString *error) override;

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    ChartPort &m_chartPort;
    JournalPort &m_journalPort;
    TillRegisters &m_tillRegisters;
    ZPeriodPort &m_zPeriodPort;
    ModuleStore &m_moduleStore;
};

} // namespace solvanta
