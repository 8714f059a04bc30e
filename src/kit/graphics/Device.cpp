/*
 * Implements the shared part of every graphics device: class-wide device lookup through a finder,
 * the two-phase setup and the guarded dispose, the table of tracked resources with its leak
 * report, and screen metrics, font enumeration, fixed colours and last-error text. createDevice
 * fixes the debug and tracking flags, opens the tracking tables and runs the create and init
 * hooks. dispose runs releaseDevice and destroy outside the class monitor, then reports and drops
 * whatever is still tracked. trackObject and untrackObject keep objects_ and errors_ paired by
 * index under trackingLock_. getFontList fills the scratch tables logFonts, pixels and nFonts
 * through EnumFontFamProc.
 */
#include "kit/graphics/Device.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/utils.h"

namespace kit::graphics {

using internal::gdip::Gdip;
using internal::win32::BorrowedDC;
using internal::win32::OS;

namespace {

// Tracking tables grow by this many slots.
constexpr size_t TRACK_STEP = 128;

// Class-wide state of findDevice: the installed finder and the device it last reported, both read
// and written under the class monitor.
struct Finder {
    Ref<kithelper::Runnable> finder;
    Ref<Device> current;
};

// A function-local static, so the state is built on first use whatever order static initialisation
// takes.
Finder& finder() {
    static Finder f;
    return f;
}

// Lower-case hexadecimal with no prefix, e.g. 0x7e gives 7e; 16 characters hold the widest DWORD's
// 8 digits and the terminator.
std::string hex(DWORD v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%lx", static_cast<unsigned long>(v));
    return buf;
}

}  // namespace

// Re-entrant, so code run under it (a finder, a subclass hook) can call another locking method of
// this class on the same thread.
std::recursive_mutex& Device::classMonitor() {
    static std::recursive_mutex m;
    return m;
}

// The finder runs under the lock and reports through setCurrentDevice, which takes the same
// re-entrant lock. The exchange empties the slot, so a second call with no new report returns
// null. With no finder installed, whatever setCurrentDevice last stored is handed out.
Ref<Device> Device::findDevice() {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    if (finder().finder) finder().finder->run();
    return std::exchange(finder().current, nullptr);
}

void Device::setDeviceFinder(Ref<kithelper::Runnable> f) {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    finder().finder = std::move(f);
}

void Device::setCurrentDevice(Ref<Device> device) {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    finder().current = std::move(device);
}

// Both flags come from DEBUG unless data gives them. Each tracking table starts with TRACK_STEP
// empty slots, and tablesLive_ opens them to trackObject before create and init run, so resources
// made by those hooks are tracked too. gdipToken is zeroed only after init has returned.
void Device::createDevice(const DeviceData* data) {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    debug = DEBUG;
    tracking = DEBUG;
    if (data) {
        debug = data->debug;
        tracking = data->tracking;
    }
    if (tracking) {
        errors_.assign(TRACK_STEP, nullptr);
        objects_.assign(TRACK_STEP, nullptr);
        tablesLive_ = true;
    }
    create(data);
    init();
    gdipToken = 0;
}

void Device::init() {
    // A batch limit of 1 makes GDI carry out each call at once, so a drawing error shows at the
    // call that caused it.
    if (debug) GdiSetBatchLimit(1);
    systemFont = getSystemFont();

    const SCRIPT_PROPERTIES** props = nullptr;
    int count = 0;
    // Only the pointers are copied; scripts stays as it was if the call fails or gives no table.
    if (SUCCEEDED(ScriptGetProperties(&props, &count)) && props) scripts.assign(props, props + count);

    // A context borrowed with no GCData; both paths below hand it back through internalDisposeGC.
    HDC hdc = internalNewGC(nullptr);
    int rasterCaps = GetDeviceCaps(hdc, RASTERCAPS);
    int depth = GetDeviceCaps(hdc, BITSPIXEL) * GetDeviceCaps(hdc, PLANES);
    // Only a palette device of exactly 8 bits gets a logical palette and use counts; on any other,
    // colorRefCount and hPalette are left untouched.
    if (!(rasterCaps & RC_PALETTE) || depth != 8) {
        internalDisposeGC(hdc, nullptr);
        return;
    }
    int reserved = GetDeviceCaps(hdc, NUMRESERVED);
    // Clamped to 0..256, so the count fits the table's WORD field and a negative answer makes an
    // empty table.
    int size = std::clamp(GetDeviceCaps(hdc, SIZEPALETTE), 0, 256);
    colorRefCount.assign(static_cast<size_t>(size), 0);
    // The record holds exactly as many entries as it says it has.
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(size));
    auto* logPalette = reinterpret_cast<LOGPALETTE*>(buffer.data());
    logPalette->palVersion = 0x300;
    logPalette->palNumEntries = static_cast<WORD>(size);
    // The logical palette starts as a copy of the system palette's current entries.
    GetSystemPaletteEntries(hdc, 0, static_cast<UINT>(size), logPalette->palPalEntry);
    // The reserved entries at both ends start as used.
    for (int i = 0; i < reserved / 2 && i < size; ++i) {
        // Half the reserved count goes to each end: with 20 reserved and 256 entries, entries 0 to
        // 9 and 246 to 255 get count 1. The i < size bound keeps a reserved count larger than the
        // table inside it.
        colorRefCount[static_cast<size_t>(i)] = 1;
        colorRefCount[static_cast<size_t>(size - 1 - i)] = 1;
    }
    // The context goes back before CreatePalette, which reads only the buffer.
    internalDisposeGC(hdc, nullptr);
    hPalette.reset(CreatePalette(logPalette));
}

