/*
 * Builds a receipt as one byte array that mixes ESC/POS commands with text; nothing is sent to a
 * printer here. Stream appends in call order, and the printer keeps bold, size, alignment and font
 * until they are changed, so a style that is switched on must be switched off again after its
 * text. Stream filters nothing, so record text has to pass through escPosPrintableText before it
 * is added. The metadata is read once at the start and feeds the PINs, the cash lines, the fiscal
 * stamp and the QR text.
 */
#include "services/printing/EscPosReceipt.h"

#include "services/hardware/CashDrawer.h"
#include "services/printing/DocumentMetadata.h"
#include "services/printing/MakerCredit.h"

#include <algorithm>

namespace solvanta {

namespace {

constexpr int kQrMaxBytes = 700;

const QByteArray kInitialise("\x1B\x40", 2);
const QByteArray kCentre("\x1B\x61\x01", 3);
// The explicit length keeps the final zero byte, which would otherwise end the string and leave
// the command incomplete. The other commands ending in \x00 need it for the same reason.
const QByteArray kLeft("\x1B\x61\x00", 3);
const QByteArray kBoldOn("\x1B\x45\x01", 3);
const QByteArray kBoldOff("\x1B\x45\x00", 3);
const QByteArray kDoubleSize("\x1D\x21\x11", 3);
const QByteArray kNormalSize("\x1D\x21\x00", 3);
const QByteArray kFontB("\x1B\x4D\x01", 3);
const QByteArray kFontA("\x1B\x4D\x00", 3);
const QByteArray kFeed("\x0A\x0A\x0A", 3);
const QByteArray kCut("\x1D\x56\x42\x00", 4);

// Collects the bytes for one paper width. Each adding method returns the stream itself, so
// commands and text chain in the order they print.
class Stream {
public:
    explicit Stream(int width) : m_width(width) { m_bytes.reserve(4096); }
    Stream &raw(const QByteArray &bytes)
    {
        m_bytes += bytes;
        return *this;
    }
    // A line whose text was laid out from cleaned data.
    Stream &line(const QString &text)
    {
        m_bytes += text.toUtf8();
        m_bytes += '\n';
        return *this;
    }
    Stream &columns(const QString &left, const QString &right)
    {
        return line(escPosTwoColumnLine(left, right, m_width));
    }
    Stream &separator(char c)
    {
        m_bytes += QByteArray(m_width, c);
        m_bytes += '\n';
        return *this;
    }
    // Moves the buffer out instead of copying it, so this must be the last call on a stream.
    QByteArray take() { return std::move(m_bytes); }
    int width() const { return m_width; }

private:
    int m_width;
    QByteArray m_bytes;
};

} // namespace

QString escPosPrintableText(const QString &text)
{
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        // Line feeds and tabs go too, so a record text cannot break a line: "A", line feed, "B"
        // becomes "AB".
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
        clean += c;
    }
    return clean;
}

QString escPosTwoColumnLine(const QString &left, const QString &right, int width)
{
    QString l = left.trimmed();
    // At width 32 with "1,250.00" on the right, room is 32 - 8 - 1 = 23: a left text of 30
    // characters becomes 22 plus ".", then one space, 32 in all. The floor of 4 keeps some of the
    // left text beside a very wide right cell; the line may then exceed the width.
    const qsizetype room = std::max<qsizetype>(4, width - right.size() - 1);
    if (l.size() > room) l = l.left(room - 1) + QLatin1Char('.');
    const qsizetype gap = std::max<qsizetype>(1, width - l.size() - right.size());
    return l + QString(gap, QLatin1Char(' ')) + right;
}

