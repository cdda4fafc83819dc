#include "services/fiscal/FiscalRegimes.h"

#include "services/ServiceAddress.h"
#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "records/Parties.h"
#include "vault/VaultCore.h"

#include <QJsonDocument>

#include <QUrl>

namespace solvanta {

namespace {

// The authorities' published e-invoicing hosts.
constexpr char kKraEtimsHost[] = "etims-api.kra.go.ke";
constexpr char kTraVfdHost[] = "vfd.tra.go.tz";
constexpr char kZimraFdmsHost[] = "fdmsapi.zimra.co.zw";
constexpr char kZatcaHost[] = "gw-fatoora.zatca.gov.sa";
constexpr char kGstIrpHost[] = "einvoice1.gst.gov.in";

struct RegimeRow {
    const char *key;
    const char *authority;
    const char *title;
    const char *scheme;
    const char *host; // nullptr: this computer (127.0.0.1)
    int port;         // 0: the scheme's own
    const char *path;
    const char *description;
};

// clang-format off
const RegimeRow kRegimeRows[] = {
    {"kra_vscu", "Kenya (KRA)", "KRA eTIMS VSCU (Local Virtual Sales Control Unit)",
     "http", nullptr, 8088, "/etims-api/saveTrnsSalesOsdc",
     "Local KRA eTIMS VSCU Java/Docker gateway running on this PC or shop LAN"},
    {"kra_oscu", "Kenya (KRA)", "KRA eTIMS OSCU (Merchant's Direct KRA Credentials)",
     "https", kKraEtimsHost, 0, "/api/v1/invoices/submit",
     "Direct merchant-authenticated signing using your own KRA eTIMS OSCU credentials"},
    {"kra_etims_lite", "Kenya / Custom", "Custom Certified Local Middleware / Webhook (BYO Endpoint)",
     "http", nullptr, 8089, "/fiscal/sign",
     "Your own accredited fiscal middleware or LAN tax bridge, reached directly with no relay through "
     "the maker's cloud"},
    {"kra_etr_tremol", "Kenya (KRA ETR)", "Tremol G03 / S21 / M23 Type-A/B/C ETR (ZFPLab)",
     "http", nullptr, 4444, "",
     "Tremol KRA-compliant ETR via ZFPLab Server (LAN, USB, or RS-232)"},
    {"kra_etr_datecs", "Kenya (KRA ETR)", "Datecs FP-700 / WP-500 / FMP-350 / DP-25 ETR",
     "http", nullptr, 4999, "/fiscal",
     "Datecs KRA Type-B/C Fiscal Printer / ETR over LAN, USB, or Serial"},
    {"kra_etr_incotex", "Kenya (KRA ETR)", "Incotex 118M / 133 / Mercury 130F KRA ETR",
     "http", nullptr, 8085, "/etr/sign",
     "Incotex & Mercury KRA TIMS/eTIMS fiscal cash register"},
    {"kra_etr_daisy", "Kenya (KRA ETR)", "Daisy Expert SX / Compact M KRA ETR",
     "http", nullptr, 8080, "/daisy/sign",
     "Daisy KRA-compliant ETR over USB/Serial/Ethernet"},
    {"kra_etr_aclas", "Kenya (KRA ETR)", "Aclas CR2050 / PP7X KRA ETR",
     "http", nullptr, 9090, "/aclas/sign",
     "Aclas KRA Type-A/B ETR via LAN or USB virtual COM"},
    {"kra_etr_custom", "Kenya (KRA ETR)", "Custom KUBE II / Ace / Total Fiscal Printer",
     "http", nullptr, 8000, "/custom/sign",
     "Custom SPA high-speed retail/hospitality fiscal printer"},
    {"tz_tra_vfd", "Tanzania (TRA)", "Tanzania TRA VFD / EFD (Virtual Fiscal Device)",
     "https", kTraVfdHost, 0, "/api/vfd/sign",
     "Tanzania Revenue Authority VFD receipt verification & QR token"},
    {"ug_ura_efris", "Uganda (URA)", "Uganda URA EFRIS (Electronic Fiscal Receipting)",
     "http", nullptr, 8081, "/efris/sign",
     "Uganda Revenue Authority EFRIS system-to-system / offline EFD"},
    {"rw_rra_ebm", "Rwanda (RRA)", "Rwanda RRA EBM v2.1 (VSDC)",
     "http", nullptr, 8086, "/ebm-vsdc/sign",
     "Rwanda Revenue Authority EBM v2.1 Sales Data Controller"},
    {"zm_zra_smart", "Zambia (ZRA)", "Zambia ZRA Smart Invoice (VSDC)",
     "http", nullptr, 8086, "/zra-vsdc/sign",
     "Zambia Revenue Authority Smart Invoice VSDC"},
    {"zw_zimra_fdms", "Zimbabwe (ZIMRA)", "Zimbabwe ZIMRA FDMS Fiscal Gateway",
     "https", kZimraFdmsHost, 0, "/api/v1/receipt",
     "Zimbabwe Fiscal Device Management System"},
    {"sa_zatca", "Saudi Arabia", "ZATCA Fatoora Phase 2 (TLV QR & XML Stamp)",
     "https", kZatcaHost, 0, "/e-invoicing/core/invoices/reporting/single",
     "Saudi ZATCA Phase-2 cryptographic e-Invoicing"},
    {"de_tse", "Germany (EU)", "Germany Kassensicherungsverordnung TSE",
     "http", nullptr, 8092, "/tse/sign",
     "German certified Technical Security System (TSE) POS signing"},
    {"it_rt_sdi", "Italy (EU)", "Italy Registratore Telematico / FatturaPA SDI",
     "http", nullptr, 8094, "/rt/sign",
     "Italian RT fiscal printer & SDI electronic invoicing"},
    {"in_gst_irp", "India (GST)", "India GST e-Invoice IRP (IRN + Signed QR)",
     "https", kGstIrpHost, 0, "/eicore/v1.03/Invoice",
     "India Goods & Services Tax Invoice Registration Portal"},
    {"eu_peppol", "Global / Peppol", "Peppol BIS Billing 3.0 Access Point (BYO Endpoint)",
     "http", nullptr, 8095, "/peppol/dispatch",
     "Connect your own certified Peppol UBL 2.1 Access Point"},
};
// clang-format on

QString endpointOf(const RegimeRow &row)
{
    QString url = QLatin1String(row.scheme) + QStringLiteral("://") +
                  (row.host ? QLatin1String(row.host) : QLatin1String("127.0.0.1"));
    if (row.port > 0) url += QLatin1Char(':') + QString::number(row.port);
    return url + QLatin1String(row.path);
}

QString textOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : fallback;
}

bool flagOr(const QJsonObject &object, const char *key, bool fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isBool() ? value.toBool() : fallback;
}

// The members in their stored order: one row each, texts and flags apart.
struct TextMember {
    const char *key;
    QString FiscalDeviceConfig::*member;
};
struct FlagMember {
    const char *key;
    bool FiscalDeviceConfig::*member;
};
const TextMember kTextMembers[] = {
    {"profile_key", &FiscalDeviceConfig::profile_key},
    {"environment", &FiscalDeviceConfig::environment},
    {"taxpayer_pin", &FiscalDeviceConfig::taxpayer_pin},
    {"branch_code", &FiscalDeviceConfig::branch_code},
    {"device_serial", &FiscalDeviceConfig::device_serial},
    {"signing_key", &FiscalDeviceConfig::signing_key},
    {"endpoint_url", &FiscalDeviceConfig::endpoint_url},
    {"trigger_mode", &FiscalDeviceConfig::trigger_mode},
    {"item_disclosure_mode", &FiscalDeviceConfig::item_disclosure_mode},
};
const FlagMember kFlagMembers[] = {
    {"enabled", &FiscalDeviceConfig::enabled},
    {"allow_invoices", &FiscalDeviceConfig::allow_invoices},
    {"allow_credit_notes", &FiscalDeviceConfig::allow_credit_notes},
    {"allow_pos_receipts", &FiscalDeviceConfig::allow_pos_receipts},
    {"allow_quotations", &FiscalDeviceConfig::allow_quotations},
    {"share_buyer_tax_pin", &FiscalDeviceConfig::share_buyer_tax_pin},
    {"share_customer_name", &FiscalDeviceConfig::share_customer_name},
    {"share_customer_phone_email", &FiscalDeviceConfig::share_customer_phone_email},
    {"share_payment_method_detail", &FiscalDeviceConfig::share_payment_method_detail},
};

} // namespace

