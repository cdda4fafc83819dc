// The till's register desks with the till itself as their owner: bookings
// and outwork handed to the cart and settled only by the sale that is paid
// for them, layaway plans made from the cart, topped up and cancelled,
// promotion codes drawn or typed, and the till's desk buttons with counts.
#include "../desks/DeskFixture.h"
#include "ShotFolder.h"
#include "../pages/TillPageFixture.h"

#include "FaultVfs.h"
#include "StandinGateway.h"
#include "StandinProcess.h"

#include "data/sales/CartHandoffs.h"
#include "data/tables/CatalogueSnapshot.h"
#include "desks/pos/hooks/NewLayawayPlanDialog.h"
#include "desks/pos/hooks/RegisterHooks.h"
#include "pages/pos/PosPage.h"
#include "records/StaffRecords.h"
#include "services/cloud/ApiClient.h"
#include "services/payments/IntegrationGateway.h"

#include "uikit/Theme.h"

#include <QCompleter>
#include <QDateEdit>
#include <QDir>
#include <QRegularExpression>
#include <QStringListModel>

#include <sqlite3.h>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The appointments desk's row actions.
constexpr int kWhatsApp = 0;
// These numbers are both the action's index passed to act() and its bit in the row's action mask.
// Checkout and cancel together make 2 + 4 = 6, and WhatsApp adds 1 to make 7. A change in the
// order of the desk's row actions must be made here too.
constexpr int kCheckout = 1;
constexpr int kCancel = 2; // offered on every open booking

// The till with a desk opened over it, as the till's desk button opens it.
class RegisterDesk {
public:
    // Leaves `opened` false and stops at once when the fixture or its page fails to open, so a
    // test has to check `opened` before it touches the vault, the page or a desk.
    RegisterDesk()
    {
        opened = till.opened && till.openPage();
        if (!opened) return;
        // The clock is fixed because the tests compare stored and shown dates as text: a booking
        // reads "2026-03-02 10:00" and outwork is due on "2026-03-04". Another day here breaks
        // those comparisons.
        till.vault()->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
        DeskLauncher launcher;
        // The till is told that a desk exists only when it is declared, which is what
        // deskButtonCounts leans on when it expects no button for "job_cards".
        launcher.has = [](const QString &name) { return declaredDesk(name) != nullptr; };
        // Opening from the till does nothing here. Tests call open() below instead, which keeps
        // hold of the dialog and hands it the scripted answers.
        launcher.open = [](QWidget *, VaultDatabase *, const QString &) {};
        till.page()->setDeskLauncher(launcher);
    }
    // The dialog was built over the till's page and holds a pointer to `answers`, so it goes
    // before either of them.
    ~RegisterDesk() { close(); }

    VaultDatabase *vault() const { return till.vault(); }
    PosPage *page() const { return till.page(); }
    // Replaces the desk that is open, so a pointer to an earlier dialog, its inputs or its model
    // is dead after this call. Returns null for an undeclared name or a window that is not exposed
    // in time. A desk opened again is a new dialog and keeps nothing from the last one but what
    // the vault and the till hold.
    DeskDialog *open(const QString &name)
    {
        close();
        const DeskSpec *spec = declaredDesk(name);
        if (!spec) return nullptr;
        m_dialog = std::make_unique<DeskDialog>(till.page(), vault(), *spec, &answers);
        // The desk's own size counts only above 1000 by 640: a desk declared 900 by 700 is shown
        // at 1000 by 700.
        m_dialog->resize(std::max(spec->width, 1000), std::max(spec->height, 640));
        m_dialog->show();
        if (!QTest::qWaitForWindowExposed(m_dialog.get())) return nullptr;
        return m_dialog.get();
    }
    void close() { m_dialog.reset(); }
    DeskDialog *dialog() const { return m_dialog.get(); }
    // Gives null when the input is of another widget type, which type() uses to find out what it
    // is dealing with. Callers that use the result directly must name the right type, and a desk
    // must be open.
    template <class T> T *input(const QString &name) const
    {
        return qobject_cast<T *>(m_dialog->input(name));
    }
    // Replaces the text of a line edit or an editable combo key by key, so whatever listens to
    // typing runs as it would for a cashier. A fixed list is set by its entry instead. An input of
    // any other kind is left alone without a word, so spin boxes are set through input() and
    // setValue().
    void type(const QString &name, const QString &text) const
    {
        if (auto *edit = input<QLineEdit>(name)) {
            edit->clear();
            QTest::keyClicks(edit, text);
        } else if (auto *combo = input<QComboBox>(name)) {
            if (combo->isEditable()) {
                combo->lineEdit()->clear();
                QTest::keyClicks(combo->lineEdit(), text);
            } else {
                // findText gives -1 for a text the list lacks, which leaves the combo with nothing
                // chosen rather than with its old entry.
                combo->setCurrentIndex(combo->findText(text));
            }
        }
    }
    QString cell(int row, int column) const
    {
        return m_dialog->model()->index(row, column).data().toString();
    }
    int rows() const { return m_dialog->model()->rowCount(); }
    // Runs a row's action as its painted button does.
    DeskReply act(int row, int action) const { return m_dialog->runRowAction(row, action); }

    bool sellForCash() { return till.sellForCash(); }

    // Reads the vault afresh on each call, so it shows what is stored and not what a desk
    // displays. An unknown number gives an empty record, and a comparison of its status then fails
    // instead of crashing.
    ServiceAppointment booking(const QString &number) const
    {
        for (const ServiceAppointment &a : vault()->loadServiceAppointments(kTillTenant))
            if (a.appointment_number == number) return a;
        return {};
    }

    // False until the constructor has got through both the fixture and its page.
    bool opened = false;
    TillPageFixture till;
    DeskAnswers answers;

private:
    // Declared last so that it is destroyed first, ahead of the answers and the till it refers to.
    std::unique_ptr<DeskDialog> m_dialog;
};

// Only builds the record; the caller stores it. The tenant must be the till's, or the desks opened
// on that tenant would have no such person to list.
StaffMember staff(const QString &id, const QString &name)
{
    StaffMember m;
    m.id = id;
    m.tenant_id = kTillTenant;
    m.name = name;
    m.status = QStringLiteral("active");
    return m;
}

