// Inline input-method composition under Wine. Wine has no input method
// here: the test replaces the Imm32 entry points of the binding with a fake
// input context and sends the WM_IME_* messages an input method would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "support/TextUnits.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/IME.h"

namespace kit::widgets::test {
namespace {

using internal::win32::OS;

// The fake input context: one composition and one result string.
struct FakeContext {
    std::wstring composition;
    std::wstring result;
    LONG cursor = 0;
    std::vector<DWORD> clauses;
    std::vector<BYTE> attributes;
    bool open = true;
    int completions = 0;
};
FakeContext fake;
const HIMC FAKE_HIMC = reinterpret_cast<HIMC>(0x1234);

LONG copyOut(const void* data, size_t bytes, LPVOID buffer, DWORD size) {
    if (!buffer || size == 0) return static_cast<LONG>(bytes);
    const size_t n = std::min<size_t>(bytes, size);
    memcpy(buffer, data, n);
    return static_cast<LONG>(n);
}

HIMC WINAPI fakeGetContext(HWND) { return FAKE_HIMC; }
BOOL WINAPI fakeReleaseContext(HWND, HIMC) { return TRUE; }
BOOL WINAPI fakeGetOpenStatus(HIMC) { return fake.open; }
// The input method's window: records the mouse operations it is told.
std::vector<WPARAM> mouseOperations;
LRESULT CALLBACK imeWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == IME::mouseOperationMessage()) mouseOperations.push_back(wParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
HWND imeWindow = nullptr;
HWND WINAPI fakeDefaultImeWindow(HWND) { return imeWindow; }
BOOL WINAPI fakeNotify(HIMC, DWORD, DWORD, DWORD) {
    ++fake.completions;
    return TRUE;
}
LONG WINAPI fakeGetStringW(HIMC, DWORD kind, LPVOID buffer, DWORD size) {
    switch (kind) {
    case GCS_COMPSTR: return copyOut(fake.composition.data(), fake.composition.size() * 2, buffer, size);
    case GCS_RESULTSTR: return copyOut(fake.result.data(), fake.result.size() * 2, buffer, size);
    case GCS_CURSORPOS: return fake.cursor;
    case GCS_COMPCLAUSE: return copyOut(fake.clauses.data(), fake.clauses.size() * 4, buffer, size);
    default: return 0;
    }
}
LONG WINAPI fakeGetStringA(HIMC, DWORD kind, LPVOID buffer, DWORD size) {
    if (kind != GCS_COMPATTR) return 0;
    return copyOut(fake.attributes.data(), fake.attributes.size(), buffer, size);
}

struct IMETest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        saved = {OS::ImmGetContext,
                 OS::ImmReleaseContext,
                 OS::ImmGetOpenStatus,
                 OS::ImmNotifyIME,
                 OS::ImmGetCompositionStringW,
                 OS::ImmGetCompositionStringA,
                 OS::ImmGetDefaultIMEWnd,
                 OS::IsDBLocale};
        OS::ImmGetDefaultIMEWnd = fakeDefaultImeWindow;
        OS::ImmGetContext = fakeGetContext;
        OS::ImmReleaseContext = fakeReleaseContext;
        OS::ImmGetOpenStatus = fakeGetOpenStatus;
        OS::ImmNotifyIME = fakeNotify;
        OS::ImmGetCompositionStringW = fakeGetStringW;
        OS::ImmGetCompositionStringA = fakeGetStringA;
        OS::IsDBLocale = true;
        fake = FakeContext{};
        canvas = Canvas::create(shell.get(), KIT::NONE);
        ime = IME::create(canvas.get(), KIT::NONE);
        composition = make<Recorder>();
        // The application's text starts the composition at offset 5.
        composition->action = [this](Event* e) {
            details.push_back(e->detail);
            texts.push_back(e->text);
            if (e->detail == KIT::COMPOSITION_SELECTION) {
                stylesWhenAsked = ime->getStyles().size();
                e->start = 5;
                e->end = 5;
            } else {
                starts.push_back(e->start);
                ends.push_back(e->end);
                caret = ime->getCaretOffset();
                ranges = ime->getRanges();
                styles = ime->getStyles();
                commit = ime->getCommitCount();
                e->doit = doit;
            }
        };
        keys = make<Recorder>();
        keys->action = [this](Event* e) { chars.push_back(e->character); };
        canvas->addListener(KIT::KeyDown, keys.get());
    }
    void TearDown() override {
        OS::ImmGetContext = saved.getContext;
        OS::ImmReleaseContext = saved.releaseContext;
        OS::ImmGetOpenStatus = saved.getOpenStatus;
        OS::ImmNotifyIME = saved.notify;
        OS::ImmGetCompositionStringW = saved.getStringW;
        OS::ImmGetCompositionStringA = saved.getStringA;
        OS::ImmGetDefaultIMEWnd = saved.defaultWindow;
        OS::IsDBLocale = saved.dbLocale;
        WidgetFixture::TearDown();
    }
    LRESULT send(UINT msg, WPARAM wParam, LPARAM lParam) {
        return SendMessageW(canvas->getHandle(), msg, wParam, lParam);
    }
    void listen() { ime->addListener(KIT::ImeComposition, composition.get()); }

