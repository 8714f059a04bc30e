// Stand-in until the imagedata branch lands: the loader fields and the
// progress notification the codecs use.
#pragma once

#include <functional>
#include <vector>

#include "kit/graphics/ImageLoaderEvent.h"

namespace kit::graphics {

class ImageLoader : public Object {
public:
    std::vector<Ref<ImageData>> data;
    int logicalScreenWidth = 0, logicalScreenHeight = 0;
    int backgroundPixel = -1;
    int repeatCount = 1;

    using Listener = std::function<void(const ImageLoaderEvent&)>;
    void addListener(Listener l) { listeners_.push_back(std::move(l)); }
    bool hasListeners() const { return !listeners_.empty(); }
    void notifyListeners(const ImageLoaderEvent& e) {
        for (auto& l : listeners_) l(e);
    }

private:
    std::vector<Listener> listeners_;
};

}  // namespace kit::graphics
