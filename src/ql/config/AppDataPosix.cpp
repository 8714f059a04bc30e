#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "ql/config/AppData.h"

namespace ql::config {

std::string systemAppDataFolder() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    // Made when missing, as the Windows shell does for its folder.
    std::string folder = std::string(home) + "/.local/share";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

char pathSeparator() { return '/'; }

std::optional<int64_t> fileCreationTime(const std::string& path) {
#ifdef STATX_BTIME
    struct statx sx;
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        if (sx.stx_mask & STATX_BTIME) return static_cast<int64_t>(sx.stx_btime.tv_sec);
        return static_cast<int64_t>(sx.stx_mtime.tv_sec);
    }
    return std::nullopt;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return std::nullopt;
    return static_cast<int64_t>(st.st_mtime);
#endif
}

}  // namespace ql::config
