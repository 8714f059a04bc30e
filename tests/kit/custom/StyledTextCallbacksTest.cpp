// Listeners that misbehave in the middle of an edit, a caret move or a
// paint: they throw, dispose the widget, change the listener list or edit the
// text. Afterwards the widget is either disposed or whole: its text, lines,
// caret and paint agree, and editing goes on.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "../widgets/WidgetTestSupport.h"
#include "kit/custom/StyledText.h"
#include "kit/custom/StyledTextEvent.h"
#include "kit/kithelper/NativeGuard.h"
#include "kit/kithelper/exceptions.h"

namespace kit::custom {
namespace {

using widgets::test::WidgetFixture;
using A = StyledText::Action;

class ListenerFailure : public std::runtime_error {
public:
    ListenerFailure() : std::runtime_error("listener failed") {}
};

enum class Misbehaviour { Throws, Disposes, Relists, Edits, Empties };

const char* nameOf(Misbehaviour m) {
    switch (m) {
    case Misbehaviour::Throws: return "throws";
    case Misbehaviour::Disposes: return "disposes the widget";
    case Misbehaviour::Relists: return "removes itself and adds another";
    case Misbehaviour::Edits: return "edits the text";
    case Misbehaviour::Empties: return "empties the text";
    }
    return "";
}

// Misbehaves on its first call only, so that the widget can be used after.
class Misbehaving : public Object, public widgets::Listener {
public:
    Misbehaving(StyledText* text, EventType type, Misbehaviour how) : text_(text), type_(type), how_(how) {}
    void handleEvent(widgets::Event*) override {
        if (++calls > 1) return;
        switch (how_) {
        case Misbehaviour::Throws: throw ListenerFailure();
        case Misbehaviour::Disposes: text_->dispose(); break;
        case Misbehaviour::Relists:
            text_->removeListener(type_, this);
            text_->addListener(type_, replacement.get());
            break;
        case Misbehaviour::Edits: text_->setText("edited\r\nby a listener"); break;
        case Misbehaviour::Empties: text_->setText(""); break;
        }
    }
    int calls = 0;
    const Ref<widgets::test::Recorder> replacement = make<widgets::test::Recorder>();

private:
    StyledText* text_;
    EventType type_;
    Misbehaviour how_;
};

struct StyledTextCallbacks : WidgetFixture {
    void SetUp() override {
        WidgetFixture::SetUp();
        shell->open();
    }
    Ref<StyledText> fresh() {
        auto t = StyledText::create(shell.get(), KIT::MULTI | KIT::V_SCROLL);
        t->setBounds(0, 0, 200, 60);
        t->setText("one two\r\nthree four\r\nfive\r\nsix\r\nseven\r\neight");
        t->setFocus();
        return t;
    }
    static void type(StyledText* t, wchar_t c) {
        const HWND hwnd = reinterpret_cast<HWND>(t->getHandle());
        SendMessageW(hwnd, WM_CHAR, c, 0);
        kithelper::NativeGuard::rethrowPending();
    }
    static void paint(StyledText* t) {
        t->redraw();
        t->update();
    }
    // The caret and the selection lie in the text as it is now, whatever a
    // listener did to it, and a key types over the selection.
    static void expectTypesOverTheSelection(StyledText* t) {
        const int count = t->getCharCount();
        const graphics::Point selection = t->getSelection();
        EXPECT_LE(t->getCaretOffset(), count);
        EXPECT_LE(selection.y, count);
        type(t, L'z');
        EXPECT_EQ(t->getCharCount(), count - (selection.y - selection.x) + 1);
        EXPECT_EQ(t->getTextRange(selection.x, 1), "z");
    }
    // Whole and usable: the text and its lines agree, an edit through the
    // keys lands where the caret is, and the widget paints.
    static void expectUsable(StyledText* t) {
        t->setText("abc\r\ndef");
        EXPECT_EQ(t->getLineCount(), 2);
        EXPECT_EQ(t->getOffsetAtLine(1), 5);
        t->setSelection(1, 2);
        t->invokeAction(A::DELETE_NEXT);
        EXPECT_EQ(t->getText(), "ac\r\ndef");
        EXPECT_EQ(t->getCaretOffset(), 1);
        t->invokeAction(A::SELECT_LINE_DOWN);
        EXPECT_EQ(t->getSelection().x, 1);
        type(t, L'x');
        EXPECT_EQ(t->getText().substr(0, 2), "ax");
        paint(t);
    }
};

TEST_F(StyledTextCallbacks, AMisbehavingListenerLeavesTheWidgetWholeOrDisposed) {
    struct Operation {
        const char* name;
        bool fromTheEventLoop;  // else an operation the application calls
        std::function<void(StyledText*)> run;
    };
    const Operation operations[] = {
        {"type over a selection", true,
         [](StyledText* t) {
             t->setSelection(0, 3);
             type(t, L'x');
         }},
        {"delete a selection", false,
         [](StyledText* t) {
             t->setSelection(0, 3);
             t->invokeAction(A::DELETE_NEXT);
         }},
        {"edit before the selection", false,
         [](StyledText* t) {
             t->setSelection(9, 14);
             t->replaceTextRange(0, 1, "ONE\r\n");
         }},
        {"select a line down", false,
         [](StyledText* t) {
             t->setCaretOffset(0);
             t->invokeAction(A::SELECT_LINE_DOWN);
         }},
        {"select a page down", false,
         [](StyledText* t) {
             t->setCaretOffset(0);
             t->invokeAction(A::SELECT_PAGE_DOWN);
         }},
        {"select a line up", false,
         [](StyledText* t) {
             t->setCaretOffset(12);
             t->invokeAction(A::SELECT_LINE_UP);
         }},
        {"move off a selection", false,
         [](StyledText* t) {
             t->setSelection(0, 3);
             t->invokeAction(A::LINE_DOWN);
         }},
        {"press a key", true,
         [](StyledText* t) {
             const HWND hwnd = reinterpret_cast<HWND>(t->getHandle());
             SendMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
             SendMessageW(hwnd, WM_KEYUP, VK_DOWN, 0xC0000000);
             kithelper::NativeGuard::rethrowPending();
         }},
        {"set the text", false, [](StyledText* t) { t->setText("new\r\ntext"); }},
        {"paint", false, [](StyledText* t) { paint(t); }},
        {"paint from the event loop", true,
         [](StyledText* t) { InvalidateRect(reinterpret_cast<HWND>(t->getHandle()), nullptr, TRUE); }},
    };
    const EventType types[] = {KIT::Verify,
                               KIT::Modify,
                               KIT::Selection,
                               KIT::KeyDown,
                               StyledTextEvent::ExtendedModify,
                               StyledTextEvent::VerifyKey,
                               StyledTextEvent::LineGetStyle,
                               StyledTextEvent::LineGetBackground};
    for (const Operation& operation : operations)
        for (EventType type : types)
            for (Misbehaviour how : {Misbehaviour::Throws, Misbehaviour::Disposes, Misbehaviour::Relists,
                                     Misbehaviour::Edits, Misbehaviour::Empties}) {
                SCOPED_TRACE(testing::Message() << operation.name << ", a listener of " << static_cast<int>(type)
                                                << " that " << nameOf(how));
                Ref<StyledText> t = fresh();
                auto listener = kit::make<Misbehaving>(t.get(), type, how);
                t->addListener(type, listener.get());
                bool threw = false;
                ErrorCode error{};
                // A listener's failure in a paint comes out of the event loop.
                try {
                    operation.run(t.get());
                    widgets::test::pump(display.get());
                } catch (const ListenerFailure&) {
                    threw = true;
                } catch (const KITException& e) {
                    error = e.code;
                } catch (const kithelper::IllegalArgumentException& e) {
                    error = e.code;
                }
                if (listener->calls == 0) {  // the operation sends no such event
                    t->dispose();
                    continue;
                }
                EXPECT_EQ(threw, how == Misbehaviour::Throws);
                const bool lineQuery =
                    type == StyledTextEvent::LineGetStyle || type == StyledTextEvent::LineGetBackground;
                if (how == Misbehaviour::Disposes) {
                    EXPECT_TRUE(t->isDisposed());
                    // An operation that asked for a line stops as on a disposed
                    // widget; the widget's own handling of an event just ends.
                    if (lineQuery && !operation.fromTheEventLoop && error != ErrorCode{})
                        EXPECT_EQ(error, KIT::ERROR_WIDGET_DISPOSED);
                    else
                        EXPECT_EQ(error, ErrorCode{});
                    continue;
                }
                // A text edited while a line is asked for no longer has that
                // line: the work that asked goes on with the line as it was.
                EXPECT_EQ(error, ErrorCode{});
                ASSERT_FALSE(t->isDisposed());
                try {
                    expectTypesOverTheSelection(t.get());
                    expectUsable(t.get());
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "unusable: " << e.what();
                }
                if (how == Misbehaviour::Relists) {
                    EXPECT_EQ(listener->calls, 1);  // removed for good
                }
                t->dispose();
            }
}

}  // namespace
}  // namespace kit::custom
