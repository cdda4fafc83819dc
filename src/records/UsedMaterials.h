// A material a production batch says it used: the product and how much of
// it. A batch that names its materials takes them out of stock at what they
// are carried at, so its goods come in at what they cost rather than from
// nowhere.
#pragma once

#include <QList>
#include <QString>

namespace solvanta {

struct UsedMaterial {
    QString item_id;
    double quantity = 0;
};

using UsedMaterials = QList<UsedMaterial>;

} // namespace solvanta
