#include "data/interchange/AccountingImport.h"

#include "data/analytics/BusinessFigures.h"
#include "data/interchange/AccountingImportJob.h"
#include "data/stock/CategoryNames.h"
#include "data/stock/ImportMemory.h"
#include "data/store/ImportBesideTheTill.h"
#include "data/ports/ShiftPort.h"
#include "data/sales/TillRegisters.h"
#include "data/store/CollectionStore.h"
#include "data/store/SequenceNumbers.h"
#include "data/tables/DataTables.h"
#include "vault/StockMoves.h"
#include "records/BookRules.h"
#include "records/LedgerAccounts.h"
#include "records/SalesSideModules.h"
#include "records/ValueBounds.h"
#include "vault/SqlHelpers.h"
#include "vault/TableAccess.h"
#include "vault/TillHold.h"
#include "vault/WriteConnection.h"
#include "vault/WriteScope.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace solvanta {

namespace {

// The keys an import meets again: account codes and the numbers of the
// business's documents, bills and journal entries, each read in one query.
class StoredKeys : public TableAccess {
public:
    using TableAccess::TableAccess;
    // `table` and `column` are code constants; the tenant is bound.
    QSet<QString> values(const char *table, const char *column, const QString &tenantId) const
    {
        QMutexLocker lock(&mutex());
        QSet<QString> out;
        if (!connection()) return out;
        SqlStatement q(connection(),
                       QStringLiteral("SELECT %1 FROM %2 WHERE tenant_id = ?1").arg(QLatin1String(column), QLatin1String(table)));
        q.bind(1, tenantId);
        while (q.next()) out.insert(q.text(0));
        return out;
    }
    // One row of a record table by id, as the connection sees it now (inside
    // the import's transaction: with the rows it wrote).
    template <class Table, class Record>
    bool byId(const Table &table, const QString &tenantId, const QString &id, Record *out) const
    {
        QMutexLocker lock(&mutex());
        if (!connection()) return false;
        SqlStatement q(connection(), Table::selectSql() + QStringLiteral("WHERE id = ?1 AND tenant_id = ?2;"));
        q.bind(1, id).bind(2, tenantId);
        if (!q.next()) return false;
        *out = table.readRow(q);
        return true;
    }
    // The keys a row of the file finds a product by, of every product stored
    // (inactive ones too), in the catalogue's order: of two with one code or
    // name the first is met.
    void productKeys(const QString &tenantId,
                     const std::function<void(QString id, QString sku, QString name)> &each) const
    {
        QMutexLocker lock(&mutex());
        if (!connection()) return;
        SqlStatement q(connection(),
                       "SELECT id, sku, name FROM inventory_items WHERE tenant_id = ?1 ORDER BY name ASC;");
        q.bind(1, tenantId);
        while (q.next()) each(q.text(0), q.text(1), q.text(2));
    }
};

// A record of the books a row of the file meets, by its key: its id, and
// whether it was stored before the import (else the file added it). An id
// in the form the vault makes them is held as its 16 bytes.
class Met {
public:
    Met() = default;
    Met(const QString &id, bool storedBefore) : stored(storedBefore)
    {
        if (id.size() == 36) m_uuid = QUuid::fromString(id);
        if (m_uuid.isNull() || m_uuid.toString(QUuid::WithoutBraces) != id) {
            m_uuid = QUuid();
            m_other = id;
        }
    }
    QString id() const { return m_uuid.isNull() ? m_other : m_uuid.toString(QUuid::WithoutBraces); }
    bool stored = false;

private:
    QUuid m_uuid;
    QString m_other;
};

// What the import holds beside the record it writes, per record of the file:
// the keys later rows meet it by (a name, a code, a number) with its id, as
// measured at a million. Nothing else grows with the file: each record is
// made from the reader's compact lists, written and let go.
constexpr qint64 kKeyBytesPerRecord = 250;
// SQLite's page cache of the writing connection, and the record in hand.
constexpr qint64 kWritingBytes = 64LL * 1024 * 1024 + 16LL * 1024 * 1024;

// Every record the import adds gets an id of its own, so a bundle committed
// twice (or two files read from one export) never overwrites an earlier row.

// Numbers the mapping made up ("QB-INV-1001") are issued again above the
// highest the business stored with the same stem, keeping their width.
class Renumbering {
public:
    explicit Renumbering(QSet<QString> &taken) : m_taken(taken) {}
    QString issue(const QString &madeUp)
    {
        int digits = 0;
        while (digits < madeUp.size() && madeUp.at(madeUp.size() - 1 - digits).isDigit()) ++digits;
        const QString stem = madeUp.left(madeUp.size() - digits);
        auto it = m_next.find(stem);
        if (it == m_next.end()) it = m_next.insert(stem, highestSequenceIn(QStringList(m_taken.cbegin(), m_taken.cend()), stem));
        const qint64 own = madeUp.right(digits).toLongLong();
        qint64 next = own > *it ? own : *it + 1;
        QString number;
        for (;; ++next) {
            number = stem + padSequence(next, digits);
            if (!m_taken.contains(number)) break;
        }
        *it = next;
        m_taken.insert(number);
        return number;
    }

private:
    QSet<QString> &m_taken;
    QHash<QString, qint64> m_next;
};

QString key(const QString &text) { return text.trimmed().toLower(); }

// The note of the invoice the mapping raises for a customer's open balance.
constexpr char kOpeningBalanceNote[] = "Opening balance imported from QuickBooks / Excel";

void takeText(QString &stored, const QString &imported)
{
    if (!imported.trimmed().isEmpty()) stored = imported.trimmed();
}

// One pass over a bundle: matching its rows against the books and, when
// writing, storing them in the scope it opens. A plan walks the same rows
// with the same matching and counts what the import would write.
class ImportWalk {
public:
    ImportWalk(VaultCore &core, DataTables &tables, CustomerPort &customers, VendorPort &vendors,
               ExpensePort &expenses, JournalPort &journals, CollectionStore &collections)
        : m_core(core), m_tables(tables), m_customers(customers), m_vendors(vendors), m_expenses(expenses),
          m_journals(journals), m_collections(collections)
    {
    }

