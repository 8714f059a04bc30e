#include "kit/kithelper/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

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

int64_t fileLength(std::FILE* file) {
    struct stat st {};
    if (!file || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

uint64_t heapBytes() {
    // The process's private memory in use (resident or swapped out), as the
    // kernel counts it: the allocator's own statistics read 0 under the
    // sanitizers, which replace it.
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    uint64_t kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long v = 0;
        if (std::sscanf(line, "RssAnon: %llu kB", &v) == 1 || std::sscanf(line, "VmSwap: %llu kB", &v) == 1) kib += v;
    }
    std::fclose(f);
    return kib * 1024;
}

}  // namespace kit::kithelper::platform
