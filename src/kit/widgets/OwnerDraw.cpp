/*
 * Sends the owner-draw events of item controls and answers the shell's drag-image request.
 * sendCellEvent wraps the control's DC in a graphics context, fills an Event from a CellEvent,
 * sends it, and then disposes the context and restores the DC. measuredRect and readErasedParts
 * turn a listener's answer back into a rectangle or into the parts it took over. drawThemedItem
 * draws a theme part, and answerDragImage prints the selected rows into a keyed bitmap for the
 * shell.
 */
#include "kit/widgets/OwnerDraw.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <shobjidl.h>

#include "kit/internal/win32/Handles.h"
#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/Saturating.h"
#include "kit/widgets/Widget.h"

namespace kit::widgets {

namespace {
// The extent between two edges of a rectangle the native control gave:
// rows placed by a listener's huge item height reach the ends of int, and
// the difference is taken wide and kept to int.
int extent(LONG from, LONG to) {
    // Example: edges at -2000000000 and 2000000000 differ by 4000000000, which is clamped to
    // INT_MAX.
    return static_cast<int>(std::clamp(static_cast<long long>(to) - from, static_cast<long long>(INT_MIN),
                                       static_cast<long long>(INT_MAX)));
}
}  // namespace

Ref<Event> sendCellEvent(Widget* control, const CellEvent& cell, HDC hdc, const Ref<graphics::GCData>& data) {
    const auto controlAlive = keepAlive(control);  // the event's listeners may dispose the control
    const auto itemAlive = keepAlive(cell.item);  // the event's listeners may dispose the item
    Ref<Event> event = make<Event>();
    {
        // Destruction runs in reverse order: disposeGC disposes the context, and only then does
        // saved restore the DC's state, even when a listener throws.
        internal::win32::SavedDC saved(hdc);
        Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(hdc, data);
        DisposeGC disposeGC{gc.get()};
        if (cell.clip) {
            const RECT& clip = *cell.clip;
            // The clip is given as an origin and a size, so the right and bottom edges are turned
            // into extents.
            gc->setClipping(clip.left, clip.top, extent(clip.left, clip.right), extent(clip.top, clip.bottom));
        }
        event->item = cell.item;
        event->index = cell.column;
        event->gc = gc.get();
        event->detail = cell.detail;
        event->x = cell.bounds.left;
        event->y = cell.bounds.top;
        event->width = extent(cell.bounds.left, cell.bounds.right);
        event->height = extent(cell.bounds.top, cell.bounds.bottom);
        control->sendEventRecord(cell.type, event);
        // The context is disposed when the block ends, so the returned event must not point at it.
        event->gc = nullptr;
    }
    // Both objects are held alive above, so testing them here is valid even if a listener disposed
    // them.
    if (control->isDisposed() || cell.item->isDisposed()) return nullptr;
    return event;
}

RECT measuredRect(const Event& event) {
    // Example: an x of INT_MAX - 5 with a width of 100 gives a right edge of INT_MAX instead of
    // wrapping negative.
    return RECT{event.x, event.y, kithelper::saturatingAdd(event.x, event.width),
                kithelper::saturatingAdd(event.y, event.height)};
}

ErasedParts readErasedParts(const Event& event) {
    constexpr int SELECTED = 2, FOCUSED = 4, BACKGROUND = 8, FOREGROUND = 0x10, HOT = 0x20;
    // A part counts as taken when the event was cancelled or its bit is clear. With doit true and
    // a detail of 0x18, foreground and background stay with the control, and selection, focus and
    // hot are taken.
    const auto taken = [&](int bit) { return !event.doit || !(event.detail & bit); };
    return ErasedParts{.foreground = taken(FOREGROUND),
                       .background = taken(BACKGROUND),
                       .selection = taken(SELECTED),
                       .focus = taken(FOCUSED),
                       .hot = taken(HOT)};
}

void drawThemedItem(HWND window, const wchar_t* themeClass, int part, int state, HDC hdc, const RECT& rect,
                    const RECT& clip) {
    using internal::win32::OS;
    // The theme functions can be absent, and then nothing is drawn.
    if (!OS::OpenThemeData || !OS::DrawThemeBackground || !OS::CloseThemeData) return;
    struct CloseTheme {
        void operator()(void* theme) const { OS::CloseThemeData(static_cast<HTHEME>(theme)); }
    };
    // unique_ptr closes the theme handle on every path after it opens.
    std::unique_ptr<void, CloseTheme> theme(OS::OpenThemeData(window, themeClass));
    if (!theme) return;
    OS::DrawThemeBackground(static_cast<HTHEME>(theme.get()), hdc, part, state, &rect, &clip);
}

LRESULT answerDragImage(HWND window, const std::vector<RECT>& rows, bool fullSelection, bool mirrored, LPARAM lParam) {
    using internal::win32::OS;
    if (rows.empty() || !lParam) return 0;
    // The drag image's largest extent, as the shell's own lists use.
    constexpr int MAX_EXTENT = 301;
    constexpr int HALF_EXTENT = MAX_EXTENT / 2;
    // Pixels of this colour are left out of the image.
    constexpr COLORREF COLOUR_KEY = 0xFD;
    const DWORD pos = GetMessagePos();
    // The pointer position of the current message is in screen coordinates and is turned into
    // client coordinates.
    POINT pointer{OS::getSignedLowWord(pos), OS::getSignedHighWord(pos)};
    ScreenToClient(window, &pointer);
    RECT client{};
    GetClientRect(window, &client);
    RECT first = rows.front();
    if (fullSelection) {
        // The first row is centred on the pointer and kept inside the client area. Example: with a
        // client area from 0 to 500 and the pointer at 450, left starts at 300, but 601 is not
        // below 500, so right is 500 and left is 199.
        first.left = std::max<LONG>(pointer.x - HALF_EXTENT, client.left);
        if (first.left + MAX_EXTENT < client.right) {
            first.right = first.left + MAX_EXTENT;
        } else {
            first.right = client.right;
            first.left = std::max<LONG>(client.right - MAX_EXTENT, client.left);
        }
    }
    internal::win32::UniqueRegion region(CreateRectRgnIndirect(&first));
    RECT box = first;
    for (size_t i = 1; i < rows.size(); ++i) {
        // box is the union's bounds after the last row added, so the row that takes the image past
        // MAX_EXTENT is still included, and the next row stops the loop.
        if (box.bottom - box.top > MAX_EXTENT || rows[i].bottom > client.bottom) break;
        RECT row = rows[i];
        if (fullSelection) {
            row.left = first.left;
            row.right = first.right;
        }
        internal::win32::UniqueRegion band(CreateRectRgnIndirect(&row));
        CombineRgn(region.get(), region.get(), band.get(), RGN_OR);
        GetRgnBox(region.get(), &box);
    }
    // The final bounds of every row in the region give the bitmap's size and origin.
    GetRgnBox(region.get(), &box);
    const int width = box.right - box.left, height = box.bottom - box.top;
    if (width <= 0 || height <= 0) return 0;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes a top-down bitmap, so row 0 is the top.
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    internal::win32::WindowDC screen(nullptr);
    void* bits = nullptr;
    internal::win32::UniqueBitmap bitmap(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    // A bitmap that cannot be made raises the handles error.
    if (!bitmap) KIT::error(KIT::ERROR_NO_MORE_HANDLES);
    {
        internal::win32::MemoryDC memory(screen.get());
        internal::win32::Selection selected(memory.get(), bitmap.get());
        internal::win32::SavedDC saved(memory.get());
        // Moving the window origin to box's corner lets client coordinates draw straight into the
        // bitmap.
        SetWindowOrgEx(memory.get(), box.left, box.top, nullptr);
        internal::win32::UniqueBrush key(CreateSolidBrush(COLOUR_KEY));
        // Pixels that PrintWindow leaves untouched keep the key colour and drop out of the image.
        FillRect(memory.get(), &box, key.get());
        // Clip regions are in device coordinates.
        OffsetRgn(region.get(), -box.left, -box.top);
        SelectClipRgn(memory.get(), region.get());
        // Without PrintWindow the bitmap stays filled with the key colour.
        if (OS::PrintWindow) OS::PrintWindow(window, memory.get(), 0);
    }
    auto* image = reinterpret_cast<SHDRAGIMAGE*>(lParam);
    image->sizeDragImage = {width, height};
    // The offset places the image so the pointer sits over the same spot it had in the rows.
    image->ptOffset = {pointer.x - box.left, pointer.y - box.top};
    if (mirrored) image->ptOffset.x = width - image->ptOffset.x;
    // Releasing the bitmap hands it to the shell, so it is not deleted here.
    image->hbmpDragImage = bitmap.release();
    image->crColorKey = COLOUR_KEY;
    return 1;
}

}  // namespace kit::widgets