void Device::releaseDevice() {
    // GDI+ is shut down only when checkGdip started it; the zeroed token lets a later checkGdip
    // start it again.
    if (gdipToken) Gdip::Shutdown(gdipToken);
    gdipToken = 0;
    scripts.clear();
    hPalette.reset();
    colorRefCount.clear();
    logFonts.clear();
    // With nFonts at 0 the next getFontList starts with empty scratch tables.
    nFonts = 0;
}

void Device::checkDevice(std::source_location where) const {
    if (disposed_) KIT::error(KIT::ERROR_DEVICE_DISPOSED, where);
}

bool Device::isDisposed() const {
    std::lock_guard<std::recursive_mutex> g(classMonitor());
    return disposed_;
}

void Device::dispose() {
    // The early return makes a second dispose do nothing, before checkDevice could raise on a
    // disposed device.
    if (isDisposed()) return;
    checkDevice();
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        // A dispose asked for by a listener of this very release: the
        // release under way finishes the work.
        if (disposed_ || disposing_) return;
        // disposing_ shuts out any dispose called from inside the release below, while isDisposed
        // still answers false during it.
        disposing_ = true;
    }
    // The release runs without the class lock: it sends events and runs the
    // display's loop, and code run there may wait for another thread that
    // needs the lock (to post to this display, or to find its own).
    try {
        releaseDevice();
        destroy();
    } catch (...) {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        // disposed_ stays false, so a later dispose runs the whole release again.
        disposing_ = false;
        throw;
    }
    {
        std::lock_guard<std::recursive_mutex> g(classMonitor());
        disposed_ = true;
        disposing_ = false;
    }
    // The report is printed while the tables are still live, since printErrors returns at once
    // when tablesLive_ is false.
    if (tracking) {
        printErrors();
        // The tables let go of the resources outside the lock.
        std::vector<Ref<Resource>> objects;
        std::vector<Ref<kithelper::Exception>> errors;
        {
            std::lock_guard<std::mutex> t(trackingLock_);
            objects.swap(objects_);
            errors.swap(errors_);
            tablesLive_ = false;
        }
    }
}

