/*
 * Settles what deliveries, insurance claims, academy enrolments and banquet orders owe, keeping
 * each desk's stored list in step with the invoices, receipts and payments behind it. Each writing
 * operation follows one path: open a WriteScope, read the list inside it, check and change one
 * record, post the money through the documents table or the payment port, then write the list back
 * and commit. A failed step returns before the commit. Callers' records and out parameters are
 * filled only after the commit, so they never describe work that was given up.
 */
#include "data/accounts/Settlements.h"

#include "data/accounts/AcademyFees.h"
#include "data/desks/DeskStoredLists.h"
#include "data/staff/StaffPinHash.h"
#include "data/store/MoneyInput.h"
#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "records/FinanceModules.h"
#include "records/SalesModules.h"

#include <algorithm>

namespace solvanta {

Settlements::Settlements(const DataContext &ctx, PaymentPort &paymentPort, TillRegisters &tillRegisters,
                         DocumentParties &parties)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_paymentPort(paymentPort),
      m_tillRegisters(tillRegisters), m_parties(parties)
{
}

namespace {

// Trims as well as defaulting: " Card " comes back as "Card", and text of spaces only counts as
// empty and gives the fallback.
QString orDefault(const QString &text, const char *fallback)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

// Nothing here or in writeInvoice checks lines against totals, so callers must pick qty and price
// such that the lines add up to the total they hand over separately.
DocumentLineItem untaxedLine(const QString &name, const QString &unit, double qty, double price)
{
    DocumentLineItem l;
    l.name = name;
    l.unit = unit;
    l.qty = qty;
    l.unit_price = price;
    l.discount_percent = 0;
    l.tax_rate = 0; // the totals carry no tax: the lines add up to them
    return l;
}

// Gives an iterator into the caller's own vector, so edits made through it are what a later
// arrayOf(list) writes. Adding or removing records in between would invalidate it. The first match
// wins, and end() means there is no such record.
template <class T> typename std::vector<T>::iterator byId(std::vector<T> &records, const QString &id)
{
    return std::find_if(records.begin(), records.end(), [&](const T &r) { return r.id == id; });
}

constexpr char kAcademyLabel[] = "academy fee enrolments";
constexpr char kBanquetLabel[] = "banquet event orders";

} // namespace

// Enrolling and collecting both measure payments against this figure. A tuition of 50,000 with a
// bursary of 20,000 leaves 30,000; a bursary above the tuition leaves 0, never a negative fee.
double Settlements::netTuition(const AcademyFeeEnrollment &e)
{
    return std::max(e.gross_tuition_fee - e.bursary_scholarship_amount, 0.0);
}

// Counts at least one guest and ignores negative add-ons: a headcount of 0 at 1,500 with add-ons
// of 10,000 makes 11,500. Booking and settling both derive the total here, so a change to the
// formula also changes what open orders are found to owe.
double Settlements::banquetTotal(const BanquetEventOrder &o)
{
    return std::max(o.pax_headcount, 1) * o.rate_per_plate_or_pax + std::max(o.venue_av_decor_addons, 0.0);
}

// Turns a half-filled document into a stored invoice within the caller's scope, and leaves the
// commit to the caller. Currency, customer details, notes and lines must be set beforehand;
// identity, number, status and totals are overwritten here. `paidNow` must already be limited to
// `total`, since it is not compared with it here.
bool Settlements::writeInvoice(WriteScope &scope, const QString &tenant, FinancialDocument &doc, double total,
                               double paidNow, const QString &method, const QString &reference, QString *error)
{
    doc.id = VaultCore::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("invoice");
    // The number is asked for by document type, so doc_type has to be set before this call.
    doc.doc_number = m_tables.documents.nextNumber(tenant, doc.doc_type, m_core.today());
    doc.status = QStringLiteral("sent");
    doc.subtotal = total;
    doc.grand_total = total;
    doc.tax_total = 0;
    doc.discount_amt = 0;
    doc.created_at = m_core.nowIso();
    // The client billed is one of the customers, found or added.
    if (!m_parties.linkCustomer(scope, doc, error) ||
        !m_tables.documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                  error))
        return false;
    // The payment names the invoice by id, so the invoice must be written first. An amount of
    // 0.005 or less, under half a cent, counts as no payment and leaves the invoice simply issued.
    if (paidNow > 0.005 &&
        !m_paymentPort.applyDocumentPayment(tenant, doc.id, method, reference, paidNow, error))
        return false;
    // The payment was posted against the stored invoice, not this copy, so the document is read
    // again to hand the caller its state after payment.
    m_tables.documents.find(tenant, doc.id, &doc);
    return true;
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<InsuranceSplitClaim>(kInsuranceSplitClaimsPrefix,
                                                storedListOf<InsuranceSplitClaim>.label));

