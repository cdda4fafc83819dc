// The one vault function the import readers call, for the fuzz targets built
// from the reader sources alone: an imported record's id.
#include "vault/VaultCore.h"

#include <QUuid>

namespace solvanta {

QString VaultCore::newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace solvanta
