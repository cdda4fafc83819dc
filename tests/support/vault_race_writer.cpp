// Test support for the two-process race tests: one of two copies of this
// program working on the same vault at the same time. It prints "ready" once
// the vault is open, then waits for a line on its standard input before each
// round, so that the test can start both copies on the same round at the same
// moment. Each line it prints after that is the outcome of one round.
//
// Every write to the documents table pauses for a moment (a temporary trigger
// on this copy's connection), so that the other copy's round runs while this
// one holds its change uncommitted: a check read outside the writer's scope
// would then see the old balance, quantity or points.
//
//   vault_race_writer <folder> pay <amount>
//       pays <amount> on every invoice, oldest number first: "paid <id>" or "refused <id>"
//   vault_race_writer <folder> return
//       returns every receipt in full, oldest number first: "returned <id>" or "refused <id>"
//   vault_race_writer <folder> sell <customer id> <product id> <sales>
//       posts that many one-unit cash sales credited to the customer: "points <earned>"
//   vault_race_writer <folder> mpesa <product id> <sales>
//       posts that many one-unit M-Pesa sales, the n-th paid with code "QRACE<n>X" (the same
//       code as the other copy's n-th sale): "sold <code>" or "refused <code>"
//   vault_race_writer <folder> signage <jobs>
//       records that many signage jobs: "recorded <reference>" or "refused <reason>"
//   vault_race_writer <folder> loan <loan id> <rounds>
//       repays one instalment of the loan each round: "repaid <instalments paid>" or "refused <reason>"
//   vault_race_writer <folder> bond
//       releases every tender bond, oldest first, one a round: "released <id>" or "refused <id>"
#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/Documents.h"
#include "records/Products.h"
#include "records/FinanceModules.h"
#include "records/industry/SignageLedFabOrder.h"
#include "records/industry/TenderBondGuarantee.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>

using namespace solvanta;

