// Colours by symbolic name: each name has an RGB value, and its colour is
// made on the first request on the registry's display. A replaced value's
// colour stays usable (other code may hold it) until the caches are cleared,
// which happens when the display is disposed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kit/kithelper/Runnable.h"
#include "kitx/ui/resource/ColorDescriptor.h"
#include "kitx/ui/resource/ResourceRegistry.h"

namespace kit::widgets {
class Display;
}

namespace kitx::ui::resource {

// Whether a registry clears its caches when its display is disposed.
enum class OnDisplayDispose { Keep, Clear };

class ColorRegistry : public ResourceRegistry {
public:
    // On the current display, cleared when it is disposed.
    static Ref<ColorRegistry> create();
    // "null argument:" for a null display.
    static Ref<ColorRegistry> createWithDisplay(kit::widgets::Display* display, OnDisplayDispose onDispose);

    // The name's colour, made on first request; null for a name without a
    // value. IllegalStateException when there is no display to make it on.
    virtual Ref<Color> get(const std::string& name);
    virtual std::optional<RGB> getRGB(const std::string& name) const;
    // A descriptor of the name's value; the default (cyan) one without.
    virtual Ref<ColorDescriptor> getColorDescriptor(const std::string& name) const;
    virtual Ref<ColorDescriptor> getColorDescriptor(const std::string& name, Ref<ColorDescriptor> fallback) const;
    // Stores the value and tells the listeners (old RGB or null, new RGB);
    // nothing happens when the value is the same.
    virtual void put(const std::string& name, const RGB& rgb);

    // Disposes every colour made, the replaced ones too (a failing dispose
    // does not skip the others), and forgets the display.
    void clearCaches() override;
    std::set<std::string> getKeySet() const override;
    bool hasValueFor(const std::string& name) const override;

    // The descriptor of RGB (0, 255, 255) answered for names without a value.
    static Ref<ColorDescriptor> defaultColor();

protected:
    ColorRegistry(kit::widgets::Display* display, OnDisplayDispose onDispose);

private:
    void watchDisplay(kit::widgets::Display* display);

    kit::kithelper::WeakRef<kit::widgets::Display> display_;
    std::vector<Ref<Color>> staleColors_;
    std::map<std::string, Ref<Color>> stringToColor_;
    std::map<std::string, RGB> stringToRGB_;
    OnDisplayDispose onDisplayDispose_;
};

}  // namespace kitx::ui::resource
