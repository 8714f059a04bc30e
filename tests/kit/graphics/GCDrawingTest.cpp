// Drawing with graphics contexts under Wine: attributes, shapes, text,
// clipping, images, gradients and the advanced mode. Pixels are probed on a
// memory bitmap (a colour at a point, a count of pixels), never compared
// whole with what Windows renders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <climits>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/KitErrors.h"
#include "TestDevice.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/FontMetrics.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/LineAttributes.h"
#include "kit/graphics/Path.h"
#include "kit/graphics/Region.h"
#include "kit/graphics/Transform.h"
#include "kit/internal/gdip/Gdip.h"
#include "../../support/ImportSwap.h"

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;
using kit::internal::gdip::Gdip;
using kit::internal::win32::OS;
using testing_support::ScreenDevice;

namespace {

constexpr COLORREF WHITE = 0xFFFFFF, BLACK = 0, RED = 0x0000FF, BLUE = 0xFF0000;

class GCDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        OS::initialize();
        device = ScreenDevice::open();
        image = Image::withSize(device.get(), 32, 32);
        gc = GC::create(image.get());
        black = Color::create(device.get(), 0, 0, 0);
        white = Color::create(device.get(), 255, 255, 255);
        red = Color::create(device.get(), 255, 0, 0);
        blue = Color::create(device.get(), 0, 0, 255);
    }
    void TearDown() override {
        if (!gc->isDisposed()) gc->dispose();
        image->dispose();
        for (auto* c : {&black, &white, &red, &blue}) (*c)->dispose();
        device->dispose();
    }

    COLORREF pixel(int x, int y) {
        gc->flush();
        return GetPixel(gc->handle, x, y) & 0xFFFFFF;
    }
    // Pixels of `color` in the rectangle.
    int count(COLORREF color, int x0 = 0, int y0 = 0, int w = 32, int h = 32) {
        gc->flush();
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if ((GetPixel(gc->handle, x, y) & 0xFFFFFF) == color) ++n;
        return n;
    }
    // A bitmap of one colour.
    Ref<Image> solid(int w, int h, Color* color) {
        auto img = Image::withSize(device.get(), w, h);
        auto g = GC::create(img.get());
        g->setBackground(color);
        g->fillRectangle(0, 0, w, h);
        g->dispose();
        return img;
    }
    // The bounding box of the pixels of `color`.
    kit::graphics::Rectangle inkBox(COLORREF color) {
        int x0 = 32, y0 = 32, x1 = -1, y1 = -1;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (pixel(x, y) == color) {
                    x0 = std::min(x0, x);
                    y0 = std::min(y0, y);
                    x1 = std::max(x1, x);
                    y1 = std::max(y1, y);
                }
        return kit::graphics::Rectangle(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
    void paper() {
        gc->setBackground(white.get());
        gc->fillRectangle(0, 0, 32, 32);
    }

    Ref<ScreenDevice> device;
    Ref<Image> image;
    Ref<GC> gc;
    Ref<Color> black, white, red, blue;
};

int channel(COLORREF c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// A memory device context over a device-independent bitmap of 32 bits a
// pixel, laid out as `layout` says, and a context over it.
class DIBContext {
public:
    DIBContext(Device* device, int width, int height, DWORD layout = 0)
        : hdc(CreateCompatibleDC(nullptr)), bitmap_(Image::createDIB(width, height, 32, &bits_)) {
        old_ = SelectObject(hdc, bitmap_);
        if (layout) SetLayout(hdc, layout);
        data = make<GCData>();
        data->device = device;
        gc = GC::createForDeviceContext(hdc, data);
    }
    ~DIBContext() {
        if (!gc->isDisposed()) gc->dispose();
        SelectObject(hdc, old_);
        DeleteObject(bitmap_);
        DeleteDC(hdc);
    }
    DIBContext(const DIBContext&) = delete;
    DIBContext& operator=(const DIBContext&) = delete;

    const HDC hdc;
    Ref<GCData> data;
    Ref<GC> gc;

protected:
    // The pixels, top row first, once drawing has finished.
    const uint32_t* bits() const {
        GdiFlush();
        return static_cast<const uint32_t*>(bits_);
    }

private:
    void* bits_ = nullptr;
    HBITMAP bitmap_;
    HGDIOBJ old_ = nullptr;
};

// A 20 x 10 memory device context laid out right to left, as a mirrored
// window's is, and a context over it.
class MirroredDC : public DIBContext {
public:
    explicit MirroredDC(Device* device) : DIBContext(device, 20, 10, LAYOUT_RTL) {}
};

// A context over `hdc`, a device context of the window `hwnd`.
Ref<GC> windowContext(Device* device, HWND hwnd, HDC hdc) {
    auto data = make<GCData>();
    data->device = device;
    data->windowHandle = hwnd;
    return GC::createForDeviceContext(hdc, data);
}

}  // namespace

// ---- Attributes ----------------------------------------------------------------------------

TEST_F(GCDrawingTest, LineAttributesAreCheckedAndStored) {
    auto a = gc->getLineAttributes();
    EXPECT_EQ(a->width, 0);
    EXPECT_EQ(a->style, KIT::LINE_SOLID);
    EXPECT_EQ(a->cap, KIT::CAP_FLAT);
    EXPECT_EQ(a->join, KIT::JOIN_MITER);
    EXPECT_TRUE(a->dash.empty());
    EXPECT_EQ(a->miterLimit, 10);

    // A custom style without a pattern is solid.
    gc->setLineStyle(KIT::LINE_CUSTOM);
    EXPECT_EQ(gc->getLineStyle(), KIT::LINE_SOLID);
    std::vector<int> dashes{3, 1};
    gc->setLineDash(&dashes);
    EXPECT_EQ(gc->getLineStyle(), KIT::LINE_CUSTOM);
    EXPECT_EQ(gc->getLineDash(), dashes);
    std::vector<int> bad{2, 0};
    EXPECT_KIT_ERROR(gc->setLineDash(&bad), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(gc->getLineDash(), dashes);  // kept
    gc->setLineDash(nullptr);
    EXPECT_EQ(gc->getLineStyle(), KIT::LINE_SOLID);
    EXPECT_TRUE(gc->getLineDash().empty());

    for (int v : {0, 4, -1}) {
        EXPECT_KIT_ERROR(gc->setLineCap(v), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(gc->setLineJoin(v), KIT::ERROR_ARGUMENT_NOT_VALID);
        EXPECT_KIT_ERROR(gc->setFillRule(v), KIT::ERROR_ARGUMENT_NOT_VALID);
    }
    EXPECT_KIT_ERROR(gc->setLineStyle(7), KIT::ERROR_ARGUMENT_NOT_VALID);
    gc->setLineCap(KIT::CAP_ROUND);
    gc->setLineJoin(KIT::JOIN_BEVEL);
    EXPECT_EQ(gc->getLineCap(), KIT::CAP_ROUND);
    EXPECT_EQ(gc->getLineJoin(), KIT::JOIN_BEVEL);

    // Setting the width in force again clears nothing.
    auto data = gc->getGCData();
    gc->setLineWidth(2);
    EXPECT_EQ(data->state & GC::LINE_WIDTH, 0);
    gc->syncAttributes(GC::DRAW_MASK);
    gc->setLineWidth(2);
    EXPECT_NE(data->state & GC::LINE_WIDTH, 0);
    EXPECT_EQ(gc->getLineWidth(), 2);

    gc->setFillRule(KIT::FILL_WINDING);
    EXPECT_EQ(gc->getFillRule(), KIT::FILL_WINDING);
    EXPECT_EQ(GetPolyFillMode(gc->handle), WINDING);
    gc->setXORMode(true);
    EXPECT_TRUE(gc->getXORMode());
    gc->setXORMode(false);
    EXPECT_FALSE(gc->getXORMode());

    // Equal attributes still switch the advanced mode on; a bad dash
    // element leaves everything as it was.
    EXPECT_FALSE(gc->getAdvanced());
    auto same = gc->getLineAttributes();
    gc->setLineAttributes(same.get());
    EXPECT_TRUE(gc->getAdvanced());
    LineAttributes withBadDash(5, KIT::CAP_FLAT, KIT::JOIN_MITER, KIT::LINE_CUSTOM, {1, -1}, 0, 10);
    EXPECT_KIT_ERROR(gc->setLineAttributes(&withBadDash), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(gc->getLineWidth(), 2);
    LineAttributes custom(3, KIT::CAP_SQUARE, KIT::JOIN_ROUND, KIT::LINE_CUSTOM, {4, 2}, 1, 4);
    gc->setLineAttributes(&custom);
    auto back = gc->getLineAttributes();
    EXPECT_EQ(back->width, 3);
    EXPECT_EQ(back->style, KIT::LINE_CUSTOM);
    EXPECT_EQ(back->dash, (std::vector<float>{4, 2}));
    EXPECT_EQ(back->dashOffset, 1);
    EXPECT_EQ(back->miterLimit, 4);
    EXPECT_KIT_ERROR(gc->setLineAttributes(nullptr), KIT::ERROR_ARGUMENT_NULL);
}

// Widths and dash elements are floats; read back as ints they stop at the
// ends of int (a not-a-number reads 0), and the pen is made with such a width.
TEST_F(GCDrawingTest, LineWidthsAndDashesBeyondIntReadBackAtItsEnds) {
    gc->setLineWidth(INT_MAX);
    EXPECT_EQ(gc->getLineWidth(), INT_MAX);
    gc->drawLine(0, 0, 4, 4);
    EXTLOGPEN pen{};
    ASSERT_NE(GetObjectW(gc->getGCData()->pen, sizeof pen, &pen), 0);
    EXPECT_EQ(pen.elpWidth, static_cast<DWORD>(INT_MAX));
    gc->setLineWidth(INT_MIN);
    EXPECT_EQ(gc->getLineWidth(), INT_MIN);

    constexpr float INF = std::numeric_limits<float>::infinity();
    const float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();
    const std::pair<float, int> widths[] = {{3e9f, INT_MAX}, {-3e9f, INT_MIN}, {INF, INT_MAX},
                                            {-INF, INT_MIN}, {QUIET_NAN, 0},   {2.9f, 2}};
    for (const auto& [width, expected] : widths) {
        LineAttributes a(width, KIT::CAP_FLAT, KIT::JOIN_MITER, KIT::LINE_SOLID, {}, 0, 10);
        gc->setLineAttributes(&a);
        EXPECT_EQ(gc->getLineWidth(), expected) << width;
    }
    LineAttributes dashed(1, KIT::CAP_FLAT, KIT::JOIN_MITER, KIT::LINE_CUSTOM, {3e9f, INF, QUIET_NAN, 2.5f}, 0, 10);
    gc->setLineAttributes(&dashed);
    EXPECT_EQ(gc->getLineDash(), (std::vector<int>{INT_MAX, INT_MAX, 0, 2}));
    gc->drawLine(0, 0, 4, 4);
}

// A custom style needs a pattern to draw with: attributes that ask for one
// without a pattern give a solid line, also on a context already custom.
TEST_F(GCDrawingTest, CustomStyleWithoutDashesIsSolidOnEveryContext) {
    LineAttributes custom(1, KIT::CAP_FLAT, KIT::JOIN_MITER, KIT::LINE_CUSTOM, {4, 2}, 0, 10);
    LineAttributes undashed(1, KIT::CAP_FLAT, KIT::JOIN_MITER, KIT::LINE_CUSTOM, {}, 0, 10);
    for (bool alreadyCustom : {false, true}) {
        SCOPED_TRACE(alreadyCustom ? "custom before" : "solid before");
        if (alreadyCustom) gc->setLineAttributes(&custom);
        EXPECT_EQ(gc->getLineStyle(), alreadyCustom ? KIT::LINE_CUSTOM : KIT::LINE_SOLID);
        gc->setLineAttributes(&undashed);
        EXPECT_EQ(gc->getLineStyle(), KIT::LINE_SOLID);
        EXPECT_TRUE(gc->getLineDash().empty());
        EXPECT_EQ(gc->getLineAttributes()->style, KIT::LINE_SOLID);
    }
    // The line is drawn solid.
    paper();
    gc->setForeground(black.get());
    gc->setAntialias(KIT::OFF);
    gc->drawLine(-10, 5, 40, 5);
    int longest = 0;
    for (int yy = 3; yy < 8; ++yy) longest = std::max(longest, 32 - count(WHITE, 0, yy, 32, 1));
    EXPECT_EQ(longest, 32);
}

TEST_F(GCDrawingTest, ColoursAndFont) {
    auto data = gc->getGCData();
    gc->setForeground(red.get());
    EXPECT_EQ(gc->getForeground()->handle, static_cast<int>(RED));
    gc->syncAttributes(GC::FG_COLOR | GC::TEXT_FG);
    gc->setForeground(red.get());  // in force: nothing to refresh
    EXPECT_EQ(data->state & (GC::FG_COLOR | GC::TEXT_FG), GC::FG_COLOR | GC::TEXT_FG);
    gc->setBackground(blue.get());
    EXPECT_EQ(gc->getBackground()->getRGB().blue, 255);
    EXPECT_KIT_ERROR(gc->setForeground(nullptr), KIT::ERROR_ARGUMENT_NULL);
    auto gone = Color::create(device.get(), 1, 2, 3);
    gone->dispose();
    EXPECT_KIT_ERROR(gc->setBackground(gone.get()), KIT::ERROR_ARGUMENT_NOT_VALID);

    gc->setFont(nullptr);
    EXPECT_EQ(gc->getFont().get(), device->systemFont.get());

    gc->dispose();
    EXPECT_KIT_ERROR(gc->setForeground(red.get()), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->getLineWidth(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->drawLine(0, 0, 1, 1), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->stringExtent("a"), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->getClipping(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->setAlpha(1), KIT::ERROR_GRAPHIC_DISPOSED);
}

// ---- Shapes --------------------------------------------------------------------------------

TEST_F(GCDrawingTest, RectanglesAndLinesCoverTheirPixels) {
    paper();
    gc->setBackground(black.get());
    gc->fillRectangle(0, 0, 10, 5);
    EXPECT_EQ(count(BLACK), 50);
    EXPECT_EQ(count(BLACK, 0, 0, 10, 5), 50);

    // XOR mode inverts what it fills.
    gc->setXORMode(true);
    gc->setBackground(white.get());
    gc->fillRectangle(0, 0, 10, 5);
    gc->setXORMode(false);
    EXPECT_EQ(count(BLACK), 0);

    // A thin line sets its last pixel too.
    gc->setForeground(black.get());
    gc->drawLine(0, 0, 10, 0);
    EXPECT_EQ(count(BLACK), 11);

    paper();
    gc->drawRectangle(0, 0, 10, 5);  // 11 x 6 outline
    EXPECT_EQ(count(BLACK), 2 * 11 + 2 * 4);
    EXPECT_EQ(pixel(10, 5), BLACK);
    EXPECT_EQ(pixel(5, 2), WHITE);

    // An arc of no angle draws nothing; a polygon fills inside.
    paper();
    gc->drawArc(0, 0, 20, 20, 0, 0);
    EXPECT_EQ(count(BLACK), 0);
    gc->drawOval(0, 0, 20, 20);
    EXPECT_GT(count(BLACK), 40);
    paper();
    gc->setBackground(blue.get());
    std::vector<int> triangle{0, 0, 20, 0, 0, 20};
    gc->fillPolygon(triangle);
    EXPECT_EQ(pixel(3, 3), BLUE);
    EXPECT_EQ(pixel(25, 25), WHITE);
    gc->fillArc(0, 0, 30, 30, 0, 90);  // upper right quarter
    EXPECT_EQ(pixel(22, 8), BLUE);
    gc->fillRoundRectangle(0, 24, 8, 8, 2, 2);
    EXPECT_EQ(pixel(4, 28), BLUE);
    gc->drawPoint(31, 31);
    EXPECT_EQ(pixel(31, 31), BLACK);
    gc->drawPolyline({});  // nothing, no failure
}

// Wine's GDI+ places half-pixel-offset strokes one pixel lower and further
// right than Windows does, so strokes are checked by size, not position.
TEST_F(GCDrawingTest, AdvancedShapesMatchGdi) {
    paper();
    gc->setAntialias(KIT::OFF);
    gc->setForeground(black.get());
    gc->drawRectangle(10, 2, -10, 5);  // the same as (0, 2, 10, 5)
    EXPECT_EQ(count(BLACK), 2 * 11 + 2 * 4);
    kit::graphics::Rectangle box = inkBox(BLACK);
    EXPECT_EQ(box.width, 11);
    EXPECT_EQ(box.height, 6);

    paper();
    gc->setBackground(black.get());
    gc->fillRectangle(0, 0, 10, 5);
    EXPECT_EQ(count(BLACK), 50);

    // A rounded rectangle with no corner size is a plain one.
    paper();
    gc->setBackground(blue.get());
    gc->fillRoundRectangle(2, 2, 10, 10, 0, 4);
    EXPECT_EQ(count(BLUE), 100);
}

TEST_F(GCDrawingTest, PathsSwitchToTheAdvancedMode) {
    paper();
    auto path = Path::create(device.get());
    path->addRectangle(4, 4, 8, 8);
    gc->setBackground(blue.get());
    EXPECT_FALSE(gc->getAdvanced());
    gc->fillPath(path.get());
    EXPECT_TRUE(gc->getAdvanced());
    EXPECT_EQ(pixel(8, 8), BLUE);
    EXPECT_EQ(pixel(20, 20), WHITE);
    EXPECT_KIT_ERROR(gc->drawPath(nullptr), KIT::ERROR_ARGUMENT_NULL);
    path->dispose();
    EXPECT_KIT_ERROR(gc->fillPath(path.get()), KIT::ERROR_ARGUMENT_NOT_VALID);
}

TEST_F(GCDrawingTest, FocusRectangleHonoursHiddenCues) {
    paper();
    auto data = gc->getGCData();
    data->uiState = UISF_HIDEFOCUS;
    gc->drawFocus(2, 2, 10, 10);
    EXPECT_FALSE(data->focusDrawn);
    EXPECT_EQ(count(WHITE), 32 * 32);
    data->uiState = 0;
    gc->drawFocus(2, 2, 10, 10);
    EXPECT_TRUE(data->focusDrawn);
    EXPECT_LT(count(WHITE), 32 * 32);
}

// ---- Text ----------------------------------------------------------------------------------

TEST_F(GCDrawingTest, TextExtentsArePositiveAndGrow) {
    for (bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "advanced" : "gdi");
        if (advanced) gc->setAdvanced(true);
        Point one = gc->stringExtent("W");
        Point three = gc->stringExtent("WWW");
        EXPECT_GT(one.x, 0);
        EXPECT_GT(one.y, 0);
        EXPECT_GT(three.x, one.x);
        EXPECT_EQ(three.y, one.y);
        Point empty = gc->stringExtent("");
        EXPECT_EQ(empty.x, 0);
        EXPECT_EQ(empty.y, one.y);
        EXPECT_EQ(gc->textExtent("").x, 0);
        // Tabs expand in text, not in strings; line breaks add lines.
        // (Wine's GDI+ gives tabs no width at all.)
        if (!advanced) {
            EXPECT_GT(gc->textExtent("a\tb").x, gc->stringExtent("ab").x);
            EXPECT_GT(gc->textExtent("a\nb").y, one.y);
        }
        EXPECT_GT(gc->textExtentWithFlags("&ab", KIT::DRAW_MNEMONIC).x, 0);
        EXPECT_LT(gc->textExtentWithFlags("&ab", KIT::DRAW_MNEMONIC).x, gc->textExtentWithFlags("&ab", 0).x);
    }
    EXPECT_GT(gc->getFontMetrics()->getHeight(), 0);
    EXPECT_GT(gc->getAdvanceWidth(U'W'), 0);
    EXPECT_GT(gc->getCharWidth(U'W'), 0);
}

TEST_F(GCDrawingTest, TextDrawsAndXorTextUndoesItself) {
    paper();
    gc->setForeground(black.get());
    gc->setBackground(white.get());
    gc->drawString("", 0, 0);
    gc->drawText("", 0, 0);
    EXPECT_EQ(count(WHITE), 32 * 32);
    gc->drawString("WW", 0, 0);
    int inked = 32 * 32 - count(WHITE);
    EXPECT_GT(inked, 0);

    // Inverting with black would change nothing.
    paper();
    gc->setForeground(blue.get());
    gc->setXORMode(true);
    gc->drawTextTransparent("WW", 0, 0, true);
    EXPECT_LT(count(WHITE), 32 * 32);
    gc->drawTextTransparent("WW", 0, 0, true);
    EXPECT_EQ(count(WHITE), 32 * 32);
    gc->setXORMode(false);

    paper();
    gc->setAdvanced(true);
    gc->drawText("WW", 0, 0);
    EXPECT_LT(count(WHITE), 32 * 32);
}

// ---- Clipping and copying ------------------------------------------------------------------

TEST_F(GCDrawingTest, ClippingHonoursTheWindowOrigin) {
    paper();
    SetWindowOrgEx(gc->handle, -5, -5, nullptr);
    gc->setClipping(0, 0, 10, 10);
    kit::graphics::Rectangle clip = gc->getClipping();
    EXPECT_EQ(clip.x, 0);
    EXPECT_EQ(clip.y, 0);
    EXPECT_EQ(clip.width, 10);
    EXPECT_EQ(clip.height, 10);
    EXPECT_TRUE(gc->isClipped());
    auto region = Region::create(device.get());
    gc->getClippingRegion(region.get());
    kit::graphics::Rectangle box = region->getBounds();
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.width, 10);
    region->dispose();

    // The same area in the advanced mode. (Wine's GDI+ ignores the window
    // origin, so this is checked at the origin.)
    SetWindowOrgEx(gc->handle, 0, 0, nullptr);
    EXPECT_EQ(gc->getClipping().x, 5);
    gc->setAdvanced(true);
    kit::graphics::Rectangle again = gc->getClipping();
    EXPECT_EQ(again.x, 5);
    EXPECT_EQ(again.y, 5);
    EXPECT_EQ(again.width, 10);
    EXPECT_EQ(again.height, 10);
    EXPECT_TRUE(gc->isClipped());
    gc->setAdvanced(false);  // removes the clip
    EXPECT_FALSE(gc->isClipped());
    SetWindowOrgEx(gc->handle, -5, -5, nullptr);

    gc->setClipping(0, 0, 10, 10);
    gc->setBackground(black.get());
    gc->fillRectangle(-5, -5, 40, 40);
    gc->setClippingRect(nullptr);
    EXPECT_FALSE(gc->isClipped());
    SetWindowOrgEx(gc->handle, 0, 0, nullptr);
    // Logical (0..9) is device (5..14).
    EXPECT_EQ(count(BLACK), 100);
    EXPECT_EQ(pixel(5, 5), BLACK);
    EXPECT_EQ(pixel(14, 14), BLACK);
    EXPECT_EQ(pixel(4, 4), WHITE);
}

TEST_F(GCDrawingTest, RegionClipsAndStaysTheCallers) {
    paper();
    auto region = Region::create(device.get());
    region->add(2, 2, 4, 4);
    gc->setClippingRegion(region.get());
    kit::graphics::Rectangle before = region->getBounds();
    region->dispose();  // the clip is a copy
    gc->setBackground(black.get());
    gc->fillRectangle(0, 0, 32, 32);
    gc->setClippingRegion(nullptr);
    EXPECT_EQ(count(BLACK), 16);
    EXPECT_EQ(before.x, 2);
    EXPECT_KIT_ERROR(gc->setClippingRegion(region.get()), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(gc->getClippingRegion(nullptr), KIT::ERROR_ARGUMENT_NULL);

    // A path clip switches the mode on.
    auto path = Path::create(device.get());
    path->addRectangle(0, 0, 4, 4);
    gc->setClippingPath(path.get());
    EXPECT_TRUE(gc->getAdvanced());
    EXPECT_TRUE(gc->isClipped());
    gc->setClippingPath(nullptr);
    EXPECT_FALSE(gc->isClipped());
    path->dispose();
}

TEST_F(GCDrawingTest, CopyingAreas) {
    paper();
    gc->setBackground(blue.get());
    gc->fillRectangle(0, 0, 4, 4);
    gc->copyArea(0, 0, 4, 4, 10, 10);
    EXPECT_EQ(pixel(12, 12), BLUE);
    EXPECT_EQ(count(BLUE), 32);

    auto target = Image::withSize(device.get(), 4, 4);
    gc->copyAreaToImage(target.get(), 10, 10);
    auto copy = target->getImageData();
    RGB rgb = copy->palette->getRGB(copy->getPixel(1, 1));
    EXPECT_EQ(rgb.blue, 255);
    EXPECT_EQ(rgb.red, 0);
    EXPECT_KIT_ERROR(gc->copyAreaToImage(nullptr, 0, 0), KIT::ERROR_ARGUMENT_NULL);
    auto icon = Image::createFromHandle(device.get(), Image::ICON,
                                        CopyIcon(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION))));
    EXPECT_KIT_ERROR(gc->copyAreaToImage(icon.get(), 0, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    icon->dispose();
    target->dispose();
}

// A window's contents scrolled by a distance beyond int: the whole source
// leaves, nothing wraps round to scroll the other way.
TEST_F(GCDrawingTest, CopyingAreasOfAWindowAtTheEndsOfInt) {
    HWND hwnd =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    const struct {
        int srcX, srcY, destX, destY;
    } moves[] = {{INT_MIN, 0, 0, 0}, {0, INT_MIN, 0, 0}, {-2, 0, INT_MAX, 0}, {0, 5, 0, INT_MIN}};
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.srcX << ", " << m.srcY << " to " << m.destX << ", " << m.destY);
        UpdateWindow(hwnd);
        HDC hdc = GetDC(hwnd);
        auto window = windowContext(device.get(), hwnd, hdc);
        window->copyArea(m.srcX, m.srcY, 50, 50, m.destX, m.destY);
        window->dispose();
        ReleaseDC(hwnd, hdc);
        ValidateRect(hwnd, nullptr);
    }
    // A scroll that does not wrap still scrolls.
    UpdateWindow(hwnd);
    HDC hdc = GetDC(hwnd);
    auto window = windowContext(device.get(), hwnd, hdc);
    window->copyArea(0, 0, 50, 50, 10, 0);
    window->dispose();
    ReleaseDC(hwnd, hdc);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    DestroyWindow(hwnd);
}

// Text in a mirrored context drawn at the ends of int: the one-pixel shift
// and the opaque box stop there.
TEST_F(GCDrawingTest, MirroredTextAtTheEndsOfInt) {
    MirroredDC dc(device.get());
    GC* mirrored = dc.gc.get();
    for (int x : {INT_MIN, INT_MAX - 1, INT_MAX}) {
        for (bool transparent : {false, true}) {
            mirrored->drawStringWithMode("ab", x, 0, transparent);
            mirrored->drawStringWithMode("ab", 0, x, transparent);
        }
    }
    mirrored->setXORMode(true);
    mirrored->drawStringWithMode("ab", INT_MIN, 0, true);
    mirrored->drawStringWithMode("ab", INT_MIN, 0, false);
}

// Lines, point lists and fills in a mirrored context at the left end of int:
// the one-pixel shift of even-width strokes and of fills stops there.
TEST_F(GCDrawingTest, MirroredShapesAtTheEndsOfInt) {
    MirroredDC dc(device.get());
    GC* mirrored = dc.gc.get();
    mirrored->setLineWidth(2);
    const std::vector<int> points{INT_MIN, 0, 0, 0, INT_MIN, 5};
    mirrored->drawLine(INT_MIN, 0, INT_MIN, 5);
    mirrored->drawPolyline(points);
    mirrored->drawPolygon(points);
    mirrored->fillPolygon(points);
    EXPECT_EQ(points, (std::vector<int>{INT_MIN, 0, 0, 0, INT_MIN, 5})) << "the caller's points stay as they were";
    mirrored->drawRoundRectangle(INT_MIN, 0, 4, 4, 2, 2);
    mirrored->fillOval(INT_MIN, 0, 4, 4);
    mirrored->fillArc(INT_MIN, 0, 4, 4, 0, 90);
}

// Images in a mirrored context at the ends of int: an icon drawn past a
// window origin of the caller's, and a bitmap in the advanced mode, whose
// placement is turned around the destination.
TEST_F(GCDrawingTest, MirroredImagesAtTheEndsOfInt) {
    MirroredDC dc(device.get());
    GC* mirrored = dc.gc.get();
    auto icon = Image::createFromHandle(device.get(), Image::ICON,
                                        CopyIcon(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION))));
    SetWindowOrgEx(dc.hdc, 5, 0, nullptr);
    for (int x : {INT_MIN, INT_MAX}) mirrored->drawImage(icon.get(), x, 0);
    SetWindowOrgEx(dc.hdc, 0, 0, nullptr);
    auto bitmap = solid(4, 4, blue.get());
    mirrored->setAdvanced(true);
    ASSERT_TRUE(mirrored->getAdvanced());
    for (int x : {INT_MIN, INT_MAX, INT_MAX / 2 + 1}) {
        mirrored->drawImage(bitmap.get(), x, 0);
        mirrored->drawImageScaled(bitmap.get(), 0, 0, 4, 4, x, 0, INT_MAX, 4);
    }
    // An ordinary place still comes out where it belongs: logical x 2 to 5
    // of the 20 pixels laid out right to left (the device context itself is
    // left to right in the advanced mode) are device x 14 to 17.
    mirrored->drawImage(bitmap.get(), 2, 2);
    mirrored->flush();
    for (int x = 12; x < 20; ++x) EXPECT_EQ(GetPixel(dc.hdc, x, 3) & 0xFFFFFF, x >= 14 && x <= 17 ? BLUE : BLACK) << x;
    icon->dispose();
    bitmap->dispose();
}

// ---- Images --------------------------------------------------------------------------------

TEST_F(GCDrawingTest, OpaqueAndScaledBitmaps) {
    paper();
    auto img = solid(4, 4, blue.get());
    gc->drawImage(img.get(), 2, 2);
    EXPECT_EQ(count(BLUE), 16);
    gc->drawImageScaled(img.get(), 0, 0, 4, 4, 10, 10, 8, 8);
    EXPECT_EQ(count(BLUE), 16 + 64);
    // A zero size returns before even looking at the image.
    gc->drawImageScaled(nullptr, 0, 0, 0, 4, 0, 0, 4, 4);
    EXPECT_KIT_ERROR(gc->drawImageScaled(img.get(), -1, 0, 4, 4, 0, 0, 4, 4), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(gc->drawImageScaled(img.get(), 1, 0, 4, 4, 0, 0, 4, 4),
                     KIT::ERROR_ARGUMENT_NOT_VALID);  // past the edge
    EXPECT_KIT_ERROR(gc->drawImage(nullptr, 0, 0), KIT::ERROR_ARGUMENT_NULL);

    // In XOR mode the bitmap is combined with SRCINVERT.
    gc->setXORMode(true);
    gc->drawImage(img.get(), 24, 0);
    gc->setXORMode(false);
    EXPECT_EQ(pixel(25, 1), WHITE ^ BLUE);

    // A bitmap with a context open on it can still be drawn.
    auto g2 = GC::create(img.get());
    gc->drawImage(img.get(), 20, 20);
    EXPECT_EQ(pixel(21, 21), BLUE);
    g2->setBackground(red.get());
    g2->fillRectangle(0, 0, 4, 4);  // its context still draws on it
    g2->dispose();
    gc->drawImage(img.get(), 20, 20);
    EXPECT_EQ(pixel(21, 21), RED);
    img->dispose();
    EXPECT_KIT_ERROR(gc->drawImage(img.get(), 0, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
}

TEST_F(GCDrawingTest, GlobalAlphaBlends) {
    auto img = solid(4, 4, black.get());
    for (bool advanced : {false, true}) {
        SCOPED_TRACE(advanced ? "advanced" : "gdi");
        if (advanced) gc->setAdvanced(true);
        paper();
        img->alpha = 0;
        gc->drawImage(img.get(), 0, 0);
        EXPECT_EQ(pixel(1, 1), WHITE);
        img->alpha = 255;
        gc->drawImage(img.get(), 0, 0);
        EXPECT_EQ(pixel(1, 1), BLACK);
        img->alpha = 128;
        gc->drawImage(img.get(), 8, 8);
        COLORREF half = pixel(9, 9);
        for (int shift : {0, 8, 16}) EXPECT_NEAR(channel(half, shift), 127, 8);
    }
    img->dispose();
}

TEST_F(GCDrawingTest, ContextAlphaBlendsImagesAndFills) {
    paper();
    auto img = solid(4, 4, black.get());
    gc->setAlpha(128);
    EXPECT_TRUE(gc->getAdvanced());
    gc->drawImage(img.get(), 0, 0);
    EXPECT_NEAR(channel(pixel(1, 1), 8), 127, 8);
    gc->setBackground(black.get());
    gc->fillRectangle(10, 10, 4, 4);
    EXPECT_NEAR(channel(pixel(11, 11), 0), 127, 8);
    img->dispose();
}

TEST_F(GCDrawingTest, PerPixelAlphaAndItsLength) {
    paper();
    auto img = solid(4, 4, black.get());
    img->alphaData.assign(16, 255);
    for (int i = 0; i < 4; ++i) img->alphaData[static_cast<size_t>(i)] = 0;  // top row clear
    gc->drawImage(img.get(), 0, 0);
    EXPECT_EQ(pixel(1, 0), WHITE);
    EXPECT_EQ(pixel(1, 1), BLACK);
    // Fewer alpha bytes than pixels: refused, in both modes, before drawing.
    img->alphaData.resize(15);
    paper();
    EXPECT_KIT_ERROR(gc->drawImage(img.get(), 0, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    gc->setAdvanced(true);
    EXPECT_KIT_ERROR(gc->drawImage(img.get(), 0, 0), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_EQ(count(WHITE), 32 * 32);
    img->dispose();
}

TEST_F(GCDrawingTest, TransparentPixelAndIcons) {
    paper();
    // A 24-bit image whose pixel value 0 (black) is transparent, with one
    // blue pixel.
    auto palette = make<PaletteData>(0xFF, 0xFF00, 0xFF0000);
    auto data = make<ImageData>(4, 4, 24, palette);
    data->setPixel(1, 1, 0xFF0000);
    data->transparentPixel = 0;
    auto img = Image::fromImageData(device.get(), data);
    gc->drawImage(img.get(), 0, 0);
    EXPECT_EQ(pixel(0, 0), WHITE);
    EXPECT_EQ(pixel(1, 1), BLUE);
    EXPECT_EQ(img->transparentColor, OptionalPixel(0));  // worked out once, kept
    img->dispose();

    // A palette whose transparent entry has a twin: the mask must still
    // tell them apart, and the colour is not kept for next time.
    auto twins = make<PaletteData>(std::vector<RGB>{RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 255)});
    auto indexed = make<ImageData>(4, 4, 8, twins);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) indexed->setPixel(x, y, x < 2 ? 0 : 1);
    indexed->setPixel(3, 3, 2);
    indexed->transparentPixel = 0;
    auto twin = Image::fromImageData(device.get(), indexed);
    paper();
    gc->drawImage(twin.get(), 8, 8);
    EXPECT_EQ(pixel(8, 8), WHITE);  // value 0: transparent
    EXPECT_EQ(pixel(10, 8), BLACK);  // value 1: its black twin, drawn
    EXPECT_EQ(pixel(11, 11), BLUE);
    EXPECT_FALSE(twin->transparentColor.has());
    gc->drawImageScaled(twin.get(), 0, 0, 4, 4, 16, 16, 8, 8);
    EXPECT_EQ(pixel(17, 17), WHITE);
    EXPECT_EQ(pixel(21, 17), BLACK);
    twin->dispose();

    auto icon = Image::createFromHandle(device.get(), Image::ICON,
                                        CopyIcon(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION))));
    gc->drawImage(icon.get(), 0, 0);
    EXPECT_LT(count(WHITE), 32 * 32);
    paper();
    gc->drawImageScaled(icon.get(), 0, 0, 32, 32, 0, 0, 16, 16);  // rebuilt at 16 x 16
    EXPECT_LT(count(WHITE, 0, 0, 16, 16), 16 * 16);
    EXPECT_EQ(count(WHITE, 16, 0, 16, 32), 16 * 32);
    EXPECT_KIT_ERROR(gc->drawImageScaled(icon.get(), 8, 0, 32, 32, 0, 0, 16, 16), KIT::ERROR_ARGUMENT_NOT_VALID);
    icon->dispose();
}

// ---- Gradients -----------------------------------------------------------------------------

TEST_F(GCDrawingTest, GradientEndsHoldTheirColours) {
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode ? "advanced" : "gdi");
        if (mode) {
            gc->setAdvanced(true);
            gc->setAntialias(KIT::OFF);
        }
        paper();
        gc->setForeground(red.get());
        gc->setBackground(blue.get());
        gc->fillGradientRectangle(0, 0, 32, 4, false);
        EXPECT_NEAR(channel(pixel(0, 1), 0), 255, 12);  // red on the left
        EXPECT_NEAR(channel(pixel(31, 1), 16), 255, 12);  // blue on the right
        // A negative width runs the other way.
        gc->fillGradientRectangle(32, 10, -32, 4, false);
        EXPECT_NEAR(channel(pixel(0, 11), 16), 255, 12);
        EXPECT_NEAR(channel(pixel(31, 11), 0), 255, 12);
        gc->fillGradientRectangle(0, 16, 4, 16, true);
        EXPECT_NEAR(channel(pixel(1, 16), 0), 255, 12);
        EXPECT_NEAR(channel(pixel(1, 31), 16), 255, 40);
    }
    // One colour: a plain fill with the background.
    gc->setForeground(blue.get());
    gc->fillGradientRectangle(0, 0, 8, 8, true);
    EXPECT_EQ(pixel(4, 4), BLUE);
}

TEST_F(GCDrawingTest, GradientBandsTile) {
    // The band fill that printers, XOR mode and shallow screens use.
    RGB from(255, 0, 0), to(0, 0, 255);
    for (int bits : {8, 5, 0}) {
        SCOPED_TRACE(bits);
        paper();
        ImageData::fillGradientRectangle(gc.get(), device.get(), 0, 0, 20, 32, true, from, to, bits, bits, bits);
        EXPECT_EQ(pixel(19, 0), RED);
        EXPECT_EQ(pixel(19, 31), BLUE);
        EXPECT_EQ(pixel(25, 10), WHITE);
    }
}

namespace {
int blits = 0;
kit_test::ImportSwap* bitBltSwap = nullptr;
kit_test::ImportSwap* stretchBltSwap = nullptr;
BOOL WINAPI countBitBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
    ++blits;
    return reinterpret_cast<decltype(&BitBlt)>(bitBltSwap->original())(dest, x, y, w, h, src, sx, sy, rop);
}
BOOL WINAPI countStretchBlt(HDC dest, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop) {
    ++blits;
    return reinterpret_cast<decltype(&StretchBlt)>(stretchBltSwap->original())(dest, x, y, w, h, src, sx, sy, sw, sh,
                                                                               rop);
}
}  // namespace

