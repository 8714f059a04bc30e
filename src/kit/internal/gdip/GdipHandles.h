// Owners of GDI+ objects, like the Win32 handle owners: each object made
// through the binding is deleted on every path, including the ones an error
// leaves by.
#pragma once

#include "kit/internal/gdip/Gdip.h"
#include "kit/internal/win32/Handles.h"

namespace kit::internal::gdip {

namespace close {
template <typename T, auto Delete>
struct GdipObject {
    static T* invalid() { return nullptr; }
    void operator()(T* object) const noexcept { Delete(object); }
};
// Named in Gdip.h, whose font helpers return its owner.
struct GdipFont : GdipObject<GpFont, &Gdip::DeleteFont> {};
}  // namespace close

template <typename T, auto Delete>
using UniqueGdipObject = win32::UniqueHandle<T*, close::GdipObject<T, Delete>>;
using UniqueGdipImage = UniqueGdipObject<GpImage, &Gdip::DisposeImage>;
using UniqueGdipBitmap = UniqueGdipObject<GpBitmap, &Gdip::DisposeImage>;
using UniqueGdipGraphics = UniqueGdipObject<GpGraphics, &Gdip::DeleteGraphics>;
using UniqueGdipBrush = UniqueGdipObject<GpBrush, &Gdip::DeleteBrush>;
using UniqueGdipPen = UniqueGdipObject<GpPen, &Gdip::DeletePen>;
using UniqueGdipFont = win32::UniqueHandle<GpFont*, close::GdipFont>;  // as Gdip.h declares it
using UniqueGdipMatrix = UniqueGdipObject<GpMatrix, &Gdip::DeleteMatrix>;
using UniqueGdipPath = UniqueGdipObject<GpPath, &Gdip::DeletePath>;
using UniqueGdipRegion = UniqueGdipObject<GpRegion, &Gdip::DeleteRegion>;
using UniqueGdipStringFormat = UniqueGdipObject<GpStringFormat, &Gdip::DeleteStringFormat>;
using UniqueGdipImageAttributes = UniqueGdipObject<GpImageAttributes, &Gdip::DisposeImageAttributes>;
using UniqueGdipFontFamily = UniqueGdipObject<GpFontFamily, &Gdip::DeleteFontFamily>;

// Deletes a brush of one of the five kinds GDI+ makes and lets callers
// delete; a brush whose kind cannot be read is left alone.
inline void deleteBrushOfKnownKind(GpBrush* brush) noexcept {
    switch (Gdip::GetBrushType(brush)) {
    case Gdip::BrushTypeSolidColor:
    case Gdip::BrushTypeHatchFill:
    case Gdip::BrushTypeTextureFill:
    case Gdip::BrushTypeLinearGradient:
    case Gdip::BrushTypePathGradient:  // released like the others, not leaked
        Gdip::DeleteBrush(brush);
        break;
    default: break;
    }
}
// A brush made for the caller (a solid fill, a pattern's mirrored copy),
// deleted by deleteBrushOfKnownKind when this goes.
using UniqueGdipKnownBrush = UniqueGdipObject<GpBrush, &deleteBrushOfKnownKind>;

// The device context GDI+ lends for a graphics object, given back when this
// goes (which also flushes GDI+'s output into it).
class GdipDC {
public:
    explicit GdipDC(GpGraphics* graphics) : graphics_(graphics), hdc_(Gdip::GetDC(graphics)) {}
    ~GdipDC() {
        if (hdc_) Gdip::ReleaseDC(graphics_, hdc_);
    }
    GdipDC(const GdipDC&) = delete;
    GdipDC& operator=(const GdipDC&) = delete;
    [[nodiscard]] HDC get() const { return hdc_; }

private:
    GpGraphics* graphics_;
    HDC hdc_;
};

}  // namespace kit::internal::gdip
