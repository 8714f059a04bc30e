/*
 * Builds drag images for item controls in two ways. fromShell sends the registered
 * "ShellGetDragImage" message to the control's window and takes over the bitmap it returns. It
 * then moves the event's start point by the reported hot spot and copies the bitmap into a 32-bit
 * top-down DIB whose bytes become ImageData, with per-pixel alpha or a transparent colour key.
 * fromItems fills a bitmap the size of the cells' union with white, draws each item's image list
 * at its cell's offset and hands the bitmap to a new Image. shellDrawsImages only compares the
 * system version with 5.1.
 */
#include "kit/dnd/DragImages.h"

#include <shobjidl.h>

#include <algorithm>
#include <limits>

#include "kit/KIT.h"
#include "kit/dnd/DragSourceEvent.h"
#include "kit/graphics/ImageData.h"
#include "kit/graphics/PaletteData.h"
#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Control.h"
#include "kit/widgets/Display.h"

namespace kit::dnd {

using graphics::Image;
using graphics::ImageData;
using graphics::Rectangle;
using internal::win32::MemoryDC;
using internal::win32::OS;
using internal::win32::ScreenDC;
using internal::win32::Selection;
using internal::win32::UniqueBitmap;
using internal::win32::WindowDC;

bool DragImages::shellDrawsImages() { return OS::WIN32_VERSION >= OS::makeVersion(5, 1); }

Ref<Image> DragImages::fromShell(widgets::Control* control, DragSourceEvent* event) {
    static const UINT getDragImage = RegisterWindowMessageW(L"ShellGetDragImage");
    SHDRAGIMAGE shell{};
    // A zero reply means the window did not handle the message, so null comes back and the event's
    // position is left alone.
    if (!SendMessageW(control->getHandle(), getDragImage, 0, reinterpret_cast<LPARAM>(&shell))) return nullptr;
    UniqueBitmap shellBitmap(shell.hbmpDragImage);  // the window hands its bitmap to the caller
    const bool mirrored = (control->getStyle() & KIT::MIRRORED) != 0;
    // The start point moves by the window's hot spot, worked out in 64 bits
    // and held to int's range: the window answering may report any offset.
    const auto moved = [](int at, long long by) {
        return static_cast<int>(
            std::clamp<long long>(at + by, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    // In a mirrored control the hot spot counts from the right edge: for a 100-wide image with
    // ptOffset.x 30, x moves by 70.
    event->x = moved(event->x,
                     mirrored ? static_cast<long long>(shell.sizeDragImage.cx) - shell.ptOffset.x : shell.ptOffset.x);
    event->y = moved(event->y, shell.ptOffset.y);
    // The start point has already moved here, so an answer with no bitmap still shifts the event.
    if (!shellBitmap) return nullptr;

    BITMAP bm{};
    // An unreadable or empty bitmap gives no image.
    if (!GetObjectW(shellBitmap.get(), sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
    ScreenDC screen;
    MemoryDC source(screen.get());
    Selection sourceSelection(source.get(), shellBitmap.get());
    MemoryDC memory(screen.get());
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = bm.bmWidth;
    header.biHeight = -bm.bmHeight;  // top-down rows
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap dib(
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dib || !bits) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    Selection memorySelection(memory.get(), dib.get());
    BITMAP dm{};
    // The row stride is read from the DIB itself, so rows are walked with the size GDI gave them.
    GetObjectW(dib.get(), sizeof dm, &dm);
    BitBlt(memory.get(), 0, 0, bm.bmWidth, bm.bmHeight, source.get(), 0, 0, SRCCOPY);
    // The BitBlt must be finished before the DIB's bits are read straight through the pointer.
    GdiFlush();

    const auto* pixels = static_cast<const uint8_t*>(bits);
    const size_t rowSize = static_cast<size_t>(dm.bmWidthBytes);
    const size_t rows = static_cast<size_t>(dm.bmHeight);
    ImageData::Params params;
    params.width = bm.bmWidth;
    params.height = bm.bmHeight;
    // The pixels are the 32-bit DIB's, whatever depth the shell's bitmap has.
    params.depth = 32;
    params.scanlinePad = 4;
    // Blue, green, red, alpha bytes read as one big-endian number.
    params.palette = make<graphics::PaletteData>(0xFF00, 0xFF0000, static_cast<int>(0xFF000000u));
    params.data.assign(pixels, pixels + rowSize * rows);
    // CLR_NONE means no colour key, so alpha is each pixel's fourth byte, taken row by row: pixel
    // (2,1) reads byte rowSize + 11.
    if (shell.crColorKey == CLR_NONE) {
        params.alphaData.reserve(static_cast<size_t>(bm.bmWidth) * rows);
        for (size_t y = 0; y < rows; ++y)
            for (int x = 0; x < bm.bmWidth; ++x) params.alphaData.push_back(pixels[y * rowSize + 4 * x + 3]);
    } else {
        // Shifting the COLORREF 0x00BBGGRR by 8 gives 0xBBGGRR00, which lines red, green and blue
        // up with the palette's masks.
        params.transparentPixel = static_cast<int>(shell.crColorKey << 8);
    }
    return Image::fromImageData(control->getDisplay(), ImageData::createFull(std::move(params)));
}

Ref<Image> DragImages::fromItems(widgets::Control* control, HWND contextWindow, Direction direction,
                                 const std::vector<Rectangle>& cells,
                                 const std::function<HIMAGELIST(size_t)>& makeList) {
    // No cells give no image; for cells (0,0,10,10) and (20,5,10,10) the union is (0,0,30,15).
    if (cells.empty()) return nullptr;
    Rectangle bounds = cells.front();
    for (const Rectangle& cell : cells) bounds = bounds.computeUnion(cell);
    if (bounds.width <= 0 || bounds.height <= 0) return nullptr;
    WindowDC context(contextWindow);
    MemoryDC memory(context.get());
    // The layout is mirrored, but blitted bitmaps keep their orientation, so item pictures are not
    // flipped.
    if (direction == Direction::RightToLeft) SetLayout(memory.get(), LAYOUT_RTL | LAYOUT_BITMAPORIENTATIONPRESERVED);
    UniqueBitmap bitmap(CreateCompatibleBitmap(context.get(), bounds.width, bounds.height));
    if (!bitmap) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    {
        // The selection ends before the bitmap is released, so the Image never gets a bitmap still
        // selected into this context.
        Selection selection(memory.get(), bitmap.get());
        RECT all{0, 0, bounds.width, bounds.height};
        FillRect(memory.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        for (size_t i = 0; i < cells.size(); ++i) {
            internal::win32::UniqueImageList list(makeList(i));
            if (!list) continue;
            // Each list's first image goes to its cell's place relative to the union: a cell at x
            // 20 in bounds starting at x 0 is drawn at 20.
            ImageList_Draw(list.get(), 0, memory.get(), cells[i].x - bounds.x, cells[i].y - bounds.y, ILD_SELECTED);
        }
    }
    // The image takes the bitmap over.
    return Image::createFromHandle(control->getDisplay(), KIT::BITMAP, bitmap.release());
}

}  // namespace kit::dnd
