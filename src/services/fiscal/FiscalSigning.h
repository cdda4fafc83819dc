// The pure steps of a fiscal submission: whether a saved document is signed
// without being asked, the payload the regime receives (with the profile's
// privacy switches applied), its HMAC signature, and what a device's reply
// says. No vault and no network here, so each step is tested on its own.
#pragma once

#include "services/fiscal/FiscalRegimes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace solvanta {

struct FinancialDocument;

struct FiscalSignResult {
    bool success = false;
    QString controlCode;
    QString invoiceNumber;
    QString qrCodeUrl;
    QString authority;
    QString message;
};

// The metadata keys a signed document carries, and those of a sandbox test
// stamp (kept apart, so a test stamp is never read as a fiscal signature).
namespace fiscal_keys {
inline constexpr char kControlCode[] = "kra_control_code";
inline constexpr char kInvoiceNumber[] = "kra_invoice_number";
inline constexpr char kQrCodeUrl[] = "kra_qr_code_url";
inline constexpr char kRegime[] = "fiscal_regime";
inline constexpr char kProfile[] = "fiscal_profile";
inline constexpr char kSellerTaxId[] = "seller_tax_id";
inline constexpr char kSignedAt[] = "signed_at";
inline constexpr char kSandboxCode[] = "fiscal_sandbox_code";
inline constexpr char kSandboxInvoice[] = "fiscal_sandbox_invoice";
} // namespace fiscal_keys

// The messages the callers show.
namespace fiscal_text {
inline constexpr char kDisabled[] = "Enable KRA ETR / Fiscal Signing in Settings -> KRA ETR & Global Tax first.";
inline constexpr char kExcluded[] = "Document type is excluded from automatic fiscal signing by your privacy rules.";
inline constexpr char kBadEndpoint[] = "Configure a valid Fiscal Endpoint URL in Settings.";
inline constexpr char kNoKey[] = "Enter the CMC / signing key in Settings -> KRA & Tax.";
inline constexpr char kUnreachable[] = "Fiscal device/endpoint unreachable (%1). Switch to Sandbox to test locally "
                                       "or check your ETR connection.";
inline constexpr char kNoControlCode[] = "The fiscal device answered without a control code.";
inline constexpr char kSandboxOnly[] = "Sandbox test only — not signed.";
} // namespace fiscal_text

// Whether the profile lets documents of this kind be signed automatically.
bool isFiscalDocumentTypeEligible(const FinancialDocument &doc, const FiscalDeviceConfig &config);
// Whether a document that has just been saved is submitted without anyone asking.
bool shouldAutoSignFiscal(const FinancialDocument &doc, const FiscalDeviceConfig &config);

// The fifteen-key payload.
QJsonObject buildFiscalSigningPayload(const FinancialDocument &doc, const FiscalDeviceConfig &config,
                                      const QString &buyerTaxPin);
// The request body: the payload as compact JSON with its keys sorted.
QByteArray fiscalRequestBody(const QJsonObject &payload);
// HMAC-SHA256 of the body under the key, in 64 lower-case hex digits.
QByteArray fiscalSignature(const QByteArray &body, const QByteArray &key);
// The key that signs a sandbox submission when no key is entered: a fixed
// prefix and this installation's device id ("NOV" without one).
QByteArray fiscalSandboxKey(const QString &deviceId);

// Whether plain http may carry a submission to this host: this computer or
// the shop's own network (private IPv4 ranges, IPv6 unique-local and
// link-local). Anything else must be https.
bool isFiscalLocalHost(const QString &host);
// Empty when submissions may go to `endpoint`; else why not, as the user reads it.
QString fiscalEndpointRefusal(const QString &endpoint);

// What a 2xx reply yields: the code, number and link, or false when it carries
// no control code or no fiscal invoice number.
struct FiscalReplyStamp {
    QString controlCode;
    QString invoiceNumber;
    QString qrCodeUrl;
};
bool readFiscalReply(const QByteArray &body, FiscalReplyStamp *stamp);
// The authority's own receipt check for a control code (percent-encoded).
QString fiscalVerificationFallback(const QString &controlCode);

// A sandbox test stamp: the regime's first three letters and the signature's
// first 16 digits; "SBX-" + branch + "-" + document number.
QString fiscalSandboxCode(const FiscalDeviceConfig &config, const QByteArray &signature);
QString fiscalSandboxInvoice(const FiscalDeviceConfig &config, const QString &docNumber);

} // namespace solvanta
