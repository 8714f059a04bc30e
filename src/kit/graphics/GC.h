// A graphics context: draws on a Windows device context.
//
// A context is made for a Drawable (a control, an image, a printer, the
// display), which lends it a device context and fills in the state record,
// or over a device context the caller already holds. All drawing state lives
// in the record (GCData). Setters never touch the device context: they
// change the record and clear validity bits, and every drawing call first
// asks syncAttributes for exactly the attributes it needs, which then become
// GDI objects selected into the device context or, in the advanced mode,
// GDI+ objects.
//
// Stroke and fill alternate between the context's own pen or brush and the
// stock null objects by re-selecting handles kept in the record; a new pen or
// brush is made only when its colour, width, style, cap or join changed.
//
// An image has at most one context at a time: the context records itself in
// the image (and the image refuses a second one) until it is disposed.
//
// Ownership: the context holds its record; the drawable and the image are
// watched weakly, so a context that outlives them does not touch them.
#pragma once

#include <source_location>
#include <string>
#include <vector>

#include "kit/graphics/Drawable.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Point.h"
#include "kit/graphics/Rectangle.h"
#include "kit/graphics/Resource.h"
#include "kit/graphics/Win32.h"

// The validity bits NULL_BRUSH and NULL_PEN share their names with the
// stock-object macros of <wingdi.h>: the macros are off inside the class and
// back afterwards. Code that names the bits undefines the macros itself.
#pragma push_macro("NULL_BRUSH")
#pragma push_macro("NULL_PEN")
#undef NULL_BRUSH
#undef NULL_PEN

namespace kit::graphics {

class Color;
class FontMetrics;
class Image;
class LineAttributes;
class Path;
class Region;
class Transform;

class GC : public Resource {
public:
    // Validity bits of GCData::state.
    static constexpr int FG_COLOR = 0x1;
    static constexpr int BG_COLOR = 0x2;
    static constexpr int FONT = 0x4;
    static constexpr int LINE_STYLE = 0x8;
    static constexpr int LINE_WIDTH = 0x10;
    static constexpr int LINE_CAP = 0x20;
    static constexpr int LINE_JOIN = 0x40;
    static constexpr int MITER_LIMIT = 0x80;
    static constexpr int TEXT_FG = 0x100;
    static constexpr int TEXT_BG = 0x200;
    static constexpr int OWN_BRUSH = 0x400;
    static constexpr int OWN_PEN = 0x800;
    static constexpr int NULL_BRUSH = 0x1000;
    static constexpr int NULL_PEN = 0x2000;
    static constexpr int DRAW_OFFSET = 0x4000;
    // What every stroke and every fill asks for. A stroke selects the null
    // brush and a fill the null pen, so neither draws the other's part.
    static constexpr int DRAW_MASK =
        FG_COLOR | LINE_STYLE | LINE_WIDTH | LINE_CAP | LINE_JOIN | MITER_LIMIT | OWN_PEN | NULL_BRUSH | DRAW_OFFSET;
    static constexpr int FILL_MASK = BG_COLOR | OWN_BRUSH | NULL_PEN;

    // Dash patterns of the advanced mode for a line width of 0.
    static const std::vector<float> LINE_DOT_ZERO;
    static const std::vector<float> LINE_DASH_ZERO;
    static const std::vector<float> LINE_DASHDOT_ZERO;
    static const std::vector<float> LINE_DASHDOTDOT_ZERO;

    // A context for `drawable` (error 4 when null, or when neither the
    // drawable nor the finder gives a device). `style` may hold
    // KIT::LEFT_TO_RIGHT or KIT::RIGHT_TO_LEFT; other bits are dropped.
    static Ref<GC> create(Drawable* drawable, int style = 0);
    // A context for `drawable` over a record the caller prepared (a paint
    // record and window handle, say). Not tracked.
    static Ref<GC> createForDrawable(Drawable* drawable, Ref<GCData> data);
    // A context over a device context the caller owns and keeps: disposing
    // the context does not give it back. Not tracked.
    static Ref<GC> createForDeviceContext(HDC hdc, Ref<GCData> data);

    // Makes every attribute of `mask` current in the device context (or in
    // the GDI+ objects of the advanced mode).
    virtual void syncAttributes(int mask);
    // Deletes the GDI+ pen, brushes, font and graphics and clears them.
    virtual void releaseGdiPlus();
    // The GDI+ font for a GDI font; error 2 when none can be made.
    static internal::gdip::UniqueGdipFont createGdipFont(HDC hdc, HFONT hfont);
    // Deletes a brush of a kind GDI+ lets callers delete (the rule of the
    // context's own brushes, internal::gdip::UniqueGdipKnownBrush).
    static void deleteGdipBrush(internal::gdip::GpBrush* brush);

