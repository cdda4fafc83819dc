// Numbers that reach the vault by paths of their own (a document's lines, a
// product's variants, a voucher, a customer's discount, a container deposit)
// pass the same rule as every stored number: a price is 0 or more, a rate or
// a discount 0 to 100 %, every amount within the bound. A value outside is
// refused with its field named, nothing is stored, and it is never turned
// into 0 on the way.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/CashModules.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/SalesModules.h"
#include "records/ValueBounds.h"

#include <QTest>

#include <limits>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

const QString kTenant = QString::fromLatin1(kDefaultTenantId);
// NaN compares false with any limit, so a rule that only asks "below 0 or above 100" would let it
// through. It needs a finiteness check, and one row tests for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Each row names a path and a field as text. save() builds a record that is valid but for that
// field, so a refusal can only come from the value under test.
class TestStoredBounds : public QObject {
    Q_OBJECT
    std::unique_ptr<FreshVault<VaultDatabase>> m_fresh;
    // Valid only between init() and cleanup(), as m_fresh is null outside them.
    VaultDatabase *vault() { return m_fresh->get(); }

    // Saves through the path `what` names with `value` in the field it
    // checks; the error, empty when it was saved.
    QString save(const QString &what, double value)
    {
        QString error;
        bool saved = false;
        // The first word picks the record and the rest picks the field. The voucher branch matches
        // without a trailing space, because both "voucher" and "voucher percent" have to reach it.
        if (what.startsWith(QLatin1String("line "))) {
            FinancialDocument d;
            d.id = QStringLiteral("doc-1");
            d.tenant_id = kTenant;
            d.doc_type = QStringLiteral("invoice");
            d.doc_number = QStringLiteral("INV-1");
            DocumentLineItem line;
            line.name = QStringLiteral("Goods");
            line.qty = 1;
            line.unit_price = 100;
            // At most one of these three conditions holds; the other fields keep their valid
            // defaults.
            if (what == QLatin1String("line price")) line.unit_price = value;
            if (what == QLatin1String("line tax")) line.tax_rate = value;
            if (what == QLatin1String("line discount")) line.discount_percent = value;
            d.line_items = {line};
            // The totals stay at 100 whatever the line holds, so they are in range themselves and
            // cannot cause the refusal.
            d.subtotal = d.grand_total = 100;
            saved = vault()->saveDocument(d, false, &error);
        } else if (what.startsWith(QLatin1String("variant "))) {
            InventoryItem item;
            item.id = QStringLiteral("item-1");
            item.tenant_id = kTenant;
            item.name = QStringLiteral("Shirt");
            item.sku = QStringLiteral("SH-1");
            // The product's own price stays valid, so a message about the unit price must come
            // from the variant.
            item.unit_price = 100;
            ProductVariant v;
            v.id = QStringLiteral("v-1");
            v.name = QStringLiteral("Large");
            v.unit_price = 100;
            if (what == QLatin1String("variant price")) v.unit_price = value;
            if (what == QLatin1String("variant cost")) v.cost_price = value;
            item.variants = {v};
            saved = vault()->saveInventoryItem(item, false, &error);
        } else if (what.startsWith(QLatin1String("voucher"))) {
            PromoVoucherRule rule;
            rule.code = QStringLiteral("GIFT1");
            // The rule type decides how the value is read: "voucher percent" makes a percentage
            // code, plain "voucher" a gift voucher worth an amount.
            rule.rule_type = what == QLatin1String("voucher percent") ? QStringLiteral("percent_code")
                                                                      : QStringLiteral("gift_voucher");
            rule.value = value;
            saved = vault()->savePromoVoucherRule(kTenant, rule, &error);
        } else if (what == QLatin1String("customer discount")) {
            Customer c;
            c.id = QStringLiteral("c-1");
            c.tenant_id = kTenant;
            c.name = QStringLiteral("Wanjiru");
            c.discount_pct = value;
            saved = vault()->saveCustomer(c, false, &error);
        } else if (what == QLatin1String("deposit")) {
            ReturnableContainer r;
            r.customer_name = QStringLiteral("Wanjiru");
            r.container_type = QStringLiteral("Crate");
            // Ten containers, so the total held is ten times the deposit per unit. That lets a row
            // break the bound with the total while the single deposit is still within it.
            r.qty_issued = 10;
            r.deposit_per_unit = value;
            saved = vault()->recordContainerDeposit(kTenant, r, &error);
        }
        // A `what` that no branch knows also ends here, unsaved and without a message. The text
        // returned then matches no expected result, so a mistyped row fails instead of passing
        // unnoticed.
        if (saved) return {};
        return error.isEmpty() ? QStringLiteral("refused without a message") : error;
    }

    // Looks in the store behind each path, whichever one the row used. A deposit is looked for
    // among the cash drawer movements.
    bool nothingStored()
    {
        FinancialDocument d;
        return !vault()->findDocument(kTenant, QStringLiteral("doc-1"), &d) &&
               vault()->listInventoryItems(kTenant, false).empty() && vault()->loadPromoVoucherRules(kTenant).empty() &&
               vault()->listCustomers(kTenant).empty() && vault()->loadCashDrawerMovements(kTenant).empty();
    }

private slots:
    void init()
    {
        // A new vault for each row: the ids are the same every time, and nothingStored() would
        // otherwise find what an earlier row had saved.
        m_fresh = std::make_unique<FreshVault<VaultDatabase>>();
        QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    }
    void cleanup() { m_fresh.reset(); }

