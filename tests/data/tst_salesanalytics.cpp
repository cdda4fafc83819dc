// What sold and who sold it: categories in display order, gross margin by
// category, the staff leaderboard, commission by id, quotas, dead stock and
// the picking slip's order.
#include "FreshVault.h"
#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "data/analytics/SalesStudio.h"
#include "records/Accounting.h"
#include "records/BusinessFigures.h"
#include "records/CatalogueRecords.h"
#include "records/StaffRecords.h"
#include "records/Plans.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTest>

using namespace solvanta;
using solvanta::test::FreshVault;
using solvanta::test::SqliteProbe;

namespace {

using Vault = FreshVault<VaultDatabase>;

// The pinned clock that init() hands to the vault. Nine in the morning UTC is noon in the time
// zone set by initTestCase(), so the UTC date and the local date are both 18 March, and the day
// counts expected below do not hang on which of the two is used.
const QDateTime kNow = QDateTime(QDate(2026, 3, 18), QTime(9, 0), Qt::UTC);

// Runs on through the whole program and is not reset between tests, so each document built by
// sale() has its own number. manySalesReadAtOnce() also counts back from it to find the sale saved
// just before the last one.
int g_number = 0;

// Compact JSON text, the form in which these tests fill a document's metadata and the stored
// quotas.
QString json(const QJsonObject &o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// An empty itemId makes a free-text line that belongs to no product; the margin tests expect such
// a line under "Uncategorized / General" with no cost. The tax rate is left at its default, and
// jobCardValue() sets one itself where it matters.
DocumentLineItem line(const QString &itemId, double qty, double price, double discount = 0)
{
    DocumentLineItem l;
    l.item_id = itemId;
    l.name = QStringLiteral("Line");
    l.qty = qty;
    l.unit_price = price;
    l.discount_percent = discount;
    return l;
}

// The grand total is taken as given and not added up from the lines, so a test can let the two
// differ and show which one a figure is built on: margins follow the lines, the leaderboard
// follows the total. The tenant is still unset here; save() fills it in. The default date lies in
// March 2026, the month the commission and quota tests ask for.
FinancialDocument sale(const QString &type, const QString &status, double grand, const QJsonObject &meta = {},
                       const QList<DocumentLineItem> &lines = {},
                       const QString &createdAt = QStringLiteral("2026-03-10T08:00:00.000Z"))
{
    FinancialDocument d;
    d.id = VaultCore::newUuid();
    d.doc_type = type;
    d.doc_number = QStringLiteral("S-%1").arg(++g_number);
    d.status = status;
    d.grand_total = grand;
    d.subtotal = grand;
    d.line_items = lines;
    d.created_at = createdAt;
    // With no marks the metadata keeps its default instead of becoming an empty JSON object, so a
    // plain sale is one that says nothing at all about its seller.
    if (!meta.isEmpty()) d.metadata = json(meta);
    return d;
}

// The quantity is fixed at 1 because the order under test depends on bin and name alone.
PickListLine pick(const QString &name, const QString &bin)
{
    PickListLine l;
    l.name = name;
    l.bin_location = bin;
    l.quantity = 1;
    return l;
}

} // namespace

// QTest runs the private slots in the order declared, and pairs a slot with the one of the same
// name ending in _data, running it once for each row of that table. The helpers sit under plain
// private so that they are not taken for tests. They write through the vault that init() opened,
// so they can be called only between init() and cleanup().
class TestSalesAnalytics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void categoryDisplayOrder();
    void categoryThatIsItsOwnParent();
    void grossMargin_data();
    void grossMargin();
    void marginRanking();
    void leaderboard();
    void commissionByIdThenName_data();
    void commissionByIdThenName();
    void commissionWithoutRateReadsNothing();
    void commissionOnWhatWasSold_data();
    void commissionOnWhatWasSold();
    void jobCardValue();
    void quotaAcceleratorBonus_data();
    void quotaAcceleratorBonus();
    void deadStock_data();
    void deadStock();
    void deadStockOrderAndUnit();
    void pickListOrder_data();
    void pickListOrder();
    void analysesShareOneReadingOfTheSales();
    void manySalesReadAtOnce();
    void studioReadingCurrentUntilItsSourcesChange_data();
    void studioReadingCurrentUntilItsSourcesChange();

private:
    // Fetched anew on each call and not kept, because analysesShareOneReadingOfTheSales()
    // recreates the database midway and a stored pointer would then refer to the old one.
    VaultDatabase *vault() { return m_fresh->get(); }
    QString tenant() { return vault()->currentTenantId(); }
    // Takes a copy, so the tenant is stamped on that copy and the caller's document stays as it
    // was. A failing QVERIFY2 returns from this helper only, not from the test that called it: a
    // test that saves in a long loop has to ask QTest::currentTestFailed() itself.
    void save(FinancialDocument d)
    {
        d.tenant_id = tenant();
        QString error;
        QVERIFY2(vault()->saveDocument(d, false, &error), qPrintable(error));
    }
    // Returns the record as it was sent to the vault, not as it was stored. An unknown parent id
    // is accepted, which categoryDisplayOrder() uses to make an orphan.
    InventoryCategory category(const QString &name, const QString &parent = QString(),
                               const QString &id = QString())
    {
        InventoryCategory c;
        c.id = id.isEmpty() ? VaultCore::newUuid() : id;
        c.tenant_id = tenant();
        c.name = name;
        c.parent_id = parent;
        // The QVERIFY macros end in a bare return, which does not compile in a function that
        // returns a value, so the failure is recorded by hand and the function goes on.
        if (!vault()->saveInventoryCategory(c, false)) QTest::qFail("category not saved", __FILE__, __LINE__);
        return c;
    }
    // The defaults matter to the expected figures: with no stock a product stays off the dead
    // stock list, and a cost of 0 stands for no cost price. Margins then count no cost for it,
    // while dead stock values it at 65 % of the selling price, 130 for the default price of 200.
    InventoryItem product(const QString &name, double cost, const QString &categoryId = QString(),
                          double stock = 0, double price = 200, bool tracked = true)
    {
        InventoryItem item;
        item.id = VaultCore::newUuid();
        item.tenant_id = tenant();
        item.name = name;
        item.sku = name.left(3).toUpper();
        item.cost_price = cost;
        item.unit_price = price;
        item.category_id = categoryId;
        item.stock_qty = stock;
        item.track_inventory = tracked;
        if (!vault()->saveInventoryItem(item, false)) QTest::qFail("product not saved", __FILE__, __LINE__);
        return item;
    }
    // Gives back the member as the vault lists it after saving, so that the commission calls get a
    // stored record. The salary currency is left empty on purpose: quotaAcceleratorBonus() expects
    // KES for such a member.
    StaffMember member(const QString &name, double rate)
    {
        StaffMember m;
        m.id = VaultCore::newUuid();
        m.tenant_id = tenant();
        m.name = name;
        m.commission_rate = rate;
        m.salary_currency = QString();
        if (!vault()->saveStaffMember(m, false)) QTest::qFail("member not saved", __FILE__, __LINE__);
        for (const StaffMember &stored : vault()->listStaffMembers(tenant()))
            if (stored.id == m.id) return stored;
        return m;
    }
    // All cards of a tenant live in one JSON array under a single key, so a second call replaces
    // the cards of the first. A test has to pass its whole set at once.
    void saveJobCards(const QList<ServiceJobCard> &cards)
    {
        QJsonArray array;
        for (const ServiceJobCard &c : cards)
            array.append(c.toJson());
        QVERIFY(vault()->writeSecureValue(
            QStringLiteral("service_job_cards_") + tenant(),
            QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))));
    }
    // Owns the vault of the running test row. It is null before init() and after cleanup().
    std::unique_ptr<Vault> m_fresh;
};