    // The state record; error 44 once disposed.
    Ref<GCData> getGCData() const;
    int getStyle() const;
    // Always 0.
    int getCodePage() const;
    // This context, or another over the same device context.
    bool equals(const Object* other) const;

    bool isDisposed() const override { return handle == nullptr; }
    uint32_t toHash() const override;
    std::string toString() const override;

    // ---- Drawing and its attributes --------------------------------------------------
    virtual void copyAreaToImage(Image* image, int x, int y);
    virtual void copyArea(int srcX, int srcY, int width, int height, int destX, int destY);
    virtual void copyAreaWithPaint(int srcX, int srcY, int width, int height, int destX, int destY, bool paint);
    virtual void drawArc(int x, int y, int width, int height, int startAngle, int arcAngle);
    virtual void drawFocus(int x, int y, int width, int height);
    virtual void drawImage(Image* image, int x, int y);
    virtual void drawImageScaled(Image* image, int srcX, int srcY, int srcWidth, int srcHeight, int destX, int destY,
                                 int destWidth, int destHeight);
    virtual void drawLine(int x1, int y1, int x2, int y2);
    virtual void drawOval(int x, int y, int width, int height);
    virtual void drawPath(Path* path);
    virtual void drawPoint(int x, int y);
    virtual void drawPolygon(const std::vector<int>& pointArray);
    virtual void drawPolyline(const std::vector<int>& pointArray);
    virtual void drawRectangle(int x, int y, int width, int height);
    virtual void drawRectangleRect(const Rectangle& rect);
    virtual void drawRoundRectangle(int x, int y, int width, int height, int arcWidth, int arcHeight);
    virtual void drawString(const std::string& string, int x, int y);
    virtual void drawStringWithMode(const std::string& string, int x, int y, bool isTransparent);
    virtual void drawText(const std::string& string, int x, int y);
    virtual void drawTextTransparent(const std::string& string, int x, int y, bool isTransparent);
    virtual void drawTextWithFlags(const std::string& string, int x, int y, int flags);
    virtual void fillArc(int x, int y, int width, int height, int startAngle, int arcAngle);
    virtual void fillGradientRectangle(int x, int y, int width, int height, bool vertical);
    virtual void fillOval(int x, int y, int width, int height);
    virtual void fillPath(Path* path);
    virtual void fillPolygon(const std::vector<int>& pointArray);
    virtual void fillRectangle(int x, int y, int width, int height);
    virtual void fillRectangleRect(const Rectangle& rect);
    virtual void fillRoundRectangle(int x, int y, int width, int height, int arcWidth, int arcHeight);
    virtual void flush();
    virtual int getAdvanceWidth(char32_t ch);
    virtual bool getAdvanced();
    virtual int getAlpha();
    virtual int getAntialias();
    virtual Ref<Color> getBackground();
    virtual Ref<Pattern> getBackgroundPattern();
    virtual int getCharWidth(char32_t ch);
    virtual Rectangle getClipping();
    virtual void getClippingRegion(Region* region);
    virtual int getFillRule();
    virtual Ref<Font> getFont();
    virtual Ref<FontMetrics> getFontMetrics();
    virtual Ref<Color> getForeground();
    virtual Ref<Pattern> getForegroundPattern();
    virtual int getInterpolation();
    virtual int getLineCap();
    virtual std::vector<int> getLineDash();
    virtual int getLineJoin();
    virtual int getLineStyle();
    virtual int getLineWidth();
    virtual int getTextAntialias();
    virtual void getTransform(Transform* transform);
    virtual bool getXORMode();
    virtual bool isClipped();
    virtual void setAdvanced(bool advanced);
    virtual void setAntialias(int antialias);
    virtual void setAlpha(int alpha);
    virtual void setBackground(Color* color);
    virtual void setBackgroundPattern(Pattern* pattern);
    virtual void setClipping(int x, int y, int width, int height);
    virtual void setClippingPath(Path* path);
    virtual void setClippingRect(const Rectangle* rect);
    virtual void setClippingRegion(Region* region);
    virtual void setFillRule(int rule);
    virtual void setFont(Font* font);
    virtual void setForeground(Color* color);
    virtual void setForegroundPattern(Pattern* pattern);
    virtual void setInterpolation(int interpolation);
    virtual void setLineCap(int cap);
    virtual void setLineDash(const std::vector<int>* dashes);
    virtual void setLineJoin(int join);
    virtual void setLineStyle(int lineStyle);
    virtual void setLineWidth(int lineWidth);
    virtual void setXORMode(bool xorMode);
    virtual void setTextAntialias(int antialias);
    virtual void setTransform(Transform* transform);
    virtual Point stringExtent(const std::string& string);
    virtual Point textExtent(const std::string& string);
    virtual Point textExtentWithFlags(const std::string& string, int flags);
    virtual void setLineAttributes(LineAttributes* attributes);
    virtual Ref<LineAttributes> getLineAttributes();

