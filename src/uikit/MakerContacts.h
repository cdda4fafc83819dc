#pragma once

// The maker's contact values shown by the help manual and the About overlay.
// They are values of the build, kept in one place.

namespace solvanta::maker {

inline constexpr const char *kName = "Orvane Works";
inline constexpr const char *kCity = "Nairobi";
inline constexpr const char *kCountry = "Kenya";
inline constexpr const char *kLineOfBusiness = "Business software for African retail & enterprise";
inline constexpr const char *kWebDomain = "orvaneworks.co.ke";
inline constexpr const char *kWebsite = "https://orvaneworks.co.ke";
inline constexpr const char *kProductPage = "https://orvaneworks.co.ke/solvanta-desk";
inline constexpr const char *kSupportPhone = "+254 711 000 790";
// The support number in the international digits form click-to-chat links use.
inline constexpr const char *kSupportWhatsAppDigits = "254711000790";
inline constexpr const char *kSupportEmail = "support@orvaneworks.co.ke";
inline constexpr const char *kLegalEmail = "legal@orvaneworks.co.ke";
inline constexpr const char *kProductVersion = "1.7.9";

} // namespace solvanta::maker
