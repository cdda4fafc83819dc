#include "vault/WorkerMemory.h"

#include "vault/VaultCore.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <atomic>
#include <mutex>
#include <new>

namespace solvanta {

namespace {

// Per kind: how many passes are left before the failing one; 0 when none is asked for.
std::atomic<int> g_passesLeft[4];

std::atomic<int> &passesLeft(MemoryWorker kind)
{
    return g_passesLeft[static_cast<int>(kind)];
}

struct Listener {
    QPointer<QObject> context;
    // The vault listened to: a vault made later at the same address (a
    // reopen, the next window) does not inherit a closed one's listeners.
    QPointer<QObject> vault;
    std::function<void(const QString &)> hear;
};

bool stale(const Listener &l)
{
    return l.context.isNull() || l.vault.isNull();
}

std::mutex g_listenersLock;
QHash<const VaultCore *, QList<Listener>> &listeners()
{
    static QHash<const VaultCore *, QList<Listener>> all;
    return all;
}

} // namespace

void tellOutOfMemory(VaultCore &core, const QString &text)
{
    // Queued on the vault's object: dropped with it should the vault go first.
    QMetaObject::invokeMethod(
        &core,
        [core = &core, text] {
            QList<Listener> now;
            {
                std::lock_guard lock(g_listenersLock);
                QList<Listener> &held = listeners()[core];
                held.removeIf(stale);
                now = held;
            }
            for (const Listener &l : std::as_const(now))
                if (l.context) l.hear(text);
        },
        Qt::QueuedConnection);
}

void listenForOutOfMemory(VaultCore &core, QObject *context,
                          std::function<void(const QString &text)> listener)
{
    std::lock_guard lock(g_listenersLock);
    QList<Listener> &held = listeners()[&core];
    held.removeIf(stale);
    held.append(Listener{QPointer<QObject>(context), QPointer<QObject>(&core), std::move(listener)});
}

void memoryWorkerTakes(MemoryWorker kind)
{
    std::atomic<int> &left = passesLeft(kind);
    // The program's own runs never ask: one relaxed load per pass.
    int now = left.load(std::memory_order_relaxed);
    while (now > 0) {
        if (left.compare_exchange_weak(now, now - 1)) {
            if (now == 1) throw std::bad_alloc();
            return;
        }
    }
}

void failMemoryWorkerForTests(MemoryWorker kind, int nth)
{
    passesLeft(kind).store(nth > 0 ? nth : 0);
}

} // namespace solvanta
