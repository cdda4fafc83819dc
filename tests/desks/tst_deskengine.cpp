// The desk engine over every desk the tables declare: each opens on a fresh
// vault, lists what is stored, saves its form with the required texts typed,
// refuses a blank required text with the operation's words and stores
// nothing, and lists but writes nothing for a view-only operator. A desk
// joins these checks by being declared.
#include "DeskFixture.h"
#include "TestShard.h"

#include "records/Products.h"
#include "records/access/Permissions.h"

using namespace solvanta;
using namespace solvanta::test;

namespace {

// A gate: a two-item choice whose first item signs the entry off and whose
// second blocks it (and says so). A flag that blocks nothing, as a donor's
// restricted or general fund, is no gate.
const DeskInput *gateInput(const DeskSpec &spec)
{
    for (const DeskInput &input : spec.inputs)
        if (input.kind == DeskInputKind::Choice && input.values == QStringList{"true", "false"} &&
            input.items.value(1).contains(QStringLiteral("Block")))
            return &input;
    return nullptr;
}

} // namespace

class TestDeskEngine : public QObject {
    Q_OBJECT

private slots:
    void everyDesk_data();
    void everyDesk();
    void blankRequiredInput_data();
    void blankRequiredInput();
    void blockedGate_data();
    void blockedGate();
    void viewOnlyOperator_data();
    void viewOnlyOperator();
    void searchKeepsStoredOrder();
};

void TestDeskEngine::everyDesk_data()
{
    QTest::addColumn<QString>("desk");
    TestShard shard;
    for (const DeskSpec *spec : declaredDesks())
        if (shard.takes()) QTest::newRow(qPrintable(spec->name)) << spec->name;
}

void TestDeskEngine::everyDesk()
{
    QFETCH(QString, desk);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    QCOMPARE(f.dialog()->windowTitle(), spec.title);
    QCOMPARE(f.rows(), 0);
    if (opensOwnDialog(spec)) {
        QVERIFY(f.dialog()->primaryButton()->isEnabled());
        return;
    }
    // A hook may supply what is left blank (a drawn voucher code); an operation cannot.
    if (spec.intakeHook.isEmpty())
        QVERIFY2(!requiredInputs(spec).empty(), "a desk names the texts its operation needs");

    // A record stored before the desk opens is listed when it opens.
    fillRequired(f, spec, QStringLiteral("Seeded"));
    f.clickPrimary();
    QVERIFY2(!deskToast(f.dialog()).isEmpty(), "the save shows a toast");
    QVERIFY(f.open(desk));
    QCOMPARE(f.rows(), 1);
    QVERIFY(f.cell(0, 0).startsWith(spec.code + QLatin1Char('-')));

    // The form's own defaults with the required texts typed: saved, listed
    // first, named in the toast; only the listed inputs are cleared.
    fillRequired(f, spec, QStringLiteral("Second"));
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(f.rows(), 2);
    const QString reference = f.cell(0, 0);
    QVERIFY2(reference != f.cell(1, 0), qPrintable(reference));
    QVERIFY2(toast.value(0).endsWith(reference), qPrintable(toast.join(QLatin1Char('|'))));
    // (A desk may store a text upper-cased, as a number plate.)
    bool listed = requiredInputs(spec).empty();
    for (int c = 0; c < int(spec.columns.size()); ++c)
        listed = listed || f.cell(0, c).contains(QStringLiteral("Second"), Qt::CaseInsensitive);
    QVERIFY2(listed, "the new record's typed text is in its row");
    for (const DeskInput &input : spec.inputs) {
        auto *edit = f.input<QLineEdit>(input.name);
        if (!edit) continue;
        if (input.clearedOnSuccess)
            QVERIFY2(edit->text().isEmpty(), qPrintable(input.name));
        else
            QVERIFY2(!edit->text().isEmpty() || (!input.required && input.initial.isEmpty()),
                     qPrintable(input.name));
    }
}

void TestDeskEngine::blankRequiredInput_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("input");
    TestShard shard;
    for (const DeskSpec *spec : declaredDesks())
        for (const DeskInput *input : requiredInputs(*spec))
            if (shard.takes()) QTest::addRow("%s %s", qPrintable(spec->name), qPrintable(input->name)) << spec->name << input->name;
}

void TestDeskEngine::blankRequiredInput()
{
    QFETCH(QString, desk);
    QFETCH(QString, input);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    fillRequired(f, spec, QStringLiteral("Typed"));
    for (const DeskInput &each : spec.inputs)
        if (each.name == input) fill(f, each, QStringLiteral("   "));
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.size(), 2);
    // A refusal's title names the step refused ("… Blocked", or "… Rejected" where a reading failed).
    QVERIFY2(toast.value(0).contains(QStringLiteral("Blocked")) || toast.value(0).contains(QStringLiteral("Rejected")),
             qPrintable(toast.value(0)));
    // The operation's own words, not a stand-in of the desk's.
    QVERIFY2(toast.value(1).startsWith(QStringLiteral("Enter ")), qPrintable(toast.value(1)));
    QCOMPARE(f.rows(), 0);
    f.dialog()->reload();
    QCOMPARE(f.rows(), 0);
    // Nothing typed is lost.
    for (const DeskInput &each : spec.inputs) {
        if (each.name == input || !each.required) continue;
        if (auto *edit = f.input<QLineEdit>(each.name)) QVERIFY(edit->text().startsWith(QStringLiteral("Typed")));
    }
}

