/*
 * Keeps an optional folder override, guarded by a mutex, in front of the platform lookup, and
 * holds readUpTo, the bounded read loop that each platform's readPlainFile hands its reads to.
 */
#include "ql/config/AppData.h"

#include <mutex>

namespace ql::config {

namespace {
std::mutex overrideLock;
std::string& overrideFolder() {
    static std::string folder;
    return folder;
}
}  // namespace

void setAppDataOverride(const std::string& folder) {
    std::lock_guard<std::mutex> g(overrideLock);
    overrideFolder() = folder;
}

// Only the override check is locked: the text is copied out under the lock, and the platform
// lookup, which may create the folder, runs outside it.
std::string getAppDataFolder() {
    {
        std::lock_guard<std::mutex> g(overrideLock);
        if (!overrideFolder().empty()) return overrideFolder();
    }
    return systemAppDataFolder();
}

FileBytes readUpTo(size_t maxBytes,
                   const std::function<std::ptrdiff_t(char* to, size_t room, std::string& why)>& readSome) {
    std::string bytes(maxBytes + 1, '\0');
    size_t got = 0;
    std::string why;
    while (got < bytes.size()) {
        const std::ptrdiff_t n = readSome(bytes.data() + got, bytes.size() - got, why);
        if (n < 0) return {FileBytes::Kind::Refused, {}, why};
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    // The buffer has one byte past the limit. With maxBytes 4, a 5-byte file fills all 5 bytes and
    // is refused here. A 4-byte file gets 0 on its next read, which ends the loop, and is cut to
    // 4.
    if (got > maxBytes) return {FileBytes::Kind::Refused, {}, "is larger than " + std::to_string(maxBytes) + " bytes"};
    bytes.resize(got);
    return {FileBytes::Kind::Read, std::move(bytes), {}};
}

}  // namespace ql::config
