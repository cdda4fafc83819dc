/*
 * Keeps prepaid customer credit in two stored collections per tenant, a map of balances and a
 * ledger of moves. Top-ups and drawdowns follow the same path: check the amount, resolve the
 * tenant and customer, open a write scope, read both collections inside it, then write the new
 * balance and a ledger entry and commit. A top-up also writes a paid receipt document, while a
 * drawdown only quotes the number of the sale it pays for. The balance queries read the map alone.
 */
#include "data/accounts/CustomerWallets.h"

#include "data/store/MoneyInput.h"
#include "data/store/SequenceNumbers.h"
#include "data/tables/DataTables.h"
#include "records/SalesModules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace solvanta {

CustomerWallets::CustomerWallets(const DataContext &ctx, CustomerPort &customerPort,
                                 DocumentPort &documentPort)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_customerPort(customerPort),
      m_documentPort(documentPort)
{
}

namespace {

constexpr char kWalletsLabel[] = "customer wallets";
constexpr char kLedgerLabel[] = "wallet ledger";
// Amounts up to and including this are refused by both moves: 0.005 is turned away, 0.01 is
// accepted.
constexpr double kSmallest = 0.005;
constexpr double kForgiven = 0.01;

} // namespace

// A missing key yields a value that is not a double and so reads as 0. Both moves start from this
// figure as well, so a stored -20 topped up by 50 becomes 50, not 30.
double CustomerWallets::balanceIn(const QJsonObject &map, const QString &customerId)
{
    const QJsonValue value = map.value(customerId);
    return value.isDouble() ? std::max(0.0, value.toDouble()) : 0.0;
}

// The number is derived from the ledger passed in, so the caller must pass the list read in its
// own write scope and call this before adding the new entry.
QString CustomerWallets::nextWalletReference(const std::vector<CustomerWalletLedgerEntry> &ledger)
{
    QStringList used;
    used.reserve(qsizetype(ledger.size()));
    for (const CustomerWalletLedgerEntry &e : ledger)
        used.append(e.ref_number);
    // The one numbering rule of every register.
    return QStringLiteral("WAL-") + padSequence(CollectionStore::nextSequence(used, QStringLiteral("WAL-")));
}

double CustomerWallets::customerWalletBalance(const QString &tenantId, const QString &customerId)
{
    // The id is trimmed here just as the two moves trim it before writing, so all three use the
    // same key in the map.
    const QString id = customerId.trimmed();
    if (id.isEmpty()) return 0;
    return balanceIn(m_store.readCollectionMap(kCustomerWalletsPrefix, tenantId, kWalletsLabel).map, id);
}

QHash<QString, double> CustomerWallets::customerWalletBalances(const QString &tenantId)
{
    QHash<QString, double> balances;
    const QJsonObject map = m_store.readCollectionMap(kCustomerWalletsPrefix, tenantId, kWalletsLabel).map;
    balances.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        balances.insert(it.key(), balanceIn(map, it.key()));
    return balances;
}

