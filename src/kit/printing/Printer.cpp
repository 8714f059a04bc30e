/*
 * Opens a GDI printer device context for a PrinterData and runs print jobs on it. The static
 * create copies the caller's data, fills a missing driver or name from the default printer read
 * from the Windows profile, checks the sizes stated inside the driver settings record, and passes
 * the copy to the device set-up, where it is stored and CreateDCW makes the handle. Each later
 * call checks the handle, then forwards to the matching GDI document, page or device-capability
 * call. A gcOpen flag, set by internalNewGC and cleared by internalDisposeGC, lets only one
 * graphics context with a state record hold the printer at a time.
 */
#include "kit/printing/Printer.h"

#include <cstddef>
#include <cstring>

#include "kit/KIT.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/GCData.h"
#include "kit/kithelper/Saturating.h"

namespace kit::printing {

using graphics::Point;
using graphics::Rectangle;
using internal::win32::OS;

namespace {

// Profile values are "name,driver,port" and "driver,port,timeouts".
constexpr int PROFILE_BUFFER = 1024;

// A value without a comma is returned whole, since find then gives npos and substr keeps
// everything.
std::string beforeComma(const std::string& value) { return value.substr(0, value.find(',')); }

// A copy of `data` with every field that names a printer filled from the
// default printer when the data lacks its driver or name.
Ref<PrinterData> checkNull(const PrinterData* data) {
    // A fresh PrinterData is filled, so the caller's object is only read; with null data every
    // field keeps its default.
    Ref<PrinterData> out = make<PrinterData>();
    if (data) {
        out->debug = data->debug;
        out->tracking = data->tracking;
        out->driver = data->driver;
        out->name = data->name;
        out->toFile = data->toFile;
        out->outputFileName = data->outputFileName;
        out->driverSettings = data->driverSettings;
        out->scope = data->scope;
        out->startPage = data->startPage;
        out->endPage = data->endPage;
    }
    // Either field missing replaces both, so a driver is never paired with another printer's name.
    if (!out->driver || !out->name) {
        Ref<PrinterData> fallback = Printer::getDefaultPrinterData();
        if (!fallback) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
        out->driver = fallback->driver;
        out->name = fallback->name;
    }
    return out;
}

// The settings record's own sizes (fields and driver extra) must lie within
// the data handed over, or the driver would read past it.
void checkSettings(const std::vector<uint8_t>& settings) {
    if (settings.empty()) return;
    // The bytes up to and including dmDriverExtra, which follows dmSize in the record, so both
    // size fields can be read.
    constexpr size_t header = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
    if (settings.size() < header) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    WORD size = 0, extra = 0;
    // memcpy reads the fields without assuming the vector's bytes are aligned for a DEVMODEW.
    std::memcpy(&size, settings.data() + offsetof(DEVMODEW, dmSize), sizeof size);
    std::memcpy(&extra, settings.data() + offsetof(DEVMODEW, dmDriverExtra), sizeof extra);
    // Example: a record stating 200 bytes of fields and 50 of driver extra needs at least 250
    // bytes of data; a stated size smaller than the header is refused too.
    if (size < header || static_cast<size_t>(size) + extra > settings.size()) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
}

}  // namespace

Ref<PrinterData> Printer::getDefaultPrinterData() {
    std::string device;
    // A zero count means the profile names no default device, so there is no default printer data.
    if (OS::getProfileString("windows", "device", "", device, PROFILE_BUFFER) == 0) return nullptr;
    std::optional<std::string> name;
    // The value reads name,driver,port: the printer name is the part before the first comma, and a
    // value without a comma gives no name.
    if (device.find(',') != std::string::npos) name = beforeComma(device);
    std::string driver;
    std::string port;
    // The PrinterPorts entry for that name reads driver,port,timeouts; without a name or an entry
    // the driver stays an empty string, which still counts as present in the returned data.
    if (name && OS::getProfileString("PrinterPorts", *name, "", port, PROFILE_BUFFER) > 0) driver = beforeComma(port);
    return make<PrinterData>(driver, name);
}

Ref<Printer> Printer::create(const PrinterData* data) {
    Ref<PrinterData> checked = checkNull(data);
    checkSettings(checked->driverSettings);
    Ref<Printer> printer(new Printer());
    printer->createDevice(checked.get());
    return printer;
}

void Printer::create(const graphics::DeviceData* deviceData) {
    // The device data is the checked copy the static create made; the Ref keeps it as the
    // printer's data for startJob and getPrinterData.
    data = Ref<PrinterData>(const_cast<PrinterData*>(static_cast<const PrinterData*>(deviceData)));
    const std::wstring driver = OS::toWidez(data->driver.value_or(""));
    // An absent driver or name is passed as an empty wide string.
    const std::wstring name = OS::toWidez(data->name.value_or(""));
    // The driver may change its settings record: it gets a copy.
    std::vector<uint8_t> settings = data->driverSettings;
    // No output port is given, and empty settings leave the driver at its defaults.
    handle = CreateDCW(driver.c_str(), name.c_str(), nullptr,
                       settings.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(settings.data()));
    if (!handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
}

void Printer::checkPrinter() const {
    if (!handle) KIT::error(KIT::ERROR_DEVICE_DISPOSED);
}

bool Printer::startJob(const std::string* jobName) {
    checkPrinter();
    DOCINFOW info{};
    info.cbSize = sizeof info;
    // The wide strings live in this scope because the DOCINFOW points into their buffers while
    // StartDocW runs.
    std::wstring name, output;
    // Without a usable name the document name stays null.
    if (jobName && !jobName->empty()) {
        name = OS::toWidez(*jobName);
        info.lpszDocName = name.c_str();
    }
    // Output goes to the named file only when both toFile and a file name are set; otherwise
    // lpszOutput stays null.
    if (data->toFile && data->outputFileName) {
        output = OS::toWidez(*data->outputFileName);
        info.lpszOutput = output.c_str();
    }
    return StartDocW(handle, &info) > 0;
}

void Printer::endJob() {
    checkPrinter();
    EndDoc(handle);
}

void Printer::cancelJob() {
    checkPrinter();
    AbortDoc(handle);
}

bool Printer::startPage() {
    checkPrinter();
    if (StartPage(handle) > 0) return true;
    // A failed page aborts the whole document, not just the page.
    AbortDoc(handle);
    return false;
}

void Printer::endPage() {
    checkPrinter();
    EndPage(handle);
}

Point Printer::getDPI() {
    checkPrinter();
    return Point(GetDeviceCaps(handle, LOGPIXELSX), GetDeviceCaps(handle, LOGPIXELSY));
}

Rectangle Printer::getBounds() {
    checkPrinter();
    // The whole sheet, including the margins the printer cannot reach.
    return Rectangle(0, 0, GetDeviceCaps(handle, PHYSICALWIDTH), GetDeviceCaps(handle, PHYSICALHEIGHT));
}

Rectangle Printer::getClientArea() {
    checkPrinter();
    return Rectangle(0, 0, GetDeviceCaps(handle, HORZRES), GetDeviceCaps(handle, VERTRES));
}

Rectangle Printer::computeTrim(int x, int y, int width, int height) {
    checkPrinter();
    // Example: a physical offset of 50, a sheet 5100 wide and a printable width of 4800 turn an x
    // of 0 and width of 4800 into -50 and 5100.
    const int printX = -GetDeviceCaps(handle, PHYSICALOFFSETX);
    const int printY = -GetDeviceCaps(handle, PHYSICALOFFSETY);
    const int hTrim = GetDeviceCaps(handle, PHYSICALWIDTH) - GetDeviceCaps(handle, HORZRES);
    const int vTrim = GetDeviceCaps(handle, PHYSICALHEIGHT) - GetDeviceCaps(handle, VERTRES);
    // The margins are added to the caller's rectangle: one at the ends of
    // int stays there instead of wrapping.
    using kithelper::saturatingAdd;
    return Rectangle(saturatingAdd(x, printX), saturatingAdd(y, printY), saturatingAdd(width, hTrim),
                     saturatingAdd(height, vTrim));
}

Ref<PrinterData> Printer::getPrinterData() {
    checkPrinter();
    return data;
}

HDC Printer::internalNewGC(graphics::GCData* gcData) {
    // This check reports no more handles rather than a disposed device.
    if (!handle) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    if (gcData) {
        // Only calls with a state record count; a call without one just gets the handle, even
        // while a context is open.
        if (gcOpen) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
        const int mask = KIT::LEFT_TO_RIGHT | KIT::RIGHT_TO_LEFT;
        // An explicit right-to-left style mirrors the context's layout; a style with no direction
        // becomes left to right.
        if (gcData->style & mask)
            gcData->layout = (gcData->style & KIT::RIGHT_TO_LEFT) ? LAYOUT_RTL : 0;
        else
            gcData->style |= KIT::LEFT_TO_RIGHT;
        gcData->device = this;
        // The context starts with the font currently selected into the printer DC.
        gcData->font = graphics::Font::createFromHandle(this, static_cast<HFONT>(GetCurrentObject(handle, OBJ_FONT)));
        gcOpen = true;
    }
    return handle;
}

void Printer::internalDisposeGC(HDC, graphics::GCData* gcData) {
    // As in internalNewGC, only a disposal with a state record frees the printer for the next
    // context.
    if (gcData) gcOpen = false;
}

void Printer::releaseDevice() {
    Device::releaseDevice();
    data = nullptr;
}

void Printer::destroy() {
    // Clearing the handle makes checkPrinter report the device as disposed afterwards.
    if (handle) DeleteDC(handle);
    handle = nullptr;
}

}  // namespace kit::printing
