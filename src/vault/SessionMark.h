// What tells one session from another (the business, the signed-in user,
// the till's operator) without opening or parsing them again: their stored
// texts, read through the settings cache. An answer worked out from the
// session is still good while the mark is unchanged.
#pragma once

#include <QString>

namespace solvanta {

class VaultCore;

QString sessionMark(VaultCore &core);

} // namespace solvanta
