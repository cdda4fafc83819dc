// Test support for the killed-import test: opens the vault in the given
// folder and imports the given number of new products as the inventory
// page does (beside the till, in one transaction); prints "writing" as it
// begins and "imported" once the import has committed (or "refused: <why>"),
// and exits. The test kills it with SIGKILL at moments of its choosing.
#include "WriterChild.h"

#include "data/VaultDatabase.h"
#include "data/stock/CatalogueImportJob.h"
#include "data/tables/CatalogueSnapshot.h"
#include "records/ImportItemList.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace solvanta;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VaultDatabase vault;
    if (const int failed = openWriterVault(argc, argv, 2, "import_kill_writer <vault folder> <products>", vault))
        return failed;
    const int count = QByteArray(argv[2]).toInt();
    auto job = std::make_shared<CatalogueImportJob>();
    job->tenantId = vault.currentTenantId();
    job->fileName = QStringLiteral("list.csv");
    job->total = count;
    job->rows = [count](const CatalogueBatchTake &take, QString *) {
        std::vector<CatalogueImportRow> batch;
        for (int i = 0; i < count; ++i) {
            CatalogueImportRow r;
            r.item.sku = QStringLiteral("NEW-%1").arg(i);
            r.item.name = QStringLiteral("New %1").arg(i);
            r.item.unit_price = 50 + i % 90;
            r.item.cost_price = 30 + i % 60;
            r.item.stock_qty = 1 + i % 25;
            r.fields = ImportItemField::Sku | ImportItemField::Name | ImportItemField::Price | ImportItemField::Cost |
                       ImportItemField::Stock;
            batch.push_back(std::move(r));
            if (batch.size() < kCatalogueImportBatch) continue;
            if (!take(batch)) return false;
            batch.clear();
        }
        return batch.empty() || take(batch);
    };
    int status = 1;
    QTimer::singleShot(0, &app, [&] {
        std::printf("writing\n");
        std::fflush(stdout);
        if (!vault.importInventoryStreamLater(job, [&] {
                std::printf(job->imported ? "imported\n" : "refused: %s\n", qPrintable(job->error));
                std::fflush(stdout);
                status = job->imported ? 0 : 1;
                app.quit();
            })) {
            std::printf("refused: %s\n", qPrintable(job->error));
            app.quit();
        }
    });
    app.exec();
    return status;
}
