// Values read back from their property-file texts.
#include <gtest/gtest.h>

#include <functional>

#include "kit/kithelper/exceptions.h"
#include "kitx/ui/resource/DataFormatException.h"
#include "kitx/ui/resource/StringConverter.h"

using kit::graphics::Point;
using kit::graphics::Rectangle;
using kit::graphics::RGB;
using kitx::ui::resource::DataFormatException;
using kitx::ui::resource::FontText;
using kitx::ui::resource::StringConverter;

namespace {

// The message of the data-format error `read` raises ("" when none).
std::string failure(const std::function<void()>& read) {
    // Only DataFormatException is caught here; any other exception, such as the colour's
    // IllegalArgumentException, escapes to the test.
    try {
        read();
    } catch (const DataFormatException& e) {
        return e.msg;
    }
    return "";
}

}  // namespace

// TRUE, t and T read as true, and FALSE and f as false, but an upper-case F is refused. The
// message joins the value and the text with no space between them, and the default form returns
// the given true instead of throwing.
TEST(StringConverter, BooleansAcceptEitherCaseButOnlyALowerCaseF) {
    EXPECT_TRUE(StringConverter::asBoolean("TRUE"));
    EXPECT_TRUE(StringConverter::asBoolean("t"));
    EXPECT_TRUE(StringConverter::asBoolean("T"));
    EXPECT_FALSE(StringConverter::asBoolean("FALSE"));
    EXPECT_FALSE(StringConverter::asBoolean("f"));
    EXPECT_EQ(failure([] { (void)StringConverter::asBoolean("F"); }), "Value Fdoesn't represent a bool");
    EXPECT_TRUE(StringConverter::asBoolean("F", true));
}

// A 0x prefix reads as hex (0x1F = 31), and leading blanks are allowed but a trailing one is not.
// asLong still refuses 3000000000, which is above 2147483647, while -2147483648 passes.
TEST(StringConverter, IntegersUseTheWholeTextAndStayWithin32Bits) {
    EXPECT_EQ(StringConverter::asInt("0x1F"), 31);
    EXPECT_EQ(StringConverter::asInt("  -7"), -7);
    EXPECT_EQ(failure([] { (void)StringConverter::asInt("12 "); }), "Integer.toLong :: invalid literal");
    EXPECT_EQ(failure([] { (void)StringConverter::asLong("3000000000"); }), "Integer.toInt :: integer overflow");
    // Wider than 64 bits must not wrap back into range.
    EXPECT_EQ(failure([] { (void)StringConverter::asInt("18446744073709551617"); }),
              "Integer.toInt :: integer overflow");
    // An empty text holds no number.
    EXPECT_EQ(failure([] { (void)StringConverter::asInt(""); }), "Integer.toLong :: invalid literal");
    // The default forms answer with the given value whenever the text does not read.
    EXPECT_EQ(StringConverter::asInt("x", 5), 5);
    EXPECT_EQ(StringConverter::asLong("-2147483648"), -2147483648LL);
    EXPECT_DOUBLE_EQ(StringConverter::asDouble("2.5e3"), 2500.0);
    // Trailing characters after a float are an error rather than being ignored.
    EXPECT_EQ(failure([] { (void)StringConverter::asFloat("1.5x"); }), "Float.toFloat :: invalid number");
    EXPECT_FLOAT_EQ(StringConverter::asFloat("nope", 1.5f), 1.5f);
}

