#include "data/store/ImportBesideTheTill.h"

#include "data/tables/DataTables.h"
#include "vault/BesideTheTill.h"
#include "vault/ProcessHeap.h"
#include "vault/TillHold.h"
#include "vault/VaultCore.h"

#include <QPointer>

namespace solvanta {

bool writeImportBesideTheTill(VaultCore &core, DataTables &tables, const QString &holdTitle, const QString &holdText,
                              std::shared_ptr<ImportUnderWay> job, const QString &tenantId,
                              const WriteScope::Notices *held, std::function<void()> write,
                              std::function<void()> done)
{
    // The till is held from this moment, not from the import's first row: a
    // sale begun before the worker takes the vault's write turn would wait.
    auto hold = std::make_shared<TillHold>(core, holdTitle, holdText);
    QPointer<VaultCore> target(&core);
    const bool started = core.startWorkBesideTheTill(
        [&core, &tables, job, held, tenantId, hold, target, write = std::move(write), done = std::move(done)]() mutable {
            // A copy of the catalogue read ahead and not taken (no page
            // showed it) would not be taken once the import has written: it
            // goes now, with the heap it took, rather than stay beside the
            // import's keys and batches (at two million products, a million
            // products' copy beside the second million's import). Read again
            // below should nothing be imported.
            const bool letGo = tables.inventory.letGoOfReadAhead();
            if (letGo) handBackFreeHeap();
            // Giving way to the till: the window's thread gets a core the
            // moment it wakes, however busy the machine.
            runGivingWayToTheTill(write);
            hold.reset();
            // What the import held (its keys, its batches) was freed on the
            // writing thread, whose heap keeps it: handed back before the
            // catalogue is read again on another, so the two are never held
            // at once.
            handBackFreeHeap();
            // The import's pages, left in the log, go into the file beside the
            // till at once, before a sale's commit could fold them itself.
            if (job->imported)
                QMetaObject::invokeMethod(
                    &core,
                    [target] {
                        if (target) target->foldLogBesideTheTill();
                    },
                    Qt::QueuedConnection);
            // The pages hear of the import once the catalogue's copy has been
            // read again here, beside the window, and the caller after them.
            const auto tell = [&core, job, held, target, done] {
                WriteScope::sendNoticesLater(core, *held);
                QMetaObject::invokeMethod(
                    &core,
                    [target, done] {
                        if (target && done) done();
                    },
                    Qt::QueuedConnection);
            };
            const bool readAgain = job->imported ? held->dataChanged : letGo;
            if (!readAgain || !tables.inventory.readAhead(tenantId, tell)) tell();
        });
    if (!started) job->error = QStringLiteral("Another long write is under way; try again once it has ended.");
    return started;
}

} // namespace solvanta
