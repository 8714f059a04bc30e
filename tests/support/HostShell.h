// Host programs started from a test under Wine (xclip on the test display),
// while the test's thread keeps serving its windows and the clipboard.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace kit_test {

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
    static int serial = 0;
    const std::string done =
        "/tmp/ql-host-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) + ".done";
    std::string script = "(" + command + "); touch " + done;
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
