// Every workflow operation, one by one on a stocked shop, read by the books:
// the postings balance, the stock the shop started with does not move, cost
// of goods moves by the cost of the goods that left and no product's price
// changes. The table is the operations' own (every row of the .workflows
// tables), so an operation added there is checked here. The operations whose
// postings are still wrong are marked, each with what is wrong.
#include "BooksCheck.h"
#include "FreshVault.h"
#include "MoneyCompare.h"
#include "TestShard.h"
#include "WorkflowFixture.h"
#include "WorkflowRecords.h"

#include "data/VaultDatabase.h"
#include "data/workflows/WorkflowEntries.h"
#include "records/KpiBreakdown.h"
#include "records/ReportFigures.h"
#include "records/SalesSideModules.h"
#include "records/industry/CarDealershipSalesDeal.h"
#include "records/CartLine.h"
#include "records/industry/DairyChillingIntake.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <array>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// What is still wrong, by operation; a row mended loses its mark here.
const QHash<QString, QString> &stillWrong()
{
    static const QHash<QString, QString> wrong = {};
    return wrong;
}

// The production operations that may name the materials their batch used:
// run here without any, the value of what they make goes to Stock Differences.
bool madeFromNamedMaterials(const QString &operation)
{
    static const QSet<QString> made = {
        QStringLiteral("recordBottledWaterMicroplantBatch"), QStringLiteral("recordCraftBreweryExciseBatch"),
        QStringLiteral("recordCoffeeRoasteryBatch"),         QStringLiteral("recordGrainMillingRun"),
        QStringLiteral("recordLivestockFeedlotBatch"),       QStringLiteral("recordCompoundingGmpBatch"),
        QStringLiteral("recordChemicalPaintBatch"),          QStringLiteral("logBakeryKitchenYieldBatch"),
        QStringLiteral("updateSawmillKilnBatch")};
    return made.contains(operation);
}

// What a row books beside the rule, by its own desk's rules.
BooksAllowance allowanceOf(const QString &operation)
{
    // The season's bonus on graded produce is paid when the produce has long
    // been sold: a cost of goods, with nothing moving.
    static const QSet<QString> purchaseExpensed = {QStringLiteral("settleFactoryProduceBonus")};
    BooksAllowance allowed;
    allowed.purchaseExpensed = purchaseExpensed.contains(operation);
    allowed.priceAsked = operation == QLatin1String("updateBakeryMarkdownStatus");
    allowed.madeBeyondMaterials = madeFromNamedMaterials(operation);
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
    void anotherPartysMoneyIsOwedToThem_data();
    void anotherPartysMoneyIsOwedToThem();
    void depositsAreHeldUntilTheSaleDrawsThem_data();
    void depositsAreHeldUntilTheSaleDrawsThem();
    void withheldTaxIsOwedToTheTaxOffice_data();
    void withheldTaxIsOwedToTheTaxOffice();
    void aCarDealSellsTheVehicleAndTakesInTheTradeIn_data();
    void aCarDealSellsTheVehicleAndTakesInTheTradeIn();
    void dairyMilkEntersStockAtWhatWasPaid();
    void aPurchaseIntoStockIsStockAtWhatWasPaid_data();
    void aPurchaseIntoStockIsStockAtWhatWasPaid();
    void aBatchUsesUpTheMaterialsItNames_data();
    void aBatchUsesUpTheMaterialsItNames();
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

// Money the shop takes in or pays out for another party (a member's produce
// and the advance they repay, a consignor's hammer price, the port's and
// customs' disbursements, a park's or a brand fund's levy) is owed to that
// party, never the shop's revenue or expense: each operation's postings,
// worked out by hand, exactly.
void TestWorkflowBooks::anotherPartysMoneyIsOwedToThem_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("record"); // the record as made (by the family's create, for a settle or a run)
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<double>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("postings");
    QTest::addColumn<double>("advance"); // what the member was advanced before (journalled on 1160)

    // 80 kg at 55 = 4,400, less the 800 advance: 3,600 paid by M-Pesa. The
    // produce is the cooperative's stock, owed to the member, from when it is
    // weighed.
    const QString weighment = QStringLiteral("{\"farmer_name\":\"Chebet\",\"morning_kg\":42.5,\"evening_kg\":37.5,"
                                             "\"rate_per_kg\":55,\"agro_store_advance_deducted\":%1}");
    QTest::newRow("a member's produce weighed")
        << QStringLiteral("logCooperativeWeighment") << weighment.arg(800) << QStringList{} << 0.0 << 0
        << QStringLiteral("Dr 1200 4400.00; Cr 2470 4400.00") << 800.0;
    QTest::newRow("a member paid for their produce, less the store advance")
        << QStringLiteral("settleCooperativeWeighment") << weighment.arg(800) << QStringList{QStringLiteral("M-Pesa")}
        << 0.0 << 0 << QStringLiteral("Cr 1020 3600.00; Cr 1160 800.00; Dr 2470 4400.00") << 800.0;
    QTest::newRow("an advance above the produce's value repaid by all of it")
        << QStringLiteral("settleCooperativeWeighment") << weighment.arg(5000) << QStringList{QStringLiteral("M-Pesa")}
        << 0.0 << 0 << QStringLiteral("Cr 1160 4400.00; Dr 2470 4400.00") << 5000.0;
    // Hammer 575,000: the buyer pays it and the 10 % premium (57,500) in
    // cash; the house keeps the premium and its 5 % commission (28,750); the
    // consignor is owed the hammer less the commission.
    QTest::newRow("a consignor's hammer money")
        << QStringLiteral("settleAuctionConsignmentLot")
        << QStringLiteral("{\"consignor_seller_name\":\"Kiprono\",\"lot_description\":\"Boran Bull\","
                          "\"reserve_price_floor\":500000}")
        << QStringList{QStringLiteral("Winning Floor Bidder"), QStringLiteral("Cash")} << 575000.0 << 0
        << QStringLiteral("Dr 1000 632500.00; Cr 2460 546250.00; Cr 4000 86250.00") << 0.0;
    // 16 days at the port, 14 free: 2 x 8,500 demurrage and the 35,000 fee
    // are the agency's; the 145,000 of disbursements the port's and customs'.
    QTest::newRow("an importer's recoverable port and customs disbursements")
        << QStringLiteral("billClearingForwardingJob")
        << QStringLiteral("{\"importer_client_name\":\"Pwani Imports\",\"container_number\":\"MSKU9044120\","
                          "\"free_port_days_allowed\":14,\"recoverable_port_disbursements\":145000,"
                          "\"agency_clearing_fee\":35000}")
        << QStringList{} << 0.0 << 16 << QStringLiteral("Dr 1100 197000.00; Cr 2480 145000.00; Cr 4000 52000.00") << 0.0;
    // 6 seats at 14,500 and the park's 18,000 entry levy, in cash.
    QTest::newRow("a park's entry levy on a charter")
        << QStringLiteral("recordSafariVesselTourManifest")
        << QStringLiteral("{\"vessel_or_cruiser_name\":\"MV Lake Star\",\"lead_guest_or_group_name\":\"Otieno Group\","
                          "\"seat_capacity\":7,\"pax_booked_count\":6,\"rate_per_pax\":14500,"
                          "\"park_conservation_levy_total\":18000}")
        << QStringList{QStringLiteral("Cash")} << 0.0 << 0
        << QStringLiteral("Dr 1000 105000.00; Cr 2160 18000.00; Cr 4000 87000.00") << 0.0;
    // 2 adults at 18,000 and a child at 9,000 for 3 nights, the extras
    // 14,000: the lodge's 149,000; the conservancy's levy of 4,000 a
    // guest-night (36,000) is the conservancy's.
    QTest::newRow("a conservancy's levy on a lodge folio")
        << QStringLiteral("recordSafariLodgeFolio")
        << QStringLiteral("{\"guest_name_and_origin\":\"The Mullers\",\"tent_or_cottage_label\":\"Tent 4\","
                          "\"adult_guests_count\":2,\"child_guests_count\":1,\"nights_stayed\":3,"
                          "\"adult_per_night_sharing_rate\":18000,\"child_per_night_rate\":9000,"
                          "\"conservancy_park_levy_per_person_night\":4000,\"game_drive_and_bush_dinner_extras\":14000}")
        << QStringList{QStringLiteral("M-Pesa")} << 0.0 << 0
        << QStringLiteral("Dr 1020 185000.00; Cr 2160 36000.00; Cr 4000 149000.00") << 0.0;
    QTest::newRow("a charter with no levy")
        << QStringLiteral("recordSafariVesselTourManifest")
        << QStringLiteral("{\"vessel_or_cruiser_name\":\"MV Lake Star\",\"lead_guest_or_group_name\":\"Otieno Group\","
                          "\"seat_capacity\":7,\"pax_booked_count\":6,\"rate_per_pax\":14500,"
                          "\"park_conservation_levy_total\":0}")
        << QStringList{QStringLiteral("Cash")} << 0.0 << 0 << QStringLiteral("Dr 1000 87000.00; Cr 4000 87000.00") << 0.0;
    // 1,200,000 of reported sales: 5 % royalty (60,000) is the franchisor's,
    // the 1.5 % marketing levy (18,000) the brand fund's.
    QTest::newRow("a brand fund's marketing levy on a royalty invoice")
        << QStringLiteral("billFranchiseRoyalties")
        << QStringLiteral("{\"franchisee_branch_name\":\"Thika Road Branch\",\"reported_monthly_gross_sales\":1200000,"
                          "\"royalty_percent\":5,\"marketing_levy_percent\":1.5}")
        << QStringList{QStringLiteral("2026-03")} << 0.0 << 0
        << QStringLiteral("Dr 1100 78000.00; Cr 2160 18000.00; Cr 4000 60000.00") << 0.0;
}

