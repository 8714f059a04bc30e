// Image descriptors: stored files, image data, and what stands in for an
// image that cannot be made.
#include <gtest/gtest.h>

#include "ResourceTestSupport.h"
#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/graphics/PaletteData.h"
#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/resource/DefaultImages.h"
#include "kitx/ui/resource/DerivedImageDescriptor.h"
#include "kitx/ui/resource/DeviceResourceException.h"
#include "kitx/ui/resource/FileImageDescriptor.h"
#include "kitx/ui/resource/ImageDescriptor.h"

using namespace kitx::ui::resource;
using kit::Ref;
using kit::graphics::PaletteData;
using kit::graphics::RGB;

namespace {

// A descriptor over image data made in the test (null: no data).
class DataDescriptor : public ImageDescriptor {
public:
    explicit DataDescriptor(Ref<ImageData> data) : data_(std::move(data)) {}
    Ref<ImageData> getImageData() override { return data_; }

private:
    Ref<ImageData> data_;
};

Ref<ImageData> twoColourData(int transparentPixel) {
    auto data = kit::make<ImageData>(4, 3, 8, kit::make<PaletteData>(std::vector<RGB>{RGB(0, 0, 255), RGB(0, 128, 0)}));
    data->setPixel(1, 1, 1);
    data->transparentPixel = transparentPixel;
    return data;
}

// Bytes no codec recognises (error 42), and a GIF cut short after its
// colour table (error 40, invalid image).
const uint8_t kNotAnImage[] = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
EmbeddedFile truncatedGif(std::string_view name) { return {DefaultImages::helpGif().data.first(70), name}; }

}  // namespace

using ImageDescriptors = DisplayTest;

TEST_F(ImageDescriptors, AStoredFileDecodesToItsImage) {
    auto descriptor = ImageDescriptor::createFromFileData(DefaultImages::helpGif());
    EXPECT_EQ(descriptor->toString(), "FileImageDescriptor(name=kitx.ui.dialogs.images.help.gif)");
    Ref<Image> image = descriptor->createImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getBounds(), kit::graphics::Rectangle(0, 0, 16, 16));
    // The file has a transparent colour: the image is an icon with a mask.
    EXPECT_EQ(image->type, Image::ICON);
    image->dispose();

    Ref<Image> banner = ImageDescriptor::createFromFileData(DefaultImages::pageGif())->createImage(display.get());
    EXPECT_EQ(banner->getBounds(), kit::graphics::Rectangle(0, 0, 75, 66));
    EXPECT_EQ(banner->type, Image::BITMAP);
    banner->dispose();
}

TEST_F(ImageDescriptors, ImageDataWithATransparentPixelMakesAnIcon) {
    Ref<Image> icon = kit::make<DataDescriptor>(twoColourData(0))->createImage();
    EXPECT_EQ(icon->type, Image::ICON);
    Ref<Image> bitmap = kit::make<DataDescriptor>(twoColourData(-1))->createImage();
    EXPECT_EQ(bitmap->type, Image::BITMAP);
    auto back = bitmap->getImageData();
    EXPECT_EQ(back->palette->getRGB(back->getPixel(1, 1)), RGB(0, 128, 0));
    EXPECT_EQ(back->palette->getRGB(back->getPixel(0, 0)), RGB(0, 0, 255));
    icon->dispose();
    bitmap->dispose();
}

