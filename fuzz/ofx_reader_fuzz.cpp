// The QBO / OFX statement reader, SGML or XML: any bytes, decoded as an
// import file is, read as a statement into a bundle.
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::readDecoded(data, size, [](const QString &text, AccountingImportBundle &bundle) {
        readOfxStatement(text, QStringLiteral("KES"), QStringLiteral("1010"), bundle,
                         QStringLiteral("bank.qbo"));
    });
    return 0;
}
