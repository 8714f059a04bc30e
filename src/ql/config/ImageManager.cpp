/*
 * The image manager is built once, on first use, and then fills its category table and registers
 * one descriptor per listed file name. Images are made by the registry when they are asked for,
 * and are looked up by file name. Every icon named in the category table is also in the registered
 * list, and so is the default folder icon.
 */
#include "ql/config/ImageManager.h"

#include <array>

#include "kit/graphics/Image.h"

namespace ql::config::ImageManager {

using kitx::ui::resource::ImageDescriptor;
using kitx::ui::resource::ImageRegistry;

namespace {

// The registered images, in registration order.
constexpr std::array<const char*, 23> kRegisteredImages = {
    "soft32.ico",
    "soft16.png",
    "soft32.png",
    "download13.gif",
    "buy13.gif",
    "home13.png",
    "folder16.gif",
    "download150.gif",
    "video-x-generic.png",
    "audio-x-generic.png",
    "applications-graphics.png",
    "application-certificate.png",
    "screensaver16.png",
    "document-save.png",
    "internet-web-browser.png",
    "applications-system.png",
    "applications-games.png",
    "network-workgroup.png",
    "applications-office.png",
    "media-flash.png",
    "face-glasses.png",
    "start-here.png",
    "application-x-executable.png",
};

}  // namespace

ImageManager& ImageManager::getInstance() {
    // A function-local static runs this lambda only once, even when threads race. Registration
    // happens after the constructor has finished, so it works on a fully built object.
    static const Ref<ImageManager> instance = [] {
        Ref<ImageManager> manager(new ImageManager());
        manager->registerImages();
        return manager;
    }();
    return *instance;
}

void ImageManager::registerImages() {
    registry_ = ImageRegistry::create();
    initCategoryIcons();
    for (const char* name : kRegisteredImages) {
        // Names are registered in list order. A name with no stored file still gets a descriptor,
        // made from the empty result of storedFile.
        const auto file = storedFile(name);
        registry_->putDescriptor(name, ImageDescriptor::createFromFileData(file));
    }
}

void ImageManager::initCategoryIcons() {
    categoryIcons_ = {
        {"video software", "video-x-generic.png"},
        {"audio software", "audio-x-generic.png"},
        {"graphics software", "applications-graphics.png"},
        {"antivirus software", "application-certificate.png"},
        {"screensaver software", "screensaver16.png"},
        {"backup software", "document-save.png"},
        {"internet tools", "internet-web-browser.png"},
        {"system management", "applications-system.png"},
        {"pc games", "applications-games.png"},
        {"computer software", "network-workgroup.png"},
        {"mobile software", "applications-office.png"},
        {"macintosh software", "media-flash.png"},
        {"educational software", "face-glasses.png"},
        {"website software", "start-here.png"},
    };
}

kit::graphics::Image* ImageManager::getImage(const std::string& fileName) { return registry_->get(fileName).get(); }

Ref<ImageDescriptor> ImageManager::getDescriptor(const std::string& fileName) {
    return registry_->getDescriptor(fileName);
}

std::string ImageManager::categoryIcon(const std::string& categoryName) const {
    const auto it = categoryIcons_.find(categoryName);
    // Names must match exactly: "pc games" gives "applications-games.png", while "PC Games" or an
    // empty name gets the folder icon.
    return it == categoryIcons_.end() ? DEFAULT_CATEGORY_ICON : it->second;
}

}  // namespace ql::config::ImageManager
