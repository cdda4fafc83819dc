// An import written by a worker beside the till: the till is held, with
// the import's own title and text, from the moment it is asked for until
// the rows are written, and the window hears of it after, on its own thread.
#pragma once

#include "data/interchange/ImportUnderWay.h"
#include "vault/WriteScope.h"

#include <QString>

#include <functional>
#include <memory>

namespace solvanta {

class DataTables;
class VaultCore;

// Starts `write` on a worker beside the till, giving way to it, with the
// till held meanwhile. Once it has written: an import that landed
// (`job->imported`) has its log folded beside the till; the notices `held`
// kept (a part of `job`) go out on the vault's thread, after the catalogue's
// copy of `tenantId` has been read again beside the window where they say
// the data changed; and `done` runs on that thread after them. False, with
// job->error saying why and `done` never called, when another long write is
// under way.
bool writeImportBesideTheTill(VaultCore &core, DataTables &tables, const QString &holdTitle, const QString &holdText,
                              std::shared_ptr<ImportUnderWay> job, const QString &tenantId,
                              const WriteScope::Notices *held, std::function<void()> write,
                              std::function<void()> done);

} // namespace solvanta
