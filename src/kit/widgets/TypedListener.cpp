/*
 * Adapts a typed listener to the untyped Listener interface. handleEvent switches on the raw
 * event's type and picks the listener interface and operation for it. deliver then dynamic_casts
 * the wrapped pointer to that interface, builds the typed event from the raw Event and calls the
 * operation. Afterwards a per-type lambda copies the fields a listener may answer through back
 * into the raw Event, so whoever sent it can read the answer. The constructor also holds a
 * reference on the listener when it is an Object.
 */
#include "kit/widgets/TypedListener.h"

#include "kit/KIT.h"
#include "kit/events/ArmEvent.h"
#include "kit/events/ArmListener.h"
#include "kit/events/ControlEvent.h"
#include "kit/events/ControlListener.h"
#include "kit/events/DisposeEvent.h"
#include "kit/events/DisposeListener.h"
#include "kit/events/DragDetectEvent.h"
#include "kit/events/DragDetectListener.h"
#include "kit/events/ExpandEvent.h"
#include "kit/events/ExpandListener.h"
#include "kit/events/FocusEvent.h"
#include "kit/events/FocusListener.h"
#include "kit/events/HelpEvent.h"
#include "kit/events/HelpListener.h"
#include "kit/events/KeyEvent.h"
#include "kit/events/KeyListener.h"
#include "kit/events/MenuDetectEvent.h"
#include "kit/events/MenuDetectListener.h"
#include "kit/events/MenuEvent.h"
#include "kit/events/MenuListener.h"
#include "kit/events/ModifyEvent.h"
#include "kit/events/ModifyListener.h"
#include "kit/events/MouseEvent.h"
#include "kit/events/MouseListener.h"
#include "kit/events/MouseMoveListener.h"
#include "kit/events/MouseTrackListener.h"
#include "kit/events/MouseWheelListener.h"
#include "kit/events/PaintEvent.h"
#include "kit/events/PaintListener.h"
#include "kit/events/SelectionEvent.h"
#include "kit/events/SelectionListener.h"
#include "kit/events/ShellEvent.h"
#include "kit/events/ShellListener.h"
#include "kit/events/TraverseEvent.h"
#include "kit/events/TraverseListener.h"
#include "kit/events/TreeEvent.h"
#include "kit/events/TreeListener.h"
#include "kit/events/VerifyEvent.h"
#include "kit/events/VerifyListener.h"
#include "kit/kithelper/exceptions.h"
#include "kit/widgets/Event.h"

