#include "kitx/ui/preference/FileReplace.h"

namespace kitx::ui::preference::detail {

// POSIX file systems cannot set a creation time; rename is atomic.
void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target,
                 std::error_code& ec) {
    std::filesystem::rename(replacement, target, ec);
}

}  // namespace kitx::ui::preference::detail
