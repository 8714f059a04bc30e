/*
 * Keeps the framework's shared resources: one resource manager per display, held in a locked map
 * and dropped when that display is disposed, and lazily made font, colour and image registries.
 * The image registry is built over the current display's manager and gets the default images
 * registered as descriptors. It is forgotten when that manager is disposed, so the next request
 * rebuilds it. The font helpers look names up in the registry read from the FONTS_TEXT location.
 */
#include "kitx/ui/resource/UIResources.h"

#include <map>
#include <mutex>

#include "kit/kithelper/Runnable.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/ColorRegistry.h"
#include "kitx/ui/resource/DefaultImages.h"
#include "kitx/ui/resource/DeviceResourceManager.h"
#include "kitx/ui/resource/FontRegistry.h"
#include "kitx/ui/resource/ImageRegistry.h"

namespace kitx::ui::resource {

using kit::graphics::Font;
using kit::kithelper::Runnable;
using kit::widgets::Display;

namespace {

// Guards the managers map; the disposal callback takes it again to erase its own entry.
std::mutex managersLock;
// Entries leave when their display is disposed.
std::map<Display*, Ref<ResourceManager>> managers;

Ref<FontRegistry> fontRegistry;
Ref<ColorRegistry> colorRegistry;
Ref<ImageRegistry> imageRegistry;

}  // namespace

Ref<ResourceManager> UIResources::getManager(Display* display) {
    kitx::core::runtime::Assert::isNotNull(display);
    std::lock_guard<std::mutex> g(managersLock);
    // A display seen before gets the same manager, so all callers share its resources.
    if (auto it = managers.find(display); it != managers.end()) return it->second;
    Ref<ResourceManager> manager = kit::make<DeviceResourceManager>(display);
    // Hooked first: a display that refuses the hook (disposed, another
    // thread's) gets no entry that nothing would ever remove.
    display->disposeExec(Runnable::fromDelegate([display, manager] {
        {
            std::lock_guard<std::mutex> g2(managersLock);
            managers.erase(display);
        }
        // Runs outside the lock. The captured reference keeps the manager alive until here, even
        // after its map entry is gone.
        manager->dispose();
    }));
    managers[display] = manager;
    return manager;
}

// A null current display fails the not-null check in getManager.
Ref<ResourceManager> UIResources::getManager() { return getManager(Display::getCurrent().get()); }
Ref<ResourceManager> UIResources::getResources() { return getManager(); }

Ref<FontRegistry> UIResources::getFontRegistry() {
    if (!fontRegistry) fontRegistry = FontRegistry::createFromLocation(FONTS_TEXT);
    return fontRegistry;
}

Ref<Font> UIResources::getFont(const std::string& symbolicName) { return getFontRegistry()->get(symbolicName); }
Ref<Font> UIResources::getBannerFont() { return getFont(std::string(BANNER_FONT)); }
Ref<Font> UIResources::getDialogFont() { return getFont(std::string(DIALOG_FONT)); }

Ref<ColorRegistry> UIResources::getColorRegistry() {
    if (!colorRegistry) colorRegistry = ColorRegistry::create();
    return colorRegistry;
}

Ref<ImageRegistry> UIResources::getImageRegistry() {
    if (imageRegistry) return imageRegistry;
    Ref<ResourceManager> manager = getManager();
    imageRegistry = ImageRegistry::createWithManager(manager);
    // The shared registry goes with its display's manager; the next request
    // makes one for the display current then.
    manager->disposeExec(Runnable::fromDelegate([] { imageRegistry = nullptr; }));
    const std::pair<const char*, EmbeddedFile> images[] = {
        {"kitx.ui.wizard.Wizard.pageImage", DefaultImages::pageGif()},
        {"dialog_messasge_info_image", DefaultImages::messageInfoGif()},
        {"dialog_messasge_warning_image", DefaultImages::messageWarningGif()},
        {"dialog_message_error_image", DefaultImages::messageErrorGif()},
        {"dialog_help_image", DefaultImages::helpGif()},
        {"dialog_title_banner_image", DefaultImages::titleBannerGif()},
        {"preference_dialog_title_image", DefaultImages::prefDialogTitleGif()},
        {"popup_menu_image", DefaultImages::popupMenuGif()},
        {"popup_menu_image_diabled", DefaultImages::popupMenuDisabledGif()},
    };
    // Only descriptors are put here, each built from embedded file data.
    for (const auto& [key, file] : images) imageRegistry->putDescriptor(key, ImageDescriptor::createFromFileData(file));
    return imageRegistry;
}

Ref<kit::graphics::Image> UIResources::getImage(const std::string& key) { return getImageRegistry()->get(key); }

}  // namespace kitx::ui::resource
