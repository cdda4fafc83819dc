// The documents page's accounts desks, driven as an accountant would on the
// real widgets offscreen: recurring schedules kept and run, supplier quotes
// compared, awarded and exported, with the documents each issues read back
// from the vault (and the bid matrix PDF through pdftotext).
#include "DeskFixture.h"
#include "ShotFolder.h"
#include "FaultVfs.h"
#include "StandinProcess.h"

#include "../services/PdfText.h"
#include "data/desks/MonthlyRuns.h"
#include "desks/documents/hooks/AccountsHooks.h"
#include "pages/documents/DocumentsPage.h"
#include "services/fiscal/FiscalDeviceManager.h"
#include "records/SalesSideModules.h"
#include "records/industry/FranchiseRoyaltyContract.h"
#include "records/industry/IspFiberSubscriber.h"
#include "records/industry/PropertyLeaseUnit.h"
#include "records/industry/SecurityGuardPostContract.h"
#include "records/industry/StatutoryFiscalQueueEntry.h"
#include "uikit/Theme.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "records/PurchasingModules.h"
#include "records/access/Permissions.h"
#include "records/access/RoleTemplates.h"
#include "uikit/SaveFileChooser.h"

#include <QDialogButtonBox>
#include <QJsonObject>
#include <QDir>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A page that counts how often a desk asked it to refresh.
class CountingPage : public QWidget {
    Q_OBJECT
public:
    // Compared exactly by the tests, so a desk that refreshes its page twice for one action fails
    // as surely as one that forgets to.
    int refreshes = 0;
public slots:
    // Declared as a slot so that it can be called by name through the meta-object on a page known
    // merely as a QWidget.
    void refresh() { ++refreshes; }
};

// Finds a button by its exact text, leading spaces included, and returns the first match or null
// when there is none.
QPushButton *buttonIn(QWidget *root, const QString &text)
{
    for (QPushButton *b : root->findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

// Builds a schedule that bills a single line of `net` plus 16 percent tax: 10000 gives an invoice
// of 11600, 500 one of 580. No customer id is set, as for a client typed in by hand.
RecurringSchedule schedule(const QString &client, const QString &next, const QString &frequency, double net,
                           bool active = true)
{
    RecurringSchedule s;
    s.customer_name = client;
    s.next_run_date = next;
    s.frequency = frequency;
    s.currency = QStringLiteral("KES");
    s.is_active = active;
    DocumentLineItem line;
    line.name = client + QStringLiteral(" retainer");
    line.unit = QStringLiteral("service");
    line.qty = 1;
    line.unit_price = net;
    line.tax_rate = 16;
    s.items = {line};
    return s;
}

// The four monthly runs' families, seeded with one record billing `amount`
// in `currency`.
enum Family { RentRoll, GuardPosts, Franchise, Fibre };

// Gives the name a family's desk is declared under. The test rows are tagged with it too.
const char *deskOf(Family family)
{
    switch (family) {
    case RentRoll: return "property_rent_roll";
    case GuardPosts: return "security_guard_posts";
    case Franchise: return "franchise_royalties";
    case Fibre: return "isp_fiber_subscribers";
    }
    // Reached only by a value outside the enum; it gives the function a result on that path as
    // well.
    return "";
}

// Enrols one record whose monthly bill comes to `amount`, whichever family it is, and returns its
// id. QVERIFY can't be used here because it returns without a value, so a refused enrolment is
// printed as a warning and shows up later in the counts the tests compare.
QString seed(VaultDatabase &vault, Family family, const QString &name, const QString &currency, double amount)
{
    const QString tenant = vault.currentTenantId();
    QString error;
    switch (family) {
    case RentRoll: {
        PropertyLeaseUnit u;
        u.unit_label = name;
        u.lessee_tenant_name = name + QStringLiteral(" Lessee");
        u.monthly_base_rent = amount;
        u.currency = currency;
        if (!vault.enrollPropertyLeaseUnit(tenant, u, &error)) qWarning("%s", qPrintable(error));
        return u.id;
    }
    case GuardPosts: {
        SecurityGuardPostContract p;
        p.client_site_name = name;
        // One guard by day and none at night, so the monthly rate is charged once and the bill
        // equals `amount`.
        p.day_guards_assigned = 1;
        p.night_guards_assigned = 0;
        p.monthly_rate_per_guard = amount;
        p.currency = currency;
        if (!vault.enrollSecurityGuardPostContract(tenant, p, &error)) qWarning("%s", qPrintable(error));
        return p.id;
    }
    case Franchise: {
        FranchiseRoyaltyContract c;
        c.franchisee_branch_name = name;
        // Sales of ten times the amount at a 10 percent royalty bring the bill back to the amount:
        // 12000 becomes sales of 120000 and a royalty of 12000. The levy is set to 0 so that it
        // adds nothing on top.
        c.reported_monthly_gross_sales = amount * 10;
        c.royalty_percent = 10;
        c.marketing_levy_percent = 0;
        c.currency = currency;
        if (!vault.enrollFranchiseRoyaltyContract(tenant, c, &error)) qWarning("%s", qPrintable(error));
        return c.id;
    }
    case Fibre: {
        IspFiberSubscriber s;
        s.subscriber_name = name;
        // The serial is built from the name, so each subscriber seeded under its own name has a
        // router of its own.
        s.ont_router_serial = QStringLiteral("HW-") + name;
        s.monthly_plan_tariff = amount;
        // With no deposit the tariff is the whole of the money involved.
        s.cpe_router_deposit_held = 0;
        s.currency = currency;
        if (!vault.enrollIspFiberSubscriber(tenant, s, QStringLiteral("Cash"), nullptr, &error))
            qWarning("%s", qPrintable(error));
        return s.id;
    }
    }
    return {};
}

// Two shilling accounts and one in Uganda shillings; the fibre family also
// has a suspended subscriber, who is not billed.
void seedMonth(VaultDatabase &vault, Family family)
{
    // The three accounts make three invoices: 12000 and 8000 add up to KES 20,000, while the
    // 300000 in Uganda shillings has to be totalled apart.
    seed(vault, family, QStringLiteral("Kilimani"), QStringLiteral("KES"), 12000);
    seed(vault, family, QStringLiteral("Kampala"), QStringLiteral("UGX"), 300000);
    seed(vault, family, QStringLiteral("Westlands"), QStringLiteral("KES"), 8000);
    if (family == Fibre) {
        // The odd amount of 999 would show at once if the suspended subscriber were billed: the
        // shilling total would read 20,999.
        const QString id = seed(vault, family, QStringLiteral("Owing"), QStringLiteral("KES"), 999);
        // In a helper QVERIFY leaves just the helper. The test is marked as failed but its caller
        // runs on.
        QVERIFY(vault.updateIspFiberSubscribers(vault.currentTenantId(), QString(), id, true));
    }
}

// Every right, but documents only to look at.
PermissionMap viewOnlyDocuments()
{
    // Starting from full access and lowering one right makes sure that a refusal comes from
    // documents.invoices and from no other missing right.
    PermissionMap map = fullAccessPermissionMap();
    setPermissionLevel(map, QStringLiteral("documents.invoices"), 1, false);
    return map;
}

// Counts invoices by the month they were created in. The fixture's clock stands at 2026-03-02, so
// what a test issues falls in March 2026 unless it moves the clock.
int monthInvoices(VaultDatabase &vault)
{
    int n = 0;
    for (const FinancialDocument &d : vault.listDocuments(vault.currentTenantId(), QStringLiteral("invoice")))
        if (d.created_at.startsWith(QLatin1String("2026-03"))) ++n;
    return n;
}

} // namespace

// Each test works on a DeskFixture of its own, which is why record numbers can be written out as
// 0001 and dates as 2026-03-02. The `_data` slots supply the rows for the test of the same name.
class TestDocumentDesks : public QObject {
    Q_OBJECT
private slots:
    // Has to come before the first vault is opened: a SQLite connection keeps the file layer it
    // was opened with, so a vault opened earlier could not be given a write fault.
    void initTestCase() { FaultVfs::install(); }
    void newSchedule_data();
    void newSchedule();
    void removeSchedule();
    void runDueNow();
    void rfqBids_data();
    void rfqBids();
    void rfqAward();
    void rfqPicksByRow();
    void rfqPdfForViewOnly();
    void projectBilling();
    void meterReadings_data();
    void meterReadings();
    void monthlyRuns_data();
    void monthlyRuns();
    void leaseEscalation();
    void fiscalQueue();
    void fiscalQueueThroughTheService();
    void fibreLinks();
    void screens_data();
    void screens();
};

void TestDocumentDesks::newSchedule_data()
{
    // An empty `row` marks an entry that must be refused. Otherwise it lists the leading cells of
    // the table and may stop before the last column.
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("contract");
    QTest::addColumn<QStringList>("toast");
    QTest::addColumn<QStringList>("row");
    // A client picked from the list (empty: typed in) and what the schedule keeps of it.
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("customerId");
    QTest::addColumn<QString>("email");
    // The test types no amount and no date: KES 11,600.00 and the monthly cycle are the form's own
    // defaults, and the date is the fixture's today.
    QTest::addRow("saved") << "Acme Rentals" << "Monthly IT Support Retainer"
                           << QStringList{"Schedule Saved", QString::fromUtf8("Acme Rentals · MONTHLY")}
                           << QStringList{"REC-SCH-0001", "Acme Rentals", "Monthly IT Support Retainer", "MONTHLY",
                                          "2026-03-02", "KES 11,600.00"}
                           << QString() << QString() << QString();
    // The client is left empty here because the name comes from the picked list entry; id and
    // e-mail must follow it into the schedule.
    QTest::addRow("a customer on file")
        << "" << "Shop Unit Rent" << QStringList{"Schedule Saved", QString::fromUtf8("Baraka Hardware · MONTHLY")}
        << QStringList{"REC-SCH-0001", "Baraka Hardware", "Shop Unit Rent"} << "Baraka Hardware" << "cus-1"
        << "accounts@baraka.example";
    // Spaces instead of nothing, so the check has to look at the trimmed text.
    QTest::addRow("blank client")
        << "   " << "Shop Unit Rent"
        << QStringList{"Missing Fields", "Enter both the client name and contract description."} << QStringList{}
        << QString() << QString() << QString();
    QTest::addRow("blank contract")
        << "Acme Rentals" << "  "
        << QStringList{"Missing Fields", "Enter both the client name and contract description."} << QStringList{}
        << QString() << QString() << QString();
}

void TestDocumentDesks::newSchedule()
{
    QFETCH(QString, client);
    QFETCH(QString, contract);
    QFETCH(QStringList, toast);
    QFETCH(QStringList, row);
    QFETCH(QString, picked);
    QFETCH(QString, customerId);
    QFETCH(QString, email);
    DeskFixture f;
    QVERIFY(f.opened);
    Customer known;
    known.id = QStringLiteral("cus-1");
    known.tenant_id = f.vault()->currentTenantId();
    known.name = QStringLiteral("Baraka Hardware");
    known.email = QStringLiteral("accounts@baraka.example");
    // Saved before the desk and its form are opened, so that the client list has the customer to
    // offer.
    QVERIFY(f.vault()->saveCustomer(known, false));
    DeskDialog *desk = f.open(QStringLiteral("recurring_invoices"));
    QVERIFY(desk);
    QStringList clients;
    // Runs inside the click on the primary button, when the desk hands its form to
    // DeskAnswers::runDialog. The locals captured by reference are still alive then. Setting an
    // answer also stops runDialog from accepting a desk's own form unseen.
    f.answers.answer = [&](QDialog *d) {
        auto *combo = d->findChild<QComboBox *>(QStringLiteral("ScheduleClient"));
        for (int i = 0; i < combo->count(); ++i)
            clients << combo->itemText(i);
        if (!picked.isEmpty()) combo->setCurrentIndex(combo->findText(picked));
        // Types nothing when a client was picked, because `client` is empty in that row and the
        // selection stays as it is.
        QTest::keyClicks(combo->lineEdit(), client);
        QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("ScheduleContract")), contract);
        // This form's button reads Save, whereas answerWith looks for OK first, so it is found by
        // its text here.
        QTest::mouseClick(buttonIn(d, QStringLiteral("Save")), Qt::LeftButton);
        return d->result();
    };
    f.clickPrimary();
    // The list offers the customers on file and no sample or blank entry.
    QCOMPARE(clients, QStringList{"Baraka Hardware"});
    QCOMPARE(deskToast(desk), toast);
    QCOMPARE(f.rows(), row.isEmpty() ? 0 : 1);
    // Table and vault are compared with each other, so a refused entry can't be stored while
    // merely missing from view.
    QCOMPARE(int(f.vault()->loadRecurringSchedules(f.vault()->currentTenantId()).size()), f.rows());
    for (int c = 0; c < row.size(); ++c)
        QCOMPARE(f.cell(0, c), row[c]);
    // Nothing was stored for a refused entry, so there is no first schedule to read below.
    if (row.isEmpty()) return;
    const RecurringSchedule stored = f.vault()->loadRecurringSchedules(f.vault()->currentTenantId()).at(0);
    // A typed client keeps an empty id and e-mail even though a customer is on file.
    QCOMPARE(stored.customer_id, customerId);
    QCOMPARE(stored.customer_email, email);
}

