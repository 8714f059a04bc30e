// Never ends; the runner's timeout must cut it off. Expected to fail.
#include <chrono>
#include <thread>

int main() {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
