// Every public operation of the clipboard, drag sources and drop targets,
// called on a disposed object ("Widget is disposed") and with null for each
// object parameter ("Argument cannot be null"). The operations come from the
// headers (DisposedCalls.inc, see support/DisposedCalls.h).
#include <gtest/gtest.h>

#include "kit/dnd/Clipboard.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DragSourceEffect.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/dnd/TextTransfer.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
// Each Live<T>::get supplies a live argument of type T to the generated calls. The transfer is the
// shared TextTransfer instance, passed through kept with the fixture, which returns the raw
// pointer the calls take.
template <>
struct Live<kit::dnd::Transfer> {
    static kit::dnd::Transfer* get(Fixture& f) {
        return kept(f, Ref<kit::dnd::Transfer>(kit::dnd::TextTransfer::getInstance()));
    }
};
// The source effect is built on a live Button from the same fixture, so the effect and its control
// come from one fixture.
template <>
struct Live<kit::dnd::DragSourceEffect> {
    static kit::dnd::DragSourceEffect* get(Fixture& f) {
        return kept(f, kit::make<kit::dnd::DragSourceEffect>(Live<kit::widgets::Button>::get(f)));
    }
};
// The drop target effect is built the same way, on a fixture Button.
template <>
struct Live<kit::dnd::DropTargetEffect> {
    static kit::dnd::DropTargetEffect* get(Fixture& f) {
        return kept(f, kit::make<kit::dnd::DropTargetEffect>(Live<kit::widgets::Button>::get(f)));
    }
};
}  // namespace api_calls

#include "DisposedCalls.inc"

using namespace api_calls;
using kit::KIT;
using namespace kit::dnd;

// The generated calls that take a device get the sample display.
kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// Each sample maps a class name to a way to make a live instance, a way to dispose it, and the
// error expected afterwards. Clipboard needs an explicit maker and disposer built on the display.
// DragSource and DropTarget go through widgetSample on a fresh button with the copy operation.
const Samples& samples() {
    static const Samples s = {
        {"kit::dnd::Clipboard",
         {[](Fixture&) -> Ref<Object> { return kit::make<Clipboard>(Ref<kit::widgets::Display>(sampleDisplay())); },
          [](Object* o) { dynamic_cast<Clipboard*>(o)->dispose(); }, KIT::ERROR_WIDGET_DISPOSED}},
        {"kit::dnd::DragSource",
         widgetSample<DragSource>([] { return DragSource::create(widgets_made::button().get(), DND::OperationCopy); })},
        {"kit::dnd::DropTarget",
         widgetSample<DropTarget>([] { return DropTarget::create(widgets_made::button().get(), DND::OperationCopy); })},
    };
    return s;
}

// Operations that answer on a disposed object by design (with those of the
// widgets layer).
const Exceptions& answersDisposed() {
    // noCheck is only a reason. The face and com excuses also carry Expect::works(), so their
    // calls must complete without raising even after disposal.
    static const Excuse noCheck = "reads or replaces a field, without checks (also from inside a notification)";
    static const Excuse face(Expect::works(), "hands out the COM face the system holds");
    static const Excuse com(Expect::works(), "a COM method: answers the system with a code, never raises");
    // Keys are "Class.method(params)" signatures matching the generated calls. An entry here
    // exempts that call from the "Widget is disposed" expectation, for the reason given or with
    // the expectation the excuse carries.
    static const Exceptions e = {
        {"Clipboard.dispose()", "disposal is idempotent"},
        {"Clipboard.isDisposed()", "answers the state it asks about"},
        {"Clipboard.preferredDropEffectFormat()", "the registered format number; reads no state of the clipboard"},
        {"DragSource.getControl()", noCheck},
        {"DragSource.getTransfer()", noCheck},
        {"DragSource.setTransfer(vector<Ref<Transfer>>)", noCheck},
        {"DragSource.getDragSourceEffect()", noCheck},
        {"DragSource.setDragSourceEffect(Ref<DragSourceEffect>)", noCheck},
        {"DropTarget.getControl()", noCheck},
        {"DropTarget.getTransfer()", noCheck},
        {"DropTarget.setTransfer(vector<Ref<Transfer>>)", noCheck},
        {"DropTarget.getDropTargetEffect()", noCheck},
        {"DropTarget.setDropTargetEffect(Ref<DropTargetEffect>)", noCheck},
        // The COM faces the system holds answer it with a code (an exception
        // never crosses them), and are handed out as they are.
        {"Clipboard.dataObject()", face},
        {"DragSource.dropSource()", face},
        {"DragSource.dataObject()", face},
        {"DropTarget.dropTarget()", face},
        {"DragSource.queryInterface(const IID&, void**)", com},
        {"DragSource.queryContinueDrag(BOOL, DWORD)", com},
        {"DragSource.getData(FORMATETC*, STGMEDIUM*)", com},
        {"DragSource.queryGetData(FORMATETC*)", com},
        {"DragSource.setData(FORMATETC*, STGMEDIUM*, BOOL)", com},
        {"DragSource.enumFormatEtc(DWORD, IEnumFORMATETC**)", com},
        {"DropTarget.dragOver(DWORD, POINTL, DWORD*)", com},
        {"DropTarget.dragLeave()", com},
    };
    return e;
}

