// The workflows that pay a supplier, a grower or a consignor: each payout
// names the payment method it was made in and leaves that method's account
// (cash 1000, bank 1010, M-Pesa 1020); a payout that names no method is
// refused and nothing of the action is stored. Settle-once actions refuse a
// second settling and change nothing.
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/industry/DiagnosticLabSpecimen.h"
#include "records/industry/DimensionalCutOrder.h"
#include "records/industry/TenderBondGuarantee.h"

#include <QHash>
#include <QJsonObject>
#include <QTest>

#include <cmath>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Compared word for word with the error of a refused payout, so a change to the vault's wording
// has to be made here too. Rows with an empty account expect this text.
const QString kNoMethod =
    QStringLiteral("Choose how the payout was paid (Cash, Bank Transfer or M-Pesa); nothing was saved.");

// One workflow that pays out, and what it needs to run.
struct Payout {
    // The entries of kPayouts are filled by position, so the order of these fields matters. The
    // name serves both as the key for findWorkflowEntry and as the first part of the row's label.
    const char *operation;
    // Null means the operation's own create makes the payout. When set, this create runs first and
    // the payout comes from the operation's settle on the resulting id.
    const char *prepare = nullptr; // the create that makes the record a settle pays on
    // JSON text; when null, recordOf takes the sample record of the operation that creates it.
    const char *record = nullptr;  // the record created (by `prepare`, or by a create operation itself)
    bool methodOnRecord = false;   // the method is the record's payment_method, not an argument
    // Above zero it also makes the test sell that many units at the till before the settle,
    // provided the created record carries an item_id.
    double units = 0;              // a settle's number argument (units sold)
};

// Each entry is run against each of the six methods. gradeFactoryProduce stands here twice: once
// as a payout of its own, and once as the preparation for settleFactoryProduceBonus. The
// consignment entry needs its own record because its numbers must fit together: 10 units are
// received, so the 4 sold and settled are in stock.
const Payout kPayouts[] = {
    {"recordTanneryHideLot"},
    {"recordFisheryCatchLanding"},
    {"recordApiaryHoneyBatch"},
    {"recordDairyChillingIntake"},
    {"recordOutgrowerProduceDelivery", nullptr, nullptr, true},
    {"settleCooperativeWeighment", "logCooperativeWeighment"},
    {"settleConsignmentInBatch", "receiveConsignmentInBatch",
     "{\"supplier_name\":\"Kazuri Beads\",\"item_name\":\"Bead necklace\",\"qty_received\":10,"
     "\"supplier_payout_per_unit\":800,\"retail_selling_price\":1200}",
     false, 4},
    {"recordScrapMetalTicket"},
    {"gradeFactoryProduce"},
    {"settleFactoryProduceBonus", "gradeFactoryProduce"},
};

// Returns a pointer into the static table, so it stays valid for the whole run. An unknown name
// gives null, which the caller checks before using it.
const Payout *payoutNamed(const QString &operation)
{
    for (const Payout &p : kPayouts)
        if (operation == QLatin1String(p.operation)) return &p;
    return nullptr;
}

// Malformed JSON does not fail here: QJsonDocument then yields an empty object, and the error
// would first show when the create runs.
QJsonObject recordOf(const char *json, const char *operation)
{
    return json ? QJsonDocument::fromJson(json).object() : sampleRecord(QString::fromUtf8(operation));
}

// The same slots serve creates and settles: text[0] carries the method and number[0] the units,
// which stay 0 unless a settle needs them.
WorkflowArgs argsWith(const QString &method, double units = 0)
{
    WorkflowArgs args;
    args.flag[0] = true; // the gates on: the sample records pass them
    args.text[0] = method;
    args.number[0] = units;
    return args;
}

// The balances of the three money accounts.
QHash<QString, double> moneyBalances(VaultDatabase &vault)
{
    QHash<QString, double> out;
    for (const LedgerAccount &a : vault.computeAccountBalances(kTenant))
        if (a.code == QLatin1String("1000") || a.code == QLatin1String("1010") ||
            a.code == QLatin1String("1020"))
            out.insert(a.code, a.balance);
    return out;
}

