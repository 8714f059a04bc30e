// Key strokes, sequences, the key lookup and the three formatters.
#include <gtest/gtest.h>

#include <climits>

#include "kit/KIT.h"
#include "support/ExceptionMessages.h"
#include "kit/kithelper/exceptions.h"
#include "kitx/ui/bindings/keys/KITKeyLookup.h"
#include "kitx/ui/bindings/keys/KITKeySupport.h"
#include "kitx/ui/bindings/keys/KeySequence.h"
#include "kitx/ui/bindings/keys/formatting/KeyFormatterFactory.h"
#include "kitx/ui/bindings/keys/formatting/NativeKeyFormatter.h"

using namespace kitx::ui::bindings::keys;
using namespace kitx::ui::bindings::keys::formatting;
using kit::KIT;
using kit::kithelper::IllegalArgumentException;
using kit::kithelper::NullPointerException;
using kit::kithelper::ParseException;
using kit_test::messageOf;

namespace {

// The formatter of the running platform; the native texts expected below are those it gives on
// Windows.
const IKeyFormatter& native() { return KITKeySupport::getKeyFormatterForPlatform(); }

}  // namespace

TEST(KeyStroke, ParsesFormalTextAndPrintsItBack) {
    auto s = KeyStroke::parse("CTRL+SHIFT+A");
    // CTRL and SHIFT are 0x40000 and 0x20000 in the key lookup, so together they make 0x60000;
    // 0x41 is A.
    EXPECT_EQ(s->getModifiers(), 0x60000);
    EXPECT_EQ(s->getKey(), 0x41);
    EXPECT_EQ(s->toString(), "CTRL+SHIFT+A");

    struct Case {
        const char* text;
        int modifiers;
        int key;
        const char* formal;
    };
    // Each row holds the input, the expected modifiers and key, and the formal text printed back,
    // in which modifiers appear in alphabetical order.
    const Case cases[] = {
        {"ctrl+a", KIT::CTRL, 0x61, "CTRL+a"},  // one byte keeps its case
        {"Ctrl+F4", KIT::CTRL, KIT::F4, "CTRL+F4"},
        {"M1+Q", KIT::CTRL, 'Q', "CTRL+Q"},  // M1 is Ctrl off the carbon platform
        {"M2+M3+M4+x", KIT::SHIFT | KIT::ALT | KIT::COMMAND, 'x', "ALT+COMMAND+SHIFT+x"},
        {"CTRL+CTRL+A", KIT::CTRL, 'A', "CTRL+A"},  // named twice, counted once
        {"alt+Page_Up", KIT::ALT, KIT::PAGE_UP, "ALT+PAGE_UP"},
        {"esc", 0, 27, "ESC"},
        {"ENTER", 0, 13, "CR"},
        {"CTRL+", KIT::CTRL, 0, "CTRL+"},  // incomplete, as the formatters write it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto k = KeyStroke::parse(c.text);
        EXPECT_EQ(k->getModifiers(), c.modifiers);
        EXPECT_EQ(k->getKey(), c.key);
        EXPECT_EQ(k->toString(), c.formal);
        // Parsing the printed text must give an equal stroke, so the formal form loses nothing for
        // any row.
        EXPECT_TRUE(KeyStroke::parse(k->toString())->opEquals(k.get()));
    }
}

TEST(KeyStroke, BadNamesRaiseTheirOwnErrors) {
    // An unknown modifier fails with ParseException, and the message names the offending token.
    EXPECT_EQ(messageOf<ParseException>([] { KeyStroke::parse("FOO+A"); }),
              "Cannot create key stroke with duplicate or non-existent modifier key: FOO");
    // The empty token between the two plus signs counts as an unknown modifier, so the message
    // ends with no name.
    EXPECT_EQ(messageOf<ParseException>([] { KeyStroke::parse("ctrl++"); }),
              "Cannot create key stroke with duplicate or non-existent modifier key: ");
    // An unknown key name is a different failure, the IllegalArgumentException type that keyOfName
    // also throws.
    EXPECT_EQ(messageOf<IllegalArgumentException>([] { KeyStroke::parse("CTRL+FOO"); }),
              "Unrecognized formal key name: FOO");
    // A default string_view has a null data pointer, which is refused before any parsing.
    EXPECT_EQ(messageOf<NullPointerException>([] { KeyStroke::parse(std::string_view{}); }),
              "Cannot parse a null string");
}

