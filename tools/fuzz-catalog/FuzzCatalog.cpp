// fuzz-catalog FOLDER [--stats]
//
// Reads the catalog in the application-data folder FOLDER as the window
// would, twice: once with every pass on the calling thread, once with the
// passes read ahead on their own thread. Each read opens the first level,
// every category below it and the records of up to kRecords programs of
// each. Prints one line to standard error: "read whole" when nothing was
// told, "refused: " and what the status line was told first (a catalog
// found damaged or stopped), or "not opened: " and why; the engine's own log
// goes to standard output. With --stats, also the statements and steps each
// read took and the file's pages. Exits 0 in all three cases: anything else
// (a crash, a time or memory limit met) is what the fuzz script looks for.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "ql/DB.h"
#include "ql/config/AppData.h"
#include "ql/extends/TreeViewerSoftsContentProvider.h"
#include "ql/utils.h"

namespace {

using kit::kithelper::make;
using ql::extends::GuiNode;

// The records read of each category: enough to reach every kind of row of
// the sample, few enough that a large catalog takes seconds.
constexpr size_t kRecords = 64;

void readRecords(ql::DB& db, GuiNode& node, ql::RecordCache& cache) {
    const size_t count = static_cast<size_t>(node.getChildCount());
    for (size_t i = 0; i < count && i < kRecords; ++i)
        if (auto program = node.getChild(i)) (void)db.getSoft(*program, cache);
}

// Every category below the root, the programs of each, and some records.
void readTree(ql::DB& db) {
    auto root = make<GuiNode>("", nullptr);
    ql::RecordCache cache;
    const size_t tops = static_cast<size_t>(root->getChildCount());
    for (size_t t = 0; t < tops; ++t) {
        auto top = root->getChild(t);
        if (!top) continue;
        const size_t subs = static_cast<size_t>(top->getChildCount());
        readRecords(db, *top, cache);
        for (size_t s = 0; s < subs && s < kRecords; ++s)
            if (auto sub = top->getChild(s)) readRecords(db, *sub, cache);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--stats")) {
        std::fprintf(stderr, "usage: fuzz-catalog FOLDER [--stats]\n");
        return 2;
    }
    const bool stats = argc == 3;
    ql::config::setAppDataOverride(argv[1]);
    std::vector<std::string> told;
    ql::utils::setStatusLine([&told](const std::string& text) { told.push_back(text); });
    std::string verdict = "read whole";
    for (const bool ahead : {false, true}) {
        try {
            ql::DB db;
            if (ahead) db.readProgramsAhead();
            readTree(db);
            if (stats)
                std::fprintf(stderr, "%s: %llu statements, %llu steps\n", ahead ? "ahead" : "in place",
                             static_cast<unsigned long long>(db.statementsRun()),
                             static_cast<unsigned long long>(db.stepsCounted()));
        } catch (const std::exception& e) {
            verdict = std::string("not opened: ") + e.what();
        }
        if (!told.empty() && verdict == "read whole") verdict = "refused: " + told.front();
    }
    ql::utils::setStatusLine(nullptr);
    std::fprintf(stderr, "%s\n", verdict.c_str());
    return 0;
}
