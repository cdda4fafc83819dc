// The running-bill desks as a cashier meets them: a funeral case paid in
// parts by the family and released only once nothing is owed (what is left
// may be settled at the release, never half-taken), a booklist quotation
// sold in the tender the parent pays with at the moment of sale, and a room
// folio that grows a night at a time and checks out on one receipt for the
// whole stay. Money to the shilling; refusals store nothing.
#include "DeskFixture.h"
#include "ShotFolder.h"


#include "records/Documents.h"
#include "records/industry/FuneralParlourCase.h"
#include "records/industry/HotelRoomFolio.h"
#include "records/industry/SchoolBooklistQuote.h"
#include "data/store/CollectionStore.h"
#include "vault/WriteScope.h"

#include <QJsonArray>
#include <QScrollBar>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The receipt whose number the reply names, or an empty one.
FinancialDocument receiptNamedIn(const DeskFixture &f, const DeskReply &reply)
{
    // An empty number is skipped because every string contains the empty one, so a document
    // without a number would match any reply. The title is searched as well as the message, since
    // a contribution names its receipt in the title and a sale names it in the message.
    for (const FinancialDocument &d : f.receipts())
        if (!d.doc_number.isEmpty() && (reply.title.contains(d.doc_number) || reply.message.contains(d.doc_number)))
            return d;
    return {};
}

// The pairs are copied into the answer, as it runs later, when the desk opens its question, and by
// then the caller's temporary list is gone. Each pair reads "input=value", as in "tender=Bank
// Transfer".
std::function<int(QDialog *)> answerPairs(const QStringList &pairs)
{
    return answerWith([pairs](QDialog *ask) { fillForm(ask, pairs); });
}

// Reads the vault again instead of the desk's row, so a check on it sees what was stored and not
// what is shown. The case comes back as a copy, so one taken before an action still holds the old
// figures after it. A case must already be stored, as at(0) has no answer for an empty list.
FuneralParlourCase storedCase(const DeskFixture &f)
{
    return f.vault()->loadFuneralParlourCases(f.vault()->currentTenantId()).at(0);
}

// `count` folios stored as the desk stores them, each a guest of its own;
// the one at `longAt` with a name a narrow column wraps.
bool storeFolios(DeskFixture &f, int count, int longAt, const QString &longName)
{
    // Ids count up while folio numbers count down: of 400 folios, i = 0 is HTL-FOL-0400 and i =
    // 399 is HTL-FOL-0001. everyFolioReached works out the number, room and guest of a row by the
    // same sums, so the two must change together.
    QJsonArray items;
    for (int i = 0; i < count; ++i) {
        HotelRoomFolio h;
        h.id = QStringLiteral("htl-%1").arg(i);
        h.tenant_id = f.vault()->currentTenantId();
        h.folio_number = QStringLiteral("HTL-FOL-%1").arg(count - i, 4, 10, QLatin1Char('0'));
        // Rooms repeat after 80 folios: i = 79 is RM-179 and i = 80 is RM-100 again. A room number
        // therefore does not single out a folio in a long list; the folio number and the guest do.
        h.room_number = QStringLiteral("RM-%1").arg(100 + i % 80);
        // With `longAt` at -1 no folio matches and each guest gets a short name.
        h.guest_full_name = i == longAt ? longName : QStringLiteral("Guest %1").arg(i);
        h.nights_stayed = 1;
        h.status = QStringLiteral("checked_in");
        items.append(h.toJson());
    }
    // The stored list is read and written back under one scope, and the write takes what the read
    // returned. A scope that did not begin ends the helper before anything is read.
    WriteScope scope(*f.vault());
    if (!scope.began()) return false;
    CollectionStore &store = f.vault()->collectionStore();
    const ScopedCollection loaded =
        store.readCollectionList(scope, "hotel_room_folios_", f.vault()->currentTenantId(), "folios");
    // The commit is reached after a successful write alone, so true means that the folios were
    // both written and committed.
    return store.writeCollectionList(scope, loaded, items) && scope.commit();
}

// Whether the text of `index` fits its cell: the theme's cell keeps 14 px of
// padding beside its text and 8 px above and below it.
QString textFits(QTableView *table, const QModelIndex &index)
{
    // A cell of 200 x 40 leaves 172 x 24 for its text: 28 px go from the width and 16 from the
    // height.
    const QRect room = table->visualRect(index).adjusted(14, 8, -14, -8);
    // The box is given a height far beyond any text (1 << 20), so the width alone decides where
    // lines break and the result is the full height the wrapped text needs.
    const QRect text = QFontMetrics(table->font()).boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap,
                                                                index.data().toString());
    // An empty answer means that the text fits. Otherwise the answer is a sentence with the row
    // and the measures, which the caller prints as the reason for the failure.
    if (text.height() <= room.height()) return {};
    return QStringLiteral("row %1: %2 px of text in %3 x %4")
        .arg(index.row())
        .arg(text.height())
        .arg(room.width())
        .arg(room.height());
}

// Admits one case through the form. The defaults come to 7 x 1,500 + 45,000 = 55,500, the bill on
// which the figures of funeralRelease rest. True means exactly one row on the desk, so it suits
// the first admission of a fresh fixture.
bool admit(DeskFixture &f, int days = 7, double package = 45000)
{
    // QString::number writes a double with six significant digits: 45000 is typed as "45000", but
    // a million would be typed as "1e+06". Amounts passed this way should stay below that.
    fillForm(f.dialog(), {QStringLiteral("deceased=Mzee Joseph Kamau"), QStringLiteral("kin=Grace Wanjiru"),
                          QStringLiteral("days=") + QString::number(days),
                          QStringLiteral("package=") + QString::number(package)});
    f.clickPrimary();
    return f.rows() == 1;
}

} // namespace

// Qt Test runs the private slots, feeding a test the rows of the slot with the same name and
// "_data" added. A test builds its own DeskFixture for each row, so no row sees what another
// stored, and numbers such as MRT-CAS-0001 or HTL-FOL-0001 can be expected outright.
class TestFolioDesks : public QObject {
    Q_OBJECT

private slots:
    void funeralPartPayments_data();
    void funeralPartPayments();
    void funeralRelease_data();
    void funeralRelease();
    void funeralAdmissionRefused_data();
    void funeralAdmissionRefused();
    void booklistQuote_data();
    void booklistQuote();
    void booklistConvertedInTenderOfTheSale();
    void booklistStaleConversionRefused();
    void folioNightAudits_data();
    void folioNightAudits();
    void folioCheckoutBillsTheGross_data();
    void folioCheckoutBillsTheGross();
    void folioRefusals();
    void folioRowShowsTheGuest_data();
    void folioRowShowsTheGuest();
    void searchedFolioShowsTheGuest_data();
    void searchedFolioShowsTheGuest();
    void everyFolioReached_data();
    void everyFolioReached();
    void shots_data();
    void shots();
};

