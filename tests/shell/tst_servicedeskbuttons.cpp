// The till's job card and dispatch buttons: each counts what is still open
// (cards not collected, dispatches pending or on the road), and the count
// follows the desk's actions at once, the caption kept for the view-only
// restore as the other desk buttons keep theirs.
#include "../desks/DeskFixture.h"
#include "../pages/TillPageFixture.h"

#include "desks/engine/DeskProductPicker.h"
#include "pages/pos/PosPage.h"
#include "records/Plans.h"
#include "records/SalesModules.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// Holds a till page and one desk dialog on the same vault, so a test can act in the desk and then
// read the caption of the till's button. The constructor cannot report failure, so tests check
// opened before anything else.
class TillDesk {
public:
    TillDesk()
    {
        opened = till.opened && till.openPage();
        if (!opened) return;
        // Pins the vault's clock, so the results do not depend on the day or hour of the run.
        till.vault()->setFixedNow(QDateTime(QDate(2026, 3, 2), QTime(9, 30), Qt::UTC));
        DeskLauncher launcher;
        launcher.has = [](const QString &name) { return declaredDesk(name) != nullptr; };
        // Opening from the till does nothing here; the tests open desks through open(), which
        // keeps the dialog in their hands.
        launcher.open = [](QWidget *, VaultDatabase *, const QString &) {};
        till.page()->setDeskLauncher(launcher);
    }
    // Replaces the desk opened before, if there is one. Returns null for an undeclared name or
    // when the window is not exposed in time.
    DeskDialog *open(const QString &name)
    {
        dialog.reset();
        const DeskSpec *spec = declaredDesk(name);
        if (!spec) return nullptr;
        dialog = std::make_unique<DeskDialog>(till.page(), till.vault(), *spec, &answers);
        dialog->show();
        return QTest::qWaitForWindowExposed(dialog.get()) ? dialog.get() : nullptr;
    }
    // Joins the shown text and the kept original with " | ", so one comparison covers both. The
    // double space after the bar comes from the caption's own leading space. Without a button the
    // result is empty.
    QString caption(const QString &desk) const
    {
        QPushButton *b = till.page()->deskButton(desk);
        return b ? b->text() + QStringLiteral(" | ") + b->property("sd_orig_text").toString() : QString();
    }
    // Turns an action's caption into the index runRowAction() takes. It reads the open dialog, so
    // open() must have succeeded first.
    int action(const QString &caption) const { return deskActionNamed(dialog->spec(), caption); }

    bool opened = false;
    TillPageFixture till;
    DeskAnswers answers;
    // Declared after the till and the answers it points to, so it is destroyed before them.
    std::unique_ptr<DeskDialog> dialog;
};

} // namespace

class TestServiceDeskButtons : public QObject {
    Q_OBJECT

private slots:
    void jobCardsCount();
    void dispatchCount();
};

void TestServiceDeskButtons::jobCardsCount()
{
    TillDesk d;
    QVERIFY(d.opened);
    QVERIFY(d.till.save(product(QStringLiteral("p-pad"), QStringLiteral("Brake Pads"), 1000)));
    QCOMPARE(d.caption(QStringLiteral("service_job_cards")), QStringLiteral(" Job Cards (0) |  Job Cards (0)"));
    QVERIFY(d.open(QStringLiteral("service_job_cards")));
    // Both cards are entered through the same open form, so the count has to go from 0 to 2
    // without the till page being reopened.
    for (const QString &customer : {QStringLiteral("Wanjiru Motors"), QStringLiteral("Peter Kamau")}) {
        fillForm(d.dialog.get(), {QStringLiteral("customer=") + customer, QStringLiteral("asset=Toyota Prado"),
                                  QStringLiteral("labour=1500")});
        QTest::mouseClick(d.dialog->primaryButton(), Qt::LeftButton);
    }
    QCOMPARE(d.caption(QStringLiteral("service_job_cards")), QStringLiteral(" Job Cards (2) |  Job Cards (2)"));
    // Set before the action runs, since billing asks for the payment method and this answers in
    // place of a person.
    d.answers.answer = answerWith([](QDialog *ask) { fillForm(ask, {QStringLiteral("method=Cash")}); });
    QVERIFY(d.dialog->runRowAction(0, d.action(QStringLiteral("Bill & Collect"))).ok);
    QCOMPARE(d.caption(QStringLiteral("service_job_cards")), QStringLiteral(" Job Cards (1) |  Job Cards (1)"));
    // Handed back without a bill: it leaves the count too.
    QVERIFY(d.dialog->runChoice(1, QStringLiteral("collected")).ok);
    // The second card was reached at row 1, so the billed card still has its row in the list
    // although it no longer counts.
    QCOMPARE(d.caption(QStringLiteral("service_job_cards")), QStringLiteral(" Job Cards (0) |  Job Cards (0)"));
}

void TestServiceDeskButtons::dispatchCount()
{
    TillDesk d;
    QVERIFY(d.opened);
    QStringList codes;
    // Notes the recipient code from each dialog that shows one, then lets the usual answer deal
    // with the dialog.
    d.answers.answer = [&](QDialog *dialog) {
        if (auto *code = dialog->findChild<QLabel *>(QStringLiteral("RecipientCode"))) codes << code->text();
        return answerWith(nullptr)(dialog);
    };
    QCOMPARE(d.caption(QStringLiteral("delivery_dispatch")), QStringLiteral(" Dispatch (0) |  Dispatch (0)"));
    QVERIFY(d.open(QStringLiteral("delivery_dispatch")));
    for (const QString &address : {QStringLiteral("Kilimani"), QStringLiteral("Westlands")}) {
        fillForm(d.dialog.get(), {QStringLiteral("recipient=Achieng"), QStringLiteral("address=") + address});
        QTest::mouseClick(d.dialog->primaryButton(), Qt::LeftButton);
    }
    // One code for each dispatch; this also guards the codes[1] lookup below.
    QCOMPARE(codes.size(), 2);
    QCOMPARE(d.caption(QStringLiteral("delivery_dispatch")), QStringLiteral(" Dispatch (2) |  Dispatch (2)"));
    // The newest is listed first: its code is the second one shown.
    const QString code = codes[1];
    // Replaces the collecting answer with one that types the code back in. Row 0 is the newest
    // dispatch, Westlands, so the second code fits it and the first would belong to Kilimani.
    d.answers.answer = answerWith([&](QDialog *ask) { fillForm(ask, {QStringLiteral("code=") + code}); });
    QVERIFY(d.dialog->runRowAction(0, d.action(QStringLiteral("Mark Delivered"))).ok);
    QCOMPARE(d.caption(QStringLiteral("delivery_dispatch")), QStringLiteral(" Dispatch (1) |  Dispatch (1)"));
}

QTEST_MAIN(TestServiceDeskButtons)
#include "tst_servicedeskbuttons.moc"
