/*
 * Turns a document into the payload a fiscal regime receives, signs it, and reads the regime's
 * reply. A submission runs from buildFiscalSigningPayload through fiscalRequestBody to
 * fiscalSignature, which covers one exact byte string, so the body that is signed must be the body
 * that is sent. readFiscalReply then takes the stamp out of the answer, while the sandbox
 * functions make a test stamp from the signature and the profile. Nothing is kept between calls.
 * Amounts are summed unrounded and brought to cents only as they enter the payload.
 */
#include "services/fiscal/FiscalSigning.h"

#include "records/Documents.h"
#include "services/ServiceAddress.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QUrl>

#include <cmath>
#include <map>

namespace solvanta {

namespace {

constexpr char kSandboxKeyPrefix[] = "SOLVANTA-SANDBOX-"; // 17 characters, the same everywhere
constexpr char kNoVaultPlaceholder[] = "NOV";
constexpr char kDefaultDeviceSerial[] = "QJXJPLHO-KCPN-66";
constexpr char kVerificationHost[] = "etims.kra.go.ke";

// Halves round away from zero: 12.3456 becomes 1234.56, then 1235, then 12.35, and -0.125 becomes
// -0.13, so credits round like sales.
double cents(double value)
{
    return std::round(value * 100.0) / 100.0;
}

// Line value after discount and before tax, left unrounded so that sums do not collect rounding
// differences: 2 at 100.00 with 10% off gives 180.
double lineNet(const DocumentLineItem &line)
{
    return line.qty * line.unit_price * (1.0 - line.discount_percent / 100.0);
}

// Rates within half a point of 8 count as B, so a stored 7.9 or 8.2 still lands there; a rate of
// zero or below is D and the rest are A.
QString lineCategory(double rate)
{
    if (rate <= 0) return QStringLiteral("D");
    if (std::abs(rate - 8.0) <= 0.5) return QStringLiteral("B");
    return QStringLiteral("A");
}

QString bandCategory(int band)
{
    if (band < 1) return QStringLiteral("D");
    if (band == 8) return QStringLiteral("B");
    return QStringLiteral("A");
}

// Both item lists are built through here, so an entry has the same nine keys whichever disclosure
// mode is set. It does no rounding; callers pass amounts already in cents.
QJsonObject item(int seq, const QString &code, const QString &name, double quantity, double unitPrice,
                 const QString &category, double rate, double tax, double total)
{
    return QJsonObject{{QStringLiteral("itemSeq"), seq},
                       {QStringLiteral("itemCode"), code},
                       {QStringLiteral("itemName"), name},
                       {QStringLiteral("quantity"), quantity},
                       {QStringLiteral("unitPrice"), unitPrice},
                       {QStringLiteral("taxCategory"), category},
                       {QStringLiteral("taxRate"), rate},
                       {QStringLiteral("taxAmount"), tax},
                       {QStringLiteral("totalAmount"), total}};
}

// Adds the lines up per tax rate so that the payload shows totals but no product names, codes or
// quantities. One line of 2 at 100.00 with 10% off and 16% tax becomes a single item with unit
// price 180.00, tax 28.80 and total 208.80.
QJsonArray bandItems(const FinancialDocument &doc)
{
    struct Sums {
        double net = 0, tax = 0, gross = 0;
    };
    std::map<int, Sums> bands;
    for (const DocumentLineItem &line : doc.line_items) {
        const double net = lineNet(line);
        const double tax = net * line.tax_rate / 100.0;
        // The key is the rate rounded to a whole percent, so lines at 15.6 and 16 share band 16.
        // The tax added is still worked out at each line's own rate; only the reported rate is the
        // rounded one.
        Sums &sums = bands[int(std::round(line.tax_rate))];
        sums.net += net;
        sums.tax += tax;
        sums.gross += net + tax;
    }
    // A document without lines is reported from its stored totals as one 16% band, so this mode
    // never yields an empty item list.
    if (doc.line_items.isEmpty()) bands[16] = {doc.subtotal, doc.tax_total, doc.grand_total};
    QJsonArray items;
    int seq = 0;
    // The map runs in ascending key order, so the numbering does not depend on the order of the
    // lines: bands 0, 8 and 16 get itemSeq 1, 2 and 3.
    for (const auto &[band, sums] : bands) {
        const QString name = band < 1 ? QStringLiteral("Exempt / Zero-Rated Supply (0%)")
                                      : QStringLiteral("Taxable Goods/Services (%1% VAT)").arg(band);
        items.append(item(++seq, QStringLiteral("TAX-BAND-") + QString::number(band), name, 1, cents(sums.net),
                          bandCategory(band), band, cents(sums.tax), cents(sums.gross)));
    }
    return items;
}

// One entry per line, in document order. The unit price is the one before discount, so with a
// discount quantity times unitPrice is more than totalAmount less taxAmount.
QJsonArray lineItems(const FinancialDocument &doc, bool codesOnly)
{
    QJsonArray items;
    int seq = 0;
    for (const DocumentLineItem &line : doc.line_items) {
        ++seq;
        // A line with no item id is named by its position, padded to three digits: the second line
        // becomes ITEM-002, matching its itemSeq of 2.
        const QString code = line.item_id.isEmpty()
                                 ? QStringLiteral("ITEM-%1").arg(seq, 3, 10, QLatin1Char('0'))
                                 : line.item_id.left(12).toUpper();
        const QString name = codesOnly ? QStringLiteral("SKU ") + code : line.name.left(90);
        const double net = lineNet(line);
        const double tax = net * line.tax_rate / 100.0;
        items.append(item(seq, code, name, line.qty, cents(line.unit_price), lineCategory(line.tax_rate),
                          line.tax_rate, cents(tax), cents(tax + net)));
    }
    return items;
}

// Applies the buyer's privacy switches. PIN, phone and email are left out altogether when withheld
// or blank, whereas buyerName is present either way and falls back to a neutral text.
QJsonObject buyer(const FinancialDocument &doc, const FiscalDeviceConfig &config, const QString &buyerTaxPin)
{
    QJsonObject object;
    const QString pin = buyerTaxPin.trimmed();
    if (config.share_buyer_tax_pin && !pin.isEmpty()) object.insert(QStringLiteral("buyerTaxPin"), pin.toUpper());
    const QString name = doc.customer_name.trimmed();
    object.insert(QStringLiteral("buyerName"),
                  config.share_customer_name && !name.isEmpty() ? name : QStringLiteral("Walk-in Buyer"));
    if (config.share_customer_phone_email) {
        const QString phone = doc.customer_phone.trimmed();
        const QString email = doc.customer_email.trimmed();
        if (!phone.isEmpty()) object.insert(QStringLiteral("buyerPhone"), phone);
        if (!email.isEmpty()) object.insert(QStringLiteral("buyerEmail"), email);
    }
    return object;
}

QString orDefault(const QString &text, const char *fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QLatin1String(fallback) : trimmed;
}

// A member as text: strings as they are, numbers written without a
// fraction when whole (a device may send its receipt counter as a number).
QString replyText(const QJsonObject &object, const char *key, bool numbersToo)
{
    // An absent member is neither string nor number and ends as an empty text, which
    // readFiscalReply takes as a cue to try the next key.
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString()) return value.toString().trimmed();
    if (numbersToo && value.isDouble()) {
        const double number = value.toDouble();
        // Whole numbers below 1e15 go through an integer, so a counter of 1042.0 reads "1042" and
        // a large one is not written with an exponent.
        if (std::isfinite(number))
            return number == std::floor(number) && std::abs(number) < 1e15 ? QString::number(qint64(number))
                                                                           : QString::number(number, 'g', 15);
    }
    return QString();
}

bool inSubnet(const QHostAddress &address, const char *subnet)
{
    return address.isInSubnet(QHostAddress::parseSubnet(QLatin1String(subnet)));
}

} // namespace

