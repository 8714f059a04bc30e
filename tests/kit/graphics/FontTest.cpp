/*
 * Tests font descriptions (FontData), fonts made from them, a device's tracking of live objects,
 * and font metrics. A description round-trips through a pipe-separated text: a portable head
 * (version, name, height, style) and an optional platform part holding the LOGFONT fields in
 * order. A malformed head makes fromString raise ERROR_ARGUMENT_NOT_VALID, while a foreign or
 * malformed platform part only falls back to defaults. Fonts are made on a ScreenDevice, compare
 * equal by handle, and must be disposed; a disposed font, or one whose device is gone, raises
 * ERROR_GRAPHIC_DISPOSED when asked for its data or device.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>

#include "support/KitErrors.h"
#include "TestDevice.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/Image.h"
#include "kit/kithelper/utils.h"

using namespace kit::graphics;
using kit::KIT;
using kit::Ref;
using testing_support::ScreenDevice;

TEST(FontData, TextFormRoundTrip) {
    FontData fd("Arial", 10, KIT::BOLD | KIT::ITALIC);
    // After WINDOWS come a 1 and then the LOGFONT fields in declaration order: height 0, width,
    // escapement and orientation 0, weight 700, italic 1, underline and strike-out 0, charset 1,
    // three precision and quality bytes, pitch and family 0, face. The 3 before WINDOWS is the
    // style BOLD | ITALIC.
    EXPECT_EQ(fd.toString(), "1|Arial|10.00|3|WINDOWS|1|0|0|0|0|700|1|0|0|1|0|0|0|0|Arial");
    auto back = FontData::fromString(fd.toString());
    EXPECT_TRUE(back->opEquals(&fd));
    EXPECT_EQ(back->toHash(), fd.toHash());

    // Every LOGFONT field and a byte above 127 come back as written.
    FontData wide;
    wide.setName("Tahoma");
    wide.setHeightF(8.25f);
    wide.data.lfHeight = -11;
    wide.data.lfCharSet = 204;
    wide.data.lfQuality = 5;
    wide.data.lfPitchAndFamily = 34;
    auto read = FontData::fromString(wide.toString());
    EXPECT_EQ(read->data.lfHeight, -11);
    EXPECT_EQ(read->data.lfCharSet, 204);
    EXPECT_EQ(read->data.lfPitchAndFamily, 34);
    EXPECT_FLOAT_EQ(read->getHeightF(), 8.25f);
    EXPECT_TRUE(read->opEquals(&wide));

    // A face name outside ASCII survives the round trip.
    FontData cjk("微软雅黑", 9, KIT::NORMAL);
    EXPECT_EQ(FontData::fromString(cjk.toString())->getName(), "微软雅黑");
}

TEST(FontData, ParsingFailuresAndFallbacks) {
    // Each text breaks the head: too few fields, an unknown version 2, a non-numeric version,
    // height or style, an empty text, or a negative height.
    for (const char* bad : {"1|Arial|10", "2|Arial|10|0|", "x|Arial|10|0|", "1|Arial|ten|0|", "1|Arial|10|bold|", "",
                            "1", "1|Arial|-3|0|"}) {
        SCOPED_TRACE(bad);
        EXPECT_KIT_ERROR(FontData::fromString(bad), KIT::ERROR_ARGUMENT_NOT_VALID);
    }

    // With nothing after the style, the LOGFONT fields keep their defaults: charset
    // DEFAULT_CHARSET and everything else zero.
    auto portable = FontData::fromString("1|Arial|10|1|");
    EXPECT_EQ(portable->getName(), "Arial");
    EXPECT_EQ(portable->getHeight(), 10);
    EXPECT_EQ(portable->getStyle(), KIT::BOLD);
    EXPECT_EQ(portable->data.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(portable->data.lfHeight, 0);
    EXPECT_EQ(portable->data.lfQuality, 0);

    // Another platform's part is skipped; a bad number drops the Windows part.
    auto mac = FontData::fromString("1|Arial|10|0|MAC|1|-13|0|0|0|400|0|0|0|0|3|2|1|34|Arial");
    EXPECT_EQ(mac->data.lfHeight, 0);
    EXPECT_EQ(mac->data.lfPitchAndFamily, 0);
    auto weight = FontData::fromString("1|Arial|10|0|WINDOWS|1|-13|0|0|0|abc|0|0|0|0|3|2|1|34|Courier");
    EXPECT_EQ(weight->getName(), "Arial");
    EXPECT_EQ(weight->data.lfHeight, 0);
    EXPECT_EQ(weight->data.lfCharSet, DEFAULT_CHARSET);
    // The 256 sits in the lfCharSet slot, outside a byte, so the whole Windows part is dropped and
    // its face X never replaces Arial.
    auto range = FontData::fromString("1|Arial|10|0|WINDOWS|1|-13|0|0|0|0|0|0|0|256|3|2|1|34|X");
    EXPECT_EQ(range->getName(), "Arial");
    auto truncated = FontData::fromString("1|Arial|10|0|WINDOWS|1|-13|0|0");
    EXPECT_EQ(truncated->data.lfHeight, 0);

    // Negative byte fields keep their low eight bits.
    auto negative = FontData::fromString("1|A|10|0|WINDOWS|1|-13|0|0|0|0|-1|0|0|0|0|0|0|0|Face");
    // The -1 is in the lfItalic slot and keeps its low eight bits, 0xFF.
    EXPECT_EQ(negative->data.lfItalic, 255);
    EXPECT_EQ(negative->data.lfHeight, -13);
    EXPECT_EQ(negative->getName(), "Face");
}

TEST(FontData, Accessors) {
    FontData d;
    // A default-constructed description is 12 points high.
    EXPECT_EQ(d.getHeightF(), 12.0f);
    EXPECT_EQ(d.data.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(d.getName(), "");
    EXPECT_KIT_ERROR(FontData("Arial", -1, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(d.setHeightF(-0.5f), KIT::ERROR_ARGUMENT_NOT_VALID);
    // getHeight rounds half up: 10.5 reads as 11, while 10.49 reads as 10.
    d.setHeightF(10.5f);
    EXPECT_EQ(d.getHeight(), 11);
    d.setHeightF(10.49f);
    EXPECT_EQ(d.getHeight(), 10);
    // A NaN height never equals itself, so two copies of the same description compare unequal.
    d.setHeightF(NAN);
    FontData nan1 = d, nan2 = d;
    EXPECT_FALSE(nan1.opEquals(&nan2));

    std::string longName(40, 'x');
    // lfFaceName holds 32 wide characters including the terminator, so a 40-character name keeps
    // 31, both from setName and from parsing.
    d.setName(longName);
    EXPECT_EQ(d.getName(), std::string(31, 'x'));
    EXPECT_EQ(d.data.lfFaceName[31], 0);
    auto parsed = FontData::fromString("1|A|10|0|WINDOWS|1|0|0|0|0|0|0|0|0|0|0|0|0|0|" + longName);
    EXPECT_EQ(parsed->getName(), std::string(31, 'x'));

    d.setStyle(KIT::BOLD);
    EXPECT_EQ(d.data.lfWeight, FW_BOLD);
    d.data.lfWeight = 600;  // semi-bold is not bold
    EXPECT_EQ(d.getStyle(), KIT::NORMAL);

    d.setLocale("en_US_POSIX");
    EXPECT_EQ(d.getLocale(), "en_US_POSIX");
    // A locale with an empty language part keeps only what follows the underscore, and leaves the
    // charset as it was.
    d.setLocale("_US");
    EXPECT_EQ(d.getLocale(), "US");
    EXPECT_EQ(d.data.lfCharSet, DEFAULT_CHARSET);
    d.setLocale(std::nullopt);
    EXPECT_EQ(d.getLocale(), "");
    // The charset follows the language part: ru gives RUSSIAN_CHARSET and el gives GREEK_CHARSET.
    d.setLocale("ru_RU");
    EXPECT_EQ(d.data.lfCharSet, RUSSIAN_CHARSET);
    d.setLocale("el");
    EXPECT_EQ(d.data.lfCharSet, GREEK_CHARSET);
    // No such language: the character set stays.
    d.setLocale("qq");
    EXPECT_EQ(d.data.lfCharSet, GREEK_CHARSET);
}

TEST(Font, CreateDescribeAndDispose) {
    auto device = ScreenDevice::open();
    FontData fd("Arial", 10, KIT::BOLD);
    fd.data.lfHeight = 77;  // the description's own lfHeight is left alone
    auto font = Font::create(device.get(), fd);
    EXPECT_EQ(fd.data.lfHeight, 77);
    ASSERT_FALSE(font->isDisposed());
    LOGFONTW lf{};
    ASSERT_NE(GetObjectW(font->handle, sizeof lf, &lf), 0);
    // The handle's height is the point size converted to pixels by the device, not the
    // description's own lfHeight.
    EXPECT_EQ(lf.lfHeight, device->computePixels(10));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);

    auto back = font->getFontData();
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->getName(), "Arial");
    EXPECT_EQ(back[0]->getHeight(), 10);
    EXPECT_EQ(back[0]->getStyle(), KIT::BOLD);

    // Equal only over the same handle.
    auto same = Font::createFromHandle(device.get(), font->handle);
    auto again = Font::create(device.get(), "Arial", 10, KIT::BOLD);
    EXPECT_TRUE(font->opEquals(same.get()));
    EXPECT_EQ(font->toHash(), same->toHash());
    EXPECT_FALSE(font->opEquals(again.get()));
    // toString shows the handle as an unsigned integer.
    EXPECT_EQ(font->toString(), "Font {" + std::to_string(reinterpret_cast<uintptr_t>(font->handle)) + "}");

    // An empty list, a null entry and a negative height are each refused.
    EXPECT_KIT_ERROR(Font::create(device.get(), std::vector<Ref<FontData>>{}), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(Font::create(device.get(), std::vector<Ref<FontData>>{nullptr}), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(Font::create(device.get(), "Arial", -2, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    auto list = Font::create(device.get(), {kit::make<FontData>("Tahoma", 8, 0), kit::make<FontData>("Arial", 20, 0)});
    // A font made from a list reports the first description's height, 8, not the second's 20.
    EXPECT_EQ(list->getFontData()[0]->getHeight(), 8);

    font->dispose();
    EXPECT_TRUE(font->isDisposed());
    EXPECT_EQ(font->toString(), "Font {*DISPOSED*}");
    EXPECT_KIT_ERROR(font->getFontData(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(font->getDevice(), KIT::ERROR_GRAPHIC_DISPOSED);
    // A second dispose is accepted without error.
    font->dispose();
    again->dispose();
    list->dispose();
    device->dispose();
}

// Heights a description can hold but int cannot: a damaged settings text, a
// height beyond int's range, none at all.
TEST(Font, HeightsAtTheLimits) {
    // 1e39 is beyond float's range and parses as infinite, so it is refused like inf and nan.
    for (const char* text : {"1|Arial|inf|0|", "1|Arial|-inf|0|", "1|Arial|nan|0|", "1|Arial|1e39|0|"}) {
        SCOPED_TRACE(text);
        EXPECT_KIT_ERROR(FontData::fromString(text), KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    DeviceData untracked;
    auto device = ScreenDevice::open(&untracked);
    // The rounded height stops at int's limit; the font made from it asks
    // for the largest height a LOGFONT holds (or the system refuses it).
    for (float height : {3e9f, static_cast<float>(INT_MAX), 1e38f, FLT_MAX}) {
        SCOPED_TRACE(height);
        FontData fd("Arial", 10, 0);
        fd.setHeightF(height);
        // 3e9, INT_MAX as a float, 1e38 and FLT_MAX all round past int and clamp to INT_MAX.
        EXPECT_EQ(fd.getHeight(), INT_MAX);
        (void)fd.toHash();
        Ref<Font> font;
        // The system may refuse so large a font; then the only accepted failure is
        // ERROR_NO_MORE_HANDLES, and the loop moves on.
        const kit_test::Outcome made = kit_test::raised([&] { font = Font::create(device.get(), fd); });
        if (!font) {
            EXPECT_EQ(made.code, KIT::ERROR_NO_MORE_HANDLES);
            continue;
        }
        LOGFONTW lf{};
        ASSERT_NE(GetObjectW(font->handle, sizeof lf, &lf), 0);
        // The LOGFONT gets -INT_MAX, not INT_MIN, as its negative character height.
        EXPECT_EQ(lf.lfHeight, -INT_MAX);
        EXPECT_GT(font->getFontData()[0]->getHeightF(), 1e9f);
        font->dispose();
    }
    // A NaN or infinite height is no size: no font is made of it.
    FontData none("Arial", 10, 0);
    none.setHeightF(NAN);
    // NaN rounds to 0 and infinity to INT_MAX, yet Font::create refuses both as no size.
    EXPECT_EQ(none.getHeight(), 0);
    EXPECT_KIT_ERROR(Font::create(device.get(), none), KIT::ERROR_ARGUMENT_NOT_VALID);
    none.setHeightF(INFINITY);
    EXPECT_EQ(none.getHeight(), INT_MAX);
    EXPECT_KIT_ERROR(Font::create(device.get(), none), KIT::ERROR_ARGUMENT_NOT_VALID);
    // A LOGFONT of any height reads back as points.
    LOGFONTW lowest{};
    lowest.lfHeight = INT_MIN;
    wcscpy(lowest.lfFaceName, L"Arial");
    // Converting lfHeight INT_MIN back to points gives a finite size above 1e9 rather than
    // overflowing.
    EXPECT_GT(device->computePoints(lowest, nullptr), 1e9f);
    device->dispose();
}

// A font kept after its device was disposed and dropped: it can no longer
// tell its height in points, and disposing it still releases its handle.
TEST(Font, OutlivesItsDevice) {
    Ref<Font> font;
    HFONT handle = nullptr;
    {
        DeviceData untracked;
        auto device = ScreenDevice::open(&untracked);
        font = Font::create(device.get(), "Arial", 10, 0);
        handle = font->handle;
        device->dispose();
    }
    // The device's disposal left the font's handle alive, and disposing the font is what releases
    // it.
    ASSERT_NE(GetObjectType(handle), 0u);
    EXPECT_KIT_ERROR(font->getFontData(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(font->getDevice(), KIT::ERROR_GRAPHIC_DISPOSED);
    font->dispose();
    EXPECT_TRUE(font->isDisposed());
    EXPECT_EQ(GetObjectType(handle), 0u) << "the font handle was released";
    font->dispose();
}

TEST(Device, ReportsTheFontsColoursAndImagesStillAlive) {
    auto device = ScreenDevice::open();
    auto kept = Font::create(device.get(), "Arial", 9, 0);
    auto color = Color::create(device.get(), 1, 2, 3);
    auto image = Image::withSize(device.get(), 4, 4);
    auto gone = Font::create(device.get(), "Arial", 9, 0);
    gone->dispose();
    // The disposed font and the one wrapping a stock handle are not listed, so only three objects
    // remain, in creation order.
    auto untracked = Font::createFromHandle(device.get(), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    auto data = device->getDeviceData();
    ASSERT_EQ(data->objects.size(), 3u);
    EXPECT_EQ(data->objects[0].get(), kept.get());
    EXPECT_EQ(data->objects[1].get(), color.get());
    EXPECT_EQ(data->objects[2].get(), image.get());
    // A Printer that collects each line printErrors writes, so the summary can be checked.
    struct Lines : kit::kithelper::Printer {
        std::vector<std::string> lines;
        void writeLine(std::string_view l) override { lines.emplace_back(l); }
    } out;
    device->printErrors(out);
    ASSERT_FALSE(out.lines.empty());
    EXPECT_EQ(out.lines[0], "Summary: 1 Color(s), 1 Font(s), 1 Image(s)");
    device->dispose();
}

TEST(FontMetrics, AscentAndEquality) {
    TEXTMETRICW tm{};
    tm.tmHeight = 16;
    tm.tmAscent = 13;
    tm.tmDescent = 3;
    tm.tmInternalLeading = 2;
    tm.tmAveCharWidth = 7;
    tm.tmBreakChar = L' ';
    auto a = FontMetrics::createFromTextMetric(tm);
    // The ascent excludes the internal leading: 13 - 2 = 11, while the height stays tmHeight, 16.
    EXPECT_EQ(a->getAscent(), 11);
    EXPECT_EQ(a->getDescent(), 3);
    EXPECT_EQ(a->getHeight(), 16);
    EXPECT_EQ(a->getLeading(), 2);
    EXPECT_EQ(a->getAverageCharWidth(), 7);
    // The break character takes no part in equality or the hash, so a and b still match.
    tm.tmBreakChar = L'-';
    auto b = FontMetrics::createFromTextMetric(tm);
    EXPECT_TRUE(a->opEquals(b.get()));
    EXPECT_EQ(a->toHash(), b->toHash());
    // The italic flag does take part, so the metrics now differ.
    tm.tmItalic = 1;
    EXPECT_FALSE(a->opEquals(FontMetrics::createFromTextMetric(tm).get()));
}
