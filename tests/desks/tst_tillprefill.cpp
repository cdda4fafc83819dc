// A sale rung up at the till is dispatched, claimed, booked or lent
// containers without typing it again: the desks opened from the till start
// from its customer and what the cart comes to; opened elsewhere they keep
// their own starting values.
#include "DeskFixture.h"
#include "../pages/TillPageFixture.h"

#include "data/tables/CatalogueSnapshot.h"
#include "pages/pos/PosPage.h"

#include "records/SalesModules.h"
#include "uikit/TillCart.h"

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A till as the desks see it: a customer typed in, a cart and its amount due.
class FakeTill : public QWidget, public TillCart {
public:
    // Set independently of `due`: nothing here adds the lines up, so a test can pair a filled cart
    // with an amount due of zero.
    std::vector<CartLine> lines;
    double due = 0;
    TillCustomer customer;

    const std::vector<CartLine> &tillCartLines() const override { return lines; }
    double tillAmountDue() const override { return due; }
    TillCustomer tillCustomer() const override { return customer; }
    // From here on the overrides refuse or do nothing, and the `QString *` outputs are left
    // untouched. What a test puts in the three fields therefore stays as it was for the whole
    // test.
    bool takeHandoffLine(const CartLine &, const TillCustomer &, QString *) override { return false; }
    void emptyTillCart() override {}
    bool hasTillMessaging() const override { return false; }
    bool sendTillWhatsApp(const QString &, const QString &,
                          std::function<void(bool, const QString &, const QString &)>) override
    {
        return false;
    }
    bool replaceTillCart(const std::vector<CartLine> &, const TillCustomer &, QString *) override { return false; }
    void clearTillSale() override {}
    void refreshTillTables() override {}
    QString printTillOrderTicket(const HospitalityTab &, QWidget *) override { return {}; }
};

QString text(DeskDialog &desk, const char *name)
{
    // The name must belong to an input that is a QLineEdit, as qobject_cast gives null for any
    // other kind of widget.
    return qobject_cast<QLineEdit *>(desk.input(QLatin1String(name)))->text();
}

double number(DeskDialog &desk, const char *name)
{
    // Same rule as text(), for inputs that are a QDoubleSpinBox. The value read back is already
    // rounded to the box's decimals and held within its range.
    return qobject_cast<QDoubleSpinBox *>(desk.input(QLatin1String(name)))->value();
}

} // namespace

class TestTillPrefill : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs each `_data` slot with the slot of the same name and runs that one once per
    // row; fromTheTillPage() has no rows and runs once.
    void dispatch_data();
    void dispatch();
    void splitClaim_data();
    void splitClaim();
    void customer_data();
    void customer();
    void fromTheTillPage();
};

void TestTillPrefill::dispatch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("cod");
    QTest::newRow("a customer's sale") << "Achieng Otieno" << "0722000111" << 4350.5 << 4350.5;
    // With an empty name, dispatch() checks the starting values only and submits nothing.
    QTest::newRow("nobody named, nothing due") << "" << "" << 0.0 << 0.0;
}

void TestTillPrefill::dispatch()
{
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(double, due);
    QFETCH(double, cod);
    DeskFixture f;
    QVERIFY(f.opened);
    FakeTill till;
    till.customer = TillCustomer{name, phone, false, QString()};
    till.due = due;
    // The till is filled in before this line because the inputs are compared straight after
    // construction. The desk is declared after the till, the fixture and its answers, so it is
    // destroyed before the objects it points to.
    DeskDialog desk(&till, f.vault(), *declaredDesk(QStringLiteral("delivery_dispatch")), &f.answers);
    QCOMPARE(text(desk, "recipient"), name);
    QCOMPARE(text(desk, "phone"), phone);
    QCOMPARE(number(desk, "cod"), cod);
    // What was put in is what is dispatched.
    if (!name.isEmpty()) {
        // The address is typed in by hand, while recipient, phone and amount are left as
        // prefilled, so the stored record shows that the prefilled values themselves are
        // submitted.
        qobject_cast<QLineEdit *>(desk.input(QStringLiteral("address")))->setText(QStringLiteral("Kilimani"));
        f.answers.answer = answerWith(nullptr);
        QVERIFY(desk.submit().ok);
        const DeliveryDispatch stored = f.vault()->loadDeliveryDispatches(f.vault()->currentTenantId()).at(0);
        QCOMPARE(stored.customer_name, name);
        QCOMPARE(stored.customer_phone, phone);
        QCOMPARE(stored.cod_amount, cod);
    }
}

