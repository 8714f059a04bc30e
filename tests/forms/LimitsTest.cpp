// Every number parameter of the forms library at its limits: each public
// operation with a number parameter (LimitCalls.inc, generated from the
// headers) on a live control, form, menu item or drawing object, once per
// parameter with each extreme, then laid out and painted. Each must end in
// an answer (support/LimitCalls.h). The forms stay hidden: a hidden window
// still runs its layout and paint code when told to.
#include <gtest/gtest.h>

#include <windows.h>

#include "FormsMade.h"
#include "FormsSamples.h"
#include "support/LimitCalls.h"

#include "LimitCalls.inc"

using namespace api_calls;
using namespace api_calls::forms_made;
using namespace forms;

namespace {

const std::string kText = "alpha beta\r\ngamma delta\r\nepsilon";

// A control with its window and a text, on the hidden parent form (a form of
// its own for forms).
template <class T>
LimitSample formsControl(kit::Ref<T> (*made)(), int count = 3) {
    LimitSample s;
    s.make = [made, count](Fixture&) -> Ref<Object> {
        kit::Ref<T> c = made();
        c->setText(count == 3 ? "abc" : kText);
        return c;
    };
    s.count = count;
    s.exercise = [](Object* o) { exercise(dynamic_cast<control::Control&>(*o)); };
    s.dispose = [](Object* o) { dynamic_cast<control::Control*>(o)->dispose(); };
    s.alive = [](Object* o) { return !dynamic_cast<control::Control*>(o)->isDisposed(); };
    return s;
}
template <class T>
kit::Ref<T> multiline() {
    kit::Ref<T> t = placed<T>();
    t->setMultiline(true);
    return t;
}
template <class T>
kit::Ref<T> form() {
    return hiddenForm<T>();
}
kit::Ref<application::ErrForm> errForm() { return hiddenForm<application::ErrForm>("error text"); }

// A drawing object with something drawn on it; drawn on again after the call.
template <class T>
LimitSample graphics(kit::Ref<T> (*made)()) {
    LimitSample s;
    s.make = [made](Fixture&) -> Ref<Object> { return made(); };
    s.count = 8;
    s.exercise = [](Object* o) {
        auto& g = dynamic_cast<drawing::Graphics&>(*o);
        g.fillRectangle(drawing::Color::fromRgb(0x336699), 0, 0, 4, 4);
    };
    s.dispose = [](Object* o) { dynamic_cast<drawing::Graphics*>(o)->dispose(); };
    return s;
}
kit::Ref<drawing::Graphics> memoryDC() {
    return kit::make<drawing::Graphics>(CreateCompatibleDC(nullptr), drawing::Ownership::Owned);
}
kit::Ref<drawing::CommonGraphics> screenDC() {
    return kit::make<drawing::CommonGraphics>(nullptr, GetDC(nullptr), drawing::Ownership::Owned);
}
kit::Ref<drawing::MemoryGraphics> memoryBitmap() { return kit::make<drawing::MemoryGraphics>(8, 8); }

// A wait handle on an event that is set: every wait ends at once, whatever
// its time limit.
LimitSample signalledEvent() {
    LimitSample s;
    s.make = [](Fixture&) -> Ref<Object> {
        return kit::make<base::WaitHandle>(CreateEventW(nullptr, TRUE, TRUE, nullptr), true);
    };
    return s;
}

// The second of three items of a context menu.
LimitSample menuItem() {
    LimitSample s;
    s.make = [](Fixture& f) -> Ref<Object> {
        auto menu = f.keep(kit::make<menu::ContextMenu>());
        for (const char* text : {"one", "two", "three"}) menu->items.add(text);
        return kit::Ref<menu::MenuItem>(&menu->items[1]);
    };
    s.count = 3;
    return s;
}

const LimitSamples& limitSamples() {
    static const LimitSamples s = {
        {"forms::application::ErrForm", formsControl<application::ErrForm>(errForm)},
        {"forms::button::Button", formsControl<button::Button>(placed<button::Button>)},
        {"forms::button::ButtonBase", formsControl<button::ButtonBase>(placed<button::ButtonBase>)},
        {"forms::button::CheckBox", formsControl<button::CheckBox>(placed<button::CheckBox>)},
        {"forms::button::RadioButton", formsControl<button::RadioButton>(placed<button::RadioButton>)},
        {"forms::control::ContainerControl",
         formsControl<control::ContainerControl>(placed<control::ContainerControl>)},
        {"forms::control::Control", formsControl<control::Control>(placed<control::Control>)},
        {"forms::drawing::CommonGraphics", graphics<drawing::CommonGraphics>(screenDC)},
        {"forms::drawing::Graphics", graphics<drawing::Graphics>(memoryDC)},
        {"forms::drawing::MemoryGraphics", graphics<drawing::MemoryGraphics>(memoryBitmap)},
        {"forms::form::Form", formsControl<form::Form>(form<form::Form>)},
        {"forms::base::WaitHandle", signalledEvent()},
        {"forms::form::MdiClient", formsControl<form::MdiClient>(placed<form::MdiClient>)},
        {"forms::label::Label", formsControl<label::Label>(placed<label::Label>)},
        {"forms::menu::MenuItem", menuItem()},
        {"forms::textbox::TextBox",
         formsControl<textbox::TextBox>(multiline<textbox::TextBox>, static_cast<int>(kText.size()))},
        {"forms::textbox::TextBoxBase", formsControl<textbox::TextBoxBase>(placed<textbox::TextBoxBase>)},
    };
    return s;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time, with the reason.
const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

}  // namespace

QL_LIMIT_TESTS(FormsLimits, "forms")

int main(int argc, char** argv) { return supervised::main(argc, argv); }
