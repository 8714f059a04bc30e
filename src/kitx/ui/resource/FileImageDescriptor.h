#pragma once

#include "kitx/ui/resource/ImageDescriptor.h"

namespace kitx::ui::resource {

// The descriptor of an image file stored in the program; the bytes are
// decoded on each request. Two are equal when their bytes are (the names are
// only for the text form and the trace line).
class FileImageDescriptor : public ImageDescriptor {
public:
    explicit FileImageDescriptor(const EmbeddedFile& file) : name_(file.name), data_(file.data) {}

    using ImageDescriptor::createImage;  // the shorter forms stay callable here
    // Empty bytes: the default image or null, without decoding.
    [[nodiscard]] Ref<Image> createImage(IfMissing ifMissing, Device* device) override;
    // Null for bytes the codecs reject as invalid (error 40); any other
    // toolkit error is traced on the console and raised again.
    Ref<ImageData> getImageData() override;

    // "FileImageDescriptor(name=...)".
    std::string toString() const override;
    uint32_t toHash() const override;
    bool opEquals(const Object* other) const override;

private:
    std::string name_;
    std::span<const uint8_t> data_;
};

}  // namespace kitx::ui::resource