// The band fill on rectangles far larger than the context: the band stays
// small and only the tiles that show are drawn.
TEST_F(GCDrawingTest, GradientBandsOnHugeRectangles) {
    // XOR mode takes the bands; the left end of a very long gradient is
    // its first colour, inverted over white.
    paper();
    gc->setForeground(red.get());
    gc->setBackground(blue.get());
    gc->setXORMode(true);
    gc->fillGradientRectangle(0, 0, INT_MAX / 2, 4, false);
    gc->fillGradientRectangle(0, 8, 4, INT_MAX / 2, true);
    gc->setXORMode(false);
    EXPECT_EQ(pixel(0, 1), WHITE ^ RED);
    EXPECT_EQ(pixel(31, 1), WHITE ^ RED);
    EXPECT_EQ(pixel(1, 31), WHITE ^ RED);
    EXPECT_EQ(pixel(10, 20), WHITE);

    kit_test::ImportSwap bitBlt("gdi32.dll", "BitBlt", reinterpret_cast<void*>(&countBitBlt));
    kit_test::ImportSwap stretchBlt("gdi32.dll", "StretchBlt", reinterpret_cast<void*>(&countStretchBlt));
    ASSERT_TRUE(bitBlt.found() && stretchBlt.found());
    bitBltSwap = &bitBlt;
    stretchBltSwap = &stretchBlt;
    RGB from(255, 0, 0), to(0, 0, 255);
    for (int bits : {5, 0}) {
        SCOPED_TRACE(bits);
        paper();
        blits = 0;
        ImageData::fillGradientRectangle(gc.get(), device.get(), -100, 0, INT_MAX, 32, true, from, to, bits, bits,
                                         bits);
        EXPECT_LE(blits, 8) << "tiles of 8 pixels over 32";
        EXPECT_EQ(pixel(0, 0), RED);
        EXPECT_EQ(pixel(31, 0), RED);
        blits = 0;
        ImageData::fillGradientRectangle(gc.get(), device.get(), 0, -(INT_MAX - 40), 32, INT_MAX, false, from, to, bits,
                                         bits, bits);
        EXPECT_LE(blits, 8);
        EXPECT_EQ(pixel(0, 31), RED);
        EXPECT_EQ(pixel(31, 31), BLUE);
    }
    bitBltSwap = stretchBltSwap = nullptr;
}

