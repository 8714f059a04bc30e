// The owner-draw events of the item controls (table, tree): MeasureItem,
// EraseItem and PaintItem of one cell, sent with a graphics context over the
// control's device context.
#pragma once

#include <vector>

#include "kit/graphics/GC.h"
#include "kit/graphics/GCData.h"
#include "kit/graphics/Win32.h"
#include "kit/widgets/Event.h"

namespace kit::widgets {

class Widget;

// Disposes an event's context however the listener leaves.
struct DisposeGC {
    graphics::GC* gc;
    ~DisposeGC() {
        if (gc && !gc->isDisposed()) gc->dispose();
    }
};

// One cell's event: its bounds, and the rectangle the context is clipped to
// (none for a measure).
struct CellEvent {
    EventType type = EventType::None;
    Widget* item = nullptr;
    int column = 0;
    RECT bounds{};
    const RECT* clip = nullptr;
    int detail = 0;
};

// Sends `cell` from `control` with a context over `hdc` made from `data`. The
// context is disposed and the DC's state restored however the listener
// leaves; `data` then holds what the listener left in the context (its
// foreground, whether it drew a focus rectangle). Null when a listener
// disposed the control or the item.
Ref<Event> sendCellEvent(Widget* control, const CellEvent& cell, HDC hdc, const Ref<graphics::GCData>& data);

// What an EraseItem listener took over from the control's own drawing: each
// part whose detail bit it cleared (foreground 0x10, background 8, selected
// 2, focused 4, hot 0x20), or every part when it cancelled the event.
struct ErasedParts {
    bool foreground = false;
    bool background = false;
    bool selection = false;
    bool focus = false;
    bool hot = false;
};

ErasedParts readErasedParts(const Event& event);

// The cell a MeasureItem listener answered, as a rectangle. The listener's
// numbers may be anything: the far edges stop at the ends of int.
RECT measuredRect(const Event& event);

// The explorer look of a selected or hot item, drawn with the theme class
// `themeClass` of `window` ("TREEVIEW", "LISTVIEW"): part `part` in state
// `state` over `rect`, clipped to `clip`. Nothing without the theme service.
void drawThemedItem(HWND window, const wchar_t* themeClass, int part, int state, HDC hdc, const RECT& rect,
                    const RECT& clip);

// The shell's request for a drag image ("ShellGetDragImage") answered for
// the selected rows of an item control: `rows` in client coordinates, the
// first row's rectangle first (none: no image, 0). With `fullSelection` every
// row is 301 pixels wide around the pointer. Rows are added while the image
// stays at most 301 pixels high and inside the client area. The window is
// printed into a bitmap keyed with colour 0xFD, which, with its size and the
// pointer's offset (`mirrored`: from the right), fills the SHDRAGIMAGE at
// `lParam`; the shell then owns the bitmap. Answers 1. Error 2 when the
// bitmap cannot be made.
LRESULT answerDragImage(HWND window, const std::vector<RECT>& rows, bool fullSelection, bool mirrored, LPARAM lParam);

}  // namespace kit::widgets
