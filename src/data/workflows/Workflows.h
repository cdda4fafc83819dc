// The workflow operations of the industry desks: one VaultDatabase operation
// per row of the tables in this folder (*.workflows), each recording one
// business event of a family's list together with what it posts, in one
// transaction. The rows are turned into C++ when the build is configured
// (cmake/vertical_workflows.py); WorkflowEngine.h runs them.
#pragma once

#include "data/industry/IndustryCollections.h"
#include "data/workflows/WorkflowEngine.h"
#include "data/workflows/WorkflowList.h"

namespace solvanta {

struct FinancialDocument;

class Workflows {
public:
    Workflows(const DataContext &ctx, ModuleStore &postings, ChartOfAccounts &chart, ExpensePort &expenses);

    SOLVANTA_WORKFLOWS(SOLVANTA_DECLARE_WORKFLOW)

private:
    WorkflowSteps m_steps;
};

} // namespace solvanta
