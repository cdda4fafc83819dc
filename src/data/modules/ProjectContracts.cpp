/*
 * Stores project contracts and bills them in stages, by interim certificates and one final
 * retention release. Saving merges the caller's edit with the stored billing figures inside one
 * write scope. Both billing actions change the stored contract through the module store, writing
 * an unpaid invoice first and then updating the running totals on the same record. Those totals
 * decide how much may still be billed, whether retention can be released and when the contract is
 * completed.
 */
#include "data/modules/ProjectContracts.h"
#include "data/desks/DeskStoredLists.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace solvanta {

ProjectContracts::ProjectContracts(const DataContext &ctx, ModuleStore &moduleStore)
    : m_core(ctx.core), m_store(ctx.collections), m_moduleStore(moduleStore)
{
}

namespace {

constexpr CollectionRules<ProjectContract> kContracts{.prefix = kProjectContractsPrefix,
                                                      .label = "project contracts",
                                                      .reference = &ProjectContract::project_number,
                                                      .referenceFormat = "PRJ-%1",
                                                      .currency = &ProjectContract::currency,
                                                      .createdAt = &ProjectContract::created_at};

bool fullyBilled(const ProjectContract &c)
{
    // The 0.05 allowance matches the one used when a certificate is checked, so small rounding
    // differences do not keep a contract open: 999.96 billed of 1000 counts as full.
    return c.gross_billed_to_date + 0.05 >= c.contract_value;
}

} // namespace

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<ProjectContract>(kContracts.prefix, kContracts.label));

std::vector<ProjectContract> ProjectContracts::loadProjectContracts(const QString &tenantId)
{
    return m_store.loadCollection(kContracts, tenantId);
}

bool ProjectContracts::saveProjectContract(const QString &tenantId, ProjectContract &contract, QString *error)
{
    // The negated comparison also refuses a NaN contract value.
    if (contract.client_name.trimmed().isEmpty() || contract.project_title.trimmed().isEmpty() ||
        !(contract.contract_value > 0)) {
        if (error)
            *error = QStringLiteral("Enter the client, the project title and a contract value above 0.");
        return false;
    }
    // Changes are made on a copy, so the caller's contract stays as it was if the save or the
    // commit fails.
    ProjectContract c = contract;
    // NaN is tested first because clamping would let it through. Otherwise 45 becomes 30 and -5
    // becomes 0.
    c.retention_percent = std::isnan(c.retention_percent) ? 0.0 : std::clamp(c.retention_percent, 0.0, 30.0);
    // The stored figures are read and the contract written in one scope, so
    // a certificate cannot slip in between.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the contract was not saved."))) return false;
    const bool saved = m_store.editCollection(
        scope, kContracts, tenantId,
        [&](std::vector<ProjectContract> &stored, const ScopedCollection &loaded, QString *) {
            const auto it = std::find_if(stored.begin(), stored.end(),
                                         [&](const ProjectContract &s) { return s.id == c.id; });
            if (it != stored.end()) {
                // Whatever the caller holds in these four fields is replaced by the stored values.
                // The status is not among them, so an edit may change it.
                c.gross_billed_to_date = it->gross_billed_to_date;
                c.retention_held_to_date = it->retention_held_to_date;
                c.retention_released = it->retention_released;
                c.last_invoice_number = it->last_invoice_number;
            } else {
                // A new contract starts with nothing billed or held, whatever the caller filled
                // in.
                c.gross_billed_to_date = 0;
                c.retention_held_to_date = 0;
                c.retention_released = false;
                c.last_invoice_number.clear();
                c.status = QStringLiteral("active");
            }
            // The record as returned from the store is kept, since this is what the caller
            // receives after the commit.
            c = m_store.putRecord(kContracts, loaded.tenantId, stored, c);
            return true;
        },
        error);
    if (!saved || !scope.commit(error, QStringLiteral("The contract could not be saved to the vault.")))
        return false;
    contract = c;
    return true;
}

