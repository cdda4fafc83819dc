// A day of the desks that bill the shop's clients, made through the
// program's own operations (prices of the services free of VAT; the brake
// pads and oil filters carry 16 %; a brake pad costs 900, an oil filter 500):
//   J1 a job card for Grace Wambui: labour 3,000 and a brake pad 1,500 + 240, collected on credit
//      (4,740 owed); 2,000 of it paid later by M-Pesa, so the invoice is part-paid
//   L1 laundry for Wanjiru Kamau: 1,200, a 500 deposit in cash at drop-off held until pickup, the 700
//      left by M-Pesa
//   G1 a gym pass for Brian Otieno: 3,000 and a 1,000 locker key deposit, in cash
//   P1 a car park exit, KDA 123X: 2 hours at 100 in cash
//   M1 a prepaid meter token for Shop 4: 1,500 by M-Pesa
//   H1 a hotel stay for Amina Hassan: a 3,000 deposit in cash at check-in; 6,500 at checkout, the
//      deposit drawn down and 3,500 by card
//   T1 a phone traded in by Otieno Ouma at 12,000 against a 25,000 Phone A55 off the shelf (two at a
//      cost of 18,000 each), the rest by M-Pesa; the phone sold to cost of goods as it leaves
//   R1 a generator hired by Harusi Events: 1,000 and a 5,000 deposit in cash; back on time, the
//      deposit handed back in cash
//   C1 a monthly retainer for Acacia Apartments: 10,000, invoiced by its recurring schedule
//   B1 a project for County Works: a 50,000 valuation less 10 % retention, invoiced 45,000
//   CH County Works' cheques against that invoice: 20,000 cleared (paid to the bank); 5,000 cleared,
//      then bounced, which takes its payment back off the invoice and bills the bank's fee of 250
//   Q1 10 oil filters asked of two suppliers, awarded to Filters Ltd at 500 and received: a bill of
//      5,000 + 800, unpaid
//   Q2 5 brake pads from Brakes Ltd into quarantine at 900: 4 released, 1 rejected (a debit note of
//      900), so 3,600 owed
//   F1 the job card's invoice queued for the fiscal service (no money)
//   A1 an appointment for Faith Njeri, 1,000: a 300 deposit in cash at booking, held until the till
//      checks it out for the 700 left in cash
//   O1 outwork for Peter Kamau: the specialist Optics Lab billed 2,000 (unpaid); 3,500 at the till by M-Pesa
//   S1 2 oil filters at the till in cash (1,600 + 256), one brought back and refunded in cash (800 + 128)
//   D1 a suit for Halima Ali: 18,500, an 8,000 deposit in cash with the order, held until collection,
//      then drawn down and 10,500 by M-Pesa
//   K1 a brake service kit (a brake pad and an oil filter) sold at 2,000 in cash, no VAT: the pad's 900
//      and the filter's 500 to cost of goods as they leave
//   G2 96 kg of maize from an outgrower (105 kg less 5 tare, less 4 % moisture) at 95: 9,120 by M-Pesa,
//      into stock at what was paid
//   N1 10 baskets on consignment at 300 to the consignor, on the shelf at 500 and no cost: 4 sold in
//      cash (2,000 + 320), their consignor paid 1,200 by M-Pesa for those 4
// Opening: the bank holds 10,000; 10 brake pads and 10 oil filters on the shelf.
#pragma once

#include <QDate>
#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace solvanta {
class VaultDatabase;
struct InventoryItem;
}

namespace deskday {

// A product of the vault's business at 16 % VAT saved in its catalogue, as
// the days stock their shelves; false, with the reason, when it could not be.
bool shelfProduct(solvanta::VaultDatabase &vault, solvanta::InventoryItem &product, const QString &name,
                  double price, double cost, double stock, bool tracked, QString *error);

// Runs the day in the vault (its chart made); empty when every step went
// through, else what failed.
QString runTheDeskDay(solvanta::VaultDatabase &vault, const QDate &today);

// The day's trial balance, account by account, worked out by hand; every
// account not named holds 0.
const std::map<QString, double> &deskDayBalances();

// What each client billed by the day owes at its end, by the name the
// customer list holds.
const std::map<QString, double> &deskDayCustomerBalances();

// Every report's figure of the vault's books as at `today`, by its name: the
// profit and loss and the VAT register of the day, the balance sheet and
// trial balance, the receivables and payables aging.
std::vector<std::pair<QString, double>> everyReportFigure(solvanta::VaultDatabase &vault, const QDate &today);

} // namespace deskday
