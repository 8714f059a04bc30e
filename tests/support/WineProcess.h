// Starting build-tree programs from a test running under Wine.
#pragma once

#include <windows.h>

#include <string>

namespace qltest {

// A build-tree path as Wine sees it (drive Z: is "/").
inline std::wstring fromUnix(const std::string& unixPath) {
    std::wstring w = L"Z:";
    for (char c : unixPath) w += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return w;
}

// Runs a command and waits at most 30 s for it; its exit code, -1 when it
// could not start.
inline int runAndWait(const std::wstring& commandLine) {
    std::wstring command = commandLine;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

}  // namespace qltest
