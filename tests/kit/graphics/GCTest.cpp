// Graphics contexts under Wine: creation on images and bare device contexts,
// the state record, and the attribute refresh read back from the device
// context (GDI) and from the GDI+ objects (advanced mode).
#include <gtest/gtest.h>

#include <cmath>

#include "support/KitErrors.h"
#include "TestDevice.h"
#include "kit/graphics/Color.h"
#include "kit/graphics/GC.h"
#include "kit/graphics/Image.h"
#include "kit/internal/gdip/Gdip.h"

// The stock objects, before the macros give way to the validity bits.
namespace {
const int STOCK_NULL_BRUSH = NULL_BRUSH;
const int STOCK_NULL_PEN = NULL_PEN;
}  // namespace
#undef NULL_BRUSH
#undef NULL_PEN

using namespace kit::graphics;
using kit::KIT;
using kit::make;
using kit::Ref;
using kit::internal::gdip::Gdip;
using kit::internal::win32::OS;
using testing_support::ScreenDevice;

namespace {

class GCTest : public ::testing::Test {
protected:
    void SetUp() override {
        OS::initialize();
        device = ScreenDevice::open();
        image = Image::withSize(device.get(), 16, 16);
    }
    void TearDown() override {
        if (!image->isDisposed()) image->dispose();
        device->dispose();
    }

    // The snapshot is held while it is read: a range over a member of the
    // temporary would outlive it.
    bool tracks(kit::Object* o) {
        const Ref<kit::graphics::DeviceData> data = device->getDeviceData();
        for (const auto& r : data->objects)
            if (r.get() == o) return true;
        return false;
    }
    HGDIOBJ current(GC& gc, UINT type) { return GetCurrentObject(gc.handle, type); }

    Ref<ScreenDevice> device;
    Ref<Image> image;
};

// A drawable that lends memory contexts, with or without a device, and
// counts what it gets back.
class MemoryDrawable : public kit::Object, public Drawable {
public:
    HDC internalNewGC(GCData* data) override {
        if (data) {
            data->device = device;
            if (foreground != -1) data->foreground = OptionalPixel(foreground);
        }
        ++lent;
        return CreateCompatibleDC(nullptr);
    }
    void internalDisposeGC(HDC hdc, GCData*) override {
        ++returned;
        DeleteDC(hdc);
    }
    Device* device = nullptr;
    int foreground = -1;
    int lent = 0;
    int returned = 0;
};

// Reads GDI+ state the toolkit itself never asks for, straight from the
// library.
template <typename F>
F gdiplus(const char* name) {
    HMODULE lib = GetModuleHandleW(L"gdiplus.dll");
    return lib ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name))) : nullptr;
}

}  // namespace

