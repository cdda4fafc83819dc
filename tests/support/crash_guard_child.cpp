// Test support for the crash guard: opens the vault in the given folder,
// commits one settings value (so the write-ahead log holds it), installs the
// guard with the program's clean end (quit the event loop; the vault is
// closed after it), prints "ready" and waits in the event loop for the signal
// the test sends.
//
// With "sell <product id>" it works a day at the till instead: from the event
// loop it posts one-unit cash sales of the product, with an invoice after
// every third, printing each committed document number on its own line, until
// it is signalled or killed. The vault's clock stands at 10:00 on 15 January
// 2026.
#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "shell/CrashGuard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>

using namespace solvanta;

namespace {

bool sellOne(VaultDatabase &vault, const InventoryItem &product, int count)
{
    const QString tenant = vault.currentTenantId();
    FinancialDocument sale;
    sale.tenant_id = tenant;
    sale.payment_method = QStringLiteral("Cash");
    CartLine line;
    line.item = product;
    line.qty = 1;
    QString error;
    if (!vault.postTillSale(sale, {line}, &error)) {
        std::fprintf(stderr, "sale failed: %s\n", qPrintable(error));
        return false;
    }
    std::printf("%s\n", qPrintable(sale.doc_number));
    std::fflush(stdout);
    if (count % 3 != 0) return true;
    FinancialDocument invoice;
    invoice.id = VaultCore::newUuid();
    invoice.tenant_id = tenant;
    invoice.doc_type = QStringLiteral("invoice");
    invoice.doc_number = vault.nextDocumentNumber(tenant, invoice.doc_type);
    invoice.status = QStringLiteral("unpaid");
    invoice.subtotal = invoice.grand_total = product.unit_price;
    if (!vault.saveDocument(invoice, false)) return false;
    std::printf("%s\n", qPrintable(invoice.doc_number));
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: crash_guard_child <vault folder> [sell <product id>]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const bool selling = argc >= 4 && QByteArray(argv[2]) == "sell";
    VaultDatabase vault;
    QString error;
    if (!vault.open(folder, &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    if (!installCrashGuard(folder, [] { QCoreApplication::quit(); })) return 1;

    QTimer till;
    int sold = 0;
    InventoryItem product;
    if (selling) {
        vault.setFixedNow(QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC));
        const QString productId = QString::fromLocal8Bit(argv[3]);
        for (const InventoryItem &item : vault.listInventoryItems(vault.currentTenantId(), false))
            if (item.id == productId) product = item;
        if (product.id.isEmpty()) return 1;
        // One sale a turn of the event loop, so a signal is seen between sales.
        till.setInterval(0);
        QObject::connect(&till, &QTimer::timeout, &app, [&] {
            if (!sellOne(vault, product, ++sold)) QCoreApplication::exit(1);
        });
        till.start();
    } else {
        if (!vault.writeSecureValue(QStringLiteral("crash_guard_probe"),
                                    QStringLiteral("committed before the signal")))
            return 1;
        std::printf("ready\n");
        std::fflush(stdout);
    }
    const int code = app.exec();
    till.stop();
    vault.close();
    return code;
}
