/*
 * Implements the font registry. Fonts texts are parsed into lists of descriptions per symbolic
 * name (listsByName_). On the first lookup of a name, the installed entries of its list are turned
 * into a FontRecord, which is cached in recordsByName_; bold and italic variants are made inside
 * that record when first asked for. put replaces a list and moves the old record's fonts to
 * retiredFonts_. clearCaches disposes every record and retired font, and after it lookups build
 * fresh records from the lists.
 */
#include "kitx/ui/resource/FontRegistry.h"

#include "kit/KIT.h"
#include "kit/internal/win32/OS.h"
#include "kit/kithelper/ResourceBundle.h"
#include "kit/kithelper/exceptions.h"
#include "kit/kithelper/strings.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Display.h"
#include "kitx/core/runtime/Assert.h"
#include "kitx/ui/resource/DataFormatException.h"
#include "kitx/ui/resource/FirstFailure.h"
#include "kitx/ui/resource/StringConverter.h"

namespace kitx::ui::resource {

using kit::KIT;
using kit::internal::win32::OS;
using kit::kithelper::MissingResourceException;
using kit::widgets::Display;
using kitx::core::runtime::Assert;

namespace {

// The stored fonts texts ("kitx.ui.resource.uifonts_<system>.properties").
constexpr std::string_view kTahomaFonts = R"(# Fonts of the user-interface framework.
# <symbolic name>.<n>=<face>-<style>-<height>; the first installed entry is used.
kitx.ui.bannerfont.0=Tahoma-bold-10
kitx.ui.headerfont.0=Tahoma-bold-12
kitx.ui.textfont.0=Courier New-regular-10
kitx.ui.textfont.1=Courier-regular-10
kitx.ui.textfont.2=Lucida Console-regular-9
)";
constexpr std::string_view kSansSerifFonts = R"(# Fonts of the user-interface framework.
# <symbolic name>.<n>=<face>-<style>-<height>; the first installed entry is used.
kitx.ui.bannerfont.0=MS Sans Serif-bold-10
kitx.ui.headerfont.0=MS Sans Serif-bold-12
kitx.ui.textfont.0=Courier New-regular-10
kitx.ui.textfont.1=Courier-regular-10
kitx.ui.textfont.2=Lucida Console-regular-9
)";

// Windows 98 and NT 4 have no Tahoma by default; 2000 and later do. Systems
// older than 4.0 get the NT text too.
std::string_view storedFontsText() {
    // The checks run from the newest system down, and the first match wins. For example, a
    // Win95-family system at 4.10 gets the sans-serif text, while an NT-family system at 5.1 gets
    // the Tahoma text.
    int version = OS::WIN32_VERSION;
    if (OS::IsWin95 && version >= OS::makeVersion(4, 10)) return kSansSerifFonts;  // windows98
    if (version >= OS::makeVersion(5, 1)) return kTahomaFonts;  // windowsxp
    if (version >= OS::makeVersion(5, 0)) return kTahomaFonts;  // windows2000
    return kSansSerifFonts;  // windowsnt
}

// No fonts text needs more places than this; a larger index is refused
// rather than growing a list to that size.
constexpr int32_t kMaxFontIndex = 1023;

// The decimal index of a key, or -1 when it is not one.
int32_t keyIndex(std::string_view digits) {
    // More than ten digits cannot fit the 64-bit accumulation below without risk, so such keys are
    // refused before any arithmetic.
    if (digits.empty() || digits.size() > 10) return -1;
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return -1;
    int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    // "12" gives 12 and "007" gives 7. "1024" is over kMaxFontIndex and gives -1.
    return value > kMaxFontIndex ? -1 : static_cast<int32_t>(value);
}

// A bad value becomes a MissingResourceException that carries the untrimmed value, so the caller
// sees the line as it was written.
Ref<FontData> parseEntry(const std::string& value) {
    try {
        return StringConverter::asFontData(kit::kithelper::utils::trim(value));
    } catch (const DataFormatException&) {
        throw MissingResourceException("Wrong font data format. Value is: \"" + value + "\"",
                                       "kitx.ui.resource.FontRegistry.FontRegistry", value);
    }
}

bool sameList(const FontList& a, const FontList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!kit::kithelper::objectsEqual(a[i].get(), b[i].get())) return false;
    }
    return true;
}

