// The business's tables read on a connection of their own.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/store/BusinessRows.h"
#include "records/DocumentQuery.h"
#include "vault/ReadConnection.h"

#include <QJsonDocument>

namespace solvanta {

namespace {

// The owners' reads, not the domains' kept lists: those belong to the
// vault's own connection and thread. Where a domain shapes its rows, the
// shaping is the same here. Called with the reader on this thread.
void readBooksPart(DataDomains &d, ReadConnection &reader, const QString &tenantId, BusinessRows *out)
{
    // Shared by both readers below, so the books' rows come out alike whichever is called.
    DataTables &t = d.tables;
    out->inventory = t.inventory.readAll(tenantId);
    // A blank variant id is given afresh on every read, as the catalogue does.
    for (InventoryItem &item : out->inventory)
        for (ProductVariant &v : item.variants)
            if (v.id.isEmpty()) v.id = VaultCore::newUuid();
    out->customers = t.customers.readAll(tenantId);
    // Price tiers are kept apart from the customer rows, in one JSON value for each tenant, and
    // are laid over the list just read.
    QString tiers;
    // With no value, or an empty one, the customers stay as read. Text that is not valid JSON
    // parses to an empty object.
    if (reader.tryReadSecureValue(QStringLiteral("customer_price_tiers_") + tenantId, &tiers) && !tiers.isEmpty())
        Customers::applyTierMap(out->customers, QJsonDocument::fromJson(tiers.toUtf8()).object());
    out->vendors = d.suppliers.listVendors(tenantId);
    out->expenses = t.expenseBills.list(tenantId, QString());
}

} // namespace

// The smaller reading: inventory, customers, vendors and expenses only.
bool VaultDatabase::readBooksRows(ReadConnection &reader, const QString &tenantId, BusinessRows *out)
{
    // Checked before anything is read, so a refusal leaves `out` untouched. The reader must belong
    // to this very database and already be in a transaction, which the caller opens and ends.
    if (!out || reader.core() != this || !reader.inTransaction()) return false;
    // Has to stand before the first read and live until the last: the domains are not handed the
    // reader, so this object is what ties it to the thread.
    ReadConnection::OnThisThread readingThere(reader);
    readBooksPart(*m_domains, reader, tenantId, out);
    return true;
}

// Fills the books' part first and then the remaining lists, all within the caller's one
// transaction.
bool VaultDatabase::readBusinessRows(ReadConnection &reader, const QString &tenantId, BusinessRows *out)
{
    if (!out || reader.core() != this || !reader.inTransaction()) return false;
    ReadConnection::OnThisThread readingThere(reader);
    DataDomains &d = *m_domains;
    DataTables &t = d.tables;
    readBooksPart(d, reader, tenantId, out);
    out->categories = d.inventoryCategories.listInventoryCategories(tenantId);
    out->serials = t.serials.list(tenantId, QString(), QString());
    out->roles = d.accessRoles.listRoles(tenantId);
    out->staff = d.staffDirectory.listStaffMembers(tenantId);
    out->ledgerAccounts = d.chartOfAccounts.listLedgerAccounts(tenantId, false);
    out->journals = d.journals.listJournalEntries(tenantId);
    out->departments = d.accessRoles.listDepartments(tenantId);
    out->positions = d.accessRoles.listStaffPositions(tenantId);
    out->attendances = d.attendance.listAttendances(tenantId);
    out->tasks = d.staffTasks.listStaffTasks(tenantId);
    out->leaveRequests = d.staffTasks.listLeaveRequests(tenantId);
    out->payroll = d.payroll.listPayrollPayments(tenantId);
    out->zReports = d.zReports.listZReports(tenantId);
    out->campaigns = d.customerMessages.listPromotionCampaigns(tenantId);
    out->feedback = d.customerMessages.listCustomerFeedback(tenantId);
    return true;
}

// Hands documents over one at a time, so a long archive need not be held in memory. Each arrives
// as an rvalue, which `visit` may move from.
bool VaultDatabase::forEachDocument(ReadConnection &reader, const QString &tenantId,
                                    const std::function<bool(FinancialDocument &&)> &visit, bool withLines)
{
    if (reader.core() != this || !reader.inTransaction()) return false;
    ReadConnection::OnThisThread readingThere(reader);
    // Nothing is taken back from the walk, so true means it was run, not that every document was
    // visited.
    m_domains->tables.documents.forEach(tenantId, DocumentQuery{}, visit, withLines);
    return true;
}

// Also gives `visit` the stored bytes beside each document, for `openDocumentSeals` later.
bool VaultDatabase::forEachStoredDocument(
    ReadConnection &reader, const QString &tenantId,
    const std::function<bool(FinancialDocument &&, std::vector<QByteArray> &&)> &visit, bool withLines)
{
    if (reader.core() != this || !reader.inTransaction()) return false;
    ReadConnection::OnThisThread readingThere(reader);
    m_domains->tables.documents.forEachStored(tenantId, DocumentQuery{}, visit, withLines);
    return true;
}

// Pass a document together with the bytes that came with it. Needs no reader, so it can follow
// once the walk is over.
void VaultDatabase::openDocumentSeals(FinancialDocument &doc, const std::vector<QByteArray> &stored) const
{
    m_domains->tables.documents.openStored(doc, stored);
}

} // namespace solvanta
