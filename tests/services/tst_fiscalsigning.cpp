// What a fiscal submission is made of, without a network: the regime table and
// the stored fiscal profile, the automatic-signing decision, the payload the
// device receives (compared byte for byte, with the privacy switches), its
// HMAC against vectors made with `openssl dgst -sha256 -hmac`, the endpoints
// a submission may go to, and what a device's reply must carry to count.
#include "FreshVault.h"

#include "data/VaultDatabase.h"
#include "records/Documents.h"
#include "services/ServiceAddress.h"
#include "services/fiscal/FiscalDeviceManager.h"

#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <QtTest>

using namespace solvanta;
using namespace solvanta::test;

namespace {

// The rate and the discount are percentages, so 16 means 16 % and 10 takes a tenth off the line.
DocumentLineItem line(const QString &itemId, const QString &name, double qty, double price, double rate,
                      double discount = 0)
{
    DocumentLineItem l;
    l.item_id = itemId;
    l.name = name;
    l.qty = qty;
    l.unit_price = price;
    l.tax_rate = rate;
    l.discount_percent = discount;
    return l;
}

// Four lines at 16 %, 16.4 %, 0 % and 7.6 % (the last with a discount).
FinancialDocument shopInvoice()
{
    // The totals are the exact sums of the lines. Net: 360 + 250 + 400 + 148.5 = 1158.5. Tax: 57.6
    // + 41 + 0 + 11.286 = 109.886. Together 1268.386. They are left unrounded, so the payload has
    // to round them to 109.89 and 1268.39.
    FinancialDocument d;
    d.id = QStringLiteral("doc-1");
    d.doc_type = QStringLiteral("invoice");
    d.doc_number = QStringLiteral("INV-202605-0001");
    d.currency = QStringLiteral("KES");
    d.payment_method = QStringLiteral("M-Pesa");
    // The blanks around name and phone must be gone in the payload.
    d.customer_name = QStringLiteral("  Amina Otieno ");
    d.customer_phone = QStringLiteral(" 0712345678 ");
    d.customer_email = QStringLiteral("amina@example.com");
    d.subtotal = 1158.5;
    d.tax_total = 109.886;
    d.grand_total = 1268.386;
    // The ids cover how item codes are formed: capitals cut to twelve characters
    // (sku-maize-flour-2kg becomes SKU-MAIZE-FL), and for an empty id the line's position, which
    // gives ITEM-002. The last line is 3 at 55 less 10 %, so 148.5 net.
    d.line_items = {line(QStringLiteral("sku-maize-flour-2kg"), QStringLiteral("Maize Flour 2kg"), 2, 180, 16),
                    line(QString(), QStringLiteral("Cooking Oil 1L"), 1, 250, 16.4),
                    line(QStringLiteral("eggs"), QStringLiteral("Eggs Tray"), 1, 400, 0),
                    line(QStringLiteral("milk"), QStringLiteral("Milk 500ml"), 3, 55, 7.6, 10)};
    return d;
}

// The regime is left at its default, and the PIN is given in small letters with blanks around it,
// so the payload must show kra_vscu and P051234567X.
FiscalDeviceConfig liveProfile()
{
    FiscalDeviceConfig c;
    c.enabled = true;
    c.environment = QStringLiteral("production");
    c.taxpayer_pin = QStringLiteral(" p051234567x ");
    c.branch_code = QStringLiteral("001");
    c.device_serial = QStringLiteral("KRAMW017202207050001");
    return c;
}

const char kBands[] =
    R"j([{"itemCode":"TAX-BAND-0","itemName":"Exempt / Zero-Rated Supply (0%)","itemSeq":1,"quantity":1,)j"
    R"j("taxAmount":0,"taxCategory":"D","taxRate":0,"totalAmount":400,"unitPrice":400},)j"
    R"j({"itemCode":"TAX-BAND-8","itemName":"Taxable Goods/Services (8% VAT)","itemSeq":2,"quantity":1,)j"
    R"j("taxAmount":11.29,"taxCategory":"B","taxRate":8,"totalAmount":159.79,"unitPrice":148.5},)j"
    R"j({"itemCode":"TAX-BAND-16","itemName":"Taxable Goods/Services (16% VAT)","itemSeq":3,"quantity":1,)j"
    R"j("taxAmount":98.6,"taxCategory":"A","taxRate":16,"totalAmount":708.6,"unitPrice":610}])j";

// The same four lines listed one by one. Only the item names depend on the argument; codes,
// amounts and categories stay. Here the rates are given as entered, 16.4 and 7.6, though their
// categories A and B are those of the bands 16 and 8. The discounted line keeps its price of 55,
// and only its total of 159.79 reflects the discount.
QString lines(bool codesOnly)
{
    const auto name = [codesOnly](const char *code, const char *real) {
        return codesOnly ? QStringLiteral("SKU ") + QLatin1String(code) : QLatin1String(real);
    };
    return QStringLiteral(
               R"j([{"itemCode":"SKU-MAIZE-FL","itemName":"%1","itemSeq":1,"quantity":2,"taxAmount":57.6,)j"
               R"j("taxCategory":"A","taxRate":16,"totalAmount":417.6,"unitPrice":180},)j"
               R"j({"itemCode":"ITEM-002","itemName":"%2","itemSeq":2,"quantity":1,"taxAmount":41,)j"
               R"j("taxCategory":"A","taxRate":16.4,"totalAmount":291,"unitPrice":250},)j"
               R"j({"itemCode":"EGGS","itemName":"%3","itemSeq":3,"quantity":1,"taxAmount":0,)j"
               R"j("taxCategory":"D","taxRate":0,"totalAmount":400,"unitPrice":400},)j"
               R"j({"itemCode":"MILK","itemName":"%4","itemSeq":4,"quantity":3,"taxAmount":11.29,)j"
               R"j("taxCategory":"B","taxRate":7.6,"totalAmount":159.79,"unitPrice":55}])j")
        .arg(name("SKU-MAIZE-FL", "Maize Flour 2kg"), name("ITEM-002", "Cooking Oil 1L"), name("EGGS", "Eggs Tray"),
             name("MILK", "Milk 500ml"));
}

// What the buyer part holds with every privacy switch on. The PIN is the one handed to the payload
// builder as " a123456789z ", trimmed and in capitals.
const char kAllShared[] = R"j({"buyerEmail":"amina@example.com","buyerName":"Amina Otieno",)j"
                          R"j("buyerPhone":"0712345678","buyerTaxPin":"A123456789Z"})j";
// With the switches off, the members for PIN, phone and email are left out entirely, not sent
// empty, and a fixed name takes the place of the customer's.
const char kNothingShared[] = R"j({"buyerName":"Walk-in Buyer"})j";

// The keys are in alphabetical order because QJsonObject writes them that way, and the comparison
// is made on the bytes. All four values are filled in by a single arg call, so the percent signs
// inside the item names are not taken for placeholders.
QString body(const QString &buyer, const QString &items, const QString &payment, const QString &type = "SALE")
{
    return QStringLiteral(R"j({"authority":"Kenya (KRA)","branchCode":"001","buyer":%1,"currency":"KES",)j"
                          R"j("deviceSerial":"KRAMW017202207050001","documentType":"%2","environment":"production",)j"
                          R"j("fiscalRegime":"kra_vscu","grandTotal":1268.39,"invoiceNumber":"INV-202605-0001",)j"
                          R"j("items":%3,"paymentChannel":"%4","sellerTaxPin":"P051234567X",)j"
                          R"j("taxableSubtotal":1158.5,"totalTaxAmount":109.89})j")
        .arg(buyer, type, items, payment);
}

QJsonObject parsed(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

} // namespace

// These tests need no event loop and contact no service: each one calls the manager's functions or
// the free fiscal functions directly and compares what comes back. Those that need stored settings
// open a vault of their own.
class TestFiscalSigning : public QObject {
    Q_OBJECT

private slots:
    void regimeTableIsUsable()
    {
        const auto &regimes = fiscalRegimes();
        // The order is part of the contract as well as the number: the first regime is the one an
        // unknown key falls back to.
        QCOMPARE(regimes.size(), std::size_t(19));
        QCOMPARE(regimes.front().key, QStringLiteral("kra_vscu"));
        QCOMPARE(regimes.back().key, QStringLiteral("eu_peppol"));
        QSet<QString> keys;
        for (const FiscalRegimeProfile &r : regimes) {
            keys.insert(r.key);
            QVERIFY2(!r.authorityLabel.isEmpty() && !r.title.isEmpty() && !r.description.isEmpty(), qPrintable(r.key));
            // Every built-in endpoint is one a submission may go to.
            QVERIFY2(fiscalEndpointRefusal(r.defaultEndpoint).isEmpty(), qPrintable(r.defaultEndpoint));
        }
        // A key used twice would make the set smaller than the table, and the lookup by key could
        // then not tell the two apart.
        QCOMPARE(keys.size(), 19);
        // Two regimes share a port; their paths tell them apart.
        QCOMPARE(findFiscalRegime(QStringLiteral("rw_rra_ebm")).defaultEndpoint,
                 QStringLiteral("http://127.0.0.1:8086/ebm-vsdc/sign"));
        QCOMPARE(findFiscalRegime(QStringLiteral("zm_zra_smart")).defaultEndpoint,
                 QStringLiteral("http://127.0.0.1:8086/zra-vsdc/sign"));
        QCOMPARE(findFiscalRegime(QStringLiteral("kra_etr_tremol")).defaultEndpoint,
                 QStringLiteral("http://127.0.0.1:4444"));
    }

