// The pictures stored in the program decode through the toolkit's own codecs
// to the formats and sizes the application relies on.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kit/graphics/ImageData.h"
#include "kit/graphics/ImageLoader.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "ql/config/StoredImages.h"

namespace {

using kit::graphics::ImageData;
using kit::kithelper::make;
namespace images = ql::config::ImageManager;

// One expected picture: its stored name, the ImageData type the loader must report, and one side
// per decoded image, in the order the loader returns them, so soft32.ico must give 16 and then 32.
struct Stored {
    const char* name;
    int type;
    std::vector<int> sizes;  // square pictures: one side per image of the file
};

// The second test demands that the store holds exactly these names, so any picture added to the
// store needs a row here too.
const Stored kStored[] = {
    {"soft32.ico", ImageData::IMAGE_ICO, {16, 32}},
    {"soft16.png", ImageData::IMAGE_PNG, {16}},
    {"soft32.png", ImageData::IMAGE_PNG, {32}},
    {"download13.gif", ImageData::IMAGE_GIF, {13}},
    {"buy13.gif", ImageData::IMAGE_GIF, {13}},
    {"home13.png", ImageData::IMAGE_PNG, {13}},
    {"folder16.gif", ImageData::IMAGE_GIF, {16}},
    {"download150.gif", ImageData::IMAGE_GIF, {150}},
    {"video-x-generic.png", ImageData::IMAGE_PNG, {16}},
    {"audio-x-generic.png", ImageData::IMAGE_PNG, {16}},
    {"applications-graphics.png", ImageData::IMAGE_PNG, {16}},
    {"application-certificate.png", ImageData::IMAGE_PNG, {16}},
    {"screensaver16.png", ImageData::IMAGE_PNG, {16}},
    {"document-save.png", ImageData::IMAGE_PNG, {16}},
    {"internet-web-browser.png", ImageData::IMAGE_PNG, {16}},
    {"applications-system.png", ImageData::IMAGE_PNG, {16}},
    {"applications-games.png", ImageData::IMAGE_PNG, {16}},
    {"network-workgroup.png", ImageData::IMAGE_PNG, {16}},
    {"applications-office.png", ImageData::IMAGE_PNG, {16}},
    {"media-flash.png", ImageData::IMAGE_PNG, {16}},
    {"face-glasses.png", ImageData::IMAGE_PNG, {16}},
    {"start-here.png", ImageData::IMAGE_PNG, {16}},
    {"application-x-executable.png", ImageData::IMAGE_PNG, {16}},
    {"exit16.png", ImageData::IMAGE_PNG, {16}},
    {"home16.png", ImageData::IMAGE_PNG, {16}},
    {"about16.png", ImageData::IMAGE_PNG, {16}},
    {"lumisto16.png", ImageData::IMAGE_PNG, {16}},
    {"tessivo16.png", ImageData::IMAGE_PNG, {16}},
};

// Each entry is fetched by name, and its bytes are copied into a ByteArrayInputStream and decoded
// by the toolkit's ImageLoader.
TEST(StoredImages, EveryPictureDecodesToItsFormatAndSizeAndIsDrawn) {
    for (const auto& s : kStored) {
        SCOPED_TRACE(s.name);
        const auto file = images::storedFile(s.name);
        // Empty data means the name was not found; ASSERT leaves the whole test, so the entries
        // after it go unchecked.
        ASSERT_FALSE(file.data.empty());
        EXPECT_EQ(file.name, s.name);
        auto loader = make<kit::graphics::ImageLoader>();
        const auto decoded = loader->load(
            make<kit::kithelper::ByteArrayInputStream>(std::vector<uint8_t>(file.data.begin(), file.data.end())));
        // Checked first because s.sizes[i] is indexed by the decoded images below.
        ASSERT_EQ(decoded.size(), s.sizes.size());
        for (size_t i = 0; i < decoded.size(); ++i) {
            const auto& image = *decoded[i];
            EXPECT_EQ(image.type, s.type);
            EXPECT_EQ(image.width, s.sizes[i]);
            EXPECT_EQ(image.height, s.sizes[i]);
            // A picture, not a blank: at least a shape on its background.
            std::set<int> pixels;
            for (int y = 0; y < image.height; ++y)
                for (int x = 0; x < image.width; ++x) pixels.insert(image.getPixel(x, y));
            // A picture of one colour gives a set of size 1 and fails here.
            EXPECT_GE(pixels.size(), 2u);
        }
    }
}

// The set comparison reports both missing and extra names.
TEST(StoredImages, HoldsExactlyThesePicturesAndAnswersNothingForOthers) {
    std::set<std::string> expected;
    for (const auto& s : kStored) expected.insert(s.name);
    std::set<std::string> stored;
    for (auto name : images::storedFileNames()) stored.insert(std::string(name));
    EXPECT_EQ(stored, expected);

    // Near misses (empty name, other case, no extension, trailing space, a relative path) answer
    // empty data and an empty name, so lookup matches the exact name only.
    for (const char* other : {"", "Folder16.gif", "folder16", "soft32.ico ", "../soft32.ico"}) {
        SCOPED_TRACE(other);
        const auto file = images::storedFile(other);
        EXPECT_TRUE(file.data.empty());
        EXPECT_TRUE(file.name.empty());
    }
}

}  // namespace
