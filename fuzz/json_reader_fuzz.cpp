// The QuickBooks Online JSON lists: any bytes read as a .json import file.
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AccountingImportBundle bundle;
    parseAccountingImportBytes(fuzz::bytesOf(data, size), QStringLiteral("lists.json"), QStringLiteral("KES"),
                               QStringLiteral("1010"), bundle);
    fuzz::checkBundle(bundle);
    return 0;
}
