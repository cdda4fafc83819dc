// The QuickBooks Desktop IIF reader: any bytes, decoded as an import file
// is, read as IIF text into a bundle.
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString problem;
    const QString text = decodeImportText(fuzz::bytesOf(data, size), &problem);
    if (!problem.isEmpty()) return 0;
    AccountingImportBundle bundle;
    readIifText(text, QStringLiteral("KES"), bundle, QStringLiteral("books.iif"));
    fuzz::checkBundle(bundle);
    return 0;
}
