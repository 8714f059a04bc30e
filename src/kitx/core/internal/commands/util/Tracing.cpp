/*
 * Builds each trace line from the component and the message, then writes it to the printer set
 * last, or to standard output while none is set.
 */
#include "kitx/core/internal/commands/util/Tracing.h"

#include <atomic>
#include <string>

#include "kit/kithelper/utils.h"

namespace kitx::core::internal::commands::util {

namespace {
std::atomic<kit::kithelper::Printer*> printer{nullptr};
}

void Tracing::printTrace(std::string_view component, std::string_view message) {
    std::string line(component);
    // The separator goes in only when both parts are non-empty: ("ctx", "") prints just "ctx".
    if (!component.empty() && !message.empty()) line += " >>> ";
    line += message;
    kit::kithelper::Printer* p = printer.load();
    (p ? *p : kit::kithelper::utils::stdOut()).writeLine(line);
}

void Tracing::setPrinter(kit::kithelper::Printer* p) { printer.store(p); }

}  // namespace kitx::core::internal::commands::util