    void outsideValueRefusedByName_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("message");
        // addRow() reads its label as a printf format, so labels that contain a % sign go through
        // newRow() instead.
        QTest::addRow("line price -50") << "line price" << -50.0 << "Unit price cannot be negative.";
        // 1e300 is a finite number, so the finiteness check lets it pass and the bound has to stop
        // it.
        QTest::addRow("line price 1e300") << "line price" << 1e300 << "Unit price is beyond 999,999,999,999.99.";
        // One hundredth over the limit; exactly 100 is accepted in edgeValuesKept.
        QTest::newRow("line tax 100.01 %") << "line tax" << 100.01 << "Tax rate must be between 0 and 100 %.";
        QTest::newRow("line tax -1 %") << "line tax" << -1.0 << "Tax rate must be between 0 and 100 %.";
        QTest::newRow("line discount 100.01 %")
            << "line discount" << 100.01 << "Discount percent must be between 0 and 100 %.";
        // NaN has a message of its own and is not reported as out of range.
        QTest::addRow("line discount NaN") << "line discount" << kNaN << "Discount percent is not a finite number.";
        QTest::addRow("variant price -50") << "variant price" << -50.0 << "Unit price cannot be negative.";
        QTest::addRow("variant cost 1e300") << "variant cost" << 1e300 << "Cost price is beyond 999,999,999,999.99.";
        QTest::addRow("gift voucher 1e300") << "voucher" << 1e300 << "Value is beyond 999,999,999,999.99.";
        QTest::addRow("gift voucher -50") << "voucher" << -50.0 << "Value cannot be negative.";
        QTest::newRow("percent code -5 %") << "voucher percent" << -5.0 << "Value cannot be negative.";
        // Outside the 0 to 100 range as well, but the bound is checked first, so its message is
        // the one expected. 100.01 in the next row gets past the bound and meets the percentage
        // rule.
        QTest::addRow("customer discount 1e300")
            << "customer discount" << 1e300 << "Discount is beyond 999,999,999,999.99.";
        QTest::newRow("customer discount 100.01 %")
            << "customer discount" << 100.01 << "Discount must be between 0 and 100 %.";
        // The deposit per container lies exactly on the bound and would pass alone. Times 10
        // containers it is over, so the refusal names the total.
        QTest::addRow("deposit total ten times the bound")
            << "deposit" << kValueBound << "Total deposit held is beyond 999,999,999,999.99.";
        QTest::addRow("deposit -5") << "deposit" << -5.0 << "The deposit per container cannot be negative.";
    }
    void outsideValueRefusedByName()
    {
        QFETCH(QString, what);
        QFETCH(double, value);
        QFETCH(QString, message);
        // The refusal ends with the field's own message, whatever the
        // operation puts before it.
        const QString error = save(what, value);
        QVERIFY2(error.endsWith(message), qPrintable(error));
        QVERIFY(nothingStored());
    }

    // The edges themselves are kept as given.
    void edgeValuesKept_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<double>("value");
        QTest::newRow("line tax 100 %") << "line tax" << 100.0;
        QTest::newRow("line discount 0 %") << "line discount" << 0.0;
        QTest::addRow("line price 0") << "line price" << 0.0;
        QTest::addRow("variant price at the bound") << "variant price" << kValueBound;
        QTest::addRow("gift voucher at the bound") << "voucher" << kValueBound;
        QTest::newRow("customer discount 100 %") << "customer discount" << 100.0;
        // 10 x 99,999,999,999.99 = 999,999,999,999.90, just under the bound of 999,999,999,999.99.
        QTest::addRow("deposit a tenth of the bound") << "deposit" << 99999999999.99;
    }
    void edgeValuesKept()
    {
        QFETCH(QString, what);
        QFETCH(double, value);
        // save() returns an empty text on success, so a refusal shows its message in the failed
        // comparison.
        QCOMPARE(save(what, value), QString());
        if (what == QLatin1String("voucher")) {
            const std::vector<PromoVoucherRule> rules = vault()->loadPromoVoucherRules(kTenant);
            QCOMPARE(rules.size(), std::size_t(1));
            QCOMPARE(rules.front().value, value);
            // A new gift voucher starts with its full value left to spend, and the balance must be
            // as exact at the bound as the value.
            QCOMPARE(rules.front().remaining_balance, value);
        } else if (what == QLatin1String("customer discount")) {
            Customer c;
            QVERIFY(vault()->findCustomerById(kTenant, QStringLiteral("c-1"), &c));
            // Read back by id to show that 100 was stored as given.
            QCOMPARE(c.discount_pct, value);
        }
    }
};

QTEST_GUILESS_MAIN(TestStoredBounds)
#include "tst_storedbounds.moc"