// Books through the desk's form as a cashier would; the toast it showed.
QStringList book(RegisterDesk &d, const QString &client, const QString &specialist, const QString &slot,
                 int minutes)
{
    // Fee, deposit and phone are not touched here. A test that needs them sets them before
    // calling, and whatever the form holds at the click is what gets booked.
    d.type(QStringLiteral("client"), client);
    d.type(QStringLiteral("service"), QStringLiteral("Braiding"));
    auto *who = d.input<QComboBox>(QStringLiteral("specialist"));
    // findText compares case by default, so "Amina Otieno" and "AMINA OTIENO" pick two different
    // entries. The test of names differing in case depends on that.
    who->setCurrentIndex(who->findText(specialist));
    d.type(QStringLiteral("slot"), slot);
    d.input<QSpinBox>(QStringLiteral("duration"))->setValue(minutes);
    // Older toasts are cleared so that the one returned belongs to this click and not to an
    // earlier booking.
    dropDeskToasts(d.dialog());
    QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
    return deskToast(d.dialog());
}

} // namespace

// Qt Test runs the slots in the order they are declared and calls a test once for each row of its
// _data slot. Each test builds a RegisterDesk of its own, so bookings, plans and numbering such as
// APT-0001 start afresh for every row.
class TestRegisterDesks : public QObject {
    Q_OBJECT

private slots:
    // Every connection the tests open passes through the fault layer.
    void initTestCase() { FaultVfs::install(); }
    void specialistClashes_data();
    void specialistClashes();
    void bookingSettledBySale_data();
    void bookingSettledBySale();
    void failedSaleLeavesBookingOpen();
    void whatsAppConfirmation();
    void whatsAppConfirmationWaitsForTheGateway_data();
    void whatsAppConfirmationWaitsForTheGateway();
    void outworkBilledOnlyAfterReturn();
    void layawayFromCart();
    void layawayButtonBesideItsHeading();
    void layawayTopUpAndCancel();
    void layawayProductSearch();
    void voucherCodes();
    void deskButtonCounts();
    void screens_data();
    void screens();
};

// The first booking always runs from 10:00 for 45 minutes, to 10:45. A second at 10:30 for the
// same person overlaps it by 15 minutes and is refused, while one at 10:45 starts just as the
// first ends and is taken. Bookings for any available specialist hold nobody's time, so two may
// share a slot.
void TestRegisterDesks::specialistClashes_data()
{
    QTest::addColumn<QString>("firstWith");
    QTest::addColumn<QString>("secondWith");
    QTest::addColumn<QString>("secondSlot");
    QTest::addColumn<bool>("refused");
    const QString amina = QStringLiteral("Amina Otieno");
    QTest::newRow("overlap") << amina << amina << QStringLiteral("10:30") << true;
    QTest::newRow("touching end") << amina << amina << QStringLiteral("10:45") << false;
    QTest::newRow("same start") << amina << amina << QStringLiteral("10:00") << true;
    QTest::newRow("names differing in case")
        << amina << QStringLiteral("AMINA OTIENO") << QStringLiteral("10:30") << true;
    QTest::newRow("another specialist")
        << amina << QStringLiteral("Brian Kip") << QStringLiteral("10:30") << false;
    QTest::newRow("any available") << QStringLiteral("Any Available Specialist")
                                   << QStringLiteral("Any Available Specialist") << QStringLiteral("10:00")
                                   << false;
}

// Makes two bookings of 45 minutes and compares the outcome of the second. Toast parts are read
// with value(), which gives an empty string when no toast was shown, so a missing toast fails the
// comparison instead of reading out of range.
void TestRegisterDesks::specialistClashes()
{
    QFETCH(QString, firstWith);
    QFETCH(QString, secondWith);
    QFETCH(QString, secondSlot);
    QFETCH(bool, refused);
    RegisterDesk d;
    QVERIFY(d.opened);
    // Stored before the desk is opened, so that its specialist list can hold the names by the time
    // book() looks them up.
    d.vault()->saveStaffMember(staff(QStringLiteral("s1"), QStringLiteral("Amina Otieno")), false);
    // A second record with its own id, so a clash between the two spellings can only be found by
    // comparing names without regard to case, not by comparing ids.
    d.vault()->saveStaffMember(staff(QStringLiteral("s2"), QStringLiteral("AMINA OTIENO")), false);
    d.vault()->saveStaffMember(staff(QStringLiteral("s3"), QStringLiteral("Brian Kip")), false);
    QVERIFY(d.open(QStringLiteral("service_appointments")));
    QCOMPARE(d.input<QComboBox>(QStringLiteral("slot"))->currentText(), QStringLiteral("10:00"));

    const QStringList first = book(d, QStringLiteral("Grace W"), firstWith, QStringLiteral("10:00"), 45);
    QCOMPARE(first.value(0), QStringLiteral("Appointment Booked — APT-0001"));
    QCOMPARE(first.value(1), QStringLiteral("2026-03-02 10:00"));
    const QStringList second = book(d, QStringLiteral("Jane K"), secondWith, secondSlot, 45);
    if (refused) {
        QCOMPARE(second.value(0), QStringLiteral("Double-Booking Conflict"));
        // The refusal has to name both the time and the booking that holds it, so the cashier can
        // find what is in the way.
        QVERIFY2(second.value(1).contains(QStringLiteral("10:00")) &&
                     second.value(1).contains(QStringLiteral("APT-0001")),
                 qPrintable(second.value(1)));
        QCOMPARE(d.rows(), 1);
        // Everything typed stays for the next try.
        QCOMPARE(d.input<QLineEdit>(QStringLiteral("service"))->text(), QStringLiteral("Braiding"));
    } else {
        QCOMPARE(second.value(0), QStringLiteral("Appointment Booked — APT-0002"));
        QCOMPARE(d.rows(), 2);
        const ServiceAppointment stored = d.booking(QStringLiteral("APT-0002"));
        // The name goes with the id only when a specialist was picked.
        QCOMPARE(stored.staff_name.isEmpty(), stored.staff_id.isEmpty());
    }
}

// `status` is what the booking must read in the vault at the end. The abandoned row loads the cart
// and never sells, so nothing may have moved the booking on from "booked".
void TestRegisterDesks::bookingSettledBySale_data()
{
    QTest::addColumn<bool>("loadTwice");
    QTest::addColumn<bool>("sell");
    QTest::addColumn<QString>("status");
    QTest::newRow("sold") << false << true << QStringLiteral("completed");
    QTest::newRow("loaded twice, then sold") << true << true << QStringLiteral("completed");
    QTest::newRow("abandoned cart") << false << false << QStringLiteral("booked");
}