void TestTillPrefill::splitClaim_data()
{
    QTest::addColumn<int>("cartLines");
    QTest::addColumn<double>("due");
    QTest::addColumn<double>("gross");
    QTest::addColumn<double>("copay");
    // The expected figures are those of a desk opened away from the till, 8500 and 1700, although
    // the patient's name is still taken from the till.
    QTest::newRow("empty cart keeps the desk's own") << 0 << 0.0 << 8500.0 << 1700.0;
    // 1234.56 * 0.2 = 246.912, which rounds to 247; the gross keeps its cents.
    QTest::newRow("a fifth rounded to a shilling") << 2 << 1234.56 << 1234.56 << 247.0;
    // 12.5 * 0.2 = 2.5, a tie that goes up to 3; rounding ties to the even number would give 2.
    QTest::newRow("half a shilling rounds up") << 1 << 12.5 << 12.5 << 3.0;
    // One line with nothing due still counts as a sale, so the gross is 1 and not the desk's own
    // 8500. The co-pay is 0 whether the fifth is taken of 0 or of 1, since 0.2 rounds down.
    QTest::newRow("all discounted: the gross at its least") << 1 << 0.0 << 1.0 << 0.0;
}

void TestTillPrefill::splitClaim()
{
    QFETCH(int, cartLines);
    QFETCH(double, due);
    QFETCH(double, gross);
    QFETCH(double, copay);
    DeskFixture f;
    QVERIFY(f.opened);
    FakeTill till;
    till.customer = TillCustomer{QStringLiteral("Wanjiku Kamau"), QString(), false, QString()};
    // Default-made lines are enough, as the rows differ only in whether the cart has lines and in
    // the amount due.
    till.lines.resize(size_t(cartLines));
    till.due = due;
    DeskDialog desk(&till, f.vault(), *declaredDesk(QStringLiteral("insurance_split_claims")), &f.answers);
    QCOMPARE(text(desk, "patient"), QStringLiteral("Wanjiku Kamau"));
    QCOMPARE(number(desk, "gross"), gross);
    QCOMPARE(number(desk, "copay"), copay);
    // The co-pay is a starting suggestion, not a share kept in step.
    qobject_cast<QDoubleSpinBox *>(desk.input(QStringLiteral("gross")))->setValue(20000);
    // A fifth of 20000 would be 4000, which no row expects, so a co-pay that followed the gross
    // would fail here in every row.
    QCOMPARE(number(desk, "copay"), copay);

    // Opened away from the till, the desk starts from its own values.
    QWidget elsewhere;
    DeskDialog plain(&elsewhere, f.vault(), *declaredDesk(QStringLiteral("insurance_split_claims")), &f.answers);
    QVERIFY(text(plain, "patient").isEmpty());
    QCOMPARE(number(plain, "gross"), 8500.0);
    QCOMPARE(number(plain, "copay"), 1700.0);
}

void TestTillPrefill::customer_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("nameInput");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    // Left out of these texts are the name and phone, which must come from the till.
    QTest::addColumn<QStringList>("rest"); // the other required texts, "input=text"
    QTest::newRow("containers") << "returnable_containers" << "customer" << "Baraka Hardware" << "0733444555"
                                << QStringList();
    QTest::newRow("appointments") << "service_appointments" << "client" << "Njeri Wambui" << "0700111222"
                                  << QStringList{"service=Braiding"};
    QTest::newRow("containers, nobody at the till") << "returnable_containers" << "customer" << "" << ""
                                                    << QStringList();
    QTest::newRow("appointments, nobody at the till") << "service_appointments" << "client" << "" << ""
                                                      << QStringList{"service=Braiding"};
}

