// The link widget on a real window: one link in a text, a click on it sends
// Selection carrying its href, and an empty text reaches the native control
// as one blank. The native link's class is our module's copy with double
// clicks. Before common controls 6 the link draws itself: its links are hit,
// focused and drawn by the toolkit, and it answers accessibility clients.
#include <gtest/gtest.h>

#include "../accessibility/AccessibleClient.h"
#include "ControlTestSupport.h"
#include "WidgetTestSupport.h"
#include "kit/accessibility/Accessible.h"
#include "kit/graphics/Font.h"
#include "kit/widgets/Composite.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Link.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

using LinkTest = WidgetFixture;

TEST_F(LinkTest, ClickOnTheLinkSendsSelectionWithItsHref) {
    auto link = Link::create(shell.get(), 0);
    link->setBounds(0, 0, 200, 30);
    link->setText("a <a href=\"x\">b</a> c");
    shell->open();
    pump(display.get());
    // getText returns the markup as it was set, not the display text "a b c".
    EXPECT_EQ(link->getText(), "a <a href=\"x\">b</a> c");
    // Link indices start at zero, so index 1 names a second link; LIF_ITEMINDEX alone is set
    // because only whether the lookup succeeds is checked.
    LITEM second{};
    second.mask = LIF_ITEMINDEX;
    second.iLink = 1;
    EXPECT_FALSE(SendMessageW(link->getHandle(), LM_GETITEM, 0, reinterpret_cast<LPARAM>(&second)));  // one link only

    // Where the link is: the first point the control's hit test places on it.
    LHITTESTINFO hit{};
    // x is declared outside the loop so that after the break it holds the first column the hit
    // test places on the link; if no column hits, x ends at 200 and the assertion below stops the
    // test.
    int x = 0;
    for (; x < 200; ++x) {
        // A fresh struct for each probe, so nothing a previous LM_HITTEST wrote into it is sent
        // again.
        hit = LHITTESTINFO{};
        hit.pt = POINT{x, 8};
        if (SendMessageW(link->getHandle(), LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) break;
    }
    ASSERT_LT(x, 200);
    std::vector<std::string> texts;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) { texts.push_back(e->text); };
    link->addListener(KIT::Selection, recorder.get());
    // Pressing one pixel past the first hit column keeps the point on the link. The messages are
    // posted, not sent, so they go through the queue and the pump below dispatches them in order
    // as one click.
    PostMessageW(link->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 1, 8));
    PostMessageW(link->getHandle(), WM_LBUTTONUP, 0, MAKELPARAM(x + 1, 8));
    pump(display.get());
    ASSERT_EQ(texts.size(), 1u);
    // The event carries the href "x", not the link's text "b".
    EXPECT_EQ(texts[0], "x");
}

TEST_F(LinkTest, EnterOnTheFocusedLinkSendsSelection) {
    auto link = Link::create(shell.get(), 0);
    link->setBounds(0, 0, 200, 30);
    link->setText("go <a href=\"there\">here</a>");
    shell->open();
    // The shell is opened first because a hidden window cannot take the focus, and key messages
    // only act on a focused link.
    ASSERT_TRUE(link->setFocus());
    std::vector<std::string> texts;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) { texts.push_back(e->text); };
    link->addListener(KIT::Selection, recorder.get());
    SendMessageW(link->getHandle(), WM_KEYDOWN, VK_RETURN, 0);  // swallowed: Enter acts on WM_CHAR
    EXPECT_TRUE(texts.empty());
    // SendMessageW runs the window procedure before it returns, so the Selection has already
    // arrived when texts is checked, with no pump.
    SendMessageW(link->getHandle(), WM_CHAR, '\r', 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "there");
}

TEST_F(LinkTest, EmptyTextIsOneBlankNativelyAndEmptyToTheCaller) {
    auto link = Link::create(shell.get(), 0);
    // A text with a link comes first, so the empty text replaces real content rather than an empty
    // control.
    link->setText("<a>one</a>");
    link->setText("");
    wchar_t shown[8]{};
    GetWindowTextW(link->getHandle(), shown, 8);
    // The native window holds a single blank, while getText below still returns the empty string
    // the caller set.
    EXPECT_STREQ(shown, L" ");
    EXPECT_EQ(link->getText(), "");
    EXPECT_GT(link->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y, 0);
    // A null listener is refused with ERROR_ARGUMENT_NULL rather than ignored.
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { link->addSelectionListener(nullptr); });
}

TEST_F(LinkTest, NativeLinkIsOurCopyOfTheClassWithDoubleClicks) {
    auto link = Link::create(shell.get(), 0);
    HWND hwnd = link->getHandle();
    // CS_DBLCLKS in the class style makes the window receive double-click messages.
    EXPECT_TRUE(GetClassLongPtrW(hwnd, GCL_STYLE) & CS_DBLCLKS);
    // The class's module equals this process's executable module, so the class was registered from
    // it and not from the system's library.
    EXPECT_EQ(reinterpret_cast<HMODULE>(GetClassLongPtrW(hwnd, GCLP_HMODULE)), GetModuleHandleW(nullptr));
}

