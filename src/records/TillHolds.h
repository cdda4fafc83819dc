#pragma once

// What the till keeps aside between sales: parked (held) carts and the
// running bills of tables, rooms and bar counters with their order lines.

#include "RecordFields.h"

namespace solvanta {

// A held sale. The cart itself is opaque JSON text that only the till reads.
struct ParkedCart {
    SOLVANTA_RECORD(ParkedCart)

    QString id;
    QString label; // the cashier's reference for the held sale
    QString customer_name;
    QString customer_phone;
    QString created_at; // UTC ISO 8601
    int item_count = 0; // units in the cart, for display
    double grand_total = 0;
    QString cart_json; // the cart as compact JSON; required
};

SOLVANTA_RECORD_FIELDS(ParkedCart,
    field("id", &ParkedCart::id),
    field("label", &ParkedCart::label),
    field("customer_name", &ParkedCart::customer_name),
    field("customer_phone", &ParkedCart::customer_phone),
    field("created_at", &ParkedCart::created_at),
    field("item_count", &ParkedCart::item_count),
    field("grand_total", &ParkedCart::grand_total),
    field("cart_json", &ParkedCart::cart_json))

// One ordered line of a running bill, routed to a preparation station.
struct KitchenOrderLine {
    SOLVANTA_RECORD(KitchenOrderLine)

    QString item_id;
    QString name;
    QString unit = QStringLiteral("pcs");
    double qty = 1.0;
    double unit_price = 0; // without tax
    double tax_rate = 0;   // percent
    QString station = QStringLiteral("kitchen"); // "kitchen" or "bar" at the till
    bool kot_printed = false; // already sent to its station on an order ticket
    QString notes;
};

SOLVANTA_RECORD_FIELDS(KitchenOrderLine,
    field("item_id", &KitchenOrderLine::item_id),
    field("name", &KitchenOrderLine::name),
    field("unit", &KitchenOrderLine::unit),
    field("qty", &KitchenOrderLine::qty),
    field("unit_price", &KitchenOrderLine::unit_price),
    field("tax_rate", &KitchenOrderLine::tax_rate),
    field("station", &KitchenOrderLine::station),
    field("kot_printed", &KitchenOrderLine::kot_printed),
    field("notes", &KitchenOrderLine::notes))

// A table, lounge, bar counter or guest room with its open bill.
struct HospitalityTab {
    SOLVANTA_RECORD(HospitalityTab)

    QString id;
    QString tenant_id;
    QString space_name; // required ("Table 1", "Room 101")
    QString space_type = QStringLiteral("table"); // "table", "room" or "bar"
    QString guest_name;
    QString guest_phone;
    QString waiter_name;
    QString status = QStringLiteral("available"); // "occupied" exactly when it has lines
    QString updated_at;
    QList<KitchenOrderLine> items;
};

SOLVANTA_RECORD_FIELDS(HospitalityTab,
    field("id", &HospitalityTab::id),
    field("tenant_id", &HospitalityTab::tenant_id),
    field("space_name", &HospitalityTab::space_name),
    field("space_type", &HospitalityTab::space_type),
    field("guest_name", &HospitalityTab::guest_name),
    field("guest_phone", &HospitalityTab::guest_phone),
    field("waiter_name", &HospitalityTab::waiter_name),
    field("status", &HospitalityTab::status),
    field("updated_at", &HospitalityTab::updated_at),
    field("items", &HospitalityTab::items).nonObjectsAsDefaults())

} // namespace solvanta
