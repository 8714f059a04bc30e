// Where the application keeps its files, and the one file-system fact the
// configuration needs that the standard library does not give portably.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// A file's bytes, read only when it is a plain file (through a link too) of
// at most `maxBytes`: nothing is read from a folder, a named pipe or a
// device, which could hold the reader up or feed it without end. What is
// checked is the file opened, the one read.
struct FileBytes {
    enum class Kind { Read, Absent, Refused };
    Kind kind = Kind::Absent;
    std::string bytes;  // Read: the whole file
    std::string why;  // Refused: what follows the file's name in a message ("is a folder, not a file")
};
FileBytes readPlainFile(const std::string& path, size_t maxBytes);

// Platform part of getAppDataFolder.
std::string systemAppDataFolder();

// The shared part of readPlainFile: the file's bytes through `readSome`,
// which reads into `to` up to `room` bytes and answers how many (0 at the
// end), or -1 with the reason in `why`. Up to one byte past the limit: a
// file that grew since it was looked at is refused as one too large.
FileBytes readUpTo(size_t maxBytes,
                   const std::function<std::ptrdiff_t(char* to, size_t room, std::string& why)>& readSome);

}  // namespace ql::config
