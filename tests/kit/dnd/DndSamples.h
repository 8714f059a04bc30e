// What the drag and drop integer and sample state tests share: the live
// arguments of their generated table (included before it, LimitCalls.inc),
// drag sources and drop targets on live controls, and the drags that make
// their events.
#pragma once

#include <windows.h>

#include <ole2.h>

#include "PeerDataObject.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DragSourceEffect.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Event.h"
#include "support/ContentCalls.h"
#include "support/DisposedWidgets.h"

// The transfer the generated table's calls take.
namespace api_calls {
template <>
struct Live<kit::dnd::Transfer> {
    static kit::dnd::Transfer* get(Fixture& f) {
        return kept(f, Ref<kit::dnd::Transfer>(kit::dnd::TextTransfer::getInstance()));
    }
};
}  // namespace api_calls

namespace dnd_samples {

using api_calls::LimitSample;
using api_calls::widgetLimit;
using kit::KIT;
using kit::Object;
using kit::Ref;
using kit::dnd::DND;
using kit::dnd::DragSource;
using kit::dnd::DropTarget;
using kit::dnd::TextTransfer;
using kit::widgets::Canvas;
using kit::widgets::Composite;
using kit::widgets::Widget;

// A drag source or drop target on the control `control` makes in a holder
// of the open shell (filled with `layers`), offering and taking text; after
// the call its events are made, then it is laid out and painted.
template <class T>
LimitSample onControl(void (*events)(T&), std::function<Ref<kit::widgets::Control>(Composite*)> control,
                      std::vector<const content::Content*> layers = {}) {
    LimitSample s = widgetLimit([control, layers](Composite* p) -> Ref<Widget> {
        Ref<kit::widgets::Control> c = control(p);
        content::fill(c.get(), layers);
        Ref<T> d = T::create(c.get(), DND::OperationCopy | DND::OperationMove);
        d->setTransfer({TextTransfer::getInstance()});
        return d;
    });
    s.exercise = [events, paint = s.exercise](Object* o) {
        if (auto* d = dynamic_cast<T*>(o); d && !d->isDisposed()) events(*d);
        paint(o);
    };
    return s;
}

// The same on a canvas.
template <class T>
LimitSample onCanvas(void (*events)(T&)) {
    return onControl<T>(events,
                        [](Composite* p) -> Ref<kit::widgets::Control> { return Canvas::create(p, KIT::NONE); });
}

// A drag from the control as the system starts one: the drag loop ends at
// once, as no button is down.
inline void drag(DragSource& source) {
    auto detect = kit::make<kit::widgets::Event>();
    detect->x = 3;
    detect->y = 4;
    source.getControl()->notifyListeners(KIT::DragDetect, detect);
}

// A drag from another program over the control, as OLE drives it: in with
// Ctrl down, over with Ctrl released (the operation changes), out, in again
// and dropped.
inline void dropOn(DropTarget& target) {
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

}  // namespace dnd_samples
