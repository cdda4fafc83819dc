// The fiscal regimes a shop can submit its sales to, and the one fiscal
// profile of the workspace. Every regime is reached the same way (one signed
// JSON request); a regime only changes the endpoint, the labels and the
// "fiscalRegime" / "authority" values of the payload. The table is data:
// adding a regime is one row.
#pragma once

#include <QJsonObject>
#include <QString>

#include <vector>

namespace solvanta {

class VaultCore;
class VaultDatabase;
struct FinancialDocument;

struct FiscalRegimeProfile {
    QString key;            // stable id, stored as profile_key and sent as "fiscalRegime"
    QString authorityLabel; // country and authority as users see it
    QString title;          // device or service name
    QString defaultEndpoint;
    QString description;
};

// The nineteen regimes in their fixed order; the first is every lookup's fall-back.
const std::vector<FiscalRegimeProfile> &fiscalRegimes();
// The row whose key equals `key` exactly, else the first row.
FiscalRegimeProfile findFiscalRegime(const QString &key);

// The regime's endpoint as this installation reaches it: the table's own
// address while the fiscal party keeps its built-in address, else the same
// path below the fiscal party's address and the regime's key (so a vault or
// build pointed at a local stand-in reaches every regime there).
QString fiscalRegimeEndpoint(VaultCore *vault, const FiscalRegimeProfile &regime);

// The fiscal profile, stored sealed under "fiscal_device_config".
struct FiscalDeviceConfig {
    bool enabled = false;
    QString profile_key = QStringLiteral("kra_vscu");
    QString environment = QStringLiteral("sandbox");
    QString taxpayer_pin;
    QString branch_code = QStringLiteral("00");
    QString device_serial;
    QString signing_key;
    QString endpoint_url;
    QString trigger_mode = QStringLiteral("manual_only");
    bool allow_invoices = true;
    bool allow_credit_notes = true;
    bool allow_pos_receipts = false;
    bool allow_quotations = false;
    QString item_disclosure_mode = QStringLiteral("consolidated_tax_band");
    bool share_buyer_tax_pin = true;
    bool share_customer_name = false;
    bool share_customer_phone_email = false;
    bool share_payment_method_detail = false;

    FiscalDeviceConfig();

    bool isSandbox() const { return environment == QLatin1String("sandbox"); }
};

inline constexpr char kFiscalConfigKey[] = "fiscal_device_config";

// The stored form: all eighteen keys, flags as JSON booleans, the rest strings.
QJsonObject fiscalConfigToJson(const FiscalDeviceConfig &config);
// A member whose key is missing or of the wrong JSON type keeps its default;
// a missing endpoint takes the endpoint of the regime read, as `vault` reaches it.
FiscalDeviceConfig fiscalConfigFromJson(const QJsonObject &object, VaultCore *vault);
// What saving stores: the seller PIN trimmed in capitals, the branch trimmed
// ("00" when blank), serial, key and endpoint trimmed; the rest as given.
FiscalDeviceConfig normalizedFiscalConfig(FiscalDeviceConfig config);

// The business's own tax PIN as its documents print it, trimmed in capitals:
// the seller PIN of the stored fiscal profile (Settings › KRA & Tax), or,
// while no profile is stored, the PIN the setup wizard kept.
QString businessSellerTaxPin(VaultCore *vault);

// The tax PIN of the customer a document was issued to (its "customer_id"),
// trimmed in capitals; empty for a walk-in or a customer without one.
QString documentBuyerTaxPin(VaultDatabase *vault, const FinancialDocument &doc);

} // namespace solvanta
