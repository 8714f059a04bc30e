/*
 * Draws on a GDI device context: it measures text and draws it disabled through
 * internal::utf::drawTextEx, and fills rectangles, draws lines and icons, and paints the size and
 * move grips. Fonts and pens are selected through scoped helpers for a single call. Disposal
 * differs by kind: the base deletes its context, CommonGraphics releases it to its window, and
 * MemoryGraphics first selects its bitmap back out and frees it. Each destructor disposes only an
 * owned context, and dispose nulls dc_ so the base destructor's later call does nothing. The
 * primary Screen reports the desktop window's rectangle and the work area.
 */
#include "forms/drawing/Graphics.h"

#include <algorithm>
#include <array>

#include "forms/base/FormsException.h"
#include "forms/drawing/Font.h"
#include "forms/drawing/Image.h"
#include "forms/drawing/Pen.h"
#include "forms/internal/win.h"
#include "kit/kithelper/Saturating.h"

namespace forms::drawing {

namespace {

using kit::internal::win32::MemoryDC;
using kit::internal::win32::Selection;
using kit::internal::win32::UniqueBitmap;

// The background mode that leaves the pixels behind text alone (TRANSPARENT of wingdi.h).
constexpr int BACKGROUND_TRANSPARENT = 1;
// Measuring lays out only; tabs expand as when drawing.
constexpr UINT MEASURE_FLAGS = DT_CALCRECT | DT_NOCLIP | DT_TABSTOP | DT_EXPANDTABS;
// Drawing expands tabs as measuring does, so drawn text fits the size measured for it.
constexpr UINT DRAW_FLAGS = DT_TABSTOP | DT_EXPANDTABS;
// The height text is measured against: more than any control shows.
constexpr int MEASURE_HEIGHT = 0x7FFF;
// The sample's measured width divided by its 26 letters gives the average letter width.
constexpr std::string_view SCALE_SAMPLE = "Abcdefghijklmnopqrstuvwxyz";
constexpr int SCALE_SAMPLE_LETTERS = 26;
// From the start of one dot to the start of the next along the row.
constexpr int GRIP_DOT_SPACING = 7;
constexpr int GRIP_DOT_SIZE = 3;  // pixels a grip dot covers along its row

// Integer division rounded down and up, for either sign of the dividend.
constexpr int64_t floorDiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && a < 0); }
constexpr int64_t ceilDiv(int64_t a, int64_t b) { return a / b + (a % b != 0 && a > 0); }

// With no font the handle is null, and the selection returns null, which FontSelection treats as
// nothing selected.
HGDIOBJ fontHandle(const Font* font) { return font ? font->handle() : nullptr; }

// right() and bottom() wrap as 32-bit values, as the system's own arithmetic does.
RECT edges(Rect r) { return {r.x, r.y, r.right(), r.bottom()}; }

// Selected for one call and taken out again; nothing selected when there is no font.
class FontSelection {
public:
    // previous_ holds whatever SelectObject returned; when it is null the destructor restores
    // nothing.
    FontSelection(HDC dc, const Font* font) : dc_(dc), previous_(SelectObject(dc, fontHandle(font))) {}
    ~FontSelection() {
        if (previous_) SelectObject(dc_, previous_);
    }
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ previous_;
};

Rect fromEdges(const RECT& r) { return Rect::fromRECT(r); }

}  // namespace

// ----- Graphics -----

Graphics::~Graphics() {
    // The call is qualified: in a destructor only this class's dispose would run anyway.
    if (owned_) Graphics::dispose();
}

void Graphics::dispose() {
    // dc_ is nulled, so the base destructor's call after a subclass's dispose is a no-op.
    if (dc_) DeleteDC(dc_);
    dc_ = nullptr;
}

