// The application's hidden texts. Each is stored scrambled in the program and
// unscrambled afresh on every call (the plain forms are the .txt/.html files
// beside this header; the build scrambles them into HiddenTexts.cpp).
#pragma once

#include <string>

namespace ql::texts {

std::string trackingSuffix();  // follows the title in the tracking text
std::string siteAddress();  // the catalog site, ends with '/'
std::string affiliateId();  // the catalog's identifier at the reseller
std::string startPage();  // HTML; "info-url" marks the tracking text
std::string pageTemplate();  // HTML with the program page's placeholder words
std::string browserBaseAddress();  // base of relative addresses in built pages
std::string aboutVersion();
std::string aboutDate();
std::string aboutSupport();
std::string lumistoAddress();  // the product pages the Products menu opens
std::string tessivoAddress();

}  // namespace ql::texts
