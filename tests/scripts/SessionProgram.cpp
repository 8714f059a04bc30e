// session-program STOP CODE
// A stand-in for the program a run command starts: it shows a window (so it
// needs the session's display and Wine's desktop), writes STOP.ready once the
// window is shown, and ends with exit code CODE when the file STOP appears.
// The run command's session tests start several of these and end them one by
// one.
//
// It polls its messages between short sleeps, so the end of its Wine server
// meets it in a request to the server: Wine then ends the process with exit
// code 0, as though it had ended by itself (a process waiting for messages
// at that moment ends with 1 instead).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr DWORD kPollMilliseconds = 20;

std::wstring widen(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
    return wide;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: session-program STOP CODE\n");
        return 2;
    }
    const std::wstring stopFile = widen(argv[1]);
    const int code = std::atoi(argv[2]);

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QlSessionProgram";
    if (!RegisterClassW(&windowClass)) return 3;
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Session program", WS_OVERLAPPEDWINDOW, 10, 10, 200,
                                  100, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window) {
        std::fprintf(stderr, "session-program: no window (%lu)\n", GetLastError());
        return 4;
    }
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);

    const std::wstring ready = stopFile + L".ready";
    HANDLE file = CreateFileW(ready.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 5;
    CloseHandle(file);
    std::printf("session program shown\n");
    std::fflush(stdout);

    while (GetFileAttributesW(stopFile.c_str()) == INVALID_FILE_ATTRIBUTES) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(kPollMilliseconds);
    }
    DestroyWindow(window);
    return code;
}
