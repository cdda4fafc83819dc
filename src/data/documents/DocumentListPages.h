// The documents list one screen at a time: the documents a filter takes (one
// kind or a segment's kinds, settled or open, a period), newest first, read
// on from where the screen before ended, and how many the filter takes in
// all. Only plain columns are read; the vault's index of the list's columns
// answers a screen without reading the rows themselves.
#pragma once

#include "records/DocumentArchive.h"
#include "records/DocumentQuery.h"

#include <QString>

#include <vector>

namespace solvanta {

class VaultCore;

// Where a screen of the list ends: its last document's moment and id. The
// list is newest first, and among documents of one moment the higher id
// first, so a key names one place however many documents share a moment.
struct DocumentListKey {
    QString createdAt;
    QString id;
    bool isNull() const { return id.isEmpty(); }
    static DocumentListKey of(const DocumentArchiveEntry &e) { return {e.created_at, e.id}; }
};

// The list's order: whether `a` is listed above `b`.
inline bool listedBefore(const DocumentArchiveEntry &a, const DocumentArchiveEntry &b)
{
    return a.created_at != b.created_at ? a.created_at > b.created_at : a.id > b.id;
}

class DocumentListPages {
public:
    explicit DocumentListPages(VaultCore &core) : m_core(core) {}

    // Up to `limit` documents the query takes, in the list's order, after
    // `after` (a null key: from the newest, passing over the first `skip`:
    // a jump down the list). The query's limit and offset are not read.
    std::vector<DocumentArchiveEntry> page(const QString &tenantId, const DocumentQuery &query,
                                           const DocumentListKey &after, int limit, int skip = 0);
    // How many documents the query takes; with a place, how many of them
    // come before it (the row a document at that place is on).
    int count(const QString &tenantId, const DocumentQuery &query, const DocumentListKey &before = {});

private:
    VaultCore &m_core;
};

} // namespace solvanta
