// What another domain may ask of the Z-report register: when the open register
// period began, and the opening float of the drawer. ZReports implements it.
#pragma once

#include <QDate>
#include <QString>

namespace solvanta {

class ZPeriodPort {
public:
    virtual ~ZPeriodPort() = default;
    virtual QString currentZPeriodStart(const QString &tenantId) = 0;
    virtual QString currentZPeriodStart(const QString &tenantId, const QDate &localToday) = 0;
    virtual double openingFloat() = 0;
    virtual bool setOpeningFloat(double amount) = 0;
};

} // namespace solvanta
