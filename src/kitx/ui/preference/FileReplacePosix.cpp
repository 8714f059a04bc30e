#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kitx/ui/preference/FileReplace.h"

namespace kitx::ui::preference::files {

namespace {
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }
}  // namespace

NewFile writeNewFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& ec) {
    ec.clear();
    // O_EXCL fails on any name that exists, a link that leads nowhere included.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return NewFile::Taken;
        ec = lastError();
        return NewFile::Failed;
    }
    for (size_t done = 0; done < bytes.size() && !ec;) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            ec = n == 0 ? std::make_error_code(std::errc::io_error) : lastError();
    }
    if (!ec && ::fsync(fd) != 0) ec = lastError();
    if (::close(fd) != 0 && !ec) ec = lastError();
    if (!ec) return NewFile::Written;
    ::unlink(file.c_str());  // made by this call: nobody else's
    return NewFile::Failed;
}

// POSIX file systems cannot set a creation time; rename is atomic.
void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target, std::error_code& ec) {
    ec.clear();
    std::filesystem::rename(replacement, target, ec);
}

}  // namespace kitx::ui::preference::files
