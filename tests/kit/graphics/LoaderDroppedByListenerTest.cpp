// A progress listener may drop the last reference to the loader whose load
// called it (a plausible way to give up on a picture): the load finishes on
// the loader and the loader goes afterwards. The sanitizers see any read of
// it once freed.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>

#include "kit/graphics/ImageLoader.h"
#include "kit/internal/image/CodecTestSupport.h"
#include "kit/kithelper/ByteArrayInputStream.h"

using namespace kit::graphics;
using codec_test::Bytes;
using kit::make;
using kit::Ref;

namespace {

Bytes oneImageGif() {
    auto image = make<ImageData>(2, 2, 8, make<PaletteData>(std::vector<RGB>{RGB(0, 0, 0), RGB(255, 255, 255)}));
    image->setPixel(1, 1, 1);
    return codec_test::save({image}, ImageData::IMAGE_GIF);
}

// One grey pixel, interlaced: the reader reports each pass it finishes.
Bytes interlacedPng() { return codec_test::makePng(codec_test::ihdr(1, 1, 8, 0, 1), {0, 0x80}); }

}  // namespace

TEST(ImageLoaderLifetime, AListenerThatDropsTheLoaderLeavesItAliveToTheEndOfTheLoad) {
    const std::string path = "loader_dropped_by_listener.gif";
    {
        const Bytes gif = oneImageGif();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()), gif.size());
    }
    struct Case {
        const char* name;
        std::function<std::vector<Ref<ImageData>>(ImageLoader&)> load;
    };
    const Case cases[] = {
        {"GIF from a stream",
         [](ImageLoader& l) { return l.load(make<kit::kithelper::ByteArrayInputStream>(oneImageGif())); }},
        {"interlaced PNG from a stream",
         [](ImageLoader& l) { return l.load(make<kit::kithelper::ByteArrayInputStream>(interlacedPng())); }},
        {"GIF from a file", [&](ImageLoader& l) { return l.load(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ImageLoader> loader = make<ImageLoader>();
        int events = 0;
        loader->addListener([&](const ImageLoaderEvent&) {
            ++events;
            loader = nullptr;
        });
        ImageLoader* running = loader.get();
        const std::vector<Ref<ImageData>> images = c.load(*running);
        EXPECT_EQ(loader, nullptr);
        EXPECT_GE(events, 1);
        ASSERT_EQ(images.size(), 1u);
    }
    std::remove(path.c_str());
}

// The shortcuts make a loader of their own for each call.
TEST(ImageLoaderLifetime, TheShortcutsLoadThroughALoaderOfTheirOwn) {
    const Ref<ImageData> image = ImageData::fromStream(make<kit::kithelper::ByteArrayInputStream>(oneImageGif()));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getPixel(1, 1), 1);
}