bool isFiscalDocumentTypeEligible(const FinancialDocument &doc, const FiscalDeviceConfig &config)
{
    const QString kind = doc.doc_type.trimmed().toLower();
    if (kind == QLatin1String("invoice")) return config.allow_invoices;
    if (kind == QLatin1String("credit_note")) return config.allow_credit_notes;
    if (kind == QLatin1String("receipt")) return config.allow_pos_receipts;
    if (kind == QLatin1String("quote")) return config.allow_quotations;
    return false;
}

// Eligibility comes first, so a trigger mode cannot override a document kind the profile excludes.
// "manual_only" and unknown modes end in false.
bool shouldAutoSignFiscal(const FinancialDocument &doc, const FiscalDeviceConfig &config)
{
    if (!config.enabled || !isFiscalDocumentTypeEligible(doc, config)) return false;
    if (config.trigger_mode == QLatin1String("electronic_only")) {
        // A blank payment method does not count as electronic, so such a document waits for
        // someone to submit it.
        const QString method = doc.payment_method.trimmed().toLower();
        return !method.isEmpty() && method != QLatin1String("cash");
    }
    return config.trigger_mode == QLatin1String("auto_eligible");
}

QJsonObject buildFiscalSigningPayload(const FinancialDocument &doc, const FiscalDeviceConfig &config,
                                      const QString &buyerTaxPin)
{
    const FiscalRegimeProfile regime = findFiscalRegime(config.profile_key);
    const QString mode = config.item_disclosure_mode;
    // Modes other than the two named here send the individual lines with their names, cut to 90
    // characters.
    const QJsonArray items = mode == QLatin1String("consolidated_tax_band")
                                 ? bandItems(doc)
                                 : lineItems(doc, mode == QLatin1String("sku_codes_only"));
    return QJsonObject{
        {QStringLiteral("fiscalRegime"), regime.key},
        {QStringLiteral("authority"), regime.authorityLabel},
        {QStringLiteral("environment"), config.environment},
        {QStringLiteral("sellerTaxPin"), orDefault(config.taxpayer_pin.toUpper(), "UNSET-PIN")},
        {QStringLiteral("branchCode"), orDefault(config.branch_code, "00")},
        {QStringLiteral("deviceSerial"), orDefault(config.device_serial, kDefaultDeviceSerial)},
        {QStringLiteral("documentType"),
         doc.doc_type == QLatin1String("credit_note") ? QStringLiteral("REFUND") : QStringLiteral("SALE")},
        {QStringLiteral("invoiceNumber"), doc.doc_number},
        {QStringLiteral("currency"), doc.currency},
        {QStringLiteral("paymentChannel"),
         config.share_payment_method_detail ? doc.payment_method : QStringLiteral("SETTLED")},
        {QStringLiteral("taxableSubtotal"), cents(doc.subtotal)},
        {QStringLiteral("totalTaxAmount"), cents(doc.tax_total)},
        {QStringLiteral("grandTotal"), cents(doc.grand_total)},
        {QStringLiteral("buyer"), buyer(doc, config, buyerTaxPin)},
        {QStringLiteral("items"), items},
    };
}

