/*
 * Builds, parses, formats, orders and splits key sequences. Every construction path ends in the
 * private constructor: the base first rejects null strokes, and then any stroke without a key
 * before the last is rejected. parse splits the text at the stroke delimiters, parses each token
 * with KeyStroke::parse, and turns build failures into a single ParseException. format and
 * toString go through the default and formal formatters.
 */
#include "kitx/ui/bindings/keys/KeySequence.h"

#include "kit/kithelper/exceptions.h"
#include "kitx/ui/bindings/keys/formatting/KeyFormatterFactory.h"

namespace kitx::ui::bindings::keys {

using kit::kithelper::IllegalArgumentException;
using kit::kithelper::NullPointerException;
using kit::kithelper::ParseException;

namespace {

// The index of the first stroke without key that is not the last, or -1.
int firstIncomplete(const std::vector<Ref<Trigger>>& strokes) {
    // The loop stops before the last stroke, so a trailing "CTRL+" is allowed to end a sequence.
    for (size_t i = 0; i + 1 < strokes.size(); ++i)
        if (!static_cast<const KeyStroke*>(strokes[i].get())->hasKey()) return static_cast<int>(i);
    return -1;
}

}  // namespace

KeySequence::KeySequence(std::vector<Ref<Trigger>> strokes) : TriggerSequence(std::move(strokes)) {
    // The base constructor runs first, so a null stroke is rejected before firstIncomplete could
    // dereference it.
    if (firstIncomplete(triggers()) >= 0) throw IllegalArgumentException();
}

Ref<KeySequence> KeySequence::empty() {
    // Built once; empty() and parse("") always return this same object.
    static const Ref<KeySequence> none(new KeySequence({}));
    return none;
}

// A null stroke fails in the base constructor with IllegalArgumentException.
Ref<KeySequence> KeySequence::ofStroke(const Ref<KeyStroke>& stroke) { return ofStrokes({stroke}); }

Ref<KeySequence> KeySequence::ofStrokes(const std::vector<Ref<KeyStroke>>& strokes) {
    return Ref<KeySequence>(new KeySequence(std::vector<Ref<Trigger>>(strokes.begin(), strokes.end())));
}

Ref<KeySequence> KeySequence::parse(std::string_view text) {
    // A default-constructed view has null data and is rejected, while "" is accepted as the empty
    // sequence.
    if (text.data() == nullptr) throw NullPointerException();
    if (text.empty()) return empty();  // what the empty sequence prints as
    // Every failure to build the strokes or the sequence reads the same;
    // only an unknown modifier keeps its own message.
    static constexpr std::string_view failed = "Could not construct key sequence with these key strokes: ";
    // Each delimiter ends a token, so "A  B" with two blanks splits into "A", "" and "B", and the
    // empty middle token then fails.
    std::vector<std::string_view> tokens;
    size_t start = 0;
    for (size_t at = text.find_first_of(KEY_STROKE_DELIMITERS); at != std::string_view::npos;
         start = at + 1, at = text.find_first_of(KEY_STROKE_DELIMITERS, start))
        tokens.push_back(text.substr(start, at - start));
    // The text after the last delimiter is always a token, so "A " yields "A" and an empty token
    // that fails.
    tokens.push_back(text.substr(start));
    std::vector<Ref<Trigger>> strokes;
    // Two failures land in the IllegalArgumentException handler: an unknown key name from
    // keyOfName, and a stroke without a key before the last (from the constructor).
    try {
        for (const std::string_view token : tokens) {
            // A stray delimiter would make a stroke of nothing at all.
            if (token.empty()) throw IllegalArgumentException();
            strokes.push_back(KeyStroke::parse(token));
        }
        return Ref<KeySequence>(new KeySequence(std::move(strokes)));
    } catch (const IllegalArgumentException&) {
        throw ParseException(std::string(failed));
    } catch (const NullPointerException&) {
        throw ParseException(std::string(failed));
    }
}

std::vector<Ref<KeyStroke>> KeySequence::getKeyStrokes() const {
    std::vector<Ref<KeyStroke>> strokes;
    // Each trigger is a KeyStroke, because every construction in this file passes only KeyStrokes.
    for (const auto& t : triggers()) strokes.emplace_back(static_cast<KeyStroke*>(t.get()));
    return strokes;
}

std::string KeySequence::format() const { return formatting::KeyFormatterFactory::getDefault().formatSequence(*this); }

// For "A B C" the result is [empty, "A", "A B"]; the full sequence is not included. Each of these
// prefixes ends before the last stroke, so every stroke in it has a key and passes the
// constructor's check.
std::vector<Ref<TriggerSequence>> KeySequence::prefixes() const {
    std::vector<Ref<TriggerSequence>> result;
    if (triggers().empty()) return result;
    result.emplace_back(empty());
    for (size_t i = 1; i < triggers().size(); ++i)
        result.emplace_back(new KeySequence({triggers().begin(), triggers().begin() + static_cast<ptrdiff_t>(i)}));
    return result;
}

std::string KeySequence::toString() const { return formatting::KeyFormatterFactory::getFormal().formatSequence(*this); }

int KeySequence::opCmp(const Object* other) const {
    const auto* o = dynamic_cast<const KeySequence*>(other);
    if (!o) return Object::opCmp(other);
    const auto& mine = triggers();
    const auto& theirs = o->triggers();
    // An empty side sorts first by one; other lengths by their difference.
    if (mine.empty() || theirs.empty()) return mine.empty() ? (theirs.empty() ? 0 : -1) : 1;
    // Lengths 3 and 1 give 2. An empty side gives only -1 or 1 (never -3), because the check above
    // handles it first.
    if (mine.size() != theirs.size()) return static_cast<int>(mine.size()) - static_cast<int>(theirs.size());
    for (size_t i = 0; i < mine.size(); ++i)
        if (const int c = mine[i]->opCmp(theirs[i].get()); c != 0) return c;
    return 0;
}

}  // namespace kitx::ui::bindings::keys
