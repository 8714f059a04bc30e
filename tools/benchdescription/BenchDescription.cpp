// benchdescription [repetitions [filter]]
//
// Times the description step of a program page (the description read up to
// the converter's size limit, Markdown conversion within its limits and the
// HTML sanitizer, or the escaped text it falls back to) on descriptions
// built to be slow or deep: long runs of the pieces on which the Markdown
// library's work grows with the square of the text, deep quotes and lists,
// and a description of 25 MB. Prints each case with its slowest repetition:
// what became of the text in it and its time; then the worst case of all.
// Each case starts once the conversions given up on in the case before have
// finished in the background, so each is timed as a user would first meet
// it. With a filter, only the cases whose label contains it run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "HostileText.h"
#include "ql/convert/Convert.h"
#include "ql/convert/HtmlSanitizer.h"
#include "ql/subwindow/TreeViewerSofts.h"

namespace {

using hostile::indentedList;
using hostile::repeat;

struct Case {
    std::string label;
    std::string text;
};

// Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal
// prepended to a string with '+' in optimised builds.
std::string runLabel(const char* piece, size_t kb) {
    std::string label = "\"";
    for (const char* c = piece; *c; ++c) label += *c == '\n' ? std::string("\\n") : std::string(1, *c);
    label += "\" x ";
    label += std::to_string(kb);
    label += " KB";
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    using ql::convert::Convert;
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string filter = argc > 2 ? argv[2] : "";
    std::vector<Case> cases;
    for (const char* piece : {"[", "![", "<a ", "[a](", "[](", "![](", "<http://", "<a@", "<!--", "<", "[^", "`", "~~"})
        for (size_t kb : {2, 16, 32, 64}) cases.push_back({runLabel(piece, kb), repeat(piece, kb * 1024)});
    // Slower than linear in the library without an opener, all within the
    // size limit.
    for (const char* piece : {"+", "_a ", "*a ", "a\n", "- a\n"})
        cases.push_back({runLabel(piece, 64), repeat(piece, 64 * 1024)});
    cases.push_back({"\">\" x 60,000 (deep quote)", repeat(">", 60000) + " x"});
    cases.push_back({"\"> - \" x 15,000 (quotes and lists)", repeat("> - ", 60000) + "x"});
    cases.push_back({"list nested 100 levels", indentedList(100)});
    cases.push_back({"\"[\" x 100 KB (over the size limit)", repeat("[", 100 * 1024)});
    cases.push_back({"25 MB of text (over the size limit)", std::string(25 * 1024 * 1024, 'x')});
    // The most openers the converter takes in one 64 KB block.
    {
        const size_t openers = Convert::kMaxOpenerWork / Convert::kMaxBytes;
        const std::string piece = std::string(Convert::kMaxBytes / openers - 1, 'a') + "<";
        cases.push_back({"64 KB block at the opener bound", repeat(piece, Convert::kMaxBytes)});
    }
    // As many openers as the bound allows, in 2 KB blocks.
    {
        const size_t perBlock = Convert::kMaxOpenerWork / (Convert::kMaxBytes / 2048) / 2048;
        const std::string block = repeat(std::string(2048 / perBlock - 1, 'a') + "[", 2046) + "\n\n";
        cases.push_back({"2 KB blocks at the opener bound", repeat(block, Convert::kMaxBytes)});
    }

    std::printf("%-36s %-58s %9s\n", "description", "outcome of the slowest repetition", "its ms");
    double worst = 0;
    std::string worstLabel;
    for (const Case& c : cases) {
        if (c.label.find(filter) == std::string::npos) continue;
        double slowest = -1;
        std::string outcome;
        for (int r = 0; r < repetitions; ++r) {
            while (Convert::unfinishedConversions() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The time-out memory would make later runs instant; the first
            // run of each text is the one a user waits for. Each repetition
            // ends in other blanks, the text's length kept.
            std::string text = c.text;
            for (size_t k = 0; k < static_cast<size_t>(r) && k < text.size(); ++k) text[text.size() - 1 - k] = ' ';
            const auto start = std::chrono::steady_clock::now();
            // As the page reads and shows it.
            const std::string description = text.substr(0, Convert::kMaxBytes + 1);
            auto result = Convert::markdownToHtmlBounded(
                description, Convert::kNoHeader | Convert::kSafeLink,
                [](std::string converted) { return ql::convert::HtmlSanitizer::sanitize(converted); });
            std::string html =
                result.refusal == ql::convert::Refusal::None
                    ? std::move(result.html)
                    : ql::subwindow::TreeViewerSofts::plainTextHtml(description.substr(0, Convert::kMaxBytes));
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (ms > slowest) {
                slowest = ms;
                outcome = result.refusal == ql::convert::Refusal::None
                              ? "converted"
                              : "plain text: " + Convert::describe(result.refusal);
            }
        }
        std::printf("%-36s %-58s %9.1f\n", c.label.c_str(), outcome.c_str(), slowest);
        if (slowest > worst) {
            worst = slowest;
            worstLabel = c.label;
        }
    }
    // The budget holds when no step passes it by more than a scheduling slice.
    std::printf("worst case: %.1f ms (%s); time budget %lld ms: %s\n", worst, worstLabel.c_str(),
                static_cast<long long>(Convert::kTimeBudget.count()),
                worst <= static_cast<double>(Convert::kTimeBudget.count()) + 10 ? "held within 10 ms" : "NOT held");
    return 0;
}
