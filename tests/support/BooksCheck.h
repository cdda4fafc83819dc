// The books of a shop before and after one operation, and what a bookkeeper
// checks between them: the postings balance; the stock the shop started with
// (the opening-stock equity) did not move; cost of goods moved by exactly the
// cost of the goods that left; no product's selling price changed. An
// operation that moves stock without a record the books read shows as a
// stock difference, so this is the check that tells balanced from right.
// Beside them: the inventory account is the sum of the journal of stock
// moves (read from the file itself), and Stock Differences moves only where
// a count or a cost is typed in.
#pragma once

#include "SqliteProbe.h"

#include "data/VaultDatabase.h"
#include "records/Accounting.h"
#include "records/LedgerAccounts.h"
#include "records/Products.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <map>

namespace solvanta::test {

// A shop with goods on its shelves, each bought in at a cost: what the
// operations sell, draw, cut and bake from.
inline bool stockShop(VaultDatabase &vault, const QString &tenantId)
{
    // The chart first: the books read nothing without one.
    vault.ensureDefaultChartOfAccounts(tenantId);
    struct Shelf {
        const char *id, *name;
        double qty, cost, price;
    };
    static const Shelf shelves[] = {
        {"stock-bread", "Bread Loaf", 100, 45, 65},
        {"stock-rice", "Rice", 100, 100, 120},
        {"stock-flour", "Flour 2kg", 200, 150, 210},
        {"stock-phone", "Smartphone X", 3, 18000, 25000},
        {"stock-glass", "Glass 6mm", 500, 900, 1500},
    };
    for (const Shelf &s : shelves) {
        InventoryItem item;
        item.id = QString::fromLatin1(s.id);
        item.tenant_id = tenantId;
        item.name = QString::fromUtf8(s.name);
        item.stock_qty = s.qty;
        item.cost_price = s.cost;
        item.unit_price = s.price;
        item.track_inventory = true;
        if (!vault.saveInventoryItem(item, false)) return false;
    }
    return true;
}

struct BooksSnapshot {
    std::map<QString, double> balances; // by account code, on each account's normal side
    std::map<QString, bool> debitNormal; // by account code
    double debits = 0, credits = 0;     // the trial balance's two columns
    double cogs = 0;                    // every cost-of-goods account
    double openingStock = 0;
    double billsToCogs = 0; // what bills booked straight to cost of goods
    double purchasesJournalled = 0; // what journals charged to cost of goods with no goods moving (5000)
    double held = 0;        // goods off the shelf still the shop's: reserved (1210), out on hire (1220)
    double stockDifference = 0; // the stock on hand at cost nothing explains
    double movesValue = 0;      // the sum of the journal of stock moves
    QStringList unexplainedMoves; // moves written with no reason, as "kind item value"
    QHash<QString, InventoryItem> products;

    static BooksSnapshot take(VaultDatabase &vault, const QString &tenantId)
    {
        BooksSnapshot s;
        for (const LedgerAccount &a : vault.computeAccountBalances(tenantId)) {
            s.balances[a.code] += a.balance;
            const bool debitNormal = a.account_type == QLatin1String("Asset") ||
                                     a.account_type == QLatin1String("COGS") ||
                                     a.account_type == QLatin1String("Expense");
            s.debitNormal[a.code] = debitNormal;
            const double signedDebit = debitNormal ? a.balance : -a.balance;
            (signedDebit >= 0 ? s.debits : s.credits) += std::abs(signedDebit);
            if (a.account_type == QLatin1String("COGS")) s.cogs += a.balance;
        }
        s.openingStock = vault.openingStockValue(tenantId);
        s.stockDifference = vault.stockDifferenceValue(tenantId);
        {
            SqliteProbe probe(vault.databasePath());
            const QStringList sum =
                probe.column(QStringLiteral("SELECT TOTAL(value) FROM stock_moves WHERE tenant_id = ?;"), {tenantId});
            s.movesValue = sum.isEmpty() ? 0.0 : sum.first().toDouble();
            s.unexplainedMoves = probe.column(
                QStringLiteral("SELECT kind || ' ' || item_id || ' ' || printf('%.2f', value) FROM stock_moves "
                               "WHERE tenant_id = ? AND kind IN ('unexplained', 'removed');"),
                {tenantId});
        }
        s.held = s.balance(QStringLiteral("1210")) + s.balance(QStringLiteral("1220"));
        for (const ExpenseBill &bill : vault.listExpenseBills(tenantId, QString()))
            if (bill.status != QLatin1String("void") && bill.expense_account_code == QLatin1String("5000"))
                s.billsToCogs += bill.total_amount - bill.tax_amount;
        for (const JournalEntry &entry : vault.listJournalEntries(tenantId)) {
            bool stockMoved = false;
            double charged = 0;
            for (const JournalLine &line : entry.lines) {
                if (line.account_code == QLatin1String("1200")) stockMoved = true;
                if (line.account_code == QLatin1String("5000")) charged += line.debit - line.credit;
            }
            if (!stockMoved) s.purchasesJournalled += charged;
        }
        for (const InventoryItem &item : vault.listInventoryItems(tenantId, false))
            s.products.insert(item.id, item);
        return s;
    }

