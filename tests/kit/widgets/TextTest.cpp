// Text fields on real windows: styles, Verify listeners that accept, refuse
// or replace typed, pasted and programmed text, the limit (never half a
// surrogate pair), selections in characters, Enter, passwords and Modify.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <cstring>
#include <limits>

#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/Text.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;
using graphics::Point;

namespace {

struct TextTest : WidgetFixture {
    Ref<Text> field(int style) {
        auto text = Text::create(shell.get(), style);
        text->setBounds(0, 0, 200, 60);
        return text;
    }
    // Records Verify events; `answer` may refuse (doit false) or replace.
    Ref<Recorder> verifier(Text* text, std::function<void(Event*)> answer = nullptr) {
        auto r = make<Recorder>();
        r->action = [this, answer](Event* e) {
            proposals.push_back({e->start, e->end, e->text});
            if (answer) answer(e);
        };
        text->addListener(KIT::Verify, r.get());
        return r;
    }
    // Characters arrive as WM_CHAR alone (the loop's translation would make a
    // second one from a key press); keys without a character as WM_KEYDOWN.
    void type(Text* text, std::initializer_list<std::pair<UINT, WPARAM>> messages) {
        for (auto [msg, code] : messages) PostMessageW(text->getHandle(), msg, code, 0);
        pump(display.get());
    }
    struct Proposal {
        int start, end;
        std::string text;
        bool operator==(const Proposal&) const = default;
        friend void PrintTo(const Proposal& p, std::ostream* os) {
            *os << p.start << ".." << p.end << " \"" << p.text << "\"";
        }
    };
    std::vector<Proposal> proposals;
};

TEST_F(TextTest, StylesSettleOnOneLineModeAndDropWhatItCannotHave) {
    struct Case {
        int style, set, cleared;
    } cases[] = {
        {0, KIT::SINGLE, KIT::MULTI},
        {KIT::V_SCROLL, KIT::MULTI, KIT::SINGLE},
        {KIT::SINGLE | KIT::MULTI, KIT::SINGLE, KIT::MULTI},
        {KIT::SINGLE | KIT::WRAP | KIT::V_SCROLL, KIT::SINGLE, KIT::WRAP | KIT::V_SCROLL},
        {KIT::WRAP | KIT::H_SCROLL, KIT::MULTI | KIT::WRAP, KIT::H_SCROLL},
        {KIT::MULTI | KIT::PASSWORD, KIT::MULTI, KIT::PASSWORD},
        {KIT::SEARCH | KIT::PASSWORD, KIT::SINGLE | KIT::BORDER, KIT::PASSWORD},
    };
    for (const Case& c : cases) {
        const int style = Text::checkStyle(c.style);
        EXPECT_EQ(style & c.set, c.set) << std::hex << c.style;
        EXPECT_EQ(style & c.cleared, 0) << std::hex << c.style;
    }
}

TEST_F(TextTest, VerifyListenerRefusesOrReplacesTypedCharacters) {
    auto text = field(KIT::SINGLE);
    auto v = verifier(text.get(), [](Event* e) {
        if (e->text == "x") e->doit = false;
        if (e->text == "a") e->text = "AB";
        if (e->text == "\xF0\x9F\x98\x88") e->doit = false;  // U+1F608
        if (e->text == "\xF0\x9F\x98\x8E") e->text = "!";  // U+1F60E
    });
    type(text.get(), {{WM_CHAR, 'x'}, {WM_CHAR, 'a'}, {WM_CHAR, 'c'}, {WM_CHAR, 0xE9}});
    EXPECT_EQ(text->getText(), "ABc\xC3\xA9");
    // A replacement is inserted over the range and the caret follows it.
    EXPECT_EQ(text->getCaretPosition(), 4);
    // Beyond the first plane a character comes as two halves and is offered whole, once.
    type(text.get(), {{WM_CHAR, 0xD83D},
                      {WM_CHAR, 0xDE00},
                      {WM_CHAR, 0xD83D},
                      {WM_CHAR, 0xDE08},
                      {WM_CHAR, 0xD83D},
                      {WM_CHAR, 0xDE0E}});
    EXPECT_EQ(text->getText(), "ABc\xC3\xA9\xF0\x9F\x98\x80!");
    const std::vector<Proposal> expected = {{0, 0, "x"},
                                            {0, 0, "a"},
                                            {2, 2, "c"},
                                            {3, 3, "\xC3\xA9"},
                                            {4, 4, "\xF0\x9F\x98\x80"},
                                            {6, 6, "\xF0\x9F\x98\x88"},
                                            {6, 6, "\xF0\x9F\x98\x8E"}};
    EXPECT_EQ(proposals, expected);
}

// Characters from an input method reach the field once each: verified like
// typed ones, one KeyDown and one KeyUp, inserted by the native control.
TEST_F(TextTest, InputMethodCharactersAreVerifiedAndInsertedOnce) {
    auto text = field(KIT::SINGLE);
    auto v = verifier(text.get(), [](Event* e) {
        if (e->text == "x") e->doit = false;
    });
    auto keys = make<Recorder>();
    text->addListener(KIT::KeyDown, keys.get());
    text->addListener(KIT::KeyUp, keys.get());
    type(text.get(), {{WM_IME_CHAR, 0x65E5}, {WM_IME_CHAR, 'x'}, {WM_IME_CHAR, 0xE9}});
    EXPECT_EQ(text->getText(), "\xE6\x97\xA5\xC3\xA9");
    const std::vector<Proposal> expected = {{0, 0, "\xE6\x97\xA5"}, {1, 1, "x"}, {1, 1, "\xC3\xA9"}};
    EXPECT_EQ(proposals, expected);
    // The refused character sends its KeyDown only.
    EXPECT_EQ(keys->count(KIT::KeyDown), 3);
    EXPECT_EQ(keys->count(KIT::KeyUp), 2);
}

TEST_F(TextTest, BackspaceAndDeleteProposeWholeLineBreaks) {
    auto text = field(KIT::MULTI);
    text->setText("ab\ncd");
    auto v = verifier(text.get(), [](Event* e) { e->doit = false; });
    text->setSelection(4);  // start of the second line
    type(text.get(), {{WM_CHAR, 8}});
    text->setSelection(2);  // end of the first line
    type(text.get(), {{WM_KEYDOWN, VK_DELETE}, {WM_KEYUP, VK_DELETE}});
    const std::vector<Proposal> expected = {{2, 4, ""}, {2, 4, ""}};
    EXPECT_EQ(proposals, expected);
    EXPECT_EQ(text->getText(), "ab\r\ncd");
}

TEST_F(TextTest, EnterIsDefaultSelectionInOneLineAndALineBreakInMany) {
    auto single = field(KIT::SINGLE);
    auto v1 = verifier(single.get());
    auto selections = make<Recorder>();
    single->addListener(KIT::DefaultSelection, selections.get());
    type(single.get(), {{WM_CHAR, 13}});
    EXPECT_EQ(selections->count(KIT::DefaultSelection), 1);
    EXPECT_TRUE(proposals.empty());
    EXPECT_EQ(single->getText(), "");

    auto multi = field(KIT::MULTI);
    auto v2 = verifier(multi.get());
    type(multi.get(), {{WM_CHAR, 13}});
    EXPECT_EQ(multi->getText(), "\r\n");
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].text, "\r\n");
    EXPECT_EQ(multi->getText(), "\r\n");
}