// Follows one booking from the desk to the cart and on to the sale. The status is read from the
// vault after each step, because loading, loading again and paying must differ in their effect:
// only the payment completes the booking.
void TestRegisterDesks::bookingSettledBySale()
{
    QFETCH(bool, loadTwice);
    QFETCH(bool, sell);
    QFETCH(QString, status);
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.open(QStringLiteral("service_appointments")));
    // The fee of 2,000 less the deposit of 500 leaves 1,500. That balance, and not the fee, is
    // shown in the desk's row and becomes the price of the cart line.
    d.input<QDoubleSpinBox>(QStringLiteral("fee"))->setValue(2000);
    d.input<QDoubleSpinBox>(QStringLiteral("deposit"))->setValue(500);
    book(d, QStringLiteral("Grace W"), QStringLiteral("Any Available Specialist"), QStringLiteral("11:00"),
         60);
    QCOMPARE(d.cell(0, 4), QStringLiteral("KES 1,500.00"));

    const DeskReply loaded = d.act(0, kCheckout);
    QVERIFY2(loaded.ok, qPrintable(loaded.message));
    QCOMPARE(d.page()->cartLines().size(), std::size_t(1));
    QCOMPARE(d.page()->cartLines()[0].item.unit_price, 1500.0);
    QCOMPARE(d.page()->cartLines()[0].item.name, QStringLiteral("Braiding [APT-0001]"));
    QCOMPARE(d.page()->tillCustomer().name, QStringLiteral("Grace W"));
    // Loading it is not serving it: still booked until paid.
    QCOMPARE(d.booking(QStringLiteral("APT-0001")).status, QStringLiteral("booked"));
    QCOMPARE(toastOf(d.page()).value(0), QStringLiteral("Appointment Loaded to POS"));

    if (loadTwice) {
        // Reopening builds a new dialog, so the refusal that follows cannot come from anything the
        // first one remembered. It rests on the line already in the till's cart.
        QVERIFY(d.open(QStringLiteral("service_appointments")));
        const DeskReply again = d.act(0, kCheckout);
        QVERIFY(!again.ok);
        QVERIFY2(again.message.contains(QStringLiteral("already in the cart")), qPrintable(again.message));
        QCOMPARE(d.page()->cartLines().size(), std::size_t(1));
    }
    if (sell) QVERIFY(d.sellForCash());
    QCOMPARE(d.booking(QStringLiteral("APT-0001")).status, status);
    if (sell) {
        // Opened again so that the row is read from the vault as the sale left it.
        QVERIFY(d.open(QStringLiteral("service_appointments")));
        QVERIFY2(!d.act(0, kCheckout).ok, "a checked-out booking is not offered again");
    }
}

// Calls the vault's posting directly with the cart the desk filled, so the write failure lands
// inside the sale itself. Each round fails a later write, and the loop ends at the first sale that
// an injected failure stopped. Should the first armed write do it, one round is enough.
void TestRegisterDesks::failedSaleLeavesBookingOpen()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.open(QStringLiteral("service_appointments")));
    book(d, QStringLiteral("Grace W"), QStringLiteral("Any Available Specialist"), QStringLiteral("11:00"),
         60);
    QVERIFY(d.act(0, kCheckout).ok);
    // A copy, so the attempts below work on their own lines and the till's cart stays as it was.
    std::vector<CartLine> cart = d.page()->cartLines();

    // The sale fails while it writes: neither the sale nor the booking's change stays.
    FaultVfs &vfs = FaultVfs::install();
    bool failedOnce = false;
    for (int nth = 1; nth <= 40 && !failedOnce; ++nth) {
        // Made anew in each round, so nothing that a failed attempt may have filled in is carried
        // into the next.
        FinancialDocument doc;
        doc.tenant_id = kTillTenant;
        doc.payment_method = QStringLiteral("Cash");
        doc.status = QStringLiteral("paid");
        // Armed right before the sale and disarmed right after it, so the failure can strike
        // neither the setting up nor the checks that follow.
        vfs.arm(FaultVfs::Write, nth, SQLITE_IOERR_WRITE);
        QString error;
        const bool posted = d.vault()->postTillSale(doc, cart, &error);
        // Asked before disarm(), while the layer still stands as this attempt left it. Without it
        // a sale that failed for some other reason would pass for an injected failure.
        const bool fired = vfs.fired();
        vfs.disarm();
        // A sale that posts ends the search. It must not have met the failure, and as `failedOnce`
        // is still false the check after the loop then fails the test.
        if (posted) {
            QVERIFY2(!fired, "a sale reported as posted survived an injected write failure");
            break;
        }
        failedOnce = fired;
        QVERIFY2(!error.isEmpty(), "a failed sale says why");
        // Booking and receipt are checked together because they must stand or fall as one: a
        // booking completed without a receipt, or a receipt beside an open booking, would both be
        // wrong.
        QCOMPARE(d.booking(QStringLiteral("APT-0001")).status, QStringLiteral("booked"));
        QVERIFY(d.vault()->listDocuments(kTillTenant, QStringLiteral("receipt")).empty());
    }
    // Guards against a test that passes without testing anything, as it would if the sale's writes
    // never reached the fault layer.
    QVERIFY2(failedOnce, "no write of the sale could be failed");
}

void TestRegisterDesks::whatsAppConfirmation()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.open(QStringLiteral("service_appointments")));
    // Booked before any phone is typed. The phone goes in only for the second booking, APT-0002,
    // which the desk lists as row 0, with this one at row 1.
    book(d, QStringLiteral("No Phone"), QStringLiteral("Any Available Specialist"), QStringLiteral("09:00"), 45);
    d.type(QStringLiteral("phone"), QStringLiteral("0712345678"));
    book(d, QStringLiteral("With Phone"), QStringLiteral("Any Available Specialist"), QStringLiteral("10:00"), 45);
    // Reads the row's mask of offered actions from the action column, where bit n stands for
    // action n.
    const auto offered = [&](int row) {
        return d.dialog()->model()->index(row, d.dialog()->model()->actionColumn())
            .data(DeskTableModel::ActionMaskRole)
            .toUInt();
    };
    // A till without a messaging gateway offers no WhatsApp button, with a
    // phone or without.
    QCOMPARE(offered(1), (1u << kCheckout) | (1u << kCancel));
    QCOMPARE(offered(0), (1u << kCheckout) | (1u << kCancel));
    // Not offered, it does not run; the hook itself, reached anyway, says so
    // instead of pretending it sent.
    QVERIFY(!d.act(0, kWhatsApp).ok);
    // The hook is called directly to get past the desk's own refusal. The scope's owner is the
    // till page, which has been given no gateway in this test.
    DeskScope scope;
    scope.owner = d.page();
    const DeskReply sent = confirmAppointmentByWhatsApp(*d.vault(), scope, d.booking(QStringLiteral("APT-0002")), {});
    QVERIFY(!sent.ok);
    QCOMPARE(sent.title, QStringLiteral("WhatsApp Not Set Up"));
    QCOMPARE(d.booking(QStringLiteral("APT-0002")).status, QStringLiteral("booked"));
}