// Nairobi is three hours ahead of UTC all year, with no summer time, so a sale late in the evening
// UTC already belongs to the next local day. The zone is set once, before any vault is opened, and
// tzset() makes the C library take up the changed variable.
void TestSalesAnalytics::initTestCase()
{
    qputenv("TZ", "Africa/Nairobi");
    tzset();
}

// Runs before each test and before each row of a data table, so no row sees the sales of another.
// The clock has to be pinned after opening, since it is set on the database object; without it the
// days since a sale would grow with the real date.
void TestSalesAnalytics::init()
{
    m_fresh = std::make_unique<Vault>();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(kNow);
}

void TestSalesAnalytics::cleanup()
{
    m_fresh.reset();
}

// Parents come before their children and siblings go by name: Apparel, then Drinks with Soda and
// Cola beneath it. The categories are saved in another order, so the result cannot come from the
// order of saving. A category whose parent does not exist is still listed, and an empty tenant id
// gives an empty list.
void TestSalesAnalytics::categoryDisplayOrder()
{
    const InventoryCategory drinks = category(QStringLiteral("Drinks"));
    const InventoryCategory soda = category(QStringLiteral("Soda"), drinks.id);
    category(QStringLiteral("Cola"), soda.id);
    category(QStringLiteral("Apparel"));
    category(QStringLiteral("Orphan"), QStringLiteral("deleted-category"));
    QStringList names;
    for (const InventoryCategory &c : vault()->listInventoryCategories(tenant()))
        names << c.name;
    QCOMPARE(names, QStringList({"Apparel", "Drinks", "Soda", "Cola", "Orphan"}));
    QVERIFY(vault()->listInventoryCategories(QString()).empty());
}

void TestSalesAnalytics::categoryThatIsItsOwnParent()
{
    category(QStringLiteral("Loop"));
    // Written behind the saver's back, as an older build or a sync could leave it.
    const std::vector<InventoryCategory> before = vault()->listInventoryCategories(tenant());
    QCOMPARE(int(before.size()), 1);
    {
        // The inner block ends the probe's life before the vault reads again, so the vault meets
        // the changed row with no second user of the database file.
        SqliteProbe probe(vault()->databasePath());
        QVERIFY(probe.exec(QStringLiteral("UPDATE inventory_categories SET parent_id = id;")));
    }
    const std::vector<InventoryCategory> after = vault()->listInventoryCategories(tenant());
    QCOMPARE(int(after.size()), 1);
    // A category that names itself as parent is read back as a top-level one. A reader that kept
    // the link would follow it round without end, or lose the category because no root leads to
    // it.
    QCOMPARE(after.front().parent_id, QString());
}

// Each row saves one line of 2 at 100 less 10 %, so the revenue is 2 × 100 × 0.9 = 180 and, at a
// cost price of 60, the cost is 120. An unpaid invoice counts like a paid receipt, while a void
// document and a quote leave no row at all.
void TestSalesAnalytics::grossMargin_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<double>("cost");
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<QString>("label"); // empty: no row
    QTest::addColumn<double>("revenue");
    QTest::addColumn<double>("rowCost");

    // The label of a nested category is the path from its parent, not its bare name.
    const QString soda = QString::fromUtf8("Drinks \u203a Soda");
    QTest::addRow("receipt at cost price") << "receipt"
                                           << "paid" << 60.0 << true << soda << 180.0 << 120.0;
    // The cost of goods is what the goods cost: none without a cost price,
    // none for a line of no product.
    QTest::addRow("no cost price costs nothing")
        << "receipt"
        << "paid" << 0.0 << true << soda << 180.0 << 0.0;
    QTest::addRow("line without a product")
        << "receipt"
        << "paid" << 60.0 << false << "Uncategorized / General" << 180.0 << 0.0;
    QTest::addRow("unpaid invoice counts") << "invoice"
                                           << "unpaid" << 60.0 << true << soda << 180.0 << 120.0;
    QTest::addRow("void invoice") << "invoice"
                                  << "void" << 60.0 << true << "" << 0.0 << 0.0;
    QTest::addRow("quote") << "quote"
                           << "paid" << 60.0 << true << "" << 0.0 << 0.0;
}

void TestSalesAnalytics::grossMargin()
{
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(double, cost);
    QFETCH(bool, withItem);
    QFETCH(QString, label);
    QFETCH(double, revenue);
    QFETCH(double, rowCost);
    const InventoryCategory drinks = category(QStringLiteral("Drinks"));
    const InventoryCategory soda = category(QStringLiteral("Soda"), drinks.id);
    const InventoryItem cola = product(QStringLiteral("Cola"), cost, soda.id);
    // The total of 208.8 is 180 with 16 % on top. It differs from the revenue the rows expect, so
    // a margin worked out from the total instead of the lines would fail here.
    save(sale(type, status, 208.8, {}, {line(withItem ? cola.id : QString(), 2, 100, 10)}));

    // An empty tenant id still finds the sale saved under the current tenant, unlike
    // listInventoryCategories(), which returns nothing for it.
    const std::vector<CategoryMarginReport> report = vault()->computeGrossMarginByCategory(QString());
    if (label.isEmpty()) {
        QVERIFY(report.empty());
        return;
    }
    QCOMPARE(int(report.size()), 1);
    const CategoryMarginReport &row = report.front();
    QCOMPARE(row.category, label);
    QCOMPARE(row.quantity, 2.0);
    QVERIFY(qAbs(row.revenue - revenue) < 1e-9);
    QVERIFY(qAbs(row.cost - rowCost) < 1e-9);
    QVERIFY(qAbs(row.gross_margin - (revenue - rowCost)) < 1e-9);
    QVERIFY(qAbs(row.margin_percent - (revenue - rowCost) / revenue * 100) < 1e-9);
    // (180 - 120) / 180 is a third, so the margin is measured against revenue. Measured against
    // cost it would be 50 %.
    if (rowCost == 120.0) QCOMPARE(QString::number(row.margin_percent, 'f', 2), QStringLiteral("33.33"));
}

