// A catalogue import written beside the till: the file's rows come in fixed
// batches from the reader, each written and let go before the next is read,
// all in one transaction (the import lands whole or not at all). The window
// watches `done` against `total` and may ask it to stop.
#pragma once

#include "data/tables/CatalogueSnapshot.h"
#include "vault/WriteScope.h"

#include <QString>

#include <atomic>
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

struct CatalogueImportJob {
    QString tenantId;
    QString fileName; // named in a refusal
    CatalogueRowSource rows;
    QString currency; // of a product the file adds: the vault fills it in before the worker starts
    std::atomic<qint64> total{0}; // rows the file holds, as the reader counted them
    std::atomic<qint64> done{0};  // rows written so far
    std::atomic_bool stop{false}; // the operator cancelled: everything rolls back

    // Kept back at the commit instead of sent, for the caller to send once
    // the catalogue's copy has been read again beside the window (the pages
    // then take it in without reading a million products on its thread).
    bool holdNotices = false;
    WriteScope::Notices notices;

    // The outcome, once the import has ended.
    bool imported = false;
    bool cancelled = false;
    CatalogueImportResult result;
    QString error;
};

// What a cancelled import says.
inline constexpr char kCatalogueImportCancelled[] = "The import was cancelled; nothing was imported.";

} // namespace solvanta
