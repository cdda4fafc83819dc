#include "services/backup/BackupFormat.h"

#include "vault/FieldCrypto.h"
#include "vault/VaultCore.h"

namespace solvanta::backup {

namespace {

QByteArray magicBytes()
{
    return QByteArray(kMagic, kMagicBytes);
}

void setError(QString *error, const char *message)
{
    if (error) *error = QString::fromLatin1(message);
}

} // namespace

QByteArray sealDocument(const QByteArray &json, const QString &passphrase, const VaultCore &vault)
{
    const QByteArray compressed = qCompress(json, 9);
    if (compressed.isEmpty()) return {};
    const bool withPassphrase = !passphrase.isEmpty();
    const QByteArray sealed = withPassphrase ? encryptWithPassphrase(compressed, passphrase, magicBytes())
                                             : vault.encryptWithVaultKey(compressed, magicBytes());
    if (sealed.isEmpty()) return {};
    QByteArray out;
    out.reserve(sealed.size() + kMagicBytes + 1);
    out.append(magicBytes());
    out.append(withPassphrase ? kPassphraseMode : kVaultKeyMode);
    out.append(sealed);
    return out;
}

bool openDocument(const QByteArray &file, const QString &passphrase, const VaultCore &vault, QByteArray *json,
                  QString *error)
{
    if (file.size() <= kMagicBytes + 1 || !file.startsWith(magicBytes())) {
        setError(error, kInvalidFormat);
        return false;
    }
    const char mode = file.at(kMagicBytes);
    const QByteArray payload = file.mid(kMagicBytes + 1);
    bool ok = false;
    QByteArray plain;
    if (mode == kPassphraseMode) {
        if (passphrase.isEmpty()) {
            setError(error, kPassphraseRequired);
            return false;
        }
        plain = decryptWithPassphrase(payload, passphrase, magicBytes(), &ok);
    } else {
        // Any other mode byte is tried as the vault's own key: a changed byte
        // then fails the tag check like any other tampering.
        plain = vault.decryptWithVaultKey(payload, magicBytes(), &ok);
    }
    if (!ok || plain.isEmpty()) {
        setError(error, kOpenFailed);
        return false;
    }
    QByteArray text = qUncompress(plain);
    if (text.isEmpty()) {
        setError(error, kInflateFailed);
        return false;
    }
    if (json) *json = std::move(text);
    return true;
}

} // namespace solvanta::backup