// Records the resource with a fresh allocation record in the first empty slot, growing both tables
// together by TRACK_STEP when none is free: with all 128 slots used, i is 128 and both tables
// become 256 long. Nothing is recorded while tablesLive_ is false, that is with tracking off or
// after dispose.
void Device::trackObject(Resource* object) {
    if (!object) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    std::lock_guard<std::mutex> t(trackingLock_);
    if (!tablesLive_) return;
    auto record = make<kithelper::Exception>("", "", 0);
    // The allocation record names what was allocated; that is the trace the
    // leak report shows.
    record->trace.push_back(object->className());
    auto slot = std::find(objects_.begin(), objects_.end(), nullptr);
    size_t i = static_cast<size_t>(slot - objects_.begin());
    if (slot == objects_.end()) {
        objects_.resize(objects_.size() + TRACK_STEP);
        errors_.resize(errors_.size() + TRACK_STEP);
    }
    objects_[i] = Ref<Resource>(object);
    errors_[i] = record;
}

void Device::untrackObject(Resource* object) {
    // The table's reference may be the last one: the resource goes after the
    // lock, since its destructor is outside code that may ask this device.
    Ref<Resource> gone;
    // gone was declared before this guard, so it is destroyed after the guard unlocks.
    std::lock_guard<std::mutex> t(trackingLock_);
    // Only the first slot holding object is emptied, with the record at the same index; an object
    // not in the table leaves both tables unchanged.
    for (size_t i = 0; i < objects_.size(); ++i) {
        if (objects_[i].get() == object) {
            gone = std::exchange(objects_[i], nullptr);
            errors_[i] = nullptr;
            return;
        }
    }
}

// A compacted snapshot: empty slots are skipped, and objects and errors stay paired by index.
Ref<DeviceData> Device::getDeviceData() const {
    checkDevice();
    auto data = make<DeviceData>();
    data->debug = debug;
    data->tracking = tracking;
    if (tracking) {
        std::lock_guard<std::mutex> t(trackingLock_);
        for (size_t i = 0; i < objects_.size(); ++i) {
            if (!objects_[i]) continue;
            data->objects.push_back(objects_[i]);
            data->errors.push_back(errors_[i]);
        }
    }
    return data;
}

void Device::printErrors() const { printErrors(kithelper::utils::stdErr()); }

void Device::printErrors(kithelper::Printer& out) const {
    // Both the class-wide DEBUG switch and this device's tracking flag must be on.
    if (!DEBUG || !tracking) return;
    // The report is written after the lock: the printer is outside code,
    // which may ask this device or allocate on it.
    std::vector<Ref<Resource>> objects;
    std::vector<Ref<kithelper::Exception>> errors;
    {
        std::lock_guard<std::mutex> t(trackingLock_);
        if (!tablesLive_) return;
        objects = objects_;
        errors = errors_;
    }
    static const char* const kinds[] = {"Color", "Cursor",  "Font",   "GC",         "Image",
                                        "Path",  "Pattern", "Region", "TextLayout", "Transform"};
    static const char* const labels[] = {" Color(s), ",      " Cursor(s), ",    " Font(s), ",    " GC(s), ",
                                         " Image(s), ",      " Path(s), ",      " Pattern(s), ", " Region(s), ",
                                         " TextLayout(s), ", " Transforms(s), "};
    int counts[10] = {};
    int total = 0;
    // A resource counts toward a kind when the part of its class name after the last dot matches
    // it exactly; a name with no dot is taken whole, since npos + 1 is 0. Resources of other
    // classes add to total but to no kind.
    for (const auto& o : objects) {
        if (!o) continue;
        ++total;
        std::string name = o->className();
        std::string leaf = name.substr(name.rfind('.') + 1);
        for (int k = 0; k < 10; ++k)
            if (leaf == kinds[k]) ++counts[k];
    }
    // No live tracked resource means no report at all.
    if (total == 0) return;
    std::string line = "Summary: ";
    // kinds and labels pair by index and kinds with a zero count are left out: 2 fonts and 1 GC
    // give Summary: 2 Font(s), 1 GC(s) once the trailing separator is cut.
    for (int k = 0; k < 10; ++k)
        if (counts[k]) line += std::to_string(counts[k]) + labels[k];
    // The last two characters go whatever they are: a report of resources of
    // no listed class reads "Summary".
    line.resize(line.size() - 2);
    out.writeLine(line);
    // Then each non-empty allocation record is printed in table order; its trace holds the class
    // name trackObject stored.
    for (const auto& e : errors)
        if (e) kithelper::utils::printStackTraceTo(e.get(), out);
}

