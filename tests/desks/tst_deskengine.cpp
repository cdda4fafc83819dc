// The desk engine over every desk the tables declare: each opens on a fresh
// vault, lists what is stored, saves its form with the required texts typed,
// refuses a blank required text with the operation's words and stores
// nothing, and lists but writes nothing for a view-only operator. A desk
// joins these checks by being declared.
#include "../services/PdfText.h"
#include "DeskFixture.h"
#include "TestShard.h"

#include "desks/pos/hooks/ServiceHooks.h"
#include "uikit/SaveFileChooser.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QStandardPaths>

#include <algorithm>
#include <tuple>

#include "records/Plans.h"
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

// Where a text shows as written (a label, a title, a toast, a list item) a
// doubled "&" would show doubled.
bool showsDoubledAmpersand(const QString &text) { return text.contains(QLatin1String("&&")); }

// Where Qt takes a lone "&" as a mnemonic (a button's caption) it would hide
// it; such a caption writes "&&" for the character.
bool hidesLoneAmpersand(const QString &caption)
{
    return QString(caption).remove(QLatin1String("&&")).contains(QLatin1Char('&'));
}

// The buttons and fields of the desk its newest toast lies over; a desk's
// outcome is read without hiding what the operator clicks next.
QStringList coveredByToast(DeskDialog *dialog)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QWidget *top = dialog->window();
    const auto cards = top->findChildren<QFrame *>(QStringLiteral("FloatingToastCard"));
    if (cards.isEmpty()) return {QStringLiteral("no toast")};
    const QRect toast(cards.last()->mapTo(top, QPoint(0, 0)), cards.last()->size());
    QStringList covered;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        if (!w->isVisible() || cards.last()->isAncestorOf(w)) continue;
        if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w) &&
            !qobject_cast<QAbstractSpinBox *>(w))
            continue;
        const QRect seen = w->visibleRegion().boundingRect();
        if (seen.isEmpty()) continue;
        if (QRect(w->mapTo(top, seen.topLeft()), seen.size()).intersects(toast))
            covered << w->objectName() + QLatin1Char(' ') + w->metaObject()->className();
    }
    return covered;
}

QString joined(const QStringList &texts) { return texts.join(QLatin1Char('|')); }

// Every text the open desk shows as written, and every caption it shows as a button.
void checkShownTexts(DeskDialog *dialog)
{
    QVERIFY2(!showsDoubledAmpersand(dialog->windowTitle()), qPrintable(dialog->windowTitle()));
    for (QLabel *label : dialog->window()->findChildren<QLabel *>())
        if (label->isVisible() && !label->buddy())
            QVERIFY2(!showsDoubledAmpersand(label->text()), qPrintable(label->text()));
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        QVERIFY2(!hidesLoneAmpersand(button->text()), qPrintable(button->text()));
    for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
        QVERIFY2(!showsDoubledAmpersand(edit->placeholderText()), qPrintable(edit->placeholderText()));
    for (QComboBox *combo : dialog->findChildren<QComboBox *>())
        for (int i = 0; i < combo->count(); ++i)
            QVERIFY2(!showsDoubledAmpersand(combo->itemText(i)), qPrintable(combo->itemText(i)));
    const QAbstractItemModel *model = dialog->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString header = model->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(!showsDoubledAmpersand(header), qPrintable(header));
    }
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            QVERIFY2(!showsDoubledAmpersand(model->index(r, c).data().toString()),
                     qPrintable(model->index(r, c).data().toString()));
}