bool CustomerWallets::topUpCustomerWallet(const QString &tenantId, const QString &customerId,
                                          const QString &paymentMethod, const QString &notes,
                                          FinancialDocument *receipt, double amount, QString *error)
{
    const QString id = customerId.trimmed();
    // The figure first, before anything is read: infinity, NaN or a slip of
    // the keyboard never reaches a balance or a receipt.
    if (MoneyInput().amount(amount, QStringLiteral("The top-up amount")).refused(error)) return false;
    if (id.isEmpty() || amount <= kSmallest) {
        if (error) *error = QStringLiteral("Select a saved customer and an amount to top up.");
        return false;
    }
    // The resolved tenant is used for the customer lookup, both collections and the receipt, which
    // keeps the whole move under one business.
    const QString tenant = m_store.resolveTenantId(tenantId);
    Customer customer;
    bool known = false;
    for (const Customer &c : m_customerPort.listCustomers(tenant)) {
        if (c.id == id) {
            customer = c;
            known = true;
            break;
        }
    }
    // A top-up needs a stored customer because the receipt takes its name and phone from that
    // record.
    if (!known) {
        if (error) *error = QStringLiteral("The customer was not found.");
        return false;
    }
    const QString currency = m_store.collectionCurrency();

    FinancialDocument doc;
    doc.id = VaultCore::newUuid();
    doc.tenant_id = tenant;
    doc.doc_type = QStringLiteral("receipt");
    doc.status = QStringLiteral("paid");
    doc.currency = currency;
    doc.customer_name = customer.name;
    doc.customer_phone = customer.phone;
    // A blank payment method or note gets a default. The ledger entry later copies both from the
    // document, so receipt and ledger show the same text.
    doc.payment_method =
        paymentMethod.trimmed().isEmpty() ? QStringLiteral("M-Pesa") : paymentMethod.trimmed();
    doc.notes =
        notes.trimmed().isEmpty() ? QStringLiteral("Customer Prepayment Wallet Deposit") : notes.trimmed();
    DocumentLineItem line;
    line.name = QStringLiteral("Customer Wallet / Project Prepayment Deposit");
    line.unit = QStringLiteral("deposit");
    // One unit at the full amount with no tax keeps the line, subtotal and grand total equal: a
    // deposit of 500 shows 500 in all three.
    line.qty = 1;
    line.unit_price = amount;
    line.tax_rate = 0;
    doc.line_items = {line};
    doc.subtotal = amount;
    doc.grand_total = amount;
    doc.created_at = m_core.nowIso();
    doc.metadata = QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("wallet_deposit"), true}}).toJson(QJsonDocument::Compact));

    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the wallet was not topped up."))) return false;
    // The lambda captures doc by reference, so the number assigned inside it is also the one in
    // the commit message and in the receipt handed back. A false result leaves the function before
    // the commit.
    const auto write = [&](QString *why) {
            // Balance, ledger and the receipt's number are read inside the
            // scope that writes them.
            const ScopedCollection wallets =
                m_store.readCollectionMap(scope, kCustomerWalletsPrefix, tenant, kWalletsLabel);
            const ScopedCollection ledger =
                m_store.readCollectionList(scope, kCustomerWalletLedgerPrefix, tenant, kLedgerLabel);
            // Both collections must be readable before anything is written. Each is written back
            // whole, so saving over one that could not be read would replace its contents with
            // little more than this move.
            for (const StoredCollection *c : {&wallets, &ledger}) {
                if (!c->readable) {
                    if (why) *why = CollectionStore::unreadableMessage(*c);
                    return false;
                }
            }
            // The amount is added to what the scope has just read: 120 stored plus 50 gives 170,
            // which goes into both the map and the entry's balance_after.
            const double balance = balanceIn(wallets.map, id) + amount;
            QJsonObject map = wallets.map;
            map.insert(id, balance);

            // The number must be set before the document is written and before the ledger entry
            // copies it, since that copy is what links the entry to its receipt.
            doc.doc_number = m_documentPort.nextDocumentNumber(tenant, doc.doc_type);
            if (!m_tables.documents.write(scope, doc, DocumentsTable::Write::Upsert, QStringLiteral("upsert"),
                                          why))
                return false;

            std::vector<CustomerWalletLedgerEntry> entries =
                CollectionStore::recordsOf<CustomerWalletLedgerEntry>(ledger);
            CustomerWalletLedgerEntry entry;
            entry.id = VaultCore::newUuid();
            entry.ref_number = nextWalletReference(entries);
            entry.customer_id = id;
            entry.customer_name = customer.name;
            entry.entry_type = QStringLiteral("topup");
            entry.amount = amount;
            entry.balance_after = balance;
            entry.payment_method = doc.payment_method;
            entry.doc_number = doc.doc_number;
            entry.notes = doc.notes;
            entry.currency = currency;
            entry.created_at = m_core.nowIso();
            // New entries go to the front because the ledger is kept newest first.
            entries.insert(entries.begin(), entry);
            // The ledger is written only if the map was, and a failure of either makes the whole
            // top-up fail.
            return m_store.writeCollectionMap(scope, wallets, map, why) &&
                   m_store.writeCollectionList(scope, ledger, CollectionStore::arrayOf(entries), why);
    };
    if (!write(error)) return false;
    scope.dataChanged();
    scope.committed(QStringLiteral("Saved ") + doc.doc_number);
    if (!scope.commit(error, QStringLiteral("The wallet top-up could not be saved; nothing was changed.")))
        return false;
    // The caller's document is filled only after the commit succeeded, so a failed top-up leaves
    // it untouched.
    if (receipt) *receipt = doc;
    return true;
}