// Lists are wrapped as objects so they can be passed to the mapping-change listeners.
Ref<Object> boxList(const FontList& list) { return kit::make<kit::kithelper::ArrayWrapperT<Ref<FontData>>>(list); }

}  // namespace

// ---- Creation --------------------------------------------------------------------------------

FontRegistry::FontRegistry(OnDisplayDispose onDispose) : clearOnDisplayDispose_(onDispose) {}

Ref<FontRegistry> FontRegistry::create() {
    return createForDisplay(Display::getCurrent().get(), OnDisplayDispose::Clear);
}

Ref<FontRegistry> FontRegistry::createForDisplay(Display* display, OnDisplayDispose onDispose) {
    Assert::isNotNull(display);
    // Only a Clear registry registers with the display. A registry made with any other option is
    // never cleared by the display's disposal.
    Ref<FontRegistry> registry = Ref<FontRegistry>(new FontRegistry(onDispose));
    if (onDispose == OnDisplayDispose::Clear) registry->watchDisplay(display);
    return registry;
}

Ref<FontRegistry> FontRegistry::createFromLocation(std::string_view) { return createFromText(storedFontsText()); }

Ref<FontRegistry> FontRegistry::createFromText(std::string_view fontsText) {
    Ref<Display> display = Display::getCurrent();
    Assert::isNotNull(display.get());
    Ref<FontRegistry> registry = Ref<FontRegistry>(new FontRegistry(OnDisplayDispose::Clear));
    // The text is read before the display hook is set, so a bad line throws before any
    // registration is made.
    registry->readFontsText(fontsText);
    registry->watchDisplay(display.get());
    return registry;
}

void FontRegistry::readFontsText(std::string_view text) {
    auto bundle = kit::kithelper::ResourceBundle::createFromText(text, "kitx.ui.resource.uifonts");
    for (const std::string& key : bundle->getKeys()) {
        std::string value = bundle->getString(key);
        // The part after the last dot is the index. A key with no dot is a one-entry list stored
        // under the whole key.
        size_t dot = key.rfind('.');
        if (dot == std::string::npos) {
            listsByName_[key] = FontList{parseEntry(value)};
            continue;
        }
        int32_t index = keyIndex(std::string_view(key).substr(dot + 1));
        // "kitx.ui.textfont.x" or a place above kMaxFontIndex is refused, and this stops the whole
        // read.
        if (index < 0)
            throw MissingResourceException("Wrong key format ", "kitx.ui.resource.FontRegistry properties", key);
        FontList& list = listsByName_[key.substr(0, dot)];
        // Lists grow with 8 spare places. Index 0 first gives size 8, and index 10 then grows the
        // list to 18. The places in between stay null.
        if (list.empty()) list.resize(8);
        if (static_cast<size_t>(index) >= list.size()) list.resize(static_cast<size_t>(index) + 8);
        list[static_cast<size_t>(index)] = parseEntry(value);
    }
}

void FontRegistry::watchDisplay(Display* display) {
    // The flag stops makeRecord from registering again. clearCaches resets it, so the next record
    // registers anew.
    hookRegistered_ = true;
    clearWithDisplay(display);
}

// ---- Lookups ---------------------------------------------------------------------------------

Ref<Font> FontRegistry::get(const std::string& name) {
    Ref<FontRecord> record = recordOf(name);
    return record ? record->getPlain() : nullptr;
}

Ref<Font> FontRegistry::getBold(const std::string& name) {
    Ref<FontRecord> record = recordOf(name);
    return record ? record->getBold() : nullptr;
}

Ref<Font> FontRegistry::getItalic(const std::string& name) {
    Ref<FontRecord> record = recordOf(name);
    return record ? record->getItalic() : nullptr;
}

FontList FontRegistry::getFontData(const std::string& name) {
    Assert::isTrue(!name.empty());
    auto it = listsByName_.find(name);
    // A name without a list gets a copy of the default list. That copy is empty when there is no
    // current display.
    return it != listsByName_.end() ? it->second : defaultList();
}

Ref<FontDescriptor> FontRegistry::getDescriptor(const std::string& name) {
    return FontDescriptor::createFrom(getFontData(name));
}

