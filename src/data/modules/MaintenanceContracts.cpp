/*
 * Enrols contracts and counts their visits by handing the module store a callback that edits the
 * record inside the store's own write. What belongs with the change, an invoice or an audit line,
 * is written through the same scope, and a callback that returns false makes the call fail. Both
 * methods keep their results in locals and fill the caller's pointers only after the store reports
 * success.
 */
#include "data/modules/MaintenanceContracts.h"
#include "data/desks/DeskStoredLists.h"

#include <algorithm>

namespace solvanta {

MaintenanceContracts::MaintenanceContracts(const DataContext &ctx, ModuleStore &moduleStore)
    : m_core(ctx.core), m_store(ctx.collections), m_moduleStore(moduleStore)
{
}

namespace {

constexpr CollectionRules<AmcServiceContract> kContracts{.prefix = kAmcServiceContractsPrefix,
                                                         .label = "maintenance contracts",
                                                         .reference = &AmcServiceContract::contract_number,
                                                         .referenceFormat = "AMC-%1",
                                                         .currency = &AmcServiceContract::currency,
                                                         .createdAt = &AmcServiceContract::created_at,
                                                         .createOnly = true};

} // namespace

int amcVisitIntervalDays(int visitsPerYear)
{
    // The division is whole: 4 visits give 365 / 4 = 91 days. 0 or less counts as 1 visit, which
    // also rules out a division by zero. From 13 visits on the floor applies: 365 / 13 = 28 is
    // returned as 30.
    return std::max(30, 365 / std::max(1, visitsPerYear));
}

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<AmcServiceContract>(kContracts.prefix, kContracts.label));

std::vector<AmcServiceContract> MaintenanceContracts::loadAmcServiceContracts(const QString &tenantId)
{
    return m_store.loadCollection(kContracts, tenantId);
}

bool MaintenanceContracts::enrollAmcServiceContract(const QString &tenantId, AmcServiceContract &contract,
                                                    bool issueInvoice, FinancialDocument *invoiceOut,
                                                    QString *error)
{
    if (contract.client_name.trimmed().isEmpty() || contract.covered_equipment.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Enter the client and the covered equipment.");
        return false;
    }
    FinancialDocument invoice;
    bool issued = false;
    const bool ok = m_moduleStore.addRecord(
        kContracts, tenantId, contract,
        [&](WriteScope &scope, const QString &tenant, AmcServiceContract &c,
            std::vector<AmcServiceContract> &, QString *err) {
            // Raised before use, because the interval, the invoice notes and the later visit limit
            // read these values; a contract entered with 0 visits is stored with 1.
            c.preventive_visits_per_year = std::max(1, c.preventive_visits_per_year);
            c.sla_response_hours = std::max(1, c.sla_response_hours);
            const QDate day = m_core.today();
            // A due date or end date supplied by the caller is kept; only a blank one is counted
            // from today.
            if (c.next_service_due_date.isEmpty())
                c.next_service_due_date =
                    day.addDays(amcVisitIntervalDays(c.preventive_visits_per_year)).toString(Qt::ISODate);
            if (c.contract_end_date.isEmpty()) c.contract_end_date = day.addDays(365).toString(Qt::ISODate);
            c.status = QStringLiteral("active");
            // Returning true here stores the contract without an invoice and leaves issued false.
            // A fee up to 0.005 counts as none.
            if (!issueInvoice || c.annual_fee <= 0.005) return true;

            invoice = m_moduleStore.moduleDocument(tenant, QStringLiteral("invoice"),
                                                   QStringLiteral("unpaid"), c.currency);
            invoice.customer_name = c.client_name;
            invoice.customer_phone = c.client_phone;
            invoice.notes =
                QStringLiteral("Annual SLA Maintenance Contract %1 (%2h SLA · %3 Preventive Visits/Yr)")
                    .arg(c.contract_number)
                    .arg(c.sla_response_hours)
                    .arg(c.preventive_visits_per_year);
            // One unit at the whole fee and no tax, so the line equals both totals set below: a
            // fee of 12,000 gives 1 x 12,000 and totals of 12,000.
            invoice.line_items = {
                untaxedLine(QStringLiteral("AMC Preventive Maintenance — ") + c.covered_equipment,
                            QStringLiteral("yr"), 1, c.annual_fee)};
            invoice.subtotal = c.annual_fee;
            invoice.grand_total = c.annual_fee;
            if (!m_moduleStore.writeModuleDocument(scope, invoice, err)) return false;
            // Set while the contract is still to be stored, so the saved record points to its
            // invoice.
            c.invoice_doc_number = invoice.doc_number;
            issued = true;
            return true;
        },
        error);
    // Without the issued test, a contract enrolled with no fee would overwrite the caller's
    // document with an empty one.
    if (ok && issued && invoiceOut) *invoiceOut = invoice;
    return ok;
}

bool MaintenanceContracts::recordAmcPreventiveVisit(const QString &tenantId, const QString &contractId,
                                                    const QString &notes, AmcServiceContract *updated,
                                                    QString *error)
{
    AmcServiceContract result;
    const bool ok = m_moduleStore.actOnRecord(
        kContracts, tenantId, contractId, QStringLiteral("The maintenance contract was not found."),
        [&](WriteScope &scope, const QString &tenant, AmcServiceContract &c,
            std::vector<AmcServiceContract> &, QString *err) {
            // Tested before counting: with 4 visits a year, 3 completed still allows one more, and
            // 4 is refused.
            if (c.visits_completed >= c.preventive_visits_per_year) {
                if (err)
                    *err = QStringLiteral("All %1 preventive visits of %2 are used.")
                               .arg(c.preventive_visits_per_year)
                               .arg(c.contract_number);
                return false;
            }
            ++c.visits_completed;
            const int interval = amcVisitIntervalDays(c.preventive_visits_per_year);
            const QDate day = m_core.today();
            // Only the date part is read, so a stored time does not matter. A blank or malformed
            // date is invalid and takes the today branch below.
            const QDate due = QDate::fromString(c.next_service_due_date.left(10), Qt::ISODate);
            // An early visit keeps the planned rhythm; one made on the due day or later restarts
            // it from today. At 91 days, a visit 5 days early puts the next one 96 days from now,
            // and a visit 10 days late puts it 91 days from now.
            const QDate next = due.isValid() && due > day ? due.addDays(interval) : day.addDays(interval);
            c.next_service_due_date = next.toString(Qt::ISODate);
            const QString trimmed = notes.trimmed();
            const QString summary = QStringLiteral("Completed AMC Preventive Visit %1/%2 on %3 (%4)%5")
                                        .arg(c.visits_completed)
                                        .arg(c.preventive_visits_per_year)
                                        .arg(c.contract_number, c.client_name,
                                             trimmed.isEmpty() ? QString() : QStringLiteral(" — ") + trimmed);
            // The count and its audit line stand or fall together: a failed audit write refuses
            // the visit.
            if (!scope.appendAudit(tenant, QStringLiteral("amc_preventive_visit"), QStringLiteral("info"),
                                   summary)) {
                if (err) *err = QStringLiteral("The visit could not be written to the audit log.");
                return false;
            }
            result = c;
            return true;
        },
        error);
    if (ok && updated) *updated = result;
    return ok;
}

} // namespace solvanta
