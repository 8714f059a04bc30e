// Image, colour and font registries, and the framework's shared resources.
#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "support/KitErrors.h"
#include "kit/KIT.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/values.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/resource/ColorRegistry.h"
#include "kitx/ui/resource/DefaultImages.h"
#include "kitx/ui/resource/DeviceResourceManager.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/ImageRegistry.h"
#include "kitx/ui/resource/StringConverter.h"
#include "kitx/ui/resource/UIColors.h"
#include "kitx/ui/resource/UIResources.h"

using namespace kitx::ui::resource;
using kit::KIT;
using kit::Ref;
using kit::kithelper::IllegalArgumentException;
using kitx::ui::util::PropertyChangeEvent;

namespace {

// A GIF cut short after its colour table: an invalid image.
EmbeddedFile truncatedGif() { return {DefaultImages::helpGif().data.first(70), "bad.gif"}; }

// Each call builds a new descriptor object from the same embedded help GIF, so tests can register
// it under several keys and rely on equality of descriptors rather than identity.
Ref<ImageDescriptor> help() { return ImageDescriptor::createFromFileData(DefaultImages::helpGif()); }

// Runs f and returns the message of the kit exception it throws, or an empty string when it
// returns normally; exceptions of any other type pass straight through to the test.
std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const kit::kithelper::Exception& e) {
        return e.msg;
    }
    return "";
}

// Records each property change in arrival order across three parallel vectors, so index i of
// names, olds and news always belongs to the same event.
class Events : public kitx::ui::util::IPropertyChangeListener {
public:
    void propertyChange(const PropertyChangeEvent& e) override {
        names.push_back(e.getProperty());
        olds.push_back(e.getOldValue());
        news.push_back(e.getNewValue());
    }
    std::vector<std::string> names;
    std::vector<Ref<kit::Object>> olds, news;
};

using FontArray = kit::kithelper::ArrayWrapperT<Ref<FontData>>;

// A descriptor whose first image cannot be made and whose later ones can (a
// file that appears later, a handle quota that frees up).
class FailsFirstTime : public ImageDescriptor {
public:
    // The post-increment makes the first call see 0 and return null, and every later call return
    // the default image data; a caller asking twice therefore gets a failure first and then a real
    // image.
    Ref<ImageData> getImageData() override { return calls_++ == 0 ? nullptr : ImageDescriptor::getDefaultImageData(); }

private:
    int calls_ = 0;
};

}  // namespace

using ImageRegistries = DisplayTest;

// Both keys hold equal descriptors built from the same help GIF, so the test expects one shared
// image rather than two. Removing a key releases only the reference that key took, so the image
// survives until the last key that looked it up is removed.
TEST_F(ImageRegistries, OneImagePerKeyMadeOnFirstLookup) {
    auto registry = ImageRegistry::create();
    registry->putDescriptor("help", help());
    registry->putDescriptor("same bytes", help());
    Ref<Image> image = registry->get("help");
    ASSERT_TRUE(image);
    EXPECT_EQ(registry->get("help"), image);
    EXPECT_EQ(registry->get("same bytes"), image);  // equal descriptors share one image
    EXPECT_EQ(registry->get("unknown"), nullptr);

    // Removing a key gives back only that key's reference.
    registry->remove("same bytes");
    EXPECT_FALSE(image->isDisposed());
    // A key removed before any lookup never took a reference, so removing it must leave the shared
    // image undisposed.
    registry->putDescriptor("never looked up", help());
    registry->remove("never looked up");
    EXPECT_FALSE(image->isDisposed());
    EXPECT_EQ(registry->get("help"), image);
    registry->remove("not registered");  // nothing happens
    // Only help still holds a reference here, so removing it disposes the image and also forgets
    // its descriptor.
    registry->remove("help");
    EXPECT_TRUE(image->isDisposed());
    EXPECT_EQ(registry->getDescriptor("help"), nullptr);
}

