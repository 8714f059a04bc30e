// Properties whose change makes a new window, changed twice and beside other
// changes: in one handler or with the loop run between, the control and its
// window must end as a fresh control made with the final values.
#include "FormsTestSupport.h"

#include "forms/button/Button.h"
#include "forms/textbox/TextBox.h"

#include <functional>
#include <sstream>
#include <string>

using namespace forms;
using button::Button;
using control::ContentAlignment;
using control::Control;
using formstest::pump;
using textbox::TextBox;

namespace {

// What the control says of itself beside what its window says.
std::string describe(Control& c, uint32_t styleBits) {
    std::ostringstream o;
    HWND w = c.handle();
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, GetParent(w), reinterpret_cast<POINT*>(&r), 2);
    wchar_t text[64]{};
    GetWindowTextW(w, text, 64);
    std::string native;
    for (const wchar_t* p = text; *p; ++p) native += static_cast<char>(*p);  // the samples are ASCII
    const auto b = c.bounds();
    o << "style " << std::hex << (static_cast<uint32_t>(GetWindowLongPtrW(w, GWL_STYLE)) & styleBits) << std::dec
      << " visible " << c.visible() << '/' << IsWindowVisible(w) << " enabled " << c.enabled() << '/'
      << IsWindowEnabled(w) << " text '" << c.text() << "'/'" << native << "' bounds " << b.x << ',' << b.y << ','
      << b.width << ',' << b.height << '/' << r.left << ',' << r.top << ',' << r.right - r.left << ','
      << r.bottom - r.top << " parent " << (c.parent() ? c.parent()->handle() == GetParent(w) : true) << " focused "
      << c.focused();
    return o.str();
}

// One property that needs a new window: how to make a control, set the
// property to one of two values, and read it back.
struct Property {
    const char* name;
    std::function<kit::Ref<Control>()> make;
    std::function<void(Control&, int)> set;  // value 0 or 1
    std::function<std::string(Control&)> read;
    uint32_t styleBits;  // the window's style bits the property and the changes below own
};

constexpr uint32_t Common = WS_VISIBLE | WS_DISABLED;

const Property properties[] = {
    {"TextBox.multiline", [] { return kit::Ref<Control>(kit::make<TextBox>()); },
     [](Control& c, int v) { static_cast<TextBox&>(c).setMultiline(v != 0); },
     [](Control& c) {
         // The edit control keeps its kind from its creation, whatever its style says later;
         // a single-line one refuses to scroll (the texts here are one line: nothing moves).
         const bool nativeMultiline = SendMessageW(c.handle(), EM_SCROLL, SB_LINEUP, 0) != 0;
         return std::to_string(static_cast<TextBox&>(c).multiline()) + '/' + std::to_string(nativeMultiline);
     },
     Common | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL},
    {"Button.textAlign", [] { return kit::Ref<Control>(kit::make<Button>()); },
     [](Control& c, int v) {
         static_cast<Button&>(c).setTextAlign(v ? ContentAlignment::TopRight : ContentAlignment::BottomLeft);
     },
     [](Control& c) { return std::to_string(static_cast<int>(static_cast<Button&>(c).textAlign())); },
     Common | BS_LEFT | BS_RIGHT | BS_TOP | BS_BOTTOM},
};

// A change made beside the property's, and the state it starts from.
struct Change {
    const char* name;
    std::function<void(Control&)> before;  // the state the change starts from, set before the window exists
    std::function<void(Control&, Control& otherParent)> apply;
};

const Change changes[] = {
    {"nothing", [](Control&) {}, [](Control&, Control&) {}},
    {"hide", [](Control&) {}, [](Control& c, Control&) { c.setVisible(false); }},
    {"show", [](Control& c) { c.setVisible(false); }, [](Control& c, Control&) { c.setVisible(true); }},
    {"disable", [](Control&) {}, [](Control& c, Control&) { c.setEnabled(false); }},
    {"enable", [](Control& c) { c.setEnabled(false); }, [](Control& c, Control&) { c.setEnabled(true); }},
    {"text", [](Control& c) { c.setText("old"); }, [](Control& c, Control&) { c.setText("new"); }},
    {"bounds", [](Control&) {}, [](Control& c, Control&) { c.setBounds(30, 40, 120, 50); }},
    {"parent", [](Control&) {}, [](Control& c, Control& other) { c.setParent(&other); }},
    {"focus", [](Control&) {}, [](Control& c, Control&) { c.findForm()->focusControl(c); }},
};

