// An import into the books written beside the till: the bundle it writes,
// kept by the job until the worker has ended, and what it wrote. The window
// watches `done` against `total` and may ask it to stop between records.
#pragma once

#include "data/interchange/ImportUnderWay.h"
#include "records/AccountingImport.h"
#include "vault/WriteScope.h"

#include <functional>

namespace solvanta {

struct AccountingImportJob : ImportUnderWay {
    AccountingImportBundle bundle;
    // Runs on the caller's thread once the import has committed or rolled back.
    std::function<void()> whenEnded;

    // What was written, once it has ended.
    AccountingImportSummary summary;
    // The worker's notices, sent on the vault's thread after it.
    WriteScope::Notices notices;
};

} // namespace solvanta
