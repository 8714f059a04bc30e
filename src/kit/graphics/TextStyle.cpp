/*
 * Holds the look of a text run and decides when two runs look alike. The constructor refuses
 * disposed resources, and copyOf and copyStyleFrom share references rather than duplicating fonts
 * or colours. opEquals and toHash let styles be compared and used as keys: font and main colours
 * match by the referenced object, decoration colours by value. The hasSame checks compare only the
 * fields one decoration needs, so runs that differ elsewhere can still share a drawn underline,
 * strikeout or border.
 */
#include "kit/graphics/TextStyle.h"

#include "kit/KIT.h"

namespace kit::graphics {

namespace {

// Both null, or the same colour value on the same device.
bool sameColor(const Ref<Color>& a, const Ref<Color>& b) {
    // If either is null they are equal only when both are; otherwise the colour's own equals
    // decides.
    if (!a || !b) return !a && !b;
    return a->equals(b.get());
}

// Null counts as hash 0, so an absent font or colour drops out of the XOR.
uint32_t objectHash(const Object* o) { return o ? o->toHash() : 0; }

}  // namespace

TextStyle::TextStyle(Ref<Font> font_, Ref<Color> foreground_, Ref<Color> background_) {
    // Null arguments are allowed; only a given resource that is already disposed is refused.
    if ((font_ && font_->isDisposed()) || (foreground_ && foreground_->isDisposed()) ||
        (background_ && background_->isDisposed()))
        KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    font = std::move(font_);
    foreground = std::move(foreground_);
    background = std::move(background_);
}

Ref<TextStyle> TextStyle::copyOf(const TextStyle* style) {
    if (!style) KIT::error(KIT::ERROR_ARGUMENT_NOT_VALID);
    // A default style is made first and then filled, so the copy gets all twelve fields through
    // the one copy routine.
    Ref<TextStyle> copy = make<TextStyle>();
    copy->copyStyleFrom(*style);
    return copy;
}

void TextStyle::copyStyleFrom(const TextStyle& other) {
    font = other.font;
    foreground = other.foreground;
    background = other.background;
    underline = other.underline;
    underlineColor = other.underlineColor;
    underlineStyle = other.underlineStyle;
    strikeout = other.strikeout;
    strikeoutColor = other.strikeoutColor;
    borderStyle = other.borderStyle;
    borderColor = other.borderColor;
    metrics = other.metrics;
    rise = other.rise;
}

bool TextStyle::opEquals(const Object* other) const {
    if (other == this) return true;
    auto* s = dynamic_cast<const TextStyle*>(other);
    if (!s) return false;
    // Pointer identity: two distinct Color objects of the same value make the styles unequal here,
    // unlike the decoration colours compared below.
    if (foreground.get() != s->foreground.get() || background.get() != s->background.get() ||
        font.get() != s->font.get())
        return false;
    // Any glyph metrics, on either side or both, makes the styles unequal; only the same object
    // passes, through the first check.
    if (metrics || s->metrics) return false;
    if (underline != s->underline || underlineStyle != s->underlineStyle || borderStyle != s->borderStyle ||
        strikeout != s->strikeout || rise != s->rise)
        return false;
    return sameColor(underlineColor, s->underlineColor) && sameColor(strikeoutColor, s->strikeoutColor) &&
           sameColor(borderColor, s->borderColor);
}

uint32_t TextStyle::toHash() const {
    // Each part is folded in by XOR, so the order of the terms does not matter and a null part
    // contributes nothing.
    uint32_t h = objectHash(foreground.get()) ^ objectHash(background.get()) ^ objectHash(font.get()) ^
                 objectHash(metrics.get());
    h ^= static_cast<uint32_t>(rise);
    if (underlineColor) h ^= static_cast<uint32_t>(underlineColor->hashCode());
    if (strikeoutColor) h ^= static_cast<uint32_t>(strikeoutColor->hashCode());
    if (borderColor) h ^= static_cast<uint32_t>(borderColor->hashCode());
    h ^= static_cast<uint32_t>(underlineStyle);
    // The two flags take bits of their own so equal styles keep equal hashes.
    if (underline) h ^= 0x40000000u;
    if (strikeout) h ^= 0x20000000u;
    return h;
}

std::string TextStyle::toString() const {
    std::string out = "TextStyle {";
    bool first = true;
    // Adds ", " before every part but the first; with no part set the result is "TextStyle {}".
    auto part = [&](const std::string& p) {
        if (!first) out += ", ";
        out += p;
        first = false;
    };
    if (font) part("font=" + font->toString());
    if (foreground) part("foreground=" + foreground->toString());
    if (background) part("background=" + background->toString());
    if (underline) part("underlined");
    if (strikeout) part("striked out");
    if (rise != 0) part("rise=" + std::to_string(rise));
    if (metrics) part("metrics=" + metrics->toString());
    return out + "}";
}

bool TextStyle::hasSameBorder(const TextStyle* other) const {
    // The same object is true at once; a null other is never the same.
    if (other == this) return true;
    if (!other) return false;
    return borderStyle == other->borderStyle && sameColor(borderColor, other->borderColor);
}

bool TextStyle::hasSameUnderline(const TextStyle* other) const {
    if (other == this) return true;
    if (!other) return false;
    // The underline flag is compared together with its style and colour, so two underlined runs in
    // different colours are drawn apart.
    return underline == other->underline && underlineStyle == other->underlineStyle &&
           sameColor(underlineColor, other->underlineColor);
}

bool TextStyle::hasSameStrikeout(const TextStyle* other) const {
    if (other == this) return true;
    if (!other) return false;
    return strikeout == other->strikeout && sameColor(strikeoutColor, other->strikeoutColor);
}

}  // namespace kit::graphics
