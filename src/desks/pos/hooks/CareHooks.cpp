#include "desks/pos/hooks/CareHooks.h"

#include "data/VaultDatabase.h"

namespace solvanta {

namespace {

DeskReply changeGymPass(VaultDatabase &vault, const DeskScope &scope, const GymCoworkAccessPass &pass,
                        bool unfreeze)
{
    QString error;
    const bool ok = vault.updateGymCoworkAccessPass(scope.tenantId, pass.id, unfreeze ? 0 : 7, unfreeze,
                                                    scope.today, &error);
    DeskReply reply;
    reply.title = unfreeze ? QStringLiteral("Pass Unfrozen") : QStringLiteral("Pass Frozen +7 Days");
    reply.message = error.isEmpty() ? QStringLiteral("Turnstile Access Active") : error;
    // The turnstile's refusal comes after the change was saved (a frozen pass
    // is always refused); any other refusal means nothing was changed.
    reply.ok = ok || error.startsWith(QLatin1String("Turnstile Gate Blocked:"));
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
