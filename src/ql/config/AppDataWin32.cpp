#include <windows.h>
#include <shlobj.h>

#include <string>

#include "ql/config/AppData.h"

namespace ql::config {

namespace {
std::wstring toWide(const std::string& s) {
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}
std::string fromWide(const wchar_t* w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return {};
    std::string s(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}
}  // namespace

std::string systemAppDataFolder() {
    wchar_t buf[MAX_PATH] = {};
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
    return static_cast<int64_t>(t.QuadPart / kUnitsPerSecond) - kEpochDelta;
}

}  // namespace ql::config