// Two schedules that differ in name and amount, so that removing the wrong one is noticed.
void TestDocumentDesks::removeSchedule()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    RecurringSchedule keep = schedule("Keep Ltd", "2026-04-01", "monthly", 1000);
    RecurringSchedule drop = schedule("Drop Ltd", "2026-04-01", "monthly", 2000);
    QVERIFY(f.vault()->saveRecurringSchedule(tenant, keep));
    QVERIFY(f.vault()->saveRecurringSchedule(tenant, drop));
    QVERIFY(f.open(QStringLiteral("recurring_invoices")));
    QCOMPARE(f.rows(), 2);
    QCOMPARE(f.cell(0, 1), QString("Drop Ltd")); // newest first
    // The fixture's answers are at their defaults, which decline a yes-or-no question, so the
    // removal has to go through without asking one.
    QVERIFY(f.clickRowButton(0, 0));
    // Reads the vault itself, which shows that the clicked row led to the right record and that
    // the removal went further than the table.
    const auto left = f.vault()->loadRecurringSchedules(tenant);
    QCOMPARE(int(left.size()), 1);
    QCOMPARE(left.front().customer_name, QString("Keep Ltd"));
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 1), QString("Keep Ltd"));
}

void TestDocumentDesks::runDueNow()
{
    DeskFixture f; // today is 2026-03-02
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    // The 31st is chosen for its month end: one month on there is no such day in February, so the
    // next date must be the 28th.
    RecurringSchedule due = schedule("Due Monthly", "2026-01-31", "monthly", 10000);
    // Due today counts as due. The next one, a day later, does not, and the paused one stays out
    // although its date has passed.
    RecurringSchedule weekly = schedule("Due Weekly", "2026-03-02", "weekly", 500);
    RecurringSchedule later = schedule("Not Yet", "2026-03-03", "monthly", 700);
    RecurringSchedule paused = schedule("Paused", "2026-02-01", "monthly", 900, false);
    // Pointers let the save work on the named variables; a braced list of the schedules themselves
    // would hold const copies.
    for (RecurringSchedule *s : {&due, &weekly, &later, &paused})
        QVERIFY(f.vault()->saveRecurringSchedule(tenant, *s));

    CountingPage page;
    // Built by hand instead of through f.open, because that gives the desk a plain owner which
    // can't count refreshes. The page is declared first so that the desk is destroyed before its
    // owner; the other tests that build a desk this way keep the same order.
    DeskDialog desk(&page, f.vault(), *declaredDesk(QStringLiteral("recurring_invoices")), &f.answers);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    QPushButton *run = desk.headerButton(QStringLiteral("run"));
    QVERIFY(run);
    QCOMPARE(run->text(), QString("  Run Due Schedules Now"));
    QTest::mouseClick(run, Qt::LeftButton);
    // The invoices are told on the documents page, where they are listed; not over the desk.
    QVERIFY(deskToast(&desk).isEmpty());
    const QStringList toast = deskToast(&page);
    QCOMPARE(toast.value(0), QString("2 Recurring Invoice(s) Generated"));
    // Cuts the numbers out of a message of the form "A, B posted & next billing dates advanced."
    const QStringList numbers = toast.value(1).section(QStringLiteral(" posted"), 0, 0).split(QStringLiteral(", "));
    QCOMPARE(numbers.size(), 2);
    QVERIFY(toast.value(1).endsWith(" posted & next billing dates advanced."));
    double billed = 0;
    for (const QString &number : numbers) {
        FinancialDocument invoice;
        QVERIFY2(f.vault()->findDocumentByNumber(tenant, number, &invoice), qPrintable(number));
        QCOMPARE(invoice.doc_type, QString("invoice"));
        billed += invoice.grand_total;
    }
    // The invoices are added up so that their order doesn't matter: 10000 and 500 with 16 percent
    // tax make 11600 and 580.
    QCOMPARE(billed, 11600.0 + 580.0);
    // One refresh for the whole run, not one for each invoice.
    QCOMPARE(page.refreshes, 1);
    // The table shows where each schedule stands now: one cycle on, the others as they were.
    QStringList next;
    for (int r = 0; r < desk.model()->rowCount(); ++r)
        next << desk.model()->index(r, 1).data().toString() + "=" + desk.model()->index(r, 4).data().toString();
    // Rows come newest first, the reverse of the order they were saved in. Seven days on from 2
    // March is the 9th, and one month on from 31 January is 28 February.
    QCOMPARE(next, (QStringList{"Paused=2026-02-01 (PAUSED)", "Not Yet=2026-03-03",
                                "Due Weekly=2026-03-09", "Due Monthly=2026-02-28"}));

    // The monthly one is still behind (28 February): one period per press.
    QTest::mouseClick(run, Qt::LeftButton);
    // The weekly schedule now stands at 9 March, so the monthly one is alone in being due. This
    // press moves it past today and leaves nothing for the third.
    QCOMPARE(deskToast(&page).value(0), QString("1 Recurring Invoice(s) Generated"));
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(deskToast(&desk),
             (QStringList{"All Caught Up", "No recurring schedules are due on or before today."}));

    // A view-only operator sees the schedules but runs nothing.
    QVERIFY(f.becomeRole(QStringLiteral("viewer"), viewOnlyDocuments()));
    // By June the active schedules are due again, so a run that does nothing can't be explained by
    // there being nothing to do.
    f.vault()->setFixedNow(QDateTime(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC));
    // f.open applies the operator's rights by itself, but this desk was built by hand and has to
    // be told.
    desk.makeViewOnly();
    QVERIFY(!run->isEnabled());
    // Calls the action past the disabled button, because the refusal must not depend on the button
    // alone.
    desk.runHeaderAction(0);
    QCOMPARE(deskToast(&desk).value(0), QString("View-only access"));
    // The last entry is the first one saved, the monthly schedule. Its two runs from above are
    // still the whole count.
    QCOMPARE(f.vault()->loadRecurringSchedules(tenant).back().generated_count, 2);
}

