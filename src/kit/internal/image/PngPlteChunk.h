#pragma once

#include "kit/graphics/PaletteData.h"
#include "kit/internal/image/PngChunk.h"

namespace kit::internal::image {

class PngPlteChunk : public PngChunk {
public:
    explicit PngPlteChunk(std::vector<uint8_t> reference);
    int getKind() const override { return PLTE; }
    void validate(PngFileReadState& state, const PngIhdrChunk* header) override;
    std::string describeContents() const override;

    int getEntryCount() const { return entryCount; }
    Ref<graphics::PaletteData> paletteData() const;
    // The colours, then black up to `count` entries when there are fewer.
    std::vector<graphics::RGB> colors(size_t count) const;
    void storePaletteData(const graphics::PaletteData& palette);

    int entryCount = 0;
};

}  // namespace kit::internal::image
