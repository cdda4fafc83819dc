// Every record's field table: defaults, round trip, fallback on missing and
// ill-typed keys, and what the writer emits.

#include "RecordTestKit.h"

#include "records/Accounting.h"
#include "records/DimensionalCutOrder.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "records/Products.h"

#include <QtTest>

using namespace solvanta;

namespace {

using AllRecords = std::tuple<DocumentLineItem, FinancialDocument, ProductVariant, BomComponent, InventoryItem,
                              DimensionalCutOrder, Customer, Vendor, ExpenseBill, JournalLine, JournalEntry>;

// Keys a writer adds beyond its field table (figures for other readers).
template <class T> QStringList extraWrittenKeys()
{
    if constexpr (std::is_same_v<T, DocumentLineItem>)
        return {QStringLiteral("description"), QStringLiteral("quantity"), QStringLiteral("discount_amount"),
                QStringLiteral("tax_name"),    QStringLiteral("tax_amount"), QStringLiteral("subtotal"),
                QStringLiteral("total")};
    else
        return {};
}

template <std::size_t... I> void addRecordRows(std::index_sequence<I...>)
{
    ((QTest::newRow(recordName<std::tuple_element_t<I, AllRecords>>) << int(I)), ...);
}

template <class Fn, std::size_t... I> QStringList runFor(int index, Fn &&fn, std::index_sequence<I...>)
{
    QStringList out;
    ((index == int(I) ? void(out = fn.template operator()<std::tuple_element_t<I, AllRecords>>()) : void()), ...);
    return out;
}

template <class Fn> QStringList runFor(int index, Fn &&fn)
{
    return runFor(index, std::forward<Fn>(fn), std::make_index_sequence<std::tuple_size_v<AllRecords>>());
}

void recordTable()
{
    QTest::addColumn<int>("record");
    addRecordRows(std::make_index_sequence<std::tuple_size_v<AllRecords>>());
}

#define VERIFY_NO_FAILURES(list)                                                                                     \
    do {                                                                                                             \
        const QStringList failures_ = (list);                                                                        \
        QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join(QLatin1Char('\n'))));                                \
    } while (false)

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    void defaults_data() { recordTable(); }
    void defaults()
    {
        QFETCH(int, record);
        VERIFY_NO_FAILURES(runFor(record, []<class T>() { return testkit::checkDefaults<T>(); }));
    }

    void roundTrip_data() { recordTable(); }
    void roundTrip()
    {
        QFETCH(int, record);
        VERIFY_NO_FAILURES(runFor(record, []<class T>() { return testkit::checkRoundTrip<T>(); }));
    }

    void fallbacks_data() { recordTable(); }
    void fallbacks()
    {
        QFETCH(int, record);
        VERIFY_NO_FAILURES(runFor(record, []<class T>() { return testkit::checkFallbacks<T>(); }));
    }

    void writer_data() { recordTable(); }
    void writer()
    {
        QFETCH(int, record);
        VERIFY_NO_FAILURES(runFor(record, []<class T>() { return testkit::checkWriter<T>(extraWrittenKeys<T>()); }));
    }
};

QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
