// Owners of the Win32 handles the toolkit makes: every context, selection,
// GDI object, icon, menu, key and kernel handle is given back on every path,
// including the ones an error leaves by. Code never pairs a create with a
// release by hand; it holds one of these instead.
//
// UniqueHandle<H, Close> is the one owner of a handle that is released by one
// call; the aliases below name each kind. Contexts and selections, which are
// given back to something else, have classes of their own.
//
// <windows.h> comes in through OS.h: a header that also reaches the graphics
// classes includes kit/graphics/Win32.h first, which removes the RGB macro.
#pragma once

#include <utility>

#include "kit/internal/win32/OS.h"

namespace kit::internal::win32 {

// Owns one handle and releases it through Close unless released first.
// Close::invalid is the value that means "no handle" (null for most kinds,
// INVALID_HANDLE_VALUE for files).
template <typename H, typename Close>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(H h) : h_(h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, invalid())) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, invalid());
        }
        return *this;
    }
    [[nodiscard]] H get() const { return h_; }
    // Hands the handle to the caller, who releases it from now on.
    [[nodiscard]] H release() { return std::exchange(h_, invalid()); }
    void reset(H h = invalid()) {
        if (h_ != invalid()) Close{}(h_);
        h_ = h;
    }
    // For calls that return a new handle through a pointer (RegOpenKeyExW).
    [[nodiscard]] H* put() {
        reset();
        return &h_;
    }
    explicit operator bool() const { return h_ != invalid(); }

private:
    static H invalid() { return Close::invalid(); }
    H h_ = invalid();
};

