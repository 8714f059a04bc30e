// Every number of drag and drop at its limits: the clipboard's operations
// with a number parameter, and every number field of the events a drag
// source's or drop target's listener receives, set by the listener to each
// extreme (with an image where the event carries one) while a drag runs
// (LimitCalls.inc, generated from the headers). Each must end in an answer
// (support/LimitCalls.h).
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include "DndSamples.h"
#include "PeerDataObject.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSourceEffect.h"
#include "kit/dnd/DropTargetEffect.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Event.h"
#include "support/ContentCalls.h"
#include "support/DisposedWidgets.h"

#include "LimitCalls.inc"

using namespace api_calls;
using kit::KIT;
using namespace kit::dnd;
using kit::widgets::Canvas;
using kit::widgets::Composite;
using kit::widgets::Widget;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

using dnd_samples::drag;
using dnd_samples::dropOn;
using dnd_samples::onCanvas;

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
