// The facade's forwarders to the domains of products and stock.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/store/ImportBesideTheTill.h"
#include "data/tables/DataTables.h"
#include "vault/TillHold.h"

#include <QCoreApplication>

#include <thread>

namespace solvanta {

std::vector<InventoryItem> VaultDatabase::listInventoryItems(const QString &tenantId, bool activeOnly)
{
    return m_domains->catalogue.listInventoryItems(tenantId, activeOnly);
}

std::vector<InventoryItem> VaultDatabase::listLowStockItems(const QString &tenantId)
{
    return m_domains->catalogue.listLowStockItems(tenantId);
}

std::vector<InventoryItem> VaultDatabase::inventoryItemsByIds(const QString &tenantId, const QStringList &ids)
{
    return m_domains->catalogue.inventoryItemsByIds(tenantId, ids);
}

bool VaultDatabase::inventoryItemById(const QString &tenantId, const QString &id, InventoryItem *out)
{
    return m_domains->catalogue.inventoryItemById(tenantId, id, out);
}

// The snapshot is shared and const: several holders can keep the same one, and none can alter it
// through this pointer. It stays alive as long as one of them holds it.
std::shared_ptr<const CatalogueSnapshot> VaultDatabase::catalogueSnapshot(const QString &tenantId)
{
    return m_domains->catalogue.catalogueSnapshot(tenantId);
}

bool VaultDatabase::readCatalogueAhead(const QString &tenantId, std::function<void()> whenRead)
{
    // Goes to the inventory table directly, not through the catalogue domain. The callback is
    // taken by value and moved on, so it must not be used here after this call.
    return m_domains->tables.inventory.readAhead(tenantId, std::move(whenRead));
}

std::vector<InventoryItem> VaultDatabase::searchInventoryItems(const QString &tenantId, const QString &text,
                                                               bool activeOnly, int limit)
{
    return m_domains->catalogue.searchInventoryItems(tenantId, text, activeOnly, limit);
}

bool VaultDatabase::findInventoryItemByBarcode(const QString &tenantId, const QString &barcode,
                                               InventoryItem *found, QString *variantId)
{
    return m_domains->catalogue.findInventoryItemByBarcode(tenantId, barcode, found, variantId);
}

bool VaultDatabase::saveInventoryItem(const InventoryItem &item, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::catalogue, error)) return false;
    return m_domains->catalogue.saveInventoryItem(item, enqueue, error);
}

CatalogueSummary VaultDatabase::catalogueSummary(const QString &tenantId)
{
    return m_domains->catalogue.catalogueSummary(tenantId);
}

bool VaultDatabase::saveInventoryItemKeepingStock(const InventoryItem &item, bool enqueue, QString *error)
{
    // Keeping the stock figure does not lower the bar: the right is the same as for
    // saveInventoryItem.
    if (!m_domains->gate.allows(guards::catalogue, error)) return false;
    return m_domains->catalogue.saveInventoryItemKeepingStock(item, enqueue, error);
}

bool VaultDatabase::importInventoryItems(const QString &tenantId, const std::vector<CatalogueImportRow> &rows,
                                         CatalogueImportResult *result, QString *error)
{
    if (!m_domains->gate.allows(guards::catalogue, tenantId, error)) return false;
    return m_domains->catalogue.importInventoryItems(tenantId, rows, result, error);
}

namespace {

// The vault's part of a job, on the calling thread before the worker starts.
bool prepareImport(VaultDatabase &vault, CatalogueImportJob &job)
{
    // Checked first because the steps below ask the vault for its tenant and profile. The reason
    // is left in job.error, and both callers stop before any writing starts.
    if (!vault.isOpen()) {
        job.error = QStringLiteral("The vault is not open.");
        return false;
    }
    if (job.tenantId.isEmpty()) job.tenantId = vault.currentTenantId();
    job.currency = vault.loadTenantProfile().base_currency.trimmed();
    // Trimming comes first, so a profile currency made of blanks counts as unset and becomes KES,
    // as an empty one does, while " USD " is carried as USD.
    if (job.currency.isEmpty()) job.currency = QStringLiteral("KES");
    return true;
}

} // namespace

