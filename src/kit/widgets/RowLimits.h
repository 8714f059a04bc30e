// How many rows the list and tree controls can take at once: the native
// control places its rows by pixel in an int, and a table or tree that is not
// virtual holds an object per row.
#pragma once

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

namespace kit::widgets::rows {

// The most rows of `rowHeight` pixels whose positions an int can count; rows
// past them could be neither scrolled to nor drawn.
[[nodiscard]] inline int mostRows(int rowHeight) { return INT_MAX / std::max(rowHeight, 1); }

// Whether `count` new rows of at least `bytesEach` bytes each fit in the
// memory the system can still give: a count past it is refused at once
// instead of making rows until memory runs out.
[[nodiscard]] inline bool fitInMemory(int64_t count, size_t bytesEach) {
    if (count <= 0) return true;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) return true;
    return static_cast<uint64_t>(count) <= status.ullAvailPageFile / std::max<size_t>(bytesEach, 1);
}

}  // namespace kit::widgets::rows
