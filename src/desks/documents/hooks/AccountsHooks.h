// The documents page's accounts desks' code of their own: a new recurring
// schedule in its own form and the run of every due schedule; a supplier
// request logged from its bid rows and its bid matrix as a PDF. They call
// data operations only.
#pragma once

#include "data/desks/AccountsDeskFigures.h"
#include "desks/engine/DeskSpec.h"
#include "records/Plans.h"
#include "records/PurchasingModules.h"
#include "records/SalesSideModules.h"
#include "records/industry/IspFiberSubscriber.h"
#include "records/industry/PropertyLeaseUnit.h"

class QDoubleSpinBox;

namespace solvanta {

DeskReply startRecurringSchedule(VaultDatabase &vault, const DeskScope &scope, RecurringSchedule &schedule,
                                 const DeskForm &form);
DeskReply runDueRecurringSchedulesNow(VaultDatabase &vault, const DeskScope &scope);

// The form's item, quantity and three bid rows (supplier, unit cost, days).
DeskReply logSupplierRfq(VaultDatabase &vault, const DeskScope &scope, SupplierRfq &rfq, const DeskForm &form);
DeskReply exportSupplierRfqPdf(VaultDatabase &vault, const DeskScope &scope, const SupplierRfq &rfq,
                               const DeskForm &answers);

// The meter form after a billed reading: the reading just billed is the
// previous one, and the current one is suggested 100 units on.
void rollMeterReadingForward(QDoubleSpinBox *previous, QDoubleSpinBox *current);

// A new project contract; a blank title is refused before the store is asked.
DeskReply createProjectContract(VaultDatabase &vault, const DeskScope &scope, ProjectContract &contract,
                                const DeskForm &form);

// The tender bond register, opened over the project desk through its own rights check.
DeskReply openTenderBondRegister(VaultDatabase &vault, const DeskScope &scope);

// The month's runs: every record not yet billed for this month invoiced once,
// the toast telling the count and a total per currency.
DeskReply billRentRollMonth(VaultDatabase &vault, const DeskScope &scope);
DeskReply billGuardPostsMonth(VaultDatabase &vault, const DeskScope &scope);
DeskReply billFranchiseRoyaltiesMonth(VaultDatabase &vault, const DeskScope &scope);
DeskReply billFibreSubscribersMonth(VaultDatabase &vault, const DeskScope &scope);

// The yearly rent rise; the toast names the rent as stored.
DeskReply escalateLeaseRent(VaultDatabase &vault, const DeskScope &scope, const PropertyLeaseUnit &unit,
                            const DeskForm &answers);
// A subscriber suspended (online) or reconnected (suspended).
DeskReply toggleFibreLink(VaultDatabase &vault, const DeskScope &scope, const IspFiberSubscriber &subscriber,
                          const DeskForm &answers);

} // namespace solvanta