// A desk's own binding, noting what each row action was handed.
class NotingBinding : public DeskBinding {
public:
    explicit NotingBinding(const DeskBinding *inner) : m_inner(inner) {}
    mutable DeskForm answers;
    std::unique_ptr<DeskRows> load(VaultDatabase &vault, const DeskScope &scope) const override
    {
        return m_inner->load(vault, scope);
    }
    DeskReply submit(VaultDatabase &vault, const DeskScope &scope, const DeskForm &form) const override
    {
        return m_inner->submit(vault, scope, form);
    }
    DeskQuestion question(const DeskRows &rows, int row, int action, const DeskScope &scope) const override
    {
        return m_inner->question(rows, row, action, scope);
    }
    DeskReply act(VaultDatabase &vault, const DeskScope &scope, const DeskRows &rows, int row, int action,
                  const DeskForm &given) const override
    {
        answers = given;
        return m_inner->act(vault, scope, rows, row, action, given);
    }

private:
    const DeskBinding *m_inner;
};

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
    void viewOnlyReads_data();
    void viewOnlyReads();
    void shownTexts_data();
    void shownTexts();
    void declaredWidgets_data();
    void declaredWidgets();
    void shots_data();
    void shots();
    void searchKeepsStoredOrder();
    void layawayLastCentsPaidOff_data();
    void layawayLastCentsPaidOff();
    void twoLineCellsFitTheirRow_data();
    void twoLineCellsFitTheirRow();
    void rowActionReadsTheFormOnce_data();
    void rowActionReadsTheFormOnce();
    void deskChecksFirst_data();
    void deskChecksFirst();
    void intakeInItsOwnDialog();
    void tableTakesItsWidth_data();
    void tableTakesItsWidth();
    void formRowsFollowTheirRoom_data();
    void formRowsFollowTheirRoom();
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
    const QString seeded = f.cell(0, 0);

    // The form's own defaults with the required texts typed: saved, listed
    // (first, or last on a desk that lists the oldest first), named in the
    // toast; only the listed inputs are cleared.
    fillRequired(f, spec, QStringLiteral("Second"));
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(f.rows(), 2);
    const int fresh = f.cell(0, 0) == seeded ? 1 : 0;
    const QString reference = f.cell(fresh, 0);
    QVERIFY2(reference != f.cell(1 - fresh, 0), qPrintable(reference));
    // The toast names the new record, or the document it issued where the
    // row lists that document (a meter reading's invoice).
    const QString named = toast.value(0).section(QString::fromUtf8(" — "), -1);
    bool namedInRow = false;
    for (int c = 0; c < int(spec.columns.size()); ++c)
        namedInRow = namedInRow || (!named.isEmpty() && f.cell(fresh, c).contains(named));
    QVERIFY2(toast.value(0).endsWith(reference) || (named != toast.value(0) && namedInRow),
             qPrintable(toast.join(QLatin1Char('|'))));
    const QStringList covered = coveredByToast(f.dialog());
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1String(", "))));
    // (A desk may store a text upper-cased, as a number plate.)
    bool listed = requiredInputs(spec).empty();
    for (int c = 0; c < int(spec.columns.size()); ++c)
        listed = listed || f.cell(fresh, c).contains(QStringLiteral("Second"), Qt::CaseInsensitive);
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
    // A refusal's title names the step refused ("… Blocked", or "… Rejected"
    // where a reading failed), or what is missing where the desk asks for it
    // itself ("Missing Project Title").
    QVERIFY2(toast.value(0).contains(QStringLiteral("Blocked")) || toast.value(0).contains(QStringLiteral("Rejected")) ||
                 toast.value(0).startsWith(QStringLiteral("Missing ")),
             qPrintable(toast.value(0)));
    // The operation's own words, not a stand-in of the desk's, or the
    // desk's own check where it asks itself (deskChecksFirst). A reference
    // the desk shows only a sample of may be refused by the operation's
    // gate instead, which names what it needs.
    const bool sampled = std::any_of(spec.inputs.begin(), spec.inputs.end(), [&](const DeskInput &each) {
        return each.name == input && !each.sample.isEmpty();
    });
    if (sampled)
        QVERIFY2(toast.value(1).startsWith(QStringLiteral("Enter ")) ||
                     toast.value(1).contains(QStringLiteral(" Blocked: ")),
                 qPrintable(toast.value(1)));
    else
        QVERIFY2(toast.value(1).startsWith(QStringLiteral("Enter ")) || toast.value(0).startsWith(QStringLiteral("Missing ")),
                 qPrintable(toast.value(1)));
    const QStringList covered = coveredByToast(f.dialog());
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1String(", "))));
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
        // A print or PDF is a read, open to the viewer too (viewOnlyReads).
        int action = 0;
        while (action < int(spec.actions.size()) && (spec.actions[size_t(action)].reads || !f.clickRowButton(0, action)))
            ++action;
        if (action == int(spec.actions.size())) return;
        QCOMPARE(deskToast(f.dialog()).value(0), QStringLiteral("View-only access"));
        QVERIFY2(f.answers.titles.isEmpty(), "no question is asked of a view-only operator");
    }
}

void TestDeskEngine::viewOnlyReads_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<int>("action");
    for (const DeskSpec *spec : declaredDesks())
        for (size_t i = 0; i < spec->actions.size(); ++i)
            if (spec->actions[i].reads)
                QTest::addRow("%s %s", qPrintable(spec->name),
                              qPrintable(spec->actions[i].caption.trimmed().isEmpty() ? spec->actions[i].toolTip
                                                                                       : spec->actions[i].caption.trimmed()))
                    << spec->name << int(i);
}