// An empty `best` marks a matrix that must be refused. Delivery days and the quantity of 50 aren't
// typed by the test but come from the form.
void TestDocumentDesks::rfqBids_data()
{
    QTest::addColumn<QStringList>("vendors");
    QTest::addColumn<QList<double>>("costs");
    QTest::addColumn<QString>("quotes");
    QTest::addColumn<QString>("best");
    // The total is the unit cost times 50 pieces: 745 × 50 = 37,250. The quickest delivery,
    // Supplier C with one day, doesn't decide it.
    QTest::addRow("lowest wins") << QStringList{"Supplier A", "Supplier B", "Supplier C"}
                                 << QList<double>{780, 745, 760}
                                 << QString::fromUtf8("Supplier A: KES 780.00 (2d) · Supplier B: KES 745.00 (3d) · "
                                                      "Supplier C: KES 760.00 (1d)")
                                 << "Supplier B\nKES 37,250.00 total";
    // Both of the first two bids come to 38,000, so a comparison that let an equal bid replace the
    // earlier one would name Supplier B.
    QTest::addRow("tie goes to the earlier row") << QStringList{"Supplier A", "Supplier B", "Supplier C"}
                                                 << QList<double>{760, 760, 900}
                                                 << QString::fromUtf8("Supplier A: KES 760.00 (2d) · Supplier B: KES "
                                                                      "760.00 (3d) · Supplier C: KES 900.00 (1d)")
                                                 << "Supplier A\nKES 38,000.00 total";
    // A bid needs a supplier and a cost above 0. Each of the first two rows lacks one of them,
    // leaving 1234.50 × 50 = 61,725.
    QTest::addRow("zero cost and blank vendor left out")
        << QStringList{"", "Supplier B", "Supplier C"} << QList<double>{100, 0, 1234.5}
        << "Supplier C: KES 1,234.50 (1d)" << "Supplier C\nKES 61,725.00 total";
    QTest::addRow("no valid bid: nothing logged")
        << QStringList{"  ", "Supplier B", "Supplier C"} << QList<double>{500, 0, 0} << QString() << QString();
}

void TestDocumentDesks::rfqBids()
{
    QFETCH(QStringList, vendors);
    QFETCH(QList<double>, costs);
    QFETCH(QString, quotes);
    QFETCH(QString, best);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("supplier_rfq_matrix")));
    // Set as free text: the vault of this test has no products to pick from.
    f.input<QComboBox>(QStringLiteral("item"))->setEditText(QStringLiteral("Portland Cement 50kg Bag"));
    for (int k = 0; k < 3; ++k) {
        auto *vendor = f.input<QComboBox>(QStringLiteral("vendor%1").arg(k + 1));
        vendor->setEditText(vendors[k]);
        // Two decimals, as the default of none would lose the half shilling of 1234.50.
        typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("cost%1").arg(k + 1)), costs[k], 2);
    }
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    const auto stored = f.vault()->loadSupplierRfqs(f.vault()->currentTenantId());
    // After a refusal both the vault and the table have to be empty, not just the message shown.
    if (best.isEmpty()) {
        QCOMPARE(toast, (QStringList{"Add Supplier Bids", "Enter at least one supplier unit quote."}));
        QVERIFY(stored.empty());
        QCOMPARE(f.rows(), 0);
        return;
    }
    QCOMPARE(toast, (QStringList{QString::fromUtf8("RFQ Matrix Created — RFQ-0001"), "Portland Cement 50kg Bag"}));
    QCOMPARE(int(stored.size()), 1);
    QCOMPARE(f.cell(0, 1), QString("Portland Cement 50kg Bag\n50.0 pcs"));
    QCOMPARE(f.cell(0, 2), quotes);
    QCOMPARE(f.cell(0, 3), best);
    QCOMPARE(f.cell(0, 4), QString("OPEN FOR AWARD"));
}

