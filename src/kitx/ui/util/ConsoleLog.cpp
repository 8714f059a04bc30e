/*
 * Writes statuses, and any exceptions they carry, as plain lines on standard output, flushing once
 * per status.
 */
#include "kitx/ui/util/ConsoleLog.h"

#include <cstdio>
#include <string>

namespace kitx::ui::util {

void writeLine(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // No flush here; logStatus flushes once after the message and all trace lines.
    std::fputc('\n', stdout);
}

void writeException(const kit::kithelper::Exception& e) {
    writeLine("Exception of type " + e.className() + " in " + e.file + "(" + std::to_string(e.line) + "): " + e.msg);
    for (const auto& t : e.trace) writeLine("    trc: " + t);
}

void logStatus(const kitx::core::runtime::IStatus& status) {
    writeLine(status.getMessage());
    if (auto e = status.getException()) writeException(*e);
    std::fflush(stdout);
}

}  // namespace kitx::ui::util