TEST_F(TextTest, ProgrammedChangesAreVerifiedAndRefusalsLeaveTheText) {
    auto text = field(KIT::SINGLE);
    text->setText("keep");
    auto v = verifier(text.get(), [](Event* e) {
        if (e->text == "no") e->doit = false;
        if (e->text == "tail") e->text = "TAIL";
    });
    text->setText("no");
    text->append("tail");
    text->setSelectionRange(0, 4);
    text->insert("no");
    EXPECT_EQ(text->getText(), "keepTAIL");
    const std::vector<Proposal> expected = {{0, 4, "no"}, {4, 4, "tail"}, {0, 4, "no"}};
    EXPECT_EQ(proposals, expected);
}

TEST_F(TextTest, LimitHoldsAndNeverCutsASurrogatePair) {
    auto text = field(KIT::SINGLE);
    text->setTextLimit(5);
    EXPECT_EQ(text->getTextLimit(), 5);
    text->setText("abcdefgh");
    EXPECT_EQ(text->getText(), "abcde");
    text->setTextLimit(3);
    text->setText("ab\xF0\x9F\x98\x80z");  // "ab", a pair, "z": the pair does not fit
    EXPECT_EQ(text->getText(), "ab");
    text->setTextLimit(4);
    text->append("\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(text->getText(), "ab\xF0\x9F\x98\x80");
    expectError(KIT::ERROR_ARGUMENT_ZERO, [&] { text->setTextLimit(0); });
    // The cut itself, unit by unit.
    EXPECT_EQ(textlimit::fit(L"ab\xD83D\xDE00", 3), L"ab");
    EXPECT_EQ(textlimit::fit(L"ab\xD83D\xDE00", 4), L"ab\xD83D\xDE00");
    EXPECT_EQ(textlimit::fit(L"abc", -1), L"");
}

TEST_F(TextTest, SelectionAndCaretReadBackInCharacters) {
    auto text = field(KIT::SINGLE);
    text->setText("h\xC3\xA9llo \xE4\xB8\x96界");  // é and two CJK characters
    EXPECT_EQ(text->getCharCount(), 8);
    text->setSelectionRange(1, 4);
    EXPECT_EQ(text->getSelection(), Point(1, 4));
    EXPECT_EQ(text->getSelectionCount(), 3);
    EXPECT_EQ(text->getSelectionText(), "\xC3\xA9ll");
    text->setSelection(7);
    EXPECT_EQ(text->getCaretPosition(), 7);
    EXPECT_EQ(text->getSelectionText(), "");
    struct Range {
        int start, end;
        std::string expected;
    } ranges[] = {{5, 2, ""}, {0, -1, ""}, {-3, 1000, "h\xC3\xA9llo \xE4\xB8\x96界"}, {6, 7, "\xE4\xB8\x96界"}};
    for (const Range& r : ranges) EXPECT_EQ(text->getTextRange(r.start, r.end), r.expected) << r.start;
    text->selectAll();
    EXPECT_EQ(text->getSelection(), Point(0, 8));
    text->clearSelection();
    EXPECT_EQ(text->getSelectionCount(), 0);
}

// A tab as wide as any count of blanks: the stop is held to what the control
// takes instead of overflowing, and the field goes on taking text.
TEST_F(TextTest, TabsOfAnyWidth) {
    auto text = field(KIT::MULTI);
    for (int tabs : {0, 4, std::numeric_limits<int>::max() / 2, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(tabs);
        text->setTabs(tabs);
        EXPECT_EQ(text->getTabs(), tabs);
        text->setText("a\tb");
        EXPECT_EQ(text->getText(), "a\tb");
    }
    text->setTabs(-1);  // ignored
    EXPECT_EQ(text->getTabs(), std::numeric_limits<int>::max());
}

// A wrapping text given tabs, a font or a width after its text breaks its
// lines as one made with them first: line count, the caret's line and the
// vertical bar. A line too wide to break ("\t" and two ideographs on a
// narrow text) can move the caret past the right edge, with no bar to reach
// it: the text follows it sideways as a fresh one given that caret does,
// so it is shown from the same place.
TEST_F(TextTest, WrappingTextBreaksItsLinesAgainAfterTabsFontsAndWidths) {
    auto big = graphics::Font::create(display.get(), "Tahoma", 14, KIT::NORMAL);
    constexpr int style = KIT::MULTI | KIT::WRAP | KIT::V_SCROLL | KIT::BORDER;
    const std::string content = "\t\xE4\xB8\xAD\xE6\x96\x87nd li\r\nword\tword\tword word";
    struct Settings {
        int tabs = 8;
        graphics::Font* font = nullptr;
        int width = 120;
    };
    struct Case {
        const char* name;
        Settings before, after;
    };
    const Case cases[] = {
        {"wider tabs", {2}, {12}},
        {"narrower tabs", {12}, {2}},
        {"a font", {6}, {6, big.get()}},
        {"the default font back", {6, big.get()}, {6}},
        {"narrower", {8, nullptr, 160}, {8, nullptr, 70}},
        {"wider", {8, nullptr, 70}, {8, nullptr, 160}},
        {"a font on a narrow text", {6, nullptr, 70}, {6, big.get(), 70}},
        {"wider tabs on a narrow text", {2, big.get(), 70}, {6, big.get(), 70}},
        {"narrower with a font", {6, big.get(), 160}, {6, big.get(), 70}},
    };
    auto answers = [](Text& t) {
        const HWND hwnd = reinterpret_cast<HWND>(t.getHandle());
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        GetScrollInfo(hwnd, SB_VERT, &info);
        const auto top = SendMessageW(hwnd, EM_LINEINDEX, static_cast<WPARAM>(t.getTopIndex()), 0);
        const auto shownFrom = static_cast<short>(LOWORD(SendMessageW(hwnd, EM_POSFROMCHAR, top, 0)));
        return std::to_string(t.getLineCount()) + " lines, caret on " + std::to_string(t.getCaretLineNumber()) +
               ", bar " + std::to_string(info.nMax) + " page " + std::to_string(info.nPage) + ", shown from x " +
               std::to_string(shownFrom) + ", caret at x " + std::to_string(t.getCaretLocation().x);
    };
    auto apply = [](Text& t, const Settings& s) {
        t.setTabs(s.tabs);
        t.setFont(s.font);
        t.setBounds(0, 0, s.width, 60);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = Text::create(shell.get(), style);
        apply(*changed, c.before);
        changed->setText(content);
        changed->setSelectionRange(3, 3);
        apply(*changed, c.after);
        auto fresh = Text::create(shell.get(), style);
        apply(*fresh, c.after);
        fresh->setText(content);
        fresh->setSelectionRange(3, 3);
        EXPECT_EQ(answers(*changed), answers(*fresh));
        changed->dispose();
        fresh->dispose();
    }
    big->dispose();
}

// A wrapping text has no horizontal bar: where a line too wide to break is
// shown from follows from the caret alone, as in a fresh text given that
// caret, not from where earlier carets took it.
TEST_F(TextTest, WrappingTextIsShownSidewaysFromWhereItsCaretAloneTakesIt) {
    constexpr int style = KIT::MULTI | KIT::WRAP | KIT::V_SCROLL | KIT::BORDER;
    auto big = graphics::Font::create(display.get(), "Tahoma", 14, KIT::NORMAL);
    const std::string content =
        "short\r\n\t\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD\xE6\x96\x87\r\nend";
    const int farAt = 7 + 3, nearAt = 7 + 1;
    struct Case {
        const char* name;
        std::function<void(Text&)> before;
        int caret;
    };
    const Case cases[] = {
        {"a caret far along, then near", [&](Text& t) { t.setSelectionRange(farAt, farAt); }, nearAt},
        {"an insertion far along, then a caret near",
         [&](Text& t) {
             t.setSelectionRange(farAt, farAt);
             t.insert("");
         },
         nearAt},
        {"a caret far along, then shown again near",
         [&](Text& t) {
             t.setSelectionRange(farAt, farAt);
             t.setRedraw(false);
             SendMessageW(reinterpret_cast<HWND>(t.getHandle()), EM_SETSEL, nearAt, nearAt);
             t.setRedraw(true);
         },
         -1},
        {"a caret far along", [&](Text& t) { t.setSelectionRange(farAt, farAt); }, -1},
    };
    auto shownFrom = [](Text& t) {
        const HWND hwnd = reinterpret_cast<HWND>(t.getHandle());
        const auto first = SendMessageW(hwnd, EM_LINEINDEX, 1, 0);
        return static_cast<short>(LOWORD(SendMessageW(hwnd, EM_POSFROMCHAR, first, 0)));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = Text::create(shell.get(), style);
        changed->setFont(big.get());
        changed->setTabs(6);
        changed->setBounds(0, 0, 70, 80);
        changed->setText(content);
        c.before(*changed);
        if (c.caret >= 0) changed->setSelectionRange(c.caret, c.caret);
        const int caret = changed->getCaretPosition();
        auto fresh = Text::create(shell.get(), style);
        fresh->setFont(big.get());
        fresh->setTabs(6);
        fresh->setBounds(0, 0, 70, 80);
        fresh->setText(content);
        fresh->setSelectionRange(caret, caret);
        EXPECT_EQ(shownFrom(*changed), shownFrom(*fresh)) << "caret " << caret;
        changed->dispose();
        fresh->dispose();
    }
}

// A wrapping text edited breaks its lines as one given its final text: the
// native control breaks again only the lines an edit touches, which can
// leave a word on a line it no longer fits.
TEST_F(TextTest, WrappingTextEditedBreaksItsLinesAsAFreshOne) {
    constexpr int style = KIT::MULTI | KIT::WRAP | KIT::V_SCROLL | KIT::BORDER;
    const std::string words = "x\r\ny\r\nz several short words that wrap at the width ";
    const std::string before = words + std::string(36, 'm') + "\xCE\xB1\xCE\xB2" + std::string(7, 'm');
    struct Case {
        const char* name;
        std::string before;
        std::function<void(Text&)> edit;
        std::string after;
    };
    const Case cases[] = {
        {"a long word appended", before, [](Text& t) { t.append(std::string(50, 'm')); },
         before + std::string(50, 'm')},
        {"a long word inserted", before,
         [](Text& t) {
             t.setSelectionRange(9, 9);
             t.insert(std::string(50, 'm'));
         },
         before.substr(0, 9) + std::string(50, 'm') + before.substr(9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto changed = Text::create(shell.get(), style);
        changed->setBounds(0, 0, 336, 55);
        changed->setTabs(3);
        changed->setText(c.before);
        c.edit(*changed);
        auto fresh = Text::create(shell.get(), style);
        fresh->setBounds(0, 0, 336, 55);
        fresh->setTabs(3);
        fresh->setText(c.after);
        EXPECT_EQ(changed->getText(), fresh->getText());
        EXPECT_EQ(changed->getLineCount(), fresh->getLineCount());
        changed->dispose();
        fresh->dispose();
    }
}

// Lines appended to a wrapping text (a log, say) leave every earlier line as
// it was: they are broken as a fresh text's, and the earlier lines are not
// broken again on every append (the cost would grow with the text). The
// breaking of the whole text scrolls it to its left edge first, so the
// scrolls sent to the window count it.
TEST_F(TextTest, LinesAppendedToAWrappingTextBreakOnlyThemselves) {
    constexpr int style = KIT::MULTI | KIT::WRAP | KIT::V_SCROLL | KIT::BORDER;
    const std::string line = "a line of a log with words enough to wrap at the width\r\n";
    struct Scrolls {
        static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR count) {
            if (m == EM_LINESCROLL) ++*reinterpret_cast<int*>(count);
            return DefSubclassProc(w, m, wp, lp);
        }
    };
    auto answers = [](Text& t) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        GetScrollInfo(reinterpret_cast<HWND>(t.getHandle()), SB_VERT, &info);
        return std::to_string(t.getLineCount()) + " lines, bar " + std::to_string(info.nMax) + " page " +
               std::to_string(info.nPage);
    };
    auto log = Text::create(shell.get(), style);
    log->setBounds(0, 0, 200, 60);
    int scrolls = 0;
    const HWND hwnd = reinterpret_cast<HWND>(log->getHandle());
    ASSERT_TRUE(SetWindowSubclass(hwnd, &Scrolls::proc, 1, reinterpret_cast<DWORD_PTR>(&scrolls)));
    std::string all;
    for (int i = 0; i < 40; ++i) {
        log->append(line);
        all += line;
    }
    RemoveWindowSubclass(hwnd, &Scrolls::proc, 1);
    EXPECT_EQ(scrolls, 0);
    auto fresh = Text::create(shell.get(), style);
    fresh->setBounds(0, 0, 200, 60);
    fresh->setText(all);
    EXPECT_EQ(log->getText(), fresh->getText());
    EXPECT_EQ(answers(*log), answers(*fresh));
    // Text added to the end of a line still joins its words with the line's.
    log->append("more words joined to");
    log->append(std::string(60, 'm'));
    fresh->append("more words joined to" + std::string(60, 'm'));
    EXPECT_EQ(answers(*log), answers(*fresh));
    log->dispose();
    fresh->dispose();
}

// Switching redraw off and on again scrolls the caret into view once when the
// selection changed meanwhile, and not at all when it did not.
TEST_F(TextTest, RedrawOnScrollsTheCaretIntoViewOnceAfterASelectionChange) {
    struct Shown {
        static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR count) {
            if (m == EM_SCROLLCARET) ++*reinterpret_cast<int*>(count);
            return DefSubclassProc(w, m, wp, lp);
        }
    };
    for (int style : {KIT::MULTI | KIT::V_SCROLL, KIT::MULTI | KIT::WRAP | KIT::V_SCROLL}) {
        SCOPED_TRACE(style & KIT::WRAP ? "wrapping" : "not wrapping");
        auto text = field(style);
        text->setText("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix\r\nseven");
        const HWND hwnd = reinterpret_cast<HWND>(text->getHandle());
        int scrolls = 0;
        ASSERT_TRUE(SetWindowSubclass(hwnd, &Shown::proc, 1, reinterpret_cast<DWORD_PTR>(&scrolls)));
        text->setRedraw(false);
        text->setRedraw(true);
        EXPECT_EQ(scrolls, 0) << "no selection change";
        text->setRedraw(false);
        text->setRedraw(false);  // nested: only the outermost switch counts
        SendMessageW(hwnd, EM_SETSEL, 30, 30);
        text->setRedraw(true);
        EXPECT_EQ(scrolls, 0) << "still off";
        text->setRedraw(true);
        EXPECT_EQ(scrolls, 1) << "a selection change";
        RemoveWindowSubclass(hwnd, &Shown::proc, 1);
        text->dispose();
    }
}

// Past the last character the native control answers no position: the
// location is worked out without an edit, unseen by listeners and by the
// selection, and a field filled to its limit keeps its limit.
TEST_F(TextTest, CaretLocationAtTheEndIsWhereTheNextCharacterGoes) {
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "a full field" : "a field with room");
        auto text = field(KIT::SINGLE);
        text->setText("abc");
        if (full) text->setTextLimit(3);
        const int limit = text->getTextLimit();
        auto events = make<Recorder>();
        text->addListener(KIT::Verify, events.get());
        text->addListener(KIT::Modify, events.get());
        const LRESULT last = SendMessageW(text->getHandle(), EM_POSFROMCHAR, 2, 0);
        text->setSelection(3);
        const Point end = text->getCaretLocation();
        EXPECT_GT(end.x, static_cast<int>(static_cast<short>(LOWORD(last))));
        EXPECT_EQ(end.y, static_cast<int>(static_cast<short>(HIWORD(last))));
        EXPECT_TRUE(events->types.empty());
        EXPECT_EQ(text->getText(), "abc");
        EXPECT_EQ(text->getSelection(), Point(3, 3));
        EXPECT_EQ(text->getTextLimit(), limit);
    }
}

