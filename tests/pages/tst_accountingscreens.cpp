// Pictures of the accounting page's tabs and dialogs in the light and the
// dark theme, saved next to the test program (screenshots/) to be looked at;
// each must differ between the two themes where the theme reaches it.
#include "AccountingPageFixture.h"

#include "records/CashModules.h"
#include "records/FinanceModules.h"
#include "records/industry/PartnerEquityDistribution.h"
#include "records/PurchasingModules.h"
#include "records/StockModules.h"
#include "uikit/Theme.h"

#include <QDir>

using namespace solvanta;
using namespace solvanta::test;

// Takes one picture per screen and theme: the data rows name a screen, and one method seeds a
// fresh fixture, opens the accounting page, reaches the named tab or dialog and saves what it
// shows. Tabs are grabbed from the page itself. Dialogs are grabbed by a handler hung on the
// fixture's questions, which runs while the dialog is up and then rejects it. Both ways fill the
// same image, which is checked for being there and for having the brightness of its theme before
// it is written.
class TestAccountingScreens : public QObject {
    Q_OBJECT

private slots:
    // Twenty screen names times two themes give forty rows, tagged like "ledger dark". The name
    // picks the branch in screens() and becomes part of the picture's file name, so a new name
    // needs a branch there too.
    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<bool>("dark");
        for (const char *name : {"expenses", "suppliers", "ledger", "reconciliation", "expense-dialog", "pay-dialog",
                                 "supplier-dialog", "statement", "account-dialog", "journal-dialog", "budgets",
                                 "assets", "petty-cash", "fleet", "returns", "cheques", "deposits", "retainers",
                                 "loans", "equity"}) {
            QTest::addRow("%s light", name) << QString::fromLatin1(name) << false;
            QTest::addRow("%s dark", name) << QString::fromLatin1(name) << true;
        }
    }
    // Runs once per row with its own fixture. The order matters: theme, records, page, dialog
    // handler, then the screen itself, because the pictures are to show a page that was opened
    // with the records already in the vault.
    void screens()
    {
        QFETCH(QString, screen);
        QFETCH(bool, dark);
        // The theme is set before the fixture builds any widget, and again at the start of the
        // next row, so a row that stopped early does not hand its theme on.
        applyTheme(qApp, dark);
        AccountingPageFixture f;
        QVERIFY(f.opened);
        // The supplier with its details filled in and an opening balance; the edit dialog and the
        // statement are both opened on this one. The bills below refer to it by name.
        Vendor bidco;
        bidco.name = QStringLiteral("Bidco Kenya Ltd");
        bidco.contact_person = QStringLiteral("Grace Wanjiku");
        bidco.phone = QStringLiteral("0722 100 200");
        bidco.email = QStringLiteral("orders@bidco.example");
        bidco.tax_id = QStringLiteral("P051234567X");
        bidco.opening_balance = 12000;
        QVERIFY(f.vault()->saveSupplier(bidco));
        Vendor kplc;
        kplc.name = QStringLiteral("Kenya Power (KPLC)");
        kplc.payment_terms = QStringLiteral("Due on Receipt");
        QVERIFY(f.vault()->saveSupplier(kplc));
        // Saves one bill or expense with the total worked out as subtotal plus tax, so the callers
        // can't pass a total that disagrees. QVERIFY leaves a function with a bare return, which
        // is why the lambda returns nothing.
        const auto add = [&](const QString &type, const QString &vendor, const QString &code, const QString &name,
                             double subtotal, double tax, const QString &status, double paid, const QString &from) {
            ExpenseBill b;
            b.record_type = type;
            b.vendor_name = vendor;
            b.expense_account_code = code;
            b.expense_account_name = name;
            b.subtotal = subtotal;
            b.tax_amount = tax;
            b.total_amount = subtotal + tax;
            b.status = status;
            b.amount_paid = paid;
            b.paid_from_account_code = from;
            // The remainder plus one stays within 1 to 9, so one digit after "2026-12-0" is enough
            // for a valid date: 45000 % 9 = 0 gives the 1st, 6500 % 9 = 2 gives the 3rd, 2400 % 9
            // = 6 gives the 7th.
            b.expense_date = QStringLiteral("2026-12-0%1").arg(int(subtotal) % 9 + 1);
            b.notes = QStringLiteral("Invoice %1").arg(int(subtotal));
            QVERIFY(f.vault()->saveExpenseBill(b, false));
        };
        // The four records cover the states the lists have to draw: unpaid (52,200 owed), partly
        // paid (10,000 of 20,880), paid in full (7,540 = 6,500 + 1,040) and a paid expense with no
        // vendor.
        add(QStringLiteral("bill"), bidco.name, QStringLiteral("5000"), QStringLiteral("Cost of Goods Sold (Purchases)"),
            45000, 7200, QStringLiteral("unpaid"), 0, QStringLiteral("1010"));
        add(QStringLiteral("bill"), bidco.name, QStringLiteral("5000"), QStringLiteral("Cost of Goods Sold (Purchases)"),
            18000, 2880, QStringLiteral("partial"), 10000, QStringLiteral("1010"));
        add(QStringLiteral("expense"), kplc.name, QStringLiteral("6100"), QStringLiteral("Utilities, Power & Internet"),
            6500, 1040, QStringLiteral("paid"), 7540, QStringLiteral("1020"));
        add(QStringLiteral("expense"), QString(), QStringLiteral("6300"), QStringLiteral("Transport, Delivery & Fuel"),
            2400, 0, QStringLiteral("paid"), 2400, QStringLiteral("1010"));
        // A balanced entry, 250,000 debit against 250,000 credit, on the account that most of the
        // bills above name as paid from.
        JournalEntry capital;
        capital.memo = QStringLiteral("Owner capital injection");
        JournalLine dr, cr;
        dr.account_code = QStringLiteral("1010");
        dr.account_name = QStringLiteral("Business Bank Account (Checking)");
        dr.debit = 250000;
        cr.account_code = QStringLiteral("3000");
        cr.account_name = QStringLiteral("Owner's Capital & Opening Equity");
        cr.credit = 250000;
        capital.lines = {dr, cr};
        QVERIFY(f.vault()->postJournalEntry(capital, false));
        QVERIFY(f.openPage());

        QImage shot;
        // Stands in for the person at each dialog: enlarges it to its minimum hint where it is
        // smaller, lets the layout settle, takes the picture and rejects, so nothing in the dialog
        // is saved. It must be in place before a dialog is opened below.
        f.questions.dialogs = [&](QDialog *d) {
            // expandedTo takes the larger of each dimension, so a 400 x 300 dialog with a hint of
            // 500 x 200 becomes 500 x 300 and is never shrunk.
            d->resize(d->size().expandedTo(d->minimumSizeHint()));
            QCoreApplication::processEvents();
            shot = d->grab().toImage();
            return int(QDialog::Rejected);
        };
        // The numbers are the tab positions showTab() takes, so they have to follow the order of
        // the tabs on the page. Names missing from this map are dialogs and go through the
        // branches below.
        const QMap<QString, int> tabs = {{QStringLiteral("expenses"), 0}, {QStringLiteral("suppliers"), 1},
                                         {QStringLiteral("ledger"), 2}, {QStringLiteral("reconciliation"), 3}};
        if (tabs.contains(screen)) {
            f.showTab(tabs.value(screen));
            QCoreApplication::processEvents();
            shot = f.page()->grab().toImage();
        } else if (screen == QLatin1String("expense-dialog")) {
            QTest::mouseClick(f.button(QStringLiteral("  Expense")), Qt::LeftButton);
        } else if (screen == QLatin1String("pay-dialog")) {
            // No bill number is set above, so this relies on the vault having numbered a seeded
            // bill this way; the middle part matches the December 2026 dates given to the bills.
            f.clickBill(QStringLiteral("BILL-202612-0001"), AccountingPage::PayBillAction);
        } else if (screen == QLatin1String("supplier-dialog")) {
            // The supplier's row can be clicked once its tab is in front, so the tab comes first
            // here and for the statement.
            f.showTab(1);
            f.clickSupplier(bidco.name, AccountingPage::EditSupplierAction);
        } else if (screen == QLatin1String("statement")) {
            f.showTab(1);
            f.clickSupplier(bidco.name, AccountingPage::StatementAction);
        } else if (screen == QLatin1String("account-dialog")) {
            f.page()->openAccountDialog();
        } else if (screen == QLatin1String("journal-dialog")) {
            f.page()->openJournalEntryDialog();
        } else if (screen == QLatin1String("budgets")) {
            f.page()->openBudgetsVarianceDialog();
        } else if (screen == QLatin1String("assets")) {
            // From here on, the branches add the record their own dialog lists just before opening
            // it. The page is already open by then, so the dialog has to read the vault when it
            // comes up.
            FixedAsset van;
            van.name = QStringLiteral("Isuzu NMR85 Delivery Van");
            van.category = QStringLiteral("Vehicles & Motorcycles");
            van.purchase_cost = 3200000;
            QVERIFY(f.vault()->saveFixedAsset(kTillTenant, van));
            f.page()->openFixedAssetsDialog();
        } else if (screen == QLatin1String("petty-cash")) {
            PettyCashVoucher v;
            v.payee_or_source = QStringLiteral("Rider Messenger");
            v.description = QStringLiteral("Drinking water");
            v.amount = 850;
            QVERIFY(f.vault()->issuePettyCashVoucher(kTillTenant, v));
            f.page()->openPettyCashImprestDialog();
        } else if (screen == QLatin1String("deposits")) {
            BankDepositSlipRecord slip;
            slip.cash_amount = 48500;
            slip.cheque_amount = 12000;
            slip.teller_or_agency_slip_ref = QStringLiteral("KCB-TLR-2291");
            QVERIFY(f.vault()->recordBankDepositSlip(kTillTenant, slip, false));
            f.page()->openBankDepositSlipsDialog();
        } else if (screen == QLatin1String("cheques")) {
            PostDatedCheque c;
            c.party_name = QStringLiteral("Wanjiru Hardware");
            c.bank_name = QStringLiteral("Equity Bank");
            c.cheque_number = QStringLiteral("004192");
            c.maturity_date = QStringLiteral("2026-12-15");
            c.amount = 25000;
            QVERIFY(f.vault()->savePostDatedCheque(kTillTenant, c));
            f.page()->openPostDatedChequesDialog();
        } else if (screen == QLatin1String("retainers")) {
            DeferredRevenueSchedule sla;
            sla.customer_name = QStringLiteral("Kamau & Co Advocates");
            sla.retainer_description = QStringLiteral("Annual Legal Advisory Retainer");
            sla.total_retainer_amount = 120000;
            QVERIFY(f.vault()->createDeferredRevenueSchedule(kTillTenant, sla));
            // The id is taken from the same object that was just saved; nothing in this branch
            // sets one, so the save has to come first.
            QVERIFY(f.vault()->recognizeDeferredRevenue(kTillTenant, sla.id, 0));
            DeferredRevenueSchedule gym;
            gym.customer_name = QStringLiteral("Otieno Fitness Membership");
            gym.total_retainer_amount = 9000;
            // This schedule runs for one month where the one above keeps the type's default term.
            // Both get a single recognition.
            gym.term_months = 1;
            QVERIFY(f.vault()->createDeferredRevenueSchedule(kTillTenant, gym));
            QVERIFY(f.vault()->recognizeDeferredRevenue(kTillTenant, gym.id, 0));
            f.page()->openDeferredRevenueDialog();
        } else if (screen == QLatin1String("loans")) {
            BusinessLoanFacility van;
            van.lender_name = QStringLiteral("KCB Asset Finance");
            van.facility_purpose = QStringLiteral("Delivery Van Chattel Mortgage");
            van.principal_amount = 600000;
            QVERIFY(f.vault()->disburseBusinessLoan(kTillTenant, van));
            QVERIFY(f.vault()->repayBusinessLoanInstallment(kTillTenant, van.id, QStringLiteral("Bank Transfer")));
            BusinessLoanFacility shortTerm;
            shortTerm.lender_name = QStringLiteral("Equity Bank SME");
            shortTerm.principal_amount = 50000;
            // A tenor of one month, against the default tenor of the van loan; both loans have one
            // instalment repaid before the picture.
            shortTerm.tenor_months = 1;
            QVERIFY(f.vault()->disburseBusinessLoan(kTillTenant, shortTerm));
            QVERIFY(f.vault()->repayBusinessLoanInstallment(kTillTenant, shortTerm.id, QStringLiteral("Cash")));
            f.page()->openBusinessLoansDialog();
        } else if (screen == QLatin1String("equity")) {
            PartnerEquityDistribution dividend;
            dividend.partner_name = QStringLiteral("Wanjiru Kamau");
            dividend.ownership_share_percent = 40;
            dividend.gross_pool_or_call_amount = 500000;
            QVERIFY(f.vault()->recordPartnerEquityDistribution(kTillTenant, dividend));
            PartnerEquityDistribution capital;
            capital.partner_name = QStringLiteral("Otieno Holdings Ltd");
            // The dividend above leaves entry_type at its default, so the list shows two kinds of
            // entry, for partners holding 40 and 60 percent.
            capital.entry_type = QStringLiteral("capital_injection");
            capital.ownership_share_percent = 60;
            capital.gross_pool_or_call_amount = 1000000;
            QVERIFY(f.vault()->recordPartnerEquityDistribution(kTillTenant, capital));
            f.page()->openPartnerEquityDividendsDialog();
        } else if (screen == QLatin1String("returns")) {
            // The item must be in stock before the return, which refers to it by id and takes back
            // 2 of the 40.
            InventoryItem oil = stockItem(QStringLiteral("oil"), QStringLiteral("Cooking Oil 20L"), 3200, 40);
            oil.cost_price = 2650;
            QVERIFY(f.vault()->saveInventoryItem(oil, false));
            SupplierPurchaseReturn r;
            r.vendor_name = bidco.name;
            r.item_id = oil.id;
            r.qty_returned = 2;
            r.reason = QStringLiteral("Leaking jerrycans");
            QVERIFY(f.vault()->recordSupplierPurchaseReturn(kTillTenant, r));
            f.page()->openPurchaseReturnsDialog();
        } else {
            // The last branch serves "fleet", but also takes in a name that matched nothing above:
            // a row added to screens_data() without a branch would be saved as a picture of the
            // fleet log.
            FleetVehicleLog l;
            l.plate_number = QStringLiteral("KDM 412T");
            l.vehicle_model = QStringLiteral("Isuzu NMR85");
            l.driver_name = QStringLiteral("Otieno");
            l.odometer_km = 45200;
            l.fuel_litres = 35;
            l.cost_amount = 6300;
            QVERIFY(f.vault()->recordFleetVehicleLog(kTillTenant, l));
            f.page()->openFleetFuelLogsDialog();
        }
        // The image stays null when the click or call opened no dialog, since the handler is then
        // never run.
        QVERIFY2(!shot.isNull(), "nothing was shown");
        // Reads a pixel near the bottom left corner, where background is expected rather than
        // text. White has a grey value of 255, not below 128, and passes as light; a background of
        // (30, 30, 30) gives 30 and passes as dark.
        QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots"));
        // mkpath also succeeds when the folder is there already, so a later run writes over
        // pictures such as accounting-ledger-dark.png.
        QDir().mkpath(folder);
        QVERIFY(shot.save(
            QDir(folder).filePath(QStringLiteral("accounting-%1-%2.png").arg(screen, dark ? "dark" : "light"))));
        f.closePage();
        applyTheme(qApp, false);
    }
};

// QTEST_MAIN makes the application object behind qApp. The moc include after it is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestAccountingScreens)
#include "tst_accountingscreens.moc"
