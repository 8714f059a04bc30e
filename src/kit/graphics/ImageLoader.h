// The front door to the image codecs.
//
// Loading fills the loader with one ImageData per image of a file or stream
// (several for an animation) and the animation's logical screen size,
// background pixel and repeat count; saving writes the loader's images in a
// chosen format. The codecs read and write these fields directly. Listeners
// receive the codecs' progress events; they survive loads and resets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/graphics/ImageLoaderListener.h"
#include "kit/kithelper/InputStream.h"
#include "kit/kithelper/OutputStream.h"

namespace kit::graphics {

class ImageLoader : public Object {
public:
    ImageLoader() { reset(); }

    // Forgets the images and animation values; the listeners stay.
    void reset();

    // Reads every image of the stream (error 4 for null; codec errors pass
    // through, leaving the loader reset; the stream stays open).
    std::vector<Ref<ImageData>> load(Ref<kithelper::InputStream> stream);
    // Reads a file, closing it in every case; an i/o failure is error 39
    // with the failure as its cause.
    std::vector<Ref<ImageData>> load(const std::string& fileName);
    // Writes the loader's images in format `format` (a codec index); the
    // stream stays open.
    void save(Ref<kithelper::OutputStream> stream, int format);
    // Writes a file, closing it afterwards; an i/o failure opening, writing
    // or closing it is error 39 with the failure as its cause. The file is
    // opened only once the codec has made the whole of it, so a refused
    // image leaves an existing file untouched.
    void save(const std::string& fileName, int format);

    // Error 4 for null. A listener added twice is called twice.
    void addListener(Ref<ImageLoaderListener> listener);
    // Wraps `callback` in a listener, adds it and returns it (for removal).
    Ref<ImageLoaderListener> addListener(std::function<void(const ImageLoaderEvent&)> callback);
    // Removes every entry that is this very listener; error 4 for null.
    void removeListener(const Ref<ImageLoaderListener>& listener);
    bool hasListeners() const { return !listeners.empty(); }
    void notifyListeners(const ImageLoaderEvent& event);

    std::vector<Ref<ImageData>> data;  // empty: none
    int logicalScreenWidth = 0;
    int logicalScreenHeight = 0;
    int backgroundPixel = -1;
    int repeatCount = 1;
    std::vector<Ref<ImageLoaderListener>> listeners;

private:
    // Closes a stream that was read; a failure to close it is ignored.
    static void closeInput(kithelper::InputStream& stream) noexcept;
};

}  // namespace kit::graphics