void TestWorkflowBooks::anotherPartysMoneyIsOwedToThem()
{
    QFETCH(QString, operation);
    QFETCH(QString, record);
    QFETCH(QStringList, texts);
    QFETCH(double, number);
    QFETCH(int, count);
    QFETCH(QString, postings);
    QFETCH(double, advance);
    const WorkflowEntry *entry = findWorkflowEntry(operation);
    QVERIFY(entry);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    QVERIFY(stockShop(*fresh, kTenant));
    QString error;
    if (advance > 0) QVERIFY2(recordMemberAdvance(*fresh, kTenant, QStringLiteral("MBR-0001"), advance, &error), qPrintable(error));
    WorkflowArgs args;
    for (int i = 0; i < texts.size() && i < 4; ++i) args.text[i] = texts.at(i);
    args.number[0] = number;
    args.count[0] = count;

    QJsonObject made = QJsonDocument::fromJson(record.toUtf8()).object();
    QVERIFY(!made.isEmpty());
    if (!entry->create) {
        const WorkflowEntry *create = creatorOf(*entry);
        QVERIFY(create);
        QVERIFY2(create->create(*fresh, kTenant, made, WorkflowArgs(), nullptr, &error), qPrintable(error));
    }
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    const std::map<QString, double> balancesBefore = debitBalances(*fresh, kTenant);
    if (entry->create) {
        QVERIFY2(entry->create(*fresh, kTenant, made, args, nullptr, &error), qPrintable(error));
    } else if (entry->settle) {
        QVERIFY2(entry->settle(*fresh, kTenant, made.value(QLatin1String("id")).toString(), args, &error),
                 qPrintable(error));
    } else {
        int billed = 0;
        QVERIFY2(entry->run(*fresh, kTenant, args, &billed, &error), qPrintable(error));
        QCOMPARE(billed, 1);
    }
    QCOMPARE(movedBetween(balancesBefore, debitBalances(*fresh, kTenant)), postings);
    const QStringList faults = booksFaults(before, BooksSnapshot::take(*fresh, kTenant), allowanceOf(operation));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
}

