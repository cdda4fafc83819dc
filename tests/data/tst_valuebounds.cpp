// Whatever number reaches the vault is finite, within the books' bound and of
// the sign its field means, whoever writes it: each owner's money and quantity
// fields are written straight through the data layer (as the LAN, sync and the
// importers do) with the values a screen would never let through. A refused
// value fails the whole write, names the field and leaves nothing stored.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/CashModules.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"
#include "records/StaffRecords.h"
#include "records/ValueBounds.h"

#include <QTest>

#include <functional>
#include <limits>
#include <optional>

using namespace solvanta;
using solvanta::test::FreshVault;

namespace {

// Both sides of a check use this tenant: the record is saved under it and the lists are read under
// it. If the two differed, a stored record would be missed and counted as refused.
const QString kTenant = QString::fromLatin1(kDefaultTenantId);

// One field of one owner: how a record carrying `value` in it is written,
// and what the vault then holds there (nothing: no record was stored).
struct OwnerField {
    // Becomes the first half of the test row's name, so it must tell apart owners that share a
    // label: "Unit price" belongs to a product and to a document line.
    const char *name;  // "product unit_price"
    // Matched as a case-sensitive part of the error text, so it has to follow the wording the
    // vault uses.
    const char *label; // what a refusal names
    // Picks which verdict column of the value table applies. It only states what the vault is
    // expected to enforce and is not passed to the write.
    ValueRange range;
    std::function<bool(VaultDatabase &, double, QString *)> write;
    // An empty optional means no record, which keeps a refused write apart from a record that
    // holds 0, one of the accepted values.
    std::function<std::optional<double>(VaultDatabase &)> stored;
};

// Returns the picked field of the first row whose id is "row-1", the id the builders in this file
// give their records, or nothing when no such row is listed.
template <class T, class F> std::optional<double> findIn(const std::vector<T> &rows, const F &pick)
{
    for (const T &row : rows)
        if (row.id == QLatin1String("row-1")) return pick(row);
    return std::nullopt;
}

// A product that can be saved as it stands, so a refusal in a test comes from the one field
// changed afterwards. The price is a parameter because the update test needs two different valid
// ones.
InventoryItem product(double price = 100)
{
    InventoryItem item;
    item.id = QStringLiteral("row-1");
    item.tenant_id = kTenant;
    item.name = QStringLiteral("Bread");
    item.unit_price = price;
    return item;
}

// The type set here must stay the one the readers ask listDocuments for, otherwise a saved invoice
// would look as if it had been refused. Totals and lines are left to the caller.
FinancialDocument invoice()
{
    FinancialDocument doc;
    doc.id = QStringLiteral("row-1");
    doc.tenant_id = kTenant;
    doc.doc_type = QStringLiteral("invoice");
    doc.doc_number = QStringLiteral("INV-0001");
    doc.status = QStringLiteral("sent");
    doc.created_at = doc.updated_at = QStringLiteral("2026-12-01T09:00:00.000Z");
    return doc;
}

// The list is built once, on the first call, and then shared. Test rows carry only an index into
// it, so its order has to be the same when the rows are made and when they run.
const QList<OwnerField> &ownerFields()
{
    using R = ValueRange;
    static const QList<OwnerField> all = [] {
        QList<OwnerField> list;
        // Adds a product field given as a member pointer, so one pair of functions serves every
        // such field. The pointer is captured by value because the stored functions outlive this
        // call; a captured reference to the parameter would dangle.
        const auto productField = [&](const char *name, const char *label, R range, double InventoryItem::*member) {
            list.append({name, label, range,
                         [member](VaultDatabase &v, double value, QString *error) {
                             InventoryItem item = product();
                             item.*member = value;
                             return v.saveInventoryItem(item, false, error);
                         },
                         [member](VaultDatabase &v) {
                             return findIn(v.listInventoryItems(kTenant, false),
                                           [&](const InventoryItem &i) { return i.*member; });
                         }});
        };
        productField("product unit_price", "Unit price", R::NonNegative, &InventoryItem::unit_price);
        productField("product cost_price", "Cost price", R::NonNegative, &InventoryItem::cost_price);
        productField("product wholesale_price", "Wholesale price", R::NonNegative,
                     &InventoryItem::wholesale_price);
        // Stock may stand below 0 (sold before it was received); it is still bounded.
        productField("product stock_qty", "Stock qty", R::Signed, &InventoryItem::stock_qty);
        productField("product tax_rate", "Tax rate", R::Percent, &InventoryItem::tax_rate);

        const auto customerField = [&](const char *name, const char *label, R range, double Customer::*member) {
            list.append({name, label, range,
                         [member](VaultDatabase &v, double value, QString *error) {
                             Customer c;
                             c.id = QStringLiteral("row-1");
                             c.tenant_id = kTenant;
                             c.name = QStringLiteral("Amina Traders");
                             c.*member = value;
                             return v.saveCustomer(c, false, error);
                         },
                         [member](VaultDatabase &v) {
                             return findIn(v.listCustomers(kTenant), [&](const Customer &c) { return c.*member; });
                         }});
        };
        customerField("customer credit_limit", "Credit limit", R::NonNegative, &Customer::credit_limit);
        // A negative opening debt is kept and read as none.
        customerField("customer opening_debt", "Opening debt", R::Signed, &Customer::opening_debt);

        // The invoice carries no lines, so the total is tested by itself: 12.5 must come back as
        // 12.5 although no line adds up to it.
        list.append({"document grand_total", "Grand total", R::NonNegative,
                     [](VaultDatabase &v, double value, QString *error) {
                         FinancialDocument doc = invoice();
                         doc.grand_total = value;
                         return v.saveDocument(doc, false, error);
                     },
                     [](VaultDatabase &v) {
                         return findIn(v.listDocuments(kTenant, QStringLiteral("invoice")),
                                       [](const FinancialDocument &d) { return d.grand_total; });
                     }});
        // A line's price is 0 or more, as every price (a credit note's lines
        // are priced as sold; the document's kind makes them a refund).
        list.append({"document line unit_price", "Unit price", R::NonNegative,
                     [](VaultDatabase &v, double value, QString *error) {
                         FinancialDocument doc = invoice();
                         DocumentLineItem line;
                         line.name = QStringLiteral("Bread");
                         line.qty = 1;
                         line.unit_price = value;
                         doc.line_items.append(line);
                         return v.saveDocument(doc, false, error);
                     },
                     [](VaultDatabase &v) -> std::optional<double> {
                         // The line is given no id to search by, so the first line of the first
                         // invoice that has one is taken. That is unambiguous because each test
                         // row starts with a new vault and writes at most one invoice.
                         for (const FinancialDocument &d : v.listDocuments(kTenant, QStringLiteral("invoice")))
                             if (!d.line_items.isEmpty()) return d.line_items.first().unit_price;
                         return std::nullopt;
                     }});

        // Takes no range, unlike the product and customer helpers: whatever is added through it is
        // expected to be 0 or more.
        const auto billField = [&](const char *name, const char *label, double ExpenseBill::*member) {
            list.append({name, label, R::NonNegative,
                         [member](VaultDatabase &v, double value, QString *error) {
                             ExpenseBill b;
                             b.id = QStringLiteral("row-1");
                             b.tenant_id = kTenant;
                             b.ref_number = QStringLiteral("EXP-0001");
                             b.expense_date = QStringLiteral("2026-12-01");
                             b.*member = value;
                             return v.saveExpenseBill(b, false, error);
                         },
                         [member](VaultDatabase &v) {
                             return findIn(v.listExpenseBills(kTenant, QString()),
                                           [&](const ExpenseBill &b) { return b.*member; });
                         }});
        };
        billField("bill total_amount", "Total amount", &ExpenseBill::total_amount);

        // A supplier's opening balance may be either way round; it is still bounded.
        list.append({"supplier opening_balance", "Opening balance", R::Signed,
                     [](VaultDatabase &v, double value, QString *error) {
                         Vendor s;
                         s.id = QStringLiteral("row-1");
                         s.tenant_id = kTenant;
                         s.name = QStringLiteral("Unga Millers");
                         s.opening_balance = value;
                         return v.saveVendor(s, false, error);
                     },
                     [](VaultDatabase &v) {
                         return findIn(v.listVendors(kTenant), [](const Vendor &s) { return s.opening_balance; });
                     }});

        // A register kept as a collection: every number finite and bounded.
        list.append({"fixed asset salvage_value", "Salvage value", R::Signed,
                     [](VaultDatabase &v, double value, QString *error) {
                         // The asset itself is given no tenant; the tenant goes to the save as a
                         // separate argument. A salvage value of -50 against this cost is expected
                         // to be stored.
                         FixedAsset a;
                         a.id = QStringLiteral("row-1");
                         a.name = QStringLiteral("Oven");
                         a.purchase_cost = 50000;
                         a.salvage_value = value;
                         return v.saveFixedAsset(kTenant, a, error);
                     },
                     [](VaultDatabase &v) {
                         return findIn(v.loadFixedAssets(kTenant), [](const FixedAsset &a) { return a.salvage_value; });
                     }});
        return list;
    }();
    return all;
}

} // namespace

