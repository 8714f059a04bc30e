/*
 * Tests Device tracking and its leak report, its lifecycle, metrics, system colours and fonts, the
 * last-error texts, the device finder and GDI+ start-up. The leak namespace supplies small
 * Resource subclasses whose class names the report counts; each is tracked once constructed and
 * only marks itself dead when destroyed. Lines keeps every line a device prints, so tests can
 * compare the report line by line. Some tests make the printer or a resource's destructor call
 * back into the device, to show that neither runs under the tracking lock.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/Deadlocks.h"
#include "support/KitErrors.h"
#include "TestDevice.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/utils.h"

using namespace kit::graphics;
using kit::KIT;
using kit::Ref;
using testing_support::ScreenDevice;

namespace leak {
// Resources named like the toolkit's, so the report counts them by class.
class Image : public Resource {
public:
    // init() runs after Resource(d) has stored the device, and it is what puts the object in the
    // device's tables, so every leak type is tracked as soon as it is built.
    explicit Image(Device* d) : Resource(d) { init(); }
    bool isDisposed() const override { return live == false; }
    void destroy() override { live = false; }
    bool live = true;
};
class Font : public Image {
    using Image::Image;
};
// Of no class the report counts.
class Stray : public Image {
    using Image::Image;
};
// Runs `atEnd` when it goes.
class Watched : public Image {
public:
    using Image::Image;
    // The callback runs inside the destructor, so it sees the device's tables at the moment the
    // last reference is dropped.
    ~Watched() override {
        if (atEnd) atEnd();
    }
    std::function<void()> atEnd;
};
}  // namespace leak

namespace {
struct Lines : kit::kithelper::Printer {
    std::vector<std::string> lines;
    void writeLine(std::string_view l) override { lines.emplace_back(l); }
};
}  // namespace

TEST(Device, TracksAndReportsLeaks) {
    auto device = ScreenDevice::open();
    EXPECT_TRUE(device->tracking);
    Ref<leak::Image> a(new leak::Image(device.get())), b(new leak::Image(device.get()));
    Ref<leak::Font> f(new leak::Font(device.get()));
    Ref<leak::Image> gone(new leak::Image(device.get()));
    gone->dispose();
    EXPECT_TRUE(gone->isDisposed());
    EXPECT_KIT_ERROR(gone->getDevice(), KIT::ERROR_GRAPHIC_DISPOSED);
    gone->dispose();  // harmless

    auto data = device->getDeviceData();
    // gone left the tables when it was disposed, so three entries remain in creation order: a, b,
    // then f.
    ASSERT_EQ(data->objects.size(), 3u);
    EXPECT_EQ(data->objects[0].get(), a.get());
    EXPECT_EQ(data->objects[2].get(), f.get());
    EXPECT_EQ(data->errors.size(), 3u);

    Lines out;
    device->printErrors(out);
    // Seven lines: the summary, then two lines for each of the three leaked objects, the second of
    // which names the class.
    ASSERT_EQ(out.lines.size(), 7u);
    // Counts go by class name, so leak::Font is counted apart from its base Image.
    EXPECT_EQ(out.lines[0], "Summary: 1 Font(s), 2 Image(s)");
    EXPECT_EQ(out.lines[1], "Exception in (0): ");
    EXPECT_EQ(out.lines[2], "trc leak.Image");

    device->dispose();
    EXPECT_TRUE(device->isDisposed());
    EXPECT_EQ(device->destroyed, 1);
    device->dispose();
    EXPECT_EQ(device->destroyed, 1);
    EXPECT_KIT_ERROR(device->getBounds(), KIT::ERROR_DEVICE_DISPOSED);
    EXPECT_KIT_ERROR(device->getDeviceData(), KIT::ERROR_DEVICE_DISPOSED);
    // Resources of a disposed device no longer dispose themselves.
    a->dispose();
    EXPECT_FALSE(a->isDisposed());
}

TEST(Device, TablesGrowAndForgetByIdentity) {
    auto device = ScreenDevice::open();
    std::vector<Ref<leak::Image>> images;
    // 129 resources, one more than 128, make the tables grow, and the last one still sits at index
    // 128.
    for (int i = 0; i < 129; ++i) images.emplace_back(new leak::Image(device.get()));
    auto data = device->getDeviceData();
    ASSERT_EQ(data->objects.size(), 129u);
    EXPECT_EQ(data->objects[128].get(), images[128].get());
    // Never tracked: untracking it changes nothing.
    DeviceData options;
    // A default DeviceData turns tracking off, as WithoutTracking shows, so stranger is in no
    // table.
    auto other = ScreenDevice::open(&options);
    Ref<leak::Image> stranger(new leak::Image(other.get()));
    device->untrackObject(stranger.get());
    EXPECT_EQ(device->getDeviceData()->objects.size(), 129u);
    images[5]->dispose();
    EXPECT_EQ(device->getDeviceData()->objects.size(), 128u);
    Ref<leak::Image> again(new leak::Image(device.get()));
    // The slot freed by images[5] is reused by the next resource, so again appears at the same
    // position in objects.
    EXPECT_EQ(device->getDeviceData()->objects[5].get(), again.get());
    Lines quiet;
    for (auto& i : images) i->dispose();
    again->dispose();
    device->printErrors(quiet);
    // With every tracked resource disposed the report is empty, without even a summary line.
    EXPECT_TRUE(quiet.lines.empty());
    // Only unlisted classes left: no counts, and the summary still loses its
    // last two characters.
    Ref<leak::Stray> stray(new leak::Stray(device.get()));
    device->printErrors(quiet);
    ASSERT_EQ(quiet.lines.size(), 3u);
    EXPECT_EQ(quiet.lines[0], "Summary");
    stray->dispose();
    device->dispose();
    other->dispose();
}

// The printer of the report and the destructor of a resource the tables let
// go are outside code: they may ask the device or allocate on it.
TEST(Device, ReportAndForgettingRunOutsideCodeOutsideTheTrackingLock) {
    auto device = ScreenDevice::open();
    Ref<leak::Image> kept(new leak::Image(device.get()));
    struct Asking : Lines {
        Device* device;
        std::vector<Ref<leak::Image>> made;
        void writeLine(std::string_view l) override {
            Lines::writeLine(l);
            device->getDeviceData();
            made.emplace_back(new leak::Image(device));
        }
    } out;
    out.device = device.get();
    // Each writeLine asks the device for its data and tracks a new image. This finishes only if
    // the report calls the printer outside the tracking lock.
    qltest::finishes("a printer that asks the device", [&] { device->printErrors(out); });
    // The summary was built before any printed line made an image, so it still counts only kept.
    EXPECT_EQ(out.lines.front(), "Summary: 1 Image(s)");
    EXPECT_EQ(device->getDeviceData()->objects.size(), 1 + out.made.size());

    int seen = -1;
    auto* watched = new leak::Watched(device.get());
    watched->atEnd = [&] { seen = static_cast<int>(device->getDeviceData()->objects.size()); };
    // The device's reference is the only one.
    qltest::finishes("untracking a resource whose end asks the device", [&] { device->untrackObject(watched); });
    // seen equals the count without watched: it was already out of the tables when its destructor
    // ran.
    EXPECT_EQ(seen, static_cast<int>(1 + out.made.size()));
    kept->dispose();
    for (auto& m : out.made) m->dispose();
    device->dispose();
}

TEST(Device, WithoutTracking) {
    DeviceData options;
    auto device = ScreenDevice::open(&options);
    // A device opened with a default DeviceData neither tracks objects nor records errors, so its
    // report prints nothing.
    EXPECT_FALSE(device->tracking);
    Ref<leak::Image> a(new leak::Image(device.get()));
    auto data = device->getDeviceData();
    EXPECT_TRUE(data->objects.empty());
    EXPECT_TRUE(data->errors.empty());
    Lines out;
    device->printErrors(out);
    EXPECT_TRUE(out.lines.empty());
    device->dispose();
}

TEST(Device, MetricsColoursAndFonts) {
    auto device = ScreenDevice::open();
    kit::graphics::Rectangle bounds = device->getBounds();
    EXPECT_GT(bounds.width, 0);
    EXPECT_EQ(device->getClientArea(), bounds);
    EXPECT_GE(device->getDepth(), 8);
    Point dpi = device->getDPI();
    if (dpi.y == 96) {
        // 10 points at 96 dpi is 10 * 96 / 72 = 13.33, rounded and negated to -13; at 120 dpi,
        // 16.67 rounds to 17, giving -17.
        EXPECT_EQ(device->computePixels(10.0f), -13);
    }
    if (dpi.y == 120) {
        EXPECT_EQ(device->computePixels(10.0f), -17);
    }
    EXPECT_EQ(device->getSystemColor(0)->getRGB(), RGB(0, 0, 0));
    EXPECT_EQ(device->getSystemColor(17)->getRGB(), RGB(0, 0, 0));
    EXPECT_EQ(device->getSystemColor(15)->getRGB(), RGB(192, 192, 192));
    EXPECT_EQ(device->getSystemColor(3)->handle, 0xFF);
    ASSERT_TRUE(device->systemFont);
    EXPECT_NE(device->systemFont->handle, nullptr);
    // Colours made over a value are not tracked.
    EXPECT_TRUE(device->getDeviceData()->objects.empty());
    auto c = device->getSystemColor(1);
    c->dispose();
    EXPECT_KIT_ERROR(c->getRed(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_EQ(c->toString(), "Color {*DISPOSED*}");
    kit::internal::win32::OS::initialize();  // the system's version decides whether fonts load at all
    EXPECT_FALSE(device->loadFont("C:\\no such font.ttf"));
    // A NUL inside the path ends it early: such a path names no font file,
    // not the one its first part names.
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    std::string font = kit::internal::win32::OS::fromWide(windows) + "\\Fonts\\DejaVuSans.ttf";
    // The same path without the NUL must load, so the refusal here comes from the NUL and not from
    // a missing file.
    EXPECT_FALSE(device->loadFont(font + std::string(1, '\0') + "x"));
    EXPECT_TRUE(device->loadFont(font));
    device->dispose();
}

TEST(Device, LastErrorTextsAndFinder) {
    // The suffix shows the code in hex (1400 = 0x578) and is empty for 0. getLastErrorText, by
    // contrast, starts with the code in decimal.
    EXPECT_EQ(Device::lastErrorSuffix(1400), " [GetLastError=0x578]");
    EXPECT_EQ(Device::lastErrorSuffix(0), "");
    SetLastError(0);
    EXPECT_EQ(Device::getLastErrorText(), "");
    SetLastError(2);
    std::string text = Device::getLastErrorText();
    EXPECT_EQ(text.rfind("[GetLastError=2] ", 0), 0u) << text;

    auto device = ScreenDevice::open();
    EXPECT_FALSE(Device::findDevice());
    Device::setDeviceFinder(
        kit::kithelper::Runnable::fromDelegate([d = device.get()] { Device::setCurrentDevice(Ref<Device>(d)); }));
    EXPECT_EQ(Device::findDevice().get(), device.get());
    Ref<leak::Image> found(new leak::Image(nullptr));
    EXPECT_EQ(found->getDevice().get(), device.get());
    Device::setDeviceFinder(nullptr);
    EXPECT_KIT_ERROR(leak::Image(nullptr), KIT::ERROR_ARGUMENT_NULL);
    device->dispose();
}

TEST(Device, StartsGdiplus) {
    auto device = ScreenDevice::open();
    device->checkGdip();
    EXPECT_NE(device->gdipToken, 0u);
    ULONG_PTR token = device->gdipToken;
    // checkGdip starts GDI+ once: a second call keeps the token, and disposing the device clears
    // it to 0.
    device->checkGdip();
    EXPECT_EQ(device->gdipToken, token);
    device->dispose();
    EXPECT_EQ(device->gdipToken, 0u);
}

TEST(Device, FontList) {
    auto device = ScreenDevice::open();
    // The full list, asked for with an empty name, holds no two equal entries. A name filters the
    // list to that face only, and an unknown face gives an empty list.
    auto all = device->getFontList("", true);
    ASSERT_FALSE(all.empty());
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j) ASSERT_FALSE(all[i]->opEquals(all[j].get())) << all[i]->getName();
    std::string name = all.front()->getName();
    auto one = device->getFontList(name, true);
    ASSERT_FALSE(one.empty());
    for (const auto& f : one) EXPECT_EQ(f->getName(), name);
    EXPECT_TRUE(device->getFontList("No Such Face At All", true).empty());
    device->dispose();
    EXPECT_KIT_ERROR(device->getFontList("", true), KIT::ERROR_DEVICE_DISPOSED);
}
