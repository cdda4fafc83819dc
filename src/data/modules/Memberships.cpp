/*
 * Issues, renews, finds and uses passes kept as one stored list for each tenant. Issuing works on
 * a copy of the caller's pass inside one write scope: it reads the list, extends the pass, links
 * the customer, writes a receipt if there is a fee, writes the list back and commits. A failed
 * step returns before the caller's pass is touched. Finding and checking in share one test of
 * whether a pass is usable, so they agree on the same pass and day.
 */
#include "data/modules/Memberships.h"
#include "data/accounts/DocumentParties.h"

#include "data/modules/MembershipStatus.h"
#include "data/tables/DataTables.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

Memberships::Memberships(const DataContext &ctx, Documents &documents)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_documents(documents)
{
}

namespace {

constexpr CollectionRules<CustomerMembership> kPasses{.prefix = kCustomerMembershipsPrefix,
                                                      .label = "membership passes",
                                                      .reference = &CustomerMembership::pass_number,
                                                      .referenceFormat = "SUB-%1",
                                                      .currency = &CustomerMembership::currency,
                                                      .createdAt = &CustomerMembership::created_at};

QDate expiryOf(const CustomerMembership &p)
{
    return membershipExpiry(p);
}

// The status "cancelled" is the only one that refuses a pass by itself; an expired pass fails on
// its date or on 0 visits. A negative count passes as unlimited.
bool usableOn(const CustomerMembership &p, const QDate &day)
{
    return membershipActiveOn(p, day);
}

} // namespace

std::vector<CustomerMembership> Memberships::loadCustomerMemberships(const QString &tenantId)
{
    return m_store.loadCollection(kPasses, tenantId);
}

bool Memberships::findActiveMembership(const QString &tenantId, const QString &customerId,
                                       CustomerMembership *pass)
{
    // A blank id would otherwise match passes stored without a customer id.
    if (customerId.trimmed().isEmpty()) return false;
    const QDate day = m_core.today();
    // issueMembershipPass puts new passes at the front, so the first match is the latest issued; a
    // renewal keeps its old place.
    for (const CustomerMembership &p : loadCustomerMemberships(tenantId)) {
        if (p.customer_id != customerId || !usableOn(p, day)) continue;
        if (pass) *pass = p;
        return true;
    }
    return false;
}