TEST_F(ImageDescriptors, MissingOrUndecodableDataGivesTheRedDefaultOrNull) {
    // An empty stored file (a missing file) and bytes that are no image.
    auto empty = ImageDescriptor::createFromFileData(EmbeddedFile{{}, "missing.gif"});
    auto garbage = ImageDescriptor::createFromFileData(truncatedGif("garbage.gif"));
    auto noData = kit::make<DataDescriptor>(nullptr);
    for (const Ref<ImageDescriptor>& d : {empty, garbage, Ref<ImageDescriptor>(noData)}) {
        Ref<Image> image = d->createImage();
        EXPECT_TRUE(isMissingImage(image.get())) << d->toString();
        image->dispose();
        EXPECT_EQ(d->createImage(IfMissing::ReturnNull), nullptr) << d->toString();
    }
    try {
        (void)garbage->createResource(display.get());
        FAIL() << "no exception";
    } catch (const DeviceResourceException& e) {
        EXPECT_EQ(e.msg, "Unable to create resource FileImageDescriptor(name=garbage.gif)");
    }
    // Bytes rejected as invalid are not reported on the console.
    testing::internal::CaptureStdout();
    EXPECT_EQ(garbage->getImageData(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // Any other decoding error is traced and leaves createImage.
    auto unknown = ImageDescriptor::createFromFileData(EmbeddedFile{kNotAnImage, "unknown.bin"});
    testing::internal::CaptureStdout();
    EXPECT_THROW((void)unknown->createImage(), kit::KITException);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "FileImageDescriptor getImageData KITException for name=unknown.bin\n");

    EXPECT_TRUE(isMissingImage(ImageDescriptor::getMissingImageDescriptor()->createImage().get()));
    EXPECT_EQ(ImageDescriptor::getDefaultImageData(), ImageDescriptor::getDefaultImageData());
}

TEST_F(ImageDescriptors, FileDescriptorsAreEqualByTheirBytes) {
    auto page = ImageDescriptor::createFromFileData(DefaultImages::pageGif());
    auto banner = ImageDescriptor::createFromFileData(DefaultImages::titleBannerGif());
    auto help = ImageDescriptor::createFromFileData(DefaultImages::helpGif());
    // Equal bytes elsewhere in memory, under another name.
    std::vector<uint8_t> copy(DefaultImages::helpGif().data.begin(), DefaultImages::helpGif().data.end());
    auto helpRenamed = ImageDescriptor::createFromFileData(EmbeddedFile{copy, "page.gif"});
    EXPECT_TRUE(page->opEquals(banner.get()));
    EXPECT_EQ(page->toHash(), banner->toHash());
    EXPECT_FALSE(page->opEquals(help.get()));
    EXPECT_TRUE(help->opEquals(helpRenamed.get()));
    EXPECT_EQ(help->toHash(), helpRenamed->toHash());
    copy[copy.size() / 2] ^= 1;
    EXPECT_FALSE(help->opEquals(helpRenamed.get()));
}

TEST_F(ImageDescriptors, DerivedDescriptorsMakeAVariantAndCompareTheirBaseByIdentity) {
    auto base = ImageDescriptor::createFromFileData(DefaultImages::helpGif());
    auto sameBytes = ImageDescriptor::createFromFileData(DefaultImages::helpGif());
    auto gray = ImageDescriptor::createDerived(base, Image::IMAGE_GRAY);
    EXPECT_TRUE(gray->opEquals(ImageDescriptor::createDerived(base, Image::IMAGE_GRAY).get()));
    EXPECT_FALSE(gray->opEquals(ImageDescriptor::createDerived(sameBytes, Image::IMAGE_GRAY).get()));
    EXPECT_FALSE(gray->opEquals(ImageDescriptor::createDerived(base, Image::IMAGE_DISABLE).get()));
    // Made directly without a base: refused at once, not a crash at its first hash.
    EXPECT_THROW(kit::make<DerivedImageDescriptor>(nullptr, Image::IMAGE_COPY),
                 kitx::core::runtime::AssertionFailedException);

    Ref<Image> image = gray->createImage();
    EXPECT_EQ(image->getBounds(), kit::graphics::Rectangle(0, 0, 16, 16));
    image->dispose();

    // A base that cannot be read: the variant of the missing picture, as a
    // resource too (a manager must never hold a null resource).
    auto broken = ImageDescriptor::createDerived(ImageDescriptor::createFromFileData(truncatedGif("broken.gif")),
                                                 Image::IMAGE_COPY);
    Ref<Object> made = broken->createResource(display.get());
    auto copy = kit::kithelper::cast<Image>(made);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(isMissingImage(copy.get()));
    broken->destroyResource(made);
    EXPECT_TRUE(copy->isDisposed());
    // A toolkit failure of the base is wrapped, naming the derived descriptor.
    testing::internal::CaptureStdout();
    auto unknown = ImageDescriptor::createDerived(
        ImageDescriptor::createFromFileData(EmbeddedFile{kNotAnImage, "unknown.bin"}), Image::IMAGE_GRAY);
    try {
        (void)unknown->createResource(display.get());
        ADD_FAILURE() << "no exception";
    } catch (const DeviceResourceException& e) {
        EXPECT_EQ(e.msg, "Unable to create resource " + unknown->toString());
        EXPECT_TRUE(kit::kithelper::cast<kit::KITException>(e.getCause()));
    }
    testing::internal::GetCapturedStdout();
}