void TestFolioDesks::funeralPartPayments_data()
{
    // `payments` and `receipted` run in step: the test reads receipted[i] for payments[i] and
    // compares their lengths at the end, so a row needs one total for each payment.
    QTest::addColumn<int>("days");
    QTest::addColumn<double>("package");
    QTest::addColumn<QStringList>("payments");   // "amount tender", one per contribution
    QTest::addColumn<QList<double>>("receipted"); // each receipt's total
    QTest::addColumn<QString>("paidCell");
    QTest::addColumn<QString>("gateCell");
    // 7 days at 1,500 and the 45,000 package: 55,500.
    QTest::newRow("one part, balance left")
        << 7 << 45000.0 << QStringList{"20000 Cash"} << QList<double>{20000} << "KES 20,000" << "KES 35,500 Due";
    // The second part is exactly what the first left: 55,500 - 20,000 = 35,500.
    QTest::newRow("two parts clear the bill")
        << 7 << 45000.0 << QStringList{"20000 Cash", "35500 M-Pesa"} << QList<double>{20000, 35500}
        << "KES 55,500" << "CLEARED ✓";
    // 60,000 is offered against 55,500, and both the receipt and the paid cell stop at 55,500.
    QTest::newRow("more than owed is receipted up to the balance")
        << 7 << 45000.0 << QStringList{"60000 Card"} << QList<double>{55500} << "KES 55,500" << "CLEARED ✓";
    // Three days at 1,500 with no package make 4,500. After 1,000 the balance is 3,500, so the
    // 9,999 offered next is receipted as 3,500.
    QTest::newRow("committee pays the rest after a part")
        << 3 << 0.0 << QStringList{"1000 Bank Transfer", "9999 Cash"} << QList<double>{1000, 3500} << "KES 4,500"
        << "CLEARED ✓";
}

void TestFolioDesks::funeralPartPayments()
{
    QFETCH(int, days);
    QFETCH(double, package);
    QFETCH(QStringList, payments);
    QFETCH(QList<double>, receipted);
    QFETCH(QString, paidCell);
    QFETCH(QString, gateCell);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("funeral_cases")));
    QVERIFY(admit(f, days, package));
    // Looked up by its label, so the test does not depend on the order of the actions. The same
    // index also serves below as the bit of this action in the row's mask.
    const int contribute = deskActionNamed(f.dialog()->spec(), QStringLiteral("Add Contribution"));
    for (int i = 0; i < payments.size(); ++i) {
        const QString amount = payments[i].section(QLatin1Char(' '), 0, 0);
        // Everything after the first space is the tender, so "1000 Bank Transfer" gives "Bank
        // Transfer" whole.
        const QString tender = payments[i].section(QLatin1Char(' '), 1);
        // No balance is negative, so -1 left standing shows that the prompt did not open.
        double offered = -1;
        // The amount must be read before the form is filled, which overwrites it. Capturing by
        // reference is sound here because the answer runs inside runRowAction, while these locals
        // still exist.
        f.answers.answer = answerWith([&](QDialog *ask) {
            offered = ask->findChild<QDoubleSpinBox *>(QStringLiteral("amount"))->value();
            fillForm(ask, {QStringLiteral("amount=") + amount, QStringLiteral("tender=") + tender});
        });
        // Taken before the action, as the balance the prompt should offer is the one before this
        // payment.
        const FuneralParlourCase before = storedCase(f);
        const DeskReply reply = f.dialog()->runRowAction(0, contribute);
        QVERIFY2(reply.ok, qPrintable(reply.message));
        // The prompt starts at what is still owed.
        const double owed = std::max(days, 1) * 1500.0 + package - before.family_contributions_paid;
        // For the second part of the 55,500 bill the prompt must open at 35,500. The expected sum
        // bills at least one day, even where `days` is 0.
        QCOMPARE(offered, owed);
        const FinancialDocument receipt = receiptNamedIn(f, reply);
        QCOMPARE(reply.title, QStringLiteral("Contribution Receipted — ") + receipt.doc_number);
        // The receipt carries what was taken, which is less than what was typed when the family
        // offers more than the balance.
        QCOMPARE(receipt.grand_total, receipted[i]);
        QCOMPARE(receipt.payment_method, tender);
        QCOMPARE(receipt.customer_name, QStringLiteral("Grace Wanjiru (Family of Mzee Joseph Kamau)"));
        // The case keeps the number of its latest receipt: a second contribution replaces the
        // number of the first.
        QCOMPARE(storedCase(f).clearance_receipt_number, receipt.doc_number);
    }
    // One receipt for each payment and none besides, so admitting the case issues none.
    QCOMPARE(int(f.receipts().size()), receipted.size());
    QCOMPARE(f.cell(0, 3), paidCell);
    QCOMPARE(f.cell(0, 4), gateCell);
    // Clearing the bill does not release the case; it stays in the parlour until the release
    // action is run.
    QCOMPARE(storedCase(f).status, QStringLiteral("in_parlour"));
    // A cleared case takes no further contribution; the release remains.
    const quint32 mask =
        f.dialog()->model()->index(0, f.dialog()->model()->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt();
    // Bit n of the mask stands for action n of the desk's spec. The contribution's bit must be set
    // while money is owed and clear once the gate cell reads CLEARED.
    QCOMPARE(bool(mask & (1u << contribute)), gateCell != QStringLiteral("CLEARED ✓"));
    // Release is offered on an owing case too. It is the action itself that refuses, as
    // funeralRelease shows.
    QVERIFY(mask & (1u << deskActionNamed(f.dialog()->spec(), QStringLiteral("Release"))));
}

void TestFolioDesks::funeralRelease_data()
{
    // `paidFirst` goes in as a contribution before the release and `settled` is what is typed at
    // the release. `paidAfter` is their sum when the case is released and `paidFirst` alone when
    // it is refused.
    QTest::addColumn<double>("paidFirst");
    QTest::addColumn<double>("settled");
    QTest::addColumn<bool>("released");
    QTest::addColumn<double>("receiptAtRelease"); // 0: none issued
    QTest::addColumn<double>("paidAfter");
    // The bill is 55,500.
    QTest::newRow("balance settled at release") << 10000.0 << 45500.0 << true << 45500.0 << 55500.0;
    QTest::newRow("nothing owed: released without a receipt") << 55500.0 << 0.0 << true << 0.0 << 55500.0;
    // The balance is 55,500 - 10,000 = 45,500, so 30,000 would leave 15,500 owing. The release is
    // refused as a whole and the paid total stays at 10,000.
    QTest::newRow("part of the balance: refused, nothing taken") << 10000.0 << 30000.0 << false << 0.0 << 10000.0;
    QTest::newRow("nothing settled on an owing case: refused") << 0.0 << 0.0 << false << 0.0 << 0.0;
}