// A row's print or PDF is a read: an operator who may only view the desk
// saves it as one who may write, and the PDF names the row's record.
void TestDeskEngine::viewOnlyReads()
{
    QFETCH(QString, desk);
    QFETCH(int, action);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) QSKIP("pdftotext is not installed");
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    fillRequired(f, spec, QStringLiteral("Printed"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    const QString reference = f.cell(0, 0);

    PermissionMap rights = fullAccessPermissionMap();
    setPermissionLevel(rights, spec.permissionKey, ViewOnly, true);
    QVERIFY(f.becomeRole(QStringLiteral("desk-viewer"), rights));
    QVERIFY(f.open(desk));
    QVERIFY(!f.dialog()->isWritable());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("read.pdf"));
    setSaveFileChooserForTests([path](QWidget *, const QString &, const QString &, const QString &) { return path; });
    QStringList opened;
    setServiceDocumentOpenerForTests([&opened](const QString &file) { opened << file; });
    dropDeskToasts(f.dialog());
    const bool clicked = f.clickRowButton(0, action);
    setSaveFileChooserForTests(nullptr);
    setServiceDocumentOpenerForTests(nullptr);
    QVERIFY(clicked);
    const QStringList toast = deskToast(f.dialog());
    QVERIFY2(toast.value(0) != QLatin1String("View-only access"), qPrintable(joined(toast)));
    QVERIFY2(QFileInfo::exists(path), qPrintable(joined(toast)));
    QVERIFY2(pdfText(path).contains(reference), qPrintable(pdfText(path)));
    // Reading wrote nothing.
    f.dialog()->reload();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 0), reference);
}

void TestDeskEngine::shownTexts_data()
{
    QTest::addColumn<QString>("desk");
    TestShard shard;
    for (const DeskSpec *spec : declaredDesks())
        if (shard.takes()) QTest::newRow(qPrintable(spec->name)) << spec->name;
}

// What a desk declares it shows: its heading over the form (or as its info
// panel's title), and every text as a person reads it: no "&&" where a text
// shows as written, no lone "&" swallowed by a button's mnemonic, in the
// desk, its toasts and the questions its row actions ask.
void TestDeskEngine::shownTexts()
{
    QFETCH(QString, desk);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    // A frame with a title line (an info panel's, a heading over the form)
    // names it: an empty one shows as a blank line.
    const bool titled = spec.layout != DeskLayout::BareRow && spec.layout != DeskLayout::GateRow &&
                        spec.layout != DeskLayout::DocumentsRow && spec.layout != DeskLayout::InventoryRow;
    QVERIFY2(!titled || !spec.heading.isEmpty(), "a titled frame declares its heading");
    if (!spec.heading.isEmpty()) {
        bool shown = false;
        for (QLabel *label : f.dialog()->findChildren<QLabel *>())
            shown = shown || (label->isVisible() && label->text() == spec.heading);
        QVERIFY2(shown, qPrintable(spec.heading));
    }
    for (const DeskRowAction &action : spec.actions)
        QVERIFY2(!hidesLoneAmpersand(action.caption), qPrintable(action.caption));
    checkShownTexts(f.dialog());
    if (opensOwnDialog(spec)) return;

    fillRequired(f, spec, QStringLiteral("Shown"));
    f.clickPrimary();
    QVERIFY2(!showsDoubledAmpersand(joined(deskToast(f.dialog()))), qPrintable(joined(deskToast(f.dialog()))));
    checkShownTexts(f.dialog());
    const DeskRows *rows = f.dialog()->model()->rows();
    if (!rows || rows->count == 0) return;
    for (int action = 0; action < int(spec.actions.size()); ++action) {
        if (!(rows->offered(0) & (1u << action))) continue;
        const DeskQuestion question = spec.binding->question(*rows, 0, action, f.dialog()->scope());
        QStringList asked{question.title, question.prompt};
        bool blankRefused = false;
        for (const DeskInput &input : question.inputs) {
            asked << input.label << input.placeholder << input.items;
            // (One whose blank ends the action says nothing: projectBilling.)
            blankRefused = blankRefused || (input.required && input.kind == DeskInputKind::Text && !input.blankEnds);
        }
        QVERIFY2(!showsDoubledAmpersand(joined(asked)), qPrintable(joined(asked)));
        if (!blankRefused) continue;
        // A required answer left blank is refused under the button's caption as it reads.
        dropDeskToasts(f.dialog());
        f.answers.answer = answerWith([](QDialog *ask) {
            for (QLineEdit *edit : ask->findChildren<QLineEdit *>())
                if (!qobject_cast<QAbstractSpinBox *>(edit->parentWidget())) edit->clear();
        });
        QVERIFY(f.clickRowButton(0, action));
        const QStringList toast = deskToast(f.dialog());
        QVERIFY2(!toast.isEmpty() && !showsDoubledAmpersand(joined(toast)), qPrintable(joined(toast)));
        rows = f.dialog()->model()->rows();
        if (!rows || rows->count == 0) return;
    }
    QVERIFY2(!showsDoubledAmpersand(joined(f.answers.titles)), qPrintable(joined(f.answers.titles)));
}

