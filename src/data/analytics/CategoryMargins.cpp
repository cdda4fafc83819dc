// Gross margin by category, and the one reading of the sales that it, the
// leaderboard and the dead stock list share.
#include "data/analytics/SalesAnalytics.h"
#include "data/analytics/SalesTallies.h"
#include "vault/BookSalesSql.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <map>

namespace solvanta {

SalesAnalytics::SalesAnalytics(const DataContext &ctx, Catalogue &catalogue,
                               InventoryCategories &inventoryCategories, StaffDirectory &staffDirectory,
                               TillRegisters &tillRegisters)
    : m_core(ctx.core), m_tables(ctx.tables), m_store(ctx.collections), m_catalogue(catalogue),
      m_inventoryCategories(inventoryCategories), m_staffDirectory(staffDirectory),
      m_tillRegisters(tillRegisters)
{
}

SalesAnalytics::~SalesAnalytics() = default;

const SalesAnalytics::SalesPass &SalesAnalytics::salesPass(const QString &tenant)
{
    // Called with the vault lock held.
    const std::vector<TableStamp> stamps = salesSourceStamps();
    const bool cacheable = std::all_of(stamps.cbegin(), stamps.cend(), [](const TableStamp &t) { return t.valid; });
    if (m_pass && cacheable && m_pass->tenant == tenant && m_pass->stamps == stamps) return *m_pass;

    auto pass = std::make_unique<SalesPass>(
        SalesPass{tenant, stamps,
                  MarginTally(m_inventoryCategories.listInventoryCategories(tenant),
                              m_catalogue.listInventoryItems(tenant, false)),
                  StaffTally(m_staffDirectory.listStaffMembers(tenant)),
                  LastSaleTally(m_catalogue.listInventoryItems(tenant, true))});
    {
        // The memory map serves a reading of most of the table once.
        const TableReads::MappedReads mapped(m_tables.reads);
        tallySales(*pass, {});
    }
    // Read inside an open transaction the stamps say nothing: used once, not kept.
    if (!cacheable) pass->tenant.clear();
    m_pass = std::move(pass);
    return *m_pass;
}

std::vector<TableStamp> SalesAnalytics::salesSourceStamps()
{
    return m_tables.versions.tableStamps({"documents", "inventory_items", "inventory_categories", "staff_members"});
}

bool SalesAnalytics::tallySales(SalesPass &pass, const std::function<bool()> &goOn)
{
    // The sales come in batches whose sealed fields are opened and read on a
    // few threads at once, then tallied here in the order they came.
    // The sales the books count (settled or on credit, not a wallet top-up
    // nor a payment on account,
    // not carried by a schedule), and the credit notes that return goods;
    // with each the part no line sold (a deposit, another party's money).
    ReadQuery q(m_tables.reads, "SELECT id, created_at, grand_total, line_items_enc, metadata_enc, "
                                "doc_type = 'credit_note', deposit_part + others_part FROM documents WHERE tenant_id = ? AND "
                                "doc_type IN ('receipt', 'invoice', 'debit_note', 'credit_note') AND status <> "
                                "'void' AND deferred_schedule_id = '' AND NOT " SOLVANTA_SELLS_NOTHING("documents") ";");
    q.bind(1, pass.tenant);
    struct SealedSale {
        QString id;
        QString createdAt;
        double grandTotal = 0;
        QString lines;
        QString metadata;
        bool returned = false;
        double deposit = 0;
    };
    constexpr std::size_t kBatch = 1024;
    // The next batch is read while the one before it is opened: the reading
    // stays on this thread (and its connection), the opening on the others.
    // (A statement stepped again once done would start over: it is not.)
    bool more = true;
    const auto readBatch = [&q, &more](std::vector<SealedSale> &into) {
        into.clear();
        while (more && into.size() < kBatch && (more = q.next()))
            into.push_back({q.text(0), q.text(1), q.real(2), q.text(3), q.text(4), q.int64(5) != 0, q.real(6)});
    };
    std::vector<SealedSale> batch, next;
    batch.reserve(kBatch);
    next.reserve(kBatch);
    std::vector<SaleReading> read;
    readBatch(batch);
    while (!batch.empty()) {
        read.assign(batch.size(), SaleReading());
        const SalesPass &tallies = pass;
        m_tables.reads.inParallelWhile(
            int(batch.size()),
            [&batch, &read, &tallies](const TableReads::ParallelOpener &opener, int begin, int end) {
                for (int i = begin; i < end; ++i) {
                    const SealedSale &sealed = batch[std::size_t(i)];
                    const QString context = QStringLiteral("doc:") + sealed.id;
                    SaleReading &sale = read[std::size_t(i)];
                    sale = readSale(sealed.createdAt, opener.openSealed(sealed.lines, context),
                                    opener.openSealed(sealed.metadata, context));
                    sale.returned = sealed.returned;
                    sale.depositPart = sealed.deposit;
                    for (SoldLine &line : sale.lines) {
                        tallies.margins.resolve(line);
                        tallies.lastSales.resolve(line);
                    }
                    tallies.staff.resolve(sale);
                }
            },
            [&] { readBatch(next); });
        // Tallied here in the order the sales came.
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const SaleReading &sale = read[i];
            pass.margins.addSale(sale);
            if (sale.returned) continue; // no sale for the leaderboard or the last sale dates
            pass.lastSales.addSale(sale.date, sale.lines);
            pass.staff.addSale(batch[i].grandTotal, sale);
        }
        std::swap(batch, next);
        if (!batch.empty() && goOn && !goOn()) return false;
    }
    return true;
}

std::vector<CategoryMarginReport> SalesAnalytics::computeGrossMarginByCategory(const QString &tenantId)
{
    const QString tenant = m_store.resolveTenantId(tenantId);
    QMutexLocker lock(&m_core.mutex());
    if (!m_core.isOpen()) return {};
    return salesPass(tenant).margins.report();
}

} // namespace solvanta
