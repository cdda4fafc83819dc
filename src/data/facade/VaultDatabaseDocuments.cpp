// The facade's forwarders to the domains of documents and their payments.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"

namespace solvanta {

// Passes document work to four domains: `documentPayments` finds, lists and pays, `documents`
// numbers and saves, `goodsReceived` books deliveries, and `documentArchive` serves the archive,
// conversions and statements. Reads go straight through, while writes ask the gate first and
// return false on a refusal. Most ask for the documents' right; a payment asks for its own, and
// merging metadata also accepts the till's.
std::vector<FinancialDocument> VaultDatabase::listDocuments(const QString &tenantId, const QString &docType)
{
    return m_domains->documentPayments.listDocuments(tenantId, docType);
}

// Takes a whole query where the overload above takes just a type. `documentTotals` accepts the
// same query, so a page can pass one object to both and have its list and its totals asked for on
// the same terms.
std::vector<FinancialDocument> VaultDatabase::listDocuments(const QString &tenantId,
                                                            const DocumentQuery &query)
{
    return m_domains->documentPayments.listDocuments(tenantId, query);
}

DocumentTotals VaultDatabase::documentTotals(const QString &tenantId, const DocumentQuery &query)
{
    return m_domains->documentPayments.documentTotals(tenantId, query);
}

bool VaultDatabase::findDocument(const QString &tenantId, const QString &key, FinancialDocument *out)
{
    return m_domains->documentPayments.findDocument(tenantId, key, out);
}

bool VaultDatabase::findDocumentByPaymentReference(const QString &tenantId, const QString &reference,
                                                   FinancialDocument *out)
{
    return m_domains->documentPayments.findDocumentByPaymentReference(tenantId, reference, out);
}

// Guarded by the payments' right alone, so a role may take money on a document without being
// allowed to edit documents.
bool VaultDatabase::applyDocumentPayment(const QString &tenantId, const QString &documentKey,
                                         const QString &paymentMethod, const QString &paymentReference,
                                         double amount, QString *error)
{
    if (!m_domains->gate.allows(guards::payments, tenantId, error)) return false;
    return m_domains->documentPayments.applyDocumentPayment(tenantId, documentKey, paymentMethod,
                                                            paymentReference, amount, error);
}

QString VaultDatabase::documentNumberPrefix(const QString &docType)
{
    return Documents::documentNumberPrefix(docType);
}

QString VaultDatabase::nextDocumentNumber(const QString &tenantId, const QString &docType)
{
    return m_domains->documents.nextDocumentNumber(tenantId, docType);
}

// For a caller that must number by a given day; the overload above is given no date. Neither asks
// the gate, as the check comes when the document is saved.
QString VaultDatabase::nextDocumentNumber(const QString &tenantId, const QString &docType,
                                          const QDate &localDate)
{
    return m_domains->documents.nextDocumentNumber(tenantId, docType, localDate);
}

// `doc` is const, so whatever the domain settles while saving does not come back in it; read the
// document again if the stored form is needed.
bool VaultDatabase::saveDocument(const FinancialDocument &doc, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, error)) return false;
    return m_domains->documents.saveDocument(doc, enqueue, error);
}

// Asks for the same right as `saveDocument`, so a page can learn of a refusal before the user
// fills anything in. It does not replace the check there, which is made again on each save.
bool VaultDatabase::mayWriteDocuments(QString *error)
{
    return m_domains->gate.allows(guards::documents, error);
}

bool VaultDatabase::updateDocumentMetadata(const QString &key, const QString &metadataJson)
{
    // The method has no `error` parameter, so the gate gets null and a false result carries no
    // reason.
    if (!m_domains->gate.allows(guards::documents, nullptr)) return false;
    return m_domains->documents.updateDocumentMetadata(key, metadataJson);
}

