// The till's gate desks as an operator meets them: the figures a row shows
// (worked with the floors the workflows bill with) and the gates that refuse,
// the second steps run from a row with the evidence and figures they ask
// for, and the card desk's live bill. Screens of a row desk, a two-step desk
// and a card desk in both themes are saved to be looked at.
#include "DeskFixture.h"
#include "ShotFolder.h"

#include "records/Documents.h"
#include "records/industry/SchoolBusTransportPass.h"
#include "uikit/Theme.h"

#include <QDir>
#include <QLineEdit>
#include <QStyleOptionFrame>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// "column=text" pairs: each cell of the first row as it must read.
void compareCells(const DeskFixture &f, const QStringList &cells)
{
    for (const QString &pair : cells) {
        const int column = pair.section(QLatin1Char('='), 0, 0).toInt();
        QCOMPARE(f.cell(0, column), pair.section(QLatin1Char('='), 1));
    }
}

// The document a cell names after its "✓ " mark, as the vault stored it.
FinancialDocument documentIn(const DeskFixture &f, const QString &cell)
{
    FinancialDocument doc;
    QString number = cell;
    number.remove(QStringLiteral("✓ "));
    number = number.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('/'), 0, 0).trimmed();
    f.vault()->findDocumentByNumber(f.vault()->currentTenantId(), number, &doc);
    return doc;
}

// The answers a person would give a row action's question, as the form
// hands them on: the typed pairs, the rest as the question preset them.
DeskForm answersFor(const DeskQuestion &question, const QStringList &pairs)
{
    DeskForm form;
    for (const DeskInput &input : question.inputs) {
        QVariant value;
        if (input.kind == DeskInputKind::Integer || input.kind == DeskInputKind::Number)
            value = input.value;
        else if (input.kind == DeskInputKind::Text)
            value = input.initial;
        else
            value = input.values.isEmpty() ? input.items.value(0) : input.values.value(0);
        for (const QString &pair : pairs) {
            if (pair.section(QLatin1Char('='), 0, 0) != input.name) continue;
            const QString typed = pair.section(QLatin1Char('='), 1);
            // A choice hands on the value of the label chosen.
            const int chosen = int(input.items.indexOf(typed));
            value = chosen >= 0 && chosen < input.values.size() ? input.values.value(chosen) : typed.trimmed();
        }
        form.values.push_back(value);
    }
    return form;
}

} // namespace

class TestGateDesks : public QObject {
    Q_OBJECT

private slots:
    void cellFigures_data();
    void cellFigures();
    void secondSteps_data();
    void secondSteps();
    void secondStepRefused_data();
    void secondStepRefused();
    void sessionsCountToTheBooking_data();
    void sessionsCountToTheBooking();
    void enrolmentSplit_data();
    void enrolmentSplit();
    void cohortBillFollowsTheForm();
    void meterStandingChargeShown_data();
    void meterStandingChargeShown();
    void tripModePricesTheTerm();
    void pledgeBalanceFollowsTheForm();
    void screens_data();
    void screens();
};