// The till's customer is the container's borrower and the booking's client,
// as typed there; with nobody named the inputs stay empty.
void TestTillPrefill::customer()
{
    QFETCH(QString, desk);
    QFETCH(QString, nameInput);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QStringList, rest);
    DeskFixture f;
    QVERIFY(f.opened);
    FakeTill till;
    till.customer = TillCustomer{name, phone, false, QString()};
    DeskDialog dialog(&till, f.vault(), *declaredDesk(desk), &f.answers);
    QCOMPARE(text(dialog, qPrintable(nameInput)), name);
    QCOMPARE(text(dialog, "phone"), phone);
    // The rows with nobody named end here, before anything is submitted.
    if (name.isEmpty()) return;
    // What was put in is what is stored.
    fillForm(&dialog, rest);
    // fillForm() was given only `rest`, so the name looked for in the list below can only have
    // come from the prefill.
    QVERIFY(dialog.submit().ok);
    QCOMPARE(dialog.model()->rowCount(), 1);
    bool listed = false;
    // Every column is searched, so the check does not depend on where each of the two desks shows
    // the name.
    for (int c = 0; c < dialog.model()->columnCount(); ++c)
        listed = listed || dialog.model()->index(0, c).data().toString().contains(name);
    QVERIFY2(listed, qPrintable(name));

    // Opened away from the till, the desk starts empty.
    QWidget elsewhere;
    // This desk opens on the same vault after the record was stored, so its empty inputs also show
    // that they are not filled from earlier records.
    DeskDialog plain(&elsewhere, f.vault(), *declaredDesk(desk), &f.answers);
    QVERIFY(text(plain, qPrintable(nameInput)).isEmpty());
    QVERIFY(text(plain, "phone").isEmpty());
}

void TestTillPrefill::fromTheTillPage()
{
    TillPageFixture till;
    QVERIFY(till.opened && till.openPage());
    QVERIFY(till.save(product(QStringLiteral("p-tv"), QStringLiteral("43in Smart TV"), 1000)));
    till.page()->reloadCatalog();
    CartLine line;
    // The line's item is read back from the vault by the id in the catalogue snapshot, so the cart
    // holds the product as stored.
    QVERIFY(till.vault()->inventoryItemById(kTillTenant, till.vault()->catalogueSnapshot(kTillTenant)->rows[0].id,
                                            &line.item));
    line.qty = 3;
    QString why;
    // Line and customer enter the page in one call, with no typing into its widgets.
    QVERIFY(till.page()->takeHandoffLine(line, {QStringLiteral("Mama Njeri"), QStringLiteral("0711222333"), false, QString()},
                                         &why));
    // Taken from the page and not worked out from the line, so the desks are held to the very
    // figure the till shows as due.
    const double due = till.page()->amountDue();
    // With nothing due, the cash amount would match an untouched zero and the claim's gross would
    // be 1, not `due`.
    QVERIFY(due > 0);
    // Declared ahead of the three desks that keep using it, so it outlives them. None of them is
    // submitted, so each reads the same unchanged sale.
    DeskAnswers answers;
    DeskDialog dispatch(till.page(), till.vault(), *declaredDesk(QStringLiteral("delivery_dispatch")), &answers);
    QCOMPARE(text(dispatch, "recipient"), QStringLiteral("Mama Njeri"));
    QCOMPARE(text(dispatch, "phone"), QStringLiteral("0711222333"));
    QCOMPARE(number(dispatch, "cod"), due);
    DeskDialog claim(till.page(), till.vault(), *declaredDesk(QStringLiteral("insurance_split_claims")), &answers);
    QCOMPARE(text(claim, "patient"), QStringLiteral("Mama Njeri"));
    QCOMPARE(number(claim, "gross"), due);
    // std::round takes halves away from zero, the same rule as the 2.5 to 3 row of
    // splitClaim_data().
    QCOMPARE(number(claim, "copay"), std::round(due * 0.2));
    DeskDialog booking(till.page(), till.vault(), *declaredDesk(QStringLiteral("service_appointments")), &answers);
    QCOMPARE(text(booking, "client"), QStringLiteral("Mama Njeri"));
    QCOMPARE(text(booking, "phone"), QStringLiteral("0711222333"));
}

// The class is declared with Q_OBJECT in a source file, so the moc output has to be included here
// for its slots to be found and run.
QTEST_MAIN(TestTillPrefill)
#include "tst_tillprefill.moc"