// With a messaging gateway the booking with a phone offers WhatsApp; the
// toast waits for the gateway's answer and says what it answered.
void TestRegisterDesks::whatsAppConfirmationWaitsForTheGateway_data()
{
    QTest::addColumn<bool>("goodToken");
    QTest::addColumn<QString>("title");
    QTest::addRow("sent") << true << QStringLiteral("Confirmation Sent — APT-0002");
    QTest::addRow("refused by WhatsApp") << false << QStringLiteral("Confirmation Not Sent — APT-0002");
}

void TestRegisterDesks::whatsAppConfirmationWaitsForTheGateway()
{
    QFETCH(bool, goodToken);
    QFETCH(QString, title);
    StandinProcess standin;
    QVERIFY2(standin.start(), qPrintable(standin.lastError));
    const QJsonObject keys = standin.call("GET", QStringLiteral("/_standin/credentials")).json;
    RegisterDesk d;
    QVERIFY(d.opened);
    standin.seedVault(d.vault());
    ApiClient api(d.vault());
    IntegrationGateway gateway(d.vault(), &api);
    useStandinKeys(gateway, keys);
    if (!goodToken) {
        // The working settings are loaded and only the token is changed, so a refusal can have no
        // other cause.
        WhatsAppConfig wa = gateway.loadWhatsAppConfig();
        wa.access_token = QStringLiteral("not-the-token");
        gateway.saveWhatsAppConfig(wa);
    }
    // Given to the page before the desk opens, since the desk decides which actions to offer with
    // the page as its owner.
    d.page()->setIntegrationGateway(&gateway);
    QVERIFY(d.open(QStringLiteral("service_appointments")));
    book(d, QStringLiteral("No Phone"), QStringLiteral("Any Available Specialist"), QStringLiteral("09:00"), 45);
    d.type(QStringLiteral("phone"), QStringLiteral("0712345678"));
    book(d, QStringLiteral("With Phone"), QStringLiteral("Any Available Specialist"), QStringLiteral("10:00"), 45);
    const auto offered = [&](int row) {
        return d.dialog()->model()->index(row, d.dialog()->model()->actionColumn())
            .data(DeskTableModel::ActionMaskRole)
            .toUInt();
    };
    QCOMPARE(offered(1), (1u << kCheckout) | (1u << kCancel));
    QCOMPARE(offered(0), (1u << kWhatsApp) | (1u << kCheckout) | (1u << kCancel));

    // The toast of the last booking would otherwise still be there and be taken for an early claim
    // about the message.
    dropDeskToasts(d.dialog());
    // Forgets the requests made while setting up, so a "/messages" path found later was asked for
    // by this action.
    standin.clearRequests();
    // The reply is ok in both rows, for it says only that the request is under way. The outcome
    // arrives later as a toast.
    const DeskReply asked = d.act(0, kWhatsApp);
    QVERIFY(asked.ok);
    // Nothing is claimed before the answer.
    QVERIFY(deskToast(d.dialog()).isEmpty());
    // Runs the event loop while it waits, which lets the gateway's answer come in. A plain
    // comparison here would be made before any answer could arrive.
    QTRY_COMPARE(deskToast(d.dialog()).value(0), title);
    const QJsonArray requests = standin.requests();
    // Set if any recorded request went to the messages path. It is required for the refused row as
    // well, so a failure made up inside the program without asking the service does not pass.
    bool reachedWhatsApp = false;
    for (const QJsonValue &r : requests)
        reachedWhatsApp |= r.toObject().value(QStringLiteral("path")).toString().contains(QLatin1String("/messages"));
    QVERIFY(reachedWhatsApp);
    // Sending a confirmation, or failing to, leaves the booking's status alone.
    QCOMPARE(d.booking(QStringLiteral("APT-0002")).status, QStringLiteral("booked"));
    // The gateway and its client are declared after `d` and so are destroyed before it. Closing
    // here lets the desk go while both still exist.
    d.close();
}

// Takes one order through sent out, returned, in the cart and paid. The customer is left blank, so
// the order goes to "Walk-in Client", and that name is what the till must show once the order is
// loaded.
void TestRegisterDesks::outworkBilledOnlyAfterReturn()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.open(QStringLiteral("external_outwork")));
    d.type(QStringLiteral("vendor"), QStringLiteral("Precision Optical Lab"));
    d.type(QStringLiteral("work"), QStringLiteral("Photochromic lens glazing"));
    d.input<QDoubleSpinBox>(QStringLiteral("cost"))->setValue(3000);
    // A charge of 2,500 against a cost of 3,000 gives a margin of -500. A job done at a loss is
    // accepted and its margin shown with the sign.
    d.input<QDoubleSpinBox>(QStringLiteral("charge"))->setValue(2500);
    QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
    QCOMPARE(deskToast(d.dialog()).value(1), QStringLiteral("Precision Optical Lab · Margin KES -500.00"));
    QCOMPARE(d.cell(0, 1), QStringLiteral("Walk-in Client\nLab: Precision Optical Lab"));
    QCOMPARE(d.cell(0, 2), QStringLiteral("Photochromic lens glazing\nDue: 2026-03-04"));

    // Sent out: only receiving is offered; loading refuses.
    const quint32 sentOut = d.dialog()
                                ->model()
                                ->index(0, d.dialog()->model()->actionColumn())
                                .data(DeskTableModel::ActionMaskRole)
                                .toUInt();
    // Bit 0 alone: action 0 receives the work and action 1, not offered yet, loads it into the
    // cart.
    QCOMPARE(sentOut, 1u);
    // Calls the hook itself, so the refusal is proved in the hook and not just in the row's
    // missing button.
    QVERIFY(!outworkToCart(*d.vault(), d.dialog()->scope(),
                           d.vault()->loadExternalOutworkOrders(kTillTenant)[0], DeskForm{})
                 .ok);
    QVERIFY(d.page()->cartLines().empty());

    const DeskReply received = d.act(0, 0);
    QVERIFY2(received.ok, qPrintable(received.message));
    QVERIFY2(received.message.startsWith(QStringLiteral("Posted Vendor A/P BILL")),
             qPrintable(received.message));
    QVERIFY(d.cell(0, 4).startsWith(QStringLiteral("RETURNED · BILL")));
    QVERIFY(d.act(0, 1).ok);
    QCOMPARE(d.page()->tillCustomer().name, QStringLiteral("Walk-in Client"));
    // In the cart the order is still only returned. It becomes "billed" with the sale, so an
    // abandoned cart leaves it to be billed later.
    QCOMPARE(d.vault()->loadExternalOutworkOrders(kTillTenant)[0].status, QStringLiteral("returned_ready"));
    QVERIFY(d.sellForCash());
    QCOMPARE(d.vault()->loadExternalOutworkOrders(kTillTenant)[0].status, QStringLiteral("billed"));
}

