// The analytics page's figures over what sold: the product categories in
// display order, gross margin by category, the staff sales leaderboard with
// commissions and monthly quotas, the dead stock list, and the walking order
// of a warehouse picking slip.
//
// Nothing is stored or cached and nothing is written. Sales are receipts and
// invoices that are not void; what a document sold (its lines) and who sold it
// (its metadata) are sealed, so those figures open exactly those fields of
// exactly those documents and nothing else.
#pragma once

#include "data/analytics/BusinessFigures.h"
#include "data/analytics/SalesStudio.h"
#include "data/staff/StaffDirectory.h"
#include "data/stock/Catalogue.h"
#include "data/stock/InventoryCategories.h"
#include "data/store/DataContext.h"
#include "data/tables/DataTables.h"
#include "records/BusinessFigures.h"
#include "records/CatalogueRecords.h"

#include <functional>
#include <memory>
#include <vector>

namespace solvanta {

inline constexpr char kUncategorizedLabel[] = "Uncategorized / General";
inline constexpr char kCounterSalesName[] = "Counter / Store Cashier";

class SalesAnalytics {
public:
    SalesAnalytics(const DataContext &ctx, Catalogue &catalogue, InventoryCategories &inventoryCategories,
                   StaffDirectory &staffDirectory, TillRegisters &tillRegisters);
    ~SalesAnalytics();

    // Units, revenue after line discounts and before tax, and cost of goods
    // (the product's cost price, else 65 % of the line price) per category
    // path label, largest gross margin first. Empty tenant: the current one.
    std::vector<CategoryMarginReport> computeGrossMarginByCategory(const QString &tenantId);

    // Sales per salesperson, largest total first. A document whose
    // salesperson id names a member is that member's, at the member's
    // commission rate; otherwise it goes under its stored salesperson name
    // without commission, or to the counter when it names nobody.
    std::vector<StaffSalesRank> rankStaffSales(const QString &tenantId);

    // One member's attributed sales (receipts, paid documents and collected
    // job cards) in the period (a date prefix such as "yyyy-MM"; empty for
    // all time) and the commission on them. A document that carries a
    // salesperson id counts for that member only; the member's name matches
    // only documents that carry no id.
    double computeStaffCommission(const QString &tenantId, const StaffMember &member, const QString &period,
                                  int *outCount = nullptr, double *outTotal = nullptr);

    // Every member's month against the sales quota, largest sales first.
    std::vector<StaffQuotaProgress> computeStaffQuotaProgress(const QString &tenantId, const QString &month);

    // Tracked products with stock on hand whose last sale lies at least
    // `minIdleDays` back (or that never sold: 999 days), with the capital tied
    // up in them, largest first. Empty tenant: the current one.
    std::vector<ProductSalesPerformance> computeProductSalesPerformance(const QString &tenantId,
                                                                        int minIdleDays);

    // The walking order of a picking slip: lines with a bin first, by bin and
    // then by name, both ignoring letter case.
    static std::vector<PickListLine> sortPickListByBin(const std::vector<PickListLine> &lines);

    // The studio's reading in two steps, with the same figures as the three
    // analyses above. First, on the vault's thread, what the sales are
    // tallied against; then the sales themselves through the connection this
    // thread reads on (ReadConnection::OnThisThread), without the vault's
    // lock. `goOn` is asked between batches of sales; false when it said
    // stop or a read failed (`out` is then left as it was).
    SalesStudioInputs salesStudioInputs(const QString &tenantId, int minIdleDays);
    bool readSalesStudio(const SalesStudioInputs &inputs, SalesStudioFigures *out,
                         const std::function<bool()> &goOn);
    // Whether a reading taken at `moment` still holds for this business and
    // idle window: same day, and no table it read changed since.
    bool salesStudioCurrent(const QString &tenantId, int minIdleDays, const SalesStudioMoment &moment);

private:
    struct Attribution {
        int count = 0;
        double total = 0;
    };
    // The attributed sales of each member, in the members' order, read once.
    std::vector<Attribution> attributeSales(const QString &tenantId, const std::vector<StaffMember> &members,
                                            const QString &period);

private:
    // Margins, leaderboard and last sales come from one reading of the sales
    // (their lines and metadata opened once), kept while the tables it read
    // are unchanged: the studio and the board pack ask for all three in a row.
    struct SalesPass;
    const SalesPass &salesPass(const QString &tenant);
    // Every sale of the pass's tenant into its tallies, through whichever
    // connection this thread reads on; false when `goOn` said stop.
    bool tallySales(SalesPass &pass, const std::function<bool()> &goOn);
    std::unique_ptr<SalesPass> m_pass;
    // The stamps of every table a figure of the pass depends on: the sales,
    // the products (costs, categories, stock), the category names and the
    // members' commission rates. Called with the vault lock held.
    std::vector<TableStamp> salesSourceStamps();

    VaultCore &m_core;
    DataTables &m_tables;
    CollectionStore &m_store;
    Catalogue &m_catalogue;
    InventoryCategories &m_inventoryCategories;
    StaffDirectory &m_staffDirectory;
    TillRegisters &m_tillRegisters;
};

} // namespace solvanta
