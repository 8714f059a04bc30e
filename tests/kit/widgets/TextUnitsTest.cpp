// Letters of several scripts and a character beyond one UTF-16 unit where
// the toolkit's UTF-8 text meets the system's units: mnemonics of buttons,
// labels, tool items and menus, and the tray balloon's cut fields
// (support/TextUnits.h).
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "WidgetTestSupport.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Button.h"
#include "kit/widgets/Label.h"
#include "kit/widgets/Menu.h"
#include "kit/widgets/MenuItem.h"
#include "kit/widgets/ToolBar.h"
#include "kit/widgets/ToolItem.h"
#include "kit/widgets/ToolTip.h"
#include "kit/widgets/Tray.h"
#include "kit/widgets/TrayItem.h"
#include "support/ImportSwap.h"
#include "support/TextUnits.h"

namespace kit::widgets {
namespace {

using test::WidgetFixture;
using text_units::scripts;
using text_units::wide;

struct TextUnits : WidgetFixture {};

// The whole first character after "&" is the mnemonic, in every control
// that matches one: its own keys in either case, and no key that shares its
// first UTF-8 byte.
TEST_F(TextUnits, MnemonicsAreWholeCharactersInEveryControl) {
    Ref<Button> button = Button::create(shell.get(), KIT::PUSH);
    Ref<Label> label = Label::create(shell.get(), KIT::NONE);
    Ref<ToolBar> bar = ToolBar::create(shell.get(), KIT::FLAT);
    bar->setBounds(0, 0, 300, 40);
    Ref<ToolItem> tool = ToolItem::create(bar.get(), KIT::PUSH);
    struct Place {
        const char* name;
        Control* control;
        std::function<void(const std::string&)> setText;
    } places[] = {
        {"button", button.get(), [&](const std::string& t) { button->setText(t); }},
        {"label", label.get(), [&](const std::string& t) { label->setText(t); }},
        {"tool item", bar.get(), [&](const std::string& t) { tool->setText(t); }},
    };
    for (const auto& s : scripts()) {
        for (const std::string& text : {"&" + s.word, "x &" + s.word, "a && b &" + s.word}) {
            EXPECT_EQ(Control::findMnemonic(text), s.first) << s.name << ": " << text;
            for (const Place& p : places) {
                p.setText(text);
                for (char16_t key : s.keys)
                    EXPECT_TRUE(p.control->mnemonicMatch(key)) << s.name << " " << p.name << ": " << int(key);
                for (char16_t key : s.others)
                    EXPECT_FALSE(p.control->mnemonicMatch(key)) << s.name << " " << p.name << ": " << int(key);
            }
        }
    }
    // Typed, the tool item's mnemonic clicks it once; a key that only shares
    // its first byte clicks nothing.
    Ref<ToolItem> other = ToolItem::create(bar.get(), KIT::PUSH);
    other->setText("&\u00E3o");  // ão
    tool->setText("&\u00DCbernehmen");
    auto clicks = make<test::Recorder>();
    tool->addListener(KIT::Selection, clicks.get());
    shell->open();
    EXPECT_TRUE(bar->mnemonicHit(u'\u00FC'));
    test::pump(display.get());
    EXPECT_EQ(clicks->count(KIT::Selection), 1);
}

// Menus hand the system the whole text, mnemonic mark included: the native
// menu finds its own mnemonic in it.
TEST_F(TextUnits, MenusHoldTheWholeText) {
    Ref<Menu> menuBar = Menu::create(shell.get(), KIT::BAR);
    shell->setMenuBar(menuBar.get());
    Ref<Menu> popUp = Menu::create(shell.get(), KIT::POP_UP);
    for (const auto& s : scripts()) {
        const std::string text = "&" + s.word;
        Ref<MenuItem> top = MenuItem::create(menuBar.get(), KIT::CASCADE);
        Ref<MenuItem> item = MenuItem::create(popUp.get(), KIT::PUSH);
        top->setText(text);
        item->setText(text);
        for (Menu* m : {menuBar.get(), popUp.get()}) {
            wchar_t buffer[256] = {};
            GetMenuStringW(m->getHandle(), static_cast<UINT>(m->getItemCount() - 1), buffer, 256, MF_BYPOSITION);
            EXPECT_EQ(std::wstring(buffer), wide(text)) << s.name;
        }
        EXPECT_EQ(item->getText(), text) << s.name;
    }
}

NOTIFYICONDATAW notified{};
BOOL WINAPI recordNotify(DWORD, PNOTIFYICONDATAW data) {
    notified = *data;
    return TRUE;
}

// The tray balloon's title and message are cut to their fields: each keeps
// the longest run of whole characters that fits, wherever each script's
// word falls across the cut.
TEST_F(TextUnits, BalloonCutsKeepWholeCharacters) {
    kit_test::ImportSwap swap("shell32.dll", "Shell_NotifyIconW", reinterpret_cast<void*>(&recordNotify));
    ASSERT_TRUE(swap.found());
    ASSERT_GE(internal::win32::OS::SHELL32_MAJOR, 5);
    Ref<TrayItem> item = TrayItem::create(display->getSystemTray().get(), KIT::NONE);
    constexpr size_t titleField = sizeof notified.szInfoTitle / sizeof notified.szInfoTitle[0];
    constexpr size_t messageField = sizeof notified.szInfo / sizeof notified.szInfo[0];
    for (const auto& s : scripts()) {
        const size_t units = wide(s.word).size();
        for (size_t before = titleField - 1 - units; before < titleField; ++before) {
            const std::string title = std::string(before, 't') + s.word;
            const std::string message = std::string(before + messageField - titleField, 'm') + s.word + "tail";
            Ref<ToolTip> balloon = ToolTip::create(shell.get(), KIT::BALLOON);
            item->setToolTip(balloon.get());
            balloon->setText(title);
            balloon->setMessage(message);
            balloon->setVisible(true);
            ASSERT_TRUE(balloon->getVisible());
            EXPECT_TRUE(text_units::cutWhole(notified.szInfoTitle, wide(title), titleField))
                << s.name << ", " << before << " before";
            EXPECT_TRUE(text_units::cutWhole(notified.szInfo, wide(message), messageField))
                << s.name << ", " << before << " before";
            balloon->dispose();
        }
    }
    item->dispose();
}

}  // namespace
}  // namespace kit::widgets