TEST_F(LinkTest, TheFontsALinkShowedOutliveIt) {
    // The system font, and a font of the application's, each shown by a link
    // that goes by its own dispose or with its parent.
    auto own = graphics::Font::create(display.get(), "Tahoma", 11, KIT::BOLD);
    // The null entry skips setFont, leaving the link on the system font; the other entry is the
    // application's own bold font.
    for (graphics::Font* font : {static_cast<graphics::Font*>(nullptr), own.get()}) {
        for (bool withParent : {false, true}) {
            auto parent = Composite::create(shell.get(), KIT::NONE);
            auto link = Link::create(parent.get(), 0);
            link->setText("a <a>link</a>");
            if (font) link->setFont(font);
            // WM_GETFONT returns the handle the native control was last given; it is taken before
            // the link ends.
            HFONT shown = reinterpret_cast<HFONT>(SendMessageW(link->getHandle(), WM_GETFONT, 0, 0));
            ASSERT_NE(shown, nullptr);
            if (withParent)
                parent->dispose();
            else
                link->dispose();
            // GetObjectType still answers OBJ_FONT only while the handle is a live font, so the
            // link's end must not have deleted a font it only showed.
            EXPECT_EQ(GetObjectType(shown), static_cast<DWORD>(OBJ_FONT))
                << (font ? "own font" : "system font") << (withParent ? ", with its parent" : ", by itself");
            // After the link's own dispose its parent is still alive; disposing it here keeps the
            // passes from piling composites up.
            if (!parent->isDisposed()) parent->dispose();
        }
    }
    // After all four links have ended, the display's system font is still a valid font.
    EXPECT_EQ(GetObjectType(display->getSystemFont()->handle), static_cast<DWORD>(OBJ_FONT));
    // The application's font is the test's to dispose, once no link shows it.
    own->dispose();
}

// Common controls before version 6: the link draws itself.
class SelfDrawnLinkTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        // With the major version at 5, links made in these tests take the self-drawn path.
        internal::win32::OS::COMCTL32_MAJOR = 5;
    }
    void TearDown() override {
        // Puts back the version read into major, so later tests see the real one.
        internal::win32::OS::COMCTL32_MAJOR = major;
        WidgetFixture::TearDown();
    }
    Ref<Link> makeLink(const std::string& text) {
        auto link = Link::create(shell.get(), 0);
        // Fixed bounds give the link rectangles and the 300 by 40 image printed below a known
        // frame.
        link->setBounds(0, 0, 300, 40);
        link->setText(text);
        return link;
    }
    // The middle of link `index`'s first rectangle, as lParam.
    static LPARAM onLink(Link* link, int index) {
        std::vector<graphics::Rectangle> rects = link->getLinkRectangles(index);
        EXPECT_FALSE(rects.empty());
        // After the failed expectation, 0 is returned so the test goes on without indexing an
        // empty vector.
        if (rects.empty()) return 0;
        // For a rectangle at x 40, y 2, width 60, height 14 this gives the point (70, 9).
        return MAKELPARAM(rects[0].x + rects[0].width / 2, rects[0].y + rects[0].height / 2);
    }

    // Member initialisers run when the fixture is built, before SetUp overwrites the global, so
    // major holds the real version.
    const int major = internal::win32::OS::COMCTL32_MAJOR;
};

TEST_F(SelfDrawnLinkTest, ClicksOnALinkSendItsIdAndPressAndReleaseMustMeet) {
    auto link = makeLink("Visit <a href=\"page\">the site</a> now, <a>or this</a>");
    wchar_t cls[64]{};
    GetClassNameW(link->getHandle(), cls, 64);
    // Any class name but SysLink shows the native link class is not in use.
    EXPECT_STRNE(cls, L"SysLink");
    std::vector<std::string> texts;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) { texts.push_back(e->text); };
    link->addListener(KIT::Selection, recorder.get());
    HWND hwnd = link->getHandle();
    const LPARAM first = onLink(link.get(), 0), second = onLink(link.get(), 1);
    const LPARAM outside = MAKELPARAM(1, 1);  // on "Visit"
    struct Case {
        LPARAM down, up;
        std::vector<std::string> sent;
    } cases[] = {
        {first, first, {"page"}}, {second, second, {"or this"}},  // no href: the link's own text
        {first, outside, {}},     {outside, first, {}},          {first, second, {}},
    };
    // A Selection is sent only when press and release fall on the same link; pressing on one and
    // releasing outside it or on the other link sends nothing.
    for (const Case& c : cases) {
        texts.clear();
        SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, c.down);
        SendMessageW(hwnd, WM_LBUTTONUP, 0, c.up);
        EXPECT_EQ(texts, c.sent);
    }
}