void TestGateDesks::cellFigures_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("message");  // the toast's message begins with it
    QTest::addColumn<QString>("document"); // "kind total payment" of the document in the last column
    QTest::addColumn<int>("documentColumn");

    const QStringList guest{QStringLiteral("guest=Otieno Family Safari")};
    QTest::newRow("charter full to its seats") << "safari_vessel_manifests" << (guest + QStringList{"capacity=7", "pax=7"})
                                               << true << QStringList{"2=7 / 7 seats", "3=KES 119,500"}
                                               << "Receipt " << "receipt 119500 M-Pesa" << 4;
    QTest::newRow("charter over its seats")
        << "safari_vessel_manifests" << (guest + QStringList{"capacity=7", "pax=8"}) << false << QStringList{}
        << "Manifest Capacity Gate Blocked: Booked passengers exceed licensed vessel/cruiser seat capacity." << ""
        << 0;
    QTest::newRow("charter levy on six seats, paid in cash")
        << "safari_vessel_manifests" << (guest + QStringList{"tender=Cash"}) << true
        << QStringList{"3=KES 105,000"} << "Receipt " << "receipt 105000 Cash" << 4;
    QTest::newRow("rider hands in the whole COD")
        << "rider_cod_remittance" << QStringList{"rider=Juma KMFA 221B", "merchant=Duka Online"} << true
        << QStringList{"1=Juma KMFA 221B -> Duka Online", "2=KES 48,000", "4=KES 44,400"} << "Fee Receipt " << ""
        << 0;
    QTest::newRow("rider short of the COD")
        << "rider_cod_remittance" << QStringList{"rider=Juma KMFA 221B", "merchant=Duka Online", "remitted=45000"}
        << false << QStringList{}
        << "Rider COD Gate Blocked: Rider cash/M-Pesa remittance is short of gross COD collected." << "" << 0;
    QTest::newRow("meter vend 1650 at 25 a kWh")
        << "prepaid_kwh_token_vending" << QStringList{"unit=Block C Apt 12"} << true
        << QStringList{"1=Block C Apt 12 (STS-3728-9901)", "2=60.0 kWh"} << "" << "" << 0;
    QTest::newRow("ambulance billed to the insurer")
        << "ambulance_dispatch" << QStringList{"patient=Jubilee Insurance · P. Wanjiku"} << true
        << QStringList{"2=40 km · 100L O2", "3=KES 24,500"} << "Document " << "invoice 24500" << 4;
    QTest::newRow("ambulance paid by the patient")
        << "ambulance_dispatch"
        << QStringList{"patient=P. Wanjiku", "km=0", "oxygen=0", "settlement=Direct Patient Receipt", "tender=Card"}
        << true << QStringList{"3=KES 13,000"} << "Document " << "receipt 13000 Card" << 4;
    QTest::newRow("barrier: a started hour counts whole")
        << "car_park_barrier_desk" << QStringList{"plate=kdn 882l", "hours=2.01"} << true
        << QStringList{"1=KDN 882L · Hourly Visitor Tariff", "2=2.0 hrs", "3=KES 300"} << "Receipt " << "" << 0;
    QTest::newRow("barrier: lost ticket whatever the hours")
        << "car_park_barrier_desk" << QStringList{"plate=KDN 882L", "mode=Lost Ticket Penalty", "hours=9"} << true
        << QStringList{"1=KDN 882L · Lost Ticket Penalty", "3=KES 1,000"} << "Receipt " << "receipt 1000 M-Pesa"
        << 4;
    QTest::newRow("depot inside the free days bills the lift")
        << "container_depot_demurrage" << QStringList{"consignee=Siginon Clearing", "yard=3", "free=4"} << true
        << QStringList{"2=0d (3d total)", "3=KES 12,000"} << "Receipt " << "" << 0;
    QTest::newRow("depot demurrage past the free days")
        << "container_depot_demurrage" << QStringList{"consignee=Siginon Clearing"} << true
        << QStringList{"2=5d (9d total)", "3=KES 54,500"} << "Receipt " << "" << 0;
    QTest::newRow("depot without a release order")
        << "container_depot_demurrage" << QStringList{"consignee=Siginon Clearing", "release="} << false
        << QStringList{} << "ICD Gate-Out Blocked: Valid Customs Release Order" << "" << 0;
    QTest::newRow("lab result above its own range")
        << "diagnostic_lab_specimens"
        << QStringList{"patient=Mary Atieno", "panel=Serum Potassium (3.5-5.1 mmol/L)", "result=6.8", "low=3.5",
                       "high=5.1"}
        << true << QStringList{"2=6.8 [HIGH / CRITICAL (H)]", "4=Pending Sign-Off"} << "Receipt " << "" << 0;
    QTest::newRow("lab result on its low bound")
        << "diagnostic_lab_specimens" << QStringList{"patient=Mary Atieno", "result=3.9"} << true
        << QStringList{"2=3.9 [NORMAL]"} << "Receipt " << "" << 0;
    QTest::newRow("lab result under its range")
        << "diagnostic_lab_specimens" << QStringList{"patient=Mary Atieno", "result=3.8"} << true
        << QStringList{"2=3.8 [LOW (L)]"} << "Receipt " << "" << 0;
    QTest::newRow("bunkering at the desk's defaults")
        << "marine_ship_bunkering" << QStringList{"client=MV Lamu Star IMO 9321"} << true
        << QStringList{"3=KES 4,840,000"} << "Receipt " << "receipt 4840000 Bank Transfer" << 4;
    QTest::newRow("charter flight at its half-hour floor")
        << "charter_aviation_flight" << QStringList{"client=Mara Sky Safaris", "qty=0.5"} << true
        << QStringList{"3=KES 90,000"} << "Receipt " << "" << 0;
    QTest::newRow("fibre loss on its limit")
        << "fiber_optic_osp" << QStringList{"client=Safaricom OSP", "reading=0.35"} << true
        << QStringList{"2=0.35 dB/km ✓", "3=KES 1,700,000"} << "Receipt " << "" << 0;
    QTest::newRow("fibre loss past its limit")
        << "fiber_optic_osp" << QStringList{"client=Safaricom OSP", "reading=0.36"} << false << QStringList{}
        << "Fiber OTDR Attenuation Gate Blocked:" << "" << 0;
    QTest::newRow("transformer oil on its limit")
        << "hv_transformer_oil" << QStringList{"client=KPLC Juja Substation", "reading=60"} << true
        << QStringList{"2=60.0 kV ✓", "3=KES 420,000"} << "Receipt " << "" << 0;
    QTest::newRow("transformer oil under its limit")
        << "hv_transformer_oil" << QStringList{"client=KPLC Juja Substation", "reading=59.99"} << false
        << QStringList{} << "HV Transformer Dielectric BDV Gate Blocked:" << "" << 0;
    QTest::newRow("signed-off job without its reference")
        << "kitchen_duct_cleaning" << QStringList{"client=Java House Kimathi St", "ref= "} << false << QStringList{}
        << "NFPA-96" << "" << 0;
    QTest::newRow("dental split between patient and insurer")
        << "dental_tooth_chart" << QStringList{"patient=Wanjiru Kamau", "tender=Cash"} << true
        << QStringList{"1=Wanjiru Kamau · FDI #16, #26 (Zirconia Crown + Root Canal)", "2=KES 28,000"}
        << "" << "receipt 10000 Cash" << 3;
    QTest::newRow("dental cover equal to the gross")
        << "dental_tooth_chart" << QStringList{"patient=Wanjiru Kamau", "cover=28000"} << true
        << QStringList{"3= (0)"} << " / " << "invoice 28000" << 4;
    QTest::newRow("dental without cover")
        << "dental_tooth_chart" << QStringList{"patient=Wanjiru Kamau", "cover=0"} << true
        << QStringList{"4= (0)"} << "" << "receipt 28000 M-Pesa" << 3;
    QTest::newRow("dental cover above the gross")
        << "dental_tooth_chart" << QStringList{"patient=Wanjiru Kamau", "cover=30000"} << false << QStringList{}
        << "Enter patient name, FDI tooth chart #, gross fee, and valid insurer cover (<= gross fee)." << "" << 0;
    QTest::newRow("waybill on its volumetric weight")
        << "air_freight_awb" << QStringList{"shipper=Kenya Flowers Ltd"} << true
        << QStringList{"2=24.0 kg (vol 24.0)", "3=KES 24,960"} << "Receipt " << "receipt 24960 M-Pesa" << 4;
    QTest::newRow("waybill on its actual weight")
        << "air_freight_awb" << QStringList{"shipper=Kenya Flowers Ltd", "weight=30"} << true
        << QStringList{"2=30.0 kg (vol 24.0)", "3=KES 30,825"} << "Receipt " << "" << 0;
    QTest::newRow("waybill of a flat parcel")
        << "air_freight_awb" << QStringList{"shipper=Kenya Flowers Ltd", "length=1"} << true
        << QStringList{"2=18.0 kg (vol 0.4)", "3=KES 19,095"} << "Receipt " << "" << 0;
    QTest::newRow("berth with shore power")
        << "marina_yacht_berths" << QStringList{"vessel=SY Kilifi Dawn · Capt. Hamisi"} << true
        << QStringList{"2=42ft × 5n", "3=KES 48,450"} << "Receipt " << "" << 0;
    QTest::newRow("berth without shore power")
        << "marina_yacht_berths" << QStringList{"vessel=SY Kilifi Dawn · Capt. Hamisi", "power=0"} << true
        << QStringList{"3=KES 43,200"} << "Receipt " << "" << 0;
    QTest::newRow("berth without the harbour's clearance")
        << "marina_yacht_berths" << QStringList{"vessel=SY Kilifi Dawn · Capt. Hamisi", "clearance= "} << false
        << QStringList{} << "Marina Port Clearance Gate Blocked:" << "" << 0;
    QTest::newRow("fee note within the trust money")
        << "advocate_trust_matters" << QStringList{"matter=Nyayo Estate Conveyancing"} << true
        << QStringList{"2=KES 155,000", "3=KES 345,000"} << "Invoice " << "invoice 155000" << 4;
    QTest::newRow("fee note above the trust money")
        << "advocate_trust_matters" << QStringList{"matter=Nyayo Estate Conveyancing", "escrow=100000"} << true
        << QStringList{"2=KES 155,000", "3=KES 0"} << "Invoice " << "" << 0;
    QTest::newRow("fee note without a practising certificate")
        << "advocate_trust_matters" << QStringList{"matter=Nyayo Estate Conveyancing", "advocate="} << false
        << QStringList{} << "Advocate Practice Gate Blocked:" << "" << 0;
    QTest::newRow("lodge folio of a family")
        << "safari_lodge_folios" << QStringList{"guest=The Otienos · Kisumu"} << true
        << QStringList{"2=2A/1C × 3n", "3=KES 185,000"} << "Receipt " << "receipt 185000 M-Pesa" << 4;
    QTest::newRow("lodge folio of one guest for a night")
        << "safari_lodge_folios" << QStringList{"guest=A. Mwangi · Nakuru", "adults=1", "children=0", "nights=1"}
        << true << QStringList{"2=1A/0C × 1n", "3=KES 36,000"} << "Receipt " << "" << 0;
    QTest::newRow("charging past its grace minutes")
        << "ev_charging_station" << QStringList{"driver=RFID-0091 · KDP 400E"} << true
        << QStringList{"2=48.0 kWh + 10m idle", "3=KES 2,410"} << "Receipt " << "" << 0;
    QTest::newRow("charging within its grace minutes")
        << "ev_charging_station" << QStringList{"driver=RFID-0091 · KDP 400E", "idle=5"} << true
        << QStringList{"2=48.0 kWh + 0m idle", "3=KES 2,160"} << "Receipt " << "" << 0;
    QTest::newRow("aircraft fuelled and hangared")
        << "aviation_fbo_handling" << QStringList{"aircraft=5Y-SAF · Cessna Citation XLS"} << true
        << QStringList{"2=1200L + 2n", "3=KES 308,000"} << "Receipt " << "receipt 308000 Bank Transfer" << 4;
    QTest::newRow("aircraft handled only")
        << "aviation_fbo_handling" << QStringList{"aircraft=5Y-SAF · Cessna Citation XLS", "fuel=0", "hangar=0"}
        << true << QStringList{"2=0L + 0n", "3=KES 30,000"} << "Receipt " << "" << 0;
    QTest::newRow("aircraft without its flight plan")
        << "aviation_fbo_handling" << QStringList{"aircraft=5Y-SAF · Cessna Citation XLS", "flightplan= "} << false
        << QStringList{} << "Aviation FBO Safety Gate Blocked:" << "" << 0;
    QTest::newRow("tow claimed from the insurer")
        << "roadside_tow_recovery" << QStringList{"owner=APA Insurance · J. Ouma"} << true
        << QStringList{"2=55.0 km", "3=KES 22,000"} << "Billed " << "invoice 22000" << 4;
    QTest::newRow("tow paid by the owner, distance to the metre")
        << "roadside_tow_recovery"
        << QStringList{"owner=J. Ouma", "km=12.34", "settlement=Cash / M-Pesa Receipt", "tender=Cash"} << true
        << QStringList{"2=12.3 km", "3=KES 13,468"} << "Billed " << "receipt 13468 Cash" << 4;
    QTest::newRow("rug washed by its exact area")
        << "carpet_rug_cleaning" << QStringList{"client=Halima 0722 410 220", "area=120.6"} << true
        << QStringList{"2=121 sq-ft", "3=KES 11,751"} << "Receipt " << "receipt 11751 M-Pesa" << 4;
    QTest::newRow("fourball teeing off")
        << "golf_country_club" << QStringList{"member=Karen Fourball"} << true
        << QStringList{"2=4 players", "3=KES 18,000"} << "Receipt " << "receipt 18000 M-Pesa" << 4;
    QTest::newRow("bus pass one way, its tariff typed over")
        << "school_bus_transport"
        << QStringList{"student=Amani Otieno (Mrs. Otieno)", "trip=One-Way Only", "tariff=12500", "paid=12500"}
        << true << QStringList{"2=One-Way Only", "3=KES 12,500"} << "Receipt " << "" << 0;
    QTest::newRow("bus pass short of its term")
        << "school_bus_transport" << QStringList{"student=Amani Otieno (Mrs. Otieno)", "paid=17000"} << false
        << QStringList{} << "School Bus Boarding Gate Blocked: Term transport balance KES 1000 remains unpaid." << ""
        << 0;
    QTest::newRow("donor gift to the general fund by cheque")
        << "church_ngo_donor_ledger"
        << QStringList{"donor=St. Andrew's Men Fellowship", "restriction=Unrestricted / General Tithe", "tender=Cheque"}
        << true
        << QStringList{"1=St. Andrew's Men Fellowship · Building Fund Pledge [General]", "2=40% · Bal 60,000",
                       "3=KES 40,000"}
        << "Tax-Exempt " << "receipt 40000 Cheque" << 4;
    QTest::newRow("donor gives more than pledged")
        << "church_ngo_donor_ledger" << QStringList{"donor=Grace Wanjiku", "given=120000"} << true
        << QStringList{"1=Grace Wanjiku · Building Fund Pledge [Restricted]", "2=100% · Bal 0"} << "Tax-Exempt "
        << "receipt 120000 M-Pesa" << 4;
    QTest::newRow("donor gift without a pledge")
        << "church_ngo_donor_ledger" << QStringList{"donor=Grace Wanjiku", "pledged=0", "given=5000"} << true
        << QStringList{"2=100% · Bal 0"} << "Tax-Exempt " << "" << 0;
    QTest::newRow("pet stay with the spa")
        << "pet_boarding_kennel" << QStringList{"owner=J. Kamau · Simba", "tender=Card"} << true
        << QStringList{"2=5 nights", "3=KES 15,500"} << "Receipt " << "receipt 15500 Card" << 4;
    // The add-ons, surcharges, penalties, cover and bonus rates typed are the ones billed.
    QTest::newRow("pet stay without the spa")
        << "pet_boarding_kennel" << QStringList{"owner=J. Kamau · Simba", "tender=Card", "spa=0"} << true
        << QStringList{"3=KES 12,500"} << "Receipt " << "receipt 12500 Card" << 4;
    QTest::newRow("charging at the idle penalty typed")
        << "ev_charging_station" << QStringList{"driver=RFID-0091 · KDP 400E", "idlerate=40"} << true
        << QStringList{"2=48.0 kWh + 10m idle", "3=KES 2,560"} << "Receipt " << "receipt 2560 M-Pesa" << 4;
    QTest::newRow("lodge folio without extras")
        << "safari_lodge_folios" << QStringList{"guest=The Otienos · Kisumu", "extras=0"} << true
        << QStringList{"3=KES 171,000"} << "Receipt " << "receipt 171000 M-Pesa" << 4;
    QTest::newRow("waybill at the fuel surcharge typed")
        << "air_freight_awb" << QStringList{"shipper=Kenya Flowers Ltd", "fuel=10"} << true
        << QStringList{"3=KES 23,940"} << "Receipt " << "receipt 23940 M-Pesa" << 4;
    QTest::newRow("rug washed without stain treatment")
        << "carpet_rug_cleaning" << QStringList{"client=Halima 0722 410 220", "area=120.6", "stain=0"} << true
        << QStringList{"3=KES 10,251"} << "Receipt " << "receipt 10251 M-Pesa" << 4;
    QTest::newRow("pour without the pump")
        << "readymix_concrete" << QStringList{"site=Two Rivers Podium", "pump=0"} << true
        << QStringList{"3=KES 100,000.00"} << "Invoice " << "invoice 100000" << 4;
    QTest::newRow("scan at the insurer cover typed")
        << "diagnostic_radiology" << QStringList{"patient=Achieng Otieno · MRI Lumbar Spine", "cover=50"} << true
        << QStringList{"2=Co-Pay KES 14250 · Ins 14250"} << "Co-Pay " << "" << 0;
    QTest::newRow("grading at the bonus rate typed")
        << "factory_produce_grading" << QStringList{"grower=Wanjiku Mwangi", "bonus=25"} << true
        << QStringList{"2=184.0 kg", "4=KES 4,600"} << "Advance " << "" << 0;
}

