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

    std::optional<std::string> driver;  // the driver as the profile names it
    std::optional<std::string> name;    // the printer (device) name
    bool toFile = false;
    std::optional<std::string> outputFileName;
    std::vector<uint8_t> driverSettings;
};

}  // namespace kit::printing