namespace {

class RaceVault : public VaultDatabase {
public:
    // Makes every insert or update of a document wait `ms` milliseconds
    // before the writer goes on, with its change still uncommitted.
    bool pauseDocumentWrites(int ms)
    {
        QMutexLocker lock(&mutex());
        sqlite3 *db = connection();
        if (!db) return false;
        static int pause = 0;
        pause = ms;
        const auto sleep = [](sqlite3_context *context, int, sqlite3_value **) {
            QThread::msleep(pause);
            sqlite3_result_null(context);
        };
        if (sqlite3_create_function(db, "race_pause", 0, SQLITE_UTF8, nullptr, sleep, nullptr, nullptr) !=
            SQLITE_OK)
            return false;
        return execSql(db, "CREATE TEMP TRIGGER race_pause_insert AFTER INSERT ON main.documents "
                           "BEGIN SELECT race_pause(); END;"
                           "CREATE TEMP TRIGGER race_pause_update AFTER UPDATE ON main.documents "
                           "BEGIN SELECT race_pause(); END;");
    }
};

std::vector<FinancialDocument> oldestFirst(VaultDatabase &vault, const QString &tenant, const QString &type)
{
    std::vector<FinancialDocument> docs = vault.listDocuments(tenant, type);
    std::sort(docs.begin(), docs.end(), [](const FinancialDocument &a, const FinancialDocument &b) {
        return a.doc_number < b.doc_number;
    });
    return docs;
}

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Waits for the test's go for the next round; false when the test is done.
bool nextRound()
{
    char line[16];
    return std::fgets(line, sizeof line, stdin) != nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: vault_race_writer <vault folder> pay|return|sell ...\n");
        return 2;
    }
    RaceVault vault;
    QString error;
    // Both writers hold the vault at once on purpose: that is the race under test.
    VaultOpenOptions anyway;
    anyway.openAnyway = true;
    if (!vault.open(args.at(1), anyway, &error)) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(error));
        return 1;
    }
    if (!vault.pauseDocumentWrites(25)) return 1;
    const QString tenant = vault.currentTenantId();
    const QString mode = args.at(2);
    say(QStringLiteral("ready"));
    if (mode == QLatin1String("pay") && args.size() == 4) {
        const double amount = args.at(3).toDouble();
        for (const FinancialDocument &invoice : oldestFirst(vault, tenant, QStringLiteral("invoice"))) {
            if (!nextRound()) break;
            const bool paid = vault.applyDocumentPayment(tenant, invoice.id, QStringLiteral("M-Pesa"),
                                                         QStringLiteral("RACE") + invoice.doc_number, amount);
            say((paid ? QStringLiteral("paid ") : QStringLiteral("refused ")) + invoice.id);
        }
        return 0;
    }
    if (mode == QLatin1String("return")) {
        for (const FinancialDocument &sale : oldestFirst(vault, tenant, QStringLiteral("receipt"))) {
            if (!nextRound()) break;
            std::vector<PosReturnLine> lines;
            for (const DocumentLineItem &l : sale.line_items) {
                PosReturnLine r;
                r.item_id = l.item_id;
                r.variant_id = l.variant_id;
                r.name = l.name;
                r.qty = l.qty;
                lines.push_back(r);
            }
            const bool returned =
                vault.recordPosReturn(tenant, sale, lines, QStringLiteral("Cash"), QString());
            say((returned ? QStringLiteral("returned ") : QStringLiteral("refused ")) + sale.id);
        }
        return 0;
    }
    if (mode == QLatin1String("sell") && args.size() == 6) {
        InventoryItem product;
        for (const InventoryItem &item : vault.listInventoryItems(tenant, false))
            if (item.id == args.at(4)) product = item;
        if (product.id.isEmpty()) return 1;
        const int sales = args.at(5).toInt();
        for (int i = 0; i < sales && nextRound(); ++i) {
            FinancialDocument doc;
            doc.tenant_id = tenant;
            doc.payment_method = QStringLiteral("Cash");
            doc.metadata = QStringLiteral("{\"customer_id\":\"%1\"}").arg(args.at(3));
            CartLine line;
            line.item = product;
            line.qty = 1;
            if (!vault.postTillSale(doc, {line}, &error)) {
                std::fprintf(stderr, "sale failed: %s\n", qPrintable(error));
                return 1;
            }
            const QJsonObject meta = QJsonDocument::fromJson(doc.metadata.toUtf8()).object();
            say(QStringLiteral("points %1").arg(meta.value(QLatin1String("points_earned")).toInt()));
        }
        return 0;
    }
    if (mode == QLatin1String("mpesa") && args.size() == 5) {
        InventoryItem product;
        for (const InventoryItem &item : vault.listInventoryItems(tenant, false))
            if (item.id == args.at(3)) product = item;
        if (product.id.isEmpty()) return 1;
        const int sales = args.at(4).toInt();
        for (int i = 0; i < sales && nextRound(); ++i) {
            const QString code = QStringLiteral("QRACE%1X").arg(i);
            FinancialDocument doc;
            doc.tenant_id = tenant;
            doc.payment_method = QStringLiteral("M-Pesa Manual");
            doc.metadata = QStringLiteral("{\"payment_reference\":\"%1\"}").arg(code);
            CartLine line;
            line.item = product;
            line.qty = 1;
            const bool sold = vault.completeTillSale(doc, {line}, CheckoutDraws(), &error);
            say((sold ? QStringLiteral("sold ") : QStringLiteral("refused ")) + code);
        }
        return 0;
    }
    if (mode == QLatin1String("signage") && args.size() == 4) {
        const int jobs = args.at(3).toInt();
        for (int i = 0; i < jobs && nextRound(); ++i) {
            SignageLedFabOrder job;
            job.brand_or_client_name = QStringLiteral("Race Signs");
            job.structural_wind_and_elec_signed = true;
            job.engineer_cert_ref = QStringLiteral("ENG-1");
            const bool recorded = vault.recordSignageLedFabOrder(tenant, job, true, QString(), nullptr, &error);
            say(recorded ? QStringLiteral("recorded ") + job.sign_order_number : QStringLiteral("refused ") + error);
        }
        return 0;
    }
    if (mode == QLatin1String("loan") && args.size() == 5) {
        const QString loanId = args.at(3);
        const int rounds = args.at(4).toInt();
        for (int i = 0; i < rounds && nextRound(); ++i) {
            const bool repaid =
                vault.repayBusinessLoanInstallment(tenant, loanId, QStringLiteral("Bank Transfer"), nullptr, nullptr, &error);
            int paid = -1;
            for (const BusinessLoanFacility &l : vault.loadBusinessLoanFacilities(tenant))
                if (l.id == loanId) paid = l.installments_paid;
            say(repaid ? QStringLiteral("repaid %1").arg(paid) : QStringLiteral("refused ") + error);
        }
        return 0;
    }
    if (mode == QLatin1String("bond")) {
        std::vector<TenderBondGuarantee> bonds = vault.loadTenderBondGuarantees(tenant);
        std::reverse(bonds.begin(), bonds.end()); // the list is newest first
        for (const TenderBondGuarantee &bond : bonds) {
            if (!nextRound()) break;
            const bool released = vault.releaseTenderBondGuarantee(tenant, bond.id, &error);
            say((released ? QStringLiteral("released ") : QStringLiteral("refused ")) + bond.id);
        }
        return 0;
    }
    std::fprintf(stderr, "unknown mode\n");
    return 2;
}
