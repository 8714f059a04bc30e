/*
 * Tests how a ControlEditor places an editing control over its parent's client area. computeBounds
 * turns the alignment, grab and minimum-size fields into a rectangle, and setEditor shows the
 * control and places it there. Resizes, clicks and scroll-bar selections on the parent place it
 * again. Disposing the editor, or letting it go out of scope, removes its listeners from the
 * parent and its bars, and the control itself is never disposed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/ControlEditor.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/ScrollBar.h"

namespace kit::custom {
namespace {

using graphics::Rectangle;
using widgets::test::WidgetFixture;

// The composite has both scroll bars, so getVerticalBar() exists for the scroll case. area is read
// after setBounds, so expected rectangles come from the client area and not from the 300x200
// bounds.
struct ControlEditorTest : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        composite = widgets::Composite::create(shell.get(), KIT::H_SCROLL | KIT::V_SCROLL);
        composite->setBounds(0, 0, 300, 200);
        area = composite->getClientArea();
        field = widgets::Canvas::create(composite.get(), 0);
    }
    Ref<widgets::Composite> composite;
    Ref<widgets::Canvas> field;
    Rectangle area{0, 0, 0, 0};
};

TEST_F(ControlEditorTest, SizingAndAlignmentOverTheClientArea) {
    struct Case {
        int hAlign, vAlign;
        bool grabH, grabV;
        int minW, minH;
        Rectangle expected;
    };
    // One editor serves every case. computeBounds reads the public fields afresh on each call, so
    // the fields are simply overwritten between cases.
    auto editor = ControlEditor::create(composite.get());
    const int w = area.width, h = area.height;
    // For a client width of 280, RIGHT with a minimum width of 50 gives x 230. A grabbed width of
    // w + 20 keeps the minimum, since it is larger than the client width. With INT_MIN minimums,
    // RIGHT would need w - INT_MIN, which overflows int, so the position saturates at INT_MAX.
    // CENTER computes the sum in 64 bits and halves it, so the result fits. The unknown alignment
    // 7 is laid out like CENTER.
    const Case cases[] = {
        {KIT::CENTER, KIT::CENTER, false, false, 0, 0, Rectangle(w / 2, h / 2, 0, 0)},
        {KIT::CENTER, KIT::CENTER, true, true, 0, 0, Rectangle(0, 0, w, h)},
        {KIT::RIGHT, KIT::TOP, false, false, 50, 10, Rectangle(w - 50, 0, 50, 10)},
        {KIT::LEFT, KIT::BOTTOM, true, false, w + 20, 10, Rectangle(0, h - 10, w + 20, 10)},
        // Minimum sizes at the ends of int: positions stop at the largest int.
        {KIT::RIGHT, KIT::BOTTOM, false, false, INT_MIN, INT_MIN, Rectangle(INT_MAX, INT_MAX, INT_MIN, INT_MIN)},
        {KIT::CENTER, KIT::CENTER, false, false, INT_MIN, INT_MIN,
         Rectangle(static_cast<int>((w - int64_t{INT_MIN}) / 2), static_cast<int>((h - int64_t{INT_MIN}) / 2), INT_MIN,
                   INT_MIN)},
        {KIT::RIGHT, KIT::BOTTOM, true, true, INT_MAX, INT_MAX, Rectangle(w - INT_MAX, h - INT_MAX, INT_MAX, INT_MAX)},
        {7, 7, false, false, 40, 20, Rectangle((w - 40) / 2, (h - 20) / 2, 40, 20)},
    };
    for (const Case& c : cases) {
        editor->horizontalAlignment = c.hAlign;
        editor->verticalAlignment = c.vAlign;
        editor->grabHorizontal = c.grabH;
        editor->grabVertical = c.grabV;
        editor->minimumWidth = c.minW;
        editor->minimumHeight = c.minH;
        // The message prints hAlign and minW so a failing case can be told apart.
        EXPECT_EQ(editor->computeBounds(), c.expected) << c.hAlign << " " << c.minW;
    }
    // The last case's settings (alignment 7, 40x20) are still in place, so setEditor puts the
    // control at that centred rectangle.
    editor->setEditor(field.get());
    EXPECT_TRUE(field->getVisible());
    EXPECT_EQ(field->getBounds(), Rectangle((w - 40) / 2, (h - 20) / 2, 40, 20));
    editor->dispose();
}

TEST_F(ControlEditorTest, ResizesClicksAndScrollsPlaceTheEditorAgain) {
    auto editor = ControlEditor::create(composite.get());
    // Grabbing both ways makes the expected bounds exactly the client area, whatever its size.
    editor->grabHorizontal = editor->grabVertical = true;
    editor->setEditor(field.get());
    // The control is moved to a dummy 1x1 rectangle before each event, so only a fresh placement
    // can bring it back to the client area.
    field->setBounds(1, 1, 1, 1);
    composite->setBounds(0, 0, 250, 150);
    EXPECT_EQ(field->getBounds(), composite->getClientArea()) << "resize";
    field->setBounds(1, 1, 1, 1);
    // An empty Event is enough. The editor only needs to be told that something happened.
    composite->notifyListeners(KIT::MouseDown, make<widgets::Event>());
    EXPECT_EQ(field->getBounds(), composite->getClientArea()) << "click";
    field->setBounds(1, 1, 1, 1);
    // A Selection on the vertical bar stands in for a scroll.
    composite->getVerticalBar()->notifyListeners(KIT::Selection, make<widgets::Event>());
    EXPECT_EQ(field->getBounds(), composite->getClientArea()) << "scroll";

    // After dispose, neither a resize nor a KeyDown moves the control again.
    editor->dispose();
    field->setBounds(1, 1, 1, 1);
    composite->setBounds(0, 0, 300, 200);
    composite->notifyListeners(KIT::KeyDown, make<widgets::Event>());
    EXPECT_EQ(field->getBounds(), Rectangle(1, 1, 1, 1)) << "a disposed editor is unhooked";
    EXPECT_FALSE(field->isDisposed()) << "the editing control stays";
}

// What an editor adds to its parent and the parent's bars.
std::vector<size_t> listenersOn(widgets::Composite& parent) {
    std::vector<size_t> counts;
    // The five parent event types come first, then each bar's Selection. The order is fixed so
    // that two results compare element by element.
    for (EventType type : {KIT::KeyDown, KIT::KeyUp, KIT::MouseDown, KIT::MouseUp, KIT::Resize})
        counts.push_back(parent.getListeners(type).size());
    counts.push_back(parent.getHorizontalBar()->getListeners(KIT::Selection).size());
    counts.push_back(parent.getVerticalBar()->getListeners(KIT::Selection).size());
    return counts;
}

TEST_F(ControlEditorTest, AnEditorObjectThatIsGoneTakesItsListenersWithIt) {
    const std::vector<size_t> before = listenersOn(*composite);
    // Each editor is a temporary that dies at the end of the statement. Equal counts afterwards
    // show that every dead editor took its listeners with it.
    for (int i = 0; i < 20; ++i) ControlEditor::create(composite.get())->setEditor(field.get());
    EXPECT_EQ(listenersOn(*composite), before);
    WeakRef<ControlEditor> gone;
    {
        auto editor = ControlEditor::create(composite.get());
        editor->grabHorizontal = editor->grabVertical = true;
        editor->setEditor(field.get());
        // A weak reference only observes the editor, so leaving the block must end its lifetime.
        gone = editor;
    }
    EXPECT_TRUE(gone.expired()) << "the parent's listeners must not keep the editor alive";
    field->setBounds(1, 1, 1, 1);
    // A resize, a MouseUp and a scroll all reach the parent's listeners. None of them may touch
    // the control once the editor is gone.
    composite->setBounds(0, 0, 120, 80);
    composite->notifyListeners(KIT::MouseUp, make<widgets::Event>());
    composite->getVerticalBar()->notifyListeners(KIT::Selection, make<widgets::Event>());
    EXPECT_EQ(field->getBounds(), Rectangle(1, 1, 1, 1)) << "nothing places the control any more";
    EXPECT_FALSE(field->isDisposed());
}

// A disposed editor holds no parent: what is asked of it after places
// nothing and answers an empty rectangle.
TEST_F(ControlEditorTest, ADisposedEditorPlacesNothing) {
    // A disposed editor answers computeBounds with an empty rectangle. After that, setEditor,
    // layout and scroll(nullptr) leave the control where it is, and a second dispose is accepted.
    auto editor = ControlEditor::create(composite.get());
    editor->grabHorizontal = editor->grabVertical = true;
    editor->dispose();
    field->setBounds(1, 1, 1, 1);
    EXPECT_EQ(editor->computeBounds(), Rectangle(0, 0, 0, 0));
    editor->setEditor(field.get());
    editor->layout();
    editor->scroll(nullptr);
    EXPECT_EQ(field->getBounds(), Rectangle(1, 1, 1, 1));
    editor->dispose();
}

}  // namespace
}  // namespace kit::custom
