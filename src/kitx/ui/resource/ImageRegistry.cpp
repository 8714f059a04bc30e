/*
 * Implements the image registry, a key-to-image map backed by a ResourceManager. Each entry holds
 * a descriptor and, once made, its image. counted records whether the manager holds a reference
 * taken for that key, and remove and dispose give back only those references. The manager runs
 * dispose when it is itself disposed. A few dialog keys are answered with the display's system
 * icons instead of entries.
 */
#include "kitx/ui/resource/ImageRegistry.h"

#include "kit/KIT.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/DeviceResourceException.h"
#include "kitx/ui/resource/FirstFailure.h"
#include "kitx/ui/resource/UIResources.h"

namespace kitx::ui::resource {

using kit::KIT;
using kit::widgets::Display;
using kitx::core::runtime::Assert;

namespace {

// The keys answered by the display's message icons; 0 for any other key.
int systemIconOf(std::string_view key) {
    // Each recognised key maps to a display icon constant, and any other key falls through to the
    // registry's own entries.
    if (key == "dialog_info_imageg") return KIT::ICON_INFORMATION;
    if (key == "dialog_question_image") return KIT::ICON_QUESTION;
    if (key == "dialog_warning_image") return KIT::ICON_WARNING;
    if (key == "dialog_error_image") return KIT::ICON_ERROR;
    return 0;
}

[[noreturn]] void keyInUse(std::string_view key) {
    throw kit::kithelper::IllegalArgumentException("ImageRegistry key already in use: " + std::string(key));
}

}  // namespace

Ref<ImageRegistry> ImageRegistry::create() { return createForDisplay(Display::getCurrent().get()); }

Ref<ImageRegistry> ImageRegistry::createForDisplay(Display* display) {
    return createWithManager(UIResources::getManager(display));
}

Ref<ImageRegistry> ImageRegistry::createWithManager(Ref<ResourceManager> manager) {
    Ref<ImageRegistry> registry(new ImageRegistry(std::move(manager)));
    // Weak: a registry its owner dropped is not kept alive by the manager
    // (whose disposal releases its images anyway).
    kit::kithelper::WeakRef<ImageRegistry> weak(registry);
    // The runnable holds the registry only weakly and does nothing once the registry is gone.
    registry->disposeRunnable_ = Runnable::fromDelegate([weak] {
        if (Ref<ImageRegistry> r = weak.lock()) r->dispose();
    });
    registry->manager_->disposeExec(registry->disposeRunnable_);
    return registry;
}

ImageRegistry::ImageRegistry(Ref<ResourceManager> manager) : manager_(std::move(manager)) {
    Assert::isNotNull(manager_.get());
    // display_ is set only when the manager's device is a Display. For any other device, system
    // icons are never answered.
    display_ = dynamic_cast<Display*>(manager_->getDevice().get());
}

ImageRegistry::~ImageRegistry() {
    // Without this cancel, the manager would keep a runnable for a registry that no longer exists.
    if (disposeRunnable_) manager_->cancelDisposeExec(disposeRunnable_);
}

Ref<Image> ImageRegistry::get(std::string_view key) {
    Ref<Display> display;
    {
        std::lock_guard<std::mutex> g(displayLock_);
        // The display is read under the lock because dispose clears it.
        display = display_.lock();
    }
    if (display) {
        if (int icon = systemIconOf(key)) {
            Ref<Image> image;
            // The system image is fetched through the display's syncExec, and the result is passed
            // out by reference.
            display->syncExec(
                Runnable::fromDelegate([&image, &display, icon] { image = display->getSystemImage(icon); }));
            return image;
        }
    }
    Entry* entry = getEntry(key);
    if (!entry) return nullptr;
    if (!entry->image) {
        entry->image = manager_->createImageWithDefault(entry->descriptor);
        // The default image stands in for one that could not be made: the
        // manager holds nothing of this key's, so it has nothing to give back.
        entry->counted = entry->descriptor && manager_->find(entry->descriptor) == entry->image;
    }
    return entry->image;
}

Ref<ImageDescriptor> ImageRegistry::getDescriptor(std::string_view key) const {
    Entry* entry = getEntry(key);
    return entry ? entry->descriptor : nullptr;
}

void ImageRegistry::putDescriptor(std::string_view key, Ref<ImageDescriptor> descriptor) {
    Entry& entry = putEntry(key);
    // A descriptor can be replaced until its image has been made. After that, the key is refused.
    if (entry.image) keyInUse(key);
    entry.descriptor = std::move(descriptor);
}

void ImageRegistry::putImage(std::string_view key, Ref<Image> image) {
    Entry& entry = putEntry(key);
    if (entry.image || entry.descriptor) keyInUse(key);
    Assert::isNotNullWithMessage(image.get(), "Cannot register a null image.");
    entry.image = image;
    // The image is wrapped so that the manager shares this exact image instead of decoding a copy.
    // The manager's create is then the image's first use: useCount_ becomes 1.
    entry.descriptor = kit::make<OriginalImageDescriptor>(image, manager_->getDevice().get());
    try {
        (void)manager_->create(entry.descriptor);
        entry.counted = true;
    } catch (const DeviceResourceException&) {
        // The registry still holds the image; it is only not counted.
    }
}

void ImageRegistry::remove(std::string_view key) {
    Entry* entry = getEntry(key);
    if (!entry || !entry->descriptor) return;
    // Only a reference this key took is given back: an equal descriptor under
    // another key (or in another registry) may hold the same image.
    Ref<Entry> held(entry);
    entries_->erase(std::string(key));
    if (held->counted) manager_->destroy(held->descriptor);
}

void ImageRegistry::dispose() {
    manager_->cancelDisposeExec(disposeRunnable_);
    // Taking entries_ out makes every later lookup answer null, and a second dispose finds nothing
    // left to release.
    std::unique_ptr<std::unordered_map<std::string, Ref<Entry>>> entries = std::move(entries_);
    {
        std::lock_guard<std::mutex> g(displayLock_);
        display_ = nullptr;
    }
    if (!entries) return;
    FirstFailure failure;
    for (const auto& [key, entry] : *entries) {
        // Every counted release is attempted, and the first failure is raised after all of them.
        if (entry->counted) failure.run([&] { manager_->destroy(entry->descriptor); });
    }
    failure.rethrow();
}

ImageRegistry::Entry* ImageRegistry::getEntry(std::string_view key) const {
    if (!entries_) return nullptr;
    auto it = entries_->find(std::string(key));
    return it == entries_->end() ? nullptr : it->second.get();
}

ImageRegistry::Entry& ImageRegistry::putEntry(std::string_view key) {
    // The map is made on the first put, so a registry that is never filled allocates nothing.
    if (!entries_) {
        entries_ = std::make_unique<std::unordered_map<std::string, Ref<Entry>>>();
        entries_->reserve(10);
    }
    Ref<Entry>& slot = (*entries_)[std::string(key)];
    if (!slot) slot = kit::make<Entry>();
    return *slot;
}

// ---- OriginalImageDescriptor ---------------------------------------------------------------

Ref<Object> ImageRegistry::OriginalImageDescriptor::createResource(Device* device) {
    // The held image is shared only on its owner device. Each share is counted in useCount_, which
    // destroyResource counts down.
    if (image_ && device == ownerDevice_.lock().get()) {
        useCount_++;
        return image_;
    }
    return ImageDescriptor::createResource(device);
}

void ImageRegistry::OriginalImageDescriptor::destroyResource(const Ref<Object>& resource) {
    if (image_ && resource.get() == image_.get()) {
        // When the last share is released, the image is disposed and dropped. Later requests then
        // decode from getImageData, which answers null from that point on.
        if (--useCount_ == 0) {
            Ref<Image> image = std::move(image_);
            image->dispose();
        }
        return;
    }
    ImageDescriptor::destroyResource(resource);
}

Ref<ImageData> ImageRegistry::OriginalImageDescriptor::getImageData() {
    return image_ ? image_->getImageData() : nullptr;
}

}  // namespace kitx::ui::resource
