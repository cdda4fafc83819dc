// The till's cart: prices as the cashier sees them, promotions, vouchers and
// points with the amount due, the customer of the sale, the pickers and
// questions of adding an item, the calculator, and the view-only operator.
#include "records/Documents.h"
#include "records/access/StaffRole.h"
#include "TillPageFixture.h"
#include "records/SalesModules.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>

using namespace solvanta;
using namespace solvanta::test;

// Each test method, and each data row of it, runs between init() and cleanup(), so the fixture in
// f is built anew every time. Tests first store what the page should find (customers, rules, a
// draft) through f->vault(), then call openPage(), then act on the page as a cashier would and
// read the labels and cart lines back. Methods ending in _data feed the method of the same name,
// one run per row.
class TestTillCart : public QObject {
    Q_OBJECT
    std::unique_ptr<TillPageFixture> f;

    // Column 0 holds the product name with its price note or serials, column 2 the line total with
    // tax. item() gives null for a cell that does not exist, so cartText() needs a row that is
    // already there.
    QTableWidget *cart() const { return f->find<QTableWidget>(QStringLiteral("CartTable")); }
    QString cartText(int row, int column) const { return cart()->item(row, column)->text(); }
    // The code must be reported as handled. A failed QVERIFY here leaves this helper but not the
    // test that called it.
    void scan(const QString &code) { QVERIFY(f->page()->handleScannedCode(code)); }
    // Sends real key presses, so the page reacts after every character as it does for a cashier.
    // The keys add to what the field already holds; clear it first to replace a text.
    void typeInto(const QString &part, const QString &text)
    {
        auto *edit = f->find<QLineEdit>(part);
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // Without the last two arguments the customer is on the retail tier and has no credit limit,
    // so neither a special price nor a limit colours the result.
    void addCustomer(const QString &id, const QString &name, const QString &phone, int points,
                     const QString &tier = QStringLiteral("retail"), double creditLimit = 0)
    {
        Customer c;
        c.id = id;
        c.tenant_id = kTillTenant;
        c.name = name;
        c.phone = phone;
        c.loyalty_points = points;
        c.price_tier = tier;
        c.credit_limit = creditLimit;
        QString error;
        QVERIFY2(f->vault()->saveCustomer(c, false, &error), qPrintable(error));
    }
    // Call this once the page is open and the cart is filled: the tests need the earlier scans to
    // succeed and then the rights to change under an open page. The signal is emitted by hand
    // after the override is in place, so whoever listens to it already finds the new role.
    void becomeViewOnly()
    {
        StaffRole role;
        role.id = QStringLiteral("r-viewer");
        role.tenant_id = kTillTenant;
        role.name = QStringLiteral("Viewer");
        role.permissions_json = QStringLiteral("{\"pos\":2,\"pos.catalog\":2,\"pos.checkout\":1}");
        QVERIFY(f->vault()->saveRole(role, false));
        f->vault()->setActiveRoleOverride(role.id);
        emit f->vault()->permissionsChanged();
    }
    // Drives the calculator: types a quantity or a budget, then applies or cancels.
    void useCalculator(const QString &field, const QString &value, bool apply, QString *intro = nullptr,
                       double *quantityShown = nullptr)
    {
        // The handler must be set before the click at the end, which is what opens the dialog. It
        // captures by copy because f->questions still holds it after this helper has returned,
        // when the references to field and value are gone.
        f->questions.dialogs = [=](QDialog *dialog) {
            auto *spin = dialog->findChild<QDoubleSpinBox *>(field);
            // Selecting the old value makes the typed digits replace it; without that they would
            // be mixed into the number already shown.
            spin->setFocus();
            spin->selectAll();
            QTest::keyClicks(spin, value);
            // The intro and the quantity are read after typing but before the button closes the
            // dialog, so they show what the cashier sees at the moment of deciding.
            if (intro) *intro = dialog->findChild<QLabel *>(QStringLiteral("CalculatorIntro"))->text();
            if (quantityShown)
                *quantityShown =
                    dialog->findChild<QDoubleSpinBox *>(QStringLiteral("CalculatorQuantity"))->value();
            auto *box = dialog->findChild<QDialogButtonBox *>();
            QTest::mouseClick(box->button(apply ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            // The click on OK or Cancel has already set the result, which is handed back as the
            // answer of the dialog.
            return dialog->result();
        };
        // Works on the first cart row, so the cart must hold at least one line.
        QTest::mouseClick(f->cartButton(0, QStringLiteral("quantity")), Qt::LeftButton);
    }

private slots:
    void init()
    {
        f = std::make_unique<TillPageFixture>();
        QVERIFY(f->opened);
        // The clock stands at 12 May 2026, 15:30. The expiry rows are dates around that day and
        // the happy hour starts at 15, so moving this time changes what those tests should expect.
        f->vault()->setFixedNow(QDateTime(QDate(2026, 5, 12), QTime(15, 30), Qt::LocalTime));
        // Bread keeps the tax that product() gives it, and its price of 100 is without tax: the
        // tests expect 116.00 for one. Crate, soap, sugar and rice are set untaxed, so their
        // totals are plain price times quantity.
        InventoryItem bread = product(QStringLiteral("p-bread"), QStringLiteral("Bread"), 100);
        bread.barcode = QStringLiteral("1001");
        InventoryItem crate = product(QStringLiteral("p-crate"), QStringLiteral("Soda Crate"), 100);
        crate.barcode = QStringLiteral("1002");
        // From 10 crates on, the price is 80 instead of 100.
        crate.wholesale_price = 80;
        crate.wholesale_min_qty = 10;
        crate.is_taxable = false;
        InventoryItem soap = product(QStringLiteral("p-soap"), QStringLiteral("Soap"), 100);
        soap.barcode = QStringLiteral("1003");
        soap.is_taxable = false;
        InventoryItem sugar = product(QStringLiteral("p-sugar"), QStringLiteral("Sugar"), 160);
        sugar.barcode = QStringLiteral("1004");
        sugar.unit = QStringLiteral("kg");
        sugar.is_taxable = false;
        InventoryItem rice = product(QStringLiteral("p-rice"), QStringLiteral("Rice 5kg"), 300);
        rice.barcode = QStringLiteral("1005");
        rice.is_taxable = false;
        InventoryItem phone = product(QStringLiteral("p-phone"), QStringLiteral("Phone X"), 15000);
        phone.barcode = QStringLiteral("1006");
        phone.track_serials = true;
        for (const InventoryItem &p : {bread, crate, soap, sugar, rice, phone})
            QVERIFY(f->save(p));
        // The return value is the number of serials registered, so 3 shows that none was turned
        // down.
        QCOMPARE(f->vault()->registerProductSerial(
                     kTillTenant, QStringLiteral("p-phone"), QString(),
                     {QStringLiteral("IMEI-1"), QStringLiteral("IMEI-2"), QStringLiteral("IMEI-3")}, 12,
                     true),
                 3);
        // The number is stored in its international form while the tests type it as 0712..., so
        // every match by this phone also checks that the two forms are treated as one.
        addCustomer(QStringLiteral("c-wanjiku"), QStringLiteral("Wanjiku Kamau"),
                    QStringLiteral("+254712345678"), 120, QStringLiteral("vip"));
        addCustomer(QStringLiteral("c-otieno"), QStringLiteral("Otieno"), QStringLiteral("0733000111"), 0);
    }
    // Runs after a failed test as well, so the next init() never meets an old page.
    void cleanup() { f.reset(); }

    // Two loaves at 100 make a subtotal of 200.00, 16% tax adds 32.00, and the cart row shows the
    // sum of 232.00 while the subtotal stays without tax.
    void taxedLineAndTotals()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1001"));
        QTest::mouseClick(f->cartButton(0, QStringLiteral("plus")), Qt::LeftButton);
        QCOMPARE(cartText(0, 0), QStringLiteral("Bread"));
        QCOMPARE(cartText(0, 2), QStringLiteral("232.00"));
        QCOMPARE(f->text(QStringLiteral("subtotal")), QStringLiteral("KES 200.00"));
        QCOMPARE(f->text(QStringLiteral("tax")), QStringLiteral("KES 32.00"));
        QCOMPARE(f->text(QStringLiteral("total")), QStringLiteral("KES 232.00"));
        // The label counts units and not rows: a single line with quantity 2 reads "2 items".
        QCOMPARE(f->text(QStringLiteral("itemCount")), QStringLiteral("2 items  ·  Auto-saved"));
        QTest::mouseClick(f->cartButton(0, QStringLiteral("minus")), Qt::LeftButton);
        QCOMPARE(f->text(QStringLiteral("itemCount")), QStringLiteral("1 item  ·  Auto-saved"));
        // Taking one from a quantity of 1 removes the line itself, so no line with quantity 0
        // stays behind.
        QTest::mouseClick(f->cartButton(0, QStringLiteral("minus")), Qt::LeftButton);
        QVERIFY(f->page()->cartLines().empty());
        QCOMPARE(f->text(QStringLiteral("itemCount")), QStringLiteral("0 items in sale"));
    }

    void lineDiscountFromTheDraft()
    {
        // The draft has to be stored before openPage(), which restores it. It names just the
        // product, the quantity and the discount; the price comes from the stored product. The
        // discount is taken before tax: 2 x 100 less 10% is 180.00, 16% of that is 28.80, and the
        // row shows 208.80.
        QVERIFY(f->vault()->writeSecureValue(
            QStringLiteral("pos_cart_draft"),
            QStringLiteral("{\"items\":[{\"item_id\":\"p-bread\",\"qty\":2,\"discount_percent\":10}]}")));
        QVERIFY(f->openPage());
        QCOMPARE(cartText(0, 2), QStringLiteral("208.80"));
        QCOMPARE(f->text(QStringLiteral("subtotal")), QStringLiteral("KES 180.00"));
        QCOMPARE(f->text(QStringLiteral("tax")), QStringLiteral("KES 28.80"));
    }

    void wholesaleTier()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1002"));
        // One scan and eight clicks give 9 crates, one short of the wholesale minimum, so the row
        // still reads 9 x 100 = 900.00.
        for (int i = 0; i < 8; ++i)
            QTest::mouseClick(f->cartButton(0, QStringLiteral("plus")), Qt::LeftButton);
        QCOMPARE(cartText(0, 0), QStringLiteral("Soda Crate"));
        QCOMPARE(cartText(0, 2), QStringLiteral("900.00"));
        // The tenth crate moves the whole line to the lower price, not just the units above the
        // limit: 10 x 80 = 800.00, which is less than the nine cost before.
        QTest::mouseClick(f->cartButton(0, QStringLiteral("plus")), Qt::LeftButton);
        QCOMPARE(cartText(0, 0), QStringLiteral("Soda Crate  [Wholesale @ 80.00]"));
        QCOMPARE(cart()->item(0, 0)->foreground().color(), QColor("#059669"));
        QCOMPARE(cartText(0, 2), QStringLiteral("800.00"));
    }

    void customerTier()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1003"));
        QCOMPARE(cartText(0, 2), QStringLiteral("100.00"));
        // The soap is already in the cart when the customer is recognised, so this checks that
        // existing lines are priced again, from 100.00 to 95.00, without a new scan or the Enter
        // key.
        typeInto(QStringLiteral("customerPhone"), QStringLiteral("0712 345 678"));
        QCOMPARE(cartText(0, 0), QStringLiteral("Soap  [VIP Member @ 95.00]"));
        QCOMPARE(cartText(0, 2), QStringLiteral("95.00"));
        // Clearing the customer reverts the cart to retail prices.
        f->find<QLineEdit>(QStringLiteral("customerPhone"))->clear();
        QVERIFY(!f->page()->customerMatched());
        QVERIFY(!f->find<QFrame>(QStringLiteral("customerPanel"))->isVisible());
        QCOMPARE(cartText(0, 2), QStringLiteral("100.00"));
    }

