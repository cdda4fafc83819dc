#include "data/workflows/Workflows.h"

#include "vault/WriteScope.h"

#include <cmath>
#include <cstring>

namespace solvanta {

Workflows::Workflows(const DataContext &ctx, ModuleStore &postings) : m_steps(ctx, postings) {}

WorkflowSteps::WorkflowSteps(const DataContext &ctx, ModuleStore &postings)
    : m_core(ctx.core), m_store(ctx.collections), m_postings(postings)
{
}

QString WorkflowSteps::resolveTenant(const QString &tenantId)
{
    return m_store.resolveTenantId(tenantId);
}

ScopedCollection WorkflowSteps::readList(WriteScope &scope, const char *prefix, const QString &tenant,
                                         const char *label)
{
    return m_store.readCollectionList(scope, prefix, tenant, label);
}

bool WorkflowSteps::readable(const ScopedCollection &list, QString *error)
{
    if (list.readable) return true;
    return fail(error, CollectionStore::unreadableMessage(list));
}

QString WorkflowSteps::nextReference(const ScopedCollection &list, const char *field, const char *format)
{
    const QString pattern = QString::fromUtf8(format);
    const QString stem = pattern.left(pattern.indexOf(QStringLiteral("%1")));
    return m_store.nextReference(list, field, stem, stem) + pattern.mid(stem.size() + 2);
}

int WorkflowSteps::indexOfId(const ScopedCollection &list, const QString &id)
{
    for (qsizetype i = 0; i < list.items.size(); ++i) {
        const QJsonValue v = list.items.at(i);
        if (v.isObject() && v.toObject().value(QLatin1String("id")).toString() == id) return int(i);
    }
    return -1;
}

bool WorkflowSteps::listsId(const ScopedCollection &list, const QString &id)
{
    return indexOfId(list, id) >= 0;
}

QString WorkflowSteps::baseCurrency()
{
    return m_store.collectionCurrency();
}

QString WorkflowSteps::nowIso()
{
    return m_core.nowIso();
}

FinancialDocument WorkflowSteps::newDocument(const QString &tenant, const char *docType, const char *docStatus,
                                             const QString &currency, const QString &paymentMethod)
{
    FinancialDocument doc = m_postings.moduleDocument(tenant, QString::fromUtf8(docType),
                                                      QString::fromUtf8(docStatus), currency);
    if (!paymentMethod.isEmpty()) doc.payment_method = paymentMethod;
    return doc;
}

bool WorkflowSteps::writeDocument(WriteScope &scope, const FinancialDocument &doc, const char *failure,
                                  QString *error)
{
    QString why;
    if (m_postings.writeModuleDocument(scope, doc, &why)) return true;
    scope.fail();
    return fail(error, QString::fromUtf8(failure));
}

bool WorkflowSteps::finish(WriteScope &scope, const ScopedCollection &list, const QJsonArray &items,
                           const QString &tenant, const char *auditEvent, const QString &auditText,
                           QString *error, const CollectionChange &change)
{
    if (!scope.appendAudit(tenant, QString::fromUtf8(auditEvent), QStringLiteral("info"), auditText))
        return fail(error, QStringLiteral("The action could not be written to the audit log; nothing was saved."));
    if (!m_store.writeCollectionList(scope, list, items, change, error)) {
        scope.fail();
        return false;
    }
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The %1 could not be saved to the vault; nothing was saved.")
                                   .arg(list.label));
}

QString WorkflowSteps::busyText()
{
    return QStringLiteral("The vault is busy; nothing was saved.");
}

QString WorkflowSteps::duplicateText(const char *label, const QString &id)
{
    return QStringLiteral("This record is already in the %1 (id %2); it was not recorded again.")
        .arg(QString::fromUtf8(label), id);
}

bool WorkflowSteps::numbersUsable(const void *record, std::span<const FlatField> fields, QString *error)
{
    // Every figure of a job is worked from the record's numbers: a number the
    // keyboard or a scale got wrong (not finite, beyond any real business)
    // is refused before anything is read.
    for (const FlatField &field : fields) {
        if (field.kind != FieldKind::Number) continue;
        double value = 0;
        std::memcpy(&value, static_cast<const char *>(record) + field.offset, sizeof value);
        QString what = QString::fromUtf8(field.key).replace(u'_', u' ');
        if (!what.isEmpty()) what[0] = what[0].toUpper();
        MoneyInput check;
        check.amount(std::abs(value), what);
        if (check.refused(error)) return false;
    }
    return true;
}

} // namespace solvanta
