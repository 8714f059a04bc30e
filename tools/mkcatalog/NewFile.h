// A file put in place whole: written under a name of its own, made new
// (never a file or link that was there), flushed to the disk and renamed
// over the name it is for.
#pragma once

#include <cstddef>
#include <string>

namespace mkcatalog {

// Puts `size` bytes at `path` (UTF-8) so: whatever had the name before
// (a file, a link, a second name of another file) is replaced as a name,
// and nothing it led to is written. An error text, empty on success; when
// it fails, the file written is removed and `path` is as it was.
std::string replaceWhole(const std::string& path, const void* bytes, size_t size);

}  // namespace mkcatalog