// Pays for a sale from the wallet. It writes no document of its own: saleNumber is only quoted in
// the ledger entry and is not looked up here.
bool CustomerWallets::drawDownCustomerWallet(const QString &tenantId, const QString &customerId,
                                             const QString &saleNumber, QString *error, double amount)
{
    const QString id = customerId.trimmed();
    if (MoneyInput().amount(amount, QStringLiteral("The wallet amount")).refused(error)) return false;
    if (id.isEmpty() || amount <= kSmallest) {
        if (error) *error = QStringLiteral("Select a saved customer with an active wallet balance.");
        return false;
    }
    const QString tenant = m_store.resolveTenantId(tenantId);
    // Unlike a top-up, a customer missing from the list is not refused. The entry then carries
    // this general name, and the balance stored under the id decides whether the drawdown goes
    // through.
    QString customerName = QStringLiteral("Customer");
    for (const Customer &c : m_customerPort.listCustomers(tenant)) {
        if (c.id == id) {
            customerName = c.name;
            break;
        }
    }
    const QString currency = m_store.collectionCurrency();

    WriteScope scope(m_core);
    if (!scope.began(error, QStringLiteral("The vault is busy; the wallet was not drawn."))) return false;
    const auto write =
        [&](QString *why) {
            const ScopedCollection wallets =
                m_store.readCollectionMap(scope, kCustomerWalletsPrefix, tenant, kWalletsLabel);
            const ScopedCollection ledger =
                m_store.readCollectionList(scope, kCustomerWalletLedgerPrefix, tenant, kLedgerLabel);
            for (const StoredCollection *c : {&wallets, &ledger}) {
                if (!c->readable) {
                    if (why) *why = CollectionStore::unreadableMessage(*c);
                    return false;
                }
            }
            const double balance = balanceIn(wallets.map, id);
            // With 99.995 stored, a drawdown of 100 passes because the gap is within kForgiven;
            // with 99.50 stored it is refused and the message quotes both figures.
            if (amount > balance + kForgiven) {
                if (why)
                    *why = QStringLiteral("Insufficient wallet balance: available %1, required %2.")
                               .arg(balance, 0, 'f', 2)
                               .arg(amount, 0, 'f', 2);
                return false;
            }
            // The floor absorbs a forgiven shortfall: 99.995 less 100 would be -0.005 and is
            // stored as 0.
            const double after = std::max(0.0, balance - amount);
            QJsonObject map = wallets.map;
            map.insert(id, after);

            std::vector<CustomerWalletLedgerEntry> entries =
                CollectionStore::recordsOf<CustomerWalletLedgerEntry>(ledger);
            CustomerWalletLedgerEntry entry;
            entry.id = VaultCore::newUuid();
            entry.ref_number = nextWalletReference(entries);
            entry.customer_id = id;
            entry.customer_name = customerName;
            entry.entry_type = QStringLiteral("drawdown");
            entry.amount = amount;
            // The same figure goes into the map and the entry, so the customer's newest ledger
            // entry agrees with the stored balance.
            entry.balance_after = after;
            entry.payment_method = QStringLiteral("Wallet");
            entry.doc_number = saleNumber;
            entry.notes = QStringLiteral("POS Checkout Wallet Drawdown (") + saleNumber + QLatin1Char(')');
            entry.currency = currency;
            entry.created_at = m_core.nowIso();
            entries.insert(entries.begin(), entry);
            return m_store.writeCollectionMap(scope, wallets, map, why) &&
                   m_store.writeCollectionList(scope, ledger, CollectionStore::arrayOf(entries), why);
        };
    // A short balance or an unreadable collection ends here with its own message already in
    // *error, before any change is announced or committed.
    if (!write(error)) return false;
    scope.dataChanged();
    return scope.commit(error, QStringLiteral("The wallet drawdown could not be saved; nothing was changed."));
}

} // namespace solvanta