// Runs one release on a case of 55,500 and checks three things against each other: the reply, the
// stored case and the number of receipts. A refusal has to leave the last two as they were.
void TestFolioDesks::funeralRelease()
{
    QFETCH(double, paidFirst);
    QFETCH(double, settled);
    QFETCH(bool, released);
    QFETCH(double, receiptAtRelease);
    QFETCH(double, paidAfter);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("funeral_cases")));
    QVERIFY(admit(f));
    const DeskSpec &spec = f.dialog()->spec();
    // With nothing paid first no contribution is posted at all, so the case has no receipt number
    // yet. The refusal branch below relies on that.
    if (paidFirst > 0) {
        f.answers.answer = answerPairs({QStringLiteral("amount=") + QString::number(paidFirst)});
        QVERIFY(f.dialog()->runRowAction(0, deskActionNamed(spec, QStringLiteral("Add Contribution"))).ok);
    }
    // Counted after the first contribution, so its receipt is not taken for one issued at the
    // release.
    const size_t before = f.receipts().size();
    double offered = -1, most = -1;
    f.answers.answer = answerWith([&](QDialog *ask) {
        auto *settle = ask->findChild<QDoubleSpinBox *>(QStringLiteral("settle"));
        offered = settle->value();
        most = settle->maximum();
        fillForm(ask, {QStringLiteral("settle=") + QString::number(settled), QStringLiteral("tender=Card")});
    });
    const DeskReply reply = f.dialog()->runRowAction(0, deskActionNamed(spec, QStringLiteral("Release")));
    // The box opens at the balance and its maximum is the balance too, so more than is owed cannot
    // be entered at the release. With 55,500 already paid both are 0.
    QCOMPARE(offered, 55500.0 - paidFirst);
    QCOMPARE(most, 55500.0 - paidFirst);
    QCOMPARE(reply.ok, released);
    const FuneralParlourCase stored = storedCase(f);
    // On a refusal this is still `paidFirst`: the sum typed into the settle box was not added to
    // the case.
    QCOMPARE(stored.family_contributions_paid, paidAfter);
    QCOMPARE(f.receipts().size() - before, size_t(receiptAtRelease > 0 ? 1 : 0));
    if (released) {
        QCOMPARE(reply.title, QStringLiteral("Case Released — MRT-CAS-0001"));
        QCOMPARE(stored.status, QStringLiteral("cleared_released"));
        QCOMPARE(f.actionText(0), QStringLiteral("✓ Released"));
        QCOMPARE(f.cell(0, 4), QStringLiteral("CLEARED ✓"));
        if (receiptAtRelease > 0) {
            // Found by the number in the reply and not by its place in the list, since the first
            // contribution has a receipt as well.
            const FinancialDocument receipt = receiptNamedIn(f, reply);
            QCOMPARE(receipt.grand_total, receiptAtRelease);
            QCOMPARE(receipt.payment_method, QStringLiteral("Card"));
        } else {
            // A release that takes no money must not speak of a receipt to the cashier.
            QVERIFY2(!reply.message.contains(QStringLiteral("Receipt")), qPrintable(reply.message));
        }
    } else {
        // The refusal shows in two places: the toast carries the title and the reply carries the
        // reason with the outstanding balance.
        QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Release Blocked"));
        QVERIFY2(reply.message.startsWith(QStringLiteral("Clearance Gate Blocked: Outstanding balance of KES ")),
                 qPrintable(reply.message));
        QCOMPARE(stored.status, QStringLiteral("in_parlour"));
        // After a first payment of 10,000 the case still holds that contribution's receipt number,
        // and a refused release does not clear it. With nothing paid the number is still empty.
        QCOMPARE(stored.clearance_receipt_number.isEmpty(), paidFirst <= 0);
    }
}

void TestFolioDesks::funeralAdmissionRefused_data()
{
    QTest::addColumn<QString>("deceased");
    QTest::addColumn<QString>("kin");
    // A name made of spaces alone counts as missing, just like the empty next of kin in the other
    // row.
    QTest::newRow("deceased of spaces") << "   " << "Grace Wanjiru";
    QTest::newRow("no next of kin") << "Mzee Joseph Kamau" << "";
}

// One missing name is enough to refuse the admission, and both rows get the same message, which
// asks for the two names together.
void TestFolioDesks::funeralAdmissionRefused()
{
    QFETCH(QString, deceased);
    QFETCH(QString, kin);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("funeral_cases")));
    f.type(QStringLiteral("deceased"), deceased);
    f.type(QStringLiteral("kin"), kin);
    f.clickPrimary();
    QCOMPARE(f.rows(), 0);
    // Checked in the vault as well as on the desk, as an empty table alone would not prove that
    // nothing was stored.
    QVERIFY(f.vault()->loadFuneralParlourCases(f.vault()->currentTenantId()).empty());
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.value(0), QStringLiteral("Admission Blocked"));
    QCOMPARE(toast.value(1), QStringLiteral("Enter deceased full name and next-of-kin contact."));
    // What was typed stays for the cashier to mend.
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("deceased"))->text(), deceased);
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("kin"))->text(), kin);
}

void TestFolioDesks::booklistQuote_data()
{
    // Each entry of `typed` is an "input=value" pair. An input that is not named keeps the form's
    // own value, which is where the 10 of 12 items and the 14,800 of the first row come from.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("storedSelected");
    QTest::addColumn<int>("storedTotal");
    QTest::addColumn<QString>("parentCell");
    QTest::addColumn<QString>("coverageCell");
    QTest::addColumn<QString>("amountCell");
    // 10 of 12 is 83.3 %, shown as 83%.
    QTest::newRow("defaults") << QStringList{"grade=Grade 7 CBC Term 1", "parent=Achieng Otieno"} << 10 << 12
                              << "Grade 7 CBC Term 1 — Achieng Otieno" << "10/12 (83%)" << "KES 14,800";
    // With 15 selected out of a list of 12 the total is raised to 15. The selection is not cut
    // down, so coverage comes to 100% and does not pass it.
    QTest::newRow("more selected than listed")
        << QStringList{"grade=Form 2 Uniforms", "parent=Baraka", "selected=15", "total=12", "payable=21000"} << 15
        << 15 << "Form 2 Uniforms — Baraka" << "15/15 (100%)" << "KES 21,000";
    // An empty parent does not block the quote, unlike an empty grade; the row names a walk-in
    // parent instead. 1 of 3 is 33.3 %, shown as 33%.
    QTest::newRow("no parent named")
        << QStringList{"grade=PP2 Booklist", "parent=", "selected=1", "total=3"} << 1 << 3
        << "PP2 Booklist — Walk-in Parent / Guardian" << "1/3 (33%)" << "KES 14,800";
    // 2 of 3 is 66.7 %. Cutting off the fraction would show 66%, so this row tells rounding from
    // truncation.
    QTest::newRow("two thirds round up") << QStringList{"grade=Grade 4", "parent=Juma", "selected=2", "total=3"}
                                         << 2 << 3 << "Grade 4 — Juma" << "2/3 (67%)" << "KES 14,800";
}

// Follows one quote from the form to the vault and the row, then tries a second one that must be
// refused on the same desk. The checks after the refusal count on the first quote still being the
// one row.
void TestFolioDesks::booklistQuote()
{
    QFETCH(QStringList, typed);
    QFETCH(int, storedSelected);
    QFETCH(int, storedTotal);
    QFETCH(QString, parentCell);
    QFETCH(QString, coverageCell);
    QFETCH(QString, amountCell);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("booklist_quotes")));
    f.enter(typed);
    QCOMPARE(f.rows(), 1);
    QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Booklist Quoted — BKL-TRM-0001"));
    const SchoolBooklistQuote q = f.vault()->loadSchoolBooklistQuotes(f.vault()->currentTenantId()).at(0);
    QCOMPARE(q.selected_checklist_items, storedSelected);
    QCOMPARE(q.total_checklist_items, storedTotal);
    // The form takes a single price, and the stored quote holds it both as the bundle's full price
    // and as the amount payable.
    QCOMPARE(q.full_bundle_price, q.selected_payable_amount);
    QCOMPARE(f.cell(0, 1), parentCell);
    QCOMPARE(f.cell(0, 2), coverageCell);
    QCOMPARE(f.cell(0, 3), amountCell);
    // The names are cleared for the next parent; counts and total stay.
    QVERIFY(f.input<QLineEdit>(QStringLiteral("grade"))->text().isEmpty());
    // The value in the box is the stored selection, so the next quote starts from the same count.
    QCOMPARE(f.input<QSpinBox>(QStringLiteral("selected"))->value(), storedSelected);

    // A grade list of spaces is refused and nothing more is stored.
    fillForm(f.dialog(), {QStringLiteral("grade=   "), QStringLiteral("parent=Wanjiku")});
    f.clickPrimary();
    // Still the one quote from before: the refused one added no row.
    QCOMPARE(f.rows(), 1);
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Booklist Blocked", "Enter grade/school booklist title and selected bundle total."}));
    // A refusal leaves the form as it was typed, whereas the accepted quote above emptied the
    // grade.
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("parent"))->text(), QStringLiteral("Wanjiku"));
}