// Money a customer pays ahead (a ward's interim deposit, a plot's booking
// deposit and instalments, a course's tuition, a garment's deposit) is held
// for them when it comes in and becomes a sale only when the sale that uses
// it draws it: at the discharge, at the title transfer, as the lessons are
// given, at the collection. Each step's postings, worked out by hand, and
// what it adds to the register's takings, the paid sales and their
// breakdown: a deposit is in none of them when taken, and in each once when
// drawn. A record written before its deposits were held ("older", stored as
// that build stored it) draws nothing it never held.
void TestWorkflowBooks::depositsAreHeldUntilTheSaleDrawsThem_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("record"); // as made (by the family's create, for a settle)
    QTest::addColumn<bool>("older");     // a settle's record stored as an older build wrote it
    QTest::addColumn<QString>("args");   // {"text":[...],"number":[...],"count":[...],"flag":[...]}
    QTest::addColumn<QString>("postings");
    QTest::addColumn<double>("sold"); // what the step adds to every total of settled sales

    const QString ward = QStringLiteral("{\"patient_name\":\"Akinyi\",\"ward_and_bed_label\":\"Bed B-04\","
                                        "\"daily_bed_rate\":6500,\"interim_deposit_paid\":%1}");
    // 4 bed-days at 6,500, theatre 24,000, nursing 8,000: a stay of 58,000.
    const QString discharge = QStringLiteral("{\"count\":[4],\"number\":[24000,8000],"
                                             "\"text\":[\"Dr Mwangi\",\"%1\",\"M-Pesa\"]}");
    QTest::newRow("a ward's interim deposit taken")
        << QStringLiteral("admitMedicalWardPatient") << ward.arg(15000) << false
        << QStringLiteral("{\"text\":[\"M-Pesa\"]}") << QStringLiteral("Dr 1020 15000.00; Cr 2400 15000.00")
        << 0.0;
    QTest::newRow("a discharge: the deposit pays its part, the patient the balance")
        << QStringLiteral("dischargeMedicalWardPatient") << ward.arg(15000) << false
        << discharge.arg("cash_receipt")
        << QStringLiteral("Dr 1020 43000.00; Dr 2400 15000.00; Cr 4000 58000.00") << 58000.0;
    QTest::newRow("a discharge: the insurer invoiced the balance")
        << QStringLiteral("dischargeMedicalWardPatient") << ward.arg(15000) << false
        << discharge.arg("insurer_invoice")
        << QStringLiteral("Dr 1100 43000.00; Dr 2400 15000.00; Cr 4000 58000.00") << 15000.0;
    QTest::newRow("a discharge the deposit covers: the rest goes back by its tender")
        << QStringLiteral("dischargeMedicalWardPatient") << ward.arg(70000) << false
        << discharge.arg("cash_receipt")
        << QStringLiteral("Cr 1020 12000.00; Dr 2400 70000.00; Cr 4000 58000.00") << 58000.0;
    QTest::newRow("an older admission: its deposit was a sale when taken")
        << QStringLiteral("dischargeMedicalWardPatient") << ward.arg(15000) << true
        << discharge.arg("cash_receipt") << QStringLiteral("Dr 1020 43000.00; Cr 4000 43000.00") << 43000.0;

    const QString plot = QStringLiteral("{\"buyer_full_name_and_id\":\"Otieno · ID 2231\","
                                        "\"project_and_plot_beacon_ref\":\"Konza Phase 3 · Plot 42\","
                                        "\"agreed_plot_price\":850000,\"amount_paid_to_date\":350000}");
    const QString transfer = QStringLiteral("{\"text\":[\"BCN-1\",\"IR-55012\",\"Bank Transfer\"],"
                                            "\"flag\":[true],\"number\":[500000]}");
    QTest::newRow("a plot's booking deposit taken")
        << QStringLiteral("openLandSubdivisionPlotSale") << plot << false
        << QStringLiteral("{\"text\":[\"Bank Transfer\"]}")
        << QStringLiteral("Dr 1010 350000.00; Cr 2400 350000.00") << 0.0;
    QTest::newRow("a plot's instalment before the transfer")
        << QStringLiteral("transferLandPlotTitle") << plot << false
        << QStringLiteral("{\"text\":[\"\",\"\",\"Bank Transfer\"],\"flag\":[false],\"number\":[200000]}")
        << QStringLiteral("Dr 1010 200000.00; Cr 2400 200000.00") << 0.0;
    // The plot is sold at the transfer for all that was held, the last
    // instalment with it; the stamp duty is invoiced beside it, owed to the
    // registry and the tax office.
    QTest::newRow("a plot's title transfer sells it")
        << QStringLiteral("transferLandPlotTitle") << plot << false << transfer
        << QStringLiteral("Dr 1010 500000.00; Dr 1100 45000.00; Cr 2160 45000.00; Dr 2400 350000.00; "
                          "Cr 4000 850000.00")
        << 850000.0;
    QTest::newRow("an older plot sale: its deposit was a sale when taken")
        << QStringLiteral("transferLandPlotTitle") << plot << true << transfer
        << QStringLiteral("Dr 1010 500000.00; Dr 1100 45000.00; Cr 2160 45000.00; Cr 4000 500000.00") << 500000.0;

    // 20 lessons for 18,000: each lesson given draws 900 of what was paid.
    const QString course =
        QStringLiteral("{\"learner_full_name\":\"Brian Kip\",\"required_practical_lessons\":20,"
                       "\"course_tuition_total\":18000,\"tuition_paid_to_date\":9000,"
                       "\"completed_practical_lessons\":%1}");
    const QString lessons =
        QStringLiteral("{\"count\":[%1],\"flag\":[false],\"text\":[\"M-Pesa\"],\"number\":[0]}");
    const QString exam =
        QStringLiteral("{\"count\":[0],\"flag\":[true],\"text\":[\"M-Pesa\"],\"number\":[9000]}");
    QTest::newRow("a course's tuition paid at enrolment")
        << QStringLiteral("enrollDrivingPracticalLogbook") << course.arg(0) << false
        << QStringLiteral("{\"text\":[\"M-Pesa\"]}") << QStringLiteral("Dr 1020 9000.00; Cr 2400 9000.00")
        << 0.0;
    QTest::newRow("an enrolment with lessons already given draws theirs")
        << QStringLiteral("enrollDrivingPracticalLogbook") << course.arg(4) << false
        << QStringLiteral("{\"text\":[\"M-Pesa\"]}")
        << QStringLiteral("Dr 1020 9000.00; Cr 2400 5400.00; Cr 4000 3600.00") << 3600.0;
    QTest::newRow("five lessons given draw their tuition")
        << QStringLiteral("updateDrivingPracticalLogbook") << course.arg(0) << false << lessons.arg(5)
        << QStringLiteral("Dr 2400 4500.00; Cr 4000 4500.00") << 4500.0;
    QTest::newRow("lessons beyond what was paid draw only what was paid")
        << QStringLiteral("updateDrivingPracticalLogbook") << course.arg(0) << false << lessons.arg(12)
        << QStringLiteral("Dr 2400 9000.00; Cr 4000 9000.00") << 9000.0;
    QTest::newRow("the last tuition paid for lessons given is a sale at once")
        << QStringLiteral("updateDrivingPracticalLogbook") << course.arg(20) << false << exam
        << QStringLiteral("Dr 1020 9000.00; Cr 4000 9000.00") << 9000.0;
    QTest::newRow("an older logbook's lessons draw nothing")
        << QStringLiteral("updateDrivingPracticalLogbook") << course.arg(0) << true << lessons.arg(5)
        << QString() << 0.0;
    QTest::newRow("an older logbook's instalment is a sale")
        << QStringLiteral("updateDrivingPracticalLogbook") << course.arg(20) << true << exam
        << QStringLiteral("Dr 1020 9000.00; Cr 4000 9000.00") << 9000.0;

    // 18,500 agreed with 8,000 down: 10,500 comes in at the collection.
    const QString suit =
        QStringLiteral("{\"client_name\":\"Halima\",\"garment_description\":\"Three-piece suit\","
                       "\"agreed_tailoring_price\":18500,\"deposit_paid\":8000}");
    const QString collected = QStringLiteral("{\"text\":[\"collected\",\"M-Pesa\"]}");
    QTest::newRow("a garment collected: its deposit drawn")
        << QStringLiteral("updateTailoringFittingCardStatus") << suit << false << collected
        << QStringLiteral("Dr 1020 10500.00; Dr 2400 8000.00; Cr 4000 18500.00") << 18500.0;
    // No receipt took an older card's deposit: the collection receipts the
    // agreed price as it did then, and draws nothing.
    QTest::newRow("an older card collected")
        << QStringLiteral("updateTailoringFittingCardStatus") << suit << true << collected
        << QStringLiteral("Dr 1020 18500.00; Cr 4000 18500.00") << 18500.0;
}