// Asking where the caret is changes nothing the user can undo or save:
// typing stays undoable, in one line or many, and the modified flag stays.
TEST_F(TextTest, CaretLocationAtTheEndLeavesTheUsersUndo) {
    for (int style : {KIT::SINGLE, KIT::MULTI, KIT::MULTI | KIT::WRAP}) {
        SCOPED_TRACE(style);
        auto text = field(style);
        const HWND hwnd = text->getHandle();
        type(text.get(), {{WM_CHAR, 'w'}, {WM_CHAR, 'o'}, {WM_CHAR, 'r'}, {WM_CHAR, 'd'}});
        ASSERT_EQ(text->getText(), "word");
        ASSERT_EQ(SendMessageW(hwnd, EM_CANUNDO, 0, 0), 1);
        SendMessageW(hwnd, EM_SETMODIFY, FALSE, 0);
        const Point end = text->getCaretLocation();
        EXPECT_GT(end.x, static_cast<short>(LOWORD(SendMessageW(hwnd, EM_POSFROMCHAR, 3, 0))));
        EXPECT_EQ(SendMessageW(hwnd, EM_CANUNDO, 0, 0), 1) << "the typing can still be undone";
        EXPECT_EQ(SendMessageW(hwnd, EM_GETMODIFY, 0, 0), 0) << "nothing was changed";
        SendMessageW(hwnd, EM_UNDO, 0, 0);
        EXPECT_EQ(text->getText(), "");
        text->dispose();
    }
}

