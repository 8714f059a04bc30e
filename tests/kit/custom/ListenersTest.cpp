// Every event each custom widget sends, told to a listener that changes what
// is telling it: disposes the widget, its shell or another shell, empties the
// content, removes itself and another listener (or filter), throws, or sets
// the event's numbers to their limits. The classes and their events come from
// the headers and sources (ListenerCalls.inc, see support/ListenerCalls.h).
#include <gtest/gtest.h>

#include "kit/custom/CLabel.h"
#include "kit/custom/SashForm.h"
#include "kit/custom/StyleRange.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/custom/TableTree.h"
#include "kit/custom/TableTreeItem.h"
#include "kit/graphics/GlyphMetrics.h"
#include "kit/widgets/Sash.h"
#include "kit/widgets/Table.h"
#include "kit/zentavo/LinkText.h"
#include "support/DisposedWidgets.h"
#include "support/ListenerCalls.h"

#include "ListenerCalls.inc"

using namespace api_calls;
using namespace kit::custom;
using kit::KIT;
using kit::widgets::Composite;
using kit::widgets::Widget;

kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// The custom widgets' content: text with an embedded object, labels, a tree
// of rows, panes of a sash form (the widgets layer's content gives those).
const content::Content& customContent() {
    static const content::Content c = {[](Widget* w) -> std::optional<int> {
                                           if (auto* t = dynamic_cast<StyledText*>(w)) {
                                               t->setText(content::kText);
                                               // An object in the text: painted by the PaintObject listeners.
                                               Ref<StyleRange> object = kit::make<StyleRange>();
                                               object->start = 1;
                                               object->length = 1;
                                               object->metrics = kit::make<kit::graphics::GlyphMetrics>(10, 2, 12);
                                               t->setStyleRange(object);
                                               return static_cast<int>(content::kText.size());
                                           }
                                           if (auto* l = dynamic_cast<CLabel*>(w)) return l->setText("abc"), 3;
                                           if (auto* t = dynamic_cast<TableTree*>(w)) {
                                               for (int i = 0; i < 3; ++i) {
                                                   Ref<TableTreeItem> item = TableTreeItem::create(t, KIT::NONE);
                                                   item->setText("node");
                                                   TableTreeItem::createChild(item.get(), KIT::NONE)->setText("leaf");
                                               }
                                               return 3;
                                           }
                                           return std::nullopt;
                                       },
                                       [](Widget* w) {
                                           if (auto* t = dynamic_cast<StyledText*>(w)) return t->setText(""), true;
                                           if (auto* l = dynamic_cast<CLabel*>(w)) return l->setText(""), true;
                                           if (auto* t = dynamic_cast<TableTree*>(w)) return t->removeAll(), true;
                                           if (auto* i = dynamic_cast<TableTreeItem*>(w))
                                               return i->getParent()->removeAll(), true;
                                           return false;
                                       }};
    return c;
}

// A pane of a sash form, where the form's own operations (a sash dragged,
// a layout) send the pane's Resize and Move: its content is the form's list
// of panes, which its listener changes by showing a hidden pane and laying
// the form out again (the form gains a sash).
kit::custom::SashForm* formOf(Widget* w) {
    auto* c = dynamic_cast<kit::widgets::Control*>(w);
    return c && !dynamic_cast<kit::widgets::Sash*>(w) ? dynamic_cast<SashForm*>(c->getParent()) : nullptr;
}
const content::Content& paneContent() {
    static const content::Content c = {[](Widget* w) -> std::optional<int> {
                                           if (!formOf(w)) return std::nullopt;
                                           return 1;
                                       },
                                       [](Widget* w) {
                                           SashForm* form = formOf(w);
                                           if (!form || form->isDisposed()) return false;
                                           const Ref<SashForm> held(form);
                                           for (const Ref<kit::widgets::Control>& pane : form->getControls(false))
                                               if (!pane->getVisible()) pane->setVisible(true);
                                           if (!form->isDisposed()) form->layout();
                                           return true;
                                       }};
    return c;
}

// The pane subject: its events are those a container's operations send it.
const std::vector<ListenerSubject>& subjects() {
    static const std::vector<ListenerSubject> all = [] {
        std::vector<ListenerSubject> s = listenerSubjects;
        s.push_back(listenerSubject<Composite>("kit::custom::SashForm pane", {KIT::Move, KIT::Resize}));
        return s;
    }();
    return all;
}

template <class T>
std::function<Ref<Widget>(Composite*)> control(int style) {
    return [style](Composite* s) -> Ref<Widget> { return T::create(s, style); };
}

