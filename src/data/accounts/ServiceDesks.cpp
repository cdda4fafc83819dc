/*
 * Keeps a business's job cards and recurring schedules as two stored lists and turns their entries
 * into documents. A change opens a WriteScope, reads the list inside it, alters the records,
 * writes the whole list back against the same `loaded` state and commits. Documents and stock
 * moves made on the way share that scope, so a return before the commit drops them along with the
 * list. Callers' records and output pointers are filled after the commit has succeeded. Customer
 * linking goes through m_parties, whose prepare() is called before the scope opens.
 */
#include "data/accounts/ServiceDesks.h"

#include "data/desks/DeskStoredLists.h"
#include "data/documents/InvoiceStock.h"
#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "records/BookRules.h"
#include "records/DocumentArchive.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

// The members are references, so the plan port, the parties and the objects behind the context
// must outlive this one.
ServiceDesks::ServiceDesks(const DataContext &ctx, PlanPort &planPort, DocumentParties &parties)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_planPort(planPort),
      m_parties(parties)
{
}

namespace {

// Subtotal, tax and grand total of a document from its lines.
void totalLines(FinancialDocument &doc)
{
    // Used for both job card bills and recurring invoices, so that the two are totalled alike.
    fillDocumentTotals(doc);
    // Set after the totals, so that no document discount is stored whatever the call above left
    // here. A line's own discount_percent is not touched.
    doc.discount_amt = 0;
}

} // namespace

// The words are compared exactly, so "Weekly" with a capital counts as a month. The step starts
// from `from` alone and keeps no memory of an earlier day: a monthly schedule on 31 January goes
// to the last day of February, and the step after that starts from there, giving 28 March in a
// common year.
QDate ServiceDesks::nextRunDate(const QDate &from, const QString &frequency)
{
    if (frequency == QLatin1String("weekly")) return from.addDays(7);
    if (frequency == QLatin1String("quarterly")) return from.addMonths(3);
    if (frequency == QLatin1String("annual")) return from.addYears(1);
    return from.addMonths(1);
}

// ---- job cards ----

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<ServiceJobCard>(kServiceJobCardsPrefix, storedListOf<ServiceJobCard>.label));

// Read outside any scope, so the result is a picture of the moment for showing. The methods that
// change a card read the list again in their own scope and do not rely on this one.
std::vector<ServiceJobCard> ServiceDesks::loadServiceJobCards(const QString &tenantId)
{
    return CollectionStore::recordsOf<ServiceJobCard>(
        m_store.readCollectionList(kServiceJobCardsPrefix, tenantId, storedListOf<ServiceJobCard>.label));
}

// Works on the copy `c` and hands it back through `card` after the commit. When the save fails,
// the caller's card keeps its old state and shows no id or job number that was never stored.
bool ServiceDesks::saveServiceJobCard(const QString &tenantId, ServiceJobCard &card, bool takePartsFromStock,
                                      QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (tenant.isEmpty()) return fail(error, QStringLiteral("No business is open."));
    if (card.customer_name.trimmed().isEmpty())
        return fail(error, QStringLiteral("Enter the customer's name."));
    if (card.asset_description.trimmed().isEmpty())
        return fail(error, QStringLiteral("Enter the device, vehicle or equipment brought in."));
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the job card was not saved."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kServiceJobCardsPrefix, tenant, "job cards");
    // The write below replaces the whole list. Going on with an unreadable one would leave this
    // card in place of those already stored.
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<ServiceJobCard> cards = CollectionStore::recordsOf<ServiceJobCard>(loaded);

    ServiceJobCard c = card;
    const QString now = m_core.nowIso();
    if (c.id.isEmpty()) c.id = VaultCore::newUuid();
    c.tenant_id = tenant;
    // A card that has its number keeps it when saved again. A new number is worked out from the
    // list read in this scope, not from an earlier load.
    if (c.job_number.isEmpty())
        c.job_number = m_store.nextReference(loaded, "job_number", QStringLiteral("JOB-"),
                                                      QStringLiteral("JOB-"));
    if (c.currency.isEmpty()) c.currency = m_store.collectionCurrency();
    if (c.created_at.isEmpty()) c.created_at = now;
    c.updated_at = now;

    // Lines typed in without a product, or with no quantity, stay on the card and are billed but
    // move no stock. The -1 makes a part with qty 2 a move of -2. The flag takes the full
    // quantities as listed; they are not compared with the parts of the card already stored.
    if (takePartsFromStock) {
        QList<DocumentLineItem> parts;
        for (const DocumentLineItem &p : std::as_const(c.parts_used))
            if (!p.item_id.isEmpty() && p.qty > 0) parts.append(p);
        if (!m_planPort.movePlanGoods(scope, tenant, parts, -1, error)) return false;
    }
    const auto it =
        std::find_if(cards.begin(), cards.end(), [&](const ServiceJobCard &s) { return s.id == c.id; });
    // A card that was collected (billed) or cancelled stays so, whatever the
    // caller's copy says: an earlier copy saved again must not open it for a
    // second bill.
    const auto closed = [](const QString &status) {
        return status == QLatin1String("collected") || status == QLatin1String("cancelled");
    };
    // The stored status and bill number win here, while the other fields still come from the
    // caller's copy. If the stored card is "collected" and the copy says otherwise, the card stays
    // "collected" under its old bill number.
    if (it != cards.end() && closed(it->status)) {
        c.status = it->status;
        c.invoice_doc_number = it->invoice_doc_number;
    }
    if (it != cards.end())
        *it = c;
    else
        cards.insert(cards.begin(), c);
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(cards), error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved Job Card ") + c.job_number);
    if (!scope.commit(error, QStringLiteral("The job card could not be saved."))) return false;
    card = c;
    return true;
}