void TestDeskEngine::blockedGate_data()
{
    QTest::addColumn<QString>("desk");
    TestShard shard;
    for (const DeskSpec *spec : declaredDesks())
        if (gateInput(*spec) && shard.takes()) QTest::newRow(qPrintable(spec->name)) << spec->name;
}

// The blocking item alone refuses the entry, in the gate's own words, and
// stores nothing; the signed-off item with the same form saves it.
void TestDeskEngine::blockedGate()
{
    QFETCH(QString, desk);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    auto *gate = f.input<QComboBox>(gateInput(spec)->name);
    QVERIFY(gate);
    QCOMPARE(gate->currentIndex(), 0);
    fillRequired(f, spec, QStringLiteral("Gated"));
    gate->setCurrentIndex(1);
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.size(), 2);
    QVERIFY2(toast.value(0).contains(QStringLiteral("Blocked")), qPrintable(toast.value(0)));
    QVERIFY2(toast.value(1).contains(QStringLiteral(" Blocked: ")), qPrintable(toast.value(1)));
    f.dialog()->reload();
    QCOMPARE(f.rows(), 0);
    QCOMPARE(gate->currentIndex(), 1);
    gate->setCurrentIndex(0);
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
}

void TestDeskEngine::viewOnlyOperator_data()
{
    QTest::addColumn<QString>("desk");
    TestShard shard;
    for (const DeskSpec *spec : declaredDesks())
        if (shard.takes()) QTest::newRow(qPrintable(spec->name)) << spec->name;
}

void TestDeskEngine::viewOnlyOperator()
{
    QFETCH(QString, desk);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    if (opensOwnDialog(spec)) {
        PermissionMap rights = fullAccessPermissionMap();
        setPermissionLevel(rights, spec.permissionKey, ViewOnly, true);
        QVERIFY(f.becomeRole(QStringLiteral("desk-viewer"), rights));
        QVERIFY(f.open(desk));
        QVERIFY(!f.dialog()->primaryButton()->isEnabled());
        f.dialog()->submit();
        QVERIFY2(f.answers.titles.isEmpty(), "no dialog is opened for a view-only operator");
        return;
    }
    fillRequired(f, spec, QStringLiteral("Stored"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    // What the save itself showed (a recipient's code to pass on) is not a question to the viewer.
    f.answers.titles.clear();

    PermissionMap rights = fullAccessPermissionMap();
    setPermissionLevel(rights, spec.permissionKey, ViewOnly, true);
    QVERIFY(f.becomeRole(QStringLiteral("desk-viewer"), rights));
    QVERIFY(f.open(desk));
    QCOMPARE(f.rows(), 1);
    QVERIFY(!f.dialog()->primaryButton()->isEnabled());
    fillRequired(f, spec, QStringLiteral("Refused"));
    f.clickPrimary();
    f.dialog()->reload();
    QCOMPARE(f.rows(), 1);
    if (!spec.actions.empty() && f.dialog()->model()->index(0, f.dialog()->model()->actionColumn())
                                     .data(DeskTableModel::ActionMaskRole)
                                     .toUInt()) {
        dropDeskToasts(f.dialog());
        int action = 0;
        while (!f.clickRowButton(0, action))
            ++action;
        QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("View-only access"));
        QVERIFY2(f.answers.titles.isEmpty(), "no question is asked of a view-only operator");
    }
}

void TestDeskEngine::searchKeepsStoredOrder()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("returnable_containers")));
    for (const char *name : {"Amina Gas Point", "Baraka Hardware", "Amina Kiosk"}) {
        f.type(QStringLiteral("customer"), QString::fromUtf8(name));
        f.clickPrimary();
    }
    QCOMPARE(f.rows(), 3);
    QTest::keyClicks(f.dialog()->searchField(), QStringLiteral("AMINA 13kg"));
    QCOMPARE(f.rows(), 2);
    // Newest first, as stored.
    QCOMPARE(f.cell(0, 1), QStringLiteral("Amina Kiosk"));
    QCOMPARE(f.cell(1, 1), QStringLiteral("Amina Gas Point"));
    QTest::keyClicks(f.dialog()->searchField(), QStringLiteral(" point"));
    QCOMPARE(f.rows(), 1);
    // A row action on a filtered table works on the row it shows.
    f.answers.answer = answerWith({});
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(f.answers.prompts.value(0),
             QStringLiteral("How many empty 13kg LPG Gas Cylinder Shell returned by Amina Gas Point? (Outstanding: 1)"));
    f.dialog()->searchField()->clear();
    QCOMPARE(f.rows(), 3);
    QCOMPARE(f.actionText(2), QStringLiteral("Settled"));
    QCOMPARE(f.actionText(0), QString());
}

QTEST_MAIN(TestDeskEngine)
#include "tst_deskengine.moc"