void TestSalesAnalytics::marginRanking()
{
    const InventoryCategory tools = category(QStringLiteral("Tools"));
    const InventoryCategory free = category(QStringLiteral("Freebies"));
    const InventoryItem hammer = product(QStringLiteral("Hammer"), 50, tools.id);
    const InventoryItem pen = product(QStringLiteral("Pen"), 10, free.id);
    save(sale("receipt", "paid", 0, {}, {line(pen.id, 1, 0)}));
    save(sale("receipt", "paid", 100, {}, {line(hammer.id, 1, 100), line(QString(), 1, 10)}));
    const std::vector<CategoryMarginReport> report = vault()->computeGrossMarginByCategory(tenant());
    QStringList order;
    for (const CategoryMarginReport &r : report)
        order << r.category;
    QCOMPARE(order, QStringList({"Tools", "Uncategorized / General", "Freebies"}));
    // The pen was given away, so its revenue is 0 and a percentage cannot be worked out by
    // division. The expected value is 0, while the loss of 10 still shows in the gross margin.
    QCOMPARE(report.back().margin_percent, 0.0);
    QCOMPARE(report.back().gross_margin, -10.0);
}

// Ranked by total: 1000, 500, 400. An id that belongs to a member wins over the name written
// beside it, so the first sale goes to Till One and not to "someone else". An id that no member
// has falls back to the name, with no rate and so no commission. The void receipt and the quote,
// 5000 each, would upset the order if they were counted.
void TestSalesAnalytics::leaderboard()
{
    const StaffMember till = member(QStringLiteral("Till One"), 5);
    save(sale("receipt", "paid", 1000, {{"salesperson_id", till.id}, {"salesperson_name", "someone else"}}));
    save(sale("receipt", "paid", 300));
    save(sale("receipt", "paid", 200, {{"salesperson_name", "   "}}));
    save(sale("invoice", "unpaid", 400, {{"salesperson_id", "gone-member"}, {"salesperson_name", "Temp"}}));
    save(sale("receipt", "void", 5000, {{"salesperson_id", till.id}}));
    save(sale("quote", "paid", 5000, {{"salesperson_id", till.id}}));

    const std::vector<StaffSalesRank> ranks = vault()->rankStaffSales(tenant());
    QCOMPARE(int(ranks.size()), 3);
    QCOMPARE(ranks[0].staff_name, QStringLiteral("Till One"));
    QCOMPARE(ranks[0].sales_count, 1);
    QCOMPARE(ranks[0].sales_total, 1000.0);
    QCOMPARE(ranks[0].average_sale, 1000.0);
    QCOMPARE(ranks[0].commission, 50.0);
    QCOMPARE(ranks[1].staff_name, QStringLiteral("Counter / Store Cashier"));
    // The sale without any seller and the one whose name is only blanks share this row, 300 + 200.
    // If a blank name were kept as a name, there would be four rows instead of three.
    QCOMPARE(ranks[1].sales_count, 2);
    QCOMPARE(ranks[1].sales_total, 500.0);
    QCOMPARE(ranks[1].commission, 0.0);
    QCOMPARE(ranks[2].staff_name, QStringLiteral("Temp"));
    QCOMPARE(ranks[2].commission, 0.0);
}

// The rules for paying commission differ from those of the leaderboard: an unpaid invoice earns
// nothing yet, while a draft receipt and a paid quote do count. The name is looked at only when
// the sale carries no id. It is matched in any case but not trimmed, so " Till One " is nobody
// here.
void TestSalesAnalytics::commissionByIdThenName_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("salespersonId"); // "me", "other", "unknown" or empty
    QTest::addColumn<QString>("salespersonName");
    QTest::addColumn<bool>("counts");

    QTest::addRow("my id") << "receipt"
                           << "paid"
                           << "me"
                           << "" << true;
    QTest::addRow("my id under another name") << "receipt"
                                              << "paid"
                                              << "me"
                                              << "Someone" << true;
    QTest::addRow("another member's id with my name") << "invoice"
                                                      << "paid"
                                                      << "other"
                                                      << "till one" << false;
    QTest::addRow("an unknown id with my name") << "receipt"
                                                << "paid"
                                                << "unknown"
                                                << "Till One" << false;
    QTest::addRow("no id, my name in any case") << "invoice"
                                                << "paid"
                                                << ""
                                                << "TILL ONE" << true;
    QTest::addRow("no id, my name with blanks") << "receipt"
                                                << "paid"
                                                << ""
                                                << " Till One " << false;
    QTest::addRow("unpaid invoice") << "invoice"
                                    << "unpaid"
                                    << "me"
                                    << "" << false;
    QTest::addRow("draft receipt") << "receipt"
                                   << "draft"
                                   << "me"
                                   << "" << true;
    QTest::addRow("void receipt") << "receipt"
                                  << "void"
                                  << "me"
                                  << "" << false;
    QTest::addRow("paid quote") << "quote"
                                << "paid"
                                << "me"
                                << "" << true;
}

void TestSalesAnalytics::commissionByIdThenName()
{
    QFETCH(QString, type);
    QFETCH(QString, status);
    QFETCH(QString, salespersonId);
    QFETCH(QString, salespersonName);
    QFETCH(bool, counts);
    const StaffMember me = member(QStringLiteral("Till One"), 5);
    const StaffMember other = member(QStringLiteral("Till Two"), 5);
    // The metadata always holds one mark that has nothing to do with the seller, so the seller has
    // to be picked out by key. A row whose word matches none of the comparisons below saves a sale
    // without an id.
    QJsonObject meta{{"points_earned", 1}};
    if (salespersonId == QLatin1String("me")) meta.insert("salesperson_id", me.id);
    if (salespersonId == QLatin1String("other")) meta.insert("salesperson_id", other.id);
    if (salespersonId == QLatin1String("unknown")) meta.insert("salesperson_id", "gone-member");
    if (!salespersonName.isEmpty()) meta.insert("salesperson_name", salespersonName);
    save(sale(type, status, 1000, meta));

    // Starting at -1 tells a result of zero from one that was never written: in the rows that do
    // not count, both values must have been set to 0 by the call.
    int count = -1;
    double total = -1;
    const double commission =
        vault()->computeStaffCommission(tenant(), me, QStringLiteral("2026-03"), &count, &total);
    QCOMPARE(count, counts ? 1 : 0);
    QCOMPARE(total, counts ? 1000.0 : 0.0);
    QCOMPARE(commission, counts ? 50.0 : 0.0);
    // The other member is never paid for my sale.
    int otherCount = -1;
    vault()->computeStaffCommission(tenant(), other, QString(), &otherCount);
    QCOMPARE(otherCount, salespersonId == QLatin1String("other") ? 1 : 0);
}