// The blocking form: the caller waits until the worker has finished and finds the result in job.
// The writing runs on a thread of its own all the same, inside the scope of the till hold.
bool VaultDatabase::importInventoryStream(CatalogueImportJob &job)
{
    if (!m_domains->gate.allows(guards::catalogue, job.tenantId, &job.error)) return false;
    if (!prepareImport(*this, job)) return false;
    {
        // The hold is taken before the worker starts and let go at the closing brace, after the
        // join. The inner block exists for that: moving the fold or the posted events into it
        // would run them before the hold has ended.
        const TillHold hold(*this, QString::fromUtf8(kImportHoldsTillTitle), QString::fromUtf8(kImportHoldsTill));
        // Capturing job by reference works only because of the join below, which keeps this frame
        // alive until the worker ends. An exception that escaped the worker would end the process
        // through std::terminate, so a failure has to be reported in the job.
        std::thread writing([this, &job] { m_domains->catalogue.importInventoryStream(job); });
        // A std::thread destroyed while still joinable also calls std::terminate. The join makes
        // the worker's writes to job visible here, so job.imported can be read below without a
        // lock.
        writing.join();
    }
    // An import that did not go through skips the fold, yet the posted events below are still
    // delivered.
    if (job.imported) foldLogBesideTheTill();
    // The import's notices, and its caches' actions, now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return job.imported;
}

// The form that takes a callback for the end of the job. The job must not be null, as it is read
// at once. If the gate or the preparation refuses, the call returns false with the reason in
// job->error, and done is not called.
bool VaultDatabase::importInventoryStreamLater(std::shared_ptr<CatalogueImportJob> job, std::function<void()> done)
{
    if (!m_domains->gate.allows(guards::catalogue, job->tenantId, &job->error)) return false;
    if (!prepareImport(*this, *job)) return false;
    // Has to be set before the job is handed over, because from then on the import may be running.
    job->holdNotices = true;
    // Both the argument and the lambda hold a copy of the shared pointer, which keeps the job and
    // the address of its notices valid. Do not move job into either: other arguments read through
    // job, and the order in which arguments are evaluated is not fixed. The value returned is the
    // helper's, not job->imported.
    return writeImportBesideTheTill(
        *this, m_domains->tables, QString::fromUtf8(kImportHoldsTillTitle), QString::fromUtf8(kImportHoldsTill), job,
        job->tenantId, &job->notices, [this, job] { m_domains->catalogue.importInventoryStream(*job); },
        std::move(done));
}

bool VaultDatabase::deactivateInventoryItem(const QString &tenantId, const QString &itemId, QString *error)
{
    if (!m_domains->gate.allows(guards::catalogue, tenantId, error)) return false;
    return m_domains->catalogue.deactivateInventoryItem(tenantId, itemId, error);
}

QJsonObject VaultDatabase::inventoryItemOutboxPayload(const InventoryItem &item)
{
    return Catalogue::inventoryItemOutboxPayload(item);
}

void VaultDatabase::rollUpVariants(InventoryItem &item)
{
    // The item is passed by non-const reference, so a caller who needs it as it was has to keep a
    // copy.
    return Catalogue::rollUpVariants(item);
}

bool VaultDatabase::saveInventoryCategory(const InventoryCategory &category, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::categories, error)) return false;
    return m_domains->inventoryCategories.saveInventoryCategory(category, enqueue, error);
}

bool VaultDatabase::deleteInventoryCategory(const QString &tenantId, const QString &categoryId, bool enqueue,
                                            QString *error)
{
    if (!m_domains->gate.allows(guards::categories, tenantId, error)) return false;
    return m_domains->inventoryCategories.deleteInventoryCategory(tenantId, categoryId, enqueue, error);
}

std::vector<InventoryCategory> VaultDatabase::listInventoryCategories(const QString &tenantId)
{
    return m_domains->inventoryCategories.listInventoryCategories(tenantId);
}

bool VaultDatabase::categoryMatchesFilter(const QString &productCategoryId, const QString &filterCategoryId,
                                          const std::vector<InventoryCategory> &categories)
{
    // Static: the caller supplies the category list, so the answer is only as fresh as that list.
    // categoryPathLabel works on the same terms.
    return InventoryCategories::categoryMatchesFilter(productCategoryId, filterCategoryId, categories);
}

QString VaultDatabase::categoryPathLabel(const InventoryCategory &category,
                                         const std::vector<InventoryCategory> &categories)
{
    return InventoryCategories::categoryPathLabel(category, categories);
}

std::vector<ProductSerial> VaultDatabase::listProductSerials(const QString &tenantId, const QString &itemId,
                                                             const QString &status)
{
    return m_domains->productSerials.listProductSerials(tenantId, itemId, status);
}

bool VaultDatabase::findProductSerial(const QString &tenantId, const QString &serialNumber,
                                      ProductSerial *found)
{
    return m_domains->productSerials.findProductSerial(tenantId, serialNumber, found);
}

