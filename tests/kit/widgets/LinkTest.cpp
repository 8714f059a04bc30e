// The link widget on a real window: one link in a text, a click on it sends
// Selection carrying its href, and an empty text reaches the native control
// as one blank.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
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
    EXPECT_EQ(link->getText(), "a <a href=\"x\">b</a> c");
    LITEM second{};
    second.mask = LIF_ITEMINDEX;
    second.iLink = 1;
    EXPECT_FALSE(SendMessageW(link->getHandle(), LM_GETITEM, 0, reinterpret_cast<LPARAM>(&second)));  // one link only

    // Where the link is: the first point the control's hit test places on it.
    LHITTESTINFO hit{};
    int x = 0;
    for (; x < 200; ++x) {
        hit = LHITTESTINFO{};
        hit.pt = POINT{x, 8};
        if (SendMessageW(link->getHandle(), LM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))) break;
    }
    ASSERT_LT(x, 200);
    std::vector<std::string> texts;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) { texts.push_back(e->text); };
    link->addListener(KIT::Selection, recorder.get());
    PostMessageW(link->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 1, 8));
    PostMessageW(link->getHandle(), WM_LBUTTONUP, 0, MAKELPARAM(x + 1, 8));
    pump(display.get());
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "x");
}

TEST_F(LinkTest, EnterOnTheFocusedLinkSendsSelection) {
    auto link = Link::create(shell.get(), 0);
    link->setBounds(0, 0, 200, 30);
    link->setText("go <a href=\"there\">here</a>");
    shell->open();
    ASSERT_TRUE(link->setFocus());
    std::vector<std::string> texts;
    auto recorder = make<Recorder>();
    recorder->action = [&](Event* e) { texts.push_back(e->text); };
    link->addListener(KIT::Selection, recorder.get());
    SendMessageW(link->getHandle(), WM_KEYDOWN, VK_RETURN, 0);  // swallowed: Enter acts on WM_CHAR
    EXPECT_TRUE(texts.empty());
    SendMessageW(link->getHandle(), WM_CHAR, '\r', 0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "there");
}

TEST_F(LinkTest, EmptyTextIsOneBlankNativelyAndEmptyToTheCaller) {
    auto link = Link::create(shell.get(), 0);
    link->setText("<a>one</a>");
    link->setText("");
    wchar_t shown[8]{};
    GetWindowTextW(link->getHandle(), shown, 8);
    EXPECT_STREQ(shown, L" ");
    EXPECT_EQ(link->getText(), "");
    EXPECT_GT(link->computeSize(KIT::DEFAULT, KIT::DEFAULT, true).y, 0);
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { link->addSelectionListener(nullptr); });
}

}  // namespace
