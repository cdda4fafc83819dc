// The inline images printed and previewed documents carry, and the switch of
// the maker's credit line.
#pragma once

#include "vault/SessionProfiles.h"

#include <QString>

namespace solvanta {

class VaultDatabase;

// The business logo as "data:image/png;base64,…". A stored logo is taken only
// when it is a PNG, JPEG, GIF or WebP image (an inline address of one of those
// types, or bare Base64) that really decodes, and it is always re-encoded, so
// nothing but a picture reaches a page. Without a usable logo: the program's
// icon, else a badge with the business's initials.
QString businessLogoDataUri(const TenantProfile &profile);

// A QR code of the text as an inline PNG; empty for blank text or text the
// encoder cannot hold.
QString qrImageDataUri(const QString &text);

// An inline image address re-encoded as PNG, or empty when it is not a
// "data:image/png|jpeg|gif|webp;base64," address of a decodable image.
QString sanitizedImageDataUri(const QString &dataUri);

// False only when the setting "hide_orvaneworks_footer" is exactly "true".
bool showPoweredByFooter(VaultDatabase *vault);

} // namespace solvanta
