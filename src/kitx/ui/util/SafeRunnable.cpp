#include "kitx/ui/util/SafeRunnable.h"

#include <cstdio>
#include <exception>

#include "kit/kithelper/Exception.h"
#include "kitx/ui/util/ConsoleLog.h"

namespace kitx::ui::util {

namespace {
void line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}
}  // namespace

void SafeRunnable::run(const std::string& message, const std::function<void()>& code) {
    try {
        code();
    } catch (const kit::kithelper::Exception& e) {
        line("Exception occurred");
        writeException(e);
        line(message);
    } catch (const std::exception& e) {
        line("Exception occurred");
        line(std::string("Exception of type std::exception: ") + e.what());
        line(message);
    } catch (...) {
        line("Exception occurred");
        line(message);
    }
    std::fflush(stdout);
}

}  // namespace kitx::ui::util
