// benchdescription [repetitions [filter]]
//
// Times the description step of a program page (Markdown conversion within
// its limits, or the escaped text it falls back to) on descriptions built to
// be slow or deep: long runs of the pieces on which the Markdown library's
// work grows with the square of the text, and deep quotes and lists. Prints
// each case, what became of it, its slowest run and the worst case of all.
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
#include "ql/subwindow/TreeViewerSofts.h"

namespace {

using hostile::indentedList;
using hostile::repeat;

struct Case {
    std::string label;
    std::string text;
};

}  // namespace

int main(int argc, char** argv) {
    using ql::convert::Convert;
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::string filter = argc > 2 ? argv[2] : "";
    std::vector<Case> cases;
    for (const char* piece : {"[", "![", "<a ", "[a](", "[](", "![](", "<http://", "<a@", "<!--", "<", "[^"})
        for (size_t kb : {2, 16, 32, 64})
            cases.push_back({"\"" + std::string(piece) + "\" x " + std::to_string(kb) + " KB",
                             repeat(piece, kb * 1024)});
    cases.push_back({"\">\" x 60,000 (deep quote)", repeat(">", 60000) + " x"});
    cases.push_back({"\"> - \" x 15,000 (quotes and lists)", repeat("> - ", 60000) + "x"});
    cases.push_back({"list nested 100 levels", indentedList(100)});
    cases.push_back({"\"[\" x 100 KB (over the size limit)", repeat("[", 100 * 1024)});

    std::printf("%-36s %-50s %9s\n", "description", "outcome", "worst ms");
    double worst = 0;
    std::string worstLabel;
    for (const Case& c : cases) {
        if (c.label.find(filter) == std::string::npos) continue;
        double slowest = 0;
        std::string outcome;
        for (int r = 0; r < repetitions; ++r) {
            while (Convert::unfinishedConversions() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The time-out memory would make later runs instant; the first
            // run of each text is the one a user waits for.
            const std::string text = c.text + std::string(static_cast<size_t>(r), ' ');
            const auto start = std::chrono::steady_clock::now();
            auto result = Convert::markdownToHtmlBounded(text, Convert::kNoHeader | Convert::kSafeLink);
            std::string html = result.refusal == ql::convert::Refusal::None
                                   ? result.html
                                   : ql::subwindow::TreeViewerSofts::plainTextHtml(text);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            slowest = std::max(slowest, ms);
            outcome = result.refusal == ql::convert::Refusal::None ? "converted"
                                                                   : "plain text: " + Convert::describe(result.refusal);
        }
        std::printf("%-36s %-50s %9.1f\n", c.label.c_str(), outcome.c_str(), slowest);
        if (slowest > worst) {
            worst = slowest;
            worstLabel = c.label;
        }
    }
    std::printf("worst case: %.1f ms (%s); time budget %lld ms\n", worst, worstLabel.c_str(),
                static_cast<long long>(Convert::kTimeBudget.count()));
    return 0;
}
