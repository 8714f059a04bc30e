// The drawing (GDI) objects, icons, image lists and menus the program made
// and has not released, counted through its import table (Wine's
// GetGuiResources answers 0): each making call records the handle it
// answers, each releasing call forgets it. Objects made before the count
// began are not counted, and releasing them changes nothing.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "support/ImportSwap.h"

namespace qltest::system_objects {

struct Live {
    std::mutex lock;
    std::set<void*> gdi, icons, imageLists, menus;
};
inline Live& live() {
    static auto* l = new Live;
    return *l;
}

enum Kind { Gdi, Icon, ImageList, Menu };
inline std::set<void*>& of(Kind k) {
    Live& l = live();
    return k == Gdi ? l.gdi : k == Icon ? l.icons : k == ImageList ? l.imageLists : l.menus;
}

// A making call of kind K: the handle it answers is recorded.
template <int N, Kind K, class R, class... A>
struct Making {
    static inline void* original = nullptr;
    static R WINAPI call(A... a) {
        R h = reinterpret_cast<R(WINAPI*)(A...)>(original)(a...);
        if (h) {
            std::lock_guard<std::mutex> g(live().lock);
            of(K).insert(reinterpret_cast<void*>(h));
        }
        return h;
    }
};

// A releasing call of kind K: the handle it is given is forgotten once it
// succeeded.
template <int N, Kind K, class H>
struct Releasing {
    static inline void* original = nullptr;
    static BOOL WINAPI call(H h) {
        const BOOL ok = reinterpret_cast<BOOL(WINAPI*)(H)>(original)(h);
        if (ok) {
            std::lock_guard<std::mutex> g(live().lock);
            of(K).erase(reinterpret_cast<void*>(h));
        }
        return ok;
    }
};

// Counts from its making until the program ends.
class Counting {
public:
    Counting() {
        making<1, Gdi>("gdi32.dll", "CreateBitmap", &CreateBitmap);
        making<2, Gdi>("gdi32.dll", "CreateCompatibleBitmap", &CreateCompatibleBitmap);
        making<3, Gdi>("gdi32.dll", "CreateDIBSection", &CreateDIBSection);
        making<4, Gdi>("gdi32.dll", "CreateFontIndirectW", &CreateFontIndirectW);
        making<5, Gdi>("gdi32.dll", "CreatePalette", &CreatePalette);
        making<6, Gdi>("gdi32.dll", "CreatePatternBrush", &CreatePatternBrush);
        making<7, Gdi>("gdi32.dll", "CreatePen", &CreatePen);
        making<8, Gdi>("gdi32.dll", "CreatePolygonRgn", &CreatePolygonRgn);
        making<9, Gdi>("gdi32.dll", "CreateRectRgn", &CreateRectRgn);
        making<10, Gdi>("gdi32.dll", "CreateRectRgnIndirect", &CreateRectRgnIndirect);
        making<11, Gdi>("gdi32.dll", "CreateSolidBrush", &CreateSolidBrush);
        making<12, Gdi>("gdi32.dll", "ExtCreatePen", &ExtCreatePen);
        making<13, Gdi>("gdi32.dll", "ExtCreateRegion", &ExtCreateRegion);
        making<14, Gdi>("gdi32.dll", "CreateCompatibleDC", &CreateCompatibleDC);
        making<15, Icon>("user32.dll", "CreateIconIndirect", &CreateIconIndirect);
        making<16, Icon>("user32.dll", "CreateCursor", &CreateCursor);
        making<17, ImageList>("comctl32.dll", "ImageList_Create", &ImageList_Create);
        making<18, Menu>("user32.dll", "CreateMenu", &CreateMenu);
        making<19, Menu>("user32.dll", "CreatePopupMenu", &CreatePopupMenu);
        releasing<1, Gdi>("gdi32.dll", "DeleteObject", &DeleteObject);
        releasing<2, Gdi>("gdi32.dll", "DeleteDC", &DeleteDC);
        releasing<3, Icon>("user32.dll", "DestroyIcon", &DestroyIcon);
        releasing<4, Icon>("user32.dll", "DestroyCursor", &DestroyCursor);
        releasing<5, ImageList>("comctl32.dll", "ImageList_Destroy", &ImageList_Destroy);
        releasing<6, Menu>("user32.dll", "DestroyMenu", &DestroyMenu);
    }

    // The objects of kind `k` still alive. A menu bar goes with its window
    // and an object may go with one that holds it, without a releasing call:
    // such handles are no longer objects of their kind and are forgotten.
    static long long count(Kind k) {
        std::lock_guard<std::mutex> g(live().lock);
        std::set<void*>& handles = of(k);
        for (auto it = handles.begin(); it != handles.end();) {
            const bool alive = k == Menu  ? IsMenu(static_cast<HMENU>(*it)) != FALSE
                               : k == Gdi ? GetObjectType(static_cast<HGDIOBJ>(*it)) != 0
                                          : true;
            it = alive ? std::next(it) : handles.erase(it);
        }
        return static_cast<long long>(handles.size());
    }

private:
    template <int N, Kind K, class R, class... A>
    void making(const char* dll, const char* name, R(WINAPI*)(A...)) {
        using M = Making<N, K, R, A...>;
        auto swap = std::make_unique<kit_test::ImportSwap>(dll, name, reinterpret_cast<void*>(&M::call));
        if (swap->found()) M::original = swap->original();
        swaps_.push_back(std::move(swap));
    }
    template <int N, Kind K, class H>
    void releasing(const char* dll, const char* name, BOOL(WINAPI*)(H)) {
        using R = Releasing<N, K, H>;
        auto swap = std::make_unique<kit_test::ImportSwap>(dll, name, reinterpret_cast<void*>(&R::call));
        if (swap->found()) R::original = swap->original();
        swaps_.push_back(std::move(swap));
    }
    std::vector<std::unique_ptr<kit_test::ImportSwap>> swaps_;
};

}  // namespace qltest::system_objects