QByteArray escPosQrBlock(const QString &text)
{
    const QByteArray data = text.toUtf8();
    // The caller appends the empty result like any other, so a text that does not fit leaves the
    // receipt without a QR code but otherwise whole.
    if (data.isEmpty() || data.size() > kQrMaxBytes) return QByteArray();
    // The length counts the three bytes 31 50 30 ahead of the data as well, and is sent low byte
    // first: 300 data bytes give 303, sent as 2F 01.
    const int stored = int(data.size()) + 3;
    QByteArray block;
    block += kCentre;
    block += QByteArray("\x1D\x28\x6B\x04\x00\x31\x41\x32\x00", 9); // model 2
    block += QByteArray("\x1D\x28\x6B\x03\x00\x31\x43\x05", 8);     // module size 5
    block += QByteArray("\x1D\x28\x6B\x03\x00\x31\x45\x31", 8);     // error correction M
    block += QByteArray("\x1D\x28\x6B", 3);
    block += char(stored & 0xFF);
    block += char((stored >> 8) & 0xFF);
    block += QByteArray("\x31\x50\x30", 3);
    block += data;
    // Prints the symbol from the data stored just before, so it has to come after the store
    // command.
    block += QByteArray("\x1D\x28\x6B\x03\x00\x31\x51\x30", 8); // print
    block += '\n';
    return block;
}