// The bill and the card's new status are written in one scope, so neither is stored without the
// other. No stock move is asked for here: parts leave through saveServiceJobCard. `document` may
// be null.
bool ServiceDesks::collectServiceJobCard(const QString &tenantId, const QString &cardId,
                                         const QString &paymentMethod, FinancialDocument *document,
                                         QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    m_parties.prepare(tenant);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the job card was not billed."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kServiceJobCardsPrefix, tenant, "job cards");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<ServiceJobCard> cards = CollectionStore::recordsOf<ServiceJobCard>(loaded);
    const auto it =
        std::find_if(cards.begin(), cards.end(), [&](const ServiceJobCard &s) { return s.id == cardId; });
    if (it == cards.end()) return fail(error, QStringLiteral("The job card was not found."));
    // A reference into `cards`, so the changes made to it further down are in the list that is
    // written back.
    ServiceJobCard &card = *it;
    // A card is billed once.
    if (card.status == QLatin1String("collected"))
        return fail(error, QStringLiteral("Job card %1 was already collected and billed on %2.")
                               .arg(card.job_number, card.invoice_doc_number));
    if (card.status == QLatin1String("cancelled"))
        return fail(error,
                    QStringLiteral("Job card %1 is cancelled and cannot be billed.").arg(card.job_number));

    const bool credit = FinancialDocument::isCreditMethod(paymentMethod);
    FinancialDocument doc;
    doc.id = VaultCore::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = tenant;
    doc.doc_type = credit ? QStringLiteral("invoice") : QStringLiteral("receipt");
    // The number is asked for by type, so doc_type has to be set first.
    doc.doc_number = m_tables.documents.nextNumber(tenant, doc.doc_type, m_core.today());
    doc.currency = card.currency;
    doc.customer_name = card.customer_name;
    doc.customer_phone = card.customer_phone;
    doc.payment_method = paymentMethod.trimmed().isEmpty() ? QStringLiteral("Cash") : paymentMethod.trimmed();
    doc.notes = QStringLiteral("Service / Repair Job Card %1 — %2 (%3)")
                    .arg(card.job_number, card.asset_description, card.serial_or_plate);
    // A charge of half a cent or less would print as 0.00 and gets no line. The labour line bears
    // no tax; the parts added after it keep the rates they have on the card.
    if (card.labour_charge > 0.005) {
        DocumentLineItem labour;
        labour.name = QStringLiteral("Workshop / Service Labour — %1 (%2)")
                          .arg(card.asset_description, card.job_number);
        labour.unit = QStringLiteral("service");
        labour.qty = 1;
        labour.unit_price = card.labour_charge;
        labour.discount_percent = 0;
        labour.tax_rate = 0;
        doc.line_items.append(labour);
    }
    doc.line_items += card.parts_used;
    // Has to come before the deposit is worked out, since the deposit is capped at grand_total. On
    // a bill of 1,500, a deposit of 2,000 counts as 1,500.
    totalLines(doc);

    // The deposit taken when the card was opened is already paid: it comes
    // off what is charged now.
    const double deposit = card.deposit_paid > 0.01 ? std::min(card.deposit_paid, doc.grand_total) : 0.0;
    QJsonObject meta{{QStringLiteral("job_number"), card.job_number}};
    // On credit the deposit counts as a first payment. With a total of 5,000, a deposit of 2,000
    // gives "partial" with amount_paid 2,000, one of 5,000 gives "paid", and none gives "unpaid"
    // with no amount_paid at all. The cent added in the test lets a rounding difference pass as
    // fully paid.
    if (credit) {
        if (deposit > 0) meta.insert(QStringLiteral("amount_paid"), deposit);
        doc.status = deposit <= 0                        ? QStringLiteral("unpaid")
                     : deposit + 0.01 >= doc.grand_total ? QStringLiteral("paid")
                                                         : QStringLiteral("partial");
    } else {
        doc.status = QStringLiteral("paid");
        // The receipt keeps the full total, and the metadata tells what came in earlier from what
        // comes in now. For a total of 5,000 with a deposit of 2,000, deposit_paid is 2,000 and
        // amount_collected is 3,000.
        if (deposit > 0) {
            meta.insert(QStringLiteral("deposit_paid"), deposit);
            meta.insert(QStringLiteral("amount_collected"),
                        roundToMinorUnit(doc.grand_total - deposit, doc.currency));
        }
    }
    if (deposit > 0)
        doc.notes += QStringLiteral(" · Deposit %1 %2 already paid").arg(doc.currency, fixed(deposit));
    doc.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
    doc.created_at = m_core.nowIso();
    // The customer is linked before the document is written because the link ends up in the
    // document's metadata, where runDueRecurringSchedules reads customer_id back. Setting
    // doc.metadata after this call would lose it.
    if (!m_parties.linkCustomer(scope, doc, error) ||
        !m_tables.documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                  error))
        return false;

    card.status = QStringLiteral("collected");
    // Quoted back to the user when someone tries to bill the card again.
    card.invoice_doc_number = doc.doc_number;
    card.updated_at = m_core.nowIso();
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(cards), error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + doc.doc_number);
    if (!scope.commit(error, QStringLiteral("The job card could not be billed."))) return false;
    if (document) *document = doc;
    return true;
}