const std::vector<FiscalRegimeProfile> &fiscalRegimes()
{
    static const std::vector<FiscalRegimeProfile> regimes = [] {
        std::vector<FiscalRegimeProfile> list;
        for (const RegimeRow &row : kRegimeRows)
            list.push_back({QLatin1String(row.key), QString::fromUtf8(row.authority),
                            QString::fromUtf8(row.title), endpointOf(row), QString::fromUtf8(row.description)});
        return list;
    }();
    return regimes;
}

FiscalRegimeProfile findFiscalRegime(const QString &key)
{
    const auto &regimes = fiscalRegimes();
    for (const FiscalRegimeProfile &regime : regimes)
        if (regime.key == key) return regime;
    return regimes.front();
}

QString fiscalRegimeEndpoint(VaultCore *vault, const FiscalRegimeProfile &regime)
{
    const QString base = serviceBaseUrl(vault, ServiceParty::Fiscal);
    if (base == normalizedServiceUrl(builtInServiceUrl(ServiceParty::Fiscal))) return regime.defaultEndpoint;
    return base + QLatin1Char('/') + regime.key + QUrl(regime.defaultEndpoint).path();
}

FiscalDeviceConfig::FiscalDeviceConfig() : endpoint_url(fiscalRegimes().front().defaultEndpoint) {}

