// Every desk action that asks how the money moved (the form's tender, or a
// row action's question) posts in the tender chosen: each choice moves the
// money account the books give it (cash 1000, bank 1010, M-Pesa 1020) and
// leaves the other two as they were. A desk joins this table by asking.
#include "DeskFixture.h"
#include "TestShard.h"

#include "records/LedgerAccounts.h"

#include <QHash>
#include <QSet>

#include <cmath>

using namespace solvanta;
using namespace solvanta::test;

namespace {

const QStringList kMoneyAccounts{QStringLiteral("1000"), QStringLiteral("1010"), QStringLiteral("1020")};

using Balances = QHash<QString, double>;

// A tender: the payment input, or a list whose items are ways to pay.
bool isTender(const DeskInput &input)
{
    if (input.kind == DeskInputKind::Payment) return true;
    return (input.kind == DeskInputKind::Combo || input.kind == DeskInputKind::Choice) &&
           input.items.contains(QStringLiteral("M-Pesa")) && input.items.contains(QStringLiteral("Cash"));
}

const DeskInput *tenderOf(const std::vector<DeskInput> &inputs)
{
    for (const DeskInput &input : inputs)
        if (isTender(input)) return &input;
    return nullptr;
}

// The choices that bring money to the counter; an insurer's cover or a sale
// on account is settled later, elsewhere, a deposit handed back "As
// Deposited" goes by whichever tender it came by and a merchant paid by
// their usual by the tender of their last payout (the desks' own tests).
QStringList moneyTenders(const DeskInput &tender)
{
    QStringList out;
    for (const QString &item : tender.items)
        if (item != QLatin1String("Insurance") && item != QLatin1String("On Credit") &&
            item != QLatin1String("As Deposited") && item != QLatin1String("Merchant's Usual"))
            out << item;
    return out;
}

Balances moneyBalances(VaultDatabase &vault)
{
    Balances out;
    for (const LedgerAccount &a : vault.computeAccountBalances(vault.currentTenantId()))
        if (kMoneyAccounts.contains(a.code)) out.insert(a.code, a.balance);
    return out;
}

Balances movedBetween(const Balances &before, const Balances &after)
{
    Balances moved;
    for (const QString &code : kMoneyAccounts)
        moved.insert(code, after.value(code) - before.value(code));
    return moved;
}

// What each tender moved, by account: the tender's own account takes the
// money (it moves otherwise than when another tender is chosen), and what
// moves on any other account (a commission paid from the drawer) is the
// same whichever tender was chosen.
void checkTenders(const QHash<QString, Balances> &moved, const QString &what)
{
    for (const QString &code : kMoneyAccounts) {
        QList<double> elsewhere;
        for (auto it = moved.constBegin(); it != moved.constEnd(); ++it)
            if (ledgerCodeForPaymentMethod(it.key()) != code) elsewhere << it.value().value(code);
        for (double m : elsewhere)
            QVERIFY2(std::abs(m - elsewhere.value(0)) < 0.005,
                     qPrintable(QStringLiteral("%1: %2 moves with the tender").arg(what, code)));
        const double base = elsewhere.value(0, 0.0);
        for (auto it = moved.constBegin(); it != moved.constEnd(); ++it)
            if (ledgerCodeForPaymentMethod(it.key()) == code)
                QVERIFY2(
                    std::abs(it.value().value(code) - base) > 0.005,
                    qPrintable(QStringLiteral("%1 by %2: nothing reached %3").arg(what, it.key(), code)));
    }
}

// What a desk's form needs, besides its required texts, for its button to
// take money in the tender asked (the money is not an insurer's invoice).
QStringList formFor(const QString &desk)
{
    static const QHash<QString, QStringList> forms = {
        {QStringLiteral("ambulance_dispatch"), {QStringLiteral("settlement=Direct Patient Receipt")}},
        {QStringLiteral("roadside_tow_recovery"), {QStringLiteral("settlement=Cash / M-Pesa Receipt")}},
        // The tender is the deposit's: a booking with none takes no money.
        {QStringLiteral("service_appointments"), {QStringLiteral("deposit=400")}},
    };
    return forms.value(desk);
}

// Desks whose form asks a tender for a later step, not for its own button.
// (The room folio's first tender is the check-in deposit's; its pay mode is
// read at checkout.)
bool tenderIsForLater(const QString &)
{
    return false;
}

// Row actions this table cannot reach from a fresh entry alone: they wait
// for an earlier step (hung, dispatched, lessons driven, proof approved, the
// consigned units sold at the till), or move no money of the tender (a
// refund authorised, a job with nothing on it).
bool unreachedHere(const QString &desk, const QString &caption)
{
    static const QSet<QString> unreached = {
        QStringLiteral("laundry_tickets/Collect && Pay"),
        QStringLiteral("consignment_in_stock/Settle Sold Units"),
        QStringLiteral("delivery_dispatch/Deliver && COD"),
        QStringLiteral("driving_logbooks/Clear Exam"),
        QStringLiteral("printing_estimates/Print && Bill"),
        QStringLiteral("student_hostel_rooms/Warden Clear"),
        QStringLiteral("service_job_cards/Bill && Collect"),
        QStringLiteral("studio_gear_rental/Clean Return"),
    };
    return unreached.contains(desk + QLatin1Char('/') + caption.trimmed());
}

// The answers a row action's question gets: the tender chosen, the required
// texts typed, a required amount the question's own (or one above its least).
QStringList answersFor(const QString &desk, const DeskQuestion &question, const QString &tender)
{
    static const QHash<QString, QStringList> given = {
        // A hammer price above the lot's reserve.
        {QStringLiteral("auction_hammer_desk"), {QStringLiteral("hammer=650000")}},
    };
    QStringList pairs = given.value(desk);
    for (const DeskInput &input : question.inputs) {
        bool named = false;
        for (const QString &p : pairs)
            named = named || p.startsWith(input.name + QLatin1Char('='));
        if (named) continue;
        if (isTender(input))
            pairs << input.name + QLatin1Char('=') + tender;
        else if (input.required && input.kind == DeskInputKind::Text)
            pairs << input.name + QStringLiteral("=Answered ") + input.name;
        else if (input.required &&
                 (input.kind == DeskInputKind::Number || input.kind == DeskInputKind::Integer))
            pairs << input.name + QLatin1Char('=') +
                         QString::number(std::max({input.value, input.minimum, 1.0}));
    }
    return pairs;
}

// Takes a new entry in through the desk's form with its own tender (when it
// asks one) at `tender`; true when the desk lists one more row.
bool takeIn(DeskFixture &f, const QString &desk, const QString &tag, const QString &tender)
{
    const DeskSpec &spec = f.dialog()->spec();
    const int rows = f.rows();
    fillRequired(f, spec, tag);
    fillForm(f.dialog(), formFor(desk));
    if (const DeskInput *own = tenderOf(spec.inputs); own && !tender.isEmpty())
        choose(f.dialog()->input(own->name), tender);
    f.clickPrimary();
    return f.rows() == rows + 1;
}

} // namespace

