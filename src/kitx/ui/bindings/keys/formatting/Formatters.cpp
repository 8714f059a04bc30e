/*
 * Implements the formal, Emacs and platform-native key formatters, plus the factory that hands out
 * the shared formal and Emacs instances. Each formatter fills in the hooks that
 * AbstractKeyFormatter declares: the text of one key, the delimiter between keys of a stroke, the
 * delimiter between strokes, and the modifier order. Key names and modifier masks come from the
 * default key lookup. The Emacs and native texts come from two resource bundles, each built once
 * from embedded property text. The native formatter checks KIT::getPlatform() on every call, so
 * its answers follow the platform that is current at that moment.
 */
#include <unordered_map>

#include "kit/KIT.h"
#include "kit/kithelper/strings.h"
#include "kitx/ui/bindings/keys/KITKeyLookup.h"
#include "kitx/ui/bindings/keys/formatting/EmacsKeyFormatter.h"
#include "kitx/ui/bindings/keys/formatting/FormalKeyFormatter.h"
#include "kitx/ui/bindings/keys/formatting/KeyFormatterFactory.h"
#include "kitx/ui/bindings/keys/formatting/NativeKeyFormatter.h"

namespace kitx::ui::bindings::keys::formatting {

using kit::KIT;
using kit::kithelper::ResourceBundle;
namespace strings = kit::kithelper::utils;

namespace {

// Property text for the Emacs bundle: modifier key names map to single letters, and keys are
// joined by "-". It has no KEY_STROKE_DELIMITER line, so strokeDelimiter always gets the fallback
// it passes.
constexpr std::string_view EMACS_TEXT = R"(# Emacs names of the modifier keys
ALT=M
COMMAND=D
CTRL=C
SHIFT=S
KEY_DELIMITER=-
)";

// Property text for the native bundle. The Win32 stroke delimiter value includes the space after
// the comma. There is no plain KEY_STROKE_DELIMITER line, so non-Win32 platforms get the fallback
// passed in.
constexpr std::string_view NATIVE_TEXT = R"(# Delimiters of the platform formatter
KEY_DELIMITER=+
CARBON_KEY_DELIMITER=
WIN32_KEY_STROKE_DELIMITER=, 
)";

// Built on the first call and kept in a function-local static; every later call returns the same
// bundle.
const ResourceBundle& emacsBundle() {
    static const auto bundle =
        ResourceBundle::createFromText(EMACS_TEXT, "kitx.ui.bindings.keys.formatting.EmacsKeyFormatter.properties");
    return *bundle;
}

const ResourceBundle& nativeBundle() {
    static const auto bundle =
        ResourceBundle::createFromText(NATIVE_TEXT, "kitx.ui.bindings.keys.formatting.NativeKeyFormatter.properties");
    return *bundle;
}

// Maps key names from IKeyLookup::nameOfKey to the code points that NativeKeyFormatter prints on
// carbon. Several names share one code point, for example BS and BACKSPACE.
const std::unordered_map<std::string, uint32_t>& glyphs() {
    static const std::unordered_map<std::string, uint32_t> map{
        {"BS", 0x232B},          {"BACKSPACE", 0x232B}, {"CR", 0x21A9},         {"DEL", 0x2326},
        {"DELETE", 0x2326},      {"SPACE", 0x2423},     {"ALT", 0x2325},        {"COMMAND", 0x2318},
        {"CTRL", 0x2303},        {"SHIFT", 0x21E7},     {"ARROW_DOWN", 0x2193}, {"ARROW_LEFT", 0x2190},
        {"ARROW_RIGHT", 0x2192}, {"ARROW_UP", 0x2191},  {"END", 0x2198},        {"NUMPAD_ENTER", 0x2324},
        {"HOME", 0x2196},        {"PAGE_DOWN", 0x21DF}, {"PAGE_UP", 0x21DE}};
    return map;
}

const IKeyLookup& lookup() { return KeyLookupFactory::getDefault(); }

}  // namespace

// ---- Formal ------------------------------------------------------------------

std::string FormalKeyFormatter::formatKey(int key) const { return lookup().nameOfKey(key); }

