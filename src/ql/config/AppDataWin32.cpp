/*
 * These are the Windows versions of the platform part. Paths arrive as UTF-8 and are widened for
 * the wide-character calls. Creation time is taken from the file's attributes and converted to
 * Unix seconds. readPlainFile opens one handle, checks its type and folder attribute, and only
 * then reads it through readUpTo.
 */
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ql/config/AppData.h"

namespace ql::config {

namespace {
std::wstring toWide(const std::string& s) {
    // An empty text returns at once, because a zero input length makes the conversion call fail.
    // Otherwise the first call measures the wide length and the second fills a buffer of exactly
    // that size.
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}
std::string fromWide(const wchar_t* w) {
    // With -1 as the length, the count includes the terminating NUL, so n of 1 means an empty
    // text. The string is sized n - 1, and the second call writes the NUL into the string's own
    // terminator slot.
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string s(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}
}  // namespace

std::string systemAppDataFolder() {
    wchar_t buf[MAX_PATH] = {};
    // TRUE asks the shell to create the folder when it is missing. Any failure gives the empty
    // text.
    if (!SHGetSpecialFolderPathW(nullptr, buf, CSIDL_APPDATA, TRUE)) return {};
    return fromWide(buf);
}

char pathSeparator() { return '\\'; }

std::optional<int64_t> fileCreationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    ULARGE_INTEGER t;
    t.LowPart = data.ftCreationTime.dwLowDateTime;
    t.HighPart = data.ftCreationTime.dwHighDateTime;
    // 100-ns units since 1601-01-01 UTC to seconds since 1970-01-01 UTC.
    constexpr int64_t kEpochDelta = 11644473600LL;
    constexpr uint64_t kUnitsPerSecond = 10000000ULL;
    // Whole seconds are taken before the epoch shift. A creation time exactly at the Unix epoch is
    // 116444736000000000 units, which divides to 11644473600 seconds and gives 0.
    return static_cast<int64_t>(t.QuadPart / kUnitsPerSecond) - kEpochDelta;
}

FileBytes readPlainFile(const std::string& path, size_t maxBytes) {
    // A folder opens too (to be told as one); a named pipe opens without
    // waiting for a writer. Everything is checked on this handle, the one read.
    const HANDLE h =
        CreateFileW(toWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // A missing file or path is Absent, the FileBytes default, so the caller treats it like a
        // first start.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
        return {FileBytes::Kind::Refused, {}, "cannot be opened (system error " + std::to_string(error) + ")"};
    }
    const std::unique_ptr<void, decltype(&CloseHandle)> held(h, &CloseHandle);
    FileBytes file{FileBytes::Kind::Refused, {}, {}};
    BY_HANDLE_FILE_INFORMATION info{};
    // The type is asked first, so a pipe or console handle is refused before any disk-only query.
    // Only a disk handle goes on to the folder check.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        file.why = "is a named pipe or a device, not a file";
    } else if (!GetFileInformationByHandle(h, &info)) {
        file.why = "cannot be looked at (system error " + std::to_string(GetLastError()) + ")";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        file.why = "is a folder, not a file";
    } else {
        file = readUpTo(maxBytes, [h](char* to, size_t room, std::string& why) -> std::ptrdiff_t {
            DWORD n = 0;
            // ReadFile takes a DWORD count, so each call asks for at most 1 MiB and readUpTo's
            // loop gathers the rest. A successful read of 0 bytes is the end of the file.
            if (ReadFile(h, to, static_cast<DWORD>(std::min<size_t>(room, 1u << 20)), &n, nullptr)) return n;
            why = "cannot be read (system error " + std::to_string(GetLastError()) + ")";
            return -1;
        });
    }
    return file;
}

}  // namespace ql::config
