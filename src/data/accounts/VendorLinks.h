// The supplier a purchase names, found in the suppliers' register or added to
// it in the writer's own scope, so that what is ordered, received, inspected
// or spent lands in the suppliers' list, in their statements and in the
// books' exports. One supplier per name: blanks at the ends, runs of blanks
// inside and letter case do not tell two names apart.
#pragma once

#include <QString>

namespace solvanta {

class DataTables;
class VaultCore;
class WriteScope;
struct ExpenseBill;
struct FinancialDocument;
struct Vendor;

// The id of the tenant's supplier named `proposed.name`, or of `proposed`
// added under its trimmed name, with its phone, e-mail, terms and account,
// when there is none; the addition is queued for sync exactly when `enqueue`
// is set (as the save it is part of). A blank name finds and adds nothing
// (empty, no error). Empty, with the reason and the scope failed, when the
// supplier could not be added.
QString findOrAddVendor(VaultCore &core, DataTables &tables, WriteScope &scope, const Vendor &proposed,
                        bool enqueue, QString *error);

// A bill or expense naming a supplier and no supplier id gets the id of the
// supplier found or added by name (a new one's purchases proposed to the
// bill's account). False, with the reason and the scope failed, when the
// supplier could not be added.
bool linkBillVendor(VaultCore &core, DataTables &tables, WriteScope &scope, ExpenseBill &bill, bool enqueue,
                    QString *error);

// A purchase order finds or adds the supplier it names, with the order's
// phone and e-mail (a new one's purchases proposed to stock); any other
// document is left alone.
bool linkOrderSupplier(VaultCore &core, DataTables &tables, WriteScope &scope, const FinancialDocument &order,
                       bool enqueue, QString *error);

} // namespace solvanta
