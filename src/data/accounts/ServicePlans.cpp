/*
 * Carries a layaway plan from reserving the goods to handing them over or calling it off, and
 * lists the balances customers still owe. Creating a plan takes the goods out of stock and moves
 * their cost from the inventory account to a reserved one; payments are then written as receipts
 * for money held. The payment that clears the plan triggers handOver, which moves the cost back
 * and writes the sale. A cancel returns stock and cost and passes the payments to HeldMoney. The
 * private steps write in the caller's scope, so a plan, its documents and its journals are
 * committed together, while the reserved account is made before that scope opens.
 */
#include "data/accounts/ServicePlans.h"

#include "data/desks/DeskStoredLists.h"
#include "data/store/OperationErrors.h"
#include "data/tables/DataTables.h"
#include "records/BookRules.h"
#include "vault/StockMoves.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QHash>
#include <QLocale>
#include <QMutexLocker>

#include <algorithm>

namespace solvanta {

ServicePlans::ServicePlans(const DataContext &ctx, DocumentParties &parties, ModuleStore &modules,
                           ChartOfAccounts &chart, HeldMoney &heldMoney)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_parties(parties), m_modules(modules),
      m_chart(chart), m_heldMoney(heldMoney)
{
}

namespace {

// A method of blanks counts as none. The text is stored on the payment and names the tender a
// refund goes back by at cancel, so it must not be left empty.
QString methodOr(const QString &method, const char *fallback)
{
    const QString m = method.trimmed();
    return m.isEmpty() ? QString::fromLatin1(fallback) : m;
}

// The account is looked up by this code, not by its name. With another code, cost already reserved
// under the old one would not be found by the entries that move it back.
constexpr char kReservedAccountCode[] = "1210";
constexpr char kReservedAccountName[] = "Goods Reserved for Customers";

// A payment on a plan held for the customer until the goods are handed over.
QString heldMeta(double amount)
{
    // Stored as JSON with one key, the amount held. It has to be in the receipt's metadata before
    // writePaymentReceipt is called, as that call writes the document.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QLatin1String(kDepositHeldKey), amount}}).toJson(QJsonDocument::Compact));
}

QString overpaymentRefusal(const QString &currency, double balance)
{
    return QStringLiteral("The amount is more than the balance of %1 %2; nothing was recorded.")
        .arg(currency, fixed(balance));
}

} // namespace

// The desks read this list as this loader does (data/desks/DeskStoredLists.h).
static_assert(storedListIs<LayawayPlan>(kLayawayPlansPrefix, storedListOf<LayawayPlan>.label));

std::vector<LayawayPlan> ServicePlans::loadLayawayPlans(const QString &tenantId)
{
    return CollectionStore::recordsOf<LayawayPlan>(
        m_store.readCollectionList(kLayawayPlansPrefix, tenantId, storedListOf<LayawayPlan>.label));
}

// `sign` is -1 to take goods and +1 to put them back, so a line of 3 moves -3 or +3. Lines without
// a product, and products that are missing or not tracked, are passed over; a variant that is
// missing or unknown refuses the whole call. Earlier lines have been moved by then, so on false
// the caller must leave its scope uncommitted.
bool ServicePlans::movePlanGoods(WriteScope &scope, const QString &tenantId,
                                 const QList<DocumentLineItem> &lines, double sign, QString *error)
{
    for (const DocumentLineItem &line : lines) {
        if (line.item_id.isEmpty()) continue;
        InventoryItem product;
        if (!m_tables.inventory.readById(tenantId, line.item_id, &product) || !product.track_inventory)
            continue;
        InventoryTable::StockLevel level;
        // Goods set aside for a customer: the plan's journal moves them to
        // what is reserved (and back).
        switch (m_tables.inventory.moveStock(
            scope, tenantId, line.item_id, line.variant_id.trimmed(), sign * line.qty,
            InventoryTable::VariantRule::Required,
            stockmoves::postedByRecord(sign < 0 ? stockmoves::kind::kReserved : stockmoves::kind::kReleased, QString()),
            &level)) {
        case InventoryTable::Move::Moved:
            break;
        // Treated like the check before the move: there is no stock to keep for such a product, so
        // the line is no error.
        case InventoryTable::Move::NotFound:
        case InventoryTable::Move::NotTracked:
            continue;
        case InventoryTable::Move::NeedsVariant:
            return fail(error, InventoryTable::variantStockRefusal(product));
        case InventoryTable::Move::UnknownVariant:
            return fail(error, InventoryTable::missingVariantRefusal(product, line.variant_id.trimmed()));
        case InventoryTable::Move::Failed:
            return fail(error, QStringLiteral("The stock of %1 could not be updated.").arg(product.name));
        }
        // The sync queue gets the figures moveStock gave back, since `product` was read before the
        // move and still has the old stock. A second line of the same product reads it anew at the
        // top of the loop.
        InventoryItem after = product;
        after.stock_qty = level.stock_qty;
        after.variants = level.variants;
        after.updated_at = level.updated_at;
        if (!m_tables.inventory.queueOutbox(scope, after, QStringLiteral("upsert"),
                                            InventoryTable::outboxPayload(after)))
            return fail(error, QStringLiteral("%1 could not be queued for sync.").arg(after.name));
    }
    return true;
}

void ServicePlans::ensureReservedAccount(const QString &tenantId)
{
    // A business without a chart keeps no books to reserve in; one with a
    // chart gets the account the first time it is needed (before the scope
    // of the plan's own write).
    if (m_tables.ledgerAccounts.countForTenant(tenantId) == 0) return;
    // This call takes no scope and comes before the plan's own, so the account remains even when
    // the plan is then refused.
    m_chart.ensureLedgerAccount(tenantId, QString::fromLatin1(kReservedAccountCode),
                                QString::fromLatin1(kReservedAccountName), QStringLiteral("Asset"),
                                QStringLiteral("Current Asset"), m_store.collectionCurrency());
}

bool ServicePlans::hasReservedAccount(const QString &tenantId)
{
    for (const LedgerAccount &a : m_tables.ledgerAccounts.list(tenantId, false))
        if (a.code == QLatin1String(kReservedAccountCode)) return true;
    return false;
}

// Checks everything first, then fixes the costs, then takes the goods and books their cost.
// Quantities are added up by product and variant because lines could pass one by one and still ask
// for too much: two lines of 3 with 5 on hand want 6 and are refused. `plan` is changed in place,
// so the caller must store it afterwards.
bool ServicePlans::reserveGoods(WriteScope &scope, const QString &tenantId, LayawayPlan &plan, QString *error)
{
    // A plan reserves goods that are on the shelf, never more: what it takes
    // is what a cancel puts back. Read in the scope that takes them.
    QHash<QString, double> wanted; // by product and variant
    // The key joins product id and variant id with a control character, and the loop below splits
    // it there again. Lines with no variant leave the second part empty.
    for (const DocumentLineItem &line : std::as_const(plan.items))
        if (!line.item_id.isEmpty() && line.qty > 0)
            wanted[line.item_id + QLatin1Char('\x1f') + line.variant_id.trimmed()] += line.qty;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
        const QString itemId = it.key().section(QLatin1Char('\x1f'), 0, 0);
        const QString variantId = it.key().section(QLatin1Char('\x1f'), 1);
        InventoryItem product;
        if (!m_tables.inventory.readById(tenantId, itemId, &product) || !product.track_inventory) continue;
        double onHand = product.stock_qty;
        QString name = product.name;
        if (!variantId.isEmpty()) {
            const auto v = std::find_if(product.variants.cbegin(), product.variants.cend(),
                                        [&](const ProductVariant &pv) { return pv.id == variantId; });
            if (v == product.variants.cend()) continue; // refused below, naming the variant
            onHand = v->stock_qty;
            name = QStringLiteral("%1 (%2)").arg(product.name, v->name);
        } else if (!product.variants.isEmpty()) {
            continue; // refused below: the variant must be chosen
        }
        // Stock below zero counts as none. The tiny allowance is for sums of fractions: 0.1 + 0.2
        // comes out a hair above 0.3 and must still fit a stock of 0.3.
        if (it.value() > std::max(onHand, 0.0) + 1e-9)
            return fail(error, QStringLiteral("Only %1 of %2 on hand; nothing was reserved.")
                                   .arg(QLocale(QLocale::English).toString(std::max(onHand, 0.0), 'g', 12), name));
    }
    // The cost of the day is written into the plan's lines and summed up, so a later change of the
    // product's cost does not alter what is moved back. Two pieces at 150.00 and one at 80.50 give
    // a reserved_cost of 380.50.
    double cost = 0;
    for (DocumentLineItem &line : plan.items) {
        if (line.item_id.isEmpty()) continue;
        InventoryItem product;
        if (!m_tables.inventory.readById(tenantId, line.item_id, &product) || !product.track_inventory) continue;
        line.unit_cost = soldUnitCost(product, line.variant_id.trimmed());
        cost += line.unit_cost * std::max(line.qty, 0.0);
    }
    plan.reserved_cost = centsOf(cost);
    if (!movePlanGoods(scope, tenantId, plan.items, -1, error)) return false;
    return moveReservedCost(scope, tenantId, plan, false,
                            QStringLiteral("Lipa Pole Pole %1: goods reserved for %2").arg(plan.plan_number, plan.customer_name),
                            error);
}