// The full resolution of the device context in pixels, with its origin at 0,0.
Rectangle Device::getBounds() {
    checkDevice();
    BorrowedDC dc(*this);
    return Rectangle(0, 0, GetDeviceCaps(dc.get(), HORZRES), GetDeviceCaps(dc.get(), VERTRES));
}

// The same as the bounds here; both are virtual, so a subclass can tell them apart.
Rectangle Device::getClientArea() { return getBounds(); }

// Bits per pixel times colour planes, the same depth init tests against 8.
int Device::getDepth() {
    checkDevice();
    BorrowedDC dc(*this);
    return GetDeviceCaps(dc.get(), BITSPIXEL) * GetDeviceCaps(dc.get(), PLANES);
}

Point Device::getDPI() {
    checkDevice();
    BorrowedDC dc(*this);
    return Point(GetDeviceCaps(dc.get(), LOGPIXELSX), GetDeviceCaps(dc.get(), LOGPIXELSY));
}

int Device::computePixels(float height) {
    // A description can hold any float: a height that is no number of points
    // makes no font, and one beyond what a LOGFONT holds stops there.
    if (!std::isfinite(height)) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    BorrowedDC dc(*this);
    const double dpi = GetDeviceCaps(dc.get(), LOGPIXELSY);
    // Points to pixels: 12 points at 96 dots per inch give 0.5 + 12 * 96 / 72 = 16.5, truncated to
    // 16 and returned as -16, which asks GDI for a character height rather than a cell height. The
    // lower clamp bound is INT_MIN + 1 so that negating it still fits an int.
    const double pixels = 0.5 + static_cast<double>(height) * dpi / 72.0;
    return -static_cast<int>(std::clamp(pixels, static_cast<double>(INT_MIN + 1), static_cast<double>(INT_MAX)));
}

float Device::computePoints(const LOGFONTW& logFont, HFONT font) {
    checkDevice();
    BorrowedDC dc(*this);
    const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSY);
    // In 64 bits: a LOGFONT may hold any height, INT_MIN included.
    long long pixels;
    // A positive lfHeight is a cell height, so the font's internal leading is subtracted to get
    // the character height; a negative one already is the character height. lfHeight -16 at 96
    // dots per inch gives 16 * 72 / 96 = 12 points.
    if (logFont.lfHeight > 0) {
        // The font is selected only for the measurement and the previous object put back, so the
        // borrowed context returns as it was found.
        HGDIOBJ old = SelectObject(dc.get(), font);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc.get(), &tm);
        SelectObject(dc.get(), old);
        pixels = static_cast<long long>(logFont.lfHeight) - tm.tmInternalLeading;
    } else {
        pixels = -static_cast<long long>(logFont.lfHeight);
    }
    return static_cast<float>(static_cast<double>(pixels) * 72.0 / static_cast<double>(dpi));
}

namespace {
// Travels through the enumeration's LPARAM: the device whose scratch tables receive the fonts, and
// which kind of font is wanted.
struct EnumRecord {
    Device* device;
    bool scalable;
};

int CALLBACK enumFontFamFunc(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD type, LPARAM record) {
    // Nothing in the step can throw past the system's frames.
    auto* r = reinterpret_cast<EnumRecord*>(record);
    // 0 is also the value that, returned to EnumFontFamiliesW, ends the enumeration, so a failing
    // step stops it; getFontList calls rethrowPending once the context is back.
    return kithelper::NativeGuard::run(0,
                                       [&] { return r->device->EnumFontFamProc(logFont, metric, type, r->scalable); });
}
}  // namespace

