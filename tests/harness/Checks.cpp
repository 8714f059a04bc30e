// Each scenario breaks one rule the checked build guards and must be stopped
// there, not run on with a wrong value. Expected to fail.
//
//   index     reads a vector past its end (the library's assertions)
//   overflow  overflows a signed integer (the undefined-behaviour traps)
//   stack     writes past a local array (the stack guard)
//   timer     overflows inside a timer procedure, where the system ignores
//             exceptions: the stop must still end the program
#include <windows.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

// Outside values (the argument count) keep the compiler from proving the
// fault at build time, which it would report as an error instead.
int readPastEnd(int extra) {
    std::vector<int> v(2);
    return v[v.size() + static_cast<std::size_t>(extra)];
}

int overflow(int extra) {
    volatile int big = INT_MAX;
    return big + extra;
}

int smashStack(std::size_t extra) {
    char buffer[8];
    volatile std::size_t length = sizeof buffer + 32 * extra;
    std::memset(buffer, 'x', length);
    return buffer[0];
}

int overflowInTimer(int extra) {
    static int added;
    added = extra;
    SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR, DWORD) {
        overflow(added);
        PostQuitMessage(0);
    });
    // Bounded: a swallowed stop ends the loop after a second instead.
    SetTimer(nullptr, 0, 1000, [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view scenario = argc > 1 ? argv[1] : "";
    std::printf("about to break the rule of '%s'\n", argv[argc > 1 ? 1 : 0]);
    std::fflush(stdout);
    int result = 0;
    if (scenario == "index") result = readPastEnd(argc - 2);
    if (scenario == "overflow") result = overflow(argc - 1);
    if (scenario == "stack") result = smashStack(static_cast<std::size_t>(argc - 1));
    if (scenario == "timer") result = overflowInTimer(argc - 1);
    // Reached only when the check is missing: a normal ending fails the test.
    std::printf("not stopped: %d\n", result);
    return 0;
}
