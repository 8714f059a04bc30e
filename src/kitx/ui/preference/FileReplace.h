// Replacing a file by a freshly written one, as one step.
#pragma once

#include <filesystem>
#include <system_error>

namespace kitx::ui::preference::detail {

// Flushes `replacement` to disk, then renames it over `target` (so a crash
// or power loss leaves the old file or the whole new one, never an empty
// one). When `target` existed, the new file
// keeps its creation time where the platform allows it (Windows), so a save
// looks like a rewrite in place to anybody who dates the file by it.
void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target, std::error_code& ec);

}  // namespace kitx::ui::preference::detail
