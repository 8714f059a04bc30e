// The resource managers, registries and descriptors made, used and ended,
// many times, in each way they can end: a manager disposed, a registry
// dropped or its display released, a descriptor's resource made through a
// manager and destroyed. Afterwards the process holds what it held before:
// the system's drawing objects, the display's dispose runnables, the display's
// resource manager's count and the process-wide registries
// (support/LifetimesFramework.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/graphics/Font.h"
#include "kit/graphics/FontData.h"
#include "kit/graphics/Image.h"
#include "kitx/ui/resource/ColorDescriptor.h"
#include "kitx/ui/resource/ColorRegistry.h"
#include "kitx/ui/resource/DerivedImageDescriptor.h"
#include "kitx/ui/resource/DeviceResourceManager.h"
#include "kitx/ui/resource/FileImageDescriptor.h"
#include "kitx/ui/resource/FontDescriptor.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/resource/ImageRegistry.h"
#include "kitx/ui/resource/LocalResourceManager.h"
#include "kitx/ui/resource/MissingImageDescriptor.h"
#include "kitx/ui/resource/UIResources.h"
#include "support/LifetimeWays.h"
#include "support/LifetimesFramework.h"

#include "LifetimeClasses.inc"

namespace {

using namespace kitx::ui::resource;
using namespace qltest::lifetimes::widget_ways;
using kit::graphics::FontData;
using kit::graphics::RGB;
using kit::kithelper::make;
using qltest::lifetimes::Row;
using qltest::lifetimes::Way;

// Every FileImageDescriptor and registry entry below wraps these same bytes under the name
// dot.gif. Each way therefore decodes a stored image, not an empty file.
const uint8_t kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                        0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// Each call makes new FontData objects, two per list, so every descriptor, record and registry
// below holds its own list. The second name is non-ASCII UTF-8 bytes.
FontList fonts() { return {make<FontData>("Tahoma", 9, 0), make<FontData>("\xe5\xae\x8b\xe4\xbd\x93", 9, 0)}; }

// The descriptor's resource made twice through a local manager over the
// display's own, destroyed twice, and the local manager disposed; or made
// and left for the local manager's dispose.
std::vector<Way> descriptorWays(const std::function<Ref<DeviceResourceDescriptor>()>& make) {
    // Each way captures make by value, so the runnable can still call it after descriptorWays has
    // returned and its argument is gone.
    return {
        {"its resource made and destroyed",
         [make] {
             // A local manager layered over the display's shared manager. Creating and destroying
             // through it is the path application code uses.
             auto local = kit::kithelper::make<LocalResourceManager>(UIResources::getManager(display()));
             // The descriptor is made once here so that both creates and both destroys name the
             // same descriptor.
             Ref<DeviceResourceDescriptor> d = make();
             (void)local->create(d);
             (void)local->create(d);
             // The two destroys match the two creates, so nothing should be left for the dispose
             // below to free.
             local->destroy(d);
             local->destroy(d);
             // This dispose runs with nothing left to free. It covers the empty case; the next way
             // covers the full one.
             local->dispose();
         }},
        {"its resource left to its manager's dispose",
         [make] {
             // Here the made resource is never destroyed, so only the local manager's dispose can
             // give it back.
             auto local = kit::kithelper::make<LocalResourceManager>(UIResources::getManager(display()));
             (void)local->create(make());
             local->dispose();
         }},
    };
}

// A registry's ways: dropped while its display lives, and its display
// released. A registry is its display's until the display ends, which clears
// it (its fonts and colours go then): one dropped earlier stays on the
// display's dispose list, by design, so that count is named, not compared.
template <class R>
std::vector<Way> registryWays(const std::function<Ref<R>(Display*)>& make) {
    // Clearing the caches frees the colours or fonts the registry made. The registry object itself
    // stays on the display's dispose list until that display ends.
    Way dropped{"cleared and dropped while its display lives", [make] { make(display())->clearCaches(); }};
    // A held entry names a tally that is expected to differ after this way, with the reason. It
    // replaces a comparison of that tally.
    dropped.held["display dispose runnables"] = "the display holds the registry until it ends, and clears it then";
    // This is the same retention as above, seen as memory: the registry's own bytes stay reachable
    // from the display.
    dropped.held["heap bytes in use"] = "the registry itself, held on the display's dispose list until it ends";
    // The second way makes the registry on a display of its own, so ending that display is what
    // clears and releases the registry.
    return {
        dropped,
        {"its display released", [make] { onOwnDisplay([&](Display* d) { make(d); }); }, kDisplayRuns, kDisplayWhy,
         false},
    };
}

// The get after the put makes an actual colour from the RGB. Without it the registry would hold no
// drawing object and the way would check nothing.
Ref<ColorRegistry> colours(Display* d) {
    // With OnDisplayDispose::Clear, the registry is cleared when its display ends.
    Ref<ColorRegistry> r = ColorRegistry::createWithDisplay(d, OnDisplayDispose::Clear);
    r->put("accent", RGB(10, 20, 30));
    (void)r->get("accent");
    return r;
}

// Asking for the regular, bold and italic forms makes each variant, so every font the registry can
// make is in play when it ends.
Ref<FontRegistry> fontRegistry(Display* d) {
    Ref<FontRegistry> r = FontRegistry::createForDisplay(d, OnDisplayDispose::Clear);
    r->put("heading", fonts());
    (void)r->get("heading");
    (void)r->getBold("heading");
    (void)r->getItalic("heading");
    return r;
}

// The table is built once and shared by both tests. Each row's name must match an entry in
// lifetime_classes::resources for the coverage test to find it.
const std::vector<Row>& rows() {
    static const std::vector<Row> r = {
        {"kitx::ui::resource::RGBColorDescriptor",
         descriptorWays([] { return Ref<DeviceResourceDescriptor>(make<RGBColorDescriptor>(RGB(1, 2, 3))); })},
        {"kitx::ui::resource::ArrayFontDescriptor",
         descriptorWays([] { return Ref<DeviceResourceDescriptor>(make<ArrayFontDescriptor>(fonts())); })},
        {"kitx::ui::resource::MissingImageDescriptor",
         descriptorWays([] { return Ref<DeviceResourceDescriptor>(MissingImageDescriptor::getInstance()); })},
        {"kitx::ui::resource::DerivedImageDescriptor", descriptorWays([] {
             // A derived descriptor over a file descriptor. Making its image also decodes the
             // base, so the base's resources count too.
             return Ref<DeviceResourceDescriptor>(make<DerivedImageDescriptor>(
                 Ref<ImageDescriptor>(make<FileImageDescriptor>(EmbeddedFile{kGif, "dot.gif"})),
                 kit::graphics::Image::IMAGE_GRAY));
         })},
        {"kitx::ui::resource::FileImageDescriptor", descriptorWays([] {
             return Ref<DeviceResourceDescriptor>(make<FileImageDescriptor>(EmbeddedFile{kGif, "dot.gif"}));
         })},
        {"kitx::ui::resource::ImageRegistry::OriginalImageDescriptor",
         {{"its image made and destroyed, then the original disposed",
           [] {
               // The test owns the original image. It is disposed only after the local manager is
               // done with the descriptor that wraps it.
               Ref<kit::graphics::Image> original = kit::graphics::Image::withSize(display(), 8, 8);
               auto local = make<LocalResourceManager>(UIResources::getManager(display()));
               auto d = make<ImageRegistry::OriginalImageDescriptor>(original, display());
               (void)local->create(Ref<DeviceResourceDescriptor>(d));
               local->destroy(Ref<DeviceResourceDescriptor>(d));
               local->dispose();
               // Disposing the original last shows that the descriptor's made image is separate
               // from it and was already destroyed.
               original->dispose();
           }}}},
        {"kitx::ui::resource::FontRegistry::FontRecord",
         {{"disposed",
           [] {
               // The record holds a font made from the data. getBold and getItalic make derived
               // fonts, which the record's dispose must also free.
               auto record = make<FontRegistry::FontRecord>(kit::graphics::Font::create(display(), fonts()), fonts());
               (void)record->getBold();
               (void)record->getItalic();
               record->dispose();
           }}}},
        {"kitx::ui::resource::DeviceResourceManager",
         {{"disposed",
           [] {
               // A manager made directly on the display, not the shared one, so its dispose alone
               // must free the image and font it made.
               auto m = make<DeviceResourceManager>(display());
               (void)m->createImage(Ref<ImageDescriptor>(make<FileImageDescriptor>(EmbeddedFile{kGif, "dot.gif"})));
               (void)m->create(Ref<DeviceResourceDescriptor>(make<ArrayFontDescriptor>(fonts())));
               m->dispose();
           }}}},
        {"kitx::ui::resource::LocalResourceManager",
         {{"disposed",
           [] {
               // m sits over the shared manager and nested sits over m, giving a chain of two
               // local managers.
               auto m = make<LocalResourceManager>(UIResources::getManager(display()));
               // The nested manager's parent is m, so nested's colour is made through m.
               auto nested = make<LocalResourceManager>(Ref<ResourceManager>(m));
               (void)nested->create(Ref<DeviceResourceDescriptor>(make<RGBColorDescriptor>(RGB(4, 5, 6))));
               (void)m->createImage(MissingImageDescriptor::getInstance());
               // The child is disposed before its parent, so the parent is still alive when the
               // child gives back what it took through it.
               nested->dispose();
               m->dispose();
           }}}},
        {"kitx::ui::resource::ImageRegistry",
         {{"disposed",
           [] {
               // A registry over the shared manager holds both a descriptor entry and a plain
               // image handed in by the test. Its dispose must handle both kinds.
               Ref<ImageRegistry> reg = ImageRegistry::createWithManager(UIResources::getManager(display()));
               reg->putDescriptor("dot", make<FileImageDescriptor>(EmbeddedFile{kGif, "dot.gif"}));
               reg->putImage("plain", kit::graphics::Image::withSize(display(), 4, 4));
               (void)reg->get("dot");
               // This dispose must give back the image made for "dot" and the image handed in
               // under "plain".
               reg->dispose();
           }},
          {"its display released",
           [] {
               onOwnDisplay([](Display* d) {
                   // This registry is created for its own display and never disposed; it ends only
                   // through that display's release.
                   Ref<ImageRegistry> reg = ImageRegistry::createForDisplay(d);
                   reg->putDescriptor("dot", make<FileImageDescriptor>(EmbeddedFile{kGif, "dot.gif"}));
                   (void)reg->get("dot");
               });
           },
           kDisplayRuns, kDisplayWhy, false}}},
        {"kitx::ui::resource::ColorRegistry", registryWays<ColorRegistry>(colours)},
        {"kitx::ui::resource::FontRegistry", registryWays<FontRegistry>(fontRegistry)},
    };
    return r;
}

// coverageProblems compares the class list with the row names. joined folds the problems into one
// string, so an empty string means every class has a row.
TEST(ResourceLifetimes, EveryClassHasARow) {
    EXPECT_EQ(qltest::lifetimes::joined(qltest::lifetimes::coverageProblems(lifetime_classes::resources, rows())), "");
}

// leaks runs each way and compares frameworkTallies before and after, using settle between them.
// Tallies named in a way's held map are reported instead of compared. An empty result means
// nothing leaked.
TEST(ResourceLifetimes, EndingLeavesNothingBehind) {
    EXPECT_EQ(qltest::lifetimes::joined(
                  qltest::lifetimes::leaks(rows(), qltest::lifetimes::frameworkTallies(display()), settle)),
              "");
}

}  // namespace