// Sizes the scratch tables to the count the previous call found (256 on the first), then restarts
// nFonts at 0 so EnumFontFamProc fills from the start. With no face name, the first pass yields
// one entry per family and offset takes that count; each family is then enumerated again for its
// styles, appended after, and only entries from offset on become results. Pixels become points
// with the vertical dpi, e.g. 16 pixels at 96 give 12, and descriptions equal by opEquals are kept
// once.
std::vector<Ref<FontData>> Device::getFontList(const std::string& faceName, bool scalable) {
    checkDevice();
    pixels.assign(static_cast<size_t>(nFonts), 0);
    logFonts.assign(static_cast<size_t>(nFonts), LOGFONTW{});
    nFonts = 0;
    EnumRecord record{this, scalable};
    int offset = 0;
    int dpi;
    {
        BorrowedDC hdc(*this);
        auto callback = reinterpret_cast<FONTENUMPROCW>(enumFontFamFunc);
        if (faceName.empty()) {
            EnumFontFamiliesW(hdc.get(), nullptr, callback, reinterpret_cast<LPARAM>(&record));
            offset = nFonts;
            for (int i = 0; i < offset; ++i) {
                // The table may grow while the styles of a family come in.
                std::wstring family(logFonts[static_cast<size_t>(i)].lfFaceName);
                EnumFontFamiliesW(hdc.get(), family.c_str(), callback, reinterpret_cast<LPARAM>(&record));
            }
        } else {
            std::wstring family = OS::toWidez(faceName);
            EnumFontFamiliesW(hdc.get(), family.c_str(), callback, reinterpret_cast<LPARAM>(&record));
        }
        // Read before the borrowed context goes back at the end of the block.
        dpi = GetDeviceCaps(hdc.get(), LOGPIXELSY);
    }
    kithelper::NativeGuard::rethrowPending();
    std::vector<Ref<FontData>> result;
    for (int i = offset; i < nFonts; ++i) {
        float height = static_cast<float>(pixels[static_cast<size_t>(i)]) * 72.0f / static_cast<float>(dpi);
        Ref<FontData> data = FontData::createFromLogFont(logFonts[static_cast<size_t>(i)], height);
        bool seen =
            std::any_of(result.begin(), result.end(), [&](const Ref<FontData>& f) { return f->opEquals(data.get()); });
        if (!seen) result.push_back(data);
    }
    // Only the contents go; nFonts keeps the count, which sizes the next call's tables.
    logFonts.clear();
    pixels.clear();
    return result;
}

int Device::EnumFontFamProc(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD fontType, bool scalable) {
    // A font without the raster flag counts as scalable; fonts of the other kind are skipped,
    // still returning 1 so the enumeration goes on.
    bool isScalable = (fontType & RASTER_FONTTYPE) == 0;
    if (isScalable != scalable) return 1;
    // Table full: both tables grow together by TRACK_STEP, so logFonts and pixels keep the same
    // length.
    if (nFonts == static_cast<int>(logFonts.size())) {
        logFonts.resize(logFonts.size() + TRACK_STEP);
        pixels.resize(pixels.size() + TRACK_STEP);
    }
    logFonts[static_cast<size_t>(nFonts)] = *logFont;
    // Character height in pixels by the same rule as computePoints: a positive height loses the
    // internal leading, a negative one is negated.
    pixels[static_cast<size_t>(nFonts)] =
        logFont->lfHeight > 0 ? logFont->lfHeight - metric->tmInternalLeading : -logFont->lfHeight;
    ++nFonts;
    return 1;
}