// The first test is driven by a table: 12 owner fields times 11 values give 132 rows, each a first
// write into an empty vault. The last test covers what the table does not, a refused write over a
// record that already exists.
class TestValueBounds : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds this by the _data suffix and runs it before the test of the same name to fill
    // its table, so the two must be renamed together.
    void ownersRefuseUnusableValues_data();
    void ownersRefuseUnusableValues();
    void aRefusalKeepsTheStoredRecord();
};

void TestValueBounds::ownersRefuseUnusableValues_data()
{
    // The column names and types must match the QFETCH calls in the test, and the values below
    // must be streamed in this order.
    QTest::addColumn<int>("field");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("accepted");
    const double inf = std::numeric_limits<double>::infinity();
    // Whether each range takes the value: either sign, 0 or more, 0 to 100.
    const struct {
        const char *name;
        double value;
        // The bound itself is accepted and a cent beyond it is not, on either side. Those rows
        // work only while kValueBound is below 2^47 (about 1.4e14): from there on a double rounds
        // bound + 0.01 back to the bound, and the table would expect one value to be both taken
        // and refused.
        bool signedOk, nonNegativeOk, percentOk;
    } values[] = {
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false, false, false},
        {"+inf", inf, false, false, false},
        {"-inf", -inf, false, false, false},
        {"1e300", 1e300, false, false, false},
        {"-50", -50, true, false, false},
        {"the bound", kValueBound, true, true, false},
        {"the bound and a cent", kValueBound + 0.01, false, false, false},
        {"minus the bound and a cent", -kValueBound - 0.01, false, false, false},
        {"0", 0, true, true, true},
        {"12.5", 12.5, true, true, true},
        {"100.01", 100.01, true, true, false},
    };
    // Crosses every owner with every value. For "product tax_rate, 100.01" the index is 4 and the
    // range Percent, so percentOk gives false, while the same value is expected to pass for a unit
    // price.
    for (int f = 0; f < ownerFields().size(); ++f) {
        const OwnerField &field = ownerFields().at(f);
        for (const auto &v : values)
            QTest::addRow("%s, %s", field.name, v.name)
                << f << v.value
                << (field.range == ValueRange::Signed        ? v.signedOk
                    : field.range == ValueRange::NonNegative ? v.nonNegativeOk
                                                             : v.percentOk);
    }
}

