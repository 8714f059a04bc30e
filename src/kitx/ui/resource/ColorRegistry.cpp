/*
 * Keeps a name-to-RGB table and a cache of colours made from it on one weakly held display. get
 * fills the cache lazily, put swaps a value, moves the cached colour to a stale list and fires a
 * mapping event, and clearCaches disposes cached and stale colours and forgets the display so the
 * next get adopts the current one.
 */
#include "kitx/ui/resource/ColorRegistry.h"

#include "kit/kithelper/exceptions.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/FirstFailure.h"

namespace kitx::ui::resource {

using kit::widgets::Display;
using kitx::core::runtime::Assert;

Ref<ColorDescriptor> ColorRegistry::defaultColor() {
    // A function-local static: made once and shared by every registry and every call.
    static const Ref<ColorDescriptor> color = ColorDescriptor::fromRGB(RGB(0, 255, 255));
    return color;
}

Ref<ColorRegistry> ColorRegistry::create() {
    return createWithDisplay(Display::getCurrent().get(), OnDisplayDispose::Clear);
}

Ref<ColorRegistry> ColorRegistry::createWithDisplay(Display* display, OnDisplayDispose onDispose) {
    Ref<ColorRegistry> registry(new ColorRegistry(display, onDispose));
    if (onDispose == OnDisplayDispose::Clear) registry->watchDisplay(display);
    return registry;
}

void ColorRegistry::watchDisplay(Display* display) { clearWithDisplay(display); }

ColorRegistry::ColorRegistry(Display* display, OnDisplayDispose onDispose)
    : display_(display), onDisplayDispose_(onDispose) {
    Assert::isNotNull(display);
    (void)defaultColor();
}

Ref<Color> ColorRegistry::get(const std::string& name) {
    auto made = stringToColor_.find(name);
    if (made != stringToColor_.end()) return made->second;
    auto value = stringToRGB_.find(name);
    if (value == stringToRGB_.end()) return nullptr;
    Ref<Display> display = display_.lock();
    // The held display has gone or was cleared: the current display is adopted, and watched again
    // under Clear, so colours are made on a live display.
    if (!display) {
        display = Display::getCurrent();
        if (!display) throw kit::kithelper::IllegalStateException();
        display_ = display.get();
        if (onDisplayDispose_ == OnDisplayDispose::Clear) watchDisplay(display.get());
    }
    // Cached under the name, so a second get of "x" returns the very same colour until put changes
    // "x" or the caches are cleared.
    Ref<Color> color = Color::create(display.get(), value->second);
    stringToColor_[name] = color;
    return color;
}

std::optional<RGB> ColorRegistry::getRGB(const std::string& name) const {
    auto it = stringToRGB_.find(name);
    if (it == stringToRGB_.end()) return std::nullopt;
    return it->second;
}

Ref<ColorDescriptor> ColorRegistry::getColorDescriptor(const std::string& name) const {
    return getColorDescriptor(name, defaultColor());
}

Ref<ColorDescriptor> ColorRegistry::getColorDescriptor(const std::string& name, Ref<ColorDescriptor> fallback) const {
    std::optional<RGB> rgb = getRGB(name);
    // A new descriptor each call; equal RGB values give equal descriptors.
    return rgb ? ColorDescriptor::fromRGB(*rgb) : fallback;
}

void ColorRegistry::put(const std::string& name, const RGB& rgb) {
    std::optional<RGB> old = getRGB(name);
    // Same value: no event, and the cached colour stays.
    if (old && *old == rgb) return;
    Ref<Color> replaced;
    if (auto it = stringToColor_.find(name); it != stringToColor_.end()) {
        replaced = it->second;
        stringToColor_.erase(it);
    }
    stringToRGB_[name] = rgb;
    const auto alive = keepAlive(this);  // a listener may drop the last reference
    fireMappingChanged(name, old ? kit::make<RGB>(*old) : nullptr, kit::make<RGB>(rgb));
    // The old colour is kept, not disposed, because holders may still use it; clearCaches disposes
    // it later.
    if (replaced) staleColors_.push_back(replaced);
}

void ColorRegistry::clearCaches() {
    // The tables are emptied before any dispose runs, so a failing dispose still leaves the
    // registry with no cached colours.
    std::map<std::string, Ref<Color>> made = std::move(stringToColor_);
    std::vector<Ref<Color>> stale = std::move(staleColors_);
    stringToColor_.clear();
    staleColors_.clear();
    display_ = nullptr;
    FirstFailure failure;
    for (const auto& [name, color] : made) failure.run([&] { color->dispose(); });
    for (const Ref<Color>& color : stale) failure.run([&] { color->dispose(); });
    failure.rethrow();
}

std::set<std::string> ColorRegistry::getKeySet() const {
    std::set<std::string> keys;
    for (const auto& [name, rgb] : stringToRGB_) keys.insert(name);
    return keys;
}

bool ColorRegistry::hasValueFor(const std::string& name) const { return stringToRGB_.count(name) != 0; }

}  // namespace kitx::ui::resource