void TestGateDesks::cellFigures()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, inputs);
    QFETCH(bool, saved);
    QFETCH(QStringList, cells);
    QFETCH(QString, message);
    QFETCH(QString, document);
    QFETCH(int, documentColumn);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    fillForm(f.dialog(), inputs);
    if (QTest::currentTestFailed()) return;
    f.clickPrimary();
    const QStringList toast = deskToast(f.dialog());
    QVERIFY2(toast.value(1).startsWith(message), qPrintable(toast.join(QLatin1Char('|'))));
    f.dialog()->reload();
    QCOMPARE(f.rows(), saved ? 1 : 0);
    if (!saved) {
        // Refused: every input as it was typed.
        for (const QString &pair : inputs)
            if (auto *edit = f.dialog()->findChild<QLineEdit *>(pair.section(QLatin1Char('='), 0, 0)))
                QCOMPARE(edit->text(), pair.section(QLatin1Char('='), 1));
        return;
    }
    compareCells(f, cells);
    if (!document.isEmpty()) {
        const FinancialDocument doc = documentIn(f, f.cell(0, documentColumn));
        const QStringList expected = document.split(QLatin1Char(' '));
        QCOMPARE(doc.doc_type, expected.value(0));
        QCOMPARE(doc.grand_total, expected.value(1).toDouble());
        if (expected.size() > 2) QCOMPARE(doc.payment_method, expected.mid(2).join(QLatin1Char(' ')));
    }
}