void TestRegisterDesks::layawayFromCart()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.till.save(product(QStringLiteral("p-sofa"), QStringLiteral("Sofa Set"), 1000)));
    // The product was saved straight to the vault, so the page has to read its catalogue again to
    // know it.
    d.page()->reloadCatalog();
    CartLine line;
    QVERIFY(d.vault()->inventoryItemById(kTillTenant, d.vault()->catalogueSnapshot(kTillTenant)->rows[0].id,
                                         &line.item));
    // Two sofas, which is why the stock checked at the end is 50 - 2 = 48.
    line.qty = 2;
    QString why;
    QVERIFY(
        d.page()->takeHandoffLine(line, {QStringLiteral("Mama Njeri"), QString(), false, QString()}, &why));
    // Taken from the till before the plan is made, for the cart is empty afterwards. Using the
    // till's own figure instead of 2 x 1,000 keeps the test right whatever tax the product
    // carries.
    const double due = d.page()->amountDue();
    QVERIFY(due > 0);

    QVERIFY(d.open(QStringLiteral("layaway_plans")));
    QString summary;
    // Runs while the plan dialog is open. Any mismatch rejects the dialog before `summary` is
    // filled, so a wrong source or deposit shows up below as an empty summary.
    d.answers.answer = [&](QDialog *dialog) {
        auto *plan = qobject_cast<NewLayawayPlanDialog *>(dialog);
        if (!plan) return int(QDialog::Rejected);
        // The cart comes first, at the till's figure, with a quarter as deposit.
        if (plan->sourceBox()->currentData().toString() != QLatin1String("__CART__"))
            return int(QDialog::Rejected);
        // The proposed deposit is a quarter rounded to whole shillings: with 2,000 due it would be
        // 500, and with 2,030 it would be 508 and not 507.50.
        if (dialog->findChild<QDoubleSpinBox *>(QStringLiteral("LayawayDeposit"))->value() !=
            std::round(due * 0.25))
            return int(QDialog::Rejected);
        summary = plan->summary()->text();
        // Saves first and then returns the dialog's own result, so a save that was refused is not
        // reported as accepted.
        plan->save();
        return plan->result();
    };
    QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
    QVERIFY2(summary.startsWith(QStringLiteral("Plan Total: KES ")), qPrintable(summary));
    QVERIFY2(d.page()->cartLines().empty(), "the goods went onto the plan, not the sale");
    QCOMPARE(d.rows(), 1);
    QVERIFY(deskToast(d.dialog()).value(0).startsWith(QStringLiteral("Lipa Mdogo Mdogo Created — LPP-")));
    const LayawayPlan plan = d.vault()->loadLayawayPlans(kTillTenant)[0];
    QCOMPARE(plan.items.size(), 1);
    QCOMPARE(plan.items[0].qty, 2.0);
    QCOMPARE(plan.total_amount, due);
    // Reserved: off the shelf while the plan runs.
    QCOMPARE(d.vault()->catalogueSnapshot(kTillTenant)->rows[0].stock_qty, 48.0);
    QCOMPARE(d.page()->deskButton(QStringLiteral("layaway_plans"))->text(),
             QStringLiteral(" Lipa Pole Pole (1)"));
}

// The layaway desk's button stands in its header row, beside the heading
// and what the desk does, not on a row of its own under them.
void TestRegisterDesks::layawayButtonBesideItsHeading()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.open(QStringLiteral("layaway_plans")));
    DeskDialog *desk = d.dialog();
    desk->show();
    QVERIFY(QTest::qWaitForWindowExposed(desk));
    // Both labels are found by their text. A changed wording leaves the pointer null and fails the
    // checks below before either is used.
    QLabel *heading = nullptr, *caption = nullptr;
    for (QLabel *l : desk->findChildren<QLabel *>()) {
        if (l->text() == QLatin1String("Lipa Pole Pole / Lipa Mdogo Mdogo (Layaway & Installment Plans)")) heading = l;
        if (l->text().startsWith(QLatin1String("Reserve stock or sell items in flexible installments."))) caption = l;
    }
    QVERIFY(heading);
    QVERIFY(caption);
    QCOMPARE(caption->objectName(), QStringLiteral("Caption"));
    QPushButton *add = desk->primaryButton();
    QCOMPARE(add->text(), QStringLiteral("  + New Lipa Mdogo Mdogo"));
    QVERIFY(add->isVisible());
    // Positions are turned into the desk's coordinates, since each widget's own position counts
    // from its parent and those may differ.
    const QRect button(add->mapTo(desk, QPoint(0, 0)), add->size());
    const QRect said(caption->mapTo(desk, QPoint(0, 0)), caption->size());
    const QRect title(heading->mapTo(desk, QPoint(0, 0)), heading->size());
    // Passes when the button shares some height with the block made by heading and caption. With a
    // heading from y 20 and a caption ending at 70, a button at 30 to 66 passes, while one on a
    // row of its own from 80 fails because 80 is not above 70.
    QVERIFY2(button.top() < said.bottom() && button.bottom() > title.top(),
             qPrintable(QStringLiteral("button at y %1-%2, heading %3, caption ends %4")
                            .arg(button.top()).arg(button.bottom()).arg(title.top()).arg(said.bottom())));
    QVERIFY(button.left() >= std::max(said.right(), title.right()));
}

