// Key strokes typed one after the other: "CTRL+X CTRL+S". Every stroke but
// the last has a key; the last may be incomplete (modifiers only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kitx/ui/bindings/TriggerSequence.h"
#include "kitx/ui/bindings/keys/KeyStroke.h"

namespace kitx::ui::bindings::keys {

class KeySequence : public TriggerSequence, public kit::kithelper::Comparable {
public:
    // The shared sequence without strokes.
    static Ref<KeySequence> empty();
    static Ref<KeySequence> ofStroke(const Ref<KeyStroke>& stroke);
    // A null stroke raises IllegalArgumentException, and so does a stroke
    // without key before the last.
    static Ref<KeySequence> ofStrokes(const std::vector<Ref<KeyStroke>>& strokes);
    // Strokes separated by blanks or the other stroke delimiters; the empty
    // text is the empty sequence. A null view raises NullPointerException. A
    // stroke that cannot be built, an empty one between two delimiters or
    // after the last, or a stroke without key before the last, raises
    // ParseException "Could not construct key sequence with these key
    // strokes: " (an unknown modifier keeps its own ParseException).
    static Ref<KeySequence> parse(std::string_view text);

    std::vector<Ref<KeyStroke>> getKeyStrokes() const;

    std::string format() const override;
    // The empty sequence has no proper prefixes: an empty array.
    std::vector<Ref<TriggerSequence>> prefixes() const override;
    // The formal text.
    std::string toString() const override;

    int opCmp(const Object* other) const override;
    int compareWith(const Object* other) const override { return opCmp(other); }

    // The characters that separate strokes when a sequence is parsed.
    static constexpr std::string_view KEY_STROKE_DELIMITERS{" \b\r\x7F\x1B\f\n\0\t\v", 10};

private:
    explicit KeySequence(std::vector<Ref<Trigger>> strokes);
};

}  // namespace kitx::ui::bindings::keys
