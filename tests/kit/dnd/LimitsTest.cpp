// Every number of drag and drop at its limits: the clipboard's operations
// with a number parameter, and every number field of the events a drag
// source's or drop target's listener receives, set by the listener to each
// extreme (with an image where the event carries one) while a drag runs
// (LimitCalls.inc, generated from the headers). Each must end in an answer
// (support/LimitCalls.h).
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include "PeerDataObject.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSourceEffect.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Event.h"
#include "support/ContentCalls.h"
#include "support/DisposedWidgets.h"

namespace api_calls {
template <>
struct Live<kit::dnd::Transfer> {
    static kit::dnd::Transfer* get(Fixture& f) {
        return kept(f, Ref<kit::dnd::Transfer>(kit::dnd::TextTransfer::getInstance()));
    }
};
}  // namespace api_calls

#include "LimitCalls.inc"

using namespace api_calls;
using kit::KIT;
using namespace kit::dnd;
using kit::widgets::Canvas;
using kit::widgets::Composite;
using kit::widgets::Widget;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// A drag source or drop target on a canvas of the open shell, offering and
// taking text; after the call its events are made, then it is laid out and
// painted.
template <class T>
LimitSample onCanvas(void (*events)(T&)) {
    LimitSample s = widgetLimit([](Composite* p) -> Ref<Widget> {
        Ref<T> d = T::create(Canvas::create(p, KIT::NONE).get(), DND::OperationCopy | DND::OperationMove);
        d->setTransfer({TextTransfer::getInstance()});
        return d;
    });
    s.exercise = [events, paint = s.exercise](Object* o) {
        if (auto* d = dynamic_cast<T*>(o); d && !d->isDisposed()) events(*d);
        paint(o);
    };
    return s;
}

// A drag from the control as the system starts one: the drag loop ends at
// once, as no button is down.
void drag(DragSource& source) {
    auto detect = kit::make<kit::widgets::Event>();
    detect->x = 3;
    detect->y = 4;
    source.getControl()->notifyListeners(KIT::DragDetect, detect);
}

// A drag from another program over the control, as OLE drives it: in with
// Ctrl down, over with Ctrl released (the operation changes), out, in again
// and dropped.
void dropOn(DropTarget& target) {
    auto* peer = new dnd_test::PeerData;
    std::vector<uint8_t> units;
    for (char c : std::string("dropped")) units.insert(units.end(), {static_cast<uint8_t>(c), 0});
    units.insert(units.end(), {0, 0});
    peer->blocks[CF_UNICODETEXT] = units;
    IDropTarget* ole = target.dropTarget();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ole->DragEnter(peer->comPtr(), MK_LBUTTON | MK_CONTROL, POINTL{5, 6}, &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ole->DragOver(MK_LBUTTON, POINTL{7, 8}, &effect);
    ole->DragLeave();
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ole->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{5, 6}, &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ole->Drop(peer->comPtr(), 0, POINTL{9, 9}, &effect);
    peer->Release();
}

const LimitSamples& limitSamples() {
    static const LimitSamples s = [] {
        LimitSample clipboard;
        clipboard.make = [](Fixture&) -> Ref<Object> {
            return kit::make<Clipboard>(Ref<kit::widgets::Display>(sampleDisplay()));
        };
        clipboard.count = DND::SystemClipboard;
        clipboard.dispose = [](Object* o) { dynamic_cast<Clipboard*>(o)->dispose(); };
        clipboard.alive = [](Object* o) { return !dynamic_cast<Clipboard*>(o)->isDisposed(); };
        return LimitSamples{
            {"kit::dnd::Clipboard", clipboard},
            {"kit::dnd::DragSource", onCanvas<DragSource>(&drag)},
            {"kit::dnd::DropTarget", onCanvas<DropTarget>(&dropOn)},
        };
    }();
    return s;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time, with the reason.
const std::vector<supervised::Pending>& pendingLimits() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

}  // namespace

QL_LIMIT_TESTS(DndLimits, "dnd")

int main(int argc, char** argv) { return supervised::main(argc, argv); }