namespace kit::widgets {

using namespace kit::events;

// keep_ is null when the listener is not an Object, because dynamic_cast yields null; the wrapper
// then does not keep it alive, and eventListener_ is the only link.
TypedListener::TypedListener(internal::KITEventListener* listener)
    : eventListener_(listener), keep_(dynamic_cast<Object*>(listener)) {}

namespace {

// Builds the typed event E, calls `op` on the listener when it implements L,
// and hands the typed event to `back` for the fields that flow back.
template <typename L, typename E, typename Op, typename Back>
void deliver(internal::KITEventListener* target, Event* event, Op op, Back back) {
    // This cast is the only test of which interfaces the listener implements. If the listener is
    // hooked for a type whose interface it lacks, the call is skipped silently and no typed event
    // is built.
    auto* listener = dynamic_cast<L*>(target);
    if (!listener) return;
    // The typed event is built from the raw event's fields; writes the listener makes land in this
    // copy, not in `event`, until `back` runs.
    E typed(event);
    (listener->*op)(&typed);
    // back runs only after the operation returns normally; if the listener throws, nothing is
    // copied back into the raw event.
    back(typed);
}

// Overload for event types whose answer does not flow back: it passes a lambda that does nothing.
template <typename L, typename E, typename Op>
void deliver(internal::KITEventListener* target, Event* event, Op op) {
    deliver<L, E>(target, event, op, [](E&) {});
}

}  // namespace

void TypedListener::handleEvent(Event* e) {
    // The typed events refuse a missing source the same way.
    if (!e) throw kithelper::IllegalArgumentException("null arg");
    internal::KITEventListener* l = eventListener_;
    // Shared by KeyDown and KeyUp, and only doit flows back. A key listener that sets doit false
    // makes e->doit false, which the sender can use to veto the key.
    auto keyBack = [e](KeyEvent& k) { e->doit = k.doit; };
    switch (e->type) {
    case KIT::KeyDown: deliver<KeyListener, KeyEvent>(l, e, &KeyListener::keyPressed, keyBack); break;
    case KIT::KeyUp: deliver<KeyListener, KeyEvent>(l, e, &KeyListener::keyReleased, keyBack); break;
    case KIT::MouseDown: deliver<MouseListener, MouseEvent>(l, e, &MouseListener::mouseDown); break;
    case KIT::MouseUp: deliver<MouseListener, MouseEvent>(l, e, &MouseListener::mouseUp); break;
    case KIT::MouseMove: deliver<MouseMoveListener, MouseEvent>(l, e, &MouseMoveListener::mouseMove); break;
    case KIT::MouseEnter: deliver<MouseTrackListener, MouseEvent>(l, e, &MouseTrackListener::mouseEnter); break;
    case KIT::MouseExit: deliver<MouseTrackListener, MouseEvent>(l, e, &MouseTrackListener::mouseExit); break;
    case KIT::MouseDoubleClick: deliver<MouseListener, MouseEvent>(l, e, &MouseListener::mouseDoubleClick); break;
    // The graphics context flows back, so a paint listener's replacement gc reaches the sender.
    case KIT::Paint:
        deliver<PaintListener, PaintEvent>(l, e, &PaintListener::paintControl, [e](PaintEvent& p) { e->gc = p.gc; });
        break;
    case KIT::Move: deliver<ControlListener, ControlEvent>(l, e, &ControlListener::controlMoved); break;
    case KIT::Resize: deliver<ControlListener, ControlEvent>(l, e, &ControlListener::controlResized); break;
    case KIT::Dispose: deliver<DisposeListener, DisposeEvent>(l, e, &DisposeListener::widgetDisposed); break;
    // Selection copies x, y and doit back. DefaultSelection below copies nothing, so changes made
    // there never reach the sender.
    case KIT::Selection:
        deliver<SelectionListener, SelectionEvent>(l, e, &SelectionListener::widgetSelected, [e](SelectionEvent& s) {
            e->x = s.x;
            e->y = s.y;
            e->doit = s.doit;
        });
        break;
    case KIT::DefaultSelection:
        deliver<SelectionListener, SelectionEvent>(l, e, &SelectionListener::widgetDefaultSelected);
        break;
    case KIT::FocusIn: deliver<FocusListener, FocusEvent>(l, e, &FocusListener::focusGained); break;
    case KIT::FocusOut: deliver<FocusListener, FocusEvent>(l, e, &FocusListener::focusLost); break;
    case KIT::Expand:
    // Expand and Collapse share one branch; `expand` chooses which of the two operations is
    // called.
    case KIT::Collapse: {
        const bool expand = e->type == KIT::Expand;
        // A listener of both kinds is served as a tree listener only.
        if (dynamic_cast<TreeListener*>(l)) {
            // Both member pointers have the same type, so the conditional picks one at run time:
            // Expand calls treeExpanded, Collapse calls treeCollapsed.
            deliver<TreeListener, TreeEvent>(l, e, expand ? &TreeListener::treeExpanded : &TreeListener::treeCollapsed);
        } else {
            // If the listener is neither kind, the cast inside deliver fails and the event is
            // dropped.
            deliver<ExpandListener, ExpandEvent>(
                l, e, expand ? &ExpandListener::itemExpanded : &ExpandListener::itemCollapsed);
        }
        break;
    }
    case KIT::Iconify: deliver<ShellListener, ShellEvent>(l, e, &ShellListener::shellIconified); break;
    case KIT::Deiconify: deliver<ShellListener, ShellEvent>(l, e, &ShellListener::shellDeiconified); break;
    // Of the five ShellListener cases, only Close copies doit back, so only a close can be refused
    // by a shell listener.
    case KIT::Close:
        deliver<ShellListener, ShellEvent>(l, e, &ShellListener::shellClosed, [e](ShellEvent& s) { e->doit = s.doit; });
        break;
    case KIT::Show: deliver<MenuListener, MenuEvent>(l, e, &MenuListener::menuShown); break;
    case KIT::Hide: deliver<MenuListener, MenuEvent>(l, e, &MenuListener::menuHidden); break;
    case KIT::Modify: deliver<ModifyListener, ModifyEvent>(l, e, &ModifyListener::modifyText); break;
    case KIT::Verify:
        // Verify copies both text and doit back, so a listener can replace the text being inserted
        // or refuse it.
        deliver<VerifyListener, VerifyEvent>(l, e, &VerifyListener::verifyText, [e](VerifyEvent& v) {
            e->text = v.text;
            e->doit = v.doit;
        });
        break;
    case KIT::Activate: deliver<ShellListener, ShellEvent>(l, e, &ShellListener::shellActivated); break;
    case KIT::Deactivate: deliver<ShellListener, ShellEvent>(l, e, &ShellListener::shellDeactivated); break;
    case KIT::Help: deliver<HelpListener, HelpEvent>(l, e, &HelpListener::helpRequested); break;
    case KIT::DragDetect: deliver<DragDetectListener, DragDetectEvent>(l, e, &DragDetectListener::dragDetected); break;
    case KIT::Arm: deliver<ArmListener, ArmEvent>(l, e, &ArmListener::widgetArmed); break;
    case KIT::Traverse:
        // Traverse copies detail and doit back, letting a listener change the kind of traversal or
        // cancel it.
        deliver<TraverseListener, TraverseEvent>(l, e, &TraverseListener::keyTraversed, [e](TraverseEvent& t) {
            e->detail = t.detail;
            e->doit = t.doit;
        });
        break;
    case KIT::MouseHover: deliver<MouseTrackListener, MouseEvent>(l, e, &MouseTrackListener::mouseHover); break;
    case KIT::MenuDetect:
        // MenuDetect copies x, y and doit back; Widget::showMenu reads all three after sending.
        deliver<MenuDetectListener, MenuDetectEvent>(l, e, &MenuDetectListener::menuDetected, [e](MenuDetectEvent& m) {
            e->x = m.x;
            e->y = m.y;
            e->doit = m.doit;
        });
        break;
    case KIT::MouseWheel: deliver<MouseWheelListener, MouseEvent>(l, e, &MouseWheelListener::mouseScrolled); break;
    // Types with no listener interface are ignored.
    default: break;
    }
}

}  // namespace kit::widgets