TEST_F(GCTest, OnAnImageTheRecordStartsFromTheContext) {
    auto gc = GC::create(image.get());
    auto data = gc->getGCData();
    EXPECT_EQ(data->device, device.get());
    EXPECT_EQ(gc->getDevice().get(), device.get());
    EXPECT_EQ(gc->getStyle() & KIT::LEFT_TO_RIGHT, KIT::LEFT_TO_RIGHT);
    EXPECT_EQ(gc->getCodePage(), 0);
    EXPECT_EQ(current(*gc, OBJ_BITMAP), image->handle);
    EXPECT_EQ(image->memGC.get(), gc.get());
    EXPECT_KIT_ERROR(GC::create(image.get()), KIT::ERROR_ARGUMENT_NOT_VALID);  // one context per image

    // Colours come from the context; the image supplied the font, so only
    // that font, the null pen and the null brush are stale.
    EXPECT_EQ(data->foreground.value(), static_cast<int>(GetTextColor(gc->handle)));
    EXPECT_EQ(data->background.value(), static_cast<int>(GetBkColor(gc->handle)));
    EXPECT_EQ(data->state, ~(GC::FONT | GC::NULL_BRUSH | GC::NULL_PEN));
    EXPECT_EQ(data->font.get(), device->systemFont.get());
    gc->syncAttributes(GC::FONT);
    EXPECT_EQ(current(*gc, OBJ_FONT), device->systemFont->handle);

    // Tracked while alive.
    EXPECT_TRUE(tracks(gc.get()));

    HDC hdc = gc->handle;
    EXPECT_EQ(gc->toString(), "GC {" + std::to_string(reinterpret_cast<uintptr_t>(hdc)) + "}");
    gc->dispose();
    EXPECT_TRUE(gc->isDisposed());
    EXPECT_EQ(gc->toString(), "GC {*DISPOSED*}");
    EXPECT_EQ(image->memGC.get(), nullptr);
    EXPECT_KIT_ERROR(gc->getGCData(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->getStyle(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->getDevice(), KIT::ERROR_GRAPHIC_DISPOSED);
    gc->dispose();  // harmless
    EXPECT_FALSE(tracks(gc.get()));

    // The image takes a new context once the first is gone.
    auto again = GC::create(image.get(), KIT::RIGHT_TO_LEFT | KIT::LEFT_TO_RIGHT | KIT::BORDER);
    EXPECT_EQ(again->getStyle() & (KIT::RIGHT_TO_LEFT | KIT::BORDER), 0);
    again->dispose();
}

TEST_F(GCTest, StrokeAndFillAlternateWithoutMakingObjects) {
    auto gc = GC::create(image.get());
    auto data = gc->getGCData();
    HGDIOBJ dcPen = current(*gc, OBJ_PEN), dcBrush = current(*gc, OBJ_BRUSH);

    // Colours equal to the context's: a stroke keeps the pen already
    // selected and only selects the null brush.
    gc->syncAttributes(GC::DRAW_MASK);
    EXPECT_EQ(data->pen, nullptr);
    EXPECT_EQ(current(*gc, OBJ_PEN), dcPen);
    EXPECT_EQ(current(*gc, OBJ_BRUSH), GetStockObject(STOCK_NULL_BRUSH));
    // A fill selects the null pen and the context's own brush again.
    gc->syncAttributes(GC::FILL_MASK);
    EXPECT_EQ(current(*gc, OBJ_PEN), GetStockObject(STOCK_NULL_PEN));
    EXPECT_EQ(current(*gc, OBJ_BRUSH), dcBrush);
    EXPECT_EQ(data->brush, nullptr);
    gc->syncAttributes(GC::DRAW_MASK);
    EXPECT_EQ(current(*gc, OBJ_PEN), dcPen);
    EXPECT_EQ(current(*gc, OBJ_BRUSH), GetStockObject(STOCK_NULL_BRUSH));
    // Nothing stale: nothing happens.
    int state = data->state;
    gc->syncAttributes(GC::DRAW_MASK);
    EXPECT_EQ(data->state, state);
    gc->dispose();
}

TEST_F(GCTest, GdiPensBrushesAndTextColours) {
    auto gc = GC::create(image.get());
    auto data = gc->getGCData();
    auto stale = [&](int bits) { data->state &= ~bits; };

    // Default attributes: a cosmetic solid pen of the foreground.
    data->foreground = OptionalPixel(0x0000FF);
    stale(GC::FG_COLOR | GC::TEXT_FG);
    gc->syncAttributes(GC::DRAW_MASK | GC::TEXT_FG);
    ASSERT_NE(data->pen, nullptr);
    EXPECT_EQ(current(*gc, OBJ_PEN), data->pen);
    LOGPEN lp{};
    ASSERT_NE(GetObjectW(data->pen, sizeof lp, &lp), 0);
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));
    EXPECT_EQ(lp.lopnWidth.x, 0);
    EXPECT_EQ(lp.lopnColor, 0x0000FFu);
    EXPECT_EQ(GetTextColor(gc->handle), 0x0000FFu);

    struct PenCase {
        const char* name;
        float width;
        int style, cap, join;
        std::vector<float> dashes;
        DWORD expectStyle;
        DWORD expectWidth;
        DWORD expectEntries;
    } cases[] = {
        {"width 3 flat miter",
         3,
         KIT::LINE_SOLID,
         KIT::CAP_FLAT,
         KIT::JOIN_MITER,
         {},
         PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER,
         3,
         0},
        {"custom dashes at width 0",
         0,
         KIT::LINE_CUSTOM,
         KIT::CAP_FLAT,
         KIT::JOIN_MITER,
         {4, 2},
         PS_GEOMETRIC | PS_USERSTYLE | PS_ENDCAP_FLAT | PS_JOIN_MITER,
         1,
         2},
        {"dash bevel square",
         2,
         KIT::LINE_DASH,
         KIT::CAP_SQUARE,
         KIT::JOIN_BEVEL,
         {},
         PS_GEOMETRIC | PS_DASH | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL,
         2,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data->lineWidth = c.width;
        data->lineStyle = c.style;
        data->lineCap = c.cap;
        data->lineJoin = c.join;
        data->lineDashes = c.dashes;
        stale(GC::LINE_WIDTH | GC::LINE_STYLE | GC::LINE_CAP | GC::LINE_JOIN);
        HPEN before = data->pen;
        gc->syncAttributes(GC::DRAW_MASK);
        EXPECT_NE(data->pen, before);
        EXPECT_EQ(current(*gc, OBJ_PEN), data->pen);
        // The old pen was deleted once it was no longer selected.
        EXPECT_EQ(GetObjectType(before), 0u);
        std::vector<BYTE> buffer(static_cast<size_t>(GetObjectW(data->pen, 0, nullptr)));
        ASSERT_FALSE(buffer.empty());
        GetObjectW(data->pen, static_cast<int>(buffer.size()), buffer.data());
        auto* ext = reinterpret_cast<EXTLOGPEN*>(buffer.data());
        EXPECT_EQ(ext->elpPenStyle, c.expectStyle);
        EXPECT_EQ(ext->elpWidth, c.expectWidth);
        EXPECT_EQ(ext->elpNumEntries, c.expectEntries);
        EXPECT_EQ(ext->elpColor, 0x0000FFu);
        EXPECT_EQ(GetBkMode(gc->handle), c.style == KIT::LINE_SOLID ? OPAQUE : OS::TRANSPARENT);
    }
    // Round caps and joins at width 0 give style 0: a cosmetic pen again.
    data->lineWidth = 0;
    data->lineStyle = KIT::LINE_SOLID;
    data->lineCap = KIT::CAP_ROUND;
    data->lineJoin = KIT::JOIN_ROUND;
    stale(GC::LINE_WIDTH | GC::LINE_STYLE | GC::LINE_CAP | GC::LINE_JOIN);
    gc->syncAttributes(GC::DRAW_MASK);
    EXPECT_EQ(GetObjectW(data->pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnStyle, static_cast<UINT>(PS_SOLID));

    // A background makes the context's own brush; a stroke then swaps in
    // the null brush and a fill brings the own one back.
    data->background = OptionalPixel(0x00FF00);
    stale(GC::BG_COLOR | GC::TEXT_BG);
    gc->syncAttributes(GC::FILL_MASK | GC::TEXT_BG);
    ASSERT_NE(data->brush, nullptr);
    EXPECT_EQ(current(*gc, OBJ_BRUSH), data->brush);
    EXPECT_EQ(current(*gc, OBJ_PEN), GetStockObject(STOCK_NULL_PEN));
    LOGBRUSH lb{};
    GetObjectW(data->brush, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, 0x00FF00u);
    EXPECT_EQ(GetBkColor(gc->handle), 0x00FF00u);
    gc->syncAttributes(GC::DRAW_MASK);
    EXPECT_EQ(current(*gc, OBJ_PEN), data->pen);
    EXPECT_EQ(current(*gc, OBJ_BRUSH), GetStockObject(STOCK_NULL_BRUSH));
    gc->syncAttributes(GC::FILL_MASK);
    EXPECT_EQ(current(*gc, OBJ_BRUSH), data->brush);

    // Disposal deletes the context's own objects.
    HPEN pen = data->pen;
    HBRUSH brush = data->brush;
    gc->dispose();
    EXPECT_EQ(GetObjectType(pen), 0u);
    EXPECT_EQ(GetObjectType(brush), 0u);
}

TEST_F(GCTest, SuppliedColoursArePushedOnFirstUse) {
    auto drawable = make<MemoryDrawable>();
    drawable->device = device.get();
    drawable->foreground = 0x123456;
    auto record = make<GCData>();
    auto gc = GC::createForDrawable(drawable.get(), record);
    EXPECT_EQ(record->state & (GC::FG_COLOR | GC::TEXT_FG | GC::OWN_PEN), 0);
    EXPECT_EQ(record->state & GC::BG_COLOR, GC::BG_COLOR);
    EXPECT_NE(GetTextColor(gc->handle), 0x123456u);
    gc->syncAttributes(GC::TEXT_FG | GC::DRAW_MASK);
    EXPECT_EQ(GetTextColor(gc->handle), 0x123456u);
    EXPECT_NE(record->pen, nullptr);
    // Not tracked; the context goes back to its drawable.
    EXPECT_FALSE(tracks(gc.get()));
    gc->dispose();
    EXPECT_EQ(drawable->returned, 1);
}

TEST_F(GCTest, BareDeviceContextStaysWithItsOwner) {
    HDC hdc = CreateCompatibleDC(nullptr);
    auto record = make<GCData>();
    record->device = device.get();
    auto gc = GC::createForDeviceContext(hdc, record);
    EXPECT_EQ(gc->getStyle() & KIT::LEFT_TO_RIGHT, KIT::LEFT_TO_RIGHT);
    record->foreground = OptionalPixel(0xFF);
    record->state &= ~GC::FG_COLOR;
    gc->syncAttributes(GC::DRAW_MASK);
    EXPECT_FALSE(tracks(gc.get()));
    gc->dispose();
    // Still a usable context, without the pen the context made.
    EXPECT_EQ(GetObjectType(hdc), static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(GetCurrentObject(hdc, OBJ_PEN), GetStockObject(STOCK_NULL_PEN));
    DeleteDC(hdc);

    // Two contexts over one device context are equal.
    HDC shared = CreateCompatibleDC(nullptr);
    auto withDevice = [&] {
        auto r = make<GCData>();
        r->device = device.get();
        return r;
    };
    auto a = GC::createForDeviceContext(shared, withDevice());
    auto b = GC::createForDeviceContext(shared, withDevice());
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_EQ(a->toHash(), b->toHash());
    a->dispose();
    b->dispose();
    DeleteDC(shared);
}

// A recording context answers no background (Wine) and no text colour
// (Windows): the context starts from the colours a new device context has,
// black on white, and every operation that reads them answers.
TEST_F(GCTest, AContextThatCannotTellItsColoursStartsBlackOnWhite) {
    HDC recording = CreateMetaFileW(nullptr);
    ASSERT_NE(recording, nullptr);
    ASSERT_EQ(GetBkColor(recording), CLR_INVALID) << "the case this test is about";
    auto record = make<GCData>();
    record->device = device.get();
    auto gc = GC::createForDeviceContext(recording, record);
    EXPECT_EQ(gc->getBackground()->getRGB(), RGB(255, 255, 255));
    EXPECT_EQ(gc->getForeground()->getRGB(), RGB(0, 0, 0));
    gc->fillRectangle(0, 0, 4, 4);
    gc->drawString("x", 0, 0);
    gc->setAdvanced(true);
    gc->fillRectangle(0, 0, 4, 4);
    gc->drawLine(0, 0, 4, 4);
    gc->dispose();
    DeleteMetaFile(CloseMetaFile(recording));
}

TEST_F(GCTest, CreationFailures) {
    EXPECT_KIT_ERROR(GC::create(nullptr), KIT::ERROR_ARGUMENT_NULL);
    // No device from the drawable and none current: the context is given
    // back before the error.
    auto orphan = make<MemoryDrawable>();
    EXPECT_KIT_ERROR(GC::create(orphan.get()), KIT::ERROR_ARGUMENT_NULL);
    EXPECT_EQ(orphan->lent, 1);
    EXPECT_EQ(orphan->returned, 1);
    // The current device stands in.
    Device::setCurrentDevice(device);
    auto gc = GC::create(orphan.get());
    EXPECT_EQ(gc->getDevice().get(), device.get());
    gc->dispose();
    EXPECT_EQ(orphan->returned, 2);
}

TEST_F(GCTest, ADrawableGoneFirstIsNotCalledBack) {
    auto drawable = make<MemoryDrawable>();
    drawable->device = device.get();
    auto gc = GC::create(drawable.get());
    HDC hdc = gc->handle;
    drawable = nullptr;
    gc->dispose();  // must not reach the freed drawable
    EXPECT_TRUE(gc->isDisposed());
    DeleteDC(hdc);
}

TEST_F(GCTest, DisposingTheImageDisposesItsContext) {
    GC* gc = GC::create(image.get()).get();  // only the image and the tracking hold it
    ASSERT_EQ(image->memGC.get(), gc);
    image->dispose();
    EXPECT_EQ(image->memGC.get(), nullptr);
    EXPECT_FALSE(tracks(gc));
}

class GCAdvancedTest : public GCTest {
protected:
    void SetUp() override {
        GCTest::SetUp();
        device->checkGdip();
        gc = GC::create(image.get());
        data = gc->getGCData();
        data->gdipGraphics.reset(Gdip::CreateFromHDC(gc->handle));
        ASSERT_NE(data->gdipGraphics.get(), nullptr);
    }
    void TearDown() override {
        if (!gc->isDisposed()) gc->dispose();
        GCTest::TearDown();
    }
    std::vector<float> dashArray() {
        auto count = gdiplus<int(WINAPI*)(void*, INT*)>("GdipGetPenDashCount");
        auto array = gdiplus<int(WINAPI*)(void*, float*, INT)>("GdipGetPenDashArray");
        INT n = 0;
        count(data->gdipPen.get(), &n);
        std::vector<float> v(static_cast<size_t>(n));
        if (n) array(data->gdipPen.get(), v.data(), n);
        return v;
    }
    int penInt(const char* getter) {
        INT v = -1;
        gdiplus<int(WINAPI*)(void*, INT*)>(getter)(data->gdipPen.get(), &v);
        return v;
    }
    float penFloat(const char* getter) {
        float v = NAN;
        gdiplus<int(WINAPI*)(void*, float*)>(getter)(data->gdipPen.get(), &v);
        return v;
    }

    Ref<GC> gc;
    Ref<GCData> data;
};

TEST_F(GCAdvancedTest, PenFollowsTheRecord) {
    data->lineStyle = KIT::LINE_CUSTOM;
    data->lineDashes = {4, 2};
    data->lineWidth = 2;
    data->lineDashOffset = 3;
    data->lineJoin = KIT::JOIN_ROUND;
    data->lineCap = KIT::CAP_ROUND;
    data->lineMiterLimit = 4;
    data->state &= ~(GC::FG_COLOR | GC::LINE_STYLE | GC::LINE_WIDTH | GC::LINE_JOIN | GC::LINE_CAP | GC::MITER_LIMIT);
    gc->syncAttributes(GC::DRAW_MASK);
    ASSERT_NE(data->gdipPen.get(), nullptr);
    ASSERT_NE(data->gdipForegroundBrush.get(), nullptr);
    EXPECT_EQ(dashArray(), (std::vector<float>{2, 1, 2, 1}));
    EXPECT_EQ(penInt("GdipGetPenDashStyle"), Gdip::DashStyleCustom);
    EXPECT_FLOAT_EQ(penFloat("GdipGetPenDashOffset"), 1.5f);
    EXPECT_FLOAT_EQ(penFloat("GdipGetPenWidth"), 2);
    EXPECT_EQ(penInt("GdipGetPenLineJoin"), Gdip::LineJoinRound);
    EXPECT_EQ(penInt("GdipGetPenStartCap"), Gdip::LineCapRound);
    EXPECT_FLOAT_EQ(penFloat("GdipGetPenMiterLimit"), 4);
    // Width 2 is even: no half-pixel shift; width 0 shifts by half a pixel.
    EXPECT_EQ(data->gdipOffsetX, 0);

    // Only the width changes: the custom dashes follow it.
    data->lineWidth = 4;
    data->state &= ~GC::LINE_WIDTH;
    gc->syncAttributes(GC::LINE_WIDTH);
    EXPECT_EQ(dashArray(), (std::vector<float>{1, 0.5f, 1, 0.5f}));

    data->lineWidth = 0;
    data->lineStyle = KIT::LINE_DOT;
    data->state &= ~(GC::LINE_STYLE | GC::LINE_WIDTH | GC::DRAW_OFFSET);
    gc->syncAttributes(GC::DRAW_MASK);
    EXPECT_EQ(dashArray(), (std::vector<float>{3, 3}));
    EXPECT_FLOAT_EQ(data->gdipOffsetX, 0.5f);
    EXPECT_FLOAT_EQ(data->gdipOffsetY, 0.5f);

    // A transparent black foreground is a valid brush of ARGB 0.
    data->alpha = 0;
    data->foreground = OptionalPixel(0);
    data->state &= ~GC::FG_COLOR;
    gc->syncAttributes(GC::FG_COLOR);
    DWORD argb = 1;
    gdiplus<int(WINAPI*)(void*, DWORD*)>("GdipGetSolidFillColor")(data->gdipForegroundBrush.get(), &argb);
    EXPECT_EQ(argb, 0u);

    // Background: the fill brush is the background brush, ARGB from the
    // COLORREF's bytes swapped.
    data->alpha = 255;
    data->background = OptionalPixel(0x00112233);
    data->state &= ~GC::BG_COLOR;
    gc->syncAttributes(GC::FILL_MASK);
    ASSERT_NE(data->gdipBrush, nullptr);
    EXPECT_EQ(data->gdipBrush, data->gdipBackgroundBrush.get());
    gdiplus<int(WINAPI*)(void*, DWORD*)>("GdipGetSolidFillColor")(data->gdipBrush, &argb);
    EXPECT_EQ(argb, 0xFF332211u);

    gc->releaseGdiPlus();
    EXPECT_EQ(data->gdipGraphics.get(), nullptr);
    EXPECT_EQ(data->gdipPen.get(), nullptr);
    EXPECT_EQ(data->gdipBrush, nullptr);
}

TEST_F(GCAdvancedTest, FontBecomesAGdiplusFont) {
    auto font = Font::create(device.get(), "Tahoma", 12, KIT::BOLD);
    data->font = font;
    data->state &= ~GC::FONT;
    gc->syncAttributes(GC::FONT);
    EXPECT_EQ(current(*gc, OBJ_FONT), font->handle);
    ASSERT_NE(data->gdipFont.get(), nullptr);
    EXPECT_EQ(Gdip::GetFontStyle(data->gdipFont.get()) & Gdip::FontStyleBold, Gdip::FontStyleBold);
    gc->dispose();
    font->dispose();
}

// A face GDI+ cannot use directly is replaced by a family of that name or,
// failing that, by the generic sans-serif family; never by nothing.
TEST_F(GCAdvancedTest, FaceWithoutAGdiplusFamilyFallsBack) {
    HFONT hfont = CreateFontW(-13, 0, 0, 0, FW_BOLD, 1, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Courier");
    auto font = GC::createGdipFont(gc->handle, hfont);
    ASSERT_NE(font.get(), nullptr);
    EXPECT_EQ(Gdip::GetFontStyle(font.get()) & (Gdip::FontStyleBold | Gdip::FontStyleItalic),
              Gdip::FontStyleBold | Gdip::FontStyleItalic);
    font.reset();
    DeleteObject(hfont);

    HFONT nowhere =
        CreateFontW(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"No Such Face Anywhere");
    auto fallback = GC::createGdipFont(gc->handle, nowhere);
    EXPECT_NE(fallback.get(), nullptr);
    fallback.reset();
    DeleteObject(nowhere);
}

// The operations that take native handles (the clip region, a GDI+ font and
// format, GDI+ objects, bitmaps and device contexts) check the context as
// every other does: a disposed one raises "Graphic is disposed".
TEST_F(GCTest, OperationsWithNativeArgumentsRefuseADisposedContext) {
    auto gc = GC::create(image.get());
    gc->dispose();
    HRGN region = CreateRectRgn(0, 0, 4, 4);
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    const GC::ImageDrawing drawing{.src = {0, 0, 4, 4}, .dest = {0, 0, 4, 4}, .imageWidth = 4, .imageHeight = 4};
    EXPECT_KIT_ERROR(gc->setClippingHandle(region), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->setClippingHandle(nullptr), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->measureSpace(nullptr, nullptr), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->getForegroundBrush(), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->drawRoundRectangleGdip(nullptr, nullptr, 0, 0, 4, 4, 2, 2), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->fillRoundRectangleGdip(nullptr, nullptr, 0, 0, 4, 4, 0, 0), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->drawBitmapWithMask(bitmap, bitmap, drawing, false), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->drawBitmapClippedToMask(memory, memory, drawing), KIT::ERROR_GRAPHIC_DISPOSED);
    BITMAP bm{};
    GetObjectW(bitmap, sizeof bm, &bm);
    EXPECT_KIT_ERROR(gc->drawBitmapAlpha(image.get(), drawing, bm), KIT::ERROR_GRAPHIC_DISPOSED);
    EXPECT_KIT_ERROR(gc->drawBitmapTransparentPixel(image.get(), drawing, bm), KIT::ERROR_GRAPHIC_DISPOSED);
    DeleteDC(memory);
    DeleteObject(bitmap);
    DeleteObject(region);
}
