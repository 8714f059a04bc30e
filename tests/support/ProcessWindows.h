// The windows of this process, by class, for the lifetime runs
// (support/Lifetimes.h) of every window layer.
#pragma once

#include <windows.h>

#include <map>
#include <string>

namespace qltest::lifetimes {

// The windows of this process by class name: top-level ones with their
// children, and message-only ones.
inline std::map<std::string, long long> processWindowClasses() {
    struct Count {
        std::map<std::string, long long> byClass;
        void add(HWND hwnd) {
            wchar_t name[128] = {};
            const int n = GetClassNameW(hwnd, name, 127);
            std::string narrow;
            for (int i = 0; i < n; ++i) narrow += name[i] < 128 ? static_cast<char>(name[i]) : '?';
            // The apartment window COM keeps for a thread: the system makes it
            // when the apartment first needs one and ends it with the apartment,
            // at times of its own (one came during a run that touched no COM,
            // after a thread with its own apartment had ended). The program's
            // own OLE sessions are counted apart ("OLE sessions open").
            if (narrow == "OleMainThreadWndClass") return;
            byClass[narrow]++;
        }
        static BOOL CALLBACK child(HWND hwnd, LPARAM p) {
            reinterpret_cast<Count*>(p)->add(hwnd);
            return TRUE;
        }
        static BOOL CALLBACK top(HWND hwnd, LPARAM p) {
            DWORD pid = 0;
            GetWindowThreadProcessId(hwnd, &pid);
            if (pid != GetCurrentProcessId()) return TRUE;
            reinterpret_cast<Count*>(p)->add(hwnd);
            EnumChildWindows(hwnd, &Count::child, p);
            return TRUE;
        }
    } count;
    EnumWindows(&Count::top, reinterpret_cast<LPARAM>(&count));
    for (HWND h = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); h;
         h = FindWindowExW(HWND_MESSAGE, h, nullptr, nullptr))
        Count::top(h, reinterpret_cast<LPARAM>(&count));
    return count.byClass;
}

inline long long processWindows() {
    long long n = 0;
    for (const auto& [name, count] : processWindowClasses()) n += count;
    return n;
}

}  // namespace qltest::lifetimes
