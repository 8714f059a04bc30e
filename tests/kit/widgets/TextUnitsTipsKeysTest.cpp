// Letters of several scripts and a character beyond one UTF-16 unit in tool
// tips, accelerators and column headers (support/TextUnits.h). The tip
// window copies the text it is given into a buffer of INFOTIPSIZE units, so
// a control's tip text and a ToolTip's message are handed over cut to whole
// characters that fit it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "WidgetTestSupport.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/Table.h"
#include "kit/widgets/TableColumn.h"
#include "kit/widgets/Tree.h"
#include "kit/widgets/TreeColumn.h"
#include "kit/widgets/ToolTip.h"
#include "support/TextUnits.h"

namespace kit::widgets {
namespace {

using test::WidgetFixture;
using text_units::scripts;
using text_units::wide;

struct TextUnitsTipsKeys : WidgetFixture {
    // What the shell answers the tip window asking for the text of tool
    // `id` (a control's window with TTF_IDISHWND, else a ToolTip's id), with
    // the pointer over the shell.
    std::wstring asked(UINT_PTR id, UINT flags) {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = nullptr;
        info.hdr.idFrom = id;
        info.hdr.code = TTN_GETDISPINFOW;
        info.uFlags = flags;
        SendMessageW(shell->getHandle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        return info.lpszText ? std::wstring(info.lpszText) : std::wstring();
    }
};

// Each script's word placed across the end of the buffer: what is handed
// over is the longest run of whole characters that fits, in both kinds of
// tip.
TEST_F(TextUnitsTipsKeys, TextsAreCutToTheTipBufferAtWholeCharacters) {
    Ref<Button> button = Button::create(shell.get(), KIT::PUSH);
    button->setBounds(0, 0, 400, 300);
    Ref<ToolTip> tip = ToolTip::create(shell.get(), KIT::NONE);
    shell->open();
    test::pump(display.get());
    RECT client{};
    GetClientRect(shell->getHandle(), &client);
    POINT middle{client.right / 2, client.bottom / 2};
    ClientToScreen(shell->getHandle(), &middle);
    // Where it stays: the desktop may apply an earlier window's crossing
    // late and put the pointer back, and the shell hands a tip no text
    // while the pointer is not inside it.
    ASSERT_TRUE(test::pointerTo(middle));
    ASSERT_TRUE(shell->isPointerInside());
    constexpr size_t field = INFOTIPSIZE;
    for (const auto& s : scripts()) {
        const size_t units = wide(s.word).size();
        for (size_t before = field - 1 - units; before < field; ++before) {
            const std::string text = std::string(before, 't') + s.word + "tail";
            button->setToolTipText(text);
            const std::wstring fromControl = asked(reinterpret_cast<UINT_PTR>(button->getHandle()), TTF_IDISHWND);
            EXPECT_TRUE(text_units::cutWhole(fromControl, wide(text), field))
                << s.name << ", " << before << " before: " << fromControl.size() << " units";
            tip->setMessage(text);
            const std::wstring fromTip = asked(static_cast<UINT_PTR>(tip->id), 0);
            EXPECT_TRUE(text_units::cutWhole(fromTip, wide(text), field))
                << s.name << ", " << before << " before: " << fromTip.size() << " units";
        }
    }
    // A text that fits is handed over whole.
    button->setToolTipText("\xF0\x9F\x98\x80");
    EXPECT_EQ(asked(reinterpret_cast<UINT_PTR>(button->getHandle()), TTF_IDISHWND), L"\xD83D\xDE00");
}

// A letter's accelerator is matched by the letter typed, and never by a
// character that shares its first UTF-8 byte or its low byte; the item's text
// keeps the accelerator's text, a pair of units among it, whole.
TEST_F(TextUnitsTipsKeys, AcceleratorsOfLettersBeyondAscii) {
    Ref<Menu> bar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(bar.get());
    Ref<MenuItem> file = MenuItem::create(bar.get(), KIT::CASCADE);
    Ref<Menu> dropDown = Menu::create(bar.get());
    file->setMenu(dropDown.get());
    Ref<MenuItem> item = MenuItem::create(dropDown.get(), KIT::PUSH);
    auto events = make<test::Recorder>();
    item->addListener(KIT::Selection, events.get());
    int fired = 0;
    for (const auto& s : scripts()) {
        const std::string text = s.word + "\tCtrl+" + s.word;
        item->setText(text);
        wchar_t shown[256] = {};
        GetMenuStringW(dropDown->getHandle(), 0, shown, 256, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(shown), wide(text)) << s.name;
        EXPECT_EQ(item->getText(), text) << s.name;
        if (s.first > 0xFFFF) continue;  // an accelerator holds one unit
        item->setAccelerator(static_cast<int>(s.first));
        // Typed as a key where the keyboard has one, else as the character.
        const auto type = [&](char32_t c) {
            const SHORT scan = VkKeyScanW(static_cast<WCHAR>(c));
            if (scan != -1)
                PostMessageW(shell->getHandle(), WM_KEYDOWN, static_cast<WPARAM>(scan & 0xFF), 1);
            else
                PostMessageW(shell->getHandle(), WM_CHAR, static_cast<WPARAM>(c), 1);
            test::pump(display.get());
        };
        for (char16_t key : s.others) type(key);
        EXPECT_EQ(events->count(KIT::Selection), fired) << s.name << ": a key that is not its letter";
        type(s.first);
        EXPECT_EQ(events->count(KIT::Selection), ++fired) << s.name;
    }
}

// A column's header shows its text without the mnemonic mark ("&&" as a
// space), every letter whole; the column answers the text it was given.
TEST_F(TextUnitsTipsKeys, ColumnHeadersShowWholeLetters) {
    Ref<Table> table = Table::create(shell.get(), KIT::NONE);
    Ref<Tree> tree = Tree::create(shell.get(), KIT::NONE);
    Ref<TableColumn> tableColumn = TableColumn::create(table.get(), KIT::NONE);
    Ref<TreeColumn> treeColumn = TreeColumn::create(tree.get(), KIT::NONE);
    const auto header = [](HWND h) {
        wchar_t buffer[256] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = buffer;
        item.cchTextMax = 256;
        SendMessageW(h, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        return std::wstring(buffer);
    };
    for (const auto& s : scripts()) {
        for (const auto& [text, shown] :
             {std::pair{"&" + s.word, s.word}, std::pair{"a && b &" + s.word, "a   b " + s.word}}) {
            tableColumn->setText(text);
            treeColumn->setText(text);
            EXPECT_EQ(header(table->getHeaderHandle()), wide(shown)) << s.name << ": " << text;
            EXPECT_EQ(header(tree->getHeaderHandle()), wide(shown)) << s.name << ": " << text;
            EXPECT_EQ(tableColumn->getText(), text) << s.name;
            EXPECT_EQ(treeColumn->getText(), text) << s.name;
        }
    }
}

}  // namespace
}  // namespace kit::widgets