// At a rate of 0 the commission is 0 however much was sold, so the amount alone needs no sales. A
// caller that passes a pointer for the count must still get the true number, here 1, so a shortcut
// for the zero rate may be taken only when no such result is asked for.
void TestSalesAnalytics::commissionWithoutRateReadsNothing()
{
    const StaffMember me = member(QStringLiteral("Till One"), 0);
    save(sale("receipt", "paid", 1000, {{"salesperson_id", me.id}}));
    QCOMPARE(vault()->computeStaffCommission(tenant(), me, QString()), 0.0);
    int count = -1;
    QCOMPARE(vault()->computeStaffCommission(tenant(), me, QString(), &count), 0.0);
    QCOMPARE(count, 1);
}

// Each row starts from a receipt of 1000 and says what remains as sold: 1000 - 300 = 700 with a
// deposit, 1000 - 200 = 800 with a levy. When nothing remains, the document does not count as a
// sale either, so the count is 0 and not 1 with a total of 0.
void TestSalesAnalytics::commissionOnWhatWasSold_data()
{
    QTest::addColumn<QJsonObject>("marks");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("sold");
    QTest::addRow("a plain sale") << QJsonObject{} << 1 << 1000.0;
    QTest::addRow("a deposit taken with it") << QJsonObject{{"deposit_held", 300}} << 1 << 700.0;
    QTest::addRow("a receipt that is all deposit") << QJsonObject{{"deposit_held", 1000}} << 0 << 0.0;
    QTest::addRow("a levy collected with it") << QJsonObject{{"others_money", 200}} << 1 << 800.0;
    QTest::addRow("a wallet top-up") << QJsonObject{{"wallet_deposit", true}} << 0 << 0.0;
}

// A seller's commission and quota count what the sale sold, as every sales
// figure does: not money held for the customer or owed to another party.
void TestSalesAnalytics::commissionOnWhatWasSold()
{
    QFETCH(QJsonObject, marks);
    QFETCH(int, count);
    QFETCH(double, sold);
    const StaffMember me = member(QStringLiteral("Till One"), 10);
    // The seller is added to the marks under test, so a row with no marks still belongs to the
    // member.
    QJsonObject meta = marks;
    meta.insert("salesperson_id", me.id);
    save(sale("receipt", "paid", 1000, meta));
    int counted = -1;
    double total = -1;
    const double commission = vault()->computeStaffCommission(tenant(), me, QStringLiteral("2026-03"), &counted, &total);
    QCOMPARE(counted, count);
    QCOMPARE(total, sold);
    QCOMPARE(commission, sold * 0.1);
    // Commission and quota have to agree on what was sold. A change to how deposits or levies are
    // deducted in one of them must be made in the other, or this second check fails.
    const std::vector<StaffQuotaProgress> rows = vault()->computeStaffQuotaProgress(tenant(), QStringLiteral("2026-03"));
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows.front().achieved_sales, sold);
}

// Repairs earn commission too, though no sales document is saved here. Of the four cards two
// count: one is only "ready" and not "collected", and one was last updated in February. Blanks and
// case in the technician's name are ignored, which is looser than the rule for a seller's name on
// a sale.
void TestSalesAnalytics::jobCardValue()
{
    const StaffMember me = member(QStringLiteral("Till One"), 10);
    ServiceJobCard parts;
    parts.status = QStringLiteral("collected");
    parts.technician_name = QStringLiteral("  TILL ONE ");
    parts.updated_at = QStringLiteral("2026-03-05T10:00:00.000Z");
    // This part is worth 2 × 500 = 1000, less 10 % is 900, plus 16 % tax is 1044.
    DocumentLineItem part = line(QStringLiteral("p1"), 2, 500, 10);
    part.tax_rate = 16;
    parts.parts_used = {part};
    // Copied from the first card, so it still lists the same part. The expected total takes 700
    // for it and not 700 + 1044: a labour charge, where there is one, stands for the value of the
    // whole card.
    ServiceJobCard labour = parts;
    labour.labour_charge = 700;
    ServiceJobCard waiting = parts;
    waiting.status = QStringLiteral("ready");
    ServiceJobCard lastMonth = labour;
    lastMonth.updated_at = QStringLiteral("2026-02-27T10:00:00.000Z");
    saveJobCards({parts, labour, waiting, lastMonth});

    int count = 0;
    double total = 0;
    // The month is passed with blanks around it and must still match "2026-03". The result is 10 %
    // of 1044 + 700 = 1744, which is 174.4.
    const double commission =
        vault()->computeStaffCommission(tenant(), me, QStringLiteral(" 2026-03 "), &count, &total);
    QCOMPARE(count, 2);
    QVERIFY(qAbs(total - (1044.0 + 700.0)) < 1e-9);
    QVERIFY(qAbs(commission - 174.4) < 1e-9);
}

// The bonus is paid on the part above the quota alone: (130000 - 100000) × 2 % = 600. Reaching the
// quota exactly leaves nothing above it, so the bonus is 0, and falling short must not turn into a
// negative one.
void TestSalesAnalytics::quotaAcceleratorBonus_data()
{
    QTest::addColumn<double>("sales");
    QTest::addColumn<double>("bonus");
    QTest::addRow("above quota") << 130000.0 << 600.0;
    QTest::addRow("exactly at quota") << 100000.0 << 0.0;
    QTest::addRow("below quota") << 90000.0 << 0.0;
}