void TestGateDesks::secondSteps_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("intake");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("actionText"); // after the step; "✓ doc" names the document issued
    QTest::addColumn<QString>("document");   // "kind total" of that document; empty: none is issued
    QTest::addColumn<QString>("again");      // the workflow's refusal of a second run on the same entry

    QTest::newRow("lab result released by its signer")
        << "diagnostic_lab_specimens" << QStringList{"patient=Mary Atieno"}
        << QStringList{"signer=Dr. Amina Njeri KMLTTB/2291"} << true
        << QStringList{"4=✓ Dr. Amina Njeri KMLTTB/2291"} << "✓ Released" << ""
        << "Lab report LAB-SPC-0001 has already been released by Dr. Amina Njeri KMLTTB/2291 at "
           "2026-03-02T09:30:00.000Z; nothing was changed.";
    QTest::newRow("lab result without a signer")
        << "diagnostic_lab_specimens" << QStringList{"patient=Mary Atieno"} << QStringList{"signer= "} << false
        << QStringList{"4=Pending Sign-Off"} << "" << "" << "";
    QTest::newRow("kit back clean")
        << "studio_gear_rental" << QStringList{"client=Savannah Films"} << QStringList{} << true
        << QStringList{"2=KES 54,000", "4=✓ Refund 30,000"} << "✓ CLEAN-REFUND" << ""
        << "Studio rental STU-GER-0001 has already been returned and settled.";
    QTest::newRow("kit back a day late and damaged")
        << "studio_gear_rental" << QStringList{"client=Savannah Films"}
        << QStringList{"late=1", "damage=2000", "tender=Cash"} << true << QStringList{"4=✓ Refund 5,500"}
        << "✓ " << "receipt 24500" << "Studio rental STU-GER-0001 has already been returned and settled.";
    QTest::newRow("room cleared clean by its warden")
        << "student_hostel_rooms" << QStringList{"student=Brian Kiprono SCT/211"}
        << QStringList{"warden=Warden M. Achieng"} << true << QStringList{"2=KES 32,500", "4=✓ Refund 5,000"}
        << "✓ CLEAN-CAUTION-REFUND" << "" << "Hostel allocation HST-RM-0001 has already been cleared.";
    QTest::newRow("room damage charged against the caution")
        << "student_hostel_rooms" << QStringList{"student=Brian Kiprono SCT/211"}
        << QStringList{"warden=Warden M. Achieng", "damage=1500"} << true << QStringList{"4=✓ Refund 3,500"}
        << "✓ " << "receipt 1500" << "Hostel allocation HST-RM-0001 has already been cleared.";
    QTest::newRow("room without a warden")
        << "student_hostel_rooms" << QStringList{"student=Brian Kiprono SCT/211"} << QStringList{"warden="}
        << false << QStringList{"4=Active Resident"} << "" << "" << "";
    QTest::newRow("ward discharge bills the stay that happened")
        << "medical_ward_admissions" << QStringList{"patient=Grace Mumbi"}
        << QStringList{"days=6", "theatre=30000", "nursing=8000", "clinician=Dr. Achieng Otieno"} << true
        << QStringList{"3=KES 77,000", "4=✓ By Dr. Achieng Otieno"} << "✓ " << "receipt 62000"
        << "Ward admission WRD-ADM-0001 is already discharged and cleared.";
    // The form starts at the usual stay: only the clinician is typed.
    QTest::newRow("ward discharge at the form's first values")
        << "medical_ward_admissions" << QStringList{"patient=Grace Mumbi"}
        << QStringList{"clinician=Attending Clinician"} << true
        << QStringList{"3=KES 58,000", "4=✓ By Attending Clinician"} << "✓ " << "receipt 43000"
        << "Ward admission WRD-ADM-0001 is already discharged and cleared.";
    QTest::newRow("ward discharge invoiced to the insurer")
        << "medical_ward_admissions" << QStringList{"patient=Grace Mumbi"}
        << QStringList{"kind=Insurer Invoice", "clinician=Dr. Achieng Otieno"} << true
        << QStringList{"3=KES 58,000"} << "✓ " << "invoice 43000"
        << "Ward admission WRD-ADM-0001 is already discharged and cleared.";
    QTest::newRow("ward deposit covers the bill")
        << "medical_ward_admissions" << QStringList{"patient=Grace Mumbi", "deposit=60000"}
        << QStringList{"clinician=Dr. Achieng Otieno"} << true << QStringList{"4=✓ By Dr. Achieng Otieno"}
        << "✓ COVERED-BY-DEPOSIT" << "" << "Ward admission WRD-ADM-0001 is already discharged and cleared.";
    QTest::newRow("ward discharge without a clinician")
        << "medical_ward_admissions" << QStringList{"patient=Grace Mumbi"} << QStringList{"clinician= "} << false
        << QStringList{"4=Admitted"} << "" << "" << "";
    QTest::newRow("event settles the tickets the box office sold")
        << "event_ticketing_desk" << QStringList{"event=Koroga Festival · Uhuru Gardens", "promoter=Blankets & Wine Ltd"}
        << QStringList{} << true << QStringList{"2=10 / 500 (QR 10)", "3=KES 29,000", "4=✓ Net 26,100"} << "✓ "
        << "receipt 2900" << "Event campaign EVT-TKT-0001 is already settled and closed.";
    QTest::newRow("event settles typed sales and scans")
        << "event_ticketing_desk" << QStringList{"event=Koroga Festival · Uhuru Gardens", "promoter=Blankets & Wine Ltd"}
        << QStringList{"vip=10", "regular=20", "scans=25", "tender=Cash"} << true
        << QStringList{"2=30 / 500 (QR 25)", "3=KES 80,000", "4=✓ Net 72,000"} << "✓ " << "receipt 8000"
        << "Event campaign EVT-TKT-0001 is already settled and closed.";
    QTest::newRow("event closed with nothing sold")
        << "event_ticketing_desk" << QStringList{"event=Koroga Festival · Uhuru Gardens", "promoter=Blankets & Wine Ltd"}
        << QStringList{"vip=0", "regular=0", "scans=0"} << true << QStringList{"2=0 / 500 (QR 0)", "4=✓ Net 0"}
        << "✓ ZERO-SALES-CLOSED" << "" << "Event campaign EVT-TKT-0001 is already settled and closed.";
    // The merchant's money held since the rider's run goes out from the row,
    // once, by the merchant's usual tender unless another is picked.
    QTest::newRow("merchant paid out by the usual tender")
        << "rider_cod_remittance" << QStringList{"rider=Juma KMFA 221B", "merchant=Duka Online"} << QStringList{}
        << true << QStringList{"4=KES 44,400"} << "✓ Paid by M-Pesa" << ""
        << "The merchant payout of COD-RDR-0001 has already been made.";
    QTest::newRow("merchant paid out in cash as picked")
        << "rider_cod_remittance" << QStringList{"rider=Juma KMFA 221B", "merchant=Duka Online"}
        << QStringList{"tender=Cash"} << true << QStringList{"4=KES 44,400"} << "✓ Paid by Cash" << ""
        << "The merchant payout of COD-RDR-0001 has already been made.";
    QTest::newRow("stems released on the client's sign-off")
        << "music_studio_sessions" << QStringList{"artist=Nairobi Horns Collective"} << QStringList{} << true
        << QStringList{"2=KES 34,000", "3=✓ Artist Signed · 24-bit WAV Master OK"} << "✓ Released" << "" << "";
    QTest::newRow("one-session rehab plan discharged")
        << "physio_rehab_care_plans" << QStringList{"patient=J. Mwangi · Post-ACL Knee Rehab", "sessions=1"}
        << QStringList{} << true
        << QStringList{"1=J. Mwangi · Post-ACL Knee Rehab · ROM: Knee flexion improved to 115 deg · Gait steady",
                       "2=1/1 (Completed & Discharged)"}
        << "✓ Discharged" << "" << "";
}

