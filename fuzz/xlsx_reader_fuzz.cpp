// The XLSX reader: any bytes read as a workbook package into a bundle, at
// the import's own boundary (where running out of memory is a refusal).
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    AccountingImportBundle bundle;
    QByteArray bytes = fuzz::bytesOf(data, size);
    // A package always: the bytes that would open one, then the input.
    if (!bytes.startsWith("PK\x03\x04")) bytes.prepend("PK\x03\x04");
    parseAccountingImportBytes(bytes, QStringLiteral("book.xlsx"), QStringLiteral("KES"),
                               QStringLiteral("1010"), bundle);
    fuzz::checkBundle(bundle);
    return 0;
}
