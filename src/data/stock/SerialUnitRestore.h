// A serial- or IMEI-numbered unit put back as a backup holds it: every field
// kept, so a sold unit stays sold with its sale, customer and warranty, and a
// return or a warranty claim still finds it after a restore.
#pragma once

#include "records/CatalogueRecords.h"

#include <QString>

namespace solvanta {

class VaultDatabase;

// Inserts or updates the unit by its id (a unit of an older file without an
// id gets one) for its business (the signed-in one when blank); stock is not
// touched. A unit whose number the business already tracks under another
// record is left as it is (true, nothing written). Like registering units it
// needs Full Access on the stock right, and it joins the caller's write scope
// when one is open.
bool restoreSerialUnit(VaultDatabase &vault, const ProductSerial &unit, QString *error = nullptr);

} // namespace solvanta
