/*
 * Describes an image by its embedded bytes: images are decoded from them, and equality and hashing
 * look only at the bytes, so two descriptors with the same bytes but names "a" and "b" are equal
 * while toString still tells them apart.
 */
#include "kitx/ui/resource/FileImageDescriptor.h"

#include <algorithm>
#include <cstdio>

#include "kit/kithelper/Scopes.h"
#include "kit/KIT.h"
#include "kit/KITException.h"
#include "kit/kithelper/BufferedInputStream.h"
#include "kit/kithelper/ByteArrayInputStream.h"
#include "kit/kithelper/strings.h"

namespace kitx::ui::resource {

using kit::kithelper::BufferedInputStream;
using kit::kithelper::ByteArrayInputStream;

Ref<Image> FileImageDescriptor::createImage(IfMissing ifMissing, Device* device) {
    if (!data_.empty()) return ImageDescriptor::createImage(ifMissing, device);
    // Stored descriptors never refer to loose files: nothing to read.
    return ifMissing == IfMissing::ReturnDefault ? createDefaultImage(device) : nullptr;
}

Ref<ImageData> FileImageDescriptor::getImageData() {
    // The bytes are copied into the memory stream, which is read through an 8192-byte buffer.
    auto stream = kit::make<BufferedInputStream>(
        kit::make<ByteArrayInputStream>(std::vector<uint8_t>(data_.begin(), data_.end())), 8192);
    kit::kithelper::OnExit closer([stream = stream.get()] {
        try {
            stream->close();
        } catch (...) {
            // Closing a memory stream cannot lose anything.
        }
    });
    try {
        return ImageData::fromStream(stream);
    } catch (const kit::KITException& e) {
        // Bytes that are not a readable image give null; any other toolkit failure is reported on
        // standard output with the name and rethrown unchanged.
        if (e.code == kit::KIT::ERROR_INVALID_IMAGE) return nullptr;
        std::string line = "FileImageDescriptor getImageData KITException for name=" + name_ + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        throw;
    }
}

std::string FileImageDescriptor::toString() const { return "FileImageDescriptor(name=" + name_ + ")"; }

uint32_t FileImageDescriptor::toHash() const {
    // Hashes the raw bytes as characters, matching the byte comparison of opEquals.
    return kit::kithelper::utils::getHashCode(
        std::string_view(reinterpret_cast<const char*>(data_.data()), data_.size()));
}

bool FileImageDescriptor::opEquals(const Object* other) const {
    auto* f = dynamic_cast<const FileImageDescriptor*>(other);
    return f && std::ranges::equal(f->data_, data_);
}

}  // namespace kitx::ui::resource
