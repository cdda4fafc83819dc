// The QuickBooks Desktop IIF reader: any bytes, decoded as an import file
// is, read as IIF text into a bundle.
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::readDecoded(data, size, [](const QString &text, AccountingImportBundle &bundle) {
        readIifText(text, QStringLiteral("KES"), bundle, QStringLiteral("books.iif"));
    });
    return 0;
}
