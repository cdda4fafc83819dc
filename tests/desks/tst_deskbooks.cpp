// Every desk's save and every row action that writes, on a stocked shop with
// the desk's own defaults (only the texts its operation cannot do without
// typed), read by the books: the postings balance, the stock the shop
// started with does not move, cost of goods moves by the cost of the goods
// that left and no product's price changes. The table is the desks' own
// (every block of the .desks tables), so a desk or action added there is
// checked here. The steps whose postings are still wrong are marked, each
// with what is wrong.
#include "BooksCheck.h"
#include "DeskFixture.h"
#include "TestShard.h"

#include "desks/engine/DeskTableModel.h"

#include <QTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// What is still wrong, by row of the table; a step mended loses its mark.
const QHash<QString, QString> &stillWrong()
{
    static const QHash<QString, QString> wrong = {};
    return wrong;
}

// The production desks that ask which materials their batch used: saved here
// naming none, the value of what they make goes to Stock Differences.
bool madeFromNamedMaterials(const QString &tag)
{
    static const QSet<QString> made = {
        QStringLiteral("coffee_roastery_batches save"), QStringLiteral("compounding_gmp_batches save"),
        QStringLiteral("chemical_paint_batches save"),  QStringLiteral("bakery_yield_markdown save"),
        QStringLiteral("craft_brewery_batches save"),   QStringLiteral("bottled_water_plant save"),
        QStringLiteral("livestock_feedlot_fcr save"),   QStringLiteral("grain_milling_runs save"),
        QStringLiteral("sawmill_kiln_batches Test MC & Release")};
    return made.contains(tag);
}

// What a row books beside the rule, by its own desk's rules.
BooksAllowance allowanceOf(const QString &tag)
{
    static const QSet<QString> purchaseExpensed = {QStringLiteral("external_outwork Receive & Post Bill")};
    BooksAllowance allowed;
    allowed.purchaseExpensed = purchaseExpensed.contains(tag);
    allowed.priceAsked = tag == QLatin1String("bakery_yield_markdown Eve Markdown");
    allowed.madeBeyondMaterials = madeFromNamedMaterials(tag);
    return allowed;
}

QString actionCaption(const DeskRowAction &action)
{
    const QString shown = action.caption.trimmed().isEmpty() ? action.toolTip : action.caption.trimmed();
    return QString(shown).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// The desk's form with its defaults, the required texts typed; a product is
// one the shop stocks.
void typeTheRequired(DeskFixture &f)
{
    for (const DeskInput *input : requiredInputs(f.dialog()->spec())) {
        if (input->kind == DeskInputKind::Product) {
            if (auto *picker = qobject_cast<DeskProductPicker *>(f.dialog()->input(input->name))) {
                picker->clear();
                QTest::keyClicks(picker, QStringLiteral("Flour 2kg"));
                picker->pick(QStringLiteral("stock-flour"));
            }
            continue;
        }
        typeDeskInput(f.vault(), f.dialog(), *input, QStringLiteral("Booked ") + input->name);
    }
}

} // namespace

class TestDeskBooks : public QObject {
    Q_OBJECT

private slots:
    void everyDeskStepPostsWhatABookkeeperWould_data();
    void everyDeskStepPostsWhatABookkeeperWould();
};

void TestDeskBooks::everyDeskStepPostsWhatABookkeeperWould_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<int>("action"); // -1: the form's own save
    TestShard shard;
    QSet<QString> tags;
    for (const DeskSpec *spec : declaredDesks()) {
        if (opensOwnDialog(*spec)) continue;
        const QString save = spec->name + QStringLiteral(" save");
        tags << save;
        if (shard.takes()) QTest::newRow(qPrintable(save)) << spec->name << -1;
        for (size_t i = 0; i < spec->actions.size(); ++i) {
            if (spec->actions[i].reads) continue;
            const QString tag = spec->name + QLatin1Char(' ') + actionCaption(spec->actions[i]);
            tags << tag;
            if (shard.takes()) QTest::newRow(qPrintable(tag)) << spec->name << int(i);
        }
    }
    for (auto it = stillWrong().cbegin(); it != stillWrong().cend(); ++it)
        QVERIFY2(tags.contains(it.key()), qPrintable(it.key()));
}

void TestDeskBooks::everyDeskStepPostsWhatABookkeeperWould()
{
    QFETCH(QString, desk);
    QFETCH(int, action);
    DeskFixture f;
    QVERIFY(f.opened);
    const QString tenant = f.vault()->currentTenantId();
    QVERIFY(stockShop(*f.vault(), tenant));
    QVERIFY(f.open(desk));
    f.answers.yes = true;
    f.answers.pick = 0;
    f.answers.text = QStringLiteral("1");

    BooksSnapshot before = BooksSnapshot::take(*f.vault(), tenant);
    typeTheRequired(f);
    f.clickPrimary();
    QStringList toast = deskToast(f.dialog());
    if (action >= 0) {
        if (f.rows() == 0) QSKIP(qPrintable(QStringLiteral("nothing saved to act on: ") + toast.join(QLatin1Char('|'))));
        const QModelIndex cell = f.dialog()->model()->index(0, f.dialog()->model()->actionColumn());
        if (!(cell.data(DeskTableModel::ActionMaskRole).toUInt() & (1u << action)))
            QSKIP("a new record is not offered this step");
        before = BooksSnapshot::take(*f.vault(), tenant);
        dropDeskToasts(f.dialog());
        QVERIFY(f.clickRowButton(0, action));
        toast = deskToast(f.dialog());
    }
    const BooksSnapshot after = BooksSnapshot::take(*f.vault(), tenant);
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    const QStringList faults = booksFaults(before, after, allowanceOf(tag));
    if (stillWrong().contains(tag)) QEXPECT_FAIL("", qPrintable(stillWrong().value(tag)), Continue);
    QVERIFY2(faults.isEmpty(), qPrintable(toast.join(QLatin1Char('|')) + QStringLiteral(": ") +
                                          faults.join(QLatin1String("; "))));
}

QTEST_MAIN(TestDeskBooks)
#include "tst_deskbooks.moc"
