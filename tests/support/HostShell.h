// Host programs started from a test under Wine (xclip on the test display),
// while the test's thread keeps serving its windows and the clipboard.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/FileLinks.h"

namespace kit_test {

// The host's path of a file for this process alone, named after `name`: in
// its Wine prefix's temporary folder, not in the host's /tmp. Every seat has
// a prefix and server of its own, and a process id is unique only among the
// processes of one server: a test on another seat, or of another build
// tree, can have the same one.
inline std::string hostTempFile(const std::string& name) {
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return qltest::hostPath(std::filesystem::path(folder) / (name + "-" + std::to_string(GetCurrentProcessId())));
}

// Serves sent messages (OLE renders data on demand) while waiting.
inline void serveFor(DWORD ms) {
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    } while (GetTickCount() - start < ms);
}

inline bool hostFileExists(const std::string& path) {
    std::ifstream f("Z:" + path);
    return f.good();
}

// Runs a host shell command without blocking this thread, which keeps serving
// the clipboard meanwhile. `wait`: until it finished (at most 15 s).
enum class Wait { Finished, No };
inline void runOnHost(const std::string& command, Wait wait) {
    using Spawn = LONG(CDECL*)(char* const argv[], int wait);
    static const auto spawn = reinterpret_cast<Spawn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "__wine_unix_spawnvp")));
    ASSERT_NE(spawn, nullptr) << "the host's processes cannot be started from here";
    std::string script = command;
    std::string done;
    if (wait == Wait::Finished) {
        // Marked done by a file of this process's. A process of the same id
        // before it (the server numbers its processes anew) may have left
        // one of that name: it is removed first.
        static int serial = 0;
        done = hostTempFile("ql-host-" + std::to_string(++serial) + ".done");
        ASSERT_FALSE(done.empty()) << "no host path for the temporary folder";
        std::remove(("Z:" + done).c_str());
        script = "(" + command + "); touch '" + done + "'";
    }
    char sh[] = "/bin/sh", dashC[] = "-c";
    char* argv[] = {sh, dashC, script.data(), nullptr};
    ASSERT_EQ(spawn(argv, 0), 0);
    if (wait == Wait::No) return;
    DWORD start = GetTickCount();
    while (!hostFileExists(done) && GetTickCount() - start < 15000) serveFor(20);
    ASSERT_TRUE(hostFileExists(done)) << command;
    std::remove(("Z:" + done).c_str());
}

inline std::string readHostFile(const std::string& path) {
    std::ifstream f("Z:" + path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace kit_test
