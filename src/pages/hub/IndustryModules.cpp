/*
 * Holds the fixed catalogue of industry modules and turns its rows into the objects the hub works
 * with. The tables are plain constant data. industryModuleTable exposes the rows, and
 * industryModuleOf converts one row at a time, looking up the sector name, its accent colour and
 * the owning page through the small functions above it. Two links hold the data together: a row's
 * last number is an index into the sector table, and the start of its key decides its page. An
 * unknown sector or prefix raises no error but yields an empty text or a fallback colour, so a
 * mistyped row goes through quietly.
 */
#include "pages/hub/IndustryModules.h"

#include <array>

namespace solvanta {

namespace {

// One sector as constant data. It holds pointers to string literals instead of QStrings, so the
// table is fixed at compile time and nothing has to be constructed at start-up before it can be
// read. There is no number field: a sector's number is simply its place in kSectors.
struct SectorRow {
    // Must stay plain ASCII. industrySectorList decodes it as UTF-8 while industrySectorAccent
    // compares it as Latin-1, and the two readings agree only for ASCII. A name with an accented
    // letter would still be listed, but would no longer find its own accent and would get the
    // fallback colour.
    const char *name;
    // Written as "#RRGGBB" and handed on as text without being parsed here, so neither the
    // compiler nor this code notices a mistyped colour.
    const char *accent;
};

// The order is part of the data, because the last number of each module row is a place in this
// table, counted from 0: 0 is healthcare, 6 is hospitality and 7 is inventory. Add a new sector at
// the end. One inserted at place 2 would take over the modules that now hold 2 and push those
// holding 3 to 7 onto their neighbour's name and colour. The array size has to grow with the rows:
// too many rows fail to compile, while too few leave entries with null pointers.
constexpr std::array<SectorRow, 8> kSectors{{
    {"Healthcare, Labs & Pharma", "#0D9488"},
    {"Agro, Mills & Export", "#15803D"},
    {"Energy, Water & Utilities", "#EA580C"},
    {"Aviation, Marine & Rail", "#0369A1"},
    {"Construction, Mining & Fab", "#B45309"},
    {"Telecom, Cyber & Pro Services", "#4F46E5"},
    {"Hospitality, Events & Retail", "#9333EA"},
    {"Inventory & Warehouse", "#0F766E"},
}};

// The till's modules (1 to 97), the inventory page's (98 to 165) and the
// documents page's (166 to 213).
constexpr IndustryModuleRow kModules[] = {
    {1, "M001", "pos_openLayawayDialog", "Lipa Pole Pole — Customer Layaway & Installment Bookings", 6},
    {2, "JC", "pos_openJobCardsDialog", "Service & Workshop Repair Job Cards", 6},
    {3, "OUT", "pos_openExternalOutworkDialog", "Sub-Contracted External Lab / Workshop Outwork Orders (OUT)", 0},
    {4, "AMC", "pos_openAmcServiceContractsDialog", "SLA / Annual Maintenance Contracts & Preventive Service Visits (AMC)", 5},
    {5, "CLM-INS", "pos_openInsuranceSplitClaimsDialog", "Insurance & Corporate Panel Co-Pay Split Claim Desk (CLM-INS)", 0},
    {6, "RX-DISP", "pos_openRegulatedPrescriptionsDialog", "Regulated Prescriptions, Optical Diopters & Agro-Chemical Permits (RX-DISP)", 0},
    {7, "LND-TAG", "pos_openLaundryGarmentTicketsDialog", "Laundry, Dry-Cleaning & Garment Alteration Tag & Rack Tracker (LND-TAG)", 6},
    {8, "WB-CGO", "pos_openCargoParcelWaybillsDialog", "Courier & Inter-Town Cargo Parcel Waybills & Volumetric Weight (WB-CGO)", 3},
    {9, "EVT-BEO", "pos_openBanquetEventOrdersDialog", "Event Hall, Catering Banquet & Conference Package BEO Planner (EVT-BEO)", 6},
    {10, "CAR-WSH", "pos_openCarWashBayQueueDialog", "Vehicle Wash, Detailing & Auto-Bay Queue Tracker (CAR-WSH)", 6},
    {11, "HTL-FOL", "pos_openHotelRoomFoliosDialog", "Hotel / Guest-House Room Folio, Night-Audit & Checkout (HTL-FOL)", 5},
    {12, "TLR-FIT", "pos_openTailoringFittingCardsDialog", "Tailoring, Bespoke Apparel & Uniform Measurement Fitting Card (TLR-FIT)", 6},
    {13, "SPA-PKG", "pos_openPrepaidSpaPunchPassDialog", "Salon, Spa & Clinic Prepaid Multi-Session Treatment Punch-Pass (SPA-PKG)", 0},
    {14, "MRT-CAS", "pos_openFuneralParlourCasesDialog", "Funeral Home / Mortuary Parlour Preservation, Hearse & Casket Package (MRT-CAS)", 6},
    {15, "BKL-TRM", "pos_openSchoolBooklistQuotesDialog", "Bookstore, Uniform & School Booklist Term Bundle Quotation (BKL-TRM)", 6},
    {16, "PRT-EST", "pos_openPrintingPressEstimatorDialog", "Printing Press, Large-Format Banner & Branding Job Estimator (PRT-EST)", 5},
    {17, "PAYG-SOL", "pos_openPaygoSolarTokenDialog", "Micro-Irrigation, Solar Kit & PAYGO Lock-Code Token Schedule (PAYG-SOL)", 1},
    {18, "DRV-LOG", "pos_openDrivingLogbookCardsDialog", "Driving School / Technical Practical Lesson Logbook & Exam Gate (DRV-LOG)", 6},
    {19, "WTR-KSK", "pos_openWaterKioskBowserDialog", "Borehole Water Kiosk Tap & Bowser Bulk Tariff Reconciliation (WTR-KSK)", 2},
    {20, "GYM-ACC", "pos_openGymCoworkPassesDialog", "Gym, Fitness & Co-Working Access Passes & Turnstile (GYM-ACC)", 6},
    {21, "MIL-TOL", "pos_openGrainMillingTollDialog", "Posho, Maize Flour & Cold-Pressed Oil Milling Toll & Bran Ledger (MIL-TOL)", 1},
    {22, "OPT-LEN", "pos_openOpticalRefractionLabDialog", "Optician & Eye Clinic Refraction Rx (SPH/CYL/AXIS/PD) & Lens Lab (OPT-LEN)", 0},
    {23, "DNT-CHR", "pos_openDentalToothChartDialog", "Dental Clinic Tooth-Chart (FDI 11–48), Crown Lab & Insurer Split (DNT-CHR)", 0},
    {24, "SAF-MNF", "pos_openSafariVesselManifestsDialog", "Marina, Boat Charter, Safari Vehicle & Tour Seat Manifest (SAF-MNF)", 3},
    {25, "LAB-SPC", "pos_openDiagnosticLabSpecimensDialog", "Diagnostic Medical Lab Specimen Barcode, Reference Range & Sign-Off (LAB-SPC)", 0},
    {26, "COD-RDR", "pos_openRiderCodRemittanceDialog", "Courier & Boda-Boda Rider COD Remittance & Merchant Net Payout (COD-RDR)", 3},
    {27, "KWH-VND", "pos_openPrepaidKwhTokenVendingDialog", "Solar Mini-Grid & Estate Prepaid Sub-Meter Token Vending (KWH-VND)", 2},
    {28, "AMB-DSP", "pos_openAmbulanceDispatchDialog", "Private Ambulance, Air-Evac & Patient Transfer Oxygen/Paramedic Tariff (AMB-DSP)", 0},
    {29, "PRK-TKT", "pos_openCarParkBarrierDeskDialog", "Commercial Car Park, Valet & Monthly Season Ticket Barrier Desk (PRK-TKT)", 6},
    {30, "STU-GER", "pos_openStudioGearRentalDialog", "Film, Photography & Sound Studio Gear Rental Kit & Deposit Return (STU-GER)", 6},
    {31, "WRD-ADM", "pos_openMedicalWardAdmissionsDialog", "Private Medical Ward Bed-Days, Theatre Consumables & Discharge Clearance (WRD-ADM)", 0},
    {32, "HST-RM", "pos_openStudentHostelRoomsDialog", "University & College Hostel Room Allocation, Caution Deposit & Semester Billing (HST-RM)", 6},
    {33, "ICD-CNT", "pos_openContainerDepotDemurrageDialog", "Port Container Depot / ICD Demurrage Free-Days & Gate-Out Release Order (ICD-CNT)", 3},
    {34, "EVT-TKT", "pos_openEventTicketingDeskDialog", "Concert, Conference & Festival Tiered Event Ticketing & Promoter Settlement (EVT-TKT)", 6},
    {35, "AIR-AWB", "pos_openAirFreightAwbDialog", "Air Freight & Express Courier Volumetric Weight (LxWxH/5000) & AWB Billing (AIR-AWB)", 3},
    {36, "MAR-BRH", "pos_openMarinaYachtBerthsDialog", "Marina & Boatyard Yacht Mooring Berth Tariff, Shore-Power & Slipway Billing (MAR-BRH)", 3},
    {37, "LAW-TRN", "pos_openAdvocateTrustMattersDialog", "Law Firm Advocate Client Escrow Trust Account & LSK Scale Fee Note Desk (LAW-TRN)", 5},
    {38, "LDG-SAF", "pos_openSafariLodgeFoliosDialog", "Safari Lodge & Resort Half-Board Sharing, Park Conservancy Levy & Game-Drive Folio (LDG-SAF)", 6},
    {39, "EVS-CHG", "pos_openEvChargingStationDialog", "EV Charging Station Fast-DC kWh Metering & Idle Overstay Penalty Desk (EVS-CHG)", 2},
    {40, "AVI-FBO", "pos_openAviationFboHandlingDialog", "Private Aviation FBO Jet-A1 Fuel Uplift, Hangar Parking & CAA Handling (AVI-FBO)", 3},
    {41, "SCH-BUS", "pos_openSchoolBusTransportDialog", "Private School Bus Transport Termly Route Pass & Boarding Gate (SCH-BUS)", 3},
    {42, "TOW-RCV", "pos_openRoadsideTowRecoveryDialog", "Roadside Breakdown Recovery & Flatbed Towing Dispatch Desk (TOW-RCV)", 3},
    {43, "PHY-RHB", "pos_openPhysioRehabCarePlansDialog", "Physiotherapy & Rehab Clinic Multi-Session Care Plan, ROM Gate & Co-Pay Split (PHY-RHB)", 0},
    {44, "CHR-DNR", "pos_openChurchNgoDonorLedgerDialog", "Church, Mosque & NGO Tithes, Project Pledges & Tax-Exempt Donor Ledger (CHR-DNR)", 4},
    {45, "CRP-CLN", "pos_openCarpetRugCleaningDialog", "Carpet, Rug & Upholstery Sq-Ft Cleaning Studio & Pre-Inspection Gate (CRP-CLN)", 6},
    {46, "GLF-CLB", "pos_openGolfCountryClubDialog", "Golf & Country Club Green-Fee, Caddie, Buggy & Handicap Desk (GLF-CLB)", 6},
    {47, "PET-BRD", "pos_openPetBoardingKennelDialog", "Pet Boarding Kennel, Grooming Spa & Vaccination Clearance Gate (PET-BRD)", 6},
    {48, "MSC-STD", "pos_openMusicStudioSessionsDialog", "Music Recording Studio, Podcast Booth & Master-Stem Sign-Off Desk (MSC-STD)", 6},
    {49, "THR-IEP", "pos_openPediatricTherapyIepDialog", "Pediatric Speech, Occupational & ABA Therapy IEP Plan & Co-Pay Split (THR-IEP)", 0},
    {50, "SGN-LED", "pos_openSignageLedFabDialog", "Signage, Large-Format Vinyl & LED Billboard Structural Safety Desk (SGN-LED)", 5},
    {51, "HVC-CMS", "pos_openHvacPumpCommissioningDialog", "Borehole Pump, Generator & Commercial HVAC Commissioning Load-Test Desk (HVC-CMS)", 2},
    {52, "LFT-AMC", "pos_openElevatorLiftAmcDialog", "Elevator, Escalator & Lift Monthly Statutory Safety AMC & DOSH Desk (LFT-AMC)", 4},
    {53, "DRN-AGR", "pos_openAgriDroneSprayDialog", "Commercial Agricultural Drone Crop-Spraying & KCAA RPA Pilot Gate (DRN-AGR)", 1},
    {54, "SPT-ACD", "pos_openSportsAcademyDialog", "Sports Academy Term Coaching Enrollment, Kit Bundle & Medical Gate (SPT-ACD)", 0},
    {55, "OSH-TRN", "pos_openOshSafetyTrainingDialog", "Corporate Safety (OSHA), First-Aid & Forklift NITA/DOSH Training Desk (OSH-TRN)", 4},
    {56, "CAR-DLR", "pos_openCarDealershipDealsDialog", "Car Dealership Showroom Trade-In Valuation & NTSA TIMS Logbook Gate (CAR-DLR)", 3},
    {57, "GPS-GOV", "pos_openFleetGpsGovernorDialog", "Commercial Fleet GPS Telematics & Speed-Governor NTSA Seal Desk (GPS-GOV)", 3},
    {58, "CPA-AUD", "pos_openCpaAuditEngagementDialog", "CPA Audit, Tax Advisory & Company-Secretarial ICPAK Partner Desk (CPA-AUD)", 5},
    {59, "CKR-EVT", "pos_openCustomEventCakeDialog", "Custom Wedding & Event Cake Tier Studio, Allergen Proof & Cold Delivery (CKR-EVT)", 6},
    {60, "DEV-UAT", "pos_openSoftwareSprintUatDialog", "Custom Software, SaaS Implementation & Cloud Migration UAT Sign-Off Desk (DEV-UAT)", 2},
    {61, "SHP-BNK", "pos_openMarineShipBunkeringDialog", "Maritime Ship Chandling & Bunkering KPA Port & Master BDN Desk (SHP-BNK)", 3},
    {62, "MOV-RLC", "pos_openCommercialRelocationDialog", "Commercial Moving, Office Relocation & Fine-Art Pre-Load Condition Gate (MOV-RLC)", 3},
    {63, "TRN-CRT", "pos_openSwornTranslationDeskDialog", "Sworn Court Translation, Interpretation & Certified Notary Apostille Desk (TRN-CRT)", 5},
    {64, "KTC-DCT", "pos_openKitchenDuctCleaningDialog", "Commercial Kitchen Hood, Exhaust Duct & NFPA-96 Fire-Code Gate (KTC-DCT)", 4},
    {65, "AVN-CHT", "pos_openCharterAviationFlightDialog", "Private Charter Aviation, Safari Bush-Flight & KCAA Airworthiness Gate (AVN-CHT)", 3},
    {66, "CLN-HPR", "pos_openDialysisInfusionSessionDialog", "Dialysis, Hyperbaric Oxygen & Infusion Therapy Specialist Rx Gate (CLN-HPR)", 0},
    {67, "EVN-AVP", "pos_openConcertStageRiggingDialog", "Live Concert, Stage Rigging, Audio & Electrical Load-Safety Gate (EVN-AVP)", 6},
    {68, "VET-EQN", "pos_openLivestockVetVaccinationDialog", "Equine, Dairy & Livestock Vet Herd Vaccination & KVB Cold-Chain Gate (VET-EQN)", 1},
    {69, "TRV-SAF", "pos_openSafariTourItineraryDialog", "Corporate Travel, Multi-Camp Safari & KATO/TRA Bonded Gate (TRV-SAF)", 4},
    {70, "ORT-PRS", "pos_openProstheticsOrthoticsDialog", "Custom Prosthetics, Orthotics & Clinical Fit Trial Gate (ORT-PRS)", 0},
    {71, "FRN-LIT", "pos_openForensicLitigationDialog", "Forensic Accounting, Litigation Support & Court Affidavit Gate (FRN-LIT)", 3},
    {72, "MRN-YCT", "pos_openYachtSlipwayDryDockDialog", "Commercial Yacht, Boatyard Slipway Dry-Dock & KMA Seaworthiness Gate (MRN-YCT)", 3},
    {73, "VIP-CIT", "pos_openVipArmoredEscortDialog", "Executive Armored VIP Protection, Cash-in-Transit & PSRA Guard Gate (VIP-CIT)", 3},
    {74, "FBR-OSP", "pos_openFiberOpticOspDialog", "Underground Fiber-Optic Trenching, Splicing & OTDR Loss Gate (<=0.35 dB/km) (FBR-OSP)", 5},
    {75, "IVF-CLN", "pos_openIvfFertilityLabDialog", "Fertility & IVF Embryology Lab Cycle & Double-Witness Gate (IVF-CLN)", 0},
    {76, "TRF-HVT", "pos_openHvTransformerOilDialog", "High-Voltage Substation Transformer Oil & BDV Gate (>=60 kV) (TRF-HVT)", 1},
    {77, "AUD-HRG", "pos_openAudiologyHearingAidDialog", "Audiology, Hearing-Aid Fitting & Pure-Tone Audiogram Gate (AUD-HRG)", 0},
    {78, "SAT-LNK", "pos_openVsatSatelliteLinkDialog", "Enterprise VSAT, LEO Satellite & RF Link-Margin Gate (>=6 dB) (SAT-LNK)", 5},
    {79, "PCR-LAB", "pos_openPathologyPcrLabDialog", "Private Blood Bank, Pathology & Molecular PCR ISO-15189 Gate (PCR-LAB)", 0},
    {80, "CRN-LFT", "pos_openHeavyCraneHireDialog", "Industrial Heavy Crane Hire & DOSH Lifting-Gear Gate (CRN-LFT)", 3},
    {81, "CYB-SOC", "pos_openCyberSocPentestDialog", "Managed Cybersecurity SOC, Pentest & Red-Team Remediation Gate (CYB-SOC)", 1},
    {82, "WND-TRB", "pos_openWindTurbineMaintenanceDialog", "Utility Wind Turbine Blade & GWO Torque-Calibration Gate (WND-TRB)", 2},
    {83, "NUC-MED", "pos_openNuclearMedicinePetDialog", "Nuclear Medicine PET-CT & KNRA Radiation Safety Gate (NUC-MED)", 0},
    {84, "GEO-STM", "pos_openGeothermalWellheadDialog", "Geothermal Steam Wellhead Testing & EPRA Pressure Gate (>=12.0 bar) (GEO-STM)", 1},
    {85, "CML-DTR", "pos_openCamelMilkSprayDryDialog", "Camel & Goat Milk Spray-Drying & Aflatoxin M1 Gate (<=0.05 ppb) (CML-DTR)", 1},
    {86, "HYD-TUR", "pos_openSmallHydroTurbineDialog", "Small-Hydro Turbine Runner Overhaul & EPRA Grid-Sync Gate (HYD-TUR)", 2},
    {87, "LNG-CRY", "pos_openCryogenicGasTankDialog", "Cryogenic LNG/LOX ISO-Tank Refill & EPRA PRV Safety Gate (LNG-CRY)", 2},
    {88, "AIR-MRO", "pos_openAircraftMroCcheckDialog", "Aircraft AMO/MRO C-Check Hangar & KCAA LAE CRS Release Gate (AIR-MRO)", 3},
    {89, "PLM-OLR", "pos_openEdibleOilRefineryDialog", "Edible Cooking-Oil Refinery & FFA (<=0.15%) KEBS Gate (PLM-OLR)", 1},
    {90, "CLN-RMT", "pos_openCleanroomHepaValidationDialog", "ISO Class-7 Cleanroom HVAC & HEPA Particle-Count Gate (<=352k/m3) (CLN-RMT)", 0},
    {91, "CDSD", "pos_openCashDrawerSafeDropDialog", "Cash Drawer, Mid-Shift Safe Drops & Petty Cash", 6},
    {92, "PV", "pos_openPromoVouchersDialog", "Promotions, Gift Vouchers, BOGO & Happy Hour Studio", 6},
    {93, "COD", "pos_openDeliveryDispatchDialog", "Delivery Dispatch, Rider Tracking & Cash-on-Delivery (COD)", 3},
    {94, "RC", "pos_openReturnableContainersDialog", "Returnable Crates, LPG Gas Cylinders & Container Deposits", 2},
    {95, "M095", "pos_openAppointmentsDialog", "Appointments — Salon, Clinic, Spa, Car Wash & Service Bookings", 0},
    {96, "HT", "pos_openHospitalityTabsDialog", "Hotel, Restaurant & Bar — Tables, Rooms, Running Tabs & KOT / BOT", 0},
    {97, "PRW", "pos_openPosReturnWizardDialog", "POS Return / Refund & Automatic Stock Restock Wizard", 6},
    {98, "ST", "inventory_openStockTakeDialog", "Guided Physical Stock-Take & Variance Audit Sheet", 5},
    {99, "ST", "inventory_openStockTransferDialog", "Multi-Branch & Warehouse Stock Transfers", 7},
    {100, "BB", "inventory_openBreakBulkDialog", "Break-Bulk Stock Converter (Carton / Sack → Retail Units)", 7},
    {101, "RF", "inventory_openReorderForecastDialog", "Smart Reorder Forecasting & 1-Click Auto-LPO Generator", 2},
    {102, "MFG-XXXX", "inventory_openProductionBatchesDialog", "Manufacturing & Production Batch Runs (MFG-XXXX)", 6},
    {103, "CSG-XXXX", "inventory_openConsignmentLoadoutDialog", "Field-Agent Van Loadouts & Supplier Consignment (CSG-XXXX)", 7},
    {104, "WST-XXXX", "inventory_openStockWastageDialog", "Spoilage, Breakage, Wastage & Tax Write-Off Register (WST-XXXX)", 1},
    {105, "BPS", "inventory_openBinPickingStudioDialog", "Warehouse Bin / Aisle / Shelf Locations & Sorted Picking Slip Studio", 6},
    {106, "LOC", "inventory_openWarehouseLocationsDialog", "Multi-Warehouse / Store Locations & Inter-Location Stock Balances (LOC)", 7},
    {107, "RNT", "inventory_openEquipmentRentalsDialog", "Equipment Rental, Hire-Out & Security Deposit Ledger (RNT)", 7},
    {108, "LC", "inventory_openLandedCostStudioDialog", "Import / Shipment Landed-Cost & Customs Duty Apportionment (LC)", 3},
    {109, "KIT", "inventory_openProductKitsDialog", "Multi-Component Product Kits, Gift Hampers & POS Bundles (KIT)", 6},
    {110, "QC", "inventory_openSupplierQcQuarantineDialog", "Supplier Quality Inspection, Batch Quarantine & Rejected Goods Hold (QC)", 7},
    {111, "TRD", "inventory_openCustomerTradeInDialog", "Customer Trade-In, Buy-Back & Part-Exchange Valuation Register (TRD)", 7},
    {112, "OUT-GRW", "inventory_openOutgrowerProduceDialog", "Agro-Vet / Commodity Aggregation, Moisture Shrinkage & Farmer Outgrower Payouts (OUT-GRW)", 1},
    {113, "COLD-LOG", "inventory_openColdChainTempLogsDialog", "Cold-Chain Temperature Excursion Log & HACCP Compliance Register (COLD-LOG)", 7},
    {114, "CSG-IN", "inventory_openConsignmentInStockDialog", "Consignment-In Supplier Stock & Pay-On-Scan Settlement (CSG-IN)", 7},
    {115, "DIM-CUT", "inventory_openDimensionalCutPricingDialog", "Dimensional Cut-to-Size Pricing Studio — Glass, Timber, Steel & Sheets (DIM-CUT)", 4},
    {116, "TNK-DIP", "inventory_openBulkTankDipDialog", "Bulk Fuel, LPG Sphere & Borehole Water Tank Dip-Stick Reconciliation (TNK-DIP)", 2},
    {117, "PWN-PLG", "inventory_openCollateralPledgesDialog", "Pawnshop / Collateralized Micro-Pledge & Buy-Back Custody Vault (PWN-PLG)", 7},
    {118, "BKR-YLD", "inventory_openBakeryYieldMarkdownDialog", "Bakery / Kitchen Daily Yield & Unsold Evening Markdown (BKR-YLD)", 1},
    {119, "AG-CUM", "inventory_openCooperativeWeighmentsDialog", "Cooperative / SACCO Milk, Tea & Coffee Daily Weighment Cumulator (AG-CUM)", 1},
    {120, "CYL-FLT", "inventory_openCylinderFleetHydroDialog", "Cylinder / Drum / IBC Tote Serialized Fleet & Hydro-Test Gate (CYL-FLT)", 2},
    {121, "GEN-HRS", "inventory_openEquipmentRuntimeMetersDialog", "Borehole / Solar / Generator Preventive Runtime Hours & Service Meter (GEN-HRS)", 2},
    {122, "WBR-TON", "inventory_openWeighbridgeTonnageDialog", "Quarry, Sand, Ballast & Concrete Weighbridge Tonnage Ticket (WBR-TON)", 4},
    {123, "VET-VAC", "inventory_openVeterinaryVaccinationCardsDialog", "Veterinary Herd / Pet Vaccination, Deworming & Withdrawal Card (VET-VAC)", 1},
    {124, "WHS-STR", "inventory_openThirdPartyStorageBillingDialog", "Cold-Storage / Grain Warehouse Third-Party Pallet Space Billing (WHS-STR)", 1},
    {125, "SAW-KIL", "inventory_openSawmillKilnBatchesDialog", "Timber Sawmill / Log Recovery & Kiln Seasoning Batch Tracker (SAW-KIL)", 1},
    {126, "SCR-BUY", "inventory_openScrapMetalWeighInDialog", "Recycling, Scrap Metal & PET Bailer Weigh-In Payout Desk (SCR-BUY)", 4},
    {127, "FAC-GRD", "inventory_openFactoryProduceGradingDialog", "Tea / Coffee / Macadamia Factory Green-Leaf Grading & Bonus Pool (FAC-GRD)", 1},
    {128, "LVS-FCR", "inventory_openLivestockFeedlotFcrDialog", "Livestock & Poultry Feedlot Batch FCR, Mortality & Dressed Harvest (LVS-FCR)", 1},
    {129, "RMX-CUB", "inventory_openReadyMixConcreteDialog", "Concrete Ready-Mix Slump QC (50–150mm), Cube Strength & Mixer Ticket (RMX-CUB)", 4},
    {130, "BND-WHS", "inventory_openBondedCustomsWarehouseDialog", "Commercial Dry-Port & Bonded Customs Warehouse C-Number Release (BND-WHS)", 3},
    {131, "CRN-HIR", "inventory_openHeavyPlantHireDialog", "Heavy Earthmoving, Excavator & Crane Wet/Dry Hire & Fuel Recovery (CRN-HIR)", 3},
    {132, "FSH-LND", "inventory_openFisheryCatchLandingDialog", "Commercial Fishery Boat Catch Landing & Cold-Fillet Recovery (FSH-LND)", 1},
    {133, "FLR-EXP", "inventory_openFloricultureExportPackhouseDialog", "Greenhouse & Floriculture Cut-Flower Export Packhouse Stem Grading (FLR-EXP)", 1},
    {134, "RST-COF", "inventory_openCoffeeRoasteryBatchesDialog", "Coffee Roastery Green-Bean Weight Loss, Cupping QC & Retail Packs (RST-COF)", 1},
    {135, "HNY-EXT", "inventory_openApiaryHoneyBatchesDialog", "Apiary Honey Raw Comb Extraction, Moisture Brix QC (<= 20%) & Jar Bottling (HNY-EXT)", 1},
    {136, "DYR-CLG", "inventory_openDairyChillingPlantDialog", "Dairy Chilling Plant Raw Milk Lactometer/Alcohol QC & Bulk Intake (DYR-CLG)", 1},
    {137, "TNR-HID", "inventory_openTanneryHideCuringDialog", "Tannery & Abattoir Hide Salt-Curing Grading (I-IV) & Wet-Blue Leather Intake (TNR-HID)", 1},
    {138, "BTL-WTR", "inventory_openBottledWaterPlantDialog", "Bottled Water & Soda Micro-Plant Ozone/TDS Lab QC (<= 250 ppm) & Case Intake (BTL-WTR)", 0},
    {139, "PHR-GMP", "inventory_openCompoundingGmpBatchesDialog", "Compounding Pharmacy & Cosmetics GMP Formulation Stability Gate & Bottling (PHR-GMP)", 0},
    {140, "CHM-PNT", "inventory_openChemicalPaintBatchesDialog", "Chemical & Paint Blending Flashpoint SDS Safety Gate & Drum Stock Intake (CHM-PNT)", 4},
    {141, "BRW-KGG", "inventory_openCraftBreweryBatchesDialog", "Craft Brewery & Winery Gravity ABV%, KRA EGMS Excise Gate & Keg Racking (BRW-KGG)", 7},
    {142, "GLS-ALU", "inventory_openGlassAluminumFabDialog", "Glass, Aluminum & UPVC Window Fabrication Sq-Meter Offcut & Glazing Desk (GLS-ALU)", 2},
    {143, "RAD-IMG", "inventory_openDiagnosticRadiologyDialog", "Diagnostic Radiology (MRI / CT / X-Ray) Contrast Billing & Radiologist Sign-Off Gate (RAD-IMG)", 0},
    {144, "CNC-FAB", "inventory_openCncFabBureauDialog", "3D Printing, CNC Machining & Laser-Cutting Fab Bureau CAD Tolerance QC (CNC-FAB)", 4},
    {145, "CLD-PLT", "inventory_openColdStoragePalletDialog", "Commercial Cold-Storage & Blast-Freezer Pallet-Day Billing & Core-Temp Gate (CLD-PLT)", 4},
    {146, "NRS-GRW", "inventory_openSeedlingNurseryDialog", "Commercial Greenhouse Seedling Nursery Tray Propagation & KEPHIS Phyto Gate (NRS-GRW)", 1},
    {147, "GRN-SLO", "inventory_openGrainSiloConditioningDialog", "Dry-Bulk Grain Silo Moisture Conditioning & Aflatoxin Lab Gate (<=10 ppb) (GRN-SLO)", 0},
    {148, "TXT-DYE", "inventory_openTextileDyeHouseDialog", "Commercial Textile Dye-House & Fabric Mill AATCC Colorfastness QC Gate (TXT-DYE)", 1},
    {149, "PKG-MNF", "inventory_openPackagingPrintRunDialog", "Corrugated Carton, Flexo Label & Food-Grade Packaging Print QC Gate (PKG-MNF)", 0},
    {150, "NDT-WLD", "inventory_openIndustrialWeldingNdtDialog", "Industrial Pipeline Welding & ASME Level-II Radiographic NDT QC Gate (NDT-WLD)", 4},
    {151, "AQP-FNG", "inventory_openAquacultureHatcheryDialog", "Aquaculture Tilapia/Catfish Hatchery Fingerling Grading & O2 QC Gate (AQP-FNG)", 1},
    {152, "IRR-DRP", "inventory_openDripIrrigationSystemDialog", "Precision Drip Irrigation, Fertigation & Pressure-Uniformity Gate (IRR-DRP)", 1},
    {153, "BTL-WTR", "inventory_openBottledWaterLineDialog", "Commercial Bottled Water Filling Line & KEBS 0-CFU Microbial Lab Gate (BTL-WTR)", 0},
    {154, "WTR-DRL", "inventory_openBoreholeDrillingDialog", "Commercial Borehole Drilling, 24hr Pump-Test Yield & WRA Permit Gate (WTR-DRL)", 2},
    {155, "GLV-CTN", "inventory_openHotDipGalvanizingDialog", "Hot-Dip Galvanizing & Powder-Coating ISO-1461 Micron QC Gate (>=85um) (GLV-CTN)", 4},
    {156, "OIL-MIL", "inventory_openEdibleOilMillDialog", "Cold-Press Edible Oil Mill & Peroxide-Value QC Gate (<=10 meq/kg) (OIL-MIL)", 1},
    {157, "SED-HYB", "inventory_openHybridSeedPlantDialog", "Precision Hybrid Seed Processing & KEPHIS Germination Gate (>=85%) (SED-HYB)", 1},
    {158, "FRT-FLR", "inventory_openFortifiedFlourMillDialog", "Fortified Flour & Biscuit Mill KEBS Vitamin-A Assay Gate (FRT-FLR)", 1},
    {159, "PHR-GMP", "inventory_openPharmaGmpBatchDialog", "GMP Pharmaceutical Contract Manufacturing & PPB QP Release Gate (PHR-GMP)", 0},
    {160, "TEA-FCT", "inventory_openTeaFactoryAuctionDialog", "Commercial Tea Factory Mombasa Auction Grading & Moisture Gate (<=3.5%) (TEA-FCT)", 1},
    {161, "ROS-PHY", "inventory_openFlowerColdChainExportDialog", "Cut-Flower Export Cold-Chain (<=4.0C) & KEPHIS Phyto Gate (ROS-PHY)", 1},
    {162, "SUG-MIL", "inventory_openSugarMillCrushingDialog", "Sugar Mill Cane Crushing & Pol-Sucrose (>=11.5%) Lab Gate (SUG-MIL)", 0},
    {163, "GLS-BOT", "inventory_openGlassBottleFurnaceDialog", "Glass Bottle Furnace Annealing & Burst Pressure QC Gate (>=18.0 bar) (GLS-BOT)", 4},
    {164, "CTN-GIN", "inventory_openCottonGinneryExportDialog", "Cotton Ginnery HVI Staple-Length (>=28.0mm) & Bale Export Gate (CTN-GIN)", 1},
    {165, "CAS-NUT", "inventory_openNutKernelRoastExportDialog", "Cashew & Macadamia Kernel Peroxide (<=5.0 meq/kg) Export Gate (CAS-NUT)", 1},
    {166, "GS", "documents_openGenerateStatementDialog", "Generate & Archive Financial Statement (Trial Balance / Balance Sheet / P&L)", 5},
    {167, "RI", "documents_openRecurringInvoicesDialog", "Recurring Retainer Invoices & Subscriptions", 5},
    {168, "RFQ", "documents_openSupplierRfqMatrixDialog", "Supplier RFQ & Multi-Vendor Bid Comparison Matrix (RFQ)", 4},
    {169, "PRJ", "documents_openProjectContractsDialog", "Multi-Milestone Project Progress Billing & Retention Ledger (PRJ)", 4},
    {170, "MTR", "documents_openUtilitySubMetersDialog", "Metered Utility, Sub-Tenant Readings & Service-Charge Billing (MTR)", 1},
    {171, "TND-BND", "documents_openTenderBondGuaranteesDialog", "Tender / Bid Bonds, Performance Guarantees & Bank BG Expiry Register (TND-BND)", 4},
    {172, "PRP-RNT", "documents_openPropertyRentRollDialog", "Commercial Property Rent Roll, CAM Service Charge & Escalation (PRP-RNT)", 4},
    {173, "FSC-QRY", "documents_openStatutoryFiscalQueueDialog", "Statutory E-Invoicing / Fiscal QR Signature & Offline Queue Retry (FSC-QRY)", 5},
    {174, "CNF-JOB", "documents_openClearingDemurrageJobsDialog", "Clearing & Forwarding Container Demurrage & Port Disbursement File (CNF-JOB)", 0},
    {175, "SEC-PST", "documents_openSecurityGuardPostsDialog", "Security Guarding, Manned Post Deployment & Monthly Billing (SEC-PST)", 7},
    {176, "DRL-BHL", "documents_openBoreholeDrillingJobsDialog", "Borehole Drilling, Hydrogeological Survey & Casing Depth Billing (DRL-BHL)", 2},
    {177, "FRN-ROY", "documents_openFranchiseRoyaltyDeskDialog", "Multi-Branch Franchise Royalty % & Brand Marketing Levy Desk (FRN-ROY)", 5},
    {178, "FUM-CRT", "documents_openFumigationComplianceDialog", "Commercial Cleaning, Fumigation & Pest-Control Certificate Schedule (FUM-CRT)", 7},
    {179, "CIT-BAG", "documents_openCashInTransitManifestsDialog", "Cash-in-Transit (CIT) Sealed Vault Bag Manifest & Dual-Custody Gate (CIT-BAG)", 3},
    {180, "ISP-FBR", "documents_openIspFiberSubscribersDialog", "Telecom & ISP Fiber-to-the-Home (FTTH) Router CPE & Bandwidth Billing (ISP-FBR)", 5},
    {181, "ADV-SPT", "documents_openAdvertisingSpotCampaignsDialog", "Radio, TV & Digital Billboard Spot Schedule & Make-Good Airing Log (ADV-SPT)", 5},
    {182, "AMC-SLA", "documents_openEquipmentAmcSlaDialog", "Borehole Pump, Solar Inverter & Elevator Annual Maintenance Contract (AMC-SLA)", 2},
    {183, "AUC-LOT", "documents_openAuctionHammerDeskDialog", "Auction House, Livestock Mart & Salvage Hammer Commission Desk (AUC-LOT)", 1},
    {184, "EPC-SOL", "documents_openSolarEpcCocProjectsDialog", "Solar EPC & Electrical Contractor CoC Sign-Off & Milestone Billing (EPC-SOL)", 2},
    {185, "WST-SKP", "documents_openWasteSkipDisposalDialog", "Commercial Waste Collection, Skip-Bin Swap & Weighbridge Landfill Tipping (WST-SKP)", 4},
    {186, "LND-PLT", "documents_openLandPlotSalesDialog", "Real Estate Land Subdivision Plot Installments, Survey Title-Deed Gate & Stamp Duty (LND-PLT)", 4},
    {187, "BLD-IPC", "documents_openBuildingContractorIpcDialog", "Civil & Building Contractor QS Interim Payment Certificate (IPC) & Retention Desk (BLD-IPC)", 4},
    {188, "QRY-BAL", "documents_openQuarryAggregateDispatchDialog", "Quarry & Mining Ballast Crusher Weighbridge Tonnage Royalty Dispatch (QRY-BAL)", 4},
    {189, "CLD-DTA", "documents_openColocationDataCenterDialog", "Colocation Data Center Rack U-Space, Metered PUE Power & SLA Credit Billing (CLD-DTA)", 2},
    {190, "LND-MNT", "documents_openSiteMaintenanceDosingDialog", "Commercial Landscaping, Pest-Control & Pool Maintenance Chemical Dosing Desk (LND-MNT)", 7},
    {191, "EWS-ITD", "documents_openEwasteItadManifestsDialog", "E-Waste Recycling & ITAD Certified Data-Wipe Serial Destruction Manifest (EWS-ITD)", 4},
    {192, "EVB-SWP", "documents_openEvBatterySwapStationDialog", "E-Mobility Battery-Swap Station Fleet Subscription & SOH% Safety Gate (EVB-SWP)", 2},
    {193, "GIS-SRV", "documents_openLandSurveyDeedJobsDialog", "Land Surveying, GIS Mapping & Cadastral Deed-Plan Beacon Certifier Desk (GIS-SRV)", 4},
    {194, "MTR-CAL", "documents_openMetrologyCalibrationDialog", "Metrology, Lab Scale & Industrial Instrument ISO-17025 Calibration Desk (MTR-CAL)", 0},
    {195, "FIR-EXT", "documents_openFireSafetyServiceDialog", "Fire Suppression, Hydrant & Extinguisher Hydrostatic Test & Fire Cert Desk (FIR-EXT)", 2},
    {196, "BIO-WST", "documents_openBiomedicalWasteDialog", "Biohazard / Medical Waste Autoclave Spore-Test & NEMA Destruction Desk (BIO-WST)", 0},
    {197, "ENV-LAB", "documents_openEnvironmentalWaterLabDialog", "Environmental Water Quality & Effluent Lab Analysis & NEMA Limit Gate (ENV-LAB)", 0},
    {198, "GEO-SPT", "documents_openGeotechSoilCoreDialog", "Geotechnical Soil Core Drilling, SPT Bearing Report & EBK Civil Engineer Gate (GEO-SPT)", 1},
    {199, "ARC-DSN", "documents_openArchitecturalDesignDialog", "Architectural, Structural & QS Design Milestone & BORAQS/NCA Gate (ARC-DSN)", 4},
    {200, "ASY-LAB", "documents_openMineralAssayLabDialog", "Precious Minerals Fire-Assay Lab & Chain-of-Custody Seal Gate (ASY-LAB)", 0},
    {201, "BIO-GAS", "documents_openBiogasDigesterPlantDialog", "Industrial Biogas Digester, Methane CHP & NEMA Gas-Leak Safety Gate (BIO-GAS)", 2},
    {202, "CRB-MRV", "documents_openCarbonCreditMrvDialog", "Carbon Credit MRV Audit & Verra/Gold-Standard Vintage Registry Gate (CRB-MRV)", 2},
    {203, "TRM-INS", "documents_openThermalBoilerLaggingDialog", "Industrial Steam Boiler Lagging, Refractory & DOSH Vessel Gate (TRM-INS)", 1},
    {204, "APY-HNY", "documents_openApiaryHoneyBatchDialog", "Commercial Apiary Raw Honey Extraction & KEBS Moisture Gate (<=20%) (APY-HNY)", 1},
    {205, "STP-DES", "documents_openWastewaterRoPlantDialog", "Industrial Wastewater STP, RO Desalination & NEMA TDS Gate (<=500 ppm) (STP-DES)", 2},
    {206, "RDW-ASP", "documents_openAsphaltRoadPavingDialog", "Commercial Asphalt Paving, Road Marking & MDD Compaction Gate (>=98%) (RDW-ASP)", 4},
    {207, "MNR-BLS", "documents_openQuarryMiningBlastDialog", "Quarry & Mining Blasting Custody & Seismograph PPV Gate (<=12 mm/s) (MNR-BLS)", 4},
    {208, "SPR-FIR", "documents_openFireSprinklerSystemDialog", "Commercial Fire-Sprinkler, Hydrant & Hydrostatic Test Gate (>=14 Bar) (SPR-FIR)", 2},
    {209, "MRN-DRG", "documents_openMarineDredgingPilingDialog", "Commercial Port Marine Dredging & Bathymetric Depth Gate (>=14.0m) (MRN-DRG)", 3},
    {210, "SUB-CBL", "documents_openSubseaCableLandingDialog", "Subsea Fiber CLS Wavelength Lease & OTDR Loss Gate (<=0.22 dB/km) (SUB-CBL)", 5},
    {211, "RLY-TRK", "documents_openRailwayLocomotiveDialog", "Railway Freight Locomotive Overhaul & KRC Ultrasonic NDT Gate (RLY-TRK)", 3},
    {212, "SMR-GRD", "documents_openSmartGridBessDialog", "Utility BESS & Smart-Grid SCADA IEEE-1547 Anti-Islanding Gate (SMR-GRD)", 2},
    {213, "TNL-BRG", "documents_openBridgePostTensionDialog", "Bridge Post-Tensioned Box-Girder & KeNHA Load-Deflection Gate (TNL-BRG)", 4},
};

// Ties the start of a module key to the page the module belongs to. A module row has no page
// field, so this prefix is the single source for its page text, its permission and the length cut
// off by industryBuilderName.
struct PageRow {
    // Its length matters as well as its text, since industryBuilderName removes exactly this many
    // characters. The underscore keeps the match exact: "pos_" does not claim a key such as
    // "postal_x", which a bare "pos" would. It must not be empty, because an empty prefix matches
    // every key.
    const char *prefix; // of the key, with its '_'
    // The readable page name. It ends up in the module's page field and also in its search text,
    // so changing it changes what a search can find.
    const char *text;
    // Handed out by industryPageKey. In the present rows it differs from the text only in upper
    // and lower case, and both fields have the same type, so swapping them compiles without a word
    // and gives callers the wrong spelling.
    const char *permission;
};

// Searched from the top, and the first matching prefix wins. No prefix here is the start of
// another, so the order does not matter now. If one were added that begins with an existing
// prefix, the longer one would have to come first or it would never be reached. A module whose key
// starts with a new prefix needs a row here, otherwise it has neither page text nor permission.
constexpr std::array<PageRow, 3> kPages{{
    {"pos_", "POS", "pos"},
    {"inventory_", "Inventory", "inventory"},
    {"documents_", "Documents", "documents"},
}};

// Finds the page row for a module key, or null when no prefix fits, which includes an empty key.
// The result points into the constant table, so it stays valid for the whole run and is not the
// caller's to delete. Callers have to test it for null; the three functions that use it each
// choose their own fallback. The comparison is case-sensitive, so "POS_openJobCardsDialog" finds
// nothing.
const PageRow *pageOf(const QString &key)
{
    // The loop variable has to be a reference, because its address is returned. With a copy, the
    // pointer would refer to a local object that is gone once the function ends.
    for (const PageRow &page : kPages)
        if (key.startsWith(QLatin1String(page.prefix))) return &page;
    // Reached when all three prefixes have been tried. Null means "belongs to no known page" and
    // is an ordinary answer, not a failure to report.
    return nullptr;
}

} // namespace

// Gives a read-only view of every row in table order without copying anything. The rows hold only
// raw literals and numbers; pass one to industryModuleOf to get decoded texts and the derived
// fields. Identify a module by its key and not by its code, as codes repeat: "ST" stands on rows
// 98 and 99, "BTL-WTR" on 138 and 153, and "PHR-GMP" on 139 and 159.
std::span<const IndustryModuleRow> industryModuleTable()
{
    // The span takes its length from the array, so an added row is included without a count to
    // update. The array has static storage, which is why a view of it may outlive this call.
    return kModules;
}

// The sector names in table order, so that a row's sector number can be used directly as an index
// into this list. Sorting it, or putting an extra entry such as "All" in front, would break that
// link; a caller that wants another order or more entries should change a copy.
const QStringList &industrySectorList()
{
    // Built on the first call and kept until the program ends, which is what makes returning a
    // reference valid. The lambda is called on the spot so that the finished list can be const,
    // and the language guarantees that a local static is initialised once even when several
    // threads arrive together. Later calls only hand back the same list, which matters because
    // industryModuleOf asks for it for each row it converts.
    static const QStringList sectors = [] {
        QStringList names;
        // Appends in table order without skipping or merging entries, so place n in the list is
        // always place n in kSectors.
        for (const SectorRow &sector : kSectors)
            names.append(QString::fromUtf8(sector.name));
        return names;
    }();
    return sectors;
}

// Looks up the accent colour by sector name, not by number, so it also serves callers that hold
// only the text. The name must match in full, including case and punctuation: "Inventory &
// Warehouse" gives "#0F766E", while "inventory" gives the fallback.
QString industrySectorAccent(const QString &sector)
{
    // A plain scan is enough for eight rows. The first match ends it, so if a name were entered
    // twice, the colour of the later row would never be used.
    for (const SectorRow &row : kSectors)
        if (sector == QLatin1String(row.name)) return QString::fromLatin1(row.accent);
    // The fallback for an empty or unknown sector, so callers always get a usable colour and need
    // no check of their own. It is the same value as the accent of "Telecom, Cyber & Pro
    // Services", so the colour alone does not tell whether the sector was found. If that row's
    // accent changes, this one does not follow.
    return QStringLiteral("#4F46E5");
}

// The page name to show for a module key, taken from the key's prefix alone; whether such a module
// exists in the table is not checked. For example, "inventory_openStockTakeDialog" fails on
// "pos_", matches "inventory_" and gives "Inventory".
QString industryPageText(const QString &key)
{
    const PageRow *page = pageOf(key);
    // An empty string stands for "no page", so callers can test isEmpty() instead of handling a
    // null pointer.
    return page ? QString::fromLatin1(page->text) : QString();
}

// Works like industryPageText but returns the permission column:
// "documents_openRecurringInvoicesDialog" gives "documents", not "Documents". Use this one for
// access checks and the other for display, as the two results are not interchangeable in a
// case-sensitive comparison.
QString industryPageKey(const QString &key)
{
    const PageRow *page = pageOf(key);
    // An unknown prefix gives an empty key and not some default page. A caller that checks access
    // has to decide what an empty key means before it uses it.
    return page ? QString::fromLatin1(page->permission) : QString();
}

// The key without its page prefix: "pos_openJobCardsDialog" loses four characters and becomes
// "openJobCardsDialog", and an "inventory_" or "documents_" key loses ten. The result no longer
// says which page it came from, so it cannot replace the full key as an identifier.
QString industryBuilderName(const QString &key)
{
    const PageRow *page = pageOf(key);
    // Unlike the two page lookups, a key without a known prefix comes back whole instead of empty,
    // so its name is not lost. The prefix is measured here rather than stored as a number, so
    // changing it in kPages needs no second edit. A key that is only the prefix gives an empty
    // string.
    return page ? key.mid(qsizetype(qstrlen(page->prefix))) : key;
}

// Builds the full module from one table row. The order of the steps matters: the page is derived
// from the key, the accent from the sector, and the search text from nearly all of them, so each
// has to be set before it is read. The row's leading number is not carried over. Nothing is
// cached, so each call makes new strings; convert once and keep the result instead of calling this
// in a tight loop.
IndustryModule industryModuleOf(const IndustryModuleRow &row)
{
    IndustryModule module;
    // Set first because the page and the search text below are both worked out from it. With an
    // empty key the page would silently come out empty too.
    module.key = QString::fromUtf8(row.key);
    // Only a short label, not unique across the table, so lookups have to go by key.
    module.code = QString::fromUtf8(row.code);
    // The decoding has to be UTF-8, as some titles contain characters outside ASCII, such as the
    // arrow in row 100 or the long dash in row 1. Read as Latin-1, each of these would turn into
    // three wrong characters.
    module.title = QString::fromUtf8(row.title);
    // value() instead of at() makes a bad index harmless: any number outside 0 to 7 gives an empty
    // sector, where at() would assert or read past the list. Such a module then has no sector name
    // and takes the fallback accent, so a blank sector on a module points to a wrong last number
    // in its row.
    module.sector = industrySectorList().value(row.sector);
    // Derived and not stored in the row, so a row cannot contradict its own key. To move a module
    // to another page, change the prefix of its key.
    module.page = industryPageText(module.key);
    // Goes through the sector name just set, not the row's number, so an index that found no
    // sector ends in the same fallback as any unknown name.
    module.accentColor = industrySectorAccent(module.sector);
    // One string with everything a search should reach, joined by spaces so that words from
    // neighbouring fields do not run together. Row 2 becomes "JC Service & Workshop Repair Job
    // Cards Hospitality, Events & Retail POS openJobCardsDialog". Case is kept as written, so
    // matching has to ignore case itself. It is a snapshot: changing a field afterwards does not
    // update it. Page and sector words mix here, so "Inventory" also occurs in a Documents module
    // of the inventory sector, such as row 175.
    module.searchText = QStringList{module.code, module.title, module.sector, module.page,
                                    industryBuilderName(module.key)}
                            .join(QLatin1Char(' '));
    return module;
}

} // namespace solvanta