// Sells a quote in two tries, first declined and then answered, to show that the tender comes from
// the question at the sale and that a declined question leaves the quote open to be sold later.
// The ampersand in the grade must reach both the receipt line and the prompt unchanged.
void TestFolioDesks::booklistConvertedInTenderOfTheSale()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("booklist_quotes")));
    fillForm(f.dialog(), {QStringLiteral("grade=Grade 7 CBC Term 1 & Uniforms"), QStringLiteral("parent=Achieng")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    // Declining the question sells nothing.
    f.answers.answer = nullptr;
    // True here says that the button was there and was clicked, not that anything was sold. With
    // no answer set the question counts as declined.
    QVERIFY(f.clickRowButton(0, 0));
    QVERIFY(f.receipts().empty());
    // The status must still be "quoted", or the second click below would have nothing to convert.
    QCOMPARE(f.vault()->loadSchoolBooklistQuotes(f.vault()->currentTenantId()).at(0).status, QStringLiteral("quoted"));

    f.answers.answer = answerPairs({QStringLiteral("tender=Bank Transfer")});
    QVERIFY(f.clickRowButton(0, 0));
    const auto sold = f.receipts();
    QCOMPARE(sold.size(), size_t(1));
    const FinancialDocument &r = sold[0];
    QCOMPARE(r.payment_method, QStringLiteral("Bank Transfer"));
    QCOMPARE(r.grand_total, 14800.0);
    QCOMPARE(r.customer_name, QStringLiteral("Achieng"));
    // The bundle is billed as a single line carrying the quote number and the grade, not as a line
    // for each item.
    QCOMPARE(r.line_items.size(), 1);
    QCOMPARE(r.line_items[0].name, QStringLiteral("BKL-TRM-0001 — Grade 7 CBC Term 1 & Uniforms"));
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Booklist Sold — BKL-TRM-0001", "Receipt " + r.doc_number}));
    // Once sold, the row shows a tick and the receipt number in place of its action.
    QCOMPARE(f.actionText(0), QStringLiteral("✓ ") + r.doc_number);
    // The question was put twice, once declined and once answered, so the last prompt is the one
    // that led to the sale.
    QCOMPARE(f.answers.prompts.last(), QStringLiteral("Achieng pays KES 14,800 for Grade 7 CBC Term 1 & Uniforms:"));
}

// The desk's row is out of date here, so the refusal has to rest on what the vault holds at the
// moment of the conversion and not on what the desk still shows.
void TestFolioDesks::booklistStaleConversionRefused()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("booklist_quotes")));
    fillForm(f.dialog(), {QStringLiteral("grade=Grade 1 Booklist"), QStringLiteral("parent=Njoroge")});
    f.clickPrimary();
    const QString t = f.vault()->currentTenantId();
    // Another till sells it a moment before this one.
    QString error;
    // Sold straight through the vault, so the desk hears nothing of it and its row is still that
    // of an open quote.
    QVERIFY(f.vault()->convertSchoolBooklistQuote(t, f.vault()->loadSchoolBooklistQuotes(t).at(0).id,
                                                  QStringLiteral("Cash"), nullptr, &error));
    f.answers.answer = answerPairs({QStringLiteral("tender=M-Pesa")});
    // The question has an answer ready, so a declined prompt cannot be the cause of the failed
    // reply.
    const DeskReply reply = f.dialog()->runRowAction(0, 0);
    QVERIFY(!reply.ok);
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Conversion Blocked", "This school booklist bundle has already been converted to a paid sale."}));
    // One receipt, in Cash, is the other sale's. A second one in M-Pesa would mean that the bundle
    // was sold twice.
    QCOMPARE(f.receipts().size(), size_t(1));
    QCOMPARE(f.receipts()[0].payment_method, QStringLiteral("Cash"));
}

void TestFolioDesks::folioNightAudits_data()
{
    // A stay starts at one night on check-in and each posted audit adds one at 6,500. Due is the
    // gross less the deposit.
    QTest::addColumn<double>("deposit");
    QTest::addColumn<QList<double>>("charges"); // one night audit each; negative: the question declined
    QTest::addColumn<QString>("nightsCell");
    QTest::addColumn<QString>("serviceCell");
    QTest::addColumn<QString>("grossCell");
    QTest::newRow("checked in") << 3000.0 << QList<double>{} << "1n × 6,500 = 6,500" << "KES 0"
                                << "KES 6,500 (Due: 3,500)";
    // Two nights make 13,000; with the 1,200 the gross is 14,200, and less the 3,000 deposit
    // 11,200 is due.
    QTest::newRow("a night with a charge") << 3000.0 << QList<double>{1200} << "2n × 6,500 = 13,000" << "KES 1,200"
                                           << "KES 14,200 (Due: 11,200)";
    // A charge of 0 still posts the night. It differs from -1 in the next row, where the question
    // is declined and the stay remains at one night.
    QTest::newRow("a night without a charge")
        << 3000.0 << QList<double>{0} << "2n × 6,500 = 13,000" << "KES 0" << "KES 13,000 (Due: 10,000)";
    QTest::newRow("declined adds nothing") << 3000.0 << QList<double>{-1} << "1n × 6,500 = 6,500" << "KES 0"
                                           << "KES 6,500 (Due: 3,500)";
    // The declined question in the middle adds no night, so three entries make 1 + 2 = 3 nights,
    // or 19,500. The charges of 450 and 2,300 make 2,750, and the gross is 22,250.
    QTest::newRow("charges add up over nights") << 0.0 << QList<double>{450, -1, 2300} << "3n × 6,500 = 19,500"
                                                << "KES 2,750" << "KES 22,250 (Due: 22,250)";
    // The deposit exceeds the gross by 2,500, yet due stops at 0 and does not go negative.
    QTest::newRow("deposit above the gross") << 9000.0 << QList<double>{} << "1n × 6,500 = 6,500" << "KES 0"
                                             << "KES 6,500 (Due: 0)";
}

