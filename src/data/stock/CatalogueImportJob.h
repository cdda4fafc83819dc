// A catalogue import written beside the till: the file's rows come in fixed
// batches from the reader, each written and let go before the next is read,
// all in one transaction (the import lands whole or not at all). The window
// watches `done` against `total` and may ask it to stop.
#pragma once

#include "data/interchange/ImportUnderWay.h"
#include "data/tables/CatalogueSnapshot.h"
#include "vault/WriteScope.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace solvanta {

// The most rows a reader hands out at once, and so the most the import holds.
inline constexpr std::size_t kCatalogueImportBatch = 2000;

// Takes one batch (it may move the rows out); false stops the reading.
using CatalogueBatchTake = std::function<bool(std::vector<CatalogueImportRow> &batch)>;
// Hands the file's rows to `take` in file order, a batch at a time, and says
// whether it got to the end; a file that turns out unreadable part way puts
// why in *problem.
using CatalogueRowSource = std::function<bool(const CatalogueBatchTake &take, QString *problem)>;

struct CatalogueImportJob : ImportUnderWay {
    QString tenantId;
    QString fileName; // named in a refusal
    CatalogueRowSource rows;
    QString currency; // of a product the file adds: the vault fills it in before the worker starts

    // Kept back at the commit instead of sent, for the caller to send once
    // the catalogue's copy has been read again beside the window (the pages
    // then take it in without reading a million products on its thread).
    bool holdNotices = false;
    WriteScope::Notices notices;

    // What was written, once the import has ended.
    CatalogueImportResult result;
};

inline constexpr const auto &kCatalogueImportCancelled = kImportCancelled;

} // namespace solvanta
