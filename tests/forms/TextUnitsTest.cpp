// Letters of several scripts and characters beyond one UTF-16 unit in the
// forms library's text box and label: set by the program, typed as two
// WM_CHAR halves and pasted, read back whole, and moved over and deleted
// whole (support/TextUnits.h).
#include <string>

#include "FormsTestSupport.h"
#include "forms/label/Label.h"
#include "forms/textbox/TextBox.h"
#include "support/TextUnits.h"

using namespace forms;
using textbox::TextBox;

namespace {

class FormsTextUnits : public formstest::FormsTest {
protected:
    template <typename C>
    kit::Ref<C> add(control::Control& parent, int y, int height) {
        kit::Ref<C> c = kit::make<C>();
        c->setBounds(10, y, 200, height);
        parent.controls().add(c.get());
        return c;
    }
    // A key through the queue: the loop translates it into its character.
    static void key(HWND w, UINT vk) {
        PostMessageW(w, WM_KEYDOWN, vk, 1);
        PostMessageW(w, WM_KEYUP, vk, 0xC0000001);
        formstest::pump();
    }
};

TEST_F(FormsTextUnits, TextBoxesAndLabelsAnswerTheTextTheyWereGiven) {
    auto f = shownForm();
    auto box = add<TextBox>(*f, 10, 23);
    auto label = add<label::Label>(*f, 40, 23);
    f->show();
    std::vector<std::string> samples;
    for (const auto& script : text_units::scripts()) samples.push_back(script.word);
    for (const auto& c : text_units::beyondOneUnit()) samples.push_back("a" + c.utf8 + "b");
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        for (control::Control* holder :
             {static_cast<control::Control*>(box.get()), static_cast<control::Control*>(label.get())}) {
            holder->setText(sample);
            EXPECT_EQ(holder->text(), sample);
            EXPECT_TRUE(text_units::wellFormed(holder->text()));
        }
    }
}

// Typed as two halves or pasted, the character is one in the box; the
// arrows, Delete and Backspace take it whole.
TEST_F(FormsTextUnits, TextBoxesTakeTheCharacterWhole) {
    auto f = shownForm();
    auto box = add<TextBox>(*f, 10, 23);
    f->show();
    const HWND w = box->handle();
    SetFocus(w);
    for (const auto& c : text_units::beyondOneUnit()) {
        for (const bool pasted : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (pasted ? ", pasted" : ", typed"));
            box->setText("a");
            SendMessageW(w, EM_SETSEL, 1, 1);
            if (pasted) {
                ASSERT_TRUE(text_units::putOnClipboard(c.units));
                box->paste();
            } else {
                for (wchar_t unit : c.units) PostMessageW(w, WM_CHAR, unit, 1);
                formstest::pump();
            }
            PostMessageW(w, WM_CHAR, L'b', 1);
            formstest::pump();
            EXPECT_EQ(box->text(), "a" + c.utf8 + "b");
            EXPECT_EQ(box->textLength(), 4);  // UTF-16 units: the pair counts two
            SendMessageW(w, EM_SETSEL, 1, 3);
            EXPECT_EQ(box->selectedText(), c.utf8);
            SendMessageW(w, EM_SETSEL, 3, 3);
            key(w, VK_LEFT);
            EXPECT_EQ(box->selectionStart(), 1) << "left over the pair";
            key(w, VK_RIGHT);
            EXPECT_EQ(box->selectionStart(), 3) << "right over the pair";
            key(w, VK_BACK);
            EXPECT_EQ(box->text(), "ab") << "backspace takes the pair";
            box->setText("a" + c.utf8 + "b");
            SendMessageW(w, EM_SETSEL, 1, 1);
            key(w, VK_DELETE);
            EXPECT_EQ(box->text(), "ab") << "delete takes the pair";
        }
    }
}

}  // namespace
