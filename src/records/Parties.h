#pragma once

// Customers and suppliers.

#include "RecordFields.h"

namespace solvanta {

// One row of customers. price_tier and discount_pct are kept per tenant apart
// from the row; an explicit discount_pct overrides the tier's own.
struct Customer {
    SOLVANTA_RECORD(Customer)

    QString id;
    QString tenant_id;
    QString name;
    QString phone;
    QString email;
    QString tax_id;
    QString bank_account;
    QString vehicle_no;
    QString lpo_no;
    double credit_limit = 0; // the most the customer may owe on credit sales
    int loyalty_points = 0;
    double opening_debt = 0;                       // brought forward when the account was opened
    QString price_tier = QStringLiteral("retail"); // "retail", "distributor", "trade", "vip", …
    double discount_pct = 0;                       // percent

    // Whether the account carries special pricing: a retail account only
    // through an explicit discount, any other tier when it is named or has one.
    bool hasTierPricing() const;
    // The label the till shows for the tier ("Standard Retail" for any tier
    // it does not know).
    QString tierLabel() const;

    // The phone as the shop matches it: every decimal digit (of any script)
    // kept, then the last nine, so 0712… and +254 712… agree.
    static QString phoneKey(const QString &phone);
    // The name as the shop matches it: trimmed, letter case ignored.
    static QString nameKey(const QString &name);
};

// clang-format off
SOLVANTA_RECORD_TABLE(Customer,
    field("id", &Customer::id),
    field("tenant_id", &Customer::tenant_id),
    field("name", &Customer::name),
    field("phone", &Customer::phone),
    field("email", &Customer::email),
    field("tax_id", &Customer::tax_id),
    field("bank_account", &Customer::bank_account),
    field("vehicle_no", &Customer::vehicle_no),
    field("lpo_no", &Customer::lpo_no),
    field("credit_limit", &Customer::credit_limit),
    field("loyalty_points", &Customer::loyalty_points),
    field("opening_debt", &Customer::opening_debt),
    field("price_tier", &Customer::price_tier),
    field("discount_pct", &Customer::discount_pct))
// clang-format on

// A credit sale measured against the customer's credit limit: the limit as
// stored, what the customer owes before the sale, and whether the sale takes
// the debt past the limit (by more than 0.01). A limit of 0.005 or less is no
// limit, and a sale is never over it.
struct CreditLimitCheck {
    double limit = 0;
    double owed = 0;
    bool exceeded = false;
};

// One row of vendors (a supplier).
struct Vendor {
    SOLVANTA_RECORD(Vendor)

    QString id;
    QString tenant_id;
    QString name;
    QString contact_person;
    QString phone;
    QString email;
    QString tax_id;
    QString payment_terms = QStringLiteral("Net 30");
    QString default_expense_code = QStringLiteral("5000"); // account the supplier's bills post to
    double opening_balance = 0;
    QString notes;
    QString updated_at;
};

// clang-format off
SOLVANTA_RECORD_TABLE(Vendor,
    field("id", &Vendor::id),
    field("tenant_id", &Vendor::tenant_id),
    field("name", &Vendor::name),
    field("contact_person", &Vendor::contact_person),
    field("phone", &Vendor::phone),
    field("email", &Vendor::email),
    field("tax_id", &Vendor::tax_id),
    field("payment_terms", &Vendor::payment_terms),
    field("default_expense_code", &Vendor::default_expense_code),
    field("opening_balance", &Vendor::opening_balance),
    field("notes", &Vendor::notes),
    field("updated_at", &Vendor::updated_at))
// clang-format on

} // namespace solvanta