const ListenerSamples& listenerSamples() {
    static const ListenerSamples samples = {
        {"kit::custom::CLabel", control<CLabel>(KIT::NONE)},
        {"kit::custom::SashForm", control<SashForm>(KIT::HORIZONTAL)},
        {"kit::custom::StyledText", control<StyledText>(KIT::MULTI | KIT::WRAP | KIT::BORDER | KIT::V_SCROLL)},
        {"kit::custom::TableTree", control<TableTree>(KIT::NONE)},
        {"kit::custom::TableTreeItem",
         [](Composite* s) -> Ref<Widget> {
             Ref<TableTree> tree = TableTree::create(s, KIT::NONE);
             content::fill(tree.get(), {&customContent()});
             return tree->getItems()[1];
         }},
        // The second of three panes side by side, and a fourth hidden.
        {"kit::custom::SashForm pane",
         [](Composite* s) -> Ref<Widget> {
             Ref<SashForm> form = SashForm::create(s, KIT::HORIZONTAL);
             std::vector<Ref<Composite>> panes;
             for (int i = 0; i < 4; ++i) panes.push_back(Composite::create(form.get(), KIT::BORDER));
             panes[3]->setVisible(false);
             return panes[1];
         }},
        {"kit::zentavo::LinkText",
         [](Composite* s) -> Ref<Widget> {
             return kit::zentavo::LinkText::create(s, KIT::NONE, "https://example.invalid/");
         }},
    };
    return samples;
}

// A key on the tree's first row, in the table the tree shows its rows in.
void treeKey(Scene& s, wchar_t ch) {
    auto* tree = dynamic_cast<TableTree*>(s.widget.get());
    if (tree->isDisposed() || tree->getItemCount() == 0) return;
    tree->setSelection({tree->getItems()[0].get()});
    const Ref<kit::widgets::Table> table(tree->getTable());
    table->forceFocus();
    content::settle();
    if (table->isDisposed()) return;
    PostMessageW(table->getHandle(), WM_CHAR, ch, 1);
    content::settle();
}

