// Every widget that holds text, given letters of several scripts and
// characters beyond one UTF-16 unit on each way text reaches it: set by the
// program, typed as two WM_CHAR halves, pasted. What it answers is the text
// it was given, well-formed, and the native control holds the same
// characters as whole UTF-16 pairs (support/TextUnits.h).
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "WidgetTestSupport.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Link.h"
#include "kit/widgets/List.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableItem.h"
#include "kit/widgets/Text.h"
#include "kit/widgets/ToolTip.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeItem.h"
#include "support/TextUnits.h"

namespace kit::widgets {
namespace {

using test::WidgetFixture;
using text_units::wide;

// The samples: each script's word, and each character beyond one unit
// alone, between letters and at either end.
std::vector<std::string> samples() {
    std::vector<std::string> all;
    for (const auto& script : text_units::scripts()) all.push_back(script.word);
    for (const auto& c : text_units::beyondOneUnit()) {
        all.push_back(c.utf8);
        all.push_back("a" + c.utf8 + "b");
        all.push_back(c.utf8 + c.utf8 + " x");
    }
    return all;
}

std::wstring windowText(HWND hwnd) {
    // GetWindowTextLengthW counts without the terminating null, so one unit more makes room for
    // the null GetWindowTextW writes. The resize then keeps only the count it returns, so a 3-unit
    // text uses a 4-unit buffer and ends up 3 long.
    std::wstring out(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    out.resize(static_cast<size_t>(GetWindowTextW(hwnd, out.data(), static_cast<int>(out.size()))));
    return out;
}

// One place that holds text: how the program sets it, reads it back, and
// what the native control holds (nullopt where it keeps none of its own).
struct Holder {
    std::string name;
    std::function<void(const std::string&)> set;
    std::function<std::string()> get;
    std::function<std::optional<std::wstring>()> native;
};

struct TextUnitsWidgets : WidgetFixture {
    // Each lambda captures its widget's Ref by value, because capturing these locals by reference
    // would dangle once holders() returns and the test starts calling set, get and native.
    std::vector<Holder> holders() {
        std::vector<Holder> all;
        // Both text styles are built the same way; only the name tells them apart in the failure
        // trace.
        for (const int style : {KIT::SINGLE, KIT::MULTI}) {
            Ref<Text> text = Text::create(shell.get(), style | KIT::BORDER);
            all.push_back({style == KIT::SINGLE ? "single-line text" : "multi-line text",
                           [text](const std::string& s) { text->setText(s); }, [text] { return text->getText(); },
                           [text] { return windowText(text->getHandle()); }});
        }
        Ref<Label> label = Label::create(shell.get(), KIT::NONE);
        all.push_back({"label", [label](const std::string& s) { label->setText(s); },
                       [label] { return label->getText(); }, [label] { return windowText(label->getHandle()); }});
        Ref<Link> link = Link::create(shell.get(), KIT::NONE);
        // The link's native check is skipped: native answers nullopt, so only the round trip
        // through setText and getText is checked.
        all.push_back({"link", [link](const std::string& s) { link->setText(s); }, [link] { return link->getText(); },
                       [] { return std::nullopt; }});
        Ref<List> list = List::create(shell.get(), KIT::SINGLE);
        all.push_back(
            {"list",
             [list](const std::string& s) {
                 // The list is emptied before each add so the sample just set is always item 0.
                 // Without removeAll the items would pile up and getItem(0) would keep answering
                 // the first sample.
                 list->removeAll();
                 list->add(s);
             },
             [list] { return list->getItem(0); },
             [list] {
                 const HWND h = list->getHandle();
                 // LB_GETTEXTLEN gives item 0's length without the null, so one unit is added for
                 // it. LB_GETTEXT returns the count copied without the null, which the resize
                 // keeps.
                 std::wstring out(static_cast<size_t>(SendMessageW(h, LB_GETTEXTLEN, 0, 0)) + 1, L'\0');
                 out.resize(static_cast<size_t>(SendMessageW(h, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(out.data()))));
                 return std::optional<std::wstring>(out);
             }});
        Ref<Table> table = Table::create(shell.get(), KIT::NONE);
        Ref<TableItem> row = TableItem::create(table.get(), KIT::NONE);
        all.push_back({"table item", [row](const std::string& s) { row->setText(s); }, [row] { return row->getText(); },
                       [table] {
                           // The samples are short, so a fixed 256-unit buffer is enough. The
                           // zeroed LVITEMW asks for row 0 (wParam 0) and column 0, and
                           // LVM_GETITEMTEXTW returns the count copied, which becomes the string's
                           // length.
                           std::vector<wchar_t> buffer(256);
                           LVITEMW item{};
                           item.pszText = buffer.data();
                           item.cchTextMax = static_cast<int>(buffer.size());
                           const auto n =
                               SendMessageW(table->getHandle(), LVM_GETITEMTEXTW, 0, reinterpret_cast<LPARAM>(&item));
                           return std::optional<std::wstring>(std::wstring(buffer.data(), static_cast<size_t>(n)));
                       }});
        Ref<Tree> tree = Tree::create(shell.get(), KIT::NONE);
        Ref<TreeItem> node = TreeItem::create(tree.get(), KIT::NONE);
        all.push_back({"tree item", [node](const std::string& s) { node->setText(s); },
                       [node] { return node->getText(); },
                       [tree] {
                           std::vector<wchar_t> buffer(256);
                           // TVIF_TEXT asks for the text only. The root is the single node made
                           // above, and the string is read up to its null, since TVM_GETITEMW does
                           // not return a length.
                           TVITEMW item{};
                           item.mask = TVIF_TEXT;
                           item.hItem = TreeView_GetRoot(tree->getHandle());
                           item.pszText = buffer.data();
                           item.cchTextMax = static_cast<int>(buffer.size());
                           SendMessageW(tree->getHandle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
                           return std::optional<std::wstring>(std::wstring(item.pszText));
                       }});
        Ref<Menu> bar = Menu::create(shell.get(), KIT::BAR);
        // The bar becomes the shell's menu bar, and position 0 of the bar is the one entry made
        // below. GetMenuStringW returns the count copied without the null.
        shell->setMenuBar(bar.get());
        Ref<MenuItem> entry = MenuItem::create(bar.get(), KIT::PUSH);
        all.push_back(
            {"menu item", [entry](const std::string& s) { entry->setText(s); }, [entry] { return entry->getText(); },
             [bar] {
                 std::vector<wchar_t> buffer(256);
                 const int n =
                     GetMenuStringW(bar->getHandle(), 0, buffer.data(), static_cast<int>(buffer.size()), MF_BYPOSITION);
                 return std::optional<std::wstring>(std::wstring(buffer.data(), static_cast<size_t>(n)));
             }});
        // One tool tip gives two holders, its text and its message, each set and read by its own
        // pair of calls. Neither has a native read-back.
        Ref<ToolTip> tip = ToolTip::create(shell.get(), KIT::NONE);
        all.push_back({"tool tip text", [tip](const std::string& s) { tip->setText(s); },
                       [tip] { return tip->getText(); }, [] { return std::nullopt; }});
        all.push_back({"tool tip message", [tip](const std::string& s) { tip->setMessage(s); },
                       [tip] { return tip->getMessage(); }, [] { return std::nullopt; }});
        return all;
    }
};

// For every holder and sample, the text set must come back equal and well-formed. Where the
// control keeps its own text, that text must equal the UTF-16 form of the sample with no split
// pairs.
TEST_F(TextUnitsWidgets, EveryWidgetAnswersTheTextItWasGivenWhole) {
    for (const Holder& holder : holders()) {
        for (const std::string& sample : samples()) {
            SCOPED_TRACE(holder.name + ": " + sample);
            holder.set(sample);
            const std::string answer = holder.get();
            EXPECT_EQ(answer, sample);
            EXPECT_TRUE(text_units::wellFormed(answer));
            // Link and the tool tip holders answer nullopt, so only their round trip is checked.
            if (const std::optional<std::wstring> native = holder.native()) {
                EXPECT_EQ(*native, wide(sample));
                EXPECT_TRUE(text_units::whole(*native));
            }
        }
    }
}

// A text field typed into (two WM_CHAR halves), pasted into and inserted
// into: the text, its count, selection and caret hold whole pairs, and
// backspace, delete and the arrows take the pair whole.
TEST_F(TextUnitsWidgets, TextFieldsTakeEveryWayInWhole) {
    // The shell is opened before the fields are made so that each field can take focus, which the
    // keystrokes sent to its handle rely on.
    shell->open();
    for (const int style : {KIT::SINGLE, KIT::MULTI}) {
        Ref<Text> text = Text::create(shell.get(), style | KIT::BORDER);
        text->setBounds(0, 0, 200, 60);
        ASSERT_TRUE(text->setFocus());
        const HWND h = text->getHandle();
        for (const auto& c : text_units::beyondOneUnit()) {
            for (const char* way : {"typed", "pasted", "inserted"}) {
                SCOPED_TRACE(std::string(style == KIT::SINGLE ? "single-line, " : "multi-line, ") + c.name + ", " +
                             way);
                // Each way starts from "a" with the caret after it, so the character goes in at
                // unit index 1.
                text->setText("a");
                text->setSelection(1);
                if (way == std::string("typed")) {
                    // Typing sends each UTF-16 unit as its own WM_CHAR, the two halves one after
                    // the other.
                    for (wchar_t unit : c.units) SendMessageW(h, WM_CHAR, unit, 0);
                } else if (way == std::string("pasted")) {
                    // The assertion stops this pass if the clipboard could not be filled, rather
                    // than checking a paste that never happened.
                    ASSERT_TRUE(text_units::putOnClipboard(c.units));
                    text->paste();
                } else {
                    text->insert(c.utf8);
                }
                // Typing 'b' afterwards shows the caret sat after the whole pair. a (1) + pair (2)
                // + b (1) makes 4 units, and the caret is after b at 4.
                SendMessageW(h, WM_CHAR, L'b', 0);
                EXPECT_EQ(text->getText(), "a" + c.utf8 + "b");
                EXPECT_EQ(text->getCharCount(), 4);  // in UTF-16 units: the pair counts two
                EXPECT_EQ(text->getCaretPosition(), 4);
                // Units 1 to 3 cover both halves of the pair, so the selected text is the whole
                // character.
                text->setSelectionRange(1, 3);
                EXPECT_EQ(text->getSelectionText(), c.utf8);
                EXPECT_EQ(text->getTextRange(1, 2), c.utf8);
                // The caret starts at 3, just after the pair. One Left must land at 1, not 2. The
                // key-up lParam sets the previous-state and transition bits that a real key
                // release carries.
                text->setSelection(3);
                SendMessageW(h, WM_KEYDOWN, VK_LEFT, 0);
                SendMessageW(h, WM_KEYUP, VK_LEFT, 0xC0000000);
                EXPECT_EQ(text->getCaretPosition(), 1) << "left over the pair";
                // With the caret now at 1, Delete must remove both units and leave "ab".
                SendMessageW(h, WM_KEYDOWN, VK_DELETE, 0);
                SendMessageW(h, WM_KEYUP, VK_DELETE, 0xC0000000);
                EXPECT_EQ(text->getText(), "ab") << "delete takes the pair";
                text->setText("a" + c.utf8 + "b");
                text->setSelection(3);
                // VK_BACK goes in as a WM_CHAR (backspace), with the caret just after the pair at
                // 3.
                SendMessageW(h, WM_CHAR, VK_BACK, 0);
                EXPECT_EQ(text->getText(), "ab") << "backspace takes the pair";
                // Verify listeners are offered the whole pair to delete.
                auto verify = make<test::Recorder>();
                std::pair<int, int> offered;
                // The Recorder keeps the start and end of the last Verify event. Both backspace at
                // 3 and delete at 1 must offer {1, 3}, the pair's two units.
                verify->action = [&offered](Event* e) { offered = {e->start, e->end}; };
                text->setText("a" + c.utf8 + "b");
                text->addListener(KIT::Verify, verify.get());
                text->setSelection(3);
                SendMessageW(h, WM_CHAR, VK_BACK, 0);
                EXPECT_EQ(offered, (std::pair<int, int>{1, 3})) << "backspace";
                text->setText("a" + c.utf8 + "b");
                text->setSelection(1);
                SendMessageW(h, WM_KEYDOWN, VK_DELETE, 0);
                SendMessageW(h, WM_KEYUP, VK_DELETE, 0xC0000000);
                EXPECT_EQ(offered, (std::pair<int, int>{1, 3})) << "delete";
                EXPECT_EQ(text->getText(), "ab");
                // The listener is removed so the read-only checks run without it.
                text->removeListener(KIT::Verify, verify.get());
                // A read-only field deletes nothing and selects nothing for it.
                text->setText("a" + c.utf8 + "b");
                // A read-only field must neither delete nor widen the selection. Delete at 1
                // leaves (1, 1), backspace at 3 leaves (3, 3), and the text is unchanged.
                text->setEditable(false);
                text->setSelection(1);
                SendMessageW(h, WM_KEYDOWN, VK_DELETE, 0);
                SendMessageW(h, WM_KEYUP, VK_DELETE, 0xC0000000);
                EXPECT_EQ(text->getSelection(), graphics::Point(1, 1));
                text->setSelection(3);
                SendMessageW(h, WM_CHAR, VK_BACK, 0);
                EXPECT_EQ(text->getSelection(), graphics::Point(3, 3));
                EXPECT_EQ(text->getText(), "a" + c.utf8 + "b");
                // The field is made editable again, since the next way starts by typing into it.
                text->setEditable(true);
            }
        }
        // Each style's field is disposed before the next is made, so the shell holds one focused
        // field at a time.
        text->dispose();
    }
}

// The input method commits into a text field one WM_IME_CHAR per unit:
// Verify listeners are offered the character whole, and what they answer is
// what goes in.
TEST_F(TextUnitsWidgets, CommittedPairsAreVerifiedWhole) {
    shell->open();
    Ref<Text> text = Text::create(shell.get(), KIT::SINGLE | KIT::BORDER);
    ASSERT_TRUE(text->setFocus());
    auto verify = make<test::Recorder>();
    std::vector<std::string> offered;
    std::string answer;
    // Every offered text is recorded. A non-empty answer replaces the event's text, and that
    // answer is what goes into the field.
    verify->action = [&](Event* e) {
        offered.push_back(e->text);
        if (!answer.empty()) e->text = answer;
    };
    text->addListener(KIT::Verify, verify.get());
    for (const auto& c : text_units::beyondOneUnit()) {
        // The empty replacement accepts what is offered; "!" replaces the whole character.
        for (const std::string& replacement : {std::string(), std::string("!")}) {
            SCOPED_TRACE(std::string(c.name) + (replacement.empty() ? ", accepted" : ", replaced"));
            // The answer is cleared before setText and setSelection so the previous pass's
            // replacement is not applied to them. Anything they offered is dropped when offered is
            // cleared just after.
            answer.clear();
            text->setText("a");
            text->setSelection(1);
            offered.clear();
            answer = replacement;
            // One WM_IME_CHAR is queued per unit (lParam 1 is a repeat count of one), and the pump
            // processes them. Exactly one offer holding the whole character must come out, never a
            // lone half.
            for (wchar_t unit : c.units) PostMessageW(text->getHandle(), WM_IME_CHAR, unit, 1);
            test::pump(display.get());
            EXPECT_EQ(offered, std::vector<std::string>{c.utf8});
            // Replaced, the field reads "a!": the one "!" stands for both units.
            EXPECT_EQ(text->getText(), "a" + (replacement.empty() ? c.utf8 : replacement));
        }
    }
}

}  // namespace
}  // namespace kit::widgets
