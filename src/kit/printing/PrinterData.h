// Which printer to open and how: the driver and device names, printing to a
// file, and the driver's own settings record (a DEVMODEW as the driver
// filled it; empty for the driver's defaults).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/graphics/Device.h"

namespace kit::printing {

class PrinterData : public graphics::DeviceData {
public:
    PrinterData() = default;
    PrinterData(std::optional<std::string> driver_, std::optional<std::string> name_)
        : driver(std::move(driver_)), name(std::move(name_)) {}

    std::string toString() const override {
        return "PrinterData {driver = " + driver.value_or("null") + ", name = " + name.value_or("null") + "}";
    }

    // What a job prints: everything, the pages from startPage to endPage, or
    // the application's selection.
    static constexpr int ALL_PAGES = 0;
    static constexpr int PAGE_RANGE = 1;
    static constexpr int SELECTION = 2;

    std::optional<std::string> driver;  // the driver as the profile names it
    std::optional<std::string> name;  // the printer (device) name
    bool toFile = false;
    std::optional<std::string> outputFileName;
    std::vector<uint8_t> driverSettings;
    int scope = ALL_PAGES;
    int startPage = 0;  // first page of a PAGE_RANGE, from 1
    int endPage = 0;  // last page of a PAGE_RANGE
};

}  // namespace kit::printing
