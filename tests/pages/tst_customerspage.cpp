// The customers page driven as a person would: the directory rows, search and
// filters, the rights of the built-in roles, and the account, payment,
// loyalty, statement, Deni, wallet, pass, credit note, fee and feedback
// dialogs with what they store.
#include "CustomersPageFixture.h"

#include "records/Documents.h"
#include "records/SalesModules.h"
#include "records/SalesSideModules.h"
#include "uikit/SaveFileChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Files the page would open with the desktop's default program: noted, never
// opened.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // For as long as this object lives, QDesktopServices hands file URLs to its "open" slot. It
    // must therefore exist before the click that makes the page open a file.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler is taken away with the object, so no later URL is sent to one that is gone.
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
public slots:
    // Found by its name at run time: it has to stay a slot called "open" that takes a QUrl, as the
    // constructor registers it.
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

// Presses Save, or Ok where the box has no Save. The click makes the dialog's own handling run,
// which a bare return value from the callback would not do.
void accept(QDialog *d)
{
    if (auto *box = d->findChild<QDialogButtonBox *>()) {
        QAbstractButton *ok = box->button(QDialogButtonBox::Save);
        if (!ok) ok = box->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    }
}

// Needs the pdftotext tool on the path. "-layout" keeps table columns side by side on one line and
// "-" sends the text to standard output. If the tool does not start, the result is empty and the
// callers' checks for expected words fail.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

std::vector<FinancialDocument> documentsOf(VaultDatabase *v, const QString &type)
{
    return v->listDocuments(kTillTenant, type);
}

} // namespace

// Each test builds its own fixture, so no customer or document carries over. The usual order is:
// write the starting data to the vault, open the page, install the callback that will answer the
// dialogs, click, then compare toast, table cells and vault. The callback runs while the click is
// still being handled, so the values it collects in local variables can be checked on the next
// line.
class TestCustomersPage : public QObject {
    Q_OBJECT

private slots:
    // The installed choosers capture local variables of a test by reference. Qt Test calls this
    // after a failed check too, so none of them outlives its test.
    void cleanup() { setSaveFileChooserForTests({}); }

    // The customer text grows with the data: the name alone for plain retail, then the PIN, then
    // the tier in brackets. The tier appears for vip, and for retail once there is a discount.
    void directoryRows_data()
    {
        QTest::addColumn<QString>("tier");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<double>("opening");
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("customerText");
        QTest::addColumn<QString>("creditText");
        QTest::addColumn<bool>("owing");
        QTest::addRow("retail, settled") << "retail" << 0.0 << "" << 0.0 << 0.0 << "Amina"
                                         << "Settled" << false;
        // An amount below one cent does not count as debt: the row reads "Settled", is green and
        // has no pay button.
        QTest::addRow("0.009 counts as settled") << "retail" << 0.0 << "" << 0.009 << 0.0 << "Amina"
                                                 << "Settled" << false;
        // The balance is shown with cents and the limit without: "KES 1,200.00  /  5,000". With no
        // limit, the part after the slash is missing.
        QTest::addRow("vip with PIN, owing, limit")
            << "vip" << 0.0 << "P051" << 1200.0 << 5000.0 << "Amina  ·  P051  [VIP]"
            << "KES 1,200.00  /  5,000" << true;
        QTest::addRow("retail with a discount") << "retail" << 5.0 << "" << 0.0 << 0.0 << "Amina  [RETAIL]"
                                                << "Settled" << false;
    }
    void directoryRows()
    {
        QFETCH(QString, tier);
        QFETCH(double, discount);
        QFETCH(QString, pin);
        QFETCH(double, opening);
        QFETCH(double, limit);
        QFETCH(QString, customerText);
        QFETCH(QString, creditText);
        QFETCH(bool, owing);
        CustomersPageFixture f;
        QVERIFY(f.opened);
        // The record is filled by hand because the row needs a tier, a discount, a PIN and a
        // credit limit.
        Customer c;
        c.id = QStringLiteral("c1");
        c.tenant_id = kTillTenant;
        c.name = QStringLiteral("Amina");
        c.price_tier = tier;
        c.discount_pct = discount;
        c.tax_id = pin;
        c.opening_debt = opening;
        c.credit_limit = limit;
        c.loyalty_points = 12;
        // Saved before the page opens, so the checks are about the first filling of the table.
        QVERIFY(f.vault()->saveCustomer(c, false));
        QVERIFY(f.openPage());
        QCOMPARE(f.cellText(QStringLiteral("Amina"), CustomerDirectoryModel::CustomerColumn), customerText);
        QCOMPARE(f.cellText(QStringLiteral("Amina"), CustomerDirectoryModel::CreditColumn), creditText);
        QCOMPARE(f.cellText(QStringLiteral("Amina"), CustomerDirectoryModel::LoyaltyColumn),
                 QStringLiteral("12 pts"));
        // No phone was stored, so the cell has to show a dash and not stay empty.
        QCOMPARE(f.cellText(QStringLiteral("Amina"), CustomerDirectoryModel::PhoneColumn),
                 QStringLiteral("—"));
        const QModelIndex credit = f.directory()->index(0, CustomerDirectoryModel::CreditColumn);
        // The colour follows the same rule as the pay button below: red for a customer who owes,
        // green for a settled one.
        QCOMPARE(credit.data(Qt::ForegroundRole).value<QColor>(), QColor(owing ? "#DC2626" : "#059669"));
        // The limit in the text can be fixed because a single row has one, 5000. Without a limit
        // there is no tooltip at all.
        QCOMPARE(credit.data(Qt::ToolTipRole).toString(),
                 limit > 0 ? QStringLiteral("Credit Limit: KES 5,000.00") : QString());
        const QStringList buttons =
            f.rowButtons(f.page()->directoryTable(), 0, CustomerDirectoryModel::ActionsColumn);
        // Paying is offered to customers who owe, while the statement is there for settled ones
        // too.
        QCOMPARE(buttons.contains(QStringLiteral("pay")), owing);
        QVERIFY(buttons.contains(QStringLiteral("statement")));
    }

