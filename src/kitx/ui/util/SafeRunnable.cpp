#include "kitx/ui/util/SafeRunnable.h"

#include <cstdio>
#include <exception>

#include "kit/kithelper/Exception.h"
#include "kitx/ui/util/ConsoleLog.h"

namespace kitx::ui::util {


void SafeRunnable::run(const std::string& message, const std::function<void()>& code) {
    try {
        code();
    } catch (const kit::kithelper::Exception& e) {
        writeLine("Exception occurred");
        writeException(e);
        writeLine(message);
    } catch (const std::exception& e) {
        writeLine("Exception occurred");
        writeLine(std::string("Exception of type std::exception: ") + e.what());
        writeLine(message);
    } catch (...) {
        writeLine("Exception occurred");
        writeLine(message);
    }
    std::fflush(stdout);
}

}  // namespace kitx::ui::util
