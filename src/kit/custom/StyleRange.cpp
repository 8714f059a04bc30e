/*
 * A StyleRange is a TextStyle plus a span (start, length) and a font style. The copy constructor
 * copies the span and font style itself and takes the TextStyle fields through copyStyleFrom;
 * clone wraps such a copy in a new reference. Equality has two levels: similarTo compares only the
 * look, and opEquals also compares the span.
 */
#include "kit/custom/StyleRange.h"

#include "kit/KIT.h"

namespace kit::custom {

StyleRange::StyleRange(int start_, int length_, Ref<graphics::Color> foreground_, Ref<graphics::Color> background_,
                       int fontStyle_)
    : TextStyle(nullptr, std::move(foreground_), std::move(background_)),
      start(start_),
      length(length_),
      fontStyle(fontStyle_) {}

StyleRange::StyleRange(const StyleRange& other)
    : TextStyle(), Cloneable(), start(other.start), length(other.length), fontStyle(other.fontStyle) {
    // The bases are default-constructed first, then every TextStyle field is filled from other.
    copyStyleFrom(other);
}

Ref<StyleRange> StyleRange::clone() const { return Ref<StyleRange>(new StyleRange(*this)); }

bool StyleRange::isVariableHeight() const { return font || metrics || rise != 0; }

bool StyleRange::isUnstyled() const {
    return !font && rise == 0 && !metrics && !foreground && !background && fontStyle == KIT::NORMAL && !underline &&
           !strikeout && borderStyle == 0;
}

bool StyleRange::similarTo(const StyleRange* other) const {
    return other && TextStyle::opEquals(other) && fontStyle == other->fontStyle;
}

bool StyleRange::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* s = dynamic_cast<const StyleRange*>(other);
    return s && start == s->start && length == s->length && similarTo(s);
}

// Only the look and the font style feed the hash. Ranges that differ only in their span hash
// alike.
uint32_t StyleRange::toHash() const { return TextStyle::toHash() ^ static_cast<uint32_t>(fontStyle); }

std::string StyleRange::toString() const {
    std::string out = "StyleRange {" + std::to_string(start) + ", " + std::to_string(length) + ", fontStyle=";
    switch (fontStyle) {
    case KIT::BOLD: out += "bold"; break;
    case KIT::ITALIC: out += "italic"; break;
    case KIT::BOLD | KIT::ITALIC: out += "bold-italic"; break;
    // Any other value, including one with bits beyond BOLD and ITALIC, prints as normal.
    default: out += "normal"; break;
    }
    const std::string style = TextStyle::toString();
    // Takes the TextStyle text from after its first '{'. If that rest is only the closing "}"
    // (size 1), no comma is added and the result ends "fontStyle=normal}".
    const std::string rest = style.substr(style.find('{') + 1);
    if (rest.size() > 1) out += ", ";
    return out + rest;
}

}  // namespace kit::custom
