// The text a page shows once its markup is removed.
#pragma once

#include <string>

namespace standin {

// Drops tags, comments, scripts and styles, decodes the common entities and
// collapses runs of white space; block-level tags become line breaks.
std::string htmlToText(const std::string& html);

}  // namespace standin