// Gathered as a set so that subtracting an earlier snapshot from a later one leaves just the bills
// an action added.
QSet<QString> billIds(VaultDatabase &vault)
{
    QSet<QString> ids;
    for (const ExpenseBill &b : vault.listExpenseBills(kTenant, QString()))
        ids.insert(b.id);
    return ids;
}

} // namespace

// Each test opens its own FreshVault, so no test relies on what another stored and they can run in
// any order.
class TestWorkflowPayouts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test of the same name by the _data suffix; renaming one without
    // the other would leave the test without its rows.
    void paidByTheMethodNamed_data();
    void paidByTheMethodNamed();
    void labReportReleasedOnce();
    void tenderBondReleasedOnce();
    void cutOrderLineSellsItsMaterial();
};

void TestWorkflowPayouts::paidByTheMethodNamed_data()
{
    // The column names and types must match the QFETCH lines of the test, which look them up by
    // name at run time.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("account"); // empty: refused
    const struct {
        const char *label;
        const char *method;
        const char *account;
    } methods[] = {{"cash", "Cash", "1000"},
                   {"bank", "Bank Transfer", "1010"},
                   {"M-Pesa", "M-Pesa", "1020"},
                   {"an insurer", "Insurance", "1000"}, // any other method: the cash account, as the books
                   {"none", "", ""},
                   {"blank", "   ", ""}};
    // Ten payouts by six methods give 60 rows, 40 that must be paid and 20 that must be refused. A
    // label reads like "recordScrapMetalTicket by bank", which names the failing pair directly.
    for (const Payout &p : kPayouts)
        for (const auto &m : methods)
            QTest::addRow("%s by %s", p.operation, m.label)
                << QString::fromUtf8(p.operation) << QString::fromUtf8(m.method)
                << QString::fromUtf8(m.account);
}