Size Graphics::measureText(std::string_view text, const Font* font, int maxWidth, const TextFormat& format) {
    // The width is bounded by maxWidth, and the height is tall enough that no line is cut.
    RECT r{0, 0, maxWidth, MEASURE_HEIGHT};
    // A copy is taken because DrawTextEx writes back into the parameters (uiLengthDrawn), while
    // format stays const.
    DRAWTEXTPARAMS params = format.params;
    {
        // The font is selected only inside this block and is restored before the size is read.
        const FontSelection selected(dc_, font);
        // With DT_CALCRECT, r receives the laid-out extent and nothing is drawn. A zero result
        // leaves (0, 0).
        if (internal::utf::drawTextEx(dc_, std::string(text), &r, format.flags() | MEASURE_FLAGS, &params) == 0)
            r = RECT{};
    }
    return {r.right - r.left, r.bottom - r.top};
}

Size Graphics::getScaleSize(const Font* font) {
    // The sample is given a wide bound so it stays on one line. A width of 182 gives 182 / 26 = 7.
    const Size s = measureText(SCALE_SAMPLE, font, MEASURE_HEIGHT, TextFormat::genericDefault());
    return {s.width / SCALE_SAMPLE_LETTERS, s.height};
}

void Graphics::drawTextDisabled(std::string_view text, const Font* font, Color color, Color backColor, Rect r,
                                const TextFormat& format) {
    // Copied once, because both passes draw the same text.
    const std::string t(text);
    const auto pass = [&](Color c, Rect at) {
        RECT box = edges(at);
        DRAWTEXTPARAMS params = format.params;
        // The font is taken out by FontSelection's destructor at the end of each pass, after the
        // mode and colour are put back.
        const COLORREF oldColor = SetTextColor(dc_, c.toRgb());
        const FontSelection selected(dc_, font);
        const int oldMode = SetBkMode(dc_, BACKGROUND_TRANSPARENT);
        internal::utf::drawTextEx(dc_, t, &box, format.flags() | DRAW_FLAGS, &params);
        SetBkMode(dc_, oldMode);
        SetTextColor(dc_, oldColor);
    };
    // The colour is resolved first, so a system colour has real RGB bytes to invert and fade.
    color.resolve();
    // The light copy: the inverse colour, mostly opaque.
    const uint32_t inverse = ~color.value & 0x00FFFFFF;
    const Color shadow = Color::fromArgb(192, static_cast<uint8_t>(inverse), static_cast<uint8_t>(inverse >> 8),
                                         static_cast<uint8_t>(inverse >> 16));
    // The shadow is drawn first, so the faded text lands on top of it.
    pass(shadow.solidColor(backColor), Rect(r.x + 1, r.y + 1, r.width, r.height));
    const Color faded = Color::fromArgb(128, color.red(), color.green(), color.blue());
    pass(faded.solidColor(backColor), r);
}

// toRgb resolves a system colour, so the fill follows the current scheme.
void Graphics::fillRectangle(Color color, int x, int y, int width, int height) {
    const RECT r = edges(Rect(x, y, width, height));
    const COLORREF old = SetBkColor(dc_, color.toRgb());
    // ExtTextOutA with ETO_OPAQUE and an empty string fills r with the background colour.
    ExtTextOutA(dc_, x, y, ETO_OPAQUE, &r, "", 0, nullptr);
    SetBkColor(dc_, old);
}

void Graphics::drawLines(const Pen& pen, std::span<const Point> points) {
    // Drawing leaves the context's current position at the last point.
    if (points.size() < 2) return;
    const Selection selected(dc_, pen.handle());
    MoveToEx(dc_, points[0].x, points[0].y, nullptr);
    for (const Point& p : points.subspan(1)) LineTo(dc_, p.x, p.y);
}

void Graphics::drawIcon(const Icon& icon, int x, int y, int width, int height) {
    // A negative extent draws nothing, as an empty one does: the system
    // spins for seconds stretching an icon to INT_MIN.
    if (width <= 0 || height <= 0) return;
    // The extents are positive here, so DrawIconEx never falls back to a default size.
    DrawIconEx(dc_, x, y, icon.handle(), width, height, 0, nullptr, DI_NORMAL);
}