    double balance(const QString &code) const
    {
        const auto it = balances.find(code);
        return it == balances.end() ? 0.0 : it->second;
    }
};

// What moved between the two, one posting an account, as a bookkeeper
// writes it: "1000 Cr 500.00", "6450 Dr 500.00", in account order.
inline QStringList postingsBetween(const BooksSnapshot &before, const BooksSnapshot &after)
{
    QStringList postings;
    for (const auto &[code, balance] : after.balances) {
        const double moved = balance - before.balance(code);
        if (std::abs(moved) < 0.005) continue;
        const auto side = after.debitNormal.find(code);
        const bool debit = (side != after.debitNormal.end() && side->second) == (moved > 0);
        postings << QStringLiteral("%1 %2 %3").arg(code, debit ? QStringLiteral("Dr") : QStringLiteral("Cr"),
                                                     QString::number(std::abs(moved), 'f', 2));
    }
    return postings;
}

// The cost of what left the shelves between the two: every product that
// held stock before and holds less now, at the cost it was carried at.
inline double costOfGoodsThatLeft(const BooksSnapshot &before, const BooksSnapshot &after)
{
    double cost = 0;
    for (auto it = before.products.cbegin(); it != before.products.cend(); ++it) {
        const InventoryItem &was = *it;
        if (!was.track_inventory || !was.is_active || was.cost_price <= 0) continue;
        const double now = after.products.contains(was.id) ? after.products.value(was.id).stock_qty : 0.0;
        const double left = std::max(was.stock_qty, 0.0) - std::max(now, 0.0);
        if (left > 1e-9) cost += left * was.cost_price;
    }
    return cost;
}

// What an operation is allowed beside the rule, as its own desk books it.
struct BooksAllowance {
    // A purchase booked to cost of goods as it arrives (by a bill, or by a
    // journal that moves no stock), the goods taken in at no cost or never
    // stocked (over the cycle the books come right), or a subcontractor's
    // bill that is a cost of sales with no goods moving.
    bool purchaseExpensed = false;
    // The operator set the price (an evening markdown).
    bool priceAsked = false;
    // A count or a cost typed in: Stock Differences takes it.
    bool countTyped = false;
    // Goods left the shelf with no sale (sent away, written off, made into
    // another product): their cost goes where the path books it, not to
    // cost of goods.
    bool leftWithoutSale = false;
    // A batch whose goods are worth more (or less) than the materials it
    // names: Stock Differences takes the rest, where the owner sees it.
    bool madeBeyondMaterials = false;
};

// What is wrong with the books between the two, one line a fault; empty when
// the operation posted what a bookkeeper would.
inline QStringList booksFaults(const BooksSnapshot &before, const BooksSnapshot &after,
                               BooksAllowance allowed = {})
{
    QStringList faults;
    const auto money = [](double v) { return QString::number(v, 'f', 2); };
    if (std::abs(after.debits - after.credits) > 0.005)
        faults << QStringLiteral("debits %1 against credits %2").arg(money(after.debits), money(after.credits));
    if (std::abs(after.openingStock - before.openingStock) > 0.005)
        faults << QStringLiteral("opening-stock equity moved by %1").arg(money(after.openingStock - before.openingStock));
    if (std::abs(after.stockDifference - before.stockDifference) > 0.005)
        faults << QStringLiteral("a stock difference of %1 that no record or stock move explains")
                      .arg(money(after.stockDifference - before.stockDifference));
    const double differencesMoved = after.balance(QStringLiteral("1290")) - before.balance(QStringLiteral("1290"));
    if (!allowed.countTyped && !allowed.madeBeyondMaterials && std::abs(differencesMoved) > 0.005)
        faults << QStringLiteral("Stock Differences moved by %1").arg(money(differencesMoved));
    if (std::abs(after.balance(QStringLiteral("1200")) - after.movesValue) > 0.005)
        faults << QStringLiteral("inventory reads %1 where its stock moves sum to %2")
                      .arg(money(after.balance(QStringLiteral("1200"))), money(after.movesValue));
    if (after.unexplainedMoves.size() > before.unexplainedMoves.size())
        faults << QStringLiteral("stock moved with no reason: %1").arg(after.unexplainedMoves.join(QLatin1String(", ")));
    const double equityMoved = after.balance(QStringLiteral("3000")) - before.balance(QStringLiteral("3000"));
    if (std::abs(equityMoved) > 0.005)
        faults << QStringLiteral("owner's equity moved by %1").arg(money(equityMoved));
    const double cogsMoved = after.cogs - before.cogs;
    // Goods that left the shelf but are still the shop's (reserved for a
    // customer, out on hire) are not cost of goods.
    const double stillOurs = std::max(after.held - before.held, 0.0);
    const double left = costOfGoodsThatLeft(before, after) - stillOurs +
                        (allowed.purchaseExpensed ? after.billsToCogs - before.billsToCogs +
                                                        after.purchasesJournalled - before.purchasesJournalled
                                                  : 0.0);
    if (!allowed.leftWithoutSale && std::abs(cogsMoved - left) > 0.005)
        faults << QStringLiteral("cost of goods moved by %1 where the goods that left cost %2")
                      .arg(money(cogsMoved), money(left));
    for (auto it = before.products.cbegin(); it != before.products.cend(); ++it) {
        if (allowed.priceAsked || !after.products.contains(it.key())) continue;
        const double now = after.products.value(it.key()).unit_price;
        if (std::abs(now - it->unit_price) > 0.005)
            faults << QStringLiteral("%1's price changed from %2 to %3").arg(it->name, money(it->unit_price), money(now));
    }
    return faults;
}

// An agro-input advance a cooperative gave a member from the drawer, as its
// bookkeeper journals it: Dr 1160 / Cr 1000, the memo naming the member.
inline bool recordMemberAdvance(VaultDatabase &vault, const QString &tenantId, const QString &member, double amount,
                                QString *error = nullptr)
{
    vault.ensureDefaultChartOfAccounts(tenantId);
    if (!vault.ensureLedgerAccount(tenantId, QStringLiteral("1160"), QStringLiteral("Member Agro-Input Advances"),
                                   QStringLiteral("Asset"), QStringLiteral("OtherCurrentAsset"), QStringLiteral("KES"),
                                   error))
        return false;
    JournalEntry e;
    e.tenant_id = tenantId;
    e.entry_number = vault.nextLedgerReference(tenantId, QStringLiteral("JRN"));
    e.memo = QStringLiteral("Agro-input advance to %1 (fertiliser)").arg(member);
    JournalLine advance;
    advance.account_code = QStringLiteral("1160");
    advance.account_name = QStringLiteral("Member Agro-Input Advances");
    advance.debit = amount;
    JournalLine drawer;
    drawer.account_code = QStringLiteral("1000");
    drawer.account_name = QStringLiteral("Cash Drawer & Petty Cash");
    drawer.credit = amount;
    e.lines = {advance, drawer};
    return vault.postJournalEntry(e, false, error);
}

// Every account's balance, debits positive, credits negative.
inline std::map<QString, double> debitBalances(VaultDatabase &vault, const QString &tenantId)
{
    std::map<QString, double> out;
    for (const LedgerAccount &a : vault.computeAccountBalances(tenantId)) {
        const bool debitNormal = a.account_type == QLatin1String("Asset") ||
                                 a.account_type == QLatin1String("COGS") ||
                                 a.account_type == QLatin1String("Expense");
        out[a.code] += debitNormal ? a.balance : -a.balance;
    }
    return out;
}

// What moved between the two, as a bookkeeper writes it ("Dr 1020 3600.00;
// Cr 4000 ..."), by account code: every account that moved, none else.
inline QString movedBetween(const std::map<QString, double> &before, const std::map<QString, double> &after)
{
    std::map<QString, double> moved;
    for (const auto &[code, balance] : after) moved[code] += balance;
    for (const auto &[code, balance] : before) moved[code] -= balance;
    QStringList lines;
    for (const auto &[code, amount] : moved)
        if (std::abs(amount) > 0.005)
            lines << QStringLiteral("%1 %2 %3")
                         .arg(amount > 0 ? QStringLiteral("Dr") : QStringLiteral("Cr"), code,
                              QString::number(std::abs(amount), 'f', 2));
    return lines.join(QLatin1String("; "));
}

} // namespace solvanta::test