    struct Saved {
        decltype(OS::ImmGetContext) getContext;
        decltype(OS::ImmReleaseContext) releaseContext;
        decltype(OS::ImmGetOpenStatus) getOpenStatus;
        decltype(OS::ImmNotifyIME) notify;
        decltype(OS::ImmGetCompositionStringW) getStringW;
        decltype(OS::ImmGetCompositionStringA) getStringA;
        decltype(OS::ImmGetDefaultIMEWnd) defaultWindow;
        bool dbLocale;
    } saved{};
    Ref<Canvas> canvas;
    Ref<IME> ime;
    Ref<Recorder> composition, keys;
    std::vector<int> details, starts, ends;
    std::vector<std::string> texts;
    std::vector<char16_t> chars;
    std::vector<int> ranges;
    std::vector<Ref<graphics::TextStyle>> styles;
    int caret = -1, commit = -1;
    size_t stylesWhenAsked = 0;  // clause styles readable while the insertion point is asked
    bool doit = true;
};

TEST_F(IMETest, WithoutListenerTheInputMethodKeepsItsWindow) {
    EXPECT_EQ(canvas->getIME(), ime.get());
    EXPECT_FALSE(ime->isInlineEnabled());
    fake.composition = L"ab";
    send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    EXPECT_EQ(ime->getText(), "");
    EXPECT_EQ(ime->getCompositionOffset(), -1);
}

TEST_F(IMETest, CompositionUpdatesTextCaretAndClauses) {
    listen();
    EXPECT_EQ(send(WM_IME_STARTCOMPOSITION, 0, 0), 1);
    // "かな" + "漢", two clauses; the cursor after the second character.
    fake.composition = L"\u304B\u306A\u6F22";
    fake.cursor = 2;
    fake.clauses = {0, 2, 3, 99};  // the last offset lies beyond the text: clamped
    fake.attributes = {0, 0, 1};
    send(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_CURSORPOS | GCS_COMPCLAUSE | GCS_COMPATTR);
    EXPECT_EQ(details, (std::vector<int>{KIT::COMPOSITION_SELECTION, KIT::COMPOSITION_CHANGED}));
    EXPECT_EQ(texts.back(), "\xE3\x81\x8B\xE3\x81\xAA\xE6\xBC\xA2");
    EXPECT_EQ(starts.back(), 5);
    EXPECT_EQ(caret, 5 + 6) << "the caret is a UTF-8 offset in the application's text";
    EXPECT_EQ(ranges, (std::vector<int>{5, 10, 11, 13, 14, 13}));
    ASSERT_EQ(styles.size(), 3u);
    EXPECT_EQ(stylesWhenAsked, 3u) << "the clauses are read before the insertion point is asked";
    EXPECT_EQ(styles[0]->underlineStyle, KIT::UNDERLINE_SQUIGGLE);
    EXPECT_EQ(styles[1]->underlineStyle, KIT::UNDERLINE_IME_THICK) << "a converted target";

    // The next update replaces the composition in place.
    fake.composition = L"\u304B";
    send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    EXPECT_EQ(starts.back(), 5);
    EXPECT_EQ(ends.back(), 5 + 9);
    // Neither flag: the composition ends with empty text.
    send(WM_IME_COMPOSITION, 0, 0);
    EXPECT_EQ(texts.back(), "");
    EXPECT_EQ(ime->getCompositionOffset(), -1);
}

