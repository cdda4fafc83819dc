/*
 * Builds a ready-made shop for one fixed tenant inside a single write scope. The profiles,
 * session, built-in roles and chart of accounts are written on each call; the shop's records
 * follow only when the tenant has no inventory item yet. Their order matters: products take the
 * category ids, sales papers take the product ids, bills point at the suppliers, and the two
 * statements are summed from the balances the earlier records leave. A step that fails marks the
 * scope as failed and returns at once, so a later step can rely on what came before it.
 */
#include "data/analytics/DemoBusiness.h"
#include "vault/StockMoves.h"
#include "data/tables/DataTables.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

namespace solvanta {

// Keeps references and owns none of these objects, so they must outlive this one. The context
// itself is not kept, just the core and the tables it names.
DemoBusiness::DemoBusiness(const DataContext &ctx, AccessRoles &accessRoles, BusinessFigures &businessFigures,
                           Catalogue &catalogue, ChartOfAccounts &chartOfAccounts,
                           CustomerMessages &customerMessages, Customers &customers,
                           ExpenseBills &expenseBills, FxRates &fxRates,
                           InventoryCategories &inventoryCategories, StaffDirectory &staffDirectory,
                           Suppliers &suppliers)
    : m_core(ctx.core), m_tables(ctx.tables), m_accessRoles(accessRoles), m_businessFigures(businessFigures),
      m_catalogue(catalogue), m_chartOfAccounts(chartOfAccounts), m_customerMessages(customerMessages),
      m_customers(customers), m_expenseBills(expenseBills), m_fxRates(fxRates),
      m_inventoryCategories(inventoryCategories), m_staffDirectory(staffDirectory), m_suppliers(suppliers)
{
}

namespace {

// The demo documents carry their customer or supplier as plain text, with no id. Sharing these
// constants keeps that text equal to the name on the customer, supplier and staff records.
constexpr char kBranch[] = "Nairobi CBD Flagship";
constexpr char kBistro[] = "Kilimani Bistro Ltd";
constexpr char kTechHub[] = "Westlands Tech Hub";
constexpr char kRoaster[] = "Highland Roasters & Packaging Ltd";
constexpr char kUtility[] = "Kenya Power & Fiber Utilities";
// Placeholders: the domain reserved for demo accounts and numbers that reach
// nobody.
QString demoEmail(const QString &who)
{
    return who + QLatin1String(kDemoEmailSuffix);
}

// Pads the number to two digits, so 1 ends in 01 and 12 ends in 12. Pass 0 to 99: a third digit
// would make the number longer than the others.
QString demoPhone(int n)
{
    return QStringLiteral("+2547000000%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Holds pointers to string literals, which lets the table below be a compile-time constant.
struct DemoProduct {
    const char *sku, *barcode, *name;
    double stock, threshold, price, cost;
};

// The order is relied on: the sales papers pick rows by index, with 0 the coffee, 3 the scanner
// and 4 the printer. The first letter of the SKU picks the category. Three rows start under their
// threshold (7 of 15, 4 of 5, 6 of 10), so the shop opens with low stock to show.
constexpr DemoProduct kProducts[] = {
    {"BEV-001", "616110001001", "Kenyan AA Roasted Coffee 500g", 48, 12, 1250, 820},
    {"BEV-002", "616110001002", "Kericho Gold Pure Tea 100s", 85, 20, 480, 310},
    {"BEV-003", "616110001003", "Organic Highland Honey 1kg", 7, 15, 1650, 1100},
    {"ELC-101", "616110002001", "USB Laser Barcode Scanner", 14, 5, 4500, 2900},
    {"ELC-102", "616110002002", "80mm Thermal Receipt Printer", 4, 5, 14800, 9800},
    {"OFF-201", "616110003001", "Thermal Paper Rolls 80x80 (Box)", 6, 10, 3200, 2100},
    {"OFF-202", "616110003002", "Executive A4 Copy Paper Ream", 62, 15, 850, 600},
};

// One line of a product, at 16 % tax, with the document's totals from it.
void giveLine(FinancialDocument &doc, const InventoryItem &product, double qty, double unitPrice)
{
    DocumentLineItem line;
    line.item_id = product.id;
    line.name = product.name;
    line.qty = qty;
    line.unit_price = unitPrice;
    line.tax_rate = 16;
    // Replaces the lines the document had, so the totals set below cover this one line and nothing
    // else.
    doc.line_items = {line};
    const LineFigures f = line.figures();
    doc.subtotal = f.net;
    doc.tax_total = f.tax;
    doc.grand_total = f.total;
}

} // namespace

// Returns the stored setting, or the default PIN when the setting is not there. The seeding reads
// the same value, so the PIN shown and the PIN saved for the demo manager agree as long as the
// setting has not changed since.
QString DemoBusiness::demoManagerPin()
{
    return m_core.readSecureValue(QLatin1String(kDemoManagerPinKey), QLatin1String(kDefaultDemoManagerPin));
}

QString DemoBusiness::demoCashierPin()
{
    return m_core.readSecureValue(QLatin1String(kDemoCashierPinKey), QLatin1String(kDefaultDemoCashierPin));
}

// Works in two parts: the session part runs on each call and may change the role, while the
// records part is skipped once the tenant has stock. A change to the sample rows therefore does
// not reach a vault that was filled earlier.
bool DemoBusiness::seedDemoBusiness(const QString &role, QString *error)
{
    const QString tenant = QLatin1String(kDemoTenantId);
    const QString managerPin = demoManagerPin();
    const QString cashierPin = demoCashierPin();

    // Stays open until the commit on the last line. The saves made through the other classes and
    // the direct table writes below all fall within it.
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the demo business was not created.")))
        return false;
    // Marks the scope as failed, fills the message and returns false, so a step can end with a
    // plain return of this call. The reason is put in brackets when there is one; saves that
    // report no reason pass just the name of what failed.
    const auto failed = [&](const QString &what, const QString &why = QString()) {
        scope.fail();
        if (error)
            *error = QStringLiteral("The demo business could not be created: %1%2")
                         .arg(what, why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
        return false;
    };
    QString why;

    // The business, the demo user and the session.
    TenantProfile business;
    business.id = tenant;
    business.name = QStringLiteral("Demo Trading Company");
    business.business_type = QStringLiteral("retail");
    business.country_code = QStringLiteral("KE");
    business.base_currency = QStringLiteral("KES");
    business.timezone = QStringLiteral("Africa/Nairobi");
    business.is_demo = true;
    m_core.saveTenantProfile(business);

    UserProfile user;
    // Gives one id per role, such as demo-cashier, so signing in again with the same role rewrites
    // the same user.
    user.id = QStringLiteral("demo-") + role;
    user.tenant_id = tenant;
    user.name = role == QLatin1String("cashier")   ? QStringLiteral("Demo Cashier (Cashier)")
                : role == QLatin1String("manager") ? QStringLiteral("Demo Manager (Manager)")
                                                   : QStringLiteral("Demo Owner (Owner)");
    user.email = demoEmail(role);
    // Stored as passed in, even when the role is not one of the known three; the fallback to the
    // owner above touches the display name alone.
    user.role = role;
    user.branch_name = QLatin1String(kBranch);
    user.permissions = {QStringLiteral("*")};
    m_core.saveUserProfile(user);

    const QString token = QLatin1String(kDemoSessionTokenPrefix) + role;
    m_core.setAuthToken(token);
    // Clears the role override and the active operator, so that choices left by an earlier session
    // do not carry over to the demo user.
    m_core.setActiveRoleOverride(QString());
    m_core.setActiveOperatorStaffId(QString());
    // The session setters report nothing; what they stored is read back in
    // this transaction.
    if (m_core.currentTenantId() != tenant || m_core.loadUserProfile().id != user.id ||
        m_core.authToken() != token || !m_core.activeRoleOverride().isEmpty() ||
        !m_core.activeOperatorStaffId().isEmpty())
        return failed(QStringLiteral("the demo session"));

    // Both calls run for a filled vault too, and their results are not looked at here. The two
    // lists read next show whether they worked: an empty one stops the seeding. The roles are also
    // needed further down to link the staff.
    m_accessRoles.ensureBuiltInRoles(tenant);
    m_chartOfAccounts.ensureDefaultChartOfAccounts(tenant);
    const std::vector<StaffRole> roles = m_accessRoles.listRoles(tenant);
    if (roles.empty() || m_chartOfAccounts.listLedgerAccounts(tenant, true).empty())
        return failed(QStringLiteral("the roles and the chart of accounts"));

    // The business's records are made once per vault.
    bool seeded = false;
    {
        // One inventory row of the tenant is enough to count as filled, whatever the product. The
        // inner braces end the query before the writes that follow.
        ReadQuery q(m_tables.reads, "SELECT 1 FROM inventory_items WHERE tenant_id = ? LIMIT 1;");
        q.bind(1, tenant);
        seeded = q.next();
    }
    if (!seeded) {
        // The time and the date are taken once, so the records are dated relative to the same
        // moment however long the saves take.
        const QDateTime now = m_core.clock().currentUtc();
        const QDate today = m_core.clock().today();
        // Turns an offset in days into a date: -5 is five days ago and 26 is twenty-six days
        // ahead.
        const auto day = [&today](int offset) {
            return today.addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
        };

        // Categories and products.
        struct DemoCategory {
            const char *name, *color;
        };
        // The position in this array is what the products refer to: 0 for beverages, 1 for
        // electronics, 2 for office supplies. Reordering the rows means changing the choice made
        // for the products as well.
        const DemoCategory categoryRows[] = {{"Beverages & Groceries", "#10B981"},
                                             {"Electronics & POS Hardware", "#4F46E5"},
                                             {"Office Supplies", "#F59E0B"}};
        QStringList categoryIds;
        for (const DemoCategory &c : categoryRows) {
            InventoryCategory category;
            category.id = VaultCore::newUuid();
            category.tenant_id = tenant;
            category.name = QLatin1String(c.name);
            category.color = QLatin1String(c.color);
            if (!m_inventoryCategories.saveInventoryCategory(category, false, &why))
                return failed(category.name, why);
            categoryIds << category.id;
        }
        std::vector<InventoryItem> products;
        for (const DemoProduct &p : kProducts) {
            InventoryItem item;
            item.id = VaultCore::newUuid();
            item.tenant_id = tenant;
            item.sku = QLatin1String(p.sku);
            item.barcode = QLatin1String(p.barcode);
            item.name = QLatin1String(p.name);
            item.stock_qty = p.stock;
            item.low_stock_threshold = p.threshold;
            item.unit_price = p.price;
            item.cost_price = p.cost;
            item.currency = QStringLiteral("KES");
            item.tax_rate = 16;
            // Chooses by the first letter of the SKU: B gives category 0, E gives 1, and any other
            // letter gives 2. BEV-003 lands in beverages and OFF-201 in office supplies.
            item.category_id = categoryIds.at(item.sku.startsWith(QLatin1Char('B'))   ? 0
                                              : item.sku.startsWith(QLatin1Char('E')) ? 1
                                                                                      : 2);
            if (!m_catalogue.saveInventoryItem(item, false, &why)) return failed(item.name, why);
            // Kept with its new id, because the document lines further down must name the saved
            // item for its stock to be moved.
            products.push_back(item);
        }

        // Customers.
        const struct {
            const char *name, *taxId, *lpo;
        } customerRows[] = {{kBistro, "P051234567X", "LPO-8841"}, {kTechHub, "P059876543M", "LPO-9012"}};
        // One counter serves customers, staff, the purchase order and the suppliers, so that new
        // contacts do not share a number. Adding a contact early in the sequence shifts the
        // numbers of those after it.
        int phone = 1;
        for (const auto &c : customerRows) {
            Customer customer;
            customer.id = VaultCore::newUuid();
            customer.tenant_id = tenant;
            customer.name = QLatin1String(c.name);
            customer.phone = demoPhone(phone++);
            // The counter has already moved on here, so the customer with number 1 gets accounts2.
            // The quote below repeats that same address and number by hand and must follow if the
            // numbering changes.
            customer.email = demoEmail(QStringLiteral("accounts%1").arg(phone));
            customer.tax_id = QLatin1String(c.taxId);
            customer.lpo_no = QLatin1String(c.lpo);
            if (!m_customers.saveCustomer(customer, false, &why)) return failed(customer.name, why);
        }

        // Job titles and staff.
        for (const char *title : {"Store Manager", "Senior Cashier"}) {
            StaffPosition position;
            position.id = VaultCore::newUuid();
            position.tenant_id = tenant;
            position.name = QLatin1String(title);
            if (!m_accessRoles.saveStaffPosition(position, false)) return failed(position.name);
        }
        // Finds the id by slug in the roles listed earlier, and returns an empty id when no role
        // has that slug.
        const auto roleIdOf = [&roles](const char *slug) {
            QString id;
            for (const StaffRole &r : roles)
                if (r.slug == QLatin1String(slug)) id = r.id;
            return id;
        };
        // Built at run time rather than as a constant, because each row carries one of the PINs
        // read at the start.
        const struct {
            const char *name, *employeeId, *roleName, *position, *department, *bloodGroup, *roleSlug,
                *contact;
            double salary;
            QString pin;
        } staffRows[] = {
            {"Demo Manager", "EMP-0001", "General Manager", "Head of Store Operations",
             "Operations & Logistics", "O+", "manager", "Grace Wanjiru", 85000, managerPin},
            {"Demo Cashier", "EMP-0002", "Cashier", "Senior POS & Customer Executive",
             "Sales & Point of Sale", "A+", "cashier", "Peter Otieno", 48000, cashierPin},
        };
        for (const auto &s : staffRows) {
            StaffMember member;
            member.id = VaultCore::newUuid();
            member.tenant_id = tenant;
            member.name = QLatin1String(s.name);
            member.employee_id = QLatin1String(s.employeeId);
            member.role_name = QLatin1String(s.roleName);
            member.position = QLatin1String(s.position);
            member.department = QLatin1String(s.department);
            member.blood_group = QLatin1String(s.bloodGroup);
            member.salary = s.salary;
            member.salary_currency = QStringLiteral("KES");
            member.status = QStringLiteral("active");
            member.branch_location = QLatin1String(kBranch);
            member.card_version = 1;
            member.phone = demoPhone(phone++);
            member.email = demoEmail(QString::fromLatin1(s.employeeId).toLower());
            // Takes a second number from the counter, so the manager has 3 with contact 4, and the
            // cashier 5 with contact 6.
            member.emergency_contact =
                QStringLiteral("%1 (%2)").arg(QLatin1String(s.contact), demoPhone(phone++));
            member.role_id = roleIdOf(s.roleSlug);
            member.login_password = s.pin; // hashed by the save, like any staff PIN
            if (!m_staffDirectory.saveStaffMember(member, false)) return failed(member.name);
        }

        // Exchange rates.
        for (const auto &[target, rate] :
             {std::pair{"USD", 0.00775}, std::pair{"EUR", 0.00715}, std::pair{"GBP", 0.0061},
              std::pair{"UGX", 28.6}, std::pair{"TZS", 20.4}}) {
            // A rate is the amount of the target currency for one shilling: 1000 KES come to 7.75
            // USD or 28600 UGX. The rates in the list must all be written as decimals, since the
            // list needs one pair type and a whole number would give another.
            FxRate fx;
            fx.base_currency = QStringLiteral("KES");
            fx.target_currency = QLatin1String(target);
            fx.rate = rate;
            if (!m_fxRates.saveFxRate(fx)) return failed(QStringLiteral("the exchange rates"));
        }

        // A week of receipts and the other papers.
        const auto newDocument = [&](const char *type, const QString &number, const char *status) {
            // Fills what the papers have in common. The party, the lines, the totals and the
            // creation time are left for the caller to set before saving.
            FinancialDocument doc;
            doc.id = VaultCore::newUuid();
            doc.local_uuid = doc.id;
            doc.tenant_id = tenant;
            doc.doc_type = QLatin1String(type);
            doc.doc_number = number;
            doc.status = QLatin1String(status);
            doc.currency = QStringLiteral("KES");
            return doc;
        };
        // Writes the document first and then moves stock for receipts and invoices alone; quotes,
        // orders, delivery notes and statements return early. On failure it has already marked the
        // scope and set the message, so callers just return false.
        const auto save = [&](const FinancialDocument &doc) {
            if (!m_tables.documents.write(scope, doc, DocumentsTable::Write::AsGiven, QString(), &why))
                return failed(doc.doc_number, why);
            // The shelves are stocked as they stand after the week: what the
            // week sold was part of the stock the shop opened with, and left
            // it as each sale's cost.
            if (doc.doc_type != QLatin1String("receipt") && doc.doc_type != QLatin1String("invoice")) return true;
            for (const DocumentLineItem &line : doc.line_items) {
                // Skips lines without a product or with no positive quantity. Written as a negated
                // test, it also skips a quantity that is not a number.
                if (line.item_id.isEmpty() || !(line.qty > 0)) continue;
                // Brings the sold quantity in and then takes it out, so the shelf ends where it
                // began: the first receipt adds 3 coffees to 48 and removes 3 again. Coming in
                // first keeps the sale from drawing on the seeded stock, and the second move is
                // not tried unless the first one succeeded.
                if (m_tables.inventory.moveStock(scope, tenant, line.item_id, QString(), line.qty,
                                                 InventoryTable::VariantRule::AsSold,
                                                 stockmoves::against(stockmoves::kind::kOpening,
                                                                     QLatin1String(stockmoves::kOpeningEquityAccountCode),
                                                                     doc.doc_number)) != InventoryTable::Move::Moved ||
                    m_tables.inventory.moveStock(scope, tenant, line.item_id, QString(), -line.qty,
                                                 InventoryTable::VariantRule::AsSold,
                                                 stockmoves::postedByRecord(stockmoves::kind::kSale, doc.doc_number)) !=
                        InventoryTable::Move::Moved)
                    return failed(doc.doc_number, QStringLiteral("its stock could not be moved"));
            }
            return true;
        };
        // One quantity for each receipt of the loop below, 38 bags in all; the array and the
        // loop's upper limit must change together.
        const double receiptQty[] = {3, 5, 4, 7, 6, 9, 4};
        for (int k = 1; k <= 7; ++k) {
            FinancialDocument r = newDocument("receipt", QStringLiteral("RCP-DEMO-00%1").arg(k), "paid");
            // Receipts 1, 3, 5 and 7 are walk-in sales paid by M-Pesa; 2, 4 and 6 go to the bistro
            // and are paid in cash.
            const bool odd = k % 2 == 1;
            r.customer_name = odd ? QStringLiteral("Walk-in Customer") : QLatin1String(kBistro);
            r.payment_method = odd ? QStringLiteral("M-Pesa") : QStringLiteral("Cash");
            giveLine(r, products[0], receiptQty[k - 1], products[0].unit_price);
            // Spreads the receipts one per day: the first is dated six days back and the seventh
            // today.
            r.created_at = now.addDays(-(7 - k)).toString(Qt::ISODate);
            r.is_synced = true;
            if (!save(r)) return false;
        }
        FinancialDocument invoice = newDocument("invoice", QStringLiteral("INV-DEMO-1001"), "sent");
        invoice.customer_name = QLatin1String(kTechHub);
        invoice.customer_email = demoEmail(QStringLiteral("procurement"));
        // Two printers out of the four in stock. As an invoice it passes through the stock moves
        // in the save above, although it is still unpaid.
        giveLine(invoice, products[4], 2, products[4].unit_price);
        invoice.created_at = now.toString(Qt::ISODateWithMs);
        if (!save(invoice)) return false;

        FinancialDocument order = newDocument("purchase_order", QStringLiteral("LPO-DEMO-0001"), "sent");
        order.customer_name = QLatin1String(kRoaster);
        order.customer_phone = demoPhone(phone++);
        order.customer_email = demoEmail(QStringLiteral("orders"));
        // Priced at cost, since this is a purchase by the shop. The supplier's name sits in the
        // customer fields, and the 25 bags do not reach the shelf because the save moves no stock
        // for this type.
        giveLine(order, products[0], 25, products[0].cost_price);
        order.created_at = now.addDays(-2).toString(Qt::ISODate);
        order.notes = QStringLiteral("Delivery within 5 working days · Payment Terms: Net 30");
        if (!save(order)) return false;

        FinancialDocument quote = newDocument("quote", QStringLiteral("QUO-DEMO-0001"), "sent");
        quote.customer_name = QLatin1String(kBistro);
        quote.customer_phone = demoPhone(1);
        quote.customer_email = demoEmail(QStringLiteral("accounts2"));
        giveLine(quote, products[3], 3, products[3].unit_price);
        quote.created_at = now.addDays(-1).toString(Qt::ISODate);
        quote.notes = QStringLiteral("Valid for 14 days from issue date");
        if (!save(quote)) return false;

        FinancialDocument delivery = newDocument("delivery_note", QStringLiteral("DLV-DEMO-0001"), "paid");
        delivery.customer_name = QLatin1String(kTechHub);
        delivery.customer_phone = demoPhone(2);
        // Copies the invoice's line and totals so the two papers agree. The stock was already
        // moved for the invoice, and a delivery note moves none, so the two printers are not
        // counted twice.
        delivery.line_items = invoice.line_items;
        delivery.subtotal = invoice.subtotal;
        delivery.tax_total = invoice.tax_total;
        delivery.grand_total = invoice.grand_total;
        delivery.created_at = now.toString(Qt::ISODateWithMs);
        delivery.notes = QStringLiteral("Dispatched via rider · Ref INV-DEMO-1001");
        if (!save(delivery)) return false;

        // A customer's message.
        CustomerFeedback message;
        message.tenant_id = tenant;
        message.customer_name = QLatin1String(kBistro);
        message.customer_phone = demoPhone(1);
        message.channel = QStringLiteral("sms");
        message.direction = QStringLiteral("inbound");
        message.sentiment = QStringLiteral("positive");
        message.rating = 5;
        message.message =
            QStringLiteral("Asante! Coffee beans arrived right on time this morning. Will order 5 more "
                           "bags on Friday.");
        message.created_at = now.toString(Qt::ISODateWithMs);
        if (!m_customerMessages.saveCustomerFeedback(message, &why))
            return failed(QStringLiteral("the customer message"), why);

        // Suppliers, expenses and a bill.
        const auto vendor = [&](const char *name, const QString &contact, const char *taxId,
                                const char *terms, const char *code) {
            Vendor v;
            v.id = VaultCore::newUuid();
            v.tenant_id = tenant;
            v.name = QLatin1String(name);
            v.contact_person = contact;
            v.phone = demoPhone(phone++);
            v.email = demoEmail(QStringLiteral("supplier%1").arg(phone));
            v.tax_id = QLatin1String(taxId);
            v.payment_terms = QLatin1String(terms);
            v.default_expense_code = QLatin1String(code);
            return v;
        };
        // Both suppliers stay as named variables because the bill rows hold their addresses. The
        // loop below saves copies, but the ids were given when the suppliers were made, so the
        // bills refer to the saved records.
        const Vendor roaster =
            vendor(kRoaster, QStringLiteral("Samuel Kiprono"), "P051889900K", "Net 30", "5000");
        const Vendor utility =
            vendor(kUtility, QStringLiteral("Corporate Desk"), "P050112233A", "Due on Receipt", "6100");
        for (const Vendor &v : {roaster, utility})
            if (!m_suppliers.saveVendor(v, false, &why)) return failed(v.name, why);

        // The last two numbers of a row are day offsets from today. Amounts are typed in, not
        // worked out, so they must be kept in step: 18000 at 16 % is 2880 of tax and 20880 in
        // total. That bill is dated four days back and due in 26, which makes its 30 days.
        const struct {
            const char *ref, *type;
            const Vendor *vendor;
            const char *vendorName, *code, *codeName, *paidFrom, *method, *status;
            double subtotal, tax, total, paid;
            int dated, due;
            const char *notes;
        } billRows[] = {
            {"EXP-DEMO-001", "expense", nullptr, "CBD Commercial Properties", "6000", "Rent & Lease", "1010",
             "Bank Transfer", "paid", 15000, 2400, 17400, 17400, -5, -5, "Monthly shop rent"},
            {"EXP-DEMO-002", "expense", &utility, kUtility, "6100", "Utilities & Internet", "1020", "M-Pesa",
             "paid", 4000, 640, 4640, 4640, -2, -2, "Electricity & fiber internet"},
            {"BILL-DEMO-101", "bill", &roaster, kRoaster, "5000", "Cost of Goods Sold (Purchases)", "1010",
             "Bank Transfer", "unpaid", 18000, 2880, 20880, 0, -4, 26,
             "Coffee & honey restock batch (Net 30)"},
        };
        for (const auto &b : billRows) {
            ExpenseBill bill;
            bill.id = VaultCore::newUuid();
            bill.tenant_id = tenant;
            bill.ref_number = QLatin1String(b.ref);
            bill.record_type = QLatin1String(b.type);
            // The rent has no supplier record, so its row has a null pointer and the expense
            // carries the landlord's name with an empty id.
            bill.vendor_id = b.vendor ? b.vendor->id : QString();
            bill.vendor_name = QLatin1String(b.vendorName);
            bill.expense_account_code = QLatin1String(b.code);
            bill.expense_account_name = QLatin1String(b.codeName);
            bill.paid_from_account_code = QLatin1String(b.paidFrom);
            bill.payment_method = QLatin1String(b.method);
            bill.status = QLatin1String(b.status);
            bill.currency = QStringLiteral("KES");
            bill.subtotal = b.subtotal;
            bill.tax_amount = b.tax;
            bill.total_amount = b.total;
            bill.amount_paid = b.paid;
            bill.expense_date = day(b.dated);
            bill.due_date = day(b.due);
            bill.notes = QLatin1String(b.notes);
            if (!m_expenseBills.saveExpenseBill(bill, false, &why)) return failed(bill.ref_number, why);
        }

        // Two statement snapshots of the books as they now stand.
        double debits = 0;
        double assets = 0;
        // Read after the sales, bills and expenses are saved, so the balances include them. Moving
        // this up would leave the statements short.
        for (const LedgerAccount &a : m_businessFigures.computeAccountBalances(tenant)) {
            // Assets, cost of goods and expenses normally stand in debit; all other account types
            // are treated as standing in credit.
            const bool debitNormal = a.account_type == QLatin1String("Asset") ||
                                     a.account_type == QLatin1String("COGS") ||
                                     a.account_type == QLatin1String("Expense");
            // Sums the debit column of a trial balance. Cash of 500 and rent of 200 add 700, and a
            // liability standing at -50 adds 50 more, giving 750. A negative asset is left out
            // here, yet it lowers the asset total below.
            if (debitNormal && a.balance > 0) debits += a.balance;
            if (!debitNormal && a.balance < 0) debits -= a.balance;
            if (a.account_type == QLatin1String("Asset")) assets += a.balance;
        }
        // Holds the two sums by value, so both amounts are settled before either statement is
        // saved. Later changes in the books do not alter them.
        const struct {
            const char *number, *title, *notes, *kind;
            double amount;
        } statements[] = {
            {"TB-DEMO-0001", "Trial Balance (Balanced · Debits = Credits)",
             "Official General Ledger Trial Balance Snapshot", "trial_balance", debits},
            {"SD-DEMO-0001", "Balance Sheet (Statement of Financial Position)",
             "Assets = Liabilities + Equity (Balanced)", "balance_sheet", assets},
        };
        for (const auto &st : statements) {
            FinancialDocument doc = newDocument("financial_statement", QLatin1String(st.number), "paid");
            // The statement has no customer, so its title takes that field. The titles are read as
            // UTF-8 because one of them contains a middle dot.
            doc.customer_name = QString::fromUtf8(st.title);
            doc.notes = QLatin1String(st.notes);
            doc.metadata = QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("statement_kind"), QLatin1String(st.kind)}})
                    .toJson(QJsonDocument::Compact));
            doc.subtotal = st.amount;
            doc.grand_total = st.amount;
            doc.created_at = now.toString(Qt::ISODateWithMs);
            if (!save(doc)) return false;
        }
    }

    // Both changes are reported even when the shop was already there, because the session and
    // profiles were written again and the role may be a different one.
    scope.dataChanged();
    scope.permissionsChanged();
    return scope.commit(error, QStringLiteral("The demo business could not be saved."));
}

} // namespace solvanta