    // An empty value in the last column means that no customer may be matched.
    void customerMatching_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("matched");
        // The stored +254712345678 and the typed 0712 345 678 share the digits 712345678; the
        // prefix and the blanks must not prevent the match.
        QTest::addRow("local phone form") << ""
                                          << "0712 345 678"
                                          << "c-wanjiku";
        QTest::addRow("name in another case") << "wanjiku kamau"
                                              << ""
                                              << "c-wanjiku";
        // Letter case is ignored, but a doubled blank inside the name makes it a different name.
        QTest::addRow("name with inner blanks") << "Wanjiku  Kamau"
                                                << ""
                                                << "";
        // These six digits are the end of Wanjiku's number, so a plain comparison of endings would
        // wrongly pick her.
        QTest::addRow("six digits are not a phone") << ""
                                                    << "345678"
                                                    << "";
        // A phone that belongs to nobody does not block the match by name.
        QTest::addRow("unknown phone, known name") << "Otieno"
                                                   << "0799999999"
                                                   << "c-otieno";
    }
    void customerMatching()
    {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(QString, matched);
        QVERIFY(f->openPage());
        // The name goes in first and the phone second, so the result is the one after the last key
        // press with both fields filled. An empty value types nothing.
        typeInto(QStringLiteral("customerName"), name);
        typeInto(QStringLiteral("customerPhone"), phone);
        QCOMPARE(f->page()->customerMatched(), !matched.isEmpty());
        // With no match the returned customer has an empty id, which is what the empty column
        // compares with.
        QCOMPARE(f->page()->matchedCustomer().id, matched);
        QCOMPARE(f->find<QFrame>(QStringLiteral("customerPanel"))->isVisible(), !matched.isEmpty());
    }

    void customerSummary()
    {
        QVERIFY(f->vault()->topUpCustomerWallet(kTillTenant, QStringLiteral("c-wanjiku"),
                                                QStringLiteral("Cash"), QString(), nullptr, 250));
        // At 2.5 per point the 120 points are worth KES 300, the figure expected in the summary.
        QVERIFY(
            f->vault()->writeSecureValue(QStringLiteral("loyalty_value_per_point"), QStringLiteral("2.5")));
        // A usable pass shows its plan and the days to its expiry.
        CustomerMembership pass;
        pass.customer_id = QStringLiteral("c-wanjiku");
        pass.customer_name = QStringLiteral("Wanjiku Kamau");
        pass.plan_name = QStringLiteral("Gold Monthly");
        QVERIFY(f->vault()->issueMembershipPass(kTillTenant, pass, QStringLiteral("Cash")));
        // The expiry date is read from pass after the call, as issueMembershipPass() fills it in.
        // The days are counted from the vault's clock and not the computer's, so the expected text
        // does not depend on the day the test runs.
        const qint64 daysLeft = f->vault()->clock().today().daysTo(QDate::fromString(pass.expiry_date, Qt::ISODate));
        // daysTo() gives 0 for an invalid date, so this also catches a pass that came back without
        // an expiry date.
        QVERIFY(daysLeft >= 28);
        QVERIFY(f->openPage());
        typeInto(QStringLiteral("customerPhone"), QStringLiteral("0712345678"));
        QCOMPARE(f->text(QStringLiteral("customerSummary")),
                 QStringLiteral(
                     "★ Wanjiku Kamau  ·  120 Loyalty Pts (= KES 300)  ·  Wallet: KES 250.00  ·  Tier: VIP "
                     "Member  ·  Pass: Gold Monthly (%1d left)")
                     .arg(daysLeft));
        // The checkbox carries the customer's point balance in its label. The same pointer is used
        // again below, where a customer with 0 points must hide it.
        auto *redeem = f->find<QCheckBox>(QStringLiteral("redeemPoints"));
        QVERIFY(redeem->isVisible());
        QCOMPARE(redeem->text(), QStringLiteral("Redeem 120 pts"));
        // Nothing but the name for an account without points, wallet or tier.
        f->find<QLineEdit>(QStringLiteral("customerPhone"))->clear();
        // The phone was cleared before this, so the name alone selects Otieno. Even with no points
        // the summary keeps its points part; the wallet, tier and pass parts drop out.
        typeInto(QStringLiteral("customerName"), QStringLiteral("Otieno"));
        QCOMPARE(f->text(QStringLiteral("customerSummary")),
                 QStringLiteral("★ Otieno  ·  0 Loyalty Pts (= KES 0)"));
        QVERIFY(!redeem->isVisible());
    }

    // What a customer owes on credit, in the summary and in the picker's last
    // column; Wanjiku, who owes nothing, shows no debt beside them.
    void customerDebt_data()
    {
        QTest::addColumn<double>("paid"); // on a credit sale of 300; below 0: no sale
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("debt"); // the summary's last segment; empty: none
        QTest::addColumn<QString>("owed"); // the picker's column
        // 300 sold less 100 paid leaves 200. With a limit of 0 the summary ends after the debt and
        // shows no limit.
        QTest::addRow("unpaid credit sale") << 100.0 << 0.0 << "  ·  Deni Owed: KES 200.00"
                                            << "KES 200.00";
        QTest::addRow("no credit sale") << -1.0 << 0.0 << ""
                                        << "KES 0.00";
        QTest::addRow("credit sale paid in full") << 300.0 << 0.0 << ""
                                                  << "KES 0.00";
        // A limit is enough to show the segment, even though the debt is 0.00. The limit is
        // written with a thousands separator and no decimals, the debt with two.
        QTest::addRow("limit without debt") << -1.0 << 5000.0 << "  ·  Deni Owed: KES 0.00 / Limit: KES 5,000"
                                            << "KES 0.00";
        // A payment of 0 still posts a sale, unlike -1, so the full 300 is owed.
        QTest::addRow("debt and limit") << 0.0 << 25000.0 << "  ·  Deni Owed: KES 300.00 / Limit: KES 25,000"
                                        << "KES 300.00";
    }
    void customerDebt()
    {
        QFETCH(double, paid);
        QFETCH(double, limit);
        QFETCH(QString, debt);
        QFETCH(QString, owed);
        // The customer and the sale are stored before the page opens, so both the summary and the
        // picker must work the debt out from what the vault holds.
        addCustomer(QStringLiteral("c-debtor"), QStringLiteral("Baraka Hardware"),
                    QStringLiteral("0722000111"), 0, QStringLiteral("retail"), limit);
        if (paid >= 0) {
            FinancialDocument sale;
            sale.tenant_id = kTillTenant;
            sale.currency = QStringLiteral("KES");
            sale.customer_name = QStringLiteral("Baraka Hardware");
            sale.payment_method = QStringLiteral("Credit");
            // The customer's id and the amount paid travel in the sale's metadata as JSON; the id
            // has to equal the one given to addCustomer() above for the debt to land on this
            // account.
            sale.metadata = QString::fromUtf8(
                QJsonDocument(QJsonObject{{"customer_id", "c-debtor"}, {"amount_paid", paid}})
                    .toJson(QJsonDocument::Compact));
            CartLine rice;
            // Rice costs 300 and is untaxed, so the amount owed is simply 300 less what was paid.
            // Looking it up by barcode fills the line with the stored product.
            QVERIFY(f->vault()->findInventoryItemByBarcode(kTillTenant, QStringLiteral("1005"), &rice.item));
            rice.qty = 1;
            QString error;
            QVERIFY2(f->vault()->postTillSale(sale, {rice}, &error), qPrintable(error));
        }
        QVERIFY(f->openPage());

        typeInto(QStringLiteral("customerName"), QStringLiteral("Baraka Hardware"));
        const QString summary = f->text(QStringLiteral("customerSummary"));
        QVERIFY2(summary.startsWith(QStringLiteral("★ Baraka Hardware  ·  ")), qPrintable(summary));
        // Without debt the words may not appear anywhere. With debt the segment must be the very
        // end of the text, so an unexpected limit after "KES 200.00" would fail too.
        if (debt.isEmpty())
            QVERIFY2(!summary.contains(QStringLiteral("Deni Owed")), qPrintable(summary));
        else
            QVERIFY2(summary.endsWith(debt), qPrintable(summary));
        // Changing to Wanjiku on the same page shows that the previous customer's debt does not
        // linger in the summary.
        f->find<QLineEdit>(QStringLiteral("customerName"))->clear();
        typeInto(QStringLiteral("customerPhone"), QStringLiteral("0712345678"));
        QVERIFY(!f->text(QStringLiteral("customerSummary")).contains(QStringLiteral("Deni Owed")));

        QMap<QString, QString> shown; // name -> owed column
        QString header;
        // The handler runs while the click below is being processed. It collects what the picker
        // shows and closes it, and the comparisons follow once the page has control again.
        f->questions.dialogs = [&](QDialog *dialog) {
            auto *table = dialog->findChild<QTableView *>(QStringLiteral("CustomerTable"));
            QAbstractItemModel *m = table->model();
            header = m->headerData(3, Qt::Horizontal).toString();
            for (int r = 0; r < m->rowCount(); ++r)
                shown.insert(m->index(r, 0).data().toString(), m->index(r, 3).data().toString());
            // The filter keeps each row's figure.
            auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("CustomerSearch"));
            search->setFocus();
            QTest::keyClicks(search, QStringLiteral("baraka"));
            // If the search leaves more or less than one row, nothing is stored under "filtered".
            // The lookup below then gives an empty string, which differs from every expected
            // amount.
            if (m->rowCount() == 1)
                shown.insert(QStringLiteral("filtered"), m->index(0, 3).data().toString());
            return int(QDialog::Rejected);
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("pick")), Qt::LeftButton);
        QCOMPARE(header, QStringLiteral("Credit / Deni Owed"));
        QCOMPARE(shown.value(QStringLiteral("Baraka Hardware")), owed);
        QCOMPARE(shown.value(QStringLiteral("filtered")), owed);
        QCOMPARE(shown.value(QStringLiteral("Wanjiku Kamau")), QStringLiteral("KES 0.00"));
    }

    void customerPicker()
    {
        QVERIFY(f->openPage());
        // The search finds Otieno by the start of his phone number. No row is clicked before OK,
        // so the picker itself must have the sole match selected.
        f->questions.dialogs = [](QDialog *dialog) {
            auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("CustomerSearch"));
            search->setFocus();
            QTest::keyClicks(search, QStringLiteral("0733"));
            auto *table = dialog->findChild<QTableView *>(QStringLiteral("CustomerTable"));
            // Rejecting leaves the customer fields empty, and the comparisons after the click then
            // fail. The cast to int is needed because both returns of the lambda must have the
            // same type.
            if (table->model()->rowCount() != 1) return int(QDialog::Rejected);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            return dialog->result();
        };
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("pick")), Qt::LeftButton);
        QCOMPARE(f->find<QLineEdit>(QStringLiteral("customerName"))->text(), QStringLiteral("Otieno"));
        QCOMPARE(f->find<QLineEdit>(QStringLiteral("customerPhone"))->text(), QStringLiteral("0733000111"));
        QCOMPARE(f->page()->matchedCustomer().id, QStringLiteral("c-otieno"));
    }

    // Automatic promotions first, then the voucher on what they leave, then
    // points on what is still left: no point is spent on a total that a
    // promotion already covers.
    void promotionVoucherAndPoints_data()
    {
        QTest::addColumn<double>("voucher");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("promo");
        QTest::addColumn<QString>("loyalty"); // empty: the row is hidden
        QTest::addColumn<QString>("total");
        // Rice costs 300. The happy hour takes 10%, which is 30, and the voucher 100, together
        // 130. Of the remaining 170, 50 points pay 50 at one shilling each, and 120 is due.
        QTest::addRow("all three") << 100.0 << 50 << "- KES 130.00"
                                   << "- KES 50.00 (50 pts)"
                                   << "KES 120.00";
        // After the promotions 170 is left, so 170 of the 1000 points are used and the total stops
        // at zero.
        QTest::addRow("points capped at the rest") << 100.0 << 1000 << "- KES 130.00"
                                                   << "- KES 170.00 (170 pts)"
                                                   << "KES 0.00";
        // The happy hour leaves 270, and the voucher of 500 gives no more than that. The
        // promotions thus show 300 and not 530, and the points row disappears although the box is
        // ticked.
        QTest::addRow("promotions cover the total") << 500.0 << 1000 << "- KES 300.00"
                                                    << ""
                                                    << "KES 0.00";
    }
    void promotionVoucherAndPoints()
    {
        QFETCH(double, voucher);
        QFETCH(int, points);
        QFETCH(QString, promo);
        QFETCH(QString, loyalty);
        QFETCH(QString, total);
        PromoVoucherRule hour;
        hour.rule_type = QStringLiteral("happy_hour");
        hour.title = QStringLiteral("Afternoon");
        hour.value = 10;
        // The fixed clock reads 15:30, which is inside an hour that starts at 15.
        hour.start_hour = 15;
        QVERIFY(f->vault()->savePromoVoucherRule(kTillTenant, hour));
        PromoVoucherRule gift;
        gift.rule_type = QStringLiteral("gift_voucher");
        gift.code = QStringLiteral("GIFT-9");
        gift.value = voucher;
        QVERIFY(f->vault()->savePromoVoucherRule(kTillTenant, gift));
        addCustomer(QStringLiteral("c-points"), QStringLiteral("Achieng"), QStringLiteral("0700111222"),
                    points);
        QVERIFY(f->openPage());

        scan(QStringLiteral("1005"));
        typeInto(QStringLiteral("customerPhone"), QStringLiteral("0700111222"));
        // The points are ticked before the voucher is entered, so the page must work them out
        // again afterwards: with 1000 points and the 100 voucher, 170 is expected and not the 270
        // from before it.
        QTest::mouseClick(f->find<QCheckBox>(QStringLiteral("redeemPoints")), Qt::LeftButton);
        // The code is typed in small letters and must find the rule stored as GIFT-9.
        typeInto(QStringLiteral("voucher"), QStringLiteral("gift-9"));
        QTest::keyClick(f->find<QLineEdit>(QStringLiteral("voucher")), Qt::Key_Return);
        QCOMPARE(f->page()->appliedVoucherCode(), QStringLiteral("GIFT-9"));

        QVERIFY(f->find<QWidget>(QStringLiteral("promoRow"))->isVisible());
        QCOMPARE(f->text(QStringLiteral("promoTitle")), QStringLiteral("Promo: Afternoon + GIFT-9"));
        QCOMPARE(f->text(QStringLiteral("promoValue")), promo);
        QCOMPARE(f->find<QWidget>(QStringLiteral("loyaltyRow"))->isVisible(), !loyalty.isEmpty());
        if (!loyalty.isEmpty()) QCOMPARE(f->text(QStringLiteral("loyaltyValue")), loyalty);
        QCOMPARE(f->text(QStringLiteral("total")), total);
        // Promotions, voucher and points lower the amount due and leave the subtotal as it was.
        QCOMPARE(f->text(QStringLiteral("subtotal")), QStringLiteral("KES 300.00"));
        // Building the sale redeems nothing.
        QCOMPARE(f->vault()->loadPromoVoucherRules(kTillTenant).front().remaining_balance, voucher);
        // Emptying the field drops the code.
        f->find<QLineEdit>(QStringLiteral("voucher"))->clear();
        QCOMPARE(f->text(QStringLiteral("promoTitle")), QStringLiteral("Promo: Afternoon"));
    }

    void unknownVoucher()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1005"));
        typeInto(QStringLiteral("voucher"), QStringLiteral("nope"));
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("applyVoucher")), Qt::LeftButton);
        QCOMPARE(
            toastOf(f->page()),
            (QStringList{QStringLiteral("Invalid or Expired Code"),
                         QStringLiteral("Promo / Gift Voucher \"NOPE\" is not active or cart is empty.")}));
        // The refused code stays recorded, in capitals, yet it takes nothing off the total.
        QCOMPARE(f->page()->appliedVoucherCode(), QStringLiteral("NOPE"));
        QCOMPARE(f->text(QStringLiteral("total")), QStringLiteral("KES 300.00"));
    }

    // Plus, minus, remove and quantity are names of cart buttons and go straight to cartButton();
    // scale, hold and clear have branches of their own.
    void viewOnlyCannotChangeTheCart_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addRow("plus") << "plus";
        QTest::addRow("minus") << "minus";
        QTest::addRow("remove") << "remove";
        QTest::addRow("quantity") << "quantity";
        QTest::addRow("scale label") << "scale";
        QTest::addRow("hold key") << "hold";
        QTest::addRow("clear") << "clear";
    }
    void viewOnlyCannotChangeTheCart()
    {
        QFETCH(QString, action);
        QVERIFY(f->openPage());
        // The cart is filled before the role changes, so there is something that a forbidden
        // action could alter.
        scan(QStringLiteral("1004"));
        scan(QStringLiteral("1001"));
        becomeViewOnly();
        // Should a dialog open after all, it is closed without any input. Its title would still be
        // found by the checks on questions.asked at the end.
        f->questions.dialogs = [](QDialog *dialog) { return dialog->result(); };
        const std::vector<CartLine> before = f->page()->cartLines();
        if (action == QLatin1String("scale")) {
            // The return value does not matter here; the comparison of the cart afterwards
            // decides.
            QVERIFY(f->page()->handleScannedCode(QStringLiteral("2000004012507")) || true);
        } else if (action == QLatin1String("hold")) {
            // Qt delivers shortcuts to the active window, so the page is activated before F4 is
            // pressed.
            f->page()->activateWindow();
            QTest::keyClick(f->page(), Qt::Key_F4);
        } else if (action == QLatin1String("clear")) {
            QVERIFY(!f->find<QPushButton>(QStringLiteral("clear"))->isEnabled());
            QCOMPARE(f->find<QPushButton>(QStringLiteral("clear"))->toolTip(),
                     QStringLiteral("View-only access for your current role"));
            // The button is disabled, so the method is called directly: it has to refuse by itself
            // and not rely on the button.
            f->page()->clearCart();
        } else {
            QTest::mouseClick(f->cartButton(0, action), Qt::LeftButton);
        }
        // The sizes are compared first, which keeps the index in the loop below within both lists.
        QCOMPARE(f->page()->cartLines().size(), before.size());
        for (std::size_t i = 0; i < before.size(); ++i)
            QCOMPARE(f->page()->cartLines()[i].qty, before[i].qty);
        QVERIFY(!f->questions.asked.contains(QStringLiteral("Hold / Park Current Sale (F4)")));
        QVERIFY(f->questions.asked.filter(QStringLiteral("Calculator")).isEmpty());
        // Besides the missing question, no parked sale may have been stored.
        QVERIFY(f->vault()->loadParkedCarts(kTillTenant).empty());
    }

    void serialsPickedAndRefusedTwice()
    {
        QVERIFY(f->openPage());
        // Each prompt uses up one answer. The two first scans take these, and the last scan of the
        // test finds none left, which counts as cancelling.
        f->questions.texts = {QStringLiteral("IMEI-2"), QStringLiteral("imei-3")};
        scan(QStringLiteral("1006"));
        QCOMPARE(f->questions.asked.last(), QStringLiteral("Select or Scan Serial / IMEI"));
        QCOMPARE(f->questions.choicesOffered, (QStringList{"IMEI-1", "IMEI-2", "IMEI-3"}));
        scan(QStringLiteral("1006"));
        // The serial already in the cart is not offered again.
        QCOMPARE(f->questions.choicesOffered, (QStringList{"IMEI-1", "IMEI-3"}));
        // Units with serials share one line, whose quantity equals the number of serials. The
        // second serial is kept in the small letters in which it was entered.
        QCOMPARE(f->page()->cartLines().size(), std::size_t(1));
        QCOMPARE(f->page()->cartLines()[0].qty, 2.0);
        QCOMPARE(f->page()->cartLines()[0].serial_numbers, (QStringList{"IMEI-2", "imei-3"}));
        QCOMPARE(cartText(0, 0), QStringLiteral("Phone X\nSN/IMEI: IMEI-2, imei-3"));
        // The same unit scanned again, in any case, is refused.
        QVERIFY(f->page()->handleScannedCode(QStringLiteral("Imei-2")));
        // A refused serial still counts as a handled code. The message names the serial as IMEI-2
        // and not in the spelling just scanned.
        QCOMPARE(toastOf(f->page()),
                 (QStringList{QStringLiteral("Serial Already in Cart"),
                              QStringLiteral("IMEI / Serial IMEI-2 is already in the current cart.")}));
        QCOMPARE(f->page()->cartLines()[0].qty, 2.0);
        // A cancelled prompt adds nothing.
        scan(QStringLiteral("1006"));
        QCOMPARE(f->page()->cartLines()[0].qty, 2.0);
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("expiry");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("added");
        QTest::addColumn<QString>("toast");
        // The fixed day is 12 May 2026, so the day before is the nearest expired date. The
        // question is asked, and the answer alone decides whether the line is added.
        QTest::addRow("expired, refused") << "2026-05-11" << false << true << false << "";
        QTest::addRow("expired, accepted") << "2026-05-11" << true << true << true << "";
        // A batch can still be sold on its expiry day without a question. The time part after the
        // date must not turn it into an expired one.
        QTest::addRow("expires today")
            << "2026-05-12T00:00:00" << false << false << true << "Near-Expiry Batch (FEFO)";
        // 11 June is exactly 30 days after 12 May and still brings the near-expiry notice.
        QTest::addRow("in a month") << "2026-06-11" << false << false << true << "Near-Expiry Batch (FEFO)";
        QTest::addRow("later") << "2026-06-12" << false << false << true << "";
        // A text that is no date neither raises the question nor stops the sale.
        QTest::addRow("not a date") << "soon" << false << false << true << "";
    }
    void expiry()
    {
        QFETCH(QString, expiry);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, added);
        QFETCH(QString, toast);
        InventoryItem milk = product(QStringLiteral("p-milk"), QStringLiteral("Milk"), 55);
        milk.barcode = QStringLiteral("2001");
        milk.batch_number = QStringLiteral("B7");
        milk.expiry_date = expiry;
        QVERIFY(f->save(milk));
        QVERIFY(f->openPage());
        // Notices from opening the page are removed, so the first one found below comes from the
        // scan.
        dropToasts(f->page());
        f->questions.yesNo = {answer};
        // Called directly and not through scan(), which would demand a true result even when the
        // cashier refuses the batch.
        f->page()->handleScannedCode(QStringLiteral("2001"));
        QCOMPARE(f->questions.asked.contains(QStringLiteral("Expired Batch Alert (FEFO Protection)")), asked);
        if (asked)
            QCOMPARE(f->questions.lastText,
                     QStringLiteral("Milk [Batch B7] expired on 2026-05-11.\n\nDo you really want to "
                                    "add an expired batch to this sale?"));
        QCOMPARE(f->page()->cartLines().size(), std::size_t(added ? 1 : 0));
        // An empty toast column skips this comparison. value(0) gives an empty string when there
        // is no notice, where an index would run past the end.
        if (!toast.isEmpty()) QCOMPARE(toastOf(f->page()).value(0), toast);
    }

    void calculatorSellsByBudget()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1004"));
        QString intro;
        double shown = 0;
        // 250 / 160 is 1.5625, rounded to three decimals 1.563. The line is then priced from the
        // rounded quantity, 1.563 x 160 = 250.08, so it may differ from the budget by a few cents.
        useCalculator(QStringLiteral("CalculatorBudget"), QStringLiteral("250"), true, &intro, &shown);
        QCOMPARE(shown, 1.563);
        QVERIFY(intro.contains(QStringLiteral("Unit Price: <b>KES 160.00 / kg</b>")));
        QCOMPARE(f->page()->cartLines()[0].qty, 1.563);
        QCOMPARE(cartText(0, 2), QStringLiteral("250.08"));
        QCOMPARE(f->cartButton(0, QStringLiteral("quantity"))->text(), QStringLiteral("1.563"));
        // Cancel changes nothing, whatever was typed.
        useCalculator(QStringLiteral("CalculatorQuantity"), QStringLiteral("7"), false);
        QCOMPARE(f->page()->cartLines()[0].qty, 1.563);
    }

    void calculatorTaxIncluded()
    {
        QVERIFY(f->openPage());
        scan(QStringLiteral("1001"));
        QString intro;
        double shown = 0;
        // The budget is what the customer hands over, so it is divided by the price with tax: 58 /
        // 116 = 0.5. Using the price of 100 would give 0.58.
        useCalculator(QStringLiteral("CalculatorBudget"), QStringLiteral("58"), true, &intro, &shown);
        QVERIFY(intro.contains(QStringLiteral("KES 116.00 / pcs")));
        QCOMPARE(shown, 0.5);
        QCOMPARE(f->page()->cartLines()[0].qty, 0.5);
    }

    void clearingAudits()
    {
        QVERIFY(f->openPage());
        // The empty cart is cleared before the events are counted, so the one extra event expected
        // below belongs to the second clearing.
        f->page()->clearCart();
        const int before = int(f->vault()->listSecurityAuditEvents(kTillTenant, 50).size());
        scan(QStringLiteral("1001"));
        scan(QStringLiteral("1005"));
        typeInto(QStringLiteral("customerName"), QStringLiteral("Otieno"));
        typeInto(QStringLiteral("voucher"), QStringLiteral("X"));
        // Writes the draft at once. Without it the last check could pass simply because no draft
        // had been stored yet.
        f->page()->flushCartDraft();
        QTest::mouseClick(f->find<QPushButton>(QStringLiteral("clear")), Qt::LeftButton);
        const std::vector<SecurityAuditEvent> events = f->vault()->listSecurityAuditEvents(kTillTenant, 50);
        QCOMPARE(int(events.size()), before + 1);
        // The newest event comes first in the list.
        QCOMPARE(events.front().event_type, QStringLiteral("cart_clear"));
        QCOMPARE(events.front().severity, QStringLiteral("warning"));
        // The amount includes tax: bread 116 and rice 300 make 416.00. The count is of cart lines.
        QCOMPARE(events.front().summary,
                 QStringLiteral("Cleared active POS cart containing 2 line item(s) (KES 416.00)"));
        QVERIFY(f->page()->cartLines().empty());
        QVERIFY(f->find<QLineEdit>(QStringLiteral("customerName"))->text().isEmpty());
        QVERIFY(f->find<QLineEdit>(QStringLiteral("voucher"))->text().isEmpty());
        QVERIFY(f->vault()->readSecureValue(QStringLiteral("pos_cart_draft")).isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestTillCart)
#include "tst_tillcart.moc"
