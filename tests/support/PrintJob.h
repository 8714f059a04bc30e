// Print jobs whose PDF a check after the test finds (tests/kit/printing/check-pdf.sh).
#pragma once

#include <windows.h>

#include <fstream>
#include <string>

namespace qltest {

// A job name no other run uses, written to `<base>.job` in the working
// directory, where the PDF check reads it. Every build tree on the machine
// prints to the one spooler folder, and a re-run must not find the file of an
// earlier one, so the name carries this process and the time of day in ms.
inline std::string printJobName(const std::string& base) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const std::string name = base + "-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(ticks / 10000);
    std::ofstream(base + ".job", std::ios::binary | std::ios::trunc) << name;
    return name;
}

}  // namespace qltest
