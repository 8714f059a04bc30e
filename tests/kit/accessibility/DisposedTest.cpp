// Every public operation of a control's accessible object, called once its
// control is disposed ("Widget is disposed") and with null for each object
// parameter ("Argument cannot be null"). The operations come from the headers
// (DisposedCalls.inc, see support/DisposedCalls.h).
#include <gtest/gtest.h>

#include "kit/accessibility/Accessible.h"
#include "support/DisposedWidgets.h"

#include "DisposedCalls.inc"

using namespace api_calls;
using kit::KIT;
using kit::accessibility::Accessible;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// The accessible object of a live button; disposing it disposes the button,
// which releases the object.
const Samples& samples() {
    static const Samples s = {
        {"kit::accessibility::Accessible",
         {[](Fixture& f) -> Ref<Object> {
              auto* button = Live<kit::widgets::Button>::get(f);
              return button->getAccessible();
          },
          [](Object* o) {
              auto* accessible = dynamic_cast<Accessible*>(o);
              accessible->getControl()->dispose();
          },
          KIT::ERROR_WIDGET_DISPOSED}},
    };
    return s;
}

// Operations that answer once the control is disposed, by design.
const Exceptions& answersDisposed() {
    static const Excuse com = "COM reference counting goes on while clients hold the object";
    static const Exceptions e = {
        {"Accessible.getControl()", "answers the control, null once it released the object"},
        {"Accessible.isValidThread()", "answers whether the caller may use the object"},
        {"Accessible.releaseAccessible()", "the control's release step; idempotent"},
        {"Accessible.childIdToNative(int)", "a conversion of child ids; reads no state"},
        {"Accessible.nativeToChildId(int)", "a conversion of child ids; reads no state"},
        {"Accessible.AddRef()", com},
        {"Accessible.Release()", com},
    };
    return e;
}

// Operations whose object parameter may be null.
const Exceptions& takesNull() {
    static const Exceptions e = {};
    return e;
}

QL_DISPOSED_AND_NULL_TESTS(AccessibleDisposed, answersDisposed(), takesNull())

}  // namespace
