// Prints what the styled text content costs in a small and a large text:
// setText, typing 1,000 characters one at a time in the middle and deleting
// them again, the same with line breaks, and line lookups. The per-operation figures of the two sizes
// should stay close (typing at most 5 times, lookups flat).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "kit/custom/DefaultContent.h"

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
    double setTextMs;
    double typeUs;  // per character
    double deleteUs;  // per character
    double typeBreakUs;  // per line break typed
    double deleteBreakUs;  // per line break deleted
    double lineAtOffsetUs;
    double offsetAtLineUs;
};

std::string makeText(int lines) {
    std::string text;
    const std::string line = "The quick brown fox jumps over the lazy dog 0123\r\n";  // 50 bytes
    text.reserve(line.size() * static_cast<size_t>(lines));
    for (int i = 0; i < lines; ++i) text += line;
    return text;
}

Figures measure(int lines) {
    using kit::custom::DefaultContent;
    const std::string text = makeText(lines);
    auto content = kit::make<DefaultContent>();
    Figures f{};
    auto t0 = Clock::now();
    content->setText(text);
    f.setTextMs = microseconds(Clock::now() - t0) / 1000;

    constexpr int kChars = 1000;
    const int middle = content->getOffsetAtLine(content->getLineCount() / 2) + 10;
    t0 = Clock::now();
    for (int i = 0; i < kChars; ++i) content->replaceTextRange(middle + i, 0, "x");
    f.typeUs = microseconds(Clock::now() - t0) / kChars;
    t0 = Clock::now();
    for (int i = kChars; i > 0; --i) content->replaceTextRange(middle + i - 1, 1, "");
    f.deleteUs = microseconds(Clock::now() - t0) / kChars;
    // Each break adds or drops a line: the line index changes where the edit is.
    t0 = Clock::now();
    for (int i = 0; i < kChars; ++i) content->replaceTextRange(middle + 2 * i, 0, "\r\n");
    f.typeBreakUs = microseconds(Clock::now() - t0) / kChars;
    t0 = Clock::now();
    for (int i = kChars; i > 0; --i) content->replaceTextRange(middle + 2 * (i - 1), 2, "");
    f.deleteBreakUs = microseconds(Clock::now() - t0) / kChars;

    constexpr int kLookups = 100000;
    std::mt19937 rng(1);
    volatile int sink = 0;
    t0 = Clock::now();
    for (int i = 0; i < kLookups; ++i)
        sink = content->getLineAtOffset(static_cast<int>(rng() % static_cast<unsigned>(content->getCharCount())));
    f.lineAtOffsetUs = microseconds(Clock::now() - t0) / kLookups;
    t0 = Clock::now();
    for (int i = 0; i < kLookups; ++i)
        sink = content->getOffsetAtLine(static_cast<int>(rng() % static_cast<unsigned>(content->getLineCount())));
    f.offsetAtLineUs = microseconds(Clock::now() - t0) / kLookups;
    (void)sink;
    return f;
}

}  // namespace

int main() {
    const Figures small = measure(200);  // 10 KB
    const Figures large = measure(200000);  // 10 MB
    std::printf("%-34s %12s %12s %8s\n", "", "10 KB", "10 MB", "ratio");
    const auto row = [](const char* what, double a, double b) {
        std::printf("%-34s %12.3f %12.3f %8.1f\n", what, a, b, a > 0 ? b / a : 0.0);
    };
    row("setText (ms)", small.setTextMs, large.setTextMs);
    row("type one character (us)", small.typeUs, large.typeUs);
    row("delete one character (us)", small.deleteUs, large.deleteUs);
    row("type a line break (us)", small.typeBreakUs, large.typeBreakUs);
    row("delete a line break (us)", small.deleteBreakUs, large.deleteBreakUs);
    row("getLineAtOffset (us)", small.lineAtOffsetUs, large.lineAtOffsetUs);
    row("getOffsetAtLine (us)", small.offsetAtLineUs, large.offsetAtLineUs);
    return 0;
}