std::array<int, 4> FormalKeyFormatter::orderModifiers(int modifiers) const {
    // The masks are passed to pick in this fixed order, whatever the platform.
    return pick(modifiers, {lookup().altMask(), lookup().commandMask(), lookup().ctrlMask(), lookup().shiftMask()});
}

// ---- Emacs -------------------------------------------------------------------

std::string EmacsKeyFormatter::formatKey(int key) const {
    // Only modifier keys look up a bundle name. A modifier named CTRL prints as "C". A modifier
    // with no entry, and every other key, falls through to the lower-cased base name.
    if (lookup().isModifierKey(key)) {
        const std::string name = lookup().nameOfKey(key);
        const std::string text = lookupString(emacsBundle(), name, "");
        if (!text.empty()) return text;
    }
    return strings::toLowerCase(AbstractKeyFormatter::formatKey(key));
}

// With the bundle above, this gives "-", so Ctrl plus X reads as "C-x".
std::string EmacsKeyFormatter::keyDelimiter() const { return lookupString(emacsBundle(), "KEY_DELIMITER", "+"); }

std::string EmacsKeyFormatter::strokeDelimiter() const {
    return lookupString(emacsBundle(), "KEY_STROKE_DELIMITER", " ");
}

std::array<int, 4> EmacsKeyFormatter::orderModifiers(int modifiers) const {
    return pick(modifiers, {lookup().altMask(), lookup().commandMask(), lookup().ctrlMask(), lookup().shiftMask()});
}

// ---- Native ------------------------------------------------------------------

std::string NativeKeyFormatter::formatKey(int key) const {
    // On carbon, a key whose name is in the glyph map prints as that single encoded code point.
    // Any other key, on any platform, uses the base formatting.
    if (KIT::getPlatform() == "carbon") {
        auto it = glyphs().find(lookup().nameOfKey(key));
        if (it != glyphs().end()) return strings::encodeCodePoint(it->second);
    }
    return AbstractKeyFormatter::formatKey(key);
}

std::string NativeKeyFormatter::keyDelimiter() const {
    // Carbon reads its own key, with "" as the fallback. Every other platform reads KEY_DELIMITER,
    // which the bundle sets to "+".
    if (KIT::getPlatform() == "carbon") return lookupString(nativeBundle(), "CARBON_KEY_DELIMITER", "");
    return lookupString(nativeBundle(), "KEY_DELIMITER", "+");
}

std::string NativeKeyFormatter::strokeDelimiter() const {
    if (KIT::getPlatform() == "win32") return lookupString(nativeBundle(), "WIN32_KEY_STROKE_DELIMITER", " ");
    return lookupString(nativeBundle(), "KEY_STROKE_DELIMITER", " ");
}

std::array<int, 4> NativeKeyFormatter::orderModifiers(int modifiers) const {
    const std::string platform = KIT::getPlatform();
    const int alt = lookup().altMask(), ctrl = lookup().ctrlMask(), shift = lookup().shiftMask();
    // Each platform family passes its masks in its own order. Win32 and WPF pass no command mask.
    // Carbon passes four masks. Any other platform gets a value-initialised array, so every slot
    // is zero.
    if (platform == "win32" || platform == "wpf") return pick(modifiers, {ctrl, alt, shift});
    if (platform == "gtk" || platform == "motif") return pick(modifiers, {shift, ctrl, alt});
    if (platform == "carbon") return pick(modifiers, {shift, ctrl, alt, lookup().commandMask()});
    return {};
}

// ---- Factory -----------------------------------------------------------------

const IKeyFormatter& KeyFormatterFactory::getFormal() {
    // A function-local static, so it is created once on first use and every caller shares the same
    // formatter.
    static const kit::Ref<FormalKeyFormatter> formal = kit::make<FormalKeyFormatter>();  // thread-safe first use
    return *formal;
}

const IKeyFormatter& KeyFormatterFactory::getEmacs() {
    static const kit::Ref<EmacsKeyFormatter> emacs = kit::make<EmacsKeyFormatter>();
    return *emacs;
}

// Always the formal formatter.
const IKeyFormatter& KeyFormatterFactory::getDefault() { return getFormal(); }

}  // namespace kitx::ui::bindings::keys::formatting
