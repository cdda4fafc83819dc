// The four pages the LAN host serves to browsers in the shop: the phone
// capture companion, the queue TV, the self-service kiosk and the workshop
// board. Each is one self-contained document (no outside files) that talks
// back to the host with the key it was opened with.
//
// What goes into a page is escaped for where it lands: the business name as
// HTML text, the logo only as a re-encoded base64 image, the key as a JSON
// string inside the script. Text that comes back from the host is always set
// as plain text.
#pragma once

#include "vault/SessionProfiles.h"

#include <QString>

namespace solvanta {

QString companionPageHtml(const TenantProfile &profile, const QString &key);
QString queuePageHtml(const TenantProfile &profile, const QString &key);
QString kioskPageHtml(const TenantProfile &profile, const QString &key);
QString boardPageHtml(const TenantProfile &profile, const QString &key);

// The key as a JavaScript string literal that cannot end the script early.
QString scriptStringLiteral(const QString &text);

} // namespace solvanta