TEST(KeyStroke, HashEqualityAndOrder) {
    // 'A' is 65, and the expected hash is CTRL, 0x40000, shifted left by five places.
    EXPECT_EQ(KeyStroke::create(KIT::CTRL, 'A')->toHash(), 0x800000u);
    // The shift count wraps at 32: key 28 shifts by 0.
    EXPECT_EQ(KeyStroke::create(KIT::CTRL, 28)->toHash(), static_cast<uint32_t>(KIT::CTRL));
    EXPECT_TRUE(KeyStroke::create(KIT::CTRL, 'A')->opEquals(KeyStroke::parse("CTRL+A").get()));
    // A stroke never equals a sequence, not even the empty one.
    EXPECT_FALSE(KeyStroke::create(KIT::CTRL, 'A')->opEquals(KeySequence::empty().get()));
    // Modifiers compare first: ALT is below CTRL, so ALT+Z sorts before CTRL+A whatever the keys.
    EXPECT_LT(KeyStroke::create(KIT::ALT, 'Z')->opCmp(KeyStroke::create(KIT::CTRL, 'A').get()), 0);
    EXPECT_LT(KeyStroke::create(KIT::CTRL, 'A')->opCmp(KeyStroke::create(KIT::CTRL, 'B').get()), 0);
    EXPECT_EQ(KeyStroke::create(KIT::CTRL, 'A')->opCmp(KeyStroke::create(KIT::CTRL, 'A').get()), 0);
}

TEST(KeySequence, ParsesStrokesSeparatedByAnyDelimiter) {
    auto s = KeySequence::parse("CTRL+X CTRL+S");
    ASSERT_EQ(s->getKeyStrokes().size(), 2u);
    EXPECT_TRUE(s->getKeyStrokes()[1]->opEquals(KeyStroke::create(KIT::CTRL, 'S').get()));
    EXPECT_EQ(s->toString(), "CTRL+X CTRL+S");
    // A tab separates strokes just as a space does.
    EXPECT_TRUE(KeySequence::parse("CTRL+X\tCTRL+S")->opEquals(s.get()));
    // The last stroke may hold modifiers only.
    EXPECT_EQ(KeySequence::parse("CTRL+X ALT+")->getKeyStrokes()[1]->getKey(), 0);
}

TEST(KeySequence, MalformedTextRaisesTheSequenceParseError) {
    // The message is exactly this, nothing appended, whichever stroke failed:
    // a modifier alone, an incomplete stroke before the last, stray delimiters.
    const std::string failed = "Could not construct key sequence with these key strokes: ";
    for (const char* text : {"CTRL X", "CTRL+ X", "A  B", "CTRL+S ", " A"}) {
        EXPECT_EQ(messageOf<ParseException>([text] { KeySequence::parse(text); }), failed) << text;
    }
    // The empty text gives the shared empty sequence itself, the same object rather than an equal
    // copy.
    EXPECT_EQ(KeySequence::parse("").get(), KeySequence::empty().get());
    // An unknown modifier keeps the stroke's own message.
    EXPECT_EQ(messageOf<ParseException>([] { KeySequence::parse("A FOO+B"); }),
              "Cannot create key stroke with duplicate or non-existent modifier key: FOO");
    EXPECT_THROW(KeySequence::parse(std::string_view{}), NullPointerException);
    // Only the last stroke may be incomplete; an incomplete stroke followed by another one is
    // refused.
    EXPECT_THROW(KeySequence::ofStrokes({KeyStroke::create(KIT::CTRL, 0), KeyStroke::create(0, 'A')}),
                 IllegalArgumentException);
    // A null stroke is rejected with the message shared by all trigger sequences.
    EXPECT_EQ(messageOf<IllegalArgumentException>([] { KeySequence::ofStrokes({nullptr}); }),
              "All triggers in a trigger sequence must be an instance of Trigger");
}

