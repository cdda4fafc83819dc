// The QBO / OFX statement reader, SGML or XML: any bytes, decoded as an
// import file is, read as a statement into a bundle.
#include "FuzzChecks.h"
#include "services/interchange/AccountingImportReaders.h"

using namespace solvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString problem;
    const QString text = decodeImportText(fuzz::bytesOf(data, size), &problem);
    if (!problem.isEmpty()) return 0;
    AccountingImportBundle bundle;
    readOfxStatement(text, QStringLiteral("KES"), QStringLiteral("1010"), bundle, QStringLiteral("bank.qbo"));
    fuzz::checkBundle(bundle);
    return 0;
}