// ---- The advanced mode ---------------------------------------------------------------------

TEST_F(GCDrawingTest, SettingsOfTheAdvancedMode) {
    gc->setAlpha(255);
    gc->setAlpha(0x1FF);  // only the low byte counts
    gc->setAntialias(KIT::DEFAULT);
    gc->setInterpolation(KIT::DEFAULT);
    gc->setTextAntialias(KIT::DEFAULT);
    gc->setTransform(nullptr);
    gc->setForegroundPattern(nullptr);
    EXPECT_FALSE(gc->getAdvanced());
    EXPECT_EQ(gc->getAntialias(), KIT::DEFAULT);
    EXPECT_EQ(gc->getInterpolation(), KIT::DEFAULT);
    EXPECT_KIT_ERROR(gc->setAntialias(2), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(gc->setInterpolation(3), KIT::ERROR_ARGUMENT_NOT_VALID);
    EXPECT_KIT_ERROR(gc->setTextAntialias(2), KIT::ERROR_ARGUMENT_NOT_VALID);

    gc->setAlpha(0x180);
    EXPECT_TRUE(gc->getAdvanced());
    EXPECT_EQ(gc->getAlpha(), 128);
    gc->setAntialias(KIT::ON);
    EXPECT_EQ(gc->getAntialias(), KIT::ON);
    gc->setAntialias(KIT::OFF);
    EXPECT_EQ(gc->getAntialias(), KIT::OFF);
    gc->setInterpolation(KIT::NONE);
    EXPECT_EQ(gc->getInterpolation(), KIT::NONE);
    gc->setInterpolation(KIT::HIGH);
    EXPECT_EQ(gc->getInterpolation(), KIT::HIGH);
    gc->setTextAntialias(KIT::OFF);
    EXPECT_EQ(gc->getTextAntialias(), KIT::OFF);

    gc->setAdvanced(false);
    EXPECT_FALSE(gc->getAdvanced());
    EXPECT_EQ(gc->getAlpha(), 255);
    EXPECT_EQ(gc->getForegroundPattern().get(), nullptr);
    EXPECT_EQ(gc->getBackgroundPattern().get(), nullptr);
}

TEST_F(GCDrawingTest, TransformMovesDrawing) {
    paper();
    auto t = Transform::create(device.get(), 1, 0, 0, 1, 10, 5);
    gc->setTransform(t.get());
    EXPECT_TRUE(gc->getAdvanced());
    gc->setBackground(blue.get());
    gc->fillRectangle(0, 0, 4, 4);
    EXPECT_EQ(pixel(11, 6), BLUE);
    EXPECT_EQ(pixel(1, 1), WHITE);

    auto read = Transform::create(device.get(), 0, 0, 0, 0, 0, 0);
    gc->getTransform(read.get());
    std::vector<float> m(6);
    read->getElements(&m);
    EXPECT_EQ(m, (std::vector<float>{1, 0, 0, 1, 10, 5}));
    EXPECT_KIT_ERROR(gc->getTransform(nullptr), KIT::ERROR_ARGUMENT_NULL);
    t->dispose();
    EXPECT_KIT_ERROR(gc->setTransform(t.get()), KIT::ERROR_ARGUMENT_NOT_VALID);
    read->dispose();
}

TEST_F(GCDrawingTest, MirroredContextsMirrorThroughTheWorldTransform) {
    MirroredDC dc(device.get());
    const HDC hdc = dc.hdc;
    GCData* data = dc.data.get();
    GC* mirrored = dc.gc.get();
    EXPECT_NE(mirrored->getStyle() & KIT::MIRRORED, 0);
    mirrored->setAdvanced(true);
    EXPECT_EQ(GetLayout(hdc) & LAYOUT_RTL, 0u);  // GDI+ mirrors instead

    auto* world = Gdip::CreateMatrix2(0, 0, 0, 0, 0, 0);
    Gdip::GetWorldTransform(data->gdipGraphics.get(), world);
    float e[6];
    Gdip::GetMatrixElements(world, e);
    EXPECT_EQ(e[0], -1);
    EXPECT_EQ(e[4], 20);
    Gdip::DeleteMatrix(world);
    auto t = Transform::create(device.get(), 2, 0, 0, 2, 3, 3);
    mirrored->getTransform(t.get());
    std::vector<float> m(6);
    t->getElements(&m);
    EXPECT_EQ(m, (std::vector<float>{1, 0, 0, 1, 0, 0}));

    mirrored->setAdvanced(false);
    EXPECT_NE(GetLayout(hdc) & LAYOUT_RTL, 0u);
    t->dispose();
}

// The mirror is placed by twice the window origin: one of the caller's at
// the end of int takes the advanced mode and transforms like any other.
TEST_F(GCDrawingTest, MirroredContextWithAWindowOriginAtTheEndOfInt) {
    for (int origin : {INT_MAX, INT_MIN}) {
        MirroredDC dc(device.get());
        SetWindowOrgEx(dc.hdc, origin, 0, nullptr);
        dc.gc->setAdvanced(true);
        ASSERT_TRUE(dc.gc->getAdvanced());
        auto t = Transform::create(device.get(), 2, 0, 0, 2, 0, 0);
        dc.gc->setTransform(t.get());
        dc.gc->getTransform(t.get());
        dc.gc->drawLine(0, 0, 5, 5);
        t->dispose();
    }
}

TEST_F(GCDrawingTest, WhilePaintingTheClipIsTheUpdateRegion) {
    HWND hwnd =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    UpdateWindow(hwnd);
    RECT dirty{10, 20, 40, 50};
    InvalidateRect(hwnd, &dirty, FALSE);
    PAINTSTRUCT ps{};
    HDC hdc = BeginPaint(hwnd, &ps);
    auto data = make<GCData>();
    data->device = device.get();
    data->windowHandle = hwnd;
    data->paintStruct = &ps;
    auto painting = GC::createForDeviceContext(hdc, data);
    auto region = Region::create(device.get());
    painting->getClippingRegion(region.get());
    kit::graphics::Rectangle box = region->getBounds();
    EXPECT_EQ(box.x, ps.rcPaint.left);
    EXPECT_EQ(box.y, ps.rcPaint.top);
    EXPECT_EQ(box.width, ps.rcPaint.right - ps.rcPaint.left);
    EXPECT_EQ(box.height, ps.rcPaint.bottom - ps.rcPaint.top);

    // Scrolling a window's contents leaves what it uncovers to repaint.
    painting->copyArea(0, 0, 50, 50, 10, 0);
    painting->dispose();
    EndPaint(hwnd, &ps);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update.left, 0);
    region->dispose();
    DestroyWindow(hwnd);
}

