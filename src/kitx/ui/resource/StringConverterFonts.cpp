/*
 * Converts font description text into shared font objects: one at a time, one with a fallback, or
 * a ";"-separated list.
 */
#include "kit/graphics/FontData.h"
#include "kitx/ui/resource/DataFormatException.h"
#include "kitx/ui/resource/StringConverter.h"

namespace kitx::ui::resource {

using kit::graphics::FontData;

Ref<FontData> StringConverter::asFontData(std::optional<std::string_view> value) {
    FontText text = asFontText(value);
    return kit::make<FontData>(text.name, text.height, text.style);
}

Ref<FontData> StringConverter::asFontData(std::optional<std::string_view> value, const Ref<FontData>& fallback) {
    // Only DataFormatException is turned into the fallback; any other exception still propagates
    // to the caller.
    try {
        return asFontData(value);
    } catch (const DataFormatException&) {
        return fallback;
    }
}

std::vector<Ref<FontData>> StringConverter::asFontDataArray(std::optional<std::string_view> value) {
    std::vector<Ref<FontData>> result;
    for (const std::string& entry : getArrayFromList(value, ";")) {
        // A malformed entry becomes a null element instead of being dropped, so each result
        // position matches its list entry.
        result.push_back(asFontData(entry, nullptr));
    }
    return result;
}

}  // namespace kitx::ui::resource
