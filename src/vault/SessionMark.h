// What tells one session from another (the business, the signed-in user,
// the till's operator) without opening or parsing them again: their stored
// texts, read through the settings cache. An answer worked out from the
// session is still good while the mark is unchanged.
#pragma once

#include <QStringList>

namespace solvanta {

class VaultCore;

// With `alongValue`, the setting `alongKey` is read in the same look at the
// settings and handed back there. The texts are handed back as the cache
// holds them, not joined: two marks compare text by text, without a copy of
// the business's settings made at every look.
QStringList sessionMark(VaultCore &core, const QString &alongKey = QString(), QString *alongValue = nullptr);

} // namespace solvanta
