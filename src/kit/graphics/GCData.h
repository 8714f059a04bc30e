// The drawing state of a graphics context.
//
// A drawable fills in what it knows when it lends a device context (device,
// orientation, colours and font that differ from the context's, window and
// paint record); the graphics context keeps everything else here. Setters
// change only this record and clear bits of `state`, the validity mask; each
// drawing call then brings the attributes it needs up to date.
#pragma once

#include <vector>

#include "kit/KIT.h"
#include "kit/graphics/Font.h"
#include "kit/graphics/OptionalPixel.h"
#include "kit/graphics/Pattern.h"
#include "kit/graphics/Win32.h"
#include "kit/internal/gdip/GdipHandles.h"

namespace kit::graphics {

class Device;
class Image;

class GCData : public Object {
public:
    static constexpr int LEFT_TO_RIGHT = KIT::LEFT_TO_RIGHT;
    static constexpr int RIGHT_TO_LEFT = KIT::RIGHT_TO_LEFT;

    Device* device = nullptr;  // non-owning: the drawable's device
    int style = 0;  // LEFT_TO_RIGHT, RIGHT_TO_LEFT, KIT::MIRRORED
    int state = -1;  // validity mask: a set bit is in force
    // None when lent: the context's own text and background colours, which
    // the graphics context reads into them when it starts; a colour from then on.
    OptionalPixel foreground;
    OptionalPixel background;
    Ref<Font> font;
    Ref<Pattern> foregroundPattern;
    Ref<Pattern> backgroundPattern;
    int lineStyle = KIT::LINE_SOLID;
    float lineWidth = 0;  // 0: the thinnest line the device draws
    int lineCap = KIT::CAP_FLAT;
    int lineJoin = KIT::JOIN_MITER;
    float lineDashOffset = 0;
    std::vector<float> lineDashes;  // custom dash pattern; empty: none
    float lineMiterLimit = 10;
    int alpha = 255;
    Image* image = nullptr;  // non-owning: the image drawn into, if any

    // GDI objects the context made and owns, and the ones to select again.
    // The pen and brush are deleted by hand, not by an owner: a GDI object may
    // go only once the context no longer selects it, and the context is the
    // GC's, not this record's. Each deletion (a new pen or brush, the switch
    // to advanced graphics, disposal) first selects the new or a stock object
    // into the context; an owner would delete at this record's end, while the
    // context may still select the object. restorePen and restoreBrush only
    // name what to select again and own nothing.
    HPEN pen = nullptr;
    HPEN restorePen = nullptr;
    HBRUSH brush = nullptr;
    HBRUSH restoreBrush = nullptr;
    HBITMAP savedBitmap = nullptr;  // what the image's memory context held

    HWND windowHandle = nullptr;
    PAINTSTRUCT* paintStruct = nullptr;  // set while handling WM_PAINT
    int layout = -1;  // -1 unset; LAYOUT_RTL or 0 to impose

    // GDI+ objects of the advanced mode, made and owned by the context.
    // The graphics is declared first so that it goes last, after the
    // objects drawn with it.
    internal::gdip::UniqueGdipGraphics gdipGraphics;
    internal::gdip::UniqueGdipPen gdipPen;
    // Borrowed, never deleted through this field: the fill brush is
    // gdipBackgroundBrush or the background pattern's own brush.
    internal::gdip::GpBrush* gdipBrush = nullptr;
    // Null while the foreground pattern's brush is drawn with as it is.
    internal::gdip::UniqueGdipKnownBrush gdipForegroundBrush;
    // Null while the background pattern's brush is drawn with as it is.
    internal::gdip::UniqueGdipKnownBrush gdipBackgroundBrush;
    internal::gdip::UniqueGdipFont gdipFont;
    float gdipOffsetX = 0;
    float gdipOffsetY = 0;

    int uiState = 0;  // UISF_HIDEFOCUS, UISF_HIDEACCEL
    bool focusDrawn = false;
};

}  // namespace kit::graphics
