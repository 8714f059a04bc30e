// Every public operation of every graphics resource and device, called on a
// disposed object ("Graphic is disposed", "Device is disposed") and with null
// for each object parameter ("Argument cannot be null"). The operations come
// from the headers (DisposedCalls.inc, see support/DisposedCalls.h).
#include <gtest/gtest.h>

#include "TestDevice.h"
#include "kit/internal/win32/OS.h"
#include "support/DisposedGraphics.h"

#include "DisposedCalls.inc"

using namespace kit::graphics;
using namespace api_calls;
using kit::KIT;
using testing_support::ScreenDevice;

// Every sample and call shares one screen device, opened on first use. OS::initialize runs first,
// inside the same one-time initializer.
Device* api_calls::sampleDevice() {
    static Ref<ScreenDevice> d = [] {
        kit::internal::win32::OS::initialize();
        return ScreenDevice::open();
    }();
    // Callers get a raw pointer, and the static Ref holds the device for as long as the program
    // runs.
    return d.get();
}

namespace {

// Maps each class's qualified name to a way of building a fresh live object of that class.
// resourceSample covers the Resource types. The GC sample draws on a new 8 x 8 image, and the
// Pattern sample comes from newPattern.
const Samples& samples() {
    // Device has no resourceSample, so its entry spells out its three parts by hand: a factory
    // that opens a new screen device, a disposal through dynamic_cast, and the error expected once
    // it is disposed, ERROR_DEVICE_DISPOSED rather than the graphic one.
    static const Samples s = {
        {"kit::graphics::Color", resourceSample<Color>([] { return Color::create(sampleDevice(), 1, 2, 3); })},
        {"kit::graphics::Cursor", resourceSample<Cursor>([] { return Cursor::create(sampleDevice(), 0); })},
        {"kit::graphics::Font",
         resourceSample<Font>([] { return Font::create(sampleDevice(), "Tahoma", 10, KIT::NORMAL); })},
        {"kit::graphics::GC",
         resourceSample<GC>([] { return GC::create(Image::withSize(sampleDevice(), 8, 8).get()); })},
        {"kit::graphics::Image", resourceSample<Image>([] { return Image::withSize(sampleDevice(), 8, 8); })},
        {"kit::graphics::Path", resourceSample<Path>([] { return Path::create(sampleDevice()); })},
        {"kit::graphics::Pattern", resourceSample<Pattern>([] { return newPattern(); })},
        {"kit::graphics::Region", resourceSample<Region>([] { return Region::create(sampleDevice()); })},
        {"kit::graphics::TextLayout", resourceSample<TextLayout>([] { return TextLayout::create(sampleDevice()); })},
        {"kit::graphics::Transform", resourceSample<Transform>([] { return Transform::create(sampleDevice()); })},
        {"kit::graphics::Device",
         {[](Fixture&) -> Ref<Object> { return ScreenDevice::open(); },
          [](Object* o) { dynamic_cast<Device*>(o)->dispose(); }, KIT::ERROR_DEVICE_DISPOSED}},
    };
    return s;
}

// Operations that answer on a disposed object by design.
const Exceptions& answersDisposed() {
    // Reasons used by several entries are named once here, so entries with the same cause read the
    // same.
    static const std::string idempotent = "disposal is idempotent";
    static const std::string state = "answers the state it asks about";
    static const std::string root = "equality and hash answer for any object";
    // Creation and disposal of a resource can come after its device's disposal, as the Device
    // tests show when a resource is disposed after its device, so these two calls cannot require a
    // live device.
    static const std::string tracking =
        "called by the resources' own creation and disposal, which may come after "
        "the device's: no device check";
    // Keys are operation signatures written as Class.method(parameter types). Each one names an
    // operation that is expected to answer on a disposed object instead of raising the disposed
    // error, and the value gives the reason.
    static const Exceptions e = {
        {"Resource.dispose()", idempotent},
        {"Device.dispose()", idempotent},
        {"Resource.isDisposed()", state},
        {"Device.isDisposed()", state},
        {"Color.equals(const Object*)", root},
        {"Color.hashCode()", root},
        {"GC.equals(const Object*)", root},
        {"Device.trackObject(Resource*)", tracking},
        {"Device.untrackObject(Resource*)", tracking},
        {"Device.printErrors()", "the leak report is made while the device is disposed"},
        {"Device.printErrors(Printer&)", "the leak report is made while the device is disposed"},
        {"Device.computePixels(float)", "a conversion of the device's resolution: no device check"},
        {"Device.checkGdip()", "starting GDI+ for the process needs no live device: no device check"},
        {"GC.flush()", "does nothing outside the advanced mode and checks no handle"},
    };
    return e;
}

// Operations whose object parameter may be null.
const Exceptions& takesNull() {
    // Setters that take null as "back to the default" share this one reason.
    static const std::string resets =
        "null sets the default (no pattern, no clip, the system font, solid lines, "
        "the identity)";
    static const std::string selection = "null draws the selection in the system's selection colours";
    // The drawing code's own steps, given the handles it made: the system
    // refuses a null handle, and the step then draws or measures nothing.
    static const std::string nativeNone = "the system call refuses the null handle: nothing drawn or measured";
    // For createFromHandle a null handle is wrapped as given, and the check belongs to whoever
    // made the handle.
    static const std::string wraps = "wraps the handle the caller made, which the caller has checked";
    // Keys add the parameter name after the signature, with fds[0] naming the first element of a
    // vector argument. A plain string means the null is accepted. The Font.create entry instead
    // pairs an error code with its reason: it expects ERROR_ARGUMENT_NOT_VALID where a null
    // argument would otherwise give ERROR_ARGUMENT_NULL.
    static const Exceptions e = {
        {"Color.equals(const Object*) other=null", "equality with null answers false"},
        {"GC.equals(const Object*) other=null", "equality with null answers false"},
        {"Device.untrackObject(Resource*) object=null", "an object that is not tracked changes nothing"},
        {"GC.drawImageScaled(Image*, int, int, int, int, int, int, int, int) image=null",
         "a zero size draws nothing before the image is looked at"},
        {"GC.setBackgroundPattern(Pattern*) pattern=null", resets},
        {"GC.setForegroundPattern(Pattern*) pattern=null", resets},
        {"GC.setClippingPath(Path*) path=null", resets},
        {"GC.setClippingRect(const Rectangle*) rect=null", resets},
        {"GC.setClippingRegion(Region*) region=null", resets},
        {"GC.setFont(Font*) font=null", resets},
        {"GC.setLineDash(const vector<int>*) dashes=null", resets},
        {"GC.setTransform(Transform*) transform=null", resets},
        {"TextLayout.setFont(Font*) font=null", "null takes the device's system font"},
        {"Device.setDeviceFinder(Ref<Runnable>) finder=null", "null removes the finder"},
        {"Device.setCurrentDevice(Ref<Device>) device=null", "null clears the current device"},
        {"Font.create(Device*, const vector<Ref<FontData>>&) fds[0]=null",
         {KIT::ERROR_ARGUMENT_NOT_VALID, "a null entry is a font description that is not valid"}},
        {"GC.deleteGdipBrush(GpBrush*) brush=null", "deleting nothing does nothing"},
        {"GC.setClippingHandle(HRGN) hRgn=null", resets},
        {"GC.measureSpace(GpFont*, GpStringFormat*) format=null", "null measures with the default format"},
        {"GC.measureSpace(GpFont*, GpStringFormat*) font=null", nativeNone},
        {"Font.createFromHandle(Device*, HFONT) handle=null", wraps},
        {"Image.createFromHandle(Device*, int, HANDLE) handle=null", wraps},
        {"GC.createGdipFont(HDC, HFONT) hfont=null", nativeNone},
        {"Device.computePoints(const LOGFONTW&, HFONT) font=null", nativeNone},
        {"GC.drawRoundRectangleGdip(GpGraphics*, GpPen*, int, int, int, int, int, int) graphics=null", nativeNone},
        {"GC.drawRoundRectangleGdip(GpGraphics*, GpPen*, int, int, int, int, int, int) pen=null", nativeNone},
        {"GC.fillRoundRectangleGdip(GpGraphics*, GpBrush*, int, int, int, int, int, int) graphics=null", nativeNone},
        {"GC.fillRoundRectangleGdip(GpGraphics*, GpBrush*, int, int, int, int, int, int) brush=null", nativeNone},
        {"GC.drawBitmapWithMask(HBITMAP, HBITMAP, const ImageDrawing&, bool) colorBitmap=null", nativeNone},
        {"GC.drawBitmapWithMask(HBITMAP, HBITMAP, const ImageDrawing&, bool) maskBitmap=null", nativeNone},
        {"GC.drawBitmapClippedToMask(HDC, HDC, const ImageDrawing&) srcHdc=null", nativeNone},
        {"GC.drawBitmapClippedToMask(HDC, HDC, const ImageDrawing&) maskHdc=null", nativeNone},
        {"TextLayout.setStyle(TextStyle*, int, int) style=null", "null removes the styling of the range"},
        {"TextLayout.getOffset(int, int, vector<int>*) trailing=null", "null asks for the offset alone"},
        {"TextLayout.getOffsetAtPoint(const Point*, vector<int>*) trailing=null", "null asks for the offset alone"},
        {"TextLayout.computeRuns(GC*) gc=null", "null measures on a context of the layout's device"},
        {"TextLayout.drawWithSelection(GC*, int, int, int, int, Color*, Color*) selectionForeground=null", selection},
        {"TextLayout.drawWithSelection(GC*, int, int, int, int, Color*, Color*) selectionBackground=null", selection},
        {"TextLayout.drawWithFlags(GC*, int, int, int, int, Color*, Color*, int) selectionForeground=null", selection},
        {"TextLayout.drawWithFlags(GC*, int, int, int, int, Color*, Color*, int) selectionBackground=null", selection},
    };
    return e;
}

// The GraphicsDisposed suite takes answersDisposed and takesNull as its exceptions to the disposed
// and null checks described at the top of the file.
QL_DISPOSED_AND_NULL_TESTS(GraphicsDisposed, answersDisposed(), takesNull())

}  // namespace
