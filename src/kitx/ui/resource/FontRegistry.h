// Fonts by symbolic name ("kitx.ui.bannerfont"): each name has a list of font
// descriptions, of which the first installed one is made on the first
// request, together with bold and italic variants on demand. A name without a
// list is answered with the default font (the display's system font). The
// framework's registry is filled from a fonts text stored in the program,
// chosen by the Windows version. Fonts replaced by put stay usable until the
// caches are cleared, which happens when the display is disposed.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kithelper/Runnable.h"
#include "kitx/ui/resource/ColorRegistry.h"
#include "kitx/ui/resource/FontDescriptor.h"
#include "kitx/ui/resource/ResourceRegistry.h"

namespace kit::widgets {
class Display;
}

namespace kitx::ui::resource {

class FontRegistry : public ResourceRegistry {
public:
    // The name whose record holds the default font.
    static constexpr std::string_view DEFAULT_FONT = "kitx.ui.defaultfont";

    // Empty, on the current display, cleared when it is disposed.
    static Ref<FontRegistry> create();
    // "null argument:" for a null display.
    static Ref<FontRegistry> createForDisplay(kit::widgets::Display* display, OnDisplayDispose onDispose);
    // Filled from the stored fonts text for this Windows version (the
    // location only names it); needs a current display.
    static Ref<FontRegistry> createFromLocation(std::string_view location);
    // Filled from the given fonts text. MissingResourceException "Wrong key
    // format " or "Wrong font data format. Value is: \"...\"" for a bad line.
    static Ref<FontRegistry> createFromText(std::string_view fontsText);

    // The name's font, its bold and its italic variant. Null when no font
    // can be made (no current display).
    virtual Ref<Font> get(const std::string& name);
    virtual Ref<Font> getBold(const std::string& name);
    virtual Ref<Font> getItalic(const std::string& name);
    // The stored list (empty places are null), or the default font's list.
    virtual FontList getFontData(const std::string& name);
    virtual Ref<FontDescriptor> getDescriptor(const std::string& name);
    virtual Ref<Font> defaultFont();
    virtual Ref<FontDescriptor> defaultDescriptor();
    // Stores the list and tells the listeners (old list, new list) unless it
    // equals the stored one. The name's fonts stay alive until clearFonts.
    virtual void put(const std::string& name, const FontList& fontData);

    // The entries that are installed (at that size, or scalable); the first
    // entry when none is; empty for an empty list.
    virtual FontList availableEntries(const FontList& fontData, kit::widgets::Display* display);
    virtual Ref<FontData> firstAvailable(const FontList& fontData, kit::widgets::Display* display);
    virtual FontList firstAvailableList(const FontList& fontData, kit::widgets::Display* display);

    // Disposes every font made so far (a failing dispose does not skip the
    // others); the lists stay, and the next lookup makes fresh fonts.
    void clearFonts() { clearCaches(); }
    std::set<std::string> names() const { return getKeySet(); }
    bool contains(const std::string& name) const { return hasValueFor(name); }
    void clearCaches() override;
    std::set<std::string> getKeySet() const override;
    bool hasValueFor(const std::string& name) const override;

    // The fonts of one name.
    class FontRecord : public Object {
    public:
        FontRecord(Ref<Font> plain, FontList list) : plain_(std::move(plain)), list_(std::move(list)) {}
        virtual void dispose();
        virtual Ref<Font> getPlain() { return plain_; }
        virtual Ref<Font> getBold();
        virtual Ref<Font> getItalic();
        // Hands every font made, other than `defaultFont`, to `retired`.
        virtual void retire(const Ref<Font>& defaultFont, std::vector<Ref<Font>>& retired);
        const FontList& list() const { return list_; }

    private:
        Ref<Font> variant(int styleBit);

        Ref<Font> plain_;
        Ref<Font> bold_;
        Ref<Font> italic_;
        FontList list_;
    };

protected:
    explicit FontRegistry(OnDisplayDispose onDispose);

private:
    void readFontsText(std::string_view text);
    void put(const std::string& name, const FontList& fontData, bool notify);
    Ref<FontRecord> recordOf(const std::string& name);
    Ref<FontRecord> makeRecord(const std::string& name, const FontList& list);
    Ref<FontRecord> defaultRecord();
    FontList defaultList();
    void watchDisplay(kit::widgets::Display* display);

    std::map<std::string, Ref<FontRecord>> recordsByName_;
    std::map<std::string, FontList> listsByName_;
    std::vector<Ref<Font>> retiredFonts_;
    bool hookRegistered_ = false;
    OnDisplayDispose clearOnDisplayDispose_;
};

}  // namespace kitx::ui::resource