// Two plans each reserve two pairs, one of size 40 and one of size 44. The first is paid off and
// the second cancelled, and the stock of each size then shows that a cancellation gives back its
// own size only.
void TestRegisterDesks::layawayTopUpAndCancel()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    InventoryItem shoes = product(QStringLiteral("p-shoe"), QStringLiteral("Shoes"), 1500);
    ProductVariant small, large;
    small.id = QStringLiteral("v-40");
    small.name = QStringLiteral("Size 40");
    small.stock_qty = 5;
    large.id = QStringLiteral("v-44");
    large.name = QStringLiteral("Size 44");
    large.stock_qty = 7;
    shoes.variants = {small, large};
    // The sum of the two sizes, 5 + 7, so the product and its variants agree from the start.
    shoes.stock_qty = 12;
    QVERIFY(d.till.save(shoes));
    // Makes a plan for two pairs at 1,500 with no tax, 3,000 in all, with 1,000 paid at once in
    // cash. The balance is therefore 2,000 and the share paid 33%.
    const auto plan = [&](const QString &customer, const QString &variant) {
        LayawayPlan p;
        p.customer_name = customer;
        DocumentLineItem item;
        item.item_id = shoes.id;
        item.variant_id = variant;
        item.name = QStringLiteral("Shoes");
        item.qty = 2;
        item.unit_price = 1500;
        item.tax_rate = 0;
        p.items = {item};
        p.total_amount = 3000;
        QString error;
        return d.vault()->createLayawayPlan(kTillTenant, p, QStringLiteral("Cash"), QString(), 1000, &error);
    };
    // The order matters, because the desk lists the newest plan first: this one becomes row 1 and
    // the one to be cancelled row 0.
    QVERIFY(plan(QStringLiteral("Top Up Customer"), QStringLiteral("v-40")));
    QVERIFY(plan(QStringLiteral("Cancel Customer"), QStringLiteral("v-44")));
    QVERIFY(d.open(QStringLiteral("layaway_plans")));
    QCOMPARE(d.cell(1, 4), QStringLiteral("KES 1,000.00 (33%)"));

    // A top-up of the whole balance completes the plan.
    d.answers.answer = answerWith([](QDialog *q) {
        // The field's maximum is the balance still owed, 3,000 - 1,000 = 2,000, so setting it to
        // the maximum pays the plan off exactly.
        auto *amount = q->findChild<QDoubleSpinBox *>(QStringLiteral("amount"));
        amount->setValue(amount->maximum());
    });
    const DeskReply paid = d.act(1, 0);
    QVERIFY2(paid.ok, qPrintable(paid.message));
    QVERIFY2(paid.title.startsWith(QStringLiteral("Installment Recorded — ")), qPrintable(paid.title));
    QCOMPARE(paid.message, QStringLiteral("Top Up Customer paid KES 2,000.00"));
    QCOMPARE(d.cell(1, 5), QStringLiteral("KES 0.00"));
    const QModelIndex completed = d.dialog()->model()->index(1, d.dialog()->model()->actionColumn());
    QCOMPARE(completed.data().toString(), QStringLiteral("COMPLETED"));
    // A finished plan's status is a pill: green with a tick once paid up.
    QCOMPARE(completed.data(DeskTableModel::DonePillRole).value<QColor>(), QColor(QStringLiteral("#059669")));
    QCOMPARE(completed.data(DeskTableModel::DoneGlyphRole).toInt(), 0xF00C);
    // The open plan's cancel button is the red cross alone, its tip saying what it does.
    const QModelIndex open = d.dialog()->model()->index(0, d.dialog()->model()->actionColumn());
    const QRect cell = d.dialog()->table()->visualRect(open);
    const QRect cancel = d.dialog()->actionDelegate()->buttonRect(cell, open, 1);
    QVERIFY(!cancel.isEmpty());
    QCOMPARE(d.dialog()->actionDelegate()->toolTipAt(cell, open, cancel.center()),
             QStringLiteral("Cancel plan & return reserved stock"));
    QCOMPARE(d.dialog()->spec().actions[1].caption, QString());

    // Cancel asks first, with what was paid; closing the question changes
    // nothing, answering it returns the stock to the named size and the
    // payment as it is told.
    d.answers.answer = nullptr;
    const DeskReply declined = d.act(0, 1);
    QVERIFY(declined.cancelled);
    QVERIFY(d.answers.titles.contains(QStringLiteral("Cancel Lipa Pole Pole?")));
    QVERIFY(d.answers.shown.contains(QStringLiteral("Refund it by the tender it came by")));
    QVERIFY(d.answers.shown.contains(QStringLiteral("Keep it as a forfeit")));
    // Takes a new snapshot on each call, so it sees the latest stock. An unknown size gives -1,
    // which none of the expected figures equals. The shoes are the only product saved here, hence
    // row 0.
    const auto variantStock = [&](const QString &id) {
        for (const ProductVariant &v : d.vault()->catalogueSnapshot(kTillTenant)->rows[0].variants)
            if (v.id == id) return v.stock_qty;
        return -1.0;
    };
    // Still 7 - 2 = 5: the plan keeps its reservation when the question is closed.
    QCOMPARE(variantStock(QStringLiteral("v-44")), 5.0);
    DeskAnswers refund;
    refund.answer = answerWith({}); // the first answer: refunded by the tender it came by
    d.close();
    const DeskSpec *spec = declaredDesk(QStringLiteral("layaway_plans"));
    // A second desk, because the answers are handed over when a desk is built. It is never shown,
    // as a row's action needs no visible window, and being declared after `refund` it is destroyed
    // before the answers it points to.
    DeskDialog desk(d.page(), d.vault(), *spec, &refund);
    const DeskReply cancelledPlan = desk.runRowAction(0, 1);
    QVERIFY2(cancelledPlan.ok, qPrintable(cancelledPlan.message));
    QVERIFY2(cancelledPlan.message.startsWith(QStringLiteral("Reserved items are back in stock; refunded on CRN-")),
             qPrintable(cancelledPlan.message));
    const std::vector<FinancialDocument> notes = d.vault()->listDocuments(kTillTenant, QStringLiteral("credit_note"));
    QCOMPARE(int(notes.size()), 1);
    // The refund follows the plan's own payment: 1,000 paid in cash comes back as 1,000 in cash.
    QCOMPARE(notes.front().payment_method, QStringLiteral("Cash"));
    QCOMPARE(notes.front().grand_total, 1000.0);
    // The cancelled pair is back, 5 + 2 = 7, while size 40 stays at 5 - 2 = 3 because its plan was
    // completed and those shoes are the customer's.
    QCOMPARE(variantStock(QStringLiteral("v-44")), 7.0);
    QCOMPARE(variantStock(QStringLiteral("v-40")), 3.0);
    QCOMPARE(d.vault()->loadLayawayPlans(kTillTenant)[0].status, QStringLiteral("cancelled"));
    // A cancelled plan's pill is grey, without a glyph.
    const QModelIndex cancelled = desk.model()->index(0, desk.model()->actionColumn());
    QCOMPARE(cancelled.data().toString(), QStringLiteral("CANCELLED"));
    QCOMPARE(cancelled.data(DeskTableModel::DonePillRole).value<QColor>(), QColor(QStringLiteral("#64748B")));
    QCOMPARE(cancelled.data(DeskTableModel::DoneGlyphRole).toInt(), 0);
}