// A descriptor may be replaced only while its key has not been looked up. Once get has run,
// putDescriptor fails with the registry's message, and putImage refuses any key that already has a
// descriptor; a null image trips the framework assertion instead.
TEST_F(ImageRegistries, KeysInUseAreRefused) {
    auto registry = ImageRegistry::create();
    registry->putDescriptor("k", ImageDescriptor::createFromFileData(DefaultImages::pageGif()));
    registry->putDescriptor("k", help());  // replaced before any lookup
    // Bounds of 16 x 16 show that the second, help descriptor replaced the page GIF before the
    // first lookup.
    EXPECT_EQ(registry->get("k")->getBounds(), kit::graphics::Rectangle(0, 0, 16, 16));
    EXPECT_EQ(failure([&] { registry->putDescriptor("k", help()); }), "ImageRegistry key already in use: k");
    registry->putDescriptor("d", help());
    // Key d was registered but never looked up, yet putImage still refuses it.
    EXPECT_EQ(failure([&] { registry->putImage("d", Image::withSize(display.get(), 2, 2)); }),
              "ImageRegistry key already in use: d");
    EXPECT_THROW(registry->putImage("n", nullptr), kitx::core::runtime::AssertionFailedException);
}

// Decoding the truncated GIF writes a warning to stdout, which is captured and thrown away. The
// missing image is stored under the key, so the second lookup returns the same object instead of
// trying again.
TEST_F(ImageRegistries, UndecodableBytesGiveTheMissingImageEveryTime) {
    auto registry = ImageRegistry::create();
    registry->putDescriptor("bad", ImageDescriptor::createFromFileData(truncatedGif()));
    testing::internal::CaptureStdout();
    Ref<Image> image = registry->get("bad");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(isMissingImage(image.get()));
    EXPECT_EQ(registry->get("bad"), image);
}

// Four fixed keys are answered with the display's system icons without any registration. The key
// dialog_info_image is not one of those four and has no descriptor, so it yields null.
TEST_F(ImageRegistries, TheDialogIconKeysAreTheDisplaysIcons) {
    auto registry = ImageRegistry::create();
    EXPECT_EQ(registry->get("dialog_info_imageg"), display->getSystemImage(KIT::ICON_INFORMATION));
    EXPECT_EQ(registry->get("dialog_question_image"), display->getSystemImage(KIT::ICON_QUESTION));
    EXPECT_EQ(registry->get("dialog_warning_image"), display->getSystemImage(KIT::ICON_WARNING));
    EXPECT_EQ(registry->get("dialog_error_image"), display->getSystemImage(KIT::ICON_ERROR));
    EXPECT_EQ(registry->get("dialog_info_image"), nullptr);  // an ordinary key
}

// Disposing the display releases images the registry made from descriptors as well as images
// handed to it through putImage, and drops the registry's table so that even descriptors are gone.
TEST_F(ImageRegistries, ImagesAreDisposedWithTheDisplay) {
    auto registry = ImageRegistry::create();
    registry->putDescriptor("help", help());
    Ref<Image> made = registry->get("help");
    Ref<Image> given = Image::withSize(display.get(), 3, 3);
    registry->putImage("given", given);
    EXPECT_EQ(registry->get("given"), given);
    Ref<Image> icon = registry->get("dialog_error_image");
    display->dispose();
    EXPECT_TRUE(made->isDisposed());
    EXPECT_TRUE(given->isDisposed());
    EXPECT_EQ(registry->getDescriptor("help"), nullptr);  // the table is gone
}

// With a manager of its own, disposing the registry disposes the image put by hand at once. An
// image made from a descriptor only loses the registry's reference, so the extra holder keeps it
// alive until the manager itself is disposed.
TEST_F(ImageRegistries, ARegisteredImageIsDisposedWhenTheRegistryIs) {
    auto manager = kit::make<DeviceResourceManager>(display.get());
    auto registry = ImageRegistry::createWithManager(manager);
    Ref<Image> given = Image::withSize(display.get(), 3, 3);
    registry->putImage("given", given);
    registry->putDescriptor("help", help());
    Ref<Image> made = registry->get("help");
    // Another holder of the same image keeps it past the registry.
    (void)manager->createImage(help());
    registry->dispose();
    EXPECT_TRUE(given->isDisposed());
    EXPECT_FALSE(made->isDisposed());
    manager->dispose();
    EXPECT_TRUE(made->isDisposed());
}