void TestDeskEngine::declaredWidgets_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("input");    // an input's name; "" the desk itself
    QTest::addColumn<QString>("property"); // a Qt property, "items" a list's texts, "caption" the one before it
    QTest::addColumn<QString>("shown");
    const auto row = [](const char *desk, const char *input, const char *property, const QString &shown) {
        QTest::addRow("%s %s %s", desk, input, property) << desk << input << property << shown;
    };
    row("service_appointments", "duration", "singleStep", "15");
    row("grain_milling_runs", "raw", "minimum", "1");
    row("grain_milling_runs", "raw", "maximum", "100000");
    row("grain_milling_runs", "flour", "minimum", "1");
    row("grain_milling_runs", "flour", "maximum", "100000");
    row("grain_milling_runs", "bran", "maximum", "100000");
    row("grain_milling_runs", "raw", "caption", "Raw Grain In:");
    row("grain_milling_runs", "flour", "caption", "Flour Output:");
    row("grain_milling_runs", "bran", "caption", "Bran Byproduct:");
    row("printing_estimates", "client", "placeholderText", "Client / Brand Name");
    row("printing_estimates", "job", "placeholderText", "Print Job (e.g. Outdoor Flex Banner / Glossy Brochures)");
    row("printing_estimates", "quantity", "decimals", "1");
    row("printing_estimates", "quantity", "maximum", "999999");
    row("printing_estimates", "rate", "decimals", "0");
    row("external_outwork", "due", "displayFormat", "dd MMM yyyy");
    row("external_outwork", "due", "caption", "Due Back:");
    row("laundry_tickets", "tender", "items", "M-Pesa|Cash|Card");
    row("supplier_qc_quarantine", "supplier", "caption", "Supplier:");
    row("supplier_qc_quarantine", "product", "caption", "Product:");
    row("supplier_qc_quarantine", "qty", "caption", "Lot Qty:");
    row("promotions_studio", "", "closeCaption", "Done");
    row("service_job_cards", "", "searchPlaceholder",
        "Live search job cards by Job #, customer name, phone, vehicle/plate, or fault...");
    row("recurring_invoices", "", "subtitle",
        "Automate monthly rent, retainers, SaaS subscriptions, maintenance contracts & school/club billing. Due "
        "schedules generate official Tax Invoices and advance their next billing date automatically.");
    row("layaway_plans", "", "subtitle",
        "Reserve stock or sell items in flexible installments. Collect an initial deposit now and track every "
        "M-Pesa/Cash top-up until paid in full.");
}

// Inputs and frame texts as the desks declare them, read off the widgets a
// person sees.
void TestDeskEngine::declaredWidgets()
{
    QFETCH(QString, desk);
    QFETCH(QString, input);
    QFETCH(QString, property);
    QFETCH(QString, shown);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    if (input.isEmpty()) {
        QStringList texts;
        if (property == QLatin1String("closeCaption"))
            for (QPushButton *button : f.dialog()->findChildren<QPushButton *>())
                texts << button->text();
        else if (property == QLatin1String("searchPlaceholder"))
            texts << f.dialog()->searchField()->placeholderText();
        else
            for (QLabel *label : f.dialog()->findChildren<QLabel *>())
                if (label->objectName() == QLatin1String("PageSubtitle") || label->objectName() == QLatin1String("Caption"))
                    texts << label->text();
        QVERIFY2(texts.contains(shown), qPrintable(joined(texts)));
        return;
    }
    QWidget *widget = f.dialog()->input(input);
    QVERIFY(widget);
    QString value;
    if (property == QLatin1String("items")) {
        auto *combo = qobject_cast<QComboBox *>(widget);
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        value = joined(items);
    } else if (property == QLatin1String("caption")) {
        // The label just before the input in its row.
        QLabel *before = nullptr;
        for (QLabel *label : widget->parentWidget()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            if (label->isVisible() && label->geometry().right() <= widget->geometry().left() &&
                label->geometry().center().y() >= widget->geometry().top() &&
                label->geometry().center().y() <= widget->geometry().bottom() &&
                (!before || label->geometry().right() > before->geometry().right()))
                before = label;
        QVERIFY(before);
        value = before->text();
    } else {
        const QVariant v = widget->property(qPrintable(property));
        QVERIFY2(v.isValid(), qPrintable(property));
        // A spin box's bounds as written, 100000 rather than 1e+05.
        value = v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 12) : v.toString();
    }
    QCOMPARE(value, shown);
}

