// The journal of stock moves: every change of a product's stock, or of the
// cost it is carried at, or of whether it is counted at all (tracking,
// active), is one row of `stock_moves`, written by the connection's own
// triggers in the transaction of the change, whoever makes it. A row says
// what moved (quantity, the cost it is carried at, the change of the stock's
// value at cost), why (its kind and the record it belongs to) and where its
// other side is booked: a counter-account, or none when the record it
// belongs to posts that side itself (a sale's cost of goods, a receipt's
// payable). The inventory account is the sum of the moves; the books post
// the counter-accounts the moves name, and whatever the records and the
// moves leave unexplained is a stock difference the owner sees.
//
// The reason of a change is set by the one place every path passes (the
// product table's writes) for as long as its statement runs. A product
// created without one is opening stock, against opening equity; any other
// change without one is recorded as unexplained (or refused, where the tests
// ask for that).
#pragma once

#include <QByteArray>
#include <QString>

#include <limits>

struct sqlite3;

namespace solvanta::stockmoves {

// The account that takes what the moves and the records do not explain, and
// the counts and revaluations typed in later.
inline constexpr char kStockDifferencesAccountCode[] = "1290";
inline constexpr char kStockDifferencesAccountName[] = "Stock Differences";
// Goods sent to another branch (or out to an agent) and not yet received or
// settled: still the shop's, no longer on its shelves.
inline constexpr char kStockInTransitAccountCode[] = "1230";
inline constexpr char kStockInTransitAccountName[] = "Stock in Transit & with Agents";
// The opening equity the stock a shop started with is booked against.
inline constexpr char kOpeningEquityAccountCode[] = "3000";
// The labour and overheads a production batch puts into its product (and
// what its materials were costed at above what they were carried at),
// absorbed out of the cost of sales.
inline constexpr char kProductionCostAccountCode[] = "5100";
inline constexpr char kProductionCostAccountName[] = "Production Labour & Overheads Absorbed";

// The kinds of move.
namespace kind {
inline constexpr char kOpening[] = "opening";
inline constexpr char kCarriedOver[] = "carried_over";
inline constexpr char kSale[] = "sale";
inline constexpr char kReturn[] = "return";
inline constexpr char kReceipt[] = "receipt";
inline constexpr char kProductionIn[] = "production_in";
inline constexpr char kProductionOut[] = "production_out";
inline constexpr char kCount[] = "count";
inline constexpr char kRevaluation[] = "revaluation";
inline constexpr char kWastage[] = "wastage";
inline constexpr char kSupplierReturn[] = "supplier_return";
inline constexpr char kTransferOut[] = "transfer_out";
inline constexpr char kTransferIn[] = "transfer_in";
inline constexpr char kConsignedOut[] = "consigned_out";
inline constexpr char kConsignedBack[] = "consigned_back";
inline constexpr char kPulled[] = "pulled";
inline constexpr char kReserved[] = "reserved";
inline constexpr char kReleased[] = "released";
inline constexpr char kConverted[] = "converted";
inline constexpr char kHiredOut[] = "hired_out";
inline constexpr char kImported[] = "imported";
inline constexpr char kHiredBack[] = "hired_back";
inline constexpr char kRemoved[] = "removed";
inline constexpr char kUnexplained[] = "unexplained";
} // namespace kind

// Why stock moves: the kind, the record it belongs to (a document number, a
// journal number, a batch …), the account its other side is booked to
// (empty: the record posts it) and the variant that moved.
struct Reason {
    QString kind;
    QString record;
    QString counterAccount;
    QString variant;
    // A product this creates is opening stock all the same (a count or a
    // pull of a product the shop did not hold yet).
    bool newIsOpening = false;
    // What the counter-account takes when it is only part of the move's
    // value (the rest explained by other moves of the same record, as the
    // materials a batch consumed); NaN: the whole of it.
    double counterValue = std::numeric_limits<double>::quiet_NaN();
};

// A count or a cost typed in by hand, against Stock Differences.
Reason typedCount(const QString &record = QString());
// A product changed by a pull from another branch, against Stock
// Differences (one new here is opening stock).
Reason pulled();
// Moves whose other side the record they belong to posts.
Reason postedByRecord(const char *kind, const QString &record, const QString &variant = QString());
// Moves whose other side is booked to `counterAccount`.
Reason against(const char *kind, const QString &counterAccount, const QString &record = QString(),
               const QString &variant = QString());

// The reason of the moves this thread writes while it lives (the reason
// around it comes back after).
class ReasonScope {
public:
    explicit ReasonScope(const Reason &reason);
    ~ReasonScope();
    ReasonScope(const ReasonScope &) = delete;
    ReasonScope &operator=(const ReasonScope &) = delete;

private:
    const Reason *m_previous;
};

// For a writer whose connection runs no triggers (a pulled page's), which
// writes the moves of its product writes itself: the reason a move of
// `event` (0 a product created, 1 changed, 2 removed) written now takes, as
// the triggers take it; false when such a change is refused (see
// setRefuseUnexplained), with kUnexplainedRefusal.
struct WriteReason {
    QString kind;
    QString record;
    QString counterAccount;
    QString variant;
    double counterValue = std::numeric_limits<double>::quiet_NaN();
};
bool reasonOfWrite(int event, WriteReason *out);
inline constexpr char kUnexplainedRefusal[] = "A change of stock or cost names no reason.";
// The statement that writes the moves of `writes` product writes, each bound
// as kWrittenMoveColumns values in this order: business, product id, event,
// then new and old of stock, cost, active, tracked and written-at, then the
// reason's kind, record, counter-account, counter value (null: the whole
// move) and variant. Old values are null for a product created, new ones
// for one removed.
inline constexpr int kWrittenMoveColumns = 18;
QByteArray writtenMovesSql(int writes);

// Makes a change of stock that names no reason fail its statement (the
// tests that prove every path names one); off, it is recorded as unexplained.
void setRefuseUnexplained(bool refuse);

// The table, in the file's schema.
bool ensureSchema(sqlite3 *db, QString *error = nullptr);
// The connection's triggers and the function they read the reason from;
// every connection that writes products calls it (without `triggers`, one
// whose writer writes the moves itself: the function alone).
bool attach(sqlite3 *db, QString *error = nullptr, bool triggers = true);

// In the caller's transaction: the business's moves are emptied, and the
// stock it holds now is carried over, one move per product, its value
// against opening equity (a reset that keeps the catalogue starts the books
// from the stock on the shelves).
bool restartFromShelves(sqlite3 *db, const QString &tenantId, const QString &at);
// In the caller's transaction: one carried-over move per product of the
// business, as its stock stands (its other side posted by the records that
// brought it), and one carried-over opening move that books `openingEquity`
// (what the stock held beyond what the records explain) against opening
// equity. For a vault made before the journal was kept.
bool carryOver(sqlite3 *db, const QString &tenantId, double openingEquity, const QString &at);
// Whether the business's books already keep the journal.
bool journalKept(sqlite3 *db, const QString &tenantId);
// Marks the business's books as keeping the journal from now on (a new chart).
bool markJournalKept(sqlite3 *db, const QString &tenantId, const QString &at);

} // namespace solvanta::stockmoves