TEST(KeySequence, EqualityHashOrderAndPrefixes) {
    auto a = KeySequence::parse("CTRL+X CTRL+S");
    auto b = KeySequence::ofStrokes({KeyStroke::create(KIT::CTRL, 'X'), KeyStroke::create(KIT::CTRL, 'S')});
    // A parsed sequence and one assembled from the same strokes are equal and hash alike.
    EXPECT_TRUE(a->opEquals(b.get()));
    EXPECT_EQ(a->toHash(), b->toHash());
    // A sequence never equals a single stroke, even the stroke it starts with.
    EXPECT_FALSE(a->opEquals(KeyStroke::create(KIT::CTRL, 'X').get()));

    auto empty = KeySequence::empty();
    // An empty side sorts first by one, other lengths by their difference.
    EXPECT_EQ(empty->opCmp(a.get()), -1);
    EXPECT_EQ(a->opCmp(empty.get()), 1);
    EXPECT_EQ(empty->opCmp(KeySequence::empty().get()), 0);
    // Shorter first whatever the strokes.
    EXPECT_EQ(KeySequence::parse("Z")->opCmp(KeySequence::parse("A A A").get()), -2);

    // prefixes lists the proper prefixes, shortest first, starting with the shared empty sequence
    // and leaving out the sequence itself.
    auto p = KeySequence::parse("A B C")->prefixes();
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].get(), empty.get());
    EXPECT_EQ(p[1]->toString(), "A");
    EXPECT_EQ(p[2]->toString(), "A B");
    EXPECT_TRUE(empty->prefixes().empty());
}

TEST(KITKeySupport, AcceleratorsRoundTrip) {
    // Each accelerator splits into modifiers and key, and the two add back to the same int,
    // INT_MIN, INT_MAX and -1 included.
    for (int accelerator : {0x40041, 0x40000, KIT::ALT | KIT::F4, int{'a'}, INT_MIN, INT_MAX, -1}) {
        auto s = KITKeySupport::keyStrokeFromAccelerator(accelerator);
        EXPECT_EQ(KITKeySupport::acceleratorFromKeyStroke(*s), accelerator);
    }
    auto s = KITKeySupport::keyStrokeFromAccelerator(0x40041);
    EXPECT_EQ(s->getModifiers(), 0x40000);
    EXPECT_EQ(s->getKey(), 0x41);
    // A modifier-only accelerator gives an incomplete stroke whose key is 0.
    EXPECT_EQ(KITKeySupport::keyStrokeFromAccelerator(0x40000)->getKey(), 0);
    // Any stroke, however made, adds up in 32-bit wrap-around.
    EXPECT_EQ(KITKeySupport::acceleratorFromKeyStroke(*KeyStroke::create(KIT::CTRL, INT_MAX)), INT_MIN + KIT::CTRL - 1);
    // INT_MIN plus -1 wraps round to INT_MAX.
    EXPECT_EQ(KITKeySupport::acceleratorFromKeyStroke(*KeyStroke::create(INT_MIN, -1)), INT_MAX);
}