// A transform that flattens everything measures text as nothing, never as a
// negative extent (GDI+ answers no number for such a measure).
TEST_F(GCDrawingTest, ExtentsUnderAFlatteningTransformAreNotNegative) {
    for (const std::vector<float>& m :
         {std::vector<float>{0, 0, 0, 0, 0, 0}, std::vector<float>{0, 0, 0, 0, 2147483647.0f, -2147483648.0f},
          std::vector<float>{3e38f, 0, 0, 3e38f, 3e9f, -3e9f}}) {
        SCOPED_TRACE(testing::Message() << m[0] << " " << m[4]);
        auto surface = Image::withSize(device.get(), 16, 16);
        auto gc2 = GC::create(surface.get());
        auto t = Transform::create(device.get(), m[0], m[1], m[2], m[3], m[4], m[5]);
        gc2->setTransform(t.get());
        for (const Point& p : {gc2->textExtent("ab\tc\nd&e"), gc2->stringExtent("abc"),
                               gc2->textExtentWithFlags("ab\tc", KIT::DRAW_TAB | KIT::DRAW_MNEMONIC)}) {
            EXPECT_GE(p.x, 0);
            EXPECT_GE(p.y, 0);
        }
        gc2->drawText("ab&c", 1, 1);
        t->dispose();
        gc2->dispose();
        surface->dispose();
    }
}