// Reads the same list that settleInsuranceSplitClaim updates, but without a write scope, as
// nothing is changed here.
std::vector<InsuranceSplitClaim> Settlements::loadInsuranceSplitClaims(const QString &tenantId)
{
    return CollectionStore::recordsOf<InsuranceSplitClaim>(m_store.readCollectionList(
        kInsuranceSplitClaimsPrefix, tenantId, storedListOf<InsuranceSplitClaim>.label));
}

// ---- deliveries and insurance claims ----

bool Settlements::settleDeliveryDispatch(const QString &tenantId, const QString &dispatchId,
                                         const QString &recipientCode, const QString &paymentMethod,
                                         const QString &paymentReference, FinancialDocument *document,
                                         QString *error)
{
    // The resolved tenant is used for the list, the documents and the audit entry alike; mixing it
    // with the raw argument could split one settlement over two tenants.
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the delivery was not settled."))) return false;
    // The list is read after the scope has begun because the whole list is written back at the
    // end. Reading it earlier could overwrite a change made in between.
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kDeliveryDispatchesPrefix, tenant, "delivery dispatches");
    // Stops at an unreadable list, because going on would write a list built from a failed read
    // over the stored one.
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<DeliveryDispatch> list = CollectionStore::recordsOf<DeliveryDispatch>(loaded);
    const auto it = byId(list, dispatchId);
    if (it == list.end()) return fail(error, QStringLiteral("The delivery dispatch was not found."));
    DeliveryDispatch &d = *it;
    // The code is compared only when the dispatch carries one, and before any field changes, so a
    // wrong code leaves the delivery as it was.
    if (!d.recipient_otp.isEmpty() && !checkStaffPin(recipientCode.trimmed(), d.recipient_otp))
        return fail(error, QStringLiteral("The recipient code does not match this delivery; it was not settled."));
    const QString method = orDefault(paymentMethod, "Cash");
    // These fields are set for prepaid deliveries too; only the cash part below depends on an
    // amount to collect.
    d.status = QStringLiteral("delivered");
    d.delivered_at = m_core.nowIso();
    d.payment_method = method;
    FinancialDocument settled;
    bool haveDoc = false;
    // The cod_collected flag keeps a repeated call from taking the cash twice. With nothing left
    // to collect, no payment, receipt or audit entry is made and `document` stays untouched, while
    // the delivery fields are still saved.
    if (d.cod_amount > 0.005 && !d.cod_collected) {
        d.cod_collected = true;
        // A dispatch tied to a document has its cash posted as a payment on that document. One
        // without gets a receipt of its own, so the money is recorded once either way.
        if (!d.doc_id.isEmpty()) {
            if (!m_paymentPort.applyDocumentPayment(tenant, d.doc_id, method, paymentReference, d.cod_amount,
                                                    error))
                return false;
            // Fetched after the payment so that the caller sees the document with the payment on
            // it.
            haveDoc = m_tables.documents.find(tenant, d.doc_id, &settled);
        } else {
            settled.id = VaultCore::newUuid();
            settled.local_uuid = settled.id;
            settled.tenant_id = tenant;
            settled.doc_type = QStringLiteral("receipt");
            settled.doc_number = m_tables.documents.nextNumber(tenant, settled.doc_type, m_core.today());
            // This receipt is written as already paid for the full amount, so no separate payment
            // is applied to it.
            settled.status = QStringLiteral("paid");
            settled.currency = d.currency;
            settled.customer_name = d.customer_name;
            settled.customer_phone = d.customer_phone;
            settled.payment_method = method;
            settled.subtotal = d.cod_amount;
            settled.grand_total = d.cod_amount;
            settled.tax_total = 0;
            settled.discount_amt = 0;
            // Both values go into a single arg() call, which fills the placeholders in one pass; a
            // "%2" inside the dispatch number is therefore not replaced by the rider.
            settled.notes = QStringLiteral("Cash-on-Delivery Settlement (%1 • Rider: %2)")
                                .arg(d.dispatch_number, orDefault(d.rider_name, "Courier"));
            settled.line_items = {
                untaxedLine(QStringLiteral("COD Delivery Order (") + d.dispatch_number + QLatin1Char(')'),
                            QStringLiteral("order"), 1, d.cod_amount)};
            settled.created_at = m_core.nowIso();
            if (!m_tables.documents.write(scope, settled, DocumentsTable::Write::InsertOnly,
                                          QStringLiteral("upsert"), error))
                return false;
            // Linking the new receipt to the dispatch happens before the list is written, so the
            // link is saved in the same commit as the receipt.
            d.doc_id = settled.id;
            d.doc_number = settled.doc_number;
            haveDoc = true;
        }
        if (!scope.appendAudit(tenant, QStringLiteral("cod_settlement"), QStringLiteral("info"),
                               QStringLiteral("%1 delivered & COD %2 %3 settled via %4 (Rider: %5)")
                                   .arg(d.dispatch_number, d.currency, fixed(d.cod_amount), method,
                                        orDefault(d.rider_name, "Courier"))))
            return fail(error, QStringLiteral("The settlement could not be added to the audit log."));
    }
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(list), error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The delivery could not be settled."))) return false;
    if (document && haveDoc) *document = settled;
    return true;
}