void TestDeskEngine::shots_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("dark");
    for (const char *desk : {"service_job_cards", "laundry_tickets", "tailoring_fittings", "car_wash_bays",
                             "grain_milling_runs", "recurring_invoices", "statutory_fiscal_queue",
                             "security_guard_posts", "cargo_parcel_waybills", "printing_estimates",
                             "water_kiosk_shifts", "layaway_plans", "external_outwork", "insurance_split_claims",
                             "promotions_studio", "supplier_qc_quarantine", "supplier_rfq_matrix",
                             "utility_sub_meters", "service_appointments", "punch_passes",
                             "returnable_containers", "project_contracts", "delivery_dispatch",
                             "prepaid_kwh_token_vending", "container_depot_demurrage", "room_folios"})
        for (bool dark : {false, true})
            QTest::addRow("%s %s", desk, dark ? "dark" : "light") << QString::fromLatin1(desk) << dark;
}

// Each desk with a stored row, as painted in each theme, saved to be looked
// at (beside the test program, and in SOLVANTA_SHOTS_DIR when it is set).
void TestDeskEngine::shots()
{
    QFETCH(QString, desk);
    QFETCH(bool, dark);
    const ShotTheme theme(dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    if (!opensOwnDialog(spec)) {
        fillRequired(f, spec, QStringLiteral("Sample"));
        f.clickPrimary();
    } else if (desk == QLatin1String("layaway_plans")) {
        // Plans open, paid up and cancelled: the buttons and both status pills.
        const QString tenant = f.vault()->currentTenantId();
        InventoryItem sofa;
        sofa.id = QStringLiteral("p-sofa");
        sofa.tenant_id = tenant;
        sofa.name = QStringLiteral("Sofa Set");
        sofa.unit_price = 30000;
        sofa.stock_qty = 10;
        sofa.track_inventory = true;
        QVERIFY(f.vault()->saveInventoryItem(sofa, false));
        for (const auto &[customer, deposit] : {std::pair{"Mama Njeri", 30000.0}, std::pair{"Baraka Otieno", 5000.0},
                                                std::pair{"Achieng Wanjiru", 12000.0}}) {
            LayawayPlan plan;
            plan.customer_name = QString::fromLatin1(customer);
            DocumentLineItem line;
            line.item_id = sofa.id;
            line.name = sofa.name;
            line.qty = 1;
            line.unit_price = 30000;
            line.tax_rate = 0;
            plan.items = {line};
            plan.total_amount = 30000;
            QVERIFY(f.vault()->createLayawayPlan(tenant, plan, QStringLiteral("Cash"), QString(), deposit));
            if (plan.customer_name.startsWith(QLatin1String("Baraka")))
                QVERIFY(f.vault()->cancelLayawayPlan(tenant, plan.id, QStringLiteral("refund")));
        }
        f.dialog()->reload();
    }
    const QString folder = qEnvironmentVariable("SOLVANTA_SHOTS_DIR",
                                                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots")));
    saveDeskShot(f.dialog(), desk, dark, folder);
}

void TestDeskEngine::layawayLastCentsPaidOff_data()
{
    QTest::addColumn<double>("deposit");
    QTest::addColumn<double>("least");
    QTest::addColumn<QString>("balance");
    QTest::newRow("50 cents left") << 29999.5 << 0.5 << "0.50";
    QTest::newRow("1 left") << 29999.0 << 1.0 << "1.00";
    QTest::newRow("5,000 left") << 25000.0 << 1.0 << "5,000.00";
}

// A top-up is asked with the desk's own button, offered the whole balance
// (under 1 too) and paying it completes the plan.
void TestDeskEngine::layawayLastCentsPaidOff()
{
    QFETCH(double, deposit);
    QFETCH(double, least);
    QFETCH(QString, balance);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    LayawayPlan plan;
    plan.customer_name = QStringLiteral("Mama Njeri");
    DocumentLineItem line;
    line.name = QStringLiteral("Sofa Set");
    line.qty = 1;
    line.unit_price = 30000;
    line.tax_rate = 0;
    plan.items = {line};
    plan.total_amount = 30000;
    QVERIFY(f.vault()->createLayawayPlan(tenant, plan, QStringLiteral("Cash"), QString(), deposit));
    QVERIFY(f.open(QStringLiteral("layaway_plans")));
    QStringList captions;
    double minimum = -1, offered = -1;
    f.answers.answer = answerWith([&](QDialog *d) {
        for (QPushButton *b : d->findChildren<QPushButton *>()) captions << b->text();
        auto *amount = d->findChild<QDoubleSpinBox *>();
        minimum = amount->minimum();
        offered = amount->value();
    });
    QVERIFY(f.clickRowButton(0, 0));
    QCOMPARE(captions, (QStringList{QStringLiteral("Cancel"), QStringLiteral("  Record Installment")}));
    QCOMPARE(minimum, least);
    QCOMPARE(offered, 30000 - deposit);
    QCOMPARE(deskToast(f.dialog()).value(1), QStringLiteral("Mama Njeri paid KES ") + balance);
    const LayawayPlan stored = f.vault()->loadLayawayPlans(tenant).front();
    QCOMPARE(stored.status, QStringLiteral("completed"));
    QCOMPARE(stored.amount_paid, 30000.0);
    QCOMPARE(f.actionText(0), QStringLiteral("COMPLETED"));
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

void TestDeskEngine::twoLineCellsFitTheirRow_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("dark");
    TestShard shard;
    for (const char *desk : {"laundry_tickets", "project_contracts", "external_outwork", "amc_service_contracts",
                             "cargo_parcel_waybills", "banquet_event_orders", "regulated_prescriptions",
                             "tender_bond_guarantees"})
        for (bool dark : {false, true})
            if (shard.takes())
                QTest::addRow("%s %s", desk, dark ? "dark" : "light") << QString::fromLatin1(desk) << dark;
}

// A row whose cells hold two lines is drawn tall enough for both: the room
// the theme's cell leaves for text holds that many lines of the font the
// cell is drawn in.
void TestDeskEngine::twoLineCellsFitTheirRow()
{
    QFETCH(QString, desk);
    QFETCH(bool, dark);
    const ShotTheme theme(dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    fillRequired(f, spec, QStringLiteral("Sample"));
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QTableView *table = f.dialog()->table();
    int twoLineCells = 0;
    for (int c = 0; c < int(spec.columns.size()); ++c) {
        const QModelIndex index = f.dialog()->model()->index(0, c);
        const int lines = int(index.data().toString().count(QLatin1Char('\n'))) + 1;
        if (lines < 2) continue;
        ++twoLineCells;
        // The theme's cell keeps 8 px of padding above and below its text.
        QFont font = table->font();
        if (const QVariant bold = index.data(Qt::FontRole); bold.isValid()) font = bold.value<QFont>();
        const int room = table->visualRect(index).height() - 2 * 8;
        const int needed = lines * QFontMetrics(font).lineSpacing();
        QVERIFY2(room >= needed, qPrintable(QStringLiteral("\"%1\" in column %2: %3 px for %4 lines, needs %5")
                                                .arg(index.data().toString())
                                                .arg(c)
                                                .arg(room)
                                                .arg(lines)
                                                .arg(needed)));
    }
    QVERIFY2(twoLineCells > 0, "the desk's row has a cell of two lines");
    const QString folder = qEnvironmentVariable("SOLVANTA_SHOTS_DIR",
                                                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("screenshots")));
    saveDeskShot(f.dialog(), desk, dark, folder);
}

void TestDeskEngine::rowActionReadsTheFormOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("asked"); // what the action's own question is answered with
    QTest::newRow("with a question of its own") << "+1 Night / Charge" << QStringList{"charge=1200"};
    QTest::newRow("without one") << "Checkout" << QStringList{};
}

// A row action is handed its question's answers, then the desk's form as it
// stands, once: value and label side by side.
void TestDeskEngine::rowActionReadsTheFormOnce()
{
    QFETCH(QString, action);
    QFETCH(QStringList, asked);
    DeskFixture f;
    QVERIFY(f.opened);
    DeskSpec spec = *declaredDesk(QStringLiteral("room_folios"));
    NotingBinding noting(spec.binding);
    spec.binding = &noting;
    QWidget owner;
    DeskDialog dialog(&owner, f.vault(), spec, &f.answers);
    dialog.resize(1280, 700);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    fillForm(&dialog, {QStringLiteral("room=RM-9"), QStringLiteral("guest=Amina Hassan")});
    QVERIFY(dialog.submit().ok);
    choose(dialog.input(QStringLiteral("paymode")), QStringLiteral("Cash"));
    f.answers.answer = answerWith([asked](QDialog *ask) { fillForm(ask, asked); });
    QVERIFY(dialog.runRowAction(0, deskActionNamed(spec, action)).ok);
    const size_t form = spec.inputs.size();
    QCOMPARE(noting.answers.values.size(), size_t(asked.size()) + form);
    QCOMPARE(noting.answers.labels.size(), noting.answers.values.size());
    int paymode = -1;
    for (size_t i = 0; i < form; ++i)
        if (spec.inputs[i].name == QLatin1String("paymode")) paymode = int(i);
    QCOMPARE(noting.answers.text(int(asked.size()) + paymode), QStringLiteral("Cash"));
    if (!asked.isEmpty()) QCOMPARE(noting.answers.number(0), 1200.0);
}

void TestDeskEngine::deskChecksFirst_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("blank"); // the input left blank
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::newRow("container without its customer") << "returnable_containers" << "customer" << "Missing Details"
                                                    << "Enter customer name and container/cylinder type.";
    QTest::newRow("container without its type") << "returnable_containers" << "type" << "Missing Details"
                                                 << "Enter customer name and container/cylinder type.";
    QTest::newRow("appointment without its client") << "service_appointments" << "client" << "Missing Details"
                                                    << "Enter client name and service description.";
    QTest::newRow("appointment without its service") << "service_appointments" << "service" << "Missing Details"
                                                     << "Enter client name and service description.";
    QTest::newRow("outwork without its spec") << "external_outwork" << "work" << "Missing Outwork Spec"
                                              << "Describe the item or external lab work.";
}