    // The notices of the scope, when `held` is given, are put there instead
    // of sent: a worker's caller sends them on its own thread.
    bool run(const AccountingImportBundle &bundle, const AccountingImportOptions &options,
             AccountingImportSummary *summaryOut, QString *error, WriteScope::Notices *held = nullptr);
    // A write then counts every record it walks in `progress` and, between
    // two records, stops when asked to, rolling everything back.
    void follow(ImportUnderWay *progress) { m_progress = progress; }

private:
    VaultCore &m_core;
    DataTables &m_tables;
    CustomerPort &m_customers;
    VendorPort &m_vendors;
    ExpensePort &m_expenses;
    JournalPort &m_journals;
    CollectionStore &m_collections;
    ImportUnderWay *m_progress = nullptr;
};

bool ImportWalk::run(const AccountingImportBundle &bundle, const AccountingImportOptions &options,
                     AccountingImportSummary *summaryOut, QString *error, WriteScope::Notices *held)
{
    const QString tenant = m_core.currentTenantId();
    AccountingImportSummary summary;
    const QString now = m_core.nowIso();
    const StoredKeys stored(m_core);

    // A plan walks the same rows with the same matching and counts what the
    // import would write; every write below is the import's alone.
    const bool write = !options.planOnly;
    std::optional<WriteScope> writing;
    if (write) {
        writing.emplace(m_core);
        if (!writing->began(error, QStringLiteral("The vault is busy; nothing was imported."))) return false;
    }
    WriteScope *const scope = writing ? &*writing : nullptr;
    auto refuse = [&](const QString &what, const QString &reason) {
        if (error)
            *error = QStringLiteral("%1 could not be saved: %2. Nothing was imported.")
                         .arg(what, reason.isEmpty() ? QStringLiteral("the vault refused it") : reason);
        return false;
    };
    const QString unread = QStringLiteral("it could not be read back");
    // Between two records: how far the walk has come, and whether the
    // operator asked it to stop.
    ImportUnderWay *const progress = write ? m_progress : nullptr;
    auto goOn = [&] {
        if (!progress) return true;
        if (progress->stop.load()) return false;
        progress->done.fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    auto cancel = [&] {
        progress->cancelled = true;
        if (error) *error = QString::fromUtf8(kImportCancelled);
        return false;
    };

    // An opening balance past what one stored value holds (the balance the
    // books showed, a sum of many amounts) keeps the most one value holds as
    // the account's opening; the rest comes in as opening journal entries
    // against owner's equity, each within the bound, as the opening itself
    // would have been carried.
    auto openAccount = [&](LedgerAccount &account, double opening) {
        std::vector<JournalEntry> carried;
        if (std::abs(opening) <= kValueBound) {
            account.opening_balance = opening;
            return carried;
        }
        const qint64 bound = qint64(std::llround(kValueBound * 100));
        qint64 rest = std::llround(opening * 100);
        const qint64 kept = std::clamp(rest, -bound, bound);
        account.opening_balance = double(kept) / 100.0;
        rest -= kept;
        const bool debitSide = account.account_type == QLatin1String("Asset") ||
                               account.account_type == QLatin1String("COGS") ||
                               account.account_type == QLatin1String("Expense");
        for (int n = 1; rest != 0; ++n) {
            const qint64 part = std::clamp(rest, -bound, bound);
            rest -= part;
            const double amount = double(std::llabs(part)) / 100.0;
            // A part in the account's own direction is posted on its side.
            const bool debit = (part > 0) == debitSide;
            JournalLine own;
            own.account_code = account.code;
            own.account_name = account.name;
            (debit ? own.debit : own.credit) = amount;
            own.memo = QStringLiteral("Opening balance brought forward");
            JournalLine equity;
            equity.account_code = QString::fromLatin1(kOwnersEquityAccountCode);
            (debit ? equity.credit : equity.debit) = amount;
            equity.memo = own.memo;
            JournalEntry j;
            j.id = VaultCore::newUuid();
            j.tenant_id = tenant;
            j.entry_number = QStringLiteral("OB-%1-%2").arg(account.code).arg(n);
            j.entry_date = now.left(10);
            j.memo = QStringLiteral("Opening balance of %1 %2 brought forward").arg(account.code, account.name);
            j.source = QStringLiteral("import");
            j.lines = {own, equity};
            j.created_at = now;
            carried.push_back(std::move(j));
        }
        return carried;
    };
    auto carryOpening = [&](std::vector<JournalEntry> entries) {
        for (JournalEntry &j : entries) {
            QString reason;
            if (!m_journals.prepareJournalEntry(j, &reason) ||
                (write && !m_journals.writeJournalRow(*scope, j, true, &reason)))
                return refuse(QStringLiteral("Journal entry %1").arg(j.entry_number), reason);
            ++summary.journals;
        }
        return true;
    };

    if (options.importAccounts) {
        QSet<QString> codes = stored.values("ledger_accounts", "code", tenant);
        std::vector<LedgerAccount> chart;
        for (const LedgerAccount &in : bundle.accounts) {
            if (!goOn()) return cancel();
            LedgerAccount a = in;
            a.code = a.code.trimmed();
            if (codes.contains(a.code)) {
                // The account is in the chart already: an opening balance the
                // file gives it is the account's opening, where the chart
                // holds none yet.
                if (std::abs(in.opening_balance) > 0.005) {
                    if (chart.empty()) chart = m_tables.ledgerAccounts.list(tenant, false);
                    for (LedgerAccount &inChart : chart) {
                        if (inChart.code != a.code || std::abs(inChart.opening_balance) > 0.005) continue;
                        std::vector<JournalEntry> carried = openAccount(inChart, in.opening_balance);
                        inChart.updated_at = now;
                        if (write && !m_tables.ledgerAccounts.upsert(*scope, inChart, true))
                            return refuse(QStringLiteral("Account %1 %2").arg(inChart.code, inChart.name),
                                          QString());
                        if (!carryOpening(std::move(carried))) return false;
                        break;
                    }
                }
                ++summary.alreadyImported;
                continue;
            }
            a.id = VaultCore::newUuid();
            a.tenant_id = tenant;
            a.updated_at = now;
            std::vector<JournalEntry> carried = openAccount(a, in.opening_balance);
            if (write && !m_tables.ledgerAccounts.upsert(*scope, a, true))
                return refuse(QStringLiteral("Account %1 %2").arg(a.code, a.name), QString());
            if (!carryOpening(std::move(carried))) return false;
            codes.insert(a.code);
            ++summary.accounts;
        }
    }

    // Customers by name: the ones stored (of two with one name the first),
    // then the ones the file adds. A row that meets one takes it as the
    // transaction sees it now, read back by id; only the keys are held. An
    // opening balance the file gives for a customer stored before is in the
    // books already (from the first import, or kept by the shop itself) and
    // is not raised again.
    // (A write reads them now, kept nowhere: it may be on a connection of
    // its own. A plan takes the kept list.)
    QHash<QString, Met> customersByName;
    for (const Customer &c : write ? m_tables.customers.readAll(tenant) : m_customers.listCustomers(tenant))
        if (!customersByName.contains(key(c.name))) customersByName.insert(key(c.name), Met{c.id, true});

    if (options.importCustomers && !bundle.customers.empty()) {
        for (const Customer &in : bundle.customers) {
            if (!goOn()) return cancel();
            Customer c = in;
            const QString name = key(in.name);
            const auto it = customersByName.constFind(name);
            if (it != customersByName.constEnd()) {
                if (write && !m_customers.findCustomerById(tenant, it->id(), &c))
                    return refuse(QStringLiteral("Customer %1").arg(in.name), unread);
                takeText(c.phone, in.phone);
                takeText(c.email, in.email);
                takeText(c.tax_id, in.tax_id);
            } else {
                c.id = VaultCore::newUuid();
                customersByName.insert(name, Met{c.id, false});
            }
            c.tenant_id = tenant;
            QString reason;
            if (write && !m_customers.writeCustomer(*scope, c, true, &reason))
                return refuse(QStringLiteral("Customer %1").arg(c.name), reason);
            ++summary.customers;
        }
    }

    if (options.importVendors && !bundle.vendors.empty()) {
        QHash<QString, Met> byName;
        for (const Vendor &v : m_tables.vendors.list(tenant))
            if (!byName.contains(key(v.name))) byName.insert(key(v.name), Met{v.id, true});
        for (const Vendor &in : bundle.vendors) {
            if (!goOn()) return cancel();
            Vendor v = in;
            const QString name = key(in.name);
            const auto it = byName.constFind(name);
            if (it != byName.constEnd()) {
                if (write && !stored.byId(m_tables.vendors, tenant, it->id(), &v))
                    return refuse(QStringLiteral("Supplier %1").arg(in.name), unread);
                takeText(v.contact_person, in.contact_person);
                takeText(v.phone, in.phone);
                takeText(v.email, in.email);
                takeText(v.tax_id, in.tax_id);
                takeText(v.payment_terms, in.payment_terms);
                if (in.opening_balance != 0) v.opening_balance = in.opening_balance;
            } else {
                v.id = VaultCore::newUuid();
                byName.insert(name, Met{v.id, false});
            }
            v.tenant_id = tenant;
            v.updated_at = now;
            QString reason;
            if (write && !m_vendors.writeVendor(*scope, v, true, &reason))
                return refuse(QStringLiteral("Supplier %1").arg(v.name), reason);
            ++summary.vendors;
        }
    }

    // Products by code, else by name; the keys of a product stay those it
    // was first met by. The items of the file and the document lines that
    // name an item both find them so.
    QHash<QString, Met> bySku;
    QHash<QString, Met> byName;
    auto index = [&](const QString &id, const QString &sku, const QString &name, bool storedBefore) {
        const QString code = key(sku);
        if (!code.isEmpty() && !bySku.contains(code)) bySku.insert(code, Met{id, storedBefore});
        if (!byName.contains(key(name))) byName.insert(key(name), Met{id, storedBefore});
    };
    if ((options.importItems && !bundle.items.empty()) || (options.importTransactions && !bundle.lineItems.isEmpty()))
        stored.productKeys(tenant, [&](QString id, QString sku, QString name) { index(id, sku, name, true); });
    // What one unit of a product costs, by id: as the file's item list left
    // it, else as stored (read when first needed).
    QHash<QString, double> unitCosts;
    auto productOf = [&](const QString &sku, const QString &name) -> const Met * {
        if (const QString code = key(sku); !code.isEmpty())
            if (const auto it = bySku.constFind(code); it != bySku.constEnd()) return &*it;
        const auto it = byName.constFind(key(name));
        return it != byName.constEnd() ? &*it : nullptr;
    };

    if (options.importItems && !bundle.items.empty()) {
        CategoryNames categories(m_tables.categories.list(tenant), tenant);
        for (std::size_t row = 0; row < bundle.items.size(); ++row) {
            if (!goOn()) return cancel();
            const InventoryItem in = bundle.items[row];
            const Met *met = productOf(in.sku, in.name);
            // A row that names a product only by its code changes that
            // product; it makes none.
            if (!met && in.name.trimmed().isEmpty()) continue;
            InventoryItem p;
            if (met) {
                // A stored product takes the file's name, code, unit, prices and
                // a quantity it gives; barcode, variants, recipe, batches and
                // its category stay as the shop keeps them.
                if (write && !m_tables.inventory.readById(tenant, met->id(), &p))
                    return refuse(QStringLiteral("Product %1").arg(in.name), unread);
                // The name as the file writes it, with any blanks it keeps.
                if (!in.name.trimmed().isEmpty()) p.name = in.name;
                takeText(p.sku, in.sku);
                takeText(p.unit, in.unit);
                if (in.unit_price > 0) p.unit_price = in.unit_price;
                if (in.cost_price > 0) p.cost_price = in.cost_price;
                // The count the file gives, below 0 or 0 included.
                if ((bundle.items.carried(row) & ImportItemField::Stock) && p.variants.isEmpty())
                    p.stock_qty = in.stock_qty;
            } else {
                p = in;
                p.id = VaultCore::newUuid();
                // A category the file names, by its name.
                if (bundle.items.carried(row) & ImportItemField::Category)
                    p.category_id = categories.idFor(in.category_id);
            }
            p.tenant_id = tenant;
            p.updated_at = now;
            QString reason;
            // The books' file carries the transactions that brought the
            // stock (its opening stock, its sales and receipts): they post
            // the inventory side, not the product's creation.
            if (write && !m_tables.inventory.upsert(*scope, p, true, &reason,
                                                    stockmoves::postedByRecord(stockmoves::kind::kImported, QString())))
                return refuse(QStringLiteral("Product %1").arg(p.name), reason);
            if (!met) index(p.id, p.sku, p.name, false);
            // (A plan holds a stored product only as the file changes it.)
            if (write || !met) unitCosts.insert(p.id, soldUnitCost(p, QString()));
            ++summary.items;
        }
        for (const InventoryCategory &c : categories.made()) {
            QString reason;
            if (write && !m_tables.categories.upsert(*scope, c, true, &reason))
                return refuse(QStringLiteral("Category %1").arg(c.name), reason);
        }
    }

    if (options.importTransactions) {
        QSet<QString> docNumbers = stored.values("documents", "doc_number", tenant);
        Renumbering docSeries(docNumbers);
        // The journals a document's lines carry the cost of (by id): not
        // written beside it.
        QSet<QString> costCarried;
        QHash<QString, const JournalEntry *> journalsById;
        if (!bundle.lineItems.isEmpty())
            for (const JournalEntry &j : bundle.journals) journalsById.insert(j.id, &j);
        // The credit notes set against invoices of the file: what each paid
        // (by the note's number), and the invoices and notes as written.
        QHash<QString, double> appliedByNote;
        QSet<QString> setOffInvoices;
        for (const AccountingImportBundle::CreditNoteSetOff &s : bundle.creditNoteSetOffs) {
            appliedByNote[s.noteNumber] += s.amount;
            setOffInvoices.insert(s.invoiceId);
        }
        QHash<QString, FinancialDocument> invoicesWritten; // by the file's id
        QHash<QString, FinancialDocument> notesWritten;    // by number
        // The staff by name (letter case ignored), read when a document
        // first names its seller: a seller the file names is the member of
        // that name, when there is one only.
        std::optional<QHash<QString, QStringList>> staffByName;
        const auto sellerIds = [&](const QString &name) {
            if (!staffByName) {
                staffByName.emplace();
                for (const StaffMember &m : m_tables.staff.list(tenant)) (*staffByName)[key(m.name)].append(m.id);
            }
            return staffByName->value(key(name));
        };
        for (const FinancialDocument &in : bundle.documents) {
            if (!goOn()) return cancel();
            FinancialDocument d = in;
            if (in.notes == QLatin1String(kOpeningBalanceNote)) {
                const auto it = customersByName.constFind(key(in.customer_name));
                if (it != customersByName.constEnd() && it->stored) {
                    ++summary.alreadyImported;
                    continue;
                }
            }
            if (bundle.madeUpNumbers.contains(in.id)) {
                d.doc_number = docSeries.issue(in.doc_number);
            } else if (docNumbers.contains(d.doc_number)) {
                ++summary.alreadyImported;
                continue;
            }
            if (const auto lines = bundle.lineItems.constFind(in.id); lines != bundle.lineItems.constEnd()) {
                // Each line that names an item takes its product. The cost
                // the document then works out from its lines must be the one
                // the file gives it, else (an item no product is, a cost
                // the file does not give a line) the lines stay as text and
                // the cost journal carries the cost, as before.
                const JournalEntry *costJournal = journalsById.value(lines->costJournalId);
                double fileCost = 0;
                if (costJournal)
                    for (const JournalLine &l : costJournal->lines)
                        if (l.account_code == QLatin1String(kCostOfGoodsSoldAccountCode))
                            fileCost += std::abs(l.debit - l.credit);
                double linesCost = 0;
                bool matched = true;
                for (int l = 0; l < d.line_items.size() && l < lines->items.size() && matched; ++l) {
                    DocumentLineItem &line = d.line_items[l];
                    if (lines->items.at(l).isEmpty()) continue;
                    const Met *met = productOf(lines->items.at(l).left(24), lines->items.at(l));
                    if (!met) met = productOf(QString(), line.name);
                    if (!met) {
                        matched = false;
                        break;
                    }
                    line.item_id = met->id();
                    line.variant_id.clear();
                    if (!(line.unit_cost > 0)) {
                        auto known = unitCosts.find(line.item_id);
                        if (known == unitCosts.end()) {
                            InventoryItem p;
                            known = unitCosts.insert(line.item_id, m_tables.inventory.readById(tenant, line.item_id, &p)
                                                                       ? soldUnitCost(p, QString())
                                                                       : 0.0);
                        }
                        line.unit_cost = *known;
                    }
                    linesCost += soldLineCost(line, nullptr);
                }
                if (matched && std::llround(linesCost * 100) == std::llround(fileCost * 100)) {
                    if (costJournal) costCarried.insert(costJournal->id);
                } else {
                    for (DocumentLineItem &line : d.line_items) {
                        line.item_id.clear();
                        line.unit_cost = 0;
                    }
                }
            }
            d.id = d.local_uuid = VaultCore::newUuid();
            d.tenant_id = tenant;
            if (d.metadata.contains(QLatin1String(kSaleCashierNameKey))) {
                QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
                const QString seller = meta.value(QLatin1String(kSaleCashierNameKey)).toString().trimmed();
                if (!seller.isEmpty() && meta.value(QLatin1String(kSaleCashierIdKey)).toString().isEmpty()) {
                    const QStringList ids = sellerIds(seller);
                    if (ids.size() == 1) {
                        meta.insert(QLatin1String(kSaleCashierIdKey), ids.first());
                        d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
                    } else if (ids.size() > 1) {
                        ++summary.sellersUnclear;
                    }
                }
            }
            const bool setOffNote = d.doc_type == QLatin1String("credit_note") && appliedByNote.contains(d.doc_number);
            if (setOffNote) {
                // What the note left on the customer's account once set
                // against the invoice, as the note itself keeps it.
                QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
                meta.insert(QStringLiteral("account_credit"),
                            std::max(d.grand_total - appliedByNote.value(d.doc_number), 0.0));
                meta.insert(QStringLiteral("credit_note_number"), d.doc_number);
                if (const auto it = customersByName.constFind(key(d.customer_name)); it != customersByName.constEnd())
                    meta.insert(QStringLiteral("customer_id"), it->id());
                d.metadata = QString::fromUtf8(QJsonDocument(meta).toJson(QJsonDocument::Compact));
            }
            QString reason;
            if (write && !m_tables.documents.write(*scope, d, DocumentsTable::Write::AsGiven, QStringLiteral("upsert"),
                                                   &reason))
                return refuse(QStringLiteral("Document %1 (%2)").arg(d.doc_number, d.customer_name), reason);
            docNumbers.insert(d.doc_number);
            ++summary.documents;
            if (setOffNote) notesWritten.insert(d.doc_number, d);
            if (setOffInvoices.contains(in.id)) invoicesWritten.insert(in.id, d);
        }
        docNumbers = {};

        QSet<QString> billNumbers = stored.values("expenses_bills", "ref_number", tenant);
        Renumbering billSeries(billNumbers);
        for (const ExpenseBill &in : bundle.bills) {
            if (!goOn()) return cancel();
            ExpenseBill b = in;
            if (bundle.madeUpNumbers.contains(in.id)) {
                b.ref_number = billSeries.issue(in.ref_number);
            } else if (billNumbers.contains(b.ref_number)) {
                ++summary.alreadyImported;
                continue;
            }
            b.id = VaultCore::newUuid();
            b.tenant_id = tenant;
            if (!options.bankAccountCode.isEmpty() && b.ref_number.startsWith(QLatin1String("QBO-")))
                b.paid_from_account_code = options.bankAccountCode;
            m_expenses.prepareExpenseBill(b);
            QString reason;
            if (write && !m_expenses.writeExpenseBillRow(*scope, b, true, &reason))
                return refuse(QStringLiteral("%1 %2 (%3)")
                                  .arg(b.record_type == QLatin1String("bill") ? QStringLiteral("Bill")
                                                                              : QStringLiteral("Expense"),
                                       b.ref_number, b.vendor_name),
                              reason);
            billNumbers.insert(b.ref_number);
            ++summary.bills;
        }
        billNumbers = {};

        QSet<QString> journalNumbers = stored.values("journal_entries", "entry_number", tenant);
        Renumbering journalSeries(journalNumbers);
        for (const JournalEntry &in : bundle.journals) {
            if (!goOn()) return cancel();
            if (costCarried.contains(in.id)) continue;
            JournalEntry j = in;
            if (bundle.madeUpNumbers.contains(in.id)) {
                j.entry_number = journalSeries.issue(in.entry_number);
            } else if (journalNumbers.contains(j.entry_number)) {
                ++summary.alreadyImported;
                continue;
            }
            j.id = VaultCore::newUuid();
            j.tenant_id = tenant;
            if (j.created_at.isEmpty()) j.created_at = now;
            QString reason;
            if (!m_journals.prepareJournalEntry(j, &reason) ||
                (write && !m_journals.writeJournalRow(*scope, j, true, &reason)))
                return refuse(QStringLiteral("Journal entry %1").arg(j.entry_number), reason);
            journalNumbers.insert(j.entry_number);
            ++summary.journals;
        }
        // Each credit note set against an invoice of the file is set against
        // it again as the program's own credit note is: its journal (the
        // return on revenue, its tax, off what the customer owes) and its
        // row in the register of credit notes, naming the invoice; the books
        // take the note from that journal, and the set-off recorded on the
        // invoice moved no money. After the file's journals, so the number
        // the journal takes is none of theirs.
        if (!notesWritten.isEmpty()) {
            // (A plan counts the journals and writes nothing.)
            std::optional<ScopedCollection> loaded;
            if (write) {
                loaded.emplace(
                    m_collections.readCollectionList(*scope, kCustomerCreditNotesPrefix, tenant, "credit notes"));
                if (!loaded->readable)
                    return refuse(QStringLiteral("The credit notes"), CollectionStore::unreadableMessage(*loaded));
            }
            QJsonArray register_ = loaded ? loaded->items : QJsonArray();
            QSet<QString> done;
            for (const AccountingImportBundle::CreditNoteSetOff &s : bundle.creditNoteSetOffs) {
                if (!goOn()) return cancel();
                const auto note = notesWritten.constFind(s.noteNumber);
                const auto invoice = invoicesWritten.constFind(s.invoiceId);
                if (note == notesWritten.constEnd() || invoice == invoicesWritten.constEnd() ||
                    done.contains(s.noteNumber))
                    continue;
                done.insert(s.noteNumber);
                const FinancialDocument &d = *note;
                const QJsonObject meta = QJsonDocument::fromJson(d.metadata.toUtf8()).object();
                JournalEntry j;
                j.tenant_id = tenant;
                j.entry_date = d.created_at.left(10);
                j.memo = QStringLiteral("Customer Credit Note %1 (%2)").arg(d.doc_number, d.customer_name);
                j.source = QStringLiteral("manual");
                j.created_at = d.created_at;
                const auto line = [&j](const char *code, const char *name, double debit, double credit) {
                    j.lines.push_back({QLatin1String(code), QLatin1String(name), debit, credit, j.memo});
                };
                const double tax = std::max(d.tax_total, 0.0);
                line(kSalesRevenueAccountCode, "Sales Returns & Allowances", d.grand_total - tax, 0);
                if (tax > 0.001) line(kTaxPayableAccountCode, "VAT / Sales Tax Payable", tax, 0);
                line(kReceivablesAccountCode, "Accounts Receivable / Store Credit", 0, d.grand_total);
                QString reason;
                if (!m_journals.prepareJournalEntry(j, &reason) ||
                    (write && !m_journals.writeJournalRow(*scope, j, true, &reason)))
                    return refuse(QStringLiteral("Journal entry of credit note %1").arg(d.doc_number), reason);
                ++summary.journals;
                CustomerCreditNote n;
                n.id = VaultCore::newUuid();
                n.tenant_id = tenant;
                n.credit_note_number = d.doc_number;
                n.customer_id = meta.value(QStringLiteral("customer_id")).toString();
                n.customer_name = d.customer_name;
                n.linked_invoice_number = invoice->doc_number;
                if (!d.line_items.isEmpty()) {
                    const DocumentLineItem &line = d.line_items.front();
                    n.item_id = line.item_id;
                    n.item_name = line.name;
                    n.unit = line.unit;
                    n.qty_returned = line.qty;
                    n.unit_price = line.unit_price;
                }
                n.total_credit_amount = d.grand_total;
                n.settlement_mode = QStringLiteral("offset_deni_invoice");
                n.reason = d.notes;
                n.journal_number = j.entry_number;
                n.doc_id = d.id;
                n.currency = d.currency;
                n.created_at = d.created_at;
                register_.prepend(writeRecord(n));
            }
            QString reason;
            if (loaded && !m_collections.writeCollectionList(*scope, *loaded, register_, &reason))
                return refuse(QStringLiteral("The credit notes"), reason);
        }
    }
    // The keys go before the commit: the books are read again after it.
    customersByName = {};

    if (progress && progress->stop.load()) return cancel();
    if (scope) {
        if (!options.settingKey.isEmpty() && !scope->writeSetting(options.settingKey, options.settingValue)) {
            if (error) *error = QStringLiteral("The import could not be saved; nothing was imported.");
            return false;
        }
        if (summary.total() > 0) {
            scope->dataChanged();
            scope->committed(QStringLiteral("Imported %1 records").arg(summary.total()));
        }
        if (held) *held = scope->takeNotices();
        if (!scope->commit(error, QStringLiteral("The import could not be saved; nothing was imported."))) return false;
    }
    if (summaryOut) *summaryOut = summary;
    return true;
}

// The records a bundle holds, and the files they were read from, as the
// memory refusal names them.
qint64 recordsOf(const AccountingImportBundle &b)
{
    return qint64(b.accounts.size() + b.customers.size() + b.vendors.size() + b.items.size()) +
           qint64(b.transactionCount());
}

QString filesOf(const AccountingImportBundle &b)
{
    return b.sourceFiles.join(QStringLiteral(", "));
}

// What the import of a bundle needs, and its refusal when that is not free.
qint64 neededFor(const AccountingImportBundle &b)
{
    return recordsOf(b) * kKeyBytesPerRecord + kWritingBytes;
}

QString outOfMemory(const AccountingImportBundle &b, qint64 left)
{
    return importOutOfMemoryRefusal(recordsOf(b), QStringLiteral("records"), filesOf(b), neededFor(b), left);
}

// The records of a bundle the options take: what a watched import counts to.
qint64 recordsTaken(const AccountingImportBundle &b, const AccountingImportOptions &o)
{
    return (o.importAccounts ? qint64(b.accounts.size()) : 0) + (o.importCustomers ? qint64(b.customers.size()) : 0) +
           (o.importVendors ? qint64(b.vendors.size()) : 0) + (o.importItems ? qint64(b.items.size()) : 0) +
           (o.importTransactions ? qint64(b.transactionCount()) : 0);
}

} // namespace

AccountingImports::AccountingImports(const DataContext &ctx, ChartPort &chart, CustomerPort &customers,
                                     VendorPort &vendors, CataloguePort &catalogue, DocumentPort &documents,
                                     ExpensePort &expenses, JournalPort &journals)
    : m_core(ctx.core), m_tables(ctx.tables), m_chart(chart), m_customers(customers), m_vendors(vendors),
      m_catalogue(catalogue), m_documents(documents), m_expenses(expenses), m_journals(journals),
      m_collections(ctx.collections)
{
}

bool AccountingImports::commitAccountingImport(const AccountingImportBundle &bundle,
                                               const AccountingImportOptions &options,
                                               AccountingImportSummary *summaryOut, QString *error)
{
    // A file that could not be read whole (a row or transaction refused, a
    // transaction that does not balance or is never closed, a file that
    // could not be opened) imports nothing: books half taken from it would
    // not be the books it holds. The first problem is named.
    if (!bundle.errors.isEmpty()) {
        if (error) {
            QString first = bundle.errors.first().trimmed();
            if (!first.endsWith(QLatin1Char('.'))) first += QLatin1Char('.');
            *error = first;
            if (bundle.errors.size() > 1)
                *error += QStringLiteral(" %1 more problem(s) were found.").arg(bundle.errors.size() - 1);
            *error += QStringLiteral(" Nothing was imported.");
        }
        return false;
    }
    const auto refuseForMemory = [&](qint64 left) {
        if (error) *error = outOfMemory(bundle, left);
        return false;
    };
    try {
        // The default chart is every business's (made at its first use): a plan
        // matches the file's codes against it as the import does.
        m_chart.ensureDefaultChartOfAccounts(m_core.currentTenantId());
        if (options.planOnly) {
            ImportWalk walk(m_core, m_tables, m_customers, m_vendors, m_expenses, m_journals, m_collections);
            return walk.run(bundle, options, summaryOut, error);
        }
        // Told before a row is written: a container's own code may end the
        // program when it runs out, rather than throw.
        const qint64 left = memoryLeft();
        if (left >= 0 && neededFor(bundle) > left) return refuseForMemory(left);
        // Inside another write (the records and a note of their files saved
        // together), the import is part of it, on this connection.
        bool nested = false;
        {
            WriteScope probe(m_core);
            if (!probe.began(error, QStringLiteral("The vault is busy; nothing was imported."))) return false;
            nested = probe.isNested();
        }
        if (nested && options.besideTheTill) {
            // A worker could not take the write turn this thread holds.
            if (error) *error = QStringLiteral("The vault is busy; nothing was imported.");
            return false;
        }
        if (nested) {
            ImportWalk walk(m_core, m_tables, m_customers, m_vendors, m_expenses, m_journals, m_collections);
            return walk.run(bundle, options, summaryOut, error);
        }
    } catch (const std::bad_alloc &) {
        // Thrown through the write scope of a nested import, which rolled
        // everything back; a plan writes nothing.
        return refuseForMemory(memoryLeft());
    }
    if (options.besideTheTill) return startBesideTheTill(options, error);

    // On a connection of its own, on a thread of its own: what the vault's
    // connection keeps of every row it writes until the commit (the
    // catalogue's copy, a whole product a row) would grow with the file.
    // This thread waits for it, as it waited for its own write before.
    bool imported = false;
    bool ranOut = false;
    WriteScope::Notices notices;
    QString why;
    AccountingImportSummary summary;
    try {
        std::thread writing(
            [&] { imported = writeOnOwnConnection(bundle, options, nullptr, &summary, &notices, &why, &ranOut); });
        writing.join();
    } catch (const std::system_error &) {
        // No thread could be started: no room for its stack.
        return refuseForMemory(memoryLeft());
    }
    if (ranOut) return refuseForMemory(memoryLeft());
    if (!imported) {
        if (error) *error = why;
        return false;
    }
    m_core.foldLogBesideTheTill();
    // What the caches were told of the rows, and then the import's notices,
    // here and now, as after a write of this thread's own.
    QCoreApplication::sendPostedEvents(&m_core, QEvent::MetaCall);
    if (notices.dataChanged || notices.permissionsChanged || !notices.summary.isEmpty()) {
        WriteScope::sendNoticesLater(m_core, notices);
        QCoreApplication::sendPostedEvents(&m_core, QEvent::MetaCall);
    }
    if (summaryOut) *summaryOut = summary;
    return true;
}

bool AccountingImports::writeOnOwnConnection(const AccountingImportBundle &bundle,
                                             const AccountingImportOptions &options, ImportUnderWay *progress,
                                             AccountingImportSummary *summary, WriteScope::Notices *notices,
                                             QString *error, bool *ranOut)
{
    try {
        WriteConnection writer(m_core);
        if (!writer.isOpen()) {
            *error = m_core.isOpen() ? QStringLiteral("The vault is busy; nothing was imported.")
                                     : QStringLiteral("The vault is not open.");
            return false;
        }
        // A page cache of a fixed size for a transaction of a million rows,
        // and its log left for the vault to fold once it has ended.
        sqlite3_exec(writer.handle(), "PRAGMA cache_size = -65536;", nullptr, nullptr, nullptr);
        sqlite3_wal_autocheckpoint(writer.handle(), 0);
        writer.takeTurn();
        const ReadConnection::OnThisThread writingThere(writer);
        ImportWalk walk(m_core, m_tables, m_customers, m_vendors, m_expenses, m_journals, m_collections);
        walk.follow(progress);
        return walk.run(bundle, options, summary, error, notices);
    } catch (const std::bad_alloc &) {
        *ranOut = true;
        return false;
    }
}

bool AccountingImports::startBesideTheTill(const AccountingImportOptions &options, QString *error)
{
    const std::shared_ptr<AccountingImportJob> job = options.besideTheTill;
    // The worker's own options hold no job: the job does not keep itself.
    AccountingImportOptions own = options;
    own.besideTheTill.reset();
    job->total = recordsTaken(job->bundle, own);
    job->done = 0;
    job->imported = job->cancelled = false;
    job->error.clear();
    const bool started = writeImportBesideTheTill(
        m_core, m_tables, QString::fromUtf8(kBooksImportHoldsTillTitle), QString::fromUtf8(kBooksImportHoldsTill), job,
        m_core.currentTenantId(), &job->notices,
        [this, job, own] {
            bool ranOut = false;
            QString why;
            job->imported =
                writeOnOwnConnection(job->bundle, own, job.get(), &job->summary, &job->notices, &why, &ranOut);
            if (ranOut) why = outOfMemory(job->bundle, memoryLeft());
            if (!job->imported) job->error = why;
        },
        job->whenEnded);
    if (!started && error) *error = job->error;
    return started;
}

} // namespace solvanta
