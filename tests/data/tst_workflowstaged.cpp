// Work paid or billed in stages on the workflow engine: land plots paid by
// instalments up to the title gate (an instalment receipt and the transfer
// invoice in one action), event box offices settled with their promoter,
// building certificates and their retention, air waybills, and care plans
// split between a co-pay receipt and an insurer's invoice, with their
// sign-offs. Exact figures and texts, and a fault at any write of an action
// leaving none of it.
#include "FaultVfs.h"
#include "FreshVault.h"
#include "WorkflowFixture.h"

#include "data/VaultDatabase.h"
#include "records/industry/AirFreightAwbShipment.h"
#include "records/industry/BuildingContractorIpc.h"
#include "records/industry/DiagnosticRadiologyOrder.h"
#include "records/industry/EventTicketingCampaign.h"
#include "records/industry/LandSubdivisionPlotSale.h"
#include "records/industry/MusicStudioSession.h"
#include "records/industry/PediatricTherapyIepPlan.h"
#include "records/industry/PhysioRehabCarePlan.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Builds the sale as the desk would send it. The deposit travels in amount_paid_to_date, which the
// opening call reads, limits and writes back. The buyer and plot texts reappear word for word in
// the expected notes, line names and audit summaries, so changing them here breaks those.
LandSubdivisionPlotSale plot(double price, double deposit, double fee = 45000)
{
    LandSubdivisionPlotSale s;
    s.buyer_full_name_and_id = QStringLiteral("Otieno · ID 2231");
    s.project_and_plot_beacon_ref = QStringLiteral("Konza Phase 3 · Plot 42");
    s.agreed_plot_price = price;
    s.amount_paid_to_date = deposit;
    s.stamp_duty_and_transfer_fee = fee;
    return s;
}

// The ticket prices are fixed at 5000 and 1500 because the settlement rows are worked out from
// them: 4 VIP and 6 regular tickets make 20000 + 9000 = 29000.
EventTicketingCampaign campaign(int ceiling, int vip, int regular, int scanned, double percent = 10)
{
    EventTicketingCampaign c;
    c.event_title_and_venue = QStringLiteral("Blankets & Wine · Carnivore");
    c.promoter_client_name = QStringLiteral("Sol Events");
    c.venue_capacity_ceiling = ceiling;
    c.vip_tickets_sold = vip;
    c.vip_ticket_price = 5000;
    c.regular_tickets_sold = regular;
    c.regular_ticket_price = 1500;
    c.qr_tickets_scanned_at_gate = scanned;
    c.platform_commission_percent = percent;
    return c;
}

// Counts the tenant's documents of one type. The cast to int lets QCOMPARE take the result beside
// plain literals, since it needs the same type on both sides.
int documentsOf(VaultDatabase &vault, const char *type)
{
    return int(vault.listDocuments(kTenant, QString::fromLatin1(type)).size());
}

} // namespace

// The slots share no vault: each run opens a fresh one, so numbers start at 0001 and the counts of
// documents and audit events are exact. What they do share is the fault layer, so a test that arms
// it has to disarm it again.
class TestWorkflowStaged : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before the first test slot, so the fault layer is in place before any
    // vault is opened. The write-fault test calls install() again to get its reference, so a
    // repeated call has to be harmless.
    void initTestCase() { FaultVfs::install(); }

    void plotSaleOpening_data();
    void plotSaleOpening();
    void plotInstalmentsUpToTheTitleGate_data();
    void plotInstalmentsUpToTheTitleGate();
    void paidPlotTransfersWithoutAReceipt_data();
    void paidPlotTransfersWithoutAReceipt();
    void transferredPlotIsRefused();
    void failedTransferInvoiceKeepsNeitherDocument();
    void everyWriteFaultOfATransferLeavesAllOrNothing_data();
    void everyWriteFaultOfATransferLeavesAllOrNothing();

    void boxOffice_data();
    void boxOffice();
    void promoterSettlement_data();
    void promoterSettlement();
    void failedCommissionReceiptKeepsTheCounts();

    void certificateAndRetention_data();
    void certificateAndRetention();
    void retentionReleaseRefusals();

    void airWaybill_data();
    void airWaybill();

    void coPaySplit_data();
    void coPaySplit();
    void failedClaimInvoiceKeepsNeitherDocument_data();
    void failedClaimInvoiceKeepsNeitherDocument();
    void sessionsSignedOffUpToTheBooking_data();
    void sessionsSignedOffUpToTheBooking();
    void reportAndStemReleases_data();
    void reportAndStemReleases();
};

// ---- land plots ----

void TestWorkflowStaged::plotSaleOpening_data()
{
    // The first column is what the desk sends, the second what must be stored, and the third the
    // share of the price printed in the receipt's notes.
    QTest::addColumn<double>("deposit");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("share"); // empty: no receipt
    // 350000 / 850000 is 0.41176, printed with one decimal as 41.2.
    QTest::newRow("deposit of 350000 on 850000") << 350000.0 << 350000.0 << QStringLiteral("41.2");
    QTest::newRow("deposit equal to the price") << 850000.0 << 850000.0 << QStringLiteral("100.0");
    // The cut comes before the share is worked out, so the notes read 100.0 and not 105.9.
    QTest::newRow("deposit above the price is cut to it") << 900000.0 << 850000.0 << QStringLiteral("100.0");
    QTest::newRow("negative deposit is none") << -500.0 << 0.0 << QString();
    // The cent is kept as paid but gets no receipt: the amount has to be more than 0.01 for a
    // document to be issued.
    QTest::newRow("one cent is no deposit") << 0.01 << 0.01 << QString();
}