// ---- recurring schedules ----

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<RecurringSchedule>(kRecurringSchedulesPrefix,
                                              storedListOf<RecurringSchedule>.label));

std::vector<RecurringSchedule> ServiceDesks::loadRecurringSchedules(const QString &tenantId)
{
    return CollectionStore::recordsOf<RecurringSchedule>(m_store.readCollectionList(
        kRecurringSchedulesPrefix, tenantId, storedListOf<RecurringSchedule>.label));
}

// A schedule with a known id is replaced whole, with next_run_date and generated_count taken from
// the caller's copy too. As with job cards, the completed copy reaches the caller after the
// commit.
bool ServiceDesks::saveRecurringSchedule(const QString &tenantId, RecurringSchedule &schedule, QString *error)
{
    if (schedule.customer_name.trimmed().isEmpty())
        return fail(error, QStringLiteral("Enter the customer's name."));
    if (schedule.items.isEmpty()) return fail(error, QStringLiteral("Add at least one line to bill."));
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the schedule was not saved."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kRecurringSchedulesPrefix, tenant, "recurring schedules");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<RecurringSchedule> list = CollectionStore::recordsOf<RecurringSchedule>(loaded);
    RecurringSchedule s = schedule;
    if (s.id.isEmpty()) s.id = VaultCore::newUuid();
    s.tenant_id = tenant;
    if (s.schedule_number.isEmpty())
        s.schedule_number = m_store.nextReference(
            loaded, "schedule_number", QStringLiteral("REC-SCH-"), QStringLiteral("REC-SCH-"));
    if (s.currency.isEmpty()) s.currency = m_store.collectionCurrency();
    // Without a date the schedule starts today, so a run for today already bills it.
    if (s.next_run_date.isEmpty()) s.next_run_date = m_core.todayIso();
    if (s.created_at.isEmpty()) s.created_at = m_core.nowIso();
    const auto it =
        std::find_if(list.begin(), list.end(), [&](const RecurringSchedule &r) { return r.id == s.id; });
    if (it != list.end())
        *it = s;
    else
        list.insert(list.begin(), s);
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(list), error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The schedule could not be saved."))) return false;
    schedule = s;
    return true;
}

bool ServiceDesks::deleteRecurringSchedule(const QString &tenantId, const QString &scheduleId, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the schedule was not deleted."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kRecurringSchedulesPrefix, tenant, "recurring schedules");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<RecurringSchedule> list = CollectionStore::recordsOf<RecurringSchedule>(loaded);
    const auto end = std::remove_if(list.begin(), list.end(),
                                    [&](const RecurringSchedule &r) { return r.id == scheduleId; });
    // remove_if returns the end of the list when nothing matched. Testing that before the erase
    // tells an unknown id from a deletion, and nothing is written for it. Invoices the schedule
    // issued earlier are not touched.
    if (end == list.end()) return fail(error, QStringLiteral("The schedule was not found."));
    list.erase(end, list.end());
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(list), error)) return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The schedule could not be deleted."));
}

