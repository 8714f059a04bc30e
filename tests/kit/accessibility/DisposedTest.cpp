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
    // The COM faces a client holds answer it with an error code once the
    // control is gone (an exception never crosses them), and hand out the
    // faces themselves; the control's WM_GETOBJECT answer is reached only
    // through its window.
    static const Exceptions all = [] {
        static const Excuse answers(Expect::works(), "a COM method: answers its client with a code, never raises");
        Exceptions x = e;
        for (const char* key : {"Accessible.QueryInterface(const IID&, void**)",
                                "Accessible.accDoDefaultAction(VARIANT)",
                                "Accessible.accHitTest(long, long, VARIANT*)",
                                "Accessible.accLocation(long*, long*, long*, long*, VARIANT)",
                                "Accessible.accNavigate(long, VARIANT, VARIANT*)",
                                "Accessible.accSelect(long, VARIANT)",
                                "Accessible.get_accChild(VARIANT, IDispatch**)",
                                "Accessible.get_accChildCount(long*)",
                                "Accessible.get_accDefaultAction(VARIANT, BSTR*)",
                                "Accessible.get_accDescription(VARIANT, BSTR*)",
                                "Accessible.get_accFocus(VARIANT*)",
                                "Accessible.get_accHelp(VARIANT, BSTR*)",
                                "Accessible.get_accHelpTopic(BSTR*, VARIANT, long*)",
                                "Accessible.get_accKeyboardShortcut(VARIANT, BSTR*)",
                                "Accessible.get_accName(VARIANT, BSTR*)",
                                "Accessible.get_accParent(IDispatch**)",
                                "Accessible.get_accRole(VARIANT, VARIANT*)",
                                "Accessible.get_accSelection(VARIANT*)",
                                "Accessible.get_accState(VARIANT, VARIANT*)",
                                "Accessible.get_accValue(VARIANT, BSTR*)",
                                "Accessible.put_accName(VARIANT, BSTR)",
                                "Accessible.put_accValue(VARIANT, BSTR)",
                                "Accessible.Next(ULONG, VARIANT*, ULONG*)",
                                "Accessible.Skip(ULONG)",
                                "Accessible.Reset()",
                                "Accessible.Clone(IEnumVARIANT**)"})
            x.emplace(key, answers);
        x.emplace("Accessible.accessibleFace()", Excuse(Expect::works(), "hands out the COM face clients hold"));
        x.emplace("Accessible.enumVariantFace()", Excuse(Expect::works(), "hands out the COM face clients hold"));
        x.emplace("Accessible.answerGetObject(WPARAM, LPARAM)",
                  "the control's WM_GETOBJECT answer: only its window calls it, and a disposed control has none");
        return x;
    }();
    return all;
}

// Operations whose object parameter may be null.
const Exceptions& takesNull() {
    static const Excuse answers(Expect::works(), "a COM method: a null out-pointer is answered with E_POINTER");
    static const Exceptions e = {
        {"Accessible.Next(ULONG, VARIANT*, ULONG*) rgvar=null", answers},
        {"Accessible.accHitTest(long, long, VARIANT*) out=null", answers},
        {"Accessible.accNavigate(long, VARIANT, VARIANT*) out=null", answers},
        {"Accessible.get_accFocus(VARIANT*) out=null", answers},
        {"Accessible.get_accRole(VARIANT, VARIANT*) out=null", answers},
        {"Accessible.get_accSelection(VARIANT*) out=null", answers},
        {"Accessible.get_accState(VARIANT, VARIANT*) out=null", answers},
        {"Accessible.answerGetObject(WPARAM, LPARAM) lParam=null",
         {Expect::works(), "a WM_GETOBJECT without an object id asks for no face: answers nothing"}},
    };
    return e;
}

QL_DISPOSED_AND_NULL_TESTS(AccessibleDisposed, answersDisposed(), takesNull())

}  // namespace