    // Keys are matched exactly, with no trimming and no change of letter case. What does not match
    // gets the first regime and not an error.
    void lookupFallsBackToTheFirstRegime_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("found");
        QTest::addRow("exact") << "sa_zatca" << "sa_zatca";
        QTest::addRow("other letter case") << "SA_ZATCA" << "kra_vscu";
        QTest::addRow("surrounding blank") << " sa_zatca" << "kra_vscu";
        QTest::addRow("empty") << "" << "kra_vscu";
    }
    void lookupFallsBackToTheFirstRegime()
    {
        QFETCH(QString, key);
        QFETCH(QString, found);
        QCOMPARE(findFiscalRegime(key).key, found);
    }

    // Each row stores one JSON text and gives the values expected for profile, endpoint and
    // receipt switch. A member that is missing or of the wrong type gets its own default without
    // spoiling the others.
    void profileLoadsWithDefaultsPerMember_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("allowReceipts");
        QTest::addRow("nothing stored") << "" << "kra_vscu" << "http://127.0.0.1:8088/etims-api/saveTrnsSalesOsdc"
                                        << false;
        QTest::addRow("not JSON") << "{oops" << "kra_vscu" << "http://127.0.0.1:8088/etims-api/saveTrnsSalesOsdc"
                                  << false;
        QTest::addRow("empty object") << "{}" << "kra_vscu"
                                      << "http://127.0.0.1:8088/etims-api/saveTrnsSalesOsdc" << false;
        // With the endpoint missing, the default comes from the stored regime and not from the
        // first one.
        QTest::addRow("regime without endpoint")
            << R"j({"profile_key":"zw_zimra_fdms"})j" << "zw_zimra_fdms" << "https://fdmsapi.zimra.co.zw/api/v1/receipt"
            << false;
        // An endpoint stored as an empty string is a choice and is kept. Only a missing one is
        // filled in.
        QTest::addRow("empty endpoint kept") << R"j({"profile_key":"zw_zimra_fdms","endpoint_url":""})j"
                                             << "zw_zimra_fdms" << "" << false;
        // The unknown key is handed back as stored, while the endpoint is that of the regime the
        // lookup falls back to.
        QTest::addRow("unknown regime") << R"j({"profile_key":"xx_nowhere"})j" << "xx_nowhere"
                                        << "http://127.0.0.1:8088/etims-api/saveTrnsSalesOsdc" << false;
        // Text that reads true is not a JSON boolean, so the switch keeps its default, off.
        QTest::addRow("flag given as a string") << R"j({"allow_pos_receipts":"true"})j" << "kra_vscu"
                                                << "http://127.0.0.1:8088/etims-api/saveTrnsSalesOsdc" << false;
        // The number given as profile key is ignored and the default key used, yet the switch
        // beside it is still read.
        QTest::addRow("flag as a boolean") << R"j({"allow_pos_receipts":true,"profile_key":7})j" << "kra_vscu"
                                           << "http://127.0.0.1:8088/etims-api/saveTrnsSalesOsdc" << true;
    }
    void profileLoadsWithDefaultsPerMember()
    {
        QFETCH(QString, stored);
        QFETCH(QString, profile);
        QFETCH(QString, endpoint);
        QFETCH(bool, allowReceipts);
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // An empty text stands for a setting that was never written, so nothing is stored for that
        // row.
        if (!stored.isEmpty()) QVERIFY(fresh->writeSecureValue(QStringLiteral("fiscal_device_config"), stored));
        FiscalDeviceManager manager(fresh.get(), nullptr, nullptr);
        const FiscalDeviceConfig c = manager.loadConfig();
        QCOMPARE(c.profile_key, profile);
        QCOMPARE(c.endpoint_url, endpoint);
        QCOMPARE(c.allow_pos_receipts, allowReceipts);
        // These hold in each row: no stored text here touches them, so they show the plain
        // defaults. Invoices are allowed, but nothing is signed automatically until the trigger is
        // changed.
        QCOMPARE(c.trigger_mode, QStringLiteral("manual_only"));
        QCOMPARE(c.branch_code, QStringLiteral("00"));
        QVERIFY(c.allow_invoices);
    }

    void profileIsStoredSealedAndNormalised()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        FiscalDeviceManager manager(fresh.get(), nullptr, nullptr);
        // Each text member has blanks around it, and saving treats them differently: the PIN is
        // trimmed and put in capitals, the key and the endpoint are trimmed, a blank branch
        // becomes 00, and the environment is stored as given.
        FiscalDeviceConfig c;
        c.enabled = true;
        c.taxpayer_pin = QStringLiteral("  p051234567x ");
        c.branch_code = QStringLiteral("   ");
        c.signing_key = QStringLiteral(" cmc-secret-key-9911 ");
        c.endpoint_url = QStringLiteral(" http://127.0.0.1:8089/fiscal/sign ");
        c.environment = QStringLiteral(" sandbox");
        QVERIFY(manager.saveConfig(c));
        QCOMPARE(c.taxpayer_pin, QStringLiteral("  p051234567x ")); // the caller's record is untouched
        const FiscalDeviceConfig back = manager.loadConfig();
        QVERIFY(back.enabled);
        QCOMPARE(back.taxpayer_pin, QStringLiteral("P051234567X"));
        QCOMPARE(back.branch_code, QStringLiteral("00"));
        QCOMPARE(back.signing_key, QStringLiteral("cmc-secret-key-9911"));
        QCOMPARE(back.endpoint_url, QStringLiteral("http://127.0.0.1:8089/fiscal/sign"));
        // Not trimmed, and so not the sandbox.
        QCOMPARE(back.environment, QStringLiteral(" sandbox"));
        QVERIFY(!back.isSandbox());
        // The signing key is in the sealed settings, never in the file's clear text.
        fresh->close();
        // The vault is closed before its file is read from outside, and the search runs over the
        // raw bytes, without going through the database.
        QFile file(fresh.path(QStringLiteral("solvanta_vault.db")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("cmc-secret-key-9911"));

        // With the vault closed, saving reports failure and loading gives the defaults: the PIN is
        // empty, although one was saved a moment before.
        FiscalDeviceManager closed(fresh.get(), nullptr, nullptr);
        QVERIFY(!closed.saveConfig(c));
        QCOMPARE(closed.loadConfig().taxpayer_pin, QString());
    }

    // A shop pointed at its own middleware (or the stand-in) reaches every
    // regime below that address.
    void regimesFollowTheFiscalPartyAddress()
    {
        FreshVault<VaultDatabase> fresh;
        QVERIFY2(fresh.open().isEmpty(), qPrintable(fresh.lastError));
        // The address is stored with a slash at its end, and the results below show that it is not
        // doubled when a path is added.
        QVERIFY(fresh->writeSecureValue(serviceSettingKey(ServiceParty::Fiscal),
                                        QStringLiteral("http://127.0.0.1:8977/fiscal-mw/")));
        // The regime's key is added to the address, followed by the path of its built-in endpoint.
        // This regime has no path, so the address ends with the key.
        QCOMPARE(fiscalRegimeEndpoint(fresh.get(), findFiscalRegime(QStringLiteral("kra_etr_tremol"))),
                 QStringLiteral("http://127.0.0.1:8977/fiscal-mw/kra_etr_tremol"));
        FiscalDeviceManager manager(fresh.get(), nullptr, nullptr);
        // No profile is stored, so the default endpoint is used, and it follows the address too:
        // the key kra_vscu, then the built-in path.
        QCOMPARE(manager.loadConfig().endpoint_url,
                 QStringLiteral("http://127.0.0.1:8977/fiscal-mw/kra_vscu/etims-api/saveTrnsSalesOsdc"));
    }

    // The decision takes several things together: signing switched on, a trigger that allows it, a
    // kind of document that is allowed, and for electronic_only a payment that is not cash.
    void autoSignDecision_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("signs");
        QTest::addRow("cash, electronic only") << true << "electronic_only" << "invoice" << "Cash" << false;
        // The payment method is compared without regard to blanks and letter case, so this is
        // still cash.
        QTest::addRow("cash in other case") << true << "electronic_only" << "invoice" << " CASH " << false;
        QTest::addRow("M-Pesa, electronic only") << true << "electronic_only" << "invoice" << "M-Pesa" << true;
        QTest::addRow("card, electronic only") << true << "electronic_only" << "invoice" << "Card" << true;
        QTest::addRow("split, electronic only") << true << "electronic_only" << "invoice" << "Split" << true;
        // A blank method is not taken for an electronic payment. The rule is more than a test for
        // not being cash.
        QTest::addRow("no method, electronic only") << true << "electronic_only" << "invoice" << "  " << false;
        QTest::addRow("cash, auto eligible") << true << "auto_eligible" << "invoice" << "Cash" << true;
        QTest::addRow("manual only") << true << "manual_only" << "invoice" << "M-Pesa" << false;
        // The trigger is compared exactly. One leading blank makes it unknown, and an unknown
        // trigger signs nothing.
        QTest::addRow("unknown trigger") << true << " auto_eligible" << "invoice" << "M-Pesa" << false;
        QTest::addRow("signing off") << false << "auto_eligible" << "invoice" << "M-Pesa" << false;
        QTest::addRow("receipt not allowed") << true << "auto_eligible" << "receipt" << "M-Pesa" << false;
        QTest::addRow("quote not allowed") << true << "auto_eligible" << "quote" << "M-Pesa" << false;
        // Here the kind of document is trimmed and read in any letter case. The payload below is
        // stricter and takes only credit_note in small letters for a refund.
        QTest::addRow("credit note in capitals") << true << "auto_eligible" << " Credit_Note " << "Cash" << true;
        QTest::addRow("delivery note") << true << "auto_eligible" << "delivery_note" << "Cash" << false;
    }
    void autoSignDecision()
    {
        QFETCH(bool, enabled);
        QFETCH(QString, trigger);
        QFETCH(QString, kind);
        QFETCH(QString, method);
        QFETCH(bool, signs);
        // The switches for the kinds of document keep their defaults: invoices and credit notes
        // on, receipts and quotes off. The rows rely on that.
        FiscalDeviceConfig c;
        c.enabled = enabled;
        c.trigger_mode = trigger;
        FinancialDocument d = shopInvoice();
        d.doc_type = kind;
        d.payment_method = method;
        QCOMPARE(FiscalDeviceManager::shouldAutoSign(d, c), signs);
    }

    // The expected text is put together from the pieces above, so each row states only what its
    // switches change: the buyer, the items, the payment channel or the document type.
    void payloadIsExactlyWhatTheSwitchesAllow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("share");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // SETTLED takes the place of the payment method when its detail is not shared, so M-Pesa
        // does not appear.
        QTest::addRow("bands, nothing shared")
            << "consolidated_tax_band" << false << "invoice" << body(kNothingShared, kBands, "SETTLED");
        QTest::addRow("bands, all shared")
            << "consolidated_tax_band" << true << "invoice" << body(kAllShared, kBands, "M-Pesa");
        QTest::addRow("sku codes only") << "sku_codes_only" << false << "invoice"
                                        << body(kNothingShared, lines(true), "SETTLED");
        QTest::addRow("full itemized, all shared")
            << "full_itemized" << true << "invoice" << body(kAllShared, lines(false), "M-Pesa");
        // An unknown mode lists the lines with their real names, just as full_itemized does, and
        // does not fall back to the bands.
        QTest::addRow("unknown mode lists the lines")
            << "per_line" << false << "invoice" << body(kNothingShared, lines(false), "SETTLED");
        // A credit note differs from a sale only in the document type. The amounts stay positive
        // and the items are the same.
        QTest::addRow("credit note") << "consolidated_tax_band" << false << "credit_note"
                                     << body(kNothingShared, kBands, "SETTLED", "REFUND");
        QTest::addRow("credit note in capitals is a sale")
            << "consolidated_tax_band" << false << "Credit_Note" << body(kNothingShared, kBands, "SETTLED");
    }
    void payloadIsExactlyWhatTheSwitchesAllow()
    {
        QFETCH(QString, mode);
        QFETCH(bool, share);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        FiscalDeviceConfig c = liveProfile();
        c.item_disclosure_mode = mode;
        // The four switches are turned together, so a row shows either everything about the buyer
        // or nothing.
        c.share_buyer_tax_pin = share;
        c.share_customer_name = share;
        c.share_customer_phone_email = share;
        c.share_payment_method_detail = share;
        FinancialDocument d = shopInvoice();
        d.doc_type = kind;
        const QByteArray sent =
            fiscalRequestBody(FiscalDeviceManager::buildSigningPayload(d, c, QStringLiteral(" a123456789z ")));
        // Compared as bytes and not as JSON, because the signature is made over the bytes: another
        // order of keys or another way of writing a number would change it.
        QCOMPARE(QString::fromUtf8(sent), expected);
        // Nothing of the shop's costs, discounts, serials or stock travels.
        for (const char *never : {"cost", "discount", "serial_numbers", "stock", "margin"})
            QVERIFY2(!sent.contains(never), never);
    }

    void placeholdersStandInForWhatIsNotSet()
    {
        // A default profile has sandbox as its environment, and its placeholders must keep the
        // payload complete: no member is dropped because the shop left a field empty.
        FiscalDeviceConfig c; // nothing entered
        c.profile_key = QStringLiteral("no_such_regime");
        c.branch_code = QStringLiteral("  ");
        FinancialDocument d = shopInvoice();
        d.line_items.clear();
        d.subtotal = 100;
        d.tax_total = 16;
        d.grand_total = 116;
        const QJsonObject p = FiscalDeviceManager::buildSigningPayload(d, c, QString());
        // The payload names the regime that the lookup fell back to and not the unknown key, so
        // regime and authority belong together.
        QCOMPARE(p.value("fiscalRegime").toString(), QStringLiteral("kra_vscu"));
        QCOMPARE(p.value("authority").toString(), QStringLiteral("Kenya (KRA)"));
        // A missing PIN is sent as a visible marker, so the receiver does not get an empty member.
        QCOMPARE(p.value("sellerTaxPin").toString(), QStringLiteral("UNSET-PIN"));
        QCOMPARE(p.value("branchCode").toString(), QStringLiteral("00"));
        QCOMPARE(p.value("deviceSerial").toString(), QStringLiteral("QJXJPLHO-KCPN-66"));
        QCOMPARE(p.value("environment").toString(), QStringLiteral("sandbox"));
        // The PIN switch is on, but there is no PIN to send.
        QCOMPARE(p.value("buyer").toObject(), parsed(kNothingShared));
        // A document without lines is one 16 % band of its own totals.
        QCOMPARE(QJsonDocument(p.value("items").toArray()).toJson(QJsonDocument::Compact),
                 QByteArray(R"j([{"itemCode":"TAX-BAND-16","itemName":"Taxable Goods/Services (16% VAT)",)j"
                            R"j("itemSeq":1,"quantity":1,"taxAmount":16,"taxCategory":"A","taxRate":16,)j"
                            R"j("totalAmount":116,"unitPrice":100}])j"));
    }

    // All rows sign the same text, so the differing digests come from the keys alone. Each is the
    // 64 small hexadecimal digits of a SHA-256 HMAC.
    void signatureMatchesOpenssl_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("hex");
        QTest::addRow("the shop's CMC key")
            << QByteArray("CMC-7f3a9c21")
            << QByteArray("81e94d8c16cbf26b750f9919081f65b9e26a8091f2416a8dad8aa64e176f4c97");
        // The sandbox key is worked out from an identifier of the installation, so another
        // identifier gives another signature.
        QTest::addRow("sandbox key of one installation")
            << fiscalSandboxKey(QStringLiteral("3c1e9a7d-device"))
            << QByteArray("e04b75ef165e325a4e94ad504f8fc2bbca047fcae056635a0c5f300718d06dd9");
        // An empty identifier still gives a usable key, and the result is the same each time.
        QTest::addRow("sandbox key without a vault")
            << fiscalSandboxKey(QString())
            << QByteArray("451385128bb44e11840e4af75804c4a285510993f9930e5d79fb273d06982978");
    }
    void signatureMatchesOpenssl()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, hex);
        // The message is the payload with everything shared, in the very bytes the payload test
        // expects. A change to that text needs new vectors here.
        QCOMPARE(fiscalSignature(body(kAllShared, kBands, "M-Pesa").toUtf8(), key), hex);
    }

    // Plain http is accepted only towards the machine itself or a private network, and https
    // towards any host. The rows stand on both sides of each limit.
    void endpointsASubmissionMayUse_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("allowed");
        QTest::addRow("loopback http") << "http://127.0.0.1:8088/etims-api/saveTrnsSalesOsdc" << true;
        QTest::addRow("localhost") << "http://localhost:4444" << true;
        QTest::addRow("IPv6 loopback") << "http://[::1]:8088/x" << true;
        QTest::addRow("shop LAN 192.168") << "http://192.168.1.20:8080/daisy/sign" << true;
        QTest::addRow("shop LAN 10/8") << "http://10.0.0.5/etr" << true;
        // The private block 172.16/12 runs from 172.16 to 172.31, so 172.20 lies inside, and
        // 172.32, two rows down, is the first address outside.
        QTest::addRow("shop LAN 172.16/12") << "http://172.20.1.1/etr" << true;
        QTest::addRow("IPv6 unique local") << "http://[fd12:3456::1]/etr" << true;
        QTest::addRow("just past 172.16/12") << "http://172.32.0.1/etr" << false;
        QTest::addRow("public host over http") << "http://etims.example.com/submit" << false;
        QTest::addRow("public address over http") << "http://203.0.113.9/submit" << false;
        QTest::addRow("https anywhere") << "https://etims-api.kra.go.ke/api/v1/invoices/submit" << true;
        // A local address does not make up for a scheme other than http or https.
        QTest::addRow("other scheme") << "ftp://127.0.0.1/sign" << false;
        QTest::addRow("empty") << "   " << false;
    }
    void endpointsASubmissionMayUse()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, allowed);
        const QString refusal = fiscalEndpointRefusal(endpoint);
        // The function returns the reason for refusing, so an empty text means that the endpoint
        // may be used. The reason begins with what the user has to do.
        QCOMPARE(refusal.isEmpty(), allowed);
        if (!allowed) QVERIFY(refusal.startsWith(QLatin1String("Configure a valid Fiscal Endpoint URL in Settings.")));
    }

    // A reply counts only when it gives both a control code and an invoice number. An HTTP success
    // or a result code of its own is not enough.
    void replyMustCarryCodeAndNumber_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("invoice");
        QTest::addColumn<QString>("link");
        // The reply has both intrlData and rcptSign, and the control code is taken from intrlData.
        // Its own link is used as it stands.
        QTest::addRow("KRA keys at the top")
            << QByteArray("{\"resultCd\":\"000\",\"curRcptNo\":\"118\",\"intrlData\":\"KRA-9F3A\",\"rcptSign\":\"SIG\","
                          "\"qr_code\":\"http://127.0.0.1/v?c=KRA-9F3A\"}")
            << true << "KRA-9F3A" << "118" << "http://127.0.0.1/v?c=KRA-9F3A";
        // Without a link in the reply, one is built from the portal's receipt address and the
        // control code.
        QTest::addRow("nested data")
            << QByteArray(R"j({"status":"signed","data":{"control_code":"RW-11","invoice_number":"77"}})j") << true
            << "RW-11" << "77" << "https://etims.kra.go.ke/common/link/etims/receipt/indexEtimsReceiptData?Data=RW-11";
        // Lacking the other code members, rcptSign serves as the control code. In the link its
        // slash, plus and equals signs become %2F, %2B and %3D, since they would otherwise change
        // the meaning of the query.
        QTest::addRow("receipt number as a number")
            << QByteArray(R"j({"data":{"rcptSign":"SIGN/1+2=","curRcptNo":42}})j") << true << "SIGN/1+2=" << "42"
            << "https://etims.kra.go.ke/common/link/etims/receipt/indexEtimsReceiptData?Data=SIGN%2F1%2B2%3D";
        // Only an object under data is searched. With anything else there, the members of the
        // reply itself are read.
        QTest::addRow("data that is text is not where to look")
            << QByteArray(R"j({"data":"ok","control_code":"TZ-5","invoice_number":"9"})j") << true << "TZ-5" << "9"
            << "https://etims.kra.go.ke/common/link/etims/receipt/indexEtimsReceiptData?Data=TZ-5";
        QTest::addRow("no control code") << QByteArray(R"j({"resultCd":"000","curRcptNo":"118"})j") << false << ""
                                         << "" << "";
        // Types are treated differently: a receipt number may come as a JSON number, a control
        // code must be text.
        QTest::addRow("control code as a number") << QByteArray(R"j({"control_code":5,"invoice_number":"1"})j")
                                                  << false << "" << "" << "";
        QTest::addRow("no invoice number") << QByteArray(R"j({"data":{"control_code":"X-1"}})j") << false << ""
                                           << "" << "";
        QTest::addRow("not JSON") << QByteArray("<html>OK</html>") << false << "" << "" << "";
        // A code made of blanks is treated as missing, so it cannot mark an invoice as signed.
        QTest::addRow("blank code") << QByteArray(R"j({"control_code":"  ","invoice_number":"1"})j") << false << ""
                                    << "" << "";
    }
    void replyMustCarryCodeAndNumber()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, counts);
        QFETCH(QString, code);
        QFETCH(QString, invoice);
        QFETCH(QString, link);
        FiscalReplyStamp stamp;
        QCOMPARE(readFiscalReply(reply, &stamp), counts);
        // For a reply that does not count, the stamp is not examined; the empty columns of those
        // rows are only fillers.
        if (!counts) return;
        QCOMPARE(stamp.controlCode, code);
        QCOMPARE(stamp.invoiceNumber, invoice);
        QCOMPARE(stamp.qrCodeUrl, link);
    }

    void sandboxTestStampIsMarked()
    {
        FiscalDeviceConfig c;
        c.branch_code = QString();
        const QByteArray signature("81e94d8c16cbf26b750f9919081f65b9e26a8091f2416a8dad8aa64e176f4c97");
        // The test code is KRA- followed by the first sixteen digits of the signature in capitals:
        // 81e94d8c16cbf26b becomes 81E94D8C16CBF26B.
        QCOMPARE(fiscalSandboxCode(c, signature), QStringLiteral("KRA-81E94D8C16CBF26B"));
        // The empty branch code turns into 00 here as well, and the prefix SBX sets the number
        // apart from one given by the service.
        QCOMPARE(fiscalSandboxInvoice(c, QStringLiteral("RCP-202605-0007")), QStringLiteral("SBX-00-RCP-202605-0007"));
    }
};

// The variant without a graphical application is enough, as nothing here draws or prints, so the
// test also runs without a display.
QTEST_GUILESS_MAIN(TestFiscalSigning)
#include "tst_fiscalsigning.moc"