void TestGateDesks::secondSteps()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, intake);
    QFETCH(QStringList, answers);
    QFETCH(bool, done);
    QFETCH(QString, actionText);
    QFETCH(QString, document);
    QFETCH(QString, again);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.enter(intake);
    QCOMPARE(f.rows(), 1);
    const QString pendingText = f.actionText(0);
    const DeskSpec &spec = f.dialog()->spec();
    const std::unique_ptr<DeskRows> before = spec.binding->load(*f.vault(), f.dialog()->scope());

    f.answers.answer = answerWith([&](QDialog *d) { fillForm(d, answers); });
    dropDeskToasts(f.dialog());
    QVERIFY(f.clickRowButton(0, 0));
    const QStringList toast = deskToast(f.dialog());
    QFETCH(QStringList, cells);
    compareCells(f, cells);
    if (!done) {
        // Refused before anything is written: the entry still waits, with its button.
        QVERIFY2(toast.value(1).startsWith(QStringLiteral("Enter ")), qPrintable(toast.join(QLatin1Char('|'))));
        QCOMPARE(f.actionText(0), pendingText);
        f.answers.answer = {};
        QVERIFY(f.clickRowButton(0, 0));
        return;
    }
    QVERIFY2(toast.size() == 2 && !toast.value(0).contains(QStringLiteral("Blocked")),
             qPrintable(toast.join(QLatin1Char('|'))));
    QVERIFY2(f.actionText(0).startsWith(actionText), qPrintable(f.actionText(0)));
    // Done: no button is left on the row.
    QVERIFY(!f.clickRowButton(0, 0));
    if (!document.isEmpty()) {
        const FinancialDocument doc = documentIn(f, f.actionText(0));
        QCOMPARE(doc.doc_type, document.section(QLatin1Char(' '), 0, 0));
        QCOMPARE(doc.grand_total, document.section(QLatin1Char(' '), 1).toDouble());
        QVERIFY2(toast.value(1).endsWith(doc.doc_number), qPrintable(toast.value(1)));
    }
    if (!again.isEmpty()) {
        // The same entry as it was drawn before the step: the vault refuses it and says why.
        const DeskReply reply = spec.binding->act(*f.vault(), f.dialog()->scope(), *before, 0, 0,
                                                  answersFor(spec.binding->question(*before, 0, 0, f.dialog()->scope()), answers));
        QVERIFY(!reply.ok);
        QVERIFY(reply.title.contains(QStringLiteral("Blocked")));
        QCOMPARE(reply.message, again);
    }
}

