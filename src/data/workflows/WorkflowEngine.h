// The one engine behind every workflow operation of the industry desks.
//
// Each operation is a row of a table (src/data/workflows/*.workflows) that the
// build turns into a WorkflowRow: plain functions for what the row computes
// (figures, input rule, gate, document, link, update, audit text) and the
// texts it shows. The engine runs every row through the same steps, all in
// one write scope, so an operation stores everything or nothing:
//
//   create: input check (nothing read yet) -> gate (when on) -> the list read
//           in the scope -> fill (id, tenant, next reference, currency,
//           created_at, status) -> the same id listed already? refused ->
//           figures -> document -> link -> hook -> audit row -> list write ->
//           commit, one dataChanged
//   settle: input check -> the list read in the scope -> find by id -> gate ->
//           update -> document -> link -> hook -> audit row -> list write ->
//           commit
//
// An unreadable stored list is never written over: the operation is refused
// with the store's message. Out-copies are filled only after the commit.
#pragma once

#include "data/modules/ModuleStore.h"
#include "data/store/CollectionStore.h"
#include "data/store/MoneyInput.h"
#include "data/store/OperationErrors.h"
#include "data/industry/IndustryCollections.h"
#include "records/Documents.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <span>

namespace solvanta {

// What the caller passed besides the tenant and the record (or its id); each
// form of the tables fills the members it has.
struct WorkflowArgs {
    bool enforceGate = true;
    QString paymentMethod;
    QString signer;
    double reading = 0;
};

template <class T> struct WorkflowHookContext;

// One operation as its table row declares it. Null functions are steps the
// row does not have.
template <class T, class F> struct WorkflowRow {
    const char *operation = nullptr;
    const char *status = nullptr;      // the record's status after a create (null: left alone)
    const char *gateMessage = nullptr;
    bool gateSwitch = false;           // the caller may turn the gate off
    const char *notFound = nullptr;    // settle: the id is not listed
    const char *docType = nullptr;     // "receipt" or "invoice"; null: no document
    const char *docStatus = nullptr;
    const char *paymentDefault = nullptr; // receipts: the method when the caller passes none
    const char *paymentFixed = nullptr;   // a method the document always carries
    const char *failure = nullptr;        // the document could not be written
    const char *auditEvent = nullptr;

    void (*figures)(const T &, const WorkflowArgs &, F &) = nullptr;
    bool (*input)(const T &, const WorkflowArgs &, const F &, QString *why) = nullptr;
    bool (*gate)(const T &, const WorkflowArgs &, const F &) = nullptr;
    void (*document)(const T &, const WorkflowArgs &, const F &, FinancialDocument &) = nullptr;
    void (*link)(T &, const FinancialDocument &) = nullptr;
    void (*update)(T &, const WorkflowArgs &, const F &) = nullptr;
    QString (*audit)(const T &, const WorkflowArgs &, const F &) = nullptr;
    bool (*hook)(WorkflowHookContext<T> &, F &) = nullptr;
};

// What a hook gets: the scope, the list as read, the record and the writers it
// may post through. A hook that returns false (with its reason in `error`)
// stops the operation; nothing of it is stored.
template <class T> struct WorkflowHookContext {
    WriteScope &scope;
    const ScopedCollection &list;
    const QString &tenant;
    T &record;
    ModuleStore &postings;
    QString *error;
};

// ---- the functions the rows' expressions and templates are written with ----

inline double wfMax(double a, double b)
{
    return a > b ? a : b;
}
inline double wfMin(double a, double b)
{
    return a < b ? a : b;
}
inline double wfClamp(double x, double lo, double hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
inline bool wfBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}
inline bool wfNotBlank(const QString &text)
{
    return !wfBlank(text);
}
inline QString wfTrimmed(const QString &text)
{
    return text.trimmed();
}
template <class A, class B> auto wfWhen(bool condition, const A &a, const B &b)
{
    return condition ? a : b;
}
// A real in fixed notation with `places` decimals, rounded, no grouping.
inline QString wfNumber(double value, int places)
{
    const QString text = QString::number(value, 'f', places);
    // A small negative that rounds to zero is written as zero, not "-0.00".
    return text.startsWith(u'-') && text.toDouble() == 0 ? text.mid(1) : text;
}
inline QString wfText(const QString &value)
{
    return value;
}
inline QString wfText(int value)
{
    return QString::number(value);
}
inline QString wfText(double value)
{
    return wfNumber(value, 2);
}
inline QString wfText(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

class Workflows;

// The engine's steps that do not depend on the record type.
class WorkflowSteps {
public:
    WorkflowSteps(const DataContext &ctx, ModuleStore &postings);

    QString resolveTenant(const QString &tenantId);
    // The list read in `scope`. When the stored text cannot be read the
    // operation is refused with the store's message (readable() false), so
    // the list is never written over.
    ScopedCollection readList(WriteScope &scope, const char *prefix, const QString &tenant, const char *label);
    static bool readable(const ScopedCollection &list, QString *error);
    // The next reference of the list: one above the highest used.
    QString nextReference(const ScopedCollection &list, const char *field, const char *format);
    static bool listsId(const ScopedCollection &list, const QString &id);
    static int indexOfId(const ScopedCollection &list, const QString &id);
    QString baseCurrency();
    QString nowIso();

    // A numbered document of the row's kind and state, in the record's currency.
    FinancialDocument newDocument(const QString &tenant, const char *docType, const char *docStatus,
                                  const QString &currency, const QString &paymentMethod);
    bool writeDocument(WriteScope &scope, const FinancialDocument &doc, const char *failure, QString *error);
    // The audit row, the list and the commit: the last steps of every operation.
    // `change` says what the flow changed in the list (see CollectionChange).
    bool finish(WriteScope &scope, const ScopedCollection &list, const QJsonArray &items, const QString &tenant,
                const char *auditEvent, const QString &auditText, QString *error,
                const CollectionChange &change = CollectionChange());
    static QString busyText();
    static QString duplicateText(const char *label, const QString &id);
    // Every number of the record finite and below the money ceiling.
    static bool numbersUsable(const void *record, std::span<const FlatField> fields, QString *error);

    ModuleStore &postings() { return m_postings; }
    VaultCore &core() { return m_core; }

private:
    VaultCore &m_core;
    CollectionStore &m_store;
    ModuleStore &m_postings;
};

// ---- the two flows ----

// The record's currency; "KES" for the few families that keep none.
template <class T> QString workflowCurrency(const T &record)
{
    if constexpr (industryCollection<T>.currency != nullptr)
        return record.*(industryCollection<T>.currency);
    else
        return QStringLiteral("KES");
}

template <class T, class F>
bool runWorkflowCreate(WorkflowSteps &steps, const WorkflowRow<T, F> &row, const QString &tenantId, T &record,
                       const WorkflowArgs &args, FinancialDocument *issuedDocument, QString *error)
{
    constexpr CollectionRules<T> rules = industryCollectionRules<T>();
    const QString tenant = steps.resolveTenant(tenantId);
    F f;
    if (!WorkflowSteps::numbersUsable(&record, flatFields<T>, error)) return false;
    if (row.figures) row.figures(record, args, f);
    if (row.input && !row.input(record, args, f, error)) return false;
    if (row.gate && (args.enforceGate || !row.gateSwitch) && !row.gate(record, args, f))
        return fail(error, QString::fromUtf8(row.gateMessage));

    WriteScope scope(steps.core());
    if (!scope.began(error, WorkflowSteps::busyText())) return false;
    const ScopedCollection list = steps.readList(scope, rules.prefix, tenant, rules.label);
    if (!WorkflowSteps::readable(list, error)) return false;

    T filled = record;
    if (filled.id.isEmpty()) filled.id = VaultCore::newUuid();
    filled.tenant_id = tenant;
    if ((filled.*rules.reference).isEmpty())
        filled.*rules.reference =
            steps.nextReference(list, flatFields<T>[2].key, rules.referenceFormat);
    if (workflowCurrency(filled).isEmpty()) {
        if constexpr (industryCollection<T>.currency != nullptr) filled.*rules.currency = steps.baseCurrency();
    }
    if ((filled.*rules.createdAt).isEmpty()) filled.*rules.createdAt = steps.nowIso();
    if (row.status) filled.status = QString::fromUtf8(row.status);
    // The caller sees the filled record whatever follows, as a desk retrying
    // the same job keeps its id and reference.
    record = filled;
    if (WorkflowSteps::listsId(list, filled.id))
        return fail(error, WorkflowSteps::duplicateText(rules.label, filled.id));
    if (row.figures) row.figures(filled, args, f);

    FinancialDocument doc;
    if (row.docType) {
        doc = steps.newDocument(tenant, row.docType, row.docStatus, workflowCurrency(filled),
                                row.paymentFixed  ? QString::fromUtf8(row.paymentFixed)
                                : !row.paymentDefault ? QString()
                                : args.paymentMethod.isEmpty() ? QString::fromUtf8(row.paymentDefault)
                                                               : args.paymentMethod);
        row.document(filled, args, f, doc);
        if (!steps.writeDocument(scope, doc, row.failure, error)) return false;
        if (row.link) row.link(filled, doc);
    }
    if (row.hook) {
        WorkflowHookContext<T> context{scope, list, tenant, filled, steps.postings(), error};
        if (!row.hook(context, f)) return false;
    }
    QJsonArray items = list.items;
    items.prepend(writeRecord(filled));
    if (!steps.finish(scope, list, items, tenant, row.auditEvent, row.audit(filled, args, f), error,
                      CollectionChange::prepended()))
        return false;
    record = filled;
    if (issuedDocument && row.docType) *issuedDocument = doc;
    return true;
}

template <class T, class F>
bool runWorkflowSettle(WorkflowSteps &steps, const WorkflowRow<T, F> &row, const QString &tenantId,
                       const QString &recordId, const WorkflowArgs &args, FinancialDocument *issuedDocument,
                       QString *error)
{
    constexpr CollectionRules<T> rules = industryCollectionRules<T>();
    const QString tenant = steps.resolveTenant(tenantId);
    F f;
    T none;
    if (row.input && !row.input(none, args, f, error)) return false;
    if (!std::isfinite(args.reading) || std::abs(args.reading) > kMoneyCeiling)
        return fail(error, QStringLiteral("The reading must be a usable number."));

    WriteScope scope(steps.core());
    if (!scope.began(error, WorkflowSteps::busyText())) return false;
    const ScopedCollection list = steps.readList(scope, rules.prefix, tenant, rules.label);
    if (!WorkflowSteps::readable(list, error)) return false;
    const int at = WorkflowSteps::indexOfId(list, recordId);
    if (at < 0) return fail(error, QString::fromUtf8(row.notFound));
    T found = readRecord<T>(list.items.at(at).toObject());
    if (row.figures) row.figures(found, args, f);
    if (row.gate && (args.enforceGate || !row.gateSwitch) && !row.gate(found, args, f))
        return fail(error, QString::fromUtf8(row.gateMessage));
    if (row.update) row.update(found, args, f);
    if (row.status) found.status = QString::fromUtf8(row.status);
    if (row.figures) row.figures(found, args, f);

    FinancialDocument doc;
    if (row.docType) {
        doc = steps.newDocument(tenant, row.docType, row.docStatus, workflowCurrency(found),
                                row.paymentFixed  ? QString::fromUtf8(row.paymentFixed)
                                : !row.paymentDefault ? QString()
                                : args.paymentMethod.isEmpty() ? QString::fromUtf8(row.paymentDefault)
                                                               : args.paymentMethod);
        row.document(found, args, f, doc);
        if (!steps.writeDocument(scope, doc, row.failure, error)) return false;
        if (row.link) row.link(found, doc);
    }
    if (row.hook) {
        WorkflowHookContext<T> context{scope, list, tenant, found, steps.postings(), error};
        if (!row.hook(context, f)) return false;
    }
    QJsonArray items = list.items;
    // The record is rewritten over its stored object, so keys this build does
    // not know stay with it.
    QJsonObject object = items.at(at).toObject();
    const QJsonObject written = writeRecord(found);
    for (auto it = written.begin(); it != written.end(); ++it) object.insert(it.key(), it.value());
    items.replace(at, object);
    if (!steps.finish(scope, list, items, tenant, row.auditEvent, row.audit(found, args, f), error,
                      CollectionChange::replaced(at)))
        return false;
    if (issuedDocument && row.docType) *issuedDocument = doc;
    return true;
}

} // namespace solvanta