void TestDocumentDesks::rfqAward()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    // Suppliers on file: each bid row starts at its own supplier.
    for (const char *name : {"Unga Mills", "Pembe & Sons", "Jogoo Ltd"}) {
        Vendor v;
        // The first four letters of the names differ, which keeps the ids apart: ven-Unga,
        // ven-Pemb, ven-Jogo.
        v.id = QStringLiteral("ven-") + QString::fromLatin1(name).left(4);
        v.tenant_id = tenant;
        v.name = QString::fromLatin1(name);
        QVERIFY(f.vault()->saveVendor(v, false));
    }
    CountingPage page;
    DeskDialog desk(&page, f.vault(), *declaredDesk(QStringLiteral("supplier_rfq_matrix")), &f.answers);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    QStringList picked;
    for (const char *name : {"vendor1", "vendor2", "vendor3"})
        picked << qobject_cast<QComboBox *>(desk.input(QString::fromLatin1(name)))->currentText();
    QStringList onFile;
    for (const Vendor &v : f.vault()->listVendors(tenant))
        onFile << v.name;
    // The rows follow the vault's own order of suppliers, so the test compares with that list and
    // not with the order of saving.
    QCOMPARE(picked, onFile);
    qobject_cast<QComboBox *>(desk.input(QStringLiteral("item")))->setEditText(QStringLiteral("Portland Cement 50kg Bag"));
    for (int k = 0; k < 3; ++k)
        typeNumber(qobject_cast<QDoubleSpinBox *>(desk.input(QStringLiteral("cost%1").arg(k + 1))),
                   QList<double>{780, 745, 760}[k], 2);
    QTest::mouseClick(desk.primaryButton(), Qt::LeftButton);
    // Taken after the matrix is logged, so that the comparison below sees the refresh of the award
    // alone.
    const int refreshed = page.refreshes;

    // The fixture's clickRowButton works on the fixture's own dialog, which isn't open here, so
    // the painted button is located and clicked by hand. Action 0 is the award and action 1 the
    // PDF.
    const QModelIndex actions = desk.model()->index(0, desk.model()->actionColumn());
    desk.table()->scrollTo(actions);
    const QRect award = desk.actionDelegate()->buttonRect(desk.table()->visualRect(actions), actions, 0);
    QVERIFY(!award.isEmpty());
    QTest::mouseClick(desk.table()->viewport(), Qt::LeftButton, {}, award.center());
    const QStringList toast = deskToast(&desk);
    QVERIFY2(toast.value(0).startsWith(QString::fromUtf8("Winning Bid Converted — LPO-")), qPrintable(toast.join('|')));
    QCOMPARE(toast.value(1), onFile[1] + QString::fromUtf8(" · KES 37,250.00")); // the second row's 745
    QCOMPARE(page.refreshes, refreshed + 1); // the order is in the archive at once
    FinancialDocument lpo;
    // The order's number is whatever follows the dash in the toast's title.
    const QString number = toast.value(0).section(QString::fromUtf8("— "), 1);
    QVERIFY(f.vault()->findDocumentByNumber(tenant, number, &lpo));
    QCOMPARE(lpo.doc_type, QString("purchase_order"));
    // 50 pieces at 745, with no tax added.
    QCOMPARE(lpo.grand_total, 37250.0);
    QCOMPARE(lpo.tax_total, 0.0);
    QCOMPARE(lpo.notes, QString("Awarded from RFQ-0001 (3 day lead time)"));
    const SupplierRfq stored = f.vault()->loadSupplierRfqs(tenant).front();
    // The bid holds the supplier's id from the list and not just the name shown in the row.
    QCOMPARE(stored.bids[1].vendor_id, f.vault()->listVendors(tenant)[1].id);
    QCOMPARE(desk.model()->index(0, 4).data().toString(), QString::fromUtf8("AWARDED · ") + number);
    // Awarded: only the PDF is offered now.
    QCOMPARE(desk.model()->index(0, desk.model()->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt(), 2u);
    // The mask of 2 checked above has one bit per action, so bit 1, the PDF, is what remains.
    // Running the award directly must be refused as well, or one matrix could end in two orders.
    QCOMPARE(desk.runRowAction(0, 0).ok, false);
    QCOMPARE(int(f.vault()->listDocuments(tenant, QStringLiteral("purchase_order")).size()), 1);
}

// The item is a product picked from the catalogue and each bid's supplier
// the entry its row picked: two suppliers of one name stay apart.
void TestDocumentDesks::rfqPicksByRow()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    InventoryItem cement;
    cement.id = QStringLiteral("p-cem");
    cement.tenant_id = tenant;
    cement.name = QStringLiteral("Bamburi Cement 50kg");
    // The unit is one the desk doesn't propose for typed items, so finding it in the stored matrix
    // shows that it came from the product.
    cement.unit = QStringLiteral("bag");
    cement.unit_price = 800;
    cement.stock_qty = 10;
    QVERIFY(f.vault()->saveInventoryItem(cement, false));
    // One name under two ids: a lookup by name could not tell these suppliers apart.
    for (const char *id : {"ven-a", "ven-b"}) {
        Vendor v;
        v.id = QString::fromLatin1(id);
        v.tenant_id = tenant;
        v.name = QStringLiteral("Mombasa Hardware");
        QVERIFY(f.vault()->saveVendor(v, false));
    }
    QVERIFY(f.open(QStringLiteral("supplier_rfq_matrix")));
    auto *item = f.input<QComboBox>(QStringLiteral("item"));
    QCOMPARE(item->currentText(), cement.name);
    // The list entry carries the product's id as its data, which is what ties the matrix to the
    // catalogue.
    QCOMPARE(item->currentData().toString(), cement.id);
    auto *second = f.input<QComboBox>(QStringLiteral("vendor2"));
    QCOMPARE(second->currentData().toString(), f.vault()->listVendors(tenant)[1].id);
    // Past the suppliers on file the row is blank, its example only shown
    // greyed: nothing is saved for it unless typed.
    auto *third = f.input<QComboBox>(QStringLiteral("vendor3"));
    QCOMPARE(third->currentIndex(), -1);
    QCOMPARE(third->currentText(), QString());
    QCOMPARE(third->lineEdit()->placeholderText(), QString::fromUtf8("Supplier C — Direct Factory"));
    third->setEditText(QStringLiteral("Roadside Timber"));
    for (int k = 0; k < 3; ++k)
        typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("cost%1").arg(k + 1)), QList<double>{780, 745, 760}[k], 2);
    f.clickPrimary();
    QCOMPARE(deskToast(f.dialog()).value(0), QString::fromUtf8("RFQ Matrix Created — RFQ-0001"));
    const SupplierRfq stored = f.vault()->loadSupplierRfqs(tenant).front();
    QCOMPARE(stored.item_id, cement.id);
    QCOMPARE(stored.item_name, cement.name);
    QCOMPARE(stored.unit, QStringLiteral("bag"));
    QCOMPARE(stored.bids.size(), 3);
    // Compared by id and by row, because the names of the first two bids are equal and would hide
    // a mix-up.
    QCOMPARE(stored.bids[0].vendor_id, f.vault()->listVendors(tenant)[0].id);
    QCOMPARE(stored.bids[1].vendor_id, f.vault()->listVendors(tenant)[1].id);
    QCOMPARE(stored.bids[1].vendor_name, QStringLiteral("Mombasa Hardware"));
    // A supplier typed that is on no list has no id.
    QCOMPARE(stored.bids[2].vendor_id, QString());
    QCOMPARE(stored.bids[2].vendor_name, QStringLiteral("Roadside Timber"));
}

void TestDocumentDesks::rfqPdfForViewOnly()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    SupplierRfq rfq;
    // Angle brackets, ampersands and quotes all mean something in markup, so these names show
    // whether texts are escaped before they are laid out.
    rfq.item_name = QStringLiteral("Roofing Sheets <Gauge 30>");
    rfq.unit = QStringLiteral("sheets");
    rfq.requested_qty = 120;
    SupplierRfqBid first;
    first.vendor_name = QStringLiteral("A&B <Ltd>");
    first.quoted_unit_cost = 845;
    first.delivery_days = 4;
    SupplierRfqBid second;
    second.vendor_name = QStringLiteral("Mabati \"Best\"");
    second.quoted_unit_cost = 910;
    rfq.bids = {first, second};
    // Stored directly and before the role changes, since the viewer's desk takes no entries.
    QVERIFY(f.vault()->saveSupplierRfq(tenant, rfq));
    // Comes before f.open, which asks for the operator's rights once, when it shows the desk.
    QVERIFY(f.becomeRole(QStringLiteral("viewer"), viewOnlyDocuments()));
    DeskDialog *desk = f.open(QStringLiteral("supplier_rfq_matrix"));
    QVERIFY(desk);
    QVERIFY(!desk->isWritable());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("matrix.pdf"));
    QString proposed;
    // Answers the save dialog with a path in the temporary folder and notes the file name the desk
    // proposed.
    setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
        proposed = name;
        return path;
    });
    QVERIFY(f.clickRowButton(0, 1)); // " PDF": the award is not offered to this operator's clicks
    // Taken back right after the click because the function refers to locals of this test.
    setSaveFileChooserForTests(nullptr);
    QCOMPARE(proposed, QString("RFQ-0001_BidMatrix.pdf"));
    QCOMPARE(deskToast(desk), (QStringList{"PDF Saved", path}));
    // Line breaks and runs of spaces are folded, so that a phrase is found however the page wraps
    // it.
    const QString text = pdfText(path).simplified();
    QVERIFY2(text.contains("A&B <Ltd>") && text.contains("Mabati \"Best\""), qPrintable(text));
    QVERIFY2(text.contains("Roofing Sheets <Gauge 30>") && text.contains("120.0 sheets"), qPrintable(text));
    // 120 sheets at 845 come to 101,400; the second bid at 910 is dearer.
    QVERIFY2(text.contains("KES 101,400.00") && text.contains("RECOMMENDED LOWEST BID"), qPrintable(text));
    // Entities in the printed text would mean that a name had been escaped twice.
    QVERIFY2(!text.contains("&amp;") && !text.contains("&lt;"), qPrintable(text));
    // The award stays refused for this operator.
    QVERIFY(!f.clickRowButton(0, 0) || f.vault()->loadSupplierRfqs(tenant).front().status == QLatin1String("open"));
    // The same award again without the button: the action itself has to refuse a view-only
    // operator.
    desk->runRowAction(0, 0);
    QCOMPARE(f.vault()->loadSupplierRfqs(tenant).front().status, QString("open"));
}