// A clip set wholly outside the surface, at the ends of int, reads back as
// an empty rectangle, in both modes.
TEST_F(GCDrawingTest, ClippingOutsideTheSurfaceReadsBackEmpty) {
    const struct {
        int x, y, width, height;
    } clips[] = {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {-100, -100, 50, 50}};
    for (bool advanced : {false, true})
        for (const auto& c : clips) {
            SCOPED_TRACE(testing::Message() << (advanced ? "advanced " : "") << c.x << ", " << c.y);
            auto surface = Image::withSize(device.get(), 16, 16);
            auto gc2 = GC::create(surface.get());
            gc2->setAdvanced(advanced);
            gc2->setClipping(c.x, c.y, c.width, c.height);
            const kit::graphics::Rectangle r = gc2->getClipping();
            EXPECT_GE(r.width, 0);
            EXPECT_GE(r.height, 0);
            gc2->dispose();
            surface->dispose();
        }
    // Nothing is visible through a transform that flattens everything.
    auto flat = Transform::create(device.get(), 0, 0, 0, 0, 0, 0);
    gc->setTransform(flat.get());
    const kit::graphics::Rectangle r = gc->getClipping();
    EXPECT_GE(r.width, 0);
    EXPECT_GE(r.height, 0);
    flat->dispose();
}

