// Pictures of the forms library: something that draws itself at a point or
// stretched into a rectangle, reports its size and hands its GDI handle to a
// control that shows it (a button's image).
#pragma once

#include <windows.h>

#include <cstdint>

#include "forms/base/DObject.h"
#include "forms/drawing/GdiHandle.h"
#include "forms/drawing/Geometry.h"

namespace forms::drawing {

class Graphics;

// What handleAndKind hands out.
enum class ImageKind : uint8_t { None = 0, Bitmap = 1, Icon = 2 };

class Image : public base::DObject {
public:
    virtual void draw(Graphics& g, Point p) = 0;
    virtual void drawStretched(Graphics& g, Rect r) = 0;
    [[nodiscard]] virtual Size size() = 0;
    [[nodiscard]] virtual int width() { return size().width; }
    [[nodiscard]] virtual int height() { return size().height; }
    // The image's kind; the handle goes to `handle` when one is given.
    [[nodiscard]] virtual ImageKind handleAndKind(HANDLE* handle) {
        if (handle) *handle = nullptr;
        return ImageKind::None;
    }
};

class Bitmap : public Image {
public:
    Bitmap(HBITMAP bitmap, Ownership ownership) : handle_(bitmap, ownership) {}
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    [[nodiscard]] HBITMAP handle() const { return handle_.get(); }
    void draw(Graphics& g, Point p) override;
    void drawStretched(Graphics& g, Rect r) override;
    [[nodiscard]] Size size() override;
    [[nodiscard]] ImageKind handleAndKind(HANDLE* handle) override;
    // Deletes the bitmap when this object owns it; the handle becomes none.
    virtual void dispose() { handle_.reset(); }

private:
    BITMAP describe() const;
    GdiHandle<HBITMAP> handle_;
};

class Icon : public Image {
public:
    Icon(HICON icon, Ownership ownership) : handle_(icon), owner_(ownership == Ownership::Owned ? icon : nullptr) {}
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;

    [[nodiscard]] HICON handle() const { return handle_; }
    [[nodiscard]] bool owned() const { return static_cast<bool>(owner_); }
    // At the icon's own size.
    void draw(Graphics& g, Point p) override;
    void drawStretched(Graphics& g, Rect r) override;
    // The colour bitmap's size; a monochrome icon's mask is twice its height.
    [[nodiscard]] Size size() override;
    [[nodiscard]] ImageKind handleAndKind(HANDLE* handle) override;
    // Destroys the icon when this object owns it; the handle becomes none.
    virtual void dispose() {
        owner_.reset();
        handle_ = nullptr;
    }

private:
    HICON handle_;
    kit::internal::win32::UniqueIcon owner_;
};

// The system's standard icons.
class SystemIcons {
public:
    SystemIcons() = delete;
    // The system's application icon, shared: the library never destroys it.
    [[nodiscard]] static kit::Ref<Icon> application();
};

}  // namespace forms::drawing
