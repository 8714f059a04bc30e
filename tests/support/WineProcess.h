// Starting build-tree programs from a test running under Wine.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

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

// Starts a command whose standard input, output and error are these
// handles (inheritable ones; null for none), and lets it inherit no other
// handle: the test runner's output pipes, say, which a process of a test
// that outlives the test would hold open. False when it could not start.
inline bool startWithOnly(std::wstring command, HANDLE input, HANDLE output, HANDLE error, PROCESS_INFORMATION& pi) {
    std::vector<HANDLE> given;
    for (HANDLE h : {input, output, error})
        if (h && h != INVALID_HANDLE_VALUE && std::find(given.begin(), given.end(), h) == given.end())
            given.push_back(h);
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<std::max_align_t> block(size / sizeof(std::max_align_t) + 1);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(block.data());
    if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
    struct Deleted {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~Deleted() { DeleteProcThreadAttributeList(list); }
    } deleted{attributes};
    if (!given.empty() && !UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, given.data(),
                                                     given.size() * sizeof(HANDLE), nullptr, nullptr))
        return false;
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = input;
    si.StartupInfo.hStdOutput = output;
    si.StartupInfo.hStdError = error;
    si.lpAttributeList = attributes;
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, given.empty() ? FALSE : TRUE,
                          EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo, &pi);
}

}  // namespace qltest