TEST(KeyLookup, NamesAndCodes) {
    const IKeyLookup& l = KeyLookupFactory::getDefault();
    // Three names for one code; the reverse lookup gives CR only.
    for (const char* name : {"ENTER", "RETURN", "CR"}) EXPECT_EQ(l.keyOfName(name), 13);
    EXPECT_EQ(l.nameOfKey(13), "CR");
    EXPECT_EQ(l.nameOfKey(8), "BS");
    EXPECT_EQ(l.nameOfKey(127), "DEL");
    EXPECT_EQ(l.nameOfKey(0x41), "A");
    EXPECT_EQ(l.nameOfKey(0x100000A), "F1");
    // Modifier bits have names too, so the bit of CTRL prints as CTRL.
    EXPECT_EQ(l.nameOfKey(0x40000), "CTRL");
    EXPECT_EQ(l.keyOfName("F15"), 0x1000018);
    EXPECT_EQ(l.keyOfName("NUMPAD_EQUAL"), 0x100003D);
    EXPECT_EQ(l.keyOfName("PRINT_SCREEN"), 0x1000057);
    // Names match with case: lower-case f1 is not F1, and an empty name is refused.
    EXPECT_THROW(l.keyOfName("f1"), IllegalArgumentException);
    EXPECT_THROW(l.keyOfName(""), IllegalArgumentException);
    EXPECT_EQ(l.modifierOfName("M1"), 0x40000);
    EXPECT_EQ(l.modifierOfName("ALT"), 0x10000);
    // NONE names the empty set of modifiers, 0.
    EXPECT_EQ(l.modifierOfName("NONE"), 0);
    // isModifierKey is true when any modifier bit is set, even with a key in the low bits.
    EXPECT_TRUE(l.isModifierKey(0x40041));
    EXPECT_FALSE(l.isModifierKey(0x41));
    // A name missing from the table gives the code of its first character, here Q at 0x51, instead
    // of throwing.
    EXPECT_EQ(l.boxedKeyOfName("QX"), 0x51);
    EXPECT_EQ(l.boxedKeyOfName(""), 0);
    // A code beyond Unicode without name prints as the replacement character.
    EXPECT_EQ(l.nameOfKey(KIT::F15 + 1), "\xEF\xBF\xBD");

    // The whole key table: each main name and its code both ways, aliases one way.
    const std::pair<const char*, int> table[] = {
        {"ARROW_DOWN", 0x1000002},
        {"ARROW_LEFT", 0x1000003},
        {"ARROW_RIGHT", 0x1000004},
        {"ARROW_UP", 0x1000001},
        {"BREAK", 0x1000056},
        {"BS", 8},
        {"CAPS_LOCK", 0x1000052},
        {"CR", 13},
        {"DEL", 127},
        {"END", 0x1000008},
        {"ESC", 27},
        {"F1", 0x100000A},
        {"F2", 0x100000B},
        {"F9", 0x1000012},
        {"F15", 0x1000018},
        {"FF", 12},
        {"HOME", 0x1000007},
        {"INSERT", 0x1000009},
        {"LF", 10},
        {"NUL", 0},
        {"NUM_LOCK", 0x1000053},
        {"NUMPAD_0", 0x1000030},
        {"NUMPAD_9", 0x1000039},
        {"NUMPAD_ADD", 0x100002B},
        {"NUMPAD_DECIMAL", 0x100002E},
        {"NUMPAD_DIVIDE", 0x100002F},
        {"NUMPAD_ENTER", 0x1000050},
        {"NUMPAD_EQUAL", 0x100003D},
        {"NUMPAD_MULTIPLY", 0x100002A},
        {"NUMPAD_SUBTRACT", 0x100002D},
        {"PAGE_DOWN", 0x1000006},
        {"PAGE_UP", 0x1000005},
        {"PAUSE", 0x1000055},
        {"PRINT_SCREEN", 0x1000057},
        {"SCROLL_LOCK", 0x1000054},
        {"SPACE", 32},
        {"TAB", 9},
        {"VT", 11},
    };
    // Each main name agrees three ways: keyOfName, boxedKeyOfName and nameOfKey.
    for (const auto& [name, code] : table) {
        EXPECT_EQ(l.keyOfName(name), code) << name;
        EXPECT_EQ(l.boxedKeyOfName(name), code) << name;
        EXPECT_EQ(l.nameOfKey(code), name) << name;
    }
    for (const auto& [alias, code] : {std::pair{"BACKSPACE", 8}, std::pair{"DELETE", 127}, std::pair{"ESCAPE", 27}})
        EXPECT_EQ(l.keyOfName(alias), code) << alias;
    // M2, M3 and M4 share their bits with SHIFT, ALT and COMMAND.
    const std::pair<const char*, int> modifiers[] = {{"ALT", 0x10000},   {"COMMAND", 0x400000}, {"CTRL", 0x40000},
                                                     {"SHIFT", 0x20000}, {"M2", 0x20000},       {"M3", 0x10000},
                                                     {"M4", 0x400000}};
    for (const auto& [name, bit] : modifiers) EXPECT_EQ(l.modifierOfName(name), bit) << name;
    // Where a bit has two names, nameOfKey gives the main one.
    EXPECT_EQ(l.nameOfKey(0x400000), "COMMAND");
    EXPECT_EQ(l.nameOfKey(0x20000), "SHIFT");
    EXPECT_EQ(l.modifierOfName("ctrl"), 0) << "callers upper-case first";
    // The four masks are separate bits, 0x10000, 0x400000, 0x40000 and 0x20000, whose union is
    // 0x470000.
    EXPECT_EQ(l.altMask() | l.commandMask() | l.ctrlMask() | l.shiftMask(), 0x470000);
    EXPECT_EQ(l.ctrlMask(), 0x40000);
    EXPECT_TRUE(l.isModifierKey(0x400000));
}