// Works on the plan dialog by itself, with nothing in the cart. It goes from the search to the
// deposit proposed and ends with a deposit too large to accept, which must leave no plan behind.
void TestRegisterDesks::layawayProductSearch()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.till.save(product(QStringLiteral("p-tv"), QStringLiteral("Samsung TV 43in"), 1250)));
    QVERIFY(d.till.save(product(QStringLiteral("p-fan"), QStringLiteral("Standing Fan"), 2000)));
    QVERIFY(d.open(QStringLiteral("layaway_plans")));
    NewLayawayPlanDialog dialog(*d.vault(), d.dialog()->scope(), d.dialog());
    // An empty cart offers no cart entry.
    QCOMPARE(dialog.sourceBox()->itemData(0).toString(), QStringLiteral("__CUSTOM__"));
    // Four letters in lower case must find the Samsung and leave out the fan.
    dialog.searchProducts(QStringLiteral("sams"));
    auto *list = qobject_cast<QStringListModel *>(dialog.productCompleter()->model());
    QCOMPARE(list->stringList(), QStringList{QStringLiteral("Samsung TV 43in — KES 1,250.00 (Stock: 50)")});
    QVERIFY(dialog.pickProduct(QStringLiteral("p-tv")));
    auto *deposit = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("LayawayDeposit"));
    // A fifth of the TV's 1,250. A fifth of the fan's 2,000 would be 400, so the same 250 after
    // the second pick shows that the figure was kept and not worked out again.
    QCOMPARE(deposit->value(), 250.0);
    // Another product keeps the deposit already proposed.
    QVERIFY(dialog.pickProduct(QStringLiteral("p-fan")));
    QCOMPARE(deposit->value(), 250.0);
    QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("LayawayDescription"))->text(),
             QStringLiteral("Standing Fan"));
    // One shilling more than the fan's price of 2,000.
    deposit->setValue(2001);
    // Filled in so that the deposit is the only thing left to object to.
    dialog.findChild<QLineEdit *>(QStringLiteral("LayawayCustomer"))->setText(QStringLiteral("Otieno"));
    dialog.save();
    QVERIFY(!dialog.created());
    QCOMPARE(toastOf(&dialog).value(0), QStringLiteral("Invalid Deposit"));
    QVERIFY(d.vault()->loadLayawayPlans(kTillTenant).empty());
}

void TestRegisterDesks::voucherCodes()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.open(QStringLiteral("promotions_studio")));
    // Eight characters that leave out I, L, O, 0 and 1, which are easily mistaken for one another
    // when a code is read from paper and typed in.
    const QRegularExpression form(QStringLiteral("^GIFT-[A-HJKMNP-Z2-9]{8}$"));
    QStringList codes;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
        // The code is whatever follows the first dash with spaces in the toast's title. A toast
        // without one gives an empty string, which the pattern below refuses.
        codes << deskToast(d.dialog()).value(0).section(QStringLiteral(" — "), 1);
    }
    for (const QString &code : codes)
        QVERIFY2(form.match(code).hasMatch(), qPrintable(code));
    // Three codes must be left after the duplicates go, so a repeated draw fails here.
    codes.removeDuplicates();
    QCOMPARE(codes.size(), 3);
    QCOMPARE(d.rows(), 3);
    // Saved without a title, a rule is titled by its kind, written once.
    QCOMPARE(d.cell(0, 1), QStringLiteral("Gift Voucher (Balance)"));
    // Nothing was typed into the form, so this is the value it starts with.
    QCOMPARE(d.cell(0, 2), QStringLiteral("KES 10.00 left"));
    // Listed as made, new rules last; the store keeps the newest first, the
    // order the checkout applies them in.
    QCOMPARE(QStringList({d.cell(0, 0), d.cell(1, 0), d.cell(2, 0)}), codes);
    QCOMPARE(d.vault()->loadPromoVoucherRules(d.vault()->currentTenantId()).front().code, codes.last());

    // A typed code another rule holds is refused with the store's own words.
    d.type(QStringLiteral("kind"), QStringLiteral("Promo Code (% Off)"));
    // Typed in small letters and under another kind of rule, so the clash must be found without
    // regard to case and across kinds.
    d.type(QStringLiteral("code"), codes[1].toLower());
    dropDeskToasts(d.dialog());
    QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
    const QStringList toast = deskToast(d.dialog());
    QCOMPARE(toast.value(0), QStringLiteral("Rule Blocked"));
    // The general fallback text is ruled out, because the cashier has to be told the reason and
    // not only that nothing was saved.
    QVERIFY(!toast.value(1).isEmpty() && toast.value(1) != QStringLiteral("Nothing was saved."));
    QCOMPARE(d.rows(), 3);
    QCOMPARE(d.input<QLineEdit>(QStringLiteral("code"))->text(), codes[1].toLower());
}

// Follows the number on one button from none to two bookings and back to one. The page is never
// reloaded by the test, so the till has to renew the count by itself after a booking and after a
// sale.
void TestRegisterDesks::deskButtonCounts()
{
    RegisterDesk d;
    QVERIFY(d.opened);
    QCOMPARE(d.page()->deskButton(QStringLiteral("service_appointments"))->text(),
             QStringLiteral(" Bookings (0)"));
    QVERIFY(d.page()->deskButton(QStringLiteral("promotions_studio")));
    QVERIFY2(!d.page()->deskButton(QStringLiteral("job_cards")), "a desk not built has no button");
    QVERIFY(d.open(QStringLiteral("service_appointments")));
    book(d, QStringLiteral("Grace W"), QStringLiteral("Any Available Specialist"), QStringLiteral("11:00"),
         60);
    book(d, QStringLiteral("Jane K"), QStringLiteral("Any Available Specialist"), QStringLiteral("12:00"),
         60);
    QCOMPARE(d.page()->deskButton(QStringLiteral("service_appointments"))->text(),
             QStringLiteral(" Bookings (2)"));
    // The button's caption is also kept in this property, and the two must change together or one
    // would go on giving the old count.
    QCOMPARE(
        d.page()->deskButton(QStringLiteral("service_appointments"))->property("sd_orig_text").toString(),
        QStringLiteral(" Bookings (2)"));
    // Loading the booking is followed by its sale before the count is read, since it is the sale
    // that closes it.
    QVERIFY(d.act(0, kCheckout).ok);
    QVERIFY(d.sellForCash());
    QCOMPARE(d.page()->deskButton(QStringLiteral("service_appointments"))->text(),
             QStringLiteral(" Bookings (1)"));
}

