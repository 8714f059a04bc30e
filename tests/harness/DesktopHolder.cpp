// Holds Wine's desktop open while the Windows tests run (started by
// scripts/test.sh, ended with the Wine server). The server closes a desktop a
// second after its last program ends, and the next program with a window
// then starts Wine's desktop process again before its own first window can
// show: on a loaded machine that start costs seconds, more than many test
// programs take for their tests. This program is a user of the desktop for
// as long as it runs, and shows nothing.
//
// It says on its output when it holds the desktop, and the command that
// started it waits for that before it starts any test: the desktop process
// inherits the output of the program that started it, and started by a test
// program it would keep that test's output open (and the test unfinished)
// for as long as this program keeps the desktop alive.
#include <windows.h>

#include <cstdio>

int main() {
    // The first call on the desktop makes it, or joins the one there is.
    if (!GetDesktopWindow()) return 1;
    std::puts("holding the desktop");
    std::fflush(stdout);
    // No window of its own: it waits for messages that never come.
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