// One balanced entry between two asset accounts, so the total of the assets stays the same. With a
// reserved_cost of 380.50, reserving debits 1210 and credits inventory by that amount; `toShelf`
// swaps the two sides. A cost of half a cent or less books nothing and still counts as success.
bool ServicePlans::moveReservedCost(WriteScope &scope, const QString &tenantId, const LayawayPlan &plan,
                                    bool toShelf, const QString &memo, QString *error)
{
    // Without the account (a business with no chart) there are no books to move.
    if (!(plan.reserved_cost > 0.005) || !hasReservedAccount(tenantId)) return true;
    JournalEntry entry;
    entry.tenant_id = tenantId;
    entry.entry_date = m_core.todayIso();
    entry.memo = memo;
    entry.created_at = m_core.nowIso();
    const double c = plan.reserved_cost;
    const QString shelf = QString::fromLatin1(kInventoryAccountCode);
    const QString reserved = QString::fromLatin1(kReservedAccountCode);
    entry.lines = {journalLine(toShelf ? shelf : reserved,
                               toShelf ? QStringLiteral("Merchandise Inventory Asset") : QString::fromLatin1(kReservedAccountName),
                               c, 0, memo),
                   journalLine(toShelf ? reserved : shelf,
                               toShelf ? QString::fromLatin1(kReservedAccountName) : QStringLiteral("Merchandise Inventory Asset"),
                               0, c, memo)};
    return m_modules.writeModuleJournal(scope, entry, error);
}