// One scope covers all the schedules, so a failure on the last one also drops the invoices made
// before it. A schedule gets at most one invoice a run, however late it is: a monthly one due 1
// March and run on 20 May is billed once and moved to 1 April, and needs two more runs to catch
// up. The result 0 means either nothing due or a failure; *error tells them apart.
int ServiceDesks::runDueRecurringSchedules(const QString &tenantId, const QDate &asOf, QStringList *numbers,
                                           QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    m_parties.prepare(tenant);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; no schedule was run."))) return 0;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kRecurringSchedulesPrefix, tenant, "recurring schedules");
    if (!loaded.readable) {
        fail(error, CollectionStore::unreadableMessage(loaded));
        return 0;
    }
    std::vector<RecurringSchedule> list = CollectionStore::recordsOf<RecurringSchedule>(loaded);
    QStringList issued;
    for (RecurringSchedule &s : list) {
        // A skipped schedule keeps its next_run_date, so one switched on again is still due from
        // the old date.
        if (!s.is_active || s.items.isEmpty()) continue;
        // The first ten characters are the day, so a stored value with a time after it is read as
        // well. A date that cannot be read bills nothing.
        const QDate due = QDate::fromString(s.next_run_date.left(10), Qt::ISODate);
        if (!due.isValid() || due > asOf) continue;
        FinancialDocument doc;
        doc.id = VaultCore::newUuid();
        doc.local_uuid = doc.id;
        doc.tenant_id = tenant;
        doc.doc_type = QStringLiteral("invoice");
        doc.doc_number = m_tables.documents.nextNumber(tenant, doc.doc_type, m_core.today());
        doc.status = QStringLiteral("sent");
        doc.currency = s.currency;
        doc.customer_name = s.customer_name;
        doc.customer_phone = s.customer_phone;
        doc.customer_email = s.customer_email;
        doc.payment_method = QStringLiteral("On Credit");
        doc.notes = QStringLiteral("Recurring Retainer Invoice (%1 • %2)")
                        .arg(s.schedule_number, s.frequency.toUpper());
        doc.line_items = s.items;
        // The goods leave at what they cost now, not at a cost the schedule
        // kept from when it was set up.
        for (DocumentLineItem &line : doc.line_items) {
            // The invoice's copy of the lines is changed, not s.items. A line without a product,
            // or whose product cannot be read, keeps the cost it came with.
            InventoryItem product;
            if (!line.item_id.isEmpty() && m_tables.inventory.readById(tenant, line.item_id, &product))
                line.unit_cost = soldUnitCost(product, line.variant_id);
        }
        totalLines(doc);
        doc.created_at = m_core.nowIso();
        // The named customer must be in the metadata before linkCustomer runs. With no id it is
        // left empty, and the customer is looked for by phone or name instead.
        if (!s.customer_id.trimmed().isEmpty())
            doc.metadata = QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("customer_id"), s.customer_id.trimmed()}})
                    .toJson(QJsonDocument::Compact));
        // The goods it sells leave the shelf as it is issued, as any
        // invoice's do, so the cost of goods it books is of goods that left.
        if (!settleInvoiceStock(scope, m_tables, m_core.today(), doc, nullptr, error)) return 0;
        if (!m_parties.linkCustomer(scope, doc, error) ||
            !m_tables.documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                      error))
            return 0;
        // The schedule keeps the customer it bills, found or added once.
        s.customer_id = QJsonDocument::fromJson(doc.metadata.toUtf8())
                            .object()
                            .value(QLatin1String("customer_id"))
                            .toString();
        s.last_generated_doc_number = doc.doc_number;
        ++s.generated_count;
        // Counted from the date that was due, not from the day of the run, so a late run does not
        // shift the billing day: due on the 1st and run on the 9th, a monthly schedule is next due
        // on the 1st.
        s.next_run_date = nextRunDate(due, s.frequency).toString(Qt::ISODate);
        issued.append(doc.doc_number);
    }
    // No schedule was changed either, so there is no list to write.
    if (issued.isEmpty()) return 0;
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(list), error)) return 0;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The recurring invoices could not be saved."))) return 0;
    if (numbers) *numbers += issued;
    return int(issued.size());
}

} // namespace solvanta