bool Memberships::issueMembershipPass(const QString &tenantId, CustomerMembership &pass,
                                      const QString &paymentMethod, FinancialDocument *receiptOut,
                                      QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (pass.customer_name.trimmed().isEmpty() || pass.plan_name.trimmed().isEmpty() || pass.fee_amount < 0) {
        if (error) *error = QStringLiteral("Enter the customer, the plan and a fee of 0 or more.");
        return false;
    }
    CustomerMembership p = pass;
    FinancialDocument receipt;
    bool issued = false;
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the pass was not saved."))) return false;
    {
        const ScopedCollection loaded =
            m_store.readCollectionList(scope, kPasses.prefix, tenant, kPasses.label);
        // The whole list is written back below, so going on from an unreadable one would replace
        // the stored passes.
        if (!loaded.readable) {
            if (error) *error = CollectionStore::unreadableMessage(loaded);
            return false;
        }
        std::vector<CustomerMembership> passes = CollectionStore::recordsOf<CustomerMembership>(loaded);
        // A blank id makes a new pass. A renewal brings its id, number, start and creation date,
        // and these are kept because only blanks are filled.
        if (p.id.isEmpty()) p.id = VaultCore::newUuid();
        p.tenant_id = tenant;
        // The one numbering rule of every register: a number is never handed out twice.
        if (p.pass_number.isEmpty()) p.pass_number = m_store.nextReference(kPasses, loaded.tenantId, passes);
        if (p.currency.isEmpty()) p.currency = m_store.collectionCurrency();

        const QDate day = m_core.today();
        const QDate current = expiryOf(p);
        // Days still left are not lost: a monthly pass renewed 9 days before its end runs one
        // month from that end, while one that lapsed 10 days ago runs one month from today.
        const QDate base = current.isValid() && current >= day ? current : day;
        if (p.start_date.isEmpty()) p.start_date = day.toString(Qt::ISODate);
        QDate expiry;
        if (p.billing_cycle == QLatin1String("quarterly")) {
            expiry = base.addMonths(3);
        } else if (p.billing_cycle == QLatin1String("annual")) {
            expiry = base.addYears(1);
        } else if (p.billing_cycle == QLatin1String("10_visit_pack")) {
            expiry = base.addMonths(6);
            // Unused visits carry over even when the old expiry has passed: 3 left become 13. A
            // negative count, meaning unlimited, becomes 10. The other cycles leave the count
            // alone.
            p.visits_remaining = p.visits_remaining < 0 ? 10 : p.visits_remaining + 10;
        } else {
            // Monthly, and also any cycle not named above. QDate clamps to the month's end, so one
            // month from 31 January is the last day of February.
            expiry = base.addMonths(1);
        }
        p.expiry_date = expiry.toString(Qt::ISODate);
        // Renewing also brings back an expired or cancelled pass.
        p.status = QStringLiteral("active");
        if (p.created_at.isEmpty()) p.created_at = m_core.nowIso();

        // The member is one of the tenant's customers, found (by phone, else
        // by name) or added with the pass; the pass and its receipt name them.
        FinancialDocument member;
        // Never stored itself: it carries the name, phone and known customer id into linkCustomer
        // and brings the id back in its metadata.
        member.tenant_id = tenant;
        member.doc_type = QStringLiteral("receipt");
        member.customer_name = p.customer_name;
        member.customer_phone = p.customer_phone;
        if (!p.customer_id.trimmed().isEmpty())
            member.metadata = QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("customer_id"), p.customer_id}})
                                                    .toJson(QJsonDocument::Compact));
        DocumentParties parties({m_core, m_tables, m_store});
        if (!parties.linkCustomer(scope, member, error)) return false;
        if (!member.metadata.isEmpty())
            p.customer_id =
                QJsonDocument::fromJson(member.metadata.toUtf8()).object().value(QLatin1String("customer_id")).toString();

        // Without a fee there is no receipt, and last_receipt_number keeps the value it had.
        if (p.fee_amount > 0.005) {
            receipt.id = VaultCore::newUuid();
            receipt.local_uuid = receipt.id;
            receipt.tenant_id = tenant;
            receipt.doc_type = QStringLiteral("receipt");
            receipt.doc_number = m_documents.nextDocumentNumber(tenant, receipt.doc_type);
            receipt.status = QStringLiteral("paid");
            receipt.currency = p.currency;
            receipt.customer_name = p.customer_name;
            receipt.customer_phone = p.customer_phone;
            receipt.payment_method = paymentMethod.isEmpty() ? QStringLiteral("M-Pesa") : paymentMethod;
            // Quotes the pass number and the new expiry, so both must be settled before the
            // receipt is built.
            receipt.notes = QStringLiteral("Membership Pass %1 — %2 (Valid through %3)")
                                .arg(p.pass_number, p.plan_name, p.expiry_date);
            DocumentLineItem line;
            line.name = p.plan_name + QStringLiteral(" (") + p.pass_number + QStringLiteral(")");
            line.unit = QStringLiteral("pass");
            line.qty = 1;
            line.unit_price = p.fee_amount;
            line.tax_rate = 0;
            receipt.line_items = {line};
            receipt.subtotal = p.fee_amount;
            receipt.grand_total = p.fee_amount;
            receipt.metadata = member.metadata;
            if (!m_tables.documents.write(scope, receipt, DocumentsTable::Write::InsertOnly,
                                          QStringLiteral("upsert"), error))
                return false;
            p.last_receipt_number = receipt.doc_number;
            issued = true;
            scope.committed(QStringLiteral("Saved ") + receipt.doc_number);
        }

        // A renewal replaces its entry in place; an id not yet in the list goes to the front,
        // which keeps the newest-first order that findActiveMembership relies on.
        auto it = std::find_if(passes.begin(), passes.end(),
                               [&](const CustomerMembership &s) { return s.id == p.id; });
        if (it != passes.end())
            *it = p;
        else
            passes.insert(passes.begin(), p);
        if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(passes), error))
            return false;
    }
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The pass could not be saved to the vault."))) return false;
    // Handed over only now, so a failed commit leaves the caller's pass and receipt as they were.
    pass = p;
    if (issued && receiptOut) *receiptOut = receipt;
    return true;
}

bool Memberships::checkInMembershipVisit(const QString &tenantId, const QString &passId, QString *error)
{
    const QDate day = m_core.today();
    return m_store.updateCollectionRecord(
        kPasses, tenantId, passId,
        [&](CustomerMembership &p, QString *err) {
            // Tested on the record being updated, not on one looked up earlier, so a pass used up
            // since then is refused.
            if (!usableOn(p, day)) {
                if (err) *err = QStringLiteral("Membership pass has expired or has zero visits remaining.");
                return false;
            }
            // The first condition keeps unlimited passes, held as a negative count, from being
            // counted down. 2 becomes 1 and the pass stays active; 1 becomes 0 and it expires.
            if (p.visits_remaining > 0 && --p.visits_remaining == 0) p.status = QStringLiteral("expired");
            return true;
        },
        error, QStringLiteral("Membership pass not found."));
}

} // namespace solvanta
