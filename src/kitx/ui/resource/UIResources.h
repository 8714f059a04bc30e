// The framework's shared resources: its message texts, the resource manager
// of each display, the font, colour and image registries, and the default
// images that dialogs and wizards show. Static members only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/kithelper/Object.h"

namespace kit::widgets {
class Display;
}
namespace kit::graphics {
class Font;
class Image;
}  // namespace kit::graphics

namespace kitx::ui::resource {

using kit::kithelper::Ref;

class ResourceManager;
class FontRegistry;
class ColorRegistry;
class ImageRegistry;

class UIResources {
public:
    UIResources() = delete;

    static constexpr std::string_view BANNER_FONT = "kitx.ui.bannerfont";
    static constexpr std::string_view DIALOG_FONT = "kitx.ui.dialogfont";
    static constexpr std::string_view HEADER_FONT = "kitx.ui.headerfont";
    static constexpr std::string_view TEXT_FONT = "kitx.ui.textfont";
    static constexpr std::string_view FONTS_TEXT = "kitx.ui.resource.uifonts";
    static constexpr std::string_view ERROR_COLOR = "ERROR_COLOR";

    // The message text of `key`; a key the table lacks comes back unchanged.
    // Safe on any thread.
    static std::string getString(std::string_view key);
    // getString(key) with "{0}", "{1}" ... replaced by the arguments (a
    // placeholder without an argument stays as it is).
    static std::string format(std::string_view key, const std::vector<std::string>& arguments);
    // The same placeholders filled in a pattern of another bundle.
    static std::string formatText(std::string_view pattern, const std::vector<std::string>& arguments);

    // The display's shared manager, made on first request and disposed with
    // the display. Without an argument: the current display's.
    static Ref<ResourceManager> getManager(kit::widgets::Display* display);
    static Ref<ResourceManager> getManager();
    static Ref<ResourceManager> getResources();

    static Ref<FontRegistry> getFontRegistry();
    static Ref<kit::graphics::Font> getFont(const std::string& symbolicName);
    static Ref<kit::graphics::Font> getBannerFont();
    static Ref<kit::graphics::Font> getDialogFont();
    static Ref<ColorRegistry> getColorRegistry();
    // Made over the current display's manager on first request, with the
    // default images declared.
    static Ref<ImageRegistry> getImageRegistry();
    static Ref<kit::graphics::Image> getImage(const std::string& key);
};

}  // namespace kitx::ui::resource
