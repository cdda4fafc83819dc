// Layaway plans and payments, job cards, recurring schedules.
#include "ModuleRecordTests.h"

#include "records/Plans.h"

namespace solvanta::modulerecords {

QList<RecordReader> planReaders()
{
    // Naming a type here instantiates its reading and writing in this file and makes it available
    // to the rows of reading().
    return readersFor<LayawayPayment, LayawayPlan, ServiceJobCard, RecurringSchedule>();
}

void planLines()
{
    // Each list mixes an object with something that isn't one, to show that plan lists keep such
    // entries.
    const LayawayPlan plan = LayawayPlan::fromJson(parse(
        R"({"items":[7,{"quantity":2,"price":150,"description":"Sofa"}],"payments":[{"amount":500},"x"]})"));
    QCOMPARE(plan.items.size(), 2);
    // The number 7 became a line made of defaults alone.
    QCOMPARE(plan.items.at(0).name, QStringLiteral("Item"));
    QCOMPARE(plan.items.at(0).unit, QStringLiteral("pcs"));
    QCOMPARE(plan.items.at(0).qty, 1.0);
    QCOMPARE(plan.items.at(0).tax_rate, 0.0);
    // This line has no name, so its description is used, with quantity and price read as qty and
    // unit_price.
    QCOMPARE(plan.items.at(1).name, QStringLiteral("Sofa"));
    QCOMPARE(plan.items.at(1).qty, 2.0);
    QCOMPARE(plan.items.at(1).unit_price, 150.0);
    QCOMPARE(plan.payments.size(), 2);
    QCOMPARE(plan.payments.at(0).amount, 500.0);
    // The text "x" became a payment with the default method.
    QCOMPARE(plan.payments.at(1).method, QStringLiteral("M-Pesa"));

    const ServiceJobCard card =
        ServiceJobCard::fromJson(parse(R"({"parts_used":[{"description":"Screen"},true]})"));
    QCOMPARE(card.parts_used.size(), 2);
    QCOMPARE(card.parts_used.at(0).name, QStringLiteral("Screen"));

    // Plan lines are written in the document line form.
    const QJsonObject written = plan.toJson();
    QCOMPARE(written.value("items").toArray().at(1).toObject().value("tax_name").toString(),
             QStringLiteral("VAT"));
    // keys() returns sorted names, so the expected list must be alphabetical, and a field added to
    // the writer fails here.
    QCOMPARE(written.value("payments").toArray().at(0).toObject().keys(),
             QStringList({"amount", "id", "method", "paid_at", "reference"}));
}

void layawayBalance()
{
    QFETCH(QString, status);
    QFETCH(double, total);
    QFETCH(double, paid);
    QFETCH(double, balance);
    LayawayPlan plan;
    plan.status = status;
    plan.total_amount = total;
    plan.amount_paid = paid;
    QCOMPARE(plan.balanceDue(), balance);
}

} // namespace solvanta::modulerecords
