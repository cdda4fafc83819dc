/*
 * Holds the three legal texts and renders any of them as one styled HTML page. Each body function
 * joins its articles into an HTML fragment; legalDocuments pairs the fragments with their titles,
 * colours and file names on first use and keeps them for the life of the program.
 * legalDocumentForSection hands out pointers into that list, and legalPageHtml puts a document
 * into the page template for the light or dark theme. Bodies are HTML already and go in as they
 * are, while reference, title and metaLine are plain text and are escaped on the way.
 */
#include "uikit/about/LegalDocuments.h"

#include "uikit/Glyphs.h"
#include "uikit/MakerContacts.h"

#include <QList>

namespace solvanta {

namespace {

// Builds "<h2>heading</h2><p>text</p>" runs; headings and paragraphs are
// HTML source written here, never outside input.
QString article(const char *heading, const char *paragraphs)
{
    // The heading gets its tags here, but paragraphs brings its own, so it can hold several blocks
    // or a list. Nothing is escaped: an ampersand has to be written as &amp; in both arguments.
    // Both are read as UTF-8 because the headings contain long dashes. The number in a heading is
    // plain text, so adding or removing an article means renumbering those after it by hand.
    return QStringLiteral("<h2>") + QString::fromUtf8(heading) + QStringLiteral("</h2>") +
           QString::fromUtf8(paragraphs);
}

// The 16 articles here are also counted in the metaLine of this document in legalDocuments, which
// does not follow by itself. The long strings are adjacent literals that the compiler joins
// without adding a space, so a piece that breaks between words has to end in one: "gives " and
// "credentials" would otherwise run together.
QString termsBody()
{
    // This paragraph defines Licensor, Licensee and Merchant for the articles below, and the other
    // two documents use Merchant without defining it again. The maker's name is typed out here, so
    // a change of maker::kName reaches the signature box but not this sentence.
    QString b = QString::fromUtf8("<p><b>IMPORTANT LEGAL NOTICE — PLEASE READ CAREFULLY:</b> This Master "
                                  "Terms of Service &amp; End-User "
                                  "Software License Agreement is a binding contract between Orvane Works "
                                  "(the <i>Licensor</i>) and the business, "
                                  "organisation or individual that installs or uses Solvanta Desk (the "
                                  "<i>Licensee</i> or <i>Merchant</i>).</p>");
    b += article("Article 1 — Definitions &amp; Rules of Interpretation",
                 "<p><b>Authorised Users</b> are the owner, managers, cashiers and other staff to whom the "
                 "Merchant gives "
                 "credentials. <b>Customer Data</b> is every record the Merchant enters or creates in the "
                 "software. The "
                 "<b>Workspace</b> is the Merchant's local encrypted vault together with any devices paired "
                 "to it. Headings "
                 "are for convenience only; the singular includes the plural.</p>");
    b += article(
        "Article 2 — Electronic Acceptance, Corporate Authority &amp; Eligibility",
        "<p>Installing, opening or signing in to the software is binding electronic assent to these terms. "
        "The "
        "person accepting confirms that they are of legal age and authorised to bind the Merchant.</p>");
    // The paragraph is closed before the list opens, since an HTML paragraph cannot contain a
    // list. The ul and li rules in the page template set its spacing.
    b +=
        article("Article 3 — Scope of Software License &amp; Prohibited Conduct",
                "<p>The Licensor grants a non-exclusive, non-transferable licence to use the software for "
                "the Merchant's "
                "own business. The Merchant shall not:</p><ul><li>reverse engineer, resell or sublicense the "
                "software;</li><li>use it to record unlawful trade or to evade tax;</li><li>remove or alter "
                "proprietary "
                "notices.</li></ul>");
    b += article(
        "Article 4 — Multi-User Access Governance, Shift Accountability &amp; Staff Credentials",
        "<p>The Merchant configures roles and permissions and answers for every action taken under the "
        "credentials of its staff, including sales, refunds, discounts and shift closures.</p>");
    b += article("Article 5 — Subscription Plans, Commercial Billing &amp; Receipt Attribution Footer",
                 "<p>Paid plans are billed as published at the time of purchase. Receipts may carry a short "
                 "attribution "
                 "footer naming the software unless the Merchant's plan removes it.</p>");
    b += article(
        "Article 6 — Offline-First Vault Custody, LAN Sync &amp; Mandatory Backups",
        "<p>Data is stored first in the local encrypted vault on the Merchant's computer. The Merchant keeps "
        "regular backups and safeguards its passphrase and recovery key; lost keys cannot be recovered by "
        "the "
        "Licensor.</p>");
    b += article("Article 7 — POS Peripherals, Serial/USB/Network Hardware &amp; Cash Drawers",
                 "<p>Printers, scanners, cash drawers and displays are supported on a best-effort basis of "
                 "interoperability, without warranty for any particular device or driver.</p>");
    b += article(
        "Article 8 — Third-Party Payment, Mobile Money &amp; Bulk Messaging Gateways",
        "<p>Payment, mobile-money and messaging gateways run under the Merchant's own contracts and "
        "credentials "
        "with their providers. The Licensor is not a party to those contracts and holds no funds.</p>");
    b += article("Article 9 — KRA eTIMS, Fiscal Devices &amp; Tax Compliance Responsibility",
                 "<p>Fiscal signing is configured by the Merchant, who remains responsible for correct tax "
                 "registration, "
                 "rates and filings with the Kenya Revenue Authority or any other tax authority.</p>");
    b += article("Article 10 — Intellectual Property Rights",
                 "<p>The software, its documentation and its marks remain the property of the Licensor and "
                 "its licensors. "
                 "Customer Data remains the property of the Merchant.</p>");
    b += article(
        "Article 11 — Confidentiality",
        "<p>Each party keeps the other's confidential information secret and uses it only to perform this "
        "agreement.</p>");
    // The caps class is defined in the style block of legalPageHtml and only makes the text bold;
    // the capitals are typed in. The attribute is in single quotes so that it needs no escaping in
    // the C++ string, unlike the quotation marks in the sentence.
    b += article("Article 12 — Disclaimer of Warranties",
                 "<p class='caps'>THE SOFTWARE IS PROVIDED \"AS IS\" AND \"AS AVAILABLE\" WITHOUT WARRANTY "
                 "OF ANY KIND, "
                 "EXPRESS OR IMPLIED, INCLUDING MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND "
                 "NON-INFRINGEMENT, TO THE FULLEST EXTENT PERMITTED BY LAW.</p>");
    b += article("Article 13 — Indemnification by Licensee",
                 "<p>The Merchant indemnifies the Licensor against claims arising from the Merchant's "
                 "unlawful use of the "
                 "software or breach of these terms.</p>");
    b += article(
        "Article 14 — Limitation of Liability",
        "<p>Except where the law forbids it, the Licensor's total liability is limited to the fees paid by "
        "the "
        "Merchant in the twelve months before the claim, and excludes indirect or consequential loss.</p>");
    b += article(
        "Article 15 — Term, Suspension, Termination &amp; Data Portability",
        "<p>This agreement runs until terminated by either party. On termination the Merchant may export its "
        "data in open formats; the local vault remains on the Merchant's computer.</p>");
    // The governing law is also named in the caption that buildLegalPage puts above each of the
    // three documents, so the two have to agree.
    b += article("Article 16 — Force Majeure, Governing Law &amp; Dispute Resolution",
                 "<p>Neither party is liable for delay caused by events beyond its reasonable control. This "
                 "agreement is "
                 "governed by the laws of Kenya; disputes are settled by arbitration seated in Nairobi.</p>");
    return b;
}

// Has 12 articles, a number repeated in this document's metaLine. The law named in the opening
// paragraph is repeated there as well.
QString privacyBody()
{
    QString b = QString::fromUtf8("<p><b>STATUTORY DATA PROTECTION STATEMENT:</b> This policy explains how "
                                  "personal data is handled when "
                                  "Merchants use Solvanta Desk, in line with the Kenya Data Protection Act, "
                                  "2019 and, where they apply, the EU and "
                                  "UK General Data Protection Regulation.</p>");
    // The maker's name is split over two literals here, so a search for the full name does not
    // find it.
    b += article(
        "Article 1 — Allocation of Statutory Roles: Data Controller vs. Data Processor",
        "<p>The Merchant is the data controller of the customer, staff and supplier records it keeps. Orvane "
        "Works acts as a data processor only for the optional cloud services the Merchant enables.</p>");
    b += article("Article 2 — Categories of Data Processed &amp; Explicit Exclusions",
                 "<p>Records may include names, phone numbers, e-mail addresses, purchase history and staff "
                 "attendance. "
                 "The software does not ask for biometric or health data and stores no card numbers.</p>");
    b += article(
        "Article 3 — Lawful Bases for Processing (Section 30, Data Protection Act 2019)",
        "<p>Processing rests on contract performance, legal obligations such as tax records, the Merchant's "
        "legitimate interests and, for promotional messages, consent.</p>");
    b += article(
        "Article 4 — Cryptographic Security, Local Vault Isolation &amp; LAN-First Architecture",
        "<p>Data and gateway credentials are kept in the encrypted local vault. Devices synchronise over the "
        "Merchant's own network first; nothing is shared with other Merchants.</p>");
    b += article("Article 5 — User-Controlled Fiscal &amp; KRA eTIMS Data Minimization",
                 "<p>Settings let the Merchant limit what leaves the workstation during fiscal signing, such "
                 "as leaving "
                 "out customer names or phone numbers where the law does not require them.</p>");
    b += article("Article 6 — Authorized Sub-Processors &amp; Merchant-Configured Gateways",
                 "<p>Payment, messaging and hosting providers act under the Merchant's own accounts. The "
                 "Merchant chooses "
                 "and contracts with them.</p>");
    b += article(
        "Article 7 — Promotional Broadcasts, Customer Replies &amp; Opt-Out Governance",
        "<p>Bulk messages go only to customers who agreed to receive them. Every opt-out request is honoured "
        "and recorded.</p>");
    b += article(
        "Article 8 — Cross-Border Data Transfers &amp; Hosting Safeguards",
        "<p>Where optional cloud services store data outside Kenya, appropriate safeguards under the Act are "
        "applied.</p>");
    b += article(
        "Article 9 — Data Retention &amp; Cryptographic Erasure",
        "<p>Records are kept for as long as the Merchant needs them and the law requires. Resetting the shop "
        "data erases the vault's contents and keys.</p>");
    b += article("Article 10 — Statutory Rights of Data Subjects",
                 "<p>Data subjects may ask the Merchant for access, correction, deletion or a copy of their "
                 "data, and may "
                 "object to processing.</p>");
    b += article(
        "Article 11 — Personal Data Breach Notification Protocol",
        "<p>A breach affecting personal data is notified to the Data Protection Commissioner within 72 hours "
        "where applicable, and to the people affected without undue delay.</p>");
    // No address is given here because legalPageHtml adds the signature box, with the legal e-mail
    // and the phone number, below the last article of each document.
    b += article(
        "Article 12 — Policy Updates &amp; Data Protection Contact",
        "<p>Changes to this policy are published with the software. Questions go to the maker's legal desk; "
        "complaints may also be raised with the Office of the Data Protection Commissioner.</p>");
    return b;
}

// Uses the same helper as the other two, but numbers its parts as sections. The helper does not
// add that word; it is part of each heading. The 8 sections are counted in the metaLine too.
QString disclaimerBody()
{
    QString b = QString::fromUtf8("<p><b>FORMAL REGULATORY, FINANCIAL, TAX &amp; HARDWARE DISCLAIMER:</b> "
                                  "Solvanta Desk is a business tool. The "
                                  "notices below set out what it does not do on the Merchant's behalf.</p>");
    b += article("Section 1 — No Accounting, Tax, Legal, or Banking Advisory Relationship",
                 "<p>Nothing in the software or its documentation is accounting, tax, legal or banking "
                 "advice. Consult a "
                 "qualified professional.</p>");
    // Sections 2 to 6 cover the topics that the metaLine lists, in the same order: fiscal signing,
    // shift reports, exchange rates, payments and peripherals. Moving or dropping one affects that
    // line.
    b += article("Section 2 — KRA Non-Accreditation, Bring-Your-Own Hardware &amp; Local Fiscal Notice",
                 "<p>The software connects to fiscal devices and middleware the Merchant provides; it is not "
                 "itself an "
                 "accredited fiscal device.</p>");
    b += article("Section 3 — X-Reports, Y-Reports, Z-Reports &amp; Financial Statements",
                 "<p>Shift reports and statements are computed from the records entered. The Merchant checks "
                 "them before "
                 "filing or relying on them.</p>");
    b += article(
        "Section 4 — Indicative Foreign Exchange (FX) Reference Rates",
        "<p>Exchange rates are indicative references and may differ from the rates of banks and payment "
        "providers.</p>");
    b += article("Section 5 — Non-Custodial Payment &amp; M-Pesa STK Push Notice",
                 "<p>The software never holds customer funds. Payments settle between the customer, the "
                 "provider and the "
                 "Merchant.</p>");
    b += article("Section 6 — POS Hardware, Cash Drawer Solenoids &amp; Generic Peripherals",
                 "<p>Peripherals are driven with generic commands. Device faults, wear and wiring remain the "
                 "concern of "
                 "the hardware supplier.</p>");
    b += article(
        "Section 7 — Staff ID Cards, Guilloche Badges &amp; QR Verification Scope",
        "<p>Staff cards and their QR codes identify staff inside the Merchant's own workspace; they are not "
        "government identity documents.</p>");
    b += article(
        "Section 8 — Assumption of Risk &amp; Independent Verification",
        "<p>The Merchant verifies figures, tax amounts and payments independently and accepts the risk of "
        "relying on them.</p>");
    return b;
}

// The order of the list is the section numbering: the entry at index 0 is section 1 (Terms), then
// Privacy, then Disclaimer. The About card depends on this order for its segments and pages.
const QList<LegalDocument> &legalDocuments()
{
    // Built on the first call, once even if threads race for it, and never changed afterwards, so
    // pointers to its entries stay valid until the program ends. Titles and metaLine are plain
    // text with a bare ampersand; writing &amp; there would show up literally, because
    // legalPageHtml escapes them. The accent colour has to suit both CSS and QColor, as the save
    // button's icon uses it too.
    static const QList<LegalDocument> documents = {
        {QStringLiteral("DOCUMENT REF: OW-SD-MSA-2026-V2"),
         QStringLiteral("Master Terms of Service & End-User Software License Agreement"),
         QString::fromUtf8(
             "Effective Date: 1 July 2025  ·  Last Revised: November 2026  ·  16 Articles (Commercial & "
             "Enterprise Edition)"),
         QStringLiteral("#4338CA"), QStringLiteral("Solvanta-Desk-Terms-of-Service.pdf"), termsBody()},
        {QStringLiteral("DOCUMENT REF: OW-SD-DPA-2026-V2"),
         QStringLiteral("Global Data Privacy & Statutory Data Protection Policy"),
         QString::fromUtf8(
             "Aligned with the Kenya Data Protection Act, 2019 (ODPC) & EU/UK GDPR  ·  12 Articles"),
         QStringLiteral("#059669"), QStringLiteral("Solvanta-Desk-Privacy-Policy.pdf"), privacyBody()},
        {QStringLiteral("DOCUMENT REF: OW-SD-REG-2026-V2"),
         QStringLiteral("Statutory Tax, Financial, Hardware & Regulatory Disclaimer"),
         QString::fromUtf8(
             "Notice Regarding KRA eTIMS, X/Y/Z Reports, FX Rates, Payment Gateways & POS Peripherals  ·  "
             "8 Sections"),
         QStringLiteral("#D97706"), QStringLiteral("Solvanta-Desk-Legal-Disclaimer.pdf"), disclaimerBody()},
    };
    return documents;
}

} // namespace

const LegalDocument *legalDocumentForSection(int section)
{
    const QList<LegalDocument> &documents = legalDocuments();
    // Section 0 is the About page, which has no document, so it gives null like any number past
    // the end. With three documents, 1 to 3 are valid and 4 is not.
    if (section < 1 || section > documents.size()) return nullptr;
    // Section 3 reads index 2. The pointer leads into the shared list, so the caller must not
    // delete it.
    return &documents.at(section - 1);
}

// Gives a complete page for both the browser and the PDF export. Only the neutral colours depend
// on dark; the accent is the same in both themes. pdfFileName plays no part here. The accent
// colour and the body go in unescaped, so they have to be valid CSS and HTML as they stand.
QString legalPageHtml(const LegalDocument &document, bool dark)
{
    // The markers are filled in rising order of their numbers: %1 is the font, %2 to %8 are
    // colours, %9 to %11 the banner texts and %12 the body. A marker can appear many times, as %6,
    // the accent, does. If every use of one were removed, the later arguments would each move to
    // the wrong marker, so its argument has to go as well. A digit typed right after a marker
    // becomes part of it: %1 followed by 0 is read as %10.
    static const QString pageTemplate = QStringLiteral(
        "<html><head><style>"
        "body { font-family: '%1', 'Inter', 'Segoe UI', 'SF Pro Text', sans-serif; font-size: 12.5px; "
        "line-height: 1.62;"
        " color: %2; background-color: %3; margin: 0; padding: 6px 8px 14px 8px; }"
        ".doc-banner { background-color: %4; border: 1px solid %5; border-left: 4px solid %6; padding: 12px "
        "14px;"
        " margin-bottom: 14px; }"
        ".doc-ref { font-size: 10px; font-weight: 800; letter-spacing: 0.9px; text-transform: uppercase; "
        "color: %6; }"
        ".doc-title { font-size: 15.5px; font-weight: 800; color: %2; margin-top: 3px; margin-bottom: 3px; }"
        ".doc-meta { font-size: 11.5px; color: %7; }"
        "h2 { font-size: 13px; font-weight: 800; text-transform: uppercase; letter-spacing: 0.45px; color: "
        "%6;"
        " background-color: %8; border-left: 3px solid %6; padding: 6px 10px; margin-top: 16px; "
        "margin-bottom: 7px; }"
        "p { margin-top: 4px; margin-bottom: 8px; text-align: justify; }"
        "ul { margin-top: 4px; margin-bottom: 9px; padding-left: 20px; }"
        "li { margin-bottom: 5px; }"
        ".caps { font-weight: 700; }"
        ".sig-box { background-color: %4; border: 1px solid %5; padding: 10px 14px; margin-top: 16px; "
        "font-size: 11.5px;"
        " color: %7; }"
        "</style></head><body>"
        "<div class='doc-banner'><div class='doc-ref'>%9</div><div class='doc-title'>%10</div>"
        "<div class='doc-meta'>%11</div></div>%12</body></html>");

    // Has its own numbering, %1 to %6, and is filled before it joins the body, so its markers
    // never mix with those of the template. The maker constants are plain text and are escaped
    // here because the finished box goes into %12 as HTML. The sig-box class shares its background
    // and border colours, %4 and %5, with the banner.
    const QString signature =
        QStringLiteral(
            "<div class='sig-box'><b>Executed &amp; Published by:</b> %1, Corporate &amp; Legal Compliance "
            "Division, %2, %3<br/>Official Portal: %4&nbsp;|&nbsp;Legal Notices: %5&nbsp;|&nbsp;Tel / "
            "WhatsApp: %6</div>")
            .arg(QString::fromLatin1(maker::kName).toHtmlEscaped(),
                 QString::fromLatin1(maker::kCity).toHtmlEscaped(),
                 QString::fromLatin1(maker::kCountry).toHtmlEscaped(),
                 QString::fromLatin1(maker::kWebsite).toHtmlEscaped(),
                 QString::fromLatin1(maker::kLegalEmail).toHtmlEscaped(),
                 QString::fromLatin1(maker::kSupportPhone).toHtmlEscaped());

    // All twelve in one pass, so a %n inside a text is never substituted again.
    return pageTemplate.arg(
        uiFontFamily().toHtmlEscaped(), dark ? QStringLiteral("#E2E8F0") : QStringLiteral("#0F172A"),
        dark ? QStringLiteral("#0E1628") : QStringLiteral("#FFFFFF"),
        dark ? QStringLiteral("#16223C") : QStringLiteral("#EEF3FA"),
        dark ? QStringLiteral("#2B3D5E") : QStringLiteral("#C5D2E3"), document.accentColor,
        dark ? QStringLiteral("#94A3B8") : QStringLiteral("#475569"),
        dark ? QStringLiteral("#131E35") : QStringLiteral("#F8FAFE"), document.reference.toHtmlEscaped(),
        document.title.toHtmlEscaped(), document.metaLine.toHtmlEscaped(), document.bodyHtml + signature);
}

} // namespace solvanta