void TestWorkflowPayouts::paidByTheMethodNamed()
{
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QString, account);
    const Payout *payout = payoutNamed(operation);
    QVERIFY(payout);
    const WorkflowEntry *entry = findWorkflowEntry(operation);
    QVERIFY(entry);
    // The function runs once per row, so each row starts with a new vault and sees no bills or
    // balances from another row.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;

    // A settle pays on a record made first (a grading paid by M-Pesa, for
    // the bonus).
    QString recordId;
    if (payout->prepare) {
        const WorkflowEntry *create = findWorkflowEntry(QString::fromUtf8(payout->prepare));
        QVERIFY(create && create->create && entry->settle);
        QJsonObject made = recordOf(payout->record, payout->prepare);
        // The create must write the new id back into the record it is given, since the settle is
        // addressed by that id. The consignment's JSON has neither id nor item_id, so both can
        // only come from this call.
        QVERIFY2(create->create(*fresh, kTenant, made, argsWith(QStringLiteral("M-Pesa")), nullptr, &error),
                 qPrintable(error));
        recordId = made.value(QLatin1String("id")).toString();
        // A consignor is paid for units sold: the till sells them first.
        if (payout->units > 0 && made.contains(QLatin1String("item_id"))) {
            CartLine line;
            // If no item matches, line.item keeps its default and its empty id stops the test
            // before the sale is posted.
            for (const InventoryItem &item : fresh->listInventoryItems(kTenant, false))
                if (item.id == made.value(QLatin1String("item_id")).toString()) line.item = item;
            line.qty = payout->units;
            FinancialDocument sale;
            sale.tenant_id = kTenant;
            sale.currency = QStringLiteral("KES");
            sale.payment_method = QStringLiteral("Card");
            QVERIFY(!line.item.id.isEmpty());
            QVERIFY(fresh->postTillSale(sale, {line}));
        }
    }
    // The snapshots are taken after the preparation and the till sale. Taken earlier, the M-Pesa
    // payout of a prepared grading would count as part of the settle and the checks on account
    // 1020 would fail.
    const QHash<QString, double> before = moneyBalances(*fresh);
    const QSet<QString> billsBefore = billIds(*fresh);
    const Postings postingsBefore = postingsOf(*fresh);
    const QJsonArray listBefore = storedListOf(*fresh, *entry);
    const int auditsBefore = auditCount(*fresh, QString::fromUtf8(entry->auditEvent));

    bool ok = false;
    if (payout->prepare) {
        ok = entry->settle(*fresh, kTenant, recordId, argsWith(method, payout->units), &error);
    } else {
        QVERIFY(entry->create);
        QJsonObject record = recordOf(payout->record, payout->operation);
        // Overwrites any method the sample record already has, so the row's method decides,
        // including the empty and blank ones.
        if (payout->methodOnRecord) record.insert(QStringLiteral("payment_method"), method);
        ok = entry->create(*fresh, kTenant, record, argsWith(method), nullptr, &error);
    }

    // A refusal must leave no trace: besides the error text, the postings, the stored list, the
    // audit count and the money balances must all equal the snapshots taken just before the
    // action.
    if (account.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, kNoMethod);
        const Postings after = postingsOf(*fresh);
        QCOMPARE(after.expenses, postingsBefore.expenses);
        QCOMPARE(after.products, postingsBefore.products);
        QCOMPARE(after.documents, postingsBefore.documents);
        QCOMPARE(after.journals, postingsBefore.journals);
        QCOMPARE(storedListOf(*fresh, *entry), listBefore);
        QCOMPARE(auditCount(*fresh, QString::fromUtf8(entry->auditEvent)), auditsBefore);
        QCOMPARE(moneyBalances(*fresh), before);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    // The preparation's own bill is already in billsBefore, so exactly one new id means the action
    // wrote a single bill.
    const QSet<QString> added = billIds(*fresh) - billsBefore;
    QCOMPARE(added.size(), 1);
    ExpenseBill bill;
    for (const ExpenseBill &b : fresh->listExpenseBills(kTenant, QString()))
        if (added.contains(b.id)) bill = b;
    // Without this a payout of zero would pass the balance checks below, as no account would have
    // to move.
    QVERIFY(bill.total_amount > 0.005);
    // The bill keeps the method as it was named even when the account is a fallback: the insurer
    // row expects "Insurance" here and 1000 on the next line.
    QCOMPARE(bill.payment_method, method);
    QCOMPARE(bill.paid_from_account_code, account);
    // The books take the payout out of that account, and out of no other.
    const QHash<QString, double> after = moneyBalances(*fresh);
    // For a bank row with a bill of 500, account 1010 must move by -500 while 1000 and 1020 move
    // by 0. Differences under half a cent are taken as rounding.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        const double moved = after.value(it.key()) - it.value();
        const double expected = it.key() == account ? -bill.total_amount : 0.0;
        QVERIFY2(std::abs(moved - expected) < 0.005,
                 qPrintable(QStringLiteral("%1 moved %2").arg(it.key()).arg(moved, 0, 'f', 2)));
    }
}

void TestWorkflowPayouts::labReportReleasedOnce()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    // A fixed clock makes the release time exact, so it can be compared as text below.
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
    DiagnosticLabSpecimen specimen;
    specimen.patient_name = QStringLiteral("Jane Wanjiru");
    QString error;
    QVERIFY2(fresh->registerDiagnosticLabSpecimen(kTenant, specimen, QStringLiteral("Cash"), nullptr, &error),
             qPrintable(error));
    // The signer is passed with spaces around the name; the refusal further down quotes it without
    // them.
    QVERIFY2(
        fresh->releaseDiagnosticLabReport(kTenant, specimen.id, 5.4, QStringLiteral(" Dr. Otieno "), &error),
        qPrintable(error));
    const DiagnosticLabSpecimen released = fresh->loadDiagnosticLabSpecimens(kTenant).front();
    QCOMPARE(released.released_at, QStringLiteral("2026-03-02T09:30:00.000Z"));
    const QJsonArray stored = storedList(*fresh, "diagnostic_lab_specimens_");

    // A later release, even by another signer, is refused: the result and
    // the sign-off stay as first released, and no audit line is added.
    fresh->setFixedNow(QDateTime(QDate(2026, 3, 3), QTime(8, 0), Qt::UTC));
    // The result, the signer and the clock all differ from the first release, so overwriting any
    // of them would change the stored list compared below.
    QVERIFY(
        !fresh->releaseDiagnosticLabReport(kTenant, specimen.id, 9.9, QStringLiteral("Dr. Kamau"), &error));
    // The message must name the first signer and the first time, not those of the refused call.
    QCOMPARE(error, QStringLiteral("Lab report LAB-SPC-0001 has already been released by Dr. Otieno at "
                                   "2026-03-02T09:30:00.000Z; nothing was changed."));
    QCOMPARE(storedList(*fresh, "diagnostic_lab_specimens_"), stored);
    QCOMPARE(auditCount(*fresh, QStringLiteral("lab_report_signed_released")), 1);
}