// Pays off the panel's invoice, if the claim has one with a balance, and marks the claim settled.
// A claim without a panel invoice, or with one already paid up, is marked settled without a new
// payment.
bool Settlements::settleInsuranceSplitClaim(const QString &tenantId, const QString &claimId,
                                            const QString &paymentMethod, const QString &settlementRef,
                                            QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the claim was not settled."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kInsuranceSplitClaimsPrefix, tenant, "insurance split claims");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<InsuranceSplitClaim> list = CollectionStore::recordsOf<InsuranceSplitClaim>(loaded);
    const auto it = byId(list, claimId);
    if (it == list.end()) return fail(error, QStringLiteral("Insurance split claim not found."));
    InsuranceSplitClaim &c = *it;
    // Refusing a second settlement keeps the first one's date and reference from being
    // overwritten.
    if (c.status == QLatin1String("settled"))
        return fail(error, QStringLiteral("This insurance panel claim is already settled."));
    // The claim number stands in for a blank reference, and the same value goes on both the
    // payment and the claim, so the two can be matched.
    const QString reference = settlementRef.trimmed().isEmpty() ? c.claim_number : settlementRef.trimmed();
    FinancialDocument invoice;
    // The amount posted is what the invoice still owes, not a figure from the claim: an invoice of
    // 8,000 with 3,000 already paid takes 5,000. The id comparison accepts nothing but an exact
    // match from the lookup.
    if (!c.panel_invoice_id.isEmpty() && m_tables.documents.find(tenant, c.panel_invoice_id, &invoice) &&
        invoice.id == c.panel_invoice_id && invoice.balanceDue() > 0.005 &&
        !m_paymentPort.applyDocumentPayment(tenant, invoice.id, orDefault(paymentMethod, "Bank Transfer"),
                                            reference, invoice.balanceDue(), error))
        return false;
    c.status = QStringLiteral("settled");
    c.settled_at = m_core.nowIso();
    c.settlement_ref = reference;
    // The audit entry gives the panel's share of the bill, gross less co-pay, which can differ
    // from the balance just paid. A bill of 10,000 with a co-pay of 2,000 is logged as 8,000.
    if (!scope.appendAudit(tenant, QStringLiteral("insurance_claim_settled"), QStringLiteral("info"),
                           QStringLiteral("Settled Panel Claim %1 (%2 · %3 %4)")
                               .arg(c.claim_number, c.insurer_panel_name, c.currency,
                                    fixed(std::max(c.gross_bill_amount - c.client_copay_amount, 0.0)))))
        return fail(error, QStringLiteral("The settlement could not be added to the audit log."));
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(list), error)) return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The claim could not be settled."));
}

