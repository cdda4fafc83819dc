// A pull killed while it writes its page leaves every row whole: a child
// process writes a large page beside its own thread, as the sync engine does,
// and is killed with SIGKILL at random moments; after each kill the vault
// opens sound, each product is either as it was or as the page has it, each
// journal is absent or whole, the cursor moved only if the page landed, and
// the next pull (the same page from the same cursor) completes it.
#include "FreshVault.h"
#include "KilledChild.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/Products.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using namespace solvanta::test;

namespace {

constexpr int kProducts = 4000;
constexpr int kJournals = 2000;
const QString kOldCursor = QStringLiteral("2029-06-01T00:00:00.000Z");
const QString kNewCursor = QStringLiteral("2030-01-01T00:00:00.000Z");

QJsonObject page()
{
    QJsonArray items;
    for (int i = 0; i < kProducts; ++i)
        items.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("item-%1").arg(i)},
                                 {QStringLiteral("name"), QStringLiteral("Product %1").arg(i)},
                                 {QStringLiteral("unit_price"), 50.0 + i % 40},
                                 {QStringLiteral("stock_qty"), 4.0}});
    const QJsonArray lines{QJsonObject{{QStringLiteral("account_code"), QStringLiteral("1000")},
                                       {QStringLiteral("debit"), 75}},
                           QJsonObject{{QStringLiteral("account_code"), QStringLiteral("4000")},
                                       {QStringLiteral("credit"), 75}}};
    QJsonArray journals;
    for (int i = 0; i < kJournals; ++i)
        journals.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("j-%1").arg(i)},
                                    {QStringLiteral("entry_number"), QStringLiteral("JRN-%1").arg(8000 + i)},
                                    {QStringLiteral("lines_json"), lines}});
    return QJsonObject{{QStringLiteral("inventory_items"), items}, {QStringLiteral("journal_entries"), journals}};
}

// How far the page went in: products as pulled, or -1 when a row is neither
// as it was nor as pulled (then *why says which).
int productsAsPulled(VaultDatabase &vault, const QString &tenant, QString *why)
{
    int pulled = 0;
    const auto items = vault.listInventoryItems(tenant, false);
    if (int(items.size()) != kProducts) {
        *why = QStringLiteral("%1 products").arg(items.size());
        return -1;
    }
    for (const InventoryItem &item : items) {
        const int i = item.id.mid(5).toInt();
        if (item.name == QStringLiteral("Product %1").arg(i) && item.unit_price == 50.0 + i % 40) {
            ++pulled;
        } else if (item.name != QStringLiteral("Stored %1").arg(i) || item.unit_price != 10.0) {
            *why = QStringLiteral("%1 reads %2 at %3").arg(item.id, item.name).arg(item.unit_price);
            return -1;
        }
    }
    for (const JournalEntry &entry : vault.listJournalEntries(tenant)) {
        if (entry.lines.size() != 2 || entry.entry_number != QStringLiteral("JRN-%1").arg(8000 + entry.id.mid(2).toInt())) {
            *why = QStringLiteral("journal %1 is not whole").arg(entry.id);
            return -1;
        }
    }
    return pulled;
}

} // namespace

class TestPullKill : public QObject {
    Q_OBJECT

private slots:
    void killedPullLeavesEachRowWhole()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        const QString tenant = fresh->currentTenantId();
        QVERIFY(storeProducts(*fresh.get(), kProducts));
        QVERIFY(fresh->writeSecureValue(QStringLiteral("last_sync_at:") + tenant, kOldCursor));
        fresh->close();

        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString pristine = work.filePath(QStringLiteral("pristine"));
        QVERIFY(copyFolder(fresh.folder(), pristine));
        const QString pageFile = work.filePath(QStringLiteral("page.json"));
        {
            QFile out(pageFile);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(page()).toJson(QJsonDocument::Compact));
        }
        const auto run = [&](int killAfterMs, bool *landed) {
            QByteArray said;
            const qint64 ms = runThenKill(QStringLiteral(PULL_KILL_WRITER), {fresh.folder(), pageFile, kNewCursor},
                                          killAfterMs, &said);
            *landed = said.contains("landed");
            return ms;
        };

        // How long the whole page takes here, written to its end once.
        bool landed = false;
        const qint64 whole = run(-1, &landed);
        QVERIFY2(landed, "the page never landed in the child");
        QVERIFY(copyFolder(pristine, fresh.folder()));

        QRandomGenerator rng(20270102); // fixed seed: the same kill moments every run
        int cutMidPage = 0;
        for (int round = 0; round < 20; ++round) {
            const int killAfter = int(rng.bounded(qint64(whole / 20), qint64(whole)));
            QVERIFY(run(killAfter, &landed) >= 0);
            fresh.recreate();
            QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
            QString detail;
            QVERIFY2(fresh->checkIntegrity(&detail), qPrintable(detail));
            QString why;
            const int pulled = productsAsPulled(*fresh.get(), tenant, &why);
            QVERIFY2(pulled >= 0, qPrintable(why));
            // The cursor moves with the page's last transaction only: when it
            // has, every row is in (the child may have been killed after
            // that commit and before it could say so).
            const QString cursor = fresh->readSecureValue(QStringLiteral("last_sync_at:") + tenant);
            QVERIFY2(cursor == kOldCursor || cursor == kNewCursor, qPrintable(cursor));
            if (landed) QCOMPARE(cursor, kNewCursor);
            if (cursor == kNewCursor) {
                QCOMPARE(pulled, kProducts);
                QCOMPARE(int(fresh->listJournalEntries(tenant).size()), kJournals);
            }
            // Cut after some of the page's transactions and before its last.
            if (cursor == kOldCursor && (pulled > 0 || !fresh->listJournalEntries(tenant).empty())) ++cutMidPage;

            // The next pull asks from the same cursor and gets the same page.
            QString error;
            QVERIFY2(fresh->applyPulledChanges(tenant, page(), kNewCursor, nullptr, &error), qPrintable(error));
            QCOMPARE(productsAsPulled(*fresh.get(), tenant, &why), kProducts);
            QCOMPARE(int(fresh->listJournalEntries(tenant).size()), kJournals);
            QCOMPARE(fresh->readSecureValue(QStringLiteral("last_sync_at:") + tenant), kNewCursor);
            fresh->close();
            QVERIFY(copyFolder(pristine, fresh.folder()));
        }
        QVERIFY2(cutMidPage >= 3, qPrintable(QStringLiteral("only %1 kills fell inside the page's writing").arg(cutMidPage)));
    }
};

QTEST_GUILESS_MAIN(TestPullKill)
#include "tst_pullkill.moc"