void TestSalesAnalytics::quotaAcceleratorBonus()
{
    QFETCH(double, sales);
    QFETCH(double, bonus);
    const StaffMember me = member(QStringLiteral("Till One"), 2);
    member(QStringLiteral("Idle"), 0);
    // Quotas are stored per tenant as one JSON object whose keys join month and member id with a
    // colon. "Idle" gets no entry, so that the row of a member without a quota can be checked as
    // well.
    QVERIFY(vault()->writeSecureValue(
        QStringLiteral("staff_sales_quotas_") + tenant(),
        json({{QStringLiteral("2026-03:") + me.id,
               QJsonObject{{"target_revenue", 100000}, {"accelerator_bonus_pct", 2}}}})));
    save(sale("receipt", "paid", sales, {{"salesperson_id", me.id}}));
    // Sold at 01:30 local on 1 April, still March in the stored UTC text.
    save(sale("receipt", "paid", 0, {{"salesperson_id", me.id}}, {},
              QStringLiteral("2026-03-31T22:30:00.000Z")));

    const std::vector<StaffQuotaProgress> rows =
        vault()->computeStaffQuotaProgress(tenant(), QStringLiteral("2026-03"));
    // A member with no quota and no sales still has a row. "Till One" comes first although "Idle"
    // would precede it by name.
    QCOMPARE(int(rows.size()), 2);
    const StaffQuotaProgress &p = rows.front();
    QCOMPARE(p.staff_name, QStringLiteral("Till One"));
    QCOMPARE(p.month, QStringLiteral("2026-03"));
    QCOMPARE(p.target_revenue, 100000.0);
    QCOMPARE(p.accelerator_bonus_pct, 2.0);
    QCOMPARE(p.achieved_sales, sales);
    // The ordinary commission covers the whole amount, 130000 × 2 % = 2600 in the first row, and
    // the accelerator bonus is reported beside it, not added in.
    QCOMPARE(p.commission, sales * 0.02);
    QCOMPARE(p.accelerator_bonus, bonus);
    QCOMPARE(p.currency, QStringLiteral("KES"));
    QCOMPARE(rows.back().staff_name, QStringLiteral("Idle"));
    QCOMPARE(rows.back().target_revenue, 0.0);
    QCOMPARE(rows.back().accelerator_bonus, 0.0);
}

// A product is listed once its last sale is 60 or more days back. From 18 January to 18 March is
// 13 + 28 + 18 = 59 days, so that one is left out, and a day earlier is the first to be listed. A
// product never sold, or found only on a void invoice or a quote, reports 999. A future sale
// counts as recent, and stock of 0.004 counts as none.
void TestSalesAnalytics::deadStock_data()
{
    QTest::addColumn<double>("stock");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<QString>("soldOn"); // created_at of its last sale; empty: never sold
    QTest::addColumn<QString>("soldAs"); // "receipt", "void invoice", "quote"
    QTest::addColumn<int>("days");       // -1: not listed

    // Today is 18 March 2026.
    QTest::addRow("never sold") << 10.0 << true << ""
                                << "receipt" << 999;
    QTest::addRow("sold 59 days ago") << 10.0 << true << "2026-01-18T12:00:00.000Z"
                                      << "receipt" << -1;
    QTest::addRow("sold 60 days ago") << 10.0 << true << "2026-01-17T12:00:00.000Z"
                                      << "receipt" << 60;
    QTest::addRow("sold long ago on an unpaid invoice") << 10.0 << true << "2025-06-01T12:00:00.000Z"
                                                        << "invoice" << 290;
    QTest::addRow("only on a void invoice") << 10.0 << true << "2026-03-10T12:00:00.000Z"
                                            << "void invoice" << 999;
    QTest::addRow("only on a quote") << 10.0 << true << "2026-03-10T12:00:00.000Z"
                                     << "quote" << 999;
    QTest::addRow("sale dated tomorrow") << 10.0 << true << "2026-03-19T12:00:00.000Z"
                                         << "receipt" << -1;
    QTest::addRow("a trace of stock") << 0.004 << true << ""
                                      << "receipt" << -1;
    QTest::addRow("untracked") << 10.0 << false << ""
                               << "receipt" << -1;
}

void TestSalesAnalytics::deadStock()
{
    QFETCH(double, stock);
    QFETCH(bool, tracked);
    QFETCH(QString, soldOn);
    QFETCH(QString, soldAs);
    QFETCH(int, days);
    const InventoryItem item = product(QStringLiteral("Widget"), 0, QString(), stock, 200, tracked);
    if (!soldOn.isEmpty()) {
        // "void invoice" and "invoice" both give the type invoice and differ in status only;
        // "receipt" and "quote" serve as the type themselves. An empty date skips the sale
        // altogether, so in those rows the kind has no effect on what is saved.
        const QString type = soldAs.endsWith(QLatin1String("invoice")) ? QStringLiteral("invoice") : soldAs;
        const QString status = soldAs == QLatin1String("void invoice") ? QStringLiteral("void")
                               : soldAs == QLatin1String("invoice")    ? QStringLiteral("unpaid")
                                                                       : QStringLiteral("paid");
        save(sale(type, status, 200, {}, {line(item.id, 1, 200)}, soldOn));
    }
    const std::vector<ProductSalesPerformance> rows = vault()->computeProductSalesPerformance(QString(), 60);
    if (days < 0) {
        QVERIFY(rows.empty());
        return;
    }
    QCOMPARE(int(rows.size()), 1);
    QCOMPARE(rows.front().item_id, item.id);
    QCOMPARE(rows.front().days_since_last_sale, days);
    // An issued invoice took its one widget off the shelf; a receipt saved
    // here as a plain document moves no stock.
    const double left = soldAs == QLatin1String("invoice") ? 9.0 : 10.0;
    QCOMPARE(rows.front().stock_qty, left);
    // The widget has no cost price, so each one is valued at 130, which is 65 % of its price of
    // 200. Nine left on the shelf tie up 1170, ten tie up 1300.
    QCOMPARE(rows.front().tied_up_value, left * 130.0);
}

// The most money tied up comes first: Dear with 10 × 90 = 900, then Cheap with 10 × 5 = 50.
// Sorting by idle time or by name would put Cheap first, as it was never sold. With a window of 0
// days, any product in stock is listed.
void TestSalesAnalytics::deadStockOrderAndUnit()
{
    InventoryItem cheap = product(QStringLiteral("Cheap"), 5, QString(), 10);
    InventoryItem dear = product(QStringLiteral("Dear"), 90, QString(), 10);
    // The product is saved a second time with its unit cleared, since product() leaves the unit at
    // its default. The report is expected to fill the gap with "pcs".
    cheap.unit = QString();
    QVERIFY(vault()->saveInventoryItem(cheap, false));
    // A newer sale of Dear and an older one: the newer decides.
    save(sale("receipt", "paid", 1, {}, {line(dear.id, 1, 1)}, QStringLiteral("2025-12-01T12:00:00.000Z")));
    save(sale("receipt", "paid", 1, {}, {line(dear.id, 1, 1)}, QStringLiteral("2025-10-01T12:00:00.000Z")));
    const std::vector<ProductSalesPerformance> rows = vault()->computeProductSalesPerformance(tenant(), 0);
    QCOMPARE(int(rows.size()), 2);
    QCOMPARE(rows[0].name, QStringLiteral("Dear"));
    QCOMPARE(rows[0].tied_up_value, 900.0);
    // From 1 December to 18 March is 31 + 31 + 28 + 17 = 107 days. The older sale is saved last,
    // so a reading that let the last saved sale win would give 168 instead.
    QCOMPARE(rows[0].days_since_last_sale, 107);
    QCOMPARE(rows[1].name, QStringLiteral("Cheap"));
    QCOMPARE(rows[1].unit, QStringLiteral("pcs"));
}