// The first lookup through removed gets null image data, so it is answered with the manager's
// default image and takes no reference. Counts then go: disposed's get makes 1, held's createImage
// makes 2, removing k from removed leaves 2, disposing disposed leaves 1, and destroyImage brings
// it to 0 and disposes the image.
TEST_F(ImageRegistries, AKeyAnsweredWithTheDefaultImageGivesBackNoReference) {
    auto manager = kit::make<DeviceResourceManager>(display.get());
    auto descriptor = kit::make<FailsFirstTime>();
    auto removed = ImageRegistry::createWithManager(manager);
    auto disposed = ImageRegistry::createWithManager(manager);
    removed->putDescriptor("k", descriptor);
    disposed->putDescriptor("k", descriptor);
    testing::internal::CaptureStdout();
    // Stdout is captured around this lookup because the failed image is logged there.
    EXPECT_EQ(removed->get("k"), manager->getDefaultImage());
    testing::internal::GetCapturedStdout();
    // Now it can be made: the other registry and a direct holder share it.
    Ref<Image> image = disposed->get("k");
    ASSERT_NE(image, manager->getDefaultImage());
    Ref<Image> held = manager->createImage(descriptor);
    EXPECT_EQ(held, image);
    // The key that only got the default image took no reference, so it
    // gives none back.
    removed->remove("k");
    EXPECT_EQ(manager->countOf(descriptor), 2);
    disposed->dispose();
    EXPECT_EQ(manager->countOf(descriptor), 1);
    EXPECT_FALSE(held->isDisposed());
    manager->destroyImage(descriptor);
    EXPECT_TRUE(held->isDisposed());
}

// Each registry made inside the loop is released at the end of its statement, and the count of 0
// shows that no dispose runnable stays behind for it. The kept registry adds one runnable, and
// disposing it removes that runnable again.
TEST_F(ImageRegistries, ARegistryLetGoLeavesNoRunnableWithItsManager) {
    auto manager = kit::make<DeviceResourceManager>(display.get());
    for (int i = 0; i < 3; ++i) ImageRegistry::createWithManager(manager)->putDescriptor("help", help());
    EXPECT_EQ(manager->disposeExecCount(), 0u);
    auto kept = ImageRegistry::createWithManager(manager);
    EXPECT_EQ(manager->disposeExecCount(), 1u);
    kept->dispose();
    EXPECT_EQ(manager->disposeExecCount(), 0u);
}

using SharedResources = DisplayTest;

// UIResources serves per-display images by key, and two of those keys name the same banner object.
TEST_F(SharedResources, DefaultImagesAreDeclaredUnderTheirKeys) {
    Ref<Image> banner = UIResources::getImage("dialog_title_banner_image");
    EXPECT_EQ(UIResources::getImage("kitx.ui.wizard.Wizard.pageImage"), banner);
    EXPECT_EQ(banner->getBounds(), kit::graphics::Rectangle(0, 0, 75, 66));
    // dialog_messasge_info_image is the key that has an entry; dialog_message_info_image has none
    // and gives null.
    EXPECT_EQ(UIResources::getImage("dialog_messasge_info_image")->getBounds(), kit::graphics::Rectangle(0, 0, 16, 16));
    EXPECT_EQ(UIResources::getImage("dialog_message_info_image"), nullptr);
    EXPECT_EQ(UIResources::getImage("preference_dialog_title_image")->getBounds(),
              kit::graphics::Rectangle(0, 0, 140, 20));
    for (const char* key : {"dialog_messasge_warning_image", "dialog_message_error_image", "dialog_help_image",
                            "popup_menu_image", "popup_menu_image_diabled"}) {
        Ref<Image> image = UIResources::getImage(key);
        ASSERT_TRUE(image) << key;
        EXPECT_FALSE(isMissingImage(image.get())) << key;
    }
    // With no display, getErrorColor answers null rather than asserting, unlike the banner colours
    // below.
    EXPECT_EQ(UIColors::getErrorColor(nullptr), nullptr);
    EXPECT_EQ(UIColors::getBannerBackground(display.get())->getRGB(),
              display->getSystemColor(KIT::COLOR_LIST_BACKGROUND)->getRGB());
    EXPECT_EQ(UIColors::getBannerForeground(display.get())->getRGB(),
              display->getSystemColor(KIT::COLOR_LIST_FOREGROUND)->getRGB());
    // No display or control to read or set: the framework's assertion.
    EXPECT_THROW(UIColors::getBannerBackground(nullptr), kitx::core::runtime::AssertionFailedException);
    EXPECT_THROW(UIColors::getBannerForeground(nullptr), kitx::core::runtime::AssertionFailedException);
    EXPECT_THROW(UIColors::setColors(nullptr, display->getSystemColor(KIT::COLOR_LIST_FOREGROUND).get(), nullptr),
                 kitx::core::runtime::AssertionFailedException);

    // Disposing the display disposes the shared images that were served for it.
    display->dispose();
    EXPECT_TRUE(banner->isDisposed());
    // A disposed display gets no manager, now or later: the display's own
    // check answers.
    for (int i = 0; i < 2; ++i) {
        // Asking twice shows that no manager is left behind for the disposed display; each call
        // fails with the display's widget-disposed error code.
        EXPECT_EQ(kit_test::raised([&] { (void)UIResources::getManager(display.get()); }).code,
                  KIT::ERROR_WIDGET_DISPOSED);
    }
    // A new display gets its own registry and images.
    display = kit::widgets::Display::getDefault();
    Ref<Image> again = UIResources::getImage("dialog_title_banner_image");
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->isDisposed());
}

