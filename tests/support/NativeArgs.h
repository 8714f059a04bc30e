// Live values of the native handles the tables' calls take (see
// DisposedCalls.h: a handle type is a pointer to a record of its own, so a
// call given one asks Live<record>). Each is a real handle of its kind that
// the fixture keeps, and releases when the run ends: made by the run, or a
// stock object or module handle that needs no release. Windows only.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <memory>

namespace api_calls {

// Keeps `handle` until the fixture ends and releases it with `release`.
template <class H, class Release>
H keptHandle(Fixture& f, H handle, Release release) {
    f.keep(std::shared_ptr<void>(static_cast<void*>(handle), [release](void* h) {
        if (h) release(static_cast<H>(h));
    }));
    return handle;
}

template <>
struct Live<HDC__> {
    static HDC get(Fixture& f) {
        return keptHandle(f, CreateCompatibleDC(nullptr), [](HDC h) { DeleteDC(h); });
    }
};
template <>
struct Live<HRGN__> {
    static HRGN get(Fixture& f) {
        return keptHandle(f, CreateRectRgn(0, 0, 8, 8), [](HRGN h) { DeleteObject(h); });
    }
};
template <>
struct Live<HBITMAP__> {
    static HBITMAP get(Fixture& f) {
        return keptHandle(f, CreateBitmap(8, 8, 1, 32, nullptr), [](HBITMAP h) { DeleteObject(h); });
    }
};
template <>
struct Live<HFONT__> {
    static HFONT get(Fixture&) { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
};
template <>
struct Live<HBRUSH__> {
    static HBRUSH get(Fixture&) { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }
};
template <>
struct Live<HPEN__> {
    static HPEN get(Fixture&) { return static_cast<HPEN>(GetStockObject(BLACK_PEN)); }
};
template <>
struct Live<HICON__> {
    static HICON get(Fixture&) { return LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); }  // IDI_APPLICATION
};
template <>
struct Live<HMENU__> {
    static HMENU get(Fixture& f) {
        return keptHandle(f, CreatePopupMenu(), [](HMENU h) { DestroyMenu(h); });
    }
};
// A hidden window of the run's own, so a call that changes it changes no
// window of the program's.
template <>
struct Live<HWND__> {
    static HWND get(Fixture& f) {
        HWND w = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, GetModuleHandleW(nullptr),
                                 nullptr);
        return keptHandle(f, w, [](HWND h) { DestroyWindow(h); });
    }
};
template <>
struct Live<HINSTANCE__> {
    static HINSTANCE get(Fixture&) { return GetModuleHandleW(nullptr); }
};
template <>
struct Live<HMONITOR__> {
    static HMONITOR get(Fixture&) { return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY); }
};
template <>
struct Live<HKL__> {
    static HKL get(Fixture&) { return GetKeyboardLayout(0); }
};

// A data object of the system's (the clipboard's view), as a drop target is
// handed one; null where the system gives none.
template <>
struct Live<IDataObject> {
    static IDataObject* get(Fixture& f) {
        IDataObject* data = nullptr;
        if (FAILED(OleGetClipboard(&data))) return nullptr;
        return keptHandle(f, data, [](IDataObject* d) { d->Release(); });
    }
};

}  // namespace api_calls
