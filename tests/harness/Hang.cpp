// Never ends; the runner's timeout must cut it off. Expected to fail.
#include <chrono>
#include <cstdio>
#include <thread>

int main() {
    std::puts("hanging");
    std::fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
