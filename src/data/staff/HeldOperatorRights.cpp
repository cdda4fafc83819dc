#include "data/staff/HeldOperatorRights.h"

#include <algorithm>
#include <vector>

namespace solvanta {

namespace {

struct Hold {
    const VaultCore *vault = nullptr;
    int depth = 0;
    HeldOperatorRights::Rights rights;
};

// Per thread, so that a hold never reaches another thread's writes.
thread_local std::vector<Hold> t_holds;

Hold *holdOf(const VaultCore &vault)
{
    const auto it =
        std::find_if(t_holds.begin(), t_holds.end(), [&](const Hold &h) { return h.vault == &vault; });
    return it == t_holds.end() ? nullptr : &*it;
}

} // namespace

HeldOperatorRights::HeldOperatorRights(const VaultCore &vault) : m_vault(vault)
{
    if (Hold *hold = holdOf(vault))
        ++hold->depth;
    else
        t_holds.push_back(Hold{&vault, 1, {}});
}

HeldOperatorRights::~HeldOperatorRights()
{
    Hold *hold = holdOf(m_vault);
    if (!hold || --hold->depth > 0) return;
    t_holds.erase(t_holds.begin() + (hold - t_holds.data()));
}

HeldOperatorRights::Rights *HeldOperatorRights::heldOnThisThread(const VaultCore &vault)
{
    Hold *hold = holdOf(vault);
    return hold ? &hold->rights : nullptr;
}

} // namespace solvanta
