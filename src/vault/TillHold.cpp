#include "vault/TillHold.h"

#include "vault/VaultCore.h"

#include <QHash>
#include <QList>
#include <QPair>

#include <mutex>

namespace solvanta {

namespace {

struct Holds {
    std::mutex lock;
    // Each vault's holds in the order taken: one refused at once (another
    // long write under way) leaves the one before it in place.
    QHash<const VaultCore *, QList<QPair<const TillHold *, TillHeld>>> held;
};

Holds &holds()
{
    static Holds h;
    return h;
}

} // namespace

TillHold::TillHold(const VaultCore &core, const QString &title, const QString &text) : m_core(core)
{
    Holds &h = holds();
    const std::lock_guard<std::mutex> guard(h.lock);
    h.held[&m_core].append({this, TillHeld{title, text}});
}

TillHold::~TillHold()
{
    Holds &h = holds();
    const std::lock_guard<std::mutex> guard(h.lock);
    auto it = h.held.find(&m_core);
    if (it == h.held.end()) return;
    it->removeIf([this](const QPair<const TillHold *, TillHeld> &hold) { return hold.first == this; });
    if (it->isEmpty()) h.held.erase(it);
}

TillHeld tillHeldBy(const VaultCore &core)
{
    if (core.restoreUnderWay())
        return {QStringLiteral("Backup Restore Under Way"), QString::fromUtf8(VaultCore::kRestoreUnderWay)};
    Holds &h = holds();
    const std::lock_guard<std::mutex> guard(h.lock);
    const auto it = h.held.constFind(&core);
    return it == h.held.constEnd() || it->isEmpty() ? TillHeld{} : it->constFirst().second;
}

} // namespace solvanta
