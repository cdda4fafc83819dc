/*
 * Checks promotion rules through the vault's public calls: saving, editing and deleting them,
 * applying a typed code, and working out the discounts that need no code. Each test builds rules
 * and cart lines with the small helpers, saves the rules into a new vault, then compares the
 * returned amount, label and stored balance. The vault's clock is fixed before a test starts, so
 * expiry days and hour windows give the same answer on every run. Rules load newest first, so the
 * order of the saves decides which rule front() returns and how joined labels read.
 */
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CartLine.h"
#include "records/SalesModules.h"

#include <QSignalSpy>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// Leaves the id empty and the other fields at their defaults; save() fills in the id, and a test
// sets further fields before saving.
PromoVoucherRule rule(const QString &type, const QString &code, double value)
{
    PromoVoucherRule r;
    r.rule_type = type;
    r.code = code;
    r.value = value;
    return r;
}

// The discount is a percentage of the line itself, apart from any promotion; the id doubles as the
// name.
CartLine line(const QString &id, double price, double qty, double discount = 0)
{
    CartLine l;
    l.item.id = id;
    l.item.name = id;
    l.item.unit_price = price;
    l.qty = qty;
    l.discount_percent = discount;
    return l;
}

} // namespace

class TestPromoVouchers : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    VaultDatabase *vault() { return m_fresh->get(); }

    // Saves and completes the caller's rule (its id, its code as kept).
    void save(PromoVoucherRule &r)
    {
        QString error;
        // A failed check here marks the test as failed but returns from this helper alone, so the
        // caller still runs on with a rule that was not saved.
        QVERIFY2(vault()->savePromoVoucherRule(kTenant, r, &error), qPrintable(error));
    }
    // Lets a test pass a temporary when it does not need the completed rule. Inside, r has a name
    // and is an lvalue, so this calls the overload above and not itself.
    void save(PromoVoucherRule &&r) { save(r); }

