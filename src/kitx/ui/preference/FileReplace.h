// Files written whole under a name of their own, and put in place in one step.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace kitx::ui::preference::files {

enum class NewFile {
    Written,  // made, written whole and flushed to disk
    Taken,  // something has the name already (a file, a folder, a link, even one that leads nowhere): left alone
    Failed  // `ec` says why; a file made before the failure is removed again
};

// Makes `file` and writes `bytes` into it, only when nothing has that name:
// never through a name that exists, so a link put where the file is to be
// leads no write elsewhere. The data is on disk when it answers Written.
NewFile writeNewFile(const std::filesystem::path& file, std::string_view bytes, std::error_code& ec);

// Renames `replacement` over `target` (so a crash or power loss leaves the
// old file or the whole new one, never an empty one); a link at `target` is
// replaced, not written through. When `target` existed, the new file keeps
// its creation time where the platform allows it (Windows), so a save looks
// like a rewrite in place to anybody who dates the file by it.
void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target, std::error_code& ec);

}  // namespace kitx::ui::preference::files
