// The staff records live in the records layer; this name is kept for the
// code that includes it from here.
#pragma once

#include "records/StaffRecords.h"