void TestDocumentDesks::projectBilling()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    CountingPage page;
    DeskDialog desk(&page, f.vault(), *declaredDesk(QStringLiteral("project_contracts")), &f.answers);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    QTest::keyClicks(qobject_cast<QComboBox *>(desk.input(QStringLiteral("client")))->lineEdit(),
                     "Savannah Commercial Towers Ltd");
    QTest::keyClicks(qobject_cast<QLineEdit *>(desk.input(QStringLiteral("title"))), "Rooftop Solar 50kWp");
    typeNumber(qobject_cast<QDoubleSpinBox *>(desk.input(QStringLiteral("sum"))), 1200000, 2);
    typeNumber(qobject_cast<QDoubleSpinBox *>(desk.input(QStringLiteral("cost"))), 780000, 2);
    QTest::mouseClick(desk.primaryButton(), Qt::LeftButton);
    QCOMPARE(deskToast(&desk), (QStringList{QString::fromUtf8("Project Contract Created — PRJ-0001"), "Rooftop Solar 50kWp"}));
    QCOMPARE(desk.model()->index(0, 1).data().toString(), QString("Savannah Commercial Towers Ltd\nRooftop Solar 50kWp"));

    // The baseline for the two certificates, without the refresh that creating the contract may
    // have caused.
    const int refreshed = page.refreshes;
    // First certificate at the proposed 40 %, the second asked beyond what is left: held to the remaining value.
    QStringList asked;
    // At 0 the proposed valuation is left as it stands; above 0 it is typed over the proposal.
    double typed = 0;
    // The milestone is asked first, its valuation after it, each in a dialog of its own.
    f.answers.titles.clear();
    f.answers.prompts.clear();
    // Runs once for each dialog. The milestone dialog has no `gross` box, so it is passed by and
    // merely confirmed; the valuation dialog notes what was proposed and the most it accepts.
    f.answers.answer = answerWith([&](QDialog *d) {
        auto *gross = d->findChild<QDoubleSpinBox *>(QStringLiteral("gross"));
        if (!gross) return;
        asked << QString::number(gross->value(), 'f', 2) + "/" + QString::number(gross->maximum(), 'f', 2);
        if (typed > 0) gross->setValue(typed);
    });
    QVERIFY(desk.runRowAction(0, 0).ok);
    QCOMPARE(f.answers.titles, (QStringList{"IPC Progress Valuation", "Gross Milestone Valuation"}));
    QCOMPARE(f.answers.prompts, (QStringList{"Milestone Title (e.g. IPC #1 Mobilization / IPC #2 50% Delivery):",
                                             "Gross valuation for PRJ-0001 (Remaining KES 1,200,000.00; 10.0% "
                                             "retention withheld automatically):"}));
    // 40 percent of 1,200,000 is 480,000, and withholding 10 percent of that leaves 432,000 to
    // pay.
    QCOMPARE(deskToast(&desk).value(1), QString("Net Payable: KES 432,000.00"));
    // A blank milestone ends the action there: nothing asked after it, nothing billed, nothing said.
    dropDeskToasts(&desk);
    f.answers.titles.clear();
    // Kept so that the blank attempt can use an answer of its own and the second certificate the
    // earlier one.
    const auto billing = f.answers.answer;
    f.answers.answer = answerWith([](QDialog *d) { fillForm(d, {QStringLiteral("milestone=   ")}); });
    const DeskReply blank = desk.runRowAction(0, 0);
    // Giving up is told apart from failing: the reply isn't ok but is marked as cancelled, and no
    // toast appears.
    QVERIFY(!blank.ok);
    QVERIFY(blank.cancelled);
    QCOMPARE(f.answers.titles, QStringList{"IPC Progress Valuation"});
    QVERIFY(deskToast(&desk).isEmpty());
    QCOMPARE(f.vault()->loadProjectContracts(tenant).front().gross_billed_to_date, 480000.0);
    f.answers.answer = billing;
    // Beyond the 720,000 still open. The box stops at its maximum, so 720,000 is billed and
    // 648,000 is payable after retention.
    typed = 900000;
    QVERIFY(desk.runRowAction(0, 0).ok);
    QCOMPARE(deskToast(&desk).value(1), QString("Net Payable: KES 648,000.00"));
    // The second proposal is again 40 percent of the contract sum, not of the remainder, which
    // would have been 288,000.
    QCOMPARE(asked, (QStringList{"480000.00/1200000.00", "480000.00/720000.00"}));
    QCOMPARE(page.refreshes, refreshed + 2); // each certificate is in the archive at once
    ProjectContract c = f.vault()->loadProjectContracts(tenant).front();
    QCOMPARE(c.gross_billed_to_date, 1200000.0);
    // 48,000 from the first certificate and 72,000 from the second.
    QCOMPARE(c.retention_held_to_date, 120000.0);
    QCOMPARE(desk.model()->index(0, 3).data().toString(), QString("Gross KES 1,200,000\nRet Held KES 120,000"));
    // Fully billed: only the release is left, and it runs once.
    QCOMPARE(desk.model()->index(0, desk.model()->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt(), 2u);
    // The mask of 2 above leaves action 1, the release of the retention.
    QVERIFY(desk.runRowAction(0, 1).ok);
    const QStringList released = deskToast(&desk);
    QVERIFY2(released.value(0).startsWith(QString::fromUtf8("Retention Released — INV-")), qPrintable(released.join('|')));
    QCOMPARE(released.value(1), QString("KES 120,000.00"));
    c = f.vault()->loadProjectContracts(tenant).front();
    QVERIFY(c.retention_released);
    QCOMPARE(c.status, QString("completed"));
    // Once the retention is out no action is offered any more.
    QCOMPARE(desk.model()->index(0, desk.model()->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt(), 0u);
    QCOMPARE(desk.model()->index(0, 3).data().toString(), QString("Gross KES 1,200,000\nRet Held KES 0"));
    QString error;
    // Asked of the vault directly, as the desk has no button left for it. The vault has to refuse
    // a second release by itself.
    QVERIFY(!f.vault()->releaseProjectContractRetention(tenant, c.id, nullptr, &error));
    QCOMPARE(error, QString("No unreleased retention balance available on this contract."));
    // Two certificates and the release; neither the cancelled attempt nor the refused release
    // added one.
    QCOMPARE(int(f.vault()->listDocuments(tenant, QStringLiteral("invoice")).size()), 3);
}

// Every row follows a first reading of 1200 → 1480 on the electricity meter of Stall A-12, so the
// rows differ in what is carried over from it.
void TestDocumentDesks::meterReadings_data()
{
    QTest::addColumn<QString>("stall");
    QTest::addColumn<QString>("meter");
    QTest::addColumn<double>("previous");
    QTest::addColumn<double>("current");
    QTest::addColumn<QString>("units"); // the stored row's readings; empty: refused
    QTest::addColumn<QString>("total");
    // A previous reading of 0 is replaced by the stored 1480, since the stall matches apart from
    // case and a trailing space. 120 units × 28.50 + 1,500 = 4,920.
    QTest::addRow("carried from the same stall, any case") << "stall a-12 " << "Electricity Sub-Meter (kWh)" << 0.0
                                                         << 1600.0 << QString::fromUtf8("1480.0 → 1600.0 (120.0 u)")
                                                         << QString::fromUtf8("KES 4,920.00");
    // Same stall but another meter, so 0 stays: 50 × 28.50 + 1,500 = 2,925.
    QTest::addRow("never from another meter") << "Stall A-12" << QString::fromUtf8("Water Sub-Meter (m³)") << 0.0 << 50.0
                                              << QString::fromUtf8("0.0 → 50.0 (50.0 u)") << "KES 2,925.00";
    // 900 is below the stored 1480, so the old reading isn't carried over: 900 × 28.50 + 1,500 =
    // 27,150.
    QTest::addRow("a reset meter starts at 0") << "Stall A-12" << "Electricity Sub-Meter (kWh)" << 0.0 << 900.0
                                               << QString::fromUtf8("0.0 → 900.0 (900.0 u)") << "KES 27,150.00";
    // A previous reading that was typed in is kept, and 1900 is below it.
    QTest::addRow("current below previous refused") << "Stall A-12" << "Electricity Sub-Meter (kWh)" << 2000.0
                                                    << 1900.0 << QString() << QString();
}

void TestDocumentDesks::meterReadings()
{
    QFETCH(QString, stall);
    QFETCH(QString, meter);
    QFETCH(double, previous);
    QFETCH(double, current);
    QFETCH(QString, units);
    QFETCH(QString, total);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(f.open(QStringLiteral("utility_sub_meters")));
    // The month before, read off the default form: 1200 → 1480 at 28.50 and 1,500 standing.
    f.type(QStringLiteral("stall"), QStringLiteral("Stall A-12"));
    f.clickPrimary();
    // 280 units × 28.50 = 7,980, and the standing charge of 1,500 makes it 9,480.
    QCOMPARE(deskToast(f.dialog()).value(1), QString::fromUtf8("Stall A-12 · KES 9,480.00"));
    // The form rolls forward: the reading just billed is the previous one,
    // the next suggested 100 units on; the stall stays for its next meter.
    QCOMPARE(f.input<QDoubleSpinBox>(QStringLiteral("previous"))->value(), 1480.0);
    QCOMPARE(f.input<QDoubleSpinBox>(QStringLiteral("current"))->value(), 1580.0);
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("stall"))->text(), QStringLiteral("Stall A-12"));
    // The previous reading is typed even when it is 0, which overwrites the 1480 the form rolled
    // forward. A carried reading must therefore come from the stored records and not from the
    // form.
    fillForm(f.dialog(), {"stall=" + stall, "meter=" + meter, "previous=" + QString::number(previous),
                          "current=" + QString::number(current)});
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    if (units.isEmpty()) {
        QCOMPARE(toast, (QStringList{"Meter Billing Blocked",
                                     "Enter sub-tenant/stall name and ensure current meter reading is >= previous reading."}));
        // The reading of the month before is still there and the refused one wasn't stored.
        QCOMPARE(int(f.vault()->loadUtilitySubMeters(tenant).size()), 1);
        return;
    }
    // The toast names the invoice issued.
    QVERIFY2(toast.value(0).startsWith(QString::fromUtf8("Metered Invoice Issued — INV-")), qPrintable(toast.value(0)));
    // The name is trimmed but keeps the case it was typed in.
    QCOMPARE(toast.value(1), stall.trimmed() + QString::fromUtf8(" · ") + total);
    QCOMPARE(f.rows(), 2);
    QCOMPARE(f.cell(0, 2), units);
    QVERIFY2(f.cell(0, 4).startsWith(total + QString::fromUtf8(" · INV-")), qPrintable(f.cell(0, 4)));
    FinancialDocument invoice;
    QVERIFY(f.vault()->findDocumentByNumber(tenant, toast.value(0).section(QString::fromUtf8("— "), 1), &invoice));
    QVERIFY2(f.cell(0, 4).endsWith(invoice.doc_number), qPrintable(f.cell(0, 4)));
    // The invoice must carry the very sum the desk showed, written with the same thousands
    // separators and two decimals.
    QCOMPARE(QString("KES ") + QLocale(QLocale::English).toString(invoice.grand_total, 'f', 2), total);
}