class TestDeskTenders : public QObject {
    Q_OBJECT

private slots:
    void formTender_data();
    void formTender();
    void rowActionTender_data();
    void rowActionTender();
};

void TestDeskTenders::formTender_data()
{
    QTest::addColumn<QString>("desk");
    TestShard shard;
    for (const DeskSpec *spec : declaredDesks())
        if (!opensOwnDialog(*spec) && tenderOf(spec->inputs) && !tenderIsForLater(spec->name) &&
            shard.takes())
            QTest::newRow(qPrintable(spec->name)) << spec->name;
}

void TestDeskTenders::formTender()
{
    QFETCH(QString, desk);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    QHash<QString, Balances> moved;
    int n = 0;
    for (const QString &tender : moneyTenders(*tenderOf(f.dialog()->spec().inputs))) {
        const Balances before = moneyBalances(*f.vault());
        QVERIFY2(takeIn(f, desk, QStringLiteral("Tendered %1").arg(++n), tender),
                 qPrintable(tender + QLatin1String(": ") + deskToast(f.dialog()).join(u'|')));
        moved.insert(tender, movedBetween(before, moneyBalances(*f.vault())));
    }
    checkTenders(moved, desk);
}

void TestDeskTenders::rowActionTender_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<int>("action");
    // Which row actions ask a tender shows in their question, asked of a
    // row: one entry of each desk with row actions is taken in to ask it.
    TestShard shard;
    DeskFixture f;
    QVERIFY(f.opened);
    for (const DeskSpec *spec : declaredDesks()) {
        if (spec->actions.empty() || opensOwnDialog(*spec)) continue;
        QVERIFY(f.open(spec->name));
        if (!takeIn(f, spec->name, QStringLiteral("Asked"), QString())) continue;
        const DeskRows *rows = f.dialog()->model()->rows();
        for (int a = 0; a < int(spec->actions.size()); ++a) {
            const QString caption = spec->actions[size_t(a)].caption;
            if (unreachedHere(spec->name, caption)) continue;
            if (tenderOf(spec->binding->question(*rows, 0, a, f.dialog()->scope()).inputs) && shard.takes())
                QTest::addRow("%s %s", qPrintable(spec->name), qPrintable(caption.trimmed()))
                    << spec->name << a;
        }
    }
}

void TestDeskTenders::rowActionTender()
{
    QFETCH(QString, desk);
    QFETCH(int, action);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    const DeskSpec &spec = f.dialog()->spec();
    const QString what = desk + QLatin1Char(' ') + spec.actions[size_t(action)].caption.trimmed();
    QHash<QString, Balances> moved;
    int n = 0;
    QVERIFY(takeIn(f, desk, QStringLiteral("Asked"), QString()));
    const DeskQuestion asked =
        spec.binding->question(*f.dialog()->model()->rows(), 0, action, f.dialog()->scope());
    for (const QString &tender : moneyTenders(*tenderOf(asked.inputs))) {
        // A new entry each time; what it took in is counted before the step.
        QVERIFY2(takeIn(f, desk, QStringLiteral("Settled %1").arg(++n), QString()),
                 qPrintable(deskToast(f.dialog()).join(u'|')));
        const DeskQuestion question =
            spec.binding->question(*f.dialog()->model()->rows(), 0, action, f.dialog()->scope());
        const QStringList answers = answersFor(desk, question, tender);
        f.answers.answer = answerWith([answers](QDialog *dialog) { fillForm(dialog, answers); });
        const Balances before = moneyBalances(*f.vault());
        dropDeskToasts(f.dialog());
        QVERIFY2(f.clickRowButton(0, action), qPrintable(what));
        const QStringList toast = deskToast(f.dialog());
        QVERIFY2(!toast.value(0).contains(QStringLiteral("Blocked")),
                 qPrintable(what + QLatin1String(" by ") + tender + QLatin1String(": ") + toast.join(u'|')));
        moved.insert(tender, movedBetween(before, moneyBalances(*f.vault())));
    }
    checkTenders(moved, what);
}

QTEST_MAIN(TestDeskTenders)
#include "tst_desktenders.moc"