// Operations whose object parameter may be null (with those of the widgets
// layer).
const Exceptions& takesNull() {
    // A null element inside the object or transfer vectors is expected to raise
    // ERROR_ARGUMENT_NOT_VALID, not the null-argument error.
    static const Excuse nullEntry(kit::KIT::ERROR_ARGUMENT_NOT_VALID,
                                  "a null object or transfer is refused as not valid (error 5)");
    // For setTransfer, a null element in the list is expected to raise nothing.
    static const Excuse unchecked(Expect::works(), "the transfer list is stored as given");
    static const Excuse com(Expect::works(), "a COM method: answers the system with a code, never raises");
    // Keys add which parameter is null to the signature. For example, "objects[0]=null" is the
    // first element of a vector argument, and "effect=null" is a whole argument.
    static const Exceptions e = {
        {"Clipboard.setContents(const vector<Ref<Object>>&, const vector<Ref<Transfer>>&) objects[0]=null", nullEntry},
        {"Clipboard.setContents(const vector<Ref<Object>>&, const vector<Ref<Transfer>>&) transfers[0]=null",
         nullEntry},
        {"Clipboard.setContentsFor(const vector<Ref<Object>>&, const vector<Ref<Transfer>>&, int) objects[0]=null",
         nullEntry},
        {"Clipboard.setContentsFor(const vector<Ref<Object>>&, const vector<Ref<Transfer>>&, int) transfers[0]=null",
         nullEntry},
        {"DragSource.setTransfer(vector<Ref<Transfer>>) transfers[0]=null", unchecked},
        {"DropTarget.setTransfer(vector<Ref<Transfer>>) transfers[0]=null", unchecked},
        {"DragSource.setDragSourceEffect(Ref<DragSourceEffect>) effect=null", "null means no feedback"},
        {"DropTarget.setDropTargetEffect(Ref<DropTargetEffect>) effect=null", "null means no feedback"},
        // The COM methods answer a null record with E_INVALIDARG, and a drop
        // without data as one the control does not take.
        {"DragSource.getData(FORMATETC*, STGMEDIUM*) format=null", com},
        {"DragSource.getData(FORMATETC*, STGMEDIUM*) medium=null", com},
        {"DragSource.queryGetData(FORMATETC*) format=null", com},
        {"DragSource.setData(FORMATETC*, STGMEDIUM*, BOOL) format=null", com},
        {"DragSource.setData(FORMATETC*, STGMEDIUM*, BOOL) medium=null", com},
        {"DropTarget.dragEnter(IDataObject*, DWORD, POINTL, DWORD*) data=null", com},
        {"DropTarget.drop(IDataObject*, DWORD, POINTL, DWORD*) data=null", com},
    };
    return e;
}

// This generates the disposed and null tests for the samples above. Each list of exceptions is
// merged with the widgets layer's own list, so calls inherited from widgets keep their excuses.
QL_DISPOSED_AND_NULL_TESTS(DndDisposed, merged({&answersDisposed(), &widgetsAnswerDisposed()}),
                           merged({&takesNull(), &widgetsTakeNull()}))

}  // namespace
