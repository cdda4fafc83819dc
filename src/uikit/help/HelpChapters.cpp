/*
 * Supplies the text of the built-in user guide as a fixed, ordered list of ten chapters.
 * helpChapters() has buildChapters() make the list on its first call and then hands out that same
 * read-only list by reference. For each chapter, chapter() creates a record from the header texts,
 * number, icon and accent; buildChapters() then adds overview, steps, tips and FAQs and appends a
 * copy before it starts the next one. Pictures are only named by path, so nothing is loaded or
 * checked while the list is built. The wording consists of English literals that pass through no
 * translation call.
 */
#include "uikit/help/HelpChapters.h"

namespace solvanta {

namespace {

// Decodes explicitly as UTF-8 because the literals hold characters outside ASCII, such as the
// middle dot, en dash and em dash. The dot is the two bytes C2 B7, which a Latin-1 reading would
// turn into two characters. This works only while the compiler keeps narrow literals in UTF-8. The
// text ends at the first zero byte, since no length is passed.
QString T(const char *utf8) { return QString::fromUtf8(utf8); }

using Pairs = QList<QPair<QString, QString>>;

// Fills the fields that every chapter sets in the same way and leaves overview, steps, tips and
// faqs to the caller. Six of the eight parameters are plain C strings, so two swapped arguments
// still compile and show up only as misplaced text; keep the order id, number, title, headline,
// highlights, caption, code point, accent.
HelpChapter chapter(const char *id, int number, const char *title, const char *headline, const char *highlights,
                    const char *caption, int codePoint, const char *accent)
{
    // A new record for each call: its lists start out empty, so a chapter that sets no tips or
    // FAQs has none.
    HelpChapter c;
    // Must be set before imagePath below, which reads it back. The id is also the stem of the
    // picture's file name, so renaming it changes the path as well.
    c.id = T(id);
    // Taken as given: nothing checks it against the number typed at the start of the title or
    // against the chapter's place in the list.
    c.number = number;
    c.title = T(title);
    c.headline = T(headline);
    c.highlights = T(highlights);
    // Width 2, base 10 and fill '0' pad the number, so 1 with id getting_started gives
    // :/help/01_getting_started.png, and 10 with security_backup_reset gives
    // :/help/10_security_backup_reset.png. Two is a minimum width: 100 would keep its three
    // digits. The number goes in first and the id last, so a percent sign in an id would not be
    // taken for a place marker. The :/ prefix means the Qt resource system, where a file of
    // exactly this name has to exist for the picture to appear.
    c.imagePath = QStringLiteral(":/help/%1_%2.png").arg(number, 2, 10, QLatin1Char('0')).arg(c.id);
    c.imageCaption = T(caption);
    // Kept as a bare integer. The ten values used below lie in Unicode's private use area (U+E000
    // to U+F8FF), where the glyph depends wholly on the font, so icon font and values have to
    // change together.
    c.iconCodePoint = codePoint;
    // Stays text in the form #RRGGBB. It is not parsed here, so a mistyped colour passes through
    // unnoticed.
    c.accentColor = T(accent);
    return c;
}

// Builds the chapters one block after another in reading order: call chapter(), set the four body
// fields, append. The order of the blocks is the order of the list. Moving or inserting a chapter
// therefore means updating the number argument and the digits in the title of each one that
// follows, and with the number the picture file name.
QList<HelpChapter> buildChapters()
{
    // Filled purely by appending, so chapter number n ends up at index n - 1; number 5, for
    // instance, is at index 4.
    QList<HelpChapter> list;

    // One variable serves all ten chapters. It is declared here and overwritten as a whole by each
    // later chapter() call, so nothing from one chapter carries over into the next.
    HelpChapter c = chapter(
        "getting_started", 1, "1. Getting Started & Navigation", "Getting Started, Setup Wizard & Workspace Navigation",
        "Desktop (Linux / Windows / macOS) + Android Mobile Companion",
        "Visual overview of the Desktop Menu Bar, Sidebar Modules, Status Bar, Setup Wizard & Mobile App.", 0xF05A,
        "#4F46E5");
    // Neighbouring literals are joined by the compiler with nothing in between, so each piece that
    // continues a sentence ends in a space. Without the one after "Every sale, " the reader would
    // see "sale,product".
    c.overview = T("Solvanta Desk is an offline-first business management and point-of-sale suite. Every sale, "
                   "product, recipe, invoice and journal you record is written to the encrypted local vault on your "
                   "computer first, and is synchronised to the cloud whenever an internet connection is available.");
    // In each inner pair the first string is the step's heading and the second its instructions.
    // Both are QString, so a swapped pair compiles. The steps carry no numbers of their own; their
    // order here is the order the reader is meant to follow.
    c.steps = Pairs{
        {T("Run the 4-Step Setup Wizard"),
         T("Open Settings -> Setup Wizard, or let it start on first launch. Choose your country and base currency "
           "(KES, UGX, TZS, RWF, USD and more), pick one of 12 interface languages, then enter your company name, "
           "phone, e-mail, receipt footer and shop logo.")},
        {T("Use Both the Sidebar and Native File Menu Bar"),
         T("Move around with the sidebar or with the menu bar: File, Sales & POS, Inventory, Finance & Team, "
           "Modules, Tools and Help. Press F2 for the Point of Sale, F7 for Reports and F1 to open this guide.")},
        {T("Enable Only the Business Modules You Need"),
         T("Go to Settings -> Modules and choose General Shop mode or a vertical pack: Restaurant & Hotel, "
           "Pharmacy & Clinic, Auto Garage & Car Wash, Salon & Laundry, Hardware & Timber, Property & Rentals, "
           "Agrovet & Mills, School/Church/NGO, or any of the 200+ enterprise verticals.")},
        {T("Switch Light & Dark Mode Anytime"),
         T("Click the sun/moon toggle in the bottom-left footer or press Ctrl+D. The theme changes at once across "
           "every screen and dialog.")},
        {T("Use Solvanta Desk on Both PC & Phone"),
         T("Sign in with the same account on the Android mobile app, or pair the Live Shop Monitor by scanning the "
           "QR code behind the top 'Phone Sync' button.")},
    };
    // The "Tip: " prefix is part of the text, and some later entries open with another label or
    // none, so a view that added its own prefix would double it. Each tip is a separate T() call,
    // which means a forgotten comma between two tips fails to compile instead of merging them.
    c.tips = QStringList{
        T("Tip: Keep selling when the internet drops. Sales work fully offline, and the encrypted outbox pushes all "
          "receipts to the cloud as soon as connectivity returns."),
        T("Tip: Hover over any top menu item or sidebar button to see its instant keyboard shortcut."),
    };
    // Uses the same pair type as the steps, here as question first and answer second. The language
    // answer repeats the figure of 12 languages from the first step, so both texts need changing
    // when a language is added.
    c.faqs = Pairs{
        {T("Will my data be lost if power goes off mid-sale?"),
         T("No. The basket is saved automatically on every edit, and a completed receipt is committed atomically to "
           "the WAL-mode database before it is printed.")},
        {T("Can I switch languages without losing my data?"),
         T("Yes. Go to Settings -> Business -> App Language, choose one of the 12 languages and click 'Save All "
           "Settings'. Your business data stays untouched.")},
    };
    // Stores a copy of c, so this has to come after all the body fields are set. Anything assigned
    // to c after this line would be missing from the stored chapter.
    list.append(c);

    // The assignment replaces every field of c, including the steps, tips and FAQs of chapter 1,
    // while the copy already in the list stays as it was.
    c = chapter("pos_checkout", 2, "2. Point of Sale (POS) & Cashbox",
                "Point of Sale (POS), Barcode Scanning, Auto-Print & Cashbox",
                "Fast Counter Checkout · Hold/Recall · Split Tender · Change Calculator",
                "Annotated POS counter workflow showing Scanner/Catalog (1), Cart (2), Active Payment Methods (3), and "
                "Auto-Print/Cashbox actions (4).",
                0xF07A, "#10B981");
    // Plain summary text; the steps below take up most of its subjects in detail, so a feature
    // that is dropped or renamed has to be edited in both.
    c.overview = T("The counter is built for fast checkout by scanner, touch, mouse or keyboard. It handles "
                   "wholesale auto-pricing, fractional weights, budget selling, loyalty, vouchers, hold and recall, "
                   "returns, automatic receipt printing and cashbox control.");
    // The payment step names eight tenders, and the first step of chapter 3 lists the same eight
    // as switches with slightly longer labels, such as Bank Transfer for Bank. A tender added or
    // removed belongs in both lists. The F9 step says that the cashbox opens on cash or
    // split-with-cash sales, which chapter 9 repeats.
    c.steps = Pairs{
        {T("Add Products by Barcode/QR Gun or Search"),
         T("Scan an item with any barcode or QR gun: scans are intercepted globally and the item lands in the cart. "
           "Or search by name or SKU and click '+ Add'.")},
        {T("Adjust Quantity, Wholesale Tiers or Budget Amounts"),
         T("Use the [-] and [+] buttons, or tap the quantity pill to enter a fractional weight such as 0.75 kg or a "
           "budget such as 'KES 250 worth'. Wholesale prices apply by themselves from the minimum wholesale "
           "quantity.")},
        {T("Attach Customer, Loyalty Points & Promo Vouchers"),
         T("Type a phone number or click 'Pick' to attach a saved customer: their price tier, loyalty redemption, "
           "wallet and credit become available. Enter vouchers and promo codes in the Voucher box.")},
        {T("Select Active Payment Method & Collect Payment"),
         T("Choose one of the enabled tenders: Cash, M-Pesa STK, M-Pesa Manual, Card, Bank, Credit ('Deni'), "
           "Wallet or Split Tender. For cash, the quick buttons Exact, +100, +500 and +1,000 show the change to "
           "give.")},
        {T("Complete Sale (F9) — Auto-Print & Auto-Open Cashbox"),
         T("Press F9 or click Complete Sale / Complete & Print Receipt. With a physical printer the receipt prints "
           "silently, and the cashbox opens by itself on cash or split-with-cash sales.")},
    };
    // The F4 key for Hold is named here and again in the shortcut list of chapter 10. Both are
    // typed by hand, so a new key binding does not reach either text by itself.
    c.tips = QStringList{
        T("Tip: Press F4 (Hold) to park a basket while you serve the next customer, then click Recall to resume "
          "it."),
        T("Tip: Use Split Tender when a customer pays part Cash and part M-Pesa or Card on a single receipt."),
    };
    // The first answer depends on whether a physical printer is set up: with one, receipts print
    // silently; without one, F9 only saves the sale. The F9 step above describes the same rule
    // from the printer side, so the two must keep agreeing.
    c.faqs = Pairs{
        {T("Why did a receipt not pop up a Print Dialog when I clicked Complete Sale (F9)?"),
         T("With a physical printer configured, receipts print silently. Without one, F9 saves the sale without "
           "interruption; use 'Complete & Print Receipt' when you want the PDF or print dialog.")},
        {T("How do I process a customer return or refund?"),
         T("Click the 'Return' button above the cart to open the POS Return Wizard. Pick the sale's receipt, the "
           "items and quantities coming back, then restock and refund.")},
    };
    list.append(c);

    // The bracketed figures in the caption are ordinary characters that point to parts of the
    // picture. If the picture's markers are renumbered, the caption has to follow, since nothing
    // ties the two together.
    c = chapter("mpesa_payments", 3, "3. M-Pesa STK & M-Pesa Manual",
                "M-Pesa STK Push (Paystack / Daraja / Managed) & M-Pesa Manual",
                "Active Payment Toggles · Live Gateway Verification · SMS Code Confirmation",
                "End-to-end flow: Settings Payment Toggles & Live Verification Gate (1), Automated M-Pesa STK Push "
                "(2), and M-Pesa Manual Confirmation (3).",
                0xF3CD, "#059669");
    c.overview = T("No M-Pesa sale completes without real confirmation. You choose which tenders appear at "
                   "checkout, verify your Paystack, Safaricom Daraja or managed gateway live before it is activated, "
                   "and can offer M-Pesa Manual for tills and paybills.");
    // The order matters to the reader: pick the tenders, then set up one of three gateways, then
    // test. The second and third gateway steps begin with "Or", so they read correctly only while
    // they follow the first. The last step states two entries required for a manual payment, a
    // mobile number of at least 10 digits and the transaction code; a change to that rule in the
    // checkout needs a change here.
    c.steps = Pairs{
        {T("Choose Which Payment Methods Appear on POS"),
         T("Open Settings -> Payments & SMS -> Active POS Checkout Payment Methods and switch each tender on or "
           "off: Cash, M-Pesa (STK Push), M-Pesa (Manual), Card, Bank Transfer, Credit ('Deni'), Customer Wallet "
           "and Split Tender. Checkout updates at once.")},
        {T("Configure & Verify Paystack M-Pesa (Recommended)"),
         T("Choose 'Paystack M-Pesa', enter your public and secret keys and click 'Verify Connection & Activate on "
           "POS'. The credentials are tested live and locked with a SHA-256 fingerprint before activation.")},
        {T("Or Configure Safaricom Daraja (Direct Paybill / Buy Goods Till)"),
         T("Choose 'Safaricom Daraja API', select Production or Sandbox and Paybill or Buy Goods Till, then enter "
           "the short code, consumer key and secret, passkey and callback URL, and verify.")},
        {T("Or Use Zero-Setup Solvanta Managed Payments (-> Shop Wallet)"),
         T("Choose the managed gateway and verify it while signed in. Confirmed payments settle into your Solvanta "
           "Shop Wallet, from which you withdraw to the owner's M-Pesa number.")},
        {T("Test Live STK Push & Use M-Pesa Manual Anytime"),
         T("Click 'Send Live Test STK Prompt (KES 1)' to try a real prompt. For plain tills, enable 'M-Pesa "
           "(Manual)' with an optional till or paybill hint: the cashier must then enter both the customer's mobile "
           "number of at least 10 digits and the SMS transaction code, and duplicate codes are detected.")},
    };
    // The first tip explains why a payment method can vanish from checkout after a credential is
    // edited, which is the same gate that the first FAQ describes. The account number 1020 in the
    // second tip also appears in a step and an FAQ of chapter 6.
    c.tips = QStringList{
        T("Safety Gate: Editing any Paystack or Daraja credential invalidates the verification, so the gateway must "
          "pass the live check again before M-Pesa STK returns to the checkout."),
        T("Tip: Every confirmed STK or manual transaction code prints on thermal and A4 receipts and posts to "
          "account 1020 (M-Pesa / Mobile Money Till)."),
    };
    // The polling interval of 3 seconds is written into the sentence and is not read from any
    // setting, so it stays at 3 whatever the till does.
    c.faqs = Pairs{
        {T("Why is 'M-Pesa STK' not appearing on my POS Checkout?"),
         T("It stays hidden until its gateway passes live verification under Settings -> Payments & SMS and the "
           "green Verified banner shows.")},
        {T("What happens if a customer cancels the M-Pesa PIN prompt on their phone?"),
         T("The till polls every 3 seconds, shows the cancellation or decline with its reason and does not complete "
           "the sale. Retry, switch to another tender or cancel.")},
    };
    list.append(c);

    // The title is the short form with the chapter number, while the headline spells out the
    // subject without a number. Renumbering therefore touches the title but not the headline.
    c = chapter("inventory_manufacturing", 4, "4. Inventory & Manufacturing",
                "Products, Stock Control, Variants & Multi-Material Manufacturing (BOM)",
                "Categories · Wholesale Tiers · Serial/Batch Tracking · Production Costing",
                "Production flow from Raw Materials (1) into Multi-Material BOM Recipes & Batch Runs (2) and Finished "
                "Goods Retail/Wholesale Pricing (3).",
                0xF468, "#7C3AED");
    c.overview = T("Keep unlimited items, raw materials, variants, expiring batches and serial or IMEI numbers. For "
                   "small manufacturers, multi-material production deducts the raw materials, computes the true unit "
                   "cost and updates your selling prices.");
    // The steps follow the flow of goods: products first, then variants and batches, then recipes,
    // then production runs that use those recipes. The recipe step has to stay ahead of the
    // production step, because recording a batch deducts the materials that the recipe lists.
    c.steps = Pairs{
        {T("Add Products, Categories & Wholesale Pricing"),
         T("Create nested categories and enter each product's cost, retail price, wholesale price with its minimum "
           "wholesale quantity, tax status, reorder level and barcode or SKU.")},
        {T("Track Variants, Batches & Serial/IMEI Numbers"),
         T("Add variants such as size or colour, expiry-tracked batches, and serial or IMEI numbers with their "
           "warranty months.")},
        {T("Define Multi-Material Manufacturing Recipes (BOM)"),
         T("Link a finished product to several raw materials with the quantity each batch uses, plus labour and "
           "overhead costs.")},
        {T("Record Daily Production Batches"),
         T("Click Record Production: every raw material is deducted, the landed unit cost is computed, retail and "
           "wholesale margins are previewed and the finished units are added to stock.")},
        {T("Bulk Import & Print Barcode Shelf Labels"),
         T("Import products from Excel .XLSX/.CSV or QuickBooks, then print 1D barcode or 2D QR labels for your "
           "shelves.")},
    };
    c.tips = QStringList{
        T("Tip: Set a low-stock reorder threshold on every fast mover so the overview dashboard warns you in time."),
        T("Tip: Changing a raw material's purchase cost recalculates the recipe unit cost and margins at once."),
    };
    // A single FAQ still needs the outer and the inner braces: the outer pair makes the list, the
    // inner one the question with its answer.
    c.faqs = Pairs{
        {T("Can a single finished product use 5 or more raw materials?"),
         T("Yes. Recipes take any number of raw-material lines and stay editable at any time.")},
    };
    list.append(c);

    // The arrows in the caption and in the menu paths are the ASCII characters "->", kept as
    // typed; T() does not turn them into a symbol.
    c = chapter("documents_invoicing", 5, "5. Documents, Invoices & KRA Tax",
                "Quotations, Invoices, LPOs, Delivery Notes & KRA eTIMS Fiscal Signing",
                "1-Click Document Conversion · WhatsApp/Email Sharing · Local ETR Privacy",
                "Complete sales pipeline (Quotation -> Proforma -> Invoice -> Delivery/Credit Note), supplier LPO -> "
                "GRN flow (1), and KRA eTIMS BYOD signing (2).",
                0xF571, "#0EA5E9");
    c.overview = T("Produce branded documents without re-typing: convert quotations to invoices or delivery notes in "
                   "one click, handle supplier LPOs and goods received notes, and optionally sign through a local "
                   "KRA eTIMS or certified fiscal middleware.");
    // Menu paths such as Settings -> KRA & Tax are copied by hand from the interface. Renaming a
    // page or a button leaves the old name here until this text is edited too.
    c.steps = Pairs{
        {T("Create & Convert Sales Documents"),
         T("Go to Documents & LPOs -> New Document for quotations, proforma and tax invoices, delivery notes and "
           "credit notes. 'Convert to Invoice' carries the lines, customer and VAT across.")},
        {T("Record Full or Partial Invoice Payments"),
         T("Click Record Payment for cash, M-Pesa, bank or card instalments. Balances and statements update at "
           "once.")},
        {T("Manage Supplier LPOs & Receive Stock (GRN)"),
         T("Convert a purchase order into a goods received note: the stock is added and the payable is "
           "recorded.")},
        {T("Share Branded PDFs via WhatsApp, Email or SMS"),
         T("Produce an A4 PDF or a thermal receipt with your logo and footer, or click Share to send it by "
           "WhatsApp, cloud e-mail or MSpace SMS.")},
        {T("Configure Local KRA eTIMS / Fiscal Middleware (Optional BYOD)"),
         T("Open Settings -> KRA & Tax to connect your own ETR or OSCU/VSCU middleware, choose which document "
           "types sign automatically, set the privacy disclosure switches and check the live preview of the "
           "sanitised JSON payload.")},
    };
    c.tips = QStringList{
        T("Privacy Note: Solvanta Desk talks directly to the fiscal device or middleware on your PC or LAN, and "
          "shows every field it shares before you switch fiscal signing on."),
    };
    // The quotation marks around the footer wording are escaped because they stand inside a C++
    // string literal; the reader sees plain double quotes. Elsewhere in the guide, interface
    // labels are set in single quotes, which need no escape.
    c.faqs = Pairs{
        {T("Can I remove the \"Powered by\" footer line from printed receipts?"),
         T("Yes. Turn on the 'Hide Powered By Footer' switch under Settings -> Business -> Receipt Branding.")},
    };
    list.append(c);

    c = chapter("accounting_reports", 6, "6. Accounting, X/Y/Z & QuickBooks",
                "Double-Entry Accounting, Fiscal X/Y/Z Shift Reports & QuickBooks / Excel",
                "Automated Chart of Accounts · P&L · Balance Sheet · .XLSX & .IIF Export",
                "Automated Double-Entry Chart of Accounts (1), Fiscal X/Y/Z Shift Reports (2), and QuickBooks / Excel "
                "Migration Studio (3).",
                0xF200, "#6366F1");
    c.overview = T("A complete double-entry ledger runs behind the scenes, giving you profit and loss, balance "
                   "sheet, trial balance, VAT returns and cashier shift X/Y/Z reports without manual bookkeeping.");
    // The first step assigns each kind of sale to a ledger account: cash to 1010, mobile money to
    // 1020, card or bank to 1030, credit to 1200, and the cost of goods sold to 5000. A cash sale
    // of a stock item thus appears under 1010 and also under 5000. The figures are only words
    // here, so a renumbered chart of accounts has to be carried over by hand.
    c.steps = Pairs{
        {T("Track Automated Double-Entry Journals"),
         T("Cash sales debit 1010 Cash Register, M-Pesa sales 1020 M-Pesa Till, card or bank sales 1030 Bank and "
           "credit sales 1200 Accounts Receivable; stock sales also post their cost of goods sold to 5000.")},
        {T("Log Expenses, Supplier Bills & Cash Drawer Drops"),
         T("Enter bills in Accounting & Bills, and record safe drops and petty-cash payouts from POS -> Drawer / "
           "Drop so the day's cash matches the drawer.")},
        {T("Run X-Report, Y-Report & End-of-Day Z-Report"),
         T("Open the Reports Center (F7) for the mid-shift X report, the handover Y report and the end-of-day Z "
           "report with its variance reconciliation.")},
        {T("Export Full Books to Excel (.XLSX) or QuickBooks (.IIF)"),
         T("Use the QuickBooks & Excel Migration Studio under Settings -> Payments & SMS or File -> Import/Export "
           "to import, export workbooks and turn on the automatic .IIF export at every Z closure.")},
    };
    c.tips = QStringList{
        T("Tip: Choose a watch folder under Settings -> QuickBooks & Excel and a dated file lands there at every Z "
          "report."),
    };
    // Says that prompted and manually entered mobile payments share account 1020, in line with the
    // journal step above and the second tip of chapter 3.
    c.faqs = Pairs{
        {T("Where do M-Pesa Manual sales appear in Accounting?"),
         T("STK and manual M-Pesa sales both post to account 1020 and show their SMS transaction codes on the "
           "ledger and in reports.")},
    };
    list.append(c);

    c = chapter("customers_crm_sms", 7, "7. Customers, Credit ('Deni') & SMS",
                "Customers, Credit ('Deni'), Wallets, Loyalty & Bulk SMS / WhatsApp",
                "Debt Limits & Statements · Store Credit · MSpace Bulk SMS · WhatsApp",
                "Customer 360 profile showing Credit ('Deni'), Wallet, Loyalty & Special Price Tiers (1) alongside "
                "MSpace SMS, WhatsApp & Email channels (2).",
                0xF0C0, "#0D9488");
    c.overview = T("Win repeat customers and keep unpaid debts under control with customer profiles, credit limits, "
                   "prepaid wallets, loyalty points and MSpace bulk SMS, WhatsApp and e-mail messaging.");
    // WAL-XXXX is the pattern of a wallet number, with the X characters standing for the varying
    // part. It has nothing to do with the WAL-mode database named in the first chapter's FAQ, so a
    // search for WAL finds two separate subjects.
    c.steps = Pairs{
        {T("Manage Credit ('Deni') Limits & Debt Statements"),
         T("Set a credit limit per customer. Anonymous credit sales are blocked, a sale over the limit needs "
           "manager or owner approval, and partial repayments and statements are one click away.")},
        {T("Use Customer Prepayment Wallets & Loyalty Points"),
         T("Top up a customer's wallet (numbered WAL-XXXX) and let them spend it with the 'Wallet' tender; award "
           "loyalty points and VIP or wholesale tiers.")},
        {T("Connect MSpace Bulk SMS in 1 Step"),
         T("Open Settings -> Payments & SMS -> MSpace Bulk SMS, enter your user name, sender ID and API key, then "
           "use 'Check SMS Balance' and 'Send Test SMS'. Receipts can then go out by SMS after checkout.")},
        {T("Send WhatsApp & Email Updates"),
         T("Send one-click WhatsApp receipts or connect the Meta Cloud API for background delivery; send e-mail "
           "through Solvanta Cloud Mail or your own e-mail API key.")},
    };
    c.tips = QStringList{
        T("Tip: Always enter or pick the customer's phone at checkout: it unlocks loyalty, the VIP tier, the M-Pesa "
          "prefill and the SMS receipt."),
    };
    // The placeholders in curly braces are meant to be read literally, because they show the user
    // what to type into a broadcast. T() only decodes text and replaces nothing, so they reach the
    // list unchanged.
    c.faqs = Pairs{
        {T("Can I send promotional SMS broadcasts to all customers?"),
         T("Yes. Use Customers -> Broadcast / Promotions with the placeholders {first_name} and {shop}.")},
    };
    list.append(c);

    c = chapter("team_rbac_payroll", 8, "8. Team, RBAC, Staff IDs & Payroll",
                "Staff Roles (RBAC), Shifts, Signed QR Digital IDs & Payroll",
                "Owner · Manager · Cashier · Accountant · Auditor · Commissions",
                "Granular RBAC Permission Matrix (1) and Signed QR Staff Credential Cards + Daily Shift Attendance (2).",
                0xF2C1, "#EC4899");
    c.overview = T("Role-based permissions guard every page, menu item and API action, with automatic staff ID "
                   "numbering, tamper-proof QR ID cards, daily shift attendance and payroll.");
    // The preset roles named here are Manager, Cashier, Accountant and Auditor. The highlights
    // line also lists Owner, which this step does not offer as a preset, so the two lists differ
    // on purpose of wording and should not be merged blindly.
    c.steps = Pairs{
        {T("Add Staff & Assign Role-Based Permissions (RBAC)"),
         T("Go to Team & Payroll -> Add Staff and give a preset role (Manager, Cashier, Accountant or Auditor), or "
           "set View / Edit / Locked per module. Locked modules vanish from the sidebar and the menu bar.")},
        {T("Configure Auto Staff IDs & Print QR Credential Cards"),
         T("Under Settings -> Staff IDs choose a scheme such as EMP-0001 or DEPT-YEAR-001; the Staff Credential "
           "Studio prints HMAC-signed QR ID cards.")},
        {T("Track Daily Shifts & Sales Rep Commissions"),
         T("Staff clock in at login through the top-bar 'Shift' button; a sales rep attached to a sale earns its "
           "commission.")},
        {T("Run Monthly Payroll & Payslips"),
         T("Open Team & Payroll -> Payroll Runs for salaries, allowances, commissions, deductions, salary journals "
           "and payslips.")},
    };
    c.tips = QStringList{
        T("Tip: Give counter staff the 'Cashier' role: they can sell, print receipts and run shifts without seeing "
          "cost prices, payment API keys or the shop data wipe."),
    };
    c.faqs = Pairs{
        {T("Can staff log in on their own phones or counter PCs?"),
         T("Yes. Each staff member signs in with their own credentials and permission matrix on desktop and "
           "mobile.")},
    };
    list.append(c);

    c = chapter("hardware_sync_iot", 9, "9. Printers, Cashbox & Multi-Sync",
                "Plug-and-Play Printers, Cashbox, Scanners, Phone Sync & LAN Cluster",
                "USB · LAN :9100 · Bluetooth · CUPS/WinSpool · Mobile QR Monitor · Smart TV",
                "Hardware & Multi-Terminal architecture connecting Thermal Printer/Cashbox (1), Barcode Scanners (2), "
                "Mobile Live Monitor (3), and LAN Cluster/Smart TVs (4).",
                0xF02F, "#0284C7");
    c.overview = T("Run your counter hardware without driver work: printers are found over USB, LAN, Bluetooth, "
                   "serial and the print spooler, cashboxes open automatically, your phone pairs for live monitoring "
                   "and several counters link over the LAN.");
    // Port 9100 is written in the highlights, in the first step and in the second tip, so a
    // different default needs three edits. The pairing step returns to the 'Phone Sync' button
    // introduced at the end of the first chapter's steps.
    c.steps = Pairs{
        {T("Set Up Thermal or Office Printers (Auto-Print Ready)"),
         T("Connect a 58 mm or 80 mm printer by USB, LAN (:9100), Bluetooth or the system printer, then go to "
           "Settings -> Hardware -> Scan Connected Hardware. Leave Counter Receipt Printer on 'Automatic' and turn "
           "'Auto-print POS receipt' on.")},
        {T("Connect Your Cashbox / Money Box"),
         T("Plug the RJ11 cable into the receipt printer (default mode Printer RJ11 Pin 2/5) or choose a direct "
           "USB or serial trigger port, then click 'Test Cash Drawer'. It opens by itself on cash and "
           "split-with-cash sales.")},
        {T("Plug In Any 1D / 2D Barcode or QR Scanner"),
         T("USB, 2.4 GHz dongle or Bluetooth HID scanners all work; leave Scanner Mode on 'Automatic Plug & "
           "Play'.")},
        {T("Pair Mobile Live Shop Monitor & Multi-Counter LAN"),
         T("'Phone Sync' shows a pairing QR code for the mobile Live Shop Monitor; the LAN Host Server under "
           "Devices & IoT links further counters and customer display or queue screens.")},
    };
    // The first tip completes the silent printing described in chapter 2: virtual queues are
    // passed over, so a PC that has only a PDF printer should not be expected to print by itself.
    c.tips = QStringList{
        T("Tip: Virtual PDF, fax and OneNote queues are skipped by silent auto-print, so receipts always reach a "
          "real printer."),
        T("Tip: Use 'Add Network Printer (IP:9100)' in Settings -> Hardware if your LAN/Wi-Fi thermal printer is on "
          "a static IP."),
    };
    c.faqs = Pairs{
        {T("My cashbox didn't open on a Cash sale — what should I check?"),
         T("Check that the RJ11 cable sits firmly in the printer's drawer port, that 'Auto-open Cash Drawer on Cash "
           "sales' is on and the thermal printer is selected, then click 'Test Cash Drawer'.")},
    };
    list.append(c);

    // The only two-digit chapter number. It fills the padded field exactly, so the picture name
    // starts with 10 and still sorts after 01 to 09.
    c = chapter("security_backup_reset", 10, "10. Security, Backups, Reset & Shortcuts",
                "Security, Screen Lock, Backups, Reset Shop Data & Keyboard Shortcuts",
                "AES-256-GCM Vault · Audit Log · Owner Shop Reset · F1–F9 Shortcuts",
                "Security & Recovery architecture (1), Complete Desktop Keyboard Shortcuts cheat sheet (2), and Direct "
                "Support contacts (3).",
                0xF3ED, "#DC2626");
    c.overview = T("Protect your shop against unauthorised edits, hardware failure and theft with AES-256-GCM local "
                   "encryption, a PIN screen lock, tamper-evident audit logs, encrypted backups and an owner-only "
                   "shop reset.");
    // The reset step tells an owner what is deleted and what survives, and people will act on it
    // before they erase data. Check it against the real reset whenever that changes, together with
    // the FAQ below, which lists the surviving items again and adds branding. The contact details
    // in the last step are plain text without link markup.
    c.steps = Pairs{
        {T("Enable PIN / Biometric Screen Lock (Ctrl+L)"),
         T("Go to Settings -> Security -> Set Screen Lock PIN and choose an idle auto-lock time. Lock at any moment "
           "with Ctrl+L or the lock icon.")},
        {T("Review the Anti-Shrinkage Audit Log"),
         T("Cleared carts, voids, discounts, stock edits and drawer events are all kept in the SHA-256 hash-chained "
           "audit log.")},
        {T("Create Local & Cloud Encrypted Backups (Ctrl+B)"),
         T("Press Ctrl+B or use File -> Create Encrypted Local Backup to write a backup to a USB stick or drive, or "
           "turn on automatic cloud backups under Settings -> Backups.")},
        {T("Reset Shop Data Safely After Testing (Owner Only)"),
         T("Open Settings -> Security -> Danger Zone or Tools -> Reset Shop Data. 'Clear Test Sales & Transactions "
           "Only' keeps products, customers and staff; 'Full Shop Reset' starts afresh. Confirm with the owner "
           "password and by typing RESET. The owner login, the shop wallet balance and payout history and the "
           "cloud backups are never deleted.")},
        {T("Need Direct Assistance?"),
         T("Reach the makers of Solvanta Desk, Orvane Works, directly: WhatsApp or call +254 711 000 790, e-mail "
           "support@orvaneworks.co.ke or visit https://orvaneworks.co.ke.")},
    };
    // Collects the keyboard shortcuts in one string. F1, F2, F4, F7, F9, Ctrl+D, Ctrl+B and Ctrl+L
    // are also mentioned in steps or tips of this guide, while F6, Ctrl+K and the settings
    // shortcut appear only here. A changed key has to be searched for across all chapters.
    c.tips = QStringList{
        T("Desktop Shortcuts: F1 = User Guide · F2 = Point of Sale · F4 = Hold Cart · F6 = Tables/KOT · F7 = "
          "Reports · F9 = Complete Sale · Ctrl+K = Industry Hub · Ctrl+B = Backup · Ctrl+L = Lock · Ctrl+D = Dark "
          "Mode · Ctrl+, = Settings."),
        T("Always take a quick Encrypted Backup (Ctrl+B) before running a Full Shop Reset."),
    };
    c.faqs = Pairs{
        {T("Does Reset Shop Data delete my shop wallet balance?"),
         T("Never. The owner account, the Solvanta Shop Wallet balance, payout history, branding and encrypted "
           "cloud backups are always preserved intact.")},
    };
    list.append(c);

    // The list now holds numbers 1 to 10 at indices 0 to 9, and the caller takes it over by value.
    return list;
}

} // namespace

// Gives callers a reference to the one shared list, which remains valid until static objects are
// destroyed at program exit. Being const, it cannot be changed through this reference, and code
// that needs a variant has to take its own copy.
const QList<HelpChapter> &helpChapters()
{
    // Built when this line is first reached, not at program start, so the cost of decoding all the
    // texts falls on the first call. C++11 and later guarantee that threads arriving together wait
    // for a single initialisation. The contents stay fixed for the rest of the run.
    static const QList<HelpChapter> chapters = buildChapters();
    return chapters;
}

} // namespace solvanta
