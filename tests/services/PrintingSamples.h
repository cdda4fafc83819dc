// The shop and the documents the printing tests print: a supermarket with a
// logo and a cash receipt signed by the tax authority, so the fiscal block
// and the verification QR are on it.
#pragma once

#include "records/Documents.h"
#include "vault/SessionProfiles.h"

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <ctime>

namespace solvanta::test {

// Documents print their time in local time; the tests pin it to East Africa.
inline void pinEastAfricaTime()
{
    qputenv("TZ", "EAT-3");
    ::tzset();
}

inline QByteArray samplePng(int side = 24, QColor colour = QColor(QStringLiteral("#DC2626")))
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline TenantProfile sampleShop()
{
    TenantProfile p;
    p.name = QStringLiteral("Mama Njeri Supermarket");
    p.country_code = QStringLiteral("KE");
    p.phone = QStringLiteral("0711 222 333");
    p.email = QStringLiteral("shop@mamanjeri.co.ke");
    p.business_logo_base64 =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(samplePng().toBase64());
    return p;
}

inline DocumentLineItem sampleLine(const QString &name, double qty, double price, double tax,
                                   double discount = 0)
{
    DocumentLineItem line;
    line.name = name;
    line.qty = qty;
    line.unit_price = price;
    line.tax_rate = tax;
    line.discount_percent = discount;
    return line;
}

inline QString metadataText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Cash receipt of three lines: 2 × 65 and 1 × 60 at 16 %, half a kilo of
// sugar at 180 without tax: 280.00 + 30.40 = 310.40; 500 tendered, 189.60 change.
inline FinancialDocument sampleReceipt()
{
    FinancialDocument doc;
    doc.id = QStringLiteral("doc-42");
    doc.doc_type = QStringLiteral("receipt");
    doc.doc_number = QStringLiteral("RCP-202603-0042");
    doc.status = QStringLiteral("paid");
    doc.currency = QStringLiteral("KES");
    doc.customer_name = QStringLiteral("Achieng Otieno");
    doc.payment_method = QStringLiteral("Cash");
    doc.created_at = QStringLiteral("2026-03-05T11:07:00Z");
    doc.line_items = {sampleLine(QStringLiteral("Fresh Milk 500ml"), 2, 65, 16),
                      sampleLine(QStringLiteral("Bread White 400g"), 1, 60, 16),
                      sampleLine(QStringLiteral("Sugar 1kg"), 0.5, 180, 0)};
    doc.subtotal = 280;
    doc.tax_total = 30.4;
    doc.grand_total = 310.4;
    doc.metadata = metadataText(QJsonObject{
        {"cash_tendered", 500.0},
        {"change_due", 189.6},
        {"kra_control_code", "KRACU0100001234"},
        {"kra_invoice_number", "0040012345"},
        {"kra_qr_code_url", "https://itax.kra.go.ke/KRA-Portal/invoiceChk.htm?invoiceNo=0040012345"},
    });
    return doc;
}

// A credit invoice with part payment, notes and a customer who can be reached.
inline FinancialDocument sampleInvoice()
{
    FinancialDocument doc;
    doc.id = QStringLiteral("doc-77");
    doc.doc_type = QStringLiteral("invoice");
    doc.doc_number = QStringLiteral("INV-202603-0077");
    doc.status = QStringLiteral("partial");
    doc.currency = QStringLiteral("KES");
    doc.customer_name = QStringLiteral("Baraka Hardware Ltd");
    doc.customer_phone = QStringLiteral("0722 555 100");
    doc.customer_email = QStringLiteral("accounts@baraka.co.ke");
    doc.payment_method = QStringLiteral("Credit");
    doc.notes = QStringLiteral("Payment due within 30 days.");
    doc.created_at = QStringLiteral("2026-03-05T11:07:00Z");
    doc.line_items = {sampleLine(QStringLiteral("Cement 50kg Bag"), 10, 850, 16),
                      sampleLine(QStringLiteral("Roofing Nails 1kg"), 4, 320, 16, 10)};
    // 8,500 + 1,152 net; 1,544.32 tax; 11,196.32 in all; 5,000 paid.
    doc.subtotal = 9652;
    doc.tax_total = 1544.32;
    doc.grand_total = 11196.32;
    doc.metadata = metadataText(QJsonObject{{"amount_paid", 5000.0}, {"seller_tax_id", "P051234567X"}});
    return doc;
}

// Printable ASCII as it is, a line break after each line feed, every other
// byte as \xNN: golden streams that read and diff as text.
inline QString escPosDump(const QByteArray &bytes)
{
    QString out;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\n')
            out += QStringLiteral("\\n\n");
        else if (b == '\\')
            out += QStringLiteral("\\\\");
        else if (b >= 0x20 && b < 0x7F)
            out += QLatin1Char(char(b));
        else
            out += QStringLiteral("\\x%1")
                       .arg(b, 2, 16, QLatin1Char('0'))
                       .toUpper()
                       .replace(QLatin1String("\\X"), QLatin1String("\\x"));
    }
    return out;
}

} // namespace solvanta::test