void TestGateDesks::secondStepRefused_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("intake");
    QTest::addColumn<QStringList>("form");    // typed into the desk's form after the intake
    QTest::addColumn<QStringList>("answers"); // the row action's question
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message"); // the workflow's refusal begins with it

    const QStringList event{QStringLiteral("event=Koroga Festival · Uhuru Gardens"),
                            QStringLiteral("promoter=Blankets & Wine Ltd")};
    QTest::newRow("event sold beyond its venue")
        << "event_ticketing_desk" << (event + QStringList{"capacity=10"}) << QStringList{}
        << QStringList{"vip=8", "regular=8", "scans=0"} << "Box Office Blocked"
        << "Event Capacity Gate Blocked: Requested tickets exceed venue ceiling (10 seats left).";
    QTest::newRow("event scanning passes nobody bought")
        << "event_ticketing_desk" << event << QStringList{} << QStringList{"vip=1", "regular=1", "scans=5"}
        << "Box Office Blocked" << "QR Gate Scan Blocked: Scanned passes cannot exceed total issued tickets.";
    QTest::newRow("rehab session without its note")
        << "physio_rehab_care_plans" << QStringList{"patient=J. Mwangi · Post-ACL Knee Rehab"} << QStringList{"note=  "}
        << QStringList{} << "Physio Clinical Gate Blocked" << "Physio Clinical Gate Blocked: Range-of-Motion";
    QTest::newRow("stems without the client's sign-off")
        << "music_studio_sessions" << QStringList{"artist=Nairobi Horns Collective"} << QStringList{"note="}
        << QStringList{} << "Studio Stem Sign-Off Gate Blocked" << "Studio Stem Sign-Off Gate Blocked: Artist/client";
    QTest::newRow("therapy session without its milestone")
        << "pediatric_therapy_iep" << QStringList{"child=Baraka O. · Speech & OT"} << QStringList{"note= "}
        << QStringList{} << "IEP Clinical Gate Blocked" << "IEP Clinical Gate Blocked: Documented IEP";
}

// A second step the workflow refuses: its words in a warning toast, the
// entry and its row as they were, the button still there to try again.
void TestGateDesks::secondStepRefused()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, intake);
    QFETCH(QStringList, form);
    QFETCH(QStringList, answers);
    QFETCH(QString, title);
    QFETCH(QString, message);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.enter(intake);
    QCOMPARE(f.rows(), 1);
    fillForm(f.dialog(), form);
    QStringList before;
    for (int c = 0; c < f.dialog()->model()->columnCount(); ++c) before << f.cell(0, c);
    f.answers.answer = answerWith([&](QDialog *d) { fillForm(d, answers); });
    dropDeskToasts(f.dialog());
    QVERIFY(f.clickRowButton(0, 0));
    const QStringList toast = deskToast(f.dialog());
    QCOMPARE(toast.value(0), title);
    QVERIFY2(toast.value(1).startsWith(message), qPrintable(toast.value(1)));
    f.dialog()->reload();
    for (int c = 0; c < int(before.size()); ++c) QCOMPARE(f.cell(0, c), before.value(c));
    QVERIFY(f.clickRowButton(0, 0));
}

void TestGateDesks::sessionsCountToTheBooking_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QString>("patient");
    QTest::addColumn<QString>("notePrefix"); // how column 2 introduces the latest note
    QTest::addColumn<QString>("lastStatus"); // column 3 after the last session ("" : counts only)
    QTest::addColumn<QString>("doneText");
    QTest::newRow("rehab") << "physio_rehab_care_plans" << "patient" << " · ROM: " << " (Completed & Discharged)"
                           << "✓ Discharged";
    QTest::newRow("therapy") << "pediatric_therapy_iep" << "child" << " · Goal: " << "" << "✓ Graduated";
}

// Each click signs off one session with the note as typed at that moment,
// until the booking is used up; then the row is done and has no button.
void TestGateDesks::sessionsCountToTheBooking()
{
    QFETCH(QString, desk);
    QFETCH(QString, patient);
    QFETCH(QString, notePrefix);
    QFETCH(QString, lastStatus);
    QFETCH(QString, doneText);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    fillForm(f.dialog(), {patient + QStringLiteral("=Older Plan"), QStringLiteral("sessions=2")});
    f.clickPrimary();
    fillForm(f.dialog(), {patient + QStringLiteral("=Zawadi K."), QStringLiteral("sessions=3")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 2);
    QCOMPARE(f.cell(0, 1), QStringLiteral("Zawadi K."));
    for (int session = 1; session <= 3; ++session) {
        const QString note = QStringLiteral("Session %1 goal met").arg(session);
        fillForm(f.dialog(), {QStringLiteral("note=") + note});
        dropDeskToasts(f.dialog());
        QVERIFY(f.clickRowButton(0, 0));
        QVERIFY2(!deskToast(f.dialog()).value(0).contains(QStringLiteral("Blocked")),
                 qPrintable(deskToast(f.dialog()).join(QLatin1Char('|'))));
        QCOMPARE(f.cell(0, 1), QStringLiteral("Zawadi K.") + notePrefix + note);
        QVERIFY(f.cell(0, 2).startsWith(QStringLiteral("%1/3").arg(session)));
    }
    QCOMPARE(f.cell(0, 2), QStringLiteral("3/3") + lastStatus);
    QCOMPARE(f.actionText(0), doneText);
    QVERIFY(!f.clickRowButton(0, 0));
    // The other plan was never touched and still waits for its first session.
    QVERIFY(f.cell(1, 2).startsWith(QStringLiteral("0/2")));
    QCOMPARE(f.cell(1, 1), QStringLiteral("Older Plan"));
    QVERIFY(f.clickRowButton(1, 0));
    QVERIFY(f.cell(1, 2).startsWith(QStringLiteral("1/2")));
}

void TestGateDesks::enrolmentSplit_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("split");    // column 4
    QTest::addColumn<double>("copay");     // the receipt's total; 0: none issued
    QTest::addColumn<double>("claim");     // the claim invoice's total; 0: none issued
    QTest::newRow("rehab at 80 percent cover")
        << "physio_rehab_care_plans" << QStringList{"patient=J. Mwangi · Post-ACL Knee Rehab", "tender=Card"}
        << "Co-Pay KES 7,000 · Ins 28,000" << 7000.0 << 28000.0;
    QTest::newRow("rehab wholly insured")
        << "physio_rehab_care_plans" << QStringList{"patient=J. Mwangi · Post-ACL Knee Rehab", "cover=100"}
        << "Co-Pay KES 0 · Ins 35,000" << 0.0 << 35000.0;
    QTest::newRow("rehab paid by the patient alone")
        << "physio_rehab_care_plans" << QStringList{"patient=J. Mwangi · Post-ACL Knee Rehab", "cover=0"}
        << "Co-Pay KES 35,000 · Ins 0" << 35000.0 << 0.0;
    QTest::newRow("therapy at 75 percent cover")
        << "pediatric_therapy_iep" << QStringList{"child=Baraka O. · Speech & OT"} << "Co-Pay KES 12,000 · Ins 36,000"
        << 12000.0 << 36000.0;
}