void TestWorkflowBooks::depositsAreHeldUntilTheSaleDrawsThem()
{
    QFETCH(QString, operation);
    QFETCH(QString, record);
    QFETCH(bool, older);
    QFETCH(QString, args);
    QFETCH(QString, postings);
    QFETCH(double, sold);
    const WorkflowEntry *entry = findWorkflowEntry(operation);
    QVERIFY(entry);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    QVERIFY(stockShop(*fresh, kTenant));
    WorkflowArgs given;
    const QJsonObject a = QJsonDocument::fromJson(args.toUtf8()).object();
    QVERIFY(!a.isEmpty());
    for (int i = 0; i < 4; ++i) {
        given.text[i] = a.value(QLatin1String("text")).toArray().at(i).toString();
        given.number[i] = a.value(QLatin1String("number")).toArray().at(i).toDouble();
        given.count[i] = a.value(QLatin1String("count")).toArray().at(i).toInt();
        given.flag[i] = a.value(QLatin1String("flag")).toArray().at(i).toBool();
    }
    QString error;
    QJsonObject made = QJsonDocument::fromJson(record.toUtf8()).object();
    QVERIFY(!made.isEmpty());
    if (older) {
        QVERIFY(entry->settle);
        made.insert(QStringLiteral("id"), QStringLiteral("older-record"));
        made.insert(QStringLiteral("tenant_id"), kTenant);
        QVERIFY(fresh->writeSecureValue(QString::fromLatin1(prefixOf(*entry)) + kTenant,
                                        QString::fromUtf8(QJsonDocument(QJsonArray{made}).toJson())));
    } else if (entry->settle) {
        const WorkflowEntry *create = creatorOf(*entry);
        QVERIFY(create);
        QVERIFY2(create->create(*fresh, kTenant, made, WorkflowArgs(), nullptr, &error), qPrintable(error));
    }
    const auto settled = [&] {
        return std::array<double, 3>{
            fresh->computeZFigures(QStringLiteral("Amina"), QString(), -1).report.gross_sales,
            fresh->salesAndStockTotals(kTenant).paidSales,
            fresh->kpiBreakdownFigures(kTenant, kpi_kind::kPaidSales).total};
    };
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    const std::map<QString, double> balancesBefore = debitBalances(*fresh, kTenant);
    const std::array<double, 3> soldBefore = settled();
    if (entry->create)
        QVERIFY2(entry->create(*fresh, kTenant, made, given, nullptr, &error), qPrintable(error));
    else
        QVERIFY2(entry->settle(*fresh, kTenant, made.value(QLatin1String("id")).toString(), given, &error),
                 qPrintable(error));
    QCOMPARE(movedBetween(balancesBefore, debitBalances(*fresh, kTenant)), postings);
    const QStringList faults = booksFaults(before, BooksSnapshot::take(*fresh, kTenant));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    const std::array<double, 3> soldAfter = settled();
    COMPARE_MONEY(soldAfter[0] - soldBefore[0], sold); // the register's takings
    COMPARE_MONEY(soldAfter[1] - soldBefore[1], sold); // the paid sales
    COMPARE_MONEY(soldAfter[2] - soldBefore[2], sold); // the paid-sales card's breakdown
}

// A referral's commission costs the shop its gross; the agent is paid the
// net and the tax withheld is owed to the tax office until remitted.
void TestWorkflowBooks::withheldTaxIsOwedToTheTaxOffice_data()
{
    QTest::addColumn<double>("withholdingPercent");
    QTest::addColumn<QString>("postings");
    // 5 % of a 150,000 sale: 7,500 gross, 375 withheld, 7,125 by M-Pesa.
    QTest::newRow("5 % withheld") << 5.0 << QStringLiteral("Cr 1020 7125.00; Cr 2150 375.00; Dr 6200 7500.00");
    QTest::newRow("nothing withheld") << 0.0 << QStringLiteral("Cr 1020 7500.00; Dr 6200 7500.00");
    // All of it withheld holds back the whole commission (a rate above 100 %
    // is refused where it is typed).
    QTest::newRow("all of it withheld") << 100.0 << QStringLiteral("Cr 2150 7500.00; Dr 6200 7500.00");
}