// A desk that checks its form itself refuses in its own words before the
// store is asked, keeps what was typed and stores nothing.
void TestDeskEngine::deskChecksFirst()
{
    QFETCH(QString, desk);
    QFETCH(QString, blank);
    QFETCH(QString, title);
    QFETCH(QString, message);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    fillRequired(f, spec, QStringLiteral("Typed"));
    QWidget *field = f.dialog()->input(blank);
    QVERIFY(field);
    if (auto *combo = qobject_cast<QComboBox *>(field))
        combo->setEditText(QStringLiteral("  "));
    else
        fillForm(f.dialog(), {blank + QStringLiteral("=  ")});
    f.clickPrimary();
    QCOMPARE(deskToast(f.dialog()), (QStringList{title, message}));
    QCOMPARE(f.rows(), 0);
    f.dialog()->reload();
    QCOMPARE(f.rows(), 0);
    for (const DeskInput &each : spec.inputs)
        if (each.name != blank && each.required)
            if (auto *edit = f.input<QLineEdit>(each.name)) QVERIFY(edit->text().startsWith(QStringLiteral("Typed")));
}

// The job cards desk takes a card in a dialog of its own: the desk shows
// its button and the table, the dialog the labelled form with OK and Cancel.
void TestDeskEngine::intakeInItsOwnDialog()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    QDialog *form = f.dialog()->formDialog();
    QVERIFY(form);
    QVERIFY(f.dialog()->primaryButton()->isVisible());
    QVERIFY(!f.dialog()->input(QStringLiteral("customer"))->isVisible());
    QStringList seen;
    const auto typeCard = [&](const char *button) {
        return [&seen, button](QDialog *d) {
            seen << d->windowTitle();
            for (QLabel *label : d->findChildren<QLabel *>()) seen << label->text();
            fillForm(d, {QStringLiteral("customer=Peter Kamau"), QStringLiteral("asset=HP EliteBook 840")});
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text().remove(QLatin1Char('&')) == QLatin1String(button)) QTest::mouseClick(b, Qt::LeftButton);
            return d->result();
        };
    };
    f.answers.answer = typeCard("Cancel");
    f.clickPrimary();
    QCOMPARE(f.rows(), 0);
    QVERIFY(deskToast(f.dialog()).isEmpty());
    QCOMPARE(seen.value(0), QStringLiteral("New Service / Repair Job Card"));
    for (const char *label : {"Customer Name *:", "Customer Phone:", "Device / Asset *:", "IMEI / Serial / Plate:",
                              "Reported Fault:", "Technician:", "Service / Labour Fee:", "Spare Part Used:"})
        QVERIFY2(seen.contains(QString::fromLatin1(label)), label);
    f.answers.answer = typeCard("OK");
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(deskToast(f.dialog()), (QStringList{QString::fromUtf8("Job Card Created — JOB-0001"), "HP EliteBook 840"}));
}