    // ---- The advanced (GDI+) mode ----------------------------------------------------
    // Switches the mode on for good; nothing when it is on already.
    virtual void initGdiPlus();
    // A new GDI+ matrix from logical to device coordinates: the identity, or
    // a horizontal mirror on a mirrored context.
    internal::gdip::UniqueGdipMatrix createIdentityTransform();
    // The brush text and points are drawn with: the foreground pattern's, or
    // the solid foreground brush.
    internal::gdip::GpBrush* getForegroundBrush();
    // Sets (or with null removes) the clip; the region is copied.
    virtual void setClippingHandle(HRGN hRgn);
    // The GDI+ width of one space in `font`.
    float measureSpace(internal::gdip::GpFont* font, internal::gdip::GpStringFormat* format);

    // ---- Inner drawing steps (no argument checks of their own) -------------------------
    // Each raises error 44 on a disposed context.
    void drawRoundRectangleGdip(internal::gdip::GpGraphics* graphics, internal::gdip::GpPen* pen, int x, int y,
                                int width, int height, int arcWidth, int arcHeight);
    void fillRoundRectangleGdip(internal::gdip::GpGraphics* graphics, internal::gdip::GpBrush* brush, int x, int y,
                                int width, int height, int arcWidth, int arcHeight);
    // One image drawing: the part of the image (`src`) and the rectangle of
    // this context it fills (`dest`); `simple` when the whole image goes at
    // its own size. The whole image's size is filled in once it is read.
    struct ImageArea {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };
    struct ImageDrawing {
        ImageArea src;
        ImageArea dest;
        bool simple = false;
        int imageWidth = 0;
        int imageHeight = 0;
    };
    void drawImageInternal(Image* image, ImageDrawing drawing);
    void drawIcon(Image* image, ImageDrawing drawing);
    void drawBitmap(Image* image, ImageDrawing drawing);
    void drawBitmapAlpha(Image* image, const ImageDrawing& drawing, const BITMAP& bm);
    void drawBitmapTransparentPixel(Image* image, const ImageDrawing& drawing, const BITMAP& bm);
    void drawBitmapOpaque(Image* image, const ImageDrawing& drawing);
    // An icon's colour bitmap (null for a monochrome icon, whose mask holds
    // both halves) drawn through its mask.
    void drawBitmapWithMask(HBITMAP colorBitmap, HBITMAP maskBitmap, const ImageDrawing& drawing, bool offscreen);
    void drawBitmapClippedToMask(HDC srcHdc, HDC maskHdc, const ImageDrawing& drawing);

    HDC handle = nullptr;  // null once disposed

    // A bitmap can be selected into one device context only. While one of
    // these lives, the context drawing on `image` (if any) has flushed and
    // let go of the image's bitmap, so that another context can select it;
    // the drawing context takes the bitmap back when this goes.
    class LentBitmap {
    public:
        explicit LentBitmap(Image* image);
        ~LentBitmap();
        LentBitmap(const LentBitmap&) = delete;
        LentBitmap& operator=(const LentBitmap&) = delete;

    private:
        Ref<GC> owner_;
        HBITMAP bitmap_ = nullptr;
    };

protected:
    GC() = default;

    // Adopts the device context's colours and font where the record has
    // none, pushes what the drawable supplied, selects the image's bitmap
    // and imposes the record's layout; then keeps the three.
    void init(Drawable* drawable, Ref<GCData> data, HDC hdc);
    // Releases the GDI and GDI+ objects and gives the device context back.
    void destroy() override;

    // The drawable, while it is alive; null for a bare device context.
    Drawable* drawable() const;
    Ref<GCData> data;

private:
    [[nodiscard]] static int checkStyle(int style);
    void syncGdi(int dirty);
    void syncGdip(int dirty);
    // A GDI pen with the context's colour, style, cap and join at `width`;
    // null when the system refuses one.
    HPEN createGdiPen(int width) const;
    void checkNotDisposed(std::source_location where = std::source_location::current()) const;
    // The drawing steps are public and may be reached without drawImage's
    // checks: they refuse a disposed context and a null image themselves.
    void checkDrawing(const Image* image, std::source_location where = std::source_location::current()) const;
    bool advanced() const { return static_cast<bool>(data->gdipGraphics); }
    bool mirrored() const { return (data->style & KIT::MIRRORED) != 0; }
    // The raster operation that copies onto this context: an inverting one
    // in XOR mode.
    DWORD copyRop() const;

    Drawable* drawable_ = nullptr;
    WeakRef<Object> drawableRef_;  // watches the drawable's object
    WeakRef<Object> imageRef_;  // watches the image drawn into
};

}  // namespace kit::graphics

#pragma pop_macro("NULL_PEN")
#pragma pop_macro("NULL_BRUSH")
