// The window a signed-in session gets, built as the program builds it: by
// createSessionWindow, with the cloud client and the sync engine of the
// process (made before the window and ended after it, as main makes and ends
// them). It stays on this computer: its LAN host on loopback, and a vault
// that names no cloud address of its own sends what it would send to a
// closed port of this computer. Its start-up checks and background start
// are the test's to ask for.
//
//     ProcessCloud cloud(vault);
//     m_window = openSessionWindow(vault, cloud);
#pragma once

#include "data/VaultDatabase.h"
#include "records/Products.h"
#include "services/ServiceAddress.h"
#include "services/cloud/ApiClient.h"
#include "services/cloud/SyncEngine.h"
#include "shell/SessionWindow.h"
#include "shell/mainwindow/MainWindow.h"

#include <QTest>

#include <memory>

namespace solvanta::test {

// A loaf on the shelf, by the barcode the till scans: what the window tests
// sell beside whatever they have under way.
inline bool shelveBread(VaultDatabase *vault, const QString &sku = QString())
{
    InventoryItem bread;
    bread.id = QStringLiteral("p-bread");
    bread.tenant_id = vault->currentTenantId();
    bread.name = QStringLiteral("Bread");
    bread.sku = sku;
    bread.barcode = QStringLiteral("6001234500017");
    bread.unit_price = 60;
    bread.stock_qty = 100;
    bread.tax_rate = 0;
    bread.is_taxable = false;
    return vault->saveInventoryItem(bread, false);
}

// The program's cloud client and its one engine, as main makes them.
// closedAddress false: the vault is not written (its first write is the
// test's own), and the test sends nothing to the cloud.
struct ProcessCloud {
    explicit ProcessCloud(VaultDatabase *vault, bool closedAddress = true)
    {
        const QString key = serviceSettingKey(ServiceParty::Cloud);
        if (closedAddress && vault->readSecureValue(key).isEmpty())
            vault->writeSecureValue(key, QStringLiteral("http://127.0.0.1:9/solvanta/api"));
        api = std::make_unique<ApiClient>(vault);
        sync = std::make_unique<SyncEngine>(vault, api.get());
    }
    // The engine goes before the client, as in main.
    ~ProcessCloud()
    {
        sync.reset();
        api.reset();
    }
    std::unique_ptr<ApiClient> api;
    std::unique_ptr<SyncEngine> sync;
};

// While one lives, every window createSessionWindow builds (the session
// loop's too) takes `setup`.
class SessionWindowsForTests {
public:
    explicit SessionWindowsForTests(SessionWindowTestSetup setup = {}) { setSessionWindowSetupForTests(&setup); }
    ~SessionWindowsForTests() { setSessionWindowSetupForTests(nullptr); }
    SessionWindowsForTests(const SessionWindowsForTests &) = delete;
    SessionWindowsForTests &operator=(const SessionWindowsForTests &) = delete;
};

// The session's window (not yet shown), on the client and engine given. A
// window must go before its cloud.
inline std::unique_ptr<MainWindow> openSessionWindow(VaultDatabase *vault, ApiClient *api, SyncEngine *sync,
                                                     SessionWindowTestSetup setup = {}, bool signedInNow = false)
{
    const SessionWindowsForTests local(setup);
    return std::unique_ptr<MainWindow>(qobject_cast<MainWindow *>(createSessionWindow(vault, api, sync, signedInNow)));
}
inline std::unique_ptr<MainWindow> openSessionWindow(VaultDatabase *vault, ProcessCloud &cloud,
                                                     SessionWindowTestSetup setup = {}, bool signedInNow = false)
{
    return openSessionWindow(vault, cloud.api.get(), cloud.sync.get(), setup, signedInNow);
}

// The session's cloud and window over an open vault, the window shown and
// exposed (shown() says so); the window goes before its cloud.
struct ShownSessionWindow {
    explicit ShownSessionWindow(VaultDatabase *vault) : cloud(vault), window(openSessionWindow(vault, cloud))
    {
        if (!window) return;
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
    }
    ~ShownSessionWindow() { window.reset(); }
    bool shown() const { return window && exposed; }

    ProcessCloud cloud;
    std::unique_ptr<MainWindow> window;
    bool exposed = false;
};

} // namespace solvanta::test