namespace {

// Shows the open desk inside a view `width` px wide, as the main window
// shows a desk; it goes back to being a window of its own when the guard does.
auto embedDesk(DeskFixture &f, QWidget &host, int width)
{
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    f.dialog()->setParent(&host, Qt::Widget);
    f.dialog()->setMinimumSize(0, 0);
    layout->addWidget(f.dialog());
    host.resize(width, 900);
    host.show();
    f.dialog()->show();
    return qScopeGuard([&f, layout] {
        layout->removeWidget(f.dialog());
        f.dialog()->setParent(nullptr);
    });
}

// The distinct lines the visible fields and the button of a form stand on.
int formLines(DeskDialog *desk)
{
    QList<int> lines;
    QList<QWidget *> controls{desk->primaryButton()};
    for (const DeskInput &input : desk->spec().inputs) controls << desk->input(input.name);
    for (QWidget *w : std::as_const(controls)) {
        if (!w->isVisible()) continue;
        const int middle = w->mapTo(desk, w->rect().center()).y();
        bool known = false;
        for (int line : std::as_const(lines)) known = known || qAbs(line - middle) < 8;
        if (!known) lines << middle;
    }
    return int(lines.size());
}

} // namespace

// A table given its width as rows arrive: with room, every column on one
// line; narrower, the columns of text give way and wrap, every column inside
// the table; narrower still, the table scrolls sideways and every button of
// a row can be scrolled to.
void TestDeskEngine::tableTakesItsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wraps");
    QTest::addColumn<bool>("scrolls");
    for (const auto &[name, width, wraps, scrolls] :
         {std::tuple{"room for every line", 1500, false, false}, std::tuple{"texts give way", 1000, true, false},
          std::tuple{"sideways", 420, true, true}})
        QTest::newRow(name) << width << wraps << scrolls;
}