Ref<Font> FontRegistry::defaultFont() {
    Ref<FontRecord> record = defaultRecord();
    return record ? record->getPlain() : nullptr;
}

Ref<FontDescriptor> FontRegistry::defaultDescriptor() { return FontDescriptor::createFrom(defaultList()); }

FontList FontRegistry::defaultList() {
    Ref<FontRecord> record = defaultRecord();
    return record ? record->list() : FontList{};
}

Ref<FontRegistry::FontRecord> FontRegistry::recordOf(const std::string& name) {
    // A cached record is answered first, even the default record cached under another name.
    if (auto it = recordsByName_.find(name); it != recordsByName_.end()) return it->second;
    Ref<FontRecord> record;
    auto list = listsByName_.find(name);
    if (list != listsByName_.end()) record = makeRecord(name, list->second);
    // A name with no list, or one whose record cannot be made, shares the default record and
    // caches it under its own name.
    if (!record) record = defaultRecord();
    // Without a display nothing could be made: ask again next time.
    if (record) recordsByName_[name] = record;
    return record;
}

Ref<FontRegistry::FontRecord> FontRegistry::makeRecord(const std::string& name, const FontList& list) {
    Ref<Display> display = Display::getCurrent();
    if (!display) return nullptr;
    // This registers lazily for a Clear registry whose hook is missing, for example one made by
    // the constructor alone or after clearCaches.
    if (clearOnDisplayDispose_ == OnDisplayDispose::Clear && !hookRegistered_) watchDisplay(display.get());
    FontList available = availableEntries(list, display.get());
    if (available.empty()) return nullptr;
    // The stored list is narrowed to the installed entries without telling listeners, so later
    // getFontData calls see the filtered list. put leaves this call early when the list is
    // unchanged.
    put(name, available, false);
    return kit::make<FontRecord>(Font::create(display.get(), available), available);
}

Ref<FontRegistry::FontRecord> FontRegistry::defaultRecord() {
    std::string key(DEFAULT_FONT);
    if (auto it = recordsByName_.find(key); it != recordsByName_.end()) return it->second;
    // A thread without a display gets no font (no display is made for it).
    Ref<Display> display = Display::getCurrent();
    if (!display) return nullptr;
    // A temporary font made from the system font's descriptions gives the descriptions that
    // makeRecord filters. It is disposed on both paths once the record owns its own font.
    Ref<Font> systemFont = Font::create(display.get(), display->getSystemFont()->getFontData());
    Ref<FontRecord> record;
    try {
        record = makeRecord(key, systemFont->getFontData());
    } catch (...) {
        systemFont->dispose();
        throw;
    }
    systemFont->dispose();
    if (record) recordsByName_[key] = record;
    return record;
}

FontList FontRegistry::availableEntries(const FontList& fontData, Display* display) {
    FontList result;
    for (const Ref<FontData>& fd : fontData) {
        if (!fd) continue;
        std::string face = fd->getName();
        // An entry counts when a fixed-size font of that exact face and height is installed.
        for (const Ref<FontData>& installed : display->getFontList(face, false)) {
            if (installed->getName() == face && installed->getHeight() == fd->getHeight()) {
                result.push_back(fd);
                break;
            }
        }
        // An entry also counts when a scalable font of that face exists.
        if (!display->getFontList(face, true).empty()) result.push_back(fd);
    }
    // When nothing is installed, the first non-null entry is kept so that a font can still be
    // made.
    if (result.empty()) {
        for (const Ref<FontData>& fd : fontData) {
            if (fd) {
                result.push_back(fd);
                break;
            }
        }
    }
    return result;
}

Ref<FontData> FontRegistry::firstAvailable(const FontList& fontData, Display* display) {
    for (const Ref<FontData>& fd : fontData) {
        // Unlike availableEntries, the search stops at the first null place and does not skip it.
        if (!fd) break;
        std::string face = fd->getName();
        for (const Ref<FontData>& installed : display->getFontList(face, false)) {
            if (installed->getName() == face && installed->getHeight() == fd->getHeight()) return fd;
        }
        if (!display->getFontList(face, true).empty()) return fd;
    }
    // When nothing matches, the first place is answered even if it is null. An empty list gives
    // null.
    return fontData.empty() ? nullptr : fontData[0];
}

