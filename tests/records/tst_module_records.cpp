// The readings the module records' own tables name: defaults of an empty
// object, floors, reader-only defaults, strict JSON types, sub-record lists,
// and the figures the records carry. Each group of records is compiled with
// its tests in tst_module_records/.

#include "tst_module_records/ModuleRecordTests.h"

#include <QtTest>

using namespace solvanta;
using namespace solvanta::modulerecords;

namespace {

// Gathers the group lists into one table that readThenWrite searches by name. A record type
// missing from its group's list can't be named in a row: the lookup ends in qFatal.
const QList<RecordReader> &readers()
{
    // Built on the first call and kept for the whole run, so the rows of reading() share one list
    // instead of joining the group lists again for each lookup.
    static const QList<RecordReader> all = planReaders() + salesReaders() + cashReaders() + financeReaders() +
                                           purchasingReaders() + salesSideReaders() + stockReaders();
    return all;
}

// Reads an object as the named record and writes it back.
QJsonObject readThenWrite(const QString &record, const QJsonObject &object)
{
    // The match is exact and case-sensitive, and the first hit wins, so if two entries carried the
    // same name the later one would never be reached.
    for (const RecordReader &reader : readers())
        if (record == QLatin1String(reader.name)) return reader.readThenWrite(object);
    // A misspelt record name stops the whole test program here instead of failing a single row.
    // The return below only satisfies the function's return type.
    qFatal("unknown record %s", qPrintable(record));
    return {};
}

// Turns the expected column's text into a value. The brackets are needed because a JSON document
// holds an object or an array at its top, not a bare value: 60 becomes [60] and element 0 is the
// number 60. Text that doesn't parse gives an empty array, and at(0) is then an undefined value.
QJsonValue parseValue(const QString &json)
{
    return QJsonDocument::fromJson(("[" + json + "]").toUtf8()).array().at(0);
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the _data slot of the same name,
// running it once per row. Slots that forward to a group's function need the modulerecords::
// prefix, since the bare name would find the slot itself and recurse. QFETCH still works inside
// the forwarded function because it looks up the current row, not the caller.
class ModuleRecordsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names a record, the JSON it is read from, one key, and the value that key must have
    // once the record is written back. A row with {} therefore pins the default used when the key
    // is absent.
    void reading_data()
    {
        // The column names and types must agree with the QFETCH lines in reading(), and their
        // order with the order in which the row lambda streams its arguments.
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // JSON text of the value read

        // The expected argument is JSON text, so a string keeps its own quotes, as in R"("KES")",
        // while numbers and booleans stand bare. Without the inner quotes the text would not parse
        // as a JSON string.
        auto row = [](const char *name, const char *record, const char *json, const char *key,
                      const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(record) << QString::fromUtf8(json)
                                << QString::fromUtf8(key) << QString::fromUtf8(expected);
        };
        // Layaway plans, job cards, recurring schedules.
        row("plan without status is active", "LayawayPlan", "{}", "status", R"("active")");
        row("plan without currency", "LayawayPlan", "{}", "currency", R"("KES")");
        row("payment without method", "LayawayPayment", "{}", "method", R"("M-Pesa")");
        row("job card without status", "ServiceJobCard", "{}", "status", R"("received")");
        row("schedule active by default", "RecurringSchedule", "{}", "is_active", "true");
        row("schedule switched off", "RecurringSchedule", R"({"is_active":false})", "is_active", "false");
        // The text "false" is not a JSON boolean, so it counts as no answer and the default true
        // stands. Only a real false, as in the row above, switches the schedule off.
        row("schedule flag as text stays active", "RecurringSchedule", R"({"is_active":"false"})",
            "is_active", "true");
        // A fraction is not cut down to a whole number: 2.5 gives the default 0, not 2.
        row("generated count fraction", "RecurringSchedule", R"({"generated_count":2.5})", "generated_count",
            "0");
        row("schedule frequency", "RecurringSchedule", "{}", "frequency", R"("monthly")");
        // A schedule stored before it kept its customer reads on, with no customer.
        row("schedule stored without its customer", "RecurringSchedule",
            R"({"customer_name":"Acme","customer_email":"a@acme.example"})", "customer_id", R"("")");
        row("schedule's customer", "RecurringSchedule", R"({"customer_id":"cus-9"})", "customer_id", R"("cus-9")");
        // Sales and customer modules.
        row("rule type", "PromoVoucherRule", "{}", "rule_type", R"("percent_code")");
        row("buy qty absent", "PromoVoucherRule", "{}", "buy_qty", "2");
        // Default and floor are separate rules. An absent buy_qty gives 2, but a stored 0 is a
        // valid number below the floor and is raised to 1.
        row("buy qty 0 floored", "PromoVoucherRule", R"({"buy_qty":0})", "buy_qty", "1");
        row("buy qty -3 floored", "PromoVoucherRule", R"({"buy_qty":-3})", "buy_qty", "1");
        // 3000000000 is above 2147483647, the largest 32-bit signed value. It is treated as
        // unreadable and gives the default 2, neither a wrapped number nor the floor 1.
        row("buy qty beyond 32 bits", "PromoVoucherRule", R"({"buy_qty":3000000000})", "buy_qty", "2");
        row("free qty 0 floored", "PromoVoucherRule", R"({"free_qty":0})", "free_qty", "1");
        row("happy hour start", "PromoVoucherRule", "{}", "start_hour", "16");
        row("happy hour end", "PromoVoucherRule", "{}", "end_hour", "19");
        // The default here is true, so a number 0 taken as a boolean would show up as false. The
        // row holds the reader to JSON booleans.
        row("rule active as number 0", "PromoVoucherRule", R"({"is_active":0})", "is_active", "true");
        row("cod amount as text", "DeliveryDispatch", R"({"cod_amount":"250"})", "cod_amount", "0");
        // The mirror of the rule row: the default is false, so a 1 must not mark the cash as
        // collected.
        row("cod collected as 1", "DeliveryDispatch", R"({"cod_collected":1})", "cod_collected", "false");
        row("dispatch status", "DeliveryDispatch", "{}", "status", R"("pending")");
        row("dispatch payment method", "DeliveryDispatch", "{}", "payment_method", R"("Cash")");
        row("containers issued 0", "ReturnableContainer", R"({"qty_issued":0})", "qty_issued", "1");
        row("containers issued absent", "ReturnableContainer", "{}", "qty_issued", "1");
        // This floor is 0 where the one for qty_issued is 1: nothing returned yet is a valid
        // state, but a negative count is not.
        row("containers returned -2", "ReturnableContainer", R"({"qty_returned":-2})", "qty_returned", "0");
        row("container mode", "ReturnableContainer", "{}", "mode", R"("deposit_paid")");
        row("container status", "ReturnableContainer", "{}", "status", R"("outstanding")");
        row("appointment start read", "ServiceAppointment", "{}", "start_time", R"("09:00")");
        // The number 900 is not turned into a time. It falls back to the same "09:00" that an
        // absent key gives.
        row("appointment start not text", "ServiceAppointment", R"({"start_time":900})", "start_time",
            R"("09:00")");
        row("appointment start kept", "ServiceAppointment", R"({"start_time":"14:30"})", "start_time",
            R"("14:30")");
        // A whole number under the floor is raised to 10, whereas the fraction in the next row is
        // rejected outright and gives the default 45, not 50.
        row("appointment duration 5", "ServiceAppointment", R"({"duration_minutes":5})", "duration_minutes",
            "10");
        row("appointment duration fraction", "ServiceAppointment", R"({"duration_minutes":50.5})",
            "duration_minutes", "45");
        row("appointment status", "ServiceAppointment", "{}", "status", R"("booked")");
        row("wallet entry type", "CustomerWalletLedgerEntry", "{}", "entry_type", R"("topup")");
        // The default is negative, so a floor of 0 on this field, like the one on qty_returned,
        // would break this row.
        row("membership visits", "CustomerMembership", "{}", "visits_remaining", "-1");
        row("membership cycle", "CustomerMembership", "{}", "billing_cycle", R"("monthly")");
        row("outwork status", "ExternalOutworkOrder", "{}", "status", R"("sent_out")");
        // Cash, bank and staff money.
        row("drawer movement type", "CashDrawerMovement", "{}", "movement_type", R"("safe_drop")");
        row("amount as text", "CashDrawerMovement", R"({"amount":"1500"})", "amount", "0");
        row("bank account code as number", "BankDepositSlipRecord", R"({"bank_account_code":1010})",
            "bank_account_code", R"("1010")");
        row("bank account name", "BankDepositSlipRecord", "{}", "bank_account_name",
            R"("Business Bank Account")");
        // The number 6300 is not converted to text: the result is the default "6500", where a
        // conversion would have given "6300".
        row("petty account as number", "PettyCashVoucher", R"({"expense_account_code":6300})",
            "expense_account_code", R"("6500")");
        row("petty entry type", "PettyCashVoucher", "{}", "entry_type", R"("voucher_payout")");
        row("cheque direction", "PostDatedCheque", "{}", "direction", R"("incoming_customer")");
        row("cheque status", "PostDatedCheque", "{}", "status", R"("pending")");
        row("advance type", "StaffAdvance", "{}", "advance_type", R"("salary_advance")");
        row("advance paid by", "StaffAdvance", "{}", "payment_method", R"("M-Pesa")");
        row("claim category", "StaffExpenseClaim", "{}", "category", R"("Fuel & Field Transport")");
        row("claim account", "StaffExpenseClaim", "{}", "expense_account_code", R"("6300")");
        row("claim status", "StaffExpenseClaim", "{}", "status", R"("submitted")");
        row("payroll regime", "StatutoryPayrollBreakdown", "{}", "regime", R"("KE_STATUTORY")");
        row("payroll net pay", "StatutoryPayrollBreakdown", "{}", "net_pay", "0");
        row("asset category", "FixedAsset", "{}", "category", R"("Equipment")");
        row("asset life", "FixedAsset", "{}", "useful_life_months", "60");
        row("asset life 0", "FixedAsset", R"({"useful_life_months":0})", "useful_life_months", "1");
        row("asset life -12", "FixedAsset", R"({"useful_life_months":-12})", "useful_life_months", "1");
        // 36.5 falls back to the default 60 rather than to 36 or to the floor 1. The floor applies
        // to whole numbers such as 0 and -12 above.
        row("asset life fraction", "FixedAsset", R"({"useful_life_months":36.5})", "useful_life_months",
            "60");
        row("asset method", "FixedAsset", "{}", "method", R"("straight_line")");
        row("asset rate", "FixedAsset", "{}", "annual_rate_percent", "25");
        row("asset status", "FixedAsset", "{}", "status", R"("active")");
        // Stock modules.
        row("loadout direction", "ConsignmentLoadout", "{}", "direction", R"("outward_agent")");
        row("loadout unit", "ConsignmentLoadout", "{}", "unit", R"("pcs")");
        row("loadout status", "ConsignmentLoadout", "{}", "status", R"("dispatched")");
        row("location type", "WarehouseLocation", "{}", "location_type", R"("warehouse")");
        // With a default of false, neither 1 nor the text "true" may make a location the default
        // one. Only the JSON true two rows on does.
        row("default location as 1", "WarehouseLocation", R"({"is_default":1})", "is_default", "false");
        row("default location as text", "WarehouseLocation", R"({"is_default":"true"})", "is_default",
            "false");
        row("default location", "WarehouseLocation", R"({"is_default":true})", "is_default", "true");
        row("returned qty as text", "SupplierPurchaseReturn", R"({"qty_returned":"3"})", "qty_returned", "0");
        row("settlement mode", "SupplierPurchaseReturn", "{}", "settlement_mode", R"("ap_credit_offset")");
        // Quantities like this one keep their fraction, unlike day and month counts, so the field
        // must not be read as a whole number.
        row("fractional write-off", "StockWastageEntry", R"({"qty_written_off":2.5})", "qty_written_off",
            "2.5");
        row("write-off reason", "StockWastageEntry", "{}", "reason_category", R"("expired")");
        // Sales-side modules.
        row("rental unit", "EquipmentRental", "{}", "unit", R"("pcs")");
        row("rental quantity", "EquipmentRental", "{}", "qty_rented", "1");
        // An explicit null reads like an absent key and gives the default 1, not 0.
        row("rental quantity null", "EquipmentRental", R"({"qty_rented":null})", "qty_rented", "1");
        row("rental days", "EquipmentRental", "{}", "days_booked", "1");
        row("rental status", "EquipmentRental", "{}", "status", R"("checked_out")");
        // A number in a text field is dropped, not spelled out: the name becomes empty rather than
        // "42".
        row("name as number", "EquipmentRental", R"({"customer_name":42})", "customer_name", R"("")");
        row("daily rate as text", "EquipmentRental", R"({"daily_rate":"350"})", "daily_rate", "0");
        row("days fraction", "EquipmentRental", R"({"days_booked":2.5})", "days_booked", "1");
        row("days whole", "EquipmentRental", R"({"days_booked":3})", "days_booked", "3");
        // What counts is the value, not how it is spelled: 3.0 has no fractional part and reads as
        // 3, while 2.5 two rows up gives the default 1.
        row("days whole as 3.0", "EquipmentRental", R"({"days_booked":3.0})", "days_booked", "3");
        // 5000000000 doesn't fit in 32 bits, so the default 1 is used instead of a truncated
        // number.
        row("days beyond 32 bits", "EquipmentRental", R"({"days_booked":5000000000})", "days_booked", "1");
        row("sla fraction", "AmcServiceContract", R"({"sla_response_hours":2.5})", "sla_response_hours", "4");
        row("visits per year", "AmcServiceContract", "{}", "preventive_visits_per_year", "4");
        // Both 0 and the text "false" leave restocking on, since the default is true. The JSON
        // false further down is what turns it off.
        row("restock as 0", "CustomerCreditNote", R"({"restock_inventory":0})", "restock_inventory", "true");
        row("restock as text", "CustomerCreditNote", R"({"restock_inventory":"false"})", "restock_inventory",
            "true");
        row("restock false", "CustomerCreditNote", R"({"restock_inventory":false})", "restock_inventory",
            "false");
        row("credit settlement", "CustomerCreditNote", "{}", "settlement_mode", R"("offset_deni_invoice")");
        row("credit quantity", "CustomerCreditNote", "{}", "qty_returned", "1");
        row("trade-in grade", "CustomerTradeIn", "{}", "condition_grade", R"("Grade A")");
        row("referral commission", "ExternalReferralPayout", "{}", "commission_percent", "5");
        row("referral withholding", "ExternalReferralPayout", "{}", "withholding_tax_percent", "5");
        row("referral status", "ExternalReferralPayout", "{}", "status", R"("unpaid")");
        row("retention released as 1", "ProjectContract", R"({"retention_released":1})", "retention_released",
            "false");
        row("retention percent", "ProjectContract", "{}", "retention_percent", "10");
        row("tariff absent", "UtilitySubMeter", "{}", "tariff_per_unit", "28.5");
        row("standing charge absent", "UtilitySubMeter", "{}", "standing_service_charge", "500");
        // A stored 0 is a real tariff and is kept. The default 28.5 is for an absent key, so the
        // reader can't treat zero as missing.
        row("tariff stored 0", "UtilitySubMeter", R"({"tariff_per_unit":0})", "tariff_per_unit", "0");
        row("utility type", "UtilitySubMeter", "{}", "utility_type", R"("electricity_kwh")");
        // Purchasing, production and stock.
        row("landed line unit", "LandedCostLine", "{}", "unit", R"("pcs")");
        row("landed line quantity", "LandedCostLine", "{}", "qty_received", "1");
        row("landed line weight", "LandedCostLine", "{}", "weight_kg_per_unit", "1");
        row("bid lead time", "SupplierRfqBid", "{}", "delivery_days", "1");
        row("bid lead time fraction", "SupplierRfqBid", R"({"delivery_days":2.5})", "delivery_days", "1");
        row("bid lead time 7.0", "SupplierRfqBid", R"({"delivery_days":7.0})", "delivery_days", "7");
        row("bid lead time as text", "SupplierRfqBid", R"({"delivery_days":"7"})", "delivery_days", "1");
        row("batch status", "ProductionBatch", "{}", "status", R"("completed")");
        row("batch quantity", "ProductionBatch", "{}", "planned_qty", "1");
        row("moisture absent", "OutgrowerProduceDelivery", "{}", "moisture_recorded_percent", "13.5");
        // Same rule as the zero tariff: a recorded 0 stays 0 and isn't replaced by 13.5.
        row("moisture 0", "OutgrowerProduceDelivery", R"({"moisture_recorded_percent":0})",
            "moisture_recorded_percent", "0");
        row("kit quantity as text", "ProductKitComponent", R"({"qty_per_kit":"2"})", "qty_per_kit", "1");
        row("qc status", "SupplierQcLot", "{}", "status", R"("quarantine")");
        row("fleet log type", "FleetVehicleLog", "{}", "log_type", R"("fuel")");
        row("rfq status", "SupplierRfq", "{}", "status", R"("open")");
        row("rfq quantity", "SupplierRfq", "{}", "requested_qty", "1");
        row("shipment basis", "LandedCostShipment", "{}", "allocation_basis", R"("value")");
        // Finance modules.
        row("foreign currency", "ForeignVendorBill", "{}", "foreign_currency", R"("USD")");
        row("booking rate", "ForeignVendorBill", "{}", "booking_spot_rate", "129");
        row("settlement rate", "ForeignVendorBill", "{}", "settlement_spot_rate", "129");
        // Text is not parsed as a number, so "140" gives the default 129.
        row("booking rate as text", "ForeignVendorBill", R"({"booking_spot_rate":"140"})",
            "booking_spot_rate", "129");
        row("base currency", "ForeignVendorBill", "{}", "base_currency", R"("KES")");
        row("bill status", "ForeignVendorBill", "{}", "status", R"("open_payable")");
        row("insurer read", "InsuranceSplitClaim", "{}", "insurer_panel_name", R"("SHA")");
        row("insurer not text", "InsuranceSplitClaim", R"({"insurer_panel_name":7})", "insurer_panel_name",
            R"("SHA")");
        // The key is present and holds text, so the empty insurer is kept. "SHA" stands in for an
        // absent key or a value that isn't text, as the two rows above show.
        row("insurer empty kept", "InsuranceSplitClaim", R"({"insurer_panel_name":""})", "insurer_panel_name",
            R"("")");
        row("copay method", "InsuranceSplitClaim", "{}", "copay_payment_method", R"("M-Pesa")");
        // A note count with a fraction is dropped to 0, not rounded to 3 or 4, while 3.0 two rows
        // down counts as 3.
        row("notes 3.5", "ShiftCashCount", R"({"n500":3.5})", "n500", "0");
        row("notes as text", "ShiftCashCount", R"({"n500":"3"})", "n500", "0");
        row("notes 3.0", "ShiftCashCount", R"({"n500":3.0})", "n500", "3");
        row("term absent", "DeferredRevenueSchedule", "{}", "term_months", "12");
        // Unlike an asset's useful life, which is raised to 1, a stored term of 0 stays 0. Code
        // that divides by this field can't rely on the reader to rule zero out. The same goes for
        // tenor_months below.
        row("term 0", "DeferredRevenueSchedule", R"({"term_months":0})", "term_months", "0");
        row("tenor absent", "BusinessLoanFacility", "{}", "tenor_months", "24");
        row("tenor 0", "BusinessLoanFacility", R"({"tenor_months":0})", "tenor_months", "0");
        row("loan rate", "BusinessLoanFacility", "{}", "annual_interest_rate_percent", "16");
        row("remittance paid by", "StatutoryRemittance", "{}", "payment_method", R"("Bank Transfer")");
    }
    // Runs once per row of reading_data and compares the written form, so a row covers the reader
    // and the writer together: {"buy_qty":0} is read as 1 and must be written as 1.
    void reading()
    {
        QFETCH(QString, record);
        QFETCH(QString, json);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // If the writer leaves the key out, value() returns an undefined value, which fails either
        // branch below.
        const QJsonValue got = readThenWrite(record, modulerecords::parse(json)).value(key);
        const QJsonValue want = parseValue(expected);
        if (want.isDouble()) {
            QVERIFY2(got.isDouble(), qPrintable(key + " is not a number"));
            QCOMPARE(got.toDouble(), want.toDouble());
        } else {
            // Strings and booleans are compared as JSON values, so the type counts too: the text
            // "true" doesn't equal the boolean true.
            QCOMPARE(got, want);
        }
    }

    void appointmentStartsAtNineWhenNew() { modulerecords::appointmentStartsAtNineWhenNew(); }
    void insurerIsReaderOnly() { modulerecords::insurerIsReaderOnly(); }
    void promoFloorsApplyOnlyOnRead() { modulerecords::promoFloorsApplyOnlyOnRead(); }
    void assetLifeFloorAppliesOnlyOnRead() { modulerecords::assetLifeFloorAppliesOnlyOnRead(); }
    void walletEntryHasNoTenant() { modulerecords::walletEntryHasNoTenant(); }
    void extraKeysIgnored() { modulerecords::extraKeysIgnored(); }
    // The count column is the expected number of components. A value that isn't an array gives no
    // lines, and a lone object is not taken as a list of one.
    void nestedLines_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("count");
        QTest::newRow("absent") << "{}" << 0;
        QTest::newRow("null") << R"({"components":null})" << 0;
        QTest::newRow("object") << R"({"components":{"item_id":"a"}})" << 0;
        QTest::newRow("text") << R"({"components":"a,b"})" << 0;
        // The bare 5 counts as a line as well, hence 3 and not 2. This is the one row with a count
        // of 3, which nestedLines() uses to decide whether to look inside the lines.
        QTest::newRow("two objects and a number")
            << R"({"components":[{"item_id":"a","qty":2},{"component_item_id":"b"},5]})" << 3;
    }
    void nestedLines() { modulerecords::nestedLines(); }
    void planLines() { modulerecords::planLines(); }
    void collectionLinesSkipNonObjects() { modulerecords::collectionLinesSkipNonObjects(); }
    void storedList() { modulerecords::storedList(); }
    void layawayBalance_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("balance");
        QTest::newRow("active") << "active" << 10000.0 << 2500.0 << 7500.0;
        // A completed plan owes nothing even though 10000 - 2500 leaves 7500 unpaid: the status
        // decides before the sums do. Cancelled plans follow the same rule.
        QTest::newRow("completed") << "completed" << 10000.0 << 2500.0 << 0.0;
        QTest::newRow("cancelled") << "cancelled" << 10000.0 << 2500.0 << 0.0;
        // 10000 - 12000 is -2000, and the balance stops at 0 instead of going negative.
        QTest::newRow("overpaid") << "active" << 10000.0 << 12000.0 << 0.0;
        // With a capital C the status is not the closed one, so the plan still owes 10000 - 0 =
        // 10000.
        QTest::newRow("status compared exactly") << "Completed" << 10000.0 << 0.0 << 10000.0;
    }
    void layawayBalance() { modulerecords::layawayBalance(); }
    void shiftCount_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<double>("counted");
        QTest::addColumn<double>("variance");
        // 2 x 1000 + 1 x 500 + 3 x 1 = 2503 counted, and 2503 - 2500 expected gives 3. A positive
        // variance means more cash than expected.
        QTest::newRow("over by 3") << R"({"n1000":2,"n500":1,"c1":3,"system_expected_cash":2500})" << 2503.0
                                   << 3.0;
        // One of each: 1000 + 500 + 200 + 100 + 50 + 40 + 20 + 10 + 5 + 1 = 1926, and 1926 - 2000
        // = -74. A denomination left out of the sum or given the wrong weight changes the total.
        QTest::newRow("every denomination")
            << R"({"n1000":1,"n500":1,"n200":1,"n100":1,"n50":1,"c40":1,"c20":1,"c10":1,"c5":1,"c1":1,"system_expected_cash":2000})"
            << 1926.0 << -74.0;
        // Absent counts are 0, so the whole expected 150 shows as a shortage of -150.
        QTest::newRow("empty drawer") << R"({"system_expected_cash":150})" << 0.0 << -150.0;
    }
    void shiftCount() { modulerecords::shiftCount(); }
    // The amount isn't a column: drawerEffect() sets it to 500 for each row, so the effects here
    // must change with it. Only the sign depends on the type.
    void drawerEffect_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("effect");
        QTest::newRow("float top-up") << "cash_in" << 500.0;
        QTest::newRow("safe drop") << "safe_drop" << -500.0;
        QTest::newRow("counter expense") << "petty_cash" << -500.0;
        QTest::newRow("payout") << "petty_payout" << -500.0;
    }
    void drawerEffect() { modulerecords::drawerEffect(); }
    void purchaseReturnMetaType() { modulerecords::purchaseReturnMetaType(); }
    void bankDepositMetaType() { modulerecords::bankDepositMetaType(); }
};

QTEST_GUILESS_MAIN(ModuleRecordsTest)
#include "tst_module_records.moc"
