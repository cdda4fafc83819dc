// Every workflow operation at run time, as its table row declares it: for code
// that works on all of them alike (a generic desk, the table tests). The build
// writes the entries from the same rows as the operations.
#pragma once

#include "data/workflows/WorkflowEngine.h"

#include <QJsonObject>

#include <span>

namespace solvanta {

class VaultDatabase;

// One condition of a gate, in the row's order: "flag" (set), "text" (not
// blank), ">=" or "<=" against `bound` (or against the field `other` when given).
struct WorkflowGateCondition {
    const char *kind = nullptr;
    const char *key = nullptr;
    double bound = 0;
    const char *other = nullptr;
};

struct WorkflowEntry {
    const char *operation = nullptr;
    const char *record = nullptr; // the record family's type name
    const char *form = nullptr;
    const char *kind = nullptr;   // "create" or "settle"
    const char *party = nullptr;  // the document's customer field
    const char *link = nullptr;   // the field that takes the document number
    const char *docType = nullptr;
    const char *docStatus = nullptr;
    const char *paymentDefault = nullptr;
    const char *status = nullptr;
    const char *gateMessage = nullptr;
    const char *failure = nullptr;
    const char *auditEvent = nullptr;
    std::span<const WorkflowGateCondition> gate;
    // Runs a create on the record as JSON (read with the family's reader,
    // written back with its writer, filled as the operation left it). Null
    // for settles.
    bool (*create)(VaultDatabase &vault, const QString &tenantId, QJsonObject &record, const WorkflowArgs &args,
                   FinancialDocument *issuedDocument, QString *error) = nullptr;
    // A settle's text for an id that is not listed, and the settle itself on
    // the record `recordId` with the arguments in their slots and no
    // out-copies. Null for creates and runs.
    const char *notFound = nullptr;
    bool (*settle)(VaultDatabase &vault, const QString &tenantId, const QString &recordId, const WorkflowArgs &args,
                   QString *error) = nullptr;
    // A run over the whole family: the records it billed.
    bool (*run)(VaultDatabase &vault, const QString &tenantId, const WorkflowArgs &args, int *count,
                QString *error) = nullptr;
    // The fields the operation fills or updates itself, whatever the record
    // held before.
    std::span<const char *const> fills;
};

// Every operation, table by table, in declaration order.
std::span<const WorkflowEntry> workflowEntries();
// The operation of that name, or null.
const WorkflowEntry *findWorkflowEntry(QStringView operation);

} // namespace solvanta
