// Every event a drag source and a drop target send, told to a listener that
// changes what is telling it: disposes the source or target, its shell or
// another shell, empties the control's content, removes itself and another
// listener (or filter), throws, or sets the event's numbers to their limits.
// The classes and their events come from the headers and sources
// (ListenerCalls.inc, see support/ListenerCalls.h); each runs on a plain
// canvas and on the controls that bring effects of their own (tree, table,
// styled text).
#include <gtest/gtest.h>

#include "kit/graphics/Win32.h"

#include <ole2.h>

#include "PeerDataObject.h"
#include "kit/custom/StyledText.h"
#include "kit/dnd/DND.h"
#include "kit/dnd/DragSource.h"
#include "kit/dnd/DropTarget.h"
#include "kit/dnd/DropTargetAdapter.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "support/DisposedWidgets.h"
#include "support/ListenerCalls.h"

#include "ListenerCalls.inc"

using namespace api_calls;
using namespace kit::dnd;
using kit::KIT;
using kit::custom::StyledText;
using kit::widgets::Canvas;
using kit::widgets::Composite;
using kit::widgets::Control;
using kit::widgets::Widget;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

Control* controlOf(Widget* w) {
    if (auto* source = dynamic_cast<DragSource*>(w)) return source->getControl();
    if (auto* target = dynamic_cast<DropTarget*>(w)) return target->getControl();
    return nullptr;
}

// A source or target's content is its control's: lines of text, rows.
const content::Content& styledTextContent() {
    static const content::Content c = {[](Widget* w) -> std::optional<int> {
                                           auto* t = dynamic_cast<StyledText*>(w);
                                           if (!t) return std::nullopt;
                                           std::string text;
                                           for (int i = 0; i < 12; ++i) text += "a line of dragged text\r\n";
                                           t->setText(text);
                                           return t->getCharCount();
                                       },
                                       [](Widget* w) {
                                           auto* t = dynamic_cast<StyledText*>(w);
                                           return t ? (t->setText("a"), true) : false;
                                       }};
    return c;
}
const std::vector<const content::Content*>& controlLayers() {
    static const std::vector<const content::Content*> l = {&styledTextContent(), &content::widgetsContent()};
    return l;
}
const content::Content& dndContent() {
    static const content::Content c = {[](Widget* w) -> std::optional<int> {
                                           Control* control = controlOf(w);
                                           if (!control) return std::nullopt;
                                           return content::fill(control, controlLayers());
                                       },
                                       [](Widget* w) {
                                           Control* control = controlOf(w);
                                           if (!control || control->isDisposed()) return false;
                                           content::empty(control, controlLayers());
                                           return true;
                                       }};
    return c;
}

// The controls each class runs on: the plain one (the generated row) and
// those whose drag and drop effects are their own.
struct OnControl {
    const char* name;  // appended to the class's
    std::function<Ref<Control>(Composite*)> make;
};
const std::vector<OnControl>& onControls() {
    static const std::vector<OnControl> c = {
        {"", [](Composite* s) -> Ref<Control> { return Canvas::create(s, KIT::NONE); }},
        // Its rows come before its drop target, as in a program that fills it first.
        {" on a tree",
         [](Composite* s) -> Ref<Control> {
             Ref<kit::widgets::Tree> tree = kit::widgets::Tree::create(s, KIT::SINGLE);
             content::fill(tree.get(), controlLayers());
             return tree;
         }},
        {" on a table",
         [](Composite* s) -> Ref<Control> {
             return kit::widgets::Table::create(s, KIT::SINGLE | KIT::FULL_SELECTION);
         }},
        {" on a styled text",
         [](Composite* s) -> Ref<Control> { return StyledText::create(s, KIT::MULTI | KIT::V_SCROLL); }},
    };
    return c;
}

