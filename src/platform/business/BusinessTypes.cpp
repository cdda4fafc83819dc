/*
 * Turns the workspace's stored choice of business types into the list of desks that menus can
 * show. The fixed catalogue is the reference for both directions: ids are checked against it when
 * they are written and again when they are read, so an id that has left the catalogue drops out
 * without a migration. The choice lives in the vault as a JSON array of type ids, and the
 * enterprise switch is a separate text flag beside it. Changing one type is a read, an edit and a
 * full rewrite of that array, while the label and the desk list are worked out afresh from the
 * vault on each call.
 */
#include "platform/business/BusinessTypes.h"

#include "vault/VaultCore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace solvanta {

namespace {

// Both keys name values already stored in existing vaults. Renaming one makes the old value
// unreachable: the type list would read as "general" and the enterprise switch as off.
const QString kActiveModulesKey = QStringLiteral("active_business_modules");
const QString kVerticalsKey = QStringLiteral("enterprise_verticals_enabled");
// Must stay equal to the id of a catalogue row. The fallbacks below hand it out without looking it
// up, so a mismatch would leave a workspace with an active type that has no title.
const QString kGeneral = QStringLiteral("general");

// The null test has to come first, because isOpen() is called through the pointer. The public
// functions reach the vault only after this check, either directly or through
// activeBusinessModules.
bool vaultUsable(VaultCore *vault)
{
    return vault && vault->isOpen();
}

// Rows are filled by position: id, title, short title, badge, description, accent colour, icon,
// recommended flag, modules. Most of these are strings, so two swapped values still compile and
// only show up as wrong text on screen. A module row runs id, title, description, icon, page key.
// Type ids are persisted, so changing one silently switches that pack off wherever it was active;
// titles and descriptions can be reworded freely.
std::vector<BusinessType> buildCatalog()
{
    // Row order is visible to users, since the label and the desk list both follow it. "general"
    // has an empty module list, so a workspace with only that type gets no extra desks, and it is
    // the one row flagged as recommended. Icons may repeat between rows, but module ids may not.
    return {
        {QStringLiteral("general"),
         QStringLiteral("General Business (Everyday Shop)"),
         QStringLiteral("General Business"),
         QStringLiteral("Recommended if Unsure"),
         QStringLiteral("Clean core workspace only — Point of Sale, Stock, Invoices/LPOs, Accounting, "
                        "Customers, Staff & Reports with zero extra clutter."),
         QStringLiteral("#2563EB"),
         0xF54E,
         true,
         {}},
        {QStringLiteral("retail_shop"),
         QStringLiteral("Retail Shop, Supermarket & Wholesale"),
         QStringLiteral("Retail & Wholesale"),
         QStringLiteral("Shops & Mini-Marts"),
         QStringLiteral("Adds Lipa Pole Pole layaway deposits, promo vouchers & codes, rider delivery "
                        "dispatch, cargo waybills, and guided stock-take."),
         QStringLiteral("#059669"),
         0xF07A,
         false,
         {
             {QStringLiteral("layaway"), QStringLiteral("Layaway (Lipa Pole Pole)"),
              QStringLiteral("Track customer deposit installments and release stock upon final payment."),
              0xF555, QStringLiteral("pos")},
             {QStringLiteral("promos"), QStringLiteral("Promo Vouchers"),
              QStringLiteral("Create coupon codes, seasonal percentage discounts, and campaign limits."),
              0xF02B, QStringLiteral("pos")},
             {QStringLiteral("delivery"), QStringLiteral("Delivery Dispatch"),
              QStringLiteral("Assign orders to riders/drivers and confirm delivery with proof of receipt."),
              0xF0D1, QStringLiteral("pos")},
             {QStringLiteral("cargo_waybills"), QStringLiteral("Cargo & Parcel Waybills"),
              QStringLiteral("Issue volumetric parcel/cargo waybills and dispatch manifests."), 0xF468,
              QStringLiteral("pos")},
             {QStringLiteral("stock_take"), QStringLiteral("Guided Stock-Take"),
              QStringLiteral("Count physical shelves against system stock and post approved variances."),
              0xF0AE, QStringLiteral("inventory")},
         }},
        {QStringLiteral("restaurant_hotel"),
         QStringLiteral("Restaurant, Café, Bar & Hotel"),
         QStringLiteral("Restaurant & Hotel"),
         QStringLiteral("Food & Hospitality"),
         QStringLiteral("Adds table & bar tabs with Kitchen/Bar Tickets (KOT/BOT), hotel guest room folios & "
                        "night audit, and banquet/catering orders."),
         QStringLiteral("#D97706"),
         0xF2E7,
         false,
         {
             {QStringLiteral("tables_kot"), QStringLiteral("Tables & Kitchen (KOT)"),
              QStringLiteral("Manage dining tables, bar tabs, room orders, and kitchen/bar ticket printing."),
              0xF2E7, QStringLiteral("pos")},
             {QStringLiteral("hotel_folios"), QStringLiteral("Hotel Room Folios"),
              QStringLiteral(
                  "Check guests in/out, post nightly room rates & room service, and settle bills."),
              0xF236, QStringLiteral("pos")},
             {QStringLiteral("banquet_catering"), QStringLiteral("Events & Catering"),
              QStringLiteral("Book wedding/conference catering packages, deposits, and event balances."),
              0xF562, QStringLiteral("pos")},
         }},
        {QStringLiteral("pharmacy_clinic"),
         QStringLiteral("Pharmacy, Chemist, Clinic & Optical"),
         QStringLiteral("Pharmacy & Clinic"),
         QStringLiteral("Health & Medical"),
         QStringLiteral("Adds prescription & refill tracking (Rx), insurance/SHIF claims, optician lens "
                        "orders, dental charts, lab specimens & cold-chain logs."),
         QStringLiteral("#DC2626"),
         0xF21E,
         false,
         {
             {QStringLiteral("prescriptions"), QStringLiteral("Prescriptions (Rx)"),
              QStringLiteral("Log doctor prescriptions, dosage instructions, and authorized refill counts."),
              0xF21E, QStringLiteral("pos")},
             {QStringLiteral("insurance_claims"), QStringLiteral("Insurance & SHIF Claims"),
              QStringLiteral("Split bills between patient co-pay and insurer/SHIF reimbursement claims."),
              0xE4F0, QStringLiteral("pos")},
             {QStringLiteral("optical_lab"), QStringLiteral("Optical & Eye Lab"),
              QStringLiteral("Capture SPH/CYL/PD lens specs, collect deposits, and dispense fitted eyewear."),
              0xF06E, QStringLiteral("pos")},
             {QStringLiteral("dental_chart"), QStringLiteral("Dental Tooth Chart"),
              QStringLiteral("Log FDI tooth treatments, procedure quotes, and co-pay/cash billing."), 0xF21E,
              QStringLiteral("pos")},
             {QStringLiteral("lab_specimens"), QStringLiteral("Medical Lab Specimens"),
              QStringLiteral("Register diagnostic lab samples, test panels, and results billing."), 0xF15C,
              QStringLiteral("pos")},
             {QStringLiteral("cold_chain"), QStringLiteral("Vaccine & Cold-Chain"),
              QStringLiteral("Record vaccine/medicine fridge temperatures and compliance alerts."), 0xF043,
              QStringLiteral("inventory")},
         }},
        {QStringLiteral("auto_garage"),
         QStringLiteral("Auto Garage, Car Wash & Spares"),
         QStringLiteral("Auto Garage & Wash"),
         QStringLiteral("Automotive & Repair"),
         QStringLiteral("Adds vehicle/electronics repair job cards, car wash bay queue with crew commission "
                        "split, annual service contracts (AMC) & tow recovery."),
         QStringLiteral("#EA580C"),
         0xF013,
         false,
         {
             {QStringLiteral("job_cards"), QStringLiteral("Repair Job Cards"),
              QStringLiteral(
                  "Log vehicle/device repairs, spare parts used, mechanic labor, and handover billing."),
              0xF013, QStringLiteral("pos")},
             {QStringLiteral("car_wash"), QStringLiteral("Car Wash Bay Queue"),
              QStringLiteral(
                  "Queue vehicles by plate & bay, price wash packages, and split crew commissions."),
              0xF043, QStringLiteral("pos")},
             {QStringLiteral("service_amc"), QStringLiteral("Service / AMC Contracts"),
              QStringLiteral(
                  "Track recurring preventative maintenance contracts and scheduled service visits."),
              0xF56C, QStringLiteral("pos")},
             {QStringLiteral("tow_recovery"), QStringLiteral("Roadside Tow Recovery"),
              QStringLiteral("Dispatch breakdown flatbed recovery and bill mileage/recovery fees."), 0xF0D1,
              QStringLiteral("pos")},
         }},
        {QStringLiteral("salon_laundry"),
         QStringLiteral("Salon, Spa, Laundry & Tailoring"),
         QStringLiteral("Salon & Laundry"),
         QStringLiteral("Personal Care & Apparel"),
         QStringLiteral("Adds client appointment bookings, dry-cleaning tag & rack tracking, bespoke "
                        "tailoring measurement cards, and gym/spa passes."),
         QStringLiteral("#9333EA"),
         0xF0C4,
         false,
         {
             {QStringLiteral("appointments"), QStringLiteral("Appointments & Bookings"),
              QStringLiteral("Schedule salon/spa/clinic slots by stylist or room and bill on completion."),
              0xF274, QStringLiteral("pos")},
             {QStringLiteral("laundry_rack"), QStringLiteral("Laundry Tag & Rack"),
              QStringLiteral(
                  "Tag drop-off garments, assign conveyor rack slots, and collect balance on pickup."),
              0xF02B, QStringLiteral("pos")},
             {QStringLiteral("tailoring"), QStringLiteral("Tailoring & Fittings"),
              QStringLiteral(
                  "Save customer body measurements, fabric yardage, fitting milestones & deposits."),
              0xF0C4, QStringLiteral("pos")},
             {QStringLiteral("spa_passes"), QStringLiteral("Gym & Spa Passes"),
              QStringLiteral("Sell prepaid multi-visit punch cards and track remaining client sessions."),
              0xF2C2, QStringLiteral("pos")},
         }},
        {QStringLiteral("hardware_construction"),
         QStringLiteral("Hardware, Timber & Construction"),
         QStringLiteral("Hardware & Build"),
         QStringLiteral("Building & Hire"),
         QStringLiteral("Adds cut-to-size pricing (timber/glass/sheets), tool & tent rentals with security "
                        "deposits, project progress billing, and weighbridge logs."),
         QStringLiteral("#0284C7"),
         0xF1AD,
         false,
         {
             {QStringLiteral("cut_to_size"), QStringLiteral("Cut-to-Size Pricing"),
              QStringLiteral("Price timber, glass, steel sheets, or cables by length/area dimensions."),
              0xF0C4, QStringLiteral("inventory")},
             {QStringLiteral("equipment_hire"), QStringLiteral("Tool & Equipment Hire"),
              QStringLiteral(
                  "Rent out tools, tents, chairs, or machinery with refundable security deposits."),
              0xF084, QStringLiteral("inventory")},
             {QStringLiteral("project_billing"), QStringLiteral("Project Progress Billing"),
              QStringLiteral("Track construction/contractor milestones, retention, and stage invoices."),
              0xF1AD, QStringLiteral("documents")},
             {QStringLiteral("weighbridge"), QStringLiteral("Weighbridge & Bulk"),
              QStringLiteral(
                  "Log gross/tare/net truck weights for sand, ballast, timber, or bulk materials."),
              0xF24E, QStringLiteral("inventory")},
         }},
        {QStringLiteral("property_services"),
         QStringLiteral("Property, Rentals & Agencies"),
         QStringLiteral("Property & Rentals"),
         QStringLiteral("Real Estate & Retainers"),
         QStringLiteral("Adds monthly commercial/residential rent roll billing, water/electricity "
                        "sub-meters, recurring retainer invoices & tender bonds."),
         QStringLiteral("#0D9488"),
         0xF19C,
         false,
         {
             {QStringLiteral("rent_roll"), QStringLiteral("Property Rent Roll"),
              QStringLiteral(
                  "Manage lease units, monthly rent + service charges, and annual rent escalation."),
              0xF1AD, QStringLiteral("documents")},
             {QStringLiteral("sub_meters"), QStringLiteral("Utility Sub-Meters"),
              QStringLiteral("Capture tenant water/power meter readings and bill monthly utility usage."),
              0xF0E7, QStringLiteral("documents")},
             {QStringLiteral("recurring_billing"), QStringLiteral("Recurring Retainers"),
              QStringLiteral("Automate repeating monthly agency, ISP, subscription, or retainer invoices."),
              0xF021, QStringLiteral("documents")},
             {QStringLiteral("tenders_bonds"), QStringLiteral("Tenders & Bid Bonds"),
              QStringLiteral("Track tender bid bonds, performance guarantees, and contract expiries."),
              0xF56C, QStringLiteral("documents")},
         }},
        {QStringLiteral("agro_coop"),
         QStringLiteral("Agrovet, Milling & Cooperatives"),
         QStringLiteral("Agro & Milling"),
         QStringLiteral("Farming & Mills"),
         QStringLiteral("Adds posho/maize toll milling & flour yield logs, farmer cooperative weigh-ins, and "
                        "livestock/veterinary vaccination cards."),
         QStringLiteral("#16A34A"),
         0xF51E,
         false,
         {
             {QStringLiteral("grain_milling"), QStringLiteral("Posho & Grain Milling"),
              QStringLiteral("Record walk-in toll milling receipts or own-grain flour & bran production."),
              0xF51E, QStringLiteral("pos")},
             {QStringLiteral("coop_weighments"), QStringLiteral("Farmer Coop Weigh-In"),
              QStringLiteral("Weigh farmer milk/tea/coffee/produce deliveries and calculate payouts."),
              0xF24E, QStringLiteral("inventory")},
             {QStringLiteral("vet_cards"), QStringLiteral("Vet & Vaccination Cards"),
              QStringLiteral("Track herd/pet vaccinations, dosage records, and next-due reminders."), 0xF21E,
              QStringLiteral("inventory")},
         }},
        {QStringLiteral("school_church_ngo"),
         QStringLiteral("School, Church & NGO"),
         QStringLiteral("School, Church & NGO"),
         QStringLiteral("Education & Non-Profit"),
         QStringLiteral("Adds school booklist & uniform quotes, school bus term passes, and "
                        "church/mosque/NGO tithes, pledges & donor receipts."),
         QStringLiteral("#4F46E5"),
         0xF559,
         false,
         {
             {QStringLiteral("school_booklists"), QStringLiteral("Booklists & Uniforms"),
              QStringLiteral(
                  "Quote grade-level school booklists/uniforms and convert ticked items to receipts."),
              0xF15C, QStringLiteral("pos")},
             {QStringLiteral("school_bus"), QStringLiteral("School Bus Passes"),
              QStringLiteral("Issue one-way/two-way termly school transport passes and track bus routes."),
              0xF0D1, QStringLiteral("pos")},
             {QStringLiteral("church_donor"), QStringLiteral("Tithes, Pledges & Donors"),
              QStringLiteral(
                  "Record tithes, project pledges, restricted funds, and tax-exempt donor receipts."),
              0xF19C, QStringLiteral("pos")},
         }},
    };
}

// Trimmed catalogue ids, each once, in the given order; "general" when none is left.
QStringList cleanTypeIds(const QStringList &ids)
{
    // Example: {" retail_shop ", "retail_shop", "bakery", "auto_garage"} gives {"retail_shop",
    // "auto_garage"}. The padded id is trimmed and kept, its twin is a duplicate, and "bakery" is
    // not in the catalogue.
    QStringList clean;
    for (const QString &raw : ids) {
        const QString id = raw.trimmed();
        // The lookup is case-sensitive, so "Retail_Shop" is dropped as unknown. Testing the
        // trimmed id rather than the raw one is what lets padded duplicates collapse into one
        // entry.
        if (!id.isEmpty() && findBusinessType(id) && !clean.contains(id)) clean.append(id);
    }
    // Guarantees a result with at least one valid id, which the label and the setters rely on.
    // "general" is added only to an empty list, never next to other types.
    if (clean.isEmpty()) clean.append(kGeneral);
    return clean;
}

} // namespace