void TestWorkflowPayouts::tenderBondReleasedOnce()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    TenderBondGuarantee bond;
    bond.procuring_entity_name = QStringLiteral("Kenya Rural Roads Authority");
    bond.guarantee_amount = 250000;
    bond.cash_margin_held = 25000;
    QString error;
    QVERIFY2(fresh->registerTenderBondGuarantee(kTenant, bond, 0, nullptr, &error), qPrintable(error));
    QVERIFY2(fresh->releaseTenderBondGuarantee(kTenant, bond.id, &error), qPrintable(error));
    QCOMPARE(fresh->loadTenderBondGuarantees(kTenant).front().status, QStringLiteral("released"));
    // Taken after the first release, so the comparison below shows whether the second call altered
    // the bond.
    const QJsonArray stored = storedList(*fresh, "tender_bond_guarantees_");

    QVERIFY(!fresh->releaseTenderBondGuarantee(kTenant, bond.id, &error));
    QCOMPARE(
        error,
        QStringLiteral("Tender bond TND-BND-0001 has already been released; its collateral was freed then."));
    QCOMPARE(storedList(*fresh, "tender_bond_guarantees_"), stored);
    // One entry stands for the release that succeeded; the refused one must not add a second.
    QCOMPARE(auditCount(*fresh, QStringLiteral("tender_bond_released")), 1);
}

void TestWorkflowPayouts::cutOrderLineSellsItsMaterial()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    InventoryItem glass;
    glass.id = VaultCore::newUuid();
    glass.tenant_id = kTenant;
    glass.name = QStringLiteral("Clear Float Glass 6mm");
    glass.unit = QStringLiteral("sqm");
    glass.stock_qty = 40;
    glass.cost_price = 900;
    glass.unit_price = 1500;
    glass.track_inventory = true;
    // The item has to be stored before the order, which refers to it by id and draws on its stock.
    QVERIFY(fresh->saveInventoryItem(glass, false));

    // 1.2 m × 2.0 m, two pieces, 5 % kerf: 5.04 sqm drawn.
    DimensionalCutOrder order;
    // The draw is worked out as 1.2 × 2.0 = 2.4 sqm a piece, 4.8 for two, and 4.8 × 1.05 = 5.04
    // with the kerf.
    order.material_item_id = glass.id;
    order.material_name = glass.name;
    order.width_meters = 1.2;
    order.height_or_length_meters = 2.0;
    order.pieces_count = 2;
    order.kerf_wastage_percent = 5;
    order.rate_per_unit = 1500;
    FinancialDocument receipt;
    QString error;
    QVERIFY2(fresh->recordDimensionalCutOrder(kTenant, order, QStringLiteral("Cash"), &receipt, &error),
             qPrintable(error));
    QCOMPARE(int(receipt.line_items.size()), 1);
    const DocumentLineItem &line = receipt.line_items.front();
    QCOMPARE(line.item_id, glass.id);
    QCOMPARE(line.qty, 1.0);
    // The one line sells the whole cut: its cost is every unit drawn.
    QCOMPARE(line.unit_cost, 4536.0);
    // The receipt handed back and the one in the vault are checked separately, so the link to the
    // item and the cost must also survive storage.
    const FinancialDocument stored = fresh->listDocuments(kTenant, QStringLiteral("receipt")).front();
    QCOMPARE(stored.line_items.front().item_id, glass.id);
    QCOMPARE(stored.line_items.front().unit_cost, 4536.0);
    InventoryItem after;
    for (const InventoryItem &i : fresh->listInventoryItems(kTenant, false))
        if (i.id == glass.id) after = i;
    // The stock must end at 34.96. Drawing by the line's quantity would leave 39, and drawing both
    // the cut and the line would leave 33.96.
    QVERIFY(std::abs(after.stock_qty - (40 - 5.04)) < 1e-9);
}

// Runs with a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestWorkflowPayouts)
#include "tst_workflowpayouts.moc"