// Checks in one guest and posts the row's audits one after another on the same folio, then
// compares the row once at the end, so a slip in any single audit shows in the totals.
void TestFolioDesks::folioNightAudits()
{
    QFETCH(double, deposit);
    QFETCH(QList<double>, charges);
    QFETCH(QString, nightsCell);
    QFETCH(QString, serviceCell);
    QFETCH(QString, grossCell);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("room_folios")));
    // The room is typed in small letters with spaces around it. The desk stores it trimmed and in
    // capitals, so the toast and the row read RM-104.
    fillForm(f.dialog(), {QStringLiteral("room=  rm-104 "), QStringLiteral("guest=Peter Mwangi"),
                          QStringLiteral("deposit=") + QString::number(deposit)});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Guest Checked In — HTL-FOL-0001", "RM-104"}));
    QCOMPARE(f.cell(0, 1), QStringLiteral("RM-104 — Peter Mwangi"));
    const int night = deskActionNamed(f.dialog()->spec(), QStringLiteral("+1 Night / Charge"));
    for (double charge : charges) {
        if (charge < 0) {
            // Clearing the answer declines the question. It has to be set anew in every turn, as
            // an earlier charge's answer would otherwise be used again.
            f.answers.answer = nullptr;
        } else {
            f.answers.answer = answerPairs({QStringLiteral("charge=") + QString::number(charge)});
        }
        const DeskReply reply = f.dialog()->runRowAction(0, night);
        QCOMPARE(reply.ok, charge >= 0);
        if (charge >= 0) QCOMPARE(reply.title, QStringLiteral("Night Audit Posted — HTL-FOL-0001"));
    }
    // Titles are recorded for declined questions too, as in the row whose one audit is declined.
    // Without any audit no question is asked and there is no title to compare.
    if (!charges.isEmpty())
        QCOMPARE(f.answers.titles.value(0), QStringLiteral("Night Audit & Room Service — RM-104"));
    QCOMPARE(f.cell(0, 2), nightsCell);
    QCOMPARE(f.cell(0, 3), serviceCell);
    QCOMPARE(f.cell(0, 4), grossCell);
    // A night audit issues nothing; the bill comes at checkout. Only the
    // advance deposit is receipted at check-in.
    const auto receipted = f.receipts();
    QCOMPARE(receipted.size(), size_t(deposit > 0 ? 1 : 0));
    // The guard also keeps an empty list from being indexed when no deposit was paid.
    if (deposit > 0) QCOMPARE(receipted[0].grand_total, deposit);
}

void TestFolioDesks::folioCheckoutBillsTheGross_data()
{
    // `charge` decides whether an audit is run before checkout: negative runs none, while 0 adds a
    // night without room service.
    QTest::addColumn<double>("charge"); // at one night audit; negative: none
    QTest::addColumn<double>("deposit");
    QTest::addColumn<double>("gross");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("returned"); // handed back on a credit note
    QTest::addColumn<QString>("refundBy");     // picked at checkout; empty: as the desk opened
    QTest::addColumn<QString>("refundMethod"); // the credit note's
    // One night is 6,500. The deposit covers 3,000 of it and the other 3,500 is paid at checkout,
    // so the method reads Split.
    QTest::newRow("one night, no room service") << -1.0 << 3000.0 << 6500.0 << 1 << "Split" << 0.0 << "" << "";
    // 2 x 6,500 + 1,200 = 14,200. The room and the room service are two lines on the receipt.
    QTest::newRow("two nights and the restaurant")
        << 1200.0 << 3000.0 << 14200.0 << 2 << "Split" << 0.0 << "" << "";
    // The audit adds a night but charges nothing, so the gross is 13,000 and no empty room-service
    // line is printed.
    QTest::newRow("two nights, nothing charged") << 0.0 << 3000.0 << 13000.0 << 1 << "Split" << 0.0 << "" << "";
    // Without a deposit the whole stay is paid by the mode picked at checkout, and the receipt
    // names that mode alone.
    QTest::newRow("no deposit") << -1.0 << 0.0 << 6500.0 << 1 << "Cash" << 0.0 << "" << "";
    // The stay is paid in cash at checkout; the deposit came by bank transfer and goes back by it.
    QTest::newRow("a deposit above the stay, back as deposited")
        << -1.0 << 9000.0 << 6500.0 << 1 << "Deposit" << 2500.0 << "" << "Bank Transfer";
    // 9,000 - 6,500 = 2,500 goes back. The deposit came by bank transfer, so M-Pesa on the credit
    // note can only come from the choice made at checkout.
    QTest::newRow("a deposit above the stay, back by M-Pesa as picked")
        << -1.0 << 9000.0 << 6500.0 << 1 << "Deposit" << 2500.0 << "M-Pesa" << "M-Pesa";
}