// Hands out a reference to one shared vector, so pointers and references to its rows stay valid
// while the program runs and callers need not copy them.
const std::vector<BusinessType> &businessTypeCatalog()
{
    // Built on the first call, and C++ makes that initialisation thread-safe. buildCatalog must
    // not call findBusinessType or this function, because re-entering the initialisation of a
    // local static is undefined behaviour.
    static const std::vector<BusinessType> catalog = buildCatalog();
    return catalog;
}

// The pointer refers into the shared catalogue: callers must not delete it and must test it for
// null. A linear scan is enough for ten rows.
const BusinessType *findBusinessType(const QString &typeId)
{
    for (const BusinessType &type : businessTypeCatalog()) {
        if (type.id == typeId) return &type;
    }
    return nullptr;
}

bool enterpriseVerticalsEnabled(VaultCore *vault)
{
    if (!vaultUsable(vault)) return false;
    // Only the exact text "true" switches the flag on; "TRUE" or "1" reads as off. The setter
    // below writes the same two lower-case words, so the pair must change together.
    return vault->readSecureValue(kVerticalsKey, QStringLiteral("false")) == QLatin1String("true");
}

// Leaves the active type list alone: the flag adds text to the label but no modules to
// activePackModules.
bool setEnterpriseVerticalsEnabled(VaultCore *vault, bool enabled)
{
    if (!vaultUsable(vault)) return false;
    return vault->writeSecureValue(kVerticalsKey, enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

// The result is never empty and holds only catalogue ids, in stored order. A closed vault
// therefore looks the same as a workspace set to "general"; a caller that must tell them apart has
// to check the vault itself.
QStringList activeBusinessModules(VaultCore *vault)
{
    if (!vaultUsable(vault)) return {kGeneral};
    const QString stored = vault->readSecureValue(kActiveModulesKey, QString());
    // A blank value means that no choice has been saved. Parsing it would also end at "general",
    // so this is a shortcut and not a separate rule.
    if (stored.trimmed().isEmpty()) return {kGeneral};
    // Anything but an array (bad JSON, an object) reads as empty and so as "general".
    QStringList ids;
    const QJsonArray array = QJsonDocument::fromJson(stored.toUtf8()).array();
    for (const QJsonValue &value : array)
        ids.append(value.toString()); // a non-string element reads as empty and is dropped
    // Cleaning on read as well as on write covers values saved with ids that the catalogue does
    // not hold now. The stored text itself is not corrected until the next setter call.
    return cleanTypeIds(ids);
}

// Replaces the whole list. Unknown ids are dropped rather than refused, so a list holding nothing
// but unknown ids stores ["general"], and the return value then reports only whether the write
// succeeded.
bool setActiveBusinessModules(VaultCore *vault, const QStringList &typeIds)
{
    if (!vaultUsable(vault)) return false;
    const QJsonArray array = QJsonArray::fromStringList(cleanTypeIds(typeIds));
    // The array is stored as compact UTF-8 JSON such as ["retail_shop","auto_garage"], the form
    // that activeBusinessModules parses back.
    return vault->writeSecureValue(kActiveModulesKey,
                            QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

// Switching a type on keeps the others: from the default, adding "retail_shop" stores
// ["general","retail_shop"]. The read and the write are two separate vault calls, so a change made
// to the list between them would be overwritten.
bool setBusinessModuleActive(VaultCore *vault, const QString &typeId, bool active)
{
    // The id must match exactly here, without trimming, and is checked before anything is read.
    // Otherwise an unknown id would be dropped by the setter and the call would still report
    // success.
    if (!vaultUsable(vault) || !findBusinessType(typeId)) return false;
    QStringList ids = activeBusinessModules(vault);
    if (active) {
        // A newly added type goes to the end of the stored list. One that is already active leaves
        // the list as it is, though the vault is still written.
        if (!ids.contains(typeId)) ids.append(typeId);
    } else {
        // Removing a type that is not active changes nothing. Removing the only active one empties
        // the list, so switching off a lone "general" stores "general" again.
        ids.removeAll(typeId);
    }
    // An empty list falls back to "general" inside the setter: something is always on.
    return setActiveBusinessModules(vault, ids);
}

// With no open vault this is true for "general" and false for every other id, because it asks the
// default list.
bool isBusinessModuleActive(VaultCore *vault, const QString &typeId)
{
    return activeBusinessModules(vault).contains(typeId);
}

// Example: stored ["auto_garage","general"] gives "General Business (Everyday Shop), Auto Garage,
// Car Wash & Spares". Titles contain commas themselves, so the text is for display and cannot be
// split back into types.
QString activeBusinessModulesLabel(VaultCore *vault)
{
    const QStringList active = activeBusinessModules(vault);
    QStringList parts;
    // Looping over the catalogue instead of the active ids gives a fixed order and a title for
    // each match without a lookup that could return null.
    for (const BusinessType &type : businessTypeCatalog()) {
        if (active.contains(type.id)) parts.append(type.title);
    }
    // Comes after the loop so that the enterprise entry is always last; it is not a catalogue type
    // and has no id.
    if (enterpriseVerticalsEnabled(vault))
        parts.append(QStringLiteral("Advanced Enterprise Verticals (200+ Packs)"));
    return parts.join(QStringLiteral(", "));
}

// Example: stored ["property_services","retail_shop"] gives nine modules, the five retail ones
// from "layaway" on and then the four property ones. The vector holds copies, so a caller may sort
// or filter it without touching the catalogue.
std::vector<BusinessModule> activePackModules(VaultCore *vault)
{
    const QStringList active = activeBusinessModules(vault);
    std::vector<BusinessModule> modules;
    QSet<QString> seen;
    // Catalogue order, not the stored order, so menus look the same whatever was ticked first.
    for (const BusinessType &type : businessTypeCatalog()) {
        if (!active.contains(type.id)) continue;
        for (const BusinessModule &module : type.modules) {
            // Keeps the first module with a given id if two packs ever list the same desk, so that
            // a menu would not show it twice.
            if (seen.contains(module.id)) continue;
            seen.insert(module.id);
            modules.push_back(module);
        }
    }
    return modules;
}

} // namespace solvanta