void TestWorkflowBooks::withheldTaxIsOwedToTheTaxOffice()
{
    QFETCH(double, withholdingPercent);
    QFETCH(QString, postings);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    QVERIFY(stockShop(*fresh, kTenant));
    ExternalReferralPayout referral;
    referral.agent_name = QStringLiteral("Arch. Wairimu");
    referral.referred_sale_amount = 150000;
    referral.commission_percent = 5;
    referral.withholding_tax_percent = withholdingPercent;
    QString error;
    QVERIFY2(fresh->saveExternalReferralPayout(kTenant, referral, &error), qPrintable(error));
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    const std::map<QString, double> balancesBefore = debitBalances(*fresh, kTenant);
    ExpenseBill bill;
    QVERIFY2(fresh->payExternalReferralPayout(kTenant, referral.id, QStringLiteral("M-Pesa"), &bill, &error),
             qPrintable(error));
    QCOMPARE(movedBetween(balancesBefore, debitBalances(*fresh, kTenant)), postings);
    const QStringList faults = booksFaults(before, BooksSnapshot::take(*fresh, kTenant));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    // Paid twice is refused, and posts nothing more.
    QVERIFY(!fresh->payExternalReferralPayout(kTenant, referral.id, QStringLiteral("M-Pesa"), nullptr, &error));
    QCOMPARE(movedBetween(balancesBefore, debitBalances(*fresh, kTenant)), postings);
}

void TestWorkflowBooks::aCarDealSellsTheVehicleAndTakesInTheTradeIn_data()
{
    QTest::addColumn<double>("onShelf"); // vehicles of the model in stock
    QTest::addColumn<double>("credit");  // the trade-in allowance
    QTest::addColumn<QString>("traded");
    QTest::addColumn<QString>("refusal"); // empty: released
    QTest::newRow("with a trade-in") << 2.0 << 1200000.0 << "2015 Mazda Demio · DE3FS-5521" << QString();
    QTest::newRow("no trade-in") << 1.0 << 0.0 << "" << QString();
    QTest::newRow("none in stock") << 0.0 << 1200000.0 << "2015 Mazda Demio" << "Toyota Harrier is not in stock; nothing was released.";
    QTest::newRow("trade-in undescribed") << 1.0 << 1200000.0 << " " << "Enter the vehicle traded in (make, model, chassis).";
}

// The vehicle sold leaves stock at its cost; revenue is its price, paid by the
// vehicle traded in (which enters stock at its credit) and the buyer's money.
void TestWorkflowBooks::aCarDealSellsTheVehicleAndTakesInTheTradeIn()
{
    QFETCH(double, onShelf);
    QFETCH(double, credit);
    QFETCH(QString, traded);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(stockShop(*fresh, kTenant));
    InventoryItem harrier;
    harrier.id = QStringLiteral("stock-harrier");
    harrier.tenant_id = kTenant;
    harrier.name = QStringLiteral("Toyota Harrier");
    harrier.stock_qty = onShelf;
    harrier.cost_price = 3500000;
    harrier.unit_price = 4200000;
    harrier.track_inventory = true;
    QVERIFY(fresh->saveInventoryItem(harrier, false));
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    CarDealershipSalesDeal deal;
    deal.buyer_name_and_id = QStringLiteral("Jane Wanjiku · 23456789");
    deal.vehicle_item_id = harrier.id;
    deal.vehicle_list_price = 4200000;
    deal.trade_in_allowance_credit = credit;
    deal.traded_vehicle = traded;
    deal.ntsa_tims_logbook_verified = true;
    deal.chassis_inspection_cert_ref = QStringLiteral("NTSA-55012");
    FinancialDocument receipt;
    QString error;
    const bool done = fresh->recordCarDealershipSalesDeal(kTenant, deal, true, QStringLiteral("Bank Transfer"),
                                                          &receipt, &error);
    QCOMPARE(done, refusal.isEmpty());
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);
    if (!done) {
        QCOMPARE(error, refusal);
        QVERIFY(fresh->loadCarDealershipSalesDeals(kTenant).empty());
        QCOMPARE(after.products.size(), before.products.size());
        QCOMPARE(after.products.value(harrier.id).stock_qty, onShelf);
        QCOMPARE(after.debits, before.debits);
        return;
    }
    const QStringList faults = booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(after.products.value(harrier.id).stock_qty, onShelf - 1);
    // The Harrier's own 16 % goes on top of its price, as the till charges it.
    QCOMPARE(receipt.subtotal, 4200000.0);
    QCOMPARE(receipt.tax_total, 672000.0);
    QCOMPARE(receipt.grand_total, 4872000.0);
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().item_id, harrier.id);
    QCOMPARE(receipt.line_items.front().tax_rate, 16.0);
    QCOMPARE(receipt.line_items.front().unit_cost, 3500000.0);
    const auto moved = [&](const char *code) {
        return after.balance(QLatin1String(code)) - before.balance(QLatin1String(code));
    };
    QCOMPARE(moved("4000"), 4200000.0);
    QCOMPARE(moved("2100"), 672000.0);
    QCOMPARE(moved("5000"), 3500000.0);
    QCOMPARE(moved("1010"), 4872000.0 - credit);
    QCOMPARE(moved("1200"), credit - 3500000.0);
    const CarDealershipSalesDeal stored = fresh->loadCarDealershipSalesDeals(kTenant).front();
    QCOMPARE(stored.vehicle_make_model_chassis, QStringLiteral("Toyota Harrier"));
    QCOMPARE(stored.traded_vehicle_item_id.isEmpty(), credit <= 0);
    if (credit > 0) {
        const InventoryItem taken = after.products.value(stored.traded_vehicle_item_id);
        QCOMPARE(taken.name, traded + QStringLiteral(" [Trade-In ") + stored.deal_number + u']');
        QCOMPARE(taken.stock_qty, 1.0);
        QCOMPARE(taken.cost_price, credit);
    }
}