// Takes one guest from check-in to checkout and accounts for the money at both ends: the deposit's
// receipt, the receipt for the whole stay and, where the deposit is larger than the stay, the
// credit note for the rest.
void TestFolioDesks::folioCheckoutBillsTheGross()
{
    QFETCH(double, charge);
    QFETCH(double, deposit);
    QFETCH(double, gross);
    QFETCH(int, lines);
    QFETCH(QString, method);
    QFETCH(double, returned);
    QFETCH(QString, refundBy);
    QFETCH(QString, refundMethod);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("room_folios")));
    // The refund is offered as deposited first.
    auto *refund = qobject_cast<QComboBox *>(f.dialog()->input(QStringLiteral("refund")));
    // The cast gives null if the input is missing or not a combo box, and the next line reads from
    // it.
    QVERIFY(refund);
    QCOMPARE(refund->currentText(), QStringLiteral("As Deposited"));
    // The pay mode at check-in plays no part; the one at checkout does. The
    // deposit is receipted in the tender it came by.
    fillForm(f.dialog(), {QStringLiteral("room=RM-7"), QStringLiteral("guest=Amina Hassan"),
                          QStringLiteral("paymode=M-Pesa"), QStringLiteral("deposittender=Bank Transfer"),
                          QStringLiteral("deposit=") + QString::number(deposit)});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    if (deposit > 0) {
        const auto taken = f.receipts();
        // Checked before any audit or checkout, while the deposit's receipt is the one document
        // that can be there.
        QCOMPARE(taken.size(), size_t(1));
        QCOMPARE(taken[0].payment_method, QStringLiteral("Bank Transfer"));
        QCOMPARE(taken[0].grand_total, deposit);
    }
    if (charge >= 0) {
        f.answers.answer = answerPairs({QStringLiteral("charge=") + QString::number(charge)});
        QVERIFY(f.dialog()->runRowAction(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("+1 Night / Charge"))).ok);
    }
    // Changed after check-in, when M-Pesa was picked. "Cash" on the receipt of the row without a
    // deposit shows that checkout reads the mode anew.
    choose(f.dialog()->input(QStringLiteral("paymode")), QStringLiteral("Cash"));
    // Has to be set before checkout is clicked, as no question follows in which to choose it. Left
    // alone, it stands at "As Deposited" and the refund goes out by bank transfer.
    if (!refundBy.isEmpty()) choose(refund, refundBy);
    f.answers.answer = nullptr; // checkout asks nothing
    QVERIFY(f.clickRowButton(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Checkout"))));
    // The check-in's deposit receipt, then the checkout's.
    const auto billed = f.receipts();
    // A night audit in between issues no receipt, so the count depends on the deposit alone.
    QCOMPARE(billed.size(), size_t(deposit > 0 ? 2 : 1));
    const HotelRoomFolio stored = f.vault()->loadHotelRoomFolios(f.vault()->currentTenantId()).at(0);
    QCOMPARE(stored.status, QStringLiteral("checked_out"));
    // Fetched by the number stored on the folio, because the deposit's receipt is in the same list
    // and the order of the two is not relied on.
    const FinancialDocument r = f.receiptNumbered(stored.settlement_invoice_number);
    // The whole stay, the deposit paying for it first.
    QCOMPARE(r.grand_total, gross);
    QCOMPARE(r.payment_method, method);
    QCOMPARE(r.line_items.size(), lines);
    // The refund is a document of its own kind. It is not netted off the receipt, whose total
    // stays at the full gross.
    const auto notes = f.vault()->listDocuments(f.vault()->currentTenantId(), QStringLiteral("credit_note"));
    QCOMPARE(notes.size(), size_t(returned > 0 ? 1 : 0));
    if (returned > 0) {
        QCOMPARE(notes[0].grand_total, returned);
        QCOMPARE(notes[0].payment_method, refundMethod);
        QCOMPARE(deskToast(f.dialog()), (QStringList{"Guest Checked Out — HTL-FOL-0001",
                                                     "Receipt " + r.doc_number + " · Deposit Refund " +
                                                         notes[0].doc_number}));
    } else {
        QCOMPARE(deskToast(f.dialog()), (QStringList{"Guest Checked Out — HTL-FOL-0001", "Receipt " + r.doc_number}));
    }
    QCOMPARE(f.actionText(0), QStringLiteral("✓ ") + r.doc_number);
    // Receipted whole, the stay owes nothing more.
    QCOMPARE(f.cell(0, 4), QStringLiteral("KES %1 (Due: 0)").arg(QLocale(QLocale::English).toString(gross, 'f', 0)));
}

// Goes through the folio desk's refusals on one fixture, in an order that matters: the empty desk
// is checked first, then two guests are admitted, then the first stored folio is closed behind the
// desk's back.
void TestFolioDesks::folioRefusals()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("room_folios")));
    const QString t = f.vault()->currentTenantId();
    // No room typed: refused, nothing stored, the guest's details kept.
    fillForm(f.dialog(), {QStringLiteral("room=   "), QStringLiteral("guest=Peter Mwangi"),
                          QStringLiteral("passport=A1234567")});
    f.clickPrimary();
    // Spaces alone do not count as a room, even though the guest and the tariff are filled in.
    QCOMPARE(f.rows(), 0);
    QVERIFY(f.vault()->loadHotelRoomFolios(t).empty());
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Check-In Blocked", "Enter room number, guest full name, and nightly room tariff."}));
    QCOMPARE(f.input<QLineEdit>(QStringLiteral("passport"))->text(), QStringLiteral("A1234567"));

    // A second guest in an occupied room is the front desk's call.
    fillForm(f.dialog(), {QStringLiteral("room=RM-104"), QStringLiteral("guest=Peter Mwangi")});
    f.clickPrimary();
    fillForm(f.dialog(), {QStringLiteral("room=RM-104"), QStringLiteral("guest=Lucy Mwangi")});
    f.clickPrimary();
    // Both stays are listed: the desk does not refuse a room because another open folio has it.
    QCOMPARE(f.rows(), 2);

    // Checked out at another till while this desk was open: both row
    // actions are refused with the reason and store nothing.
    const HotelRoomFolio elsewhere = f.vault()->loadHotelRoomFolios(t).at(0);
    QString error;
    // Closed through the vault, so the desk still shows the folio as open. The first stored folio
    // must also be the desk's row 0, since the two actions below run on that row.
    QVERIFY(f.vault()->checkOutHotelRoomFolio(t, elsewhere.id, QStringLiteral("Card"), QString(), nullptr, nullptr, &error));
    // Taken after the other till's checkout, so the documents it issued are not counted against
    // this desk.
    const std::vector<FinancialDocument> before = f.receipts();
    choose(f.dialog()->input(QStringLiteral("paymode")), QStringLiteral("Cash"));
    DeskReply reply = f.dialog()->runRowAction(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("Checkout")));
    QVERIFY(!reply.ok);
    QCOMPARE(deskToast(f.dialog()), (QStringList{"Checkout Blocked", "This guest folio is already checked out."}));
    // An answer is ready, so the failed reply cannot come from a declined question.
    f.answers.answer = answerPairs({QStringLiteral("charge=500")});
    reply = f.dialog()->runRowAction(0, deskActionNamed(f.dialog()->spec(), QStringLiteral("+1 Night / Charge")));
    QVERIFY(!reply.ok);
    QCOMPARE(deskToast(f.dialog()),
             (QStringList{"Night Audit Not Posted", "Cannot post Night Audit to a checked-out guest folio."}));
    const HotelRoomFolio after = f.vault()->loadHotelRoomFolios(t).at(0);
    // Neither the night nor the 500 was stored: the folio still has its first night and no
    // charges.
    QCOMPARE(after.nights_stayed, 1);
    QCOMPARE(after.room_service_charges, 0.0);
    QCOMPARE(f.receipts().size(), before.size());
}

void TestFolioDesks::everyFolioReached_data()
{
    // `target` is a place in the list counted from 0, so 399 is the last of 400. The rows that
    // read the whole list do not use it and carry -1. The "button" and "run" rows need at least 1,
    // as the row above the target is checked too.
    QTest::addColumn<int>("count");     // folios stored
    QTest::addColumn<QString>("reach"); // how the operator comes to the folio
    QTest::addColumn<int>("target");    // the folio, by its place in the list
    QTest::addColumn<bool>("dark");
    QTest::newRow("a few folios, each read") << 5 << "read every row" << -1 << false;
    QTest::newRow("hundreds, each read") << 400 << "read every row" << -1 << false;
    QTest::newRow("hundreds, scrolled to the end") << 400 << "scroll to the end" << 399 << false;
    QTest::newRow("hundreds, scrolled to the end, dark") << 400 << "scroll to the end" << 399 << true;
    // Ctrl+End lands on row 399, and two presses of Up lead back to 397.
    QTest::newRow("hundreds, keys to the end and back") << 400 << "keys" << 397 << false;
    QTest::newRow("hundreds, a search far below") << 400 << "search" << 377 << false;
    QTest::newRow("a few, a search") << 5 << "search" << 3 << false;
    QTest::newRow("hundreds, its button far below") << 400 << "button" << 390 << false;
    QTest::newRow("hundreds, run on a row never drawn") << 400 << "run" << 388 << false;
    QTest::newRow("a few, run on the last") << 5 << "run" << 4 << false;
}

