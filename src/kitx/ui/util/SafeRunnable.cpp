#include "kitx/ui/util/SafeRunnable.h"

#include <cstdio>
#include <exception>

namespace kitx::ui::util {

void SafeRunnable::run(const std::string& message, const std::function<void()>& code) {
    try {
        code();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\r\n%s\r\n", message.c_str(), e.what());
    } catch (...) {
        std::fprintf(stderr, "%s\r\n", message.c_str());
    }
}

}  // namespace kitx::ui::util