// The values are chosen so that a simpler sort would fail. By character code "A-02" comes before
// "a-01", which would put Nails ahead of Tape. "B-1" and "b-1" have to be the same bin, or sugar
// would come before Flour. A bin of blanks, if not trimmed, would sort ahead of "Z-9" instead of
// going last.
void TestSalesAnalytics::pickListOrder_data()
{
    QTest::addColumn<QList<QStringList>>("lines"); // {name, bin}
    QTest::addColumn<QStringList>("order");
    QTest::addRow("empty") << QList<QStringList>{} << QStringList{};
    QTest::addRow("bins ignoring case, unassigned last")
        << QList<QStringList>{{"Nails", "A-02"}, {"Glue", ""}, {"Tape", "a-01"}}
        << QStringList{"Tape", "Nails", "Glue"};
    QTest::addRow("same bin by name ignoring case")
        << QList<QStringList>{{"sugar", "B-1"}, {"Flour", "b-1"}} << QStringList{"Flour", "sugar"};
    QTest::addRow("a bin of blanks is unassigned")
        << QList<QStringList>{{"Alpha", "   "}, {"Zulu", "Z-9"}} << QStringList{"Zulu", "Alpha"};
}

void TestSalesAnalytics::pickListOrder()
{
    QFETCH(QList<QStringList>, lines);
    QFETCH(QStringList, order);
    std::vector<PickListLine> input;
    for (const QStringList &l : lines)
        input.push_back(pick(l.at(0), l.at(1)));
    QStringList sorted;
    // The sort is a static function that works on the list it is given, so nothing has to be saved
    // in the vault for this test.
    for (const PickListLine &l : VaultDatabase::sortPickListByBin(input))
        sorted << l.name;
    QCOMPARE(sorted, order);
}

// Margins, leaderboard and dead stock share one reading of the sales, kept
// while the tables it read are unchanged: asked in any order they give what
// each gives on a freshly opened vault, and a new sale, a changed cost or a
// changed commission rate shows at the next ask.
void TestSalesAnalytics::analysesShareOneReadingOfTheSales()
{
    // The sales are spread so that each rule shows at least once: a product without a cost price,
    // a free-text line, a void receipt, a quote, a seller whose id is unknown and a product that
    // is not tracked. Hammer and Amina are not const because they are changed and saved again
    // further down.
    const InventoryCategory tools = category(QStringLiteral("Tools"));
    const InventoryCategory hand = category(QStringLiteral("Hand"), tools.id);
    const InventoryCategory paint = category(QStringLiteral("Paint"));
    InventoryItem hammer = product(QStringLiteral("Hammer"), 50, hand.id, 12);
    const InventoryItem saw = product(QStringLiteral("Saw"), 0, hand.id, 3, 400);
    const InventoryItem gloss = product(QStringLiteral("Gloss"), 120, paint.id, 8, 300);
    const InventoryItem idle = product(QStringLiteral("Idle Brush"), 20, paint.id, 40, 60);
    const InventoryItem never = product(QStringLiteral("Never Sold"), 0, QString(), 5, 90);
    product(QStringLiteral("Untracked"), 10, QString(), 7, 30, false);
    StaffMember amina = member(QStringLiteral("Amina"), 5);
    const StaffMember brian = member(QStringLiteral("Brian"), 0);
    save(sale("receipt", "paid", 348, {{"salesperson_id", amina.id}},
              {line(hammer.id, 2, 100, 10), line(saw.id, 0.5, 400)}, QStringLiteral("2026-03-15T10:00:00.000Z")));
    save(sale("invoice", "unpaid", 900, {{"salesperson_id", brian.id}}, {line(gloss.id, 3, 300)},
              QStringLiteral("2026-03-01T10:00:00.000Z")));
    save(sale("receipt", "paid", 60, {{"salesperson_name", "Temp"}}, {line(idle.id, 1, 60)},
              QStringLiteral("2025-11-02T10:00:00.000Z")));
    save(sale("receipt", "paid", 75, {}, {line(QString(), 3, 25)}, QStringLiteral("2026-03-17T10:00:00.000Z")));
    save(sale("receipt", "void", 5000, {{"salesperson_id", amina.id}}, {line(gloss.id, 10, 500)},
              QStringLiteral("2026-03-16T10:00:00.000Z")));
    save(sale("quote", "sent", 800, {{"salesperson_id", brian.id}}, {line(never.id, 2, 400)},
              QStringLiteral("2026-03-16T10:00:00.000Z")));
    save(sale("receipt", "paid", 120, {{"salesperson_id", "gone"}, {"salesperson_name", "Former"}},
              {line(hammer.id, 1, 120)}, QStringLiteral("2026-01-05T10:00:00.000Z")));

    // The figures are kept as lines of text, so a whole report compares in one step, order
    // included, and a mismatch prints the line that differs.
    struct Figures {
        QStringList margins, ranks, idle;
    };
    // The flag decides whether dead stock is asked for first or last. Whichever analysis comes
    // first has to read the sales, and the others may reuse that reading, so running both orders
    // shows that the result does not depend on who did the reading.
    const auto read = [this](bool staleFirst) {
        Figures f;
        const auto stale = [&] {
            for (const ProductSalesPerformance &p : vault()->computeProductSalesPerformance(tenant(), 60))
                f.idle << QStringLiteral("%1|%2|%3|%4").arg(p.name).arg(p.days_since_last_sale).arg(p.stock_qty).arg(
                              p.tied_up_value);
        };
        if (staleFirst) stale();
        for (const CategoryMarginReport &m : vault()->computeGrossMarginByCategory(tenant()))
            f.margins << QStringLiteral("%1|%2|%3|%4|%5").arg(m.category).arg(m.quantity).arg(m.revenue).arg(m.cost).arg(
                             m.margin_percent);
        for (const StaffSalesRank &r : vault()->rankStaffSales(tenant()))
            f.ranks << QStringLiteral("%1|%2|%3|%4").arg(r.staff_name).arg(r.sales_count).arg(r.sales_total).arg(
                           r.commission);
        if (!staleFirst) stale();
        return f;
    };
    const Figures first = read(true);
    // Idle Brush was last sold on 2 November, 136 days ago, and ties up 40 × 20 = 800. Never Sold
    // has no cost price and counts 5 × 58.5 = 292.5, that is 65 % of its price of 90. The quote
    // that names it is no sale.
    QCOMPARE(first.idle, QStringList({"Idle Brush|136|40|800", "Never Sold|999|5|292.5"}));
    QCOMPARE(first.ranks, QStringList({"Brian|1|900|0", "Amina|1|348|17.4", "Former|1|120|0",
                                       "Counter / Store Cashier|1|75|0", "Temp|1|60|0"}));
    // Hand: 2 hammers at 100 less 10 % and half a saw at 400, cost 2 × 50
    // (the saw has no cost price: it costs nothing), plus a hammer at 120.
    QVERIFY2(first.margins.contains(QStringLiteral("Tools › Hand|3.5|500|150|70")) ||
                 first.margins.filter(QStringLiteral("|3.5|500|150|70")).size() == 1,
             qPrintable(first.margins.join(QLatin1Char('\n'))));
    QCOMPARE(read(false).margins, first.margins);

    // The same figures from a vault opened afresh, with nothing kept.
    m_fresh->recreate();
    QVERIFY2(m_fresh->open().isEmpty(), qPrintable(m_fresh->lastError));
    vault()->setFixedNow(kNow);
    const Figures reopened = read(false);
    QCOMPARE(reopened.margins, first.margins);
    QCOMPARE(reopened.ranks, first.ranks);
    QCOMPARE(reopened.idle, first.idle);

    // A sale of the idle brush today, a dearer hammer and a higher rate.
    save(sale("receipt", "paid", 60, {{"salesperson_id", amina.id}}, {line(idle.id, 1, 60)},
              QStringLiteral("2026-03-18T08:00:00.000Z")));
    // Idle Brush has now been sold today and leaves the list. Amina stands at 348 + 60 = 408 in
    // two sales, and 5 % of that is 20.4. Figures kept from the reading before this sale would
    // still show the old list and 17.4.
    const Figures afterSale = read(true);
    QCOMPARE(afterSale.idle, QStringList({"Never Sold|999|5|292.5"}));
    QCOMPARE(afterSale.ranks.first(), QStringLiteral("Brian|1|900|0"));
    QVERIFY(afterSale.ranks.contains(QStringLiteral("Amina|2|408|20.4")));
    // A dearer hammer now: what was sold keeps the cost it was sold at.
    hammer.cost_price = 70;
    QVERIFY(vault()->saveInventoryItem(hammer, false));
    // Three hammers at the new cost of 70 would make the cost 210 and the margin 58 %. The line
    // must stay at 150 and 70 %.
    QVERIFY(read(true).margins.filter(QStringLiteral("|3.5|500|150|70")).size() == 1);
    // Unlike the cost of goods, the rate is not fixed at the time of sale: the new 10 % applies to
    // the earlier sales too, so the commission on the same 408 goes from 20.4 to 40.8.
    amina.commission_rate = 10;
    QVERIFY(vault()->saveStaffMember(amina, false));
    QVERIFY(read(false).ranks.contains(QStringLiteral("Amina|2|408|40.8")));
}