void TestDocumentDesks::monthlyRuns_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("fault");
    // The titles are the wording each desk uses in its toasts.
    const std::pair<Family, const char *> runs[] = {{RentRoll, "Rent Roll"},
                                                    {GuardPosts, "Security Posts"},
                                                    {Franchise, "Franchise Royalties"},
                                                    {Fibre, "FTTH Links"}};
    for (const auto &[family, title] : runs) {
        // Every family runs twice, once undisturbed and once with a write that fails.
        QTest::addRow("%s", deskOf(family)) << int(family) << QString::fromLatin1(title) << false;
        QTest::addRow("%s, disk fault at the end", deskOf(family)) << int(family) << QString::fromLatin1(title) << true;
    }
}

// Each monthly desk's run: once a month, a total per currency, what is not
// billable left out, and a disk fault at the run's last write leaving no
// invoice of it behind.
void TestDocumentDesks::monthlyRuns()
{
    QFETCH(int, family);
    QFETCH(QString, title);
    QFETCH(bool, fault);
    // The same number is turned into a Family here and into a MonthlyRun below, so both enums have
    // to list the four runs in the same order.
    const Family kind = Family(family);
    FaultVfs &vfs = FaultVfs::install();
    int writes = 0;
    if (fault) {
        // The same run on a twin vault tells how many disk writes it takes.
        DeskFixture twin;
        QVERIFY(twin.opened);
        seedMonth(*twin.vault(), kind);
        // Counting starts after the seeding, so the figure covers the writes of the billing run
        // and nothing before it.
        vfs.count();
        const MonthlyRunOutcome outcome =
            runMonthlyBilling(*twin.vault(), twin.vault()->currentTenantId(), MonthlyRun(family), "2026-03");
        writes = vfs.calls(FaultVfs::Write);
        vfs.disarm();
        QCOMPARE(outcome.invoices, 3);
        QVERIFY(writes > 0);
    }
    DeskFixture f;
    QVERIFY(f.opened);
    seedMonth(*f.vault(), kind);
    // Taken as a baseline, so that documents issued while seeding can't disturb the comparison.
    const int before = monthInvoices(*f.vault());
    CountingPage page;
    DeskDialog desk(&page, f.vault(), *declaredDesk(QString::fromLatin1(deskOf(kind))), &f.answers);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    QPushButton *bill = desk.headerButton(QStringLiteral("bill"));
    QVERIFY(bill);
    const QString heading = title + QStringLiteral(" Billed (2026-03)");
    if (fault) {
        // Fails the last write of the run. If the twin needed 40 writes, the 40th fails here, when
        // the work is all but done; a run that kept its invoices one at a time would leave some
        // behind.
        vfs.arm(FaultVfs::Write, writes, SQLITE_IOERR_WRITE);
        QTest::mouseClick(bill, Qt::LeftButton);
        // Noted before disarming and checked after it, so a failed check doesn't leave the fault
        // armed for the next test. Without this check a fault that never struck would go
        // unnoticed.
        const bool fired = vfs.fired();
        vfs.disarm();
        QVERIFY(fired);
        QCOMPARE(deskToast(&desk).value(0), title + QStringLiteral(" Not Billed (2026-03)"));
        QCOMPARE(monthInvoices(*f.vault()), before);
        QCOMPARE(page.refreshes, 0);
    }
    // After a fault this is the second press, and it must bill the whole month: the failed run may
    // not count as having billed it.
    QTest::mouseClick(bill, Qt::LeftButton);
    QCOMPARE(deskToast(&desk),
             (QStringList{heading, QStringLiteral("Generated 3 invoice(s) totaling KES 20,000.00 + UGX 300,000")}));
    QCOMPARE(monthInvoices(*f.vault()), before + 3);
    QCOMPARE(page.refreshes, 1);
    // Twice in a month: nothing more is issued.
    QTest::mouseClick(bill, Qt::LeftButton);
    // A repeated run isn't an error: it has the same heading, with a count of 0 and an empty total
    // in shillings.
    QCOMPARE(deskToast(&desk), (QStringList{heading, QStringLiteral("Generated 0 invoice(s) totaling KES 0.00")}));
    QCOMPARE(monthInvoices(*f.vault()), before + 3);
}