// ---- academy fees ----

bool Settlements::enrollAcademyTrainee(const QString &tenantId, AcademyFeeEnrollment &enrollment,
                                       const QString &paymentMethod, FinancialDocument *invoice,
                                       QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    // Work goes on in a copy, so a refused or failed enrolment leaves the caller's record as
    // entered, without an id or number that was never saved.
    AcademyFeeEnrollment e = enrollment;
    if (e.student_name.trimmed().isEmpty() || e.course_or_cohort_name.trimmed().isEmpty())
        return fail(error, QStringLiteral("Enter student/trainee name and course or cohort name."));
    // Written as a negated comparison so that NaN is refused along with zero and negative fees.
    // The bursary may equal the tuition, with 0.01 of slack for rounding.
    if (!(e.gross_tuition_fee > 0.005) || e.bursary_scholarship_amount > e.gross_tuition_fee + 0.01)
        return fail(error,
                    QStringLiteral("Gross tuition must be positive and bursary/scholarship cannot exceed "
                                   "gross tuition."));
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the trainee was not enrolled."))) return false;
    const ScopedCollection loaded = m_store.readCollectionList(
        scope, industryCollection<AcademyFeeEnrollment>.prefix, tenant, kAcademyLabel);
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    if (e.id.isEmpty()) e.id = VaultCore::newUuid();
    e.tenant_id = tenant;
    // The next number is worked out from the list just loaded, so this has to come after the read
    // and inside the same scope. A number already given is kept.
    if (e.enrollment_number.isEmpty())
        e.enrollment_number = m_store.nextReference(
            loaded, "enrollment_number", QStringLiteral("EDU-FEE-"), QStringLiteral("EDU-FEE-"));
    if (e.term_label.trimmed().isEmpty()) e.term_label = QStringLiteral("Term 1");
    if (e.currency.isEmpty()) e.currency = m_store.collectionCurrency();
    if (e.created_at.isEmpty()) e.created_at = m_core.nowIso();
    const double net = netTuition(e);
    // A payment above the net fee is refused, never stored as the fee.
    if (MoneyInput().amount(std::max(e.amount_paid, 0.0), QStringLiteral("The payment")).refused(error))
        return false;
    // Half a cent of slack absorbs rounding: with a net fee of 30,000, a payment of 30,000.004
    // passes and is trimmed to 30,000 below, while 30,000.01 is refused.
    if (e.amount_paid > net + 0.005)
        return fail(error, QStringLiteral("The payment of %1 %2 is more than the net fee of %1 %3; nothing was "
                                          "recorded.")
                               .arg(e.currency, fixed(e.amount_paid), fixed(net)));
    const double paidNow = std::min(std::max(e.amount_paid, 0.0), net);
    // From here on amount_paid is the running total that collectAcademyFeeInstallment subtracts
    // from the net fee.
    e.amount_paid = paidNow;

    FinancialDocument doc;
    // A bursary covering the whole tuition leaves nothing to bill, so the enrolment is saved
    // without an invoice and the `invoice` argument is left alone.
    if (net > 0.005) {
        doc.currency = e.currency;
        doc.customer_name = e.student_name.trimmed();
        // The trainee code becomes part of the billed name, and so of the name on the document
        // when writeInvoice links the customer.
        if (!e.trainee_code.trimmed().isEmpty())
            doc.customer_name += QStringLiteral(" [") + e.trainee_code.trimmed() + QLatin1Char(']');
        doc.customer_phone = e.student_phone.trimmed();
        doc.notes = QStringLiteral("%1 — %2 (%3) · Gross Tuition %4 %5 less Bursary/Scholarship %4 %6")
                        .arg(e.enrollment_number, e.course_or_cohort_name, e.term_label, e.currency,
                             fixed(e.gross_tuition_fee), fixed(e.bursary_scholarship_amount));
        // The single line carries the net fee, matching the invoice total with its zero discount;
        // the gross tuition and bursary appear only in the notes.
        doc.line_items = {untaxedLine(e.course_or_cohort_name.trimmed() + QStringLiteral(" (") +
                                          e.term_label + QStringLiteral(" Net Tuition)"),
                                      QStringLiteral("term"), 1, net)};
        if (!writeInvoice(scope, tenant, doc, net, paidNow, orDefault(paymentMethod, "M-Pesa"),
                          e.enrollment_number, error))
            return false;
        // Later instalments are posted to the invoice through this id, so it must be set before
        // the enrolment is stored.
        e.invoice_id = doc.id;
        e.invoice_doc_number = doc.doc_number;
    }
    if (!scope.appendAudit(tenant, QStringLiteral("academy_fee_enrolled"), QStringLiteral("info"),
                           QStringLiteral("Enrolled %1 (%2 · %3 · Net Fee %4 %5 · Bursary %4 %6)")
                               .arg(e.enrollment_number, e.student_name, e.course_or_cohort_name, e.currency,
                                    fixed(net), fixed(e.bursary_scholarship_amount))))
        return fail(error, QStringLiteral("The enrolment could not be added to the audit log."));
    if (!m_tillRegisters.prependToCollection(scope, loaded, e, error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The enrolment could not be saved."))) return false;
    enrollment = e;
    if (invoice && !doc.id.isEmpty()) *invoice = doc;
    return true;
}

// Records one instalment on the enrolment and, where there is one, on its invoice. `examCleared`
// is written only on success, so callers should not read it after a false return.
bool Settlements::collectAcademyFeeInstallment(const QString &tenantId, const QString &enrollmentId,
                                               const QString &paymentMethod, const QString &paymentReference,
                                               QString *error, double amount, bool *examCleared)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (!(amount > 0.005))
        return fail(error, QStringLiteral("Fee installment amount must be greater than zero."));
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the instalment was not recorded.")))
        return false;
    const ScopedCollection loaded = m_store.readCollectionList(
        scope, industryCollection<AcademyFeeEnrollment>.prefix, tenant, kAcademyLabel);
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<AcademyFeeEnrollment> list = CollectionStore::recordsOf<AcademyFeeEnrollment>(loaded);
    const auto it = byId(list, enrollmentId);
    if (it == list.end()) return fail(error, QStringLiteral("Academy fee enrollment not found."));
    AcademyFeeEnrollment &e = *it;
    const double net = netTuition(e);
    // Taken from the enrolment's own running total: a net fee of 30,000 with 12,000 paid leaves
    // 18,000. A fee fully covered by a bursary leaves 0 and is refused below as paid.
    const double outstanding = std::max(net - e.amount_paid, 0.0);
    if (!(outstanding > 0.005))
        return fail(error, QStringLiteral("This trainee's term fee is already paid in full."));
    if (amount > outstanding + 0.005)
        return fail(error,
                    QStringLiteral("The instalment of %1 %2 is more than the outstanding fee of %1 %3; "
                                   "nothing was recorded.")
                        .arg(e.currency, fixed(amount), fixed(outstanding)));
    // Drops the rounding slack allowed just above, so amount_paid cannot pass the net fee.
    const double instalment = std::min(amount, outstanding);
    // The invoice is paid before the running total moves, and a refusal there ends the call with
    // nothing written to the list. A blank reference falls back to the enrolment number.
    if (!e.invoice_id.isEmpty() &&
        !m_paymentPort.applyDocumentPayment(
            tenant, e.invoice_id, orDefault(paymentMethod, "M-Pesa"),
            paymentReference.trimmed().isEmpty() ? e.enrollment_number : paymentReference, instalment, error))
        return false;
    // Must come before academyFeeFigures, which judges clearance from the enrolment as it now
    // stands, this instalment included.
    e.amount_paid += instalment;
    const bool cleared = academyFeeFigures(e).cleared;
    if (!scope.appendAudit(tenant, QStringLiteral("academy_fee_installment"), QStringLiteral("info"),
                           QStringLiteral("Collected %1 %2 on %3 (%4 · Exam Cleared: %5)")
                               .arg(e.currency, fixed(instalment), e.enrollment_number, e.student_name,
                                    cleared ? QStringLiteral("YES") : QStringLiteral("NO"))))
        return fail(error, QStringLiteral("The instalment could not be added to the audit log."));
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(list), error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The instalment could not be saved."))) return false;
    if (examCleared) *examCleared = cleared;
    return true;
}

// ---- banquet orders ----

bool Settlements::bookBanquetEventOrder(const QString &tenantId, BanquetEventOrder &order,
                                        const QString &paymentMethod, FinancialDocument *invoice,
                                        QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    // A copy again, handed back to the caller only once the booking is committed.
    BanquetEventOrder o = order;
    if (o.client_or_org_name.trimmed().isEmpty() || o.event_title.trimmed().isEmpty())
        return fail(error,
                    QStringLiteral("Enter event client/organization name and banquet/conference title."));
    // Worked out before the headcount is corrected below, which is harmless because banquetTotal
    // applies the same minimum of one guest.
    const double total = banquetTotal(o);
    if (!(total > 0.005))
        return fail(error,
                    QStringLiteral("Banquet event total (PAX x Rate + Add-ons) must be greater than zero."));
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the event was not booked."))) return false;
    const ScopedCollection loaded = m_store.readCollectionList(
        scope, industryCollection<BanquetEventOrder>.prefix, tenant, kBanquetLabel);
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    if (o.id.isEmpty()) o.id = VaultCore::newUuid();
    o.tenant_id = tenant;
    if (o.beo_number.isEmpty())
        o.beo_number = m_store.nextReference(loaded, "beo_number", QStringLiteral("EVT-BEO-"),
                                                      QStringLiteral("EVT-BEO-"));
    // The stored headcount is also the quantity on the invoice line, so raising 0 to 1 here keeps
    // that line in agreement with the total.
    o.pax_headcount = std::max(o.pax_headcount, 1);
    // An order without a date is placed fourteen days from today, in ISO form.
    if (o.event_date.isEmpty()) o.event_date = m_core.today().addDays(14).toString(Qt::ISODate);
    if (o.currency.isEmpty()) o.currency = m_store.collectionCurrency();
    if (o.created_at.isEmpty()) o.created_at = m_core.nowIso();
    o.status = QStringLiteral("booked");
    // A deposit above the event total is refused, never cut to fit.
    if (MoneyInput().amount(std::max(o.deposit_paid, 0.0), QStringLiteral("The deposit")).refused(error))
        return false;
    if (o.deposit_paid > total + 0.005)
        return fail(error, QStringLiteral("The deposit of %1 %2 is more than the event total of %1 %3; nothing "
                                          "was booked.")
                               .arg(o.currency, fixed(o.deposit_paid), fixed(total)));
    // A negative deposit counts as none, and an excess within the half-cent slack is cut to the
    // total.
    const double deposit = std::min(std::max(o.deposit_paid, 0.0), total);
    o.deposit_paid = deposit;

    FinancialDocument doc;
    doc.currency = o.currency;
    doc.customer_name = o.client_or_org_name.trimmed();
    doc.customer_phone = o.client_phone.trimmed();
    doc.notes = QStringLiteral("BEO %1 — %2 @ %3 on %4 (%5 PAX)")
                    .arg(o.beo_number, o.event_title, o.hall_or_venue_name, o.event_date)
                    .arg(o.pax_headcount);
    // Headcount times rate is one line and the add-ons another, so together they make the total:
    // 120 guests at 1,500 is 180,000, and add-ons of 40,000 bring it to 220,000.
    doc.line_items = {
        untaxedLine(o.event_title + QStringLiteral(" — Banquet Catering (%1 PAX)").arg(o.pax_headcount),
                    QStringLiteral("PAX"), o.pax_headcount, o.rate_per_plate_or_pax)};
    if (o.venue_av_decor_addons > 0.005)
        doc.line_items.append(
            untaxedLine(o.hall_or_venue_name + QStringLiteral(" — Hall Hire, AV & Decor Package"),
                        QStringLiteral("pkg"), 1, o.venue_av_decor_addons));
    if (!writeInvoice(scope, tenant, doc, total, deposit, orDefault(paymentMethod, "M-Pesa"), o.beo_number,
                      error))
        return false;
    // Set only after writeInvoice, which assigns both the id and the number; settling finds the
    // invoice through this id.
    o.invoice_id = doc.id;
    o.invoice_doc_number = doc.doc_number;
    if (!scope.appendAudit(tenant, QStringLiteral("banquet_beo_booked"), QStringLiteral("info"),
                           QStringLiteral("Booked %1 (%2 · %3 PAX · Total %4 %5)")
                               .arg(o.beo_number, o.event_title)
                               .arg(o.pax_headcount)
                               .arg(o.currency, fixed(total))))
        return fail(error, QStringLiteral("The booking could not be added to the audit log."));
    if (!m_tillRegisters.prependToCollection(scope, loaded, o, error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The booking could not be saved."))) return false;
    order = o;
    // No check for an empty document is needed, unlike enrolment, because an event total of zero
    // was refused at the start.
    if (invoice) *invoice = doc;
    return true;
}

// Collects whatever the event still owes in one payment and closes the order. After that the
// deposit equals the total, so a repeated call finds no balance and posts no further payment.
bool Settlements::settleBanquetEventOrder(const QString &tenantId, const QString &orderId,
                                          const QString &paymentMethod, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the event was not settled."))) return false;
    const ScopedCollection loaded = m_store.readCollectionList(
        scope, industryCollection<BanquetEventOrder>.prefix, tenant, kBanquetLabel);
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<BanquetEventOrder> list = CollectionStore::recordsOf<BanquetEventOrder>(loaded);
    const auto it = byId(list, orderId);
    if (it == list.end()) return fail(error, QStringLiteral("Banquet Event Order not found."));
    BanquetEventOrder &o = *it;
    const double total = banquetTotal(o);
    const double balance = std::max(total - o.deposit_paid, 0.0);
    FinancialDocument invoice;
    // Without an outstanding balance or a findable invoice no payment is posted, and the order
    // still goes on to be completed.
    if (balance > 0.005 && !o.invoice_id.isEmpty() &&
        m_tables.documents.find(tenant, o.invoice_id, &invoice)) {
        // What the invoice still owes, when someone already paid part of it there.
        const double due = std::min(balance, invoice.balanceDue());
        // Taking the smaller figure avoids charging twice for money paid directly on the invoice.
        // With a total of 220,000 and a deposit of 50,000 the order shows 170,000 open; if the
        // invoice owes only 70,000, then 70,000 is posted.
        if (due > 0.005 &&
            !m_paymentPort.applyDocumentPayment(tenant, invoice.id, orDefault(paymentMethod, "M-Pesa"),
                                                o.beo_number, due, error))
            return false;
    }
    // Set to the full total rather than raised by `due`, so that payments made directly on the
    // invoice are covered too and the order shows no balance.
    o.deposit_paid = total;
    o.status = QStringLiteral("completed");
    if (!scope.appendAudit(tenant, QStringLiteral("banquet_beo_completed"), QStringLiteral("info"),
                           QStringLiteral("Completed & Settled Banquet BEO %1 (%2)")
                               .arg(o.beo_number, o.client_or_org_name)))
        return fail(error, QStringLiteral("The settlement could not be added to the audit log."));
    // The order was changed through a reference into `list`, so writing the list saves the new
    // status and deposit.
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(list), error)) return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The event could not be settled."));
}

} // namespace solvanta
