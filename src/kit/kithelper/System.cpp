/*
 * Implements the System facade's clock, its property lookup, and the range check that System::copy
 * runs before it moves any element.
 */
#include "kit/kithelper/System.h"

#include <chrono>

#include "kit/kithelper/utils.h"

namespace kit::kithelper {

int64_t System::getTimeMillis() {
    // The platform's clock counts 100 ns units since 1601; the runtime's
    // clock has always started at year 1. Both offsets are whole days.
    constexpr int64_t k1601To1970 = 116444736000000000LL;  // 100 ns units
    constexpr int64_t kYear1To1601 = 504911232000000000LL;
    auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    int64_t ticks =
        std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>>(sinceEpoch).count();
    // Adding both offsets moves the 1970-based tick count back to year 1; dividing by 10000 turns
    // 100 ns ticks into milliseconds.
    return (ticks + k1601To1970 + kYear1To1601) / 10000;
}

std::optional<std::string> System::getProperty(std::string_view key) {
    if (key.starts_with("kit")) return std::nullopt;  // nothing ever sets one
    if (key == "os.name") return "linux";
    if (key == "user.dir" || key == "user.home" || key == "user.name") return "";
    if (key == "file.separator") return "/";
    return std::nullopt;
}

void System::checkRanges(size_t srcSize, int srcPos, size_t dstSize, int dstPos, int length) {
    // Compares the length with the room left after pos, not pos + len, so no sum can overflow:
    // size 10, pos 8, len 3 gives 3 > 2 and fails.
    auto inside = [](size_t size, int pos, int len) {
        return pos >= 0 && static_cast<size_t>(pos) <= size &&
               static_cast<size_t>(len) <= size - static_cast<size_t>(pos);
    };
    // Checked first, so the lambda's cast of len to size_t never sees a negative value.
    if (length < 0) throw IndexOutOfBoundsException("System.arraycopy: negative length");
    if (!inside(srcSize, srcPos, length)) throw IndexOutOfBoundsException("System.arraycopy: source range");
    if (!inside(dstSize, dstPos, length)) throw IndexOutOfBoundsException("System.arraycopy: destination range");
}

void System::Output::print(std::string_view) { utils::exitNotImplemented(); }

}  // namespace kit::kithelper