class Recreate : public formstest::FormsTest {
protected:
    void SetUp() override {
        for (auto* f : {&form_, &other_}) {
            *f = shownForm();
            (*f)->show();
        }
        other_->setLocation(340, 20);
    }
    // A control of the property's kind in the first form, in the change's
    // starting state, the property at value `initial`.
    kit::Ref<Control> place(const Property& p, const Change& ch, int initial) {
        kit::Ref<Control> c = p.make();
        c->setBounds(10, 10, 100, 40);
        p.set(*c, initial);
        ch.before(*c);
        form_->controls().add(c.get());
        return c;
    }
    std::string where(Control& c) const { return c.parent() == other_.get() ? " in the other form" : ""; }
    kit::Ref<form::Form> form_, other_;
};

// Both orders of the pair: A then not-A, the change between or after them.
TEST_F(Recreate, TwoChangesAndAnotherEndAsAFreshControlWithTheFinalValues) {
    for (const Property& p : properties)
        for (const Change& ch : changes)
            for (int a : {0, 1})
                for (bool changeBetween : {true, false})
                    for (bool loopBetween : {false, true}) {
                        SCOPED_TRACE(std::string(p.name) + " set " + std::to_string(a) + ", then " +
                                     std::to_string(!a) + ", " + ch.name + (changeBetween ? " between" : " after") +
                                     (loopBetween ? ", the loop run between the steps" : ", in one handler"));
                        formstest::activate(*form_);
                        kit::Ref<Control> c = place(p, ch, !a);
                        pump();
                        auto step = [&](const std::function<void()>& f) {
                            f();
                            if (loopBetween) pump();
                        };
                        step([&] { p.set(*c, a); });
                        if (changeBetween) step([&] { ch.apply(*c, *other_); });
                        step([&] { p.set(*c, !a); });
                        if (!changeBetween) step([&] { ch.apply(*c, *other_); });
                        pump();
                        const std::string actual = p.read(*c) + " " + describe(*c, p.styleBits) + where(*c);
                        c->dispose();
                        pump();

                        formstest::activate(*form_);
                        kit::Ref<Control> fresh = place(p, ch, !a);
                        pump();
                        ch.apply(*fresh, *other_);
                        pump();
                        EXPECT_EQ(actual, p.read(*fresh) + " " + describe(*fresh, p.styleBits) + where(*fresh));
                        fresh->dispose();
                        pump();
                    }
}

// The form's own property that makes a new window: shown in the task bar.
TEST_F(Recreate, AFormLeftOutOfTheTaskBarTwiceAndShownOrHiddenEndsAsAFreshOne) {
    struct FormChange {
        const char* name;
        std::function<void(form::Form&)> apply;
        bool visible;
    } formChanges[] = {
        {"nothing", [](form::Form&) {}, true},
        {"hide", [](form::Form& f) { f.setVisible(false); }, false},
        {"text", [](form::Form& f) { f.setText("new"); }, true},
        {"bounds", [](form::Form& f) { f.setBounds(50, 60, 320, 240); }, true},
    };
    for (const auto& ch : formChanges)
        for (bool loopBetween : {false, true}) {
            SCOPED_TRACE(std::string(ch.name) + (loopBetween ? ", the loop run between" : ", in one handler"));
            auto f = shownForm();
            f->show();
            pump();
            auto step = [&](const std::function<void()>& s) {
                s();
                if (loopBetween) pump();
            };
            step([&] { f->setShowInTaskbar(false); });
            step([&] { ch.apply(*f); });
            step([&] { f->setShowInTaskbar(true); });
            step([&] { f->setShowInTaskbar(false); });
            pump();
            EXPECT_EQ(f->visible(), ch.visible);
            EXPECT_EQ(IsWindowVisible(f->handle()) != 0, ch.visible);
            EXPECT_FALSE(GetWindowLongPtrW(f->handle(), GWL_EXSTYLE) & WS_EX_APPWINDOW);
            // What the control says follows its window afterwards too.
            f->setVisible(!ch.visible);
            pump();
            EXPECT_EQ(f->visible(), !ch.visible);
            EXPECT_EQ(IsWindowVisible(f->handle()) != 0, !ch.visible);
            f->dispose();
            pump();
        }
}

}  // namespace