bool ProjectContracts::billProjectContractIpc(const QString &tenantId, const QString &contractId,
                                              const QString &milestone, double grossValuation,
                                              FinancialDocument *invoiceOut, QString *error)
{
    // Amounts up to half a cent, and NaN, are refused before the contract is looked up.
    if (!(grossValuation > 0.005)) {
        if (error) *error = QStringLiteral("Enter a positive gross milestone valuation.");
        return false;
    }
    // Lives outside the callback, which fills it by reference, so it can be handed to the caller
    // once the whole action has succeeded.
    FinancialDocument invoice;
    const bool ok = m_moduleStore.actOnRecord(
        kContracts, tenantId, contractId, QStringLiteral("Project contract not found."),
        [&](WriteScope &scope, const QString &tenant, ProjectContract &c, std::vector<ProjectContract> &,
            QString *err) {
            // Never below 0, so a contract whose value was edited to less than what is already
            // billed has nothing left to bill.
            const double unbilled = std::max(0.0, c.contract_value - c.gross_billed_to_date);
            // With a value of 1000 and 700 billed, 300 is left: a valuation of 300.04 passes as
            // rounding, and 310 is refused.
            if (grossValuation > unbilled + 0.05) {
                if (err)
                    *err = QStringLiteral("Milestone valuation exceeds remaining unbilled contract balance.");
                return false;
            }
            // The rate is the one stored on the contract. A gross valuation of 10000 at 10% holds
            // back 1000 and invoices 9000.
            const double retention = grossValuation * c.retention_percent / 100.0;
            const double net = std::max(0.0, grossValuation - retention);
            const QString label = milestone.trimmed();
            invoice = m_moduleStore.moduleDocument(tenant, QStringLiteral("invoice"),
                                                   QStringLiteral("unpaid"), c.currency);
            invoice.customer_name = c.client_name;
            // All values go into one arg call, which fills the placeholders in a single pass, so a
            // percent sign typed in the milestone text is not taken for a placeholder.
            invoice.notes =
                QStringLiteral("%1 — %2 (Gross %3 %4 less %5% Retention %3 %6)")
                    .arg(c.project_number,
                         label.isEmpty() ? QStringLiteral("Interim Payment Certificate (IPC)") : label,
                         c.currency, QString::number(grossValuation, 'f', 2),
                         QString::number(c.retention_percent, 'f', 1), QString::number(retention, 'f', 2));
            // One untaxed line of quantity 1 carries the net amount, so the line, the subtotal and
            // the grand total must all stay equal.
            invoice.line_items = {untaxedLine(
                QStringLiteral("%1 — %2 (Net Payable IPC)")
                    .arg(c.project_title, label.isEmpty() ? QStringLiteral("Progress Valuation") : label),
                QStringLiteral("ipc"), 1, net)};
            invoice.subtotal = net;
            invoice.grand_total = net;
            // The project id is stored only together with a customer id; a contract without a
            // linked customer gives an invoice without this metadata.
            if (!c.customer_id.isEmpty())
                invoice.metadata = QString::fromUtf8(
                    QJsonDocument(QJsonObject{{QStringLiteral("customer_id"), c.customer_id},
                                              {QStringLiteral("project_id"), c.id}})
                        .toJson(QJsonDocument::Compact));
            if (!m_moduleStore.writeModuleDocument(scope, invoice, nullptr)) {
                if (err) *err = QStringLiteral("Could not generate Interim Payment Certificate invoice.");
                return false;
            }
            // The gross is added, not the invoiced net, because the contract value is measured in
            // gross. For the 10000 example, billed rises by 10000 and held retention by 1000.
            c.gross_billed_to_date += grossValuation;
            c.retention_held_to_date += retention;
            c.last_invoice_number = invoice.doc_number;
            // Completion needs both full billing and released retention; whichever of the two
            // comes last sets the status, so the release action makes a similar test.
            if (fullyBilled(c) && c.retention_released) c.status = QStringLiteral("completed");
            return true;
        },
        error);
    if (ok && invoiceOut) *invoiceOut = invoice;
    return ok;
}

bool ProjectContracts::releaseProjectContractRetention(const QString &tenantId, const QString &contractId,
                                                       FinancialDocument *invoiceOut, QString *error)
{
    FinancialDocument invoice;
    const bool ok = m_moduleStore.actOnRecord(
        kContracts, tenantId, contractId, QStringLiteral("Project contract not found."),
        [&](WriteScope &scope, const QString &tenant, ProjectContract &c, std::vector<ProjectContract> &,
            QString *err) {
            // Retention is released as one sum and only once. A balance of half a cent or less
            // counts as nothing to release.
            if (c.retention_released || c.retention_held_to_date <= 0.005) {
                if (err) *err = QStringLiteral("No unreleased retention balance available on this contract.");
                return false;
            }
            invoice = m_moduleStore.moduleDocument(tenant, QStringLiteral("invoice"),
                                                   QStringLiteral("unpaid"), c.currency);
            invoice.customer_name = c.client_name;
            invoice.notes = QStringLiteral("Final Retention Release Certificate — %1 (%2)")
                                .arg(c.project_number, c.project_title);
            // Invoices the whole balance built up by the certificates: three that each held 1000
            // give one line of 3000.
            invoice.line_items = {
                untaxedLine(QStringLiteral("Defects Liability Retention Release — ") + c.project_title,
                            QStringLiteral("ret"), 1, c.retention_held_to_date)};
            invoice.subtotal = c.retention_held_to_date;
            invoice.grand_total = c.retention_held_to_date;
            if (!m_moduleStore.writeModuleDocument(scope, invoice, nullptr)) {
                if (err) *err = QStringLiteral("Could not generate the retention release invoice.");
                return false;
            }
            // The billed total is left alone, because the retention was already inside the gross
            // of each certificate. Setting the flag is what stops a second release.
            c.retention_released = true;
            c.last_invoice_number = invoice.doc_number;
            if (fullyBilled(c)) c.status = QStringLiteral("completed");
            return true;
        },
        error);
    if (ok && invoiceOut) *invoiceOut = invoice;
    return ok;
}

} // namespace solvanta