// Opens one sale and checks the stored record, the audit event and the deposit receipt against
// each other. The amount on the receipt must be the limited deposit, not the one sent.
void TestWorkflowStaged::plotSaleOpening()
{
    QFETCH(double, deposit);
    QFETCH(double, paid);
    QFETCH(QString, share);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LandSubdivisionPlotSale s = plot(850000, deposit);
    s.status = QStringLiteral("title_transferred_cleared"); // whatever the desk sent
    FinancialDocument receipt;
    QString error;
    // No payment method is named in this call, and the receipt is still expected to read Bank
    // Transfer.
    QVERIFY2(fresh->openLandSubdivisionPlotSale(kTenant, s, QString(), &receipt, &error), qPrintable(error));
    const LandSubdivisionPlotSale stored = fresh->loadLandSubdivisionPlotSales(kTenant).front();
    QCOMPARE(stored.plot_sale_number, QStringLiteral("LND-PLT-0001"));
    QCOMPARE(stored.amount_paid_to_date, paid);
    // The status sent by the caller is overwritten. Even a deposit that covers the whole price
    // leaves the sale in this state, because the title passes through a separate call.
    QCOMPARE(stored.status, QStringLiteral("paying_installments"));
    QCOMPARE(newestAudit(*fresh).event_type, QStringLiteral("land_plot_sale_opened"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Opened LND-PLT-0001 (Otieno · ID 2231 · Konza Phase 3 · Plot 42)"));
    // Without a receipt the sale must carry no link either; otherwise the record would point at a
    // document that does not exist. The remaining checks read the receipt, so the row ends here.
    if (share.isEmpty()) {
        QVERIFY(receipt.doc_number.isEmpty());
        QVERIFY(stored.last_receipt_doc.isEmpty());
        QCOMPARE(documentsOf(*fresh, "receipt"), 0);
        return;
    }
    QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
    QCOMPARE(receipt.status, QStringLiteral("paid"));
    QCOMPARE(receipt.payment_method, QStringLiteral("Bank Transfer"));
    QCOMPARE(receipt.customer_name, QStringLiteral("Otieno · ID 2231"));
    QCOMPARE(receipt.grand_total, paid);
    // In "%1% Paid" the marker is replaced by the share and the second percent sign stays, which
    // gives "41.2% Paid".
    QCOMPARE(receipt.notes, QStringLiteral("Land Plot Booking Deposit LND-PLT-0001 (Konza Phase 3 · Plot 42 · %1% Paid)").arg(share));
    QCOMPARE(receipt.line_items.size(), 1);
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("LND-PLT-0001 — Land Plot Booking Deposit (Konza Phase 3 · Plot 42)"));
    QCOMPARE(receipt.line_items.front().unit, QStringLiteral("plot"));
    QCOMPARE(stored.last_receipt_doc, receipt.doc_number);
}

void TestWorkflowStaged::plotInstalmentsUpToTheTitleGate_data()
{
    // A sale of 850000 opened with 350000 paid, then one call.
    QTest::addColumn<double>("instalment");
    // With transfer false the call just takes money. With it true the title is to pass in the same
    // call, and the balance and the beacon are both checked.
    QTest::addColumn<bool>("transfer");
    QTest::addColumn<QString>("beacon");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<double>("paid");
    // 350000 already paid plus 200000 makes 550000.
    QTest::newRow("instalment only") << 200000.0 << false << QString() << QString() << 550000.0;
    // The balance is 500000, so that much of the 900000 is taken and the sale stops at its price
    // of 850000.
    QTest::newRow("instalment above the balance is cut to it") << 900000.0 << false << QString() << QString() << 850000.0;
    QTest::newRow("negative instalment is none") << -100.0 << false << QString() << QString() << 350000.0;
    // 350000 + 300000 leaves 200000 open. The refusal also drops the instalment sent with it, so
    // the paid amount stays at 350000.
    QTest::newRow("transfer with 200000 still unpaid")
        << 300000.0 << true << QStringLiteral("BCN-1")
        << QStringLiteral("Land Title-Deed Gate Blocked: Plot balance KES 200000 remains unpaid (100% completion required).") << 350000.0;
    // The gap is 0.02, which is over the tolerance of a cent, so the transfer is blocked. The
    // message prints whole shillings and therefore shows a balance of 0.
    QTest::newRow("transfer two cents short")
        << 499999.98 << true << QStringLiteral("BCN-1")
        << QStringLiteral("Land Title-Deed Gate Blocked: Plot balance KES 0 remains unpaid (100% completion required).") << 350000.0;
    // Here the gap is 0.005, under a cent, so the title passes. The stored amount stays 849999.995
    // and is not rounded up to the price.
    QTest::newRow("transfer less than a cent short") << 499999.995 << true << QStringLiteral("BCN-1") << QString() << 849999.995;
    // The spaces around the beacon check that the reference is trimmed before it is stored and
    // printed.
    QTest::newRow("transfer paying the balance") << 500000.0 << true << QStringLiteral(" BCN-1 ") << QString() << 850000.0;
    // The money is complete in this row, so the blank beacon is the one thing that can block it.
    // Spaces alone count as no reference.
    QTest::newRow("transfer without a beacon")
        << 500000.0 << true << QStringLiteral("   ")
        << QStringLiteral("Land Title-Deed Gate Blocked: Licensed surveyor beacon reference & title deed number are mandatory.")
        << 350000.0;
}

// Opens a sale with a deposit, makes one call, then checks one of three outcomes: a refusal that
// stores nothing, an instalment, or a transfer with its invoice and the receipt of the plot's
// sale. The first two return early.
void TestWorkflowStaged::plotInstalmentsUpToTheTitleGate()
{
    QFETCH(double, instalment);
    QFETCH(bool, transfer);
    QFETCH(QString, beacon);
    QFETCH(QString, refusal);
    QFETCH(double, paid);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LandSubdivisionPlotSale s = plot(850000, 350000);
    FinancialDocument deposit;
    QString error;
    QVERIFY2(fresh->openLandSubdivisionPlotSale(kTenant, s, QString(), &deposit, &error), qPrintable(error));
    // Taken as a baseline: the second call must update the sale without writing another opening
    // event.
    const int audits = auditCount(*fresh, QStringLiteral("land_plot_sale_opened"));

    FinancialDocument issued;
    const bool ok = fresh->transferLandPlotTitle(kTenant, s.id, beacon, QStringLiteral(" IR-55012 "), transfer, instalment,
                                                 QStringLiteral("M-Pesa"), &issued, &error);
    const LandSubdivisionPlotSale stored = fresh->loadLandSubdivisionPlotSales(kTenant).front();
    // Compared with a tolerance because amounts such as 849999.995 have no exact binary form and
    // the stored value is the result of an addition.
    QVERIFY(std::abs(stored.amount_paid_to_date - paid) < 1e-6);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, refusal);
        // The link still names the deposit's receipt, so a refused call has not moved it to a
        // document that was rolled back or never written.
        QCOMPARE(stored.last_receipt_doc, deposit.doc_number);
        QCOMPARE(stored.status, QStringLiteral("paying_installments"));
        QCOMPARE(documentsOf(*fresh, "receipt"), 1);
        QCOMPARE(documentsOf(*fresh, "invoice"), 0);
        // Counts cannot be negative, so a sum of 0 shows that neither event was written.
        QCOMPARE(auditCount(*fresh, QStringLiteral("land_plot_installment_paid")) +
                     auditCount(*fresh, QStringLiteral("land_plot_title_transferred")),
                 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(auditCount(*fresh, QStringLiteral("land_plot_sale_opened")), audits);
    const SecurityAuditEvent audit = newestAudit(*fresh);
    QCOMPARE(audit.event_type, transfer ? QStringLiteral("land_plot_title_transferred") : QStringLiteral("land_plot_installment_paid"));
    // The paid amount is printed without decimals, so the row that stores 849999.995 reads "Paid
    // 850000" here.
    QCOMPARE(audit.summary, QStringLiteral("Updated LND-PLT-0001 (Paid %1 · Status %2)")
                                .arg(paid, 0, 'f', 0)
                                .arg(transfer ? QStringLiteral("title_transferred_cleared") : QStringLiteral("paying_installments")));
    // What the call itself brought in after limits: 200000 for the first row, 500000 for the one
    // that sent 900000, and 0 for the negative one.
    const double receipted = paid - 350000;
    const std::vector<FinancialDocument> receipts = fresh->listDocuments(kTenant, QStringLiteral("receipt"));
    // The deposit, the instalment and, at a transfer, the plot's sale.
    QCOMPARE(int(receipts.size()), 1 + (receipted > 0.01 ? 1 : 0) + (transfer ? 1 : 0));
    // The same threshold as at the opening: more than a cent is needed for a receipt.
    if (receipted > 0.01) {
        // The instalment is found by its unit "inst", since the deposit and the plot's sale both
        // use "plot". Inside this block the iterator hides the fetched amount of the same name.
        const auto instalment =
            std::find_if(receipts.begin(), receipts.end(), [](const FinancialDocument &d) {
                return !d.line_items.isEmpty() && d.line_items.front().unit == QLatin1String("inst");
            });
        // Has to come before the dereference below; without a match the iterator points past the
        // end.
        QVERIFY(instalment != receipts.end());
        const FinancialDocument &r = *instalment;
        QVERIFY(std::abs(r.grand_total - receipted) < 1e-6);
        // Paid before the title passes, it is held for the buyer as the deposit is.
        QVERIFY(std::abs(metadataOf(r).value(QLatin1String("deposit_held")).toDouble() - receipted) < 1e-6);
        QCOMPARE(r.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(r.customer_name, QStringLiteral("Otieno · ID 2231"));
        QCOMPARE(r.notes, QStringLiteral("Land Plot Installment LND-PLT-0001 (Konza Phase 3 · Plot 42)"));
        QCOMPARE(r.line_items.front().name, QStringLiteral("LND-PLT-0001 — Plot Purchase Installment (Konza Phase 3 · Plot 42)"));
        QCOMPARE(r.line_items.front().unit, QStringLiteral("inst"));
        // This holds for a transfer too: the receipt of the plot's sale, issued in the same call,
        // does not take over the link.
        QCOMPARE(stored.last_receipt_doc, r.doc_number);
        // The caller gets the receipt of an instalment, the invoice of a transfer.
        if (!transfer) QCOMPARE(issued.doc_number, r.doc_number);
    } else {
        // No money was taken, so the link stays on the deposit's receipt.
        QCOMPARE(stored.last_receipt_doc, deposit.doc_number);
    }
    // The deposit is marked as held for the buyer for its full amount, which is the money the sale
    // receipt later draws on.
    QCOMPARE(metadataOf(deposit).value(QLatin1String("deposit_held")).toDouble(), 350000.0);
    // The payment method tells the plot's sale from the other receipts. Its unit would not do,
    // because the deposit's line has the same one.
    const auto sale = std::find_if(receipts.begin(), receipts.end(), [](const FinancialDocument &d) {
        return d.payment_method == QLatin1String("Deposit");
    });
    QCOMPARE(sale != receipts.end(), transfer);
    if (!transfer) {
        // Paying the full price does not change the status by itself. The row cut to 850000 ends
        // here as well, still paying.
        QCOMPARE(stored.status, QStringLiteral("paying_installments"));
        QVERIFY(stored.surveyor_beacon_ref.isEmpty());
        QCOMPARE(documentsOf(*fresh, "invoice"), 0);
        return;
    }
    QCOMPARE(stored.status, QStringLiteral("title_transferred_cleared"));
    QCOMPARE(stored.surveyor_beacon_ref, beacon.trimmed());
    QCOMPARE(stored.title_deed_number, QStringLiteral("IR-55012"));
    QCOMPARE(issued.doc_type, QStringLiteral("invoice"));
    QCOMPARE(issued.status, QStringLiteral("sent"));
    // The invoice covers the transfer fee alone, the 45000 that plot() sets by default. The price
    // of the plot is not billed on it.
    QCOMPARE(issued.grand_total, 45000.0);
    QCOMPARE(issued.customer_name, QStringLiteral("Otieno · ID 2231"));
    // The beacon is written out here because the rows that get this far all use BCN-1 once
    // trimmed.
    QCOMPARE(issued.notes, QStringLiteral("Title Deed Transfer & Stamp Duty LND-PLT-0001 (Deed IR-55012 · Beacon BCN-1)"));
    QCOMPARE(issued.line_items.size(), 1);
    QCOMPARE(issued.line_items.front().name, QStringLiteral("LND-PLT-0001 — Stamp Duty, Consent & Title Transfer (IR-55012)"));
    QCOMPARE(issued.line_items.front().unit, QStringLiteral("deed"));
    QCOMPARE(stored.transfer_invoice_doc, issued.doc_number);
    QCOMPARE(documentsOf(*fresh, "invoice"), 1);
    // The plot is sold once, at the transfer, for all that was paid: paid by
    // what was held for the buyer.
    QVERIFY(std::abs(sale->grand_total - paid) < 1e-6);
    QCOMPARE(sale->status, QStringLiteral("paid"));
    QCOMPARE(sale->customer_name, QStringLiteral("Otieno · ID 2231"));
    QCOMPARE(sale->notes,
             QStringLiteral("Land Plot Sale LND-PLT-0001 (Konza Phase 3 · Plot 42 · Deed IR-55012)"));
    QCOMPARE(sale->line_items.size(), 1);
    QCOMPARE(sale->line_items.front().name,
             QStringLiteral("LND-PLT-0001 — Subdivision Plot (Konza Phase 3 · Plot 42)"));
    QCOMPARE(sale->line_items.front().unit, QStringLiteral("plot"));
    // The sale settles what was held and holds nothing itself. The key must be missing altogether,
    // not present with 0.
    QVERIFY(metadataOf(*sale).value(QLatin1String("deposit_held")).isUndefined());
}

void TestWorkflowStaged::paidPlotTransfersWithoutAReceipt_data()
{
    // The two rows differ in the fee alone. It decides whether the transfer issues an invoice or
    // just stores a fixed text in the place of the invoice number.
    QTest::addColumn<double>("fee");
    QTest::addColumn<QString>("link"); // empty: the invoice's number
    QTest::newRow("stamp duty invoiced") << 45000.0 << QString();
    QTest::newRow("no fee: deed cleared") << 0.0 << QStringLiteral("DEED-CLEARED");
}

// The deposit already covers the price and the transfer call brings 0, so no instalment receipt
// may appear. The deposit's receipt and that of the plot's sale remain, whatever the fee is.
void TestWorkflowStaged::paidPlotTransfersWithoutAReceipt()
{
    QFETCH(double, fee);
    QFETCH(QString, link);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LandSubdivisionPlotSale s = plot(850000, 850000, fee);
    QString error;
    QVERIFY2(fresh->openLandSubdivisionPlotSale(kTenant, s, QString(), nullptr, &error), qPrintable(error));
    FinancialDocument issued;
    QVERIFY2(fresh->transferLandPlotTitle(kTenant, s.id, QStringLiteral("BCN-1"), QStringLiteral("IR-1"), true, 0, QString(),
                                          &issued, &error),
             qPrintable(error));
    const LandSubdivisionPlotSale stored = fresh->loadLandSubdivisionPlotSales(kTenant).front();
    QCOMPARE(documentsOf(*fresh, "receipt"), 2); // the deposit and the plot's sale: no instalment
    QCOMPARE(stored.transfer_invoice_doc, link.isEmpty() ? issued.doc_number : link);
    // Both sides must agree: the caller gets an invoice number exactly when the row expects no
    // fixed text. With a fee of 0 the document handed back stays empty.
    QCOMPARE(issued.doc_number.isEmpty(), !link.isEmpty());
    QCOMPARE(documentsOf(*fresh, "invoice"), link.isEmpty() ? 1 : 0);
    QCOMPARE(newestAudit(*fresh).event_type, QStringLiteral("land_plot_title_transferred"));
}

// Once the title has passed the sale is closed to further calls, whether they bring money or ask
// for a second transfer.
void TestWorkflowStaged::transferredPlotIsRefused()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LandSubdivisionPlotSale s = plot(850000, 850000);
    QString error;
    QVERIFY(fresh->openLandSubdivisionPlotSale(kTenant, s, QString(), nullptr, &error));
    QVERIFY(fresh->transferLandPlotTitle(kTenant, s.id, QStringLiteral("BCN-1"), QStringLiteral("IR-1"), true, 0, QString(),
                                         nullptr, &error));
    // The whole stored list is kept as text, so the comparison after the refused calls catches a
    // change in any field, including the beacon and deed numbers they tried to replace.
    const QString text = QJsonDocument(storedList(*fresh, "land_subdivision_plot_sales_")).toJson();
    // Both forms of the call get the same message, so the check for a transferred title does not
    // depend on what the caller asks for.
    for (const bool transfer : {false, true}) {
        QVERIFY(!fresh->transferLandPlotTitle(kTenant, s.id, QStringLiteral("BCN-2"), QStringLiteral("IR-2"), transfer, 1000,
                                              QString(), nullptr, &error));
        QCOMPARE(error, QStringLiteral("Plot sale LND-PLT-0001 title deed has already been transferred."));
    }
    // The explicit QString matches the type of the saved text, since QCOMPARE does not take a
    // QByteArray beside a QString.
    QCOMPARE(QString(QJsonDocument(storedList(*fresh, "land_subdivision_plot_sales_")).toJson()), text);
    // An unknown id has its own message, even though the beacon, the deed and the transfer flag
    // are all given.
    QVERIFY(!fresh->transferLandPlotTitle(kTenant, QStringLiteral("nope"), QStringLiteral("B"), QStringLiteral("D"), true, 0,
                                          QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Land plot sale record not found."));
}

// The invoice is the action's last write: when it fails, the instalment
// receipt written before it in the same action goes too, and the sale keeps
// what it had.
void TestWorkflowStaged::failedTransferInvoiceKeepsNeitherDocument()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    LandSubdivisionPlotSale s = plot(850000, 350000);
    QString error;
    QVERIFY(fresh->openLandSubdivisionPlotSale(kTenant, s, QString(), nullptr, &error));
    // Taken after the opening, so it holds the sale with 350000 paid, which is the state the
    // failed transfer must return to.
    const QString before = QJsonDocument(storedList(*fresh, "land_subdivision_plot_sales_")).toJson();
    // Invoices only: the instalment receipt still writes.
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_invoice BEFORE INSERT ON main.documents WHEN NEW.doc_type = 'invoice' "
                        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    // The trigger's RAISE(ABORT) undoes just the failing insert and leaves SQLite's transaction
    // open. The receipts written before it go away only if the action rolls back as a whole, and
    // that is what the checks below look for.
    FinancialDocument issued;
    QVERIFY(!fresh->transferLandPlotTitle(kTenant, s.id, QStringLiteral("BCN-1"), QStringLiteral("IR-1"), true, 500000,
                                          QString(), &issued, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue stamp duty & title transfer invoice."));
    // The caller must not be handed the number of an invoice that was not stored.
    QVERIFY(issued.doc_number.isEmpty());
    // The trigger is a temporary one and lives in this connection, so it has to be dropped here
    // for the second attempt to succeed on the same vault.
    QVERIFY(fresh->exec("DROP TRIGGER temp.fault_invoice;"));
    // The one receipt left is the deposit's, written by the opening call before the fault was set
    // up.
    QCOMPARE(documentsOf(*fresh, "receipt"), 1);
    QCOMPARE(documentsOf(*fresh, "invoice"), 0);
    QCOMPARE(QString(QJsonDocument(storedList(*fresh, "land_subdivision_plot_sales_")).toJson()), before);
    QCOMPARE(auditCount(*fresh, QStringLiteral("land_plot_title_transferred")), 0);
    // The same transfer goes through once the disk is well again.
    QVERIFY2(fresh->transferLandPlotTitle(kTenant, s.id, QStringLiteral("BCN-1"), QStringLiteral("IR-1"), true, 500000,
                                          QString(), &issued, &error),
             qPrintable(error));
    // The deposit, the instalment of 500000 and the plot's sale. A higher count would mean the
    // failed attempt had left something behind.
    QCOMPARE(documentsOf(*fresh, "receipt"), 3);
    QCOMPARE(documentsOf(*fresh, "invoice"), 1);
}

// A disk that fails at any one write of the transfer (receipt, invoice,
// their outbox rows, the audit row, the list) leaves the whole transfer or
// none of it, never a receipt without its sale update.
void TestWorkflowStaged::everyWriteFaultOfATransferLeavesAllOrNothing_data()
{
    // The two SQLite result codes reach the vault as different errors, and a full disk can make
    // SQLite roll back by itself, so the action has to cope with both.
    QTest::addColumn<int>("result");
    QTest::newRow("disk full") << SQLITE_FULL;
    QTest::newRow("write error") << SQLITE_IOERR_WRITE;
}

// Works in two passes. The first runs the transfer undisturbed and counts its writes; the second
// repeats it on a fresh vault for every position n, with the nth write failing. Both passes must
// do the same work, or the count would not cover every position.
void TestWorkflowStaged::everyWriteFaultOfATransferLeavesAllOrNothing()
{
    QFETCH(int, result);
    FaultVfs &vfs = FaultVfs::install();
    // Kept in one place so that the counted run and the faulted runs make an identical call. The
    // balance of 500000 is paid in it, so the action includes an instalment receipt as well as the
    // sale and the invoice.
    const auto transfer = [](VaultDatabase &vault, const QString &id, QString *error) {
        return vault.transferLandPlotTitle(kTenant, id, QStringLiteral("BCN-1"), QStringLiteral("IR-1"), true, 500000,
                                           QString(), nullptr, error);
    };
    // Opens the vault and the sale with a deposit of 350000 and gives back the sale's id, or an
    // empty string if either step fails. The callers check for that before they start a transfer.
    const auto opened = [](FreshVault<VaultDatabase> &fresh) {
        LandSubdivisionPlotSale s = plot(850000, 350000);
        QString error;
        return fresh.openFor(kTenant).isEmpty() &&
                       fresh->openLandSubdivisionPlotSale(kTenant, s, QString(), nullptr, &error)
                   ? s.id
                   : QString();
    };
    int writes = 0;
    {
        FreshVault<VaultDatabase> fresh;
        const QString id = opened(fresh);
        QVERIFY(!id.isEmpty());
        // Counting starts after the sale is open, so the writes that create the vault and the sale
        // are left out.
        vfs.count();
        QString error;
        QVERIFY2(transfer(*fresh, id, &error), qPrintable(error));
        // Read before the block ends, because closing the vault may write as well and those writes
        // are not part of the transfer.
        writes = vfs.calls(FaultVfs::Write);
        vfs.disarm();
    }
    // With a count of 0 the loop below would not run at all and the test would pass without having
    // tried a fault.
    QVERIFY(writes > 0);
    for (int n = 1; n <= writes; ++n) {
        FreshVault<VaultDatabase> fresh;
        const QString id = opened(fresh);
        QVERIFY(!id.isEmpty());
        // Armed after the opening for the same reason as the count: n is a position within the
        // transfer, starting at 1.
        vfs.arm(FaultVfs::Write, n, result);
        QString error;
        const bool ok = transfer(*fresh, id, &error);
        // The checks below read the vault again, so the fault must be off by then.
        vfs.disarm();
        // Carries the position and the error text into the failure message. Without it a failing
        // run would not show which write broke the rule.
        const QString at = QStringLiteral("fault at write %1: %2").arg(n).arg(error);
        const std::vector<LandSubdivisionPlotSale> sales = fresh->loadLandSubdivisionPlotSales(kTenant);
        QVERIFY2(sales.size() == 1, qPrintable(at));
        const LandSubdivisionPlotSale &stored = sales.front();
        const int receipts = documentsOf(*fresh, "receipt");
        const int invoices = documentsOf(*fresh, "invoice");
        // The stored status decides which of the two allowed outcomes applies. When the transfer
        // is found complete, the returned value is not checked; the documents, the paid amount and
        // the audit event have to be complete too.
        if (stored.status == QLatin1String("title_transferred_cleared")) {
            QVERIFY2(receipts == 3 && invoices == 1, qPrintable(at));
            QCOMPARE(stored.amount_paid_to_date, 850000.0);
            QCOMPARE(auditCount(*fresh, QStringLiteral("land_plot_title_transferred")), 1);
        } else {
            // A transfer that left nothing behind must have been reported as failed, or the caller
            // would take the title as passed.
            QVERIFY2(!ok, qPrintable(at));
            // One receipt and no invoice is the state after the opening. An extra receipt here
            // would be money recorded without the sale knowing of it.
            QVERIFY2(receipts == 1 && invoices == 0, qPrintable(at));
            QCOMPARE(stored.amount_paid_to_date, 350000.0);
            QCOMPARE(auditCount(*fresh, QStringLiteral("land_plot_title_transferred")), 0);
        }
        if (QTest::currentTestFailed()) return;
    }
}

// ---- event box office ----

void TestWorkflowStaged::boxOffice_data()
{
    // The existing sales are regular tickets, and VIP sales start at 0. The vip, regular and scans
    // columns are what the call adds.
    QTest::addColumn<int>("sold");     // regular tickets sold before, of a 500-seat ceiling
    QTest::addColumn<int>("scanned");
    QTest::addColumn<int>("vip");
    QTest::addColumn<int>("regular");
    QTest::addColumn<int>("scans");
    QTest::addColumn<QString>("refusal");
    // 490 + 4 + 6 = 500, so the ceiling itself may be reached.
    QTest::newRow("exactly to the ceiling") << 490 << 0 << 4 << 6 << 0 << QString();
    // 490 + 4 + 7 = 501. The message gives the seats left before the call, 500 - 490 = 10, not the
    // number missing.
    QTest::newRow("one over the ceiling")
        << 490 << 0 << 4 << 7 << 0 << QStringLiteral("Event Capacity Gate Blocked: Requested tickets exceed venue ceiling (10 seats left).");
    // 510 sold on 500 seats would leave -10, but the message stops at 0. The ceiling is checked on
    // the total, so a call that adds no tickets is refused as well.
    QTest::newRow("already over the ceiling, adding nothing")
        << 510 << 0 << 0 << 0 << 0 << QStringLiteral("Event Capacity Gate Blocked: Requested tickets exceed venue ceiling (0 seats left).");
    // 90 + 10 scans equal the 100 tickets sold, which is still allowed; the next row makes it 101.
    QTest::newRow("scans up to the tickets") << 100 << 90 << 0 << 0 << 10 << QString();
    QTest::newRow("one scan too many")
        << 100 << 90 << 0 << 0 << 11 << QStringLiteral("QR Gate Scan Blocked: Scanned passes cannot exceed total issued tickets.");
    // Negative additions must not take back tickets or scans: the counts stay at 100 and 50 and
    // the call still succeeds.
    QTest::newRow("negative additions count as none") << 100 << 50 << -5 << -5 << -5 << QString();
}

// Creates a campaign with earlier sales, adds tickets or scans without settling, and checks that
// the counts change together or not at all.
void TestWorkflowStaged::boxOffice()
{
    QFETCH(int, sold);
    QFETCH(int, scanned);
    QFETCH(int, vip);
    QFETCH(int, regular);
    QFETCH(int, scans);
    QFETCH(QString, refusal);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    EventTicketingCampaign c = campaign(500, 0, sold, scanned);
    QString error;
    // Creation stores the counts it is given. The row with 510 tickets on 500 seats is accepted
    // here, and the ceiling first bites at the next call.
    QVERIFY2(fresh->createEventTicketingCampaign(kTenant, c, &error), qPrintable(error));
    QCOMPARE(c.status, QStringLiteral("selling_open"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Created EVT-TKT-0001 (Blankets & Wine · Carnivore · Cap 500)"));
    const QString before = QJsonDocument(storedList(*fresh, "event_ticketing_campaigns_")).toJson();

    const bool ok = fresh->settleEventPromoter(kTenant, c.id, vip, regular, scans, false, QString(), nullptr, &error);
    if (!refusal.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, refusal);
        // The three additions are refused as a group. If the tickets were fine but the scans too
        // many, the tickets must not be stored either.
        QCOMPARE(QString(QJsonDocument(storedList(*fresh, "event_ticketing_campaigns_")).toJson()), before);
        QCOMPARE(auditCount(*fresh, QStringLiteral("event_tickets_updated")), 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    const EventTicketingCampaign stored = fresh->loadEventTicketingCampaigns(kTenant).front();
    // VIP sales started at 0, so the total is just the addition, with a negative one read as 0.
    QCOMPARE(stored.vip_tickets_sold, std::max(vip, 0));
    QCOMPARE(stored.regular_tickets_sold, sold + std::max(regular, 0));
    QCOMPARE(stored.qr_tickets_scanned_at_gate, scanned + std::max(scans, 0));
    QCOMPARE(stored.status, QStringLiteral("selling_open"));
    // Counting tickets posts no document; the commission is receipted when the promoter is
    // settled.
    QCOMPARE(postingsOf(*fresh).documents, 0);
    const SecurityAuditEvent audit = newestAudit(*fresh);
    QCOMPARE(audit.event_type, QStringLiteral("event_tickets_updated"));
    QCOMPARE(audit.summary, QStringLiteral("Event EVT-TKT-0001 (Sold %1/500 · QR Scanned %2 · Status selling_open)")
                                .arg(stored.vip_tickets_sold + stored.regular_tickets_sold)
                                .arg(stored.qr_tickets_scanned_at_gate));
}

void TestWorkflowStaged::promoterSettlement_data()
{
    QTest::addColumn<int>("vip");
    QTest::addColumn<int>("regular");
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("commission"); // 0: closed without a receipt
    QTest::addColumn<QString>("net");
    // 4 x 5000 + 6 x 1500 = 29000. Ten per cent of that is 2900, and 29000 - 2900 = 26100 goes to
    // the promoter.
    QTest::newRow("4 VIP and 6 regular at 10 %") << 4 << 6 << 10.0 << 2900.0 << QStringLiteral("26100");
    // The rate is cut to 50 %, so commission and payout are both 14500.
    QTest::newRow("60 % is charged as half") << 4 << 6 << 60.0 << 14500.0 << QStringLiteral("14500");
    // The rate is raised to 0, so the event closes without a receipt although ten tickets were
    // sold.
    QTest::newRow("negative percentage charges nothing") << 4 << 6 << -5.0 << 0.0 << QString();
    QTest::newRow("nothing sold") << 0 << 0 << 10.0 << 0.0 << QString();
}

// The campaign starts with no sales and the tickets arrive in the settling call itself. The
// commission therefore has to be worked out after the additions, not from the stored counts.
void TestWorkflowStaged::promoterSettlement()
{
    QFETCH(int, vip);
    QFETCH(int, regular);
    QFETCH(double, percent);
    QFETCH(double, commission);
    QFETCH(QString, net);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    EventTicketingCampaign c = campaign(500, 0, 0, 0, percent);
    QString error;
    QVERIFY(fresh->createEventTicketingCampaign(kTenant, c, &error));
    FinancialDocument receipt;
    QVERIFY2(fresh->settleEventPromoter(kTenant, c.id, vip, regular, 0, true, QString(), &receipt, &error), qPrintable(error));
    const EventTicketingCampaign stored = fresh->loadEventTicketingCampaigns(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("settled_closed"));
    QCOMPARE(newestAudit(*fresh).event_type, QStringLiteral("event_promoter_settled"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Event EVT-TKT-0001 (Sold %1/500 · QR Scanned 0 · Status settled_closed)")
                                              .arg(vip + regular));
    // An exact comparison works here because the value is the literal from the data row, not a
    // calculated amount.
    if (commission == 0) {
        QVERIFY(receipt.doc_number.isEmpty());
        // This text takes the place of a receipt number whenever the commission is 0, so it also
        // appears in the row with tickets sold and a negative rate.
        QCOMPARE(stored.commission_receipt_doc, QStringLiteral("ZERO-SALES-CLOSED"));
        QCOMPARE(postingsOf(*fresh).documents, 0);
    } else {
        QCOMPARE(receipt.grand_total, commission);
        QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(receipt.customer_name, QStringLiteral("Sol Events"));
        QCOMPARE(receipt.notes, QStringLiteral("Event Ticketing Platform Commission EVT-TKT-0001 (Blankets & Wine · Carnivore · "
                                               "%1 Sold · Net Promoter Payout: KES %2)")
                                    .arg(vip + regular)
                                    .arg(net));
        // The label keeps the percentage as entered, the amount its cap.
        QCOMPARE(receipt.line_items.front().name,
                 QStringLiteral("EVT-TKT-0001 — Event Ticketing Commission (%1% of 29000)").arg(percent, 0, 'f', 1));
        QCOMPARE(receipt.line_items.front().unit, QStringLiteral("comm"));
        QCOMPARE(stored.commission_receipt_doc, receipt.doc_number);
    }
    // A settled event refuses further calls, even one that adds nothing and does not ask for a
    // settlement.
    QVERIFY(!fresh->settleEventPromoter(kTenant, c.id, 0, 0, 0, false, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Event campaign EVT-TKT-0001 is already settled and closed."));
}

// The settling call changes the counts, the status and the receipt in one action. When the receipt
// cannot be written, the tickets and scans sent with it must not stay behind.
void TestWorkflowStaged::failedCommissionReceiptKeepsTheCounts()
{
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    EventTicketingCampaign c = campaign(500, 0, 0, 0);
    QString error;
    QVERIFY(fresh->createEventTicketingCampaign(kTenant, c, &error));
    const QString before = QJsonDocument(storedList(*fresh, "event_ticketing_campaigns_")).toJson();
    QVERIFY(fresh->failWritesTo("documents"));
    // 8 scans on 10 tickets and 10 tickets on 500 seats pass both gates, so the blocked table is
    // the one reason left for a failure.
    QVERIFY(!fresh->settleEventPromoter(kTenant, c.id, 4, 6, 8, true, QString(), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Failed to issue event ticketing commission receipt."));
    // Blocking the table set up one trigger for inserts and one for updates, and both are dropped
    // before the vault is read again.
    QVERIFY(fresh->exec("DROP TRIGGER temp.fault_insert; DROP TRIGGER temp.fault_update;"));
    QCOMPARE(QString(QJsonDocument(storedList(*fresh, "event_ticketing_campaigns_")).toJson()), before);
    QCOMPARE(auditCount(*fresh, QStringLiteral("event_promoter_settled")), 0);
}

// ---- building certificates ----

void TestWorkflowStaged::certificateAndRetention_data()
{
    // Works and variations are the same in all rows, 2400000 + 200000 = 2600000, so the percentage
    // alone moves the figures.
    QTest::addColumn<double>("retentionPercent");
    QTest::addColumn<double>("net");
    QTest::addColumn<QString>("retention");
    // 10 % of 2600000 is 260000 held back, which leaves 2340000 to invoice now.
    QTest::newRow("10 % held") << 10.0 << 2340000.0 << QStringLiteral("260000");
    // The rate is cut to 25 %: 650000 is held and 1950000 invoiced.
    QTest::newRow("30 % holds the 25 % cap") << 30.0 << 1950000.0 << QStringLiteral("650000");
    QTest::newRow("no retention") << 0.0 << 2600000.0 << QStringLiteral("0");
}

// Follows one certificate from its invoice to the release of the retention. The two invoices
// together must come to the full 2600000, or to one invoice when nothing was held.
void TestWorkflowStaged::certificateAndRetention()
{
    QFETCH(double, retentionPercent);
    QFETCH(double, net);
    QFETCH(QString, retention);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    BuildingContractorIpc ipc;
    ipc.client_employer_name = QStringLiteral("Imara Estates");
    ipc.site_project_and_boq_ref = QStringLiteral("Kilimani Towers · BOQ Rev 4");
    ipc.boq_works_valuation = 2400000;
    ipc.approved_variation_orders = 200000;
    ipc.retention_percent = retentionPercent;
    ipc.qs_certifier_name_and_reg = QStringLiteral("QS Wambua · BORAQS 441");
    FinancialDocument invoice;
    QString error;
    QVERIFY2(fresh->certifyBuildingContractorIpc(kTenant, ipc, true, &invoice, &error), qPrintable(error));
    QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
    QCOMPARE(invoice.grand_total, net);
    // "QS QS Wambua" is correct: the first QS is fixed text of the note, the second belongs to the
    // name entered above.
    QCOMPARE(invoice.notes, QStringLiteral("QS Interim Payment Certificate BLD-IPC-0001 (Kilimani Towers · BOQ Rev 4 · QS QS Wambua · "
                                           "BORAQS 441 · Retention Held: KES %1)")
                                .arg(retention));
    // The line name prints the percentage as entered, so the capped row reads 30.0% while the
    // amount follows 25 %.
    QCOMPARE(invoice.line_items.front().name, QStringLiteral("BLD-IPC-0001 — Certified BOQ Works & Variations Less %1% Retention")
                                                  .arg(retentionPercent, 0, 'f', 1));
    // The call fills in the caller's own record. Its id, invoice number and status are set
    // afterwards, and the release below depends on that id.
    QCOMPARE(ipc.ipc_invoice_doc, invoice.doc_number);
    QCOMPARE(ipc.status, QStringLiteral("ipc_billed_retention_held"));

    FinancialDocument release;
    QVERIFY2(fresh->releaseBuildingDlpRetention(kTenant, ipc.id, QStringLiteral(" PC-2027-08 "), &release, &error),
             qPrintable(error));
    const BuildingContractorIpc stored = fresh->loadBuildingContractorIpcs(kTenant).front();
    QCOMPARE(stored.status, QStringLiteral("retention_released"));
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Released BLD-IPC-0001 retention (%1 · Cert PC-2027-08)").arg(retention));
    // With nothing held, the release still has to close the certificate. It stores a fixed text
    // instead of an invoice number, and the number of invoices stays at one.
    if (retention == QLatin1String("0")) {
        QVERIFY(release.doc_number.isEmpty());
        QCOMPARE(stored.retention_release_invoice_doc, QStringLiteral("ZERO-RETENTION"));
        QCOMPARE(documentsOf(*fresh, "invoice"), 1);
    } else {
        QCOMPARE(release.grand_total, retention.toDouble());
        QCOMPARE(release.customer_name, QStringLiteral("Imara Estates"));
        QCOMPARE(release.notes, QStringLiteral("DLP Retention Release BLD-IPC-0001 (Completion Cert PC-2027-08)"));
        QCOMPARE(release.line_items.front().name, QStringLiteral("BLD-IPC-0001 — Post-DLP Retention Release (PC-2027-08)"));
        QCOMPARE(stored.retention_release_invoice_doc, release.doc_number);
    }
    // Released once only.
    QVERIFY(!fresh->releaseBuildingDlpRetention(kTenant, ipc.id, QStringLiteral("PC-2027-08"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Retention for BLD-IPC-0001 has already been released."));
}

void TestWorkflowStaged::retentionReleaseRefusals()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error;
    // The completion certificate is asked for before the certificate is looked up.
    QVERIFY(!fresh->releaseBuildingDlpRetention(kTenant, QStringLiteral("no-such-id"), QStringLiteral("  "), nullptr, &error));
    QCOMPARE(error, QStringLiteral("DLP Retention Gate Blocked: Practical / Defects Liability Completion Certificate reference is required."));
    // The same unknown id, now with a completion certificate, gets past the first gate and fails
    // at the lookup.
    QVERIFY(!fresh->releaseBuildingDlpRetention(kTenant, QStringLiteral("no-such-id"), QStringLiteral("PC-1"), nullptr, &error));
    QCOMPARE(error, QStringLiteral("Building IPC certificate not found."));
    // With the gate off, no surveyor is named in the notes.
    BuildingContractorIpc ipc;
    ipc.client_employer_name = QStringLiteral("Imara Estates");
    ipc.boq_works_valuation = 1000000;
    ipc.approved_variation_orders = 0;
    ipc.retention_percent = 10;
    // The gate is on and the record names no surveyor, so the call is refused before any document
    // is posted.
    QVERIFY(!fresh->certifyBuildingContractorIpc(kTenant, ipc, true, nullptr, &error));
    QCOMPARE(error, QStringLiteral("QS IPC Gate Blocked: Registered Quantity Surveyor (BORAQS) sign-off is mandatory before invoicing."));
    QCOMPARE(postingsOf(*fresh).documents, 0);
    FinancialDocument invoice;
    QVERIFY2(fresh->certifyBuildingContractorIpc(kTenant, ipc, false, &invoice, &error), qPrintable(error));
    // The missing site and surveyor leave gaps in the text and the call still succeeds. The number
    // is 0001, so the refused attempt before it used none up. 10 % of 1000000 gives the 100000
    // held.
    QCOMPARE(invoice.notes, QStringLiteral("QS Interim Payment Certificate BLD-IPC-0001 ( · QS  · Retention Held: KES 100000)"));
}

// ---- air freight ----

void TestWorkflowStaged::airWaybill_data()
{
    QTest::addColumn<double>("kg");
    QTest::addColumn<double>("fuel");
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<bool>("gate");
    QTest::addColumn<QString>("chargeable");
    QTest::addColumn<double>("total");
    // 60 x 50 x 40 cm is 120000 cubic cm, which at 5000 per kg counts as 24 kg and beats the 18 on
    // the scale. 24 x 850 = 20400, plus 15 % fuel is 23460, plus 1500 screening is 24960.
    QTest::newRow("volumetric beats actual") << 18.0 << 15.0 << true << true << QStringLiteral("24.0") << 24960.0;
    // 30 kg exceeds the 24 from the volume: 30 x 850 = 25500, with 15 % fuel 29325, with screening
    // 30825.
    QTest::newRow("actual beats volumetric") << 30.0 << 15.0 << true << true << QStringLiteral("30.0") << 30825.0;
    // The surcharge is cut to 50 %: 20400 x 1.5 = 30600, plus 1500 gives 32100. The fuel share is
    // taken on the freight alone, not on the screening fee.
    QTest::newRow("fuel of 80 % is charged as half") << 18.0 << 80.0 << true << true << QStringLiteral("24.0") << 32100.0;
    QTest::newRow("not X-rayed, gate off") << 18.0 << 15.0 << false << false << QStringLiteral("24.0") << 24960.0;
    // With the gate on, a shipment that was not screened is refused. The empty weight marks this
    // row as a refusal for the test.
    QTest::newRow("not X-rayed") << 18.0 << 15.0 << false << true << QString() << 0.0;
}

// The size, rate and screening fee are fixed, so the rows vary weight, fuel and clearance. A wrong
// total therefore points at one of those three.
void TestWorkflowStaged::airWaybill()
{
    QFETCH(double, kg);
    QFETCH(double, fuel);
    QFETCH(bool, cleared);
    QFETCH(bool, gate);
    QFETCH(QString, chargeable);
    QFETCH(double, total);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    AirFreightAwbShipment a;
    a.shipper_or_consignee_name = QStringLiteral("Kakuzi Exports");
    a.route_and_commodity = QStringLiteral("NBO-AMS · Avocados");
    a.actual_gross_weight_kg = kg;
    a.length_cm = 60;
    a.width_cm = 50;
    a.height_cm = 40;
    a.rate_per_chargeable_kg = 850;
    a.fuel_surcharge_percent = fuel;
    a.security_screening_fee = 1500;
    a.xray_security_cleared = cleared;
    FinancialDocument receipt;
    QString error;
    const bool ok = fresh->recordAirFreightAwbShipment(kTenant, a, gate, QString(), &receipt, &error);
    if (chargeable.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(error, QStringLiteral("Air Cargo Security Gate Blocked: Aviation X-Ray / KCAA dangerous-goods screening clearance "
                                       "is mandatory before AWB uplift."));
        // The refused shipment must not be kept as a draft: the list stays empty.
        QCOMPARE(storedList(*fresh, "air_freight_awb_shipments_").size(), 0);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    QCOMPARE(receipt.grand_total, total);
    QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
    QCOMPARE(receipt.notes, QStringLiteral("Air Freight AWB AIR-AWB-0001 (NBO-AMS · Avocados · Chg Wt %1 kg · X-Ray Cleared)").arg(chargeable));
    QCOMPARE(receipt.line_items.front().name, QStringLiteral("AIR-AWB-0001 — Air Freight Chargeable %1 kg + Fuel & Security").arg(chargeable));
    // The audit summary prints the chargeable weight, not the weight on the scale, and the total
    // without decimals.
    QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Cleared AIR-AWB-0001 (%1 kg chargeable · KES %2)").arg(chargeable).arg(total, 0, 'f', 0));
    QCOMPARE(a.receipt_doc_number, receipt.doc_number);
}

// ---- co-pay and insurer splits ----

void TestWorkflowStaged::coPaySplit_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<double>("fee");
    QTest::addColumn<double>("coverage");
    QTest::addColumn<double>("copay");
    QTest::addColumn<double>("claim");
    // 10 sessions of 3500 make 35000. The insurer bears 80 %, 28000, and the patient the remaining
    // 7000.
    QTest::newRow("physio, 80 % cover") << QStringLiteral("physio") << 3500.0 << 80.0 << 7000.0 << 28000.0;
    // Negative cover is read as 0, so the patient pays all of it and no invoice is issued.
    QTest::newRow("physio, no cover") << QStringLiteral("physio") << 3500.0 << -10.0 << 35000.0 << 0.0;
    QTest::newRow("physio, 120 % is full cover") << QStringLiteral("physio") << 3500.0 << 120.0 << 0.0 << 35000.0;
    // 10 x 0.0015 is 0.015, and half of it is 0.0075 for either side. Both are under a cent, so
    // neither document is issued.
    QTest::newRow("physio, a cent and a half: neither") << QStringLiteral("physio") << 0.0015 << 50.0 << 0.0 << 0.0;
    // The contrast fee of 4500 set in the test is shared too: 24000 + 4500 = 28500, of which 80 %
    // is 22800 and the rest 5700.
    QTest::newRow("radiology, 80 % cover") << QStringLiteral("radiology") << 24000.0 << 80.0 << 5700.0 << 22800.0;
    QTest::newRow("radiology, 120 % is full cover") << QStringLiteral("radiology") << 24000.0 << 120.0 << 0.0 << 28500.0;
    // 12 sessions of 4000 make 48000; 75 % is 36000 and the co-pay 12000.
    QTest::newRow("therapy, 75 % cover") << QStringLiteral("therapy") << 4000.0 << 75.0 << 12000.0 << 36000.0;
    QTest::newRow("therapy, no cover") << QStringLiteral("therapy") << 4000.0 << 0.0 << 48000.0 << 0.0;
}

// The three desks have different record types but the same money rule. Each branch enrols its own
// record and copies names, links and expected texts into shared variables, and the checks after
// the branches are the same for all.
void TestWorkflowStaged::coPaySplit()
{
    QFETCH(QString, desk);
    QFETCH(double, fee);
    QFETCH(double, coverage);
    QFETCH(double, copay);
    QFETCH(double, claim);
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    FinancialDocument receipt;
    FinancialDocument invoice;
    QString error;
    QString number, patient, insurer, receiptLink, claimLink, summary, claimNotes;
    if (desk == QLatin1String("physio")) {
        PhysioRehabCarePlan p;
        p.patient_name_and_diagnosis = QStringLiteral("Achieng · ACL rehab");
        p.therapist_name_and_reg = QStringLiteral("PT Kiprono · PCK 221");
        p.sessions_booked_count = 10;
        p.fee_per_session = fee;
        p.insurer_coverage_percent = coverage;
        QVERIFY2(fresh->enrollPhysioRehabCarePlan(kTenant, p, QString(), &receipt, &invoice, &error), qPrintable(error));
        QCOMPARE(p.status, QStringLiteral("active_rehab"));
        number = p.care_plan_number;
        patient = p.patient_name_and_diagnosis;
        insurer = patient + QStringLiteral(" (Insurer Claim)");
        receiptLink = p.copay_receipt_doc;
        claimLink = p.insurer_claim_invoice_doc;
        summary = QStringLiteral("Enrolled %1 (Co-Pay %2 · Claim %3)").arg(number).arg(copay, 0, 'f', 0).arg(claim, 0, 'f', 0);
        // The claim's note prints the cover as entered, so the row with 120 % reads "120% cover"
        // although the amount is worked out at 100 %.
        claimNotes = QStringLiteral("Physio Care Plan Insurer Claim %1 (%2% cover)").arg(number).arg(coverage, 0, 'f', 0);
        if (copay > 0) QCOMPARE(receipt.notes, QStringLiteral("Physio Care Plan Co-Pay %1 (10 sessions · PT Kiprono · PCK 221)").arg(number));
    } else if (desk == QLatin1String("radiology")) {
        DiagnosticRadiologyOrder o;
        o.patient_and_modality = QStringLiteral("Kamau · MRI knee");
        o.scan_base_fee = fee;
        o.contrast_media_consumable_fee = 4500;
        o.insurer_coverage_percent = coverage;
        o.report_released = true; // billing always holds the report
        QVERIFY2(fresh->billDiagnosticRadiologyOrder(kTenant, o, QString(), &receipt, &invoice, &error), qPrintable(error));
        // Read back from the vault and not from the caller's record, so it shows what was really
        // stored.
        QVERIFY(!fresh->loadDiagnosticRadiologyOrders(kTenant).front().report_released);
        QCOMPARE(o.status, QStringLiteral("scan_billed_pending_report"));
        number = o.scan_order_number;
        patient = o.patient_and_modality;
        insurer = QStringLiteral("Medical Insurer Panel (Kamau · MRI knee)");
        receiptLink = o.copay_receipt_doc;
        claimLink = o.insurer_claim_invoice_doc;
        summary = QStringLiteral("Billed %1 (Kamau · MRI knee · Co-Pay %2 · Insurer %3)").arg(number).arg(copay, 0, 'f', 0).arg(claim, 0, 'f', 0);
        claimNotes = QStringLiteral("Radiology Insurer Claim %1 (%2% coverage)").arg(number).arg(coverage, 0, 'f', 0);
        if (copay > 0) QCOMPARE(receipt.notes, QStringLiteral("Radiology Patient Co-Pay %1 (Contrast incl.)").arg(number));
    } else {
        PediatricTherapyIepPlan p;
        p.child_and_therapy_track = QStringLiteral("Baraka · Speech");
        p.sessions_booked_count = 12;
        p.sessions_logged_count = 5; // enrolment starts the count again
        p.fee_per_session = fee;
        p.insurer_coverage_percent = coverage;
        QVERIFY2(fresh->enrollPediatricTherapyIepPlan(kTenant, p, QString(), &receipt, &invoice, &error), qPrintable(error));
        // The count sent was 5. If it were kept, the plan would reach its end after 7 sign-offs
        // instead of 12.
        QCOMPARE(p.sessions_logged_count, 0);
        QCOMPARE(p.status, QStringLiteral("active_iep_plan"));
        number = p.iep_plan_number;
        patient = p.child_and_therapy_track;
        insurer = QStringLiteral("Insurer Panel (Baraka · Speech)");
        receiptLink = p.copay_receipt_doc;
        claimLink = p.insurer_claim_invoice_doc;
        summary = QStringLiteral("Enrolled %1 (Baraka · Speech · 12 sessions · Co-Pay %2 · Ins %3)").arg(number).arg(copay, 0, 'f', 0).arg(claim, 0, 'f', 0);
        claimNotes = QStringLiteral("Pediatric IEP Insurer Claim %1 (%2% coverage)").arg(number).arg(coverage, 0, 'f', 0);
        if (copay > 0) QCOMPARE(receipt.notes, QStringLiteral("Pediatric IEP Co-Pay %1 (12 sessions)").arg(number));
    }
    // The summary names both amounts even when one of them is 0 and has no document.
    QCOMPARE(newestAudit(*fresh).summary, summary);
    QCOMPARE(documentsOf(*fresh, "receipt"), copay > 0 ? 1 : 0);
    QCOMPARE(documentsOf(*fresh, "invoice"), claim > 0 ? 1 : 0);
    if (copay > 0) {
        QCOMPARE(receipt.doc_type, QStringLiteral("receipt"));
        QCOMPARE(receipt.status, QStringLiteral("paid"));
        QCOMPARE(receipt.payment_method, QStringLiteral("M-Pesa"));
        QCOMPARE(receipt.customer_name, patient);
        QCOMPARE(receipt.grand_total, copay);
        QCOMPARE(receiptLink, receipt.doc_number);
    } else {
        // A part with no document leaves its link empty. These desks put no fixed text there,
        // unlike the land, event and building ones.
        QVERIFY(receipt.doc_number.isEmpty());
        QVERIFY(receiptLink.isEmpty());
    }
    if (claim > 0) {
        QCOMPARE(invoice.doc_type, QStringLiteral("invoice"));
        QCOMPARE(invoice.status, QStringLiteral("sent"));
        QCOMPARE(invoice.customer_name, insurer);
        QCOMPARE(invoice.grand_total, claim);
        QCOMPARE(invoice.notes, claimNotes);
        QCOMPARE(claimLink, invoice.doc_number);
    } else {
        QVERIFY(invoice.doc_number.isEmpty());
        QVERIFY(claimLink.isEmpty());
    }
    // The record is stored once in every row, including the one where both amounts are too small
    // for a document.
    QCOMPARE(storedList(*fresh, desk == QLatin1String("physio")      ? "physio_rehab_care_plans_"
                                : desk == QLatin1String("radiology") ? "diagnostic_radiology_orders_"
                                                                     : "pediatric_therapy_iep_plans_")
                 .size(),
             1);
}

// An insurer invoice that cannot be saved after the co-pay receipt fails
// the enrolment whole: the receipt goes too, nothing reaches the caller.
void TestWorkflowStaged::failedClaimInvoiceKeepsNeitherDocument_data()
{
    // The operation name picks the entry in the workflow table and the sample data; the message is
    // what that desk reports when its invoice fails.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");
    QTest::newRow("physio") << QStringLiteral("enrollPhysioRehabCarePlan") << QStringLiteral("Failed to issue physiotherapy insurer claim invoice.");
    QTest::newRow("radiology") << QStringLiteral("billDiagnosticRadiologyOrder") << QStringLiteral("Failed to issue radiology insurer claim invoice.");
    QTest::newRow("therapy") << QStringLiteral("enrollPediatricTherapyIepPlan") << QStringLiteral("Failed to issue pediatric IEP insurer claim invoice.");
}

void TestWorkflowStaged::failedClaimInvoiceKeepsNeitherDocument()
{
    QFETCH(QString, operation);
    QFETCH(QString, message);
    // The entry is dereferenced without a check, so the names in the rows have to match the table
    // exactly.
    const WorkflowEntry &entry = *findWorkflowEntry(operation);
    FreshVault<FaultingVault> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->exec("CREATE TEMP TRIGGER fault_invoice BEFORE INSERT ON main.documents WHEN NEW.doc_type = 'invoice' "
                        "BEGIN SELECT RAISE(ABORT, 'injected fault'); END;"));
    // The sample must produce both a co-pay and a claim, or the invoice fault would not be reached
    // and the counts of one document each at the end would fail. The same record is sent in both
    // attempts.
    QJsonObject record = sampleRecord(operation);
    FinancialDocument receipt;
    QString error;
    QVERIFY(!entry.create(*fresh, kTenant, record, sampleArgs(operation), &receipt, &error));
    QCOMPARE(error, message);
    QVERIFY(receipt.doc_number.isEmpty());
    QVERIFY(fresh->exec("DROP TRIGGER temp.fault_invoice;"));
    // Nothing may remain: no document, no plan or order in the list, no audit event.
    QCOMPARE(postingsOf(*fresh).documents, 0);
    QCOMPARE(storedListOf(*fresh, entry).size(), 0);
    QCOMPARE(auditCount(*fresh, QString::fromUtf8(entry.auditEvent)), 0);
    // Sent again on a well disk, both documents are issued.
    QVERIFY2(entry.create(*fresh, kTenant, record, sampleArgs(operation), &receipt, &error), qPrintable(error));
    QCOMPARE(documentsOf(*fresh, "receipt"), 1);
    QCOMPARE(documentsOf(*fresh, "invoice"), 1);
}

void TestWorkflowStaged::sessionsSignedOffUpToTheBooking_data()
{
    // The booked column is what the desk sends. A booking of 0 has to behave as one session, so
    // that the plan can still be completed.
    QTest::addColumn<QString>("desk");
    QTest::addColumn<int>("booked");
    QTest::newRow("physio, 10 sessions") << QStringLiteral("physio") << 10;
    QTest::newRow("physio, none booked reads as one") << QStringLiteral("physio") << 0;
    QTest::newRow("therapy, 12 sessions") << QStringLiteral("therapy") << 12;
    QTest::newRow("therapy, none booked reads as one") << QStringLiteral("therapy") << 0;
}

// Signs off every booked session in turn, then tries one more. The same steps run on both desks,
// and just the calls and the texts differ.
void TestWorkflowStaged::sessionsSignedOffUpToTheBooking()
{
    QFETCH(QString, desk);
    QFETCH(int, booked);
    const bool physio = desk == QLatin1String("physio");
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error, id, number;
    if (physio) {
        PhysioRehabCarePlan p;
        p.patient_name_and_diagnosis = QStringLiteral("Achieng · ACL rehab");
        p.sessions_booked_count = booked;
        p.fee_per_session = 3500;
        QVERIFY2(fresh->enrollPhysioRehabCarePlan(kTenant, p, QString(), nullptr, nullptr, &error), qPrintable(error));
        id = p.id;
        number = p.care_plan_number;
    } else {
        PediatricTherapyIepPlan p;
        p.child_and_therapy_track = QStringLiteral("Baraka · Speech");
        p.sessions_booked_count = booked;
        p.fee_per_session = 4000;
        QVERIFY2(fresh->enrollPediatricTherapyIepPlan(kTenant, p, QString(), nullptr, nullptr, &error), qPrintable(error));
        id = p.id;
        number = p.iep_plan_number;
    }
    // Captures by reference, so the id set in either branch is used and every call writes to the
    // shared error text read by the checks.
    const auto signOff = [&](const QString &note) {
        return physio ? fresh->signOffPhysioSession(kTenant, id, note, &error)
                      : fresh->logPediatricIepMilestone(kTenant, id, note, &error);
    };
    // A blank note is refused and must not use up a session: the first accepted sign-off below
    // still counts as 1.
    QVERIFY(!signOff(QStringLiteral("   ")));
    QCOMPARE(error, physio ? QStringLiteral("Physio Clinical Gate Blocked: Range-of-Motion (ROM) progress note is required to sign off session.")
                           : QStringLiteral("IEP Clinical Gate Blocked: Documented IEP therapy goal milestone note is required per session."));
    // The plans' loaders read a booking of none as one session.
    const int sessions = std::max(booked, 1);
    for (int n = 1; n <= sessions; ++n) {
        // The note differs for each session, 91 deg and then 92 deg, so a note left over from the
        // session before would be noticed. The spaces check the trimming.
        QVERIFY2(signOff(QStringLiteral("  Knee flexion %1 deg  ").arg(90 + n)), qPrintable(error));
        const QString status = physio ? fresh->loadPhysioRehabCarePlans(kTenant).front().status
                                      : fresh->loadPediatricTherapyIepPlans(kTenant).front().status;
        const QString done = physio ? QStringLiteral("completed_discharged") : QStringLiteral("completed_graduated");
        // Covers both directions: the plan must not be finished before the last session and must
        // be finished at it. With a booking of 0 that is the first sign-off.
        QCOMPARE(status == done, n == sessions);
        const QString note = QStringLiteral("Knee flexion %1 deg").arg(90 + n);
        QCOMPARE(newestAudit(*fresh).summary,
                 physio ? QStringLiteral("Signed session %1/%2 for %3").arg(n).arg(sessions).arg(number)
                        : QStringLiteral("Logged session %1/%2 on %3 (%4)").arg(n).arg(sessions).arg(number, note));
        // The plan keeps the latest note alone; each sign-off replaces the one before.
        QCOMPARE(physio ? fresh->loadPhysioRehabCarePlans(kTenant).front().latest_rom_progress_notes
                        : fresh->loadPediatricTherapyIepPlans(kTenant).front().latest_iep_milestone_note,
                 note);
    }
    // The note is valid, so the finished count is what blocks this call.
    QVERIFY(!signOff(QStringLiteral("One more")));
    QCOMPARE(error, physio ? QStringLiteral("All booked rehab sessions for %1 are already completed.").arg(number)
                           : QStringLiteral("All booked IEP therapy sessions have already been completed."));
}

void TestWorkflowStaged::reportAndStemReleases_data()
{
    // The two desks share the same steps: bill first, then release against a sign-off reference.
    QTest::addColumn<QString>("desk");
    QTest::newRow("radiology report") << QStringLiteral("radiology");
    QTest::newRow("studio stems") << QStringLiteral("studio");
}

// A release may be repeated: the later sign-off replaces the earlier one.
void TestWorkflowStaged::reportAndStemReleases()
{
    // Billing must leave the report or the stems held back. The release then needs a reference and
    // a record that exists, and it is run twice with different references.
    QFETCH(QString, desk);
    const bool radiology = desk == QLatin1String("radiology");
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.openFor(kTenant).isEmpty(), qPrintable(fresh.lastError));
    QString error, id;
    if (radiology) {
        DiagnosticRadiologyOrder o;
        o.patient_and_modality = QStringLiteral("Kamau · MRI knee");
        o.scan_base_fee = 24000;
        QVERIFY(fresh->billDiagnosticRadiologyOrder(kTenant, o, QString(), nullptr, nullptr, &error));
        id = o.id;
    } else {
        MusicStudioSession s;
        s.artist_or_podcast_client = QStringLiteral("Sauti Sol");
        s.studio_room_and_engineer = QStringLiteral("Studio A · Eng. Kaz");
        s.session_hours_booked = 0.5;
        s.hourly_studio_rate = 3500;
        s.mastering_stem_fee = 0;
        s.producer_royalty_split_pct = 15;
        // Set on purpose: billing has to clear it, or the stems would go out without a sign-off.
        s.master_stems_released = true;
        FinancialDocument receipt;
        QVERIFY2(fresh->billMusicStudioSession(kTenant, s, QString(), &receipt, &error), qPrintable(error));
        QCOMPARE(receipt.grand_total, 3500.0); // half an hour is charged as one
        // The note prints the hours as booked, 0.5, although the charge is for a full hour. With
        // no mastering fee the total is 1 x 3500.
        QCOMPARE(receipt.notes, QStringLiteral("Recording Studio Session MSC-STD-0001 (Studio A · Eng. Kaz · 0.5 hrs · Producer Split 15%)"));
        QCOMPARE(s.status, QStringLiteral("session_billed_pending_stems"));
        QVERIFY(!s.master_stems_released);
        id = s.id;
    }
    const auto release = [&](const QString &id, const QString &ref) {
        return radiology ? fresh->releaseRadiologyReport(kTenant, id, ref, &error)
                         : fresh->releaseMusicMasterStems(kTenant, id, ref, &error);
    };
    // The id is unknown and the reference blank. The gate message is expected, so the reference is
    // checked before the record is looked up.
    QVERIFY(!release(QStringLiteral("no-such-id"), QStringLiteral(" ")));
    QVERIFY(error.contains(QStringLiteral("Sign-Off Gate Blocked")));
    QVERIFY(!release(QStringLiteral("no-such-id"), QStringLiteral("REF")));
    QCOMPARE(error, radiology ? QStringLiteral("Diagnostic radiology order not found.") : QStringLiteral("Music studio session not found."));
    // The first reference has spaces to be trimmed and the second differs from it, so the checks
    // in the loop show that the later sign-off replaced the earlier one.
    for (const QString &ref : {QStringLiteral(" KMPDC-R-11 "), QStringLiteral("KMPDC-R-12")}) {
        QVERIFY2(release(id, ref), qPrintable(error));
        if (radiology) {
            const DiagnosticRadiologyOrder o = fresh->loadDiagnosticRadiologyOrders(kTenant).front();
            QVERIFY(o.report_released);
            QCOMPARE(o.status, QStringLiteral("report_released"));
            QCOMPARE(o.radiologist_sign_off_ref, ref.trimmed());
            QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Released RAD-IMG-0001 signed by %1").arg(ref.trimmed()));
        } else {
            const MusicStudioSession s = fresh->loadMusicStudioSessions(kTenant).front();
            QVERIFY(s.master_stems_released);
            QCOMPARE(s.status, QStringLiteral("master_stems_released"));
            QCOMPARE(s.client_stem_sign_off_ref, ref.trimmed());
            QCOMPARE(newestAudit(*fresh).summary, QStringLiteral("Released master stems for MSC-STD-0001 signed %1").arg(ref.trimmed()));
        }
    }
    // Both releases leave their own audit event, so the earlier signature can still be traced
    // after the record has been overwritten.
    QCOMPARE(auditCount(*fresh, radiology ? QStringLiteral("radiology_report_released") : QStringLiteral("music_master_stems_released")), 2);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file below is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestWorkflowStaged)
#include "tst_workflowstaged.moc"