namespace close {
template <typename H>
struct NullInvalid {
    static H invalid() { return nullptr; }
};
template <typename H>
struct GdiObject : NullInvalid<H> {
    void operator()(H h) const noexcept { DeleteObject(h); }
};
struct Icon : NullInvalid<HICON> {
    void operator()(HICON h) const noexcept { DestroyIcon(h); }
};
struct Menu : NullInvalid<HMENU> {
    void operator()(HMENU h) const noexcept { DestroyMenu(h); }
};
struct Accelerators : NullInvalid<HACCEL> {
    void operator()(HACCEL h) const noexcept { DestroyAcceleratorTable(h); }
};
struct Key : NullInvalid<HKEY> {
    void operator()(HKEY h) const noexcept { RegCloseKey(h); }
};
struct ImageList : NullInvalid<HIMAGELIST> {
    void operator()(HIMAGELIST h) const noexcept { ImageList_Destroy(h); }
};
struct BufferedPaint : NullInvalid<HPAINTBUFFER> {
    // Only made when the entry point loaded.
    void operator()(HPAINTBUFFER h) const noexcept { OS::EndBufferedPaint(h, TRUE); }
};
struct Hook : NullInvalid<HHOOK> {
    void operator()(HHOOK h) const noexcept { UnhookWindowsHookEx(h); }
};
struct Global : NullInvalid<HGLOBAL> {
    void operator()(HGLOBAL h) const noexcept { GlobalFree(h); }
};
struct EnhMetaFile : NullInvalid<HENHMETAFILE> {
    void operator()(HENHMETAFILE h) const noexcept { DeleteEnhMetaFile(h); }
};
struct Local : NullInvalid<HLOCAL> {
    void operator()(HLOCAL h) const noexcept { LocalFree(h); }
};
struct HeapBlock : NullInvalid<void*> {
    void operator()(void* block) const noexcept { HeapFree(GetProcessHeap(), 0, block); }
};
struct File {
    static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
struct Kernel : NullInvalid<HANDLE> {
    void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
}  // namespace close

// A GDI object (bitmap, region, brush, pen, font, palette) deleted when this goes.
template <typename H>
using GdiObject = UniqueHandle<H, close::GdiObject<H>>;
using UniqueBitmap = GdiObject<HBITMAP>;
using UniqueRegion = GdiObject<HRGN>;
using UniqueBrush = GdiObject<HBRUSH>;
using UniquePen = GdiObject<HPEN>;
using UniqueFont = GdiObject<HFONT>;
using UniquePalette = GdiObject<HPALETTE>;
using UniqueIcon = UniqueHandle<HICON, close::Icon>;
using UniqueMenu = UniqueHandle<HMENU, close::Menu>;
using UniqueAccelerators = UniqueHandle<HACCEL, close::Accelerators>;
using UniqueKey = UniqueHandle<HKEY, close::Key>;
using UniqueImageList = UniqueHandle<HIMAGELIST, close::ImageList>;
using UniqueFile = UniqueHandle<HANDLE, close::File>;
// A handle of a kernel object other than a file (a process, a thread, an
// event), whose calls answer null for none, closed when this goes.
using UniqueKernelHandle = UniqueHandle<HANDLE, close::Kernel>;
// A finished enhanced metafile (CloseEnhMetaFile), deleted when this goes.
using UniqueEnhMetaFile = UniqueHandle<HENHMETAFILE, close::EnhMetaFile>;
// A local memory block (one the system allocated for the caller), freed when this goes.
using UniqueLocal = UniqueHandle<HLOCAL, close::Local>;
// A block of the process heap (HeapAlloc), freed when this goes.
using UniqueHeapBlock = UniqueHandle<void*, close::HeapBlock>;
// A windows hook, removed when this goes.
using UniqueHook = UniqueHandle<HHOOK, close::Hook>;
// A global memory block freed when this goes, unless handed on first.
using UniqueGlobal = UniqueHandle<HGLOBAL, close::Global>;
// A buffered paint, ended (the buffer copied to its target) when this goes.
using UniqueBufferedPaint = UniqueHandle<HPAINTBUFFER, close::BufferedPaint>;

// A device context lent by a drawable (anything with internalNewGC and
// internalDisposeGC), given back when this goes.
template <typename Lender>
class BorrowedDC {
public:
    explicit BorrowedDC(Lender& lender) : lender_(&lender), hdc_(lender.internalNewGC(nullptr)) {}
    ~BorrowedDC() { release(); }
    BorrowedDC(const BorrowedDC&) = delete;
    BorrowedDC& operator=(const BorrowedDC&) = delete;
    [[nodiscard]] HDC get() const { return hdc_; }
    // Gives the context back early.
    void release() {
        if (lender_) lender_->internalDisposeGC(hdc_, nullptr);
        lender_ = nullptr;
    }

private:
    Lender* lender_;
    HDC hdc_;
};

// A window's context (GetDC, GetDCEx, GetWindowDC), released when this goes.
// A null window is the screen.
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), hdc_(GetDC(hwnd)) {}
    // Takes a context already got for hwnd by GetDCEx or GetWindowDC.
    static WindowDC adopt(HWND hwnd, HDC hdc) { return WindowDC(hwnd, hdc); }
    ~WindowDC() {
        if (hdc_) ReleaseDC(hwnd_, hdc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    [[nodiscard]] HDC get() const { return hdc_; }
    explicit operator bool() const { return hdc_ != nullptr; }

private:
    WindowDC(HWND hwnd, HDC hdc) : hwnd_(hwnd), hdc_(hdc) {}
    HWND hwnd_;
    HDC hdc_;
};

// The screen's context.
class ScreenDC : public WindowDC {
public:
    ScreenDC() : WindowDC(nullptr) {}
};

// BeginPaint's context, ended when this goes.
class PaintDC {
public:
    explicit PaintDC(HWND hwnd) : hwnd_(hwnd), hdc_(BeginPaint(hwnd, &ps_)) {}
    ~PaintDC() { EndPaint(hwnd_, &ps_); }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;
    [[nodiscard]] HDC get() const { return hdc_; }
    [[nodiscard]] PAINTSTRUCT& paint() { return ps_; }
    explicit operator bool() const { return hdc_ != nullptr; }

private:
    HWND hwnd_;
    PAINTSTRUCT ps_{};
    HDC hdc_;
};

// A memory context, deleted when this goes.
class MemoryDC {
public:
    explicit MemoryDC(HDC compatible) : hdc_(CreateCompatibleDC(compatible)) {}
    ~MemoryDC() {
        if (hdc_) DeleteDC(hdc_);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    [[nodiscard]] HDC get() const { return hdc_; }
    explicit operator bool() const { return hdc_ != nullptr; }

private:
    HDC hdc_;
};

// A context's state saved by SaveDC, restored when this goes.
class SavedDC {
public:
    explicit SavedDC(HDC hdc) : hdc_(hdc), saved_(SaveDC(hdc)) {}
    ~SavedDC() {
        if (saved_) RestoreDC(hdc_, saved_);
    }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    HDC hdc_;
    int saved_;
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

// The clipboard, opened for this thread (with an owner window, or none) and
// closed when this goes.
class OpenClipboardGuard {
public:
    explicit OpenClipboardGuard(HWND owner = nullptr) : open_(OpenClipboard(owner) != 0) {}
    ~OpenClipboardGuard() {
        if (open_) CloseClipboard();
    }
    OpenClipboardGuard(const OpenClipboardGuard&) = delete;
    OpenClipboardGuard& operator=(const OpenClipboardGuard&) = delete;
    explicit operator bool() const { return open_; }

private:
    bool open_;
};

// A global memory block locked for reading or writing, unlocked when this goes.
template <typename T>
class GlobalLockGuard {
public:
    explicit GlobalLockGuard(HGLOBAL block) : block_(block), data_(static_cast<T*>(GlobalLock(block))) {}
    ~GlobalLockGuard() {
        if (data_) GlobalUnlock(block_);
    }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
    [[nodiscard]] T* get() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    HGLOBAL block_;
    T* data_;
};

// The two bitmaps GetIconInfo makes, deleted when this goes.
class IconBitmaps {
public:
    explicit IconBitmaps(HICON icon) {
        ICONINFO info{};
        ok_ = GetIconInfo(icon, &info) != 0;
        color.reset(info.hbmColor);
        mask.reset(info.hbmMask);
    }
    [[nodiscard]] bool ok() const { return ok_; }
    UniqueBitmap color;
    UniqueBitmap mask;

private:
    bool ok_ = false;
};

}  // namespace kit::internal::win32