TEST(KeyFormatters, ThePartsTable) {
    const IKeyFormatter& formal = KeyFormatterFactory::getFormal();
    const IKeyFormatter& emacs = KeyFormatterFactory::getEmacs();
    // The default formatter is the formal one itself, compared by address.
    EXPECT_EQ(&KeyFormatterFactory::getDefault(), &formal);
    auto ctrlShiftA = KeyStroke::parse("CTRL+SHIFT+A");
    auto saveAs = KeySequence::parse("CTRL+X CTRL+S");
    // ALT and CTRL on DEL (127), to show the order of modifiers in each style.
    auto altCtrlDel = KeyStroke::create(KIT::ALT | KIT::CTRL, 127);
    struct Row {
        const IKeyFormatter& f;
        const char* stroke;
        const char* sequence;
        const char* del;
    };
    // Formal joins names with plus and strokes with a space; emacs uses one-letter prefixes,
    // lower-case keys and a space; native uses display names and a comma between strokes.
    const Row rows[] = {
        {formal, "CTRL+SHIFT+A", "CTRL+X CTRL+S", "ALT+CTRL+DEL"},
        {emacs, "C-S-a", "C-x C-s", "M-C-delete"},
        {native(), "Ctrl+Shift+A", "Ctrl+X,Ctrl+S", "Ctrl+Alt+Delete"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stroke);
        EXPECT_EQ(r.f.formatStroke(*ctrlShiftA), r.stroke);
        EXPECT_EQ(r.f.formatSequence(*saveAs), r.sequence);
        EXPECT_EQ(r.f.formatStroke(*altCtrlDel), r.del);
        // An empty sequence formats as empty text in every style.
        EXPECT_EQ(r.f.formatSequence(*KeySequence::empty()), "");
    }
    // format on a sequence gives the formal text, the same as the default formatter.
    EXPECT_EQ(saveAs->format(), "CTRL+X CTRL+S");
}