// The milk bought from a farmer is stock at what was paid for it; its cost
// moves to cost of goods only when it is sold.
void TestWorkflowBooks::dairyMilkEntersStockAtWhatWasPaid()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(stockShop(*fresh, kTenant));
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    DairyChillingIntake intake;
    intake.farmer_or_coop_supplier_name = QStringLiteral("Kinangop Dairy Co-op");
    intake.raw_milk_delivered_liters = 400;
    intake.cooling_evap_loss_percent = 2.5;
    intake.buy_rate_per_liter = 52;
    intake.alcohol_clot_test_passed = true;
    ExpenseBill payout;
    QString error;
    QVERIFY2(fresh->recordDairyChillingIntake(kTenant, intake, true, QStringLiteral("M-Pesa"), &payout, &error),
             qPrintable(error));
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);
    const QStringList faults = booksFaults(before, after);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    QCOMPARE(after.balance(QStringLiteral("1200")) - before.balance(QStringLiteral("1200")), 20800.0);
    QCOMPARE(after.balance(QStringLiteral("1020")) - before.balance(QStringLiteral("1020")), -20800.0);
    QCOMPARE(after.cogs, before.cogs);
    const InventoryItem milk = after.products.value(intake.chilled_stock_item_id);
    QCOMPARE(milk.stock_qty, 390.0);
    QVERIFY(std::abs(milk.cost_price * milk.stock_qty - 20800.0) < 0.005);
}

// Goods bought at a desk (hides, a catch, comb, scrap, graded leaf, milk) are
// stock at what was paid for them, by the tender that paid: inventory takes
// the payout, the new product is carried at it, its stock move is a receipt
// of that payout, and cost of goods moves only as the goods are sold. A
// purchase that puts nothing into stock (comb too little to fill a jar) is a
// cost of goods at once.
void TestWorkflowBooks::aPurchaseIntoStockIsStockAtWhatWasPaid_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("tender");
    QTest::addColumn<QString>("link");     // the field the new product's id goes to; empty: none made
    QTest::addColumn<double>("units");     // what enters stock
    QTest::addColumn<QString>("postings");
    TestShard shard;
    const auto row = [&](const char *tag, const char *operation, const char *record, const char *tender,
                         const char *link, double units, const char *postings) {
        if (shard.takes())
            QTest::newRow(tag) << QString::fromLatin1(operation) << QString::fromUtf8(record)
                               << QString::fromLatin1(tender) << QString::fromLatin1(link) << units
                               << QString::fromLatin1(postings);
    };
    // 100 hides, 6 rejected: 94 at 900.
    row("hides into wet-blue stock", "recordTanneryHideLot",
        R"({"abattoir_or_butcher_supplier":"Dagoretti Abattoir","raw_hides_delivered_count":100,)"
        R"("rejected_putrefied_count":6,"buy_rate_per_accepted_hide":900,"wet_blue_sell_price_per_hide":1850,)"
        R"("species_and_quality_grade":"Ox Hide · Grade I"})",
        "M-Pesa", "wet_blue_stock_item_id", 94, "Cr 1020 84600.00; Dr 1200 84600.00");
    // 200 kg whole at 320; 35 % lost to ice and gutting: 130 kg of fillets.
    row("a catch into fillets", "recordFisheryCatchLanding",
        R"({"boat_or_fisherman_name":"MV Baraka","species_name":"Nile Perch","whole_catch_gross_kg":200,)"
        R"("ice_and_gutting_loss_pct":35,"buy_rate_per_whole_kg":320,"fillet_sell_price_per_kg":650})",
        "Cash", "fillet_stock_item_id", 130, "Cr 1000 64000.00; Dr 1200 64000.00");
    // 120 kg of comb at 450; 60 kg of honey in 500 g jars.
    row("comb into jars of honey", "recordApiaryHoneyBatch",
        R"({"beekeeper_or_apiary_name":"Kitui Beekeepers","floral_source_and_region":"Acacia","raw_comb_delivered_kg":120,)"
        R"("extracted_clean_honey_kg":60,"buy_rate_per_raw_comb_kg":450,"jar_net_weight_grams":500,"retail_price_per_jar":700})",
        "Bank Transfer", "bottled_stock_item_id", 120, "Cr 1010 54000.00; Dr 1200 54000.00");
    row("comb too little for a jar", "recordApiaryHoneyBatch",
        R"({"beekeeper_or_apiary_name":"Kitui Beekeepers","floral_source_and_region":"Acacia","raw_comb_delivered_kg":1,)"
        R"("extracted_clean_honey_kg":0.4,"buy_rate_per_raw_comb_kg":450,"jar_net_weight_grams":500,"retail_price_per_jar":700})",
        "Cash", "", 0, "Cr 1000 450.00; Dr 5000 450.00");
    // 100 kg gross, 5 % dirt: 95 kg at 820.
    row("scrap into sorted stock", "recordScrapMetalTicket",
        R"({"collector_name":"Juma","material_category":"Copper","gross_weight_kg":100,)"
        R"("contamination_or_moisture_pct":5,"buy_rate_per_net_kg":820,"bale_sell_price_per_kg":1050})",
        "M-Pesa", "stock_item_id", 95, "Cr 1020 77900.00; Dr 1200 77900.00");
    // 200 kg delivered, 8 % moisture: 184 kg at an advance of 24.
    row("green leaf graded into stock", "gradeFactoryProduce",
        R"({"grower_name":"Chepkoech","crop_grade":"Grade A Green Leaf","gross_delivered_kg":200,"moisture_tare_pct":8,)"
        R"("initial_advance_per_net_kg":24,"accrued_bonus_pool_per_net_kg":18,"sorted_sell_price_per_kg":40})",
        "Cash", "stock_item_id", 184, "Cr 1000 4416.00; Dr 1200 4416.00");
    // 400 L at 52, 2.5 % lost in the chiller: 390 L.
    row("milk into the chiller", "recordDairyChillingIntake",
        R"({"farmer_or_coop_supplier_name":"Kinangop Dairy","raw_milk_delivered_liters":400,)"
        R"("cooling_evap_loss_percent":2.5,"buy_rate_per_liter":52,"bulk_chilled_sell_price_per_liter":70})",
        "M-Pesa", "chilled_stock_item_id", 390, "Cr 1020 20800.00; Dr 1200 20800.00");
}