// ---- Pens far wider than the surface -------------------------------------------------------

namespace {

enum class Outline { Line, Polyline, Polygon, Rectangle };

// An outline drawn with a pen INT_MAX wide: a line's two ends, a polyline's
// or polygon's vertices, or a rectangle's x, y, width and height. Where a
// flat end crosses the surface its segment runs along an axis: the system
// rounds the corners of a slanted end by a pixel either way at any width.
struct HugeStroke {
    const char* name;
    Outline kind;
    std::vector<int> values;
};

const std::vector<HugeStroke>& hugeStrokes() {
    static const std::vector<HugeStroke> strokes = {
        {"a line across", Outline::Line, {-5, -5, 45, 33}},
        {"a short line", Outline::Line, {4, 10, 20, 10}},
        {"a line ending inside", Outline::Line, {16, -50, 16, 10}},
        {"a far line whose pen reaches", Outline::Line, {-20000, -20000, -20000, 20000}},
        {"a far line that ends short", Outline::Line, {-20000, 10, -10, 10}},
        {"a polyline", Outline::Polyline, {-10, -10, 20, 5, -10, 40}},
        {"a polyline turning back", Outline::Polyline, {60, 11, 8, 16, 60, 21}},
        {"a polyline turning back sharply", Outline::Polyline, {60, 14, 8, 16, 60, 18}},
        {"a polyline ending inside", Outline::Polyline, {-40, 3, 10, 3, 10, 12}},
        {"a polygon", Outline::Polygon, {1, 1, 20, 5, 3, 30}},
        {"a polygon turning back", Outline::Polygon, {31, 12, 8, 16, 31, 20}},
        {"a rectangle", Outline::Rectangle, {2, 2, 30, 20}},
        {"a small rectangle", Outline::Rectangle, {10, 10, 4, 4}},
    };
    return strokes;
}

const HugeStroke& hugeStroke(const std::string& name) {
    for (const HugeStroke& s : hugeStrokes())
        if (name == s.name) return s;
    throw std::logic_error("no stroke " + name);
}

std::vector<POINT> strokePoints(const std::vector<int>& v) {
    std::vector<POINT> p;
    for (size_t i = 0; i + 1 < v.size(); i += 2) p.push_back({v[i], v[i + 1]});
    return p;
}

void drawStroke(GC* gc, const HugeStroke& s) {
    const std::vector<int>& v = s.values;
    switch (s.kind) {
    case Outline::Line: gc->drawLine(v[0], v[1], v[2], v[3]); break;
    case Outline::Polyline: gc->drawPolyline(v); break;
    case Outline::Polygon: gc->drawPolygon(v); break;
    case Outline::Rectangle: gc->drawRectangle(v[0], v[1], v[2], v[3]); break;
    }
}

// The same outline drawn by the system with a pen `width` wide, as the
// context draws it (a rectangle's right and bottom edges one pixel out).
void drawStrokeNatively(HDC hdc, const HugeStroke& s, DWORD capAndJoin, DWORD width) {
    LOGBRUSH brush{BS_SOLID, BLACK, 0};
    HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | capAndJoin, width, &brush, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(hdc, pen);
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    const std::vector<int>& v = s.values;
    std::vector<POINT> p = strokePoints(v);
    switch (s.kind) {
    case Outline::Line:
        MoveToEx(hdc, v[0], v[1], nullptr);
        LineTo(hdc, v[2], v[3]);
        break;
    case Outline::Polyline: Polyline(hdc, p.data(), static_cast<int>(p.size())); break;
    case Outline::Polygon: Polygon(hdc, p.data(), static_cast<int>(p.size())); break;
    case Outline::Rectangle: ::Rectangle(hdc, v[0], v[1], v[0] + v[2] + 1, v[1] + v[3] + 1); break;
    }
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, old);
    DeleteObject(pen);
}

