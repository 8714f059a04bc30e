// Letters of several scripts and a character beyond one UTF-16 unit through
// the clipboard: what the toolkit copies reads back the same through the
// toolkit and as the system's own UTF-16 text (support/TextUnits.h).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "kit/dnd/Clipboard.h"
#include "kit/dnd/TextTransfer.h"
#include "kit/kithelper/values.h"
#include "kit/widgets/Display.h"
#include "support/TextUnits.h"

namespace kit::dnd {
namespace {

using Text = kithelper::ArrayWrapperT<char>;

std::wstring systemText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return L"<clipboard not opened>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

TEST(TextUnits, TheClipboardKeepsEveryScriptWhole) {
    Ref<widgets::Display> display = widgets::Display::getDefault();
    auto clipboard = make<Clipboard>(display);
    Ref<Transfer> transfer = TextTransfer::getInstance();
    for (const auto& s : text_units::scripts()) {
        const std::string copied = s.word + "\n&" + s.word;
        clipboard->setContents({make<Text>(copied)}, {transfer});
        const Ref<Object> read = clipboard->getContents(transfer);
        auto* back = dynamic_cast<const Text*>(read.get());
        ASSERT_NE(back, nullptr) << s.name;
        EXPECT_EQ(back->array, copied) << s.name;
        const std::wstring units = systemText();
        EXPECT_TRUE(text_units::whole(units)) << s.name;
        // The system's text may carry its own line breaks.
        std::wstring expected = text_units::wide(copied);
        std::wstring crlf = text_units::wide(s.word + "\r\n&" + s.word);
        EXPECT_TRUE(units == expected || units == crlf) << s.name;
    }
    clipboard->dispose();
}

}  // namespace
}  // namespace kit::dnd
