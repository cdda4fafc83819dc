// The facade's forwarders to the domains of documents and their payments.
#include "data/VaultDatabase.h"

#include "data/DataDomains.h"
#include "data/facade/WriteGuards.h"

namespace solvanta {

std::vector<FinancialDocument> VaultDatabase::listDocuments(const QString &tenantId, const QString &docType)
{
    return m_domains->documentPayments.listDocuments(tenantId, docType);
}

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

bool VaultDatabase::applyDocumentPayment(const QString &tenantId, const QString &documentKey,
                                         const QString &paymentMethod, const QString &paymentReference,
                                         double amount, QString *error)
{
    if (!m_domains->gate.allows(guards::payments, error)) return false;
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

QString VaultDatabase::nextDocumentNumber(const QString &tenantId, const QString &docType,
                                          const QDate &localDate)
{
    return m_domains->documents.nextDocumentNumber(tenantId, docType, localDate);
}

bool VaultDatabase::saveDocument(const FinancialDocument &doc, bool enqueue, QString *error)
{
    if (!m_domains->gate.allows(guards::documents, error)) return false;
    return m_domains->documents.saveDocument(doc, enqueue, error);
}

bool VaultDatabase::updateDocumentMetadata(const QString &key, const QString &metadataJson)
{
    if (!m_domains->gate.allows(guards::documents, nullptr)) return false;
    return m_domains->documents.updateDocumentMetadata(key, metadataJson);
}

bool VaultDatabase::receiveGoods(const QString &tenantId, const FinancialDocument &order,
                                 const std::vector<GoodsReceiptLine> &lines, const QString &supplierId,
                                 const QString &supplierReference, FinancialDocument *note, ExpenseBill *bill,
                                 QString *error)
{
    if (!m_domains->gate.allows(guards::documents, error)) return false;
    return m_domains->goodsReceived.receiveGoods(tenantId, order, lines, supplierId, supplierReference, note,
                                                 bill, error);
}

} // namespace solvanta