// Six screens in two themes make twelve rows. "new_plan" and "till" are not desk names, and the
// test handles them apart from the four that it opens as desks.
void TestRegisterDesks::screens_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<bool>("dark");
    for (const char *screen : {"layaway_plans", "new_plan", "service_appointments", "external_outwork",
                               "promotions_studio", "till"}) {
        QTest::addRow("%s light", screen) << QString::fromLatin1(screen) << false;
        QTest::addRow("%s dark", screen) << QString::fromLatin1(screen) << true;
    }
}

// Each screen with a few records in both themes, saved to be looked at.
void TestRegisterDesks::screens()
{
    QFETCH(QString, screen);
    QFETCH(bool, dark);
    // Set before the till and its desks are built, so they are made under the theme being shown.
    applyTheme(qApp, dark);
    RegisterDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.till.save(product(QStringLiteral("p-tv"), QStringLiteral("Samsung TV 43in"), 42000)));
    LayawayPlan p;
    p.customer_name = QStringLiteral("Mama Njeri");
    p.customer_phone = QStringLiteral("0712345678");
    DocumentLineItem item;
    item.item_id = QStringLiteral("p-tv");
    item.name = QStringLiteral("Samsung TV 43in");
    item.unit_price = 42000;
    item.tax_rate = 0;
    p.items = {item};
    QVERIFY(d.vault()->createLayawayPlan(kTillTenant, p, QStringLiteral("M-Pesa"), QString(), 10000));
    // Started afresh so that the first customer's phone does not carry over to the second.
    p = LayawayPlan{};
    p.customer_name = QStringLiteral("Otieno Baraka");
    item.name = QStringLiteral("5-Seater Sofa");
    // With no item id the line is a description only, tied to no product in stock. That gives the
    // picture a plan of each sort.
    item.item_id.clear();
    item.unit_price = 8000;
    p.items = {item};
    // The deposit equals the price of 8,000, so this plan is paid up from the start and stands
    // beside one that still has a balance.
    QVERIFY(d.vault()->createLayawayPlan(kTillTenant, p, QStringLiteral("Cash"), QString(), 8000));
    d.vault()->saveStaffMember(staff(QStringLiteral("s1"), QStringLiteral("Amina Otieno")), false);

    QWidget *shown = nullptr;
    // Declared after `d`, so that when a check fails and the test returns early the dialog still
    // goes before the desk it was built over.
    std::unique_ptr<NewLayawayPlanDialog> plan;
    if (screen == QLatin1String("new_plan")) {
        QVERIFY(d.open(QStringLiteral("layaway_plans")));
        plan = std::make_unique<NewLayawayPlanDialog>(*d.vault(), d.dialog()->scope(), d.dialog());
        plan->show();
        QVERIFY(QTest::qWaitForWindowExposed(plan.get()));
        QVERIFY(plan->pickProduct(QStringLiteral("p-tv")));
        plan->findChild<QLineEdit *>(QStringLiteral("LayawayCustomer"))
            ->setText(QStringLiteral("Mama Njeri"));
        shown = plan.get();
    } else if (screen == QLatin1String("till")) {
        shown = d.page();
    } else {
        QVERIFY(d.open(screen));
        if (screen == QLatin1String("service_appointments")) {
            book(d, QStringLiteral("Grace Wambui"), QStringLiteral("Amina Otieno"), QStringLiteral("10:00"),
                 45);
            book(d, QStringLiteral("Jane Kariuki"), QStringLiteral("Any Available Specialist"),
                 QStringLiteral("11:30"), 90);
        } else if (screen == QLatin1String("external_outwork")) {
            d.type(QStringLiteral("customer"), QStringLiteral("Peter Mwangi"));
            d.type(QStringLiteral("work"), QStringLiteral("Progressive photochromic lens glazing"));
            QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
            // The first order is received and the next one is left out, so the picture shows both
            // states of an order.
            QVERIFY(d.act(0, 0).ok);
            d.type(QStringLiteral("work"), QStringLiteral("Crankshaft regrind"));
            QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
        } else if (screen == QLatin1String("promotions_studio")) {
            // The first click saves the form as it opens, which makes a gift voucher. With the two
            // rules after it the list holds three kinds.
            QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
            d.type(QStringLiteral("kind"), QStringLiteral("Promo Code (% Off)"));
            d.type(QStringLiteral("code"), QStringLiteral("vip15"));
            d.input<QDoubleSpinBox>(QStringLiteral("value"))->setValue(15);
            QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
            d.type(QStringLiteral("kind"), QStringLiteral("Buy 2 Get 1 Free (BOGO)"));
            QTest::mouseClick(d.dialog()->primaryButton(), Qt::LeftButton);
        }
        shown = d.dialog();
    }
    // Saving the records has raised toasts, which would otherwise cover part of the picture.
    dropDeskToasts(shown);
    dropToasts(shown);
    // Lets the event loop run so that pending layout and painting are done before the picture is
    // taken.
    QTest::qWait(50);
    const QImage shot = shown->grab().toImage();
    // Samples the background near the lower left corner, where a grey below 128 counts as dark. A
    // desk that ignored the theme would fail here even though its picture could be saved.
    QCOMPARE(qGray(shot.pixel(4, shot.height() - 4)) < 128, dark);
    const QString folder = shotFolder();
    // Made if it is missing, since saving an image does not create folders.
    QDir().mkpath(folder);
    QVERIFY(
        shot.save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(screen, dark ? "dark" : "light"))));
    // The plan dialog goes before the desk it was given. Were the desk deleted first, it would
    // take its child dialogs with it and this pointer would delete the same dialog again.
    plan.reset();
    d.close();
    // The theme belongs to the application and not to the fixture, so it outlives `d` and has to
    // be put back.
    applyTheme(qApp, false);
}

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because a class with Q_OBJECT defined in a source file needs its generated code
// compiled along with it.
QTEST_MAIN(TestRegisterDesks)
#include "tst_registerdesks.moc"
