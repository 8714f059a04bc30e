#include "kit/widgets/OwnerDraw.h"

#include <memory>

#include "kit/internal/win32/Handles.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Widget.h"

namespace kit::widgets {

Ref<Event> sendCellEvent(Widget* control, const CellEvent& cell, HDC hdc, const Ref<graphics::GCData>& data) {
    Ref<Widget> keepControl(control);
    Ref<Widget> keepItem(cell.item);
    Ref<Event> event = make<Event>();
    {
        internal::win32::SavedDC saved(hdc);
        Ref<graphics::GC> gc = graphics::GC::createForDeviceContext(hdc, data);
        DisposeGC disposeGC{gc.get()};
        if (cell.clip) {
            const RECT& clip = *cell.clip;
            gc->setClipping(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
        }
        event->item = cell.item;
        event->index = cell.column;
        event->gc = gc.get();
        event->detail = cell.detail;
        event->x = cell.bounds.left;
        event->y = cell.bounds.top;
        event->width = cell.bounds.right - cell.bounds.left;
        event->height = cell.bounds.bottom - cell.bounds.top;
        control->sendEventRecord(cell.type, event);
        event->gc = nullptr;
    }
    if (control->isDisposed() || cell.item->isDisposed()) return nullptr;
    return event;
}

void drawThemedItem(HWND window, const wchar_t* themeClass, int part, int state, HDC hdc, const RECT& rect,
                    const RECT& clip) {
    using internal::win32::OS;
    if (!OS::OpenThemeData || !OS::DrawThemeBackground || !OS::CloseThemeData) return;
    struct CloseTheme {
        void operator()(void* theme) const { OS::CloseThemeData(static_cast<HTHEME>(theme)); }
    };
    std::unique_ptr<void, CloseTheme> theme(OS::OpenThemeData(window, themeClass));
    if (!theme) return;
    OS::DrawThemeBackground(static_cast<HTHEME>(theme.get()), hdc, part, state, &rect, &clip);
}

}  // namespace kit::widgets