// Called once the plan is paid in full, by createLayawayPlan when the deposit covers everything
// and by payLayawayInstallment otherwise. The goods left stock when they were reserved, so
// quantities are not moved again here.
bool ServicePlans::handOver(WriteScope &scope, const QString &tenantId, const LayawayPlan &plan, QString *error)
{
    // Back from reserved to the shelf's value, to leave it as sold.
    if (!moveReservedCost(scope, tenantId, plan, true,
                          QStringLiteral("Lipa Pole Pole %1: goods handed over to %2").arg(plan.plan_number, plan.customer_name),
                          error))
        return false;
    FinancialDocument sale = m_modules.moduleDocument(tenantId, QStringLiteral("receipt"), QStringLiteral("paid"),
                                                      plan.currency);
    sale.customer_name = plan.customer_name;
    sale.customer_phone = plan.customer_phone;
    // No new money comes in with this receipt: the payments were written as held when they were
    // taken, and the sale is settled from them.
    sale.payment_method = QString::fromLatin1(kDepositTender);
    sale.notes = QStringLiteral("Lipa Pole Pole Goods Released — %1 (paid in %2 payments)")
                     .arg(plan.plan_number)
                     .arg(plan.payments.size());
    // These lines have the unit_cost that reserveGoods fixed, the same cost that was just moved
    // back to the shelf.
    sale.line_items = plan.items;
    double net = 0, tax = 0, total = 0;
    for (const DocumentLineItem &line : std::as_const(sale.line_items)) {
        const LineFigures f = line.figures();
        net += f.net;
        tax += f.tax;
        total += f.total;
    }
    // What was paid is the sale; a plan priced below its lines (a discount
    // at the till) takes the difference off as a discount, its tax with it.
    const double paid = centsOf(std::min(plan.amount_paid, plan.total_amount));
    // Lines of net 1,000 and tax 160 make 1,160. If the plan was priced at and paid with 1,044,
    // the share is 0.9: tax_total becomes 144, subtotal stays 1,000 and the discount is 116, which
    // is 100 of net and 16 of tax. Lines that add up to nothing give a share of 0 rather than a
    // division by zero.
    const double share = total > 0.005 ? paid / total : 0.0;
    sale.grand_total = paid;
    sale.tax_total = centsOf(tax * share);
    sale.subtotal = centsOf(net);
    sale.discount_amt = std::max(0.0, centsOf(total - paid));
    return m_modules.writeModuleDocument(scope, sale, error);
}