// However many folios the desk lists, every one is reached as an operator
// reaches it (read down the list, scrolled to, keyed to, searched for, its
// row's button or its action) and shows its own folio and guest, on a row of
// the desk's one height; a night posted on a folio far down the list is
// posted on that folio alone.
void TestFolioDesks::everyFolioReached()
{
    // The one test body holds five ways of reaching a folio, picked by `reach`. They share the
    // helpers below, and the last branch serves both "button" and "run", which differ only in how
    // the action is started.
    QFETCH(int, count);
    QFETCH(QString, reach);
    QFETCH(int, target);
    QFETCH(bool, dark);
    // Declared before the fixture, so the desk is opened under this theme and, as locals go in
    // reverse order, is gone before the theme object is.
    const ShotTheme theme(dark);
    DeskFixture f;
    QVERIFY(f.opened);
    // Stored before the desk opens, as the desk is not told of folios written straight to the
    // vault.
    QVERIFY(storeFolios(f, count, -1, QString()));
    QVERIFY(f.open(QStringLiteral("room_folios")));
    QCOMPARE(f.rows(), count);
    QTableView *table = f.dialog()->table();
    DeskTableModel *model = f.dialog()->model();
    // The header's default section height is the measure for a plain row; short guest names must
    // not make a row taller.
    const int oneHeight = table->verticalHeader()->defaultSectionSize();
    // Mirrors the numbering in storeFolios: with 400 folios, place 390 is HTL-FOL-0010.
    const auto folio = [count](int i) { return QStringLiteral("HTL-FOL-%1").arg(count - i, 4, 10, QLatin1Char('0')); };
    const auto guest = [](int i) { return QStringLiteral("RM-%1 — Guest %2").arg(100 + i % 80).arg(i); };
    // The row `row` of the list as shown: its folio, its guest, its buttons and its height.
    const auto showsFolio = [&](int row, int i) -> QString {
        // `row` is where the folio stands on screen and `i` its place in the whole list. They
        // differ during a search, when the folio found stands in row 0.
        const QString where = QStringLiteral("row %1 (folio %2): ").arg(row).arg(i);
        if (f.cell(row, 0) != folio(i)) return where + f.cell(row, 0);
        if (f.cell(row, 1) != guest(i)) return where + f.cell(row, 1);
        // A mask of 0 means that the row offers no action at all.
        if (!model->index(row, model->actionColumn()).data(DeskTableModel::ActionMaskRole).toUInt())
            return where + QStringLiteral("no buttons");
        if (table->rowHeight(row) != oneHeight)
            return where + QStringLiteral("%1 px high, not %2").arg(table->rowHeight(row)).arg(oneHeight);
        return {};
    };
    const auto inView = [&](int row) {
        // A row partly inside the viewport counts as in view. One scrolled out gives a rectangle
        // that is invalid or lies outside it.
        const QRect at = table->visualRect(model->index(row, 0));
        return at.isValid() && table->viewport()->rect().intersects(at);
    };

    if (reach == QLatin1String("read every row")) {
        for (int row = 0; row < count; ++row) {
            const QString fault = showsFolio(row, row);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    } else if (reach == QLatin1String("scroll to the end")) {
        // A tall desk, so that a screenful of rows is looked at.
        f.dialog()->resize(f.dialog()->width(), 1200);
        // Lets the table lay itself out at the new height; the scroll bar's maximum is right only
        // after that.
        QTest::qWait(20);
        QScrollBar *bar = table->verticalScrollBar();
        bar->setValue(bar->maximum());
        QTest::qWait(20);
        // rowAt gives -1 below the last row, so this also proves that the list ends flush with the
        // bottom edge and leaves no blank strip.
        QCOMPARE(table->rowAt(table->viewport()->height() - 1), target);
        QVERIFY(inView(target));
        for (int row = table->rowAt(0); row <= target; ++row) {
            const QString fault = showsFolio(row, row);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // The folder must exist first, as saving an image does not create it.
        QVERIFY(QDir().mkpath(shotFolder()));
        QVERIFY(f.dialog()->grab().save(
            shotFolder() + QStringLiteral("/room_folios-end-%1.png").arg(dark ? "dark" : "light")));
    } else if (reach == QLatin1String("keys")) {
        // Keys go to the table, and a current row is needed for them to move from.
        table->setFocus();
        table->setCurrentIndex(model->index(0, 0));
        QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(table->currentIndex().row(), count - 1);
        for (int up = count - 1; up > target; --up)
            QTest::keyClick(table, Qt::Key_Up);
        QCOMPARE(table->currentIndex().row(), target);
        QVERIFY(inView(target));
        const QString fault = showsFolio(target, target);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    } else if (reach == QLatin1String("search")) {
        // Typed in small letters, so the search must ignore case. For place 377 the text is
        // "htl-fol-0023", which no other folio number, room or guest contains.
        QTest::keyClicks(f.dialog()->searchField(), folio(target).toLower());
        QCOMPARE(f.rows(), 1);
        QString fault = showsFolio(0, target);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        f.dialog()->searchField()->clear();
        QCOMPARE(f.rows(), count);
        // With the search cleared the folio must stand at its old place again, with its own guest,
        // buttons and height.
        fault = showsFolio(target, target);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    } else {
        const int night = deskActionNamed(f.dialog()->spec(), QStringLiteral("+1 Night / Charge"));
        f.answers.answer = answerPairs({QStringLiteral("charge=250")});
        if (reach == QLatin1String("button")) {
            // The row has to start out of view, or the click would not show that a button far
            // below can be reached.
            QVERIFY(!inView(target));
            QVERIFY(f.clickRowButton(target, night));
        } else {
            // Not scrolled to, so never drawn: the desk runs it all the same.
            QVERIFY(count <= 5 || !inView(target));
            QVERIFY(f.dialog()->runRowAction(target, night).ok);
        }
        QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("Night Audit Posted — ") + folio(target));
        // The room follows from the place: 390 % 80 = 70, so the question must name RM-170.
        QCOMPARE(f.answers.titles.value(0),
                 QStringLiteral("Night Audit & Room Service — RM-%1").arg(100 + target % 80));
        const std::vector<HotelRoomFolio> stored = f.vault()->loadHotelRoomFolios(f.vault()->currentTenantId());
        QCOMPARE(int(stored.size()), count);
        // The whole stored list is read, so a night posted on a wrong folio, or on one more than
        // asked, is caught as surely as a missing one.
        for (const HotelRoomFolio &h : stored) {
            const bool posted = h.folio_number == folio(target);
            QCOMPARE(h.nights_stayed, posted ? 2 : 1);
            QCOMPARE(h.room_service_charges, posted ? 250.0 : 0.0);
        }
        QCOMPARE(f.rows(), count);
        QVERIFY2(f.cell(target, 2).startsWith(QStringLiteral("2n")), qPrintable(f.cell(target, 2)));
        // The neighbour just above still shows one night, so the desk refreshed the right row.
        QVERIFY2(f.cell(target - 1, 2).startsWith(QStringLiteral("1n")), qPrintable(f.cell(target - 1, 2)));
        const QString fault = showsFolio(target, target);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
}

void TestFolioDesks::shots_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("dark");
    // Two forms are entered for each desk, so a picture has one row to move on and one to leave
    // open. Inputs that are not named keep the form's defaults.
    const QStringList funeral1{"deceased=Mzee Joseph Kamau", "kin=Grace Wanjiru"};
    const QStringList funeral2{"deceased=Mama Esther Achieng", "kin=Otieno & Sons Committee", "days=12"};
    const QStringList booklist1{"grade=Grade 7 CBC Term 1 Booklist & Uniforms", "parent=Achieng Otieno"};
    const QStringList booklist2{"grade=Form 2 Uniforms", "parent=", "selected=15", "total=12", "payable=21000"};
    const QStringList folio1{"room=RM-104", "guest=Peter Mwangi", "passport=A1234567"};
    const QStringList folio2{"room=rm-210", "guest=Lucy Njeri", "rate=9500", "deposit=0"};
    // The row names are built at run time, hence addRow with its format in place of newRow.
    for (bool dark : {false, true}) {
        QTest::addRow("funeral %s", dark ? "dark" : "light") << "funeral_cases" << funeral1 << funeral2 << dark;
        QTest::addRow("booklist %s", dark ? "dark" : "light") << "booklist_quotes" << booklist1 << booklist2 << dark;
        QTest::addRow("folio %s", dark ? "dark" : "light") << "room_folios" << folio1 << folio2 << dark;
    }
}

void TestFolioDesks::shots()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, dark);
    const ShotTheme theme(dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.openWith(desk, {first, second}));
    // One row moved on, so both a done row and row buttons show; its
    // question, where it asks one, is kept as painted too.
    QImage asked;
    // Keeps a picture of the question and fills nothing in, so the action goes ahead on the values
    // the question opens with. The short wait lets it be painted before it is grabbed.
    f.answers.answer = answerWith([&](QDialog *ask) {
        QTest::qWait(50);
        asked = ask->grab().toImage();
    });
    // The desk's last action is run on the second row, whatever the desk. It must succeed with
    // nothing typed.
    QVERIFY(f.dialog()->runRowAction(1, int(f.dialog()->spec().actions.size()) - 1).ok);
    // The image stays null where the action asks nothing, as a folio's checkout does, and then
    // there is no question to save.
    if (!asked.isNull()) {
        // Samples a point near the bottom left corner, 4 px in from both edges, and takes a grey
        // below 128 as dark. This catches a question painted in the other theme.
        QCOMPARE(qGray(asked.pixel(4, asked.height() - 4)) < 128, dark);
        QVERIFY(QDir().mkpath(shotFolder()));
        QVERIFY(asked.save(shotFolder() + QStringLiteral("/ask-%1-%2.png").arg(desk, dark ? "dark" : "light")));
    }
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
}