// The enrolment bills the split the row shows: the co-pay receipted with the
// tender chosen, the cover invoiced, and the toast names what was issued.
void TestGateDesks::enrolmentSplit()
{
    QFETCH(QString, desk);
    QFETCH(QStringList, inputs);
    QFETCH(QString, split);
    QFETCH(double, copay);
    QFETCH(double, claim);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.enter(inputs);
    const QString message = deskToast(f.dialog()).value(1);
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 3), split);
    QVERIFY2(message.startsWith(QStringLiteral("Co-Pay ")), qPrintable(message));
    const QString receipt = message.mid(7).section(QStringLiteral(" · Insurer "), 0, 0);
    const QString invoice = message.section(QStringLiteral(" · Insurer "), 1);
    QCOMPARE(receipt.isEmpty(), copay == 0.0);
    QCOMPARE(invoice.isEmpty(), claim == 0.0);
    const QString tenant = f.vault()->currentTenantId();
    FinancialDocument doc;
    if (copay > 0) {
        QVERIFY(f.vault()->findDocumentByNumber(tenant, receipt, &doc));
        QCOMPARE(doc.doc_type, QStringLiteral("receipt"));
        QCOMPARE(doc.grand_total, copay);
        const QString tender = inputs.filter(QStringLiteral("tender=")).value(0).section(QLatin1Char('='), 1);
        QCOMPARE(doc.payment_method, tender.isEmpty() ? QStringLiteral("M-Pesa") : tender);
    }
    if (claim > 0) {
        QVERIFY(f.vault()->findDocumentByNumber(tenant, invoice, &doc));
        QCOMPARE(doc.doc_type, QStringLiteral("invoice"));
        QCOMPARE(doc.grand_total, claim);
    }
}

// The vend's standing charge is told before the vend, and billed as the
// receipt's own line beside the energy it leaves room for; the charge is the
// one the form shows, as it opens or as the operator typed it.
void TestGateDesks::meterStandingChargeShown_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<double>("charge");
    QTest::addColumn<QString>("kwh");
    QTest::newRow("as the form opens") << QStringList{} << 150.0 << "60.0 kWh";
    QTest::newRow("typed") << QStringList{QStringLiteral("standing=400")} << 400.0 << "50.0 kWh";
}

void TestGateDesks::meterStandingChargeShown()
{
    QFETCH(QStringList, typed);
    QFETCH(double, charge);
    QFETCH(QString, kwh);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("prepaid_kwh_token_vending")));
    QLabel *standing = f.dialog()->liveLabel(QStringLiteral("standing"));
    QVERIFY(standing);
    QVERIFY(standing->isVisible());
    fillForm(f.dialog(), typed);
    QCOMPARE(standing->text(), QStringLiteral("Meter standing charge KES %1 is deducted from the amount before the kWh.")
                                   .arg(charge, 0, 'f', 0));
    fillForm(f.dialog(), {QStringLiteral("unit=Block C Apt 12")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 2), kwh);
    FinancialDocument receipt;
    QVERIFY(f.vault()->findDocumentByNumber(f.vault()->currentTenantId(), f.cell(0, 4).section(QLatin1Char(' '), 0, 0),
                                            &receipt));
    bool charged = false;
    for (const DocumentLineItem &line : receipt.line_items)
        charged = charged || (line.name.endsWith(QStringLiteral("Mini-Grid / Meter Standing Charge")) &&
                              qAbs(line.qty * line.unit_price - charge) < 0.005);
    QVERIFY(charged);
}

void TestGateDesks::cohortBillFollowsTheForm()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("osh_safety_training")));
    QLabel *bill = f.dialog()->liveLabel(QStringLiteral("bill"));
    QVERIFY(bill);
    QCOMPARE(bill->text(), QStringLiteral("Calculated Total Cohort Bill: KES 130,000  (20 × KES 6,500)"));
    fillForm(f.dialog(), {QStringLiteral("trainees=3"), QStringLiteral("fee=7250")});
    QCOMPARE(bill->text(), QStringLiteral("Calculated Total Cohort Bill: KES 21,750  (3 × KES 7,250)"));
    // The tender of a corporate client is a transfer unless the cashier says otherwise.
    QCOMPARE(f.input<QComboBox>(QStringLiteral("tender"))->currentText(), QStringLiteral("Bank Transfer"));

    fillForm(f.dialog(), {QStringLiteral("client=Savannah Logistics Ltd")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 21,750"));
    const FinancialDocument doc = documentIn(f, f.cell(0, 4));
    QCOMPARE(doc.grand_total, 21750.0);
    QCOMPARE(doc.payment_method, QStringLiteral("Bank Transfer"));
    // Typing into the form again redraws the label and stores nothing.
    fillForm(f.dialog(), {QStringLiteral("trainees=12")});
    QCOMPARE(bill->text(), QStringLiteral("Calculated Total Cohort Bill: KES 87,000  (12 × KES 7,250)"));
    f.dialog()->reload();
    QCOMPARE(f.rows(), 1);
}

// Choosing a trip mode prices the term and the amount paid, over what was
// typed; a tariff typed afterwards is the pass's for either mode.
void TestGateDesks::tripModePricesTheTerm()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("school_bus_transport")));
    auto *tariff = f.input<QDoubleSpinBox>(QStringLiteral("tariff"));
    auto *paid = f.input<QDoubleSpinBox>(QStringLiteral("paid"));
    QVERIFY(tariff && paid);
    QCOMPARE(f.input<QComboBox>(QStringLiteral("tender"))->currentText(), QStringLiteral("M-Pesa"));
    fillForm(f.dialog(), {QStringLiteral("tariff=15000"), QStringLiteral("paid=9000"),
                          QStringLiteral("trip=One-Way Only")});
    QCOMPARE(tariff->value(), 11000.0);
    QCOMPARE(paid->value(), 11000.0);
    fillForm(f.dialog(), {QStringLiteral("paid=500"), QStringLiteral("trip=Two-Way (Morning & Evening)")});
    QCOMPARE(tariff->value(), 18000.0);
    QCOMPARE(paid->value(), 18000.0);

    fillForm(f.dialog(), {QStringLiteral("student=Amani Otieno (Mrs. Otieno)"), QStringLiteral("tariff=16500"),
                          QStringLiteral("paid=16500"), QStringLiteral("tender=Bank Transfer")});
    f.clickPrimary();
    QCOMPARE(f.rows(), 1);
    QCOMPARE(f.cell(0, 2), QStringLiteral("Two-Way (Morning & Evening)"));
    QCOMPARE(f.cell(0, 3), QStringLiteral("KES 16,500"));
    const std::vector<SchoolBusTransportPass> passes =
        f.vault()->loadSchoolBusTransportPasses(f.vault()->currentTenantId());
    QCOMPARE(passes.size(), size_t(1));
    QCOMPARE(passes[0].two_way_term_tariff, 16500.0);
    QCOMPARE(passes[0].one_way_term_tariff, 16500.0);
    QCOMPARE(passes[0].term_label, QStringLiteral("Term 2 2026"));
    FinancialDocument doc;
    QVERIFY(f.vault()->findDocumentByNumber(f.vault()->currentTenantId(), passes[0].receipt_doc_number, &doc));
    QCOMPARE(doc.grand_total, 16500.0);
    QCOMPARE(doc.payment_method, QStringLiteral("Bank Transfer"));
    QCOMPARE(f.cell(0, 4), QStringLiteral("✓ Cleared · ") + doc.doc_number);
}

