// Images of one display by text key. A key holds either a descriptor, whose
// image is made on the first lookup and shared afterwards, or an image the
// caller made, which the registry then owns. Images are made and released
// through a resource manager, so equal descriptors in several registries of
// one display share one image; disposing the manager disposes the registry.
//
// Four keys are answered with the display's own message icons and never
// looked up in the table: "dialog_info_imageg" (spelled so), "dialog_question_image",
// "dialog_warning_image" and "dialog_error_image".
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kitx/ui/resource/ImageDescriptor.h"
#include "kitx/ui/resource/ResourceManager.h"

namespace kit::widgets {
class Display;
}

namespace kitx::ui::resource {

class ImageRegistry : public Object {
public:
    // The current display's registry (over its shared manager).
    static Ref<ImageRegistry> create();
    static Ref<ImageRegistry> createForDisplay(kit::widgets::Display* display);
    // "null argument:" for a null manager.
    static Ref<ImageRegistry> createWithManager(Ref<ResourceManager> manager);

    // The key's image, made on first request (the manager's default image
    // when it cannot be made, kept for the key); null for an unknown key.
    // The four icon keys may be asked from any thread.
    virtual Ref<Image> get(std::string_view key);
    virtual Ref<ImageDescriptor> getDescriptor(std::string_view key) const;
    // Registers or replaces a descriptor; IllegalArgumentException
    // "ImageRegistry key already in use: <key>" once the key's image exists.
    virtual void putDescriptor(std::string_view key, Ref<ImageDescriptor> descriptor);
    // The registry owns the image from now on. The same error for a key that
    // has an image or a descriptor; "null argument:Cannot register a null
    // image." for a null image.
    virtual void putImage(std::string_view key, Ref<Image> image);
    // Forgets the key and gives its image's reference back to the manager
    // (only when this key holds one: not when its image was never made or
    // could not be made). A key without a descriptor stays.
    virtual void remove(std::string_view key);
    // Releases every image made so far (a failing release does not skip the
    // others; the first failure is raised at the end) and empties the table.
    virtual void dispose();

    class Entry : public Object {
    public:
        Ref<Image> image;
        Ref<ImageDescriptor> descriptor;
        // Whether the image holds a reference of the manager: false while
        // the key is answered with the default image.
        bool counted = false;
    };

    // Stands for an image registered as an image: on its own device it hands
    // out that image and counts the holders, disposing it when the last goes;
    // on another device it makes a copy.
    class OriginalImageDescriptor : public ImageDescriptor {
    public:
        OriginalImageDescriptor(Ref<Image> image, Device* device) : image_(std::move(image)), ownerDevice_(device) {}
        [[nodiscard]] Ref<Object> createResource(Device* device) override;
        void destroyResource(const Ref<Object>& resource) override;
        Ref<ImageData> getImageData() override;

    private:
        Ref<Image> image_;
        int32_t useCount_ = 0;
        kit::kithelper::WeakRef<Device> ownerDevice_;
    };

    // Withdraws its dispose runnable from the manager; what the registry
    // holds stays counted until the manager is disposed.
    ~ImageRegistry() override;

protected:
    explicit ImageRegistry(Ref<ResourceManager> manager);

private:
    Entry* getEntry(std::string_view key) const;
    Entry& putEntry(std::string_view key);

    // The display whose system icons the icon keys answer: read by `get` on
    // any thread, cleared by `dispose` on the display's, under displayLock_.
    kit::kithelper::WeakRef<kit::widgets::Display> display_;
    mutable std::mutex displayLock_;
    Ref<ResourceManager> manager_;
    std::unique_ptr<std::unordered_map<std::string, Ref<Entry>>> entries_;
    Ref<Runnable> disposeRunnable_;
};

}  // namespace kitx::ui::resource
