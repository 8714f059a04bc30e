/*
 * Tests Color on fake screen devices from TestDevice.h: value accessors and argument checks,
 * disposal, equality that depends on the owning device, falling back to the current device, and
 * how palette entries are shared. paletteDevice gives a screen device its own logical palette plus
 * a reference count for each entry. The palette test reads those counts after each create and
 * dispose to see which entry a colour claimed or released.
 */
#include <gtest/gtest.h>

#include "support/KitErrors.h"
#include "TestDevice.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"

using namespace kit::graphics;
using kit::KIT;
using kit::Ref;
using testing_support::ScreenDevice;

namespace {

// A screen device with a small logical palette of its own, standing in for
// an 8-bit display: entry 0 and the last are reserved (count 1), the others
// free and black.
Ref<ScreenDevice> paletteDevice(int size) {
    auto d = ScreenDevice::open();
    // LOGPALETTE declares a one-element entry array, so the buffer is sized by hand to hold size
    // entries after the header.
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(size));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(size);
    lp->palPalEntry[0] = PALETTEENTRY{0, 0, 0, 0};
    // With size 4 the palette ends up black, (1,1,1), (1,1,1), white: the loop fills every entry
    // after the first, and the next line then overwrites the last one.
    for (int i = 1; i < size; ++i) lp->palPalEntry[i] = PALETTEENTRY{1, 1, 1, 0};
    lp->palPalEntry[size - 1] = PALETTEENTRY{255, 255, 255, 0};
    d->hPalette.reset(CreatePalette(lp));
    d->colorRefCount.assign(static_cast<size_t>(size), 0);
    // For size 4 the counts start at {1, 0, 0, 1}. The end entries are taken, so a new colour
    // lands in a middle entry unless it matches black or white.
    d->colorRefCount.front() = d->colorRefCount.back() = 1;
    return d;
}

}  // namespace

TEST(Color, ValueAccessorsAndDisposal) {
    auto device = ScreenDevice::open();
    auto c = Color::create(device.get(), 10, 20, 30);
    // 10 + 20*256 + 30*65536 = 1971210: the handle packs red into the low byte, then green, then
    // blue.
    EXPECT_EQ(c->handle, 1971210);
    EXPECT_EQ(c->getRed(), 10);
    EXPECT_EQ(c->getGreen(), 20);
    EXPECT_EQ(c->getBlue(), 30);
    EXPECT_EQ(c->getRGB(), RGB(10, 20, 30));
    EXPECT_EQ(c->toString(), "Color {10, 20, 30}");
    EXPECT_EQ(c->getDevice().get(), device.get());

    EXPECT_KIT_ERROR(Color::create(device.get(), 256, 0, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(Color::create(device.get(), 0, -1, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(Color::create(device.get(), static_cast<const RGB*>(nullptr)), KIT::ERROR_ARGUMENT_NULL);

    c->dispose();
    EXPECT_TRUE(c->isDisposed());
    EXPECT_EQ(c->hashCode(), -1);
    EXPECT_EQ(c->toString(), "Color {*DISPOSED*}");
    EXPECT_KIT_ERROR(c->getRed(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(c->getRGB(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(c->getDevice(), KIT::ERROR_GRAPHIC_DISPOSED);
    c->dispose();  // harmless
    device->dispose();
}

TEST(Color, EqualityNeedsTheSameDevice) {
    auto one = ScreenDevice::open(), two = ScreenDevice::open();
    auto a = Color::create(one.get(), RGB(1, 2, 3));
    auto b = Color::create(one.get(), RGB(1, 2, 3));
    auto elsewhere = Color::create(two.get(), RGB(1, 2, 3));
    // Equal components on one device give equal colours with equal hashes. The same components on
    // another device are not equal, and an object that is not a Color never is.
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_EQ(a->hashCode(), b->hashCode());
    EXPECT_FALSE(a->equals(elsewhere.get()));
    RGB notAColor(1, 2, 3);
    EXPECT_FALSE(a->equals(&notAColor));
    for (auto* c : {a.get(), b.get(), elsewhere.get()}) c->dispose();
    one->dispose();
    two->dispose();
}

TEST(Color, WithoutADeviceUsesTheCurrentOneOrFails) {
    EXPECT_KIT_ERROR(Color::create(nullptr, 1, 2, 3), KIT::ERROR_ARGUMENT_NULL);
    auto device = ScreenDevice::open();
    Device::setCurrentDevice(device);
    auto c = Color::create(nullptr, 1, 2, 3);
    EXPECT_EQ(c->getDevice().get(), device.get());
    c->dispose();
    device->dispose();
}

TEST(Color, PaletteEntriesAreCountedAndFreed) {
    auto device = paletteDevice(4);
    auto& counts = device->colorRefCount;
    auto a = Color::create(device.get(), 200, 100, 50);
    auto b = Color::create(device.get(), 200, 100, 50);
    // a and b share one entry: the first free entry, 1, took the colour, and b raised its count to
    // 2 instead of claiming entry 2.
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 0, 1}));
    PALETTEENTRY e{};
    GetPaletteEntries(device->hPalette.get(), 1, 1, &e);
    EXPECT_EQ((std::array<int, 3>{e.peRed, e.peGreen, e.peBlue}), (std::array<int, 3>{200, 100, 50}));

    // White is already in the palette: its reserved entry is shared.
    auto white = Color::create(device.get(), 255, 255, 255);
    EXPECT_EQ(counts[3], 2);

    a->dispose();
    EXPECT_EQ(counts[1], 1);
    b->dispose();
    b->dispose();
    // The second dispose of b leaves the count at 0 rather than lowering it again, so an entry is
    // released only once per colour.
    EXPECT_EQ(counts[1], 0);

    // The freed entry takes the next new colour; once none is free a colour
    // degrades to the nearest one the palette has.
    auto green = Color::create(device.get(), 0, 250, 0);
    auto blue = Color::create(device.get(), 0, 0, 250);
    auto gray = Color::create(device.get(), 10, 10, 10);
    EXPECT_EQ(green->getRGB(), RGB(0, 250, 0));
    EXPECT_EQ(blue->getRGB(), RGB(0, 0, 250));
    // green took the freed entry 1 and blue took entry 2. With no entry left at count 0, gray
    // (10,10,10) maps to black at entry 0, whose count rises to 2.
    EXPECT_EQ(gray->getRGB(), RGB(0, 0, 0));
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 1, 2}));

    // A colour over a value claims nothing.
    auto system = Color::createFromHandle(device.get(), 0x00FF00);
    system->dispose();
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 1, 2}));
    for (auto* c : {white.get(), green.get(), blue.get(), gray.get()}) c->dispose();
    // Each colour gives back exactly the reference it took, so the counts return to their starting
    // values.
    EXPECT_EQ(counts, (std::vector<int>{1, 0, 0, 1}));
    device->dispose();
}