// A white 32 x 32 device-independent bitmap in a memory device context and
// a context over it.
class DIBSurface : public DIBContext {
public:
    explicit DIBSurface(Device* device) : DIBContext(device, 32, 32) { PatBlt(hdc, 0, 0, 32, 32, WHITENESS); }

    // The pixels, a row of '#' (black) and '.' (anything else) each.
    std::string picture() const {
        const uint32_t* px = bits();
        std::string out;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) out += (px[y * 32 + x] & 0xFFFFFF) == 0 ? '#' : '.';
            out += '\n';
        }
        return out;
    }
};

}  // namespace

// The context draws a pen wider than the surface narrower, as wide as
// reaches every pixel it could cover; what it covers is what the system
// covers with any wider pen, for every cap and join. (The system's own pen
// of INT_MAX pixels misses whole lines and takes seconds for each turn of
// an outline; 65536 pixels reach across the surface from every vertex of
// these outlines, turns included, as INT_MAX would.)
TEST_F(GCDrawingTest, HugePensCoverWhatAnyWiderPenCovers) {
    // A cap or join: the context's value, the system's flag, a name.
    struct PenShape {
        int value;
        DWORD flag;
        const char* name;
    };
    const PenShape caps[] = {{KIT::CAP_FLAT, PS_ENDCAP_FLAT, "flat"},
                             {KIT::CAP_SQUARE, PS_ENDCAP_SQUARE, "square"},
                             {KIT::CAP_ROUND, PS_ENDCAP_ROUND, "round"}};
    const PenShape joins[] = {{KIT::JOIN_MITER, PS_JOIN_MITER, "miter"},
                              {KIT::JOIN_BEVEL, PS_JOIN_BEVEL, "bevel"},
                              {KIT::JOIN_ROUND, PS_JOIN_ROUND, "round"}};
    for (const HugeStroke& s : hugeStrokes())
        for (const auto& cap : caps)
            for (const auto& join : joins) {
                SCOPED_TRACE(std::string(s.name) + ", " + cap.name + " cap, " + join.name + " join");
                DIBSurface wide(device.get()), drawn(device.get());
                drawStrokeNatively(wide.hdc, s, cap.flag | join.flag, 65536);
                drawn.gc->setForeground(black.get());
                drawn.gc->setLineCap(cap.value);
                drawn.gc->setLineJoin(join.value);
                drawn.gc->setLineWidth(INT_MAX);
                drawStroke(drawn.gc.get(), s);
                EXPECT_EQ(drawn.picture(), wide.picture());
                EXPECT_EQ(drawn.gc->getLineWidth(), INT_MAX);
            }
}

