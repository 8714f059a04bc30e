// Where the application keeps its files, and the one file-system fact the
// configuration needs that the standard library does not give portably.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace ql::config {

// The user's application-data folder (no trailing separator); empty when the
// system cannot say. Windows: the shell's roaming application-data folder,
// created when missing. Elsewhere: $HOME/.local/share, also created.
std::string getAppDataFolder();

// Replaces the folder above (tests, tools); an empty text restores it.
void setAppDataOverride(const std::string& folder);

// The separator of the platform's paths.
char pathSeparator();

// When the file was created, in seconds since 1970-01-01 UTC; nothing when
// the file cannot be examined. Where the file system keeps no creation time,
// the last modification time stands in.
std::optional<int64_t> fileCreationTime(const std::string& path);

// Platform part of getAppDataFolder.
std::string systemAppDataFolder();

}  // namespace ql::config
