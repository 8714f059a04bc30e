// Links and named pipes made where a test wants them, as another program
// would make them: natively with the system's own calls, under Wine on the
// host (Wine makes no link itself: it answers success and makes none), in
// the prefix's drive, where Windows programs see only what they lead to (a
// link that leads nowhere, nothing at all).
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#ifdef _WIN32
// Not <windows.h>: its macros (ERROR among them) would clash with the names
// of the headers the tests include after this one.
#include <windef.h>
#include <winbase.h>
#else
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace qltest {

#ifdef _WIN32
// The host's path of a path of this program's (the parent folder must exist).
inline std::string hostPath(const std::filesystem::path& p) {
    using ToUnix = char*(CDECL*)(const wchar_t*);
    static const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return {};
    char* name = toUnix(std::filesystem::absolute(p).c_str());
    if (!name) return {};
    std::string unix(name);
    HeapFree(GetProcessHeap(), 0, name);
    return unix;
}

// Runs a host program with these arguments and waits for it; true when it succeeded.
inline bool runHostProgram(std::initializer_list<std::string> args) {
    using Spawn = LONG(CDECL*)(char* const argv[], int wait);
    static const auto spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    if (!spawn) return false;
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    return spawn(argv.data(), 1) == 0;
}
#endif

// Makes `link` a symbolic link to `target`, which need not exist; false when it cannot.
inline bool makeLink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
    const std::string to = hostPath(target), at = hostPath(link);
    return !to.empty() && !at.empty() && runHostProgram({"/usr/bin/ln", "-s", to, at});
#else
    std::error_code ec;
    std::filesystem::create_symlink(target, link, ec);
    return !ec;
#endif
}

// Makes `link` a second name of the file `target`; false when it cannot.
inline bool makeHardLink(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
    const std::string to = hostPath(target), at = hostPath(link);
    return !to.empty() && !at.empty() && runHostProgram({"/usr/bin/ln", to, at});
#else
    std::error_code ec;
    std::filesystem::create_hard_link(target, link, ec);
    return !ec;
#endif
}

// Makes a named pipe at `at`; false when it cannot.
inline bool makePipe(const std::filesystem::path& at) {
#ifdef _WIN32
    const std::string path = hostPath(at);
    return !path.empty() && runHostProgram({"/usr/bin/mkfifo", path});
#else
    return ::mkfifo(at.c_str(), 0600) == 0;
#endif
}

// Whether anything has the name `path`, a link that leads nowhere included
// (which Wine shows to Windows programs as nothing).
inline bool nameTaken(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::string at = hostPath(path);
    return !at.empty() && runHostProgram({"/usr/bin/test", "-e", at, "-o", "-L", at});
#else
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
#endif
}

// Renames a link to `victim` (a symbolic link, or a second name of it) over
// `at`, as one step; under Wine on the host, as a Windows program sees no link.
inline bool renameLinkOver(const std::filesystem::path& at, const std::filesystem::path& victim, bool hard) {
#ifdef _WIN32
    const std::string script =
        "($ARGV[2] ? link($ARGV[0], $ARGV[1] . '.t') : symlink($ARGV[0], $ARGV[1] . '.t'))"
        " && rename($ARGV[1] . '.t', $ARGV[1]) or exit 1";
    return runHostProgram({"/usr/bin/perl", "-e", script, hostPath(victim), hostPath(at), hard ? "1" : "0"});
#else
    const std::string link = at.string() + ".t";
    return (hard ? ::link(victim.c_str(), link.c_str()) : ::symlink(victim.c_str(), link.c_str())) == 0 &&
           ::rename(link.c_str(), at.c_str()) == 0;
#endif
}

// Renames the file `from` over `to`, as one step, as another program would;
// under Wine on the host, which lets it happen whatever a Windows program
// holds open.
inline bool renameOver(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef _WIN32
    return qltest::runHostProgram({"/usr/bin/mv", "-f", hostPath(from), hostPath(to)});
#else
    return ::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Removes `path` and everything below it, links themselves (not what they
// lead to). Under Wine this takes the host: a Windows program there sees a
// link as the file it leads to, and deleting it deletes that file.
inline void removeTree(const std::filesystem::path& path) {
#ifdef _WIN32
    if (const std::string at = hostPath(path); !at.empty()) runHostProgram({"/usr/bin/rm", "-rf", at});
#else
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
#endif
}

}  // namespace qltest