// Enough sales that they are read in several batches, each opened on several
// threads: every figure still equals a plain sum over what was sold, and a
// sale whose sealed lines cannot be opened counts as a sale of nothing.
void TestSalesAnalytics::manySalesReadAtOnce()
{
    const InventoryCategory drinks = category(QStringLiteral("Drinks"));
    const InventoryCategory food = category(QStringLiteral("Food"));
    // Enough stock that the invoices among the sales, which take their goods
    // off the shelf, never sell a product out.
    const QList<InventoryItem> products{product(QStringLiteral("Cola"), 40, drinks.id, 3000),
                                        product(QStringLiteral("Juice"), 0, drinks.id, 3000, 150),
                                        product(QStringLiteral("Bread"), 55, food.id, 3000, 80),
                                        product(QStringLiteral("Rice"), 90, food.id, 3000, 160)};
    const QList<StaffMember> members{member(QStringLiteral("Amina"), 5), member(QStringLiteral("Brian"), 2.5)};
    // Product, quantity, discount and free text repeat every 4, 3, 5 and 7 sales. These numbers
    // share no factor, so all 420 combinations of them turn up well within the run.
    constexpr int kSales = 2600;
    struct Row {
        double quantity = 0, revenue = 0, cost = 0;
    };
    QMap<QString, Row> margins; // by category
    QMap<QString, std::pair<int, double>> staff;
    QMap<QString, double> commission;
    QMap<QString, QString> lastSold; // product id: newest date sold
    // The loop saves a sale and adds the same sale to plain sums, without using any of the vault's
    // arithmetic, so the two results are reached independently. A product with a cost of 0, like
    // Juice, adds nothing to the cost.
    for (int i = 0; i < kSales; ++i) {
        const InventoryItem &p = products[i % products.size()];
        const double qty = 1 + i % 3;
        const double discount = (i % 5) * 2.5;
        const bool freeText = i % 7 == 0;
        const double price = p.unit_price;
        const double net = qty * price * (1 - discount / 100);
        // Ninety days from 1 December end on 28 February, so all dates lie before today. The texts
        // share one format and width, which is why comparing them as strings further down finds
        // the newest.
        const QString when = QDateTime(QDate(2025, 12, 1).addDays(i % 90), QTime(8, 0), Qt::UTC)
                                 .toString(Qt::ISODateWithMs);
        QJsonObject meta;
        QString seller = QStringLiteral("Counter / Store Cashier");
        double rate = 0;
        // Two sales in three carry a seller's id; the third has no metadata and falls to the
        // counter, with no commission.
        if (i % 3 != 2) {
            const StaffMember &m = members[i % 2];
            meta.insert(QStringLiteral("salesperson_id"), m.id);
            seller = m.name;
            rate = m.commission_rate;
        }
        // Each fourth sale is an invoice, and by the same count its product is Rice. That makes
        // 650 invoices of at most 3 each, 1950 at the most, which stays below the stock of 3000.
        save(sale(i % 4 == 3 ? "invoice" : "receipt", i % 4 == 3 ? "unpaid" : "paid", net, meta,
                  {line(freeText ? QString() : p.id, qty, price, discount)}, when));
        // save() cannot end the test by itself when it fails, so the loop stops here instead of
        // running through the remaining sales.
        if (QTest::currentTestFailed()) return;
        const QString label = freeText ? QStringLiteral("Uncategorized / General")
                              : p.category_id == drinks.id ? QStringLiteral("Drinks")
                                                           : QStringLiteral("Food");
        Row &row = margins[label];
        row.quantity += qty;
        row.revenue += net;
        row.cost += qty * (freeText || p.cost_price <= 0 ? 0.0 : p.cost_price);
        staff[seller].first += 1;
        staff[seller].second += net;
        commission[seller] += net * rate / 100;
        if (!freeText && when > lastSold.value(p.id)) lastSold[p.id] = when;
    }
    // A sale whose lines were sealed under another document's context.
    FinancialDocument broken = sale("receipt", "paid", 10, {}, {line(products[0].id, 1, 10)},
                                    QStringLiteral("2026-03-17T08:00:00.000Z"));
    save(broken);
    {
        // The broken sale took the latest number, so the one before it belongs to the last sale of
        // the loop, which sold 2 Rice. If the copied lines were opened after all, Food would show
        // 2 more in quantity and Rice would count as sold on 17 March.
        SqliteProbe probe(vault()->databasePath());
        QVERIFY(probe.exec(QStringLiteral("UPDATE documents SET line_items_enc = (SELECT line_items_enc FROM "
                                          "documents WHERE doc_number = 'S-%1') WHERE id = '%2';")
                               .arg(g_number - 1)
                               .arg(broken.id)));
    }
    // The total of the broken sale still reaches the leaderboard, so 1 and 10 are added here. The
    // margins and the last dates sold are left alone, because they come from the lines.
    staff[QStringLiteral("Counter / Store Cashier")].first += 1;
    staff[QStringLiteral("Counter / Store Cashier")].second += 10;

    const std::vector<CategoryMarginReport> report = vault()->computeGrossMarginByCategory(tenant());
    QCOMPARE(int(report.size()), margins.size());
    for (const CategoryMarginReport &r : report) {
        // This check has to come before the lookup: the index operator of QMap adds an empty entry
        // for a missing key, which would turn an unexpected category into a comparison with zeros.
        QVERIFY2(margins.contains(r.category), qPrintable(r.category));
        const Row &row = margins[r.category];
        // Quantities are sums of whole numbers and are compared directly. Revenue and cost get a
        // small tolerance, since adding fractions in another order can change the last digits.
        QCOMPARE(r.quantity, row.quantity);
        QVERIFY(qAbs(r.revenue - row.revenue) < 1e-6);
        QVERIFY(qAbs(r.cost - row.cost) < 1e-6);
    }
    for (std::size_t i = 1; i < report.size(); ++i)
        QVERIFY(report[i - 1].gross_margin >= report[i].gross_margin);

    const std::vector<StaffSalesRank> ranks = vault()->rankStaffSales(tenant());
    QCOMPARE(int(ranks.size()), staff.size());
    for (const StaffSalesRank &r : ranks) {
        QVERIFY2(staff.contains(r.staff_name), qPrintable(r.staff_name));
        QCOMPARE(r.sales_count, staff[r.staff_name].first);
        QVERIFY(qAbs(r.sales_total - staff[r.staff_name].second) < 1e-6);
        QVERIFY(qAbs(r.commission - commission.value(r.staff_name)) < 1e-6);
    }

    // With no idle window every stocked product is listed, with the days
    // from its newest sale to today (18 March 2026).
    const std::vector<ProductSalesPerformance> idle = vault()->computeProductSalesPerformance(tenant(), 0);
    QCOMPARE(int(idle.size()), products.size());
    for (const ProductSalesPerformance &p : idle) {
        QVERIFY2(lastSold.contains(p.item_id), qPrintable(p.name));
        // The sales were made at 08:00 UTC, 11:00 in Nairobi, so the date cut from the stored text
        // is also the local date and the expected days are the same by either calendar.
        const QDate sold = QDate::fromString(lastSold[p.item_id].left(10), Qt::ISODate);
        QCOMPARE(p.days_since_last_sale, int(sold.daysTo(kNow.date())));
    }
}

