// Sales and customer modules.
#include "ModuleRecordTests.h"

#include "records/SalesModules.h"

namespace solvanta::modulerecords {

// The types are named by hand, so a further record type in SalesModules.h is not covered by this
// list until it is added here.
QList<RecordReader> salesReaders()
{
    return readersFor<PromoVoucherRule, DeliveryDispatch, ReturnableContainer, ServiceAppointment,
                      CustomerWalletLedgerEntry, CustomerMembership, ExternalOutworkOrder>();
}

void appointmentStartsAtNineWhenNew()
{
    // A new appointment is written with the start every reader assumes.
    QCOMPARE(ServiceAppointment().start_time, QStringLiteral("09:00"));
    // The default has to reach the JSON too, so the stored form names 09:00 itself.
    QCOMPARE(ServiceAppointment().toJson().value("start_time").toString(), QStringLiteral("09:00"));
    QCOMPARE(ServiceAppointment::fromJson(ServiceAppointment().toJson()).start_time, QStringLiteral("09:00"));
    // A stored appointment without a start still reads as 09:00.
    QCOMPARE(ServiceAppointment::fromJson(parse(R"({"id":"a-1"})")).start_time, QStringLiteral("09:00"));
}

void promoFloorsApplyOnlyOnRead()
{
    PromoVoucherRule rule;
    rule.buy_qty = 0;
    // The writer keeps the 0 as it stands and fromJson raises it to 1, so this value does not
    // survive a round trip unchanged.
    QCOMPARE(rule.toJson().value("buy_qty").toInt(), 0);
    QCOMPARE(PromoVoucherRule::fromJson(rule.toJson()).buy_qty, 1);
}

void walletEntryHasNoTenant()
{
    // The input carries a tenant_id on purpose: the record has to drop it on reading and must not
    // write it back.
    const QJsonObject in = parse(R"({"tenant_id":"t-1","amount":250,"entry_type":"drawdown"})");
    const CustomerWalletLedgerEntry e = CustomerWalletLedgerEntry::fromJson(in);
    QCOMPARE(e.amount, 250.0);
    QCOMPARE(e.entry_type, QStringLiteral("drawdown"));
    QVERIFY(!e.toJson().contains("tenant_id"));
    // QJsonObject::keys() returns sorted keys, so this list has to stay in alphabetical order to
    // match.
    const QStringList keys = {"amount",      "balance_after", "created_at",     "currency",
                              "customer_id", "customer_name", "doc_number",     "entry_type",
                              "id",          "notes",         "payment_method", "ref_number"};
    QCOMPARE(e.toJson().keys(), keys);
}

void storedList()
{
    // Of the five elements, the string, the number and the null are skipped, which leaves two
    // records with RC-2 moved up to index 1.
    const QJsonArray stored =
        QJsonDocument::fromJson(
            R"([{"record_number":"RC-1","qty_issued":2},"junk",42,null,{"record_number":"RC-2"}])")
            .array();
    const QList<ReturnableContainer> list = listFromJson<ReturnableContainer>(stored);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).qty_issued, 2);
    QCOMPARE(list.at(1).record_number, QStringLiteral("RC-2"));
    const QJsonArray back = listToJson(list);
    QCOMPARE(back.size(), 2);
    QVERIFY(listFromJson<ReturnableContainer>(back) == list);
    QVERIFY(listFromJson<ReturnableContainer>(QJsonArray()).isEmpty());
}

} // namespace solvanta::modulerecords