void TestWorkflowBooks::aPurchaseIntoStockIsStockAtWhatWasPaid()
{
    QFETCH(QString, operation);
    QFETCH(QString, record);
    QFETCH(QString, tender);
    QFETCH(QString, link);
    QFETCH(double, units);
    QFETCH(QString, postings);
    const WorkflowEntry *entry = findWorkflowEntry(operation);
    QVERIFY(entry && entry->create);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    QVERIFY(stockShop(*fresh, kTenant));
    QJsonObject made = QJsonDocument::fromJson(record.toUtf8()).object();
    QVERIFY(!made.isEmpty());
    WorkflowArgs args;
    args.text[0] = tender;
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    const std::map<QString, double> balancesBefore = debitBalances(*fresh, kTenant);
    QString error;
    QVERIFY2(entry->create(*fresh, kTenant, made, args, nullptr, &error), qPrintable(error));
    QCOMPARE(movedBetween(balancesBefore, debitBalances(*fresh, kTenant)), postings);
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);
    BooksAllowance allowed;
    allowed.purchaseExpensed = link.isEmpty();
    const QStringList faults = booksFaults(before, after, allowed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    const std::vector<ExpenseBill> bills = fresh->listExpenseBills(kTenant, QString());
    QCOMPARE(int(bills.size()), 1);
    const double paid = bills.front().total_amount;
    QCOMPARE(bills.front().payment_method, tender);
    if (link.isEmpty()) {
        QCOMPARE(after.products.size(), before.products.size());
        return;
    }

    const QString itemId = made.value(link).toString();
    QVERIFY(after.products.contains(itemId));
    const InventoryItem bought = after.products.value(itemId);
    QCOMPARE(bought.stock_qty, units);
    COMPARE_MONEY(bought.cost_price * bought.stock_qty, paid);
    {
        SqliteProbe probe(fresh->databasePath());
        QCOMPARE(probe.column(QStringLiteral("SELECT kind || ' ' || record_ref || ' ' || printf('%.2f', value) FROM "
                                             "stock_moves WHERE tenant_id = ? AND item_id = ?;"),
                              {kTenant, itemId}),
                 QStringList{QStringLiteral("receipt %1 %2").arg(bills.front().ref_number, QString::number(paid, 'f', 2))});
    }

    // Sold, two units take their cost from stock to cost of goods.
    FinancialDocument sale;
    sale.tenant_id = kTenant;
    sale.payment_method = QStringLiteral("Cash");
    CartLine line;
    line.item = bought;
    line.qty = 2;
    QVERIFY2(fresh->postTillSale(sale, {line}, &error), qPrintable(error));
    const BooksSnapshot sold = BooksSnapshot::take(*fresh, kTenant);
    const QStringList saleFaults = booksFaults(after, sold);
    QVERIFY2(saleFaults.isEmpty(), qPrintable(saleFaults.join(QLatin1String("; "))));
    COMPARE_MONEY(sold.balance(QStringLiteral("5000")) - after.balance(QStringLiteral("5000")), 2 * paid / units);
    COMPARE_MONEY(sold.balance(QStringLiteral("1200")) - after.balance(QStringLiteral("1200")), -2 * paid / units);
}

