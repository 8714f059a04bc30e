// A GDI device context with the few drawing operations the library's controls
// need. Subclasses decide how the context is given back: a window's context
// is released, an off-screen one deleted with its bitmap.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string_view>

#include "forms/base/DObject.h"
#include "forms/drawing/Color.h"
#include "forms/drawing/GdiHandle.h"
#include "forms/drawing/Geometry.h"
#include "forms/drawing/TextFormat.h"

namespace forms::drawing {

class Font;
class Icon;
class Pen;

enum class GripOrientation : uint8_t { Horizontal, Vertical };

class Graphics : public base::DObject {
public:
    // An owned context is given back when the object goes.
    Graphics(HDC dc, Ownership ownership) : dc_(dc), owned_(ownership == Ownership::Owned) {}
    ~Graphics() override;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    [[nodiscard]] HDC handle() const { return dc_; }
    [[nodiscard]] bool owned() const { return owned_; }
    // Gives the context back; later calls do nothing.
    virtual void dispose();

    // The text's extent laid out within maxWidth; nothing is drawn. (0, 0) when
    // the system cannot lay it out. No font: the context's own.
    [[nodiscard]] Size measureText(std::string_view text, const Font* font, int maxWidth, const TextFormat& format);
    // The font's average letter width and its line height, which forms and
    // controls scale themselves by.
    [[nodiscard]] Size getScaleSize(const Font* font);
    // The text as a disabled control shows it: a light copy one pixel down and
    // right, the text itself half transparent over backColor.
    void drawTextDisabled(std::string_view text, const Font* font, Color color, Color backColor, Rect r,
                          const TextFormat& format);
    void fillRectangle(Color color, int x, int y, int width, int height);
    // Lines through the points in order; fewer than two points draw nothing.
    void drawLines(const Pen& pen, std::span<const Point> points);
    void drawIcon(const Icon& icon, int x, int y, int width, int height);
    // A window's size grip: nine diagonals ending at the corner (right, bottom).
    void drawSizeGrip(int right, int bottom);
    // A tool-bar style grip: dotCount dots, seven pixels apart, centred in the area.
    void drawMoveGrip(Rect area, GripOrientation orientation, uint32_t dotCount);

protected:
    HDC dc_;
    bool owned_;
};

// A window's context (GetDC, GetWindowDC, ...), given back with ReleaseDC.
class CommonGraphics : public Graphics {
public:
    CommonGraphics(HWND window, HDC dc, Ownership ownership) : Graphics(dc, ownership), window_(window) {}
    ~CommonGraphics() override;
    void dispose() override;

private:
    HWND window_;
};

// An off-screen bitmap of the given size in a memory context.
class MemoryGraphics : public Graphics {
public:
    // Compatible with the screen.
    MemoryGraphics(int width, int height);
    MemoryGraphics(int width, int height, HDC compatible);
    ~MemoryGraphics() override;
    void dispose() override;

    // A copy of the picture as a new bitmap compatible with dc.
    [[nodiscard]] kit::internal::win32::UniqueBitmap toBitmap(HDC dc) const;

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }

private:
    HGDIOBJ previous_ = nullptr;
    kit::internal::win32::UniqueBitmap bitmap_;
    int width_;
    int height_;
};

// The primary display.
class Screen : public base::DObject {
public:
    [[nodiscard]] static Screen& primaryScreen();
    // The whole display.
    [[nodiscard]] virtual Rect bounds() const;
    // The display less the task bar; the bounds when the system cannot tell.
    [[nodiscard]] virtual Rect workingArea() const;
};

}  // namespace forms::drawing