TEST_F(SelfDrawnLinkTest, TabMovesAmongTheLinksBeforeLeavingAndEnterSendsTheFocusedOne) {
    auto link = makeLink("<a href=\"one\">1</a> and <a href=\"two\">2</a>");
    HWND hwnd = link->getHandle();
    // The text holds links, so the control is a tab stop.
    EXPECT_TRUE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_TABSTOP);
    std::vector<std::string> texts;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) { texts.push_back(e->text); };
    link->addListener(KIT::Selection, recorder.get());
    // The first link has the focus: Tab stays in the control.
    EXPECT_TRUE(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
    // The Tab character moves the focus from the first link to the second.
    SendMessageW(hwnd, WM_CHAR, '\t', 0);
    // On the last link Tab leaves.
    EXPECT_FALSE(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
    SendMessageW(hwnd, WM_CHAR, '\t', 0);  // stays on the last link
    // Enter and Space each send the focused link's href, so "two" arrives twice.
    SendMessageW(hwnd, WM_CHAR, '\r', 0);
    SendMessageW(hwnd, WM_CHAR, ' ', 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"two", "two"}));

    // A text without links is no tab stop and takes no keys.
    link->setText("plain");
    EXPECT_FALSE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_TABSTOP);
    // With no links the control reports itself as static to dialog navigation.
    EXPECT_TRUE(SendMessageW(hwnd, WM_GETDLGCODE, 0, 0) & DLGC_STATIC);
    // Enter sends nothing here, so the count stays at the two earlier events.
    SendMessageW(hwnd, WM_CHAR, '\r', 0);
    EXPECT_EQ(texts.size(), 2u);
}

TEST_F(SelfDrawnLinkTest, LinksAreDrawnInTheLinkColourOrGrayedWhenDisabled) {
    auto link = makeLink("<a>aaaaaaaa</a>");
    const COLORREF linkColour = GetSysColor(COLOR_HOTLIGHT), gray = GetSysColor(COLOR_GRAYTEXT);
    auto countOf = [&](COLORREF colour) {
        Ref<graphics::ImageData> data = printed(display.get(), link.get(), 300, 40)->getImageData();
        int n = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 300; ++x) {
                graphics::RGB rgb = data->palette->getRGB(data->getPixel(x, y));
                // A COLORREF keeps red in the low byte, then green, then blue, so the pixel is
                // packed the same way before comparing; red 0, green 102, blue 204 packs to
                // 0xCC6600.
                n += (rgb.blue << 16 | rgb.green << 8 | rgb.red) == static_cast<int>(colour);
            }
        }
        return n;
    };
    EXPECT_GT(countOf(linkColour), 0);
    link->setEnabled(false);
    // Disabled, no pixel keeps the link colour and some turn gray.
    EXPECT_EQ(countOf(linkColour), 0);
    EXPECT_GT(countOf(gray), 0);
}

TEST_F(SelfDrawnLinkTest, PreferredSizeWithNoWidthLaysTheWordsOutOneALine) {
    auto link = makeLink("one <a>two</a> three");
    const int border = link->getBorderWidth();
    graphics::Point free = link->computeSize(KIT::DEFAULT, KIT::DEFAULT, true);
    graphics::Point narrow = link->computeSize(0, KIT::DEFAULT, true);
    // A width hint of 0 leaves only the border on each side, and wrapping the words one to a line
    // makes the height exceed the free layout's.
    EXPECT_EQ(narrow.x, 2 * border);
    EXPECT_GT(narrow.y, free.y);
    EXPECT_GT(free.x, 2 * border);
}

TEST_F(SelfDrawnLinkTest, AccessibilityClientsSeeAFocusableLinkNamedByItsText) {
    auto link = makeLink("Visit <a href=\"page\">the site</a>");
    Ref<accessibility::Accessible> accessible = link->getAccessible();
    BSTR name = nullptr;
    ASSERT_EQ(accessible->get_accName(kit_test::accSelf(), &name), S_OK);
    // The name is the display text with the tags removed.
    EXPECT_EQ(kit_test::takeBstr(name), L"Visit the site");
    VARIANT role;
    VariantInit(&role);
    ASSERT_EQ(accessible->get_accRole(kit_test::accSelf(), &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_LINK);
    VARIANT state;
    VariantInit(&state);
    ASSERT_EQ(accessible->get_accState(kit_test::accSelf(), &state), S_OK);
    // Both flags are masked together: the link is focusable but does not hold the focus.
    EXPECT_EQ(state.lVal & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED), STATE_SYSTEM_FOCUSABLE);
    long count = -1;
    ASSERT_EQ(accessible->get_accChildCount(&count), S_OK);
    // The links inside are not reported as accessible children.
    EXPECT_EQ(count, 0);
}

}  // namespace
