// The application's image registry: every picture it shows, stored in the
// program and decoded by the toolkit's codecs the first time it is asked for,
// and the table that picks a tree icon by category name.
#pragma once

#include <map>
#include <string>

#include "kit/kithelper/Object.h"
#include "kitx/ui/resource/ImageRegistry.h"
#include "ql/config/StoredImages.h"

namespace kit::graphics {
class Image;
}

namespace ql::config::ImageManager {

using kit::kithelper::Object;
using kit::kithelper::Ref;

class ImageManager : public Object {
public:
    // The tree icon of a category without one of its own.
    static constexpr const char* DEFAULT_CATEGORY_ICON = "folder16.gif";

    // The one instance, made on first use on the current display.
    static ImageManager& getInstance();

    // The shared image of a registered file, made on the first request and
    // owned by the registry: callers never dispose it. Null for an unknown name.
    virtual kit::graphics::Image* getImage(const std::string& fileName);
    virtual Ref<kitx::ui::resource::ImageDescriptor> getDescriptor(const std::string& fileName);
    // The icon file of a category: exact, case-sensitive names; the folder
    // icon for every other name.
    std::string categoryIcon(const std::string& categoryName) const;

    ImageManager(const ImageManager&) = delete;
    ImageManager& operator=(const ImageManager&) = delete;

protected:
    ImageManager() = default;
    virtual void initCategoryIcons();

private:
    // The second phase of construction: the table, then one descriptor per
    // stored image (nothing is decoded yet).
    void registerImages();

    std::map<std::string, std::string> categoryIcons_;
    Ref<kitx::ui::resource::ImageRegistry> registry_;
};

}  // namespace ql::config::ImageManager