void Graphics::drawSizeGrip(int right, int bottom) {
    // Both pens are made for each call and freed when it returns.
    const auto highlight = kit::make<Pen>(SystemColors::buttonHighlight(), 1, PenStyle::Solid);
    const auto shadow = kit::make<Pen>(SystemColors::buttonShadow(), 1, PenStyle::Solid);
    // Three groups of three diagonals; the outer line of each group is light.
    for (int d : {3, 4, 5, 7, 8, 9, 11, 12, 13}) {
        // 5, 9 and 13 are the outermost diagonal of each group.
        const Pen& pen = (d == 5 || d == 9 || d == 13) ? *highlight : *shadow;
        const Selection selected(dc_, pen.handle());
        // A corner at the ends of int keeps its lines there.
        MoveToEx(dc_, kit::kithelper::saturatingSub(right, d), bottom, nullptr);
        LineTo(dc_, right, kit::kithelper::saturatingSub(bottom, d));
    }
}

// The dot colours: light is the mix of highlight and face; dark is the face less 16 per channel,
// clamped, so 240 becomes 224 and 10 becomes 0; darker is the shadow mixed with near black.
void Graphics::drawMoveGrip(Rect area, GripOrientation orientation, uint32_t dotCount) {
    // A zero count or extent draws nothing; a negative extent is caught below.
    if (dotCount == 0 || area.width == 0 || area.height == 0) return;
    const Color base = SystemColors::buttonFace();
    const Color light = Color::blend(SystemColors::buttonHighlight(), base);
    Color resolved = base;
    resolved.resolve();
    // c - 16 is computed as int, so values under 16 clamp to 0 instead of wrapping.
    const auto darken = [](uint8_t c) { return static_cast<uint8_t>(std::max(c - 16, 0)); };
    const Color dark = Color::fromArgb(0xFF, darken(resolved.red()), darken(resolved.green()), darken(resolved.blue()));
    const Color darker = Color::blend(SystemColors::buttonShadow(), Color::fromRgb(RGB(16, 16, 16)));
    const auto penA = kit::make<Pen>(dark, 1, PenStyle::Solid);
    const auto penB = kit::make<Pen>(darker, 1, PenStyle::Solid);

    // The row of dots is centred on the area; dot i starts GRIP_DOT_SPACING * i
    // after the first and is GRIP_DOT_SIZE long. Only the dots that meet the
    // area are drawn, so a count past what it holds costs no more than those.
    const bool vertical = orientation == GripOrientation::Vertical;
    const int64_t start = vertical ? area.y : area.x;
    const int64_t extent = vertical ? area.height : area.width;
    if (extent <= 0) return;
    // With x = 0, width 40 and 3 dots, first = 0 + 20 - 21/2 = 10, so the dots start at 10, 17 and
    // 24.
    const int64_t first = start + extent / 2 - int64_t{dotCount} * GRIP_DOT_SPACING / 2;
    // The minus one centres the three-pixel dot: a height of 20 gives 10 - 1 = 9.
    const int64_t across = vertical ? int64_t{area.x} + area.width / 2 - 1 : int64_t{area.y} + area.height / 2 - 1;
    // lowest is the first dot whose end (along + 2) reaches start, and highest the last that
    // starts before start + extent. Here lowest = max(0, ceilDiv(-12, 7)) = 0 and highest = min(2,
    // floorDiv(29, 7)) = 2.
    const int64_t lowest = std::max<int64_t>(0, ceilDiv(start - (GRIP_DOT_SIZE - 1) - first, GRIP_DOT_SPACING));
    const int64_t highest =
        std::min<int64_t>(dotCount - int64_t{1}, floorDiv(start + extent - 1 - first, GRIP_DOT_SPACING));
    using kit::kithelper::clampToInt;
    for (int64_t i = lowest; i <= highest; ++i) {
        const int64_t along = first + i * GRIP_DOT_SPACING;
        const int64_t x = vertical ? across : along, y = vertical ? along : across;
        // Each coordinate is clamped into int range, so dots near the ends of int stay in range.
        const auto at = [&](int dx, int dy) { return Point(clampToInt(x + dx), clampToInt(y + dy)); };
        // Dark traces the dot's top and left sides, darker its right and bottom sides, and the
        // centre pixel is filled light.
        const std::array<Point, 3> a{at(1, 0), at(0, 0), at(0, 2)};
        const std::array<Point, 3> b{at(2, 1), at(2, 2), at(0, 2)};
        drawLines(*penA, a);
        drawLines(*penB, b);
        const Point centre = at(1, 1);
        fillRectangle(light, centre.x, centre.y, 1, 1);
    }
}

