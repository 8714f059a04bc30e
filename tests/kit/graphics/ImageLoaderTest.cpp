/*
 * Checks a fresh ImageLoader's empty data and default animation values, and that reset clears data
 * and restores repeatCount while keeping listeners. Also checks that each registration of a
 * listener is notified, and that removing a listener drops every entry for it.
 */
#include <gtest/gtest.h>

#include "support/KitErrors.h"
#include "kit/graphics/ImageLoader.h"

using namespace kit::graphics;
using kit::KIT;
using kit::Ref;

TEST(ImageLoader, FreshAndReset) {
    ImageLoader loader;
    EXPECT_TRUE(loader.data.empty());
    EXPECT_EQ(loader.logicalScreenWidth, 0);
    EXPECT_EQ(loader.logicalScreenHeight, 0);
    EXPECT_EQ(loader.backgroundPixel, -1);
    EXPECT_EQ(loader.repeatCount, 1);
    EXPECT_FALSE(loader.hasListeners());
    loader.data.push_back(kit::make<ImageData>(1, 1, 8, ImageData::createMonochromePalette()));
    loader.repeatCount = 0;
    loader.addListener([](const ImageLoaderEvent&) {});
    loader.reset();
    EXPECT_TRUE(loader.data.empty());
    EXPECT_EQ(loader.repeatCount, 1);
    EXPECT_TRUE(loader.hasListeners());
}

TEST(ImageLoader, Listeners) {
    ImageLoader loader;
    int calls = 0;
    auto l = ImageLoaderListener::fromDelegate([&](const ImageLoaderEvent&) { ++calls; });
    loader.addListener(l);
    // A duplicate registration is kept, so one notification calls l twice: 1 + 1 + 10 = 12.
    loader.addListener(l);
    auto other = loader.addListener([&](const ImageLoaderEvent&) { calls += 10; });
    ImageLoaderEvent e(&loader, nullptr, 3, true);
    loader.notifyListeners(e);
    EXPECT_EQ(calls, 12);
    // Only the +10 listener remains, so 12 becomes 22.
    loader.removeListener(l);  // both entries go
    loader.notifyListeners(e);
    EXPECT_EQ(calls, 22);
    loader.removeListener(l);  // not there: nothing changes
    EXPECT_EQ(loader.listeners.size(), 1u);
    EXPECT_KIT_ERROR(loader.addListener(Ref<ImageLoaderListener>()), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_KIT_ERROR(loader.removeListener(nullptr), KIT::ERROR_ARGUMENT_NULL);
    std::string text = e.toString();
    // The last 33 characters of toString hold the increment count and the end-of-image flag.
    EXPECT_EQ(text.substr(text.size() - 33), "incrementCount=3 endOfImage=true}");
}
