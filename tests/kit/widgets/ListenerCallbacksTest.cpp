// Listeners that misbehave while a widget is in the middle of an operation
// (a text change, a move, a focus change, a key or a click, a paint, a
// scroll, a collapse, a row asked for, a column resized, a close, a
// dispose): they throw, dispose the widget, or take themselves off and hook
// another listener. The widget is disposed or goes on working; nothing
// crashes.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "kit/KITException.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Canvas.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "kit/widgets/WidgetTestSupport.h"

namespace kit::widgets::test {
namespace {

// A distinct exception type lets run() tell a listener's own throw apart from a KITException
// raised by the kit.
class ListenerFailure : public std::runtime_error {
public:
    ListenerFailure() : std::runtime_error("listener failed") {}
};

enum class Misbehaviour { Throws, Disposes, Relists };

// Text for SCOPED_TRACE. Values outside the enum get an empty string.
const char* nameOf(Misbehaviour m) {
    switch (m) {
    case Misbehaviour::Throws: return "throws";
    case Misbehaviour::Disposes: return "disposes the widget";
    case Misbehaviour::Relists: return "removes itself and hooks another";
    }
    return "";
}

// Misbehaves on its first call only.
class Misbehaving : public Object, public Listener {
public:
    // widget_ is a plain pointer. The Subject's Ref keeps the widget alive for the whole case.
    Misbehaving(Widget* widget, EventType type, Misbehaviour how) : widget_(widget), type_(type), how_(how) {}
    // Every call is counted, but only the first misbehaves. The test relies on calls to prove the
    // event was sent exactly once on the first run.
    void handleEvent(Event*) override {
        if (++calls > 1) return;
        switch (how_) {
        case Misbehaviour::Throws: throw ListenerFailure();
        case Misbehaviour::Disposes: widget_->dispose(); break;
        // Removes itself from inside its own dispatch and adds replacement for the same type.
        // Later sends must reach replacement and not this listener.
        case Misbehaviour::Relists:
            widget_->removeListener(type_, this);
            widget_->addListener(type_, replacement.get());
            break;
        }
    }
    int calls = 0;
    // Each Misbehaving gets its own replacement Recorder, so counts never mix between cases.
    const Ref<Recorder> replacement = make<Recorder>();

private:
    Widget* widget_;
    EventType type_;
    Misbehaviour how_;
};

// One widget that sends `type` while `trigger` runs an operation on it (or
// on a widget next to it).
struct Subject {
    // The widget whose listeners are hooked. trigger may act on another widget: focusing moves the
    // focus through a second button, and columns(1) resizes the first column.
    Ref<Widget> widget;
    std::function<void()> trigger;
};

// Asynchronous: the message only takes effect when the test pumps the display.
void post(Control* control, UINT message, WPARAM wParam, LPARAM lParam) {
    PostMessageW(control->getHandle(), message, wParam, lParam);
}

struct ListenerCallbacks : WidgetFixture {
    // Opens the shell and drains the messages this produces before each test, so they do not
    // arrive during a case's first run.
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
        pump(display.get());
    }
};

TEST_F(ListenerCallbacks, AMisbehavingListenerLeavesTheWidgetWorkingOrDisposed) {
    struct Case {
        const char* name;
        EventType type;
        std::function<Subject(Shell*)> make;
    };
    // The shared counter makes every run set a new text, "text 1" and then "text 2", so the second
    // run is a real change again.
    const auto text = [](int style) {
        return [style](Shell* shell) {
            Ref<Text> t = Text::create(shell, style);
            t->setBounds(0, 0, 100, 40);
            auto n = std::make_shared<int>(0);
            return Subject{t, [t, n] { t->setText("text " + std::to_string(++*n)); }};
        };
    };
    // Posts down, char and up for one key. 0xC0000000 sets the previous-state and transition bits
    // of a key-up lParam.
    const auto typing = [](Shell* shell) {
        Ref<Text> t = Text::create(shell, KIT::SINGLE);
        t->setBounds(0, 0, 100, 40);
        return Subject{t, [t] {
                           post(t.get(), WM_KEYDOWN, 'A', 0);
                           post(t.get(), WM_CHAR, 'a', 0);
                           post(t.get(), WM_KEYUP, 'A', 0xC0000000);
                       }};
    };
    const auto appending = [](Shell* shell) {
        Ref<Text> t = Text::create(shell, KIT::MULTI);
        t->setBounds(0, 0, 100, 40);
        return Subject{t, [t] { t->append("more\n"); }};
    };
    const auto showing = [](Shell* shell) {
        Ref<Composite> c = Composite::create(shell, 0);
        c->setBounds(0, 0, 50, 50);
        return Subject{c, [c] {
                           c->setVisible(true);  // a Hide listener that failed left it hidden
                           c->setVisible(false);
                           c->setVisible(true);
                       }};
    };
    // Each run moves and grows the composite by one pixel, (1,1,51,51) and then (2,2,52,52), so
    // every run changes both position and size.
    const auto moving = [](Shell* shell) {
        Ref<Composite> c = Composite::create(shell, 0);
        auto n = std::make_shared<int>(0);
        return Subject{c, [c, n] {
                           ++*n;
                           c->setBounds(*n, *n, 50 + *n, 50 + *n);
                       }};
    };
    // The focus goes second, first, second, so first gets both FocusIn and FocusOut. The
    // isDisposed check skips first once a Disposes listener has released it.
    const auto focusing = [](Shell* shell) {
        Ref<Button> first = Button::create(shell, KIT::PUSH);
        Ref<Button> second = Button::create(shell, KIT::PUSH);
        first->setBounds(0, 0, 50, 20);
        second->setBounds(0, 30, 50, 20);
        Ref<Button> keep = second;
        return Subject{first, [first, keep] {
                           keep->setFocus();
                           if (!first->isDisposed()) first->setFocus();
                           keep->setFocus();
                       }};
    };
    // The raw SetFocus goes around the kit's own calls, so NativeGuard::rethrowPending is called
    // to raise any listener failure held from that native call.
    const auto unfocusing = [](Shell* shell) {
        Ref<Button> b = Button::create(shell, KIT::PUSH);
        b->setBounds(0, 0, 50, 20);
        return Subject{b, [b] {
                           b->setFocus();
                           SetFocus(nullptr);  // to no control at all
                           kithelper::NativeGuard::rethrowPending();
                       }};
    };
    // A focused 100x100 canvas shared by the key, click and scroll cases.
    const auto canvas = [](Shell* shell) {
        Ref<Canvas> c = Canvas::create(shell, 0);
        c->setBounds(0, 0, 100, 100);
        c->setFocus();
        return c;
    };
    const auto keys = [canvas](UINT key) {
        return [canvas, key](Shell* shell) {
            Ref<Canvas> c = canvas(shell);
            return Subject{c, [c, key] {
                               post(c.get(), WM_KEYDOWN, key, 0);
                               post(c.get(), WM_KEYUP, key, 0xC0000000);
                           }};
        };
    };
    const auto clicking = [canvas](Shell* shell) {
        Ref<Canvas> c = canvas(shell);
        return Subject{c, [c] {
                           post(c.get(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
                           post(c.get(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
                       }};
    };
    const auto scrolling = [canvas](Shell* shell) {
        Ref<Canvas> c = canvas(shell);
        return Subject{c, [c] {
                           c->redraw();
                           c->scroll(0, 0, 0, 10, 100, 50, false);
                       }};
    };
    // redraw followed by update so that the Paint event comes within the trigger and its pump.
    const auto painting = [](Shell* shell) {
        Ref<Composite> c = Composite::create(shell, 0);
        c->setBounds(0, 0, 50, 50);
        return Subject{c, [c] {
                           c->redraw();
                           c->update();
                       }};
    };
    const auto buttonClick = [](Shell* shell) {
        Ref<Button> b = Button::create(shell, KIT::PUSH);
        b->setBounds(0, 0, 80, 30);
        return Subject{b, [b] { b->click(); }};
    };
    // The tree is rebuilt on every run, so the second run again collapses the parent of a selected
    // child, which this case expects to send Selection.
    const auto collapsing = [](Shell* shell) {
        Ref<Tree> tree = Tree::create(shell, KIT::SINGLE);
        tree->setBounds(0, 0, 150, 100);
        return Subject{tree, [tree] {
                           tree->removeAll();
                           Ref<TreeItem> parent = TreeItem::create(tree.get(), 0);
                           Ref<TreeItem> child = TreeItem::create(parent.get(), 0);
                           parent->setText("parent");
                           child->setText("child");
                           parent->setExpanded(true);
                           tree->setSelection(child.get());
                           parent->setExpanded(false);
                       }};
    };
    // Resetting the count to 0 and then 3 before reading row 1 makes each run ask for that row's
    // data again; the table case below does the same.
    const auto virtualTree = [](Shell* shell) {
        Ref<Tree> tree = Tree::create(shell, KIT::VIRTUAL);
        tree->setBounds(0, 0, 150, 100);
        return Subject{tree, [tree] {
                           tree->setItemCount(0);
                           tree->setItemCount(3);
                           (void)tree->getItem(1)->getText();
                       }};
    };
    const auto virtualTable = [](Shell* shell) {
        Ref<Table> table = Table::create(shell, KIT::VIRTUAL);
        table->setBounds(0, 0, 150, 100);
        return Subject{table, [table] {
                           table->setItemCount(0);
                           table->setItemCount(3);
                           (void)table->getItem(1)->getText();
                       }};
    };
    // listened 0 hooks the column being widened, which sends Resize. 1 hooks the column to its
    // right, which this case expects to send Move. Widths go 41, 42, ... so every run is a change.
    const auto columns = [](int listened) {
        return [listened](Shell* shell) {
            Ref<Table> table = Table::create(shell, 0);
            table->setBounds(0, 0, 150, 100);
            Ref<TableColumn> first = TableColumn::create(table.get(), 0);
            Ref<TableColumn> second = TableColumn::create(table.get(), 0);
            auto n = std::make_shared<int>(40);
            return Subject{listened == 0 ? Ref<Widget>(first) : Ref<Widget>(second), [first, n] {
                               if (!first->isDisposed()) first->setWidth(++*n);
                           }};
        };
    };
    // The dialog is opened at creation, and close is skipped once a Disposes listener has released
    // it.
    const auto closing = [](Shell* shell) {
        Ref<Shell> dialog = Shell::create(shell, KIT::DIALOG_TRIM);
        dialog->setBounds(20, 20, 100, 80);
        dialog->open();
        return Subject{dialog, [dialog] {
                           if (!dialog->isDisposed()) dialog->close();
                       }};
    };
    const auto disposing = [](Shell* shell) {
        Ref<Composite> parent = Composite::create(shell, 0);
        Ref<Composite> child = Composite::create(parent.get(), 0);
        return Subject{child, [child] { child->dispose(); }};
    };
    // 30 cases, each run with all three misbehaviours: 90 fresh subjects.
    const Case cases[] = {
        {"set a text", KIT::Verify, text(KIT::SINGLE)},
        {"set a text", KIT::Modify, text(KIT::SINGLE)},
        {"set a multi-line text", KIT::Modify, text(KIT::MULTI)},
        {"append to a text", KIT::Verify, appending},
        {"append to a text", KIT::Modify, appending},
        {"type in a text", KIT::KeyDown, typing},
        {"type in a text", KIT::Verify, typing},
        {"type in a text", KIT::Modify, typing},
        {"hide and show", KIT::Hide, showing},
        {"hide and show", KIT::Show, showing},
        {"move and resize", KIT::Move, moving},
        {"move and resize", KIT::Resize, moving},
        {"move the focus", KIT::FocusIn, focusing},
        {"move the focus", KIT::FocusOut, focusing},
        {"take the focus away", KIT::FocusOut, unfocusing},
        {"press a key", KIT::KeyDown, keys(VK_DOWN)},
        {"press a key", KIT::KeyUp, keys(VK_DOWN)},
        {"press tab", KIT::Traverse, keys(VK_TAB)},
        {"click", KIT::MouseDown, clicking},
        {"click", KIT::MouseUp, clicking},
        {"scroll a canvas", KIT::Paint, scrolling},
        {"paint", KIT::Paint, painting},
        {"click a button", KIT::Selection, buttonClick},
        {"collapse the selected row's parent", KIT::Selection, collapsing},
        {"ask a virtual tree for a row", KIT::SetData, virtualTree},
        {"ask a virtual table for a row", KIT::SetData, virtualTable},
        {"resize a column", KIT::Resize, columns(0)},
        {"resize a column", KIT::Move, columns(1)},
        {"close a shell", KIT::Close, closing},
        {"dispose", KIT::Dispose, disposing},
    };
    for (const Case& c : cases)
        for (Misbehaviour how : {Misbehaviour::Throws, Misbehaviour::Disposes, Misbehaviour::Relists}) {
            SCOPED_TRACE(testing::Message()
                         << c.name << ", a listener of " << static_cast<int>(c.type) << " that " << nameOf(how));
            // A fresh subject per run, so one misbehaviour never affects the next.
            Subject subject = c.make(shell.get());
            Widget* widget = subject.widget.get();
            // The misbehaving listener is added before the Recorder. after therefore shows whether
            // dispatch went on past it.
            auto listener = make<Misbehaving>(widget, c.type, how);
            auto after = make<Recorder>();
            widget->addListener(c.type, listener.get());
            widget->addListener(c.type, after.get());
            // Posted input and deferred events arrive through the event loop,
            // which raises a listener's failure.
            const auto run = [&]() -> std::string {
                // Returns "" on success, "listener failure" for the listener's throw, or the
                // KITException message.
                try {
                    subject.trigger();
                    pump(display.get());
                } catch (const ListenerFailure&) {
                    return "listener failure";
                } catch (const KITException& e) {
                    return e.msg;
                }
                return "";
            };
            const std::string first = run();
            ASSERT_EQ(listener->calls, 1) << "the operation sends the event";
            // A dispose inside the send may end the operation silently or with the disposed-widget
            // error, but with nothing else. The pump and the guarded dispose clear whatever is
            // left.
            if (how == Misbehaviour::Disposes) {
                EXPECT_TRUE(widget->isDisposed());
                // Disposed in the middle: the operation ends, at most as a
                // call on a disposed widget does.
                if (!first.empty()) {
                    EXPECT_EQ(first, "Widget is disposed");
                }
                pump(display.get());
                if (!widget->isDisposed()) widget->dispose();
                continue;
            }
            // The throw must surface from the first run; a Relists run must finish without error.
            EXPECT_EQ(first, how == Misbehaviour::Throws ? "listener failure" : "");
            if (c.type == KIT::Dispose) {
                // Released all the same (a failure ends the send: the
                // listeners after it are not told).
                EXPECT_TRUE(widget->isDisposed());
            } else {
                // Working: the next time the listeners still hear of it.
                EXPECT_EQ(run(), "");
                // A second run must succeed and reach the later Recorder, since Misbehaving
                // returns early from the second call on.
                EXPECT_GE(after->count(c.type), 1);
                if (how == Misbehaviour::Relists) {
                    // Still 1 because the listener took itself off. The replacement hears the
                    // second run instead.
                    EXPECT_EQ(listener->calls, 1);
                    EXPECT_GE(listener->replacement->count(c.type), 1);
                }
            }
            // Cleans up each subject that is still alive and drains its messages before the next
            // run.
            if (!widget->isDisposed()) widget->dispose();
            pump(display.get());
        }
}

}  // namespace
}  // namespace kit::widgets::test