TEST(StringConverter, PointsRectanglesAndColoursNeedEnoughParts) {
    // Colour parts are trimmed. Too few parts fail: RGB needs three, a point two and a rectangle
    // four.
    EXPECT_EQ(StringConverter::asRGB(" 1 , 2 , 3 "), RGB(1, 2, 3));
    EXPECT_EQ(failure([] { (void)StringConverter::asRGB("1,2"); }), "not enough values");
    EXPECT_EQ(failure([] { (void)StringConverter::asPoint("5"); }), "not enough values");
    EXPECT_EQ(failure([] { (void)StringConverter::asRectangle("1,2,3"); }), "not enough values");
    EXPECT_EQ(StringConverter::asRectangle("1,2,3", Rectangle(9, 9, 9, 9)), Rectangle(9, 9, 9, 9));
    // A missing text fails with a message naming the wanted type.
    EXPECT_EQ(failure([] { (void)StringConverter::asRGB(std::nullopt); }), "Null doesn't represent a valid RGB");
    EXPECT_EQ(failure([] { (void)StringConverter::asPoint(std::nullopt); }), "Null doesn't represent a valid point");
    EXPECT_EQ(failure([] { (void)StringConverter::asRectangle(std::nullopt); }),
              "Null doesn't represent a valid rectangle");
    // Parts beyond the second are ignored, so 3,-4,99 gives the point (3, -4).
    EXPECT_EQ(StringConverter::asPoint("3,-4,99"), Point(3, -4));
    Rectangle r = StringConverter::asRectangle("1,2,30,40");
    EXPECT_EQ(r, Rectangle(1, 2, 30, 40));
    // Point parts are not trimmed: a blank after a number spoils it.
    EXPECT_EQ(failure([] { (void)StringConverter::asPoint("1 ,2"); }), "Integer.toLong :: invalid literal");
    // An empty part is not a number (",," does not read as zeros).
    EXPECT_EQ(failure([] { (void)StringConverter::asRectangle("1,,3,4"); }), "Integer.toLong :: invalid literal");
    EXPECT_EQ(StringConverter::asPoint("1", Point(7, 8)), Point(7, 8));
    EXPECT_EQ(StringConverter::asRGB("a,b,c", RGB(9, 9, 9)), RGB(9, 9, 9));
    // Out of range is the colour's own refusal, which the default form lets through.
    EXPECT_THROW((void)StringConverter::asRGB("1,2,300", RGB()), kit::kithelper::IllegalArgumentException);
}

// The name is everything before the second-to-last hyphen, so hyphenated names survive:
// Open-Sans-italic-12 gives Open-Sans, style 2 and height 12. The expected styles are regular 0,
// bold 1, italic 2 and bold italic 3, and an empty name is accepted.
TEST(StringConverter, FontTextsSplitAtTheirLastTwoHyphens) {
    struct Case {
        const char* text;
        const char* name;
        int style;
        int height;
    };
    const Case good[] = {
        {"Segoe UI-bold-9", "Segoe UI", 1, 9},
        {"Open-Sans-italic-12", "Open-Sans", 2, 12},
        {"Courier New-regular-10", "Courier New", 0, 10},
        {"Tahoma-bold italic-8", "Tahoma", 3, 8},
        {"-regular-10", "", 0, 10},
    };
    for (const Case& c : good) {
        FontText f = StringConverter::asFontText(c.text);
        EXPECT_EQ(f.name, c.name) << c.text;
        EXPECT_EQ(f.style, c.style) << c.text;
        EXPECT_EQ(f.height, c.height) << c.text;
    }
    // Style words are case-sensitive, and fewer than two hyphens is a format error. An empty or
    // non-numeric height fails in the integer reader.
    const std::pair<const char*, const char*> bad[] = {
        {"Segoe UI-Bold-9", "Unknown face name \"Bold\""},
        {"Tahoma", "No correct font data format \"Tahoma\""},
        {"bold-10", "No correct font data format \"bold-10\""},
        {"-10", "No correct font data format \"-10\""},
        {"Tahoma-bold-", "Integer.toLong :: invalid literal"},
        {"Tahoma-bold-ten", "Integer.toLong :: invalid literal"},
    };
    for (const auto& [text, message] : bad) {
        // The lambda captures text by value so that each case passes its own string.
        EXPECT_EQ(failure([t = text] { (void)StringConverter::asFontText(t); }), message) << text;
    }
    EXPECT_EQ(failure([] { (void)StringConverter::asFontText(std::nullopt); }),
              "Null doesn't represent a valid font data");
    // The error is an illegal argument too.
    EXPECT_THROW((void)StringConverter::asFontText("Tahoma"), kit::kithelper::IllegalArgumentException);
}

TEST(StringConverter, ListsAndArraysSplitAsDocumented) {
    // getArrayFromList trims parts and drops empty ones, and a blank or missing text gives an
    // empty list. asArray splits at every single whitespace character and keeps empty parts, so a
    // double blank, a leading form feed or a trailing carriage return and newline each add an
    // empty entry.
    EXPECT_EQ(StringConverter::getArrayFromList("a; ;b ;", ";"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(StringConverter::getArrayFromList("   ", ";").empty());
    EXPECT_TRUE(StringConverter::getArrayFromList(std::nullopt, ";").empty());
    EXPECT_EQ(StringConverter::asArray("a  b\tc"), (std::vector<std::string>{"a", "", "b", "c"}));
    EXPECT_EQ(StringConverter::asArray("\fa\r\n"), (std::vector<std::string>{"", "a", "", ""}));
}
