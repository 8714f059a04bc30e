// Debug lines of the command framework: "<component> >>> <message>". Only
// written where a debug switch is on; nothing turns one on by default.
#pragma once

#include <string_view>

namespace kit::kithelper {
class Printer;
}

namespace kitx::core::internal::commands::util {

class Tracing {
public:
    Tracing() = delete;
    static void printTrace(std::string_view component, std::string_view message);
    // Where the lines go; null: the standard output.
    static void setPrinter(kit::kithelper::Printer* printer);
};

}  // namespace kitx::core::internal::commands::util
