// Dies with an access violation (SIGSEGV natively). Expected to fail.
#include <cstdio>

int main() {
    volatile int* p = nullptr;
    std::puts("about to crash");
    std::fflush(stdout);
    *p = 1;
    return 0;
}
