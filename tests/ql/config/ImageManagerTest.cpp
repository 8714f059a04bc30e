// The image registry of the application: one shared image per stored file,
// made on first request, and the category-icon table.
#include <gtest/gtest.h>

#include "../../kit/widgets/WidgetTestSupport.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/Rectangle.h"
#include "ql/config/ImageManager.h"

namespace {

using kit::widgets::test::WidgetFixture;
using ql::config::ImageManager::ImageManager;

// The fixture adds nothing to WidgetFixture; ImageManager is reached through getInstance, so every
// test here, and every other test in the process, works against one shared registry.
struct ImageManagerTest : WidgetFixture {};

TEST_F(ImageManagerTest, HandsOutOneSharedImagePerFileMadeFromTheStoredBytes) {
    auto& manager = ImageManager::getInstance();
    // Each call to getInstance must give the same object, or images cached by one caller would not
    // be seen by another.
    EXPECT_EQ(&manager, &ImageManager::getInstance());
    auto* folder = manager.getImage("folder16.gif");
    ASSERT_NE(folder, nullptr);
    // Identity is checked, not equality: a second request for a name returns the pointer made on
    // the first request, so no image is ever built twice.
    EXPECT_EQ(manager.getImage("folder16.gif"), folder) << "the same image object twice";
    EXPECT_FALSE(folder->isDisposed());

    // Each row pairs a stored file with the size its bytes decode to, which need not match a
    // number in the name: soft32.ico is expected to be 16 by 16.
    const struct {
        const char* name;
        int width, height;
    } sizes[] = {{"soft32.ico", 16, 16},     {"soft16.png", 16, 16},        {"soft32.png", 32, 32},
                 {"download13.gif", 13, 13}, {"buy13.gif", 13, 13},         {"home13.png", 13, 13},
                 {"folder16.gif", 16, 16},   {"download150.gif", 150, 150}, {"application-x-executable.png", 16, 16}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.name);
        auto* image = manager.getImage(s.name);
        ASSERT_NE(image, nullptr);
        const auto bounds = image->getBounds();
        EXPECT_EQ(bounds.width, s.width);
        EXPECT_EQ(bounds.height, s.height);
        // Every name that yields an image also has a descriptor; ASSERT leaves the test at the
        // first row that lacks one.
        ASSERT_NE(manager.getDescriptor(s.name), nullptr);
    }
}

TEST_F(ImageManagerTest, RegistersOnlyTheApplicationImagesNotTheMenuIcons) {
    auto& manager = ImageManager::getInstance();
    // Lookup is by exact name: Folder16.gif misses although folder16.gif is registered, and the
    // empty name gets no default image.
    for (const char* name : {"exit16.png", "about16.png", "Folder16.gif", "", "missing.png"}) {
        SCOPED_TRACE(name);
        // Unknown names give null for both image and descriptor; neither call substitutes a
        // fallback.
        EXPECT_EQ(manager.getImage(name), nullptr);
        EXPECT_EQ(manager.getDescriptor(name), nullptr);
    }
}

// categoryIcon matches the whole category string exactly, with folder16.gif for anything else: a
// changed case, a trailing blank or a partial word gives the folder.
TEST_F(ImageManagerTest, CategoryIconsMatchExactLowerCaseNames) {
    const struct {
        const char* category;
        const char* icon;
    } cases[] = {
        {"video software", "video-x-generic.png"},
        {"audio software", "audio-x-generic.png"},
        {"graphics software", "applications-graphics.png"},
        {"antivirus software", "application-certificate.png"},
        {"screensaver software", "screensaver16.png"},
        {"backup software", "document-save.png"},
        {"internet tools", "internet-web-browser.png"},
        {"system management", "applications-system.png"},
        {"pc games", "applications-games.png"},
        {"computer software", "network-workgroup.png"},
        {"mobile software", "applications-office.png"},
        {"macintosh software", "media-flash.png"},
        {"educational software", "face-glasses.png"},
        {"website software", "start-here.png"},
        // Case, blanks and unknown names fall back to the folder.
        {"Video Software", "folder16.gif"},
        {"Audio Software", "folder16.gif"},
        {"audio software ", "folder16.gif"},
        {"audio", "folder16.gif"},
        {"", "folder16.gif"},
    };
    auto& manager = ImageManager::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.category);
        EXPECT_EQ(manager.categoryIcon(c.category), c.icon);
        // Every name the table can return, the fallback included, must resolve in the registry, so
        // a category row never ends up with no image.
        EXPECT_NE(manager.getImage(manager.categoryIcon(c.category)), nullptr) << "every table icon is registered";
    }
}

}  // namespace
