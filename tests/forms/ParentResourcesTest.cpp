// What a control takes from its parent while it has no value of its own (the
// background brush, the colours and font it shows) when it moves to another
// parent: it never keeps the old parent's drawing objects, and it hears of
// every inherited value that differs between the two parents.
#include "FormsTestSupport.h"

#include <functional>
#include <string>

#include "forms/drawing/Font.h"
#include "forms/textbox/TextBox.h"

using namespace forms;
using control::Control;
using formstest::Counter;
using formstest::pump;

namespace {

class ParentResources : public formstest::FormsTest {
protected:
    // A panel of the given colour in a shown form.
    kit::Ref<Control> panel(form::Form& f, COLORREF rgb) {
        kit::Ref<Control> p = kit::make<Control>();
        p->setBounds(0, 0, 100, 100);
        p->setBackColor(control::Color::fromRgb(rgb));
        f.controls().add(p.get());
        return p;
    }
    static void paint(Control& c) {
        RedrawWindow(c.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW | RDW_ALLCHILDREN);
        pump();
    }
};

// Two panels of one colour: the moved child and its own child paint with a
// brush that is alive after the first panel is gone, whichever way they moved.
TEST_F(ParentResources, AMovedChildNeverKeepsItsOldParentsBrush) {
    const struct {
        const char* how;
        std::function<void(Control&, Control&)> move;  // (child, new parent)
    } ways[] = {
        {"setParent", [](Control& c, Control& p) { c.setParent(&p); }},
        {"the new parent's add", [](Control& c, Control& p) { p.controls().add(&c); }},
        {"no parent first",
         [](Control& c, Control& p) {
             c.setParent(nullptr);
             c.setParent(&p);
         }},
        {"removed first",
         [](Control& c, Control& p) {
             c.parent()->controls().remove(&c);
             p.controls().add(&c);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        auto f = shownForm();
        f->show();
        kit::Ref<Control> first = panel(*f, RGB(200, 0, 0)), second = panel(*f, RGB(200, 0, 0));
        kit::Ref<Control> child = kit::make<Control>(), inner = kit::make<Control>();
        child->setBounds(0, 0, 50, 50);
        inner->setBounds(0, 0, 20, 20);
        child->controls().add(inner.get());
        first->controls().add(child.get());
        paint(*first);
        ASSERT_EQ(child->backgroundBrush(), first->backgroundBrush()) << "shared while the colour is the parent's";
        way.move(*child, *second);
        first->dispose();
        EXPECT_NE(GetObjectType(child->backgroundBrush()), 0u);
        EXPECT_NE(GetObjectType(inner->backgroundBrush()), 0u);
        paint(*second);
        EXPECT_EQ(child->backgroundBrush(), second->backgroundBrush());
    }
}

// A parent disposed under a child the program keeps: the child, added
// elsewhere, paints with a live brush.
TEST_F(ParentResources, AChildOutlivingItsParentTakesNoneOfItsObjects) {
    auto f = shownForm();
    f->show();
    kit::Ref<Control> first = panel(*f, RGB(0, 150, 0)), second = panel(*f, RGB(0, 150, 0));
    kit::Ref<Control> child = kit::make<Control>();
    child->setBounds(0, 0, 50, 50);
    first->controls().add(child.get());
    paint(*first);
    first->dispose();
    second->controls().add(child.get());
    EXPECT_NE(GetObjectType(child->backgroundBrush()), 0u);
    paint(*second);
}

// The font the child's window was given is the new parent's, and alive
// after the old parent and its font are gone.
TEST_F(ParentResources, AMovedChildsWindowTakesTheNewParentsFont) {
    auto f = shownForm();
    f->show();
    kit::Ref<Control> first = panel(*f, RGB(0, 0, 150)), second = panel(*f, RGB(0, 0, 150));
    first->setFont(kit::make<drawing::Font>("Tahoma", 14.0f, drawing::GraphicsUnit::Pixel));
    second->setFont(kit::make<drawing::Font>("Tahoma", 18.0f, drawing::GraphicsUnit::Pixel));
    auto child = kit::make<textbox::TextBox>();  // a window that keeps the font it is given
    first->controls().add(child.get());
    const auto windowFont = [&] { return reinterpret_cast<HFONT>(SendMessageW(child->handle(), WM_GETFONT, 0, 0)); };
    EXPECT_EQ(windowFont(), first->font()->handle());
    second->controls().add(child.get());
    first->dispose();
    first = nullptr;
    EXPECT_EQ(windowFont(), second->font()->handle());
    EXPECT_NE(GetObjectType(windowFont()), 0u);
}

// The values compared are the old parent's and the new one's: a text box
// that shows its own window colour still hears that the colour it inherits
// changed, as does every inheriting descendant.
TEST_F(ParentResources, AMoveRaisesEveryInheritedValueTheParentsDifferIn) {
    auto f = shownForm();
    kit::Ref<Control> red = panel(*f, RGB(255, 0, 0)), blue = panel(*f, RGB(0, 0, 255));
    kit::Ref<Control> alike = panel(*f, RGB(255, 0, 0));
    auto box = kit::make<textbox::TextBox>();
    red->controls().add(box.get());
    const COLORREF shown = box->backColor().toRgb();
    Counter colour, fore, font;
    formstest::count(box->backColorChanged, colour);
    formstest::count(box->foreColorChanged, fore);
    formstest::count(box->fontChanged, font);
    blue->controls().add(box.get());
    EXPECT_EQ(colour.count, 1) << "red to blue";
    EXPECT_EQ(fore.count, 0);
    EXPECT_EQ(font.count, 0);
    EXPECT_EQ(box->backColor().toRgb(), shown) << "it still shows its own window colour";
    red->controls().add(box.get());
    alike->controls().add(box.get());
    EXPECT_EQ(colour.count, 2) << "red to red is no change";
    box->setParent(nullptr);
    EXPECT_EQ(colour.count, 3) << "red to no parent";
}

}  // namespace