const std::vector<ListenerSubject>& subjects() {
    static const std::vector<ListenerSubject> all = [] {
        std::vector<ListenerSubject> s;
        for (const ListenerSubject& generated : listenerSubjects)
            for (const OnControl& on : onControls()) {
                ListenerSubject copy = generated;
                copy.name += on.name;
                s.push_back(copy);
            }
        return s;
    }();
    return all;
}

// A drop target with a typed listener of the program's, which does nothing:
// the target's effect (the control's feedback) runs after typed listeners.
struct QuietDrop final : DropTargetAdapter, Object {};
Ref<DropTarget> dropTargetOn(Control* control) {
    Ref<DropTarget> target = DropTarget::create(control, DND::OperationCopy | DND::OperationMove);
    target->setTransfer({TextTransfer::getInstance()});
    Ref<QuietDrop> quiet = kit::make<QuietDrop>();
    target->addDropListener(quiet.get());
    return target;
}

// A drag source's control takes drops too, as a list that reorders its own
// rows does: a drag by mouse input drops where it ends, on the control, and
// the drop asks the source for its data.
const ListenerSamples& listenerSamples() {
    static const ListenerSamples samples = [] {
        ListenerSamples m;
        for (const OnControl& on : onControls()) {
            m[std::string("kit::dnd::DragSource") + on.name] = [make = on.make](Composite* s) -> Ref<Widget> {
                Ref<Control> control = make(s);
                Ref<DragSource> source = DragSource::create(control.get(), DND::OperationCopy | DND::OperationMove);
                source->setTransfer({TextTransfer::getInstance()});
                dropTargetOn(control.get());
                return source;
            };
            m[std::string("kit::dnd::DropTarget") + on.name] = [make = on.make](Composite* s) -> Ref<Widget> {
                Ref<Control> control = make(s);
                return dropTargetOn(control.get());
            };
        }
        return m;
    }();
    return samples;
}

// The scene as the widgets' triggers see it: the control is the widget.
Scene onControl(Scene& s, Control* control) {
    Scene c;
    c.shell = s.shell;
    c.other = s.other;
    c.stage = s.stage;
    c.neighbour = s.neighbour;
    c.widget = Ref<Widget>(control);
    return c;
}

// A drag by mouse input: pressed on the control's content (a row's text, a
// selected text), moved past the drag distance and released on the control.
void dragByMouse(Scene& s) {
    auto* source = dynamic_cast<DragSource*>(s.widget.get());
    if (source->isDisposed()) return;
    const Ref<Control> control(source->getControl());
    int x = 5, y = 5;
    if (auto* tree = dynamic_cast<kit::widgets::Tree*>(control.get()); tree && tree->getItemCount() > 0) {
        const kit::graphics::Rectangle r = tree->getItem(0)->getBounds();
        x = r.x + r.width / 2;
        y = r.y + r.height / 2;
    } else if (auto* table = dynamic_cast<kit::widgets::Table*>(control.get()); table && table->getItemCount() > 0) {
        const kit::graphics::Rectangle r = table->getItem(0)->getBounds();
        x = r.x + 5;
        y = r.y + r.height / 2;
    } else if (auto* text = dynamic_cast<StyledText*>(control.get())) {
        text->selectAll();
    }
    Scene c = onControl(s, control.get());
    triggers::drag(c, x, y);
}