int VaultDatabase::registerProductSerial(const QString &tenantId, const QString &itemId,
                                         const QString &variantId, const QStringList &serialNumbers,
                                         int warrantyMonths, bool addToStock, QString *error)
{
    // Registering units (and adding them to stock) is a stock write.
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return 0;
    return m_domains->productSerials.registerProductSerial(tenantId, itemId, variantId, serialNumbers,
                                                           warrantyMonths, addToStock, error);
}

std::vector<ReorderForecastRow> VaultDatabase::buildStockOutForecast(const QString &tenantId,
                                                                     int lookbackDays, int coverDays)
{
    return m_domains->reorders.buildStockOutForecast(tenantId, lookbackDays, coverDays);
}

int VaultDatabase::createSmartReorderPurchaseOrders(const QString &tenantId,
                                                    const std::vector<ReorderForecastRow> &rows,
                                                    const QString &defaultSupplierName, QStringList *numbers,
                                                    bool raiseAgain, QStringList *alreadyRaised)
{
    // With no error parameter, a refusal is a plain 0, and numbers and alreadyRaised are left as
    // they were passed in. registerProductSerial returns 0 on refusal too, but hands its error
    // pointer to the gate.
    if (!m_domains->gate.allows(guards::stock, tenantId, nullptr)) return 0;
    return m_domains->reorders.createSmartReorderPurchaseOrders(tenantId, rows, defaultSupplierName, numbers,
                                                                raiseAgain, alreadyRaised);
}

bool VaultDatabase::postStockTakeVariances(const QString &tenantId, const std::vector<StockCountLine> &lines,
                                           const QString &memo, JournalEntry *posted, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->stockAdjustments.postStockTakeVariances(tenantId, lines, memo, posted, error);
}

bool VaultDatabase::convertBreakBulk(const QString &tenantId, const QString &sourceItemId,
                                     const QString &targetItemId, double quantity, double unitsPerSource,
                                     QString *message, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    // sourceItemId and targetItemId share a type, as do quantity and unitsPerSource, so a swapped
    // pair would compile and convert the wrong way. Keep the order as declared.
    return m_domains->stockAdjustments.convertBreakBulk(tenantId, sourceItemId, targetItemId, quantity,
                                                        unitsPerSource, message, error);
}

bool VaultDatabase::adjustItemStock(const QString &tenantId, const QString &itemId, double delta,
                                    const QString &variantId, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    // variantId comes before error here, but after it in recordStockWastage and
    // recordSupplierPurchaseReturn below, so a call copied from one to the other needs its
    // arguments reordered.
    return m_domains->stockOperations.adjustItemStock(tenantId, itemId, delta, variantId, error);
}

bool VaultDatabase::recordStockWastage(const QString &tenantId, StockWastageEntry &entry, QString *error,
                                       const QString &variantId)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->stockOperations.recordStockWastage(tenantId, entry, error, variantId);
}

bool VaultDatabase::recordSupplierPurchaseReturn(const QString &tenantId, SupplierPurchaseReturn &ret,
                                                 QString *error, const QString &variantId)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->stockOperations.recordSupplierPurchaseReturn(tenantId, ret, error, variantId);
}

bool VaultDatabase::recordColdChainTempLog(const QString &tenantId, ColdChainTempLog &log, QString *error)
{
    // Temperature logs and tank dip logs are held to the same stock right as the calls that adjust
    // quantities.
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->stockOperations.recordColdChainTempLog(tenantId, log, error);
}

bool VaultDatabase::recordBulkTankDipLog(const QString &tenantId, BulkTankDipLog &log, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->stockOperations.recordBulkTankDipLog(tenantId, log, error);
}

std::vector<StockTransfer> VaultDatabase::loadStockTransfers(const QString &tenantId)
{
    return m_domains->stockTransfers.loadStockTransfers(tenantId);
}

bool VaultDatabase::recordStockTransfer(const QString &tenantId, StockTransfer &transfer, QString *error)
{
    if (!m_domains->gate.allows(guards::stock, tenantId, error)) return false;
    return m_domains->stockTransfers.recordStockTransfer(tenantId, transfer, error);
}

QHash<QString, QString> VaultDatabase::itemBinLocations(const QString &tenantId)
{
    return m_domains->catalogue.itemBinLocations(tenantId);
}

ScaleBarcode VaultDatabase::parseScaleBarcode(const QString &text)
{
    // Answered by CataloguePort, not Catalogue, and static: the text is the only input, so no
    // tenant has to be known.
    return CataloguePort::parseScaleBarcode(text);
}

} // namespace solvanta
