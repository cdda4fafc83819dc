/*
 * Answers a country name or code with the tax, currency, payment and language defaults for that
 * country. A lookup runs through up to three stages: an exact match on code or name, a loose match
 * on part of a name, and finally a neutral profile assembled from the first table row. The last
 * stage also consults the selector list, because 14 of its 50 countries have no row in this table.
 * Table order therefore carries meaning: it decides which loose match wins and which row the
 * fallback starts from.
 */
#include "platform/localisation/CountryProfiles.h"

#include "platform/localisation/CountryChoices.h"

namespace solvanta {

// Builds and returns a new vector of 36 rows on each call, unlike countryChoices, which shares
// one. A caller that needs several profiles should fetch the table once and keep it.
QVector<CountryProfile> countryProfiles()
{
    // Each row gives thirteen values by position: code, name, currency code and label, dial code,
    // tax authority, tax id label and sample, rate, fiscal mode, payment channels, language,
    // summary. Twelve are strings, so a swapped pair compiles unnoticed. The rate is a percentage,
    // not a fraction: 16.0 is 16%, 19.25 is 19.25%. Only code and name are unique; +1, EUR, XOF
    // and several fiscal modes occur in more than one row, so none of those can identify a
    // country. Kenya has to stay first, because an empty query and the fallback's language both
    // depend on it.
    return {
        {QStringLiteral("KE"), QStringLiteral("Kenya"), QStringLiteral("KES"),
         QStringLiteral("KES — Kenyan Shilling (KSh)"), QStringLiteral("+254"),
         QStringLiteral("KRA eTIMS (Kenya Revenue Authority)"), QStringLiteral("KRA PIN"),
         QStringLiteral("P051234567X"), 16.0, QStringLiteral("kra_vscu"),
         QStringLiteral("M-Pesa (Safaricom Daraja STK Push & Till/Paybill)"), QStringLiteral("en"),
         QStringLiteral("VAT 16% • KRA eTIMS QR • SHIF 2.75% / NSSF / Housing Levy 1.5% / PAYE")},
        {QStringLiteral("UG"), QStringLiteral("Uganda"), QStringLiteral("UGX"),
         QStringLiteral("UGX — Ugandan Shilling (USh)"), QStringLiteral("+256"),
         QStringLiteral("URA EFRIS (Uganda Revenue Authority)"), QStringLiteral("URA TIN"),
         QStringLiteral("1000123456"), 18.0, QStringLiteral("ug_ura_efris"),
         QStringLiteral("MTN MoMo & Airtel Money Uganda"), QStringLiteral("en"),
         QStringLiteral("VAT 18% • URA EFRIS Fiscal FDN • NSSF 15% & PAYE")},
        {QStringLiteral("TZ"), QStringLiteral("Tanzania"), QStringLiteral("TZS"),
         QStringLiteral("TZS — Tanzanian Shilling (TSh)"), QStringLiteral("+255"),
         QStringLiteral("TRA VFD (Tanzania Revenue Authority)"), QStringLiteral("TRA TIN"),
         QStringLiteral("123-456-789"), 18.0, QStringLiteral("tz_tra_vfd"),
         QStringLiteral("M-Pesa Vodacom, Tigo Pesa & Airtel Money"), QStringLiteral("sw"),
         QStringLiteral("VAT 18% • TRA EFD/VFD Verification Code • NSSF & SDL")},
        {QStringLiteral("RW"), QStringLiteral("Rwanda"), QStringLiteral("RWF"),
         QStringLiteral("RWF — Rwandan Franc (FRw)"), QStringLiteral("+250"),
         QStringLiteral("RRA EBM v2.1 (Rwanda Revenue Authority)"), QStringLiteral("RRA TIN"),
         QStringLiteral("101234567"), 18.0, QStringLiteral("rw_rra_ebm"),
         QStringLiteral("MTN MoMo Rwanda & Airtel Money"), QStringLiteral("en"),
         QStringLiteral("VAT 18% • RRA EBM v2 SDC Signature • RSSB Pension & Maternity")},
        {QStringLiteral("ET"), QStringLiteral("Ethiopia"), QStringLiteral("ETB"),
         QStringLiteral("ETB — Ethiopian Birr (Br)"), QStringLiteral("+251"),
         QStringLiteral("Ministry of Revenues (MOR Ethiopia)"), QStringLiteral("TIN Number"),
         QStringLiteral("0012345678"), 15.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Telebirr & CBE Birr"), QStringLiteral("am"),
         QStringLiteral("VAT 15% • Fiscal Sales Machine • Pension & Income Tax")},
        {QStringLiteral("NG"), QStringLiteral("Nigeria"), QStringLiteral("NGN"),
         QStringLiteral("NGN — Nigerian Naira (₦)"), QStringLiteral("+234"),
         QStringLiteral("FIRS TaxPro Max (Federal Inland Revenue Service)"), QStringLiteral("FIRS TIN / RC"),
         QStringLiteral("12345678-0001"), 7.5, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Paystack, Flutterwave, OPay, Moniepoint & Bank USSD"), QStringLiteral("en"),
         QStringLiteral("VAT 7.5% • FIRS Tax Invoice • PENCOM, NHF & PAYE")},
        {QStringLiteral("GH"), QStringLiteral("Ghana"), QStringLiteral("GHS"),
         QStringLiteral("GHS — Ghanaian Cedi (GH₵)"), QStringLiteral("+233"),
         QStringLiteral("GRA E-VAT (Ghana Revenue Authority)"), QStringLiteral("GRA TIN / Ghana Card"),
         QStringLiteral("C0012345678"), 15.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("MTN MoMo Ghana, Telecel Cash & Hubtel"), QStringLiteral("en"),
         QStringLiteral("VAT 15% + NHIL/GETFund • GRA E-VAT SDC • SSNIT & PAYE")},
        {QStringLiteral("ZA"), QStringLiteral("South Africa"), QStringLiteral("ZAR"),
         QStringLiteral("ZAR — South African Rand (R)"), QStringLiteral("+27"),
         QStringLiteral("SARS (South African Revenue Service)"), QStringLiteral("SARS VAT Reg No"),
         QStringLiteral("4123456789"), 15.0, QStringLiteral("eu_peppol"),
         QStringLiteral("SnapScan, Zapper, Yoco, Ozow EFT & Card"), QStringLiteral("en"),
         QStringLiteral("VAT 15% • SARS Tax Invoice • UIF, SDL & PAYE")},
        {QStringLiteral("SS"), QStringLiteral("South Sudan"), QStringLiteral("SSP"),
         QStringLiteral("SSP — South Sudanese Pound"), QStringLiteral("+211"),
         QStringLiteral("NRA (National Revenue Authority)"), QStringLiteral("NRA TIN"),
         QStringLiteral("TIN-9001234"), 18.0, QStringLiteral("generic_fiscal"),
         QStringLiteral("m-Gurush, Nilepay & Cash/USD"), QStringLiteral("en"),
         QStringLiteral("Sales Tax 18% • NRA Tax Receipt • Personal Income Tax")},
        {QStringLiteral("SO"), QStringLiteral("Somalia"), QStringLiteral("SOS"),
         QStringLiteral("SOS — Somali Shilling (Sh.So.)"), QStringLiteral("+252"),
         QStringLiteral("Ministry of Finance Revenue Directorate"), QStringLiteral("Business TIN"),
         QStringLiteral("SO-100234"), 5.0, QStringLiteral("generic_fiscal"),
         QStringLiteral("EVC Plus (Hormuud), Zaad & eDahab"), QStringLiteral("so"),
         QStringLiteral("Sales Tax 5% • Mobile Money USD/SOS Dual Settlement")},
        {QStringLiteral("BI"), QStringLiteral("Burundi"), QStringLiteral("BIF"),
         QStringLiteral("BIF — Burundian Franc (FBu)"), QStringLiteral("+257"),
         QStringLiteral("OBR EBMS (Office Burundais des Recettes)"), QStringLiteral("OBR NIF"),
         QStringLiteral("4000123456"), 18.0, QStringLiteral("generic_fiscal"),
         QStringLiteral("Lumicash & Ecocash"), QStringLiteral("fr"),
         QStringLiteral("TVA 18% • Facture Normalisée OBR • INSS & IPR")},
        {QStringLiteral("CD"), QStringLiteral("DR Congo"), QStringLiteral("CDF"),
         QStringLiteral("CDF — Congolese Franc (FC)"), QStringLiteral("+243"),
         QStringLiteral("DGI DEF (Direction Générale des Impôts)"), QStringLiteral("Numéro Impôt (NIF)"),
         QStringLiteral("A1234567X"), 16.0, QStringLiteral("generic_fiscal"),
         QStringLiteral("M-Pesa Vodacom RDC, Airtel Money & Orange Money"), QStringLiteral("fr"),
         QStringLiteral("TVA 16% • Facture DGI DEF • CNSS & IPR (CDF/USD)")},
        {QStringLiteral("ZM"), QStringLiteral("Zambia"), QStringLiteral("ZMW"),
         QStringLiteral("ZMW — Zambian Kwacha (ZK)"), QStringLiteral("+260"),
         QStringLiteral("ZRA Smart Invoice (Zambia Revenue Authority)"), QStringLiteral("ZRA TPIN"),
         QStringLiteral("1001234567"), 16.0, QStringLiteral("zm_zra_smart"),
         QStringLiteral("MTN MoMo, Airtel Money & Zamtel Kwacha"), QStringLiteral("en"),
         QStringLiteral("VAT 16% • ZRA Smart Invoice ESD • NAPSA, NHIMA & PAYE")},
        {QStringLiteral("MW"), QStringLiteral("Malawi"), QStringLiteral("MWK"),
         QStringLiteral("MWK — Malawian Kwacha (MK)"), QStringLiteral("+265"),
         QStringLiteral("MRA EIS (Malawi Revenue Authority)"), QStringLiteral("MRA TPIN"),
         QStringLiteral("20123456"), 16.5, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Airtel Money & TNM Mpamba"), QStringLiteral("en"),
         QStringLiteral("VAT 16.5% • MRA Electronic Invoicing • Pension & PAYE")},
        {QStringLiteral("ZW"), QStringLiteral("Zimbabwe"), QStringLiteral("ZWG"),
         QStringLiteral("ZWG — Zimbabwe Gold (ZiG)"), QStringLiteral("+263"),
         QStringLiteral("ZIMRA FDMS (Zimbabwe Revenue Authority)"), QStringLiteral("ZIMRA TIN / BP No"),
         QStringLiteral("2000123456"), 15.0, QStringLiteral("zw_zimra_fdms"),
         QStringLiteral("EcoCash, InnBucks & USD/ZiG Multi-Currency"), QStringLiteral("en"),
         QStringLiteral("VAT 15% • ZIMRA Fiscal Tax Invoice • NSSA & AIDS Levy")},
        {QStringLiteral("BW"), QStringLiteral("Botswana"), QStringLiteral("BWP"),
         QStringLiteral("BWP — Botswana Pula (P)"), QStringLiteral("+267"),
         QStringLiteral("BURS (Botswana Unified Revenue Service)"), QStringLiteral("BURS TIN"),
         QStringLiteral("C0123456789"), 14.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Orange Money, MyZaka & Smega"), QStringLiteral("en"),
         QStringLiteral("VAT 14% • BURS Tax Invoice • PAYE")},
        {QStringLiteral("NA"), QStringLiteral("Namibia"), QStringLiteral("NAD"),
         QStringLiteral("NAD — Namibian Dollar (N$)"), QStringLiteral("+264"),
         QStringLiteral("NamRA ITAS (Namibia Revenue Agency)"), QStringLiteral("NamRA TIN"),
         QStringLiteral("1234567-01-1"), 15.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("MTC Maris, PayToday & BlueWallet"), QStringLiteral("en"),
         QStringLiteral("VAT 15% • NamRA Tax Invoice • SSC & PAYE")},
        {QStringLiteral("MZ"), QStringLiteral("Mozambique"), QStringLiteral("MZN"),
         QStringLiteral("MZN — Mozambican Metical (MT)"), QStringLiteral("+258"),
         QStringLiteral("AT (Autoridade Tributária de Moçambique)"), QStringLiteral("NUIT"),
         QStringLiteral("400123456"), 16.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("M-Pesa Vodacom, e-Mola & mKesh"), QStringLiteral("pt"),
         QStringLiteral("IVA 16% • Factura Certificada AT • INSS & IRPS")},
        {QStringLiteral("AO"), QStringLiteral("Angola"), QStringLiteral("AOA"),
         QStringLiteral("AOA — Angolan Kwanza (Kz)"), QStringLiteral("+244"),
         QStringLiteral("AGT SAF-T (Administração Geral Tributária)"), QStringLiteral("NIF Angola"),
         QStringLiteral("5401234567"), 14.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Multicaixa Express & Unitel Money"), QStringLiteral("pt"),
         QStringLiteral("IVA 14% • Factura AGT • INSS & IRT")},
        {QStringLiteral("EG"), QStringLiteral("Egypt"), QStringLiteral("EGP"),
         QStringLiteral("EGP — Egyptian Pound (E£)"), QStringLiteral("+20"),
         QStringLiteral("ETA e-Receipt (Egyptian Tax Authority)"), QStringLiteral("Tax Registration No"),
         QStringLiteral("100-200-300"), 14.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("InstaPay, Fawry & Vodafone Cash"), QStringLiteral("ar"),
         QStringLiteral("VAT 14% • ETA E-Invoice & E-Receipt UUID")},
        {QStringLiteral("MA"), QStringLiteral("Morocco"), QStringLiteral("MAD"),
         QStringLiteral("MAD — Moroccan Dirham (DH)"), QStringLiteral("+212"),
         QStringLiteral("DGI Maroc (Direction Générale des Impôts)"), QStringLiteral("ICE / IF"),
         QStringLiteral("001234567000089"), 20.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("CMI, Wafacash & Inwi Money"), QStringLiteral("fr"),
         QStringLiteral("TVA 20% • Identifiant Commun de l'Entreprise (ICE)")},
        {QStringLiteral("SN"), QStringLiteral("Senegal"), QStringLiteral("XOF"),
         QStringLiteral("XOF — West African CFA Franc (CFA)"), QStringLiteral("+221"),
         QStringLiteral("DGID (Direction Générale des Impôts et des Domaines)"), QStringLiteral("NINEA"),
         QStringLiteral("001234567 2G3"), 18.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Wave, Orange Money & Free Money"), QStringLiteral("fr"),
         QStringLiteral("TVA 18% • Facture Normalisée DGID • IPRES & CSS")},
        {QStringLiteral("CI"), QStringLiteral("Cote d'Ivoire"), QStringLiteral("XOF"),
         QStringLiteral("XOF — West African CFA Franc (CFA)"), QStringLiteral("+225"),
         QStringLiteral("DGI FNE (Facture Normalisée Électronique)"),
         QStringLiteral("NCC / Compte Contribuable"), QStringLiteral("1234567 A"), 18.0,
         QStringLiteral("kra_etims_lite"), QStringLiteral("Wave, Orange Money & MTN MoMo"),
         QStringLiteral("fr"), QStringLiteral("TVA 18% • Sticker/QR DGI FNE • CNPS & ITS")},
        {QStringLiteral("CM"), QStringLiteral("Cameroon"), QStringLiteral("XAF"),
         QStringLiteral("XAF — Central African CFA Franc (FCFA)"), QStringLiteral("+237"),
         QStringLiteral("DGI Cameroun (Direction Générale des Impôts)"),
         QStringLiteral("NIU (Identifiant Unique)"), QStringLiteral("M012300045678A"), 19.25,
         QStringLiteral("kra_etims_lite"), QStringLiteral("MTN MoMo & Orange Money Cameroun"),
         QStringLiteral("fr"), QStringLiteral("TVA 19.25% (incl. CAC) • CNPS & IRPP")},
        {QStringLiteral("AE"), QStringLiteral("United Arab Emirates"), QStringLiteral("AED"),
         QStringLiteral("AED — UAE Dirham (د.إ)"), QStringLiteral("+971"),
         QStringLiteral("FTA UAE (Federal Tax Authority)"), QStringLiteral("TRN (Tax Registration No)"),
         QStringLiteral("100123456700003"), 5.0, QStringLiteral("sa_zatca"),
         QStringLiteral("Apple Pay, Network International, Tabby & Bank Transfer"), QStringLiteral("en"),
         QStringLiteral("VAT 5% • FTA Tax Invoice Compliance")},
        {QStringLiteral("SA"), QStringLiteral("Saudi Arabia"), QStringLiteral("SAR"),
         QStringLiteral("SAR — Saudi Riyal (﷼)"), QStringLiteral("+966"),
         QStringLiteral("ZATCA Fatoora (Zakat, Tax and Customs Authority)"),
         QStringLiteral("VAT Number (TRN)"), QStringLiteral("300123456700003"), 15.0,
         QStringLiteral("sa_zatca"), QStringLiteral("Mada, STC Pay, Apple Pay & SADAD"), QStringLiteral("ar"),
         QStringLiteral("VAT 15% • ZATCA Phase 2 TLV QR E-Invoice")},
        {QStringLiteral("IN"), QStringLiteral("India"), QStringLiteral("INR"),
         QStringLiteral("INR — Indian Rupee (₹)"), QStringLiteral("+91"),
         QStringLiteral("GSTN (Goods and Services Tax Network)"), QStringLiteral("GSTIN"),
         QStringLiteral("27AABCU9603R1ZM"), 18.0, QStringLiteral("in_gst_irp"),
         QStringLiteral("UPI (PhonePe, GPay, Paytm), Razorpay & RuPay"), QStringLiteral("en"),
         QStringLiteral("GST 18% (CGST + SGST / IGST) • HSN/SAC & Dynamic UPI QR")},
        {QStringLiteral("GB"), QStringLiteral("United Kingdom"), QStringLiteral("GBP"),
         QStringLiteral("GBP — British Pound (£)"), QStringLiteral("+44"),
         QStringLiteral("HMRC Making Tax Digital (MTD)"), QStringLiteral("UK VAT Number"),
         QStringLiteral("GB123456789"), 20.0, QStringLiteral("eu_peppol"),
         QStringLiteral("Faster Payments, Stripe, SumUp & Contactless Card"), QStringLiteral("en"),
         QStringLiteral("VAT 20% • HMRC MTD Digital Records • PAYE & NIC")},
        {QStringLiteral("US"), QStringLiteral("United States"), QStringLiteral("USD"),
         QStringLiteral("USD — US Dollar ($)"), QStringLiteral("+1"),
         QStringLiteral("IRS & State Sales Tax Authority"), QStringLiteral("EIN (Employer ID Number)"),
         QStringLiteral("12-3456789"), 8.25, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Stripe, Square, ACH, Zelle & Tap-to-Pay"), QStringLiteral("en"),
         QStringLiteral("Sales Tax • Form 1099 / W-2 Payroll & GAAP Double-Entry")},
        {QStringLiteral("CA"), QStringLiteral("Canada"), QStringLiteral("CAD"),
         QStringLiteral("CAD — Canadian Dollar (C$)"), QStringLiteral("+1"),
         QStringLiteral("CRA (Canada Revenue Agency)"), QStringLiteral("GST/HST Business No"),
         QStringLiteral("123456789RT0001"), 13.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Interac e-Transfer, Moneris & Card"), QStringLiteral("en"),
         QStringLiteral("GST/HST 5%-15% • CRA Business Number • CPP & EI")},
        {QStringLiteral("DE"), QStringLiteral("Germany"), QStringLiteral("EUR"),
         QStringLiteral("EUR — Euro (€)"), QStringLiteral("+49"),
         QStringLiteral("Finanzamt & KassenSichV TSE"), QStringLiteral("USt-IdNr. / Steuernummer"),
         QStringLiteral("DE123456789"), 19.0, QStringLiteral("de_tse"),
         QStringLiteral("SEPA Instant, Girocard, PayPal & Stripe"), QStringLiteral("de"),
         QStringLiteral("MwSt 19% / 7% • GoBD & TSE Fiscal Audit Log")},
        {QStringLiteral("FR"), QStringLiteral("France"), QStringLiteral("EUR"),
         QStringLiteral("EUR — Euro (€)"), QStringLiteral("+33"),
         QStringLiteral("DGFiP (NF525 Facturation Électronique)"), QStringLiteral("Numéro SIRET / TVA"),
         QStringLiteral("FR12345678901"), 20.0, QStringLiteral("eu_peppol"),
         QStringLiteral("Carte Bancaire (CB), SEPA & Lydia"), QStringLiteral("fr"),
         QStringLiteral("TVA 20% • Conformité Anti-Fraude TVA")},
        {QStringLiteral("NL"), QStringLiteral("Netherlands"), QStringLiteral("EUR"),
         QStringLiteral("EUR — Euro (€)"), QStringLiteral("+31"), QStringLiteral("Belastingdienst"),
         QStringLiteral("Btw-identificatienummer"), QStringLiteral("NL123456789B01"), 21.0,
         QStringLiteral("eu_peppol"), QStringLiteral("iDEAL, SEPA & Bancontact"), QStringLiteral("nl"),
         QStringLiteral("BTW 21% / 9% • EU VAT Invoice")},
        {QStringLiteral("CN"), QStringLiteral("China"), QStringLiteral("CNY"),
         QStringLiteral("CNY — Chinese Yuan (¥)"), QStringLiteral("+86"),
         QStringLiteral("STA Golden Tax System (Fapiao)"), QStringLiteral("USCC (Unified Credit Code)"),
         QStringLiteral("91310000123456789A"), 13.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("WeChat Pay & Alipay"), QStringLiteral("zh"),
         QStringLiteral("VAT 13% / 6% • Electronic Fapiao")},
        {QStringLiteral("JP"), QStringLiteral("Japan"), QStringLiteral("JPY"),
         QStringLiteral("JPY — Japanese Yen (¥)"), QStringLiteral("+81"),
         QStringLiteral("NTA Qualified Invoice System"), QStringLiteral("Qualified Invoice Reg No"),
         QStringLiteral("T1234567890123"), 10.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("PayPay, Konbini, Suica & Credit Card"), QStringLiteral("ja"),
         QStringLiteral("Consumption Tax 10% / 8% • Qualified Invoice (T-Number)")},
        {QStringLiteral("BR"), QStringLiteral("Brazil"), QStringLiteral("BRL"),
         QStringLiteral("BRL — Brazilian Real (R$)"), QStringLiteral("+55"),
         QStringLiteral("SEFAZ NF-e / NFC-e (Receita Federal)"), QStringLiteral("CNPJ"),
         QStringLiteral("12.345.678/0001-90"), 17.0, QStringLiteral("kra_etims_lite"),
         QStringLiteral("Pix (Banco Central), Boleto & Cartão"), QStringLiteral("pt"),
         QStringLiteral("ICMS / ISS • Nota Fiscal Eletrônica & Pix QR")},
    };
}

// Always returns a usable profile and has no way to signal "not found": unknown input yields the
// neutral profile under the name that was asked for. Examples: "ke" and "Kenya" give the Kenya
// row, "Tunisia" gives the neutral profile with code "TN". The result is a copy, independent of
// the table it came from.
CountryProfile countryProfileFor(const QString &nameOrCode)
{
    // Trimming lets " Kenya " match exactly. The trimmed text is kept in its original case as
    // well, because the fallback shows it as the country name.
    const QString query = nameOrCode.trimmed();
    // QString::toLower ignores the system locale, so "INDIA" becomes "india" even on a Turkish
    // system, where locale-aware rules would produce a dotless i. Only case is folded; accents
    // still have to match.
    const QString lowered = query.toLower();
    // Const, so the loops and first() read the vector without detaching it. The table is rebuilt
    // for each lookup, which is worth knowing before calling this inside a loop.
    const QVector<CountryProfile> profiles = countryProfiles();

    // The whole table is tried for an exact match before any loose one. With a single combined
    // pass "SO" would stop at South Africa, whose name contains "so" and whose row comes before
    // Somalia's.
    for (const CountryProfile &profile : profiles) {
        // Codes are tested only here, so the loose pass never compares a code with a longer text.
        // Both sides are lowered, which makes "ug", "UG" and "uganda" equivalent.
        if (lowered == profile.code.toLower() || lowered == profile.name.toLower()) return profile;
    }
    // Loose pass: "Republic of Kenya" contains a name, "Congo" is contained in one. An empty
    // query is contained in every name and so lands on the first row.
    for (const CountryProfile &profile : profiles) {
        // Lowered to match the query, since contains() is case-sensitive by default.
        const QString name = profile.name.toLower();
        // The first row that fits wins, in the order of this table and not that of the selectors.
        // "south" gives South Africa, the eighth row, although South Sudan, the ninth, fits as
        // well; "united" gives the United Arab Emirates, ahead of the United Kingdom and the
        // United States. Moving or inserting rows can change such answers.
        if (lowered.contains(name) || name.contains(lowered)) return profile;
    }

    // Starts as a full copy of the Kenya row, of which the lines below replace twelve of the
    // thirteen values. A field added to the profile later needs its own neutral value here, or
    // unknown countries would silently inherit Kenya's. first() needs a non-empty vector, which
    // the literal table guarantees.
    CountryProfile generic = profiles.first(); // keeps the first row's default language
    // A first guess for names that are in neither list: "Finland" gives "FI". When the caller
    // passed a bare code such as "TN", this already is the code. The query cannot be empty at this
    // point, since the loose pass has caught that case, but a single character would give a code
    // of one letter.
    generic.code = query.left(2).toUpper();
    // A country picked from the selectors carries its ISO code in the choice list;
    // two letters of its name would be another country's code ("IN" for Indonesia).
    for (const CountryChoice &choice : countryChoices()) {
        // An exact comparison of names, ignoring case; the choice list's codes are not tried. It
        // matters for selector countries without a profile row, such as Italy, Turkey or
        // Australia, because those with a row have returned by now.
        if (choice.name.toLower() == lowered) {
            // "Indonesia" first got "IN" from its opening letters and now becomes "ID". Only the
            // code is taken from the choice; its currency is not, so the neutral USD set below
            // applies.
            generic.code = choice.code;
            // Names are unique in the choice list, so nothing further could match.
            break;
        }
    }
    // Keeps the caller's own wording, trimmed but otherwise unchanged: " atlantis " is shown as
    // "atlantis". For a bare code the name is that code.
    generic.name = query;
    // Currency code and label are separate strings with nothing deriving one from the other, so
    // they have to be changed together, here as in the table rows.
    generic.currencyCode = QStringLiteral("USD");
    generic.currencyLabel = QStringLiteral("USD — US Dollar ($)");
    // A neutral placeholder that is shared with the United States and Canada rows. It does not
    // come from the country asked for: "Australia" gets +1 as well.
    generic.dialCode = QStringLiteral("+1");
    generic.taxAuthority = QStringLiteral("National Revenue & Tax Authority");
    generic.taxIdLabel = QStringLiteral("Tax ID / VAT Registration Number");
    // Sample text in an invented format; it replaces Kenya's sample, which follows the KRA PIN
    // pattern.
    generic.taxIdExample = QStringLiteral("TAX-00123456");
    // A percentage like the rates in the table, so 15.0 means 15%. It is a general default and not
    // the rate of the country that was asked for.
    generic.vatRate = 15.0;
    // Replaces "kra_vscu" from the copied row, which would otherwise tie an unknown country to
    // Kenya's fiscal mode. South Sudan, Somalia, Burundi and DR Congo carry the same id in the
    // table, so this value does not prove that the fallback was used.
    generic.fiscalModeId = QStringLiteral("generic_fiscal");
    generic.paymentChannels = QStringLiteral("Card, Bank Transfer & Mobile Wallet");
    // Names no rate, unlike most table rows, so it stays true if the default rate above is
    // changed.
    generic.statutorySummary = QStringLiteral("Standard VAT / Sales Tax • Double-Entry General Ledger");
    // Worked through for "Tunisia": no row matches exactly or loosely, the first guess "TU" is
    // corrected to "TN" from the choice list, and the result carries the name "Tunisia", USD, +1,
    // 15.0, "generic_fiscal" and the first row's language "en".
    return generic;
}

} // namespace solvanta