// The caller sets currency, customer, notes and metadata beforehand; the rest is filled in here.
// The receipt has a single line for the payment, without tax. For a plan held until handover, the
// goods and their tax appear on the sale that handOver writes.
bool ServicePlans::writePaymentReceipt(WriteScope &scope, FinancialDocument &doc, const QString &tenantId,
                                       double amount, const QString &method, const QString &lineName,
                                       QString *error)
{
    doc.id = VaultCore::newUuid();
    doc.local_uuid = doc.id;
    doc.tenant_id = tenantId;
    doc.doc_type = QStringLiteral("receipt");
    doc.doc_number = m_tables.documents.nextNumber(tenantId, doc.doc_type, m_core.today());
    doc.status = QStringLiteral("paid");
    doc.payment_method = method;
    doc.subtotal = amount;
    doc.grand_total = amount;
    doc.tax_total = 0;
    doc.discount_amt = 0;
    DocumentLineItem line;
    line.name = lineName;
    line.unit = QStringLiteral("pmt");
    line.qty = 1;
    line.unit_price = amount;
    line.discount_percent = 0;
    line.tax_rate = 0;
    doc.line_items = {line};
    doc.created_at = m_core.nowIso();
    doc.updated_at = doc.created_at;
    // The plan's client is one of the customers, found or added.
    if (!m_parties.linkCustomer(scope, doc, error)) return false;
    return m_tables.documents.write(scope, doc, DocumentsTable::Write::InsertOnly, QStringLiteral("upsert"),
                                    error);
}

