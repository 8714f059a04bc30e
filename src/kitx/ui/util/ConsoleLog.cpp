#include "kitx/ui/util/ConsoleLog.h"

#include <cstdio>
#include <string>

namespace kitx::ui::util {

namespace {
void line(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}
}  // namespace

void writeException(const kit::kithelper::Exception& e) {
    line("Exception of type " + e.className() + " in " + e.file + "(" + std::to_string(e.line) + "): " + e.msg);
    for (const auto& t : e.trace) line("    trc: " + t);
}

void logStatus(const kitx::core::runtime::IStatus& status) {
    line(status.getMessage());
    if (auto e = status.getException()) writeException(*e);
    std::fflush(stdout);
}

}  // namespace kitx::ui::util
