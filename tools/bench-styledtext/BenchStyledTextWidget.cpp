// Typing into the styled text widget under Wine, as a user gets it: a key
// pressed (key down, the typed character, key up) in the middle of a 10 KB
// and a 10 MB text, each followed by the paint it causes, timed per key. The
// content's own cost is a microsecond (bench-styledtext); this is the rest:
// the widget's handling of the character, its events, the caret and the
// redraw. Both sizes run in one process and the ratio is printed. A third
// case types at the end of a line that already passes the right edge, so that
// every key scrolls the view sideways by the character typed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/KIT.h"
#include "kit/custom/StyledText.h"
#include "kit/internal/win32/OS.h"
#include "kit/widgets/Display.h"
#include "kit/widgets/Shell.h"

using namespace kit;
using namespace kit::widgets;

namespace {

using Clock = std::chrono::steady_clock;

void pump(Display* display) {
    while (display->readAndDispatch()) {
    }
}

std::string makeText(int lines) {
    std::string text;
    const std::string line = "The quick brown fox jumps over the lazy dog 0123\r\n";  // 50 bytes
    text.reserve(line.size() * static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i) text += line;
    return text;
}

struct Figures {
    double medianMs;
    double lowMs;
    double highMs;
    int scrolledKeys;  // keys after which the view had moved sideways
};

// Median, lowest and highest time of one key with its paint, over `keys` keys
// typed in the middle of a text of `lines` lines; `pastRightEdge`: at the end
// of the middle line, made the longest and wider than the view first.
Figures typeKeys(Display* display, int lines, int keys, bool pastRightEdge = false) {
    Ref<Shell> shell = Shell::create(display, KIT::SHELL_TRIM);
    shell->setBounds(0, 0, 640, 480);
    Ref<custom::StyledText> text = custom::StyledText::create(shell.get(), KIT::MULTI | KIT::V_SCROLL | KIT::H_SCROLL);
    text->setBounds(0, 0, 620, 440);
    shell->open();
    text->setText(makeText(lines));
    text->setFocus();
    int middle = text->getOffsetAtLine(text->getLineCount() / 2) + 10;
    if (pastRightEdge) {
        const int lineEnd = middle - 10 + static_cast<int>(text->getLine(text->getLineCount() / 2).size());
        text->replaceTextRange(lineEnd, 0, std::string(120, 'x'));
        middle = lineEnd + 120;
    }
    text->setCaretOffset(middle);
    text->showSelection();
    UpdateWindow(shell->getHandle());
    pump(display);
    const HWND hwnd = text->getHandle();
    std::vector<double> times;
    int scrolledKeys = 0;
    for (int i = 0; i < keys; ++i) {
        const int offsetBefore = text->getHorizontalPixel();
        const wchar_t c = static_cast<wchar_t>(L'a' + i % 26);
        const SHORT vk = VkKeyScanW(c);
        const auto start = Clock::now();
        SendMessageW(hwnd, WM_KEYDOWN, vk & 0xFF, 1);
        const auto t1 = Clock::now();
        SendMessageW(hwnd, WM_CHAR, c, 1);
        const auto t2 = Clock::now();
        SendMessageW(hwnd, WM_KEYUP, vk & 0xFF, 0xC0000001);
        const auto t3 = Clock::now();
        UpdateWindow(hwnd);
        pump(display);
        const auto t4 = Clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(t4 - start).count());
        scrolledKeys += text->getHorizontalPixel() != offsetBefore;
        if (std::getenv("QL_BENCH_SPLIT"))  // where a key's time goes: the character is handled and painted in WM_CHAR
            std::fprintf(stderr, "key down %.2f, character %.2f, key up %.2f, paint after %.2f ms\n",
                         std::chrono::duration<double, std::milli>(t1 - start).count(),
                         std::chrono::duration<double, std::milli>(t2 - t1).count(),
                         std::chrono::duration<double, std::milli>(t3 - t2).count(),
                         std::chrono::duration<double, std::milli>(t4 - t3).count());
    }
    shell->dispose();
    pump(display);
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front(), times.back(), scrolledKeys};
}

}  // namespace

int main() {
    internal::win32::OS::initialize();
    Ref<Display> display = Display::getDefault();
    typeKeys(display.get(), 200, 20);  // warm-up: classes, fonts, the first paint
    constexpr int kKeys = 200;
    const Figures small = typeKeys(display.get(), 200, kKeys);  // 10 KB
    const Figures large = typeKeys(display.get(), 200000, kKeys);  // 10 MB
    const Figures sideways = typeKeys(display.get(), 200, kKeys, true);
    const Figures sidewaysLarge = typeKeys(display.get(), 200000, kKeys, true);
    std::printf("%-34s %22s %22s %8s\n", "styled text widget, per key", "10 KB", "10 MB", "ratio");
    std::printf("%-34s %8.2f [%5.2f-%5.2f] %8.2f [%5.2f-%5.2f] %8.1f\n", "type a character + paint (ms)",
                small.medianMs, small.lowMs, small.highMs, large.medianMs, large.lowMs, large.highMs,
                small.medianMs > 0 ? large.medianMs / small.medianMs : 0.0);
    std::printf("%-34s %8.2f [%5.2f-%5.2f] %8.2f [%5.2f-%5.2f] %8.1f\n", "... at a line end, scrolling (ms)",
                sideways.medianMs, sideways.lowMs, sideways.highMs, sidewaysLarge.medianMs, sidewaysLarge.lowMs,
                sidewaysLarge.highMs, sideways.medianMs > 0 ? sidewaysLarge.medianMs / sideways.medianMs : 0.0);
    std::printf("%-34s %22d %22d\n", "... keys that scrolled sideways", sideways.scrolledKeys,
                sidewaysLarge.scrolledKeys);
    display->dispose();
    return 0;
}