private slots:
    void init()
    {
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
        // A fixed afternoon, so hours and dates do not depend on the run.
        vault()->setFixedNow(QDateTime(QDate(2026, 5, 12), QTime(15, 30), Qt::LocalTime));
    }
    void cleanup() { m_fresh.reset(); }

    void voucherDrawsDownOnlyWhenRedeemed()
    {
        save(rule(QStringLiteral("voucher"), QStringLiteral("gift-500"), 500));
        QCOMPARE(vault()->loadPromoVoucherRules(kTenant).front().remaining_balance, 500.0);
        QCOMPARE(vault()->loadPromoVoucherRules(kTenant).front().code, QStringLiteral("GIFT-500"));

        double off = 0;
        // A preview: with redeem false the 200 is reported but the balance stays at 500.
        QVERIFY(
            vault()->applyPromoVoucherCode(kTenant, QStringLiteral("GIFT-500"), &off, nullptr, false, 200));
        QCOMPARE(off, 200.0);
        QCOMPARE(vault()->loadPromoVoucherRules(kTenant).front().remaining_balance, 500.0);

        // Started after the save and the preview, so the count of 1 belongs to the first
        // redemption alone.
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        PromoVoucherRule matched;
        QVERIFY(
            vault()->applyPromoVoucherCode(kTenant, QStringLiteral("GIFT-500"), &off, &matched, true, 200));
        QCOMPARE(off, 200.0);
        // The matched rule comes back as it stands after the draw: 500 - 200 = 300.
        QCOMPARE(matched.remaining_balance, 300.0);
        QCOMPARE(changed.count(), 1);
        // A due of 400 meets a balance of 300, so 300 is given and the rest stays due. Reaching 0
        // also switches the rule to inactive.
        QVERIFY(
            vault()->applyPromoVoucherCode(kTenant, QStringLiteral("GIFT-500"), &off, &matched, true, 400));
        QCOMPARE(off, 300.0);
        const PromoVoucherRule spent = vault()->loadPromoVoucherRules(kTenant).front();
        QCOMPARE(spent.remaining_balance, 0.0);
        QVERIFY(!spent.is_active);
        QVERIFY(
            !vault()->applyPromoVoucherCode(kTenant, QStringLiteral("GIFT-500"), &off, nullptr, true, 100));
        // The refusal resets the amount, which still held 300 from the call before; a caller
        // reusing the variable does not take that off again.
        QCOMPARE(off, 0.0);
    }

    void codeDiscounts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("due");
        QTest::addColumn<bool>("gives");
        QTest::addColumn<double>("discount");
        QTest::addRow("percent of the due") << "percent_code" << 10.0 << "SAVE10" << 450.0 << true << 45.0;
        // 150 % of 80 would be 120; the discount is held at the due of 80, so the amount to pay
        // cannot turn negative.
        QTest::addRow("percent above 100 takes the whole due")
            << "percent_code" << 150.0 << "SAVE10" << 80.0 << true << 80.0;
        QTest::addRow("fixed below the due") << "fixed_code" << 50.0 << "SAVE10" << 300.0 << true << 50.0;
        QTest::addRow("fixed capped at the due")
            << "fixed_code" << 500.0 << "SAVE10" << 300.0 << true << 300.0;
        QTest::addRow("lower case with blanks")
            << "percent_code" << 10.0 << "  save10 " << 100.0 << true << 10.0;
        // The code exists, but a bogo works on cart quantities and gives nothing when typed as a
        // code.
        QTest::addRow("bogo code gives nothing") << "bogo" << 0.0 << "SAVE10" << 100.0 << false << 0.0;
        // A due of 0.004 is less than half a cent and is refused as nothing due, although it is
        // above 0.
        QTest::addRow("nothing due") << "percent_code" << 10.0 << "SAVE10" << 0.004 << false << 0.0;
        QTest::addRow("unknown code") << "percent_code" << 10.0 << "OTHER" << 100.0 << false << 0.0;
    }
    void codeDiscounts()
    {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QString, typed);
        QFETCH(double, due);
        QFETCH(bool, gives);
        QFETCH(double, discount);
        save(rule(type, QStringLiteral("save10"), value));
        double off = -1;
        QCOMPARE(vault()->applyPromoVoucherCode(kTenant, typed, &off, nullptr, false, due), gives);
        QCOMPARE(off, discount);
    }

    void expiry_data()
    {
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<bool>("applies");
        QTest::addRow("today") << "2026-05-12" << true;
        // Midnight of the fixed day has passed by 15:30, yet the rule applies: the day counts and
        // the time after it does not, so a rule holds through its last day.
        QTest::addRow("today with a time") << "2026-05-12T00:00:00Z" << true;
        QTest::addRow("yesterday") << "2026-05-11" << false;
        // Text that cannot be read as a date acts like no expiry, so the rule keeps applying.
        QTest::addRow("not a date") << "soon" << true;
        QTest::addRow("none") << "" << true;
    }
    void expiry()
    {
        QFETCH(QString, expiresAt);
        QFETCH(bool, applies);
        PromoVoucherRule r = rule(QStringLiteral("fixed_code"), QStringLiteral("X1"), 20);
        r.expires_at = expiresAt;
        save(r);
        // Both result pointers may be null when just the yes or no matters.
        QCOMPARE(vault()->applyPromoVoucherCode(kTenant, QStringLiteral("X1"), nullptr, nullptr, false, 100),
                 applies);
    }

    // A second rule with a code another rule has is refused, so it can never
    // take over the first voucher's balance.
    void duplicateCodesRefused_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addRow("same text") << "GIFT-1";
        QTest::addRow("other case") << "gift-1";
        QTest::addRow("surrounding blanks") << "  Gift-1  ";
    }
    void duplicateCodesRefused()
    {
        QFETCH(QString, second);
        PromoVoucherRule first = rule(QStringLiteral("gift_voucher"), QStringLiteral("GIFT-1"), 500);
        save(first);
        // Part of the balance is spent first, 500 - 120 = 380, so a second save that overwrote or
        // refilled the voucher would show in the last check.
        QVERIFY(
            vault()->applyPromoVoucherCode(kTenant, QStringLiteral("gift-1"), nullptr, nullptr, true, 120));

        PromoVoucherRule other = rule(QStringLiteral("gift_voucher"), second, 1000);
        QString error;
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        QVERIFY(!vault()->savePromoVoucherRule(kTenant, other, &error));
        // The message names the code in its stored form, trimmed and in upper case, however the
        // second one was typed.
        QCOMPARE(error, QStringLiteral("Code GIFT-1 is already used by another promotion."));
        QCOMPARE(changed.count(), 0);
        const std::vector<PromoVoucherRule> rules = vault()->loadPromoVoucherRules(kTenant);
        QCOMPARE(rules.size(), std::size_t(1));
        QCOMPARE(rules.front().id, first.id);
        QCOMPARE(rules.front().remaining_balance, 380.0);
    }

    void editingKeepsIdAndPlace()
    {
        PromoVoucherRule a = rule(QStringLiteral("percent_code"), QStringLiteral("AAA"), 5);
        PromoVoucherRule b = rule(QStringLiteral("percent_code"), QStringLiteral("BBB"), 5);
        save(a);
        save(b);
        QString error;
        // The rule carries the id its first save gave it, which makes the next save an edit and
        // not a new entry.
        a.value = 15;
        // The same code in another spelling must not clash with the rule's own stored code.
        a.code = QStringLiteral("aaa ");
        QVERIFY2(vault()->savePromoVoucherRule(kTenant, a, &error), qPrintable(error));
        const std::vector<PromoVoucherRule> rules = vault()->loadPromoVoucherRules(kTenant);
        QCOMPARE(rules.size(), std::size_t(2));
        // BBB was saved later and so comes first; editing AAA afterwards must not move it to the
        // front.
        QCOMPARE(rules[0].code, QStringLiteral("BBB"));
        QCOMPARE(rules[1].id, a.id);
        QCOMPARE(rules[1].value, 15.0);
    }

    void codeRequired_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("saved");
        QTest::addRow("bogo") << "bogo" << true;
        QTest::addRow("happy hour") << "happy_hour" << true;
        QTest::addRow("fixed code") << "fixed_code" << false;
        QTest::addRow("voucher") << "voucher" << false;
    }
    void codeRequired()
    {
        QFETCH(QString, type);
        QFETCH(bool, saved);
        // A code of blanks alone counts as no code: fine for the two automatic types, refused for
        // those a customer has to type.
        PromoVoucherRule r = rule(type, QStringLiteral("   "), 10);
        QCOMPARE(vault()->savePromoVoucherRule(kTenant, r), saved);
        // Two automatic rules without a code do not clash.
        PromoVoucherRule again = rule(type, QString(), 10);
        QCOMPARE(vault()->savePromoVoucherRule(kTenant, again), saved);
    }

    void deleteRule()
    {
        PromoVoucherRule r = rule(QStringLiteral("fixed_code"), QStringLiteral("X"), 5);
        save(r);
        // An unknown id returns false and leaves the stored rule alone.
        QVERIFY(!vault()->deletePromoVoucherRule(kTenant, QStringLiteral("nope")));
        QCOMPARE(vault()->loadPromoVoucherRules(kTenant).size(), std::size_t(1));
        QVERIFY(vault()->deletePromoVoucherRule(kTenant, r.id));
        QVERIFY(vault()->loadPromoVoucherRules(kTenant).empty());
    }

    // The pages refresh on dataChanged: a deletion sends it once, a refused one not at all.
    void deleteRuleNotifies()
    {
        PromoVoucherRule r = rule(QStringLiteral("fixed_code"), QStringLiteral("X"), 5);
        save(r);
        // Started after the save, so nothing the save sends is counted with the deletion.
        QSignalSpy changed(vault(), &VaultDatabase::dataChanged);
        QVERIFY(!vault()->deletePromoVoucherRule(kTenant, QStringLiteral("nope")));
        QCOMPARE(changed.count(), 0);
        QVERIFY(vault()->deletePromoVoucherRule(kTenant, r.id));
        QCOMPARE(changed.count(), 1);
    }

    void bogo_data()
    {
        QTest::addColumn<double>("qty");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("label");
        // Seven units hold two full groups of three, so two are free: 2 x 100 = 200. The seventh
        // unit earns nothing.
        QTest::addRow("seven units") << 7.0 << 200.0 << "3 for 2 (2 free)";
        // A quantity a hair under 6 counts as 6. Plain rounding down would see 5 units, one group
        // and a discount of 100.
        QTest::addRow("just under six") << 5.9999999 << 200.0 << "3 for 2 (2 free)";
        QTest::addRow("two units") << 2.0 << 0.0 << "";
    }
    void bogo()
    {
        QFETCH(double, qty);
        QFETCH(double, discount);
        QFETCH(QString, label);
        PromoVoucherRule r = rule(QStringLiteral("bogo"), QString(), 0);
        r.title = QStringLiteral("3 for 2");
        r.target_item_id = QStringLiteral("soda");
        save(r);
        QString got;
        // The bread has nine units, enough for three groups, but the rule targets the soda, so it
        // must add nothing.
        const double off = vault()->computePromotionDiscount(
            kTenant, {line(QStringLiteral("soda"), 100, qty), line(QStringLiteral("bread"), 60, 9)}, &got);
        QCOMPARE(off, discount);
        QCOMPARE(got, label);
    }

    void happyHourWindow_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QTime>("at");
        QTest::addColumn<bool>("applies");
        // A start later than the end means the window runs over midnight: from 22:00 through the
        // evening and on into the early hours.
        QTest::addRow("22-2 at 22:15") << 22 << 2 << QTime(22, 15) << true;
        QTest::addRow("22-2 at 23:59") << 22 << 2 << QTime(23, 59) << true;
        QTest::addRow("22-2 at 01:30") << 22 << 2 << QTime(1, 30) << true;
        QTest::addRow("22-2 at 03:00") << 22 << 2 << QTime(3, 0) << false;
        QTest::addRow("22-2 at 21:59") << 22 << 2 << QTime(21, 59) << false;
        // The end hour counts in full, so 16-19 lasts until 19:59 and 20:00 is the first minute
        // outside; likewise 22-2 is over at 03:00.
        QTest::addRow("16-19 at 19:59") << 16 << 19 << QTime(19, 59) << true;
        QTest::addRow("16-19 at 20:00") << 16 << 19 << QTime(20, 0) << false;
    }
    void happyHourWindow()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QTime, at);
        QFETCH(bool, applies);
        // Replaces the afternoon set in init() before the discount is worked out.
        vault()->setFixedNow(QDateTime(QDate(2026, 5, 12), at, Qt::LocalTime));
        PromoVoucherRule r = rule(QStringLiteral("happy_hour"), QString(), 10);
        r.start_hour = start;
        r.end_hour = end;
        save(r);
        QString label;
        // The line's own 50 % comes off first: 200 becomes 100, and 10 % of that is 10. Working
        // from the full price would give 20.
        const double off =
            vault()->computePromotionDiscount(kTenant, {line(QStringLiteral("a"), 200, 1, 50)}, &label);
        QCOMPARE(off, applies ? 10.0 : 0.0);
        // Without a title the label is built from the percentage; outside the window it stays
        // empty.
        QCOMPARE(label, applies ? QStringLiteral("Happy Hour -10%") : QString());
    }

    void automaticRulesStack()
    {
        PromoVoucherRule hour = rule(QStringLiteral("happy_hour"), QString(), 10);
        hour.title = QStringLiteral("Afternoon");
        // The fixed time of 15:30 lies in this hour, so the rule is running.
        hour.start_hour = 15;
        PromoVoucherRule bogo = rule(QStringLiteral("bogo"), QString(), 0);
        // Buy one, get one free: four units make two groups. No target item is set, so the rule
        // reaches the line whatever its id.
        bogo.buy_qty = 1;
        bogo.free_qty = 1;
        // Saved first so that it is the older rule and comes second in the label.
        save(bogo);
        save(hour);
        QString label;
        // Newest first: the happy hour (10 % of 400) then the bogo (2 free at 100).
        QCOMPARE(vault()->computePromotionDiscount(kTenant, {line(QStringLiteral("a"), 100, 4)}, &label),
                 240.0);
        // Each rule works from the undiscounted lines, 40 + 200 = 240. Had the bogo used prices
        // already cut by 10 %, it would give 180 and the total would be 220.
        QCOMPARE(label, QStringLiteral("Afternoon + BOGO (2 free)"));
    }

    // The till's figure: the automatic promotion first, the code on what is
    // left, together never more than the cart total.
    void cartPromotion_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<double>("discount");
        QTest::addColumn<QString>("label");
        // The voucher could give 500 but just 270 is left after the hour's 30, so the two together
        // stop at the cart total of 300. In the next row the voucher's 100 fits whole: 30 + 100 =
        // 130.
        QTest::addRow("gift voucher larger than the rest") << 500.0 << 300.0 << "Afternoon + GIFT-9";
        QTest::addRow("gift voucher smaller than the rest") << 100.0 << 130.0 << "Afternoon + GIFT-9";
    }
    void cartPromotion()
    {
        QFETCH(double, balance);
        QFETCH(double, discount);
        QFETCH(QString, label);
        PromoVoucherRule hour = rule(QStringLiteral("happy_hour"), QString(), 10);
        hour.title = QStringLiteral("Afternoon");
        hour.start_hour = 15;
        save(hour);
        // Saved after the happy hour so that front() returns the voucher in the balance check at
        // the end.
        save(rule(QStringLiteral("gift_voucher"), QStringLiteral("GIFT-9"), balance));
        QString got;
        // A cart of 300 (untaxed): 30 off by the hour, the voucher on 270.
        CartLine l = line(QStringLiteral("a"), 300, 1);
        // Keeps tax out of the sums, so 300 is both the line's price and the cart total passed in.
        l.item.is_taxable = false;
        QCOMPARE(vault()->cartPromotionDiscount(kTenant, {l}, 300, QStringLiteral("gift-9"), &got), discount);
        QCOMPARE(got, label);
        // Working out the cart's figure is a preview: the voucher keeps its whole balance, so a
        // till can ask again after each change to the cart.
        QCOMPARE(vault()->loadPromoVoucherRules(kTenant).front().remaining_balance, balance);
    }
};

QTEST_GUILESS_MAIN(TestPromoVouchers)
#include "tst_promovouchers.moc"
