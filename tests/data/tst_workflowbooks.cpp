// Every workflow operation, one by one on a stocked shop, read by the books:
// the postings balance, the stock the shop started with does not move, cost
// of goods moves by the cost of the goods that left and no product's price
// changes. The table is the operations' own (every row of the .workflows
// tables), so an operation added there is checked here. The operations whose
// postings are still wrong are marked, each with what is wrong.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "TestShard.h"
#include "WorkflowFixture.h"
#include "WorkflowRecords.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"

#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// What is still wrong, by operation; a row mended loses its mark here.
const QHash<QString, QString> &stillWrong()
{
    const QString noRecipe = QStringLiteral("a production batch with no recipe: its units enter stock at cost with no material consumed, against opening equity (kept as the desk books it until a recipe names the materials)");
    static const QHash<QString, QString> wrong = {
        {QStringLiteral("recordBottledWaterMicroplantBatch"), noRecipe},
        {QStringLiteral("recordCraftBreweryExciseBatch"), noRecipe},
        {QStringLiteral("recordCoffeeRoasteryBatch"), noRecipe},
        {QStringLiteral("recordGrainMillingRun"), noRecipe},
        {QStringLiteral("recordLivestockFeedlotBatch"), noRecipe},
        {QStringLiteral("recordCompoundingGmpBatch"), noRecipe},
        {QStringLiteral("recordChemicalPaintBatch"), noRecipe},
        {QStringLiteral("logBakeryKitchenYieldBatch"), noRecipe},
        {QStringLiteral("updateSawmillKilnBatch"), noRecipe},
        {QStringLiteral("settleCooperativeWeighment"),
         QStringLiteral("the members' produce payout goes to cost of goods with the produce never in stock")},
    };
    return wrong;
}

// What a row books beside the rule, by its own desk's rules.
BooksAllowance allowanceOf(const QString &operation)
{
    static const QSet<QString> purchaseExpensed = {
        QStringLiteral("recordTanneryHideLot"),     QStringLiteral("recordScrapMetalTicket"),
        QStringLiteral("recordFisheryCatchLanding"), QStringLiteral("recordApiaryHoneyBatch"),
        QStringLiteral("recordDairyChillingIntake"), QStringLiteral("gradeFactoryProduce"),
        QStringLiteral("settleFactoryProduceBonus")};
    BooksAllowance allowed;
    allowed.purchaseExpensed = purchaseExpensed.contains(operation);
    allowed.priceAsked = operation == QLatin1String("updateBakeryMarkdownStatus");
    return allowed;
}

QJsonObject recordFor(const WorkflowEntry &entry)
{
    const QString operation = QString::fromUtf8(entry.operation);
    if (qstrcmp(entry.form, entry.kind) == 0) return sampleRecord(operation);
    return validRecord(entry);
}

WorkflowArgs argsFor(const WorkflowEntry &entry)
{
    WorkflowArgs args = qstrcmp(entry.form, entry.kind) == 0 ? sampleArgs(QString::fromUtf8(entry.operation))
                                                             : WorkflowArgs();
    args.paymentMethod = QStringLiteral("Cash");
    if (entry.settle || entry.run) {
        // A settle's inputs at one of each: a unit settled, a payment method.
        args.text[0] = QStringLiteral("M-Pesa");
        for (int i = 0; i < 4; ++i) {
            args.number[i] = std::max(args.number[i], 1.0);
            args.count[i] = 1;
            args.flag[i] = true;
        }
    }
    return args;
}

// The first create of the settle's family: what makes the record it settles.
const WorkflowEntry *creatorOf(const WorkflowEntry &settle)
{
    for (const WorkflowEntry &e : workflowEntries())
        if (e.create && qstrcmp(e.record, settle.record) == 0) return &e;
    return nullptr;
}

} // namespace

class TestWorkflowBooks : public QObject {
    Q_OBJECT

private slots:
    void everyOperationPostsWhatABookkeeperWould_data();
    void everyOperationPostsWhatABookkeeperWould();
};

void TestWorkflowBooks::everyOperationPostsWhatABookkeeperWould_data()
{
    QTest::addColumn<QString>("operation");
    TestShard shard;
    for (const WorkflowEntry &e : workflowEntries())
        if (shard.takes()) QTest::newRow(e.operation) << QString::fromUtf8(e.operation);
    for (auto it = stillWrong().cbegin(); it != stillWrong().cend(); ++it)
        QVERIFY2(findWorkflowEntry(it.key()), qPrintable(it.key()));
}

void TestWorkflowBooks::everyOperationPostsWhatABookkeeperWould()
{
    QFETCH(QString, operation);
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    QVERIFY(stockShop(*fresh, kTenant));
    QString error;

    QString recordId;
    if (entry.settle) {
        const WorkflowEntry *create = creatorOf(entry);
        QVERIFY(create);
        QJsonObject made = recordFor(*create);
        WorkflowArgs args = argsFor(*create);
        args.enforceGate = false;
        QVERIFY2(create->create(*fresh, kTenant, made, args, nullptr, &error), qPrintable(error));
        recordId = made.value(QLatin1String("id")).toString();
    }

    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    WorkflowArgs args = argsFor(entry);
    bool done = false;
    if (entry.create) {
        QJsonObject record = recordFor(entry);
        done = entry.create(*fresh, kTenant, record, args, nullptr, &error);
    } else if (entry.settle) {
        done = entry.settle(*fresh, kTenant, recordId, args, &error);
    } else if (entry.run) {
        int count = 0;
        done = entry.run(*fresh, kTenant, args, &count, &error);
    }
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);
    const QStringList faults = booksFaults(before, after, allowanceOf(operation));
    if (stillWrong().contains(operation))
        QEXPECT_FAIL("", qPrintable(stillWrong().value(operation)), Continue);
    QVERIFY2(faults.isEmpty(), qPrintable((done ? QString() : QStringLiteral("(refused: %1) ").arg(error)) +
                                          faults.join(QLatin1String("; "))));
}

QTEST_GUILESS_MAIN(TestWorkflowBooks)
#include "tst_workflowbooks.moc"