// A reading of the studio's figures holds until a sale, a product, a
// category or a member changes, or the day turns; nothing else outdates it.
void TestSalesAnalytics::studioReadingCurrentUntilItsSourcesChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("current");
    QTest::addRow("nothing") << "nothing" << true;
    QTest::addRow("an exchange rate saved") << "rate" << true;
    QTest::addRow("a setting written") << "setting" << true;
    QTest::addRow("a sale") << "sale" << false;
    QTest::addRow("a product's cost") << "product" << false;
    QTest::addRow("a category renamed") << "category" << false;
    QTest::addRow("a member's commission") << "member" << false;
    QTest::addRow("the next day") << "day" << false;
    QTest::addRow("another idle window") << "window" << false;
}

void TestSalesAnalytics::studioReadingCurrentUntilItsSourcesChange()
{
    QFETCH(QString, change);
    QFETCH(bool, current);
    InventoryCategory tools = category(QStringLiteral("Tools"));
    InventoryItem hammer = product(QStringLiteral("Hammer"), 50, tools.id, 12);
    StaffMember amina = member(QStringLiteral("Amina"), 5);
    save(sale("receipt", "paid", 200, {{"salesperson_id", amina.id}}, {line(hammer.id, 2, 100)}));
    // The moment is the mark of what the figures were read from. It is taken after all the setup
    // is saved, since a later save of a product or a member would already outdate it.
    const SalesStudioMoment moment = vault()->salesStudioInputs(tenant(), 60).moment();
    // Checked before the change, so that a "no longer current" at the end can only come from the
    // change and not from a moment that never held.
    QVERIFY(vault()->salesStudioCurrent(tenant(), 60, moment));

    int idleDays = 60;
    if (change == QLatin1String("rate")) {
        FxRate rate;
        rate.base_currency = QStringLiteral("KES");
        rate.target_currency = QStringLiteral("USD");
        rate.rate = 0.0078;
        QVERIFY(vault()->saveFxRate(rate));
    } else if (change == QLatin1String("setting")) {
        QVERIFY(vault()->writeSecureValue(QStringLiteral("studio_test_note"), QStringLiteral("x")));
    } else if (change == QLatin1String("sale")) {
        save(sale("receipt", "paid", 100, {}, {line(hammer.id, 1, 100)}));
    } else if (change == QLatin1String("product")) {
        hammer.cost_price = 55;
        QVERIFY(vault()->saveInventoryItem(hammer, false));
    } else if (change == QLatin1String("category")) {
        tools.name = QStringLiteral("Hand Tools");
        QVERIFY(vault()->saveInventoryCategory(tools, false));
    } else if (change == QLatin1String("member")) {
        amina.commission_rate = 7;
        QVERIFY(vault()->saveStaffMember(amina, false));
    } else if (change == QLatin1String("day")) {
        // The clock moves on by 24 hours with no data touched. The days since the last sale are
        // counted to today, so the same sales give other figures on 19 March.
        vault()->setFixedNow(kNow.addDays(1));
    } else if (change == QLatin1String("window")) {
        // Nothing is saved in this case: the same moment is asked about for 30 days instead of 60.
        // Figures read for one window do not answer for another.
        idleDays = 30;
    }
    QCOMPARE(vault()->salesStudioCurrent(tenant(), idleDays, moment), current);
}

// Supplies a main() with a core application and no GUI, so the tests run without a display. The
// class with Q_OBJECT is defined in this source file and not in a header, which is why the
// generated moc code has to be included after it.
QTEST_GUILESS_MAIN(TestSalesAnalytics)
#include "tst_salesanalytics.moc"