void TestGateDesks::pledgeBalanceFollowsTheForm()
{
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(QStringLiteral("church_ngo_donor_ledger")));
    QLabel *balance = f.dialog()->liveLabel(QStringLiteral("balance"));
    QVERIFY(balance);
    QCOMPARE(balance->text(), QStringLiteral("Remaining Pledge Balance: KES 60,000"));
    fillForm(f.dialog(), {QStringLiteral("pledged=250000")});
    QCOMPARE(balance->text(), QStringLiteral("Remaining Pledge Balance: KES 210,000"));
    // More given than pledged leaves nothing to pledge, never a negative balance.
    fillForm(f.dialog(), {QStringLiteral("given=260000")});
    QCOMPARE(balance->text(), QStringLiteral("Remaining Pledge Balance: KES 0"));
    const QStringList tenders{"M-Pesa", "Bank Transfer", "Cash", "Cheque"};
    auto *tender = f.input<QComboBox>(QStringLiteral("tender"));
    QStringList items;
    for (int i = 0; i < tender->count(); ++i) items << tender->itemText(i);
    QCOMPARE(items, tenders);
    // The label is the form's figure only: nothing is stored until the button.
    f.dialog()->reload();
    QCOMPARE(f.rows(), 0);
}

void TestGateDesks::screens_data()
{
    QTest::addColumn<QString>("desk");
    QTest::addColumn<bool>("dark");
    for (const char *desk : {"safari_vessel_manifests", "studio_gear_rental", "osh_safety_training",
                             "physio_rehab_care_plans", "school_bus_transport", "dental_tooth_chart",
                             "car_park_barrier_desk", "rider_cod_remittance"}) {
        QTest::addRow("%s light", desk) << QString::fromLatin1(desk) << false;
        QTest::addRow("%s dark", desk) << QString::fromLatin1(desk) << true;
    }
}

// Each desk with two entries (on the two-step desk one of them done), in both
// themes; saved beside the test program (screenshots/) to be looked at.
void TestGateDesks::screens()
{
    QFETCH(QString, desk);
    QFETCH(bool, dark);
    applyTheme(qApp, dark);
    DeskFixture f;
    QVERIFY(f.opened);
    QVERIFY(f.open(desk));
    f.answers.answer = answerWith({});
    if (desk == QLatin1String("safari_vessel_manifests")) {
        fillForm(f.dialog(), {QStringLiteral("guest=Otieno Family Safari"), QStringLiteral("pax=7")});
        f.clickPrimary();
        fillForm(f.dialog(), {QStringLiteral("guest=Lake Naivasha Birders")});
        f.clickPrimary();
    } else if (desk == QLatin1String("studio_gear_rental")) {
        fillForm(f.dialog(), {QStringLiteral("client=Savannah Films")});
        f.clickPrimary();
        QVERIFY(f.clickRowButton(0, 0));
        fillForm(f.dialog(), {QStringLiteral("client=Kilimani Wedding Crew")});
        f.clickPrimary();
    } else if (desk == QLatin1String("physio_rehab_care_plans")) {
        fillForm(f.dialog(), {QStringLiteral("patient=J. Mwangi · Post-ACL Knee Rehab"), QStringLiteral("sessions=1")});
        f.clickPrimary();
        QVERIFY(f.clickRowButton(0, 0));
        fillForm(f.dialog(), {QStringLiteral("patient=Zawadi K. · Frozen Shoulder"), QStringLiteral("cover=60")});
        f.clickPrimary();
    } else if (desk == QLatin1String("dental_tooth_chart")) {
        fillForm(f.dialog(), {QStringLiteral("patient=Wanjiru Kamau")});
        f.clickPrimary();
        fillForm(f.dialog(), {QStringLiteral("patient=Otieno Baraka"), QStringLiteral("cover=0")});
        f.clickPrimary();
    } else if (desk == QLatin1String("car_park_barrier_desk")) {
        fillForm(f.dialog(), {QStringLiteral("plate=KDN 882L")});
        f.clickPrimary();
        fillForm(f.dialog(), {QStringLiteral("plate=KCB 104Q"), QStringLiteral("mode=Monthly Season Pass")});
        f.clickPrimary();
    } else if (desk == QLatin1String("rider_cod_remittance")) {
        // The first run's merchant paid out, the second's money still held.
        fillForm(f.dialog(), {QStringLiteral("rider=Juma · KMFA 221B"), QStringLiteral("merchant=Duka Online Kenya")});
        f.clickPrimary();
        QVERIFY(f.clickRowButton(0, 0));
        fillForm(f.dialog(), {QStringLiteral("rider=Otieno · KMDD 904Q"), QStringLiteral("merchant=Jumia Stall 12")});
        f.clickPrimary();
        // Each name field shows what it is for in full before anything is typed.
        for (const char *name : {"rider", "merchant"}) {
            auto *field = qobject_cast<QLineEdit *>(f.dialog()->input(QLatin1String(name)));
            QVERIFY(field && field->text().isEmpty());
            QStyleOptionFrame option;
            option.initFrom(field);
            const int room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field).width() -
                             field->textMargins().left() - field->textMargins().right();
            const int need = field->fontMetrics().horizontalAdvance(field->placeholderText());
            QVERIFY2(need <= room, qPrintable(QStringLiteral("%1: \"%2\" needs %3 px, has %4")
                                                  .arg(QLatin1String(name), field->placeholderText())
                                                  .arg(need)
                                                  .arg(room)));
        }
    } else if (desk == QLatin1String("school_bus_transport")) {
        fillForm(f.dialog(), {QStringLiteral("student=Amani Otieno (Mrs. Otieno)")});
        f.clickPrimary();
        fillForm(f.dialog(), {QStringLiteral("student=Imani Wekesa (Mr. Wekesa)"), QStringLiteral("trip=One-Way Only")});
        f.clickPrimary();
    } else {
        fillForm(f.dialog(), {QStringLiteral("client=Savannah Logistics Ltd")});
        f.clickPrimary();
        fillForm(f.dialog(), {QStringLiteral("client=Bidco Thika Plant"), QStringLiteral("trainees=45")});
        f.clickPrimary();
    }
    QCOMPARE(f.rows(), 2);
    saveDeskShot(f.dialog(), desk, dark, shotFolder());
    f.close();
    applyTheme(qApp, false);
}

QTEST_MAIN(TestGateDesks)
#include "tst_gatedesks.moc"
