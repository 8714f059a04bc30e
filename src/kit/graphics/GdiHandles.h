// Small owners of GDI state for the graphics code: every context made,
// object selected and bitmap created is given back on every path, including
// the ones an error leaves by.
#pragma once

#include <utility>

#include "kit/graphics/Drawable.h"
#include "kit/graphics/Win32.h"

namespace kit::graphics {

// A device context lent by a drawable, given back when this goes.
class BorrowedDC {
public:
    explicit BorrowedDC(Drawable& d) : drawable_(&d), hdc_(d.internalNewGC(nullptr)) {}
    ~BorrowedDC() { release(); }
    BorrowedDC(const BorrowedDC&) = delete;
    BorrowedDC& operator=(const BorrowedDC&) = delete;
    HDC get() const { return hdc_; }
    // Gives the context back early.
    void release() {
        if (drawable_) drawable_->internalDisposeGC(hdc_, nullptr);
        drawable_ = nullptr;
    }

private:
    Drawable* drawable_;
    HDC hdc_;
};

// A memory context, deleted when this goes.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) : hdc_(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() { if (hdc_) DeleteDC(hdc_); }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC get() const { return hdc_; }
    explicit operator bool() const { return hdc_ != nullptr; }

private:
    HDC hdc_;
};

// An object selected into a context; the previous one goes back when this goes.
class Selection {
public:
    Selection(HDC hdc, HGDIOBJ object) : hdc_(hdc), previous_(SelectObject(hdc, object)) {}
    ~Selection() { restore(); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    void restore() {
        if (hdc_) SelectObject(hdc_, previous_);
        hdc_ = nullptr;
    }

private:
    HDC hdc_;
    HGDIOBJ previous_;
};

// A GDI object (bitmap, palette) deleted when this goes unless released.
template <typename H>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(H h) : h_(h) {}
    ~GdiObject() { reset(); }
    GdiObject(GdiObject&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    GdiObject& operator=(GdiObject&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, nullptr); }
        return *this;
    }
    H get() const { return h_; }
    H release() { return std::exchange(h_, nullptr); }
    void reset(H h = nullptr) {
        if (h_) DeleteObject(h_);
        h_ = h;
    }
    explicit operator bool() const { return h_ != nullptr; }

private:
    H h_ = nullptr;
};

using Bitmap = GdiObject<HBITMAP>;

// The two bitmaps GetIconInfo makes, deleted when this goes.
class IconBitmaps {
public:
    explicit IconBitmaps(HICON icon) {
        ICONINFO info{};
        ok_ = GetIconInfo(icon, &info) != 0;
        color.reset(info.hbmColor);
        mask.reset(info.hbmMask);
    }
    bool ok() const { return ok_; }
    Bitmap color;
    Bitmap mask;

private:
    bool ok_ = false;
};

}  // namespace kit::graphics