TEST_F(IMETest, CommitTypesTheTextAsKeys) {
    listen();
    // U+1F600 lies above U+FFFF: it arrives as its surrogate pair.
    fake.result = L"a\u00E9\U0001F600";
    send(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    EXPECT_EQ(details, (std::vector<int>{KIT::COMPOSITION_SELECTION, KIT::COMPOSITION_CHANGED}));
    EXPECT_EQ(starts.back(), 5);
    EXPECT_EQ(ends.back(), 5);
    EXPECT_EQ(commit, 7);
    EXPECT_EQ(chars, (std::vector<char16_t>{u'a', u'\u00E9', 0xD83D, 0xDE00}));
    EXPECT_EQ(ime->getCommitCount(), 0);

    chars.clear();
    doit = false;
    send(WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    EXPECT_TRUE(chars.empty()) << "a vetoed commit types nothing";
}

// A KeyDown listener of the committed text's keys that disposes the canvas
// ends the typing; one that disposes the IME leaves the canvas the rest of
// the text, which is its own.
TEST_F(IMETest, KeyListenersThatDisposeTheCanvasOrTheIMEDuringACommit) {
    listen();
    fake.result = L"abc";
    keys->action = [this](Event* e) {
        chars.push_back(e->character);
        canvas->dispose();
    };
    EXPECT_EQ(send(WM_IME_COMPOSITION, 0, GCS_RESULTSTR), 1);
    EXPECT_EQ(chars, std::vector<char16_t>{u'a'});
    EXPECT_TRUE(canvas->isDisposed());
    EXPECT_TRUE(ime->isDisposed()) << "the canvas takes its IME with it";

    canvas = Canvas::create(shell.get(), KIT::NONE);
    ime = IME::create(canvas.get(), KIT::NONE);
    listen();
    canvas->addListener(KIT::KeyDown, keys.get());
    chars.clear();
    keys->action = [this](Event* e) {
        chars.push_back(e->character);
        ime->dispose();
    };
    EXPECT_EQ(send(WM_IME_COMPOSITION, 0, GCS_RESULTSTR), 1);
    EXPECT_EQ(chars, (std::vector<char16_t>{u'a', u'b', u'c'}));
    EXPECT_TRUE(ime->isDisposed());
    EXPECT_EQ(canvas->getIME(), nullptr);
}

// An IME the canvas never installed outlives it: disposing it later, or
// asking it, touches no canvas.
TEST_F(IMETest, AnIMEOutlivesItsCanvas) {
    Ref<IME> second = IME::create(canvas.get(), KIT::NONE);
    EXPECT_EQ(canvas->getIME(), ime.get()) << "the first IME stays installed";
    canvas->dispose();
    canvas = nullptr;  // the last hold: the canvas is freed
    EXPECT_FALSE(second->isDisposed());
    EXPECT_EQ(second->getText(), "");
    second->dispose();
    EXPECT_TRUE(second->isDisposed());
}

// A subclass may make itself without a canvas: it handles no message.
class PlainIME : public IME {
public:
    PlainIME() = default;
};

TEST_F(IMETest, AnIMEMadeWithoutArgumentsLeavesEveryMessageToTheCanvas) {
    Ref<PlainIME> plain(new PlainIME());
    EXPECT_FALSE(plain->isInlineEnabled());
    fake.composition = L"ab";
    EXPECT_FALSE(plain->wmImeComposition(0, GCS_COMPSTR).has_value());
    EXPECT_FALSE(plain->wmImeStartComposition(0, 0).has_value());
    EXPECT_FALSE(plain->wmKillFocus(0, 0).has_value());
    EXPECT_FALSE(plain->wmLButtonDown(0, 0).has_value());
}

struct FakeImeWindow {
    FakeImeWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = imeWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QlFakeImeWindow";
        RegisterClassW(&wc);
        imeWindow = CreateWindowW(L"QlFakeImeWindow", L"", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        mouseOperations.clear();
    }
    ~FakeImeWindow() {
        DestroyWindow(imeWindow);
        imeWindow = nullptr;
    }
};

// The application tells the point's offset in its UTF-8 text; the input
// method counts UTF-16 units of the composition.
TEST_F(IMETest, ClickPositionsInANonAsciiCompositionAreUtf16Units) {
    FakeImeWindow window;
    listen();
    fake.composition = L"\u304B\u306A\u6F22\U0001F600z";  // かな漢😀z at offset 5: 3 bytes each, 4, 1
    send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    ASSERT_EQ(ime->getText().size(), 14u);
    struct Case {
        int index, count;
        WPARAM position, half;
    } cases[] = {
        {5, 0, 0, 2},  // か, leading half
        {11, 0, 2, 2},  // 漢
        {11, 1, 3, 1},  // 漢, trailing half: after it
        {12, 0, 2, 2},  // a byte inside 漢 counts from its start
        {14, 1, 5, 1},  // after 😀: two units
        {18, 0, 5, 2},  // z
    };
    for (const Case& c : cases) {
        composition->action = [&c](Event* e) {
            if (e->detail != KIT::COMPOSITION_OFFSET) return;
            e->index = c.index;
            e->count = c.count;
        };
        mouseOperations.clear();
        send(WM_LBUTTONDOWN, 0, OS::makeLParam(1, 1));
        ASSERT_EQ(mouseOperations.size(), 1u) << c.index;
        EXPECT_EQ(mouseOperations[0] >> 16, c.position) << c.index << "+" << c.count;
        EXPECT_EQ((mouseOperations[0] >> 8) & 0xFF, c.half) << c.index << "+" << c.count;
    }
    EXPECT_EQ(fake.completions, 0);
}

// Every script's characters, clicked on either half, reach the input
// method as UTF-16 positions (support/TextUnits.h).
TEST_F(IMETest, ClickPositionsAreUtf16UnitsInEveryScript) {
    FakeImeWindow window;
    listen();
    composition->action = [](Event* e) {
        if (e->detail == KIT::COMPOSITION_SELECTION) e->start = e->end = 5;
    };
    for (const auto& script : text_units::scripts()) {
        fake.composition = text_units::wide(script.word);
        send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
        ASSERT_EQ(ime->getText(), script.word) << script.name;
        WPARAM units = 0;  // the character's position in UTF-16 units
        for (size_t byte = 0; byte < script.word.size();) {
            const auto lead = static_cast<unsigned char>(script.word[byte]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            const WPARAM width = length == 4 ? 2 : 1;
            for (int count : {0, 1}) {
                composition->action = [&](Event* e) {
                    if (e->detail == KIT::COMPOSITION_SELECTION) e->start = e->end = 5;
                    if (e->detail != KIT::COMPOSITION_OFFSET) return;
                    e->index = 5 + static_cast<int>(byte);  // the composition starts at offset 5
                    e->count = count;
                };
                mouseOperations.clear();
                send(WM_LBUTTONDOWN, 0, OS::makeLParam(1, 1));
                ASSERT_EQ(mouseOperations.size(), 1u) << script.name << " byte " << byte;
                EXPECT_EQ(mouseOperations[0] >> 16, count ? units + width : units)
                    << script.name << " byte " << byte << "+" << count;
            }
            byte += length;
            units += width;
        }
    }
}

TEST_F(IMETest, ClicksInsideMoveTheInputMethodsCursor) {
    FakeImeWindow window;
    listen();
    fake.composition = L"abcd";
    send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    // The application finds offset 7 (the third composed character) under
    // the point, on its trailing half.
    composition->action = [](Event* e) {
        if (e->detail != KIT::COMPOSITION_OFFSET) return;
        EXPECT_EQ(e->x, 30);
        EXPECT_EQ(e->y, -2) << "coordinates are signed";
        e->index = 7;
        e->count = 1;
    };
    mouseOperations.clear();
    send(WM_LBUTTONDOWN, 0, OS::makeLParam(30, -2));
    ASSERT_EQ(mouseOperations.size(), 1u);
    EXPECT_EQ(mouseOperations[0] & 0xFF, 1u) << "left button down";
    EXPECT_EQ((mouseOperations[0] >> 8) & 0xFF, 1u) << "trailing half";
    EXPECT_EQ(mouseOperations[0] >> 16, 3u) << "position in the composition";
    EXPECT_EQ(fake.completions, 0) << "a click inside does not commit";
}

TEST_F(IMETest, FocusLossAndOutsideClicksCommit) {
    listen();
    fake.composition = L"ab";
    send(WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    composition->action = [](Event* e) {
        if (e->detail == KIT::COMPOSITION_OFFSET) e->index = 0;  // before the composition
    };
    send(WM_LBUTTONDOWN, 0, OS::makeLParam(1, 1));
    EXPECT_EQ(fake.completions, 1);
    send(WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(fake.completions, 2);
    ime->dispose();
    EXPECT_EQ(canvas->getIME(), nullptr);
}

}  // namespace
}  // namespace kit::widgets::test
