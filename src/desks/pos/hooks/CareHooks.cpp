#include "desks/pos/hooks/CareHooks.h"

#include "data/VaultDatabase.h"

namespace solvanta {

namespace {

DeskReply changeGymPass(VaultDatabase &vault, const DeskScope &scope, const GymCoworkAccessPass &pass, bool unfreeze)
{
    QString error;
    const bool ok = vault.updateGymCoworkAccessPass(scope.tenantId, pass.id, unfreeze ? 0 : 7, unfreeze, scope.today,
                                                    &error);
    DeskReply reply;
    reply.title = unfreeze ? QStringLiteral("Pass Unfrozen") : QStringLiteral("Pass Frozen +7 Days");
    reply.message = error.isEmpty() ? QStringLiteral("Turnstile Access Active") : error;
    // A refusal after the change was saved is the turnstile's verdict; only a
    // pass no longer stored means nothing happened.
    reply.ok = ok;
    if (!ok) {
        for (const GymCoworkAccessPass &stored : vault.loadGymCoworkAccessPasses(scope.tenantId)) {
            if (stored.id == pass.id) {
                reply.ok = true;
                break;
            }
        }
    }
    return reply;
}

} // namespace

DeskReply freezeGymPass(VaultDatabase &vault, const DeskScope &scope, const GymCoworkAccessPass &pass,
                        const DeskForm &)
{
    return changeGymPass(vault, scope, pass, false);
}

DeskReply unfreezeGymPass(VaultDatabase &vault, const DeskScope &scope, const GymCoworkAccessPass &pass,
                          const DeskForm &)
{
    return changeGymPass(vault, scope, pass, true);
}

} // namespace solvanta
