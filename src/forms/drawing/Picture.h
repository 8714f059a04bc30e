// A picture that the system's picture loader read from a stream (any format
// it knows), drawn through its IPicture. Its size is kept in HIMETRIC
// (0.01 mm) and measured in pixels against a context's resolution.
#pragma once

#include <ocidl.h>
#include <olectl.h>

#include "forms/drawing/Image.h"
#include "vexa/io/Stream.h"
#include "kit/internal/win32/Com.h"

namespace forms::drawing {

class Picture : public Image {
public:
    using PictureRef = kit::internal::win32::ComRef<IPicture>;

    explicit Picture(PictureRef picture) : picture_(std::move(picture)) {}
    ~Picture() override { Picture::dispose(); }

    // None when the stream holds no picture the system can read.
    [[nodiscard]] static PictureRef loadPicture(IStream* stream);
    [[nodiscard]] static PictureRef loadPicture(kit::Ref<vexa::io::Stream> stream);

    void draw(Graphics& g, Point p) override;
    void drawStretched(Graphics& g, Rect r) override;
    [[nodiscard]] Size size() override;
    // The picture as a bitmap, which is kept and handed out again.
    [[nodiscard]] ImageKind handleAndKind(HANDLE* handle) override;

    // A new bitmap compatible with dc holding the picture; the caller owns it.
    [[nodiscard]] kit::internal::win32::UniqueBitmap toHBitmap(HDC dc);
    [[nodiscard]] kit::Ref<Bitmap> toBitmap(HDC dc);
    [[nodiscard]] kit::Ref<Bitmap> toBitmap();

    virtual void dispose();

private:
    [[nodiscard]] Size himetric() const;
    void render(HDC dc, Point p);

    kit::internal::win32::UniqueBitmap cached_;
    PictureRef picture_;
};

}  // namespace forms::drawing