void TestDeskEngine::tableTakesItsWidth()
{
    QFETCH(int, width);
    QFETCH(bool, wraps);
    QFETCH(bool, scrolls);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("service_job_cards")));
    QWidget host;
    const auto back = embedDesk(f, host, width);
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    fillForm(f.dialog(), {QStringLiteral("customer=Wanjiku Kamau-Otieno Auto Spares & Hardware"),
                          QStringLiteral("asset=Toyota Prado TX 2.8 Diesel"),
                          QStringLiteral("fault=Brakes squeal on every stop and the steering pulls left")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QTest::qWait(50);
    QTableView *table = f.dialog()->table();
    QHeaderView *header = table->horizontalHeader();
    const int view = table->viewport()->width();
    QScrollBar *sideways = table->horizontalScrollBar();
    QCOMPARE(sideways->isVisible(), scrolls);
    if (!scrolls) QVERIFY2(header->length() <= view + 1, qPrintable(QStringLiteral("%1 > %2").arg(header->length()).arg(view)));
    // The customer's name on one line, or wrapped onto more with the row grown to them.
    const QString customer = f.cell(0, 1);
    const QFontMetrics fm(table->font());
    QCOMPARE(table->columnWidth(1) < fm.horizontalAdvance(customer), wraps);
    const int laid = fm.boundingRect(QRect(0, 0, table->columnWidth(1) - 40, 10000), Qt::TextWordWrap, customer).height();
    QVERIFY2(table->rowHeight(0) >= laid, qPrintable(QStringLiteral("%1 < %2").arg(table->rowHeight(0)).arg(laid)));
    // Bill & Collect in view, or scrolled into it.
    const int bill = deskActionNamed(f.dialog()->spec(), QStringLiteral("Bill & Collect"));
    const QModelIndex actions = f.dialog()->model()->index(0, f.dialog()->model()->actionColumn());
    QRect button = f.dialog()->actionDelegate()->buttonRect(table->visualRect(actions), actions, bill);
    if (button.right() >= view) {
        sideways->setValue(sideways->maximum());
        button = f.dialog()->actionDelegate()->buttonRect(table->visualRect(actions), actions, bill);
    }
    QVERIFY2(button.left() >= 0 && button.right() < view,
             qPrintable(QStringLiteral("%1..%2 of %3").arg(button.left()).arg(button.right()).arg(view)));
    QVERIFY(f.clickRowButton(0, bill));
    QVERIFY(!f.answers.titles.isEmpty()); // the payment question came
}

// A form of rows takes the width of the view it is shown in, and goes back
// onto fewer lines when the view grows again.
void TestDeskEngine::formRowsFollowTheirRoom_data()
{
    QTest::addColumn<QString>("desk");
    for (const char *desk : {"bakery_yield_markdown", "consignment_in_stock"})
        QTest::newRow(desk) << QString::fromLatin1(desk);
}

void TestDeskEngine::formRowsFollowTheirRoom()
{
    QFETCH(QString, desk);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    QWidget host;
    const auto back = embedDesk(f, host, 1500);
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(50);
    // As few lines as the form's rows need (the bakery's list of materials
    // used is a line of its own).
    const int wide = formLines(f.dialog());
    QVERIFY(wide <= 2);
    host.resize(640, 900);
    QTest::qWait(50);
    QVERIFY(formLines(f.dialog()) > wide);
    // No field drawn over another on the narrow view.
    QList<QRect> taken;
    for (const DeskInput &input : f.dialog()->spec().inputs) {
        QWidget *w = f.dialog()->input(input.name);
        if (!w->isVisible()) continue;
        const QRect at(w->mapTo(f.dialog(), QPoint(0, 0)), w->size());
        QVERIFY2(at.right() < f.dialog()->width(), qPrintable(input.name));
        for (const QRect &other : std::as_const(taken)) QVERIFY2(!at.intersects(other), qPrintable(input.name));
        taken << at;
    }
    host.resize(1500, 900);
    QTest::qWait(50);
    QCOMPARE(formLines(f.dialog()), wide);
}

QTEST_MAIN(TestDeskEngine)
#include "tst_deskengine.moc"
