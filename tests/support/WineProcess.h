// Starting build-tree programs from a test running under Wine.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace qltest {

// A build-tree path as Wine sees it (drive Z: is "/").
inline std::wstring fromUnix(const std::string& unixPath) {
    std::wstring w = L"Z:";
    for (char c : unixPath) w += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return w;
}

// Runs a command and waits at most 30 s for it; its exit code, -1 when it
// could not start. Under Wine a process start has failed once in a busy test
// run with nothing wrong that lasted; two more tries a moment apart get past
// such a failure, and each failure is printed with its error code so a
// lasting one can be told apart.
inline int runAndWait(const std::wstring& commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt) Sleep(500);
        std::wstring command = commandLine;  // CreateProcessW may write into it
        started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
        if (!started) std::fprintf(stderr, "runAndWait: could not start (error %lu)\n", GetLastError());
    }
    if (!started) return -1;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

}  // namespace qltest