// Works on the copy `p`, which replaces `plan` after the commit, so a refused plan leaves the
// caller's unchanged. The deposit is optional, and one that covers the price completes the plan at
// once.
bool ServicePlans::createLayawayPlan(const QString &tenantId, LayawayPlan &plan, const QString &depositMethod,
                                     const QString &depositReference, double depositAmount, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    if (tenant.isEmpty()) return fail(error, QStringLiteral("No business is open."));
    if (plan.items.isEmpty()) return fail(error, QStringLiteral("Add the goods the plan reserves."));
    if (plan.customer_name.trimmed().isEmpty())
        return fail(error, QStringLiteral("Enter the customer's name."));

    LayawayPlan p = plan;
    if (p.currency.isEmpty()) p.currency = m_store.collectionCurrency();
    // A price given by the caller stands, even below the sum of the lines; handOver later books
    // that gap as a discount. Without one, the plan costs what its lines add up to, tax included.
    if (p.total_amount <= 0.001) {
        double total = 0;
        for (const DocumentLineItem &l : std::as_const(p.items))
            total += l.figures().total;
        p.total_amount = total;
    }
    // Half a cent is the margin on both tests. Against a price of 500.00, a deposit of 500.004 is
    // accepted and cut to 500.00 below, while 500.01 is refused.
    const bool deposit = depositAmount > 0.005;
    if (deposit && depositAmount > p.total_amount + 0.005)
        return fail(error, overpaymentRefusal(p.currency, p.total_amount));
    ensureReservedAccount(tenant);

    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the plan was not created."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kLayawayPlansPrefix, tenant, "layaway plans");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    if (p.id.isEmpty()) p.id = VaultCore::newUuid();
    p.tenant_id = tenant;
    if (p.plan_number.isEmpty())
        p.plan_number = m_store.nextReference(loaded, "plan_number", QStringLiteral("LPP-"),
                                                       QStringLiteral("LPP-"));
    p.created_at = m_core.nowIso();
    p.updated_at = p.created_at;
    // Without a date the customer gets 60 days from today.
    if (p.due_date.isEmpty()) p.due_date = m_core.today().addDays(60).toString(QStringLiteral("yyyy-MM-dd"));
    // Set whatever the caller passed. Later steps go by this flag: whether receipts are marked as
    // held, whether a sale is written at the end, and whether a cancel moves the reserved cost
    // back.
    p.held_until_handover = true;
    // Needs the plan number set above, which the journal's memo quotes. Goods that are not on hand
    // end the plan here, before a deposit is recorded.
    if (!reserveGoods(scope, tenant, p, error)) return false;

    // Payments that came with the caller's plan are dropped. What counts as paid is the deposit
    // recorded here, so amount_paid, the list and the receipts agree.
    p.payments.clear();
    p.amount_paid = 0;
    if (deposit) {
        const double amount = std::min(depositAmount, p.total_amount);
        LayawayPayment pay;
        pay.id = VaultCore::newUuid();
        pay.amount = amount;
        pay.method = methodOr(depositMethod, "M-Pesa");
        pay.reference = depositReference.trimmed();
        pay.paid_at = p.created_at;
        p.payments.append(pay);
        // Has to precede the receipt's notes, which quote the balance left after this deposit.
        p.amount_paid = amount;
        FinancialDocument receipt;
        receipt.currency = p.currency;
        receipt.customer_name = p.customer_name;
        receipt.customer_phone = p.customer_phone;
        receipt.notes = QStringLiteral("Lipa Pole Pole Deposit — %1 (Balance: %2 %3)")
                            .arg(p.plan_number, p.currency, fixed(p.balanceDue()));
        receipt.metadata = heldMeta(amount);
        if (!writePaymentReceipt(scope, receipt, tenant, amount, pay.method,
                                 QStringLiteral("Lipa Pole Pole Installment Deposit (%1)").arg(p.plan_number),
                                 error))
            return false;
    }
    // Less than a cent short counts as paid: 999.995 on a price of 1,000 is "completed". The
    // handover then follows in the same scope, after the deposit's receipt, and if it fails the
    // plan is not created.
    p.status = p.amount_paid + 0.01 < p.total_amount ? QStringLiteral("active") : QStringLiteral("completed");
    if (p.status == QLatin1String("completed") && !handOver(scope, tenant, p, error)) return false;
    // The stored entries go back just as they were read, with the new plan in front; they are not
    // rebuilt from records as the other two methods do.
    QJsonArray items = loaded.items;
    items.prepend(writeRecord(p));
    if (!m_store.writeCollectionList(scope, loaded, items, error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Created Lipa Pole Pole ") + p.plan_number);
    if (!scope.commit(error, QStringLiteral("The plan could not be saved."))) return false;
    plan = p;
    return true;
}

// Only an active plan can be paid, and it is looked up inside the scope, so a plan completed or
// cancelled in the meantime is refused. `receipt` may be null and gets the payment's receipt, not
// the sale that handOver writes.
bool ServicePlans::payLayawayInstallment(const QString &tenantId, const QString &planId,
                                         const QString &method, const QString &reference,
                                         FinancialDocument *receipt, double amount, QString *error)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    // Worded as "not above" so that an amount that is not a number is refused too; a test for "at
    // most 0.005" would let it through.
    if (!(amount > 0.005)) return fail(error, QStringLiteral("Enter an amount above 0."));
    ensureReservedAccount(tenant);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the payment was not recorded."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kLayawayPlansPrefix, tenant, "layaway plans");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<LayawayPlan> plans = CollectionStore::recordsOf<LayawayPlan>(loaded);
    const auto it = std::find_if(plans.begin(), plans.end(), [&](const LayawayPlan &p) {
        return p.id == planId && p.status == QLatin1String("active");
    });
    if (it == plans.end()) return fail(error, QStringLiteral("No active plan was found."));
    LayawayPlan &p = *it;
    const double balance = p.balanceDue();
    if (balance <= 0.005) return fail(error, QStringLiteral("Nothing is left to pay on this plan."));
    if (amount > balance + 0.005) return fail(error, overpaymentRefusal(p.currency, balance));
    // With 400.00 left, an amount of 400.004 passes the check above and is recorded as 400.00, so
    // rounding cannot push amount_paid past the price.
    const double taken = std::min(amount, balance);

    LayawayPayment pay;
    pay.id = VaultCore::newUuid();
    pay.amount = taken;
    pay.method = methodOr(method, "M-Pesa");
    pay.reference = reference.trimmed();
    pay.paid_at = m_core.nowIso();
    p.payments.append(pay);
    p.amount_paid += taken;
    p.updated_at = pay.paid_at;

    FinancialDocument doc;
    doc.currency = p.currency;
    doc.customer_name = p.customer_name;
    doc.customer_phone = p.customer_phone;
    QString lineName;
    // Judged after the payment was added, with the same margin of a cent as at creation: 600 paid
    // before and 400 now clear a plan of 1,000.
    const bool cleared = p.total_amount <= p.amount_paid + 0.01;
    if (cleared) {
        doc.notes = QStringLiteral("Final Lipa Pole Pole Clearance & Goods Release — %1").arg(p.plan_number);
        lineName = QStringLiteral("Lipa Pole Pole Final Settlement (%1 — Goods Released)").arg(p.plan_number);
    } else {
        doc.notes = QStringLiteral("Lipa Pole Pole Installment — %1 (Remaining: %2 %3)")
                        .arg(p.plan_number, p.currency, fixed(p.balanceDue()));
        lineName = QStringLiteral("Lipa Pole Pole Installment (%1)").arg(p.plan_number);
    }
    // A plan without the flag gets plain receipts, which are sales when paid. That is why no
    // handOver follows for it below: the same money would be sold twice.
    if (p.held_until_handover) doc.metadata = heldMeta(taken);
    if (!writePaymentReceipt(scope, doc, tenant, taken, pay.method, lineName, error)) return false;
    if (cleared) {
        p.status = QStringLiteral("completed");
        // The number of the last payment's receipt. The sale has a number of its own.
        p.completed_doc_number = doc.doc_number;
        if (p.held_until_handover && !handOver(scope, tenant, p, error)) return false;
    }
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(plans), error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The payment could not be saved."))) return false;
    if (receipt) *receipt = doc;
    return true;
}

// The answer on the money is read first, so an unclear one stops the cancel before anything is
// prepared or changed. Stock, cost, refund or forfeit and the plan's new status then share one
// scope: if the money cannot be settled, the goods stay reserved and the plan stays active.
bool ServicePlans::cancelLayawayPlan(const QString &tenantId, const QString &planId, const QString &heldMoney,
                                     FinancialDocument *refund, QString *error)
{
    bool forfeit = false;
    if (!HeldMoney::readAnswer(heldMoney, &forfeit, error)) return false;
    const QString tenant = m_store.resolveTenantId(tenantId);
    ensureReservedAccount(tenant);
    m_heldMoney.prepare(tenant);
    m_parties.prepare(tenant);
    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the plan was not cancelled."))) return false;
    const ScopedCollection loaded =
        m_store.readCollectionList(scope, kLayawayPlansPrefix, tenant, "layaway plans");
    if (!loaded.readable) return fail(error, CollectionStore::unreadableMessage(loaded));
    std::vector<LayawayPlan> plans = CollectionStore::recordsOf<LayawayPlan>(loaded);
    const auto it = std::find_if(plans.begin(), plans.end(), [&](const LayawayPlan &p) {
        return p.id == planId && p.status == QLatin1String("active");
    });
    if (it == plans.end()) return fail(error, QStringLiteral("No active plan was found."));
    // Also keeps the goods from coming back twice, since a second cancel finds no active plan with
    // this id.
    it->status = QStringLiteral("cancelled");
    it->updated_at = m_core.nowIso();
    if (!movePlanGoods(scope, tenant, it->items, +1, error)) return false;
    // Back on the shelf at the cost they were reserved at.
    if (it->held_until_handover &&
        !moveReservedCost(scope, tenant, *it, true,
                          QStringLiteral("Lipa Pole Pole %1 cancelled: goods back on the shelf").arg(it->plan_number),
                          error))
        return false;
    // What was paid goes back by the tenders it came by, or is kept.
    HeldMoneyRelease held;
    held.reference = it->plan_number;
    held.what = QStringLiteral("Lipa Pole Pole");
    held.customerName = it->customer_name;
    held.customerPhone = it->customer_phone;
    held.currency = it->currency;
    // Tells HeldMoney whether the payments are still held or were booked as sales when they were
    // paid, which decides how they are given back.
    held.held = it->held_until_handover;
    // One entry a payment is enough, as release() adds up those of one tender. M-Pesa 300, cash
    // 200 and M-Pesa 100 are refunded as M-Pesa 400 and cash 200.
    for (const LayawayPayment &pay : std::as_const(it->payments))
        held.payments.push_back({pay.method, pay.amount});
    // Stays an empty document when no refund is written, as after a forfeit or when nothing was
    // paid, and `refund` then receives that empty document.
    FinancialDocument note;
    if (!m_heldMoney.release(scope, tenant, held, forfeit, &note, error)) return false;
    if (!m_store.writeCollectionList(scope, loaded, CollectionStore::arrayOf(plans), error)) return false;
    scope.dataChanged();
    if (!scope.commit(error, QStringLiteral("The plan could not be cancelled."))) return false;
    if (refund) *refund = note;
    return true;
}

// Gathers reminders from two sources, the open invoices and then the active plans, and writes the
// message text for each. It stores nothing and sends nothing, so it opens no scope.
std::vector<DebtReminder> ServicePlans::buildDebtReminders(const QString &tenantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    const QLocale english(QLocale::English);
    // English format whatever the machine's settings, with grouped thousands: 12500 becomes
    // "12,500.00".
    const auto money = [&](double v) { return english.toString(v, 'f', 2); };
    const QString business = m_core.loadTenantProfile().name;
    std::vector<DebtReminder> out;
    // The open invoices from their plain figures, named after the saved
    // customer they belong to (whose record is already open); only an invoice
    // of no saved customer has its own name and phone opened, so the list
    // stays quick with many invoices.
    QHash<QString, std::pair<QString, QString>> holders;
    {
        // The inner block ends the lock as soon as names and phones are copied, before the
        // invoices and plans are read.
        QMutexLocker lock(&m_core.mutex());
        for (const Customer &c : m_tables.customers.rows(tenant)) holders.insert(c.id, {c.name, c.phone});
    }
    for (const DocumentsTable::OpenInvoice &doc : m_tables.documents.openInvoices(tenant, holders)) {
        const double balance = doc.balance;
        DebtReminder r;
        r.kind = QStringLiteral("deni_invoice");
        r.reference = doc.docNumber;
        r.customer_name = doc.customerName.isEmpty() ? QStringLiteral("Valued Customer") : doc.customerName;
        r.customer_phone = doc.customerPhone;
        r.currency = doc.currency;
        r.balance = balance;
        // For an invoice this is the day it was created, cut from the time stamp; a plan's
        // reminder has the plan's own due date.
        r.due_date = doc.createdAt.left(10);
        r.message = QStringLiteral(
                        "Hello %1, kindly remember your open invoice %2 balance of %3 %4 with %5. Thank you!")
                        .arg(r.customer_name, r.reference, r.currency, money(balance), business);
        out.push_back(r);
    }
    for (const LayawayPlan &p : loadLayawayPlans(tenant)) {
        // Completed and cancelled plans are left out. A balance of a cent or less is passed over
        // below, in line with the margin by which a plan counts as paid.
        if (p.status != QLatin1String("active")) continue;
        const double balance = std::max(0.0, p.total_amount - p.amount_paid);
        if (!(balance > 0.01)) continue;
        DebtReminder r;
        r.kind = QStringLiteral("lipa_pole_pole");
        r.reference = p.plan_number;
        r.customer_name = p.customer_name;
        r.customer_phone = p.customer_phone;
        r.currency = p.currency;
        r.balance = balance;
        r.due_date = p.due_date;
        r.message =
            QStringLiteral("Hello %1, your Lipa Pole Pole plan %2 with %3 has a remaining balance of %4 %5 "
                           "(due %6). Thank you!")
                .arg(r.customer_name, r.reference, business, r.currency, money(balance),
                     p.due_date.isEmpty() ? QStringLiteral("soon") : p.due_date);
        out.push_back(r);
    }
    return out;
}

} // namespace solvanta
