// Before any Windows header: <wingdi.h> defines ERROR, a status severity name.
#include "kitx/core/runtime/Status.h"
#include "kitx/ui/util/Policy.h"

#include "kitx/ui/resource/ResourceManager.h"

#include <algorithm>
#include <exception>

#include "kit/KITException.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/DeviceResourceException.h"
#include "kitx/ui/resource/ImageDescriptor.h"

namespace kitx::ui::resource {

using kitx::core::runtime::Assert;
using kitx::core::runtime::IStatus;
using kitx::core::runtime::Status;

void ResourceManager::dispose() {
    if (disposeExecs_.empty()) return;
    // A copy: runnables may withdraw themselves while they run.
    std::vector<Ref<Runnable>> runnables = disposeExecs_;
    // Every runnable runs; the last failure is the one raised.
    std::exception_ptr last;
    for (const Ref<Runnable>& r : runnables) {
        try {
            r->run();
        } catch (...) {
            // Each catch overwrites the one before, so when two runnables fail, only the second
            // one's exception reaches the caller.
            last = std::current_exception();
        }
    }
    if (last) std::rethrow_exception(last);
}

void ResourceManager::disposeExec(const Ref<Runnable>& runnable) {
    // Refused before storing, so dispose never calls through a null runnable.
    Assert::isNotNull(runnable.get());
    disposeExecs_.push_back(runnable);
}

void ResourceManager::cancelDisposeExec(const Ref<Runnable>& runnable) {
    Assert::isNotNull(runnable.get());
    // A runnable that was never added leaves the list unchanged.
    std::erase(disposeExecs_, runnable);
}

Ref<Image> ResourceManager::createImage(const Ref<ImageDescriptor>& descriptor) {
    Assert::isNotNull(descriptor.get());
    // The holder count goes through create, so each createImage must be balanced by destroyImage
    // or destroy with an equal descriptor.
    return kit::kithelper::cast<Image>(create(descriptor));
}

Ref<Image> ResourceManager::createImageWithDefault(const Ref<ImageDescriptor>& descriptor) {
    // A null descriptor skips both the attempt and the logging.
    if (!descriptor) return getDefaultImage();
    Ref<kit::kithelper::Exception> failure;
    try {
        return kit::kithelper::cast<Image>(create(descriptor));
    } catch (const DeviceResourceException& e) {
        // The exception is cloned because the caught object ends with its catch block, while the
        // log call below still needs it. Exceptions of other types are not caught and leave this
        // call.
        failure = e.clone();
    } catch (const kit::KITException& e) {
        failure = e.clone();
    }
    kitx::ui::util::Policy::getLog()->log(*kit::make<Status>(IStatus::WARNING, std::string("kitx.ui"), 0,
                                                             "The image could not be loaded: " + descriptor->toString(),
                                                             failure));
    return getDefaultImage();
}

// Goes straight to destroy; the ImageDescriptor type only narrows what callers may pass.
void ResourceManager::destroyImage(const Ref<ImageDescriptor>& descriptor) { destroy(descriptor); }

}  // namespace kitx::ui::resource