// Ids outside COLOR_WHITE..COLOR_DARK_GRAY give black, pixel 0.
Ref<Color> Device::getSystemColor(int id) {
    checkDevice();
    // Red, green, blue of colours COLOR_WHITE (1) to COLOR_DARK_GRAY (16).
    static const uint8_t colors[KIT::COLOR_DARK_GRAY][3] = {
        {255, 255, 255}, {0, 0, 0},     {255, 0, 0},     {128, 0, 0},     {0, 255, 0},   {0, 128, 0},
        {255, 255, 0},   {128, 128, 0}, {0, 0, 255},     {0, 0, 128},     {255, 0, 255}, {128, 0, 128},
        {0, 255, 255},   {0, 128, 128}, {192, 192, 192}, {128, 128, 128},
    };
    int pixel = 0;
    if (id >= KIT::COLOR_WHITE && id <= KIT::COLOR_DARK_GRAY) {
        const uint8_t* c = colors[id - KIT::COLOR_WHITE];
        // Packed with red in the low byte as a COLORREF holds it: red {255, 0, 0} gives 0x0000FF,
        // blue {0, 0, 255} gives 0xFF0000.
        pixel = c[2] << 16 | c[1] << 8 | c[0];
    }
    return Color::createFromHandle(this, pixel);
}

Ref<Font> Device::getSystemFont() {
    checkDevice();
    // A stock object: the font is made over the system's handle, not from a description.
    return Font::createFromHandle(this, static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
}

bool Device::loadFont(const std::string& path) {
    checkDevice();
    // A NUL inside the path would end it early and load another file.
    if (path.find('\0') != std::string::npos) return false;
    // On a system that fails this check nothing is loaded and false comes back. FR_PRIVATE keeps
    // the font to this process until it ends or the font is removed.
    if (OS::IsWinNT && OS::WIN32_VERSION >= OS::makeVersion(4, 10)) {
        std::wstring wide = OS::toWidez(path);
        return AddFontResourceExW(wide.c_str(), FR_PRIVATE, nullptr) != 0;
    }
    return false;
}

// Warnings are not kept: the getter answers false after the device check, and the setter ignores
// its argument.
bool Device::getWarnings() const {
    checkDevice();
    return false;
}

void Device::setWarnings(bool) { checkDevice(); }

void Device::checkGdip() {
    // Started once per device; a failed start leaves gdipToken at 0, so the next call tries again.
    if (gdipToken) return;
    // The process error mode comes back however the start ends.
    kithelper::OnExit mode([previous = SetErrorMode(SEM_FAILCRITICALERRORS)] { SetErrorMode(previous); });
    // Raised after the error mode was changed; the OnExit guard restores it as the error leaves.
    if (!Gdip::isAvailable()) KIT::errorWithDetail(KIT::ERROR_NO_GRAPHICS_LIBRARY, nullptr, " [GDI+ is required]");
    internal::gdip::GdiplusStartupInput input{};
    input.GdiplusVersion = 1;
    ULONG_PTR token = 0;
    if (Gdip::Startup(&token, &input) == Gdip::Ok) gdipToken = token;
}

// 0 means no error and gives an empty string; otherwise, e.g., 5 gives [GetLastError=0x5] with a
// leading space.
std::string Device::lastErrorSuffix(DWORD error) {
    if (error == 0) return {};
    return " [GetLastError=0x" + hex(error) + "]";
}

std::string Device::getLastError() { return lastErrorSuffix(GetLastError()); }

// GetLastError is read before any other call here can change it. The prefix carries no 0x, unlike
// lastErrorSuffix, and comes back alone when the system has no text for the code.
std::string Device::getLastErrorText() {
    DWORD error = GetLastError();
    if (error == 0) return {};
    std::string prefix = "[GetLastError=" + hex(error) + "] ";
    const std::wstring message = OS::systemMessage(error, LANG_USER_DEFAULT);
    if (message.empty()) return prefix;
    return prefix + OS::fromWide(message.data(), static_cast<int>(message.size()));
}

}  // namespace kit::graphics