void TestValueBounds::ownersRefuseUnusableValues()
{
    QFETCH(int, field);
    QFETCH(double, value);
    QFETCH(bool, accepted);
    const OwnerField &owner = ownerFields().at(field);
    // A new vault for each row, so a "row-1" stored by an earlier row cannot pass for this one's.
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));

    QString error;
    const bool written = owner.write(*fresh, value, &error);
    // Read whatever the write returned, so a save that reports failure but still leaves a record
    // behind is caught.
    const std::optional<double> stored = owner.stored(*fresh);
    if (accepted) {
        QVERIFY2(written, qPrintable(error));
        QVERIFY(stored.has_value());
        // QCOMPARE allows doubles a tiny relative difference, so this does not demand identical
        // bits. NaN and the infinities are never accepted values and do not get here.
        QCOMPARE(*stored, value);
    } else {
        QVERIFY(!written);
        QVERIFY2(error.contains(QLatin1String(owner.label)), qPrintable(error));
        QVERIFY(!stored.has_value());
    }
}

// A refused update leaves the record as it was, not half-changed.
void TestValueBounds::aRefusalKeepsTheStoredRecord()
{
    FreshVault<VaultDatabase> fresh;
    QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
    QVERIFY(fresh->saveInventoryItem(product(120), false));
    // Same id as the stored product, so this save is an update. The new price and name are valid
    // by themselves and only the cost price is not; if either of them were stored, the write would
    // have been applied in part.
    InventoryItem changed = product(150);
    changed.name = QStringLiteral("Brown bread");
    changed.cost_price = -1;
    QString error;
    QVERIFY(!fresh->saveInventoryItem(changed, false, &error));
    // The message names the record by the refused name, "Brown bread", not by the stored one,
    // "Bread".
    QCOMPARE(error, QStringLiteral("Brown bread could not be saved: Cost price cannot be negative."));
    const std::vector<InventoryItem> items = fresh->listInventoryItems(kTenant, false);
    // One row shows that the refused save did not add a second product next to the first.
    QCOMPARE(items.size(), std::size_t(1));
    QCOMPARE(items.front().name, QStringLiteral("Bread"));
    QCOMPARE(items.front().unit_price, 120.0);
}

// The test class is declared in this .cpp, so the moc output for its Q_OBJECT has to be included
// after it.
QTEST_MAIN(TestValueBounds)
#include "tst_valuebounds.moc"