// The location past the last character is where the control draws its
// caret there: after the last character however the line is aligned, on
// its own line after a line end, after a tab at its stop, after a mask
// character, and at the aligned edge of an empty field.
TEST_F(TextTest, CaretLocationAtTheEndIsWhereTheCaretIsDrawn) {
    shell->open();
    struct Case {
        const char* name;
        int style;
        const char* content;
    } cases[] = {
        {"left", KIT::SINGLE, "abc"},
        {"centred", KIT::SINGLE | KIT::CENTER, "abc"},
        {"right", KIT::SINGLE | KIT::RIGHT, "abc"},
        {"empty", KIT::SINGLE, ""},
        {"empty, centred", KIT::SINGLE | KIT::CENTER, ""},
        {"empty, right", KIT::MULTI | KIT::RIGHT, ""},
        {"a second line", KIT::MULTI, "ab\ncd"},
        {"a line end", KIT::MULTI, "ab\n"},
        {"a line end, centred", KIT::MULTI | KIT::CENTER, "abcd\n"},
        {"two line ends, right", KIT::MULTI | KIT::RIGHT, "ab\n\n"},
        {"a tab", KIT::MULTI, "abcdefghijk\t"},
        {"a tab, one line", KIT::SINGLE, "a\tb"},
        {"a tab last, one line", KIT::SINGLE, "abcdefghijk\t"},
        {"masked", KIT::SINGLE | KIT::PASSWORD, "abc"},
        {"a pair of units", KIT::SINGLE, "a\xF0\x9F\x98\x80"},
        {"wrapped", KIT::MULTI | KIT::WRAP, "the quick brown fox jumps over the lazy dog and more "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = field(c.style);
        text->setText(c.content);
        text->setSelection(text->getCharCount());
        text->setFocus();
        pump(display.get());
        POINT caret{};
        ASSERT_TRUE(GetCaretPos(&caret));
        const Point location = text->getCaretLocation();
        EXPECT_EQ(std::make_pair(location.x, location.y), std::make_pair(int{caret.x}, int{caret.y}));
        text->dispose();
    }
}

// A point outside the field answers the offset of the nearest point inside
// it, never a number past the text.
TEST_F(TextTest, OffsetAtAPointOutsideIsTheNearestInside) {
    auto text = field(KIT::SINGLE);
    text->setText("ab");
    struct Case {
        int x, y, expected;
    } cases[] = {{150, 5, 2}, {1000, 5, 2}, {65536 + 1, 5, 2}, {-50, 5, 0}, {1, -40, 0}, {1000, 1000, 2}};
    for (const Case& c : cases) {
        const Point at(c.x, c.y);
        EXPECT_EQ(text->getOffsetAt(&at), c.expected) << c.x << "," << c.y;
    }
}

// The echo character reads back as it was set, whatever byte it is.
TEST_F(TextTest, EchoCharacterReadsBackAsSet) {
    auto text = field(KIT::SINGLE | KIT::PASSWORD);
    for (char echo : {'#', '\x01', '\xE9', '\xFF'}) {
        text->setEchoChar(echo);
        EXPECT_EQ(text->getEchoChar(), echo) << static_cast<int>(static_cast<unsigned char>(echo));
    }
    SendMessageW(text->getHandle(), EM_SETPASSWORDCHAR, 0x25CF, 0);  // wider than a byte
    EXPECT_EQ(text->getEchoChar(), '*');
}

TEST_F(TextTest, PasswordFieldHidesItsTextButAnswersIt) {
    auto text = field(KIT::SINGLE | KIT::PASSWORD);
    text->setText("secret");
    EXPECT_NE(SendMessageW(text->getHandle(), EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_NE(text->getEchoChar(), 0);
    EXPECT_EQ(text->getText(), "secret");
    text->setEchoChar('#');
    EXPECT_EQ(text->getEchoChar(), '#');
    text->setEchoChar(0);
    EXPECT_EQ(text->getEchoChar(), 0);
    auto multi = field(KIT::MULTI);
    multi->setEchoChar('*');  // ignored
    EXPECT_EQ(multi->getEchoChar(), 0);
}

TEST_F(TextTest, SetTextSendsExactlyOneModify) {
    for (int style : {KIT::SINGLE, KIT::MULTI}) {
        auto text = field(style);
        auto modify = make<Recorder>();
        text->addListener(KIT::Modify, modify.get());
        text->setText("changed");
        EXPECT_EQ(modify->count(KIT::Modify), 1) << style;
        text->dispose();
    }
}

TEST_F(TextTest, ModifyListenerFailureComesOutOfTheNativeCallThatRanIt) {
    // A one-line field reports a new text through the parent's window
    // procedure; the failure must cross it parked and come out of setText.
    auto text = field(KIT::SINGLE);
    auto modify = make<Recorder>();
    modify->action = [](Event*) { throw std::runtime_error("modify refused"); };
    text->addListener(KIT::Modify, modify.get());
    EXPECT_THROW(text->setText("x"), std::runtime_error);
    EXPECT_EQ(text->getText(), "x");
}

TEST_F(TextTest, DoubleClickSelectsAWordOnlyWhileEnabled) {
    auto text = field(KIT::SINGLE);
    text->setText("hello world");
    auto mouse = make<Recorder>();
    text->addListener(KIT::MouseDoubleClick, mouse.get());
    for (bool enabled : {false, true}) {
        text->setDoubleClickEnabled(enabled);
        text->setSelection(0);
        PostMessageW(text->getHandle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(8, 5));
        PostMessageW(text->getHandle(), WM_LBUTTONUP, 0, MAKELPARAM(8, 5));
        pump(display.get());
        EXPECT_EQ(text->getSelectionCount() > 0, enabled) << enabled;
    }
    EXPECT_EQ(mouse->count(KIT::MouseDoubleClick), 2);
}

TEST_F(TextTest, PaintingThroughOneBitmapKeepsTheParentsImageBehindTheText) {
    auto area = Composite::create(shell.get(), 0);
    area->setBounds(0, 0, 200, 60);
    area->setBackgroundMode(KIT::INHERIT_FORCE);
    auto red = solidImage(display.get(), 4, 4, 0x0000FF);
    area->setBackgroundImage(red.get());
    auto text = Text::create(area.get(), KIT::SINGLE);
    text->setBounds(0, 0, 150, 30);
    text->setText("a");
    shell->open();
    text->redraw();
    text->update();
    HDC dc = GetDC(text->getHandle());
    const COLORREF right = GetPixel(dc, 140, 15);  // past the text: the image
    ReleaseDC(text->getHandle(), dc);
    EXPECT_EQ(right, 0x0000FFu);
}

TEST_F(TextTest, PreferredSizeOfEmptyFields) {
    auto single = field(KIT::SINGLE);
    const Point size = single->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    const graphics::Rectangle trim = single->computeTrim(0, 0, 64, single->getLineHeight());
    EXPECT_EQ(size, Point(trim.width, trim.height));
    auto multi = field(KIT::MULTI);
    multi->setText("a\nb\nc");
    EXPECT_GE(multi->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y, 3 * multi->getLineHeight());
}

using TextClipboardTest = TextTest;

TEST_F(TextClipboardTest, VerifyListenerReplacesAPasteAndTheClipboardStays) {
    auto text = field(KIT::SINGLE);
    const wchar_t pasted[] = L"hello";
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(pasted));
    std::memcpy(GlobalLock(block), pasted, sizeof(pasted));
    GlobalUnlock(block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();

    auto v = verifier(text.get(), [](Event* e) {
        for (char& c : e->text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    });
    text->paste();
    EXPECT_EQ(text->getText(), "HELLO");
    EXPECT_EQ(text->getClipboardText(), "hello");

    text->removeListener(KIT::Verify, v.get());
    text->setTextLimit(7);
    text->paste();  // only what fits
    EXPECT_EQ(text->getText(), "HELLOhe");
}

}  // namespace