// A drag from another program, as the system's drag loop tells the drop
// target: it enters near the control's top left corner, moves to its far
// corner (past the end of a short text), the keys change, and it leaves or
// drops; then the control paints. The loop holds the target for the whole
// drag, disposed or not.
void dragOver(Scene& s, bool drop) {
    auto* target = dynamic_cast<DropTarget*>(s.widget.get());
    if (target->isDisposed()) return;
    // Held: a listener may dispose the shell and with it the control.
    const Ref<Control> control(target->getControl());
    IDropTarget* ole = target->dropTarget();
    if (!ole) return;
    auto* peer = new dnd_test::PeerData;
    // Both are given back however the drag ends.
    struct Hold {
        IDropTarget* ole;
        dnd_test::PeerData* peer;
        ~Hold() {
            ole->Release();
            peer->Release();
        }
    } hold{ole, peer};
    ole->AddRef();
    std::vector<uint8_t> units;
    for (char ch : std::string("dropped")) units.insert(units.end(), {static_cast<uint8_t>(ch), 0});
    units.insert(units.end(), {0, 0});
    peer->blocks[CF_UNICODETEXT] = units;
    RECT r{};
    GetClientRect(control->getHandle(), &r);
    const POINT entry = triggers::screenAt(control->getHandle(), 3, 3);
    const POINT corner = triggers::screenAt(control->getHandle(), r.right - 3, r.bottom - 3);
    const DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    DWORD effect = allowed;
    ole->DragEnter(peer->comPtr(), MK_LBUTTON, POINTL{entry.x, entry.y}, &effect);
    content::settle();
    effect = allowed;
    ole->DragOver(MK_LBUTTON, POINTL{corner.x, corner.y}, &effect);
    content::settle();
    effect = allowed;
    ole->DragOver(MK_LBUTTON | MK_CONTROL, POINTL{corner.x, corner.y}, &effect);
    content::settle();
    effect = allowed;
    if (drop)
        ole->Drop(peer->comPtr(), MK_CONTROL, POINTL{corner.x, corner.y}, &effect);
    else
        ole->DragLeave();
    content::settle();
}

// After the drag the control paints without raising: its feedback holds
// nothing the listeners' changes made stale.
std::string paints(Scene& s) {
    Control* control = controlOf(s.widget.get());
    if (!control || control->isDisposed()) return "";
    try {
        kit::kithelper::NativeGuard::rethrowPending();  // what the trigger left is its own
    } catch (const kit::kithelper::Exception&) {
    }
    try {
        control->redraw();
        control->update();
        kit::kithelper::NativeGuard::rethrowPending();
    } catch (const kit::kithelper::Exception& e) {
        return std::string("painting the control raised \"") + e.what() + "\"";
    }
    return "";
}

const Triggers& allTriggers() {
    static const Triggers all = [] {
        Triggers t;
        for (kit::EventType type : {DND::DragStart, DND::DragSetData, DND::DragEnd}) t.byType[type] = dragByMouse;
        for (kit::EventType type : {DND::DragEnter, DND::DragOver, DND::DragOperationChanged, DND::DragLeave})
            t.byType[type] = [](Scene& s) { dragOver(s, false); };
        for (kit::EventType type : {DND::DropAccept, DND::Drop}) t.byType[type] = [](Scene& s) { dragOver(s, true); };
        for (const ListenerSubject& subject : subjects()) t.usable[shortName(subject.name)] = paints;
        // The control goes, and its source or target with it.
        t.byType[KIT::Dispose] = [](Scene& s) {
            if (s.widget->isDisposed()) return;
            const Ref<Control> control(controlOf(s.widget.get()));
            control->dispose();
        };
        return t;
    }();
    return all;
}

// PENDING: open faults this table finds, with their reason.
const std::vector<supervised::Pending>& pendingListeners() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

TEST(DndListeners, TheTableCoversEveryClassAndEvent) {
    EXPECT_EQ(lines(listenerProblems(subjects(), listenerSamples(), allTriggers(), eventNames)), "");
}

TEST(DndListeners, EveryEventSurvivesAListenerThatChangesItsSender) {
    supervised::expectClean("dnd-listeners", pendingListeners());
}

const bool registered = (
    supervised::runs()["dnd-listeners"] =
        [] {
            return listenerSteps(subjects(), listenerSamples(), allTriggers(), queries, {&dndContent()}, eventNames,
                                 &setEventNumbers);
        },
    true);

}  // namespace

int main(int argc, char** argv) { return supervised::main(argc, argv); }
