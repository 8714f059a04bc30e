/*
 * Keeps the loader's listener list and delivers progress events to it, with a listener type that
 * forwards each event to a plain callback. Registering by callback wraps it and returns the
 * wrapper, which is the handle later used to remove it. reset() only clears the loaded images and
 * animation values; the listener list is left as it is.
 */
#include "kit/graphics/ImageLoader.h"

#include <algorithm>

#include "kit/KIT.h"

namespace kit::graphics {

namespace {
class DelegateListener : public ImageLoaderListener {
public:
    explicit DelegateListener(std::function<void(const ImageLoaderEvent&)> f) : f_(std::move(f)) {}
    void handleImageData(const ImageLoaderEvent& event) override { f_(event); }

private:
    std::function<void(const ImageLoaderEvent&)> f_;
};
}  // namespace

Ref<ImageLoaderListener> ImageLoaderListener::fromDelegate(std::function<void(const ImageLoaderEvent&)> callback) {
    // An empty callback is refused at wrap time, so handleImageData never calls an empty function.
    if (!callback) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    return make<DelegateListener>(std::move(callback));
}

std::string ImageLoaderEvent::toString() const {
    return "ImageLoaderEvent {source=" + (source ? source->toString() : std::string("null")) +
           " imageData=" + (imageData ? imageData->toString() : std::string("null")) +
           " incrementCount=" + std::to_string(incrementCount) + " endOfImage=" + (endOfImage ? "true" : "false") + "}";
}

void ImageLoader::reset() {
    data.clear();
    logicalScreenWidth = 0;
    logicalScreenHeight = 0;
    backgroundPixel = -1;
    repeatCount = 1;
}

void ImageLoader::addListener(Ref<ImageLoaderListener> listener) {
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    listeners.push_back(std::move(listener));
}

Ref<ImageLoaderListener> ImageLoader::addListener(std::function<void(const ImageLoaderEvent&)> callback) {
    Ref<ImageLoaderListener> l = ImageLoaderListener::fromDelegate(std::move(callback));
    addListener(l);
    return l;
}

void ImageLoader::removeListener(const Ref<ImageLoaderListener>& listener) {
    if (!listener) KIT::error(KIT::ERROR_ARGUMENT_NULL);
    // Entries are compared by identity, so a listener added twice leaves the list entirely.
    std::erase_if(listeners, [&](const Ref<ImageLoaderListener>& l) { return l == listener; });
}

void ImageLoader::notifyListeners(const ImageLoaderEvent& event) {
    // A copy: a listener may add or remove listeners while it is called.
    std::vector<Ref<ImageLoaderListener>> current = listeners;
    // A listener removed during delivery still receives this event; one added during delivery
    // first hears the next one.
    for (const auto& l : current) l->handleImageData(event);
}

}  // namespace kit::graphics