// The first check gets null so that a refused till right leaves no message when the documents'
// right then lets the call through. With the till's right the second check is not asked at all;
// with only the documents' right the first fails and the second passes; with neither, the reason
// comes from the second.
bool VaultDatabase::mergeDocumentMetadata(const QString &key, const QJsonObject &additions, QString *error)
{
    // A cashier's sale is stamped after it was posted: the till's right
    // serves as well as the documents' own.
    if (!m_domains->gate.allows(guards::till, nullptr) && !m_domains->gate.allows(guards::documents, error))
        return false;
    return m_domains->documents.mergeDocumentMetadata(key, additions, error);
}

// One right covers both results, the goods received note and the supplier's bill, so no separate
// leave for bills is asked here.
bool VaultDatabase::receiveGoods(const QString &tenantId, const FinancialDocument &order,
                                 const std::vector<GoodsReceiptLine> &lines, const QString &supplierId,
                                 const QString &supplierReference, FinancialDocument *note, ExpenseBill *bill,
                                 QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->goodsReceived.receiveGoods(tenantId, order, lines, supplierId, supplierReference, note,
                                                 bill, error);
}

// Bare quantities without line names, so the caller has to match them to the order's lines itself.
std::vector<double> VaultDatabase::receivedQuantities(const QString &tenantId, const QString &orderKey)
{
    return m_domains->goodsReceived.receivedQuantities(tenantId, orderKey);
}

// `createdUntil` comes before `createdFrom`. Both are strings, so swapping them would still
// compile.
std::vector<DocumentArchiveEntry> VaultDatabase::archiveEntries(const QString &tenantId,
                                                                const QString &changedSince, int limit,
                                                                const QString &createdUntil,
                                                                const QString &createdFrom)
{
    return m_domains->documentArchive.archiveEntries(tenantId, changedSince, limit, createdUntil, createdFrom);
}

// Goes through the texts page by page; the overload below fetches those of named documents, for
// instance the ones `archiveEntries` has just listed.
std::vector<DocumentArchiveText> VaultDatabase::archiveTexts(const QString &tenantId, int offset, int limit)
{
    return m_domains->documentArchive.archiveTexts(tenantId, offset, limit);
}

std::vector<DocumentArchiveText> VaultDatabase::archiveTexts(const QString &tenantId, const QStringList &ids)
{
    return m_domains->documentArchive.archiveTexts(tenantId, ids);
}

std::vector<FinancialDocument> VaultDatabase::documentsByIds(const QString &tenantId, const QStringList &ids)
{
    return m_domains->documentArchive.documentsByIds(tenantId, ids);
}

DocumentArchiveFigures VaultDatabase::archiveFigures(const QString &tenantId)
{
    return m_domains->documentArchive.archiveFigures(tenantId);
}

// Takes no tenant, unlike the other archive reads, so the stamp cannot be asked for one business
// alone.
DocumentArchiveStamp VaultDatabase::documentsStamp()
{
    return m_domains->documentArchive.documentsStamp();
}

// The quote is named by key and the new invoice comes back through `invoice`. The documents' right
// covers the whole step, so `saveDocument` need not be called for the result from here.
bool VaultDatabase::convertQuoteToInvoice(const QString &tenantId, const QString &quoteKey,
                                          FinancialDocument *invoice, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->documentArchive.convertQuoteToInvoice(tenantId, quoteKey, invoice, error);
}

bool VaultDatabase::convertLpoToBill(const QString &tenantId, const QString &lpoKey, ExpenseBill *bill,
                                     QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->documentArchive.convertLpoToBill(tenantId, lpoKey, bill, error);
}

// The figures come in `snapshot`, drawn up by the caller beforehand; `archived` is for the
// document made from them.
bool VaultDatabase::archiveFinancialStatement(const QString &tenantId, const StatementSnapshot &snapshot,
                                              FinancialDocument *archived, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, tenantId, error)) return false;
    return m_domains->documentArchive.archiveFinancialStatement(tenantId, snapshot, archived, error);
}

double VaultDatabase::statementHeadlineTotal(const QString &tenantId, const QString &kind)
{
    return m_domains->documentArchive.statementHeadlineTotal(tenantId, kind);
}

double VaultDatabase::statementVariance(const QString &tenantId, const QString &kind)
{
    return m_domains->documentArchive.statementVariance(tenantId, kind);
}

} // namespace solvanta