QByteArray fiscalRequestBody(const QJsonObject &payload)
{
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

// The digest is 32 bytes, hence 64 hex digits. A single changed byte in the body, even a space,
// gives a different signature, so do not serialize the payload afresh with other formatting after
// signing.
QByteArray fiscalSignature(const QByteArray &body, const QByteArray &key)
{
    return QMessageAuthenticationCode::hash(body, key, QCryptographicHash::Sha256).toHex();
}

QByteArray fiscalSandboxKey(const QString &deviceId)
{
    return QByteArray(kSandboxKeyPrefix) + (deviceId.isEmpty() ? QByteArray(kNoVaultPlaceholder) : deviceId.toUtf8());
}

bool isFiscalLocalHost(const QString &host)
{
    if (isLoopbackHost(host)) return true;
    QString name = host;
    // A URL may write an IPv6 host in brackets, but QHostAddress parses the bare address only.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']'))) name = name.mid(1, name.size() - 2);
    const QHostAddress address(name);
    if (address.isNull()) return false;
    for (const char *subnet : {"10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "169.254.0.0/16", "fc00::/7",
                               "fe80::/10"})
        if (inSubnet(address, subnet)) return true;
    return false;
}

QString fiscalEndpointRefusal(const QString &endpoint)
{
    const QUrl url = QUrl::fromUserInput(endpoint.trimmed());
    const QString scheme = url.scheme().toLower();
    if (endpoint.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString::fromUtf8(fiscal_text::kBadEndpoint);
    if (scheme == QLatin1String("http") && !isFiscalLocalHost(url.host()))
        return QString::fromUtf8(fiscal_text::kBadEndpoint) +
               QStringLiteral(" Plain http:// is used only on this computer or the shop's own network; "
                              "enter the https:// address of %1.")
                   .arg(url.host());
    return QString();
}

// Fills `stamp` only on success, and `stamp` may be null when just the verdict matters. A body
// that is not JSON parses to an empty object and so ends in false.
bool readFiscalReply(const QByteArray &body, FiscalReplyStamp *stamp)
{
    const QJsonObject top = QJsonDocument::fromJson(body).object();
    const QJsonValue data = top.value(QLatin1String("data"));
    // When "data" is an object it alone is read; members beside it at the top level are then
    // ignored.
    const QJsonObject from = data.isObject() ? data.toObject() : top;
    FiscalReplyStamp read;
    // The first key with a non-empty text wins, in the order given. A control code must be a
    // string, whereas the receipt number below may also be a JSON number.
    for (const char *key : {"control_code", "intrlData", "rcptSign"}) {
        read.controlCode = replyText(from, key, false);
        if (!read.controlCode.isEmpty()) break;
    }
    for (const char *key : {"invoice_number", "curRcptNo"}) {
        read.invoiceNumber = replyText(from, key, true);
        if (!read.invoiceNumber.isEmpty()) break;
    }
    if (read.controlCode.isEmpty() || read.invoiceNumber.isEmpty()) return false;
    read.qrCodeUrl = replyText(from, "qr_code", false);
    if (read.qrCodeUrl.isEmpty()) read.qrCodeUrl = fiscalVerificationFallback(read.controlCode);
    if (stamp) *stamp = read;
    return true;
}

QString fiscalVerificationFallback(const QString &controlCode)
{
    // The code is appended after arg() has run, so percent sequences such as the %2F of an encoded
    // slash are not taken for place markers.
    return QStringLiteral("https://%1/common/link/etims/receipt/indexEtimsReceiptData?Data=")
               .arg(QLatin1String(kVerificationHost)) +
           QString::fromLatin1(QUrl::toPercentEncoding(controlCode));
}

// With profile key "kra_vscu" and a signature starting 0a1b2c3d4e5f6071 the stamp reads
// KRA-0A1B2C3D4E5F6071. The same body and key give the same stamp again.
QString fiscalSandboxCode(const FiscalDeviceConfig &config, const QByteArray &signature)
{
    return config.profile_key.left(3).toUpper() + QLatin1Char('-') +
           QString::fromLatin1(signature.left(16)).toUpper();
}

// A blank branch becomes "00", as in the payload, so document INV-7 gives SBX-00-INV-7.
QString fiscalSandboxInvoice(const FiscalDeviceConfig &config, const QString &docNumber)
{
    const QString branch = config.branch_code.trimmed();
    return QStringLiteral("SBX-") + (branch.isEmpty() ? QStringLiteral("00") : branch) + QLatin1Char('-') +
           docNumber;
}

} // namespace solvanta
