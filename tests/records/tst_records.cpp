// Every core record's field table: defaults, round trip, fallback on missing
// and ill-typed keys, and what the writer emits.

#include "RecordTestKit.h"

#include "records/Accounting.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Plans.h"
#include "records/Products.h"

#include <QtTest>

using namespace solvanta;

namespace {

using CoreRecords = std::tuple<DocumentLineItem, FinancialDocument, ProductVariant, BomComponent,
                               InventoryItem, Customer, Vendor, ExpenseBill, JournalLine,
                               JournalEntry, LayawayPayment, LayawayPlan, ServiceJobCard, RecurringSchedule>;

} // namespace

template <class T> QStringList solvanta::testkit::extraWrittenKeys()
{
    if constexpr (std::is_same_v<T, DocumentLineItem>)
        return {
            QStringLiteral("description"), QStringLiteral("quantity"),   QStringLiteral("discount_amount"),
            QStringLiteral("tax_name"),    QStringLiteral("tax_amount"), QStringLiteral("subtotal"),
            QStringLiteral("total")};
    else
        return {};
}

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    SOLVANTA_RECORD_TABLE_TESTS(CoreRecords)
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