TEST(KeyFormatters, KeysAndIncompleteStrokes) {
    const IKeyFormatter& formal = KeyFormatterFactory::getFormal();
    const IKeyFormatter& emacs = KeyFormatterFactory::getEmacs();
    // An incomplete stroke keeps its trailing separator in every style, and the formal form is one
    // that parse accepts.
    auto ctrlOnly = KeyStroke::create(KIT::CTRL, 0);
    EXPECT_EQ(formal.formatStroke(*ctrlOnly), "CTRL+");
    EXPECT_EQ(emacs.formatStroke(*ctrlOnly), "C-");
    EXPECT_EQ(native().formatStroke(*ctrlOnly), "Ctrl+");
    // The native order on Windows has no Command.
    auto commandA = KeyStroke::create(KIT::COMMAND | KIT::CTRL, 'A');
    EXPECT_EQ(formal.formatStroke(*commandA), "COMMAND+CTRL+A");
    EXPECT_EQ(native().formatStroke(*commandA), "Ctrl+A");

    struct Key {
        int code;
        const char* formal;
        const char* emacs;
        const char* native;
    };
    // Each key in the three styles; a punctuation character shows as itself in all three.
    const Key keys[] = {
        {KIT::F13, "F13", "f13", "F13"},
        {13, "CR", "enter", "Enter"},
        {8, "BS", "backspace", "Backspace"},
        {',', ",", ",", ","},
        {'A', "A", "a", "A"},
        {KIT::F1, "F1", "f1", "F1"},
        {KIT::PAGE_UP, "PAGE_UP", "pageup", "PageUp"},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.formal);
        EXPECT_EQ(formal.formatKey(k.code), k.formal);
        EXPECT_EQ(emacs.formatKey(k.code), k.emacs);
        EXPECT_EQ(native().formatKey(k.code), k.native);
    }
    // Every display name (the native formatter on Windows shows them as is).
    const IKeyLookup& l = KeyLookupFactory::getDefault();
    const std::pair<const char*, const char*> shown[] = {
        {"ALT", "Alt"},
        {"COMMAND", "Command"},
        {"CTRL", "Ctrl"},
        {"SHIFT", "Shift"},
        {"ARROW_DOWN", "Down"},
        {"ARROW_LEFT", "Left"},
        {"ARROW_RIGHT", "Right"},
        {"ARROW_UP", "Up"},
        {"BREAK", "Break"},
        {"CAPS_LOCK", "CapsLock"},
        {"END", "End"},
        {"F12", "F12"},
        {"HOME", "Home"},
        {"INSERT", "Insert"},
        {"NUM_LOCK", "NumLock"},
        {"NUMPAD_0", "Numpad_0"},
        {"NUMPAD_9", "Numpad_9"},
        {"NUMPAD_ADD", "Numpad_Add"},
        {"NUMPAD_DECIMAL", "Numpad_Decimal"},
        {"NUMPAD_DIVIDE", "Numpad_Divide"},
        {"NUMPAD_ENTER", "Numpad_Enter"},
        {"NUMPAD_EQUAL", "Numpad_Equal"},
        {"NUMPAD_MULTIPLY", "Numpad_Multiply"},
        {"NUMPAD_SUBTRACT", "Numpad_Subtract"},
        {"PAGE_DOWN", "PageDown"},
        {"PAUSE", "Pause"},
        {"PRINT_SCREEN", "PrintScreen"},
        {"SCROLL_LOCK", "ScrollLock"},
        {"DEL", "Delete"},
        {"ESC", "Esc"},
        {"FF", "FormFeed"},
        {"LF", "LineFeed"},
        {"NUL", "Null"},
        {"SPACE", "Space"},
        {"TAB", "Tab"},
        {"VT", "VerticalTab"},
        {"F15", "F15"},
    };
    for (const auto& [name, text] : shown) {
        // modifierOfName gives 0 for a name that is not a modifier, so such names are looked up as
        // keys instead.
        const int code = l.modifierOfName(name) ? l.modifierOfName(name) : l.keyOfName(name);
        EXPECT_EQ(native().formatKey(code), text) << name;
    }
}