void TestDocumentDesks::leaseEscalation()
{
    DeskFixture f; // 2026-03-02
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    // The escalation is 7.5 percent a year: 65,000 becomes 69,875. The second unit's odd rent is
    // there to produce a fraction that its currency can't hold.
    seed(*f.vault(), RentRoll, QStringLiteral("Shop G-04"), QStringLiteral("KES"), 65000);
    seed(*f.vault(), RentRoll, QStringLiteral("Shop K-01"), QStringLiteral("UGX"), 65001);
    // Returns -1 for a label that isn't found, which can't be mistaken for one of the expected
    // rents.
    const auto rentOf = [&](const QString &label) {
        for (const PropertyLeaseUnit &u : f.vault()->loadPropertyLeaseUnits(tenant))
            if (u.unit_label == label) return u.monthly_base_rent;
        return -1.0;
    };
    QVERIFY(f.open(QStringLiteral("property_rent_roll")));
    // Rows come newest first, so the unit seeded first stands in row 1.
    QCOMPARE(f.cell(1, 0), QString("PRP-RNT-0001"));
    QVERIFY(f.clickRowButton(1, 0));
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{QString::fromUtf8("Annual Escalation Applied — PRP-RNT-0001"), "New Base Rent: KES 69,875"}));
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(rentOf("Shop K-01"), 69876.0); // 69,876.075: Uganda shillings have no cents
    // A second press, or any within twelve months, is refused naming the last rise.
    QVERIFY(f.clickRowButton(1, 0));
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Escalation Blocked",
                          "The rent of PRP-RNT-0001 was last raised on 2026-03-02; it can rise again from 2027-03-02."}));
    // One day short of twelve months, late in the day: the rise is still blocked and the rent
    // stays put.
    f.vault()->setFixedNow(QDateTime(QDate(2027, 3, 1), QTime(18, 0), Qt::UTC));
    QVERIFY(f.clickRowButton(1, 0));
    QCOMPARE(deskToast(f.dialog()).value(0), QString("Escalation Blocked"));
    QCOMPARE(rentOf("Shop G-04"), 69875.0);
    // The very day named in the refusal is the first on which the rise goes through.
    f.vault()->setFixedNow(QDateTime(QDate(2027, 3, 2), QTime(9, 0), Qt::UTC));
    QVERIFY(f.clickRowButton(1, 0));
    // The toast rounds to whole shillings, while the stored rent keeps its cents.
    QCOMPARE(deskToast(f.dialog()).value(1), QString("New Base Rent: KES 75,116"));
    QCOMPARE(rentOf("Shop G-04"), 75115.63); // 75,115.625 kept to the cent
    QCOMPARE(f.cell(1, 3), QString("+7.5%/yr\n2027-03-02"));
}

void TestDocumentDesks::fiscalQueue()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(f.open(QStringLiteral("statutory_fiscal_queue")));
    for (const char *mode : {"Live Sign & Transmit", "Offline Fallback Queue"}) {
        // The same invoice is queued in both modes, so the two rows differ in nothing but the mode
        // chosen. f.open gives the desk a plain widget as owner, which has no fiscal service to
        // offer.
        fillForm(f.dialog(), {QStringLiteral("invoice=INV-0042"), QStringLiteral("mode=") + QString::fromLatin1(mode)});
        f.clickPrimary();
        QVERIFY2(deskToast(f.dialog()).value(0).startsWith(QString::fromUtf8("Fiscal Signed — FSC-QRY-")),
                 qPrintable(deskToast(f.dialog()).join('|')));
    }
    // Without a fiscal service nothing is confirmed: both wait in the queue, the live one too.
    QCOMPARE(f.cell(0, 4), QString::fromUtf8("⏳ Offline Queued"));
    QCOMPARE(f.cell(1, 4), QString::fromUtf8("⏳ Offline Queued"));
    // Amount and tax are the form's own defaults: 10,000 and 16 percent tax of 1,600.
    QCOMPARE(f.cell(0, 2), QString("KES 11,600.00 (VAT 1,600.00)"));
    QVERIFY(f.dialog()->runHeaderAction(0).title == QLatin1String("Fiscal Queue Not Confirmed"));
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Fiscal Queue Not Confirmed", "Transmitted 0 of 2 queued invoice(s); 2 stay queued. No "
                                                        "fiscal service is set up on this workspace."}));
    // The stored status is checked too, so that the rows aren't merely painted as queued.
    for (const StatutoryFiscalQueueEntry &e : f.vault()->loadStatutoryFiscalQueue(tenant))
        QCOMPARE(e.status, QString("offline_queued"));
}

// The desk as the documents page owns it, with the page's fiscal service and
// the stand-in as the middleware: a live invoice turns green once the service
// has confirmed it, a queued one when the queue is sent.
void TestDocumentDesks::fiscalQueueThroughTheService()
{
    // Declared first and so destroyed last: the service, the page and the desk below it may talk
    // to this process for as long as they live.
    StandinProcess standin;
    QVERIFY2(standin.start(), qPrintable(standin.lastError));
    DeskFixture f;
    QVERIFY(f.opened);
    standin.seedVault(f.vault());
    // The key set here has to equal config.signing_key below, and no invoice is named for refusal.
    QCOMPARE(standin.call("POST", QStringLiteral("/_standin/fiscal"),
                          QJsonObject{{"mode", "ok"}, {"variant", "auto"}, {"signing_key", "CMC-desk-standin"},
                                      {"refuse_invoice", ""}})
                 .status,
             200);
    // Declared before the page and the desk that use it, and after the vault it works on, so that
    // it goes in the right order at the end.
    FiscalDeviceManager fiscal(f.vault(), nullptr, nullptr);
    FiscalDeviceConfig config;
    config.enabled = true;
    config.environment = QStringLiteral("production");
    config.signing_key = QStringLiteral("CMC-desk-standin");
    config.endpoint_url = fiscalRegimeEndpoint(f.vault(), findFiscalRegime(config.profile_key));
    QVERIFY(fiscal.saveConfig(config));
    DocumentsPage page(f.vault(), nullptr);
    // Set before the first entry is taken in: with a plain owner, as in fiscalQueue, a live
    // invoice would just wait in the queue.
    page.setFiscalManager(&fiscal);
    DeskDialog desk(&page, f.vault(), *declaredDesk(QStringLiteral("statutory_fiscal_queue")), &f.answers);
    desk.resize(1100, 680);
    desk.show();
    QVERIFY(QTest::qWaitForWindowExposed(&desk));
    const auto cell = [&desk](int row, int column) { return desk.model()->index(row, column).data().toString(); };

    fillForm(&desk, {QStringLiteral("invoice=INV-0042"), QStringLiteral("mode=Live Sign & Transmit")});
    QTest::mouseClick(desk.primaryButton(), Qt::LeftButton);
    // The confirmation arrives through the event loop after the click has returned, so the row is
    // polled for up to 15 seconds instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(cell(0, 4), QString::fromUtf8("✓ Transmitted & Verified"), 15000);
    QTRY_VERIFY(deskToast(&desk).value(0) == QString::fromUtf8("Fiscal Transmitted — FSC-QRY-0001"));
    // The codes are issued during the run, so the toast is compared with what the vault stored and
    // not with fixed text.
    const StatutoryFiscalQueueEntry live = f.vault()->loadStatutoryFiscalQueue(f.vault()->currentTenantId()).front();
    QCOMPARE(deskToast(&desk).value(1), QString::fromUtf8("Control Code: %1 · Fiscal Invoice %2")
                                            .arg(live.fiscal_control_code, live.fiscal_invoice_number));

    fillForm(&desk, {QStringLiteral("invoice=INV-0043"), QStringLiteral("mode=Offline Fallback Queue")});
    QTest::mouseClick(desk.primaryButton(), Qt::LeftButton);
    // The chosen mode decides: this entry waits although the service is there and has just
    // confirmed another.
    QCOMPARE(cell(0, 4), QString::fromUtf8("⏳ Offline Queued"));
    // The reply says that sending has begun; the result follows as a toast of its own.
    QCOMPARE(desk.runHeaderAction(0).title, QStringLiteral("Fiscal Queue Sending"));
    // One is sent, not two, because the invoice confirmed before is no longer waiting.
    QTRY_COMPARE_WITH_TIMEOUT(deskToast(&desk),
                              (QStringList{"Fiscal Queue Synced", "Transmitted 1 queued invoice(s)."}), 15000);
    QCOMPARE(cell(0, 4), QString::fromUtf8("✓ Transmitted & Verified"));
    QCOMPARE(cell(1, 4), QString::fromUtf8("✓ Transmitted & Verified"));
    for (const bool dark : {false, true}) {
        // Lives for one pass of the loop and puts the light theme back at its end, even if the
        // test stops early.
        ShotTheme theme(dark);
        saveDeskShot(&desk, QStringLiteral("fiscal-queue"), dark, shotFolder());
    }
}