FontList FontRegistry::firstAvailableList(const FontList& fontData, Display* display) {
    Ref<FontData> fd = firstAvailable(fontData, display);
    return fd ? FontList{fd} : FontList{};
}

// ---- Changes ---------------------------------------------------------------------------------

void FontRegistry::put(const std::string& name, const FontList& fontData) { put(name, fontData, true); }

void FontRegistry::put(const std::string& name, const FontList& fontData, bool notify) {
    // An empty list is refused by the framework's assertion.
    Assert::isTrue(!fontData.empty());
    FontList old;
    if (auto it = listsByName_.find(name); it != listsByName_.end()) {
        // An equal list changes nothing: no listener is told and the cached fonts stay.
        if (sameList(it->second, fontData)) return;
        old = it->second;
    }
    Ref<FontRecord> removed;
    if (auto it = recordsByName_.find(name); it != recordsByName_.end()) {
        removed = it->second;
        recordsByName_.erase(it);
    }
    bool hadList = listsByName_.count(name) != 0;
    listsByName_[name] = fontData;
    // The registry is held until the end of the call, because listeners run before the old record
    // is retired.
    const auto alive = keepAlive(this);  // a listener may drop the last reference
    // A name that had no list reports a null old value.
    if (notify) fireMappingChanged(name, hadList ? boxList(old) : nullptr, boxList(fontData));
    if (removed) {
        Ref<Font> fallback;
        // The default font is left out of the retired fonts because the default record still holds
        // it and disposes it with the records. This avoids a second dispose.
        if (auto it = recordsByName_.find(std::string(DEFAULT_FONT)); it != recordsByName_.end())
            fallback = it->second->getPlain();
        removed->retire(fallback, retiredFonts_);
    }
}

void FontRegistry::clearCaches() {
    // Both caches are taken out before any dispose, so a dispose that throws still leaves the
    // registry empty and ready to rebuild.
    std::map<std::string, Ref<FontRecord>> records = std::move(recordsByName_);
    std::vector<Ref<Font>> retired = std::move(retiredFonts_);
    recordsByName_.clear();
    retiredFonts_.clear();
    hookRegistered_ = false;
    FirstFailure failure;
    // Every record and retired font is disposed, and only then is the first failure raised.
    for (const auto& [name, record] : records) failure.run([&] { record->dispose(); });
    for (const Ref<Font>& font : retired) failure.run([&] { font->dispose(); });
    failure.rethrow();
}

std::set<std::string> FontRegistry::getKeySet() const {
    std::set<std::string> names;
    for (const auto& [name, list] : listsByName_) names.insert(name);
    return names;
}

bool FontRegistry::hasValueFor(const std::string& name) const { return listsByName_.count(name) != 0; }

// ---- FontRecord ------------------------------------------------------------------------------

void FontRegistry::FontRecord::dispose() {
    FirstFailure failure;
    // Only fonts that were made are disposed. Bold and italic exist only when they were asked for.
    for (Ref<Font>* font : {&plain_, &bold_, &italic_}) {
        if (*font) failure.run([&] { (*font)->dispose(); });
    }
    failure.rethrow();
}

Ref<Font> FontRegistry::FontRecord::getBold() {
    // Made on the first request and kept, so the same Font comes back each time until the record
    // is disposed.
    if (!bold_) bold_ = variant(KIT::BOLD);
    return bold_;
}

Ref<Font> FontRegistry::FontRecord::getItalic() {
    if (!italic_) italic_ = variant(KIT::ITALIC);
    return italic_;
}

Ref<Font> FontRegistry::FontRecord::variant(int styleBit) {
    FontList copies;
    for (const Ref<FontData>& fd : list_) {
        // Each description is copied with the style bit added to its own style. A bold entry asked
        // for as bold stays bold.
        copies.push_back(kit::make<FontData>(fd->getName(), fd->getHeight(), fd->getStyle() | styleBit));
    }
    return Font::create(Display::getCurrent().get(), copies);
}

void FontRegistry::FontRecord::retire(const Ref<Font>& defaultFont, std::vector<Ref<Font>>& retired) {
    for (const Ref<Font>* font : {&plain_, &bold_, &italic_}) {
        // An absent variant adds nothing to the retired list.
        if (*font && *font != defaultFont) retired.push_back(*font);
    }
}

}  // namespace kitx::ui::resource
