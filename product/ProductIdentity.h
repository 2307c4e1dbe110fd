#pragma once
// The product's identity and the locations of its optional installed files.
// Read-only after load; any thread may read them without locks. Inline
// variables: one copy in the program, initialised before any static object
// that is defined after this header's inclusion in the same source file.
// No JUCE here.

#include <string>
#include <vector>

inline const std::string kProductName = "Lumeris";
inline const std::string kProductVersion = "3.15.0";
inline const std::string kProductVersionMajorMinor = "3.15";
inline const std::string kCatalogueNumber = "7416";
inline const std::string kPluginCode = "LM3X";

// Display names from the longest to the shortest, for hosts with little room.
inline const std::vector<std::string> kAlternateDisplayNames = {
    "Dvn Lumeris 3", "Lumeris 3", "Lumrs 3", "Lmrs 3", "L Mr 3", "LM 3", "LM3", "LM", "L"
};

// Web identity. Our own neutral values: the address is a reserved example
// domain, and the slug is the product name.
inline const std::string kMakerWebSiteURL = "https://plugins.example.com";
inline const std::string kProductSlug = "lumeris";
inline const std::vector<std::string> kProductSlugs = { kProductSlug };
inline const std::string kProductPageURL = kMakerWebSiteURL + "/" + kProductSlug;
inline const std::string kManualURL = kProductPageURL + "/manual/" + kProductVersionMajorMinor;

// The maker-wide identifier of the per-user preference store (reverse
// domain, the maker's bundle identifier prefix); product-scoped settings
// append "." and the catalogue number.
inline const std::string kMakerPreferencesId = "com.example.drovane";

// Fallback preset identifier (fixed, canonical lower-case form).
inline const std::string kProductUUID = "8f3525ab-a594-46bc-87be-f2a3bd7e17a9";

// The maker's shared support folder. Files in it are optional.
#if defined(__APPLE__)
inline const std::string kMakerSupportFolder = "/Library/Application Support/Drovane/";
#else
inline const std::string kMakerSupportFolder = "/usr/share/drovane/";
#endif

inline const std::string kTextvFontPath = kMakerSupportFolder + ".assets/.textv.1";
inline const std::string kText2vFontPath = kMakerSupportFolder + ".assets/.text2v.1";
inline const std::string kI18nFilePath =
    kMakerSupportFolder + "v" + kProductVersion + "/" + kCatalogueNumber + "_i18n.gz";
