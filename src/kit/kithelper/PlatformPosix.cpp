#include "kit/kithelper/Platform.h"

#include <malloc.h>

#include <cerrno>
#include <cstring>

namespace kit::kithelper::platform {

void writeRaw(std::FILE* stream, std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

std::FILE* openFile(const std::string& utf8Name, const char* mode, std::string& error) {
    // POSIX has no share modes; names are bytes, so UTF-8 passes through.
    if (utf8Name.find('\0') != std::string::npos) {
        error = "invalid file name";
        return nullptr;
    }
    std::FILE* f = std::fopen(utf8Name.c_str(), mode);
    if (!f) error = std::strerror(errno);
    return f;
}

uint64_t heapBytes() {
    struct mallinfo2 mi = mallinfo2();
    return static_cast<uint64_t>(mi.arena) + static_cast<uint64_t>(mi.hblkhd);
}

}  // namespace kit::kithelper::platform