using FontRegistries = DisplayTest;

// The banner font is Tahoma bold at height 10. The header font's bold variant is bold, and its
// italic variant is bold plus italic at height 12. Repeated getItalic calls return the same cached
// Font object.
TEST_F(FontRegistries, TheStoredFontsGiveTahomaAndItsVariants) {
    Ref<FontRegistry> fonts = UIResources::getFontRegistry();
    Ref<Font> banner = UIResources::getBannerFont();
    ASSERT_TRUE(banner);
    auto fd = banner->getFontData()[0];
    EXPECT_EQ(fd->getName(), "Tahoma");
    EXPECT_EQ(fd->getHeight(), 10);
    EXPECT_EQ(fd->getStyle(), KIT::BOLD);
    EXPECT_EQ(fonts->get("kitx.ui.bannerfont"), banner);

    Ref<Font> header = fonts->get("kitx.ui.headerfont");
    EXPECT_EQ(fonts->getBold("kitx.ui.headerfont")->getFontData()[0]->getStyle(), KIT::BOLD);
    auto italic = fonts->getItalic("kitx.ui.headerfont")->getFontData()[0];
    EXPECT_EQ(italic->getStyle(), KIT::BOLD | KIT::ITALIC);
    EXPECT_EQ(italic->getHeight(), 12);
    EXPECT_EQ(fonts->getItalic("kitx.ui.headerfont"), fonts->getItalic("kitx.ui.headerfont"));

    // A name without a list: the default font, the system font's description.
    Ref<Font> dialog = UIResources::getDialogFont();
    // A name with no stored list falls back to the default font, whose name and height follow the
    // system font's first description.
    EXPECT_EQ(dialog, fonts->defaultFont());
    EXPECT_EQ(fonts->get("no.such.font"), dialog);
    auto sys = display->getSystemFont()->getFontData()[0];
    EXPECT_EQ(dialog->getFontData()[0]->getName(), sys->getName());
    EXPECT_EQ(dialog->getFontData()[0]->getHeight(), sys->getHeight());
    EXPECT_EQ(fonts->names().count("kitx.ui.textfont"), 1u);
    EXPECT_TRUE(fonts->contains("kitx.ui.bannerfont"));
    EXPECT_FALSE(fonts->contains("no.such.font"));

    // Disposing the display disposes every font the registry made, including the default font.
    display->dispose();
    EXPECT_TRUE(banner->isDisposed());
    EXPECT_TRUE(header->isDisposed());
    EXPECT_TRUE(dialog->isDisposed());
}

