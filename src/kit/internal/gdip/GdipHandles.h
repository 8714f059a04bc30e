// Owners of GDI+ objects, like the Win32 handle owners: each object made
// through the binding is deleted on every path, including the ones an error
// leaves by.
#pragma once

#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/win32/Handles.h"

namespace kit::internal::gdip {

namespace close {
template <void (*Delete)(void*)>
struct GdipObject {
    static void* invalid() { return nullptr; }
    void operator()(void* object) const noexcept { Delete(object); }
};
}  // namespace close

template <void (*Delete)(void*)>
using UniqueGdipObject = win32::UniqueHandle<void*, close::GdipObject<Delete>>;
using UniqueGdipImage = UniqueGdipObject<&Gdip::DisposeImage>;
using UniqueGdipGraphics = UniqueGdipObject<&Gdip::DeleteGraphics>;
using UniqueGdipBrush = UniqueGdipObject<&Gdip::DeleteBrush>;
using UniqueGdipMatrix = UniqueGdipObject<&Gdip::DeleteMatrix>;
using UniqueGdipPath = UniqueGdipObject<&Gdip::DeletePath>;
using UniqueGdipRegion = UniqueGdipObject<&Gdip::DeleteRegion>;
using UniqueGdipStringFormat = UniqueGdipObject<&Gdip::DeleteStringFormat>;

// The device context GDI+ lends for a graphics object, given back when this
// goes (which also flushes GDI+'s output into it).
class GdipDC {
public:
    explicit GdipDC(GpGraphics* graphics) : graphics_(graphics), hdc_(Gdip::GetDC(graphics)) {}
    ~GdipDC() { if (hdc_) Gdip::ReleaseDC(graphics_, hdc_); }
    GdipDC(const GdipDC&) = delete;
    GdipDC& operator=(const GdipDC&) = delete;
    [[nodiscard]] HDC get() const { return hdc_; }

private:
    GpGraphics* graphics_;
    HDC hdc_;
};

}  // namespace kit::internal::gdip