void TestDocumentDesks::fibreLinks()
{
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(f.open(QStringLiteral("isp_fiber_subscribers")));
    f.type(QStringLiteral("name"), QStringLiteral("Apt 3B Riverside"));
    choose(f.dialog()->input(QStringLiteral("tender")), QStringLiteral("Cash"));
    f.clickPrimary();
    const QStringList activated = deskToast(f.dialog());
    // The receipt's number follows the eight characters of "Receipt ", which mid(8) cuts off
    // below.
    QVERIFY2(activated.value(1).startsWith("Receipt "), qPrintable(activated.join('|')));
    FinancialDocument receipt;
    QVERIFY(f.vault()->findDocumentByNumber(tenant, activated.value(1).mid(8), &receipt));
    QCOMPARE(receipt.payment_method, QString("Cash"));
    // The test enters no amounts, so 7,500 is what the form proposes.
    QCOMPARE(receipt.grand_total, 7500.0);
    QCOMPARE(f.cell(0, 3), QString::fromUtf8("✓ ONLINE"));
    // Action 0 takes an online link down and action 1 brings it back; after each the table must
    // show the new state without being reopened.
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Link Suspended", "Bandwidth Throttled"}));
    QCOMPARE(f.cell(0, 3), QString::fromUtf8("⛔ SUSPENDED"));
    QVERIFY(f.clickRowButton(0, 1));
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Link Reconnected", "FTTH Active"}));
    QCOMPARE(f.cell(0, 3), QString::fromUtf8("✓ ONLINE"));
    // A subscriber removed meanwhile is not reported as suspended.
    IspFiberSubscriber gone;
    // An id that was never saved, in a record that claims to be online, as a row read before the
    // removal would look.
    gone.id = QStringLiteral("no-such-subscriber");
    gone.status = QStringLiteral("active_online");
    // Calls the hook directly, since no row of the desk could lead to this record. The reply must
    // carry the vault's error instead of a success.
    const DeskReply reply = toggleFibreLink(*f.vault(), f.dialog()->scope(), gone, {});
    QVERIFY(!reply.ok);
    QCOMPARE(reply.message, QString("Fibre subscriber not found."));
}

void TestDocumentDesks::screens_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("dark");
    for (const char *desk : {"supplier_rfq_matrix", "property_rent_roll", "recurring_invoices"}) {
        QTest::addRow("%s light", desk) << QString::fromLatin1(desk) << false;
        QTest::addRow("%s dark", desk) << QString::fromLatin1(desk) << true;
    }
}

// The RFQ matrix, the rent roll and the new-schedule form over the recurring
// desk, in both themes; saved beside the test program (screenshots/).
void TestDocumentDesks::screens()
{
    QFETCH(QString, desk);
    QFETCH(bool, dark);
    // Set before the desk is built, so that its widgets are created in the theme they are grabbed
    // in.
    applyTheme(qApp, dark);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString folder = shotFolder();
    if (desk == QLatin1String("supplier_rfq_matrix")) {
        QVERIFY(f.open(desk));
        f.input<QComboBox>(QStringLiteral("item"))->setEditText(QStringLiteral("Portland Cement 50kg Bag"));
        for (int k = 0; k < 3; ++k) {
            f.input<QComboBox>(QStringLiteral("vendor%1").arg(k + 1))
                ->setEditText(QStringList{"Wholesale Depot", "Regional Distributors", "Direct Factory"}[k]);
            typeNumber(f.input<QDoubleSpinBox>(QStringLiteral("cost%1").arg(k + 1)), QList<double>{780, 745, 760}[k], 2);
        }
        f.clickPrimary();
        // A specification not in the catalogue is typed in.
        f.input<QComboBox>(QStringLiteral("item"))->setEditText(QStringLiteral("Roofing Sheets Gauge 30"));
        // Changes item and quantity and nothing else: suppliers and costs still stand in the form
        // from the first matrix.
        fillForm(f.dialog(), {QStringLiteral("qty=120")});
        f.clickPrimary();
        // Awards the newest matrix, so the picture shows an awarded row beside an open one.
        QVERIFY(f.clickRowButton(0, 0));
        QCOMPARE(f.rows(), 2);
        saveDeskShot(f.dialog(), desk, dark, folder);
    } else if (desk == QLatin1String("property_rent_roll")) {
        seed(*f.vault(), RentRoll, QStringLiteral("Ground Floor Shop G-04"), QStringLiteral("KES"), 65000);
        seed(*f.vault(), RentRoll, QStringLiteral("Apt 3B"), QStringLiteral("KES"), 42000);
        QVERIFY(f.open(desk));
        // Bills the month and then raises the rent of the unit seeded last, so that both results
        // are visible in the grab.
        QTest::mouseClick(f.dialog()->headerButton(QStringLiteral("bill")), Qt::LeftButton);
        QVERIFY(f.clickRowButton(0, 0));
        QCOMPARE(f.rows(), 2);
        saveDeskShot(f.dialog(), desk, dark, folder);
    } else {
        RecurringSchedule acme = schedule("Acme Rentals", "2026-04-01", "monthly", 10000);
        QVERIFY(f.vault()->saveRecurringSchedule(f.vault()->currentTenantId(), acme));
        QVERIFY(f.open(desk));
        // The function below has to return a dialog result, so QVERIFY can't be used inside it. It
        // notes its success here to be checked after the click.
        bool shot = false;
        f.answers.answer = [&](QDialog *d) {
            QTest::keyClicks(d->findChild<QComboBox *>(QStringLiteral("ScheduleClient"))->lineEdit(), "Baraka Hardware");
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("ScheduleContract")), "Shop Unit Rent");
            // Gives the form a moment to paint the typed texts before it is grabbed.
            QTest::qWait(50);
            const QImage image = d->grab().toImage();
            const QString file = QStringLiteral("desk-recurring-schedule-form-%1.png").arg(dark ? "dark" : "light");
            QDir().mkpath(folder);
            shot = image.save(QDir(folder).filePath(file));
            // Declined once it has been grabbed, so the typed client isn't stored and the table
            // keeps its single schedule.
            return int(QDialog::Rejected);
        };
        f.clickPrimary();
        QVERIFY(shot);
        saveDeskShot(f.dialog(), desk, dark, folder);
    }
    // The desk goes first, then the light theme is restored for the tests that follow.
    f.close();
    applyTheme(qApp, false);
}

// Creates a full QApplication, which the widgets need. The moc include below belongs here because
// classes with Q_OBJECT are defined in a source file and not in a header.
QTEST_MAIN(TestDocumentDesks)
#include "tst_accountsdesks.moc"