TEST_F(FontRegistries, PutTellsListenersAndKeepsReplacedFontsUntilCleared) {
    Ref<FontRegistry> fonts =
        FontRegistry::createFromText("a.0=Tahoma-regular-9\nwide.9=Tahoma-bold-8\nwider.8=Tahoma-bold-8\n");
    EXPECT_EQ(fonts->getFontData("wide").size(), 17u);
    EXPECT_EQ(fonts->getFontData("wider").size(), 16u);
    EXPECT_EQ(fonts->getFontData("wide")[9]->getStyle(), KIT::BOLD);

    auto events = kit::make<Events>();
    fonts->addListener(events);
    Ref<Font> old = fonts->get("a");
    // Same face, height and style as the stored a.0 entry, so this list compares equal to it and
    // the put sends no event.
    FontList same{kit::make<FontData>("Tahoma", 9, 0)};
    fonts->put("a", same);  // equal to the stored (filtered) list
    EXPECT_TRUE(events->names.empty());
    FontList changed{StringConverter::asFontData("Tahoma-italic-11")};
    fonts->put("a", changed);
    ASSERT_EQ(events->names, std::vector<std::string>{"a"});
    // The events carry the lists wrapped as FontArray objects, which are compared by value with
    // wrappers of the lists that were put.
    EXPECT_TRUE(events->olds[0]->opEquals(kit::make<FontArray>(same).get()));
    EXPECT_TRUE(events->news[0]->opEquals(kit::make<FontArray>(changed).get()));
    Ref<Font> now = fonts->get("a");
    // Replacing the list makes a new Font on the next get but leaves the old one undisposed; only
    // clearFonts disposes both, and a later get builds the font again.
    EXPECT_NE(now, old);
    EXPECT_FALSE(old->isDisposed());
    EXPECT_EQ(now->getFontData()[0]->getStyle(), KIT::ITALIC);
    fonts->clearFonts();
    EXPECT_TRUE(old->isDisposed());
    EXPECT_TRUE(now->isDisposed());
    EXPECT_FALSE(fonts->get("a")->isDisposed());  // made again

    // A non-numeric index after the dot, and a value without style and height, are each rejected
    // while the text is parsed.
    EXPECT_EQ(failure([] { (void)FontRegistry::createFromText("a.x=Tahoma-bold-8\n"); }), "Wrong key format ");
    EXPECT_EQ(failure([] { (void)FontRegistry::createFromText("a.0=Tahoma\n"); }),
              "Wrong font data format. Value is: \"Tahoma\"");
}

TEST_F(FontRegistries, UninstalledFacesAreSkipped) {
    // The face at index 0 is not installed, so both get and getFontData skip it and Tahoma from
    // index 1 comes first.
    Ref<FontRegistry> fonts = FontRegistry::createFromText("t.0=No Such Face Here-regular-10\nt.1=Tahoma-regular-10\n");
    EXPECT_EQ(fonts->get("t")->getFontData()[0]->getName(), "Tahoma");
    EXPECT_EQ(fonts->getFontData("t")[0]->getName(), "Tahoma");
    // Nothing installed: the first entry is used anyway.
    FontList none{kit::make<FontData>("No Such Face Here", 10, 0)};
    // When no entry is installed, availableEntries still keeps one entry, the first, rather than
    // returning an empty list.
    EXPECT_EQ(fonts->availableEntries(none, display.get()).size(), 1u);
}

using ColorRegistries = DisplayTest;

// Clearing a registry by hand and using it again keeps one hook with the
// display, however often it is done; the display's disposal still clears.
TEST_F(ColorRegistries, ClearingByHandDoesNotHookTheDisplayAgain) {
    auto colors = ColorRegistry::create();
    colors->put("x", RGB(1, 2, 3));
    Ref<FontRegistry> fonts = FontRegistry::createFromText("a.0=Tahoma-regular-9\n");
    (void)colors->get("x");
    (void)fonts->get("a");
    // Holds the number of dispose runnables on the display after first use; three rounds of
    // clearing and reusing must leave that number unchanged.
    const int hooks = display->holdings().disposeRunnables;
    for (int i = 0; i < 3; ++i) {
        colors->clearCaches();
        fonts->clearFonts();
        (void)colors->get("x");
        (void)fonts->get("a");
    }
    EXPECT_EQ(display->holdings().disposeRunnables, hooks);
    Ref<Color> color = colors->get("x");
    Ref<Font> font = fonts->get("a");
    display->dispose();
    EXPECT_TRUE(color->isDisposed());
    EXPECT_TRUE(font->isDisposed());
}

