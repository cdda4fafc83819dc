// Test support for the killed-writer test: opens the vault in the given folder
// and posts one-unit cash sales of the given product until it is killed,
// printing each committed document number on its own line.
#include "data/VaultDatabase.h"
#include "WriterChild.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"

#include <QCoreApplication>

#include <cstdio>

using namespace solvanta;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VaultDatabase vault;
    if (const int failed = openWriterVault(argc, argv, 2, "till_crash_writer <vault folder> <product id>", vault)) return failed;
    QString error;
    const QString productId = QString::fromLocal8Bit(argv[2]);
    const QString tenant = vault.currentTenantId();
    InventoryItem product;
    for (const InventoryItem &item : vault.listInventoryItems(tenant, false))
        if (item.id == productId) product = item;
    if (product.id.isEmpty()) return 1;

    for (;;) {
        FinancialDocument doc;
        doc.tenant_id = tenant;
        doc.payment_method = QStringLiteral("Cash");
        CartLine line;
        line.item = product;
        line.qty = 1;
        if (!vault.postTillSale(doc, {line}, &error)) {
            std::fprintf(stderr, "sale failed: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(doc.doc_number));
        std::fflush(stdout);
    }
}