void TestFolioDesks::folioRowShowsTheGuest_data()
{
    // The widths go down while the names get longer, so the last row is the hardest on the column:
    // the longest name at 820 px.
    QTest::addColumn<int>("width"); // of the desk, as the window gives it room
    QTest::addColumn<QString>("guest");
    QTest::newRow("its own width") << 1200 << "Peter Mwangi";
    QTest::newRow("a narrow laptop's canvas") << 900 << "Wanjiru Kamau-Otieno";
    QTest::newRow("a long name, narrow") << 820 << "Achieng Wambui Wanjiru Kamau-Otieno";
}

// The row names the room and its guest whole, however narrow the desk: a
// name the column cannot hold on one line goes on to the next, and the row
// is tall enough for every line of it.
void TestFolioDesks::folioRowShowsTheGuest()
{
    QFETCH(int, width);
    QFETCH(QString, guest);
    // The theme has to be in place before the desk opens, as the cell padding reckoned with below
    // is the theme's.
    const ShotTheme theme(false);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("room_folios")));
    fillForm(f.dialog(), {QStringLiteral("room=RM-104"), QStringLiteral("guest=") + guest});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 1), QStringLiteral("RM-104 — ") + guest);
    // A widget is not resized below its minimum size, so the minimum is lifted first; otherwise
    // 820 could end up wider and the name would have more room than the test means to give.
    f.dialog()->setMinimumSize(0, 0);
    f.dialog()->resize(width, 650);
    QTest::qWait(50);
    QTableView *table = f.dialog()->table();
    const QModelIndex index = f.dialog()->model()->index(0, 1);
    // The theme's cell keeps 14 px of padding beside its text and 8 px above
    // and below it.
    const QRect cell = table->visualRect(index);
    const QRect room = cell.adjusted(14, 8, -14, -8);
    const QRect text = QFontMetrics(table->font()).boundingRect(QRect(0, 0, room.width(), 1 << 20), Qt::TextWordWrap,
                                                                index.data().toString());
    // Compares the height of the wrapped text with what the cell leaves for it: a name that needs
    // two lines fails on a row still one line high.
    QVERIFY2(text.height() <= room.height(),
             qPrintable(QStringLiteral("%1 px of text in %2 x %3").arg(text.height()).arg(room.width()).arg(room.height())));
}

void TestFolioDesks::searchedFolioShowsTheGuest_data()
{
    // Both places differ from 0, the row in which the search shows the folio. The check on row 0
    // after the search depends on that.
    QTest::addColumn<int>("longAt"); // the folio with the long name, of 400
    QTest::newRow("near the top") << 2;
    QTest::newRow("far down the list") << 350;
}

// A long name among hundreds of folios shows whole wherever it is met: found
// by a search a letter at a time, where it is the one row listed; and back in
// the whole list, scrolled to, while the row that stood in its place during
// the search is not given the long name's height.
void TestFolioDesks::searchedFolioShowsTheGuest()
{
    QFETCH(int, longAt);
    const ShotTheme theme(false);
    DeskFixture f;
    QVERIFY(f.opened);
    // The search below goes by the last word of this name. The other guests are called "Guest" and
    // a number, so one row is left.
    const QString name = QStringLiteral("Achieng Wambui Wanjiru Kamau-Otieno Nyambura");
    QVERIFY(storeFolios(f, 400, longAt, name));
    QVERIFY(f.open(QStringLiteral("room_folios")));
    QCOMPARE(f.rows(), 400);
    f.dialog()->setMinimumSize(0, 0);
    f.dialog()->resize(820, 650);
    QTest::qWait(50);
    QTableView *table = f.dialog()->table();
    // The height of a plain row, against which the long name's row is measured.
    const int oneLine = table->verticalHeader()->defaultSectionSize();

    QTest::keyClicks(f.dialog()->searchField(), QStringLiteral("nyambura"));
    QCOMPARE(f.rows(), 1);
    const QModelIndex found = f.dialog()->model()->index(0, 1);
    QVERIFY(found.data().toString().endsWith(name));
    QString fault = textFits(table, found);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Remembered from the search, to be compared with whatever folio stands in row 0 once the
    // whole list is back.
    const int longRow = table->rowHeight(0);
    // Without this the later checks would prove little: if the name fitted on one line, no row
    // would have a greater height to leave behind.
    QVERIFY(longRow > oneLine);

    f.dialog()->searchField()->clear();
    QCOMPARE(f.rows(), 400);
    QTest::qWait(50);
    // Row 0 now holds another guest with a short name. A height kept by row number from the search
    // would still be there and fail here.
    QVERIFY2(table->rowHeight(0) < longRow, qPrintable(f.cell(0, 1)));
    int listed = -1;
    // The row is looked for by the guest's name, so the test does not assume where the desk lists
    // the folio.
    for (int r = 0; r < f.rows(); ++r)
        if (f.cell(r, 1).endsWith(name)) listed = r;
    QVERIFY(listed >= 0);
    const QModelIndex again = f.dialog()->model()->index(listed, 1);
    // Brought into view and given a moment before measuring, so the row is judged as an operator
    // sees it after scrolling there.
    table->scrollTo(again, QAbstractItemView::PositionAtCenter);
    QTest::qWait(20);
    fault = textFits(table, again);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Every row in view shows its guest whole, none as tall as the long name.
    for (int r = table->rowAt(0); r >= 0 && r <= table->rowAt(table->viewport()->height() - 1); ++r) {
        // The long name's own row was measured just above and cannot be shorter than itself.
        if (r == listed) continue;
        fault = textFits(table, f.dialog()->model()->index(r, 1));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(table->rowHeight(r) < table->rowHeight(listed), qPrintable(f.cell(r, 1)));
    }
}

// Supplies main() with a GUI application, which the dialogs need. The moc file is included after
// it because the class with Q_OBJECT is declared in this source and not in a header; its name must
// follow that of the source.
QTEST_MAIN(TestFolioDesks)
#include "tst_foliodesks.moc"