// The two texts parse to the same RGB despite their different spacing, so the second put is equal
// to the first and sends no event.
TEST_F(ColorRegistries, ColoursRoundTripAndReplacedOnesLiveUntilCleared) {
    auto colors = ColorRegistry::create();
    auto events = kit::make<Events>();
    colors->addListener(events);
    colors->put("x", StringConverter::asRGB("10, 20, 30"));
    colors->put("x", StringConverter::asRGB("10,20,30"));
    EXPECT_EQ(events->names.size(), 1u);
    Ref<Color> first = colors->get("x");
    EXPECT_EQ(first->getRGB(), RGB(10, 20, 30));
    EXPECT_EQ(colors->get("x"), first);
    colors->put("x", RGB(1, 2, 3));
    // The events carry the old value (none the first time) and the new one.
    ASSERT_EQ(events->names, (std::vector<std::string>{"x", "x"}));
    // The first event's old value is null because the key had no colour before.
    EXPECT_EQ(events->olds[0], nullptr);
    EXPECT_EQ(*kit::kithelper::cast<RGB>(events->news[0]), RGB(10, 20, 30));
    EXPECT_EQ(*kit::kithelper::cast<RGB>(events->olds[1]), RGB(10, 20, 30));
    EXPECT_EQ(*kit::kithelper::cast<RGB>(events->news[1]), RGB(1, 2, 3));
    EXPECT_FALSE(first->isDisposed());
    Ref<Color> second = colors->get("x");
    EXPECT_EQ(second->getRGB(), RGB(1, 2, 3));
    EXPECT_EQ(colors->get("none"), nullptr);
    // A key with no value gives a null colour but still gives a descriptor, for RGB(0, 255, 255),
    // rather than null.
    EXPECT_TRUE(colors->getColorDescriptor("none")->opEquals(ColorDescriptor::fromRGB(RGB(0, 255, 255)).get()));
    EXPECT_TRUE(colors->getColorDescriptor("x")->opEquals(ColorDescriptor::fromRGB(RGB(1, 2, 3)).get()));
    EXPECT_EQ(colors->getKeySet(), std::set<std::string>{"x"});
    EXPECT_TRUE(colors->hasValueFor("x"));
    EXPECT_FALSE(colors->hasValueFor("none"));
    EXPECT_THROW(ColorRegistry::createWithDisplay(nullptr, OnDisplayDispose::Keep),
                 kitx::core::runtime::AssertionFailedException);
    // clearCaches disposes both the replaced colour and the current one; a later get makes a new
    // colour, which the display's disposal then releases.
    colors->clearCaches();
    EXPECT_TRUE(first->isDisposed());
    EXPECT_TRUE(second->isDisposed());
    Ref<Color> third = colors->get("x");
    display->dispose();
    EXPECT_TRUE(third->isDisposed());
}

TEST_F(ColorRegistries, FontTextsRoundTripThroughRealFonts) {
    // Each text is parsed, turned into a real font, and the font's own data must give back the
    // same name, height and style.
    for (const char* text : {"Tahoma-bold-10", "Tahoma-italic-9", "Tahoma-bold italic-12", "Tahoma-regular-8"}) {
        Ref<FontData> fd = StringConverter::asFontData(text);
        Ref<Font> font = Font::create(display.get(), *fd);
        auto back = font->getFontData()[0];
        EXPECT_EQ(back->getName(), "Tahoma") << text;
        EXPECT_EQ(back->getHeight(), fd->getHeight()) << text;
        EXPECT_EQ(back->getStyle(), fd->getStyle()) << text;
        font->dispose();
    }
    // The default form answers the fallback where the text does not read.
    auto fallback = kit::make<FontData>("Tahoma", 8, 0);
    // Bold with a capital B is not a known style word, so the default form returns the fallback
    // object itself.
    EXPECT_EQ(StringConverter::asFontData("Tahoma-Bold-8", fallback), fallback);
    // A part that does not read leaves a null entry in its place, so the list keeps three
    // positions that match the text.
    auto list = StringConverter::asFontDataArray("Tahoma-bold-10; Tahoma ;Courier New-regular-10");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0]);
    EXPECT_FALSE(list[1]);
    EXPECT_EQ(list[2]->getName(), "Courier New");
}
