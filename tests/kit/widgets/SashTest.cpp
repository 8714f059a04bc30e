// Sashes on real windows: a drag reports every proposed position in the
// parent (kept inside it) and the final one, listeners can refuse a drag or
// a step, a smooth sash moves itself, and the arrow keys step by 9 pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "WidgetTestSupport.h"
#include "kit/widgets/Sash.h"

using namespace kit;
using namespace kit::widgets;
using namespace kit::widgets::test;

namespace {

struct SashTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        area = Composite::create(shell.get(), 0);
        area->setBounds(0, 0, 300, 200);
    }
    Ref<Sash> makeSash(int style) {
        auto sash = Sash::create(area.get(), style);
        sash->setBounds(100, 0, 3, 200);
        events = make<Recorder>();
        events->action = [this](Event* e) {
            seen.push_back({e->x, e->y, e->width, e->height, e->detail});
            if (veto) e->doit = false;
        };
        sash->addListener(KIT::Selection, events.get());
        return sash;
    }
    static LPARAM at(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }
    struct Seen {
        int x, y, width, height, detail;
        bool operator==(const Seen&) const = default;
    };
    Ref<Composite> area;
    Ref<Recorder> events;
    std::vector<Seen> seen;
    bool veto = false;
};

TEST_F(SashTest, DragReportsPositionsInsideTheParentThenTheFinalOne) {
    auto sash = makeSash(KIT::VERTICAL);
    HWND h = sash->getHandle();
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at(1, 5));
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(-49, 5));  // 50 to the left
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(-49, 60));  // across the axis: unchanged, nothing sent
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(-500, 5));  // stops at the left edge
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(900, 5));  // stops at the right edge
    SendMessageW(h, WM_LBUTTONUP, 0, at(900, 5));
    const std::vector<Seen> expected = {
        {100, 0, 3, 200, KIT::DRAG}, {50, 0, 3, 200, KIT::DRAG}, {0, 0, 3, 200, KIT::DRAG},
        {297, 0, 3, 200, KIT::DRAG}, {297, 0, 3, 200, 0},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(sash->getBounds().x, 100);  // a plain sash leaves moving to its listener
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(-20, 5));  // the drag is over
    EXPECT_EQ(seen.size(), expected.size());
}

TEST_F(SashTest, RefusedPressStartsNoDragAndRefusedStepsKeepThePosition) {
    auto sash = makeSash(KIT::VERTICAL);
    HWND h = sash->getHandle();
    veto = true;
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at(1, 5));
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(-49, 5));
    SendMessageW(h, WM_LBUTTONUP, 0, at(-49, 5));
    EXPECT_EQ(seen.size(), 1u);

    seen.clear();
    veto = false;
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at(1, 5));
    veto = true;
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(-49, 5));  // refused: stays at 100
    veto = false;
    SendMessageW(h, WM_LBUTTONUP, 0, at(-49, 5));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2].x, 100);
}

TEST_F(SashTest, SmoothSashFollowsTheDragItself) {
    auto sash = makeSash(KIT::HORIZONTAL | KIT::SMOOTH);
    sash->setBounds(0, 100, 300, 3);
    HWND h = sash->getHandle();
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at(5, 1));
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(5, -29));
    EXPECT_EQ(sash->getBounds().y, 70);
    EXPECT_EQ(seen.back().detail, 0);  // smooth drags carry no drag detail
    SendMessageW(h, WM_LBUTTONUP, 0, at(5, -29));
    EXPECT_EQ(sash->getBounds().y, 70);
}

TEST_F(SashTest, ArrowKeysAlongTheAxisStepByNinePixels) {
    auto sash = makeSash(KIT::VERTICAL);
    HWND h = sash->getHandle();
    SendMessageW(h, WM_KEYDOWN, VK_RIGHT, 0);
    SendMessageW(h, WM_KEYDOWN, VK_UP, 0);  // across the axis
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (Seen{109, 0, 3, 200, 0}));
}

// Ctrl makes an arrow step one pixel; arrows while the left button is held
// do nothing (the thread's key state is what the sash reads).
TEST_F(SashTest, CtrlArrowStepsOnePixelAndAHeldButtonStopsTheKeys) {
    auto sash = makeSash(KIT::HORIZONTAL);
    sash->setBounds(0, 100, 300, 3);
    HWND h = sash->getHandle();
    BYTE saved[256]{};
    GetKeyboardState(saved);
    auto press = [&](int key, UINT arrow) {
        BYTE keys[256];
        std::copy(std::begin(saved), std::end(saved), keys);
        if (key) keys[key] = 0x80;
        SetKeyboardState(keys);
        SendMessageW(h, WM_KEYDOWN, arrow, 0);
        SetKeyboardState(saved);
    };
    press(VK_CONTROL, VK_DOWN);
    press(VK_CONTROL, VK_LEFT);  // across the axis
    press(VK_LBUTTON, VK_UP);
    press(0, VK_UP);
    const std::vector<Seen> expected = {{0, 101, 300, 3, 0}, {0, 91, 300, 3, 0}};
    EXPECT_EQ(seen, expected);
}

// A listener that disposes the sash or its parent at any step of a drag
// ends it there: no later event, nothing touched afterwards.
TEST_F(SashTest, ListenerThatDisposesTheSashOrItsParentEndsTheDrag) {
    for (int step = 0; step < 3; ++step) {
        for (bool parent : {false, true}) {
            SCOPED_TRACE(testing::Message() << "step " << step << (parent ? " parent" : " sash"));
            auto sash = makeSash(KIT::VERTICAL);
            HWND h = sash->getHandle();
            int sent = 0;
            events->action = [&](Event*) {
                if (sent++ != step) return;
                if (parent) {
                    area->dispose();
                } else {
                    sash->dispose();
                }
            };
            SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, at(1, 5));
            if (IsWindow(h)) SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, at(-49, 5));
            if (IsWindow(h)) SendMessageW(h, WM_LBUTTONUP, 0, at(-49, 5));
            EXPECT_EQ(sent, step + 1);
            EXPECT_TRUE(sash->isDisposed());
            if (area->isDisposed()) {
                area = Composite::create(shell.get(), 0);
                area->setBounds(0, 0, 300, 200);
            }
        }
    }
}

TEST_F(SashTest, StylesAndPreferredSizes) {
    auto both = Sash::create(area.get(), KIT::HORIZONTAL | KIT::VERTICAL);
    EXPECT_EQ(both->getStyle() & (KIT::HORIZONTAL | KIT::VERTICAL), KIT::HORIZONTAL);
    EXPECT_EQ(both->computeSize(KIT::DEFAULT, KIT::DEFAULT, true), graphics::Point(64, 3));
    auto vertical = Sash::create(area.get(), KIT::VERTICAL);
    EXPECT_EQ(vertical->computeSize(KIT::DEFAULT, 10, true), graphics::Point(3, 10));
    expectError(KIT::ERROR_ARGUMENT_NULL, [&] { vertical->addSelectionListener(nullptr); });
}

}  // namespace
