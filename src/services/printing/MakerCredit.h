// Texts of the maker that printed documents carry: the one-line credit at the
// foot of receipts and documents, and the address the verification QR points
// to. Values of the build, kept in one place.
#pragma once

#include "uikit/MakerContacts.h"

#include <QString>

namespace solvanta {

inline QString makerCreditLine()
{
    return QStringLiteral("Powered by Solvanta Desk - %1 - %2")
        .arg(QLatin1String(maker::kWebDomain), QLatin1String(maker::kSupportPhone));
}

// A footer that already credits the maker (the setup wizard starts from one
// that does) gets no second "Powered by" line: it is printed once.
inline bool makerCreditWanted(const QString &footerText, bool poweredBy)
{
    return poweredBy && !footerText.contains(QLatin1String("powered by"), Qt::CaseInsensitive);
}

// Followed by "/solvanta" and the document's query.
inline constexpr char kMakerVerificationAddress[] = "https://verify.orvaneworks.co.ke";

} // namespace solvanta
