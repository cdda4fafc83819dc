// Rentals, contracts and sub-meters.
#include "ModuleRecordTests.h"

#include "records/SalesSideModules.h"

namespace solvanta::modulerecords {

QList<RecordReader> salesSideReaders()
{
    return readersFor<EquipmentRental, CustomerCreditNote, CustomerTradeIn, ExternalReferralPayout,
                      AmcServiceContract, ProjectContract, UtilitySubMeter>();
}

void extraKeysIgnored()
{
    const QJsonObject in = parse(R"({"reading_number":"UM-0001","legacy":"x","tariff_per_unit":30})");
    // Reading and writing back shows both halves of the rule: the unknown "legacy" key disappears,
    // and fields absent from the input are still written. Two known keys go in and thirteen come
    // out.
    const QJsonObject out = UtilitySubMeter::toJson(UtilitySubMeter::fromJson(in));
    // The order is alphabetical because QJsonObject::keys() sorts. tenant_id belongs in this list,
    // unlike in the wallet entry's, so a field added to or removed from the record has to be
    // mirrored here.
    const QStringList keys = {"created_at",
                              "currency",
                              "current_reading",
                              "id",
                              "invoice_doc_number",
                              "previous_reading",
                              "reading_date",
                              "reading_number",
                              "standing_service_charge",
                              "sub_tenant_or_stall",
                              "tariff_per_unit",
                              "tenant_id",
                              "utility_type"};
    QCOMPARE(out.keys(), keys);
    QVERIFY(!out.contains("legacy"));
    QCOMPARE(out.value("tariff_per_unit").toDouble(), 30.0);
}

} // namespace solvanta::modulerecords
