#include "ql/convert/Convert.h"

#include <climits>

extern "C" {
#include <mkdio.h>
}

namespace ql::convert {

static_assert(Convert::kNoHeader == MKD_NOHEADER, "the header-block flag moved");

namespace {
// The document of the conversion in progress.
MMIOT* current = nullptr;

// Releases the document when the conversion ends, whichever way it ends.
struct DocumentGuard {
    bool release;
    ~DocumentGuard() {
        if (release && current) {
            mkd_cleanup(current);
            current = nullptr;
        }
    }
};
}  // namespace

void Convert::fail(const std::string& message, std::source_location where) {
    throw MarkdownException("ql.convert.Convert.Convert " + message, nullptr, where);
}

std::string Convert::markdownToHtml(const std::string& text, unsigned flags, bool release) {
    if (text.size() > static_cast<size_t>(INT_MAX)) fail("convert mkd_string falied");
    const std::string copy = text;  // NUL-terminated
    current = mkd_string(copy.c_str(), static_cast<int>(copy.size()), flags);
    if (!current) fail("convert mkd_string falied");
    DocumentGuard guard{release};
    if (!mkd_compile(current, flags)) fail("mkd_compile failed");
    char* buffer = nullptr;
    int size = mkd_document(current, &buffer);
    if (size == -1) fail("mkd_document failed");
    if (size <= 0 || !buffer) return {};
    return std::string(buffer, static_cast<size_t>(size));  // the buffer is the library's
}

}  // namespace ql::convert