// A production desk that names the materials its batch used takes them out of
// stock at what they were carried at, and its goods come in against them: the
// books move only by what the materials do not explain, on Stock Differences.
// Worked by hand: 40 packs of roasted coffee at 300 (12,000); 76 kg of flour
// at 40 and 12 kg of bran at 20 (3,280); 20 loaves into the shop's bread at
// its 45 (900). The materials are held at 1,000 (green beans), 40 (maize) and
// 150 (flour).
void TestWorkflowBooks::aBatchUsesUpTheMaterialsItNames_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QStringList>("materials"); // "id quantity"
    QTest::addColumn<QString>("refusal");       // empty: the batch is stored
    QTest::addColumn<QString>("postings");
    QTest::addColumn<QStringList>("left"); // "id quantity" on the shelf after

    const QString coffee = QStringLiteral(
        "{\"origin_and_roast_profile\":\"Nyeri AA\",\"green_bean_input_kg\":12,\"roasted_output_kg\":10,"
        "\"cupping_score_points\":86,\"pack_weight_grams\":250,\"unit_cost_per_pack\":300,"
        "\"retail_price_per_pack\":600}");
    const QString milling = QStringLiteral(
        "{\"run_mode\":\"%1\",\"customer_or_batch_name\":\"Own maize\",\"raw_grain_input_kg\":90,"
        "\"main_flour_or_oil_output_kg\":76,\"bran_or_cake_byproduct_kg\":12,\"flour_unit_cost\":40,"
        "\"bran_unit_cost\":20,\"flour_sell_price\":65,\"bran_sell_price\":28,\"toll_fee_charged\":350}");
    const QString bake = QStringLiteral(
        "{\"product_name\":\"Bread Loaf\",\"item_id\":\"stock-bread\",\"expected_yield_units\":20,"
        "\"actual_produced_units\":20,\"unit_production_cost\":45,\"regular_selling_price\":65}");

    QTest::newRow("roast with the green beans it used") << QStringLiteral("recordCoffeeRoasteryBatch") << coffee
        << QStringList{QStringLiteral("stock-green 12")} << QString() << QString()
        << QStringList{QStringLiteral("stock-green 38")};
    QTest::newRow("roast naming half its beans") << QStringLiteral("recordCoffeeRoasteryBatch") << coffee
        << QStringList{QStringLiteral("stock-green 6")} << QString()
        << QStringLiteral("Dr 1200 6000.00; Cr 1290 6000.00") << QStringList{QStringLiteral("stock-green 44")};
    QTest::newRow("roast naming no materials") << QStringLiteral("recordCoffeeRoasteryBatch") << coffee
        << QStringList{} << QString() << QStringLiteral("Dr 1200 12000.00; Cr 1290 12000.00")
        << QStringList{QStringLiteral("stock-green 50")};
    QTest::newRow("one material named twice is used once, in full")
        << QStringLiteral("recordCoffeeRoasteryBatch") << coffee
        << QStringList{QStringLiteral("stock-green 8"), QStringLiteral("stock-green 4")} << QString() << QString()
        << QStringList{QStringLiteral("stock-green 38")};
    QTest::newRow("flour and bran milled from the maize")
        << QStringLiteral("recordGrainMillingRun") << milling.arg(QStringLiteral("own_grain_production"))
        << QStringList{QStringLiteral("stock-maize 82")} << QString() << QString()
        << QStringList{QStringLiteral("stock-maize 118")};
    QTest::newRow("a bake into the shop's loaf from its flour")
        << QStringLiteral("logBakeryKitchenYieldBatch") << bake << QStringList{QStringLiteral("stock-flour 6")}
        << QString() << QString()
        << QStringList{QStringLiteral("stock-flour 194"), QStringLiteral("stock-bread 120")};
    QTest::newRow("a bake that used more than its loaves are worth")
        << QStringLiteral("logBakeryKitchenYieldBatch") << bake << QStringList{QStringLiteral("stock-flour 10")}
        << QString() << QStringLiteral("Cr 1200 600.00; Dr 1290 600.00")
        << QStringList{QStringLiteral("stock-flour 190"), QStringLiteral("stock-bread 120")};
    QTest::newRow("a bake naming its own loaf as a material")
        << QStringLiteral("logBakeryKitchenYieldBatch") << bake << QStringList{QStringLiteral("stock-bread 5")}
        << QStringLiteral("A raw material cannot be the same item as the finished product.") << QString()
        << QStringList{QStringLiteral("stock-bread 100")};
    QTest::newRow("more beans than the shelf holds")
        << QStringLiteral("recordCoffeeRoasteryBatch") << coffee << QStringList{QStringLiteral("stock-green 60")}
        << QStringLiteral("Not enough Green Coffee Beans on hand for this batch: it used 60.00 kg, the shelf holds 50.00 kg.")
        << QString() << QStringList{QStringLiteral("stock-green 50")};
    QTest::newRow("a material the catalogue does not hold")
        << QStringLiteral("recordCoffeeRoasteryBatch") << coffee
        << QStringList{QStringLiteral("stock-green 6"), QStringLiteral("no-such-item 1")}
        << QStringLiteral("The material no-such-item is not in the catalogue; nothing was saved.") << QString()
        << QStringList{QStringLiteral("stock-green 50")};
    QTest::newRow("a material with no quantity")
        << QStringLiteral("recordCoffeeRoasteryBatch") << coffee << QStringList{QStringLiteral("stock-green 0")}
        << QStringLiteral("Enter how much of each material the batch used.") << QString()
        << QStringList{QStringLiteral("stock-green 50")};
    QTest::newRow("materials named for a customer's toll milling")
        << QStringLiteral("recordGrainMillingRun") << milling.arg(QStringLiteral("customer_toll_milling"))
        << QStringList{QStringLiteral("stock-maize 82")}
        << QStringLiteral("Materials are used up only by a batch that puts its goods into stock; nothing was saved.")
        << QString() << QStringList{QStringLiteral("stock-maize 200")};
}

void TestWorkflowBooks::aBatchUsesUpTheMaterialsItNames()
{
    QFETCH(QString, operation);
    QFETCH(QString, record);
    QFETCH(QStringList, materials);
    QFETCH(QString, refusal);
    QFETCH(QString, postings);
    QFETCH(QStringList, left);

    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    QVERIFY(stockShop(*fresh, kTenant));
    const struct {
        const char *id, *name, *unit;
        double qty, cost;
    } held[] = {{"stock-green", "Green Coffee Beans", "kg", 50, 1000}, {"stock-maize", "Maize Grain", "kg", 200, 40}};
    for (const auto &h : held) {
        InventoryItem item;
        item.id = QString::fromLatin1(h.id);
        item.tenant_id = kTenant;
        item.name = QString::fromLatin1(h.name);
        item.unit = QString::fromLatin1(h.unit);
        item.stock_qty = h.qty;
        item.cost_price = h.cost;
        item.unit_price = h.cost * 2;
        item.track_inventory = true;
        QVERIFY(fresh->saveInventoryItem(item, false));
    }

    const WorkflowEntry *entry = findWorkflowEntry(operation);
    QVERIFY(entry && entry->create);
    WorkflowArgs args;
    args.paymentMethod = QStringLiteral("Cash");
    args.text[0] = QStringLiteral("Cash");
    for (const QString &m : std::as_const(materials))
        args.materials.append(UsedMaterial{m.section(u' ', 0, 0), m.section(u' ', 1, 1).toDouble()});
    const BooksSnapshot before = BooksSnapshot::take(*fresh, kTenant);
    const std::map<QString, double> was = debitBalances(*fresh, kTenant);
    QJsonObject made = QJsonDocument::fromJson(record.toUtf8()).object();
    QString error;
    const bool done = entry->create(*fresh, kTenant, made, args, nullptr, &error);
    const BooksSnapshot after = BooksSnapshot::take(*fresh, kTenant);

    if (refusal.isEmpty()) {
        QVERIFY2(done, qPrintable(error));
    } else {
        QVERIFY(!done);
        QCOMPARE(error, refusal);
        QCOMPARE(after.products.size(), before.products.size()); // no product made
    }
    QCOMPARE(movedBetween(was, debitBalances(*fresh, kTenant)), postings);
    BooksAllowance allowed;
    allowed.leftWithoutSale = true; // the materials went into the goods, not to a customer
    allowed.madeBeyondMaterials = true;
    const QStringList faults = booksFaults(before, after, allowed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
    for (const QString &l : std::as_const(left))
        QCOMPARE(after.products.value(l.section(u' ', 0, 0)).stock_qty, l.section(u' ', 1, 1).toDouble());
}

QTEST_GUILESS_MAIN(TestWorkflowBooks)
#include "tst_workflowbooks.moc"