    // Gives three customers one searchable trait each: a debt, a PIN with an e-mail address, and
    // loyalty points. It then searches by typing, combines search and filter, and finally changes
    // data behind the open page to see that rows, totals and search follow.
    void searchAndFilters()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        f.addCustomer(QStringLiteral("c1"), QStringLiteral("Green Valley Farm"),
                      QStringLiteral("0711 222 333"), 300);
        Customer pin = f.addCustomer(QStringLiteral("c2"), QStringLiteral("Otieno Hardware"),
                                     QStringLiteral("0722000111"));
        pin.tax_id = QStringLiteral("P0519X");
        pin.email = QStringLiteral("otieno@shop.example");
        QVERIFY(f.vault()->saveCustomer(pin, false));
        Customer points = f.addCustomer(QStringLiteral("c3"), QStringLiteral("Wanjiku"));
        points.loyalty_points = 40;
        QVERIFY(f.vault()->saveCustomer(points, false));
        QVERIFY(f.openPage());
        QCOMPARE(f.directory()->rowCount(), 3);
        auto *search = f.find<QLineEdit>(QStringLiteral("CustomerSearch"));
        auto *filter = f.find<QComboBox>(QStringLiteral("CustomerFilter"));
        // Reads the model afresh at each call, so it gives the rows that are listed at that
        // moment, in their order.
        const auto listed = [&] {
            QStringList names;
            for (int r = 0; r < f.directory()->rowCount(); ++r)
                names << f.directory()->customerAt(r)->name;
            return names;
        };
        // Part of the PIN "P0519X" in lower case is enough: the search ignores case and matches
        // inside a value. The next searches do the same with the e-mail address and the phone
        // number.
        QTest::keyClicks(search, QStringLiteral("p0519"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Otieno Hardware")});
        search->clear();
        QTest::keyClicks(search, QStringLiteral("SHOP.EXAMPLE"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Otieno Hardware")});
        search->clear();
        QTest::keyClicks(search, QStringLiteral("222 333"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Green Valley Farm")});
        search->clear();
        // Filters are picked by their stored key, so the visible wording can change without
        // touching the test.
        filter->setCurrentIndex(filter->findData(QStringLiteral("loyalty")));
        QCOMPARE(listed(), QStringList{QStringLiteral("Wanjiku")});
        filter->setCurrentIndex(filter->findData(QStringLiteral("tax_pin")));
        QCOMPARE(listed(), QStringList{QStringLiteral("Otieno Hardware")});
        // The owed card keeps the search and filters to those who owe.
        QTest::keyClicks(search, QStringLiteral("farm"));
        auto *owedCard = f.page()->findChild<QWidget *>(QStringLiteral("CreditOwedCard"));
        QTest::mouseClick(owedCard, Qt::LeftButton);
        QCOMPARE(filter->currentData().toString(), QStringLiteral("owing"));
        // Clicking the card sets the filter to "owing" but must not clear what was typed.
        QCOMPARE(search->text(), QStringLiteral("farm"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Green Valley Farm")});
        search->clear();
        QTest::keyClicks(search, QStringLiteral("nobody"));
        // A search without a match gives an empty table, not the full list.
        QCOMPARE(f.directory()->rowCount(), 0);

        // A sale on account elsewhere reaches the row and the owed total.
        f.invoice(QStringLiteral("c3"), QStringLiteral("Wanjiku"), 450,
                  QStringLiteral("2026-01-05T10:00:00Z"));
        search->clear();
        // Index 0 is the entry that lists everyone; the count of 4 further down depends on it.
        filter->setCurrentIndex(0);
        QCOMPARE(f.cellText(QStringLiteral("Wanjiku"), CustomerDirectoryModel::CreditColumn),
                 QStringLiteral("KES 450.00"));
        // The card is searched for a label with the expected sum: 300 of opening debt and 450 on
        // the new invoice make 750.00. It is compared by text because the label's own name is not
        // used here.
        bool shown = false;
        for (QLabel *l : owedCard->findChildren<QLabel *>())
            shown = shown || l->text() == QStringLiteral("KES 750.00");
        QVERIFY(shown);

        // A customer saved while nothing is searched is found by the next
        // search, and one renamed during a search is matched by the new name.
        Customer added = f.addCustomer(QStringLiteral("c4"), QStringLiteral("Baraka Motors"),
                                       QStringLiteral("0733 444 555"));
        QCOMPARE(f.directory()->rowCount(), 4);
        QTest::keyClicks(search, QStringLiteral("BARAKA"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Baraka Motors")});
        // The search "BARAKA" is still active and fits both the old and the new name, so the row
        // has to stay and show the new one without anything being typed.
        added.name = QStringLiteral("Baraka Auto Spares");
        QVERIFY(f.vault()->saveCustomer(added, false));
        QCOMPARE(listed(), QStringList{QStringLiteral("Baraka Auto Spares")});
        search->clear();
        // The old name must no longer match, which shows that the searched text was renewed
        // together with the row.
        QTest::keyClicks(search, QStringLiteral("motors"));
        QCOMPARE(f.directory()->rowCount(), 0);
        search->clear();
        QTest::keyClicks(search, QStringLiteral("spares"));
        QCOMPARE(listed(), QStringList{QStringLiteral("Baraka Auto Spares")});
    }

    void builtInRoles_data()
    {
        QTest::addColumn<QString>("slug");
        QTest::addColumn<bool>("edits");    // add, loyalty, pay, edit, remove
        QTest::addColumn<bool>("inbox");    // campaigns and feedback segments
        QTest::addColumn<bool>("deposits"); // wallet deposit panel
        QTest::addColumn<bool>("credits");  // credit note panel
        // Makes one row for each built-in role and takes the expectations from the very permission
        // map the test installs. A new role is therefore covered without a change here, and what
        // is checked is that the page obeys the map.
        for (const QString &slug : builtInRoleSlugs()) {
            const PermissionMap map = defaultPermissionsForRole(slug);
            QTest::addRow("%s", qPrintable(slug))
                << slug << (permissionLevel(map, QStringLiteral("customers.directory")) == 2)
                << (permissionLevel(map, QStringLiteral("customers.campaigns")) > 0)
                << (permissionLevel(map, QStringLiteral("customers.directory")) == 2)
                << (permissionLevel(map, QStringLiteral("documents.invoices")) == 2);
        }
    }
    void builtInRoles()
    {
        QFETCH(QString, slug);
        QFETCH(bool, edits);
        QFETCH(bool, inbox);
        QFETCH(bool, deposits);
        QFETCH(bool, credits);
        CustomersPageFixture f;
        QVERIFY(f.opened);
        // A debt is needed: without one the pay button would be missing for any role, and the
        // check on it would say nothing about rights.
        f.addCustomer(QStringLiteral("c1"), QStringLiteral("Amina"), QStringLiteral("0711000111"), 500);
        // The role is taken on before the page is opened, so the page starts out with these
        // rights.
        f.becomeRoleWith(slug, defaultPermissionsForRole(slug));
        QVERIFY(f.openPage());
        QCOMPARE(f.button(QStringLiteral("  Add Customer"))->isVisible(), edits);
        QCOMPARE(f.button(QStringLiteral("  Loyalty"))->isVisible(), edits);
        const QStringList row =
            f.rowButtons(f.page()->directoryTable(), 0, CustomerDirectoryModel::ActionsColumn);
        QCOMPARE(row.contains(QStringLiteral("pay")), edits);
        QCOMPARE(row.contains(QStringLiteral("remove")), edits);
        // The statement belongs to viewing, so it is expected in the row for all roles.
        QVERIFY(row.contains(QStringLiteral("statement")));
        auto *bar = f.page()->findChild<QWidget *>(QStringLiteral("CustomerSegments"));
        QCOMPARE(bar->isVisible(), inbox);
        QCOMPARE(f.page()->findChild<QWidget *>(QStringLiteral("FeedbackInboxCard"))->isVisible(), inbox);

        bool panelShown = false;
        // Notes whether the entry panel is visible while the dialog is up, then leaves without
        // confirming, so nothing is recorded.
        f.questions.dialogs = [&](QDialog *d) {
            if (auto *panel = d->findChild<QFrame *>(QStringLiteral("SubtlePanel")))
                panelShown = panel->isVisible();
            return int(QDialog::Rejected);
        };
        f.page()->openCustomerWalletsDialog();
        QCOMPARE(panelShown, deposits);
        f.page()->openCustomerCreditNotesDialog();
        QCOMPARE(panelShown, credits);
        // Fee enrolments are expected to follow the same right as wallet deposits: full access to
        // the customer directory.
        f.page()->openAcademyFeeEnrollmentsDialog();
        QCOMPARE(panelShown, deposits);
        // The editor refuses at once below Full Access.
        f.questions.asked.clear();
        // The null pointer asks for a new account, hence the title "Add Customer Account". The
        // list of asked dialogs was emptied just before, so an entry can come from this call
        // alone.
        f.page()->openCustomerAccountDialog(nullptr);
        QCOMPARE(f.questions.asked.contains(QStringLiteral("Add Customer Account")), edits);
        // Without the right no dialog may open, and the toast says why.
        if (!edits) QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("View-only access"));
    }

    // Traces one payment over two debts. Opening debt 1000 less 400 paid leaves 600, and an
    // invoice of 500 brings the balance to 1,100. Of the 800 paid, 600 closes the opening debt and
    // 200 goes on the invoice, which leaves 300.
    void debtPaymentSpreadsOverDebtAndInvoice()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        const Customer c = f.addCustomer(QStringLiteral("c1"), QStringLiteral("Green Valley Farm"),
                                         QStringLiteral("0711222333"), 1000);
        // Paid in cash, so that the receipt of the later M-Pesa payment can be told from this one
        // by its method.
        QVERIFY(f.vault()->recordDebtPayment(kTillTenant, c, QStringLiteral("Cash"), QString(), 400));
        // Read after the first payment and before the invoice, to be compared with the points once
        // the debt payment is in.
        const int pointsBefore = f.stored(c.id).loyalty_points;
        const QString inv = f.invoice(c.id, c.name, 500, QStringLiteral("2026-01-05T10:00:00Z"));
        QVERIFY(f.openPage());
        QCOMPARE(f.cellText(c.name, CustomerDirectoryModel::CreditColumn), QStringLiteral("KES 1,100.00"));
        f.questions.dialogs = [&](QDialog *d) {
            auto *amount = d->findChild<QDoubleSpinBox *>(QStringLiteral("PaymentAmount"));
            // Setting the amount must update the remaining balance at once: 1,100 less 800 is the
            // 300.00 looked for below.
            amount->setValue(800);
            d->findChild<QComboBox *>(QStringLiteral("PaymentMethod"))
                ->setCurrentText(QStringLiteral("M-Pesa"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("PaymentReference")),
                             QStringLiteral("QX12"));
            bool remaining = false;
            for (QLabel *l : d->findChildren<QLabel *>())
                remaining =
                    remaining || l->text() == QStringLiteral("Remaining Balance After Payment:  KES 300.00");
            // QVERIFY returns without a value, which a callback returning int does not allow, so
            // it sits in a small lambda of its own. A failure is recorded, and the dialog is still
            // confirmed.
            [&] { QVERIFY(remaining); }();
            accept(d);
            return int(QDialog::Accepted);
        };
        QVERIFY(f.clickCustomerButton(c.name, QStringLiteral("pay")));
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Debt Payment Recorded"));
        QCOMPARE(toastOf(f.page()).value(1),
                 QStringLiteral("Received KES 800.00 from Green Valley Farm · New balance: KES 300.00"));
        double repayment = 0;
        // A repayment is recognised by the marker in its metadata. The payment method then leaves
        // out the earlier cash receipt.
        for (const FinancialDocument &d : documentsOf(f.vault(), QStringLiteral("receipt")))
            if (d.metadata.contains(QStringLiteral("is_debt_repayment")) &&
                d.payment_method == QStringLiteral("M-Pesa"))
                repayment = d.grand_total;
        // The receipt carries just the share that went to the opening debt, not the whole 800.
        QCOMPARE(repayment, 600.0);
        FinancialDocument invoice;
        for (const FinancialDocument &d : documentsOf(f.vault(), QStringLiteral("invoice")))
            if (d.id == inv) invoice = d;
        // 200 of 500 is paid, so the invoice stays open as "partial".
        QCOMPARE(invoice.status, QStringLiteral("partial"));
        QCOMPARE(invoice.amountPaid(), 200.0);
        // Paying off a debt earns no points: the purchases did.
        QCOMPARE(f.stored(c.id).loyalty_points - pointsBefore, 0);
        QCOMPARE(f.cellText(c.name, CustomerDirectoryModel::CreditColumn), QStringLiteral("KES 300.00"));
    }

    // Gives stored rule texts and what the dialog must make of them. Missing, unreadable and
    // negative values fall back to 100 and 1; a spend of 0.5 is raised to the smallest allowed,
    // 1.00, while the 3 beside it is taken as it stands.
    void loyaltyRules_data()
    {
        QTest::addColumn<QString>("storedSpend");
        QTest::addColumn<QString>("storedValue");
        QTest::addColumn<QString>("shownSpend");
        QTest::addColumn<QString>("shownValue");
        QTest::addRow("nothing stored") << ""
                                        << ""
                                        << "KES 100.00"
                                        << "KES 1.00";
        QTest::addRow("not a number, negative") << "lots"
                                                << "-2"
                                                << "KES 100.00"
                                                << "KES 1.00";
        QTest::addRow("below the minimum") << "0.5"
                                           << "3"
                                           << "KES 1.00"
                                           << "KES 3.00";
    }
    void loyaltyRules()
    {
        QFETCH(QString, storedSpend);
        QFETCH(QString, storedValue);
        QFETCH(QString, shownSpend);
        QFETCH(QString, shownValue);
        CustomersPageFixture f;
        QVERIFY(f.opened);
        // An empty column means that the key is not written at all, so the first row tests a
        // missing value and not an empty one.
        if (!storedSpend.isEmpty())
            QVERIFY(f.vault()->writeSecureValue(QStringLiteral("loyalty_spend_per_point"), storedSpend));
        if (!storedValue.isEmpty())
            QVERIFY(f.vault()->writeSecureValue(QStringLiteral("loyalty_value_per_point"), storedValue));
        QVERIFY(f.openPage());
        QString opened, afterChange;
        f.questions.dialogs = [&](QDialog *d) {
            auto *spend = d->findChild<QDoubleSpinBox *>(QStringLiteral("LoyaltySpend"));
            auto *value = d->findChild<QDoubleSpinBox *>(QStringLiteral("LoyaltyValue"));
            // Void lambda again, because the checks return on failure. This may happen without
            // keeping the rest of the callback from running.
            [&] {
                // Compares the prefix alone: the first four characters of "KES 100.00" are "KES ",
                // and the number is the same on both sides.
                QCOMPARE(spend->prefix() + spend->cleanText(), shownSpend.left(4) + spend->cleanText());
                QCOMPARE(QStringLiteral("KES ") + QString::number(spend->value(), 'f', 2), shownSpend);
                QCOMPARE(QStringLiteral("KES ") + QString::number(value->value(), 'f', 2), shownValue);
            }();
            // Read before the fields are changed, to hold the wording that belongs to the stored
            // rules.
            opened = d->findChild<QLabel *>(QStringLiteral("LoyaltyExplanation"))->text();
            // The explanation must follow the fields before anything is saved. With 2.5 a point,
            // 100 points are worth 250.00, and 2.5 back on 250 spent is the 1.0% in the text.
            spend->setValue(250);
            value->setValue(2.5);
            afterChange = d->findChild<QLabel *>(QStringLiteral("LoyaltyExplanation"))->text();
            accept(d);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Loyalty")), Qt::LeftButton);
        // The sentence is written out for the defaults, so it is compared in the row that stores
        // nothing.
        if (storedSpend.isEmpty())
            QCOMPARE(opened,
                     QStringLiteral("Every KES 100.00 spent earns 1 Loyalty Point.\n100 Points = KES 100.00 "
                                    "discount at POS (~1.0% effective cashback reward)."));
        QCOMPARE(afterChange,
                 QStringLiteral("Every KES 250.00 spent earns 1 Loyalty Point.\n100 Points = KES 250.00 "
                                "discount at POS (~1.0% effective cashback reward)."));
        // The rules are kept as text with two decimals, so 250 is stored as "250.00" and 2.5 as
        // "2.50".
        QCOMPARE(f.vault()->readSecureValue(QStringLiteral("loyalty_spend_per_point")),
                 QStringLiteral("250.00"));
        QCOMPARE(f.vault()->readSecureValue(QStringLiteral("loyalty_value_per_point")),
                 QStringLiteral("2.50"));
        QCOMPARE(toastOf(f.page()), (QStringList{QStringLiteral("Loyalty Rules Saved"),
                                                 QStringLiteral("1 pt per KES 250.00 · 1 pt = KES 2.50")}));
    }

    // The statement's line table as printed, read back by pdftotext: every
    // column heading stays one word on the heading line and every document
    // number whole, whether the statement is empty or carries lines with
    // long amounts and texts.
    void statementHeadingsStayWhole_data()
    {
        QTest::addColumn<int>("invoices");
        QTest::addColumn<QString>("number");
        QTest::addRow("no lines") << 0 << QString();
        QTest::addRow("large amounts") << 3 << QString();
        // With the index added this is 37 characters long, over the limit of 24 used below. The
        // row therefore checks the headings beside a long number, not that the number itself stays
        // whole.
        QTest::addRow("long document numbers") << 2 << QStringLiteral("INV-KILIMANJARO-HARDWARE-2026-000123");
        // With the index added this is "INV-202612-0000" and so on, 15 characters, which must each
        // come back whole.
        QTest::addRow("numbers of the month") << 4 << QStringLiteral("INV-202612-000");
    }
    void statementHeadingsStayWhole()
    {
        QFETCH(int, invoices);
        QFETCH(QString, number);
        CustomersPageFixture f;
        QVERIFY(f.opened);
        const Customer c = f.addCustomer(QStringLiteral("c1"), QStringLiteral("Kilimanjaro Hardware & Timber Yard"));
        QStringList numbers;
        for (int i = 0; i < invoices; ++i) {
            // The index fills the last digit of the day, giving 10 March, 11 March and so on, so
            // this works for up to ten invoices. The amounts rise by one from 12,345,678.50.
            const QString id = f.invoice(c.id, c.name, 12345678.5 + i, QStringLiteral("2026-03-1%1T09:00:00").arg(i));
            FinancialDocument d;
            QVERIFY(f.vault()->findDocument(kTillTenant, id, &d));
            if (!number.isEmpty()) {
                // The index keeps the numbers distinct. With an empty number the invoice keeps the
                // one it was given when it was made.
                d.doc_number = number + QString::number(i);
                QVERIFY(f.vault()->saveDocument(d, false));
            }
            numbers << d.doc_number;
        }
        QVERIFY(f.openPage());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("statement.pdf"));
        QString error;
        // Called directly with a path, so neither the file chooser nor the desktop is involved,
        // and a failure comes back as text.
        QVERIFY2(f.page()->exportCustomerStatementPdf(f.stored(c.id), path, &error), qPrintable(error));
        const QString text = pdfText(path);
        const QStringList headings{QStringLiteral("DATE"),   QStringLiteral("DOCUMENT"), QStringLiteral("DESCRIPTION"),
                                   QStringLiteral("BILLED"), QStringLiteral("PAID"),     QStringLiteral("BALANCE")};
        QString headingLine;
        // The word boundaries keep longer words that contain DATE from matching. If several lines
        // match, the last one counts.
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.contains(QRegularExpression(QStringLiteral("\\bDATE\\b")))) headingLine = line;
        // A heading that is broken in two or wrapped to another line is no longer a whole word on
        // this line, and then the check fails with the full text in the message.
        for (const QString &word : headings)
            QVERIFY2(headingLine.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(word))),
                     qPrintable(word + QStringLiteral(" in:\n") + text));
        if (invoices > 0) QVERIFY2(text.contains(QStringLiteral("12,345,678.50")), qPrintable(text));
        // Every document number of a usual length stands whole on its line
        // (pdftotext may read its hyphens as spaces).
        for (const QString &n : std::as_const(numbers)) {
            if (n.size() > 24) continue;
            QStringList parts;
            // The parts are escaped and joined with a class that takes a hyphen or a space:
            // "INV-202612-0000" becomes INV[- ]202612[- ]0000. A number torn over two lines does
            // not match.
            for (const QString &part : n.split(QLatin1Char('-'))) parts << QRegularExpression::escape(part);
            QVERIFY2(text.contains(QRegularExpression(parts.join(QStringLiteral("[- ]")))),
                     qPrintable(n + QStringLiteral(" in:\n") + text));
        }
    }

    void statementPdf()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        const Customer c = f.addCustomer(QStringLiteral("c1"), QStringLiteral("Green Valley Farm"));
        QVERIFY(f.openPage());
        QTemporaryDir dir;
        QString proposed;
        // Stands in for the file dialog: it notes the name the page proposes and answers with a
        // path in the temporary folder.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return dir.filePath(name);
        });
        // In place before the export is clicked, since the page opens the finished file right
        // away.
        OpenedFiles opened;
        // Starts as true, so the check below fails if the callback is not reached. This customer
        // owes nothing, and the button to record a payment must be missing.
        bool payOffered = true;
        f.questions.dialogs = [&](QDialog *d) {
            payOffered =
                CustomersPageFixture::buttonIn(d, QStringLiteral("  Record Debt Payment")) != nullptr;
            QTest::mouseClick(CustomersPageFixture::buttonIn(d, QStringLiteral("  Export A4 PDF")),
                              Qt::LeftButton);
            return int(QDialog::Rejected);
        };
        QVERIFY(f.clickCustomerButton(c.name, QStringLiteral("statement")));
        QVERIFY(!payOffered);
        // Spaces in the name become underscores. The date is taken from the vault's clock and not
        // from the system, as the page has to do as well.
        QCOMPARE(proposed, QStringLiteral("Statement_Green_Valley_Farm_%1.pdf")
                               .arg(f.vault()->today().toString(QStringLiteral("yyyyMMdd"))));
        QCOMPARE(opened.paths, QStringList{dir.filePath(proposed)});
        const QString text = pdfText(dir.filePath(proposed));
        QVERIFY2(text.contains(QStringLiteral("STATEMENT OF ACCOUNT")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Green Valley Farm")));
        QVERIFY(text.contains(QStringLiteral("No Hard Limit")));
        QVERIFY(text.contains(
            QStringLiteral("No credit transactions or invoices recorded for this customer yet.")));
        // \W+ bridges whatever spaces or punctuation the layout puts between the label and the
        // amount.
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("NET AMOUNT DUE\\W+KES 0.00"))),
                 qPrintable(text));

        // A file that cannot be written is reported, and nothing is opened.
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            // This folder is not created, so writing the file has to fail.
            return dir.filePath(QStringLiteral("missing/folder/") + name);
        });
        QStringList toast;
        f.questions.dialogs = [&](QDialog *d) {
            QTest::mouseClick(CustomersPageFixture::buttonIn(d, QStringLiteral("  Export A4 PDF")),
                              Qt::LeftButton);
            // The failure is announced on the dialog, not on the page, so it is read while the
            // dialog is still there.
            toast = toastOf(d);
            return int(QDialog::Rejected);
        };
        QVERIFY(f.clickCustomerButton(c.name, QStringLiteral("statement")));
        QCOMPARE(toast.value(0), QStringLiteral("Statement Not Exported"));
        // Still the one file from the first export.
        QCOMPARE(opened.paths.size(), 1);
    }

    // Without a messaging gateway the list still shows who owes what; its
    // send buttons send nothing and say nothing.
    void deniListWithoutGateway()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        // No customer "x1" is saved, so the row comes from the invoice alone and carries "(No
        // Phone)". The second invoice of 0.01 neither makes a row of its own nor adds to the
        // 700.00.
        f.invoice(QStringLiteral("x1"), QStringLiteral("Baraka"), 700,
                  QStringLiteral("2026-01-03T10:00:00Z"));
        f.invoice(QStringLiteral("x1"), QStringLiteral("Baraka"), 0.01,
                  QStringLiteral("2026-01-04T10:00:00Z"));
        QVERIFY(f.openPage());
        QStringList cells, buttons, toast;
        f.questions.dialogs = [&](QDialog *d) {
            auto *table = d->findChild<QTableView *>(QStringLiteral("RemindersTable"));
            // Walks from the first to the last column by number, so it relies on the model
            // numbering these columns without a gap.
            for (int c = DebtRemindersModel::CustomerColumn; c <= DebtRemindersModel::BalanceColumn; ++c)
                cells << table->model()->index(0, c).data().toString();
            [&] { QCOMPARE(table->model()->rowCount(), 1); }();
            // Hidden buttons are left out, so the list holds what a user would see in the dialog.
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->isVisible()) buttons << b->text();
            QTest::mouseClick(CustomersPageFixture::buttonIn(d, QStringLiteral("  Send Batch SMS to Selected")),
                              Qt::LeftButton);
            toast = toastOf(d);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Deni")), Qt::LeftButton);
        QCOMPARE(cells,
                 (QStringList{QStringLiteral("Baraka (No Phone)"), QStringLiteral("DENI INVOICE · INV-T-1"),
                              QStringLiteral("2026-01-03"), QStringLiteral("KES 700.00")}));
        QCOMPARE(buttons, (QStringList{QStringLiteral("  Send Batch SMS to Selected"), QStringLiteral("Close")}));
        // The click on the batch button came before this, so an empty list here means that it
        // really stayed silent.
        QVERIFY(toast.isEmpty());
        QVERIFY(toastOf(f.page()).isEmpty());
    }

    // Removal is refused while a customer owes money, even after the question was answered with
    // yes, and goes through for one who is settled.
    void removalKeepsMoney()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        f.addCustomer(QStringLiteral("c1"), QStringLiteral("Owes Money"), QString(), 250);
        f.addCustomer(QStringLiteral("c2"), QStringLiteral("All Square"));
        QVERIFY(f.openPage());
        // Gives the answer to the confirmation in advance. It is set again before the second
        // removal.
        f.questions.yesNo = {true};
        QVERIFY(f.clickCustomerButton(QStringLiteral("Owes Money"), QStringLiteral("remove")));
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Customer Not Removed"));
        QVERIFY(toastOf(f.page()).value(1).contains(QStringLiteral("250.00")));
        // The toast alone would not prove it: the row also has to be still in the table.
        QVERIFY(f.rowOf(QStringLiteral("Owes Money")) >= 0);
        f.questions.yesNo = {true};
        QVERIFY(f.clickCustomerButton(QStringLiteral("All Square"), QStringLiteral("remove")));
        QCOMPARE(toastOf(f.page()),
                 (QStringList{QStringLiteral("Customer removed"), QStringLiteral("All Square")}));
        // rowOf() answers -1 for a name that is not listed.
        QCOMPARE(f.rowOf(QStringLiteral("All Square")), -1);
    }

    // Records a deposit, then tries a second one for a customer who was deleted while the dialog
    // was open. The first must show at once in the toast, the register and the customer list; the
    // second must be refused without leaving a receipt.
    void walletDeposit()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        f.addCustomer(QStringLiteral("c1"), QStringLiteral("Site Builders"), QStringLiteral("0700111222"));
        f.addCustomer(QStringLiteral("c2"), QStringLiteral("Gone Soon"));
        QVERIFY(f.openPage());
        QStringList toast, refusal;
        QString firstRow, itemText;
        f.questions.dialogs = [&](QDialog *d) {
            auto *customer = d->findChild<QComboBox *>(QStringLiteral("WalletCustomer"));
            // This customer has no phone, so the entry goes straight from the name to the wallet
            // balance, without brackets.
            [&] { QCOMPARE(customer->itemText(1), QStringLiteral("Gone Soon  ·  Wallet: KES 0.00")); }();
            d->findChild<QComboBox *>(QStringLiteral("WalletMethod"))->setCurrentText(QStringLiteral("Cash"));
            QPushButton *deposit =
                CustomersPageFixture::buttonIn(d, QStringLiteral("  + Record Wallet Deposit"));
            // No amount is typed, so the 5,000.00 expected below is the one the dialog starts
            // with.
            QTest::mouseClick(deposit, Qt::LeftButton);
            toast = toastOf(d);
            firstRow = CustomersPageFixture::registerCell(d, 0, 5);
            // Read again after the deposit: the entry has to show the new balance without the
            // dialog being reopened.
            itemText = customer->itemText(0);
            // A customer removed meanwhile: the refusal is shown.
            customer->setCurrentIndex(1);
            QString error;
            [&] {
                // Deleted in the vault behind the open dialog, whose list is not touched by the
                // test. The customer has no balance, so the removal is allowed.
                QVERIFY2(f.vault()->deleteCustomer(kTillTenant, QStringLiteral("c2"), &error),
                         qPrintable(error));
            }();
            QTest::mouseClick(deposit, Qt::LeftButton);
            refusal = toastOf(d);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Wallets")), Qt::LeftButton);
        const std::vector<FinancialDocument> receipts = documentsOf(f.vault(), QStringLiteral("receipt"));
        // Two clicks but a single receipt: the refused deposit stored nothing.
        QCOMPARE(receipts.size(), std::size_t(1));
        QCOMPARE(toast.value(0), QStringLiteral("Wallet Topped Up — ") + receipts.front().doc_number);
        QCOMPARE(toast.value(1), QStringLiteral("New Wallet Balance: KES 5,000.00"));
        QCOMPARE(itemText, QStringLiteral("Site Builders (0700111222)  ·  Wallet: KES 5,000.00"));
        QVERIFY(firstRow.startsWith(receipts.front().doc_number +
                                    QStringLiteral(" · Customer Prepayment Wallet Deposit (")));
        QCOMPARE(refusal.value(0), QStringLiteral("Deposit Refused"));
        QCOMPARE(refusal.value(1), QStringLiteral("The customer was not found."));
    }

    void monthlyPassFromEndOfJanuary()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        // Fixed at noon on 31 January, so that adding a month meets a month with no 31st day. The
        // expiry is cut to 28 February 2026, which is 28 days away.
        f.vault()->setFixedNow(QDateTime(QDate(2026, 1, 31), QTime(12, 0)));
        f.addCustomer(QStringLiteral("c1"), QStringLiteral("Gym Member"));
        QVERIFY(f.openPage());
        QStringList toast;
        QString state;
        f.questions.dialogs = [&](QDialog *d) {
            QTest::mouseClick(
                CustomersPageFixture::buttonIn(d, QStringLiteral("  + Enroll && Issue Receipt")),
                Qt::LeftButton);
            toast = toastOf(d);
            state = CustomersPageFixture::registerCell(d, 0, 3);
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Memberships && Passes")), Qt::LeftButton);
        QCOMPARE(toast, (QStringList{QStringLiteral("Membership Active — SUB-0001"),
                                     QStringLiteral("Gym Member · Valid through 2026-02-28")}));
        QCOMPARE(state, QStringLiteral("ACTIVE · 28d left (exp 2026-02-28)"));
        // On the expiry day the pass still holds, with 0 days left.
        f.vault()->setFixedNow(QDateTime(QDate(2026, 2, 28), QTime(12, 0)));
        f.questions.dialogs = [&](QDialog *d) {
            state = CustomersPageFixture::registerCell(d, 0, 3);
            return int(QDialog::Rejected);
        };
        // Opened anew so that the state is worked out against the moved clock. The pass itself has
        // not been changed.
        f.page()->openMembershipsDialog();
        QCOMPARE(state, QStringLiteral("ACTIVE · 0d left (exp 2026-02-28)"));
        f.vault()->setFixedNow(QDateTime());
    }

    void renewal_data()
    {
        QTest::addColumn<int>("expiresInDays");
        QTest::addColumn<QString>("renewedTo");
        // Counted from 10 March 2026: the old expiry is 20 March, and a month from there is 20
        // April.
        QTest::addRow("before expiry: from the old expiry") << 10 << "2026-04-20";
        // The pass ran out on 3 March. The month runs from today, 10 March, to 10 April, so the
        // lapsed week is not charged.
        QTest::addRow("after expiry: from today") << -7 << "2026-04-10";
    }
    void renewal()
    {
        QFETCH(int, expiresInDays);
        QFETCH(QString, renewedTo);
        CustomersPageFixture f;
        QVERIFY(f.opened);
        const QDate today(2026, 3, 10);
        // The clock stands still before the pass is issued, so the dates in the rows do not depend
        // on the day the test is run.
        f.vault()->setFixedNow(QDateTime(today, QTime(12, 0)));
        const Customer c = f.addCustomer(QStringLiteral("c1"), QStringLiteral("Gym Member"));
        CustomerMembership pass;
        pass.customer_id = c.id;
        pass.customer_name = c.name;
        pass.plan_name = QStringLiteral("Gold");
        pass.fee_amount = 100;
        QVERIFY(f.vault()->issueMembershipPass(kTillTenant, pass, QStringLiteral("Cash")));
        // Move its expiry to the case's day, as stored.
        const QString key = QStringLiteral("customer_memberships_") + kTillTenant;
        QJsonArray passes = QJsonDocument::fromJson(f.vault()->readSecureValue(key).toUtf8()).array();
        // toObject() gives a copy. The changed pass has to be put back into the array, and the
        // array written back to the vault, before the page is opened.
        QJsonObject first = passes.at(0).toObject();
        first.insert(QStringLiteral("expiry_date"), today.addDays(expiresInDays).toString(Qt::ISODate));
        passes.replace(0, first);
        QVERIFY(f.vault()->writeSecureValue(
            key, QString::fromUtf8(QJsonDocument(passes).toJson(QJsonDocument::Compact))));
        QVERIFY(f.openPage());
        QStringList toast;
        f.questions.dialogs = [&](QDialog *d) {
            QPushButton *renew = CustomersPageFixture::registerButton(d, 0, 5, QStringLiteral(" Renew"));
            [&] { QVERIFY(renew); }();
            // The check above does not end the callback when it fails, so a missing button has to
            // be kept from the click here.
            if (renew) QTest::mouseClick(renew, Qt::LeftButton);
            toast = toastOf(d);
            QCoreApplication::processEvents();
            return int(QDialog::Rejected);
        };
        f.page()->openMembershipsDialog();
        QCOMPARE(toast.value(0), QStringLiteral("Pass Renewed — SUB-0001"));
        // The receipt's number follows the prefix and is not known beforehand, so the text is
        // compared up to "RCP-".
        QVERIFY2(
            toast.value(1).startsWith(QStringLiteral("Valid until ") + renewedTo + QStringLiteral(" · RCP-")),
            qPrintable(toast.value(1)));
        // The date is read back from the vault, so it has to be stored and not just announced.
        QCOMPARE(f.vault()->loadCustomerMemberships(kTillTenant).front().expiry_date, renewedTo);
        f.vault()->setFixedNow(QDateTime());
    }

    // Both rows ask for wallet credit. A saved customer gets it; a typed name has no wallet, so
    // the settlement turns into an offset against invoices.
    void creditNoteSettlements_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("settlement");
        QTest::addRow("saved customer: wallet") << ""
                                                << "Wallet Credit · JRN-";
        QTest::addRow("typed name: invoices") << "Walk-in Buyer"
                                              << "Deni Offset · JRN-";
    }
    void creditNoteSettlements()
    {
        QFETCH(QString, typed);
        QFETCH(QString, settlement);
        CustomersPageFixture f;
        QVERIFY(f.opened);
        f.addCustomer(QStringLiteral("c1"), QStringLiteral("Site Builders"));
        QVERIFY(f.openPage());
        QStringList toast;
        QString row, item;
        f.questions.dialogs = [&](QDialog *d) {
            auto *customer = d->findChild<QComboBox *>(QStringLiteral("CreditCustomer"));
            // With nothing typed, the customer the dialog preselects stays, which is the one saved
            // above.
            if (!typed.isEmpty()) customer->setEditText(typed);
            auto *mode = d->findChild<QComboBox *>(QStringLiteral("CreditMode"));
            mode->setCurrentIndex(mode->findData(QStringLiteral("credit_wallet")));
            // The price is the one figure entered. The quantity stays at the 1.0 the register
            // shows, so the total is 2,500.00.
            d->findChild<QDoubleSpinBox *>(QStringLiteral("CreditPrice"))->setValue(2500);
            QTest::mouseClick(
                CustomersPageFixture::buttonIn(d, QStringLiteral("  Issue Official Credit Note (CRN)")),
                Qt::LeftButton);
            toast = toastOf(d);
            row = CustomersPageFixture::registerCell(d, 0, 4);
            item = CustomersPageFixture::registerCell(d, 0, 2);
            // Pressed while the dialog is still open, on the register row that the issue has just
            // added.
            QTest::mouseClick(CustomersPageFixture::registerButton(d, 0, 5, QStringLiteral(" PDF")),
                              Qt::LeftButton);
            return int(QDialog::Rejected);
        };
        QTemporaryDir dir;
        QString proposed;
        setSaveFileChooserForTests([&](QWidget *, const QString &, const QString &name, const QString &) {
            proposed = name;
            return dir.filePath(name);
        });
        // Installed, like the chooser, before the click that opens the dialog, because the PDF is
        // made while the callback runs.
        OpenedFiles opened;
        QTest::mouseClick(f.button(QStringLiteral("  Credit Notes (CRN)")), Qt::LeftButton);
        QCOMPARE(proposed, QStringLiteral("CRN-0001_CreditNote.pdf"));
        QCOMPARE(opened.paths, QStringList{dir.filePath(proposed)});
        const QString pdf = pdfText(dir.filePath(proposed));
        // The PDF's punctuation does not come back through the font's text map.
        QVERIFY2(pdf.contains(QRegularExpression(QStringLiteral("OFFICIAL TAX CREDIT NOTE\\W+CRN\\W+0001"))),
                 qPrintable(pdf));
        QVERIFY(pdf.contains(QStringLiteral("Invoice Credit Adjustment")));
        // Nothing owed: the credit is on the account, linked to no invoice.
        QVERIFY(pdf.contains(QStringLiteral("Account Credit")));
        QCOMPARE(toast.value(0), QStringLiteral("Official Credit Note Issued — CRN-0001"));
        QCOMPARE(toast.value(1), (typed.isEmpty() ? QStringLiteral("Site Builders") : typed) +
                                     QStringLiteral(" · KES 2,500.00"));
        // A journal number follows "JRN-", so the start of the cell is compared.
        QVERIFY2(row.startsWith(settlement), qPrintable(row));
        QCOMPARE(item, QStringLiteral("Invoice Credit Adjustment (1.0 pcs)"));
        // The wallet of c1 grows in the first row alone; a credit for the typed name must not
        // reach it.
        QCOMPARE(f.vault()->customerWalletBalance(kTillTenant, QStringLiteral("c1")),
                 typed.isEmpty() ? 2500.0 : 0.0);
    }

    // The dialog can be opened with view rights, but issuing is checked again in the vault. A note
    // handed to the vault directly must be refused with a reason and must not be stored.
    void creditNotesNeedDocumentRights()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        f.addCustomer(QStringLiteral("c1"), QStringLiteral("Site Builders"));
        // The role can see invoices but not change them, which is below what issuing a credit note
        // needs.
        f.becomeRole(QStringLiteral("docs-view"),
                     {{QStringLiteral("documents.invoices"), AccessLevel::ViewOnly}});
        QVERIFY(f.openPage());
        QString refusal;
        f.questions.dialogs = [&](QDialog *) { return int(QDialog::Rejected); };
        f.page()->openCustomerCreditNotesDialog();
        CustomerCreditNote n;
        n.customer_id = QStringLiteral("c1");
        n.total_credit_amount = 100;
        QVERIFY(!f.vault()->issueCustomerCreditNote(kTillTenant, n, &refusal));
        QVERIFY(!refusal.isEmpty());
        QVERIFY(f.vault()->loadCustomerCreditNotes(kTillTenant).empty());
    }

    // Follows one trainee from enrolment to full payment. The fee after the bursary is 40,000 and
    // 15,000 is paid at enrolment, 38% rounded. 17,000 more makes 32,000, just the 80% that clears
    // the exam, and the last 8,000 settles the fee.
    void academyFees()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        f.addCustomer(QStringLiteral("c1"), QStringLiteral("Anyone"));
        QVERIFY(f.openPage());
        QStringList states, toasts;
        QString invoiceToast;
        double instalment = 0;
        // Answers the inner dialog in which an instalment is collected. The amount comes from the
        // shared variable that collect sets before its click.
        const auto answerCollect = [&](QDialog *ask) {
            ask->findChild<QDoubleSpinBox *>(QStringLiteral("CollectAmount"))->setValue(instalment);
            ask->findChild<QComboBox *>(QStringLiteral("CollectMethod"))
                ->setCurrentText(QStringLiteral("Cash"));
            QTest::keyClicks(ask->findChild<QLineEdit *>(QStringLiteral("CollectReference")),
                             QStringLiteral("SLIP-9"));
            accept(ask);
            return int(QDialog::Accepted);
        };
        const auto collect = [&](QDialog *d, double amount) {
            instalment = amount;
            // Looked up again for each instalment, since the register may have been filled anew
            // after the last one.
            QPushButton *fee = CustomersPageFixture::registerButton(d, 0, 5, QStringLiteral("Collect Fee"));
            [&] { QVERIFY(fee); }();
            if (fee) QTest::mouseClick(fee, Qt::LeftButton);
            // Read before the events are handled, while the toast of this instalment is the one
            // showing.
            toasts << toastOf(d).value(0);
            // Gives the register the chance to show the payment before its cells are read.
            QCoreApplication::processEvents();
            states << CustomersPageFixture::registerCell(d, 0, 4) + QStringLiteral(" | ") +
                          CustomersPageFixture::registerCell(d, 0, 5);
        };
        f.questions.dialogs = [&](QDialog *d) {
            // The fee dialog opens a second dialog from inside this callback, which then comes
            // back here. The object name tells the two apart.
            if (d->objectName() == QLatin1String("CollectFeeDialog")) return answerCollect(d);
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("TraineeName"));
            QTest::keyClicks(name, QStringLiteral("Faith Njeri"));
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("TraineeCourse")),
                             QStringLiteral("Class B Driving"));
            QTest::mouseClick(
                CustomersPageFixture::buttonIn(d, QStringLiteral("  Enroll Trainee && Bill Term (EDU)")),
                Qt::LeftButton);
            invoiceToast = toastOf(d).value(1);
            states << CustomersPageFixture::registerCell(d, 0, 2) + QStringLiteral(" | ") +
                          CustomersPageFixture::registerCell(d, 0, 3) + QStringLiteral(" | ") +
                          CustomersPageFixture::registerCell(d, 0, 4);
            // Brings the total to 32,000 of 40,000: cleared at exactly 80%, with 8,000 still open.
            collect(d, 17000);
            collect(d, 8000);
            return int(QDialog::Rejected);
        };
        f.page()->openAcademyFeeEnrollmentsDialog();
        QVERIFY(invoiceToast.startsWith(QStringLiteral("Term Invoice INV-")));
        QCOMPARE(states.value(0),
                 QStringLiteral("KES 40,000.00\n(Bursary -5,000) | KES 15,000 (38%)\nBal: KES 25,000 | "
                                "HOLD (<80% Paid)"));
        // The last cell has no text while there is still something to collect; once all is paid it
        // reads "Paid in Full".
        QCOMPARE(states.value(1), QStringLiteral("✓ CLEARED FOR EXAM | "));
        QCOMPARE(states.value(2), QStringLiteral("✓ CLEARED FOR EXAM | ✓ Paid in Full"));
        QCOMPARE(toasts.value(0), QStringLiteral("Fee Installment Recorded — EDU-FEE-0001"));
        // Each instalment went on the term invoice as it was paid.
        const FinancialDocument invoice = documentsOf(f.vault(), QStringLiteral("invoice")).front();
        // The payment at enrolment and both instalments add up to the 40,000 billed, so the
        // invoice is closed.
        QCOMPARE(invoice.status, QStringLiteral("paid"));
        QCOMPARE(invoice.payment_method, QStringLiteral("Cash"));
        // The slip number typed with the instalments has to be found on the invoice itself.
        QVERIFY(invoice.metadata.contains(QStringLiteral("SLIP-9")));
    }

    // Logs a note taken in the shop, then answers it. There is no gateway, so the answer can only
    // be recorded, and the entry must go from unanswered to replied in both vault and table.
    void feedbackNotes()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        QVERIFY(f.openPage());
        f.questions.dialogs = [&](QDialog *d) {
            QTest::keyClicks(d->findChild<QLineEdit *>(QStringLiteral("FeedbackName")),
                             QStringLiteral("Green Valley Farm"));
            d->findChild<QComboBox *>(QStringLiteral("FeedbackChannel"))
                ->setCurrentText(QStringLiteral("in_store"));
            // A rating of 3 is given without choosing any mood; the stored entry is expected to
            // come out as "neutral".
            d->findChild<QSpinBox *>(QStringLiteral("FeedbackRating"))->setValue(3);
            QTest::keyClicks(d->findChild<QPlainTextEdit *>(QStringLiteral("FeedbackMessage")),
                             QStringLiteral("Delivery came late"));
            accept(d);
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(f.button(QStringLiteral("  Log Feedback")), Qt::LeftButton);
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("Feedback Logged"));
        std::vector<CustomerFeedback> stored = f.vault()->listCustomerFeedback(kTillTenant);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored.front().sentiment, QStringLiteral("neutral"));
        QCOMPARE(stored.front().channel, QStringLiteral("in_store"));
        QCOMPARE(f.page()->feedbackModel()->unrepliedCount(), 1);

        // From here the answer: a second callback replaces the one that filled in the feedback
        // form.
        QString greeting;
        QStringList channels;
        f.questions.dialogs = [&](QDialog *d) {
            auto *reply = d->findChild<QPlainTextEdit *>(QStringLiteral("ReplyText"));
            greeting = reply->toPlainText();
            auto *channel = d->findChild<QComboBox *>(QStringLiteral("ReplyChannel"));
            for (int i = 0; i < channel->count(); ++i)
                channels << channel->itemData(i).toString();
            // The prepared greeting ends with a space, so text typed at its end joins on as the
            // next sentence.
            reply->moveCursor(QTextCursor::End);
            QTest::keyClicks(reply, QStringLiteral("Sorry, we will call you."));
            accept(d);
            return int(QDialog::Accepted);
        };
        QVERIFY(f.clickRowButton(f.page()->feedbackTable(), 0, FeedbackModel::ActionColumn,
                                 QStringLiteral("reply")));
        QCOMPARE(greeting, QStringLiteral("Hi Green, thank you for your feedback! "));
        // Without a gateway neither SMS nor WhatsApp is offered, only the note.
        QCOMPARE(channels, QStringList{QStringLiteral("note")});
        QCOMPARE(toastOf(f.page()), (QStringList{QStringLiteral("Reply Recorded"),
                                                 QStringLiteral("Customer feedback marked as replied.")}));
        stored = f.vault()->listCustomerFeedback(kTillTenant);
        QCOMPARE(stored.front().reply_text,
                 QStringLiteral("Hi Green, thank you for your feedback! Sorry, we will call you."));
        // The time of the reply has to be stored along with its text.
        QVERIFY(!stored.front().replied_at.isEmpty());
        // The count falls from 1 to 0 without the page being reloaded.
        QCOMPARE(f.page()->feedbackModel()->unrepliedCount(), 0);
        QCOMPARE(f.page()->feedbackModel()->index(0, FeedbackModel::StatusColumn).data().toString(),
                 QStringLiteral("REPLIED"));
    }

    // View rights are stopped in three places: the button is disabled, the page's method opens no
    // dialog when called directly, and the vault refuses to save the entry.
    void feedbackNeedsCampaignRights()
    {
        CustomersPageFixture f;
        QVERIFY(f.opened);
        f.becomeRole(QStringLiteral("inbox-view"),
                     {{QStringLiteral("customers.campaigns"), AccessLevel::ViewOnly}});
        QVERIFY(f.openPage());
        QVERIFY(!f.button(QStringLiteral("  Log Feedback"))->isEnabled());
        f.questions.asked.clear();
        // Called past the disabled button, so the method's own check is what is tested.
        f.page()->openLogFeedbackDialog();
        QVERIFY(f.questions.asked.isEmpty());
        QCOMPARE(toastOf(f.page()).value(0), QStringLiteral("View-only access"));
        CustomerFeedback entry;
        entry.id = QStringLiteral("f1");
        entry.tenant_id = kTillTenant;
        entry.message = QStringLiteral("Hello");
        QString error;
        // Saving directly must fail as well and give a reason, so the rule does not rest on the
        // page alone.
        QVERIFY(!f.vault()->saveCustomerFeedback(entry, &error));
        QVERIFY(!error.isEmpty());
    }
};

// Starts an application for widgets and runs the slots above. The moc code below is needed for
// both classes declared in this .cpp file.
QTEST_MAIN(TestCustomersPage)
#include "tst_customerspage.moc"
