// The base of every drawing surface that owns graphics resources: the display
// and the printer derive from it.
//
// A device tracks the resources allocated on it when asked (by default it
// does), and reports those still alive when it is disposed. It starts GDI+
// for its resources on first need, knows its metrics, its sixteen fixed
// colours and its system font, and on an 8-bit palette display owns the
// logical palette that colours claim entries of.
//
// Creation is two-phase: a subclass's factory constructs the object, then
// calls createDevice(data), which runs the virtual create and init hooks;
// dispose runs releaseDevice and destroy.
//
// Locks: construction, dispose, isDisposed and findDevice hold the class
// monitor (process-wide, re-entrant); the tracking tables have their own lock,
// taken inside the class monitor, never the reverse.
#pragma once

#include "kit/graphics/Win32.h"
#include <usp10.h>

#include <mutex>
#include <source_location>
#include <string>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Drawable.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontData.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Resource.h"
#include "kit/internal/win32/Handles.h"
#include "kit/kithelper/Exception.h"
#include "kit/kithelper/Runnable.h"

namespace kit::kithelper {
class Printer;
}

namespace kit::graphics {

// Construction options, and the snapshot of the tracking tables.
class DeviceData : public Object {
public:
    bool debug = false;
    bool tracking = false;
    std::vector<Ref<kithelper::Exception>> errors;  // allocation record per object
    std::vector<Ref<Resource>> objects;
};

class Device : public Object, public Drawable {
public:
    // Default of `debug` and `tracking` for every new device, and the switch
    // that lets the leak report print at all.
    static inline bool DEBUG = true;

    // The device to use when a resource is created without one: runs the
    // finder (installed by the display) and hands out what it found, once.
    static Ref<Device> findDevice();
    static void setDeviceFinder(Ref<kithelper::Runnable> finder);
    // What the finder sets.
    static void setCurrentDevice(Ref<Device> device);

    // The class monitor.
    static std::recursive_mutex& classMonitor();

    // The raised error names the caller (`where`), not this check. Virtual:
    // the operations of this class answer a subclass's rules (a display's
    // thread, its release) as its own operations do.
    virtual void checkDevice(std::source_location where = std::source_location::current()) const;
    // Starts GDI+ for this device unless it runs already; error 16 when GDI+
    // is missing.
    virtual void checkGdip();
    virtual void dispose();
    bool isDisposed() const;

    void trackObject(Resource* object);
    void untrackObject(Resource* object);
    Ref<DeviceData> getDeviceData() const;
    // The leak report: a summary line and one allocation record per live
    // tracked resource, to `out` (the standard error stream by default). It
    // is written from a copy of the tables, after their lock.
    void printErrors() const;
    void printErrors(kithelper::Printer& out) const;

    virtual Rectangle getBounds();
    virtual Rectangle getClientArea();
    int getDepth();
    virtual Point getDPI();
    // The negative pixel height of a font of `height` points, held to int's
    // range; error 5 for an infinite or NaN height.
    int computePixels(float height);
    // The height in points of a font; checks the device first, since a
    // disposed device has no context left to measure with.
    float computePoints(const LOGFONTW& logFont, HFONT font);

    // The installed fonts of one face (or of every face when `faceName` is
    // empty), scalable or not, each style once.
    std::vector<Ref<FontData>> getFontList(const std::string& faceName, bool scalable);
    // One font of the enumeration; always 1 (go on).
    int EnumFontFamProc(const LOGFONTW* logFont, const TEXTMETRICW* metric, DWORD fontType, bool scalable);

    virtual Ref<Color> getSystemColor(int id);
    virtual Ref<Font> getSystemFont();
    // Loads a font file privately for this process.
    [[nodiscard]] bool loadFont(const std::string& path);
    bool getWarnings() const;
    void setWarnings(bool warnings);

    // " [GetLastError=0x...]" for the calling thread's last error, or "".
    static std::string getLastError();
    static std::string lastErrorSuffix(DWORD error);
    // "[GetLastError=...] " and the system's text for it, or "".
    static std::string getLastErrorText();

    bool debug = DEBUG;
    bool tracking = DEBUG;
    internal::win32::UniquePalette hPalette;
    std::vector<int> colorRefCount;  // one use count per palette entry
    Ref<Font> systemFont;
    std::vector<const SCRIPT_PROPERTIES*> scripts;
    ULONG_PTR gdipToken = 0;

    // Scratch tables of the font enumeration.
    int nFonts = 256;
    std::vector<LOGFONTW> logFonts;
    std::vector<int> pixels;

protected:
    Device() = default;
    // The second phase of construction; see the header comment.
    void createDevice(const DeviceData* data);

    // Hooks of the subclasses.
    virtual void create(const DeviceData* data) {}
    virtual void init();
    // Frees what init made. (The root object's release is its reference
    // count, hence the longer name.)
    virtual void releaseDevice();
    virtual void destroy() {}

private:
    mutable std::mutex trackingLock_;
    std::vector<Ref<kithelper::Exception>> errors_;
    std::vector<Ref<Resource>> objects_;
    bool tablesLive_ = false;
    bool disposed_ = false;
    bool disposing_ = false;  // dispose is running its release
};

}  // namespace kit::graphics
