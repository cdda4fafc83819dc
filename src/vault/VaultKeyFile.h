// The master key file "vault.key": the 32-byte master key sealed under a key
// derived from a fixed label and this machine's unique id, so the file is
// useless on another computer.
#pragma once

#include "vault/FieldCrypto.h"

#include <QByteArray>
#include <QString>

namespace solvanta {

inline constexpr char kVaultKeyFileName[] = "vault.key";
inline constexpr char kVaultKeyMagic[] = "SDVK01";
inline constexpr int kVaultKeyFileBytes = 82;

// The build's fixed 24-character label followed by the machine's unique id
// (or host name + "::" + product type when the id is empty).
QByteArray machineKeyMaterial();

// Reads the key file into the block, or creates a new master key and key file
// when there is none. Fails with the key file's message.
bool loadOrCreateVaultKey(VaultKeyBlock &block, const QString &dataFolder, QString *error = nullptr);

} // namespace solvanta