// On a bitmap of the display the system's pen of INT_MAX pixels covered
// nothing, and took seconds for each turn of an outline: the context's
// narrower pen covers at once what the whole width covers.
TEST_F(GCDrawingTest, HugePensCoverTheDisplaysBitmap) {
    const struct {
        const char* stroke;
        int cap;
        int black;  // pixels covered, of 1024
    } rows[] = {
        {"a line across", KIT::CAP_FLAT, 1024},
        {"a far line whose pen reaches", KIT::CAP_FLAT, 1024},
        {"a far line that ends short", KIT::CAP_FLAT, 0},
        {"a far line that ends short", KIT::CAP_SQUARE, 1024},
        {"a far line that ends short", KIT::CAP_ROUND, 1024},
        {"a polyline", KIT::CAP_FLAT, 1024},
        {"a polygon", KIT::CAP_FLAT, 1024},
        {"a rectangle", KIT::CAP_FLAT, 1024},
    };
    gc->setForeground(black.get());
    gc->setLineWidth(INT_MAX);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stroke + std::string(", cap ") + std::to_string(row.cap));
        paper();
        gc->setLineCap(row.cap);
        drawStroke(gc.get(), hugeStroke(row.stroke));
        EXPECT_EQ(count(BLACK), row.black);
    }
    // Where a flat end crosses the surface, one side is covered.
    paper();
    gc->setLineCap(KIT::CAP_FLAT);
    drawStroke(gc.get(), hugeStroke("a line ending inside"));
    EXPECT_EQ(pixel(5, 2), BLACK);
    EXPECT_EQ(pixel(25, 8), BLACK);
    EXPECT_EQ(pixel(5, 20), WHITE);
    EXPECT_EQ(pixel(25, 30), WHITE);
    EXPECT_EQ(gc->getLineWidth(), INT_MAX);
}

// Curves too, with round joins (the system divides a curve into steps of
// its own; their turns are not known to the context): every pixel lies
// within 2^30 pixels of these.
TEST_F(GCDrawingTest, HugePensWithRoundJoinsCoverAroundCurves) {
    gc->setForeground(black.get());
    gc->setLineWidth(INT_MAX);
    gc->setLineJoin(KIT::JOIN_ROUND);
    const struct {
        const char* name;
        int cap;
        void (*draw)(GC*);
    } rows[] = {
        {"an oval", KIT::CAP_FLAT, [](GC* g) { g->drawOval(2, 2, 30, 20); }},
        {"a round rectangle", KIT::CAP_FLAT, [](GC* g) { g->drawRoundRectangle(2, 2, 30, 20, 6, 6); }},
        {"a whole arc", KIT::CAP_FLAT, [](GC* g) { g->drawArc(2, 2, 30, 20, 0, 360); }},
        {"a quarter arc with round ends", KIT::CAP_ROUND, [](GC* g) { g->drawArc(2, 2, 30, 20, 0, 90); }},
        // Its round joins between the steps reach around too.
        {"a quarter arc with flat ends", KIT::CAP_FLAT, [](GC* g) { g->drawArc(2, 2, 30, 20, 0, 90); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        paper();
        gc->setLineCap(row.cap);
        row.draw(gc.get());
        EXPECT_EQ(count(BLACK), 1024);
    }
    EXPECT_EQ(gc->getLineWidth(), INT_MAX);
}