// ----- CommonGraphics -----

CommonGraphics::~CommonGraphics() {
    // After this, the base destructor finds dc_ null and does nothing.
    if (owned_) CommonGraphics::dispose();
}

void CommonGraphics::dispose() {
    // The context is released to the window it was taken from.
    if (dc_) ReleaseDC(window_, dc_);
    dc_ = nullptr;
}

// ----- MemoryGraphics -----

MemoryGraphics::MemoryGraphics(int width, int height) : MemoryGraphics(width, height, screenWindowContext().get()) {}

MemoryGraphics::MemoryGraphics(int width, int height, HDC compatible)
    : Graphics(nullptr, Ownership::Owned), width_(width), height_(height) {
    // The bitmap is made first; if making the context throws, the local bitmap is freed on the way
    // out.
    UniqueBitmap bitmap(CreateCompatibleBitmap(compatible, width, height));
    if (!bitmap) throw base::FormsException("Unable to allocate Graphics memory");
    HDC dc = CreateCompatibleDC(compatible);
    if (!dc) throw base::FormsException("Unable to allocate Graphics");
    dc_ = dc;
    // previous_ is kept so the bitmap can be selected out again, since GDI will not delete a
    // bitmap still selected into a context.
    previous_ = SelectObject(dc_, bitmap.get());
    bitmap_ = std::move(bitmap);
}

MemoryGraphics::~MemoryGraphics() {
    if (owned_) MemoryGraphics::dispose();
}

void MemoryGraphics::dispose() {
    // The order is: restore the old selection, free the bitmap, then delete the context.
    if (dc_ && previous_) SelectObject(dc_, previous_);
    previous_ = nullptr;
    bitmap_.reset();
    Graphics::dispose();
}

UniqueBitmap MemoryGraphics::toBitmap(HDC dc) const {
    const MemoryDC target(dc);
    if (!target) throw base::FormsException("Device error");
    // The size is the one given at construction.
    UniqueBitmap copy(CreateCompatibleBitmap(dc, width_, height_));
    if (!copy) throw base::FormsException("Unable to allocate image");
    const Selection selected(target.get(), copy.get());
    // selected is declared after copy, so it ends first, before copy is returned.
    BitBlt(target.get(), 0, 0, width_, height_, dc_, 0, 0, SRCCOPY);
    return copy;
}

// ----- TextFormat -----

const TextFormat& TextFormat::genericDefault() {
    // Built once on first use; the language makes this static's initialisation thread-safe.
    static const TextFormat format = [] {
        TextFormat f;
        f.setFormatFlags(DT_EDITCONTROL | DT_NOPREFIX | DT_NOCLIP | DT_WORDBREAK);
        return f;
    }();
    return format;
}

// ----- Screen -----

Screen& Screen::primaryScreen() {
    // A function-local static is made once, under the runtime's own lock.
    static Screen screen;
    return screen;
}

Rect Screen::bounds() const {
    RECT r{};
    // The whole display is taken as the desktop window's rectangle.
    GetWindowRect(GetDesktopWindow(), &r);
    return fromEdges(r);
}

Rect Screen::workingArea() const {
    RECT r{};
    // If the work area cannot be read, the full bounds stand in for it.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return bounds();
    return fromEdges(r);
}

}  // namespace forms::drawing
