// The care desks' code of their own: a gym pass frozen or unfrozen, where the
// operation saves the change and then answers with the turnstile's verdict,
// which is a refusal for every frozen pass. The desk shows that verdict as
// the outcome of the change, and a failure only when nothing was changed.
#pragma once

#include "data/desks/CareDeskFigures.h"
#include "desks/engine/DeskSpec.h"
#include "records/industry/GymCoworkAccessPass.h"

namespace solvanta {

// Seven more days on the pass's expiry, the pass frozen.
DeskReply freezeGymPass(VaultDatabase &vault, const DeskScope &scope, const GymCoworkAccessPass &pass,
                        const DeskForm &answers);
// A frozen pass active again (or expired, when its date has passed).
DeskReply unfreezeGymPass(VaultDatabase &vault, const DeskScope &scope, const GymCoworkAccessPass &pass,
                          const DeskForm &answers);

} // namespace solvanta