const Triggers& allTriggers() {
    static const Triggers all = [] {
        Triggers t = triggers::widgets();
        // Typed text: the key is checked, the change verified, made and told.
        for (kit::EventType type : std::initializer_list<kit::EventType>{
                 KIT::Modify, KIT::Verify, StyledTextEvent::ExtendedModify, StyledTextEvent::VerifyKey}) {
            t.byType[type] = [](Scene& s) { triggers::key(s, 'A', L'a'); };
        }
        // A key typed over the whole text replaces the selection.
        t.byType[KIT::Selection] = [](Scene& s) {
            if (auto* text = dynamic_cast<StyledText*>(s.widget.get())) text->selectAll();
            triggers::key(s, 'X', L'x');
        };
        // Lines ask for their styles, backgrounds and segments, and objects
        // are painted, as the text is drawn.
        for (kit::EventType type :
             std::initializer_list<kit::EventType>{StyledTextEvent::LineGetStyle, StyledTextEvent::LineGetBackground,
                                                   StyledTextEvent::LineGetSegments, StyledTextEvent::PaintObject}) {
            t.byType[type] = t.byType[KIT::Paint];
        }
        // The program moves the caret a word on and back, as its key bindings do.
        t.byType[StyledTextEvent::WordNext] = t.byType[StyledTextEvent::WordPrevious] = [](Scene& s) {
            auto* text = dynamic_cast<StyledText*>(s.widget.get());
            text->setCaretOffset(0);
            if (!text->isDisposed()) text->invokeAction(StyledText::Action::WORD_NEXT);
            if (!text->isDisposed()) text->invokeAction(StyledText::Action::WORD_PREVIOUS);
        };
        // Lines are cut into segments only in right-to-left text.
        t.byType[StyledTextEvent::LineGetSegments] = [](Scene& s) {
            auto* text = dynamic_cast<StyledText*>(s.widget.get());
            text->setOrientation(KIT::RIGHT_TO_LEFT);
            if (!text->isDisposed()) {
                text->redraw();
                text->update();
            }
        };
        // Nothing of these shows itself: what they hold covers them.
        const char* panes =
            "its panes and the sashes between them cover it edge to edge: the pointer and the paint reach them, "
            "never the form itself";
        const char* rows = "the table it shows its rows in fills it: the pointer and the paint reach the table";
        for (kit::EventType type : {KIT::MouseMove, KIT::MouseEnter, KIT::Paint, KIT::DragDetect}) {
            t.none[{"SashForm", type}] = panes;
            t.none[{"TableTree", type}] = rows;
        }
        // The caret and the selection lie in the text as it is now, and a
        // key types over the selection.
        auto typesOverSelection = [](Scene& s) -> std::string {
            auto* text = dynamic_cast<StyledText*>(s.widget.get());
            const int count = text->getCharCount();
            const kit::graphics::Point selection = text->getSelection();
            if (text->getCaretOffset() > count || selection.y > count)
                return "the caret or the selection lies past the text's " + std::to_string(count) + " characters";
            // The key's character comes of the key itself (the display translates it).
            triggers::key(s, 'Z', 0);
            if (text->isDisposed() || text->getCharCount() == count - (selection.y - selection.x) + 1) return "";
            return "a typed key left " + std::to_string(text->getCharCount()) + " characters of " +
                   std::to_string(count);
        };
        t.usable["StyledText"] = t.usable["LinkText"] = typesOverSelection;
        // A selection is dragged from inside it.
        t.byClass[{"StyledText", KIT::DragDetect}] = t.byClass[{"LinkText", KIT::DragDetect}] = [](Scene& s) {
            dynamic_cast<StyledText*>(s.widget.get())->selectAll();
            triggers::drag(s, 5, 5);
        };
        // A row chosen with the keys, in the table the tree shows its rows in.
        t.byClass[{"TableTree", KIT::Selection}] = [](Scene& s) {
            auto* tree = dynamic_cast<TableTree*>(s.widget.get());
            if (tree->isDisposed() || tree->getItemCount() == 0) return;
            // Held: a listener may dispose the tree and with it the table.
            const Ref<kit::widgets::Table> table(tree->getTable());
            table->forceFocus();
            content::settle();
            for (UINT vk : {VK_HOME, VK_DOWN}) {
                if (table->isDisposed()) return;
                PostMessageW(table->getHandle(), WM_KEYDOWN, vk, 1);
                PostMessageW(table->getHandle(), WM_KEYUP, vk, 0xC0000001);
                content::settle();
            }
        };
        // The sash after the pane is dragged (the pane is resized), then the
        // one before it (the pane moves), by mouse input.
        t.byClass[{"SashForm pane", KIT::Resize}] = t.byClass[{"SashForm pane", KIT::Move}] = [](Scene& s) {
            for (size_t index : {size_t{1}, size_t{0}}) {
                SashForm* form = formOf(s.widget.get());
                if (!form || form->isDisposed()) return;
                std::vector<kit::widgets::Sash*> sashes;
                for (const Ref<kit::widgets::Control>& child : form->getChildren())
                    if (auto* sash = dynamic_cast<kit::widgets::Sash*>(child.get()); sash && sash->getVisible())
                        sashes.push_back(sash);
                if (index >= sashes.size()) continue;
                HWND h = sashes[index]->getHandle();
                RECT r{};
                GetClientRect(h, &r);
                static int turn = 0;
                const int shift = (++turn % 2) ? 12 : -12;  // back and forth from run to run
                const POINT from = triggers::screenAt(h, r.right / 2, r.bottom / 2);
                const POINT to{from.x + shift, from.y};
                SetCursorPos(from.x, from.y);
                content::settle();
                triggers::mouseInput({{MOUSEEVENTF_LEFTDOWN, from},
                                      {0, POINT{from.x + shift / 2, from.y}},
                                      {0, to},
                                      {MOUSEEVENTF_LEFTUP, to}});
                content::settle();
            }
        };
        t.byClass[{"TableTree", KIT::Expand}] = [](Scene& s) {
            treeKey(s, L'-');
            treeKey(s, L'+');
        };
        t.byClass[{"TableTree", KIT::Collapse}] = [](Scene& s) {
            treeKey(s, L'+');
            treeKey(s, L'-');
        };
        return t;
    }();
    return all;
}

// PENDING: faults this table finds in files changed on other branches at
// the same time ("fixed on another branch": the entry goes once that branch
// has landed, and the test says so), and open ones with their reason.
const std::vector<supervised::Pending>& pendingListeners() {
    static const std::vector<supervised::Pending> p = {};
    return p;
}

const std::vector<const content::Content*>& layers() {
    static const std::vector<const content::Content*> l = {&paneContent(), &customContent(),
                                                           &content::widgetsContent()};
    return l;
}

TEST(CustomListeners, TheTableCoversEveryClassAndEvent) {
    EXPECT_EQ(lines(listenerProblems(subjects(), listenerSamples(), allTriggers(), eventNames)), "");
}

TEST(CustomListeners, EveryEventSurvivesAListenerThatChangesItsSender) {
    supervised::expectClean("custom-listeners", pendingListeners());
}

const bool registered = (
    supervised::runs()["custom-listeners"] =
        [] {
            return listenerSteps(subjects(), listenerSamples(), allTriggers(), queries, layers(), eventNames,
                                 &setEventNumbers);
        },
    true);

}  // namespace

int main(int argc, char** argv) { return supervised::main(argc, argv); }
