/*
 * Turns the supplier name on a purchase into an entry in the suppliers' register, within the
 * caller's write scope. Both link functions first decide whether a supplier is needed, then build
 * a proposal from the document's fields and pass it to findOrAddVendor, which looks the name up
 * before it inserts. A bill receives the id in memory only, so it must be linked before it is
 * saved; an order is left unchanged.
 */
#include "data/accounts/VendorLinks.h"

#include "data/tables/DataTables.h"
#include "records/Accounting.h"
#include "records/BookRules.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "vault/VaultCore.h"
#include "vault/WriteScope.h"

namespace solvanta {

QString findOrAddVendor(VaultCore &core, DataTables &tables, WriteScope &scope, const Vendor &proposed,
                        bool enqueue, QString *error)
{
    const QString name = proposed.name.trimmed();
    if (name.isEmpty()) return {};
    const QString tenant = proposed.tenant_id.isEmpty() ? core.currentTenantId() : proposed.tenant_id;
    const QString found = tables.vendors.idByName(tenant, name);
    // A match returns at once, so the proposal's phone, e-mail, terms and account never overwrite
    // those on record.
    if (!found.isEmpty()) return found;
    Vendor vendor = proposed;
    vendor.id = VaultCore::newUuid();
    vendor.tenant_id = tenant;
    vendor.name = name;
    vendor.phone = vendor.phone.trimmed();
    vendor.email = vendor.email.trimmed();
    if (vendor.payment_terms.isEmpty()) vendor.payment_terms = QStringLiteral("Net 30");
    vendor.updated_at = core.nowIso();
    QString why;
    if (!tables.vendors.upsert(scope, vendor, enqueue, &why)) {
        scope.fail();
        if (error) *error = QStringLiteral("The supplier %1 could not be added (%2); nothing was saved.").arg(name, why);
        return {};
    }
    return vendor.id;
}

bool linkBillVendor(VaultCore &core, DataTables &tables, WriteScope &scope, ExpenseBill &bill, bool enqueue,
                    QString *error)
{
    // An id already on the bill wins, even if the name beside it differs.
    if (bill.vendor_name.trimmed().isEmpty() || !bill.vendor_id.trimmed().isEmpty()) return true;
    Vendor proposed;
    proposed.tenant_id = bill.tenant_id;
    proposed.name = bill.vendor_name;
    proposed.default_expense_code = bill.expense_account_code;
    bill.vendor_id = findOrAddVendor(core, tables, scope, proposed, enqueue, error);
    // A blank name has already returned above, so an empty id here means the insert failed.
    return !bill.vendor_id.isEmpty();
}

bool linkOrderSupplier(VaultCore &core, DataTables &tables, WriteScope &scope, const FinancialDocument &order,
                       bool enqueue, QString *error)
{
    if (order.doc_type != QLatin1String("purchase_order") || order.customer_name.trimmed().isEmpty()) return true;
    Vendor proposed;
    proposed.tenant_id = order.tenant_id;
    // On a purchase order the customer fields hold the supplier's details.
    proposed.name = order.customer_name;
    proposed.phone = order.customer_phone;
    proposed.email = order.customer_email;
    proposed.default_expense_code = QLatin1String(kInventoryAccountCode);
    return !findOrAddVendor(core, tables, scope, proposed, enqueue, error).isEmpty();
}

} // namespace solvanta
