#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kitx/ui/preference/FileReplace.h"

namespace kitx::ui::preference::detail {

namespace {
// The file's data on disk before anything refers to it by the target's name.
void flushToDisk(const std::filesystem::path& file, std::error_code& ec) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ec = std::error_code(errno, std::generic_category());
        return;
    }
    if (::fsync(fd) != 0) ec = std::error_code(errno, std::generic_category());
    ::close(fd);
}
}  // namespace

// POSIX file systems cannot set a creation time; rename is atomic.
void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target, std::error_code& ec) {
    ec.clear();
    flushToDisk(replacement, ec);
    if (ec) return;
    std::filesystem::rename(replacement, target, ec);
}

}  // namespace kitx::ui::preference::detail
