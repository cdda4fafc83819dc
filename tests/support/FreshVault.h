// A fresh vault in its own temporary folder for one test. Vault-layer tests
// use FreshVault<solvanta::VaultCore>, data-layer tests FreshVault<VaultDatabase>
// (or a test subclass of either).
//
//     FreshVault<VaultDatabase> fresh;
//     QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
//     fresh->saveLedgerAccount(...);
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace solvanta::test {

template <typename Vault> class FreshVault {
public:
    FreshVault() : m_vault(std::make_unique<Vault>()) {}
    // The temporary folder under `parent` (for example a memory-backed folder
    // for tests that flush the disk thousands of times).
    explicit FreshVault(const QString &parent)
        : m_dir(QDir(parent).filePath(QStringLiteral("solvanta-test-XXXXXX"))),
          m_vault(std::make_unique<Vault>())
    {
    }
    ~FreshVault()
    {
        // Close before the folder goes away.
        m_vault.reset();
    }

    // The data folder the vault opens in (inside the temporary directory, not yet created).
    QString folder() const { return m_dir.filePath(QStringLiteral("vault")); }
    QString path(const QString &name) const { return QDir(folder()).filePath(name); }
    bool isValid() const { return m_dir.isValid(); }

    // Opens the vault in folder(); returns the error text, empty on success.
    QString open()
    {
        lastError.clear();
        if (!m_vault->open(folder(), &lastError) && lastError.isEmpty())
            lastError = QStringLiteral("open failed without a message");
        return lastError;
    }

    // Opens the vault as open() does, with `tenantId` as the signed-in
    // business: the one every write that names a business may write to.
    QString openFor(const QString &tenantId)
    {
        if (!open().isEmpty()) return lastError;
        auto profile = m_vault->loadTenantProfile();
        profile.id = tenantId;
        m_vault->saveTenantProfile(profile);
        return lastError;
    }

    // Destroys the vault object (closing it) and makes a new one on the same folder.
    void recreate() { m_vault = std::make_unique<Vault>(); }

    Vault *get() const { return m_vault.get(); }
    Vault *operator->() const { return m_vault.get(); }
    Vault &operator*() const { return *m_vault; }

    QString lastError;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Vault> m_vault;
};

} // namespace solvanta::test