QByteArray buildEscPosReceipt(const FinancialDocument &doc, const TenantProfile &profile,
                              const QString &footerText, bool is58mm, bool showPoweredBy, bool autoCut,
                              bool kickDrawer, const QString &businessAddress)
{
    const auto clean = [](const QString &text) { return escPosPrintableText(text); };
    const QLocale locale = printLocale();
    const auto amount = [&locale](double value) { return locale.toString(value, 'f', 2); };
    const QString currency = clean(doc.currency);
    // Used for the totals; item lines use the bare amount because the column heading already names
    // the currency.
    const auto money = [&](double value) { return currency + QLatin1Char(' ') + amount(value); };
    const bool hasMetadata = !doc.metadata.isEmpty();
    const PrintedDocumentMetadata meta = readPrintedMetadata(doc.metadata);

    Stream out(is58mm ? 32 : 48);
    out.raw(kInitialise);
    // Must follow the reset and goes ahead of all text, so the pulse does not wait behind the
    // receipt's lines.
    if (kickDrawer) out.raw(drawerPulseBytes());

    // Double size takes two columns a character, so 16 fit across 58 mm paper. The name is not
    // shortened here.
    out.raw(kCentre)
        .raw(kBoldOn)
        .raw(kDoubleSize)
        .line(clean(profile.name).trimmed())
        .raw(kNormalSize)
        .raw(kBoldOff);
    const QString phone = clean(profile.phone).trimmed();
    if (!phone.isEmpty()) out.line(QStringLiteral("Tel: ") + phone);
    const QString email = clean(profile.email).trimmed();
    if (!email.isEmpty()) out.line(email);
    const QString address = clean(businessAddress).trimmed();
    if (!address.isEmpty()) out.line(address);
    // Read from the metadata alone: the business's own PIN shows only if withSellerTaxPin was
    // applied to the document beforehand.
    const QString sellerPin = clean(meta.seller_tax_id).trimmed();
    if (!sellerPin.isEmpty()) out.line(QStringLiteral("PIN: ") + sellerPin);
    out.separator('=');

    // A type such as "tax_invoice" prints as "TAX INVOICE".
    const QString kind = clean(doc.doc_type).toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
    out.raw(kBoldOn).line(kind + QStringLiteral(" #") + clean(doc.doc_number)).raw(kBoldOff).raw(kLeft);

    out.columns(QStringLiteral("Date:"),
                locale.toString(printedDocumentTime(doc.created_at), QStringLiteral("yyyy-MM-dd HH:mm")));
    out.columns(QStringLiteral("Customer:"),
                doc.customer_name.isEmpty() ? QStringLiteral("Walk-in") : clean(doc.customer_name));
    const QString buyerPin = clean(meta.buyer_tax_id).trimmed();
    if (!buyerPin.isEmpty()) out.columns(QStringLiteral("Customer PIN:"), buyerPin);
    out.columns(QStringLiteral("Payment:"), clean(doc.payment_method) + QStringLiteral(" (") +
                                                clean(doc.status).toUpper() + QLatin1Char(')'));
    const QString reference = clean(meta.payment_reference).trimmed();
    if (hasMetadata && !reference.isEmpty()) out.columns(QStringLiteral("Ref / Code:"), reference);

    out.separator('-').columns(QStringLiteral("ITEM"),
                               QStringLiteral("TOTAL (") + currency + QLatin1Char(')'));
    out.separator('-');
    for (const DocumentLineItem &item : doc.line_items) {
        // The name has a line to itself, cut at the paper width; quantity, price and total follow
        // on the next.
        out.line(clean(item.name).trimmed().left(out.width()));
        out.columns(printedQuantity(locale, item.qty) + QStringLiteral(" x ") + amount(item.unit_price),
                    amount(printedLineTotal(item)));
    }

    out.separator('-');
    out.columns(QStringLiteral("Subtotal:"), money(doc.subtotal));
    out.columns(QStringLiteral("VAT / Tax:"), money(doc.tax_total));
    out.raw(kBoldOn).columns(QStringLiteral("GRAND TOTAL:"), money(doc.grand_total)).raw(kBoldOff);
    // A missing amount reads as 0, which hides both cash lines. Negative change prints as 0.00.
    if (hasMetadata && meta.cash_tendered > 0.001) {
        out.columns(QStringLiteral("Cash Tendered:"), money(meta.cash_tendered));
        out.raw(kBoldOn)
            .columns(QStringLiteral("CHANGE GIVEN:"), money(std::max(0.0, meta.change_due)))
            .raw(kBoldOff);
    }
    out.separator('=');

    // The fiscal stamp, and the text the QR carries: the authority's link when
    // the sale was signed, else the maker's verification link.
    QString qrText = verificationLink(doc, false);
    if (hasMetadata) {
        if (!meta.kra_qr_code_url.isEmpty()) qrText = meta.kra_qr_code_url;
        const QString control = clean(meta.kra_control_code);
        // The control code is tested first, so a document carrying both codes prints only the
        // fiscal stamp, never the test one as well.
        if (!meta.kra_control_code.isEmpty()) {
            out.raw(kCentre).line(clean(meta.fiscal_regime).toUpper() + QStringLiteral(" VERIFIED"));
            const QString invoice = clean(meta.kra_invoice_number);
            if (!meta.kra_invoice_number.isEmpty()) out.line(QStringLiteral("CU Inv: ") + invoice);
            out.line(QStringLiteral("CU Code: ") + control).separator('-');
        } else if (!meta.fiscal_sandbox_code.isEmpty()) {
            // Decoded as UTF-8 because the line contains a dash outside Latin-1.
            out.raw(kCentre).line(QString::fromUtf8(kFiscalTestStampLine));
            if (!meta.fiscal_sandbox_invoice.isEmpty())
                out.line(QStringLiteral("Test Inv: ") + clean(meta.fiscal_sandbox_invoice));
            out.line(QStringLiteral("Test Code: ") + clean(meta.fiscal_sandbox_code)).separator('-');
        }
    }
    // Cleaned at this one point, which covers both the metadata link and the built link with its
    // document number.
    out.raw(escPosQrBlock(clean(qrText)));

    const QString footer = clean(footerText).trimmed();
    // Centring is set again because the QR block, which also sets it, may be empty.
    out.raw(kCentre).line(footer.isEmpty() ? QStringLiteral("Thank you for your business!") : footer);
    // The check sees the record's footer, not the thank-you line that replaces an empty one. Font
    // A is restored afterwards.
    if (makerCreditWanted(footer, showPoweredBy)) out.raw(kFontB).line(makerCreditLine()).raw(kFontA);
    out.raw(kFeed);
    if (autoCut) out.raw(kCut);
    return out.take();
}

} // namespace solvanta