QJsonObject fiscalConfigToJson(const FiscalDeviceConfig &config)
{
    QJsonObject object;
    for (const TextMember &m : kTextMembers)
        object.insert(QLatin1String(m.key), config.*m.member);
    for (const FlagMember &m : kFlagMembers)
        object.insert(QLatin1String(m.key), config.*m.member);
    return object;
}

FiscalDeviceConfig fiscalConfigFromJson(const QJsonObject &object, VaultCore *vault)
{
    FiscalDeviceConfig config;
    for (const TextMember &m : kTextMembers)
        config.*m.member = textOr(object, m.key, config.*m.member);
    for (const FlagMember &m : kFlagMembers)
        config.*m.member = flagOr(object, m.key, config.*m.member);
    // The endpoint's default follows the regime read, not the first row (and
    // the fiscal party's address, for a shop pointed at its own middleware).
    if (!object.value(QLatin1String("endpoint_url")).isString())
        config.endpoint_url = fiscalRegimeEndpoint(vault, findFiscalRegime(config.profile_key));
    return config;
}

FiscalDeviceConfig normalizedFiscalConfig(FiscalDeviceConfig config)
{
    config.taxpayer_pin = config.taxpayer_pin.trimmed().toUpper();
    config.branch_code = config.branch_code.trimmed();
    if (config.branch_code.isEmpty()) config.branch_code = QStringLiteral("00");
    config.device_serial = config.device_serial.trimmed();
    config.signing_key = config.signing_key.trimmed();
    config.endpoint_url = config.endpoint_url.trimmed();
    return config;
}

QString businessSellerTaxPin(VaultCore *vault)
{
    if (!vault || !vault->isOpen()) return QString();
    const QString stored = vault->readSecureValue(QLatin1String(kFiscalConfigKey));
    const QJsonObject profile = QJsonDocument::fromJson(stored.toUtf8()).object();
    if (profile.contains(QLatin1String("taxpayer_pin")))
        return profile.value(QLatin1String("taxpayer_pin")).toString().trimmed().toUpper();
    return vault->readSecureValue(QStringLiteral("business_tax_pin")).trimmed().toUpper();
}

QString documentBuyerTaxPin(VaultDatabase *vault, const FinancialDocument &doc)
{
    const QString customerId = QJsonDocument::fromJson(doc.metadata.toUtf8())
                                   .object()
                                   .value(QLatin1String("customer_id"))
                                   .toString()
                                   .trimmed();
    Customer customer;
    if (customerId.isEmpty() || !vault || !vault->isOpen() ||
        !vault->findCustomerById(vault->currentTenantId(), customerId, &customer))
        return QString();
    return customer.tax_id.trimmed().toUpper();
}

} // namespace solvanta
